// The damaged files of tests/data/engine/malformed (made by make-malformed.py there): each breaks
// one rule of its format, and the readers refuse it cleanly or take only what is really there.
#include <gtest/gtest.h>

#include "engine/pictures/ColorPalette.h"
#include "engine/resources/PackFile.h"
#include "engine/resources/Pps.h"
#include "engine/resources/ResourceManager.h"
#include "tests/engine/EngineResFixture.h"

using enginetest::EngineResTest;
using enginetest::ReadBytes;
using enginetest::TestData;

namespace {

std::string Malformed(const std::string& name) { return TestData("engine/malformed/" + name); }

// Each file is parsed into a record pre-seeded with sentinel values. An accepted file must give at
// least one frame, and its nonzero result must equal the buffer size. A refused file must leave
// the seeded width untouched and the pixels null.
TEST(MalformedPpsTest, Table) {
  struct Case {
    const char* file;
    bool accepted;
  } cases[] = {
      {"pps_valid.pps", true},
      {"pps_short_header.pps", false},
      {"pps_frame_count_zero.pps", false},
      {"pps_zero_width.pps", false},
      {"pps_decoded_size_mismatch.pps", false},
      {"pps_decoded_size_huge.pps", false},
      {"pps_truncated_frame_header.pps", false},
      {"pps_colour_length_past_end.pps", false},
      {"pps_lengths_wrap.pps", false},
      {"pps_rle_run_past_plane.pps", false},
      {"pps_rle_literal_past_input.pps", false},
      {"pps_frame_size_mismatch.pps", false},
      {"pps_frame_flags_disagree.pps", false},
      {"pps_second_frame_too_big.pps", false},
      {"pps_palette_count_over_256.pps", false},
      {"pps_palette_truncated.pps", false},
      {"pps_global_name_truncated.pps", false},
      {"pps_hotspot_missing.pps", false},
      {"pps_codec1_short.pps", false},
      // A zlib stream that does not inflate leaves its plane empty; the frame is kept.
      {"pps_zlib_broken.pps", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<BYTE> bytes = ReadBytes(Malformed(c.file));
    ASSERT_FALSE(bytes.empty());
    ImageRecord image = {};
    // These values are set before parsing so a refused parse can be shown not to have written to
    // the record; the width is checked against 42 below.
    image.resourceId = 5;
    image.width = 42;
    const DWORD result = ParsePps(bytes.data(), static_cast<DWORD>(bytes.size()), &image);
    EXPECT_EQ(result != 0, c.accepted);
    if (c.accepted) {
      EXPECT_GE(image.frameCount, 1);
      EXPECT_EQ(image.bufferSize, result);
      // Only an accepted parse is freed, because a refused one is expected to leave the pixels
      // null.
      FreePps(&image);
    } else {
      EXPECT_EQ(image.width, 42);
      EXPECT_EQ(image.pixels, nullptr);
    }
  }
  // Every proper prefix of a good file is refused.
  const std::vector<BYTE> good = ReadBytes(Malformed("pps_valid.pps"));
  // n runs from 0 up to one less than the file size, so every cut-off version of the file,
  // including zero bytes, must return 0. A file of 100 bytes gives 100 parses.
  for (size_t n = 0; n < good.size(); n++) {
    ImageRecord image = {};
    EXPECT_EQ(ParsePps(good.data(), static_cast<DWORD>(n), &image), 0u) << n;
  }
}

TEST(MalformedPpsTest, BrokenZlibPlaneIsEmptyButOpaque) {
  const std::vector<BYTE> bytes = ReadBytes(Malformed("pps_zlib_broken.pps"));
  ImageRecord image = {};
  ASSERT_NE(ParsePps(bytes.data(), static_cast<DWORD>(bytes.size()), &image), 0u);
  // Each step covers four bytes. The first byte must be 0 and the fourth 255, which matches the
  // empty but opaque plane named by the test.
  for (DWORD i = 0; i < image.bufferSize; i += 4) {
    EXPECT_EQ(image.pixels[i], 0);
    EXPECT_EQ(image.pixels[i + 3], 255);
  }
  FreePps(&image);
}

// A damaged index must make the whole pack unopenable. A damaged entry must fail only its own
// read, while the other entries stay readable.
TEST(MalformedPackTest, Table) {
  struct Case {
    const char* file;
    bool open;
    DWORD entries;
    std::vector<bool> readable;
  } cases[] = {
      {"pack_valid.xyr", true, 2, {true, true}},
      {"pack_short_header.xyr", false, 0, {}},
      {"pack_index_past_end.xyr", false, 0, {}},
      {"pack_index_count_overflow.xyr", false, 0, {}},
      {"pack_short_index.xyr", false, 0, {}},
      // Only the entries that were read are used, whatever the entry count claims.
      {"pack_entry_count_larger.xyr", true, 2, {true, true}},
      {"pack_entry_past_end.xyr", true, 2, {true, false}},
      {"pack_entry_length_wrap.xyr", true, 2, {true, false}},
      {"pack_entry_offset_wrap.xyr", true, 2, {true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    PackFile pack(Malformed(c.file).c_str());
    EXPECT_EQ(pack.IsOpen() != 0, c.open);
    EXPECT_EQ(pack.GetEntryCount(), c.entries);
    // Only the indices listed in `readable` are tried, so a pack that failed to open reads nothing
    // here.
    for (DWORD i = 0; i < c.readable.size(); i++) {
      BYTE* bytes = pack.ReadEntryAlloc(i);
      EXPECT_EQ(bytes != nullptr, c.readable[i]) << i;
      // Every returned buffer is released with `std::free`, including the null result of a failed
      // read.
      std::free(bytes);
    }
    // The index equal to the entry count is one past the last entry, so it must fail in every
    // case, including a count of 0.
    EXPECT_EQ(pack.ReadEntryAlloc(c.entries), nullptr);
    // The cursor never passes the entries that were read.
    pack.Rewind();
    DWORD steps = 0;
    while (pack.NextEntry(0)) steps++;
    // After `Rewind` the cursor sits on the first entry, so two entries allow one step. With no
    // entries there is no step, and the ternary keeps the unsigned `c.entries - 1` from wrapping.
    EXPECT_EQ(steps, c.entries ? c.entries - 1 : 0);
  }
}

// All three packs still load both names. The intact entry serves its text, and the damaged one
// yields null. Each file must record exactly one fatal exit code and log the open-failure message
// for its path.
TEST_F(EngineResTest, MalformedPackageEntriesFailTheirLoad) {
  for (const char* file : {"pack_entry_past_end.xyr", "pack_entry_length_wrap.xyr", "pack_entry_offset_wrap.xyr"}) {
    SCOPED_TRACE(file);
    // The exit list is cleared for each file, so the equality check sees only this load's exit.
    enginetest::g_exits.clear();
    const std::string path = Malformed(file);
    ASSERT_EQ(Manager()->LoadPack(path.c_str(), 0, 0), 2);
    EXPECT_STREQ(static_cast<const char*>(Manager()->GetDataByName("hello.text")), "hello");
    // The damaged entry is a failed load, never an empty success.
    EXPECT_EQ(Manager()->GetDataByName("world.text"), nullptr);
    EXPECT_EQ(enginetest::g_exits, std::vector<int>{FATAL_RESOURCE_EXIT_CODE});
    EXPECT_NE(ReadLog().find("文件" + path + " 打开失败!"), std::string::npos);
  }
}

TEST_F(EngineResTest, MalformedPpsFileFailsItsLoad) {
  const std::string path = Malformed("pps_frame_count_zero.pps");
  // Registering succeeds even for a damaged file. The failure shows up only when `GetImage` loads
  // it, which records the fatal exit and logs the failure.
  const DWORD id = Manager()->RegisterFile(path.c_str(), "zero", ".imge", 0, 0);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(Manager()->GetImage(id), nullptr);
  EXPECT_EQ(enginetest::g_exits, std::vector<int>{FATAL_RESOURCE_EXIT_CODE});
  EXPECT_NE(ReadLog().find("图片" + path + "加载失败!"), std::string::npos);
}

TEST_F(EngineResTest, MalformedPalettes) {
  struct Case {
    const char* file;
    bool loaded;
    const char* name;
    DWORD count;
  } cases[] = {
      {"quad_valid.quad", true, "pal", 2},
      {"quad_short.quad", false, "", 0},
      {"quad_truncated_entries.quad", true, "pal", 2},
      {"quad_count_over_256.quad", true, "pal", 256},
      {"quad_unterminated_name.quad", true, "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Releasing between cases keeps a palette loaded by an earlier file from being found by the
    // next case's name lookup.
    Manager()->Release();
    enginetest::g_exits.clear();
    const std::string path = Malformed(c.file);
    const DWORD id = Manager()->RegisterFile(path.c_str(), nullptr, ".quad", 0, 0);
    // Asking for the record is what triggers the load. A failed load adds to `g_exits`, so an
    // empty list means the palette loaded.
    Manager()->GetRecord(id);
    EXPECT_EQ(enginetest::g_exits.empty(), c.loaded);
    ColorPalette* palette = Manager()->FindPalette(c.name);
    ASSERT_EQ(palette != nullptr, c.loaded);
    if (palette) {
      EXPECT_EQ(palette->GetCount(), c.count);
    }
  }
}

}  // namespace
