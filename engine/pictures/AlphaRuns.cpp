/*
 * Learn classifies each STEP-pixel piece of every row by its alpha and adds it as a run, so that
 * Add merges neighbouring pieces of one kind and EndRow closes the row. ListSteps then turns those
 * runs into the four row-ordered lists of steps. Begin resets the runs and drops the lists, so
 * HasSteps is false until ListSteps completes.
 */
#include "engine/pictures/AlphaRuns.h"

#include <algorithm>

void AlphaRuns::Begin(int width) {
  m_width = std::max(width, 0);
  // A single start offset of 0 means Rows() is 0 until the first EndRow.
  m_start.assign(1, 0);
  m_entries.clear();
  m_rowEnd = 0;
  m_hasSteps = false;
  m_opaque.clear();
  m_blend.clear();
  m_blendOne.clear();
  m_tails.clear();
}

void AlphaRuns::Learn(const uint32_t* pixels, int width, int rows) {
  Begin(width);
  for (int y = 0; y < rows; ++y) {
    const uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(m_width);
    for (int x = 0; x < m_width; x += STEP) {
      // The last piece may be short: width 20 gives pieces 0-8, 8-16 and 16-20.
      const int end = std::min(x + STEP, m_width);
      bool allClear = true;
      bool allOpaque = true;
      for (int k = x; k < end; ++k) {
        const uint32_t a = row[k] >> 24;
        allClear = allClear && a == 0;
        allOpaque = allOpaque && a == 255;
      }
      Add(allClear ? SKIP : (allOpaque ? OPAQUE : BLEND), end);
    }
    EndRow();
  }
  // The picture keeps its runs while it is loaded: no room beyond them.
  m_start.shrink_to_fit();
  m_entries.shrink_to_fit();
  ListSteps();
}

void AlphaRuns::ListSteps() {
  // A row and a step must fit the entries; every picture the game loads is far smaller.
  if (Rows() > 0x10000 || m_width / STEP > 0xffff) return;
  // Width 20 gives 16; columns 16-20 become a tail entry.
  const int wholeEnd = m_width / STEP * STEP;
  // Counted first, so that each list takes the memory it needs and no more.
  size_t opaque = 0, blend = 0, blendOne = 0, tails = 0;
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      m_opaque.reserve(opaque);
      m_blend.reserve(blend);
      m_blendOne.reserve(blendOne);
      m_tails.reserve(tails);
    }
    for (int r = 0; r < Rows(); ++r) {
      const auto row = static_cast<uint16_t>(r);
      int count = 0;
      const uint32_t* entries = Row(r, &count);
      int start = 0;
      for (int k = 0; k < count; ++k) {
        const int end = static_cast<int>(End(entries[k]));
        const Kind kind = KindOf(entries[k]);
        // Runs from Learn end at multiples of STEP or at the width, so the division below is
        // exact.
        const int wholeStop = std::min(end, wholeEnd);
        if (kind != SKIP && wholeStop > start) {
          const auto first = static_cast<uint16_t>(start / STEP);
          const auto steps = static_cast<uint16_t>((wholeStop - start) / STEP);
          std::vector<Span>& spans = kind == OPAQUE ? m_opaque : m_blend;
          // A BLEND run 8-16 is one lone step; 8-24 becomes a span of two.
          if (kind == BLEND && steps == 1) {
            if (pass == 0) {
              ++blendOne;
            } else {
              m_blendOne.push_back(Step{row, first});
            }
          } else if (pass == 0) {
            ++(kind == OPAQUE ? opaque : blend);
          } else {
            spans.push_back(Span{row, first, steps});
          }
        }
        // With width 20, an OPAQUE run 16-20 adds no span but adds one tail of kind OPAQUE.
        if (kind != SKIP && end > wholeEnd) {
          if (pass == 0) {
            ++tails;
          } else {
            m_tails.push_back(Tail{row, static_cast<uint16_t>(kind)});
          }
        }
        start = end;
      }
    }
  }
  m_hasSteps = true;
}
