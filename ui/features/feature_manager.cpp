// Creation order and observer wiring of the feature managers.
#include "ui/features/feature_manager.h"

#include "ui/features/color_features.h"

#include <new>

#include "foundation/html_help.h"
#include "settings/devmode/private_devmode.h"
#include "ui/features/tree_features.h"


const char16_t* FeatureKindName(FeatureKind kind) {
  switch (kind) {
    case FeatureKind::kNtxEnableDisable: return u"NTXEnableDisable";
    case FeatureKind::kPcl6Version: return u"JXPCL6Version";
    case FeatureKind::kPrintInGrayScale: return u"JXPrintInGrayScale";
    case FeatureKind::kTintoraSettings: return u"TintoraSettings";
    case FeatureKind::kColorTheme: return u"RGBColor";
    case FeatureKind::kHuelight: return u"JXHuelight";
    case FeatureKind::kOutputProfile: return u"OutputProfile";
    case FeatureKind::kInkPdlGrayScale: return u"JXInkPdlGrayScale";
    case FeatureKind::kInkPdlGrayScalePS: return u"JCLJXInkPdlGrayScale";
    case FeatureKind::kPageOrder: return u"JXPageOrder";
  }
  return u"";
}

FeatureManager::~FeatureManager() { DeleteFeatures(); }

void FeatureManager::DeleteFeatures() {
  for (auto& [name, feature] : features_) delete feature;
  features_.clear();
}

HRESULT FeatureManager::SetPrinterAndModel(const char16_t* printer, const char16_t* model) {
  const bool printerCopied = printer && *printer;
  const bool modelCopied = model && *model;
  if (printerCopied) printerName_ = printer;
  if (modelCopied) modelName_ = model;
  return modelCopied || printerCopied ? 0 : E_FAIL;
}

HRESULT FeatureManager::SetHelpFile(const char16_t* path) {
  if (!path || !*path) return E_FAIL;
  helpFile_ = path;
  return 0;
}

int32_t FeatureManager::HuelightSeed() const {
  if (!settings_) return -2;
  JXConstBlock block(static_cast<const BYTE*>(settings_), kJXExpandedSize);
  return block.I32(JXOffset::Huelight);
}

void FeatureManager::CreateHelpContext() {
  if (!helpContext_.empty() || helpFile_.IsEmpty()) return;
  char16_t path[128] = {};
  if (CopyHelpFilePath(path, helpFile_.GetWide())) helpContext_ = path;
}

Feature* FeatureManager::Lookup(const char16_t* name) {
  if (!name) return nullptr;
  auto it = features_.find(name);
  return it == features_.end() ? nullptr : it->second;
}

Feature* FeatureManager::GetFeature(const char16_t* name) {
  if (features_.empty()) {
    CreateHelpContext();
    CreateNTXFeature();
    CreatePCL6VersionFeature();
    CreatePDLFeatures();
    CreatePageOrderFeature();
    if (ConnectObservers() != 0) {
      DeleteFeatures();
      return nullptr;
    }
  }
  return Lookup(name);
}

void FeatureManager::AddFeature(Feature* feature, FeatureControl* control, FeatureModel* model) {
  if (control) feature->AttachFeatureControl(control);
  if (model) feature->AttachFeatureModel(model);
  if (!helpContext_.empty()) feature->SetHelpContext(helpContext_.c_str());
  const std::u16string name = feature->GetNameString();
  auto it = features_.find(name);
  if (it != features_.end() && it->second != feature) delete it->second;
  features_[name] = feature;
}

// Which parts a kind needs: a control unless it has none, a model that
// answers its first evaluation where the model decides the feature.
static bool NeedsControl(FeatureKind kind) { return kind != FeatureKind::kTintoraSettings; }
static bool NeedsModel(FeatureKind kind) {
  switch (kind) {
    case FeatureKind::kTintoraSettings:
    case FeatureKind::kHuelight:
    case FeatureKind::kInkPdlGrayScale:
    case FeatureKind::kInkPdlGrayScalePS:
    case FeatureKind::kPageOrder: return true;
    default: return false;
  }
}
static bool ModelMustEvaluate(FeatureKind kind) { return NeedsModel(kind) && kind != FeatureKind::kTintoraSettings; }

HRESULT FeatureManager::CreateFeature(FeatureKind kind) {
  FeatureControl* control = NeedsControl(kind) ? NewControl(kind) : nullptr;
  Feature* feature = NewFeature(kind);
  FeatureModel* model = NeedsModel(kind) ? NewModel(kind) : nullptr;
  bool complete = feature && (control || !NeedsControl(kind)) && (model || !NeedsModel(kind));
  if (complete && ModelMustEvaluate(kind)) complete = model->Refresh(false);
  if (!complete) {
    delete control;
    delete feature;
    delete model;
    return E_FAIL;
  }
  AddFeature(feature, control, model);
  return 0;
}

// The colour kinds have their classes, the page-order, PCL 6 version and
// status-notification features theirs.
Feature* FeatureManager::NewFeature(FeatureKind kind) {
  switch (kind) {
    case FeatureKind::kPageOrder: return new (std::nothrow) PageOrderFeature(printerName_, modelName_);
    case FeatureKind::kPcl6Version: return new (std::nothrow) PCL6VersionFeature();
    case FeatureKind::kNtxEnableDisable: return new (std::nothrow) NTXDisableEnableFeature();
    default: break;
  }
  Feature* feature = NewColorFeature(kind);
  if (auto* huelight = dynamic_cast<HuelightFeature*>(feature)) huelight->SetState(HuelightSeed());
  return feature;
}

FeatureControl* FeatureManager::NewControl(FeatureKind kind) {
  switch (kind) {
    case FeatureKind::kNtxEnableDisable:
    case FeatureKind::kPcl6Version:
    case FeatureKind::kPageOrder: return new (std::nothrow) TreeviewFeatureControl();
    case FeatureKind::kPrintInGrayScale:
      return new (std::nothrow) CheckboxFeatureControl(nullptr, nullptr, IDC_CHK_GRAYSCALE);
    case FeatureKind::kHuelight: return new (std::nothrow) CheckboxFeatureControl(nullptr, nullptr, IDC_CHK_HUELIGHT);
    case FeatureKind::kColorTheme: return new (std::nothrow) ComboBoxFeatureControl(nullptr, nullptr, IDC_CBO_RGB_COLOR);
    case FeatureKind::kOutputProfile:
      return new (std::nothrow) ComboBoxFeatureControl(nullptr, nullptr, IDC_CBO_CMYK_INKS);
    case FeatureKind::kInkPdlGrayScale:
    case FeatureKind::kInkPdlGrayScalePS:
      return new (std::nothrow) ComboBoxFeatureControl(nullptr, nullptr, IDC_CBO_INKPDL_GRAYSCALE);
    case FeatureKind::kTintoraSettings: return nullptr;
  }
  return nullptr;
}

FeatureModel* FeatureManager::NewModel(FeatureKind kind) {
  switch (kind) {
    case FeatureKind::kTintoraSettings: return new (std::nothrow) TintoraFeatureModel(printerName_, modelName_);
    case FeatureKind::kHuelight: return new (std::nothrow) HuelightFeatureModel(printerName_, modelName_);
    case FeatureKind::kInkPdlGrayScale:
    case FeatureKind::kInkPdlGrayScalePS:
      return new (std::nothrow) InkPdlGrayScaleFeatureModel(printerName_, modelName_);
    case FeatureKind::kPageOrder: return new (std::nothrow) OutputBinOrientationFeatureModel(printerName_, modelName_);
    default: return nullptr;
  }
}

HRESULT FeatureManager::CreatePDLFeatures() {
  CreateFeature(FeatureKind::kPrintInGrayScale);
  CreateFeature(FeatureKind::kTintoraSettings);
  CreateFeature(FeatureKind::kColorTheme);
  CreateFeature(FeatureKind::kHuelight);
  CreateFeature(FeatureKind::kOutputProfile);
  CreateInkPdlGrayScaleFeature();
  return 0;
}

HRESULT FeatureManager::CreateInkPdlGrayScaleFeature() { return CreateFeature(FeatureKind::kInkPdlGrayScale); }

HRESULT FeatureManager::ConnectObservers() {
  ConnectHuelightObservers();
  ConnectGrayScaleObservers();
  return 0;
}

HRESULT FeatureManager::ConnectHuelightObservers() {
  Feature* huelight = Lookup(u"JXHuelight");
  Feature* tintora = Lookup(u"TintoraSettings");
  Feature* theme = Lookup(u"RGBColor");
  Feature* profile = Lookup(u"OutputProfile");
  HRESULT result = 0;
  if (huelight && tintora && theme && profile) {
    huelight->Attach(tintora);
    huelight->Attach(theme);
    huelight->Attach(profile);
  } else {
    result = E_FAIL;
  }
  if (Feature* ink = Lookup(u"JXInkPdlGrayScale"); ink && huelight) huelight->Attach(ink);
  return result;
}

HRESULT FeatureManager::ConnectGrayScaleObservers() {
  Feature* gray = Lookup(u"JXPrintInGrayScale");
  Feature* tintora = Lookup(u"TintoraSettings");
  if (!gray || !tintora) return E_FAIL;
  gray->Attach(tintora);
  return 0;
}

HRESULT FeatureManagerPS::CreatePDLFeatures() {
  CreateFeature(FeatureKind::kPrintInGrayScale);
  CreateFeature(FeatureKind::kTintoraSettings);
  CreateFeature(FeatureKind::kColorTheme);
  CreateFeature(FeatureKind::kOutputProfile);
  CreateInkPdlGrayScaleFeature();
  return 0;
}

HRESULT FeatureManagerPS::CreateInkPdlGrayScaleFeature() { return CreateFeature(FeatureKind::kInkPdlGrayScalePS); }

HRESULT FeatureManagerPS::ConnectObservers() {
  ConnectGrayScaleObservers();
  return 0;
}

HRESULT FeatureManagerPS::ConnectGrayScaleObservers() {
  Feature* gray = Lookup(u"JXPrintInGrayScale");
  if (!gray) return E_FAIL;
  if (Feature* tintora = Lookup(u"TintoraSettings")) gray->Attach(tintora);
  if (Feature* ink = Lookup(u"JCLJXInkPdlGrayScale")) gray->Attach(ink);
  return 0;
}

FeatureManagerFactory::~FeatureManagerFactory() {
  for (FeatureManager*& manager : managers_) {
    delete manager;
    manager = nullptr;
  }
}

FeatureManager* FeatureManagerFactory::NewManager(int32_t pdlType) {
  if (pdlType == 3) return new (std::nothrow) FeatureManagerPS();
  return new (std::nothrow) FeatureManager();
}

FeatureManager* FeatureManagerFactory::GetFeatureManager(int32_t pdlType) {
  if (pdlType < 1 || pdlType > 4) return nullptr;
  FeatureManager*& slot = managers_[pdlType - 1];
  if (!slot) slot = NewManager(pdlType);
  return slot;
}
