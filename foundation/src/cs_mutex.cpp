// The named mutex of the root's processes.
#include "foundation/cs_mutex.h"

#include "win32/windows.h"

CSMutex::CSMutex(const char16_t* baseName) {
  const char16_t prefix[] = u"SHRMUT_";
  size_t n = 0;
  for (const char16_t* p = prefix; *p && n < 127; ++p) name_[n++] = *p;
  for (const char16_t* p = baseName; p && *p && n < 127; ++p) name_[n++] = *p;
  name_[n] = 0;
  handle_ = CreateMutexW(nullptr, FALSE, name_);
}

CSMutex::~CSMutex() {
  // A mutex still held is left to the kernel rather than closed under its owner.
  if (locks_ == 0 && handle_) CloseHandle(handle_);
}

int CSMutex::Lock() {
  if (!handle_) return kWaitFailed;
  const DWORD r = WaitForSingleObject(handle_, INFINITE);
  if (r != WAIT_OBJECT_0 && r != WAIT_ABANDONED) return kWaitFailed;
  ++locks_;
  return 0;
}

int CSMutex::Unlock() {
  if (!handle_ || !ReleaseMutex(handle_)) return kWaitFailed;
  if (locks_ > 0) --locks_;
  return locks_ == 0 ? 0 : kStillLocked;
}
