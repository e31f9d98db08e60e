// Thin stand-in for the print-time job set-up until the job-storage prompts
// are built here: a starting document goes on without a prompt.
#include "ui/jobstorage/doc_event.h"

CJXDocEvent::~CJXDocEvent() { delete[] jobStorageBlock_; }

BOOL CJXDocEvent::OnStartDocPost(HANDLE, HDC, PVOID) { return TRUE; }
