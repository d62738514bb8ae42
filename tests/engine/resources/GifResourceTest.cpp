// GIF animations in the engine's picture records: as ImageMagick and Pillow write them, every
// frame of a record shows its source frame; frames drawn with colour tables of their own load as
// 32-bit pictures; and a record the image library's memory limit cannot hold beside what the
// library holds is refused before it is made.
#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "engine/pictures/ImageRecord.h"
#include "engine/resources/ResourceManager.h"
#include "tests/engine/EngineResFixture.h"
#include "tests/image/GifBytes.h"
#include "tests/image/GifWriter.h"

using enginetest::EngineResTest;
using enginetest::g_exits;
using enginetest::TestData;

namespace {

// Source frames stacked from top to bottom in one RGBA picture, as make_gif_tools.py writes
// them beside each animation.
struct Strip {
  int width = 0, height = 0;
  std::vector<BYTE> rgba;
};

Strip ReadStrip(const std::string& path) {
  png_image png = {};
  png.version = PNG_IMAGE_VERSION;
  Strip strip;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return strip;
  png.format = PNG_FORMAT_RGBA;
  strip.rgba.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, strip.rgba.data(), 0, nullptr)) {
    png_image_free(&png);
    return {};
  }
  strip.width = static_cast<int>(png.width);
  strip.height = static_cast<int>(png.height);
  return strip;
}

// The points of frame `frame` of a record that differ from a source frame (RGBA, rows from the
// top): a transparent source point must be transparent in the record (its transparent index, or
// a zero alpha byte), unless `anyWhereClear` lets it be anything; any other must be opaque and
// of its colour.
int Mismatches(const ImageRecord& image, int frame, const BYTE* source, bool anyWhereClear = false) {
  const size_t points = static_cast<size_t>(image.width) * image.height;
  const int bytes = BytesPerPixel(image);
  const bool palettised = image.flags & IMGFLAG_PALETTE;
  const bool alpha = image.flags & IMGFLAG_ALPHA;
  const BYTE* p = image.pixels + static_cast<size_t>(frame) * points * bytes;
  int wrong = 0;
  for (size_t i = 0; i < points; ++i, p += bytes) {
    const BYTE* want = source + i * 4;
    BYTE rgb[3];
    bool transparent;
    if (palettised) {
      std::copy_n(image.palette + p[0] * 3, 3, rgb);
      transparent = alpha ? p[1] == 0 : (image.flags & IMGFLAG_TRANSPARENT) && p[0] == image.transparent;
    } else {
      rgb[0] = p[2];
      rgb[1] = p[1];
      rgb[2] = p[0];
      transparent = p[3] == 0;
    }
    if (want[3] == 0) {
      wrong += !transparent && !anyWhereClear;
    } else {
      wrong += transparent || rgb[0] != want[0] || rgb[1] != want[1] || rgb[2] != want[2];
    }
  }
  return wrong;
}

// Animations as the usual tools write them (tests/data/image/gif_tools, made by
// make_gif_tools.py): frames of 2 to 150 colours, each with a colour table of its own or all
// with one, cropped to what changes by the layer optimizers, disposed of in every way, with and
// without transparency, interlaced and not. Each loads with every frame its source frame; those
// with one table stay palettised, those with tables of their own load as 32-bit pictures whose
// transparent points have the fourth byte 0.
TEST_F(EngineResTest, ToolWrittenAnimationsShowTheirSourceFrames) {
  const struct {
    const char* name;
    bool palettised;
    int delayMs;
    // The file names no transparent index where a viewer shows a point transparent, so a
    // palettised record there holds the index a clear leaves: only the other points are
    // compared. (A record of 32 bits holds a cleared point transparent whatever the file names.)
    bool anyWhereClear = false;
  } cases[] = {
      {"im_local_tables", false, 100},
      {"im_one_table", true, 100},
      {"im_optimize", true, 100},
      {"im_optimize_plus", false, 100},
      {"im_optimize_transparency", false, 100},
      {"im_dispose_none", false, 100},
      {"im_dispose_background", false, 100},
      {"im_dispose_previous", false, 100},
      {"im_interlaced", false, 100},
      {"im_optimize_moving", true, 100},
      {"im_sprites_previous", false, 100},
      {"im_loose_sprites_previous", false, 100},
      // A square of 10 x 10 cleared once it has been shown ("restore to background") takes only
      // its own area with it: over an opaque picture the picture stays around it, and on a
      // transparent screen so does the part of the first frame's shape outside it, while the
      // part the square covered is cleared.
      {"im_cleared_sprite", false, 100},
      {"im_cleared_sprite_one_table", true, 100, true},
      {"im_cleared_sprite_interlaced", false, 100},
      {"im_cleared_shape", false, 100},
      {"im_cleared_shape_one_table", true, 100},
      // A square cleared once it has been shown, then one that overlaps its area and is taken
      // back ("restore to previous"): the screen it takes back to keeps the cleared area clear.
      {"im_cleared_then_restored", false, 100},
      {"im_cleared_then_restored_one_table", true, 100},
      {"pil_own_palettes", false, 70},
      {"pil_own_palettes_not_interlaced", false, 70},
      {"pil_one_palette", true, 70},
      {"pil_disposal_0", false, 70},
      {"pil_disposal_1", false, 70},
      {"pil_disposal_2", false, 70},
      {"pil_disposal_3", false, 70},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = TestData(std::string("image/gif_tools/") + c.name);
    const Strip source = ReadStrip(base + ".png");
    ASSERT_GT(source.width, 0);
    const DWORD id = Manager()->RegisterFile((base + ".gif").c_str(), nullptr, ".imge", 1, 0);
    ImageRecord* image = Manager()->GetImage(id);
    ASSERT_NE(image, nullptr) << ReadLog();
    ASSERT_EQ(image->width, source.width);
    const int frames = source.height / image->height;
    ASSERT_EQ(image->frameCount, frames);
    EXPECT_EQ((image->flags & IMGFLAG_PALETTE) != 0, c.palettised);
    // Transparency is a key, the fourth byte 0, never a blend.
    EXPECT_EQ(image->flags & IMGFLAG_ALPHA, 0);
    ASSERT_NE(image->durations, nullptr);
    EXPECT_EQ(image->durations[frames - 1], c.delayMs);
    for (int f = 0; f < frames; ++f) {
      const BYTE* want = source.rgba.data() + static_cast<size_t>(f) * image->width * image->height * 4;
      EXPECT_EQ(Mismatches(*image, f, want, c.anyWhereClear), 0) << "frame " << f;
    }
    Manager()->Unload(id);
  }
  EXPECT_TRUE(g_exits.empty());
}

// A screen of one bit (a global table of two colours) whose second frame draws with a table of
// four: its white squares (index 2) and green ones (index 3) keep their colours, and what the
// first frame drew around them stays as it was.
TEST_F(EngineResTest, FrameWithALargerTableOfItsOwnKeepsItsColours) {
  const GifColorType black = {0, 0, 0}, blue = {0, 0, 200}, white = {255, 255, 255}, green = {0, 180, 0};
  std::vector<GifPixelType> first, squares;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) first.push_back(static_cast<GifPixelType>((x / 4 + y / 4) % 2));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) squares.push_back(static_cast<GifPixelType>((x / 2 + y / 2) % 2 ? 2 : 3));
  const std::vector<BYTE> gif = codectest::GifOfFrames(
      16, 8, {black, blue},
      {{0, 0, 16, 8, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, {}, first},
       {4, 0, 8, 8, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, {black, blue, white, green}, squares}});
  const DWORD id = Manager()->RegisterFile(Put("squares.gif", gif).c_str(), nullptr, ".imge", 1, 0);
  ImageRecord* image = Manager()->GetImage(id);
  ASSERT_NE(image, nullptr) << ReadLog();
  ASSERT_EQ(image->frameCount, 2);
  // No pixel is transparent: 32 bits a pixel without a key.
  EXPECT_EQ(image->flags & (IMGFLAG_PALETTE | IMGFLAG_ALPHA | IMGFLAG_TRANSPARENT), 0);
  std::vector<BYTE> want[2];
  for (int f = 0; f < 2; ++f) {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 16; ++x) {
        const bool square = f == 1 && x >= 4 && x < 12;
        const GifColorType c = square ? ((x - 4) / 2 + y / 2) % 2 ? white : green : (x / 4 + y / 4) % 2 ? blue : black;
        want[f].insert(want[f].end(), {c.Red, c.Green, c.Blue, 255});
      }
    }
    EXPECT_EQ(Mismatches(*image, f, want[f].data()), 0) << "frame " << f;
  }
}

// 128 frames of one pixel on 2048 x 1024 without a global colour table: 3,745 bytes that the
// image library composes into one true-colour picture, which as a record of 128 such pictures
// would take 1 GB at four bytes a pixel. The record is charged against the library's memory
// limit before it or the library's second decode is made, and the picture is refused with a line
// naming why.
TEST_F(EngineResTest, RecordBeyondTheMemoryLimitIsRefusedBeforeItIsMade) {
  const std::vector<BYTE> gif = codectest::OnePixelFramesWithOwnTables(2048, 1024, 128);
  EXPECT_EQ(gif.size(), 3745u);
  const std::string path = Put("sparks.gif", gif);
  const DWORD id = Manager()->RegisterFile(path.c_str(), nullptr, ".imge", 0, 0);
  EXPECT_EQ(Manager()->GetImage(id), nullptr);
  const std::string log = ReadLog();
  EXPECT_NE(log.find("图片2048 x 1024共128帧超出内存限制:IMAGE_MAX_MEMORY exceeded"), std::string::npos) << log;
  EXPECT_NE(log.find("图片" + path + "加载失败!"), std::string::npos) << log;
  // The same frames on a screen whose record the limit holds load, every frame the picture.
  const std::string few = Put("few.gif", codectest::OnePixelFramesWithOwnTables(64, 32, 128));
  const DWORD small = Manager()->RegisterFile(few.c_str(), nullptr, ".imge", 1, 0);
  ImageRecord* image = Manager()->GetImage(small);
  ASSERT_NE(image, nullptr) << ReadLog();
  EXPECT_EQ(image->frameCount, 128);
  EXPECT_EQ(image->bufferSize, 128u * 64 * 32 * 4);
}

}  // namespace
