// Events, mutexes and semaphores, unnamed and named, and the one wait that
// every waiting call goes through.
//
// A named object is shared by the processes of one system root through files
// in <root>/objects/: "<name>.ref" is held with a shared lock by every process
// that has the object open (so a creator can tell whether it already exists),
// "<name>.state" holds an event's or a semaphore's state, "<name>.own" is
// locked exclusively by the process whose thread owns a mutex and holds that
// process's id while it does (a record left behind by a dead owner marks the
// mutex abandoned). Within a process all handles of one name share one object,
// so ownership and recursion are tracked per thread.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <map>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/root.h"
#include "threads_internal.h"
#include "utf.h"

namespace platform::threads {
namespace {

// ---- files of named objects ----

// "Local\X" and "X" name the same object, as in a user's session.
std::u16string NormalName(std::u16string_view name) {
  static constexpr std::u16string_view kLocal = u"Local\\";
  if (name.substr(0, kLocal.size()) == kLocal) name.remove_prefix(kLocal.size());
  return std::u16string(name);
}

// A file name that stays one component whatever the object's name holds.
std::string HexName(const std::string& kind, std::u16string_view name) {
  static const char* digits = "0123456789abcdef";
  std::string out = kind + "-";
  for (unsigned char c : ToUtf8(name)) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

class LockFile {
 public:
  explicit LockFile(int fd) : fd_(fd) { while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {} }
  ~LockFile() { flock(fd_, LOCK_UN); }
 private:
  int fd_;
};

std::string ReadAll(int fd) {
  std::string out;
  char buf[64];
  ssize_t n;
  off_t at = 0;
  while ((n = pread(fd, buf, sizeof buf, at)) > 0) {
    out.append(buf, size_t(n));
    at += n;
  }
  return out;
}

void WriteAll(int fd, const std::string& text) {
  if (ftruncate(fd, 0) != 0) return;
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = pwrite(fd, text.data() + done, text.size() - done, off_t(done));
    if (n <= 0) return;
    done += size_t(n);
  }
}

// The files behind one named object in this process.
struct NamedFiles {
  int ref = -1;
  int state = -1;
  int own = -1;
  ~NamedFiles() {
    for (int fd : {own, state, ref})
      if (fd >= 0) close(fd);
  }
};

int OpenFile(const std::string& path) { return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); }

// Held while a process creates or opens a named object, so that two processes
// creating one name at once do not both take themselves for its creator.
class CreationLock {
 public:
  CreationLock() {
    std::string root = platform::SystemRoot();
    if (root.empty()) return;
    std::string dir = root + "/objects";
    mkdir(dir.c_str(), 0700);
    fd_ = OpenFile(dir + "/.create");
    if (fd_ >= 0)
      while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~CreationLock() {
    if (fd_ >= 0) close(fd_);
  }
  CreationLock(const CreationLock&) = delete;
  CreationLock& operator=(const CreationLock&) = delete;

 private:
  int fd_ = -1;
};

// Opens the files of a named object; *existed tells whether another process
// has it open. Null (and the last error) when the files cannot be opened.
std::unique_ptr<NamedFiles> OpenNamedFiles(const std::string& kind, std::u16string_view name, bool* existed) {
  std::string root = platform::SystemRoot();
  if (root.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return nullptr;
  }
  std::string dir = root + "/objects";
  mkdir(dir.c_str(), 0700);
  std::string base = dir + "/" + HexName(kind, name);
  auto files = std::make_unique<NamedFiles>();
  files->ref = OpenFile(base + ".ref");
  files->state = OpenFile(base + ".state");
  if (kind == "mutex") files->own = OpenFile(base + ".own");
  if (files->ref < 0 || files->state < 0 || (kind == "mutex" && files->own < 0)) {
    SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
    return nullptr;
  }
  // Nobody else holds the shared lock exactly when an exclusive one is free.
  *existed = flock(files->ref, LOCK_EX | LOCK_NB) != 0;
  flock(files->ref, LOCK_SH);
  return files;
}

// Only answers whether a named object is open in some process.
bool NamedObjectExists(const std::string& kind, std::u16string_view name) {
  std::string root = platform::SystemRoot();
  if (root.empty()) return false;
  std::string path = root + "/objects/" + HexName(kind, name) + ".ref";
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  bool busy = flock(fd, LOCK_EX | LOCK_NB) != 0;
  close(fd);
  return busy;
}

// ---- the objects ----

class EventObject : public SyncObject {
 public:
  bool manual = false;
  bool signalled = false;
  int waiting = 0;
  int pulseTickets = 0;
  std::unique_ptr<NamedFiles> files;

  // State of a named event: "<manual><signalled>" as two '0'/'1' characters.
  bool ReadShared() {
    std::string s = ReadAll(files->state);
    return s.size() >= 2 && s[1] == '1';
  }
  void WriteShared(bool on) { WriteAll(files->state, std::string(1, manual ? '1' : '0') + (on ? '1' : '0')); }

  bool Signalled() override {
    if (pulseTickets > 0) return true;
    if (!files) return signalled;
    LockFile lock(files->state);
    return ReadShared();
  }
  bool TryAcquire() override {
    if (pulseTickets > 0) {
      --pulseTickets;
      return true;
    }
    if (!files) {
      if (!signalled) return false;
      if (!manual) signalled = false;
      return true;
    }
    LockFile lock(files->state);
    if (!ReadShared()) return false;
    if (!manual) WriteShared(false);
    return true;
  }
  bool NeedsPolling() const override { return files != nullptr; }
  void Undo() override {
    if (!manual) Set(true);
  }
  void BeginWait() override { ++waiting; }
  void EndWait() override {
    if (--waiting <= 0) {
      waiting = 0;
      pulseTickets = 0;
    }
  }
  void Set(bool on) {
    if (!files) {
      signalled = on;
      return;
    }
    LockFile lock(files->state);
    WriteShared(on);
  }
};

class MutexObject : public SyncObject, public std::enable_shared_from_this<MutexObject> {
 public:
  DWORD owner = 0;
  LONG recursion = 0;
  bool abandoned = false;
  std::unique_ptr<NamedFiles> files;

  bool Signalled() override {
    if (owner == CurrentTid()) return true;
    if (owner != 0) return false;
    if (!files) return true;
    if (flock(files->own, LOCK_EX | LOCK_NB) != 0) return false;
    flock(files->own, LOCK_UN);
    return true;
  }
  bool TryAcquire() override;
  bool TakeAbandoned() override {
    bool was = abandoned;
    abandoned = false;
    return was;
  }
  bool NeedsPolling() const override { return files != nullptr; }
  void Undo() override {
    if (--recursion == 0) ReleaseOwnership(false);
  }
  // Gives the mutex up; a thread that ended while owning it leaves it abandoned.
  void ReleaseOwnership(bool abandon) {
    owner = 0;
    recursion = 0;
    // A named mutex keeps its owner record instead, which every process sees.
    if (abandon && !files) abandoned = true;
    if (files) {
      if (!abandon) WriteAll(files->own, "");
      flock(files->own, LOCK_UN);
    }
  }
};

// The mutexes a thread owns, given up as abandoned when the thread ends.
struct OwnedMutexes {
  std::vector<std::weak_ptr<MutexObject>> list;
  ~OwnedMutexes() {
    DWORD me = CurrentTid();
    std::lock_guard<std::mutex> lock(WaitMutex());
    bool any = false;
    for (auto& weak : list) {
      auto m = weak.lock();
      if (m && m->owner == me) {
        m->ReleaseOwnership(true);
        any = true;
      }
    }
    if (any) WaitCondition().notify_all();
  }
};
thread_local OwnedMutexes t_owned;

bool MutexObject::TryAcquire() {
  DWORD me = CurrentTid();
  if (owner == me) {
    ++recursion;
    return true;
  }
  if (owner != 0) return false;
  if (files) {
    if (flock(files->own, LOCK_EX | LOCK_NB) != 0) return false;
    // A process id left in the record: its owner ended without releasing.
    if (!ReadAll(files->own).empty()) abandoned = true;
    WriteAll(files->own, std::to_string(getpid()));
  }
  owner = me;
  recursion = 1;
  auto& list = t_owned.list;
  std::erase_if(list, [](const std::weak_ptr<MutexObject>& w) { return w.expired(); });
  list.push_back(weak_from_this());
  return true;
}

class SemaphoreObject : public SyncObject {
 public:
  LONG count = 0;
  LONG maximum = 1;
  std::unique_ptr<NamedFiles> files;

  // State of a named semaphore: "<count> <maximum>".
  void Load() {
    std::string s = ReadAll(files->state);
    long c = 0, m = 0;
    if (sscanf(s.c_str(), "%ld %ld", &c, &m) == 2) {
      count = LONG(c);
      maximum = LONG(m);
    }
  }
  void Store() { WriteAll(files->state, std::to_string(count) + " " + std::to_string(maximum)); }

  bool Signalled() override {
    if (files) {
      LockFile lock(files->state);
      Load();
    }
    return count > 0;
  }
  bool TryAcquire() override {
    if (!files) {
      if (count <= 0) return false;
      --count;
      return true;
    }
    LockFile lock(files->state);
    Load();
    if (count <= 0) return false;
    --count;
    Store();
    return true;
  }
  bool NeedsPolling() const override { return files != nullptr; }
  void Undo() override { Release(1, nullptr); }
  // Adds n; false (count unchanged) when it would pass the maximum.
  bool Release(LONG n, LONG* previous) {
    std::unique_ptr<LockFile> lock;
    if (files) {
      lock = std::make_unique<LockFile>(files->state);
      Load();
    }
    if (previous) *previous = count;
    if (n > maximum - count) return false;
    count += n;
    if (files) Store();
    return true;
  }
};

// ---- in-process table of named objects ----

struct NamedTable {
  std::mutex mutex;
  std::map<std::string, std::weak_ptr<SyncObject>> objects;
};
NamedTable& Named() {
  static NamedTable* t = new NamedTable;
  return *t;
}
std::string NamedKey(const std::string& kind, std::u16string_view name) {
  return platform::SystemRoot() + "\n" + HexName(kind, name);
}

template <class T>
std::shared_ptr<T> FindNamed(const std::string& kind, std::u16string_view name) {
  auto it = Named().objects.find(NamedKey(kind, name));
  if (it == Named().objects.end()) return nullptr;
  return std::dynamic_pointer_cast<T>(it->second.lock());
}

// Other kinds already using a name make Create fail with ERROR_INVALID_HANDLE.
bool NameTakenByOtherKind(const std::string& kind, std::u16string_view name) {
  for (const char* other : {"event", "mutex", "semaphore"}) {
    if (kind == other) continue;
    auto it = Named().objects.find(NamedKey(other, name));
    if (it != Named().objects.end() && !it->second.expired()) return true;
    if (NamedObjectExists(other, name)) return true;
  }
  return false;
}


// Opens the files of a named object; without a system root the object is
// shared by the threads of this process only.
bool AttachFiles(const std::string& kind, std::u16string_view name, std::unique_ptr<NamedFiles>* files,
                 bool* existed) {
  *existed = false;
  if (platform::SystemRoot().empty()) return true;
  *files = OpenNamedFiles(kind, name, existed);
  return *files != nullptr;
}

// Create: a new object, or the existing one of that name (ERROR_ALREADY_EXISTS).
// init(object, created) sets the state of an object this call created.
template <class T, class Init>
HANDLE CreateObject(const std::string& kind, LPCWSTR lpName, Init init) {
  if (!lpName || !*lpName) {
    auto object = std::make_shared<T>();
    {
      std::lock_guard<std::mutex> lock(WaitMutex());
      init(*object, true);
    }
    SetLastError(ERROR_SUCCESS);
    return RegisterHandle(object);
  }
  std::u16string name = NormalName(lpName);
  std::lock_guard<std::mutex> lock(Named().mutex);
  CreationLock creating;
  if (NameTakenByOtherKind(kind, name)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (auto object = FindNamed<T>(kind, name)) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return RegisterHandle(object);
  }
  auto object = std::make_shared<T>();
  bool existed = false;
  if (!AttachFiles(kind, name, &object->files, &existed)) return nullptr;
  {
    std::lock_guard<std::mutex> wait(WaitMutex());
    init(*object, !existed);
  }
  Named().objects[NamedKey(kind, name)] = object;
  HANDLE handle = RegisterHandle(object);
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

// Open: only an object that exists (ERROR_FILE_NOT_FOUND otherwise).
template <class T>
HANDLE OpenObject(const std::string& kind, LPCWSTR lpName) {
  if (!lpName || !*lpName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::u16string name = NormalName(lpName);
  std::lock_guard<std::mutex> lock(Named().mutex);
  CreationLock opening;
  if (auto object = FindNamed<T>(kind, name)) return RegisterHandle(object);
  if (platform::SystemRoot().empty() || !NamedObjectExists(kind, name)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  auto object = std::make_shared<T>();
  bool existed = false;
  if (!AttachFiles(kind, name, &object->files, &existed)) return nullptr;
  if constexpr (std::is_same_v<T, EventObject>) {
    std::lock_guard<std::mutex> wait(WaitMutex());
    LockFile state(object->files->state);
    std::string s = ReadAll(object->files->state);
    object->manual = !s.empty() && s[0] == '1';
  }
  Named().objects[NamedKey(kind, name)] = object;
  return RegisterHandle(object);
}

std::u16string FromAnsi(LPCSTR s) { return FromNarrow(s); }

template <class T>
std::shared_ptr<T> Lookup(HANDLE handle) {
  auto object = std::dynamic_pointer_cast<T>(LookupHandle(handle));
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

bool SetEventState(HANDLE hEvent, int how) {  // 0 reset, 1 set, 2 pulse
  auto event = Lookup<EventObject>(hEvent);
  if (!event) return false;
  {
    std::lock_guard<std::mutex> lock(WaitMutex());
    if (how == 2) {
      // Releases the threads waiting now (one of them for an auto-reset
      // event) and leaves the event reset.
      event->pulseTickets = event->manual ? event->waiting : std::min(event->waiting, 1);
      event->Set(false);
    } else {
      event->Set(how == 1);
    }
  }
  WaitCondition().notify_all();
  return true;
}

}  // namespace

std::shared_ptr<KernelObject> ResolveHandle(HANDLE handle) {
  if (handle == TOV_PSEUDO_THREAD) return SelfThreadObject();
  if (handle == TOV_PSEUDO_PROCESS) return SelfProcessObject();
  return LookupHandle(handle);
}

DWORD WaitObjects(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds) {
  return WaitObjectsOr(count, handles, waitAll, milliseconds, nullptr);
}

DWORD WaitObjectsOr(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds,
                    const std::function<bool()>& extra) {
  if ((count == 0 && !extra) || count > MAXIMUM_WAIT_OBJECTS || (count && !handles)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<KernelObject>> objects;
  bool polling = false;
  for (DWORD i = 0; i < count; ++i) {
    auto object = ResolveHandle(handles[i]);
    if (!object || !object->Waitable()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    if (waitAll)
      for (auto& seen : objects)
        if (seen == object) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return WAIT_FAILED;
        }
    polling = polling || object->NeedsPolling();
    objects.push_back(std::move(object));
  }
  std::vector<SyncObject*> sync(count);
  for (DWORD i = 0; i < count; ++i) sync[i] = dynamic_cast<SyncObject*>(objects[i].get());

  DWORD result = WAIT_TIMEOUT;
  auto attemptObjects = [&]() -> bool {
    if (!waitAll) {
      for (DWORD i = 0; i < count; ++i) {
        if (objects[i]->TryAcquire()) {
          bool abandoned = sync[i] && sync[i]->TakeAbandoned();
          result = (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
          return true;
        }
      }
      return false;
    }
    for (DWORD i = 0; i < count; ++i)
      if (sync[i] && !sync[i]->Signalled()) return false;
    DWORD abandonedAt = count;
    for (DWORD i = 0; i < count; ++i) {
      if (!objects[i]->TryAcquire()) {
        // Lost a race with another process: give back what was taken.
        for (DWORD j = 0; j < i; ++j)
          if (sync[j]) sync[j]->Undo();
        return false;
      }
      if (sync[i] && sync[i]->TakeAbandoned() && abandonedAt == count) abandonedAt = i;
    }
    result = abandonedAt < count ? WAIT_ABANDONED_0 + abandonedAt : WAIT_OBJECT_0;
    return true;
  };

  // The objects come first, as on the desktop; then the extra condition.
  auto attempt = [&]() -> bool {
    if (count && attemptObjects()) return true;
    if (extra && extra()) {
      result = WAIT_OBJECT_0 + count;
      return true;
    }
    return false;
  };

  std::unique_lock<std::mutex> lock(WaitMutex());
  for (auto* s : sync)
    if (s) s->BeginWait();
  bool done;
  if (!polling) {
    done = platform::clock::WaitFor(lock, WaitCondition(), milliseconds, attempt);
  } else {
    // Other processes change these objects without notifying us: wait in
    // short slices and look again.
    const DWORD kSlice = 10;
    uint64_t start = platform::clock::NowMs();
    for (;;) {
      DWORD slice = kSlice;
      if (milliseconds != INFINITE) {
        uint64_t elapsed = platform::clock::NowMs() - start;
        if (elapsed >= milliseconds) {
          done = attempt();
          break;
        }
        slice = DWORD(std::min<uint64_t>(kSlice, milliseconds - elapsed));
      }
      if (platform::clock::WaitFor(lock, WaitCondition(), slice, attempt)) {
        done = true;
        break;
      }
    }
  }
  for (auto* s : sync)
    if (s) s->EndWait();
  lock.unlock();
  if (done) WaitCondition().notify_all();  // an acquired object may unblock wait-all peers' bookkeeping
  return done ? result : WAIT_TIMEOUT;
}

bool SignalObject(HANDLE handle) {
  auto object = LookupHandle(handle);
  if (std::dynamic_pointer_cast<EventObject>(object)) return SetEvent(handle) != FALSE;
  if (std::dynamic_pointer_cast<MutexObject>(object)) return ReleaseMutex(handle) != FALSE;
  if (std::dynamic_pointer_cast<SemaphoreObject>(object)) return ReleaseSemaphore(handle, 1, nullptr) != FALSE;
  SetLastError(ERROR_INVALID_HANDLE);
  return false;
}

}  // namespace platform::threads

using namespace platform::threads;
using platform::WaitCondition;
using platform::WaitMutex;

// ---- waits ----

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  return WaitObjects(1, &hHandle, false, dwMilliseconds);
}
DWORD WINAPI WaitForSingleObjectEx(HANDLE hHandle, DWORD dwMilliseconds, BOOL) {
  return WaitObjects(1, &hHandle, false, dwMilliseconds);
}
DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds) {
  return WaitObjects(nCount, lpHandles, bWaitAll != FALSE, dwMilliseconds);
}
DWORD WINAPI WaitForMultipleObjectsEx(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds,
                                      BOOL) {
  return WaitObjects(nCount, lpHandles, bWaitAll != FALSE, dwMilliseconds);
}
DWORD WINAPI SignalObjectAndWait(HANDLE hObjectToSignal, HANDLE hObjectToWaitOn, DWORD dwMilliseconds, BOOL) {
  if (!ResolveHandle(hObjectToWaitOn)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  if (!SignalObject(hObjectToSignal)) return WAIT_FAILED;
  return WaitObjects(1, &hObjectToWaitOn, false, dwMilliseconds);
}

// ---- events ----

HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCWSTR lpName) {
  return CreateObject<EventObject>("event", lpName, [&](EventObject& e, bool created) {
    e.manual = bManualReset != FALSE;
    if (created) {
      e.Set(bInitialState != FALSE);
    } else if (e.files) {
      std::string s = ReadAll(e.files->state);
      e.manual = !s.empty() && s[0] == '1';
    }
  });
}
HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES sa, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName) {
  std::u16string name = FromAnsi(lpName);
  return CreateEventW(sa, bManualReset, bInitialState, lpName ? name.c_str() : nullptr);
}
HANDLE WINAPI OpenEventW(DWORD, BOOL, LPCWSTR lpName) { return OpenObject<EventObject>("event", lpName); }
HANDLE WINAPI OpenEventA(DWORD access, BOOL inherit, LPCSTR lpName) {
  std::u16string name = FromAnsi(lpName);
  return OpenEventW(access, inherit, lpName ? name.c_str() : nullptr);
}
BOOL WINAPI SetEvent(HANDLE hEvent) { return SetEventState(hEvent, 1); }
BOOL WINAPI ResetEvent(HANDLE hEvent) { return SetEventState(hEvent, 0); }
BOOL WINAPI PulseEvent(HANDLE hEvent) { return SetEventState(hEvent, 2); }

// ---- mutexes ----

HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCWSTR lpName) {
  return CreateObject<MutexObject>("mutex", lpName, [&](MutexObject& m, bool created) {
    // A record left by an owner that ended before everybody closed the
    // mutex does not carry over to a new mutex of that name.
    if (created && m.files) WriteAll(m.files->own, "");
    // Only the creator takes initial ownership.
    if (created && bInitialOwner) m.TryAcquire();
  });
}
HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES sa, BOOL bInitialOwner, LPCSTR lpName) {
  std::u16string name = FromAnsi(lpName);
  return CreateMutexW(sa, bInitialOwner, lpName ? name.c_str() : nullptr);
}
HANDLE WINAPI OpenMutexW(DWORD, BOOL, LPCWSTR lpName) { return OpenObject<MutexObject>("mutex", lpName); }
HANDLE WINAPI OpenMutexA(DWORD access, BOOL inherit, LPCSTR lpName) {
  std::u16string name = FromAnsi(lpName);
  return OpenMutexW(access, inherit, lpName ? name.c_str() : nullptr);
}
BOOL WINAPI ReleaseMutex(HANDLE hMutex) {
  auto mutex = Lookup<MutexObject>(hMutex);
  if (!mutex) return FALSE;
  {
    std::lock_guard<std::mutex> lock(WaitMutex());
    if (mutex->owner != CurrentTid()) {
      SetLastError(ERROR_NOT_OWNER);
      return FALSE;
    }
    if (--mutex->recursion == 0) mutex->ReleaseOwnership(false);
  }
  WaitCondition().notify_all();
  return TRUE;
}

// ---- semaphores ----

HANDLE WINAPI CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG lInitialCount, LONG lMaximumCount, LPCWSTR lpName) {
  if (lMaximumCount <= 0 || lInitialCount < 0 || lInitialCount > lMaximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateObject<SemaphoreObject>("semaphore", lpName, [&](SemaphoreObject& s, bool created) {
    if (created) {
      s.count = lInitialCount;
      s.maximum = lMaximumCount;
      if (s.files) {
        LockFile lock(s.files->state);
        s.Store();
      }
    }
  });
}
HANDLE WINAPI CreateSemaphoreA(LPSECURITY_ATTRIBUTES sa, LONG lInitialCount, LONG lMaximumCount, LPCSTR lpName) {
  std::u16string name = FromAnsi(lpName);
  return CreateSemaphoreW(sa, lInitialCount, lMaximumCount, lpName ? name.c_str() : nullptr);
}
HANDLE WINAPI OpenSemaphoreW(DWORD, BOOL, LPCWSTR lpName) {
  return OpenObject<SemaphoreObject>("semaphore", lpName);
}
BOOL WINAPI ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount) {
  auto semaphore = Lookup<SemaphoreObject>(hSemaphore);
  if (!semaphore) return FALSE;
  if (lReleaseCount <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> lock(WaitMutex());
    if (!semaphore->Release(lReleaseCount, lpPreviousCount)) {
      SetLastError(ERROR_TOO_MANY_POSTS);
      return FALSE;
    }
  }
  WaitCondition().notify_all();
  return TRUE;
}
