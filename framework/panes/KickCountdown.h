// The kick of a player who does not start: in a room whose options have bits 6 and 7, entering
// the table gives the player 120 seconds; the start button arms the main frame's timer 1005 with
// them, and a ready request that the server accepts disarms it. When the timer goes off, the main
// frame asks the player to leave and the game ends. Every table pane that the frame may make
// keeps its count-down in one of these.
#pragma once

#include "platform/base/WinTypes.h"

#define KICK_COUNTDOWN_SECONDS 120

class CKickCountdown {
 public:
  // A room whose players are kicked for not starting.
  static bool KickRoom();
  // Entered: the count-down is the room's (0 in any other room).
  void Init();
  // The main frame's timer with the count-down; its id, or 0 when the room kicks nobody, the
  // count-down is 0 or there is no main window. A timer already running is killed first.
  UINT Set();
  // The running timer killed; nothing when none runs.
  void Kill();
  // The timer went off and killed itself.
  void ClearTimerId() { m_timer = 0; }
  UINT TimerId() const { return m_timer; }
  int Seconds() const { return m_seconds; }

 private:
  UINT m_timer = 0;
  int m_seconds = 0;
};
