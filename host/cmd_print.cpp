// tovhost print QUEUE --test-page | --shapes | --image FILE [--copies N] [--devmode FILE] [--watermark TEXT] [--emf]
//                     [--pages N] [--collate] [--duplex long|short] [--orientation portrait|landscape]
//                     [--set FIELD=VALUE ...] [--set FIELD[INDEX]=VALUE ...] [--nup N]
//         print QUEUE --raw FILE [--datatype NAME] [--copies N] | --text FILE [--copies N]
// Plays the application: opens a printer DC on the queue, draws a test page
// or an image fitted to the page, and ends the job; the spooler delivers it
// to the queue's port. With --emf the document asks to be spooled as EMF, so
// the queue's print processor plays it.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host_command.h"
#include "test_page_images.h"
#include "platform/despooler.h"
#include "platform/text.h"
#include "platform/unidrv_devmode.h"
#include "platform/unidrv_driver.h"
#include "platform/gpd.h"
#include "platform/paths.h"
#include "platform/spooler_admin.h"
#include "platform/unidrv_host.h"
#include "settings/devmode/devmode_zlib.h"
#include "settings/devmode/private_devmode.h"
#include "ui/core/base/paper_helpers.h"
#include "ui/preview/watermark_dlg.h"
#include "win32/gdi.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/system.h"

namespace {

using tovhost::Args;

bool ReadFile(const std::string& path, std::vector<BYTE>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

int Usage(FILE* out = stderr) {
  std::fprintf(out,
               "usage: print QUEUE --test-page | --shapes | --image FILE [--copies N] [--devmode FILE] [--watermark TEXT] [--emf]\n"
               "                   [--pages N] [--collate] [--duplex long|short] [--orientation portrait|landscape]\n"
               "                   [--set FIELD[[INDEX]]=VALUE ...] [--nup N]\n"
               "       print QUEUE --raw FILE [--datatype NAME] [--copies N] | --text FILE [--copies N]\n");
  return out == stdout ? 0 : 2;
}

// Whether the queue's print processor lists the datatype (any case).
bool ProcessorTakes(HANDLE printer, const std::u16string& datatype) {
  DWORD need = 0;
  GetPrinterW(printer, 2, nullptr, 0, &need);
  std::vector<BYTE> info(need ? need : 1);
  if (!need || !GetPrinterW(printer, 2, info.data(), need, &need)) return true;  // the spooler decides
  const char16_t* processor = reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pPrintProcessor;
  if (!processor || !processor[0]) return true;
  std::u16string name = processor;
  DWORD count = 0;
  need = 0;
  EnumPrintProcessorDatatypesW(nullptr, name.data(), 1, nullptr, 0, &need, &count);
  std::vector<BYTE> types(need ? need : 1);
  if (!need || !EnumPrintProcessorDatatypesW(nullptr, name.data(), 1, types.data(), need, &need, &count)) return true;
  const auto* list = reinterpret_cast<const DATATYPES_INFO_1W*>(types.data());
  for (DWORD i = 0; i < count; ++i)
    if (list[i].pName && platform::EqualsNoCase(list[i].pName, datatype)) return true;
  return false;
}

// The queue's print processor; empty when it cannot be read.
std::u16string QueueProcessor(const std::u16string& queue) {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(queue.c_str()), &printer, nullptr)) return {};
  DWORD need = 0;
  GetPrinterW(printer, 2, nullptr, 0, &need);
  std::vector<BYTE> info(need ? need : 1);
  std::u16string name;
  if (need && GetPrinterW(printer, 2, info.data(), need, &need))
    if (const char16_t* processor = reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pPrintProcessor)
      name = processor;
  ClosePrinter(printer);
  return name;
}

bool DeliveryFailed(const std::u16string& queue, DWORD job);

// A settings field the description file also has as an on/off feature of
// the same name (the driver prints the feature's choice): the feature is
// set to match, TRUE for a value other than 0. False when the queue's file
// has no such feature; `error` set when it cannot be written.
bool ApplyOnOffFeature(const std::u16string& queue, std::vector<BYTE>& devmode, const std::string& assignment,
                       std::string* error) {
  const size_t eq = assignment.find('=');
  const std::string field = assignment.substr(0, eq);
  if (eq == std::string::npos || field.find('[') != std::string::npos) return false;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(queue.c_str(), &printer, nullptr)) return false;
  platform::UnidrvDriverFiles files;
  const bool found = platform::ReadUnidrvDriverFiles(printer, &files) && !files.gpd.empty();
  ClosePrinter(printer);
  std::string unread;
  auto gpd = found ? platform::GpdFile::Load(files.gpd, &unread) : nullptr;
  if (!gpd) return false;
  auto same = [](const std::string& x, const std::string& y) {
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
  };
  for (const platform::GpdFeature& f : gpd->Features()) {
    if (!same(f.keyword, field) || f.options.size() != 2 || !f.FindOption("TRUE") || !f.FindOption("FALSE")) continue;
    uint64_t value = 0;
    if (!tovhost::ParseNumber(assignment.substr(eq + 1), 0xFFFFFFFFu, &value)) return false;
    const auto personality = platform::PersonalityOfDataFile(files.dataFile);
    platform::GpdSelections selections;
    if (!platform::ReadCoreSelections(devmode.data(), devmode.size(), *gpd, personality, &selections)) selections = gpd->Defaults();
    selections[f.keyword] = value ? "TRUE" : "FALSE";
    if (!platform::WriteCoreSelections(devmode.data(), devmode.size(), *gpd, personality, selections))
      *error = "the settings of the queue take no " + f.keyword + " choice";
    return true;
  }
  return false;
}

// The first port of the queue, empty when the queue cannot be read.
std::u16string QueuePort(const std::u16string& queue) {
  HANDLE printer = nullptr;
  std::u16string port;
  if (!OpenPrinterW(queue.c_str(), &printer, nullptr)) return port;
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed ? needed : 1);
  if (needed && GetPrinterW(printer, 2, info.data(), needed, &needed)) {
    const auto* p = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
    if (p->pPortName) port = p->pPortName;
  }
  ClosePrinter(printer);
  return port.substr(0, port.find(u','));
}

// The address a network port sends to ("127.0.0.1:9100"), empty for a port
// of another kind.
std::string NetworkAddress(const std::u16string& port) {
  const std::u16string key =
      u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP Port\\Ports\\" + port;
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return {};
  auto text = [&](const char16_t* name) {
    char16_t buffer[256] = {};
    DWORD type = 0, size = sizeof buffer - sizeof(char16_t);
    if (RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
      return std::string();
    return platform::ToUtf8(buffer);
  };
  std::string host = text(u"IPAddress");
  if (host.empty()) host = text(u"HostName");
  DWORD number = 0, type = 0, size = sizeof number;
  RegQueryValueExW(k, u"PortNumber", nullptr, &type, reinterpret_cast<BYTE*>(&number), &size);
  RegCloseKey(k);
  return host.empty() ? std::string() : host + ":" + std::to_string(number);
}

// Where the job's bytes went, for the line that says it printed: the file
// and its size, or the device's address.
std::string JobDestination(const std::u16string& queue, DWORD job) {
  const std::u16string port = QueuePort(queue);
  if (port.empty()) return {};
  if (const std::string address = NetworkAddress(port); !address.empty()) return "sent to " + address;
  std::string file;
  if (port.size() > 2 && (port[1] == u':' || port.compare(0, 2, u"\\\\") == 0)) {
    if (platform::ResolveWindowsPath(port, file) != ERROR_SUCCESS) file.clear();
  }
  std::error_code ec;
  if (file.empty() || !std::filesystem::is_regular_file(file, ec)) file = platform::CapturedPortOutput(port, job);
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) return {};
  return "in " + file + " (" + std::to_string(size) + " bytes)";
}

// Why the job did not reach its port, as the spooler logged it after
// `mark`: "connection refused at 127.0.0.1:9"; empty when it logged nothing.
std::string DeliveryReason(const std::u16string& queue, DWORD job, int64_t mark) {
  const std::u16string id = platform::FromUtf8(std::to_string(job));
  for (const platform::EventLogEntry& e : platform::ReadEventLog()) {
    // The spooler's record of a failed document: its code, then its job.
    if (e.record <= mark || e.strings.size() < 10 || e.strings[9] != id || e.strings[3] != queue) continue;
    uint64_t code = 0;
    if (!tovhost::ParseNumber(platform::ToUtf8(e.strings[8]), 0xFFFFFFFFu, &code)) continue;
    const std::u16string port = QueuePort(queue);
    const std::string address = NetworkAddress(port);
    return tovhost::NamedFailure(static_cast<DWORD>(code), address.empty() ? platform::ToUtf8(port) : address);
  }
  return {};
}

// Why the job, still in its queue and neither printed nor failed, waits
// there: what stands before it. Empty when the job is gone or has printed.
std::string WhyItWaits(const std::u16string& queue, DWORD job) {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(queue.c_str()), &printer, nullptr)) return {};
  std::string why;
  DWORD needed = 0, count = 0;
  EnumJobsW(printer, 0, 0xFFFF, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> list(needed ? needed : 1);
  if (needed && EnumJobsW(printer, 0, 0xFFFF, 1, list.data(), needed, &needed, &count)) {
    const auto* jobs = reinterpret_cast<const JOB_INFO_1W*>(list.data());
    const JOB_INFO_1W* own = nullptr;
    for (DWORD i = 0; i < count; ++i)
      if (jobs[i].JobId == job) own = &jobs[i];
    constexpr DWORD kDone = JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE | JOB_STATUS_ERROR | JOB_STATUS_DELETED |
                            JOB_STATUS_DELETING;
    if (own && !(own->Status & kDone)) {
      DWORD status = 0;
      needed = 0;
      GetPrinterW(printer, 2, nullptr, 0, &needed);
      std::vector<BYTE> info(needed ? needed : 1);
      if (needed && GetPrinterW(printer, 2, info.data(), needed, &needed))
        status = reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->Status;
      auto state = [](DWORD s) {
        return s & JOB_STATUS_PAUSED     ? "held"
               : s & JOB_STATUS_PRINTING ? "printing"
               : s & JOB_STATUS_SPOOLING ? "still being spooled"
               : s & JOB_STATUS_ERROR    ? "in error"
                                         : "waiting";
      };
      if (own->Status & JOB_STATUS_PAUSED) {
        why = "it is held";
      } else if (status & PRINTER_STATUS_PAUSED) {
        why = "the queue is paused";
      } else {
        for (DWORD i = 0; i < count && why.empty(); ++i)
          if (&jobs[i] != own && jobs[i].Position < own->Position && !(jobs[i].Status & kDone))
            why = "behind job " + std::to_string(jobs[i].JobId) + ", which is " + state(jobs[i].Status);
        if (why.empty()) why = "no despooler has taken it up yet (spooler run prints it)";
      }
    }
  }
  ClosePrinter(printer);
  return why;
}

// What became of a job handed to the spooler: printed, failed, or waiting
// in its queue (and behind what). The exit status of the command.
// A failure is told with the reason the spooler logged after `mark`, a
// printed job with where its bytes went.
int ReportJob(const std::u16string& queue, const std::string& queueName, DWORD job, int64_t mark) {
  if (DeliveryFailed(queue, job)) {
    const std::string reason = DeliveryReason(queue, job, mark);
    std::fprintf(stderr, "print: job %u did not reach the port of %s%s%s\n", job, queueName.c_str(),
                 reason.empty() ? "" : ": ", reason.c_str());
    return 1;
  }
  const std::string why = WhyItWaits(queue, job);
  if (!why.empty()) {
    std::printf("job %u waits on %s: %s\n", job, queueName.c_str(), why.c_str());
  } else {
    const std::string where = JobDestination(queue, job);
    std::printf("printed job %u on %s%s%s\n", job, queueName.c_str(), where.empty() ? "" : ", ", where.c_str());
  }
  return 0;
}

// A job of the file's bytes as they are, in the datatype given; the copies
// are the job's ("COPIES=n;"), made by the queue's print processor.
int SpoolFile(const std::u16string& queue, const std::string& queueName, const std::string& path,
              const std::u16string& datatype, int copies) {
  std::vector<BYTE> bytes;
  if (!ReadFile(path, &bytes)) {
    std::fprintf(stderr, "print: cannot read %s\n", path.c_str());
    return 1;
  }
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(queue.c_str(), &printer, &defaults)) {
    std::fprintf(stderr, "print: %s\n", tovhost::OpenFailure(queueName, GetLastError(), INT64_MAX).c_str());
    return 1;
  }
  if (!ProcessorTakes(printer, datatype)) {
    ClosePrinter(printer);
    std::fprintf(stderr, "print: --datatype %s is not a datatype of the print processor of %s\n",
                 platform::ToUtf8(datatype).c_str(), queueName.c_str());
    return 2;
  }
  std::u16string document = platform::FromUtf8(path), type = datatype;
  DOC_INFO_1W info{document.data(), nullptr, type.data()};
  const int64_t mark = tovhost::EventLogMark();
  DWORD job = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&info));
  bool ok = job != 0;
  if (ok && copies) {
    DWORD needed = 0;
    GetJobW(printer, job, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed ? needed : 1);
    ok = needed && GetJobW(printer, job, 2, buf.data(), needed, &needed);
    if (ok) {
      auto* j = reinterpret_cast<JOB_INFO_2W*>(buf.data());
      std::u16string params = u"COPIES=" + platform::FromUtf8(std::to_string(copies)) + u";";
      j->pParameters = params.data();
      j->Position = JOB_POSITION_UNSPECIFIED;
      j->pDevMode = nullptr;
      j->pSecurityDescriptor = nullptr;
      ok = SetJobW(printer, job, 2, buf.data(), 0);
    }
  }
  DWORD written = 0;
  if (ok && !bytes.empty())
    ok = WritePrinter(printer, bytes.data(), static_cast<DWORD>(bytes.size()), &written) && written == bytes.size();
  DWORD error = GetLastError();
  if (ok) {
    ok = EndDocPrinter(printer);
    error = GetLastError();
  } else if (job) {
    AbortPrinter(printer);
  }
  ClosePrinter(printer);
  if (!ok) {
    std::fprintf(stderr, "print: the job failed: %s\n", tovhost::ErrorWords(error).c_str());
    return 1;
  }
  // A job the print processor left in error is no printed job.
  platform::WaitDespoolerIdle();
  return ReportJob(queue, queueName, job, mark);
}

// The queue's default DEVMODE (public part and private settings), or empty.
std::vector<BYTE> QueueDefaultDevmode(const std::u16string& queue) {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(queue.c_str()), &printer, nullptr)) return {};
  std::vector<BYTE> devmode;
  const LONG size = DocumentPropertiesW(nullptr, printer, queue.c_str(), nullptr, nullptr, 0);
  if (size >= static_cast<LONG>(sizeof(DEVMODEW))) {
    devmode.assign(static_cast<size_t>(size), 0);
    if (DocumentPropertiesW(nullptr, printer, queue.c_str(), reinterpret_cast<DEVMODEW*>(devmode.data()), nullptr,
                            DM_OUT_BUFFER) < 0)
      devmode.clear();
  }
  ClosePrinter(printer);
  return devmode;
}

// Whether the queue's device prints on both sides: its description file has
// two-sided options and, where the model's duplex unit is an accessory, the
// queue's device settings say it is installed or the model prints two-sided
// by hand; an administrator may also have switched two-sided printing off.
bool QueuePrintsBothSides(const std::u16string& queue) {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(queue.c_str()), &printer, nullptr)) return false;
  // The driver's answer already asks the device settings for the unit.
  bool both = DeviceCapabilitiesW(queue.c_str(), nullptr, DC_DUPLEX, nullptr, nullptr) == 1;
  platform::UnidrvDriverFiles files;
  std::string error;
  if (!both && platform::ReadUnidrvDriverFiles(printer, &files) && !files.gpd.empty())
    if (auto gpd = platform::GpdFile::Load(files.gpd, &error); gpd && gpd->FindFeature("DuplexUnit")) {
      const platform::GpdSelections installed = platform::ReadPrinterSelections(printer, *gpd);
      const auto manual = installed.find("ManualDuplex");
      const platform::GpdFeature* duplex = gpd->FindStandardFeature(platform::GpdStandardFeature::Duplex);
      // Without the unit, a model that prints two-sided by hand still does.
      both = duplex && duplex->options.size() > 1 &&
             ((manual != installed.end() && (manual->second == "INSTALLED" || manual->second == "TRUE")) ||
              gpd->FindFeature("JXPrintOnBothSidesManually"));
    }
  DWORD type = 0, disabled = 0, need = 0;
  if (both && GetPrinterDataW(printer, u"QuesDisableDuplex", &type, reinterpret_cast<LPBYTE>(&disabled),
                              sizeof disabled, &need) == ERROR_SUCCESS && type == REG_DWORD && disabled)
    both = false;
  ClosePrinter(printer);
  return both;
}

// The generic driver's own n-up choice in the DEVMODE, which the print
// processor is told through the job's attributes, as the Finishing page
// leaves it. False when the DEVMODE has no such area.
// The queue's description file, read as its driver reads it; null when the
// queue or its files cannot be read.
std::unique_ptr<platform::GpdFile> QueueDescription(const std::u16string& queue, platform::UnidrvDriverFiles* files) {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(queue.c_str()), &printer, nullptr)) return nullptr;
  std::string error;
  std::unique_ptr<platform::GpdFile> gpd;
  if (platform::ReadUnidrvDriverFiles(printer, files) && !files->gpd.empty())
    gpd = platform::GpdFile::Load(files->gpd, &error);
  ClosePrinter(printer);
  return gpd;
}

bool SetCoreNup(const std::u16string& queue, std::vector<BYTE>& devmode, int nup) {
  platform::UnidrvDriverFiles files;
  std::unique_ptr<platform::GpdFile> gpd = QueueDescription(queue, &files);
  if (!gpd) return false;
  const auto personality = platform::PersonalityOfDataFile(files.dataFile);
  for (WORD option = 0; option < 6; ++option)
    if (platform::PagesPerSideOfNupOption(option) == DWORD(nup))
      return platform::WriteCoreNupOption(devmode.data(), devmode.size(), *gpd, personality, option);
  return false;
}

// Whether the DEVMODE asks the queue's driver for a poster.
bool AsksForAPoster(const std::u16string& queue, const std::vector<BYTE>& devmode) {
  platform::UnidrvDriverFiles files;
  std::unique_ptr<platform::GpdFile> gpd = QueueDescription(queue, &files);
  platform::GpdSelections selections;
  if (!gpd || !platform::ReadCoreSelections(devmode.data(), devmode.size(), *gpd,
                                            platform::PersonalityOfDataFile(files.dataFile), &selections))
    return false;
  const auto it = selections.find("JXPosterPrinting");
  return it != selections.end() && platform::EqualsNoCase(platform::FromUtf8(it->second), u"TRUE");
}

// `devmode` merged by the queue's driver (DocumentProperties with both
// buffers), or empty when the driver refuses it.
std::vector<BYTE> MergeDevmode(const std::u16string& queue, std::vector<BYTE>& devmode) {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(queue.c_str()), &printer, nullptr)) return {};
  std::vector<BYTE> merged;
  const LONG size = DocumentPropertiesW(nullptr, printer, queue.c_str(), nullptr, nullptr, 0);
  if (size >= static_cast<LONG>(sizeof(DEVMODEW))) {
    merged.assign(static_cast<size_t>(size), 0);
    if (DocumentPropertiesW(nullptr, printer, queue.c_str(), reinterpret_cast<DEVMODEW*>(merged.data()),
                            reinterpret_cast<DEVMODEW*>(devmode.data()), DM_IN_BUFFER | DM_OUT_BUFFER) < 0)
      merged.clear();
  }
  ClosePrinter(printer);
  return merged;
}

// Edits the DEVMODE's private settings block: the one it holds, or the
// driver's defaults for its public part; stored back packed.
bool EditPrivateSettings(std::vector<BYTE>& devmode, const std::function<bool(JXBlock&)>& edit) {
  if (devmode.size() < sizeof(DEVMODEW)) return false;
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  if (dm->dmSize < sizeof(DEVMODEW) || devmode.size() < static_cast<size_t>(dm->dmSize) + dm->dmDriverExtra)
    return false;
  std::vector<BYTE> block(kJXExpandedSize, 0);
  DevModeZLIB zlib;
  // The driver's settings are the UI plug-in's area, behind the generic
  // driver's own area when the DEVMODE has one.
  size_t areaOffset = dm->dmSize, areaSize = dm->dmDriverExtra;
  platform::UnidrvDevmodeParts parts;
  if (platform::SplitUnidrvDevmode(devmode.data(), devmode.size(), platform::UnidrvPersonality::Gpd, &parts) &&
      parts.hasCore) {
    areaOffset = parts.pluginOffset;
    areaSize = parts.pluginSize;
  }
  BYTE* stored = devmode.data() + areaOffset;
  // An area that holds nothing yet (all zero) takes the driver's defaults.
  const bool empty = std::all_of(stored, stored + areaSize, [](BYTE b) { return b == 0; });
  if (areaSize >= kJXStoredSize && !empty) {
    int ok = 0;
    DWORD expandedSize = 0;
    BYTE* expanded = zlib.UnpackPrivateDevMode(stored, &ok, &expandedSize, static_cast<DWORD>(areaSize));
    if (!expanded || !ok) return false;
    // Whatever the area unpacks to must hold a whole settings block; an area
    // that is already expanded has the DEVMODE's own size.
    if (expanded == stored) expandedSize = static_cast<DWORD>(areaSize);
    if (expandedSize < kJXExpandedSize) return false;
    std::copy(expanded, expanded + kJXExpandedSize, block.begin());
  } else {
    // Public settings only, or the generic driver's own area without one for
    // the plug-in: the driver's defaults for the public part, in an area of
    // their own behind it.
    // Public settings only: the driver's defaults for them.
    JXPrivateDevMode defaults;
    if (!defaults.FillDefaults(JXPublicDevMode::FromDevMode(*dm), JXDefaultsContext{})) return false;
    std::copy(defaults.Data(), defaults.Data() + kJXExpandedSize, block.begin());
    if (areaSize < kJXStoredSize || (parts.hasCore && areaSize < kJXStoredSize)) {
      devmode.resize(dm->dmSize);
      devmode.resize(devmode.size() + kJXStoredSize, 0);
      dm = reinterpret_cast<DEVMODEW*>(devmode.data());
      dm->dmDriverExtra = static_cast<WORD>(kJXStoredSize);
      areaOffset = dm->dmSize;
    }
  }
  BYTE* area = devmode.data() + areaOffset;
  JXBlock s(block.data(), block.size());
  if (!edit(s)) return false;
  DevModeZLIB packer;
  return packer.PackTo(area, block.data()) == 1;
}

// The Finishing page's choice between scaling the page to the sheet and
// printing several pages on a side.
constexpr size_t kScalePageChoice = 2904;
// How the pages of a two-sided job flip (0 over, 1 up) and the booklet's
// binding (0 none).
constexpr size_t kFlipUp = 2988;
constexpr size_t kBookletBinding = 2976;

// Selects a text watermark in the DEVMODE's private settings: the text in
// 48-point DejaVu Sans along the sheet's diagonal, medium gray.
bool SetWatermark(std::vector<BYTE>& devmode, const std::u16string& queue, const std::u16string& text) {
  // The stamps of the Effects page's list (the date and time, the page
  // number, the document name) print as the page makes them: small, at
  // their place on the sheet. Any other text is drawn large along the
  // diagonal.
  CWaterMarkDlg list;
  list.LoadResourceModule(queue.c_str());
  return EditPrivateSettings(devmode, [&](JXBlock& s) {
    WatermarkListEntry builtin;
    const auto stamp = [](int32_t id) { return id == 7528 || id == 7545 || id == 5475; };
    if (list.FindBuiltin(text, s.U32(JXOffset::PdlType), &builtin) && stamp(builtin.stringId)) {
      list.WriteChosenWatermark(s, &builtin);
      s.SetU32(JXOffset::WatermarkOn, 1);
      return true;
    }
    s.SetU32(2892, 1);                        // watermark on
    s.SetU32(2344, 0);                        // a text, not an image
    s.SetText(248, 256, text);                // its name
    s.SetText(760, 256, text);                // its text
    s.SetText(1272, 256, u"DejaVu Sans");
    s.SetU32(1788, 48);                       // points
    s.SetU32(1792, 0);                        // along the diagonal
    s.SetU32(1796, 4);                        // medium shading
    s.SetU32(1808, 0);                        // gray
    s.SetU32(2340, 0);                        // not a positioned stamp
    return true;
  });
}

// FIELD=VALUE by the names `devmode dump` prints: numbers (a numeric field
// of one element, or FIELD[INDEX] for one element of an array) and texts.
// The reason in *error when it cannot be set.
bool SetPrivateField(JXBlock& s, const std::string& assignment, std::string* error) {
  const size_t eq = assignment.find('=');
  if (eq == std::string::npos || eq == 0) {
    *error = "--set takes FIELD=VALUE";
    return false;
  }
  std::string name = assignment.substr(0, eq);
  const std::string value = assignment.substr(eq + 1);
  // NAME[i]: element i of a numeric array.
  size_t element = 0;
  bool indexed = false;
  if (const size_t open = name.find('['); open != std::string::npos && name.back() == ']') {
    const std::string digits = name.substr(open + 1, name.size() - open - 2);
    if (digits.empty() || digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string::npos) {
      *error = "--set takes FIELD=VALUE or FIELD[INDEX]=VALUE";
      return false;
    }
    element = std::stoul(digits);
    indexed = true;
    name.erase(open);
  }
  const JXFieldInfo* found = FindJXPrivateDevModeField(name);
  if (!found || found->secret) {
    *error = "no setting named " + name;
    return false;
  }
  JXFieldInfo one = *found;
  const JXFieldInfo* f = &one;
  if (indexed) {
    const size_t width = one.kind == JXFieldKind::I16 ? 2 : 4;
    const bool numeric = one.kind == JXFieldKind::U32 || one.kind == JXFieldKind::I32 || one.kind == JXFieldKind::I16 ||
                         one.kind == JXFieldKind::F32;
    if (!numeric || (element + 1) * width > one.size) {
      *error = name + " has no element " + std::to_string(element);
      return false;
    }
    one.offset += element * width;
    one.size = width;
  }
  auto number = [&](long long* out) {
    try {
      size_t used = 0;
      *out = std::stoll(value, &used, 0);
      return used == value.size();
    } catch (...) {
      return false;
    }
  };
  long long n = 0;
  switch (f->kind) {
    case JXFieldKind::U32:
    case JXFieldKind::I32:
      if (f->size != 4 || !number(&n) || n < INT32_MIN || n > UINT32_MAX) break;
      return s.SetU32(f->offset, static_cast<DWORD>(n));
    case JXFieldKind::I16:
      if (f->size != 2 || !number(&n) || n < INT16_MIN || n > UINT16_MAX) break;
      return s.SetU16(f->offset, static_cast<WORD>(n));
    case JXFieldKind::F32:
      if (f->size != 4) break;
      try {
        size_t used = 0;
        const float v = std::stof(value, &used);
        if (used != value.size()) break;
        return s.SetF32(f->offset, v);
      } catch (...) {
        break;
      }
    case JXFieldKind::WText:
      if (platform::FromUtf8(value).size() >= f->size / 2) break;
      return s.SetText(f->offset, f->size / 2, platform::FromUtf8(value));
    case JXFieldKind::AText:
      if (value.size() >= f->size) break;
      return s.SetAnsiText(f->offset, f->size, value);
    default: break;
  }
  *error = "cannot set " + name + " to " + value;
  return false;
}

// Whether the spooler still holds the job with its error status.
bool DeliveryFailed(const std::u16string& queue, DWORD job) {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(queue.c_str(), &printer, nullptr)) return false;
  DWORD needed = 0;
  GetJobW(printer, job, 1, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed ? needed : 1);
  const bool failed = needed && GetJobW(printer, job, 1, buffer.data(), needed, &needed) &&
                      (reinterpret_cast<const JOB_INFO_1W*>(buffer.data())->Status & JOB_STATUS_ERROR);
  ClosePrinter(printer);
  return failed;
}

HFONT Font(LONG height, const char16_t* face, LONG weight) {
  LOGFONTW lf{};
  lf.lfHeight = -height;
  lf.lfWeight = weight;
  std::u16string f = face;
  std::copy(f.begin(), f.begin() + std::min<size_t>(f.size(), LF_FACESIZE - 1), lf.lfFaceName);
  return CreateFontIndirectW(&lf);
}

void DrawTestPage(HDC hdc, const std::u16string& queue, int page, int pages) {
  int width = GetDeviceCaps(hdc, HORZRES), height = GetDeviceCaps(hdc, VERTRES);
  int dpi = std::max(1, GetDeviceCaps(hdc, LOGPIXELSX));
  int margin = dpi / 2;
  HPEN pen = CreatePen(PS_SOLID, std::max(1, dpi / 50), RGB(0, 0, 0));
  HGDIOBJ oldPen = SelectObject(hdc, pen);
  HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
  Rectangle(hdc, margin, margin, width - margin, height - margin);

  HFONT title = Font(dpi / 3, u"DejaVu Sans", FW_BOLD);
  HFONT body = Font(dpi / 7, u"DejaVu Sans", FW_NORMAL);
  HGDIOBJ oldFont = SelectObject(hdc, title);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, RGB(0, 0, 0));
  std::u16string heading = u"Test page";
  if (pages > 1) heading += u" " + platform::FromUtf8(std::to_string(page)) + u" of " + platform::FromUtf8(std::to_string(pages));
  TextOutW(hdc, margin * 2, margin * 2, heading.c_str(), static_cast<int>(heading.size()));
  // The orientation mark: a solid block in the page's top-left corner, the
  // page number as that many bars below it.
  RECT mark{margin, margin, margin + dpi / 4, margin + dpi / 4};
  FillRect(hdc, &mark, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  for (int i = 0; i < page && i < 20; ++i) {
    RECT tick{margin, margin + dpi / 3 + i * dpi / 10, margin + dpi / 8, margin + dpi / 3 + i * dpi / 10 + dpi / 20};
    FillRect(hdc, &tick, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  SelectObject(hdc, body);
  std::u16string line = u"Printer: " + queue;
  TextOutW(hdc, margin * 2, margin * 2 + dpi / 2, line.c_str(), static_cast<int>(line.size()));
  std::u16string res = u"Resolution: " + platform::FromUtf8(std::to_string(dpi)) + u" dpi";
  TextOutW(hdc, margin * 2, margin * 2 + dpi * 3 / 4, res.c_str(), static_cast<int>(res.size()));

  // Colour bars: red, green, blue, cyan, magenta, yellow, black.
  const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(0, 255, 255),
                              RGB(255, 0, 255), RGB(255, 255, 0), RGB(0, 0, 0)};
  int bar = std::max(1, (width - margin * 4) / 7);
  for (int i = 0; i < 7; ++i) {
    HBRUSH b = CreateSolidBrush(colours[i]);
    RECT r{margin * 2 + i * bar, margin * 2 + dpi * 3 / 2, margin * 2 + (i + 1) * bar, margin * 2 + dpi * 2};
    FillRect(hdc, &r, b);
    DeleteObject(b);
  }
  MoveToEx(hdc, margin, height - margin * 2, nullptr);
  LineTo(hdc, width - margin, height - margin * 2);

  // An image: a 64 x 64 colour gradient, stretched to two inches square.
  const int side = 64;
  std::vector<BYTE> bits(size_t(side) * side * 3);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      BYTE* px = &bits[(size_t(y) * side + x) * 3];
      px[0] = BYTE(255 * y / (side - 1));          // blue
      px[1] = BYTE(255 * (side - 1 - x) / (side - 1));  // green
      px[2] = BYTE(255 * x / (side - 1));          // red
    }
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = side;
  bmi.bmiHeader.biHeight = -side;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 24;
  bmi.bmiHeader.biCompression = BI_RGB;
  StretchDIBits(hdc, margin * 2, margin * 2 + dpi * 5 / 2, dpi * 2, dpi * 2, 0, 0, side, side, bits.data(), &bmi,
                DIB_RGB_COLORS, SRCCOPY);
  // A JPEG and a PNG with transparency beside it, as streams for the device.
  DrawTestPageImages(hdc, margin * 2 + dpi * 5 / 2, margin * 2 + dpi * 5 / 2, dpi);

  SelectObject(hdc, oldFont);
  SelectObject(hdc, oldPen);
  SelectObject(hdc, oldBrush);
  DeleteObject(title);
  DeleteObject(body);
  DeleteObject(pen);
}

// A page of the shapes an application draws with GDI's curves, gradients
// and blends, each in its own place (inches from the top-left corner):
// a red round rectangle (1, 1)-(3, 2); the upper half of a blue ellipse's
// outline in (1, 2.5)-(3, 4.5); the upper right quarter of a green pie in
// (3.5, 2.5)-(5.5, 4.5); a gradient from red on the left to blue on the right
// in (1, 5)-(5, 6); a picture red on its left half and blue on its right,
// blended at half strength onto the white page, in (1, 6.5)-(5, 7.5).
void DrawShapesPage(HDC hdc) {
  const int dpi = std::max(1, GetDeviceCaps(hdc, LOGPIXELSX));
  auto at = [dpi](double inches) { return static_cast<int>(inches * dpi); };
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), green = CreateSolidBrush(RGB(0, 160, 0));
  HPEN blue = CreatePen(PS_SOLID, std::max(1, dpi / 30), RGB(0, 0, 255));
  HGDIOBJ oldBrush = SelectObject(hdc, red);
  HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(NULL_PEN));
  RoundRect(hdc, at(1), at(1), at(3), at(2), at(0.5), at(0.5));
  SelectObject(hdc, blue);
  Arc(hdc, at(1), at(2.5), at(3), at(4.5), at(3), at(3.5), at(1), at(3.5));
  SelectObject(hdc, green);
  SelectObject(hdc, GetStockObject(NULL_PEN));
  Pie(hdc, at(3.5), at(2.5), at(5.5), at(4.5), at(5.5), at(3.5), at(4.5), at(2.5));
  SelectObject(hdc, oldBrush);
  SelectObject(hdc, oldPen);

  TRIVERTEX ends[2] = {{at(1), at(5), 0xFF00, 0, 0, 0}, {at(5), at(6), 0, 0, 0xFF00, 0}};
  GRADIENT_RECT whole{0, 1};
  GradientFill(hdc, ends, 2, &whole, 1, GRADIENT_FILL_RECT_H);

  HDC mem = CreateCompatibleDC(hdc);
  BITMAPINFO bmi{};
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP picture = mem ? CreateDIBSection(mem, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  if (picture && bits) {
    const BYTE pixels[8] = {0, 0, 255, 0, 255, 0, 0, 0};  // red, blue (BGRA, no alpha of their own)
    std::memcpy(bits, pixels, sizeof pixels);
    HGDIOBJ old = SelectObject(mem, picture);
    AlphaBlend(hdc, at(1), at(6.5), at(4), at(1), mem, 0, 0, 2, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 128, 0});
    SelectObject(mem, old);
  }
  if (picture) DeleteObject(picture);
  if (mem) DeleteDC(mem);
  DeleteObject(red);
  DeleteObject(green);
  DeleteObject(blue);
}

// Rows of picture read and drawn at a time: about 4 MiB of pixels, so a
// page-sized picture at any resolution never lies decoded whole in memory.
constexpr size_t kPictureBandBytes = size_t{4} << 20;

// One device row of a picture finer than the device: each device pixel the
// nearest whole value of the mean of the picture's pixels under it. `line`
// holds the picture's row, or its rows summed down each column (`down` of
// them); columns[dx] is the first picture column under device column dx.
template <typename Sample>
void ReduceRow(const Sample* line, unsigned down, const LONG* columns, int w, BYTE* d) {
  for (int dx = 0; dx < w; ++dx, d += 3) {
    const LONG sx0 = columns[dx];
    const LONG span = std::max<LONG>(1, columns[dx + 1] - sx0);
    const Sample* s = line + sx0 * 3;
    unsigned r = s[0], g = s[1], b = s[2];
    for (LONG k = 1; k < span; ++k) {
      r += s[k * 3];
      g += s[k * 3 + 1];
      b += s[k * 3 + 2];
    }
    const unsigned n = down * static_cast<unsigned>(span);
    if (n == 1) {
      d[0] = static_cast<BYTE>(r), d[1] = static_cast<BYTE>(g), d[2] = static_cast<BYTE>(b);
    } else if (n == 2 || n == 4) {  // most of a picture twice or four times the device's
      const unsigned shift = n == 2 ? 1 : 2, half = n / 2;
      d[0] = static_cast<BYTE>((r + half) >> shift), d[1] = static_cast<BYTE>((g + half) >> shift),
      d[2] = static_cast<BYTE>((b + half) >> shift);
    } else {
      const unsigned half = n / 2;
      d[0] = static_cast<BYTE>((r + half) / n), d[1] = static_cast<BYTE>((g + half) / n),
      d[2] = static_cast<BYTE>((b + half) / n);
    }
  }
}

// The picture at `path` (a PNG or, when `jpeg`, a JPEG file) fitted to the
// page. A picture that cannot be read to its end leaves `why` saying what is
// wrong with it: it is only read here, as it is drawn, so that a page-sized
// picture is decoded once.
bool DrawImage(HDC hdc, const std::string& path, bool jpeg, uint64_t pictureWidth, std::string* why) {
  const int width = GetDeviceCaps(hdc, HORZRES), height = GetDeviceCaps(hdc, VERTRES);
  bool drawn = true;
  std::vector<BYTE> reduced;  // a band at the device's pixels
  std::vector<LONG> columns;  // the picture's first column under each device column
  std::vector<unsigned> sums;  // a device row's picture rows, summed down each column
  // The band's height follows from the picture's width, in its header.
  const LONG rows = static_cast<LONG>(std::max<uint64_t>(1, kPictureBandBytes / (std::max<uint64_t>(1, pictureWidth) * 3)));
  const auto onBand = [&](const platform::RasterPage& band, LONG top, LONG imageHeight) {
    // Fitted to the page, keeping the picture's proportions, centred; each
    // band lands on its own slice of the picture's place.
    const double scale = std::min(double(width) / band.width, double(height) / imageHeight);
    const int w = std::max(1, static_cast<int>(band.width * scale));
    const int h = std::max(1, static_cast<int>(imageHeight * scale));
    const int left = (width - w) / 2, first = (height - h) / 2;
    const int y0 = first + static_cast<int>(int64_t{top} * h / imageHeight);
    const int y1 = first + static_cast<int>(int64_t{top + band.height} * h / imageHeight);
    if (y1 <= y0) return true;
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 24;
    bmi.bmiHeader.biCompression = BI_RGB;
    const int rows = y1 - y0;
    if (band.width <= w && band.height <= rows) {
      bmi.bmiHeader.biWidth = band.width;
      bmi.bmiHeader.biHeight = -band.height;  // rows from the top
      drawn = StretchDIBits(hdc, left, y0, w, rows, 0, 0, band.width, band.height, band.bits.data(), &bmi,
                            DIB_RGB_COLORS, SRCCOPY) > 0;
      return drawn;
    }
    // A picture finer than the device goes at the device's pixels: each
    // one the average of the picture's pixels it covers.
    const LONG stride = (w * 3 + 3) & ~3;
    // Every pixel of a row is written below; only the rows' padding is
    // cleared here.
    reduced.resize(static_cast<size_t>(stride) * rows);
    // The picture's columns under each device column are the same on every
    // row: worked out once for the band, not once for each pixel.
    columns.resize(size_t(w) + 1);
    for (int dx = 0; dx <= w; ++dx) columns[size_t(dx)] = static_cast<LONG>(int64_t{dx} * band.width / w);
    // Each device row: where it covers more than one of the picture's rows,
    // they are summed down the columns first, in one pass along the rows;
    // then each device pixel takes the columns under it.
    sums.resize(static_cast<size_t>(band.width) * 3);
    for (int dy = 0; dy < rows; ++dy) {
      const LONG sy0 = static_cast<LONG>(int64_t{dy} * band.height / rows);
      const LONG sy1 = std::max<LONG>(sy0 + 1, static_cast<LONG>(int64_t{dy + 1} * band.height / rows));
      const BYTE* top = band.bits.data() + static_cast<size_t>(sy0) * band.stride;
      BYTE* d = reduced.data() + static_cast<size_t>(dy) * stride;
      std::memset(d + w * 3, 0, static_cast<size_t>(stride - w * 3));
      const unsigned down = static_cast<unsigned>(sy1 - sy0);
      if (down > 1) {
        for (size_t i = 0; i < sums.size(); ++i) sums[i] = top[i];
        for (LONG sy = sy0 + 1; sy < sy1; ++sy) {
          const BYTE* p = band.bits.data() + static_cast<size_t>(sy) * band.stride;
          for (size_t i = 0; i < sums.size(); ++i) sums[i] += p[i];
        }
        ReduceRow(sums.data(), down, columns.data(), w, d);
      } else {
        ReduceRow(top, 1, columns.data(), w, d);
      }
    }
    bmi.bmiHeader.biWidth = w;
    bmi.bmiHeader.biHeight = -rows;
    drawn = StretchDIBits(hdc, left, y0, w, rows, 0, 0, w, rows, reduced.data(), &bmi, DIB_RGB_COLORS, SRCCOPY) > 0;
    return drawn;
  };
  std::string reason;
  const bool read = jpeg ? platform::ReadRasterJpegFileBands(path, rows, onBand, &reason)
                         : platform::ReadRasterPngFileBands(path, rows, onBand, &reason);
  if (!read && drawn) *why = reason.empty() ? "it cannot be read to its end" : reason;
  return read && drawn;
}

int Print(const Args& args) {
  if (args.empty()) return Usage();
  // Asked for, the usage is the answer: on standard output, and success.
  if (args[0] == "--help" || args[0] == "-h") return Usage(stdout);
  std::u16string queue = platform::FromUtf8(args[0]);
  bool testPage = false, shapes = false, emf = false;
  std::string imagePath, devmodePath, watermark, rawPath, textPath, datatype;
  int copies = 0, pages = 1, nup = 0;
  bool collate = false, layout = false;
  SHORT duplex = 0, orientation = 0;
  std::vector<std::string> assignments;
  auto count = [&](const std::string& text, int top, int* out) {
    try {
      size_t used = 0;
      *out = std::stoi(text, &used);
      return used == text.size() && *out >= 1 && *out <= top;
    } catch (...) {
      return false;
    }
  };
  if (queue.empty() || args[0].compare(0, 1, "-") == 0) {
    std::fprintf(stderr, "print: needs QUEUE first (see tovhost print --help)\n");
    return 2;
  }
  // What each option that takes a value needs, named when it is missing.
  static const std::pair<const char*, const char*> kValued[] = {
      {"--image", "a file"},      {"--watermark", "a text"}, {"--raw", "a file"},   {"--text", "a file"},
      {"--datatype", "a name"},   {"--pages", "a number"},   {"--nup", "a number"}, {"--duplex", "long or short"},
      {"--orientation", "portrait or landscape"}, {"--set", "FIELD=VALUE"}, {"--devmode", "a file"},
      {"--copies", "a number"}};
  for (size_t i = 1; i < args.size(); ++i) {
    for (const auto& [option, needs] : kValued)
      if (args[i] == option && i + 1 >= args.size()) {
        std::fprintf(stderr, "print: %s needs %s\n", option, needs);
        return 2;
      }
    if (args[i] == "--test-page") {
      testPage = true;
    } else if (args[i] == "--shapes") {
      testPage = shapes = true;
    } else if (args[i] == "--emf") {
      emf = true;
    } else if (args[i] == "--image" && i + 1 < args.size()) {
      imagePath = args[++i];
    } else if (args[i] == "--watermark" && i + 1 < args.size()) {
      watermark = args[++i];
      if (watermark.empty() || watermark.size() > 255) {
        std::fprintf(stderr, "print: a watermark is 1 to 255 characters\n");
        return 2;
      }
    } else if (args[i] == "--raw" && i + 1 < args.size()) {
      rawPath = args[++i];
    } else if (args[i] == "--text" && i + 1 < args.size()) {
      textPath = args[++i];
    } else if (args[i] == "--datatype" && i + 1 < args.size()) {
      datatype = args[++i];
    } else if (args[i] == "--pages" && i + 1 < args.size()) {
      if (!count(args[++i], 999, &pages)) {
        std::fprintf(stderr, "print: pages must be 1 to 999\n");
        return 2;
      }
    } else if (args[i] == "--nup" && i + 1 < args.size()) {
      if (!count(args[++i], 16, &nup) || (nup != 1 && nup != 2 && nup != 4 && nup != 6 && nup != 9 && nup != 16)) {
        std::fprintf(stderr, "print: pages per side must be 1, 2, 4, 6, 9 or 16\n");
        return 2;
      }
    } else if (args[i] == "--collate") {
      collate = layout = true;
    } else if (args[i] == "--duplex" && i + 1 < args.size()) {
      const std::string v = args[++i];
      duplex = v == "long" ? DMDUP_VERTICAL : v == "short" ? DMDUP_HORIZONTAL : 0;
      if (!duplex) {
        std::fprintf(stderr, "print: duplex is long or short\n");
        return 2;
      }
      layout = true;
    } else if (args[i] == "--orientation" && i + 1 < args.size()) {
      const std::string v = args[++i];
      orientation = v == "portrait" ? DMORIENT_PORTRAIT : v == "landscape" ? DMORIENT_LANDSCAPE : 0;
      if (!orientation) {
        std::fprintf(stderr, "print: orientation is portrait or landscape\n");
        return 2;
      }
      layout = true;
    } else if (args[i] == "--set" && i + 1 < args.size()) {
      assignments.push_back(args[++i]);
    } else if (args[i] == "--devmode" && i + 1 < args.size()) {
      devmodePath = args[++i];
    } else if (args[i] == "--copies" && i + 1 < args.size()) {
      // The whole text is the number: "12abc" is no count of copies.
      if (!count(args[++i], 9999, &copies)) {
        std::fprintf(stderr, "print: copies must be 1 to 9999, not '%s'\n", args[i].c_str());
        return 2;
      }
    } else if (args[i].compare(0, 1, "-") == 0) {
      std::fprintf(stderr, "print: unknown option '%s' (see tovhost print --help)\n", args[i].c_str());
      return 2;
    } else {
      std::fprintf(stderr, "print: unexpected argument '%s' (see tovhost print --help)\n", args[i].c_str());
      return 2;
    }
  }
  const int kinds = int(testPage) + int(!imagePath.empty()) + int(!rawPath.empty()) + int(!textPath.empty());
  if (kinds != 1) {
    std::fprintf(stderr, "print: %s of --test-page, --shapes, --image FILE, --raw FILE and --text FILE\n",
                 kinds ? "only one" : "needs one");
    return 2;
  }
  if (!datatype.empty() && rawPath.empty()) {
    std::fprintf(stderr, "print: --datatype goes with --raw FILE\n");
    return 2;
  }
  if ((pages > 1 || nup) && !testPage) {
    std::fprintf(stderr, "print: %s goes with --test-page or --shapes\n", nup ? "--nup" : "--pages");
    return 2;
  }
  if (!rawPath.empty() || !textPath.empty()) {
    // The file's bytes go to the print processor as they are: no settings
    // of a drawn job apply to them.
    const char* drawnOnly = !devmodePath.empty() ? "--devmode" : !watermark.empty() ? "--watermark"
                            : emf ? "--emf" : duplex ? "--duplex" : orientation ? "--orientation"
                            : collate ? "--collate" : !assignments.empty() ? "--set" : nullptr;
    if (drawnOnly) {
      std::fprintf(stderr, "print: %s does not go with %s (the file is sent as it is)\n", drawnOnly,
                   rawPath.empty() ? "--text" : "--raw");
      return 2;
    }
    return SpoolFile(queue, args[0], rawPath.empty() ? textPath : rawPath,
                     !textPath.empty() ? u"TEXT" : datatype.empty() ? u"RAW" : platform::FromUtf8(datatype), copies);
  }

  // The system's own print processor plays each page on a sheet of its own:
  // pages per sheet are laid out by the package's processor only, and a job
  // that cannot have them is not printed as if it had.
  if (nup > 1 && platform::EqualsNoCase(QueueProcessor(queue), u"winprint")) {
    std::fprintf(stderr, "print: %s cannot print several pages per sheet (its print processor winprint prints each "
                         "page on a sheet of its own)\n", args[0].c_str());
    return 2;
  }

  std::vector<BYTE> devmode;
  if (!devmodePath.empty()) {
    if (!ReadFile(devmodePath, &devmode)) {
      std::fprintf(stderr, "print: cannot read %s\n", devmodePath.c_str());
      return 1;
    }
    const auto* dm = reinterpret_cast<const DEVMODEW*>(devmode.data());
    if (devmode.size() < sizeof(DEVMODEW) || dm->dmSize < sizeof(DEVMODEW) ||
        devmode.size() < static_cast<size_t>(dm->dmSize) + dm->dmDriverExtra) {
      std::fprintf(stderr, "print: %s is not a DEVMODE\n", devmodePath.c_str());
      return 1;
    }
  } else if (copies || layout || nup || !watermark.empty() || !assignments.empty()) {
    // As an application does: the queue's default settings, then the
    // options over them.
    devmode = QueueDefaultDevmode(queue);
    if (devmode.empty()) {
      std::fprintf(stderr, "print: cannot read the default settings of %s\n", args[0].c_str());
      return 1;
    }
  }
  // Settings are checked by name and value before the queue's are read.
  if (!assignments.empty()) {
    std::vector<BYTE> scratch(kJXExpandedSize, 0);
    JXBlock check(scratch.data(), scratch.size());
    std::string error;
    for (const std::string& a : assignments)
      if (!SetPrivateField(check, a, &error)) {
        std::fprintf(stderr, "print: %s\n", error.c_str());
        return 2;
      }
  }
  if (!watermark.empty() || !assignments.empty() || nup) {
    const bool fromFile =
        !devmodePath.empty() && reinterpret_cast<const DEVMODEW*>(devmode.data())->dmDriverExtra != 0;
    if (reinterpret_cast<const DEVMODEW*>(devmode.data())->dmDriverExtra == 0) {
      // A file of public settings only: the driver's settings are the queue's.
      std::vector<BYTE> queueDefault = QueueDefaultDevmode(queue);
      if (queueDefault.size() >= sizeof(DEVMODEW)) {
        auto* dm = reinterpret_cast<DEVMODEW*>(queueDefault.data());
        const WORD size = dm->dmSize, extra = dm->dmDriverExtra;
        std::memcpy(queueDefault.data(), devmode.data(), sizeof(DEVMODEW));
        dm->dmSize = size;
        dm->dmDriverExtra = extra;
        devmode = std::move(queueDefault);
      }
    }
    // The generic driver keeps its own n-up choice, which the print
    // processor is told; a DEVMODE without the generic driver's area has
    // only the driver's own.
    if (nup) SetCoreNup(queue, devmode, nup);
    // The pages per side are this job's own setting, as the Finishing page
    // makes it: the n-up choice, with the page no longer scaled to the
    // sheet.
    if (nup && !EditPrivateSettings(devmode, [&](JXBlock& s) {
          const DWORD code = nup == 1 ? 1 : nup == 2 ? 2 : nup == 4 ? 3 : nup == 6 ? 4 : nup == 9 ? 5 : 6;
          s.SetU32(JXOffset::NUpChoice, code);
          if (nup > 1) s.SetU32(kScalePageChoice, 0);
          return true;
        })) {
      std::fprintf(stderr, "print: the settings of %s take no pages per side\n", args[0].c_str());
      return 1;
    }

    // A poster and a watermark rule each other out, as on the sheets, where
    // the later choice clears the other: a poster is not printed as one
    // watermark a tile, nor silently without the watermark asked for.
    if (!watermark.empty() && AsksForAPoster(queue, devmode)) {
      std::fprintf(stderr, "print: a poster is printed without a watermark: leave out --watermark, or choose "
                           "no poster\n");
      return 2;
    }
    if (!watermark.empty() && !SetWatermark(devmode, queue, platform::FromUtf8(watermark))) {
      // The settings are the file's when it brought a settings block of its own.
      if (fromFile)
        std::fprintf(stderr, "print: the settings in %s take no watermark\n", devmodePath.c_str());
      else
        std::fprintf(stderr, "print: the queue's settings take no watermark\n");
      return 1;
    }
    std::string error = "the queue's settings take no private settings";
    if (!assignments.empty() && !EditPrivateSettings(devmode, [&](JXBlock& s) {
          for (const std::string& a : assignments)
            if (!SetPrivateField(s, a, &error)) return false;
          return true;
        })) {
      std::fprintf(stderr, "print: %s\n", error.c_str());
      return 1;
    }
    error.clear();
    for (const std::string& a : assignments)
      if (ApplyOnOffFeature(queue, devmode, a, &error) && !error.empty()) {
        std::fprintf(stderr, "print: %s\n", error.c_str());
        return 1;
      }
  }
  if (layout) {
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    if (collate) dm->dmCollate = DMCOLLATE_TRUE, dm->dmFields |= DM_COLLATE;
    if (duplex) dm->dmDuplex = duplex, dm->dmFields |= DM_DUPLEX;
    if (orientation) dm->dmOrientation = orientation, dm->dmFields |= DM_ORIENTATION;
  }
  if (copies) {
    // Copies come out collated only when --collate asks for it, whatever
    // the queue's default.
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    dm->dmCopies = static_cast<SHORT>(copies);
    dm->dmCollate = collate ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
    dm->dmFields |= DM_COPIES | DM_COLLATE;
  }
  // As on the Finishing page: a new pages-per-sheet choice or orientation
  // keeps how the pages flip (over, like a book, or up), so the edge the
  // sheet turns on follows them; a --duplex edge is the sheet's, as given.
  if ((nup || orientation) && !duplex) {
    const SHORT current = reinterpret_cast<const DEVMODEW*>(devmode.data())->dmDuplex;
    const SHORT o = reinterpret_cast<const DEVMODEW*>(devmode.data())->dmOrientation;
    SHORT edge = current;
    if ((current == DMDUP_VERTICAL || current == DMDUP_HORIZONTAL) &&
        !EditPrivateSettings(devmode, [&](JXBlock& s) {
          edge = static_cast<SHORT>(GetDuplexMode(static_cast<int>(s.U32(JXOffset::NUpChoice)),
                                                  o == DMORIENT_LANDSCAPE ? 2 : 1,
                                                  static_cast<int>(s.U32(kFlipUp)), s.U32(kBookletBinding) != 0));
          std::string unused;
          return SetPrivateField(s, "Duplex=" + std::to_string(edge), &unused);
        })) {
      std::fprintf(stderr, "print: the settings of %s take no two-sided binding\n", args[0].c_str());
      return 1;
    }
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    if (edge != current) dm->dmDuplex = edge, dm->dmFields |= DM_DUPLEX, layout = true;
  }
  if (layout || copies || nup) {
    // The driver brings its own settings in line with the changed public
    // ones and drops what the queue cannot do, as for an application.
    std::vector<BYTE> merged = MergeDevmode(queue, devmode);
    if (merged.empty()) {
      std::fprintf(stderr, "print: the driver of %s does not take these settings\n", args[0].c_str());
      return 1;
    }
    if (duplex && (!QueuePrintsBothSides(queue) || reinterpret_cast<const DEVMODEW*>(merged.data())->dmDuplex != duplex)) {
      std::fprintf(stderr, "print: %s cannot print on both sides (no duplex unit in its device settings)\n",
                   args[0].c_str());
      return 2;
    }
    devmode = std::move(merged);
  }

  // A setting given with --set that the driver does not keep would print a
  // job without it: the driver is asked to take the settings as an
  // application's, and each field must read back as given.
  if (!assignments.empty()) {
    std::vector<BYTE> taken = MergeDevmode(queue, devmode);
    for (const std::string& a : assignments) {
      const std::string name = a.substr(0, a.find_first_of("=["));
      // The fields the job's public settings carry: print has an option
      // for each.
      const char* own = name == "Copies" ? "--copies" : name == "Duplex" ? "--duplex"
                        : name == "Orientation" ? "--orientation" : name == "Collate" ? "--collate" : nullptr;
      bool kept = false;
      const bool read = !taken.empty() && EditPrivateSettings(taken, [&](JXBlock& s) {
        const std::vector<BYTE> before(s.Data(), s.Data() + s.Size());
        std::string unused;
        kept = SetPrivateField(s, a, &unused) && std::equal(before.begin(), before.end(), s.Data());
        return true;
      });
      if (read && kept) continue;
      if (own)
        std::fprintf(stderr, "print: --set %s is not kept by the driver of %s: it follows the job's public "
                             "settings (use %s)\n", a.c_str(), args[0].c_str(), own);
      else
        std::fprintf(stderr, "print: --set %s is not kept by the driver of %s: it follows the queue's other "
                             "settings (choose it on the sheet: properties --devmode-out FILE, then --devmode FILE)\n",
                     a.c_str(), args[0].c_str());
      return 2;
    }
  }

  // The picture is read from its file in bands as it is drawn; only its
  // header is looked at before the job starts.
  bool jpeg = false;
  uint64_t pictureWidth = 1;
  if (!imagePath.empty()) {
    static const BYTE kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<BYTE> header(24, 0);
    std::ifstream in(imagePath, std::ios::binary);
    const bool png = in.read(reinterpret_cast<char*>(header.data()), 24) && std::memcmp(header.data(), kSignature, 8) == 0;
    LONG jpegWidth = 0, jpegHeight = 0;
    jpeg = !png && platform::ReadJpegFileSize(imagePath, &jpegWidth, &jpegHeight);
    std::error_code missing;
    if (!std::filesystem::exists(imagePath, missing)) {
      std::fprintf(stderr, "print: cannot read %s: no such file\n", imagePath.c_str());
      return 1;
    }
    if (!png && !jpeg) {
      std::fprintf(stderr, "print: %s is not a readable PNG or JPEG image\n", imagePath.c_str());
      return 1;
    }
    pictureWidth = png ? (uint64_t{header[16]} << 24) | (uint64_t{header[17]} << 16) | (uint64_t{header[18]} << 8) |
                             header[19]
                       : static_cast<uint64_t>(jpegWidth);
  }

  const int64_t openMark = tovhost::EventLogMark();
  HDC hdc = CreateDCW(nullptr, queue.c_str(), nullptr,
                      devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(devmode.data()));
  if (!hdc) {
    std::fprintf(stderr, "print: %s\n", tovhost::OpenFailure(args[0], GetLastError(), openMark).c_str());
    return 1;
  }
  std::u16string docName = shapes ? u"Shapes" : testPage ? u"Test page" : platform::FromUtf8(imagePath);
  DOCINFOW doc{sizeof(DOCINFOW), docName.c_str(), nullptr, emf ? u"NT EMF 1.008" : nullptr, 0};
  int job = StartDocW(hdc, &doc);
  bool ok = job > 0;
  std::string pictureFault;  // what is wrong with the picture, found as it is drawn
  for (int page = 1; ok && page <= pages; ++page) {
    ok = StartPage(hdc) > 0;
    if (ok) {
      if (shapes) DrawShapesPage(hdc);
      else if (testPage) DrawTestPage(hdc, queue, page, pages);
      else ok = DrawImage(hdc, imagePath, jpeg, pictureWidth, &pictureFault);
    }
    ok = ok && EndPage(hdc) > 0;
  }
  if (ok) {
    ok = EndDoc(hdc) > 0;
  } else if (job > 0) {
    AbortDoc(hdc);
  }
  DWORD error = GetLastError();
  DeleteDC(hdc);
  if (!ok) {
    // A document that never started was refused before its first page: a
    // print-time prompt was cancelled or a check of the job failed.
    if (job <= 0)
      std::fprintf(stderr, "print: the job did not start: it was cancelled at its set-up%s%s%s\n",
                   error == ERROR_CANCELLED ? "" : " (", error == ERROR_CANCELLED ? "" : tovhost::ErrorWords(error).c_str(),
                   error == ERROR_CANCELLED ? "" : ")");
    else if (!pictureFault.empty())
      std::fprintf(stderr, "print: %s cannot be printed: %s; the job is cancelled\n", imagePath.c_str(),
                   pictureFault.c_str());
    else
      std::fprintf(stderr, "print: the job failed: %s\n", tovhost::ErrorWords(error).c_str());
    return 1;
  }
  // The job is printed before this process ends; one whose bytes did not
  // reach the port is a failed job, not a printed one.
  platform::WaitDespoolerIdle();
  return ReportJob(queue, args[0], static_cast<DWORD>(job), openMark);
}

}  // namespace

TOVHOST_COMMAND("print",
                "print QUEUE --test-page | --shapes | --image FILE [--copies N] [--devmode FILE] [--watermark TEXT] [--emf] "
                "[--pages N] [--collate] [--duplex long|short] [--orientation portrait|landscape] "
                "[--set FIELD[[INDEX]]=VALUE] [--nup N] | --raw FILE "
                "[--datatype NAME] [--copies N] | --text FILE [--copies N]  print a job",
                Print);
