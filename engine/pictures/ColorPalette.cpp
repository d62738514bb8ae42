/*
 * Fills and queries a palette of R, G, B triples. Set takes entries and a name from the caller,
 * Copy parses them from a palette record, and FindNearest maps a colour to a close index. Set and
 * Copy clamp m_count to 256, and FindNearest also bounds its loop by 256.
 */
#include "engine/pictures/ColorPalette.h"

#include <cstdlib>
#include <cstring>

ColorPalette::ColorPalette() {
  std::memset(m_name, 0, sizeof m_name);
  std::memset(m_entries, 0, sizeof m_entries);
  m_count = 0;
}

ColorPalette* ColorPalette::Set(const BYTE* entries, DWORD count, const char* name) {
  std::memset(m_name, 0, sizeof m_name);
  // After the memset, copying at most 31 bytes leaves byte 31 zero, so the name stays terminated.
  if (name) std::strncpy(m_name, name, sizeof m_name - 1);
  if (count > MAX_ENTRIES) count = MAX_ENTRIES;
  if (entries && count) std::memcpy(m_entries, entries, count * 3);
  m_count = entries ? count : 0;
  return this;
}

int ColorPalette::Copy(const BYTE* record, DWORD length) {
  if (!record) return 0;
  if (length < PaletteResource::ENTRIES) return -1;
  std::memcpy(m_name, record + PaletteResource::NAME, sizeof m_name);
  // A name that fills its whole field would run on into the count; it ends at byte 31 instead.
  m_name[sizeof m_name - 1] = 0;
  const BYTE* countBytes = record + PaletteResource::COUNT;
  DWORD count = static_cast<DWORD>(countBytes[0]) | static_cast<DWORD>(countBytes[1]) << 8;
  // Counts the whole entries after the 34-byte header. For example, length 40 gives (40 - 34) / 3
  // = 2, so a stated count of 5 becomes 2.
  const DWORD present = (length - PaletteResource::ENTRIES) / 3;
  if (count > present) count = present;
  if (count > MAX_ENTRIES) count = MAX_ENTRIES;
  std::memcpy(m_entries, record + PaletteResource::ENTRIES, count * 3);
  m_count = count;
  return 0;
}

DWORD ColorPalette::FindNearest(DWORD colour) const {
  const int r = static_cast<int>(colour & 0xff);
  const int g = static_cast<int>((colour >> 8) & 0xff);
  const int b = static_cast<int>((colour >> 16) & 0xff);
  DWORD best = 1000000;
  DWORD bestIndex = 0;
  for (DWORD i = 0; i < m_count && i < MAX_ENTRIES; i++) {
    const DWORD dr = static_cast<DWORD>(std::abs(r - m_entries[i * 3]));
    const DWORD dg = static_cast<DWORD>(std::abs(g - m_entries[i * 3 + 1]));
    const DWORD db = static_cast<DWORD>(std::abs(b - m_entries[i * 3 + 2]));
    const DWORD distance = dr * dr * dr + db * db * db + dg * dg * dg;
    // An exact match returns at once. Otherwise, because only a strictly smaller distance replaces
    // best, ties keep the lower index.
    if (distance == 0) return i;
    if (distance < best) {
      best = distance;
      bestIndex = i;
    }
  }
  return bestIndex;
}
