// The administrator's locks on the rows of the simplified Printing Shortcuts
// page ("DMCLockData\Printing"), the Huelight rule of the RGB colour row and
// the duplex held by the managed policy for a defaults editor.
#include <string_view>

#include "foundation/core_ui_helper.h"
#include "foundation/user_printer_settings.h"
#include "foundation/vorla_app_flags.h"
#include "platform/text.h"
#include "settings/preconfig/dmc_store.h"
#include "settings/preconfig/print_policy.h"
#include "ui/features/color_features.h"
#include "ui/features/feature_manager.h"
#include "ui/shortcuts/simplified_tab.h"
#include "win32/user.h"

using std::u16string;

namespace {

constexpr const char16_t* kLockKey = u"DMCLockData\\Printing";

bool Same(std::u16string_view a, std::u16string_view b) { return platform::EqualsNoCase(a, b); }

// 1 locked, 0 another text, -1 the value cannot be read as text.
int LockState(HANDLE printer, const char16_t* name) {
  u16string text;
  if (!printer || !GetPrinterDataExStringAlloc(printer, kLockKey, name, text)) return -1;
  return Same(text, u"Lock") ? 1 : 0;
}

void DisableAndShow(HWND control) {
  EnableWindow(control, FALSE);
  ShowWindow(control, SW_SHOW);
}

}  // namespace

void CJXDocUISUITab::LoadMediaTypeLock() {
  if (LockState(printer_, u"MediaType") == 1) locks_.mediaType = 1;
}

void CJXDocUISUITab::LoadColorLock() {
  if (LockState(printer_, u"PrintColorAsGray") == 1) locks_.color = 1;
  if (LockState(printer_, u"ColorMode") == 1) locks_.color = 1;
}

void CJXDocUISUITab::LoadDuplexLock() {
  if (!engine_ || !(engine_->IsDuplexUnitAvailable() || engine_->IsManualDuplexSupported())) return;
  const int state = LockState(printer_, u"Duplex");
  // Only this reader clears its flag: another text unlocks.
  if (state >= 0) locks_.duplex = state;
}

void CJXDocUISUITab::LoadInputSourceLocks() {
  if (LockState(printer_, u"InputBin") == 1) locks_.inputSource = 1;
  if (LockState(printer_, u"MediaType") == 1) locks_.mediaType = 1;
  if (engine_) locks_.printQuality = engine_->ApplyDMCEconomodeLock(printer_) ? 1 : 0;
}

void CJXDocUISUITab::ApplyEntryLocks(bool userShortcut) {
  for (int i = 0; currentShortcut_.features && i < currentShortcut_.featureCount; ++i) {
    DocFeatureRecord* row = currentShortcut_.features[i];
    if (!row) continue;
    HWND control = Control(row->controlId);
    HWND label = Control(row->labelId);
    const u16string name = row->name;
    if (control && label) {
      EnableWindow(control, userShortcut || !Same(row->lockText, u"True") ? TRUE : FALSE);
      if (name == u"MediaType" && locks_.mediaType) DisableAndShow(control);
    }
    if (name == u"PrintQualityGroup" && locks_.printQuality) DisableAndShow(control);
    if (name == keywords_.grayscale && locks_.color) DisableAndShow(control);
    if (name == u"Duplex") {
      if (locks_.duplex) DisableAndShow(control);
      if (engine_ && engine_->managedPolicies().duplexApplied) {
        managedDuplexControl_ = control;
        EnableWindow(control, FALSE);
      }
    }
    if (name == u"InputBin" || name == u"InputSlot") {
      LoadInputSourceLocks();
      if (locks_.inputSource) DisableAndShow(control);
    }
    if (name == u"PagesPerSheet") {
      // A held page layout takes back what the first step enabled.
      if (engine_ && engine_->pageLayoutLockCount >= 1) ShowPagesPerSheet(row);
      if (locks_.pagesPerSheet) {
        DisableAndShow(control);
        DisableAndShow(label);
      }
    }
    if (engine_ && Same(name, u"PrintQualityGroup") && engine_->GetColorQualityLabel(1) &&
        CurrentOption(keywords_.grayscale.c_str()) == u"Mono")
      EnableWindow(control, FALSE);
    if (Same(name, u"RGBColor") && control && engine_)
      ApplyHuelightState(engine_->GetFeatureManagerFactory(), row, control);
  }
}

bool CJXDocUISUITab::IsDuplexLockedByPolicy(HANDLE printer) {
  PrintPolicyHelper policies(printer);
  if (!policies.Initialize(printer)) return false;
  DWORD allowUserDefaults = 0, managedDuplex = 0;
  if (policies.store()) policies.store()->ReadDword(u"AllowUserDefaults", allowUserDefaults);
  policies.GetPolicyDword(u"ManagedDuplex", &managedDuplex);
  CVorlaAppFlags* flags = GetAppFlags();
  if (!flags || flags->hostBaseName.empty()) return false;
  // The host's name is its own word about itself: this keeps the usual
  // defaults editors from changing a managed duplex, it guards nothing.
  const u16string host = platform::FromUtf8(flags->hostBaseName);
  bool editor = false;
  for (const char16_t* name : {u"Explorer.exe", u"mmc.exe", u"rundll32.exe"}) editor = editor || Same(host, name);
  return allowUserDefaults == 0 && managedDuplex != 0 && editor;
}

int CJXDocUISUITab::ApplyHuelightState(FeatureManagerFactory* factory, DocFeatureRecord* row, HWND control) {
  JXPrivateDevMode* settings = Settings();
  if (!factory || !row || !control || !settings) return 0;
  FeatureManager* manager = factory->GetFeatureManager(int32_t(settings->View().U32(JXOffset::PdlType)));
  auto* huelight = manager ? dynamic_cast<HuelightFeature*>(manager->GetFeature(u"JXHuelight")) : nullptr;
  if (!huelight) return 0;
  const bool on = huelight->IsChecked() != 0;
  EnableWindow(control, on ? FALSE : TRUE);
  const std::u16string_view text = on ? u"True" : u"False";
  text.copy(row->lockText, 255);
  row->lockText[text.size()] = 0;
  return 1;
}
