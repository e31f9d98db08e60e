// The per-item conversions of the result analyzer: device attributes from IPP
// and OID data maps, from WSD answers, and the emulated interpreter table.
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "bidi/udm_converters.h"
#include "bidi/udm_result_analyzer.h"
#include "platform/text.h"

namespace {

using Analyzer = UDMResultAnalyzer;

// What an IPP or OID answer is turned into.
enum class Conversion {
  kModelName,
  kMediaPathType,
  kColorantIndex,
  kProcessBlack,
  kPhd2Model,
  kMaxSpeed,
  kDiskStorage,
  kMemorySize,
  kInterpreter,
  kInputTrays,
  kInteger,
  kPrintQuality,
  kOutputBins,
  kColorThemes,
  kCollate,
  kFinishings,
  kDefaultDuplex,
  kMediaSizes,
  kMediaTypes,
  kString,
  kPasswordType,
  kEdgeToEdge,
};

struct AttributeRow {
  const char16_t* name;
  const char16_t* answer;  // the kept answer read; null: the item's own
  Conversion conversion;
};

// Compared ignoring case, in this order.
constexpr AttributeRow kAttributeRows[] = {
    {u"MODEL_NAME", nullptr, Conversion::kModelName},
    {u"prtMediaPathType2", nullptr, Conversion::kMediaPathType},
    {u"prtMarkerColorantMarkerIndex1", nullptr, Conversion::kColorantIndex},
    {u"PROCESS_BLACK", nullptr, Conversion::kProcessBlack},
    {u"PHD2-MODEL", nullptr, Conversion::kPhd2Model},
    {u"prtMediaPathMaxSpeed", nullptr, Conversion::kMaxSpeed},
    {u"hrDiskStorageMedia2", nullptr, Conversion::kDiskStorage},
    {u"hrMemorySize", u"hrDiskStorageMedia2", Conversion::kMemorySize},
    {u"LANGUAGE-FAMILY", nullptr, Conversion::kInterpreter},
    {u"DESCRIPTION", nullptr, Conversion::kInterpreter},
    {u"VERSION", nullptr, Conversion::kInterpreter},
    {u"prtInputName1", nullptr, Conversion::kInputTrays},
    {u"PRINT_CONTRACT_VERSION_MAJOR", nullptr, Conversion::kInteger},
    {u"PRINT_CONTRACT_VERSION_MINOR", nullptr, Conversion::kInteger},
    {u"PQ_NORMAL_RESOLUTION", u"PrintQuality", Conversion::kPrintQuality},
    {u"PC_OUTBIN1", u"OutputBin", Conversion::kOutputBins},
    {u"PC_RGB_COLOR_THEMES", u"PC_CMYK_COLOR_THEMES", Conversion::kColorThemes},
    {u"COLLATE-ORIGINALS-SUPPORT", u"hrDiskStorageMedia2", Conversion::kCollate},
    {u"PC_CMYK_COLOR_THEMES", nullptr, Conversion::kColorThemes},
    {u"PC_COLOR_SETTINGS", u"PC_CMYK_COLOR_THEMES", Conversion::kColorThemes},
    {u"INK-SETTINGS-ENABLE", u"PC_CMYK_COLOR_THEMES", Conversion::kColorThemes},
    {u"PC_ONE_STAPLE_LEFT", u"FinishingSupported", Conversion::kFinishings},
    {u"PC_DEFAULT_DUPLEX_STANDARD", nullptr, Conversion::kDefaultDuplex},
    {u"PC_PUNCH_REGION", u"PunchRegion", Conversion::kInteger},
    {u"PC_CFold_MaxSheets", nullptr, Conversion::kInteger},
    {u"PC_VFold_MaxSheets", nullptr, Conversion::kInteger},
    {u"PC_MediaSize1", u"PC_MediaSize", Conversion::kMediaSizes},
    {u"PC_MediaType2", u"PC_MediaType", Conversion::kMediaTypes},
    {u"PC_JOB_STORAGE_ENCRYPTION", nullptr, Conversion::kString},
    {u"PC_ENCRYPTION_PASSWORD_TYPE", nullptr, Conversion::kPasswordType},
    {u"TABBED-MEDIA-PRINTING", nullptr, Conversion::kInteger},
    {u"PC_EJA_SUPPORT", nullptr, Conversion::kInteger},
    {u"PC_ENCRYPTION_PASSWORD_MIN_LENGTH", nullptr, Conversion::kInteger},
    {u"PC_ENCRYPTION_PASSWORD_MAX_LENGTH", nullptr, Conversion::kInteger},
    {u"PC_EDGE_TO_EDGE", nullptr, Conversion::kEdgeToEdge},
    {u"PC_MixedOrientationSupport", nullptr, Conversion::kInteger},
};

// The piece of a colour-theme answer that reports each theme key.
constexpr struct {
  const char16_t* piece;
  const char16_t* name;
} kColorThemes[] = {
    {u"rgb-color-themes", u"PC_RGB_COLOR_THEMES"},
    {u"cmyk-color-themes", u"PC_CMYK_COLOR_THEMES"},
    {u"advance-image-control", u"PC_COLOR_SETTINGS"},
    {u"advance-ink-control", u"INK-SETTINGS-ENABLE"},
};

// Instances an SNMP agent answers a get-next on these columns with.
constexpr char kSecondMediaPathOid[] = "1.3.6.1.2.1.43.13.4.1.9.1.2";
constexpr char kSecondColorantOid[] = "1.3.6.1.2.1.43.12.1.1.2.1.2";
constexpr char kSecondStorageOid[] = "1.3.6.1.2.1.25.3.6.1.2.2";
constexpr char kMemorySizeOid[] = "1.3.6.1.2.1.25.2.2";

// The emulated printer-MIB interpreter table.
constexpr char kInterpreterTableOid[] = "1.3.6.1.2.1.43.15.1.1";
constexpr int kInterpreterColumns[] = {2, 5, 3};  // family, description, level
constexpr int kMemorySizeKilobytes = 524288;
constexpr size_t kPhd2ModelChars = 258;

void SetInteger(BidiQueryItem& item, int value) {
  item.value.status = kBidiAnswered;
  item.value.type = kBidiInteger;
  item.value.integer = value;
}

// "prtInputName1" to "prtInputName10", ignoring case.
bool IsInputNameKey(const std::u16string& name) {
  for (int n = 1; n <= 10; ++n) {
    std::string key = "prtInputName" + std::to_string(n);
    if (platform::EqualsNoCase(name, std::u16string(key.begin(), key.end()))) return true;
  }
  return false;
}

bool HasPiece(const std::u16string& answer, std::initializer_list<const char16_t*> keywords) {
  for (const std::u16string& piece : Analyzer::SplitAnswer(answer, u","))
    for (const char16_t* keyword : keywords)
      if (platform::EqualsNoCase(piece, keyword)) return true;
  return false;
}

// A media path speed per hour from the device's pages per minute, held within
// range so that an outsized answer cannot overflow.
int PerHour(int value) {
  int64_t minute = static_cast<int64_t>(value) * 60;
  if (minute > INT32_MAX) return INT32_MAX;
  if (minute < INT32_MIN) return INT32_MIN;
  return static_cast<int>(minute);
}

}  // namespace

bool UDMResultAnalyzer::AnswerColorThemes(BidiQueryItem& item, const std::u16string& answer) {
  for (const std::u16string& piece : SplitAnswer(answer, u",")) {
    for (const auto& theme : kColorThemes) {
      if (platform::EqualsNoCase(piece, theme.piece) && platform::EqualsNoCase(item.attributeName, theme.name)) {
        SetInteger(item, 2);
        return true;
      }
    }
  }
  return false;
}

bool UDMResultAnalyzer::AnswerKestrinItem(BidiQueryItem& item) {
  std::u16string answer;
  bool present = FindAnswer(item.attributeName, answer);
  const std::u16string& name = item.attributeName;
  if (name.find(u"prtInput") != std::u16string::npos) {
    if (!present) return false;
    if (name.find(u"prtInputName") != std::u16string::npos)
      SetItemText(&item, answer);
    else
      SetInteger(item, AnswerInteger(answer));
    return true;
  }
  if (!present) return false;
  if (platform::EqualsNoCase(name, u"VKS_InnerBin")) {
    if (platform::EqualsNoCase(answer, u"Installed")) SetItemText(&item, answer);
    return true;
  }
  if (platform::EqualsNoCase(name, u"VKS_Finisher")) {
    SetItemText(&item, answer);
    return true;
  }
  if (platform::EqualsNoCase(name, u"VKS_MailBox")) {
    if (platform::EqualsNoCase(answer, u"4B")) SetItemText(&item, answer);
    return true;
  }
  return false;
}

bool UDMResultAnalyzer::AnswerItems(BidiQueryItem* items, int count, bool walk) {
  Bind(items, count, walk);
  bool counted = false;
  bool lastInterpreter = false;
  if (items == nullptr) return false;
  for (int i = 0; i < count; ++i) {
    BidiQueryItem& item = items[i];
    if (item.attributeName.empty()) continue;
    const AttributeRow* row = nullptr;
    for (const AttributeRow& r : kAttributeRows) {
      if (platform::EqualsNoCase(item.attributeName, r.name)) {
        row = &r;
        break;
      }
    }
    if (row == nullptr) {
      if (kestrin_ && AnswerKestrinItem(item)) counted = true;
      continue;
    }
    if (row->conversion == Conversion::kInterpreter) {
      lastInterpreter = AnswerInterpreterItem(item);
      if (lastInterpreter) counted = true;
      continue;
    }
    counted = true;
    std::u16string answer;
    if (!FindAnswer(row->answer != nullptr ? std::u16string(row->answer) : item.attributeName, answer)) continue;

    const char* walkOid = nullptr;
    switch (row->conversion) {
      case Conversion::kModelName:
      case Conversion::kString:
        SetItemText(&item, answer);
        break;
      case Conversion::kMediaPathType:
        if (HasPiece(answer, {u"two-sided-long-edge", u"two-sided-short-edge"}) || answer == u"3" || answer == u"4") {
          SetInteger(item, 3);
          walkOid = kSecondMediaPathOid;
        }
        break;
      case Conversion::kColorantIndex:
        if (HasPiece(answer, {u"color"}) || answer == u"3" || answer == u"4") {
          SetInteger(item, 1);
          walkOid = kSecondColorantOid;
        }
        break;
      case Conversion::kProcessBlack:
        if (!answer.empty()) SetInteger(item, HasPiece(answer, {u"auto-monochrome"}) ? 2 : 1);
        break;
      case Conversion::kPhd2Model: {
        // The rebuilt text holds at most 258 characters, its blank included.
        std::u16string model = answer.substr(0, kPhd2ModelChars);
        if (!model.empty() && model.back() != u' ') {
          if (model.size() == kPhd2ModelChars) model.pop_back();
          model += u' ';
        }
        SetItemText(&item, model);
        break;
      }
      case Conversion::kMaxSpeed:
        SetInteger(item, kestrin_ ? AnswerInteger(answer) : PerHour(AnswerInteger(answer)));
        break;
      case Conversion::kDiskStorage:
        if (HasPiece(answer, {u"retentive", u"volatile"}) || platform::EqualsNoCase(answer, u"installed")) {
          SetInteger(item, 3);
          walkOid = kSecondStorageOid;
        }
        break;
      case Conversion::kMemorySize:
        if (HasPiece(answer, {u"retentive", u"volatile"}) || answer == u"524288") {
          SetInteger(item, kMemorySizeKilobytes);
          walkOid = kMemorySizeOid;
        }
        break;
      case Conversion::kInputTrays:
        AnswerInputTrays(items, count, answer);
        if (kestrin_) SetItemText(&item, answer);
        break;
      case Conversion::kInteger:
        SetInteger(item, AnswerInteger(answer));
        break;
      case Conversion::kPrintQuality:
        AnswerPrintQualityModes(items, count, answer);
        break;
      case Conversion::kOutputBins:
        AnswerOutputBins(items, count, answer);
        break;
      case Conversion::kColorThemes:
        AnswerColorThemes(item, answer);
        break;
      case Conversion::kCollate:
        SetInteger(item, HasPiece(answer, {u"retentive", u"volatile"}) ? 1 : 0);
        break;
      case Conversion::kFinishings:
        AnswerFinishings(items, count, answer);
        break;
      case Conversion::kDefaultDuplex:
        if (answer == u"1") SetInteger(item, 2);
        break;
      case Conversion::kMediaSizes:
        AnswerMediaSizes(items, count, answer);
        break;
      case Conversion::kMediaTypes:
        AnswerMediaTypes(items, count, answer);
        break;
      case Conversion::kPasswordType:
        // Any other password type is not one the driver can offer.
        if (platform::EqualsNoCase(answer, u"alphanumeric"))
          SetInteger(item, 1);
        else if (platform::EqualsNoCase(answer, u"numeric"))
          SetInteger(item, 0);
        break;
      case Conversion::kEdgeToEdge:
        SetInteger(item, answer == u"1" ? 2 : 1);
        break;
      case Conversion::kInterpreter:
        break;
    }
    if (walkOid != nullptr && walk_ && item.value.status == kBidiAnswered) SetItemOid(&item, walkOid);
  }
  return counted ? true : lastInterpreter;
}

bool UDMResultAnalyzer::AnswerWsdItems(BidiQueryItem* items, int count, bool walk) {
  Bind(items, count, walk);
  if (items == nullptr) return false;
  bool counted = false;
  bool lastInterpreter = false;
  auto is = [](const std::u16string& name, const char16_t* row) { return platform::EqualsNoCase(name, row); };
  for (int i = 0; i < count; ++i) {
    BidiQueryItem& item = items[i];
    const std::u16string& name = item.attributeName;
    std::u16string answer;
    if (name.empty() || !FindAnswer(name, answer)) continue;
    const char* walkOid = nullptr;
    bool counts = true;
    if (is(name, u"MODEL_NAME")) {
      // A maker prefix before the parenthesised model is dropped.
      size_t open = answer.find(u'(');
      size_t close = answer.rfind(u')');
      if (open != std::u16string::npos && close != std::u16string::npos && close > open)
        SetItemText(&item, answer.substr(open + 1, close - open - 1));
      else
        SetItemText(&item, answer);
    } else if (is(name, u"prtMediaPathType2")) {
      SetInteger(item, AnswerInteger(answer));
      walkOid = kSecondMediaPathOid;
    } else if (is(name, u"TABBED-MEDIA-PRINTING") || is(name, u"PC_EJA_SUPPORT")) {
      SetInteger(item, AnswerInteger(answer));
    } else if (IsInputNameKey(name)) {
      SetItemText(&item, answer);
    } else if (is(name, u"prtMarkerColorantMarkerIndex1")) {
      SetInteger(item, AnswerInteger(answer));
      walkOid = kSecondColorantOid;
    } else if (is(name, u"prtMediaPathMaxSpeed")) {
      SetInteger(item, PerHour(AnswerInteger(answer)));
    } else if (is(name, u"hrDiskStorageMedia2")) {
      SetInteger(item, AnswerInteger(answer));
      walkOid = kSecondStorageOid;
    } else if (is(name, u"hrMemorySize")) {
      SetInteger(item, AnswerInteger(answer));
      walkOid = kMemorySizeOid;
    } else if (is(name, u"LANGUAGE-FAMILY") || is(name, u"DESCRIPTION") || is(name, u"VERSION")) {
      lastInterpreter = AnswerInterpreterItem(item);
      counts = lastInterpreter;
    } else if (IsMediaSizeKey(name) || is(name, u"PC_JOB_STORAGE_ENCRYPTION")) {
      SetItemText(&item, answer);
    } else if (is(name, u"COLLATE-ORIGINALS-SUPPORT")) {
      SetInteger(item, AnswerInteger(answer));
    } else if (IsMediaTypeKey(name)) {
      SetItemText(&item, answer);
    } else {
      SetInteger(item, AnswerInteger(answer));
    }
    if (counts) counted = true;
    if (walkOid != nullptr && walk_) SetItemOid(&item, walkOid);
  }
  return counted ? true : lastInterpreter;
}

void UDMResultAnalyzer::BuildInterpreterTable() {
  struct Row {
    const char16_t* answer;
    const char16_t* defaultLevel;
    const char16_t* description;
    int family;
  };
  static constexpr Row kRows[] = {
      {u"PS-VERSION", u"Version 3010.107", u"POSTSCRIPT", 6},
      {u"PCLXL-VERSION", u"Version 3.0", u"PCLXL", 47},
      {u"PCL-VERSION", u"Version 5.00", u"PCL", 3},
  };
  for (const Row& row : kRows) {
    PdlEntry entry;
    if (!FindAnswer(row.answer, entry.level)) entry.level = row.defaultLevel;
    entry.description = row.description;
    entry.family = row.family;
    interpreters_.push_back(std::move(entry));
  }
}

bool UDMResultAnalyzer::AnswerInterpreterItem(BidiQueryItem& item) {
  if (interpreters_.empty()) BuildInterpreterTable();
  const std::string table = kInterpreterTableOid;
  // Request forms P.c.1, P.c.1.1, P.c.1.2 select rows 1 to 3; P.c.1.3 is the
  // end of the table.
  static constexpr const char* kForms[] = {"1", "1.1", "1.2", "1.3"};
  for (int form = 0; form < 4; ++form) {
    for (int column : kInterpreterColumns) {
      const std::string prefix = table + "." + std::to_string(column) + ".";
      if (item.oid != prefix + kForms[form]) continue;
      if (form == 3) {
        if (walk_) SetItemOid(&item, prefix + "2.4");
        return false;
      }
      const PdlEntry& row = interpreters_[static_cast<size_t>(form)];
      if (column == 2)
        SetInteger(item, row.family);
      else
        SetItemText(&item, column == 3 ? row.level : row.description);
      if (walk_) SetItemOid(&item, prefix + "1." + std::to_string(form + 1));
      return true;
    }
  }
  return true;
}
