// The GDI's own ways into a job's spool data, beside WritePrinter and
// ReadPrinter: a page whose head says how long it is, written before its
// length is known, and a finished job's file read where it lies.
#pragma once
#include <cstdint>
#include <string>

#include "win32/base.h"

namespace platform {

// Overwrites `size` bytes of what the document open on hPrinter (between
// StartDocPrinter and EndDocPrinter) has written so far, starting `back`
// bytes before the end of it. A writer that learns only at the end what a
// record's head says (a page's length, bounds and record count) writes the
// head as a placeholder and fills it in, so the record never has to be held
// in memory whole. FALSE with ERROR_INVALID_PARAMETER when the bytes are not
// all within what was written, ERROR_SPL_NO_STARTDOC without a document.
PLATFORM_API BOOL RewritePrinterData(HANDLE hPrinter, uint64_t back, const void* data, DWORD size);

// The file a job handle ("Queue, Job 12", opened to be read with
// ReadPrinter) reads from, as a Linux path; empty for any other handle.
PLATFORM_API std::string JobDataPath(HANDLE hJob);

}  // namespace platform
