// The table view's window timers of the table scene: the turn's fallback draw and discard in
// the name of an absent player (started and answered by the turn, CTableTurn), and the automatic
// ready request after a settlement.
#pragma once

#include <cstdint>

class CTableTimers {
 public:
  static constexpr uintptr_t DRAW_FALLBACK_TIMER = 10;
  static constexpr uintptr_t DISCARD_FALLBACK_TIMER = 11;
  static constexpr uintptr_t AUTO_READY_TIMER = 1003;
  static constexpr unsigned AUTO_READY_MS = 15000;
};
