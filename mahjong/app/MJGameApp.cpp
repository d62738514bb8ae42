#include "mahjong/app/MJGameApp.h"

#include <cstdio>

#include "framework/app/GameFrameWnd.h"
#include "framework/shared/SharedHelpers.h"
#include "mahjong/app/TableResync.h"
#include "net/NetLog.h"
#include "platform/kernel/Kernel.h"

CMJGameApp::CMJGameApp(LPCTSTR gameCode, int defaultPort, int versionMajor, int versionMinor)
    : CGameApp(gameCode, defaultPort, versionMajor, versionMinor), m_sleep([](DWORD ms) { Sleep(ms); }) {}

BOOL CMJGameApp::InitInstance() {
  SetViewMode(GetSceneViewMode());
  return CGameApp::InitInstance();
}

int CMJGameApp::GetSceneViewMode() {
  CMJTableSceneBase* scene = GetTableScene();
  return scene != nullptr ? scene->GetViewMode() : VIEW_MODE_ENGINE;
}

int CMJGameApp::IsPlaying() {
  if (m_viewMode == 1) return CGameApp::IsPlaying();
  CMJTableModel* model = GetTableModel();
  return (model != nullptr && model->IsPlaying() == 1) ? 1 : 0;
}

int CMJGameApp::PlaySound(int soundId, int flags) {
  if (int silence = IsSilence()) return silence;
  PlayResourceSoundEx(soundId, static_cast<UINT>(flags));
  return 0;
}

void CMJGameApp::ShowTimedBox(LPCSTR text, int seconds, int style) {
  int remaining = seconds;
  ShowMessageBox(text, "确定", "取消", &remaining, style);
}

void CMJGameApp::RebuildTable() {
  if (CMJTableModel* model = GetTableModel()) model->RebuildFromGameInfo();
  if (CSeatPainter* painter = GetSeatPainter()) painter->Refresh();
  // The player is back in the hand he plays, as when he enters it again. A player who sits the
  // hand out never played it and is not back in it: the server keeps that hand for the one who
  // plays it and would refuse the return. He asked for the table's data, and that is all the
  // server hears of him, as of an onlooker.
  if (CMJGameConnection* connection = GetMJConnection(); connection != nullptr && !IsLookOn() && !SitsOutHand())
    connection->SendReturnToGame(1);
}

void CMJGameApp::OnRequestFailed() { ResyncTable("a game request failed"); }

void CMJGameApp::OnTableNotificationRefused(int code) {
  CMJGameConnection* connection = GetMJConnection();
  // A connection that is gone answers nothing: the lost connection's own path ends the game.
  if (connection == nullptr || !connection->IsConnected()) return;
  char why[64];
  std::snprintf(why, sizeof why, "a table notification %d was refused", code);
  ResyncTable(why);
}

void CMJGameApp::ResyncTable(const char* why) {
  CMJGameConnection* connection = GetMJConnection();
  if (connection == nullptr) return;
  CTableResync::Steps steps;
  steps.getGameData = [this, connection] {
    auto request = [connection] {
      connection->MarkNextReply();
      return connection->GetGameData();
    };
    return m_runner ? m_runner(request) : request();
  };
  steps.sleep = m_sleep;
  steps.rebuild = [this] {
    LogPrintf("the table was rebuilt from the server's data");
    RebuildTable();
  };
  steps.giveUp = [this, connection] {
    LogPrintf("the table's data did not come: the game ends");
    // The game is over once the box shows. The connection goes before it rather than after it:
    // the box's loop runs the table's timers and managed play, whose requests into a server that
    // does not answer would each wait out their own time-out, far past the resync's bound.
    const bool mainWindow = m_pMainWnd != nullptr;
    CGameFrameWnd* frame = mainWindow ? GetGameFrame() : nullptr;
    const LONG run = connection->GetConnectionId();
    if (mainWindow) CloseConnection();
    // What the connection read before it closed still waits for the window, and the server may
    // well have closed the table behind the notification that started this resync: that is why
    // its data did not come. Those notifications are taken before the box: a table closed ends
    // the game with its own box, which names who left and closes the window when it goes, and
    // the box below, which would blame the player's network, is not shown over it.
    if (frame != nullptr) {
      const BOOL tableWasOpen = frame->IsTableOpen();
      frame->TakeEndedRunNotifications(run);
      if (tableWasOpen && !frame->IsTableOpen()) return;
    }
    ShowTimedBox("您的网络出现了异常，请重新登录大厅。", 10, 0x41);
    if (mainWindow && m_pMainWnd != nullptr) m_pMainWnd->PostMessage(WM_CLOSE, 0, 0);
  };
  // One resync at a time: a request that fails inside the rebuild does not start another.
  static thread_local CTableResync* running = nullptr;
  if (running != nullptr) return;
  CTableResync resync(steps);
  running = &resync;
  LogPrintf("%s: the table's data is asked for again", why);
  resync.Run();
  running = nullptr;
}

void CMJGameApp::SetPlayerCount(int n) {
  if (CSeatPainter* p = GetSeatPainter()) p->SetPlayerCount(n);
  if (CGameInfo* g = GetGameInfo()) g->SetPlayerCount(n);
}

void CMJGameApp::SetTableSeats(int n) {
  if (CSeatPainter* p = GetSeatPainter()) p->SetTableSeats(n);
  if (CGameInfo* g = GetGameInfo()) g->SetTableSeats(n);
}

void CMJGameApp::SetTableWord3(int n) {
  if (CSeatPainter* p = GetSeatPainter()) p->SetThirdTableWord(n);
  if (CGameInfo* g = GetGameInfo()) g->SetThirdTableWord(n);
}

void CMJGameApp::SetViewMode(int mode) {
  if (CSeatPainter* p = GetSeatPainter()) p->SetViewMode(mode);
  if (CGameInfo* g = GetGameInfo()) g->SetViewMode(mode);
  m_viewMode = mode;
}

CTablePaneHooks* GetMainTableView() {
  CGameApp* app = GetGameApp();
  if (app == nullptr || AfxGetMainWnd() == nullptr) return nullptr;
  CGameFrameWnd* frame = app->GetGameFrame();
  return frame != nullptr ? frame->GetTableView() : nullptr;
}
