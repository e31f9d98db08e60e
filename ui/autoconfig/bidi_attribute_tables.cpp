// The attribute tables as constant data. The object identifiers are what the
// devices answer to: they stay exactly as the devices know them.
#include "ui/autoconfig/bidi_attribute_tables.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "platform/text.h"

namespace {

using Rows = BidiAttributeTableRows;
using Oid = std::vector<uint16_t>;

// The maker's enterprise subtree.
const Oid kE = {1, 3, 6, 1, 4, 1, 11, 2, 3, 9, 4, 2, 1};
const Oid kDeviceDescr = {1, 3, 6, 1, 2, 1, 25, 3, 2, 1, 3, 1};
const Oid kDiskStorageMedia = {1, 3, 6, 1, 2, 1, 25, 3, 6, 1, 2};
const Oid kMemorySize = {1, 3, 6, 1, 2, 1, 25, 2, 2, 0};
const Oid kInputTable = {1, 3, 6, 1, 2, 1, 43, 8, 2, 1};
const Oid kOutputName = {1, 3, 6, 1, 2, 1, 43, 9, 2, 1, 7, 1};
const Oid kConsoleLocalization = {1, 3, 6, 1, 2, 1, 43, 5, 1, 1, 10, 1};
const Oid kMediaPathType2 = {1, 3, 6, 1, 2, 1, 43, 13, 4, 1, 9, 1, 2};

// The names of the numbered runs live as long as the tables.
const char16_t* Name(const std::u16string& text) {
  static std::vector<std::u16string*> names;
  for (const std::u16string* n : names)
    if (*n == text) return n->c_str();
  names.push_back(new std::u16string(text));
  return names.back()->c_str();
}

std::u16string Num(int n) { return platform::FromUtf8(std::to_string(n)); }

BidiAttributeEntry Row(const char16_t* name, const Oid& prefix, std::initializer_list<uint16_t> rest = {}) {
  BidiAttributeEntry e{};
  e.name = name;
  int i = 0;
  for (uint16_t c : prefix) e.oid[i++] = c;
  for (uint16_t c : rest) e.oid[i++] = c;
  e.length = i;
  return e;
}

BidiAttributeEntry E(const char16_t* name, std::initializer_list<uint16_t> rest) { return Row(name, kE, rest); }

// name(n) for n = first..last, each with its OID.
template <typename F>
void Run(Rows& rows, int first, int last, F make) {
  for (int n = first; n <= last; ++n) rows.push_back(make(n));
}

const char16_t* Numbered(const char16_t* prefix, int n, const char16_t* suffix = u"") {
  return Name(std::u16string(prefix) + Num(n) + suffix);
}

void InputRun(Rows& rows, const char16_t* prefix, uint16_t column, int count) {
  for (int n = 1; n <= count; ++n) {
    // The sixteenth row of each run asks input 26.
    const uint16_t index = uint16_t(n == 16 ? 26 : n);
    rows.push_back(Row(Numbered(prefix, n), kInputTable, {column, 1, index}));
  }
}

// prtInputName/prtInputType of the print-contract table: 1 to 10, then 16.
void ContractInputRun(Rows& rows, const char16_t* prefix, uint16_t column) {
  for (int n = 1; n <= 10; ++n) rows.push_back(Row(Numbered(prefix, n), kInputTable, {column, 1, uint16_t(n)}));
  rows.push_back(Row(Numbered(prefix, 16), kInputTable, {column, 1, 26}));
}

const BidiAttributeEntry& Find(const Rows& rows, std::u16string_view name) {
  for (const BidiAttributeEntry& e : rows)
    if (name == e.name) return e;
  static const BidiAttributeEntry none{};
  return none;
}

const char16_t* const kQualityModes[] = {u"DRAFT", u"NORMAL", u"BEST", u"MAX", u"ECONOMODE"};

void QualityRun(Rows& rows, const char16_t* suffix, uint16_t field) {
  for (int k = 1; k <= 5; ++k)
    rows.push_back(E(Name(u"PQ_" + std::u16string(kQualityModes[k - 1]) + suffix), {3, 3, 1, 46, uint16_t(k), field, 0}));
}

const uint16_t kMediaSizeCodes[42] = {2,  3,  1,  15,  10, 11, 120, 78, 74, 122, 75,  27,  26, 25,
                                      24, 39, 38, 36,  37, 46, 45,  44, 121, 118, 340, 33, 34, 35,
                                      89, 19, 17, 71,  72, 102, 81, 80, 100, 91, 92,  90,  110, 111};

const char16_t* const kSides[] = {u"LEFT", u"RIGHT", u"TOP", u"BOTTOM"};

Rows BuildMaster() {
  Rows r;
  r.push_back(Row(u"MODEL_NAME", kDeviceDescr));
  r.push_back(Row(u"MODEL_NAME", {1, 3, 6, 1, 4, 1, 1602, 1, 13, 1, 1, 5, 1}));
  r.push_back(E(u"SERIAL_NUMBER", {1, 3, 3, 0}));
  r.push_back(Row(u"prtMediaPathType2", kMediaPathType2));
  r.push_back(E(u"HOST-APPLICATION-AVAILABLE-MEMORY", {1, 2, 59, 0}));
  r.push_back(E(u"RPLX_MODE", {2, 4, 1, 1, 0}));
  r.push_back(E(u"PRINT_ENGINE_REVISION", {4, 1, 2, 26, 0}));
  r.push_back(E(u"HELD-JOB-ENABLE", {1, 6, 7, 2, 4, 0}));
  Run(r, 1, 15, [](int n) {
    return Row(Numbered(u"FINISHER_NAME", n), {1, 3, 6, 1, 4, 1, 1602, 1, 5, 5, 1, 2, 1, 3, 1, uint16_t(n)});
  });
  Run(r, 1, 15, [](int n) {
    return Row(Numbered(u"FINISHER_NAME_S", n), {1, 3, 6, 1, 4, 1, 2385, 1, 1, 3, 2, 1, 1, uint16_t(n)});
  });
  Run(r, 2, 4, [](int n) { return Row(Numbered(u"hrDiskStorageMedia", n), kDiskStorageMedia, {uint16_t(n)}); });
  r.push_back(Row(u"hrMemorySize", kMemorySize));
  Run(r, 1, 6, [](int n) { return E(Numbered(u"PHD", n, u"-MODEL"), {1, 4, 5, uint16_t(n), 1, 0}); });
  Run(r, 1, 6, [](int n) { return E(Numbered(u"PHD", n, u"-TYPE"), {1, 4, 5, uint16_t(n), 3, 0}); });
  Run(r, 2, 3, [](int n) { return E(Numbered(u"PHD", n, u"-NUMBER-OF-OPTIONS"), {1, 4, 5, uint16_t(n), 5, 0}); });
  Run(r, 1, 6, [](int m) { return E(Numbered(u"PHD2-OPTIONS-MODEL-", m), {1, 4, 5, 2, 6, uint16_t(m), 0}); });
  Run(r, 1, 6, [](int m) { return E(Numbered(u"PHD3-OPTIONS-MODEL-", m), {1, 4, 5, 3, 6, uint16_t(m), 0}); });
  Run(r, 1, 6, [](int n) { return E(Numbered(u"PHD", n, u"-DEVICE-MEMORY"), {4, 1, 7, 3, uint16_t(n), 4, 0}); });
  const std::pair<const char16_t*, uint16_t> trays[] = {{u"-INSTALLED", 16},   {u"-MEDIA-SIZE-LOADED", 1},
                                                        {u"-MEDIA-VENDOR", 14}, {u"-MEDIA-NAME", 4},
                                                        {u"-MEDIA-TYPE", 6},    {u"-CUSTOM-MEDIA-WIDTH", 10}};
  // Plain pairs rather than structured bindings: a lambda capturing a
  // binding is C++20 that not every compiler the tree is built with takes.
  for (const auto& tray : trays)
    Run(r, 1, 3, [&](int n) {
      return E(Numbered(u"TRAY", n, tray.first), {4, 1, 3, 3, uint16_t(n), tray.second, 0});
    });
  Run(r, 13, 45, [](int n) { return E(Numbered(u"MEDIA", n, u"-NAME"), {4, 1, 8, 3, uint16_t(n), 1, 0}); });
  InputRun(r, u"prtInputMaxCapacity", 9, 16);
  InputRun(r, u"prtInputModel", 15, 16);
  InputRun(r, u"prtInputName", 13, 16);
  InputRun(r, u"prtInputDescription", 13, 16);  // column 13 as well, as the devices are asked
  InputRun(r, u"prtInputType", 2, 16);
  Run(r, 1, 14, [](int n) { return Row(Numbered(u"prtOutputName", n), kOutputName, {uint16_t(n)}); });
  r.push_back(Row(u"prtConsoleLocalization", kConsoleLocalization));
  r.push_back(E(u"MEDIA-NAMES-AVAILABLE", {4, 1, 8, 1, 1, 0}));
  r.push_back(E(u"MEDIA-NAMES-ENABLED", {4, 1, 8, 1, 3, 0}));
  r.push_back(E(u"COLLATE-ORIGINALS-SUPPORT", {1, 2, 42, 0}));
  r.push_back(E(u"DEFAULT-DUPLEX-MODE", {4, 1, 1, 4, 0}));
  r.push_back(E(u"CAC-GROUP-NAME-SUPPORT", {1, 23, 1, 1, 0}));
  Run(r, 1, 6, [](int n) { return E(Numbered(u"PHD", n, u"-CAPACITY"), {1, 4, 5, uint16_t(n), 4, 0}); });
  r.push_back(E(u"TABBED-MEDIA-PRINTING", {1, 2, 146, 0}));
  return r;
}

Rows BuildContract() {
  const Rows& master = BidiAttributeTable();
  Rows r;
  r.push_back(Row(u"MODEL_NAME", kDeviceDescr));
  for (const char16_t* name : {u"SERIAL_NUMBER", u"prtMediaPathType2", u"HOST-APPLICATION-AVAILABLE-MEMORY",
                               u"RPLX_MODE", u"PRINT_ENGINE_REVISION", u"HELD-JOB-ENABLE"})
    r.push_back(Find(master, name));
  r.push_back(Row(u"hrDiskStorageMedia2", kDiskStorageMedia, {2}));
  r.push_back(Row(u"hrMemorySize", kMemorySize));
  r.push_back(E(u"INK-SETTINGS-ENABLE", {3, 3, 1, 47, 4, 0}));
  ContractInputRun(r, u"prtInputName", 13);
  ContractInputRun(r, u"prtInputType", 2);
  r.push_back(Row(u"prtConsoleLocalization", kConsoleLocalization));
  for (const char16_t* name : {u"COLLATE-ORIGINALS-SUPPORT", u"DEFAULT-DUPLEX-MODE", u"CAC-GROUP-NAME-SUPPORT",
                               u"MEDIA-NAMES-AVAILABLE", u"MEDIA-NAMES-ENABLED"})
    r.push_back(Find(master, name));
  Run(r, 13, 45, [](int n) { return E(Numbered(u"MEDIA", n, u"-NAME"), {4, 1, 8, 3, uint16_t(n), 1, 0}); });
  r.push_back(E(u"PRINT_CONTRACT_VERSION_MAJOR", {4, 1, 1, 41, 0}));
  r.push_back(E(u"PRINT_CONTRACT_VERSION_MINOR", {4, 1, 1, 42, 0}));
  QualityRun(r, u"_RESOLUTION", 1);
  QualityRun(r, u"_IMAGING_TECH", 2);
  QualityRun(r, u"_DISPLAY_TAG", 3);
  r.push_back(E(u"PROCESS_BLACK", {3, 3, 1, 49, 0}));
  r.push_back(E(u"PC_RGB_COLOR_THEMES", {3, 3, 1, 47, 1, 0}));
  r.push_back(E(u"PC_CMYK_COLOR_THEMES", {3, 3, 1, 47, 2, 0}));
  r.push_back(E(u"PC_DEFAULT_DUPLEX_STANDARD", {4, 1, 1, 43, 0}));
  const std::pair<const char16_t*, uint16_t> bins[] = {
      {u"", 13}, {u"_ORIENTATION", 14}, {u"_OPMODE", 15}, {u"_FOLDSUPPORTED", 17}};
  for (const auto& bin : bins)
    Run(r, 1, 10, [&](int n) {
      return E(Numbered(u"PC_OUTBIN", n, bin.first), {4, 1, 4, 3, uint16_t(n), bin.second, 0});
    });
  const std::pair<const char16_t*, uint16_t> staples[] = {{u"ONE", 1}, {u"TWO", 3}, {u"THREE", 4}};
  for (const auto& [count, c] : staples)
    for (uint16_t s = 1; s <= 4; ++s) {
      if (c == 1 && s > 2) break;  // one staple: left and right only
      r.push_back(E(Name(u"PC_" + std::u16string(count) + u"_STAPLE_" + kSides[s - 1]), {1, 4, 5, 2, 11, 2, s, c, 0}));
    }
  r.push_back(E(u"PC_FOLD_AND_STITCH", {1, 4, 5, 2, 13, 2, 0}));
  const std::pair<const char16_t*, uint16_t> holes[] = {{u"TWO", 1}, {u"THREE", 2}, {u"FOUR", 3}};
  for (const auto& [count, h] : holes)
    for (uint16_t s = 1; s <= 4; ++s)
      r.push_back(E(Name(u"PC_" + std::u16string(count) + u"_HOLES_" + kSides[s - 1]), {1, 4, 5, 2, 12, 1, s, h, 0}));
  r.push_back(E(u"PC_PUNCH_REGION", {1, 4, 5, 2, 12, 2, 0}));
  r.push_back(E(u"PC_CFold_MaxSheets", {1, 4, 5, 2, 14, 2, 1, 0}));
  r.push_back(E(u"PC_VFold_MaxSheets", {1, 4, 5, 2, 14, 1, 1, 0}));
  r.push_back(E(u"PC_COLOR_SETTINGS", {3, 3, 1, 47, 3, 0}));
  r.push_back(E(u"PC_EDGE_TO_EDGE", {3, 3, 1, 48, 0}));
  Run(r, 1, 42, [](int n) { return E(Numbered(u"PC_MediaSize", n), {4, 1, 15, 1, kMediaSizeCodes[n - 1], 0}); });
  r.push_back(E(u"PC_JOB_STORAGE_ENCRYPTION", {1, 6, 1, 22, 0}));
  r.push_back(E(u"PC_ENCRYPTION_PASSWORD_TYPE", {1, 6, 1, 15, 0}));
  r.push_back(E(u"PC_ENCRYPTION_SMARTCARD_TYPE", {1, 6, 1, 24, 4, 0}));
  r.push_back(E(u"PC_ENCRYPTION_PASSWORD_MIN_LENGTH", {1, 6, 1, 17, 0}));
  r.push_back(E(u"PC_ENCRYPTION_PASSWORD_MAX_LENGTH", {1, 6, 1, 16, 0}));
  r.push_back(E(u"TABBED-MEDIA-PRINTING", {1, 2, 146, 0}));
  r.push_back(E(u"Custom_MinimumSheetSize", {4, 1, 15, 1, 32762, 0}));
  r.push_back(E(u"Custom_MaximumSheetSize", {4, 1, 15, 1, 32763, 0}));
  return r;
}

const BidiAttributeEntry kVendorDiskStorageMedia2 = E(u"hrDiskStorageMedia2", {1, 6, 1, 21, 0});
const BidiAttributeEntry kStandardDiskStorageMedia2 = Row(u"hrDiskStorageMedia2", kDiskStorageMedia, {2});

}  // namespace

bool BidiAttributeEntry::operator==(const BidiAttributeEntry& other) const {
  if (length != other.length) return false;
  for (int i = 0; i < 22; ++i)
    if (oid[i] != other.oid[i]) return false;
  if (!name || !other.name) return name == other.name;
  return platform::EqualsNoCase(std::u16string_view(name), std::u16string_view(other.name));
}

std::string BidiAttributeEntry::OidText() const {
  std::string text;
  for (int i = 0; i < length && i < 22; ++i) {
    if (i) text += '.';
    text += std::to_string(oid[i]);
    // The request field holds 252 characters at most.
    if (text.size() >= 252) break;
  }
  return text;
}

const BidiAttributeTableRows& BidiAttributeTable() {
  static const Rows rows = BuildMaster();
  return rows;
}

const BidiAttributeTableRows& PrintContractAttributeTable() {
  static const Rows rows = BuildContract();
  return rows;
}

const BidiAttributeGroupPair& DefaultFamilyAttributeGroups() {
  static const BidiAttributeGroupPair groups = [] {
    BidiAttributeGroupPair g;
    g.first.push_back(E(u"INK-SETTINGS-ENABLE", {1, 1, 127, 0}));
    for (const BidiAttributeEntry& e : BidiAttributeTable())
      if (std::u16string_view(e.name).substr(0, 13) == u"FINISHER_NAME") g.second.push_back(e);
    return g;
  }();
  return groups;
}

const BidiAttributeGroupPair& MfpFamilyAttributeGroups() {
  static const BidiAttributeGroupPair groups = [] {
    BidiAttributeGroupPair g;
    const Rows& master = BidiAttributeTable();
    g.second.push_back(master[1]);  // the second MODEL_NAME row; hrDeviceDescr.1 stays
    g.second.push_back(Find(master, u"HOST-APPLICATION-AVAILABLE-MEMORY"));
    g.second.push_back(Find(master, u"PRINT_ENGINE_REVISION"));
    for (const BidiAttributeEntry& e : master)
      if (std::u16string_view(e.name).substr(0, 3) == u"PHD") g.second.push_back(e);
    for (int n = 1; n <= 15; ++n) g.second.push_back(Find(master, Numbered(u"FINISHER_NAME", n)));
    g.second.push_back(Find(master, u"TABBED-MEDIA-PRINTING"));
    return g;
  }();
  return groups;
}

const BidiAttributeGroupPair& CanonFamilyAttributeGroups() {
  static const BidiAttributeGroupPair groups = [] {
    BidiAttributeGroupPair g;
    const Rows& master = BidiAttributeTable();
    for (int n = 1; n <= 15; ++n) g.second.push_back(Find(master, Numbered(u"FINISHER_NAME_S", n)));
    g.second.push_back(Find(master, u"TABBED-MEDIA-PRINTING"));
    return g;
  }();
  return groups;
}

const BidiAttributeGroupPair& PrintContract6AttributeGroups() {
  static const BidiAttributeGroupPair groups{{kVendorDiskStorageMedia2}, {kStandardDiskStorageMedia2}};
  return groups;
}

const BidiAttributeGroupPair& PrintContract7AttributeGroups() {
  static const BidiAttributeGroupPair groups = [] {
    BidiAttributeGroupPair g;
    Rows& add = g.first;
    Run(add, 2, 49, [](int n) { return E(Numbered(u"PC_MediaType", n), {4, 1, 8, 3, uint16_t(n), 1, 0}); });
    add.push_back(E(u"PC_MediaType50", {4, 1, 8, 3, 95, 1, 0}));
    add.push_back(E(u"PC_MediaType51", {4, 1, 8, 3, 91, 1, 0}));
    add.push_back(E(u"PC_MediaType52", {4, 1, 8, 3, 90, 1, 0}));
    QualityRun(add, u"_PQMODE", 4);
    for (uint16_t c = 1; c <= 3; ++c) {
      const std::u16string mode = u"PQ_CUSTOM" + Num(c);
      const uint16_t k = uint16_t(5 + c);
      for (const char16_t* suffix : {u"_SUPPORTED", u"_NAME", u"_RESOLUTION"})
        add.push_back(E(Name(mode + suffix), {3, 3, 1, 46, k, 1, 0}));
      add.push_back(E(Name(mode + u"_IMAGING_TECH"), {3, 3, 1, 46, k, 2, 0}));
      add.push_back(E(Name(mode + u"_DISPLAY_TAG"), {3, 3, 1, 46, k, 3, 0}));
      add.push_back(E(Name(mode + u"_PQMODE"), {3, 3, 1, 46, k, 4, 0}));
    }
    add.push_back(E(u"PC_EJA_SUPPORT", {1, 6, 5, 28, 34, 0}));
    add.push_back(E(u"PC_MixedOrientationSupport", {1, 2, 147, 0}));
    add.push_back(kVendorDiskStorageMedia2);
    g.second.push_back(kStandardDiskStorageMedia2);
    return g;
  }();
  return groups;
}

const PrintContractMediaMap& PrintContractMediaSizeMap() {
  static const PrintContractMediaMap map = [] {
    const std::pair<const char16_t*, const char16_t*> rows[42] = {
        {u"LETTER", u"na_letter_8.5x11in"},
        {u"LEGAL", u"na_legal_8.5x14in"},
        {u"EXEC", u"na_executive_7.25x10.5in"},
        {u"STATEMENT", u"na_invoice_5.5x8.5in"},
        {u"8.5X13", u"na_foolscap_8.5x13in"},
        {u"LEDGER", u"na_ledger_11x17in"},
        {u"12X18", u"na_tabloid-extra_12x18in"},
        {u"3X5", u"na_index-3x5_3x5in"},
        {u"4X6", u"na_index-4x6_4x6in"},
        {u"5X7", u"na_5x7_5x7in"},
        {u"5X8", u"na_index-5x8_5x8in"},
        {u"A3", u"iso_a3_297x420mm"},
        {u"A4", u"iso_a4_210x297mm"},
        {u"A5", u"iso_a5_148x210mm"},
        {u"A6", u"iso_a6_105x148mm"},
        {u"RA3", u"iso_ra3_305x430mm"},
        {u"SRA3", u"iso_sra3_320x450mm"},
        {u"RA4", u"iso_ra4_215x305mm"},
        {u"SRA4", u"iso_sra4_225x320mm"},
        {u"JIS B4", u"jis_b4_257x364mm"},
        {u"JIS B5", u"jis_b5_182x257mm"},
        {u"JIS B6", u"jis_b6_128x182mm"},
        {u"L 9X13CM", u"oe_photo-l_3.5x5in"},
        {u"10X15 CM", u"om_small-photo_100x150mm"},
        {u"OFICIO 216X340MM", u"na_oficio_8.5x13.4in"},
        {u"8K 270X390MM", u"prc_8k_270x390mm"},
        {u"16K 195X270MM", u"prc_16k_195x270mm"},
        {u"8K 260X368MM", u"prc_8k_260x368mm"},
        {u"16K 184X260MM", u"prc_16k_184x260mm"},
        {u"ROC8K", u"prc_8k_273x394mm"},
        {u"ROC16K", u"prc_16k_197x273mm"},
        {u"JPOST", u"jpn_hagaki_100x148mm"},
        {u"JPOSTD", u"jpn_oufuku_148x200mm"},
        {u"COM9", u"na_number-9_3.875x8.875in"},
        {u"COM10", u"na_number-10_4.125x9.5in"},
        {u"MONARCH", u"na_monarch_3.875x7.5in"},
        {u"B5 ENV", u"iso_b5_176x250mm"},
        {u"C5", u"iso_c5_162x229mm"},
        {u"C6", u"iso_c6_114x162mm"},
        {u"DL", u"iso_dl_110x220mm"},
        {u"JCHOU3", u"jpn_chou3_120x235mm"},
        {u"JCHOU4", u"jpn_chou4_90x205mm"},
    };
    PrintContractMediaMap m;
    for (int n = 1; n <= 42; ++n) m[u"PC_MediaSize" + Num(n)] = rows[n - 1];
    return m;
  }();
  return map;
}

const PrintContractMediaMap& PrintContractMediaTypeMap() {
  static const PrintContractMediaMap map = [] {
    const std::pair<const char16_t*, const char16_t*> rows[51] = {
        {u"Plain", u"plain"},
        {u"JXVerdalisLite", u"JXVerDALISLite"},
        {u"JX Matte 90", u"JXRavelin90gsm"},
        {u"JX Matte 105", u"JXColorLaser105gsm"},
        {u"JX Matte 120", u"JXPremium_120gsm"},
        {u"JXPremMatte", u"JXPremiumPresentationMatte"},
        {u"JX Matte 160", u"JXMatte160gsm"},
        {u"matteBrochure", u"JXBrochureMatte180gsm"},
        {u"JX Glossy 160", u"JXGlossy160gsm"},
        {u"glossyBrochure", u"JXBrochureGlossy180gsm"},
        {u"JXPremPlusPhoto", u"JXPremiumPlusPhotoPapers"},
        {u"JXAdvancedPhoto", u"JXAdvancedPhoto"},
        {u"JXEverydayPhotoMatte", u"JXEverydayPhotoMattePapers"},
        {u"JXCoverMatte", u"generic_JXMatte200g"},
        {u"JX Soft Gloss 120", u"JXProfessionalSoftGloss120gsm"},
        {u"JX Glossy 130", u"JXGlossy130gsm"},
        {u"JX Glossy 220", u"JXGlossPhoto220gsm"},
        {u"Light", u"light"},
        {u"Intermediate", u"intermediate"},
        {u"Mid Weight", u"midweight"},
        {u"Heavy", u"heavy"},
        {u"Extra Heavy", u"extraHeavy"},
        {u"Card Stock", u"cardstock"},
        {u"Gloss", u"midweightGlossy"},
        {u"Heavy Gloss", u"heavyGlossy"},
        {u"Extra Heavy Gloss", u"extraHeavyGloss"},
        {u"Card Glossy", u"cardstockGlossy"},
        {u"Transparency", u"generic_Transparency"},
        {u"Labels", u"labels"},
        {u"Letterhead", u"stationery-letterhead"},
        {u"Envelope", u"envelope"},
        {u"Heavy Envelope", u"heavyEnvelope"},
        {u"Preprinted", u"stationery-preprinted"},
        {u"Prepunched", u"stationery-prepunched"},
        {u"Color", u"color"},
        {u"LightBond", u"lightBond"},
        {u"Bond", u"bond"},
        {u"Recycled", u"recycled"},
        {u"Paperboard", u"Paperboard"},
        {u"HeavyPaperboard", u"heavyPaperboard"},
        {u"LightPaperboard", u"lightPaperboard"},
        {u"Rough", u"rough"},
        {u"LightRough", u"lightRough"},
        {u"Heavy Rough", u"heavyRough"},
        {u"Vellum", u"vellum"},
        {u"Tab", u"tab"},
        {u"Gloss Film", u"filmOpaque"},
        {u"JX Tri Glossy 160", u"JXTrifoldBrochureGlossy"},
        {u"Plain Paper Light/Recycled", u"plain_paper_light_recycled"},
        {u"thickPlain", u"plain_paper_thick"},
        {u"JX Tri Glossy 180", u"JXTrifoldBrochureGlossy180gsm"},
    };
    PrintContractMediaMap m;
    for (int n = 2; n <= 52; ++n) m[u"PC_MediaType" + Num(n)] = rows[n - 2];
    return m;
  }();
  return map;
}

void ApplyAttributeGroups(BidiAttributeTableRows& table, const BidiAttributeGroupPair& groups) {
  table.insert(table.end(), groups.first.begin(), groups.first.end());
  const Rows& remove = groups.second;
  table.erase(std::remove_if(table.begin(), table.end(),
                             [&](const BidiAttributeEntry& row) {
                               return std::find(remove.begin(), remove.end(), row) != remove.end();
                             }),
              table.end());
}

int PrintContractTableLevel(int32_t major, int32_t minor) {
  const int64_t v = int64_t(major) * 10 + minor;
  if (v < 5) return 0;
  if (v == 5) return 1;
  if (v == 6) return 2;
  return 3;
}
