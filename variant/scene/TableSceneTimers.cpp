// The table scene's window timers: the one-second clock, the turn's fallback timers, the
// automatic ready request and the end of the look at a sat-out hand's result.
#include "variant/scene/VariantTableScene.h"

#include "variant/scene/TableTurn.h"

void CVariantTableScene::StartAutoReady() {
  if (m_hooks.setTimer) m_hooks.setTimer(CTableTimers::AUTO_READY_TIMER, CTableTimers::AUTO_READY_MS);
}

void CVariantTableScene::OnTimer(uintptr_t timerId) {
  if (m_bars.OnTimer(timerId)) return;
  // The turn's timers act on the hand: a replacement still on its way comes in first.
  if (timerId == CLOCK_TIMER || timerId == CTableTimers::DRAW_FALLBACK_TIMER ||
      timerId == CTableTimers::DISCARD_FALLBACK_TIMER)
    FlushReplacement();
  switch (timerId) {
    case CTableTimers::DRAW_FALLBACK_TIMER:
    case CTableTimers::DISCARD_FALLBACK_TIMER:
      // The turn that started the timer decides and sends the draw or the discard; the timers
      // keep running until a notification of the table stops them.
      if (m_turn != nullptr) m_turn->OnTurnTimer(static_cast<int>(timerId));
      return;
    case CTableTimers::AUTO_READY_TIMER:
      if (m_hooks.killTimer) m_hooks.killTimer(CTableTimers::AUTO_READY_TIMER);
      if (m_hooks.autoReady) m_hooks.autoReady();
      return;
    case CTableTimers::RESULT_LOOK_TIMER:
      EndResultLook();
      return;
    default:
      break;
  }
  // The one-second clock: the turn counts down, and asks the server to move a stalled turn.
  if (timerId == CLOCK_TIMER && m_turn != nullptr) m_turn->OnClockTick();
}
