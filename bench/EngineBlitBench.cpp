// The engine's blit family on a 32 x 32 sprite, a 64 x 96 tile and a 1024 x 768 background,
// beside pixman's equivalent operations (over, scaled over, rotated over) and memcpy in the same
// run, and one full frame of a table-like scene. Rates are source megapixels per second ("MP/s");
// the scene reports frames per second ("fps").
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "engine/pictures/AlphaRuns.h"
#include "engine/pictures/BlitFamily.h"
#include "engine/pictures/DrawDispatcher.h"
#include "engine/pictures/ImageRecord.h"
#include "engine/screen/Screen.h"
#include "platform/gdi/Gdi.h"
#include "bench/SpritePictures.h"

namespace {

struct Size {
  int w, h;
};
// The three sizes each benchmark can run at. state.range(0) indexes this array, so DenseRange(0,
// 2) covers all three sizes and DenseRange(0, 1) covers only the 32 x 32 sprite and the 64 x 96
// tile.
const Size SIZES[] = {{32, 32}, {64, 96}, {1024, 768}};

// Source pictures in every format with varied alpha and a key index, and a palette.
struct Sources {
  // One 32-bit pixel per source pixel, with alpha in the top byte (bits 24 to 31), as the
  // keyed-copy mask builders below read it.
  std::vector<uint32_t> rgba;
  // Two bytes per pixel: an index at the even offset and the pixel's alpha at the odd one.
  std::vector<uint8_t> palAlpha;
  // One index byte per pixel.
  std::vector<uint8_t> pal;
  // 768 random bytes, shared by every palette member.
  std::vector<uint8_t> palette;
  int w, h;
  explicit Sources(Size s) : w(s.w), h(s.h) {
    // A fixed seed makes every run, and every member at a given size, read the same pixels, so
    // their rates compare.
    std::mt19937 rng(7);
    const size_t n = static_cast<size_t>(w) * h;
    rgba.resize(n);
    palAlpha.resize(n * 2);
    pal.resize(n);
    palette.resize(768);
    for (auto& b : palette) b = static_cast<uint8_t>(rng());
    for (size_t i = 0; i < n; ++i) {
      // Every seventh pixel gets alpha 0, other multiples of three get 255, and the rest get a
      // random alpha. The check for 7 comes first: i = 0 and i = 21 give 0, i = 3 gives 255, and i
      // = 4 is random.
      const uint32_t a = (i % 7 == 0) ? 0 : ((i % 3 == 0) ? 255 : rng() & 0xff);
      rgba[i] = (a << 24) | (rng() & 0xffffff);
      // The index is drawn from 1 to 250 and is never 0, so a palAlpha pixel is transparent only
      // through its alpha byte.
      palAlpha[2 * i] = static_cast<uint8_t>(rng() % 250 + 1);
      palAlpha[2 * i + 1] = static_cast<uint8_t>(a);
      // Index 0 falls on every eleventh pixel (i = 0, 11, 22, ...). Every other pixel takes 1 to
      // 250.
      pal[i] = static_cast<uint8_t>(i % 11 == 0 ? 0 : rng() % 250 + 1);
    }
  }
};

// A row-major destination whose stride equals its width. It is filled once with a constant and
// never reset, so later iterations blend onto the results of earlier ones.
struct Dest {
  std::vector<uint32_t> pixels;
  int w, h;
  Dest(int width, int height) : pixels(static_cast<size_t>(width) * height, 0xff204060u),
                                w(width), h(height) {}
  // The clip rectangle handed to every engine blit: the whole destination.
  RECT All() const { return RECT{0, 0, w, h}; }
};

// Counts pixels times iterations in millions. kIsRate then divides by elapsed time, giving MP/s.
// Example: a 32 x 32 source is 1024 pixels; 1,000,000 iterations in one second report 1024 MP/s.
void SetRate(benchmark::State& state, int64_t pixels) {
  state.counters["MP/s"] = benchmark::Counter(
      static_cast<double>(pixels) * static_cast<double>(state.iterations()) / 1e6,
      benchmark::Counter::kIsRate);
}

using BlitFn = std::function<void(Dest&, const Sources&)>;

// In degrees. The pixman rotation converts it to radians itself.
constexpr double ANGLE = 30.0;
// The back colour passed to every engine blit here, the same value the dispatcher draws receive.
constexpr uint32_t NOBACK = DEFAULT_KEY_COLOR;

// Each member with the opacity and back colour of its common use.
const std::vector<std::pair<const char*, BlitFn>>& Members() {
  // Built once, on the first call. The registration loop and BM_EngineBlit index this same vector,
  // so an entry's position is its member index and fixes which name runs which lambda.
  static const std::vector<std::pair<const char*, BlitFn>> members = {
      {"PalAlpha", [](Dest& d, const Sources& s) {
         // Entries differ only in the function called, the source buffer read (palAlpha, pal or
         // rgba), whether a palette and ANGLE are passed, and the opacity.
         BlitImagePalAlpha(d.pixels.data(), 0, 0, d.w, d.h, d.All(), s.palAlpha.data(), 0, 0, s.w,
                           s.h, s.w, s.h, 0, s.palette.data(), 1.0, NOBACK);
       }},
      {"PalAlphaOnOpaque", [](Dest& d, const Sources& s) {
         BlitImagePalAlphaOnOpaque(d.pixels.data(), 0, 0, d.w, d.h, d.All(), s.palAlpha.data(), 0,
                                   0, s.w, s.h, s.w, s.h, 0, s.palette.data(), 1.0, NOBACK);
       }},
      {"Pal", [](Dest& d, const Sources& s) {
         BlitImagePal(d.pixels.data(), 0, 0, d.w, d.h, d.All(), s.pal.data(), 0, 0, s.w, s.h, s.w,
                      s.h, 0, s.palette.data(), 1.0, NOBACK);
       }},
      {"RgbaAlpha", [](Dest& d, const Sources& s) {
         BlitImageRgbaAlpha(d.pixels.data(), 0, 0, d.w, d.h, d.All(), s.rgba.data(), 0, 0, s.w,
                            s.h, s.w, s.h, 1.0, NOBACK);
       }},
      {"RgbaAlphaHalf", [](Dest& d, const Sources& s) {
         // Same call as RgbaAlpha but with opacity 0.5, so the two rates side by side show what an
         // opacity below 1.0 costs.
         BlitImageRgbaAlpha(d.pixels.data(), 0, 0, d.w, d.h, d.All(), s.rgba.data(), 0, 0, s.w,
                            s.h, s.w, s.h, 0.5, NOBACK);
       }},
      {"RgbaAlphaOnOpaque", [](Dest& d, const Sources& s) {
         BlitImageRgbaAlphaOnOpaque(d.pixels.data(), 0, 0, d.w, d.h, d.All(), s.rgba.data(), 0, 0,
                                    s.w, s.h, s.w, s.h, 1.0, NOBACK);
       }},
      {"Rgba", [](Dest& d, const Sources& s) {
         BlitImageRgba(d.pixels.data(), 0, 0, d.w, d.h, d.All(), s.rgba.data(), 0, 0, s.w, s.h,
                       s.w, s.h, 1.0, NOBACK);
       }},
      {"RgbaCopy", [](Dest& d, const Sources& s) {
         BlitImageRgbaCopy(d.pixels.data(), 0, 0, d.w, d.h, d.All(), s.rgba.data(), 0, 0, s.w,
                           s.h, s.w, s.h, 1.0, NOBACK);
       }},
      {"RotatedPalAlpha", [](Dest& d, const Sources& s) {
         // Rotated, Smooth and Silhouette entries pass ANGLE. BM_EngineBlit recognises them by
         // name prefix and gives them a square destination.
         BlitImageRotatedPalAlpha(d.pixels.data(), 0, 0, d.w, d.h, d.All(), s.palAlpha.data(), 0,
                                  0, s.w, s.h, s.w, s.h, 0, s.palette.data(), ANGLE, 1.0, NOBACK);
       }},
      {"RotatedPal", [](Dest& d, const Sources& s) {
         BlitImageRotatedPal(d.pixels.data(), 0, 0, d.w, d.h, d.All(), s.pal.data(), 0, 0, s.w,
                             s.h, s.w, s.h, 0, s.palette.data(), ANGLE, 1.0, NOBACK);
       }},
      {"RotatedRgbaAlpha", [](Dest& d, const Sources& s) {
         BlitImageRotatedRgbaAlpha(d.pixels.data(), 0, 0, d.w, d.h, d.All(), s.rgba.data(), 0, 0,
                                   s.w, s.h, s.w, s.h, ANGLE, 1.0, NOBACK);
       }},
      {"RotatedRgba", [](Dest& d, const Sources& s) {
         BlitImageRotatedRgba(d.pixels.data(), 0, 0, d.w, d.h, d.All(), s.rgba.data(), 0, 0, s.w,
                              s.h, s.w, s.h, ANGLE, 1.0, NOBACK);
       }},
      {"SmoothPalAlpha", [](Dest& d, const Sources& s) {
         // The Smooth entries pass no separate 0 before the palette, unlike the Rotated palette
         // entries.
         BlitImageSmoothPalAlpha(d.pixels.data(), 0, 0, d.w, d.h, d.All(), s.palAlpha.data(), 0, 0,
                                 s.w, s.h, s.w, s.h, s.palette.data(), ANGLE, 1.0, NOBACK);
       }},
      {"SmoothPal", [](Dest& d, const Sources& s) {
         BlitImageSmoothPal(d.pixels.data(), 0, 0, d.w, d.h, d.All(), s.pal.data(), 0, 0, s.w, s.h,
                            s.w, s.h, s.palette.data(), ANGLE, 1.0, NOBACK);
       }},
      {"SmoothRgba", [](Dest& d, const Sources& s) {
         BlitImageSmoothRgba(d.pixels.data(), 0, 0, d.w, d.h, d.All(), s.rgba.data(), 0, 0, s.w,
                             s.h, s.w, s.h, ANGLE, 1.0, NOBACK);
       }},
      {"SilhouettePal", [](Dest& d, const Sources& s) {
         // SilhouettePal reads the two-byte palAlpha source, while SilhouettePal8 reads the
         // one-byte pal source.
         BlitImageSilhouettePal(d.pixels.data(), 0, 0, d.w, d.h, d.All(), s.palAlpha.data(), 0, 0,
                                s.w, s.h, s.w, s.h, 0, s.palette.data(), ANGLE, 1.0, NOBACK);
       }},
      {"SilhouettePal8", [](Dest& d, const Sources& s) {
         BlitImageSilhouettePal8(d.pixels.data(), 0, 0, d.w, d.h, d.All(), s.pal.data(), 0, 0, s.w,
                                 s.h, s.w, s.h, 0, s.palette.data(), ANGLE, 1.0, NOBACK);
       }},
      {"SilhouetteRgba", [](Dest& d, const Sources& s) {
         BlitImageSilhouetteRgba(d.pixels.data(), 0, 0, d.w, d.h, d.All(), s.rgba.data(), 0, 0,
                                 s.w, s.h, s.w, s.h, ANGLE, 1.0, NOBACK);
       }},
  };
  return members;
}

// member indexes Members(); range(0) picks the size. Sources and the destination are built before
// the timed loop, so only the blit is measured.
void BM_EngineBlit(benchmark::State& state, int member) {
  const Size s = SIZES[state.range(0)];
  const Sources sources(s);
  const char* name = Members()[member].first;
  // A member is treated as rotating only by its three-letter prefix. A new rotating member named
  // otherwise would get a source-sized destination.
  const bool rotates = std::strncmp(name, "Rot", 3) == 0 || std::strncmp(name, "Smo", 3) == 0 ||
                       std::strncmp(name, "Sil", 3) == 0;
  // The rotating members draw into a square whose side is twice BlitRadius of the source, the same
  // square the pixman rotation uses.
  const int side = 2 * BlitRadius(s.w, s.h);
  Dest dest(rotates ? side : s.w, rotates ? side : s.h);
  const BlitFn& fn = Members()[member].second;
  for (auto _ : state) {
    fn(dest, sources);
    // DoNotOptimize and ClobberMemory stop the compiler from discarding the blit's writes as
    // unused.
    benchmark::DoNotOptimize(dest.pixels.data());
    benchmark::ClobberMemory();
  }
  // The rate counts source pixels even when the destination square is larger, so rotated and plain
  // members are compared per source pixel.
  SetRate(state, static_cast<int64_t>(s.w) * s.h);
}

// The engine's scaled draw: the dispatcher scales a picture to twice its size (allocation
// included), as it does for every placement whose size differs from the picture's.
void BM_EngineScaledDraw(benchmark::State& state) {
  const Size s = SIZES[state.range(0)];
  const Sources sources(s);
  // Twice the source size in each direction, matching the placement below.
  Dest dest(s.w * 2, s.h * 2);
  ImageRecord rec{};
  rec.width = static_cast<uint16_t>(s.w);
  rec.height = static_cast<uint16_t>(s.h);
  rec.frameCount = 1;
  // The record borrows the pixels of sources, which lives until the function returns.
  rec.pixels = reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(sources.rgba.data()));
  // Size in bytes: four per pixel.
  rec.bufferSize = static_cast<uint32_t>(sources.rgba.size() * 4);
  rec.flags = IMGFLAG_ALPHA;
  PixelSurface surface;
  surface.pixels = dest.pixels.data();
  surface.width = dest.w;
  surface.height = dest.h;
  EntityPlacement p{};
  p.width = s.w * 2;
  p.height = s.h * 2;
  // Half the placement width, rounded up. For a 32 x 32 source, width 64 gives x = 32; for 1024 x
  // 768, width 2048 gives 1024.
  p.viewX = p.x = (p.width + 1) / 2;
  p.viewY = p.y = (p.height + 1) / 2;
  for (auto _ : state) {
    // Each iteration goes through the dispatcher, so anything it allocates per draw is timed too.
    DrawEntityToBuffer(surface, p, rec, 0, 0, s.w, s.h, 1.0, DEFAULT_KEY_COLOR);
    benchmark::ClobberMemory();
  }
  // Four destination pixels per source pixel, the same count BM_PixmanScaledOver reports.
  SetRate(state, static_cast<int64_t>(s.w) * s.h * 4);
}

// pixman's equivalents on premultiplied a8r8g8b8 images.
struct PixmanPair {
  // Pixel storage for both images. The vectors are declared before the image pointers, so they
  // exist before pixman wraps them and outlive the destructor body that unrefs the images.
  std::vector<uint32_t> src;
  std::vector<uint32_t> dst;
  // pixman images that point into src and dst, so a PixmanPair must stay where it was built.
  pixman_image_t* srcImage;
  pixman_image_t* dstImage;
  PixmanPair(Size s, int dw, int dh) : src(static_cast<size_t>(s.w) * s.h),
                                       dst(static_cast<size_t>(dw) * dh, 0xff204060u) {
    // A different seed from Sources, so these pixels differ from the engine's.
    std::mt19937 rng(3);
    for (auto& p : src) {
      const uint32_t a = rng() & 0xff;
      const uint32_t c = rng();
      // Premultiplies each colour channel by a / 255 with integer division. Example: a = 128 and a
      // channel of 200 give 200 * 128 / 255 = 100.
      p = (a << 24) | ((((c >> 16) & 0xff) * a / 255) << 16) | ((((c >> 8) & 0xff) * a / 255) << 8) |
          ((c & 0xff) * a / 255);
    }
    // The stride is in bytes: four per a8r8g8b8 pixel.
    srcImage = pixman_image_create_bits(PIXMAN_a8r8g8b8, s.w, s.h, src.data(), s.w * 4);
    dstImage = pixman_image_create_bits(PIXMAN_a8r8g8b8, dw, dh, dst.data(), dw * 4);
  }
  // Unrefs both images before the member vectors they point into are destroyed.
  ~PixmanPair() {
    pixman_image_unref(srcImage);
    pixman_image_unref(dstImage);
  }
};

void BM_PixmanOver(benchmark::State& state) {
  const Size s = SIZES[state.range(0)];
  PixmanPair pair(s, s.w, s.h);
  for (auto _ : state) {
    // No mask, with all origins at 0, composited over the full source size onto a same-sized
    // destination.
    pixman_image_composite32(PIXMAN_OP_OVER, pair.srcImage, nullptr, pair.dstImage, 0, 0, 0, 0, 0,
                             0, s.w, s.h);
    benchmark::ClobberMemory();
  }
  SetRate(state, static_cast<int64_t>(s.w) * s.h);
}

// The keyed sprite copy (Engine/Rgba: pixels of alpha 0 are the key and stay as they are) done by
// pixman on the same pixels: SRC through an a8 mask that is 255 where the sprite is drawn and 0 at
// the key. pixman has no single operation that keeps the destination at the key: SRC through the
// mask writes 0 there, so this reference reads no destination and does, if anything, less work.
void BM_PixmanKeyedCopy(benchmark::State& state) {
  const Size s = SIZES[state.range(0)];
  const Sources sources(s);
  Dest dest(s.w, s.h);
  // Rounds the a8 mask's row stride up to a multiple of four bytes, as pixman requires. Width 30
  // would give 32. The three sizes here are already multiples of four, so the stride equals the
  // width.
  const int maskStride = (s.w + 3) / 4 * 4;
  std::vector<uint8_t> mask(static_cast<size_t>(maskStride) * s.h);
  for (int y = 0; y < s.h; ++y) {
    for (int x = 0; x < s.w; ++x) {
      // 255 wherever the source alpha byte is non-zero, 0 at the key.
      mask[static_cast<size_t>(y) * maskStride + x] = (sources.rgba[static_cast<size_t>(y) * s.w + x] >> 24) ? 255 : 0;
    }
  }
  // pixman_image_create_bits takes a non-const pointer, hence the cast.
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, s.w, s.h,
                                                 const_cast<uint32_t*>(sources.rgba.data()), s.w * 4);
  // The mask's byte buffer is passed as uint32_t*, the type create_bits expects.
  pixman_image_t* m = pixman_image_create_bits(PIXMAN_a8, s.w, s.h, reinterpret_cast<uint32_t*>(mask.data()),
                                               maskStride);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, s.w, s.h, dest.pixels.data(), s.w * 4);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, src, m, dst, 0, 0, 0, 0, 0, 0, s.w, s.h);
    benchmark::ClobberMemory();
  }
  // The images are released only after the loop, while sources, dest and mask still hold their
  // pixels.
  pixman_image_unref(src);
  pixman_image_unref(m);
  pixman_image_unref(dst);
  SetRate(state, static_cast<int64_t>(s.w) * s.h);
}

// The destination is twice the source size each way. pixman's transform maps destination
// coordinates to source ones, so a scale of 0.5 makes each source pixel cover 2 x 2 destination
// pixels.
void BM_PixmanScaledOver(benchmark::State& state) {
  const Size s = SIZES[state.range(0)];
  PixmanPair pair(s, s.w * 2, s.h * 2);
  pixman_transform_t t;
  // Example: destination pixel (10, 6) samples source pixel (5, 3) with nearest filtering.
  pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
  pixman_image_set_transform(pair.srcImage, &t);
  pixman_image_set_filter(pair.srcImage, PIXMAN_FILTER_NEAREST, nullptr, 0);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, pair.srcImage, nullptr, pair.dstImage, 0, 0, 0, 0, 0,
                             0, s.w * 2, s.h * 2);
    benchmark::ClobberMemory();
  }
  SetRate(state, static_cast<int64_t>(s.w) * s.h * 4);
}

// filter is fixed at registration, as NEAREST or BILINEAR.
void BM_PixmanRotatedOver(benchmark::State& state, pixman_filter_t filter) {
  const Size s = SIZES[state.range(0)];
  // The same square the engine's rotating members draw into, so their work compares.
  const int side = 2 * BlitRadius(s.w, s.h);
  PixmanPair pair(s, side, side);
  // Degrees to radians.
  const double theta = ANGLE * 3.14159 / 180;
  pixman_transform_t t;
  // Destination -> source: move the square's centre to the origin, turn, move to the picture's
  // centre.
  pixman_transform_init_translate(&t, pixman_double_to_fixed(-side / 2.0),
                                  pixman_double_to_fixed(-side / 2.0));
  pixman_transform_rotate(&t, nullptr, pixman_double_to_fixed(std::cos(theta)),
                          pixman_double_to_fixed(std::sin(theta)));
  pixman_transform_translate(&t, nullptr, pixman_double_to_fixed(s.w / 2.0),
                             pixman_double_to_fixed(s.h / 2.0));
  pixman_image_set_transform(pair.srcImage, &t);
  pixman_image_set_filter(pair.srcImage, filter, nullptr, 0);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, pair.srcImage, nullptr, pair.dstImage, 0, 0, 0, 0, 0,
                             0, side, side);
    benchmark::ClobberMemory();
  }
  // The whole side x side square is composited, but the rate counts source pixels, as
  // BM_EngineBlit does for rotated members.
  SetRate(state, static_cast<int64_t>(s.w) * s.h);
}

// ---- sprites as the game's pictures are: opaque or transparent except at their edges

// The alpha-over blit of a sprite onto an opaque back buffer, as the table draws its pictures,
// with the runs the picture learnt when it was loaded (learnt), or without any (a plane drawn at
// run time, or pixels written after the picture was loaded).
void BM_EngineSpriteOver(benchmark::State& state, bool learnt) {
  const Size s = SIZES[state.range(0)];
  const std::vector<uint32_t> sprite = bench::MakeSprite(s.w, s.h);
  // Runs are learnt before timing even when learnt is false; the two cases differ only in the
  // pointer passed to the blit.
  AlphaRuns runs;
  runs.Learn(sprite.data(), s.w, s.h);
  Dest dest(s.w, s.h);
  for (auto _ : state) {
    BlitImageRgbaAlpha(dest.pixels.data(), 0, 0, dest.w, dest.h, dest.All(), sprite.data(), 0, 0, s.w, s.h, s.w,
                       s.h, 1.0, NOBACK, learnt ? &runs : nullptr);
    benchmark::DoNotOptimize(dest.pixels.data());
    benchmark::ClobberMemory();
  }
  SetRate(state, static_cast<int64_t>(s.w) * s.h);
}

// The keyed blit of a sprite (its pixels of alpha 0 are the key), and pixman's SRC of the same
// pixels through the mask of its drawn pixels (see BM_PixmanKeyedCopy).
void BM_EngineSpriteKeyed(benchmark::State& state) {
  const Size s = SIZES[state.range(0)];
  // The same sprite picture BM_EngineSpriteOver uses, drawn through the keyed blit instead.
  const std::vector<uint32_t> sprite = bench::MakeSprite(s.w, s.h);
  Dest dest(s.w, s.h);
  for (auto _ : state) {
    BlitImageRgba(dest.pixels.data(), 0, 0, dest.w, dest.h, dest.All(), sprite.data(), 0, 0, s.w, s.h, s.w, s.h,
                  1.0, NOBACK);
    benchmark::DoNotOptimize(dest.pixels.data());
    benchmark::ClobberMemory();
  }
  SetRate(state, static_cast<int64_t>(s.w) * s.h);
}

void BM_PixmanSpriteKeyedCopy(benchmark::State& state) {
  const Size s = SIZES[state.range(0)];
  // Not const, because pixman_image_create_bits takes a non-const pointer.
  std::vector<uint32_t> sprite = bench::MakeSprite(s.w, s.h);
  Dest dest(s.w, s.h);
  // Builds the mask as BM_PixmanKeyedCopy does, here from the sprite's alpha byte.
  const int maskStride = (s.w + 3) / 4 * 4;
  std::vector<uint8_t> mask(static_cast<size_t>(maskStride) * s.h);
  for (int y = 0; y < s.h; ++y) {
    for (int x = 0; x < s.w; ++x) {
      mask[static_cast<size_t>(y) * maskStride + x] = (sprite[static_cast<size_t>(y) * s.w + x] >> 24) ? 255 : 0;
    }
  }
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, s.w, s.h, sprite.data(), s.w * 4);
  pixman_image_t* m = pixman_image_create_bits(PIXMAN_a8, s.w, s.h, reinterpret_cast<uint32_t*>(mask.data()),
                                               maskStride);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, s.w, s.h, dest.pixels.data(), s.w * 4);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, src, m, dst, 0, 0, 0, 0, 0, 0, s.w, s.h);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(src);
  pixman_image_unref(m);
  pixman_image_unref(dst);
  SetRate(state, static_cast<int64_t>(s.w) * s.h);
}

// The dispatcher's draw of a sprite at twice its size, with the runs the picture learnt when it
// was loaded (learnt) or without any.
void BM_EngineSpriteScaledDraw(benchmark::State& state, bool learnt) {
  const Size s = SIZES[state.range(0)];
  // Not const, because the record stores a non-const pointer into it.
  std::vector<uint32_t> sprite = bench::MakeSprite(s.w, s.h);
  Dest dest(s.w * 2, s.h * 2);
  ImageRecord rec{};
  rec.width = static_cast<uint16_t>(s.w);
  rec.height = static_cast<uint16_t>(s.h);
  rec.frameCount = 1;
  rec.pixels = reinterpret_cast<uint8_t*>(sprite.data());
  // In bytes: four per pixel.
  rec.bufferSize = static_cast<uint32_t>(sprite.size() * 4);
  rec.flags = IMGFLAG_ALPHA;
  // As a picture is loaded, it learns its runs.
  if (learnt) LearnImageRuns(&rec);
  PixelSurface surface;
  surface.pixels = dest.pixels.data();
  surface.width = dest.w;
  surface.height = dest.h;
  EntityPlacement p{};
  p.width = s.w * 2;
  p.height = s.h * 2;
  // Half the doubled size, rounded up, as in BM_EngineScaledDraw.
  p.viewX = p.x = (p.width + 1) / 2;
  p.viewY = p.y = (p.height + 1) / 2;
  for (auto _ : state) {
    DrawEntityToBuffer(surface, p, rec, 0, 0, s.w, s.h, 1.0, DEFAULT_KEY_COLOR);
    benchmark::ClobberMemory();
  }
  // Called in both cases, after the last timed draw and while rec and sprite still exist.
  DropImageRuns(&rec);
  SetRate(state, static_cast<int64_t>(s.w) * s.h * 4);
}

// pixman's OVER of the same sprite, premultiplied, onto the same opaque destination, unscaled
// (scale 1) or at twice its size with nearest sampling (scale 2).
void BM_PixmanSpriteOver(benchmark::State& state, int scale) {
  const Size s = SIZES[state.range(0)];
  // pixman's a8r8g8b8 OVER takes premultiplied colour, so the sprite is premultiplied before
  // wrapping.
  std::vector<uint32_t> sprite = bench::Premultiplied(bench::MakeSprite(s.w, s.h));
  Dest dest(s.w * scale, s.h * scale);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, s.w, s.h, sprite.data(), s.w * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, dest.w, dest.h, dest.pixels.data(), dest.w * 4);
  // At scale 1 the source keeps pixman's identity transform and default filter.
  if (scale != 1) {
    pixman_transform_t t;
    // Destination to source, so 1 / scale shrinks destination coordinates. At scale 2, destination
    // (8, 8) samples source (4, 4).
    pixman_transform_init_scale(&t, pixman_double_to_fixed(1.0 / scale), pixman_double_to_fixed(1.0 / scale));
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
  }
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, dest.w, dest.h);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  // Counts destination pixels: scale squared per source pixel, as the engine's scaled draws do.
  SetRate(state, static_cast<int64_t>(s.w) * s.h * scale * scale);
}

// A plain copy of the same number of 4-byte pixels, as a floor to read the blit rates against.
void BM_Memcpy(benchmark::State& state) {
  const Size s = SIZES[state.range(0)];
  // src is filled with 1 and dst starts zeroed. Only the copy is timed.
  std::vector<uint32_t> src(static_cast<size_t>(s.w) * s.h, 1), dst(src.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size() * 4);
    benchmark::ClobberMemory();
  }
  SetRate(state, static_cast<int64_t>(s.w) * s.h);
}

// ---- one frame of a table-like scene

class BenchImages : public ImageSource {
 public:
  // Returns nullptr for an id never added. Otherwise it returns a pointer into m_records that
  // stays valid while the map keeps that entry.
  const ImageRecord* GetImage(uint32_t id) override {
    auto it = m_records.find(id);
    return it == m_records.end() ? nullptr : &it->second;
  }
  // Stores the pixels first, then a record that points into them. std::map nodes do not move on
  // later inserts, so earlier records keep valid pointers as more images are added.
  void Add(uint32_t id, int w, int h, int32_t flags, uint32_t seed) {
    auto& px = m_pixels[id];
    px.resize(static_cast<size_t>(w) * h);
    std::mt19937 rng(seed);
    // With IMGFLAG_ALPHA, one random bit picks alpha 0xff or 0x80 per pixel. Without it, every
    // pixel has alpha 0xff.
    for (auto& p : px) p = (flags & IMGFLAG_ALPHA) ? ((rng() & 1) ? 0xff000000u : 0x80000000u) | (rng() & 0xffffff)
                                                   : 0xff000000u | (rng() & 0xffffff);
    ImageRecord r{};
    r.resourceId = id;
    r.width = static_cast<uint16_t>(w);
    r.height = static_cast<uint16_t>(h);
    r.frameCount = 1;
    r.pixels = reinterpret_cast<uint8_t*>(px.data());
    r.bufferSize = static_cast<uint32_t>(px.size() * 4);
    r.flags = flags;
    m_records[id] = r;
  }

 private:
  // Owns every picture's pixel storage, keyed by the same id as m_records.
  std::map<uint32_t, std::vector<uint32_t>> m_pixels;
  // The records GetImage hands out. Each points into the matching m_pixels vector.
  std::map<uint32_t, ImageRecord> m_records;
};

// Items are held through unique_ptr, so the addresses of placement, data and state given to the
// screen stay fixed as the items vector grows.
struct SceneItem {
  EntityPlacement placement{};
  EntityData data{};
  PictureState state{};
  int layer = 0;
  int32_t handle = 0;
};

void BM_TableSceneFrame(benchmark::State& state) {
  constexpr int W = 1024;
  constexpr int H = 768;
  BenchImages images;
  images.Add(1, W, H, 0, 1);               // table cloth
  images.Add(2, 40, 60, IMGFLAG_ALPHA, 2);  // tile face
  images.Add(3, 32, 32, IMGFLAG_ALPHA, 3);  // sprite
  // A memory DC with a 32-bit bitmap selected into it, for RenderFrame to draw into. The previous
  // object is kept so it can be reselected before deletion.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateBitmap(W, H, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  {
    Screen screen(&images);
    screen.Init(dc, W, H);
    // Picture 1 fills the whole screen as its buffered background.
    screen.SetBackground(1, 0, 0, W, H, BG_FLAG_BUFFERED);
    std::vector<std::unique_ptr<SceneItem>> items;
    auto add = [&](uint32_t res, int x, int y, int w, int h, int layer, int level) {
      auto it = std::make_unique<SceneItem>();
      it->placement.x = x;
      it->placement.y = y;
      it->placement.width = w;
      it->placement.height = h;
      it->placement.level = level;
      // data points at this item's state, which is one reason each item stays at a fixed heap
      // address.
      it->state = PictureState{static_cast<int32_t>(res), 0, 0, w, h, DEFAULT_KEY_COLOR, 0};
      it->data = EntityData{BIT_SINGLE, static_cast<int32_t>(res), sizeof(PictureState), w, h,
                            &it->state, 0};
      it->layer = layer;
      // The id passed is the item's 1-based position. The returned handle is kept for
      // UpdateItemEx.
      it->handle = screen.AddItem(layer, "", static_cast<uint32_t>(items.size() + 1), 0,
                                  &it->placement, 1.0, 1, &it->data);
      items.push_back(std::move(it));
    };
    // 136 tiles: four walls of 17 stacks of two around the table.
    for (int i = 0; i < 136; ++i) {
      // i / 34 picks one of four walls, k is the stack position 0 to 16, and up is 0 for the lower
      // tile and 1 for the upper. Example: i = 37 gives wall 1, k = 1, up = 1, so x = 890 and y =
      // 154.
      const int wall = i / 34, k = (i % 34) / 2, up = i % 2;
      int x = 0, y = 0;
      switch (wall) {
        case 0: x = 170 + k * 40; y = 120 - up * 10; break;
        case 1: x = 900 - up * 10; y = 120 + k * 34; break;
        case 2: x = 170 + k * 40; y = 700 - up * 10; break;
        default: x = 110 - up * 10; y = 120 + k * 34; break;
      }
      // The upper tile of each stack is placed one level above the lower one.
      add(2, x, y, 40, 60, 2, up);
    }
    // Index 136: everything from here on is a sprite, and only these move.
    const size_t firstSprite = items.size();
    for (int i = 0; i < 20; ++i) add(3, 100 + i * 40, 400, 32, 32, 3, 0);
    uint32_t frame = 0;
    // The first full frame is drawn before timing, so the timed frames start from an already
    // rendered screen.
    screen.InvalidateAll();
    screen.RenderFrame(frame, dc);
    for (auto _ : state) {
      ++frame;
      for (size_t i = firstSprite; i < items.size(); ++i) {
        SceneItem& s = *items[i];
        // Keeps x within 100 to 899 and y within 200 to 599, stepping 5 and 3 pixels per frame
        // with wraparound. Example: i = 136 at frame 1 gives (5032 + 5) % 800 = 237, so x = 337,
        // and (7208 + 3) % 400 = 11, so y = 211.
        s.placement.x = 100 + static_cast<int>((i * 37 + frame * 5) % 800);
        s.placement.y = 200 + static_cast<int>((i * 53 + frame * 3) % 400);
        // Each moved sprite is reported to the screen before the frame is rendered.
        screen.UpdateItemEx(s.layer, s.handle, 2, 0, 1.0, &s.placement);
      }
      screen.RenderFrame(frame, dc);
    }
    // Iterations counted as a rate over elapsed time, so this reads as frames per second.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
  }
  // The bitmap is deselected before deletion; GDI does not delete a bitmap still selected into a
  // DC.
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
}

// Registration: every member at the three sizes, then the references.
const int REGISTERED = [] {
  // Each member is registered as "Engine/" plus its name, and the lambda captures its index by
  // value.
  for (size_t m = 0; m < Members().size(); ++m) {
    benchmark::RegisterBenchmark((std::string("Engine/") + Members()[m].first).c_str(),
                                 [m](benchmark::State& st) { BM_EngineBlit(st, static_cast<int>(m)); })
        ->DenseRange(0, 2);
  }
  // The remaining full-size benchmarks run at all three sizes, like the members.
  benchmark::RegisterBenchmark("Engine/ScaledDraw2x", BM_EngineScaledDraw)->DenseRange(0, 2);
  benchmark::RegisterBenchmark("Pixman/Over", BM_PixmanOver)->DenseRange(0, 2);
  benchmark::RegisterBenchmark("Pixman/KeyedCopy", BM_PixmanKeyedCopy)->DenseRange(0, 2);
  benchmark::RegisterBenchmark("Pixman/ScaledOver2xNearest", BM_PixmanScaledOver)->DenseRange(0, 2);
  benchmark::RegisterBenchmark("Pixman/RotatedOverNearest",
                               [](benchmark::State& st) { BM_PixmanRotatedOver(st, PIXMAN_FILTER_NEAREST); })
      ->DenseRange(0, 2);
  benchmark::RegisterBenchmark("Pixman/RotatedOverBilinear",
                               [](benchmark::State& st) { BM_PixmanRotatedOver(st, PIXMAN_FILTER_BILINEAR); })
      ->DenseRange(0, 2);
  benchmark::RegisterBenchmark("Memcpy", BM_Memcpy)->DenseRange(0, 2);
  // The sprite benchmarks run at the two small sizes only.
  benchmark::RegisterBenchmark("Engine/SpriteOver", [](benchmark::State& st) { BM_EngineSpriteOver(st, true); })
      ->DenseRange(0, 1);
  benchmark::RegisterBenchmark("Engine/SpriteScaledDraw2x",
                               [](benchmark::State& st) { BM_EngineSpriteScaledDraw(st, true); })
      ->DenseRange(0, 1);
  benchmark::RegisterBenchmark("Engine/SpriteOverNoRuns", [](benchmark::State& st) { BM_EngineSpriteOver(st, false); })
      ->DenseRange(0, 1);
  benchmark::RegisterBenchmark("Engine/SpriteScaledDraw2xNoRuns",
                               [](benchmark::State& st) { BM_EngineSpriteScaledDraw(st, false); })
      ->DenseRange(0, 1);
  benchmark::RegisterBenchmark("Engine/SpriteKeyed", BM_EngineSpriteKeyed)->DenseRange(0, 1);
  benchmark::RegisterBenchmark("Pixman/SpriteKeyedCopy", BM_PixmanSpriteKeyedCopy)->DenseRange(0, 1);
  benchmark::RegisterBenchmark("Pixman/SpriteOver", [](benchmark::State& st) { BM_PixmanSpriteOver(st, 1); })
      ->DenseRange(0, 1);
  benchmark::RegisterBenchmark("Pixman/SpriteScaledOver2xNearest",
                               [](benchmark::State& st) { BM_PixmanSpriteOver(st, 2); })
      ->DenseRange(0, 1);
  // The scene takes no size argument and is reported in milliseconds per frame.
  benchmark::RegisterBenchmark("Scene/TableFrame1024x768", BM_TableSceneFrame)->Unit(benchmark::kMillisecond);
  return 0;
}();

}  // namespace

// Defines main, which parses the benchmark flags and runs every benchmark registered above.
BENCHMARK_MAIN();
