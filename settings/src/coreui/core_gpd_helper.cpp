#include "settings/coreui/core_gpd_helper.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/byte_codec.h"
#include "platform/text.h"
#include "settings/devmode/devmode_converters.h"
#include "settings/devmode/devmode_merge.h"
#include "settings/coreui/option_display_names.h"
#include "win32/spooler.h"
#include "win32/strings.h"

namespace {

// Lists and texts handed out are buffers the caller frees with
// FreePointerArray.
char16_t* NewWide(std::u16string_view text) {
  BYTE* buffer = new (std::nothrow) BYTE[(text.size() + 1) * sizeof(char16_t)]();
  if (!buffer) return nullptr;
  std::memcpy(buffer, text.data(), text.size() * sizeof(char16_t));
  return reinterpret_cast<char16_t*>(buffer);
}

char16_t** NewList(size_t count) {
  BYTE* buffer = new (std::nothrow) BYTE[(count ? count : 1) * sizeof(char16_t*)]();
  return reinterpret_cast<char16_t**>(buffer);
}

void FreeList(char16_t** list, size_t count) { FreePointerArray(reinterpret_cast<void**>(list), static_cast<int>(count)); }

bool IsId(JXFeatureArg feature) { return reinterpret_cast<uintptr_t>(feature) < 256; }
uintptr_t IdOf(JXFeatureArg feature) { return reinterpret_cast<uintptr_t>(feature); }

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool Narrow(const char16_t* text, std::string* out) {
  if (!text) return false;
  *out = platform::ToAnsi(text);
  return true;
}

}  // namespace

CoreGPDPPDHelper::CoreGPDPPDHelper(IPrintCoreHelper* coreHelper, DEVMODEW* devmode, DWORD devmodeSize,
                                   HANDLE printer, const char16_t* printerName, HMODULE module)
    : core_(coreHelper), devmodeSize_(devmodeSize), devmode_(devmode), printer_(printer),
      printerName_(printerName), module_(module) {
  if (core_) core_->AddRef();
}

CoreGPDPPDHelper::~CoreGPDPPDHelper() {
  if (core_) core_->Release();
  for (auto& [key, item] : items_) FreeItem(item);
  delete expanded_;
}

const char* CoreGPDPPDHelper::KeywordOfId(uintptr_t id, bool* known) {
  struct Row {
    uintptr_t id;
    const char* postScript;
    const char* other;
  };
  static const Row rows[] = {
      {9, "PageSize", "PaperSize"}, {12, "MediaType", "MediaType"}, {7, "Duplex", "Duplex"},
      {4, "InputSlot", "InputBin"}, {3, "Collate", "Collate"},       {5, "Resolution", "Resolution"},
      {16, nullptr, nullptr},       {6, nullptr, nullptr},           {0, nullptr, nullptr},
      {1, "JXOrientation", "Orientation"}, {17, "%PageOrder", "%PageOrder"}, {103, nullptr, nullptr},
  };
  for (const Row& r : rows) {
    if (r.id != id) continue;
    *known = true;
    JXPrivateDevMode* block = GetPrivateDevMode();
    const bool postScript = block && block->View().U32(JXOffset::PdlType) == PDL_PS;
    return postScript ? r.postScript : r.other;
  }
  *known = false;
  return nullptr;
}

int CoreGPDPPDHelper::GetOption(JXFeatureArg feature, char16_t** option, int32_t occurrence, uint32_t mode) {
  if (!core_ || !option) return kCoreFailed;
  if (IsId(feature)) {
    bool known = false;
    const char* keyword = KeywordOfId(IdOf(feature), &known);
    if (!keyword) return known ? kCoreNotFound : kCoreFailed;
    std::u16string wide = platform::FromAnsi(keyword);
    return GetOption(wide.c_str(), option, occurrence, mode);
  }
  std::string narrow;
  if (!Narrow(feature, &narrow)) return kCoreFailed;
  PCSTR current = nullptr;
  if (core_->GetOption(devmode_, devmodeSize_, narrow.c_str(), &current) != S_OK || !current) return kCoreFailed;
  char16_t* copy = NewWide(platform::FromAnsi(current));
  if (!copy) return kCoreFailed;
  *option = copy;
  return kCoreOk;
}

int CoreGPDPPDHelper::GetOptionIndex(JXFeatureArg feature, int32_t* index, int32_t occurrence, uint32_t mode) {
  if (!core_ || !feature || IsId(feature) || !index) return kCoreFailed;
  char16_t* current = nullptr;
  if (GetOption(feature, &current, occurrence, mode) != kCoreOk) return kCoreFailed;
  std::string currentNarrow = platform::ToAnsi(current);
  delete[] reinterpret_cast<BYTE*>(current);
  char16_t** options = nullptr;
  int32_t count = 0;
  if (EnumOptions(feature, &options, &count, occurrence, mode) != kCoreOk) return kCoreFailed;
  int result = kCoreNotFound;
  for (int32_t i = 0; i < count; ++i) {
    if (EqualNoCase(platform::ToAnsi(options[i]), currentNarrow)) {
      *index = i;
      result = kCoreOk;
      break;
    }
  }
  FreeList(options, count);
  return result;
}

OPTITEM* CoreGPDPPDHelper::BuildItem(const std::string& keyword) {
  PCSTR* options = nullptr;
  DWORD count = 0;
  PCSTR current = nullptr;
  if (core_->EnumOptions(keyword.c_str(), &options, &count) != S_OK || !options || count == 0) return nullptr;
  if (core_->GetOption(devmode_, devmodeSize_, keyword.c_str(), &current) != S_OK || !current) return nullptr;
  auto item = std::make_unique<OPTITEM>();
  auto data = std::make_unique<USERDATA>();
  auto type = std::make_unique<OPTTYPE>();
  auto params = std::make_unique<OPTPARAM[]>(count);
  item->cbSize = OPTITEM_CBSIZE;
  data->dwSize = USERDATA_CBSIZE;
  data->pKeyWordName = new char[keyword.size() + 1];
  std::memcpy(data->pKeyWordName, keyword.c_str(), keyword.size() + 1);
  type->cbSize = OPTTYPE_CBSIZE;
  type->Count = static_cast<WORD>(count);
  bool selected = false;
  for (DWORD i = 0; i < count; ++i) {
    params[i].cbSize = OPTPARAM_CBSIZE;
    std::u16string wide = platform::FromAnsi(options[i] ? options[i] : "");
    params[i].pData = new char16_t[wide.size() + 1]();
    std::memcpy(params[i].pData, wide.data(), wide.size() * sizeof(char16_t));
    if (!selected && options[i] && EqualNoCase(options[i], current)) {
      item->Sel = static_cast<LONG>(i);
      selected = true;
    }
  }
  type->pOptParam = params.release();
  item->pOptType = type.release();
  item->UserData = reinterpret_cast<ULONG_PTR>(data.release());
  return item.release();
}

void CoreGPDPPDHelper::FreeItem(OPTITEM* item) {
  if (!item) return;
  if (OPTTYPE* type = item->pOptType) {
    for (WORD i = 0; i < type->Count; ++i) delete[] type->pOptParam[i].pData;
    delete[] type->pOptParam;
    delete type;
  }
  if (auto* data = reinterpret_cast<USERDATA*>(item->UserData)) {
    delete[] data->pKeyWordName;
    delete data;
  }
  delete item;
}

int CoreGPDPPDHelper::GetFeatureItem(JXFeatureArg feature, _OPTITEM** item, int32_t occurrence, uint32_t mode) {
  if (!core_ || !feature || !item) return kCoreFailed;
  if (IsId(feature)) {
    bool known = false;
    const char* keyword = KeywordOfId(IdOf(feature), &known);
    if (!keyword) return kCoreFailed;
    std::u16string wide = platform::FromAnsi(keyword);
    int rc = GetFeatureItem(wide.c_str(), item, occurrence, mode);
    if (rc == kCoreOk) (*item)->DMPubID = static_cast<BYTE>(IdOf(feature));
    return rc;
  }
  auto cached = items_.find(feature);
  if (cached != items_.end()) {
    *item = cached->second;
    return kCoreOk;
  }
  if (occurrence == -100) return kCoreFailed;
  std::string narrow;
  if (!Narrow(feature, &narrow)) return kCoreFailed;
  PCSTR* features = nullptr;
  DWORD count = 0;
  if (core_->EnumFeatures(&features, &count) != S_OK || !features) return kCoreFailed;
  for (DWORD i = 0; i < count; ++i) {
    if (!features[i] || !EqualNoCase(features[i], narrow)) continue;
    OPTITEM* built = BuildItem(features[i]);
    if (!built) return kCoreFailed;
    items_[feature] = built;
    *item = built;
    return kCoreOk;
  }
  return kCoreFailed;
}

int CoreGPDPPDHelper::GetFeatureItemContaining(const char16_t* text, _OPTITEM** item, uint32_t) {
  if (!core_ || !text || IsId(text) || !item) return kCoreFailed;
  const std::string narrow = platform::ToAnsi(text);
  PCSTR* features = nullptr;
  DWORD count = 0;
  if (core_->EnumFeatures(&features, &count) != S_OK || !features) return kCoreFailed;
  for (DWORD i = 0; i < count; ++i) {
    if (!features[i] || narrow.find(features[i]) == std::string::npos) continue;
    const std::u16string key = platform::FromAnsi(features[i]);
    auto cached = items_.find(key);
    if (cached != items_.end()) {
      *item = cached->second;
      return kCoreOk;
    }
    OPTITEM* built = BuildItem(features[i]);
    if (!built) return kCoreFailed;
    items_[key] = built;
    *item = built;
    return kCoreOk;
  }
  return kCoreFailed;
}

int CoreGPDPPDHelper::GetOptionCount(JXFeatureArg feature, int32_t* count, int32_t occurrence, uint32_t mode) {
  if (!core_ || !count) return kCoreFailed;
  if (IsId(feature)) {
    bool known = false;
    const char* keyword = KeywordOfId(IdOf(feature), &known);
    if (!keyword) return known ? kCoreNotFound : kCoreFailed;
    std::u16string wide = platform::FromAnsi(keyword);
    return GetOptionCount(wide.c_str(), count, occurrence, mode);
  }
  *count = 0;
  char16_t** options = nullptr;
  int rc = EnumOptions(feature, &options, count, occurrence, mode);
  if (rc == kCoreOk) FreeList(options, *count);
  return rc;
}

int CoreGPDPPDHelper::GetAvailableOptionCount(JXFeatureArg, int32_t*, uint32_t) { return kCoreFailed; }

int CoreGPDPPDHelper::EnumOptions(JXFeatureArg feature, char16_t*** keywords, int32_t* count, int32_t, uint32_t) {
  if (!core_ || !feature || IsId(feature) || !keywords || !count) return kCoreFailed;
  std::string narrow;
  if (!Narrow(feature, &narrow)) return kCoreFailed;
  PCSTR* options = nullptr;
  DWORD n = 0;
  if (core_->EnumOptions(narrow.c_str(), &options, &n) != S_OK || !options || n == 0) return kCoreFailed;
  char16_t** list = NewList(n);
  if (!list) return kCoreFailed;
  for (DWORD i = 0; i < n; ++i) {
    list[i] = NewWide(platform::FromAnsi(options[i] ? options[i] : ""));
    if (!list[i]) {
      FreeList(list, n);
      *count = 0;
      return kCoreFailed;
    }
  }
  *keywords = list;
  *count = static_cast<int32_t>(n);
  return kCoreOk;
}

int CoreGPDPPDHelper::EnumOptionDisplayNames(JXFeatureArg feature, char16_t*** names, int32_t* count, uint32_t) {
  if (!core_ || !printer_ || !names || !count) return kCoreFailed;
  std::u16string keyword;
  if (IsId(feature)) {
    bool known = false;
    const char* mapped = KeywordOfId(IdOf(feature), &known);
    if (!mapped) return known ? kCoreNotFound : kCoreFailed;
    keyword = platform::FromAnsi(mapped);
  } else {
    keyword = feature;
  }
  return ProcessDisplayNameCatalog(module_)->GetDisplayNames(keyword.c_str(), names, count, this) ? kCoreOk
                                                                                                  : kCoreFailed;
}

int CoreGPDPPDHelper::EnumFeatureSelections(char16_t*** features, char16_t*** options, int32_t* count) {
  if (!features || !options || !count) return kCoreFailed;
  char16_t** keywords = nullptr;
  int32_t n = 0;
  if (!EnumFeatures(&keywords, &n) || n <= 0) {
    *features = nullptr;
    *options = nullptr;
    *count = 0;
    return kCoreFailed;
  }
  char16_t** selected = NewList(n);
  if (!selected) {
    FreeList(keywords, n);
    *features = nullptr;
    *options = nullptr;
    *count = 0;
    return kCoreFailed;
  }
  for (int32_t i = 0; i < n; ++i) {
    char16_t* option = nullptr;
    if (GetOption(keywords[i], &option, -1, 0) == kCoreOk) selected[i] = option;
  }
  *features = keywords;
  *options = selected;
  *count = n;
  return kCoreOk;
}

int CoreGPDPPDHelper::HasFeature(JXFeatureArg feature, int32_t occurrence, uint32_t mode) {
  _OPTITEM* item = nullptr;
  return GetFeatureItem(feature, &item, occurrence, mode) == kCoreOk ? 1 : 0;
}

int CoreGPDPPDHelper::SetOption(JXFeatureArg feature, const char16_t* option, uint32_t) {
  if (!core_ || !feature || IsId(feature) || !option) return kCoreFailed;
  std::string narrowFeature, narrowOption;
  if (!Narrow(feature, &narrowFeature) || !Narrow(option, &narrowOption)) return kCoreFailed;
  auto apply = [&](const char* spelled) {
    PRINT_FEATURE_OPTION pair{narrowFeature.c_str(), spelled};
    DWORD written = 0, result = 0;
    return core_->SetOptions(devmode_, devmodeSize_, FALSE, &pair, 1, &written, &result) == S_OK;
  };
  if (apply(narrowOption.c_str())) return kCoreOk;
  // The caller may spell the option differently from the description file.
  PCSTR* options = nullptr;
  DWORD n = 0;
  if (core_->EnumOptions(narrowFeature.c_str(), &options, &n) != S_OK || !options) return kCoreFailed;
  for (DWORD i = 0; i < n; ++i) {
    if (options[i] && EqualNoCase(options[i], narrowOption)) {
      std::string spelled = options[i];
      return apply(spelled.c_str()) ? kCoreOk : kCoreFailed;
    }
  }
  return kCoreFailed;
}

int CoreGPDPPDHelper::SetOptionByIndex(JXFeatureArg feature, int32_t index, int32_t occurrence, uint32_t mode) {
  if (!feature) return kCoreFailed;
  char16_t** options = nullptr;
  int32_t count = 0;
  if (EnumOptions(feature, &options, &count, occurrence, mode) != kCoreOk) return kCoreFailed;
  if (index < 0 || index >= count) index = 0;
  int rc = SetOption(feature, options[index], mode);
  FreeList(options, count);
  return rc;
}

int CoreGPDPPDHelper::ApplyOptItemSelection(_OPTITEM* item, int32_t, uint32_t mode) {
  if (!item) return kCoreFailed;
  auto* data = reinterpret_cast<USERDATA*>(item->UserData);
  if (!data || !data->pKeyWordName) return kCoreFailed;
  const std::u16string keyword = platform::FromAnsi(data->pKeyWordName);
  _OPTITEM* cached = nullptr;
  if (GetFeatureItem(keyword.c_str(), &cached, -100, mode) != kCoreOk) return kCoreFailed;
  int32_t current = 0;
  char16_t** options = nullptr;
  int32_t count = 0;
  if (GetOptionIndex(keyword.c_str(), &current, -1, mode) != kCoreOk) return kCoreFailed;
  if (EnumOptions(keyword.c_str(), &options, &count, -1, mode) != kCoreOk) return kCoreFailed;
  int rc = kCoreFailed;
  if (item->DMPubID == kFeatureIdCopiesCollate && item->Sel > 1) {
    // The copy count is not an option of the feature.
    if (devmode_) devmode_->dmCopies = static_cast<SHORT>(item->Sel);
  } else if (item->Sel >= 0 && item->Sel != current && item->Sel < count) {
    rc = SetOption(keyword.c_str(), options[item->Sel], mode);
  }
  FreeList(options, count);
  return rc;
}

JXPrivateDevMode* CoreGPDPPDHelper::GetPrivateDevMode() {
  if (expanded_) return expanded_;
  if (!devmode_) return nullptr;
  const size_t total = size_t(devmode_->dmSize) + devmode_->dmDriverExtra;
  if (devmode_->dmDriverExtra < kJXStoredSize || (devmodeSize_ && total > devmodeSize_)) return nullptr;
  BYTE* base = reinterpret_cast<BYTE*>(devmode_);
  BYTE* area = base + total - kJXStoredSize;
  std::unique_ptr<JXPrivateDevMode> block;
  if (JXConstBlock(area, kJXStoredSize).U32(JXOffset::Signature) == kJXPackedSignature) {
    int ok = 0;
    DWORD size = 0;
    BYTE* e = packer_.UnpackPrivateDevMode(area, &ok, &size);
    if (!e || !size) return nullptr;
    block = std::make_unique<JXPrivateDevMode>(e, size);
  } else if (devmode_->dmDriverExtra >= kJXExpandedSize) {
    // An expanded block is taken only when the driver's extra data holds it
    // whole; anything else would read the public part or beyond the DEVMODE.
    block = std::make_unique<JXPrivateDevMode>(base + total - kJXExpandedSize, kJXExpandedSize);
  } else {
    block = std::make_unique<JXPrivateDevMode>();
    if (!InitPrivateDevModeDefaults(devmode_, block->Data())) return nullptr;
  }
  if (block->View().U32(JXOffset::Version) != kJXPrivateDevModeVersion) {
    std::unique_ptr<IConvertOEMDevMode> converter(CreateDevModeConverter(block->Data(), JXPrivateDevMode::Size()));
    auto converted = std::make_unique<JXPrivateDevMode>();
    if (converter && InitPrivateDevModeDefaults(devmode_, converted->Data()) &&
        converter->Convert(block->Data(), JXPrivateDevMode::Size(), devmode_, converted->Data(),
                           JXPrivateDevMode::Size()))
      block = std::move(converted);
  }
  expanded_ = block.release();
  return expanded_;
}

void CoreGPDPPDHelper::SetPDLType(int pdlType) {
  pdlType_ = pdlType;
  if (JXPrivateDevMode* block = GetPrivateDevMode()) block->View().SetU32(JXOffset::PdlType, static_cast<DWORD>(pdlType));
}

JXFeatureCatalog* CoreGPDPPDHelper::CreateFeatureCatalog(uint32_t mode) {
  auto* catalog = new (std::nothrow) JXFeatureCatalog();
  if (!catalog) return nullptr;
  char16_t** features = nullptr;
  int32_t count = 0;
  if (!EnumFeatures(&features, &count)) return catalog;
  for (int32_t i = 0; i < count; ++i) {
    auto* entry = new JXFeatureCatalogEntry();
    entry->keyword = NewWide(features[i]);
    char16_t** options = nullptr;
    int32_t n = 0;
    if (EnumOptions(features[i], &options, &n, -1, mode) == kCoreOk) {
      entry->options = new JXFeatureOptionPair[n]();
      entry->optionCount = n;
      for (int32_t k = 0; k < n; ++k) entry->options[k].keyword = NewWide(options[k]);
      FreeList(options, n);
    }
    catalog->entries.push_back(entry);
  }
  FreeList(features, count);
  return catalog;
}

int CoreGPDPPDHelper::EnumFeatures(char16_t*** keywords, int32_t* count) {
  if (!keywords || !count || !core_) return 0;
  PCSTR* features = nullptr;
  DWORD n = 0;
  if (core_->EnumFeatures(&features, &n) != S_OK || !features || n == 0) return 0;
  char16_t** list = NewList(n);
  if (!list) return 0;
  for (DWORD i = 0; i < n; ++i) {
    list[i] = NewWide(platform::FromAnsi(features[i] ? features[i] : ""));
    if (!list[i]) {
      FreeList(list, n);
      *count = 0;
      return 0;
    }
  }
  *keywords = list;
  *count = static_cast<int32_t>(n);
  return 1;
}

DEVMODEW* CoreGPDPPDHelper::CommitPrivateDevMode() {
  if (!expanded_ || !devmode_) return devmode_;
  const size_t total = size_t(devmode_->dmSize) + devmode_->dmDriverExtra;
  if (devmode_->dmDriverExtra < kJXStoredSize || (devmodeSize_ && total > devmodeSize_)) return devmode_;
  JXBlock block = expanded_->View();
  if ((devmode_->dmFields & DM_ORIENTATION) && devmode_->dmOrientation != block.I16(JXOffset::Orientation))
    block.SetI16(JXOffset::Orientation, devmode_->dmOrientation);
  packer_.PackTo(reinterpret_cast<BYTE*>(devmode_) + total - kJXStoredSize, expanded_->Data());
  return devmode_;
}

void CoreGPDPPDHelper::SyncCollateWithReplex() {
  if (!core_) return;
  PCSTR answer = nullptr;
  if (core_->GetOption(devmode_, devmodeSize_, "DeviceIsReplex", &answer) != S_OK || !answer) return;
  const bool postScript = pdlType_ == kPdlPostScript;
  const bool installed = !EqualNoCase(answer, "notInstalled");
  const char* option = installed ? (postScript ? "True" : "ON") : (postScript ? "False" : "OFF");
  if (printer_) {
    DWORD flag = installed ? 1 : 0;
    SetPrinterDataW(printer_, u"IsReplexInstalled", REG_DWORD, reinterpret_cast<BYTE*>(&flag), sizeof flag);
  }
  PRINT_FEATURE_OPTION pair{"Collate", option};
  DWORD written = 0, result = 0;
  core_->SetOptions(devmode_, devmodeSize_, FALSE, &pair, 1, &written, &result);
}
