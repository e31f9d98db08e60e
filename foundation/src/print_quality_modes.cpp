#include "foundation/print_quality_modes.h"

#include <cstdio>
#include <string_view>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/byte_codec.h"
#include "win32/spooler.h"

namespace {

// The bidi answers as the bidi library keeps them in printer data; the
// foundation sits below that library and reads them directly.
constexpr const char16_t* kBidiAnswers = u"PrinterDriverData\\BidiCache";

enum Slot { kNormal = 0, kDraft = 1, kBest = 2, kMax = 3, kEcono = 4, kCustom1 = 5, kCustom2 = 6, kCustom3 = 7 };

struct SlotNames { const char16_t* resolution; const char16_t* tag; };
constexpr SlotNames kSlotNames[8] = {
    {u"PQ_NORMAL_RESOLUTION", u"PQ_NORMAL_DISPLAY_TAG"},   {u"PQ_DRAFT_RESOLUTION", u"PQ_DRAFT_DISPLAY_TAG"},
    {u"PQ_BEST_RESOLUTION", u"PQ_BEST_DISPLAY_TAG"},       {u"PQ_MAX_RESOLUTION", u"PQ_MAX_DISPLAY_TAG"},
    {u"PQ_ECONOMODE_RESOLUTION", u"PQ_ECONOMODE_DISPLAY_TAG"}, {u"PQ_CUSTOM1_RESOLUTION", u"PQ_CUSTOM1_DISPLAY_TAG"},
    {u"PQ_CUSTOM2_RESOLUTION", u"PQ_CUSTOM2_DISPLAY_TAG"}, {u"PQ_CUSTOM3_RESOLUTION", u"PQ_CUSTOM3_DISPLAY_TAG"}};
constexpr Slot kReadOrder[8] = {kDraft, kNormal, kBest, kMax, kEcono, kCustom1, kCustom2, kCustom3};

struct Group { DWORD tag; const char16_t* keyword; const char16_t* resolution; };
constexpr Group kGroups[] = {
    {1003, u"PQGroup_DRAFT_PC", u"PQ_DRAFT_RESOLUTION"},         {1000, u"PQGroup_NORMAL_PC", u"PQ_NORMAL_RESOLUTION"},
    {1004, u"PQGroup_BEST_PC", u"PQ_BEST_RESOLUTION"},           {1002, u"PQGroup_MAX_PC", u"PQ_MAX_RESOLUTION"},
    {21, u"PQGroup_JXHIGHSPEED_PC", u"PQ_CUSTOM1_RESOLUTION"},    {22, u"PQGroup_JXTONERSAVE_PC", u"PQ_CUSTOM2_RESOLUTION"},
    {23, u"PQGroup_JXCOLORSAVE_PC", u"PQ_CUSTOM3_RESOLUTION"},    {3000, u"PQGroup_GENOFF_PC", u"PQ_DRAFT_RESOLUTION"},
    {3001, u"PQGroup_PROFESSIONAL_PC", u"PQ_NORMAL_RESOLUTION"},  {3002, u"PQGroup_PRESENTATION_PC", u"PQ_BEST_RESOLUTION"},
    {3003, u"PQGroup_MAXDPI_PC", u"PQ_MAX_RESOLUTION"},           {1005, u"PQGroup_ECONOMODE_PC", u"PQ_ECONOMODE_RESOLUTION"},
    {3020, u"PQGroup_QUICKDRAFT_PC", u"PQ_DRAFT_RESOLUTION"},     {3030, u"PQGroup_JXSTANDARD_PC", u"PQ_NORMAL_RESOLUTION"},
    {3035, u"PQGroup_STANDARD_PC", u"PQ_NORMAL_RESOLUTION"},      {3040, u"PQGroup_PREMIUM_PC", u"PQ_BEST_RESOLUTION"},
    {3050, u"PQGroup_DETAILED_PC", u"PQ_MAX_RESOLUTION"},
};

const char16_t* GroupOfTag(DWORD tag) {
  for (const Group& g : kGroups)
    if (g.tag == tag) return g.keyword;
  return nullptr;
}

struct Mode { bool filled = false; DWORD tag = 0; DWORD code = 0; };

char16_t* NewText(const char16_t* text) {
  if (!text) return nullptr;
  size_t n = std::char_traits<char16_t>::length(text);
  auto* out = new (std::nothrow) char16_t[n + 1];
  if (out) std::memcpy(out, text, (n + 1) * sizeof(char16_t));
  return out;
}

// The fixed order in which filled slots become options.
struct Entry { Slot slot; DWORD tag; const char16_t* keyword; };
constexpr Entry kFillOrder[] = {
    {kNormal, 1000, u"PQGroup_NORMAL_PC"},      {kBest, 1004, u"PQGroup_BEST_PC"},
    {kMax, 1002, u"PQGroup_MAX_PC"},            {kDraft, 1003, u"PQGroup_DRAFT_PC"},
    {kEcono, 1005, u"PQGroup_ECONOMODE_PC"},    {kDraft, 3000, u"PQGroup_GENOFF_PC"},
    {kNormal, 3001, u"PQGroup_PROFESSIONAL_PC"}, {kBest, 3002, u"PQGroup_PRESENTATION_PC"},
    {kMax, 3003, u"PQGroup_MAXDPI_PC"},         {kDraft, 3020, u"PQGroup_QUICKDRAFT_PC"},
    {kNormal, 3030, u"PQGroup_JXSTANDARD_PC"},  {kNormal, 3035, u"PQGroup_STANDARD_PC"},
    {kBest, 3040, u"PQGroup_PREMIUM_PC"},       {kMax, 3050, u"PQGroup_DETAILED_PC"},
    {kCustom1, 0, u"PQGroup_JXHIGHSPEED_PC"},   {kCustom2, 0, u"PQGroup_JXTONERSAVE_PC"},
    {kCustom3, 0, u"PQGroup_JXCOLORSAVE_PC"},
};

bool Fill(FeatureInfo& info, const Mode (&modes)[8], int32_t capacity) {
  info.count = 0;
  for (const Entry& e : kFillOrder) {
    if (info.count >= capacity) break;
    const Mode& m = modes[e.slot];
    if (!m.filled || (e.tag != 0 && m.tag != e.tag)) continue;
    info.optionKeywords[info.count] = NewText(e.keyword);
    info.optionDisplayNames[info.count] = NewText(u"");
    int32_t dpi = PrintQualityResolutionDpi(m.code);
    if (dpi) {
      info.optionValues[info.count] = new (std::nothrow) int32_t(dpi);
      if (!info.optionValues[info.count]) return false;
    }
    if (!info.optionKeywords[info.count] || !info.optionDisplayNames[info.count]) {
      ++info.count;  // released with the rest
      return false;
    }
    ++info.count;
  }
  return true;
}

}  // namespace

int32_t PrintQualityResolutionDpi(DWORD code) {
  switch (code) {
    case 1: return 150;
    case 2: return 300;
    case 3: return 600;
    case 4: return 1200;
    default: return 0;
  }
}

bool ReadCachedBidiDword(HANDLE printer, const char16_t* name, DWORD* value) {
  if (!printer || !name || !value) return false;
  DWORD type = 0, needed = 0;
  BYTE data[4] = {};
  DWORD rc = GetPrinterDataExW(printer, kBidiAnswers, name, &type, data, sizeof data, &needed);
  if (rc != ERROR_SUCCESS || needed == 0) return false;
  *value = DwordAt(data);
  return true;
}

void FreeFeatureInfoArray(FeatureInfo**& array, int32_t length) {
  if (!array) return;
  for (int32_t i = 0; i < length; ++i) {
    FeatureInfo* info = array[i];
    if (!info) continue;
    delete[] info->featureName;
    delete[] info->defaultOption;
    for (int32_t k = 0; k < info->count; ++k) {
      if (info->optionKeywords) delete[] info->optionKeywords[k];
      if (info->optionDisplayNames) delete[] info->optionDisplayNames[k];
      if (info->optionValues) delete info->optionValues[k];
    }
    delete[] info->optionKeywords;
    delete[] info->optionDisplayNames;
    delete[] info->optionValues;
    delete info;
  }
  delete[] array;
  array = nullptr;
}

int FindCustomPQModeIndex(HANDLE printer, DWORD modeNumber, int* index) {
  static constexpr const char16_t* kModes[] = {u"PQ_CUSTOM1_PQMODE", u"PQ_CUSTOM2_PQMODE", u"PQ_CUSTOM3_PQMODE"};
  for (int i = 0; i < 3; ++i) {
    DWORD value = 0;
    if (ReadCachedBidiDword(printer, kModes[i], &value) && value == modeNumber) {
      if (index) *index = i;
      return 1;
    }
  }
  return 0;
}

bool IsEconoModeResolutionSupported(HANDLE printer) {
  DWORD value = 0;
  return ReadCachedBidiDword(printer, u"PQ_ECONOMODE_RESOLUTION", &value) && value != 0;
}

int BuildPrintQualityModeList(HANDLE printer, FeatureInfo*** out, int32_t* length) {
  if (!out || !length) return 0;
  Mode modes[8];
  bool customTwoRedirected = false;
  int32_t found = 0;
  for (Slot slot : kReadOrder) {
    SlotNames names = kSlotNames[slot];
    int k = 0;
    if (slot == kCustom1 && FindCustomPQModeIndex(printer, 6, &k)) names = kSlotNames[kCustom1 + k];
    if (slot == kCustom2 && !customTwoRedirected) {
      customTwoRedirected = true;
      if (FindCustomPQModeIndex(printer, 7, &k)) names = kSlotNames[kCustom1 + k];
    }
    DWORD code = 0, tag = 0;
    if (ReadCachedBidiDword(printer, names.resolution, &code) && code != 0 &&
        ReadCachedBidiDword(printer, names.tag, &tag) && tag != 0) {
      modes[slot] = {true, tag, code};
      ++found;
    }
  }
  bool builtIn = found == 0;
  if (builtIn) {
    modes[kNormal] = {true, 1000, 3};
    modes[kDraft] = {true, 1003, 2};
    modes[kBest] = {true, 1004, 3};
    modes[kMax] = {true, 1002, 4};
    found = 4;
  }
  auto** array = new (std::nothrow) FeatureInfo*[1]();
  if (!array) return 0;
  auto* info = new (std::nothrow) FeatureInfo();
  array[0] = info;
  bool ok = info != nullptr;
  if (ok) {
    info->optionKeywords = new (std::nothrow) char16_t*[found]();
    info->optionDisplayNames = new (std::nothrow) char16_t*[found]();
    info->optionValues = new (std::nothrow) int32_t*[found]();
    ok = info->optionKeywords && info->optionDisplayNames && info->optionValues;
  }
  if (ok && !builtIn) {
    info->featureName = NewText(u"PrintQualityGroup");
    const char16_t* def = nullptr;
    if (modes[kNormal].filled) {
      def = GroupOfTag(modes[kNormal].tag);
    } else {
      for (Slot slot : kReadOrder) {
        if (!modes[slot].filled) continue;
        def = slot == kCustom1 ? u"PQGroup_JXHIGHSPEED_PC" : slot == kCustom2 ? u"PQGroup_JXTONERSAVE_PC"
              : slot == kCustom3 ? u"PQGroup_JXCOLORSAVE_PC" : GroupOfTag(modes[slot].tag);
        break;
      }
    }
    if (def) info->defaultOption = NewText(def);
    ok = info->featureName && (!def || info->defaultOption);
  }
  if (ok) ok = Fill(*info, modes, found);
  if (!ok) {
    FreeFeatureInfoArray(array, 1);
    return 0;
  }
  *out = array;
  *length = 1;
  return 1;
}

int32_t GetPrintQualityModeResolution(HANDLE printer, const char16_t* keyword, const FeatureInfo* list) {
  if (!keyword) return 0;
  std::u16string wanted(keyword);
  if (list) {
    for (int32_t i = 0; i < list->count; ++i) {
      if (list->optionKeywords && list->optionKeywords[i] && wanted == list->optionKeywords[i])
        return list->optionValues && list->optionValues[i] ? *list->optionValues[i] : 0;
    }
    return 0;
  }
  for (const Group& g : kGroups) {
    if (wanted != g.keyword) continue;
    const char16_t* attribute = g.resolution;
    int k = 0;
    DWORD mode = wanted == u"PQGroup_JXHIGHSPEED_PC" ? 6
                 : (wanted == u"PQGroup_JXTONERSAVE_PC" || wanted == u"PQGroup_JXCOLORSAVE_PC") ? 7 : 0;
    if (mode && FindCustomPQModeIndex(printer, mode, &k)) attribute = kSlotNames[kCustom1 + k].resolution;
    DWORD code = 0;
    if (!ReadCachedBidiDword(printer, attribute, &code)) return 0;
    return PrintQualityResolutionDpi(code);
  }
  return 0;
}

int GetPrintQualityValue(const char16_t* keyword, char* out) {
  if (!keyword) return 0;
  static const struct {
    const char16_t* keyword;
    const char* value;
  } kValues[] = {
      {u"PQGroup_DRAFT_PC", "DRAFT"},        {u"PQGroup_QUICKDRAFT_PC", "DRAFT"},
      {u"PQGroup_GENOFF_PC", "DRAFT"},       {u"PQGroup_JXSTANDARD_PC", "NORMAL"},
      {u"PQGroup_STANDARD_PC", "NORMAL"},    {u"PQGroup_PROFESSIONAL_PC", "NORMAL"},
      {u"PQGroup_PREMIUM_PC", "BEST"},       {u"PQGroup_BEST_PC", "BEST"},
      {u"PQGroup_PRESENTATION_PC", "BEST"},  {u"PQGroup_DETAILED_PC", "MAX"},
      {u"PQGroup_MAX_PC", "MAX"},            {u"PQGroup_MAXDPI_PC", "MAX"},
      {u"PQGroup_ECONOMODE_PC", "ECONOMODE"}, {u"PQGroup_JXHIGHSPEED_PC", "HIGHSPEED"},
      {u"PQGroup_JXTONERSAVE_PC", "DEPLETED"}, {u"PQGroup_JXCOLORSAVE_PC", "DEPLETED"},
  };
  const std::u16string_view wanted(keyword);
  for (const auto& entry : kValues) {
    if (wanted != entry.keyword) continue;
    if (out) std::snprintf(out, 260, "%s", entry.value);
    return 1;
  }
  return 0;
}
