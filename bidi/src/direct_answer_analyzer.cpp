#include "bidi/direct_answer_analyzer.h"

#include <string>
#include <vector>

#include "bidi/udm_result_analyzer.h"
#include "platform/text.h"

namespace {

using Analyzer = UDMResultAnalyzer;

// The supply each first-item OID asks for, by its colour in "supply-colors".
constexpr struct {
  const char* oid;
  const char16_t* color;
} kSupplyColors[] = {
    {"1.3.6.1.2.1.43.11.1.1.4.1", u"#000000"},
    {"1.3.6.1.2.1.43.11.1.1.4.1.1", u"#00FFFF"},
    {"1.3.6.1.2.1.43.11.1.1.4.1.2", u"#FF00FF"},
    {"1.3.6.1.2.1.43.11.1.1.4.1.3", u"#FFFF00"},
};

// Supply-table columns whose instances a get-next step moves through. The low
// level is written in the short form the generated data map uses for it.
constexpr const char* kSupplyColumns[] = {
    "1.3.6.1.2.1.43.11.1.1.4.1",
    "1.3.6.1.2.1.43.11.1.1.5.1",
    "1.3.6.1.2.1.43.11.1.1.6.1",
    "1.3.6.1.2.1.43.11.1.1.7.1",
    "1.3.6.1.2.1.43.11.1.1.8.1",
    "1.3.6.1.2.1.43.11.1.1.9.1",
    "1.4.1.10.5.1.3",
    "1.3.6.1.4.1.11.2.3.9.4.2.1.4.1.10.5.1.1",
    "1.3.6.1.4.1.11.2.3.9.4.2.1.4.1.10.5.1.4",
    "1.3.6.1.4.1.11.2.3.9.4.2.1.4.1.10.5.1.5",
};

constexpr int kControlTextLines = 6;
constexpr int kSupplyTypeToner = 21;

bool EqualsNoCase(const std::string& a, const std::string& b) {
  return platform::EqualsNoCase(std::u16string(a.begin(), a.end()), std::u16string(b.begin(), b.end()));
}

// Entry position of a comma-separated list; a position past the end gives
// the last entry. A list without a comma is a list of one entry.
std::u16string ListEntry(const std::u16string& list, int position) {
  std::vector<std::u16string> entries = Analyzer::SplitList(list, u",");
  size_t at = position < 0 ? 0 : static_cast<size_t>(position);
  return at < entries.size() ? entries[at] : entries.back();
}

// The answer name with or without the "cfg:" prefix, ignoring case.
bool IsAnswerName(const std::u16string& name, const char16_t* wanted) {
  if (platform::EqualsNoCase(name, wanted)) return true;
  return name.size() > 4 && platform::EqualsNoCase(name.substr(0, 4), u"cfg:") &&
         platform::EqualsNoCase(name.substr(4), wanted);
}

}  // namespace

HRESULT DirectAnswerAnalyzer::AnswerAll(const UdmAnswerMap& answers) {
  HRESULT result = E_FAIL;
  for (const auto& [name, text] : answers) {
    if (platform::EqualsNoCase(name, u"MODEL_NAME")) {
      result = Analyzer::SetItemString(items_, count_, u"MODEL_NAME", text);
      if (FAILED(result)) return result;
    } else if (platform::EqualsNoCase(name, u"supply-colors")) {
      result = AnswerSupply(answers, text);
    } else if (platform::EqualsNoCase(name, u"hrPrinterStatus")) {
      // Both status items take the fixed value 5, whatever the status word.
      Analyzer::SetItemInteger(items_, count_, u"hrPrinterStatus", 5);
      result = Analyzer::SetItemInteger(items_, count_, u"hrDeviceStatus", 5);
    } else if (platform::EqualsNoCase(name, u"ControlText1")) {
      result = AnswerControlText(text);
    }
  }
  return result;
}

HRESULT DirectAnswerAnalyzer::AnswerSupply(const UdmAnswerMap& answers, const std::u16string& colorList) {
  if (items_ == nullptr || count_ < 1) return E_FAIL;
  const char16_t* color = nullptr;
  for (const auto& row : kSupplyColors)
    if (items_[0].oid == row.oid) color = row.color;
  if (color == nullptr) return E_FAIL;
  // A monochrome device lists its one colour without a comma.
  std::vector<std::u16string> entries = Analyzer::SplitList(colorList, u",");
  int position = -1;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i] == color) {
      position = static_cast<int>(i);
      break;
    }
  }
  if (position < 0) return E_FAIL;
  FillSupplyValues(answers, position);
  return AdvanceSupplyOids();
}

HRESULT DirectAnswerAnalyzer::FillSupplyValues(const UdmAnswerMap& answers, int position) {
  std::u16string description, level, lowLevel, maxCapacity;
  for (const auto& [name, text] : answers) {
    if (IsAnswerName(name, u"prtMarkerSuppliesDesc"))
      description = ListEntry(text, position);
    else if (IsAnswerName(name, u"prtMarkerSuppliesLevel"))
      level = ListEntry(text, position);
    else if (IsAnswerName(name, u"prtMarkerSuppliesLowLevel"))
      lowLevel = ListEntry(text, position);
    else if (IsAnswerName(name, u"prtMarkerSuppliesMaxCapacity"))
      maxCapacity = ListEntry(text, position);
  }
  Analyzer::SetItemString(items_, count_, u"prtMarkerSuppliesDesc", description);
  Analyzer::SetItemInteger(items_, count_, u"prtMarkerSuppliesType", kSupplyTypeToner);
  Analyzer::SetItemInteger(items_, count_, u"prtMarkerSuppliesLevel", Analyzer::AnswerInteger(level));
  Analyzer::SetItemInteger(items_, count_, u"prtMarkerSuppliesLowLevel", Analyzer::AnswerInteger(lowLevel));
  return Analyzer::SetItemInteger(items_, count_, u"prtMarkerSuppliesMaxCapacity",
                                  Analyzer::AnswerInteger(maxCapacity));
}

HRESULT DirectAnswerAnalyzer::AdvanceSupplyOids() {
  if (items_ == nullptr) return S_OK;
  for (int i = 0; i < count_; ++i) {
    BidiQueryItem& item = items_[i];
    bool moved = false;
    for (const char* column : kSupplyColumns) {
      const std::string base = column;
      // The column, then instances .1 to .3; each moves on to the next.
      for (int instance = 0; instance < 4 && !moved; ++instance) {
        const std::string oid = instance == 0 ? base : base + "." + std::to_string(instance);
        if (EqualsNoCase(item.oid, oid)) {
          Analyzer::SetItemOid(&item, base + "." + std::to_string(instance + 1));
          moved = true;
        }
      }
      if (moved) break;
    }
  }
  return S_OK;
}

HRESULT DirectAnswerAnalyzer::AnswerControlText(const std::u16string& text) {
  std::vector<std::u16string> lines = Analyzer::SplitList(text, u",");
  // The panel shows six lines; text beyond them has no place.
  if (lines.size() > static_cast<size_t>(kControlTextLines)) lines.resize(kControlTextLines);
  for (std::u16string& line : lines)
    for (char16_t& c : line)
      if (c == u'-') c = u' ';
  HRESULT result = E_FAIL;
  if (!lines[0].empty()) result = Analyzer::SetItemString(items_, count_, u"ControlText1", lines[0]);
  for (size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    std::string key = "ControlText" + std::to_string(i + 1);
    result = Analyzer::SetItemString(items_, count_, std::u16string(key.begin(), key.end()), lines[i]);
  }
  return result;
}
