// Colour and quality choices that follow the device model: the colour-option
// features of the Tintora family, the colour themes, the ink and gloss
// features and the print-quality groups, with the resolution that belongs to
// a group and names for the device's own custom print-quality modes.
#include <cstring>
#include <string>

#include "bidi/bidi_cache.h"
#include "foundation/byte_codec.h"
#include "foundation/print_contract_caps.h"
#include "foundation/print_quality_modes.h"
#include "foundation/user_printer_settings.h"
#include "foundation/xml_parser_base.h"
#include "platform/text.h"
#include "settings/preconfig/dmc_store.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/jx_xml_parser.h"
#include "ui/features/settings_fields.h"
#include "win32/spooler.h"
#include "win32/strings.h"

namespace {


bool IsText(const char16_t* text) { return reinterpret_cast<uintptr_t>(text) >= 0x10000; }

bool ReadPrinterDword(HANDLE printer, const char16_t* name, DWORD* value) {
  if (!printer) return false;
  DWORD type = 0, needed = 0, v = 0;
  if (GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE*>(&v), sizeof v, &needed) != ERROR_SUCCESS ||
      needed != sizeof v)
    return false;
  if (value) *value = v;
  return true;
}

std::u16string KeywordOf(const OPTITEM& item) {
  const auto* data = reinterpret_cast<const USERDATA*>(item.UserData);
  if (!data || data->dwSize < USERDATA_CBSIZE || !data->pKeyWordName) return {};
  return platform::FromAnsi(data->pKeyWordName);
}

bool Same(const std::u16string& a, const char16_t* b) { return b && _wcsicmp(a.c_str(), b) == 0; }

// A model list and its lookups; freed with the object.
struct ModelList {
  FeatureInfo** entries = nullptr;
  int32_t count = 0;
  ~ModelList() { FreeFeatureInfoArray(entries, count); }
  const FeatureInfo* Find(const std::u16string& name) const {
    for (int32_t i = 0; i < count; ++i)
      if (entries && entries[i] && entries[i]->featureName && name == entries[i]->featureName) return entries[i];
    return nullptr;
  }
};

bool IsTintoraKeyword(const std::u16string& keyword) { return keyword.find(u"JXTintora_") != std::u16string::npos; }

}  // namespace

// The option that a model's neutral-grey value becomes while printing in
// grayscale, by the ink feature's option; empty when the value stays.
static std::u16string GrayscaleNeutralGreys(int32_t contractLevel, const std::u16string& ink) {
  if (contractLevel == 2) return u"Auto";
  if (Same(ink, u"HighQuality")) return u"4-Color";
  if (Same(ink, u"BlackInkOnly") || Same(ink, u"NoCmd")) return u"BlackOnly";
  return {};
}

void CJXTreeView::ApplyDeviceColorRules(const char16_t* model, XMLParserBase* parser, bool features) {
  if (!coreHelper_) return;
  HANDLE printer = Printer();
  ModelList options, themes, quality;
  GetModelSetting(u"Color Options", &options.entries, &options.count, model, parser);
  GetModelSetting(u"Color Themes", &themes.entries, &themes.count, model, parser);
  GetModelSetting(u"PrintQuality", &quality.entries, &quality.count, model, parser);
  if (!features) {
    ModelList rotate;
    if (GetModelSetting(u"JXManualDuplexFirstHalfRotate", &rotate.entries, &rotate.count, model, parser) &&
        IsQuessaPrinter(printer))
      coreHelper_->SetOptionByIndex(u"JXManualDuplexFirstHalfRotate", 1, -1, 1);
  }
  DWORD updateNowValue = 0;
  const bool updateNow = ReadPrinterDword(printer, u"QuesUpdateNow", &updateNowValue) && updateNowValue != 0;
  DWORD dmcStatus = 0;
  const bool dmcRead = ReadPrinterDword(printer, u"DMCStatus", &dmcStatus);
  const bool adminGoverns = dmcRead && dmcStatus == 3;
  const bool postScript = PdlType() == kPdlPostScript;
  const int32_t level = printer ? GetPrintContractLevel(printer) : 0;
  const std::u16string inkFeature = postScript ? u"JCLJXInkPdlGrayScale" : u"JXInkPdlGrayScale";
  JXPrivateDevMode* devmode = coreHelper_->GetPrivateDevMode();

  std::vector<std::u16string> keywords;
  if (features) {
    char16_t** list = nullptr;
    int32_t count = 0;
    if (coreHelper_->EnumFeatures(&list, &count) != kCoreOk || !list) return;
    for (int32_t i = 0; i < count; ++i)
      if (list[i]) keywords.push_back(list[i]);
    FreePointerArray(reinterpret_cast<void**>(list), count);
  } else {
    if (!commonUIParam_ || !commonUIParam_->pDrvOptItems) return;
    for (DWORD i = 0; i < commonUIParam_->cDrvOptItems; ++i)
      keywords.push_back(KeywordOf(commonUIParam_->pDrvOptItems[i]));
  }

  auto select = [&](const std::u16string& feature, const std::u16string& option) {
    SelectCoreFeatureOption(coreHelper_, feature.c_str(), option.c_str(), 1);
  };
  for (const std::u16string& keyword : keywords) {
    if (keyword.empty()) continue;
    if (IsTintoraKeyword(keyword)) {
      if (!features) Hide(keyword.c_str(), 1);
      const FeatureInfo* entry = options.Find(keyword);
      if (!entry) {
        select(keyword, u"NoCmd");
        continue;
      }
      if (!updateNow) continue;
      if (features) {
        std::u16string adminValue;
        if (GetPrinterDataExStringAlloc(printer, kDMCOptItemsKey, keyword.c_str(), adminValue)) continue;
      } else if (adminGoverns) {
        continue;
      }
      std::u16string value = entry->defaultOption ? entry->defaultOption : u"";
      std::u16string ink;
      if (keyword.find(u"NeutralGrays") != std::u16string::npos && devmode &&
          devmode->View().U32(treefield::kGrayscale) != 0 && ReadOption(inkFeature.c_str(), &ink)) {
        const std::u16string mapped = GrayscaleNeutralGreys(level, ink);
        if (!mapped.empty()) value = mapped;
      }
      if (!features) {
        std::u16string tintora;
        const bool manual = GetPrinterDataExStringAlloc(printer, kDMCDevModeItemsKey, u"JXTintora", tintora) &&
                            Same(tintora, u"Manual");
        if (devmode) devmode->View().SetU32(JXOffset::TintoraAutomatic, manual ? 0 : 1);
        workingSettings().View().SetU32(JXOffset::TintoraAutomatic, manual ? 0 : 1);
      }
      select(keyword, value);
    } else if (keyword == u"RGBColor" || keyword == u"CMYKInks" ||
               (keyword == u"OutputProfile" && GetProductClass() == 1)) {
      const FeatureInfo* entry = themes.Find(keyword);
      if (!entry) {
        Hide(keyword.c_str(), 1);
        select(keyword, u"NoCmd");
      } else if (keyword == u"RGBColor") {
        RebuildColorThemeOptions(keyword.c_str(), entry);
      } else if (updateNow && entry->defaultOption) {
        select(keyword, entry->defaultOption);
      }
    } else if (keyword == inkFeature || keyword == u"JXBestGloss") {
      ModelList own;
      GetModelSetting(keyword.c_str(), &own.entries, &own.count, model, parser);
      const FeatureInfo* entry = own.Find(keyword);
      const bool capable = level == 2 && IsProcessBlackSupported(printer);
      const bool gloss = keyword == u"JXBestGloss";
      if (!entry && !capable) {
        if (features) {
          select(keyword, gloss && GetProductClass() != 2 ? u"Default" : u"NoCmd");
        } else if (gloss && GetProductClass() != 2 && updateNow) {
          select(keyword, u"Default");
        } else {
          Hide(keyword.c_str(), 1);
          select(keyword, u"NoCmd");
        }
        continue;
      }
      std::u16string current;
      const bool apply = updateNow || (features && ReadOption(keyword.c_str(), &current) && current == u"NoCmd");
      if (!apply) continue;
      if (capable) {
        if (!gloss) select(keyword, u"BlackInkOnly");
      } else if (entry->defaultOption) {
        select(keyword, entry->defaultOption);
      }
    } else if (keyword == u"PrintQualityGroup") {
      const FeatureInfo* entry = quality.Find(keyword);
      if (!entry) {
        const bool psDevmode = devmode && devmode->View().U32(JXOffset::PdlType) == kPdlPostScript;
        select(keyword, psDevmode ? u"PQGroup_3" : u"PQGroup_2");
      } else if (updateNow && !adminGoverns && entry->defaultOption) {
        select(keyword, entry->defaultOption);
        if (level == 2) ApplyPrintQualityGroupResolution(printer, entry->defaultOption, quality.entries, coreHelper_);
      }
    }
  }
}

void CJXTreeView::ApplyDeviceColorSettings(const char16_t* model, XMLParserBase* parser) {
  if (!commonUIParam_) return;
  ApplyDeviceColorRules(model, parser, false);
}

void CJXTreeView::ApplyDeviceColorFeatures(const char16_t* model, XMLParserBase* parser, int32_t) {
  if (!coreHelper_ || !IsQuessaPrinter(Printer())) return;
  ApplyDeviceColorRules(model, parser, true);
}

// The printer's set-up has no tree yet: the model's colour themes, colour
// options, grey and quality group go straight through the core helper.
void CJXTreeView::ApplyModelColorDefaults(const char16_t* model) { ApplyDeviceColorFeatures(model, xmlParser_, 0); }

int32_t CJXTreeView::ApplyPrintQualityGroupResolution(HANDLE printer, const char16_t* group, FeatureInfo** list,
                                                      IJXCoreUIHelper* helper) {
  if (!helper) helper = coreHelper_;
  if (!helper || !group) return 0;
  const int32_t dpi = GetPrintQualityModeResolution(printer, group, list ? list[0] : nullptr);
  std::u16string text;
  if (dpi != 0) {
    const std::string digits = std::to_string(dpi);
    text.assign(digits.begin(), digits.end());
    text += u"dpi";
  }
  SelectCoreFeatureOption(helper, u"JXBestGloss", u"NoCmd", 1);
  if (PdlType() == kPdlPostScript) {
    if (!text.empty()) SelectCoreFeatureOption(helper, u"JCLResolution", text.c_str(), 1);
    SetPostScriptPrintQuality(printer, group);
  } else {
    if (!text.empty()) SelectCoreFeatureOption(helper, u"Resolution", text.c_str(), 1);
    SelectCoreFeatureOption(helper, u"Quickel", u"None", 1);
    SelectCoreFeatureOption(helper, u"JXLpiSelection", u"None", 1);
  }
  return 0;
}

void CJXTreeView::FormatResolutionText(HANDLE printer, const char16_t* group, FeatureInfo** list,
                                       IJXCoreUIHelper* helper) {
  ApplyPrintQualityGroupResolution(printer, group, list, helper);
}

// A print-contract device answers for its quality groups itself: the
// selected group's resolution and modes are applied from the device.
void CJXTreeView::ApplyPrintQualityChoice() {
  std::u16string group;
  if (!ReadOption(u"PrintQualityGroup", &group)) return;
  FormatResolutionText(Printer(), group.c_str(), nullptr, coreHelper_);
}

void CJXTreeView::SetPostScriptPrintQuality(HANDLE printer, const char16_t* group) {
  if (!coreHelper_) return;
  static const struct {
    const char16_t* group;
    const char16_t* option;
  } kTable[] = {{u"PQGroup_BEST_PC", u"Best"},
                {u"PQGroup_DRAFT_PC", u"Draft"},
                {u"PQGroup_NORMAL_PC", u"Normal"},
                {u"PQGroup_MAX_PC", u"Maximum"},
                {u"PQGroup_GENOFF_PC", u"General"},
                {u"PQGroup_PROFESSIONAL_PC", u"Professional"},
                {u"PQGroup_PRESENTATION_PC", u"Presentation"},
                {u"PQGroup_MAXDPI_PC", u"Maximum"},
                {u"PQGroup_ECONOMODE_PC", nullptr},
                {u"PQGroup_JXHIGHSPEED_PC", u"JXHighSpeed"},
                {u"PQGroup_JXCOLORSAVE_PC", u"JXColorSave"},
                {u"PQGroup_JXTONERSAVE_PC", u"JXTonerSave"},
                {u"PQGroup_QUICKDRAFT_PC", u"QuickDraft"},
                {u"PQGroup_JXSTANDARD_PC", u"JXStandard"},
                {u"PQGroup_STANDARD_PC", u"Standard"},
                {u"PQGroup_PREMIUM_PC", u"Premium"},
                {u"PQGroup_DETAILED_PC", u"Detailed"}};
  if (group) {
    const std::u16string g = group;
    for (const auto& row : kTable) {
      if (g != row.group) continue;
      const char16_t* option = row.option;
      if (!option) option = GetPrintContractVersion(printer) < 7 ? u"Economode" : u"PCEconomode";
      SelectCoreFeatureOption(coreHelper_, u"JCLPrintQuality", option, 1);
      break;
    }
  }
  SelectCoreFeatureOption(coreHelper_, u"JCLQuickel", u"None", 1);
}

void CJXTreeView::FillCustomPrintQualityNames() {
  if (!coreHelper_ || !commonUIParam_) return;
  OPTITEM* item = nullptr;
  if (coreHelper_->GetFeatureItem(u"PrintQualityGroup", &item, -1, 1) != kCoreOk || !item || !item->pOptType) return;
  HANDLE printer = Printer();
  const bool postScript = PdlType() == kPdlPostScript;
  const int32_t highSpeed = postScript ? 43 : 5;
  for (int32_t i = 0; i < item->pOptType->Count; ++i) {
    OPTPARAM& option = item->pOptType->pOptParam[i];
    if (!IsText(option.pData) || (option.Flags & OPTPF_HIDE) || std::u16string(option.pData) != u" ") continue;
    if (i != highSpeed && i != highSpeed + 1) continue;
    const DWORD mode = i == highSpeed ? 6 : 7;
    int slot = -1;
    if (!FindCustomPQModeIndex(printer, mode, &slot) || slot < 0 || slot > 2) continue;
    static const char16_t* const kTags[] = {u"PQ_CUSTOM1_DISPLAY_TAG_STR", u"PQ_CUSTOM2_DISPLAY_TAG_STR",
                                            u"PQ_CUSTOM3_DISPLAY_TAG_STR"};
    std::u16string text;
    BYTE* data = nullptr;
    DWORD size = 0, type = 0;
    if (ReadBidiCacheValue(printer, kTags[slot], &data, &size, &type) && data && size <= 520)
      BidiValueText(data, size, type, &text);
    delete[] data;
    if (text.empty()) text = mode == 6 ? u"JX High Speed" : u"JX TonerSave";
    const size_t bytes = (text.size() + 1) * sizeof(char16_t);
    auto* copy = static_cast<char16_t*>(heapManager_.Allocate(commonUIParam_->hOEMHeap, bytes));
    if (!copy) continue;
    std::memcpy(copy, text.c_str(), bytes);
    option.pData = copy;
  }
}

void CJXTreeView::SelectHighQualityOption(const char16_t* feature) {
  std::vector<std::u16string> keywords;
  if (!feature || !OptionKeywords(feature, &keywords)) return;
  for (size_t i = 0; i < keywords.size(); ++i)
    if (_wcsicmp(keywords[i].c_str(), u"HighQuality") == 0) {
      SelectCoreFeatureOptionIndex(coreHelper_, feature, static_cast<int32_t>(i), 1);
      return;
    }
  // No such option: nothing is selected (an index past the list would only
  // be refused by the helper).
}

void CJXTreeView::ApplyBitsPerPixelForPQGroup() {
  std::u16string group;
  if (!ReadOption(u"JXSetBPPForSelectedPQGroup", nullptr) || !ReadOption(u"PrintQualityGroup", &group)) return;
  SelectCoreFeatureOption(coreHelper_, u"ColorMode", Same(group, u"PQGroup_1") ? u"Mono" : u"24bpp", 1);
  Hide(u"ColorMode", 1);
}

void CJXTreeView::CachePrintQualityOptionName() {
  if (!coreHelper_) return;
  OPTITEM* item = nullptr;
  if (GetCoreItemByDMPubID(coreHelper_, kFeatureIdPrintQuality, -1, &item) != kCoreOk || !item) return;
  const std::u16string keyword = KeywordOf(*item);
  std::u16string option;
  if (keyword.empty() || !ReadOption(keyword.c_str(), &option)) return;
  cachedPrintQualityName_ = option.substr(0, 255);
}

bool CJXTreeView::IsMediaTypeInGroup(const char16_t* group) {
  auto* parser = dynamic_cast<CJXXmlParser*>(xmlParser_);
  std::u16string media;
  if (!parser || !group || !ReadOption(u"MediaType", &media)) return false;
  IXMLDOMNode* first = nullptr;
  if (!parser->FindMediaGroup(group, &first)) return false;
  std::vector<std::u16string> members;
  CJXXmlParser::ReadMediaGroupLists(first, &members, nullptr);
  first->Release();
  for (const std::u16string& m : members)
    if (Same(m, media.c_str())) return true;
  return false;
}

void CJXTreeView::ApplyMaximumDetailRule() {
  auto* parser = dynamic_cast<CJXXmlParser*>(xmlParser_);
  std::u16string detail;
  if (!parser || !parser->XMLParserBase::loaded() || !ReadOption(u"JXMaximumDetail", &detail)) return;
  static const struct {
    const char16_t* group;
    const char16_t* enable;
    const char16_t* disable;
  } kMacros[] = {{u"JXPCnLCMediaGroup", u"macro_JXMaximumDetail_PCnLC_E", u"macro_JXMaximumDetail_PCnLC_D"},
                 {u"JXGlossEnhancerMediaGroup", u"macro_JXMaximumDetail_Glossy_E", u"macro_JXMaximumDetail_Glossy_D"},
                 {u"HWCnDFAMediaGroup", u"macro_JXMaximumDetail_HWCnDFA_E", u"macro_JXMaximumDetail_HWCnDFA_D"},
                 {nullptr, u"macro_JXMaximumDetail_E", u"macro_JXMaximumDetail_D"}};
  const bool off = Same(detail, u"Disabled") || Same(detail, u"False");
  for (const auto& row : kMacros)
    if (!row.group || IsMediaTypeInGroup(row.group)) {
      parser->RunMacro(off ? row.disable : row.enable, coreHelper_);
      return;
    }
}

void CJXTreeView::RunMinimizeMarginsPopUp() {
  if (!coreHelper_) return;
  workingSettings().View().SetU32(JXOffset::DiffersFromQuickSet, 1);
  auto* parser = dynamic_cast<CJXXmlParser*>(xmlParser_);
  if (!parser || !parser->XMLParserBase::loaded() || !parser->HasMacro(u"macro_pop_up_MinimizeMargin")) return;
  const bool yes = parser->RunPopUpMacroAnsweredYes(u"macro_pop_up_MinimizeMargin", coreHelper_);
  coreHelper_->SetOptionByIndex(u"JXMinimizeMargins", yes ? 1 : 0, -1, 1);
}

// ---- the ink settings and their push buttons ----

namespace {

struct InkPair {
  const char16_t* item;
  const char16_t* value;
  const char16_t* postScriptValue;
};
constexpr InkPair kInkPairs[] = {{u"JXDryTimeOption", u"JXDryTime", u"JCLJXDryTime"},
                                 {u"JXInkVolumeOption", u"JXInkVolume", u"JCLJXInkVolume"},
                                 {u"JXOverSprayOption", u"JXOverSpray", u"JXOverSpray"}};

}  // namespace

bool CJXTreeView::GetDefaultOption(const char16_t* feature, std::u16string* option) {
  // Answers only while "InstallationComplete" exists and reads 0: the
  // factory quick set's entry, else the current option.
  DWORD complete = 1;
  if (!feature || !option || !ReadPrinterDword(Printer(), u"InstallationComplete", &complete) || complete != 0)
    return false;
  std::u16string current;
  if (!(factoryOptionLookup_ && factoryOptionLookup_(feature, &current)) && !ReadOption(feature, &current))
    return false;
  *option = current.substr(0, 255);
  return true;
}

void CJXTreeView::RestoreDefaultInkSettings() {
  if (!coreHelper_) return;
  const bool postScript = PdlType() == kPdlPostScript;
  for (const InkPair& pair : kInkPairs) {
    int32_t index = -1;
    if (coreHelper_->GetOptionIndex(pair.item, &index, -1, 0) != kCoreOk || index != 0) continue;
    const char16_t* value = postScript ? pair.postScriptValue : pair.value;
    std::u16string option;
    if (GetDefaultOption(value, &option)) SelectCoreFeatureOption(coreHelper_, value, option.c_str(), 1);
  }
}

bool CJXTreeView::ResetInkOptionWhenDefault(const char16_t* item, const char16_t* value) {
  bool reset = false;
  int32_t index = -1;
  std::u16string current, standard;
  // Only a default the factory quick set names counts here: the current
  // option that GetDefaultOption falls back to always equals itself, so a
  // value the user just chose would send the item back to automatic.
  if (coreHelper_ && item && value && coreHelper_->GetOptionIndex(item, &index, -1, 0) == kCoreOk && index == 1 &&
      ReadOption(value, &current) && GetDefaultOption(value, &standard) && factoryOptionLookup_ &&
      factoryOptionLookup_(value, &standard) && Same(current, standard.substr(0, 255).c_str())) {
    coreHelper_->SetOptionByIndex(item, 0, -1, 1);
    reset = true;
  }
  UpdateOptionPushItems();
  return reset;
}

void CJXTreeView::UpdateOptionPushItems() {
  if (!coreHelper_) return;
  for (const InkPair& pair : kInkPairs) {
    OPTITEM* item = nullptr;
    if (coreHelper_->GetFeatureItem(pair.item, &item, -1, 1) == kCoreOk && item) item->Flags |= OPTIF_CHANGED;
  }
  OPTITEM* poster = nullptr;
  if (coreHelper_->GetFeatureItem(u"JXPosterPrintingOptionSUI", &poster, -1, 1) == kCoreOk && poster) {
    poster->Flags |= OPTIF_CHANGED;
    if (poster->Sel != 0)
      poster->Flags &= ~static_cast<DWORD>(OPTIF_EXT_HIDE);
    else
      poster->Flags |= OPTIF_EXT_HIDE;
  }
}

// Resetting an ink item whose value equals its default needs the factory
// quick set's value; without it every value would count as the default, so
// after a tree change only the push buttons are brought up to date.
// After the slider dialog: an ink item whose value is back at its default
// returns to automatic; 1 when the item changed.
int32_t CJXTreeView::ApplySliderValue(CJXPrintUI*, const char16_t* itemKeyword, const char16_t* sliderFeature) {
  return ResetInkOptionWhenDefault(itemKeyword, sliderFeature) ? 1 : 0;
}

void CJXTreeView::ApplySliderPushButtonRule(CJXPrintUI*) { UpdateOptionPushItems(); }

void CJXTreeView::ApplyPushButtonRule(CJXPrintUI*) { UpdateOptionPushItems(); }
