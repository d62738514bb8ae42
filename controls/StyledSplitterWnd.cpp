/*
 * Adds styled bars to an application-framework splitter window and keeps its panes placed between
 * them. The constructor fixes bars, gaps and borders at 5, 5 and 1 pixels. OnDrawSplitter asks
 * SplitterBarStyle::PlanPart whether the base class draws, this class paints, or both.
 * RecalcLayout sizes the columns and rows through SplitterBarStyle::LayoutRowCol, moves every pane
 * in one deferred batch and then redraws all bars.
 */
#include "controls/StyledSplitterWnd.h"

#include "platform/mfc/DC.h"
#include "platform/user/User.h"

CStyledSplitterWnd::CStyledSplitterWnd()
    : m_barStyle(0), m_color(GetSysColor(COLOR_BTNSHADOW)), m_verticalBar(nullptr), m_horizontalBar(nullptr),
      m_gripper(nullptr) {
  m_cxSplitter = m_cySplitter = 5;
  m_cxSplitterGap = m_cySplitterGap = 5;
  m_cxBorderShare = m_cyBorderShare = 0;
  m_cxBorder = m_cyBorder = 1;
}

CStyledSplitterWnd::~CStyledSplitterWnd() = default;

void CStyledSplitterWnd::OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rect) {
  // The plan depends on the style, the part type and whether a DC exists; a null pDC asks the base
  // class only to invalidate rect.
  SplitterBaseDraw plan = SplitterBarStyle::PlanPart(m_barStyle, static_cast<int>(nType), pDC != nullptr);
  if (plan == SPLIT_DRAW_NOTHING) return;
  if (plan == SPLIT_DRAW_BASE_ONLY || plan == SPLIT_DRAW_BASE_THEN_OWN) CSplitterWnd::OnDrawSplitter(pDC, nType, rect);
  // Own painting needs a DC, so a null pDC stops after the base call.
  if (plan == SPLIT_DRAW_BASE_ONLY || !pDC) return;
  SplitterBarLook look;
  look.style = m_barStyle;
  look.color = m_color;
  look.verticalBar = m_verticalBar;
  look.horizontalBar = m_horizontalBar;
  look.gripper = m_gripper;
  SplitterBarStyle::PaintPart(pDC->GetSafeHdc(), look, static_cast<int>(nType), rect);
}

void CStyledSplitterWnd::RecalcLayout() {
  CRect client;
  GetClientRect(&client);
  // Panes start inside the border: a 200x100 client with border 1 puts the first pane at (1,1).
  client.InflateRect(-m_cxBorder, -m_cyBorder);
  CRect inside;
  GetInsideRect(inside);

  // These calls fill each column's and row's nCurSize from the inside size and the gap, and the
  // loops below read those sizes.
  SplitterBarStyle::LayoutRowCol(m_pColInfo, m_nCols, inside.Width(), m_cxSplitterGap);
  SplitterBarStyle::LayoutRowCol(m_pRowInfo, m_nRows, inside.Height(), m_cySplitterGap);

  // All moves go into one batch so that the panes change together; if a DeferWindowPos fails, the
  // batch becomes null and the remaining moves are skipped.
  HDWP batch = BeginDeferWindowPos(m_nCols * m_nRows);
  int x = client.left;
  for (int col = 0; col < m_nCols; ++col) {
    int cx = m_pColInfo[col].nCurSize;
    int y = client.top;
    for (int row = 0; row < m_nRows; ++row) {
      int cy = m_pRowInfo[row].nCurSize;
      CWnd* pane = GetPane(row, col);
      if (pane && pane->GetSafeHwnd()) {
        CRect wanted(x, y, x + cx, y + cy);
        // Panes with a sunken edge, and nested splitters, reach one pixel under the bars so
        // that their own edges line up with the bars.
        if ((pane->GetExStyle() & WS_EX_CLIENTEDGE) || pane->IsKindOf(RUNTIME_CLASS(CSplitterWnd))) {
          wanted.InflateRect(1, 1);
        }
        CRect now;
        pane->GetWindowRect(&now);
        ScreenToClient(&now);
        // A pane already in place is left out of the batch, so it is not moved again.
        if (!::EqualRect(&now, &wanted) && batch) {
          batch = DeferWindowPos(batch, pane->GetSafeHwnd(), nullptr, wanted.left, wanted.top, wanted.Width(),
                                 wanted.Height(), SWP_NOACTIVATE | SWP_NOZORDER);
        }
      }
      // With rows of 50 and 40 and a gap of 5, row 0 starts at y=1 and row 1 at y=56.
      y += cy + m_cySplitterGap;
    }
    x += cx + m_cxSplitterGap;
  }
  if (batch) EndDeferWindowPos(batch);

  // Passing a null DC redraws the bars by invalidating them, after the panes have moved.
  DrawAllSplitBars(nullptr, client.right, client.bottom);
}
