// The application of every mahjong game: the table's view mode, the playing test that asks the
// table, sounds that respect the silence setting, the resynchronisation of the table after a
// failed request, and the setters that hand the table's sizes to the seat painter, the game
// description and the table at once. The game's own application supplies the members.
#pragma once

#include <functional>

#include "framework/app/GameApp.h"
#include "framework/app/PaneHooks.h"
#include "mahjong/rules/GameInfo.h"
#include "mahjong/protocol/MJGameConnection.h"
#include "mahjong/app/SeatPainter.h"
#include "mahjong/scene/MJTableSceneBase.h"
#include "mahjong/scene/TableModel.h"

#define LIST_BACK_COLOR 0xFFFFF0

class CMJGameApp : public CGameApp {
 public:
  CMJGameApp(LPCTSTR gameCode, int defaultPort, int versionMajor, int versionMinor);

  BOOL InitInstance() override;
  int IsPlaying() override;
  int PlaySound(int soundId, int flags) override;
  int GetMaxChairCount() override { return 8; }

  // The members; the game's application gives them.
  virtual CGameInfo* GetGameInfo() { return nullptr; }
  virtual CSeatPainter* GetSeatPainter() { return nullptr; }
  virtual CMJTableModel* GetTableModel() { return nullptr; }
  virtual CMJGameConnection* GetMJConnection() { return nullptr; }
  // The scene that the GDI-drawn table view paints with; none in a game whose table the
  // engine draws.
  virtual CMJTableSceneBase* GetTableScene() { return nullptr; }
  // The table's view mode, the scene's: 2, the engine-drawn table, unless a scene that draws
  // itself with GDI says otherwise.
  virtual int GetSceneViewMode();
  // The hall's details of a player (a player record of `length` bytes), shown on the player card.
  virtual void ShowPlayerCard(const BYTE* record, size_t length) {}
  // The play settings dialog.
  virtual void ShowOptions() {}

  // Called by the connection when a measured game request failed on a live connection.
  virtual void OnRequestFailed();
  // Called by the notification sink when it refused a notification that moves the table's play
  // on: the table missed what the server said, so on a live connection its data is asked for
  // again, as after a failed request.
  void OnTableNotificationRefused(int code);
  // The table again from the stored table data, and the server told that the player is back,
  // unless he only watches the hand: an onlooker, or a player who sits it out.
  virtual void RebuildTable();
  // Whether the player sits out the hand under way: he came to his chair while it ran, another
  // player (a computer player) plays it to its end, and he follows it as an onlooker of his
  // chair does. The game's application knows; by default nobody does.
  virtual int SitsOutHand() const { return 0; }
  virtual void ShowTimedBox(LPCSTR text, int seconds, int style);

  void SetPlayerCount(int n);
  void SetTableSeats(int n);
  void SetTableWord3(int n);
  void SetViewMode(int mode);
  int GetViewMode() const { return m_viewMode; }
  COLORREF GetListBackColor() const { return LIST_BACK_COLOR; }

  // How the resynchronisation waits between its attempts (tests replace it).
  void SetSleep(std::function<void(DWORD)> sleep) { m_sleep = std::move(sleep); }
  // How the resynchronisation sends its request: by default in place; the table gives a runner
  // that keeps drawing while the request waits.
  void SetRequestRunner(std::function<int(const std::function<int()>&)> runner) { m_runner = std::move(runner); }

 private:
  // The resynchronisation: up to three requests for the table's data, then the table rebuilt,
  // or the box and the end of the game. `why` goes to the log.
  void ResyncTable(const char* why);

  int m_viewMode = 1;
  std::function<void(DWORD)> m_sleep;
  std::function<int(const std::function<int()>&)> m_runner;
};

// The main window's table pane, or null when there is no main window (or it has no table pane):
// the table reaches the pane's clock and its not-started kick through it.
CTablePaneHooks* GetMainTableView();
