// The platform's handle table. Kernel objects (files, pipes, events, mutexes,
// semaphores, threads, processes, printers, registry keys...) are C++ objects
// registered here; a HANDLE is a small 32-bit id (a multiple of 4), so records
// that carry a handle can store it in 32 bits.
#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>

#include "win32/base.h"

namespace platform {

class PLATFORM_API KernelObject {
 public:
  virtual ~KernelObject();
  // Waitable objects (threads, processes, events, mutexes, semaphores) answer
  // true here and implement TryAcquire.
  virtual bool Waitable() const { return false; }
  // Called with WaitMutex() held: true when the object is signalled, and
  // takes ownership/count where the kind of object says so (auto-reset
  // event, mutex, semaphore).
  virtual bool TryAcquire() { return false; }
  // Objects whose state can change in another process (named mutexes,
  // processes) answer true; waits on them poll as well as sleep.
  virtual bool NeedsPolling() const { return false; }
};

// Registers an object and returns its new handle (never null or
// INVALID_HANDLE_VALUE).
PLATFORM_API HANDLE RegisterHandle(std::shared_ptr<KernelObject> object);
// The object behind a handle, or null.
PLATFORM_API std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}
// Removes a handle; false when it is unknown.
PLATFORM_API bool UnregisterHandle(HANDLE handle);

PLATFORM_API uint32_t HandleId(HANDLE handle);
PLATFORM_API HANDLE HandleFromId(uint32_t id);

// An address of the process named by a handle, so a record that one module
// hands another can carry it in 32 bits. CloseHandle forgets it; the object
// pointed at is never owned.
PLATFORM_API HANDLE RegisterPointer(void* pointer);
// The address a pointer handle's id names; null for 0, an unknown id or a
// handle of another kind.
PLATFORM_API void* PointerFromId(uint32_t id);

// Every change of a waitable object's state happens under WaitMutex() and is
// followed by WaitCondition().notify_all().
PLATFORM_API std::mutex& WaitMutex();
PLATFORM_API std::condition_variable& WaitCondition();

}  // namespace platform

// CloseHandle closes any handle of the table (ERROR_INVALID_HANDLE otherwise).
WINBASEAPI BOOL WINAPI CloseHandle(HANDLE hObject);
WINBASEAPI BOOL WINAPI DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle, HANDLE hTargetProcessHandle,
                                      LPHANDLE lpTargetHandle, DWORD dwDesiredAccess, BOOL bInheritHandle,
                                      DWORD dwOptions);
#define DUPLICATE_CLOSE_SOURCE 0x00000001
#define DUPLICATE_SAME_ACCESS 0x00000002
