// The core helper over a description file: features and options as the file
// lists them, selections kept by the helper.
#include <atomic>
#include <string>
#include <vector>

#include "win32/unidrv_ui.h"

namespace {

class GpdCoreHelper final : public IPrintCoreHelper {
 public:
  GpdCoreHelper(std::shared_ptr<const platform::GpdFile> gpd, const platform::GpdSelections& selections)
      : gpd_(std::move(gpd)), selections_(gpd_->Defaults()) {
    for (const auto& [feature, option] : selections) selections_[feature] = option;
    for (const platform::GpdFeature& f : gpd_->Features()) {
      features_.push_back(f.keyword.c_str());
      std::vector<PCSTR> options;
      for (const platform::GpdOption& o : f.options) options.push_back(o.keyword.c_str());
      options_.push_back(std::move(options));
    }
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE GetOption(const DEVMODEW* devmode, DWORD, PCSTR feature, PCSTR* option) override {
    if (!devmode || !feature || !option) return E_INVALIDARG;
    const platform::GpdFeature* f = gpd_->FindFeature(feature);
    if (!f) return E_INVALIDARG;
    auto it = selections_.find(f->keyword);
    if (it == selections_.end()) return E_FAIL;
    const platform::GpdOption* o = f->FindOption(it->second);
    if (!o) return E_FAIL;
    *option = o->keyword.c_str();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetOptions(DEVMODEW* devmode, DWORD, BOOL, const PRINT_FEATURE_OPTION* pairs, DWORD count,
                                       DWORD* written, DWORD* result) override {
    if (written) *written = 0;
    if (!devmode || !pairs || count == 0) return E_INVALIDARG;
    // All pairs are checked before any is applied.
    for (DWORD i = 0; i < count; ++i) {
      if (!pairs[i].pszFeature || !pairs[i].pszOption) return E_INVALIDARG;
      const platform::GpdFeature* f = gpd_->FindFeature(pairs[i].pszFeature);
      if (!f || !f->FindOption(pairs[i].pszOption)) return E_INVALIDARG;
    }
    for (DWORD i = 0; i < count; ++i) selections_[pairs[i].pszFeature] = pairs[i].pszOption;
    if (written) *written = count;
    if (result) *result = SETOPTIONS_RESULT_NO_CONFLICT;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE EnumConstrainedOptions(const DEVMODEW*, DWORD, PCSTR, PCSTR** list, DWORD* count) override {
    if (list) *list = nullptr;
    if (count) *count = 0;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE WhyConstrained(const DEVMODEW*, DWORD, PCSTR, PCSTR, const PRINT_FEATURE_OPTION** pairs,
                                           DWORD* count) override {
    if (pairs) *pairs = nullptr;
    if (count) *count = 0;
    return E_NOTIMPL;
  }

  HRESULT STDMETHODCALLTYPE EnumFeatures(PCSTR** list, DWORD* count) override {
    if (!list || !count) return E_POINTER;
    *list = features_.empty() ? nullptr : features_.data();
    *count = static_cast<DWORD>(features_.size());
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE EnumOptions(PCSTR feature, PCSTR** list, DWORD* count) override {
    if (!feature || !list || !count) return E_POINTER;
    for (size_t i = 0; i < features_.size(); ++i) {
      if (gpd_->Features()[i].keyword != feature) continue;
      if (options_[i].empty()) return E_FAIL;
      *list = options_[i].data();
      *count = static_cast<DWORD>(options_[i].size());
      return S_OK;
    }
    return E_INVALIDARG;
  }

  HRESULT STDMETHODCALLTYPE GetFontSubstitution(PCWSTR, PCWSTR* name) override {
    if (name) *name = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetFontSubstitution(PCWSTR, PCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateInstanceOfMSXMLObject(REFCLSID, IUnknown*, DWORD, REFIID, LPVOID* ppv) override {
    if (ppv) *ppv = nullptr;
    return E_NOTIMPL;
  }

 private:
  std::atomic<ULONG> refs_{1};
  std::shared_ptr<const platform::GpdFile> gpd_;
  platform::GpdSelections selections_;
  std::vector<PCSTR> features_;
  std::vector<std::vector<PCSTR>> options_;
};

}  // namespace

namespace platform {

IPrintCoreHelper* CreateGpdCoreHelper(std::shared_ptr<const GpdFile> gpd, const GpdSelections& selections) {
  if (!gpd) return nullptr;
  try {
    return new GpdCoreHelper(std::move(gpd), selections);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace platform
