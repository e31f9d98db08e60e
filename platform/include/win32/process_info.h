// Process information beyond what threads.h offers: when a process started.
#pragma once
#include "win32/base.h"

// When the process started (UTC); exit, kernel and user times are 0 while it
// runs (the stand-in keeps no CPU accounting). FALSE with
// ERROR_INVALID_HANDLE for a handle that names no process, or when the
// process is gone; ERROR_INVALID_PARAMETER without all four outputs.
WINBASEAPI BOOL WINAPI GetProcessTimes(HANDLE hProcess, LPFILETIME lpCreationTime, LPFILETIME lpExitTime,
                                       LPFILETIME lpKernelTime, LPFILETIME lpUserTime);
