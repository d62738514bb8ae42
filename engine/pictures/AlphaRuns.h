// Where a 32-bit picture is transparent, opaque or in between, row by row. The game's pictures are
// opaque inside, fully transparent outside and partly transparent only at their anti-aliased
// edges; a picture learns its runs once when it is loaded, so that its alpha blits skip the
// transparent pixels without reading them, treat the opaque ones as whole rows and blend only
// around the edges. Whoever changes the pixels of a picture that has learnt its runs learns them
// again.
#pragma once

#include <algorithm>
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

  // Learns the runs of `rows` rows of `width` B, G, R, A pixels, rows back to back, and lists
  // their steps by kind (see HasSteps).
  void Learn(const uint32_t* pixels, int width, int rows);

  // The steps of a picture by kind, for blits of whole rows: a blit walks the list of each kind
  // from end to end without looking at a row's runs or deciding by kind, and a wholly
  // transparent row has no entries. A span is a picture row, its first step (the column divided
  // by STEP) and how many whole steps follow. Blended steps that stand alone, as they mostly do
  // at a shape's edges, are listed apart without a count, so that they are walked without a
  // loop of their own. The part step that ends a row whose width is not a multiple of STEP is
  // listed apart too, with its kind. Every list is in row order, so the entries of a band of
  // rows (a frame of a strip) are found by a search. The entries are small because a picture
  // keeps them as long as it is loaded.
  struct Span {
    uint16_t row;
    uint16_t step;
    uint16_t steps;
  };
  struct Step {
    uint16_t row;
    uint16_t step;
  };
  struct Tail {
    uint16_t row;
    uint16_t kind;
  };
  template <class T>
  struct Range {
    const T* begin;
    const T* end;
  };
  // Whether the lists are there: Learn makes them for pictures of up to 65536 rows and 524280
  // columns; runs built row by row have none.
  bool HasSteps() const { return m_hasSteps; }
  // The entries in rows first to last - 1.
  Range<Span> OpaqueSpans(int first, int last) const { return Band(m_opaque, first, last); }
  Range<Span> BlendSpans(int first, int last) const { return Band(m_blend, first, last); }
  Range<Step> BlendSteps(int first, int last) const { return Band(m_blendOne, first, last); }
  Range<Tail> Tails(int first, int last) const { return Band(m_tails, first, last); }

  // Building row by row: Begin, then for each row Add its runs from left to right (a run of the
  // same kind as the one before continues it) and EndRow, which ends the row with a transparent
  // run when the runs added stop short of the width.
  void Begin(int width);  // drops the lists of steps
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
  void ListSteps();
  template <class T>
  Range<T> Band(const std::vector<T>& list, int first, int last) const {
    const T* b = list.data();
    const T* e = b + list.size();
    auto below = [](const T& entry, int row) { return entry.row < row; };
    if (first > 0) b = std::lower_bound(b, e, first, below);
    if (last < Rows()) e = std::lower_bound(b, e, last, below);
    return Range<T>{b, e};
  }

  int m_width = 0;
  int m_rowEnd = 0;  // where the current row's last run ends
  std::vector<uint32_t> m_start{0};
  std::vector<uint32_t> m_entries;
  bool m_hasSteps = false;
  std::vector<Span> m_opaque;
  std::vector<Span> m_blend;  // of two steps or more
  std::vector<Step> m_blendOne;
  std::vector<Tail> m_tails;
};
