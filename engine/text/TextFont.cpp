/*
 * Implements the layout and glyph drawing declared in TextFont.h. Layout walks the text byte by
 * byte, hands each '<' tag to ParseTag and ApplyTag, which read it through TextMarkup and change
 * m_current, and sends each character that fits to DrawGlyphs. In drawing mode EndLine switches
 * between two passes over the same line. The first pass only grows m_lineHeight. The second starts
 * again from the line's start position and font, and it draws. In measuring mode EndLine just
 * steps to the next line. m_snapshot holds the font as Layout found it: the End tags restore from
 * it, and Layout selects it again when done. Pixels are drawn only after Init has made the glyph
 * surface.
 */
#include "engine/text/TextFont.h"

#include <algorithm>
#include <cstring>

#include "engine/pictures/DrawDispatcher.h"
#include "engine/base/EngineUtil.h"
#include "engine/text/TextMarkup.h"
#include "platform/base/Gbk.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Text.h"

namespace {

// The buffer a measuring layout pretends to draw into.
constexpr int MEASURE_WIDTH = 9999999;
constexpr int MEASURE_HEIGHT = 999999;
// Layout values that markup sets are kept within this, so that a tag can never carry the pen's
// arithmetic past the range of its integers.
constexpr int MAX_MARKUP_LAYOUT = 1000000;

// Clamps a parsed tag number to ±MAX_MARKUP_LAYOUT: "2500000" gives 1000000, "-7" stays -7, and
// text without digits gives 0.
int MarkupLayoutValue(const std::string& value) {
  return std::clamp(TextMarkup::ParseNumber(value), -MAX_MARKUP_LAYOUT, MAX_MARKUP_LAYOUT);
}

// Copies a face name into a 32-byte field. A null face becomes empty, and at most 31 bytes are
// taken, cut to the length GbkSafeCut gives. The result always ends in a 0 byte inside the array.
void CopyFace(char (&out)[32], const char* face) {
  if (!face) face = "";
  const size_t length = GbkSafeCut(face, strnlen(face, sizeof out - 1));
  std::memcpy(out, face, length);
  out[length] = 0;
}

}  // namespace

// The resource lock starts un-held; the destructor leaves the critical section only when held is
// set.
TextFont::TextFont() {
  InitializeCriticalSection(&m_lock.section);
  m_lock.held = 0;
}

// The GDI objects go first through ReleaseDC. The critical section is left if it is still held, so
// that it is not deleted while entered.
TextFont::~TextFont() {
  ReleaseDC();
  m_scriptTags.clear();
  if (m_lock.held) {
    m_lock.held = 0;
    LeaveCriticalSection(&m_lock.section);
  }
  DeleteCriticalSection(&m_lock.section);
}

void TextFont::Init() {
  // A font made before keeps its values; it is made again for the new glyph surface.
  if (m_glyphDC) {
    // The DC's own font goes back in before the DC is deleted, so m_font is no longer selected in
    // it and can be selected into the new DC.
    if (m_dcOwnFontSaved) SelectObject(m_glyphDC, m_dcOwnFont);
    DeleteDC(m_glyphDC);
  }
  if (m_glyphBitmap) DeleteObject(m_glyphBitmap);
  m_glyphDC = nullptr;
  m_glyphBitmap = nullptr;
  m_glyphPixels = nullptr;
  m_dcOwnFontSaved = false;

  // A memory DC with a top-down 32-bit DIB, GLYPH_AREA pixels square. Text goes into it white on
  // black, so a lit pixel's channel value is its coverage.
  m_glyphDC = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  m_glyphBitmap = m_glyphDC ? CreateTopDownDib32(m_glyphDC, GLYPH_AREA, GLYPH_AREA, &bits) : nullptr;
  if (!m_glyphBitmap || !bits) {
    WriteLog("字体创建错误，m_hBitmap==NULL||m_data==NULL");
    ShowLastErrorBox("字体创建");
    m_glyphPixels = nullptr;
  } else {
    m_glyphPixels = static_cast<BYTE*>(bits);
    std::memset(m_glyphPixels, 0, static_cast<size_t>(GLYPH_AREA) * GLYPH_AREA * 4);
    SelectObject(m_glyphDC, m_glyphBitmap);
    SetBkColor(m_glyphDC, 0x000000);
    SetTextColor(m_glyphDC, 0xFFFFFF);
    // A font made before this Init is selected into the new DC, and the DC's original font is kept
    // for ReleaseDC to put back.
    if (m_font) {
      m_dcOwnFont = SelectObject(m_glyphDC, m_font);
      m_dcOwnFontSaved = true;
    }
  }
  // Colour, pitch and row space go back to their defaults and the script tags are dropped; height,
  // weight and face stay.
  m_current.colour = DEFAULT_COLOUR;
  m_drawColour = DEFAULT_COLOUR;
  m_current.pitch = 0;
  m_current.rowSpace = 0;
  UpdateAdvance();
  ClearScriptTags();
  m_lineStart = TextFontInfo{};
}

// The requested face is cut into wanted first, so the comparison with m_current.face and the later
// copy into it use the same 31-byte text. A call that matches the current font in all five values
// returns at once.
void TextFont::CreateFont(int height, int weight, const char* face, int italic, int underline) {
  // Negative heights would make negative advances; 300 is the largest glyph the surface holds.
  height = std::clamp(height, 0, MAX_HEIGHT);
  char wanted[32];
  CopyFace(wanted, face);
  if (m_font && height == m_current.height && weight == m_current.weight && !std::strcmp(wanted, m_current.face) &&
      italic == m_current.italic && underline == m_current.underline) {
    return;
  }
  if (m_font) {
    if (m_glyphDC && m_dcOwnFontSaved) SelectObject(m_glyphDC, m_dcOwnFont);
    DeleteObject(m_font);
    m_font = nullptr;
  }
  m_current.height = height;
  m_current.advance = height;
  m_current.weight = weight;
  m_current.italic = italic;
  m_current.underline = underline;
  std::memcpy(m_current.face, wanted, sizeof wanted);
  // GDI reads a negative height as the character height rather than the cell height. m_current is
  // updated even if this call fails; m_font then stays null and nothing is selected.
  m_font = ::CreateFontA(-height, 0, 0, 0, weight, static_cast<DWORD>(italic), static_cast<DWORD>(underline), 0,
                       GB2312_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, VARIABLE_PITCH,
                       m_current.face);
  if (m_font && m_glyphDC) {
    HGDIOBJ old = SelectObject(m_glyphDC, m_font);
    // Only the first selection into the DC saves what it returned, because later ones would return
    // this object's previous font, not the DC's own.
    if (!m_dcOwnFontSaved) {
      m_dcOwnFont = old;
      m_dcOwnFontSaved = true;
    }
  }
  UpdateAdvance();
}

// Half the advance rounds up: height 15 gives a single-byte cell of 8, and height 16 also gives 8.
void TextFont::UpdateAdvance() {
  m_current.advance = m_current.height;
  m_halfAdvance = (m_current.height + 1) / 2;
}

// CreateFont and SetColor bring the GDI font and the draw colour in line with info. After that,
// every field is taken from info as given, including pitch, margins, wrap and advance.
void TextFont::SelectFont(const TextFontInfo& info) {
  CreateFont(info.height, info.weight, info.face, info.italic, info.underline);
  SetColor(info.colour);
  m_current = info;
  m_current.face[sizeof m_current.face - 1] = 0;
}

void TextFont::GetFontInfo(TextFontInfo* info) const {
  if (info) *info = m_current;
}

void TextFont::SetColor(DWORD colour) {
  m_current.colour = colour;
  m_drawColour = colour;
}

void TextFont::SetSize(int height) {
  char face[32];
  std::memcpy(face, m_current.face, sizeof face);
  CreateFont(height, m_current.weight, face, 0, 0);
}

// colour is 0x00BBGGRR and the target is B, G, R, A, so k holds blue, green and red in target
// order. Over an opaque pixel each channel mixes by coverage and is divided by 256: colour 200
// over 100 at coverage 128 gives (200*128 + 100*127) >> 8 = 149. Alpha keeps the larger of the two
// values. A fully transparent pixel takes the colour outright, with alpha equal to the coverage.
void TextFont::BlendGlyphPixel(BYTE* target, DWORD colour, BYTE coverage) {
  const DWORD g = coverage;
  const BYTE k[3] = {static_cast<BYTE>(colour >> 16), static_cast<BYTE>(colour >> 8), static_cast<BYTE>(colour)};
  if (target[3] != 0) {
    for (int c = 0; c < 3; c++) target[c] = static_cast<BYTE>((k[c] * g + target[c] * (255 - g)) >> 8);
    target[3] = std::max<BYTE>(target[3], coverage);
  } else {
    target[0] = k[0];
    target[1] = k[1];
    target[2] = k[2];
    target[3] = coverage;
  }
}

void TextFont::ClearGlyphRows(int rows) {
  // Text output touches only the character cell at the top of the surface; bold and italic
  // glyphs stay within twice the height.
  rows = std::min(GLYPH_AREA, rows);
  if (m_glyphPixels && rows > 0) std::memset(m_glyphPixels, 0, static_cast<size_t>(rows) * GLYPH_AREA * 4);
}

// Lays out one character cell. n is the half advance for one byte and the full advance for two,
// cut at the buffer's right edge: pen 90, cell 16 and width 100 give 10, and a pen at or past the
// edge lays out nothing. Only the drawing pass writes pixels; the first pass and measuring only
// grow the line height and move the pen.
void TextFont::DrawGlyphs(BYTE* pixels, int width, int height, int* penX, int y, const char* character, int bytes) {
  int n = bytes == 1 ? m_halfAdvance : m_current.advance;
  if (static_cast<int64_t>(*penX) + n >= width) {
    n = width - *penX;
    if (n <= 0) return;
  }
  // The tallest character met so far sets the line's height; in the first pass this is the bottom
  // the drawing pass aligns characters to.
  if (m_current.height > m_lineHeight) {
    m_lineHeight = m_current.height;
    m_lineBottom = m_lineTop + m_lineHeight;
  }
  if (m_drawingPass) {
    // A cell left of the left margin or above the buffer is skipped undrawn, but the pen still
    // moves by the cell and its pitch.
    if (*penX < m_current.leftMargin || y < 0) {
      *penX += n + bytes * m_current.pitch;
      return;
    }
    // Without a glyph surface (it could not be made) the font lays out but draws nothing.
    if (m_glyphPixels && m_glyphDC && pixels && width > 0 && height > 0 && m_current.height > 0) {
      // A single-byte character takes a fixed half-width cell, but the face's Latin letters are
      // proportional: a narrow one ('l', 'i', '.') drawn at the cell's left edge leaves its gap
      // after it ("pl ayer"). Such a letter is centred in its cell, as a monospaced face has it.
      int glyphX = 0;
      if (bytes == 1) {
        SIZE extent{};
        if (::GetTextExtentPoint32A(m_glyphDC, character, 1, &extent) && extent.cx > 0 && extent.cx < m_halfAdvance)
          glyphX = (m_halfAdvance - extent.cx) / 2;
      }
      ::TextOutA(m_glyphDC, glyphX, 0, character, bytes);
      const int rows = std::min(m_current.height, GLYPH_AREA);
      const int columns = std::min(n, GLYPH_AREA);
      for (int i = 0; i < rows && static_cast<int64_t>(y) + i < height; i++) {
        const BYTE* glyphRow = m_glyphPixels + static_cast<size_t>(i) * GLYPH_AREA * 4;
        BYTE* targetRow = pixels + (static_cast<size_t>(y) + i) * static_cast<size_t>(width) * 4;
        for (int j = 0; j < columns; j++) {
          // Columns outside the buffer are never written, whatever margins and pitch put the pen at.
          const int64_t x = static_cast<int64_t>(*penX) + j;
          if (x < 0 || x >= width) continue;
          const BYTE* glyph = glyphRow + static_cast<size_t>(j) * 4;
          if ((glyph[0] | glyph[1] | glyph[2]) == 0) continue;
          BlendGlyphPixel(targetRow + static_cast<size_t>(x) * 4, m_drawColour, glyph[2]);
        }
      }
      // Clears the rows this glyph could have lit, so the next character starts on black.
      ClearGlyphRows(2 * m_current.height + 2);
    }
  }
  *penX += n;
}

// Three cases. In measuring mode the layout steps to the next line, whose height starts at 1.
// After the first pass of a drawn line, position, pen and font rewind to the line start and the
// drawing pass begins. After the drawing pass the layout steps to the next line, whose height
// starts at the current font height, and goes back to a first pass. Line tops advance by the line
// height plus row space, and each new line's pen starts at the left margin, never below 0.
void TextFont::EndLine() {
  if (m_measuring) {
    m_lineTop += m_lineHeight + m_current.rowSpace;
    m_penX = std::max(0, m_current.leftMargin);
    m_lineStartX = m_penX;
    m_lineHeight = 1;
    m_lineBottom = m_lineTop + 1;
    m_lineStartPos = m_position;
    m_lineStart = m_current;
  } else if (!m_drawingPass) {
    // The line was measured: draw it from its start, with the tags met on it undone first (they
    // are applied again as the line is drawn).
    m_drawingPass = true;
    m_position = m_lineStartPos;
    m_penX = m_lineStartX;
    SelectFont(m_lineStart);
  } else {
    m_lineTop += m_lineHeight + m_current.rowSpace;
    m_penX = std::max(0, m_current.leftMargin);
    m_lineStartX = m_penX;
    m_lineHeight = m_current.height;
    m_lineBottom = m_lineTop + m_current.height;
    m_lineStartPos = m_position;
    m_lineStart = m_current;
    m_drawingPass = false;
  }
}

// A font at MAX_HEIGHT lays out nothing and leaves the extents as they were. Otherwise m_snapshot
// records the font as the layout begins.
void TextFont::Layout(BYTE* pixels, int width, int height, int x, int y, const char* text, bool measuring) {
  if (!text) text = "";
  if (m_current.height >= MAX_HEIGHT) return;
  m_snapshot = m_current;
  UpdateAdvance();
  m_drawColour = m_current.colour;
  m_position = 0;
  m_extentWidth = 0;
  m_extentHeight = 0;
  m_bufPixels = pixels;
  m_bufWidth = width;
  m_bufHeight = height;
  m_measuring = measuring;
  // If the first line would not fit below y, the layout stops before any character. No tag has run
  // yet, so assigning the snapshot back is enough.
  if (static_cast<int64_t>(y) + m_current.height > height) {
    m_current = m_snapshot;
    return;
  }
  m_penX = x;
  // A positive left margin moves a pen that starts left of it; a negative one never moves the pen.
  if (m_current.leftMargin > 0 && x < m_current.leftMargin) m_penX = m_current.leftMargin;
  m_lineStartX = m_penX;
  m_lineTop = y;
  m_lineHeight = 1;
  m_lineBottom = static_cast<int64_t>(y) + 1;
  m_lineStartPos = 0;
  m_drawingPass = false;
  m_lineStart = m_current;

  const size_t length = std::strlen(text);
  const bool drawing = !measuring;
  while (m_position < length) {
    const BYTE c = static_cast<BYTE>(text[m_position]);
    if (c == '<') {
      // FindTag gives the content length. A tag that ParseTag refuses, an empty "<>", or one with
      // no '>' in reach is laid out as ordinary characters, starting with '<'.
      const size_t tag = TextMarkup::FindTag(text, length, m_position);
      if (tag && ParseTag(text + m_position + 1, tag)) {
        // Skips the content and both angle brackets. If the pen is at or past the right limit
        // after the tag, as a break tag leaves it, the line ends. A tag at the very end of a drawn
        // text ends the first pass, so the line still gets drawn.
        m_position += tag + 2;
        if (m_penX >= static_cast<int64_t>(width) - m_current.rightMargin) {
          EndLine();
        } else if (drawing && m_position >= length && !m_drawingPass) {
          EndLine();
        }
        continue;
      }
    }
    // A lead byte with nothing after it is laid out as a single byte.
    const bool wide = c >= 0x81 && m_position + 1 < length;
    const int bytes = wide ? 2 : 1;
    // The room a character needs includes its pitch, counted twice for two bytes: height 16 and
    // pitch 2 give 8 + 2 = 10 for one byte and 16 + 4 = 20 for two.
    const int64_t space = wide ? static_cast<int64_t>(m_current.advance) + 2LL * m_current.pitch
                               : static_cast<int64_t>(m_halfAdvance) + m_current.pitch;
    const int64_t limit = static_cast<int64_t>(width) - m_current.rightMargin;
    if (m_penX + space <= limit) {
      // Pitch goes before every character except the first on a line. For "ab" at x 0 with height
      // 16 and pitch 2, a is drawn at 0 and b at 8 + 2 = 10, which leaves the pen at 18.
      if (m_penX != m_lineStartX) {
        // The pen never goes left of the buffer, whatever pitch a tag set.
        m_penX = std::max(0, m_penX + bytes * m_current.pitch);
      }
      // Bottom alignment: the character's top is the line's bottom minus its own height, clamped
      // into int range for DrawGlyphs.
      const int64_t top = m_lineBottom - m_current.height;
      const int glyphTop = top < INT32_MIN ? INT32_MIN : top > INT32_MAX ? INT32_MAX : static_cast<int>(top);
      DrawGlyphs(pixels, width, height, &m_penX, glyphTop, text + m_position, bytes);
      m_position += bytes;
      m_extentWidth = std::max<int64_t>(m_extentWidth, static_cast<int64_t>(m_penX) + m_current.rightMargin);
      // The last character of a drawn text ends the first pass, so the loop goes round the line
      // again and draws it.
      if (drawing && m_position >= length && !m_drawingPass) EndLine();
      continue;
    }
    // The character does not fit on this line.
    if (!m_current.wrap) {
      // The line is still drawn up to this character; then the layout stops.
      if (drawing && !m_drawingPass) {
        EndLine();
        continue;
      }
      break;
    }
    // In the drawing pass the next line must fit in full: if its top plus row space plus the
    // current height passes the buffer height, the layout stops.
    if (drawing && m_drawingPass &&
        m_lineTop + m_lineHeight + m_current.rowSpace + m_current.height > static_cast<int64_t>(height)) {
      break;
    }
    // EndLine begins a new line only when measuring or after the drawing pass. In a drawn first
    // pass it starts the drawing pass of the same line, and this character is met again there.
    const bool newLine = measuring || m_drawingPass;
    EndLine();
    if (newLine) {
      const int edge = wide ? m_current.advance : m_halfAdvance;
      if (static_cast<int64_t>(m_penX) + edge > width) break;
      // A character that does not fit at the start of a fresh line never will: stopping here
      // keeps such a text from making empty lines without end.
      if (m_penX + space > static_cast<int64_t>(width) - m_current.rightMargin) break;
    }
  }
  // The bottom of the last line reached becomes the extent height. SelectFont then puts back the
  // font, colour and layout fields held in the snapshot.
  m_extentHeight = m_lineBottom;
  SelectFont(m_snapshot);
}

void TextFont::DrawText(BYTE* pixels, int width, int height, int x, int y, const char* text) {
  // Nothing is laid out for a null buffer or one with no area.
  if (!pixels || width <= 0 || height <= 0) return;
  Layout(pixels, width, height, x, y, text, false);
}

void TextFont::MeasureText(int x, int y, const char* text, int* width, int* height) {
  // These are zeroed here as well because Layout returns before clearing them for a font at
  // MAX_HEIGHT. With measuring set, EndLine never starts a drawing pass, so the null buffer is
  // never written.
  m_extentWidth = 0;
  m_extentHeight = 0;
  Layout(nullptr, MEASURE_WIDTH, MEASURE_HEIGHT, x, y, text, true);
  if (width) *width = GetExtentWidth();
  if (height) *height = GetExtentHeight();
}

int TextFont::ParseTag(const char* content, size_t length) {
  // A script tag keeps its whole lowercased content, head included, and resets the index to 0. A
  // comment tag counts as a tag and does nothing.
  const MarkupTag tag = TextMarkup::Read(content, length);
  if (tag.kind == MarkupTag::Script) {
    m_scriptTags.push_back(tag.text);
    m_scriptTagIndex = 0;
    return 1;
  }
  if (tag.kind == MarkupTag::Comment) return 1;
  int applied = 0;
  for (const MarkupItem& item : tag.items) {
    // Items applied before a refused one stay applied.
    if (!ApplyTag(item.key, item.value)) return applied > 0 ? 1 : 0;
    applied++;
  }
  return 1;
}

int TextFont::ApplyTag(const std::string& key, const std::string& value) {
  // Face, height and weight are copied before the switch because CreateFont overwrites m_current.
  char face[32];
  std::memcpy(face, m_current.face, sizeof face);
  const int h = m_current.height;
  const int w = m_current.weight;
  switch (TextMarkup::KeyOf(key)) {
    case MarkupKey::Color:
    case MarkupKey::C:
      // The colour in force is saved into the snapshot before it changes, so the end-colour tag
      // goes back to the colour before the latest colour tag. The number is read as decimal, so
      // "255" is red in 0x00BBGGRR.
      m_snapshot.colour = m_current.colour;
      SetColor(static_cast<DWORD>(TextMarkup::ParseNumber(value)));
      return 1;
    case MarkupKey::Rgb: {
      DWORD colour = 0;
      if (!TextMarkup::ParseRgb(value, &colour)) return 0;
      m_snapshot.colour = m_current.colour;
      SetColor(colour);
      return 1;
    }
    case MarkupKey::EndColor:
      SetColor(m_snapshot.colour);
      return 1;
    case MarkupKey::Size:
      // The size, font name and bold tags pass 0 for italic and underline, so they also end any
      // italic or underline in force. CreateFont keeps the size within 0 to 300.
      CreateFont(TextMarkup::ParseNumber(value), w, face, 0, 0);
      return 1;
    case MarkupKey::EndSize:
      // The end tags for size, font name and bold go back to the snapshot's value.
      CreateFont(m_snapshot.height, w, face, 0, 0);
      return 1;
    case MarkupKey::FontName:
      CreateFont(h, w, UnquotePath(value.c_str()).c_str(), 0, 0);
      return 1;
    case MarkupKey::EndFontName: {
      char start[32];
      std::memcpy(start, m_snapshot.face, sizeof start);
      CreateFont(h, w, start, 0, 0);
      return 1;
    }
    case MarkupKey::Bold:
      // A bold tag without a value gives weight 700; with a value it gives that weight, so
      // "bold=400" is normal.
      CreateFont(h, value.empty() ? 700 : TextMarkup::ParseNumber(value), face, 0, 0);
      return 1;
    case MarkupKey::EndBold:
      CreateFont(h, m_snapshot.weight, face, 0, 0);
      return 1;
    case MarkupKey::Underline:
      CreateFont(h, w, face, m_current.italic, 1);
      return 1;
    case MarkupKey::EndUnderline:
      CreateFont(h, w, face, m_current.italic, 0);
      return 1;
    case MarkupKey::Italic:
      CreateFont(h, w, face, 1, m_current.underline);
      return 1;
    case MarkupKey::EndItalic:
      CreateFont(h, w, face, 0, m_current.underline);
      return 1;
    case MarkupKey::RowSpace:
      m_current.rowSpace = MarkupLayoutValue(value);
      return 1;
    case MarkupKey::EndRowSpace:
      m_current.rowSpace = m_snapshot.rowSpace;
      return 1;
    case MarkupKey::Pitch:
      m_current.pitch = MarkupLayoutValue(value);
      return 1;
    case MarkupKey::EndPitch:
      m_current.pitch = m_snapshot.pitch;
      return 1;
    case MarkupKey::RightMargin:
      m_current.rightMargin = MarkupLayoutValue(value);
      return 1;
    case MarkupKey::EndRightMargin:
      m_current.rightMargin = m_snapshot.rightMargin;
      return 1;
    case MarkupKey::LeftMargin:
      m_current.leftMargin = MarkupLayoutValue(value);
      // Raising the recorded line start makes the drawing pass of this line restart its pen at the
      // new margin; the pen itself does not move here.
      if (m_current.leftMargin > m_lineStartX) m_lineStartX = m_current.leftMargin;
      return 1;
    case MarkupKey::EndLeftMargin:
      m_current.leftMargin = m_snapshot.leftMargin;
      return 1;
    case MarkupKey::Break:
      // Puts the pen at the right limit, which is the width minus the right margin, kept within 0
      // and INT32_MAX. Layout then ends the line right after the tag: width 200 and right margin
      // 10 give 190.
      m_penX = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(m_bufWidth) - m_current.rightMargin, 0, INT32_MAX));
      return 1;
    case MarkupKey::None:
      break;
  }
  // Unknown keys and the empty key give 0.
  return 0;
}

void TextFont::ClearScriptTags() {
  // An index of -1 marks that no script tag has been met since the last clear.
  m_scriptTagIndex = -1;
  m_scriptTags.clear();
}

void TextFont::ReleaseDC() {
  // The DC's own font is put back first, so m_font is no longer selected in the DC when it is
  // deleted.
  if (m_glyphDC && m_dcOwnFontSaved) SelectObject(m_glyphDC, m_dcOwnFont);
  m_dcOwnFontSaved = false;
  m_dcOwnFont = nullptr;
  if (m_font) DeleteObject(m_font);
  m_font = nullptr;
  if (m_glyphDC) DeleteDC(m_glyphDC);
  m_glyphDC = nullptr;
  if (m_glyphBitmap) DeleteObject(m_glyphBitmap);
  m_glyphBitmap = nullptr;
  m_glyphPixels = nullptr;
}
