// Threads, critical sections, one-time initialisation and thread-local storage.
#include <errno.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "threads_internal.h"
#include "win32/modules.h"

namespace platform::threads {

DWORD CurrentTid() {
  thread_local DWORD tid = DWORD(syscall(SYS_gettid));
  return tid;
}

namespace {

// The calling thread's record: the one CreateThread made, or one made on
// first use for threads started elsewhere.
thread_local std::shared_ptr<ThreadObject> t_self;
thread_local DWORD t_exitCode = 0;
// Set on threads that CreateThread started: ExitThread unwinds their stack to
// the start routine's caller with this exception.
thread_local bool t_created = false;
struct ThreadExit {
  DWORD code;
};

std::shared_ptr<ThreadObject> Self() {
  if (!t_self) {
    t_self = std::make_shared<ThreadObject>();
    t_self->tid = CurrentTid();
    t_self->host = pthread_self();
    t_self->running = true;
  }
  return t_self;
}

struct StartContext {
  std::shared_ptr<ThreadObject> thread;
  LPTHREAD_START_ROUTINE start;
  LPVOID parameter;
};

// Marks the thread finished however it ends: by returning, by ExitThread
// (which unwinds the stack) or by an exception that escaped its routine.
struct FinishGuard {
  std::shared_ptr<ThreadObject> thread;
  ~FinishGuard() {
    {
      std::lock_guard<std::mutex> lock(WaitMutex());
      thread->exitCode = t_exitCode;
      thread->finished = true;
    }
    WaitCondition().notify_all();
  }
};

// The module FreeLibraryAndExitThread gives up: freed when the thread ends,
// after its stack (which may run code of that module) has been unwound.
struct PendingFree {
  HMODULE module = nullptr;
  ~PendingFree() {
    if (module) FreeLibrary(module);
  }
};
thread_local PendingFree t_pendingFree;

// What a thread ended by an uncaught C++ exception reports as its exit code.
constexpr DWORD kUncaughtExceptionCode = 0xE06D7363u;

void* ThreadMain(void* raw) {
  std::unique_ptr<StartContext> context(static_cast<StartContext*>(raw));
  t_self = context->thread;
  {
    std::unique_lock<std::mutex> lock(WaitMutex());
    t_self->tid = CurrentTid();
    t_self->host = pthread_self();
    WaitCondition().notify_all();
    WaitCondition().wait(lock, [&] { return !t_self->suspended && t_self->suspendCount.load() == 0; });
    t_self->running = true;
  }
  FinishGuard guard{context->thread};
  t_exitCode = STILL_ACTIVE;
  t_created = true;
  platform::NotifyModulesOfThread(DLL_THREAD_ATTACH);
  try {
    t_exitCode = context->start(context->parameter);
  } catch (const ThreadExit& exit) {
    t_exitCode = exit.code;
  } catch (...) {
    t_exitCode = kUncaughtExceptionCode;
  }
  platform::NotifyModulesOfThread(DLL_THREAD_DETACH);
  // Before the thread counts as ended, so a waiter sees the module freed.
  if (HMODULE module = t_pendingFree.module) {
    t_pendingFree.module = nullptr;
    FreeLibrary(module);
  }
  return nullptr;
}

struct ThreadSuspension;
ThreadSuspension* s_suspension = nullptr;

// ---- suspension ----
// A running thread is stopped where it stands by a signal whose handler
// waits until its count is back at 0, as SuspendThread stops a thread on
// Windows. Suspensions are handed over one at a time (under the wait lock);
// the suspender waits until the thread stands in the handler.

int SuspendSignal() { return SIGRTMIN + 5; }
int ResumeSignal() { return SIGRTMIN + 6; }

struct ThreadSuspension {
  std::atomic<std::atomic<int>*> target{nullptr};
  sem_t arrived;
  sigset_t waitMask;  // everything blocked but the resume signal
};
ThreadSuspension& ThreadSuspensions() {
  static ThreadSuspension* s = [] {
    auto* made = new ThreadSuspension;
    sem_init(&made->arrived, 0, 0);
    sigfillset(&made->waitMask);
    sigdelset(&made->waitMask, ResumeSignal());
    struct sigaction resume {};
    resume.sa_handler = [](int) {};
    sigemptyset(&resume.sa_mask);
    resume.sa_flags = SA_RESTART;
    sigaction(ResumeSignal(), &resume, nullptr);
    struct sigaction suspend {};
    suspend.sa_handler = [](int) {
      const int saved = errno;
      ThreadSuspension& self = *s_suspension;
      std::atomic<int>* count = self.target.load();
      sem_post(&self.arrived);
      // The resume signal stays blocked until sigsuspend, so none is missed.
      while (count && count->load() > 0) sigsuspend(&self.waitMask);
      errno = saved;
    };
    sigemptyset(&suspend.sa_mask);
    sigaddset(&suspend.sa_mask, ResumeSignal());
    suspend.sa_flags = SA_RESTART;
    s_suspension = made;
    sigaction(SuspendSignal(), &suspend, nullptr);
    return made;
  }();
  return *s;
}

// ---- critical sections ----

struct CsLock {
  std::mutex mutex;
  std::condition_variable free;
};

std::mutex& CsInitMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

// A critical section that was never initialised is initialised on first use
// rather than crashing its caller.
CsLock* LockOf(LPCRITICAL_SECTION cs) {
  auto* slot = reinterpret_cast<std::atomic<CsLock*>*>(&cs->LockSemaphore);
  static_assert(sizeof(std::atomic<CsLock*>) == sizeof(HANDLE));
  CsLock* lock = slot->load(std::memory_order_acquire);
  if (lock) return lock;
  std::lock_guard<std::mutex> guard(CsInitMutex());
  lock = slot->load(std::memory_order_acquire);
  if (!lock) {
    lock = new CsLock;
    cs->LockCount = -1;
    cs->RecursionCount = 0;
    cs->OwningThread = nullptr;
    slot->store(lock, std::memory_order_release);
  }
  return lock;
}

HANDLE AsOwner(DWORD tid) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(tid)); }

// ---- thread-local storage ----

struct TlsSlots {
  std::mutex mutex;
  std::vector<uint64_t> generation;  // odd while allocated
};
TlsSlots& Slots() {
  static TlsSlots* s = new TlsSlots;
  return *s;
}
constexpr DWORD kTlsSlots = 1088;  // as many as Windows offers
struct TlsValue {
  uint64_t generation = 0;
  LPVOID value = nullptr;
};
thread_local std::vector<TlsValue> t_tls;

bool TlsGeneration(DWORD index, uint64_t* generation) {
  TlsSlots& s = Slots();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (index >= s.generation.size() || (s.generation[index] & 1) == 0) return false;
  *generation = s.generation[index];
  return true;
}

}  // namespace

std::shared_ptr<KernelObject> SelfThreadObject() { return Self(); }

}  // namespace platform::threads

using namespace platform::threads;

// ---- threads ----

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                           LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId) {
  if (!lpStartAddress) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto thread = std::make_shared<ThreadObject>();
  thread->suspended = (dwCreationFlags & CREATE_SUSPENDED) != 0;
  auto* context = new StartContext{thread, lpStartAddress, lpParameter};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (dwStackSize >= SIZE_T(PTHREAD_STACK_MIN)) pthread_attr_setstacksize(&attr, dwStackSize);
  pthread_t id;
  int rc = pthread_create(&id, &attr, ThreadMain, context);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete context;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  {
    std::unique_lock<std::mutex> lock(platform::WaitMutex());
    platform::WaitCondition().wait(lock, [&] { return thread->tid != 0; });
  }
  if (lpThreadId) *lpThreadId = thread->tid;
  return platform::RegisterHandle(thread);
}

DWORD WINAPI ResumeThread(HANDLE hThread) {
  auto thread = std::dynamic_pointer_cast<ThreadObject>(ResolveHandle(hThread));
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return DWORD(-1);
  }
  DWORD previous;
  {
    std::lock_guard<std::mutex> lock(platform::WaitMutex());
    const int count = thread->suspendCount.load();
    previous = DWORD(count) + (thread->suspended ? 1 : 0);
    if (thread->suspended) {
      thread->suspended = false;
    } else if (count > 0 && thread->suspendCount.fetch_sub(1) == 1 && thread->running && !thread->finished &&
               thread->tid != CurrentTid()) {
      ThreadSuspensions();
      pthread_kill(thread->host, ResumeSignal());
    }
  }
  platform::WaitCondition().notify_all();
  return previous;
}

DWORD WINAPI SuspendThread(HANDLE hThread) {
  auto thread = std::dynamic_pointer_cast<ThreadObject>(ResolveHandle(hThread));
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return DWORD(-1);
  }
  ThreadSuspension& suspension = ThreadSuspensions();
  std::unique_lock<std::mutex> lock(platform::WaitMutex());
  if (thread->finished) {
    SetLastError(ERROR_ACCESS_DENIED);
    return DWORD(-1);
  }
  const int previous = thread->suspendCount.fetch_add(1) + (thread->suspended ? 1 : 0);
  if (previous > 0 || !thread->running) return DWORD(previous);
  if (thread->tid == CurrentTid()) {
    // The calling thread stops here until another thread resumes it.
    platform::WaitCondition().wait(lock, [&] { return thread->suspendCount.load() == 0; });
    return 0;
  }
  // The wait lock is held until the thread stands in the handler: the thread
  // cannot end meanwhile (its host thread is there to be signalled), and it
  // never stops holding that lock, which ResumeThread needs.
  suspension.target.store(&thread->suspendCount);
  pthread_kill(thread->host, SuspendSignal());
  while (sem_wait(&suspension.arrived) != 0 && errno == EINTR) {
  }
  suspension.target.store(nullptr);
  return 0;
}

BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority) {
  auto thread = std::dynamic_pointer_cast<ThreadObject>(ResolveHandle(hThread));
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const bool known = (nPriority >= THREAD_PRIORITY_LOWEST && nPriority <= THREAD_PRIORITY_HIGHEST) ||
                     nPriority == THREAD_PRIORITY_IDLE || nPriority == THREAD_PRIORITY_TIME_CRITICAL;
  if (!known) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(platform::WaitMutex());
  thread->priority = nPriority;
  return TRUE;
}

int WINAPI GetThreadPriority(HANDLE hThread) {
  auto thread = std::dynamic_pointer_cast<ThreadObject>(ResolveHandle(hThread));
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return THREAD_PRIORITY_ERROR_RETURN;
  }
  std::lock_guard<std::mutex> lock(platform::WaitMutex());
  return thread->priority;
}

void WINAPI ExitThread(DWORD dwExitCode) {
  if (t_created) throw ThreadExit{dwExitCode};
  // Threads started elsewhere end without unwinding through their creator.
  auto self = Self();
  {
    std::lock_guard<std::mutex> lock(platform::WaitMutex());
    self->exitCode = dwExitCode;
    self->finished = true;
  }
  platform::WaitCondition().notify_all();
  pthread_exit(nullptr);
}

HANDLE WINAPI GetCurrentThread(void) { return TOV_PSEUDO_THREAD; }

BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
  auto thread = std::dynamic_pointer_cast<ThreadObject>(ResolveHandle(hThread));
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!lpExitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(platform::WaitMutex());
  *lpExitCode = thread->finished ? thread->exitCode : STILL_ACTIVE;
  return TRUE;
}

BOOL WINAPI TerminateThread(HANDLE hThread, DWORD) {
  if (!std::dynamic_pointer_cast<ThreadObject>(ResolveHandle(hThread))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Killing a thread from outside would leave its locks and memory behind.
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

DWORD WINAPI GetThreadId(HANDLE Thread) {
  auto thread = std::dynamic_pointer_cast<ThreadObject>(ResolveHandle(Thread));
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return thread->tid;
}


void WINAPI FreeLibraryAndExitThread(HMODULE hLibModule, DWORD dwExitCode) {
  if (t_pendingFree.module) FreeLibrary(t_pendingFree.module);
  t_pendingFree.module = hLibModule;
  ExitThread(dwExitCode);
}

// ---- critical sections ----

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  lpCriticalSection->DebugInfo = nullptr;
  lpCriticalSection->LockCount = -1;
  lpCriticalSection->RecursionCount = 0;
  lpCriticalSection->OwningThread = nullptr;
  lpCriticalSection->SpinCount = 0;
  lpCriticalSection->LockSemaphore = new CsLock;
}

BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount) {
  InitializeCriticalSection(lpCriticalSection);
  lpCriticalSection->SpinCount = dwSpinCount;
  return TRUE;
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  CsLock* lock = LockOf(lpCriticalSection);
  HANDLE me = AsOwner(CurrentTid());
  std::unique_lock<std::mutex> guard(lock->mutex);
  if (lpCriticalSection->OwningThread == me) {
    ++lpCriticalSection->RecursionCount;
    return;
  }
  ++lpCriticalSection->LockCount;
  lock->free.wait(guard, [&] { return lpCriticalSection->OwningThread == nullptr; });
  lpCriticalSection->OwningThread = me;
  lpCriticalSection->RecursionCount = 1;
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  CsLock* lock = LockOf(lpCriticalSection);
  HANDLE me = AsOwner(CurrentTid());
  std::lock_guard<std::mutex> guard(lock->mutex);
  if (lpCriticalSection->OwningThread == me) {
    ++lpCriticalSection->RecursionCount;
    return TRUE;
  }
  if (lpCriticalSection->OwningThread != nullptr) return FALSE;
  ++lpCriticalSection->LockCount;
  lpCriticalSection->OwningThread = me;
  lpCriticalSection->RecursionCount = 1;
  return TRUE;
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  CsLock* lock = LockOf(lpCriticalSection);
  std::lock_guard<std::mutex> guard(lock->mutex);
  // Leaving a section this thread does not hold would free it under its
  // owner's feet: ignored.
  if (lpCriticalSection->OwningThread != AsOwner(CurrentTid())) return;
  if (--lpCriticalSection->RecursionCount > 0) return;
  lpCriticalSection->RecursionCount = 0;
  lpCriticalSection->OwningThread = nullptr;
  --lpCriticalSection->LockCount;
  lock->free.notify_one();
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  auto* slot = reinterpret_cast<std::atomic<CsLock*>*>(&lpCriticalSection->LockSemaphore);
  delete slot->exchange(nullptr);
  lpCriticalSection->LockCount = -1;
  lpCriticalSection->RecursionCount = 0;
  lpCriticalSection->OwningThread = nullptr;
}

// ---- one-time initialisation ----

namespace {
std::mutex& OnceMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}
std::condition_variable& OnceDone() {
  static std::condition_variable* c = new std::condition_variable;
  return *c;
}
// Ptr: 0 not run, 1 running, otherwise (context | 2) once done.
constexpr uintptr_t kRunning = 1;
constexpr uintptr_t kDone = 2;
}  // namespace

void WINAPI InitOnceInitialize(PINIT_ONCE InitOnce) { InitOnce->Ptr = nullptr; }

BOOL WINAPI InitOnceExecuteOnce(PINIT_ONCE InitOnce, PINIT_ONCE_FN InitFn, PVOID Parameter, LPVOID* Context) {
  if (!InitOnce || !InitFn) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::unique_lock<std::mutex> lock(OnceMutex());
  for (;;) {
    uintptr_t state = reinterpret_cast<uintptr_t>(InitOnce->Ptr);
    if (state & kDone) {
      if (Context) *Context = reinterpret_cast<LPVOID>(state & ~uintptr_t(3));
      return TRUE;
    }
    if (state == 0) break;
    OnceDone().wait(lock);
  }
  InitOnce->Ptr = reinterpret_cast<PVOID>(kRunning);
  lock.unlock();
  PVOID produced = nullptr;
  BOOL ok = InitFn(InitOnce, Parameter, &produced);
  lock.lock();
  InitOnce->Ptr = ok ? reinterpret_cast<PVOID>((reinterpret_cast<uintptr_t>(produced) & ~uintptr_t(3)) | kDone)
                     : nullptr;
  OnceDone().notify_all();
  if (ok && Context) *Context = reinterpret_cast<LPVOID>(reinterpret_cast<uintptr_t>(produced) & ~uintptr_t(3));
  return ok;
}

// ---- thread-local storage ----

DWORD WINAPI TlsAlloc(void) {
  TlsSlots& s = Slots();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (DWORD i = 0; i < s.generation.size(); ++i) {
    if ((s.generation[i] & 1) == 0) {
      ++s.generation[i];
      return i;
    }
  }
  if (s.generation.size() >= kTlsSlots) {
    SetLastError(ERROR_NO_MORE_ITEMS);
    return TLS_OUT_OF_INDEXES;
  }
  s.generation.push_back(1);
  return DWORD(s.generation.size() - 1);
}

BOOL WINAPI TlsFree(DWORD dwTlsIndex) {
  TlsSlots& s = Slots();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (dwTlsIndex >= s.generation.size() || (s.generation[dwTlsIndex] & 1) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ++s.generation[dwTlsIndex];  // every thread's value of the slot is now stale
  return TRUE;
}

LPVOID WINAPI TlsGetValue(DWORD dwTlsIndex) {
  uint64_t generation;
  if (!TlsGeneration(dwTlsIndex, &generation)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  if (dwTlsIndex >= t_tls.size() || t_tls[dwTlsIndex].generation != generation) return nullptr;
  return t_tls[dwTlsIndex].value;
}

BOOL WINAPI TlsSetValue(DWORD dwTlsIndex, LPVOID lpTlsValue) {
  uint64_t generation;
  if (!TlsGeneration(dwTlsIndex, &generation)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (dwTlsIndex >= t_tls.size()) t_tls.resize(dwTlsIndex + 1);
  t_tls[dwTlsIndex] = {generation, lpTlsValue};
  return TRUE;
}
