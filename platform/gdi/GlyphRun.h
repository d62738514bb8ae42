// Lines of text as a font draws them, kept by the font: the chat and the panes draw the same lines
// again at every paint, and a line found here costs one blend of its coverage instead of a glyph
// lookup and a blend per character.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class FontObject;

struct GlyphRun {
  // Each character's advance (the font's, plus the character extra); only for runs asked for
  // without pen offsets.
  std::vector<int> advances;
  // The glyphs' coverage put together: width x height bytes whose top-left corner lies (left, top)
  // from the first character's pen position on the baseline. Not composed when two glyphs cover
  // one pixel (two blends there do not make one) or the line is very large: its glyphs are then
  // drawn one by one.
  bool composed = false;
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> coverage;
};

class GlyphRunCache {
 public:
  // The run of the text with the characters at the given pen offsets from the first one, or, when
  // offsets is null, each advancing by the font's advance plus extra.
  std::shared_ptr<const GlyphRun> Get(const FontObject& font, std::wstring_view text, const int* offsets, int extra);

 private:
  using Runs = std::unordered_map<std::string, std::shared_ptr<const GlyphRun>>;
  std::mutex m_mutex;
  // The runs drawn since the last turn, and those of the turn before: a run drawn again moves to
  // the current ones, and when they are full the older ones are dropped, so that the lines a pane
  // keeps drawing stay while lines no longer shown go.
  Runs m_current, m_previous;
  size_t m_bytes = 0;
};
