// The mahjong table scene's clock hand: it turns from side to side one position every step,
// on the engine's clock.
#include <array>
#include <memory>

#include "engine/world/ApplyCallbacks.h"
#include "mahjong/rules/TurnClock.h"
#include "mahjong/scene/MJTableScene.h"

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

void CMJTableScene::KV_MoveClockHand(int from, int to) {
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

int CMJTableScene::OnClockCommand(const Event& event) {
  if (event.code != CMD_CLOCK_STEP) return 1;
  const auto* step = dynamic_cast<const ClockSteps*>(event.object);
  // A step of a turn that a later one replaced, or of the last hand, shows nothing.
  if (step != nullptr && (step->ticket != m_clockTicket || !m_handMoving)) return 1;
  KV_Moveing(step != nullptr && step->steps ? step->steps->data() : nullptr);
  return 1;
}

void CMJTableScene::KV_Moveing(int* steps) {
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

void CMJTableScene::ResetClockHand() {
  m_handMoving = false;
  ++m_clockTicket;
  m_stale = true;
}

int CMJTableScene::ClockHandShown() const {
  // Until the hand first turns in a hand it points where the turn is.
  const TurnClock& c = m_model.Clock();
  return (m_handMoving ? c.handPos : c.pointTo) & 7;
}
