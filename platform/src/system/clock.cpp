// The platform clock: the monotonic clock, or virtual time for tests.
#include "platform/clock.h"

#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "win32/system.h"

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
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>((ms % 1000) * 1000000L)};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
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
