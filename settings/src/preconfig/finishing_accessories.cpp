#include "settings/preconfig/finishing_accessories.h"

#include <vector>

#include "platform/text.h"
#include "win32/spooler.h"

namespace {

constexpr const char16_t* kUserModifiedFlag = u"PCUnitComboModifiedByUserFlag";
// The bidi answers as the bidi library keeps them in printer data; the
// settings model sits below that library and reads them directly.
constexpr const char16_t* kBidiAnswers = u"PrinterDriverData\\BidiCache";
constexpr DWORD kSupported = 2;

struct StapleRow { const char16_t* key; const char16_t* option; const char16_t* unit; };
constexpr StapleRow kStapleRows[] = {
    {u"PC_THREE_STAPLE_BOTTOM", u"3StaplesBottom_PC", u"3StapleUnit_PC"},
    {u"PC_THREE_STAPLE_TOP", u"3StaplesTop_PC", u"3StapleUnit_PC"},
    {u"PC_THREE_STAPLE_RIGHT", u"3StaplesRight_PC", u"3StapleUnit_PC"},
    {u"PC_THREE_STAPLE_LEFT", u"3StaplesLeft_PC", u"3StapleUnit_PC"},
    {u"PC_TWO_STAPLE_BOTTOM", u"2StaplesBottom_PC", u"2StapleUnit_PC"},
    {u"PC_TWO_STAPLE_TOP", u"2StaplesTop_PC", u"2StapleUnit_PC"},
    {u"PC_TWO_STAPLE_RIGHT", u"2StaplesRight_PC", u"2StapleUnit_PC"},
    {u"PC_TWO_STAPLE_LEFT", u"2StaplesLeft_PC", u"2StapleUnit_PC"},
    {u"PC_ONE_STAPLE_RIGHT", u"1StapleRight_PC", u"1StapleUnit_PC"},
    {u"PC_ONE_STAPLE_LEFT", u"1StapleLeft_PC", u"1StapleUnit_PC"},
};

struct PunchRow { const char16_t* key; const char16_t* option; const char16_t* unit; int kind; };
constexpr PunchRow kPunchRows[] = {
    {u"PC_TWO_HOLES_LEFT", u"TwoHolesLeft_PC", u"23PunchUnit_PC", 2},
    {u"PC_TWO_HOLES_RIGHT", u"TwoHolesRight_PC", u"23PunchUnit_PC", 2},
    {u"PC_TWO_HOLES_TOP", u"TwoHolesTop_PC", u"23PunchUnit_PC", 2},
    {u"PC_TWO_HOLES_BOTTOM", u"TwoHolesBottom_PC", u"23PunchUnit_PC", 2},
    {u"PC_THREE_HOLES_LEFT", u"ThreeHolesLeft_PC", u"23PunchUnit_PC", 3},
    {u"PC_THREE_HOLES_RIGHT", u"ThreeHolesRight_PC", u"23PunchUnit_PC", 3},
    {u"PC_THREE_HOLES_TOP", u"ThreeHolesTop_PC", u"23PunchUnit_PC", 3},
    {u"PC_THREE_HOLES_BOTTOM", u"ThreeHolesBottom_PC", u"23PunchUnit_PC", 3},
    {u"PC_FOUR_HOLES_LEFT", u"FourHolesLeft_PC", u"24PunchUnit_PC", 4},
    {u"PC_FOUR_HOLES_RIGHT", u"FourHolesRight_PC", u"24PunchUnit_PC", 4},
    {u"PC_FOUR_HOLES_TOP", u"FourHolesTop_PC", u"24PunchUnit_PC", 4},
    {u"PC_FOUR_HOLES_BOTTOM", u"FourHolesBottom_PC", u"24PunchUnit_PC", 4},
    {u"PC_FOUR_HOLES_LEFT", u"FourHolesLeftSwd_PC", u"4SwedishPunchUnit_PC", 5},
    {u"PC_FOUR_HOLES_RIGHT", u"FourHolesRightSwd_PC", u"4SwedishPunchUnit_PC", 5},
    {u"PC_FOUR_HOLES_TOP", u"FourHolesTopSwd_PC", u"4SwedishPunchUnit_PC", 5},
    {u"PC_FOUR_HOLES_BOTTOM", u"FourHolesBottomSwd_PC", u"4SwedishPunchUnit_PC", 5},
};

// The first 32-bit word of a cached answer; false when the answer is missing.
bool ReadAnswer(HANDLE printer, const char16_t* key, DWORD* word) {
  if (!printer) return false;
  DWORD type = 0, needed = 0;
  GetPrinterDataExW(printer, kBidiAnswers, key, &type, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::vector<BYTE> data(needed < 4 ? 4 : needed, 0);
  if (GetPrinterDataExW(printer, kBidiAnswers, key, &type, data.data(), needed, &needed) != ERROR_SUCCESS)
    return false;
  *word = DWORD(data[0]) | DWORD(data[1]) << 8 | DWORD(data[2]) << 16 | DWORD(data[3]) << 24;
  return true;
}

void AddUnit(StringList& units, const char16_t* unit) {
  if (FindStringInList(units.begin(), units.end(), unit) == units.end()) units.emplace_back(unit);
}

bool Holds(const StringList& list, const char16_t* text) {
  return FindStringInList(list.begin(), list.end(), text) != list.end();
}

}  // namespace

const char16_t* GetAccessoryFeatureKeyword(int32_t family, int32_t kind, int32_t level, int pdlType) {
  const bool ps = pdlType == 3;
  const bool pc = level == 2;
  switch (kind) {
    case 0:
      return family == 1 ? u"SHAccessoryOutputBins" : family == 2 ? u"VKSOptionalOutputBin"
             : family == 3 ? u"CNAccessoryOutputBins" : pc ? u"PCOptionalOutputBin" : u"AccessoryOutputBins";
    case 1: return family == 1 ? u"SHPuncherUnit" : family == 3 ? u"CNPuncherUnit" : u"JXPunchUnitType";
    case 2: return family == 1 ? u"SHPaperFoldUnit" : family == 3 ? u"CNPaperFoldUnit" : nullptr;
    case 3: return family == 1 ? u"SHDocInsertionUnit" : family == 3 ? u"CNDocInsertionUnit" : nullptr;
    case 4:
      return family == 1 ? (ps ? u"JCLSHFolding" : u"SHFolding") : family == 2 ? u"PCFolding"
             : family == 3 ? u"CNFolding" : pc ? u"PCFolding" : u"Folding";
    case 5: return family == 3 || ps ? u"StapleLocation" : u"Stapling";
    case 6:
      return family == 1 ? (ps ? u"JCLSHPunching" : u"SHPunching") : family == 3 ? u"CNPunching" : u"Punching";
    case 7:
      return family == 1 ? (ps ? u"JCLSHOutputBin" : u"SHOutputBin")
             : family == 2 ? (ps ? u"JCLVKSOutputBin" : u"VKSOutputBin") : family == 3 ? u"CNOutput" : u"OutputBin";
    case 8: return family == 1 ? u"SHInstallableHCO" : family == 2 ? nullptr : family == 3 ? u"CNInstallableHCO" : u"JXInstallableHCO";
    case 9:
      return family == 1 ? u"SHMOutputBinHCOMap" : family == 2 ? u"VKSOutputBinHCOMap"
             : family == 3 ? u"CNMOutputBinHCOMap" : u"JXMOutputBinHCOMap";
    case 11: return family == 1 ? u"SHLargeCapacityTray" : nullptr;
    case 12: return family == 1 ? u"SHByPassTray" : nullptr;
    case 13: return family == 1 ? (ps ? u"JCLSHFrontCoverInsertion" : u"SHFrontCoverInsertion") : nullptr;
    case 14: return family == 1 ? (ps ? u"JCLSHBackCoverInsertion" : u"SHBackCoverInsertion") : nullptr;
    case 15:
    case 16: {
      const char16_t* unit = kind == 15 ? u"BookletMakerUnit_PC" : u"StaplingUnit_PC";
      if (family == 2) return unit;
      if (family == 1 || family == 3) return nullptr;
      return level == 2 || level == 0 ? unit : nullptr;
    }
    default: return nullptr;
  }
}

StringList::const_iterator FindStringInList(StringList::const_iterator first, StringList::const_iterator end,
                                            const std::u16string& text) {
  for (; first != end; ++first)
    if (*first == text) return first;
  return end;
}

PrintContractAccessoriesHandler::~PrintContractAccessoriesHandler() {
  core_ = nullptr;
  family_ = 0;
}

void PrintContractAccessoriesHandler::ResetUserModifiedFlag() {
  DWORD zero = 0;
  SetPrinterDataW(Printer(), kUserModifiedFlag, REG_DWORD, reinterpret_cast<BYTE*>(&zero), sizeof zero);
}

bool PrintContractAccessoriesHandler::UnitGateOpen() {
  if (family_ == kFamilyDedev || family_ == kFamilyZozuvizu) return false;
  if (family_ == kFamilyVerod) return true;
  int32_t level = GetPrintContractLevel(Printer());
  return level == 2 || level == 0;
}

void PrintContractAccessoriesHandler::CollectStapleOptions(StringList& units, StringList& unsupported) {
  for (const StapleRow& row : kStapleRows) {
    DWORD word = 0;
    if (!ReadAnswer(Printer(), row.key, &word)) continue;
    if (word == kSupported) AddUnit(units, row.unit);
    else unsupported.emplace_back(row.option);
  }
}

void PrintContractAccessoriesHandler::CollectPunchOptions(StringList& units, StringList& unsupported) {
  DWORD region = 0;
  if (!ReadAnswer(Printer(), u"PC_PUNCH_REGION", &region)) region = 0;
  for (const PunchRow& row : kPunchRows) {
    DWORD word = 0;
    if (!ReadAnswer(Printer(), row.key, &word)) continue;
    if (word != kSupported) {
      unsupported.emplace_back(row.option);
    } else if (row.kind == 2 || DWORD(row.kind - 2) == region) {
      AddUnit(units, row.unit);
    } else {
      unsupported.emplace_back(row.option);
    }
  }
}

void PrintContractAccessoriesHandler::IsFoldAndStitchSupported(int* flag) {
  if (!flag) return;
  DWORD word = 0;
  *flag = ReadAnswer(Printer(), u"PC_FOLD_AND_STITCH", &word) && (word == 1 || word == 2) ? 1 : 0;
}

void PrintContractAccessoriesHandler::SelectStaplingUnit(const StringList& units) {
  if (!core_ || !UnitGateOpen()) return;
  const char16_t* choice = u"NOTINSTALLED";
  for (const char16_t* unit : {u"3StapleUnit_PC", u"2StapleUnit_PC", u"1StapleUnit_PC"}) {
    if (Holds(units, unit)) {
      choice = unit;
      break;
    }
  }
  core_->SetOption(u"StaplingUnit_PC", choice, 2);
}

void PrintContractAccessoriesHandler::SelectBookletMakerUnit(int foldAndStitch) {
  if (!core_ || !UnitGateOpen()) return;
  core_->SetOption(u"BookletMakerUnit_PC", foldAndStitch ? u"INSTALLED" : u"NOTINSTALLED", 2);
}

void PrintContractAccessoriesHandler::SelectPunchUnit(const StringList& units) {
  if (!core_) return;
  const char16_t* feature =
      family_ == kFamilyDedev ? u"SHPuncherUnit" : family_ == kFamilyZozuvizu ? u"CNPuncherUnit" : u"JXPunchUnitType";
  const char16_t* choice = u"NotInstalled";
  for (const char16_t* unit : {u"4SwedishPunchUnit_PC", u"24PunchUnit_PC", u"23PunchUnit_PC"}) {
    if (Holds(units, unit)) {
      choice = unit;
      break;
    }
  }
  core_->SetOption(feature, choice, 2);
}

void PrintContractAccessoriesHandler::UpdateStaplingUnits() {
  if (!core_) return;
  ResetUserModifiedFlag();
  StringList units, unsupported;
  CollectStapleOptions(units, unsupported);
  SelectStaplingUnit(units);
  int foldAndStitch = 0;
  IsFoldAndStitchSupported(&foldAndStitch);
  SelectBookletMakerUnit(foldAndStitch);
}

void PrintContractAccessoriesHandler::UpdateFoldUnits() {
  if (!core_) return;
  struct Fold { const char16_t* key; const char16_t* feature; };
  for (const Fold& f : {Fold{u"PC_CFold_MaxSheets", u"PCCFoldUnit"}, Fold{u"PC_VFold_MaxSheets", u"PCVFoldUnit"}}) {
    DWORD word = 0;
    if (ReadAnswer(Printer(), f.key, &word)) core_->SetOption(f.feature, word ? u"Installed" : u"NOTINSTALLED", 2);
  }
}

void PrintContractAccessoriesHandler::UpdatePunchUnits() {
  if (!core_) return;
  ResetUserModifiedFlag();
  StringList units, unsupported;
  CollectPunchOptions(units, unsupported);
  SelectPunchUnit(units);
}

bool PrintContractAccessoriesHandler::IsUnitUserModified(DWORD mask) {
  if (!core_ || GetPrintContractLevel(Printer()) != 2) return true;
  DWORD type = 0, needed = 0, value = 0;
  if (GetPrinterDataW(Printer(), kUserModifiedFlag, &type, reinterpret_cast<BYTE*>(&value), sizeof value, &needed) !=
          ERROR_SUCCESS ||
      needed != sizeof value)
    return true;
  return (value & mask) == mask;
}

bool PrintContractAccessoriesHandler::ValidateFinishingOption(const char16_t* feature, const char16_t* option) {
  if (!core_ || !feature || !option) return false;
  StringList units, unsupported;
  auto holdsNoCase = [&](const char16_t* text) {
    for (const auto& s : unsupported)
      if (platform::EqualsNoCase(s, text)) return true;
    return false;
  };
  if (platform::EqualsNoCase(feature, u"StapleLocation") || platform::EqualsNoCase(feature, u"Stapling")) {
    CollectStapleOptions(units, unsupported);
    int foldAndStitch = 0;
    IsFoldAndStitchSupported(&foldAndStitch);
    bool isFold = platform::EqualsNoCase(option, u"FoldAndStitch_PC");
    if ((!isFold && holdsNoCase(option)) || (isFold && !foldAndStitch)) {
      core_->SetOption(feature, u"None", 1);
      return true;
    }
    return false;
  }
  if (platform::EqualsNoCase(feature, u"Punching")) {
    CollectPunchOptions(units, unsupported);
    if (holdsNoCase(option)) {
      core_->SetOption(feature, u"None", 1);
      return true;
    }
  }
  return false;
}
