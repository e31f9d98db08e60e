// Two-sided printing: the duplex unit, manual two-sided printing and the
// items and settings kept in step; the manual-duplex dialog table.
#include "advanced_tree_fixture.h"
#include "foundation/manual_duplex_items.h"

namespace advancedtest {
namespace {

class DuplexTest : public AdvancedTreeTest {
 protected:
  void SetUp() override {
    AdvancedTreeTest::SetUp();
    BindEngine();
  }
  void OfferManualDuplex() { sheet_->Select("ManualDuplex", "INSTALLED"); }
  void InstallUnit() { sheet_->Select("DuplexUnit", "Installed"); }
};

TEST_F(DuplexTest, UnitAvailabilityFromTheOptionAndThePrintersReport) {
  struct Case {
    const char* option;
    int disable;  // -1 absent
    int32_t available;
  };
  // The printer's report outranks the option: 0 makes the unit available even when NotInstalled is
  // selected, 1 rules it out even when Installed is. With no report the option decides.
  const Case cases[] = {{"NotInstalled", 0, 1}, {"NotInstalled", -1, 0}, {"NotInstalled", 1, 0},
                        {"Installed", -1, 1},   {"Installed", 1, 0},     {"Installed", 0, 1}};
  for (const Case& c : cases) {
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"QuesDisableDuplex"));
    if (c.disable >= 0) SetData(u"QuesDisableDuplex", static_cast<DWORD>(c.disable));
    sheet_->Select("DuplexUnit", c.option);
    BindEngine();
    int32_t error = -1;
    EXPECT_EQ(engine_->IsDuplexUnitAvailable(0, &error), c.available) << c.option << " " << c.disable;
    EXPECT_EQ(error, kCoreOk);
    // The first answer is kept for the engine's life.
    SetData(u"QuesDisableDuplex", c.available ? 1 : 0);
    // The report was just turned against the first answer, to 1 where the unit was available, so
    // an engine that asked again would fail here. The error pointer may be null.
    EXPECT_EQ(engine_->IsDuplexUnitAvailable(0, nullptr), c.available);
  }
  sheet_->Remove("DuplexUnit");
  BindEngine();
  int32_t error = 0;
  // A description without the feature also gives 0; the error code tells it from a unit that is
  // not installed.
  EXPECT_EQ(engine_->IsDuplexUnitAvailable(0, &error), 0);
  EXPECT_NE(error, kCoreOk);
}

TEST_F(DuplexTest, RefreshWritesTheDecisionBackWhenThePrinterAsks) {
  SetData(u"QuesDisableDuplex", 0);
  SetData(u"QuesUpdateDuplexSetting", 1);
  // The first argument asks for a refresh: with QuesUpdateDuplexSetting at 1 the answer is also
  // selected in the DuplexUnit item, which is marked as changed.
  EXPECT_EQ(engine_->IsDuplexUnitAvailable(1, nullptr), 1);
  EXPECT_EQ(Item("DuplexUnit")->Sel, 1);
  EXPECT_NE(Item("DuplexUnit")->Flags & OPTIF_CHANGED, 0u);
}

TEST_F(DuplexTest, ManualDuplexOfferedOnlyWithTheOwnProcessorPath) {
  EXPECT_EQ(engine_->IsManualDuplexSupported(), 0);  // the file does not offer it
  // The engine is not bound again here: unlike the answer for the duplex unit, this one follows
  // the tree and the settings at once.
  OfferManualDuplex();
  EXPECT_EQ(engine_->IsManualDuplexSupported(), 1);
  settings().SetU32(36, 2);  // EMF through the system's processor
  EXPECT_EQ(engine_->IsManualDuplexSupported(), 0);
  // "Modal" forbids it only on a queue of another machine: this one is local.
  settings().SetU32(36, 3);
  EXPECT_EQ(engine_->IsManualDuplexSupported(), 1);
}

// Short edge refused by the unit's constraint while manual two-sided
// printing is allowed: the job goes to manual two-sided printing.
TEST_F(DuplexTest, ConstrainedShortEdgeGoesToManualTwoSided) {
  OfferManualDuplex();
  InstallUnit();
  SetData(u"QuesDisableDuplex", 0);
  settings().SetU16(50, 3);
  // Option 2 is short edge, matching 3 in the setting at 50. With the constraint icon on it,
  // Duplex drops to 0 while 2992 and the manual item go to 1.
  Item("Duplex")->pOptType->pOptParam[2].Flags |= OPTPF_OVERLAY_WARNING_ICON;
  engine_->SyncDuplexWithDevmode();
  EXPECT_EQ(Item("Duplex")->Sel, 0);
  EXPECT_EQ(settings().U32(2992), 1u);
  EXPECT_EQ(Item("JXPrintOnBothSidesManually")->Sel, 1);
}

TEST_F(DuplexTest, StraightPaperPathKeepsEverythingOneSided) {
  OfferManualDuplex();
  InstallUnit();
  SetData(u"QuesDisableDuplex", 0);
  settings().SetU16(50, 1);
  settings().SetU32(2984, 1);
  // Both items start two-sided, so the zeros below show that the straight path at 2984 wins over
  // an installed unit and an offered manual mode.
  Item("Duplex")->Sel = 1;
  Item("JXPrintOnBothSidesManually")->Sel = 1;
  engine_->SyncDuplexWithDevmode();
  EXPECT_EQ(Item("Duplex")->Sel, 0);
  EXPECT_EQ(settings().U32(2992), 0u);
  EXPECT_EQ(Item("JXPrintOnBothSidesManually")->Sel, 0);
}

TEST_F(DuplexTest, UnitSelectsTheDuplexItemWithoutManualTwoSided) {
  InstallUnit();
  SetData(u"QuesDisableDuplex", 0);
  // The option index is the setting at 50 less one: 2 gives 1, 3 gives 2 and 1 gives 0.
  for (auto [duplex, option] : {std::pair<int16_t, LONG>{2, 1}, {3, 2}, {1, 0}}) {
    settings().SetU16(50, static_cast<WORD>(duplex));
    engine_->SyncDuplexWithDevmode();
    EXPECT_EQ(Item("Duplex")->Sel, option) << duplex;
  }
}

TEST_F(DuplexTest, WithoutUnitOrManualTwoSidedBothImagesLoseBooklet) {
  JXPrivateDevMode copy;
  copy.View().SetU16(50, 2);
  copy.View().SetU32(2976, 1);
  settings().SetU16(50, 2);
  settings().SetU32(2976, 1);
  settings().SetU32(2896, 1);
  settings().SetU32(2988, 1);
  devmode_.dmPaperSize = DMPAPER_A4;
  // The settings and the copy are separate blocks and must leave this call in agreement; both take
  // their target paper at 2900 from the public DEVMODE.
  engine_->ResetManualDuplexSettings(settings(), &devmode_, copy.View());
  for (JXBlock b : {settings(), copy.View()}) {
    EXPECT_EQ(b.U16(50), 1);
    EXPECT_EQ(b.U32(2976), 0u);
    EXPECT_EQ(b.U32(2896), 0u);
    EXPECT_EQ(b.U32(2988), 0u);
    EXPECT_EQ(b.U32(2900), static_cast<DWORD>(DMPAPER_A4));
  }
}

TEST_F(DuplexTest, DialogTableRowsFromTheDescriptionFile) {
  ASSERT_EQ(engine_->LoadManualDuplexDialogItems(), 1);
  // A row is a dialog number, and an orientation keyword picks a pair of columns:
  // FACEDOWN-NOROTATE 0 and 1, FACEUP-ROTATE 6 and 7. SIDEWAYS picks none, so row 3 stays 0.
  EXPECT_EQ(engine_->ManualDuplexTableValue(1, 0), 11);  // FACEDOWN-NOROTATE
  EXPECT_EQ(engine_->ManualDuplexTableValue(1, 1), 12);
  EXPECT_EQ(engine_->ManualDuplexTableValue(2, 6), 21);  // FACEUP-ROTATE
  EXPECT_EQ(engine_->ManualDuplexTableValue(2, 7), 22);
  for (int column = 0; column < 8; ++column) EXPECT_EQ(engine_->ManualDuplexTableValue(3, column), 0);  // SIDEWAYS
  // Dialog number 9 is past the last row: nothing is stored, nothing overruns.
  engine_->StoreManualDuplexDialogEntry(u"a_1_b_2", 9, u"FACEUP-ROTATE");
  engine_->StoreManualDuplexDialogEntry(u"a_1_b_2", 0, u"FACEUP-ROTATE");
  EXPECT_EQ(engine_->ManualDuplexTableValue(9, 6), 0);
}

TEST_F(DuplexTest, DialogEntryKeywordsAreParsedOneWay) {
  std::u16string orientation;
  EXPECT_EQ(ParseManualDuplexDialogItem(u"MD_3_FACEDOWN-ROTATE", &orientation), 3);
  EXPECT_EQ(orientation, u"FACEDOWN-ROTATE");
  // With no number in the keyword the result is 1, a usable dialog number and not an error value.
  EXPECT_EQ(ParseManualDuplexDialogItem(u"", &orientation), 1);
  EXPECT_EQ(ParseManualDuplexDialogItem(u"MD", &orientation), 1);
  // Only 16 characters of the number are read.
  EXPECT_EQ(ParseManualDuplexDialogItem(u"MD_00000000000000029_FACEUP-ROTATE", &orientation), 2);
}

TEST_F(DuplexTest, ManualFeedFaceFromTheListAndTheStraightPath) {
  EXPECT_EQ(engine_->LoadManualFeedOrientation(), 1);
  EXPECT_EQ(engine_->manualFeedFaceUp(), 1);
  settings().SetU32(2984, 1);
  engine_->LoadManualFeedOrientation();
  EXPECT_EQ(engine_->manualFeedFaceUp(), 0);  // SPP_FACEDOWN ends the walk
  sheet_->Remove("JXManualFeedOrientation");
  BindEngine();
  // Back to 0, so that the answer below comes from the missing list and not from the straight
  // path.
  settings().SetU32(2984, 0);
  engine_->LoadManualFeedOrientation();
  EXPECT_EQ(engine_->manualFeedFaceUp(), 0);
}

TEST_F(DuplexTest, SetDuplexSwitchesManualTwoSidedWithoutTheUnit) {
  OfferManualDuplex();
  // InstallUnit was not called, so two-sided printing has to go by hand: 2 turns on the Duplex
  // option and the manual item together, and 1 takes both back.
  engine_->SetDuplex(2);
  EXPECT_EQ(Item("Duplex")->Sel, 1);
  EXPECT_EQ(Item("JXPrintOnBothSidesManually")->Sel, 1);
  engine_->SetDuplex(1);
  EXPECT_EQ(Item("Duplex")->Sel, 0);
  EXPECT_EQ(Item("JXPrintOnBothSidesManually")->Sel, 0);
}

}  // namespace
}  // namespace advancedtest
