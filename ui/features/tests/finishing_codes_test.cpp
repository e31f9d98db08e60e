// The finishing codes: every row of the staple, punch, fold, accessory and
// insertion-unit tables, then the engine's readers of the current choices
// per family (tab sheets, unreadable features, exact comparisons) and the
// punch-hole codes of the page preview.
#include <gtest/gtest.h>

#include "finishing_fixture.h"

namespace {

using finishing::Column;
using finishingtest::FinishingTest;

// One table row: each option in the group must give the same code. The pointers refer to string
// literals, which live for the whole program, so the vector may hold them without copying.
struct CodeGroup {
  int32_t code;
  std::vector<const char16_t*> options;
};

// Takes the lookup as a function pointer, so one driver serves StapleCode, PunchEdgeCode and
// FoldCode, which share this signature. A lookup with other parameters, such as
// OutputAccessoryCode with its class number, needs its own loop.
void ExpectCodes(int32_t (*lookup)(Column, std::u16string_view), Column column, const std::vector<CodeGroup>& groups) {
  // EXPECT_EQ rather than ASSERT_EQ keeps the walk going after a mismatch, so one run reports each
  // wrong option. The message names the option and the column because the failing source line is
  // the same for every table.
  for (const CodeGroup& g : groups)
    for (const char16_t* o : g.options)
      EXPECT_EQ(lookup(column, o), g.code) << platform::ToUtf8(o) << " column " << column;
}

// Calls the lookup directly, without an engine or a sheet. An unknown option gives 0, the same as
// "None", so a caller cannot tell the two apart. The standard column ignores case ("1DIAGONAL" is
// 8 like "1diagonal"), and near names differ: "1left" is 8 but "1leftparallel" is 1, and
// "2StaplesLeftOrTop_PC" is 21 while "3StaplesLeftOrTop_PC" is 0.
TEST(FinishingCodes, StapleCodesOfEveryFamily) {
  ExpectCodes(finishing::StapleCode, finishing::kStandardColumn,
              {{0, {u"None", u"3StaplesLeftOrTop_PC", u"Default", u"Unheard"}},
               {1, {u"1parallel", u"1Staple_PC", u"1StapleLeft_PC", u"1leftparallel", u"1parallelRX5120"}},
               {2, {u"2parallel"}},
               {3, {u"3parallel", u"3left", u"3StaplesLeft_PC", u"3parallelRX5120"}},
               {6, {u"6parallel"}},
               {7, {u"Custom"}},
               {8, {u"1diagonal", u"1left", u"1diagonalRX5120", u"1diagonalZT", u"1DIAGONAL"}},
               {9, {u"Stitching", u"StitchingReverse", u"StitchingReverseFold", u"FoldAndStitch_PC"}},
               {10, {u"1rightparallel", u"1StapleRight_PC", u"1rightAngled", u"1right"}},
               {11, {u"1diagonalright"}},
               {12, {u"2right", u"2StaplesRight_PC"}},
               {13, {u"3right", u"3StaplesRight_PC"}},
               {14, {u"2top", u"2StaplesTop_PC", u"2topRX5120"}},
               {15, {u"3top", u"3StaplesTop_PC", u"3topRX5120"}},
               {21, {u"2leftortop", u"2StaplesLeftOrTop_PC"}},
               {22, {u"2leftortop_withpreview"}},
               {23, {u"2left", u"2StaplesLeft_PC", u"2leftRX5120"}},
               {24, {u"OneStapleAngled"}},
               {25, {u"3StaplesBottom_PC"}},
               {26, {u"2StaplesBottom_PC"}},
               // Other families' options mean nothing to the standard column.
               {0, {u"1StapleLeftLEPort_SH", u"1PRU_CN"}}});
  // The "1diagonal" row expects 0 although the standard column gives it 8: a column does not fall
  // back to the standard one. Where the families do meet, they share numbers, as
  // "2StaplesLeftLEPort_SH" gives 23 just like the standard "2StaplesLeft_PC".
  ExpectCodes(finishing::StapleCode, finishing::kDedevColumn,
              {{0, {u"None", u"Default", u"1diagonal"}},
               {8, {u"1StapleLeftLEPort_SH"}},
               {11, {u"1StapleRightREPort_SH"}},
               {12, {u"2StaplesRightREPort_SH"}},
               {14, {u"2StaplesTopSEPort_SH"}},
               {18, {u"FoldInward_SH"}},
               {19, {u"FoldOutward_SH"}},
               {20, {u"FoldAndStitch_SH"}},
               {23, {u"2StaplesLeftLEPort_SH"}}});
  // The Landscape suffix is part of the choice and moves the code: "1PLU_CN" is 8 but
  // "1PLULandscape_CN" is 11, the code of "1PRU_CN". Likewise "1PLB_CN" is 16 and
  // "1PLBLandscape_CN" is 8. Dropping the suffix before the lookup would give the wrong corner.
  ExpectCodes(finishing::StapleCode, finishing::kZozuvColumn,
              {{0, {u"None", u"Default", u"1diagonal"}},
               {8, {u"1PLBLandscape_CN", u"1PLU_CN"}},
               {11, {u"1PRU_CN", u"1PLULandscape_CN"}},
               {14, {u"2PU_CN", u"2PLLandscape_CN"}},
               {16, {u"1PLB_CN", u"1PRB_CN"}},
               {17, {u"VFold_CN"}},
               {20, {u"FoldAndStitch_CN"}},
               {23, {u"2PL_CN", u"2PB_CN"}}});
}

// The code tells the edge, not the number of holes.
TEST(FinishingCodes, PunchEdgeCodesOfEveryFamily) {
  // "2PunchLeft", "3PunchLeft" and "24PunchLeft" all give 1. The LeftOrTop names need care:
  // "2PunchLeftOrTop" is 1 with the left edge, "3PunchLeftOrTop" is 6, and the _WithPreview forms
  // are 5. Case is ignored here, as "2PUNCHLEFT" shows.
  ExpectCodes(finishing::PunchEdgeCode, finishing::kStandardColumn,
              {{0, {u"None", u"Unheard"}},
               {1, {u"Left", u"2PunchLeft", u"2PunchLeftOrTop", u"3PunchLeft", u"4PunchLeft", u"23PunchLeft",
                    u"24PunchLeft", u"2PunchLT", u"2Punchleftparallel", u"TwoHolesLeft_PC", u"ThreeHolesLeft_PC",
                    u"FourHolesLeft_PC", u"FourHolesLeftSwd_PC", u"2PUNCHLEFT"}},
               {2, {u"Right", u"2PunchRight", u"3PunchRight", u"4PunchRight", u"23PunchRight", u"24PunchRight",
                    u"2PunchRT", u"2Punchrightparallel", u"TwoHolesRight_PC", u"ThreeHolesRight_PC",
                    u"FourHolesRight_PC", u"FourHolesRightSwd_PC"}},
               {3, {u"2PunchTop", u"3PunchTop", u"4PunchTop", u"23PunchTop", u"24PunchTop", u"2PunchT",
                    u"2PunchTopparallel", u"TwoHolesTop_PC", u"ThreeHolesTop_PC", u"FourHolesTop_PC",
                    u"FourHolesTopSwd_PC"}},
               {4, {u"2PunchBottom", u"23PunchBottom", u"24PunchBottom", u"2PunchBT", u"2PunchBottomparallel",
                    u"TwoHolesBottom_PC", u"ThreeHolesBottom_PC", u"FourHolesBottom_PC", u"FourHolesBottomSwd_PC"}},
               {5, {u"2PunchLeftOrTop_WithPreview", u"3PunchLeftOrTop_WithPreview", u"4PunchLeftOrTop_WithPreview"}},
               {6, {u"3PunchLeftOrTop", u"4PunchLeftOrTop", u"23PunchLeftOrTop", u"24PunchLeftOrTop",
                    u"TwoHolesLeftOrTop_PC", u"ThreeHolesLeftOrTop_PC", u"FourHolesLeftOrTop_PC",
                    u"FourHolesLeftOrTopSwd_PC"}}});
  // "2H-Left-LE" gives 1 but "2h-left-le" gives 0, unlike the standard column. A standard name
  // such as "2PunchLeft" also gives 0 here.
  ExpectCodes(finishing::PunchEdgeCode, finishing::kDedevColumn,
              {{1, {u"2H-Left-LE", u"3H-Left-LE", u"3H-LandLeft-SE", u"4H-Left-LE", u"4HW-Left-LE", u"2H-Left-SE",
                    u"3H-Left-SE", u"4H-Left-SE", u"4HW-Left-SE"}},
               {2, {u"2H-Right-RE", u"2H-LandRight-RE", u"3H-3Right-RE", u"3H-LandRight-RE", u"3H-2Right-RE",
                    u"4H-LandRight-RE", u"4H-Right-RE", u"4HW-LandRight-RE", u"4HW-Right-RE"}},
               {3, {u"2H-Top-SE", u"3H-Top-SE", u"3H-PortTop-SE", u"4H-Top-SE", u"4HW-Top-SE", u"2H-Top-LE",
                    u"3H-Top-LE", u"4H-Top-LE", u"4HW-Top-LE"}},
               // The family's keywords compare exactly.
               {0, {u"2h-left-le", u"None", u"2PunchLeft"}}});
  // "2PU" is 0 in this table, yet GetSelectedPunchCode is expected to give 3 for it in
  // SelectedPunchAndFoldCodesByFamily. The engine's reader therefore does more than this lookup,
  // and the two expectations must be kept apart when either changes.
  ExpectCodes(finishing::PunchEdgeCode, finishing::kZozuvColumn,
              {{1, {u"InAnyPB", u"InAnyPL", u"2PULEFT", u"InAnyPBLEFT", u"InAnyPULEFT", u"4PULEFT"}},
               {3, {u"InAnyPU", u"2PLLandscape", u"InAnyPLLandscape", u"4PU", u"4PLLandscape", u"2PBTOP",
                    u"InAnyPBTOP", u"InAnyPUTOP", u"4PBTOP"}},
               {0, {u"inanypb", u"2PU", u"None"}}});
}

TEST(FinishingCodes, FoldCodesOfEveryFamily) {
  // "ZFold" (3) and "Z_Fold" (12) are different folds, so the underscore must survive any clean-up
  // of the names, while case does not matter ("trifoldinward" is 1). "FoldAndStitch_SH" is 8 as a
  // fold here but 20 as a staple in the DEDEV column: the code spaces of the lookups are separate.
  ExpectCodes(finishing::FoldCode, finishing::kStandardColumn,
              {{1, {u"TriFoldInward", u"PCInwardCFoldLeftUp", u"PCInwardCFoldRightDown", u"trifoldinward"}},
               {2, {u"TriFoldOutward", u"PCOutwardCFoldLeftUp", u"PCOutwardCFoldRightDown"}},
               {3, {u"ZFold"}},
               {6, {u"HalfFoldInward", u"PCInwardVFold"}},
               {7, {u"HalfFoldOutward", u"PCOutwardVFold"}},
               {8, {u"FoldAndStitch_SH"}},
               {9, {u"HalfFold"}},
               {10, {u"HalfFoldNarrow"}},
               {11, {u"LetterFold"}},
               {12, {u"Z_Fold"}},
               {0, {u"None", u"ZOnL"}}});
  // Left and right variants collapse into one code, as "ZOnL" and "ZOnR" both give 14. "ZOnL"
  // means nothing to the standard column and "TriFoldInward" nothing to this one; both give 0
  // there.
  ExpectCodes(finishing::FoldCode, finishing::kZozuvColumn,
              {{7, {u"2OnRev"}},
               {1, {u"COnDownL", u"COnDownR"}},
               {2, {u"COnUpL", u"COnUpR"}},
               {13, {u"3OnBack", u"3OnFront"}},
               {14, {u"ZOnL", u"ZOnR"}},
               {15, {u"4OnObvOut", u"4OnObvIn"}},
               {16, {u"4OnRevOut", u"4OnRevIn"}},
               {0, {u"None", u"TriFoldInward"}}});
  // Different names meet in the same numbers across the families: "Out-Bi-Fold" here, "2OnRev" in
  // the Zozuv column and "HalfFoldOutward" in the standard one are each 7.
  ExpectCodes(finishing::FoldCode, finishing::kDedevColumn,
              {{7, {u"Out-Bi-Fold"}},
               {1, {u"In-Tri-Fold-Top", u"In-Tri-Fold-Left"}},
               {2, {u"Out-Tri-Fold-Top", u"Out-Tri-Fold-Left"}},
               {13, {u"Z-fold-Top", u"Z-fold-Left"}},
               {14, {u"Eng-Z-fold"}},
               {15, {u"In-DBParallel-Fold"}},
               {16, {u"Out-DBParallel-Fold"}},
               {0, {u"None", u"ZOnL"}}});
}

// These two lookups report an unknown option as -1, not 0 as the staple, punch and fold lookups
// do. For accessories "None" is a known option with its own code, 1, in classes 0 and 2.
TEST(FinishingCodes, OutputAccessoryAndInsertionUnitCodes) {
  struct Case {
    // The accessory class chooses which names are known. "500Stapler" is 8 in class 0 but -1 in
    // classes 1 and 3, where even "None" is -1.
    int32_t cls;
    const char16_t* option;
    int32_t code;
  } cases[] = {
      {0, u"None", 1},
      {2, u"None", 1},
      {0, u"MBM5Mailbox", 3},
      {0, u"MBM8Mailbox", 4},
      {0, u"MBM7Mailbox", 5},
      {0, u"3000Stapler", 6},
      {0, u"3000Stacker", 7},
      {0, u"500Stapler", 8},
      {0, u"500Stacker", 9},
      {0, u"MultiFunctionFinisher", 10},
      {0, u"MBM3Mailbox", 11},
      {0, u"750Stapler", 12},
      {0, u"SS3MailboxMode", 13},
      {0, u"SS3StackerMode", 14},
      {0, u"BookletMakerFinisher", 15},
      {0, u"InLineFolder", 16},
      {0, u"StaplerStackerFunctionSeparator", 17},
      {0, u"500stapler", 8},
      // Contained texts, in their order: a puncher-stapler is not a stapler.
      {0, u"HighPuncherStapler", 23},
      {0, u"XBookletMakerFinisherY", 15},
      {0, u"OwnSTAPLEbin", 6},
      {0, u"BigStackBin", 7},
      {0, u"Mailbox", -1},
      // The family classes know only their own accessories.
      {1, u"None", -1},
      {1, u"500Stapler", -1},
      {1, u"MXFN27", 26},
      {3, u"None", -1},
      {3, u"STPLFIN1", 18},
      {3, u"BKLTFIN2", 19},
      {3, u"INFIN3", 20},
      {3, u"500Stapler", -1},
  };
  // In class 0 a name can match by a part of it, ignoring case: "OwnSTAPLEbin" gives 6. The order
  // of those tests matters, since "HighPuncherStapler" also contains a stapler text and would give
  // 6 instead of 23 if that were tried first. "Mailbox" alone matches nothing and gives -1.
  for (const Case& c : cases)
    EXPECT_EQ(finishing::OutputAccessoryCode(c.cls, c.option), c.code) << c.cls << " " << platform::ToUtf8(c.option);
  for (const char16_t* o : {u"DIFUG1", u"DIUJ1", u"DIUL1", u"DIFUH1", u"DIUP1"})
    EXPECT_EQ(finishing::DocInsertionUnitCode(o), 1) << platform::ToUtf8(o);
  for (const char16_t* o : {u"DIFUJ1", u"DIUH1", u"DIUK1", u"MXCF11", u"DIUN1"})
    EXPECT_EQ(finishing::DocInsertionUnitCode(o), 2) << platform::ToUtf8(o);
  // Insertion units compare exactly: "DIUJ1" is 1 but "diuj1" is -1. "None" has no code of its own
  // here, unlike for accessories.
  for (const char16_t* o : {u"diuj1", u"None", u""}) EXPECT_EQ(finishing::DocInsertionUnitCode(o), -1);
}

// Goes through the engine, which must pick both the feature to read and the column to look it up
// in. The same option text can thus give different codes: "1diagonal" is 8 for Standard and 0 for
// DEDEV, while VEROD gets the standard code 14 for "2StaplesTop_PC".
TEST_F(FinishingTest, SelectedStapleCodeByFamily) {
  struct Case {
    const char* cls;
    // The PDL type changes the feature that is read, not the column. In the last row "1PRU_CN"
    // would be 11 in the Zozuv column, but a Standard device gives 0. "Stapling" still holds the
    // VEROD row's "2StaplesTop_PC", code 14, so the 0 also shows that this feature was not read.
    int32_t pdl;
    const char16_t* feature;
    const char16_t* option;
    int32_t code;
  } cases[] = {
      {"Standard", 2, u"Stapling", u"Default", 0},
      {"Standard", 2, u"Stapling", u"1diagonal", 8},
      {"Standard", 2, u"Stapling", u"1StapleRight_PC", 10},
      {"DEDEV", 2, u"Stapling", u"Default", 0},
      {"DEDEV", 2, u"Stapling", u"2StaplesLeftLEPort_SH", 23},
      {"DEDEV", 2, u"Stapling", u"1diagonal", 0},
      {"VEROD", 2, u"Stapling", u"2StaplesTop_PC", 14},
      {"ZozuvIZU", 2, u"StapleLocation", u"Default", 0},
      {"ZozuvIZU", 2, u"StapleLocation", u"1PLU_CN", 8},
      // PostScript queues read "StapleLocation" in every family.
      {"Standard", 3, u"StapleLocation", u"1PRU_CN", 0},
  };
  // Family makes a new engine for each row, but the sheet is kept, so choices of earlier rows
  // remain selected. A row must therefore set each feature its result depends on.
  for (const Case& c : cases) {
    Family(c.cls, c.pdl);
    Select(c.feature, c.option);
    EXPECT_EQ(engine_->GetSelectedStapleCode(), c.code) << c.cls << " " << platform::ToUtf8(c.option);
  }
  // Starts from a readable choice with the non-zero code 14, so that each 0 below has one cause.
  Family("ZozuvIZU");
  Select(u"StapleLocation", u"2PU_CN");
  EXPECT_EQ(engine_->GetSelectedStapleCode(), 14);
  engine_->workingSettings().View().SetU32(JXOffset::TabSheetsInUse, 1);
  EXPECT_EQ(engine_->GetSelectedStapleCode(), 0) << "tab sheets";
  // The feature is removed while the tab sheets still force 0; the flag is then cleared, leaving
  // the missing feature as the only reason for the last 0.
  sheet_->Remove("StapleLocation");
  engine_->workingSettings().View().SetU32(JXOffset::TabSheetsInUse, 0);
  EXPECT_EQ(engine_->GetSelectedStapleCode(), 0) << "unreadable";
}

// The feature names vary by family and not in step: VEROD shares "Punching" with Standard but
// reads its folds from "PCFolding". "In-Bi-Fold" and "2OnAbv", both 6, are checked here and not in
// the fold table test.
TEST_F(FinishingTest, SelectedPunchAndFoldCodesByFamily) {
  struct Case {
    const char* cls;
    const char16_t* punchFeature;
    const char16_t* punch;
    int32_t punchCode;
    const char16_t* foldFeature;
    const char16_t* fold;
    int32_t foldCode;
  } cases[] = {
      {"Standard", u"Punching", u"None", 0, u"Folding", u"TriFoldInward", 1},
      {"Standard", u"Punching", u"2PunchLeft", 1, u"Folding", u"ZFold", 3},
      {"Standard", u"Punching", u"3PunchLeftOrTop", 6, u"Folding", u"None", 0},
      {"DEDEV", u"SHPunching", u"3H-Top-SE", 3, u"SHFolding", u"In-Bi-Fold", 6},
      {"DEDEV", u"SHPunching", u"2H-Right-RE", 2, u"SHFolding", u"Z-fold-Left", 13},
      {"VEROD", u"Punching", u"ThreeHolesLeft_PC", 1, u"PCFolding", u"PCInwardVFold", 6},
      {"ZozuvIZU", u"CNPunching", u"2PU", 3, u"CNFolding", u"2OnAbv", 6},
      {"ZozuvIZU", u"CNPunching", u"2PULEFT", 1, u"CNFolding", u"ZOnL", 14},
      {"ZozuvIZU", u"CNPunching", u"2PL", 0, u"CNFolding", u"COnDownR", 1},
  };
  // Punch and fold are selected together and read from one engine, so a row also shows that
  // neither choice disturbs the other's code.
  for (const Case& c : cases) {
    Family(c.cls);
    Select(c.punchFeature, c.punch);
    Select(c.foldFeature, c.fold);
    EXPECT_EQ(engine_->GetSelectedPunchCode(), c.punchCode) << c.cls << " " << platform::ToUtf8(c.punch);
    EXPECT_EQ(engine_->GetSelectedFoldCode(), c.foldCode) << c.cls << " " << platform::ToUtf8(c.fold);
  }
  // Any tab sheet in the job makes both 0.
  engine_->workingSettings().View().SetU32(JXOffset::TabSheetsInUse, 2);
  EXPECT_EQ(engine_->GetSelectedPunchCode(), 0);
  // The last table row left "COnDownR" selected, code 1, so this 0 comes from the tab sheets and
  // not from the choice.
  EXPECT_EQ(engine_->GetSelectedFoldCode(), 0);
  // Without a private devmode nothing is read.
  engine_->workingSettings().View().SetU32(JXOffset::TabSheetsInUse, 0);
  // The engine holds a pointer to this param, so the change reaches it without a new
  // SetCommonUIParam call. The tab sheet flag was cleared first, as it would give 0 by itself.
  sheet_->param.pOEMDM = nullptr;
  EXPECT_EQ(engine_->GetSelectedPunchCode(), 0);
  EXPECT_EQ(engine_->GetSelectedFoldCode(), 0);
}

// Walks one sheet through four families. Each Family call renews the engine, but options and
// printer data written earlier stay, so the order of the steps is part of the test.
TEST_F(FinishingTest, AccessoryInsertionAndFoldUnits) {
  Family("DEDEV");
  EXPECT_EQ(engine_->GetOutputAccessoryType(), -1) << "a DEDEV device without its finisher is never 1";
  Select(u"SHAccessoryOutputBins", u"MXFN27");
  EXPECT_EQ(engine_->GetOutputAccessoryType(), 26);
  // For DEDEV the finisher just selected is what makes stapling available.
  EXPECT_EQ(engine_->IsStaplingSupported(), 1);
  EXPECT_EQ(engine_->GetDocInsertionUnitCode(), -1);
  Select(u"SHDocInsertionUnit", u"DIUH1");
  EXPECT_EQ(engine_->GetDocInsertionUnitCode(), 2);
  // Set on the sheet directly, because the fixture's Select goes through the helper and asserts
  // that the option was accepted. "DIUJ1" would give 1.
  sheet_->Select("SHDocInsertionUnit", "diuj1");
  EXPECT_EQ(engine_->GetDocInsertionUnitCode(), -1) << "exact";
  EXPECT_EQ(engine_->GetFoldUnitType(0), -1);
  Select(u"SHPaperFoldUnit", u"FD505");
  EXPECT_EQ(engine_->GetFoldUnitType(0), 25);

  Family("ZozuvIZU");
  Select(u"CNAccessoryOutputBins", u"BKLTFIN2");
  EXPECT_EQ(engine_->GetOutputAccessoryType(), 19);
  Select(u"CNDocInsertionUnit", u"DIUL1");
  EXPECT_EQ(engine_->GetDocInsertionUnitCode(), 1);
  Select(u"CNPaperFoldUnit", u"FD3");
  EXPECT_EQ(engine_->GetFoldUnitType(0), 22);

  Family("Standard");
  EXPECT_EQ(engine_->GetOutputAccessoryType(), 1);
  EXPECT_EQ(engine_->GetDocInsertionUnitCode(), -1);
  // The argument chooses the source: 0 takes the accessory code when no print-contract unit is
  // installed, here 1 for "None", and 2 asks the print-contract fold units.
  EXPECT_EQ(engine_->GetFoldUnitType(0), 1) << "the accessory code";
  EXPECT_EQ(engine_->GetFoldUnitType(2), -1) << "print-contract fold units, none installed";
  // The V-fold unit stays installed through the next steps. "500Stapler" still gives accessory 8
  // beside it, and once the bin is back to "None" GetFoldUnitType(0) turns from 1 into 27.
  Select(u"PCVFoldUnit", u"INSTALLED");
  EXPECT_EQ(engine_->GetFoldUnitType(2), 27);
  Select(u"AccessoryOutputBins", u"500Stapler");
  EXPECT_EQ(engine_->GetOutputAccessoryType(), 8);
  // With print-contract units and no contract the print-contract bin is read.
  Select(u"AccessoryOutputBins", u"None");
  EXPECT_EQ(engine_->GetFoldUnitType(0), 27) << "units without a contract";
  // The fold unit is taken out before the stapling unit goes in, so the following results rest on
  // the stapling unit alone.
  Select(u"PCVFoldUnit", u"NOTINSTALLED");
  Select(u"StaplingUnit_PC", u"1StapleUnit_PC");
  EXPECT_EQ(engine_->GetOutputAccessoryType(), 1) << "PCOptionalOutputBin None";
  // Unit 16 answers to "StaplingUnit_PC"; its neighbour 15 must stay 0, which catches a check that
  // accepts any installed unit.
  EXPECT_EQ(engine_->IsFinishingUnitInstalled(16), 1);
  EXPECT_EQ(engine_->IsFinishingUnitInstalled(15), 0);
  // Accessory code 1 must not be read as "no stapling": the stapling unit is enough.
  EXPECT_EQ(engine_->IsStaplingSupported(), 1) << "code 1, but a stapling unit";
  Select(u"JXPunchUnitType", u"JX2HolePunch");
  // Unit 1 looks at the punch unit's option, not just at its presence. "JX2HolePunch" is a punch
  // but gives 0, and "23PunchUnit_PC" gives 1.
  EXPECT_EQ(engine_->IsFinishingUnitInstalled(1), 0) << "not a print-contract punch";
  Select(u"JXPunchUnitType", u"23PunchUnit_PC");
  EXPECT_EQ(engine_->IsFinishingUnitInstalled(1), 1);
  EXPECT_EQ(engine_->IsFinishingUnitInstalled(6), 0);
  // Automatic configuration without a contract (level 1) has no units.
  SetData(u"PrinterDriverData", u"EACStatus", 3);
  SetBidi(u"PRINT_CONTRACT_VERSION_MAJOR", 0);
  SetBidi(u"PRINT_CONTRACT_VERSION_MINOR", 0);
  // The data changed under a living engine, so the contract level has to be reset before it is
  // asked again; PrintContract in the fixture ends with the same call.
  engine_->ResetPrintContractLevel();
  EXPECT_EQ(engine_->IsFinishingUnitInstalled(16), 0);
  // The two queries part here: IsFinishingUnitInstalled also depends on the contract level, while
  // this one still sees the selected "1StapleUnit_PC".
  EXPECT_EQ(engine_->IsFinishingUnitOptionInstalled(16), 1);

  Family("VEROD");
  // "1StapleUnit_PC" is still selected from the Standard steps, and the zero contract version is
  // still in the printer data. Stapling is supported all the same, until the unit itself is set to
  // NOTINSTALLED.
  EXPECT_EQ(engine_->IsStaplingSupported(), 1) << "its stapling unit";
  Select(u"StaplingUnit_PC", u"NOTINSTALLED");
  EXPECT_EQ(engine_->IsStaplingSupported(), 0);
}

// Selecting the economode group is not enough. The same choice turns from false to true once
// PrintContract writes version 1.0 and resets the level, and the contract alone does not do it
// either, as the normal group shows.
TEST_F(FinishingTest, EconomodeGroupOnlyWithAPrintContract) {
  Family("Standard");
  Select(u"PrintQualityGroup", u"PQGroup_ECONOMODE_PC");
  EXPECT_FALSE(engine_->IsEconomodePQGroupSelected());
  PrintContract();
  EXPECT_TRUE(engine_->IsEconomodePQGroupSelected());
  Select(u"PrintQualityGroup", u"PQGroup_Normal");
  EXPECT_FALSE(engine_->IsEconomodePQGroupSelected());
}

TEST_F(FinishingTest, PunchUnitAndPreviewCodes) {
  // A row sets unit, punch position and paper, since the preview may depend on all three.
  // "3H-PortTop-SE" on a "3Holes" unit gives 1 on A4 but 2 on A3, and "InAnyPUTOP" gives 1 on
  // LEGAL but 2 on LETTER.
  struct Case {
    const char* cls;
    int32_t pdl;
    const char16_t* unit;
    const char16_t* position;
    const char16_t* paper;
    // Unit types are numbered per family: "2or4Holes" is 4 for DEDEV and 3 for ZozuvIZU. For the
    // preview, "JX3HolePunch" gives 2 even with no position, but "24PunchUnit_PC" gives -1 until
    // "24PunchLeft" makes it 1. The position can outweigh the unit: "FourHolesLeft_PC" on
    // "4SwedishPunchUnit_PC" is 3, and "FourHolesLeftSwd_PC" with no unit is 4.
    int32_t unitType, preview;
  } cases[] = {
      {"DEDEV", 2, u"3Holes", u"3H-PortTop-SE", u"A4", 2, 1},
      {"DEDEV", 2, u"3Holes", u"3H-PortTop-SE", u"A3", 2, 2},
      {"DEDEV", 2, u"3Holes", u"3H-Left-LE", u"A4", 2, 2},
      {"DEDEV", 2, u"3Holes", u"None", u"A4", 2, -1},
      {"DEDEV", 2, u"2or4Holes", u"2H-Top-LE", u"A4", 4, 1},
      {"DEDEV", 2, u"2or4Holes", u"3H-Top-LE", u"A4", 4, 3},
      {"DEDEV", 2, u"4HolesWide", u"None", u"A4", 5, 4},
      {"DEDEV", 2, u"None", u"None", u"A4", 0, 0},
      {"ZozuvIZU", 3, u"2or3Holes", u"InAnyPUTOP", u"LEGAL", 2, 1},
      {"ZozuvIZU", 3, u"2or3Holes", u"InAnyPUTOP", u"LETTER", 2, 2},
      {"ZozuvIZU", 3, u"2or3Holes", u"2PU", u"LETTER", 2, 1},
      {"ZozuvIZU", 3, u"2or4Holes", u"2PBTOP", u"LETTER", 3, 1},
      {"ZozuvIZU", 3, u"2or4Holes", u"4PU", u"LETTER", 3, 3},
      {"ZozuvIZU", 3, u"4Holes", u"None", u"LETTER", 4, 3},
      {"Standard", 2, u"24PunchUnit_PC", u"None", u"A4", 3, -1},
      {"Standard", 2, u"24PunchUnit_PC", u"24PunchLeft", u"A4", 3, 1},
      {"Standard", 2, u"JX3HolePunch", u"None", u"A4", 2, 2},
      {"Standard", 2, u"NOTINSTALLED", u"FourHolesLeftSwd_PC", u"A4", 0, 4},
      {"Standard", 2, u"4SwedishPunchUnit_PC", u"FourHolesLeft_PC", u"A4", 3, 3},
  };
  for (const Case& c : cases) {
    Family(c.cls, c.pdl);
    // The class is wrapped in std::string because == on two const char* would compare addresses,
    // not text.
    const char16_t* unitFeature = std::string(c.cls) == "DEDEV"      ? u"SHPuncherUnit"
                                  : std::string(c.cls) == "ZozuvIZU" ? u"CNPuncherUnit"
                                                                     : u"JXPunchUnitType";
    const char16_t* positionFeature = std::string(c.cls) == "DEDEV"      ? u"SHPunching"
                                      : std::string(c.cls) == "ZozuvIZU" ? u"CNPunching"
                                                                         : u"Punching";
    Select(unitFeature, c.unit);
    Select(positionFeature, c.position);
    // Sets both "PaperSize" and "PageSize", so a row need not know which of them its family and
    // PDL type read.
    Paper(c.paper);
    const std::string what = std::string(c.cls) + " " + platform::ToUtf8(c.unit) + " " + platform::ToUtf8(c.position) +
                             " " + platform::ToUtf8(c.paper);
    EXPECT_EQ(engine_->GetPunchUnitType(), c.unitType) << what;
    EXPECT_EQ(engine_->GetPunchPreviewCode(), c.preview) << what;
  }
  // A standard device whose unit cannot be read falls back to the hole class.
  Family("Standard");
  Select(u"Punching", u"3PunchLeftOrTop");
  // Nothing puts a removed feature back, and Family keeps the same sheet, so this must come after
  // the table loop, which selects the unit in each row.
  sheet_->Remove("JXPunchUnitType");
  EXPECT_EQ(engine_->GetPunchUnitType(), -1);
  // The unit type is -1, yet "3PunchLeftOrTop" still gives preview 2, the same code as a
  // "JX3HolePunch" unit. For DEDEV a missing unit is expected to give -1.
  EXPECT_EQ(engine_->GetPunchPreviewCode(), 2);
  Family("DEDEV");
  sheet_->Remove("SHPuncherUnit");
  EXPECT_EQ(engine_->GetPunchPreviewCode(), -1);
  sheet_->param.pOEMDM = nullptr;
  EXPECT_EQ(engine_->GetPunchUnitType(), -1);
}

}  // namespace
