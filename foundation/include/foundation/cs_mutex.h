// A named mutex shared by every process of the root: "SHRMUT_<base name>".
#pragma once
#include "win32/base.h"

class CSMutex {
 public:
  static constexpr int kWaitFailed = -2821;
  static constexpr int kStillLocked = 2823;

  explicit CSMutex(const char16_t* baseName);
  ~CSMutex();
  CSMutex(const CSMutex&) = delete;
  CSMutex& operator=(const CSMutex&) = delete;

  // 0 once owned (the wait has no time-out), kWaitFailed otherwise.
  int Lock();
  // 0 when this object's lock count drops to 0, kStillLocked while it stays
  // above 0, kWaitFailed when the release is refused.
  int Unlock();
  const char16_t* Name() const { return name_; }
  bool IsOpen() const { return handle_ != nullptr; }

 private:
  char16_t name_[128] = {};
  HANDLE handle_ = nullptr;
  LONG locks_ = 0;
};
