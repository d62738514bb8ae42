#pragma once

#include <cstdint>

#include "engine/pictures/ImageRecord.h"

// A 32-bit B, G, R, A pixel surface as the draw routines receive it.
struct PixelSurface {
  // width x height pixels, rows top to bottom.
  uint32_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  // Only the window capture of the background sets it; draw routines do not read it.
  int32_t bytesPerPixel = 0;
  uint32_t colorKey = DEFAULT_KEY_COLOR;
  // When set, draws change only the pixels inside [clipLeft, clipRight) x [clipTop, clipBottom)
  // (surface coordinates): the screen draws a frame area by area into a picture whose other
  // pixels are already shown and must stay as they are.
  bool clipped = false;
  int32_t clipLeft = 0;
  int32_t clipTop = 0;
  int32_t clipRight = 0;
  int32_t clipBottom = 0;
};
