#include "variant/app/VariantApp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/base/EngineUtil.h"
#include "framework/shared/SharedHelpers.h"
#include "image/RasterScreenshot.h"
#include "mahjong/rules/GameInfo.h"
#include "mahjong/scene/TableDump.h"
#include "net/NetLog.h"
#include "platform/kernel/Profile.h"
#include "platform/user/GdiPlus.h"
#include "framework/panes/AdvertView.h"
#include "mahjong/panes/AdvertBetView.h"
#include "mahjong/panes/MJGameChatView.h"
#include "mahjong/panes/MJGameTableView.h"
#include "variant/panes/AdHistoryView.h"
#include "variant/dialogs/GameOptionsDlg.h"
#include "variant/panes/PlayerView.h"
#include "framework/app/GameFrameWnd.h"
#include "framework/panes/GameFormView.h"
#include "platform/mfc/DocView.h"
#include "variant/app/VariantFrame.h"

void CVariantNotifyHost::AppendChat(const std::string& line) { m_app.AddChatText(line.c_str()); }
void CVariantNotifyHost::MarkSeatStarted(int chair) {
  m_app.Painter().MarkSeatStarted(chair);
  // The player who started shows his ready icon at his seat until the hand is dealt.
  if (auto* frame = dynamic_cast<CVariantFrame*>(m_app.GetGameFrame())) {
    if (CVariantTableScene* scene = frame->Scene()) scene->ShowReadyIcon(chair);
  }
}
void CVariantNotifyHost::StartSeatsForNewHand() { m_app.Painter().OnNewHand(); }
int CVariantNotifyHost::IsPlaying() { return m_app.IsPlaying(); }
int CVariantNotifyHost::GetViewMode() { return m_app.GetViewMode(); }
void CVariantNotifyHost::RelayoutTableControls() {
  if (CMJGameTableView* view = CMJGameTableView::FromMainWindow()) view->RelayoutScene();
}
int CVariantNotifyHost::RejectsSeeHandRequests() { return m_app.IsRejectKanPaiAsk(); }
int CVariantNotifyHost::IsUnwelcome(int userId) { return m_app.IsUnwelcome(userId); }
std::string CVariantNotifyHost::GetSeatDisplayName(int chair) {
  return static_cast<LPCSTR>(m_app.GetSeatPlayerDisplayName(chair));
}
int CVariantNotifyHost::GetOwnUserId() { return m_app.GetUserID(); }
int CVariantNotifyHost::IsLookOn() { return m_app.IsLookOn(); }
int CVariantNotifyHost::SitsOutHand() { return m_app.SitsOutHand(); }
void CVariantNotifyHost::Log(const std::string& line) { LogPrintf("%s", line.c_str()); }

namespace {
CVariantFrame* VariantFrameOf(CVariantApp& app) { return dynamic_cast<CVariantFrame*>(app.GetGameFrame()); }
CXYGameTableView* TableViewOf(CVariantApp& app) {
  CVariantFrame* frame = VariantFrameOf(app);
  return frame != nullptr ? frame->TableView() : nullptr;
}
}  // namespace

void CVariantNotifyHost::RestartCountdown() {
  if (CXYGameTableView* view = TableViewOf(m_app)) view->RestartClockTimer();
}

void CVariantNotifyHost::StopCountdown() {
  if (CXYGameTableView* view = TableViewOf(m_app)) view->StopClockTimer();
}

void CVariantNotifyHost::ShowWaitingForTable() {
  CVariantFrame* frame = VariantFrameOf(m_app);
  if (CVariantTableScene* scene = frame != nullptr ? frame->Scene() : nullptr) scene->ShowWaitingForTable();
}

void CVariantNotifyHost::ShowDeparture(const std::string& text) {
  CWnd* main = AfxGetMainWnd();
  if (main == nullptr || main->GetSafeHwnd() == nullptr) return;
  ::SetForegroundWindow(main->GetSafeHwnd());
  // Dismissing the box, or its count-down running out, closes the main window.
  m_app.ShowMessageModeless(text.c_str(), "确定", "取消", 30, BOX_STYLE_INFO_CANCEL);
}

void CVariantNotifyHost::OnConnectionBroken() {
  CWnd* main = AfxGetMainWnd();
  HWND window = main != nullptr ? main->GetSafeHwnd() : nullptr;
  m_app.ReportExitToHall(reinterpret_cast<WPARAM>(window));
  // A plain modal box without a count-down: the game is over whatever the player does, and the
  // window stays until he has read why.
  AfxMessageBox("网络连接中断，请重新登录大厅", MB_OK);
  // The box may have outlived the window (the hall went meanwhile).
  if (window != nullptr && ::IsWindow(window)) ::DestroyWindow(window);
}

void CVariantNotifyHost::TableNotificationRefused(int code) { m_app.OnTableNotificationRefused(code); }

// The panes of the main frame that the notifications reach.
namespace {
CMainFrame* MainFrameOf(CVariantApp& app) { return dynamic_cast<CMainFrame*>(app.GetGameFrame()); }
}  // namespace

void CVariantNotifyHost::SetAdvertUrl(const std::string& url) {
  m_url = url;
  CMainFrame* frame = MainFrameOf(m_app);
  CAdHistoryView* board = frame != nullptr ? frame->GetHistoryView() : nullptr;
  if (board == nullptr || board->GetSafeHwnd() == nullptr || url.empty()) return;
  auto copy = std::make_unique<char[]>(url.size() + 2);
  std::memcpy(copy.get(), url.c_str(), url.size() + 1);
  if (board->PostMessage(WM_ADVERT_URL, reinterpret_cast<WPARAM>(copy.get()), 0)) copy.release();
}

void CVariantNotifyHost::RefreshRanking() {
  CMainFrame* frame = MainFrameOf(m_app);
  CAdHistoryView* board = frame != nullptr ? frame->GetHistoryView() : nullptr;
  if (board != nullptr && board->GetWeb().GetSafeHwnd() != nullptr) board->GetWeb().ClickElementByText("刷新排名");
}

void CVariantNotifyHost::UpdateScoreCells(const BYTE* record, size_t length) {
  CMainFrame* frame = MainFrameOf(m_app);
  if (CPlayerView* players = frame != nullptr ? frame->GetPlayerListPane() : nullptr) {
    players->UpdateScoreCells(record, length);
  }
  // Each seat's silver of the hand goes onto the record board, beside its chair's name.
  if (CAdHistoryView* board = frame != nullptr ? frame->GetHistoryView() : nullptr) {
    for (int chair = 0; chair < RECORD_BOARD_CHAIRS; ++chair) {
      board->AddRound(chair, m_app.Info().ResultWord(RoundResultLayout::SILVER + 4 * static_cast<size_t>(chair)));
    }
  }
}

void CVariantNotifyHost::ShowSeeHandPopup(int userId) {
  CMainFrame* frame = MainFrameOf(m_app);
  if (CPlayerView* players = frame != nullptr ? frame->GetPlayerListPane() : nullptr) players->ShowRequestPopup(userId);
}

void CVariantNotifyHost::AddLookCardsLine(const BYTE* body, size_t length) {
  CMainFrame* frame = MainFrameOf(m_app);
  if (auto* chat = frame != nullptr ? dynamic_cast<CMJGameChatView*>(frame->GetChatView()) : nullptr) {
    chat->AddLookCardsLine(body, length);
  }
}

void CVariantNotifyHost::AddGameStartedLine(const BYTE* body, size_t length) {
  CMainFrame* frame = MainFrameOf(m_app);
  if (auto* chat = frame != nullptr ? dynamic_cast<CMJGameChatView*>(frame->GetChatView()) : nullptr) {
    chat->AddGameStartedLine(body, length);
  }
}

int CVariantNotifyHost::HasMainWindow() {
  CWnd* main = AfxGetMainWnd();
  return main != nullptr && main->GetSafeHwnd() != nullptr ? 1 : 0;
}

void CVariantNotifyHost::MovedToTableAdvertView(const BYTE*, size_t) {
  CMainFrame* frame = MainFrameOf(m_app);
  if (frame == nullptr) return;
  if (auto* bet = dynamic_cast<CAdvertBetView*>(frame->GetAdvertView())) bet->ReloadPlayers();
}

void CVariantApp::Effects::Log(const std::string& line) { LogPrintf("%s", line.c_str()); }

CVariantApp::CVariantApp() : CMJGameApp("Pxqd", 31380, 2, 0), m_connection(nullptr, 0, 0, 0) {
  JoinMembers();
  // GDI+ draws the prize pop-up's picture. It is started once, for the life of the process, and
  // never shut down: the pop-up may come at any time until the process ends. Without it the
  // pop-up shows its form without the picture.
  Gdiplus::GdiplusStartupInput input;
  input.GdiplusVersion = 1;
  input.SuppressBackgroundThread = FALSE;
  input.DebugEventCallback = nullptr;
  if (Gdiplus::GdiplusStartup(&m_gdiplusToken, &input, nullptr) != Gdiplus::Ok) m_gdiplusToken = 0;
}

CVariantApp::~CVariantApp() = default;

void CVariantApp::JoinMembers() {
  CMJGameConnection::Hooks hooks;
  hooks.onRequestFailed = [this] {
    // The table and the game description belong to the UI thread.
    if (m_uiThread != 0 && GetCurrentThreadId() != m_uiThread) {
      m_resyncWanted = true;
      return;
    }
    OnRequestFailed();
  };
  hooks.postLocalNotice = [this](int code, const BYTE* body, size_t length) {
    m_localNotices.PostLocalNotice(code, body, length);
  };
  m_connection.SetHooks(hooks);
  m_gameInfo.SetNameSource([this](int chair) { return std::string(static_cast<LPCSTR>(GetSeatPlayerName(chair))); });
  CSeatPainter::Hooks seats;
  seats.seat = [this](int chair, SeatPlayer* out) {
    if (chair < 0 || chair >= SEAT_COUNT) return false;
    const PlayerRecord* r = Tables().Seat(chair);
    if (r == nullptr || r->userId == 0) return false;
    out->userId = r->userId;
    out->gender = r->value68;  // the player record's word at byte 68
    out->name = r->name;
    return true;
  };
  seats.programFolder = [this] { return std::string(static_cast<LPCSTR>(GetModuleFolder())); };
  m_seatPainter.SetHooks(seats);
  // A long run names a file in PXQD_TABLE_DUMP: the table's line at the end of every hand goes
  // there, to be held against the server's record of the hand.
  if (const char* dump = std::getenv("PXQD_TABLE_DUMP"); dump != nullptr && *dump != '\0') {
    m_notifySink.SetHandEndWatch([this, path = std::string(dump)] {
      // Only a hand this client followed from its deal or a resync has a table to compare, and
      // only one it played: a hand it sat out shows another player's tiles hidden.
      if (!m_table.IsPlaying() || m_scene.SitsOut()) return;
      if (!CTableDump::Append(path, CTableDump::Format(m_table, m_gameInfo))) LogPrintf("table dump: cannot write %s", path.c_str());
    });
  }
  JoinDialogs();
}

void CVariantApp::JoinDialogs() {
  CTableDialogs::Hooks d;
  d.leave = LeaveTableOf(*this);
  d.exchange.context = [this] { return TableRequestContext(*this); };
  d.exchange.ownName = [this] { return std::string(static_cast<LPCSTR>(GetPlayerName(GetUserID()))); };
  d.exchange.submit = [this](const RequestBody& form) { return m_connection.SubmitExchange(form); };
  d.exchange.message = [this](const char* text) {
    int seconds = 10;
    ShowMessageBox(text, "确定", "取消", &seconds, BOX_STYLE_INFO);
  };
  d.exchange.tableViewRect = [this] {
    // The table view's size as the seat layout gives it, where the view stands on the screen.
    POINT origin{0, 0};
    if (auto* frame = dynamic_cast<CVariantFrame*>(GetGameFrame())) {
      if (frame->TableView() != nullptr && frame->TableView()->Window() != nullptr) {
        ::ClientToScreen(frame->TableView()->Window(), &origin);
      }
    }
    return RECT{origin.x, origin.y, origin.x + m_gameInfo.GetTableViewWidth(),
                origin.y + m_gameInfo.GetTableViewHeight()};
  };
  d.ownUserId = [this] { return GetUserID(); };
  d.isLookOn = [this] { return WatchesTable(); };
  d.canLeaveNow = [this] { return m_gameInfo.CanLeaveNow(1) != 0; };
  d.chat = [this](const std::string& line) { AddChatText(line.c_str()); };
  d.showWait = [this](bool show) { ShowWait(EXCHANGE_WAIT_TEXT, show ? TRUE : FALSE); };
  d.requestPrizePage = [this] { return m_connection.RequestPrizePage(); };
  d.queryActivity = [this] { return m_connection.QueryActivity(); };
  m_dialogs.SetHooks(std::move(d));
}

namespace {

// The own chair's word among the four leave-request counters of the table-info record; null for
// a chair outside the table.
uint8_t* OwnCounter(CVariantApp& app) {
  const int chair = app.GetChairNO();
  if (chair < 0 || chair >= 4) return nullptr;
  return app.Info().GetTableInfo() + TableInfoLayout::LEAVE_REQUESTS + 4 * chair;
}

}  // namespace

LeaveTable LeaveTableOf(CVariantApp& app) {
  LeaveTable t;
  t.ownRequests = [&app] {
    int32_t n = 0;
    if (const uint8_t* counter = OwnCounter(app)) std::memcpy(&n, counter, sizeof n);
    return static_cast<int>(n);
  };
  t.countRequest = [&app] {
    if (uint8_t* counter = OwnCounter(app)) {
      int32_t n = 0;
      std::memcpy(&n, counter, sizeof n);
      ++n;
      std::memcpy(counter, &n, sizeof n);
    }
  };
  t.leaveByRequest = [&app] { return app.Info().IsLeaveByRequest() != 0; };
  t.sendRequest = [&app](const std::string& reason) { return app.Connection().SendLeaveRequest(reason); };
  t.sendReply = [&app](int asker, bool agree) { return app.Connection().SendLeaveReply(asker, agree); };
  t.chat = [&app](const std::string& line) { app.AddChatText(line.c_str()); };
  t.playerName = [&app](int userId) { return std::string(static_cast<LPCSTR>(app.GetPlayerName(userId))); };
  t.ownUserId = [&app] { return app.GetUserID(); };
  t.playSound = [&app](int sound) { app.PlaySound(sound, 1); };
  return t;
}

void CVariantApp::LoadSettings() {
  const CString ini = GetGameIniPath();
  m_quickCatch = static_cast<int>(GetPrivateProfileIntA("GAMESET", "QuickCatch", 1, ini));
  m_silence = static_cast<int>(GetPrivateProfileIntA("GAMESET", "Silence", 0, ini));
  m_rejectKanPaiAsk = static_cast<int>(GetPrivateProfileIntA("GAMESET", "RejectKanPaiAsk", 0, ini));
}

void CVariantApp::SaveSettings() {
  const CString ini = GetGameIniPath();
  char value[16];
  std::snprintf(value, sizeof(value), "%d", m_quickCatch);
  WritePrivateProfileStringA("GAMESET", "QuickCatch", value, ini);
  std::snprintf(value, sizeof(value), "%d", m_silence);
  WritePrivateProfileStringA("GAMESET", "Silence", value, ini);
  std::snprintf(value, sizeof(value), "%d", m_rejectKanPaiAsk);
  WritePrivateProfileStringA("GAMESET", "RejectKanPaiAsk", value, ini);
}

void CVariantApp::RunWantedResync() {
  if (!m_resyncWanted.exchange(false)) return;
  OnRequestFailed();
  // A request of the resynchronisation itself that failed asks for nothing more.
  m_resyncWanted = false;
}

void CVariantApp::ConnectLowerLayers() {
  SetEngineMessageBoxHook(nullptr);
  SetEngineMainWindowHook(FrameworkMainWindow);
  SetJpegFileMessageHook(FrameworkNoticeBox);
}

BOOL CVariantApp::InitInstance() {
  m_uiThread = GetCurrentThreadId();
  LoadSettings();
  SetPlayerCount(4);
  m_seatPainter.SetOwnChair(GetChairNO());
  if (!CMJGameApp::InitInstance()) return FALSE;
  m_gameInfo.SetOwnChair(GetChairNO());
  m_table.SetLookOn(IsLookOn() != 0);
  return CreateMainWindow();
}

BOOL CVariantApp::CreateMainWindow() {
  // The frame is the document template's: the framework's skeleton document and view with this
  // game's frame, whose panes take the template's creation context.
  AddDocTemplate(new CSingleDocTemplate(MAIN_FRAME_RESOURCE, RUNTIME_CLASS(CGameDoc), RUNTIME_CLASS(CVariantFrame),
                                        RUNTIME_CLASS(CGameView)));
  // The command line is the hall's launch line, no file to open: the shell command is always a
  // new document, whose frame every pane has its first update in before it shows maximised.
  CCommandLineInfo command;
  ParseCommandLine(command);
  command.m_nShellCommand = CCommandLineInfo::FileNew;
  m_nCmdShow = SW_SHOWMAXIMIZED;
  if (!ProcessShellCommand(command)) return FALSE;
  CWnd* frame = m_pMainWnd;
  if (frame == nullptr || frame->GetSafeHwnd() == nullptr) return FALSE;
  ::SetWindowPos(frame->GetSafeHwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ::SetWindowPos(frame->GetSafeHwnd(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  frame->ShowWindow(SW_SHOWMAXIMIZED);
  frame->UpdateWindow();
  ::SetForegroundWindow(frame->GetSafeHwnd());
  // The room is not known yet (the hall's session data comes later): the title is the game's name.
  frame->SetWindowText(GetGameName());
  RegisterMainWindow(frame->GetSafeHwnd());
  return TRUE;
}

void CVariantApp::ShowOptions() {
  CGameOptionsDlg dialog(m_pMainWnd);
  dialog.silence = m_silence;
  dialog.rejectKanPaiAsk = m_rejectKanPaiAsk;
  dialog.quickCatch = m_quickCatch;
  if (dialog.DoModal() != IDOK) return;
  m_silence = dialog.silence;
  m_rejectKanPaiAsk = dialog.rejectKanPaiAsk;
  m_quickCatch = dialog.quickCatch;
}

int CVariantApp::ExitInstance() {
  SaveSettings();
  return CMJGameApp::ExitInstance();
}
