// The small codes of the finishing choices: where the staple goes, which
// edge is punched, which fold and which output accessory or insertion unit
// is installed, whatever keyword family the queue's description file uses.
// The page previews and the tabs draw from these codes.
#include <string>

#include "platform/text.h"
#include "settings/preconfig/finishing_accessories.h"
#include "ui/features/finishing_tables.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/settings_fields.h"
#include "win32/spooler.h"

namespace finishing {
namespace {

struct CodeRow {
  int32_t code;
  const char16_t* option;
};

constexpr CodeRow kStapleStandard[] = {
    {0, u"None"},
    {0, u"3StaplesLeftOrTop_PC"},
    {1, u"1parallel"},
    {1, u"1Staple_PC"},
    {1, u"1StapleLeft_PC"},
    {1, u"1leftparallel"},
    {1, u"1parallelRX5120"},
    {2, u"2parallel"},
    {3, u"3parallel"},
    {3, u"3left"},
    {3, u"3StaplesLeft_PC"},
    {3, u"3parallelRX5120"},
    {6, u"6parallel"},
    {7, u"Custom"},
    {8, u"1diagonal"},
    {8, u"1left"},
    {8, u"1diagonalRX5120"},
    {8, u"1diagonalZT"},
    {9, u"Stitching"},
    {9, u"StitchingReverse"},
    {9, u"StitchingReverseFold"},
    {9, u"FoldAndStitch_PC"},
    {10, u"1rightparallel"},
    {10, u"1StapleRight_PC"},
    {10, u"1rightAngled"},
    {10, u"1right"},
    {11, u"1diagonalright"},
    {12, u"2right"},
    {12, u"2StaplesRight_PC"},
    {13, u"3right"},
    {13, u"3StaplesRight_PC"},
    {14, u"2top"},
    {14, u"2StaplesTop_PC"},
    {14, u"2topRX5120"},
    {15, u"3top"},
    {15, u"3StaplesTop_PC"},
    {15, u"3topRX5120"},
    {21, u"2leftortop"},
    {21, u"2StaplesLeftOrTop_PC"},
    {22, u"2leftortop_withpreview"},
    {23, u"2left"},
    {23, u"2StaplesLeft_PC"},
    {23, u"2leftRX5120"},
    {24, u"OneStapleAngled"},
    {25, u"3StaplesBottom_PC"},
    {26, u"2StaplesBottom_PC"},
};

constexpr CodeRow kStapleDedev[] = {
    {0, u"None"},
    {8, u"1StapleLeftLEPort_SH"},
    {11, u"1StapleRightREPort_SH"},
    {12, u"2StaplesRightREPort_SH"},
    {14, u"2StaplesTopSEPort_SH"},
    {18, u"FoldInward_SH"},
    {19, u"FoldOutward_SH"},
    {20, u"FoldAndStitch_SH"},
    {23, u"2StaplesLeftLEPort_SH"},
};

// "1PLU_CN", the upper-left staple of the family, draws as the upper-left
// diagonal staple like its landscape counterpart.
constexpr CodeRow kStapleZozuv[] = {
    {8, u"1PLBLandscape_CN"},
    {8, u"1PLU_CN"},
    {11, u"1PRU_CN"},
    {11, u"1PLULandscape_CN"},
    {14, u"2PU_CN"},
    {14, u"2PLLandscape_CN"},
    {16, u"1PLB_CN"},
    {16, u"1PRB_CN"},
    {17, u"VFold_CN"},
    {20, u"FoldAndStitch_CN"},
    {23, u"2PL_CN"},
    {23, u"2PB_CN"},
};

constexpr CodeRow kPunchStandard[] = {
    {1, u"Left"},
    {1, u"2PunchLeft"},
    {1, u"2PunchLeftOrTop"},
    {1, u"3PunchLeft"},
    {1, u"4PunchLeft"},
    {1, u"23PunchLeft"},
    {1, u"24PunchLeft"},
    {1, u"2PunchLT"},
    {1, u"2Punchleftparallel"},
    {1, u"TwoHolesLeft_PC"},
    {1, u"ThreeHolesLeft_PC"},
    {1, u"FourHolesLeft_PC"},
    {1, u"FourHolesLeftSwd_PC"},
    {2, u"Right"},
    {2, u"2PunchRight"},
    {2, u"3PunchRight"},
    {2, u"4PunchRight"},
    {2, u"23PunchRight"},
    {2, u"24PunchRight"},
    {2, u"2PunchRT"},
    {2, u"2Punchrightparallel"},
    {2, u"TwoHolesRight_PC"},
    {2, u"ThreeHolesRight_PC"},
    {2, u"FourHolesRight_PC"},
    {2, u"FourHolesRightSwd_PC"},
    {3, u"2PunchTop"},
    {3, u"3PunchTop"},
    {3, u"4PunchTop"},
    {3, u"23PunchTop"},
    {3, u"24PunchTop"},
    {3, u"2PunchT"},
    {3, u"2PunchTopparallel"},
    {3, u"TwoHolesTop_PC"},
    {3, u"ThreeHolesTop_PC"},
    {3, u"FourHolesTop_PC"},
    {3, u"FourHolesTopSwd_PC"},
    {4, u"2PunchBottom"},
    {4, u"23PunchBottom"},
    {4, u"24PunchBottom"},
    {4, u"2PunchBT"},
    {4, u"2PunchBottomparallel"},
    {4, u"TwoHolesBottom_PC"},
    {4, u"ThreeHolesBottom_PC"},
    {4, u"FourHolesBottom_PC"},
    {4, u"FourHolesBottomSwd_PC"},
    {5, u"2PunchLeftOrTop_WithPreview"},
    {5, u"3PunchLeftOrTop_WithPreview"},
    {5, u"4PunchLeftOrTop_WithPreview"},
    {6, u"3PunchLeftOrTop"},
    {6, u"4PunchLeftOrTop"},
    {6, u"23PunchLeftOrTop"},
    {6, u"24PunchLeftOrTop"},
    {6, u"TwoHolesLeftOrTop_PC"},
    {6, u"ThreeHolesLeftOrTop_PC"},
    {6, u"FourHolesLeftOrTop_PC"},
    {6, u"FourHolesLeftOrTopSwd_PC"},
};

constexpr CodeRow kPunchDedev[] = {
    {1, u"2H-Left-LE"},       {1, u"3H-Left-LE"},      {1, u"3H-LandLeft-SE"},   {1, u"4H-Left-LE"},
    {1, u"4HW-Left-LE"},      {1, u"2H-Left-SE"},      {1, u"3H-Left-SE"},       {1, u"4H-Left-SE"},
    {1, u"4HW-Left-SE"},      {2, u"2H-Right-RE"},     {2, u"2H-LandRight-RE"},  {2, u"3H-3Right-RE"},
    {2, u"3H-LandRight-RE"},  {2, u"3H-2Right-RE"},    {2, u"4H-LandRight-RE"},  {2, u"4H-Right-RE"},
    {2, u"4HW-LandRight-RE"}, {2, u"4HW-Right-RE"},    {3, u"2H-Top-SE"},        {3, u"3H-Top-SE"},
    {3, u"3H-PortTop-SE"},    {3, u"4H-Top-SE"},       {3, u"4HW-Top-SE"},       {3, u"2H-Top-LE"},
    {3, u"3H-Top-LE"},        {3, u"4H-Top-LE"},       {3, u"4HW-Top-LE"},
};

constexpr CodeRow kPunchZozuv[] = {
    {1, u"InAnyPB"},  {1, u"InAnyPL"},          {1, u"2PULEFT"},          {1, u"InAnyPBLEFT"}, {1, u"InAnyPULEFT"},
    {1, u"4PULEFT"},  {3, u"InAnyPU"},          {3, u"2PLLandscape"},     {3, u"InAnyPLLandscape"},
    {3, u"4PU"},      {3, u"4PLLandscape"},     {3, u"2PBTOP"},           {3, u"InAnyPBTOP"},
    {3, u"InAnyPUTOP"}, {3, u"4PBTOP"},
};

constexpr CodeRow kFoldStandard[] = {
    {1, u"TriFoldInward"},        {2, u"TriFoldOutward"},          {3, u"ZFold"},
    {6, u"HalfFoldInward"},       {7, u"HalfFoldOutward"},         {8, u"FoldAndStitch_SH"},
    {9, u"HalfFold"},             {10, u"HalfFoldNarrow"},         {11, u"LetterFold"},
    {12, u"Z_Fold"},              {1, u"PCInwardCFoldLeftUp"},     {1, u"PCInwardCFoldRightDown"},
    {2, u"PCOutwardCFoldLeftUp"}, {2, u"PCOutwardCFoldRightDown"}, {6, u"PCInwardVFold"},
    {7, u"PCOutwardVFold"},
};

constexpr CodeRow kFoldZozuv[] = {
    {7, u"2OnRev"},     {1, u"COnDownL"},   {1, u"COnDownR"},    {2, u"COnUpL"},      {2, u"COnUpR"},
    {13, u"3OnBack"},   {13, u"3OnFront"},  {14, u"ZOnL"},       {14, u"ZOnR"},       {15, u"4OnObvOut"},
    {15, u"4OnObvIn"},  {16, u"4OnRevOut"}, {16, u"4OnRevIn"},
};

constexpr CodeRow kFoldDedev[] = {
    {7, u"Out-Bi-Fold"},        {1, u"In-Tri-Fold-Top"},      {1, u"In-Tri-Fold-Left"}, {2, u"Out-Tri-Fold-Top"},
    {2, u"Out-Tri-Fold-Left"},  {13, u"Z-fold-Top"},          {13, u"Z-fold-Left"},     {14, u"Eng-Z-fold"},
    {15, u"In-DBParallel-Fold"}, {16, u"Out-DBParallel-Fold"},
};

template <size_t N>
int32_t Lookup(const CodeRow (&rows)[N], std::u16string_view option, bool exact, int32_t fallback) {
  for (const CodeRow& row : rows)
    if (exact ? option == row.option : platform::EqualsNoCase(option, row.option)) return row.code;
  return fallback;
}

bool ContainsNoCase(std::u16string_view text, std::u16string_view part) {
  return platform::ToLower(text).find(platform::ToLower(part)) != std::u16string::npos;
}

}  // namespace

int32_t StapleCode(Column column, std::u16string_view option) {
  switch (column) {
    case kDedevColumn: return Lookup(kStapleDedev, option, false, 0);
    case kZozuvColumn: return Lookup(kStapleZozuv, option, false, 0);
    default: return Lookup(kStapleStandard, option, false, 0);
  }
}

int32_t PunchEdgeCode(Column column, std::u16string_view option) {
  switch (column) {
    case kDedevColumn: return Lookup(kPunchDedev, option, true, 0);
    case kZozuvColumn: return Lookup(kPunchZozuv, option, true, 0);
    default: return Lookup(kPunchStandard, option, false, 0);
  }
}

int32_t FoldCode(Column column, std::u16string_view option) {
  switch (column) {
    case kDedevColumn: return Lookup(kFoldDedev, option, false, 0);
    case kZozuvColumn: return Lookup(kFoldZozuv, option, false, 0);
    default: return Lookup(kFoldStandard, option, false, 0);
  }
}

int32_t OutputAccessoryCode(int32_t productClass, std::u16string_view option) {
  if (productClass == kProductDedev) return ContainsNoCase(option, u"MXFN") ? 26 : -1;
  if (productClass == kProductZozuv) {
    if (ContainsNoCase(option, u"STPLFIN")) return 18;
    if (ContainsNoCase(option, u"BKLTFIN")) return 19;
    if (ContainsNoCase(option, u"INFIN")) return 20;
    return -1;
  }
  // The exact names in the order the accessories are told apart.
  static constexpr CodeRow kExact[] = {
      {1, u"None"},           {3, u"MBM5Mailbox"},      {5, u"MBM7Mailbox"},
      {4, u"MBM8Mailbox"},    {11, u"MBM3Mailbox"},     {7, u"3000Stacker"},
      {6, u"3000Stapler"},    {8, u"500Stapler"},       {9, u"500Stacker"},
      {10, u"MultiFunctionFinisher"}, {12, u"750Stapler"}, {13, u"SS3MailboxMode"},
      {17, u"StaplerStackerFunctionSeparator"}, {14, u"SS3StackerMode"}, {15, u"BookletMakerFinisher"},
      {16, u"InLineFolder"},
  };
  if (int32_t code = Lookup(kExact, option, false, -1); code != -1) return code;
  if (ContainsNoCase(option, u"PuncherStapler")) return 23;
  if (ContainsNoCase(option, u"BookletMakerFinisher")) return 15;
  if (ContainsNoCase(option, u"staple")) return 6;
  if (ContainsNoCase(option, u"stack")) return 7;
  return -1;
}

int32_t DocInsertionUnitCode(std::u16string_view option) {
  static constexpr CodeRow kUnits[] = {
      {1, u"DIFUG1"}, {1, u"DIUJ1"}, {1, u"DIUL1"}, {1, u"DIFUH1"},  {1, u"DIUP1"},
      {2, u"DIFUJ1"}, {2, u"DIUH1"}, {2, u"DIUK1"}, {2, u"MXCF11"}, {2, u"DIUN1"},
  };
  return Lookup(kUnits, option, true, -1);
}

}  // namespace finishing

namespace {

DWORD ReadPrinterDword(HANDLE printer, const char16_t* name, DWORD fallback) {
  DWORD type = 0, value = 0, needed = 0;
  if (!printer || GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE*>(&value), sizeof value, &needed) !=
                      ERROR_SUCCESS ||
      needed != sizeof value)
    return fallback;
  return value;
}

finishing::Column ColumnOf(int32_t productClass) {
  return productClass == kProductDedev   ? finishing::kDedevColumn
         : productClass == kProductZozuv ? finishing::kZozuvColumn
                                         : finishing::kStandardColumn;
}

}  // namespace

bool CJXTreeView::HasPrivateDevmode() { return coreHelper_ && coreHelper_->GetPrivateDevMode(); }

bool CJXTreeView::HasTabSheets() { return workingSettings().View().I32(JXOffset::TabSheetsInUse) > 0; }

const char16_t* CJXTreeView::StaplingFeature() {
  return GetProductClass() == kProductZozuv || PdlType() == 3 ? u"StapleLocation" : u"Stapling";
}

const char16_t* CJXTreeView::FoldingFeature() {
  const int32_t cls = GetProductClass();
  const char16_t* feature = cls == kProductDedev   ? (PdlType() == 3 ? u"JCLSHFolding" : u"SHFolding")
                            : cls == kProductVerod ? u"PCFolding"
                            : cls == kProductZozuv ? u"CNFolding"
                            : GetPrintContractLevel(Printer()) == 2 ? u"PCFolding"
                                                                    : u"Folding";
  return feature;
}

const char16_t* CJXTreeView::PunchingFeature() {
  const int32_t cls = GetProductClass();
  return cls == kProductDedev ? (PdlType() == 3 ? u"JCLSHPunching" : u"SHPunching")
         : cls == kProductZozuv ? u"CNPunching"
                                : u"Punching";
}

int32_t CJXTreeView::GetSelectedStapleCode() {
  if (!coreHelper_ || HasTabSheets()) return 0;
  std::u16string option;
  if (!ReadOption(StaplingFeature(), &option)) return 0;
  return finishing::StapleCode(ColumnOf(GetProductClass()), option);
}

int32_t CJXTreeView::GetSelectedPunchCode() {
  if (!HasPrivateDevmode()) return 0;
  std::u16string option;
  if (!ReadOption(PunchingFeature(), &option)) return 0;
  int32_t code = 0;
  switch (GetProductClass()) {
    case kProductDedev: code = finishing::PunchEdgeCode(finishing::kDedevColumn, option); break;
    case kProductZozuv:
      code = option == u"2PU" ? 3 : finishing::PunchEdgeCode(finishing::kZozuvColumn, option);
      break;
    default: code = option == u"None" ? 0 : finishing::PunchEdgeCode(finishing::kStandardColumn, option); break;
  }
  return HasTabSheets() ? 0 : code;
}

int32_t CJXTreeView::GetSelectedFoldCode() {
  if (!HasPrivateDevmode()) return 0;
  const int32_t cls = GetProductClass();
  const char16_t* feature =
      HasAccessoriesWithoutPrintContract(coreHelper_, cls) ? u"PCFolding" : FoldingFeature();
  std::u16string option;
  if (!ReadOption(feature, &option)) return 0;
  int32_t code = 0;
  switch (cls) {
    case kProductDedev:
      code = platform::EqualsNoCase(option, u"In-Bi-Fold") ? 6 : finishing::FoldCode(finishing::kDedevColumn, option);
      break;
    case kProductZozuv:
      code = platform::EqualsNoCase(option, u"2OnAbv") ? 6 : finishing::FoldCode(finishing::kZozuvColumn, option);
      break;
    default:
      code = platform::EqualsNoCase(option, u"Default") ? 0 : finishing::FoldCode(finishing::kStandardColumn, option);
      break;
  }
  return HasTabSheets() ? 0 : code;
}

int32_t CJXTreeView::GetOutputAccessoryType() {
  if (!coreHelper_) return -1;
  const int32_t cls = GetProductClass();
  const char16_t* feature = HasAccessoriesWithoutPrintContract(coreHelper_, cls) ? u"PCOptionalOutputBin"
                            : cls == kProductDedev                                ? u"SHAccessoryOutputBins"
                            : cls == kProductZozuv                                ? u"CNAccessoryOutputBins"
                            : GetPrintContractLevel(Printer()) == 2               ? u"PCOptionalOutputBin"
                                                                                  : u"AccessoryOutputBins";
  std::u16string option;
  if (!ReadOption(feature, &option)) return -1;
  return finishing::OutputAccessoryCode(cls, option);
}

int32_t CJXTreeView::GetDocInsertionUnitCode() {
  const int32_t cls = GetProductClass();
  if (cls != kProductDedev && cls != kProductZozuv) return -1;
  std::u16string option;
  if (!ReadOption(cls == kProductDedev ? u"SHDocInsertionUnit" : u"CNDocInsertionUnit", &option)) return -1;
  return finishing::DocInsertionUnitCode(option);
}

int32_t CJXTreeView::GetFoldUnitType(int32_t level) {
  if (!coreHelper_) return -1;
  const int32_t cls = GetProductClass();
  std::u16string option;
  if (cls == kProductDedev || cls == kProductZozuv) {
    if (!ReadOption(cls == kProductDedev ? u"SHPaperFoldUnit" : u"CNPaperFoldUnit", &option) ||
        platform::EqualsNoCase(option, u"None"))
      return -1;
    return cls == kProductDedev ? 25 : 22;
  }
  bool contractUnits = cls == kProductVerod || level == 2;
  if (!contractUnits && cls == kProductStandard) {
    HANDLE printer = Printer();
    contractUnits = ReadPrinterDword(printer, u"EACStatus", 1) != 3 && GetPrintContractLevel(printer) == 0 &&
                    HasPrintContractAccessories(coreHelper_);
  }
  if (contractUnits) {
    std::u16string v, c;
    const bool vFold = ReadOption(u"PCVFoldUnit", &v) && !platform::EqualsNoCase(v, u"NOTINSTALLED");
    const bool cFold = ReadOption(u"PCCFoldUnit", &c) && !platform::EqualsNoCase(c, u"NOTINSTALLED");
    return vFold || cFold ? 27 : -1;
  }
  return GetOutputAccessoryType();
}

int32_t CJXTreeView::IsFinishingUnitInstalled(int32_t kind) {
  if (!coreHelper_ || (kind != 1 && kind != 15 && kind != 16)) return 0;
  const int32_t level = GetPrintContractLevel(Printer());
  if (level != 0 && level != 2) return 0;
  const char16_t* feature = GetAccessoryFeatureKeyword(GetProductClass(), kind, level, PdlType());
  std::u16string option;
  if (!feature || !ReadOption(feature, &option)) return 0;
  if (kind == 1) return option.find(u"_PC") != std::u16string::npos && option != u"NotInstalled" ? 1 : 0;
  return option != u"NOTINSTALLED" ? 1 : 0;
}

int32_t CJXTreeView::IsFinishingUnitOptionInstalled(int32_t kind) {
  if (!coreHelper_ || (kind != 15 && kind != 16)) return 0;
  std::u16string option;
  if (!ReadOption(kind == 15 ? u"BookletMakerUnit_PC" : u"StaplingUnit_PC", &option)) return 0;
  return option != u"NOTINSTALLED" ? 1 : 0;
}

bool CJXTreeView::HasStandardStaplingAccessory() {
  return IsFinishingUnitInstalled(16) == 1 || IsFinishingUnitInstalled(15) == 1;
}

bool CJXTreeView::HasVerodStaplingAccessory() {
  return IsFinishingUnitOptionInstalled(16) == 1 || IsFinishingUnitOptionInstalled(15) == 1;
}

bool CJXTreeView::IsEconomodePQGroupSelected() {
  if (!coreHelper_ || GetPrintContractLevel(Printer()) != 2) return false;
  std::u16string group;
  return ReadOption(u"PrintQualityGroup", &group) && platform::EqualsNoCase(group, u"PQGroup_ECONOMODE_PC");
}

// ---- what the page preview draws ----

int32_t CJXTreeView::GetPunchUnitType() {
  if (!HasPrivateDevmode()) return -1;
  const int32_t cls = GetProductClass();
  std::u16string unit;
  struct Row {
    const char16_t* option;
    int32_t type;
  };
  static constexpr Row kDedev[] = {{u"None", 0},      {u"2Holes", 1},    {u"3Holes", 2},
                                   {u"4Holes", 3},    {u"2or4Holes", 4}, {u"4HolesWide", 5}};
  static constexpr Row kZozuv[] = {{u"None", 0}, {u"2Holes", 1}, {u"2or3Holes", 2}, {u"2or4Holes", 3}, {u"4Holes", 4}};
  static constexpr Row kStandard[] = {{u"NOTINSTALLED", 0},   {u"JX2HolePunch", 1},   {u"23PunchUnit_PC", 1},
                                      {u"JX3HolePunch", 2},   {u"JX4HolePunch", 3},   {u"24PunchUnit_PC", 3},
                                      {u"4SwedishPunchUnit_PC", 3}};
  auto find = [&](const auto& rows) {
    for (const Row& r : rows)
      if (platform::EqualsNoCase(unit, r.option)) return r.type;
    return -1;
  };
  switch (cls) {
    case kProductDedev: return ReadOption(u"SHPuncherUnit", &unit) ? find(kDedev) : -1;
    case kProductZozuv: return ReadOption(u"CNPuncherUnit", &unit) ? find(kZozuv) : -1;
    default: return ReadOption(u"JXPunchUnitType", &unit) ? find(kStandard) : -1;
  }
}

int32_t CJXTreeView::GetPunchPreviewCode() {
  if (!HasPrivateDevmode()) return -1;
  const int32_t cls = GetProductClass();
  const char16_t* unitFeature = cls == kProductDedev   ? u"SHPuncherUnit"
                                : cls == kProductZozuv ? u"CNPuncherUnit"
                                                       : u"JXPunchUnitType";
  std::u16string unit;
  if (!ReadOption(unitFeature, &unit)) return cls == kProductStandard ? GetPunchHoleClass() : -1;
  auto is = [&](const std::u16string& text, std::initializer_list<const char16_t*> names) {
    for (const char16_t* n : names)
      if (platform::EqualsNoCase(text, n)) return true;
    return false;
  };
  // The position, or false when it cannot be read or punches nothing.
  auto position = [&](std::u16string* out) {
    return ReadOption(PunchingFeature(), out) && !platform::EqualsNoCase(*out, u"None");
  };
  if (cls == kProductDedev) {
    if (is(unit, {u"None"})) return 0;
    if (is(unit, {u"2Holes"})) return 1;
    if (is(unit, {u"4Holes"})) return 3;
    if (is(unit, {u"4HolesWide"})) return 4;
    std::u16string at, paper;
    if (is(unit, {u"3Holes"})) {
      if (!position(&at)) return -1;
      if (!ReadOption(u"PageSize", &paper) && !ReadOption(u"PaperSize", &paper)) return -1;
      if (is(at, {u"3H-Left-LE", u"3H-3Right-RE", u"3H-Top-LE"})) return 2;
      if (is(at, {u"3H-PortTop-SE", u"3H-LandLeft-SE", u"3H-LandRight-RE"}) && is(paper, {u"A3", u"11X17"})) return 2;
      return 1;
    }
    if (is(unit, {u"2or4Holes"})) {
      if (!position(&at)) return -1;
      return is(at, {u"2H-Left-LE", u"2H-Top-SE", u"2H-Right-RE", u"2H-Left-SE", u"2H-Top-LE"}) ? 1 : 3;
    }
    return -1;
  }
  if (cls == kProductZozuv) {
    if (is(unit, {u"None"})) return 0;
    if (is(unit, {u"2Holes"})) return 1;
    if (is(unit, {u"4Holes"})) return 3;
    const bool twoOrThree = is(unit, {u"2or3Holes"}), twoOrFour = is(unit, {u"2or4Holes"});
    if (!twoOrThree && !twoOrFour) return -1;
    std::u16string at, paper;
    if (!position(&at) || !ReadOption(u"PageSize", &paper)) return -1;
    if (is(at, {u"2PU", u"2PL", u"InAnyPU", u"InAnyPB", u"2PLLandscape", u"2PB"})) return 1;
    if (twoOrThree) return is(at, {u"InAnyPUTOP", u"InAnyPBLEFT"}) && is(paper, {u"LEGAL"}) ? 1 : 2;
    return is(at, {u"2PBTOP", u"2PULEFT"}) ? 1 : 3;
  }
  int32_t code = -1;
  if (is(unit, {u"NOTINSTALLED"})) code = 0;
  else if (is(unit, {u"JX2HolePunch"})) code = 1;
  else if (is(unit, {u"JX3HolePunch"})) code = 2;
  else if (is(unit, {u"JX4HolePunch"})) code = 3;
  if (is(unit, {u"NOTINSTALLED"}) || unit.find(u"_PC") != std::u16string::npos) {
    std::u16string punching;
    if (ReadOption(u"Punching", &punching) && !platform::EqualsNoCase(punching, u"None"))
      code = GetPunchHoleClassExtended();
  }
  return code;
}
