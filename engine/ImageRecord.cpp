/*
 * Turns a key colour transparent in an image. A palettised image takes the palette index nearest
 * the key as its transparent value, and its alpha bytes change only if it has alpha. Any other
 * image must hold 4 bytes per pixel; its key pixels get alpha 0 and its other zero-alpha pixels
 * get 255.
 */
#include "engine/ImageRecord.h"

#include <cstddef>

#include "engine/ColorPalette.h"

void ApplyImageKey(ImageRecord& image, uint32_t keyColor) {
  if (image.pixels == nullptr) return;
  // A frameCount of 0 counts as one frame.
  const uint32_t frames = image.frameCount ? image.frameCount : 1;
  const size_t count = static_cast<size_t>(image.width) * image.height * frames;
  if (IsPalettised(image)) {
    image.flags |= IMGFLAG_TRANSPARENT;
    ColorPalette palette;
    palette.Set(image.palette, image.paletteEntries, "");
    image.transparent = palette.FindNearest(keyColor);
    // Pixels here are an index byte followed by an alpha byte; the loop runs only when the buffer
    // holds every pixel.
    if ((image.flags & IMGFLAG_ALPHA) && image.bufferSize >= count * 2) {
      for (size_t i = 0; i < count; ++i) {
        uint8_t* px = image.pixels + i * 2;
        if (px[0] == image.transparent) {
          px[1] = 0;
        } else if (px[1] == 0) {
          px[1] = 255;
        }
      }
    }
  } else if (image.bufferSize >= count * 4) {
    image.flags |= IMGFLAG_TRANSPARENT | IMGFLAG_ALPHA;
    image.transparent = keyColor;
    // The key holds red in its low byte, while pixels are stored B, G, R, A: for example, key
    // 0x00FF00FF gives r=0xFF, g=0 and b=0xFF.
    const uint8_t r = keyColor & 0xff;
    const uint8_t g = (keyColor >> 8) & 0xff;
    const uint8_t b = (keyColor >> 16) & 0xff;
    for (size_t i = 0; i < count; ++i) {
      uint8_t* px = image.pixels + i * 4;
      if (px[0] == b && px[1] == g && px[2] == r) {
        px[3] = 0;
      } else if (px[3] == 0) {
        px[3] = 255;
      }
    }
  }
}
