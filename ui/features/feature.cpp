// The feature framework: dispatch, observers, tree and tab controls, and the
// handlers shared by the features shown on the driver's tabs.
#include "ui/features/feature.h"

#include <string>

#include "foundation/html_help.h"
#include "ui/features/jx_tree_view.h"
#include "win32/user.h"

namespace {

thread_local std::string t_diagnostic;

// A failed check: the diagnostic is kept for the caller, the code returned.
HRESULT Fail(HRESULT code, const char* diagnostic) {
  t_diagnostic = diagnostic;
  return code;
}

constexpr int32_t kPsnApply = -202;
constexpr int32_t kPsnSetActive = -200;
constexpr int kBnClicked = 0;
constexpr int kCbnSelChange = 1;

}  // namespace

const std::string& LastFeatureDiagnostic() { return t_diagnostic; }
void NoteFeatureDiagnostic(const char* text) { t_diagnostic = text ? text : ""; }

// ---- observers ----

HRESULT FeatureObservee::Attach(Feature* observer) {
  if (!observer) return E_INVALIDARG;
  observers_[observer->GetNameString()] = observer;
  return 0;
}

Feature* FeatureObservee::Find(const std::u16string& name) {
  if (name.empty()) return nullptr;
  auto it = observers_.find(name);
  return it == observers_.end() ? nullptr : it->second;
}

// ---- Feature ----

Feature::~Feature() {
  delete control_;
  delete model_;
  observers_.clear();
}

HRESULT Feature::HandleNotification(NOTIFICATION* n) {
  if (!n) return E_INVALIDARG;
  t_diagnostic.clear();
  HRESULT result = E_NOTIMPL;
  switch (n->message) {
    case FMSG_DEVICE_TREE_APPLY: result = OnApplyNow(n); break;
    case FMSG_NOTIFY:
      if (n->wParam == kPsnApply) result = OnApplyNow(n);
      else if (n->wParam == kPsnSetActive) result = OnSetActive(n);
      else result = 0;
      break;
    case FMSG_HELP:
    case FMSG_CONTEXTMENU: result = OnHelp(n); break;
    case FMSG_REINITIALIZE: result = OnReinitialize(n); break;
    case FMSG_INITIALIZE_DOCUMENT_TREE:
    case FMSG_INITIALIZE_DEVICE_TREE:
    case FMSG_INITDIALOG: result = OnInitialization(n); break;
    case FMSG_LOAD_SETTINGS: result = OnLoadSettings(n); break;
    case FMSG_COMMAND: result = OnCommand(n); break;
    default: break;
  }
  n->sender = this;
  // The user cancelled: nobody else reacts.
  if (result == E_ABORT) return result;
  return NotifyObservers(n);
}

HRESULT Feature::NotifyObservers(NOTIFICATION* n) {
  HRESULT last = 0;
  for (auto& [name, observer] : observers_) {
    if (!observer) continue;
    HRESULT r = observer->Update(n);
    if (r != 0) last = r;
  }
  return last;
}

HRESULT Feature::AttachFeatureControl(FeatureControl* control) {
  if (!control) return Fail(E_INVALIDARG, "Feature::AttachFeatureControl - oControl is NULL.");
  if (control_ != control) delete control_;
  control_ = control;
  return 0;
}

HRESULT Feature::AttachFeatureModel(FeatureModel* model) {
  if (!model) return 1;
  if (model_ != model) delete model_;
  model_ = model;
  return 0;
}

HRESULT Feature::SetHelpContext(const char16_t* context) {
  if (!context) return 1;
  helpContext_ = context;
  return 0;
}

// ---- TreeviewFeature ----

HRESULT TreeviewFeature::CreateFeatureControl() {
  if (!control_) control_ = new (std::nothrow) TreeviewFeatureControl(item_);
  else if (auto* tree = dynamic_cast<TreeviewFeatureControl*>(control_)) tree->SetItem(item_);
  return control_ ? 0 : E_OUTOFMEMORY;
}

int TreeviewFeature::getFeature(CJXTreeView* treeView) {
  if (!treeView || !treeView->coreHelper()) {
    Fail(0, "TreeviewFeature::getFeature - bad arguments");
    return 0;
  }
  if (item_) return 1;
  OPTITEM* item = nullptr;
  if (treeView->coreHelper()->GetFeatureItem(GetName(), &item, -1, 0) != kCoreOk || !item) {
    Fail(0, "Could not find the feature");
    return 0;
  }
  item_ = item;
  return 1;
}

HRESULT TreeviewFeature::updateFeature(CJXTreeView* treeView, const char16_t* option) {
  if (!option || !*option)
    return Fail(E_FAIL,
                "TreeviewFeature::updateFeature - invalid option name... length is less than or equal to zero.");
  if (!treeView || !treeView->coreHelper())
    return Fail(E_FAIL, "TreeviewFeature::updateFeature - notification is not valid.");
  return treeView->coreHelper()->SetOption(GetName(), option, GetUIMode()) == kCoreOk ? 0 : E_FAIL;
}

HRESULT TreeviewFeature::updateFeatureByIndex(CJXTreeView* treeView, int32_t index) {
  if (index < 0)
    return Fail(E_FAIL, "TreeviewFeature::updateFeature - invalid option_index... value is less than zero.");
  if (!treeView || !treeView->coreHelper())
    return Fail(E_FAIL, "TreeviewFeature::updateFeature - notification is not valid.");
  return treeView->coreHelper()->SetOptionByIndex(GetName(), index, -1, GetUIMode()) == kCoreOk ? 0 : E_FAIL;
}

// ---- PropertyPageFeature ----

HRESULT PropertyPageFeature::OnInitialization(NOTIFICATION* n) {
  if (!n) return Fail(E_INVALIDARG, "Feature::Onitialization failed in PropertyPageFeature::OnInitialization");
  if (!n->treeView || !control_)
    return Fail(E_INVALIDARG,
                "PropertyPageFeature::OnInitialization - notification struct contained invalid information.");
  return 0;
}

HRESULT PropertyPageFeature::OnApplyNow(NOTIFICATION* n) {
  if (!n) return Fail(E_INVALIDARG, "Feature::OnApplyNow failed in PropertyPageFeature::OnApplyNow");
  if (!n->treeView || !control_)
    return Fail(E_INVALIDARG, "PropertyPageFeature::OnApplyNow - notification struct contained invalid information.");
  return ApplySettings(n);
}

HRESULT PropertyPageFeature::OnSetActive(NOTIFICATION* n) {
  if (!n || !n->treeView)
    return Fail(E_INVALIDARG, "PropertyPageFeature::OnSetActive - notification struct contained invalid information.");
  return 0;
}

HRESULT PropertyPageFeature::validateEventIsForThisFeature(NOTIFICATION* n) {
  if (!n->controlWindow && !n->controlId)
    return Fail(E_INVALIDARG, "PropertyPageFeature::validateEventIsForThisFeature - failed with invalid arguments.");
  if (PropertyPageFeatureControl* page = pageControl()) {
    if (page->GetControlWindow() != n->controlWindow && page->GetDialogItemId() != n->controlId)
      return Fail(E_NOTIMPL,
                  "PropertyPageFeature::validateEventIsForThisFeature - event called with a different control "
                  "information.");
  }
  return 0;
}

HRESULT PropertyPageFeature::OnCommand(NOTIFICATION* n) {
  if (!n || !n->treeView || !n->controlId || !n->controlWindow || !control_)
    return Fail(E_INVALIDARG, "PropertyPageFeature::OnCommand - notification struct contained invalid information.");
  HRESULT r = validateEventIsForThisFeature(n);
  if (r == E_NOTIMPL)
    return Fail(E_NOTIMPL,
                "PropertyPageFeature::OnCommand - Notification->message (BN_CLICKED) is not handled by this feature.");
  if (r != 0) return r;
  const int code = (static_cast<uint32_t>(n->wParam) >> 16) & 0xFFFF;
  if (code == kBnClicked) return OnButtonClicked(n);
  if (code == kCbnSelChange) return OnSelChange(n);
  return E_NOTIMPL;
}

const std::u16string& PropertyPageFeature::GetHelpTopic(int32_t helpId) {
  std::string digits = std::to_string(helpId) + ".html";
  helpTopic_.assign(digits.begin(), digits.end());
  return helpTopic_;
}

HRESULT PropertyPageFeature::OnHelp(NOTIFICATION* n) {
  if (!n) return E_INVALIDARG;
  PropertyPageFeatureControl* page = pageControl();
  if (!page) return 1;
  // The event must be about this feature's control.
  if (!n->controlId || n->controlId != page->GetDialogItemId()) {
    if (n->controlWindow != page->GetControlWindow()) return 1;
  }
  if (!helpContext_) return 1;
  const std::u16string& topic = GetHelpTopic(GetHelpID());
  if (topic == u"0.html") return 0;
  return ShowHtmlHelpTopic(helpContext_, n->controlWindow, topic.c_str()) == 1 ? 0 : 1;
}

HRESULT PropertyPageFeature::updateFeature(CJXTreeView* treeView, const char16_t* option) {
  if (!treeView || !option || !*option) return E_FAIL;
  if (TreeviewFeature::updateFeature(treeView, option) != 0)
    return Fail(E_FAIL, "PropertyPageFeature::updateFeature - Failed.");
  if (!control_) return E_FAIL;
  return updateControl(treeView);
}

HRESULT PropertyPageFeature::updateFeatureByIndex(CJXTreeView* treeView, int32_t index) {
  if (!treeView || index < 0) return E_FAIL;
  if (TreeviewFeature::updateFeatureByIndex(treeView, index) != 0)
    return Fail(E_FAIL, "PropertyPageFeature::updateFeature - Failed.");
  if (!control_) return E_FAIL;
  return updateControl(treeView);
}

HRESULT PropertyPageFeature::updateControl(CJXTreeView* treeView) {
  PropertyPageFeatureControl* page = pageControl();
  if (!treeView || !page) return E_FAIL;
  // Shown as a combo box: a check box keeps its state.
  int32_t help = -1;
  int status = treeView->SyncControlWithFeature(0, GetName(), page->GetControlWindow(), nullptr, nullptr, 2, 0, 0,
                                                &help);
  return status == 0 ? 0 : E_FAIL;
}

// ---- wrappers ----

HRESULT ButtonFeature::OnInitialization(NOTIFICATION* n) {
  HRESULT r = PropertyPageFeature::OnInitialization(n);
  if (r != 0) return Fail(r, "PropertyPageFeature::OnInitialization failed in ButtonFeature::OnInitialization.");
  return 0;
}

HRESULT ButtonFeature::OnSetActive(NOTIFICATION* n) {
  HRESULT r = PropertyPageFeature::OnSetActive(n);
  if (r != 0) return Fail(r, "PropertyPageFeature::OnSetActive failed in ButtonFeature::OnInitialization.");
  return 0;
}

HRESULT ButtonFeature::OnButtonClicked(NOTIFICATION* n) {
  if (!n || !n->controlId || !n->controlWindow)
    return Fail(E_INVALIDARG, "ButtonFeature::OnButtonClicked - invalid argument(s).");
  return 0;
}

int32_t BooleanFeature::IsChecked() {
  auto* box = dynamic_cast<CheckboxFeatureControl*>(control_);
  return box ? box->GetCheck() : 0;
}

HRESULT ComboBoxFeature::OnInitialization(NOTIFICATION* n) {
  HRESULT r = PropertyPageFeature::OnInitialization(n);
  if (r != 0) return Fail(r, "PropertyPageFeature::OnInitialization failed in ComboBoxFeature::OnInitialization.");
  return 0;
}

HRESULT ComboBoxFeature::OnSetActive(NOTIFICATION* n) {
  HRESULT r = PropertyPageFeature::OnSetActive(n);
  if (r != 0) return Fail(r, "PropertyPageFeature::OnSetActive failed in ComboBoxFeature::OnSetActive.");
  return 0;
}

HRESULT ComboBoxFeature::OnApplyNow(NOTIFICATION* n) {
  HRESULT r = PropertyPageFeature::OnApplyNow(n);
  if (r != 0) return Fail(r, "PropertyPageFeature::OnApplyNow failed in ComboBoxFeature::OnApplyNow.");
  return 0;
}

HRESULT ComboBoxFeature::OnSelChange(NOTIFICATION*) {
  return Fail(E_NOTIMPL, "PropertyPageFeature::OnSelChange failed in ComboBoxFeature::OnSelChange.");
}

// ---- tree controls ----

HRESULT TreeviewFeatureControl::Hide() {
  if (!item_) return E_FAIL;
  item_->Flags |= OPTIF_HIDE;
  return 0;
}
HRESULT TreeviewFeatureControl::Show() {
  if (!item_) return E_FAIL;
  item_->Flags &= ~static_cast<DWORD>(OPTIF_HIDE);
  return 0;
}
HRESULT TreeviewFeatureControl::Enable() {
  if (!item_) return E_FAIL;
  item_->Flags &= ~static_cast<DWORD>(OPTIF_DISABLED);
  return 0;
}
HRESULT TreeviewFeatureControl::Disable() {
  if (!item_) return E_FAIL;
  item_->Flags |= OPTIF_DISABLED;
  return 0;
}
std::u16string TreeviewFeatureControl::GetText() {
  if (!item_ || reinterpret_cast<uintptr_t>(item_->pName) < 0x10000) return {};
  return item_->pName;
}
HRESULT TreeviewFeatureControl::IsDisabled() {
  if (!item_) return E_FAIL;
  return (item_->Flags & OPTIF_DISABLED) ? 1 : 0;
}
HRESULT TreeviewFeatureControl::IsVisible() {
  if (!item_) return E_FAIL;
  return (item_->Flags & OPTIF_HIDE) ? 0 : 1;
}

// ---- dialog controls ----

HWND PropertyPageFeatureControl::GetControlWindow() {
  if (!control_ && dialog_) control_ = GetDlgItem(dialog_, controlId_);
  return control_;
}

HWND PropertyPageFeatureControl::GetDialogWindow() {
  if (!dialog_ && control_) dialog_ = GetParent(control_);
  return dialog_;
}

bool PropertyPageFeatureControl::SetDialogWindow(HWND dialog) {
  dialog_ = dialog;
  return dialog != nullptr;
}

HRESULT PropertyPageFeatureControl::Hide() {
  HWND w = GetControlWindow();
  if (!w) return E_FAIL;
  ShowWindow(w, SW_HIDE);
  return 0;
}
HRESULT PropertyPageFeatureControl::Show() {
  HWND w = GetControlWindow();
  if (!w) return E_FAIL;
  ShowWindow(w, SW_SHOW);
  return 0;
}
HRESULT PropertyPageFeatureControl::Enable() {
  HWND w = GetControlWindow();
  if (!w) return E_FAIL;
  EnableWindow(w, TRUE);
  return 0;
}
// Disabling disables the window (the tabs rely on the state they ask for).
HRESULT PropertyPageFeatureControl::Disable() {
  HWND w = GetControlWindow();
  if (!w) return E_FAIL;
  EnableWindow(w, FALSE);
  return 0;
}
HRESULT PropertyPageFeatureControl::IsDisabled() {
  HWND w = GetControlWindow();
  if (!w) return E_FAIL;
  return (GetWindowLongW(w, GWL_STYLE) & WS_DISABLED) ? 1 : 0;
}
HRESULT PropertyPageFeatureControl::IsVisible() {
  HWND w = GetControlWindow();
  if (!w) return E_FAIL;
  return (GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE) ? 1 : 0;
}
std::u16string PropertyPageFeatureControl::GetText() {
  HWND w = GetControlWindow();
  if (!w || !controlId_ || !GetDialogWindow()) return {};
  char16_t text[260] = {};
  GetWindowTextW(w, text, 260);
  return text;
}

int32_t CheckboxFeatureControl::SetCheck(int32_t state) {
  HWND w = GetControlWindow();
  if (!w) return 0;
  SendMessageW(w, BM_SETCHECK, state ? BST_CHECKED : BST_UNCHECKED, 0);
  checked_ = state == 1 ? 1 : 0;
  return 1;
}

int32_t CheckboxFeatureControl::GetCheck() {
  if (HWND w = GetControlWindow()) checked_ = SendMessageW(w, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
  return checked_;
}
