// The finishing availability maps: the families' option rows and conflict
// tables, the punch-hole classes, the paper and fold predicates, and the
// filter over the tree items for each product class, unit, paper and sheet.
#include <gtest/gtest.h>

#include <algorithm>

#include "finishing_fixture.h"

namespace {

using finishingtest::FinishingTest;
using finishingtest::Strings;

// Converts the UTF-16 names to UTF-8 strings so that gtest can compare and print whole lists. The
// order is kept, so an expectation below also fails when the right options come in the wrong
// sequence.
Strings Texts(const std::vector<const char16_t*>& list) {
  Strings out;
  for (const char16_t* s : list) out.push_back(platform::ToUtf8(s));
  return out;
}

// Pins the folding names for classes 1 and 3. The flag picks the column: the tree tests further
// down get the "true" names on a portrait sheet and the "false" names on a landscape one, as when
// In-Tri-Fold-Left becomes In-Tri-Fold-Top after a turn to portrait.
TEST(FinishingMaps, FoldingRowsOfBothFamilies) {
  EXPECT_EQ(Texts(finishing::FoldingRows(1, false)),
            (Strings{"None", "In-Bi-Fold", "Out-Bi-Fold", "In-Tri-Fold-Left", "Out-Tri-Fold-Left", "Z-fold-Left",
                     "Eng-Z-fold", "In-DBParallel-Fold", "Out-DBParallel-Fold"}));
  EXPECT_EQ(Texts(finishing::FoldingRows(1, true)),
            (Strings{"None", "In-Bi-Fold", "Out-Bi-Fold", "In-Tri-Fold-Top", "Out-Tri-Fold-Top", "Z-fold-Top",
                     "Eng-Z-fold", "In-DBParallel-Fold", "Out-DBParallel-Fold"}));
  EXPECT_EQ(Texts(finishing::FoldingRows(3, false)),
            (Strings{"None", "2OnAbv", "2OnRev", "COnDownR", "COnUpR", "3OnFront", "ZOnR", "4OnRevIn", "4OnObvIn"}));
  EXPECT_EQ(Texts(finishing::FoldingRows(3, true)),
            (Strings{"None", "2OnAbv", "2OnRev", "COnDownL", "COnUpL", "3OnBack", "ZOnL", "4OnRevOut", "4OnObvOut"}));
  // A class without folding rows yields an empty list, not a list holding only "None". Callers can
  // therefore tell "no map" from "nothing but None".
  EXPECT_TRUE(finishing::FoldingRows(0, true).empty());
  EXPECT_TRUE(finishing::FoldingRows(2, false).empty());
}

// Walks the punching table by class, unit and paper case. The tree tests below rely on these
// lists: a three-hole DEDEV unit on A4 portrait shows exactly the "on" list of class 1, unit 2,
// case 1.
TEST(FinishingMaps, PunchingRowsOfEveryUnitAndCase) {
  // Cases: 0 base, 1 Letter/A4 (class 1) or not large (class 3), 2 Z-fold.
  struct Row {
    int32_t cls, unit;
    int paperCase;
    // The lists expected for a last argument of false and of true. In the tree tests these match
    // the landscape and the portrait sheet: class 3, unit 1, case 0 gives 2PB when landscape and
    // 2PBTOP when portrait.
    Strings off, on;
  } rows[] = {
      {1, 1, 1, {"None", "2H-Top-LE", "2H-Left-SE", "2H-LandRight-RE"}, {"None", "2H-Left-LE", "2H-Top-SE", "2H-Right-RE"}},
      {1, 1, 2, {"None", "2H-Left-SE"}, {"None", "2H-Top-SE"}},
      {1, 1, 0, {"None", "2H-Left-SE", "2H-LandRight-RE"}, {"None", "2H-Top-SE"}},
      {1, 2, 1, {"None", "3H-Top-LE", "3H-Left-SE", "3H-2Right-RE"}, {"None", "3H-Left-LE", "3H-Top-SE", "3H-3Right-RE"}},
      {1, 2, 2, {"None", "3H-LandLeft-SE"}, {"None", "3H-PortTop-SE"}},
      {1, 2, 0, {"None", "3H-LandLeft-SE", "3H-LandRight-RE"}, {"None", "3H-PortTop-SE"}},
      {1, 3, 1, {"None", "4H-Top-LE", "4H-Left-SE", "4H-LandRight-RE"}, {"None", "4H-Left-LE", "4H-Top-SE", "4H-Right-RE"}},
      {1, 3, 2, {"None", "4H-Left-SE"}, {"None", "4H-Top-SE"}},
      {1, 3, 0, {"None", "4H-Left-SE", "4H-LandRight-RE"}, {"None", "4H-Top-SE"}},
      {1, 4, 1,
       {"None", "2H-Top-LE", "2H-Left-SE", "2H-LandRight-RE", "4H-Top-LE", "4H-Left-SE", "4H-LandRight-RE"},
       {"None", "2H-Left-LE", "2H-Top-SE", "2H-Right-RE", "4H-Left-LE", "4H-Top-SE", "4H-Right-RE"}},
      {1, 4, 2, {"None", "2H-Left-SE", "4H-Left-SE"}, {"None", "2H-Top-SE", "4H-Top-SE"}},
      {1, 4, 0, {"None", "2H-Left-SE", "2H-LandRight-RE", "4H-Left-SE", "4H-LandRight-RE"}, {"None", "2H-Top-SE", "4H-Top-SE"}},
      {1, 5, 1, {"None", "4HW-Top-LE", "4HW-Left-SE", "4HW-LandRight-RE"}, {"None", "4HW-Left-LE", "4HW-Top-SE", "4HW-Right-RE"}},
      {1, 5, 2, {"None", "4HW-Left-SE"}, {"None", "4HW-Top-SE"}},
      {1, 5, 0, {"None", "4HW-Left-SE", "4HW-LandRight-RE"}, {"None", "4HW-Top-SE"}},
      {3, 1, 1, {"None", "2PLLandscape", "2PB"}, {"None", "2PU", "2PL"}},
      {3, 1, 2, {"None", "2PULEFT"}, {"None", "2PU"}},
      {3, 1, 0, {"None", "2PB"}, {"None", "2PBTOP"}},
      {3, 2, 1, {"None", "InAnyPLLandscape", "InAnyPB"}, {"None", "InAnyPL", "InAnyPU"}},
      {3, 2, 2, {"None", "InAnyPULEFT"}, {"None", "InAnyPUTOP"}},
      {3, 2, 0, {"None", "InAnyPBLEFT"}, {"None", "InAnyPUTOP"}},
      {3, 3, 1, {"None", "2PLLandscape", "2PB", "4PLLandscape"}, {"None", "2PU", "2PL", "4PL"}},
      {3, 3, 2, {"None", "2PULEFT", "4PULEFT"}, {"None", "2PU", "4PU"}},
      {3, 3, 0, {"None", "2PB", "4PB"}, {"None", "2PBTOP", "4PBTOP"}},
      {3, 4, 1, {"None", "4PLLandscape", "4PB"}, {"None", "4PL", "4PU"}},
      {3, 4, 2, {"None", "4PULEFT"}, {"None", "4PU"}},
      {3, 4, 0, {"None", "4PB"}, {"None", "4PBTOP"}},
  };
  // Both columns of a row are queried in the same pass, and the streamed class, unit and case name
  // the failing row, since the lists alone look much alike.
  for (const Row& r : rows) {
    EXPECT_EQ(Texts(finishing::PunchingRows(r.cls, r.unit, r.paperCase, false)), r.off)
        << r.cls << " unit " << r.unit << " case " << r.paperCase;
    EXPECT_EQ(Texts(finishing::PunchingRows(r.cls, r.unit, r.paperCase, true)), r.on)
        << r.cls << " unit " << r.unit << " case " << r.paperCase;
  }
  // The unit ranges end at 5 for class 1 and at 4 for class 3. One past the end, unit 0 and class
  // 0 give an empty list, again without a "None" entry.
  EXPECT_TRUE(finishing::PunchingRows(1, 6, 0, true).empty());
  EXPECT_TRUE(finishing::PunchingRows(3, 5, 0, true).empty());
  EXPECT_TRUE(finishing::PunchingRows(3, 0, 0, true).empty());
  EXPECT_TRUE(finishing::PunchingRows(0, 1, 0, true).empty());
}

// Checks the staple and punch conflict tables by size, header and two probes instead of listing
// the rows. Adding or removing a conflict pair therefore means changing the count here too.
TEST(FinishingMaps, ConflictTables) {
  struct Case {
    int32_t cls;
    bool flag;
    size_t pairs;
    // The feature names in the table header. They tell which column is which, and the families
    // differ: class 1 puts punching first, class 3 puts stapling first, so a pair must be written
    // in that order.
    const char *first, *second;
    // One pair the table must hold and one it must not. For class 1 with the flag set, 3H-Top-SE
    // refuses two staples on the left long edge but accepts two on the top short edge.
    finishing::Pair sample, absent;
  } cases[] = {
      {1, true, 39, "JCLSHPunching", "StapleLocation", {u"3H-Top-SE", u"2StaplesLeftLEPort_SH"},
       {u"3H-Top-SE", u"2StaplesTopSEPort_SH"}},
      {1, false, 42, "JCLSHPunching", "StapleLocation", {u"4HW-LandRight-RE", u"1StapleLeftLEPort_SH"},
       {u"2H-Top-SE", u"2StaplesLeftLEPort_SH"}},
      {3, true, 15, "StapleLocation", "CNPunching", {u"1PLB_CN", u"4PBTOP"}, {u"1PRU_CN", u"2PB"}},
      {3, false, 13, "StapleLocation", "CNPunching", {u"1PRU_CN", u"InAnyPBLEFT"}, {u"2PU_CN", u"InAnyPBLEFT"}},
  };
  for (const Case& c : cases) {
    const finishing::ConflictTable& t = finishing::Conflicts(c.cls, c.flag);
    EXPECT_EQ(t.rows.size(), c.pairs) << c.cls << " " << c.flag;
    EXPECT_EQ(platform::ToUtf8(t.header.first), c.first);
    EXPECT_EQ(platform::ToUtf8(t.header.second), c.second);
    // Looks a pair up by its text. The string views make the comparison go over the characters;
    // comparing two plain char16_t pointers would only compare addresses. First and second are
    // matched in place, so a swapped pair is not found.
    auto has = [&](const finishing::Pair& p) {
      return std::any_of(t.rows.begin(), t.rows.end(), [&](const finishing::Pair& r) {
        return std::u16string_view(r.first) == p.first && std::u16string_view(r.second) == p.second;
      });
    };
    EXPECT_TRUE(has(c.sample)) << c.cls << " " << c.flag;
    EXPECT_FALSE(has(c.absent)) << c.cls << " " << c.flag;
  }
  // A class without conflicts still gets a table to refer to, one with no rows, so the filter can
  // loop over the result without a special case.
  EXPECT_TRUE(finishing::Conflicts(0, true).rows.empty());
  EXPECT_TRUE(finishing::Conflicts(2, false).rows.empty());
}

// Maps a punch option name to its hole class in two modes. The names with a preview suffix are
// known only to the short mode, and the 23, 24, parallel and BT names only to the extended one; in
// the other mode they give 0.
TEST(FinishingMaps, PunchHoleClasses) {
  struct Case {
    const char16_t* option;
    // The class expected with the second argument false, then true. In this table two-hole names
    // give 1, three-hole names 2, four-hole names 3 and the Swd name 4, while "None" and an
    // unknown name give 0.
    int32_t shortForm, extended;
  } cases[] = {
      {u"None", 0, 0},
      {u"2PunchLeft", 1, 1},
      {u"2PunchBottom", 1, 1},
      {u"2PunchLeftOrTop", 1, 1},
      {u"TwoHolesTop_PC", 1, 1},
      {u"2PunchLeftOrTop_WithPreview", 1, 0},
      {u"23PunchLeft", 0, 1},
      {u"24PunchBottom", 0, 1},
      {u"2Punchrightparallel", 0, 1},
      {u"2PunchBT", 0, 1},
      {u"3PunchLeft", 2, 2},
      {u"3PunchLeftOrTop", 2, 2},
      {u"ThreeHolesLeft_PC", 2, 2},
      {u"3PunchLeftOrTop_WithPreview", 2, 0},
      {u"4PunchTop", 3, 3},
      {u"FourHolesLeft_PC", 3, 3},
      {u"4PunchLeftOrTop_WithPreview", 3, 0},
      {u"FourHolesLeftSwd_PC", 4, 4},
      {u"4PUNCHLEFT", 3, 3},
      {u"Unheard", 0, 0},
  };
  // The capitals-only 4PUNCHLEFT row shows that a spelling in other letter case still gets its
  // class, here 3 in both modes.
  for (const Case& c : cases) {
    EXPECT_EQ(finishing::PunchHoleClass(c.option, false), c.shortForm) << platform::ToUtf8(c.option);
    EXPECT_EQ(finishing::PunchHoleClass(c.option, true), c.extended) << platform::ToUtf8(c.option);
  }
}

// Checks the predicates that choose the paper case and the Z-fold case of the punching rows. A
// wrong answer here would send the filter to the wrong option list.
TEST_F(FinishingTest, PaperAndFoldPredicates) {
  struct Case {
    const char* cls;
    int32_t pdl;
    const char16_t* paper;
    // Whether paper counts as large depends on more than its name: B4 is large for DEDEV but not
    // for Standard, and A3 is large for Standard with pdl 2 but not with pdl 5. The
    // legal-or-ledger answer stays true in these four rows.
    bool large, legalOrLedger, letterOrA4;
  } cases[] = {
      {"Standard", 2, u"A3", true, true, false},   {"Standard", 2, u"11X17", true, true, false},
      {"Standard", 2, u"B4", false, true, false},  {"DEDEV", 2, u"B4", true, true, false},
      {"Standard", 2, u"LETTER", false, false, true}, {"Standard", 3, u"A4", false, false, true},
      {"Standard", 2, u"LEGAL", false, true, false},  {"Standard", 5, u"A3", false, true, false},
  };
  for (const Case& c : cases) {
    Family(c.cls, c.pdl);
    Paper(c.paper);
    // The large-paper test reads the current selection, and the two predicates after it do the
    // same when given a null name. Both the family and the paper therefore have to be set before
    // the calls.
    EXPECT_EQ(engine_->IsLargePaper(), c.large) << c.cls << " " << platform::ToUtf8(c.paper);
    EXPECT_EQ(engine_->IsLegalOrLedgerPaper(nullptr), c.legalOrLedger) << platform::ToUtf8(c.paper);
    EXPECT_EQ(engine_->IsLetterOrA4Paper(nullptr), c.pdl == 5 ? false : c.letterOrA4) << platform::ToUtf8(c.paper);
  }
  // A name passed in is judged instead of the selected paper. The loop left A3 selected, yet "a4"
  // counts as Letter or A4. Lower case is accepted, and A5 belongs to neither group.
  EXPECT_TRUE(engine_->IsLegalOrLedgerPaper(u"legal"));
  EXPECT_TRUE(engine_->IsLetterOrA4Paper(u"a4"));
  EXPECT_FALSE(engine_->IsLetterOrA4Paper(u"A5"));

  // For DEDEV the predicate looks at SHFolding and takes Eng-Z-fold as a Z-fold but not
  // Z-fold-Left, although both names contain the word.
  Family("DEDEV", 2);
  Select(u"SHFolding", u"Eng-Z-fold");
  EXPECT_TRUE(engine_->IsZFoldSelected());
  Select(u"SHFolding", u"Z-fold-Left");
  EXPECT_FALSE(engine_->IsZFoldSelected()) << "only the named Z-folds";
  // With pdl 3 the ZozuvIZU family reads CNFolding instead, where ZOnR counts. The pdl, not just
  // the class, decides which feature is consulted.
  Family("ZozuvIZU", 3);
  Select(u"CNFolding", u"ZOnR");
  EXPECT_TRUE(engine_->IsZFoldSelected());
  Family("ZozuvIZU", 2);
  EXPECT_FALSE(engine_->IsZFoldSelected()) << "PCL XL reads SHFolding";
}

// Exercises the numbered fold-and-stitch conditions. Condition 1 needs the printer's paper list;
// 2, 3 and 4 look at the fold, staple and punch selections and work without it.
TEST_F(FinishingTest, FoldAndStitchConditions) {
  Family("DEDEV");
  PrinterQueueInfo queue;
  queue.paperCount = 3;
  // The two arrays run in parallel: the size at an index belongs to the paper number at that
  // index. Sizes are in tenths of a millimetre, so Letter is 2159 by 2794.
  queue.paperNumbers = new WORD[3]{DMPAPER_LETTER, DMPAPER_LEGAL, DMPAPER_TABLOID};
  queue.paperSizes = new POINT[3]{{2159, 2794}, {2159, 3556}, {2794, 4318}};
  struct Case {
    short paper;
    const char16_t* option;
    bool holds;
  } cases[] = {{DMPAPER_LETTER, u"LETTER", true}, {DMPAPER_LEGAL, u"LEGAL", false}, {DMPAPER_TABLOID, u"11X17", false}};
  for (const Case& c : cases) {
    // Set again on each pass, because a failed check clears it. Without this the Tabloid pass
    // would start from the 0 that the Legal pass left behind.
    engine_->SetFoldAndStitch(1);
    // The devmode's paper number and the tree's paper option are moved together so that both
    // sources name the same sheet.
    devmode_.dmPaperSize = c.paper;
    Paper(c.option);
    EXPECT_EQ(engine_->CheckFoldAndStitchCondition(1, &queue), c.holds) << c.paper;
    // The return value and the stored setting go together: a refusal also turns fold-and-stitch
    // off, while a condition that holds leaves it at 1.
    EXPECT_EQ(engine_->foldAndStitch(), c.holds ? 1 : 0) << c.paper;
  }
  EXPECT_TRUE(engine_->CheckFoldAndStitchCondition(1, nullptr)) << "no context: not evaluated";
  EXPECT_TRUE(engine_->CheckFoldAndStitchCondition(2, nullptr));
  // A selected fold breaks condition 2. It stays selected for the next checks, which shows that
  // condition 3 does not depend on the fold.
  Select(u"SHFolding", u"In-Bi-Fold");
  EXPECT_FALSE(engine_->CheckFoldAndStitchCondition(2, nullptr));
  // Condition 3 accepts the fold-and-stitch staple option itself and refuses an ordinary staple
  // position such as the single left one.
  Select(u"Stapling", u"FoldAndStitch_SH");
  EXPECT_TRUE(engine_->CheckFoldAndStitchCondition(3, nullptr));
  Select(u"Stapling", u"1StapleLeftLEPort_SH");
  EXPECT_FALSE(engine_->CheckFoldAndStitchCondition(3, nullptr));
  // A selected punch position breaks condition 4. Condition 9 then still holds with the fold,
  // staple and punch all selected, so an unknown number counts as met.
  Select(u"SHPunching", u"2H-Left-LE");
  EXPECT_FALSE(engine_->CheckFoldAndStitchCondition(4, nullptr));
  EXPECT_TRUE(engine_->CheckFoldAndStitchCondition(9, nullptr));
}

// Several copies without collation leave "None" as the only staple choice in the four families.
// The fourth one keeps its staples under StapleLocation, hence the feature name in the table.
TEST_F(FinishingTest, UncollatedCopiesOfferOnlyNoStapleInEveryFamily) {
  devmode_.dmCopies = 5;
  devmode_.dmCollate = 0;
  struct Case {
    const char* cls;
    const char* feature;
  } cases[] = {{"Standard", "Stapling"}, {"DEDEV", "Stapling"}, {"VEROD", "Stapling"}, {"ZozuvIZU", "StapleLocation"}};
  for (const Case& c : cases) {
    Family(c.cls);
    engine_->RefreshFinishingAvailability();
    EXPECT_EQ(Shown(c.feature), Strings{"None"}) << c.cls;
  }
}

// Follows a conflict in both directions: the staple selection narrows the punch list, then the
// punch selection narrows the staple list. The end of the test checks how pages per sheet change
// the effective orientation.
TEST_F(FinishingTest, ThreeHoleUnitOnA4PortraitAndTheStaplerInEffect) {
  Family("DEDEV");
  Select(u"SHPuncherUnit", u"3Holes");
  Paper(u"A4");
  Sheet(1);
  engine_->RefreshFinishingAvailability();
  EXPECT_EQ(Shown("SHPunching"), (Strings{"None", "3H-Left-LE", "3H-Top-SE", "3H-3Right-RE"}));
  // Two staples on the left long edge leave only the punch position on that same edge. 3H-Top-SE
  // goes because of the pair sampled in the conflict test above, and 3H-3Right-RE goes as well.
  Select(u"Stapling", u"2StaplesLeftLEPort_SH");
  engine_->RefreshFinishingAvailability();
  EXPECT_EQ(Shown("SHPunching"), (Strings{"None", "3H-Left-LE"}));
  // The stapler hides the positions the punch refuses, in the other direction.
  Select(u"SHPunching", u"3H-Left-LE");
  engine_->RefreshFinishingAvailability();
  // Only three names are counted here instead of comparing the whole list, so the check is limited
  // to the conflict and to an option foreign to the family.
  const Strings staples = Shown("Stapling");
  EXPECT_EQ(std::count(staples.begin(), staples.end(), "2StaplesTopSEPort_SH"), 0);
  EXPECT_EQ(std::count(staples.begin(), staples.end(), "2StaplesLeftLEPort_SH"), 1);
  EXPECT_EQ(std::count(staples.begin(), staples.end(), "1diagonal"), 0) << "not the family's";
  // Landscape with two pages per sheet comes out upright too.
  Sheet(2, 2);
  // The staple is removed first. Otherwise its conflicts would still shorten the punch list and
  // hide the effect of the two pages per sheet.
  Select(u"Stapling", u"None");
  engine_->RefreshFinishingAvailability();
  EXPECT_EQ(Shown("SHPunching"), (Strings{"None", "3H-Left-LE", "3H-Top-SE", "3H-3Right-RE"}));
  // With one page per sheet the same landscape setting uses the landscape names, so 3H-Left-LE
  // gives way to 3H-Top-LE and so on.
  Sheet(2, 1);
  engine_->RefreshFinishingAvailability();
  EXPECT_EQ(Shown("SHPunching"), (Strings{"None", "3H-Top-LE", "3H-Left-SE", "3H-2Right-RE"}));
}

// Checks that the Z-fold case wins over the plain large-paper case. A3 landscape without a fold
// offers 2PB in the ZozuvIZU test below; with a Z-fold selected it offers 2PULEFT instead.
TEST_F(FinishingTest, ZFoldOnA3WithTwoHoleUnit) {
  Family("ZozuvIZU", 3);
  Select(u"CNPuncherUnit", u"2Holes");
  Select(u"CNFolding", u"ZOnL");
  Paper(u"A3");
  Sheet(2);
  engine_->RefreshFinishingAvailability();
  EXPECT_EQ(Shown("CNPunching"), (Strings{"None", "2PULEFT"}));
  // The folding map of the family follows the sheet.
  EXPECT_EQ(Shown("CNFolding"), (Strings{"None", "2OnAbv", "COnDownR", "ZOnR"}));
}

// A feature is hidden as a whole in two cases: when no map exists for it, and when its keyword
// list and the tree item's options do not line up.
TEST_F(FinishingTest, FeaturesWithoutAMapAreHidden) {
  // A VEROD punch unit that is not installed maps nothing.
  Family("VEROD");
  engine_->RefreshPunchingAvailability(0);
  EXPECT_TRUE(Hidden("Punching"));
  // A keyword list that differs from the item's options hides the feature.
  Family("Standard");
  engine_->RefreshFinishingAvailability();
  // Visible before the count is changed, so the hiding checked below can only come from the
  // mismatch.
  EXPECT_FALSE(Hidden("Stapling"));
  // Takes one option off the tree item, leaving the keyword list one entry longer. The filter then
  // hides the feature instead of pairing options with the wrong keywords. Kind 5 is stapling; 4
  // and 6 are folding and punching in the remap tests.
  sheet_->Item("Stapling")->pOptType->Count -= 1;
  engine_->FilterFinishingOptions(5, true);
  EXPECT_TRUE(Hidden("Stapling"));
}

// Compares the lists while the device's answers count with those after the user's choice of units
// takes over.
TEST_F(FinishingTest, PrintContractUnitsAndTheDevicesAnswers) {
  Family("Standard");
  PrintContract();
  Select(u"StaplingUnit_PC", u"2StapleUnit_PC");
  Select(u"JXPunchUnitType", u"23PunchUnit_PC");
  // Zero means the user has not changed the units, so the answers set below take part in the
  // filter.
  SetData(u"PrinterDriverData", u"PCUnitComboModifiedByUserFlag", 0);
  // An answer of 1 removes an option and an answer of 2 keeps it: 1StapleRight_PC and
  // ThreeHolesLeft_PC are missing from the lists below, while 1StapleLeft_PC is present.
  SetBidi(u"PC_ONE_STAPLE_RIGHT", 1);
  SetBidi(u"PC_ONE_STAPLE_LEFT", 2);
  SetBidi(u"PC_THREE_HOLES_LEFT", 1);
  engine_->RefreshFinishingAvailability();
  EXPECT_EQ(Shown("Stapling"), (Strings{"None", "1StapleLeft_PC", "2StaplesLeft_PC", "2StaplesRight_PC",
                                        "2StaplesTop_PC"}));
  EXPECT_EQ(Shown("Punching"), (Strings{"None", "TwoHolesLeft_PC", "ThreeHolesTop_PC", "FourHolesLeft_PC",
                                        "FourHolesLeftSwd_PC"}));
  EXPECT_TRUE(Hidden("PCFolding")) << "no map is built for print-contract folding";
  // Once the user chose the units, the device's answers no longer count.
  SetData(u"PrinterDriverData", u"PCUnitComboModifiedByUserFlag", 7);
  SetBidi(u"PC_FOLD_AND_STITCH", 1);
  // The earlier answers of 1 are still stored, yet with the flag at 7 the right staple and the
  // three left holes come back. FoldAndStitch_PC is shown too, despite its own answer of 1.
  engine_->RefreshFinishingAvailability();
  EXPECT_EQ(Shown("Stapling"), (Strings{"None", "1StapleLeft_PC", "1StapleRight_PC", "2StaplesLeft_PC",
                                        "2StaplesRight_PC", "2StaplesTop_PC", "FoldAndStitch_PC"}));
  EXPECT_EQ(Shown("Punching"), (Strings{"None", "TwoHolesLeft_PC", "ThreeHolesLeft_PC", "ThreeHolesTop_PC",
                                        "FourHolesLeft_PC", "FourHolesLeftSwd_PC"}));
}

// One tree per family: the paper and the sheet change, the visible options
// follow and the selected position moves to its counterpart.
TEST_F(FinishingTest, StandardTreeFollowsItsUnits) {
  Family("Standard");
  engine_->RefreshFinishingAvailability();
  // With no stapling unit selected the list still has entries, FoldAndStitch_PC among them.
  // Selecting the unit at the end drops 1diagonal, 2parallel and Default and adds the single and
  // double staple positions.
  const Strings plain{"None", "FoldAndStitch_PC", "1diagonal", "2parallel", "Default"};
  EXPECT_EQ(Shown("Stapling"), plain) << "no unit: the options without a family";
  Paper(u"A3");
  Sheet(2);
  engine_->RefreshFinishingAvailability();
  EXPECT_EQ(Shown("Stapling"), plain) << "paper and sheet do not matter here";
  Select(u"StaplingUnit_PC", u"1StapleUnit_PC");
  engine_->RefreshFinishingAvailability();
  EXPECT_EQ(Shown("Stapling"), (Strings{"None", "1StapleLeft_PC", "1StapleRight_PC", "2StaplesLeft_PC",
                                        "2StaplesRight_PC", "2StaplesTop_PC", "FoldAndStitch_PC"}));
}

TEST_F(FinishingTest, DedevTreeFollowsPaperAndSheet) {
  Family("DEDEV");
  Select(u"SHPuncherUnit", u"3Holes");
  Paper(u"LETTER");
  Sheet(1);
  engine_->RefreshFinishingAvailability();
  // Chosen while Letter is in effect, because this name belongs to the small-paper list and has to
  // be carried over when the paper changes.
  Select(u"SHPunching", u"3H-Top-SE");
  // To large paper: the tab refreshes punching with the paper-group change.
  Paper(u"A3");
  // The argument 1 selects the paper-group tables, whose row 3H-Top-SE to 3H-PortTop-SE makes the
  // move. The new paper must already be set, since the call reads it from the tree.
  engine_->RefreshPunchingAvailability(1);
  EXPECT_EQ(Shown("SHPunching"), (Strings{"None", "3H-PortTop-SE"}));
  EXPECT_EQ(Current(u"SHPunching"), "3H-PortTop-SE");
  // Turned to landscape: the landscape counterpart.
  Sheet(2);
  engine_->RefreshFinishingAvailability();
  EXPECT_EQ(Shown("SHPunching"), (Strings{"None", "3H-LandLeft-SE", "3H-LandRight-RE"}));
  // This move comes from the ordinary orientation table for large paper, which pairs 3H-PortTop-SE
  // with 3H-LandLeft-SE. No paper-group change is involved.
  EXPECT_EQ(Current(u"SHPunching"), "3H-LandLeft-SE");
  // Folding follows the sheet in the same way. The landscape name picked here turns into its
  // portrait partner once the sheet is turned back.
  Select(u"SHFolding", u"In-Tri-Fold-Left");
  Sheet(1);
  engine_->RefreshFinishingAvailability();
  EXPECT_EQ(Current(u"SHFolding"), "In-Tri-Fold-Top");
  EXPECT_EQ(Shown("SHFolding"), (Strings{"None", "In-Bi-Fold", "In-Tri-Fold-Top", "Z-fold-Top", "Eng-Z-fold"}));
}

// The option tree's orientation item turned: the settings follow it and the
// punch position goes to its landscape counterpart; a second landscape turn
// or the same choice again refilters nothing.
TEST_F(FinishingTest, TreeOrientationChangeRemapsThePunchPosition) {
  Family("DEDEV");
  Select(u"SHPuncherUnit", u"3Holes");
  Paper(u"A3");
  Sheet(1);
  engine_->RefreshFinishingAvailability();
  Select(u"SHPunching", u"3H-PortTop-SE");
  // The return value tells whether a refresh took place. Portrait is already in the settings, so
  // there is nothing to do.
  EXPECT_FALSE(engine_->RefreshFinishingForTreeOrientation()) << "the tree still shows portrait";
  sheet_->Select("Orientation", "LANDSCAPE_CC90");
  EXPECT_TRUE(engine_->RefreshFinishingForTreeOrientation());
  // The working settings must take over the tree's orientation, or the filter would go on using
  // the portrait names.
  EXPECT_EQ(engine_->workingSettings().View().U16(treefield::kOrientation), 2);
  EXPECT_EQ(Shown("SHPunching"), (Strings{"None", "3H-LandLeft-SE", "3H-LandRight-RE"}));
  EXPECT_EQ(Current(u"SHPunching"), "3H-LandLeft-SE");
  sheet_->Select("Orientation", "LANDSCAPE_CC270");
  // Both landscape rotations store the same orientation, so going from CC90 to CC270 changes no
  // list and no position.
  EXPECT_FALSE(engine_->RefreshFinishingForTreeOrientation()) << "still a landscape sheet";
  sheet_->Select("Orientation", "PORTRAIT");
  // The way back uses the same table row in the other direction, so a round trip ends at the
  // position it began with.
  EXPECT_TRUE(engine_->RefreshFinishingForTreeOrientation());
  EXPECT_EQ(Current(u"SHPunching"), "3H-PortTop-SE");
}

TEST_F(FinishingTest, VerodTreeFollowsItsUnits) {
  Family("VEROD");
  Select(u"StaplingUnit_PC", u"1StapleUnit_PC");
  Select(u"JXPunchUnitType", u"24PunchUnit_PC");
  Paper(u"A4");
  Sheet(2);
  engine_->RefreshFinishingAvailability();
  // Punching is refreshed by its own call here, with 0 for no paper or folding change. The 24 unit
  // offers the two-hole and four-hole options and no three-hole ones.
  engine_->RefreshPunchingAvailability(0);
  EXPECT_EQ(Shown("Stapling"), (Strings{"None", "1StapleLeft_PC", "1StapleRight_PC"}));
  EXPECT_EQ(Shown("Punching"), (Strings{"None", "TwoHolesLeft_PC", "FourHolesLeft_PC"}));
  // With the booklet maker installed and the stapling unit gone, fold-and-stitch remains on offer.
  // That option depends on the booklet maker and not on the stapler.
  Select(u"BookletMakerUnit_PC", u"INSTALLED");
  Select(u"StaplingUnit_PC", u"NOTINSTALLED");
  engine_->RefreshFinishingAvailability();
  EXPECT_EQ(Shown("Stapling"), (Strings{"None", "FoldAndStitch_PC"}));
}

TEST_F(FinishingTest, ZozuvTreeFollowsPaperAndSheet) {
  Family("ZozuvIZU", 3);
  Select(u"CNPuncherUnit", u"2Holes");
  Paper(u"LETTER");
  Sheet(1);
  engine_->RefreshFinishingAvailability();
  EXPECT_EQ(Shown("CNPunching"), (Strings{"None", "2PU", "2PL"}));
  Select(u"CNPunching", u"2PU");
  Paper(u"A3");
  // The paper-group table sends 2PU to 2PBTOP. The following turn to landscape sends that to 2PB,
  // so the position moves twice and ends under a third name.
  engine_->RefreshPunchingAvailability(1);
  EXPECT_EQ(Shown("CNPunching"), (Strings{"None", "2PBTOP"}));
  EXPECT_EQ(Current(u"CNPunching"), "2PBTOP");
  Sheet(2);
  engine_->RefreshFinishingAvailability();
  EXPECT_EQ(Shown("CNPunching"), (Strings{"None", "2PB"}));
  EXPECT_EQ(Current(u"CNPunching"), "2PB");
  // A staple position that refuses the punch position hides it.
  Paper(u"LETTER");
  engine_->RefreshPunchingAvailability(1);
  // Landscape Letter would offer 2PLLandscape and 2PB. The staple position 2PL_CN refuses the
  // first of them, and the selected 2PB stays.
  Select(u"StapleLocation", u"2PL_CN");
  engine_->RefreshFinishingAvailability();
  EXPECT_EQ(Shown("CNPunching"), (Strings{"None", "2PB"}));
}

}  // namespace
