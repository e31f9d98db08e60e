// The print-time job set-up that a starting document hands to the job
// storage and prompt dialogs. The object lives for one document event and
// frees the job-storage block it obtained.
#pragma once
#include "win32/base.h"
#include "win32/gdi.h"

class CJXDocEvent {
 public:
  CJXDocEvent() = default;
  ~CJXDocEvent();
  CJXDocEvent(const CJXDocEvent&) = delete;
  CJXDocEvent& operator=(const CJXDocEvent&) = delete;

  // The job set-up after StartDoc: TRUE when the job may go on.
  BOOL OnStartDocPost(HANDLE printer, HDC hdc, PVOID startDocInput);

 private:
  BYTE* jobStorageBlock_ = nullptr;
};
