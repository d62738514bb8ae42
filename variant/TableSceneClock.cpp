// The table scene's turn clock: its picture with the hand and the countdown's digits, or a
// plain box with a mark on the side in turn.
#include "variant/VariantTableScene.h"

#include <array>
#include <cstdio>
#include <memory>

#include "engine/ApplyCallbacks.h"
#include "engine/PlaneEntity.h"
#include "mahjong/TurnClock.h"
#include "variant/TableScenePlain.h"

using namespace PlainBoard;

namespace {

// The positions the clock hand still has to show on one turn of it, shared by the copies of the
// step command that the turn raises (one copy per step); a step shows the first position left
// and crosses it off. The ticket tells a turn that a later one replaced.
class ClockSteps : public EventObject {
 public:
  ClockSteps(int ticket, std::shared_ptr<std::array<int, CLOCK_STEP_LIST>> steps)
      : ticket(ticket), steps(std::move(steps)) {}
  EventObject* Clone() const override { return new ClockSteps(ticket, steps); }
  const int ticket;
  const std::shared_ptr<std::array<int, CLOCK_STEP_LIST>> steps;
};

}  // namespace

void CVariantTableScene::KV_MoveClockHand(int from, int to) {
  m_stale = true;
  if (from == to) return;
  if (to % 2 != 0) Log("KV_MoveClockHand()ERROR,nEnd%2==1");
  TurnClock& clock = m_model.Clock();
  auto steps = std::make_shared<std::array<int, CLOCK_STEP_LIST>>();
  const int n = ClockHandSteps(from, to, steps->data());
  // The hand turns from where the last turn left it; a turn still on its way is replaced.
  if (!m_handMoving) clock.handPos = from;
  m_handMoving = true;
  ++m_clockTicket;
  if (n == 0) return;
  if (m_board == nullptr) {
    // Without a running table there is nothing to watch: the hand is there at once.
    clock.handPos = (*steps)[static_cast<size_t>(n - 1)];
    return;
  }
  // One engine task raises the step command every 100 ms, once per position.
  ApplyParams p;
  ApplyParams::Init(&p, CLOCK_STEP_MS, CMD_CLOCK_STEP, new ClockSteps(m_clockTicket, steps), 0);
  p.valueA = static_cast<uint32_t>(n);
  ApplyRecord record{0, p, &ApplyRepeatEvent, 0, 0, 0, APPLY_MODE_DEFAULT};
  if (AddApplyWithParams(record) == 0) {
    delete p.completion.object;
    clock.handPos = (*steps)[static_cast<size_t>(n - 1)];
  }
}

bool CVariantTableScene::OnClockCommand(const Event& event) {
  if (event.code != CMD_CLOCK_STEP) return false;
  const auto* step = dynamic_cast<const ClockSteps*>(event.object);
  // A step of a turn that a later one replaced, or of the last hand, shows nothing.
  if (step != nullptr && (step->ticket != m_clockTicket || !m_handMoving)) return true;
  KV_Moveing(step != nullptr && step->steps ? step->steps->data() : nullptr);
  return true;
}

void CVariantTableScene::KV_Moveing(int* steps) {
  if (steps == nullptr) {
    Log("一个错误的数据KV_Moveing");
    return;
  }
  for (int i = 0; i < CLOCK_STEP_LIST; ++i) {
    int& position = steps[i];
    if (position < 0 || position > 8) continue;
    m_model.Clock().handPos = position == 8 ? 0 : position;
    position = -1;
    m_stale = true;
    break;
  }
}

void CVariantTableScene::ResetClockHand() {
  m_handMoving = false;
  ++m_clockTicket;
  m_stale = true;
}

int CVariantTableScene::ClockHandShown() const {
  // Until the hand first turns in a hand it points where the turn is.
  const TurnClock& c = m_model.Clock();
  return (m_handMoving ? c.handPos : c.pointTo) & 7;
}

void CVariantTableScene::DrawClock() {
  const int cx = m_width / 2, cy = m_height / 2;
  FillRect(cx - 50, cy - 34, 100, 68, CLOCK_BOX);
  const TurnClock& c = m_model.Clock();
  // The mark on the edge of the side whose turn it is.
  const int side = c.pointTo / 2;
  switch (side) {
    case SIDE_OWN: FillRect(cx - 50, cy + 28, 100, 6, CLOCK_MARK); break;
    case SIDE_TOP: FillRect(cx - 50, cy - 34, 100, 6, CLOCK_MARK); break;
    case SIDE_LEFT: FillRect(cx - 50, cy - 34, 6, 68, CLOCK_MARK); break;
    default: FillRect(cx + 44, cy - 34, 6, 68, CLOCK_MARK); break;
  }
  if (m_model.IsPlaying()) {
    char text[64];
    std::snprintf(text, sizeof text, "<color=65535;size=24>%02d", c.remainingSeconds < 0 ? 0 : c.remainingSeconds % 100);
    PlaneEntity::DrawText(m_board, cx - 14, cy - 12, text);
  }
}

void CVariantTableScene::DrawClockPicture() {
  // The clock stands on the table once play starts (the countdown's first start), not while the
  // hand is still being dealt.
  const TurnClock& c = m_model.Clock();
  if (!c.clockShown || !m_model.IsPlaying() || m_handStart) return;
  // The clock's square sits 10 pixels inside the centre's left edge, halfway down it; the hand
  // and the two digits of the countdown lie on the face.
  const RECT clock = m_metrics.GetClockRect();
  const int left = clock.left;
  const int top = clock.top;
  const uint32_t board = m_board->GetId();
  auto draw = [&](int picture, int sx, int x, int y, int w, int h) {
    const uint32_t id = m_pictures.Id(picture);
    if (id == 0) return;
    DrawPlane(board, x + w / 2, y + h / 2, w, h, ResourceFrame{id, sx, 0, w, h, nullptr}, 0.0, 1.0,
              CTilePictureSet::KEY);
  };
  draw(TPIC_CLOCK, 0, left, top, 65, 65);
  draw(TPIC_CLOCK_HAND, ClockHandShown() * 56, left + c.handOffsetX, top + c.handOffsetY, 56, 56);
  if (!c.digitsShown) return;
  const int seconds = c.remainingSeconds < 0 ? 0 : c.remainingSeconds % 100;
  draw(TPIC_CLOCK_DIGITS, (seconds / 10) * 8, left + c.digitsX, top + c.digitsY, 8, 17);
  draw(TPIC_CLOCK_DIGITS, (seconds % 10) * 8, left + c.digitsX + 8, top + c.digitsY, 8, 17);
}
