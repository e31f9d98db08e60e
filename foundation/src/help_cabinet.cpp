#include "foundation/help_cabinet.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "foundation/byte_codec.h"
#include "foundation/driver_files.h"
#include "foundation/jx_common.h"
#include "foundation/kaly_print_driver.h"
#include "foundation/queue_registration.h"
#include "foundation/vorla_ini_helper.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "win32/setupapi.h"
#include "win32/windows.h"

namespace {

constexpr size_t kPathChars = 260;

// The temporary directory plus `name`, or nothing when it does not fit.
std::optional<std::u16string> TempFilePath(const std::u16string& name) {
  char16_t dir[kPathChars] = {};
  DWORD n = GetTempPathW(kPathChars, dir);
  if (n == 0 || n >= kPathChars) return std::nullopt;
  std::u16string path = std::u16string(dir) + name;
  if (path.size() >= kPathChars) return std::nullopt;
  return path;
}

// The full path of the driver's dependent file whose name is `name`.
std::optional<std::u16string> DriverFilePath(HANDLE printer, const std::u16string& name) {
  KalyPrintDriver driver(printer);
  const char16_t* list = driver.GetDependentFiles();
  if (!list) return std::nullopt;
  for (const char16_t* entry = list; *entry; entry += std::char_traits<char16_t>::length(entry) + 1) {
    std::u16string full(entry);
    size_t slash = full.rfind(u'\\');
    std::u16string base = slash == std::u16string::npos ? full : full.substr(slash + 1);
    if (_wcsicmp(base.c_str(), name.c_str()) == 0) return full;
  }
  return std::nullopt;
}

// The wanted entry of a cabinet walk, and whether it came out whole.
struct CabinetEntry {
  std::u16string wanted;
  std::u16string target;
  bool offered = false;
  bool extracted = false;
};

UINT CALLBACK OnCabinetFile(PVOID context, UINT notification, UINT_PTR param1, UINT_PTR) {
  auto* entry = static_cast<CabinetEntry*>(context);
  if (notification == SPFILENOTIFY_FILEINCABINET) {
    auto* info = reinterpret_cast<FILE_IN_CABINET_INFO_W*>(param1);
    if (entry->offered || !info->NameInCabinet || _wcsicmp(info->NameInCabinet, entry->wanted.c_str()) != 0 ||
        entry->target.size() >= MAX_PATH)
      return FILEOP_SKIP;
    entry->offered = true;
    std::char_traits<char16_t>::copy(info->FullTargetName, entry->target.c_str(), entry->target.size() + 1);
    return FILEOP_DOIT;
  }
  if (notification == SPFILENOTIFY_FILEEXTRACTED)
    entry->extracted = reinterpret_cast<FILEPATHS_W*>(param1)->Win32Error == 0;
  return NO_ERROR;
}

// Unpacks the entry `wanted` of the cabinet into `target` (the Setup API's
// cabinet reader puts it in place whole or not at all), then gives it the
// cabinet's times.
bool ExtractEntry(const std::string& cabinet, const std::u16string& wanted, const std::string& target) {
  struct stat cabStat {};
  if (stat(cabinet.c_str(), &cabStat) != 0) return false;
  const std::u16string cabinetPath = platform::ToWindowsPath(cabinet);
  CabinetEntry entry{wanted, platform::ToWindowsPath(target)};
  if (cabinetPath.empty() || entry.target.empty()) return false;
  if (!SetupIterateCabinetW(cabinetPath.c_str(), 0, OnCabinetFile, &entry) || !entry.extracted) return false;
  // The freshness test compares the cabinet with itself.
  timespec times[2] = {cabStat.st_atim, cabStat.st_mtim};
  utimensat(AT_FDCWD, target.c_str(), times, 0);
  return true;
}

enum class Target { Missing, Fresh, Stale };

Target Examine(const std::string& target, const std::string& cabinet) {
  struct stat t {}, c {};
  if (stat(target.c_str(), &t) != 0 || !S_ISREG(t.st_mode)) return Target::Missing;
  if (stat(cabinet.c_str(), &c) != 0) return Target::Fresh;
  bool older = t.st_mtim.tv_sec < c.st_mtim.tv_sec ||
               (t.st_mtim.tv_sec == c.st_mtim.tv_sec && t.st_mtim.tv_nsec < c.st_mtim.tv_nsec);
  return older ? Target::Stale : Target::Fresh;
}

// Makes `name` ready in the temporary directory; its Windows path or nothing.
std::optional<std::u16string> Prepare(const std::u16string& name, const std::string& cabinet) {
  if (!IsPlainFileName(name)) return std::nullopt;
  std::optional<std::u16string> target = TempFilePath(name);
  if (!target) return std::nullopt;
  std::optional<std::string> linuxTarget = platform::MapWindowsPath(*target);
  if (!linuxTarget) return std::nullopt;
  switch (Examine(*linuxTarget, cabinet)) {
    case Target::Fresh:
      return target;
    case Target::Stale:
      // Replaced in one step; the old file is removed only when the new one
      // cannot be had, so no stale copy is ever answered.
      if (!ExtractEntry(cabinet, name, *linuxTarget)) {
        unlink(linuxTarget->c_str());
        return std::nullopt;
      }
      return target;
    case Target::Missing:
      if (!ExtractEntry(cabinet, name, *linuxTarget)) return std::nullopt;
      return target;
  }
  return std::nullopt;
}

std::u16string Localize(const std::u16string& templ, LANGID language) {
  size_t first = templ.find(u'_');
  if (first == std::u16string::npos) return templ;
  size_t second = templ.find(u'_', first + 1);
  std::u16string head = templ.substr(0, first);
  if (second == std::u16string::npos) return head + HelpLanguageCode(language);
  size_t third = templ.find(u'_', second + 1);
  std::u16string tail = templ.substr(second + 1, third == std::u16string::npos ? std::u16string::npos : third - second - 1);
  std::u16string result = head + HelpLanguageCode(language) + tail;
  if (result.size() > templ.size()) result.resize(templ.size());
  return result;
}

}  // namespace

std::u16string HelpLanguageCode(LANGID language) {
  unsigned primary = language & 0x3FF, sub = language >> 10;
  switch (primary) {
    case 1: return u"AR";
    case 2: return u"BG";
    case 3: return u"CA";
    case 4: return (sub == 1 || sub == 3 || sub == 5) ? u"HT" : u"HC";
    case 5: return u"CS";
    case 6: return u"DA";
    case 7: return u"DE";
    case 8: return u"EL";
    case 10: return u"ES";
    case 11: return u"FI";
    case 12: return u"FR";
    case 13: return u"HE";
    case 14: return u"HU";
    case 16: return u"IT";
    case 17: return u"JA";
    case 18: return u"KO";
    case 19: return u"NL";
    case 20: return u"NO";
    case 21: return u"PL";
    case 22: return u"PT";
    case 24: return u"RO";
    case 25: return u"RU";
    case 26: return sub == 1 ? u"HR" : u"SR";
    case 27: return u"SK";
    case 29: return u"SV";
    case 30: return u"TH";
    case 31: return u"TR";
    case 33: return u"ID";
    case 34: return u"UK";
    case 36: return u"SL";
    case 37: return u"ET";
    case 38: return u"LV";
    case 39: return u"LT";
    default: return u"EN";
  }
}

char16_t* BuildLocalizedFileName(const char16_t* fileTemplate, LANGID language) {
  if (!fileTemplate) return nullptr;
  std::u16string templ(fileTemplate);
  std::u16string name = Localize(templ, language);
  auto* out = new (std::nothrow) char16_t[templ.size() + 1]();
  if (!out) return nullptr;
  std::char_traits<char16_t>::copy(out, name.c_str(), name.size());
  return out;
}

int ExtractHelpFileFromCabinet(HANDLE printer, const char16_t* cabinetName, const char16_t* fileTemplate,
                               char16_t* outPath) {
  if (!printer || !cabinetName || !fileTemplate || !outPath) return 0;
  std::optional<std::u16string> cabinet = DriverFilePath(printer, cabinetName);
  if (!cabinet) return 0;
  std::optional<std::string> linuxCabinet = platform::MapWindowsPath(*cabinet);
  if (!linuxCabinet) return 0;
  for (LANGID language : {StringUILanguage(), LANGID(1033)}) {
    std::u16string name = Localize(fileTemplate, language);
    if (std::optional<std::u16string> ready = Prepare(name, *linuxCabinet)) {
      StringCchCopyW(outPath, kPathChars, ready->c_str());
      return 1;
    }
  }
  return 0;
}

int GetLegacyHelpFilePath(HANDLE printer, char16_t** out) {
  if (!out) return 0;
  *out = nullptr;
  char16_t module[CVorlaIniHelper::kMinOutput + 1] = {};
  CVorlaIniHelper ini;
  if (ini.Open(printer)) ini.GetComponentFileName(module, u"TOVSIB01.DLL", u"Component_R_D");
  if (module[0] == 0) StringCchCopyW(module, CVorlaIniHelper::kMinOutput, u"TOVSIB01.DLL");
  KalyPrintDriver driver(printer);
  std::u16string path;
  if (!driver.FindDependentFile(module, path)) return 0;
  std::u16string m(module);
  std::u16string code = HelpLanguageCode(StringUILanguage()).substr(0, 2);
  std::u16string name = m.substr(0, 3) + code + (m.size() > 5 ? m.substr(5, 3) : u"") + u".HLP";
  std::optional<std::u16string> temp = TempFilePath(name);
  if (!temp) return 0;
  *out = new (std::nothrow) char16_t[kPathChars]();
  if (!*out) return 0;
  StringCchCopyW(*out, kPathChars, temp->c_str());
  return 1;
}

bool ExtractResourceDataFile(HANDLE printer, const std::vector<std::u16string>& displayNames, int which) {
  size_t templateIndex = which == 3 ? 2 : 1;
  if (!printer || displayNames.size() <= templateIndex || displayNames[0].empty() ||
      displayNames[templateIndex].empty())
    return false;
  DWORD type = 0, needed = 0;
  DWORD rc = GetPrinterDataW(printer, u"InstallationComplete", &type, nullptr, 0, &needed);
  if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return false;
  char16_t path[kPathChars] = {};
  return ExtractHelpFileFromCabinet(printer, displayNames[0].c_str(), displayNames[templateIndex].c_str(), path) == 1;
}

bool DisplayPrintingHelp(HANDLE printer, bool boundToSheet, const FeatureOptions& displayPrintingHelp,
                         IProductHelpLauncher& launcher) {
  if (!boundToSheet) return false;
  return LaunchProductHelp(printer, displayPrintingHelp, 9, launcher);
}

namespace {

std::vector<std::u16string> TakeTexts(char16_t** list, int32_t count) {
  std::vector<std::u16string> out;
  for (int32_t i = 0; list && i < count; ++i) out.push_back(list[i] ? list[i] : u"");
  FreePointerArray(reinterpret_cast<void**>(list), count);
  return out;
}

const char16_t* ResourceDataFeature(int kind) {
  return kind == 1 ? u"JXDocPropResourceData" : u"JXPrnPropResourceData";
}

}  // namespace

void CJXCommon::ExtractResourceDataFile(int kind, IJXCoreUIHelper* core) {
  const char16_t* feature = ResourceDataFeature(kind);
  _OPTITEM* item = nullptr;
  if (!core || core->GetFeatureItem(feature, &item, -1, 0) != kCoreOk) return;
  char16_t** names = nullptr;
  int32_t count = 0;
  if (featureList_.GetOptionDisplayNames(core, this, feature, &names, &count) != kCoreOk) return;
  ::ExtractResourceDataFile(core->GetPrinterHandle(), TakeTexts(names, count), 2);
}

void CJXCommon::ExtractSecondaryResourceFile(int kind, IJXCoreUIHelper* core) {
  const char16_t* feature = ResourceDataFeature(kind);
  _OPTITEM* item = nullptr;
  if (!core || core->GetFeatureItem(feature, &item, -1, 0) != kCoreOk) return;
  char16_t** names = nullptr;
  int32_t count = 0;
  if (featureList_.GetOptionDisplayNames(core, this, feature, &names, &count) != kCoreOk) return;
  const std::vector<std::u16string> texts = TakeTexts(names, count);
  if (texts.size() < 3) return;
  ::ExtractResourceDataFile(core->GetPrinterHandle(), texts, 3);
}

void CJXCommon::DisplayPrintingHelp(IJXCoreUIHelper* core, IProductHelpLauncher* launcher) {
  if (!core || !core->GetPropertySheetParam()) return;
  const char16_t* feature = u"JXDisplayPrintingHelp";
  char16_t** list = nullptr;
  int32_t count = 0;
  FeatureOptions options;
  if (featureList_.GetOptionKeywords(core, this, feature, &list, &count, 0) != kCoreOk) return;
  options.keywords = TakeTexts(list, count);
  list = nullptr;
  count = 0;
  if (featureList_.GetOptionDisplayNames(core, this, feature, &list, &count) != kCoreOk) return;
  options.displayNames = TakeTexts(list, count);
  ::DisplayPrintingHelp(core->GetPrinterHandle(), true, options, launcher ? *launcher : ProcessProductHelpLauncher());
}
