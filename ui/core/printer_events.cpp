// The life of a queue as the spooler reports it: a new driver version on an
// existing queue, and a queue or connection created, initialised, deleted or
// refreshed. Both run in the spooler's process with nobody to ask.
#include <cstring>

#include "foundation/driver_files.h"
#include "foundation/environment.h"
#include "foundation/kaly_print_driver.h"
#include "foundation/multi_type_string.h"
#include "foundation/queue_registration.h"
#include "foundation/vorla_ini_helper.h"
#include "queue_data.h"
#include "settings/devmode/upgrade_settings_info.h"
#include "ui/core/base/jx_utility.h"
#include "ui/core/base/user_storage.h"
#include "ui/core/dmc_export_file.h"
#include "ui/core/event_mapping.h"
#include "ui/core/jx_print_ui.h"
#include "ui/core/process_keys.h"
#include "ui/core/queue_init.h"
#include "ui/core/sibling_components.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/strings.h"
#include "win32/threads.h"
#include "win32/windows.h"

using namespace queue_data;

namespace {

constexpr DWORD kPrivateDevModeVersion = 0x10030;

HANDLE OpenQueue(const char16_t* name, DWORD access) {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
  if (!name || !OpenPrinterW(name, &printer, &defaults)) return nullptr;
  return printer;
}

void CopyEventMappingName(KalyPrintDriver& driver) {
  std::u16string name;
  if (ReadDEMFileNameFromDriverKey(driver, name)) SaveUserDEMFile(driver, name);
}

bool NamesCluster(const char16_t* printerName) {
  return IsClusterNode() || (printerName && printerName[0] == u'\\' && IsClusterPrinterByName(printerName));
}

// The restricted user's tree of a queue, removed only for an identifier the
// driver wrote itself: any other text could name the whole vendor tree.
bool DeleteRestrictedUserTree(const char16_t* printerName, std::u16string* identifier) {
  HANDLE printer = OpenQueue(printerName, PRINTER_ACCESS_USE);
  if (!printer) return false;
  std::u16string guid;
  bool deleted = false;
  if (ReadTextEx(printer, u"JXPresetRoot", u"JXRestrictedUserGuid", &guid) && IsDeletableRestrictedUserTree(guid)) {
    const std::u16string path = u"Software\\Morvane-Tessaly\\" + guid;
    if (path.size() < 260) {
      CJXUtility::DeleteRegistryTree(HKEY_CURRENT_USER, path.c_str());
      deleted = true;
      if (identifier) *identifier = guid;
    }
  }
  ClosePrinter(printer);
  return deleted;
}

}  // namespace

bool IsDeletableRestrictedUserTree(const std::u16string& identifier) { return IsRestrictedUserGuidText(identifier); }

std::u16string SerialNumberFromStatus(const std::u16string& status) {
  const size_t at = status.find(u"SN:");
  if (at == std::u16string::npos) return {};
  std::u16string serial = status.substr(at + 3);
  const size_t end = serial.find(u';');
  if (end != std::u16string::npos) serial.resize(end);
  if (serial.size() > 519) serial.resize(519);
  return serial;
}

bool IniBaseNameOfPath(const std::u16string& path, std::u16string& name) {
  std::u16string lower = Lower(path.substr(0, 260));
  const size_t slash = lower.find_last_of(u'\\');
  if (slash != std::u16string::npos) lower = lower.substr(slash + 1);
  const size_t ini = lower.find(u".ini");
  if (ini == std::u16string::npos) return false;
  name = lower.substr(0, ini);
  return true;
}

bool GetIniBaseName(HANDLE printer, std::u16string& name) {
  CVorlaIniHelper ini;
  if (!ini.Open(printer) || !ini.iniPath()) return false;
  return IniBaseNameOfPath(ini.iniPath(), name);
}

std::u16string ConfigurationEventName(const std::u16string& iniBaseName, int osKind) {
  if (osKind == Environment::kOsFiveOne || osKind == Environment::kOsFiveTwo) return iniBaseName;
  return u"Global\\" + iniBaseName;
}

int CJXPrintUI::SignalConfigurationEvent(HANDLE printer) {
  Environment environment;
  const int kind = environment.GetOsKind();
  std::u16string base;
  if (!GetIniBaseName(printer, base)) return 0;
  // Opened, never created: without a listener there is nothing to tell.
  HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, ConfigurationEventName(base, kind).c_str());
  if (!event) return 0;
  const BOOL set = SetEvent(event);
  CloseHandle(event);
  return set ? 1 : 0;
}

bool GetUIModuleVersions(const BYTE* upgradeInfo, HANDLE printer, std::u16string& oldVersion,
                         std::u16string& newVersion) {
  oldVersion.clear();
  newVersion.clear();
  const auto* info = reinterpret_cast<const DRIVER_UPGRADE_INFO_2*>(upgradeInfo);
  if (!info || !info->pDependentFiles || !info->pOldDriverDirectory) return false;
  for (const char16_t* file = info->pDependentFiles; *file; file += std::char_traits<char16_t>::length(file) + 1) {
    std::u16string name(file);
    const size_t slash = name.find_last_of(u'\\');
    if (slash != std::u16string::npos) name = name.substr(slash + 1);
    // The UI plug-in among the replaced driver's files, as it lay in the
    // old driver directory.
    if (Lower(name).find(u"tovui") == std::u16string::npos) continue;
    const std::u16string path = std::u16string(info->pOldDriverDirectory) + u"\\" + name;
    char16_t text[256] = {};
    int hasVersion = 0;
    if (!GetProductVersionText(path.c_str(), text, &hasVersion) || !hasVersion) continue;
    oldVersion = text;
    char16_t component[CVorlaIniHelper::kMinOutput] = u"TOVUI.DLL";
    CVorlaIniHelper ini;
    if (ini.Open(printer)) ini.GetComponentFileName(component, u"TOVUI.DLL", u"Component_F_A");
    char16_t* current = nullptr;
    if (GetDriverFilePath(printer, &current, component) && current) {
      char16_t now[256] = {};
      int known = 0;
      if (GetProductVersionText(current, now, &known) && known) newVersion = now;
    }
    delete[] current;
    return true;
  }
  return false;
}

BOOL CJXPrintUI::OnUpgradePrinter(DWORD level, PBYTE info) {
  const auto* upgrade = reinterpret_cast<const DRIVER_UPGRADE_INFO_2*>(info);
  if (level != 2 || !upgrade || !upgrade->pPrinterName) return TRUE;
  const char16_t* name = upgrade->pPrinterName;
  RegisterPrintProcessor(name);
  HANDLE printer = OpenQueue(name, PRINTER_ALL_ACCESS);
  if (!printer) return TRUE;
  std::u16string driverName;
  if (!ReadTextEx(printer, u"DsSpooler", u"driverName", &driverName)) {
    // A spooler that publishes no directory data still names the driver.
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed ? needed : 1);
    if (needed && GetPrinterW(printer, 2, buffer.data(), needed, &needed)) {
      const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
      if (info->pDriverName) driverName = info->pDriverName;
    }
  }
  if (driverName.size() > 259) driverName.resize(259);
  std::u16string oldVersion, newVersion;
  if (IsClientConnectionQueue(printer) || !IsNotInstallingNow(printer) ||
      (GetUIModuleVersions(info, printer, oldVersion, newVersion) && !newVersion.empty() &&
       EqualsNoCase(oldVersion, newVersion))) {
    ClosePrinter(printer);
    return TRUE;
  }
  if (!IsClusterPrinter(printer) && NamesCluster(name)) MarkClusterPrinter(printer);
  std::u16string shared;
  if (GetSharedDataFolder(shared)) SetSharedFolderSecurity(shared);
  const bool ownDriver = upgrade->pName && driverName == upgrade->pName;
  if (ownDriver) WriteDword(printer, u"UpdatingDevMode", 1);
  {
    KalyPrintDriver driver(printer);
    CopyEventMappingName(driver);
  }
  if (!oldVersion.empty()) WriteText(printer, u"OldDriverVersion", oldVersion);
  bool tablesWritten = CJXUtility::StoreMediaTypeTable(name);
  tablesWritten = tablesWritten && CJXUtility::StoreTrayTable(name);
  DWORD converted = 0;
  if (ownDriver && ReadDword(printer, u"UpgradeOEMDevModeComplete", &converted) &&
      converted == kPrivateDevModeVersion) {
    JXDevModeSettings settings;
    UpgradeSettingsInfo snapshot(&settings);
    WriteDword(printer, u"UpdatingDevMode", 0);
    // No DEVMODE is mapped against lists that were only half written.
    if (tablesWritten && snapshot.Save(printer, UpgradeSettingsInfo::kSaveCurrent, kPrivateDevModeVersion))
      RemapPrinterDefaults(printer, &settings);
    else
      ClearSaveState(printer);
    InstallBidiComponentsForPrinter(name, printer);
    SignalConfigurationEvent(printer);
    MarkProcessKey();
    preSets_.upgrading = true;
    InitializePrinterAfterInstall(printer, name, 1);
    preSets_.upgrading = false;
    ClearProcessKey();
  } else {
    ClearSaveState(printer);
    // With a refresh the import ends with the post-install initialisation.
    if (ownDriver) MarkProcessKey();
    ImportDMCConfiguration(name, 3, ownDriver ? 1 : 0);
    if (ownDriver) ClearProcessKey();
  }
  ClosePrinter(printer);
  return TRUE;
}

BOOL CJXPrintUI::OnPrinterEvent(PWSTR printerName, INT event, DWORD flags, LPARAM lParam) {
  if (!devmodeHandler_) return FALSE;
  HANDLE printer = OpenQueue(printerName, PRINTER_ALL_ACCESS);
  if (!printer) return FALSE;
  if (event == PRINTER_EVENT_INITIALIZE && IsClientConnectionQueue(printer)) {
    InstallBidiComponentsForPrinter(printerName, printer);
    RegisterPrintProcessor(printerName);
    ClosePrinter(printer);
    return TRUE;
  }
  std::u16string name = printerName && std::char_traits<char16_t>::length(printerName) <= 253 ? printerName : u"";
  KalyPrintDriver driver(printer);
  const bool mapped = LoadEventMapping(driver);
  auto helper = [&](int32_t number) {
    if (mapped) RunPrinterHelperEvent(printerName, event, flags, lParam, number);
  };
  switch (event) {
    case PRINTER_EVENT_ADD_CONNECTION:
      RegisterToolboxSettings(printer);
      CopyEventMappingName(driver);
      helper(kHelperPrinterEventConnect);
      break;
    case PRINTER_EVENT_DELETE_CONNECTION:
      DeleteRestrictedUserTree(printerName, nullptr);
      break;
    case PRINTER_EVENT_INITIALIZE: {
      if (NamesCluster(name.c_str())) {
        const size_t cut = name.find(u",LocalsplOnly");
        if (cut != std::u16string::npos) name.resize(cut);
        MarkClusterPrinter(printer);
      }
      CopyEventMappingName(driver);
      helper(kHelperPrinterEventInitPre);
      EnsureMediaTables(printer, printerName);
      RegisterPrintProcessor(printerName);
      MarkHybridPathSupport(printerName);
      if (ImportDMCConfiguration(printerName, 0) == 0) InstallDMCExportFile(printerName);
      MarkProcessKey();
      InitializePrinterAfterInstall(printer, printerName, 0);
      ClearProcessKey();
      CJXUtility::WriteInstallDate(name.c_str());
      if (mapped) {
        helper(kHelperPrinterEventInitPost);
        treeView_.PublishDeviceCapabilities(printer, 1);
      }
      std::vector<BYTE> serial;
      if (!(ReadBytes(printer, u"SerialNumber", &serial) && serial.empty())) {
        std::vector<BYTE> status;
        if (ReadBytes(printer, u"JXSTSSTR", &status) && !status.empty()) {
          std::string narrow(status.begin(), status.end());
          narrow.resize(std::strlen(narrow.c_str()));
          std::u16string wide;
          if (MultiByteToWideString(narrow, wide, CP_ACP)) {
            const std::u16string number = SerialNumberFromStatus(wide);
            if (!number.empty()) WriteText(printer, u"SerialNumber", number);
          }
        }
      }
      SignalConfigurationEvent(printer);
      break;
    }
    case PRINTER_EVENT_DELETE: {
      helper(kHelperPrinterEventDelete);
      std::u16string identifier;
      if (DeleteRestrictedUserTree(printerName, &identifier)) CJXUtility::CleanupUserSettings(identifier.c_str());
      DeleteQueueConfigFile(printer);
      break;
    }
    case PRINTER_EVENT_CACHE_REFRESH:
      InstallBidiComponentsForPrinter(printerName, printer);
      SignalConfigurationEvent(printer);
      helper(kHelperPrinterEventRefresh);
      break;
    default:
      break;
  }
  ClosePrinter(printer);
  return TRUE;
}
