// The engine's tree helpers, the document sheet's page positions and the two
// tree features: page order after the output stacking, and the PCL XL
// version item.
#include "advanced_tree_fixture.h"
#include "platform/user_test.h"
#include "ui/features/feature_manager.h"
#include "ui/features/settings_fields.h"
#include "ui/features/tree_features.h"

namespace advancedtest {
namespace {

class Recorder : public TreeviewFeature {
 public:
  Recorder(const char16_t* name, std::vector<std::pair<std::u16string, uint32_t>>* log) : name_(name), log_(log) {}
  const char16_t* GetName() override { return name_; }
  uint32_t GetUIMode() override { return 1; }
  HRESULT OnReinitialize(NOTIFICATION* n) override {
    log_->emplace_back(name_, n->message);
    return n->treeView ? 0 : E_FAIL;
  }

 private:
  const char16_t* name_;
  std::vector<std::pair<std::u16string, uint32_t>>* log_;
};

class TreeRulesTest : public AdvancedTreeTest {
 protected:
  void SetUp() override {
    AdvancedTreeTest::SetUp();
    BindEngine();
    platform::SetMessageBoxResponder({});
  }
  void TearDown() override {
    platform::SetMessageBoxResponder({});
    g_pageOrderOverride.store(0);
    AdvancedTreeTest::TearDown();
  }
  void SetText(const char16_t* key, const char16_t* name, const std::u16string& text) {
    ASSERT_EQ(SetPrinterDataExW(printer_, key, name, REG_SZ, reinterpret_cast<BYTE*>(const_cast<char16_t*>(text.c_str())),
                                DWORD((text.size() + 1) * 2)),
              ERROR_SUCCESS);
  }
  void Faces(const char16_t* bin, const char16_t* duplex) {
    if (bin) SetText(u"PrinterDriverData\\XMLData", u"OutputBinOrientation", bin);
    if (duplex) SetText(u"PrinterDriverData\\XMLData", u"DuplexOrientation", duplex);
  }
  void TwoSidedUnit() {
    sheet_->Select("DuplexUnit", "Installed");
    SetData(u"QuesDisableDuplex", 0);
  }
  Feature* PageOrder(FeatureManager& m) {
    m.SetPrinterAndModel(u"Advanced", u"TOV Advanced Queue");
    return m.GetFeature(u"JXPageOrder");
  }
  HRESULT Command(Feature* f, int32_t mode, bool inTree) {
    NOTIFICATION n;
    n.treeView = engine_.get();
    n.message = FMSG_COMMAND;
    if (inTree) n.controlId = mode;
    else n.wParam = mode;
    n.settings = &engine_->workingSettings();
    return f->HandleNotification(&n);
  }
};

TEST_F(TreeRulesTest, ReinitialiseReachesEveryTreeFeatureInOrder) {
  std::vector<std::pair<std::u16string, uint32_t>> log;
  Recorder a(u"A", &log), b(u"B", &log);
  engine_->AddTreeFeature(&b);
  engine_->AddTreeFeature(nullptr);
  engine_->AddTreeFeature(&a);
  engine_->BroadcastReinitialize();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], std::make_pair(std::u16string(u"B"), FMSG_REINITIALIZE));
  EXPECT_EQ(log[1], std::make_pair(std::u16string(u"A"), FMSG_REINITIALIZE));
  engine_->treeFeatures().clear();
}

TEST_F(TreeRulesTest, DuplexRecomputedFromTheLayoutBookletFlipsFirst) {
  struct Case {
    int32_t duplex, booklet, orientation, flip, pages;
    int32_t expectFlip, expectDuplex;
  };
  const Case cases[] = {
      {1, 1, 2, 0, 1, 0, 1},  // one-sided stays as it is
      {2, 1, 2, 0, 1, 1, 3},  // booklet, landscape: flip set, then short edge
      {3, 1, 1, 1, 1, 0, 2},  // booklet, portrait: flip cleared, long edge
      {2, 0, 1, 0, 2, 0, 3},  // two pages per sheet turn the edge
  };
  for (const Case& c : cases) {
    engine_->twoSided = {};
    engine_->twoSided.duplex = c.duplex;
    engine_->twoSided.booklet = c.booklet;
    engine_->twoSided.orientation = c.orientation;
    engine_->twoSided.flip = c.flip;
    engine_->twoSided.pagesPerSheet = c.pages;
    TwoSidedUnit();
    engine_->RecomputeDuplexMode();
    EXPECT_EQ(engine_->twoSided.flip, c.expectFlip) << c.duplex << c.booklet << c.orientation;
    EXPECT_EQ(engine_->twoSided.duplex, c.expectDuplex) << c.duplex << c.booklet << c.orientation;
    if (c.duplex != 1) {
      EXPECT_EQ(Item("Duplex")->Sel, c.expectDuplex - 1);
    }
  }
}

TEST_F(TreeRulesTest, ForcedOneSidedKeepsManualPendingWhereAUnitExists) {
  sheet_->Select("ManualDuplex", "INSTALLED");
  for (bool unit : {true, false}) {
    if (unit) {
      TwoSidedUnit();
    } else {
      sheet_->Select("DuplexUnit", "NotInstalled");
      SetData(u"QuesDisableDuplex", 1);
    }
    BindEngine();
    sheet_->Select("Duplex", "VERTICAL");
    devmode_.dmDuplex = DMDUP_VERTICAL;
    settings().SetU16(treefield::kDuplex, 2);
    settings().SetU32(JXOffset::FlipPagesUp, 1);
    settings().SetU32(treefield::kManualDuplex, 1);
    privateDm_.View().SetU32(JXOffset::FlipPagesUp, 1);
    engine_->ForceOneSided();
    EXPECT_EQ(settings().U16(treefield::kDuplex), 1);
    EXPECT_EQ(settings().U32(JXOffset::FlipPagesUp), 0u);
    EXPECT_EQ(privateDm_.View().U32(JXOffset::FlipPagesUp), 0u);
    EXPECT_EQ(settings().U32(treefield::kManualDuplex), unit ? 1u : 0u) << unit;
    EXPECT_EQ(devmode_.dmDuplex, DMDUP_SIMPLEX);
    EXPECT_EQ(Item("Duplex")->Sel, 0);
  }
}

TEST_F(TreeRulesTest, ReadersAndTheUnlockedTargetSize) {
  EXPECT_TRUE(engine_->CheckTargetSizeConflicts()) << "not locked";
  SelectPageOrder(0);
  EXPECT_TRUE(engine_->IsPageOrderFirstOption());
  SelectPageOrder(1);
  EXPECT_FALSE(engine_->IsPageOrderFirstOption());
  EXPECT_FALSE(engine_->IsDeviceDefaultDuplex());
  int32_t value = -1;
  EXPECT_FALSE(engine_->ParseOrientationName(u"Sideways", &value));
  char16_t landscape[kResourceStringChars] = {};
  if (engine_->resourceModule() && engine_->LoadResourceString(7446, landscape)) {
    std::u16string upper(landscape);
    for (char16_t& ch : upper)
      if (ch >= u'a' && ch <= u'z') ch = char16_t(ch - 32);
    EXPECT_TRUE(engine_->ParseOrientationName(upper.c_str(), &value));
    EXPECT_EQ(value, 1);
  }
}

TEST_F(TreeRulesTest, HidesTheOptionsTheListDoesNotName) {
  // The list feature names one colour option of PrintColor.
  engine_->HideOptionsNotInList(u"PrintColor", u"ColorMode");
  // ColorMode's options are "Mono" and "Color": both of PrintColor's are named.
  EXPECT_EQ(Item("PrintColor")->Flags & OPTIF_HIDE, 0u);
  engine_->HideOptionsNotInList(u"PrintColor", u"JXColorAsGray");
  EXPECT_NE(sheet_->Option("PrintColor", 0).Flags & OPTPF_HIDE, 0u);
  EXPECT_NE(sheet_->Option("PrintColor", 1).Flags & OPTPF_HIDE, 0u);
}

// The page positions the sheet assembly sorts by.
TEST_F(TreeRulesTest, PagePositionsFollowThePagesTheSheetHas) {
  struct Case {
    const char* what;
    bool proof, shortcutsFirst, raw, output;
    int32_t color, paper, shortcuts, effects, finishing, outputPos;
  };
  const Case cases[] = {
      {"no optional page", false, false, false, true, 4, 0, 0, 1, 2, 3},
      {"print proof first", true, false, false, true, 5, 1, 1, 2, 3, 4},
      {"shortcuts first", false, true, false, true, 5, 1, 0, 2, 3, 4},
      {"no effects page", false, false, true, true, 3, 0, 0, 1, 1, 2},
      {"no output page", false, false, false, false, 3, 0, 0, 1, 2, -1},
  };
  for (const Case& c : cases) {
    SetData(u"JXPrintProof", c.proof ? 1 : 0);
    settings().SetU32(6724, c.shortcutsFirst ? 1 : 0);
    settings().SetU32(treefield::kSpoolPath, c.raw ? 1 : 3);
    engine_->outputPagePresent = c.output;
    EXPECT_EQ(engine_->GetPropertyPageIndex(1), c.color) << c.what;
    EXPECT_EQ(engine_->GetPropertyPageIndex(7), c.paper) << c.what;
    EXPECT_EQ(engine_->GetPropertyPageIndex(9), c.shortcuts) << c.what;
    EXPECT_EQ(engine_->GetPropertyPageIndex(6), c.effects) << c.what;
    EXPECT_EQ(engine_->GetPropertyPageIndex(5), c.finishing) << c.what;
    if (c.outputPos >= 0) {
      EXPECT_EQ(engine_->GetPropertyPageIndex(4), c.outputPos) << c.what;
    }
    EXPECT_EQ(engine_->GetPropertyPageIndex(8), 0);
  }
}

TEST_F(TreeRulesTest, DocumentTreeFeaturesLoadOnce) {
  Faces(u"FaceUp", u"FaceDown");
  settings().SetU32(treefield::kPdlType, 2);
  EXPECT_EQ(engine_->LoadDocumentTreeFeatures(), 1);
  const size_t first = engine_->treeFeatures().size();
  ASSERT_EQ(first, 1u) << "the page order; Huelight is not part of the plug-in yet";
  EXPECT_EQ(engine_->treeFeatures()[0]->GetNameString(), u"JXPageOrder");
  EXPECT_EQ(engine_->LoadDocumentTreeFeatures(), 1);
  EXPECT_EQ(engine_->treeFeatures().size(), first);
}

TEST_F(TreeRulesTest, FaceUpBinWithoutTwoSidedOrTabsKeepsTheOrder) {
  Faces(u"FaceUp", u"FaceDown");
  FeatureManager m;
  Feature* f = PageOrder(m);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(static_cast<PageOrderFeature*>(f)->hasDuplexModel());
  TwoSidedUnit();
  sheet_->Select("Duplex", "NONE");
  SelectPageOrder(0);
  EXPECT_EQ(Command(f, 1000, true), 0);
  EXPECT_EQ(Item("PageOrder")->Sel, 0);
  EXPECT_TRUE(platform::MessageBoxes().empty());
}

TEST_F(TreeRulesTest, FaceUpBinWithTwoSidedTellsThenSwitches) {
  Faces(u"FaceUp", u"FaceDown");
  FeatureManager m;
  Feature* f = PageOrder(m);
  ASSERT_NE(f, nullptr);
  TwoSidedUnit();
  sheet_->Select("Duplex", "VERTICAL");
  SelectPageOrder(0);
  EXPECT_EQ(Command(f, 1000, true), 0);
  EXPECT_EQ(Item("PageOrder")->Sel, 1);
  EXPECT_EQ(oemItems_[0].Sel, 1) << "the twin follows";
  auto boxes = platform::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            u"Page Order is constrained by Duplex feature. \nPage order will be set to 'Back to Front'");
  EXPECT_EQ(boxes[0].caption, u"For Your Information");
  EXPECT_EQ(boxes[0].type & 0xF, UINT(MB_OK));
}

TEST_F(TreeRulesTest, CancelOnTheShortcutsPageChangesNothingAndNoObserverRuns) {
  Faces(u"FaceUp", u"FaceDown");
  FeatureManager m;
  Feature* f = PageOrder(m);
  ASSERT_NE(f, nullptr);
  std::vector<std::pair<std::u16string, uint32_t>> log;
  struct Observer : Recorder {
    using Recorder::Recorder;
    HRESULT Update(NOTIFICATION*) override {
      ++updates;
      return 0;
    }
    int updates = 0;
  } observer(u"Observer", &log);
  f->Attach(&observer);
  TwoSidedUnit();
  sheet_->Select("Duplex", "VERTICAL");
  SelectPageOrder(0);
  platform::SetMessageBoxResponder([](const platform::MessageBoxRecord&) { return IDCANCEL; });
  EXPECT_EQ(Command(f, 1, false), E_ABORT);
  EXPECT_EQ(Item("PageOrder")->Sel, 0);
  EXPECT_EQ(observer.updates, 0);
  auto boxes = platform::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Duplex feature is constrained by Page Order. \nPage order will be set to 'Back to Front'");
  EXPECT_EQ(boxes[0].type & 0xF, UINT(MB_OKCANCEL));
  // Mode 1001 switches without asking.
  platform::ClearMessageBoxes();
  EXPECT_EQ(Command(f, 1001, false), 0);
  EXPECT_EQ(Item("PageOrder")->Sel, 1);
  EXPECT_TRUE(platform::MessageBoxes().empty());
}

TEST_F(TreeRulesTest, PageOrderInitialisationOnlyAfterSetUp) {
  Faces(u"FaceUp", u"FaceDown");
  FeatureManager m;
  Feature* f = PageOrder(m);
  ASSERT_NE(f, nullptr);
  TwoSidedUnit();
  sheet_->Select("Duplex", "VERTICAL");
  SelectPageOrder(0);
  for (const char16_t* name : {u"QuesUpdateNow", u"InstallationComplete", u"QuesPrnEventInitPostInstall"})
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(name));
  NOTIFICATION n;
  n.treeView = engine_.get();
  n.message = FMSG_INITIALIZE_DOCUMENT_TREE;
  n.wParam = 1001;
  EXPECT_EQ(f->OnInitialization(&n), E_FAIL);
  EXPECT_EQ(Item("PageOrder")->Sel, 0);
  SetData(u"InstallationComplete", 1);
  EXPECT_EQ(f->OnInitialization(&n), 0);
  EXPECT_EQ(Item("PageOrder")->Sel, 1);
}

TEST_F(TreeRulesTest, PclXlVersionFromThePrinterData) {
  struct Case {
    const char16_t* version;  // null: absent
    bool quessa;
    LONG option;
  };
  const Case cases[] = {{u"2.1", true, 0}, {u"2.0", true, 1}, {u"3", true, 0},   {u"2", true, 1},
                        {nullptr, true, 1}, {u"2.0", false, 0}, {nullptr, false, 0}};
  for (const Case& c : cases) {
    SetData(u"QuessaPrinter", c.quessa ? 1 : 0);
    if (c.version) SetText(u"PrinterDriverData", u"PDL-PCL6", c.version);
    else DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"PDL-PCL6"));
    PCL6VersionFeature f;
    EXPECT_EQ(f.SupportsNewerPcl6(printer_), c.option == 0) << (c.version ? "v" : "none") << c.quessa;
  }
  PCL6VersionFeature f;
  EXPECT_FALSE(f.SupportsNewerPcl6(nullptr));
  EXPECT_EQ(f.OnInitialization(nullptr), E_INVALIDARG);
  NOTIFICATION empty;
  EXPECT_EQ(f.OnApplyNow(&empty), E_INVALIDARG);
  // The description file has no such item: found nowhere, answer 1.
  NOTIFICATION n;
  n.treeView = engine_.get();
  EXPECT_EQ(f.OnInitialization(&n), 1);
}

}  // namespace
}  // namespace advancedtest
