// Sprite pictures for the blit benchmarks, made as the game data generator makes its pictures:
// a shape painted four times larger and reduced, so that it is opaque inside, fully transparent
// outside and only its anti-aliased edge has alpha between. The 32 x 32 one is a round coin with a
// border (as the table's icons), the 64 x 96 one a rounded panel with a border (as a tile body or
// a button), both with a vertical gradient.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace bench {

// Straight (not premultiplied) B, G, R, A words, rows top to bottom.
inline std::vector<uint32_t> MakeSprite(int w, int h) {
  constexpr int SS = 4;
  const bool round = w == h;
  const double W = w * SS, H = h * SS;
  // Inside the shape: the coin is a circle 3 pixels in from the edge, the panel a rectangle one
  // pixel in with corners of a fifth of its width.
  auto inside = [&](double x, double y, double inset) {
    if (round) {
      const double cx = W / 2, cy = H / 2, r = W / 2 - inset;
      return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
    }
    const double r = W / 5;
    const double x0 = inset, y0 = inset, x1 = W - inset, y1 = H - inset;
    if (x < x0 || x > x1 || y < y0 || y > y1) return false;
    const double qx = x < x0 + r ? x0 + r : (x > x1 - r ? x1 - r : x);
    const double qy = y < y0 + r ? y0 + r : (y > y1 - r ? y1 - r : y);
    return (x - qx) * (x - qx) + (y - qy) * (y - qy) <= r * r;
  };
  const double outer = round ? 3.0 * SS : 1.0 * SS;
  const double border = 2.0 * SS;
  std::vector<uint32_t> out(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      double a = 0, r = 0, g = 0, b = 0;
      for (int sy = 0; sy < SS; ++sy) {
        for (int sx = 0; sx < SS; ++sx) {
          const double px = x * SS + sx + 0.5, py = y * SS + sy + 0.5;
          if (!inside(px, py, outer)) continue;
          a += 1;
          if (!inside(px, py, outer + border)) {
            r += 150, g += 104, b += 20;  // the dark gold border
          } else {
            const double t = py / H;  // gold at the top to a deep amber at the bottom
            r += 236 - 60 * t, g += 190 - 90 * t, b += 70 - 40 * t;
          }
        }
      }
      const uint32_t alpha = static_cast<uint32_t>(std::lround(a * 255 / (SS * SS)));
      uint32_t pixel = 0;
      if (a > 0) {
        pixel = (alpha << 24) | (static_cast<uint32_t>(std::lround(r / a)) << 16) |
                (static_cast<uint32_t>(std::lround(g / a)) << 8) | static_cast<uint32_t>(std::lround(b / a));
      }
      out[static_cast<size_t>(y) * w + x] = pixel;
    }
  }
  return out;
}

// The same pixels premultiplied by their alpha, as AlphaBlend and pixman take them.
inline std::vector<uint32_t> Premultiplied(const std::vector<uint32_t>& straight) {
  std::vector<uint32_t> out(straight.size());
  for (size_t i = 0; i < straight.size(); ++i) {
    const uint32_t p = straight[i], a = p >> 24;
    auto ch = [&](int shift) { return (((p >> shift) & 0xFF) * a + 127) / 255; };
    out[i] = (a << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
  }
  return out;
}

}  // namespace bench
