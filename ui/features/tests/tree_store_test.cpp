// The tree stored into the settings on leaving the Advanced page, and the
// watermark limits of the PCL 5 path.
#include "advanced_tree_fixture.h"
#include "ui/features/settings_fields.h"

namespace advancedtest {
namespace {

class TreeStoreTest : public AdvancedTreeTest {
 protected:
  void SetUp() override {
    AdvancedTreeTest::SetUp();
    BindEngine();
    for (int i = 0; i < 7; ++i) settings().SetI32(212 + 4 * i, 10 + i);
  }
};

TEST_F(TreeStoreTest, PolicyColourOffMakesTheSettingsGray) {
  sheet_->Select("ColorMode", "Color");
  engine_->StoreDocumentTreeInSettings();
  EXPECT_EQ(settings().U32(184), 0u);
  EXPECT_EQ(Item("JXColorAsGray")->Sel, 0);

  engine_->SetColorOffFlags(0, 1);
  engine_->StoreDocumentTreeInSettings();
  EXPECT_EQ(settings().U32(184), 1u);
  EXPECT_EQ(Item("PrintColor")->Sel, 0);
  EXPECT_EQ(Item("ColorMode")->Sel, 0);
  EXPECT_EQ(Item("JXColorAsGray")->Sel, 1);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(settings().I32(212 + 4 * i), 0) << i;
}

TEST_F(TreeStoreTest, ApplicationManagedColourKeepsTheAdjustments) {
  sheet_->Select("ColorMode", "Mono");
  sheet_->Select("JXInputColorSpace", "MANAGEDBYAPPLN");
  int32_t mono = -1;
  EXPECT_EQ(engine_->IsMonochromeRequested(&mono), 0);
  EXPECT_EQ(mono, 0);
  EXPECT_EQ(settings().I32(212), 10);

  sheet_->Select("JXInputColorSpace", "SRGB");
  EXPECT_EQ(engine_->IsMonochromeRequested(&mono), 1);
  EXPECT_EQ(mono, 1);
  EXPECT_EQ(settings().I32(212), 0);
  EXPECT_EQ(settings().I32(232), 0);
  EXPECT_EQ(settings().I32(236), 16);  // six adjustments are cleared, not the seventh value
}

TEST_F(TreeStoreTest, PageOrderAndOrientationFromTheTree) {
  struct Case {
    LONG order;
    DWORD reverse;
  };
  for (const Case& c : {Case{1, 1}, Case{0, 0}}) {
    SelectPageOrder(c.order);
    engine_->StoreDocumentTreeInSettings();
    EXPECT_EQ(settings().U32(3008), c.reverse) << c.order;  // a face-down bin
  }
  oemItems_[1].Sel = 1;
  engine_->StoreDocumentTreeInSettings();
  EXPECT_EQ(Item("Orientation")->Sel, 1);
  EXPECT_EQ(settings().U16(48), 2);
}

// The page order the Advanced page stored is the job's, whichever page the
// person leaves last: the Output page's look at the bin's face keeps to the
// face-up field and leaves the page order alone.
TEST_F(TreeStoreTest, ThePageOrderOutlivesTheOutputPagesFaceLookUp) {
  struct Case {
    LONG order;
    DWORD reverse;
  };
  for (const Case& c : {Case{1, 1}, Case{0, 0}}) {
    SelectPageOrder(c.order);
    engine_->StoreDocumentTreeInSettings();  // the Advanced page left
    settings().SetU32(treefield::kBinFaceUp, 7);
    engine_->GetOutputBinFaceOrientation();  // then the Output page left
    EXPECT_EQ(settings().U32(treefield::kReversePageOrder), c.reverse) << c.order;
    EXPECT_EQ(settings().U32(treefield::kBinFaceUp), 0u) << "a face-down bin";
  }
}

TEST_F(TreeStoreTest, BannerPaperForcesTheSimpleLayout) {
  sheet_->Select("PaperSize", "JX_BANNER_210");
  settings().SetU16(50, 2);
  settings().SetU32(2980, 3);
  settings().SetU32(2896, 1);
  settings().SetU32(2908, 50);
  engine_->StoreDocumentTreeInSettings();
  EXPECT_EQ(settings().U16(50), 1);
  EXPECT_EQ(settings().U32(2980), 1u);
  EXPECT_EQ(settings().U32(2896), 0u);
  EXPECT_EQ(settings().U32(2904), 0u);
  EXPECT_EQ(settings().U32(2908), 100u);
}

TEST_F(TreeStoreTest, PclFiveWatermarkBeyondLatinOneSwitchesToVectorMode) {
  SetData(u"JXPDLType", 1);
  BindEngine();
  settings().SetU32(2892, 1);
  settings().SetText(760, 256, u"Entw\u00fcrfe");
  engine_->StoreTreeOnSelectionChange();
  EXPECT_EQ(Item("GraphicsMode")->Sel, 0);
  settings().SetText(760, 256, u"Koncept \u0141");
  engine_->StoreTreeOnSelectionChange();
  EXPECT_EQ(Item("GraphicsMode")->Sel, 1);
}

// Text as black pins the print-path item (on a file port: the item after the
// colour-mode item) to its first option and disables it; off frees it again.
TEST_F(TreeStoreTest, TextAsBlackPinsThePrintPathItem) {
  OPTITEM* path = Item("JXColorAsGray");
  path->Sel = 1;
  sheet_->Select("TextAsBlack", "TRUE");
  engine_->ApplyTextAsBlackToItem(&ui_->queueInfo());
  EXPECT_EQ(path->Sel, 0);
  EXPECT_NE(path->Flags & OPTIF_DISABLED, 0u);
  sheet_->Select("TextAsBlack", "FALSE");
  engine_->ApplyTextAsBlackToItem(&ui_->queueInfo());
  EXPECT_EQ(path->Flags & OPTIF_DISABLED, 0u);
}

}  // namespace
}  // namespace advancedtest
