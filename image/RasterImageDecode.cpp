// The decode dispatch of CRasterImage: one decoder class per format type, tried in a fixed order
// when the caller names no type.
#include <cstring>

#include "image/RasterImage.h"
#include "image/RasterImageBMP.h"
#include "image/RasterImageGIF.h"
#include "image/RasterImageICO.h"
#include "image/RasterImageJAS.h"
#include "image/RasterImageJPG.h"
#include "image/RasterImagePNG.h"
#include "image/RasterImageTGA.h"
#include "image/RasterImageTIF.h"
#include "image/RasterImageWBMP.h"

template <class Codec, class... Args>
CRasterImage::CodecResult CRasterImage::RunCodec(CRasterFile* file, bool allFormats, bool keepFrameCount,
                                                 const CRasterDecodeScope& scope, Args... args) {
  // The decoder sees this image's settings: frame index, keep-all-frames flag, codec options.
  Codec codec;
  codec.CopyInfo(*this);
  const long position = file->Tell();
  const long size = file->Size();
  codec.m_streamBytes = size > position && position >= 0 ? size - position : 0;
  codec.m_callerBytes = m_callerBytes;
  codec.m_callerBytesAfter = m_callerBytesAfter;
  const uint64_t refusals = scope.Refusals();
  bool decoded = codec.Decode(file, args...);
  DWORD width = 0, height = 0, bpp = 0;
  bool alpha = false;
  if (m_declarationOnly && scope.Declared(&width, &height, &bpp, &alpha)) {
    // The decoder stopped at the picture it would make: its size, its alpha layer, and the
    // frames the file has.
    DestroyFrames();
    Destroy();
    SetHeader(width, height, bpp);
    m_declaredAlpha = alpha;
    m_info.type = codec.m_info.type;
    m_info.numFrames = codec.m_info.numFrames;
    return CodecResult::Decoded;
  }
  // A decoder that went on without a picture, layer or copy the limit refused (a kept frame, an
  // alpha layer it does without) would give a picture short of what the file holds.
  if (decoded && scope.Refusals() > refusals) decoded = codec.Fail("IMAGE_MAX_MEMORY exceeded");
  if (decoded) {
    Transfer(codec, true);
    return CodecResult::Decoded;
  }
  if (!allFormats) {
    memcpy(m_info.lastError, codec.m_info.lastError, sizeof(m_info.lastError));
    // A caller learns how many frames or entries the file has even when the one it asked for
    // could not be decoded.
    if (keepFrameCount) m_info.numFrames = codec.m_info.numFrames;
  }
  return CodecResult::Failed;
}

CRasterImage::CodecResult CRasterImage::DecodeAs(DWORD type, CRasterFile* file, bool allFormats,
                                                 const CRasterDecodeScope& scope) {
  // One case per format type with a decoder. The third argument of RunCodec says whether a
  // failed typed decode still reports the decoder's frame count (GIF, ICO, TIFF).
  switch (type) {
    case RASTER_FORMAT_BMP: return RunCodec<CRasterImageBMP>(file, allFormats, false, scope);
    case RASTER_FORMAT_GIF: return RunCodec<CRasterImageGIF>(file, allFormats, true, scope);
    case RASTER_FORMAT_JPG: return RunCodec<CRasterImageJPG>(file, allFormats, false, scope);
    case RASTER_FORMAT_PNG: return RunCodec<CRasterImagePNG>(file, allFormats, false, scope);
    case RASTER_FORMAT_ICO: return RunCodec<CRasterImageICO>(file, allFormats, true, scope);
    case RASTER_FORMAT_TIF: return RunCodec<CRasterImageTIF>(file, allFormats, true, scope);
    case RASTER_FORMAT_TGA: return RunCodec<CRasterImageTGA>(file, allFormats, false, scope);
    case RASTER_FORMAT_WBMP: return RunCodec<CRasterImageWBMP>(file, allFormats, false, scope);
    case RASTER_FORMAT_JP2:
    case RASTER_FORMAT_JPC:
      // The all-formats attempt takes either kind of JPEG 2000 stream.
      return RunCodec<CRasterImageJAS>(file, allFormats, false, scope, allFormats ? 0u : type);
    default: return CodecResult::NoDecoder;
  }
}

bool CRasterImage::Decode(CRasterFile* file, DWORD type) {
  if (!file) return Fail("null file handler");
  // Everything the decode holds, with what the caller will hold, is held to the memory limit
  // together; a decode inside another one's decoder joins its accounting.
  CRasterDecodeScope scope(m_callerBytes, m_declarationOnly);
  CodecResult result = CodecResult::NoDecoder;
  if (type == RASTER_FORMAT_UNKNOWN) {
    // The order puts the formats with the most telling signatures first.
    static const DWORD ORDER[] = {RASTER_FORMAT_BMP, RASTER_FORMAT_JPG, RASTER_FORMAT_ICO,
                                  RASTER_FORMAT_GIF, RASTER_FORMAT_PNG, RASTER_FORMAT_TIF,
                                  RASTER_FORMAT_TGA, RASTER_FORMAT_WBMP, RASTER_FORMAT_JP2};
    long start = file->Tell();
    for (DWORD candidate : ORDER) {
      result = DecodeAs(candidate, file, true, scope);
      if (result == CodecResult::Decoded) break;
      file->Seek(start, 0);
    }
    if (result != CodecResult::Decoded) result = CodecResult::NoDecoder;
  } else {
    result = DecodeAs(type, file, false, scope);
  }
  if (scope.Outermost()) m_peakBytes = scope.Peak();
  switch (result) {
    case CodecResult::Decoded: return true;
    case CodecResult::Failed: return false;
    default: return Fail("Decode: Unknown or wrong format");
  }
}

bool CRasterImage::ReadDeclaredSize(BYTE* buffer, DWORD size, DWORD type) {
  m_declarationOnly = true;
  m_declaredAlpha = false;
  const bool read = Decode(buffer, size, type);
  m_declarationOnly = false;
  return read && !IsValid() && GetWidth() != 0 && GetHeight() != 0;
}
