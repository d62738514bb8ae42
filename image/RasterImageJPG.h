// The JPEG decoder (type 3), over libjpeg. Before the pixels it runs the EXIF reader over the
// same stream, only to take the picture's resolution from it.
#pragma once

#include <cstdio>

#include <jpeglib.h>

#include "image/RasterExifInfo.h"
#include "image/RasterImage.h"

class RASTER_EXPORT CRasterImageJPG : public CRasterImage {
 public:
  CRasterImageJPG();
  ~CRasterImageJPG() override;

  bool Decode(CRasterFile* file);
  // Parses the stream's EXIF block into the codec's record and puts the file back where it
  // was; true when a valid EXIF block was found.
  bool ReadExifInfo(CRasterFile* file);

  const ExifRecord& GetExifRecord() const { return m_exifRecord; }

  // The bytes libjpeg takes for the coefficients of a whole picture, which a progressive or
  // multi-scan picture keeps until its last scan (its header read).
  static uint64_t CoefficientBytes(const jpeg_decompress_struct* cinfo);
  // About the bytes libjpeg takes for its rows of samples (its header read and its output size
  // calculated).
  static uint64_t RowBufferBytes(const jpeg_decompress_struct* cinfo);

 private:
  CRasterExifInfo* m_exif;
  ExifRecord m_exifRecord;
  // What libjpeg holds beside the picture during a decode. A member, not a local of the decode,
  // because libjpeg leaves the decode by a jump.
  CRasterCharge m_working;
};
