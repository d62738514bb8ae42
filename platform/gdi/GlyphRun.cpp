/*
 * Builds and caches each text line's glyph coverage merged into one buffer, so a line can be
 * blended in one step. MakeRun places each character either at the caller's pen offsets or by
 * summing the font's advance plus extra, bounds the glyphs' pixels around the first pen position
 * and the baseline, and copies their coverage into that box. It leaves the run uncomposed when the
 * box is too large or two glyphs cover one pixel. GlyphRunCache::Get turns the request into a byte
 * key and looks in the current generation, then the previous one. Only on a miss in both does it
 * build the run, outside the lock, before storing it in the current generation.
 */
#include "platform/gdi/GlyphRun.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/gdi/Font.h"

namespace {

// A font keeps at most twice this many runs, or twice this many bytes of them; a chat pane shows
// far fewer lines.
constexpr size_t MAX_RUNS = 128;
constexpr size_t MAX_BYTES = 128u << 10;
// Larger lines are not composed: their coverage would cost more memory than their glyphs.
constexpr int64_t MAX_COMPOSED_BYTES = 64 << 10;

// Appends the value's raw bytes, so two keys are equal only when every mode, extra, character and
// offset byte is equal.
void Append(std::string& key, const void* data, size_t n) { key.append(static_cast<const char*>(data), n); }

std::shared_ptr<GlyphRun> MakeRun(const FontObject& font, std::wstring_view text, const int* offsets, int extra) {
  auto run = std::make_shared<GlyphRun>();
  const size_t n = text.size();
  std::vector<int> pen(n);
  std::vector<std::shared_ptr<const Glyph>> glyphs(n);
  int x = 0;
  if (!offsets) run->advances.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const char32_t c = static_cast<char32_t>(text[i]);
    glyphs[i] = font.GlyphOf(c);
    if (offsets) {
      pen[i] = offsets[i];
    } else {
      pen[i] = x;
      run->advances[i] = font.Advance(c) + extra;
      x += run->advances[i];
    }
  }
  // The bounds start inverted, so they stay inverted (left > right) when no glyph has pixels, such
  // as a line of spaces.
  int64_t left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  for (size_t i = 0; i < n; ++i) {
    const Glyph& g = *glyphs[i];
    if (g.width <= 0 || g.rows <= 0) continue;
    left = std::min<int64_t>(left, int64_t(pen[i]) + g.left);
    right = std::max<int64_t>(right, int64_t(pen[i]) + g.left + g.width);
    top = std::min<int64_t>(top, -int64_t(g.top));
    bottom = std::max<int64_t>(bottom, -int64_t(g.top) + g.rows);
  }
  if (left > right) {
    run->composed = true;  // nothing to draw
    return run;
  }
  // Example: a box 600 wide and 120 high needs 72000 bytes, which exceeds 65536. The run is
  // returned with composed false and no coverage, and its glyphs are drawn one by one.
  if ((right - left) * (bottom - top) > MAX_COMPOSED_BYTES) return run;
  run->left = int(left);
  run->top = int(top);
  run->width = int(right - left);
  run->height = int(bottom - top);
  run->coverage.assign(size_t(run->width) * size_t(run->height), 0);
  for (size_t i = 0; i < n; ++i) {
    const Glyph& g = *glyphs[i];
    for (int y = 0; y < g.rows; ++y) {
      // top is the smallest -g.top, so the row index is never negative. Example: a glyph with top
      // 10 in a run with top -12 starts at run row 2.
      uint8_t* row = run->coverage.data() + size_t(-g.top + y - run->top) * size_t(run->width) +
                     size_t(pen[i] + g.left - run->left);
      const uint8_t* from = g.coverage.data() + size_t(y) * size_t(g.width);
      for (int k = 0; k < g.width; ++k) {
        if (from[k] == 0) continue;
        // Only pixels where both glyphs have nonzero coverage count as overlap; a glyph's empty
        // margins may lie over its neighbour.
        if (row[k] != 0) {
          // Two glyphs cover this pixel: the line is drawn glyph by glyph.
          run->coverage.clear();
          run->width = run->height = 0;
          return run;
        }
        row[k] = from[k];
      }
    }
  }
  run->composed = true;
  return run;
}

}  // namespace

std::shared_ptr<const GlyphRun> GlyphRunCache::Get(const FontObject& font, std::wstring_view text, const int* offsets,
                                                   int extra) {
  std::string key;
  key.reserve(8 + text.size() * (offsets ? 8 : 4));
  // The mode keeps a run laid out by offsets apart from one laid out by advances for the same
  // text.
  const int mode = offsets ? 1 : 0;
  Append(key, &mode, sizeof mode);
  // extra changes the layout only when advances are summed, so it is left out of offset keys.
  if (!offsets) Append(key, &extra, sizeof extra);
  for (wchar_t c : text) {
    const uint32_t v = static_cast<uint32_t>(c);
    Append(key, &v, sizeof v);
  }
  if (offsets) Append(key, offsets, text.size() * sizeof(int));
  std::shared_ptr<const GlyphRun> run;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_current.find(key);
    // A hit in the current generation is already counted in m_bytes and is returned as it is.
    if (it != m_current.end()) return it->second;
    it = m_previous.find(key);
    // A hit in the previous generation is reused rather than rebuilt, and is moved into the
    // current one below so that it survives the next turn.
    if (it != m_previous.end()) run = it->second;
  }
  // The run is built without the lock held. Two threads missing the same key may both build it,
  // and each returns its own copy.
  if (!run) run = MakeRun(font, text, offsets, extra);
  const size_t bytes = key.size() + run->coverage.size() + run->advances.size() * sizeof(int) + sizeof(GlyphRun);
  std::lock_guard<std::mutex> lock(m_mutex);
  // The turn: the current runs become the previous ones and the old previous ones are dropped. A
  // cache therefore holds at most twice MAX_RUNS runs.
  if (m_current.size() >= MAX_RUNS || m_bytes + bytes > MAX_BYTES) {
    m_previous.swap(m_current);
    m_current.clear();
    m_bytes = 0;
  }
  // The emplace fails when another thread stored the key first. The bytes are then not counted
  // twice, and the caller keeps the run it built.
  if (m_current.emplace(std::move(key), run).second) m_bytes += bytes;
  return run;
}
