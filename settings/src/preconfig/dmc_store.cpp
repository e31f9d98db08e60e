#include "settings/preconfig/dmc_store.h"

#include <cstring>
#include <new>
#include <vector>

#include "foundation/kaly_print_driver.h"
#include "foundation/process_markers.h"
#include "platform/text.h"
#include "win32/spooler.h"
#include "win32/system.h"

namespace {

using StartConfigFn = int (*)(const char16_t*, int, char16_t*, int);
using PathFn = int (*)(const char16_t*);
using EndConfigFn = int (*)();
using BufferFn = int (*)(char16_t*);
using PathBufferFn = int (*)(const char16_t*, char16_t*);
using TokenFn = int (*)(char16_t*, char16_t*);

enum Op : size_t {
  kStartConfig = 0, kRegister = 1, kUnregister = 2, kSetContext = 3, kEnumListToken = 4, kGet = 5,
  kEnumFeatures = 6, kGetContextPRV = 15, kSetContextPRV = 16, kEndConfig = 18,
};

template <typename F>
F As(const DMCLibraryOps& ops, size_t index) {
  return reinterpret_cast<F>(ops.fn[index]);
}

// A buffer as the library expects it: U+0001 up to its last element, which is 0.
std::vector<char16_t> Prepared(size_t chars) {
  std::vector<char16_t> b(chars, u'\x01');
  b[chars - 1] = 0;
  return b;
}

char16_t* NewString(const char16_t* text) {
  size_t n = std::char_traits<char16_t>::length(text);
  auto* out = new (std::nothrow) char16_t[n + 1];
  if (out) std::memcpy(out, text, (n + 1) * sizeof(char16_t));
  return out;
}

// Settings below settings are flattened; a configuration that nests deeper
// than this is treated as cyclic and cut.
constexpr int kMaxSettingDepth = 32;

}  // namespace

// ---------------------------------------------------------------------------
// Printer data

bool GetPrinterDataExStringAlloc(HANDLE printer, const char16_t* key, const char16_t* valueName,
                                 std::u16string& out) {
  if (!printer || !key || !valueName) return false;
  DWORD type = 0, needed = 0;
  DWORD rc = GetPrinterDataExW(printer, key, valueName, &type, nullptr, 0, &needed);
  if ((rc != ERROR_MORE_DATA && rc != ERROR_SUCCESS) || needed == 0) return false;
  std::vector<BYTE> buffer(size_t(needed) * 2 + 2, 0);
  if (GetPrinterDataExW(printer, key, valueName, &type, buffer.data(), DWORD(buffer.size()), &needed) !=
          ERROR_SUCCESS ||
      type != REG_SZ)
    return false;
  out.clear();
  for (size_t i = 0; i + 1 < needed; i += 2) {
    char16_t c = char16_t(buffer[i] | buffer[i + 1] << 8);
    if (!c) break;
    out.push_back(c);
  }
  return true;
}

bool ReadDMCExistValue(HANDLE printer, std::u16string& out) {
  if (!printer) return false;
  DWORD type = 0, needed = 0;
  DWORD rc = GetPrinterDataW(printer, u"DMCExist", &type, nullptr, 0, &needed);
  if ((rc != ERROR_MORE_DATA && rc != ERROR_SUCCESS) || needed == 0) return false;
  std::vector<char16_t> buffer(needed / 2 + 2, 0);
  if (GetPrinterDataW(printer, u"DMCExist", &type, reinterpret_cast<BYTE*>(buffer.data()),
                      DWORD(buffer.size() * 2), &needed) != ERROR_SUCCESS ||
      type != REG_SZ)
    return false;
  out = buffer.data();
  return true;
}

int HasDMCTray3Setting(HANDLE printer) {
  std::u16string value;
  return GetPrinterDataExStringAlloc(printer, kDMCPhysicalKey, u"Tray3_install", value) ? 1 : 0;
}

int GetDMCPrintQuality(HANDLE printer, char16_t out[256]) {
  std::u16string value;
  if (!out || !GetPrinterDataExStringAlloc(printer, kDMCDevModeItemsKey, u"PrintQuality", value)) return 0;
  size_t n = value.copy(out, 255);
  out[n] = 0;
  return 1;
}

DWORD ReadAutoConfigurationMode(HANDLE printer) {
  if (!printer) return 4;
  static constexpr const char16_t* kModes[] = {u"DRIVER_PRE_CONFIG_TAKES_PRIORITY",
                                               u"ENABLED_AUTO_CONFIG_TAKES_PRIORITY", u"Disabled",
                                               u"ENABLED_LIMITED_FEATURES_FROM_DEVICE"};
  DWORD mode = 4;
  std::u16string value;
  if (GetPrinterDataExStringAlloc(printer, kDMCPhysicalKey, u"PRINT_AUTO_CONFIG", value)) {
    for (DWORD i = 0; i < 4; ++i)
      if (platform::EqualsNoCase(value, kModes[i])) mode = i;
  }
  SetPrinterDataW(printer, u"DMCEACValue", REG_DWORD, reinterpret_cast<BYTE*>(&mode), sizeof(mode));
  return mode;
}

bool GetPrinterShortName(const char16_t* printerName, std::u16string& out) {
  if (!printerName) return false;
  std::u16string name(printerName);
  if (name.size() > 255) name.resize(255);
  std::u16string beforeComma = name.substr(0, name.find(u','));
  if (IsClusterPrinterByName(name.c_str())) {
    out = beforeComma;
    return true;
  }
  size_t second = beforeComma.find(u"\\\\", 1);
  if (second != std::u16string::npos) {
    out = beforeComma.substr(second + 1);
    return true;
  }
  std::vector<std::u16string> pieces;
  std::u16string piece;
  for (char16_t c : name) {
    if (c == u'\\' || c == u',') {
      if (!piece.empty()) pieces.push_back(piece);
      piece.clear();
    } else {
      piece.push_back(c);
    }
  }
  if (!piece.empty()) pieces.push_back(piece);
  out = pieces.size() >= 2 ? pieces[1] : name;
  return true;
}

namespace {

std::u16string CutAt255(const char16_t* text, size_t units) {
  std::u16string s(text, units);
  s = s.substr(0, s.find(u'\0'));
  if (s.size() > 255) s.resize(255);
  return s;
}

}  // namespace

std::vector<std::pair<std::u16string, std::u16string>> EnumeratePrinterDataStrings(HANDLE printer, const char16_t* key) {
  std::vector<std::pair<std::u16string, std::u16string>> values;
  if (!printer || !key) return values;
  DWORD needed = 0, count = 0;
  DWORD rc = EnumPrinterDataExW(printer, key, nullptr, 0, &needed, &count);
  if (rc != ERROR_MORE_DATA || needed == 0) return values;
  std::vector<BYTE> buffer(needed);
  if (EnumPrinterDataExW(printer, key, buffer.data(), needed, &needed, &count) != ERROR_SUCCESS) return values;
  const auto* list = reinterpret_cast<const PRINTER_ENUM_VALUESW*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    const PRINTER_ENUM_VALUESW& v = list[i];
    if (v.dwType != REG_SZ || !v.pValueName) continue;
    std::u16string data = v.pData ? CutAt255(reinterpret_cast<const char16_t*>(v.pData), v.cbData / 2) : u"";
    values.emplace_back(CutAt255(v.pValueName, v.cbValueName / 2), data);
  }
  return values;
}


// ---------------------------------------------------------------------------
// Job identifier

const GUID kAnyJobIdentifierRequest = kAnyJobRequest;

bool FindJobIdentifier(const BYTE* block, size_t size, const GUID& request, GUID* out) {
  return FindJobGuidRecord(block, size, request, out);
}

std::u16string GuidText(const GUID& g) { return BracedGuidText(g); }

std::u16string JobProcessPart(const BYTE* block, size_t size) { return ProcessMarkerId(block, size); }

std::u16string JobProcessKeyPath(const BYTE* block, size_t size) { return ProcessMarkerKey(block, size) + u"\\"; }

// ---------------------------------------------------------------------------
// CDMCFeatureDetails

CDMCFeatureDetails::~CDMCFeatureDetails() { FreeOptions(); }

void CDMCFeatureDetails::FreeOptions() {
  for (int i = 0; i < count_; ++i) {
    delete[] optionNames_[i];
    delete[] optionValues_[i];
  }
  delete[] optionNames_;
  delete[] optionValues_;
  optionNames_ = optionValues_ = nullptr;
  capacity_ = count_ = 0;
}

void CDMCFeatureDetails::SetName(const std::u16string& name) {
  size_t n = name.copy(name_, 255);
  name_[n] = 0;
}

const char16_t* CDMCFeatureDetails::OptionName(int index) const {
  return index >= 0 && index < count_ ? optionNames_[index] : nullptr;
}
const char16_t* CDMCFeatureDetails::OptionValue(int index) const {
  return index >= 0 && index < count_ ? optionValues_[index] : nullptr;
}

bool CDMCFeatureDetails::AllocateOptions(int capacity) {
  FreeOptions();
  if (capacity <= 0) return false;
  optionNames_ = new (std::nothrow) char16_t*[capacity]();
  optionValues_ = new (std::nothrow) char16_t*[capacity]();
  if (!optionNames_ || !optionValues_) {
    FreeOptions();
    return false;
  }
  capacity_ = capacity;
  return true;
}

bool CDMCFeatureDetails::AppendOption(const std::u16string& name, const std::u16string& value) {
  if (count_ >= capacity_) return false;
  char16_t* n = NewString(name.c_str());
  char16_t* v = NewString(value.c_str());
  if (!n || !v) {
    delete[] n;
    delete[] v;
    return false;
  }
  optionNames_[count_] = n;
  optionValues_[count_] = v;
  ++count_;
  return true;
}

bool CDMCFeatureDetails::CopyOut(void*, char16_t** outName, char16_t*** outNames, char16_t*** outValues,
                                 int* outCount) {
  if (count_ <= 0 || !outName || !outNames || !outValues || !outCount) return false;
  *outName = nullptr;
  *outNames = *outValues = nullptr;
  *outCount = 0;
  if (name_[0]) {
    *outName = NewString(name_);
    if (!*outName) return false;
  }
  auto** names = new (std::nothrow) char16_t*[count_]();
  auto** values = new (std::nothrow) char16_t*[count_]();
  *outNames = names;
  *outValues = values;
  *outCount = count_;  // what was handed out is released by the caller, complete or not
  if (!names || !values) return false;
  for (int i = 0; i < count_; ++i) {
    names[i] = NewString(optionNames_[i]);
    values[i] = NewString(optionValues_[i]);
    if (!names[i] || !values[i]) return false;
  }
  return true;
}

void FreeStringPairArrays(char16_t* name, char16_t** names, char16_t** values, int count) {
  delete[] name;
  for (int i = 0; i < count; ++i) {
    if (names) delete[] names[i];
    if (values) delete[] values[i];
  }
  delete[] names;
  delete[] values;
}

// ---------------------------------------------------------------------------
// CJXDMCConfig

const std::array<const char*, 24> kDMCExportNames = {
    "DMCStartConfig",        "DllRegisterServer",    "DllUnregisterServer",
    "DMCSetContext",         "DMCEnumListToken",     "DMCGet",
    "DMCEnumFeatures",       "DMCEnumOptions",       "DMCGetContext",
    "DMCGetNamedFeatureAttribute", "DMCStartExport", "DMCSet",
    "DMCSetExport",          "DMCEndExport",         "DMCGetLastCOMError",
    "DMCGetContextPRV",      "DMCSetContextPRV",     "DMCSetContextRelative",
    "DMCEndConfig",          "DMCContextToFlatContext", "DMCGetFlatContext",
    "DMCCreateChildElement", "DMCRemoveElement",     "saveDOM",
};

CJXDMCConfig::CJXDMCConfig() = default;
CJXDMCConfig::~CJXDMCConfig() { CloseDMCConfiguration(); }

void CJXDMCConfig::CloseDMCConfiguration() {
  if (open_ && ops_.fn[kEndConfig]) As<EndConfigFn>(ops_, kEndConfig)();
  open_ = false;
  // A library a caller bound is the caller's to free.
  if (!ownsModule_) return;
  ops_ = DMCLibraryOps{};
  if (module_) FreeLibrary(module_);
  module_ = nullptr;
  ownsModule_ = false;
}

bool CJXDMCConfig::FindDMCConfigFile(HANDLE printer, std::u16string& libraryPath, const char16_t* libraryName,
                                     int* hasExport) {
  if (hasExport) *hasExport = 0;
  if (!printer || !libraryName) return false;
  KalyPrintDriver driver(printer);
  std::u16string path;
  if (!driver.FindDependentFile(libraryName, path)) return false;
  libraryPath = path.substr(0, 255);
  std::u16string other;
  if (driver.FindDependentFile(u".cfg", other)) return true;
  if (hasExport) *hasExport = driver.FindDependentFile(u".exp", other) ? 1 : 0;
  return false;
}

bool CJXDMCConfig::BindDMCExports(DMCLibraryOps* outTable, HMODULE module) {
  if (module && module != module_) {
    // The caller's library now: it frees it, and no configuration of ours
    // is open in it.
    ownsModule_ = false;
    open_ = false;
  }
  if (module) module_ = module;
  bool ok = module_ != nullptr;
  if (module_) {
    for (size_t i = 0; i < kDMCExportNames.size(); ++i) {
      ops_.fn[i] = GetProcAddress(module_, kDMCExportNames[i]);
      ok = ok && ops_.fn[i] != nullptr;
    }
    if (!ok) ops_.fn.fill(nullptr);
  }
  if (outTable) *outTable = ops_;
  return ok;
}

int CJXDMCConfig::OpenDMCConfiguration(HANDLE printer, const char16_t* printerName) {
  std::u16string path;
  int hasExport = 0;
  if (!FindDMCConfigFile(printer, path, kDMCLibraryName, &hasExport)) return 0;
  if (!module_) {
    HMODULE module = LoadLibraryW(path.c_str());
    if (!module) return 0;
    module_ = module;
    ownsModule_ = true;
  }
  if (!BindDMCExports(nullptr, nullptr)) return 0;
  // The library's COM classes are registered when the package is installed;
  // opening a configuration only reads and never rewrites machine-wide
  // registration.
  std::u16string shortName;
  // A configuration that could not be started is not open: callers would
  // otherwise read an empty configuration as if it were the administrator's.
  if (!GetPrinterShortName(printerName, shortName)) return 0;
  std::vector<char16_t> out = Prepared(256);
  if (!As<StartConfigFn>(ops_, kStartConfig)(shortName.c_str(), 0, out.data(), 0)) return 0;
  As<PathFn>(ops_, kSetContext)(u"current/printing");
  open_ = true;
  return 1;
}

int CJXDMCConfig::CollectFeatureOptions(const std::u16string& path, CDMCFeatureDetails* details, int depth) {
  if (depth > kMaxSettingDepth) return 0;
  std::vector<char16_t> list = Prepared(1024);
  if (!As<PathBufferFn>(ops_, kEnumFeatures)(path.c_str(), list.data())) return 0;
  if (std::u16string(list.data()) == kDMCEmptyList) return 0;
  int count = 0;
  for (;;) {
    std::vector<char16_t> token = Prepared(256);
    if (!As<TokenFn>(ops_, kEnumListToken)(token.data(), list.data())) break;
    std::u16string setting = path + u"/" + token.data();
    std::vector<char16_t> value = Prepared(256);
    if (As<PathBufferFn>(ops_, kGet)(setting.c_str(), value.data()) == 1) {
      ++count;
      if (details && details->HasArrays()) details->AppendOption(token.data(), value.data());
      count += CollectFeatureOptions(setting + u"[" + value.data() + u"]", details, depth + 1);
    }
  }
  return count;
}

int CJXDMCConfig::EnumerateDMCFeatures(const char16_t* context, const char16_t* group, const char16_t* specialName) {
  if (!group || !specialName) return 0;
  enumerated = 1;
  if (!ops_.fn[kEnumFeatures]) return 0;
  std::vector<char16_t> saved = Prepared(256);
  As<BufferFn>(ops_, kGetContextPRV)(saved.data());
  if (context) As<PathFn>(ops_, kSetContextPRV)(context);

  std::list<std::unique_ptr<CDMCFeatureDetails>> entries;
  std::vector<char16_t> list = Prepared(1024);
  if (As<PathBufferFn>(ops_, kEnumFeatures)(group, list.data())) {
    std::vector<std::u16string> tokens;
    bool special = false;
    for (;;) {
      std::vector<char16_t> token = Prepared(256);
      if (!As<TokenFn>(ops_, kEnumListToken)(token.data(), list.data())) break;
      std::u16string t(token.data());
      if (t == specialName) special = true;
      else tokens.push_back(t);
    }
    for (const std::u16string& t : tokens) {
      if (platform::EqualsNoCase(t, specialName)) continue;
      auto details = std::make_unique<CDMCFeatureDetails>();
      details->SetName(t);
      std::u16string path = std::u16string(group) + u"[" + t + u"]";
      int count = CollectFeatureOptions(path, nullptr, 0);
      if (count > 0 && details->AllocateOptions(count)) CollectFeatureOptions(path, details.get(), 0);
      entries.push_back(std::move(details));
    }
    if (special) {
      auto details = std::make_unique<CDMCFeatureDetails>();
      details->SetName(specialName);
      entries.push_back(std::move(details));
    }
  }
  if (!entries.empty()) features_.try_emplace(group, std::move(entries));
  As<PathFn>(ops_, kSetContextPRV)(saved.data());
  return 0;
}

bool CJXDMCConfig::HasPrintingShortcuts() const { return features_.count(u"PrintingShortcuts") != 0; }

int CJXDMCConfig::GetFeatureCount(const char16_t* group) const {
  if (!group) return 0;
  auto it = features_.find(group);
  return it == features_.end() ? 0 : int(it->second.size());
}

CDMCFeatureDetails* CJXDMCConfig::GetFeatureAt(const char16_t* group, int index) const {
  if (!group || index < 0) return nullptr;
  auto it = features_.find(group);
  if (it == features_.end() || index >= int(it->second.size())) return nullptr;
  auto entry = it->second.begin();
  std::advance(entry, index);
  return entry->get();
}

CDMCFeatureDetails* CJXDMCConfig::FindShortcutDetails(const char16_t* name) const {
  if (!name) return nullptr;
  auto it = features_.find(u"PrintingShortcuts");
  if (it == features_.end()) return nullptr;
  for (const auto& d : it->second)
    if (std::u16string(d->name()) == name) return d.get();
  return nullptr;
}
