// The colour features of the Color page and their reactions to Huelight
// and grayscale.
#include "ui/features/color_features.h"

#include <new>
#include <string>

#include "foundation/core_ui_helper.h"
#include "foundation/user_printer_settings.h"
#include "settings/devmode/private_devmode.h"
#include "ui/features/jx_tree_view.h"
#include "win32/user.h"

namespace {

constexpr int kTintoraOptions = 136, kTintoraAuto = 124, kTintoraManual = 126;

HRESULT Fail(HRESULT code, const char* diagnostic) {
  NoteFeatureDiagnostic(diagnostic);
  return code;
}

bool ReadOption(CJXTreeView* tree, const char16_t* feature, std::u16string* out) {
  char16_t* text = nullptr;
  const bool ok = tree && tree->coreHelper() && GetCoreFeatureOption(tree->coreHelper(), feature, &text) == kCoreOk &&
                  text;
  if (ok && out) *out = text;
  delete[] text;
  return ok;
}

bool IsQuessa(CJXTreeView* tree) {
  return tree && tree->coreHelper() && IsQuessaPrinter(tree->coreHelper()->GetPrinterHandle());
}

// The `default` of a model setting's first value (or of its only value).
std::u16string ModelDefault(CJXTreeView* tree, const char16_t* setting, bool onlyOne) {
  FeatureInfo** list = nullptr;
  int32_t count = 0;
  std::u16string out;
  if (tree->GetModelSetting(setting, &list, &count)) {
    if (count >= 1 && (!onlyOne || count == 1) && list[0] && list[0]->defaultOption) out = list[0]->defaultOption;
    FreeFeatureInfoArray(list, count);
  }
  return out;
}

}  // namespace

Feature* NewColorFeature(FeatureKind kind) {
  switch (kind) {
    case FeatureKind::kHuelight: return new (std::nothrow) HuelightFeature();
    case FeatureKind::kPrintInGrayScale: return new (std::nothrow) PrintInGrayScaleFeature();
    case FeatureKind::kTintoraSettings: return new (std::nothrow) TintoraSettingsFeature();
    case FeatureKind::kColorTheme: return new (std::nothrow) ColorThemeFeature();
    case FeatureKind::kOutputProfile: return new (std::nothrow) OutputProfile();
    case FeatureKind::kInkPdlGrayScale: return new (std::nothrow) InkPdlGrayScaleFeature();
    case FeatureKind::kInkPdlGrayScalePS: return new (std::nothrow) InkPdlGrayScaleFeaturePS();
    default: return nullptr;
  }
}

// ---- Huelight ----

HuelightFeature::~HuelightFeature() { delete treeControl_; }

bool HuelightFeature::FindItem(CJXTreeView* tree) { return getFeature(tree) != 0; }

bool HuelightFeature::IsSupported() {
  if (!item_ || (model_ && !model_->IsSupported())) {
    state_ = -1;
    return false;
  }
  return true;
}

int32_t HuelightFeature::IsChecked() {
  if (!IsSupported()) return 0;
  if (state_ == -2) {
    auto* model = dynamic_cast<BooleanFeatureModel*>(model_);
    state_ = model && model->IsOn() ? 1 : 0;
    resolved_ = true;
  }
  return state_ == 1 ? 1 : 0;
}

HRESULT HuelightFeature::CreateFeatureControl() {
  // A new check box for every page: the old one belongs to a closed page.
  delete control_;
  control_ = new (std::nothrow) CheckboxFeatureControl(nullptr, nullptr, IDC_CHK_HUELIGHT);
  return control_ ? 0 : E_OUTOFMEMORY;
}

HRESULT HuelightFeature::OnLoadSettings(NOTIFICATION* n) {
  CJXTreeView* tree = n ? n->treeView : nullptr;
  JXPrivateDevMode* devmode = tree && tree->coreHelper() ? tree->coreHelper()->GetPrivateDevMode() : nullptr;
  if (!devmode) return E_FAIL;
  JXBlock block = devmode->View();
  if (!model_ || model_->IsSupported()) {
    FindItem(tree);
    if (block.I32(JXOffset::Huelight) < 0) {
      auto* model = dynamic_cast<BooleanFeatureModel*>(model_);
      block.SetI32(JXOffset::Huelight, model && model->IsOn() ? 1 : 0);
    }
    state_ = block.I32(JXOffset::Huelight);
  } else {
    block.SetI32(JXOffset::Huelight, -1);
    state_ = -1;
  }
  return 0;
}

HRESULT HuelightFeature::OnInitialization(NOTIFICATION* n) {
  if (!n) return E_INVALIDARG;
  if (n->message == FMSG_INITIALIZE_DOCUMENT_TREE) {
    if (FindItem(n->treeView)) {
      delete treeControl_;
      treeControl_ = new (std::nothrow) TreeviewFeatureControl(item_);
      if (treeControl_) {
        treeControl_->Hide();
        return 0;
      }
    }
    state_ = -1;
    return E_FAIL;
  }
  const HRESULT r = ButtonFeature::OnInitialization(n);
  if (r != 0) return r;
  if (!FindItem(n->treeView) || CreateFeatureControl() != 0) {
    state_ = -1;
    return E_FAIL;
  }
  auto* box = dynamic_cast<CheckboxFeatureControl*>(control_);
  box->SetDialogWindow(n->dialogWindow);
  if (!IsSupported()) {
    box->Hide();
    box->SetCheck(0);
  } else {
    box->Show();
    box->Enable();
    box->SetCheck(IsChecked());
  }
  return 0;
}

HRESULT HuelightFeature::OnSetActive(NOTIFICATION* n) {
  const HRESULT r = ButtonFeature::OnSetActive(n);
  if (r != 0) return r;
  auto* box = dynamic_cast<CheckboxFeatureControl*>(control_);
  if (!box) return E_FAIL;
  box->SetDialogWindow(n->dialogWindow);
  JXPrivateDevMode* devmode = n->treeView->coreHelper() ? n->treeView->coreHelper()->GetPrivateDevMode() : nullptr;
  if (devmode) {
    state_ = devmode->View().I32(JXOffset::Huelight);
    resolved_ = false;
  }
  if (IsSupported()) {
    box->Enable();
    box->SetCheck(IsChecked());
  }
  return 0;
}

HRESULT HuelightFeature::OnButtonClicked(NOTIFICATION* n) {
  const HRESULT r = ButtonFeature::OnButtonClicked(n);
  if (r != 0) return r;
  auto* box = dynamic_cast<CheckboxFeatureControl*>(control_);
  if (!box || n->controlId != box->GetDialogItemId()) return 0;
  state_ = box->GetCheck() ? 1 : 0;
  resolved_ = false;
  if (n->settings) static_cast<JXPrivateDevMode*>(n->settings)->View().SetI32(JXOffset::Huelight, state_);
  updateFeatureByIndex(n->treeView, state_ == 1 ? 0 : 1);
  return 0;
}

HRESULT HuelightFeature::ApplySettings(NOTIFICATION* n) {
  if (!n || !dynamic_cast<CheckboxFeatureControl*>(control_)) return 0;
  // A state the box only showed from the device's answer was not chosen:
  // the settings keep it undecided.
  if (resolved_) return 0;
  n->treeView->workingSettings().View().SetI32(JXOffset::Huelight, state_);
  return 0;
}

// ---- grayscale ----

HRESULT PrintInGrayScaleFeature::CreateFeatureControl() {
  if (!control_) control_ = new (std::nothrow) CheckboxFeatureControl(nullptr, nullptr, IDC_CHK_GRAYSCALE);
  return control_ ? 0 : E_OUTOFMEMORY;
}

HRESULT PrintInGrayScaleFeature::OnInitialization(NOTIFICATION* n) {
  const HRESULT r = ButtonFeature::OnInitialization(n);
  if (r != 0) return r;
  if (CreateFeatureControl() != 0 || !n->dialogWindow) return E_FAIL;
  dynamic_cast<PropertyPageFeatureControl*>(control_)->SetDialogWindow(n->dialogWindow);
  return 0;
}

HRESULT PrintInGrayScaleFeature::OnSetActive(NOTIFICATION* n) {
  const HRESULT r = ButtonFeature::OnSetActive(n);
  if (r != 0)
    return Fail(r, "PrintInGrayScaleFeature::OnSetActive - the call to ButtonFeature::OnSetActive(handle,controlID) "
                   "failed.");
  return 0;
}

HRESULT PrintInGrayScaleFeature::OnButtonClicked(NOTIFICATION* n) {
  const HRESULT r = ButtonFeature::OnButtonClicked(n);
  if (r != 0)
    return Fail(r, "PrintInGrayScaleFeature::OnButtonClicked - the call to ButtonFeature::OnButtonClicked(handle,"
                   "controlID) failed.");
  return 0;
}

// ---- Tintora ----

HRESULT TintoraSettingsFeature::Update(NOTIFICATION* n) {
  if (!n) return 0;
  HWND options = GetDlgItem(n->dialogWindow, kTintoraOptions);
  HWND automatic = GetDlgItem(n->dialogWindow, kTintoraAuto);
  HWND manual = GetDlgItem(n->dialogWindow, kTintoraManual);
  const std::u16string sender = n->sender ? n->sender->GetNameString() : u"";
  const bool locked = model_ && model_->IsLocked();
  if (sender == u"JXHuelight") {
    auto* huelight = dynamic_cast<HuelightFeature*>(n->sender);
    if (!huelight || !model_) return E_FAIL;
    huelightOn_ = huelight->IsChecked() != 0;
    if (options && automatic && manual) {
      const BOOL enable = locked || huelightOn_ ? FALSE : TRUE;
      for (HWND w : {options, automatic, manual}) EnableWindow(w, enable);
    }
    return 0;
  }
  if (sender == u"JXPrintInGrayScale") {
    if (options) EnableWindow(options, !locked && !huelightOn_ ? TRUE : FALSE);
    return 0;
  }
  return E_NOTIMPL;
}

// ---- the combo features ----

HRESULT ColorComboFeature::CreateFeatureControl() {
  if (!control_) control_ = new (std::nothrow) ComboBoxFeatureControl(nullptr, nullptr, ControlId());
  return control_ ? 0 : E_OUTOFMEMORY;
}

HRESULT ColorComboFeature::OnInitialization(NOTIFICATION* n) {
  const HRESULT r = ComboBoxFeature::OnInitialization(n);
  if (r != 0) return Fail(r, InitDiagnostic());
  if (auto* page = dynamic_cast<PropertyPageFeatureControl*>(control_)) page->SetDialogWindow(n->dialogWindow);
  return 0;
}

namespace {

// Huelight on: the control greyed and its default chosen; off: enabled
// unless locked.
HRESULT FollowHuelight(TreeviewFeature* self, FeatureControl* control, NOTIFICATION* n, const char16_t* setting,
                       bool onlyOne, bool lockable) {
  auto* huelight = dynamic_cast<HuelightFeature*>(n->sender);
  auto* page = dynamic_cast<PropertyPageFeatureControl*>(control);
  if (!huelight || !page) return E_FAIL;
  page->SetDialogWindow(n->dialogWindow);
  HWND combo = page->GetControlWindow();
  if (huelight->IsChecked()) {
    if (combo) EnableWindow(combo, FALSE);
    const std::u16string theDefault = IsQuessa(n->treeView) ? ModelDefault(n->treeView, setting, onlyOne) : u"";
    if (!self->getFeature(n->treeView)) return E_FAIL;
    if (!theDefault.empty()) self->updateFeature(n->treeView, theDefault.c_str());
    else self->updateFeatureByIndex(n->treeView, 0);
    return 0;
  }
  if (combo) EnableWindow(combo, lockable && n->treeView->IsColorThemeLockedByDMC() ? FALSE : TRUE);
  return 0;
}

}  // namespace

HRESULT ColorThemeFeature::Update(NOTIFICATION* n) {
  if (!n) return Fail(E_INVALIDARG, "ColorThemeFeature::Update - The incoming notification pointer is NULL.");
  if (!n->sender || n->sender->GetNameString() != u"JXHuelight") return E_NOTIMPL;
  return FollowHuelight(this, control_, n, u"Color Themes", false, true);
}

HRESULT OutputProfile::Update(NOTIFICATION* n) {
  if (!n) return Fail(E_INVALIDARG, "ColorThemeFeature::Update - The incoming notification pointer is NULL.");
  if (!n->sender || n->sender->GetNameString() != u"JXHuelight") return E_NOTIMPL;
  return FollowHuelight(this, control_, n, u"OutputProfile", true, false);
}

HRESULT InkPdlGrayScaleFeature::SelectDefaultInk(CJXTreeView* tree) {
  std::u16string value;
  if (IsQuessa(tree)) {
    if (auto* model = dynamic_cast<InkPdlGrayScaleFeatureModel*>(model_)) {
      MultiTypeString v = model->GetValue();
      if (v.GetWide()) value = v.GetWide();
    }
  }
  if (!getFeature(tree)) return 0;
  if (value.empty() || value == u"NoCmd") return E_FAIL;
  return updateFeature(tree, value.c_str());
}

bool InkPdlGrayScaleFeature::ShowWhenGray(CJXTreeView* tree, const char16_t* feature) {
  if (!tree->colorTabGrayscale) return false;
  std::u16string option;
  if (ReadOption(tree, feature, &option) && option != u"NoCmd") return true;
  return SelectDefaultInk(tree) == 0;
}

HRESULT InkPdlGrayScaleFeature::Update(NOTIFICATION* n) {
  if (!n) return Fail(E_INVALIDARG, "InkPdlGrayScaleFeature::Update - The incoming notification pointer is NULL.");
  if (!n->sender || n->sender->GetNameString() != u"JXHuelight") return E_NOTIMPL;
  auto* page = dynamic_cast<PropertyPageFeatureControl*>(control_);
  if (!n->treeView || !page) return E_FAIL;
  page->SetDialogWindow(n->dialogWindow);
  const bool show = ShowWhenGray(n->treeView, GetName()) || (n->treeView->colorTabGrayscale && !IsQuessa(n->treeView));
  if (HWND combo = page->GetControlWindow()) ShowWindow(combo, show ? SW_SHOW : SW_HIDE);
  return 0;
}

HRESULT InkPdlGrayScaleFeaturePS::Update(NOTIFICATION* n) {
  if (!n) return Fail(E_INVALIDARG, "InkPdlGrayScaleFeaturePS::Update - The incoming notification pointer is NULL.");
  if (!n->sender || n->sender->GetNameString() != u"JXPrintInGrayScale") return E_NOTIMPL;
  auto* page = dynamic_cast<PropertyPageFeatureControl*>(control_);
  if (!n->treeView || !page) return E_FAIL;
  page->SetDialogWindow(n->dialogWindow);
  const bool show = ShowWhenGray(n->treeView, GetName());
  if (HWND combo = page->GetControlWindow()) ShowWindow(combo, show ? SW_SHOW : SW_HIDE);
  return 0;
}
