#include "engine/ImageRecord.h"

#include <new>

#include "engine/AlphaRuns.h"

void DropImageRuns(ImageRecord* image) {
  if (image == nullptr) return;
  delete image->alphaRuns;
  image->alphaRuns = nullptr;
}

bool LearnImageRuns(ImageRecord* image) {
  if (image == nullptr) return false;
  DropImageRuns(image);
  if (IsPalettised(*image) || (image->flags & IMGFLAG_ALPHA) == 0 || image->pixels == nullptr ||
      image->width == 0 || image->height == 0) {
    return true;
  }
  const uint32_t frames = image->frameCount ? image->frameCount : 1;
  const uint64_t rows = static_cast<uint64_t>(image->height) * frames;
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
