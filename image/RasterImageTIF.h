// The TIFF decoder (type 6), over libtiff. libtiff reads through client procedures over the
// image library's CRasterFile, so a TIFF decodes from a file or from memory alike. One page is
// decoded: the one whose number is the image's frame index.
#pragma once

#include <tiffio.h>

#include <cstddef>

#include "image/RasterImage.h"
#include "image/RasterTiffStrips.h"

// Opens a libtiff handle over the file (not owned: closing the handle leaves it open). libtiff's
// error and warning texts are swallowed; they never reach the image's last error.
RASTER_EXPORT TIFF* TIFFOpenEx(CRasterFile* file, const char* mode);

class RASTER_EXPORT CRasterImageTIF : public CRasterImage {
 public:
  CRasterImageTIF() : CRasterImage(RASTER_FORMAT_TIF), m_tif(nullptr) {}
  ~CRasterImageTIF() override;

  bool Decode(CRasterFile* file);

 private:
  // How the samples of a page's rows become the picture's pixels.
  struct RowFormat {
    uint16_t spp = 1;
    uint16_t bps = 1;
    DWORD bpp = 8;
    bool bigPalette = false;
    bool sixteen = false;
    const RGBQUAD* palette = nullptr;
    size_t entries = 0;
  };

  // Whether the page's strips or tiles, at their codec's largest expansion, can fill a picture
  // of this size; false with the declared-size text otherwise. For a codec of no known largest
  // expansion the answer waits for the data: `unknownExpansion` tells whether it must be read
  // ahead (a picture beyond a screen's size).
  bool DecidedOnData(TIFF* tif, uint32_t width, uint32_t height, uint16_t compression, uint16_t spp,
                     bool* unknownExpansion);
  // Whether every large strip holds the data of its rows, read in pieces of whole rows (each
  // plane's last strip stays in `strips`), and every large tile data for at least a quarter of
  // what it declares, read in pieces: neither makes a whole large strip or tile before its data
  // is known to fill it (for codecs of no known largest expansion but zstd and LZMA).
  bool ChunksHoldTheirData(TIFF* tif, uint32_t height, uint16_t spp, uint16_t compression, CRasterTiffStrips* strips);
  // Reads the stored bytes of every large strip or tile of zstd or LZMA data with the codec's own
  // library: with `fill`, whether a strip gives every row it declares and a tile a quarter of
  // what it declares (false with the declared-size text otherwise); and what the codec takes to
  // decode them, within `memoryCap` (false with the memory limit's text beyond it), into
  // `codecBytes`.
  bool ReadStoredData(TIFF* tif, uint16_t compression, bool fill, uint64_t memoryCap, uint64_t* codecBytes);
  // The colour pixels of a page in strips: each strip read once through `strips` (a group of
  // rows at a time when `byRows`), and turned into colour by libtiff's RGBA conversion a group of
  // rows at a time.
  bool ColourStrips(TIFF* tif, TIFFRGBAImage* rgba, CRasterTiffStrips* strips, uint32_t rowsPerStrip, uint16_t spp,
                    bool byRows);
  // The colour pixels of a page in tiles: each tile read once, and turned into colour by libtiff's
  // RGBA conversion a group of its rows at a time.
  bool ColourTiles(TIFF* tif, TIFFRGBAImage* rgba, uint16_t spp);
  // `n` of libtiff's packed RGBA pixels into picture row y from column x0 (and its alpha),
  // mirrored or not.
  void PutColourRun(uint32_t y, uint32_t x0, uint32_t n, const uint32_t* src, bool mirror, bool alpha);
  // `count` pixels of a row as the file stores them (`srcBytes` bytes) into picture row y from
  // column x0. `samples` holds a row's samples; `shift` receives a 16-bit strip row's scale.
  void PutRun(const RowFormat& format, uint32_t y, uint32_t x0, uint32_t count, const BYTE* src, size_t srcBytes,
              BYTE* samples, BYTE* shift);
  // Copies the rows of a tile (`tileRowSize` bytes each) to rows `destStride` bytes apart, at byte
  // position bytePos of each, clipped to `destRowSize` bytes.
  static void CopyTile(BYTE* dest, ptrdiff_t destStride, size_t destRowSize, const BYTE* tile, size_t rows,
                       size_t tileRowSize, size_t bytePos);
  // Samples of any width to one byte each (the top 8 bits of wider samples).
  static void UnpackSamples(BYTE* dest, const BYTE* src, size_t srcBytes, int bits, size_t count);
  // Samples of more than 8 bits through the large palette to 24-bit pixels.
  static void MapBigPalette(BYTE* dest, const BYTE* src, size_t srcBytes, int bits, size_t width,
                            const RGBQUAD* palette, size_t entries);

  TIFF* m_tif;
};
