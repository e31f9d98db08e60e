#include "foundation/jx_common.h"

#include <cstring>
#include <string>
#include <vector>

#include "foundation/byte_codec.h"
#include "foundation/kaly_print_driver.h"
#include "foundation/multi_type_string.h"
#include "foundation/paper_utility.h"
#include "foundation/process_markers.h"
#include "foundation/vorla_app_flags.h"
#include "foundation/vorla_ini_helper.h"
#include "platform/text.h"
#include "win32/modules.h"
#include "win32/resources.h"
#include "win32/spooler.h"
#include "win32/system.h"

using std::u16string;

namespace {

LANGID g_uiLanguage = 0;
bool g_uiLanguageSet = false;

constexpr LANGID kEnglishUs = 1033;
constexpr WORD PrimaryLanguage(LANGID id) { return WORD(id & 0x3FF); }

struct LanguageSearch {
  bool stringType = false;
  bool firstName = false;
  LPCWSTR name = nullptr;  // the first string block's name (integer id)
  std::vector<WORD> languages;
};

BOOL CALLBACK OnLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param) {
  reinterpret_cast<LanguageSearch*>(param)->languages.push_back(language);
  return TRUE;
}

BOOL CALLBACK OnName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) {
  auto* search = reinterpret_cast<LanguageSearch*>(param);
  if (!IS_INTRESOURCE(name)) return TRUE;  // string blocks are numbered
  search->name = name;
  search->firstName = true;
  return FALSE;  // only the first name's languages are examined
}

BOOL CALLBACK OnType(HMODULE, LPWSTR type, LONG_PTR param) {
  auto* search = reinterpret_cast<LanguageSearch*>(param);
  bool isString = IS_INTRESOURCE(type) ? reinterpret_cast<ULONG_PTR>(type) == 6
                                       : platform::EqualsNoCase(u16string(type), u"RT_STRING");
  if (!isString) return TRUE;
  search->stringType = true;
  return FALSE;
}

// The languages of the module's first string block, in enumeration order.
std::vector<WORD> StringLanguages(HMODULE module) {
  LanguageSearch search;
  EnumResourceTypesW(module, OnType, reinterpret_cast<LONG_PTR>(&search));
  if (!search.stringType) return {};
  EnumResourceNamesW(module, RT_STRING, OnName, reinterpret_cast<LONG_PTR>(&search));
  if (!search.firstName) return {};
  EnumResourceLanguagesW(module, RT_STRING, search.name, OnLanguage, reinterpret_cast<LONG_PTR>(&search));
  return search.languages;
}

// A fallback language when the UI language has no strings: one of the same
// primary language, then English, then the first language the module has.
bool ChooseFallbackLanguage(HMODULE module) {
  const std::vector<WORD> languages = StringLanguages(module);
  if (languages.empty()) return false;
  const LANGID wanted = StringUILanguage();
  for (WORD language : languages) {
    if (PrimaryLanguage(language) == PrimaryLanguage(wanted)) {
      g_uiLanguage = language;
      return true;
    }
  }
  for (WORD language : languages) {
    if (language == kEnglishUs) {
      g_uiLanguage = kEnglishUs;
      return true;
    }
  }
  g_uiLanguage = languages.front();
  return true;
}

}  // namespace

LANGID StringUILanguage() {
  if (!g_uiLanguageSet) {
    g_uiLanguage = GetUserDefaultUILanguage();
    g_uiLanguageSet = true;
  }
  return g_uiLanguage;
}

void ResetStringUILanguage() {
  g_uiLanguage = 0;
  g_uiLanguageSet = false;
}

bool IsRightToLeftUILanguage() {
  const WORD primary = PrimaryLanguage(StringUILanguage());
  return primary == 0x01 || primary == 0x0D;
}

namespace {

// Entry id % 16 of a string block in one language: -1 when the block is
// missing (the last error tells why), else the whole string's length, of
// which at most size - 1 characters and a terminator are copied.
int ReadStringBlockEntry(HMODULE module, uint32_t id, LANGID language, char16_t* buffer, int size) {
  const LPCWSTR block = MAKEINTRESOURCEW((id >> 4) + 1);
  HRSRC found = FindResourceExW(module, RT_STRING, block, language);
  if (!found) return -1;
  HGLOBAL loaded = LoadResource(module, found);
  const auto* data = static_cast<const BYTE*>(LockResource(loaded));
  const DWORD bytes = SizeofResource(module, found);
  if (!data) return 0;
  // Sixteen counted UTF-16 strings a block.
  size_t offset = 0;
  auto read16 = [&](size_t at) -> uint16_t { return WordAt(data + at); };
  for (uint32_t entry = 0; entry < (id & 15); ++entry) {
    if (offset + 2 > bytes) return 0;
    offset += 2 + 2 * size_t(read16(offset));
  }
  if (offset + 2 > bytes) return 0;
  const int length = read16(offset);
  if (length == 0 || offset + 2 + 2 * size_t(length) > bytes) return 0;
  const int copied = length < size - 1 ? length : size - 1;
  for (int i = 0; i < copied; ++i) buffer[i] = char16_t(read16(offset + 2 + 2 * size_t(i)));
  buffer[copied] = 0;
  return length;
}

// The block of `language`; when the module has none in that language, the
// fallback language becomes the cached UI language and its block is used.
int ReadStringWithFallback(HMODULE module, uint32_t id, LANGID language, char16_t* buffer, int size) {
  int length = ReadStringBlockEntry(module, id, language, buffer, size);
  if (length >= 0) return length;
  if (GetLastError() != ERROR_RESOURCE_LANG_NOT_FOUND) return -1;
  if (!ChooseFallbackLanguage(module)) return -1;
  return ReadStringBlockEntry(module, id, StringUILanguage(), buffer, size);
}

}  // namespace

void SetStringUILanguage(LANGID language) {
  g_uiLanguage = language;
  g_uiLanguageSet = true;
}

int LoadStringForUILanguage(HMODULE module, uint32_t id, char16_t* buffer, int size) {
  if (!module || !buffer || size <= 0) return 0;
  const int length = ReadStringWithFallback(module, id, StringUILanguage(), buffer, size);
  return length > 0 ? length : 0;
}

bool LoadStringInLanguage(HMODULE module, uint32_t id, LANGID language, char16_t* buffer, int size) {
  if (!module || !buffer || size <= 0) return false;
  buffer[0] = 0;
  return ReadStringWithFallback(module, id, language, buffer, size) >= 0;
}

// ---- CJXCommon ----

CJXCommon::CJXCommon() = default;

CJXCommon::~CJXCommon() {
  std::memset(cartridgeFlags_, 0, sizeof cartridgeFlags_);
  if (extraModuleOwned_ && extraModule_) FreeLibrary(extraModule_);
  extraModule_ = nullptr;
  extraModuleOwned_ = 0;
  if (resourceModuleOwned_ && resourceModule_) FreeLibrary(resourceModule_);
  resourceModule_ = nullptr;
  resourceModuleOwned_ = 0;
  delete paperUtility_;
  delete appFlags_;
  delete printContractLevel_;
  delete printContractVersion_;
}

void CJXCommon::ResetPrintContractLevel() {
  delete printContractLevel_;
  printContractLevel_ = nullptr;
}

void CJXCommon::LoadResourceModule(HANDLE printer) {
  char16_t name[CVorlaIniHelper::kMinOutput + 1] = {};
  CVorlaIniHelper ini;
  if (!ini.Open(printer) || ini.GetComponentFileName(name, u"TOVSIB01.DLL", u"Component_R_B") == 0 || !name[0]) {
    if (!name[0]) std::memcpy(name, u"TOVSIB01.DLL", sizeof(u"TOVSIB01.DLL"));
  }
  u16string path;
  KalyPrintDriver driver(printer);
  if (!printer || !driver.FindDependentFile(name, path) || path.empty()) path = u16string(name).substr(0, 255);
  if (resourceModule_) return;
  // Strings only: the module is mapped, never run.
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  if (module) {
    resourceModule_ = module;
    resourceModuleOwned_ = 1;
  }
}

int CJXCommon::LoadResourceString(uint32_t id, char16_t buffer[kResourceStringChars]) {
  return LoadStringForUILanguage(resourceModule_, id, buffer, kResourceStringChars) > 0 ? 1 : 0;
}

void CJXCommon::SetResourceModule(HMODULE module) {
  if (resourceModuleOwned_ && resourceModule_) FreeLibrary(resourceModule_);
  resourceModule_ = module;
  resourceModuleOwned_ = 0;
}

int CJXCommon::RefreshOptionDisplayNames(IJXCoreUIHelper* core, const char16_t* feature) {
  if (!core) return kCoreFailed;
  char16_t** names = nullptr;
  int32_t count = 0;
  int result = core->EnumOptionDisplayNames(feature, &names, &count, 0);
  if (result != kCoreOk) return result;
  result = featureList_.SetOptionDisplayNames(feature, names, count);
  FreePointerArray(reinterpret_cast<void**>(names), count);
  return result;
}

CPaperUtility* CJXCommon::GetPaperUtility(HANDLE printer) {
  if (!paperUtility_) {
    paperUtility_ = new (std::nothrow) CPaperUtility();
    if (!paperUtility_) return nullptr;
    paperUtility_->SetPrinter(printer);
    if (printer) paperUtility_->LoadForms(printer);
  }
  return paperUtility_;
}

CVorlaAppFlags* CJXCommon::GetAppFlags() {
  if (!appFlags_) appFlags_ = new (std::nothrow) CVorlaAppFlags();
  return appFlags_;
}

bool CJXCommon::IsCustomPaperSizeSelected(IJXCoreUIHelper* core, const char16_t* formName, int32_t out[2]) {
  if (!core || !out) return false;
  HANDLE printer = core->GetPrinterHandle();
  if (!formName || !printer) return false;
  if (pdlType_ == 0) {
    DWORD type = 0;
    if (GetPdlType(printer, core, &type)) pdlType_ = int32_t(type);
  }
  const bool postScript = pdlType_ == kPdlPostScript;
  char16_t* option = nullptr;
  if (core->GetOption(postScript ? u"PageSize" : u"PaperSize", &option, -1, 0) != kCoreOk || !option) return false;
  const bool custom = std::u16string(option) == (postScript ? u"CustomPageSize" : u"CUSTOMSIZE");
  bool found = false;
  if (custom) found = GetFormDimensions(printer, formName, &out[0], &out[1]) == 1;
  delete[] reinterpret_cast<BYTE*>(option);
  return found;
}

int CJXCommon::GetFormDimensions(HANDLE printer, const char16_t* formName, int32_t* width, int32_t* height) {
  if (!printer || !formName || !width || !height) return 0;
  // Thousandths of a millimetre to tenths, truncated toward zero.
  auto tenths = [](LONG thousandths) { return int32_t(double(thousandths) / 100.0); };
  if (CPaperUtility* paper = GetPaperUtility(printer)) {
    UserFormRecord record;
    if (paper->GetFormSize(formName, record)) {
      *width = tenths(record.width);
      *height = tenths(record.height);
      return 1;
    }
  }
  DWORD needed = 0;
  GetFormW(printer, const_cast<LPWSTR>(formName), 1, nullptr, 0, &needed);
  if (needed == 0) return 0;
  std::vector<BYTE> buffer(needed);
  if (!GetFormW(printer, const_cast<LPWSTR>(formName), 1, buffer.data(), needed, &needed)) return 0;
  const auto* form = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  *width = tenths(form->Size.cx);
  *height = tenths(form->Size.cy);
  return 1;
}

bool GetModuleVersionStrings(std::u16string& longText, std::u16string& shortText) {
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&GetModuleVersionStrings), &self))
    return false;
  char16_t path[512] = {};
  if (GetModuleFileNameW(self, path, 512) == 0) return false;
  VS_FIXEDFILEINFO* fixed = nullptr;
  BYTE* info = LoadFileVersionInfo(path, &fixed);
  if (!info || !fixed) {
    delete[] info;
    return false;
  }
  const unsigned major = HIWORD(fixed->dwProductVersionMS), minor = LOWORD(fixed->dwProductVersionMS);
  const unsigned build = HIWORD(fixed->dwProductVersionLS), revision = LOWORD(fixed->dwProductVersionLS);
  delete[] info;
  auto text = [](const std::string& s) { return std::u16string(s.begin(), s.end()); };
  longText = text(std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build) + "." +
                  std::to_string(revision));
  shortText = text("(" + std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build) + ")");
  return true;
}

int CJXCommon::GetFeatureOptionValue(IJXCoreUIHelper* core, const char16_t* feature, const char16_t* option,
                                     char16_t** value) {
  if (!core || !feature || !option || !value) return kCoreFailed;
  char16_t** keywords = nullptr;
  char16_t** names = nullptr;
  int32_t keywordCount = 0, nameCount = 0;
  int result = featureList_.GetOptionKeywords(core, this, feature, &keywords, &keywordCount, 0);
  if (result == kCoreOk) result = featureList_.GetOptionDisplayNames(core, this, feature, &names, &nameCount);
  if (result == kCoreOk && (keywordCount != nameCount || !keywords || !names)) result = kCoreFailed;
  if (result == kCoreOk) {
    result = kCoreOptionTextIsResourceId;
    for (int32_t i = 0; i < keywordCount; ++i) {
      if (!keywords[i] || !platform::EqualsNoCase(keywords[i], option)) continue;
      *value = NewListText(names[i] ? names[i] : u"");
      result = *value ? kCoreOk : kCoreOutOfMemory;
      break;
    }
  } else if (result != kCoreOutOfMemory) {
    result = kCoreFailed;
  }
  FreePointerArray(reinterpret_cast<void**>(keywords), keywordCount);
  FreePointerArray(reinterpret_cast<void**>(names), nameCount);
  return result;
}
