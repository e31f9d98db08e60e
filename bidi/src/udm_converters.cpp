#include "bidi/udm_converters.h"

#include <array>
#include <string>
#include <vector>

#include "platform/text.h"

namespace {

using Analyzer = UDMResultAnalyzer;

std::u16string Decimal(int n) {
  std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// PWG self-describing media names to the driver's paper names.
constexpr UdmMediaRow kMediaSizes[] = {
    {u"na_letter_8.5x11in", u"LETTER", u"PC_MediaSize1"},
    {u"na_legal_8.5x14in", u"LEGAL", u"PC_MediaSize2"},
    {u"na_executive_7.25x10.5in", u"EXEC", u"PC_MediaSize3"},
    {u"na_invoice_5.5x8.5in", u"STATEMENT", u"PC_MediaSize4"},
    {u"na_foolscap_8.5x13in", u"8.5X13", u"PC_MediaSize5"},
    {u"na_ledger_11x17in", u"LEDGER", u"PC_MediaSize6"},
    {u"na_arch-b_12x18in", u"12X18", u"PC_MediaSize7"},
    {u"na_index-3x5_3x5in", u"3X5", u"PC_MediaSize8"},
    {u"na_index-4x6_4x6in", u"4X6", u"PC_MediaSize9"},
    {u"na_5x7_5x7in", u"5X7", u"PC_MediaSize10"},
    {u"na_index-5x8_5x8in", u"5X8", u"PC_MediaSize11"},
    {u"iso_a3_297x420mm", u"A3", u"PC_MediaSize12"},
    {u"iso_a4_210x297mm", u"A4", u"PC_MediaSize13"},
    {u"iso_a5_148x210mm", u"A5", u"PC_MediaSize14"},
    {u"iso_a6_105x148mm", u"A6", u"PC_MediaSize15"},
    {u"iso_ra3_305x430mm", u"RA3", u"PC_MediaSize16"},
    {u"iso_sra3_320x450mm", u"SRA3", u"PC_MediaSize17"},
    {u"iso_ra4_215x305mm", u"RA4", u"PC_MediaSize18"},
    {u"iso_sra4_225x320mm", u"SRA4", u"PC_MediaSize19"},
    {u"jis_b4_257x364mm", u"JIS B4", u"PC_MediaSize20"},
    {u"jis_b5_182x257mm", u"JIS B5", u"PC_MediaSize21"},
    {u"jis_b6_128x182mm", u"JIS B6", u"PC_MediaSize22"},
    {u"oe_photo-l_3.5x5in", u"L 9X13CM", u"PC_MediaSize23"},
    {u"om_small-photo_100x150mm", u"10X15 CM", u"PC_MediaSize24"},
    {u"na_oficio_8.5x13.4in", u"OFICIO 216X340MM", u"PC_MediaSize25"},
    {u"om_8k_270x390mm", u"8K 270X390MM", u"PC_MediaSize26"},
    {u"om_16k_195x270mm", u"16K 195X270MM", u"PC_MediaSize27"},
    {u"om_8k_260x368mm", u"8K 260X368MM", u"PC_MediaSize28"},
    {u"om_16k_184x260mm", u"16K 184X260MM", u"PC_MediaSize29"},
    {u"roc_8k_10.75x15.5in", u"ROC8K", u"PC_MediaSize30"},
    {u"roc_16k_7.75x10.75in", u"ROC16K", u"PC_MediaSize31"},
    {u"jpn_hagaki_100x148mm", u"JPOST", u"PC_MediaSize32"},
    {u"jpn_oufuku_148x200mm", u"JPOSTD", u"PC_MediaSize33"},
    {u"na_number-9_3.875x8.875in", u"COM9", u"PC_MediaSize34"},
    {u"na_number-10_4.125x9.5in", u"COM10", u"PC_MediaSize35"},
    {u"na_monarch_3.875x7.5in", u"MONARCH", u"PC_MediaSize36"},
    {u"iso_b5_176x250mm", u"B5 ENV", u"PC_MediaSize37"},
    {u"iso_c5_162x229mm", u"C5", u"PC_MediaSize38"},
    {u"iso_c6_114x162mm", u"C6", u"PC_MediaSize39"},
    {u"iso_dl_110x220mm", u"DL", u"PC_MediaSize40"},
    {u"jpn_chou3_120x235mm", u"JCHOU3", u"PC_MediaSize41"},
    {u"jpn_chou4_90x205mm", u"JCHOU4", u"PC_MediaSize42"},
};

// IPP and maker-defined media keys to the driver's media names. A key keeps
// its first row, so the last two rows (keys that stand earlier) never answer.
constexpr UdmMediaRow kMediaTypes[] = {
    {u"stationery", u"Plain", u"PC_MediaType2"},
    {u"com.jx.verdalis-lite", u"JXVerdalisLite", u"PC_MediaType3"},
    {u"com.jx.VerDALISLite", u"JXVerdalisLite", u"PC_MediaType3"},
    {u"com.jx.matte.intermediateweight", u"JX Matte 90", u"PC_MediaType4"},
    {u"com.jx.matte-90gsm", u"JX Matte 90", u"PC_MediaType4"},
    {u"com.jx.matte.midweight", u"JX Matte 105", u"PC_MediaType5"},
    {u"com.jx.matte-105gsm", u"JX Matte 105", u"PC_MediaType5"},
    {u"com.jx.matte.heavyweight", u"JX Matte 120", u"PC_MediaType6"},
    {u"com.jx.matte-120gsm", u"JX Matte 120", u"PC_MediaType6"},
    {u"com.jx.matte-premium.heavyweight", u"JXPremMatte", u"PC_MediaType7"},
    {u"com.jx.premium-presentation-matte", u"JXPremMatte", u"PC_MediaType7"},
    {u"com.jx.matte-brochure.extraheavyweight", u"JX Matte 160", u"PC_MediaType8"},
    {u"com.jx.matte-160gsm", u"JX Matte 160", u"PC_MediaType8"},
    {u"com.jx.matte-brochure.cardstock", u"matteBrochure", u"PC_MediaType9"},
    {u"com.jx.brochure-matte", u"matteBrochure", u"PC_MediaType9"},
    {u"com.jx.glossy-brochure.extraheavyweight", u"JX Glossy 160", u"PC_MediaType10"},
    {u"com.jx.glossy-160gsm", u"JX Glossy 160", u"PC_MediaType10"},
    {u"com.jx.glossy-brochure2.cardstock", u"glossyBrochure", u"PC_MediaType11"},
    {u"com.jx.brochure-glossy", u"glossyBrochure", u"PC_MediaType11"},
    {u"com.jx.premium-plus-photo", u"JXPremPlusPhoto", u"PC_MediaType12"},
    {u"com.jx.advanced-photo", u"JXAdvancedPhoto", u"PC_MediaType13"},
    {u"com.jx.everyday-photo", u"JXEverydayPhotoMatte", u"PC_MediaType14"},
    {u"com.jx.matte-cover.cardstock", u"JXCoverMatte", u"PC_MediaType15"},
    {u"com.jx.matte-200gsm", u"JXCoverMatte", u"PC_MediaType15"},
    {u"com.jx.soft-gloss.heavyweight", u"JX Soft Gloss 120", u"PC_MediaType16"},
    {u"com.jx.soft-gloss-120gsm", u"JX Soft Gloss 120", u"PC_MediaType16"},
    {u"com.jx.glossy-brochure.heavyweight", u"JX Glossy 130", u"PC_MediaType17"},
    {u"com.jx.glossy-130gsm", u"JX Glossy 130", u"PC_MediaType17"},
    {u"com.jx.glossy-brochure.cardstock", u"JX Glossy 220", u"PC_MediaType18"},
    {u"com.jx.glossy-220gsm", u"JX Glossy 220", u"PC_MediaType18"},
    {u"stationery-lightweight", u"Light", u"PC_MediaType19"},
    {u"com.jx.intermediateweight", u"Intermediate", u"PC_MediaType20"},
    {u"com.jx.intermediate", u"Intermediate", u"PC_MediaType20"},
    {u"com.jx.midweight", u"Mid Weight", u"PC_MediaType21"},
    {u"stationery-heavyweight", u"Heavy", u"PC_MediaType22"},
    {u"com.jx.extra-heavy", u"Extra Heavy", u"PC_MediaType23"},
    {u"Cardstock", u"Card Stock", u"PC_MediaType24"},
    {u"cardstock", u"Card Stock", u"PC_MediaType24"},
    {u"com.jx.glossy.midweight", u"Gloss", u"PC_MediaType25"},
    {u"com.jx.midweight-glossy", u"Gloss", u"PC_MediaType25"},
    {u"com.jx.glossy.heavyweight", u"Heavy Gloss", u"PC_MediaType26"},
    {u"com.jx.heavy-glossy", u"Heavy Gloss", u"PC_MediaType26"},
    {u"com.jx.glossy.extraheavyweight", u"Extra Heavy Gloss", u"PC_MediaType27"},
    {u"com.jx.extra-heavy-gloss", u"Extra Heavy Gloss", u"PC_MediaType27"},
    {u"com.jx.glossy.cardstock", u"Card Glossy", u"PC_MediaType28"},
    {u"com.jx.cardstock-glossy", u"Card Glossy", u"PC_MediaType28"},
    {u"Transparency", u"Transparency", u"PC_MediaType29"},
    {u"transparency", u"Transparency", u"PC_MediaType29"},
    {u"Labels", u"Labels", u"PC_MediaType30"},
    {u"labels", u"Labels", u"PC_MediaType30"},
    {u"stationery-letterhead", u"Letterhead", u"PC_MediaType31"},
    {u"Envelope", u"Envelope", u"PC_MediaType32"},
    {u"envelope", u"Envelope", u"PC_MediaType32"},
    {u"envelope-heavyweight", u"Heavy Envelope", u"PC_MediaType33"},
    {u"stationery-preprinted", u"Preprinted", u"PC_MediaType34"},
    {u"stationery-prepunched", u"Prepunched", u"PC_MediaType35"},
    {u"stationery-colored", u"Color", u"PC_MediaType36"},
    {u"com.jx.lightbond", u"LightBond", u"PC_MediaType37"},
    {u"stationery-bond", u"Bond", u"PC_MediaType38"},
    {u"com.jx.recycled", u"Recycled", u"PC_MediaType39"},
    {u"com.jx.paperboard", u"Paperboard", u"PC_MediaType40"},
    {u"com.jx.heavypaperboard", u"HeavyPaperboard", u"PC_MediaType41"},
    {u"com.jx.lightpaperboard", u"LightPaperboard", u"PC_MediaType42"},
    {u"com.jx.rough", u"Rough", u"PC_MediaType43"},
    {u"com.jx.lightrough", u"LightRough", u"PC_MediaType44"},
    {u"com.jx.heavyrough", u"Heavy Rough", u"PC_MediaType45"},
    {u"com.jx.heavy-rough", u"Heavy Rough", u"PC_MediaType45"},
    {u"stationery-fine", u"Vellum", u"PC_MediaType46"},
    {u"tab-stock", u"Tab", u"PC_MediaType47"},
    {u"com.jx.opaque-film", u"Gloss Film", u"PC_MediaType48"},
    {u"com.jx.film-opaque", u"Gloss Film", u"PC_MediaType48"},
    {u"com.jx-trifold-brochure-glossy-150gsm", u"JX Tri Glossy 160", u"PC_MediaType49"},
    {u"com.jx-trifold-brochure-glossy-180gsm", u"JX Tri Glossy 180", u"PC_MediaType52"},
    {u"stationery-lightweight", u"Plain Paper Light/Recycled", u"PC_MediaType50"},
    {u"stationery-heavyweight", u"thickPlain", u"PC_MediaType51"},
};

// IPP finishing values (13 to 96) that answer a capability key.
struct FinishingValue {
  int value;
  UdmFinishingRow row;
};
constexpr FinishingValue kFinishingValues[] = {
    {13, {u"PC_FOLD_AND_STITCH", 2}},     {20, {u"PC_ONE_STAPLE_LEFT", 2}},
    {22, {u"PC_ONE_STAPLE_RIGHT", 2}},    {28, {u"PC_TWO_STAPLE_LEFT", 2}},
    {29, {u"PC_TWO_STAPLE_TOP", 2}},      {30, {u"PC_TWO_STAPLE_RIGHT", 2}},
    {31, {u"PC_TWO_STAPLE_BOTTOM", 2}},   {32, {u"PC_THREE_STAPLE_LEFT", 2}},
    {33, {u"PC_THREE_STAPLE_TOP", 2}},    {34, {u"PC_THREE_STAPLE_RIGHT", 2}},
    {35, {u"PC_THREE_STAPLE_BOTTOM", 2}}, {74, {u"PC_TWO_HOLES_LEFT", 2}},
    {75, {u"PC_TWO_HOLES_TOP", 2}},       {76, {u"PC_TWO_HOLES_RIGHT", 2}},
    {77, {u"PC_TWO_HOLES_BOTTOM", 2}},    {78, {u"PC_THREE_HOLES_LEFT", 2}},
    {79, {u"PC_THREE_HOLES_TOP", 2}},     {80, {u"PC_THREE_HOLES_RIGHT", 2}},
    {81, {u"PC_THREE_HOLES_BOTTOM", 2}},  {82, {u"PC_FOUR_HOLES_LEFT", 2}},
    {83, {u"PC_FOUR_HOLES_TOP", 2}},      {84, {u"PC_FOUR_HOLES_RIGHT", 2}},
    {85, {u"PC_FOUR_HOLES_BOTTOM", 2}},   {93, {u"PC_VFold_MaxSheets", -1}},
    {96, {u"PC_CFold_MaxSheets", -1}},
};

constexpr size_t kFinishingPositions = udm_tables::kLastFinishing - udm_tables::kFirstFinishing + 1;

// The finishing table, indexed by the value minus 13.
constexpr std::array<UdmFinishingRow, kFinishingPositions> kFinishings = [] {
  std::array<UdmFinishingRow, kFinishingPositions> table{};
  for (auto& row : table) row = {nullptr, 0};
  for (const FinishingValue& v : kFinishingValues)
    table[static_cast<size_t>(v.value - udm_tables::kFirstFinishing)] = v.row;
  return table;
}();

constexpr struct {
  const char16_t* name;
  int number;
} kTrayNumbers[] = {
    {u"Tray 1", 1},   {u"Tray 2", 2},   {u"Tray 3", 3},   {u"Envelope Feeder", 4}, {u"Tray 4", 5},
    {u"Tray 5", 6},   {u"Tray 6", 7},   {u"Tray 7", 8},   {u"Tray 8", 9},          {u"Tray 9", 10},
    {u"Tray 10", 11}, {u"Tray 11", 12}, {u"Tray 12", 13}, {u"Tray 13", 14},        {u"Tray 14", 15},
};

constexpr struct {
  const char16_t* word;
  int code;
} kTrayTypes[] = {
    {u"other", 1},
    {u"InputTypeUnknown", 2},
    {u"auto", 2},
    {u"sheetFeedAutoRemovableTray", 3},
    {u"removableBin", 3},
    {u"sheetFeedAutoNonRemovableTray", 4},
    {u"unRemovableBin", 4},
    {u"sheetFeedAutoNonRemovable", 4},
    {u"SheetFeedManual", 5},
    {u"ContinuousRoll", 6},
    {u"ContinuousFanFold", 7},
};

constexpr struct {
  int type;
  const char16_t* mode;
} kPrintQualityModes[] = {
    {3, u"DRAFT"}, {4, u"NORMAL"}, {5, u"BEST"}, {10, u"MAX"}, {11, u"ECONOMODE"},
    {21, u"CUSTOM1"}, {22, u"CUSTOM2"}, {23, u"CUSTOM3"},
};

constexpr struct {
  int dotsPerInch;
  int level;
} kResolutionLevels[] = {{150, 1}, {300, 2}, {600, 3}, {1200, 4}};

// Members of a print-quality set and the key suffix each answers, in the
// order they are written.
constexpr struct {
  const char16_t* member;
  const char16_t* suffix;
} kPrintQualityKeys[] = {
    {u"optimal-resolution", u"_RESOLUTION"},
    {u"imaging-technology", u"_IMAGING_TECH"},
    {u"display-string", u"_DISPLAY_TAG"},
    {u"pq-mode", u"_PQMODE"},
};

// The members of a tray set; only type, maximum capacity and name are used.
struct TraySet {
  std::u16string type, mediaFeed, mediaCrossFeed, maxCapacity, level, status, name;
  std::u16string* Member(const std::u16string& member) {
    if (member == u"type") return &type;
    if (member == u"mediafeed") return &mediaFeed;
    if (member == u"mediaxfeed") return &mediaCrossFeed;
    if (member == u"maxcapacity") return &maxCapacity;
    if (member == u"level") return &level;
    if (member == u"status") return &status;
    if (member == u"name") return &name;
    return nullptr;
  }
};

// The set texts of a tray collection, cut at the set markers.
std::vector<std::u16string> CutTraySets(std::u16string text) {
  static const std::u16string kStart = u"IPP_Set_Start";
  static const std::u16string kEnd = u"IPP_Set_End";
  std::vector<std::u16string> sets;
  bool marker = false;
  for (const std::u16string* m : {&kStart, &kEnd}) {
    for (size_t at = text.find(*m); at != std::u16string::npos; at = text.find(*m)) {
      marker = true;
      sets.push_back(text.substr(0, at));
      text.erase(0, at + m->size());
    }
  }
  if (!marker)
    sets.push_back(std::move(text));
  else if (sets.back().empty() && !text.empty())
    sets.push_back(std::move(text));
  return sets;
}

// Member name, value, member name, value ... of one set text. A member
// written last without a comma after its value still keeps that value.
TraySet ReadTraySet(std::u16string text) {
  TraySet set;
  for (size_t comma = text.find(u','); comma != std::u16string::npos; comma = text.find(u',')) {
    std::u16string* member = set.Member(text.substr(0, comma));
    if (member == nullptr) {
      text.erase(0, comma + 1);
      continue;
    }
    int position = static_cast<int>(comma);
    Analyzer::TakeValueAfterName(position, u",", text, *member);
    if (position < 0) break;
    text.erase(0, static_cast<size_t>(position) + 1);
  }
  return set;
}

std::u16string MediaPiece(const UdmMediaRow* rows, size_t count, const std::u16string& media,
                          const char16_t** key) {
  for (size_t i = 0; i < count; ++i) {
    if (media == rows[i].media) {
      *key = rows[i].key;
      return rows[i].driverName;
    }
  }
  *key = nullptr;
  return {};
}

int MemberInteger(const IppMemberMap& members, const char16_t* name, bool& present) {
  auto it = members.find(name);
  present = it != members.end();
  return present ? Analyzer::AnswerInteger(it->second) : 0;
}

}  // namespace

namespace udm_tables {

const UdmMediaRow* MediaSizes(size_t& count) {
  count = std::size(kMediaSizes);
  return kMediaSizes;
}

const UdmMediaRow* MediaTypes(size_t& count) {
  count = std::size(kMediaTypes);
  return kMediaTypes;
}

const UdmFinishingRow* Finishings(size_t& count) {
  count = kFinishings.size();
  return kFinishings.data();
}

int TrayNumber(const std::u16string& trayName) {
  for (const auto& row : kTrayNumbers)
    if (platform::EqualsNoCase(trayName, row.name)) return row.number;
  return 0;
}

int TrayTypeCode(const std::u16string& typeWord) {
  for (const auto& row : kTrayTypes)
    if (platform::EqualsNoCase(typeWord, row.word)) return row.code;
  return 0;
}

const char16_t* PrintQualityMode(int type) {
  for (const auto& row : kPrintQualityModes)
    if (row.type == type) return row.mode;
  return nullptr;
}

}  // namespace udm_tables

HRESULT AnswerInputTrays(BidiQueryItem* items, int count, const std::u16string& trayText) {
  HRESULT result = S_OK;
  for (const std::u16string& setText : CutTraySets(trayText)) {
    TraySet set = ReadTraySet(setText);
    if (set.name.empty()) continue;
    int n = udm_tables::TrayNumber(set.name);
    if (n == 0) continue;
    const std::u16string number = Decimal(n);
    Analyzer::SetItemString(items, count, u"prtInputName" + number, set.name);
    Analyzer::SetItemString(items, count, u"prtInputDescription" + number, set.name);
    result = Analyzer::SetItemInteger(items, count, u"prtInputMaxCapacity" + number,
                                      Analyzer::AnswerInteger(set.maxCapacity));
    if (int code = udm_tables::TrayTypeCode(set.type); code != 0)
      Analyzer::SetItemInteger(items, count, u"prtInputType" + number, code);
  }
  return result;
}

void AnswerMediaSizes(BidiQueryItem* items, int count, const std::u16string& listAnswer) {
  if (items == nullptr || count < 1) return;
  for (const std::u16string& piece : Analyzer::SplitAnswer(listAnswer, u",")) AnswerMediaSize(items, count, piece);
}

void AnswerMediaSize(BidiQueryItem* items, int count, const std::u16string& mediaName) {
  const char16_t* key = nullptr;
  std::u16string driverName = MediaPiece(kMediaSizes, std::size(kMediaSizes), mediaName, &key);
  if (key != nullptr) Analyzer::SetItemString(items, count, key, driverName);
}

void AnswerMediaTypes(BidiQueryItem* items, int count, const std::u16string& listAnswer) {
  if (items == nullptr || count < 1) return;
  for (const std::u16string& piece : Analyzer::SplitList(listAnswer, u",")) AnswerMediaType(items, count, piece);
}

void AnswerMediaType(BidiQueryItem* items, int count, const std::u16string& mediaKey) {
  const char16_t* key = nullptr;
  std::u16string driverName = MediaPiece(kMediaTypes, std::size(kMediaTypes), mediaKey, &key);
  if (key != nullptr) Analyzer::SetItemString(items, count, key, driverName);
}

bool IsMediaSizeKey(const std::u16string& name) {
  for (int n = 1; n <= 42; ++n)
    if (name == u"PC_MediaSize" + Decimal(n)) return true;
  return false;
}

bool IsMediaTypeKey(const std::u16string& name) {
  for (int n = 2; n <= 52; ++n)
    if (name == u"PC_MediaType" + Decimal(n)) return true;
  return false;
}

HRESULT AnswerOutputBins(BidiQueryItem* items, int count, const std::u16string& collectionAnswer) {
  static const std::vector<std::u16string> kMembers = {u"name", u"page-delivery", u"mode", u"physical-fold-unit"};
  HRESULT result = S_OK;
  int bin = 1;
  for (const IppMemberMap& members : Analyzer::ParseIppCollection(collectionAnswer, kMembers)) {
    int before = bin;
    HRESULT written = AnswerOutputBin(items, count, members, bin);
    if (bin != before) result = written;
  }
  return result;
}

HRESULT AnswerOutputBin(BidiQueryItem* items, int count, const IppMemberMap& members, int& binCounter) {
  bool present = false;
  int name = MemberInteger(members, u"name", present);
  if (!present || name < 2 || name > 15) return S_OK;
  const std::u16string key = u"PC_OUTBIN" + Decimal(binCounter);
  HRESULT result = Analyzer::SetItemInteger(items, count, key, name);
  int orientation = MemberInteger(members, u"page-delivery", present);
  if (present) result = Analyzer::SetItemInteger(items, count, key + u"_ORIENTATION", orientation);
  int mode = MemberInteger(members, u"mode", present);
  if (present) result = Analyzer::SetItemInteger(items, count, key + u"_OPMODE", mode);
  int fold = MemberInteger(members, u"physical-fold-unit", present);
  if (present) result = Analyzer::SetItemInteger(items, count, key + u"_FOLDSUPPORTED", fold == 1 ? 2 : 1);
  ++binCounter;
  return result;
}

void AnswerFinishings(BidiQueryItem* items, int count, const std::u16string& listAnswer) {
  if (items == nullptr || count < 1) return;
  for (const std::u16string& piece : Analyzer::SplitAnswer(listAnswer, u",")) {
    int value = Analyzer::AnswerInteger(piece);
    if (value >= udm_tables::kFirstFinishing && value <= udm_tables::kLastFinishing)
      AnswerFinishing(items, count, value - udm_tables::kFirstFinishing);
  }
}

void AnswerFinishing(BidiQueryItem* items, int count, int index) {
  if (index < 0 || static_cast<size_t>(index) >= kFinishings.size()) return;
  const UdmFinishingRow& row = kFinishings[static_cast<size_t>(index)];
  if (row.key != nullptr) Analyzer::SetItemInteger(items, count, row.key, row.answer);
}

HRESULT AnswerPrintQualityModes(BidiQueryItem* items, int count, const std::u16string& collectionAnswer) {
  static const std::vector<std::u16string> kMembers = {u"type", u"optimal-resolution", u"imaging-technology",
                                                        u"display-string", u"pq-mode"};
  HRESULT result = S_OK;
  for (const IppMemberMap& members : Analyzer::ParseIppCollection(collectionAnswer, kMembers))
    result = AnswerPrintQualityMode(items, count, members);
  return result;
}

HRESULT AnswerPrintQualityMode(BidiQueryItem* items, int count, const IppMemberMap& members) {
  bool present = false;
  int type = MemberInteger(members, u"type", present);
  const char16_t* mode = present ? udm_tables::PrintQualityMode(type) : nullptr;
  if (mode == nullptr) return S_OK;
  HRESULT result = S_OK;
  for (const auto& key : kPrintQualityKeys) {
    int value = MemberInteger(members, key.member, present);
    if (!present) continue;
    if (std::u16string(key.member) == u"optimal-resolution") value = ResolutionToLevel(value);
    result = Analyzer::SetItemInteger(items, count, u"PQ_" + std::u16string(mode) + key.suffix, value);
  }
  return result;
}

int ResolutionToLevel(int dotsPerInch) {
  for (const auto& row : kResolutionLevels)
    if (row.dotsPerInch == dotsPerInch) return row.level;
  return 3;
}
