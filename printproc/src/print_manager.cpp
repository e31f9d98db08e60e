#include "printproc/print_manager.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "printproc/booklet_print.h"
#include "printproc/default_print.h"
#include "printproc/special_print.h"
#include "printproc/preview.h"

namespace tovproc {

namespace {

constexpr WORD kLeastDevmodeSize = 98;
constexpr size_t kErrorChars = 512;

std::u16string Number(long long v) {
  std::u16string s;
  const bool negative = v < 0;
  unsigned long long u = negative ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  do {
    s.insert(s.begin(), char16_t(u'0' + u % 10));
    u /= 10;
  } while (u);
  return negative ? u"-" + s : s;
}

}  // namespace

std::u16string FormatPrintError(const std::u16string& reason, const char16_t* document, const char16_t* device,
                                DWORD jobId) {
  std::u16string text = u"\n\nERROR: " + reason + u"\nJOB INFO:\nDoc - " + (document ? document : u"(null)") +
                        u"\nPrinter - " + (device ? device : u"(null)") + u"\nJobID - " + Number(jobId) + u"\n";
  if (text.size() > kErrorChars - 1) text.resize(kErrorChars - 1);
  return text;
}

void ReportPrintError(const std::u16string& text) {
  HANDLE source = RegisterEventSourceW(nullptr, u"Print");
  if (!source) return;
  LPCWSTR strings[1] = {text.c_str()};
  ReportEventW(source, EVENTLOG_ERROR_TYPE, 0, kPrintErrorEventId, nullptr, 1, 0, strings, nullptr);
  DeregisterEventSource(source);
}

void ReportJobDataReadError(const PrintProcessorHandle& handle, DWORD error) {
  ReportPrintError(FormatPrintError(u"Failed to read the spooled data of the job, error " + Number(static_cast<long long>(error)),
                                    handle.documentName, handle.printerName, handle.jobId));
}

PageStrategy ChooseStrategy(const CData& d) {
  if (d.IsBookletJob()) return PageStrategy::Booklet;
  if (d.reverseOrder || d.Info(JobInfo::ManualDuplex) || (d.pagesPerSide > 1 && d.Info(JobInfo::NupOrder) != 0))
    return PageStrategy::Special;
  return PageStrategy::Default;
}

bool RunStrategy(PageStrategy strategy, CData& d) {
  // Every strategy waits once, when its pass begins, while the job is paused.
  if (d.handle && (LoadStatus(*d.handle) & kStatusPaused) && d.handle->pauseEvent)
    WaitForSingleObject(d.handle->pauseEvent, INFINITE);
  switch (strategy) {
    case PageStrategy::Booklet: {
      CBookletPrint print(&d);
      return print.Print() != FALSE;
    }
    case PageStrategy::Special: {
      CSpecialPrint print(&d);
      return print.Print() != FALSE;
    }
    case PageStrategy::Default: {
      CDefaultPrint print(&d);
      return print.Print() != FALSE;
    }
  }
  return false;
}

bool PrintJobInfoPage(CData& d) {
  CDefaultPrint print(&d);
  return print.PrintJobInfoPage() != FALSE;
}

CPrintManager::CPrintManager(PrintProcessorHandle* handle, StrategyRunner runner)
    : handle_(handle), runner_(std::move(runner)) {}

CPrintManager::~CPrintManager() {
  if (devmode_) GlobalFree(devmode_);
}

void CPrintManager::Report(const std::u16string& reason) {
  std::u16string device;
  if (devmode_)
    for (size_t i = 0; i < CCHDEVICENAME && devmode_->dmDeviceName[i]; ++i) device += devmode_->dmDeviceName[i];
  ReportPrintError(FormatPrintError(reason, handle_->documentName, device.c_str(), handle_->jobId));
}

BOOL CPrintManager::CopyDevmode() {
  if (handle_->devmode) {
    const size_t size = size_t(handle_->devmode->dmSize) + handle_->devmode->dmDriverExtra;
    // Never smaller than the structure the job reads: a short devmode's
    // missing fields read as zero, not as the heap beyond it.
    devmode_ = static_cast<PDEVMODEW>(AllocZeroedGlobal(std::max(size, sizeof(DEVMODEW))));
    if (!devmode_) return FALSE;
    std::memcpy(devmode_, handle_->devmode, size);
    return TRUE;
  }
  HMODULE winspool = LoadLibraryW(u"winspool.drv");
  if (!winspool) return FALSE;
  using OpenFn = BOOL(WINAPI*)(LPWSTR, LPHANDLE, LPPRINTER_DEFAULTSW);
  using CloseFn = BOOL(WINAPI*)(HANDLE);
  using PropertiesFn = LONG(WINAPI*)(HWND, HANDLE, LPCWSTR, PDEVMODEW, const DEVMODEW*, DWORD);
  auto open = reinterpret_cast<OpenFn>(GetProcAddress(winspool, "OpenPrinterW"));
  auto close = reinterpret_cast<CloseFn>(GetProcAddress(winspool, "ClosePrinter"));
  auto properties = reinterpret_cast<PropertiesFn>(GetProcAddress(winspool, "DocumentPropertiesW"));
  BOOL ok = FALSE;
  HANDLE printer = nullptr;
  if (open && close && properties && open(handle_->printerName, &printer, nullptr)) {
    const LONG size = properties(nullptr, printer, handle_->printerName, nullptr, nullptr, 0);
    if (size > 0) {
      devmode_ = static_cast<PDEVMODEW>(AllocZeroedGlobal(std::max(static_cast<size_t>(size), sizeof(DEVMODEW))));
      if (devmode_) {
        if (properties(nullptr, printer, handle_->printerName, devmode_, nullptr, DM_OUT_BUFFER) < 0) {
          GlobalFree(devmode_);
          devmode_ = nullptr;
        } else {
          ok = TRUE;
        }
      }
    }
    close(printer);
  }
  FreeLibrary(winspool);
  return ok;
}

void CPrintManager::EndJob(bool endDocument, bool resetTransform, bool success) {
  const DWORD kept = success ? 0 : GetLastError();
  if (endDocument) GdiEndDocEMF(spool_);
  if (spool_) {
    GdiDeleteSpoolFileHandle(spool_);
    spool_ = nullptr;
  }
  if (resetTransform && dc_) SetWorldTransform(dc_, &savedTransform_);
  SetPlaybackDc(*handle_, nullptr);
  dc_ = nullptr;
  SetLastError(kept);
}

BOOL CPrintManager::PrintEMFJob(LPWSTR documentName) {
  // 1-2.
  if (!CopyDevmode()) {
    Report(u"Failed to Copy Devmode");
    return FALSE;
  }
  if (devmode_->dmSize < kLeastDevmodeSize) {
    Report(u"Corrupted Devmode");
    EndJob(false, true, false);
    return FALSE;
  }
  // 3. The job data lives until every exit below.
  CData data(handle_, devmode_);
  if (!data.RefreshJobAttributes()) {
    Report(u"Failed to get Job Attributes");
    EndJob(false, true, false);
    return FALSE;
  }
  // 4.
  spool_ = GdiGetSpoolFileHandle(handle_->printerName, devmode_, documentName);
  if (!spool_) {
    const DWORD error = GetLastError();
    Report(u"Failed get spool file handle (GdiGetSpoolFileHandle){" + Number(static_cast<LONG>(error)) + u"}");
    SetLastError(error);
    EndJob(false, true, false);
    return FALSE;
  }
  dc_ = GdiGetDC(spool_);
  if (!dc_) {
    Report(u"Invalid Device context");
    EndJob(false, true, false);
    return FALSE;
  }
  SetPlaybackDc(*handle_, dc_);
  // 5.
  if (!SetGraphicsMode(dc_, GM_ADVANCED) || !GetWorldTransform(dc_, &savedTransform_)) {
    Report(u"Failed to set Graphics Mode");
    EndJob(false, false, false);
    return FALSE;
  }
  // 6.
  DOCINFOW doc{};
  doc.cbSize = 20;
  doc.lpszDocName = handle_->documentName;
  doc.lpszOutput = handle_->outputFile;
  data.spool = spool_;
  data.dc = dc_;
  // 7. The job-information page, a document of its own.
  data.SendRenderEscape(0);
  bool infoPrinted = false;
  if (data.Info(JobInfo::JobInfoPage) & 0x10) {
    if (!GdiStartDocEMF(spool_, &doc)) {
      EndJob(false, true, false);
      return FALSE;
    }
    data.SendRenderEscape(static_cast<int>(JX_ESC_PROCESSOR_COPIES - kJXEscapeBase));
    PrintJobInfoPage(data);
    if (!GdiEndDocEMF(spool_)) {
      Report(u"Failed (GdiEndDocEMF) {" + Number(GetLastError()) + u"} ");
      EndJob(true, true, false);
      return FALSE;
    }
    infoPrinted = true;
  }
  // 8.
  if (!GdiStartDocEMF(spool_, &doc)) {
    EndJob(infoPrinted, true, false);
    return FALSE;
  }
  try {
    // 9.
    const int passes = data.PreviewRequested() ? 2 : 1;
    for (int pass = 1; pass <= passes; ++pass) {
      data.BeginPass(spool_, dc_);
      if (!data.PreparePass(spool_, dc_)) {
        Report(u"Failed to Update printer Settings ");
        EndJob(true, true, false);
        return FALSE;
      }
      const PageStrategy strategy = ChooseStrategy(data);
      // A pass cut short is a failed job, not a printed one.
      if (!runner_(strategy, data)) {
        const DWORD error = GetLastError();
        Report(u"Failed to print the pages of pass " + Number(pass) + u" ");
        SetLastError(error ? error : ERROR_GEN_FAILURE);
        EndJob(true, true, false);
        return FALSE;
      }
      if (data.PreviewRequested() && data.previewPending == 1) {
        data.previewPending = 0;
        const PreviewOutcome outcome = RunPreviewHandOff(data, [&](const std::u16string& r) { Report(r); });
        if (outcome != PreviewOutcome::Print) {
          SetLastError(ERROR_CANCELLED);
          EndJob(true, true, false);
          return FALSE;
        }
      }
    }
    // 10.
    if (!GdiEndDocEMF(spool_)) {
      Report(u"Failed (GdiEndDocEMF) {" + Number(GetLastError()) + u"} ");
      EndJob(false, true, false);
      return FALSE;
    }
    EndJob(false, true, true);
    return TRUE;
  } catch (...) {
    Report(u"Got Exception printing EMF Single copy ");
    if (GetLastError() == 0) SetLastError(ERROR_GEN_FAILURE);  // a failed job always says why
    EndJob(true, true, false);
    return FALSE;
  }
}

}  // namespace tovproc
