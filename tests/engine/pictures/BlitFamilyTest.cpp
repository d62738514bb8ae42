// Every blit member against its plain reference over seeded random cases, plus the documented
// edge cases of the family.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <tuple>
#include <vector>

#include "engine/pictures/AlphaRuns.h"
#include "engine/pictures/BlitFamily.h"
#include "engine/pictures/ImageRecord.h"
#include "tests/engine/pictures/BlitReference.h"

namespace {

uint32_t BaseSeed() {
  const char* env = std::getenv("PXQD_SEED");
  return env != nullptr ? static_cast<uint32_t>(std::strtoul(env, nullptr, 10)) : 20261210u;
}

uint64_t Fnv(uint64_t h, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

struct RandomCase {
  std::vector<uint8_t> source;
  std::vector<uint8_t> palette;
  std::vector<uint32_t> dest;
  BlitCall call{};
};

// Builds one random case for the member: picture, palette, destination content, rectangles,
// key, opacity, back colour and angle.
void MakeCase(std::mt19937& rng, BlitMember member, RandomCase& rc) {
  auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int bytes = BlitMemberSourceBytes(member);
  const int pictureWidth = rnd(1, 48);
  const int frames = rnd(1, 3);
  const int frameHeight = rnd(1, 40);
  const int pictureHeight = frameHeight * frames;
  rc.source.resize(static_cast<size_t>(pictureWidth) * pictureHeight * bytes);
  const int alphaStyle = rnd(0, 3);  // 0 random, 1 all opaque, 2 only 0 and 255, 3 few values
  for (size_t i = 0; i < rc.source.size(); ++i) {
    rc.source[i] = static_cast<uint8_t>(rnd(0, 255));
  }
  const int keyedIndex = rnd(0, 255);
  for (int p = 0; p < pictureWidth * pictureHeight; ++p) {
    uint8_t* px = &rc.source[static_cast<size_t>(p) * bytes];
    if (bytes != 4 && rnd(0, 4) == 0) px[0] = static_cast<uint8_t>(keyedIndex);
    if (bytes == 1) continue;
    uint8_t& a = px[bytes - 1];
    if (alphaStyle == 1) a = 255;
    if (alphaStyle == 2) a = rnd(0, 1) != 0 ? 255 : 0;
    if (alphaStyle == 3) a = static_cast<uint8_t>(rnd(0, 3) * 85);
  }
  rc.palette.resize(768);
  for (auto& b : rc.palette) b = static_cast<uint8_t>(rnd(0, 255));

  const int destWidth = rnd(1, 90);
  const int destHeight = rnd(1, 90);
  rc.dest.resize(static_cast<size_t>(destWidth) * destHeight);
  for (auto& d : rc.dest) {
    d = static_cast<uint32_t>(rng());
    const int a = rnd(0, 3);
    if (a == 0) d &= 0x00ffffffu;
    if (a == 1) d |= 0xff000000u;
  }

  BlitCall& c = rc.call;
  c.dest = rc.dest.data();
  c.destWidth = destWidth;
  c.destHeight = destHeight;
  c.src = rc.source.data();
  c.srcStride = pictureWidth;
  c.srcHeight = pictureHeight;
  // A source rectangle inside the picture, possibly empty.
  c.srcX = rnd(0, pictureWidth - 1);
  c.srcY = rnd(0, pictureHeight - 1);
  c.w = rnd(0, pictureWidth - c.srcX);
  c.h = rnd(0, pictureHeight - c.srcY);
  const int span = BlitMemberRotates(member) ? 2 * BlitRadius(c.w, c.h) : c.w;
  c.destX = rnd(-span - 4, destWidth + 4);
  c.destY = rnd(-span - 4, destHeight + 4);
  // Clips that are inside, across or beyond the destination.
  c.clip.left = rnd(-10, destWidth);
  c.clip.top = rnd(-10, destHeight);
  c.clip.right = rnd(c.clip.left, destWidth + 10);
  c.clip.bottom = rnd(c.clip.top, destHeight + 10);
  if (rnd(0, 2) == 0) c.clip = RECT{0, 0, destWidth, destHeight};
  c.keyIndex = rnd(0, 3) == 0 ? IMG_NO_KEY_INDEX : static_cast<uint32_t>(keyedIndex);
  c.palette = rc.palette.data();
  static const double ALPHAS[] = {1.0, 0.5, 0.0, 0.25, 0.999, 1.5, -0.5};
  c.alpha = rnd(0, 3) == 0 ? std::uniform_real_distribution<double>(-0.2, 1.2)(rng)
                           : ALPHAS[rnd(0, 6)];
  c.backColor = DEFAULT_KEY_COLOR;
  if (rnd(0, 2) == 0) {
    c.backColor = static_cast<uint32_t>(rng()) & 0x00ffffffu;
    c.backColor |= static_cast<uint32_t>(rnd(0, 3) == 0 ? 0 : rnd(0, 255)) << 24;
  }
  static const double ANGLES[] = {0.0, 90.0, 45.0, 0.5, -30.0, 180.0, 270.0, 1234.5};
  c.angle = rnd(0, 2) == 0 ? std::uniform_real_distribution<double>(-720, 720)(rng)
                           : ANGLES[rnd(0, 7)];
}

// Checksums of the reference outputs for the default seed: they pin the documented arithmetic
// (a change to a reference form shows up here even when the fast form changes with it).
const std::pair<const char*, uint64_t> PINNED[] = {
      {"PalAlpha", 0x4402c62514de8077ull},
      {"PalAlphaOnOpaque", 0xf7cc9d2f1796f3abull},
      {"Pal", 0xd6f49da2d5143620ull},
      {"RgbaAlpha", 0x9069406350ffec2aull},
      {"RgbaAlphaOnOpaque", 0x3bdaeb9053362a28ull},
      {"Rgba", 0x1672168493193086ull},
      {"RgbaCopy", 0xa5056ec35eccecc3ull},
      {"RotatedPalAlpha", 0xfb419bb4b0f16278ull},
      {"RotatedPal", 0x8556f85efd5ce92bull},
      {"RotatedRgbaAlpha", 0x3296d593b6117648ull},
      {"RotatedRgba", 0x0ed8679bdf22e816ull},
      {"SmoothPalAlpha", 0xb7165a1ca00c4a32ull},
      {"SmoothPal", 0xb551bd4a79c5e634ull},
      {"SmoothRgba", 0x9281cc6a49ec2300ull},
      {"SilhouettePal", 0xa4a9e1eab844ffccull},
      {"SilhouettePal8", 0x12d6d7449a6bc319ull},
      {"SilhouetteRgba", 0x5644551b7cd6a9bcull},
};

TEST(BlitFamily, EveryMemberMatchesItsReference) {
  const uint32_t seed = BaseSeed();
  std::printf("blit seed %u (set PXQD_SEED to repeat)\n", seed);
  constexpr int CASES = 400;
  for (int m = 0; m < static_cast<int>(BlitMember::Count); ++m) {
    const auto member = static_cast<BlitMember>(m);
    std::mt19937 rng(seed + 7919u * static_cast<uint32_t>(m));
    uint64_t checksum = 1469598103934665603ull;
    for (int n = 0; n < CASES; ++n) {
      RandomCase rc;
      MakeCase(rng, member, rc);
      std::vector<uint32_t> expected = rc.dest;
      BlitCall ref = rc.call;
      ref.dest = expected.data();
      RunReferenceBlit(member, ref);
      RunFastBlit(member, rc.call);
      if (expected != rc.dest) {
        const BlitCall& c = rc.call;
        ADD_FAILURE() << BlitMemberName(member) << " case " << n << " seed " << seed
                      << ": dest " << c.destWidth << "x" << c.destHeight << " at " << c.destX
                      << "," << c.destY << " src " << c.srcX << "," << c.srcY << " " << c.w
                      << "x" << c.h << " clip " << c.clip.left << "," << c.clip.top << ","
                      << c.clip.right << "," << c.clip.bottom << " alpha " << c.alpha
                      << " angle " << c.angle << " back " << std::hex << c.backColor;
        break;
      }
      checksum = Fnv(checksum, expected.data(), expected.size() * 4);
    }
    std::printf("  %-18s checksum %016llx\n", BlitMemberName(member),
                static_cast<unsigned long long>(checksum));
    if (seed == 20261210u) {
      EXPECT_EQ(checksum, PINNED[m].second) << PINNED[m].first;
    }
  }
}

// A 1-row helper for the hand-made cases below.
struct Fixture {
  std::vector<uint32_t> dest;
  int width;
  int height;
  Fixture(int w, int h, uint32_t fill) : dest(static_cast<size_t>(w) * h, fill), width(w), height(h) {}
  RECT All() const { return RECT{0, 0, width, height}; }
  uint32_t At(int x, int y) const { return dest[static_cast<size_t>(y) * width + x]; }
};

std::vector<uint8_t> GreyPalette() {
  std::vector<uint8_t> p(768);
  for (int i = 0; i < 256; ++i) p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = static_cast<uint8_t>(i);
  return p;
}

TEST(BlitFamily, KeyIndexAndOverBlendQuirks) {
  const auto pal = GreyPalette();
  // Index 5 is keyed; key 256 draws everything.
  const uint8_t row[3] = {5, 200, 5};
  for (uint32_t key : {5u, 256u}) {
    Fixture f(3, 1, 0xff102030u);
    BlitImagePal(f.dest.data(), 0, 0, 3, 1, f.All(), row, 0, 0, 3, 1, 3, 1, key, pal.data(),
                 1.0, DEFAULT_KEY_COLOR);
    EXPECT_EQ(f.At(0, 0), key == 5 ? 0xff102030u : 0xff050505u);
    EXPECT_EQ(f.At(1, 0), 0xffc8c8c8u);
  }
  // An opaque pixel over an opaque destination loses one step: 200 becomes 199; over an empty
  // destination it is copied with alpha 255.
  const uint8_t pix[4] = {200, 255, 200, 255};
  Fixture f(2, 1, 0);
  f.dest[0] = 0xff000000u;
  BlitImagePalAlpha(f.dest.data(), 0, 0, 2, 1, f.All(), pix, 0, 0, 2, 1, 2, 1, 256, pal.data(),
                    1.0, DEFAULT_KEY_COLOR);
  EXPECT_EQ(f.At(0, 0), 0xffc7c7c7u);
  EXPECT_EQ(f.At(1, 0), 0xffc8c8c8u);
  // At alpha 0.5 the opacity byte is 127 and a = 255 blends with w = 126.
  EXPECT_EQ(BlitOpacityByte(0.5), 127);
  Fixture g(1, 1, 0xff000000u);
  BlitImagePalAlpha(g.dest.data(), 0, 0, 1, 1, g.All(), pix, 0, 0, 1, 1, 1, 1, 256, pal.data(),
                    0.5, DEFAULT_KEY_COLOR);
  EXPECT_EQ(g.At(0, 0) & 0xff, (200u * 126) >> 8);
  EXPECT_EQ(g.At(0, 0) >> 24, 255u);
}

TEST(BlitFamily, AlphaZeroDrawsOnlyWithABackColour) {
  const uint32_t src[2] = {0x80ffffffu, 0x10ffffffu};
  Fixture none(2, 1, 0xff000000u);
  BlitImageRgbaAlpha(none.dest.data(), 0, 0, 2, 1, none.All(), src, 0, 0, 2, 1, 2, 1, 0.0,
                     DEFAULT_KEY_COLOR);
  EXPECT_EQ(none.dest, std::vector<uint32_t>(2, 0xff000000u));
  // Back colour black with threshold 0x40: only the pixel with a = 0x80 passes (a > T).
  Fixture back(2, 1, 0x00123456u);
  BlitImageRgbaAlpha(back.dest.data(), 0, 0, 2, 1, back.All(), src, 0, 0, 2, 1, 2, 1, 0.0,
                     0x40000000u);
  EXPECT_EQ(back.At(0, 0), 0xff000000u | (((0xffu * 0x80) >> 8) * 0x010101u));
  EXPECT_EQ(back.At(1, 0), 0x00123456u);
}

TEST(BlitFamily, ClippingShiftsTheSource) {
  uint32_t src[8];
  for (int i = 0; i < 8; ++i) src[i] = 0xff000000u | static_cast<uint32_t>(i);
  Fixture f(8, 1, 0);
  // Three pixels left of the clip: reading starts three columns further right.
  BlitImageRgbaCopy(f.dest.data(), -1, 0, 8, 1, RECT{2, 0, 8, 1}, src, 0, 0, 8, 1, 8, 1, 1.0,
                    DEFAULT_KEY_COLOR);
  EXPECT_EQ(f.At(1, 0), 0u);
  EXPECT_EQ(f.At(2, 0), 0xff000003u);
  EXPECT_EQ(f.At(6, 0), 0xff000007u);
  EXPECT_EQ(f.At(7, 0), 0u);
}

TEST(BlitFamily, RotationPlacesTheCentre) {
  // A 5 x 5 picture whose pixel value encodes its position; R = trunc(sqrt(18) + .5) = 4.
  uint32_t src[25];
  for (int i = 0; i < 25; ++i) src[i] = 0xff000000u | static_cast<uint32_t>(i + 1);
  const int r = BlitRadius(5, 5);
  ASSERT_EQ(r, 4);
  Fixture f(2 * r, 2 * r, 0);
  BlitImageRotatedRgba(f.dest.data(), 0, 0, 2 * r, 2 * r, f.All(), src, 0, 0, 5, 5, 5, 5, 0.0,
                       1.0, DEFAULT_KEY_COLOR);
  // Pixel (F, E) = (3, 3) lies on the square's centre (R, R).
  EXPECT_EQ(f.At(r, r), src[3 * 5 + 3]);
  Fixture t(2 * r, 2 * r, 0);
  BlitImageRotatedRgba(t.dest.data(), 0, 0, 2 * r, 2 * r, t.All(), src, 0, 0, 5, 5, 5, 5, 90.0,
                       1.0, DEFAULT_KEY_COLOR);
  // Turned by 90 degrees, one step right of the centre shows the pixel one step below it.
  EXPECT_EQ(t.At(r + 1, r), t.At(r, r) + 5);
}

TEST(BlitFamily, SmoothRotationReadsTheRequestedFrame) {
  // Two 4 x 4 frames: frame 0 red, frame 1 green.
  std::vector<uint32_t> src(32, 0xffff0000u);
  for (int i = 16; i < 32; ++i) src[i] = 0xff00ff00u;
  Fixture f(8, 8, 0);
  BlitImageSmoothRgba(f.dest.data(), 0, 0, 8, 8, f.All(), src.data(), 0, 4, 4, 8, 4, 4, 10.0,
                      1.0, DEFAULT_KEY_COLOR);
  bool sawGreen = false;
  for (uint32_t p : f.dest) {
    EXPECT_EQ(p & 0x00ff0000u, 0u);
    sawGreen = sawGreen || (p & 0x0000ff00u) != 0;
  }
  EXPECT_TRUE(sawGreen);
}

TEST(BlitFamily, BlendPixelKeepsTheLargerOfWeightAndComplement) {
  uint8_t d[4] = {10, 20, 30, 200};
  // b = (255 * 100) >> 8 = 99: the alpha becomes max(99, 156) = 156 whatever it was.
  BlendPixel(d, 0, 0, 0, 100, 255);
  EXPECT_EQ(d[3], 156);
  uint8_t e[4] = {10, 20, 30, 200};
  BlendPixel(e, 0, 0, 0, 101, 255);  // b = 100
  EXPECT_EQ(e[3], 155);
  uint8_t empty[4] = {1, 2, 3, 0};
  BlendPixel(empty, 9, 8, 7, 255, 255);
  EXPECT_EQ(empty[0], 9);
  EXPECT_EQ(empty[3], 254);
}

TEST(BlitFamily, OnOpaqueMembersTouchOnlyOpaquePixels) {
  const uint32_t src[3] = {0xff0000ffu, 0xff0000ffu, 0xff0000ffu};
  for (uint32_t back : {DEFAULT_KEY_COLOR, 0x00ff0000u}) {
    Fixture f(3, 1, 0);
    f.dest = {0x80000000u, 0xff000000u, 0x00000000u};
    BlitImageRgbaAlphaOnOpaque(f.dest.data(), 0, 0, 3, 1, f.All(), src, 0, 0, 3, 1, 3, 1, 1.0,
                               back);
    EXPECT_EQ(f.At(0, 0), 0x80000000u);
    EXPECT_EQ(f.At(1, 0) >> 24, 0xffu);
    EXPECT_NE(f.At(1, 0), 0xff000000u);
    EXPECT_EQ(f.At(2, 0), 0u);
  }
}

TEST(BlitFamily, SilhouetteOfOneBytePicturesReadsOneBytePerPixel) {
  // A 3 x 1 picture without alpha: exactly three bytes, key index 7 in the middle.
  const std::vector<uint8_t> src = {1, 7, 2};
  const auto pal = GreyPalette();
  const int r = BlitRadius(3, 1);
  Fixture f(2 * r, 2 * r, 0x00102030u);
  BlitImageSilhouettePal8(f.dest.data(), 0, 0, 2 * r, 2 * r, f.All(), src.data(), 0, 0, 3, 1, 3,
                          1, 7, pal.data(), 0.0, 1.0, DEFAULT_KEY_COLOR);
  int inverted = 0;
  for (uint32_t p : f.dest) inverted += p == 0xffefdfcfu ? 1 : 0;
  EXPECT_EQ(inverted, 2);
}

// The picture of a case becomes a blob: an ellipse opaque inside, with edge alphas and an opaque
// rectangle cut through it, over a transparent surround.
void MakeBlob(std::mt19937& rng, RandomCase& rc) {
  auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int w = rc.call.srcStride, h = rc.call.srcHeight;
  const double cx = rnd(0, w), cy = rnd(0, h), rx = rnd(1, w + 8), ry = rnd(1, h + 8);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double dx = (x - cx) / rx, dy = (y - cy) / ry, r = dx * dx + dy * dy;
      // Edge alphas next to 0 and 255 are the ones a wrong run would take for either.
      static const uint32_t NEAR[] = {1, 2, 254, 253};
      const uint32_t edge = rnd(0, 1) != 0 ? NEAR[rnd(0, 3)] : static_cast<uint32_t>(rnd(1, 254));
      uint32_t a = r < 0.8 ? 255 : (r < 1.0 ? edge : 0);
      if (rnd(0, 30) == 0) a = rnd(0, 1) != 0 ? NEAR[rnd(0, 3)] : static_cast<uint32_t>(rnd(0, 255));
      rc.source[(static_cast<size_t>(y) * w + x) * 4 + 3] = static_cast<uint8_t>(a);
    }
  }
}

// The straight member with an alpha channel, given the runs of its picture.
void RunBlitWithRuns(BlitMember member, const BlitCall& c, const AlphaRuns& runs) {
  const uint32_t* src = reinterpret_cast<const uint32_t*>(c.src);
  if (member == BlitMember::RgbaAlpha) {
    BlitImageRgbaAlpha(c.dest, c.destX, c.destY, c.destWidth, c.destHeight, c.clip, src, c.srcX, c.srcY,
                       c.srcStride, c.srcHeight, c.w, c.h, c.alpha, c.backColor, &runs);
  } else {
    BlitImageRgbaAlphaOnOpaque(c.dest, c.destX, c.destY, c.destWidth, c.destHeight, c.clip, src, c.srcX,
                               c.srcY, c.srcStride, c.srcHeight, c.w, c.h, c.alpha, c.backColor, &runs);
  }
}

// Pictures as the game's are: shapes opaque inside and transparent outside with a few
// anti-aliased pixels between, drawn with the runs they learnt, give exactly the pixels of the
// reference, clipped, cut from a strip and at every opacity.
TEST(BlitFamily, SpritesDrawnByTheirRunsMatchTheReference) {
  const uint32_t seed = BaseSeed();
  std::printf("sprite runs seed %u (set PXQD_SEED to repeat)\n", seed);
  std::mt19937 rng(seed ^ 0x5eedu);
  for (BlitMember member : {BlitMember::RgbaAlpha, BlitMember::RgbaAlphaOnOpaque}) {
    for (int n = 0; n < 400; ++n) {
      RandomCase rc;
      MakeCase(rng, member, rc);
      BlitCall& c = rc.call;
      MakeBlob(rng, rc);
      const int w = c.srcStride, h = c.srcHeight;
      AlphaRuns runs;
      runs.Learn(reinterpret_cast<const uint32_t*>(rc.source.data()), w, h);
      std::vector<uint32_t> expected = rc.dest;
      BlitCall ref = c;
      ref.dest = expected.data();
      RunReferenceBlit(member, ref);
      RunBlitWithRuns(member, c, runs);
      ASSERT_EQ(expected, rc.dest) << BlitMemberName(member) << " case " << n << " seed " << seed << " src "
                                   << c.srcX << "," << c.srcY << " " << c.w << "x" << c.h << " alpha " << c.alpha;
    }
  }
}

// The common draw: whole rows of a picture (a frame of a strip, or all of it) into a destination
// that holds them, cut at most at the top and bottom; the blits take these by the lists of steps
// the picture learnt. Pictures of every width from 1 to 48 give rows that end in part steps of
// each kind.
TEST(BlitFamily, WholeRowsOfSpritesMatchTheReference) {
  const uint32_t seed = BaseSeed();
  std::printf("whole rows seed %u (set PXQD_SEED to repeat)\n", seed);
  std::mt19937 rng(seed ^ 0xb1a5u);
  auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (BlitMember member : {BlitMember::RgbaAlpha, BlitMember::RgbaAlphaOnOpaque}) {
    for (int n = 0; n < 400; ++n) {
      RandomCase rc;
      MakeCase(rng, member, rc);
      MakeBlob(rng, rc);
      BlitCall& c = rc.call;
      const int w = c.srcStride, h = c.srcHeight;
      c.srcX = 0;
      c.w = w;
      c.srcY = rnd(0, h - 1);
      c.h = rnd(1, h - c.srcY);
      c.destWidth = w + rnd(0, 12);
      c.destHeight = rnd(1, 60);
      rc.dest.resize(static_cast<size_t>(c.destWidth) * c.destHeight);
      for (auto& d : rc.dest) {
        d = static_cast<uint32_t>(rng());
        const int a = rnd(0, 3);
        if (a == 0) d &= 0x00ffffffu;
        if (a == 1) d |= 0xff000000u;
      }
      c.dest = rc.dest.data();
      c.destX = rnd(0, c.destWidth - w);
      c.destY = rnd(-c.h, c.destHeight);
      c.clip = RECT{0, 0, c.destWidth, c.destHeight};
      if (rnd(0, 2) == 0) {
        c.clip.top = rnd(-4, c.destHeight);
        c.clip.bottom = rnd(c.clip.top, c.destHeight + 4);
      }
      c.alpha = rnd(0, 4) != 0 ? 1.0 : 0.5;
      c.backColor = DEFAULT_KEY_COLOR;
      AlphaRuns runs;
      runs.Learn(reinterpret_cast<const uint32_t*>(rc.source.data()), w, h);
      std::vector<uint32_t> expected = rc.dest;
      BlitCall ref = c;
      ref.dest = expected.data();
      RunReferenceBlit(member, ref);
      RunBlitWithRuns(member, c, runs);
      ASSERT_EQ(expected, rc.dest) << BlitMemberName(member) << " case " << n << " seed " << seed << " picture "
                                   << w << "x" << h << " rows " << c.srcY << "+" << c.h << " at " << c.destX << ","
                                   << c.destY << " alpha " << c.alpha;
    }
  }
}

// The same pictures without runs (a plane drawn at run time, or pixels written after the picture
// was loaded) go through the kernels that look at each step of eight pixels themselves: steps all
// transparent, all opaque, and those whose alphas are next to 0 and 255, at every width, clip,
// opacity and back colour, give exactly the pixels of the reference for the alpha members and the
// keyed one.
TEST(BlitFamily, SpritesWithoutRunsMatchTheReference) {
  const uint32_t seed = BaseSeed();
  std::printf("sprites without runs seed %u (set PXQD_SEED to repeat)\n", seed);
  std::mt19937 rng(seed ^ 0x9a1du);
  for (BlitMember member : {BlitMember::RgbaAlpha, BlitMember::RgbaAlphaOnOpaque, BlitMember::Rgba}) {
    for (int n = 0; n < 400; ++n) {
      RandomCase rc;
      MakeCase(rng, member, rc);
      MakeBlob(rng, rc);
      BlitCall& c = rc.call;
      // Most pictures are drawn at full opacity without a back colour.
      if (n % 3 != 0) {
        c.alpha = 1.0;
        c.backColor = DEFAULT_KEY_COLOR;
      }
      std::vector<uint32_t> expected = rc.dest;
      BlitCall ref = c;
      ref.dest = expected.data();
      RunReferenceBlit(member, ref);
      RunFastBlit(member, c);
      ASSERT_EQ(expected, rc.dest) << BlitMemberName(member) << " case " << n << " seed " << seed << " picture "
                                   << c.srcStride << "x" << c.srcHeight << " src " << c.srcX << "," << c.srcY << " "
                                   << c.w << "x" << c.h << " alpha " << c.alpha << " back " << std::hex
                                   << c.backColor;
    }
  }
}

// A run holds only what its kind says, steps of eight pixels are never split, and runs of
// another width are not used.
TEST(BlitFamily, RunsOfAPicture) {
  // Row 0: 8 clear, 8 with an edge, 16 opaque, 3 clear. Row 1: all opaque. Row 2: all clear.
  std::vector<uint32_t> px(35 * 3, 0);
  for (int x = 8; x < 32; ++x) px[x] = 0xff102030u;
  px[9] = 0x80102030u;
  for (int x = 0; x < 35; ++x) px[35 + x] = 0xff000000u;
  AlphaRuns runs;
  runs.Learn(px.data(), 35, 3);
  ASSERT_EQ(runs.Rows(), 3);
  auto row = [&](int r) {
    int count = 0;
    const uint32_t* e = runs.Row(r, &count);
    std::vector<std::pair<int, int>> out;
    for (int k = 0; k < count; ++k) out.emplace_back(AlphaRuns::KindOf(e[k]), AlphaRuns::End(e[k]));
    return out;
  };
  using V = std::vector<std::pair<int, int>>;
  EXPECT_EQ(row(0), (V{{AlphaRuns::SKIP, 8}, {AlphaRuns::BLEND, 16}, {AlphaRuns::OPAQUE, 32}, {AlphaRuns::SKIP, 35}}));
  EXPECT_EQ(row(1), (V{{AlphaRuns::OPAQUE, 35}}));
  EXPECT_EQ(row(2), (V{{AlphaRuns::SKIP, 35}}));
  // Runs learnt for a narrower picture are ignored: every pixel is read.
  AlphaRuns narrow;
  narrow.Learn(px.data(), 34, 3);
  Fixture f(35, 3, 0xff000000u);
  BlitImageRgbaAlpha(f.dest.data(), 0, 0, 35, 3, f.All(), px.data(), 0, 0, 35, 3, 35, 3, 1.0, DEFAULT_KEY_COLOR,
                     &narrow);
  EXPECT_EQ(f.At(8, 0), 0xff0f1f2fu);
  EXPECT_EQ(f.At(34, 1), 0xff000000u);
}

// The steps a picture lists by kind for drawing whole rows: opaque spans, lone blended steps,
// blended spans and the part steps at the rows' ends, found for a band of rows.
TEST(BlitFamily, StepsOfAPictureByKind) {
  // Row 0: 8 clear, 8 with an edge, 16 opaque, 3 clear. Row 1: all opaque. Row 2: an edge in
  // the first two steps and the part step.
  std::vector<uint32_t> px(35 * 3, 0);
  for (int x = 8; x < 32; ++x) px[x] = 0xff102030u;
  px[9] = 0x80102030u;
  for (int x = 0; x < 35; ++x) px[35 + x] = 0xff000000u;
  px[70 + 3] = px[70 + 12] = px[70 + 33] = 0x01000000u;
  AlphaRuns runs;
  runs.Learn(px.data(), 35, 3);
  ASSERT_TRUE(runs.HasSteps());
  using S = std::tuple<int, int, int>;
  auto spans = [](AlphaRuns::Range<AlphaRuns::Span> r) {
    std::vector<S> out;
    for (auto* p = r.begin; p != r.end; ++p) out.emplace_back(p->row, p->step, p->steps);
    return out;
  };
  auto steps = [](AlphaRuns::Range<AlphaRuns::Step> r) {
    std::vector<std::pair<int, int>> out;
    for (auto* p = r.begin; p != r.end; ++p) out.emplace_back(p->row, p->step);
    return out;
  };
  auto tails = [](AlphaRuns::Range<AlphaRuns::Tail> r) {
    std::vector<std::pair<int, int>> out;
    for (auto* p = r.begin; p != r.end; ++p) out.emplace_back(p->row, p->kind);
    return out;
  };
  EXPECT_EQ(spans(runs.OpaqueSpans(0, 3)), (std::vector<S>{{0, 2, 2}, {1, 0, 4}}));
  EXPECT_EQ(steps(runs.BlendSteps(0, 3)), (std::vector<std::pair<int, int>>{{0, 1}}));
  EXPECT_EQ(spans(runs.BlendSpans(0, 3)), (std::vector<S>{{2, 0, 2}}));
  EXPECT_EQ(tails(runs.Tails(0, 3)),
            (std::vector<std::pair<int, int>>{{1, AlphaRuns::OPAQUE}, {2, AlphaRuns::BLEND}}));
  // The band of row 1 alone, and an empty band.
  EXPECT_EQ(spans(runs.OpaqueSpans(1, 2)), (std::vector<S>{{1, 0, 4}}));
  EXPECT_TRUE(steps(runs.BlendSteps(1, 2)).empty());
  EXPECT_EQ(tails(runs.Tails(1, 2)), (std::vector<std::pair<int, int>>{{1, AlphaRuns::OPAQUE}}));
  EXPECT_TRUE(spans(runs.OpaqueSpans(2, 2)).empty());
  // A strip taller than the lists can number keeps its runs without them, and its last rows are
  // still drawn by their runs.
  const int tall = 0x10001;
  std::vector<uint32_t> strip(static_cast<size_t>(tall) * 2, 0x80ffffffu);
  AlphaRuns tallRuns;
  tallRuns.Learn(strip.data(), 2, tall);
  EXPECT_FALSE(tallRuns.HasSteps());
  EXPECT_EQ(tallRuns.Rows(), tall);
  Fixture f(2, 1, 0xff000000u);
  BlitImageRgbaAlpha(f.dest.data(), 0, 0, 2, 1, f.All(), strip.data(), 0, tall - 1, 2, tall, 2, 1, 1.0,
                     DEFAULT_KEY_COLOR, &tallRuns);
  EXPECT_EQ(f.At(1, 0), 0xff7f7f7fu);
}

}  // namespace
