// Paper, print-quality, colour and PostScript settings kept consistent with
// the device and the administrator: the resolution option, the job
// capability lists, the PostScript language level and custom page size, the
// administrator's RGB colour and the self-test dump names.
#include <cstdio>
#include <cstring>

#include "foundation/jx_common.h"
#include "foundation/paper_utility.h"
#include "foundation/print_quality_modes.h"
#include "foundation/process_markers.h"
#include "foundation/user_printer_settings.h"
#include "queue_data.h"
#include "settings/preconfig/dmc_store.h"
#include "ui/core/jx_print_ui.h"
#include "ui/core/queue_init.h"
#include "win32/registry.h"
#include "win32/spooler.h"

using namespace queue_data;

namespace {

constexpr const char16_t* kSelfTestKey = u"SOFTWARE\\Morvane-Tessaly\\JXSelfTestMode";

std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

bool ContainsNoCase(const std::vector<std::u16string>& list, const std::u16string& value) {
  for (const std::u16string& entry : list)
    if (EqualsNoCase(entry, value)) return true;
  return false;
}

std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out.push_back(c < 0x80 ? char(c) : '?');
  return out;
}

}  // namespace

std::u16string BuildCapabilityList(const std::vector<std::u16string>& keywords,
                                   const std::vector<std::u16string>& names, bool skipCustomSize) {
  std::u16string list;
  for (size_t i = 0; i < keywords.size(); ++i) {
    if (skipCustomSize && EqualsNoCase(keywords[i], u"CUSTOMSIZE")) continue;
    list += keywords[i];
    list += u'|';
    list += i < names.size() ? names[i] : u"";
    list += u';';
  }
  return list;
}

std::u16string CustomPageSizeText(int32_t width, int32_t height) {
  auto points = [](int32_t thousandths) { return int32_t((int64_t(thousandths) * 72 + 25399) / 25400); };
  char text[64];
  std::snprintf(text, sizeof text, "%d %d %d %d ShortEdge", points(width), points(height), 12, 12);
  return Ascii(text);
}

int PostScriptLevelFromPdlText(const std::u16string& text) {
  size_t at = text.find(u' ');
  at = at == std::u16string::npos ? 0 : at;
  while (at < text.size() && text[at] == u' ') ++at;
  return at < text.size() && text[at] == u'3' ? 3 : 0;
}

int GetPostScriptLanguageLevel(IJXCoreUIHelper* helper) {
  HANDLE printer = helper ? helper->GetPrinterHandle() : nullptr;
  if (!printer) return 0;
  DWORD value = 0;
  if (ReadDword(printer, u"InstallationComplete", &value) && value == 1) return 2;
  if (!ReadDword(printer, u"JXPDLType", &value) || value != kPdlPostScript) return 0;
  std::u16string level;
  if (ReadTextEx(printer, kDMCOptItemsKey, u"LanguageLevel", &level)) {
    int n = 0;
    for (char16_t c : level) {
      if (c < u'0' || c > u'9') break;
      n = n * 10 + (c - u'0');
    }
    return n;
  }
  if (!ReadDword(printer, u"StaticMode", &value) || value == 0) return 0;
  std::u16string pdl;
  return ReadText(printer, u"PDL-PostScript", &pdl) ? PostScriptLevelFromPdlText(pdl) : 0;
}

bool SetPostScriptLanguageLevel(IJXCoreUIHelper* helper, int level) {
  if (!helper) return false;
  return helper->SetOption(u"%OutputPSLevel", level == 3 ? u"3" : u"2", 0) == kCoreOk;
}

bool CJXPrintUI::WritePaperSizeDevCaps(IJXCoreUIHelper* helper, const char16_t*, HANDLE printer) {
  if (!helper || !printer || !IsQuessaPrinter(printer)) return false;
  const char16_t* paperFeature = helper->GetPDLType() == kPdlPostScript ? u"PageSize" : u"PaperSize";
  const std::vector<std::u16string> keywords = OptionKeywords(helper, paperFeature);
  std::vector<std::u16string> names = OptionDisplayNames(helper, paperFeature);
  CPaperUtility forms;
  forms.LoadForms(printer);
  for (std::u16string& name : names) {
    forms.ResetCursor();
    while (CJXForm* form = forms.NextForm())
      if (form->name == name) {
        std::u16string shown;
        name = forms.ResolveFormName(form->name, shown) && !shown.empty() ? shown : form->GetDisplayNameOrName();
        break;
      }
  }
  // Sized from the strings themselves: a long keyword or name is never cut.
  if (!WriteTextEx(printer, u"PrinterDriverData\\JCTData", u"PaperSizeDevCaps",
                   BuildCapabilityList(keywords, names, true)))
    return false;
  return WriteTextEx(printer, u"PrinterDriverData\\JCTData", u"MediaTypesDevCaps",
                     BuildCapabilityList(OptionKeywords(helper, u"MediaType"),
                                         OptionDisplayNames(helper, u"MediaType"), false));
}

bool CJXPrintUI::SetPostScriptCustomPageSize(DEVMODEW* devmode, const UserFormRecord& form) {
  if (!devmode || !printCoreHelper_ || form.width <= 0 || form.height <= 0) return false;
  const std::string text = Narrow(CustomPageSizeText(form.width, form.height));
  PRINT_FEATURE_OPTION pair{"%CustomPageSize", text.c_str()};
  DWORD written = 0, outcome = 0;
  if (FAILED(printCoreHelper_->SetOptions(devmode, DWORD(devmode->dmSize) + devmode->dmDriverExtra, TRUE, &pair, 1,
                                          &written, &outcome)))
    return false;
  devmode->dmPaperSize = 0x7FFF;
  devmode->dmFields = (devmode->dmFields & ~DWORD(DM_PAPERLENGTH | DM_PAPERWIDTH)) | DM_PAPERSIZE;
  return true;
}

bool CJXPrintUI::ApplyUserCustomForm(DEVMODEW* devmode, HANDLE printer) {
  if (!printCoreHelper_ || !devmode || !printer) return false;
  if (!cachedPdlType_) GetPdlType(printer, nullptr, &cachedPdlType_);
  if (cachedPdlType_ != kPdlPostScript) return false;
  if (DWORD(devmode->dmSize) + devmode->dmDriverExtra < 5097) return false;
  PCSTR option = nullptr;
  if (FAILED(printCoreHelper_->GetOption(devmode, DWORD(devmode->dmSize) + devmode->dmDriverExtra, "PageSize",
                                         &option)) ||
      !option || !std::strstr(option, "JX_USERCUSTOMFORM"))
    return false;
  CPaperUtility forms;
  forms.LoadForms(printer);
  std::u16string name;
  UserFormRecord record;
  if (!forms.ResolveFormName(Ascii(option), name) || !forms.GetFormSize(name, record)) return false;
  return SetPostScriptCustomPageSize(devmode, record);
}

void CJXPrintUI::ApplyDMCRGBColor(HANDLE printer, JXBlock, bool validate) {
  std::u16string value;
  if (!ReadTextEx(printer, kDMCOptItemsKey, u"RGBColor", &value)) return;
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  if (!helper) return;
  std::u16string chosen = u"Printer_Default_sRGB_Common";
  if (validate) {
    FeatureInfo** list = nullptr;
    int32_t count = 0;
    if (treeView_.GetModelSetting(u"Color Themes", &list, &count)) {
      std::vector<std::u16string> themes;
      for (int32_t i = 0; i < count; ++i)
        if (list[i] && list[i]->featureName) themes.push_back(list[i]->featureName);
      FreeFeatureInfoArray(list, count);
      if (ContainsNoCase(themes, value)) chosen = value;
    }
  }
  helper->SetOption(u"RGBColor", chosen.c_str(), 0);
  if (validate && helper->GetPDLType() == kPdlPcl6) helper->SetOption(u"JXHuelight", u"OFF", 0);
}

void CJXPrintUI::CheckEconomodeQualityGroup() {
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  HANDLE printer = helper ? helper->GetPrinterHandle() : nullptr;
  std::u16string group;
  if (!CurrentOption(helper, u"PrintQualityGroup", &group)) return;
  const bool contract = devmodeHandler_ && devmodeHandler_->GetPrintContractLevel(printer) == 2;
  if (!contract && EqualsNoCase(group, u"PQGroup_ECONOMODE_PC"))
    helper->SetOption(helper->GetPDLType() == kPdlPostScript ? u"JCLEconomode" : u"Economode", u"TRUE", 0);
  FeatureInfo** list = nullptr;
  int32_t count = 0;
  if (!treeView_.GetModelSetting(u"PrintQuality", &list, &count)) return;
  bool listed = false;
  std::u16string fallback;
  // The first entry is the model's default group.
  for (int32_t i = 0; i < count; ++i) {
    if (!list[i] || !list[i]->featureName) continue;
    if (EqualsNoCase(list[i]->featureName, group)) listed = true;
    if (fallback.empty()) fallback = list[i]->featureName;
  }
  FreeFeatureInfoArray(list, count);
  if (!listed && !fallback.empty()) helper->SetOption(u"PrintQualityGroup", fallback.c_str(), 0);
}

void CJXPrintUI::SyncEconomodeQualityGroup(HANDLE printer, JXBlock, bool economodeOn) {
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  if (!helper) return;
  std::u16string group;
  if (!CurrentOption(helper, u"PrintQualityGroup", &group)) return;
  if (group.size() > 255) group.resize(255);
  const char16_t* economode = helper->GetPDLType() == kPdlPostScript ? u"JCLEconomode" : u"Economode";
  // The model's groups; the first is its default.
  std::vector<std::u16string> groups;
  FeatureInfo** list = nullptr;
  int32_t count = 0;
  if (treeView_.GetModelSetting(u"PrintQuality", &list, &count)) {
    for (int32_t i = 0; i < count; ++i)
      if (list[i] && list[i]->featureName) groups.push_back(list[i]->featureName);
    FreeFeatureInfoArray(list, count);
  }
  const std::u16string fallback = groups.empty() ? std::u16string() : groups.front();
  // A group the model does not offer gives way to the administrator's
  // group when the model offers that, else to the model's default.
  auto offered = [&](std::u16string* g) {
    if (groups.empty() || ContainsNoCase(groups, *g)) return;
    std::u16string admin;
    *g = ReadTextEx(printer, kDMCOptItemsKey, u"PrintQualityGroup", &admin) && ContainsNoCase(groups, admin)
             ? admin
             : fallback;
  };
  if (economodeOn) {
    int32_t index = -1;
    if (helper->GetOptionIndex(economode, &index, -1, 0) == kCoreOk && index == 1 &&
        IsEconoModeResolutionSupported(printer)) {
      group = u"PQGroup_ECONOMODE_PC";
      helper->SetOption(economode, u"FALSE", 0);
    }
    offered(&group);
    treeView_.FormatResolutionText(printer, group.c_str(), nullptr, helper);
  } else if (CJXXmlParser* parser = GetXmlParser(); parser && parser->loaded) {
    if (EqualsNoCase(group, u"PQGroup_ECONOMODE_PC")) {
      helper->SetOption(economode, u"TRUE", 0);
      if (!fallback.empty()) group = fallback;
    } else {
      offered(&group);
    }
    parser->RunFeatureMacros(u"PrintQualityGroup", helper);
  }
  helper->SetOption(u"PrintQualityGroup", group.c_str(), 0);
}

void CJXPrintUI::SyncResolution(const DEVMODEW* devmode) {
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  if (!helper || !devmode) return;
  CheckEconomodeQualityGroup();
  std::u16string group;
  if (CurrentOption(helper, u"PrintQualityGroup", &group)) {
    HANDLE printer = helper->GetPrinterHandle();
    if (devmodeHandler_ && devmodeHandler_->GetPrintContractLevel(printer) == 2)
      treeView_.FormatResolutionText(printer, group.c_str(), nullptr, helper);
    else if (CJXXmlParser* parser = GetXmlParser(); parser && parser->loaded)
      parser->RunFeatureMacros(u"PrintQualityGroup", helper);
  }
  std::u16string before;
  CurrentOption(helper, helper->GetPDLType() == kPdlPostScript ? u"JCLResolution" : u"Resolution", &before);
  char text[256];
  std::snprintf(text, sizeof text, "%ddpi", int(devmode->dmYResolution));
  const std::u16string resolution = Ascii(text);
  helper->SetOption(u"Resolution", resolution.c_str(), 0);
  if (!EqualsNoCase(before, resolution))
    if (CJXXmlParser* parser = GetXmlParser(); parser && parser->loaded) parser->RunMacro(u"macro_Resolution", helper->GetPrinterHandle());
}

bool WriteRegistryString(HKEY key, const char16_t* valueName, const char16_t* text) {
  if (!key || !valueName || !text) return false;
  const DWORD size = DWORD((std::char_traits<char16_t>::length(text) + 1) * 2);
  return RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), size) == ERROR_SUCCESS;
}

bool IsSelfTestMode() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSelfTestKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD value = 0, size = sizeof value, type = 0;
  const LONG rc = RegQueryValueExW(key, u"SelfTestMode", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS && type == REG_DWORD && value != 0;
}

void WriteSelfTestNames(const char16_t* featureDumpName, const char16_t* gpdDumpName, const char16_t* logFileName,
                        int sheetKind) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSelfTestKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
  const bool document = sheetKind == 1;
  if (featureDumpName)
    WriteRegistryString(key, document ? u"OemUIDocPropFeature" : u"OemUIPrnPropFeature", featureDumpName);
  if (logFileName) WriteRegistryString(key, document ? u"DocumentPropLogFile" : u"PrintPropLogFile", logFileName);
  if (gpdDumpName) WriteRegistryString(key, u"GPDPPDFeature", gpdDumpName);
  RegCloseKey(key);
}
