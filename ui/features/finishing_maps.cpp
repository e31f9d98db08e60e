// Which folding, stapling and punching options the sheet offers: the
// installed units, the paper, the way the sheet comes out and the other
// finishing choice decide. A map from option keyword to 1 (offered) is built
// per finishing kind and laid over the feature's tree item; a feature whose
// map stays empty is hidden.
#include <string>

#include "platform/text.h"
#include "settings/preconfig/finishing_accessories.h"
#include "ui/features/finishing_tables.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/settings_fields.h"

namespace finishing {
namespace {

using List = std::vector<const char16_t*>;

// The search is case-sensitive, so PunchHoleClass passes both the text and the part in lower case.
bool Has(std::u16string_view text, std::u16string_view part) { return text.find(part) != std::u16string_view::npos; }

}  // namespace

// The result feeds BuildMfdFinishingMap, which turns each keyword into a map entry. A class
// without a list here gets an empty vector, so its map stays empty and the folding feature is
// hidden.
std::vector<const char16_t*> FoldingRows(int32_t productClass, bool portraitSheet) {
  if (productClass == kProductDedev)
    return portraitSheet ? List{u"None",          u"In-Bi-Fold",         u"Out-Bi-Fold",
                                u"In-Tri-Fold-Top", u"Out-Tri-Fold-Top", u"Z-fold-Top",
                                u"Eng-Z-fold",    u"In-DBParallel-Fold", u"Out-DBParallel-Fold"}
                         : List{u"None",           u"In-Bi-Fold",         u"Out-Bi-Fold",
                                u"In-Tri-Fold-Left", u"Out-Tri-Fold-Left", u"Z-fold-Left",
                                u"Eng-Z-fold",     u"In-DBParallel-Fold", u"Out-DBParallel-Fold"};
  // Both lists run in the same order, so the option at one position is the counterpart of the
  // option at that position in the other list: COnDownL on one sheet is COnDownR on the other.
  // RemapRows pairs the same keywords, so a change here needs the matching change there.
  if (productClass == kProductZozuv)
    return portraitSheet
               ? List{u"None", u"2OnAbv", u"2OnRev", u"COnDownL", u"COnUpL", u"3OnBack", u"ZOnL", u"4OnRevOut",
                      u"4OnObvOut"}
               : List{u"None", u"2OnAbv", u"2OnRev", u"COnDownR", u"COnUpR", u"3OnFront", u"ZOnR", u"4OnRevIn",
                      u"4OnObvIn"};
  return {};
}

// The unit counts from 1 and the paper case from 0. For kProductDedev, unit 2, case 1 and
// portraitSheet true select kRows[1][1].on, which is None, 3H-Left-LE, 3H-Top-SE and 3H-3Right-RE.
// A class without a table yields an empty list.
std::vector<const char16_t*> PunchingRows(int32_t productClass, int32_t unit, int paperCase, bool portraitSheet) {
  // [unit][case: base, paper, Z][flag]
  if (productClass == kProductDedev) {
    // The member on holds the options for portraitSheet true, off those for false.
    struct Rows {
      List off, on;
    };
    // The table is built once, on the first call, and callers get a copy of one list. Unit 4
    // offers the two-hole and four-hole options of units 1 and 3 together. In the Z case no
    // right-edge (RE) option is left in any unit.
    static const Rows kRows[5][3] = {
        {{{u"None", u"2H-Left-SE", u"2H-LandRight-RE"}, {u"None", u"2H-Top-SE"}},
         {{u"None", u"2H-Top-LE", u"2H-Left-SE", u"2H-LandRight-RE"}, {u"None", u"2H-Left-LE", u"2H-Top-SE", u"2H-Right-RE"}},
         {{u"None", u"2H-Left-SE"}, {u"None", u"2H-Top-SE"}}},
        {{{u"None", u"3H-LandLeft-SE", u"3H-LandRight-RE"}, {u"None", u"3H-PortTop-SE"}},
         {{u"None", u"3H-Top-LE", u"3H-Left-SE", u"3H-2Right-RE"}, {u"None", u"3H-Left-LE", u"3H-Top-SE", u"3H-3Right-RE"}},
         {{u"None", u"3H-LandLeft-SE"}, {u"None", u"3H-PortTop-SE"}}},
        {{{u"None", u"4H-Left-SE", u"4H-LandRight-RE"}, {u"None", u"4H-Top-SE"}},
         {{u"None", u"4H-Top-LE", u"4H-Left-SE", u"4H-LandRight-RE"}, {u"None", u"4H-Left-LE", u"4H-Top-SE", u"4H-Right-RE"}},
         {{u"None", u"4H-Left-SE"}, {u"None", u"4H-Top-SE"}}},
        {{{u"None", u"2H-Left-SE", u"2H-LandRight-RE", u"4H-Left-SE", u"4H-LandRight-RE"},
          {u"None", u"2H-Top-SE", u"4H-Top-SE"}},
         {{u"None", u"2H-Top-LE", u"2H-Left-SE", u"2H-LandRight-RE", u"4H-Top-LE", u"4H-Left-SE", u"4H-LandRight-RE"},
          {u"None", u"2H-Left-LE", u"2H-Top-SE", u"2H-Right-RE", u"4H-Left-LE", u"4H-Top-SE", u"4H-Right-RE"}},
         {{u"None", u"2H-Left-SE", u"4H-Left-SE"}, {u"None", u"2H-Top-SE", u"4H-Top-SE"}}},
        {{{u"None", u"4HW-Left-SE", u"4HW-LandRight-RE"}, {u"None", u"4HW-Top-SE"}},
         {{u"None", u"4HW-Top-LE", u"4HW-Left-SE", u"4HW-LandRight-RE"},
          {u"None", u"4HW-Left-LE", u"4HW-Top-SE", u"4HW-Right-RE"}},
         {{u"None", u"4HW-Left-SE"}, {u"None", u"4HW-Top-SE"}}},
    };
    // An unknown unit or case must be caught before the indexing below. It gives an empty list,
    // and through the empty map that hides the punching feature.
    if (unit < 1 || unit > 5 || paperCase < 0 || paperCase > 2) return {};
    const Rows& r = kRows[unit - 1][paperCase];
    return portraitSheet ? r.on : r.off;
  }
  if (productClass == kProductZozuv) {
    struct Rows {
      List off, on;
    };
    // This family has four units, so unit 5, which is valid in the table above, is refused by the
    // range check below.
    static const Rows kRows[4][3] = {
        {{{u"None", u"2PB"}, {u"None", u"2PBTOP"}},
         {{u"None", u"2PLLandscape", u"2PB"}, {u"None", u"2PU", u"2PL"}},
         {{u"None", u"2PULEFT"}, {u"None", u"2PU"}}},
        {{{u"None", u"InAnyPBLEFT"}, {u"None", u"InAnyPUTOP"}},
         {{u"None", u"InAnyPLLandscape", u"InAnyPB"}, {u"None", u"InAnyPL", u"InAnyPU"}},
         {{u"None", u"InAnyPULEFT"}, {u"None", u"InAnyPUTOP"}}},
        {{{u"None", u"2PB", u"4PB"}, {u"None", u"2PBTOP", u"4PBTOP"}},
         {{u"None", u"2PLLandscape", u"2PB", u"4PLLandscape"}, {u"None", u"2PU", u"2PL", u"4PL"}},
         {{u"None", u"2PULEFT", u"4PULEFT"}, {u"None", u"2PU", u"4PU"}}},
        {{{u"None", u"4PB"}, {u"None", u"4PBTOP"}},
         {{u"None", u"4PLLandscape", u"4PB"}, {u"None", u"4PL", u"4PU"}},
         {{u"None", u"4PULEFT"}, {u"None", u"4PU"}}},
    };
    if (unit < 1 || unit > 4 || paperCase < 0 || paperCase > 2) return {};
    const Rows& r = kRows[unit - 1][paperCase];
    return portraitSheet ? r.on : r.off;
  }
  return {};
}

namespace {

// Every first option refuses every second option.
void Cross(std::vector<Pair>& rows, std::initializer_list<const char16_t*> first,
           std::initializer_list<const char16_t*> second) {
  // Every pairing becomes a row of its own: five first options and three second options add
  // fifteen rows. That lets the lookup compare plain pairs without knowing about groups.
  for (const char16_t* a : first)
    for (const char16_t* b : second) rows.push_back({a, b});
}

// The first column holds the punching option and the second the staple option. The header must
// name the features in that same order, because IsFinishingCombinationAllowed uses it to decide
// which column belongs to the option being tested.
ConflictTable MakeDedev(bool portraitSheet) {
  ConflictTable t{{u"JCLSHPunching", u"StapleLocation"}, {}};
  if (portraitSheet) {
    Cross(t.rows, {u"2H-Top-SE", u"3H-Top-SE", u"3H-PortTop-SE", u"4H-Top-SE", u"4HW-Top-SE"},
          {u"1StapleRightREPort_SH", u"2StaplesLeftLEPort_SH", u"2StaplesRightREPort_SH"});
    Cross(t.rows, {u"2H-Left-LE", u"3H-Left-LE", u"4H-Left-LE", u"4HW-Left-LE"},
          {u"1StapleRightREPort_SH", u"2StaplesTopSEPort_SH", u"2StaplesRightREPort_SH"});
    Cross(t.rows, {u"2H-Right-RE", u"3H-3Right-RE", u"4H-Right-RE", u"4HW-Right-RE"},
          {u"2StaplesLeftLEPort_SH", u"2StaplesTopSEPort_SH", u"1StapleLeftLEPort_SH"});
  } else {
    Cross(t.rows, {u"2H-Top-LE", u"3H-Top-LE", u"4H-Top-LE", u"4HW-Top-LE"},
          {u"1StapleRightREPort_SH", u"2StaplesLeftLEPort_SH", u"2StaplesRightREPort_SH"});
    Cross(t.rows, {u"2H-Left-SE", u"3H-Left-SE", u"3H-LandLeft-SE", u"4H-Left-SE", u"4HW-Left-SE"},
          {u"1StapleRightREPort_SH", u"2StaplesTopSEPort_SH", u"2StaplesRightREPort_SH"});
    Cross(t.rows, {u"2H-LandRight-RE", u"3H-2Right-RE", u"3H-LandRight-RE", u"4H-LandRight-RE", u"4HW-LandRight-RE"},
          {u"2StaplesLeftLEPort_SH", u"2StaplesTopSEPort_SH", u"1StapleLeftLEPort_SH"});
  }
  return t;
}

// The columns are the other way round from MakeDedev: staple options come first and punching
// options second, as the header says. Swapping the arguments of a Cross call without the header
// would make its rows never match.
ConflictTable MakeZozuv(bool portraitSheet) {
  ConflictTable t{{u"StapleLocation", u"CNPunching"}, {}};
  if (portraitSheet) {
    // The two staple options share the same refusals on this sheet, while the other sheet needs
    // separate rows: there 1PRU_CN also refuses InAnyPBLEFT, and 2PU_CN does not.
    Cross(t.rows, {u"1PRU_CN", u"2PU_CN"}, {u"InAnyPL", u"2PL", u"4PL"});
    Cross(t.rows, {u"2PL_CN"}, {u"2PU", u"InAnyPU", u"4PU"});
    Cross(t.rows, {u"1PLB_CN"}, {u"2PU", u"InAnyPU", u"4PU", u"2PBTOP", u"InAnyPUTOP", u"4PBTOP"});
  } else {
    Cross(t.rows, {u"1PRU_CN"}, {u"2PB", u"InAnyPB", u"4PB", u"InAnyPBLEFT"});
    Cross(t.rows, {u"2PU_CN"}, {u"2PB", u"InAnyPB", u"4PB"});
    Cross(t.rows, {u"2PL_CN", u"1PLB_CN"}, {u"2PLLandscape", u"InAnyPLLandscape", u"4PLLandscape"});
  }
  return t;
}

}  // namespace

// All the tables are built on the first call and live until the program ends, so the returned
// reference stays valid. Other classes get a table without rows, which refuses nothing.
const ConflictTable& Conflicts(int32_t productClass, bool portraitSheet) {
  static const ConflictTable kDedevOn = MakeDedev(true), kDedevOff = MakeDedev(false);
  static const ConflictTable kZozuvOn = MakeZozuv(true), kZozuvOff = MakeZozuv(false);
  static const ConflictTable kNone{{u"", u""}, {}};
  if (productClass == kProductDedev) return portraitSheet ? kDedevOn : kDedevOff;
  if (productClass == kProductZozuv) return portraitSheet ? kZozuvOn : kZozuvOff;
  return kNone;
}

// The result is 1 for the two-hole names, 2 for three holes, 3 for four holes, 4 for the four-hole
// names that contain Swd_PC, and 0 for anything else. The extended flag changes which names count:
// the _WithPreview names are known only without it, the names starting with 23Punch or 24Punch
// only with it.
int32_t PunchHoleClass(std::u16string_view option, bool extended) {
  auto is = [&](std::initializer_list<const char16_t*> names) {
    for (const char16_t* n : names)
      if (platform::EqualsNoCase(option, n)) return true;
    return false;
  };
  const std::u16string lower = platform::ToLower(option);
  // The part is lowered as well, because the option was lowered above and Has compares
  // case-sensitively.
  auto contains = [&](const char16_t* part) { return Has(lower, platform::ToLower(part)); };
  // This test has to come first. FourHolesLeftSwd_PC also contains Four and would otherwise end up
  // in class 3 further down.
  if (contains(u"Four") && contains(u"Swd_PC")) return 4;
  if (is({u"2PunchLeft", u"2PunchRight", u"2PunchTop", u"2PunchBottom", u"2PunchLeftOrTop"}) || contains(u"Two"))
    return 1;
  if (!extended && is({u"2PunchLeftOrTop_WithPreview"})) return 1;
  // The names with 23 and 24 fall into the two-hole class. 24PunchLeft gives 1 here, but 0 when
  // extended is false, because no other test knows it.
  if (extended &&
      is({u"23PunchLeft", u"24PunchLeft", u"23PunchRight", u"24PunchRight", u"23PunchTop", u"24PunchTop",
          u"23PunchBottom", u"24PunchBottom", u"2PunchLT", u"2Punchleftparallel", u"2PunchRT", u"2Punchrightparallel",
          u"2PunchT", u"2PunchTopparallel", u"2PunchBT", u"2PunchBottomparallel"}))
    return 1;
  if (is({u"3PunchLeft", u"3PunchRight", u"3PunchTop", u"3PunchLeftOrTop"}) || contains(u"Three")) return 2;
  if (!extended && is({u"3PunchLeftOrTop_WithPreview"})) return 2;
  if (is({u"4PunchLeft", u"4PunchRight", u"4PunchTop", u"4PunchLeftOrTop"}) || contains(u"Four")) return 3;
  if (!extended && is({u"4PunchLeftOrTop_WithPreview"})) return 3;
  return 0;
}

}  // namespace finishing

namespace {

// This comparison ignores case, unlike Contains below, so A4 and a4 are the same paper.
bool IsOneOf(const std::u16string& text, std::initializer_list<const char16_t*> names) {
  for (const char16_t* n : names)
    if (platform::EqualsNoCase(text, n)) return true;
  return false;
}

bool Contains(const std::u16string& text, const char16_t* part) { return text.find(part) != std::u16string::npos; }

}  // namespace

// ---- paper and fold predicates ----

bool CJXTreeView::IsLargePaper() {
  // The keyword for the paper depends on the PDL type: PageSize for 3 and PaperSize for 2. With
  // any other type, or when the option cannot be read, the paper counts as not large.
  const int32_t pdl = PdlType();
  std::u16string paper;
  if ((pdl != 3 && pdl != 2) || !ReadOption(pdl == 3 ? u"PageSize" : u"PaperSize", &paper)) return false;
  // B4 counts as large for kProductDedev only. In other classes it gives false here, although
  // IsLegalOrLedgerPaper accepts it for all.
  return IsOneOf(paper, {u"A3", u"11X17"}) || (GetProductClass() == kProductDedev && IsOneOf(paper, {u"B4"}));
}

// A null argument asks about the currently selected paper, while a given name is tested as it is.
// When the selection cannot be read the answer is false, and callers that negate it then treat the
// sheet as small paper.
bool CJXTreeView::IsLegalOrLedgerPaper(const char16_t* paper) {
  std::u16string current;
  if (paper) current = paper;
  else if (!ReadOption(u"PageSize", &current)) return false;
  return IsOneOf(current, {u"A3", u"LEGAL", u"B4", u"11X17"});
}

// As in IsLegalOrLedgerPaper, null means the current selection and an unreadable one gives false.
// A given name is tested without looking at the PDL type.
bool CJXTreeView::IsLetterOrA4Paper(const char16_t* paper) {
  std::u16string current;
  if (paper) {
    current = paper;
  } else {
    const int32_t pdl = PdlType();
    if ((pdl != 3 && pdl != 2) || !ReadOption(pdl == 3 ? u"PageSize" : u"PaperSize", &current)) return false;
  }
  return IsOneOf(current, {u"LETTER", u"A4"});
}

// The folding feature has a different keyword per PDL type and, under type 3, per class. Other
// types leave the pointer null, and the return line tests it before it reaches ReadOption.
// Z-fold-Top and Z-fold-Left do not count as this fold.
bool CJXTreeView::IsZFoldSelected() {
  const int32_t pdl = PdlType();
  const char16_t* feature = pdl == 3   ? (GetProductClass() == kProductZozuv ? u"CNFolding" : u"JCLSHFolding")
                            : pdl == 2 ? u"SHFolding"
                                       : nullptr;
  std::u16string fold;
  return feature && ReadOption(feature, &fold) && IsOneOf(fold, {u"ZOnL", u"ZOnR", u"Eng-Z-fold"});
}

// True means that the chosen check does not stand in the way of fold and stitch. An option that
// cannot be read, a missing context and an unknown check number all pass.
bool CJXTreeView::CheckFoldAndStitchCondition(int32_t check, const PrinterQueueInfo* context) {
  switch (check) {
    case 1: {
      DEVMODEW* devmode = coreHelper_ ? coreHelper_->GetDevMode() : nullptr;
      if (!context || !devmode) return true;
      int32_t size[2] = {};
      // A custom paper size fails at once, and the dimensions are then not looked up. The contents
      // of size are not used afterwards.
      bool fails = IsCustomPaperSizeSelected(coreHelper_, devmode->dmFormName, size);
      int32_t width = 0, height = 0;
      // Dividing by 254 turns tenths of a millimetre into inches. A4, 2100 by 2970, gives 11.7
      // inches of height and 16.5 inches for two widths and passes; A3, 2970 by 4200, fails with
      // 16.5 inches of height. If the lookup fails, the paper passes.
      if (!fails && GetPaperSizeDimensions(devmode->dmPaperSize, &width, &height, context, coreHelper_)) {
        // Two pages side by side must fit a 12 x 18 inch sheet.
        fails = static_cast<float>(height) / 254.0f > 12.0f || 2.0f * static_cast<float>(width) / 254.0f > 18.0f;
      }
      // This check is more than a query: a failure also clears the member foldAndStitch_. The
      // other three checks change nothing.
      if (fails) foldAndStitch_ = 0;
      return !fails;
    }
    case 2: {
      std::u16string fold;
      return !ReadOption(u"SHFolding", &fold) || platform::EqualsNoCase(fold, u"None");
    }
    case 3: {
      std::u16string staple;
      if (!ReadOption(StaplingFeature(), &staple)) return true;
      // Fold and stitch is itself a value of the stapling feature, so finding it already selected
      // must not count as a conflict.
      return staple == u"None" || staple == u"FoldAndStitch_SH";
    }
    case 4: {
      std::u16string punch;
      return !ReadOption(u"SHPunching", &punch) || punch == u"None";
    }
    default: return true;
  }
}

// This variant knows the _WithPreview names, the extended one below the 23Punch and 24Punch names
// instead. Both return 0 when the option cannot be read, the same value as for an unknown name.
int32_t CJXTreeView::GetPunchHoleClass() {
  std::u16string option;
  return ReadOption(u"Punching", &option) ? finishing::PunchHoleClass(option, false) : 0;
}

int32_t CJXTreeView::GetPunchHoleClassExtended() {
  std::u16string option;
  return ReadOption(u"Punching", &option) ? finishing::PunchHoleClass(option, true) : 0;
}

// ---- availability maps ----

bool CJXTreeView::IsPortraitSheet() {
  // The orientation and the pages-per-sheet code both can turn the sheet, and two turns cancel
  // out. Orientation 1 with code 1 gives true, orientation 1 with code 2 gives false, and
  // orientation 2 with code 2 gives true again. The result picks the on or off lists throughout.
  JXBlock s = workingSettings().View();
  const bool landscape = s.U16(treefield::kOrientation) == 2;
  const DWORD code = s.U32(treefield::kPagesPerSheet);
  const bool turned = code == 2 || code == 4;
  return landscape == turned;
}

// Once the core helper exists, the feature keyword is stored even if a later step fails.
// FilterFinishingOptions depends on that: it hides the feature by this keyword after a false
// result.
bool CJXTreeView::FinishingFeatureOptions(int32_t kind, const char16_t** feature, OPTITEM** item,
                                          std::vector<std::u16string>* keywords) {
  if (!coreHelper_) return false;
  const int32_t cls = GetProductClass();
  *feature = GetAccessoryFeatureKeyword(cls, kind, GetPrintContractLevel(Printer()), PdlType());
  // These accessories use fixed keywords in place of the looked-up ones. RemapFinishingOption
  // makes the same replacement, and the two must agree or one would filter a feature and the other
  // move the selection of another.
  if (HasAccessoriesWithoutPrintContract(coreHelper_, cls)) {
    if (kind == 0) *feature = u"PCOptionalOutputBin";
    if (kind == 4) *feature = u"PCFolding";
  }
  *item = nullptr;
  if (!*feature || coreHelper_->GetFeatureItem(*feature, item, -1, 0) != kCoreOk || !*item || !(*item)->pOptType ||
      !OptionKeywords(*feature, keywords))
    return false;
  // The filter uses the index of a keyword as an index into pOptParam. Only equal counts make that
  // valid, so a mismatch counts as failure.
  return keywords->size() == (*item)->pOptType->Count;
}

// Only stapling (5) and punching (6) of the two family classes can refuse each other. Everything
// else is allowed, and so is any option while the other feature has no keyword or no readable
// selection.
bool CJXTreeView::IsFinishingCombinationAllowed(int32_t kind, bool portraitSheet, const char16_t* option) {
  const int32_t cls = GetProductClass();
  if ((cls != kProductDedev && cls != kProductZozuv) || (kind != 5 && kind != 6) || !option) return true;
  const int32_t level = GetPrintContractLevel(Printer());
  const int32_t pdl = PdlType();
  const int32_t otherKind = kind == 5 ? 6 : 5;
  // The other feature under this PDL's name and under the other PDL family's.
  const char16_t* keyA = GetAccessoryFeatureKeyword(cls, otherKind, level, pdl);
  // The conflict header holds one fixed name per feature, which may belong to the other PDL
  // family. Trying both names lets the same table serve both.
  const char16_t* keyB = GetAccessoryFeatureKeyword(cls, otherKind, level, pdl == 3 ? 2 : 3);
  std::u16string current;
  if (!keyA || !ReadOption(keyA, &current)) return true;
  const finishing::ConflictTable& table = finishing::Conflicts(cls, portraitSheet);
  // Tells whether a header name stands for the other feature, not for the one whose option is
  // being tested.
  auto names = [&](const char16_t* header) {
    return (keyA && std::u16string_view(keyA) == header) || (keyB && std::u16string_view(keyB) == header);
  };
  const std::u16string_view mine(option);
  // If the other feature owns the second column, the tested option belongs in the first. With
  // 2StaplesLeftLEPort_SH selected and a portrait sheet, 2H-Top-SE matches a row of the
  // kProductDedev table and is refused. The branch below handles the mirrored case.
  if (names(table.header.second)) {
    for (const finishing::Pair& row : table.rows)
      if (mine == row.first && current == row.second) return false;
  } else if (names(table.header.first)) {
    for (const finishing::Pair& row : table.rows)
      if (current == row.first && mine == row.second) return false;
  }
  return true;
}

void CJXTreeView::BuildMfdFinishingMap(FinishingAvailabilityMap* map, int32_t kind, bool portraitSheet) {
  // Stapling options have no row table; BuildStaplingMap picks them from the feature's own
  // keywords.
  if (kind == 5) {
    BuildStaplingMap(map, kind, portraitSheet);
    return;
  }
  const char16_t* feature = nullptr;
  OPTITEM* item = nullptr;
  std::vector<std::u16string> keywords;
  if (!FinishingFeatureOptions(kind, &feature, &item, &keywords)) return;
  std::vector<const char16_t*> rows;
  if (kind == 4) {
    rows = finishing::FoldingRows(GetProductClass(), portraitSheet);
  } else if (kind == 6) {
    const int32_t unit = GetPunchUnitType();
    int paperCase = 0;
    // For this class letter and A4 win over the fold. A4 gives case 1 whatever is folded, A3 gives
    // case 2 with a selected Eng-Z-fold and case 0 without one.
    if (GetProductClass() == kProductDedev) {
      if (IsLetterOrA4Paper(nullptr)) paperCase = 1;
      else if (IsZFoldSelected() && IsLargePaper()) paperCase = 2;
    } else {
      // The other family decides by the legal and ledger sizes: every other paper is case 1, and
      // only the large ones go on to the Z-fold test.
      if (!IsLegalOrLedgerPaper(nullptr)) paperCase = 1;
      else if (IsZFoldSelected()) paperCase = 2;
    }
    rows = finishing::PunchingRows(GetProductClass(), unit, paperCase, portraitSheet);
  }
  // A refused option is stored as 0 and not left out. The filter hides it either way, but the map
  // then is not empty and the feature stays visible. None appears in no conflict row, so it is
  // always 1.
  for (const char16_t* row : rows) (*map)[row] = IsFinishingCombinationAllowed(kind, portraitSheet, row) ? 1 : 0;
}

void CJXTreeView::BuildZozuvIzuFinishingMap(FinishingAvailabilityMap* map, int32_t kind, bool portraitSheet) {
  // The family's tables differ; the steps are those of the other family.
  BuildMfdFinishingMap(map, kind, portraitSheet);
}

// The sources differ by class: the family classes go by keyword suffix and conflicts,
// kProductVerod by the selected units, and the rest by the installed units and the accessories
// handler. Keywords that get no entry are hidden by the filter.
void CJXTreeView::BuildStaplingMap(FinishingAvailabilityMap* map, int32_t kind, bool portraitSheet) {
  const char16_t* feature = nullptr;
  OPTITEM* item = nullptr;
  std::vector<std::u16string> keywords;
  if (!FinishingFeatureOptions(kind, &feature, &item, &keywords)) return;
  // This test comes before the class branches, so it holds for all of them. The single None entry
  // keeps the feature visible while all its other options are hidden.
  if (const DEVMODEW* devmode = coreHelper_->GetDevMode(); devmode && devmode->dmCopies > 1 && devmode->dmCollate == 0) {
    // Uncollated copies cannot be stapled.
    (*map)[u"None"] = 1;
    return;
  }
  const int32_t cls = GetProductClass();
  if (cls == kProductDedev || cls == kProductZozuv) {
    const char16_t* family = cls == kProductDedev ? u"_SH" : u"_CN";
    for (const std::u16string& k : keywords)
      if (Contains(k, family) || k == u"None")
        (*map)[k] = IsFinishingCombinationAllowed(5, portraitSheet, k.c_str()) ? 1 : 0;
    return;
  }
  if (cls == kProductVerod) {
    std::vector<std::u16string> allowed;
    std::u16string unit, booklet;
    ReadOption(u"StaplingUnit_PC", &unit);
    if (unit == u"1StapleUnit_PC") allowed = {u"None", u"1StapleLeft_PC", u"1StapleRight_PC"};
    else if (unit == u"2StapleUnit_PC")
      allowed = {u"None",          u"1StapleLeft_PC",   u"1StapleRight_PC",
                 u"2StaplesLeft_PC", u"2StaplesRight_PC", u"2StaplesTop_PC"};
    // With no staple unit the list is still empty here, so None is added to leave a way to switch
    // the booklet option off. A unit of NOTINSTALLED and an installed booklet maker thus allow
    // exactly None and FoldAndStitch_PC.
    if (ReadOption(u"BookletMakerUnit_PC", &booklet)) {
      if (unit == u"NOTINSTALLED") allowed.push_back(u"None");
      if (booklet != u"NOTINSTALLED") allowed.push_back(u"FoldAndStitch_PC");
    }
    // Each keyword gets an entry, including 0 for those not allowed. The map is therefore filled
    // even if nothing is allowed, and the options are hidden one by one, not the feature.
    for (const std::u16string& k : keywords) {
      bool on = false;
      for (const auto& a : allowed) on = on || a == k;
      (*map)[k] = on ? 1 : 0;
    }
    return;
  }
  const bool unit = IsFinishingUnitInstalled(16) == 1 || IsFinishingUnitInstalled(15) == 1;
  PrintContractAccessoriesHandler handler(coreHelper_, cls);
  const bool modified = handler.IsUnitUserModified(2);
  const bool booklet = handler.IsUnitUserModified(1);
  int foldStitch = 0;
  handler.IsFoldAndStitchSupported(&foldStitch);
  StringList units, unsupported;
  // The handler is asked for refused options only if a unit is present and not modified by the
  // user. Otherwise the unsupported list stays empty, and a modified unit offers its _PC options
  // without that filter.
  if (unit && !modified) handler.CollectStapleOptions(units, unsupported);
  auto refused = [&](const std::u16string& k) {
    return FindStringInList(unsupported.begin(), unsupported.end(), k) != unsupported.end();
  };
  // The first matching rule wins. With a unit, the _PC options that are not refused are offered;
  // without one, the options that carry none of the three suffixes. FoldAndStitch_PC needs a
  // booklet unit or fold-and-stitch support, and the last rule keeps None when a unit is
  // installed.
  for (const std::u16string& k : keywords) {
    const bool contract = Contains(k, u"_PC");
    if (unit && contract && k != u"FoldAndStitch_PC" && (modified || !refused(k))) (*map)[k] = 1;
    else if (!unit && !contract && !Contains(k, u"_SH") && !Contains(k, u"_CN")) (*map)[k] = 1;
    else if ((booklet || foldStitch) && k == u"FoldAndStitch_PC") (*map)[k] = 1;
    else if (k == u"None") (*map)[k] = 1;
  }
}

// The sheet direction plays no part here, since these keywords are the same on a turned sheet.
// Each early return leaves the map empty, which hides the punching feature: for an unknown
// kProductVerod unit as well as for a class without rules.
void CJXTreeView::BuildPunchingMap(FinishingAvailabilityMap* map, int32_t kind, bool) {
  const char16_t* feature = nullptr;
  OPTITEM* item = nullptr;
  std::vector<std::u16string> keywords;
  if (!FinishingFeatureOptions(kind, &feature, &item, &keywords)) return;
  const int32_t cls = GetProductClass();
  if (cls == kProductVerod) {
    std::u16string unit;
    std::vector<std::u16string> allowed;
    ReadOption(u"JXPunchUnitType", &unit);
    if (unit == u"23PunchUnit_PC")
      allowed = {u"None",           u"TwoHolesLeft_PC",   u"TwoHolesRight_PC",  u"TwoHolesTop_PC",
                 u"ThreeHolesLeft_PC", u"ThreeHolesRight_PC", u"ThreeHolesTop_PC"};
    else if (unit == u"24PunchUnit_PC")
      allowed = {u"None",          u"TwoHolesLeft_PC",  u"TwoHolesRight_PC", u"TwoHolesTop_PC",
                 u"FourHolesLeft_PC", u"FourHolesRight_PC", u"FourHolesTop_PC"};
    else if (unit == u"4SwedishPunchUnit_PC")
      allowed = {u"None", u"FourHolesLeftSwd_PC", u"FourHolesRightSwd_PC", u"FourHolesTopSwd_PC"};
    else
      return;
    for (const std::u16string& k : keywords) {
      bool on = false;
      for (const auto& a : allowed) on = on || a == k;
      (*map)[k] = on ? 1 : 0;
    }
    return;
  }
  if (cls != kProductStandard) return;
  const bool unit = IsFinishingUnitInstalled(1) == 1;
  PrintContractAccessoriesHandler handler(coreHelper_, cls);
  const bool modified = handler.IsUnitUserModified(4);
  StringList units, unsupported;
  if (unit && !modified) handler.CollectPunchOptions(units, unsupported);
  // Without a unit only keywords lacking _PC are offered, None among them. With a unit only the
  // _PC ones that are not refused are, so None needs the last rule to stay selectable.
  for (const std::u16string& k : keywords) {
    const bool contract = Contains(k, u"_PC");
    if (!unit && !contract) (*map)[k] = 1;
    else if (unit && contract &&
             (modified || FindStringInList(unsupported.begin(), unsupported.end(), k) == unsupported.end()))
      (*map)[k] = 1;
    else if (unit && k == u"None") (*map)[k] = 1;
  }
}

// Outside the two family classes only stapling and punching have a builder. For any other kind the
// map stays empty, and the filter then hides the feature.
void CJXTreeView::BuildFinishingAvailabilityMap(FinishingAvailabilityMap* map, int32_t kind, bool portraitSheet) {
  switch (GetProductClass()) {
    case kProductDedev: BuildMfdFinishingMap(map, kind, portraitSheet); break;
    case kProductZozuv: BuildZozuvIzuFinishingMap(map, kind, portraitSheet); break;
    default:
      if (kind == 5) BuildStaplingMap(map, kind, portraitSheet);
      else if (kind == 6) BuildPunchingMap(map, kind, portraitSheet);
      break;
  }
}

void CJXTreeView::FilterFinishingOptions(int32_t kind, bool portraitSheet) {
  if (!coreHelper_) return;
  const char16_t* feature = nullptr;
  OPTITEM* item = nullptr;
  std::vector<std::u16string> keywords;
  if (FinishingFeatureOptions(kind, &feature, &item, &keywords)) {
    FinishingAvailabilityMap map;
    BuildFinishingAvailabilityMap(&map, kind, portraitSheet);
    if (!map.empty()) {
      for (size_t i = 0; i < keywords.size(); ++i) {
        OPTPARAM& p = item->pOptType->pOptParam[i];
        const auto found = map.find(keywords[i]);
        // The flag has to be cleared as well as set, because an option hidden by an earlier
        // refresh may be offered again now. A missing entry counts the same as 0.
        if (found != map.end() && found->second == 1) p.Flags &= static_cast<BYTE>(~OPTPF_HIDE);
        else p.Flags |= OPTPF_HIDE;
      }
      return;
    }
  }
  // Reached with an empty map or after a failed lookup. The keyword is still null if no feature
  // belongs to this kind, and then there is nothing to hide.
  if (feature) Hide(feature, 2);
}

// Stapling is filtered last on purpose: its conflict test reads the selected punching option,
// which the remap before it may just have moved to another keyword. The sheet direction is read
// once, so all steps agree on it.
void CJXTreeView::RefreshFinishingAvailability() {
  if (!coreHelper_) return;
  const bool flag = IsPortraitSheet();
  const int32_t cls = GetProductClass();
  const int32_t level = GetPrintContractLevel(Printer());
  if (cls == kProductZozuv || cls == kProductDedev || level == 2 || level == 1) {
    FilterFinishingOptions(6, flag);
    FilterFinishingOptions(4, flag);
    RemapFinishingOption(6, flag, 0);
    RemapFinishingOption(4, flag, 0);
  }
  FilterFinishingOptions(5, flag);
}

// Returns true only if the orientation really changed. The new value must be written before the
// refresh, because IsPortraitSheet reads it from the working settings; in the other order the old
// direction would be applied again.
bool CJXTreeView::RefreshFinishingForTreeOrientation() {
  if (!coreHelper_) return false;
  OPTITEM* item = nullptr;
  if (GetCoreItemByDMPubID(coreHelper_, kFeatureIdOrientation, -1, &item) != kCoreOk || !item) return false;
  // Both landscape options of the tree turn the sheet the same way.
  const uint16_t orientation = item->Sel == 0 ? 1 : 2;
  JXBlock s = workingSettings().View();
  if (s.U16(treefield::kOrientation) == orientation) return false;
  s.SetU16(treefield::kOrientation, orientation);
  RefreshFinishingAvailability();
  return true;
}

// The refresh is limited to punching. An extra of 0 moves the selection for a turned sheet, while
// 1 and 2 use the tables of RemapRowsExtra for a changed paper or Z-fold.
void CJXTreeView::RefreshPunchingAvailability(int32_t extra) {
  if (!coreHelper_) return;
  const bool flag = IsPortraitSheet();
  FilterFinishingOptions(6, flag);
  RemapFinishingOption(6, flag, extra);
}
