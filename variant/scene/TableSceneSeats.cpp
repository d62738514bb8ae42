// The table scene's seats between hands: the start button and getting ready, the name plates,
// the banker's coin and the stake, the round's end as the settlement closes, and the players
// who sit down or leave.
#include "variant/scene/VariantTableScene.h"

#include "engine/world/PlaneEntity.h"
#include "framework/app/PlayerTables.h"
#include "mahjong/rules/SeatLayout.h"
#include "variant/scene/TableScenePlain.h"
#include "variant/scene/TableTurn.h"

using namespace PlainBoard;

std::string CVariantTableScene::PlateName(const CPlayerTables& tables, const CSeatLayout& layout, int side) {
  const int chair = layout.SideToChair(side);
  if (chair < 0 || tables.GetSeatUserID(chair) == 0) return std::string();
  return tables.GetSeatPlayerDisplayName(chair);
}

void CVariantTableScene::ShowStartButton(bool show) {
  if (show && IsLookOnNow()) show = false;
  if (show && m_waitingForTable) show = false;
  if (m_startButton != nullptr && (m_startButton->IsVisible() != 0) != show) {
    // It comes back at rest, whatever look its last press left.
    if (show) m_startButton->SetAlpha(0.8)->Refresh();
    ShowControl(m_startControl, show ? 1 : 0);
    InvalidateAll();
  }
}

void CVariantTableScene::PressStart() {
  if (m_startButton == nullptr || !m_startButton->IsVisible()) return;
  ShowStartButton(false);
  if (m_hooks.start && m_hooks.start() == 0) {
    ShowStartButton(true);
    return;
  }
  // Ready for the next hand: the turns the countdown played in the last one no longer count
  // towards managed play, unless managed play is on.
  if (m_turn != nullptr) {
    if (!m_turn->IsManagedPlay()) m_turn->Control().SetTimeOutCount(0);
    m_turn->Control().SetManagedStepTicks(0);
  }
}

void CVariantTableScene::AutoPlay(bool playing) {
  if (playing) {
    // A hand that the player sits out is not his to play.
    if (m_sittingOut) return;
    if (m_turn != nullptr && !m_turn->IsManagedPlay()) m_turn->SetManagedPlay(true);
    return;
  }
  // Ready for the next hand, trying again every two seconds while the server refuses.
  if (m_startButton == nullptr || !m_startButton->IsVisible()) return;
  if (m_hooks.mayGetReady && !m_hooks.mayGetReady()) return;
  const uint32_t now = GetTickCount();
  if (m_autoStarted && now - m_lastAutoStart < 2000) return;
  m_autoStarted = true;
  m_lastAutoStart = now;
  PressStart();
}

void CVariantTableScene::DrawPlates() {
  if (!m_hooks.sideName) return;
  // A seat whose player left while the settlement is open keeps his name as its note.
  std::string notes[SIDE_COUNT];
  for (int chair = 0; chair < SIDE_COUNT; ++chair) {
    if (m_seatNoteSet[chair] == 0) continue;
    const int side = m_hooks.chairToSide ? m_hooks.chairToSide(chair) : chair;
    if (side >= 0 && side < SIDE_COUNT) notes[side] = m_seatNotes[chair];
  }
  for (int side = 0; side < SIDE_COUNT; ++side) {
    std::string name = m_hooks.sideName(side);
    if (name.empty()) name = notes[side];
    m_plateText[side] = name;
    if (name.empty()) {
      // An empty seat's panel goes away.
      if (m_panels.Built()) m_panels.DrawSidePanel(side, name, false, m_metrics);
      continue;
    }
    int x = 0, y = 0;
    bool vertical = false;
    SideOrigin(side, &x, &y, &vertical);
    RECT a{};
    if (UsePictures() && m_metrics.GetHandArea(side, &a)) {
      // Beside the pictured hands: above the own hand and the side hands, below the top one.
      switch (side) {
        case SIDE_OWN: x = a.left, y = a.top - 24; break;
        case SIDE_TOP: x = a.left, y = a.bottom + 4; break;
        case 0: x = a.left + 4, y = a.top - 24; break;
        default: x = a.right - 104, y = a.top - 24; break;
      }
    } else {
      switch (side) {
        case SIDE_OWN: y -= 26; break;
        case SIDE_TOP: y += TILE_H + 8; break;
        case SIDE_LEFT: x += TILE_H + 8, y -= 26; break;
        default: x -= 100, y -= 26; break;
      }
    }
    if (m_panels.Built()) {
      // The name stands on the side's panel, the banker's coin among its icons.
      m_panels.DrawSidePanel(side, name, m_hooks.isStarted && m_hooks.isStarted(side), m_metrics);
      continue;
    }
    FillRect(x - 2, y - 2, 104, 22, 0x102010);
    char text[128];
    std::snprintf(text, sizeof text, "<color=16777215;size=14>%s", name.c_str());
    PlaneEntity::DrawText(m_board, x + 2, y, text);
  }
}

void CVariantTableScene::ShowStakePanel() {
  const CGameInfo& info = m_model.Info();
  // A banker's chair that is no seat of this table marks nobody.
  const int chair = info.GetBankerChair();
  int banker = -1;
  if (chair >= 0 && chair < SIDE_COUNT) banker = m_hooks.chairToSide ? m_hooks.chairToSide(chair) : info.ChairToSide(chair);
  if (banker >= 0 && banker < SIDE_COUNT) m_panels.SetSideIcon(banker, CTableSidePanels::BANKER_ICON);
  m_stake.Show(info);
  m_extras.ShowTreasurePanel(m_pictures.Id(TPIC_LARGE), info.GetJokerTile1(), m_metrics.Metric(METRIC_LARGE_WIDTH),
                             m_metrics.Metric(METRIC_LARGE_HEIGHT));
}

void CVariantTableScene::HideStakePanel() {
  m_stake.Hide();
  if (Entity* treasure = m_extras.TreasurePanel()) ShowEntity(treasure, 0);
}

void CVariantTableScene::SitIn() {
  m_sittingOut = false;
  m_model.SetLookOn(IsLookOnNow());
  // The bars were laid out for a watcher, without the system bar: it comes to its place now. The
  // tiles' bindings and the claim buttons follow on the frame, the turn plays for him again.
  m_bars.Layout(m_metrics);
  m_stale = true;
  Log("the hand that another player played in the own chair is over: the player sits in for the next one");
}

void CVariantTableScene::EndResultLook() {
  if (m_hooks.killTimer) m_hooks.killTimer(CTableTimers::RESULT_LOOK_TIMER);
  if (!m_resultLook) return;
  m_resultLook = false;
  // What a player has once his settlement closed: the table cleared, the win mark gone, the
  // start button. It is the player's first start at this table, so the room's kick count-down
  // runs behind it, as for a player who came between hands.
  OnSettlementClosed();
  if (m_startButton != nullptr && m_startButton->IsVisible() && m_hooks.setKickTimer) m_hooks.setKickTimer();
}

void CVariantTableScene::OnSettlementClosed() {
  if (m_hooks.hasMainWindow && !m_hooks.hasMainWindow()) return;
  if (m_model.IsPlaying()) return;
  if (m_hooks.resetSeats) m_hooks.resetSeats();
  // The table's reset takes the engine's pending entities away: the waiting text goes.
  ProcessPendingIds();
  m_model.ResetTable();
  // The table is cleared for the next hand: the last hand's winner is no longer marked, so the
  // mark stands over neither the start button nor the ready icons of the next hand.
  m_winnerSide = -1;
  m_winMark.Hide();
  HideStakePanel();
  m_panels.ResetSideEffects();
  ResetClockHand();
  m_stale = true;
  if (!IsLookOnNow()) {
    m_bars.ShowOperationBar(false);
    ShowStartButton(true);
  }
  const bool managed = m_hooks.managedOn ? m_hooks.managedOn() : (m_turn != nullptr && m_turn->IsManagedPlay());
  if (managed) m_bars.ToggleManagedPlay();
  if (m_hooks.mustStay && m_hooks.mustStay()) {
    // A player who may not leave yet is made ready by himself, and again in 15 seconds.
    if (m_startButton != nullptr && m_startButton->IsVisible()) PressStart();
    StartAutoReady();
  }
  if (m_hooks.systemSeats && m_hooks.systemSeats()) {
    for (int chair = 0; chair < SIDE_COUNT; ++chair) {
      if (m_seatNoteSet[chair] == 0) continue;
      m_seatNoteSet[chair] = 0;
      m_seatNotes[chair].clear();
      m_stale = true;
      const int side = m_hooks.chairToSide ? m_hooks.chairToSide(chair) : chair;
      if (side >= 0 && side < SIDE_COUNT && m_hooks.setSeatNote) m_hooks.setSeatNote(side, std::string());
    }
  }
}

bool CVariantTableScene::ShowReadyIcon(int chair) {
  if (chair < 0 || chair >= SIDE_COUNT) return false;
  const int side = m_hooks.chairToSide ? m_hooks.chairToSide(chair) : chair;
  return m_extras.ShowReadyIcon(side);
}

void CVariantTableScene::OnPlayerSeated(int chair) {
  if (chair < 0 || chair >= SIDE_COUNT) return;
  if (m_hooks.refillRecordBoard) m_hooks.refillRecordBoard(false);
  ClearSeatNote(chair);
  if (m_hooks.seatsChanged) m_hooks.seatsChanged();
  // The seat's name plate shows the newcomer.
  m_stale = true;
}

void CVariantTableScene::OnPlayerLeft(int chair, const std::string& name) {
  if (chair < 0 || chair >= SIDE_COUNT) return;
  m_extras.SetHoldReadyIcons(true);
  const int side = m_hooks.chairToSide ? m_hooks.chairToSide(chair) : chair;
  if (side >= 0 && side < SIDE_COUNT) {
    m_extras.HideReadyIcon(side);
    // While the settlement is open the leaver's name stays under his seat.
    if (m_hooks.settlementOpen && m_hooks.settlementOpen()) {
      if (m_hooks.setSeatNote) m_hooks.setSeatNote(side, name);
      m_seatNoteSet[chair] = 1;
      m_seatNotes[chair] = name;
    }
  }
  if (m_hooks.refillRecordBoard) m_hooks.refillRecordBoard(false);
  m_stale = true;
}

void CVariantTableScene::OnRandomSeated() {
  if (m_hooks.seatsChanged) m_hooks.seatsChanged();
  if (m_hooks.refillRecordBoard) m_hooks.refillRecordBoard(m_extras.HoldsReadyIcons());
  m_extras.SetHoldReadyIcons(false);
  for (int chair = 0; chair < SIDE_COUNT; ++chair) ClearSeatNote(chair);
  m_stale = true;
}

void CVariantTableScene::ClearReadyIcons() {
  m_extras.HideReadyIcons();
  ShowWaitingForTable();
  for (int chair = 0; chair < SIDE_COUNT; ++chair) ClearSeatNote(chair);
  if (m_hooks.refillRecordBoard) m_hooks.refillRecordBoard(false);
  m_stale = true;
}

std::string CVariantTableScene::PlateText(int side) const {
  return side >= 0 && side < SIDE_COUNT ? m_plateText[side] : std::string();
}

void CVariantTableScene::ClearSeatNote(int chair) {
  m_seatNoteSet[chair] = 0;
  m_seatNotes[chair].clear();
}
