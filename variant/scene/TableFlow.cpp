// The table scene's part in the game's flow: a new hand, a hand's result, a player who drops out
// of a hand or comes back, the banker followed, the wait for a table and the start button with
// the kick count-down behind it.
#include <cstdio>

#include "framework/protocol/BodyReader.h"
#include "mahjong/rules/GameInfo.h"
#include "mahjong/scene/TilePictures.h"
#include "variant/scene/TableTurn.h"
#include "variant/protocol/VariantNotices.h"
#include "variant/scene/VariantTableScene.h"

namespace {
// The follow-banker settlement's sound.
constexpr int SOUND_FOLLOW_BANKER = 29012;
constexpr int SOUND_BESIDE = 0x11;
std::string NameOfChair(int chair, void* context) {
  const auto* hooks = static_cast<const CVariantTableScene::Hooks*>(context);
  return hooks->playerName ? hooks->playerName(chair) : std::string();
}
}  // namespace

bool CVariantTableScene::ResetRound() {
  if (Entity* cursor = m_bars.HandCursor()) ShowEntity(cursor, 0);
  m_extras.HideReadyIcons();
  // The table's reset takes the engine's pending entities away: the waiting text goes.
  ProcessPendingIds();
  const bool dealt = m_model.ResetRound();
  for (int& absent : m_absentFlags) absent = 0;
  // A ready request the last settlement left on its way would come in the middle of this hand.
  if (m_hooks.killTimer) m_hooks.killTimer(CTableTimers::AUTO_READY_TIMER);
  // The look at a sat-out hand's result ends with the next hand, which clears the table itself.
  if (m_resultLook && m_hooks.killTimer) m_hooks.killTimer(CTableTimers::RESULT_LOOK_TIMER);
  m_resultLook = false;
  m_stale = true;
  return dealt;
}

bool CVariantTableScene::OnHandResult(const BYTE* body, size_t length) {
  if (!CMJTableScene::OnHandResult(body, length)) return false;
  const int winner = CBodyReader(body, length).Int(RoundResultLayout::FIRST_SHOWN);
  if (winner != -1) {
    const int side = m_model.Info().IsSeatedChair(winner) ? m_model.Info().ChairToSide(winner) : -1;
    if (side >= 0) {
      PlayActionVoice(side, GetVoiceName(VOICE_HU));
    } else {
      Log("hand result: the winner's chair is no seat at this table");
    }
  }
  if (m_turn != nullptr && m_turn->IsManagedPlay()) m_turn->SetManagedPlay(false);
  if (m_sittingOut && m_hooks.setTimer) {
    // A hand the player sat out has no settlement for him (its amounts are another player's,
    // booked to nobody he knows at the table), but he watched it: its end stays on the table, as
    // long as a settlement would, before the table is cleared for his own first hand.
    m_resultLook = true;
    m_hooks.setTimer(CTableTimers::RESULT_LOOK_TIMER, m_resultLookMs);
  }
  m_stale = true;
  return true;
}

void CVariantTableScene::ShowSystemChat(const BYTE* body, size_t length) {
  PlayerNotice notice;
  if (!ReadPlayerNotice(body, length, &notice)) {
    Log("player back or left: the body is too short");
    return;
  }
  if (notice.kind == PLAYER_FOLLOW_BANKER) {
    PlaySoundResource(SOUND_FOLLOW_BANKER, SOUND_BESIDE);
    const CGameInfo& info = m_model.Info();
    const std::string line =
        FollowBankerLine(info, info.GetBankerChair(), info.GetSilverStake(), NameOfChair, &m_hooks);
    if (line.empty()) {
      Log("follow-banker notice: the banker's chair is no seat at this table");
    } else if (m_hooks.chat) {
      m_hooks.chat(line);
    }
    return;
  }
  if (notice.kind != PLAYER_BACK && notice.kind != PLAYER_DROPPED) return;
  if (!m_model.Info().IsSeatedChair(notice.chair)) {
    Log("player back or left: the chair is no seat at this table");
    return;
  }
  const std::string line =
      ApplyPlayerNotice(notice, m_model.Info(), NameOfChair(notice.chair, &m_hooks), m_absentFlags);
  if (!line.empty() && m_hooks.chat) m_hooks.chat(line);
  m_stale = true;
}

void CVariantTableScene::TakeAbsentFlags() {
  const CGameInfo& info = m_model.Info();
  for (int chair = 0; chair < SIDE_COUNT; ++chair) m_absentFlags[chair] = info.GetAbsentFlag(chair) != 0 ? 1 : 0;
  const int own = info.GetOwnChair();
  if (own >= 0 && own < SIDE_COUNT) m_absentFlags[own] = 0;
}

void CVariantTableScene::ShowWaitingForTable() {
  if (!m_model.IsPlaying()) m_extras.ShowWaitingText();
}

void CVariantTableScene::ShowStartWithKick() {
  ShowStartButton(true);
  if (m_startButton != nullptr && m_startButton->IsVisible() && m_hooks.setKickTimer) m_hooks.setKickTimer();
}
