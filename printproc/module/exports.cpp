// The seven entry points the spooler calls for every job of a queue whose
// print processor this is.
#include <cstring>

#include "foundation/dll_profiler.h"
#include "printproc/print_manager.h"
#include "printproc/print_processor.h"
#include "printproc/raw_job.h"
#include "printproc/text_job.h"

// C linkage keeps the exported names unmangled, so the spooler can look them up by name, and
// default visibility exports them even from a module built with hidden symbols.
#define TOVPROC_EXPORT extern "C" __attribute__((visibility("default")))

using namespace tovproc;

namespace {

// A devmode shorter than this is not one.
constexpr WORD kLeastDevmodeSize = 98;

// Runs one entry point's body and turns a C++ exception into the return value given as
// onException, with ERROR_NOT_ENOUGH_MEMORY as the last error. No exception may cross into the
// spooler, which calls through a plain C interface.
template <typename F>
auto Guard(F&& f, decltype(f()) onException) -> decltype(f()) {
  try {
    return f();
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return onException;
  }
}

// Copies that the device of a direct queue, or a queue that cannot be
// asked, is not trusted to take one by one.
bool CopiesMayStand(PrintProcessorHandle& h) {
  // Open fills h.printer for raw datatypes only. For the others a temporary printer handle is
  // opened here, and it is closed again before the answer is returned.
  HANDLE printer = h.printer;
  HANDLE temporary = nullptr;
  if (!IsRawIndex(h.datatype)) {
    if (!OpenPrinterW(h.printerName, &temporary, nullptr)) temporary = nullptr;
    printer = temporary;
  }
  // The answer stays false when there is no printer handle or its information cannot be read, and
  // Open then falls back to one copy.
  bool stand = false;
  if (printer && printer != INVALID_HANDLE_VALUE) {
    DWORD error = 0;
    if (PRINTER_INFO_2W* info = GetPrinterInfo2Copy(printer, &error)) {
      stand = !(info->Attributes & PRINTER_ATTRIBUTE_DIRECT);
      GlobalFree(info);
    }
  }
  if (temporary) ClosePrinter(temporary);
  return stand;
}

// Builds the record behind a print processor handle. Raw jobs get a printer handle, EMF jobs a
// copy of the devmode, and TEXT jobs a device context.
HANDLE Open(LPWSTR printerName, PPRINTPROCESSOROPENDATA od) {
  if (!od || !od->pDatatype || !*od->pDatatype) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const DWORD index = DatatypeIndexOf(od->pDatatype);
  // kEmf1003 has an index of its own, yet it is refused here just like a name that is not in the
  // table.
  if (index == kUnknownDatatype || index == kEmf1003) {
    SetLastError(ERROR_INVALID_DATATYPE);
    return nullptr;
  }
  // A null devmode is accepted. Only one that is present but too short is refused, and raw jobs
  // skip the test because they do not use it.
  if ((IsEmfIndex(index) || index == kText) && od->pDevMode && od->pDevMode->dmSize < kLeastDevmodeSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The record starts zeroed, so fail() can hand it over half filled: whatever has not been
  // acquired yet is still null.
  auto* h = static_cast<PrintProcessorHandle*>(AllocZeroedGlobal(sizeof(PrintProcessorHandle)));
  if (!h) return nullptr;
  h->datatype = index;
  auto fail = [&]() -> HANDLE {
    // The error is read before the clean-up, which may overwrite it. A zero is replaced so that a
    // null handle does not come with a success code.
    DWORD e = GetLastError();
    FreePrintProcessorHandle(h);
    SetLastError(e ? e : ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  };
  if (IsRawIndex(index)) {
    if (!OpenPrinterW(printerName, &h->printer, nullptr)) {
      h->printer = nullptr;
      return fail();
    }
  } else if (IsEmfIndex(index)) {
    if (od->pDevMode) {
      // The driver's private data follows the public part directly, so both sizes count: 220
      // public and 1000 private bytes make a copy of 1220.
      size_t size = size_t(od->pDevMode->dmSize) + od->pDevMode->dmDriverExtra;
      h->devmode = static_cast<PDEVMODEW>(AllocZeroedGlobal(size));
      if (!h->devmode) return fail();
      std::memcpy(h->devmode, od->pDevMode, size);
    }
  } else {
    h->dc = CreateDCW(u"", printerName, u"", od->pDevMode);
    if (!h->dc) return fail();
  }
  h->signature = kHandleSignature;
  h->size = sizeof(PrintProcessorHandle);
  h->jobId = od->JobId;
  h->copies = 1;
  h->tabSize = 8;
  // A manual-reset event that starts signalled: the job runs freely until a pause resets it, and a
  // resume leaves it open for every later wait.
  h->pauseEvent = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  h->printerName = DuplicateStringGlobal(printerName);
  h->datatypeName = DuplicateStringGlobal(od->pDatatype);
  h->documentName = DuplicateStringGlobal(od->pDocumentName);
  h->outputFile = DuplicateStringGlobal(od->pOutputFile);
  h->parameters = DuplicateStringGlobal(od->pParameters);
  h->queueName = DuplicateStringGlobal(od->pPrinterName);
  // A null copy is a failure only where there was a string to copy. The datatype needs no such
  // condition, because its source was checked at the top.
  if (!h->pauseEvent || (printerName && !h->printerName) || !h->datatypeName ||
      (od->pDocumentName && !h->documentName) || (od->pOutputFile && !h->outputFile) ||
      (od->pParameters && !h->parameters) || (od->pPrinterName && !h->queueName))
    return fail();
  if (h->parameters) {
    DWORD length = 4, value = 0;
    if (GetParameterValue(h->parameters, u"COPIES", &length, &value) == ERROR_SUCCESS && length == 4)
      h->copies = value ? value : 1;  // no copy at all is not a job
    // The length goes in by pointer and may have been changed by the first query, so it is set
    // again. A TABS value of zero leaves the default of 8.
    length = 4;
    if (index == kText && GetParameterValue(h->parameters, u"TABS", &length, &value) == ERROR_SUCCESS &&
        length == 4 && value)
      h->tabSize = value;
  }
  // Must follow the string copies, since CopiesMayStand may open the printer by h->printerName.
  if (h->copies > 1 && !CopiesMayStand(*h)) h->copies = 1;
  // Registration comes after the last step that can fail, so fail() never frees a record that the
  // handle table already holds.
  RegisterHandle(h);
  SetLastError(ERROR_SUCCESS);
  return h;
}

}  // namespace

TOVPROC_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) LoadModuleProfiler();
  return TRUE;
}

TOVPROC_EXPORT BOOL WINAPI EnumPrintProcessorDatatypesW(LPWSTR, LPWSTR, DWORD, LPBYTE pDatatypes, DWORD cbBuf,
                                                         LPDWORD pcbNeeded, LPDWORD pcReturned) {
  return Guard(
      [&]() -> BOOL {
        if (!pcbNeeded || !pcReturned) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return FALSE;
        }
        *pcReturned = 0;
        // Each datatype costs one record plus its name with the terminator, in two-byte units: a
        // three-letter name adds 8 bytes to its record.
        DWORD needed = 0;
        for (const char16_t* name : kDatatypeNames)
          needed += DWORD(sizeof(DATATYPES_INFO_1W) +
                          (std::char_traits<char16_t>::length(name) + 1) * sizeof(char16_t));
        *pcbNeeded = needed;
        // The size is tested before the buffer pointer, so a caller may first pass a null buffer
        // of size 0 and learn the size it needs from *pcbNeeded.
        if (cbBuf < needed) {
          SetLastError(ERROR_INSUFFICIENT_BUFFER);
          return FALSE;
        }
        if (!pDatatypes) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return FALSE;
        }
        // Records upwards from the start, their names downwards from the end.
        BYTE* text = pDatatypes + (cbBuf & ~DWORD(1));
        for (DWORD i = 0; i < kDatatypeCount; ++i) {
          size_t bytes = (std::char_traits<char16_t>::length(kDatatypeNames[i]) + 1) * sizeof(char16_t);
          // The end of the buffer was rounded down to an even offset to keep the two-byte names
          // aligned to its start. The needed size is even too, so the dropped byte is never
          // missed.
          text -= bytes;
          std::memcpy(text, kDatatypeNames[i], bytes);
          LPWSTR name = reinterpret_cast<LPWSTR>(text);
          // The pointer is copied bytewise because the caller's byte buffer need not be aligned
          // for a record. It points into that same buffer, so the names live as long as the buffer
          // does.
          std::memcpy(pDatatypes + i * sizeof(DATATYPES_INFO_1W) + offsetof(DATATYPES_INFO_1W, pName), &name,
                      sizeof name);
          ++*pcReturned;
        }
        return TRUE;
      },
      FALSE);
}

TOVPROC_EXPORT HANDLE WINAPI OpenPrintProcessor(LPWSTR pPrinterName, PPRINTPROCESSOROPENDATA pPrintProcessorOpenData) {
  return Guard([&] { return Open(pPrinterName, pPrintProcessorOpenData); }, HANDLE(nullptr));
}

TOVPROC_EXPORT BOOL WINAPI PrintDocumentOnPrintProcessor(HANDLE hPrintProcessor, LPWSTR pDocumentName) {
  return Guard(
      [&]() -> BOOL {
        PrintProcessorHandle* h = ValidatePrintProcessorHandle(hPrintProcessor);
        if (!h) return FALSE;
        if (!pDocumentName) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return FALSE;
        }
        if (IsRawIndex(h->datatype)) return PrintRawJob(*h, pDocumentName, h->datatype);
        if (h->datatype == kText) return PrintTextJob(*h, pDocumentName);
        CPrintManager manager(h);
        return manager.PrintEMFJob(pDocumentName);
      },
      FALSE);
}

TOVPROC_EXPORT BOOL WINAPI ClosePrintProcessor(HANDLE hPrintProcessor) {
  return Guard(
      [&]() -> BOOL {
        PrintProcessorHandle* h = TakePrintProcessorHandle(hPrintProcessor);
        return h ? FreePrintProcessorHandle(h) : FALSE;
      },
      FALSE);
}

TOVPROC_EXPORT BOOL WINAPI ControlPrintProcessor(HANDLE hPrintProcessor, DWORD Command) {
  return Guard(
      [&]() -> BOOL {
        // The record is used under the table's lock: a close that comes
        // meanwhile waits until the command is done.
        return UsePrintProcessorHandle(hPrintProcessor, [&](PrintProcessorHandle& record) -> BOOL {
          PrintProcessorHandle* h = &record;
          switch (Command) {
            case JOB_CONTROL_PAUSE:
              ResetEvent(h->pauseEvent);
              SetStatusBits(*h, kStatusPaused);
              return TRUE;
            case JOB_CONTROL_RESUME:
              // A resume without a pause changes nothing. A paused job gets its status bit cleared
              // first and is woken after that.
              if (LoadStatus(*h) & kStatusPaused) {
                ClearStatusBits(*h, kStatusPaused);
                SetEvent(h->pauseEvent);
              }
              return TRUE;
            case JOB_CONTROL_CANCEL:
              // The cancel bit is set before the event is signalled below, so a job that wakes
              // from a pause already finds it.
              SetStatusBits(*h, kStatusCancelled);
              if (IsEmfIndex(h->datatype)) {
                // The playback DC the EMF job keeps here: its spool calls fail from now on.
                if (HDC dc = std::atomic_ref<HDC>(h->dc).load()) CancelDC(dc);
              }
              // A paused job wakes up to see the cancel.
              if (LoadStatus(*h) & kStatusPaused) {
                ClearStatusBits(*h, kStatusPaused);
                SetEvent(h->pauseEvent);
              }
              return TRUE;
            default:
              return FALSE;
          }
        });
      },
      FALSE);
}

TOVPROC_EXPORT DWORD WINAPI GetPrintProcessorCapabilities(LPWSTR pValueName, DWORD dwAttributes, LPBYTE pData,
                                                          DWORD nSize, LPDWORD pcbNeeded) {
  return Guard(
      [&]() -> DWORD {
        // Results here are error codes, not BOOL with a last error, which is why the fallback for
        // exceptions is an error code as well.
        if (!pValueName || !pData || !pcbNeeded) return ERROR_INVALID_PARAMETER;
        *pcbNeeded = sizeof(PRINTPROCESSOR_CAPS_1);
        if (nSize < sizeof(PRINTPROCESSOR_CAPS_1)) return ERROR_MORE_DATA;
        const DWORD index = DatatypeIndexOf(pValueName);
        PRINTPROCESSOR_CAPS_1 caps{};
        caps.dwLevel = 1;
        if (IsRawIndex(index) || index == kText) {
          caps.dwNupOptions = 1;
          caps.dwPageOrderFlags = 0;
          caps.dwNumberOfCopies = 0xFFFFFFFF;
        } else if (IsEmfIndex(index)) {
          // Direct and raw-only queues, and those marked both local and network, are offered only
          // one page a sheet, no reordering and a single copy.
          const bool plain = (dwAttributes & PRINTER_ATTRIBUTE_DIRECT) || (dwAttributes & PRINTER_ATTRIBUTE_RAW_ONLY) ||
                             ((dwAttributes & PRINTER_ATTRIBUTE_LOCAL) && (dwAttributes & PRINTER_ATTRIBUTE_NETWORK));
          // Bit n-1 stands for n pages a sheet: 0x812B has bits 0, 1, 3, 5, 8 and 15 set.
          caps.dwNupOptions = plain ? 1 : 0x812B;  // 1, 2, 4, 6, 9 and 16 pages a sheet
          caps.dwPageOrderFlags = plain ? 0 : 3;   // reverse, booklet
          caps.dwNumberOfCopies = plain ? 1 : 0xFFFFFFFF;
        } else {
          return ERROR_INVALID_DATATYPE;
        }
        std::memcpy(pData, &caps, sizeof caps);
        return ERROR_SUCCESS;
      },
      DWORD(ERROR_NOT_ENOUGH_MEMORY));
}
