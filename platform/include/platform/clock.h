// The one clock of the platform. GetTickCount, GetTickCount64, Sleep, timers and
// every timed wait of the platform read it, so a test can switch the process to
// virtual time and a time-out, a retry delay or a long poll costs no real time.
//
// Real time: milliseconds of the monotonic clock (never goes back).
// Virtual time: starts at the real reading taken when virtual time is switched
// on, and moves only when something advances it: AdvanceMs, Sleep, or a timed
// wait whose condition is still false when it would have had to block.
//
// How a timed wait uses it (events, mutexes, semaphores, message waits):
//
//   std::unique_lock<std::mutex> lock(m);
//   bool signalled = platform::clock::WaitFor(lock, cv, dwMilliseconds,
//                                            [&] { return state->signalled; });
//   return signalled ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
//
// In real time WaitFor is cv.wait_for with the predicate (INFINITE waits for
// ever). In virtual time it checks the predicate, lets other threads run once,
// checks again and, if still false, advances the clock by the whole time-out and
// reports a time-out; INFINITE still blocks for real until the predicate holds.
// Code that sets the state must notify the condition variable as usual.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "win32/base.h"
#include "win32/system.h"

namespace platform::clock {

// Switches virtual time on or off for the whole process. TOV_VIRTUAL_TIME=1 in
// the environment switches it on at first use of the clock.
//
// Two more settings let a test run a process it does not start itself in
// virtual time and still know where it stands:
//   TOV_CHILD_VIRTUAL_TIME=1  the processes this one starts (CreateProcessW)
//                             run in virtual time; this one keeps its own.
//   TOV_CLOCK_HOLD=NAME       in virtual time, the clock of this process
//                             stands until the named event (manual reset;
//                             made when missing) is set: a Sleep waits for
//                             it first, for real, then advances the clock as
//                             usual. So a process that polls the machine
//                             looks again when the test says the machine has
//                             changed, and never sooner.
PLATFORM_API void UseVirtualTime(bool on);
PLATFORM_API bool IsVirtualTime();

// Milliseconds on the clock (real or virtual).
PLATFORM_API uint64_t NowMs();

// Moves virtual time forward by ms (no effect in real time).
PLATFORM_API void AdvanceMs(uint64_t ms);

// Sleeps ms: really in real time, by advancing the clock at once in virtual time
// (after the hold, see TOV_CLOCK_HOLD).
PLATFORM_API void SleepMs(DWORD ms);

// Timed wait on a condition variable, see above. Returns pred()'s final value.
template <class Pred>
bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, DWORD ms, Pred pred) {
  if (pred()) return true;
  if (ms == INFINITE) {
    cv.wait(lock, pred);
    return true;
  }
  if (!IsVirtualTime()) return cv.wait_for(lock, std::chrono::milliseconds(ms), pred);
  if (ms == 0) return false;
  lock.unlock();
  std::this_thread::yield();
  lock.lock();
  if (pred()) return true;
  AdvanceMs(ms);
  return pred();
}

// The wall clock (GetSystemTime, GetLocalTime, GetSystemTimeAsFileTime) held
// at one UTC instant, so a test can pin the dates the driver stamps; null lets
// it run with the system's time again. TOV_FIXED_UTC="YYYY-MM-DDTHH:MM:SS" in
// the environment fixes it at first use.
PLATFORM_API void FixWallClock(const SYSTEMTIME* utc);

}  // namespace platform::clock
