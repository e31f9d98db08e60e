// The features the Advanced tree never shows, per PDL type and product class.
#include <set>

#include "advanced_tree_fixture.h"

namespace advancedtest {
namespace {

class InternalFeaturesTest : public AdvancedTreeTest {
 protected:
  void UsePdl(DWORD pdl) {
    SetData(u"JXPDLType", pdl);
    privateDm_.View().SetU32(20, pdl);
  }
  // Flags of every item and option, to see that a call changed nothing.
  std::vector<DWORD> Snapshot() {
    std::vector<DWORD> out;
    for (DWORD i = 0; i < sheet_->param.cDrvOptItems; ++i) {
      const OPTITEM& item = sheet_->param.pDrvOptItems[i];
      out.push_back(item.Flags);
      out.push_back(static_cast<DWORD>(item.Sel));
      for (WORD k = 0; item.pOptType && k < item.pOptType->Count; ++k) out.push_back(item.pOptType->pOptParam[k].Flags);
    }
    return out;
  }
};

TEST_F(InternalFeaturesTest, OutputBinFamiliesPerClassAndPdl) {
  const std::vector<std::string> bins = {"OutputBin", "SHOutputBin", "VKSOutputBin",
                                         "CNOutput",  "JCLSHOutputBin", "JCLVKSOutputBin"};
  struct Case {
    LONG productClass;
    DWORD pdl;
    std::set<std::string> hidden;
  };
  const Case cases[] = {
      {0, 2, {"OutputBin", "SHOutputBin", "VKSOutputBin"}},
      {0, 3, {"OutputBin", "CNOutput", "JCLSHOutputBin", "JCLVKSOutputBin"}},
      {1, 2, {"OutputBin", "SHOutputBin", "VKSOutputBin"}},
      {1, 3, {"OutputBin", "CNOutput", "JCLSHOutputBin", "JCLVKSOutputBin"}},
      {2, 2, {"OutputBin", "SHOutputBin", "VKSOutputBin"}},
      {2, 3, {"OutputBin", "CNOutput", "JCLSHOutputBin", "JCLVKSOutputBin"}},
      {3, 2, {"OutputBin", "SHOutputBin", "VKSOutputBin", "CNOutput"}},
      {3, 3, {"OutputBin", "CNOutput", "JCLSHOutputBin", "JCLVKSOutputBin"}},
  };
  for (const Case& c : cases) {
    for (const auto& b : bins) Item(b)->Flags = 0;
    Item("ProductClass")->Sel = c.productClass;
    UsePdl(c.pdl);
    BindEngine();
    engine_->HideInternalFeatures(&ui_->queueInfo());
    for (const auto& b : bins)
      EXPECT_EQ(Hidden(b), c.hidden.count(b) == 1) << b << " class " << c.productClass << " pdl " << c.pdl;
  }
}

TEST_F(InternalFeaturesTest, PostScriptHidesItsJclDuplicatesAndRotatedOrientation) {
  struct Case {
    DWORD pdl;
    bool jclHidden;
    bool plainSliderHidden;
  };
  for (const Case& c : {Case{2, false, true}, Case{3, true, false}}) {
    for (const char* f : {"JCLJXDryTime", "JCLQuickel", "JXDryTime"}) Item(f)->Flags = 0;
    Item("Orientation")->pOptType->pOptParam[2].Flags = 0;
    UsePdl(c.pdl);
    BindEngine();
    engine_->HideInternalFeatures(&ui_->queueInfo());
    EXPECT_EQ(Hidden("JCLJXDryTime"), c.jclHidden) << c.pdl;
    EXPECT_EQ(Hidden("JCLQuickel"), c.jclHidden) << c.pdl;
    EXPECT_EQ(Hidden("JXDryTime"), c.plainSliderHidden) << c.pdl;
    EXPECT_EQ((Item("Orientation")->pOptType->pOptParam[2].Flags & OPTPF_HIDE) != 0, c.jclHidden) << c.pdl;
  }
}

TEST_F(InternalFeaturesTest, SimplifiedInterfaceHidesCopiesButKeepsMirrorAndQuiet) {
  BindEngine();
  engine_->HideInternalFeatures(&ui_->queueInfo());
  EXPECT_FALSE(Hidden("Copies"));
  EXPECT_TRUE(Hidden("JXMirrorPrint"));
  EXPECT_TRUE(Hidden("JXQuietPrinting"));

  for (const char* f : {"Copies", "JXMirrorPrint", "JXQuietPrinting"}) Item(f)->Flags = 0;
  // The description file's JXSimplifiedUI, put back under its own name.
  sheet_ = std::make_unique<enginetest::GpdSheet>(tovtest::DataFile("advanced.gpd"), AdvancedIds);
  sheet_->param.hPrinter = printer_;
  sheet_->param.pPublicDM = &devmode_;
  BindEngine();
  engine_->HideInternalFeatures(&ui_->queueInfo());
  EXPECT_TRUE(Hidden("Copies"));
  EXPECT_FALSE(Hidden("JXMirrorPrint"));
  EXPECT_FALSE(Hidden("JXQuietPrinting"));
}

TEST_F(InternalFeaturesTest, SecondCallChangesNothing) {
  BindEngine();
  engine_->HideInternalFeatures(&ui_->queueInfo());
  const std::vector<DWORD> first = Snapshot();
  EXPECT_EQ(helper_->HideFeature(u"CNOffset", -1, 1), kCoreAlreadyHidden);
  engine_->HideInternalFeatures(&ui_->queueInfo());
  EXPECT_EQ(Snapshot(), first);
}

TEST_F(InternalFeaturesTest, GrayscaleItemLosesOnlyItsFalseOption) {
  BindEngine();
  engine_->HideInternalFeatures(&ui_->queueInfo());
  const OPTTYPE* type = Item("JXPrintInGrayScale")->pOptType;
  EXPECT_EQ(type->pOptParam[0].Flags & OPTPF_HIDE, 0);  // "TRUE"
  EXPECT_NE(type->pOptParam[1].Flags & OPTPF_HIDE, 0);  // "FALSE"
  EXPECT_EQ(Item("JXPrintInGrayScale")->Sel, 1);         // the selection is where it was
}

TEST_F(InternalFeaturesTest, StandardItemsTheTabsOwnAreHidden) {
  BindEngine();
  engine_->HideInternalFeatures(&ui_->queueInfo());
  for (const char* f : {"InputBin", "MediaType", "PrintColor", "CNOffset", "JXPrintOnBothSidesManually"})
    EXPECT_TRUE(Hidden(f)) << f;
  for (const char* f : {"Duplex", "PaperSize", "JXPrintOnBothSidesManuallyHelp"}) EXPECT_FALSE(Hidden(f)) << f;
  EXPECT_EQ(Item("PagesPerSheet")->Flags, static_cast<DWORD>(OPTIF_HIDE));
  EXPECT_EQ(engine_->mediaTypeHidden(), 1);
}

}  // namespace
}  // namespace advancedtest
