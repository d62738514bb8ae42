// Pixel buffers in the DIB and device-bitmap formats, and their conversion to and from 32-bit
// rows, which every drawing routine works on.
#include <cstring>
#include <limits>

#include "platform/gdi/DcInternal.h"

namespace gdi {

namespace {
// Surfaces larger than this are refused: a bitmap of 16384 x 16384 x 32 bits is already 1 GiB.
constexpr int64_t MAX_SURFACE_BYTES = int64_t(1) << 30;
}  // namespace

bool Surface::Allocate(int width, int height, int bitsPerPixel, int alignBytes, bool bottomUp) {
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return false;
  // Example: a row 3 wide at 24 bits with 4-byte alignment has 72 bits, which round up to 3 words
  // of 32 bits, giving a stride of 12 bytes. A row 10 wide at 1 bit with 2-byte alignment gives a
  // stride of 2 bytes.
  int64_t rowBits = int64_t(width) * bitsPerPixel;
  int64_t alignBits = int64_t(alignBytes) * 8;
  int64_t stride = (rowBits + alignBits - 1) / alignBits * alignBytes;
  // Width and height are each at most 65535, so the product fits in int64 before this limit check.
  if (stride * height > MAX_SURFACE_BYTES) return false;
  if (!m_owned.Reset(size_t(stride * height))) return false;
  m_bits = m_owned.Data();
  m_width = width;
  m_height = height;
  m_bpp = bitsPerPixel;
  m_stride = int(stride);
  m_bottomUp = bottomUp;
  // A 1-bit surface gets a black and white table only if it has no palette yet.
  if (bitsPerPixel == 1 && m_palette.empty()) m_palette = {0x000000u, 0xFFFFFFu};
  return true;
}

void Surface::Attach(uint8_t* bits, int width, int height, int bitsPerPixel, int stride,
                     bool bottomUp) {
  // The surface stops owning storage. The attached bits belong to the caller, who must keep them
  // alive while they are attached.
  m_owned.Clear();
  m_bits = bits;
  m_width = width;
  m_height = height;
  m_bpp = bitsPerPixel;
  m_stride = stride;
  m_bottomUp = bottomUp;
}

// Picks by squared RGB distance. Ties keep the lower index because the comparison is strict, and
// an exact match stops the search. The top byte of p is ignored.
int Surface::NearestIndex(uint32_t p) const {
  if (m_palette.empty()) return 0;
  int best = 0;
  int bestDist = std::numeric_limits<int>::max();
  int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  for (size_t i = 0; i < m_palette.size(); ++i) {
    uint32_t q = m_palette[i];
    int dr = r - int((q >> 16) & 0xFF), dg = g - int((q >> 8) & 0xFF), db = b - int(q & 0xFF);
    int dist = dr * dr + dg * dg + db * db;
    if (dist < bestDist) {
      bestDist = dist;
      best = int(i);
      if (dist == 0) break;
    }
  }
  return best;
}

void Surface::LoadRow(int y, int x, int count, uint32_t* out) const {
  const uint8_t* row = RowPtr(y);
  auto pal = [&](unsigned idx) -> uint32_t {
    // An index outside the palette reads as black, and the palette entry's top byte is dropped.
    return idx < m_palette.size() ? m_palette[idx] & 0x00FFFFFFu : 0u;
  };
  switch (m_bpp) {
    case 32:
      std::memcpy(out, row + size_t(x) * 4, size_t(count) * 4);
      break;
    case 24:
      for (int i = 0; i < count; ++i) {
        const uint8_t* s = row + size_t(x + i) * 3;
        // Bytes are stored blue, green, red, which gives 0x00RRGGBB.
        out[i] = uint32_t(s[0]) | (uint32_t(s[1]) << 8) | (uint32_t(s[2]) << 16);
      }
      break;
    case 16:
      // 5-5-5 as BI_RGB defines it; each 5-bit channel widens to 8 bits by repeating its top bits.
      for (int i = 0; i < count; ++i) {
        const uint8_t* s = row + size_t(x + i) * 2;
        unsigned v = unsigned(s[0]) | (unsigned(s[1]) << 8);
        unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        // Example: a channel of 31 becomes 248 | 7 = 255, and 0 stays 0, so the full range is
        // reached.
        out[i] = ((b << 3) | (b >> 2)) | (((g << 3) | (g >> 2)) << 8) | (((r << 3) | (r >> 2)) << 16);
      }
      break;
    case 8:
      for (int i = 0; i < count; ++i) out[i] = pal(row[x + i]);
      break;
    case 4:
      for (int i = 0; i < count; ++i) {
        int xi = x + i;
        // For 4 bits per pixel, the even pixel is in the high nibble of its byte.
        out[i] = pal((row[xi >> 1] >> ((xi & 1) ? 0 : 4)) & 15);
      }
      break;
    case 1:
      for (int i = 0; i < count; ++i) {
        int xi = x + i;
        // For 1 bit per pixel, the leftmost pixel is bit 7 of its byte.
        out[i] = pal((row[xi >> 3] >> (7 - (xi & 7))) & 1);
      }
      break;
    default:
      // Any other depth reads as black.
      std::memset(out, 0, size_t(count) * 4);
  }
}

void Surface::StoreRow(int y, int x, int count, const uint32_t* in) {
  uint8_t* row = RowPtr(y);
  switch (m_bpp) {
    case 32:
      std::memcpy(row + size_t(x) * 4, in, size_t(count) * 4);
      break;
    case 24:
      for (int i = 0; i < count; ++i) {
        uint8_t* d = row + size_t(x + i) * 3;
        d[0] = uint8_t(in[i]);
        d[1] = uint8_t(in[i] >> 8);
        d[2] = uint8_t(in[i] >> 16);
      }
      break;
    case 16:
      for (int i = 0; i < count; ++i) {
        uint8_t* d = row + size_t(x + i) * 2;
        // Each channel keeps its top 5 bits. Example: 0xFF becomes 31 and 0x07 becomes 0.
        unsigned v = ((in[i] >> 19) & 31) << 10 | ((in[i] >> 11) & 31) << 5 | ((in[i] >> 3) & 31);
        d[0] = uint8_t(v);
        d[1] = uint8_t(v >> 8);
      }
      break;
    case 8:
      for (int i = 0; i < count; ++i) row[x + i] = uint8_t(NearestIndex(in[i]));
      break;
    case 4:
      for (int i = 0; i < count; ++i) {
        int xi = x + i;
        int shift = (xi & 1) ? 0 : 4;
        uint8_t& b = row[xi >> 1];
        // The other pixel's nibble in the byte is kept.
        b = uint8_t((b & ~(15 << shift)) | (NearestIndex(in[i]) << shift));
      }
      break;
    case 1: {
      // Monochrome: a pixel is the palette entry it is nearest to; with the standard
      // black/white table that is white for light colours and black for dark ones. Exact
      // black and white (what the raster operations produce) map without a search.
      bool standard = m_palette.size() == 2 && (m_palette[0] & 0xFFFFFF) == 0 &&
                      (m_palette[1] & 0xFFFFFF) == 0xFFFFFF;
      for (int i = 0; i < count; ++i) {
        int xi = x + i;
        uint32_t p = in[i] & 0xFFFFFF;
        int bit;
        if (standard) {
          if (p == 0) {
            bit = 0;
          } else if (p == 0xFFFFFF) {
            bit = 1;
          } else {
            int sum = int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF);
            // Example: a pixel of 128,128,128 sums to 384 and becomes white; 127,127,127 sums to
            // 381 and becomes black.
            bit = sum >= 384 ? 1 : 0;
          }
        } else {
          // With any other table, only the low bit of the nearest index is stored.
          bit = NearestIndex(p) & 1;
        }
        uint8_t mask = uint8_t(0x80 >> (xi & 7));
        if (bit) {
          row[xi >> 3] |= mask;
        } else {
          row[xi >> 3] &= uint8_t(~mask);
        }
      }
      break;
    }
    default:
      // Any other depth is left unwritten.
      break;
  }
}

uint32_t Surface::GetPixel(int x, int y) const {
  uint32_t p;
  // A single pixel goes through the same row conversion, so GetPixel and SetPixel agree with
  // LoadRow and StoreRow for every depth.
  LoadRow(y, x, 1, &p);
  return p;
}

void Surface::SetPixel(int x, int y, uint32_t p) { StoreRow(y, x, 1, &p); }

}  // namespace gdi
