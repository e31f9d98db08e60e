// The ink settings dialog: three sliders whose stops are the options of the
// dry-time, saturation and black-ink-spread features (the JCL keywords on a
// PostScript queue), in GPD order.
#include "ui/jobstorage/ink_settings_dialog.h"

#include <string>

#include "foundation/byte_codec.h"
#include "foundation/core_ui_helper.h"
#include "foundation/driver_files.h"
#include "foundation/feature_list.h"
#include "foundation/jx_common.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "ui/tabs/doc_tab_page.h"
#include "ui/tabs/finishing_tab.h"
#include "win32/gdi.h"
#include "win32/user.h"

#include "option_dialog_helpers.h"

namespace {

// Slot order: dry time, saturation, ink spread.
enum Slot { kDry = 0, kSat, kSpread };
constexpr int32_t kResetPositions[3] = {0, 2, 2};

// The open dialog's object and page context (one dialog at a time).
CJXInkSettingsDlg* g_dialog = nullptr;
PageContext* g_context = nullptr;

const char16_t* Keyword(int slot, bool postScript) {
  static const char16_t* const kPlain[3] = {u"DryTime", u"Saturation", u"BlackInkSpread"};
  static const char16_t* const kJcl[3] = {u"JCLDryTime", u"JCLSaturation", u"JCLBlackInkSpread"};
  return postScript ? kJcl[slot] : kPlain[slot];
}

int SliderId(int slot) {
  return slot == kDry ? CJXInkSettingsDlg::kDryTime
                      : slot == kSat ? CJXInkSettingsDlg::kSaturation : CJXInkSettingsDlg::kInkSpread;
}

HWND GroupBox(HWND dialog, int slot) {
  if (slot == kDry) return GetDlgItem(dialog, CJXInkSettingsDlg::kDryTimeGroup);
  if (slot == kSpread) return GetDlgItem(dialog, CJXInkSettingsDlg::kInkSpreadGroup);
  // The saturation group box carries the id -1.
  return option_dialogs::UnnamedControl(dialog);
}

IJXCoreUIHelper* Core(PageContext* context) {
  return context && context->treeView ? context->treeView->coreHelper() : nullptr;
}

bool IsText(const void* p) { return reinterpret_cast<uintptr_t>(p) >= 0x10000; }

}  // namespace

void CJXInkSettingsDlg::InitFromFeatures(HWND dialog, PageContext* context) {
  window = dialog;
  IJXCoreUIHelper* core = Core(context);
  const bool ps = CJXDocTabPage::PostScript(context);
  int32_t* positions[3] = {&dryTime, &saturation, &inkSpread};
  int32_t* highest[3] = {&dryTimeMax, &saturationMax, &inkSpreadMax};
  presentFeatures = 0;
  for (int slot = 0; slot < 3; ++slot) {
    *positions[slot] = 0;
    *highest[slot] = 0;
    present_[slot] = false;
    HWND slider = GetDlgItem(dialog, SliderId(slot)), group = GroupBox(dialog, slot);
    OPTITEM* item = nullptr;
    if (!core || core->GetFeatureItem(Keyword(slot, ps), &item, -1, 0) != kCoreOk || !item) {
      for (HWND w : {slider, group}) {
        EnableWindow(w, FALSE);
        ShowWindow(w, SW_HIDE);
      }
      continue;
    }
    present_[slot] = true;
    ++presentFeatures;
    const int32_t count = item->pOptType ? item->pOptType->Count : 0;
    *highest[slot] = count > 0 ? count - 1 : 0;
    *positions[slot] = item->Sel >= 0 ? item->Sel : 0;
    SetWindowTextW(group, IsText(item->pName) && item->pName[0] ? item->pName : Keyword(slot, ps));
  }

  HMODULE module = context && context->treeView ? context->treeView->resourceModule() : nullptr;
  auto text = [&](HWND w, UINT id, const char16_t* builtIn) {
    char16_t loaded[256] = {};
    SetWindowTextW(w, LoadStringForUILanguage(module, id, loaded, 256) > 0 ? loaded : builtIn);
  };
  text(dialog, 7282, u"Ink Settings");
  SetWindowTextW(GetDlgItem(dialog, IDOK), u"Ok");
  text(GetDlgItem(dialog, IDCANCEL), 850, u"Cancel");
  text(GetDlgItem(dialog, kReset), 6255, u"Reset");
  text(GetDlgItem(dialog, kHelp), 797, u"Help");

  HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dialog, GWLP_HINSTANCE));
  for (int slot = 0; slot < 3; ++slot) {
    HWND slider = GetDlgItem(dialog, SliderId(slot));
    SendMessageW(slider, TBM_SETRANGE, TRUE, MAKELPARAM(0, *highest[slot]));
    SendMessageW(slider, TBM_SETPOS, TRUE, *positions[slot]);
    if (!present_[slot] || *highest[slot] <= 0) continue;
    char16_t** names = nullptr;
    int32_t n = 0;
    CJXCommon owner;
    if (owner.featureList().GetOptionDisplayNames(core, this, Keyword(slot, ps), &names, &n) != kCoreOk || !names)
      continue;
    RECT r{};
    GetWindowRect(slider, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    const int width = r.right - r.left;
    const int step = n > 1 ? (width - 20) / (n - 1) : 0;
    for (int32_t i = 0; i < n; ++i) {
      HWND label = CreateWindowExW(0, u"STATIC", names[i] ? names[i] : u"", WS_CHILD | WS_VISIBLE | SS_LEFT,
                                   r.left + 5 + int(i) * step, r.top + 35, width, 16, dialog, nullptr, instance,
                                   nullptr);
      if (label && font) SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    FreePointerArray(reinterpret_cast<void**>(names), n);
  }
}

void CJXInkSettingsDlg::ApplyInkSettings(PageContext* context) {
  IJXCoreUIHelper* core = Core(context);
  if (!core) return;
  const bool ps = CJXDocTabPage::PostScript(context);
  core->SetOptionByIndex(Keyword(kSat, ps), saturation, -1, 1);
  core->SetOptionByIndex(Keyword(kDry, ps), dryTime, -1, 1);
  core->SetOptionByIndex(Keyword(kSpread, ps), inkSpread, -1, 1);
}

INT_PTR CALLBACK CJXInkSettingsDlg::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!g_dialog) return FALSE;
  CJXInkSettingsDlg& self = *g_dialog;
  if (message == WM_INITDIALOG) {
    g_context = reinterpret_cast<PageContext*>(lParam);
    self.InitFromFeatures(dialog, g_context);
    return TRUE;
  }
  if (message == WM_CLOSE) {
    EndDialog(dialog, 2);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case kReset:
      self.dryTime = kResetPositions[kDry];
      self.saturation = kResetPositions[kSat];
      self.inkSpread = kResetPositions[kSpread];
      SendMessageW(GetDlgItem(dialog, kDryTime), TBM_SETPOS, TRUE, self.dryTime);
      SendMessageW(GetDlgItem(dialog, kSaturation), TBM_SETPOS, TRUE, self.saturation);
      SendMessageW(GetDlgItem(dialog, kInkSpread), TBM_SETPOS, TRUE, self.inkSpread);
      return TRUE;
    case IDOK: {
      int32_t* positions[3] = {&self.dryTime, &self.saturation, &self.inkSpread};
      for (int slot = 0; slot < 3; ++slot) {
        *positions[slot] = int32_t(SendMessageW(GetDlgItem(dialog, SliderId(slot)), TBM_GETPOS, 0, 0));
        // Only a feature the queue has can be away from its reset position.
        if (self.present_[slot] && *positions[slot] != kResetPositions[slot]) self.changed = 1;
      }
      EndDialog(dialog, 1);
      return TRUE;
    }
    case IDCANCEL:
      EndDialog(dialog, 2);
      return TRUE;
    case kHelp:
      if (g_context && g_context->ui && g_context->treeView) {
        const std::u16string path = g_context->treeView->workingSettings().View().Text(finishing_fields::kHelpPath, 256);
        ShowContextHelp(GetDlgItem(dialog, kHelp), 15830, path.c_str());
      }
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR RunInkSettingsDialog(CJXInkSettingsDlg& dialog, HMODULE templates, HWND owner, PageContext* context,
                             int templateId) {
  IJXCoreUIHelper* core = Core(context);
  if (!core) return 2;
  const bool ps = CJXDocTabPage::PostScript(context);
  bool any = false;
  for (int slot = 0; slot < 3 && !any; ++slot) {
    OPTITEM* item = nullptr;
    any = core->GetFeatureItem(Keyword(slot, ps), &item, -1, 0) == kCoreOk && item;
  }
  // Without any of the three features nothing opens.
  if (!any) return 2;
  g_dialog = &dialog;
  const INT_PTR result = DialogBoxParamW(templates, MAKEINTRESOURCEW(templateId), owner, CJXInkSettingsDlg::DialogProc,
                                         reinterpret_cast<LPARAM>(context));
  g_dialog = nullptr;
  g_context = nullptr;
  dialog.window = nullptr;
  if (result != 1) return 2;
  dialog.ApplyInkSettings(context);
  return 1;
}
