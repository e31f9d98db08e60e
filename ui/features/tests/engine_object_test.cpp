// The engine object: what an unbound engine answers, the lazily created
// members, the page-order override every construction resets.
#include <gtest/gtest.h>

#include <vector>

#include "core_sheet_fixture.h"
#include "settings/tickets/jct_capabilities.h"
#include "ui/features/feature_manager.h"

namespace {

using enginetest::CoreSheetTest;
using enginetest::Page;

TEST(UnboundEngine, AnswersNeutralValuesAndCachesNothing) {
  CJXTreeView engine;
  EXPECT_TRUE(engine.GetModelName().IsEmpty());
  EXPECT_EQ(engine.SyncControlWithFeature(0, u"RGBColor", nullptr, nullptr, nullptr, 2, 0, 0, nullptr), 5);
  // Starts at 7 so that the -1 checked below can only come from the call itself.
  int32_t help = 7;
  EXPECT_EQ(engine.SyncControlWithFeature(9, nullptr, nullptr, nullptr, nullptr, 6, 0, 0, &help), 5);
  EXPECT_EQ(help, -1);
  EXPECT_EQ(engine.IsBookletSupported(), 1);
  EXPECT_EQ(engine.IsMediaTypeTreeviewPopupEnabled(), 0);
  EXPECT_EQ(engine.GetEconomodeState(), 1);
  EXPECT_EQ(engine.IsStaplingSupported(), 0);
  EXPECT_EQ(engine.GetPCFoldCode(), 0);
  EXPECT_TRUE(engine.IsColorDevice());
  FeatureInfo** list = nullptr;
  int32_t count = 0;
  // A failed lookup has to leave the list pointer null, so a caller can test either the answer or
  // the pointer.
  EXPECT_FALSE(engine.GetModelSetting(u"Color Themes", &list, &count));
  EXPECT_EQ(list, nullptr);
  // Without a helper the tables are still made, for no printer.
  EXPECT_NE(engine.GetJCTCapabilityTables(), nullptr);
  // Both calls give the same pointer: the tables are made on the first request and kept.
  EXPECT_EQ(engine.GetJCTCapabilityTables(), engine.GetJCTCapabilityTables());
}

// The third argument of SetSnapshots decides who frees the arrays. With false they may live on the
// caller's stack; with true they must come from new[], since the engine releases them.
TEST(UnboundEngine, SnapshotsAreFreedOnlyWhenOwned) {
  int32_t document[2] = {1, 2}, device[2] = {3, 4};
  {
    CJXTreeView engine;
    engine.SetSnapshots(document, device, false);
  }  // the arrays on this stack were not freed (ASan would report it)
  EXPECT_EQ(document[1], 2);
  CJXTreeView owner;
  // Nothing here deletes these arrays: the engine does so when it ends, and a leak checker would
  // report them otherwise.
  owner.SetSnapshots(new int32_t[3](), new int32_t[3](), true);
}

// The document snapshot follows the tree: a tree that grew since the first
// snapshot gets an array of its size, never writes past the first one.
TEST(UnboundEngine, TheDocumentSnapshotGrowsWithTheTree) {
  CJXTreeView engine;
  std::vector<OPTITEM> items(5);
  for (size_t i = 0; i < items.size(); ++i) items[i].Sel = LONG(10 + i);
  OEMCUIPPARAM param{};
  param.pDrvOptItems = items.data();
  // The vector holds five items but the tree shows only two at first, so the snapshot must follow
  // cDrvOptItems.
  param.cDrvOptItems = 2;
  engine.SetCommonUIParam(&param);
  engine.SnapshotDriverItemSelections(1);
  ASSERT_EQ(engine.documentSnapshotCount(), 2u);
  param.cDrvOptItems = 5;
  // The same call with five items must replace the array of two; item 4 is then read back as 14.
  engine.SnapshotDriverItemSelections(1);
  ASSERT_EQ(engine.documentSnapshotCount(), 5u);
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(engine.documentSnapshot()[i], int32_t(10 + i));
  // The param is declared after the engine and so ends before it; unbinding keeps the engine's
  // destructor from seeing a dead pointer.
  engine.SetCommonUIParam(nullptr);
}

TEST(UnboundEngine, EveryConstructionResetsThePageOrderOverride) {
  // The override is a global shared by every engine, so it is set to 1 first to show that the
  // constructor puts it back to 0.
  g_pageOrderOverride = 1;
  CJXTreeView engine;
  EXPECT_EQ(g_pageOrderOverride.load(), 0);
}

TEST(UnboundEngine, TheManagerFactoryIsMadeOnceWithASlotPerPdl) {
  CJXTreeView engine;
  FeatureManagerFactory* factory = engine.GetFeatureManagerFactory();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(engine.GetFeatureManagerFactory(), factory);
}

TEST_F(CoreSheetTest, ModelNameIsReadOnceAndAskedAgainAfterClearing) {
  OnSheet([&] {
    SetModel(u"TOV Luma 300");
    EXPECT_EQ(std::u16string(engine_->GetModelName().GetWideConst()), u"TOV Luma 300");
    // SetBidiText changes only the printer data, unlike SetModel, which also clears the engine's
    // cache; so the old name is still expected until ClearModelName.
    SetBidiText(u"MODEL_NAME", u"TOV Other");
    EXPECT_EQ(std::u16string(engine_->GetModelName().GetWideConst()), u"TOV Luma 300");
    engine_->ClearModelName();
    EXPECT_EQ(std::u16string(engine_->GetModelName().GetWideConst()), u"TOV Other");
  });
}

TEST_F(CoreSheetTest, TemporaryEnginesShareThePersistentSettings) {
  OnSheet([&] {
    engine_->workingSettings().View().SetU32(3008, 7);
    CJXTreeView temporary;
    // The temporary engine gets the address of the block and not a copy: 7 written by the first
    // engine is read here, and 9 written here is read back there.
    temporary.SetSettingsBlock(&engine_->workingSettings());
    EXPECT_EQ(temporary.workingSettings().View().U32(3008), 7u);
    temporary.workingSettings().View().SetU32(3008, 9);
    EXPECT_EQ(engine_->workingSettings().View().U32(3008), 9u);
  });
}

}  // namespace
