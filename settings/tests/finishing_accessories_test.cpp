#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <vector>
#include <string>

#include "null_core_helper.h"
#include "platform/spooler_admin.h"
#include "settings/preconfig/finishing_accessories.h"
#include "test_queue.h"
#include "win32/windows.h"

namespace {

// The option store of a property sheet: remembers what was selected, and how.
class SelectionsCore : public foundationtest::NullCoreHelper {
 public:
  std::map<std::u16string, std::pair<std::u16string, uint32_t>> set;
  HANDLE printer = nullptr;
  int SetOption(JXFeatureArg feature, const char16_t* option, uint32_t mode) override {
    set[feature] = {option, mode};
    return kCoreOk;
  }
  HANDLE GetPrinterHandle() override { return printer; }
  int GetOption(JXFeatureArg, char16_t**, int32_t, uint32_t) override { return kCoreNotFound; }

  std::u16string Selected(const char16_t* feature) const {
    auto it = set.find(feature);
    return it == set.end() ? u"<unset>" : it->second.first;
  }
};

struct DeviceFixture : ::testing::Test {
  tovtest::TempRoot root;
  tovtest::TestQueue queue_;
  SelectionsCore core;
  void SetUp() override {
    ASSERT_TRUE(queue_.Install(tovtest::QueueSetup()));
    core.printer = queue_.printer();
  }
  // A device answer as the bidi cache keeps it.
  void Answer(const char16_t* key, DWORD word) {
    ASSERT_EQ(SetPrinterDataExW(core.printer, u"PrinterDriverData\\BidiCache", key, REG_DWORD,
                                reinterpret_cast<BYTE*>(&word), 4),
              DWORD(ERROR_SUCCESS));
  }
  void PrintContract() {
    Answer(u"PRINT_CONTRACT_VERSION_MAJOR", 1);
    Answer(u"PRINT_CONTRACT_VERSION_MINOR", 0);
  }
  DWORD ModifiedFlag() {
    DWORD type = 0, needed = 0, value = 0xFFFF;
    GetPrinterDataW(core.printer, u"PCUnitComboModifiedByUserFlag", &type, reinterpret_cast<BYTE*>(&value), 4, &needed);
    return value;
  }
};

}  // namespace

TEST(AccessoryKeywords, ByFamilyLevelAndPdl) {
  struct Case { int32_t family, kind, level; int pdl; const char16_t* keyword; };
  const Case cases[] = {
      {0, 15, 1, 2, nullptr}, {0, 15, 0, 2, u"BookletMakerUnit_PC"}, {0, 15, 2, 2, u"BookletMakerUnit_PC"},
      {1, 5, 2, 3, u"StapleLocation"}, {1, 5, 2, 2, u"Stapling"}, {3, 5, 0, 2, u"StapleLocation"},
      {2, 7, 2, 3, u"JCLVKSOutputBin"}, {2, 7, 2, 2, u"VKSOutputBin"}, {0, 0, 2, 2, u"PCOptionalOutputBin"},
      {0, 0, 1, 2, u"AccessoryOutputBins"}, {7, 0, 1, 2, u"AccessoryOutputBins"}, {0, 4, 2, 2, u"PCFolding"},
      {1, 4, 0, 3, u"JCLSHFolding"}, {2, 2, 0, 2, nullptr}, {2, 8, 0, 2, nullptr}, {0, 8, 0, 2, u"JXInstallableHCO"},
      {1, 14, 0, 3, u"JCLSHBackCoverInsertion"}, {1, 13, 0, 2, u"SHFrontCoverInsertion"}, {0, 10, 0, 2, nullptr},
      {2, 16, 1, 2, u"StaplingUnit_PC"}, {1, 16, 2, 2, nullptr}, {0, 17, 0, 2, nullptr}, {3, 1, 0, 2, u"CNPuncherUnit"},
  };
  for (const Case& c : cases) {
    const char16_t* k = GetAccessoryFeatureKeyword(c.family, c.kind, c.level, c.pdl);
    SCOPED_TRACE(testing::Message() << c.family << "/" << c.kind << "/" << c.level << "/" << c.pdl);
    if (!c.keyword) {
      EXPECT_EQ(k, nullptr);
    } else {
      ASSERT_NE(k, nullptr);
      EXPECT_EQ(std::u16string(k), c.keyword);
    }
  }
}

TEST_F(DeviceFixture, StaplingUnitFromTheStapleAnswers) {
  PrintContract();
  for (const char16_t* key : {u"PC_THREE_STAPLE_BOTTOM", u"PC_THREE_STAPLE_TOP", u"PC_THREE_STAPLE_RIGHT",
                              u"PC_THREE_STAPLE_LEFT", u"PC_TWO_STAPLE_BOTTOM", u"PC_TWO_STAPLE_TOP",
                              u"PC_TWO_STAPLE_RIGHT", u"PC_ONE_STAPLE_RIGHT", u"PC_ONE_STAPLE_LEFT"})
    Answer(key, 0);
  Answer(u"PC_TWO_STAPLE_LEFT", 2);
  Answer(u"PC_FOLD_AND_STITCH", 1);
  DWORD seven = 7;
  SetPrinterDataW(core.printer, u"PCUnitComboModifiedByUserFlag", REG_DWORD, reinterpret_cast<BYTE*>(&seven), 4);

  PrintContractAccessoriesHandler handler(&core, kFamilyStandard);
  StringList units, unsupported;
  handler.CollectStapleOptions(units, unsupported);
  EXPECT_EQ(units, StringList({u"2StapleUnit_PC"}));
  EXPECT_EQ(unsupported.size(), 9u);
  EXPECT_EQ(FindStringInList(unsupported.begin(), unsupported.end(), u"2StaplesLeft_PC"), unsupported.end());

  handler.UpdateStaplingUnits();
  EXPECT_EQ(ModifiedFlag(), 0u);
  EXPECT_EQ(core.Selected(u"StaplingUnit_PC"), u"2StapleUnit_PC");
  EXPECT_EQ(core.set[u"StaplingUnit_PC"].second, 2u);
  EXPECT_EQ(core.Selected(u"BookletMakerUnit_PC"), u"INSTALLED");

  // Family 1 reads the answers and resets the flag but selects no unit.
  SetPrinterDataW(core.printer, u"PCUnitComboModifiedByUserFlag", REG_DWORD, reinterpret_cast<BYTE*>(&seven), 4);
  SelectionsCore other;
  other.printer = core.printer;
  PrintContractAccessoriesHandler dedev(&other, kFamilyDedev);
  dedev.UpdateStaplingUnits();
  EXPECT_EQ(ModifiedFlag(), 0u);
  EXPECT_TRUE(other.set.empty());
}

TEST_F(DeviceFixture, PunchUnitByRegion) {
  struct Case { DWORD region; bool hasRegion; std::vector<std::pair<const char16_t*, DWORD>> answers;
                const char16_t* unit; std::vector<const char16_t*> unsupported; };
  const Case cases[] = {
      {2, true, {{u"PC_FOUR_HOLES_LEFT", 2}}, u"24PunchUnit_PC", {u"FourHolesLeftSwd_PC"}},
      {3, true, {{u"PC_FOUR_HOLES_LEFT", 2}}, u"4SwedishPunchUnit_PC", {u"FourHolesLeft_PC"}},
      {0, false, {{u"PC_THREE_HOLES_LEFT", 2}, {u"PC_THREE_HOLES_TOP", 2}}, u"NotInstalled",
       {u"ThreeHolesLeft_PC", u"ThreeHolesTop_PC"}},
      {0, false, {{u"PC_TWO_HOLES_TOP", 2}, {u"PC_TWO_HOLES_LEFT", 0}}, u"23PunchUnit_PC", {u"TwoHolesLeft_PC"}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // Each case on a queue of its own.
    queue_.Close();
    core.printer = nullptr;
    core.set.clear();
    tovtest::TempRoot fresh;
    SetUp();
    if (c.hasRegion) Answer(u"PC_PUNCH_REGION", c.region);
    for (const auto& [key, word] : c.answers) Answer(key, word);
    PrintContractAccessoriesHandler handler(&core, kFamilyStandard);
    StringList units, unsupported;
    handler.CollectPunchOptions(units, unsupported);
    StringList expected(c.unsupported.begin(), c.unsupported.end());
    EXPECT_EQ(unsupported, expected) << "case " << i;
    handler.UpdatePunchUnits();
    EXPECT_EQ(core.Selected(u"JXPunchUnitType"), c.unit) << "case " << i;
    queue_.Close();
    core.printer = nullptr;
  }
}

TEST_F(DeviceFixture, FoldUnitsModifiedFlagAndOptionChecks) {
  Answer(u"PC_CFold_MaxSheets", 5);
  Answer(u"PC_VFold_MaxSheets", 0);
  PrintContractAccessoriesHandler handler(&core, kFamilyZozuvizu);
  handler.UpdateFoldUnits();
  EXPECT_EQ(core.Selected(u"PCCFoldUnit"), u"Installed");
  EXPECT_EQ(core.Selected(u"PCVFoldUnit"), u"NOTINSTALLED");

  // Without a print contract every unit counts as changed by hand.
  EXPECT_TRUE(handler.IsUnitUserModified(1));
  PrintContract();
  PrintContractAccessoriesHandler contract(&core, kFamilyStandard);
  EXPECT_TRUE(contract.IsUnitUserModified(1));  // no flag stored
  DWORD bits = 5;
  SetPrinterDataW(core.printer, u"PCUnitComboModifiedByUserFlag", REG_DWORD, reinterpret_cast<BYTE*>(&bits), 4);
  EXPECT_TRUE(contract.IsUnitUserModified(4));
  EXPECT_FALSE(contract.IsUnitUserModified(6));
  EXPECT_TRUE(PrintContractAccessoriesHandler(nullptr, 0).IsUnitUserModified(6));

  Answer(u"PC_TWO_STAPLE_LEFT", 0);
  EXPECT_TRUE(contract.ValidateFinishingOption(u"stapling", u"2staplesleft_pc"));
  EXPECT_EQ(core.Selected(u"stapling"), u"None");
  EXPECT_EQ(core.set[u"stapling"].second, 1u);
  EXPECT_TRUE(contract.ValidateFinishingOption(u"Stapling", u"FoldAndStitch_PC"));  // no fold-and-stitch
  Answer(u"PC_FOLD_AND_STITCH", 2);
  EXPECT_FALSE(contract.ValidateFinishingOption(u"Stapling", u"FoldAndStitch_PC"));
  Answer(u"PC_TWO_HOLES_LEFT", 0);
  EXPECT_TRUE(contract.ValidateFinishingOption(u"Punching", u"TwoHolesLeft_PC"));
  EXPECT_FALSE(contract.ValidateFinishingOption(u"Punching", u"TwoHolesTop_PC"));
  EXPECT_FALSE(contract.ValidateFinishingOption(u"OutputBin", u"TwoHolesLeft_PC"));
}
