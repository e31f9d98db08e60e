// The administrator's locks and values applied to the engine's items
// (secure printing, economode, print-quality group, target size, colour
// themes), the lock questions of the tabs, and the device-dependent settings
// kept consistent next to them (economode availability, edge-to-edge, the
// resolution list, the render type, neutral greys, the print-contract
// colour options).
#include <cstring>
#include <new>
#include <string>

#include "foundation/byte_codec.h"
#include "foundation/print_quality_modes.h"
#include "foundation/user_printer_settings.h"
#include "foundation/vorla_app_flags.h"
#include "foundation/xml_parser_base.h"
#include "platform/text.h"
#include "settings/coreui/option_name_tables.h"
#include "settings/models/device_render_type.h"
#include "settings/preconfig/dmc_store.h"
#include "settings/preconfig/print_policy.h"
#include "settings/tickets/jct_capabilities.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/jx_xml_parser.h"
#include "win32/spooler.h"
#include "win32/strings.h"

namespace {

constexpr const char16_t* kDMCLockKey = u"DMCLockData\\Printing";
constexpr size_t kColorModeIndex = JXOffset::ColorCapability;

bool Same(const std::u16string& a, const char16_t* b) { return _wcsicmp(a.c_str(), b) == 0; }

// The address of the by-value parameter is valid for the length of the call, which is all
// SetPrinterDataW needs. Without a printer nothing is written.
void WriteDword(HANDLE printer, const char16_t* name, DWORD value) {
  if (printer) SetPrinterDataW(printer, name, REG_DWORD, reinterpret_cast<BYTE*>(&value), sizeof value);
}

// Adds the null-handle test, so callers can pass Printer() straight in. False means there is no
// stored value, which the callers treat as "the administrator said nothing".
bool DMCText(HANDLE printer, const char16_t* key, const char16_t* name, std::u16string* out) {
  return printer && GetPrinterDataExStringAlloc(printer, key, name, *out);
}

// Owns a feature list from GetModelSetting and frees it on every way out of the caller's scope. Do
// not copy one: both copies would free the same array.
struct ModelList {
  FeatureInfo** entries = nullptr;
  int32_t count = 0;
  ~ModelList() { FreeFeatureInfoArray(entries, count); }
};

// Makes a heap copy with its terminator, hence n + 1 characters. The text must not be null, and a
// failed allocation returns null.
char16_t* Copy(const char16_t* text) {
  const size_t n = std::char_traits<char16_t>::length(text);
  auto* out = new (std::nothrow) char16_t[n + 1];
  if (out) std::memcpy(out, text, (n + 1) * sizeof(char16_t));
  return out;
}

// Strips blanks and tabs at both ends, so " 600 dpi" followed by a tab becomes "600 dpi". Text of
// blanks alone becomes empty.
std::u16string Trim(const std::u16string& text) {
  const size_t first = text.find_first_not_of(u" \t");
  if (first == std::u16string::npos) return {};
  const size_t last = text.find_last_not_of(u" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

// Writes the decision twice with opposite senses: "Disable" selects option 0 and stores
// DisableSecurePrinting 1, and any other value selects option 1 and stores 0. Without a stored
// value neither is touched and the answer is false.
bool CJXTreeView::ApplyDMCSecurePrinting() {
  HANDLE printer = Printer();
  std::u16string value;
  if (!coreHelper_ || !DMCText(printer, kDMCDevModeItemsKey, u"SecurePrinting", &value)) return false;
  const bool disable = Same(value, u"Disable");
  coreHelper_->SetOptionByIndex(u"SecurePrinting", disable ? 0 : 1, -1, 2);
  WriteDword(printer, u"DisableSecurePrinting", disable ? 1 : 0);
  return true;
}

// Only "FALSE", in any case, switches economode off; any other stored text switches it on, and no
// stored value changes nothing.
void CJXTreeView::ApplyDMCEconomode() {
  HANDLE printer = Printer();
  std::u16string value;
  if (!coreHelper_ || !DMCText(printer, kDMCOptItemsKey, u"EconoMode", &value)) return;
  const char16_t* feature = PdlType() == kPdlPostScript ? u"JCLEconomode" : u"Economode";
  coreHelper_->SetOptionByIndex(feature, Same(value, u"FALSE") ? 0 : 1, -1, 1);
  // The devmode field is filled from the state read back after the option was set, so this step
  // has to come second.
  if (JXPrivateDevMode* devmode = coreHelper_->GetPrivateDevMode())
    devmode->View().SetU32(JXOffset::EconoMode, static_cast<DWORD>(GetEconomodeState()));
}

// Selects the economode quality group when the administrator stored "TRUE" and the printer's
// resolution allows it. False covers all other cases, including a failed selection, so the caller
// can try something else.
bool CJXTreeView::ApplyDMCEconomodePQ(HANDLE printer) {
  std::u16string value;
  if (!coreHelper_ || !DMCText(printer, kDMCOptItemsKey, u"EconoMode", &value) || !Same(value, u"TRUE")) return false;
  if (!IsEconoModeResolutionSupported(printer)) return false;
  return SelectCoreFeatureOption(coreHelper_, u"PrintQualityGroup", u"PQGroup_ECONOMODE_PC", 1) == kCoreOk;
}

// Tries up to three things and stops at the first success: economode under its own lock, economode
// under a quality-group lock, then the stored quality group itself.
bool CJXTreeView::ApplyDMCEconomodeLock(HANDLE printer) {
  if (!coreHelper_) return false;
  if (IsDMCLocked(printer, nullptr, u"EconoMode") && ApplyDMCEconomodePQ(printer)) return true;
  std::u16string present;
  // Here the presence of the lock entry is enough; its text is not compared with "Lock" as
  // IsDMCLocked does.
  if (!DMCText(printer, kDMCLockKey, u"PrintQualityGroup", &present)) return false;
  if (ApplyDMCEconomodePQ(printer)) return true;
  std::u16string group;
  if (!DMCText(printer, kDMCOptItemsKey, u"PrintQualityGroup", &group)) return false;
  // A writable buffer, because the name is translated in place. Clearing it and copying at most
  // 255 characters keeps it terminated.
  char16_t name[256] = {};
  group.substr(0, 255).copy(name, 255);
  TranslatePrintQualityGroupName(name, GetPrintContractLevel(printer) == 2 ? 1 : 0);
  ModelList quality;
  if (!GetModelSetting(u"PrintQuality", &quality.entries, &quality.count)) return false;
  // The translated name is selected only if the model's list has it, as an entry's default or as
  // one of its options, ignoring case. The flag also ends both loops at the first hit.
  bool listed = false;
  for (int32_t i = 0; i < quality.count && !listed; ++i) {
    const FeatureInfo* entry = quality.entries[i];
    if (!entry) continue;
    if (entry->defaultOption && _wcsicmp(entry->defaultOption, name) == 0) listed = true;
    for (int32_t k = 0; k < entry->count && !listed; ++k)
      if (entry->optionKeywords && entry->optionKeywords[k] && _wcsicmp(entry->optionKeywords[k], name) == 0)
        listed = true;
  }
  return listed && SelectCoreFeatureOption(coreHelper_, u"PrintQualityGroup", name, 1) == kCoreOk;
}

int32_t CJXTreeView::IsTargetSizeLocked() { return IsDMCLocked(Printer(), nullptr, u"TargetSizeChoice"); }

// Finds out by trial whether the stored target size is hidden: it selects that size, looks at the
// flag of the option now selected, and puts the old selection back. During the call the paper item
// really changes, so the restore must be reached on every path after the trial.
bool CJXTreeView::IsDMCTargetSizeHiddenAndLocked() {
  if (!coreHelper_) return false;
  const char16_t* paper = PdlType() == kPdlPostScript ? u"PageSize" : u"PaperSize";
  OPTITEM* item = nullptr;
  if (coreHelper_->GetFeatureItem(paper, &item, -1, 1) != kCoreOk || !item || !item->pOptType) return false;
  const int32_t remembered = item->Sel;
  std::u16string target;
  bool answer = false;
  if (DMCText(Printer(), kDMCOptItemsKey, u"TargetSizeChoice", &target)) {
    SelectCoreFeatureOption(coreHelper_, paper, target.c_str(), 1);
    // Read again from the same item because the selection above may have moved it. The range test
    // comes before the flag is looked up.
    const int32_t now = item->Sel;
    answer = now >= 0 && now < item->pOptType->Count && (item->pOptType->pOptParam[now].Flags & OPTPF_HIDE) &&
             IsTargetSizeLocked();
  }
  SelectCoreFeatureOptionIndex(coreHelper_, paper, remembered, 1);
  return answer;
}

// Answers true only if RGBColor is locked and the current theme differs from the model's default.
// With a default of "Vivid", a locked "Photo" gives true, but a locked "Vivid" gives false.
bool CJXTreeView::IsColorThemeLockedByDMC() {
  HANDLE printer = Printer();
  std::u16string current;
  if (!IsDMCLocked(printer, nullptr, u"RGBColor") || !ReadOption(u"RGBColor", &current)) return false;
  ModelList themes;
  if (!GetModelSetting(u"Color Themes", &themes.entries, &themes.count) || themes.count < 1 || !themes.entries[0] ||
      !themes.entries[0]->defaultOption)
    return false;
  return _wcsicmp(themes.entries[0]->defaultOption, current.c_str()) != 0;
}

bool CJXTreeView::IsUserDefaultsAllowed(PrintPolicyHelper* reader) {
  // The host name is the application's own word about itself, so this only
  // keeps the usual management hosts from storing user defaults; it guards
  // nothing.
  if (!reader) return true;
  DWORD allowed = 0;
  // A nonzero policy value allows at once, ahead of the host names. A value of 0 or none at all
  // does not refuse by itself; the host decides then.
  if (reader->GetPolicyDword(ManagedPolicyName(AllowUserDefaults), &allowed) && allowed != 0) return true;
  CVorlaAppFlags* flags = GetAppFlags();
  // An unknown host is allowed, as is a missing reader above.
  if (!flags || flags->hostBaseName.empty()) return true;
  const std::u16string host = platform::FromUtf8(flags->hostBaseName);
  for (const char16_t* name : {u"Explorer.exe", u"mmc.exe", u"rundll32.exe"})
    if (Same(host, name)) return false;
  return true;
}

// Answers 1 if economode may stay as it is and 0 after switching it off. The product class decides
// first, then the contract level, and only then the device's tables and the colour mode.
int32_t CJXTreeView::UpdateEconomodeAvailability() {
  const char16_t* feature = PdlType() == kPdlPostScript ? u"JCLEconomode" : u"Economode";
  HANDLE printer = Printer();
  const int32_t productClass = GetProductClass();
  bool reset = false;
  // Class 2 keeps economode without further questions, while classes 1 and 3 below always ask for
  // the reset.
  if (productClass == 2) return 1;
  if (productClass == 1 || productClass == 3) {
    reset = true;
  } else if (GetPrintContractLevel(printer) == 2) {
    if (IsEconoModeResolutionSupported(printer)) return 1;
    reset = true;
  } else if (!coreHelper_ || !GetJCTCapabilityTables()) {
    reset = true;
  } else {
    // A device that prints at selection time says itself whether it saves toner.
    if (IsQuessaPrinter(printer) && GetJCTCapabilityTables()->economyMode()) return 1;
    JXPrivateDevMode* devmode = coreHelper_->GetPrivateDevMode();
    // The conflict exists only in colour mode, which is the value 2 in this field; without a
    // private devmode the mode counts as not colour.
    const bool colourMode = devmode && devmode->View().U32(kColorModeIndex) == 2;
    OPTITEM* item = nullptr;
    // In colour mode the ColorEconomodeSupported item decides, and its option 0 keeps economode.
    // Without that item, a colour device in colour mode loses it, and every other combination
    // keeps it.
    if (coreHelper_->GetFeatureItem(u"ColorEconomodeSupported", &item, -1, 1) == kCoreOk && item && colourMode) {
      if (item->Sel == 0) return 1;
      reset = true;
    } else {
      reset = IsColorDevice() && colourMode;
      if (!reset) return 1;
    }
  }
  JXPrivateDevMode* devmode = coreHelper_ ? coreHelper_->GetPrivateDevMode() : nullptr;
  // The 0 is given only if the option was really reset, which takes a helper and its private
  // devmode; the devmode field is then read back from the new state.
  if (reset && devmode) {
    coreHelper_->SetOptionByIndex(feature, 0, -1, 1);
    devmode->View().SetU32(JXOffset::EconoMode, static_cast<DWORD>(GetEconomodeState()));
    return 0;
  }
  return 1;
}

// Devices at contract level 2 keep their edge-to-edge choice.
void CJXTreeView::ResetEdgeToEdge() {
  if (coreHelper_ && GetPrintContractLevel(Printer()) != 2) coreHelper_->SetOptionByIndex(u"EdgeToEdge_PC", 0, -1, 1);
}

// Selects the quality group whose display value equals the given text. Each of the model's groups
// is looked up among the engine's keywords, its display value is fetched, and the first match is
// set. The resource-id code doubles as the answer for "nothing selected", whatever the reason.
int CJXTreeView::SelectPrintQualityGroupByValue(const char16_t* text) {
  if (!coreHelper_ || !text || !*text) return kCoreOptionTextIsResourceId;
  ModelList quality;
  if (!GetModelSetting(u"PrintQuality", &quality.entries, &quality.count)) return kCoreOptionTextIsResourceId;
  std::vector<std::u16string> keywords;
  if (!OptionKeywords(u"PrintQualityGroup", &keywords)) return kCoreOptionTextIsResourceId;
  const std::vector<std::u16string> groups = ModelPrintQualityGroups();
  const bool postScript = PdlType() == kPdlPostScript;
  HANDLE printer = Printer();
  for (const std::u16string& group : groups) {
    int32_t index = -1;
    for (size_t k = 0; k < keywords.size() && index < 0; ++k)
      if (Same(keywords[k], group.c_str())) index = int32_t(k);
    // The model may list a group the engine's feature does not have; it is passed over.
    if (index < 0) continue;
    char16_t* value = nullptr;
    if (GetFeatureOptionValue(coreHelper_, u"PrintQualityGroup", keywords[index].c_str(), &value) != kCoreOk || !value) {
      delete[] reinterpret_cast<BYTE*>(value);
      continue;
    }
    // Copied before the buffer is released, since the comparison comes after.
    const std::u16string shown = value;
    delete[] reinterpret_cast<BYTE*>(value);
    // The two languages compare differently. A shown " Best" matches "Best" only under PostScript,
    // which trims the shown value but minds case; a shown "BEST" matches "Best" only otherwise.
    const bool match = postScript ? Trim(shown) == text : Same(shown, text);
    if (!match) continue;
    const int rc = coreHelper_->SetOptionByIndex(u"PrintQualityGroup", index, -1, 1);
    // At level 2 the group's resolution is applied as well, using the list already loaded. The
    // returned code is still that of the selection.
    if (GetPrintContractLevel(printer) == 2)
      ApplyPrintQualityGroupResolution(printer, keywords[index].c_str(), quality.entries, coreHelper_);
    return rc;
  }
  return kCoreOptionTextIsResourceId;
}

// Flattens the model's list in its own order. An entry with options A and B followed by one
// without options and the default C gives A, B, C. Repeated names are kept, and a list that cannot
// be read gives an empty result.
std::vector<std::u16string> CJXTreeView::ModelPrintQualityGroups() {
  std::vector<std::u16string> groups;
  ModelList quality;
  if (!GetModelSetting(u"PrintQuality", &quality.entries, &quality.count)) return groups;
  for (int32_t i = 0; i < quality.count; ++i) {
    const FeatureInfo* entry = quality.entries[i];
    if (!entry) continue;
    if (entry->count > 0) {
      // Each keyword is copied into the vector, because the model's list is freed when this
      // function returns.
      for (int32_t k = 0; k < entry->count; ++k)
        if (entry->optionKeywords && entry->optionKeywords[k]) groups.emplace_back(entry->optionKeywords[k]);
    } else if (entry->defaultOption) {
      groups.emplace_back(entry->defaultOption);
    }
  }
  return groups;
}

void CJXTreeView::ApplyModelDefaultPrintQuality() { ApplyModelDefaultPrintQuality(Printer(), xmlParser_, nullptr); }

// Stores the model's distinct resolutions in JXResolution, each followed by a comma: 600, 1200 and
// 600 again become "600,1200,". The text comes from the option's number at contract level 2 and
// otherwise from the parser, looked up by keyword.
void CJXTreeView::ApplyModelDefaultPrintQuality(HANDLE printer, XMLParserBase* reader, const char16_t* model) {
  if (!printer) return;
  ModelList quality;
  if (!GetModelSetting(u"PrintQuality", &quality.entries, &quality.count, model, reader)) return;
  const bool device = GetPrintContractLevel(printer) == 2;
  auto* parser = dynamic_cast<CJXXmlParser*>(reader);
  std::vector<std::u16string> seen;
  std::u16string list;
  // Every keyword of the list, in order (the entries' options, or the entry
  // itself when it has none).
  std::vector<std::pair<std::u16string, int32_t>> keys;
  for (int32_t i = 0; i < quality.count; ++i) {
    const FeatureInfo* entry = quality.entries[i];
    if (!entry) continue;
    if (entry->count > 0) {
      for (int32_t k = 0; k < entry->count; ++k)
        keys.emplace_back(entry->optionKeywords && entry->optionKeywords[k] ? entry->optionKeywords[k] : u"",
                          entry->optionValues && entry->optionValues[k] ? *entry->optionValues[k] : 0);
    } else {
      // An entry without options has no number, so it carries 0 and is of use mainly through its
      // keyword.
      keys.emplace_back(entry->defaultOption ? entry->defaultOption : u"", 0);
    }
  }
  for (const auto& [keyword, number] : keys) {
    std::u16string text;
    if (device) {
      const std::string digits = std::to_string(number);
      // Decimal digits are plain ASCII, so widening them one by one gives the right UTF-16 text.
      text.assign(digits.begin(), digits.end());
    } else if (parser) {
      parser->GetPrintQualityGroupDpi(keyword.c_str(), &text);
    }
    // The text is also empty when there is neither a level 2 device nor a parser, and the key is
    // then skipped.
    if (text.empty() || text == u"Default") continue;
    bool repeated = false;
    for (const std::u16string& s : seen) repeated = repeated || s == text;
    // The whole value stays within 255 characters, commas included. A text that would pass the
    // limit is skipped, but a shorter one later in the list can still go in.
    if (repeated || list.size() + text.size() + 1 > 255) continue;
    seen.push_back(text);
    list += text;
    list += u',';
  }
  // With no usable resolution the value already stored on the printer remains.
  if (list.empty()) return;
  // The characters alone: the reader takes the value's size as its length.
  SetPrinterDataW(printer, u"JXResolution", REG_SZ,
                  reinterpret_cast<BYTE*>(const_cast<char16_t*>(list.data())),
                  static_cast<DWORD>(list.size() * sizeof(char16_t)));
}

// Passes the DynamicRender option to the render type handler: 0 for a mono device, 1 for a colour
// one. Any other option, or none, removes an earlier override.
void CJXTreeView::UpdateDynamicRenderType() {
  HANDLE printer = Printer();
  if (!printer) return;
  std::u16string option;
  CDeviceRenderTypeHandlerCore handler(0, printer);
  if (ReadOption(u"DynamicRender", &option) && option == u"MONODEVICE")
    handler.SetColorOverride(0);
  else if (!option.empty() && option == u"COLORDEVICE")
    handler.SetColorOverride(1);
  else
    handler.ClearColorOverride();
}

// Stores the same choice for the printer with other numbers: mono is 2 here but 0 in the handler's
// override, and colour is 1 in both. Without a readable option it writes 0, which replaces an
// older value.
void CJXTreeView::WriteDynamicRenderType() {
  std::u16string option;
  DWORD type = 0;
  if (ReadOption(u"DynamicRender", &option)) {
    if (option == u"MONODEVICE")
      type = 2;
    else if (Same(option, u"COLORDEVICE"))
      type = 1;
  }
  WriteDword(Printer(), u"DynamicRenderType", type);
}

// Sets the neutral-grey features in one of two ways. A concrete option goes to every feature whose
// name contains "NeutralGrays"; "Default" instead gives each such feature the default from the
// model's colour options.
void CJXTreeView::SetNeutralGrays(const char16_t* option) {
  if (!coreHelper_ || !option) return;
  if (std::u16string(option) != u"Default") {
    // Both arrays belong to this function after the call and are released after the loop, because
    // the feature names are still needed while selecting. The options are fetched only because the
    // call returns them together.
    char16_t** features = nullptr;
    char16_t** options = nullptr;
    int32_t count = 0;
    if (coreHelper_->EnumFeatureSelections(&features, &options, &count) != kCoreOk) return;
    for (int32_t i = 0; i < count; ++i)
      if (features && features[i] && std::u16string(features[i]).find(u"NeutralGrays") != std::u16string::npos)
        SelectCoreFeatureOption(coreHelper_, features[i], option, 1);
    FreePointerArray(reinterpret_cast<void**>(features), count);
    FreePointerArray(reinterpret_cast<void**>(options), count);
    return;
  }
  if (!xmlParser_) return;
  std::u16string model = GetModelName().GetWideConst() ? GetModelName().GetWideConst() : u"";
  // Raises the letters a to z only, by their ASCII distance: "m" is 109 and becomes 77, "M".
  // Digits and other characters stay as they are.
  for (char16_t& c : model)
    if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
  ModelList list;
  if (!GetModelSetting(u"Color Options", &list.entries, &list.count, model.c_str(), xmlParser_)) return;
  for (int32_t i = 0; i < list.count; ++i) {
    const FeatureInfo* entry = list.entries[i];
    if (entry && entry->featureName && entry->defaultOption &&
        std::u16string(entry->featureName).find(u"NeutralGrays") != std::u16string::npos)
      SelectCoreFeatureOption(coreHelper_, entry->featureName, entry->defaultOption, 1);
  }
}

// True does not always mean a list was delivered. If the cached setting cannot be read, or either
// output pointer is null, it returns true and writes nothing, so callers should set their
// variables beforehand. A setting other than 2 or a failed allocation returns false.
bool CJXTreeView::GetPrintContractColorOptions(HANDLE printer, FeatureInfo*** out, int32_t* count) {
  DWORD settings = 0;
  if (!ReadCachedBidiDword(printer, u"PC_COLOR_SETTINGS", &settings)) return true;
  if (settings != 2) return false;
  if (!out || !count) return true;
  // The first option of each record also becomes its default, so the order within a record
  // matters.
  static const struct {
    const char16_t* feature;
    std::initializer_list<const char16_t*> options;
  } kRecords[] = {{u"JXTintora_ColorOptions_EdgeControl", {u"Auto", u"Off", u"Light", u"Normal", u"Maximum"}},
                  {u"JXTintora_ColorOptions_Halftone", {u"Auto", u"Smooth", u"Detail"}},
                  {u"JXTintora_Text_NeutralGrays", {u"Auto", u"BlackOnly", u"4-Color"}},
                  {u"JXTintora_Graphics_NeutralGrays", {u"Auto", u"BlackOnly", u"4-Color"}},
                  {u"JXTintora_Photo_NeutralGrays", {u"Auto", u"BlackOnly", u"4-Color"}}};
  // Must equal the number of records above, since it sizes the array and bounds the loop over
  // them.
  constexpr int32_t kCount = 5;
  // The trailing parentheses set all entries to null, so an array abandoned halfway can be
  // released at its full length.
  auto** array = new (std::nothrow) FeatureInfo*[kCount]();
  bool ok = array != nullptr;
  for (int32_t i = 0; ok && i < kCount; ++i) {
    auto* info = new (std::nothrow) FeatureInfo();
    array[i] = info;
    const int32_t n = static_cast<int32_t>(kRecords[i].options.size());
    // The chain stops at the first allocation that fails. The entry is already in the array by
    // then, so its finished parts are released with it.
    ok = info && (info->featureName = Copy(kRecords[i].feature)) &&
         (info->defaultOption = Copy(*kRecords[i].options.begin())) &&
         (info->optionKeywords = new (std::nothrow) char16_t*[n]()) &&
         (info->optionDisplayNames = new (std::nothrow) char16_t*[n]());
    if (!ok) break;
    // Set only once both arrays exist, so the count never refers to a missing array.
    info->count = n;
    int32_t k = 0;
    for (const char16_t* option : kRecords[i].options) {
      // Keyword and display name have the same text but separate copies, so the two arrays share
      // no memory.
      info->optionKeywords[k] = Copy(option);
      info->optionDisplayNames[k] = Copy(option);
      ok = ok && info->optionKeywords[k] && info->optionDisplayNames[k];
      ++k;
    }
  }
  // The outputs are written only after this test, so a caller never sees a partly built list.
  if (!ok) {
    if (array) FreeFeatureInfoArray(array, kCount);
    return false;
  }
  *out = array;
  *count = kCount;
  return true;
}
