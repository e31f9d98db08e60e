// The platform clock: the monotonic clock, or virtual time for tests.
#include "platform/clock.h"

#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/text.h"
#include "win32/system.h"
#include "win32/files.h"
#include "win32/threads.h"

namespace platform::clock {
namespace {

uint64_t RealNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

struct State {
  std::atomic<bool> virtualOn{false};
  std::atomic<uint64_t> virtualMs{0};
  State() {
    const char* v = std::getenv("TOV_VIRTUAL_TIME");
    if (v && std::strcmp(v, "1") == 0) {
      virtualMs = RealNs() / 1000000ull;
      virtualOn = true;
    }
  }
};

State& S() {
  static State s;
  return s;
}

void RealSleepMs(DWORD ms) {
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>((ms % 1000) * 1000000L)};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// TOV_CLOCK_HOLD: the first Sleep waits until the named event is set (other
// processes set it without telling this one, so it looks in short slices of
// real time, as the waits on named objects do); later ones do not wait.
std::once_flag gHoldChecked;
std::atomic<bool> gHeld{false};
std::mutex gHoldMutex;

void WaitForHold() {
  std::call_once(gHoldChecked, [] {
    const char* name = std::getenv("TOV_CLOCK_HOLD");
    gHeld = name && *name;
  });
  if (!gHeld.load()) return;
  std::lock_guard<std::mutex> lock(gHoldMutex);
  if (!gHeld.load()) return;
  const std::u16string name = platform::FromUtf8(std::getenv("TOV_CLOCK_HOLD"));
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
  if (event) {
    // A zero wait only looks: it never moves the clock.
    while (WaitForSingleObject(event, 0) != WAIT_OBJECT_0) RealSleepMs(10);
    CloseHandle(event);
  }
  gHeld = false;
}

}  // namespace

void UseVirtualTime(bool on) {
  State& s = S();
  if (on && !s.virtualOn.load()) s.virtualMs.store(RealNs() / 1000000ull);
  s.virtualOn.store(on);
}

bool IsVirtualTime() { return S().virtualOn.load(); }

uint64_t NowMs() {
  State& s = S();
  return s.virtualOn.load() ? s.virtualMs.load() : RealNs() / 1000000ull;
}

void AdvanceMs(uint64_t ms) {
  State& s = S();
  if (s.virtualOn.load()) s.virtualMs.fetch_add(ms);
}

void SleepMs(DWORD ms) {
  if (IsVirtualTime()) {
    WaitForHold();
    if (ms != INFINITE) AdvanceMs(ms);
    std::this_thread::yield();
    return;
  }
  if (ms == 0) {
    std::this_thread::yield();
    return;
  }
  if (ms == INFINITE) {
    for (;;) {
      timespec ts{3600, 0};
      nanosleep(&ts, nullptr);
    }
  }
  RealSleepMs(ms);
}

// Microseconds for the performance counter.
uint64_t NowUs();
uint64_t NowUs() {
  State& s = S();
  return s.virtualOn.load() ? s.virtualMs.load() * 1000ull : RealNs() / 1000ull;
}

}  // namespace platform::clock

DWORD WINAPI GetTickCount(void) { return static_cast<DWORD>(platform::clock::NowMs()); }
ULONGLONG WINAPI GetTickCount64(void) { return platform::clock::NowMs(); }
void WINAPI Sleep(DWORD dwMilliseconds) { platform::clock::SleepMs(dwMilliseconds); }
DWORD WINAPI SleepEx(DWORD dwMilliseconds, BOOL) {
  platform::clock::SleepMs(dwMilliseconds);
  return 0;
}
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* c) {
  if (!c) return FALSE;
  c->QuadPart = static_cast<LONGLONG>(platform::clock::NowUs());
  return TRUE;
}
BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* f) {
  if (!f) return FALSE;
  f->QuadPart = 1000000;
  return TRUE;
}
