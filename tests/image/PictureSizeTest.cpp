// What a picture may declare follows what its data can fill. Pictures made here by the codecs'
// own writers (giflib, libpng, libtiff, OpenJPEG; a BMP is written out as it is stored) decode
// with every pixel, however large they are against their file: a complete BMP beyond 4096 x 4096,
// animations with every frame kept, RGB JPEG 2000 of the encoder's defaults, flat pictures of
// one colour. The same headers over data that cannot fill them are refused with the declared-size
// text.
#include <gtest/gtest.h>
#include <openjpeg.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "image/RasterImage.h"
#include "tests/image/CodecTestSupport.h"
#include "tests/image/GifWriter.h"
#include "tests/image/PictureWriters.h"
#include "tests/support/TempDir.h"

namespace {

using codectest::DecodeBytes;
using codectest::FrameIndex;
using codectest::GifAnimation;
using Bytes = std::vector<BYTE>;

using codectest::Bmp24;
using codectest::Gradient;
using codectest::PutLE16;
using codectest::PutLE32;

// The colour of a pattern pixel, as B, G, R.
using Pattern = std::function<void(long x, long y, BYTE* bgr)>;

// Every pixel of a 24-bit picture against the pattern, row by row from the top.
void ExpectPixels(CRasterImage& image, long width, long height, const Pattern& pattern) {
  ASSERT_EQ(image.GetWidth(), static_cast<DWORD>(width));
  ASSERT_EQ(image.GetHeight(), static_cast<DWORD>(height));
  ASSERT_EQ(image.GetBpp(), 24);
  Bytes want(static_cast<size_t>(width) * 3);
  for (long y = 0; y < height; ++y) {
    for (long x = 0; x < width; ++x) pattern(x, y, want.data() + 3 * x);
    ASSERT_EQ(memcmp(image.GetBits(static_cast<DWORD>(height - 1 - y)), want.data(), want.size()), 0) << "row " << y;
  }
}

// OpenJPEG's output stream into memory.
struct J2kSink {
  Bytes bytes;
  size_t at = 0;
};

OPJ_SIZE_T J2kWrite(void* buffer, OPJ_SIZE_T n, void* user) {
  J2kSink* sink = static_cast<J2kSink*>(user);
  if (sink->bytes.size() < sink->at + n) sink->bytes.resize(sink->at + n);
  memcpy(sink->bytes.data() + sink->at, buffer, n);
  sink->at += n;
  return n;
}

OPJ_OFF_T J2kSkip(OPJ_OFF_T n, void* user) {
  J2kSink* sink = static_cast<J2kSink*>(user);
  sink->at += static_cast<size_t>(n);
  return n;
}

OPJ_BOOL J2kSeek(OPJ_OFF_T at, void* user) {
  static_cast<J2kSink*>(user)->at = static_cast<size_t>(at);
  return OPJ_TRUE;
}

// An RGB picture through OpenJPEG's encoder with the settings its command-line compressor uses
// by default: one lossless layer, six resolutions, 64 x 64 code-blocks, the colour transform.
Bytes Jpeg2000(long width, long height, OPJ_CODEC_FORMAT format, const Pattern& pattern) {
  opj_image_cmptparm_t parms[3];
  memset(parms, 0, sizeof(parms));
  for (opj_image_cmptparm_t& p : parms) {
    p.dx = p.dy = 1;
    p.w = static_cast<OPJ_UINT32>(width);
    p.h = static_cast<OPJ_UINT32>(height);
    p.prec = 8;
  }
  opj_image_t* image = opj_image_create(3, parms, OPJ_CLRSPC_SRGB);
  image->x1 = static_cast<OPJ_UINT32>(width);
  image->y1 = static_cast<OPJ_UINT32>(height);
  BYTE bgr[3];
  for (long y = 0; y < height; ++y) {
    for (long x = 0; x < width; ++x) {
      pattern(x, y, bgr);
      const size_t i = static_cast<size_t>(y) * width + x;
      image->comps[0].data[i] = bgr[2];
      image->comps[1].data[i] = bgr[1];
      image->comps[2].data[i] = bgr[0];
    }
  }
  opj_cparameters_t parameters;
  opj_set_default_encoder_parameters(&parameters);
  parameters.tcp_numlayers = 1;
  parameters.tcp_rates[0] = 0;
  parameters.cp_disto_alloc = 1;
  parameters.tcp_mct = 1;
  opj_codec_t* codec = opj_create_compress(format);
  J2kSink sink;
  opj_stream_t* stream = opj_stream_create(1 << 16, OPJ_FALSE);
  opj_stream_set_user_data(stream, &sink, nullptr);
  opj_stream_set_write_function(stream, J2kWrite);
  opj_stream_set_skip_function(stream, J2kSkip);
  opj_stream_set_seek_function(stream, J2kSeek);
  EXPECT_TRUE(opj_setup_encoder(codec, &parameters, image));
  EXPECT_TRUE(opj_start_compress(codec, image, stream));
  EXPECT_TRUE(opj_encode(codec, stream));
  EXPECT_TRUE(opj_end_compress(codec, stream));
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(image);
  return sink.bytes;
}

void AppendPng(png_structp png, png_bytep data, size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

void NoFlush(png_structp) {}

// A picture of one colour through libpng at its best compression: one bit a pixel over a
// palette, or 8-bit RGB.
Bytes FlatPng(png_uint_32 width, png_uint_32 height, bool rgb, const BYTE* bgr) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, AppendPng, NoFlush);
  png_set_compression_level(png, Z_BEST_COMPRESSION);
  png_set_IHDR(png, info, width, height, rgb ? 8 : 1, rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[2] = {{bgr[2], bgr[1], bgr[0]}, {0, 0, 0}};
  if (!rgb) png_set_PLTE(png, info, palette, 2);
  png_write_info(png, info);
  Bytes row(rgb ? width * 3 : (width + 7) / 8, 0);
  for (png_uint_32 x = 0; rgb && x < width; ++x) {
    row[3 * x] = bgr[2];
    row[3 * x + 1] = bgr[1];
    row[3 * x + 2] = bgr[0];
  }
  for (png_uint_32 y = 0; y < height; ++y) png_write_row(png, row.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// The same PNG declaring 8-bit grey samples: its deflate data holds an eighth of that.
Bytes AsEightBitGrey(Bytes png) {
  png[24] = 8;  // bit depth
  png[25] = 0;  // colour type: grey
  const uLong crc = crc32(0, png.data() + 12, 17);  // over "IHDR" and its 13 bytes
  png[29] = static_cast<BYTE>(crc >> 24);
  png[30] = static_cast<BYTE>(crc >> 16);
  png[31] = static_cast<BYTE>(crc >> 8);
  png[32] = static_cast<BYTE>(crc);
  return png;
}

// A blank page as a fax machine files it: Group 4, white as 0, one strip. `rows` of the height
// are coded (all of them by default), so that the file may declare more rows than it holds.
Bytes BlankFaxPage(uint32_t width, uint32_t height, uint32_t rows = 0) {
  testsupport::TempDir dir;
  const std::string path = dir.File("page.tif");
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  EXPECT_NE(tif, nullptr);
  if (!tif) return {};
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
  Bytes row((width + 7) / 8, 0);
  for (uint32_t y = 0; y < (rows ? rows : height); ++y) EXPECT_EQ(TIFFWriteScanline(tif, row.data(), y, 0), 1);
  TIFFClose(tif);
  std::string s = testsupport::TempDir::Read(path);
  return Bytes(s.begin(), s.end());
}

// Every pixel of a 1-bit picture is palette entry 0, of the colour given.
void ExpectOneColour(CRasterImage& image, DWORD width, DWORD height, const BYTE* bgr) {
  ASSERT_EQ(image.GetWidth(), width);
  ASSERT_EQ(image.GetHeight(), height);
  ASSERT_EQ(image.GetBpp(), 1);
  const RGBQUAD c = image.GetPaletteColor(0);
  EXPECT_EQ(c.rgbBlue, bgr[0]);
  EXPECT_EQ(c.rgbGreen, bgr[1]);
  EXPECT_EQ(c.rgbRed, bgr[2]);
  const size_t rowBytes = (width + 7) / 8;
  for (DWORD y = 0; y < height; ++y) {
    const BYTE* row = image.GetBits(y);
    ASSERT_TRUE(std::all_of(row, row + rowBytes, [](BYTE b) { return b == 0; })) << "row " << y;
  }
}

const BYTE WHITE[3] = {255, 255, 255};
const BYTE TEAL[3] = {90, 160, 30};

void Teal(long, long, BYTE* bgr) { memcpy(bgr, TEAL, 3); }

TEST(PictureSize, CompleteBmpBeyond4096x4096) {
  Bytes bmp = Bmp24(4200, 4200);
  ASSERT_EQ(bmp.size(), 52920054u);
  CRasterImage image;
  ASSERT_TRUE(DecodeBytes(image, bmp, RASTER_FORMAT_BMP)) << image.GetLastError();
  ExpectPixels(image, 4200, 4200, Gradient);
}

// The engine decodes an animation a second time with every frame kept and the last one chosen.
TEST(PictureSize, AnimationsWithEveryFrameKept) {
  struct Case {
    int width, height, frames;
  } cases[] = {{640, 480, 58}, {1024, 768, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.frames << " frames");
    Bytes gif = GifAnimation(c.width, c.height, c.frames);
    CRasterImage image;
    ASSERT_TRUE(DecodeBytes(image, gif, RASTER_FORMAT_GIF, c.frames - 1, true)) << image.GetLastError();
    ASSERT_EQ(image.GetNumFrames(), c.frames);
    Bytes want(static_cast<size_t>(c.width));
    for (long f = 0; f < c.frames; ++f) {
      CRasterImage* frame = image.GetFrame(f);
      ASSERT_NE(frame, nullptr) << "frame " << f;
      ASSERT_EQ(frame->GetBpp(), 8);
      for (long y = 0; y < c.height; ++y) {
        for (long x = 0; x < c.width; ++x) want[static_cast<size_t>(x)] = FrameIndex(x, y, f);
        ASSERT_EQ(memcmp(frame->GetBits(static_cast<DWORD>(c.height - 1 - y)), want.data(), want.size()), 0)
            << "frame " << f << " row " << y;
      }
    }
    const RGBQUAD c7 = image.GetPaletteColor(7);
    EXPECT_EQ(std::make_tuple(c7.rgbRed, c7.rgbGreen, c7.rgbBlue), std::make_tuple(7, 248, 21));
  }
}

// Lossless RGB at the encoder's defaults, as a code stream and in a JP2 file, typed and untyped.
TEST(PictureSize, RgbJpeg2000AtTheEncodersDefaults) {
  struct Case {
    long width, height;
    OPJ_CODEC_FORMAT format;
    DWORD type;
    Pattern pattern;
  } cases[] = {
      {1024, 768, OPJ_CODEC_JP2, RASTER_FORMAT_JP2, Gradient},
      {1920, 1080, OPJ_CODEC_J2K, RASTER_FORMAT_JPC, Gradient},
      // One colour: a few hundred bytes for 3.7 million pixels.
      {2560, 1440, OPJ_CODEC_J2K, RASTER_FORMAT_JPC, Teal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " type " << c.type);
    Bytes j2k = Jpeg2000(c.width, c.height, c.format, c.pattern);
    for (DWORD type : {c.type, DWORD(RASTER_FORMAT_UNKNOWN)}) {
      CRasterImage image;
      ASSERT_TRUE(DecodeBytes(image, j2k, type)) << image.GetLastError();
      EXPECT_EQ(image.GetType(), c.type);
      ExpectPixels(image, c.width, c.height, c.pattern);
    }
  }
}

// A plain colour costs a PNG about a byte for every thousand of its rows' bytes, and a fax page
// a bit a row.
TEST(PictureSize, FlatPicturesOfOneColour) {
  struct Case {
    const char* name;
    Bytes bytes;
    DWORD type, width, height;
    const BYTE* colour;
    bool rgb;
  } cases[] = {
      {"PNG 2048 x 2048", FlatPng(2048, 2048, false, TEAL), RASTER_FORMAT_PNG, 2048, 2048, TEAL, false},
      {"PNG 4096 x 4096", FlatPng(4096, 4096, false, TEAL), RASTER_FORMAT_PNG, 4096, 4096, TEAL, false},
      {"RGB PNG 2048 x 2048", FlatPng(2048, 2048, true, TEAL), RASTER_FORMAT_PNG, 2048, 2048, TEAL, true},
      // A4 at 300 and 600 dots per inch.
      {"G4 A4 300 dpi", BlankFaxPage(2480, 3508), RASTER_FORMAT_TIF, 2480, 3508, WHITE, false},
      {"G4 A4 600 dpi", BlankFaxPage(4960, 7016), RASTER_FORMAT_TIF, 4960, 7016, WHITE, false},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << ", " << c.bytes.size() << " bytes");
    // Each is far smaller than a picture of its size that is not flat.
    EXPECT_LT(c.bytes.size() * 200, static_cast<size_t>(c.width) * c.height);
    CRasterImage image;
    ASSERT_TRUE(DecodeBytes(image, c.bytes, c.type)) << image.GetLastError();
    if (c.rgb) {
      ExpectPixels(image, c.width, c.height, Teal);
    } else {
      ExpectOneColour(image, c.width, c.height, c.colour);
    }
  }
}

// A TGA or WBMP header over a few bytes of pixels.
Bytes TgaHeader(uint16_t width, uint16_t height, BYTE type) {
  Bytes b(18 + 16, 7);
  std::fill(b.begin(), b.begin() + 18, 0);
  b[2] = type;
  PutLE16(b, 12, width);
  PutLE16(b, 14, height);
  b[16] = 24;
  return b;
}

Bytes WbmpHeader(uint32_t width, uint32_t height) {
  Bytes b = {0, 0};
  for (uint32_t v : {width, height}) {
    b.push_back(static_cast<BYTE>(0x80 | (v >> 7)));
    b.push_back(static_cast<BYTE>(v & 0x7F));
  }
  b.resize(b.size() + 16, 0x55);
  return b;
}

// Headers whose data cannot fill them, each beyond a screen's size and within the memory limit:
// stored rows cut short, a deflate stream that fills an eighth of the rows declared, fax rows
// beyond a bit a row, stored and run-length TGA pixels, WBMP rows.
TEST(PictureSize, DeclarationsTheDataCannotFillAreRefused) {
  struct Case {
    const char* name;
    Bytes bytes;
    DWORD type;
  } cases[] = {
      {"BMP 4200 x 4200 with a quarter of its rows", Bmp24(4200, 4200, 1050), RASTER_FORMAT_BMP},
      {"1-bit PNG data under an 8-bit header", AsEightBitGrey(FlatPng(4096, 4096, false, TEAL)), RASTER_FORMAT_PNG},
      {"G4 page declaring 8 times its rows", BlankFaxPage(4960, 56128, 7016), RASTER_FORMAT_TIF},
      {"stored TGA", TgaHeader(4000, 4000, 2), RASTER_FORMAT_TGA},
      {"run-length TGA", TgaHeader(4000, 4000, 10), RASTER_FORMAT_TGA},
      {"WBMP", WbmpHeader(8000, 8000), RASTER_FORMAT_WBMP},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRasterImage image;
    EXPECT_FALSE(DecodeBytes(image, c.bytes, c.type));
    EXPECT_STREQ(image.GetLastError(), RASTER_DECLARED_SIZE_ERROR);
    EXPECT_FALSE(image.IsValid());
  }
}

namespace more {

using codectest::DrawnWithDeltas;
using codectest::ExpectRlePixels;
using codectest::RleBmpWriter;
using codectest::RowsEndingEarly;

// Run-length pictures whose codes leave most pixels (rows that end early, delta jumps, the end
// of the bitmap) decode whatever their size against their data: a few kilobytes for millions of
// pixels. Each is checked pixel by pixel against what its codes drew, bottom-up and top-down.
TEST(PictureSize, RunLengthPicturesThatLeavePixels) {
  struct Case {
    const char* name;
    RleBmpWriter writer;
    long width, height;
    bool topDown;
    size_t largest;  // the file's bytes at most
  } cases[] = {
      {"RLE8 4000 x 3000, rows ending early", RowsEndingEarly(4000, 3000, 8), 4000, 3000, false, 13100},
      {"RLE8 3000 x 2000 drawn with deltas", DrawnWithDeltas(3000, 2000, 8), 3000, 2000, false, 1800},
      {"RLE4 2500 x 1200, rows ending early", RowsEndingEarly(2500, 1200, 4), 2500, 1200, false, 5000},
      {"RLE4 3000 x 2000 drawn with deltas", DrawnWithDeltas(3000, 2000, 4), 3000, 2000, false, 800},
      {"RLE8 2048 x 1024, rows ending early", RowsEndingEarly(2048, 1024, 8), 2048, 1024, false, 5200},
      {"RLE8 2048 x 1024 drawn with deltas", DrawnWithDeltas(2048, 1024, 8), 2048, 1024, false, 1800},
      {"RLE4 2048 x 1024, rows ending early", RowsEndingEarly(2048, 1024, 4), 2048, 1024, false, 4300},
      {"top-down RLE8 4000 x 3000, rows ending early", RowsEndingEarly(4000, 3000, 8), 4000, 3000, true, 13100},
      {"top-down RLE4 3000 x 2000 drawn with deltas", DrawnWithDeltas(3000, 2000, 4), 3000, 2000, true, 800},
  };
  for (Case& c : cases) {
    Bytes bmp = c.writer.File(c.topDown);
    SCOPED_TRACE(testing::Message() << c.name << ", " << bmp.size() << " bytes");
    EXPECT_LE(bmp.size(), c.largest);
    CRasterImage image;
    ASSERT_TRUE(DecodeBytes(image, bmp, RASTER_FORMAT_BMP)) << image.GetLastError();
    ExpectRlePixels(image, c.writer, c.width, c.height, c.topDown);
  }
}

// A run-length picture beyond a screen's size whose sides lie beyond what its codes can reach
// (rows: 255 in four bytes of delta; a row's half bytes: 255 in two bytes of run) is refused
// before it is made; the same header within a screen's size decodes, blank.
TEST(PictureSize, RunLengthSidesTheDataCannotReach) {
  struct Case {
    const char* name;
    long width, height;
    bool decodes;
  } cases[] = {
      // 120 bytes reach 7,650 rows and 15,300 half bytes of a row.
      {"8000 rows", 2500, 8000, false},
      {"20000 pixels a row", 20000, 200, false},
      {"within the codes' reach", 2500, 7600, true},
      {"a screen's size", 2048, 1024, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RleBmpWriter w(c.width, c.height, 4);
    w.EndOfBitmap();
    Bytes bmp = w.File();
    ASSERT_EQ(bmp.size(), 120u);
    CRasterImage image;
    EXPECT_EQ(DecodeBytes(image, bmp, RASTER_FORMAT_BMP), c.decodes) << image.GetLastError();
    if (c.decodes) {
      ExpectRlePixels(image, w, c.width, c.height, false);
    } else {
      EXPECT_STREQ(image.GetLastError(), RASTER_DECLARED_SIZE_ERROR);
    }
  }
}

// The background fills a GIF's screen, so a screen beyond 2048 x 1024 with one small frame
// decodes; and an animation of small frames over a plain first one keeps every frame, held by
// the kept frames' memory limit (40 copies of 1280 x 1024, about 52 MB), not by its data.
TEST(PictureSize, GifScreensTheBackgroundFills) {
  {
    Bytes gif = codectest::OneSmallFrameOnAScreen(2500, 1000, 1200, 500);
    SCOPED_TRACE(testing::Message() << "2500 x 1000, one 16 x 16 frame, " << gif.size() << " bytes");
    EXPECT_LT(gif.size(), 300u);
    CRasterImage image;
    ASSERT_TRUE(DecodeBytes(image, gif, RASTER_FORMAT_GIF)) << image.GetLastError();
    ASSERT_EQ(image.GetWidth(), 2500u);
    ASSERT_EQ(image.GetHeight(), 1000u);
    Bytes want(2500);
    for (long y = 0; y < 1000; ++y) {
      for (long x = 0; x < 2500; ++x) {
        const bool inFrame = x >= 1200 && x < 1216 && y >= 500 && y < 516;
        want[static_cast<size_t>(x)] = inFrame ? static_cast<BYTE>((x - 1200 + y - 500) % 30 + 1) : 0;
      }
      ASSERT_EQ(memcmp(image.GetBits(static_cast<DWORD>(999 - y)), want.data(), want.size()), 0) << "row " << y;
    }
  }
  const int width = 1280, height = 1024, frames = 40;
  Bytes gif = codectest::SmallFramesAnimation(width, height, frames);
  SCOPED_TRACE(testing::Message() << "1280 x 1024, 40 frames, " << gif.size() << " bytes");
  EXPECT_LT(gif.size(), 4500u);
  CRasterImage image;
  ASSERT_TRUE(DecodeBytes(image, gif, RASTER_FORMAT_GIF, frames - 1, true)) << image.GetLastError();
  ASSERT_EQ(image.GetNumFrames(), frames);
  Bytes screen;
  for (long f = 0; f < frames; ++f) {
    CRasterImage* frame = image.GetFrame(f);
    ASSERT_NE(frame, nullptr) << "frame " << f;
    EXPECT_EQ(frame->GetFrameDelay(), static_cast<DWORD>(3 + f));
    codectest::DrawSmallFrame(screen, f, width, height);
    for (long y = 0; y < height; ++y) {
      ASSERT_EQ(memcmp(frame->GetBits(static_cast<DWORD>(height - 1 - y)), screen.data() + y * width, width), 0)
          << "frame " << f << " row " << y;
    }
  }
}

// Small frames on a large screen cleared to the background ("restore to background") or
// restored to the plain first frame ("restore to previous") after each is shown keep every
// frame as the same animation with "do not dispose" does: the copies kept are held by the kept
// frames' memory limit (30 copies of 1920 x 1080, about 62 MB), and a background cleared or
// restored costs no more than a copy. The files are 4-5 KB.
TEST(PictureSize, SmallFramesClearedOrRestoredWithEveryFrameKept) {
  struct Case {
    int width, height, frames, disposal;
  } cases[] = {
      {1280, 1024, 40, DISPOSE_BACKGROUND}, {1280, 1024, 40, DISPOSE_PREVIOUS},
      {1920, 1080, 30, DISPOSE_BACKGROUND}, {1920, 1080, 30, DISPOSE_PREVIOUS},
      {1024, 768, 75, DISPOSE_BACKGROUND},  {1024, 768, 75, DISPOSE_PREVIOUS},
  };
  for (const Case& c : cases) {
    // Index 0 is transparent, and so the background a cleared screen is filled with.
    Bytes gif = codectest::SmallFramesAnimation(c.width, c.height, c.frames, c.disposal, 0);
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.frames << " frames, disposal "
                                    << c.disposal << ", " << gif.size() << " bytes");
    EXPECT_LT(gif.size(), 5200u);
    CRasterImage image;
    ASSERT_TRUE(DecodeBytes(image, gif, RASTER_FORMAT_GIF, c.frames - 1, true)) << image.GetLastError();
    ASSERT_EQ(image.GetNumFrames(), c.frames);
    Bytes screen;
    for (long f = 0; f < c.frames; ++f) {
      CRasterImage* frame = image.GetFrame(f);
      ASSERT_NE(frame, nullptr) << "frame " << f;
      codectest::DrawSmallFrame(screen, f, c.width, c.height, c.disposal, 0);
      for (long y = 0; y < c.height; ++y) {
        ASSERT_EQ(memcmp(frame->GetBits(static_cast<DWORD>(c.height - 1 - y)), screen.data() + y * c.width, c.width), 0)
            << "frame " << f << " row " << y;
      }
    }
  }
}

// A colour TIFF of 1600 x 1600 pixels (beyond a screen's size) in one strip (or one tile) in zstd
// or LZMA, whose codecs have no largest
// expansion the decoder knows, written by libtiff whole or with the data of its first rows only.
Bytes PiecesTiff(uint16_t compression, bool tiled, bool whole) {
  const uint32_t width = 1600, height = 1600;
  testsupport::TempDir dir;
  const std::string path = dir.File("pieces.tif");
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  EXPECT_NE(tif, nullptr);
  if (!tif) return {};
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  // The fastest settings: the pictures are flat anyway.
  TIFFSetField(tif, compression == COMPRESSION_ZSTD ? TIFFTAG_ZSTD_LEVEL : TIFFTAG_LZMAPRESET, 1);
  size_t size;
  if (tiled) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, 1600);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, 1600);
    size = static_cast<size_t>(TIFFTileSize(tif));
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    size = static_cast<size_t>(TIFFStripSize(tif));
  }
  Bytes pixels(size);
  for (size_t i = 0; i < size; i += 3) {
    pixels[i] = TEAL[2];
    pixels[i + 1] = TEAL[1];
    pixels[i + 2] = TEAL[0];
  }
  // A cut file holds the data of its first ten rows.
  const tmsize_t written = static_cast<tmsize_t>(whole ? size : size / 160);
  EXPECT_GE(tiled ? TIFFWriteEncodedTile(tif, 0, pixels.data(), written) : TIFFWriteEncodedStrip(tif, 0, pixels.data(), written), 0);
  TIFFClose(tif);
  std::string s = testsupport::TempDir::Read(path);
  return Bytes(s.begin(), s.end());
}

// Whole, they decode with every pixel; cut, they are found short while their strip is read a row
// at a time or their tile in pieces, and refused with the declared-size text.
TEST(PictureSize, ZstdAndLzmaStripsAndTilesAreReadAhead) {
  for (uint16_t compression : {uint16_t(COMPRESSION_ZSTD), uint16_t(COMPRESSION_LZMA)}) {
    for (bool tiled : {false, true}) {
      SCOPED_TRACE(testing::Message() << "compression " << compression << (tiled ? ", one tile" : ", one strip"));
      Bytes whole = PiecesTiff(compression, tiled, true);
      CRasterImage image;
      ASSERT_TRUE(DecodeBytes(image, whole, RASTER_FORMAT_TIF)) << image.GetLastError();
      ExpectPixels(image, 1600, 1600, Teal);
      Bytes cut = PiecesTiff(compression, tiled, false);
      CRasterImage refused;
      EXPECT_FALSE(DecodeBytes(refused, cut, RASTER_FORMAT_TIF));
      EXPECT_STREQ(refused.GetLastError(), RASTER_DECLARED_SIZE_ERROR);
    }
  }
}

// Narrow grey pictures of many rows (beyond a screen's size in pixels) in one strip of LZMA, or of
// zstd with horizontal differencing: a strip of many short rows is read in pieces of whole rows,
// and then decoded from what the last piece left. Whole, every row's samples arrive; with the data
// of the first 1,000 rows only, the picture is refused.
TEST(PictureSize, NarrowGreyStripsOfManyRows) {
  struct Case {
    uint16_t compression;
    uint32_t width, height;
    bool predictor;
  } cases[] = {{COMPRESSION_LZMA, 1, 3000000, false}, {COMPRESSION_ZSTD, 3, 1000000, true}};
  auto sample = [](uint32_t x, uint32_t y) { return static_cast<BYTE>((y * 7 + (y >> 8) + x * 101) & 0xFF); };
  for (const Case& c : cases) {
    for (bool cut : {false, true}) {
      SCOPED_TRACE(testing::Message() << "compression " << c.compression << ", " << c.width << " x " << c.height
                                      << (cut ? ", cut" : ""));
      testsupport::TempDir dir;
      const std::string path = dir.File("narrow.tif");
      TIFF* tif = TIFFOpen(path.c_str(), "w");
      ASSERT_NE(tif, nullptr);
      TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, c.width);
      TIFFSetField(tif, TIFFTAG_IMAGELENGTH, c.height);
      TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
      TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
      TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
      TIFFSetField(tif, TIFFTAG_COMPRESSION, c.compression);
      if (c.predictor) TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
      TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, c.height);
      Bytes rows(static_cast<size_t>(c.width) * c.height);
      for (uint32_t y = 0; y < c.height; ++y)
        for (uint32_t x = 0; x < c.width; ++x) rows[static_cast<size_t>(y) * c.width + x] = sample(x, y);
      const tmsize_t written = static_cast<tmsize_t>(cut ? c.width * 1000 : rows.size());
      ASSERT_GE(TIFFWriteEncodedStrip(tif, 0, rows.data(), written), 0);
      TIFFClose(tif);
      const std::string s = testsupport::TempDir::Read(path);
      Bytes file(s.begin(), s.end());
      CRasterImage image;
      const bool decoded = DecodeBytes(image, file, RASTER_FORMAT_TIF);
      if (cut) {
        EXPECT_FALSE(decoded);
        EXPECT_STREQ(image.GetLastError(), RASTER_DECLARED_SIZE_ERROR);
        continue;
      }
      ASSERT_TRUE(decoded) << image.GetLastError();
      ASSERT_EQ(image.GetWidth(), c.width);
      ASSERT_EQ(image.GetHeight(), c.height);
      int wrong = 0;
      for (uint32_t y = 0; y < c.height; ++y) {
        const BYTE* row = image.GetBits(c.height - 1 - y);
        for (uint32_t x = 0; x < c.width; ++x) wrong += row[x] != sample(x, y);
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

// A colour TIFF as libtiff's copying tool writes it with "-c zstd:2" and "-c lzma:2" (horizontal
// differencing, predictor 2) or "-c webp" (lossy, at the codec's default quality): in strips of
// `stripRows` rows, or in square tiles of `tile` pixels. With `cutTo` the file holds that many
// bytes of its only strip's data, as a file cut short would.
Bytes CodecTiff(uint16_t compression, uint32_t width, uint32_t height, uint32_t stripRows, uint32_t tile,
                const Pattern& pattern, size_t cutTo = 0) {
  testsupport::TempDir dir;
  auto fields = [&](TIFF* tif) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    if (compression == COMPRESSION_ZSTD) TIFFSetField(tif, TIFFTAG_ZSTD_LEVEL, 2);
    if (compression == COMPRESSION_LZMA) TIFFSetField(tif, TIFFTAG_LZMAPRESET, 2);
    if (compression != COMPRESSION_WEBP) TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (tile) {
      TIFFSetField(tif, TIFFTAG_TILEWIDTH, tile);
      TIFFSetField(tif, TIFFTAG_TILELENGTH, tile);
    } else {
      TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, stripRows);
    }
  };
  const std::string path = dir.File("codec.tif");
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  EXPECT_NE(tif, nullptr);
  if (!tif) return {};
  fields(tif);
  // Rows of the pattern as R, G, B, and tiles cut from them (blank where they stick out).
  Bytes rgb(static_cast<size_t>(width) * height * 3);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      BYTE* p = rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
      BYTE bgr[3];
      pattern(x, y, bgr);
      p[0] = bgr[2];
      p[1] = bgr[1];
      p[2] = bgr[0];
    }
  }
  if (tile) {
    Bytes piece(static_cast<size_t>(tile) * tile * 3);
    for (uint32_t ty = 0; ty < height; ty += tile) {
      for (uint32_t tx = 0; tx < width; tx += tile) {
        std::fill(piece.begin(), piece.end(), 0);
        for (uint32_t y = 0; y < tile && ty + y < height; ++y) {
          const uint32_t n = std::min(tile, width - tx);
          const BYTE* from = rgb.data() + ((ty + y) * static_cast<size_t>(width) + tx) * 3;
          memcpy(piece.data() + static_cast<size_t>(y) * tile * 3, from, n * 3);
        }
        EXPECT_GE(TIFFWriteTile(tif, piece.data(), tx, ty, 0, 0), 0);
      }
    }
  } else {
    for (uint32_t y = 0; y < height; ++y) {
      EXPECT_EQ(TIFFWriteScanline(tif, rgb.data() + static_cast<size_t>(y) * width * 3, y, 0), 1);
    }
  }
  TIFFClose(tif);
  if (cutTo) {
    // The same picture again over the first bytes of its strip's data as written.
    tif = TIFFOpen(path.c_str(), "r");
    Bytes raw(static_cast<size_t>(TIFFRawStripSize(tif, 0)));
    const tmsize_t rawSize = static_cast<tmsize_t>(raw.size());
    EXPECT_EQ(TIFFReadRawStrip(tif, 0, raw.data(), rawSize), rawSize);
    TIFFClose(tif);
    EXPECT_LT(cutTo, raw.size());
    const std::string cutPath = dir.File("cut.tif");
    tif = TIFFOpen(cutPath.c_str(), "w");
    fields(tif);
    EXPECT_EQ(TIFFWriteRawStrip(tif, 0, raw.data(), static_cast<tmsize_t>(cutTo)), static_cast<tmsize_t>(cutTo));
    TIFFClose(tif);
    std::string s = testsupport::TempDir::Read(cutPath);
    return Bytes(s.begin(), s.end());
  }
  std::string s = testsupport::TempDir::Read(path);
  return Bytes(s.begin(), s.end());
}

// libtiff's own reading of a whole colour TIFF, as the pattern of its pixels.
Pattern AsLibtiffReadsIt(const Bytes& file, uint32_t width, uint32_t height) {
  testsupport::TempDir dir;
  const std::string path = dir.Write("reference.tif", std::string(file.begin(), file.end()));
  auto raster = std::make_shared<std::vector<uint32_t>>(static_cast<size_t>(width) * height);
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  EXPECT_NE(tif, nullptr);
  if (tif) {
    EXPECT_EQ(TIFFReadRGBAImageOriented(tif, width, height, raster->data(), ORIENTATION_TOPLEFT, 1), 1);
    TIFFClose(tif);
  }
  return [raster, width](long x, long y, BYTE* bgr) {
    const uint32_t v = (*raster)[static_cast<size_t>(y) * width + static_cast<size_t>(x)];
    bgr[0] = static_cast<BYTE>(TIFFGetB(v));
    bgr[1] = static_cast<BYTE>(TIFFGetG(v));
    bgr[2] = static_cast<BYTE>(TIFFGetR(v));
  };
}

// zstd and LZMA with horizontal differencing, and WebP, whose strips and tiles beyond a
// screen's size are read in pieces of whole rows: one strip of a flat 2048 x 1025 picture, and a
// gradient of 3000 x 3000 in strips of 64 rows and in tiles of 256 or 512 pixels, decode, typed
// and untyped, with the pixels of the pattern (WebP's lossy ones with those libtiff reads). Each
// case is a test of its own, as each takes seconds in the sanitizer build.
struct CodecTiffCase {
  const char* name;
  uint16_t compression;
  uint32_t width, height, stripRows, tile;
  Pattern pattern;
};

void PrintTo(const CodecTiffCase& c, std::ostream* os) { *os << c.name; }

class PredictorAndWebPBeyondAScreen : public testing::TestWithParam<CodecTiffCase> {};

TEST_P(PredictorAndWebPBeyondAScreen, DecodesWithItsPixels) {
  const CodecTiffCase& c = GetParam();
  Bytes tiff = CodecTiff(c.compression, c.width, c.height, c.stripRows, c.tile, c.pattern);
  SCOPED_TRACE(testing::Message() << c.name << ", " << tiff.size() << " bytes");
  const Pattern want = c.compression == COMPRESSION_WEBP ? AsLibtiffReadsIt(tiff, c.width, c.height) : c.pattern;
  for (DWORD type : {DWORD(RASTER_FORMAT_TIF), DWORD(RASTER_FORMAT_UNKNOWN)}) {
    CRasterImage image;
    ASSERT_TRUE(DecodeBytes(image, tiff, type)) << image.GetLastError();
    EXPECT_EQ(image.GetType(), DWORD(RASTER_FORMAT_TIF));
    ExpectPixels(image, c.width, c.height, want);
  }
}

INSTANTIATE_TEST_SUITE_P(
    PictureSize, PredictorAndWebPBeyondAScreen,
    testing::Values(CodecTiffCase{"ZstdOneStripFlat", COMPRESSION_ZSTD, 2048, 1025, 1025, 0, Teal},
                    CodecTiffCase{"LzmaOneStripFlat", COMPRESSION_LZMA, 2048, 1025, 1025, 0, Teal},
                    CodecTiffCase{"WebPOneStripFlat", COMPRESSION_WEBP, 2048, 1025, 1025, 0, Teal},
                    CodecTiffCase{"ZstdStripsOf64Rows", COMPRESSION_ZSTD, 3000, 3000, 64, 0, Gradient},
                    CodecTiffCase{"LzmaStripsOf64Rows", COMPRESSION_LZMA, 3000, 3000, 64, 0, Gradient},
                    CodecTiffCase{"WebPStripsOf64Rows", COMPRESSION_WEBP, 3000, 3000, 64, 0, Gradient},
                    CodecTiffCase{"ZstdTilesOf256", COMPRESSION_ZSTD, 3000, 3000, 0, 256, Gradient},
                    CodecTiffCase{"LzmaTilesOf512", COMPRESSION_LZMA, 3000, 3000, 0, 512, Gradient},
                    CodecTiffCase{"WebPTilesOf512", COMPRESSION_WEBP, 3000, 3000, 0, 512, Gradient}),
    [](const testing::TestParamInfo<CodecTiffCase>& info) { return std::string(info.param.name); });

// The gradient of 2048 x 1025 in one strip of zstd or LZMA with horizontal differencing, or of
// WebP, with a tenth of its strip's data, which fills about a tenth of its rows: found short while
// the strip is read in pieces, and refused with the declared-size text.
TEST(PictureSize, PredictorAndWebPStripsCutShortAreRefused) {
  for (uint16_t compression : {uint16_t(COMPRESSION_ZSTD), uint16_t(COMPRESSION_LZMA), uint16_t(COMPRESSION_WEBP)}) {
    const size_t whole = CodecTiff(compression, 2048, 1025, 1025, 0, Gradient).size();
    Bytes cut = CodecTiff(compression, 2048, 1025, 1025, 0, Gradient, whole / 10);
    SCOPED_TRACE(testing::Message() << "compression " << compression << ", cut to " << whole / 10 << " bytes");
    for (DWORD type : {DWORD(RASTER_FORMAT_TIF), DWORD(RASTER_FORMAT_UNKNOWN)}) {
      CRasterImage refused;
      EXPECT_FALSE(DecodeBytes(refused, cut, type));
      if (type == RASTER_FORMAT_TIF) {
        EXPECT_STREQ(refused.GetLastError(), RASTER_DECLARED_SIZE_ERROR);
      }
    }
  }
}

}  // namespace more

}  // namespace
