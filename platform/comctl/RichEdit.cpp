/*
 * Implements a rich edit window class inside the program. A window procedure keeps a per-window
 * RichEditState in the window's extra bytes and turns messages into edits, selection changes,
 * scrolling, formatting and painting of a RichEditDocument. Geometry helpers derive the
 * background, text and scroll-bar rectangles from the client area, and every scroll goes through
 * ScrollTo, which clamps scrollY to MaxScroll. Edits and format changes end in AfterEdit, which
 * re-clamps the scroll and repaints. The state is created on WM_NCCREATE and freed on
 * WM_NCDESTROY, which also detaches any OLE object handed out by EM_GETOLEINTERFACE. The classes
 * are registered once, through AfxInitRichEdit or when the built-in riched20.dll module is loaded.
 */
#include "platform/comctl/RichEdit.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "platform/base/Gbk.h"
#include "platform/base/WinError.h"
#include "platform/comctl/RichEditDocument.h"
#include "platform/comctl/RichEditOle.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/User.h"

#ifndef DLGC_WANTARROWS
// Supplies the dialog-code flags that WM_GETDLGCODE returns, for headers that leave them
// undefined.
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTCHARS 0x0080
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_HASSETSEL 0x0008
#endif

namespace {

using platform::RichCharFormat;
using platform::RichEditDocument;

// Space between the client edge and the text, left and right.
constexpr int MARGIN = 2;
// Space above the first line: without it a line's tallest glyphs (the ideographs of the GBK
// fonts fill their cells to the top) touch whatever borders the control and look cut off.
constexpr int TOP_MARGIN = 2;
// Lines a wheel notch scrolls.
constexpr int WHEEL_LINES = 3;
// The limit EM_EXLIMITTEXT with 0 sets, as the rich edit documents it.
constexpr LONG DEFAULT_EXPLICIT_LIMIT = 64000;
// The largest LONG value. A new control starts with this limit, and EM_LIMITTEXT values are capped
// to it.
constexpr LONG NO_LIMIT = 0x7FFFFFFF;
// The rich edit's own number for EM_GETLIMITTEXT.
constexpr UINT EM_GETLIMITTEXT_RICHEDIT = WM_USER + 37;

// Declared ahead so that RichEditState can point at the OLE object defined below it.
class RichEditOle;

// Everything one control keeps between messages. The window owns it through its first extra-bytes
// slot. SetSelection keeps selStart no greater than selEnd, and anchor records the fixed end, so
// the caret is the other end.
struct RichEditState {
  HWND hwnd = nullptr;
  RichEditDocument doc;
  LONG selStart = 0;
  LONG selEnd = 0;
  LONG anchor = 0;  // the fixed end while the selection is extended
  // A format that EM_SETCHARFORMAT sets for an empty selection and that the next inserted text
  // takes. Any real selection change, edit or SCF_ALL change drops it.
  bool hasInsertFormat = false;
  uint32_t insertFormat = 0;
  // The interned format id used by WM_SETTEXT, by the initial window text, and by insertions into
  // an empty document.
  uint32_t defaultFormat = 0;
  DWORD eventMask = 0;
  // While true, the background follows COLOR_WINDOW at paint time, and bk is ignored.
  bool bkSystem = true;
  COLORREF bk = 0;
  bool hideSelection = false;
  // The document's pixel offset shown at the top of the text rectangle. ScrollTo keeps it within
  // 0..MaxScroll.
  int scrollY = 0;
  // The maximum document length in characters. ReplaceSelection truncates to it and InsertObject
  // refuses to pass it.
  LONG limit = NO_LIMIT;
  // dragging extends the selection while the mouse is captured; draggingThumb moves the scroll
  // thumb instead.
  bool dragging = false;
  bool draggingThumb = false;
  // The distance from the thumb's top to the point where it was grabbed, so the thumb does not
  // jump when dragging starts.
  int thumbGrab = 0;
  // Kept only for WM_GETFONT. This code never deletes it.
  HFONT font = nullptr;
  // Created on first request by EM_GETOLEINTERFACE. The state holds one reference, which
  // WM_NCDESTROY releases.
  RichEditOle* ole = nullptr;
  // The control draws its vertical bar inside its client area itself. WS_VSCROLL is taken out of
  // the window's style and kept here, so that the window system does not add a second, empty bar
  // of its own beside it.
  bool ownBar = false;
};

// Null before WM_NCCREATE and after WM_NCDESTROY, and RichEditProc checks for that.
RichEditState* StateOf(HWND hwnd) { return reinterpret_cast<RichEditState*>(GetWindowLongPtrA(hwnd, 0)); }

// The rich edit's OLE interface. It outlives its window only as an empty shell: once the window
// is gone every call fails.
class RichEditOle final : public IRichEditOle {
 public:
  explicit RichEditOle(RichEditState* state) : m_state(state) {}
  // After this, GetClientSite, GetObject and InsertObject return E_UNEXPECTED and GetObjectCount
  // returns 0.
  void Detach() { m_state = nullptr; }
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    // Only IUnknown and IRichEditOle are answered. Each success hands out a new reference.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IRichEditOle)) {
      *object = static_cast<IRichEditOle*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    ULONG left = --m_refs;
    // The destructor is private, so this is the only way the object is freed.
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetClientSite(IOleClientSite** site) override {
    if (!site) return E_INVALIDARG;
    *site = nullptr;
    // *site is nulled before the state check, so the caller never sees a stale pointer on failure.
    if (!m_state) return E_UNEXPECTED;
    *site = platform::NewClientSite();
    return S_OK;
  }
  // The count of pictures the document holds.
  LONG GetObjectCount() override { return m_state ? static_cast<LONG>(m_state->doc.Pictures().size()) : 0; }
  HRESULT GetObject(LONG index, REOBJECT* object, DWORD flags) override;
  HRESULT InsertObject(REOBJECT* object) override;

 private:
  ~RichEditOle() = default;
  // Starts at one: the reference that the control's state keeps.
  std::atomic<ULONG> m_refs{1};
  RichEditState* m_state;
};

// ---- geometry -------------------------------------------------------------------------------

bool HasBar(HWND hwnd) {
  // Returns false once the state is gone, so geometry asked for during teardown treats the window
  // as having no bar.
  RichEditState* s = StateOf(hwnd);
  return s != nullptr && s->ownBar;
}

// Moves WS_VSCROLL from the window's style into the control's own flag; true when it was there.
bool TakeOverBar(HWND hwnd, RichEditState* s) {
  const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
  if (!(style & WS_VSCROLL)) return false;
  s->ownBar = true;
  // The frame must then be recalculated with SWP_FRAMECHANGED, as WM_CREATE and WM_STYLECHANGED
  // do. Setting the style again raises WM_STYLECHANGED, but the bit is gone by then, so this
  // returns false and the loop stops.
  SetWindowLongA(hwnd, GWL_STYLE, style & ~WS_VSCROLL);
  return true;
}

int BarWidth() {
  int w = GetSystemMetrics(SM_CXVSCROLL);
  // Falls back to 16 pixels when the system metric is zero or negative.
  return w > 0 ? w : 16;
}

RECT ClientRect(HWND hwnd) {
  RECT rc{};
  GetClientRect(hwnd, &rc);
  return rc;
}

// The part of the client area that shows text; the background also fills the margin above it.
RECT BackRect(HWND hwnd) {
  RECT rc = ClientRect(hwnd);
  // The max keeps the rectangle from inverting when the client area is narrower than the bar.
  if (HasBar(hwnd)) rc.right = std::max(rc.left, rc.right - BarWidth());
  return rc;
}

RECT TextRect(HWND hwnd) {
  RECT rc = BackRect(hwnd);
  // The min keeps top no lower than bottom in a very short window.
  rc.top = std::min(rc.bottom, rc.top + TOP_MARGIN);
  return rc;
}

RECT BarRect(HWND hwnd) {
  RECT rc = ClientRect(hwnd);
  // The rightmost BarWidth pixels of the client area, computed even without a bar. Callers check
  // HasBar first.
  rc.left = std::max(rc.left, rc.right - BarWidth());
  return rc;
}

void UpdateWrapWidth(HWND hwnd, RichEditState* s) {
  bool multiline = (GetWindowLongA(hwnd, GWL_STYLE) & ES_MULTILINE) != 0;
  RECT rc = TextRect(hwnd);
  // For example, a client 200 wide with a 17-pixel bar leaves 183, and 179 after both margins.
  int width = static_cast<int>(rc.right - rc.left) - 2 * MARGIN;
  // A control with no room (not yet laid out by its parent, or squeezed to nothing) keeps its
  // lines rather than breaking the whole text into one character a line.
  if (multiline && width <= 0) return;
  // A single-line control always passes 0 to SetWrapWidth.
  s->doc.SetWrapWidth(multiline ? width : 0);
}

// The furthest the text scrolls: far enough to show its end, and on to the top of the next line
// when that one would be cut at the top, so that scrolled to the end (as the chat log always is)
// the first line shown is a whole one. A line taller than the view is shown from where its end
// fits.
int WholeLineAtOrBelow(RichEditState* s, int y, int page) {
  if (y <= 0) return 0;
  const auto& lines = s->doc.Lines();
  const LONG at = s->doc.LineFromY(y);
  // A y that maps to no line is returned unchanged.
  if (at < 0 || static_cast<size_t>(at) >= lines.size()) return y;
  const auto& line = lines[static_cast<size_t>(at)];
  // A y already at a line top needs no rounding. For a line taller than the page, keeping y leaves
  // that line's end in view.
  if (line.top == y || line.height > page) return y;
  // When the partial line is the last one there is no next top, so y stays.
  return static_cast<size_t>(at) + 1 < lines.size() ? lines[static_cast<size_t>(at) + 1].top : y;
}

int MaxScroll(HWND hwnd, RichEditState* s) {
  RECT rc = TextRect(hwnd);
  const int page = static_cast<int>(rc.bottom - rc.top);
  // Zero when the whole text fits in the page; otherwise the overflow, rounded on to a whole line
  // top.
  return WholeLineAtOrBelow(s, std::max(0, s->doc.TotalHeight() - page), page);
}

// The scroll bar's parts: arrow buttons, the track between them and the thumb in it.
struct BarParts {
  RECT up, down, track, thumb;
  bool enabled;
};

BarParts BarLayout(HWND hwnd, RichEditState* s) {
  BarParts p{};
  RECT bar = BarRect(hwnd);
  int h = bar.bottom - bar.top;
  // The buttons are square, unless the bar is shorter than two widths; then each takes half the
  // height.
  int button = std::min(static_cast<int>(bar.right - bar.left), h / 2);
  p.up = RECT{bar.left, bar.top, bar.right, bar.top + button};
  p.down = RECT{bar.left, bar.bottom - button, bar.right, bar.bottom};
  p.track = RECT{bar.left, p.up.bottom, bar.right, p.down.top};
  int maxScroll = MaxScroll(hwnd, s);
  int trackLen = p.track.bottom - p.track.top;
  // The bar is drawn greyed and ignores clicks when there is nothing to scroll or the track is 8
  // pixels or less.
  p.enabled = maxScroll > 0 && trackLen > 8;
  if (p.enabled) {
    int total = s->doc.TotalHeight();
    // The thumb is the visible share of the track, at least 8 pixels. Example: track 100, total
    // 400, maxScroll 300 gives a thumb of 25. maxScroll > 0 implies total > 0, so the division is
    // defined.
    int thumb = std::clamp(static_cast<int>(static_cast<long long>(trackLen) * (total - maxScroll) / total), 8, trackLen);
    // The thumb travels the track minus its own length. Continuing the example, scrollY 150 gives
    // 75*150/300 = 37. The 64-bit products avoid overflow on long logs.
    int pos = static_cast<int>(static_cast<long long>(trackLen - thumb) * s->scrollY / maxScroll);
    p.thumb = RECT{bar.left, p.track.top + pos, bar.right, p.track.top + pos + thumb};
  }
  return p;
}

// ---- scrolling ------------------------------------------------------------------------------

void ScrollTo(HWND hwnd, RichEditState* s, int y) {
  y = std::clamp(y, 0, MaxScroll(hwnd, s));
  // An unchanged position causes no repaint.
  if (y == s->scrollY) return;
  s->scrollY = y;
  InvalidateRect(hwnd, nullptr, FALSE);
}

// Scrolls by whole lines from the first visible line; returns the lines moved.
int ScrollLines(HWND hwnd, RichEditState* s, int lines) {
  const auto& all = s->doc.Lines();
  LONG first = s->doc.LineFromY(s->scrollY);
  LONG target = std::clamp<LONG>(first + lines, 0, static_cast<LONG>(all.size()) - 1);
  int before = s->scrollY;
  ScrollTo(hwnd, s, all[static_cast<size_t>(target)].top);
  if (s->scrollY == before) return 0;
  return static_cast<int>(s->doc.LineFromY(s->scrollY) - first);
}

int PageHeight(HWND hwnd) {
  RECT rc = TextRect(hwnd);
  return std::max(1, static_cast<int>(rc.bottom - rc.top));
}

// Scrolls as WM_VSCROLL and EM_SCROLL ask; returns the lines moved.
int ScrollRequest(HWND hwnd, RichEditState* s, int request, int position) {
  // Line requests move by whole lines. Page requests move by the text rectangle's pixel height.
  // The result is the change in the first visible line's index either way.
  LONG first = s->doc.LineFromY(s->scrollY);
  switch (request) {
    case SB_LINEUP: return ScrollLines(hwnd, s, -1);
    case SB_LINEDOWN: return ScrollLines(hwnd, s, 1);
    case SB_PAGEUP: ScrollTo(hwnd, s, s->scrollY - PageHeight(hwnd)); break;
    case SB_PAGEDOWN: ScrollTo(hwnd, s, s->scrollY + PageHeight(hwnd)); break;
    case SB_TOP: ScrollTo(hwnd, s, 0); break;
    case SB_BOTTOM: ScrollTo(hwnd, s, MaxScroll(hwnd, s)); break;
    case SB_THUMBTRACK:
    // The position is taken as a pixel offset into the document, which ScrollTo then clamps.
    case SB_THUMBPOSITION: ScrollTo(hwnd, s, position); break;
    // Other codes, such as SB_ENDSCROLL, do nothing and report 0.
    default: return 0;
  }
  return static_cast<int>(s->doc.LineFromY(s->scrollY) - first);
}

// Declared ahead because ScrollCaretIntoView needs it before its definition.
void ScrollCharIntoView(HWND hwnd, RichEditState* s, LONG cp);

// Uses selEnd as the caret, whichever end the anchor is at.
void ScrollCaretIntoView(HWND hwnd, RichEditState* s) { ScrollCharIntoView(hwnd, s, s->selEnd); }

// ---- selection and edits --------------------------------------------------------------------

void SetSelection(HWND hwnd, RichEditState* s, LONG start, LONG end) {
  LONG length = s->doc.Length();
  start = std::clamp<LONG>(start, 0, length);
  end = std::clamp<LONG>(end, 0, length);
  // The anchor is the first argument, before ordering. So SetSelection(h, s, 10, 4) selects 4..10
  // with the anchor at 10.
  s->anchor = start;
  if (start > end) std::swap(start, end);
  // An unchanged range keeps the pending insertion format and skips the repaint, although the
  // anchor was still updated.
  if (start == s->selStart && end == s->selEnd) return;
  s->selStart = start;
  s->selEnd = end;
  s->hasInsertFormat = false;
  InvalidateRect(hwnd, nullptr, FALSE);
}

// EM_SETSEL and EM_EXSETSEL: -1 as the start (with another end) only drops the selection;
// otherwise a negative position means the end of the text.
void SetSelectionFromMessage(HWND hwnd, RichEditState* s, LONG start, LONG end) {
  LONG length = s->doc.Length();
  // EM_SETSEL(-1, 0) collapses to the current selEnd. (0, -1) selects everything. (-1, -1) puts
  // the caret at the end.
  if (start == -1 && end != -1) {
    SetSelection(hwnd, s, s->selEnd, s->selEnd);
    return;
  }
  if (start < 0) start = length;
  if (end < 0) end = length;
  SetSelection(hwnd, s, start, end);
}

uint32_t InsertionFormat(RichEditState* s) {
  // The order of choice: the pending format, then the first selected character, then the character
  // before the caret, then the first character, then the default.
  if (s->hasInsertFormat) return s->insertFormat;
  if (s->selStart < s->selEnd) return s->doc.FormatIdAt(s->selStart);
  if (s->selStart > 0) return s->doc.FormatIdAt(s->selStart - 1);
  if (s->doc.Length() > 0) return s->doc.FormatIdAt(0);
  return s->defaultFormat;
}

// GBK text as the control keeps it: every line break one paragraph end, no object characters.
std::wstring Normalise(const char* gbk) {
  std::wstring wide = GbkToWide(gbk ? std::string_view(gbk) : std::string_view());
  std::wstring out;
  out.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    WCHAR c = wide[i];
    // CR LF, a lone CR and a lone LF each become one paragraph mark, so "a\r\nb\rc\nd" gives a, b,
    // c and d separated by three marks.
    if (c == L'\r') {
      if (i + 1 < wide.size() && wide[i + 1] == L'\n') ++i;
      out += platform::PARA_CHAR;
    } else if (c == L'\n') {
      out += platform::PARA_CHAR;
    } else if (c == platform::OBJECT_CHAR) {
      // Only object insertion can put the object character into the document; text brings in a
      // space instead.
      out += L' ';
    } else {
      out += c;
    }
  }
  return out;
}

void AfterEdit(HWND hwnd, RichEditState* s) {
  // Only a scrolled view can end up past the text; at the top, layout waits for a need.
  if (s->scrollY > 0) s->scrollY = std::clamp(s->scrollY, 0, MaxScroll(hwnd, s));
  InvalidateRect(hwnd, nullptr, FALSE);
}

// Replaces the selection by text in the insertion format, within the text limit; the caret
// goes after the new text.
void ReplaceSelection(HWND hwnd, RichEditState* s, std::wstring text) {
  uint32_t format = InsertionFormat(s);
  // The room counts the characters the selection gives back. Example: limit 100, length 95, a
  // selection of 3 leaves room for 8, so 10 new characters become 8. If the text is already over a
  // lowered limit, nothing is inserted.
  LONG room = s->limit - (s->doc.Length() - (s->selEnd - s->selStart));
  if (room < static_cast<LONG>(text.size())) text.resize(static_cast<size_t>(std::max<LONG>(0, room)));
  LONG start = s->selStart;
  s->doc.Replace(s->selStart, s->selEnd, text, format);
  // The caret sits after however much text was actually kept.
  s->selStart = s->selEnd = s->anchor = start + static_cast<LONG>(text.size());
  s->hasInsertFormat = false;
  // Scrolls to the caret before AfterEdit clamps the scroll, and only with ES_AUTOVSCROLL.
  if (GetWindowLongA(hwnd, GWL_STYLE) & ES_AUTOVSCROLL) ScrollCaretIntoView(hwnd, s);
  AfterEdit(hwnd, s);
}

// ---- character formats ----------------------------------------------------------------------

constexpr DWORD EFFECT_BITS = CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT | CFE_PROTECTED | CFE_LINK;
// Every attribute that GetSelectionFormat can report, besides CFM_WEIGHT, which is added only for
// CHARFORMAT2 records.
constexpr DWORD SUPPORTED_MASK = CFM_ALL;

// Only the two ANSI record sizes are accepted. Callers return 0 for anything else.
bool ValidSize(UINT cbSize) { return cbSize == sizeof(CHARFORMATA) || cbSize == sizeof(CHARFORMAT2A); }

void ApplyCharFormat(RichCharFormat& f, const CHARFORMATA* cf) {
  DWORD mask = cf->dwMask;
  DWORD effects = mask & EFFECT_BITS;
  // The CFE_ effect bits share their values with the matching CFM_ mask bits, so masking the
  // effects by dwMask changes exactly the requested ones.
  f.effects = (f.effects & ~effects) | (cf->dwEffects & effects);
  if (mask & CFM_COLOR) {
    // The colour's top byte is dropped, and CFE_AUTOCOLOR travels with CFM_COLOR rather than on
    // its own.
    f.color = cf->crTextColor & 0x00FFFFFF;
    f.effects = (f.effects & ~CFE_AUTOCOLOR) | (cf->dwEffects & CFE_AUTOCOLOR);
  }
  // A negative height becomes 0.
  if (mask & CFM_SIZE) f.height = std::max<LONG>(0, cf->yHeight);
  if (mask & CFM_OFFSET) f.offset = cf->yOffset;
  if (mask & CFM_CHARSET) f.charSet = cf->bCharSet;
  if (mask & CFM_FACE) {
    f.face.assign(cf->szFaceName, strnlen(cf->szFaceName, LF_FACESIZE_RICHEDIT - 1));
    // The face is limited to LF_FACESIZE_RICHEDIT - 1 bytes, then GbkSafeCut shortens it further.
    f.face.resize(GbkSafeCut(f.face.data(), f.face.size()));
    f.pitchAndFamily = cf->bPitchAndFamily;
  }
  if (cf->cbSize == sizeof(CHARFORMAT2A) && (mask & CFM_WEIGHT)) {
    // The record was checked to be a CHARFORMAT2A, so the downcast reads only its own bytes.
    const auto* cf2 = static_cast<const CHARFORMAT2A*>(cf);
    f.weight = std::clamp<WORD>(cf2->wWeight, 0, 1000);
  }
}

// Fills a CHARFORMAT or CHARFORMAT2 record; the weight is only in the second.
void FillCharFormat(CHARFORMATA* cf, const RichCharFormat& f, DWORD mask) {
  // Reads cbSize as given, so callers must validate it with ValidSize first, as all callers here
  // do.
  UINT size = cf->cbSize;
  if (size != sizeof(CHARFORMAT2A)) mask &= ~static_cast<DWORD>(CFM_WEIGHT);
  // Zeroes everything after cbSize, which leaves the face name terminated and unreported fields at
  // zero.
  std::memset(reinterpret_cast<BYTE*>(cf) + sizeof(UINT), 0, size - sizeof(UINT));
  cf->dwMask = mask;
  cf->dwEffects = f.effects;
  cf->yHeight = f.height;
  cf->yOffset = f.offset;
  cf->crTextColor = f.color;
  cf->bCharSet = f.charSet;
  cf->bPitchAndFamily = f.pitchAndFamily;
  std::memcpy(cf->szFaceName, f.face.data(), std::min<size_t>(f.face.size(), LF_FACESIZE_RICHEDIT - 1));
  if (size == sizeof(CHARFORMAT2A)) {
    auto* cf2 = static_cast<CHARFORMAT2A*>(cf);
    // A bold effect always reports FW_BOLD, whatever weight is stored.
    cf2->wWeight = (f.effects & CFE_BOLD) ? FW_BOLD : f.weight;
  }
}

// The format of the selection: the insertion format when it is empty, else the first
// character's format with the mask bits cleared for every attribute that changes in the range.
DWORD GetSelectionFormat(RichEditState* s, CHARFORMATA* cf) {
  DWORD mask = SUPPORTED_MASK | CFM_WEIGHT;
  if (s->selStart == s->selEnd) {
    FillCharFormat(cf, s->doc.Format(InsertionFormat(s)), mask);
    return cf->dwMask;
  }
  // Every other format in the range is compared with the first. Example: "ab" bold then "c" plain
  // clears CFM_BOLD, since the effect bits equal their mask bits.
  uint32_t firstId = s->doc.FormatIdAt(s->selStart);
  const RichCharFormat first = s->doc.Format(firstId);
  uint32_t last = firstId;
  for (LONG i = s->selStart + 1; i < s->selEnd; ++i) {
    uint32_t id = s->doc.FormatIdAt(i);
    // Consecutive characters with the same id are compared once. Only the latest id is remembered,
    // so a format that comes back after another is compared again, which clears the same bits.
    if (id == last || id == firstId) continue;
    last = id;
    const RichCharFormat& f = s->doc.Format(id);
    mask &= ~((f.effects ^ first.effects) & EFFECT_BITS);
    if (f.color != first.color || ((f.effects ^ first.effects) & CFE_AUTOCOLOR)) mask &= ~CFM_COLOR;
    if (f.height != first.height) mask &= ~CFM_SIZE;
    if (f.offset != first.offset) mask &= ~CFM_OFFSET;
    if (f.charSet != first.charSet) mask &= ~CFM_CHARSET;
    if (f.face != first.face) mask &= ~CFM_FACE;
    if (f.weight != first.weight) mask &= ~CFM_WEIGHT;
  }
  FillCharFormat(cf, first, mask);
  return cf->dwMask;
}

// A new default format also reformats the text that still has the old default.
void SetDefaultFormat(RichEditState* s, const RichCharFormat& format) {
  uint32_t old = s->defaultFormat;
  uint32_t next = s->doc.Intern(format);
  // Interning an equal format gives the same id, and then there is nothing to do.
  if (next == old) return;
  s->defaultFormat = next;
  LONG length = s->doc.Length();
  LONG i = 0;
  // Rewrites each maximal run still using the old default. Example: "ab" default, "c" bold, "d"
  // default gives the runs [0,2) and [3,4), and "c" keeps its bold.
  while (i < length) {
    if (s->doc.FormatIdAt(i) != old) {
      ++i;
      continue;
    }
    LONG j = i;
    while (j < length && s->doc.FormatIdAt(j) == old) ++j;
    // The whole format is replaced, not merged, so such runs become exactly the new default.
    s->doc.ChangeFormats(i, j, [&](RichCharFormat& f) { f = format; });
    i = j;
  }
  // A pending insertion format equal to the old default follows it to the new one.
  if (s->hasInsertFormat && s->insertFormat == old) s->insertFormat = next;
}

LRESULT SetCharFormat(HWND hwnd, RichEditState* s, WPARAM which, const CHARFORMATA* cf) {
  if (!cf || !ValidSize(cf->cbSize)) return 0;
  // SCF_DEFAULT applies only when wParam equals it exactly. SCF_ALL is tested before
  // SCF_SELECTION, and any other value fails with 0.
  if (which == SCF_DEFAULT) {
    RichCharFormat f = s->doc.Format(s->defaultFormat);
    ApplyCharFormat(f, cf);
    SetDefaultFormat(s, f);
  } else if (which & SCF_ALL) {
    s->doc.ChangeFormats(0, s->doc.Length(), [&](RichCharFormat& f) { ApplyCharFormat(f, cf); });
    // Dropped so that the next insertion takes its format from the newly formatted text.
    s->hasInsertFormat = false;
  } else if (which & SCF_SELECTION) {
    // With an empty selection no text changes; the result becomes the pending insertion format.
    if (s->selStart == s->selEnd) {
      RichCharFormat f = s->doc.Format(InsertionFormat(s));
      ApplyCharFormat(f, cf);
      s->insertFormat = s->doc.Intern(f);
      s->hasInsertFormat = true;
    } else {
      s->doc.ChangeFormats(s->selStart, s->selEnd, [&](RichCharFormat& f) { ApplyCharFormat(f, cf); });
    }
  } else {
    return 0;
  }
  AfterEdit(hwnd, s);
  return 1;
}

RichCharFormat FormatFromFont(const RichCharFormat& base, HFONT font) {
  RichCharFormat f = base;
  LOGFONTA lf{};
  // With a null font or a failed GetObjectA, base comes back unchanged.
  if (!font || GetObjectA(font, sizeof lf, &lf) != static_cast<int>(sizeof lf)) return f;
  LONG pixels = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
  // Pixels become twips on a 96-DPI basis: 16 pixels gives 16*1440/96 = 240 twips, or 12 points.
  if (pixels > 0) f.height = pixels * 1440 / 96;
  f.effects &= ~(CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT);
  // The bold effect needs FW_BOLD or more, so weight 600 stays non-bold but is kept as the weight.
  if (lf.lfWeight >= FW_BOLD) f.effects |= CFE_BOLD;
  if (lf.lfItalic) f.effects |= CFE_ITALIC;
  if (lf.lfUnderline) f.effects |= CFE_UNDERLINE;
  if (lf.lfStrikeOut) f.effects |= CFE_STRIKEOUT;
  // A weight of 0 means the font's default and is stored as 400.
  f.weight = lf.lfWeight > 0 ? static_cast<WORD>(std::min<LONG>(lf.lfWeight, 1000)) : 400;
  f.charSet = lf.lfCharSet;
  f.pitchAndFamily = lf.lfPitchAndFamily;
  f.face.assign(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE_RICHEDIT - 1));
  return f;
}

// ---- text out -------------------------------------------------------------------------------

LRESULT CopyOut(const std::string& text, char* buffer, size_t size) {
  // Returns the bytes copied, not counting the terminator; 0 when there is no buffer.
  if (!buffer || size == 0) return 0;
  // Caps the count at size - 1 to leave room for the terminator, then passes it through
  // GbkSafeCut.
  size_t n = GbkSafeCut(text.data(), std::min(text.size(), size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return static_cast<LRESULT>(n);
}

// ---- links ----------------------------------------------------------------------------------

POINT DocPoint(HWND hwnd, RichEditState* s, POINT client) {
  RECT rc = TextRect(hwnd);
  // Client coordinates become document coordinates, the reverse of what EM_POSFROMCHAR does.
  return POINT{client.x - rc.left - MARGIN, client.y - rc.top + s->scrollY};
}

LONG LinkCharAt(HWND hwnd, RichEditState* s, POINT client) {
  RECT rc = TextRect(hwnd);
  // Points outside the text rectangle, such as on the bar or in the top margin, never hit a link.
  if (client.x < rc.left || client.x >= rc.right || client.y < rc.top || client.y >= rc.bottom) return -1;
  POINT d = DocPoint(hwnd, s, client);
  LONG cp = s->doc.HitChar(d.x, d.y);
  return (cp >= 0 && s->doc.IsLink(cp)) ? cp : -1;
}

// Tells the parent about a mouse message over link text; returns the parent's answer.
LRESULT NotifyLink(HWND hwnd, RichEditState* s, LONG cp, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Returns 0 without sending when ENM_LINK is off or there is no parent. A nonzero answer tells
  // callers the parent has handled the message.
  if (!(s->eventMask & ENM_LINK)) return 0;
  HWND parent = GetParent(hwnd);
  if (!parent) return 0;
  ENLINK link{};
  link.nmhdr.hwndFrom = hwnd;
  link.nmhdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
  link.nmhdr.code = EN_LINK;
  link.msg = msg;
  link.wParam = wParam;
  link.lParam = lParam;
  // The range of the whole link that contains cp, not just the one character.
  link.chrg = s->doc.LinkRange(cp);
  return SendMessageA(parent, WM_NOTIFY, link.nmhdr.idFrom, reinterpret_cast<LPARAM>(&link));
}

// ---- painting -------------------------------------------------------------------------------

void DrawArrow(HDC dc, const RECT& rc, bool up, bool enabled) {
  int cx = (rc.left + rc.right) / 2;
  int cy = (rc.top + rc.bottom) / 2;
  // Example: a 16-pixel button gives half = 4, so an up arrow has its base at cy + 2 and its tip
  // at cy - 3.
  int half = std::max(2, static_cast<int>(rc.right - rc.left) / 4);
  POINT pts[3];
  if (up) {
    pts[0] = POINT{cx - half, cy + half / 2};
    pts[1] = POINT{cx + half, cy + half / 2};
    pts[2] = POINT{cx, cy - half / 2 - 1};
  } else {
    pts[0] = POINT{cx - half, cy - half / 2};
    pts[1] = POINT{cx + half, cy - half / 2};
    pts[2] = POINT{cx, cy + half / 2 + 1};
  }
  COLORREF colour = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  // The brush and pen are made per call and deleted only after the old objects are selected back.
  HBRUSH brush = CreateSolidBrush(colour);
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  Polygon(dc, pts, 3);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}

void DrawBar(HWND hwnd, RichEditState* s, HDC dc) {
  BarParts p = BarLayout(hwnd, s);
  // The arrows are drawn grey when the bar is disabled, and the thumb is drawn only when enabled.
  FillSolidRect(dc, &p.track, GetSysColor(COLOR_SCROLLBAR));
  RECT up = p.up, down = p.down;
  DrawFrameControl(dc, &up, DFC_BUTTON, DFCS_BUTTONPUSH);
  DrawFrameControl(dc, &down, DFC_BUTTON, DFCS_BUTTONPUSH);
  DrawArrow(dc, p.up, true, p.enabled);
  DrawArrow(dc, p.down, false, p.enabled);
  if (p.enabled) {
    RECT thumb = p.thumb;
    DrawFrameControl(dc, &thumb, DFC_BUTTON, DFCS_BUTTONPUSH);
  }
}

bool SelectionShown(HWND hwnd, RichEditState* s) {
  // EM_HIDESELECTION overrides everything. Otherwise the selection shows with focus, or always
  // under ES_NOHIDESEL.
  if (s->hideSelection) return false;
  return GetFocus() == hwnd || (GetWindowLongA(hwnd, GWL_STYLE) & ES_NOHIDESEL);
}

void Paint(HWND hwnd, RichEditState* s) {
  PAINTSTRUCT ps;
  // BeginPaint and EndPaint stay paired even when nothing is drawn, so the update region is always
  // validated.
  HDC target = BeginPaint(hwnd, &ps);
  RECT client = ClientRect(hwnd);
  int width = client.right - client.left;
  int height = client.bottom - client.top;
  if (target && width > 0 && height > 0) {
    // Drawn off screen first so that a repaint never shows a half-drawn log.
    HDC dc = CreateCompatibleDC(target);
    HBITMAP bitmap = CreateCompatibleBitmap(target, width, height);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    RECT back = BackRect(hwnd);
    // The background fills all but the bar, margin included. WM_ERASEBKGND returns 1, so this is
    // the only erase.
    FillSolidRect(dc, &back, s->bkSystem ? GetSysColor(COLOR_WINDOW) : s->bk);
    RECT text = TextRect(hwnd);
    // Saved so that the text clip can be undone before the bar, which lies outside it, is drawn.
    int saved = SaveDC(dc);
    IntersectClipRect(dc, text.left, text.top, text.right, text.bottom);
    RECT clip{text.left + MARGIN, text.top, text.right - MARGIN, text.bottom};
    bool shown = SelectionShown(hwnd, s);
    // The offset scrollY - text.top converts document y into bitmap y for Draw.
    s->doc.Draw(dc, clip, s->scrollY - text.top, s->selStart, s->selEnd, shown);
    if (GetFocus() == hwnd && s->selStart == s->selEnd) {
      // The caret: a thin bar at the insertion point as tall as its line.
      POINT pt = s->doc.PointFromChar(s->selEnd);
      // The caret is as tall as the layout line that holds selEnd.
      const auto& line = s->doc.Lines()[static_cast<size_t>(s->doc.LineFromChar(s->selEnd))];
      RECT caret{clip.left + pt.x, pt.y - s->scrollY + text.top, clip.left + pt.x + 1,
                 pt.y - s->scrollY + text.top + line.height};
      FillSolidRect(dc, &caret, GetSysColor(COLOR_WINDOWTEXT));
    }
    RestoreDC(dc, saved);
    if (HasBar(hwnd)) DrawBar(hwnd, s, dc);
    BitBlt(target, 0, 0, width, height, dc, 0, 0, SRCCOPY);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  EndPaint(hwnd, &ps);
}

// ---- mouse and keys -------------------------------------------------------------------------

bool InRect(const RECT& rc, POINT pt) { return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom; }

void ThumbTo(HWND hwnd, RichEditState* s, int y) {
  // The reverse of BarLayout: maps the thumb's top within the track back to a scroll position.
  BarParts p = BarLayout(hwnd, s);
  if (!p.enabled) return;
  int thumb = p.thumb.bottom - p.thumb.top;
  int range = (p.track.bottom - p.track.top) - thumb;
  if (range <= 0) return;
  // Example: track 100, thumb 25 gives range 75. The mouse 37 below the grab point scrolls to
  // 37*300/75 = 148 when maxScroll is 300.
  int pos = std::clamp(y - s->thumbGrab - static_cast<int>(p.track.top), 0, range);
  ScrollTo(hwnd, s, static_cast<int>(static_cast<long long>(pos) * MaxScroll(hwnd, s) / range));
}

void BarClick(HWND hwnd, RichEditState* s, POINT pt) {
  // The arrows scroll a line. The thumb starts a captured drag. The track pages up above the
  // thumb, and down below it.
  BarParts p = BarLayout(hwnd, s);
  if (!p.enabled) return;
  if (InRect(p.up, pt)) {
    ScrollRequest(hwnd, s, SB_LINEUP, 0);
  } else if (InRect(p.down, pt)) {
    ScrollRequest(hwnd, s, SB_LINEDOWN, 0);
  } else if (InRect(p.thumb, pt)) {
    s->draggingThumb = true;
    s->thumbGrab = pt.y - p.thumb.top;
    SetCapture(hwnd);
  } else if (pt.y < p.thumb.top) {
    ScrollRequest(hwnd, s, SB_PAGEUP, 0);
  } else {
    ScrollRequest(hwnd, s, SB_PAGEDOWN, 0);
  }
}

LONG CaretFromClient(HWND hwnd, RichEditState* s, POINT pt) {
  POINT d = DocPoint(hwnd, s, pt);
  // Gives the character position that CharFromPoint finds for the point in document coordinates.
  return s->doc.CharFromPoint(d.x, d.y);
}

void ScrollCharIntoView(HWND hwnd, RichEditState* s, LONG cp) {
  const auto& line = s->doc.Lines()[static_cast<size_t>(s->doc.LineFromChar(cp))];
  int page = PageHeight(hwnd);
  // A line above the view scrolls to its top. A line below scrolls just far enough for its bottom
  // to show.
  if (line.top < s->scrollY) {
    ScrollTo(hwnd, s, line.top);
  } else if (line.top + line.height > s->scrollY + page) {
    // Down to the line, keeping the top line a whole one as the end of the text does.
    ScrollTo(hwnd, s, WholeLineAtOrBelow(s, line.top + line.height - page, page));
  }
}

// Moves the caret (the selection's moving end) to `to`, keeping the anchor when extending.
void MoveCaret(HWND hwnd, RichEditState* s, LONG to, bool extend) {
  // Without extend, the selection collapses at `to`. With it, the old anchor stays fixed.
  LONG anchor = extend ? s->anchor : to;
  SetSelection(hwnd, s, anchor, to);
  s->anchor = anchor;
  ScrollCharIntoView(hwnd, s, to);
}

void KeyDown(HWND hwnd, RichEditState* s, WPARAM key) {
  bool shift = GetKeyState(VK_SHIFT) < 0;
  bool ctrl = GetKeyState(VK_CONTROL) < 0;
  // The caret is whichever end is not the anchor.
  LONG caret = (s->anchor == s->selStart) ? s->selEnd : s->selStart;
  LONG length = s->doc.Length();
  switch (key) {
    case VK_LEFT: {
      // Without Shift, an existing selection collapses to its start rather than moving a
      // character.
      LONG to = (!shift && s->selStart != s->selEnd) ? s->selStart : std::max<LONG>(0, caret - 1);
      MoveCaret(hwnd, s, to, shift);
      break;
    }
    case VK_RIGHT: {
      LONG to = (!shift && s->selStart != s->selEnd) ? s->selEnd : std::min(length, caret + 1);
      MoveCaret(hwnd, s, to, shift);
      break;
    }
    case VK_UP:
    case VK_DOWN: {
      // Up and Down keep the caret's x and aim at the top of the neighbouring layout line. They do
      // nothing on the first or last line.
      POINT pt = s->doc.PointFromChar(caret);
      LONG line = s->doc.LineFromChar(caret) + (key == VK_UP ? -1 : 1);
      const auto& lines = s->doc.Lines();
      if (line < 0 || line >= static_cast<LONG>(lines.size())) break;
      MoveCaret(hwnd, s, s->doc.CharFromPoint(pt.x, lines[static_cast<size_t>(line)].top), shift);
      break;
    }
    case VK_HOME:
    case VK_END: {
      if (ctrl) {
        MoveCaret(hwnd, s, key == VK_HOME ? 0 : length, shift);
        break;
      }
      const auto& line = s->doc.Lines()[static_cast<size_t>(s->doc.LineFromChar(caret))];
      LONG end = line.end;
      // End stops before a paragraph mark so that the caret stays on this line. A wrapped line
      // without one ends at line.end.
      if (end > line.start && s->doc.Text()[static_cast<size_t>(end - 1)] == platform::PARA_CHAR) --end;
      MoveCaret(hwnd, s, key == VK_HOME ? line.start : end, shift);
      break;
    }
    // Page keys scroll the view only; the caret and selection stay.
    case VK_PRIOR: ScrollRequest(hwnd, s, SB_PAGEUP, 0); break;
    case VK_NEXT: ScrollRequest(hwnd, s, SB_PAGEDOWN, 0); break;
    case 'A':
      if (ctrl) SetSelection(hwnd, s, 0, length);
      break;
    default: break;
  }
}

// ---- the window procedure -------------------------------------------------------------------

LRESULT CALLBACK RichEditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  RichEditState* s = StateOf(hwnd);
  // Messages before WM_NCCREATE, or after the state is freed, get only default handling.
  if (!s) {
    if (message == WM_NCCREATE) {
      s = new RichEditState;
      s->hwnd = hwnd;
      s->bk = GetSysColor(COLOR_WINDOW);
      SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(s));
      // The scroll style is taken here, before WM_CREATE, so the bar is drawn by the control from
      // the start.
      TakeOverBar(hwnd, s);
      UpdateWrapWidth(hwnd, s);
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }
  switch (message) {
    case WM_NCDESTROY: {
      // Detached before release. If a caller still holds the OLE object, it survives but fails
      // every call that needs the state.
      if (s->ole) {
        s->ole->Detach();
        s->ole->Release();
      }
      // The slot is cleared before delete, so any later message finds no state.
      SetWindowLongPtrA(hwnd, 0, 0);
      delete s;
      return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    case WM_CREATE: {
      // The client area is measured again now that the window system draws no bar.
      if (s->ownBar) {
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
      if (cs && cs->lpszName && *cs->lpszName) {
        // The creation text goes in with the default format. The selection stays at 0 and nothing
        // scrolls.
        s->doc.Replace(0, 0, Normalise(cs->lpszName), s->defaultFormat);
      }
      return 0;
    }
    case WM_SIZE:
      UpdateWrapWidth(hwnd, s);
      AfterEdit(hwnd, s);
      return 0;
    case WM_STYLECHANGED:
      if (TakeOverBar(hwnd, s)) {
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      UpdateWrapWidth(hwnd, s);
      AfterEdit(hwnd, s);
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(hwnd, s); return 0;
    case WM_GETDLGCODE: {
      // A multiline control also asks for all keys, so Enter and Tab reach it inside dialogs.
      LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL;
      if (GetWindowLongA(hwnd, GWL_STYLE) & ES_MULTILINE) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETFOCUS:
      // Focus clears EM_HIDESELECTION. The repaint shows or hides the caret and selection.
      s->hideSelection = false;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_KILLFOCUS: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      // The default format is rebuilt from the font, starting from the current default so colour
      // and offset survive. lParam's redraw flag is not read; AfterEdit always repaints.
      SetDefaultFormat(s, FormatFromFont(s->doc.Format(s->defaultFormat), s->font));
      AfterEdit(hwnd, s);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_SETTEXT:
      // A null lParam normalises to empty text and clears the control. The selection, pending
      // format and scroll are all reset.
      s->doc.Replace(0, s->doc.Length(), Normalise(reinterpret_cast<const char*>(lParam)), s->defaultFormat);
      s->selStart = s->selEnd = s->anchor = 0;
      s->hasInsertFormat = false;
      s->scrollY = 0;
      AfterEdit(hwnd, s);
      return TRUE;
    case WM_GETTEXT:
      // Paragraph marks come out as CR LF. wParam is the buffer size in bytes, including the
      // terminator.
      return CopyOut(s->doc.GetText(0, s->doc.Length(), true), reinterpret_cast<char*>(lParam), wParam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(s->doc.GetText(0, s->doc.Length(), true).size());
    case EM_GETTEXTLENGTHEX: {
      auto* gtl = reinterpret_cast<const GETTEXTLENGTHEX*>(wParam);
      DWORD flags = gtl ? gtl->flags : GTL_DEFAULT;
      bool crlf = (flags & GTL_USECRLF) != 0;
      // With GTL_NUMCHARS: characters, plus one per paragraph mark when CR LF is asked for.
      // Otherwise: the byte length of the GBK text.
      if (flags & GTL_NUMCHARS) {
        LONG n = s->doc.Length();
        if (crlf) n += static_cast<LONG>(std::count(s->doc.Text().begin(), s->doc.Text().end(), platform::PARA_CHAR));
        return n;
      }
      return static_cast<LRESULT>(s->doc.GetText(0, s->doc.Length(), crlf).size());
    }
    case EM_GETSEL: {
      // Both out-pointers are optional. The packed result is -1 when either end does not fit in a
      // word.
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(s->selStart);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(s->selEnd);
      if (s->selStart > 0xFFFF || s->selEnd > 0xFFFF) return -1;
      return MAKELRESULT(s->selStart, s->selEnd);
    }
    case EM_SETSEL:
      SetSelectionFromMessage(hwnd, s, static_cast<LONG>(wParam), static_cast<LONG>(lParam));
      return 0;
    case EM_EXGETSEL: {
      auto* range = reinterpret_cast<CHARRANGE*>(lParam);
      if (range) *range = CHARRANGE{s->selStart, s->selEnd};
      return 0;
    }
    case EM_EXSETSEL: {
      auto* range = reinterpret_cast<const CHARRANGE*>(lParam);
      // Returns the selection's end after the change, or the current one when no range is given.
      if (!range) return s->selEnd;
      SetSelectionFromMessage(hwnd, s, range->cpMin, range->cpMax);
      return s->selEnd;
    }
    case EM_REPLACESEL:
      ReplaceSelection(hwnd, s, Normalise(reinterpret_cast<const char*>(lParam)));
      return 0;
    case WM_CLEAR:
      // Does nothing on a read-only control or an empty selection.
      if (!(GetWindowLongA(hwnd, GWL_STYLE) & ES_READONLY) && s->selStart != s->selEnd) {
        ReplaceSelection(hwnd, s, std::wstring());
      }
      return 0;
    case EM_GETSELTEXT:
      if (!lParam) return 0;
      // The caller's buffer holds the selection's characters as the selection's length told it,
      // at most two bytes each, and the terminator.
      return CopyOut(s->doc.GetText(s->selStart, s->selEnd, false), reinterpret_cast<char*>(lParam),
                     static_cast<size_t>(s->selEnd - s->selStart) * 2 + 1);
    case EM_GETTEXTRANGE: {
      auto* range = reinterpret_cast<TEXTRANGEA*>(lParam);
      if (!range || !range->lpstrText) return 0;
      // A negative cpMax means the end of the text. b is clamped to at least a, so a reversed
      // range copies nothing.
      LONG a = range->chrg.cpMin, b = range->chrg.cpMax < 0 ? s->doc.Length() : range->chrg.cpMax;
      a = std::clamp<LONG>(a, 0, s->doc.Length());
      b = std::clamp<LONG>(b, a, s->doc.Length());
      return CopyOut(s->doc.GetText(a, b, false), range->lpstrText, static_cast<size_t>(b - a) * 2 + 1);
    }
    case EM_GETCHARFORMAT: {
      auto* cf = reinterpret_cast<CHARFORMATA*>(lParam);
      if (!cf || !ValidSize(cf->cbSize)) return 0;
      // The default format is reported with every supported bit set. Any other wParam reports the
      // selection.
      if (wParam == SCF_DEFAULT) {
        FillCharFormat(cf, s->doc.Format(s->defaultFormat), SUPPORTED_MASK | CFM_WEIGHT);
        return static_cast<LRESULT>(cf->dwMask);
      }
      return static_cast<LRESULT>(GetSelectionFormat(s, cf));
    }
    case EM_SETCHARFORMAT: return SetCharFormat(hwnd, s, wParam, reinterpret_cast<const CHARFORMATA*>(lParam));
    // Counts layout lines, so each wrapped line counts separately.
    case EM_GETLINECOUNT: return static_cast<LRESULT>(s->doc.Lines().size());
    case EM_LINEINDEX: {
      LONG line = static_cast<LONG>(wParam);
      // -1 means the line holding selStart. A line outside the layout gives -1.
      if (line == -1) line = s->doc.LineFromChar(s->selStart);
      const auto& lines = s->doc.Lines();
      if (line < 0 || line >= static_cast<LONG>(lines.size())) return -1;
      return lines[static_cast<size_t>(line)].start;
    }
    case EM_LINEFROMCHAR:
    case EM_EXLINEFROMCHAR: {
      // EM_LINEFROMCHAR takes the position in wParam, EM_EXLINEFROMCHAR in lParam. A negative one
      // means selStart.
      LONG cp = message == EM_LINEFROMCHAR ? static_cast<LONG>(wParam) : static_cast<LONG>(lParam);
      if (cp < 0) cp = s->selStart;
      return s->doc.LineFromChar(cp);
    }
    case EM_LINELENGTH: {
      LONG cp = static_cast<LONG>(wParam);
      if (cp < 0) cp = s->selStart;
      // The length of the layout line that holds cp, without its paragraph mark.
      const auto& line = s->doc.Lines()[static_cast<size_t>(s->doc.LineFromChar(cp))];
      LONG end = line.end;
      if (end > line.start && s->doc.Text()[static_cast<size_t>(end - 1)] == platform::PARA_CHAR) --end;
      return end - line.start;
    }
    case EM_GETFIRSTVISIBLELINE: return s->doc.LineFromY(s->scrollY);
    // Only the vertical count in lParam is used; wParam's horizontal count is not read.
    case EM_LINESCROLL: ScrollLines(hwnd, s, static_cast<int>(lParam)); return TRUE;
    case EM_SCROLL: {
      // Accepts only SB_LINEUP through SB_PAGEDOWN. The low word carries the lines moved, the high
      // word TRUE.
      if (wParam > SB_PAGEDOWN) return 0;
      int moved = ScrollRequest(hwnd, s, static_cast<int>(wParam), 0);
      return MAKELRESULT(static_cast<WORD>(moved), TRUE);
    }
    case EM_SCROLLCARET: ScrollCaretIntoView(hwnd, s); return 0;
    // The high word is read as signed before being used as a pixel position.
    case WM_VSCROLL: ScrollRequest(hwnd, s, LOWORD(wParam), static_cast<short>(HIWORD(wParam))); return 0;
    case EM_POSFROMCHAR: {
      auto* out = reinterpret_cast<POINTL*>(wParam);
      if (!out) return 0;
      POINT pt = s->doc.PointFromChar(static_cast<LONG>(lParam));
      RECT rc = TextRect(hwnd);
      // Adds the text rectangle's origin and margin and subtracts the scroll, the reverse of
      // DocPoint.
      out->x = pt.x + rc.left + MARGIN;
      out->y = pt.y - s->scrollY + rc.top;
      return 0;
    }
    case EM_CHARFROMPOS: {
      auto* in = reinterpret_cast<const POINTL*>(lParam);
      if (!in) return 0;
      return CaretFromClient(hwnd, s, POINT{in->x, in->y});
    }
    case EM_SETBKGNDCOLOR: {
      // Returns the colour in use before the change. A nonzero wParam switches to the system
      // colour.
      COLORREF old = s->bkSystem ? GetSysColor(COLOR_WINDOW) : s->bk;
      s->bkSystem = wParam != 0;
      if (!s->bkSystem) s->bk = static_cast<COLORREF>(lParam) & 0x00FFFFFF;
      InvalidateRect(hwnd, nullptr, FALSE);
      return static_cast<LRESULT>(old);
    }
    case EM_SETEVENTMASK: {
      DWORD old = s->eventMask;
      // Stores the whole mask. Of its bits, only ENM_LINK is read in this code.
      s->eventMask = static_cast<DWORD>(lParam);
      return static_cast<LRESULT>(old);
    }
    case EM_GETEVENTMASK: return static_cast<LRESULT>(s->eventMask);
    case EM_AUTOURLDETECT:
      // Values above 1 are rejected before any change.
      if (wParam > 1) return E_INVALIDARG;
      s->doc.SetAutoUrlDetect(wParam != 0);
      AfterEdit(hwnd, s);
      return 0;
    case EM_SETREADONLY: {
      LONG style = GetWindowLongA(hwnd, GWL_STYLE);
      // Only the style bit changes. WM_CLEAR is the one shown message that reads it.
      SetWindowLongA(hwnd, GWL_STYLE, wParam ? (style | ES_READONLY) : (style & ~ES_READONLY));
      return TRUE;
    }
    case EM_HIDESELECTION:
      s->hideSelection = wParam != 0;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case EM_EXLIMITTEXT:
    case EM_LIMITTEXT: {
      LPARAM limit = message == EM_EXLIMITTEXT ? lParam : static_cast<LPARAM>(wParam);
      // Zero or a negative value sets 64000; larger values are capped at NO_LIMIT. The text
      // already present is not cut.
      s->limit = limit > 0 ? static_cast<LONG>(std::min<LPARAM>(limit, NO_LIMIT)) : DEFAULT_EXPLICIT_LIMIT;
      return 0;
    }
    case EM_GETLIMITTEXT:
    case EM_GETLIMITTEXT_RICHEDIT: return s->limit;
    case EM_GETOLEINTERFACE: {
      auto* out = reinterpret_cast<IRichEditOle**>(lParam);
      if (!out) return 0;
      // Made once per window. Each call adds a reference for the caller to release.
      if (!s->ole) s->ole = new RichEditOle(s);
      s->ole->AddRef();
      *out = s->ole;
      return TRUE;
    }
    case WM_LBUTTONDOWN: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // Takes focus first. A click on the bar goes to BarClick before any link handling.
      if (GetFocus() != hwnd) SetFocus(hwnd);
      s->hideSelection = false;
      if (HasBar(hwnd) && InRect(BarRect(hwnd), pt)) {
        BarClick(hwnd, s, pt);
        return 0;
      }
      LONG link = LinkCharAt(hwnd, s, pt);
      // When the parent handles the link click, the selection stays unchanged.
      if (link >= 0 && NotifyLink(hwnd, s, link, message, wParam, lParam)) return 0;
      LONG cp = CaretFromClient(hwnd, s, pt);
      // Shift extends from the existing anchor. A plain click collapses at the hit character.
      // Either way a captured drag begins.
      if (wParam & MK_SHIFT) {
        LONG anchor = s->anchor;
        SetSelection(hwnd, s, anchor, cp);
        s->anchor = anchor;
      } else {
        SetSelection(hwnd, s, cp, cp);
      }
      s->dragging = true;
      SetCapture(hwnd);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case WM_MOUSEMOVE: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // While a drag runs outside the text, each move scrolls one line toward the pointer before
      // the selection is extended.
      if (s->draggingThumb) {
        ThumbTo(hwnd, s, pt.y);
        return 0;
      }
      if (s->dragging) {
        RECT text = TextRect(hwnd);
        if (pt.y < text.top) ScrollLines(hwnd, s, -1);
        if (pt.y >= text.bottom) ScrollLines(hwnd, s, 1);
        LONG anchor = s->anchor;
        SetSelection(hwnd, s, anchor, CaretFromClient(hwnd, s, pt));
        s->anchor = anchor;
        return 0;
      }
      LONG link = LinkCharAt(hwnd, s, pt);
      // Without a drag, moving over link text is reported to the parent.
      if (link >= 0) NotifyLink(hwnd, s, link, message, wParam, lParam);
      return 0;
    }
    case WM_LBUTTONUP: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      bool wasDragging = s->dragging || s->draggingThumb;
      s->dragging = s->draggingThumb = false;
      // Capture is released only when this window holds it.
      if (wasDragging && GetCapture() == hwnd) ReleaseCapture();
      LONG link = LinkCharAt(hwnd, s, pt);
      if (link >= 0) NotifyLink(hwnd, s, link, message, wParam, lParam);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Losing capture to another window ends any drag without a button-up.
      s->dragging = s->draggingThumb = false;
      return 0;
    case WM_SETCURSOR: {
      // Only this window's own client area is handled here; other hit tests get the default
      // cursor.
      if (reinterpret_cast<HWND>(wParam) != hwnd || LOWORD(lParam) != HTCLIENT) break;
      POINT pt{};
      GetCursorPos(&pt);
      ScreenToClient(hwnd, &pt);
      if (HasBar(hwnd) && InRect(BarRect(hwnd), pt)) {
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        return TRUE;
      }
      LONG link = LinkCharAt(hwnd, s, pt);
      if (link >= 0) {
        // A nonzero answer means the parent set the cursor itself. Otherwise the hand cursor shows
        // over links.
        if (NotifyLink(hwnd, s, link, WM_SETCURSOR, wParam, MAKELPARAM(pt.x, pt.y))) return TRUE;
        SetCursor(LoadCursorA(nullptr, IDC_HAND));
        return TRUE;
      }
      SetCursor(LoadCursorA(nullptr, IDC_IBEAM));
      return TRUE;
    }
    case WM_MOUSEWHEEL: {
      // One 120-unit notch scrolls three lines, upward for a positive delta. Deltas smaller than a
      // notch truncate to nothing.
      int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
      ScrollLines(hwnd, s, -notches * WHEEL_LINES);
      return 0;
    }
    case WM_KEYDOWN: KeyDown(hwnd, s, wParam); return 0;
    default: break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

HRESULT RichEditOle::GetObject(LONG index, REOBJECT* object, DWORD flags) {
  // The record's size must match before anything is written.
  if (!object || object->cbStruct != sizeof(REOBJECT)) return E_INVALIDARG;
  if (!m_state) return E_UNEXPECTED;
  const auto& pictures = m_state->doc.Pictures();
  const RichEditDocument::Picture* p = nullptr;
  // REO_IOB_SELECTION means the picture at the selection's start, if there is one.
  if (index == static_cast<LONG>(REO_IOB_SELECTION)) {
    p = m_state->doc.PictureAt(m_state->selStart);
  } else if (index >= 0 && index < static_cast<LONG>(pictures.size())) {
    p = &pictures[static_cast<size_t>(index)];
  }
  if (!p) return E_INVALIDARG;
  object->cp = p->cp;
  object->clsid = CLSID_StaticDib;
  object->poleobj = nullptr;
  object->pstg = nullptr;
  object->polesite = nullptr;
  object->sizel = SIZEL{p->width, p->height};
  object->dvaspect = DVASPECT_CONTENT;
  // The caller receives an added reference to the object only when it asks for it.
  if (flags & REO_GETOBJ_POLEOBJ) {
    p->object->AddRef();
    object->poleobj = p->object;
  }
  if (flags & REO_GETOBJ_POLESITE) object->polesite = platform::NewClientSite();
  return S_OK;
}

HRESULT RichEditOle::InsertObject(REOBJECT* object) {
  // Only objects that StaticObjectBitmap accepts can be inserted.
  if (!object || object->cbStruct != sizeof(REOBJECT) || !object->poleobj) return E_INVALIDARG;
  if (!m_state) return E_UNEXPECTED;
  if (!platform::StaticObjectBitmap(object->poleobj)) return E_INVALIDARG;
  RichEditState* s = m_state;
  HWND hwnd = s->hwnd;
  LONG start = s->selStart, end = s->selEnd;
  // REO_CP_SELECTION replaces the selection. Any other cp must lie within the text, and the object
  // is inserted there without removing anything.
  if (object->cp != static_cast<LONG>(REO_CP_SELECTION)) {
    if (object->cp < 0 || object->cp > s->doc.Length()) return E_INVALIDARG;
    start = end = object->cp;
  }
  // The object counts as one character. Example: with limit 100 and an empty selection, length 99
  // passes and length 100 fails.
  if (s->doc.Length() - (end - start) + 1 > s->limit) return E_OUTOFMEMORY;
  uint32_t format = InsertionFormat(s);
  // The reference is taken before Replace and given back if the document refuses the object.
  object->poleobj->AddRef();
  if (!s->doc.Replace(start, end, std::wstring_view(), format, object->poleobj)) {
    object->poleobj->Release();
    return E_INVALIDARG;
  }
  // The caret goes right after the object.
  s->selStart = s->selEnd = s->anchor = start + 1;
  s->hasInsertFormat = false;
  if (GetWindowLongA(hwnd, GWL_STYLE) & ES_AUTOVSCROLL) ScrollCaretIntoView(hwnd, s);
  AfterEdit(hwnd, s);
  return S_OK;
}

// ---- the module stand-in --------------------------------------------------------------------

}  // namespace

// Runs once per process; the result is cached, so a failed registration is not retried. Both class
// names share the window procedure and one pointer-sized slot of window extra bytes.
BOOL RegisterRichEditClasses() {
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = RichEditProc;
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
    wc.lpszClassName = RICHEDIT_CLASSA;
    bool ok = RegisterClassA(&wc) != 0;
    wc.lpszClassName = RICHEDIT_CLASS10A;
    // Both names are registered even when the first registration fails.
    return RegisterClassA(&wc) != 0 && ok;
  }();
  return registered ? TRUE : FALSE;
}

namespace {
// The rich-edit library is part of this program: loading "RICHED20.DLL" registers the control's
// classes, as loading the real library does.
const bool g_richEditModuleRegistered = [] {
  platform::RegisterBuiltinModule("riched20.dll", {}, [] { return RegisterRichEditClasses(); });
  return true;
}();
}  // namespace

// Registers the same classes, once per process as RegisterRichEditClasses does.
BOOL AfxInitRichEdit() { return RegisterRichEditClasses(); }

namespace platform {

uint64_t RichEditParagraphsLaidOut(HWND hwnd) {
  char name[32] = {};
  // Returns 0 for a non-window, a window of another class, or one whose state is already gone.
  if (!IsWindow(hwnd) || !GetClassNameA(hwnd, name, sizeof name)) return 0;
  if (!ClassNameEquals(name, RICHEDIT_CLASSA) && !ClassNameEquals(name, RICHEDIT_CLASS10A)) return 0;
  RichEditState* s = StateOf(hwnd);
  return s ? s->doc.ParagraphsLaidOut() : 0;
}

}  // namespace platform
