// The list view in report mode: a header child for the columns, rows of items with sub-item
// texts, a small image per item, item data, selection and focus states, custom draw, hit tests
// and scrolling, vertically by whole rows and horizontally by pixels. Other view modes are
// drawn as report mode. As Windows' list view does, it shows each scroll bar only while there is
// something to scroll (the rows beyond a page, the columns beyond the width): the scroll-bar
// styles a program creates it with only say that it may have them.
//
// Mouse: a press on an item selects and focuses it (LVN_ITEMCHANGED for every state change),
// a press on empty space clears the selection; NM_CLICK/NM_RCLICK follow on release, NM_DBLCLK
// on a double click, and a right-button release sends WM_CONTEXTMENU, which the list passes to
// its parent. The wheel scrolls three rows. Header notifications are passed to the list's parent
// (its answer is the header's answer, so a parent can refuse a divider drag), and a header item
// click becomes LVN_COLUMNCLICK.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/base/Gbk.h"
#include "platform/base/RectUtil.h"
#include "platform/comctl/CommCtrl.h"
#include "platform/gdi/Text.h"
#include "platform/user/User.h"

namespace platform {
// Registers the header child class that each list creates in WM_CREATE;
// RegisterCommonControlClasses calls it once.
void RegisterHeaderClass();
}

namespace {

// WM_GETDLGCODE's answer: the list takes the arrow keys (DLGC_WANTARROWS; the dialog layer
// declares the name).
const LRESULT WANTS_ARROWS = 0x0001;

// One report column. Its subItem is the key it looks up in each item's texts, so the text a column
// shows follows subItem, not its position.
struct Column {
  int fmt = LVCFMT_LEFT;
  int width = 0;
  std::string text;
  int subItem = 0;
};

// One row. Its texts map has entries only for the sub-items that were set; a missing entry reads
// and draws as empty text. image -1 draws no image, and state holds the LVIS_ bits that SetState
// changes.
struct Item {
  std::map<int, std::string> texts;  // by sub-item index
  int image = -1;
  LPARAM data = 0;
  UINT state = 0;
};

// The per-window state. WM_NCCREATE allocates it into window extra slot 0 and WM_NCDESTROY deletes
// it. top is the index of the first visible row; headerHeight is 0 while the header is hidden.
struct ListState {
  HWND header = nullptr;
  std::vector<Column> columns;
  std::vector<Item> items;
  HIMAGELIST small = nullptr;
  HIMAGELIST normal = nullptr;
  HIMAGELIST stateList = nullptr;
  HFONT font = nullptr;
  DWORD exStyle = 0;
  COLORREF bk = CLR_DEFAULT;
  COLORREF text = CLR_DEFAULT;
  COLORREF textBk = CLR_DEFAULT;
  int top = 0;
  int left = 0;  // pixels the columns are scrolled to the left
  int headerHeight = 0;
  int rowHeight = 0;     // cached; 0 when the font or the small image list changed
  int pressedItem = -2;  // item under the last button press, -1 for empty space
  bool rightPressed = false;
  bool updatingBars = false;  // showing or hiding a bar resizes the list, which updates them again
};

// Null before WM_NCCREATE and after WM_NCDESTROY; ListViewProc passes messages to DefWindowProcA
// then.
ListState* State(HWND hwnd) { return reinterpret_cast<ListState*>(GetWindowLongPtrA(hwnd, 0)); }

// CLR_DEFAULT follows the system colour, so a colour that was never set changes with the theme.
COLORREF Resolve(COLORREF c, int sys) { return c == CLR_DEFAULT ? GetSysColor(sys) : c; }

// Caches the row height; the const_cast lets callers that hold a const state fill the cache. The
// height is the font's height plus 3, but never less than the small icons. For example, a 16-pixel
// font with 20-pixel icons gives 20. WM_SETFONT and LVM_SETIMAGELIST reset the cache to 0.
int RowHeight(HWND hwnd, const ListState& cs) {
  ListState& s = const_cast<ListState&>(cs);
  if (s.rowHeight > 0) return s.rowHeight;
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, s.font ? s.font : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  int h = tm.tmHeight + 3;
  int cx = 0, cy = 0;
  if (s.small && ImageList_GetIconSize(s.small, &cx, &cy)) h = std::max(h, cy);
  s.rowHeight = std::max(h, 1);
  return s.rowHeight;
}

// Counts only whole rows below the header. For example, a 200-pixel client, a 24-pixel header and
// 16-pixel rows give 176 / 16 = 11. A client shorter than the header gives 0.
int CountPerPage(HWND hwnd, const ListState& s) {
  RECT client;
  GetClientRect(hwnd, &client);
  return std::max(0, static_cast<int>(client.bottom - s.headerHeight) / RowHeight(hwnd, s));
}

// The columns' width, and where a column starts and the columns end in the client area.
int ContentWidth(const ListState& s) {
  int x = 0;
  for (const Column& c : s.columns) x += c.width;
  return x;
}

// The client x where a column starts, shifted left by the horizontal scroll. An index past the
// last column gives the columns' right end.
int ColumnLeft(const ListState& s, size_t column) {
  int x = -s.left;
  for (size_t i = 0; i < column && i < s.columns.size(); ++i) x += s.columns[i].width;
  return x;
}

// ColumnLeft at the column count, which is the columns' right edge in client coordinates
// (ContentWidth minus left).
int TotalWidth(const ListState& s) { return ColumnLeft(s, s.columns.size()); }

// 0 without a small image list, so column 0's text starts at its left edge.
int IconWidth(const ListState& s) {
  int cx = 0, cy = 0;
  return s.small && ImageList_GetIconSize(s.small, &cx, &cy) ? cx : 0;
}

// The row's top comes from its distance to top, so rows above the first visible one get negative
// y. The rectangle spans only the columns, not the whole client width.
RECT RowRect(HWND hwnd, const ListState& s, int index) {
  int h = RowHeight(hwnd, s);
  int y = s.headerHeight + (index - s.top) * h;
  return RECT{-s.left, y, TotalWidth(s), y + h};
}

// Rectangles of LVM_GETITEMRECT's codes and of sub-items.
RECT PartRect(HWND hwnd, const ListState& s, int index, int subItem, int code) {
  // Sub-items above 0 give their column's cell whatever the code is. An index past the columns
  // gives an empty RECT.
  RECT row = RowRect(hwnd, s, index);
  if (subItem > 0) {
    if (static_cast<size_t>(subItem) >= s.columns.size()) return RECT{};
    int left = ColumnLeft(s, static_cast<size_t>(subItem));
    return RECT{left, row.top, left + s.columns[static_cast<size_t>(subItem)].width, row.bottom};
  }
  // For left 0, a column 0 100 pixels wide and 16-pixel icons, the icon part is 0..16 and the
  // label part 16..100. The label is never narrower than nothing when column 0 is narrower than
  // the icon.
  int x0 = -s.left;
  int col0 = x0 + (s.columns.empty() ? 0 : s.columns[0].width);
  int icon = x0 + IconWidth(s);
  switch (code) {
    case LVIR_ICON:
      return RECT{x0, row.top, icon, row.bottom};
    case LVIR_LABEL:
      return RECT{icon, row.top, std::max(icon, col0), row.bottom};
    case LVIR_SELECTBOUNDS:
      return (s.exStyle & LVS_EX_FULLROWSELECT) ? row : RECT{x0, row.top, col0, row.bottom};
    default:
      return row;
  }
}

// Fills the header from the list's own window and control id. The parent's answer is returned (0
// without a parent), and callers use it as a veto or as custom-draw flags.
LRESULT Notify(HWND hwnd, NMHDR* hdr, UINT code) {
  hdr->hwndFrom = hwnd;
  hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
  hdr->code = code;
  HWND parent = GetParent(hwnd);
  return parent ? SendMessageA(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr)) : 0;
}

// NMLISTVIEW for the item notifications; iSubItem stays 0.
void NotifyItem(HWND hwnd, UINT code, int item, UINT newState, UINT oldState, UINT changed, LPARAM data) {
  NMLISTVIEW nm{};
  nm.iItem = item;
  nm.uNewState = newState;
  nm.uOldState = oldState;
  nm.uChanged = changed;
  nm.lParam = data;
  Notify(hwnd, &nm.hdr, code);
}

// Widened to the client's right edge so that the area right of the columns is repainted as well.
void InvalidateItem(HWND hwnd, const ListState& s, int index) {
  RECT rc = RowRect(hwnd, s, index);
  RECT client;
  GetClientRect(hwnd, &client);
  rc.right = client.right;
  InvalidateRect(hwnd, &rc, TRUE);
}

// Sets the masked state bits of one item with the notifications; single selection clears the
// other selected items first.
bool SetState(HWND hwnd, ListState& s, int index, UINT state, UINT mask) {
  // Out-of-range indexes are refused before any notification is sent.
  if (index < 0 || static_cast<size_t>(index) >= s.items.size()) return false;
  DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  // Under LVS_SINGLESEL, selecting one item first clears every other selected item through the
  // same function. Each of those items gets its own LVN_ITEMCHANGING and LVN_ITEMCHANGED before
  // this item's.
  if ((mask & LVIS_SELECTED) && (state & LVIS_SELECTED) && (style & LVS_SINGLESEL)) {
    for (size_t i = 0; i < s.items.size(); ++i) {
      if (static_cast<int>(i) != index && (s.items[i].state & LVIS_SELECTED)) SetState(hwnd, s, static_cast<int>(i), 0, LVIS_SELECTED);
    }
  }
  // Focus is unique in every style: giving it to this item takes it from whichever item held it.
  if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED)) {
    for (size_t i = 0; i < s.items.size(); ++i) {
      if (static_cast<int>(i) != index && (s.items[i].state & LVIS_FOCUSED)) SetState(hwnd, s, static_cast<int>(i), 0, LVIS_FOCUSED);
    }
  }
  Item& it = s.items[static_cast<size_t>(index)];
  UINT old = it.state;
  // Only the masked bits change. For example, old SELECTED|FOCUSED with mask SELECTED and state 0
  // gives FOCUSED.
  UINT now = (old & ~mask) | (state & mask);
  // An unchanged state sends no notification but still counts as success.
  if (now == old) return true;
  NMLISTVIEW nm{};
  nm.iItem = index;
  nm.uNewState = now;
  nm.uOldState = old;
  nm.uChanged = LVIF_STATE;
  nm.lParam = it.data;
  // A nonzero answer to LVN_ITEMCHANGING vetoes the change, and the caller sees false.
  if (Notify(hwnd, &nm.hdr, LVN_ITEMCHANGING)) return false;
  // The handler may have deleted items; look the item up again.
  if (static_cast<size_t>(index) >= s.items.size()) return false;
  s.items[static_cast<size_t>(index)].state = now;
  InvalidateItem(hwnd, s, index);
  NotifyItem(hwnd, LVN_ITEMCHANGED, index, now, old, LVIF_STATE, s.items[static_cast<size_t>(index)].data);
  return true;
}

void Layout(HWND hwnd, ListState& s) {
  RECT client;
  GetClientRect(hwnd, &client);
  DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  // Without a header, headerHeight is left as it is; WM_CREATE creates the header before calling
  // this.
  if (!s.header) return;
  if (style & LVS_NOCOLUMNHEADER) {
    ShowWindow(s.header, SW_HIDE);
    s.headerHeight = 0;
    return;
  }
  RECT rc = client;
  WINDOWPOS wp{};
  HDLAYOUT layout{&rc, &wp};
  // HDM_LAYOUT fills wp with the header's place and height for this client rectangle.
  SendMessageA(s.header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
  // The header scrolls with the columns.
  SetWindowPos(s.header, nullptr, wp.x - s.left, wp.y, wp.cx + s.left, wp.cy,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // Rows and hit tests start below this height, so it must be set before CountPerPage or HitTest
  // use it.
  s.headerHeight = wp.cy;
}

// The first row may go no further than the item count minus one page. For example, 10 items and 4
// rows per page allow top 0..6. A page of 0 rows is taken as 1, so the last item can still be the
// top row.
void ClampTop(HWND hwnd, ListState& s) {
  int maxTop = std::max(0, static_cast<int>(s.items.size()) - std::max(1, CountPerPage(hwnd, s)));
  s.top = std::clamp(s.top, 0, maxTop);
}

// The horizontal offset ranges from 0 to how far the columns outgrow the client. For example, 300
// pixels of columns in a 200-pixel client allow 0..100, and narrower columns force 0.
void ClampLeft(HWND hwnd, ListState& s) {
  RECT client;
  GetClientRect(hwnd, &client);
  s.left = std::clamp(s.left, 0, std::max(0, ContentWidth(s) - static_cast<int>(client.right)));
}

// Gives both scroll bars the rows and the columns to scroll; each shows only while it has
// something to scroll. A bar that comes or goes changes the room of the other, so they are set
// twice.
void UpdateScrollBars(HWND hwnd, ListState& s) {
  // SetScrollInfo may show or hide a bar, which resizes the client and sends WM_SIZE back here.
  // The flag ends that re-entry so the outer call finishes the job.
  if (s.updatingBars) return;
  s.updatingBars = true;
  const int leftBefore = s.left;
  for (int pass = 0; pass < 2; ++pass) {
    ClampTop(hwnd, s);
    ClampLeft(hwnd, s);
    RECT client;
    GetClientRect(hwnd, &client);
    // The vertical range is in rows, with a page of whole visible rows, so the bar disappears when
    // every item fits.
    SCROLLINFO v{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0,
                 std::max(0, static_cast<int>(s.items.size()) - 1), static_cast<UINT>(CountPerPage(hwnd, s)), s.top, 0};
    SetScrollInfo(hwnd, SB_VERT, &v, TRUE);
    // The horizontal range is in pixels, with the client width as the page.
    SCROLLINFO h{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, ContentWidth(s) - 1),
                 static_cast<UINT>(std::max<LONG>(0, client.right)), s.left, 0};
    SetScrollInfo(hwnd, SB_HORZ, &h, TRUE);
  }
  // A clamp that moved the columns must move the header with them.
  if (s.left != leftBefore) Layout(hwnd, s);
  s.updatingBars = false;
}

// Callers may pass any value, such as a negative one or the item count; ClampTop keeps it in
// range.
void ScrollToTop(HWND hwnd, ListState& s, int top) {
  s.top = top;
  ClampTop(hwnd, s);
  UpdateScrollBars(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
}

void ScrollToLeft(HWND hwnd, ListState& s, int left) {
  const int before = s.left;
  s.left = left;
  ClampLeft(hwnd, s);
  // An unchanged offset skips the header layout and the repaint, since scrolling at an edge comes
  // here often.
  if (s.left == before) return;
  Layout(hwnd, s);
  UpdateScrollBars(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Copies at most max-1 bytes, cut to the length GbkSafeCut gives, and always terminates the
// buffer. It returns what was copied. Without a buffer or with max <= 0, nothing is written and
// the whole text comes back.
std::string CopyOut(const std::string& text, LPSTR buffer, int max) {
  if (!buffer || max <= 0) return text;
  size_t n = GbkSafeCut(text.data(), std::min<size_t>(text.size(), static_cast<size_t>(max - 1)));
  std::copy_n(text.data(), n, buffer);
  buffer[n] = 0;
  return text.substr(0, n);
}

// Mirrors a column into the header item at the same index, with only the justify bits of its
// format. insert adds a header item; otherwise the existing one is overwritten.
void SyncHeaderItem(ListState& s, size_t i, bool insert) {
  if (!s.header) return;
  const Column& c = s.columns[i];
  HDITEMA hdi{};
  hdi.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
  hdi.cxy = c.width;
  hdi.pszText = const_cast<LPSTR>(c.text.c_str());
  hdi.fmt = HDF_STRING | (c.fmt & LVCFMT_JUSTIFYMASK);
  SendMessageA(s.header, insert ? HDM_INSERTITEMA : HDM_SETITEMA, i, reinterpret_cast<LPARAM>(&hdi));
}

// Keeps a 6-pixel margin on each side, so a cell of 12 pixels or fewer draws no text.
void DrawCell(HDC dc, const RECT& cell, const std::string& text, int fmt) {
  RECT rc = cell;
  InflateRect(&rc, -6, 0);
  if (rc.left >= rc.right) return;
  UINT align = (fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT ? DT_RIGHT : (fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &rc, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// Draws everything itself on a background it fills first; WM_ERASEBKGND therefore erases nothing.
void Paint(HWND hwnd, HDC dc) {
  ListState& s = *State(hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  COLORREF bk = Resolve(s.bk, COLOR_WINDOW);
  HBRUSH bkBrush = CreateSolidBrush(bk);
  FillRect(dc, &client, bkBrush);
  DeleteObject(bkBrush);
  HFONT font = s.font ? s.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  HGDIOBJ oldFont = SelectObject(dc, font);

  NMLVCUSTOMDRAW cd{};
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = client;
  cd.nmcd.dwDrawStage = CDDS_PREPAINT;
  cd.clrText = Resolve(s.text, COLOR_WINDOWTEXT);
  cd.clrTextBk = Resolve(s.textBk, COLOR_WINDOW);
  // The parent's prepaint answer decides everything that follows: CDRF_SKIPDEFAULT draws nothing
  // more, and CDRF_NOTIFYITEMDRAW / CDRF_NOTIFYPOSTPAINT ask for the later stages.
  LRESULT pre = Notify(hwnd, &cd.nmcd.hdr, NM_CUSTOMDRAW);
  if (pre & CDRF_SKIPDEFAULT) {
    SelectObject(dc, oldFont);
    return;
  }
  bool focused = GetFocus() == hwnd;
  int rowH = RowHeight(hwnd, s);
  int icon = IconWidth(s);
  // One row more than the whole rows, so that a partly visible last row is drawn too.
  int per = CountPerPage(hwnd, s) + 1;
  for (int i = s.top; i < static_cast<int>(s.items.size()) && i < s.top + per; ++i) {
    const RECT row = RowRect(hwnd, s, i);
    // Selected rows are highlighted only while the list has focus, unless LVS_SHOWSELALWAYS is
    // set.
    bool selected = (s.items[static_cast<size_t>(i)].state & LVIS_SELECTED) && (focused || (style & LVS_SHOWSELALWAYS));
    NMLVCUSTOMDRAW ic{};
    ic.nmcd.hdc = dc;
    ic.nmcd.rc = row;
    ic.nmcd.dwItemSpec = static_cast<DWORD_PTR>(i);
    ic.nmcd.uItemState = (selected ? CDIS_SELECTED : 0) | ((s.items[static_cast<size_t>(i)].state & LVIS_FOCUSED) && focused ? CDIS_FOCUS : 0);
    ic.nmcd.lItemlParam = s.items[static_cast<size_t>(i)].data;
    ic.clrText = Resolve(s.text, COLOR_WINDOWTEXT);
    ic.clrTextBk = Resolve(s.textBk, COLOR_WINDOW);
    LRESULT itemResult = CDRF_DODEFAULT;
    if (pre & CDRF_NOTIFYITEMDRAW) {
      ic.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
      itemResult = Notify(hwnd, &ic.nmcd.hdr, NM_CUSTOMDRAW);
      // The item handler may have deleted rows; stopping here keeps items[i] from being read past
      // the end.
      if (static_cast<size_t>(i) >= s.items.size()) break;  // the handler deleted rows
      if (itemResult & CDRF_SKIPDEFAULT) continue;
    }
    // Unfocused lists highlight in the button face colour instead of the highlight colour.
    COLORREF selBk = GetSysColor(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
    COLORREF selText = GetSysColor(focused ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
    bool fullRow = (s.exStyle & LVS_EX_FULLROWSELECT) != 0;
    for (size_t c = 0; c < s.columns.size(); ++c) {
      RECT cell{ColumnLeft(s, c), row.top, ColumnLeft(s, c) + s.columns[c].width, row.bottom};
      NMLVCUSTOMDRAW sc = ic;
      sc.iSubItem = static_cast<int>(c);
      if (itemResult & CDRF_NOTIFYSUBITEMDRAW) {
        sc.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
        sc.nmcd.rc = cell;
        LRESULT r = Notify(hwnd, &sc.nmcd.hdr, NM_CUSTOMDRAW);
        if (static_cast<size_t>(i) >= s.items.size()) break;
        if (r & CDRF_SKIPDEFAULT) continue;
        // The font is selected again for each cell unless the handler answered CDRF_NEWFONT, so a
        // font one cell's handler chose does not carry into the next cell.
        if (!(r & CDRF_NEWFONT)) SelectObject(dc, font);
      } else if (!(itemResult & CDRF_NEWFONT)) {
        SelectObject(dc, font);
      }
      const Item& it = s.items[static_cast<size_t>(i)];
      // Without full-row select, only column 0 is highlighted.
      bool lit = selected && (fullRow || c == 0);
      RECT textArea = cell;
      if (c == 0) {
        if (s.small && it.image >= 0) {
          int cx = 0, cy = 0;
          ImageList_GetIconSize(s.small, &cx, &cy);
          // Centres the icon in the row. For example, a 20-pixel row with 16-pixel icons draws it
          // 2 pixels down.
          ImageList_Draw(s.small, it.image, dc, cell.left, cell.top + (rowH - cy) / 2,
                         ILD_TRANSPARENT | (lit && focused ? ILD_SELECTED : 0));
        }
        textArea.left += icon;
      }
      // A handler may set clrTextBk to CLR_NONE to leave the cell unfilled.
      COLORREF back = lit ? selBk : sc.clrTextBk;
      COLORREF fore = lit ? selText : sc.clrText;
      if (back != CLR_NONE && textArea.left < textArea.right) {
        HBRUSH b = CreateSolidBrush(back);
        FillRect(dc, &textArea, b);
        DeleteObject(b);
      }
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, fore);
      // The text comes from the column's subItem key, and column 0's text is always left aligned
      // whatever its format.
      auto t = it.texts.find(s.columns[c].subItem);
      if (t != it.texts.end()) DrawCell(dc, textArea, t->second, c == 0 ? LVCFMT_LEFT : s.columns[c].fmt);
    }
    // A sub-item handler's deletion ends the inner loop with a break; this ends the row loop too.
    if (static_cast<size_t>(i) >= s.items.size()) break;
    if ((s.items[static_cast<size_t>(i)].state & LVIS_FOCUSED) && focused) {
      RECT fr = PartRect(hwnd, s, i, 0, LVIR_SELECTBOUNDS);
      // The focus rectangle starts after the icon, so it frames only the label or the row.
      if (fr.left < icon - s.left) fr.left = icon - s.left;
      DrawFocusRect(dc, &fr);
    }
    if (itemResult & CDRF_NOTIFYPOSTPAINT) {
      ic.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
      Notify(hwnd, &ic.nmcd.hdr, NM_CUSTOMDRAW);
    }
  }
  SelectObject(dc, font);
  if (s.exStyle & LVS_EX_GRIDLINES) {
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // Vertical lines run 1 pixel inside each column's right edge. After this loop x is the
    // columns' right end, which bounds the horizontal lines.
    int x = -s.left;
    for (const Column& c : s.columns) {
      x += c.width;
      MoveToEx(dc, x - 1, s.headerHeight, nullptr);
      LineTo(dc, x - 1, client.bottom);
    }
    // Horizontal lines at the bottom of each row slot continue to the client bottom, past the last
    // item.
    for (int y = s.headerHeight + rowH - 1; y < client.bottom; y += rowH) {
      MoveToEx(dc, -s.left, y, nullptr);
      LineTo(dc, x, y);
    }
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  }
  if (pre & CDRF_NOTIFYPOSTPAINT) {
    cd.nmcd.dwDrawStage = CDDS_POSTPAINT;
    Notify(hwnd, &cd.nmcd.hdr, NM_CUSTOMDRAW);
  }
  SelectObject(dc, oldFont);
}

// Every exit leaves iItem -1 unless a row is hit. Points above the header line report LVHT_ABOVE,
// and points left of the client report LVHT_TOLEFT.
void HitTest(HWND hwnd, const ListState& s, LVHITTESTINFO& info, bool subItems) {
  info.flags = LVHT_NOWHERE;
  info.iItem = -1;
  info.iSubItem = 0;
  RECT client;
  GetClientRect(hwnd, &client);
  POINT pt = info.pt;
  if (pt.y < s.headerHeight) {
    info.flags = LVHT_ABOVE;
    return;
  }
  if (pt.y >= client.bottom) {
    info.flags = LVHT_BELOW;
    return;
  }
  if (pt.x < 0) {
    info.flags = LVHT_TOLEFT;
    return;
  }
  // For example, top 5, a 24-pixel header, 16-pixel rows and y 60 give row 5 + 36 / 16 = 7. Rows
  // past the last item report LVHT_NOWHERE.
  int index = s.top + (pt.y - s.headerHeight) / RowHeight(hwnd, s);
  if (index >= static_cast<int>(s.items.size())) return;
  int total = TotalWidth(s);
  // Right of the columns but inside the client is nowhere; only points past the client's right
  // edge report LVHT_TORIGHT.
  if (pt.x >= total) {
    if (pt.x >= client.right) info.flags = LVHT_TORIGHT;
    return;
  }
  // Takes the last column whose left edge is at or before x, since the columns are laid out left
  // to right.
  int column = 0;
  for (size_t c = 0; c < s.columns.size(); ++c) {
    if (pt.x >= ColumnLeft(s, c)) column = static_cast<int>(c);
  }
  // For an item hit test without full-row select, cells right of column 0 count as empty space, so
  // a press there clears the selection.
  if (column > 0 && !subItems && !(s.exStyle & LVS_EX_FULLROWSELECT)) return;
  info.iItem = index;
  info.iSubItem = subItems ? column : 0;
  // Column 0 is split into the icon part and the label part at the icon width.
  info.flags = column == 0 && pt.x < ColumnLeft(s, 0) + IconWidth(s) ? LVHT_ONITEMICON : LVHT_ONITEMLABEL;
}

void NotifyActivate(HWND hwnd, UINT code, int item, int subItem, POINT pt) {
  NMITEMACTIVATE nm{};
  nm.iItem = item;
  nm.iSubItem = subItem;
  nm.ptAction = pt;
  Notify(hwnd, &nm.hdr, code);
}

// Implements a click: Ctrl toggles the item in multi-select lists and otherwise keeps the rest of
// the selection. A plain click selects only this item. Either way, the clicked item gets the
// focus.
void ClickSelect(HWND hwnd, ListState& s, int index) {
  DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  // A press on empty space clears the selection unless Ctrl is down; the focus stays where it was.
  if (index < 0) {
    if (!ctrl) {
      for (size_t i = 0; i < s.items.size(); ++i) SetState(hwnd, s, static_cast<int>(i), 0, LVIS_SELECTED);
    }
    return;
  }
  // In single-select lists, SetState clears the others itself when this item is selected.
  if (!(style & LVS_SINGLESEL) && !ctrl) {
    for (size_t i = 0; i < s.items.size(); ++i) {
      if (static_cast<int>(i) != index) SetState(hwnd, s, static_cast<int>(i), 0, LVIS_SELECTED);
    }
  }
  if (ctrl && !(style & LVS_SINGLESEL)) {
    // For example, Ctrl-clicking a selected item makes its masked state FOCUSED only, which
    // deselects it.
    UINT now = s.items[static_cast<size_t>(index)].state & LVIS_SELECTED;
    SetState(hwnd, s, index, (now ? 0 : LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  } else {
    SetState(hwnd, s, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
}

LRESULT ItemMessage(HWND hwnd, ListState& s, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case LVM_GETITEMCOUNT:
      return static_cast<LRESULT>(s.items.size());
    case LVM_INSERTITEMA: {
      auto* lv = reinterpret_cast<const LVITEMA*>(lParam);
      // Sub-item texts cannot be inserted this way: items are inserted by sub-item 0, and -1
      // reports the refusal.
      if (!lv || lv->iSubItem != 0 || lv->iItem < 0) return -1;
      // An index past the end appends the item, and the return value is where it went.
      size_t at = std::min<size_t>(static_cast<size_t>(lv->iItem), s.items.size());
      Item it;
      // Callback texts are not stored, so such an item shows no text.
      if ((lv->mask & LVIF_TEXT) && lv->pszText && lv->pszText != LPSTR_TEXTCALLBACKA) it.texts[0] = lv->pszText;
      if (lv->mask & LVIF_IMAGE) it.image = lv->iImage;
      if (lv->mask & LVIF_PARAM) it.data = lv->lParam;
      UINT state = (lv->mask & LVIF_STATE) ? (lv->state & lv->stateMask) : 0;
      s.items.insert(s.items.begin() + static_cast<std::ptrdiff_t>(at), std::move(it));
      NotifyItem(hwnd, LVN_INSERTITEM, static_cast<int>(at), 0, 0, 0, s.items[at].data);
      // The initial state is applied after LVN_INSERTITEM, through SetState, so the parent also
      // gets ITEMCHANGING and ITEMCHANGED for it. The bounds check covers a handler that deleted
      // the item.
      if (state && at < s.items.size()) SetState(hwnd, s, static_cast<int>(at), state, state);
      UpdateScrollBars(hwnd, s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(at);
    }
    case LVM_SETITEMA:
    case LVM_GETITEMA: {
      auto* lv = reinterpret_cast<LVITEMA*>(lParam);
      if (!lv || lv->iItem < 0 || static_cast<size_t>(lv->iItem) >= s.items.size() || lv->iSubItem < 0) return FALSE;
      Item& it = s.items[static_cast<size_t>(lv->iItem)];
      if (message == LVM_GETITEMA) {
        if (lv->mask & LVIF_TEXT) {
          auto t = it.texts.find(lv->iSubItem);
          CopyOut(t == it.texts.end() ? std::string() : t->second, lv->pszText, lv->cchTextMax);
        }
        // Only sub-item 0 has an image; other sub-items report -1.
        if (lv->mask & LVIF_IMAGE) lv->iImage = lv->iSubItem == 0 ? it.image : -1;
        if (lv->mask & LVIF_PARAM) lv->lParam = it.data;
        if (lv->mask & LVIF_STATE) lv->state = it.state & lv->stateMask;
        return TRUE;
      }
      // A null or callback text stores an empty string. Image and data belong to sub-item 0 only.
      if (lv->mask & LVIF_TEXT) it.texts[lv->iSubItem] = lv->pszText && lv->pszText != LPSTR_TEXTCALLBACKA ? lv->pszText : "";
      if (lv->iSubItem == 0) {
        if (lv->mask & LVIF_IMAGE) it.image = lv->iImage;
        if (lv->mask & LVIF_PARAM) it.data = lv->lParam;
      }
      InvalidateItem(hwnd, s, lv->iItem);
      // The state is set last, through SetState, so a veto leaves the text and image changes in
      // place.
      if ((lv->mask & LVIF_STATE) && lv->iSubItem == 0) SetState(hwnd, s, lv->iItem, lv->state, lv->stateMask);
      return TRUE;
    }
    case LVM_SETITEMTEXTA: {
      auto* lv = reinterpret_cast<const LVITEMA*>(lParam);
      // wParam is the item index; lv only supplies the sub-item and the text.
      if (!lv || wParam >= s.items.size() || lv->iSubItem < 0) return FALSE;
      s.items[wParam].texts[lv->iSubItem] = lv->pszText && lv->pszText != LPSTR_TEXTCALLBACKA ? lv->pszText : "";
      InvalidateItem(hwnd, s, static_cast<int>(wParam));
      return TRUE;
    }
    case LVM_GETITEMTEXTA: {
      auto* lv = reinterpret_cast<LVITEMA*>(lParam);
      if (!lv || wParam >= s.items.size()) return 0;
      auto t = s.items[wParam].texts.find(lv->iSubItem);
      std::string out = CopyOut(t == s.items[wParam].texts.end() ? std::string() : t->second, lv->pszText, lv->cchTextMax);
      // Returns the copied length, or 0 when there was no buffer to copy into.
      return lv->pszText && lv->cchTextMax > 0 ? static_cast<LRESULT>(out.size()) : 0;
    }
    case LVM_DELETEITEM: {
      if (wParam >= s.items.size()) return FALSE;
      // The handler may delete items itself, so the index is checked again before erasing.
      NotifyItem(hwnd, LVN_DELETEITEM, static_cast<int>(wParam), 0, 0, 0, s.items[wParam].data);
      if (wParam >= s.items.size()) return FALSE;
      s.items.erase(s.items.begin() + static_cast<std::ptrdiff_t>(wParam));
      UpdateScrollBars(hwnd, s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_DELETEALLITEMS: {
      // One LVN_DELETEALLITEMS with item -1 and no LVN_DELETEITEM per item; the parent's answer is
      // not used.
      NotifyItem(hwnd, LVN_DELETEALLITEMS, -1, 0, 0, 0, 0);
      s.items.clear();
      s.top = 0;
      UpdateScrollBars(hwnd, s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETNEXTITEM: {
      // -1 starts the search at item 0; otherwise it starts after wParam. For example, 2 starts at
      // 3. There is no wrap-around.
      int start = static_cast<int>(static_cast<INT_PTR>(wParam));
      // Only the selected and focused flags are honoured, and all given flags must be set. Flags 0
      // match the next item whatever its state.
      UINT flags = static_cast<UINT>(lParam) & (LVNI_SELECTED | LVNI_FOCUSED);
      for (int i = std::max(start + 1, 0); i < static_cast<int>(s.items.size()); ++i) {
        if ((s.items[static_cast<size_t>(i)].state & flags) == flags) return i;
      }
      return -1;
    }
    case LVM_SETITEMSTATE: {
      auto* lv = reinterpret_cast<const LVITEMA*>(lParam);
      if (!lv) return FALSE;
      int index = static_cast<int>(static_cast<INT_PTR>(wParam));
      // Index -1 applies the state to every item, one SetState each; a veto on one item does not
      // stop the rest.
      if (index == -1) {
        for (size_t i = 0; i < s.items.size(); ++i) SetState(hwnd, s, static_cast<int>(i), lv->state, lv->stateMask);
        return TRUE;
      }
      return SetState(hwnd, s, index, lv->state, lv->stateMask) ? TRUE : FALSE;
    }
    case LVM_GETITEMSTATE:
      return wParam < s.items.size() ? static_cast<LRESULT>(s.items[wParam].state & static_cast<UINT>(lParam)) : 0;
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(s.items.begin(), s.items.end(), [](const Item& i) { return (i.state & LVIS_SELECTED) != 0; });
    case LVM_FINDITEMA: {
      auto* fi = reinterpret_cast<const LVFINDINFOA*>(lParam);
      if (!fi) return -1;
      int start = static_cast<int>(static_cast<INT_PTR>(wParam));
      // A search by LVFI_PARAM compares item data. A search by string compares column 0's text
      // without regard to ASCII case; LVFI_PARTIAL makes it a prefix match, so "ab" finds "ABC".
      for (int i = std::max(start + 1, 0); i < static_cast<int>(s.items.size()); ++i) {
        const Item& it = s.items[static_cast<size_t>(i)];
        if (fi->flags & LVFI_PARAM) {
          if (it.data == fi->lParam) return i;
        } else if ((fi->flags & (LVFI_STRING | LVFI_PARTIAL)) && fi->psz) {
          auto t = it.texts.find(0);
          std::string text = t == it.texts.end() ? std::string() : t->second;
          size_t n = strlen(fi->psz);
          if ((fi->flags & LVFI_PARTIAL) ? strncasecmp(text.c_str(), fi->psz, n) == 0 : strcasecmp(text.c_str(), fi->psz) == 0) return i;
        }
      }
      return -1;
    }
    case LVM_SORTITEMS: {
      auto compare = reinterpret_cast<PFNLVCOMPARE>(lParam);
      if (!compare) return FALSE;
      LPARAM sort = static_cast<LPARAM>(wParam);
      // A stable sort keeps items the callback calls equal in their order. States, texts and
      // images move with their items, so focus and selection follow them.
      std::stable_sort(s.items.begin(), s.items.end(), [&](const Item& a, const Item& b) { return compare(a.data, b.data, sort) < 0; });
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    default:
      return 0;
  }
}

LRESULT ColumnMessage(HWND hwnd, ListState& s, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case LVM_INSERTCOLUMNA: {
      auto* lc = reinterpret_cast<const LVCOLUMNA*>(lParam);
      if (!lc) return -1;
      // An index past the end appends the column, and the header item is inserted at the same
      // index.
      size_t at = std::min<size_t>(wParam, s.columns.size());
      Column c;
      if (lc->mask & LVCF_FMT) c.fmt = lc->fmt;
      // Negative widths are stored as 0.
      if (lc->mask & LVCF_WIDTH) c.width = std::max(lc->cx, 0);
      if ((lc->mask & LVCF_TEXT) && lc->pszText) c.text = lc->pszText;
      // Without LVCF_SUBITEM, a column shows the sub-item numbered as its insertion index, for
      // example 2 for the third column.
      c.subItem = (lc->mask & LVCF_SUBITEM) ? lc->iSubItem : static_cast<int>(at);
      s.columns.insert(s.columns.begin() + static_cast<std::ptrdiff_t>(at), c);
      SyncHeaderItem(s, at, true);
      UpdateScrollBars(hwnd, s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(at);
    }
    case LVM_DELETECOLUMN:
      if (wParam >= s.columns.size()) return FALSE;
      // The items' texts for that column are kept; only the column and its header item go.
      s.columns.erase(s.columns.begin() + static_cast<std::ptrdiff_t>(wParam));
      if (s.header) SendMessageA(s.header, HDM_DELETEITEM, wParam, 0);
      UpdateScrollBars(hwnd, s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case LVM_GETCOLUMNA:
    case LVM_SETCOLUMNA: {
      auto* lc = reinterpret_cast<LVCOLUMNA*>(lParam);
      if (!lc || wParam >= s.columns.size()) return FALSE;
      Column& c = s.columns[wParam];
      if (message == LVM_GETCOLUMNA) {
        if (lc->mask & LVCF_FMT) lc->fmt = c.fmt;
        if (lc->mask & LVCF_WIDTH) lc->cx = c.width;
        if (lc->mask & LVCF_TEXT) CopyOut(c.text, lc->pszText, lc->cchTextMax);
        if (lc->mask & LVCF_SUBITEM) lc->iSubItem = c.subItem;
        return TRUE;
      }
      if (lc->mask & LVCF_FMT) c.fmt = lc->fmt;
      if (lc->mask & LVCF_WIDTH) c.width = std::max(lc->cx, 0);
      if ((lc->mask & LVCF_TEXT) && lc->pszText) c.text = lc->pszText;
      if (lc->mask & LVCF_SUBITEM) c.subItem = lc->iSubItem;
      SyncHeaderItem(s, wParam, false);
      UpdateScrollBars(hwnd, s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH:
      return wParam < s.columns.size() ? s.columns[wParam].width : 0;
    case LVM_SETCOLUMNWIDTH: {
      if (wParam >= s.columns.size()) return FALSE;
      // The width is read as a signed 16-bit value so that the negative codes LVSCW_AUTOSIZE and
      // LVSCW_AUTOSIZE_USEHEADER come through.
      int width = static_cast<int>(static_cast<short>(LOWORD(lParam)));
      if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
        HDC dc = GetDC(hwnd);
        HGDIOBJ old = SelectObject(dc, s.font ? s.font : GetStockObject(DEFAULT_GUI_FONT));
        int widest = 0;
        auto measure = [&](const std::string& t) {
          SIZE sz{};
          GetTextExtentPoint32A(dc, t.c_str(), static_cast<int>(t.size()), &sz);
          widest = std::max(widest, static_cast<int>(sz.cx));
        };
        for (const Item& it : s.items) {
          auto t = it.texts.find(s.columns[wParam].subItem);
          if (t != it.texts.end()) measure(t->second);
        }
        if (width == LVSCW_AUTOSIZE_USEHEADER) measure(s.columns[wParam].text);
        SelectObject(dc, old);
        ReleaseDC(hwnd, dc);
        // The widest text plus 12 pixels for DrawCell's two 6-pixel margins, plus the icon for
        // column 0. For example, 80-pixel text in column 0 with 16-pixel icons gives 108.
        width = widest + 12 + (wParam == 0 ? IconWidth(s) : 0);
      }
      s.columns[wParam].width = std::max(width, 0);
      SyncHeaderItem(s, wParam, false);
      UpdateScrollBars(hwnd, s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    default:
      return 0;
  }
}

LRESULT CALLBACK ListViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ListState* sp = State(hwnd);
  if (message == WM_NCCREATE) {
    // The state exists from the first message that has one. Messages before it, and after
    // WM_NCDESTROY, fall through to DefWindowProcA below.
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(new ListState));
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }
  if (!sp) return DefWindowProcA(hwnd, message, wParam, lParam);
  ListState& s = *sp;
  // The item messages go to ItemMessage; this relies on the message codes from LVM_GETITEMCOUNT to
  // LVM_FINDITEMA being contiguous. The others are named one by one.
  if ((message >= LVM_GETITEMCOUNT && message <= LVM_FINDITEMA) || message == LVM_SETITEMSTATE || message == LVM_GETITEMSTATE ||
      message == LVM_GETITEMTEXTA || message == LVM_SETITEMTEXTA || message == LVM_SORTITEMS || message == LVM_GETSELECTEDCOUNT) {
    return ItemMessage(hwnd, s, message, wParam, lParam);
  }
  if (message >= LVM_GETCOLUMNA && message <= LVM_SETCOLUMNWIDTH) return ColumnMessage(hwnd, s, message, wParam, lParam);
  switch (message) {
    case WM_CREATE: {
      DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
      // Without LVS_NOSORTHEADER, the header gets button items, which answer clicks with
      // HDN_ITEMCLICK and so with LVN_COLUMNCLICK.
      s.header = CreateWindowExA(0, WC_HEADERA, "", WS_CHILD | HDS_HORZ | ((style & LVS_NOSORTHEADER) ? 0 : HDS_BUTTONS), 0, 0,
                                 0, 0, hwnd, nullptr, nullptr, nullptr);
      // Layout comes first so that headerHeight is known before the page size goes into the scroll
      // bars.
      Layout(hwnd, s);
      UpdateScrollBars(hwnd, s);
      return 0;
    }
    case WM_NCDESTROY:
      delete sp;
      SetWindowLongPtrA(hwnd, 0, 0);
      return DefWindowProcA(hwnd, message, wParam, lParam);
    // A resize moves the header and changes the page size, so both are redone.
    case WM_SIZE:
      Layout(hwnd, s);
      UpdateScrollBars(hwnd, s);
      return 0;
    case WM_STYLECHANGED:
      Layout(hwnd, s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETFONT:
      s.font = reinterpret_cast<HFONT>(wParam);
      // Rows are measured again with the new font at the next RowHeight call.
      s.rowHeight = 0;
      if (s.header) SendMessageA(s.header, WM_SETFONT, wParam, lParam);
      Layout(hwnd, s);
      UpdateScrollBars(hwnd, s);
      // As with WM_SETFONT elsewhere, lParam says whether to redraw now.
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s.font);
    case WM_ERASEBKGND:
      // Paint fills the background itself; answering 1 skips a separate erase that would flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      Paint(hwnd, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      SetFocus(hwnd);
      LVHITTESTINFO info{};
      info.pt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      HitTest(hwnd, s, info, false);
      s.pressedItem = info.iItem;
      s.rightPressed = message == WM_RBUTTONDOWN;
      // A right press on an already selected item keeps the selection, so a context menu acts on
      // the whole selection. A left press always runs ClickSelect.
      if (message == WM_LBUTTONDOWN || info.iItem < 0 || !(s.items[static_cast<size_t>(info.iItem)].state & LVIS_SELECTED)) {
        ClickSelect(hwnd, s, info.iItem);
      }
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      bool right = message == WM_RBUTTONUP;
      // pressedItem -2 means no press is pending. A release without a press, or with the other
      // button, sends nothing.
      if (s.pressedItem == -2 || s.rightPressed != right) return 0;
      LVHITTESTINFO info{};
      info.pt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      HitTest(hwnd, s, info, true);
      s.pressedItem = -2;
      NotifyActivate(hwnd, right ? NM_RCLICK : NM_CLICK, info.iItem, info.iSubItem, info.pt);
      // The NM_RCLICK handler may have destroyed the list, so the window is checked before it is
      // used again.
      if (right && IsWindow(hwnd)) {
        POINT screen = info.pt;
        ClientToScreen(hwnd, &screen);
        SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(screen.x, screen.y));
      }
      return 0;
    }
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: {
      LVHITTESTINFO info{};
      info.pt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      HitTest(hwnd, s, info, false);
      if (info.iItem >= 0) ClickSelect(hwnd, s, info.iItem);
      HitTest(hwnd, s, info, true);
      // Clears the pending press so that the release after a double click sends no NM_CLICK.
      s.pressedItem = -2;
      NotifyActivate(hwnd, message == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_RDBLCLK, info.iItem, info.iSubItem, info.pt);
      return 0;
    }
    case WM_GETDLGCODE:
      return WANTS_ARROWS;
    case WM_KEYDOWN: {
      // The arrows, Home, End and the page keys move the focused item and select it.
      int count = static_cast<int>(s.items.size());
      // With no items, every key is ignored.
      if (count == 0) return 0;
      int focus = -1;
      for (int i = 0; i < count; ++i) {
        if (s.items[static_cast<size_t>(i)].state & LVIS_FOCUSED) focus = i;
      }
      int per = std::max(1, CountPerPage(hwnd, s));
      int next = focus;
      switch (wParam) {
        case VK_UP: next = focus < 0 ? 0 : focus - 1; break;
        case VK_DOWN: next = focus + 1; break;
        case VK_HOME: next = 0; break;
        case VK_END: next = count - 1; break;
        case VK_PRIOR: next = focus - per; break;
        // Without a focused item, Page Down goes to the last row of the first page; the clamp
        // below catches any other value out of range.
        case VK_NEXT: next = focus < 0 ? per - 1 : focus + per; break;
        default: return 0;
      }
      next = std::clamp(next, 0, count - 1);
      // A key that leaves the focus on an already selected item changes nothing. Otherwise only
      // the new item stays selected.
      if (next != focus || !(s.items[static_cast<size_t>(next)].state & LVIS_SELECTED)) {
        // The loop checks the item count again because SetState's handlers may delete items.
        for (int i = 0; i < count && static_cast<size_t>(i) < s.items.size(); ++i) {
          if (i != next) SetState(hwnd, s, i, 0, LVIS_SELECTED);
        }
        SetState(hwnd, s, next, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        // Scrolls just far enough to show the new focused row.
        SendMessageA(hwnd, LVM_ENSUREVISIBLE, static_cast<WPARAM>(next), FALSE);
      }
      return 0;
    }
    case WM_CONTEXTMENU:
      if (HWND parent = GetParent(hwnd)) return SendMessageA(parent, WM_CONTEXTMENU, wParam, lParam);
      return 0;
    case WM_MOUSEWHEEL: {
      // Three rows per wheel notch. For example, +120 gives -3 (up) and -240 gives +6; a delta
      // smaller than one notch gives 0, since integer division truncates.
      int rows = -GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3;
      ScrollToTop(hwnd, s, s.top + rows);
      return 0;
    }
    case WM_VSCROLL: {
      const int per = std::max(1, CountPerPage(hwnd, s));
      switch (LOWORD(wParam)) {
        case SB_LINEUP: ScrollToTop(hwnd, s, s.top - 1); break;
        case SB_LINEDOWN: ScrollToTop(hwnd, s, s.top + 1); break;
        case SB_PAGEUP: ScrollToTop(hwnd, s, s.top - per); break;
        case SB_PAGEDOWN: ScrollToTop(hwnd, s, s.top + per); break;
        case SB_TOP: ScrollToTop(hwnd, s, 0); break;
        // The item count is past every valid top; ScrollToTop clamps it to the last page.
        case SB_BOTTOM: ScrollToTop(hwnd, s, static_cast<int>(s.items.size())); break;
        case SB_THUMBTRACK:
        // The thumb position arrives in the 16-bit HIWORD, which limits dragging to 65535 rows.
        case SB_THUMBPOSITION: ScrollToTop(hwnd, s, static_cast<int>(HIWORD(wParam))); break;
        default: break;
      }
      return 0;
    }
    case WM_HSCROLL: {
      RECT client;
      GetClientRect(hwnd, &client);
      // A line is as wide as a character of the list's font is on average.
      const int line = 8;
      // A page is the client width, but never less than a line.
      const int page = std::max<int>(line, client.right);
      switch (LOWORD(wParam)) {
        case SB_LINELEFT: ScrollToLeft(hwnd, s, s.left - line); break;
        case SB_LINERIGHT: ScrollToLeft(hwnd, s, s.left + line); break;
        case SB_PAGELEFT: ScrollToLeft(hwnd, s, s.left - page); break;
        case SB_PAGERIGHT: ScrollToLeft(hwnd, s, s.left + page); break;
        case SB_LEFT: ScrollToLeft(hwnd, s, 0); break;
        // More than can be scrolled; ClampLeft stops at the last position.
        case SB_RIGHT: ScrollToLeft(hwnd, s, ContentWidth(s)); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: ScrollToLeft(hwnd, s, static_cast<int>(HIWORD(wParam))); break;
        default: break;
      }
      return 0;
    }
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      // Only the header's own notifications are handled; all others are answered with 0.
      if (!hdr || hdr->hwndFrom != s.header) return 0;
      auto* nm = reinterpret_cast<NMHEADERA*>(lParam);
      // A divider drag changes the column's width here, so later drawing and hit tests follow the
      // header.
      if ((hdr->code == HDN_ITEMCHANGEDA || hdr->code == HDN_ITEMCHANGEDW) && nm->iItem >= 0 &&
          static_cast<size_t>(nm->iItem) < s.columns.size() && nm->pitem && (nm->pitem->mask & HDI_WIDTH)) {
        s.columns[static_cast<size_t>(nm->iItem)].width = nm->pitem->cxy;
        UpdateScrollBars(hwnd, s);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      if (hdr->code == HDN_ITEMCLICKA || hdr->code == HDN_ITEMCLICKW) {
        NMLISTVIEW lv{};
        lv.iItem = -1;
        // The clicked column is reported in iSubItem, with iItem -1.
        lv.iSubItem = nm->iItem;
        Notify(hwnd, &lv.hdr, LVN_COLUMNCLICK);
      }
      HWND parent = GetParent(hwnd);
      // Every header notification also goes to the parent, and its answer returns to the header.
      return parent ? SendMessageA(parent, WM_NOTIFY, wParam, lParam) : 0;
    }
    case WM_DRAWITEM:
      // The header's owner-drawn items: the list's owner draws them.
      if (HWND parent = GetParent(hwnd)) return SendMessageA(parent, WM_DRAWITEM, wParam, lParam);
      return FALSE;
    case LVM_GETHEADER:
      return reinterpret_cast<LRESULT>(s.header);
    case LVM_SETIMAGELIST: {
      HIMAGELIST list = reinterpret_cast<HIMAGELIST>(lParam);
      // Any wParam other than small or state selects the normal list, which is stored but never
      // drawn.
      HIMAGELIST* slot = wParam == LVSIL_SMALL ? &s.small : wParam == LVSIL_STATE ? &s.stateList : &s.normal;
      HIMAGELIST old = *slot;
      *slot = list;
      // A new small image list may change the row height and icon width, so both the cache and the
      // scroll bars are renewed.
      s.rowHeight = 0;
      UpdateScrollBars(hwnd, s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(wParam == LVSIL_SMALL ? s.small : wParam == LVSIL_STATE ? s.stateList : s.normal);
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD old = s.exStyle;
      // wParam 0 means all bits. For example, mask LVS_EX_GRIDLINES with lParam 0 turns off only
      // the grid lines. The old styles are returned.
      DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFF;
      s.exStyle = (s.exStyle & ~mask) | (static_cast<DWORD>(lParam) & mask);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return s.exStyle;
    case LVM_SETBKCOLOR:
    case LVM_SETTEXTCOLOR:
    case LVM_SETTEXTBKCOLOR: {
      COLORREF& slot = message == LVM_SETBKCOLOR ? s.bk : message == LVM_SETTEXTCOLOR ? s.text : s.textBk;
      slot = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETBKCOLOR:
      return Resolve(s.bk, COLOR_WINDOW);
    case LVM_GETTEXTCOLOR:
      return Resolve(s.text, COLOR_WINDOWTEXT);
    case LVM_GETTEXTBKCOLOR:
      return Resolve(s.textBk, COLOR_WINDOW);
    case LVM_GETITEMRECT:
    case LVM_GETSUBITEMRECT: {
      auto* rc = reinterpret_cast<RECT*>(lParam);
      if (!rc || wParam >= s.items.size()) return FALSE;
      // LVM_GETSUBITEMRECT takes the sub-item in rc->top; both messages take the LVIR_ code in
      // rc->left.
      int sub = message == LVM_GETSUBITEMRECT ? rc->top : 0;
      if (sub < 0 || (sub > 0 && static_cast<size_t>(sub) >= s.columns.size())) return FALSE;
      *rc = PartRect(hwnd, s, static_cast<int>(wParam), sub, rc->left);
      return TRUE;
    }
    case LVM_GETITEMPOSITION: {
      auto* pt = reinterpret_cast<POINT*>(lParam);
      if (!pt || wParam >= s.items.size()) return FALSE;
      RECT rc = RowRect(hwnd, s, static_cast<int>(wParam));
      *pt = POINT{rc.left, rc.top};
      return TRUE;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
      auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
      // Returns the hit item, or -1; the flags and sub-item are written into info.
      if (!info) return -1;
      HitTest(hwnd, s, *info, message == LVM_SUBITEMHITTEST);
      return info->iItem;
    }
    case LVM_ENSUREVISIBLE: {
      int index = static_cast<int>(wParam);
      if (index < 0 || static_cast<size_t>(index) >= s.items.size()) return FALSE;
      int per = std::max(1, CountPerPage(hwnd, s));
      int top = s.top;
      if (index < top) top = index;
      else if (index >= top + per) top = index - per + 1;
      ScrollToTop(hwnd, s, top);
      return TRUE;
    }
    case LVM_GETTOPINDEX:
      return s.top;
    case LVM_GETCOUNTPERPAGE:
      return CountPerPage(hwnd, s);
    case LVM_SCROLL: {
      int dy = static_cast<int>(lParam);
      int h = RowHeight(hwnd, s);
      // Whole rows: a partial row counts as one in the direction of the scroll; the columns move
      // by pixels.
      ScrollToLeft(hwnd, s, s.left + static_cast<int>(wParam));
      // dy is in pixels, rounded away from zero to whole rows. For example, with 16-pixel rows, 20
      // gives 2 rows and -1 gives -1.
      ScrollToTop(hwnd, s, s.top + (dy >= 0 ? (dy + h - 1) / h : -((-dy + h - 1) / h)));
      return TRUE;
    }
    case LVM_REDRAWITEMS:
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

}  // namespace

namespace platform {

// Registers the tooltip class; RegisterCommonControlClasses calls it once.
void RegisterTooltipClass();

void RegisterCommonControlClasses() {
  // The function-local static runs the lambda once, on the first call only; later calls only read
  // it.
  static bool done = [] {
    WNDCLASSA wc{};
    // CS_DBLCLKS is what brings the double-click messages that NM_DBLCLK depends on.
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = ListViewProc;
    // One pointer-sized slot at offset 0 holds the ListState.
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = WC_LISTVIEWA;
    RegisterClassA(&wc);
    RegisterHeaderClass();
    RegisterTooltipClass();
    return true;
  }();
  (void)done;
}

}  // namespace platform

void InitCommonControls() { platform::RegisterCommonControlClasses(); }

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  // A structure of the wrong size is refused. The class flags are not read: every class is
  // registered.
  if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
  platform::RegisterCommonControlClasses();
  return TRUE;
}
