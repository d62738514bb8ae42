// This game's main frame with its table: the main frame's panes, and the application's table
// scene, which it binds to the table pane, to the player's turn and to the table's dialogs when
// it is created. The table pane starts the table at the framework's pane update (sent once the
// table has been entered), and the frame starts the table's clock then.
#pragma once

#include <memory>

#include "mahjong/panes/XYGameTableView.h"
#include "mahjong/scene/SceneRequests.h"
#include "variant/app/MainFrame.h"
#include "variant/scene/RequestWait.h"
#include "variant/scene/TableStepRecorder.h"
#include "variant/scene/TableTurn.h"
#include "variant/scene/VariantTableScene.h"

class CVariantFrame : public CMainFrame {
  DECLARE_DYNCREATE(CVariantFrame)

 public:
  // The table's logical size.
  static constexpr int TABLE_WIDTH = 1024;
  static constexpr int TABLE_HEIGHT = 768;
  // A headless client gives each hand's settlement this many ticks of its countdown clock
  // (PXQD_HEADLESS_TICK_MS, a second by default) before it closes it and gets ready again.
  static constexpr UINT HEADLESS_SETTLEMENT_TICKS = 3;
  // The start button's sound once the ready request went out, and the box that ends the game
  // when it failed.
  static constexpr int SOUND_START = 29010;
  static constexpr int SOUND_START_FLAGS = 5;
  static constexpr int START_FAILED_BOX_SECONDS = 30;

  CVariantFrame();
  ~CVariantFrame() override;

  CXYGameTableView* TableView() { return m_view; }
  CVariantTableScene* Scene() { return m_scene; }
  CTableTurn* Turn() { return m_turn.get(); }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg LRESULT OnPaneUpdate(WPARAM wParam, LPARAM lParam);
  // A frame that only draws: while a request or the resynchronisation waits.
  void DrawOnlyFrame();
  // A table dialog came or went: a line beside the table's steps when they are recorded.
  void RecordDialog(const char* dialog, bool open);
  // The hall's details of a player: the player card.
  afx_msg LRESULT OnPlayerDetails(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  // The recorder outlives the scene that writes to it.
  std::unique_ptr<CTableStepRecorder> m_steps;
  // The table pane's engine host view; the pane owns it.
  CXYGameTableView* m_view = nullptr;
  // The application's table scene, attached to the table pane while the frame lives.
  CVariantTableScene* m_scene = nullptr;
  std::unique_ptr<CSceneRequests> m_requests;
  CRequestWait m_wait;
  std::unique_ptr<CTableTurn> m_turn;
  // PXQD_HEADLESS_HANDS: the hands to play in managed play before the summary and the exit.
  int m_headlessHands = 0;
};
