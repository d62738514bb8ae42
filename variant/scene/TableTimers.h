// The table view's window timers of the table scene: the turn's fallback draw and discard in
// the name of an absent player (started and answered by the turn, CTableTurn), the automatic
// ready request after a settlement, and the end of the look at a sat-out hand's result.
#pragma once

#include <cstdint>

class CTableTimers {
 public:
  static constexpr uintptr_t DRAW_FALLBACK_TIMER = 10;
  static constexpr uintptr_t DISCARD_FALLBACK_TIMER = 11;
  static constexpr uintptr_t AUTO_READY_TIMER = 1003;
  static constexpr unsigned AUTO_READY_MS = 15000;
  // The end of a hand that the player sat out stays on the table as long as a settlement
  // counts down (ten seconds) before the table is cleared for his first own hand.
  static constexpr uintptr_t RESULT_LOOK_TIMER = 1004;
  static constexpr unsigned RESULT_LOOK_MS = 10000;
};
