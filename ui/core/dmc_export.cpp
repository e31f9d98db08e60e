// The queue's current settings written back into the administrator
// configuration through the administrator module's export calls, so that the
// configuration can be carried to other machines.
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/process_markers.h"
#include "foundation/byte_codec.h"
#include "foundation/core_ui_helper.h"
#include "platform/text.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "settings/coreui/option_name_tables.h"
#include "settings/devmode/private_feature_keywords.h"
#include "settings/preconfig/apply_preconfiguration.h"
#include "settings/preconfig/dmc_store.h"
#include "ui/core/base/jx_utility.h"
#include "ui/core/jx_print_ui.h"
#include "ui/core/printer_queue_info.h"
#include "ui/features/jx_xml_parser.h"
#include "queue_data.h"
#include "ui/core/sibling_components.h"
#include "ui/features/settings_fields.h"
#include "win32/modules.h"
#include "win32/resources.h"
#include "win32/spooler.h"

namespace {

using RegisterFn = HRESULT (*)();
using PathFn = int (*)(const char16_t*);
using ListFn = int (*)(const char16_t*, char16_t*);
using TokenFn = int (*)(char16_t*, char16_t*);
using StartExportFn = int (*)(const char16_t*, const char16_t*, int);
using SetExportFn = int (*)(const char16_t*, const char16_t*);
using EndFn = int (*)();

enum : size_t {
  kRegister = 1,
  kUnregister = 2,
  kSetContext = 3,
  kEnumListToken = 4,
  kEnumFeatures = 6,
  kStartExport = 10,
  kSetExport = 12,
  kEndExport = 13,
  kSetContextPRV = 16,
  kSetContextRelative = 17,
};

constexpr size_t kTextChars = 255;  // values of at most 254 characters

template <typename Fn>
Fn Op(const DMCLibraryOps& ops, size_t index) {
  return reinterpret_cast<Fn>(ops.fn[index]);
}

std::vector<char16_t> Sentinel(size_t capacity) {
  std::vector<char16_t> buffer(capacity, u'\x01');
  buffer[capacity - 1] = 0;
  return buffer;
}

void Copy(const std::u16string& from, char16_t* text) {
  const size_t n = from.size() < kTextChars - 1 ? from.size() : kTextChars - 1;
  from.copy(text, n);
  text[n] = 0;
}

std::u16string Name(const std::vector<char16_t>& token) {
  std::u16string name(token.data());
  if (name.size() > 254) name.resize(254);
  return name;
}

// The option keyword through the legacy name table when it has one.
std::u16string Legacy(const char16_t* feature, const std::u16string& option) {
  char16_t out[kOptionNameChars] = {};
  if (TranslateToLegacyOptionName(feature, option.c_str(), out) && out[0]) return out;
  return option;
}

// The paper, media, quality and PostScript items: those the pre-configuration
// applies by their own rules, the media type and the booklet's target paper.
bool IsPaperItem(const char16_t* item) {
  return IsSpecialOptItem(item) || platform::EqualsNoCase(item, u"MediaType") ||
         platform::EqualsNoCase(item, u"BookletTargetSize");
}

// A description-file feature's option keywords or display names, as owned
// copies.
std::vector<std::u16string> TakeList(char16_t** list, int32_t count) {
  std::vector<std::u16string> out;
  for (int32_t i = 0; list && i < count; ++i) out.push_back(list[i] ? list[i] : u"");
  FreePointerArray(reinterpret_cast<void**>(list), count);
  return out;
}

std::u16string Field(const char16_t* names, DWORD index, size_t width) {
  const char16_t* at = names + size_t(index) * width;
  size_t n = 0;
  while (n < width && at[n]) ++n;
  return std::u16string(at, n);
}

constexpr const char16_t* kAccessoryItems[] = {u"AccessoryOutputBins", u"JXPunchUnitType", u"JXPostInsertionKit",
                                               u"OptionalPaperSources"};

bool IsAccessoryItem(const std::u16string& item) {
  for (const char16_t* name : kAccessoryItems)
    if (platform::EqualsNoCase(item, name)) return true;
  return false;
}

// The file part of a module path: the last token split at '\' and ','.
std::u16string FilePart(const std::u16string& path) {
  const size_t cut = path.find_last_of(u"\\,");
  return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

}  // namespace

bool CJXPrintUI::IsAlwaysExport() {
  DWORD value = 0, type = 0, needed = 0;
  HANDLE printer = commonUIParam_ ? commonUIParam_->hPrinter : nullptr;
  if (!printer) return false;
  const DWORD rc = GetPrinterDataW(printer, u"AlwaysExport", &type, reinterpret_cast<BYTE*>(&value), sizeof value,
                                   &needed);
  if (rc == ERROR_SUCCESS) return value != 0;
  // Without the value, a devmode conversion running in this process exports.
  if (rc != ERROR_MORE_DATA && devmodeHandler_) return IsConvertDevModeProcessingForProcess();
  return false;
}

void CJXPrintUI::ExportDMCSettings(const char16_t* scope) {
  char16_t image[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(nullptr, image, MAX_PATH);
  const std::u16string file = FilePart(std::u16string(image, n < MAX_PATH ? n : 0));
  if (!platform::EqualsNoCase(file, u"explorer.exe") && !IsAlwaysExport()) return;
  HANDLE printer = commonUIParam_ && commonUIParam_->pPrinterName ? commonUIParam_->hPrinter : nullptr;
  auto mark = [&](DWORD active) {
    if (printer)
      CJXUtility::WritePrinterSetting(printer, restrictedUser_, u"DMCExportActive", u"",
                                      reinterpret_cast<const BYTE*>(&active), sizeof active, REG_BINARY);
  };
  mark(1);
  WriteDMCExport(scope);
  mark(0);
}

void CJXPrintUI::WriteDMCExport(const char16_t* scope) {
  if (!commonUIParam_ || !scope) return;
  HANDLE printer = commonUIParam_->hPrinter;
  char16_t flag[16] = {};
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(printer, u"DMCExist", &type, reinterpret_cast<BYTE*>(flag), sizeof flag, &needed) !=
          ERROR_SUCCESS &&
      GetPrinterDataW(printer, u"DMCExportOnly", &type, reinterpret_cast<BYTE*>(flag), sizeof flag, &needed) !=
          ERROR_SUCCESS)
    return;
  std::u16string path;
  int hasExport = 0;
  if (!dmcConfig_.FindDMCConfigFile(printer, path, kDMCLibraryName, &hasExport) && !hasExport) return;
  if (IsClientConnectionQueue(printer)) return;
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module) return;
  if (!dmcConfig_.BindDMCExports(nullptr, module)) {
    FreeLibrary(module);
    return;
  }
  const DMCLibraryOps& ops = dmcConfig_.ops();
  Op<RegisterFn>(ops, kUnregister)();
  const std::u16string queue = commonUIParam_->pPrinterName ? commonUIParam_->pPrinterName : u"";
  if (Op<RegisterFn>(ops, kRegister)() == S_OK && Op<StartExportFn>(ops, kStartExport)(queue.c_str(), u"DMC_DRIVER", 1) == 1) {
    const auto setExport = [&](const std::u16string& item, const char16_t* text) {
      return text[0] ? Op<SetExportFn>(ops, kSetExport)(item.c_str(), text) : 0;
    };
    if (platform::EqualsNoCase(scope, u"Physical/")) {
      std::vector<char16_t> parent = Sentinel(kTextChars), list = Sentinel(1024);
      Op<PathFn>(ops, kSetContextPRV)(u"factory/physical/");
      const int listed = Op<ListFn>(ops, kEnumFeatures)(parent.data(), list.data());
      Op<PathFn>(ops, kSetContextPRV)(u"current/physical/");
      std::vector<char16_t> token = Sentinel(kTextChars);
      while (listed == 1 && Op<TokenFn>(ops, kEnumListToken)(token.data(), list.data()) == 1) {
        const std::u16string item = Name(token);
        char16_t text[kTextChars] = {};
        if (IsAccessoryItem(item)) {
          // An accessory keyword stands for several part numbers: each is
          // offered in table order until the module takes one; without a
          // further row the keyword itself is offered.
          std::u16string option;
          if (queue_data::CurrentOption(coreUIHelper_, item.c_str(), &option) && !option.empty()) {
            int row = -1;
            auto offer = [&](int from) {
              char16_t part[kOptionNameChars] = {};
              Copy(option, part);
              const bool matched = FindAccessoryIdentifier(part, from, &row) == 1;
              Copy(matched ? std::u16string(part) : option, text);
              return std::make_pair(matched, setExport(item, text));
            };
            auto [matched, accepted] = offer(0);
            while (accepted != 1 && matched) std::tie(matched, accepted) = offer(row + 1);
          }
        } else {
          GetPhysicalExportValue(item.c_str(), text);
          setExport(item, text);
        }
        token = Sentinel(kTextChars);
      }
    } else if (platform::EqualsNoCase(scope, u"Printing/")) {
      std::vector<char16_t> parent = Sentinel(kTextChars), list = Sentinel(1024);
      Op<PathFn>(ops, kSetContextPRV)(u"factory/Printing/");
      const int listed = Op<ListFn>(ops, kEnumFeatures)(parent.data(), list.data());
      Op<PathFn>(ops, kSetContextPRV)(u"current/Printing/");
      // Back to the parent within the current half, which the export writes.
      const std::u16string base = u"current/" + std::u16string(scope);
      // Each item's value, then its children below it, four levels deep.
      std::vector<std::u16string> enclosing;
      std::function<void(std::vector<char16_t>&, int)> walk = [&](std::vector<char16_t>& items, int depth) {
        std::vector<char16_t> token = Sentinel(kTextChars);
        while (Op<TokenFn>(ops, kEnumListToken)(token.data(), items.data()) == 1) {
          const std::u16string item = Name(token);
          char16_t text[kTextChars] = {};
          GetPrintingExportValue(item.c_str(), text);
          setExport(item, text);
          std::vector<char16_t> children = Sentinel(1024);
          if (depth < 4 && Op<ListFn>(ops, kEnumFeatures)(item.c_str(), children.data()) == 1 &&
              std::u16string(children.data()) != kDMCEmptyList) {
            Op<PathFn>(ops, kSetContextRelative)(item.c_str());
            enclosing.push_back(item);
            walk(children, depth + 1);
            enclosing.pop_back();
            std::u16string back = base;
            for (size_t i = 0; i < enclosing.size(); ++i) back += (i ? u"/" : u"") + enclosing[i];
            Op<PathFn>(ops, kSetContext)(back.c_str());
          }
          token = Sentinel(kTextChars);
        }
      };
      if (listed == 1) walk(list, 1);
    }
    const std::u16string stale = u"False";
    SetPrinterDataW(printer, u"Stale", REG_SZ, reinterpret_cast<BYTE*>(const_cast<char16_t*>(stale.c_str())),
                    DWORD((stale.size() + 1) * sizeof(char16_t)));
    Op<EndFn>(ops, kEndExport)();
  }
  Op<RegisterFn>(ops, kUnregister)();
  // The table points into the module: it goes with it.
  dmcConfig_.BindDMCExports(nullptr, nullptr);
  FreeLibrary(module);
}

void CJXPrintUI::GetPhysicalExportValue(const char16_t* item, char16_t* text) {
  if (!commonUIParam_ || !item || !text) return;
  std::u16string option;
  if (platform::EqualsNoCase(item, u"Memory")) {
    if (!queue_data::CurrentOption(coreUIHelper_, item, &option) &&
        !queue_data::CurrentOption(coreUIHelper_, u"InstalledMemory", &option))
      return;
    Copy(platform::FromUtf8(std::to_string(ParseRangeStart(platform::ToUtf8(option).c_str()))), text);
    return;
  }
  const char16_t* candidate = DMCFeatureCandidate(item, 0);
  const std::u16string feature = candidate ? candidate : item;
  if (!queue_data::CurrentOption(coreUIHelper_, feature.c_str(), &option)) return;
  // Only the installable options with a stored form are exported.
  char16_t stored[kOptionNameChars] = {};
  if (MapPhysicalValueForExport(feature.c_str(), option.c_str(), stored) == 1) Copy(stored, text);
}

void CJXPrintUI::GetPrintingExportValue(const char16_t* item, char16_t* text) {
  if (!commonUIParam_ || !item || !text) return;
  IJXCoreUIHelper* helper = coreUIHelper_;
  if (IsPaperItem(item)) {
    GetPaperExportValue(item, text);
    return;
  }
  const bool watermarks = platform::EqualsNoCase(item, u"Watermarks");
  if (watermarks || IsPrivateDevModeFeature(item)) {
    char16_t value[kFeatureValueChars] = {};
    JXPrivateDevMode& block = treeView_.workingSettings();
    DEVMODEW* devmode = helper ? helper->GetDevMode() : nullptr;
    GetPrivateFeatureValue(&block, devmode, watermarks ? u"Watermarks" : item, value);
    if (watermarks) {
      char16_t none[64] = {};
      if (!uiResourceModule_ || LoadStringW(uiResourceModule_, 874, none, 64) <= 0)
        std::u16string(u" [none]").copy(none, 7);
      if (std::u16string(value) == none) Copy(u"None", value);
    }
    Copy(value, text);
    return;
  }
  std::u16string feature;
  uintptr_t id = 0;
  if (ResolveDMCFeature(helper, item, &feature, &id) == 1) {
    OPTITEM* option = nullptr;
    if (GetCoreItemByDMPubID(helper, uint32_t(id), -1, &option) == kCoreOk && option) {
      switch (id) {
        case DMPUB_DUPLEX: Copy(option->Sel ? u"TRUE" : u"FALSE", text); break;
        case DMPUB_PAGEORDER: Copy(option->Sel ? u"BackToFront" : u"FrontToBack", text); break;
        case DMPUB_COPIES_COLLATE: Copy(platform::FromUtf8(std::to_string(option->Sel)), text); break;
        case DMPUB_FORMNAME: {
          std::u16string form;
          if (option->pOptType && option->Sel >= 0 && option->Sel < option->pOptType->Count &&
              option->pOptType->pOptParam[option->Sel].pData)
            form = reinterpret_cast<const char16_t*>(option->pOptType->pOptParam[option->Sel].pData);
          char16_t* keyword = nullptr;
          const char16_t* paper = u"PaperSize";
          if (SelectCoreOptionByName(helper, paper, form.c_str(), &keyword) != kCoreOk || !keyword) {
            delete[] keyword;
            keyword = nullptr;
            paper = u"PageSize";
            SelectCoreOptionByName(helper, paper, form.c_str(), &keyword);
          }
          if (keyword) {
            std::u16string cut(keyword);
            cut = cut.substr(0, cut.find(u'~'));
            Copy(Legacy(paper, cut), text);
          }
          delete[] keyword;
          break;
        }
        default: {
          std::u16string current;
          if (queue_data::CurrentOption(helper, feature.c_str(), &current))
            Copy(Legacy(feature.c_str(), current), text);
          break;
        }
      }
    }
    if (platform::EqualsNoCase(item, u"Duplex") && std::u16string(text) != u"TRUE")
      Copy(treeView_.workingSettings().View().U32(treefield::kManualDuplex) == 1 ? u"TRUE" : u"FALSE", text);
    return;
  }
  std::u16string option;
  if (!queue_data::CurrentOption(helper, item, &option)) return;
  std::u16string value = Legacy(item, option);
  if (platform::EqualsNoCase(item, u"StaplerChoice")) value = platform::EqualsNoCase(value, u"None") ? u"FALSE" : u"TRUE";
  Copy(value, text);
}

namespace {
// The settings block's paper-source and media-type numbers the paper items
// export (DeviceCapabilities numbers).
}  // namespace

void CJXPrintUI::GetPaperExportValue(const char16_t* item, char16_t* text) {
  if (!item || !text) return;
  const auto view = treeView_.workingSettings().View();
  auto is = [&](const char16_t* name) { return platform::EqualsNoCase(item, name); };
  if (is(u"InputBin")) {
    // A paper source of 15 is the automatic selection whatever the
    // driver's bins are called.
    const DWORD source = view.U32(JXOffset::PaperSource);
    if (source == 15) Copy(u"AutomaticallySelect", text);
    else GetBinOrMediaKeyword(source, text, 0);
  } else if (is(u"InputBinRest")) {
    GetBinOrMediaKeyword(view.U32(JXOffset::OtherPagesSource), text, 0);
  } else if (is(u"MediaType")) {
    GetBinOrMediaKeyword(view.U32(JXOffset::MediaType), text, 1);
  } else if (is(u"MediaTypeRest")) {
    GetBinOrMediaKeyword(view.U32(JXOffset::OtherPagesMediaType), text, 1);
  } else if (is(u"BackCoverMediaTypeSetting")) {
    GetBinOrMediaKeyword(view.U32(JXOffset::BackCoverMediaType), text, 1);
  } else if (is(u"BackCoverTrayChoice")) {
    GetBinOrMediaKeyword(view.U32(JXOffset::BackCoverSource), text, 0);
  } else if (is(u"PrintQuality")) {
    // The helper file's upgrade rules turn the quality group into the
    // quality the older drivers stored.
    if (!xmlParser_ || !xmlParser_->loaded) return;
    std::u16string group;
    if (!queue_data::CurrentOption(coreUIHelper_, u"PrintQualityGroup", &group)) return;
    xmlParser_->printQualityGroupValue = group.substr(0, 255);
    xmlParser_->admin.printQuality[0] = 0;
    xmlParser_->RunNamedEntryMacros(u"DMCUpgradeTime", coreUIHelper_);
    Copy(xmlParser_->admin.printQuality, text);
  } else if (is(u"TargetSizeChoice") || is(u"BookletTargetSize")) {
    char16_t keyword[kTextChars] = {};
    GetTargetPaperKeyword(keyword);
    if (keyword[0]) Copy(Legacy(item, keyword), text);
  } else if (is(u"MirrorPrint") || is(u"NegativePrint") || is(u"LanguageLevel")) {
    GetPostScriptExportValue(item, text);
  }
}

void CJXPrintUI::GetBinOrMediaKeyword(DWORD number, char16_t* text, int kind) {
  if (!text || !commonUIParam_ || !commonUIParam_->pPrinterName) return;
  IJXCoreUIHelper* helper = coreUIHelper_;
  PrinterQueueInfo lists;
  std::u16string(u"LPT1:").copy(lists.portName, 5);
  FillDevicePaperLists(lists, commonUIParam_->pPrinterName);
  if (kind == 1) {
    for (DWORD i = 0; i < lists.mediaTypeCount; ++i) {
      if (lists.mediaTypeNumbers[i] != number) continue;
      char16_t* keyword = nullptr;
      if (SelectCoreOptionByName(helper, u"MediaType", Field(lists.mediaTypeNames, i, 64).c_str(), &keyword) ==
              kCoreOk &&
          keyword)
        Copy(keyword, text);
      delete[] keyword;
      return;
    }
    return;
  }
  std::u16string feature;
  uintptr_t id = 0;
  // The feature behind the default-source item.
  if (ResolveDMCFeature(helper, u"InputBin", &feature, &id) != 1 || id != DMPUB_DEFSOURCE) return;
  std::u16string binName;
  bool found = false;
  for (DWORD i = 0; i < lists.binCount && !found; ++i)
    if (lists.binNumbers[i] == number) binName = Field(lists.binNames, i, 24), found = true;
  if (!found) return;
  char16_t** list = nullptr;
  int32_t count = 0;
  CJXFeatureList& features = treeView_.featureList();
  if (features.GetOptionKeywords(helper, &treeView_, feature.c_str(), &list, &count, 0) != kCoreOk) return;
  const std::vector<std::u16string> keywords = TakeList(list, count);
  list = nullptr;
  count = 0;
  if (features.GetOptionDisplayNames(helper, &treeView_, feature.c_str(), &list, &count) != kCoreOk) return;
  const std::vector<std::u16string> names = TakeList(list, count);
  if (keywords.size() <= 1 || names.size() <= 1) return;
  // The first entry is the automatic selection, answered by number above.
  for (size_t i = 1; i < keywords.size() && i < names.size(); ++i)
    // The bin names list cuts a long name at 23 characters.
    if (names[i] == binName || (binName.size() >= 23 && names[i].compare(0, binName.size(), binName) == 0)) {
      Copy(keywords[i], text);
      return;
    }
}

void CJXPrintUI::GetPostScriptExportValue(const char16_t* item, char16_t* text) {
  if (!item || !text || !coreUIHelper_) return;
  const bool level = platform::EqualsNoCase(item, u"LanguageLevel");
  const int32_t index = platform::EqualsNoCase(item, u"MirrorPrint") ? 6 : level ? 4 : 7;
  OPTITEM* option = nullptr;
  if (coreUIHelper_->GetFeatureItem(FeatureIdArg(0), &option, index, 0) != kCoreOk || !option) return;
  if (level) Copy(platform::FromUtf8(std::to_string(option->Sel)), text);
  else Copy(option->Sel == 0 && cachedPdlType_ == 3 ? u"True" : u"False", text);
}

void CJXPrintUI::GetTargetPaperKeyword(char16_t* text) {
  if (!text || !commonUIParam_ || !commonUIParam_->pPrinterName) return;
  IJXCoreUIHelper* helper = coreUIHelper_;
  char16_t** list = nullptr;
  int32_t count = 0;
  CJXFeatureList& features = treeView_.featureList();
  if (features.GetOptionKeywords(helper, &treeView_, u"PaperSize", &list, &count, 0) != kCoreOk || !list) {
    list = nullptr;
    count = 0;
    if (features.GetOptionKeywords(helper, &treeView_, u"PageSize", &list, &count, 0) != kCoreOk) return;
  }
  const std::vector<std::u16string> keywords = TakeList(list, count);
  PrinterQueueInfo lists;
  std::u16string(u"LPT1:").copy(lists.portName, 5);
  FillDevicePaperLists(lists, commonUIParam_->pPrinterName);
  const DWORD target = treeView_.workingSettings().View().U32(JXOffset::TargetPaper);
  for (DWORD i = 0; i < lists.paperCount && i < keywords.size(); ++i)
    if (lists.paperNumbers[i] == target) {
      const std::u16string& keyword = keywords[i];
      Copy(keyword.substr(0, keyword.find(u'~')), text);
      return;
    }
}
