// The resynchronisation of the table after a measured game request failed on a live connection:
// the table data is asked for up to three times, three seconds apart; with it the table is
// rebuilt, and without it the player is told to log in again and the window closes. A server
// that closed the table answers no ask for its data: the closed table, read before the asks and
// still queued for the window, is then taken first, and its own box ends the game instead.
//
// Notifications that arrived while the failed request waited are still queued for the window
// when the table has been rebuilt, and the rebuilt table already holds the play they describe.
// The table data request is therefore a marked one: the connection counts its reply as it takes
// it, so the frame can tell the notifications read before that reply from those read after it.
// Of the earlier ones the game's sink skips only what the data holds (the play on the table) and
// acts on the rest (the table closed, results, chat and system lines, leave requests); the later
// ones, which the data does not hold yet, are played as they come.
#pragma once

#include <functional>

#include "platform/base/WinTypes.h"

class CTableResync {
 public:
  struct Steps {
    std::function<int()> getGameData;       // 1 when the table data arrived and was stored
    std::function<void(DWORD)> sleep;       // waits between the attempts
    std::function<void()> rebuild;          // the table again from the stored data
    std::function<void()> giveUp;           // the box and the end of the window
  };
  static constexpr int ATTEMPTS = 3;
  static constexpr DWORD PAUSE_MS = 3000;

  explicit CTableResync(Steps steps) : m_steps(std::move(steps)) {}

  // 1 when the table was rebuilt. A request that fails inside the rebuild does not start a
  // second resync on top of the running one.
  int Run();
  bool IsRunning() const { return m_running; }

 private:
  Steps m_steps;
  bool m_running = false;
};
