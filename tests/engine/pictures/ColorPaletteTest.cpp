/*
 * Checks ColorPalette's nearest-colour search, the count and name limits in Set, and Copy from
 * packed records built by MakePaletteRecord, including short, truncated and inconsistent records.
 * Each table-driven case builds a fresh palette and checks the result code, count and name
 * together.
 */
#include <gtest/gtest.h>

#include "engine/pictures/ColorPalette.h"
#include "tools/PackWriter.h"

namespace {

// Red goes in the low byte, green in the next and blue in the third.
DWORD Rgb(int r, int g, int b) { return static_cast<DWORD>(r | g << 8 | b << 16); }

TEST(ColorPaletteTest, FindNearestWithItsBoundAndTies) {
  ColorPalette blackWhite;
  const BYTE bw[] = {0, 0, 0, 255, 255, 255};
  blackWhite.Set(bw, 2, "bw");
  ColorPalette redGreen;
  const BYTE rg[] = {255, 0, 0, 0, 255, 0};
  redGreen.Set(rg, 2, "rg");
  ColorPalette twins;
  const BYTE tw[] = {9, 9, 9, 1, 2, 3, 1, 2, 3};
  twins.Set(tw, 3, "twins");
  struct Case {
    const ColorPalette* palette;
    DWORD colour;
    DWORD index;
  } cases[] = {
      {&blackWhite, Rgb(64, 64, 64), 0},
      {&blackWhite, Rgb(192, 192, 192), 1},
      // Both distances are above the initial bound, so index 0 stands although white is nearer.
      {&blackWhite, Rgb(128, 128, 128), 0},
      {&redGreen, Rgb(0, 0, 255), 0},
      {&redGreen, Rgb(10, 250, 0), 1},
      // An exact match returns at once, ahead of a later exact one.
      {&twins, Rgb(1, 2, 3), 1},
  };
  for (const Case& c : cases) {
    // Failures are tagged with the packed colour, so a failing row can be identified.
    SCOPED_TRACE(c.colour);
    EXPECT_EQ(c.palette->FindNearest(c.colour), c.index);
  }
  ColorPalette empty;
  // A palette with no entries still reports index 0.
  EXPECT_EQ(empty.FindNearest(Rgb(1, 2, 3)), 0u);
}

TEST(ColorPaletteTest, SetClampsCountAndName) {
  std::vector<BYTE> many(300 * 3, 7);
  ColorPalette palette;
  // 300 entries are clamped to 256, and the name is cut to 31 characters.
  palette.Set(many.data(), 300, "a name that is far longer than thirty-one bytes");
  EXPECT_EQ(palette.GetCount(), 256u);
  EXPECT_EQ(std::string(palette.GetName()).size(), 31u);
}

TEST(ColorPaletteTest, CopyStaysWithinTheRecord) {
  struct Case {
    const char* what;
    std::vector<BYTE> record;
    int result;
    DWORD count;
    std::string name;
  };
  // As the cases below use it, a record holds a 32-byte name, then a little-endian count in bytes
  // 32 and 33, then the RGB entries from byte 34.
  std::vector<BYTE> good = MakePaletteRecord("pal", {1, 2, 3, 4, 5, 6});
  std::vector<BYTE> truncated = good;
  truncated.resize(34 + 4);  // the second entry is cut short
  std::vector<BYTE> huge = MakePaletteRecord("huge", std::vector<BYTE>(300 * 3, 9));
  huge[32] = 300 & 0xff;
  huge[33] = 300 >> 8;
  std::vector<BYTE> unterminated = good;
  // Filling all 32 name bytes leaves no terminator, so the name comes back as 31 'n' characters.
  for (int i = 0; i < 32; i++) unterminated[static_cast<size_t>(i)] = 'n';
  std::vector<BYTE> lying = good;
  // A count of 0xffff is given with only two entries present.
  lying[32] = 0xff;
  lying[33] = 0xff;
  const Case cases[] = {
      {"whole", good, 0, 2, "pal"},
      {"truncated entry", truncated, 0, 1, "pal"},
      {"more than 256", huge, 0, 256, "huge"},
      {"name without terminator", unterminated, 0, 2, std::string(31, 'n')},
      {"count beyond the data", lying, 0, 2, "pal"},
      {"shorter than the header", std::vector<BYTE>(good.begin(), good.begin() + 33), -1, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ColorPalette palette;
    EXPECT_EQ(palette.Copy(c.record.data(), static_cast<DWORD>(c.record.size())), c.result);
    EXPECT_EQ(palette.GetCount(), c.count);
    EXPECT_EQ(palette.GetName(), c.name);
  }
  ColorPalette palette;
  // A null record returns 0, whereas a record shorter than the header returns -1.
  EXPECT_EQ(palette.Copy(nullptr, 100), 0);
  palette.Copy(good.data(), static_cast<DWORD>(good.size()));
  // Entries are stored flat, so index 3 is the first byte of the second entry.
  EXPECT_EQ(palette.GetEntries()[3], 4);
}

}  // namespace
