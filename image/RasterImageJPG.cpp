#include "image/RasterImageJPG.h"

#include <climits>
#include <csetjmp>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "image/RasterFileJpg.h"

namespace {

// libjpeg's standard error manager, extended by the decoder's recovery point and the place of
// the image's last-error text.
struct JpgErrorManager {
  jpeg_error_mgr pub;
  jmp_buf setjmpBuffer;
  char* errorText;
};

// Every fatal libjpeg error comes back to the decoder: libjpeg's own routine would end the
// process.
[[noreturn]] void JpgErrorExit(j_common_ptr cinfo) {
  JpgErrorManager* err = reinterpret_cast<JpgErrorManager*>(cinfo->err);
  if (cinfo->err->msg_code == JERR_NO_BACKING_STORE) {
    // libjpeg keeps its coefficients in memory or nowhere: coefficients beyond what its memory
    // limit allows are the image library's memory limit refusing them.
    strcpy(err->errorText, "IMAGE_MAX_MEMORY exceeded");
  } else {
    (*cinfo->err->format_message)(cinfo, err->errorText);
  }
  longjmp(err->setjmpBuffer, 1);
}

// Warnings (a stream cut short, corrupt data) are not shown: the program has no console, and
// the decode goes on with what libjpeg recovers.
void JpgOutputMessage(j_common_ptr) {}

}  // namespace

CRasterImageJPG::CRasterImageJPG() : CRasterImage(RASTER_FORMAT_JPG), m_exif(nullptr) {
  memset(&m_exifRecord, 0, sizeof(m_exifRecord));
}

CRasterImageJPG::~CRasterImageJPG() { delete m_exif; }

bool CRasterImageJPG::ReadExifInfo(CRasterFile* file) {
  delete m_exif;
  m_exif = new CRasterExifInfo(&m_exifRecord);
  long pos = file->Tell();
  m_exif->ReadSections(file, 1);
  file->Seek(pos, 0);
  return m_exifRecord.isExif;
}

bool CRasterImageJPG::Decode(CRasterFile* file) {
  if (!file) return Fail("null file handler");
  bool isExif = ReadExifInfo(file);

  CRasterFileJpg source(file);
  if (!source.IsValid()) return Fail("CRasterImageJPG can't allocate memory");

  jpeg_decompress_struct cinfo;
  JpgErrorManager jerr;
  cinfo.err = jpeg_std_error(&jerr.pub);
  jerr.pub.error_exit = JpgErrorExit;
  jerr.pub.output_message = JpgOutputMessage;
  jerr.errorText = m_info.lastError;
  // Nothing with a destructor is created between here and the last libjpeg call, so a jump
  // back skips no clean-up but libjpeg's own.
  if (setjmp(jerr.setjmpBuffer)) {
    jpeg_destroy_decompress(&cinfo);
    m_working.Give();
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.src = &source;
  jpeg_read_header(&cinfo, TRUE);
  // Colour pictures come out of the library as B, G, R, the order of the DIB's rows, so that
  // they are written straight into the pixels.
  if (cinfo.out_color_space == JCS_RGB) cinfo.out_color_space = JCS_EXT_BGR;
  // A progressive or multi-scan picture is read whole into the library's coefficient buffers,
  // two bytes for every sample it declares, before the picture is made: what the file declares
  // is decided on first, by creation's rules for the picture it gives, then by the memory limit
  // for it and what libjpeg holds beside it, and then by what the file holds. Every block of
  // every component costs the stream at least a bit.
  jpeg_calc_output_dimensions(&cinfo);
  if (!CheckCreate(cinfo.output_width, cinfo.output_height, 8 * static_cast<DWORD>(cinfo.output_components))) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  // What libjpeg holds beside the picture is held with it within the memory limit: the whole
  // picture's coefficients of a progressive or multi-scan picture, and its rows of samples. They
  // are decided on before libjpeg makes them, and libjpeg's own limit on its coefficients is what
  // the limit leaves beside the picture, so that it refuses them itself if it would need more.
  const uint64_t picture = PixelDataBytes(cinfo.output_width, cinfo.output_height,
                                          8 * static_cast<DWORD>(cinfo.output_components));
  const uint64_t coefficients = jpeg_has_multiple_scans(&cinfo) ? CoefficientBytes(&cinfo) : 0;
  const uint64_t rows = RowBufferBytes(&cinfo);
  const unsigned __int128 needed = static_cast<unsigned __int128>(picture) + coefficients + rows;
  if (needed > raster::AvailableBytes() || !m_working.Take(coefficients + rows)) {
    jpeg_destroy_decompress(&cinfo);
    return Fail("IMAGE_MAX_MEMORY exceeded");
  }
  uint64_t blocks = 0;
  for (int i = 0; i < cinfo.num_components; ++i) {
    blocks += static_cast<uint64_t>(cinfo.comp_info[i].width_in_blocks) * cinfo.comp_info[i].height_in_blocks;
  }
  const uint64_t pixels = static_cast<uint64_t>(cinfo.image_width) * cinfo.image_height;
  if (!CheckDeclaredData(pixels, pixels * static_cast<uint64_t>(cinfo.num_components), blocks,
                         RASTER_JPEG_BLOCK_EXPANSION)) {
    m_working.Give();
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  const uint64_t libjpegLimit = coefficients + rows + (raster::AvailableBytes() - picture);
  cinfo.mem->max_memory_to_use = libjpegLimit > LONG_MAX ? LONG_MAX : static_cast<long>(libjpegLimit);
  jpeg_start_decompress(&cinfo);

  if (!Create(cinfo.output_width, cinfo.output_height, 8 * cinfo.output_components,
              RASTER_FORMAT_JPG)) {
    // Create left its own text; libjpeg's error routine is not involved.
    jpeg_destroy_decompress(&cinfo);
    m_working.Give();
    return false;
  }

  if (isExif) {
    if (m_exifRecord.xResolution != 0 && m_exifRecord.resolutionUnit != 0)
      SetXDPI(static_cast<long>(m_exifRecord.xResolution / m_exifRecord.resolutionUnit));
    if (m_exifRecord.yResolution != 0 && m_exifRecord.resolutionUnit != 0)
      SetYDPI(static_cast<long>(m_exifRecord.yResolution / m_exifRecord.resolutionUnit));
  } else if (cinfo.density_unit == 2) {
    SetXDPI(static_cast<long>(cinfo.X_density * 2.54 + 0.5));
    SetYDPI(static_cast<long>(cinfo.Y_density * 2.54 + 0.5));
  } else if (cinfo.density_unit != 0) {
    SetXDPI(cinfo.X_density);
    SetYDPI(cinfo.Y_density);
  } else if (cinfo.X_density != 0 && cinfo.Y_density != 0) {
    SetYDPI(static_cast<long>(GetXDPI()) * cinfo.Y_density / cinfo.X_density);
  }

  if (cinfo.out_color_space == JCS_GRAYSCALE) {
    SetGrayPalette();
  } else {
    m_header.biClrUsed = 0;
  }

  const int components = cinfo.output_components;
  const JDIMENSION width = cinfo.output_width;
  const DWORD height = GetHeight();
  const DWORD effWidth = m_info.effWidth;
  if (cinfo.out_color_space == JCS_EXT_BGR) {
    // The rows are decoded into the image itself, as many at a time as the library gives; the
    // DIB's rows run bottom-up.
    JSAMPROW rows[16];
    while (cinfo.output_scanline < cinfo.output_height) {
      const JDIMENSION first = cinfo.output_scanline;
      JDIMENSION count = cinfo.output_height - first;
      if (count > 16) count = 16;
      for (JDIMENSION i = 0; i < count; ++i) {
        rows[i] = m_info.pixels + static_cast<size_t>(height - 1 - (first + i)) * effWidth;
      }
      jpeg_read_scanlines(&cinfo, rows, count);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    m_working.Give();
    return true;
  }
  JSAMPARRAY buffer = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo),
                                                JPOOL_IMAGE, width * components, 1);
  while (cinfo.output_scanline < cinfo.output_height) {
    DWORD row = cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, buffer, 1);
    BYTE* dst = m_info.pixels + static_cast<size_t>(height - 1 - row) * effWidth;
    const BYTE* src = buffer[0];
    if (components == 4) {
      // CMYK as Adobe writes it (inverted samples): each colour is its sample scaled by K.
      for (JDIMENSION x = 0; x < width && 3 * x + 2 < effWidth; ++x, src += 4) {
        unsigned k = src[3];
        dst[3 * x] = static_cast<BYTE>(src[2] * k / 255);
        dst[3 * x + 1] = static_cast<BYTE>(src[1] * k / 255);
        dst[3 * x + 2] = static_cast<BYTE>(src[0] * k / 255);
      }
    } else {
      size_t n = static_cast<size_t>(width) * components;
      memcpy(dst, src, n < effWidth ? n : effWidth);
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  m_working.Give();
  return true;
}

uint64_t CRasterImageJPG::CoefficientBytes(const jpeg_decompress_struct* cinfo) {
  // As libjpeg asks for them: every component's blocks, rounded up to whole sampling groups, at
  // 64 coefficients of two bytes a block.
  uint64_t bytes = 0;
  for (int i = 0; i < cinfo->num_components; ++i) {
    const jpeg_component_info& c = cinfo->comp_info[i];
    const uint64_t h = c.h_samp_factor > 0 ? static_cast<uint64_t>(c.h_samp_factor) : 1;
    const uint64_t v = c.v_samp_factor > 0 ? static_cast<uint64_t>(c.v_samp_factor) : 1;
    const uint64_t across = (c.width_in_blocks + h - 1) / h * h;
    const uint64_t down = (c.height_in_blocks + v - 1) / v * v;
    bytes += across * down * sizeof(JBLOCK);
  }
  return bytes;
}

uint64_t CRasterImageJPG::RowBufferBytes(const jpeg_decompress_struct* cinfo) {
  // libjpeg's rows of samples, each the picture's width: a few groups of 8 rows of every
  // component for its main buffer and its upsampling, and the colour rows it gives out.
  uint64_t bytes = 64 * 1024;
  int maxV = 1;
  for (int i = 0; i < cinfo->num_components; ++i) {
    const jpeg_component_info& c = cinfo->comp_info[i];
    const uint64_t v = c.v_samp_factor > 0 ? static_cast<uint64_t>(c.v_samp_factor) : 1;
    bytes += static_cast<uint64_t>(c.width_in_blocks) * DCTSIZE * v * DCTSIZE * 3;
    if (c.v_samp_factor > maxV) maxV = c.v_samp_factor;
  }
  bytes += static_cast<uint64_t>(cinfo->output_width) * static_cast<uint64_t>(cinfo->out_color_components) *
           static_cast<uint64_t>(maxV) * 2 * DCTSIZE;
  return bytes;
}
