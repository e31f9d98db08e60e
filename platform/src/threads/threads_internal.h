// Shared pieces of the thread, synchronisation and process calls.
#pragma once
#include <functional>
#include <sys/types.h>

#include <atomic>

#include <memory>
#include <string>

#include "platform/handles.h"
#include "win32/threads.h"

namespace platform::threads {

// The kernel's id of the calling thread (what GetCurrentThreadId answers).
DWORD CurrentTid();

#define TOV_PSEUDO_PROCESS ((HANDLE)(LONG_PTR)-1)
#define TOV_PSEUDO_THREAD ((HANDLE)(LONG_PTR)-2)

// Every waitable object of this area. All state changes and reads happen
// under platform::WaitMutex().
class SyncObject : public KernelObject {
 public:
  bool Waitable() const override { return true; }
  // Whether TryAcquire would succeed now, without taking anything.
  virtual bool Signalled() = 0;
  // After a successful TryAcquire of a mutex whose owner ended without
  // releasing it: answers true once.
  virtual bool TakeAbandoned() { return false; }
  // Gives back what a TryAcquire took (a wait for all objects that could not
  // take them all).
  virtual void Undo() {}
  // Waiters currently waiting on the object (for PulseEvent).
  virtual void BeginWait() {}
  virtual void EndWait() {}
};

// A thread, created here or the calling thread's own record.
class ThreadObject : public SyncObject {
 public:
  bool Signalled() override { return finished; }
  bool TryAcquire() override { return finished; }
  bool finished = false;
  bool suspended = false;  // created suspended and not yet resumed
  DWORD exitCode = STILL_ACTIVE;
  DWORD tid = 0;
  // Running code of its own (past its start), with the host's thread.
  bool running = false;
  pthread_t host{};
  // SuspendThread's count while running; read by the suspended thread itself.
  std::atomic<int> suspendCount{0};
  int priority = 0;  // THREAD_PRIORITY_NORMAL
};

// A process started by CreateProcess or opened by id. Its end is noticed by
// polling (waitpid for our children, /proc for others).
class ProcessObject : public SyncObject {
 public:
  bool Signalled() override;
  bool TryAcquire() override { return Signalled(); }
  bool NeedsPolling() const override { return true; }
  struct State;
  std::shared_ptr<State> state;
};

// Records the exit of a child whose status was collected elsewhere.
std::shared_ptr<ProcessObject::State> ProcessStateFor(pid_t pid, bool child);
DWORD ProcessExitCode(ProcessObject::State& state, bool* finished);

// The calling thread's and process's own objects (pseudo handles -2, -1).
std::shared_ptr<KernelObject> SelfThreadObject();
std::shared_ptr<KernelObject> SelfProcessObject();

// Resolves pseudo handles and looks a handle up.
std::shared_ptr<KernelObject> ResolveHandle(HANDLE handle);

// The wait every waiting call goes through. Returns WAIT_OBJECT_0 + n,
// WAIT_ABANDONED_0 + n, WAIT_TIMEOUT or WAIT_FAILED (last error set).
DWORD WaitObjects(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds);
// As WaitObjects, also waking when extra() holds (called with WaitMutex()
// held); then the answer is WAIT_OBJECT_0 + count. count may be 0.
DWORD WaitObjectsOr(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds,
                    const std::function<bool()>& extra);

// Signals an object for SignalObjectAndWait (event set, mutex released,
// semaphore released by one). False and the last error on failure.
bool SignalObject(HANDLE handle);

// Calls the entry points of the loaded modules that want to hear of threads
// (DLL_THREAD_ATTACH / DLL_THREAD_DETACH), for threads CreateThread starts.
}  // namespace platform::threads
namespace platform {
void NotifyModulesOfThread(DWORD reason);
}  // namespace platform
namespace platform::threads {

// Windows path of the build output folder's tovhost, for rundll32 lines.
std::string HostExecutable();

}  // namespace platform::threads
