// Where a 32-bit picture is transparent, opaque or in between, row by row. The game's pictures are
// opaque inside, fully transparent outside and partly transparent only at their anti-aliased
// edges; a picture learns its runs once when it is loaded, so that its alpha blits skip the
// transparent pixels without reading them, treat the opaque ones as whole rows and blend only
// around the edges. Whoever changes the pixels of a picture that has learnt its runs learns them
// again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class AlphaRuns {
 public:
  // What a run holds: only alpha 0, only alpha 255, or anything.
  enum Kind : uint32_t { SKIP = 0, OPAQUE = 1, BLEND = 2 };

  // Runs are learnt in steps of this many pixels from the row's start, the width of the blits'
  // vector steps: a step that is neither all transparent nor all opaque is blended whole, so that
  // no blit steps pixel by pixel along an edge.
  static constexpr int STEP = 8;

  // One entry per run: its end column (exclusive) shifted left by two, or'ed with its kind.
  static uint32_t End(uint32_t entry) { return entry >> 2; }
  static Kind KindOf(uint32_t entry) { return static_cast<Kind>(entry & 3); }

  // Learns the runs of `rows` rows of `width` B, G, R, A pixels, rows back to back.
  void Learn(const uint32_t* pixels, int width, int rows);

  // Building row by row: Begin, then for each row Add its runs from left to right (a run of the
  // same kind as the one before continues it) and EndRow, which ends the row with a transparent
  // run when the runs added stop short of the width.
  void Begin(int width);
  void Add(Kind kind, int end) {
    if (end > m_width) end = m_width;
    if (end <= m_rowEnd) return;
    m_rowEnd = end;
    if (m_entries.size() > m_start.back() && KindOf(m_entries.back()) == kind) {
      m_entries.back() = (static_cast<uint32_t>(end) << 2) | kind;
    } else {
      m_entries.push_back((static_cast<uint32_t>(end) << 2) | kind);
    }
  }
  void EndRow() {
    Add(SKIP, m_width);
    m_start.push_back(static_cast<uint32_t>(m_entries.size()));
    m_rowEnd = 0;
  }
  // Room for this many rows and entries, so that building them does not reallocate.
  void Reserve(int rows, size_t entries) {
    m_start.reserve(static_cast<size_t>(rows > 0 ? rows : 0) + 1);
    m_entries.reserve(entries);
  }

  int Width() const { return m_width; }
  int Rows() const { return static_cast<int>(m_start.size()) - 1; }
  // The entries of a row and their count.
  const uint32_t* Row(int row, int* count) const {
    const size_t r = static_cast<size_t>(row);
    *count = static_cast<int>(m_start[r + 1] - m_start[r]);
    return m_entries.data() + m_start[r];
  }

 private:
  int m_width = 0;
  int m_rowEnd = 0;  // where the current row's last run ends
  std::vector<uint32_t> m_start{0};
  std::vector<uint32_t> m_entries;
};
