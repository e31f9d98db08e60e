// The core helper over a description file: features and options as the file
// lists them. A DEVMODE that carries the core's own area holds the
// selections; for one without it the helper keeps them itself.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/unidrv_devmode.h"
#include "win32/unidrv_ui.h"

namespace {

class GpdCoreHelper final : public IPrintCoreHelper {
 public:
  GpdCoreHelper(std::shared_ptr<const platform::GpdFile> gpd, const platform::GpdSelections& selections,
                platform::UnidrvPersonality personality, const platform::GpdSelections& printerSelections)
      : gpd_(std::move(gpd)), selections_(gpd_->Defaults()), personality_(personality),
        printerSelections_(printerSelections) {
    for (const auto& [feature, option] : selections) selections_[feature] = option;
    for (const platform::GpdFeature& f : gpd_->Features()) {
      features_.push_back(f.keyword.c_str());
      std::vector<PCSTR> options;
      for (const platform::GpdOption& o : f.options) options.push_back(o.keyword.c_str());
      options_.push_back(std::move(options));
    }
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    // A plug-in that is handed the helper asks for it by its interface.
    if (std::memcmp(&riid, &IID_IUnknown, sizeof(GUID)) == 0 ||
        std::memcmp(&riid, &IID_IPrintCoreHelper, sizeof(GUID)) == 0) {
      *ppv = static_cast<IPrintCoreHelper*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE GetOption(const DEVMODEW* devmode, DWORD size, PCSTR feature, PCSTR* option) override {
    if (!devmode || !feature || !option) return E_INVALIDARG;
    const platform::GpdFeature* f = gpd_->FindFeature(feature);
    if (!f) return E_INVALIDARG;
    platform::GpdSelections current = Current(devmode, size);
    auto it = current.find(f->keyword);
    if (it == current.end()) return E_FAIL;
    const platform::GpdOption* o = f->FindOption(it->second);
    if (!o) return E_FAIL;
    *option = o->keyword.c_str();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs,
                                       DWORD count, DWORD* written, DWORD* result) override {
    if (written) *written = 0;
    if (!devmode || !pairs || count == 0) return E_INVALIDARG;
    // All pairs are checked before any is applied.
    for (DWORD i = 0; i < count; ++i) {
      if (!pairs[i].pszFeature || !pairs[i].pszOption) return E_INVALIDARG;
      const platform::GpdFeature* f = gpd_->FindFeature(pairs[i].pszFeature);
      if (!f || !f->FindOption(pairs[i].pszOption)) return E_INVALIDARG;
    }
    platform::GpdSelections next = Current(devmode, size);
    std::set<std::string> chosen;
    for (DWORD i = 0; i < count; ++i) {
      next[pairs[i].pszFeature] = pairs[i].pszOption;
      chosen.insert(pairs[i].pszFeature);
    }
    DWORD outcome = SETOPTIONS_RESULT_NO_CONFLICT;
    if (Conflicts(next, nullptr)) {
      outcome = SETOPTIONS_RESULT_CONFLICT_REMAINED;
      if (resolve && Resolve(&next, chosen)) outcome = SETOPTIONS_RESULT_CONFLICT_RESOLVED;
    }
    Store(devmode, size, next);
    if (written) *written = count;
    if (result) *result = outcome;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE EnumConstrainedOptions(const DEVMODEW* devmode, DWORD size, PCSTR feature, PCSTR** list,
                                                   DWORD* count) override {
    if (!list || !count) return E_POINTER;
    *list = nullptr;
    *count = 0;
    if (!devmode || !feature) return E_INVALIDARG;
    const platform::GpdFeature* f = gpd_->FindFeature(feature);
    if (!f) return E_INVALIDARG;
    Trial& trial = TrialFor(devmode, size);
    // This feature's options, each tried in place in the shared selections;
    // what it held is put back after.
    platform::GpdSelections& all = trial.all;
    auto held = all.find(f->keyword);
    const bool had = held != all.end();
    const std::string before = had ? held->second : std::string();
    const auto ruled = trial.ruledOut.find(f->keyword);
    constrained_.clear();
    for (const platform::GpdOption& o : f->options) {
      all[f->keyword] = o.keyword;
      if ((ruled != trial.ruledOut.end() && ruled->second.count(o.keyword)) ||
          ConflictsIn(all, f->keyword, nullptr, false))
        constrained_.push_back(o.keyword.c_str());
    }
    if (had)
      all[f->keyword] = before;
    else
      all.erase(f->keyword);
    if (constrained_.empty()) return E_FAIL;
    *list = constrained_.data();
    *count = static_cast<DWORD>(constrained_.size());
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE WhyConstrained(const DEVMODEW* devmode, DWORD size, PCSTR feature, PCSTR option,
                                           const PRINT_FEATURE_OPTION** pairs, DWORD* count) override {
    if (!pairs || !count) return E_POINTER;
    *pairs = nullptr;
    *count = 0;
    if (!devmode || !feature || !option) return E_INVALIDARG;
    const platform::GpdFeature* f = gpd_->FindFeature(feature);
    if (!f || !f->FindOption(option)) return E_INVALIDARG;
    platform::GpdSelections trial = Current(devmode, size);
    trial[f->keyword] = option;
    std::vector<platform::GpdSelection> why;
    if (!ConflictsWith(trial, f->keyword, &why)) return S_OK;
    // The other side of each broken rule: what would have to change.
    why_.clear();
    for (const platform::GpdSelection& s : why)
      if (s.feature != f->keyword) why_.push_back(s);
    reasons_.clear();
    for (const platform::GpdSelection& s : why_) reasons_.push_back({s.feature.c_str(), s.option.c_str()});
    *pairs = reasons_.data();
    *count = static_cast<DWORD>(reasons_.size());
    return S_OK;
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
  // The selections a DEVMODE holds: the defaults overlaid with its core
  // area, or the helper's own when it has none.
  platform::GpdSelections Current(const DEVMODEW* devmode, DWORD size) const { return CurrentOf(devmode, size); }
  // The same, read once for the bytes of the DEVMODE last asked about.
  const platform::GpdSelections& CurrentOf(const DEVMODEW* devmode, DWORD size) const {
    const BYTE* bytes = reinterpret_cast<const BYTE*>(devmode);
    if (readValid_ && devmode && size && readBytes_.size() == size &&
        std::memcmp(readBytes_.data(), bytes, size) == 0)
      return read_;
    platform::GpdSelections current = gpd_->Defaults();
    if (devmode && size && platform::ReadCoreSelections(devmode, size, *gpd_, personality_, &current)) {
      read_ = std::move(current);
      readBytes_.assign(bytes, bytes + size);
      readValid_ = true;
      ++generation_;
      return read_;
    }
    return selections_;
  }
  void Store(DEVMODEW* devmode, DWORD size, const platform::GpdSelections& next) {
    readValid_ = false;
    ++generation_;
    if (size && platform::WriteCoreSelections(devmode, size, *gpd_, personality_, next)) {
      platform::PublicFieldsFromSelections(*gpd_, personality_, next, devmode);
      return;
    }
    selections_ = next;
  }
  // What the constraints of every feature are read against, for the
  // selections of one DEVMODE: those selections with the printer's installed
  // options over them, and, by feature, the options of it that the other
  // features' chosen options rule out. A sheet asks for the constrained
  // options of every item after every change, all for the same DEVMODE:
  // worked out once for it.
  struct Trial {
    platform::GpdSelections all;
    std::map<std::string, std::set<std::string>> ruledOut;
  };
  Trial& TrialFor(const DEVMODEW* devmode, DWORD size) {
    const platform::GpdSelections& current = CurrentOf(devmode, size);
    if (trialOf_ == &current && trialGeneration_ == generation_) return trial_;
    trial_.all = current;
    for (const auto& [feature, option] : printerSelections_) trial_.all[feature] = option;
    trial_.ruledOut.clear();
    for (const platform::GpdFeature& other : gpd_->Features()) {
      auto it = trial_.all.find(other.keyword);
      const platform::GpdOption* oo = it == trial_.all.end() ? nullptr : other.FindOption(it->second);
      if (!oo) continue;
      for (const platform::GpdSelection& c : oo->constraints)
        if (c.feature != other.keyword) trial_.ruledOut[c.feature].insert(c.option);
    }
    trialOf_ = &current;
    trialGeneration_ = generation_;
    return trial_;
  }
  // The printer's installed options take part in every rule.
  bool Conflicts(const platform::GpdSelections& s, std::vector<platform::GpdSelection>* why) const {
    platform::GpdSelections all = s;
    for (const auto& [feature, option] : printerSelections_) all[feature] = option;
    return gpd_->FindConflict(all, why);
  }
  // A broken rule that involves `feature` (rules among the others do not
  // count against its options).
  bool ConflictsWith(const platform::GpdSelections& s, const std::string& feature,
                     std::vector<platform::GpdSelection>* why) const {
    platform::GpdSelections all = s;
    for (const auto& [f, option] : printerSelections_)
      if (f != feature) all[f] = option;
    return ConflictsIn(all, feature, why);
  }
  // The same over selections that already hold the printer's options;
  // without `others` the rules of the other features' options are left to
  // the caller.
  bool ConflictsIn(const platform::GpdSelections& all, const std::string& feature,
                   std::vector<platform::GpdSelection>* why, bool others = true) const {
    auto optionOf = [&](const std::string& name) {
      auto it = all.find(name);
      return it == all.end() ? std::string() : it->second;
    };
    // Walk each rule of the selected option and each invalid combination.
    const platform::GpdFeature* f = gpd_->FindFeature(feature);
    const platform::GpdOption* o = f ? f->FindOption(optionOf(feature)) : nullptr;
    auto selected = [&](const platform::GpdSelection& x) {
      auto it = all.find(x.feature);
      return it != all.end() && it->second == x.option;
    };
    if (o)
      for (const platform::GpdSelection& c : o->constraints)
        if (selected(c)) {
          if (why) *why = {{feature, o->keyword}, c};
          return true;
        }
    for (const platform::GpdFeature& other : gpd_->Features()) {
      if (!others) break;
      if (other.keyword == feature) continue;
      auto it = all.find(other.keyword);
      const platform::GpdOption* oo = it == all.end() ? nullptr : other.FindOption(it->second);
      if (!oo) continue;
      for (const platform::GpdSelection& c : oo->constraints)
        if (c.feature == feature && selected(c)) {
          if (why) *why = {{other.keyword, oo->keyword}, c};
          return true;
        }
    }
    for (const auto& list : gpd_->InvalidCombinations()) {
      bool involves = false, all_selected = true;
      for (const platform::GpdSelection& x : list) {
        involves = involves || x.feature == feature;
        all_selected = all_selected && selected(x);
      }
      if (involves && all_selected) {
        if (why) *why = list;
        return true;
      }
    }
    return false;
  }
  // Changes features other than the ones just chosen to their first option
  // that breaks no rule; false when a rule still stands.
  bool Resolve(platform::GpdSelections* s, const std::set<std::string>& chosen) const {
    for (int round = 0; round < 8; ++round) {
      std::vector<platform::GpdSelection> why;
      if (!Conflicts(*s, &why)) return true;
      bool changed = false;
      for (const platform::GpdSelection& side : why) {
        if (chosen.count(side.feature) || printerSelections_.count(side.feature)) continue;
        const platform::GpdFeature* f = gpd_->FindFeature(side.feature);
        if (!f) continue;
        for (const platform::GpdOption& o : f->options) {
          platform::GpdSelections trial = *s;
          trial[f->keyword] = o.keyword;
          if (!ConflictsWith(trial, f->keyword, nullptr)) {
            *s = std::move(trial);
            changed = true;
            break;
          }
        }
        if (changed) break;
      }
      if (!changed) return false;
    }
    return !Conflicts(*s, nullptr);
  }

  std::atomic<ULONG> refs_{1};
  std::shared_ptr<const platform::GpdFile> gpd_;
  platform::GpdSelections selections_;
  platform::UnidrvPersonality personality_;
  platform::GpdSelections printerSelections_;
  std::vector<PCSTR> constrained_;
  mutable platform::GpdSelections read_;
  mutable std::vector<BYTE> readBytes_;
  mutable bool readValid_ = false;
  // Bumped whenever the selections CurrentOf answers with may change.
  mutable uint64_t generation_ = 0;
  Trial trial_;
  const platform::GpdSelections* trialOf_ = nullptr;
  uint64_t trialGeneration_ = 0;
  std::vector<platform::GpdSelection> why_;
  std::vector<PRINT_FEATURE_OPTION> reasons_;
  std::vector<PCSTR> features_;
  std::vector<std::vector<PCSTR>> options_;
};

}  // namespace

namespace platform {

IPrintCoreHelper* CreateGpdCoreHelper(std::shared_ptr<const GpdFile> gpd, const GpdSelections& selections,
                                      UnidrvPersonality personality, const GpdSelections& printerSelections) {
  if (!gpd) return nullptr;
  try {
    return new GpdCoreHelper(std::move(gpd), selections, personality, printerSelections);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace platform
