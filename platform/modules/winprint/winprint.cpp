// winprint: the system's default print processor. RAW jobs are copied to
// the port as they were spooled, once per copy ("COPIES=n;" in the job's
// parameters), with a form feed after each copy for "RAW [FF appended]", and
// for "RAW [FF auto]" when the copy does not already end in one.
#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "win32/windows.h"

#define WINPRINT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr DWORD kSignature = 0x5052;  // "RP"
constexpr DWORD kCancelled = 0x1;
constexpr DWORD kPaused = 0x8;
constexpr DWORD kBlock = 65536;

enum class Kind { Raw, RawFfAppended, RawFfAuto, Unknown };

struct Datatype {
  const char16_t* name;
  Kind kind;
};
constexpr Datatype kDatatypes[] = {
    {u"RAW", Kind::Raw},
    {u"RAW [FF appended]", Kind::RawFfAppended},
    {u"RAW [FF auto]", Kind::RawFfAuto},
};

bool SameNoCase(const std::u16string& a, const char16_t* b) {
  size_t n = std::char_traits<char16_t>::length(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
    if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
    if (x != y) return false;
  }
  return true;
}

Kind KindOf(const std::u16string& name) {
  for (auto& d : kDatatypes)
    if (SameNoCase(name, d.name)) return d.kind;
  return Kind::Unknown;
}

struct Job {
  DWORD signature = kSignature;
  std::atomic<DWORD> status{0};
  HANDLE pauseEvent = nullptr;
  Kind kind = Kind::Raw;
  std::u16string printer, document, output, datatype;
  DWORD jobId = 0;
  DWORD copies = 1;
};

std::mutex gJobsMutex;
std::set<Job*> gJobs;

// Only handles this module gave out are taken.
Job* Valid(HANDLE h) {
  std::lock_guard<std::mutex> lock(gJobsMutex);
  auto* j = static_cast<Job*>(h);
  if (!j || !gJobs.count(j) || j->signature != kSignature) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return j;
}

std::u16string Str(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }

// "COPIES=n;" among the "KEY=value;" entries of the parameters.
DWORD CopiesOf(const std::u16string& params) {
  size_t start = 0;
  while (start < params.size()) {
    size_t end = params.find(u';', start);
    if (end == std::u16string::npos) break;  // an entry counts only when ended
    std::u16string entry = params.substr(start, end - start);
    size_t eq = entry.find(u'=');
    if (eq != std::u16string::npos && SameNoCase(entry.substr(0, eq), u"COPIES")) {
      std::u16string v = entry.substr(eq + 1);
      if (!v.empty() && v.size() <= 4 && v.find_first_not_of(u"0123456789") == std::u16string::npos) {
        DWORD n = 0;
        for (char16_t c : v) n = n * 10 + (c - u'0');
        return n;
      }
    }
    start = end + 1;
  }
  return 1;
}

BOOL PrintRaw(Job& j, LPWSTR documentName) {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(j.printer.c_str(), &printer, nullptr)) return FALSE;
  DOC_INFO_1W di{j.document.data(), j.output.empty() ? nullptr : j.output.data(), j.datatype.data()};
  if (!StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&di))) {
    DWORD e = GetLastError();
    ClosePrinter(printer);
    SetLastError(e);
    return FALSE;
  }
  std::vector<BYTE> buf(kBlock);
  BOOL ok = TRUE;
  for (DWORD copy = 0; copy < j.copies && ok; ++copy) {
    HANDLE job = nullptr;
    if (!OpenPrinterW(documentName, &job, nullptr)) {
      ok = FALSE;
      break;
    }
    BYTE last = 0;
    bool any = false;
    for (;;) {
      if (j.status & kPaused) WaitForSingleObject(j.pauseEvent, INFINITE);
      if (j.status & kCancelled) break;
      DWORD read = 0;
      if (!ReadPrinter(job, buf.data(), kBlock, &read) || read == 0) break;
      DWORD written = 0;
      if (!WritePrinter(printer, buf.data(), read, &written) || written != read) {
        ok = FALSE;
        break;
      }
      last = buf[read - 1];
      any = true;
    }
    ClosePrinter(job);
    if (!ok || (j.status & kCancelled)) break;
    bool ff = j.kind == Kind::RawFfAppended || (j.kind == Kind::RawFfAuto && (!any || last != 0x0C));
    if (ff) {
      BYTE formFeed = 0x0C;
      DWORD written = 0;
      if (!WritePrinter(printer, &formFeed, 1, &written)) ok = FALSE;
    }
  }
  DWORD e = GetLastError();
  EndDocPrinter(printer);
  ClosePrinter(printer);
  if (!ok) SetLastError(e ? e : ERROR_WRITE_FAULT);
  return ok;
}

}  // namespace

WINPRINT_EXPORT BOOL WINAPI EnumPrintProcessorDatatypesW(LPWSTR, LPWSTR, DWORD Level, LPBYTE pDatatypes, DWORD cbBuf,
                                                         LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (!pcbNeeded || !pcReturned) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *pcReturned = 0;
  if (Level != 1) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  constexpr DWORD count = sizeof kDatatypes / sizeof kDatatypes[0];
  DWORD need = count * sizeof(DATATYPES_INFO_1W);
  for (auto& d : kDatatypes) need += DWORD((std::char_traits<char16_t>::length(d.name) + 1) * sizeof(char16_t));
  *pcbNeeded = need;
  if (!pDatatypes || cbBuf < need) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  auto* info = reinterpret_cast<DATATYPES_INFO_1W*>(pDatatypes);
  auto* text = reinterpret_cast<char16_t*>(pDatatypes + count * sizeof(DATATYPES_INFO_1W));
  for (DWORD i = 0; i < count; ++i) {
    size_t n = std::char_traits<char16_t>::length(kDatatypes[i].name) + 1;
    std::memcpy(text, kDatatypes[i].name, n * sizeof(char16_t));
    info[i].pName = text;
    text += n;
  }
  *pcReturned = count;
  return TRUE;
}

WINPRINT_EXPORT HANDLE WINAPI OpenPrintProcessor(LPWSTR pPrinterName, PPRINTPROCESSOROPENDATA pOpenData) {
  try {
    if (!pPrinterName || !pOpenData || !pOpenData->pDatatype) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    Kind kind = KindOf(pOpenData->pDatatype);
    if (kind == Kind::Unknown) {
      SetLastError(ERROR_INVALID_DATATYPE);
      return nullptr;
    }
    auto* j = new Job;
    j->kind = kind;
    j->printer = pPrinterName;
    j->document = Str(pOpenData->pDocumentName);
    j->output = Str(pOpenData->pOutputFile);
    j->datatype = pOpenData->pDatatype;
    j->jobId = pOpenData->JobId;
    j->copies = CopiesOf(Str(pOpenData->pParameters));
    j->pauseEvent = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    if (!j->pauseEvent) {
      delete j;
      return nullptr;
    }
    std::lock_guard<std::mutex> lock(gJobsMutex);
    gJobs.insert(j);
    return j;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

WINPRINT_EXPORT BOOL WINAPI PrintDocumentOnPrintProcessor(HANDLE hPrintProcessor, LPWSTR pDocumentName) {
  try {
    Job* j = Valid(hPrintProcessor);
    if (!j) return FALSE;
    if (!pDocumentName) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    return PrintRaw(*j, pDocumentName);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

WINPRINT_EXPORT BOOL WINAPI ControlPrintProcessor(HANDLE hPrintProcessor, DWORD Command) {
  Job* j = Valid(hPrintProcessor);
  if (!j) return FALSE;
  switch (Command) {
    case JOB_CONTROL_PAUSE:
      ResetEvent(j->pauseEvent);
      j->status |= kPaused;
      return TRUE;
    case JOB_CONTROL_RESUME:
      if (j->status & kPaused) {
        j->status &= ~kPaused;
        SetEvent(j->pauseEvent);
      }
      return TRUE;
    case JOB_CONTROL_CANCEL:
      j->status |= kCancelled;
      // A paused job wakes up to see the cancel.
      j->status &= ~kPaused;
      SetEvent(j->pauseEvent);
      return TRUE;
    default: return FALSE;
  }
}

WINPRINT_EXPORT BOOL WINAPI ClosePrintProcessor(HANDLE hPrintProcessor) {
  Job* j = Valid(hPrintProcessor);
  if (!j) return FALSE;
  {
    std::lock_guard<std::mutex> lock(gJobsMutex);
    gJobs.erase(j);
  }
  j->signature = 0;
  CloseHandle(j->pauseEvent);
  delete j;
  return TRUE;
}

WINPRINT_EXPORT DWORD WINAPI GetPrintProcessorCapabilities(LPWSTR pValueName, DWORD, LPBYTE pData, DWORD nSize,
                                                           LPDWORD pcbNeeded) {
  if (!pValueName || !pData || !pcbNeeded) return ERROR_INVALID_PARAMETER;
  *pcbNeeded = sizeof(PRINTPROCESSOR_CAPS_1);
  if (nSize < sizeof(PRINTPROCESSOR_CAPS_1)) return ERROR_MORE_DATA;
  if (KindOf(pValueName) == Kind::Unknown) return ERROR_INVALID_DATATYPE;
  PRINTPROCESSOR_CAPS_1 caps{1, 1, 0, 0xFFFFFFFFu};
  std::memcpy(pData, &caps, sizeof caps);
  return ERROR_SUCCESS;
}
