// The TIFF decoder (type 6), over libtiff. libtiff reads through client procedures over the
// image library's CRasterFile, so a TIFF decodes from a file or from memory alike. One page is
// decoded: the one whose number is the image's frame index.
#pragma once

#include <tiffio.h>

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
  // Whether the page's strips or tiles, at their codec's largest expansion, can fill a picture
  // of this size; false with the declared-size text otherwise. Strips read to learn it stay in
  // `strips`.
  bool StreamFillsPicture(TIFF* tif, uint32_t width, uint32_t height, uint16_t compression, uint16_t spp,
                          CRasterTiffStrips* strips);
  // Whether every large strip holds the data of its rows, read in pieces of whole rows (each
  // plane's last strip stays in `strips`), and every large tile data for at least a quarter of
  // what it declares, read in pieces: neither makes a whole large strip or tile before its data
  // is known to fill it (for codecs of no known largest expansion).
  bool ChunksHoldTheirData(TIFF* tif, uint32_t height, uint16_t spp, uint16_t compression, CRasterTiffStrips* strips);
  // The colour pixels of a page in strips: each strip read once through `strips`, and turned
  // into colour by libtiff's RGBA conversion a group of rows at a time.
  bool ColourStrips(TIFF* tif, TIFFRGBAImage* rgba, CRasterTiffStrips* strips, uint32_t rowsPerStrip, uint16_t spp);
  // One row of libtiff's packed RGBA pixels into picture row y (and its alpha), mirrored or not.
  void PutColourRow(uint32_t y, const uint32_t* src, bool mirror, bool alpha);
  // Copies the rows of one tile into the band buffer at byte position bytePos of each row.
  static void CopyTile(BYTE* band, const BYTE* tile, size_t rows, size_t bandRowSize,
                       size_t tileRowSize, size_t bytePos);
  // Samples of any width to one byte each (the top 8 bits of wider samples).
  static void UnpackSamples(BYTE* dest, const BYTE* src, size_t srcBytes, int bits, size_t count);
  // Samples of more than 8 bits through the large palette to 24-bit pixels.
  static void MapBigPalette(BYTE* dest, const BYTE* src, size_t srcBytes, int bits, size_t width,
                            const RGBQUAD* palette, size_t entries);

  TIFF* m_tif;
};
