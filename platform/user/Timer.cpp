/*
 * Adds, resets or removes timer records in the queue of the thread that owns the window, or of the
 * calling thread for thread timers (null window), under UserLock(). Every change bumps the queue's
 * timerSerial and, once the lock is released, wakes that thread's message waits so it recomputes
 * when its next timer is due.
 */
#include "platform/user/Timer.h"

#include <algorithm>

#include "platform/base/WinError.h"
#include "platform/kernel/KernelObject.h"
#include "platform/user/UserState.h"

using namespace platform;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  UINT_PTR result = 0;
  DWORD owner = 0;
  {
    auto lock = UserLock();
    ThreadQueue* q = nullptr;
    if (hwnd) {
      WindowRecord* w = FindWindowRecord(hwnd);
      q = w ? FindQueue(w->threadId) : nullptr;
      if (!q) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
      }
    } else {
      q = CurrentQueueLocked();
    }
    // An elapse of 0, for example, becomes USER_TIMER_MINIMUM.
    elapse = std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    auto it = std::find_if(q->timers.begin(), q->timers.end(),
                           [&](const TimerRecord& t) { return t.hwnd == hwnd && t.id == id; });
    // A timer with the same window and id is reset in place, not duplicated: new period, procedure
    // and due time, with any unretrieved firing cleared.
    if (it == q->timers.end()) {
      if (!hwnd) {
        // A new thread timer gets an id of its own that no thread timer of this queue uses.
        do {
          // The counter starts at 0x7FF0, so a queue's first thread timer gets 0x7FF1; 0 and ids
          // in use are skipped.
          id = ++q->nextThreadTimerId;
        } while (id == 0 || std::any_of(q->timers.begin(), q->timers.end(),
                                        [&](const TimerRecord& t) { return !t.hwnd && t.id == id; }));
      }
      q->timers.push_back(TimerRecord{});
      it = q->timers.end() - 1;
    }
    it->hwnd = hwnd;
    it->id = id;
    it->elapse = elapse;
    it->proc = proc;
    it->due = MonotonicMs() + elapse;
    it->fired = false;
    ++q->timerSerial;
    owner = q->threadId;
    // A window timer set with id 0 returns 1, because 0 means failure.
    result = (hwnd && id == 0) ? 1 : id;
  }
  // The timers are served by their thread's message waits alone, so only that thread looks
  // again at when its next timer is due.
  NotifyThreadMessageWaiters(owner);
  return result;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  DWORD owner = 0;
  {
    auto lock = UserLock();
    ThreadQueue* q = nullptr;
    if (hwnd) {
      WindowRecord* w = FindWindowRecord(hwnd);
      q = w ? FindQueue(w->threadId) : nullptr;
      if (!q) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
      }
    } else {
      q = CurrentQueueLocked();
    }
    auto it = std::find_if(q->timers.begin(), q->timers.end(),
                           [&](const TimerRecord& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == q->timers.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    q->timers.erase(it);
    ++q->timerSerial;
    owner = q->threadId;
  }
  NotifyThreadMessageWaiters(owner);
  return TRUE;
}
