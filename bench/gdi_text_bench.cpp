// How much a line of chat costs to measure and lay out once its glyphs are cached.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <iconv.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/Gbk.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"
#include "platform/gdi/TextLayout.h"

namespace {

const char CHAT_LINE[] = "玩家甲：大家好，今天一起打麻将吧！ok 我先准备了，快点开始 1234";

void BM_ExtentOfChatLine(benchmark::State& state) {
  HFONT h = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
  auto font = FontFromHandle(h);
  std::string gbk = CHAT_LINE;
  for (auto _ : state) {
    SIZE size = font->Extent(GbkToWide(gbk));
    benchmark::DoNotOptimize(size);
  }
}
BENCHMARK(BM_ExtentOfChatLine);

void BM_WordBreakLayout(benchmark::State& state) {
  HFONT h = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
  auto font = FontFromHandle(h);
  std::wstring text;
  for (int i = 0; i < 8; ++i) text += GbkToWide(CHAT_LINE) + L"\r\n";
  RECT rc{0, 0, 200, 0};
  for (auto _ : state) {
    TextLayoutResult r = TextLayout::Layout(
        text, rc, DT_WORDBREAK | DT_CALCRECT, [&](char32_t c) { return font->Advance(c); }, 12, 6);
    benchmark::DoNotOptimize(r.height);
  }
}
BENCHMARK(BM_WordBreakLayout);

// Drawing a chat line into a 32-bit memory bitmap once the glyphs are cached: blits only.
void BM_TextOutChatLine(benchmark::State& state) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 400, 20);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, state.range(0) ? OPAQUE : TRANSPARENT);
  int n = static_cast<int>(sizeof CHAT_LINE - 1);
  for (auto _ : state) benchmark::DoNotOptimize(TextOutA(dc, 2, 2, CHAT_LINE, n));
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(font);
  DeleteObject(bitmap);
  DeleteDC(dc);
}
BENCHMARK(BM_TextOutChatLine)->Arg(0)->Arg(1);

// The chat line drawn into a 32-bit DIB section, transparently, as the chat pane's window buffer
// receives it: the row the goal compares with FreeType below.
void BM_TextOutChatLine32(benchmark::State& state) {
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 400, -20, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::fill_n(static_cast<uint32_t*>(bits), 400 * 20, 0xFFFFFFFFu);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0x30, 0x20, 0x10));
  const int n = static_cast<int>(sizeof CHAT_LINE - 1);
  for (auto _ : state) benchmark::DoNotOptimize(TextOutA(dc, 2, 2, CHAT_LINE, n));
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(font);
  DeleteObject(bitmap);
  DeleteDC(dc);
}
BENCHMARK(BM_TextOutChatLine32);

// The reference: the same line drawn with FreeType and a glyph cache of its own, as a program
// that draws text itself would: the GBK bytes converted by iconv, each glyph's coverage rendered
// once by FreeType (the face and size the font above uses) and kept by code point, then every
// glyph blended into the same kind of 32-bit buffer with the text colour, transparently.
void BM_FreeTypeCachedChatLine(benchmark::State& state) {
  HFONT h = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
  const FontMatch match = FontFromHandle(h)->Match();
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, match.file.c_str(), match.faceIndex, &face) != 0) {
    state.SkipWithError("no font");
    return;
  }
  FT_Set_Pixel_Sizes(face, 0, 12);
  struct Cached {
    int left, top, width, rows, advance;
    std::vector<uint8_t> coverage;
  };
  std::unordered_map<char32_t, Cached> cache;
  iconv_t cd = iconv_open("UTF-32LE", "GBK");
  const int W = 400, H = 20;
  std::vector<uint32_t> buffer(static_cast<size_t>(W) * H, 0xFFFFFFFFu);
  const uint32_t colour = 0x00102030u;
  const std::string gbk = CHAT_LINE;
  std::vector<char32_t> text(gbk.size() + 1);
  for (auto _ : state) {
    char* in = const_cast<char*>(gbk.data());
    size_t inLeft = gbk.size();
    char* out = reinterpret_cast<char*>(text.data());
    size_t outLeft = text.size() * sizeof(char32_t);
    iconv(cd, &in, &inLeft, &out, &outLeft);
    const size_t n = text.size() - outLeft / sizeof(char32_t);
    int pen = 2;
    const int baseline = 2 + 11;
    for (size_t i = 0; i < n; ++i) {
      auto it = cache.find(text[i]);
      if (it == cache.end()) {
        FT_Load_Char(face, text[i], FT_LOAD_RENDER);
        const FT_Bitmap& bm = face->glyph->bitmap;
        Cached g{face->glyph->bitmap_left, face->glyph->bitmap_top, static_cast<int>(bm.width),
                 static_cast<int>(bm.rows), static_cast<int>(face->glyph->advance.x >> 6), {}};
        g.coverage.resize(static_cast<size_t>(g.width) * g.rows);
        for (int y = 0; y < g.rows; ++y)
          for (int x = 0; x < g.width; ++x)
            g.coverage[static_cast<size_t>(y) * g.width + x] =
                bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((bm.buffer[y * bm.pitch + (x >> 3)] & (0x80 >> (x & 7))) ? 255 : 0)
                                                    : bm.buffer[y * bm.pitch + x];
        it = cache.emplace(text[i], std::move(g)).first;
      }
      const Cached& g = it->second;
      for (int y = 0; y < g.rows; ++y) {
        const int dy = baseline - g.top + y;
        if (dy < 0 || dy >= H) continue;
        for (int x = 0; x < g.width; ++x) {
          const int dx = pen + g.left + x;
          const int a = g.coverage[static_cast<size_t>(y) * g.width + x];
          if (dx < 0 || dx >= W || a == 0) continue;
          uint32_t& d = buffer[static_cast<size_t>(dy) * W + dx];
          if (a == 255) {
            d = colour;
            continue;
          }
          auto mix = [&](int shift) {
            const int dc = (d >> shift) & 0xFF, cc = (colour >> shift) & 0xFF;
            return static_cast<uint32_t>(dc + ((cc - dc) * a + 127) / 255) << shift;
          };
          d = (d & 0xFF000000u) | mix(16) | mix(8) | mix(0);
        }
      }
      pen += g.advance;
    }
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  iconv_close(cd);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  DeleteObject(h);
}
BENCHMARK(BM_FreeTypeCachedChatLine);

}  // namespace

BENCHMARK_MAIN();
