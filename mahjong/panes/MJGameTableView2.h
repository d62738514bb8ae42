// The table pane of the main frame's splitter: a view that carries the engine host view (the
// table scene's own window) over its whole client area, and the table-view operations the
// framework calls: a player taking or leaving a seat changes his name plate (and the advert-bet
// pane's rows when the frame has one), and a reset stops the one-second clock.
#pragma once

#include "framework/panes/KickCountdown.h"
#include "framework/app/PaneHooks.h"
#include "mahjong/panes/XYGameTableView.h"
#include "mahjong/app/SeatPainter.h"
#include "platform/mfc/DocView.h"
#include "platform/mfc/GdiObject.h"

class CMJGameTableView2 : public CView, public CTablePaneHooks {
  DECLARE_DYNCREATE(CMJGameTableView2)

 public:
  CMJGameTableView2();
  ~CMJGameTableView2() override;

  CXYGameTableView& Host() { return m_host; }
  // The table scene the host view runs (null before it is attached).
  GameBase* GetScene() const { return m_host.Game(); }
  // Key messages go to the engine's window and no further, so that no dialog navigation of the
  // frame takes them from the table.
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // The players were seated anew by the system: the seat records are taken again, and the
  // advert-bet pane, when the frame has one, reloads its players.
  void OnRandomSeated(const BYTE* data, size_t length) override { NotifyAdvertPane(); }
  virtual void NotifyAdvertPane();
  // The view's two fonts: the buttons' face and the large one.
  virtual void CreateFonts();
  CFont& ButtonFont() { return m_buttonFont; }
  CFont& LargeFont() { return m_largeFont; }
  // Binds the table scene to the host view.
  int AttachGame(GameBase* game) { return m_host.AttachGame(game); }

  // The shared table-view operations.
  virtual CSeatPainter* GetSeatPainter();
  void ResetTable() override;
  virtual int CallSceneHook48() { return 0; }
  void OnPlayerSeated(const PlayerRecord& seat) override;
  void OnPlayerLeft(const PlayerRecord& record) override;
  UINT GetClockTimerId() const override { return m_host.GetClockTimerId(); }
  // The not-started kick of this pane (the framework's table pane count-down).
  void InitKickCountdown() override { m_kick.Init(); }
  UINT SetKickTimer() override { return m_kick.Set(); }
  void KillKickTimer() override { m_kick.Kill(); }
  void ClearKickTimerId() override { m_kick.ClearTimerId(); }
  int GetWidth() const override { return m_host.GetWidth(); }
  int GetHeight() const override { return m_host.GetHeight(); }
  // The engine view's skin step: the table is drawn again with the new skin.
  virtual int ReloadSkin();

 protected:
  void OnDraw(CDC* pDC) override {}
  // The name plate of the record's side, then the advert-bet pane's rows; the pane's answer.
  int ShowSeatName(const PlayerRecord& record, bool seated);

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC) { return TRUE; }
  afx_msg void OnDestroy();
  // The table was entered: the host view starts the table.
  afx_msg LRESULT OnPaneUpdate(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  CXYGameTableView m_host;
  CKickCountdown m_kick;
  CFont m_buttonFont;
  CFont m_largeFont;
};
