/*
 * Answers device capability queries from a parsed printer description. One switch picks the
 * feature behind the capability and walks its options in file order, so entry i of an id list, a
 * name list or a size list describes the same option. A null output buffer only asks for the
 * count; otherwise the entries are written with no check on the buffer's length, so callers must
 * size it from that count first. A missing feature gives 0, while 0xFFFFFFFF marks a capability
 * that is not answered here.
 */
#include "platform/gpd_devcaps.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/text.h"
#include "win32/spooler.h"

namespace platform {
namespace {

// Standard ids of the usual option keywords; any other option gets an id
// above the user base, in file order, as the generic driver numbers them.
const std::map<std::string, WORD>& PaperIds() {
  static const std::map<std::string, WORD> ids = {
      {"LETTER", 1},  {"LETTERSMALL", 2}, {"TABLOID", 3}, {"LEDGER", 4},   {"LEGAL", 5},      {"STATEMENT", 6},
      {"EXECUTIVE", 7}, {"A3", 8},       {"A4", 9},      {"A4SMALL", 10}, {"A5", 11},        {"B4", 12},
      {"B5", 13},     {"FOLIO", 14},     {"QUARTO", 15}, {"10X14", 16},   {"11X17", 17},     {"NOTE", 18},
      {"ENV_9", 19},  {"ENV_10", 20},    {"ENV_11", 21}, {"ENV_12", 22},  {"ENV_14", 23},    {"ENV_DL", 27},
      {"ENV_C5", 28}, {"ENV_C3", 29},    {"ENV_C4", 30}, {"ENV_C6", 31},  {"ENV_C65", 32},   {"ENV_B4", 33},
      {"ENV_B5", 34}, {"ENV_B6", 35},    {"ENV_MONARCH", 37}, {"ENV_PERSONAL", 38}, {"A6", 70}, {"B6_JIS", 88},
      {"A4_ROTATED", 77}, {"A5_ROTATED", 78}, {"JAPANESE_POSTCARD", 43}, {"CUSTOMSIZE", 256}};
  return ids;
}

// Two keywords may share an id: UPPER and ONLYONE are both bin 1.
const std::map<std::string, WORD>& BinIds() {
  static const std::map<std::string, WORD> ids = {
      {"UPPER", 1},   {"ONLYONE", 1},  {"LOWER", 2},     {"MIDDLE", 3},    {"MANUAL", 4},  {"ENVFEED", 5},
      {"ENVMANUAL", 6}, {"AUTO", 7},   {"TRACTOR", 8},   {"SMALLFMT", 9},  {"LARGEFMT", 10}, {"LARGECAPACITY", 11},
      {"CASSETTE", 14}, {"FORMSOURCE", 15}};
  return ids;
}

// The values are DWORD, not WORD as for papers and bins, because media type ids are written to the
// output as DWORD slots.
const std::map<std::string, DWORD>& MediaIds() {
  static const std::map<std::string, DWORD> ids = {
      {"STANDARD", 1}, {"PLAIN", 1}, {"TRANSPARENCY", 2}, {"GLOSSY", 3}};
  return ids;
}

// The counters that start here are incremented before use, so the first id handed out is 257 and
// 256 stays with CUSTOMSIZE.
constexpr WORD kUserBase = 256;

// "PAIR(a, b)" -> a, b.
bool ParsePair(const std::string& text, long* a, long* b) {
  auto open = text.find('('), comma = text.find(','), close = text.find(')');
  if (open == std::string::npos || comma == std::string::npos || close == std::string::npos) return false;
  try {
    *a = std::stol(text.substr(open + 1, comma - open - 1));
    *b = std::stol(text.substr(comma + 1, close - comma - 1));
  } catch (...) {
    // std::stol throws when a part has no digits or does not fit a long. The first value may
    // already be stored by then, so on false the outputs are not guaranteed to be untouched.
    return false;
  }
  return true;
}

// Copies a display name into a fixed slot of `width` characters, cut and
// terminated (the slots of the name capabilities are 64 or 24 characters).
void PutName(void* output, size_t index, size_t width, const std::u16string& name) {
  auto* slot = static_cast<WCHAR*>(output) + index * width;
  // Clearing the whole slot supplies the terminator, since at most width - 1 characters are copied
  // after it: a 24-character slot keeps 23 of the name.
  std::memset(slot, 0, width * sizeof(WCHAR));
  size_t n = name.size() < width - 1 ? name.size() : width - 1;
  std::memcpy(slot, name.data(), n * sizeof(WCHAR));
}

std::u16string NameOf(const GpdOption& option) {
  return option.displayName.empty() ? FromUtf8(option.keyword) : option.displayName;
}

}  // namespace

DWORD GpdDeviceCapabilities(const GpdFile& gpd, WORD capability, void* output) {
  const DWORD kUnanswered = 0xFFFFFFFFu;
  auto feature = [&](GpdStandardFeature f) { return gpd.FindStandardFeature(f); };
  switch (capability) {
    case DC_PAPERS:
    case DC_PAPERNAMES:
    case DC_PAPERSIZE: {
      const GpdFeature* papers = feature(GpdStandardFeature::PaperSize);
      if (!papers) return 0;
      long unitsX = 1200, unitsY = 1200;
      // Without a MasterUnits entry both axes stay at 1200 units per inch.
      if (auto mu = gpd.Keyword("MasterUnits")) ParsePair(*mu, &unitsX, &unitsY);
      // Both values divide the page dimensions below, so zero must not get past this point. The
      // check also covers the id and name queries, which share this case.
      if (unitsX <= 0 || unitsY <= 0) return kUnanswered;
      WORD user = kUserBase;
      for (size_t i = 0; i < papers->options.size(); ++i) {
        const GpdOption& o = papers->options[i];
        if (!output) continue;
        if (capability == DC_PAPERS) {
          auto it = PaperIds().find(o.keyword);
          // Only options missing from the table advance the counter: an unknown size, A4 and
          // another unknown size give 257, 9, 258.
          static_cast<WORD*>(output)[i] = it != PaperIds().end() ? it->second : ++user;
        } else if (capability == DC_PAPERNAMES) {
          PutName(output, i, 64, NameOf(o));
        } else {
          // Tenths of a millimetre from the description's master units.
          long w = 0, h = 0;
          auto dim = o.attributes.find("PageDimensions");
          // An option without dimensions still fills its entry, as 0 by 0, so later entries keep
          // their index.
          if (dim != o.attributes.end()) ParsePair(dim->second, &w, &h);
          auto* pt = static_cast<POINT*>(output) + i;
          // An inch is 254 tenths of a millimetre, and adding half the divisor rounds to nearest.
          // At 1200 units, 9921 becomes (2519934 + 600) / 1200 = 2100, where plain division would
          // give 2099.
          pt->x = LONG((w * 254 + unitsX / 2) / unitsX);
          pt->y = LONG((h * 254 + unitsY / 2) / unitsY);
        }
      }
      return DWORD(papers->options.size());
    }
    case DC_BINS:
    case DC_BINNAMES: {
      const GpdFeature* bins = feature(GpdStandardFeature::InputSlot);
      if (!bins) return 0;
      WORD user = kUserBase;
      for (size_t i = 0; output && i < bins->options.size(); ++i) {
        const GpdOption& o = bins->options[i];
        if (capability == DC_BINS) {
          auto it = BinIds().find(o.keyword);
          static_cast<WORD*>(output)[i] = it != BinIds().end() ? it->second : ++user;
        } else {
          PutName(output, i, 24, NameOf(o));
        }
      }
      return DWORD(bins->options.size());
    }
    case DC_MEDIATYPES:
    case DC_MEDIATYPENAMES: {
      const GpdFeature* media = feature(GpdStandardFeature::MediaType);
      if (!media) return 0;
      DWORD user = kUserBase;
      for (size_t i = 0; output && i < media->options.size(); ++i) {
        const GpdOption& o = media->options[i];
        if (capability == DC_MEDIATYPES) {
          auto it = MediaIds().find(o.keyword);
          static_cast<DWORD*>(output)[i] = it != MediaIds().end() ? it->second : ++user;
        } else {
          PutName(output, i, 64, NameOf(o));
        }
      }
      return DWORD(media->options.size());
    }
    case DC_DUPLEX: {
      const GpdFeature* duplex = feature(GpdStandardFeature::Duplex);
      // A single option leaves nothing to choose, so duplex counts as supported only from two
      // options up.
      return duplex && duplex->options.size() > 1 ? 1 : 0;
    }
    case DC_COLLATE:
      return feature(GpdStandardFeature::Collate) ? 1 : 0;
    case DC_COLORDEVICE: {
      const GpdFeature* color = feature(GpdStandardFeature::ColorMode);
      return color && color->options.size() > 1 ? 1 : 0;
    }
    case DC_ENUMRESOLUTIONS: {
      // Pairs of x and y resolution, from each option's DPI or, without
      // one, from the digits its keyword starts with ("600dpi").
      const GpdFeature* resolution = feature(GpdStandardFeature::Resolution);
      if (!resolution) return 0;
      for (size_t i = 0; output && i < resolution->options.size(); ++i) {
        const GpdOption& o = resolution->options[i];
        long x = 0, y = 0;
        auto dpi = o.attributes.find("DPI");
        // "600dpi" yields 600 for both axes; a keyword that starts with no digits yields 0.
        if (dpi == o.attributes.end() || !ParsePair(dpi->second, &x, &y)) {
          x = std::strtol(o.keyword.c_str(), nullptr, 10);
          y = x;
        }
        // Each option takes two LONGs, but the returned count is of pairs, so the buffer needs
        // twice that many LONGs.
        static_cast<LONG*>(output)[2 * i] = LONG(x);
        static_cast<LONG*>(output)[2 * i + 1] = LONG(y);
      }
      return DWORD(resolution->options.size());
    }
    case DC_ORIENTATION: {
      const GpdFeature* orient = feature(GpdStandardFeature::Orientation);
      if (!orient) return 0;
      // Two separate passes make LANDSCAPE_CC90 win whenever both landscape options exist,
      // whatever their order in the file.
      for (const auto& o : orient->options)
        if (o.keyword == "LANDSCAPE_CC90") return 270;
      for (const auto& o : orient->options)
        if (o.keyword == "LANDSCAPE_CC270") return 90;
      return 0;
    }
    default:
      return kUnanswered;
  }
}

}  // namespace platform
