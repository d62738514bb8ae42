// A decoder decides on the size a file declares before the picture costs memory: by creation's
// rules (the memory limit), then by what the file's data can fill. Under a cap on any one
// allocation far below each declared picture, every file that declares more than its data can
// fill is still refused with its own text. A decoder that made the picture first would meet the
// cap and report that it could not allocate it instead.
//
// The cap is this program's alone: in the sanitizer build an allocation beyond 32 MiB returns
// null (the options below), elsewhere the test holds the address space to 32 MiB beyond what the
// process maps already.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <tiffio.h>

#include "image/RasterImage.h"
#include "tests/support/TempDir.h"

#if defined(__SANITIZE_ADDRESS__)
#define ALLOCATION_CAP_BY_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ALLOCATION_CAP_BY_ASAN 1
#endif
#endif

#ifdef ALLOCATION_CAP_BY_ASAN
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=32";
}
#endif

namespace {

const std::string DIR = std::string(PXQD_TEST_DATA) + "/image/malformed/";
constexpr rlim_t CAP = 32u << 20;

// Holds the address space to CAP beyond what is mapped now, until the end of its scope.
class AddressSpaceCap {
 public:
  AddressSpaceCap() {
#ifndef ALLOCATION_CAP_BY_ASAN
    getrlimit(RLIMIT_AS, &m_saved);
    std::ifstream status("/proc/self/status");
    std::string line;
    rlim_t mapped = 0;
    while (std::getline(status, line)) {
      if (line.rfind("VmSize:", 0) == 0) mapped = std::stoull(line.substr(7)) * 1024;
    }
    rlimit capped = m_saved;
    capped.rlim_cur = mapped + CAP;
    m_set = mapped > 0 && setrlimit(RLIMIT_AS, &capped) == 0;
#endif
  }
  ~AddressSpaceCap() {
    if (m_set) setrlimit(RLIMIT_AS, &m_saved);
  }
  bool Set() const {
#ifdef ALLOCATION_CAP_BY_ASAN
    return true;
#else
    return m_set;
#endif
  }

 private:
  rlimit m_saved{};
  bool m_set = false;
};

TEST(AllocationCap, DeclaredSizesAreRefusedBeforeThePictureIsMade) {
  struct Case {
    const char* file;
    DWORD type;
    const char* error;
  } cases[] = {
      {"bmp_rle4_declared_rows.bmp", RASTER_FORMAT_BMP, RASTER_DECLARED_SIZE_ERROR},     // 267 MB
      {"bmp_rle8_topdown_declared.bmp", RASTER_FORMAT_BMP, RASTER_DECLARED_SIZE_ERROR},  // 64 MB
      {"bmp_32_declared.bmp", RASTER_FORMAT_BMP, RASTER_DECLARED_SIZE_ERROR},            // 48 MB
      {"png_declared_grey.png", RASTER_FORMAT_PNG, RASTER_DECLARED_SIZE_ERROR},          // 256 MB
      {"tga_declared.tga", RASTER_FORMAT_TGA, RASTER_DECLARED_SIZE_ERROR},               // 192 MB
      {"wbmp_declared.wbmp", RASTER_FORMAT_WBMP, RASTER_DECLARED_SIZE_ERROR},            // 200 MB
      {"jpg_baseline_declared.jpg", RASTER_FORMAT_JPG, RASTER_DECLARED_SIZE_ERROR},      // 144 MB
      {"tif_declared_huge.tif", RASTER_FORMAT_TIF, RASTER_DECLARED_SIZE_ERROR},          // 64 MB
      {"tif_zstd_strip_declared.tif", RASTER_FORMAT_TIF, RASTER_DECLARED_SIZE_ERROR},    // 243 MB
      {"tif_zstd_predictor_strip_declared.tif", RASTER_FORMAT_TIF, RASTER_DECLARED_SIZE_ERROR},  // 243 MB
      {"gif_screen_huge.gif", RASTER_FORMAT_GIF, RASTER_DECLARED_SIZE_ERROR},
      // Beyond the memory limit: creation's own text comes first.
      {"jpg_progressive_declared.jpg", RASTER_FORMAT_JPG, "IMAGE_MAX_MEMORY exceeded"},
      {"bmp_huge.bmp", RASTER_FORMAT_BMP, "IMAGE_MAX_MEMORY exceeded"},
  };
  std::vector<std::vector<BYTE>> files;
  for (const Case& c : cases) {
    const std::string s = testsupport::TempDir::Read(DIR + c.file);
    files.emplace_back(s.begin(), s.end());
  }
  AddressSpaceCap cap;
  ASSERT_TRUE(cap.Set());
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].file);
    CRasterImage image;
    EXPECT_FALSE(image.Decode(files[i].data(), static_cast<DWORD>(files[i].size()), cases[i].type));
    EXPECT_STREQ(image.GetLastError(), cases[i].error);
  }
  // The cap holds: a picture beyond it cannot be made.
  CRasterImage beyond;
  EXPECT_EQ(beyond.Create(8192, 8192, 8, RASTER_FORMAT_BMP), nullptr);
  EXPECT_STREQ(beyond.GetLastError(), "CRasterImage::Create can't allocate memory");
}

// Frames of one pixel on a 6000 x 6000 screen of 256 colours, 36 MB a screen, each cleared to the
// background after it is shown, padded with a comment to 4096 bytes: their LZW data can fill
// 11,184,810 pixels, and composing may cost four times that. The first frame's background alone
// is within it, both frames' backgrounds are not.
std::vector<BYTE> ClearedFramesOnALargeScreen() {
  std::vector<BYTE> g = {'G', 'I', 'F', '8', '9', 'a', 0x70, 0x17, 0x70, 0x17, 0x87, 0, 0};
  g.resize(g.size() + 256 * 3, 0x80);
  const size_t frameBytes = 8 + 15;
  const size_t padding = 4096 - g.size() - 2 * frameBytes - 1;
  g.insert(g.end(), {'!', 0xFE});
  for (size_t left = padding - 3; left > 0;) {
    // A comment's sub-blocks: a length byte, then that many bytes.
    const size_t n = std::min<size_t>(left - 1, 255);
    g.push_back(static_cast<BYTE>(n));
    g.insert(g.end(), n, 'x');
    left -= n + 1;
  }
  g.push_back(0);
  for (BYTE left = 0; left < 2; ++left) {
    const BYTE frame[] = {'!', 0xF9, 4, 2 << 2, 0, 0, 0, 0,                  // disposal 2: clear after
                          ',', left, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0};  // index 1
    g.insert(g.end(), frame, frame + sizeof(frame));
  }
  g.push_back(';');
  EXPECT_EQ(g.size(), 4096u);
  return g;
}

// A GIF's frames are decided on before the first of them is composed: a file whose later frames
// cost more than its data can fill is refused before its first background is made. (With every
// frame kept, a background cleared is not charged: the kept frames' memory limit holds it, as it
// holds the copy of the screen each frame keeps, and the two copies of 36 MB are within it.)
TEST(AllocationCap, GifFramesAreDecidedOnBeforeTheScreenIsMade) {
  std::vector<BYTE> gif = ClearedFramesOnALargeScreen();
  AddressSpaceCap cap;
  ASSERT_TRUE(cap.Set());
  CRasterImage image;
  image.SetFrame(1);
  EXPECT_FALSE(image.Decode(gif.data(), static_cast<DWORD>(gif.size()), RASTER_FORMAT_GIF));
  EXPECT_STREQ(image.GetLastError(), RASTER_DECLARED_SIZE_ERROR);
  EXPECT_EQ(image.GetNumFrames(), 2);
}

// A colour TIFF of 3000 x 3000 in one strip of zstd (a codec of no known largest expansion)
// decodes under the cap on any one allocation: its strip (27 MB) is read once, and libtiff's
// RGBA conversion fills a raster of a group of rows, not one of four bytes for every pixel of
// the strip (36 MB). The cap on the address space elsewhere holds the strip and the picture
// together, so the test runs in the sanitizer build only.
TEST(AllocationCap, ColourStripsAreConvertedAGroupOfRowsAtATime) {
#ifndef ALLOCATION_CAP_BY_ASAN
  GTEST_SKIP() << "the cap on one allocation is the sanitizer's";
#endif
  const uint32_t side = 3000;
  testsupport::TempDir dir;
  const std::string path = dir.File("strip.tif");
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, side);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, side);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ZSTD);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, side);
  // Each row a colour of its own, written a row at a time.
  std::vector<BYTE> row(side * 3);
  for (uint32_t y = 0; y < side; ++y) {
    for (uint32_t x = 0; x < side; ++x) {
      row[x * 3] = static_cast<BYTE>(y);
      row[x * 3 + 1] = static_cast<BYTE>(y >> 8);
      row[x * 3 + 2] = static_cast<BYTE>(x);
    }
    ASSERT_EQ(TIFFWriteScanline(tif, row.data(), y, 0), 1);
  }
  TIFFClose(tif);
  const std::string s = testsupport::TempDir::Read(path);
  std::vector<BYTE> file(s.begin(), s.end());
  AddressSpaceCap cap;
  ASSERT_TRUE(cap.Set());
  CRasterImage image;
  ASSERT_TRUE(image.Decode(file.data(), static_cast<DWORD>(file.size()), RASTER_FORMAT_TIF)) << image.GetLastError();
  ASSERT_EQ(image.GetWidth(), side);
  ASSERT_EQ(image.GetHeight(), side);
  for (uint32_t y : {0u, 1u, 1499u, 2999u}) {
    for (uint32_t x : {0u, 7u, 2999u}) {
      const RGBQUAD c = image.GetPixelColor(static_cast<long>(x), static_cast<long>(side - 1 - y), false);
      EXPECT_EQ(c.rgbRed, static_cast<BYTE>(y)) << x << "," << y;
      EXPECT_EQ(c.rgbGreen, static_cast<BYTE>(y >> 8)) << x << "," << y;
      EXPECT_EQ(c.rgbBlue, static_cast<BYTE>(x)) << x << "," << y;
    }
  }
}

}  // namespace
