// Small functions the hub's dialogs, verification and entry points share:
// text conversion and formatting, spooler buffers, temporary file names and
// file versions. Buffers the spooler fills come from GlobalAlloc
// (GMEM_ZEROINIT; the caller frees them with GlobalFree); other blocks from
// the tracked allocator (new[]/delete[]).
//
// Shared with the rest of the package: the driver's information of a queue
// in a new buffer is the bidi library's GetPrinterDriverAlloc
// (bidi/printer_handle_utils.h); MultiByteToWideString, WideToAnsiString,
// TrimWhitespace and LoadFileVersionInfo are the common library's
// (foundation/multi_type_string.h).
#pragma once
#include <string>
#include <vector>

#include "foundation/multi_type_string.h"
#include "win32/base.h"


// Copies `format` into `output` (capacity in characters, the NUL included):
// "%%" gives "%", "%1".."%9" insert that argument whole when `count` reaches
// the digit (else nothing), "%" before any other character and a final "%"
// are dropped. The text is cut at the capacity; always terminated when the
// capacity is not 0. The arguments are `count` const char16_t* texts.
void FormatInsertArguments(char16_t* output, size_t capacity, const char16_t* format, int count, ...);
// The same with the arguments in an array.
void FormatInsertArgumentArray(char16_t* output, size_t capacity, const char16_t* format, int count,
                               const char16_t* const* arguments);


// "\", computed once.
const std::u16string& GetPathSeparator();

// A unique temporary file name (prefix "JXM") in the temporary folder. The
// empty file GetTempFileNameW made stays, reserving the name for the caller,
// who overwrites or deletes it. Empty when no name can be made.
void MakeTempFileName(std::u16string& output);

// The queue's job count; with jobs, *jobId is the id of the last one. The
// printer is opened by name (and closed again) when no handle is given. 0
// when the printer cannot be opened.
DWORD GetLastJobId(HANDLE printer, const char16_t* printerName, DWORD* jobId);

// The queue's GetPrinterW information at a level, empty when it cannot be
// read.
std::vector<BYTE> ReadPrinterLevel(HANDLE printer, DWORD level);

// EnumJobsW of all jobs at the level into a GlobalAlloc block (1024 bytes
// larger than needed) and the count; null, count untouched, for a queue
// without jobs or when the spooler refuses.
BYTE* EnumJobsAlloc(HANDLE printer, DWORD level, DWORD* count);

// OpenPrinterW with that access, no data type and no devmode; false for an
// empty name or no output.
bool OpenPrinterWithAccess(const char16_t* printerName, HANDLE* printer, DWORD desiredAccess);

// The queue's name as the spooler gives it at level 1; empty without a
// handle or when the spooler refuses.
std::u16string QueueNameOf(HANDLE printer);
// The queue's port name (level 5); empty without a handle or when the
// spooler refuses.
std::u16string QueuePortName(HANDLE printer);

// A DWORD of the queue's printer data; `fallback` without a handle, when
// the value is absent or is not four bytes long.
DWORD ReadPrinterDword(HANDLE printer, const char16_t* name, DWORD fallback);
// Writes the DWORD as REG_DWORD printer data; false when the spooler refuses.
bool WritePrinterDword(HANDLE printer, const char16_t* name, DWORD value);
