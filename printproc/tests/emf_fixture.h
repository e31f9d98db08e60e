// EMF jobs of an application on a queue printed by the print processor: the
// spool file the recording printer DC writes, the escapes the playback DC
// routes to the device (recorded as the platform routes them) and the event
// log the job control reports to.
#pragma once

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/despooler.h"
#include "platform/gdi_trace.h"
#include "platform/text.h"
#include "proc_fixture.h"
#include "printproc/print_processor.h"
#include "win32/gdi.h"

namespace proctest {

// A 4 x 3 inch card printer whose escapes the family's render plug-in answers.
inline platform::DriverPackage EmfCardPackage() {
  platform::DriverPackage p = tovtest::DataPackage(u"TOV EMF Card", "emf_card.gpd", {"emf_card.ini"});
  p.driverPath = u"unidrv.dll";
  p.configFile = u"unidrvui.dll";
  p.dependentFiles = {u"emf_card.ini", u"tovrender.dll"};
  return p;
}

struct RecordedEscape {
  int code = 0;
  std::vector<BYTE> input, output;
  int result = 0;
};

// The escapes of every printer DC of this process while it lives.
class EscapeRecorder {
 public:
  EscapeRecorder() {
    platform::SetGdiTrace([this](const platform::GdiTraceEntry& e) {
      if (e.kind != platform::GdiTraceEntry::Escape) return;
      std::lock_guard<std::mutex> lock(m_);
      escapes_.push_back({e.escape, e.input, e.output, e.result});
    });
  }
  ~EscapeRecorder() { platform::SetGdiTrace(nullptr); }
  std::vector<RecordedEscape> All() {
    std::lock_guard<std::mutex> lock(m_);
    return escapes_;
  }
  std::vector<RecordedEscape> Of(int code) {
    std::vector<RecordedEscape> out;
    for (auto& e : All())
      if (e.code == code) out.push_back(e);
    return out;
  }
  std::vector<int> Codes() {
    std::vector<int> out;
    for (auto& e : All())
      if (e.code >= 3880 && e.code <= 3910) out.push_back(e.code);
    return out;
  }

 private:
  std::mutex m_;
  std::vector<RecordedEscape> escapes_;
};

// The application's side: a document of `pages` pages drawn on a printer DC
// of the queue with the devmode given (or the queue's own).
inline int PrintEmfDocument(const std::u16string& queue, int pages, const DEVMODEW* devmode = nullptr,
                            const std::vector<SHORT>& orientations = {}) {
  HDC app = CreateDCW(nullptr, queue.c_str(), nullptr, devmode);
  if (!app) return 0;
  DOCINFOW doc{sizeof(DOCINFOW), u"Cards", nullptr, u"NT EMF 1.008", 0};
  const int job = StartDocW(app, &doc);
  std::vector<BYTE> dm;
  for (int p = 0; job > 0 && p < pages; ++p) {
    if (p < static_cast<int>(orientations.size()) && devmode) {
      dm.assign(reinterpret_cast<const BYTE*>(devmode),
                reinterpret_cast<const BYTE*>(devmode) + devmode->dmSize + devmode->dmDriverExtra);
      reinterpret_cast<DEVMODEW*>(dm.data())->dmOrientation = orientations[p];
      ResetDCW(app, reinterpret_cast<DEVMODEW*>(dm.data()));
    }
    StartPage(app);
    Rectangle(app, 10 + p, 10, 100, 100);
    EndPage(app);
  }
  if (job > 0) EndDoc(app);
  DeleteDC(app);
  return job;
}

// A document whose pages each have a devmode of their own (a ResetDC
// before every page).
inline int PrintEmfPages(const std::u16string& queue, const std::vector<std::vector<BYTE>>& devmodes) {
  if (devmodes.empty()) return 0;
  HDC app = CreateDCW(nullptr, queue.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(devmodes[0].data()));
  if (!app) return 0;
  DOCINFOW doc{sizeof(DOCINFOW), u"Cards", nullptr, u"NT EMF 1.008", 0};
  const int job = StartDocW(app, &doc);
  for (size_t p = 0; job > 0 && p < devmodes.size(); ++p) {
    ResetDCW(app, reinterpret_cast<const DEVMODEW*>(devmodes[p].data()));
    StartPage(app);
    Rectangle(app, 10, 10, 100, 100);
    EndPage(app);
  }
  if (job > 0) EndDoc(app);
  DeleteDC(app);
  return job;
}

// The queue's default devmode (public part and private area).
inline std::vector<BYTE> QueueDevmode(const std::u16string& queue) {
  HANDLE h = nullptr;
  std::vector<BYTE> out;
  if (!OpenPrinterW(const_cast<LPWSTR>(queue.c_str()), &h, nullptr)) return out;
  LONG size = DocumentPropertiesW(nullptr, h, queue.c_str(), nullptr, nullptr, 0);
  if (size > 0) {
    out.assign(static_cast<size_t>(size), 0);
    if (DocumentPropertiesW(nullptr, h, queue.c_str(), reinterpret_cast<DEVMODEW*>(out.data()), nullptr,
                            DM_OUT_BUFFER) < 0)
      out.clear();
  }
  ClosePrinter(h);
  return out;
}

inline std::vector<platform::EventLogEntry> PrintErrors() {
  std::vector<platform::EventLogEntry> out;
  for (auto& e : platform::ReadEventLog())
    if (e.source == u"Print" && e.eventId == 9191) out.push_back(e);
  return out;
}

inline DWORD U32(const std::vector<BYTE>& b, size_t at) {
  return at + 4 <= b.size() ? DWORD(b[at]) | DWORD(b[at + 1]) << 8 | DWORD(b[at + 2]) << 16 | DWORD(b[at + 3]) << 24
                            : 0xFFFFFFFF;
}

}  // namespace proctest

namespace proctest {

// A job record as OpenPrintProcessor leaves it for an EMF job, for tests
// that drive the job control directly.
class JobHandle {
 public:
  JobHandle(const std::u16string& printer, DWORD jobId, const std::vector<BYTE>& devmode) {
    h_ = static_cast<tovproc::PrintProcessorHandle*>(tovproc::AllocZeroedGlobal(sizeof(tovproc::PrintProcessorHandle)));
    h_->signature = tovproc::kHandleSignature;
    h_->datatype = tovproc::kEmf1008;
    h_->jobId = jobId;
    h_->copies = 1;
    h_->pauseEvent = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    h_->printerName = tovproc::DuplicateStringGlobal(printer.c_str());
    h_->queueName = tovproc::DuplicateStringGlobal(printer.c_str());
    h_->documentName = tovproc::DuplicateStringGlobal(u"Cards");
    if (!devmode.empty()) {
      h_->devmode = static_cast<PDEVMODEW>(tovproc::AllocZeroedGlobal(devmode.size()));
      std::memcpy(h_->devmode, devmode.data(), devmode.size());
    }
  }
  ~JobHandle() { tovproc::FreePrintProcessorHandle(h_); }
  tovproc::PrintProcessorHandle* get() const { return h_; }
  tovproc::PrintProcessorHandle* operator->() const { return h_; }
  // The name the spooler gives the job's spool file.
  std::u16string SpoolName() const {
    return std::u16string(h_->printerName) + u", Job " + platform::FromUtf8(std::to_string(h_->jobId));
  }

 private:
  tovproc::PrintProcessorHandle* h_;
};

inline std::u16string ErrorText(const std::u16string& reason, const std::u16string& device, DWORD job) {
  return u"\n\nERROR: " + reason + u"\nJOB INFO:\nDoc - Cards\nPrinter - " + device + u"\nJobID - " +
         platform::FromUtf8(std::to_string(job)) + u"\n";
}

}  // namespace proctest

#include <algorithm>
#include <functional>

#include "platform/unidrv_devmode.h"
#include "settings/devmode/devmode_zlib.h"
#include "settings/devmode/private_devmode.h"

namespace proctest {

// The devmode with the render plug-in's settings block edited: the block it
// holds (or the driver's defaults for its public part) with `edit` applied,
// stored back in the plug-in's area.
inline bool EditSettings(std::vector<BYTE>& devmode, const std::function<void(JXBlock&)>& edit) {
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  std::vector<BYTE> block(kJXExpandedSize, 0);
  DevModeZLIB zlib;
  size_t area = 0;
  platform::UnidrvDevmodeParts parts;
  if (dm->dmDriverExtra == 0) {
    // Public settings only: the driver's defaults for them, in an area of
    // the plug-in's own right behind them.
    JXPrivateDevMode defaults;
    if (!defaults.FillDefaults(JXPublicDevMode::FromDevMode(*dm), JXDefaultsContext{})) return false;
    std::copy(defaults.Data(), defaults.Data() + kJXExpandedSize, block.begin());
    devmode.resize(dm->dmSize);
    devmode.resize(devmode.size() + kJXStoredSize, 0);
    dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    dm->dmDriverExtra = static_cast<WORD>(kJXStoredSize);
    area = dm->dmSize;
  } else if (platform::SplitUnidrvDevmode(devmode.data(), devmode.size(), platform::UnidrvPersonality::Gpd, &parts) &&
             parts.hasCore && parts.pluginSize == 0) {
    // The generic driver's area alone: the plug-in's follows it.
    JXPrivateDevMode defaults;
    if (!defaults.FillDefaults(JXPublicDevMode::FromDevMode(*dm), JXDefaultsContext{})) return false;
    std::copy(defaults.Data(), defaults.Data() + kJXExpandedSize, block.begin());
    area = parts.coreOffset + parts.coreSize;
    devmode.resize(area);
    devmode.resize(area + kJXStoredSize, 0);
    dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    dm->dmDriverExtra = static_cast<WORD>(parts.coreSize + kJXStoredSize);
  } else {
    area = dm->dmSize;
    size_t size = dm->dmDriverExtra;
    if (parts.hasCore) {
      area = parts.pluginOffset;
      size = parts.pluginSize;
    }
    if (size < kJXStoredSize) return false;
    int ok = 0;
    DWORD expandedSize = 0;
    BYTE* expanded = zlib.UnpackPrivateDevMode(devmode.data() + area, &ok, &expandedSize, static_cast<DWORD>(size));
    if (!expanded || !ok) return false;
    std::copy(expanded, expanded + kJXExpandedSize, block.begin());
  }
  JXBlock b(block.data(), block.size());
  edit(b);
  return zlib.PackTo(devmode.data() + area, block.data()) == 1;
}

}  // namespace proctest
