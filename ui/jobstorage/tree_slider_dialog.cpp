// The Advanced tree's slider dialog: one trackbar over the options of a GPD
// feature. The tree view keeps the option index last chosen here for each of
// its three slider features and compares with it to tell the page whether
// it changed.
#include "ui/jobstorage/tree_slider_dialog.h"

#include <cstring>
#include <string>

#include "foundation/byte_codec.h"
#include "foundation/core_ui_helper.h"
#include "foundation/html_help.h"
#include "platform/text.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/settings_fields.h"
#include "ui/tabs/finishing_tab.h"
#include "win32/prsht.h"
#include "win32/system.h"
#include "win32/user.h"

namespace {

// The tree-view index a slider feature keeps (dry time 0, ink volume 1,
// overspray 2), -1 for any other feature.
int SliderSlot(const char16_t* feature) {
  if (!feature) return -1;
  static const struct {
    const char16_t* name;
    int slot;
  } kSlots[] = {{u"JXDryTime", 0},   {u"JCLJXDryTime", 0}, {u"JXInkVolume", 1},
                {u"JCLJXInkVolume", 1}, {u"JXOverSpray", 2}};
  for (const auto& s : kSlots)
    if (platform::EqualsNoCase(feature, s.name)) return s.slot;
  return -1;
}

bool IsText(const void* p) { return reinterpret_cast<uintptr_t>(p) >= 0x10000; }

// F1 or the context menu on a control: its pop-up help from the help file
// the settings name; the slider's controls all carry the feature's help
// index (-1 without the feature).
void ShowSliderHelp(HWND dialog, SliderRequest* request, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND control = nullptr;
  if (message == WM_HELP) {
    const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
    control = info ? static_cast<HWND>(info->hItemHandle) : nullptr;
  } else {
    control = reinterpret_cast<HWND>(wParam);
    if (control == dialog) {
      POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ScreenToClient(dialog, &at);
      control = ChildWindowFromPoint(dialog, at);
    }
    if (!control || control == dialog || !IsWindowVisible(control)) return;
  }
  if (!control) return;
  int32_t help = -1;
  CJXTreeView* tree = request ? request->treeView : nullptr;
  if (tree && request->feature)
    tree->SyncControlWithFeature(0, request->feature, nullptr, nullptr, nullptr, 6, 0, 0, &help);
  HelpTopicRow table[] = {{CTreeviewSliderDlg::kGroupBox, help}, {CTreeviewSliderDlg::kLessLabel, help},
                          {CTreeviewSliderDlg::kMoreLabel, help}, {CTreeviewSliderDlg::kSlider, help}, {0, 0}};
  const std::u16string path =
      tree ? tree->workingSettings().View().Text(finishing_fields::kHelpPath, 256) : std::u16string();
  CurrentHtmlHelpViewer().HtmlHelp(control, path.c_str(),
                                   message == WM_HELP ? HH_TP_HELP_WM_HELP : HH_TP_HELP_CONTEXTMENU,
                                   reinterpret_cast<DWORD_PTR>(table));
}

}  // namespace

int32_t FindKeywordIndex(char16_t* const* keywords, int32_t count, const char16_t* keyword) {
  if (!keywords || !keyword) return 0;
  for (int32_t i = 0; i < count; ++i)
    if (keywords[i] && std::u16string_view(keywords[i]) == keyword) return i;
  return 0;
}

CTreeviewSliderDlg::~CTreeviewSliderDlg() { FreeKeywords(); }

void CTreeviewSliderDlg::FreeKeywords() {
  if (keywords_) FreePointerArray(reinterpret_cast<void**>(keywords_), keywordCount_);
  keywords_ = nullptr;
  keywordCount_ = 0;
}

void CTreeviewSliderDlg::InitFromFeature(SliderRequest* request) {
  CJXTreeView* tree = request ? request->treeView : nullptr;
  IJXCoreUIHelper* core = tree ? tree->coreHelper() : nullptr;
  const char16_t* feature = request ? request->feature : nullptr;
  HWND group = GetDlgItem(window_, kGroupBox);
  if (tree && !resourceModule()) SetResourceModule(tree->resourceModule());

  OPTITEM* item = nullptr;
  if (core && feature && core->GetFeatureItem(feature, &item, -1, 0) == kCoreOk && item && IsText(item->pName) &&
      item->pName[0]) {
    SetWindowTextW(window_, item->pName);
    SetWindowTextW(group, item->pName);
  }
  SetResourceText(849, GetDlgItem(window_, IDOK), u"OK");
  SetResourceText(850, GetDlgItem(window_, IDCANCEL), u"Cancel");

  FreeKeywords();
  slider_ = JXTrackbarDescription();
  if (!core || !feature) return;
  int32_t count = 0;
  if (featureList().GetOptionKeywords(core, this, feature, &keywords_, &count, 0) != kCoreOk || !keywords_) {
    keywords_ = nullptr;
    count = 0;
  }
  keywordCount_ = count;
  if (count == 0) return;

  int32_t pdl = static_cast<int32_t>(tree->workingSettings().View().U32(treefield::kPdlType));
  if (pdl == 0) pdl = tree->cachedPdlType();
  const bool postScript = pdl == PDL_PS;
  auto label = [&](int id, int32_t index) {
    if (index < 0 || index >= count || !keywords_[index]) return;
    char16_t* shown = nullptr;
    if (GetFeatureOptionValue(core, feature, keywords_[index], &shown) == kCoreOk && shown && shown[0])
      SetWindowTextW(GetDlgItem(window_, id), shown);
    delete[] reinterpret_cast<BYTE*>(shown);
  };
  label(kLessLabel, 0);
  label(kMoreLabel, postScript ? count - 2 : count - 1);

  int position = 1;
  char16_t* current = nullptr;
  if (core->GetOption(feature, &current, -1, 0) == kCoreOk && current)
    position = FindKeywordIndex(keywords_, count, current) + 1;
  delete[] reinterpret_cast<BYTE*>(current);

  slider_.placeholder = GetDlgItem(window_, kSlider);
  slider_.controlId = kSlider;
  slider_.minimum = 1;
  slider_.maximum = postScript ? count - 1 : count;
  slider_.position = position;
  slider_.pageSize = 1;
  slider_.insertAfter = group;
  CreateTrackbarControl(window_, &slider_);
}

void CTreeviewSliderDlg::NotifyChange(SliderRequest* request, PCPSUICBPARAM notification) {
  HWND page = notification ? notification->hDlg : nullptr;
  if (!page) return;
  const int slot = request ? SliderSlot(request->feature) : -1;
  const bool changed =
      slot >= 0 && request->treeView && slider_.position - 1 != request->treeView->SliderIndex(slot);
  SendMessageW(GetParent(page), changed ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(page), 0);
}

void CTreeviewSliderDlg::ApplySelection(SliderRequest* request) {
  if (!request || !request->treeView || !request->feature) return;
  const int32_t index = slider_.position - 1;
  // Without options there is nothing to select.
  if (index < 0 || index >= keywordCount_ || !keywords_ || !keywords_[index]) return;
  const int slot = SliderSlot(request->feature);
  if (slot >= 0) request->treeView->SliderIndex(slot) = index;
  if (IJXCoreUIHelper* core = request->treeView->coreHelper()) core->SetOption(request->feature, keywords_[index], 1);
}

INT_PTR CALLBACK CTreeviewSliderDlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* request = reinterpret_cast<SliderRequest*>(GetWindowLongPtrW(window, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      auto* given = reinterpret_cast<SliderRequest*>(lParam);
      // Without its object or its page the dialog stays as its template.
      if (!given || !given->dialog || !given->notification) return TRUE;
      given->dialog->window_ = window;
      given->dialog->InitFromFeature(given);
      SetWindowLongPtrW(window, DWLP_USER, lParam);
      if (LOBYTE(LOWORD(GetVersion())) < 6)
        SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
      return TRUE;
    }
    case WM_HSCROLL:
      if (request && request->dialog && request->dialog->slider_.window)
        request->dialog->slider_.position =
            static_cast<int>(SendMessageW(request->dialog->slider_.window, TBM_GETPOS, 0, 0));
      return TRUE;
    case WM_COMMAND:
      if (!request || !request->dialog) return FALSE;
      if (LOWORD(wParam) == IDOK) {
        request->dialog->NotifyChange(request, request->notification);
        request->dialog->ApplySelection(request);
        EndDialog(window, 1);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(window, 2);
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      EndDialog(window, 2);
      return TRUE;
    case WM_HELP:
    case WM_CONTEXTMENU:
      if (!request) return FALSE;
      ShowSliderHelp(window, request, message, wParam, lParam);
      return TRUE;
    default:
      return FALSE;
  }
}
