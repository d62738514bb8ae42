/*
 * Sets a picture's key colour and keeps its learnt alpha runs in step with its pixels.
 * ApplyImageKey marks the key through the nearest palette index or through the alpha byte of
 * 32-bit pixels, then calls LearnImageRuns. LearnImageRuns frees the old runs through
 * DropImageRuns and learns new ones only for 32-bit pictures with an alpha channel.
 */
#include "engine/pictures/ImageRecord.h"

#include <cstddef>
#include <new>

#include "engine/pictures/AlphaRuns.h"
#include "engine/pictures/ColorPalette.h"

void ApplyImageKey(ImageRecord& image, uint32_t keyColor) {
  if (image.pixels == nullptr) return;
  const uint32_t frames = image.frameCount ? image.frameCount : 1;
  // A frameCount of 0 counts as one frame; e.g. 10x4 with 3 frames gives 120 pixels.
  const size_t count = static_cast<size_t>(image.width) * image.height * frames;
  if (IsPalettised(image)) {
    image.flags |= IMGFLAG_TRANSPARENT;
    ColorPalette palette;
    palette.Set(image.palette, image.paletteEntries, "");
    image.transparent = palette.FindNearest(keyColor);
    // Alpha is rewritten only when the buffer holds two bytes for every pixel of every frame.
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
    // The key is 0x00BBGGRR while pixels are stored B, G, R, A, so its bytes are split out to
    // compare.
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
  // The key changed the alpha, so the runs the picture learnt at its load are learnt again.
  LearnImageRuns(&image);
}

void DropImageRuns(ImageRecord* image) {
  if (image == nullptr) return;
  delete image->alphaRuns;
  image->alphaRuns = nullptr;
}

bool LearnImageRuns(ImageRecord* image) {
  if (image == nullptr) return false;
  // Dropping first leaves a picture that no longer qualifies with no runs.
  DropImageRuns(image);
  if (IsPalettised(*image) || (image->flags & IMGFLAG_ALPHA) == 0 || image->pixels == nullptr ||
      image->width == 0 || image->height == 0) {
    return true;
  }
  const uint32_t frames = image->frameCount ? image->frameCount : 1;
  const uint64_t rows = static_cast<uint64_t>(image->height) * frames;
  // The result is still true here, with no runs, when the buffer is short or the row count does
  // not fit Learn's int.
  if (rows * image->width * 4 > image->bufferSize || rows > 0x7fffffff) return true;
  AlphaRuns* runs = new (std::nothrow) AlphaRuns;
  if (runs == nullptr) return false;
  try {
    runs->Learn(reinterpret_cast<const uint32_t*>(image->pixels), image->width, static_cast<int>(rows));
  } catch (const std::bad_alloc&) {
    delete runs;
    return false;
  }
  image->alphaRuns = runs;
  return true;
}
