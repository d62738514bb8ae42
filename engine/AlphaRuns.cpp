/*
 * Learns a picture's alpha runs by scanning each row in STEP-pixel steps and classing each step by
 * its alpha. Add merges a step into the run before it when they are of the same kind.
 */
#include "engine/AlphaRuns.h"

#include <algorithm>

void AlphaRuns::Begin(int width) {
  m_width = std::max(width, 0);
  m_start.assign(1, 0);
  m_entries.clear();
  m_rowEnd = 0;
}

void AlphaRuns::Learn(const uint32_t* pixels, int width, int rows) {
  Begin(width);
  for (int y = 0; y < rows; ++y) {
    // Rows lie back to back with a stride of m_width, which Begin has already clamped to at least
    // 0.
    const uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(m_width);
    for (int x = 0; x < m_width; x += STEP) {
      const int end = std::min(x + STEP, m_width);
      bool allClear = true;
      bool allOpaque = true;
      for (int k = x; k < end; ++k) {
        const uint32_t a = row[k] >> 24;
        allClear = allClear && a == 0;
        allOpaque = allOpaque && a == 255;
      }
      // With a width of 20, the steps end at 8, 16 and 20, so the last step holds only 4 pixels.
      Add(allClear ? SKIP : (allOpaque ? OPAQUE : BLEND), end);
    }
    EndRow();
  }
}
