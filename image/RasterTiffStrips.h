// The strips of one TIFF page as the TIFF decoder reads them, and the stored data of its strips
// and tiles as the zstd and LZMA libraries read it.
//
// A strip is read whole into a buffer of its plane's own when it is small, when its codec decodes
// a whole strip into a copy of its own anyway, or when its samples lie in planes of their own; a
// strip that is read to learn whether its data fills it stays in its buffer, so that decoding the
// page does not read it a second time. A large strip of contiguous samples is read a row at a
// time instead, so that it never stands whole beside the picture.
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
  // The `count` rows from file row `row` of a page of contiguous samples, each of `rowSize` bytes
  // (the page's scanline), decoded a row at a time into one buffer. Null when a row cannot be
  // read or the buffer not be made.
  const BYTE* ReadRows(uint32_t row, uint32_t count, size_t rowSize);
  // Lets go of what the probes left: the strips are read again when asked for.
  void Forget();
  // Lets go of every buffer.
  void Release();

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
  std::vector<BYTE> m_rows;
};

// zstd and LZMA (xz) data decoded by their own libraries, without libtiff: how much output a
// strip's or tile's stored bytes give, and the most memory the library takes to decode them.
// libtiff decodes both codecs with the same libraries in the same way (one decoder over the whole
// stored strip or tile), so the memory they take here is the memory they take there.
class RASTER_EXPORT CRasterStoredData {
 public:
  enum class Result { Decoded, Short, BeyondMemory };

  explicit CRasterStoredData(uint16_t compression);
  ~CRasterStoredData();
  CRasterStoredData(const CRasterStoredData&) = delete;
  CRasterStoredData& operator=(const CRasterStoredData&) = delete;

  // Whether the codec is one this class decodes.
  static bool Handles(uint16_t compression);
  // Decodes `raw` up to `want` bytes of output and sets how many bytes it gave and the most
  // memory the library took or would take. With `want` 0 only the memory is learned: from the
  // frames' headers for zstd, by decoding the whole stream for LZMA. BeyondMemory when the
  // library needs more than `memoryCap` (refused before the library makes that memory); Short
  // when the data ends or breaks before `want` bytes.
  Result Decode(const BYTE* raw, size_t size, uint64_t want, uint64_t memoryCap, uint64_t* given, uint64_t* memory);

 private:
  uint16_t m_compression;
  void* m_state = nullptr;
  std::vector<BYTE> m_out;
};
