// The TIFF decoder against libtiff's own RGBA decoding of the same files, orientations against
// the upright picture, and its failures.
#include <gtest/gtest.h>

#include <tiffio.h>

#include "image/RasterImageTIF.h"
#include "tests/image/CodecTestSupport.h"
#include "tests/image/DeclaredPictures.h"
#include "tests/support/TempDir.h"

namespace {

using codectest::DataPath;
using codectest::DecodeBytes;
using codectest::ReadData;
using codectest::TopDown;

// Our pixels against libtiff's upright RGBA reading of the file at `path`.
int CountMismatchesAt(const std::string& path, long frame = 0, int tolerance = 0) {
  std::string file = testsupport::TempDir::Read(path);
  std::vector<BYTE> bytes(file.begin(), file.end());
  CRasterImage image;
  EXPECT_TRUE(DecodeBytes(image, bytes, RASTER_FORMAT_TIF, frame)) << image.GetLastError();
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  EXPECT_NE(tif, nullptr);
  if (!tif) return -1;
  TIFFSetDirectory(tif, static_cast<tdir_t>(frame));
  uint32_t w = 0, h = 0;
  uint16_t spp = 1;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  std::vector<uint32_t> raster(static_cast<size_t>(w) * h);
  EXPECT_TRUE(TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 1));
  TIFFClose(tif);
  EXPECT_EQ(image.GetWidth(), w);
  EXPECT_EQ(image.GetHeight(), h);
  int mismatches = 0;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t v = raster[static_cast<size_t>(y) * w + x];
      RGBQUAD c = TopDown(image, x, y);
      auto off = [&](int a, int b) { return a - b > tolerance || b - a > tolerance; };
      if (off(c.rgbRed, TIFFGetR(v)) || off(c.rgbGreen, TIFFGetG(v)) || off(c.rgbBlue, TIFFGetB(v))) {
        // Grey with alpha: libtiff multiplies the grey by the alpha, the image keeps both apart.
        if (spp == 2 && image.AlphaIsValid() &&
            c.rgbRed * image.AlphaGet(x, h - 1 - y) / 255 == TIFFGetR(v))
          continue;
        ++mismatches;
      }
      if (image.AlphaIsValid() && off(image.AlphaGet(x, h - 1 - y), TIFFGetA(v))) ++mismatches;
    }
  }
  return mismatches;
}

int CountMismatches(const char* name, long frame = 0, int tolerance = 0) {
  return CountMismatchesAt(DataPath(name), frame, tolerance);
}

TEST(RasterImageTIF, SamePixelsAsLibtiff) {
  for (const char* name : {"tif_strip_rgb.tif", "tif_tiles_rgb.tif", "tif_tiles_grey.tif", "tif_palette4.tif",
                           "tif_miniswhite.tif", "tif_minisblack.tif", "tif_rgba.tif", "tif_grey16.tif",
                           "tif_orient1.tif", "tif_strip_greyalpha.tif", "tif_dpi_cm.tif"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(CountMismatches(name), 0);
  }
  // Off by one at most: the colour map is scaled by 255 / 65535 where libtiff takes the high byte.
  EXPECT_EQ(CountMismatches("tif_palette.tif", 0, 1), 0);
  // Tiles with two bytes per pixel (16-bit grey, grey with alpha) against their strip twins,
  // which match libtiff above: the tile copy must clip in bytes. (libtiff's own RGBA reading
  // shifts the right-most partial tile of these files, so it cannot be the reference here;
  // ImageMagick agrees with the strips.)
  const char* twins[][2] = {{"tif_tiles_grey16.tif", "tif_grey16.tif"},
                            {"tif_tiles_greyalpha.tif", "tif_strip_greyalpha.tif"}};
  for (const auto& t : twins) {
    SCOPED_TRACE(t[0]);
    std::vector<BYTE> a = ReadData(t[0]), b = ReadData(t[1]);
    CRasterImage ia, ib;
    ASSERT_TRUE(DecodeBytes(ia, a, RASTER_FORMAT_TIF));
    ASSERT_TRUE(DecodeBytes(ib, b, RASTER_FORMAT_TIF));
    ASSERT_EQ(ia.GetWidth(), ib.GetWidth());
    int mismatches = 0;
    for (long y = 0; y < static_cast<long>(ia.GetHeight()); ++y)
      for (long x = 0; x < static_cast<long>(ia.GetWidth()); ++x)
        mismatches += ia.GetPixelIndex(x, y) != ib.GetPixelIndex(x, y) || ia.AlphaGet(x, y) != ib.AlphaGet(x, y);
    EXPECT_EQ(mismatches, 0);
  }
}

// Colour pixels are read a strip or a row of tiles at a time and converted a group of rows at a
// time: every row lands in its place, upright, whichever corner the file starts from, with and
// without alpha, in strips and tiles, with the samples of a pixel together or in planes of their
// own. The large strips are of a codec of no known largest expansion: read in pieces to learn
// that their data fills them, then decoded from what those reads left, in groups of rows.
TEST(RasterImageTIF, ColourBandsOfEveryOrientation) {
  struct Layout {
    const char* name;
    uint32_t width, height;
    uint32_t rowsPerStrip;  // 0: tiles of 16 x 16
    uint16_t planar, compression;
  } layouts[] = {
      {"strips of 4 rows", 37, 29, 4, PLANARCONFIG_CONTIG, COMPRESSION_DEFLATE},
      {"tiles", 37, 29, 0, PLANARCONFIG_CONTIG, COMPRESSION_DEFLATE},
      {"planes in strips of 4 rows", 37, 29, 4, PLANARCONFIG_SEPARATE, COMPRESSION_DEFLATE},
      {"one large zstd strip", 1000, 70, 70, PLANARCONFIG_CONTIG, COMPRESSION_ZSTD},
      {"planes of one large zstd strip", 1000, 70, 70, PLANARCONFIG_SEPARATE, COMPRESSION_ZSTD},
      {"large zstd strips of 40 rows", 1000, 70, 40, PLANARCONFIG_CONTIG, COMPRESSION_ZSTD},
  };
  testsupport::TempDir dir;
  for (const Layout& l : layouts) {
    const uint32_t width = l.width, height = l.height;
    const bool tiled = l.rowsPerStrip == 0;
    const bool separate = l.planar == PLANARCONFIG_SEPARATE;
    for (uint16_t spp : {3, 4}) {
      for (uint16_t orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(testing::Message() << l.name << ", " << spp << " samples, orientation " << orientation);
        const std::string path = dir.File("rgb.tif");
        TIFF* tif = TIFFOpen(path.c_str(), "w");
        ASSERT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, l.planar);
        TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, l.compression);
        if (spp == 4) {
          const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
          TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
        }
        auto sample = [&](uint32_t x, uint32_t y, uint16_t s) { return static_cast<BYTE>(x * 7 + y * 13 + s * 50); };
        if (tiled) {
          TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
          TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
          std::vector<BYTE> tile(16 * 16 * spp);
          for (uint32_t ty = 0; ty < height; ty += 16) {
            for (uint32_t tx = 0; tx < width; tx += 16) {
              for (uint32_t y = 0; y < 16; ++y)
                for (uint32_t x = 0; x < 16; ++x)
                  for (uint16_t s = 0; s < spp; ++s) tile[(y * 16 + x) * spp + s] = sample(tx + x, ty + y, s);
              ASSERT_GE(TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0), 0);
            }
          }
        } else {
          TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, l.rowsPerStrip);
          std::vector<BYTE> row(width * spp);
          for (uint16_t plane = 0; plane < (separate ? spp : 1); ++plane) {
            for (uint32_t y = 0; y < height; ++y) {
              for (uint32_t x = 0; x < width; ++x) {
                if (separate) {
                  row[x] = sample(x, y, plane);
                } else {
                  for (uint16_t s = 0; s < spp; ++s) row[x * spp + s] = sample(x, y, s);
                }
              }
              ASSERT_EQ(TIFFWriteScanline(tif, row.data(), y, plane), 1);
            }
          }
        }
        TIFFClose(tif);
        EXPECT_EQ(CountMismatchesAt(path), 0);
      }
    }
  }
}

// Colour tiles are read a tile at a time and turned into colour a group of the tile's rows at a
// time, and a large colour strip a group of rows at a time: the pixels are libtiff's own, for
// JPEG tiles and a JPEG strip of subsampled YCbCr (2.5 MB decoded, read by rows), and for tiles
// of colour planes with alpha, each picture ending inside its last tiles.
TEST(RasterImageTIF, ColourTilesAndRowsAsLibtiffReadsThem) {
  struct Layout {
    const char* name;
    uint32_t width, height, tile;  // tile 0: one strip
    uint16_t spp, planar, photometric, compression;
  } layouts[] = {
      {"JPEG tiles of YCbCr", 200, 150, 64, 3, PLANARCONFIG_CONTIG, PHOTOMETRIC_YCBCR, COMPRESSION_JPEG},
      {"JPEG strip of YCbCr", 1000, 850, 0, 3, PLANARCONFIG_CONTIG, PHOTOMETRIC_YCBCR, COMPRESSION_JPEG},
      {"tiles of planes with alpha", 200, 150, 64, 4, PLANARCONFIG_SEPARATE, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE},
  };
  testsupport::TempDir dir;
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.name);
    const std::string path = dir.File("colour.tif");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, l.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, l.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, l.spp);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, l.planar);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, l.compression);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, l.photometric);
    if (l.spp == 4) {
      const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
      TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    // libtiff's JPEG codec takes R, G, B and writes subsampled YCbCr.
    if (l.compression == COMPRESSION_JPEG) TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    auto sample = [](uint32_t x, uint32_t y, uint16_t s) { return static_cast<BYTE>((x * 3 + y * 5) / (s + 1)); };
    const uint16_t planes = l.planar == PLANARCONFIG_SEPARATE ? l.spp : 1;
    const uint16_t inTile = planes == 1 ? l.spp : 1;
    if (l.tile) {
      TIFFSetField(tif, TIFFTAG_TILEWIDTH, l.tile);
      TIFFSetField(tif, TIFFTAG_TILELENGTH, l.tile);
      std::vector<BYTE> tile(static_cast<size_t>(l.tile) * l.tile * inTile);
      for (uint16_t plane = 0; plane < planes; ++plane) {
        for (uint32_t ty = 0; ty < l.height; ty += l.tile) {
          for (uint32_t tx = 0; tx < l.width; tx += l.tile) {
            for (uint32_t y = 0; y < l.tile; ++y)
              for (uint32_t x = 0; x < l.tile; ++x)
                for (uint16_t s = 0; s < inTile; ++s)
                  tile[(y * l.tile + x) * inTile + s] = sample(tx + x, ty + y, static_cast<uint16_t>(plane + s));
            ASSERT_GE(TIFFWriteTile(tif, tile.data(), tx, ty, 0, plane), 0);
          }
        }
      }
    } else {
      TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, l.height);
      std::vector<BYTE> row(static_cast<size_t>(l.width) * l.spp);
      for (uint32_t y = 0; y < l.height; ++y) {
        for (uint32_t x = 0; x < l.width; ++x)
          for (uint16_t s = 0; s < l.spp; ++s) row[x * l.spp + s] = sample(x, y, s);
        ASSERT_EQ(TIFFWriteScanline(tif, row.data(), y, 0), 1);
      }
    }
    TIFFClose(tif);
    EXPECT_EQ(CountMismatchesAt(path), 0);
  }
}

// Old-style JPEG pages (compression 6), as older scanners and writers made them: the page's
// baseline JPEG stream is named by its JPEG interchange format tags, and its strip is the stream's
// entropy-coded data, or each of its strips one restart interval's. Colour (YCbCr subsampled 2 x
// 2) and grey pages whose sides are no whole number of blocks, a grey strip of 1.1 MB, which
// libtiff's old-style codec cannot give a row at a time and is read whole, and a grey page in
// strips of 64 rows, the last one short, decode as libtiff reads them; the page in strips to the
// pixels of the same page in one strip.
TEST(RasterImageTIF, OldStyleJpegPagesAsLibtiffReadsThem) {
  struct Page {
    uint32_t width, height;
    int components;
    uint32_t rowsPerStrip;  // 0: one strip
  } pages[] = {{301, 203, 3, 0}, {301, 203, 1, 0}, {1100, 1000, 1, 0}, {301, 203, 1, 64}};
  testsupport::TempDir dir;
  // libtiff warns of every old-style page it opens, here the reference reading's.
  const TIFFErrorHandler warnings = TIFFSetWarningHandler(nullptr);
  for (const Page& p : pages) {
    SCOPED_TRACE(testing::Message() << p.width << " x " << p.height << ", " << p.components << " components, "
                                    << p.rowsPerStrip << " rows a strip");
    auto sample = [](uint32_t x, uint32_t y, int k) {
      return static_cast<JSAMPLE>(k == 0 ? x * 255 / 1100 : k == 1 ? y * 255 / 1000 : (x + y) % 256);
    };
    const std::vector<BYTE> page =
        p.rowsPerStrip ? codectest::OldStyleJpegStrips(p.width, p.height, p.rowsPerStrip,
                                                       [&](uint32_t x, uint32_t y) { return sample(x, y, 0); })
                       : codectest::OldStyleJpegPage(p.width, p.height, p.components, sample);
    const std::string path = dir.Write("old.tif", std::string(page.begin(), page.end()));
    EXPECT_EQ(CountMismatchesAt(path), 0);
    if (p.rowsPerStrip) {
      std::vector<BYTE> inStrips = page;
      std::vector<BYTE> whole = codectest::OldStyleJpegPage(p.width, p.height, 1, sample);
      CRasterImage a, b;
      ASSERT_TRUE(DecodeBytes(a, inStrips, RASTER_FORMAT_TIF)) << a.GetLastError();
      ASSERT_TRUE(DecodeBytes(b, whole, RASTER_FORMAT_TIF)) << b.GetLastError();
      int differ = 0;
      for (long y = 0; y < static_cast<long>(p.height); ++y)
        for (long x = 0; x < static_cast<long>(p.width); ++x) differ += a.GetPixelIndex(x, y) != b.GetPixelIndex(x, y);
      EXPECT_EQ(differ, 0);
    }
  }
  TIFFSetWarningHandler(warnings);
}

TEST(RasterImageTIF, Pages) {
  EXPECT_EQ(CountMismatches("tif_multipage.tif", 1), 0);
  std::vector<BYTE> bytes = ReadData("tif_multipage.tif");
  CRasterImage image;
  ASSERT_TRUE(DecodeBytes(image, bytes, RASTER_FORMAT_TIF, 1));
  EXPECT_EQ(image.GetNumFrames(), 2);
  EXPECT_EQ(image.GetWidth(), 20u);
  CRasterImage past;
  EXPECT_FALSE(DecodeBytes(past, bytes, RASTER_FORMAT_TIF, 2));
  EXPECT_STREQ(past.GetLastError(), "Error: page not present in TIFF file");
  EXPECT_EQ(past.GetNumFrames(), 2);
}

TEST(RasterImageTIF, OrientationsComeOutUpright) {
  std::vector<BYTE> upBytes = ReadData("tif_orient1.tif");
  CRasterImage up;
  ASSERT_TRUE(DecodeBytes(up, upBytes, RASTER_FORMAT_TIF));
  for (int o = 2; o <= 8; ++o) {
    SCOPED_TRACE(o);
    std::vector<BYTE> bytes = ReadData("tif_orient" + std::to_string(o) + ".tif");
    CRasterImage image;
    ASSERT_TRUE(DecodeBytes(image, bytes, RASTER_FORMAT_TIF));
    ASSERT_EQ(image.GetWidth(), up.GetWidth());
    ASSERT_EQ(image.GetHeight(), up.GetHeight());
    int mismatches = 0;
    for (long y = 0; y < static_cast<long>(up.GetHeight()); ++y)
      for (long x = 0; x < static_cast<long>(up.GetWidth()); ++x)
        mismatches += image.GetPixelIndex(x, y) != up.GetPixelIndex(x, y);
    EXPECT_EQ(mismatches, 0);
  }
  std::vector<BYTE> p1 = ReadData("tif_palette_orient1.tif");
  std::vector<BYTE> p6 = ReadData("tif_palette_orient6.tif");
  CRasterImage a, b;
  ASSERT_TRUE(DecodeBytes(a, p1, RASTER_FORMAT_TIF));
  ASSERT_TRUE(DecodeBytes(b, p6, RASTER_FORMAT_TIF));
  ASSERT_EQ(b.GetWidth(), a.GetWidth());
  for (long x = 0; x < static_cast<long>(a.GetWidth()); ++x) {
    RGBQUAD ca = TopDown(a, x, 0), cb = TopDown(b, x, 0);
    EXPECT_EQ(ca.rgbRed, cb.rgbRed);
  }
}

TEST(RasterImageTIF, ValuesOfTheFile) {
  struct Case {
    const char* name;
    long dpi;
    WORD bpp;
  };
  const Case cases[] = {{"tif_dpi_inch.tif", 300, 8}, {"tif_dpi_cm.tif", 300, 8}, {"tif_miniswhite.tif", 96, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> bytes = ReadData(c.name);
    CRasterImage image;
    ASSERT_TRUE(DecodeBytes(image, bytes, RASTER_FORMAT_TIF));
    EXPECT_EQ(image.GetXDPI(), c.dpi);
    EXPECT_EQ(image.GetBpp(), c.bpp);
  }
  std::vector<BYTE> white = ReadData("tif_miniswhite.tif");
  CRasterImage image;
  ASSERT_TRUE(DecodeBytes(image, white, RASTER_FORMAT_TIF));
  EXPECT_EQ(image.GetPaletteColor(0).rgbRed, 255);
  EXPECT_EQ(image.GetPaletteColor(1).rgbRed, 0);
  std::vector<BYTE> lab = ReadData("tif_cielab.tif");
  CRasterImage labImage;
  ASSERT_TRUE(DecodeBytes(labImage, lab, RASTER_FORMAT_TIF));
  EXPECT_EQ(labImage.GetBpp(), 24);
  for (long y = 0; y < 3; ++y) {
    RGBQUAD c = labImage.GetPixelColor(1, y, false);
    EXPECT_GE(c.rgbRed, 254);
    EXPECT_GE(c.rgbGreen, 254);
  }
}

TEST(RasterImageTIF, SixteenBitGreyKeepsItsRange) {
  // The brightest sample is 0x0FFF, so every sample s becomes s >> 4 and the brightest 255.
  std::vector<BYTE> bytes = ReadData("tif_grey16_dim.tif");
  CRasterImage image;
  ASSERT_TRUE(DecodeBytes(image, bytes, RASTER_FORMAT_TIF));
  ASSERT_EQ(image.GetWidth(), 9u);
  for (long y = 0; y < 4; ++y) {
    for (long x = 0; x < 9; ++x) {
      int s = (x == 8 && y == 3) ? 0x0FFF : ((x * 455 + y * 3) & 0x0FFF);
      EXPECT_EQ(image.GetPixelIndex(x, 3 - y), s >> 4) << x << "," << y;
    }
  }
  EXPECT_EQ(image.GetPixelIndex(8, 0), 255);
}

TEST(RasterImageTIF, WidePaletteGivesColourPixels) {
  // 9-bit samples index a 512-entry colour map of 16-bit values; the picture becomes 24-bit.
  std::vector<BYTE> bytes = ReadData("tif_palette9.tif");
  CRasterImage image;
  ASSERT_TRUE(DecodeBytes(image, bytes, RASTER_FORMAT_TIF)) << image.GetLastError();
  EXPECT_EQ(image.GetBpp(), 24);
  const int values[2][6] = {{0, 1, 255, 256, 300, 511}, {511, 300, 256, 255, 1, 0}};
  for (long r = 0; r < 2; ++r) {
    for (long x = 0; x < 6; ++x) {
      const unsigned v = static_cast<unsigned>(values[r][x]);
      RGBQUAD c = TopDown(image, x, r);
      EXPECT_EQ(c.rgbRed, 100 * v * 255 / 65535) << x;
      EXPECT_EQ(c.rgbGreen, (65535 - 100 * v) * 255 / 65535) << x;
      EXPECT_EQ(c.rgbBlue, 50 * v * 255 / 65535) << x;
    }
  }
}

TEST(RasterImageTIF, FailuresAreClean) {
  for (const char* name : {"malformed/tif_truncated.tif", "malformed/tif_noise.tif",
                           "malformed/tif_header_only.tif", "malformed/tif_bad_ifd.tif", "gif_one.gif"}) {
    SCOPED_TRACE(name);
    std::vector<BYTE> bytes = ReadData(name);
    CRasterImage image;
    if (!DecodeBytes(image, bytes, RASTER_FORMAT_TIF)) {
      EXPECT_STRNE(image.GetLastError(), "");
      EXPECT_FALSE(image.IsValid());
    }
  }
  std::vector<BYTE> bytes = ReadData("gif_one.gif");
  CRasterImage image;
  EXPECT_FALSE(DecodeBytes(image, bytes, RASTER_FORMAT_TIF));
  EXPECT_STREQ(image.GetLastError(), "Error encountered while opening TIFF file");
  // Without a type the GIF and TIFF decoders are found in turn.
  EXPECT_TRUE(DecodeBytes(image, bytes, 0));
  EXPECT_EQ(image.GetType(), static_cast<DWORD>(RASTER_FORMAT_GIF));
  std::vector<BYTE> tiff = ReadData("tif_palette.tif");
  EXPECT_TRUE(DecodeBytes(image, tiff, 0));
  EXPECT_EQ(image.GetType(), static_cast<DWORD>(RASTER_FORMAT_TIF));
}

}  // namespace
