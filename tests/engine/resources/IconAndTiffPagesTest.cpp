// Icons of several entries and TIFFs of several pages, as ImageMagick, Pillow and tiffcp write
// them (tests/data/image/make_images_pages.py), load through the engine's loader as one whole
// picture: the first entry or page, the one the image library decodes by default, with every
// pixel as ImageMagick decodes that entry or page (<file>.rgba, top row first). Entries and pages
// differ in size, depth and content, so a record that took its size from one and its pixels
// from another, or pieced frames together from several, fails here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/resources/ResourceManager.h"
#include "tests/engine/EngineResFixture.h"

using enginetest::EngineResTest;
using enginetest::g_exits;
using enginetest::ReadBytes;
using enginetest::TestData;

namespace {

struct PagesCase {
  const char* file;
  int width, height;
  bool palettised;
  // The largest difference of a colour channel allowed against the reference: 0 for lossless
  // codecs; JPEG's and lossy WebP's pixels are those of libjpeg and libwebp either way.
  int tolerance;
  // Pillow masks every pixel of a 32-bit BMP entry that is not wholly opaque, and a masked pixel
  // is transparent whatever its alpha, where ImageMagick keeps the alpha: only the opaque
  // pixels' alpha is compared then.
  bool maskedBelowOpaque = false;
};

const PagesCase CASES[] = {
    // Icons: three entries of 48, 32 and 16 pixels, largest or smallest first.
    {"pages_im_48_32_16.ico", 48, 48, false, 0},
    {"pages_im_16_32_48.ico", 16, 16, false, 0},
    {"pages_im_16_colours.ico", 48, 48, true, 0},
    {"pages_pil_16_32_48.ico", 16, 16, false, 0},
    {"pages_pil_bmp_16_32_48.ico", 16, 16, false, 0, true},
    // TIFFs by tiffcp: a grey page of 32 x 24 before a colour page of 40 x 20.
    {"pages_tiffcp_grey_colour_none.tif", 32, 24, true, 0},
    {"pages_tiffcp_grey_colour_lzw.tif", 32, 24, true, 0},
    {"pages_tiffcp_grey_colour_lzw_p2.tif", 32, 24, true, 0},
    {"pages_tiffcp_grey_colour_zip.tif", 32, 24, true, 0},
    {"pages_tiffcp_grey_colour_packbits.tif", 32, 24, true, 0},
    {"pages_tiffcp_grey_colour_jpeg.tif", 32, 24, true, 0},
    {"pages_tiffcp_grey_colour_lzma.tif", 32, 24, true, 0},
    {"pages_tiffcp_grey_colour_zstd_p2.tif", 32, 24, true, 0},
    // The colour page first, before a grey one or one of 24 x 16 with alpha.
    {"pages_tiffcp_colour_grey_lzw.tif", 40, 20, false, 0},
    {"pages_tiffcp_colour_alpha_webp.tif", 40, 20, false, 0},
    {"pages_tiffcp_colour_alpha_webp_p100.tif", 40, 20, false, 0},
    // Tiles of 16 x 16, and samples in separate planes (the page with alpha first).
    {"pages_tiffcp_tiles_grey_colour_zip.tif", 32, 24, true, 0},
    {"pages_tiffcp_tiles_colour_grey_lzma.tif", 40, 20, false, 0},
    {"pages_tiffcp_separate_colour_grey_zstd.tif", 40, 20, false, 0},
    {"pages_tiffcp_separate_alpha_colour_none.tif", 24, 16, false, 0},
    // TIFFs by ImageMagick.
    {"pages_im_grey_colour_none.tif", 32, 24, true, 0},
    {"pages_im_grey_colour_lzw.tif", 32, 24, true, 0},
    {"pages_im_grey_colour_zip.tif", 32, 24, true, 0},
    {"pages_im_grey_colour_rle.tif", 32, 24, true, 0},
    {"pages_im_grey_colour_jpeg.tif", 32, 24, true, 0},
    {"pages_im_grey_colour_lzma.tif", 32, 24, true, 0},
    {"pages_im_grey_colour_zstd.tif", 32, 24, true, 0},
    {"pages_im_colour_grey_tiles_lzw.tif", 40, 20, false, 0},
    {"pages_im_colour_grey_planes_zip.tif", 40, 20, false, 0},
    {"pages_im_colour_colour_webp.tif", 40, 20, false, 0},
};

// The record's pixel (x, y), top row first, as R, G, B, A; A is 255 when the record has no alpha.
void RecordPixel(const ImageRecord& image, int x, int y, int rgba[4]) {
  const size_t at = static_cast<size_t>(y) * image.width + static_cast<size_t>(x);
  if (image.flags & IMGFLAG_PALETTE) {
    const bool alpha = (image.flags & IMGFLAG_ALPHA) != 0;
    const BYTE index = image.pixels[at * (alpha ? 2 : 1)];
    for (int c = 0; c < 3; ++c) rgba[c] = image.palette[index * 3 + c];
    rgba[3] = alpha ? image.pixels[at * 2 + 1] : 255;
    return;
  }
  const BYTE* p = image.pixels + at * 4;
  rgba[0] = p[2];
  rgba[1] = p[1];
  rgba[2] = p[0];
  rgba[3] = (image.flags & IMGFLAG_ALPHA) ? p[3] : 255;
}

// Colours are compared where the reference is opaque (under alpha 0 the entries and pages keep
// whatever the writer left, and TIFF's associated alpha changes colours under partial alpha);
// alpha wherever the record carries it.
void ExpectFirstEntryOrPage(ResourceManager* manager, const PagesCase& c) {
  SCOPED_TRACE(c.file);
  const std::string path = TestData(std::string("image/") + c.file);
  const std::vector<BYTE> reference = ReadBytes(path + ".rgba");
  ASSERT_EQ(reference.size(), static_cast<size_t>(c.width) * c.height * 4);
  const DWORD id = manager->RegisterFile(path.c_str(), nullptr, ".imge", 1, 0);
  ImageRecord* image = manager->GetImage(id);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->width, c.width);
  ASSERT_EQ(image->height, c.height);
  // One picture: the library's count of entries or pages leaves no frames behind.
  EXPECT_EQ(image->frameCount, 1);
  EXPECT_TRUE(image->flags & IMGFLAG_ANIMATED);
  EXPECT_EQ(image->durations, nullptr);
  EXPECT_EQ((image->flags & IMGFLAG_PALETTE) != 0, c.palettised);
  ASSERT_EQ(image->bufferSize, static_cast<uint32_t>(c.width * c.height * BytesPerPixel(*image)));
  const bool alpha = (image->flags & IMGFLAG_ALPHA) != 0;
  int wrong = 0;
  std::string first;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      int got[4];
      RecordPixel(*image, x, y, got);
      const BYTE* want = reference.data() + (static_cast<size_t>(y) * c.width + x) * 4;
      const bool masked = c.maskedBelowOpaque && want[3] != 255;
      bool bad = alpha && !masked && std::abs(got[3] - want[3]) > c.tolerance;
      for (int ch = 0; ch < 3 && want[3] == 255; ++ch) bad = bad || std::abs(got[ch] - want[ch]) > c.tolerance;
      if (bad && wrong++ == 0) {
        first = testing::PrintToString(std::vector<int>(got, got + 4)) + " at " + std::to_string(x) + "," +
                std::to_string(y) + " for " + testing::PrintToString(std::vector<int>(want, want + 4));
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "first: " << first;
  manager->Unload(id);
}

TEST_F(EngineResTest, IconsAndTiffsLoadTheirFirstEntryOrPageWhole) {
  for (const PagesCase& c : CASES) ExpectFirstEntryOrPage(Manager(), c);
  EXPECT_TRUE(g_exits.empty()) << ReadLog();
}

}  // namespace
