// The print processor's job record and the helpers its exports share: the
// datatype table, the handle table, the parameter string and the global
// blocks the record owns.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "win32/windows.h"

namespace tovproc {

// Datatype indexes; the index selects the job path everywhere.
enum DatatypeIndex : DWORD {
  kRaw = 0,
  kRawFfAppended = 1,
  kRawFfAuto = 2,
  kEmf1003 = 3,  // listed, never opened
  kEmf1006 = 4,
  kEmf1007 = 5,
  kEmf1008 = 6,
  kText = 7,
  kUnknownDatatype = 8,
};
inline constexpr DWORD kDatatypeCount = 8;
extern const char16_t* const kDatatypeNames[kDatatypeCount];

// The index of a datatype name, in any letter case; kUnknownDatatype otherwise.
DWORD DatatypeIndexOf(const char16_t* name);
inline bool IsRawIndex(DWORD i) { return i <= kRawFfAuto; }
inline bool IsEmfIndex(DWORD i) { return i >= kEmf1006 && i <= kEmf1008; }

inline constexpr DWORD kHandleSignature = 0x5051;
inline constexpr DWORD kStatusCancelled = 0x1;
inline constexpr DWORD kStatusPaused = 0x8;

// One job's record, from OpenPrintProcessor to ClosePrintProcessor. It lives
// in a zero-filled global block; every string and block it points at is its
// own.
struct PrintProcessorHandle {
  DWORD signature;
  DWORD size;
  DWORD reserved;
  DWORD status;        // kStatus* bits; set by the control thread, read by the job's
  HANDLE pauseEvent;   // manual reset; reset while paused
  DWORD datatype;      // DatatypeIndex
  HANDLE printer;      // RAW: the queue, opened for writing the job
  LPWSTR printerName;  // as OpenPrintProcessor was given it
  LPWSTR documentName;
  LPWSTR outputFile;
  LPWSTR datatypeName;
  LPWSTR parameters;
  DWORD jobId;
  DWORD copies;
  DWORD tabSize;
  HDC dc;              // TEXT: the printer DC; EMF: the playback DC while it plays
  PDEVMODEW devmode;   // EMF: the job's devmode, or null
  LPWSTR queueName;    // the open data's printer name
};

// The status word is written on one thread and read on another.
inline DWORD LoadStatus(const PrintProcessorHandle& h) {
  return std::atomic_ref<const DWORD>(h.status).load();
}
inline void SetStatusBits(PrintProcessorHandle& h, DWORD bits) { std::atomic_ref<DWORD>(h.status).fetch_or(bits); }
inline void ClearStatusBits(PrintProcessorHandle& h, DWORD bits) {
  std::atomic_ref<DWORD>(h.status).fetch_and(~bits);
}

// The job path of an EMF job keeps its playback DC here while it plays, so
// that a cancel from the control thread reaches it; null when it is done.
void SetPlaybackDc(PrintProcessorHandle& h, HDC dc);

// Zero-filled GMEM_FIXED block; null on failure.
void* AllocZeroedGlobal(size_t bytes);
// A global copy of a string (length + 1 characters, zero-filled); null for
// a null source or when out of memory.
LPWSTR DuplicateStringGlobal(const char16_t* s);

// The live records: only a pointer this module gave out and has not freed
// yet is ever read.
void RegisterHandle(PrintProcessorHandle* h);
// The record behind `h`, or null with ERROR_INVALID_HANDLE.
PrintProcessorHandle* ValidatePrintProcessorHandle(HANDLE h);
// Runs `use` on the record behind `h` while the table's lock is held, so a
// close on another thread cannot free it meanwhile; FALSE with
// ERROR_INVALID_HANDLE when `h` is no live record.
BOOL UsePrintProcessorHandle(HANDLE h, const std::function<BOOL(PrintProcessorHandle&)>& use);
// Takes the record out of the table, under the same lock: from then on no
// other thread finds it. Null with ERROR_INVALID_HANDLE when it is not there.
PrintProcessorHandle* TakePrintProcessorHandle(HANDLE h);
// Takes the record out of the table and releases it with everything it owns.
BOOL FreePrintProcessorHandle(PrintProcessorHandle* h);

// Finds "KEY=value;" in the parameter string. The key matches whole, in any
// letter case; the value is the run of decimal digits it starts with, and
// must be followed directly by ';'. *length is 4 on entry and stays 4 on
// success; ERROR_SUCCESS, or ERROR_INVALID_PARAMETER, ERROR_INSUFFICIENT_BUFFER,
// ERROR_NO_DATA with *length 0.
DWORD GetParameterValue(const char16_t* parameters, const char16_t* key, DWORD* length, DWORD* value);

// GetPrinterW level 2 into a global block the caller frees with GlobalFree;
// null with the error in *error.
PRINTER_INFO_2W* GetPrinterInfo2Copy(HANDLE printer, DWORD* error);

}  // namespace tovproc
