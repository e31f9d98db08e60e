// The work the plug-in does for a queue as a whole: the initialisation after
// an installation or upgrade, the administrator items on the sheets, the
// administrator's installed trays and the queue's print processor.
#include <cstring>

#include "settings/devmode/private_devmode.h"
#include "foundation/process_markers.h"
#include "foundation/vorla_ini_helper.h"
#include "queue_data.h"
#include "settings/preconfig/apply_document_items.h"
#include "settings/preconfig/apply_preconfiguration.h"
#include "settings/preconfig/dmc_store.h"
#include "ui/core/base/jx_utility.h"
#include "ui/core/jx_print_ui.h"
#include "ui/core/queue_init.h"
#include "ui/core/sibling_components.h"
#include "win32/registry.h"
#include "win32/spooler.h"

using namespace queue_data;

bool IsInstallationComplete(HANDLE printer) {
  DWORD value = 1;
  return ReadDword(printer, u"InstallationComplete", &value) && value == 0;
}

bool IsLegacyInitOff() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Morvane-Tessaly\\JXProfiler", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return true;
  DWORD value = 0, size = sizeof value, type = 0;
  const LONG rc = RegQueryValueExW(key, u"LegacyInit", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return !(rc == ERROR_SUCCESS && type == REG_DWORD && value != 0);
}

bool CJXPrintUI::InitializePrinterAfterInstall(HANDLE printer, const char16_t* printerName, int preferGlobal) {
  if (!printer) return false;
  const bool marked = WriteDword(printer, u"InstallationComplete", 1);
  bool result = false;
  if (IsLegacyInitOff()) {
    VerifyDeviceSettings(printer, printerName, preferGlobal);
  } else if (marked) {
    // The sheets run once for the new queue. Nobody may be there to answer
    // them: the platform's sheets close by themselves when no one does.
    PrinterProperties(nullptr, printer);
    auto* name = const_cast<LPWSTR>(printerName);
    const LONG size = DocumentPropertiesW(nullptr, printer, name, nullptr, nullptr, 0);
    if (size > 0) {
      std::vector<BYTE> buffer(size_t(size), 0);
      auto* dm = reinterpret_cast<DEVMODEW*>(buffer.data());
      if (DocumentPropertiesW(nullptr, printer, name, dm, nullptr, DM_OUT_BUFFER) == IDOK) {
        if (IsXpsEnabledInDevMode(printCoreHelper_, dm)) RebuildTrayTableWithMedia(printerName, printer);
        if (DocumentPropertiesW(nullptr, printer, name, dm, dm, DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER) ==
            IDOK) {
          // The queue's default keeps no job's secret.
          ClearDevModeSecrets(buffer.data(), buffer.size());
          PRINTER_INFO_8W info{dm};
          result = SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&info), 0) != FALSE;
        } else {
          WriteDword(printer, u"UpdatingDevMode", 0);
        }
      }
    }
  }
  // Cleared also after a failed step: the queue must not stay "installing".
  WriteDword(printer, u"InstallationComplete", 0);
  if (devmodeHandler_ && !cachedPdlType_) GetPdlType(printer, nullptr, &cachedPdlType_);
  if (cachedPdlType_ != kPdlPostScript) {
    std::vector<BYTE> value;
    DWORD type = 0;
    if (ReadBytes(printer, u"QuesUpdateNow", &value, &type) && !value.empty()) {
      bool nonZero = false;
      for (BYTE b : value) nonZero = nonZero || b != 0;
      if (nonZero) {
        std::vector<BYTE> zero(value.size(), 0);
        SetPrinterDataW(printer, u"QuesUpdateNow", type, zero.data(), DWORD(zero.size()));
      }
    }
  }
  return result;
}

int CJXPrintUI::ApplyDMCSettingsToSheet(int kind) {
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  HANDLE printer = helper ? helper->GetPrinterHandle() : nullptr;
  DWORD complete = 1;
  if (ReadDword(printer, u"InstallationComplete", &complete) && complete == 0 &&
      !ReadBytes(printer, u"QuesPrnEventInitPostInstall", nullptr))
    return 1;
  int documentStatus = 2, deviceStatus = 2;
  if (kind == 1) {
    dmcConfig_.pdlType = treeView_.cachedPdlType();
    dmcConfig_.duplexUnitAvailable = treeView_.IsDuplexUnitAvailable(0, nullptr) ? 1 : 0;
    dmcConfig_.manualDuplexSupported = treeView_.IsManualDuplexSupported() ? 1 : 0;
    ApplyDMCDevModeItems(dmcConfig_, helper);
    treeView_.ApplyDMCWatermark();
    ApplyDMCOptItems(dmcConfig_, helper, treeView_.GetProductClass());
    CJXXmlParser* parser = xmlParser_;
    char16_t quality[256] = {};
    if (parser && parser->loaded && GetDMCPrintQuality(printer, quality)) {
      // The import rules read the administrator's quality and the media
      // type the sheet shows.
      parser->printQualityImportValue = quality;
      const std::u16string media = SelectedMediaTypeKeyword(helper);
      if (!media.empty()) parser->mediaTypeValue = media.substr(0, 254);
      parser->RunNamedEntryMacros(u"DMCInstallTime", helper);
      treeView_.ApplyDMCPrintQualityVisibility(parser);
      treeView_.ApplyDMCPrintQualitySelection(parser);
    }
    if (KeyHasValues(printer, u"DMCDriverData\\Printing\\DevModeItems") ||
        KeyHasValues(printer, u"DMCDriverData\\Printing\\OptItems"))
      documentStatus = 3;
  } else if (kind == 2) {
    BYTE* data = nullptr;
    DWORD size = 0, type = 0;
    const bool updated = CJXUtility::ReadBidiCacheValue(printer, u"DevSetUpdate", &data, &size, &type);
    delete[] data;
    if (!updated) {
      if (printer && ReadAutoConfigurationMode(printer) != 0) {
        dmcConfig_.pdlType = treeView_.cachedPdlType();
        ApplyPhysicalItems(dmcConfig_, helper);
      }
      if (KeyHasValues(printer, u"DMCDriverData\\Physical")) {
        deviceStatus = 3;
        WriteDword(printer, u"PrnPropChng", 1);
      }
    }
    if (printer && ReadAutoConfigurationMode(printer) != 0) {
      ApplyPhysicalItems(dmcConfig_, helper);
      treeView_.UpdateDynamicRenderType();
    }
  }
  if (printer) {
    if (documentStatus == 3 || deviceStatus == 3)
      WriteDword(printer, u"DMCStatus", 3);
    else if (kind == 1)
      WriteDword(printer, u"DMCStatus", 2);
  }
  return 1;
}

void CJXPrintUI::ApplyDMCTrayInstallation(HANDLE printer, DWORD enabled) {
  if (!enabled || !HasDMCTray3Setting(printer)) return;
  const DWORD mode = ReadAutoConfigurationMode(printer);
  if (mode == 0 || mode == 2 || mode == 3) {
    ApplyDMCTrayInstallItems();
    return;
  }
  if (mode == 1 || mode == 4) {
    BYTE* data = nullptr;
    DWORD size = 0, type = 0;
    DWORD status = 0;
    const bool read = CJXUtility::ReadBidiCacheValue(printer, u"EACStatus", &data, &size, &type);
    if (read && data && size >= 4) std::memcpy(&status, data, 4);
    delete[] data;
    if (!(read && status == 3)) ApplyDMCTrayInstallItems();
  }
}

int CJXPrintUI::ApplyDMCTrayInstallItems() {
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  HANDLE printer = helper ? helper->GetPrinterHandle() : nullptr;
  if (!printer) return 0;
  static const char16_t* const kTrays[] = {u"Tray3_install", u"Tray4_install", u"Tray5_install", u"Tray6_install",
                                           u"Tray7_install", u"Tray8_install", u"Tray9_install", u"Tray10_install"};
  for (const char16_t* tray : kTrays) {
    const std::u16string value = tray;
    std::u16string option;
    if (ReadTextEx(printer, u"DMCDriverData\\Physical", value.c_str(), &option))
      helper->SetOption(value.c_str(), option.c_str(), 2);
  }
  treeView_.UpdateInstallableTrays();
  return 1;
}

void CJXPrintUI::RegisterPrintProcessor(const char16_t* printerName) {
  if (!devmodeHandler_ || !printerName) return;
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(printerName, &printer, &defaults) || !printer) return;
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed ? needed : 1);
  if (needed && GetPrinterW(printer, 2, buffer.data(), needed, &needed)) {
    char16_t file[CVorlaIniHelper::kMinOutput] = u"TOVPROC.DLL";
    CVorlaIniHelper ini;
    if (ini.Open(printer)) ini.GetComponentFileName(file, u"TOVPROC.DLL", u"Component_F_B");
    std::u16string base(file);
    const size_t dot = base.find_last_of(u'.');
    if (dot != std::u16string::npos) base.resize(dot);
    SetPrintProcessorName(base.c_str());
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    if (!info->pPrintProcessor || !EqualsNoCase(info->pPrintProcessor, base)) {
      InstallPrintProcessor(base.c_str());
      info->pPrintProcessor = base.data();
      SetPrinterW(printer, 2, buffer.data(), 0);
    }
  }
  ClosePrinter(printer);
}
