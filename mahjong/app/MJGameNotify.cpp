/*
 * Routes the mahjong notification codes to handlers that update the game info, the table model and
 * the host, and passes every other code to the framework sink. OnNotify first checks each body's
 * length and treats a null body as empty. A handler that refuses its body logs a line and, for
 * table notifications only, has the host fetch the table's data again. OnNotifyBeforeStateReply
 * filters the same stream first, skipping play that a later table-data reply already holds. The
 * departure and back-or-left texts are built here from fixed offsets in the body.
 */
#include "mahjong/app/MJGameNotify.h"

#include <cstdio>

#include "framework/protocol/BodyReader.h"
#include "mahjong/protocol/MahjongNotifyCodes.h"

namespace {
// The application keeps the advert address in a field of 256 bytes.
constexpr size_t ADVERT_URL_FIELD = 256;

// The play that a table's data holds once it is taken: what it replaces when it came later.
bool IsHeldByTableData(int code) {
  // The skipped set is the play the model takes in OnNotify plus the new hand; a code outside it
  // is acted on even before the reply.
  switch (code) {
    case NTF_NEW_HAND:
    case NTF_TILE_DISCARDED:
    case NTF_HAND_REFRESH:
    case NTF_TILE_DRAWN:
    case NTF_TIME_UP:
    case NTF_PENG_ANNOUNCED:
    case NTF_CHI_ANNOUNCED:
    case NTF_GANG_ANNOUNCED:
    case NTF_PENG_MELD:
    case NTF_CHI_MELD:
    case NTF_GANG_EXPOSED:
    case NTF_GANG_CONCEALED:
    case NTF_GANG_ADDED:
    case NTF_FLOWER_REPLACED: return true;
    default: return false;
  }
}

// Only these codes get the extra log line when the model cannot lay them out; the claim
// announcements do not.
bool IsMeldNotification(int code) {
  return code == NTF_PENG_MELD || code == NTF_CHI_MELD || code == NTF_GANG_EXPOSED ||
         code == NTF_GANG_CONCEALED || code == NTF_GANG_ADDED;
}
}  // namespace

CMJGameNotify::CMJGameNotify(CGameInfo& info, CMJTableModel& model, CMJNotifyHost& host)
    : m_info(info), m_model(model), m_host(host) {}

int CMJGameNotify::OnNotify(int code, const BYTE* data, size_t length) {
  // A null body counts as empty, so the length check below refuses it rather than letting a
  // handler read through null.
  if (data == nullptr) length = 0;
  // Codes whose minimum is 0 skip the check. A short body is refused before any handler reads it,
  // and no state changes.
  if (MinimumNotifyLength(code) > 0 && !IsNotifyBodyLongEnough(code, data, length)) {
    char line[96];
    std::snprintf(line, sizeof(line), "notification %d refused: %u bytes are too few", code,
                  static_cast<unsigned>(length));
    m_host.Log(line);
    RefusedTableNotification(code);
    return 0;
  }
  // Handlers that return nothing count as taken; only the model's handlers can refuse a body.
  bool taken = true;
  switch (code) {
    case NTF_PLAYER_STARTED: OnPlayerStarted(data, length); break;
    case NTF_NEW_HAND: OnNewHand(data, length); break;
    case NTF_HAND_RESULT: OnHandResult(data, length); break;
    case NTF_WAIT_FOR_TABLE: OnWaitForTable(data, length); break;
    case NTF_ADVERT_URL: OnAdvertUrl(data, length); break;
    case NTF_SEE_HAND_REQUEST: OnSeeHandRequest(data, length); break;
    case NTF_HAND_SHOWN: OnHandShown(data, length); break;
    case NTF_TILE_DISCARDED:
      // In view mode 1 the table controls are laid out again, in any other mode the countdown
      // restarts; either happens before the model takes the discard, and even if it refuses it.
      if (m_host.GetViewMode() == 1) {
        m_host.RelayoutTableControls();
      } else {
        m_host.RestartCountdown();
      }
      taken = m_model.OnTileDiscarded(data, length);
      break;
    case NTF_HAND_REFRESH: taken = m_model.OnHandRefresh(data, length); break;
    case NTF_TILE_DRAWN: taken = m_model.OnTileDrawn(data, length); break;
    case NTF_TIME_UP: taken = m_model.OnTimeUp(); break;
    case NTF_PENG_ANNOUNCED: taken = m_model.OnPengAnnounced(data, length); break;
    case NTF_CHI_ANNOUNCED: taken = m_model.OnChiAnnounced(data, length); break;
    case NTF_GANG_ANNOUNCED: taken = m_model.OnGangAnnounced(data, length); break;
    case NTF_PENG_MELD: taken = m_model.OnPengMeld(data, length); break;
    case NTF_CHI_MELD: taken = m_model.OnChiMeld(data, length); break;
    case NTF_GANG_EXPOSED:
    case NTF_GANG_CONCEALED:
    case NTF_GANG_ADDED: taken = m_model.OnGangMeld(code, data, length); break;
    case NTF_FLOWER_REPLACED: taken = m_model.OnFlowerReplaced(data, length); break;
    case NTF_CONNECTION_BROKEN: m_host.OnConnectionBroken(); break;
    case NTF_PLAYER_BACK_OR_LEFT: OnPlayerBackOrLeft(data, length); break;
    // The framework's result is returned as it is and bypasses the refusal handling below.
    default: return CGameNotifySink::OnNotify(code, data, length);
  }
  if (!taken && IsMeldNotification(code)) {
    char line[96];
    std::snprintf(line, sizeof(line), "a meld notification %d could not be laid on the table", code);
    m_host.Log(line);
  }
  // A refusal resyncs the table only when the code is a table notification;
  // RefusedTableNotification filters the rest.
  if (!taken) RefusedTableNotification(code);
  return taken ? 1 : 0;
}

int CMJGameNotify::OnNotifyBeforeStateReply(int code, const BYTE* data, size_t length) {
  // The data was read after the hand's result: a hand running in it is a later one, whose table
  // the old result must not lay open.
  const bool held = IsHeldByTableData(code) || (code == NTF_HAND_RESULT && m_info.IsHandRunning());
  // Anything not held is handled exactly as in the live path, including its length check.
  if (!held) return OnNotify(code, data, length);
  char line[128];
  std::snprintf(line, sizeof(line), "notification %d skipped: the table's data taken after it holds it", code);
  m_host.Log(line);
  // A skipped notification returns 0 but is not treated as a refusal, so no resync starts.
  return 0;
}

void CMJGameNotify::RefusedTableNotification(int code) {
  if (IsTableNotification(code)) m_host.TableNotificationRefused(code);
}

void CMJGameNotify::OnPlayerStarted(const BYTE* data, size_t length) {
  // The chair is read at offset 12. A chair outside the table's seats is logged and dropped
  // without a resync.
  const int chair = CBodyReader(data, length).Int(12);
  if (!m_info.IsSeatedChair(chair)) {
    m_host.Log("player started: the chair is no seat at this table");
    return;
  }
  // The chat names the player by his user id, with his nickname, as the player list knows him.
  m_host.AddGameStartedLine(data, length);
  m_host.MarkSeatStarted(chair);
}

void CMJGameNotify::OnNewHand(const BYTE* data, size_t length) {
  // A record that does not fit the table leaves the old hand in place and asks for the table's
  // data again.
  if (!m_info.CopyTableInfo(data, length)) {
    m_host.Log("new hand refused: the table record does not fit this table");
    RefusedTableNotification(NTF_NEW_HAND);
    return;
  }
  m_host.AppendChat(m_info.FormatRoundResult());
  m_host.StartSeatsForNewHand();
  SceneResetRound();
  // The ranking is refreshed only when an advert address has been set.
  if (!m_host.GetAdvertUrl().empty()) m_host.RefreshRanking();
}

void CMJGameNotify::OnHandResult(const BYTE* data, size_t length) {
  // A negative result means the body is shorter than the entries it announces.
  if (m_info.CopyRoundResult(data, length) < 0) {
    m_host.Log("hand result refused: the body is shorter than the entries it announces");
    RefusedTableNotification(NTF_HAND_RESULT);
    return;
  }
  // The watch runs before the score cells, the countdown and the scene change, while the model
  // still holds the hand as played.
  if (m_handEndWatch) m_handEndWatch();
  // A player who sits the hand out gets no score cells or summary line; the countdown still stops
  // and the scene still shows the result.
  if (m_host.SitsOutHand() == 0) {
    m_host.UpdateScoreCells(data, length);
    m_host.AppendChat(m_info.FormatHandSummary());
  }
  m_host.StopCountdown();
  SceneHandResult(data, length);
  if (!m_host.GetAdvertUrl().empty()) m_host.RefreshRanking();
}

void CMJGameNotify::OnWaitForTable(const BYTE*, size_t) {
  if (!m_host.IsPlaying()) m_host.ShowWaitingForTable();
}

void CMJGameNotify::OnRandomSeatedExtra(const BYTE* tail, size_t length) {
  if (length == 0) return;
  // This tail never passed through OnNotify's check, so it is measured here against the new hand's
  // minimum.
  if (!IsNotifyBodyLongEnough(NTF_NEW_HAND, tail, length)) {
    m_host.Log("random seating: the table record is too short");
    RefusedTableNotification(NTF_NEW_HAND);
    return;
  }
  OnNewHand(tail, length);
}

// The address starts at offset 32 and is read up to the application's 256-byte field.
void CMJGameNotify::OnAdvertUrl(const BYTE* data, size_t length) {
  // The address ends at its terminator, at the end of its field or at the end of the body.
  m_host.SetAdvertUrl(CBodyReader(data, length).Text(32, ADVERT_URL_FIELD));
}

void CMJGameNotify::OnSeeHandRequest(const BYTE* data, size_t length) {
  // The watcher's id is at offset 0; a host that rejects requests, or an unwelcome watcher, gets
  // no popup.
  const int watcher = CBodyReader(data, length).Int(0);
  if (m_host.RejectsSeeHandRequests() || m_host.IsUnwelcome(watcher)) return;
  m_host.ShowSeeHandPopup(watcher);
}

// The user id at offset 16 decides whether the model applies the shown hand. The chat line is
// added in every case.
void CMJGameNotify::OnHandShown(const BYTE* data, size_t length) {
  // A refusal hides the hand only on the onlooker it was meant for.
  if (CBodyReader(data, length).Int(16) == m_host.GetOwnUserId()) m_model.OnShowHand(data, length);
  m_host.AddLookCardsLine(data, length);
}

void CMJGameNotify::OnMovedToTable(const BYTE* data, size_t length) {
  // Between hands only, and only with the window that shows the table.
  if (m_host.IsPlaying() || !m_host.HasMainWindow()) return;
  // The order is the framework's steps first, then the scene's, then the advert view's.
  CGameNotifySink::OnMovedToTable(data, length);
  SceneMovedToTable(data, length);
  m_host.MovedToTableAdvertView(data, length);
}

void CMJGameNotify::OnTableClosed(const BYTE* data, size_t length) {
  CGameNotifySink::OnTableClosed(data, length);
  std::string text = MakeDepartureText(data, length);
  // An empty text means the body was too short, and the game still ends with a text that names no
  // one.
  if (text.empty()) {
    // The connection is closed already: a notice too short to say who left still ends the game,
    // or the player would sit at a table that no longer answers.
    m_host.Log("table closed: the notice is too short to name the player who left");
    text = " 已经离开，游戏结束。";
  }
  m_host.ShowDeparture(text);
}

std::string CMJGameNotify::MakeDepartureText(const BYTE* data, size_t length) {
  CBodyReader r(data, length);
  // The body must hold 28 bytes, since its last field is read at offset 24; a 27-byte body gives
  // "".
  if (!r.Has(28)) return "";
  const int chair = r.Int(4);
  // A chair that is no seat gives an empty name, so the line starts with its space.
  std::string name = m_info.IsSeatedChair(chair) ? m_host.GetSeatDisplayName(chair) : std::string();
  char line[256];
  // A nonzero word at 8 marks a forced quit; the amounts at 24 and 20 are negated, so an Int(24)
  // of -500 prints 500.
  if (r.Int(8) != 0) {
    std::snprintf(line, sizeof(line), "%s 已经强行退出，游戏结束。(扣除%d两,%d分)", name.c_str(), -r.Int(24), -r.Int(20));
  } else {
    std::snprintf(line, sizeof(line), "%s 已经离开，游戏结束。", name.c_str());
  }
  return line;
}

void CMJGameNotify::OnPlayerBackOrLeft(const BYTE* data, size_t length) {
  CBodyReader r(data, length);
  const int chair = r.Int(12);
  if (!m_info.IsSeatedChair(chair)) {
    m_host.Log("player back or left: the chair is no seat at this table");
    return;
  }
  const int kind = r.Int(16);
  // Kind 1 means the player is back and kind 2 means he left; any other kind adds no line.
  const char* format = kind == 1   ? "<c=%d>[系统]<c=%d>%s重新回到了游戏!\r\n"
                       : kind == 2 ? "<c=%d>[系统]<c=%d>%s离开了游戏!\r\n"
                                   : nullptr;
  if (format == nullptr) return;
  char line[256];
  // The name comes from the game info for the chair, not from the body.
  std::snprintf(line, sizeof(line), format, 255, 4953725, m_info.GetSeatPlayerName(chair).c_str());
  m_host.AppendChat(line);
}
