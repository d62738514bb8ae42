#include "engine/pictures/BlitFamily.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include <immintrin.h>

#include "engine/pictures/AlphaRuns.h"
#include "engine/pictures/ImageRecord.h"

// Pixels are handled as 32-bit words A << 24 | R << 16 | G << 8 | B, which is the byte order
// B, G, R, A on a little-endian machine.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr double BLIT_PI = 3.14159;
constexpr uint32_t ALPHA_MASK = 0xff000000u;
constexpr uint32_t COLOR_MASK = 0x00ffffffu;

// The constants of the back colour, read once per call.
struct BackColor {
  bool present;
  uint32_t color;      // as a pixel word without alpha
  uint32_t threshold;  // the alpha threshold in the top byte
};

BackColor ReadBackColor(uint32_t back) {
  BackColor result{};
  result.present = back != DEFAULT_KEY_COLOR;
  result.color = ((back >> 16) & 0xff) | (back & 0xff00) | ((back & 0xff) << 16);
  result.threshold = back >> 24;
  return result;
}

// (s * w + d * (255 - w)) >> 8 for B, G and R at once. Each product sum stays below 65536, so
// the two channels that share a word never carry into each other. The alpha byte of the result
// is 0.
inline uint32_t MixColor(uint32_t s, uint32_t d, uint32_t w) {
  const uint32_t iw = 255 - w;
  const uint32_t rb = (((s & 0x00ff00ffu) * w + (d & 0x00ff00ffu) * iw) >> 8) & 0x00ff00ffu;
  const uint32_t g = (((s & 0x0000ff00u) * w + (d & 0x0000ff00u) * iw) >> 8) & 0x0000ff00u;
  return rb | g;
}

// Accumulate: an empty destination takes the colour with alpha w; any other is over-blended and
// keeps the larger alpha.
inline void Accumulate(uint32_t* d, uint32_t color, uint32_t w) {
  const uint32_t old = *d;
  const uint32_t da = old >> 24;
  if (da == 0) {
    *d = (color & COLOR_MASK) | (w << 24);
  } else {
    *d = MixColor(color, old, w) | (std::max(da, w) << 24);
  }
}

struct PaletteTable {
  uint32_t colors[256];
};

void BuildPaletteTable(PaletteTable& table, const uint8_t* palette) {
  for (int i = 0; i < 256; ++i) {
    table.colors[i] = static_cast<uint32_t>(palette[3 * i + 2]) |
                      (static_cast<uint32_t>(palette[3 * i + 1]) << 8) |
                      (static_cast<uint32_t>(palette[3 * i]) << 16);
  }
}

// The clip rectangle cut to the destination buffer.
RECT EffectiveClip(const RECT& clip, int destWidth, int destHeight) {
  RECT c;
  c.left = std::max<LONG>(clip.left, 0);
  c.top = std::max<LONG>(clip.top, 0);
  c.right = std::min<LONG>(clip.right, destWidth);
  c.bottom = std::min<LONG>(clip.bottom, destHeight);
  return c;
}

// The clipped rectangle of a straight member.
struct StraightArea {
  int destX, destY, srcX, srcY, w, h;
};

bool ClipStraight(StraightArea& a, const RECT& clipIn, int destWidth, int destHeight) {
  const RECT clip = EffectiveClip(clipIn, destWidth, destHeight);
  if (a.destX < clip.left) {
    const int d = clip.left - a.destX;
    a.w -= d;
    a.srcX += d;
    a.destX = clip.left;
  }
  if (a.destX + a.w >= clip.right) {
    a.w = clip.right - a.destX;
  }
  if (a.destY < clip.top) {
    const int d = clip.top - a.destY;
    a.h -= d;
    a.srcY += d;
    a.destY = clip.top;
  }
  if (a.destY + a.h >= clip.bottom) {
    a.h = clip.bottom - a.destY;
  }
  return a.w > 0 && a.h > 0;
}

// Walks the clipped rectangle row by row; op(destination pixel, source pixel bytes).
template <int BPP, class Op>
void StraightLoop(uint32_t* dest, int destWidth, const StraightArea& a, const uint8_t* src,
                  int srcStride, Op op) {
  uint32_t* dRow = dest + static_cast<ptrdiff_t>(a.destY) * destWidth + a.destX;
  const uint8_t* sRow =
      src + (static_cast<ptrdiff_t>(a.srcY) * srcStride + a.srcX) * BPP;
  const ptrdiff_t sSkip = static_cast<ptrdiff_t>(srcStride) * BPP;
  for (int i = 0; i < a.h; ++i) {
    uint32_t* d = dRow;
    const uint8_t* s = sRow;
    for (int j = 0; j < a.w; ++j) {
      op(d, s);
      ++d;
      s += BPP;
    }
    dRow += destWidth;
    sRow += sSkip;
  }
}

inline uint32_t LoadRgba(const uint8_t* s) {
  uint32_t v;
  std::memcpy(&v, s, 4);
  return v;
}

// Row kernels on eight pixels at a time through the compiler's portable vector types, each
// followed by the scalar form for the rest of the row; lane by lane they compute exactly what the
// scalar forms compute. Each kernel is built twice, for AVX2 and for plain x86-64 (SSE2), and
// the processor's own kind is chosen when the program loads. No vector crosses a call: pixels
// are moved in and out with memcpy and lanes chosen with masks inside the kernels.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef uint32_t U32x8 __attribute__((vector_size(32)));
#if defined(PXQD_NO_TARGET_CLONES)
// The ThreadSanitizer build takes the plain path: the clones' resolvers run while the program is
// loaded, before the sanitizer's runtime is set up, and would end the program there.
#define PXQD_ROW_CLONES
#else
#define PXQD_ROW_CLONES __attribute__((target_clones("avx2", "default")))
#endif

// Accumulate() with w = (source alpha * factor) >> 8 over a row; sources of alpha 0 leave the
// destination as it is.
#define PXQD_SPAN inline __attribute__((always_inline))
PXQD_SPAN void AccumulateSpan(uint32_t* d, const uint8_t* s, int n, uint32_t factor) {
  int j = 0;
  for (; j + 8 <= n; j += 8) {
    U32x8 src, dst;
    std::memcpy(&src, s + 4 * j, sizeof src);
    std::memcpy(&dst, d + j, sizeof dst);
    const U32x8 sa = src >> 24;
    const U32x8 wt = (sa * factor) >> 8;
    const U32x8 iw = 255 - wt;
    const U32x8 rb = (((src & 0x00ff00ffu) * wt + (dst & 0x00ff00ffu) * iw) >> 8) & 0x00ff00ffu;
    const U32x8 g = (((src & 0x0000ff00u) * wt + (dst & 0x0000ff00u) * iw) >> 8) & 0x0000ff00u;
    const U32x8 da = dst >> 24;
    const U32x8 daLarger = reinterpret_cast<U32x8>(da > wt);
    const U32x8 larger = (da & daLarger) | (wt & ~daLarger);
    const U32x8 mixed = rb | g | (larger << 24);
    const U32x8 empty = (src & COLOR_MASK) | (wt << 24);
    const U32x8 isEmpty = reinterpret_cast<U32x8>(da == 0);
    const U32x8 blended = (empty & isEmpty) | (mixed & ~isEmpty);
    const U32x8 clear = reinterpret_cast<U32x8>(sa == 0);
    const U32x8 result = (dst & clear) | (blended & ~clear);
    std::memcpy(d + j, &result, sizeof result);
  }
  for (; j < n; ++j) {
    const uint32_t color = LoadRgba(s + 4 * j);
    const uint32_t sa = color >> 24;
    if (sa == 0) continue;
    Accumulate(d + j, color, (sa * factor) >> 8);
  }
}

// AccumulateSpan() at full opacity (w = source alpha), with each colour channel in a 16-bit lane:
// s * w + d * (255 - w) stays below 65536, so the lanes compute MixColor()'s sums exactly, and an
// empty destination takes the source pixel as it is.
typedef uint16_t U16x16 __attribute__((vector_size(32)));
PXQD_SPAN void AccumulateFullSpan(uint32_t* d, const uint8_t* s, int n) {
  int j = 0;
  for (; j + 8 <= n; j += 8) {
    U32x8 src, dst;
    std::memcpy(&src, s + 4 * j, sizeof src);
    std::memcpy(&dst, d + j, sizeof dst);
    const U32x8 sa = src >> 24;
    const U16x16 w = reinterpret_cast<U16x16>(sa | (sa << 16));
    const U16x16 iw = 255 - w;
    const U16x16 rb = (reinterpret_cast<U16x16>(src & 0x00ff00ffu) * w +
                       reinterpret_cast<U16x16>(dst & 0x00ff00ffu) * iw) >> 8;
    const U16x16 ga = (reinterpret_cast<U16x16>((src >> 8) & 0x00ff00ffu) * w +
                       reinterpret_cast<U16x16>((dst >> 8) & 0x00ff00ffu) * iw) >> 8;
    const U32x8 da = dst >> 24;
    const U32x8 larger = da > sa ? da : sa;
    const U32x8 mixed = reinterpret_cast<U32x8>(rb) | ((reinterpret_cast<U32x8>(ga) & 0xffu) << 8) | (larger << 24);
    const U32x8 blended = da == 0 ? src : mixed;
    const U32x8 result = sa == 0 ? dst : blended;
    std::memcpy(d + j, &result, sizeof result);
  }
  for (; j < n; ++j) {
    const uint32_t color = LoadRgba(s + 4 * j);
    const uint32_t sa = color >> 24;
    if (sa != 0) Accumulate(d + j, color, sa);
  }
}

// The alpha bytes of two pixels in a 64-bit word.
constexpr uint64_t ALPHA_PAIR = 0xff000000ff000000ull;

// What a step of eight source pixels holds, as a picture's runs would tell it: only alpha 0, only
// alpha 255, or anything. The alpha bytes are read as four 64-bit words, which costs a few plain
// instructions on any processor.
PXQD_SPAN AlphaRuns::Kind StepKind(const uint8_t* s) {
  uint64_t q[4];
  std::memcpy(q, s, sizeof q);
  if (((q[0] | q[1] | q[2] | q[3]) & ALPHA_PAIR) == 0) return AlphaRuns::SKIP;
  if ((q[0] & q[1] & q[2] & q[3] & ALPHA_PAIR) == ALPHA_PAIR) return AlphaRuns::OPAQUE;
  return AlphaRuns::BLEND;
}

// Copies the pixels of a row whose alpha is not 0, eight at a time by a select; a step whose
// pixels all have alpha 0 is passed by without touching the destination.
PXQD_ROW_CLONES void CopyDrawnRow(uint32_t* d, const uint8_t* s, int n) {
  int j = 0;
  for (; j + 8 <= n; j += 8) {
    if (StepKind(s + 4 * j) == AlphaRuns::SKIP) continue;
    U32x8 src, dst;
    std::memcpy(&src, s + 4 * j, sizeof src);
    std::memcpy(&dst, d + j, sizeof dst);
    const U32x8 drawn = reinterpret_cast<U32x8>((src >> 24) != 0);
    const U32x8 result = (src & drawn) | (dst & ~drawn);
    std::memcpy(d + j, &result, sizeof result);
  }
  for (; j < n; ++j) {
    const uint32_t color = LoadRgba(s + 4 * j);
    if ((color >> 24) != 0) d[j] = color;
  }
}

// Eight opaque source pixels blended at w = 255, as MixColor() does it: each colour channel one
// step darker ((c * 255) >> 8 is c - 1, and 0 stays 0), alpha 255.
PXQD_SPAN U32x8 OneStepDarker(U32x8 src) {
  // A byte-wise saturating subtraction of one, in the two 16-byte halves that every x86-64
  // processor has instructions for: spelt with the vector types, the byte compare is taken apart
  // into single bytes where the processor has no 32-byte vectors.
  __m128i half[2];
  std::memcpy(half, &src, sizeof half);
  const __m128i ones = _mm_set1_epi8(1);
  half[0] = _mm_subs_epu8(half[0], ones);
  half[1] = _mm_subs_epu8(half[1], ones);
  U32x8 out;
  std::memcpy(&out, half, sizeof out);
  return out | ALPHA_MASK;
}

// Opaque source pixels (alpha 255) at full opacity, as Accumulate() blends them with w = 255: an
// empty destination takes the pixel as it is, any other takes it one step darker.
PXQD_SPAN void OverOpaqueSpan(uint32_t* d, const uint8_t* s, int n) {
  int j = 0;
  for (; j + 8 <= n; j += 8) {
    U32x8 src, dst;
    std::memcpy(&src, s + 4 * j, sizeof src);
    std::memcpy(&dst, d + j, sizeof dst);
    const U32x8 darker = OneStepDarker(src);
    const U32x8 empty = reinterpret_cast<U32x8>((dst >> 24) == 0);
    const U32x8 result = (src & empty) | (darker & ~empty);
    std::memcpy(d + j, &result, sizeof result);
  }
  for (; j < n; ++j) {
    const uint32_t color = LoadRgba(s + 4 * j);
    d[j] = (d[j] >> 24) == 0 ? color : MixColor(color, d[j], 255) | ALPHA_MASK;
  }
}

// The same on an opaque destination only: a destination pixel whose alpha is not 255 stays.
PXQD_SPAN void OnOpaqueOpaqueSpan(uint32_t* d, const uint8_t* s, int n) {
  int j = 0;
  for (; j + 8 <= n; j += 8) {
    U32x8 src, dst;
    std::memcpy(&src, s + 4 * j, sizeof src);
    std::memcpy(&dst, d + j, sizeof dst);
    const U32x8 darker = OneStepDarker(src);
    const U32x8 opaque = reinterpret_cast<U32x8>((dst >> 24) == 255);
    const U32x8 result = (darker & opaque) | (dst & ~opaque);
    std::memcpy(d + j, &result, sizeof result);
  }
  for (; j < n; ++j) {
    if ((d[j] >> 24) == 255) d[j] = MixColor(LoadRgba(s + 4 * j), d[j], 255) | ALPHA_MASK;
  }
}

// Any source pixels on an opaque destination with w = (source alpha * factor) >> 8.
PXQD_SPAN void OnOpaqueSpan(uint32_t* d, const uint8_t* s, int n, uint32_t factor) {
  for (int j = 0; j < n; ++j) {
    const uint32_t color = LoadRgba(s + 4 * j);
    const uint32_t sa = color >> 24;
    const uint32_t old = d[j];
    if (sa == 0 || (old >> 24) != 255) continue;
    d[j] = MixColor(color, old, (sa * factor) >> 8) | (old & ALPHA_MASK);
  }
}

// A row of a picture without runs, drawn as its runs would draw it: each step of eight pixels is
// looked at first, so that a transparent step leaves the destination unread, an opaque step at
// full opacity takes the opaque kernel, and only the others are blended. The pixels are those of
// blending every pixel.
template <bool ON_OPAQUE>
PXQD_SPAN void PlainRowBody(uint32_t* d, const uint8_t* s, int n, uint32_t factor) {
  auto blend = [factor](uint32_t* dd, const uint8_t* ss, int count) {
    if constexpr (ON_OPAQUE) {
      OnOpaqueSpan(dd, ss, count, factor);
    } else if (factor == 256) {
      AccumulateFullSpan(dd, ss, count);
    } else {
      AccumulateSpan(dd, ss, count, factor);
    }
  };
  int j = 0;
  for (; j + 8 <= n; j += 8) {
    const AlphaRuns::Kind kind = StepKind(s + 4 * j);
    if (kind == AlphaRuns::SKIP) continue;
    if (kind == AlphaRuns::OPAQUE && factor == 256) {
      if constexpr (ON_OPAQUE) {
        OnOpaqueOpaqueSpan(d + j, s + 4 * j, 8);
      } else {
        OverOpaqueSpan(d + j, s + 4 * j, 8);
      }
    } else {
      blend(d + j, s + 4 * j, 8);
    }
  }
  if (j < n) blend(d + j, s + 4 * j, n - j);
}

PXQD_ROW_CLONES void OverPlainRow(uint32_t* d, const uint8_t* s, int n, uint32_t factor) {
  PlainRowBody<false>(d, s, n, factor);
}

// Rows of a picture without runs at full opacity with the instructions every x86-64 processor
// has, four pixels at a time: a step of alpha 0 is passed by, a step of alpha 255 takes the
// opaque select (an empty destination takes the pixel, any other the pixel one step darker),
// and any other step is blended as AccumulateFullSpan() blends it, each colour channel in a 16-bit
// lane. Lane by lane it computes what Accumulate() computes with w = the source alpha.
void OverPlainRowsSse2(uint32_t* d, ptrdiff_t destStride, const uint8_t* s, ptrdiff_t srcStride, int n, int rows) {
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(ALPHA_MASK));
  const __m128i low = _mm_set1_epi32(0x00ff00ff);
  const __m128i green = _mm_set1_epi32(0x0000ff00);
  const __m128i ones = _mm_set1_epi8(1);
  const __m128i zero = _mm_setzero_si128();
  for (int i = 0; i < rows; ++i, d += destStride, s += srcStride) {
    int j = 0;
    for (; j + 4 <= n; j += 4) {
      const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * j));
      const __m128i sa = _mm_and_si128(sp, alphaMask);
      const int clearLanes = _mm_movemask_epi8(_mm_cmpeq_epi32(sa, zero));
      if (clearLanes == 0xffff) continue;
      __m128i* dd = reinterpret_cast<__m128i*>(d + j);
      const __m128i dp = _mm_loadu_si128(dd);
      const __m128i empty = _mm_cmpeq_epi32(_mm_and_si128(dp, alphaMask), zero);
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(sa, alphaMask)) == 0xffff) {
        const __m128i darker = _mm_or_si128(_mm_subs_epu8(sp, ones), alphaMask);
        _mm_storeu_si128(dd, _mm_or_si128(_mm_and_si128(empty, sp), _mm_andnot_si128(empty, darker)));
        continue;
      }
      // The source alpha in both 16-bit lanes of its pixel, and 255 less it.
      const __m128i a = _mm_srli_epi32(sp, 24);
      const __m128i w = _mm_or_si128(a, _mm_slli_epi32(a, 16));
      const __m128i iw = _mm_xor_si128(w, low);
      const __m128i rb = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(sp, low), w),
                                                      _mm_mullo_epi16(_mm_and_si128(dp, low), iw)),
                                        8);
      const __m128i ga = _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(sp, 8), w),
                                       _mm_mullo_epi16(_mm_srli_epi16(dp, 8), iw));
      // The high byte of the green sum is the green result, already in its place.
      const __m128i mixed = _mm_or_si128(_mm_or_si128(rb, _mm_and_si128(ga, green)),
                                         _mm_and_si128(_mm_max_epu8(sp, dp), alphaMask));
      const __m128i drawn = _mm_or_si128(_mm_and_si128(empty, sp), _mm_andnot_si128(empty, mixed));
      const __m128i clear = _mm_cmpeq_epi32(sa, zero);
      _mm_storeu_si128(dd, _mm_or_si128(_mm_and_si128(clear, dp), _mm_andnot_si128(clear, drawn)));
    }
    for (; j < n; ++j) {
      const uint32_t color = LoadRgba(s + 4 * j);
      const uint32_t sa = color >> 24;
      if (sa != 0) Accumulate(d + j, color, sa);
    }
  }
}

PXQD_ROW_CLONES void OnOpaquePlainRow(uint32_t* d, const uint8_t* s, int n, uint32_t factor) {
  PlainRowBody<true>(d, s, n, factor);
}

// The rows a blit by runs draws: columns x0 to x1 of h rows into the destination from d (column
// x0 of the first row) on, each row i taken from picture row firstRow + i, or row
// rowMap[firstRow + i] when there is a map (a scaled picture repeats rows); picture row r starts
// at s + r * srcStride bytes (column x0) and has its runs in row r of runs.
struct RunRows {
  uint32_t* d;
  ptrdiff_t destStride;
  const uint8_t* s;
  ptrdiff_t srcStride;
  const AlphaRuns* runs;
  const int32_t* rowMap;
  int firstRow, h, x0, x1;
  int PictureRow(int i) const { return rowMap ? rowMap[firstRow + i] : firstRow + i; }
};

// Rows of a picture by its runs. The kernels are inlined into one clone for each kind of
// processor, so that a row of short runs costs no calls.
template <bool ON_OPAQUE>
PXQD_SPAN void AlphaRunsRowsBody(const RunRows& rows, uint32_t factor) {
  // A copy of its own, which no pixel store can alias, keeps the fields in registers.
  const RunRows rr = rows;
  const int x0 = rr.x0, x1 = rr.x1;
  uint32_t* d = rr.d;
  for (int i = 0; i < rr.h; ++i, d += rr.destStride) {
    const int row = rr.PictureRow(i);
    const uint8_t* s = rr.s + row * rr.srcStride;
    int count = 0;
    const uint32_t* entries = rr.runs->Row(row, &count);
    int start = 0;
    for (int k = 0; k < count && start < x1; ++k) {
      const int end = static_cast<int>(AlphaRuns::End(entries[k]));
      const int a = std::max(start, x0);
      const int b = std::min(end, x1);
      start = end;
      const AlphaRuns::Kind kind = AlphaRuns::KindOf(entries[k]);
      if (a >= b || kind == AlphaRuns::SKIP) continue;
      uint32_t* dd = d + (a - x0);
      const uint8_t* ss = s + 4 * static_cast<ptrdiff_t>(a - x0);
      if (kind == AlphaRuns::OPAQUE && factor == 256) {
        if constexpr (ON_OPAQUE) {
          OnOpaqueOpaqueSpan(dd, ss, b - a);
        } else {
          OverOpaqueSpan(dd, ss, b - a);
        }
      } else if constexpr (ON_OPAQUE) {
        OnOpaqueSpan(dd, ss, b - a, factor);
      } else if (factor == 256) {
        AccumulateFullSpan(dd, ss, b - a);
      } else {
        AccumulateSpan(dd, ss, b - a, factor);
      }
    }
  }
}

void OverRunsRowsPlain(const RunRows& rr, uint32_t factor) { AlphaRunsRowsBody<false>(rr, factor); }

// The same at full opacity for processors with AVX2, written with its instructions: a byte-wise
// saturating subtraction takes one off each colour channel of an opaque pixel, a byte shuffle
// spreads each pixel's alpha over its 16-bit lanes, and a byte-wise maximum gives the larger alpha,
// each where the portable form needs several steps. Lane by lane it computes what
// AccumulateFullSpan() and OverOpaqueSpan() compute.
#define PXQD_AVX2_SPAN __attribute__((target("avx2"), always_inline)) inline
PXQD_AVX2_SPAN void OverOpaqueSpanAvx2(uint32_t* dd, const uint8_t* ss, int n) {
  const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(ALPHA_MASK));
  const __m256i ones = _mm256_set1_epi8(1);
  const __m256i zero = _mm256_setzero_si256();
  int j = 0;
  for (; j + 8 <= n; j += 8) {
    const __m256i sp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ss + 4 * j));
    const __m256i dp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dd + j));
    const __m256i darker = _mm256_or_si256(_mm256_subs_epu8(sp, ones), alphaMask);
    const __m256i empty = _mm256_cmpeq_epi32(_mm256_and_si256(dp, alphaMask), zero);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dd + j), _mm256_blendv_epi8(darker, sp, empty));
  }
  for (; j < n; ++j) {
    const uint32_t color = LoadRgba(ss + 4 * j);
    dd[j] = (dd[j] >> 24) == 0 ? color : MixColor(color, dd[j], 255) | ALPHA_MASK;
  }
}

// One step of eight pixels of AccumulateFullSpanAvx2(), its source pixels loaded.
PXQD_AVX2_SPAN void AccumulateFullStepAvx2(uint32_t* dd, __m256i sp) {
  const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(ALPHA_MASK));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i low = _mm256_set1_epi32(0x00ff00ff);
  const __m256i green = _mm256_set1_epi32(0x0000ff00);
  const __m256i spread = _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1, 3, -1, 3, -1, 7,
                                          -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1);
  const __m256i dp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dd));
  const __m256i w = _mm256_shuffle_epi8(sp, spread);
  const __m256i iw = _mm256_xor_si256(w, low);
  const __m256i rb = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(sp, low), w),
                                                        _mm256_mullo_epi16(_mm256_and_si256(dp, low), iw)),
                                       8);
  const __m256i ga = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(sp, 8), w),
                                      _mm256_mullo_epi16(_mm256_srli_epi16(dp, 8), iw));
  // The high byte of the green sum is the green result, already in its place.
  const __m256i g = _mm256_and_si256(ga, green);
  const __m256i a = _mm256_and_si256(_mm256_max_epu8(sp, dp), alphaMask);
  const __m256i mixed = _mm256_or_si256(_mm256_or_si256(rb, g), a);
  const __m256i empty = _mm256_cmpeq_epi32(_mm256_and_si256(dp, alphaMask), zero);
  // The spread alpha is 0 in a whole pixel exactly where the source alpha is.
  const __m256i clear = _mm256_cmpeq_epi32(w, zero);
  const __m256i drawn = _mm256_blendv_epi8(mixed, sp, empty);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dd), _mm256_blendv_epi8(drawn, dp, clear));
}

PXQD_AVX2_SPAN void AccumulateFullStepAvx2(uint32_t* dd, const uint8_t* ss) {
  AccumulateFullStepAvx2(dd, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ss)));
}

PXQD_AVX2_SPAN void AccumulateFullSpanAvx2(uint32_t* dd, const uint8_t* ss, int n) {
  int j = 0;
  for (; j + 8 <= n; j += 8) AccumulateFullStepAvx2(dd + j, ss + 4 * j);
  for (; j < n; ++j) {
    const uint32_t color = LoadRgba(ss + 4 * j);
    const uint32_t sa = color >> 24;
    if (sa != 0) Accumulate(dd + j, color, sa);
  }
}

// Rows of a picture without runs at full opacity, for processors with AVX2: each step of eight
// source pixels is tested first, as PlainRowBody() does, with two vector tests of its alpha
// bytes (all 0: the step is passed by; all 255: the opaque select of OverOpaqueSpanAvx2()).
__attribute__((target("avx2"))) void OverPlainRowsAvx2(uint32_t* d, ptrdiff_t destStride, const uint8_t* s,
                                                       ptrdiff_t srcStride, int n, int rows) {
  const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(ALPHA_MASK));
  const __m256i ones = _mm256_set1_epi8(1);
  const __m256i zero = _mm256_setzero_si256();
  for (int i = 0; i < rows; ++i, d += destStride, s += srcStride) {
    int j = 0;
    for (; j + 8 <= n; j += 8) {
      const __m256i sp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * j));
      if (_mm256_testz_si256(sp, alphaMask)) continue;
      if (_mm256_testc_si256(sp, alphaMask)) {
        const __m256i dp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + j));
        const __m256i darker = _mm256_or_si256(_mm256_subs_epu8(sp, ones), alphaMask);
        const __m256i empty = _mm256_cmpeq_epi32(_mm256_and_si256(dp, alphaMask), zero);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + j), _mm256_blendv_epi8(darker, sp, empty));
        continue;
      }
      AccumulateFullStepAvx2(d + j, sp);
    }
    for (; j < n; ++j) {
      const uint32_t color = LoadRgba(s + 4 * j);
      const uint32_t sa = color >> 24;
      if (sa != 0) Accumulate(d + j, color, sa);
    }
  }
}

// Keyed rows (pixels of alpha 0 are the key) for processors with AVX2: a step wholly of the key is
// passed by, a step without the key is stored as it is, and only a step of both reads the
// destination for its select.
__attribute__((target("avx2"))) void CopyDrawnRowsAvx2(uint32_t* d, ptrdiff_t destStride, const uint8_t* s,
                                                       ptrdiff_t srcStride, int n, int rows) {
  const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(ALPHA_MASK));
  const __m256i zero = _mm256_setzero_si256();
  for (int i = 0; i < rows; ++i, d += destStride, s += srcStride) {
    int j = 0;
    for (; j + 8 <= n; j += 8) {
      const __m256i sp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * j));
      if (_mm256_testz_si256(sp, alphaMask)) continue;
      const __m256i key = _mm256_cmpeq_epi32(_mm256_and_si256(sp, alphaMask), zero);
      if (_mm256_testz_si256(key, key)) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + j), sp);
        continue;
      }
      const __m256i dp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + j));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + j), _mm256_blendv_epi8(sp, dp, key));
    }
    for (; j < n; ++j) {
      const uint32_t color = LoadRgba(s + 4 * j);
      if ((color >> 24) != 0) d[j] = color;
    }
  }
}

// Whole rows of a picture by its lists of steps: all opaque spans, then the blended spans and
// steps, then the part steps at the rows' ends. The entries cover different pixels, so their order does not
// matter, and a list of one kind needs no decision per entry.
__attribute__((target("avx2"))) void OverStepsAvx2(const RunRows& rr) {
  const AlphaRuns& runs = *rr.runs;
  const int first = rr.firstRow, last = rr.firstRow + rr.h;
  constexpr int STEP = AlphaRuns::STEP;
  // Addresses in bytes, with picture row r at destination row r - first: the offset of row 0 is
  // reckoned as a number, since it may lie before the destination's first pixel.
  const uintptr_t dest = reinterpret_cast<uintptr_t>(rr.d) - static_cast<uintptr_t>(first * rr.destStride * 4);
  const uintptr_t src = reinterpret_cast<uintptr_t>(rr.s);
  const uintptr_t destStride = static_cast<uintptr_t>(rr.destStride) * 4;
  const uintptr_t srcStride = static_cast<uintptr_t>(rr.srcStride);
  auto d = [&](uint32_t row, uint32_t x) { return reinterpret_cast<uint32_t*>(dest + row * destStride + x * 4); };
  auto s = [&](uint32_t row, uint32_t x) { return reinterpret_cast<const uint8_t*>(src + row * srcStride + x * 4); };
  const AlphaRuns::Range<AlphaRuns::Span> opaque = runs.OpaqueSpans(first, last);
  for (const AlphaRuns::Span* p = opaque.begin; p != opaque.end; ++p) {
    const uint32_t x = p->step * STEP;
    OverOpaqueSpanAvx2(d(p->row, x), s(p->row, x), p->steps * STEP);
  }
  const AlphaRuns::Range<AlphaRuns::Span> blend = runs.BlendSpans(first, last);
  for (const AlphaRuns::Span* p = blend.begin; p != blend.end; ++p) {
    const uint32_t x = p->step * STEP;
    uint32_t* dd = d(p->row, x);
    const uint8_t* ss = s(p->row, x);
    for (int k = p->steps; k > 0; --k, dd += STEP, ss += 4 * STEP) AccumulateFullStepAvx2(dd, ss);
  }
  const AlphaRuns::Range<AlphaRuns::Step> steps = runs.BlendSteps(first, last);
  for (const AlphaRuns::Step* p = steps.begin; p != steps.end; ++p) {
    const uint32_t x = p->step * STEP;
    AccumulateFullStepAvx2(d(p->row, x), s(p->row, x));
  }
  const AlphaRuns::Range<AlphaRuns::Tail> tails = runs.Tails(first, last);
  const uint32_t x = runs.Width() / STEP * STEP;
  for (const AlphaRuns::Tail* p = tails.begin; p != tails.end; ++p) {
    if (p->kind == AlphaRuns::OPAQUE) {
      OverOpaqueSpanAvx2(d(p->row, x), s(p->row, x), runs.Width() - x);
    } else {
      AccumulateFullSpanAvx2(d(p->row, x), s(p->row, x), runs.Width() - x);
    }
  }
}

__attribute__((target("avx2"))) void OverRunsRowsAvx2(const RunRows& rows) {
  const RunRows rr = rows;
  const int x0 = rr.x0, x1 = rr.x1;
  uint32_t* d = rr.d;
  // A whole picture row (the common case) needs no cut of its runs to the columns drawn.
  const bool whole = x0 == 0 && x1 == rr.runs->Width();
  if (whole && rr.rowMap == nullptr && rr.runs->HasSteps()) {
    OverStepsAvx2(rr);
    return;
  }
  for (int i = 0; i < rr.h; ++i, d += rr.destStride) {
    const int row = rr.PictureRow(i);
    const uint8_t* s = rr.s + row * rr.srcStride;
    int count = 0;
    const uint32_t* entries = rr.runs->Row(row, &count);
    int start = 0;
    if (whole) {
      for (int k = 0; k < count; ++k) {
        const uint32_t entry = entries[k];
        const int end = static_cast<int>(AlphaRuns::End(entry));
        const AlphaRuns::Kind kind = AlphaRuns::KindOf(entry);
        if (kind == AlphaRuns::OPAQUE) {
          OverOpaqueSpanAvx2(d + start, s + 4 * static_cast<ptrdiff_t>(start), end - start);
        } else if (kind == AlphaRuns::BLEND) {
          AccumulateFullSpanAvx2(d + start, s + 4 * static_cast<ptrdiff_t>(start), end - start);
        }
        start = end;
      }
      continue;
    }
    for (int k = 0; k < count; ++k) {
      const int end = static_cast<int>(AlphaRuns::End(entries[k]));
      const AlphaRuns::Kind kind = AlphaRuns::KindOf(entries[k]);
      const int a = std::max(start, x0);
      const int b = std::min(end, x1);
      start = end;
      if (a < b && kind != AlphaRuns::SKIP) {
        uint32_t* dd = d + (a - x0);
        const uint8_t* ss = s + 4 * static_cast<ptrdiff_t>(a - x0);
        if (kind == AlphaRuns::OPAQUE) {
          OverOpaqueSpanAvx2(dd, ss, b - a);
        } else {
          AccumulateFullSpanAvx2(dd, ss, b - a);
        }
      }
      if (end >= x1) break;
    }
  }
}

bool HasAvx2() {
  static const bool avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return avx2;
}

void OverRunsRows(const RunRows& rr, uint32_t factor) {
  if (factor == 256 && HasAvx2()) {
    OverRunsRowsAvx2(rr);
  } else {
    OverRunsRowsPlain(rr, factor);
  }
}

PXQD_ROW_CLONES void OnOpaqueRunsRows(const RunRows& rr, uint32_t factor) {
  AlphaRunsRowsBody<true>(rr, factor);
}

// The note on the vector ABI stays off to the end of the file: the compiler emits the kernels'
// clones there.

// Runs a row kernel over the clipped rectangle.
template <class Row>
void StraightRows(uint32_t* dest, int destWidth, const StraightArea& a, const uint8_t* src, int srcStride,
                  Row row) {
  uint32_t* d = dest + static_cast<ptrdiff_t>(a.destY) * destWidth + a.destX;
  const uint8_t* s = src + (static_cast<ptrdiff_t>(a.srcY) * srcStride + a.srcX) * 4;
  for (int i = 0; i < a.h; ++i) {
    row(d, s, a.w);
    d += destWidth;
    s += static_cast<ptrdiff_t>(srcStride) * 4;
  }
}

// Regime 1 for the straight members with an alpha channel.
template <bool PALETTISED, bool ON_OPAQUE>
void StraightAlpha(uint32_t* dest, int destX, int destY, int destWidth, int destHeight,
                   const RECT& clip, const uint8_t* src, int srcX, int srcY, int srcStride,
                   int w, int h, uint32_t keyIndex, const uint8_t* palette, double alpha,
                   uint32_t backColor, const AlphaRuns* runs = nullptr) {
  const BackColor back = ReadBackColor(backColor);
  if (!back.present && alpha == 0.0) {
    return;
  }
  StraightArea a{destX, destY, srcX, srcY, w, h};
  if (!ClipStraight(a, clip, destWidth, destHeight)) {
    return;
  }
  // w = a when the opacity is not a fraction, else (a * O) >> 8; a factor of 256 gives a.
  const uint32_t factor = (alpha <= 0.0 || alpha >= 1.0) ? 256u : BlitOpacityByte(alpha);
  PaletteTable table;
  if constexpr (PALETTISED) {
    BuildPaletteTable(table, palette);
  }
  constexpr int BPP = PALETTISED ? 2 : 4;
  if (!PALETTISED && !back.present && runs != nullptr && runs->Width() == srcStride && a.srcX >= 0 &&
      a.srcY >= 0 && a.srcX + a.w <= srcStride && a.srcY + a.h <= runs->Rows()) {
    const RunRows rr{dest + static_cast<ptrdiff_t>(a.destY) * destWidth + a.destX,
                     destWidth,
                     src + static_cast<ptrdiff_t>(a.srcX) * 4,
                     static_cast<ptrdiff_t>(srcStride) * 4,
                     runs,
                     nullptr,
                     a.srcY,
                     a.h,
                     a.srcX,
                     a.srcX + a.w};
    (ON_OPAQUE ? OnOpaqueRunsRows : OverRunsRows)(rr, factor);
    return;
  }
  if (back.present) {
    StraightLoop<BPP>(dest, destWidth, a, src, srcStride, [&](uint32_t* d, const uint8_t* s) {
      uint32_t color;
      uint32_t sa;
      if constexpr (PALETTISED) {
        if (s[0] == keyIndex) return;
        color = table.colors[s[0]];
        sa = s[1];
        if (sa < back.threshold) return;
      } else {
        color = LoadRgba(s);
        sa = color >> 24;
        if (sa <= back.threshold) return;
      }
      if (ON_OPAQUE && (*d >> 24) != 255) return;
      const uint32_t wt = (sa * factor) >> 8;
      *d = MixColor(color, back.color, wt) | ALPHA_MASK;
    });
  } else if (!PALETTISED && !ON_OPAQUE && factor == 256 && HasAvx2()) {
    OverPlainRowsAvx2(dest + static_cast<ptrdiff_t>(a.destY) * destWidth + a.destX, destWidth,
                      src + (static_cast<ptrdiff_t>(a.srcY) * srcStride + a.srcX) * 4,
                      static_cast<ptrdiff_t>(srcStride) * 4, a.w, a.h);
  } else if (!PALETTISED && !ON_OPAQUE && factor == 256) {
    OverPlainRowsSse2(dest + static_cast<ptrdiff_t>(a.destY) * destWidth + a.destX, destWidth,
                      src + (static_cast<ptrdiff_t>(a.srcY) * srcStride + a.srcX) * 4,
                      static_cast<ptrdiff_t>(srcStride) * 4, a.w, a.h);
  } else if (!PALETTISED) {
    StraightRows(dest, destWidth, a, src, srcStride, [&](uint32_t* d, const uint8_t* s, int n) {
      (ON_OPAQUE ? OnOpaquePlainRow : OverPlainRow)(d, s, n, factor);
    });
  } else {
    StraightLoop<BPP>(dest, destWidth, a, src, srcStride, [&](uint32_t* d, const uint8_t* s) {
      if (s[0] == keyIndex) return;
      const uint32_t color = table.colors[s[0]];
      const uint32_t sa = s[1];
      if (sa == 0) return;
      const uint32_t wt = (sa * factor) >> 8;
      if constexpr (ON_OPAQUE) {
        const uint32_t old = *d;
        if ((old >> 24) != 255) return;
        *d = MixColor(color, old, wt) | (old & ALPHA_MASK);
      } else {
        Accumulate(d, color, wt);
      }
    });
  }
}

// Regime 3 for the straight members without an alpha channel.
template <bool PALETTISED>
void StraightOpaque(uint32_t* dest, int destX, int destY, int destWidth, int destHeight,
                    const RECT& clip, const uint8_t* src, int srcX, int srcY, int srcStride,
                    int w, int h, uint32_t keyIndex, const uint8_t* palette, double alpha,
                    uint32_t backColor) {
  if (alpha <= 0.0) {
    return;
  }
  StraightArea a{destX, destY, srcX, srcY, w, h};
  if (!ClipStraight(a, clip, destWidth, destHeight)) {
    return;
  }
  PaletteTable table;
  if constexpr (PALETTISED) {
    BuildPaletteTable(table, palette);
  }
  constexpr int BPP = PALETTISED ? 1 : 4;
  const BackColor back = ReadBackColor(backColor);
  const uint32_t o = BlitOpacityByte(alpha);
  auto fetch = [&](const uint8_t* s, uint32_t& color) -> bool {
    if constexpr (PALETTISED) {
      if (s[0] == keyIndex) return false;
      color = table.colors[s[0]] | ALPHA_MASK;
    } else {
      color = LoadRgba(s);
      if ((color >> 24) == 0) return false;
    }
    return true;
  };
  if (alpha >= 1.0 && !PALETTISED && HasAvx2()) {
    CopyDrawnRowsAvx2(dest + static_cast<ptrdiff_t>(a.destY) * destWidth + a.destX, destWidth,
                      src + (static_cast<ptrdiff_t>(a.srcY) * srcStride + a.srcX) * 4,
                      static_cast<ptrdiff_t>(srcStride) * 4, a.w, a.h);
  } else if (alpha >= 1.0 && !PALETTISED) {
    StraightRows(dest, destWidth, a, src, srcStride, CopyDrawnRow);
  } else if (alpha >= 1.0) {
    StraightLoop<BPP>(dest, destWidth, a, src, srcStride, [&](uint32_t* d, const uint8_t* s) {
      uint32_t color;
      if (fetch(s, color)) *d = color;
    });
  } else if (back.present) {
    StraightLoop<BPP>(dest, destWidth, a, src, srcStride, [&](uint32_t* d, const uint8_t* s) {
      uint32_t color;
      if (fetch(s, color)) *d = MixColor(color, back.color, o) | ALPHA_MASK;
    });
  } else {
    StraightLoop<BPP>(dest, destWidth, a, src, srcStride, [&](uint32_t* d, const uint8_t* s) {
      uint32_t color;
      if (fetch(s, color)) *d = MixColor(color, *d, o) | ALPHA_MASK;
    });
  }
}

// The square of a rotated member and its walk: op(destination pixel, source column, source row)
// for every square pixel inside the clip whose sample lies inside the source rectangle.
struct RotationSetup {
  int r;
  int rowFirst, rowEnd, colFirst, colEnd;
};

bool SetupRotation(RotationSetup& s, int destX, int destY, int destWidth, int destHeight,
                   const RECT& clipIn, int w, int h) {
  if (w <= 0 || h <= 0) {
    return false;
  }
  s.r = BlitRadius(w, h);
  const RECT clip = EffectiveClip(clipIn, destWidth, destHeight);
  s.rowFirst = std::max(0, static_cast<int>(clip.top) - destY);
  s.rowEnd = std::min(2 * s.r, static_cast<int>(clip.bottom) - destY);
  s.colFirst = std::max(0, static_cast<int>(clip.left) - destX);
  s.colEnd = std::min(2 * s.r, static_cast<int>(clip.right) - destX);
  return s.rowFirst < s.rowEnd && s.colFirst < s.colEnd;
}

template <class Op>
void RotatedLoop(uint32_t* dest, int destX, int destY, int destWidth, int destHeight,
                 const RECT& clip, int w, int h, double angle, Op op) {
  RotationSetup rs;
  if (!SetupRotation(rs, destX, destY, destWidth, destHeight, clip, w, h)) {
    return;
  }
  const double theta = angle * BLIT_PI / 180.0;
  const int32_t kc = static_cast<int32_t>(std::cos(theta) * 1024.0);
  const int32_t ks = static_cast<int32_t>(std::sin(theta) * 1024.0);
  const int f = (w + 1) / 2;
  const int e = (h + 1) / 2;
  for (int i = rs.rowFirst; i < rs.rowEnd; ++i) {
    const int32_t dy = i - rs.r;
    int32_t dx = rs.colFirst - rs.r;
    // u and v move by kc and -ks per column, so the row is walked without products.
    int32_t u = kc * dx - ks * dy;
    int32_t v = -(ks * dx + kc * dy);
    uint32_t* d = dest + static_cast<ptrdiff_t>(destY + i) * destWidth + destX + rs.colFirst;
    for (int j = rs.colFirst; j < rs.colEnd; ++j) {
      const int sx = f + (u >> 10);
      const int sy = e - (v >> 10);
      if (static_cast<unsigned>(sx) < static_cast<unsigned>(w) &&
          static_cast<unsigned>(sy) < static_cast<unsigned>(h)) {
        op(d, sx, sy);
      }
      u += kc;
      v -= ks;
      ++d;
    }
  }
}

// Regime 2 (with an alpha channel) and regime 3 (without) for the rotated nearest members.
template <int FORMAT>  // 2: palettised with alpha, 1: palettised, 4: 32-bit
void RotatedMember(uint32_t* dest, int destX, int destY, int destWidth, int destHeight,
                   const RECT& clip, const uint8_t* src, int srcX, int srcY, int srcStride,
                   int w, int h, uint32_t keyIndex, const uint8_t* palette, double angle,
                   double alpha, uint32_t backColor, bool hasAlphaChannel) {
  const BackColor back = ReadBackColor(backColor);
  const uint32_t o = BlitOpacityByte(alpha);
  PaletteTable table;
  if constexpr (FORMAT != 4) {
    BuildPaletteTable(table, palette);
  }
  const uint8_t* base = src + (static_cast<ptrdiff_t>(srcY) * srcStride + srcX) * FORMAT;
  const ptrdiff_t stride = static_cast<ptrdiff_t>(srcStride) * FORMAT;
  // Fetches the colour (without alpha) and the alpha of a sample; false for a keyed pixel.
  auto fetch = [&](int sx, int sy, uint32_t& color, uint32_t& sa) -> bool {
    const uint8_t* s = base + sy * stride + sx * FORMAT;
    if constexpr (FORMAT == 4) {
      const uint32_t p = LoadRgba(s);
      color = p & COLOR_MASK;
      sa = p >> 24;
      return true;
    } else {
      if (s[0] == keyIndex) return false;
      color = table.colors[s[0]];
      sa = FORMAT == 2 ? s[1] : 255;
      return true;
    }
  };
  if (hasAlphaChannel) {
    const uint32_t factor = (alpha < 0.0 || alpha >= 1.0) ? 256u : o;
    RotatedLoop(dest, destX, destY, destWidth, destHeight, clip, w, h, angle,
                [&](uint32_t* d, int sx, int sy) {
                  uint32_t color, sa;
                  if (!fetch(sx, sy, color, sa) || sa == 0) return;
                  const uint32_t wt = (sa * factor) >> 8;
                  if (back.present) {
                    *d = MixColor(color, back.color, wt) | ALPHA_MASK;
                  } else {
                    Accumulate(d, color, wt);
                  }
                });
    return;
  }
  if (alpha <= 0.0) {
    return;
  }
  const bool full = alpha >= 1.0;
  RotatedLoop(dest, destX, destY, destWidth, destHeight, clip, w, h, angle,
              [&](uint32_t* d, int sx, int sy) {
                uint32_t color, sa;
                if (!fetch(sx, sy, color, sa)) return;
                if constexpr (FORMAT == 4) {
                  if (sa == 0) return;
                }
                if (full) {
                  *d = color | (sa << 24);
                } else if (back.present) {
                  *d = MixColor(color, back.color, o) | ALPHA_MASK;
                } else {
                  *d = MixColor(color, *d, o) | ALPHA_MASK;
                }
              });
}

// The three smooth members: bilinear sampling in 16-bit fixed point, then BlendPixel.
template <int FORMAT>
void SmoothMember(uint32_t* dest, int destX, int destY, int destWidth, int destHeight,
                  const RECT& clip, const uint8_t* src, int srcX, int srcY, int srcStride,
                  int w, int h, const uint8_t* palette, double angle, double alpha) {
  RotationSetup rs;
  if (!SetupRotation(rs, destX, destY, destWidth, destHeight, clip, w, h)) {
    return;
  }
  const uint8_t opacity = BlitOpacityByte(alpha);
  PaletteTable table;
  if constexpr (FORMAT != 4) {
    BuildPaletteTable(table, palette);
  }
  const uint8_t* base = src + (static_cast<ptrdiff_t>(srcY) * srcStride + srcX) * FORMAT;
  const ptrdiff_t stride = static_cast<ptrdiff_t>(srcStride) * FORMAT;
  auto sample = [&](int px, int py) -> uint32_t {
    const uint8_t* s = base + py * stride + px * FORMAT;
    if constexpr (FORMAT == 4) {
      return LoadRgba(s);
    } else {
      const uint32_t a = FORMAT == 2 ? s[1] : 255;
      return table.colors[s[0]] | (a << 24);
    }
  };
  const double theta = angle * BLIT_PI / 180.0;
  const int64_t kc = static_cast<int32_t>(std::cos(theta) * 65536.0);
  const int64_t ks = static_cast<int32_t>(std::sin(theta) * 65536.0);
  const int64_t cx = static_cast<int64_t>(w + 1) * 32768;
  const int64_t cy = static_cast<int64_t>(h + 1) * 32768;
  for (int i = rs.rowFirst; i < rs.rowEnd; ++i) {
    const int64_t dy = i - rs.r;
    const int64_t dx = rs.colFirst - rs.r;
    int64_t x = kc * dx - ks * dy + cx;
    int64_t y = ks * dx + kc * dy + cy;
    uint8_t* d = reinterpret_cast<uint8_t*>(
        dest + static_cast<ptrdiff_t>(destY + i) * destWidth + destX + rs.colFirst);
    for (int j = rs.colFirst; j < rs.colEnd; ++j, x += kc, y += ks, d += 4) {
      if (x < 0 || y < 0) continue;
      const int64_t px = x >> 16;
      const int64_t py = y >> 16;
      if (px >= w || py >= h) continue;
      uint32_t p;
      if (px == 0 || py == 0 || px == w - 1 || py == h - 1) {
        p = sample(static_cast<int>(px), static_cast<int>(py));
      } else {
        const uint32_t fx = static_cast<uint32_t>(x >> 8) & 255;
        const uint32_t fy = static_cast<uint32_t>(y >> 8) & 255;
        const uint32_t w11 = (fx * fy) >> 8;
        const uint32_t w10 = fx - w11;
        const uint32_t w01 = fy - w11;
        const uint32_t w00 = 256 - fx - fy + w11;
        const uint32_t c00 = sample(static_cast<int>(px), static_cast<int>(py));
        const uint32_t c10 = sample(static_cast<int>(px) + 1, static_cast<int>(py));
        const uint32_t c01 = sample(static_cast<int>(px), static_cast<int>(py) + 1);
        const uint32_t c11 = sample(static_cast<int>(px) + 1, static_cast<int>(py) + 1);
        // The weights add up to 256, so each channel sum stays below 65536 and the two
        // channels of a word do not meet.
        const uint32_t lo = (((c00 & 0x00ff00ffu) * w00 + (c10 & 0x00ff00ffu) * w10 +
                              (c01 & 0x00ff00ffu) * w01 + (c11 & 0x00ff00ffu) * w11) >> 8) &
                            0x00ff00ffu;
        const uint32_t hi = ((((c00 >> 8) & 0x00ff00ffu) * w00 + ((c10 >> 8) & 0x00ff00ffu) * w10 +
                              ((c01 >> 8) & 0x00ff00ffu) * w01 + ((c11 >> 8) & 0x00ff00ffu) * w11)) &
                            0xff00ff00u;
        p = lo | hi;
      }
      BlendPixel(d, static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8),
                 static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 24), opacity);
    }
  }
}

}  // namespace

uint8_t BlitOpacityByte(double alpha) {
  const double v = alpha * 255.0;
  if (!(v > -2147483648.0 && v < 2147483648.0)) {
    return 0;
  }
  return static_cast<uint8_t>(static_cast<uint32_t>(static_cast<int32_t>(v)));
}

int BlitRadius(int w, int h) {
  if (w <= 0 || h <= 0) {
    return 0;
  }
  const double f = (w + 1) / 2;
  const double e = (h + 1) / 2;
  return static_cast<int>(std::sqrt(f * f + e * e) + 0.5);
}

void BlendPixel(uint8_t* dest, uint8_t b, uint8_t g, uint8_t r, uint8_t a, uint8_t opacity) {
  const uint32_t weight = (static_cast<uint32_t>(opacity) * a) >> 8;
  if (dest[3] != 0) {
    const uint32_t inverse = 255 - weight;
    dest[0] = static_cast<uint8_t>((dest[0] * inverse + b * weight) >> 8);
    dest[1] = static_cast<uint8_t>((dest[1] * inverse + g * weight) >> 8);
    dest[2] = static_cast<uint8_t>((dest[2] * inverse + r * weight) >> 8);
    dest[3] = static_cast<uint8_t>(std::max(weight, inverse));
  } else {
    dest[0] = b;
    dest[1] = g;
    dest[2] = r;
    dest[3] = static_cast<uint8_t>(weight);
  }
}

uint8_t* PixelAddress(const PixelView& view, int x, int y) {
  return view.pixels +
         (static_cast<ptrdiff_t>(y) * view.width + x) * view.bytesPerPixel;
}

void BlitImagePalAlpha(uint32_t* dest, int destX, int destY, int destWidth, int destHeight,
                       const RECT& clip, const uint8_t* src, int srcX, int srcY, int srcStride,
                       int srcHeight, int w, int h, uint32_t keyIndex, const uint8_t* palette,
                       double alpha, uint32_t backColor) {
  StraightAlpha<true, false>(dest, destX, destY, destWidth, destHeight, clip, src, srcX, srcY,
                             srcStride, w, h, keyIndex, palette, alpha, backColor);
}

void BlitImagePalAlphaOnOpaque(uint32_t* dest, int destX, int destY, int destWidth,
                               int destHeight, const RECT& clip, const uint8_t* src, int srcX,
                               int srcY, int srcStride, int srcHeight, int w, int h,
                               uint32_t keyIndex, const uint8_t* palette, double alpha,
                               uint32_t backColor) {
  StraightAlpha<true, true>(dest, destX, destY, destWidth, destHeight, clip, src, srcX, srcY,
                            srcStride, w, h, keyIndex, palette, alpha, backColor);
}

void BlitImagePal(uint32_t* dest, int destX, int destY, int destWidth, int destHeight,
                  const RECT& clip, const uint8_t* src, int srcX, int srcY, int srcStride,
                  int srcHeight, int w, int h, uint32_t keyIndex, const uint8_t* palette,
                  double alpha, uint32_t backColor) {
  StraightOpaque<true>(dest, destX, destY, destWidth, destHeight, clip, src, srcX, srcY,
                       srcStride, w, h, keyIndex, palette, alpha, backColor);
}

void BlitImageRgbaAlpha(uint32_t* dest, int destX, int destY, int destWidth, int destHeight,
                        const RECT& clip, const uint32_t* src, int srcX, int srcY, int srcStride,
                        int srcHeight, int w, int h, double alpha, uint32_t backColor) {
  BlitImageRgbaAlpha(dest, destX, destY, destWidth, destHeight, clip, src, srcX, srcY, srcStride, srcHeight, w, h,
                     alpha, backColor, nullptr);
}

void BlitImageRgbaAlphaOnOpaque(uint32_t* dest, int destX, int destY, int destWidth,
                                int destHeight, const RECT& clip, const uint32_t* src, int srcX,
                                int srcY, int srcStride, int srcHeight, int w, int h,
                                double alpha, uint32_t backColor) {
  BlitImageRgbaAlphaOnOpaque(dest, destX, destY, destWidth, destHeight, clip, src, srcX, srcY, srcStride, srcHeight,
                             w, h, alpha, backColor, nullptr);
}

void BlitImageRgbaAlpha(uint32_t* dest, int destX, int destY, int destWidth, int destHeight,
                        const RECT& clip, const uint32_t* src, int srcX, int srcY, int srcStride,
                        int srcHeight, int w, int h, double alpha, uint32_t backColor,
                        const AlphaRuns* runs) {
  StraightAlpha<false, false>(dest, destX, destY, destWidth, destHeight, clip,
                              reinterpret_cast<const uint8_t*>(src), srcX, srcY, srcStride, w, h,
                              0, nullptr, alpha, backColor, runs);
}

void BlitImageRgbaAlphaOnOpaque(uint32_t* dest, int destX, int destY, int destWidth,
                                int destHeight, const RECT& clip, const uint32_t* src, int srcX,
                                int srcY, int srcStride, int srcHeight, int w, int h,
                                double alpha, uint32_t backColor, const AlphaRuns* runs) {
  StraightAlpha<false, true>(dest, destX, destY, destWidth, destHeight, clip,
                             reinterpret_cast<const uint8_t*>(src), srcX, srcY, srcStride, w, h,
                             0, nullptr, alpha, backColor, runs);
}

void BlitImageRgba(uint32_t* dest, int destX, int destY, int destWidth, int destHeight,
                   const RECT& clip, const uint32_t* src, int srcX, int srcY, int srcStride,
                   int srcHeight, int w, int h, double alpha, uint32_t backColor) {
  StraightOpaque<false>(dest, destX, destY, destWidth, destHeight, clip,
                        reinterpret_cast<const uint8_t*>(src), srcX, srcY, srcStride, w, h, 0,
                        nullptr, alpha, backColor);
}

void BlitImageRgbaCopy(uint32_t* dest, int destX, int destY, int destWidth, int destHeight,
                       const RECT& clip, const uint32_t* src, int srcX, int srcY, int srcStride,
                       int srcHeight, int w, int h, double alpha, uint32_t backColor) {
  StraightArea a{destX, destY, srcX, srcY, w, h};
  if (!ClipStraight(a, clip, destWidth, destHeight)) {
    return;
  }
  uint32_t* d = dest + static_cast<ptrdiff_t>(a.destY) * destWidth + a.destX;
  const uint32_t* s = src + static_cast<ptrdiff_t>(a.srcY) * srcStride + a.srcX;
  const size_t rowBytes = static_cast<size_t>(a.w) * 4;
  for (int i = 0; i < a.h; ++i) {
    std::memcpy(d, s, rowBytes);
    d += destWidth;
    s += srcStride;
  }
}

void BlitImageRgbaAlphaRows(uint32_t* dest, int destX, int destY, int destWidth, int destHeight,
                            const RECT& clip, const uint32_t* src, int srcStride, int srcRows,
                            const int32_t* rowMap, int w, int h, double alpha, const AlphaRuns& runs,
                            bool onOpaque) {
  if (alpha == 0.0 || rowMap == nullptr || runs.Width() != srcStride || runs.Rows() < srcRows) {
    return;
  }
  StraightArea a{destX, destY, 0, 0, w, h};
  if (!ClipStraight(a, clip, destWidth, destHeight) || a.srcX + a.w > srcStride) {
    return;
  }
  for (int i = a.srcY; i < a.srcY + a.h; ++i) {
    if (rowMap[i] < 0 || rowMap[i] >= srcRows) return;
  }
  const uint32_t factor = (alpha <= 0.0 || alpha >= 1.0) ? 256u : BlitOpacityByte(alpha);
  const RunRows rr{dest + static_cast<ptrdiff_t>(a.destY) * destWidth + a.destX,
                   destWidth,
                   reinterpret_cast<const uint8_t*>(src) + static_cast<ptrdiff_t>(a.srcX) * 4,
                   static_cast<ptrdiff_t>(srcStride) * 4,
                   &runs,
                   rowMap,
                   a.srcY,
                   a.h,
                   a.srcX,
                   a.srcX + a.w};
  (onOpaque ? OnOpaqueRunsRows : OverRunsRows)(rr, factor);
}

void BlitImageRotatedPalAlpha(uint32_t* dest, int destX, int destY, int destWidth,
                              int destHeight, const RECT& clip, const uint8_t* src, int srcX,
                              int srcY, int srcStride, int srcHeight, int w, int h,
                              uint32_t keyIndex, const uint8_t* palette, double angle,
                              double alpha, uint32_t backColor) {
  RotatedMember<2>(dest, destX, destY, destWidth, destHeight, clip, src, srcX, srcY, srcStride,
                   w, h, keyIndex, palette, angle, alpha, backColor, true);
}

void BlitImageRotatedPal(uint32_t* dest, int destX, int destY, int destWidth, int destHeight,
                         const RECT& clip, const uint8_t* src, int srcX, int srcY, int srcStride,
                         int srcHeight, int w, int h, uint32_t keyIndex, const uint8_t* palette,
                         double angle, double alpha, uint32_t backColor) {
  RotatedMember<1>(dest, destX, destY, destWidth, destHeight, clip, src, srcX, srcY, srcStride,
                   w, h, keyIndex, palette, angle, alpha, backColor, false);
}

void BlitImageRotatedRgbaAlpha(uint32_t* dest, int destX, int destY, int destWidth,
                               int destHeight, const RECT& clip, const uint32_t* src, int srcX,
                               int srcY, int srcStride, int srcHeight, int w, int h,
                               double angle, double alpha, uint32_t backColor) {
  RotatedMember<4>(dest, destX, destY, destWidth, destHeight, clip,
                   reinterpret_cast<const uint8_t*>(src), srcX, srcY, srcStride, w, h, 0,
                   nullptr, angle, alpha, backColor, true);
}

void BlitImageRotatedRgba(uint32_t* dest, int destX, int destY, int destWidth, int destHeight,
                          const RECT& clip, const uint32_t* src, int srcX, int srcY,
                          int srcStride, int srcHeight, int w, int h, double angle, double alpha,
                          uint32_t backColor) {
  RotatedMember<4>(dest, destX, destY, destWidth, destHeight, clip,
                   reinterpret_cast<const uint8_t*>(src), srcX, srcY, srcStride, w, h, 0,
                   nullptr, angle, alpha, backColor, false);
}

void BlitImageSmoothPalAlpha(uint32_t* dest, int destX, int destY, int destWidth,
                             int destHeight, const RECT& clip, const uint8_t* src, int srcX,
                             int srcY, int srcStride, int srcHeight, int w, int h,
                             const uint8_t* palette, double angle, double alpha,
                             uint32_t backColor) {
  SmoothMember<2>(dest, destX, destY, destWidth, destHeight, clip, src, srcX, srcY, srcStride,
                  w, h, palette, angle, alpha);
}

void BlitImageSmoothPal(uint32_t* dest, int destX, int destY, int destWidth, int destHeight,
                        const RECT& clip, const uint8_t* src, int srcX, int srcY, int srcStride,
                        int srcHeight, int w, int h, const uint8_t* palette, double angle,
                        double alpha, uint32_t backColor) {
  SmoothMember<1>(dest, destX, destY, destWidth, destHeight, clip, src, srcX, srcY, srcStride,
                  w, h, palette, angle, alpha);
}

void BlitImageSmoothRgba(uint32_t* dest, int destX, int destY, int destWidth, int destHeight,
                         const RECT& clip, const uint32_t* src, int srcX, int srcY,
                         int srcStride, int srcHeight, int w, int h, double angle, double alpha,
                         uint32_t backColor) {
  SmoothMember<4>(dest, destX, destY, destWidth, destHeight, clip,
                  reinterpret_cast<const uint8_t*>(src), srcX, srcY, srcStride, w, h, nullptr,
                  angle, alpha);
}

namespace {

template <int FORMAT>
void SilhouetteMember(uint32_t* dest, int destX, int destY, int destWidth, int destHeight,
                      const RECT& clip, const uint8_t* src, int srcX, int srcY, int srcStride,
                      int w, int h, uint32_t keyIndex, double angle) {
  const uint8_t* base = src + (static_cast<ptrdiff_t>(srcY) * srcStride + srcX) * FORMAT;
  const ptrdiff_t stride = static_cast<ptrdiff_t>(srcStride) * FORMAT;
  RotatedLoop(dest, destX, destY, destWidth, destHeight, clip, w, h, angle,
              [&](uint32_t* d, int sx, int sy) {
                const uint8_t* s = base + sy * stride + sx * FORMAT;
                if constexpr (FORMAT == 4) {
                  if (s[3] == 0) return;
                } else {
                  if (s[0] == keyIndex) return;
                  if (FORMAT == 2 && s[1] == 0) return;
                }
                *d = (~*d & COLOR_MASK) | ALPHA_MASK;
              });
}

}  // namespace

void BlitImageSilhouettePal(uint32_t* dest, int destX, int destY, int destWidth, int destHeight,
                            const RECT& clip, const uint8_t* src, int srcX, int srcY,
                            int srcStride, int srcHeight, int w, int h, uint32_t keyIndex,
                            const uint8_t* palette, double angle, double alpha,
                            uint32_t backColor) {
  SilhouetteMember<2>(dest, destX, destY, destWidth, destHeight, clip, src, srcX, srcY,
                      srcStride, w, h, keyIndex, angle);
}

void BlitImageSilhouettePal8(uint32_t* dest, int destX, int destY, int destWidth,
                             int destHeight, const RECT& clip, const uint8_t* src, int srcX,
                             int srcY, int srcStride, int srcHeight, int w, int h,
                             uint32_t keyIndex, const uint8_t* palette, double angle,
                             double alpha, uint32_t backColor) {
  SilhouetteMember<1>(dest, destX, destY, destWidth, destHeight, clip, src, srcX, srcY,
                      srcStride, w, h, keyIndex, angle);
}

void BlitImageSilhouetteRgba(uint32_t* dest, int destX, int destY, int destWidth,
                             int destHeight, const RECT& clip, const uint32_t* src, int srcX,
                             int srcY, int srcStride, int srcHeight, int w, int h, double angle,
                             double alpha, uint32_t backColor) {
  if (alpha == 0.0) {
    return;
  }
  SilhouetteMember<4>(dest, destX, destY, destWidth, destHeight, clip,
                      reinterpret_cast<const uint8_t*>(src), srcX, srcY, srcStride, w, h, 0,
                      angle);
}
