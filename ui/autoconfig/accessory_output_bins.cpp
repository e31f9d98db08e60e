// The output accessory mounted on the device and its HCO map: the
// accessory chosen from the paper-handling device models (or from the
// partner unit the device reported), the map option that belongs to the
// accessory on this model, and the map's output bins published in the bidi
// cache.
#include <array>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/text.h"
#include "settings/preconfig/dmc_store.h"
#include "ui/autoconfig/cbidi.h"
#include "ui/core/base/paper_helpers.h"
#include "win32/unidrv_oemui.h"
#include "win32/unidrv_ui.h"

using std::u16string;

namespace {

// Longest keyword the matching works with. Installable keywords and the stored accessory text are
// cut to it, while longer map and range keywords are skipped.
constexpr size_t kTextChars = 255;

// Searching backwards from position 0 can only hit at the very start. The comparison respects
// case.
bool StartsWith(const u16string& text, const char16_t* prefix) {
  return text.rfind(prefix, 0) == 0;
}

bool Contains(const u16string& text, std::u16string_view part) { return text.find(part) != u16string::npos; }

// A multiple-bin mailbox accessory only matches a device whose model name
// shows its mode.
struct ModeWord {
  // Upper case, because it is looked for in the model name after that has been upper-cased.
  const char16_t* device;
  // Looked for in the option keyword as it is spelled, so case matters. A "SORTER/COLLATOR" device
  // has two rows and thus accepts either accessory.
  const char16_t* accessory;
};
constexpr ModeWord kModeWords[] = {
    {u"JOB SEPARATOR", u"JobSeparator"}, {u"MAILBOX", u"Mailbox"},   {u"STACKER", u"Stacker"},
    {u"FUNCTION SEPARATOR", u"FunctionSeparator"}, {u"SORTER/COLLATOR", u"Sorter"},
    {u"SORTER/COLLATOR", u"Collator"},   {u"COLLATOR", u"Collator"},
};

// At most five parts: the non-empty texts between "-" characters.
std::vector<u16string> SplitParts(const u16string& text) {
  std::vector<u16string> parts;
  size_t at = 0;
  // A dash at the end leaves `at` equal to the size, which substr still accepts. "A--B-" gives A
  // and B; from a sixth part on, the text is dropped.
  while (at <= text.size() && parts.size() < 5) {
    const size_t dash = text.find(u'-', at);
    const u16string part = text.substr(at, dash == u16string::npos ? u16string::npos : dash - at);
    if (!part.empty()) parts.push_back(part);
    if (dash == u16string::npos) break;
    at = dash + 1;
  }
  return parts;
}

using Row = std::array<std::optional<u16string>, 5>;

// A place without a part stays unset, which PlacesEqual treats as different from everything, even
// from another unset place.
std::optional<u16string> Part(const std::vector<u16string>& parts, size_t i) {
  if (i < parts.size()) return parts[i];
  return std::nullopt;
}

bool PlacesEqual(const Row& a, const Row& b, size_t first, size_t last) {
  for (size_t i = first; i <= last; ++i)
    if (!a[i] || !b[i] || *a[i] != *b[i]) return false;
  return true;
}

// A class that is neither of the two named ones gets the JX features, here and in
// MapFeatureOfClass.
const char16_t* InstallableFeatureOfClass(int32_t productClass) {
  return productClass == kProductDedev   ? u"SHInstallableHCO"
         : productClass == kProductZozuv ? u"CNInstallableHCO"
                                         : u"JXInstallableHCO";
}

const char16_t* MapFeatureOfClass(int32_t productClass) {
  return productClass == kProductDedev   ? u"SHMOutputBinHCOMap"
         : productClass == kProductZozuv ? u"CNMOutputBinHCOMap"
                                         : u"JXMOutputBinHCOMap";
}

}  // namespace

// A non-null `modelNames` must hold six pointers, though each may be null. In mode 0 a stored
// AccessoryOutputBins text replaces all six names.
void CBIDI::SelectAccessoryOutputBins(char16_t* const* modelNames) {
  const char16_t* names[6] = {};
  for (int i = 0; i < 6 && modelNames; ++i) names[i] = modelNames[i];
  int count = 6;
  u16string administrator;
  if (ReadAutoConfigurationMode(printer_) == 0 &&
      GetPrinterDataExStringAlloc(printer_, kDMCPhysicalKey, u"AccessoryOutputBins", administrator)) {
    if (administrator.size() > kTextChars) administrator.resize(kTextChars);
    // The pointer leads into `administrator`, so that string must be cut to length first and stay
    // unchanged until the matching is done.
    names[0] = administrator.c_str();
    count = 1;
  }
  std::vector<u16string> keywords;
  if (!OptionKeywords(u"AccessoryOutputBins", &keywords)) return;
  const int none = NoneOptionIndex(keywords);
  int hcoApplied = 0;
  int matched = -1;
  // The first match has to end the loop: each further call would put the map and range selections
  // back to their first option.
  for (size_t i = 0; i < keywords.size() && matched < 0; ++i) {
    if (int(i) == none) continue;
    if (MatchAccessoryOutputBin(const_cast<char16_t* const*>(names), count, keywords[i].c_str(), &hcoApplied))
      matched = int(i);
  }
  // Without a map from the matching, even when an accessory did match, the model code itself
  // serves as the map keyword. Index -1 has it looked up by name, and the bins are resynchronised
  // afterwards.
  if (!hcoApplied) {
    u16string code;
    if (GetModelCode(&code) && !code.empty()) ApplyOutputBinHCOMap(code.c_str(), GetProductClass(), 1, -1);
  }
  SelectFinishingIndex(u"AccessoryOutputBins", matched >= 0 ? matched : none);
}

// An accessory matches when an installable keyword begins with it and the text after that
// keyword's first dash occurs in a model name, ignoring case. Accessory "ABC" with keyword
// "ABC-m60" fits a model "Series M60x". Only then are the range and map chosen; `hcoApplied` is
// set only if a map was found, and is otherwise left as the caller had it.
int CBIDI::MatchAccessoryOutputBin(char16_t* const* modelNames, int count, const char16_t* accessoryOption,
                                   int* hcoApplied) {
  std::vector<u16string> installable;
  if (!accessoryOption || !OptionKeywords(u"JXInstallableHCO", &installable)) return 0;
  u16string modelCode;
  if (!GetModelCode(&modelCode)) modelCode.clear();
  const u16string accessory(accessoryOption);
  int matched = 0;
  u16string modelPart;
  for (u16string keyword : installable) {
    if (matched) break;
    if (keyword.size() > kTextChars) keyword.resize(kTextChars);
    if (!StartsWith(keyword, accessoryOption)) continue;
    const size_t dash = keyword.find(u'-');
    if (dash == u16string::npos) continue;
    const u16string part = platform::ToUpper(std::u16string_view(keyword).substr(dash + 1));
    for (int j = 0; j < count && modelNames && !matched; ++j) {
      const char16_t* name = modelNames[j];
      if (!name || !name[0] || u16string(name) == kBidiUnknownText) continue;
      const u16string model = platform::ToUpper(name);
      if (!Contains(model, part)) continue;
      if (!StartsWith(accessory, u"MBM")) {
        matched = 1;
      } else {
        for (const ModeWord& row : kModeWords)
          if (Contains(model, row.device) && Contains(accessory, row.accessory)) matched = 1;
      }
      // Kept in upper case for MatchHcoMapKeyword, which compares it exactly with the parts of the
      // map keywords.
      if (matched) modelPart = part;
    }
  }
  // Reset before the match is judged, so an accessory that does not fit leaves no earlier range or
  // map selected.
  SelectFinishingIndex(u"JXOutputBinPMLRange", 0);
  SelectFinishingIndex(u"JXMOutputBinHCOMap", 0);
  if (!matched) return 0;

  std::vector<u16string> ranges;
  SelectFinishingIndex(u"JXMOutputBinHCOPMLMap", 0);
  if (OptionKeywords(u"JXMOutputBinHCOPMLMap", &ranges)) {
    for (size_t i = 0; i < ranges.size(); ++i) {
      if (ranges[i].size() > kTextChars) continue;
      if (MatchHcoMapKeyword(ranges[i].c_str(), accessoryOption, modelCode.c_str(), modelPart.c_str()) != 1) continue;
      SelectFinishingIndex(u"JXMOutputBinHCOPMLMap", int(i));
      char16_t* value = nullptr;
      _OPTITEM* item = nullptr;
      // The value text of the matching option is itself the name of the option to choose in
      // JXOutputBinPMLRange.
      if (GetFeatureOptionValue(coreHelper(), u"JXMOutputBinHCOPMLMap", ranges[i].c_str(), &value) == 0 && value &&
          coreHelper() && coreHelper()->GetFeatureItem(u"JXOutputBinPMLRange", &item, -1, 0) == kCoreOk && item)
        SelectOptItemParamByName(coreHelper(), item, value, OEMCUIP_PRNPROP);
      // The value is a byte buffer this caller owns, so it is released as BYTE; after a failed
      // lookup the pointer may still be null, which delete[] accepts.
      delete[] reinterpret_cast<BYTE*>(value);
      break;
    }
  }
  std::vector<u16string> maps;
  if (OptionKeywords(u"JXMOutputBinHCOMap", &maps)) {
    for (size_t i = 0; i < maps.size(); ++i) {
      if (maps[i].size() > kTextChars) continue;
      if (MatchHcoMapKeyword(maps[i].c_str(), accessoryOption, modelCode.c_str(), modelPart.c_str()) != 1) continue;
      // The index counts within the JXMOutputBinHCOMap list, so it fits only while the product
      // class leads to that same feature. No resynchronising is asked for here.
      ApplyOutputBinHCOMap(maps[i].c_str(), GetProductClass(), 0, int(i));
      if (hcoApplied) *hcoApplied = 1;
      break;
    }
  }
  return matched;
}

// Lays both keywords out in the same places, model code, accessory, model part, and compares them.
// With code "C1" and part "M60", accessory "ABC" becomes C1, ABC, M60; the map keywords "ABC-M60"
// and "C1-ABC-M60" both match it. Returns 1 for a match, otherwise 0.
int CBIDI::MatchHcoMapKeyword(const char16_t* mapOption, const char16_t* accessoryOption, const char16_t* modelCode,
                              const char16_t* modelPart) {
  if (!mapOption || !accessoryOption) return 0;
  const std::optional<u16string> code =
      modelCode && modelCode[0] ? std::optional<u16string>(modelCode) : std::nullopt;
  const std::optional<u16string> part =
      modelPart && modelPart[0] ? std::optional<u16string>(modelPart) : std::nullopt;

  // An empty text is one part that is missing.
  const std::vector<u16string> t = SplitParts(accessoryOption);
  const size_t n = t.empty() ? 1 : t.size();
  Row a;
  if (n >= 4) {
    // From three parts on, the accessory text fills the places itself and the model code is not
    // put in front.
    for (size_t i = 0; i < 5; ++i) a[i] = Part(t, i);
  } else if (n == 3) {
    a = {Part(t, 0), Part(t, 1), Part(t, 2), std::nullopt, std::nullopt};
  } else if (n == 2) {
    a = {code, Part(t, 0), Part(t, 1), std::nullopt, std::nullopt};
  } else {
    a = {code, Part(t, 0), part, std::nullopt, std::nullopt};
  }

  const std::vector<u16string> u = SplitParts(mapOption);
  size_t m = u.empty() ? 1 : u.size();
  Row b;
  if (m >= 4) {
    for (size_t i = 0; i < 5; ++i) b[i] = Part(u, i);
  } else if (m == 3) {
    b = {Part(u, 0), Part(u, 1), Part(u, 2), std::nullopt, std::nullopt};
  } else if (m == 2) {
    b = {code, Part(u, 0), Part(u, 1), std::nullopt, std::nullopt};
    // With the code in front, a two-part map keyword counts as three parts and all three places
    // must agree. Without a code it stays at two, and only accessory and model part are compared.
    if (code) m = 3;
  }

  // Since unset places never agree, this succeeds only when both sides have five parts.
  if (PlacesEqual(a, b, 0, 4)) return 1;
  if (m == 4 && PlacesEqual(a, b, 0, 3)) return 1;
  if (m == 3 && PlacesEqual(a, b, 0, 2)) return 1;
  if (m == 2 && PlacesEqual(a, b, 1, 2)) return 1;
  // A single-part map keyword left its row empty, so it is compared directly: it matches the
  // accessory's first part or the model code alone. "C1" thus fits every accessory on model C1.
  if (m == 1) {
    const std::optional<u16string> u0 = Part(u, 0);
    if (u0 && ((Part(t, 0) && *u0 == *Part(t, 0)) || (code && *u0 == *code))) return 1;
  }
  return 0;
}

// Selects the map option, then publishes the bins of the option that is current afterwards. An
// `index` of -1 means the option is searched for by keyword; other values are used as they are.
void CBIDI::ApplyOutputBinHCOMap(const char16_t* mapOption, int32_t productClass, int resynchronise, int index) {
  if (!mapOption) return;
  const char16_t* installableFeature = InstallableFeatureOfClass(productClass);
  const char16_t* mapFeature = MapFeatureOfClass(productClass);
  if (index == -1) {
    const int found = FindOptionIndex(mapFeature, mapOption);
    if (found >= 0) SelectFinishingIndex(mapFeature, found);
  } else {
    SelectFinishingIndex(mapFeature, index);
  }
  // The current map option's value text names its output bins, "-" between
  // them; the bidi cache keeps them as a multi-string.
  u16string current;
  // Read back from the feature rather than taken from `mapOption`, so the bins belong to what is
  // really selected.
  if (!ReadOption(mapFeature, &current)) return;
  char16_t* value = nullptr;
  if (GetFeatureOptionValue(coreHelper(), mapFeature, current.c_str(), &value) != 0 || !value) {
    delete[] reinterpret_cast<BYTE*>(value);
    return;
  }
  const size_t length = std::char_traits<char16_t>::length(value);
  // The same bins are stored twice, with the map option and with the feature. Both calls need
  // `value`, so it is freed only after them.
  StoreBidiMultiString(value, mapOption, length);
  StoreBidiMultiString(value, mapFeature, length);
  delete[] reinterpret_cast<BYTE*>(value);
  // The installable feature follows the map by keyword, so both lists must spell the option alike.
  SelectFinishingOption(installableFeature, mapOption);
  if (resynchronise) SyncOutputBinHCOMap();
}

// Ignores case, unlike the prefix tests in this code. Gives the first hit, or -1 for a null
// keyword, an unreadable feature or no match.
int CBIDI::FindOptionIndex(const char16_t* feature, const char16_t* keyword) {
  std::vector<u16string> keywords;
  if (!keyword || !OptionKeywords(feature, &keywords)) return -1;
  for (size_t i = 0; i < keywords.size(); ++i)
    if (platform::EqualsNoCase(keywords[i], keyword)) return int(i);
  return -1;
}

// Returns 1 when an installable keyword begins with `unitOption`, whether or not a map is found
// for it. A prefix is enough: "U1" fits "U1-A" and also "U10".
int CBIDI::ApplyCanonAccessoryHco(const char16_t* unitOption) {
  std::vector<u16string> installable;
  if (!unitOption || !OptionKeywords(u"CNInstallableHCO", &installable)) return 0;
  int found = 0;
  for (u16string keyword : installable) {
    if (keyword.size() > kTextChars) keyword.resize(kTextChars);
    if (StartsWith(keyword, unitOption)) found = 1;
  }
  // Comes before the check, so a unit that is not installable falls back to the first map. A null
  // unit or an unreadable list has already returned and changes nothing.
  SelectFinishingIndex(u"CNMOutputBinHCOMap", 0);
  if (!found) return 0;
  std::vector<u16string> maps;
  if (OptionKeywords(u"CNMOutputBinHCOMap", &maps))
    for (size_t i = 0; i < maps.size(); ++i)
      if (maps[i].size() <= kTextChars && StartsWith(maps[i], unitOption)) {
        // The first map with the prefix wins. Its index is valid only while the product class
        // selects this same CN feature.
        ApplyOutputBinHCOMap(maps[i].c_str(), GetProductClass(), 0, int(i));
        break;
      }
  return found;
}

// Goes by the map list alone, without asking the installable options as the CN variant does.
int CBIDI::ApplyShAccessoryHco(const char16_t* unitOption) {
  // Done even for a null unit or "None", which therefore end with the first map option selected.
  SelectFinishingIndex(u"SHMOutputBinHCOMap", 0);
  if (!unitOption || platform::EqualsNoCase(unitOption, u"None")) return 0;
  std::vector<u16string> maps;
  if (OptionKeywords(u"SHMOutputBinHCOMap", &maps))
    for (size_t i = 0; i < maps.size(); ++i)
      if (maps[i].size() <= kTextChars && StartsWith(maps[i], unitOption)) {
        ApplyOutputBinHCOMap(maps[i].c_str(), GetProductClass(), 0, int(i));
        break;
      }
  return 0;
}
