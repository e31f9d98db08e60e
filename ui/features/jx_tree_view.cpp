// The engine object: its life cycle, its lazily created members and the
// small readers the other parts of the engine share.
#include "ui/features/jx_tree_view.h"

#include <new>

#include "settings/models/model_name_hash.h"
#include "bidi/printer_handle_utils.h"
#include "foundation/byte_codec.h"
#include "foundation/process_markers.h"
#include "foundation/xml_parser_base.h"
#include "settings/tickets/jct_capabilities.h"
#include "ui/features/feature_manager.h"
#include "win32/user.h"

std::atomic<int32_t> g_pageOrderOverride{0};

CJXTreeView::CJXTreeView() {
  g_pageOrderOverride.store(0);
  InstallHelperXmlModelKey();
}

CJXTreeView::~CJXTreeView() {
  delete jctTables_;
  jctTables_ = nullptr;
  if (driverIcon_) DestroyIcon(driverIcon_);
  if (snapshotOwned_ == 1) {
    delete[] documentSnapshot_;
    delete[] deviceSnapshot_;
  }
  treeFeatures_.clear();
  FreeTintoraOptionStateList();
  ReleaseProductClass();
  for (char16_t*& option : accessoryOptions_) {
    delete[] option;
    option = nullptr;
  }
  delete managerFactory_;
  managerFactory_ = nullptr;
  heapManager_.ReleaseAll();
}

void CJXTreeView::SetDriverIcon(HICON icon) {
  if (driverIcon_ && driverIcon_ != icon) DestroyIcon(driverIcon_);
  driverIcon_ = icon;
}

void CJXTreeView::SetSnapshots(int32_t* document, int32_t* device, bool owned) {
  if (snapshotOwned_ == 1) {
    delete[] documentSnapshot_;
    delete[] deviceSnapshot_;
  }
  documentSnapshot_ = document;
  deviceSnapshot_ = device;
  // A handed-over array's length is not known here: nothing is written into
  // it until a snapshot of its own replaces it.
  documentSnapshotCount_ = 0;
  snapshotOwned_ = owned ? 1 : 0;
}

JCTCapabilityTables* CJXTreeView::GetJCTCapabilityTables() {
  if (!jctTables_) {
    const char16_t* printer = coreHelper_ ? coreHelper_->GetPrinterName() : nullptr;
    jctTables_ = new (std::nothrow) JCTCapabilityTables(printer);
  }
  return jctTables_;
}

MultiTypeString& CJXTreeView::GetModelName() {
  if (modelName_.IsEmpty() && coreHelper_) {
    if (char16_t* name = GetPrinterModelName(coreHelper_->GetPrinterHandle())) {
      modelName_ = name;
      delete[] name;
    }
  }
  return modelName_;
}

void CJXTreeView::ClearModelName() { modelName_.Clear(); }

FeatureManagerFactory* CJXTreeView::GetFeatureManagerFactory() {
  if (!managerFactory_) managerFactory_ = new (std::nothrow) FeatureManagerFactory();
  return managerFactory_;
}

int32_t CJXTreeView::PdlType() {
  if (pdlType_ == 0 && coreHelper_) {
    DWORD type = 0;
    if (GetPdlType(coreHelper_->GetPrinterHandle(), coreHelper_, &type)) pdlType_ = static_cast<int32_t>(type);
  }
  return pdlType_;
}

bool CJXTreeView::ReadOption(const char16_t* feature, std::u16string* option) {
  if (!coreHelper_ || !feature) return false;
  char16_t* text = nullptr;
  if (GetCoreFeatureOption(coreHelper_, feature, &text) != kCoreOk || !text) {
    delete[] reinterpret_cast<BYTE*>(text);
    return false;
  }
  if (option) *option = text;
  delete[] reinterpret_cast<BYTE*>(text);
  return true;
}

bool CJXTreeView::OptionKeywords(const char16_t* feature, std::vector<std::u16string>* out) {
  if (!coreHelper_ || !feature) return false;
  char16_t** keywords = nullptr;
  int32_t count = 0;
  if (featureList_.GetOptionKeywords(coreHelper_, this, feature, &keywords, &count, 0) != kCoreOk || !keywords) {
    FreePointerArray(reinterpret_cast<void**>(keywords), count);
    return false;
  }
  if (out) {
    out->clear();
    for (int32_t i = 0; i < count; ++i) out->push_back(keywords[i] ? keywords[i] : u"");
  }
  FreePointerArray(reinterpret_cast<void**>(keywords), count);
  return true;
}

void CJXTreeView::Hide(const char16_t* feature, uint32_t mode) {
  if (coreHelper_) coreHelper_->HideFeature(feature, -1, mode);
}
