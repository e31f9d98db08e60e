// The job header's command callbacks over the PJL writers.
#include "render/pjl/pjl_job_header.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/common/render_settings.h"
#include "bidi/bidi_cache.h"
#include "bidi/printer_handle_utils.h"
#include "foundation/driver_files.h"
#include "foundation/environment.h"
#include "foundation/jx_common.h"
#include "foundation/job_names.h"
#include "foundation/queue_queries.h"
#include "foundation/user_printer_settings.h"
#include "foundation/vorla_app_flags.h"
#include "foundation/xml_parser_common.h"
#include "platform/text.h"
#include "render/job/command_callback.h"
#include "render/job/enable_settings.h"
#include "render/job/page_frame.h"
#include "render/overlays/page_watermarks.h"
#include "render/pjl/pjl_finishing.h"
#include "render/pjl/pjl_header.h"
#include "render/pjl/pjl_include_file.h"
#include "render/pjl/pjl_job_options.h"
#include "settings/preconfig/dmc_store.h"
#include "settings/devmode/private_devmode.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/strings.h"
#include "win32/system.h"

namespace {

namespace O = HeaderSettingsOffset;

JXConstBlock SettingsOf(const RenderPDEV* pdev) { return JXConstBlock(pdev->settings, kExpandedSettingsSize); }

void Write(PDEVOBJ pdevobj, const std::string& text) {
  if (!text.empty()) WriteSpoolBytes(pdevobj, text.data(), static_cast<DWORD>(text.size()));
}

// The header line groups are bounded like every header buffer.
std::string Bounded(const std::string& text) {
  std::string out;
  AppendBounded(out, text);
  return out;
}

std::optional<DWORD> PrinterDword(HANDLE printer, const char16_t* name) {
  if (!printer) return std::nullopt;
  DWORD type = 0, value = 0, needed = 0;
  std::u16string n = name;
  if (GetPrinterDataW(printer, n.data(), &type, reinterpret_cast<BYTE*>(&value), sizeof value, &needed) !=
          ERROR_SUCCESS ||
      needed < sizeof value)
    return std::nullopt;
  return value;
}

// The spooler's record of the job, freed with the holder.
struct JobRecord {
  JOB_INFO_2W* info = nullptr;
  JobRecord(HANDLE printer, DWORD jobId) {
    if (printer && jobId && !GetJobInfoForUser(printer, jobId, &info)) info = nullptr;
  }
  ~JobRecord() {
    if (info) FreeJobInfo(info);
  }
  JobRecord(const JobRecord&) = delete;
  JobRecord& operator=(const JobRecord&) = delete;
};

std::optional<std::u16string> Text(const char16_t* p) {
  if (!p) return std::nullopt;
  return std::u16string(p);
}

std::optional<std::u16string> CustomJobNameOf(PDEVOBJ pdevobj, const RenderPDEV* pdev) {
  const JXConstBlock s = SettingsOf(pdev);
  std::optional<std::u16string> admin;
  std::u16string item;
  if (pdevobj->hPrinter &&
      GetPrinterDataExStringAlloc(pdevobj->hPrinter, kDMCDevModeItemsKey, u"JobRetentionModeChoiceJobName", item))
    admin = item;
  return GetCustomJobName(s.U32(EnableSettingsOffset::JobStorageMode), s.U32(O::CustomJobName), admin,
                          s.Text(O::JobStorageJobName, 257));
}

PjlJobIdentity IdentityOf(PDEVOBJ pdevobj, const RenderPDEV* pdev, const JOB_INFO_2W* job) {
  const JXConstBlock s = SettingsOf(pdev);
  PjlJobIdentity id;
  id.encoding = static_cast<DWORD>(pdev->pjlEncoding);
  id.documentName = pdev->documentName;
  id.customJobName = CustomJobNameOf(pdevobj, pdev);
  id.pdevJobUserName = pdev->jobUserName;
  if (job) id.spoolerUserName = Text(job->pUserName).value_or(u"");
  std::u16string novell;
  if (GetNovellUserNameFromIni(novell)) id.novellUserName = novell;
  id.haveSettings = pdev->settings != nullptr;
  id.jobStorageState = s.I32(O::JobStorageState);
  id.jobStorageMode = s.U32(EnableSettingsOffset::JobStorageMode);
  id.retentionAvailable = s.U32(EnableSettingsOffset::RetentionAvailable) != 0;
  if (job) id.submitted = job->Submitted;
  // A user name the panel cannot show at all is replaced by the queue's own
  // word for it, in the user's language.
  if (pdevobj && pdevobj->hPrinter) {
    CJXCommon strings;
    strings.LoadResourceModule(pdevobj->hPrinter);
    char16_t text[kResourceStringChars] = {};
    if (strings.LoadResourceString(174, text) && text[0]) id.untitledText = std::u16string(text);
  }
  return id;
}

// Windows' product name and version for the identification comment.
bool ReadWindowsVersion(JobCommentsInput& in) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return false;
  WCHAR product[128] = {};
  DWORD type = 0, size = sizeof product - sizeof(WCHAR);
  if (RegQueryValueExW(key, u"ProductName", nullptr, &type, reinterpret_cast<BYTE*>(product), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ)
    in.piecesComplete = false;
  else
    in.productName = platform::ToAnsi(product);
  RegCloseKey(key);
  OSVERSIONINFOEXW version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&version))) {
    in.piecesComplete = false;
  } else {
    in.major = version.dwMajorVersion;
    in.minor = version.dwMinorVersion;
    in.build = version.dwBuildNumber;
    in.productType = version.wProductType;
  }
  return true;
}

// The queue's driver record (level 3): driver path and dependent files.
bool ReadDriverFiles(HANDLE printer, std::u16string* driverPath, std::vector<std::u16string>* files,
                     std::u16string* driverName) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer, nullptr, 3, buffer.data(), needed, &needed)) return false;
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  if (driverPath && info->pDriverPath) *driverPath = info->pDriverPath;
  if (driverName && info->pName) *driverName = info->pName;
  if (files)
    for (const WCHAR* p = info->pDependentFiles; p && *p; p += std::char_traits<char16_t>::length(p) + 1)
      files->emplace_back(p);
  return true;
}

void WriteIdentificationComments(PDEVOBJ pdevobj, RenderPDEV* pdev, const JOB_INFO_2W* job) {
  HANDLE printer = pdevobj->hPrinter;
  if (!printer) return;
  JobCommentsInput in;
  in.encoding = static_cast<DWORD>(pdev->pjlEncoding);
  if (!ReadWindowsVersion(in)) return;
  std::u16string driverPath;
  std::vector<std::u16string> files;
  if (!ReadDriverFiles(printer, &driverPath, &files, nullptr)) {
    in.piecesComplete = false;
  } else {
    // A core driver of another name leaves every comment out: its modules'
    // versions are then not worth reading.
    const std::u16string name = driverPath.substr(driverPath.find_last_of(u'\\') + 1);
    if (!driverPath.empty() &&
        (name.find(u"UNIDRV") == std::u16string::npos || name.find(u".DLL") == std::u16string::npos))
      in.piecesComplete = false;
    else
      FillJobCommentVersions(driverPath, files, in);
  }
  if (!job) return;
  const JXConstBlock s = SettingsOf(pdev);
  std::u16string user = s.Text(O::AccountingUser, 256);
  if (user.empty() && job->pUserName) user = job->pUserName;
  in.userName = GetJobUserNameUtf8(IdentityOf(pdevobj, pdev, job), user, true);
  in.documentName = CustomJobNameOf(pdevobj, pdev).value_or(Text(job->pDocument).value_or(u""));
  in.printerName = platform::ToAnsi(Text(job->pPrinterName).value_or(u""));
  SYSTEMTIME local{};
  if (!SystemTimeToTzSpecificLocalTime(nullptr, &job->Submitted, &local)) in.userName.reset();
  in.localSubmitted = local;
  in.pagesPerSheet = GetPagesPerSheet(static_cast<int32_t>(s.U32(O::NUp)));
  Write(pdevobj, BuildJobIdentificationComments(in));
}

void WriteJobInfo(PDEVOBJ pdevobj, RenderPDEV* pdev, int productClass) {
  HANDLE printer = pdevobj->hPrinter;
  const DEVMODEW* dm = pdevobj->pPublicDM;
  const auto add = PrinterDword(printer, u"AddPJLPrintSettings");
  if (!add || *add == 0 || !dm) return;
  const JXConstBlock s = SettingsOf(pdev);
  JobInfoInput in;
  const char16_t* feature = JobInfoStapleFeature(productClass, s.U32(EnableSettingsOffset::PdlType));
  in.stapleOption = ReadDriverOptionText(pdevobj, platform::ToAnsi(feature).c_str()).value_or(u"");
  in.copies = EffectiveCopies(dm->dmCopies, pdev->copyCount);
  in.colour = IsJobInfoColour(IsColorQueue(pdevobj) ? 1 : 0, s.U32(EnableSettingsOffset::Grayscale) == 1,
                              GetPrintColorAsGrayState(printer));
  in.collate = dm->dmCollate == DMCOLLATE_TRUE;
  in.duplex = dm->dmDuplex != DMDUP_SIMPLEX;
  Write(pdevobj, BuildJobInfoComment(in));
}

// The computer's own name, as the system keeps it.
std::u16string LocalComputerName() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName", 0,
                    KEY_READ, &key) == ERROR_SUCCESS) {
    WCHAR name[256] = {};
    DWORD type = 0, size = sizeof name - sizeof(WCHAR);
    const LSTATUS status =
        RegQueryValueExW(key, u"ComputerName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size);
    RegCloseKey(key);
    if (status == ERROR_SUCCESS && type == REG_SZ && name[0]) return name;
  }
  WCHAR name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD count = MAX_COMPUTERNAME_LENGTH + 1;
  return GetComputerNameW(name, &count) ? std::u16string(name) : std::u16string();
}

// The job's user, domain and GUID for the status-notification program.
void WriteJobNotification(HANDLE printer, DWORD jobId, const JobAccountingFields& fields) {
  NotificationRecord record;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Morvane-Tessaly\\JX VRNX", 0, KEY_READ, &key) ==
      ERROR_SUCCESS) {
    DWORD value = 0, type = 0, size = sizeof value;
    if (RegQueryValueExW(key, u"VRNXDisableAll", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD)
      record.disableAll = value;
    RegCloseKey(key);
  }
  record.notifyEventSetting = PrinterDword(printer, u"VRNXNotifyEventSetting");
  if (record.notifyEventSetting.value_or(0) != 1 || (record.disableAll && *record.disableAll != 0)) return;
  WCHAR folder[MAX_PATH] = {};
  DWORD size = 0;
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &size))
    return;
  record.driverDirectory = folder;
  record.machine = platform::ToAnsi(platform::FromUtf8(fields.machine.value_or("")));
  record.jobId = static_cast<LONG>(jobId);
  record.localComputer = platform::ToAnsi(LocalComputerName());
  auto ansi = [](const std::optional<std::string>& utf8) -> std::optional<std::string> {
    if (!utf8) return std::nullopt;
    return platform::ToAnsi(platform::FromUtf8(*utf8));
  };
  record.user = ansi(fields.user);
  record.domain = ansi(fields.domain);
  record.guid = fields.jobGuid;
  WriteNotificationRecord(record);
}

// The GROUP lines of the job's user, on devices that take group names.
void WriteGroupLines(PDEVOBJ pdevobj, RenderPDEV* pdev, const JOB_INFO_2W* job) {
  HANDLE printer = pdevobj->hPrinter;
  if (!printer) return;
  std::optional<DWORD> cacheValue;
  {
    BidiCache cache(printer);
    BYTE* data = nullptr;
    DWORD size = 0, type = 0;
    if (cache.GetValue(0, u"CAC-GROUP-NAME-SUPPORT", &data, &size, &type) && data && size >= sizeof(DWORD))
      cacheValue = static_cast<DWORD>(data[0]) | (static_cast<DWORD>(data[1]) << 8) |
                   (static_cast<DWORD>(data[2]) << 16) | (static_cast<DWORD>(data[3]) << 24);
    delete[] data;
  }
  if (!IsCacGroupsSupported(PrinterDword(printer, u"SupportCACGroups"), cacheValue)) return;
  const JXConstBlock s = SettingsOf(pdev);
  RawSpoolingInput raw;
  raw.appFlags = CVorlaAppFlags().GetAppFlags();
  GroupSourceInput source;
  source.rawSpoolingFlag = s.U32(O::RawSpooling) != 0;
  source.rawSpoolingEffective = IsRawSpoolingEffective(raw);
  source.manualDuplex = static_cast<DWORD>(pdev->manualDuplex);
  if (job) source.jobMachine = Text(job->pMachineName).value_or(u"");
  source.localComputer = LocalComputerName();
  std::vector<std::u16string> groups;
  if (ChooseGroupSource(source) == GroupSource::SettingsUser)
    CollectUserGroupsFromDirectory(s.Text(O::AccountingDomain, 256), s.Text(O::AccountingUser, 256), groups);
  else
    CollectUserGroupsFromPolicy(groups);
  Write(pdevobj, BuildGroupLines(groups));
}

// The accounting lines of callback 1; the embedded code and the groups follow.
void WriteAccounting(PDEVOBJ pdevobj, RenderPDEV* pdev, int productClass, const JOB_INFO_2W* job) {
  HANDLE printer = pdevobj->hPrinter;
  const JXConstBlock s = SettingsOf(pdev);
  const DWORD mode = static_cast<DWORD>(pdev->jobAccountingMode);
  if (printer && job) {
    AccountingSources src;
    src.identity = IdentityOf(pdevobj, pdev, job);
    if (job->pDriverName) src.driverName = platform::ToAnsi(job->pDriverName);
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 6, nullptr, 0, &needed);
    if (needed) {
      std::vector<BYTE> buffer(needed);
      if (GetPrinterDriverW(printer, nullptr, 6, buffer.data(), needed, &needed))
        src.driverVersion = reinterpret_cast<const DRIVER_INFO_6W*>(buffer.data())->dwlDriverVersion;
    }
    src.settingsDomain = s.Text(O::AccountingDomain, 256);
    src.settingsUser = s.Text(O::AccountingUser, 256);
    Environment environment;
    if (const char16_t* domain = environment.GetUserDomainName()) src.userDomain = domain;
    src.spoolerUser = Text(job->pUserName);
    src.machine = Text(job->pMachineName);
    src.submitted = job->Submitted;
    src.text6 = platform::ToUtf8(s.Text(O::AccountingText6, 32));
    src.text7Source = platform::ToUtf8(s.Text(O::AccountingText7, 261));
    src.tabDisplay = ReadDriverOptionText(pdevobj, "JXAccountingTabDisplay");
    src.accountId = platform::ToUtf8(s.Text(O::AccountId, 32));
    src.pdlType = s.U32(EnableSettingsOffset::PdlType);
    const JobAccountingFields fields = GatherAccountingFields(src);
    std::string lines;
    if (BuildAccountingLines(mode, fields, lines)) {
      Write(pdevobj, lines);
      WriteJobNotification(printer, pdev->jobId, fields);
    }
  }
  if (IsEmbeddedJobAccounting(productClass, ReadDriverOptionText(pdevobj, "EmbeddedJobAccounting")) &&
      s.U32(O::EmbeddedAccountingOn) == 1) {
    std::string line;
    if (BuildEmbeddedAccountLine(s.Text(O::EmbeddedAccountingCode, 9), line)) Write(pdevobj, line);
  }
  if (mode == kJobAcctColorAuth || mode == kJobAcctGroupName) WriteGroupLines(pdevobj, pdev, job);
}

}  // namespace

std::optional<std::u16string> ReadDriverOptionText(PDEVOBJ pdevobj, const char* feature) {
  std::string value;
  if (!ReadDriverOption(pdevobj, feature, &value)) return std::nullopt;
  return platform::FromAnsi(value);
}

int JobPagesPerSheet(PDEVOBJ pdevobj, const RenderPDEV* pdev) {
  if (!pdev->settings) return 1;
  const JXConstBlock s = SettingsOf(pdev);
  const DEVMODEW* dm = pdevobj ? pdevobj->pPublicDM : nullptr;
  const bool simplex = !dm || dm->dmDuplex == DMDUP_SIMPLEX;
  if (s.U32(O::Booklet) != 0 && simplex && s.U32(EnableSettingsOffset::ManualDuplexOn) == 0 && !pdev->manualDuplex)
    return 1;
  return GetPagesPerSheet(static_cast<int32_t>(s.U32(O::NUp)));
}

void WriteJobOpening(PDEVOBJ pdevobj, RenderPDEV* pdev, int productClass) {
  Write(pdevobj, kJobOpening);
  if (!pdev->settings) return;
  const JXConstBlock s = SettingsOf(pdev);
  JobRecord job(pdevobj->hPrinter, pdev->jobId);
  WriteJobInfo(pdevobj, pdev, productClass);
  const bool accounting = pdev->jobAccountingMode != 0 && pdev->renderCommon;
  if (accounting) {
    std::string text;
    if (pdev->pjlEncoding == kPjlEncodingUtf8 || pdev->pjlEncoding == kPjlEncodingUtf8Subset)
      AppendStringCodeSetLine(text);
    PjlJobIdentity identity = IdentityOf(pdevobj, pdev, job.info);
    if (BuildJobNameLine(identity, text)) {
      const size_t n = std::min(identity.documentName.size(), size_t{255});
      std::memcpy(pdev->documentName, identity.documentName.data(), n * sizeof(char16_t));
      pdev->documentName[n] = 0;
    }
    Write(pdevobj, text);
  }
  WriteIdentificationComments(pdevobj, pdev, job.info);
  if (accounting) WriteAccounting(pdevobj, pdev, productClass, job.info);
  const DWORD binding = s.U32(O::Booklet);
  switch (productClass) {
    case 1:
      if (s.U32(EnableSettingsOffset::PdlType) == 2 && binding != 0)
        Write(pdevobj, BuildDEDEVBookletLines(true, binding));
      break;
    case 2:
      if (s.U16(O::Duplex) != DMDUP_SIMPLEX) Write(pdevobj, BuildVERODDuplexLine());
      if (binding != 0) Write(pdevobj, BuildVERODBookletLines(ReadDriverOptionText(pdevobj, "Stapling")));
      break;
    case 0:
      if (pdev->mixedOrientation) Write(pdevobj, BuildEnhancedOrientationLine(s.U32(O::EnhancedOrientation)));
      if (IsTabPrintingOn(ReadDriverOptionText(pdevobj, "TabPrinting")))
        Write(pdevobj, BuildTabPublishingLine(s.U32(O::TabCount), s.U32(O::TabDividerSetSize)));
      break;
    default: break;
  }
}

void WriteBornOnDate(PDEVOBJ pdevobj, RenderPDEV* pdev) {
  if (!pdev->renderCommon || !IsBornOnDateEnabled(ReadDriverOptionText(pdevobj, "JXBornOnDate"))) return;
  JobRecord job(pdevobj->hPrinter, pdev->jobId);
  if (!job.info) return;
  std::string line;
  if (BuildBornOnDateLine(IdentityOf(pdevobj, pdev, job.info), line)) Write(pdevobj, line);
}

void WriteJobStorage(PDEVOBJ pdevobj, RenderPDEV* pdev) {
  if (!pdev->settings) {
    SetLastError(ERROR_INVALID_DATA);
    return;
  }
  JXBlock s(pdev->settings, kExpandedSettingsSize);
  // The device's options may have changed since the settings were made.
  JobRetentionOptions options{ReadDriverOptionText(pdevobj, "PrinterHardDisk"),
                              ReadDriverOptionText(pdevobj, "JobRetention"), ReadDriverOptionText(pdevobj, "Memory"),
                              ReadDriverOptionText(pdevobj, "InstalledMemory")};
  JobRetentionState state;
  RefreshJobRetentionOptions(options, state);
  if (s.U32(EnableSettingsOffset::RetentionAvailable) == 0 || !pdev->renderCommon) return;
  JobStorageInput in;
  ReadJobStorageSettings(s, in);
  in.productClass = GetJobStorageProductClass(ReadDriverOptionText(pdevobj, "ProductClass"));
  in.shortJobName = pdev->shortJobName;
  in.numberingMode = s.U32(O::NumberingMode);
  in.duplicateOption = ReadDriverOptionText(pdevobj, "JXDuplicateJobNameOverride").value_or(u"");
  in.duplicateAvailable = !in.duplicateOption.empty();
  in.duplicateChoice = s.U32(O::DuplicateChoice);
  in.privateJobValue = s.U32(O::PrivateJobValue);
  in.privateNoPin = s.U32(O::PrivateNoPin) != 0;
  if (in.mode != 0 && in.numberingMode != 0 && pdev->jobStorageNumber >= 0) {
    // The number the job-storage escape took for this job, before it
    // advanced the counter for the next one.
    in.jobNumber = static_cast<DWORD>(pdev->jobStorageNumber);
  } else if (in.mode != 0 && in.numberingMode != 0 && pdevobj->hPrinter) {
    // The per-user job counter, as the job-storage escape of the document's
    // start left it: advanced past this job's number unless duplicate names
    // are handled (then it is not written back).
    if (HKEY key = OpenUserPrinterKey(pdevobj->hPrinter, false, nullptr, nullptr)) {
      WCHAR text[32] = {};
      DWORD type = 0, size = sizeof text - sizeof(WCHAR);
      if (RegQueryValueExW(key, u"iJobCount", nullptr, &type, reinterpret_cast<BYTE*>(text), &size) ==
              ERROR_SUCCESS &&
          type == REG_SZ)
        in.jobNumber = static_cast<DWORD>(std::strtoul(platform::ToUtf8(text).c_str(), nullptr, 10));
      // The counter runs 1 to 99: the number before 1 is 99.
      if (!in.duplicateAvailable && in.jobNumber && *in.jobNumber >= 1 && *in.jobNumber <= 99)
        in.jobNumber = *in.jobNumber == 1 ? 99u : *in.jobNumber - 1;
      RegCloseKey(key);
    }
  }
  bool written = pdev->jobStorageWritten != FALSE;
  std::string lines;
  WriteJobStorageLinesOnce(in, written, lines);
  pdev->jobStorageWritten = written ? TRUE : FALSE;
  Write(pdevobj, lines);
}

void WriteJobNameSetting(PDEVOBJ pdevobj, RenderPDEV* pdev) {
  if (!pdev->renderCommon || !IsJobByJobOverride(ReadDriverOptionText(pdevobj, "JXJobByJobOverride"))) return;
  JobRecord job(pdevobj->hPrinter, pdev->jobId);
  PjlJobIdentity identity = IdentityOf(pdevobj, pdev, job.info);
  std::string lines;
  WriteJobNameSettingLines(identity, lines);
  Write(pdevobj, lines);
}

void WriteStapling(PDEVOBJ pdevobj, RenderPDEV* pdev, int productClass) {
  const DEVMODEW* dm = pdevobj->pPublicDM;
  const DWORD pdl = pdev->settings ? SettingsOf(pdev).U32(EnableSettingsOffset::PdlType) : 0;
  const auto option = ReadDriverOptionText(pdevobj, platform::ToAnsi(StaplingFeatureName(pdl)).c_str());
  const SHORT copies = dm ? dm->dmCopies : 1, collate = dm ? dm->dmCollate : 0;
  std::string text;
  switch (productClass) {
    case 1: text = GetDEDEVStaplingCommand(!dm || dm->dmOrientation != DMORIENT_LANDSCAPE, dm != nullptr, copies,
                                           collate, option);
      break;
    case 2: text = BuildVerodStapling(dm != nullptr, copies, collate, dm ? dm->dmOrientation : 1, option); break;
    case 3: break;
    default: text = BuildStandardStapling(dm != nullptr, copies, collate, ReadDriverOptionText(pdevobj, "Stapling"));
  }
  Write(pdevobj, platform::ToAnsi(platform::FromUtf8(text)));
}

void WriteManualDuplexOn(PDEVOBJ pdevobj, RenderPDEV* pdev) {
  if (!pdev->renderCommon || !pdev->settings) return;
  if (SettingsOf(pdev).U32(EnableSettingsOffset::ManualDuplexOn) == 1 || pdev->manualDuplex == 1)
    Write(pdevobj, BuildManualDuplexLine());
}

void WriteUsage(PDEVOBJ pdevobj, RenderPDEV* pdev) {
  if (!pdev->renderCommon || !pdev->settings) return;
  auto tag = ReadDriverOptionText(pdevobj, "JXSendPJLUsageCmd");
  if (!tag) return;
  const JXConstBlock s = SettingsOf(pdev);
  const DEVMODEW* dm = pdevobj->pPublicDM;
  JobRecord job(pdevobj->hPrinter, pdev->jobId);
  UsageLineInput in;
  in.tagOption = *tag;
  in.jobUser = s.Text(O::JobStorageUserName, 257);
  if (job.info) in.machine = Text(job.info->pMachineName).value_or(u"");
  in.applicationName = s.AnsiText(O::ApplicationName, 16);
  in.printProcessorKind = s.U32(EnableSettingsOffset::PrintProcessorKind);
  in.booklet = s.U32(O::Booklet) != 0;
  in.scaleToFitTarget = s.U32(O::FitToOtherSize) != 0;
  in.scale = s.I32(O::Scale);
  in.nupCode = s.U32(O::NUp);
  in.poster = pdev->posterPrinting != FALSE;
  in.simplex = (!dm || dm->dmDuplex == DMDUP_SIMPLEX) && s.U16(O::Duplex) == DMDUP_SIMPLEX;
  Environment environment;
  environment.DetectOsVersion();
  in.osKind = static_cast<DWORD>(environment.GetOsKind());
  in.portKind = static_cast<DWORD>(GetDirectPortKind(pdevobj->hPrinter));
  std::u16string driverName;
  in.installState = GetUninstallState(pdevobj->hPrinter && ReadDriverFiles(pdevobj->hPrinter, nullptr, nullptr,
                                                                           &driverName)
                                          ? std::optional<std::u16string>(driverName)
                                          : std::nullopt);
  if (auto line = BuildUsageLine(in)) Write(pdevobj, *line);
}

void WriteMultiPage(PDEVOBJ pdevobj, RenderPDEV* pdev) {
  if (pdev->speedMech && pdev->singleSided && pdev->renderCommon)
    Write(pdevobj, BuildMultiPageLine(pdev->multiPage != 0));
}

void WriteMediaWidthSensor(PDEVOBJ pdevobj, RenderPDEV* pdev) {
  if (!pdev->renderCommon || !pdevobj->pPublicDM) return;
  if (auto line = BuildMediaWidthSensorLine(ReadDriverOptionText(pdevobj, "JXMediaWidthSensor"),
                                            pdevobj->pPublicDM->dmPaperWidth))
    Write(pdevobj, *line);
}

void WriteImageShift(PDEVOBJ pdevobj, RenderPDEV* pdev) {
  if (!pdev->renderCommon) return;
  if (!pdev->settings) {
    SetLastError(ERROR_INVALID_DATA);
    return;
  }
  const JXConstBlock s = SettingsOf(pdev);
  ImageShiftInput in;
  in.frontOn = s.U32(O::ImageShift) != 0;
  in.backOn = s.U32(O::ImageShift + 4) != 0;
  in.reduceToFit = s.U32(O::ImageShift + 8) != 0;
  in.frontX = s.I32(O::ImageShift + 12);
  in.frontY = s.I32(O::ImageShift + 16);
  in.backX = s.I32(O::ImageShift + 20);
  in.backY = s.I32(O::ImageShift + 24);
  Write(pdevobj, Bounded(BuildImageShiftLines(in)));
}

void WriteFoldAdjustment(PDEVOBJ pdevobj, RenderPDEV* pdev) {
  if (!pdev->renderCommon) return;
  if (!pdev->settings) {
    SetLastError(ERROR_INVALID_DATA);
    return;
  }
  const JXConstBlock s = SettingsOf(pdev);
  const bool inches = s.U32(O::FoldUnit) != 0;
  for (int i = 0; i < 2; ++i)
    Write(pdevobj, BuildFoldAdjustmentLine(i + 1, s.F32(O::FoldValues + 4 * static_cast<size_t>(i)), inches));
}

void WriteIncludeFile(PDEVOBJ pdevobj, RenderPDEV* pdev) {
  if (!pdev->renderCommon || !pdev->settings || !pdevobj->hPrinter) return;
  DWORD needed = 0;
  GetPrinterW(pdevobj->hPrinter, 1, nullptr, 0, &needed);
  if (needed == 0) return;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(pdevobj->hPrinter, 1, buffer.data(), needed, &needed)) return;
  const auto* info = reinterpret_cast<const PRINTER_INFO_1W*>(buffer.data());
  if (!info->pName || !*info->pName) return;
  const std::u16string name = SettingsOf(pdev).Text(O::IncludeFileName, 256);
  if (name.empty()) return;
  // Include files are taken only from the driver's own folder.
  WCHAR folder[MAX_PATH] = {};
  DWORD size = 0;
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &size))
    return;
  const std::u16string prefix = std::u16string(u"Software\\Morvane-Tessaly\\JX Print Settings\\") + info->pName;
  if (auto content = ReadPjlIncludeFile(prefix, name, folder)) Write(pdevobj, *content);
}

bool HasModelColorOptions(PDEVOBJ pdevobj, const RenderPDEV* pdev) {
  if (!pdevobj || !pdevobj->hPrinter || !pdev || !pdev->renderCommon) return false;
  const auto file = ReadDriverOptionText(pdevobj, "JXXMLFileUsed");
  if (!file || file->empty()) return false;
  char16_t* model = GetPrinterModelName(pdevobj->hPrinter);
  const std::u16string name = model ? model : u"";
  delete[] model;
  if (name.empty() || name == u" ") return false;
  char16_t* path = nullptr;
  if (!GetDriverFilePath(pdevobj->hPrinter, &path, file->c_str()) || !path) return false;
  CJXXmlParserCommon xml;
  const bool loaded = xml.Load(path);
  delete[] path;
  if (!loaded) return false;
  IXMLDOMNode* entry = nullptr;
  const bool listed = xml.FindNodeByName(xml.section(kXmlColorOptions), name.c_str(), &entry);
  if (entry) entry->Release();
  return listed;
}

void WriteColorTreatment(PDEVOBJ pdevobj, RenderPDEV* pdev, DWORD callbackId) {
  if (!HasModelColorOptions(pdevobj, pdev)) return;
  // A queue known to be monochrome takes no colour treatment.
  std::optional<std::vector<BYTE>> flag;
  DWORD type = 0, needed = 0;
  std::u16string valueName = u"ColorFlag";
  GetPrinterDataW(pdevobj->hPrinter, valueName.data(), &type, nullptr, 0, &needed);
  if (needed > 0) {
    std::vector<BYTE> value(needed);
    if (GetPrinterDataW(pdevobj->hPrinter, valueName.data(), &type, value.data(), needed, &needed) == ERROR_SUCCESS)
      flag = value;
  }
  if (!IsColorTreatmentAllowed(flag)) return;
  const char16_t* feature = ColorTreatmentFeature(static_cast<int>(callbackId));
  if (!feature) return;
  const auto option = ReadDriverOptionText(pdevobj, platform::ToAnsi(feature).c_str());
  if (!option) return;
  Write(pdevobj, BuildColorTreatmentBytes(static_cast<int>(callbackId), *option));
}

void WriteBindingEdge(PDEVOBJ pdevobj, RenderPDEV* pdev) {
  const auto punch = ReadDriverOptionText(pdevobj, "SHPunching");
  const auto staple = ReadDriverOptionText(pdevobj, "Stapling");
  const DWORD orientationCopy = pdev->settings ? SettingsOf(pdev).U16(O::Orientation) : 0;
  Write(pdevobj, BuildDEDEVBindingEdgeLine(JobPagesPerSheet(pdevobj, pdev), punch, staple, orientationCopy));
}

void WriteFolding(PDEVOBJ pdevobj, RenderPDEV* pdev, int productClass) {
  const auto fold = ReadDriverOptionText(pdevobj, "PCFolding");
  const DWORD sheets = pdev->settings ? SettingsOf(pdev).U32(O::SheetsPerSet) : 0;
  Write(pdevobj, productClass == 2 ? BuildVERODFoldingLines(fold, sheets) : BuildProcessingFoldingLines(fold, sheets));
}

void WriteJobFooterLines(PDEVOBJ pdevobj, RenderPDEV* pdev) {
  const DEVMODEW* dm = pdevobj->pPublicDM;
  const auto add = PrinterDword(pdevobj->hPrinter, u"AddPJLPrintSettings");
  Write(pdevobj, BuildJobFooter(pdev->pageCount, add && *add != 0, dm ? dm->dmCopies : 1, pdev->copyCount));
}
