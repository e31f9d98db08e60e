// Before the Device Settings tree is shown the engine hides what the driver
// handles itself, records a few installable options for the other modules,
// keeps snapshots of the selections (reverting, change stamps) and runs the
// sheet unseen during installation and the update-now pass.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "foundation/byte_codec.h"
#include "foundation/process_markers.h"
#include "foundation/user_printer_settings.h"
#include "platform/text.h"
#include "ui/features/feature.h"
#include "ui/features/feature_manager.h"
#include "ui/features/jx_tree_view.h"
#include "win32/commctrl.h"
#include "win32/prsht.h"
#include "win32/system.h"
#include "win32/user.h"

namespace {

using std::u16string;

bool ReadDword(HANDLE printer, const char16_t* name, DWORD* value) {
  DWORD v = 0;
  if (!printer || GetPrinterDataDword(printer, name, &v) != ERROR_SUCCESS) return false;
  if (value) *value = v;
  return true;
}

void WriteDword(HANDLE printer, const char16_t* name, DWORD value) {
  if (printer)
    SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<BYTE*>(&value), sizeof value);
}

DWORD DataSize(HANDLE printer, const char16_t* name) {
  DWORD type = 0, needed = 0;
  if (!printer) return 0;
  BYTE probe[1];
  const DWORD rc = GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, probe, 0, &needed);
  return rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA ? needed : 0;
}

bool Exists(HANDLE printer, const char16_t* name) {
  DWORD type = 0, needed = 0;
  BYTE probe[520];
  return printer &&
         GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, probe, sizeof probe, &needed) == ERROR_SUCCESS;
}

// The features of the revert snapshot, in slot order.
enum RevertSlot {
  kEconomode, kOhtInterleave, kPrintFinish, kEmulateMargins, kSymmetricMargins, kBorderLessAutoFit, kBorderLessPhoto,
  kCmykInks, kColor, kOutputBin, kStapling, kRedEye, kSmartFocus, kMaximumDetail, kOptimizeFor, kMinimizeMargins,
  kOutputProfile, kPunching, kFolding, kRevertSlots
};

}  // namespace

void CJXTreeView::PrepareDeviceSettingsTree() {
  OEMCUIPPARAM* param = commonUIParam_;
  if (!param || !param->poemuiobj || !coreHelper_) return;
  HANDLE printer = Printer();
  const bool simplified = ReadOption(u"JXSimplifiedUI", nullptr);
  HideForeignAccessoryItems();
  const int32_t productClass = GetProductClass();
  u16string option;
  if (productClass != 0) {
    WriteDword(printer, u"DisableEJA", 1);
    WriteDword(printer, u"JXPinToPrintOnlyEnabled", 0);
  } else {
    if (ReadOption(u"EmbeddedJobAccounting", &option)) WriteDword(printer, u"DisableEJA", option == u"Installed" ? 0 : 1);
    if (ReadOption(u"JXPinToPrintOnly", &option))
      WriteDword(printer, u"JXPinToPrintOnlyEnabled", option == u"Installed" ? 1 : 0);
  }
  if (!ReadOption(u"DuplexUnitStatus", &option))
    SyncDuplexUnitFromDriverData();
  else if (platform::EqualsNoCase(option.c_str(), u"AlwaysInstalled"))
    Hide(u"DuplexUnit", 2);
  {
    CJXTreeView temporary;
    temporary.SetResourceModule(nullptr);
    temporary.SetCommonUIParam(param);
    temporary.SetCoreHelper(coreHelper_);
    for (Feature* feature : treeFeatures_) {
      NOTIFICATION n;
      n.treeView = &temporary;
      n.message = 99;
      feature->HandleNotification(&n);
    }
    temporary.SetCoreHelper(nullptr);
    temporary.SetCommonUIParam(nullptr);
  }
  Hide(u"ScaleFromLargePaper", 2);
  if (IsQuessaPrinter(printer)) {
    for (const char16_t* f : {u"InstalledMemory", u"Memory", u"ManualDuplex"}) Hide(f, 2);
    DWORD staticMode = 0;
    bool keepAutoConfiguration = false;
    if (!ReadDword(printer, u"StaticMode", &staticMode) || staticMode == 0) {
      for (const char16_t* f : {u"DuplexUnit", u"PrinterHardDisk", u"JobRetention", u"DynamicRender"}) Hide(f, 2);
      keepAutoConfiguration = DataSize(printer, u"NovellSNMPAddressAndPort") > 4;
    } else {
      if (productClass == 1 || productClass == 2) UpdateInstallableTrays();
      NameExternalTrays();
      keepAutoConfiguration = !ReadDword(printer, u"QuesAutoCreated", nullptr);
    }
    if (!keepAutoConfiguration) Hide(u"AutoConfiguration", 2);
  }
  DWORD updateNow = 0;
  if (ReadDword(printer, u"QuesUpdateNow", &updateNow) && updateNow) updateNowPass_ = 1;
  DWORD trays = 0;
  if (ReadDword(printer, u"JXTrayCount", &trays) && trays <= 2)
    for (DWORD i = 0; i <= trays && i < param->cDrvOptItems; ++i) {
      OPTITEM* item = &param->pDrvOptItems[i];
      item->Flags |= OPTIF_HIDE;
      coreHelper_->ApplyOptItemSelection(item, item->Sel, 2);
    }
  for (const char16_t* f : {u"JXCleaningFilesData", u"PSServicesOption", u"JXDisplayDocUITab", u"JXPrnPropResourceData"})
    Hide(f, 2);
  if (simplified) Hide(u"ManualDuplex", 2);
  if (productClass == 2) coreHelper_->HideOption(u"StaplingUnit_PC", 3, -1, 2);
}

// The device tree's features: the status-notification switch and the PCL XL
// version item, each once however often the sheet is set up.
int32_t CJXTreeView::LoadDeviceTreeFeatures() {
  try {
    treeFeatures_.clear();
    FeatureManagerFactory* factory = GetFeatureManagerFactory();
    FeatureManager* manager = factory ? factory->GetFeatureManager(PdlType()) : nullptr;
    if (manager && treeFeatures_.empty()) {
      const char16_t* printer = coreHelper_ ? coreHelper_->GetPrinterName() : nullptr;
      if (!printer && commonUIParam_) printer = commonUIParam_->pPrinterName;
      manager->SetPrinterAndModel(printer, GetModelName().GetWide());
      for (const char16_t* name : {u"NTXEnableDisable", u"JXPCL6Version"})
        if (Feature* feature = manager->GetFeature(name)) treeFeatures_.push_back(feature);
    }
    return 1;
  } catch (...) {
    treeFeatures_.clear();
    return 0;
  }
}

int32_t CJXTreeView::SelectOptionIfValid(const char16_t* keyword, int32_t index) {
  if (!coreHelper_) return 5;
  OPTITEM* item = nullptr;
  const int rc = coreHelper_->GetFeatureItem(keyword, &item, -1, 0);
  if (rc != kCoreOk || !item) return rc == kCoreOk ? 3 : rc;
  if (index < 0 || !item->pOptType || index >= item->pOptType->Count || item->Sel == index) return 3;
  return SelectCoreFeatureOptionIndex(coreHelper_, keyword, index, 0);
}

void CJXTreeView::SnapshotSelections() {
  if (!coreHelper_) return;
  const bool ps = PdlType() == PDL_PS;
  auto record = [&](int slot, const char16_t* feature) {
    OPTITEM* item = nullptr;
    if (feature && coreHelper_->GetFeatureItem(feature, &item, -1, 0) == kCoreOk && item) revertSnapshot_[slot] = item->Sel;
  };
  record(kEconomode, ps ? u"JCLEconomode" : u"Economode");
  record(kOhtInterleave, u"OHTInterleave");
  record(kPrintFinish, u"PrintFinish");
  record(kEmulateMargins, u"JXEmulateRavelinMargins");
  record(kSymmetricMargins, u"JXSymmetricMargins");
  record(kBorderLessAutoFit, u"JXBorderLessAutoFit");
  record(kBorderLessPhoto, u"JXBorderLessPhoto");
  record(kCmykInks, u"CMYKInks");
  {
    OPTITEM* item = nullptr;
    if (ps ? GetCoreItemByDMPubID(coreHelper_, DMPUB_COLOR, -1, &item) == kCoreOk
           : coreHelper_->GetFeatureItem(u"ColorMode", &item, -1, 0) == kCoreOk)
      if (item) revertSnapshot_[kColor] = item->Sel;
  }
  record(kOutputBin, OutputBinFeatureOfClass());
  record(kStapling, StaplingFeature());
  record(kRedEye, u"JXRedEyeReduction");
  record(kSmartFocus, u"JXSmartFocus");
  record(kMaximumDetail, u"JXMaximumDetail");
  record(kOptimizeFor, u"JXOptimizeFor");
  // Each restored feature has a slot of its own.
  record(kOutputProfile, u"OutputProfile");
  record(kPunching, u"Punching");
  record(kFolding, FoldingFeature());
  OPTITEM* margins = nullptr;
  if (coreHelper_->GetFeatureItem(u"JXMinimizeMargins", &margins, -1, 0) == kCoreOk && margins) {
    revertSnapshot_[kMinimizeMargins] = margins->Sel;
    minimizeMarginsPresent_ = margins->Sel != 0 ? 1 : 0;
  }
}

int32_t CJXTreeView::RestoreSnapshotSelections(CJXTreeView* source) {
  if (!source || !coreHelper_) return 0;
  const bool ps = PdlType() == PDL_PS;
  const int32_t* s = source->revertSnapshot_;
  int32_t restored = 0;
  auto restore = [&](const char16_t* feature, int slot) {
    if (feature && s[slot] >= 0 && SelectOptionIfValid(feature, s[slot]) == kCoreOk) restored = 1;
  };
  restore(ps ? u"JCLEconomode" : u"Economode", kEconomode);
  restore(u"OHTInterleave", kOhtInterleave);
  restore(u"PrintFinish", kPrintFinish);
  restore(u"JXEmulateRavelinMargins", kEmulateMargins);
  restore(u"JXBorderLessPhoto", kBorderLessPhoto);
  restore(u"JXBorderLessAutoFit", kBorderLessAutoFit);
  restore(u"JXSymmetricMargins", kSymmetricMargins);
  restore(u"CMYKInks", kCmykInks);
  restore(u"OutputProfile", kOutputProfile);
  if (s[kColor] >= 0) {
    OPTITEM* item = nullptr;
    if (GetCoreItemByDMPubID(coreHelper_, DMPUB_COLOR, -1, &item) == kCoreOk && item && item->Sel != s[kColor] &&
        item->pOptType && s[kColor] < item->pOptType->Count &&
        SelectCoreItemByDMPubID(coreHelper_, DMPUB_COLOR, -1, s[kColor]) == kCoreOk)
      restored = 1;
    restore(u"ColorMode", kColor);
  }
  restore(OutputBinFeatureOfClass(), kOutputBin);
  GetOutputBinFaceOrientation();
  restore(StaplingFeature(), kStapling);
  restore(u"Punching", kPunching);
  restore(FoldingFeature(), kFolding);
  restore(u"JXRedEyeReduction", kRedEye);
  restore(u"JXSmartFocus", kSmartFocus);
  restore(u"JXMaximumDetail", kMaximumDetail);
  restore(u"JXOptimizeFor", kOptimizeFor);
  return restored;
}

void CJXTreeView::CaptureTreeSelections() {
  if (!coreHelper_) return;
  const bool ps = PdlType() == PDL_PS;
  size_t slot = 0;
  auto capture = [&](const char16_t* feature) {
    OPTITEM* item = nullptr;
    if (slot < kCaptureSlots && feature && coreHelper_->GetFeatureItem(feature, &item, -1, 0) == kCoreOk && item)
      captureRecord_[slot] = item->Sel;
    ++slot;
  };
  capture(u"PrintQualityGroup");
  capture(u"PrintFinish");
  capture(ps ? u"JCLEconomode" : u"Economode");
  capture(u"OHTInterleave");
  capture(OutputBinFeatureOfClass());
  capture(StaplingFeature());
  for (const char16_t* f : {u"JXEmulateRavelinMargins", u"JXSymmetricMargins", u"JXMinimizeMargins", u"JXPrintPreview",
                            u"StandardPrintQuality", u"PrintQuality", u"JXMaximumDetail", u"JXMorePasses",
                            u"JXZQDGlossEnhancer", u"JXCenterOnPage", u"JXMirrorPrint", u"JXBorderLessPhoto",
                            u"JXQuietPrinting", u"JXBorderLessAutoFit", u"JXAutoDuplexScaling"})
    capture(f);
  capture(PunchingFeature());
  capture(FoldingFeature());
  for (const char16_t* f : {u"FoldInward", u"FoldReverseOpening", u"FoldReverseStackOrder", u"FoldCreaseOnly",
                            u"JXRedEyeReduction", u"JXSmartFocus", u"JXSharpness", u"JXSmoothing", u"JXDigitalFlash",
                            u"JXContrast", u"JXInputColorSpace", u"JXImageShift"})
    capture(f);
  capture(GetProductClass() == 3 ? u"CNOffset" : nullptr);  // ZozuvIZU only
  for (const char16_t* f : {u"JXIntent", u"JXInstalledPrintCartridges", u"JXEmulatedPrinters", u"JXColorMgmtOptions",
                            u"JXZQDPQSettings", u"JXAutoEnhance", u"JXPhotoFix", u"JXPhotoFixLaser", u"JXBestGloss",
                            u"EdgeToEdge_PC", u"JXCMYK", u"JXRGB"})
    capture(f);
  capture(ps ? u"JCLJXDryTime" : u"JXDryTime");
  capture(ps ? u"JCLJXInkVolume" : u"JXInkVolume");
  for (const char16_t* f : {u"JXOverSpray", u"FaceControl", u"RGBColor"}) capture(f);
  capture(ps ? u"JCLJXInkPdlGrayScale" : u"JXInkPdlGrayScale");
  for (const char16_t* f : {u"JXAccountingTabDisplay", u"JXMarginType", u"JXLayoutType", u"JXBorderless",
                            u"JXPrintWithMargins", u"CMYKInks"})
    capture(f);
  capture(ps ? u"JCLJXPrintInGrayScale" : u"JXPrintInGrayScale");
  for (const char16_t* f : {u"JXNeutralGrays", u"JXMaximumDetail", u"JXOptimizeFor", u"JXPosterPrinting",
                            u"JXPosterPrintingOption"})
    capture(f);
  {
    OPTITEM* paper = nullptr;
    if (GetCoreItemByDMPubID(coreHelper_, DMPUB_FORMNAME, -1, &paper) == kCoreOk && paper)
      captureRecord_[slot] = paper->Sel;
    ++slot;
  }
  capture(u"JXUseAutoDuplexUnit");
  capture(u"JXRemoveMarginsBetweenPages");
  // The state list follows the Tintora list node for node.
  TintoraStateNode* state = tintoraStatesHead_;
  for (const TintoraOptionNode* node = tintoraList_.head; node && state; node = node->next, state = state->next)
    state->value = node->chosenIndex;
}

void CJXTreeView::CreateTintoraOptionStateList() {
  for (const TintoraOptionNode* node = tintoraList_.head; node; node = node->next) {
    auto* state = new (std::nothrow) TintoraStateNode();
    if (!state) return;
    state->previous = tintoraStatesTail_;
    if (tintoraStatesTail_) tintoraStatesTail_->next = state;
    else tintoraStatesHead_ = state;
    tintoraStatesTail_ = state;
  }
}

void CJXTreeView::FreeTintoraOptionStateList() {
  while (TintoraStateNode* node = tintoraStatesHead_) {
    tintoraStatesHead_ = node->next;
    delete node;
  }
  tintoraStatesTail_ = nullptr;
}

void CJXTreeView::SnapshotDriverItemSelections(int32_t kind) {
  OEMCUIPPARAM* param = commonUIParam_;
  if (!param || !param->pDrvOptItems) return;
  const size_t count = param->cDrvOptItems;
  if (kind == 1) {
    // The tree may hold more items than at the first snapshot: the array
    // grows with it, and no more entries are written than it holds.
    if (!documentSnapshot_ || documentSnapshotCount_ < count) {
      if (snapshotOwned_ || !documentSnapshot_) {
        if (snapshotOwned_) delete[] documentSnapshot_;
        documentSnapshot_ = new (std::nothrow) int32_t[count + 1]();
        documentSnapshotCount_ = documentSnapshot_ ? count : 0;
        if (!documentSnapshot_) return;
        snapshotOwned_ = 1;
      }
    }
    const size_t n = std::min(count, documentSnapshotCount_);
    for (size_t i = 0; i < n; ++i) documentSnapshot_[i] = param->pDrvOptItems[i].Sel;
    return;
  }
  SnapshotDeviceItems(0);
}

void CJXTreeView::SnapshotDeviceItems(int32_t traysOnly) {
  OEMCUIPPARAM* param = commonUIParam_;
  if (!param || !param->pDrvOptItems) return;
  const size_t count = param->cDrvOptItems;
  if (!deviceSnapshot_ || deviceSnapshotCount_ < count) {
    if (snapshotOwned_ || !deviceSnapshot_) {
      if (snapshotOwned_) delete[] deviceSnapshot_;
      deviceSnapshot_ = new (std::nothrow) int32_t[count + 1]();
      deviceSnapshotCount_ = deviceSnapshot_ ? count : 0;
      if (!deviceSnapshot_) return;
      snapshotOwned_ = 1;
    }
  }
  size_t n = std::min(count, deviceSnapshotCount_);
  if (traysOnly) {
    DWORD trays = 0;
    if (!ReadDword(Printer(), u"JXTrayCount", &trays) || trays == 0) return;
    n = std::min<size_t>(n, trays);
  }
  for (size_t i = 0; i < n; ++i) deviceSnapshot_[i] = param->pDrvOptItems[i].Sel;
}

int32_t CJXTreeView::UpdateDeviceSnapshot() {
  OEMCUIPPARAM* param = commonUIParam_;
  if (!param || !param->pDrvOptItems || !deviceSnapshot_) return 0;
  if (!ReadDword(Printer(), u"JXTrayCount", nullptr)) {
    deviceItemsChanged_ = 0;
    return 1;
  }
  bool changed = false;
  const size_t n = std::min<size_t>(param->cDrvOptItems, deviceSnapshotCount_);
  for (size_t i = 0; i < n; ++i)
    if (deviceSnapshot_[i] != param->pDrvOptItems[i].Sel) {
      deviceSnapshot_[i] = param->pDrvOptItems[i].Sel;
      changed = true;
    }
  deviceItemsChanged_ = changed ? 1 : 0;
  return 1;
}

int32_t CJXTreeView::StoreNotifyDate(HANDLE printer) {
  if (!UpdateDeviceSnapshot() || !deviceItemsChanged_) return 1;
  SYSTEMTIME now{};
  GetSystemTime(&now);
  char text[64];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d:%02d:%02d:%02d", now.wMonth, now.wDay, now.wYear, now.wHour,
                now.wMinute, now.wSecond);
  const u16string value = platform::FromUtf8(text);
  return printer && SetPrinterDataW(printer, const_cast<LPWSTR>(u"NotifyDate"), REG_SZ,
                                    reinterpret_cast<BYTE*>(const_cast<char16_t*>(value.c_str())),
                                    DWORD((value.size() + 1) * 2)) == ERROR_SUCCESS
             ? 1
             : 0;
}

void CJXTreeView::SnapshotDeviceSelectionsAfterInstall() {
  if (Exists(Printer(), u"InstallDate")) SnapshotDeviceItems(0);
}

int32_t CJXTreeView::AutoApplyHiddenSheet(HWND page, HANDLE printer, int32_t finish, JXPrivateDevMode* devmode) {
  HWND sheet = page ? GetParent(page) : nullptr;
  if (!page || !printer || !sheet) return 0;
  auto commit = [&] {
    NMHDR header{};
    header.code = static_cast<UINT>(PSN_KILLACTIVE);
    SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
    header.code = static_cast<UINT>(PSN_APPLY);
    SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
  };
  auto hide = [&] { SetWindowPos(sheet, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW | SWP_NOACTIVATE); };
  DWORD installing = 0;
  if (ReadDword(printer, u"InstallationComplete", &installing) && installing == 1) {
    // The sheet confirms itself with OK once this call has returned (its
    // pages are applied on the way) rather than quitting the thread's
    // message loop: the installer opens the document sheet next on the same
    // thread, and a pending quit would end that sheet unseen.
    hide();
    if (finish) PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    return 1;
  }
  const bool administrator = devmode && IsVelmarProcessing(devmode->Data(), devmode->Size());
  if (!administrator && !updateNowPass_) return 0;
  if (!administrator) {
    // The update-now pass asks the sheet for the settings that suit the new
    // device: it confirms itself with OK (which applies its pages), so its
    // caller is told the settings were taken and stores them.
    hide();
    if (finish) PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    return 1;
  }
  if (finish) commit();
  hide();
  if (finish) SendMessageW(sheet, WM_CLOSE, 0, 0);
  return 1;
}

void CJXTreeView::ApplyUnattendedSheetRule(HWND page, HANDLE printer, int32_t active, JXPrivateDevMode* devmode) {
  AutoApplyHiddenSheet(page, printer, active, devmode);
}

void CJXTreeView::AppendVersionToSheetTitle(HWND page) {
  if (!page || !coreHelper_) return;
  char16_t** names = nullptr;
  int32_t count = 0;
  u16string version;
  if (coreHelper_->EnumOptionDisplayNames(u"JXVersionString", &names, &count, 0) == kCoreOk && names && count > 0 &&
      names[0])
    version = names[0];
  FreePointerArray(reinterpret_cast<void**>(names), count);
  HWND sheet = GetParent(page);
  if (version.empty() || !sheet) return;
  std::u16string title(version.size() + 260, u'\0');
  const int n = GetWindowTextW(sheet, title.data(), int(title.size()));
  title.resize(n > 0 ? size_t(n) : 0);
  const u16string suffix = u"(" + version + u")";
  if (title.find(suffix) != u16string::npos) return;
  const u16string updated = title + u" " + suffix;
  SetWindowTextW(sheet, updated.c_str());
}
