// A new queue's defaults from what its device reports: the auto-configuration
// run (or, where no device can answer, its values marked unknown), the
// administrator's pre-configuration, the tables and capability values the
// other modules read, and the resulting default DEVMODE.
#include <cstring>
#include <new>

#include "settings/devmode/private_devmode.h"
#include "bidi/connection_factory.h"
#include "bidi/printer_handle_utils.h"
#include "foundation/driver_files.h"
#include "foundation/printer_port.h"
#include "foundation/process_markers.h"
#include "foundation/queue_queries.h"
#include "foundation/queue_registration.h"
#include "foundation/user_printer_settings.h"
#include "queue_data.h"
#include "settings/coreui/core_gpd_helper.h"
#include "settings/preconfig/apply_document_items.h"
#include "settings/preconfig/apply_preconfiguration.h"
#include "settings/preconfig/dmc_store.h"
#include "settings/tickets/jct_manager.h"
#include "ui/autoconfig/cbidi.h"
#include "ui/core/base/jx_utility.h"
#include "ui/core/jx_print_ui.h"
#include "ui/core/queue_init.h"
#include "ui/core/sibling_components.h"
#include "ui/features/settings_fields.h"
#include "ui/preview/watermark_dlg.h"
#include "win32/registry.h"
#include "win32/spooler.h"

using namespace queue_data;

namespace {

// The dependent file of that name, as a full path.
bool DriverFile(HANDLE printer, const std::u16string& name, std::u16string* path) {
  if (name.empty()) return false;
  char16_t* found = nullptr;
  if (!GetDriverFilePath(printer, &found, name.c_str()) || !found) {
    delete[] found;
    return false;
  }
  *path = found;
  delete[] found;
  return true;
}

bool RecordDriverFile(HANDLE printer, const char16_t* valueName, const std::u16string& fileName) {
  std::u16string path;
  return DriverFile(printer, fileName, &path) && WriteText(printer, valueName, path);
}

void WriteDeviceVerify() {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Morvane-Tessaly\\JX Print Settings", 0, nullptr, 0,
                      KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  DWORD value = 512;
  RegSetValueExW(key, u"QuesDeviceVerify", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4);
  RegCloseKey(key);
}

bool BidiCacheDword(HANDLE printer, const char16_t* name, DWORD* value) {
  BYTE* data = nullptr;
  DWORD size = 0, type = 0;
  const bool read = CJXUtility::ReadBidiCacheValue(printer, name, &data, &size, &type);
  if (read && value && data && size >= 4) std::memcpy(value, data, 4);
  delete[] data;
  return read;
}

// A port where no device can be asked.
bool IsPortWithoutDevice(int32_t kind) {
  return kind == PORT_KIND_PARALLEL || kind == PORT_KIND_SERIAL || kind == PORT_KIND_FILE ||
         kind == PORT_KIND_SECURE_MONITOR;
}

}  // namespace

void EnsureMediaTables(HANDLE printer, const char16_t* printerName) {
  if (!printer || !printerName) return;
  if (ReadDword(printer, u"JXMediaSizeCount", nullptr)) return;
  CJXUtility::EnsureRestrictedUserGuid(printerName);
  CJXUtility::StoreMediaTypeTable(printerName);
  CJXUtility::StoreMediaSizeTable(printerName);
  CJXUtility::StoreTrayTable(printerName);
}

int CJXPrintUI::GetGlobalDevMode(HANDLE printer) {
  workingDevmode_.clear();
  DWORD needed = 0;
  GetPrinterW(printer, 8, nullptr, 0, &needed);
  if (!needed) return 0;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 8, buffer.data(), needed, &needed)) return 0;
  const auto* info = reinterpret_cast<const PRINTER_INFO_8W*>(buffer.data());
  if (!info->pDevMode) return 0;
  const auto* dm = reinterpret_cast<const BYTE*>(info->pDevMode);
  const size_t size = size_t(info->pDevMode->dmSize) + info->pDevMode->dmDriverExtra;
  if (dm < buffer.data() || dm + size > buffer.data() + buffer.size()) return 0;
  workingDevmode_.assign(dm, dm + size);
  return 1;
}

int CJXPrintUI::GetDefaultDevMode(HANDLE printer, const char16_t* printerName) {
  workingDevmode_.clear();
  auto* name = const_cast<LPWSTR>(printerName);
  const LONG size = DocumentPropertiesW(nullptr, printer, name, nullptr, nullptr, 0);
  if (size <= 0) return 0;
  std::vector<BYTE> buffer(size_t(size), 0);
  if (DocumentPropertiesW(nullptr, printer, name, reinterpret_cast<DEVMODEW*>(buffer.data()), nullptr,
                          DM_OUT_BUFFER) != IDOK)
    return 0;
  workingDevmode_ = std::move(buffer);
  return 1;
}

int CJXPrintUI::VerifyDeviceSettings(HANDLE printer, const char16_t* printerName, int preferGlobal) {
  int result = 0;
  if (printer && printerName && printCoreHelper_) {
    const bool have = (preferGlobal && GetGlobalDevMode(printer)) || GetDefaultDevMode(printer, printerName);
    if (have) {
      LoadComponentModules(printer);
      auto* helper = new (std::nothrow)
          CoreGPDPPDHelper(printCoreHelper_, reinterpret_cast<DEVMODEW*>(workingDevmode_.data()),
                           DWORD(workingDevmode_.size()), printer, printerName, uiResourceModule_);
      if (helper) {
        SetTemporaryCoreHelper(helper);
        treeView_.SetCoreHelper(helper);
        // The shortcut pools are rebuilt during the start-up and need the
        // same helper and queue as the tree.
        const bool attach = !preSets_.printer;
        preSets_.SetCoreHelper(helper);
        if (attach) preSets_.AttachPrinter(printer);
        result = InitializeFromDevice(printer, printerName);
        if (DEVMODEW* dm = helper->CommitPrivateDevMode()) {
          // The queue's default keeps no job's secret.
          if (reinterpret_cast<BYTE*>(dm) == workingDevmode_.data())
            ClearDevModeSecrets(workingDevmode_.data(), workingDevmode_.size());
          PRINTER_INFO_8W info{dm};
          SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&info), 0);
        }
        treeView_.SetCoreHelper(nullptr);
        preSets_.SetCoreHelper(nullptr);
        // The caller's handle ends with this call.
        if (attach) preSets_.DetachPrinter();
        SetTemporaryCoreHelper(nullptr);
      }
    }
    workingDevmode_.clear();
  }
  // Written after every run: the device check took place, whatever it found.
  WriteDeviceVerify();
  return result;
}

bool CJXPrintUI::RecordHelperXmlFile(HANDLE printer) {
  std::u16string file;
  return CurrentOption(treeView_.coreHelper(), u"JXXMLFileUsed", &file) &&
         RecordDriverFile(printer, u"JXXMLFileUsed", file);
}

static bool RecordDataMap(CJXPrintUI& ui, IJXCoreUIHelper* helper, HANDLE printer, const char16_t* feature) {
  std::u16string file;
  if (!CurrentOption(helper, feature, &file) || file.empty()) {
    char16_t* built = nullptr;
    if (!ui.BuildHelperXmlFileName(&built, u"dm") || !built) {
      delete[] built;
      return false;
    }
    file = built;
    delete[] built;
  }
  return RecordDriverFile(printer, feature, file);
}

bool CJXPrintUI::RecordUDMDataMapFile(HANDLE printer) {
  return RecordDataMap(*this, treeView_.coreHelper(), printer, u"JXUDMDataMapFile");
}

bool CJXPrintUI::RecordKestrinDataMapFile(HANDLE printer) {
  return RecordDataMap(*this, treeView_.coreHelper(), printer, u"JXKestrinDataMapFile");
}

bool CJXPrintUI::WriteTrayFormFirstAndLastTrays() {
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  HANDLE printer = helper ? helper->GetPrinterHandle() : nullptr;
  if (!printer) return false;
  const std::vector<std::u16string> options =
      OptionKeywords(helper, cachedPdlType_ == kPdlPostScript ? u"InputSlot" : u"InputBin");
  if (options.size() < 2) return false;
  std::u16string value = FirstAndLastTraysValue(options[1], options.back());
  return SetPrinterDataW(printer, u"TrayFormFirstAndLastTraysOption", REG_MULTI_SZ,
                         reinterpret_cast<BYTE*>(value.data()), DWORD(value.size() * 2)) == ERROR_SUCCESS;
}

void CJXPrintUI::ApplyDiskAndMemory(CBIDI*) {
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  if (!helper) return;
  const bool found = helper->HasFeature(u"PrinterHardDisk", 0, 0) ||
                     helper->HasFeature(cachedPdlType_ == kPdlPostScript ? u"InstalledMemory" : u"Memory", 0, 0);
  if (!found) return;
  treeView_.CheckReplexThreshold();
  treeView_.UpdateDeviceIsReplex(treeView_.cachedPdlType(), 0);
}

// The status read before each write. The value is a DWORD and is read as
// one; a stored 0 (no configuration found) is kept as it is, so an
// installation never claims a configuration that the import did not find.
static bool StoredDMCStatusIsZero(HANDLE printer) {
  DWORD status = 1;
  return ReadDword(printer, u"DMCStatus", &status) && status == 0;
}

void CJXPrintUI::UpdateDMCStatus(HANDLE printer, CBIDI* bidi) {
  BYTE* data = nullptr;
  DWORD size = 0, type = 0;
  const bool updated = CJXUtility::ReadBidiCacheValue(printer, u"DevSetUpdate", &data, &size, &type);
  delete[] data;
  const bool physical = KeyHasValues(printer, u"DMCDriverData\\Physical");
  if (updated && physical) WriteDword(printer, u"PrnPropChng", 1);
  dmcConfig_.pdlType = int(cachedPdlType_);
  ApplyPhysicalItems(dmcConfig_, bidi ? bidi->coreHelper() : treeView_.coreHelper());
  treeView_.UpdateDynamicRenderType();
  if (physical && !StoredDMCStatusIsZero(printer)) WriteDword(printer, u"DMCStatus", 3);
}

void CJXPrintUI::ApplyDMCAtInstall(HANDLE printer, CBIDI*) {
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  dmcConfig_.pdlType = int(cachedPdlType_);
  dmcConfig_.duplexUnitAvailable = treeView_.IsDuplexUnitAvailable(0, nullptr) ? 1 : 0;
  dmcConfig_.manualDuplexSupported = treeView_.IsManualDuplexSupported() ? 1 : 0;
  ApplyDMCDevModeItems(dmcConfig_, helper);
  treeView_.ApplyDMCWatermark();
  ApplyDMCOptItems(dmcConfig_, helper, treeView_.GetProductClass());
  char16_t quality[256] = {};
  if (xmlParser_ && xmlParser_->loaded && GetDMCPrintQuality(printer, quality)) {
    // The import rules read the administrator's quality and the media type.
    xmlParser_->printQualityImportValue = quality;
    std::u16string media;
    if (CurrentOption(helper, u"MediaType", &media)) xmlParser_->mediaTypeValue = media.substr(0, 255);
    xmlParser_->RunNamedEntryMacros(u"DMCInstallTime", helper);
    treeView_.ApplyDMCPrintQualityVisibility(xmlParser_);
    treeView_.ApplyDMCPrintQualitySelection(xmlParser_);
  }
  const bool document = KeyHasValues(printer, u"DMCDriverData\\Printing\\DevModeItems") ||
                        KeyHasValues(printer, u"DMCDriverData\\Printing\\OptItems");
  DWORD status = 3;
  if (!document) {
    DWORD eac = 0;
    DWORD stored = 0;
    if (!KeyHasValues(printer, u"DMCDriverData\\Physical") || !BidiCacheDword(printer, u"EACStatus", &eac))
      status = 2;
    else
      status = eac == 3 && ReadDword(printer, u"DMCStatus", &stored) ? 3 : 1;
  }
  if (!StoredDMCStatusIsZero(printer)) WriteDword(printer, u"DMCStatus", status);
}

int CJXPrintUI::InitializeFromDevice(HANDLE printer, const char16_t* printerName) {
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  if (!printer || !printerName || !helper) return 0;
  // 1: whether the device can be reached at all: a network or web-services
  // device must answer the data-map client's probe; other ports count as
  // reachable and their kind decides below.
  const bool reachable = QPrint::IsDeviceReachable(printerName);
  PrinterPort port(printer);
  port.ClassifyPort(true);
  const int32_t kind = port.kind();
  FillAutomaticJobName();
  EnsureMediaTables(printer, printerName);
  LoadHelperXml();
  if (RecordHelperXmlFile(printer)) UpdateJCTFromDeviceXml(printerName);
  RecordUDMDataMapFile(printer);
  RecordKestrinDataMapFile(printer);

  CBIDI* bidi = new (std::nothrow) CBIDI(GetXmlParser(), uiResourceModule_);
  if (!bidi) return 0;
  if (!InstallBidiComponents(bidi, printerName, helper, printer)) {
    bidi->CloseSession();
    delete bidi;
    return 0;
  }
  DWORD pdl = DWORD(helper->GetPDLType());
  if (!pdl && GetPdlType(printer, helper, &pdl) && pdl) {
    bidi->SetPdlType(int32_t(pdl));
    SetPdlTypePrinterData(printer, pdl);
    if (tempCoreHelper_ == helper) tempCoreHelper_->SetPDLType(int(pdl));
  }
  const DWORD mode = ReadAutoConfigurationMode(printer);
  if (IsPortWithoutDevice(kind) || mode == 2 || mode == 3) {
    // No device to ask: every device-derived value is marked unknown.
    bidi->SetStatus(kBidiNoPort);
    bidi->ResetDeviceAnswersShort();
  } else {
    bidi->AutoConfigure(1, reachable ? 1 : 0);
  }
  if (reachable) DetectEarlyWarmUpSupport(helper, bidi);
  SetEACStatus(DWORD(bidi->status()), printer);
  bidi->ApplyInstallableOptions();
  if (bidi->status() != kBidiAnswersChecked && !IsQuessaPrinter(printer)) treeView_.WriteInputSlotHCIMap();
  bidi->CloseSession();
  treeView_.ApplyDMCSecurePrinting();
  WritePaperSizeDevCaps(helper, printerName, printer);
  ApplyDiskAndMemory(bidi);
  cachedPdlType_ = DWORD(helper->GetPDLType());

  std::u16string dmcExist;
  const bool dmc = ReadDMCExistValue(printer, dmcExist);
  JXPrivateDevMode* block = helper->GetPrivateDevMode();
  if (treeView_.IsDeviceDefaultDuplex()) {
    if (block) block->View().SetI16(JXOffset::Duplex, 2);
    treeView_.SetDuplex(int16_t(2));
  }
  if (dmc) {
    UpdateDMCStatus(printer, bidi);
    ApplyDMCTrayInstallation(printer, 1);
  }
  if (block) block->View().SetU32(JXOffset::PdlType, cachedPdlType_);
  if (block && helper->HasFeature(u"JXDuplicateJobNameOverride", 0, 0))
    block->View().SetU32(JXOffset::JobNameExistsSupported, 1);
  treeView_.ApplyStoredInputSlot();
  WriteTrayFormFirstAndLastTrays();
  treeView_.WritePaperSizeDuplexConstraints();
  treeView_.WriteMediaTypeDuplexConstraints();
  treeView_.WritePaperSizeALMConstraints();
  treeView_.StoreCombinedMediaStatus();
  if (IsQuessaPrinter(printer) && cachedPdlType_ == kPdlPostScript) {
    const int level = GetPostScriptLanguageLevel(helper);
    if (level) SetPostScriptLanguageLevel(helper, level);
  }
  if (tempCoreHelper_ == helper) tempCoreHelper_->SyncCollateWithReplex();
  treeView_.ApplyModelColorDefaults(treeView_.GetModelName().GetWide());
  ReloadDocumentFeatures();
  // The colour enhancement is a PCL XL feature only.
  if (block && (cachedPdlType_ == kPdlPcl5 || cachedPdlType_ == kPdlPostScript))
    block->View().SetU32(JXOffset::Huelight, 0);
  treeView_.WriteFaceOrientation(printer);
  treeView_.ApplyModelDefaultPrintQuality();
  treeView_.ResetEdgeToEdge();
  UpdateEWSAddress(printer);
  std::vector<std::u16string> driverData = OptionKeywords(helper, u"JXDriverData");
  UpdateSerialNumberData(printer, driverData);
  RegisterToolboxSettings(printer);
  treeView_.WriteCustomSizeLimits(printer);
  treeView_.StoreCustomRange();
  treeView_.WriteCustomDuplexableRange();
  if (dmc) {
    ApplyDMCAtInstall(printer, bidi);
    DWORD themes = 0;
    if (!(BidiCacheDword(printer, u"PC_RGB_COLOR_THEMES", &themes) && themes == 2)) ApplyDMCRGBColor(printer, {}, false);
  }
  treeView_.UpdateDynamicRenderType();
  treeView_.ResetPageOrderForDuplex();
  ApplyManualFeedSettings(printer, printerName, treeView_.GetModelName().GetWide());
  if (helper->HasFeature(u"PrintQualityGroup", 0, 0)) {
    if (devmodeHandler_ && devmodeHandler_->GetPrintContractLevel(printer) == 2)
      treeView_.ApplyPrintQualityChoice();
    else if (xmlParser_)
      xmlParser_->RunFeatureMacros(u"PrintQualityGroup", helper);
  }
  preSets_.RebuildPresetPools(xmlParser_, &dmcConfig_);
  watermarkDlg_.BuildWatermarkList(helper, 0, &dmcConfig_);
  RemoveLegacyWatermarkData(helper);
  LoadSettingsFromDevmode();
  treeView_.UpdateSpoolingMode(xmlParser_);
  treeView_.UpdateStatusNotificationSupport();
  treeView_.WriteStaplingSupported(printer);
  delete bidi;
  return 1;
}
