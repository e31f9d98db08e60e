// Moving a finishing position to its counterpart: every row of the remap
// tables in both directions, with a paper-group change (extra 1) and a
// folding change (extra 2), a conflicting target, the never-matching
// "4PBLandScape" rows; then the finishing resets and the published stapling
// support.
#include <gtest/gtest.h>

#include "finishing_fixture.h"

namespace {

using finishingtest::FinishingTest;
using finishingtest::Strings;

using Rows = std::vector<std::pair<std::string, std::string>>;

// Turns the rows into plain string pairs that gtest can compare and print. Order and repeats are
// kept, which matters because a name can occur twice in one column, as InAnyPUTOP does.
Rows PairTexts(const std::vector<finishing::Pair>& rows) {
  Rows out;
  for (const finishing::Pair& r : rows) out.emplace_back(platform::ToUtf8(r.first), platform::ToUtf8(r.second));
  return out;
}

// Pins the tables used when the sheet is turned. The first column holds the portrait name and the
// second the landscape one; a single table serves both directions, depending on which column is
// searched.
TEST(FinishingRemap, RowsByFamilyKindPaperAndUnit) {
  struct Case {
    int32_t cls;
    // Kind 4 is folding and kind 6 punching. Kind 5, stapling, has no rows, so a staple position
    // is not carried over through these tables. Folding does not depend on the unit, hence the -1
    // in its rows.
    int kind;
    // Class 1 looks at the first flag and class 3 at the second. On large paper one table covers
    // the units together: asking for unit 2 of class 1 also returns the 2H, 4H and 4HW rows.
    bool letterOrA4, legal;
    int32_t unit;
    // A row with "None" first means that the landscape name has no portrait partner: turning
    // 3H-LandRight-RE upright gives up the position.
    Rows rows;
  } cases[] = {
      {1, 4, false, false, -1,
       {{"In-Tri-Fold-Top", "In-Tri-Fold-Left"}, {"Out-Tri-Fold-Top", "Out-Tri-Fold-Left"}, {"Z-fold-Top", "Z-fold-Left"}}},
      {1, 6, true, false, 1, {{"2H-Left-LE", "2H-Left-SE"}, {"2H-Top-SE", "2H-Top-LE"}, {"2H-Right-RE", "2H-LandRight-RE"}}},
      {1, 6, true, false, 2, {{"3H-Left-LE", "3H-Left-SE"}, {"3H-Top-SE", "3H-Top-LE"}, {"3H-3Right-RE", "3H-2Right-RE"}}},
      {1, 6, true, false, 3, {{"4H-Left-LE", "4H-Left-SE"}, {"4H-Top-SE", "4H-Top-LE"}, {"4H-Right-RE", "4H-LandRight-RE"}}},
      {1, 6, true, false, 4,
       {{"2H-Left-LE", "2H-Left-SE"}, {"2H-Top-SE", "2H-Top-LE"}, {"2H-Right-RE", "2H-LandRight-RE"},
        {"4H-Left-LE", "4H-Left-SE"}, {"4H-Top-SE", "4H-Top-LE"}, {"4H-Right-RE", "4H-LandRight-RE"}}},
      {1, 6, true, false, 5,
       {{"4HW-Left-LE", "4HW-Left-SE"}, {"4HW-Top-SE", "4HW-Top-LE"}, {"4HW-Right-RE", "4HW-LandRight-RE"}}},
      {1, 6, true, false, 6, {}},
      {1, 6, false, false, 2,
       {{"2H-Top-SE", "2H-Left-SE"}, {"None", "2H-LandRight-RE"}, {"3H-PortTop-SE", "3H-LandLeft-SE"},
        {"None", "3H-LandRight-RE"}, {"4H-Top-SE", "4H-Left-SE"}, {"None", "4H-LandRight-RE"},
        {"4HW-Top-SE", "4HW-Left-SE"}, {"None", "4HW-LandRight-RE"}}},
      {3, 4, false, false, -1,
       {{"COnDownL", "COnDownR"}, {"COnUpL", "COnUpR"}, {"3OnBack", "3OnFront"}, {"ZOnL", "ZOnR"},
        {"4OnRevOut", "4OnRevIn"}, {"4OnObvOut", "4OnObvIn"}}},
      {3, 6, false, true, 1,
       {{"2PBTOP", "2PB"}, {"2PU", "2PULEFT"}, {"InAnyPUTOP", "InAnyPBLEFT"}, {"InAnyPUTOP", "InAnyPULEFT"},
        {"4PBTOP", "4PB"}, {"4PU", "4PULEFT"}}},
      {3, 6, false, false, 1, {{"2PU", "2PLLandscape"}, {"2PL", "2PB"}}},
      {3, 6, false, false, 2, {{"InAnyPL", "InAnyPLLandscape"}, {"InAnyPU", "InAnyPB"}}},
      {3, 6, false, false, 3, {{"2PU", "2PLLandscape"}, {"2PL", "2PB"}, {"4PL", "4PLLandscape"}}},
      {3, 6, false, false, 4, {{"4PL", "4PLLandscape"}, {"4PU", "4PB"}}},
      {3, 6, false, false, 5, {}},
      {0, 6, true, false, 1, {}},
      {2, 4, true, false, 1, {}},
      {1, 5, true, false, 1, {}},
  };
  // Whole tables are compared, so a row added, dropped or moved in the code has to be changed here
  // as well.
  for (const Case& c : cases)
    EXPECT_EQ(PairTexts(finishing::RemapRows(c.cls, c.kind, c.letterOrA4, c.legal, c.unit)), c.rows)
        << c.cls << " kind " << c.kind << " unit " << c.unit;
}

// Pins the tables for a change of paper group or of folding. Here the columns are the names before
// and after such a change, not portrait and landscape, and the table itself says which column to
// search.
TEST(FinishingRemap, RowsForAPaperGroupOrFoldingChange) {
  struct Case {
    int32_t cls;
    int extra;
    // Whether the new paper belongs to the small group, and whether a Z-fold is selected. For
    // class 3, unit 1, the Z-fold turns the target of 2PB from 2PB into 2PULEFT.
    bool paper, zFold;
    int32_t unit;
    // The expected search direction. In these rows it equals the paper flag for extra 1 and the
    // opposite of the Z-fold flag for extra 2. False searches the first column, true the second.
    bool direction;
    Rows rows;
  } cases[] = {
      {1, 1, true, true, 1, true,
       {{"2H-Left-LE", "None"}, {"2H-Right-RE", "None"}, {"2H-Top-LE", "None"}, {"2H-LandRight-RE", "None"}}},
      {1, 1, false, true, 2, false,
       {{"3H-Left-LE", "None"}, {"3H-Top-SE", "3H-PortTop-SE"}, {"3H-3Right-RE", "None"}, {"3H-Top-LE", "None"},
        {"3H-Left-SE", "3H-LandLeft-SE"}, {"3H-2Right-RE", "None"}, {"3H-LandRight-RE", "None"}}},
      {1, 1, true, true, 3, true,
       {{"4H-Left-LE", "None"}, {"4H-Right-RE", "None"}, {"4H-Top-LE", "None"}, {"4H-LandRight-RE", "None"}}},
      {1, 1, true, true, 4, true,
       {{"2H-Left-LE", "None"}, {"2H-Right-RE", "None"}, {"2H-Top-LE", "None"}, {"2H-LandRight-RE", "None"},
        {"4H-Left-LE", "None"}, {"4H-Right-RE", "None"}, {"4H-Top-LE", "None"}, {"4H-LandRight-RE", "None"}}},
      {1, 1, true, true, 5, true,
       {{"4HW-Left-LE", "None"}, {"4HW-Right-RE", "None"}, {"4HW-Top-LE", "None"}, {"4HW-LandRight-RE", "None"}}},
      {1, 1, true, false, 1, true, {{"2H-Left-LE", "None"}, {"2H-Right-RE", "None"}, {"2H-Top-LE", "None"}}},
      {1, 1, true, false, 2, true,
       {{"3H-Left-LE", "None"}, {"3H-Top-SE", "3H-PortTop-SE"}, {"3H-3Right-RE", "None"}, {"3H-Top-LE", "None"},
        {"3H-Left-SE", "3H-LandLeft-SE"}, {"3H-2Right-RE", "3H-LandRight-RE"}}},
      {1, 1, true, false, 3, true, {{"4H-Left-LE", "None"}, {"4H-Right-RE", "None"}, {"4H-Top-LE", "None"}}},
      {1, 1, true, false, 4, true,
       {{"2H-Left-LE", "None"}, {"2H-Right-RE", "None"}, {"2H-Top-LE", "None"}, {"4H-Left-LE", "None"},
        {"4H-Right-RE", "None"}, {"4H-Top-LE", "None"}}},
      {1, 1, true, false, 5, true, {{"4HW-Left-LE", "None"}, {"4HW-Right-RE", "None"}, {"4HW-Top-LE", "None"}}},
      {1, 2, true, false, 1, true,
       {{"2H-LandRight-RE", "None"}, {"3H-LandRight-RE", "None"}, {"4H-LandRight-RE", "None"},
        {"4HW-LandRight-RE", "None"}}},
      {1, 2, true, true, 1, false,
       {{"2H-LandRight-RE", "None"}, {"3H-LandRight-RE", "None"}, {"4H-LandRight-RE", "None"},
        {"4HW-LandRight-RE", "None"}}},
      {3, 1, false, true, 1, false, {{"2PU", "2PU"}, {"2PB", "2PULEFT"}, {"2PL", "None"}, {"2PLLandscape", "None"}}},
      {3, 1, true, true, 2, true,
       {{"InAnyPU", "InAnyPUTOP"}, {"InAnyPB", "InAnyPBLEFT"}, {"InAnyPL", "None"}, {"InAnyPLLandscape", "None"}}},
      {3, 1, false, true, 3, false,
       {{"2PU", "2PU"}, {"2PB", "2PULEFT"}, {"None", "4PULEFT"}, {"2PL", "None"}, {"4PL", "None"}, {"None", "4PU"},
        {"2PLLandscape", "None"}, {"4PLLandscape", "None"}}},
      {3, 1, false, true, 4, false, {{"4PB", "4PULEFT"}, {"4PU", "4PU"}, {"4PL", "None"}, {"4PBLandScape", "None"}}},
      {3, 1, false, false, 1, false, {{"2PU", "2PBTOP"}, {"2PB", "2PB"}, {"2PL", "None"}, {"2PLLandscape", "None"}}},
      {3, 1, false, false, 2, false,
       {{"InAnyPU", "InAnyPUTOP"}, {"InAnyPB", "InAnyPBLEFT"}, {"InAnyPL", "None"}, {"InAnyPLLandscape", "None"}}},
      {3, 1, false, false, 3, false,
       {{"2PU", "2PBTOP"}, {"2PB", "2PB"}, {"4PLLandscape", "4PB"}, {"4PB", "None"}, {"2PL", "None"}, {"4PL", "None"},
        {"None", "4PBTOP"}, {"2PLLandscape", "None"}}},
      {3, 1, false, false, 4, false, {{"4PU", "4PBTOP"}, {"4PB", "4PB"}, {"4PL", "None"}, {"4PBLandScape", "None"}}},
      {3, 2, false, false, 1, true,
       {{"2PBTOP", "2PU"}, {"InAnyPUTOP", "InAnyPUTOP"}, {"4PBTOP", "4PU"}, {"2PB", "2PULEFT"},
        {"InAnyPBLEFT", "InAnyPULEFT"}, {"4PB", "4PULEFT"}}},
      {3, 3, false, false, 1, true, {}},
      {0, 1, true, false, 1, true, {}},
  };
  for (const Case& c : cases) {
    // The kind is fixed at 6 because these tables exist for punching only; the check after the
    // loop asks for folding and gets no rows.
    const finishing::RemapTable t = finishing::RemapRowsExtra(c.cls, 6, c.extra, c.paper, c.zFold, c.unit);
    EXPECT_EQ(PairTexts(t.rows), c.rows) << c.cls << " extra " << c.extra << " unit " << c.unit << " z " << c.zFold;
    // Checked apart from the rows, since the direction is filled in even when the table is empty,
    // as in the last two cases.
    EXPECT_EQ(t.direction, c.direction) << c.cls << " extra " << c.extra << " unit " << c.unit;
  }
  EXPECT_TRUE(finishing::RemapRowsExtra(1, 4, 1, true, false, 1).rows.empty()) << "punching only";
}

// Tests the lookup alone on two made-up rows. True searches the second column and returns the
// first, false does the reverse.
TEST(FinishingRemap, SearchDirectionAndExactness) {
  const std::vector<finishing::Pair> rows = {{u"3H-Top-SE", u"3H-Top-LE"}, {u"2PB", u"2PB"}};
  // Turns a null result into "-", so that "not found" can be told from a target that happens to be
  // "None".
  auto target = [&](bool direction, const char16_t* option) {
    const char16_t* t = finishing::FindRemapTarget(rows, direction, option);
    return t ? platform::ToUtf8(t) : std::string("-");
  };
  EXPECT_EQ(target(true, u"3H-Top-LE"), "3H-Top-SE");
  // 3H-Top-SE stands only in the first column, so a search of the second finds nothing. This is
  // why repeating a remap does not move a position back.
  EXPECT_EQ(target(true, u"3H-Top-SE"), "-");
  EXPECT_EQ(target(false, u"3H-Top-SE"), "3H-Top-LE");
  EXPECT_EQ(target(false, u"3h-top-se"), "-") << "exact";
  // A row with equal names counts as found and returns the same name. The position survives the
  // change instead of being treated as unknown.
  EXPECT_EQ(target(false, u"2PB"), "2PB");
}

// Shows the two outcomes of moving from Letter to A3: 2PL has the target "None" and is dropped,
// while 2PB maps to itself and stays.
TEST_F(FinishingTest, PaperChangeRemapsTheTwoHolePosition) {
  Family("ZozuvIZU", 3);
  Select(u"CNPuncherUnit", u"2Holes");
  Paper(u"LETTER");
  // Selected before the paper changes, because 2PL is a small-paper name. The order of selection,
  // new paper and refresh is what the paper-group remap works on.
  Select(u"CNPunching", u"2PL");
  Paper(u"A3");
  engine_->RefreshPunchingAvailability(1);
  EXPECT_EQ(Current(u"CNPunching"), "None");
  Paper(u"LETTER");
  Select(u"CNPunching", u"2PB");
  Paper(u"A3");
  engine_->RefreshPunchingAvailability(1);
  EXPECT_EQ(Current(u"CNPunching"), "2PB");
}

TEST_F(FinishingTest, PortraitSheetSearchesTheSecondColumn) {
  Family("DEDEV");
  Select(u"SHPuncherUnit", u"3Holes");
  Paper(u"A4");
  Sheet(1);
  Select(u"SHPunching", u"3H-Top-LE");
  // Arguments are the kind, the search direction and the extra change. With 0 for the last, the
  // ordinary orientation table for A4 and the three-hole unit is used, where 3H-Top-LE has
  // 3H-Top-SE as its partner.
  engine_->RemapFinishingOption(6, true, 0);
  EXPECT_EQ(Current(u"SHPunching"), "3H-Top-SE");
  engine_->RemapFinishingOption(6, true, 0);
  EXPECT_EQ(Current(u"SHPunching"), "3H-Top-SE") << "stays";
  // A target the platform marks as conflicting gives way to the first option.
  Select(u"SHPunching", u"3H-Top-LE");
  // The target itself is marked, not the option selected now. The remap finds its row as before
  // but then falls back to "None" instead of selecting a conflicting position.
  Constrain("SHPunching", u"3H-Top-SE");
  engine_->RemapFinishingOption(6, true, 0);
  EXPECT_EQ(Current(u"SHPunching"), "None");
  // A change to a Z-fold drops the landscape right edge; without one it stays.
  Select(u"SHPunching", u"3H-LandRight-RE");
  // Argument 2 asks for the folding change. With no Z-fold the second column is searched, which
  // holds only "None" for this family, so the right edge is not found and stays.
  engine_->RefreshPunchingAvailability(2);
  EXPECT_EQ(Current(u"SHPunching"), "3H-LandRight-RE");
  Select(u"SHFolding", u"Eng-Z-fold");
  // With Eng-Z-fold selected the first column is searched, and its row for 3H-LandRight-RE leads
  // to "None".
  engine_->RefreshPunchingAvailability(2);
  EXPECT_EQ(Current(u"SHPunching"), "None");
  Select(u"SHFolding", u"None");
  // Without a private devmode nothing moves.
  Select(u"SHPunching", u"3H-Top-LE");
  // Cleared in the last step, as the test does not restore it. The same call moved this very
  // selection at the start, so the unchanged result comes from the missing private devmode.
  sheet_->param.pOEMDM = nullptr;
  engine_->RemapFinishingOption(6, true, 0);
  EXPECT_EQ(Current(u"SHPunching"), "3H-Top-LE");
}

// The unit-4 rows name "4PBLandScape": no option of the family is spelled so,
// so a selected "4PLLandscape" never moves through them, while the unit-3
// table (the same paper change) moves it.
TEST_F(FinishingTest, MisspelledLandscapeRowsNeverMatch) {
  Family("ZozuvIZU", 3);
  Paper(u"A3");
  // This unit uses the unit-4 rows, which lack the selected name. Switching to the combined unit
  // below takes the unit-3 rows, where 4PLLandscape leads to 4PB, with the same call and the same
  // paper.
  Select(u"CNPuncherUnit", u"4Holes");
  Select(u"CNPunching", u"4PLLandscape");
  engine_->RemapFinishingOption(6, false, 1);
  EXPECT_EQ(Current(u"CNPunching"), "4PLLandscape");
  Select(u"CNPuncherUnit", u"2or4Holes");
  engine_->RemapFinishingOption(6, false, 1);
  EXPECT_EQ(Current(u"CNPunching"), "4PB");
}

// The reset needs more than one copy and a collate option named exactly "False" or "OFF".
// Lower-case "off" with two copies leaves the staple alone, as does a single copy with "False".
TEST_F(FinishingTest, UncollatedCopiesResetTheStapler) {
  Family("Standard");
  struct Case {
    int16_t copies;
    const char* collate;
    std::string staple;
  } cases[] = {{2, "False", "None"}, {3, "OFF", "None"}, {1, "False", "1StapleLeft_PC"},
               {2, "off", "1StapleLeft_PC"}, {2, "ON", "1StapleLeft_PC"}};
  for (const Case& c : cases) {
    // The copies are written to the private settings while collation is chosen in the tree, so the
    // reset draws on two sources. The availability test for uncollated copies sets the public
    // devmode fields instead.
    private_.View().SetU16(treefield::kCopies, uint16_t(c.copies));
    sheet_->Select("Collate", c.collate);
    // Selected again on each pass, since the first two cases reset it to "None" and the later ones
    // expect it to be kept.
    Select(u"Stapling", u"1StapleLeft_PC");
    engine_->ResetStapleForUncollatedCopies();
    EXPECT_EQ(Current(u"Stapling"), c.staple) << c.copies << " " << c.collate;
  }
}

// First the reset that acts only on conflicting selections, then the one that clears the finishing
// features whatever their state.
TEST_F(FinishingTest, ConstrainedStapleAndFoldAndTheFullReset) {
  Family("DEDEV");
  Select(u"Stapling", u"2StaplesTopSEPort_SH");
  Select(u"SHFolding", u"In-Bi-Fold");
  // A conflict on the staple alone is not enough. The option is reset only once the paper size is
  // marked as well.
  Constrain("Stapling", u"2StaplesTopSEPort_SH");
  engine_->ResetConstrainedStapleAndFold();
  EXPECT_EQ(Current(u"Stapling"), "2StaplesTopSEPort_SH") << "the paper is not constrained";
  Constrain("PaperSize", u"LETTER");
  engine_->ResetConstrainedStapleAndFold();
  EXPECT_EQ(Current(u"Stapling"), "None");
  // Staple and fold are judged separately: the fold is kept until its own selected option is
  // marked, even though the paper conflict is already there.
  EXPECT_EQ(Current(u"SHFolding"), "In-Bi-Fold");
  Constrain("SHFolding", u"In-Bi-Fold");
  engine_->ResetConstrainedStapleAndFold();
  EXPECT_EQ(Current(u"SHFolding"), "None");

  Select(u"Stapling", u"1diagonal");
  Select(u"SHFolding", u"Eng-Z-fold");
  Select(u"SHPunching", u"2H-Top-SE");
  Select(u"SHOutputBin", u"Bin1");
  // Nothing marks these selections as conflicting, so this reset does not look at constraints. The
  // output bin goes back to "Auto", while the other three go to "None".
  engine_->ResetFinishingOptions();
  for (const char16_t* f : {u"Stapling", u"SHFolding", u"SHPunching"}) EXPECT_EQ(Current(f), "None");
  EXPECT_EQ(Current(u"SHOutputBin"), "Auto");
}

// Checks the stored value, its registry type and the two keys it can go to. The flag of the call
// decides whether the DsDriver copy is written along with the driver's own data.
TEST_F(FinishingTest, StaplingSupportIsPublishedAsOneByte) {
  Family("Standard");
  Select(u"AccessoryOutputBins", u"500Stapler");
  engine_->WriteStaplingSupported(printer_, true);
  // Set to 0 first, so that REG_BINARY below can only come from the value that was read. The two
  // reads share this variable, and it is checked after each.
  DWORD type = 0;
  EXPECT_EQ(Data(u"PrinterDriverData", u"printStaplingSupported", &type), std::vector<BYTE>{1});
  EXPECT_EQ(type, DWORD(REG_BINARY));
  EXPECT_EQ(Data(u"DsDriver", u"printStaplingSupported", &type), std::vector<BYTE>{1});
  EXPECT_EQ(type, DWORD(REG_BINARY));
  Select(u"AccessoryOutputBins", u"MBM5Mailbox");
  // From here on the flag is false, so only PrinterDriverData is rewritten.
  engine_->WriteStaplingSupported(printer_, false);
  EXPECT_EQ(Data(u"PrinterDriverData", u"printStaplingSupported"), std::vector<BYTE>{1}) << "a mailbox with a stapler";
  Select(u"AccessoryOutputBins", u"None");
  engine_->WriteStaplingSupported(printer_, false);
  EXPECT_EQ(Data(u"PrinterDriverData", u"printStaplingSupported"), std::vector<BYTE>{0});
  // Still 1 from the first call, although the driver's own value is now 0. The two copies differ
  // until a call with the flag set writes both again.
  EXPECT_EQ(Data(u"DsDriver", u"printStaplingSupported"), std::vector<BYTE>{1}) << "not published";
}

}  // namespace
