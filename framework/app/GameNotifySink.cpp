/*
 * Turns the framework's notification bodies into changes to the app's state and the frame's panes.
 * OnNotify first refuses any body shorter than NotifyMinimumLength gives for its code, then sends
 * it to one handler. Each handler reads fields at fixed offsets through CBodyReader and passes the
 * body on to whichever of the table, player and chat panes the frame gives at that moment. A
 * missing frame or pane is skipped. Handlers that end the table show a modeless box through
 * ShowEndingBox, and OnNotifyAfterGameEnd decides which late notifications still run once the
 * client has ended the game.
 */
#include "framework/app/GameNotifySink.h"

#include <string>

#include "framework/protocol/BodyReader.h"
#include "framework/app/GameApp.h"
#include "framework/app/GameConnection.h"
#include "framework/app/GameFrameWnd.h"
#include "framework/hall/HallRecords.h"
#include "framework/protocol/NotifyBodies.h"
#include "framework/shared/SharedHelpers.h"
#include "net/NetLog.h"

namespace {

// Null when there is no app or it has no frame yet, so each pane getter below can be called at any
// time.
CGameFrameWnd* Frame() {
  CGameApp* app = GetGameApp();
  return app != nullptr ? app->GetGameFrame() : nullptr;
}

// Each getter asks the frame again instead of caching, so a pane the frame stops giving is seen at
// once; a null result makes the caller skip that pane.
CTablePaneHooks* Table() { return Frame() != nullptr ? Frame()->GetTableView() : nullptr; }
CChatPaneHooks* Chat() { return Frame() != nullptr ? Frame()->GetChatView() : nullptr; }
CPlayerPaneHooks* Players() { return Frame() != nullptr ? Frame()->GetPlayerView() : nullptr; }

// Sound played only when the called player is the local user.
constexpr int SOUND_CALLED = 29012;

}  // namespace

// Returns 1 only when a handler ran; 0 means the body was too short or the code is not one of the
// framework's, which a game layer's sink can test.
int CGameNotifySink::OnNotify(int code, const BYTE* data, size_t length) {
  // A null body counts as empty, so it passes only for a code whose minimum length is 0.
  if (data == nullptr) length = 0;
  const size_t needed = NotifyMinimumLength(code);
  // Checking before dispatch lets each handler read its fixed offsets up to the code's minimum
  // length without its own check: a 10-byte body for a code needing 32 is logged, returns 0 and
  // changes nothing.
  if (length < needed) {
    LogPrintf("notification %d refused: %u of %u bytes", code, static_cast<unsigned>(length),
              static_cast<unsigned>(needed));
    return 0;
  }
  switch (code) {
    case NOTIFY_SYSTEM_TEXT: OnSystemText(data, length); break;
    case NOTIFY_PLAYER_CALLED: OnPlayerCalled(data, length); break;
    case NOTIFY_CHAT_MESSAGE: OnChatMessage(data, length); break;
    case NOTIFY_TABLE_CLOSED: OnTableClosed(data, length); break;
    // Goes through the virtual OnWatchedPlayerLeft, so a game layer can add to the leave handling
    // and still reach OnPlayerLeft.
    case NOTIFY_PLAYER_LEFT: OnWatchedPlayerLeft(data, length); break;
    case NOTIFY_PLAYER_SEATED: OnPlayerSeated(data, length); break;
    case NOTIFY_ONLOOKER_LEFT: OnOnlookerLeft(data, length); break;
    case NOTIFY_HALL_FORWARD: OnHallForward(data, length); break;
    case NOTIFY_RANDOM_SEATED: OnRandomSeated(data, length); break;
    case NOTIFY_PLAYERS_UPDATED: OnPlayersUpdated(data, length); break;
    case NOTIFY_SILVER_SHORT: OnSilverShort(data, length); break;
    case NOTIFY_SCORE_SHORT: OnScoreShort(data, length); break;
    case NOTIFY_SCORE_OVER_LIMIT: OnScoreOverLimit(data, length); break;
    case NOTIFY_PLAYER_ROUNDS_OVER: OnPlayerRoundsOverLimit(data, length); break;
    case NOTIFY_TABLE_ROUNDS_OVER: OnTableRoundsOverLimit(data, length); break;
    case NOTIFY_OUTSIDE_OPEN_HOURS: OnOutsideOpenHours(data, length); break;
    case NOTIFY_SERVER_MESSAGE: OnServerMessage(data, length); break;
    case NOTIFY_CHAT_NOTICE: OnChatNotice(data, length); break;
    case NOTIFY_ROUND_RESULTS: OnRoundResults(data, length); break;
    case NOTIFY_BASE_SILVER: OnBaseSilverNotice(data, length); break;
    case NOTIFY_CLOTHING_CHANGED: OnClothingChanged(data, length); break;
    case NOTIFY_MEMBER_CHANGED: OnMemberChanged(data, length); break;
    case NOTIFY_MOVED_TO_TABLE: OnMovedToTable(data, length); break;
    case NOTIFY_AMULET_USED: OnAmuletUsed(data, length); break;
    case NOTIFY_NAMES_CHANGED: OnNamesChanged(data, length); break;
    case NOTIFY_TABLE_NOTICE: OnTableNotice211920(data, length); break;
    case NOTIFY_LOTTERY_STATE: OnLotteryState(data, length); break;
    case NOTIFY_LOTTERY_STATE2: OnLotteryState2(data, length); break;
    case NOTIFY_LOTTERY_DRAW: OnLotteryDraw(data, length); break;
    case NOTIFY_LOTTERY_BROADCAST: OnLotteryBroadcast(data, length); break;
    // Codes not listed here return 0 without a log line.
    default: return 0;
  }
  return 1;
}

int CGameNotifySink::OnNotifyAfterGameEnd(int code, const BYTE* data, size_t length) {
  // With no frame the table counts as open, so a table-closed notification still runs.
  const bool tableOpen = Frame() == nullptr || Frame()->IsTableOpen();
  // Routed through OnNotify so the length check still applies. Once OnTableClosed has marked the
  // table closed, a later copy is dropped here instead of resetting the pane and closing the
  // connection a second time.
  if (code == NOTIFY_TABLE_CLOSED && tableOpen) return OnNotify(code, data, length);
  LogPrintf("notification %d dropped: the game had ended before it was taken", code);
  return 0;
}

void CGameNotifySink::ShowEndingBox(const char* text, int seconds, int extraHeight) {
  // Without a main window no box is shown, and the caller's notification is otherwise already
  // handled.
  if (AfxGetMainWnd() == nullptr) return;
  BoxOptions options;
  options.extraHeight = extraHeight;
  GetGameApp()->ShowMessageModeless(text, "确定", "取消", seconds, BOX_STYLE_INFO_CANCEL, options);
}

void CGameNotifySink::OnSystemText(const BYTE* data, size_t length) {
  if (Table()) Table()->OnSystemText(data, length);
  if (Players()) Players()->OnSystemText(data, length);
  if (Chat()) Chat()->OnSystemText(data, length);
}

// The chat pane always gets the call; the sound depends on the user id at offset 16.
void CGameNotifySink::OnPlayerCalled(const BYTE* data, size_t length) {
  if (Chat()) Chat()->OnPlayerCalled(data, length);
  CGameApp* app = GetGameApp();
  if (CBodyReader(data, length).Int(16) == app->GetUserID()) app->PlaySound(SOUND_CALLED, 1);
}

void CGameNotifySink::OnChatMessage(const BYTE* data, size_t length) {
  if (Chat()) Chat()->OnChatLine(data, length);
}

void CGameNotifySink::OnChatNotice(const BYTE* data, size_t length) {
  if (Chat()) Chat()->OnChatNotice(data, length);
}

void CGameNotifySink::OnTableClosed(const BYTE* data, size_t length) {
  // The order matters: the table is marked closed first, which makes OnNotifyAfterGameEnd drop
  // later copies, then the pane is reset and the wait display hidden before the connection closes.
  CGameApp* app = GetGameApp();
  LogPrintf("the server closed the table: the game ends");
  if (Frame()) Frame()->SetTableOpen(FALSE);
  if (Table()) Table()->ResetTable();
  app->ShowWait(nullptr, FALSE);
  app->CloseConnection();
}

void CGameNotifySink::OnPlayerLeft(const BYTE* data, size_t length) {
  CGameApp* app = GetGameApp();
  // Ignored while the game is being played.
  if (app->IsPlaying()) return;
  CBodyReader body(data, length);
  const int userId = body.Int(0);
  const int chair = body.Int(4);
  PlayerRecord* record = app->FindPlayer(userId);
  // Only a record that still sits at the table (offset 28) and chair (offset 4) named in the body
  // is removed, so a leave for a player who has already moved changes nothing.
  if (record == nullptr || record->tableNo != body.Int(28) || record->chair != chair) return;
  if (Chat()) Chat()->OnPlayerLeft(*record);
  if (Players()) Players()->DeleteRow(*record);
  if (Table()) Table()->OnPlayerLeft(*record);
  // When the local user is looking on at that chair, the box names the departing seat player. The
  // name is read before record->Clear() below, just as the panes read the record before it is
  // cleared.
  if (app->IsLookOn() && app->GetChairNO() == chair) {
    CString text;
    text.Format("%s 已经离开，旁观结束。", static_cast<LPCSTR>(app->GetSeatPlayerDisplayName(chair)));
    ShowEndingBox(text, 30);
  }
  record->Clear();
}

void CGameNotifySink::OnPlayerSeated(const BYTE* data, size_t length) {
  CGameApp* app = GetGameApp();
  if (app->IsPlaying()) return;
  PlayerRecord* seat = app->Tables().SeatFromWire(data, length);
  // A body that SeatFromWire cannot place changes nothing. The portrait is loaded before the panes
  // are told, so they can draw it.
  if (seat == nullptr) return;
  app->LoadPortrait(seat->portraitId);
  if (Chat()) Chat()->OnPlayerEntered(*seat);
  if (Players()) Players()->AddPlayerRow(*seat);
  if (Table()) Table()->OnPlayerSeated(*seat);
}

void CGameNotifySink::OnOnlookerLeft(const BYTE* data, size_t length) {
  PlayerRecord* record = GetGameApp()->FindPlayer(CBodyReader(data, length).Int(0));
  if (record == nullptr) return;
  if (Chat()) Chat()->OnOnlookerLeft(*record);
  // With a player pane the record goes to RemovePlayerRow; only without one is it cleared here.
  if (Players()) {
    Players()->RemovePlayerRow(*record);
  } else {
    record->Clear();
  }
}

void CGameNotifySink::OnHallForward(const BYTE* data, size_t length) {
  CGameApp* app = GetGameApp();
  CWnd* main = AfxGetMainWnd();
  // Posted, not sent, so this thread does not wait for the hall window. wParam carries this
  // process's main window handle (null when there is none), and lParam the int at offset 0.
  PostMessageA(app->GetHallWindow(), WM_HALL_FORWARD_NOTICE,
               reinterpret_cast<WPARAM>(main != nullptr ? main->GetSafeHwnd() : nullptr),
               CBodyReader(data, length).Int(0));
}

void CGameNotifySink::OnRandomSeated(const BYTE* data, size_t length) {
  CGameApp* app = GetGameApp();
  TableDataTail tail;
  // LoadRandomTable also fills tail, which goes to OnRandomSeatedExtra after every pane has
  // reloaded its seats.
  if (!app->Tables().LoadRandomTable(data, length, &tail)) return;
  app->LoadSeatPortraits();
  if (Chat()) Chat()->OnRandomSeated(data, length);
  if (Players()) Players()->ReloadSeats(data, length);
  if (Table()) Table()->OnRandomSeated(data, length);
  OnRandomSeatedExtra(tail.data, tail.length);
}

void CGameNotifySink::OnPlayersUpdated(const BYTE* data, size_t length) {
  // Panes change only when the app accepted the new scores.
  if (!GetGameApp()->Tables().UpdateScores(data, length)) return;
  if (Players()) Players()->UpdateResultCells(data, length);
}

void CGameNotifySink::OnSilverShort(const BYTE* data, size_t length) {
  // The three short and over-limit boxes name the player whose id is at offset 0 and count down 30
  // seconds.
  CString text;
  text.Format("%s的银子不够了，这一桌游戏结束。",
              static_cast<LPCSTR>(GetGameApp()->GetPlayerName(CBodyReader(data, length).Int(0))));
  ShowEndingBox(text, 30);
}

void CGameNotifySink::OnScoreShort(const BYTE* data, size_t length) {
  CString text;
  text.Format("%s的积分不够了，这一桌游戏结束。",
              static_cast<LPCSTR>(GetGameApp()->GetPlayerName(CBodyReader(data, length).Int(0))));
  ShowEndingBox(text, 30);
}

void CGameNotifySink::OnScoreOverLimit(const BYTE* data, size_t length) {
  CString text;
  text.Format("%s的积分超出限制，这一桌游戏结束。",
              static_cast<LPCSTR>(GetGameApp()->GetPlayerName(CBodyReader(data, length).Int(0))));
  ShowEndingBox(text, 30);
}

void CGameNotifySink::OnPlayerRoundsOverLimit(const BYTE* data, size_t length) {
  CBodyReader body(data, length);
  CString text;
  text.Format("%s的总局数超出限制(%d局)，这一桌游戏结束。",
              static_cast<LPCSTR>(GetGameApp()->GetPlayerName(body.Int(0))), body.Int(12));
  ShowEndingBox(text, 30);
}

void CGameNotifySink::OnTableRoundsOverLimit(const BYTE* data, size_t length) {
  CString text;
  text.Format("这一桌的局数超出限制(%d局)，游戏结束。", CBodyReader(data, length).Int(8));
  ShowEndingBox(text, 30);
}

void CGameNotifySink::OnOutsideOpenHours(const BYTE* data, size_t length) {
  int periods = 0;
  std::string text = FormatOpenHoursText(CBodyReader(data, length), &periods);
  // FormatOpenHoursText reports how many periods it listed, and the box grows by ScaleByDpiY(12)
  // for each one: 3 periods add 3 × ScaleByDpiY(12).
  ShowEndingBox(text.c_str(), 60, ScaleByDpiY(12) * periods);
}

void CGameNotifySink::OnServerMessage(const BYTE* data, size_t length) {
  // The text fills the body from offset 8 to its end.
  std::string text = CBodyReader(data, length).Text(8, length - 8 + 1);
  ShowEndingBox(text.c_str(), 60);
}

void CGameNotifySink::OnRoundResults(const BYTE* data, size_t length) {
  CGameApp* app = GetGameApp();
  // The connection is dropped before the results box opens, so nothing more is read for this game.
  if (CGameConnection* connection = app->GetConnection()) connection->Disconnect();
  std::string message;
  std::string link;
  SplitRoundResults(CBodyReader(data, length), &message, &link);
  app->ShowMessageModelessLink(message.c_str(), "查看成绩", "退出", link.c_str(), 1, 60, BOX_STYLE_INFO_CANCEL);
}

void CGameNotifySink::OnBaseSilverNotice(const BYTE* data, size_t length) {
  CBodyReader body(data, length);
  // Ignored when the value at offset 8 is 0 or no user sits at the chair given at offset 4.
  if (body.Int(8) == 0 || GetGameApp()->GetSeatUserID(body.Int(4)) == 0) return;
  if (Players()) Players()->OnBaseSilver(data, length);
  if (Chat()) Chat()->OnBaseSilverNotice(data, length);
  if (Table()) Table()->OnBaseSilverNotice(data, length);
}

void CGameNotifySink::OnClothingChanged(const BYTE* data, size_t length) {
  // Panes change only when the app reports that it stored the change (1); OnMemberChanged keeps
  // the same rule.
  if (GetGameApp()->SetPlayerClothing(data, length) != 1) return;
  if (Table()) Table()->OnClothingChanged(data, length);
  if (Players()) Players()->OnClothingChanged(data, length);
  if (Chat()) Chat()->OnClothingChanged(data, length);
}

void CGameNotifySink::OnMemberChanged(const BYTE* data, size_t length) {
  if (GetGameApp()->SetPlayerMember(data, length) != 1) return;
  if (Table()) Table()->OnMemberChanged(data, length);
  if (Players()) Players()->OnMemberChanged(data, length);
  if (Chat()) Chat()->OnMemberChanged(data, length);
}

void CGameNotifySink::OnMovedToTable(const BYTE* data, size_t length) {
  CGameApp* app = GetGameApp();
  // Ignored while the game is being played. When the moved table does not load, the panes keep
  // their current seats.
  if (app->IsPlaying()) return;
  if (!app->LoadMovedTable(data, length)) return;
  app->LoadSeatPortraits();
  if (Chat()) Chat()->OnMovedToTable(data, length);
  if (Table()) Table()->OnMovedToTable(data, length);
  if (Players()) Players()->ReloadSeats2(data, length);
}

void CGameNotifySink::OnAmuletUsed(const BYTE* data, size_t length) {
  if (Chat()) Chat()->OnAmuletUsed(data, length);
  if (Table()) Table()->OnAmuletUsed(data, length);
}

void CGameNotifySink::OnNamesChanged(const BYTE* data, size_t length) {
  // The app's seat names are updated before the panes, so the panes read the new names.
  GetGameApp()->UpdateSeatNames(data, length);
  if (Chat()) Chat()->OnNamesChanged(data, length);
  if (Table()) Table()->OnNamesChanged(data, length);
}

void CGameNotifySink::OnTableNotice211920(const BYTE* data, size_t length) {
  if (Table()) Table()->OnTableNotice211920(data, length);
}

// Each lottery notification goes to the table, player and chat panes in that order, with the same
// body and no checks of its own.
void CGameNotifySink::OnLotteryState(const BYTE* data, size_t length) {
  if (Table()) Table()->OnLotteryState(data, length);
  if (Players()) Players()->OnLotteryState(data, length);
  if (Chat()) Chat()->OnLotteryState(data, length);
}

void CGameNotifySink::OnLotteryState2(const BYTE* data, size_t length) {
  if (Table()) Table()->OnLotteryState2(data, length);
  if (Players()) Players()->OnLotteryState2(data, length);
  if (Chat()) Chat()->OnLotteryState2(data, length);
}

void CGameNotifySink::OnLotteryDraw(const BYTE* data, size_t length) {
  if (Table()) Table()->OnLotteryDraw(data, length);
  if (Players()) Players()->OnLotteryDraw(data, length);
  if (Chat()) Chat()->OnLotteryDraw(data, length);
}

void CGameNotifySink::OnLotteryBroadcast(const BYTE* data, size_t length) {
  if (Table()) Table()->OnLotteryBroadcast(data, length);
  if (Players()) Players()->OnLotteryBroadcast(data, length);
  if (Chat()) Chat()->OnLotteryBroadcast(data, length);
}
