/*
 * Caches one clock reading per frame, taken from the tick count or from an installed source.
 */
#include "engine/base/EngineClock.h"

#include "platform/kernel/Time.h"

namespace {

uint32_t TickCountClock() { return GetTickCount(); }

EngineClockSource g_source = TickCountClock;
uint32_t g_now = 0;

}  // namespace

uint32_t UpdateEngineClock() {
  g_now = g_source();
  return g_now;
}

uint32_t GetEngineTime() { return g_now; }

int GetEngineClockMode() { return 1; }

void SetEngineClockSource(EngineClockSource source) {
  // A null source falls back to the tick count, so g_source is never null.
  g_source = source ? source : TickCountClock;
}
