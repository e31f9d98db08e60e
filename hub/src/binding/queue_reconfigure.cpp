// Preparing a queue for a destination, the verification chain without a
// window, and the binding of a static queue to its device (see
// queue_binding.h).
#include <vector>

#include "bidi/snmp_community_name.h"
#include "foundation/printer_port.h"
#include "hub/device_verification.h"
#include "hub/feature_accessor.h"
#include "hub/features_applicator.h"
#include "hub/hub_managed_policy.h"
#include "hub/hub_utilities.h"
#include "platform/text.h"
#include "binding/policy_store_marks.h"
#include "hub/printer_settings.h"
#include "hub/printing_extension.h"
#include "hub/quessa_dialog.h"
#include "hub/queue_binding.h"
#include "win32/files.h"
#include "hub/cached_file_reader.h"
#include "hub/registry_cache.h"
#include "hub/status_dialogs.h"
#include "hub/volatile_store.h"
#include "win32/registry.h"
#include "win32/windows.h"
#include "win32/spooler.h"
#include "win32/system.h"
#include "win32/user.h"

namespace hub::binding {

namespace {

constexpr DWORD kAbsent = DWORD(-1);
constexpr UINT kNoDestinationString = 158;
constexpr UINT kErrorCaptionString = 27;
constexpr DWORD kJobStatusPaused = 1;
constexpr DWORD kExternalConfigDownloadMs = 15000;

bool KeyHeld(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// The ids of the queue's jobs in queue order (level 3) and whether one of
// them is paused (level 1, newest first).
std::vector<DWORD> QueueJobs(HANDLE printer, bool* anyPaused) {
  std::vector<DWORD> ids;
  *anyPaused = false;
  DWORD count = 0;
  if (BYTE* jobs = EnumJobsAlloc(printer, 1, &count)) {
    const auto* info = reinterpret_cast<const JOB_INFO_1W*>(jobs);
    for (DWORD i = 0; i < count; ++i) {
      ids.push_back(info[i].JobId);
      if (info[i].Status & kJobStatusPaused) *anyPaused = true;
    }
    GlobalFree(jobs);
  }
  return ids;
}

QPrint::ManagedPrintPolicy* ManagedOf(QuessaPrintingExtension* ext) {
  auto* managed = ext ? dynamic_cast<QPrint::HubManagedPolicy*>(ext->GetPolicy()) : nullptr;
  return managed ? &managed->policy() : nullptr;
}

}  // namespace

bool IsQueuePortChanging(QPrint::PrintPath* path, const std::u16string& printerName) {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName.c_str()), &printer, nullptr)) return false;
  const bool isStatic = ReadPrinterDword(printer, u"StaticMode", 0) != 0;
  const std::u16string current = QueuePortName(printer);
  ClosePrinter(printer);
  if (isStatic) return false;
  hub::ExtensionRef ext(printerName.c_str());
  if (!ext) return false;
  std::u16string port;
  const std::u16string address = ext->currentAddress();
  const bool changing = ResolveDestinationPort(*ext.get(), SwitchTarget{printerName, path}, port) == 0 &&
                        !platform::EqualsNoCase(port, current);
  ext->SetCurrentAddress(address);
  return changing;
}

void ApplyManagedPolicyToQueue(const std::u16string& printerName, bool clearJobRetention, QPrint::PrintPath* path) {
  HANDLE use = nullptr;
  if (!OpenPrinterWithAccess(printerName.c_str(), &use, PRINTER_ACCESS_USE)) return;
  PrinterSettings settings(use);
  HANDLE full = nullptr;
  const bool denied = !OpenPrinterWithAccess(printerName.c_str(), &full, PRINTER_ALL_ACCESS) &&
                      GetLastError() == ERROR_ACCESS_DENIED;
  if (full) ClosePrinter(full);
  DWORD isStatic = 0;
  if (!settings.GetDword(u"StaticMode", &isStatic)) isStatic = 0;
  if (denied && isStatic == 0) settings.SetDword(u"QuesPolicyApplied", 0);
  std::unique_ptr<QPrint::PrintPath> resolved;
  if (!path) {
    resolved = QPrint::ResolvePrintPathFromText(nullptr, QueuePortName(use), printerName);
    if (!resolved) {
      ClosePrinter(use);
      return;
    }
    path = resolved.get();
  }
  if (clearJobRetention) path->SetNumericAttribute(u"QuesDisableJobRetention", 0, false);
  {
    hub::ExtensionRef ext(printerName.c_str());
    if (ext && !printerName.empty()) ext->EnsureDestinationContext(printerName.c_str(), nullptr);
    QPrint::PrinterFeaturesApplicator applicator(ManagedOf(ext.get()), settings, path);
    applicator.ApplyDeviceAttributes(printerName);
    const bool changed = applicator.ApplyPolicyDefaults(printerName);
    if (changed || PolicyPreProcessed(printerName)) {
      if (denied) settings.SetDword(u"QuesPolicyApplied", 1);
      ClearPolicyPreProcessed(printerName);
    }
    MarkPolicyUpdate(printerName);
  }
  settings.FlushThroughMonitor();
  ClosePrinter(use);
}

bool ReconfigureQueue(HWND owner, const std::u16string& printerName, QPrint::PrintPath* path) {
  hub::ExtensionRef ext(printerName.c_str());
  if (!path) {
    QPrint::ResourceLoader fallback;
    const QPrint::ResourceLoader* loader = ext && ext->resourceLoader() ? ext->resourceLoader() : &fallback;
    ShowQuessaMessageBox(owner, loader->LoadString(kNoDestinationString).c_str(),
                         loader->LoadString(kErrorCaptionString).c_str(), MB_ICONERROR);
    return false;
  }
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  if (!ext || ext->reason() != kReasonResume) {
    HANDLE printer = nullptr;
    if (OpenPrinterW(const_cast<LPWSTR>(printerName.c_str()), &printer, nullptr)) {
      bool anyPaused = false;
      const std::vector<DWORD> jobs = QueueJobs(printer, &anyPaused);
      ClosePrinter(printer);
      const DWORD last = jobs.empty() ? 0 : jobs.back();
      const bool mark = path->GetNumericAttribute(u"PausePrintJob") != kAbsent ||
                        (!jobs.empty() && (IsQueuePortChanging(path, printerName) || anyPaused));
      if (mark) {
        path->SetNumericAttribute(u"PausePrintJob", last, false);
        SetCursor(previous);
        return true;
      }
    }
  }
  ApplyManagedPolicyToQueue(printerName, false, path);

  HANDLE use = nullptr;
  OpenPrinterWithAccess(printerName.c_str(), &use, PRINTER_ACCESS_USE);
  {
    PrinterSettings settings(use);
    SYSTEMTIME now{};
    GetSystemTime(&now);
    const DWORD lastQuery = path->GetNumericAttribute(u"LastQuery");
    const bool due = path->GetNumericAttribute(u"ConfigChanged") != kAbsent || lastQuery == kAbsent ||
                     (lastQuery >> 16) != now.wMonth || (lastQuery & 0xFFFF) != now.wDay ||
                     (KeyHeld(VK_CONTROL) && KeyHeld(VK_MENU));
    if (due) {
      path->SetNumericAttribute(u"LastQuery", (DWORD(now.wMonth) << 16) | now.wDay, true);
      if (path->GetNumericAttribute(u"NoBidiQuery") == kAbsent) {
        for (const GUID& id : std::vector<GUID>(path->features)) {
          QPrint::ComponentIntf* made = nullptr;
          if (QPrint::CreateComponent(id, &made, QPrint::kComponentFeatureAccessor) != QPrint::kComponentOk || !made)
            continue;
          std::unique_ptr<QPrint::ComponentIntf> owner(made);
          auto* accessor = dynamic_cast<QPrint::FeatureAccessor*>(made);
          if (!accessor || accessor->ApplyFeatures(path, &settings) != 0) continue;
          for (const char16_t* name : {u"QuesDisableJobRetention", u"QuesDisableDuplex"}) {
            DWORD v = 0;
            if (settings.GetDword(name, &v)) path->SetNumericAttribute(name, v, true);
          }
          break;
        }
      }
      if (path->GetNumericAttribute(u"Re-Configure") != kAbsent) {
        path->SetNumericAttribute(u"LastConfigTime", kAbsent, true);
        QPrint::IdentifyDestinationDevice(path, printerName.c_str());
      }
      SNMPQueueCommunityName community(printerName);
      const std::u16string name = community;
      if (!name.empty() && name.size() <= 32) path->SetStringAttribute(u"QuesSNMPCommunityName", name, true);
    }
    settings.FlushThroughMonitor();
  }
  if (use) ClosePrinter(use);
  SetCursor(previous);
  return true;
}

bool ApplyDestination(QPrint::PrintPath* path, const std::u16string& printerName, std::u16string& port) {
  hub::ExtensionRef ext(printerName.c_str());
  if (!ext || !path) return false;
  const SwitchTarget target{printerName, path};
  const bool switched =
      ResolveDestinationPort(*ext.get(), target, port) == 0 && !port.empty() && SwitchQueueToDestination(*ext.get(), target, port);
  // The queue's destination from now on, as the switch left it (its new
  // port among it), for the job's later steps and make-permanent.
  ext->EnsureDestinationContext(printerName.c_str(), nullptr);
  hub::DestinationContext* context = ext->destinationContext();
  if (context && context->printPath.get() != path) context->printPath = std::make_unique<QPrint::PrintPath>(*path);
  return switched;
}

DWORD VerifyAndApplyDestination(QPrint::PrintPath* path, const std::u16string& printerName, HWND owner,
                                bool interactive) {
  DWORD status = 0;
  if (!QPrint::ValidateDestination(path, owner, &status, printerName.c_str(), interactive))
    return status ? status : DWORD(ERROR_CANCELLED);
  if (!QPrint::IdentifyDestinationDevice(path, printerName.c_str())) return ERROR_CANCELLED;
  if (QPrint::VerifyPdl(path, owner, printerName.c_str(), interactive) != QPrint::kPdlPass) return ERROR_CANCELLED;
  if (!ReconfigureQueue(owner, printerName, path)) return ERROR_CANCELLED;
  if (path->GetNumericAttribute(u"PausePrintJob") != kAbsent) return 0;
  std::u16string port;
  return ApplyDestination(path, printerName, port) ? 0 : DWORD(ERROR_CANCELLED);
}

bool ImportExternalBidiConfig(QPrint::PrintPath* path, const std::u16string& deviceKey) {
  if (!path) return false;
  const std::u16string data = path->GetStringAttribute(u"ExternalBidiConfigData");
  if (data.empty()) return false;
  const std::u16string imported = path->GetStringAttribute(u"ExtBidiCacheFile");
  if (!imported.empty()) {
    HANDLE file = CreateFileW(imported.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      return true;
    }
  }
  const auto import = [&](const std::u16string& source, std::u16string& cacheFile) {
    if (path->GetNumericAttribute(u"ExternalConfigType") == 3)
      return QPrint::XMLRegistryCache().ImportXml(source, deviceKey, cacheFile);
    return QPrint::RegistryCache().Import(deviceKey, source, cacheFile);
  };
  std::u16string cacheFile;
  bool done = false;
  if (data.compare(0, 4, u"http") != 0) {
    done = import(data, cacheFile);
  } else {
    std::u16string temporary;
    MakeTempFileName(temporary);
    DWORD status = 0;
    if (!temporary.empty() && QPrint::DownloadToFile(data, temporary, &status, kExternalConfigDownloadMs))
      done = import(temporary, cacheFile);
    if (!temporary.empty()) DeleteFileW(temporary.c_str());
  }
  if (!done) return false;
  path->SetStringAttribute(u"ExtBidiCacheFile", cacheFile, true);
  return true;
}

std::u16string AutoConfigurationNote(int state, const std::u16string& date) {
  const char16_t* text = state == 3   ? u"Auto-Configured"
                         : state == 2 ? u"Not Auto-Configured"
                                      : u"Auto-Configuration Not Attempted";
  return std::u16string(text) + u" :: Last configured " + date;
}

int BindQueueToDevice(HANDLE printer, const std::u16string& printerName, HWND owner, bool interactive) {
  try {
    DWORD needed = 0;
    GetPrinterW(printer, 5, nullptr, 0, &needed);
    if (!needed) return 0;
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterW(printer, 5, buffer.data(), needed, &needed)) return 0;
    const auto* info = reinterpret_cast<const PRINTER_INFO_5W*>(buffer.data());
    std::u16string address = info->pPortName ? info->pPortName : u"";
    {
      PrinterPort port(PrinterPort::FromPortName{}, address.c_str());
      if (port.ClassifyPort(false) && (port.kind() == PORT_KIND_TERMINAL_SERVER || port.kind() == PORT_KIND_URL) &&
          !port.hostAddress().empty())
        address = port.hostAddress();
    }
    DWORD one = 1;
    SetPrinterDataW(printer, const_cast<LPWSTR>(u"QuesNewInstall"), REG_DWORD, reinterpret_cast<LPBYTE>(&one), 4);
    hub::ExtensionRef ext(printerName.c_str());
    if (ext) {
      ext->NoteNewInstall(printer);
      ext->ReplaceDestinationContext(printerName.c_str());
      if (ext->GetPolicy()) ext->GetPolicy()->LoadOriginMarkers(printer);
    }
    int state = 1;
    std::unique_ptr<QPrint::PrintPath> path = QPrint::ResolvePrintPathFromText(owner, address, printerName);
    if (path) {
      path->SetNumericAttribute(u"StaticModeUpdate", 1, true);
      if (path->GetStringAttribute(u"PrinterName").empty()) {
        DWORD type = 0, size = 0;
        char16_t unique[256] = {};
        if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"UniquePrinterName"), &type,
                            reinterpret_cast<LPBYTE>(unique), sizeof unique - 2, &size) == ERROR_SUCCESS &&
            type == REG_SZ && unique[0])
          path->SetStringAttribute(u"PrinterName", unique, true);
      }
      // Interactive, the person watches the check in the status dialog;
      // otherwise its steps run without a window.
      DWORD verified = 0;
      if (interactive && ext) {
        PrintPathVerifyDialog dialog(ext.get(), path.get());
        verified = ShowQuessaDialog(&dialog, owner, kStatusDialogTemplate, kVerifyTitleString) == IDOK ? 0 : 2;
      } else {
        verified = VerifyAndApplyDestination(path.get(), printerName, owner, interactive);
      }
      state = verified == 0 ? 3 : 2;
      RefreshQueueJctData(printerName, path.get());
    }
    {
      char16_t date[129] = {};
      DWORD type = 0, size = 0;
      bool have = GetPrinterDataW(printer, const_cast<LPWSTR>(u"NotifyDate"), &type, reinterpret_cast<LPBYTE>(date),
                                  256, &size) == ERROR_SUCCESS &&
                  date[0];
      if (!have) {
        std::fill(std::begin(date), std::end(date), u'\0');
        have = GetPrinterDataW(printer, const_cast<LPWSTR>(u"InstallDate"), &type, reinterpret_cast<LPBYTE>(date),
                               256, &size) == ERROR_SUCCESS &&
               date[0];
      }
      if (have) {
        std::u16string note = AutoConfigurationNote(state, date);
        note.push_back(u'\0');
        note.push_back(u'\0');
        SetPrinterDataW(printer, const_cast<LPWSTR>(u"NotifyEACDate"), REG_MULTI_SZ,
                        reinterpret_cast<LPBYTE>(note.data()), DWORD(note.size() * 2));
      }
    }
    DWORD instance = 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kJXPrintSettingsKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
      DWORD type = 0, size = sizeof instance;
      RegQueryValueExW(key, u"MakePermanentInstance", nullptr, &type, reinterpret_cast<LPBYTE>(&instance), &size);
      RegCloseKey(key);
    }
    if (instance != 1 && !GetVolatileValue(kQuesUpdateNowProtectedMode))
      DeletePrinterDataW(printer, const_cast<LPWSTR>(u"QuesUpdateNow"));
    DeletePrinterDataW(printer, const_cast<LPWSTR>(u"QuesNewInstall"));
    return 1;
  } catch (...) {
    return 0;
  }
}

}  // namespace hub::binding
