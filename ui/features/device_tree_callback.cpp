// The option-tree callback of the printer sheet's Device Settings page. Every
// call works on a temporary engine over a copy of the sheet parameter and the
// expanded private devmode; the persistent engine keeps what must outlive the
// call (the accessory options last seen, the units the user changed, the
// pending hardware auto-off job).
//
// The update-now cycle closes the sheet with OK through a Return key posted
// to the sheet's own page. The value "QuesUpdateNow" only tells the next
// opening that a pass is due; the handle stored in it is never used as a
// window.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bidi/printer_handle_utils.h"
#include "foundation/printer_port.h"
#include "foundation/process_markers.h"
#include "foundation/user_printer_settings.h"
#include "platform/text.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "settings/preconfig/apply_preconfiguration.h"
#include "settings/preconfig/dmc_store.h"
#include "settings/tickets/jct_manager.h"
#include "ui/autoconfig/cbidi.h"
#include "ui/core/jx_print_ui.h"
#include "ui/core/sheet_user_data.h"
#include "expanded_devmode.h"
#include "ui/features/feature.h"
#include "ui/features/jx_tree_view.h"
#include "win32/memory.h"
#include "win32/user.h"
#include "win32/user_desktop.h"

namespace {

using std::u16string;

constexpr const char16_t kUpdateNowProperty[] = u"QuesInUpdateNow";

bool Same(const char16_t* a, const char16_t* b) { return a && b && platform::EqualsNoCase(a, b); }
bool Same(const u16string& a, const char16_t* b) { return Same(a.c_str(), b); }

u16string ItemKeyword(const OPTITEM* item) {
  if (!item || !item->UserData) return {};
  const auto* data = reinterpret_cast<const USERDATA*>(item->UserData);
  if (data->dwSize < USERDATA_CBSIZE || !data->pKeyWordName) return {};
  return platform::FromAnsi(data->pKeyWordName);
}

bool ReadDword(HANDLE printer, const char16_t* name, DWORD* value) {
  DWORD v = 0;
  if (!printer || GetPrinterDataDword(printer, name, &v) != ERROR_SUCCESS) return false;
  if (value) *value = v;
  return true;
}

bool WriteDword(HANDLE printer, const char16_t* name, DWORD value) {
  return printer && SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<BYTE*>(&value),
                                    sizeof value) == ERROR_SUCCESS;
}

OPTITEM* ItemOf(IJXCoreUIHelper* core, const char16_t* keyword) {
  OPTITEM* item = nullptr;
  if (!core || core->GetFeatureItem(keyword, &item, -1, 2) != kCoreOk) return nullptr;
  return item;
}

// The option of a feature, exact text; empty when unreadable.
bool Option(IJXCoreUIHelper* core, const char16_t* feature, u16string* out) {
  char16_t* option = nullptr;
  if (!core || core->GetOption(feature, &option, -1, 2) != kCoreOk || !option) {
    delete[] option;
    return false;
  }
  *out = option;
  delete[] option;
  return true;
}

// The Return key that confirms the sheet, posted to the sheet's own page.
void ConfirmSheet(HWND page) {
  if (!page) return;
  SetActiveWindow(page);
  SetForegroundWindow(page);
  PostMessageW(page, WM_KEYDOWN, VK_RETURN, static_cast<LPARAM>(1 | (28 << 16)));
}

u16string LoadText(HMODULE module, int id, const char16_t* fallback) {
  char16_t text[256] = {};
  if (module && LoadStringForUILanguage(module, id, text, 255) > 0 && text[0]) return text;
  return fallback;
}

bool IsWidthItem(DWORD id) { return id == 107 || id == 108 || id == 122 || id == 123 || id == 124; }
DWORD ValueItemOf(DWORD widthId) {
  switch (widthId) {
    case 107: return 105;
    case 108: return 106;
    case 122: return 119;
    case 123: return 120;
    case 124: return 121;
    default: return 0;
  }
}
bool IsValueItem(DWORD id) { return id == 105 || id == 106 || id == 119 || id == 120 || id == 121; }

// The text of an OEM value item's first option (a wide text on the heap).
void SetFirstOptionText(OPTITEM* item, LPWSTR text) {
  if (item && item->pOptType && item->pOptType->Count > 0 && item->pOptType->pOptParam)
    item->pOptType->pOptParam[0].pData = text;
}

}  // namespace

// ---- the accessory options the callback compares ----

namespace {
constexpr const char16_t* kAccessoryFeatures[4] = {u"AccessoryOutputBins", u"PCOptionalOutputBin",
                                                   u"StaplingUnit_PC", u"JXPunchUnitType"};

void Keep(char16_t*& slot, const u16string& option) {
  if (slot && option == slot) return;
  delete[] slot;
  slot = new char16_t[option.size() + 1];
  std::memcpy(slot, option.c_str(), (option.size() + 1) * sizeof(char16_t));
}
}  // namespace

void CJXTreeView::CacheAccessoryOutputBins() {
  u16string option;
  if (Option(coreHelper_, kAccessoryFeatures[0], &option)) Keep(accessoryOptions_[0], option);
}

void CJXTreeView::CacheAccessoryUnitOptions() {
  for (int i = 1; i < 4; ++i) {
    u16string option;
    if (Option(coreHelper_, kAccessoryFeatures[i], &option)) Keep(accessoryOptions_[i], option);
  }
}

void CJXTreeView::MarkUnitChangedByUser(const char16_t* keyword) {
  if (Same(keyword, u"JXPunchUnitType")) unitsChangedByUser_ |= 4;
  else if (Same(keyword, u"StaplingUnit_PC")) unitsChangedByUser_ |= 2;
  else if (Same(keyword, u"BookletMakerUnit_PC")) unitsChangedByUser_ |= 1;
}

void CJXTreeView::StoreUnitsChangedByUser() {
  HANDLE printer = Printer();
  DWORD value = 0;
  if (!unitsChangedByUser_ || !ReadDword(printer, u"PCUnitComboModifiedByUserFlag", &value)) return;
  WriteDword(printer, u"PCUnitComboModifiedByUserFlag", value | unitsChangedByUser_);
}

bool CJXTreeView::IsAccessoryOutputBinsChange() {
  u16string now;
  if (!Option(coreHelper_, kAccessoryFeatures[0], &now)) return false;
  const char16_t* cached = accessoryOptions_[0];
  if (cached && now == cached) return false;
  return (cached && u16string(cached) == u"None") || now == u"None";
}

bool CJXTreeView::IsAccessoryUnitChange(const char16_t* keyword) {
  static constexpr const char16_t* kUnits[6] = {u"PCOptionalOutputBin", u"StaplingUnit_PC", u"BookletMakerUnit_PC",
                                                u"PCCFoldUnit",         u"PCVFoldUnit",     u"JXPunchUnitType"};
  u16string options[6];
  for (int i = 0; i < 6; ++i)
    if (!Option(coreHelper_, kUnits[i], &options[i])) return false;
  auto contains = [](const u16string& text, const char16_t* part) {
    u16string upper = text, p = part;
    for (auto* s : {&upper, &p})
      for (char16_t& c : *s)
        if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
    return upper.find(p) != u16string::npos;
  };
  auto absent = [&](int i) {
    if (i == 0) return Same(options[0], u"None");
    if (i == 5) return !contains(options[5], u"_PC");
    return Same(options[i], u"NOTINSTALLED");
  };
  auto alone = [&](int self) {
    for (int i = 0; i < 6; ++i)
      if (i != self && !absent(i)) return false;
    return true;
  };
  int self = -1;
  for (int i = 0; i < 6; ++i)
    if (Same(keyword, kUnits[i])) self = i;
  if (self < 0 || !alone(self)) return false;
  const u16string& now = options[self];
  switch (self) {
    case 0: {
      const char16_t* cached = accessoryOptions_[1];
      return cached && !Same(now, cached) && (Same(cached, u"None") || Same(now, u"None"));
    }
    case 1: {
      const char16_t* cached = accessoryOptions_[2];
      return cached && !Same(now, cached) && (Same(cached, u"NOTINSTALLED") || Same(now, u"NOTINSTALLED"));
    }
    case 5: {
      const char16_t* c = accessoryOptions_[3];
      if (!c || Same(now, c)) return false;
      const u16string cached = c;
      return Same(cached, u"NOTINSTALLED") || (contains(now, u"_PC") && !contains(cached, u"_PC")) ||
             (contains(cached, u"_PC") && !contains(now, u"_PC")) || Same(now, u"NOTINSTALLED");
    }
    default:
      return true;  // the fold units and the booklet maker
  }
}

int32_t CJXTreeView::UpdateMailboxModes() {
  OPTITEM* item = ItemOf(coreHelper_, u"MailboxModes");
  if (!item) return 0;
  const int32_t code = GetOutputAccessoryType();
  const bool mailbox = code == 3 || code == 4 || code == 5 || code == 11;
  const bool disabled = (item->Flags & OPTIF_DISABLED) != 0;
  if (mailbox && disabled) {
    item->Flags &= ~static_cast<DWORD>(OPTIF_DISABLED);
  } else if (!mailbox && !disabled) {
    item->Flags |= OPTIF_DISABLED;
    item->Sel = 0;
  } else {
    return 0;
  }
  item->Flags |= OPTIF_CHANGED;
  coreHelper_->ApplyOptItemSelection(item, item->Sel, 2);
  return 1;
}

void* AllocateOnSheetHeap(HANDLE heap, size_t bytes) {
  return heap && bytes ? HeapAlloc(heap, HEAP_ZERO_MEMORY, bytes) : nullptr;
}

// ---- the callback ----

LONG APIENTRY CJXTreeView::DevicePropertyCallback(PCPSUICBPARAM param, POEMCUIPPARAM sheet) {
  try {
    return RunDeviceTree(param, sheet);
  } catch (...) {
    return CPSUICB_ACTION_NONE;
  }
}

LONG CJXTreeView::RunDeviceTree(PCPSUICBPARAM param, POEMCUIPPARAM sheet) {
  if (!param || !sheet) return CPSUICB_ACTION_NONE;
  OEMCUIPPARAM copy = *sheet;
  ExpandedDevmode devmode;
  if (!sheet->pOEMDM || !devmode.Unpack(sheet->pOEMDM)) return CPSUICB_ACTION_NONE;
  copy.pOEMDM = devmode.block.get();

  auto* user = static_cast<DeviceSheetUserData*>(copy.pOEMUserData);
  if (!user || !user->engine) return CPSUICB_ACTION_NONE;
  CJXTreeView* persistent = user->engine;
  CJXPrintUI* ui = user->ui;

  CJXTreeView engine;
  engine.SetResourceModule(nullptr);
  engine.SetCommonUIParam(&copy);
  JXOemCUICoreHelper helper(&copy, ui ? ui->printCoreHelper() : nullptr);
  engine.SetCoreHelper(&helper);
  engine.SetResourceModule(user->resourceModule);
  helper.SetResourceModule(user->resourceModule);
  std::memcpy(engine.sheetText_, user->text, sizeof engine.sheetText_);
  engine.sheetText_[255] = 0;
  if (!engine.pdlType_) engine.pdlType_ = persistent->knownPdlType();
  const int32_t pdl = engine.PdlType();
  if (ui) engine.SetXmlParser(ui->GetXmlParser());
  IJXCoreUIHelper* core = &helper;
  HANDLE printer = copy.hPrinter;
  CJXDMCConfig dmc;

  const DWORD mode = ReadAutoConfigurationMode(printer);
  DWORD installing = 0;
  ReadDword(printer, u"InstallationComplete", &installing);
  const bool restricted = installing == 1 && (mode == 2 || mode == 3);
  const bool quessa = IsQuessaPrinter(printer);

  LONG result = CPSUICB_ACTION_NONE;
  switch (param->Reason) {
    case CPSUICB_REASON_SEL_CHANGED: {
      result = CPSUICB_ACTION_OPTIF_CHANGED;
      bool request = false, pending = false, unitsChanged = false;
      OPTITEM* current = param->pCurItem;
      DWORD updateNow = 0;
      if (ReadDword(printer, u"QuesUpdateNow", &updateNow) && updateNow != 0) {
        SelectCoreFeatureOptionIndex(core, u"AutoConfiguration", 1, 2);
        current = ItemOf(core, u"AutoConfiguration");
        if (!current) {
          result = CPSUICB_ACTION_NONE;
          break;
        }
        param->pCurItem = current;
        request = pending = true;
      } else if (current && Same(ItemKeyword(current), u"AutoConfiguration")) {
        request = current->Sel == 1;
      }
      const u16string keyword = ItemKeyword(current);
      if (current) {
        const int32_t productClass = engine.GetProductClass();
        const bool eacThree = IsEacStatusThree(printer);
        DWORD staticMode = 0;
        if (Same(keyword, u"SHLargeCapacityTray")) {
          if (productClass == 1 && quessa && !pending && ReadDword(printer, u"StaticMode", &staticMode) && staticMode)
            engine.SyncLargeCapacityTrays();
        } else if (Same(keyword, u"JXHardwareAutoOff")) {
          persistent->hardwareAutoOffPending_ = 1;
        } else if (Same(keyword, u"ProductClass")) {
          unitsChanged = true;
          ResetJCTDefaults(copy.pPrinterName, productClass);
          engine.UpdateInstallableTrays();
          if (productClass == 2) {
            u16string stapler;
            if (Option(core, u"StaplingUnit_PC", &stapler) && stapler == u"3StapleUnit_PC")
              SelectCoreFeatureOptionIndex(core, u"StaplingUnit_PC", 0, 2);
            core->HideOption(u"StaplingUnit_PC", 3, -1, 2);
          }
          engine.ReleaseProductClass();
        } else if (Same(keyword, u"AccessoryOutputBins")) {
          if (productClass == 0 && !eacThree) unitsChanged = persistent->IsAccessoryOutputBinsChange();
        } else if (Same(keyword, u"PCOptionalOutputBin") || Same(keyword, u"PCCFoldUnit") ||
                   Same(keyword, u"PCVFoldUnit") || Same(keyword, u"StaplingUnit_PC") ||
                   Same(keyword, u"BookletMakerUnit_PC") || Same(keyword, u"JXPunchUnitType")) {
          if (productClass == 0 && !eacThree) {
            // The persistent engine holds the cached options; it reads the
            // current ones through this call's helper.
            IJXCoreUIHelper* own = persistent->coreHelper_;
            persistent->coreHelper_ = core;
            unitsChanged = persistent->IsAccessoryUnitChange(keyword.c_str());
            persistent->coreHelper_ = own;
          }
          if (productClass == 0) persistent->MarkUnitChangedByUser(keyword.c_str());
        } else if (Same(keyword, u"TabPrinting")) {
          engine.WarnTabPrinting(current, param->hDlg);
        }
      }
      u16string autoConfig;
      if (request && Option(core, u"AutoConfiguration", &autoConfig) && Same(autoConfig, u"INSTALLED")) {
        const LONG previous = param->OldSel;
        const UpdateNowOutcome outcome =
            RunDeviceSettingsUpdateNow(engine, printer, copy.pPrinterName, pending, param->hDlg, [&](CBIDI& bidi) {
              if (ui) ui->DetectEarlyWarmUpSupport(core, &bidi);
            });
        if (outcome.applied && HasXpsFeature(core) != 1) engine.ApplyTrayFormTable();
        if (OPTITEM* item = ItemOf(core, u"AutoConfiguration")) {
          if (pending) SelectCoreFeatureOptionIndex(core, u"AutoConfiguration", 0, 2);
          if (!pending && previous >= 0 && item->pOptType && previous < item->pOptType->Count) {
            item->Sel = previous;
            item->Flags |= OPTIF_CHANGED;
            core->ApplyOptItemSelection(item, previous, 2);
          }
        }
        if (!outcome.result && !pending && quessa) unitsChanged = true;
      }
      u16string cartridge;
      if (ItemOf(core, u"JXConfigureCartridge") && Option(core, u"JXConfigureCartridge", &cartridge)) {
        const int32_t answer = engine.UpdateCartridgeConfiguration(copy.pPrinterName);
        if (answer == -1 || answer == 0 || answer == 6 || answer == 7 || answer == 8)
          core->DisableFeature(u"JXConfigureCartridge", -1, 2);
      }
      if (!restricted) {
        if (engine.GetPrintContractLevel(printer) != 2) engine.UpdateMailboxModes();
        if (engine.CheckReplexThreshold(current, pdl, 0)) engine.UpdateDeviceIsReplex(pdl, 0);
      }
      engine.FilterTrayPaperSizes();
      DWORD quessaValue = 0, staticValue = 0;
      if (request && quessa && ReadDword(printer, u"QuessaPrinter", &quessaValue) && quessaValue &&
          ReadDword(printer, u"StaticMode", &staticValue) && staticValue)
        unitsChanged = true;
      if (unitsChanged && IsFullAutoConfigAllowed(printer) && param->hDlg) {
        // Any non-zero value marks the pass; readers never use it as a window.
        const DWORD mark = static_cast<DWORD>(reinterpret_cast<uintptr_t>(param->hDlg)) | 1u;
        if (WriteDword(printer, u"QuesUpdateNow", mark)) ConfirmSheet(param->hDlg);
      }
      if (current && current->pName && Same(current->pName, u"Width") && IsWidthItem(current->DMPubID)) {
        OPTITEM* value = nullptr;
        if (helper.FindOemItemByDMPubID(ValueItemOf(current->DMPubID), &value) == kCoreOk && value) {
          const bool last = current->pOptType && current->Sel == LONG(current->pOptType->Count) - 1;
          if (last) {
            value->Flags &= ~static_cast<DWORD>(OPTIF_DISABLED);
          } else {
            value->Flags |= OPTIF_DISABLED;
            const u16string unknown = LoadText(engine.resourceModule(), 5089, u"Unknown").substr(0, 255);
            auto* text = static_cast<char16_t*>(
                AllocateOnSheetHeap(copy.hOEMHeap, 256 * sizeof(char16_t)));
            if (text) {
              std::memcpy(text, unknown.c_str(), (unknown.size() + 1) * sizeof(char16_t));
              value->pName = text;
            }
            SetFirstOptionText(value, const_cast<LPWSTR>(u""));
          }
          value->Flags |= OPTIF_CHANGED;
        }
      }
      if (current && IsValueItem(current->DMPubID) && current->pName) {
        const u16string text = current->pName;
        if (text == LoadText(engine.resourceModule(), 5089, u"Unknown")) {
          SetFirstOptionText(current, const_cast<LPWSTR>(u""));
        } else if (text != LoadText(engine.resourceModule(), 5092, u"Unloaded")) {
          char16_t number[256] = {};
          std::memcpy(number, text.c_str(), std::min<size_t>(text.size(), 255) * sizeof(char16_t));
          engine.ClampToDeviceRange(ui ? ui->GetXmlParser() : nullptr, number);
          if (!CJXUtility::IsDottedNumber(number)) {
            std::string narrow;
            for (const char16_t* p = number; *p; ++p) narrow.push_back(*p < 128 ? char(*p) : '?');
            char formatted[64];
            std::snprintf(formatted, sizeof formatted, "%1.2lf", std::strtod(narrow.c_str(), nullptr));
            const u16string wide = platform::FromUtf8(formatted);
            std::memset(number, 0, sizeof number);
            std::memcpy(number, wide.c_str(), std::min<size_t>(wide.size(), 255) * sizeof(char16_t));
          }
          if (copy.hOEMHeap) {
            auto* name = static_cast<char16_t*>(AllocateOnSheetHeap(copy.hOEMHeap, 256 * sizeof(char16_t)));
            if (name) {
              std::memcpy(name, number, sizeof number);
              current->pName = name;
            }
            const u16string unit = LoadText(engine.resourceModule(), 3333, u"inches").substr(0, 254);
            auto* block = static_cast<char16_t*>(AllocateOnSheetHeap(copy.hOEMHeap, 255 * sizeof(char16_t)));
            if (block) {
              std::memset(block, 0, 255 * sizeof(char16_t));
              std::memcpy(block, unit.c_str(), unit.size() * sizeof(char16_t));
              SetFirstOptionText(current, block);
            }
          }
        }
      }
      if (current) {
        switch (current->DMPubID) {
          case 105: case 106: case 109: case 110: case 113: case 114: case 115: case 120: case 121: case 122:
            result = CPSUICB_ACTION_NONE;
            break;
          default:
            break;
        }
      }
      break;
    }
    case CPSUICB_REASON_APPLYNOW: {
      UpdateEWSAddress(printer);
      if (installing == 1) persistent->hardwareAutoOffPending_ = 1;
      u16string option;
      Option(core, u"EmbeddedJobAccounting", &option);
      WriteDword(printer, u"DisableEJA", option == u"Installed" ? 0 : 1);
      if (persistent->hardwareAutoOffPending_) {
        engine.SendHardwareAutoOffJob(printer, 1);
        persistent->hardwareAutoOffPending_ = 0;
      }
      engine.StoreCombinedMediaStatus();
      option.clear();
      Option(core, u"JXPinToPrintOnly", &option);
      WriteDword(printer, u"JXPinToPrintOnlyEnabled", option == u"Installed" ? 1 : 0);
      engine.deviceSnapshot_ = persistent->deviceSnapshot_;
      engine.deviceSnapshotCount_ = persistent->deviceSnapshotCount_;
      engine.StoreNotifyDate(printer);
      engine.deviceSnapshot_ = nullptr;
      persistent->deviceItemsChanged_ = engine.deviceItemsChanged_;
      if (engine.GetPrintContractLevel(printer) == 2 || engine.HasAccessoriesWithoutPrintContract(core, 0))
        engine.UpdatePrintContractOutputBinMap();
      else if (engine.GetProductClass() == 2)
        engine.WriteVksOutputBinHcoMap();
      else
        engine.UpdateOutputBinHcoMap();
      {
        IJXCoreUIHelper* own = persistent->coreHelper_;
        persistent->coreHelper_ = core;
        persistent->CacheAccessoryUnitOptions();
        persistent->StoreUnitsChangedByUser();
        persistent->coreHelper_ = own;
      }
      DWORD updateNow = 0, staticMode = 0;
      ReadDword(printer, u"QuesUpdateNow", &updateNow);
      ReadDword(printer, u"StaticMode", &staticMode);
      if (quessa && !updateNow && staticMode) {
        engine.UpdateInstallableTrays();
        engine.UpdateDynamicRenderType();
      }
      for (Feature* feature : persistent->treeFeatures()) {
        NOTIFICATION n;
        n.treeView = &engine;
        n.message = 6;
        feature->HandleNotification(&n);
      }
      if (quessa) {
        option.clear();
        if (Option(core, u"DuplexUnit", &option)) {
          BYTE supported = 0;
          if (option == u"NotInstalled" || option == u"Installed") {
            supported = option == u"Installed" ? 1 : 0;
            WriteDword(printer, u"QuesDisableDuplex", supported ? 0 : 1);
            SetPrinterDataW(printer, const_cast<LPWSTR>(u"printDuplexSupported"), REG_BINARY, &supported, 1);
          }
        }
        option.clear();
        if (Option(core, u"PrinterHardDisk", &option)) {
          if (option == u"NotInstalled") WriteDword(printer, u"QuesDisableJobRetention", 1);
          if (option == u"Installed") WriteDword(printer, u"QuesDisableJobRetention", 0);
        }
      }
      engine.WriteStaplingSupported(printer);
      option.clear();
      if (Option(core, u"EdgeToEdgeSupport_PC", &option) && Same(option, u"Disabled"))
        SelectCoreFeatureOptionIndex(core, u"EdgeToEdge_PC", 0, 2);
      engine.WriteDynamicRenderType();
      if (ui) ui->ExportDMCSettings(u"Physical/");
      option.clear();
      Option(core, u"SecurePrinting", &option);
      WriteDword(printer, u"DisableSecurePrinting", Same(option, u"INSTALLED") ? 0 : 1);
      break;
    }
    case CPSUICB_REASON_OPTITEMS_CREATED:
      engine.ApplyUnattendedSheetRule(param->hDlg, printer, 0, devmode.block.get());
      break;
    case CPSUICB_REASON_SETACTIVE: {
      bool ranPass = false;
      DWORD updateNow = 0;
      if (ReadDword(printer, u"QuesUpdateNow", &updateNow) && updateNow != 0) {
        SelectCoreFeatureOptionIndex(core, u"AutoConfiguration", 1, 2);
        if (param->hDlg && !GetPropW(param->hDlg, kUpdateNowProperty)) {
          SetPropW(param->hDlg, kUpdateNowProperty, printer ? printer : reinterpret_cast<HANDLE>(1));
          // The nested pass works on the caller's block: hand it this call's
          // changes and take its result back.
          devmode.PackTo(sheet->pOEMDM);
          param->Reason = CPSUICB_REASON_SEL_CHANGED;
          RunDeviceTree(param, sheet);
          param->Reason = CPSUICB_REASON_SETACTIVE;
          ExpandedDevmode again;
          if (again.Unpack(sheet->pOEMDM)) {
            devmode.block = std::move(again.block);
            copy.pOEMDM = devmode.block.get();
          }
          if (HWND frame = GetParent(param->hDlg))
            SetWindowPos(frame, HWND_BOTTOM, -500, -500, 500, 500, SWP_NOACTIVATE | SWP_HIDEWINDOW);
          ranPass = true;
        }
      }
      if (!restricted) {
        DWORD disabled = 0;
        if (quessa && ReadDword(printer, u"QuesDisableDuplex", &disabled))
          SelectCoreFeatureOptionIndex(core, u"DuplexUnit", disabled == 0 ? 1 : 0, 2);
        int32_t error = 0;
        engine.IsDuplexUnitAvailable(1, &error);
        if (engine.GetPrintContractLevel(printer) != 2) result = engine.UpdateMailboxModes();
      }
      engine.StoreCustomRange();
      if (!restricted) {
        BYTE* data = nullptr;
        DWORD size = 0, type = 0;
        if (CJXUtility::ReadBidiCacheValue(printer, u"DevSetUpdate", &data, &size, &type)) {
          if (engine.CheckReplexThreshold(ItemOf(core, u"AutoConfiguration"), pdl, 1))
            engine.UpdateDeviceIsReplex(pdl, 0);
        }
        delete[] data;
        if (engine.SyncDuplexUnitFromDriverData()) result = CPSUICB_ACTION_OPTIF_CHANGED;
      }
      engine.ApplyUnattendedSheetRule(param->hDlg, printer, 1, devmode.block.get());
      DWORD staticMode = 0;
      if (ReadDword(printer, u"StaticMode", &staticMode) && staticMode && mode == 0)
        ApplyPhysicalItems(dmc, core);
      {
        IJXCoreUIHelper* own = persistent->coreHelper_;
        OEMCUIPPARAM* ownParam = persistent->commonUIParam_;
        persistent->coreHelper_ = core;
        persistent->commonUIParam_ = &copy;
        persistent->SnapshotDeviceSelectionsAfterInstall();
        persistent->coreHelper_ = own;
        persistent->commonUIParam_ = ownParam;
      }
      if (ranPass) {
        engine.updateNowPass_ = 1;
        RemovePropW(param->hDlg, kUpdateNowProperty);
        ConfirmSheet(param->hDlg);
        result = CPSUICB_ACTION_OPTIF_CHANGED;
      }
      break;
    }
    default:
      break;
  }

  // PostScript queues name their trays from the installable-tray items.
  if (pdl == 3) engine.UpdateInstallableTrays();
  devmode.PackTo(sheet->pOEMDM);
  engine.SetCoreHelper(nullptr);
  engine.SetCommonUIParam(nullptr);
  return result;
}
