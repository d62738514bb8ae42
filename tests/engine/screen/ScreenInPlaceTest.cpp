// A screen that draws its frames area by area straight into a DIB section target must show, frame
// after frame, exactly what a screen drawing whole frames into a buffer of its own and copying the
// changed areas out shows: the same random scripts of every item kind, angle, scale, flag and
// background are played on both, and the targets are compared pixel for pixel.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "engine/screen/Screen.h"
#include "engine/screen/StripPlayState.h"
#include "tests/engine/ScreenFixture.h"

namespace {

// The target is W x H; the scene is set to twice that so scrolling has room.
constexpr int W = 160;
constexpr int H = 120;
// The target starts filled with this value.
constexpr uint32_t PATTERN = 0x12345678u;

// K_KIND_COUNT bounds the random kind pick; K_OPAQUE has no case of its own and keeps the default
// picture.
enum Kind { K_OPAQUE, K_ALPHA, K_SCALED, K_LARGE_SCALED, K_ROTATED, K_SILHOUETTE, K_CLIPPED, K_MIRROR, K_DOTS,
            K_PARTICLES, K_PLANE, K_STRIP, K_KIND_COUNT };

// One item with every state a kind may need, at a fixed address while attached.
struct Thing {
  // The default is picture 1 at 0, 0, 8 x 8; AddThing overwrites it for every kind.
  TestPicture pic{1, 0, 0, 8, 8};
  BoundPictureState mirror{};
  DotPoint dots[3]{};
  DotSetState dotSet{};
  std::vector<uint32_t> sprite;
  Particle particles[2]{};
  ParticleEmitterState emitter{};
  std::vector<uint32_t> planePixels;
  PlaneData plane{};
  StripStep steps[4]{};
  StripTable table{};
  StripPlayState strip{};
};

// A picture whose pixels change from place to place, with alpha 0, 255 and in between when
// `alpha` is set, so that blends, keys and scaling all show in the pixels.
void AddPattern(TestImages& images, uint32_t id, int w, int h, bool alpha) {
  // The solid fill only creates the image with its flags; the loops below overwrite every pixel.
  images.AddSolid(id, w, h, 0, alpha ? IMGFLAG_ALPHA | IMGFLAG_TRANSPARENT : 0);
  std::vector<uint32_t>& px = images.Pixels(id);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t a = 255;
      // Alpha is 0 when (x + y) % 5 == 0, else 255 or a varying value: x = 1, y = 1 gives 255 ((37
      // + 11) % 4 == 0), x = 2, y = 1 gives 111.
      if (alpha) a = (x + y) % 5 == 0 ? 0 : ((x * 37 + y * 11) % 4 == 0 ? 255 : (x * 29 + y * 53) % 256);
      // Alpha goes in the top byte, then three colour channels that vary with x, y and the image
      // id.
      px[static_cast<size_t>(y) * w + x] = (a << 24) | ((x * 13 + id * 40) % 256) << 16 |
                                           ((y * 7 + x) % 256) << 8 | ((x * y + id) % 256);
    }
  }
}

struct Scene {
  TestImages images;
  TestTarget target;
  Screen screen{&images};
  std::vector<std::unique_ptr<Thing>> things;

  // dib selects the DIB section target drawn in place; false gives the target the buffered screen
  // copies into.
  explicit Scene(bool dib) : target(W, H, dib) {
    AddPattern(images, 1, 8, 8, false);
    AddPattern(images, 2, 12, 10, true);
    // 300 x 260 is large enough for the large scaled kind.
    AddPattern(images, 3, 300, 260, true);
    AddPattern(images, 4, 32, 8, true);  // four 8 x 8 strip frames side by side
    AddPattern(images, 5, 200, 150, false);
    AddPattern(images, 6, 40, 30, false);
    screen.Init(target.Dc(), W, H);
    screen.SetSceneSize(2 * W, 2 * H);
    target.Fill(PATTERN);
  }
};

// The random values of one step, drawn once and played on both scenes.
struct Step {
  // All random values of a step are drawn once, so both scenes play identical input.
  int action;
  int kind;
  int layer;
  int x, y, w, h, level;
  double angle;
  double alpha;
  uint32_t flags;
  RECT clip;
  int pick;
  int mode;
};

void AddThing(Scene& s, const Step& st) {
  auto t = std::make_unique<Thing>();
  TestPicture& p = t->pic;
  // Every thing starts as picture 1 at the step's position; kinds without a case keep it.
  p = TestPicture(1, st.x, st.y, 8, 8, st.level);
  switch (st.kind) {
    case K_ALPHA:
      p = TestPicture(2, st.x, st.y, 12, 10, st.level);
      break;
    case K_SCALED:
      // The placement takes the random size while the state keeps the picture's real 12 x 10, so
      // the picture is drawn scaled.
      p = TestPicture(2, st.x, st.y, st.w, st.h, st.level);
      p.state.width = 12;
      p.state.height = 10;
      break;
    case K_LARGE_SCALED:
      // More pixels than the row-by-row scaling threshold.
      p = TestPicture(3, st.x, st.y, 280 + st.w, 250 + st.h, st.level);
      p.state.width = 300;
      p.state.height = 260;
      break;
    case K_ROTATED:
      p = TestPicture(st.w % 2 == 0 ? 2 : 1, st.x, st.y, st.w % 2 == 0 ? 12 : 8, st.w % 2 == 0 ? 10 : 8,
                      st.level);
      p.placement.angle = st.angle;
      p.placement.flags |= st.flags & PLACEMENT_FLAG_SMOOTH;
      break;
    case K_SILHOUETTE:
      p = TestPicture(2, st.x, st.y, 12, 10, st.level);
      p.placement.flags |= PLACEMENT_FLAG_SILHOUETTE;
      // Only odd steps rotate the silhouette, so both the straight and the rotated path run.
      p.placement.angle = st.flags & 1 ? st.angle : 0.0;
      break;
    case K_CLIPPED:
      p = TestPicture(2, st.x, st.y, st.w, st.h, st.level);
      p.state.width = 12;
      p.state.height = 10;
      p.placement.flags |= PLACEMENT_FLAG_CLIP;
      p.placement.clip = st.clip;
      break;
    case K_MIRROR:
      // A mirror binds to the handle and layer of an earlier thing picked by `pick`; with nothing
      // added yet it stays zeroed.
      if (!s.things.empty()) {
        const Thing& target = *s.things[static_cast<size_t>(st.pick) % s.things.size()];
        t->mirror = BoundPictureState{target.pic.handle, target.pic.layer};
      }
      p.data.kind = ENTITY_KIND_BOUNDPICTURE;
      p.data.state = &t->mirror;
      break;
    case K_DOTS:
      for (int i = 0; i < 3; ++i) {
        t->dots[i] = DotPoint{st.x + i * 7, st.y - i * 5, static_cast<uint8_t>(40 * i), 200,
                              static_cast<uint8_t>(st.level * 20), static_cast<uint8_t>(i == 1 ? 255 : 90),
                              i < 2 ? &t->dots[i + 1] : nullptr};
      }
      t->dotSet.first = &t->dots[0];
      p.data.kind = ENTITY_KIND_GROUP;
      p.data.state = &t->dotSet;
      break;
    case K_PARTICLES:
      t->sprite.assign(5 * 4, 0);
      // Every third sprite pixel gets alpha 0x80 and the rest 0xff.
      for (size_t i = 0; i < t->sprite.size(); ++i) t->sprite[i] = (i % 3 == 0 ? 0x80u : 0xffu) << 24 | (i * 0x0a0b0c);
      t->particles[0] = Particle{3, 4, st.x, st.y, 0.0, 0.75, 10, 0, 0, &t->particles[1]};
      t->particles[1] = Particle{-6, 2, st.w * 9, st.h * 7, st.angle, 1.0, 10, 0, 0, nullptr};
      t->emitter = ParticleEmitterState{5, 4, 2, t->sprite.data(), &t->particles[0], &t->particles[1],
                                        st.layer, static_cast<int32_t>(st.flags & 1 ? IMGFLAG_ALPHA : 0)};
      p.data.kind = ENTITY_KIND_PARTICLE;
      p.data.state = &t->emitter;
      break;
    case K_PLANE:
      t->planePixels.assign(static_cast<size_t>(st.w) * st.h, 0);
      for (size_t i = 0; i < t->planePixels.size(); ++i) {
        t->planePixels[i] = static_cast<uint32_t>((i * 97) % 256) << 24 | static_cast<uint32_t>(i * 0x010203);
      }
      t->plane = PlaneData{st.w, st.h, t->planePixels.data(), 0, 0, DEFAULT_KEY_COLOR, DEFAULT_KEY_COLOR};
      p = TestPicture(0, st.x, st.y, st.w, st.h, st.level);
      p.data.kind = ENTITY_KIND_PLANE;
      p.data.state = &t->plane;
      break;
    case K_STRIP:
      // Each step takes an 8 x 8 frame i * 8 pixels into the 32 x 8 image 4.
      for (int i = 0; i < 4; ++i) t->steps[i] = StripStep{4, i * 8, 0, 20};
      t->table = StripTable{8, 8, t->steps, 4, 80, nullptr};
      t->strip = StripPlayState{1, &t->table, 0, 0, 0, 0, 4, 0, 0, 8, 8, 1.0,
                                STRIP_FLAG_RUNNING | STRIP_FLAG_SCREEN_ADVANCES | STRIP_FLAG_LOOP};
      p.data.kind = ENTITY_KIND_STRIP;
      p.data.state = &t->strip;
      break;
    default:
      break;
  }
  // Handles start at 1 and grow with each thing; the states point into *t, which stays put when
  // the unique_ptr moves into the vector.
  p.Attach(s.screen, static_cast<uint32_t>(s.things.size() + 1), st.layer);
  s.things.push_back(std::move(t));
}

void Play(Scene& s, const Step& st, uint32_t time) {
  // Actions 0 and 1 both add, so adding is twice as likely as any other action; 9 falls to the
  // default.
  switch (st.action) {
    case 0:
    case 1:
      AddThing(s, st);
      break;
    case 2:
    case 3: {
      if (s.things.empty()) break;
      // `pick` modulo the count picks an existing thing, so any random value is valid.
      TestPicture& p = s.things[static_cast<size_t>(st.pick) % s.things.size()]->pic;
      p.MoveTo(s.screen, st.x, st.y);
      break;
    }
    case 4: {
      if (s.things.empty()) break;
      TestPicture& p = s.things[static_cast<size_t>(st.pick) % s.things.size()]->pic;
      s.screen.UpdateItem(p.layer, p.handle, st.flags & 1 ? 1 : 0, 0, st.alpha);
      break;
    }
    case 5:
      s.screen.InvalidateRect(st.x - 20, st.y - 20, st.x + st.w, st.y + st.h);
      break;
    case 6:
      if (s.things.empty()) break;
      s.screen.MarkItemForRedraw(s.things[static_cast<size_t>(st.pick) % s.things.size()]->pic.layer,
                                 s.things[static_cast<size_t>(st.pick) % s.things.size()]->pic.handle);
      break;
    case 7:
      s.screen.SetScroll(st.x + W / 2, st.y + H / 2, 1);
      break;
    case 8:
      switch (st.mode) {
        case 0:
          s.screen.SetBackgroundMode(BG_MODE_COLOR);
          s.screen.SetBackgroundColor(0x00204060u + static_cast<uint32_t>(st.x));
          break;
        case 1:
          s.screen.SetBackground(5, st.x % 30, st.y % 20, 200, 150, 0);
          break;
        case 2:
          s.screen.SetBackground(5, 0, 0, 200, 150, BG_FLAG_BUFFERED);
          break;
        case 3:
          s.screen.SetBackground(6, 0, 0, 40, 30, 0);
          s.screen.SetBackgroundMode(3);
          break;
        default:
          s.screen.SetBackgroundMode(BG_MODE_WINDOW);
          break;
      }
      s.screen.InvalidateAll();
      break;
    default:
      s.screen.SetFullInvalidate(st.flags & 1);
      break;
  }
  // Every step ends in a rendered frame, so the targets can be compared after each one.
  s.screen.RenderFrame(time, s.target.Dc());
}

TEST(ScreenInPlace, RandomScriptsShowWhatTheTwoBufferScreenShows) {
  for (uint32_t seed : {11u, 12u, 13u, 14u, 15u, 16u}) {
    std::printf("in-place screen script seed %u\n", seed);
    std::mt19937 rng(seed);
    auto in = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Scene buffered(false);
    Scene inPlace(true);
    for (int n = 0; n < 220; ++n) {
      Step st{};
      st.action = in(0, 9);
      st.kind = in(0, K_KIND_COUNT - 1);
      st.layer = in(1, 4);
      st.x = in(-20, W + 20);
      st.y = in(-20, H + 20);
      st.w = in(1, 40);
      st.h = in(1, 40);
      st.level = in(0, 5);
      st.angle = in(-314, 314) / 100.0;
      st.alpha = in(0, 4) == 0 ? in(10, 99) / 100.0 : 1.0;
      st.flags = static_cast<uint32_t>(in(0, 1)) | (in(0, 1) != 0 ? PLACEMENT_FLAG_SMOOTH : 0u);
      st.clip = RECT{in(-10, W), in(-10, H), 0, 0};
      st.clip.right = st.clip.left + in(0, 60);
      st.clip.bottom = st.clip.top + in(0, 60);
      st.pick = in(0, 1000);
      st.mode = in(0, 4);
      // Time moves 7 per step, so running strips advance between frames.
      const uint32_t time = static_cast<uint32_t>(n) * 7 + 1;
      Play(buffered, st, time);
      Play(inPlace, st, time);
      const std::vector<uint32_t> a = buffered.target.Pixels();
      const std::vector<uint32_t> b = inPlace.target.Pixels();
      size_t differ = 0;
      while (differ < a.size() && a[differ] == b[differ]) ++differ;
      // The message is built only on failure, when differ is a valid index; it gives the pixel as
      // (differ % W, differ / W).
      ASSERT_EQ(differ, a.size()) << "seed " << seed << " step " << n << " action " << st.action << " kind "
                                  << st.kind << ": first differing pixel (" << differ % W << ", " << differ / W
                                  << ") " << std::hex << a[differ] << " against " << b[differ];
    }
  }
}

}  // namespace
