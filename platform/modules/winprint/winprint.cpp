// winprint: the system's default print processor. RAW jobs are copied to
// the port as they were spooled, once per copy ("COPIES=n;" in the job's
// parameters), with a form feed after each copy for "RAW [FF appended]", and
// for "RAW [FF auto]" when the copy does not already end in one. EMF jobs
// ("NT EMF 1.008") are played one page a sheet, the devmode of each page in
// force for it, as many times as the job has copies that the device does
// not make itself. TEXT jobs are set in 10-point fixed-pitch type through
// the printer's driver, line by line from the top of the printable area, a
// form feed or a full page starting the next page, once per copy.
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

enum class Kind { Raw, RawFfAppended, RawFfAuto, Emf, Text, Unknown };

struct Datatype {
  const char16_t* name;
  Kind kind;
};
constexpr Datatype kDatatypes[] = {
    {u"RAW", Kind::Raw},
    {u"RAW [FF appended]", Kind::RawFfAppended},
    {u"RAW [FF auto]", Kind::RawFfAuto},
    {u"NT EMF 1.008", Kind::Emf},
    {u"TEXT", Kind::Text},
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
  std::vector<BYTE> devmode;     // EMF and TEXT: the job's
  std::atomic<HDC> dc{nullptr};  // EMF: the playback DC, for a cancel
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

// The copies the processor makes itself: those the job asks for that the
// device does not make.
DWORD EmfCopies(Job& j, DEVMODEW* dm) {
  ATTRIBUTE_INFO_3 a{};
  if (!GetJobAttributes(j.printer.data(), dm, &a)) return 1;
  if (a.dwJobNumberOfCopies <= 1 || a.dwDrvNumberOfCopies >= a.dwJobNumberOfCopies) return 1;
  return a.dwJobNumberOfCopies;
}

bool SameDevmode(const DEVMODEW* a, const DEVMODEW* b) {
  if (!a || !b) return a == b;
  size_t n = size_t(a->dmSize) + a->dmDriverExtra;
  return n == size_t(b->dmSize) + b->dmDriverExtra && std::memcmp(a, b, n) == 0;
}

BOOL PrintEmf(Job& j, LPWSTR documentName) {
  std::vector<uint64_t> dmBuf((j.devmode.size() + 7) / 8, 0);
  DEVMODEW* dm = nullptr;
  if (!j.devmode.empty()) {
    std::memcpy(dmBuf.data(), j.devmode.data(), j.devmode.size());
    dm = reinterpret_cast<DEVMODEW*>(dmBuf.data());
  }
  DWORD copies = EmfCopies(j, dm);
  // Copies made here reach the device one at a time.
  if (copies > 1 && dm) dm->dmCopies = 1;
  HANDLE spool = GdiGetSpoolFileHandle(j.printer.data(), dm, documentName);
  if (!spool) return FALSE;
  HDC hdc = GdiGetDC(spool);
  if (!hdc) {
    DWORD e = GetLastError();
    GdiDeleteSpoolFileHandle(spool);
    SetLastError(e);
    return FALSE;
  }
  j.dc = hdc;
  DWORD pages = GdiGetPageCount(spool);
  DOCINFOW di{sizeof(DOCINFOW), j.document.c_str(), j.output.empty() ? nullptr : j.output.c_str(), nullptr, 0};
  BOOL ok = GdiStartDocEMF(spool, &di);
  // The devmode buffer of the file in force on the DC; null while it is
  // still the one the DC was made with.
  PDEVMODEW inForce = nullptr;
  for (DWORD copy = 0; ok && copy < copies; ++copy) {
    for (DWORD page = 1; ok && page <= pages; ++page) {
      if (j.status & kPaused) WaitForSingleObject(j.pauseEvent, INFINITE);
      if (j.status & kCancelled) break;
      DWORD type = 0;
      HANDLE h = GdiGetPageHandle(spool, page, &type);
      PDEVMODEW current = nullptr, last = nullptr;
      if (!h || !GdiGetDevmodeForPage(spool, page, &current, &last)) {
        ok = FALSE;
        break;
      }
      if (current && copies > 1) current->dmCopies = 1;
      bool reset = current && (inForce ? current != inForce : !SameDevmode(current, dm));
      if (reset && !GdiResetDCEMF(spool, current)) {
        ok = FALSE;
        break;
      }
      if (current) inForce = current;
      SetGraphicsMode(hdc, GM_ADVANCED);
      RECT sheet{0, 0, GetDeviceCaps(hdc, PHYSICALWIDTH), GetDeviceCaps(hdc, PHYSICALHEIGHT)};
      ok = GdiStartPageEMF(spool) && GdiPlayPageEMF(spool, h, &sheet, nullptr, nullptr) && GdiEndPageEMF(spool, 0);
    }
    if (j.status & kCancelled) break;
  }
  DWORD e = GetLastError();
  if (ok) ok = GdiEndDocEMF(spool);
  else e = e ? e : ERROR_GEN_FAILURE;
  if (ok) e = ERROR_SUCCESS;
  j.dc = nullptr;
  GdiDeleteSpoolFileHandle(spool);
  // A cancelled job ends here; its deletion is the spooler's.
  if (!ok && (j.status & kCancelled)) return TRUE;
  SetLastError(e);
  return ok;
}

// The text set on the sheets of the printer's DC: each line at the left of
// the printable area, one line height below the last; a line longer than
// the page is carried on to the next; tabs stop every eight columns.
BOOL PrintText(Job& j, LPWSTR documentName) {
  std::vector<uint64_t> dmBuf((j.devmode.size() + 7) / 8, 0);
  DEVMODEW* dm = nullptr;
  if (!j.devmode.empty()) {
    std::memcpy(dmBuf.data(), j.devmode.data(), j.devmode.size());
    dm = reinterpret_cast<DEVMODEW*>(dmBuf.data());
  }
  HDC dc = CreateDCW(nullptr, j.printer.c_str(), nullptr, dm);
  if (!dc) return FALSE;
  j.dc = dc;
  constexpr LONG kPoints = 10;
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY) > 0 ? GetDeviceCaps(dc, LOGPIXELSY) : 300;
  LOGFONTW lf{};
  lf.lfHeight = -LONG((kPoints * dpi + 36) / 72);
  lf.lfWeight = FW_NORMAL;
  lf.lfPitchAndFamily = FIXED_PITCH;
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  const int lineHeight = tm.tmHeight + tm.tmExternalLeading > 0 ? tm.tmHeight + tm.tmExternalLeading : -lf.lfHeight;
  const int charWidth = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : -lf.lfHeight / 2;
  const int columns = GetDeviceCaps(dc, HORZRES) / charWidth > 0 ? GetDeviceCaps(dc, HORZRES) / charWidth : 1;
  const int rows = GetDeviceCaps(dc, VERTRES) / lineHeight > 0 ? GetDeviceCaps(dc, VERTRES) / lineHeight : 1;
  DOCINFOW di{sizeof(DOCINFOW), j.document.c_str(), j.output.empty() ? nullptr : j.output.c_str(), nullptr, 0};
  BOOL ok = StartDocW(dc, &di) > 0;
  std::vector<BYTE> buf(kBlock);
  for (DWORD copy = 0; ok && copy < j.copies; ++copy) {
    HANDLE job = nullptr;
    if (!OpenPrinterW(documentName, &job, nullptr)) {
      ok = FALSE;
      break;
    }
    int row = 0;
    std::string line;
    bool pageOpen = false;
    auto openPage = [&]() {
      if (!pageOpen) ok = ok && StartPage(dc) > 0;
      pageOpen = true;
    };
    auto closePage = [&]() {
      if (pageOpen) ok = ok && EndPage(dc) > 0;
      pageOpen = false;
      row = 0;
    };
    auto putLine = [&]() {
      openPage();
      if (!line.empty()) ok = ok && TextOutA(dc, 0, row * lineHeight, line.data(), int(line.size()));
      line.clear();
      if (++row >= rows) closePage();
    };
    for (;;) {
      if (j.status & kPaused) WaitForSingleObject(j.pauseEvent, INFINITE);
      if (j.status & kCancelled) break;
      DWORD read = 0;
      if (!ReadPrinter(job, buf.data(), kBlock, &read) || read == 0) break;
      for (DWORD i = 0; ok && i < read; ++i) {
        const BYTE c = buf[i];
        if (c == '\r') continue;
        if (c == '\n') {
          putLine();
        } else if (c == 0x0C) {
          if (!line.empty()) putLine();
          openPage();
          closePage();
        } else {
          if (c == '\t')
            do line.push_back(' ');
            while (line.size() % 8 && int(line.size()) < columns);
          else
            line.push_back(char(c));
          if (int(line.size()) >= columns) putLine();
        }
      }
      if (!ok) break;
    }
    ClosePrinter(job);
    if (ok && !line.empty()) putLine();
    closePage();
    if (j.status & kCancelled) break;
  }
  DWORD e = GetLastError();
  if (ok) ok = EndDoc(dc) > 0;
  else AbortDoc(dc);
  if (old) SelectObject(dc, old);
  if (font) DeleteObject(font);
  j.dc = nullptr;
  DeleteDC(dc);
  if (!ok && (j.status & kCancelled)) return TRUE;
  if (!ok) SetLastError(e ? e : ERROR_GEN_FAILURE);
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
    if ((kind == Kind::Emf || kind == Kind::Text) && pOpenData->pDevMode) {
      const BYTE* p = reinterpret_cast<const BYTE*>(pOpenData->pDevMode);
      j->devmode.assign(p, p + pOpenData->pDevMode->dmSize + pOpenData->pDevMode->dmDriverExtra);
    }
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
    if (j->kind == Kind::Text) return PrintText(*j, pDocumentName);
    return j->kind == Kind::Emf ? PrintEmf(*j, pDocumentName) : PrintRaw(*j, pDocumentName);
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
      // An EMF job's spool calls fail from now on.
      if (HDC dc = j->dc) CancelDC(dc);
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
  // One page a sheet, in order, any number of copies.
  PRINTPROCESSOR_CAPS_1 caps{1, 1, 0, 0xFFFFFFFFu};
  std::memcpy(pData, &caps, sizeof caps);
  return ERROR_SUCCESS;
}
