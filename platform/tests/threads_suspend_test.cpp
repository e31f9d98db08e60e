// Suspending and resuming running threads, and thread priorities.
#include <gtest/gtest.h>

#include <atomic>

#include "win32/windows.h"

namespace {

// Shared by the test and its thread, hence the atomics. It lives on the test's stack, so the
// thread must end before the test returns.
struct Spinner {
  std::atomic<long> count{0};
  std::atomic<bool> stop{false};
};

DWORD WINAPI Spin(LPVOID raw) {
  auto* s = static_cast<Spinner*>(raw);
  while (!s->stop.load()) s->count.fetch_add(1);
  return 7;
}

// Spins until the counter moves past `from` (it does once the thread runs).
bool Moves(const Spinner& s, long from) {
  // The bound turns a thread that never runs into a failed check instead of a hang.
  for (long i = 0; i < 2000000000L; ++i)
    if (s.count.load() > from) return true;
  return false;
}

TEST(ThreadSuspension, StopsARunningThreadUntilResumedAsOftenAsSuspended) {
  Spinner spinner;
  HANDLE h = CreateThread(nullptr, 0, Spin, &spinner, 0, nullptr);
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(Moves(spinner, 0));
  // SuspendThread returns the count before the call, so 0 and then 1 leave the thread suspended
  // twice.
  EXPECT_EQ(SuspendThread(h), 0u);
  EXPECT_EQ(SuspendThread(h), 1u);
  // Once SuspendThread returned the thread stands still.
  const long frozen = spinner.count.load();
  for (int i = 0; i < 100000; ++i) ASSERT_EQ(spinner.count.load(), frozen);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(h, &code));
  EXPECT_EQ(code, DWORD(STILL_ACTIVE));
  // ResumeThread also returns the earlier count: 2 leaves one suspension in force, and only the
  // call returning 1 lets the thread run.
  EXPECT_EQ(ResumeThread(h), 2u);
  for (int i = 0; i < 100000; ++i) ASSERT_EQ(spinner.count.load(), frozen) << "still suspended once";
  EXPECT_EQ(ResumeThread(h), 1u);
  EXPECT_TRUE(Moves(spinner, frozen));
  EXPECT_EQ(ResumeThread(h), 0u) << "not suspended";
  // The thread must be running by now, because a suspended one would never see the flag and the
  // infinite wait would not end.
  spinner.stop = true;
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeThread(h, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(SuspendThread(h), DWORD(-1)) << "an ended thread";
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  CloseHandle(h);
}

TEST(ThreadSuspension, ACreatedSuspendedThreadCountsItsStart) {
  Spinner spinner;
  HANDLE h = CreateThread(nullptr, 0, Spin, &spinner, CREATE_SUSPENDED, nullptr);
  ASSERT_NE(h, nullptr);
  // CREATE_SUSPENDED already counts as one suspension, so this call raises it to 2 and two resumes
  // are needed before the counter can move.
  EXPECT_EQ(SuspendThread(h), 1u);
  EXPECT_EQ(ResumeThread(h), 2u);
  EXPECT_EQ(spinner.count.load(), 0);
  EXPECT_EQ(ResumeThread(h), 1u);
  EXPECT_TRUE(Moves(spinner, 0));
  spinner.stop = true;
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  CloseHandle(h);
  EXPECT_EQ(SuspendThread(nullptr), DWORD(-1));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

// Only the named levels are accepted: 3 lies between HIGHEST (2) and TIME_CRITICAL (15), and -3
// between LOWEST (-2) and IDLE (-15).
TEST(ThreadSuspension, PrioritiesAreKept) {
  struct Case {
    int priority;
    bool accepted;
  } cases[] = {{THREAD_PRIORITY_HIGHEST, true}, {THREAD_PRIORITY_IDLE, true}, {THREAD_PRIORITY_TIME_CRITICAL, true},
               {THREAD_PRIORITY_LOWEST, true},  {3, false},                   {-3, false}};
  HANDLE self = GetCurrentThread();
  for (const Case& c : cases) {
    EXPECT_EQ(SetThreadPriority(self, c.priority) != FALSE, c.accepted) << c.priority;
    if (c.accepted) {
      EXPECT_EQ(GetThreadPriority(self), c.priority);
    }
  }
  // Puts the test's own thread back to normal priority for whatever runs on it next.
  EXPECT_TRUE(SetThreadPriority(self, THREAD_PRIORITY_NORMAL));
  EXPECT_EQ(GetThreadPriority(self), THREAD_PRIORITY_NORMAL);
}

}  // namespace
