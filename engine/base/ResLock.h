// The lock that the resource manager and the text font each keep: a critical section with a held
// counter. It stands apart from both so that the font, which the manager owns, need not see the
// manager.
#pragma once

#include "platform/kernel/Sync.h"

struct ResLock {
  CRITICAL_SECTION section;
  int held;
};
