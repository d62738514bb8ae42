// Animations written by giflib for the tests: full-screen frames over a global table of 256
// colours, each frame kept ("do not dispose"), whose bands move from frame to frame; and
// animations of frames given one by one, each with its place, disposal, transparency and
// optionally a colour table of its own.
#pragma once

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/base/WinTypes.h"

namespace codectest {

// The palette index of a frame's pixel, and the colour of an index.
inline BYTE FrameIndex(long x, long y, long frame) { return static_cast<BYTE>((x >> 4) + (y >> 4) * 3 + frame * 7); }
inline GifColorType FrameColour(int index) {
  return {static_cast<GifByteType>(index), static_cast<GifByteType>(255 - index), static_cast<GifByteType>(index * 3)};
}

inline int AppendGif(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<std::vector<BYTE>*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

// `delay` is each frame's delay in hundredths of a second.
inline std::vector<BYTE> GifAnimation(int width, int height, int frames, int delay = 5) {
  std::vector<BYTE> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendGif, &error);
  EXPECT_NE(gif, nullptr);
  if (!gif) return out;
  EGifSetGifVersion(gif, true);
  GifColorType colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = FrameColour(i);
  ColorMapObject* map = GifMakeMapObject(256, colours);
  EXPECT_EQ(EGifPutScreenDesc(gif, width, height, 8, 0, map), GIF_OK);
  std::vector<GifPixelType> row(static_cast<size_t>(width));
  for (int f = 0; f < frames; ++f) {
    GraphicsControlBlock gcb = {DISPOSE_DO_NOT, false, delay, NO_TRANSPARENT_COLOR};
    GifByteType extension[4];
    const size_t n = EGifGCBToExtension(&gcb, extension);
    EXPECT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), extension), GIF_OK);
    EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr), GIF_OK);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) row[static_cast<size_t>(x)] = FrameIndex(x, y, f);
      EXPECT_EQ(EGifPutLine(gif, row.data(), width), GIF_OK);
    }
  }
  EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
  GifFreeMapObject(map);
  return out;
}

// One frame of GifOfFrames.
struct GifFrameSpec {
  int left, top, width, height;
  int disposal;     // DISPOSE_DO_NOT, DISPOSE_BACKGROUND, DISPOSE_PREVIOUS
  int transparent;  // an index, or NO_TRANSPARENT_COLOR
  // The frame's own colour table (a power of two entries); empty: the global table.
  std::vector<GifColorType> table;
  // width x height indices, rows from the top.
  std::vector<GifPixelType> pixels;
};

// An animation of the frames on a screen of width x height with the global table (a power of two
// entries; empty: none). Each frame has a graphic control block with a delay of 10.
inline std::vector<BYTE> GifOfFrames(int width, int height, const std::vector<GifColorType>& global,
                                     const std::vector<GifFrameSpec>& frames) {
  std::vector<BYTE> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendGif, &error);
  EXPECT_NE(gif, nullptr);
  if (!gif) return out;
  EGifSetGifVersion(gif, true);
  ColorMapObject* map = global.empty() ? nullptr : GifMakeMapObject(static_cast<int>(global.size()), global.data());
  EXPECT_EQ(EGifPutScreenDesc(gif, width, height, 8, 0, map), GIF_OK);
  for (const GifFrameSpec& f : frames) {
    GraphicsControlBlock gcb = {f.disposal, false, 10, f.transparent};
    GifByteType extension[4];
    const size_t n = EGifGCBToExtension(&gcb, extension);
    EXPECT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), extension), GIF_OK);
    ColorMapObject* local =
        f.table.empty() ? nullptr : GifMakeMapObject(static_cast<int>(f.table.size()), f.table.data());
    // giflib keeps a copy of the last frame's own table and forgets it, unfreed, when a frame
    // without one follows.
    if (!local && gif->Image.ColorMap) {
      GifFreeMapObject(gif->Image.ColorMap);
      gif->Image.ColorMap = nullptr;
    }
    EXPECT_EQ(EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, false, local), GIF_OK);
    std::vector<GifPixelType> row(static_cast<size_t>(f.width));
    for (int y = 0; y < f.height; ++y) {
      std::copy_n(f.pixels.begin() + static_cast<long>(y) * f.width, f.width, row.begin());
      EXPECT_EQ(EGifPutLine(gif, row.data(), f.width), GIF_OK);
    }
    if (local) GifFreeMapObject(local);
  }
  EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
  if (map) GifFreeMapObject(map);
  return out;
}

}  // namespace codectest
