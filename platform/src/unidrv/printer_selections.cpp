// The printer's own options of a queue: the installable and sticky features
// of its description file, kept in printer data as narrow keyword pairs.
#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/unidrv_driver.h"
#include "win32/spooler.h"

namespace platform {
namespace {

// "Feature\0Option\0...\0" narrow keywords.
constexpr const char16_t* kPrinterFeaturesValue = u"FeatureKeyword";

}  // namespace

bool IsPrinterFeature(const GpdFeature& f) {
  // Values are compared without regard to case, and a missing attribute counts as no match.
  auto is = [&](const char* key, const char* value) {
    auto it = f.attributes.find(key);
    return it != f.attributes.end() && ToLower(FromUtf8(it->second)) == ToLower(FromUtf8(value));
  };
  return is("Installable?", "TRUE") || is("FeatureType", "PRINTER_PROPERTY");
}

GpdSelections ReadPrinterSelections(HANDLE printer, const GpdFile& gpd) {
  GpdSelections selections;
  // Defaults go in first, so each printer feature has an entry even when nothing, or only part, is
  // stored.
  for (const GpdFeature& f : gpd.Features())
    if (IsPrinterFeature(f)) selections[f.keyword] = f.defaultOption;
  DWORD type = 0, need = 0;
  // This first call only asks for the size; if it stays 0, the defaults are the answer.
  GetPrinterDataW(printer, kPrinterFeaturesValue, &type, nullptr, 0, &need);
  if (!need) return selections;
  std::vector<BYTE> data(need);
  if (GetPrinterDataW(printer, kPrinterFeaturesValue, &type, data.data(), need, &need) != ERROR_SUCCESS)
    return selections;
  std::vector<std::string> parts;
  std::string cur;
  for (BYTE b : data) {
    if (b) {
      cur += static_cast<char>(b);
    } else {
      // An empty string marks the end of the list, and anything after it is ignored.
      if (cur.empty()) break;
      parts.push_back(cur);
      cur.clear();
    }
  }
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    const GpdFeature* f = gpd.FindFeature(parts[i]);
    // A stored pair replaces the default only if the description still knows both the feature and
    // the option.
    if (f && f->FindOption(parts[i + 1])) selections[f->keyword] = parts[i + 1];
  }
  return selections;
}

DWORD WritePrinterSelections(HANDLE printer, const GpdFile& gpd, const GpdSelections& selections) {
  std::string data;
  for (const GpdFeature& f : gpd.Features()) {
    auto it = selections.find(f.keyword);
    // Selections for features that are not the printer's own are left out of the stored value.
    if (it == selections.end() || !IsPrinterFeature(f)) continue;
    data += f.keyword;
    data += '\0';
    data += it->second;
    data += '\0';
  }
  // This extra zero forms the empty string at which ReadPrinterSelections stops: one pair is
  // stored as "Feature\0Option\0\0".
  data += '\0';
  return SetPrinterDataW(printer, kPrinterFeaturesValue, REG_BINARY, reinterpret_cast<LPBYTE>(data.data()),
                         static_cast<DWORD>(data.size()));
}

}  // namespace platform
