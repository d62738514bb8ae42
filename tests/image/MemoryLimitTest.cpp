// One decode holds everything it makes within the memory limit together: the picture, what the
// decoder and the codec libraries hold beside it, and what the caller will hold beside it. A
// file that declares a picture the limit cannot hold with all that is refused before the
// picture is made, a picture that fits decodes, and the peak the library reports for the decode
// stays within the limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/RasterImage.h"
#include "tests/image/CodecTestSupport.h"
#include "tests/image/DeclaredPictures.h"
#include "tests/image/GifBytes.h"

namespace {

using codectest::Bytes;
using codectest::TiffPage;

const char* const LIMIT = "IMAGE_MAX_MEMORY exceeded";

TiffPage Grey(uint32_t width, uint32_t height, uint16_t compression) {
  TiffPage p;
  p.width = width;
  p.height = height;
  p.compression = compression;
  p.rowsPerStrip = height;
  return p;
}

TiffPage Tiled(TiffPage p, uint32_t tile) {
  p.rowsPerStrip = 0;
  p.tileWidth = p.tileLength = tile;
  return p;
}

// A page whose every strip or tile is the same few stored rows of the codec, of samples `value`.
Bytes SharedTiff(const TiffPage& page, uint32_t chunkWidth, uint32_t chunkRows, BYTE value = 77) {
  return codectest::TiffOfSharedChunk(page, codectest::EncodeChunk(page, chunkWidth, chunkRows, value));
}

struct DeclaredCase {
  std::string name;
  Bytes file;
  DWORD type;
  const char* error;  // null: decodes
};

// Each file is refused before its picture is made, by what reading it would hold beside the
// picture or by what its data can fill, or it decodes; either way the most the decode held stays
// within the limit, and a refusal holds next to nothing.
void ExpectDecodedOrRefusedWithinTheLimit(std::vector<DeclaredCase>& cases) {
  for (DeclaredCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << ", " << c.file.size() << " bytes");
    ASSERT_LT(c.file.size(), 48u * 1024);
    CRasterImage image;
    const bool decoded = codectest::DecodeBytes(image, c.file, c.type);
    EXPECT_EQ(decoded, c.error == nullptr) << image.GetLastError();
    if (c.error) {
      EXPECT_STREQ(image.GetLastError(), c.error);
      // Refused before the picture, or anything near its size, was made.
      EXPECT_LT(image.GetPeakBytes(), 16u << 20);
    } else {
      EXPECT_GE(image.GetPeakBytes(), image.GetEffectiveWidth() * static_cast<uint64_t>(image.GetHeight()));
    }
    EXPECT_LE(image.GetPeakBytes(), RASTER_MAX_MEMORY);
  }
}

// TIFF pages of 16383 x 16383 grey pixels, as large as the limit allows a picture of that width
// (16384 x 16384 is a picture of exactly the limit), in every layout and with every codec whose
// data can be read a row at a time or in tiles: one strip, one tile, and 4096 tiles that all
// declare the file's one stored tile. Reading any of them holds something beside the picture,
// which the limit leaves no room for.
TEST(MemoryLimit, TiffPagesOfTheLargestPictureInEveryLayout) {
  const uint32_t side = 16383;
  std::vector<DeclaredCase> cases;
  for (uint16_t compression : {uint16_t(COMPRESSION_NONE), uint16_t(COMPRESSION_PACKBITS), uint16_t(COMPRESSION_LZW),
                               uint16_t(COMPRESSION_ADOBE_DEFLATE), uint16_t(COMPRESSION_ZSTD),
                               uint16_t(COMPRESSION_LZMA), uint16_t(COMPRESSION_JPEG)}) {
    const std::string codec = ", codec " + std::to_string(compression);
    const TiffPage strip = Grey(side, side, compression);
    cases.push_back({"one strip" + codec, SharedTiff(strip, side, 1), RASTER_FORMAT_TIF, LIMIT});
    cases.push_back({"one tile" + codec, SharedTiff(Tiled(strip, 16384), 16384, 1), RASTER_FORMAT_TIF, LIMIT});
    cases.push_back({"4096 tiles of one stored tile" + codec, SharedTiff(Tiled(strip, 256), 256, 16),
                     RASTER_FORMAT_TIF, LIMIT});
  }
  // A bilevel fax page as large as the limit holds leaves room for its rows: they cannot come
  // from a few bytes.
  TiffPage fax = Grey(46000, 46000, COMPRESSION_CCITTFAX4);
  fax.bitsPerSample = 1;
  fax.photometric = PHOTOMETRIC_MINISWHITE;
  cases.push_back({"fax strip", SharedTiff(fax, 46000, 16, 0), RASTER_FORMAT_TIF, RASTER_DECLARED_SIZE_ERROR});
  ExpectDecodedOrRefusedWithinTheLimit(cases);
}

// A progressive JPEG keeps two bytes a sample of coefficients beside the picture, a baseline one
// its rows of samples, which a picture of exactly the limit leaves no room for; a PNG, and an
// icon whose entry is that PNG, hold nothing beside their picture, and are refused by their data.
TEST(MemoryLimit, JpegPngAndIconOfTheLargestPicture) {
  std::vector<DeclaredCase> cases;
  cases.push_back({"progressive JPEG", codectest::JpegDeclaring(16384, 16384, 1, true), RASTER_FORMAT_JPG, LIMIT});
  cases.push_back({"baseline JPEG", codectest::JpegDeclaring(16384, 16384, 1, false), RASTER_FORMAT_JPG, LIMIT});
  cases.push_back({"progressive JPEG of 10000 x 10000", codectest::JpegDeclaring(10000, 10000, 1, true),
                   RASTER_FORMAT_JPG, LIMIT});
  cases.push_back({"baseline JPEG of 10000 x 10000", codectest::JpegDeclaring(10000, 10000, 1, false),
                   RASTER_FORMAT_JPG, RASTER_DECLARED_SIZE_ERROR});
  cases.push_back({"PNG", codectest::PngDeclaring(16384, 16384, false), RASTER_FORMAT_PNG, RASTER_DECLARED_SIZE_ERROR});
  cases.push_back({"icon of a PNG", codectest::IconOfPng(codectest::PngDeclaring(16384, 16384, false)),
                   RASTER_FORMAT_ICO, RASTER_DECLARED_SIZE_ERROR});
  // OpenJPEG holds four bytes for every sample of 8192 x 8192 grey, the limit itself, before the
  // picture is made from them.
  cases.push_back({"JPEG 2000 of 8192 x 8192 grey", codectest::ReadData("jp2_grey_8192.jp2"), RASTER_FORMAT_JP2, LIMIT});
  ExpectDecodedOrRefusedWithinTheLimit(cases);
}

// GIF frames with tables of their own are composed in 24-bit colour: 128 of them on a screen of
// 2048 x 1024 decode from 3.7 KB, with or without a global table. Run-length BMPs, a TGA and a
// WBMP that declare more than their data holds are refused by it.
TEST(MemoryLimit, GifBmpTgaAndWbmp) {
  std::vector<DeclaredCase> cases;
  cases.push_back({"GIF of one-pixel frames with tables of their own",
                   codectest::OnePixelFramesWithOwnTables(2048, 1024, 128), RASTER_FORMAT_GIF, nullptr});
  cases.push_back({"GIF of one-pixel frames with a global table and tables of their own",
                   codectest::OnePixelFramesWithOwnTables(2048, 1024, 128, true), RASTER_FORMAT_GIF, nullptr});
  const struct {
    const char* file;
    DWORD type;
  } malformed[] = {{"bmp_rle8_topdown_declared.bmp", RASTER_FORMAT_BMP},
                   {"bmp_32_declared.bmp", RASTER_FORMAT_BMP},
                   {"tga_declared.tga", RASTER_FORMAT_TGA},
                   {"wbmp_declared.wbmp", RASTER_FORMAT_WBMP}};
  for (const auto& m : malformed) {
    cases.push_back({m.file, codectest::ReadData(std::string("malformed/") + m.file), m.type, RASTER_DECLARED_SIZE_ERROR});
  }
  ExpectDecodedOrRefusedWithinTheLimit(cases);
}

JSAMPLE Diagonals(uint32_t x, uint32_t y) { return static_cast<JSAMPLE>((x + y) % 256); }

JSAMPLE OldStyleSamples(uint32_t x, uint32_t y, int k) { return static_cast<JSAMPLE>((x * (k + 1) + y * 3) % 256); }

struct EdgeCase {
  std::string name;
  Bytes file;
  DWORD type;
  bool ours;  // a decoder that reports the limit's own text when it refuses
};

TiffPage Page(uint32_t width, uint32_t height, uint16_t spp, uint16_t photometric, uint16_t compression) {
  TiffPage p = Grey(width, height, compression);
  p.samplesPerPixel = spp;
  p.photometric = photometric;
  return p;
}

// A JPEG strip of a TIFF holds what its stream keeps, which its header tells: a baseline stream
// of one scan only rows of samples as they are decoded, a progressive one the coefficients of its
// whole strip, two bytes a sample. Both decode the same pixels.
TEST(MemoryLimit, WhatAJpegStreamKeepsDecidesWhatItsStripHolds) {
  const TiffPage page = Page(1100, 1000, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_JPEG);
  const uint64_t samples = 1100 * 1000;
  Bytes baseline = codectest::FilledTiff(page, 90);
  Bytes progressive = codectest::TiffOfSharedChunk(page, {codectest::Jpeg(1100, 1000, 1, true, Diagonals), {}});
  CRasterImage rows, whole;
  ASSERT_TRUE(codectest::DecodeBytes(rows, baseline, RASTER_FORMAT_TIF)) << rows.GetLastError();
  ASSERT_TRUE(codectest::DecodeBytes(whole, progressive, RASTER_FORMAT_TIF)) << whole.GetLastError();
  EXPECT_NEAR(rows.GetPixelIndex(700, 300), 90, 1);
  EXPECT_NEAR(whole.GetPixelIndex(700, 999 - 300), Diagonals(700, 300), 2);
  const uint64_t picture = rows.GetEffectiveWidth() * static_cast<uint64_t>(rows.GetHeight());
  // Beside the picture: rows, libtiff's buffers and the stored strip, far less than the strip.
  EXPECT_LT(rows.GetPeakBytes() - picture, samples / 2);
  // 138 x 125 blocks of 64 coefficients of two bytes.
  EXPECT_GE(whole.GetPeakBytes() - picture, 138u * 125 * 128);
}

// Pictures that fit decode at the very edge of the limit: told that the caller holds what the
// limit leaves beside the most the decode holds, each decodes, and reports the limit as its peak;
// told one byte more, it is refused, and holds no more than the limit (the TIFF, JPEG, PNG and
// BMP decoders refuse before they make the picture, its alpha layer counted with it). Every way
// a TIFF page is read is here (a large strip a row at a time, small strips whole, tiles, colour
// strips by rows and in planes of their own, colour tiles, a quarter turn, a flip and a mirror
// after the reading, baseline JPEG strips of grey and colour and a progressive one, old-style JPEG
// pages of colour and of grey, whose strips are read whole), a progressive and a baseline JPEG,
// JPEG 2000 in one tile and in several, PNGs and a BMP with alpha, and a GIF.
TEST(MemoryLimit, PicturesDecodeAtTheEdgeOfTheLimit) {
  std::vector<EdgeCase> cases;
  auto tiff = [&](const std::string& name, TiffPage page) {
    cases.push_back({name, codectest::FilledTiff(page, 90), RASTER_FORMAT_TIF, true});
  };
  tiff("grey strip of 1.1 MB, by rows", Page(1100, 1000, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE));
  TiffPage small = Page(300, 200, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW);
  small.rowsPerStrip = 8;
  tiff("grey strips of 8 rows, whole", small);
  tiff("grey tiles", Tiled(Page(300, 200, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE), 128));
  tiff("colour strip of 1.1 MB, by rows", Page(620, 600, 3, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE));
  TiffPage planes = Page(300, 200, 4, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE);
  planes.planar = PLANARCONFIG_SEPARATE;
  tiff("colour planes with alpha", planes);
  tiff("colour tiles", Tiled(Page(300, 200, 3, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE), 128));
  TiffPage turned = Page(300, 200, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE);
  turned.orientation = ORIENTATION_RIGHTTOP;
  tiff("grey, turned a quarter", turned);
  TiffPage mirrored = Page(300, 200, 2, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE);
  mirrored.orientation = ORIENTATION_TOPRIGHT;
  tiff("grey with alpha, mirrored", mirrored);
  // Large enough that the turn's second copy is the most the decode holds; the turned rows of the
  // first are padded to four bytes where its own are not, of the second the other way round.
  TiffPage wide = Page(4000, 2001, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE);
  wide.orientation = ORIENTATION_RIGHTTOP;
  tiff("grey of 4000 x 2001, turned a quarter", wide);
  TiffPage tall = Page(2001, 4000, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE);
  tall.orientation = ORIENTATION_LEFTBOT;
  tiff("grey of 2001 x 4000, turned a quarter", tall);
  // Mirrored and flipped where they lie: the reading is the most they hold.
  TiffPage largeMirrored = Page(2000, 1200, 2, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE);
  largeMirrored.orientation = ORIENTATION_BOTRIGHT;
  tiff("grey with alpha of 2000 x 1200, flipped and mirrored", largeMirrored);
  TiffPage turnedMirrored = Page(1201, 2000, 2, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE);
  turnedMirrored.orientation = ORIENTATION_LEFTTOP;
  tiff("grey with alpha of 1201 x 2000, turned a quarter and mirrored", turnedMirrored);
  tiff("grey JPEG strip of 1.1 MB, by rows", Page(1100, 1000, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_JPEG));
  tiff("colour JPEG strip of 1.1 MB, by rows", Page(620, 600, 3, PHOTOMETRIC_RGB, COMPRESSION_JPEG));
  const TiffPage progressiveStrip = Page(1100, 1000, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_JPEG);
  cases.push_back({"progressive grey JPEG strip",
                   codectest::TiffOfSharedChunk(progressiveStrip, {codectest::Jpeg(1100, 1000, 1, true, Diagonals), {}}),
                   RASTER_FORMAT_TIF, true});
  cases.push_back({"old-style colour JPEG page", codectest::OldStyleJpegPage(620, 600, 3, OldStyleSamples), RASTER_FORMAT_TIF,
                   true});
  cases.push_back({"old-style grey JPEG page of 1.1 MB", codectest::OldStyleJpegPage(1100, 1000, 1, OldStyleSamples),
                   RASTER_FORMAT_TIF, true});
  cases.push_back({"progressive grey JPEG", codectest::Jpeg(320, 240, 1, true, Diagonals), RASTER_FORMAT_JPG, true});
  cases.push_back({"baseline colour JPEG", codectest::Jpeg(320, 240, 3, false, Diagonals), RASTER_FORMAT_JPG, true});
  cases.push_back({"JPEG 2000 grey", codectest::ReadData("jp2_grey.jp2"), RASTER_FORMAT_JP2, true});
  cases.push_back({"JPEG 2000 grey in tiles", codectest::ReadData("j2k_grey_tiles.j2k"), RASTER_FORMAT_JPC, true});
  cases.push_back({"grey PNG with alpha", codectest::PngDeclaring(16, 16, true), RASTER_FORMAT_PNG, true});
  cases.push_back({"colour PNG with alpha", codectest::ReadData("png_rgba_8.png"), RASTER_FORMAT_PNG, true});
  cases.push_back({"32-bit BMP with alpha", codectest::ReadData("bmp_32_alpha.bmp"), RASTER_FORMAT_BMP, true});
  cases.push_back({"GIF", codectest::OnePixelFramesWithOwnTables(320, 200, 5, true), RASTER_FORMAT_GIF, false});
  for (EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    CRasterImage alone;
    ASSERT_TRUE(codectest::DecodeBytes(alone, c.file, c.type)) << alone.GetLastError();
    const uint64_t peak = alone.GetPeakBytes();
    ASSERT_GE(peak, alone.GetEffectiveWidth() * static_cast<uint64_t>(alone.GetHeight()));
    CRasterImage edge;
    edge.SetCallerBytes(RASTER_MAX_MEMORY - peak);
    EXPECT_TRUE(codectest::DecodeBytes(edge, c.file, c.type)) << edge.GetLastError();
    EXPECT_EQ(edge.GetPeakBytes(), RASTER_MAX_MEMORY);
    EXPECT_EQ(edge.GetWidth(), alone.GetWidth());
    CRasterImage beyond;
    beyond.SetCallerBytes(RASTER_MAX_MEMORY - peak + 1);
    EXPECT_FALSE(codectest::DecodeBytes(beyond, c.file, c.type));
    EXPECT_FALSE(beyond.IsValid());
    if (c.ours) {
      // Refused before the picture was made: everything it would hold was decided on first.
      EXPECT_STREQ(beyond.GetLastError(), LIMIT);
      EXPECT_LT(beyond.GetPeakBytes() - (RASTER_MAX_MEMORY - peak + 1),
                alone.GetEffectiveWidth() * static_cast<uint64_t>(alone.GetHeight()));
    }
    EXPECT_LE(beyond.GetPeakBytes(), RASTER_MAX_MEMORY);
  }
}

// A pixel of a 32-bit TGA whose rows differ from left to right, in runs of three equal pixels and
// every fourth row one run across the whole row, so that run-length packets of every length, and
// runs cut at 128, come from it.
codectest::TgaPixel TgaSample(uint32_t x, uint32_t y) {
  if (y % 4 == 0) return {static_cast<BYTE>(y), 40, 80, static_cast<BYTE>(255 - y)};
  const uint32_t run = x / 3;
  return {static_cast<BYTE>(run * 7 + y), static_cast<BYTE>(run ^ y), static_cast<BYTE>(y * 3), static_cast<BYTE>(run * 5 + y)};
}

// A 32-bit TGA stored right to left is turned round where it lies, each row of pixels and of alpha
// reversed in place: its decode holds what the same picture stored bottom-up holds, no copy of the
// picture or of its alpha layer beside them. Told that the caller holds what the limit leaves
// beside that, it decodes at the very edge, with the bottom-up picture's pixels and alpha; told a
// byte more, it is refused before its picture is made. In run-length packets and as stored pixels,
// of a width whose rows are padded.
TEST(MemoryLimit, ATgaStoredRightToLeftHoldsWhatTheSamePictureStoredBottomUpHolds) {
  const uint32_t width = 301, height = 37;
  for (const bool runLength : {true, false}) {
    SCOPED_TRACE(runLength ? "run-length packets" : "stored pixels");
    Bytes bottomUp = codectest::Tga32(width, height, false, false, runLength, TgaSample);
    Bytes rightToLeft = codectest::Tga32(width, height, false, true, runLength, TgaSample);
    ASSERT_EQ(rightToLeft.size(), bottomUp.size());
    CRasterImage upright;
    ASSERT_TRUE(codectest::DecodeBytes(upright, bottomUp, RASTER_FORMAT_TGA)) << upright.GetLastError();
    const uint64_t picture = upright.GetEffectiveWidth() * static_cast<uint64_t>(height);
    // The picture and its alpha layer.
    ASSERT_EQ(upright.GetPeakBytes(), picture + static_cast<uint64_t>(width) * height);
    const uint64_t caller = RASTER_MAX_MEMORY - upright.GetPeakBytes();
    CRasterImage edge;
    edge.SetCallerBytes(caller);
    ASSERT_TRUE(codectest::DecodeBytes(edge, rightToLeft, RASTER_FORMAT_TGA)) << edge.GetLastError();
    EXPECT_EQ(edge.GetPeakBytes(), RASTER_MAX_MEMORY);
    int wrong = 0;
    for (long y = 0; y < static_cast<long>(height); ++y) {
      for (long x = 0; x < static_cast<long>(width); ++x) {
        const RGBQUAD a = edge.GetPixelColor(x, y, true), b = upright.GetPixelColor(x, y, true);
        wrong += a.rgbBlue != b.rgbBlue || a.rgbGreen != b.rgbGreen || a.rgbRed != b.rgbRed || a.rgbReserved != b.rgbReserved;
      }
    }
    EXPECT_EQ(wrong, 0);
    // The top left pixel as the picture shows it, its alpha with it.
    const codectest::TgaPixel first = TgaSample(0, 1);
    const RGBQUAD shown = codectest::TopDown(edge, 0, 1);
    EXPECT_EQ(shown.rgbBlue, first[0]);
    EXPECT_EQ(edge.AlphaGet(0, static_cast<long>(height) - 2), first[3]);
    CRasterImage beyond;
    beyond.SetCallerBytes(caller + 1);
    EXPECT_FALSE(codectest::DecodeBytes(beyond, rightToLeft, RASTER_FORMAT_TGA));
    EXPECT_STREQ(beyond.GetLastError(), "TGA Create failed");
    EXPECT_LT(beyond.GetPeakBytes() - (caller + 1), picture);
  }
}

// libtiff's old-style JPEG codec takes only baseline streams of one scan, which libjpeg decodes a
// few rows at a time without coefficients, and gives a strip only whole: a page holds its
// picture, its strip and the codec's rows. Beside the picture and the strip a page of one strip
// holds less than the strip again (two bytes a sample of coefficients would be twice the strip's
// bytes). A grey page's stream has one component, of which libjpeg keeps one block row, eight
// rows of the width, and the codec no raw samples of its own: beside the picture and the strip a
// grey page holds within 16 bytes a pixel of its width and 160 KiB, the block row, the row the
// codec skips strips into, libjpeg's and libtiff's state and tables (about 30 KiB), and the
// decoder's own row and palette. Told that the caller holds what the limit leaves beside what it
// holds, a page decodes as it does alone, and the same page a row taller is refused before its
// picture is made; a grey page in one strip and in strips of 64 rows, a colour page in one strip.
TEST(MemoryLimit, AnOldStyleJpegPageHoldsItsStripAndTheCodecsRows) {
  const uint32_t width = 1024;
  struct Case {
    const char* name;
    uint32_t height;
    int components;
    uint32_t rowsPerStrip;  // 0: one strip
    uint64_t strip;  // the decoded strip: subsampled YCbCr, 1.5 bytes a pixel, or grey
  } cases[] = {{"colour", 2048, 3, 0, width * 2048 * 3 / 2},
               {"grey", 1024, 1, 0, width * 1024},
               {"grey in strips", 1024, 1, 64, width * 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto page = [&](uint32_t rows) {
      if (c.rowsPerStrip == 0) return codectest::OldStyleJpegPage(width, rows, c.components, OldStyleSamples);
      return codectest::OldStyleJpegStrips(width, rows, c.rowsPerStrip,
                                           [](uint32_t x, uint32_t y) { return OldStyleSamples(x, y, 0); });
    };
    Bytes file = page(c.height);
    CRasterImage alone;
    ASSERT_TRUE(codectest::DecodeBytes(alone, file, RASTER_FORMAT_TIF)) << alone.GetLastError();
    const uint64_t picture = alone.GetEffectiveWidth() * static_cast<uint64_t>(c.height);
    if (c.rowsPerStrip == 0) {
      EXPECT_LT(alone.GetPeakBytes() - picture - c.strip, c.strip);
    }
    if (c.components == 1) {
      EXPECT_LE(alone.GetPeakBytes() - picture - c.strip, 16u * width + 160 * 1024);
    }
    const uint64_t caller = RASTER_MAX_MEMORY - alone.GetPeakBytes();
    for (const uint32_t rows : {c.height, c.height + 1}) {
      SCOPED_TRACE(rows);
      Bytes taller = rows == c.height ? file : page(rows);
      CRasterImage image;
      image.SetCallerBytes(caller);
      const bool decoded = codectest::DecodeBytes(image, taller, RASTER_FORMAT_TIF);
      EXPECT_EQ(decoded, rows == c.height) << image.GetLastError();
      EXPECT_LE(image.GetPeakBytes(), RASTER_MAX_MEMORY);
      if (decoded) {
        EXPECT_EQ(image.GetPeakBytes(), RASTER_MAX_MEMORY);
        EXPECT_EQ(codectest::TopDown(image, 700, 300).rgbBlue, codectest::TopDown(alone, 700, 300).rgbBlue);
      } else {
        EXPECT_STREQ(image.GetLastError(), LIMIT);
        EXPECT_LT(image.GetPeakBytes() - caller, picture);
      }
    }
  }
}

// A large zstd or LZMA strip is charged at first with the strip it decodes, which its window or
// dictionary cannot pass. When that does not fit beside the caller's bytes, the strip is read
// ahead by the codec's own library, which tells what the window or dictionary takes. Strips of
// the same 1100 x 1000 grey pixels (1.1 MB), each told that the caller holds all but half a strip
// of what it would need at that charge: LZMA's fastest preset (a dictionary of 256 KiB) and
// zstd's frame (its window the frame's content) decode; LZMA's preset 3 (4 MiB, beyond the strip)
// is refused before the picture is made.
TEST(MemoryLimit, WhatTheCodecTakesDecidesWhetherALargeStripFits) {
  struct Case {
    uint16_t compression;
    int level;
    bool fits;
  } cases[] = {{COMPRESSION_LZMA, 0, true}, {COMPRESSION_ZSTD, 1, true}, {COMPRESSION_LZMA, 3, false}};
  const uint64_t strip = 1100 * 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "codec " << c.compression << ", level " << c.level);
    TiffPage page = Page(1100, 1000, 1, PHOTOMETRIC_MINISBLACK, c.compression);
    page.level = c.level;
    Bytes file = codectest::FilledTiff(page, 90);
    CRasterImage alone;
    ASSERT_TRUE(codectest::DecodeBytes(alone, file, RASTER_FORMAT_TIF)) << alone.GetLastError();
    // The picture and the strip it decodes.
    ASSERT_GT(alone.GetPeakBytes(), 2 * strip);
    const uint64_t caller = RASTER_MAX_MEMORY - alone.GetPeakBytes() + strip / 2;
    CRasterImage image;
    image.SetCallerBytes(caller);
    EXPECT_EQ(codectest::DecodeBytes(image, file, RASTER_FORMAT_TIF), c.fits) << image.GetLastError();
    if (c.fits) {
      EXPECT_EQ(image.GetPixelIndex(1099, 0), 90);
    } else {
      EXPECT_STREQ(image.GetLastError(), LIMIT);
      EXPECT_LT(image.GetPeakBytes() - caller, 16u << 20);
    }
    EXPECT_LE(image.GetPeakBytes(), RASTER_MAX_MEMORY);
  }
}

}  // namespace
