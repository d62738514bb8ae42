// Large well-formed pictures made at test time for the image library's tests and the engine's:
// a stored 24-bit BMP of a gradient, run-length BMPs written code by code beside the picture the
// codes draw, and GIF animations written by giflib beside the frames a viewer shows.
#pragma once

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "image/RasterImage.h"
#include "platform/base/WinTypes.h"
#include "tests/image/GifWriter.h"

namespace codectest {

using Bytes = std::vector<BYTE>;

inline void PutLE16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<BYTE>(v);
  b[at + 1] = static_cast<BYTE>(v >> 8);
}

inline void PutLE32(Bytes& b, size_t at, uint32_t v) {
  PutLE16(b, at, v & 0xFFFF);
  PutLE16(b, at + 2, v >> 16);
}

// The colour of the gradient's pixel at column x of row y from the top, as B, G, R.
inline void Gradient(long x, long y, BYTE* bgr) {
  bgr[0] = static_cast<BYTE>(x * 3 + y);
  bgr[1] = static_cast<BYTE>(x ^ y);
  bgr[2] = static_cast<BYTE>((x * y) >> 4);
}

// A 24-bit BMP of the gradient as Windows stores it: bottom row first, rows padded to four
// bytes. `rows` of the height are written (all of them by default).
inline Bytes Bmp24(long width, long height, long rows = -1) {
  const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t(3);
  Bytes b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  PutLE32(b, 2, static_cast<uint32_t>(54 + stride * height));
  PutLE32(b, 10, 54);
  PutLE32(b, 14, 40);
  PutLE32(b, 18, static_cast<uint32_t>(width));
  PutLE32(b, 22, static_cast<uint32_t>(height));
  PutLE16(b, 26, 1);
  PutLE16(b, 28, 24);
  if (rows < 0) rows = height;
  b.resize(54 + stride * rows, 0);
  for (long y = 0; y < rows; ++y) {
    BYTE* row = b.data() + 54 + stride * y;
    for (long x = 0; x < width; ++x) Gradient(x, height - 1 - y, row + 3 * x);
  }
  return b;
}

// The colour of a palette index in the pictures below, as R, G, B.
inline void IndexColour(int index, BYTE* rgb) {
  rgb[0] = static_cast<BYTE>(index);
  rgb[1] = static_cast<BYTE>(255 - index);
  rgb[2] = static_cast<BYTE>(index * 3);
}

// A run-length BMP (RLE8, or RLE4 with `bits` 4) written code by code. Beside the codes the
// writer keeps the picture they draw, one palette index a pixel in the file's row order (row 0
// the file's first row), moving its own cursor as the format says: a run writes from the cursor
// on, an end of line goes to the start of the next row, a delta moves right and down, and what
// no code writes stays index 0. RLE4 deltas move whole bytes, so the writer's are even.
class RleBmpWriter {
 public:
  RleBmpWriter(long width, long height, int bits)
      : m_width(width), m_height(height), m_bits(bits), m_pixels(static_cast<size_t>(width) * height, 0) {}

  long X() const { return m_x; }
  long Row() const { return m_row; }

  // `count` pixels from the cursor on: RLE8 repeats `a`; RLE4 alternates `a` and `b`.
  void Run(int count, BYTE a, BYTE b) {
    m_codes.push_back(static_cast<BYTE>(count));
    m_codes.push_back(m_bits == 8 ? a : static_cast<BYTE>((a << 4) | (b & 0x0F)));
    for (int i = 0; i < count; ++i) Put(m_bits == 8 || i % 2 == 0 ? a : b);
  }
  void EndOfLine() {
    m_codes.insert(m_codes.end(), {0, 0});
    m_x = 0;
    ++m_row;
  }
  void Delta(int dx, int dy) {
    EXPECT_TRUE(m_bits == 8 || dx % 2 == 0);
    m_codes.insert(m_codes.end(), {0, 2, static_cast<BYTE>(dx), static_cast<BYTE>(dy)});
    m_x += dx;
    m_row += dy;
  }
  void EndOfBitmap() { m_codes.insert(m_codes.end(), {0, 1}); }

  // The file: file header, information header (a negative height for a top-down file), the
  // palette of 2^bits colours of IndexColour, then the codes.
  Bytes File(bool topDown = false) const {
    const uint32_t colours = 1u << m_bits;
    const uint32_t offset = 54 + colours * 4;
    Bytes b(offset, 0);
    b[0] = 'B';
    b[1] = 'M';
    PutLE32(b, 2, static_cast<uint32_t>(offset + m_codes.size()));
    PutLE32(b, 10, offset);
    PutLE32(b, 14, 40);
    PutLE32(b, 18, static_cast<uint32_t>(m_width));
    PutLE32(b, 22, static_cast<uint32_t>(topDown ? -m_height : m_height));
    PutLE16(b, 26, 1);
    PutLE16(b, 28, static_cast<uint32_t>(m_bits));
    PutLE32(b, 30, m_bits == 8 ? 1 : 2);
    PutLE32(b, 34, static_cast<uint32_t>(m_codes.size()));
    PutLE32(b, 46, colours);
    for (uint32_t i = 0; i < colours; ++i) {
      BYTE rgb[3];
      IndexColour(static_cast<int>(i), rgb);
      b[54 + 4 * i] = rgb[2];
      b[54 + 4 * i + 1] = rgb[1];
      b[54 + 4 * i + 2] = rgb[0];
    }
    b.insert(b.end(), m_codes.begin(), m_codes.end());
    return b;
  }

  // The palette index the codes drew at column x of the file's row `row`.
  BYTE Index(long x, long row) const { return m_pixels[static_cast<size_t>(row) * m_width + x]; }

 private:
  void Put(BYTE index) {
    if (m_x < m_width && m_row < m_height) m_pixels[static_cast<size_t>(m_row) * m_width + m_x] = index;
    ++m_x;
  }

  long m_width, m_height;
  int m_bits;
  long m_x = 0, m_row = 0;
  Bytes m_codes;
  Bytes m_pixels;
};

// Rows that end early: row r runs (r * 7) % 255 + 1 pixels of one index (two alternating ones
// for RLE4) and ends its line; the rest of every row is left. Four bytes a row.
inline RleBmpWriter RowsEndingEarly(long width, long height, int bits) {
  RleBmpWriter w(width, height, bits);
  const int top = bits == 8 ? 255 : 15;
  for (long r = 0; r < height; ++r) {
    w.Run(static_cast<int>((r * 7) % 255 + 1), static_cast<BYTE>(r % top + 1), static_cast<BYTE>((r + 5) % top + 1));
    w.EndOfLine();
  }
  w.EndOfBitmap();
  return w;
}

// Short runs strewn over the picture by delta jumps down and across (an end of line where a
// run would pass the row's end), then the end of the bitmap: most of the picture is left.
inline RleBmpWriter DrawnWithDeltas(long width, long height, int bits) {
  RleBmpWriter w(width, height, bits);
  const int top = bits == 8 ? 255 : 15;
  for (int k = 0; w.Row() + 20 < height; ++k) {
    w.Run(40, static_cast<BYTE>(k % top + 1), static_cast<BYTE>((k + 3) % top + 1));
    if (w.X() + 40 + 120 > width) {
      w.EndOfLine();
    } else {
      w.Delta(120, 19);
    }
  }
  w.EndOfBitmap();
  return w;
}

// Every pixel of an image decoded from a run-length writer's file against what its codes drew.
inline void ExpectRlePixels(CRasterImage& image, const RleBmpWriter& w, long width, long height, bool topDown) {
  ASSERT_EQ(image.GetWidth(), static_cast<DWORD>(width));
  ASSERT_EQ(image.GetHeight(), static_cast<DWORD>(height));
  const WORD bpp = image.GetBpp();
  Bytes want(image.GetEffectiveWidth());
  for (long row = 0; row < height; ++row) {
    std::fill(want.begin(), want.end(), 0);
    for (long x = 0; x < width; ++x) {
      const BYTE index = w.Index(x, row);
      if (bpp == 8) {
        want[static_cast<size_t>(x)] = index;
      } else {
        want[static_cast<size_t>(x / 2)] |= static_cast<BYTE>(x % 2 ? index : index << 4);
      }
    }
    const DWORD y = static_cast<DWORD>(topDown ? height - 1 - row : row);
    ASSERT_EQ(memcmp(image.GetBits(y), want.data(), static_cast<size_t>((width * bpp + 7) / 8)), 0) << "file row " << row;
  }
}

// An animation of a plain first frame over the whole screen (index 1), then `frames` - 1 frames
// of 8 x 8 pixels (frame f of index f + 1). The first frame is kept ("do not dispose"); each
// later one is disposed of by `disposal`: kept, so that each is composed over the ones before,
// its area cleared to the background after it is shown, or restored to the plain first frame. With
// `transparent` (an index, or NO_TRANSPARENT_COLOR) every frame names that index transparent,
// and the background is that index. The screen is width x height; the global table holds
// IndexColour's 256 colours.
inline GifColorType GifIndexColour(int index) {
  BYTE rgb[3];
  IndexColour(index, rgb);
  return {rgb[0], rgb[1], rgb[2]};
}

// Where frame f > 0 of SmallFramesAnimation lies: its left and top.
inline long SmallFrameLeft(long f, long width) { return (f * 37) % (width - 8); }
inline long SmallFrameTop(long f, long height) { return (f * 23) % (height - 8); }

inline Bytes SmallFramesAnimation(int width, int height, int frames, int disposal = DISPOSE_DO_NOT,
                                  int transparent = NO_TRANSPARENT_COLOR) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendGif, &error);
  EXPECT_NE(gif, nullptr);
  if (!gif) return out;
  EGifSetGifVersion(gif, true);
  GifColorType colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = GifIndexColour(i);
  ColorMapObject* map = GifMakeMapObject(256, colours);
  EXPECT_EQ(EGifPutScreenDesc(gif, width, height, 8, 0, map), GIF_OK);
  std::vector<GifPixelType> row(static_cast<size_t>(width), 1);
  for (int f = 0; f < frames; ++f) {
    GraphicsControlBlock gcb = {f == 0 ? DISPOSE_DO_NOT : disposal, false, 3 + f, transparent};
    GifByteType extension[4];
    const size_t n = EGifGCBToExtension(&gcb, extension);
    EXPECT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), extension), GIF_OK);
    const int w = f == 0 ? width : 8, h = f == 0 ? height : 8;
    const int left = f == 0 ? 0 : static_cast<int>(SmallFrameLeft(f, width));
    const int top = f == 0 ? 0 : static_cast<int>(SmallFrameTop(f, height));
    std::fill(row.begin(), row.end(), static_cast<GifPixelType>(f + 1));
    EXPECT_EQ(EGifPutImageDesc(gif, left, top, w, h, false, nullptr), GIF_OK);
    for (int y = 0; y < h; ++y) EXPECT_EQ(EGifPutLine(gif, row.data(), w), GIF_OK);
  }
  EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
  GifFreeMapObject(map);
  return out;
}

// What frame `frame` of SmallFramesAnimation shows, drawn into `screen` (width x height indices,
// rows from the top) over what it showed of frame - 1; frame 0 fills it. `disposal` and
// `background` (the index a cleared area is filled with) are those of the animation.
inline void DrawSmallFrame(Bytes& screen, long frame, long width, long height, int disposal = DISPOSE_DO_NOT,
                           BYTE background = 0) {
  if (frame == 0) {
    screen.assign(static_cast<size_t>(width) * height, 1);
    return;
  }
  // Frame 1 is drawn over the first frame, which is kept; a later one over what the frame
  // before it left.
  if (frame > 1 && disposal == DISPOSE_BACKGROUND) {
    const long clearedLeft = SmallFrameLeft(frame - 1, width), clearedTop = SmallFrameTop(frame - 1, height);
    for (long y = clearedTop; y < clearedTop + 8; ++y)
      std::fill_n(screen.begin() + static_cast<long>(y * width + clearedLeft), 8, background);
  }
  if (frame > 1 && disposal == DISPOSE_PREVIOUS) std::fill(screen.begin(), screen.end(), 1);
  const long left = SmallFrameLeft(frame, width), top = SmallFrameTop(frame, height);
  for (long y = top; y < top + 8; ++y) {
    std::fill_n(screen.begin() + static_cast<long>(y * width + left), 8, static_cast<BYTE>(frame + 1));
  }
}

// One frame of 16 x 16 pixels (index (x + y) % 30 + 1) at (left, top) on a screen of
// width x height, which the background (index 0) fills. The global table holds 32 colours.
inline Bytes OneSmallFrameOnAScreen(int width, int height, int left, int top) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendGif, &error);
  EXPECT_NE(gif, nullptr);
  if (!gif) return out;
  EGifSetGifVersion(gif, true);
  GifColorType colours[32];
  for (int i = 0; i < 32; ++i) colours[i] = GifIndexColour(i);
  ColorMapObject* map = GifMakeMapObject(32, colours);
  EXPECT_EQ(EGifPutScreenDesc(gif, width, height, 5, 0, map), GIF_OK);
  EXPECT_EQ(EGifPutImageDesc(gif, left, top, 16, 16, false, nullptr), GIF_OK);
  GifPixelType row[16];
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) row[x] = static_cast<GifPixelType>((x + y) % 30 + 1);
    EXPECT_EQ(EGifPutLine(gif, row, 16), GIF_OK);
  }
  EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
  GifFreeMapObject(map);
  return out;
}

// An animation without a global colour table whose first frame is smaller than the screen both
// ways, which the image library composes into one true-colour picture: `frames` frames of
// 32 x 32 pixels on a screen of width x height, frame f at (40 f, 30 f) with a local table of
// four colours of its own and pixel (x, y) of index (x / 8 + y / 8 + f) % 4.
inline Bytes TrueColourAnimation(int width, int height, int frames) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendGif, &error);
  EXPECT_NE(gif, nullptr);
  if (!gif) return out;
  EGifSetGifVersion(gif, true);
  EXPECT_EQ(EGifPutScreenDesc(gif, width, height, 8, 0, nullptr), GIF_OK);
  for (int f = 0; f < frames; ++f) {
    GifColorType colours[4];
    for (int i = 0; i < 4; ++i) {
      colours[i] = {static_cast<GifByteType>(20 * f + 40 * i), static_cast<GifByteType>(200 - 30 * f),
                    static_cast<GifByteType>(17 * i + 5 * f)};
    }
    ColorMapObject* map = GifMakeMapObject(4, colours);
    GraphicsControlBlock gcb = {DISPOSE_DO_NOT, false, 10, NO_TRANSPARENT_COLOR};
    GifByteType extension[4];
    const size_t n = EGifGCBToExtension(&gcb, extension);
    EXPECT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), extension), GIF_OK);
    EXPECT_EQ(EGifPutImageDesc(gif, 40 * f, 30 * f, 32, 32, false, map), GIF_OK);
    GifPixelType row[32];
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) row[x] = static_cast<GifPixelType>((x / 8 + y / 8 + f) % 4);
      EXPECT_EQ(EGifPutLine(gif, row, 32), GIF_OK);
    }
    GifFreeMapObject(map);
  }
  EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
  return out;
}

}  // namespace codectest
