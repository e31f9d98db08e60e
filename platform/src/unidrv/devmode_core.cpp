// The generic driver's DEVMODE: public part, the core's own area, the UI
// plug-in's area. One codec for the UI core and the render core.
#include "platform/unidrv_devmode.h"

#include <algorithm>
#include <cstring>

#include "platform/gpd_devcaps.h"
#include "platform/text.h"
#include "win32/spooler.h"

namespace platform {
namespace {

// Layout of the core's area (offsets from dmSize):
//   0  u32 signature   4 u16 version   6 u16 number of features
//   the offset word at CoreOffsetWordPosition
//   then one u16 option index per feature, in file order,
//   then the u16 option of the pages-per-sheet item.
size_t IndexStart(UnidrvPersonality p) { return CoreOffsetWordPosition(p) + 2; }
size_t NupPosition(const GpdFile& gpd, UnidrvPersonality p) { return IndexStart(p) + 2 * gpd.Features().size(); }

WORD Get16(const BYTE* p) { return WORD(p[0] | (p[1] << 8)); }
DWORD Get32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }
void Put16(BYTE* p, WORD v) {
  p[0] = BYTE(v);
  p[1] = BYTE(v >> 8);
}
void Put32(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
}

bool ParsePair(const std::string& text, LONG* a, LONG* b) {
  auto open = text.find('('), comma = text.find(','), close = text.find(')');
  if (open == std::string::npos || comma == std::string::npos || close == std::string::npos) return false;
  try {
    *a = std::stol(text.substr(open + 1, comma - open - 1));
    *b = std::stol(text.substr(comma + 1, close - comma - 1));
  } catch (...) {
    return false;
  }
  return true;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

const GpdFeature* Standard(const GpdFile& gpd, UnidrvPersonality p, GpdStandardFeature f) {
  return gpd.FindFeature(StandardFeatureKeyword(p, f));
}

// The id of each option of the paper, source or media-type feature, as the
// capability answers give them.
std::vector<DWORD> OptionIds(const GpdFile& gpd, UnidrvPersonality p, GpdStandardFeature f) {
  const GpdFeature* feature = Standard(gpd, p, f);
  std::vector<DWORD> ids;
  if (!feature) return ids;
  if (f == GpdStandardFeature::MediaType) {
    // Media-type ids are 32-bit in the capability answer.
    if (p != UnidrvPersonality::Gpd) return ids;
    ids.resize(feature->options.size() + 1);
    DWORD n = GpdDeviceCapabilities(gpd, DC_MEDIATYPES, ids.data());
    ids.resize(n != 0xFFFFFFFFu ? std::min<size_t>(n, feature->options.size()) : 0);
    return ids;
  }
  if (p == UnidrvPersonality::Gpd) {
    WORD capability = f == GpdStandardFeature::PaperSize ? DC_PAPERS : DC_BINS;
    std::vector<WORD> words(feature->options.size() + 1);
    DWORD n = GpdDeviceCapabilities(gpd, capability, words.data());
    if (n != 0xFFFFFFFFu)
      for (DWORD i = 0; i < n && i < feature->options.size(); ++i) ids.push_back(words[i]);
    return ids;
  }
  // The PostScript names of the common sizes and sources.
  static const std::pair<const char*, DWORD> papers[] = {{"LETTER", DMPAPER_LETTER}, {"LEGAL", DMPAPER_LEGAL},
                                                         {"A3", DMPAPER_A3},         {"A4", DMPAPER_A4},
                                                         {"A5", DMPAPER_A5},         {"EXECUTIVE", DMPAPER_EXECUTIVE}};
  static const std::pair<const char*, DWORD> bins[] = {{"UPPER", 1}, {"LOWER", 2}, {"MIDDLE", 3},
                                                       {"MANUALFEED", 4}, {"ENVELOPE", 5}, {"AUTOSELECT", 7}};
  DWORD user = 256;
  for (const GpdOption& o : feature->options) {
    DWORD id = 0;
    std::string key = Upper(o.keyword);
    if (f == GpdStandardFeature::PaperSize) {
      for (auto& [name, v] : papers)
        if (key == name) id = v;
    } else {
      for (auto& [name, v] : bins)
        if (key == name) id = v;
    }
    ids.push_back(id ? id : ++user);
  }
  return ids;
}

}  // namespace

bool IsMonochromeColorMode(const std::string& keyword) {
  std::string k = Upper(keyword);
  return k.find("MONO") != std::string::npos || k.find("GRAY") != std::string::npos ||
         k.find("GREY") != std::string::npos;
}

UnidrvPersonality PersonalityOfDataFile(const std::u16string& dataFile) {
  std::u16string lower = ToLower(dataFile);
  return lower.size() > 4 && lower.compare(lower.size() - 4, 4, u".ppd") == 0 ? UnidrvPersonality::PostScript
                                                                                : UnidrvPersonality::Gpd;
}

size_t CoreOffsetWordPosition(UnidrvPersonality personality) {
  return personality == UnidrvPersonality::PostScript ? 114 : 8;
}

const char* StandardFeatureKeyword(UnidrvPersonality personality, GpdStandardFeature feature) {
  if (personality == UnidrvPersonality::Gpd) return GpdStandardFeatureKeyword(feature);
  switch (feature) {
    case GpdStandardFeature::PaperSize: return "PageSize";
    case GpdStandardFeature::InputSlot: return "InputSlot";
    case GpdStandardFeature::Duplex: return "Duplex";
    case GpdStandardFeature::Orientation: return "%Orientation";
    case GpdStandardFeature::Resolution: return "Resolution";
    case GpdStandardFeature::ColorMode: return "ColorModel";
    case GpdStandardFeature::MediaType: return "MediaType";
    case GpdStandardFeature::OutputBin: return "OutputBin";
    case GpdStandardFeature::Collate: return "Collate";
  }
  return "";
}

WORD CorePrivateSize(const GpdFile& gpd, UnidrvPersonality personality) {
  size_t size = NupPosition(gpd, personality) + 2;
  return static_cast<WORD>((size + 3) & ~size_t(3));
}

std::vector<BYTE> BuildUnidrvDevmode(const DEVMODEW& publicPart, const GpdFile& gpd, UnidrvPersonality personality,
                                     const GpdSelections& selections, DWORD pluginSize) {
  WORD dmSize = publicPart.dmSize >= sizeof(DEVMODEW) ? WORD(sizeof(DEVMODEW)) : publicPart.dmSize;
  WORD core = CorePrivateSize(gpd, personality);
  std::vector<BYTE> out(dmSize + core + pluginSize, 0);
  std::memcpy(out.data(), &publicPart, dmSize);
  auto* dm = reinterpret_cast<DEVMODEW*>(out.data());
  dm->dmSize = dmSize;
  dm->dmDriverExtra = static_cast<WORD>(core + pluginSize);
  BYTE* area = out.data() + dmSize;
  Put32(area, kCoreDevmodeSignature);
  Put16(area + 4, kCoreDevmodeVersion);
  Put16(area + 6, static_cast<WORD>(gpd.Features().size()));
  Put16(area + CoreOffsetWordPosition(personality), core);
  WriteCoreSelections(out.data(), out.size(), gpd, personality, selections);
  return out;
}

bool SplitUnidrvDevmode(const void* devmode, size_t size, UnidrvPersonality personality, UnidrvDevmodeParts* parts) {
  *parts = {};
  if (!devmode || size < offsetof(DEVMODEW, dmDriverExtra) + 2) return false;
  const auto* dm = static_cast<const DEVMODEW*>(devmode);
  size_t dmSize = dm->dmSize, extra = dm->dmDriverExtra;
  if (dmSize < offsetof(DEVMODEW, dmFields) || dmSize + extra > size) return false;
  const BYTE* area = static_cast<const BYTE*>(devmode) + dmSize;
  parts->pluginOffset = dmSize;
  parts->pluginSize = extra;
  size_t word = CoreOffsetWordPosition(personality);
  if (extra < word + 2 || Get32(area) != kCoreDevmodeSignature) return false;
  WORD offset = Get16(area + word);
  if (offset < word + 2 || offset > extra) return false;
  parts->hasCore = true;
  parts->coreOffset = dmSize;
  parts->coreSize = offset;
  parts->pluginOffset = dmSize + offset;
  parts->pluginSize = extra - offset;
  return true;
}

bool ReadCoreSelections(const void* devmode, size_t size, const GpdFile& gpd, UnidrvPersonality personality,
                        GpdSelections* selections) {
  UnidrvDevmodeParts parts;
  if (!SplitUnidrvDevmode(devmode, size, personality, &parts)) return false;
  const BYTE* area = static_cast<const BYTE*>(devmode) + parts.coreOffset;
  const auto& features = gpd.Features();
  if (Get16(area + 6) != features.size() || parts.coreSize < IndexStart(personality) + 2 * features.size())
    return false;
  for (size_t i = 0; i < features.size(); ++i) {
    WORD index = Get16(area + IndexStart(personality) + 2 * i);
    if (index < features[i].options.size()) (*selections)[features[i].keyword] = features[i].options[index].keyword;
  }
  return true;
}

bool WriteCoreSelections(void* devmode, size_t size, const GpdFile& gpd, UnidrvPersonality personality,
                         const GpdSelections& selections) {
  UnidrvDevmodeParts parts;
  if (!SplitUnidrvDevmode(devmode, size, personality, &parts)) return false;
  BYTE* area = static_cast<BYTE*>(devmode) + parts.coreOffset;
  const auto& features = gpd.Features();
  if (Get16(area + 6) != features.size() || parts.coreSize < IndexStart(personality) + 2 * features.size())
    return false;
  for (size_t i = 0; i < features.size(); ++i) {
    WORD index = kNoOptionIndex;
    auto it = selections.find(features[i].keyword);
    if (it != selections.end())
      for (size_t k = 0; k < features[i].options.size(); ++k)
        if (features[i].options[k].keyword == it->second) index = static_cast<WORD>(k);
    Put16(area + IndexStart(personality) + 2 * i, index);
  }
  return true;
}

WORD ReadCoreNupOption(const void* devmode, size_t size, const GpdFile& gpd, UnidrvPersonality personality) {
  UnidrvDevmodeParts parts;
  if (!SplitUnidrvDevmode(devmode, size, personality, &parts)) return 0;
  const BYTE* area = static_cast<const BYTE*>(devmode) + parts.coreOffset;
  size_t at = NupPosition(gpd, personality);
  // A record of another file, or one too short to hold the word, is one page a side.
  if (Get16(area + 6) != gpd.Features().size() || parts.coreSize < at + 2) return 0;
  WORD option = Get16(area + at);
  return option < kNupOptionCount ? option : 0;
}

bool WriteCoreNupOption(void* devmode, size_t size, const GpdFile& gpd, UnidrvPersonality personality, WORD option) {
  UnidrvDevmodeParts parts;
  if (option >= kNupOptionCount || !SplitUnidrvDevmode(devmode, size, personality, &parts)) return false;
  BYTE* area = static_cast<BYTE*>(devmode) + parts.coreOffset;
  size_t at = NupPosition(gpd, personality);
  if (Get16(area + 6) != gpd.Features().size() || parts.coreSize < at + 2) return false;
  Put16(area + at, option);
  return true;
}

DWORD PagesPerSideOfNupOption(WORD option) {
  // The booklet entry puts two pages on each side.
  static const DWORD pages[kNupOptionCount] = {1, 2, 4, 6, 9, 16, 2};
  return option < kNupOptionCount ? pages[option] : 1;
}

void SelectionsFromPublicFields(const GpdFile& gpd, UnidrvPersonality p, const DEVMODEW& dm,
                                GpdSelections* selections) {
  auto select = [&](GpdStandardFeature f, auto&& matches) {
    const GpdFeature* feature = Standard(gpd, p, f);
    if (!feature) return;
    for (size_t i = 0; i < feature->options.size(); ++i)
      if (matches(feature->options[i], i)) {
        (*selections)[feature->keyword] = feature->options[i].keyword;
        return;
      }
  };
  bool ps = p == UnidrvPersonality::PostScript;
  if (dm.dmFields & DM_ORIENTATION) {
    bool landscape = dm.dmOrientation == DMORIENT_LANDSCAPE;
    select(GpdStandardFeature::Orientation, [&](const GpdOption& o, size_t) {
      std::string k = Upper(o.keyword);
      return landscape ? k.rfind("LANDSCAPE", 0) == 0 || k == "ROTATEDLANDSCAPE" : k == "PORTRAIT";
    });
  }
  if (dm.dmFields & DM_DUPLEX) {
    const char* want = dm.dmDuplex == DMDUP_VERTICAL     ? (ps ? "DuplexNoTumble" : "VERTICAL")
                       : dm.dmDuplex == DMDUP_HORIZONTAL ? (ps ? "DuplexTumble" : "HORIZONTAL")
                                                         : (ps ? "None" : "NONE");
    select(GpdStandardFeature::Duplex, [&](const GpdOption& o, size_t) { return o.keyword == want; });
  }
  auto byId = [&](GpdStandardFeature f, DWORD id) {
    std::vector<DWORD> ids = OptionIds(gpd, p, f);
    select(f, [&](const GpdOption&, size_t i) { return i < ids.size() && ids[i] == id; });
  };
  if ((dm.dmFields & DM_PAPERSIZE) && dm.dmPaperSize > 0) byId(GpdStandardFeature::PaperSize, DWORD(dm.dmPaperSize));
  if ((dm.dmFields & DM_DEFAULTSOURCE) && dm.dmDefaultSource > 0)
    byId(GpdStandardFeature::InputSlot, DWORD(dm.dmDefaultSource));
  if ((dm.dmFields & DM_MEDIATYPE) && dm.dmMediaType > 0) byId(GpdStandardFeature::MediaType, dm.dmMediaType);
  if ((dm.dmFields & DM_PRINTQUALITY) && dm.dmPrintQuality > 0) {
    select(GpdStandardFeature::Resolution, [&](const GpdOption& o, size_t) {
      auto it = o.attributes.find("DPI");
      LONG x = 0, y = 0;
      if (it == o.attributes.end() || !ParsePair(it->second, &x, &y) || x != dm.dmPrintQuality) return false;
      return !(dm.dmFields & DM_YRESOLUTION) || dm.dmYResolution <= 0 || y == dm.dmYResolution;
    });
  }
  if (dm.dmFields & DM_COLOR) {
    bool mono = dm.dmColor == DMCOLOR_MONOCHROME;
    select(GpdStandardFeature::ColorMode, [&](const GpdOption& o, size_t) { return IsMonochromeColorMode(o.keyword) == mono; });
  }
}

void PublicFieldsFromSelections(const GpdFile& gpd, UnidrvPersonality p, const GpdSelections& selections,
                                DEVMODEW* dm) {
  auto selected = [&](GpdStandardFeature f, size_t* index) -> const GpdOption* {
    const GpdFeature* feature = Standard(gpd, p, f);
    if (!feature) return nullptr;
    auto it = selections.find(feature->keyword);
    if (it == selections.end()) return nullptr;
    for (size_t i = 0; i < feature->options.size(); ++i)
      if (feature->options[i].keyword == it->second) {
        if (index) *index = i;
        return &feature->options[i];
      }
    return nullptr;
  };
  size_t i = 0;
  if (const GpdOption* o = selected(GpdStandardFeature::Orientation, nullptr)) {
    dm->dmOrientation = Upper(o->keyword) == "PORTRAIT" ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
    dm->dmFields |= DM_ORIENTATION;
  }
  if (const GpdOption* o = selected(GpdStandardFeature::Duplex, nullptr)) {
    std::string k = Upper(o->keyword);
    dm->dmDuplex = k == "VERTICAL" || k == "DUPLEXNOTUMBLE" ? DMDUP_VERTICAL
                   : k == "HORIZONTAL" || k == "DUPLEXTUMBLE" ? DMDUP_HORIZONTAL
                                                              : DMDUP_SIMPLEX;
    dm->dmFields |= DM_DUPLEX;
  }
  if (const GpdOption* o = selected(GpdStandardFeature::PaperSize, &i)) {
    std::vector<DWORD> ids = OptionIds(gpd, p, GpdStandardFeature::PaperSize);
    if (i < ids.size()) {
      dm->dmPaperSize = static_cast<short>(ids[i]);
      dm->dmFields |= DM_PAPERSIZE;
    }
    std::u16string name = o->displayName.empty() ? FromUtf8(o->keyword) : o->displayName;
    std::memset(dm->dmFormName, 0, sizeof dm->dmFormName);
    std::copy_n(name.begin(), std::min<size_t>(name.size(), CCHFORMNAME - 1), dm->dmFormName);
    dm->dmFields |= DM_FORMNAME;
  }
  if (selected(GpdStandardFeature::InputSlot, &i)) {
    std::vector<DWORD> ids = OptionIds(gpd, p, GpdStandardFeature::InputSlot);
    if (i < ids.size()) {
      dm->dmDefaultSource = static_cast<short>(ids[i]);
      dm->dmFields |= DM_DEFAULTSOURCE;
    }
  }
  if (selected(GpdStandardFeature::MediaType, &i)) {
    // The device's media type goes out by this id (the render plug-in looks
    // its name up among the queue's media types).
    std::vector<DWORD> ids = OptionIds(gpd, p, GpdStandardFeature::MediaType);
    if (i < ids.size()) {
      dm->dmMediaType = ids[i];
      dm->dmFields |= DM_MEDIATYPE;
    }
  }
  if (const GpdOption* o = selected(GpdStandardFeature::Resolution, nullptr)) {
    auto it = o->attributes.find("DPI");
    LONG x = 0, y = 0;
    if (it != o->attributes.end() && ParsePair(it->second, &x, &y)) {
      dm->dmPrintQuality = static_cast<short>(x);
      dm->dmYResolution = static_cast<short>(y);
      dm->dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
    }
  }
  if (const GpdOption* o = selected(GpdStandardFeature::ColorMode, nullptr)) {
    dm->dmColor = IsMonochromeColorMode(o->keyword) ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR;
    dm->dmFields |= DM_COLOR;
  }
}

}  // namespace platform
