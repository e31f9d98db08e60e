#include <algorithm>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/clock.h"
#include "platform/handles.h"
#include "test_root.h"
#include "win32/system.h"
#include "win32/threads.h"

namespace {

DWORD WINAPI ReturnParameter(LPVOID p) { return DWORD(reinterpret_cast<uintptr_t>(p)); }

DWORD WINAPI ExitEarly(LPVOID) {
  ExitThread(77);
  return 1;  // never reached
}

DWORD WINAPI WaitForEvent(LPVOID event) { return WaitForSingleObject(static_cast<HANDLE>(event), 60000); }

HANDLE MustCreateMutex(BOOL owned, const char16_t* name = nullptr) {
  HANDLE h = CreateMutexW(nullptr, owned, name);
  EXPECT_NE(h, nullptr);
  return h;
}

// A child process (fork) that runs fn; the pipes let parent and child take
// turns: Step() in one side returns after the other side's Step().
class ChildProcess {
 public:
  template <class Fn>
  explicit ChildProcess(Fn fn) {
    EXPECT_EQ(pipe(toChild_), 0);
    EXPECT_EQ(pipe(toParent_), 0);
    pid_ = fork();
    if (pid_ == 0) {
      fn(*this);
      _exit(0);
    }
  }
  ~ChildProcess() {
    if (pid_ > 0) Wait();
    for (int fd : {toChild_[0], toChild_[1], toParent_[0], toParent_[1]}) close(fd);
  }
  // Child side.
  void Tell() { Write(toParent_[1]); }
  void Await() { Read(toChild_[0]); }
  // Parent side.
  void TellChild() { Write(toChild_[1]); }
  void AwaitChild() { Read(toParent_[0]); }
  int Wait() {
    int status = 0;
    if (pid_ > 0) waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  static void Write(int fd) { ASSERT_EQ(write(fd, "x", 1), 1); }
  static void Read(int fd) {
    char c;
    ASSERT_EQ(read(fd, &c, 1), 1);
  }
  int toChild_[2];
  int toParent_[2];
  pid_t pid_ = -1;
};

}  // namespace

TEST(ThreadsSyncTest, ThreadExitCodes) {
  DWORD id = 0;
  HANDLE t = CreateThread(nullptr, 0, ReturnParameter, reinterpret_cast<LPVOID>(uintptr_t(5)), 0, &id);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(WaitForSingleObject(t, 60000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 5u);
  EXPECT_TRUE(CloseHandle(t));

  t = CreateThread(nullptr, 0, ExitEarly, nullptr, 0, nullptr);
  EXPECT_EQ(WaitForSingleObject(t, 60000), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 77u);
  CloseHandle(t);

  // Suspended: still active until resumed.
  t = CreateThread(nullptr, 0, ReturnParameter, nullptr, CREATE_SUSPENDED, nullptr);
  EXPECT_EQ(WaitForSingleObject(t, 30), DWORD(WAIT_TIMEOUT));
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, DWORD(STILL_ACTIVE));
  EXPECT_FALSE(TerminateThread(t, 1));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
  EXPECT_EQ(ResumeThread(t), 1u);
  EXPECT_EQ(WaitForSingleObject(t, 60000), WAIT_OBJECT_0);
  CloseHandle(t);

  EXPECT_TRUE(GetExitCodeThread(GetCurrentThread(), &code));
  EXPECT_EQ(code, DWORD(STILL_ACTIVE));
}

TEST(ThreadsSyncTest, EventsManualAutoAndPulse) {
  HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE autoReset = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  ASSERT_NE(manual, nullptr);
  EXPECT_EQ(WaitForSingleObject(manual, 0), DWORD(WAIT_TIMEOUT));
  EXPECT_TRUE(SetEvent(manual));
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);  // stays set
  EXPECT_TRUE(ResetEvent(manual));
  EXPECT_EQ(WaitForSingleObject(manual, 0), DWORD(WAIT_TIMEOUT));

  EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(autoReset, 0), DWORD(WAIT_TIMEOUT));  // reset by the wait

  // A thread blocked on the event is released by SetEvent.
  HANDLE t = CreateThread(nullptr, 0, WaitForEvent, autoReset, 0, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(SetEvent(autoReset));
  EXPECT_EQ(WaitForSingleObject(t, 60000), WAIT_OBJECT_0);
  DWORD code = 99;
  GetExitCodeThread(t, &code);
  EXPECT_EQ(code, WAIT_OBJECT_0);
  CloseHandle(t);

  // PulseEvent with nobody waiting leaves the event reset.
  EXPECT_TRUE(PulseEvent(manual));
  EXPECT_EQ(WaitForSingleObject(manual, 0), DWORD(WAIT_TIMEOUT));

  EXPECT_FALSE(SetEvent(reinterpret_cast<HANDLE>(uintptr_t(0x7777770))));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  CloseHandle(manual);
  CloseHandle(autoReset);
}

TEST(ThreadsSyncTest, MutexOwnershipRecursionAndAbandonment) {
  HANDLE m = MustCreateMutex(TRUE);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // recursive
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_OWNER));

  // Another thread cannot release it, nor take it while it is held.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  std::thread other([&] {
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_OWNER));
    EXPECT_EQ(WaitForSingleObject(m, 10), DWORD(WAIT_TIMEOUT));
  });
  other.join();
  EXPECT_TRUE(ReleaseMutex(m));

  // A thread that ends owning it leaves it abandoned: the next owner is told
  // once, and then owns it normally.
  std::thread owner([&] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); });
  owner.join();
  EXPECT_EQ(WaitForSingleObject(m, 1000), DWORD(WAIT_ABANDONED));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(m);
}

TEST(ThreadsSyncTest, SemaphoreCounts) {
  EXPECT_EQ(CreateSemaphoreW(nullptr, 3, 2, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  HANDLE s = CreateSemaphoreW(nullptr, 1, 3, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), DWORD(WAIT_TIMEOUT));
  LONG previous = -1;
  EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
  EXPECT_EQ(previous, 0);
  EXPECT_FALSE(ReleaseSemaphore(s, 2, &previous));  // 2 + 2 > 3
  EXPECT_EQ(GetLastError(), DWORD(ERROR_TOO_MANY_POSTS));
  EXPECT_TRUE(ReleaseSemaphore(s, 1, &previous));
  EXPECT_EQ(previous, 2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), DWORD(WAIT_TIMEOUT));
  CloseHandle(s);
}

TEST(ThreadsSyncTest, WaitForMultipleAnyAllAndTimeouts) {
  HANDLE a = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE b = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE both[] = {a, b};

  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 20), DWORD(WAIT_TIMEOUT));
  SetEvent(b);
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForSingleObject(b, 0), DWORD(WAIT_TIMEOUT));  // taken by the wait

  // Wait-all takes nothing until every object is signalled.
  SetEvent(a);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 20), DWORD(WAIT_TIMEOUT));
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);  // a still set
  SetEvent(a);
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SetEvent(b);
  });
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 5000), WAIT_OBJECT_0);
  setter.join();
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), DWORD(WAIT_TIMEOUT));

  // The lowest signalled index wins a wait-any; an abandoned mutex reports
  // WAIT_ABANDONED_0 + its index.
  HANDLE m = CreateMutexW(nullptr, FALSE, nullptr);
  std::thread owner([&] { WaitForSingleObject(m, 0); });
  owner.join();
  SetEvent(b);
  HANDLE three[] = {a, m, b};
  EXPECT_EQ(WaitForMultipleObjects(3, three, FALSE, 0), WAIT_ABANDONED_0 + 1);
  EXPECT_EQ(MsgWaitForMultipleObjects(3, three, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0 + 1);  // owned now
  ReleaseMutex(m);
  ReleaseMutex(m);

  // Bad handles and counts.
  HANDLE bad[] = {a, reinterpret_cast<HANDLE>(uintptr_t(0x7777770))};
  EXPECT_EQ(WaitForMultipleObjects(2, bad, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(WaitForMultipleObjects(0, both, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

  // SignalObjectAndWait: releases the mutex, then waits on the event.
  WaitForSingleObject(m, 0);
  SetEvent(a);
  EXPECT_EQ(SignalObjectAndWait(m, a, 0, FALSE), WAIT_OBJECT_0);
  EXPECT_FALSE(ReleaseMutex(m));
  for (HANDLE h : {a, b, m}) CloseHandle(h);
}

TEST(ThreadsSyncTest, LongTimeoutCostsNoTimeInVirtualTime) {
  platform::clock::UseVirtualTime(true);
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  auto start = std::chrono::steady_clock::now();
  uint64_t before = platform::clock::NowMs();
  EXPECT_EQ(WaitForSingleObject(e, 3539), DWORD(WAIT_TIMEOUT));
  EXPECT_GE(platform::clock::NowMs() - before, 3539u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  CloseHandle(e);
  platform::clock::UseVirtualTime(false);
}

TEST(ThreadsSyncTest, NamedObjectsWithinOneProcess) {
  tovtest::TempRoot root;
  HANDLE e1 = CreateEventW(nullptr, TRUE, FALSE, u"Local\\TovEvent");
  ASSERT_NE(e1, nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
  HANDLE e2 = CreateEventW(nullptr, FALSE, TRUE, u"TovEvent");  // same object; its arguments are ignored
  ASSERT_NE(e2, nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(WaitForSingleObject(e2, 0), DWORD(WAIT_TIMEOUT));
  HANDLE e3 = OpenEventW(EVENT_MODIFY_STATE, FALSE, u"TovEvent");
  ASSERT_NE(e3, nullptr);
  EXPECT_TRUE(SetEvent(e3));
  EXPECT_EQ(WaitForSingleObject(e1, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e2, 0), WAIT_OBJECT_0);  // manual reset: still set

  EXPECT_EQ(OpenEventW(EVENT_MODIFY_STATE, FALSE, u"Global\\NoSuchEvent"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"TovEvent"), nullptr);
  // A name held by an event cannot become a mutex.
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, u"TovEvent"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  for (HANDLE h : {e1, e2, e3}) CloseHandle(h);
  // Gone with its last handle.
  EXPECT_EQ(OpenEventW(EVENT_MODIFY_STATE, FALSE, u"TovEvent"), nullptr);
}

TEST(ThreadsSyncTest, NamedMutexSharedByTwoProcesses) {
  tovtest::TempRoot root;
  const char16_t* name = u"Global\\TovSharedMutex";
  ChildProcess child([&](ChildProcess& self) {
    HANDLE m = CreateMutexW(nullptr, TRUE, name);
    if (!m || GetLastError() != ERROR_SUCCESS) _exit(3);
    self.Tell();   // owned
    self.Await();  // parent saw it held
    if (!ReleaseMutex(m)) _exit(4);
    self.Await();  // parent took it
    if (WaitForSingleObject(m, 0) != WAIT_TIMEOUT) _exit(5);
    self.Tell();
    self.Await();
    CloseHandle(m);
  });
  child.AwaitChild();
  HANDLE m = CreateMutexW(nullptr, TRUE, name);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(WaitForSingleObject(m, 0), DWORD(WAIT_TIMEOUT));  // not the creator: no initial ownership
  child.TellChild();
  EXPECT_EQ(WaitForSingleObject(m, 60000), WAIT_OBJECT_0);
  child.TellChild();
  child.AwaitChild();  // the child could not take it while we hold it
  EXPECT_TRUE(ReleaseMutex(m));
  child.TellChild();
  int status = child.Wait();
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  CloseHandle(m);
}

TEST(ThreadsSyncTest, NamedMutexAbandonedByADeadProcess) {
  tovtest::TempRoot root;
  const char16_t* name = u"TovAbandoned";
  ChildProcess child([&](ChildProcess& self) {
    HANDLE m = CreateMutexW(nullptr, TRUE, name);
    if (!m) _exit(3);
    self.Tell();
    self.Await();
    _exit(0);  // ends owning it
  });
  child.AwaitChild();
  HANDLE m = OpenMutexW(SYNCHRONIZE, FALSE, name);
  ASSERT_NE(m, nullptr);
  child.TellChild();
  EXPECT_EQ(WaitForSingleObject(m, 60000), DWORD(WAIT_ABANDONED));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // told once only
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(m);
}

TEST(ThreadsSyncTest, NamedEventAndSemaphoreAcrossProcesses) {
  tovtest::TempRoot root;
  ChildProcess child([&](ChildProcess& self) {
    HANDLE e = CreateEventW(nullptr, FALSE, FALSE, u"TovCrossEvent");
    HANDLE s = CreateSemaphoreW(nullptr, 0, 2, u"TovCrossSemaphore");
    if (!e || !s) _exit(3);
    self.Tell();
    if (WaitForSingleObject(e, 60000) != WAIT_OBJECT_0) _exit(4);  // set by the parent
    if (!ReleaseSemaphore(s, 2, nullptr)) _exit(5);
    self.Await();
  });
  child.AwaitChild();
  HANDLE e = OpenEventW(EVENT_MODIFY_STATE, FALSE, u"TovCrossEvent");
  HANDLE s = OpenSemaphoreW(SYNCHRONIZE, FALSE, u"TovCrossSemaphore");
  ASSERT_NE(e, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(SetEvent(e));
  EXPECT_EQ(WaitForSingleObject(s, 60000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 60000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), DWORD(WAIT_TIMEOUT));
  EXPECT_EQ(WaitForSingleObject(e, 0), DWORD(WAIT_TIMEOUT));  // auto reset: the child's wait took it
  child.TellChild();
  int status = child.Wait();
  EXPECT_EQ(WEXITSTATUS(status), 0);
  CloseHandle(e);
  CloseHandle(s);
}

TEST(ThreadsSyncTest, CriticalSectionOwnerAndRecursion) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EXPECT_EQ(cs.RecursionCount, 2);
  EXPECT_EQ(cs.OwningThread, reinterpret_cast<HANDLE>(uintptr_t(GetCurrentThreadId())));
  EXPECT_EQ(GetThreadId(GetCurrentThread()), GetCurrentThreadId());
  std::thread other([&] { EXPECT_FALSE(TryEnterCriticalSection(&cs)); });
  other.join();
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  EXPECT_EQ(cs.OwningThread, nullptr);

  // Mutual exclusion under contention.
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        EnterCriticalSection(&cs);
        int v = counter;
        counter = v + 1;
        LeaveCriticalSection(&cs);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 8000);
  DeleteCriticalSection(&cs);
}

namespace {
BOOL WINAPI CountingInit(PINIT_ONCE, PVOID parameter, PVOID* context) {
  auto* calls = static_cast<std::atomic<int>*>(parameter);
  int n = ++*calls;
  *context = reinterpret_cast<PVOID>(uintptr_t(0x1000));
  return n >= 2;  // the first attempt fails
}
}  // namespace

TEST(ThreadsSyncTest, InitOnceRetriesAfterFailureThenRunsOnce) {
  INIT_ONCE once = INIT_ONCE_STATIC_INIT;
  std::atomic<int> calls{0};
  LPVOID context = nullptr;
  EXPECT_FALSE(InitOnceExecuteOnce(&once, CountingInit, &calls, &context));
  EXPECT_TRUE(InitOnceExecuteOnce(&once, CountingInit, &calls, &context));
  EXPECT_EQ(context, reinterpret_cast<LPVOID>(uintptr_t(0x1000)));
  EXPECT_TRUE(InitOnceExecuteOnce(&once, CountingInit, &calls, &context));
  EXPECT_EQ(calls.load(), 2);
}

TEST(ThreadsSyncTest, ThreadLocalSlots) {
  DWORD slot = TlsAlloc();
  ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
  int mine = 1, theirs = 2;
  EXPECT_TRUE(TlsSetValue(slot, &mine));
  std::thread other([&] {
    EXPECT_EQ(TlsGetValue(slot), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    TlsSetValue(slot, &theirs);
    EXPECT_EQ(TlsGetValue(slot), &theirs);
  });
  other.join();
  EXPECT_EQ(TlsGetValue(slot), &mine);
  EXPECT_TRUE(TlsFree(slot));
  EXPECT_EQ(TlsGetValue(slot), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // A slot used again starts empty in every thread.
  DWORD again = TlsAlloc();
  EXPECT_EQ(again, slot);
  EXPECT_EQ(TlsGetValue(again), nullptr);
  TlsFree(again);
}

// Many processes, two threads in each, create one name at the same instant,
// round after round (each round a name of its own; events, mutexes and
// semaphores in turn): each round has exactly one creator, and every other
// caller opens that object. A child keeps its handles until the parent has
// every answer of the round, so no object ceases to exist in the middle of
// one. The children start a round together on one pipe the parent writes a
// byte per caller into, so they race for the name as hard as the machine lets
// them; nothing depends on how fast any of them is.
TEST(ThreadsSyncTest, ProcessesCreatingOneNameAtOnceMakeOneCreator) {
  tovtest::TempRoot root;
  constexpr int kChildren = 16;
  constexpr int kThreads = 2;
  constexpr int kCallers = kChildren * kThreads;
  constexpr int kRounds = 50;
  int go[2], answers[2];
  ASSERT_TRUE(pipe(go) == 0 && pipe(answers) == 0);
  // One release pipe a child: a child that is let go early must not take
  // another child's release of the round.
  std::vector<std::array<int, 2>> release(kChildren);
  for (auto& r : release) ASSERT_EQ(pipe(r.data()), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < kChildren; ++i) {
    pid_t pid = fork();
    if (pid == 0) {
      close(go[1]);
      close(answers[0]);
      for (auto& r : release) close(r[1]);
      for (int round = 0; round < kRounds; ++round) {
        std::u16string name = u"TovRace" + std::u16string(1, char16_t(u'A' + round / 26)) +
                              std::u16string(1, char16_t(u'a' + round % 26));
        HANDLE handles[kThreads] = {};
        std::atomic<bool> ok{true};
        auto create = [&](int t) {
          char c;
          if (read(go[0], &c, 1) != 1) {
            ok = false;
            return;
          }
          HANDLE h = round % 3 == 0   ? CreateEventW(nullptr, TRUE, FALSE, name.c_str())
                     : round % 3 == 1 ? CreateMutexW(nullptr, FALSE, name.c_str())
                                      : CreateSemaphoreW(nullptr, 0, 4, name.c_str());
          DWORD error = GetLastError();
          char answer = !h ? 'f' : error == ERROR_SUCCESS ? 'c' : error == ERROR_ALREADY_EXISTS ? 'o' : 'x';
          handles[t] = h;
          if (write(answers[1], &answer, 1) != 1) ok = false;
        };
        std::thread other(create, 1);
        create(0);
        other.join();
        if (!ok) _exit(2);
        char c;
        if (read(release[i][0], &c, 1) != 1) _exit(4);
        for (HANDLE h : handles)
          if (h) CloseHandle(h);
      }
      _exit(0);
    }
    ASSERT_GT(pid, 0);
    children.push_back(pid);
  }
  close(go[0]);
  close(answers[1]);
  for (auto& r : release) close(r[0]);
  const std::string bytes(kCallers, 'g');
  for (int round = 0; round < kRounds; ++round) {
    ASSERT_EQ(write(go[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));  // every caller starts at once
    std::string got;
    char buf[64];
    ssize_t n;
    // The bound only ends a hung child's round; a round takes milliseconds.
    pollfd ready{answers[0], POLLIN, 0};
    while (got.size() < size_t(kCallers) && poll(&ready, 1, 120000) == 1 &&
           (n = read(answers[0], buf, sizeof buf)) > 0)
      got.append(buf, size_t(n));
    if (got.size() != size_t(kCallers))
      for (pid_t pid : children) kill(pid, SIGKILL);
    ASSERT_EQ(got.size(), size_t(kCallers)) << "round " << round;
    EXPECT_EQ(std::count(got.begin(), got.end(), 'c'), 1) << "round " << round << ": " << got;
    EXPECT_EQ(std::count(got.begin(), got.end(), 'o'), kCallers - 1) << "round " << round << ": " << got;
    for (auto& r : release) ASSERT_EQ(write(r[1], "r", 1), 1);
  }
  close(go[1]);
  for (auto& r : release) close(r[1]);
  close(answers[0]);
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}
