// Animations written by giflib for the tests: full-screen frames over a global table of 256
// colours, each frame kept ("do not dispose"), whose bands move from frame to frame.
#pragma once

#include <gif_lib.h>
#include <gtest/gtest.h>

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

}  // namespace codectest
