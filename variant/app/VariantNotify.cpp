#include "variant/app/VariantNotify.h"

#include "framework/protocol/BodyReader.h"
#include "mahjong/protocol/MahjongNotifyCodes.h"
#include "variant/rules/SettlementSheet.h"

namespace {
// Where the chair stands in the seated player's record and in the departure notice.
constexpr size_t SEATED_CHAIR_OFFSET = 16;
constexpr size_t LEFT_CHAIR_OFFSET = 4;
}  // namespace

int CVariantNotify::OnNotify(int code, const BYTE* data, size_t length) {
  if (data == nullptr) length = 0;
  switch (code) {
    case NTF_LEAVE_REQUEST: m_dialogs.OnLeaveRequest(data, length); return 1;
    case NTF_LEAVE_REPLY: m_dialogs.OnLeaveReply(data, length); return 1;
    case NTF_TICKET_COUNT: m_dialogs.OnTicketCount(data, length); return 1;
    case NTF_TICKETS_WON: m_dialogs.OnTicketsWon(data, length); return 1;
    case NTF_EXCHANGE_RESULT: m_dialogs.OnExchangeResult(data, length); return 1;
    case NTF_PRIZE_PAGE: m_dialogs.OnPrizePage(data, length); return 1;
    case NTF_ACTIVITY_OPEN: m_dialogs.OnActivityOpen(data, length); return 1;
    default: return CMJGameNotify::OnNotify(code, data, length);
  }
}

void CVariantNotify::OnWaitForTable(const BYTE* data, size_t length) {
  if (!m_scene.waitForTable) {
    CMJGameNotify::OnWaitForTable(data, length);
    return;
  }
  m_scene.waitForTable();
}

void CVariantNotify::OnNewHand(const BYTE* data, size_t length) { CMJGameNotify::OnNewHand(data, length); }

void CVariantNotify::SceneResetRound() {
  // The activity is asked for until it is known, and an onlooker's settlement of the last hand
  // goes; then the scene clears the table and deals.
  m_dialogs.OnNewHand();
  if (m_scene.resetRound) {
    m_scene.resetRound();
  } else {
    CMJGameNotify::SceneResetRound();
  }
}

void CVariantNotify::SceneHandResult(const BYTE* data, size_t length) {
  if (m_scene.handResult) {
    m_scene.handResult(data, length);
  } else {
    CMJGameNotify::SceneHandResult(data, length);
  }
}

void CVariantNotify::OnPlayerBackOrLeft(const BYTE* data, size_t length) {
  // This rule set's lines replace the mahjong layer's; they and the absent marks belong to the
  // table scene.
  if (m_scene.systemChat) {
    m_scene.systemChat(data, length);
  } else {
    m_host.Log("player back or left: no table to tell");
  }
}

void CVariantNotify::OnHandResult(const BYTE* data, size_t length) {
  CMJGameNotify::OnHandResult(data, length);
  if (data == nullptr || length < SETTLEMENT_RECORD_SIZE) return;
  // A hand that another played in the own chair leaves the player nothing to settle.
  if (m_host.SitsOutHand() != 0) return;
  // The settlement shows the result as the game description stored it (entries included).
  const uint8_t* stored = m_info.GetRoundResult();
  const size_t size = m_info.GetRoundResultSize();
  if (stored == nullptr || size < SETTLEMENT_RECORD_SIZE) return;
  m_dialogs.ShowSettlement(stored, SETTLEMENT_RECORD_SIZE, stored + SETTLEMENT_RECORD_SIZE, size - SETTLEMENT_RECORD_SIZE);
}

void CVariantNotify::OnPlayerSeated(const BYTE* data, size_t length) {
  CMJGameNotify::OnPlayerSeated(data, length);
  CBodyReader body(data, length);
  if (m_scene.playerSeated && body.Has(SEATED_CHAIR_OFFSET + 4)) m_scene.playerSeated(body.Int(SEATED_CHAIR_OFFSET));
}

void CVariantNotify::OnWatchedPlayerLeft(const BYTE* data, size_t length) {
  CMJGameNotify::OnWatchedPlayerLeft(data, length);
  CBodyReader body(data, length);
  if (m_scene.playerLeft && body.Has(LEFT_CHAIR_OFFSET + 4)) m_scene.playerLeft(body.Int(LEFT_CHAIR_OFFSET));
}

void CVariantNotify::OnRandomSeated(const BYTE* data, size_t length) {
  CMJGameNotify::OnRandomSeated(data, length);
  if (m_scene.randomSeated) m_scene.randomSeated();
}
