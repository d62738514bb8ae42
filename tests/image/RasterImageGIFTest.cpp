// The GIF decoder against ImageMagick's composed frames (committed raw RGBA beside each file),
// interlaced against plain twins, the true-colour mode, frame counting and damaged files; frames
// with colour tables of their own against the screens a viewer shows, restoring animations with
// every frame kept, and the kept frames' memory shared with the caller's.
#include <gtest/gtest.h>

#include "image/RasterImageGIF.h"
#include "tests/image/CodecTestSupport.h"
#include "tests/image/GifBytes.h"
#include "tests/image/GifWriter.h"

namespace {

using codectest::DecodeBytes;
using codectest::ReadData;
using codectest::TopDown;

// Compares one composed frame with ImageMagick's: transparent there means the transparent
// index here; every other pixel has the same colour.
int CountMismatches(const CRasterImage& image, const std::vector<BYTE>& rgba, size_t frame) {
  const long w = static_cast<long>(image.GetWidth());
  const long h = static_cast<long>(image.GetHeight());
  const BYTE* ref = rgba.data() + frame * static_cast<size_t>(w * h * 4);
  int mismatches = 0;
  for (long y = 0; y < h; ++y) {
    for (long x = 0; x < w; ++x) {
      const BYTE* p = ref + (y * w + x) * 4;
      if (p[3] == 0) {
        if (image.GetPixelIndex(x, h - 1 - y) != image.GetTransIndex()) ++mismatches;
        continue;
      }
      RGBQUAD c = TopDown(image, x, y);
      if (c.rgbRed != p[0] || c.rgbGreen != p[1] || c.rgbBlue != p[2]) ++mismatches;
    }
  }
  return mismatches;
}

TEST(RasterImageGIF, SamePixelsAsReference) {
  for (const char* name : {"gif_one", "gif_lzw_full", "gif_lzw_deferred", "gif_inter_h19"}) {
    SCOPED_TRACE(name);
    std::vector<BYTE> bytes = ReadData(std::string(name) + ".gif");
    std::vector<BYTE> rgba = ReadData(std::string(name) + ".rgba");
    CRasterImage image;
    ASSERT_TRUE(DecodeBytes(image, bytes, RASTER_FORMAT_GIF));
    ASSERT_EQ(rgba.size(), static_cast<size_t>(image.GetWidth() * image.GetHeight() * 4));
    EXPECT_EQ(CountMismatches(image, rgba, 0), 0);
  }
  std::vector<BYTE> one = ReadData("gif_one.gif");
  CRasterImage image;
  ASSERT_TRUE(DecodeBytes(image, one, RASTER_FORMAT_GIF));
  EXPECT_EQ(image.GetTransIndex(), 3);
  EXPECT_EQ(image.GetFrameDelay(), 7u);
  EXPECT_EQ(image.GetBpp(), 4);
}

TEST(RasterImageGIF, AnimationFramesAndDisposal) {
  std::vector<BYTE> bytes = ReadData("gif_anim.gif");
  std::vector<BYTE> rgba = ReadData("gif_anim.rgba");
  const DWORD delays[] = {10, 20, 30, 40};
  for (long f = 0; f < 4; ++f) {
    SCOPED_TRACE(f);
    CRasterImage image;
    ASSERT_TRUE(DecodeBytes(image, bytes, RASTER_FORMAT_GIF, f));
    EXPECT_EQ(image.GetNumFrames(), 4);
    EXPECT_EQ(image.GetFrameDelay(), delays[f]);
    EXPECT_EQ(image.GetWidth(), 24u);
    EXPECT_EQ(CountMismatches(image, rgba, static_cast<size_t>(f)), 0);
  }
  // The engine's second decode: the last frame with every frame kept.
  CRasterImage image;
  ASSERT_TRUE(DecodeBytes(image, bytes, RASTER_FORMAT_GIF, 3, true));
  EXPECT_EQ(image.GetNumFrames(), 4);
  for (long f = 0; f < 4; ++f) {
    CRasterImage* kept = image.GetFrame(f);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(CountMismatches(*kept, rgba, static_cast<size_t>(f)), 0) << f;
  }
  // A frame past the last fails and still tells the frame count.
  CRasterImage past;
  EXPECT_FALSE(DecodeBytes(past, bytes, RASTER_FORMAT_GIF, 4));
  EXPECT_EQ(past.GetNumFrames(), 4);
  EXPECT_FALSE(past.IsValid());
}

TEST(RasterImageGIF, DisposalMethods) {
  std::vector<BYTE> bytes = ReadData("gif_dispose.gif");
  // Expected index of screen point (x, y from the top) after each frame.
  auto expected = [](long frame, long x, long y) -> int {
    const bool cleared = x >= 2 && x < 5 && y >= 2 && y < 5;
    switch (frame) {
      case 0: return 1;
      case 1: return cleared ? 2 : 1;
      case 2:  // disposal 2 cleared frame 1's area to index 7; frame 0 stays around it
        if (x < 2 && y < 2) return 3;
        return cleared ? 7 : 1;
      default:
        // Disposal 3 went back to the screen as it was before frame 2 was drawn, frame 1's area
        // still cleared.
        if (x >= 6 && y >= 6) return 4;
        return cleared ? 7 : 1;
    }
  };
  CRasterImage all;
  ASSERT_TRUE(DecodeBytes(all, bytes, RASTER_FORMAT_GIF, 3, true));
  for (long f = 0; f < 4; ++f) {
    SCOPED_TRACE(f);
    CRasterImage image;
    ASSERT_TRUE(DecodeBytes(image, bytes, RASTER_FORMAT_GIF, f));
    EXPECT_EQ(image.GetTransIndex(), 7);
    EXPECT_EQ(image.GetDisposalMethod(), f == 0 ? 1 : f == 1 ? 2 : f == 2 ? 3 : 0);
    const CRasterImage* kept = all.GetFrame(f);
    ASSERT_NE(kept, nullptr);
    int mismatches = 0;
    for (long y = 0; y < 8; ++y) {
      for (long x = 0; x < 8; ++x) {
        mismatches += image.GetPixelIndex(x, 7 - y) != expected(f, x, y);
        mismatches += kept->GetPixelIndex(x, 7 - y) != expected(f, x, y);
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

TEST(RasterImageGIF, InterlacedEqualsPlain) {
  for (int h : {1, 2, 3, 4, 5, 19}) {
    SCOPED_TRACE(h);
    std::vector<BYTE> a = ReadData("gif_inter_h" + std::to_string(h) + ".gif");
    std::vector<BYTE> b = ReadData("gif_plain_h" + std::to_string(h) + ".gif");
    CRasterImage ia, ib;
    ASSERT_TRUE(DecodeBytes(ia, a, RASTER_FORMAT_GIF));
    ASSERT_TRUE(DecodeBytes(ib, b, RASTER_FORMAT_GIF));
    ASSERT_EQ(ia.GetHeight(), static_cast<DWORD>(h));
    for (long y = 0; y < h; ++y)
      for (long x = 0; x < 7; ++x) EXPECT_EQ(ia.GetPixelIndex(x, y), ib.GetPixelIndex(x, y));
    // Row r from the top holds (x * 3 + r * 5) % 8.
    for (long r = 0; r < h; ++r) EXPECT_EQ(ia.GetPixelIndex(2, h - 1 - r), (2 * 3 + r * 5) % 8);
  }
}

TEST(RasterImageGIF, NoGlobalTableGivesTrueColour) {
  std::vector<BYTE> bytes = ReadData("gif_noglobal.gif");
  CRasterImage image;
  ASSERT_TRUE(DecodeBytes(image, bytes, RASTER_FORMAT_GIF));
  EXPECT_EQ(image.GetBpp(), 24);
  EXPECT_EQ(image.GetWidth(), 16u);
  const BYTE pa[4][3] = {{10, 20, 30}, {200, 100, 50}, {0, 255, 0}, {255, 255, 255}};
  const BYTE pb[4][3] = {{1, 2, 3}, {40, 50, 60}, {250, 0, 250}, {90, 90, 90}};
  for (long y = 0; y < 6; ++y) {
    for (long x = 0; x < 8; ++x) {
      RGBQUAD a = TopDown(image, x, y);
      const BYTE* ea = pa[(x + y) % 4];
      EXPECT_EQ(a.rgbRed, ea[0]);
      EXPECT_EQ(a.rgbBlue, ea[2]);
      RGBQUAD b = TopDown(image, 8 + x, 6 + y);
      const BYTE* eb = pb[(x * y) % 4];
      EXPECT_EQ(b.rgbRed, eb[0]);
      EXPECT_EQ(b.rgbGreen, eb[1]);
      // Not covered by any frame: black, never old memory.
      RGBQUAD empty = TopDown(image, 8 + x, y);
      EXPECT_EQ(empty.rgbRed | empty.rgbGreen | empty.rgbBlue, 0);
    }
  }
}

TEST(RasterImageGIF, FrameOutsideTheScreenIsSkipped) {
  std::vector<BYTE> bytes = ReadData("gif_outside.gif");
  CRasterImage image;
  ASSERT_TRUE(DecodeBytes(image, bytes, RASTER_FORMAT_GIF, 1));
  EXPECT_EQ(image.GetNumFrames(), 2);
  EXPECT_EQ(image.GetPixelIndex(2, 10 - 1 - 2), 3);
  EXPECT_EQ(image.GetPixelIndex(8, 10 - 1 - 8), 1);
}

// A GIF of n one-pixel frames on a large screen, with a two-colour global table or none.
std::vector<BYTE> ManyFrames(int n, int screen, bool globalTable = true) {
  std::vector<BYTE> g = {'G', 'I', 'F', '8', '9', 'a', BYTE(screen & 0xFF), BYTE(screen >> 8),
                         BYTE(screen & 0xFF), BYTE(screen >> 8), BYTE(globalTable ? 0x80 : 0), 0, 0};
  if (globalTable) g.insert(g.end(), {0, 0, 0, 255, 255, 255});
  for (int i = 0; i < n; ++i) {
    // Clear, pixel 1, end at three bits each.
    const BYTE frame[] = {',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0};
    g.insert(g.end(), frame, frame + sizeof(frame));
  }
  g.push_back(';');
  return g;
}

// What composing a GIF costs follows what it holds: the screen, which the background fills, and
// each frame's pixels, backgrounds and pictures saved for "restore to previous" may cost four
// times what its LZW data can fill, or four screens of 2048 x 1024 (8,388,608 pixels); beyond
// that the decode stops with the declared-size text. The copies kept of every frame are held by
// the memory limit of the kept frames instead.
TEST(RasterImageGIF, ScreensAndFramesBeyondTheDataAreRefused) {
  // Each one-pixel frame is 15 bytes: a few hundred of them fill far less than 2048 x 1024.
  struct Case {
    int frames, screen;
    long frame;
    bool keep, decodes;
  } cases[] = {
      {8, 6000, 0, false, false},  // the screen alone costs far more than four screens
      {1, 2900, 0, false, false},  // 8,410,000 pixels: just more
      {1, 2896, 0, false, true},   // 8,386,816 pixels: just within
      {8, 1400, 7, false, true},   // frame 7 composes on a screen of 1400 x 1400
      {8, 1400, 7, true, true},    // keeping every frame besides costs 8 copies of that screen
      {2, 1000, 1, true, true},
      {1, 2048, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames on " << c.screen << ", frame " << c.frame
                                    << (c.keep ? " keeping all" : ""));
    std::vector<BYTE> bytes = ManyFrames(c.frames, c.screen);
    CRasterImage image;
    EXPECT_EQ(DecodeBytes(image, bytes, RASTER_FORMAT_GIF, c.frame, c.keep), c.decodes) << image.GetLastError();
    if (c.decodes) {
      EXPECT_EQ(image.GetNumFrames(), c.frames);
      EXPECT_EQ(image.GetPixelIndex(0, c.screen - 1), 1);
      // The picture and its kept copies hold what was composed, nothing more.
      uint64_t held = image.GetSize();
      for (long f = 0; f < image.GetNumFrames(); ++f) held += image.GetFrame(f) ? image.GetFrame(f)->GetSize() : 0;
      EXPECT_LE(held, 32u << 20);
    } else {
      EXPECT_STREQ(image.GetLastError(), RASTER_DECLARED_SIZE_ERROR);
      EXPECT_FALSE(image.IsValid());
    }
  }
  // Thirty one-pixel frames on 1400 x 1400 whose disposals alternate "do not dispose" and
  // "restore to previous": up to frame 3 the backgrounds and the pictures saved for restoring
  // cost four screens, from frame 4 on five, more than four screens of 2048 x 1024. With every
  // frame kept neither the backgrounds restored nor the pictures saved for restoring are
  // charged, as each frame's kept copy costs as much and the kept frames' memory limit holds
  // those: only the first background is, and every frame decodes. What the frames up to the
  // chosen one cost is decided on before any is composed, by the rules the composing follows:
  // neither more nor less.
  std::vector<BYTE> restoring = ReadData("malformed/gif_frames_beyond_data.gif");
  for (long frame : {0L, 1L, 2L, 3L, 4L, 5L, 6L, 7L, 29L}) {
    for (bool keep : {false, true}) {
      SCOPED_TRACE(testing::Message() << "restoring frames, frame " << frame << (keep ? " keeping all" : ""));
      CRasterImage image;
      const bool decodes = DecodeBytes(image, restoring, RASTER_FORMAT_GIF, frame, keep);
      EXPECT_EQ(decodes, keep || frame <= 3) << image.GetLastError();
      if (!decodes) {
        EXPECT_STREQ(image.GetLastError(), RASTER_DECLARED_SIZE_ERROR);
      }
      EXPECT_EQ(image.GetNumFrames(), 30);
    }
  }
  // Without a global table, frames smaller than the screen are composed in 24-bit colour: a
  // screen of 20000 x 20000 is beyond the memory limit at that depth (not at the frames' one
  // bit), and the memory limit comes first.
  std::vector<BYTE> trueColour = ManyFrames(2, 20000, false);
  CRasterImage image;
  EXPECT_FALSE(DecodeBytes(image, trueColour, RASTER_FORMAT_GIF, 1));
  EXPECT_STREQ(image.GetLastError(), "IMAGE_MAX_MEMORY exceeded");
}

TEST(RasterImageGIF, DamagedFiles) {
  {
    std::vector<BYTE> bytes = ReadData("malformed/gif_truncated.gif");
    CRasterImage image;
    // The frames before the cut stand.
    EXPECT_TRUE(DecodeBytes(image, bytes, RASTER_FORMAT_GIF));
    EXPECT_TRUE(image.IsValid());
  }
  for (const char* name : {"malformed/gif_bad_codesize.gif", "malformed/gif_noise.gif",
                           "malformed/gif_header_only.gif"}) {
    SCOPED_TRACE(name);
    std::vector<BYTE> bytes = ReadData(name);
    for (long frame : {0L, 1L, 3L}) {
      CRasterImage image;
      if (DecodeBytes(image, bytes, RASTER_FORMAT_GIF, frame, true)) {
        EXPECT_TRUE(image.IsValid());
      }
    }
  }
  std::vector<BYTE> header = ReadData("malformed/gif_header_only.gif");
  CRasterImage image;
  EXPECT_FALSE(DecodeBytes(image, header, RASTER_FORMAT_GIF));
  EXPECT_EQ(image.GetNumFrames(), 0);
}


// Three one-pixel frames side by side on a 3 x 1 screen with indices 1, 2 and 3; `gces` holds the
// disposal of the graphic control block in front of each frame, or -1 for none.
std::vector<BYTE> RestoringFrames(const int (&gces)[3]) {
  std::vector<BYTE> g = {'G', 'I', 'F', '8', '9', 'a', 3, 0, 1, 0, 0x81, 0, 0,
                         0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
  const BYTE codes[3] = {0x4C, 0x54, 0x5C};  // clear, the index, end (three bits each)
  for (int i = 0; i < 3; ++i) {
    if (gces[i] >= 0) {
      const BYTE gce[] = {'!', 0xF9, 4, BYTE(gces[i] << 2), 0, 0, 0, 0};
      g.insert(g.end(), gce, gce + sizeof(gce));
    }
    const BYTE frame[] = {',', BYTE(i), 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, codes[i], 0x01, 0};
    g.insert(g.end(), frame, frame + sizeof(frame));
  }
  g.push_back(';');
  return g;
}

// "Restore to previous" goes back to the picture after the last frame that kept its drawing,
// also when the disposal of the first frames comes from a control block further on (the decode
// still holds the one its counting pass read last). Each frame alone and every kept frame agree.
TEST(RasterImageGIF, RestoreToPreviousAcrossFrames) {
  struct Case {
    int gces[3];
    int expected[3][3];  // the three screen pixels after frames 0, 1 and 2
  };
  const Case cases[] = {
      {{1, 3, -1}, {{1, 0, 0}, {1, 2, 0}, {1, 0, 3}}},
      {{-1, 3, -1}, {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}}},
      {{-1, -1, 3}, {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}}},
      {{1, 1, 1}, {{1, 0, 0}, {1, 2, 0}, {1, 2, 3}}},
      {{0, 3, 0}, {{1, 0, 0}, {1, 2, 0}, {1, 0, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.gces[0] << " " << c.gces[1] << " " << c.gces[2]);
    std::vector<BYTE> bytes = RestoringFrames(c.gces);
    CRasterImage all;
    ASSERT_TRUE(DecodeBytes(all, bytes, RASTER_FORMAT_GIF, 2, true));
    for (long f = 0; f < 3; ++f) {
      CRasterImage image;
      ASSERT_TRUE(DecodeBytes(image, bytes, RASTER_FORMAT_GIF, f));
      const CRasterImage* kept = all.GetFrame(f);
      ASSERT_NE(kept, nullptr);
      for (long x = 0; x < 3; ++x) {
        EXPECT_EQ(image.GetPixelIndex(x, 0), c.expected[f][x]) << "frame " << f << " x " << x;
        EXPECT_EQ(kept->GetPixelIndex(x, 0), c.expected[f][x]) << "kept frame " << f << " x " << x;
      }
    }
  }
}

namespace gifframes {

using codectest::GifFrameSpec;

// A frame's pixels: index(x, y) for each point, rows from the top.
template <class F>
std::vector<GifPixelType> Pixels(int width, int height, F index) {
  std::vector<GifPixelType> p;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.push_back(static_cast<GifPixelType>(index(x, y)));
  return p;
}

// A screen as a viewer shows it: RGBA, rows from the top, alpha 0 where it is transparent.
using Screen = std::vector<BYTE>;

// What the decoder shows after each frame of GifOfFrames when the first frame either names a
// transparent index or covers the screen: the screen starts transparent; a frame's pixels other
// than its transparent index take their colours from its table (or the global one); "restore to
// background" clears the frame's area of the screen to the first frame's transparent index, that
// is to transparent; "restore to previous" goes back to the screen after the last frame that kept
// its drawing (or to the screen before the first).
std::vector<Screen> Composed(int width, int height, const std::vector<GifColorType>& global,
                             const std::vector<GifFrameSpec>& frames) {
  std::vector<Screen> shown;
  Screen screen(static_cast<size_t>(width) * height * 4, 0);
  Screen saved = screen;
  for (size_t k = 0; k < frames.size(); ++k) {
    if (k > 0 && frames[k - 1].disposal == DISPOSE_BACKGROUND) {
      const GifFrameSpec& cleared = frames[k - 1];
      for (int y = cleared.top; y < cleared.top + cleared.height; ++y)
        std::fill_n(screen.begin() + (static_cast<long>(y) * width + cleared.left) * 4, cleared.width * 4, 0);
    }
    if (k > 0 && frames[k - 1].disposal == DISPOSE_PREVIOUS) screen = saved;
    const GifFrameSpec& f = frames[k];
    const std::vector<GifColorType>& table = f.table.empty() ? global : f.table;
    for (int y = 0; y < f.height; ++y) {
      for (int x = 0; x < f.width; ++x) {
        const int index = f.pixels[static_cast<size_t>(y * f.width + x)];
        if (index == f.transparent) continue;
        BYTE* p = &screen[static_cast<size_t>(((f.top + y) * width + f.left + x) * 4)];
        p[0] = table[static_cast<size_t>(index)].Red;
        p[1] = table[static_cast<size_t>(index)].Green;
        p[2] = table[static_cast<size_t>(index)].Blue;
        p[3] = 255;
      }
    }
    if (f.disposal != DISPOSE_BACKGROUND && f.disposal != DISPOSE_PREVIOUS) saved = screen;
    shown.push_back(screen);
  }
  return shown;
}

// The points of a decoded picture that differ from a screen: a transparent point must be
// transparent there (alpha 0, or the transparent index of an indexed picture), any other must
// have its colour and be opaque.
int Mismatches(const CRasterImage& image, const Screen& screen, int width, int height) {
  int wrong = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const BYTE* want = &screen[static_cast<size_t>((y * width + x) * 4)];
      const long row = height - 1 - y;
      const bool transparent = image.AlphaIsValid()
                                   ? image.AlphaGet(x, row) == 0
                                   : image.IsIndexed() && image.GetPixelIndex(x, row) == image.GetTransIndex();
      if (want[3] == 0) {
        wrong += !transparent;
        continue;
      }
      const RGBQUAD c = image.GetPixelColor(x, row, false);
      wrong += transparent || c.rgbRed != want[0] || c.rgbGreen != want[1] || c.rgbBlue != want[2];
    }
  }
  return wrong;
}

}  // namespace gifframes

// Frames drawn with colour tables that differ from the first frame's are composed in 24-bit
// colour with an alpha layer: a pixel an earlier frame left keeps its colour however a later
// frame's table names its index, and a frame's table larger than the first frame's keeps its
// indices whole. Every frame decoded alone and every kept frame shows what a viewer shows.
// Frames that all draw with one table (a frame's own table the same as the global one) stay
// indexed.
TEST(RasterImageGIF, FramesWithTablesOfTheirOwnComposeInTrueColour) {
  using codectest::GifFrameSpec;
  using gifframes::Pixels;
  const GifColorType black = {0, 0, 0}, blue = {0, 0, 200}, white = {255, 255, 255}, green = {0, 180, 0};
  std::vector<GifColorType> sixteen;
  for (int i = 0; i < 16; ++i) sixteen.push_back({BYTE(i * 16), BYTE(255 - i * 16), BYTE(i * 7)});
  const std::vector<GifColorType> twoColours = {black, blue};
  struct Case {
    const char* name;
    int width, height;
    std::vector<GifColorType> global;
    std::vector<GifFrameSpec> frames;
    bool trueColour;
  };
  const Case cases[] = {
      {"a 1-bit screen and a frame whose table of four has white at index 2",
       16, 8, twoColours,
       {{0, 0, 16, 8, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, {},
         Pixels(16, 8, [](int x, int y) { return (x / 4 + y / 4) % 2; })},
        {4, 0, 8, 8, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, {black, blue, white, green},
         Pixels(8, 8, [](int x, int y) { return (x / 2 + y / 2) % 2 ? 2 : 3; })},
        {0, 0, 4, 4, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, {}, Pixels(4, 4, [](int, int) { return 1; })}},
       true},
      {"tables of their own with transparency and every disposal",
       16, 8, {black, white},
       {{0, 0, 16, 8, DISPOSE_DO_NOT, 0, {}, Pixels(16, 8, [](int x, int y) { return (x + y) % 3 == 0; })},
        {2, 1, 6, 4, DISPOSE_PREVIOUS, 3, {black, blue, white, green},
         Pixels(6, 4, [](int x, int y) { return (x + 2 * y) % 4; })},
        {8, 2, 6, 5, DISPOSE_BACKGROUND, 1, sixteen, Pixels(6, 5, [](int x, int y) { return (x * 3 + y) % 16; })},
        {1, 1, 5, 5, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, {}, Pixels(5, 5, [](int x, int) { return x % 2; })},
        {10, 0, 4, 4, DISPOSE_DO_NOT, 0, {green, white, blue, black},
         Pixels(4, 4, [](int x, int y) { return (x + y) % 4; })}},
       true},
      {"no global table and a first frame over the whole screen",
       8, 6, {},
       {{0, 0, 8, 6, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, {white, blue},
         Pixels(8, 6, [](int x, int) { return x % 2; })},
        {2, 2, 4, 3, DISPOSE_DO_NOT, 1, {green, black}, Pixels(4, 3, [](int x, int y) { return (x + y) % 2; })}},
       true},
      {"a frame whose own table is the global one",
       8, 6, twoColours,
       {{0, 0, 8, 6, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, {}, Pixels(8, 6, [](int x, int) { return x % 2; })},
        {2, 2, 4, 3, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, twoColours,
         Pixels(4, 3, [](int x, int y) { return (x + y + 1) % 2; })}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> bytes = codectest::GifOfFrames(c.width, c.height, c.global, c.frames);
    const std::vector<gifframes::Screen> shown = gifframes::Composed(c.width, c.height, c.global, c.frames);
    const long last = static_cast<long>(c.frames.size()) - 1;
    CRasterImage all;
    ASSERT_TRUE(DecodeBytes(all, bytes, RASTER_FORMAT_GIF, last, true)) << all.GetLastError();
    ASSERT_EQ(all.GetNumFrames(), last + 1);
    EXPECT_EQ(all.GetBpp() == 24, c.trueColour);
    if (c.trueColour) {
      EXPECT_TRUE(all.AlphaIsValid());
      EXPECT_EQ(all.GetTransIndex(), -1);
    }
    for (long f = 0; f <= last; ++f) {
      CRasterImage alone;
      ASSERT_TRUE(DecodeBytes(alone, bytes, RASTER_FORMAT_GIF, f)) << alone.GetLastError();
      EXPECT_EQ(alone.GetBpp() == 24, c.trueColour);
      EXPECT_EQ(gifframes::Mismatches(alone, shown[static_cast<size_t>(f)], c.width, c.height), 0) << "frame " << f;
      const CRasterImage* kept = all.GetFrame(f);
      ASSERT_NE(kept, nullptr);
      EXPECT_EQ(kept->GetFrameDelay(), 10u);
      EXPECT_EQ(gifframes::Mismatches(*kept, shown[static_cast<size_t>(f)], c.width, c.height), 0)
          << "kept frame " << f;
    }
  }
}


// Small frames restored to what was shown before them ("restore to previous") on a large screen
// without a frame that covers it decode with every frame kept, as the same frames kept ("do not
// dispose") or cleared ("restore to background") already did: 16 x 16 frames on 3840 x 2160, and
// a typing animation on 1920 x 1080 whose letters stay ("do not dispose") and whose cursor after
// each is restored away. The picture saved for each restore costs no more than the kept copy of
// a frame, which the kept frames' memory limit holds. Without kept frames the saves and restores
// are still charged to the composing: the last frame alone is refused, as the screens it costs
// are more than the file's data can fill. Whether a save is charged depends on the screen's size
// and on how many saves there are, not on how many frames follow, so a few frames show it.
TEST(RasterImageGIF, RestoringAnimationsDecodeWithEveryFrameKept) {
  using codectest::GifFrameSpec;
  // Sixteen colours, and frames of a few flat areas, as such animations are drawn: their data
  // is a few bytes a frame, so what it can fill does not lift the bound on the composing.
  std::vector<GifColorType> colours;
  for (int i = 0; i < 16; ++i) colours.push_back({BYTE(i * 16), BYTE(255 - i * 16), BYTE(i * 3)});
  auto square = [](int f) { return gifframes::Pixels(16, 16, [f](int x, int) { return x < 8 ? f % 14 + 1 : 15; }); };
  auto smallFrames = [&](int disposal) {
    std::vector<GifFrameSpec> frames;
    for (int f = 0; f < 4; ++f)
      frames.push_back({(f * 373) % 3824, (f * 211) % 2144, 16, 16, disposal, NO_TRANSPARENT_COLOR, {}, square(f)});
    return frames;
  };
  // Each letter at the next place of the line, then the cursor, 4 x 16, beside it.
  std::vector<GifFrameSpec> typing;
  for (int f = 0; f < 12; ++f) {
    const int letter = f / 2, left = 100 + letter * 12, top = 500 + letter % 7;
    if (f % 2 == 0) {
      typing.push_back({left, top, 12, 16, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, {},
                        gifframes::Pixels(12, 16, [f](int x, int y) {
                          return x > 2 && x < 9 && y > 3 ? f % 12 + 2 : 0;
                        })});
    } else {
      typing.push_back({left + 12, top, 4, 16, DISPOSE_PREVIOUS, NO_TRANSPARENT_COLOR, {},
                        gifframes::Pixels(4, 16, [](int, int) { return 1; })});
    }
  }
  struct Case {
    const char* name;
    int width, height;
    std::vector<GifFrameSpec> frames;
    bool lastAloneDecodes;
  };
  const Case cases[] = {
      {"frames restored to the previous picture", 3840, 2160, smallFrames(DISPOSE_PREVIOUS), false},
      {"letters kept, the cursor restored away", 1920, 1080, typing, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> bytes = codectest::GifOfFrames(c.width, c.height, colours, c.frames);
    const long last = static_cast<long>(c.frames.size()) - 1;
    CRasterImage all;
    ASSERT_TRUE(DecodeBytes(all, bytes, RASTER_FORMAT_GIF, last, true)) << all.GetLastError();
    ASSERT_EQ(all.GetNumFrames(), last + 1);
    ASSERT_EQ(all.GetBpp(), 4);
    // The screen as the decoder composes it, as indices with rows from the top: no frame names a
    // transparent index, so the screen starts as the index the graphic control blocks give in
    // its place (255, which the first frame's 16 colours keep as 15).
    std::vector<BYTE> screen(static_cast<size_t>(c.width) * c.height, 15), saved = screen;
    for (long f = 0; f <= last; ++f) {
      const GifFrameSpec& frame = c.frames[static_cast<size_t>(f)];
      if (f > 0 && c.frames[static_cast<size_t>(f - 1)].disposal == DISPOSE_PREVIOUS) screen = saved;
      for (int y = 0; y < frame.height; ++y)
        std::copy_n(frame.pixels.begin() + y * frame.width, frame.width,
                    screen.begin() + static_cast<long>(frame.top + y) * c.width + frame.left);
      if (frame.disposal == DISPOSE_DO_NOT) saved = screen;
      CRasterImage* kept = all.GetFrame(f);
      ASSERT_NE(kept, nullptr) << f;
      // Rows of 4-bit indices, two a byte, the first in the high half.
      int wrongRows = 0;
      std::vector<BYTE> packed(static_cast<size_t>(c.width) / 2);
      for (int y = 0; y < c.height; ++y) {
        const BYTE* row = &screen[static_cast<size_t>(y) * c.width];
        for (size_t i = 0; i < packed.size(); ++i) packed[i] = static_cast<BYTE>(row[2 * i] << 4 | row[2 * i + 1]);
        wrongRows += memcmp(kept->GetBits(static_cast<DWORD>(c.height - 1 - y)), packed.data(), packed.size()) != 0;
      }
      EXPECT_EQ(wrongRows, 0) << "kept frame " << f;
    }
    CRasterImage alone;
    EXPECT_EQ(DecodeBytes(alone, bytes, RASTER_FORMAT_GIF, last), c.lastAloneDecodes) << alone.GetLastError();
    if (!c.lastAloneDecodes) {
      EXPECT_STREQ(alone.GetLastError(), RASTER_DECLARED_SIZE_ERROR);
    }
  }
}


// With every frame kept, the picture, its kept frames and the bytes its caller holds beside them
// (SetCallerBytes: the engine's record of every frame) stay within the memory limit together.
// A screen of an indexed animation is charged at 8 bits a pixel, one composed in 24-bit colour for
// frames with tables of their own at 24 bits and its alpha layer, and an animation composed into
// one true-colour picture keeps no frames, so only its picture is charged; a picture composed
// apart from the frame being drawn is held with that frame's own pixels (4 x 4, or one pixel).
TEST(RasterImageGIF, KeptFramesShareTheMemoryLimitWithTheCaller) {
  using codectest::GifFrameSpec;
  const int width = 640, height = 480;
  const std::vector<GifColorType> global = {{0, 0, 0}, {255, 255, 255}};
  auto frames = [&](bool ownTables) {
    std::vector<GifFrameSpec> f = {
        {0, 0, width, height, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, {},
         gifframes::Pixels(width, height, [](int, int) { return 1; })}};
    for (int k = 1; k < 4; ++k) {
      f.push_back({k * 20, k * 10, 4, 4, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR,
                   ownTables ? std::vector<GifColorType>{{BYTE(k * 50), 0, 0}, {0, BYTE(k * 60), 0}}
                             : std::vector<GifColorType>{},
                   gifframes::Pixels(4, 4, [](int x, int) { return x % 2; })});
    }
    return f;
  };
  const uint64_t row8 = (width * 8 + 31) / 32 * 4, row24 = (width * 24 + 31) / 32 * 4;
  struct Case {
    const char* name;
    std::vector<BYTE> file;
    uint64_t held;  // the picture and its kept frames
  };
  const Case cases[] = {
      {"one table", codectest::GifOfFrames(width, height, global, frames(false)), 5 * row8 * height},
      {"tables of their own", codectest::GifOfFrames(width, height, global, frames(true)),
       5 * (row24 * height + static_cast<uint64_t>(width) * height) + 4 * 4},
      {"one true-colour picture", codectest::OnePixelFramesWithOwnTables(width, height, 4), row24 * height + 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint64_t more : {0, 1}) {
      std::vector<BYTE> bytes = c.file;
      CRasterImage image;
      image.SetCallerBytes(RASTER_MAX_MEMORY - c.held + more);
      const bool decodes = DecodeBytes(image, bytes, RASTER_FORMAT_GIF, 3, true);
      EXPECT_EQ(decodes, more == 0) << image.GetLastError();
      EXPECT_EQ(image.GetNumFrames(), 4);
      if (!decodes) {
        EXPECT_STREQ(image.GetLastError(), "IMAGE_MAX_MEMORY exceeded");
        EXPECT_FALSE(image.IsValid());
        EXPECT_EQ(image.GetFrame(0), nullptr);
      }
    }
  }
}

}  // namespace
