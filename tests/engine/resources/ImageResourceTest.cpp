#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>

#include "engine/pictures/AlphaRuns.h"
#include "engine/resources/Pps.h"
#include "engine/resources/ResourceManager.h"
#include "image/RasterImageJPG.h"
#include "tests/engine/EngineResFixture.h"
#include "tests/image/DeclaredPictures.h"
#include "tests/image/GifBytes.h"
#include "tests/image/GifWriter.h"
#include "tests/image/PictureWriters.h"
#include "tools/PackWriter.h"
#include "tools/PpsWriter.h"

using enginetest::EngineResTest;
using enginetest::g_exits;
using enginetest::MakeBmp24;
using enginetest::MakeBmp8;
using enginetest::ReadBytes;
using enginetest::TestData;

namespace {

constexpr DWORD MAGENTA = 0xff00ff;  // 0x00RRGGBB as the BMP helpers take it

TEST_F(EngineResTest, TrueColourBmpKeysMagenta) {
  const DWORD keyed = Manager()->RegisterFile(Put("Keyed.BMP", MakeBmp24(2, 2, {MAGENTA, 0x102030, 0x405060, MAGENTA})).c_str(),
                                              nullptr, ".imge", 0, 0);
  ImageRecord* image = Manager()->GetImage(keyed);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->resourceId, keyed);
  EXPECT_EQ(image->width, 2);
  EXPECT_EQ(image->frameCount, 1);
  EXPECT_EQ(image->flags, IMGFLAG_TRANSPARENT);
  EXPECT_EQ(image->transparent, DEFAULT_KEY_COLOR);
  EXPECT_EQ(image->bufferSize, 16u);
  // Rows run top-down, B, G, R, A.
  const std::vector<BYTE> expected = {255, 0, 255, 0, 0x30, 0x20, 0x10, 255, 0x60, 0x50, 0x40, 255, 255, 0, 255, 0};
  EXPECT_EQ(std::vector<BYTE>(image->pixels, image->pixels + 16), expected);

  const DWORD plain = Manager()->RegisterFile(Put("plain.bmp", MakeBmp24(1, 2, {0x010203, 0x040506})).c_str(),
                                              nullptr, ".imge", 1, 0);
  image = Manager()->GetImage(plain);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->flags, 0);
  EXPECT_EQ(image->pixels[3], 255);
  EXPECT_EQ(image->pixels[4], 6);  // the second row is the file's first
}

TEST_F(EngineResTest, PalettisedBmpKeyIndex) {
  const std::vector<DWORD> withMagenta = {0x000000, MAGENTA, 0xffffff};
  ImageRecord* image = Manager()->GetImageByName(
      (Manager()->RegisterFile(Put("pal.bmp", MakeBmp8(2, 1, withMagenta, {1, 2})).c_str(), nullptr, ".imge", 0, 0),
       "pal"));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->flags, IMGFLAG_TRANSPARENT | IMGFLAG_PALETTE);
  EXPECT_EQ(image->transparent, 1u);
  EXPECT_GE(image->paletteEntries, 3);
  EXPECT_EQ(std::vector<BYTE>(image->palette, image->palette + 9), (std::vector<BYTE>{0, 0, 0, 255, 0, 255, 255, 255, 255}));
  EXPECT_EQ(image->pixels[0], 1);
  EXPECT_EQ(image->pixels[1], 2);

  Manager()->RegisterFile(Put("nokey.bmp", MakeBmp8(2, 1, {0x000000, 0xfe00ff}, {0, 1})).c_str(), nullptr, ".imge", 0, 0);
  image = Manager()->GetImageByName("nokey");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->transparent, 0xff00feu);
  EXPECT_EQ(image->flags, IMGFLAG_PALETTE);
}

TEST_F(EngineResTest, AnimatedGifFramesAndDelays) {
  const DWORD id = Manager()->RegisterFile(TestData("image/gif_anim.gif").c_str(), nullptr, ".imge", 1, 0);
  ImageRecord* image = Manager()->GetImage(id);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->frameCount, 4);
  EXPECT_TRUE(image->flags & IMGFLAG_ANIMATED);
  EXPECT_EQ(image->transparent, 7u);
  ASSERT_NE(image->durations, nullptr);
  // Frame 0 keeps 100 ms whatever its delay; the others take theirs, in milliseconds.
  EXPECT_EQ(std::vector<int>(image->durations, image->durations + 4), (std::vector<int>{100, 200, 300, 400}));
  EXPECT_EQ(image->bufferSize, 4u * image->width * image->height * BytesPerPixel(*image));
}

// A large animation as giflib writes it loads with every frame, each frame's pixels its own.
TEST_F(EngineResTest, LargeAnimationKeepsEveryFrame) {
  const int width = 640, height = 480, frames = 58;
  const DWORD id =
      Manager()->RegisterFile(Put("walk.gif", codectest::GifAnimation(width, height, frames, 4)).c_str(), nullptr, ".imge", 1, 0);
  ImageRecord* image = Manager()->GetImage(id);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->frameCount, frames);
  EXPECT_EQ(image->flags & (IMGFLAG_ANIMATED | IMGFLAG_PALETTE), IMGFLAG_ANIMATED | IMGFLAG_PALETTE);
  ASSERT_EQ(image->bufferSize, static_cast<uint32_t>(width * height * frames));
  EXPECT_EQ(std::vector<BYTE>(image->palette + 21, image->palette + 24), (std::vector<BYTE>{7, 248, 21}));
  ASSERT_NE(image->durations, nullptr);
  EXPECT_EQ(image->durations[frames - 1], 40);
  int wrong = 0;
  for (int f = 0; f < frames; ++f) {
    const BYTE* frame = image->pixels + static_cast<size_t>(f) * width * height;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) wrong += frame[y * width + x] != codectest::FrameIndex(x, y, f);
  }
  EXPECT_EQ(wrong, 0);
}

// What the image library decodes within its memory limit the engine loads, with every pixel:
// a true-colour picture of 4200 x 4200 (70 MB in the engine's four bytes a pixel), a run-length
// picture whose rows end early, a GIF screen the background fills around one small frame, and
// an animation of 40 frames of 1280 x 1024 whose later frames are 8 x 8.
TEST_F(EngineResTest, LargePicturesLoadWithTheirPixels) {
  {
    const DWORD id = Manager()->RegisterFile(Put("wide.bmp", codectest::Bmp24(4200, 4200)).c_str(), nullptr, ".imge", 1, 0);
    ImageRecord* image = Manager()->GetImage(id);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->width, 4200);
    ASSERT_EQ(image->height, 4200);
    EXPECT_EQ(image->flags, 0);
    ASSERT_EQ(image->bufferSize, 4200u * 4200u * 4u);
    std::vector<BYTE> want(4200 * 4);
    for (long y = 0; y < 4200; ++y) {
      for (long x = 0; x < 4200; ++x) {
        codectest::Gradient(x, y, want.data() + 4 * x);
        want[static_cast<size_t>(4 * x + 3)] = 255;
      }
      ASSERT_EQ(memcmp(image->pixels + static_cast<size_t>(y) * want.size(), want.data(), want.size()), 0) << "row " << y;
    }
    Manager()->Unload(id);
  }
  {
    const codectest::RleBmpWriter writer = codectest::RowsEndingEarly(4000, 3000, 8);
    const DWORD id = Manager()->RegisterFile(Put("runs.bmp", writer.File()).c_str(), nullptr, ".imge", 1, 0);
    ImageRecord* image = Manager()->GetImage(id);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->width, 4000);
    ASSERT_EQ(image->height, 3000);
    EXPECT_EQ(image->flags, IMGFLAG_PALETTE);
    int wrong = 0;
    for (long y = 0; y < 3000; ++y) {
      for (long x = 0; x < 4000; ++x) wrong += image->pixels[y * 4000 + x] != writer.Index(x, 2999 - y);
    }
    EXPECT_EQ(wrong, 0);
    Manager()->Unload(id);
  }
  {
    const DWORD id = Manager()->RegisterFile(Put("screen.gif", codectest::OneSmallFrameOnAScreen(2500, 1000, 1200, 500)).c_str(),
                                             nullptr, ".imge", 1, 0);
    ImageRecord* image = Manager()->GetImage(id);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->width, 2500);
    ASSERT_EQ(image->height, 1000);
    int wrong = 0;
    for (long y = 0; y < 1000; ++y) {
      for (long x = 0; x < 2500; ++x) {
        const bool inFrame = x >= 1200 && x < 1216 && y >= 500 && y < 516;
        wrong += image->pixels[y * 2500 + x] != (inFrame ? (x - 1200 + y - 500) % 30 + 1 : 0);
      }
    }
    EXPECT_EQ(wrong, 0);
    Manager()->Unload(id);
  }
  const int width = 1280, height = 1024, frames = 40;
  const DWORD id =
      Manager()->RegisterFile(Put("small.gif", codectest::SmallFramesAnimation(width, height, frames)).c_str(), nullptr, ".imge", 1, 0);
  ImageRecord* image = Manager()->GetImage(id);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->frameCount, frames);
  ASSERT_EQ(image->bufferSize, static_cast<uint32_t>(width * height * frames));
  ASSERT_NE(image->durations, nullptr);
  EXPECT_EQ(image->durations[frames - 1], (3 + frames - 1) * 10);
  std::vector<BYTE> screen;
  for (int f = 0; f < frames; ++f) {
    codectest::DrawSmallFrame(screen, f, width, height);
    ASSERT_EQ(memcmp(image->pixels + static_cast<size_t>(f) * width * height, screen.data(), screen.size()), 0) << "frame " << f;
  }
  EXPECT_TRUE(g_exits.empty());
}

// A picture of one frame whose record, beside the picture the image library decoded, is beyond the
// library's memory limit is refused with a line naming why, before the record is made: a
// run-length BMP of 12000 x 12000 is 144 MB in the library and 144 MB more as a record. Its
// codes are 48 jumps of 250 pixels right and 250 rows down with a run of two pixels after each,
// which reach every row and column, and the end of the picture. The line gives the size the
// library decoded: the loader refused what the library read.
TEST_F(EngineResTest, PictureWhoseRecordTheLimitCannotHoldIsRefused) {
  std::vector<BYTE> codes;
  for (int k = 0; k < 48; ++k) codes.insert(codes.end(), {0, 2, 250, 250, 2, 7});
  codes.insert(codes.end(), {0, 1});
  std::vector<BYTE> bmp(14 + 40 + 256 * 4);
  codectest::PutLE32(bmp, 2, static_cast<uint32_t>(bmp.size() + codes.size()));
  bmp[0] = 'B';
  bmp[1] = 'M';
  codectest::PutLE32(bmp, 10, static_cast<uint32_t>(bmp.size()));
  codectest::PutLE32(bmp, 14, 40);
  codectest::PutLE32(bmp, 18, 12000);
  codectest::PutLE32(bmp, 22, 12000);
  codectest::PutLE16(bmp, 26, 1);
  codectest::PutLE16(bmp, 28, 8);
  codectest::PutLE32(bmp, 30, 1);  // RLE8
  codectest::PutLE32(bmp, 34, static_cast<uint32_t>(codes.size()));
  for (int i = 0; i < 256; ++i) bmp[static_cast<size_t>(54 + 4 * i)] = static_cast<BYTE>(i);
  bmp.insert(bmp.end(), codes.begin(), codes.end());
  const std::string path = Put("wall.bmp", bmp);
  const DWORD id = Manager()->RegisterFile(path.c_str(), nullptr, ".imge", 0, 0);
  EXPECT_EQ(Manager()->GetImage(id), nullptr);
  const std::string log = ReadLog();
  EXPECT_NE(log.find("图片12000 x 12000共1帧超出内存限制:IMAGE_MAX_MEMORY exceeded"), std::string::npos) << log;
  EXPECT_NE(log.find("图片" + path + "加载失败!"), std::string::npos) << log;
}

// Files of a few kilobytes that declare pictures whose record the loader could not hold beside
// the library's picture are refused from what they declare, before a pixel is decoded, with a
// line naming the size: 16383 x 16383 grey TIFFs of one LZMA or deflate strip or one zstd tile,
// and 9000 x 9000 colour in one LZMA strip, whose data fills them; a progressive 12000 x 12000
// grey JPEG; an icon whose entry is a PNG of 16384 x 16384; 128 frames of one pixel on 2048 x
// 1024, each frame with a table of its own.
TEST_F(EngineResTest, DeclaredPicturesTheRecordCannotHoldAreRefusedBeforeDecoding) {
  using codectest::TiffPage;
  auto grey = [](uint16_t compression, uint32_t tile) {
    TiffPage p;
    p.width = p.height = 16383;
    p.compression = compression;
    p.rowsPerStrip = tile ? 0 : 16383;
    p.tileWidth = p.tileLength = tile;
    return p;
  };
  TiffPage colour = grey(COMPRESSION_LZMA, 0);
  colour.width = colour.height = colour.rowsPerStrip = 9000;
  colour.samplesPerPixel = 3;
  colour.photometric = PHOTOMETRIC_RGB;
  const struct {
    const char* name;
    std::vector<BYTE> file;
    const char* line;
  } cases[] = {
      {"lzma.tif", codectest::TiffOfSharedChunk(grey(COMPRESSION_LZMA, 0), codectest::EncodeChunk(grey(COMPRESSION_LZMA, 0), 16383, 16, 0)),
       "图片16383 x 16383共1帧超出内存限制:IMAGE_MAX_MEMORY exceeded"},
      {"deflate.tif", codectest::TiffOfSharedChunk(grey(COMPRESSION_ADOBE_DEFLATE, 0),
                                                   codectest::EncodeChunk(grey(COMPRESSION_ADOBE_DEFLATE, 0), 16383, 16, 0)),
       "图片16383 x 16383共1帧超出内存限制:IMAGE_MAX_MEMORY exceeded"},
      {"zstd.tif", codectest::TiffOfSharedChunk(grey(COMPRESSION_ZSTD, 16384), codectest::EncodeChunk(grey(COMPRESSION_ZSTD, 16384), 16384, 16, 0)),
       "图片16383 x 16383共1帧超出内存限制:IMAGE_MAX_MEMORY exceeded"},
      {"colour.tif", codectest::TiffOfSharedChunk(colour, codectest::EncodeChunk(colour, 9000, 16, 0)),
       "图片9000 x 9000共1帧超出内存限制:IMAGE_MAX_MEMORY exceeded"},
      {"progressive.jpg", codectest::JpegDeclaring(12000, 12000, 1, true),
       "图片12000 x 12000共1帧超出内存限制:IMAGE_MAX_MEMORY exceeded"},
      {"icon.ico", codectest::IconOfPng(codectest::PngDeclaring(16384, 16384, false)),
       "图片16384 x 16384共1帧超出内存限制:IMAGE_MAX_MEMORY exceeded"},
      {"tables.gif", codectest::OnePixelFramesWithOwnTables(2048, 1024, 128, true),
       "图片2048 x 1024共128帧超出内存限制:IMAGE_MAX_MEMORY exceeded"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LT(c.file.size(), 16u * 1024);
    const std::string path = Put(c.name, c.file);
    const DWORD id = Manager()->RegisterFile(path.c_str(), nullptr, ".imge", 0, 0);
    EXPECT_EQ(Manager()->GetImage(id), nullptr);
    const std::string log = ReadLog();
    EXPECT_NE(log.find(c.line), std::string::npos) << log;
    EXPECT_NE(log.find("图片" + path + "加载失败!"), std::string::npos) << log;
  }
}

// The bytes a decode of a JPEG holds while it runs, as its decoder counts them: its picture, the
// coefficients of a progressive picture and its rows.
uint64_t JpegDecodeBytes(const std::vector<BYTE>& jpeg) {
  jpeg_decompress_struct c;
  jpeg_error_mgr errors;
  c.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&c, TRUE);
  jpeg_calc_output_dimensions(&c);
  const uint64_t row = (static_cast<uint64_t>(c.output_width) * 8 * c.output_components + 31) / 32 * 4;
  const uint64_t bytes = row * c.output_height + (jpeg_has_multiple_scans(&c) ? CRasterImageJPG::CoefficientBytes(&c) : 0) +
                         CRasterImageJPG::RowBufferBytes(&c);
  jpeg_destroy_decompress(&c);
  return bytes;
}

// What is live at each moment of a load is held to the limit, each moment on its own: the file's
// bytes for the whole load; while the library decodes, its picture and what it decodes with (not
// the record, made later); after that, the picture and the record (not the decode's buffers, let
// go of by then). Files of a few hundred bytes declare pictures on either side of the edge of
// each moment. One that cannot fit is refused from its size, with the line naming it, before a
// pixel is decoded; one that fits goes on to be decoded, and is refused by its data, which cannot
// fill it.
TEST_F(EngineResTest, EachMomentOfALoadIsHeldToTheLimit) {
  struct Case {
    std::string name;
    std::vector<BYTE> file;
    DWORD width, height;
    bool fits;
  };
  std::vector<Case> cases;
  // A grey PNG of 8192 x 16383: its picture and record leave 15,320 bytes of the limit, which the
  // file fills, or passes by a byte (bytes behind its end, which the reader never looks at).
  for (const bool fits : {true, false}) {
    std::vector<BYTE> png = codectest::PngDeclaring(8192, 16383, false);
    const uint64_t picture = 40 + 256 * 4 + 8192ull * 16383;
    png.resize(RASTER_MAX_MEMORY - picture - 8192ull * 16383 + (fits ? 0 : 1), 0);
    cases.push_back({fits ? "fits.png" : "beyond.png", png, 8192, 16383, fits});
  }
  // Progressive grey JPEGs 9000 wide: while decoding, the picture and its coefficients, two bytes
  // a sample, hold more than the picture and its record do after; the tallest that fits, and one
  // row more.
  {
    uint32_t height = 9000;
    while (JpegDecodeBytes(codectest::JpegDeclaring(9000, height + 1, 1, true)) +
               codectest::JpegDeclaring(9000, height + 1, 1, true).size() <=
           RASTER_MAX_MEMORY)
      ++height;
    for (const uint32_t h : {height, height + 1}) {
      cases.push_back({"grey" + std::to_string(h) + ".jpg", codectest::JpegDeclaring(9000, h, 1, true), 9000, h, h == height});
    }
  }
  // Progressive colour JPEGs 6000 wide: the record of four bytes a pixel after decoding holds more
  // than the coefficients of their subsampled colours while decoding; the tallest whose picture,
  // record and file fit, and one row more. A picture of 6000 x 6000 fits.
  {
    const uint32_t size = static_cast<uint32_t>(codectest::JpegDeclaring(6000, 6000, 3, true).size());
    const uint64_t perRow = 6000 * 3 + 6000 * 4;
    const uint32_t height = static_cast<uint32_t>((RASTER_MAX_MEMORY - size - 40) / perRow);
    for (const uint32_t h : {6000u, height, height + 1}) {
      cases.push_back({"colour" + std::to_string(h) + ".jpg", codectest::JpegDeclaring(6000, h, 3, true), 6000, h, h <= height});
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Put(c.name, c.file);
    const DWORD id = Manager()->RegisterFile(path.c_str(), nullptr, ".imge", 0, 0);
    EXPECT_EQ(Manager()->GetImage(id), nullptr);
    const std::string log = ReadLog();
    const std::string refused = "图片" + std::to_string(c.width) + " x " + std::to_string(c.height) + "共1帧超出内存限制";
    EXPECT_EQ(log.find(refused) == std::string::npos, c.fits) << log;
    EXPECT_NE(log.find("图片" + path + "加载失败!"), std::string::npos) << log;
  }
}

// The record is decided on at the very edge of the limit: a grey PNG that declares 8192 x 16383
// pixels has a record of 134,209,536 bytes beside a picture of as many and its header, within the
// limit, and goes on to be refused by its data, which cannot fill it; one row more, and it is
// refused from what it declares.
TEST_F(EngineResTest, TheRecordIsDecidedOnAtTheEdgeOfTheLimit) {
  for (uint32_t height : {16383u, 16384u}) {
    SCOPED_TRACE(height);
    const std::string path = Put("edge" + std::to_string(height) + ".png", codectest::PngDeclaring(8192, height, false));
    const DWORD id = Manager()->RegisterFile(path.c_str(), nullptr, ".imge", 0, 0);
    EXPECT_EQ(Manager()->GetImage(id), nullptr);
    const std::string log = ReadLog();
    const bool refusedBySize = log.find("图片8192 x " + std::to_string(height) + "共1帧超出内存限制") != std::string::npos;
    EXPECT_EQ(refusedBySize, height == 16384u) << log;
    EXPECT_NE(log.find("图片" + path + "加载失败!"), std::string::npos) << log;
  }
}

// The loader's decode of `file` by a caller that holds `held` bytes for it: the file's bytes begin
// a zeroed mapping of that many, whose pages past the file the decoders have no need to read and
// which so cost nothing, so that a small picture meets the limit as a large one does.
int DecodeHeld(ResourceManager* manager, const std::vector<BYTE>& file, uint64_t held, const char* extension,
               ImageRecord* image) {
  void* mapping = mmap(nullptr, static_cast<size_t>(held), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return -1;
  BYTE* bytes = static_cast<BYTE*>(mapping);
  std::memcpy(bytes, file.data(), file.size());
  image->transparent = DEFAULT_KEY_COLOR;
  const int loaded = manager->DecodeImage(bytes, static_cast<DWORD>(held), extension, image);
  munmap(mapping, static_cast<size_t>(held));
  return loaded;
}

// The alpha layer a picture's header declares is counted with its record before a pixel is
// decoded: colour with alpha takes four bytes a pixel in the record, and three and one in the
// library; grey with alpha two, and one and one. Files of a few hundred bytes declare pictures at
// the edge of that moment: the file fills what the limit leaves beside them, and the load goes on
// to decode them and is refused by their data, which cannot fill them; a byte more, and the loader
// refuses them from their size, with the line naming it, which a decode refused by its data would
// not give. PNGs of colour and of grey with alpha, a 32-bit run-length TGA, a 32-bit BMP of stored
// rows (whose fourth bytes become its alpha layer, unless they are all 0) and a TIFF of four
// samples.
TEST_F(EngineResTest, DeclaredAlphaLayersAreCountedBeforeDecoding) {
  codectest::TiffPage rgba;
  rgba.width = 8192;
  rgba.height = rgba.rowsPerStrip = 4095;
  rgba.samplesPerPixel = 4;
  rgba.photometric = PHOTOMETRIC_RGB;
  rgba.compression = COMPRESSION_ADOBE_DEFLATE;
  // Colour of 8192 x 4095: the record, the picture (rows of 24,576 bytes and a header of 40) and
  // the alpha layer leave 65,496 bytes of the limit; grey of 8192 x 8191 (with a table of 256
  // colours in the picture's header) 31,704.
  const uint64_t colour = RASTER_MAX_MEMORY - (4 + 3 + 1) * 8192ull * 4095 - 40;
  const uint64_t grey = RASTER_MAX_MEMORY - (2 + 1 + 1) * 8192ull * 8191 - 40 - 1024;
  struct Case {
    const char* name;
    std::vector<BYTE> file;
    uint32_t height;
    uint64_t left;
  };
  const Case cases[] = {
      {"rgba.png", codectest::PngDeclaring(8192, 4095, true, true), 4095, colour},
      {"grey-alpha.png", codectest::PngDeclaring(8192, 8191, true), 8191, grey},
      {"rle.tga", codectest::TgaDeclaring(8192, 4095, 32, true), 4095, colour},
      {"argb.bmp", codectest::BmpDeclaring(8192, 4095, 32), 4095, colour},
      {"rgba.tif", codectest::TiffOfSharedChunk(rgba, codectest::EncodeChunk(rgba, 8192, 16, 0)), 4095, colour},
  };
  for (const Case& c : cases) {
    for (const bool fits : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.name << (fits ? ", at the edge" : ", a byte over"));
      std::vector<BYTE> file = c.file;
      ASSERT_LT(file.size(), c.left);
      file.resize(c.left + (fits ? 0 : 1), 0);
      const std::string path = Put(std::string(fits ? "edge-" : "over-") + c.name, file);
      const size_t before = ReadLog().size();
      const DWORD id = Manager()->RegisterFile(path.c_str(), nullptr, ".imge", 0, 0);
      EXPECT_EQ(Manager()->GetImage(id), nullptr);
      const std::string log = ReadLog().substr(before);
      const std::string refused = "图片8192 x " + std::to_string(c.height) + "共1帧超出内存限制";
      EXPECT_EQ(log.find(refused) == std::string::npos, fits) << log;
      EXPECT_NE(log.find("图片" + path + "加载失败!"), std::string::npos) << log;
    }
  }
}

// Pictures with alpha that fit load at the very edge of the limit: held by a caller that holds
// the file in what the limit leaves beside their record, picture and alpha layer, each loads
// with its alpha; a byte more, and it is refused with the line naming its size.
TEST_F(EngineResTest, PicturesWithAlphaLoadAtTheEdgeOfTheLimit) {
  const struct {
    const char* file;
    const char* extension;
    bool palettised;
  } cases[] = {{"png_rgba_8.png", ".png", false},
               {"png_grey_alpha_8.png", ".png", true},
               {"tga_32.tga", ".tga", false},
               {"bmp_32_alpha.bmp", ".bmp", false}};
  for (const auto& c : cases) {
    std::vector<BYTE> bytes = ReadBytes(TestData(std::string("image/") + c.file));
    CRasterImage library;
    ASSERT_TRUE(library.Decode(bytes.data(), static_cast<DWORD>(bytes.size()), RASTER_FORMAT_UNKNOWN));
    ASSERT_TRUE(library.AlphaIsValid());
    const uint32_t width = library.GetWidth(), height = library.GetHeight();
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    const uint64_t picture = 40 + (c.palettised ? 1024 : 0) + (width * (c.palettised ? 8 : 24) + 31) / 32 * 4 * height;
    const uint64_t edge = RASTER_MAX_MEMORY - pixels * (c.palettised ? 2 : 4) - picture - pixels;
    for (const uint64_t more : {0, 1}) {
      SCOPED_TRACE(testing::Message() << c.file << (more ? ", a byte over" : ", at the edge"));
      const size_t before = ReadLog().size();
      ImageRecord image = {};
      ASSERT_EQ(DecodeHeld(Manager(), bytes, edge + more, c.extension, &image), more ? 0 : 1);
      if (more) {
        const std::string log = ReadLog().substr(before);
        const std::string refused = "图片" + std::to_string(width) + " x " + std::to_string(height) + "共1帧超出内存限制";
        EXPECT_NE(log.find(refused), std::string::npos) << log;
        continue;
      }
      ASSERT_TRUE(image.flags & IMGFLAG_ALPHA);
      EXPECT_EQ(BytesPerPixel(image), c.palettised ? 2 : 4);
      int wrong = 0;
      for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
          const BYTE a = image.pixels[(static_cast<size_t>(y) * width + x) * BytesPerPixel(image) + (c.palettised ? 1 : 3)];
          wrong += a != library.AlphaGet(static_cast<long>(x), static_cast<long>(height - 1 - y));
        }
      }
      EXPECT_EQ(wrong, 0);
      FreePps(&image);
    }
  }
}

// A 32-bit TGA stored right to left loads where the same picture stored bottom-up loads: at the
// very edge of the limit beside its record, its picture and its alpha layer, as the same record,
// its alpha with it; a byte more, and it is refused with the line naming its size, as the picture
// stored bottom-up is. In run-length packets and as stored pixels.
TEST_F(EngineResTest, TgaStoredRightToLeftLoadsWhereItLoadsBottomUp) {
  const uint32_t width = 301, height = 37;
  const auto pixel = [](uint32_t x, uint32_t y) {
    return codectest::TgaPixel{static_cast<BYTE>(x / 2 * 5 + y), static_cast<BYTE>(x ^ y), static_cast<BYTE>(y * 7),
                               static_cast<BYTE>(x % 3 == 0 ? 255 : x * 3 + y)};
  };
  const uint64_t pixels = static_cast<uint64_t>(width) * height;
  const uint64_t picture = 40 + (width * 24 + 31) / 32 * 4 * height;
  const uint64_t edge = RASTER_MAX_MEMORY - pixels * 4 - picture - pixels;
  for (const bool runLength : {true, false}) {
    SCOPED_TRACE(runLength ? "run-length packets" : "stored pixels");
    const std::vector<BYTE> bottomUp = codectest::Tga32(width, height, false, false, runLength, pixel);
    const std::vector<BYTE> rightToLeft = codectest::Tga32(width, height, false, true, runLength, pixel);
    ImageRecord upright = {};
    ASSERT_EQ(DecodeHeld(Manager(), bottomUp, edge, ".tga", &upright), 1);
    for (const uint64_t more : {0, 1}) {
      SCOPED_TRACE(more ? "a byte over" : "at the edge");
      const size_t before = ReadLog().size();
      ImageRecord image = {};
      ASSERT_EQ(DecodeHeld(Manager(), rightToLeft, edge + more, ".tga", &image), more ? 0 : 1);
      if (more) {
        const std::string log = ReadLog().substr(before);
        EXPECT_NE(log.find("图片301 x 37共1帧超出内存限制"), std::string::npos) << log;
        continue;
      }
      ASSERT_TRUE(image.flags & IMGFLAG_ALPHA);
      ASSERT_EQ(image.bufferSize, upright.bufferSize);
      EXPECT_EQ(std::memcmp(image.pixels, upright.pixels, image.bufferSize), 0);
      // The top left pixel as the picture shows it: blue, green, red, alpha.
      EXPECT_EQ(image.pixels[0], pixel(0, 0)[0]);
      EXPECT_EQ(image.pixels[3], pixel(0, 0)[3]);
      EXPECT_EQ(image.pixels[4 * (width - 1) + 1], pixel(width - 1, 0)[1]);
      FreePps(&image);
    }
    FreePps(&upright);
  }
}

// An old-style JPEG page loads at the edge of the limit, and the same page a row taller is
// refused with the line naming its size. A grey page in one strip holds the most while the library
// decodes it (its picture, its strip, which libtiff's codec gives only whole, and the codec's rows,
// no coefficients), a colour one, or a grey one in strips of 64 rows, once its record is made
// (four bytes a pixel beside the library's three, or a byte beside one); the caller holds the file
// in what the limit leaves beside that moment. The grey page in one strip loads within 16 bytes a
// pixel of its width and 160 KiB of where it loads in strips: libjpeg keeps one block row of a
// grey stream and libtiff's codec no raw samples.
TEST_F(EngineResTest, OldStyleJpegPagesLoadAtTheEdgeOfTheLimit) {
  const uint32_t width = 1024, height = 1024;
  struct Case {
    const char* name;
    int components;
    uint32_t rowsPerStrip;  // 0: one strip
  } cases[] = {{"grey", 1, 0}, {"colour", 3, 0}, {"grey in strips", 1, 64}};
  uint64_t greyEdge[2] = {};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto page = [&](uint32_t rows) {
      auto sample = [](uint32_t x, uint32_t y, int k) {
        return static_cast<JSAMPLE>(k == 0 ? x / 4 : k == 1 ? y / 4 : (x + y) / 8);
      };
      if (c.rowsPerStrip) {
        return codectest::OldStyleJpegStrips(width, rows, c.rowsPerStrip, [&](uint32_t x, uint32_t y) { return sample(x, y, 0); });
      }
      return codectest::OldStyleJpegPage(width, rows, c.components, sample);
    };
    std::vector<BYTE> file = page(height);
    CRasterImage alone;
    ASSERT_TRUE(alone.Decode(file.data(), static_cast<DWORD>(file.size()), RASTER_FORMAT_TIF)) << alone.GetLastError();
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    const uint64_t afterwards = c.components == 1 ? pixels + 40 + 1024 + pixels : 4 * pixels + 40 + 3 * pixels;
    if (c.components == 1 && c.rowsPerStrip == 0) {
      ASSERT_GT(alone.GetPeakBytes(), afterwards);
    } else {
      ASSERT_LT(alone.GetPeakBytes(), afterwards);
    }
    const uint64_t held = RASTER_MAX_MEMORY - std::max(alone.GetPeakBytes(), afterwards);
    if (c.components == 1) greyEdge[c.rowsPerStrip ? 1 : 0] = held;
    for (const uint32_t rows : {height, height + 1}) {
      SCOPED_TRACE(rows);
      const size_t before = ReadLog().size();
      ImageRecord image = {};
      ASSERT_EQ(DecodeHeld(Manager(), rows == height ? file : page(rows), held, ".tif", &image), rows == height ? 1 : 0);
      if (rows != height) {
        const std::string log = ReadLog().substr(before);
        EXPECT_NE(log.find("图片1024 x 1025共1帧超出内存限制"), std::string::npos) << log;
        continue;
      }
      ASSERT_EQ(image.width, width);
      ASSERT_EQ(image.height, height);
      int wrong = 0;
      for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
          const long row = static_cast<long>(height - 1 - y);
          const size_t at = static_cast<size_t>(y) * width + x;
          if (c.components == 1) {
            wrong += image.pixels[at] != alone.GetPixelIndex(static_cast<long>(x), row);
          } else {
            const RGBQUAD colour = alone.GetPixelColor(static_cast<long>(x), row, false);
            const BYTE* p = image.pixels + at * 4;
            wrong += p[0] != colour.rgbBlue || p[1] != colour.rgbGreen || p[2] != colour.rgbRed;
          }
        }
      }
      EXPECT_EQ(wrong, 0);
      FreePps(&image);
    }
  }
  EXPECT_LE(greyEdge[1] - greyEdge[0], 16u * width + 160 * 1024);
}

// An animation whose every frame the library and the record cannot hold within the library's
// memory limit is refused with a line saying why, never loaded with empty frames: 130 frames of
// 2048 x 1024 make a record beyond the limit alone, refused before the library keeps a frame; 70
// make a record within it, which with the library's copy of every frame is beyond it, so the
// library's decode that keeps every frame refuses.
TEST_F(EngineResTest, AnimationWithFramesThatCannotBeKeptIsRefused) {
  const struct {
    int frames;
    const char* line;
  } cases[] = {
      {130, "图片2048 x 1024共130帧超出内存限制:IMAGE_MAX_MEMORY exceeded"},
      {70, "动画图片70帧未能全部解码:IMAGE_MAX_MEMORY exceeded"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frames);
    const std::string path =
        Put("many" + std::to_string(c.frames) + ".gif", codectest::SmallFramesAnimation(2048, 1024, c.frames));
    const DWORD id = Manager()->RegisterFile(path.c_str(), nullptr, ".imge", 0, 0);
    EXPECT_EQ(Manager()->GetImage(id), nullptr);
    const std::string log = ReadLog();
    EXPECT_NE(log.find(c.line), std::string::npos) << log;
    EXPECT_NE(log.find("图片" + path + "加载失败!"), std::string::npos) << log;
  }
}

// Small frames on a large screen cleared or restored after each is shown load with every frame,
// as the same animation with "do not dispose" does.
TEST_F(EngineResTest, SmallFramesClearedOrRestoredLoadEveryFrame) {
  struct Case {
    int width, height, frames, disposal;
  } cases[] = {{1920, 1080, 30, DISPOSE_PREVIOUS}, {1024, 768, 75, DISPOSE_BACKGROUND}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", disposal " << c.disposal);
    const std::string path = Put("restored" + std::to_string(c.disposal) + ".gif",
                                 codectest::SmallFramesAnimation(c.width, c.height, c.frames, c.disposal, 0));
    const DWORD id = Manager()->RegisterFile(path.c_str(), nullptr, ".imge", 1, 0);
    ImageRecord* image = Manager()->GetImage(id);
    ASSERT_NE(image, nullptr) << ReadLog();
    ASSERT_EQ(image->frameCount, c.frames);
    EXPECT_EQ(image->transparent, 0u);
    ASSERT_EQ(image->bufferSize, static_cast<uint32_t>(c.width * c.height * c.frames));
    std::vector<BYTE> screen;
    for (int f = 0; f < c.frames; ++f) {
      codectest::DrawSmallFrame(screen, f, c.width, c.height, c.disposal, 0);
      ASSERT_EQ(memcmp(image->pixels + static_cast<size_t>(f) * c.width * c.height, screen.data(), screen.size()), 0)
          << "frame " << f;
    }
    Manager()->Unload(id);
  }
  EXPECT_TRUE(g_exits.empty());
}

// An animation the image library composes into one true-colour picture (no global colour table,
// a first frame smaller than the screen) keeps no frames: each of its frames loads as that
// picture, with a line saying so, instead of the animation being refused.
TEST_F(EngineResTest, TrueColourAnimationLoadsTheComposedPicture) {
  std::vector<BYTE> gif = codectest::TrueColourAnimation(320, 240, 6);
  CRasterImage composed(gif.data(), static_cast<DWORD>(gif.size()), RASTER_FORMAT_GIF);
  ASSERT_TRUE(composed.IsValid());
  ASSERT_EQ(composed.GetBpp(), 24);
  const RGBQUAD key = composed.GetTransColor();

  const DWORD id = Manager()->RegisterFile(Put("sparkle.gif", gif).c_str(), nullptr, ".imge", 1, 0);
  ImageRecord* image = Manager()->GetImage(id);
  ASSERT_NE(image, nullptr) << ReadLog();
  EXPECT_TRUE(g_exits.empty());
  ASSERT_EQ(image->width, 320);
  ASSERT_EQ(image->height, 240);
  ASSERT_EQ(image->frameCount, 6);
  EXPECT_EQ(image->flags & (IMGFLAG_ANIMATED | IMGFLAG_PALETTE), IMGFLAG_ANIMATED);
  ASSERT_EQ(image->bufferSize, 6u * 320 * 240 * 4);
  ASSERT_NE(image->durations, nullptr);
  EXPECT_EQ(std::vector<int>(image->durations, image->durations + 6), std::vector<int>(6, 100));
  int wrong = 0;
  for (int f = 0; f < 6; ++f) {
    const BYTE* out = image->pixels + static_cast<size_t>(f) * 320 * 240 * 4;
    for (long y = 0; y < 240; ++y) {
      for (long x = 0; x < 320; ++x, out += 4) {
        const RGBQUAD p = composed.GetPixelColor(x, 239 - y, false);
        const bool keyed = p.rgbBlue == key.rgbBlue && p.rgbGreen == key.rgbGreen && p.rgbRed == key.rgbRed;
        wrong += out[0] != p.rgbBlue || out[1] != p.rgbGreen || out[2] != p.rgbRed || out[3] != (keyed ? 0 : 255);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  // The frames' own pixels are in the picture: frame 5's top left pixel, index 1 of its table.
  const BYTE* last = image->pixels + (150 * 320 + 200) * 4;
  EXPECT_EQ(std::vector<BYTE>(last, last + 3), (std::vector<BYTE>{42, 50, 140}));
  EXPECT_NE(ReadLog().find("动画图片6帧中6帧未能单独解码,以解码所得的图片代替"), std::string::npos) << ReadLog();
}

TEST_F(EngineResTest, SingleFrameGifIsAnimatedWithoutDurations) {
  const DWORD id = Manager()->RegisterFile(TestData("image/gif_one.gif").c_str(), nullptr, ".imge", 1, 0);
  ImageRecord* image = Manager()->GetImage(id);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->frameCount, 1);
  EXPECT_TRUE(image->flags & IMGFLAG_ANIMATED);
  EXPECT_EQ(image->durations, nullptr);
  EXPECT_EQ(image->transparent, 3u);
  EXPECT_EQ(image->paletteEntries, 16);
}

TEST_F(EngineResTest, PngWithAlphaKeepsTheKeyFlag) {
  const DWORD id = Manager()->RegisterFile(TestData("image/png_rgba_8.png").c_str(), nullptr, ".imge", 1, 0);
  ImageRecord* image = Manager()->GetImage(id);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->flags & (IMGFLAG_ALPHA | IMGFLAG_TRANSPARENT), IMGFLAG_ALPHA | IMGFLAG_TRANSPARENT);
  EXPECT_EQ(BytesPerPixel(*image), 4);
}

// A 32-bit picture with alpha learns its runs when it is loaded; keying a picture that had no
// alpha channel gives it one and its runs.
TEST_F(EngineResTest, PicturesWithAlphaLearnTheirRuns) {
  const DWORD id = Manager()->RegisterFile(TestData("image/png_rgba_8.png").c_str(), nullptr, ".imge", 1, 0);
  ImageRecord* image = Manager()->GetImage(id);
  ASSERT_NE(image, nullptr);
  ASSERT_NE(image->alphaRuns, nullptr);
  EXPECT_EQ(image->alphaRuns->Width(), image->width);
  EXPECT_EQ(image->alphaRuns->Rows(), image->height * image->frameCount);
}

TEST_F(EngineResTest, UndecodablePicturesFail) {
  ImageRecord image = {};
  BYTE junk[] = "junk";
  EXPECT_EQ(Manager()->DecodeImage(junk, 4, ".xyz", &image), 0);
  // A known extension whose bytes the library cannot read is a failure, not an empty picture.
  EXPECT_EQ(Manager()->DecodeImage(junk, 4, ".png", &image), 0);
  EXPECT_EQ(Manager()->DecodeImage(junk, 4, ".pcx", &image), 0);
  const std::string path = Put("broken.png", {1, 2, 3});
  const DWORD id = Manager()->RegisterFile(path.c_str(), nullptr, ".imge", 0, 0);
  EXPECT_EQ(Manager()->GetImage(id), nullptr);
  EXPECT_EQ(g_exits.size(), 1u);
  EXPECT_NE(ReadLog().find("图片" + path + "加载失败!"), std::string::npos);
}

std::vector<BYTE> GlobalPalettePps(const char* name, WORD entries) {
  PpsWriter writer(3, 2, 1, IMGFLAG_TRANSPARENT);
  writer.SetGlobalPalette(name, entries);
  const BYTE pixels[] = {0, 1};
  writer.AddFrame(pixels);
  return writer.Write();
}

TEST_F(EngineResTest, PpsWithGlobalPaletteFromAPackage) {
  PackWriter writer;
  writer.AddFile("tiles.quad", MakePaletteRecord("tiles", {1, 2, 3, 4, 5, 6, 7, 8, 9}));
  writer.AddFile("Face.pps", GlobalPalettePps("tiles", 3));
  // Loading the same palette twice keeps the first one stored.
  writer.Add("again.quad", ".quad", MakePaletteRecord("tiles", {9, 9, 9}));
  EXPECT_EQ(Manager()->LoadPack(Put("faces.xyr", writer.Write()).c_str(), 0, 1), 3);
  ASSERT_TRUE(g_exits.empty());
  EXPECT_EQ(Manager()->GetPaletteCount(), 1u);
  ColorPalette* palette = Manager()->FindPalette("tiles");
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(palette->GetCount(), 3u);
  ImageRecord* image = Manager()->GetImageByName("Face");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->palette, palette->GetEntries());
  EXPECT_EQ(image->flags & IMGFLAG_PALETTE, 0);
  // Unloading the picture leaves the palette table's entries alone (the sanitizer build checks).
  Manager()->Unload(image->resourceId);
  EXPECT_EQ(palette->GetEntries()[0], 1);
}

TEST_F(EngineResTest, PpsGlobalPaletteMissingOrShort) {
  const std::string before = Put("early.pps", GlobalPalettePps("later", 2));
  EXPECT_EQ(Manager()->RegisterFile(before.c_str(), nullptr, ".imge", 1, 0), 0u);
  EXPECT_NE(ReadLog().find("pps:结构加载错误,全局调色板later未在内存中!"), std::string::npos);
  EXPECT_EQ(g_exits.size(), 1u);

  Manager()->RegisterFile(Put("small.quad", MakePaletteRecord("small", {1, 2, 3})).c_str(), nullptr, ".quad", 1, 0);
  EXPECT_EQ(Manager()->RegisterFile(Put("big.pps", GlobalPalettePps("small", 2)).c_str(), nullptr, ".imge", 1, 0), 0u);
  EXPECT_NE(ReadLog().find("pps:结构加载错误,全局调色板small长度不匹配!"), std::string::npos);
  EXPECT_EQ(g_exits.size(), 2u);
}

TEST_F(EngineResTest, PpsWriterToolOutputLoads) {
  // What pxqd-ppswrite does: a decoded keyed picture written as .pps with an alpha plane.
  ImageRecord source = {};
  source.transparent = DEFAULT_KEY_COLOR;
  source.flags = IMGFLAG_TRANSPARENT;
  std::vector<BYTE> bmp = MakeBmp24(2, 2, {MAGENTA, 1, 2, 3});
  ASSERT_EQ(Manager()->DecodeImage(bmp.data(), static_cast<DWORD>(bmp.size()), ".bmp", &source), 1);
  PpsWriter writer(5, 2, 1, IMGFLAG_TRANSPARENT | IMGFLAG_ALPHA);
  writer.AddFrame(source.pixels, 50);
  writer.AddFrame(source.pixels + 8, 70);
  const DWORD id = Manager()->RegisterFile(Put("strip.pps", writer.Write()).c_str(), nullptr, ".imge", 1, 0);
  ImageRecord* image = Manager()->GetImage(id);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->frameCount, 2);
  EXPECT_EQ(std::vector<BYTE>(image->pixels, image->pixels + 16), std::vector<BYTE>(source.pixels, source.pixels + 16));
  EXPECT_EQ(image->durations[1], 70);
  FreePps(&source);
}

}  // namespace
