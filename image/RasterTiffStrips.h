// The strips of one TIFF page as the TIFF decoder reads them: each plane's strip into a buffer of
// that plane's own. A strip that is read to learn whether its data fills it stays in its buffer,
// so that decoding the page does not read it a second time.
#pragma once

#include <tiffio.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/RasterImage.h"

class RASTER_EXPORT CRasterTiffStrips {
 public:
  explicit CRasterTiffStrips(TIFF* tif) : m_tif(tif) {}
  ~CRasterTiffStrips();
  CRasterTiffStrips(const CRasterTiffStrips&) = delete;
  CRasterTiffStrips& operator=(const CRasterTiffStrips&) = delete;

  // Whether the first `bytes` bytes of the strip's rows (whole rows of `rowSize` bytes) decode,
  // read in pieces of whole rows that grow fourfold from the rows of `firstPiece` bytes, or at
  // once when `atOnce`. A piece costs what it decodes, so data that ends early costs at most four
  // times what it filled. The strip stays in its plane's buffer.
  bool Probe(uint32_t strip, uint16_t plane, size_t bytes, size_t rowSize, size_t firstPiece, bool atOnce);
  // The first `bytes` bytes of the strip's rows as stored: those a probe left, or read now into
  // the plane's buffer. Null when the strip cannot be read or its buffer not be made.
  const BYTE* Read(uint32_t strip, uint16_t plane, size_t bytes);
  // Lets go of what the probes left: the strips are read again when asked for.
  void Forget();

 private:
  struct Plane {
    BYTE* data = nullptr;
    size_t capacity = 0;
    uint32_t strip = UINT32_MAX;
    size_t filled = 0;
  };
  // The plane's buffer with room for `bytes`, made anew (without its old rows) when it is smaller.
  Plane* Room(uint16_t plane, size_t bytes);

  TIFF* m_tif;
  std::vector<Plane> m_planes;
};
