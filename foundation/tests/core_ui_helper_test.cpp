#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "null_core_helper.h"
#include "foundation/core_ui_helper.h"
#include "foundation/feature_list.h"
#include "win32/unidrv_ui.h"

namespace {

// One item on a sheet: option texts, keywords, and the helper's view of
// which option is applied.
struct SheetItem {
  std::u16string feature;
  BYTE dmPubId = 0;
  std::vector<std::u16string> texts, keywords;
  std::vector<OPTPARAM> params;
  OPTTYPE type{};
  OPTITEM item{};
  int applied = 0;

  void Build() {
    params.assign(texts.size(), OPTPARAM{});
    for (size_t i = 0; i < texts.size(); ++i) params[i].pData = texts[i].data();
    type.Count = WORD(texts.size());
    type.pOptParam = params.data();
    item.pOptType = &type;
    item.DMPubID = dmPubId;
  }
};

class SheetCore : public foundationtest::NullCoreHelper {
 public:
  std::vector<SheetItem*> items;
  struct Apply {
    int32_t sel, previous;
    BYTE flagsDuringApply;
  };
  std::vector<Apply> applies;

  SheetItem* Find(JXFeatureArg feature) {
    for (SheetItem* s : items) {
      if (IsNumericFeatureId(feature) ? s->dmPubId == reinterpret_cast<uintptr_t>(feature) && s->dmPubId
                                      : s->feature == feature)
        return s;
    }
    return nullptr;
  }
  SheetItem* Owner(OPTITEM* item) {
    for (SheetItem* s : items)
      if (&s->item == item) return s;
    return nullptr;
  }
  int GetFeatureItem(JXFeatureArg feature, _OPTITEM** item, int32_t, uint32_t) override {
    SheetItem* s = Find(feature);
    if (!s) return kCoreNotFound;
    *item = &s->item;
    return kCoreOk;
  }
  int ApplyOptItemSelection(_OPTITEM* item, int32_t previous, uint32_t) override {
    SheetItem* s = Owner(item);
    BYTE flags = item->Sel >= 0 && item->Sel < int32_t(s->params.size()) ? s->params[item->Sel].Flags : 0;
    applies.push_back({item->Sel, previous, flags});
    s->applied = item->Sel;
    return kCoreOk;
  }
  int GetOption(JXFeatureArg feature, char16_t** option, int32_t, uint32_t) override {
    SheetItem* s = Find(feature);
    if (!s) return kCoreNotFound;
    *option = NewListText(s->keywords[s->applied].c_str());
    return kCoreOk;
  }
};

class CoreConveniences : public ::testing::Test {
 protected:
  void SetUp() override {
    duplex.feature = u"Duplex";
    duplex.dmPubId = 7;
    duplex.texts = {u"Off", u"Long Edge", u"Short Edge"};
    duplex.keywords = {u"NONE", u"VERTICAL", u"HORIZONTAL"};
    duplex.Build();
    copies.feature = u"Copies";
    copies.dmPubId = 3;
    copies.texts = {u"1"};
    copies.keywords = {u"1"};
    copies.Build();
    core.items = {&duplex, &copies};
  }
  SheetItem duplex, copies;
  SheetCore core;
};

std::u16string Take(char16_t* text) {
  std::u16string s = text ? text : u"";
  delete[] reinterpret_cast<BYTE*>(text);
  return s;
}

}  // namespace

TEST(CoreConveniencesNull, EveryWrapperAnswersFiveAndLeavesOutputs) {
  char16_t* option = reinterpret_cast<char16_t*>(1);
  _OPTITEM* item = reinterpret_cast<_OPTITEM*>(1);
  EXPECT_EQ(GetCoreFeatureOption(nullptr, u"Duplex", &option), kCoreFailed);
  EXPECT_EQ(GetCoreFeatureItem(nullptr, u"Duplex", &item), kCoreFailed);
  EXPECT_EQ(HideCoreFeature(nullptr, u"Duplex", 1), kCoreFailed);
  EXPECT_EQ(SelectCoreFeatureOption(nullptr, u"Duplex", u"NONE", 1), kCoreFailed);
  EXPECT_EQ(SelectCoreFeatureOptionIndex(nullptr, u"Duplex", 1, 1), kCoreFailed);
  EXPECT_EQ(GetCoreItemByDMPubID(nullptr, 7, -1, &item), kCoreFailed);
  EXPECT_EQ(GetCoreOptionById(nullptr, 7, &option), kCoreFailed);
  EXPECT_EQ(option, reinterpret_cast<char16_t*>(1));
  EXPECT_EQ(item, reinterpret_cast<_OPTITEM*>(1));
}

TEST_F(CoreConveniences, OptionTextToKeywordLeavesTheSelection) {
  char16_t* keyword = nullptr;
  ASSERT_EQ(SelectCoreOptionByName(&core, u"Duplex", u"short edge", &keyword), kCoreOk);
  EXPECT_EQ(Take(keyword), u"HORIZONTAL");
  EXPECT_EQ(duplex.item.Sel, 0);
  ASSERT_EQ(core.applies.size(), 2u);
  EXPECT_EQ(core.applies[0].sel, 2);
  EXPECT_EQ(core.applies[1].sel, 0);
  EXPECT_EQ(SelectCoreOptionByName(&core, u"Duplex", u"Booklet", &keyword), kCoreOptionTextIsResourceId);
  EXPECT_EQ(SelectCoreOptionByName(&core, u"Unknown", u"Off", &keyword), kCoreFailed);
}

TEST_F(CoreConveniences, WarningOverlayClearedWhileApplied) {
  duplex.params[1].Flags = 0x08;
  ASSERT_EQ(SelectDuplexItemIndex(&core, 1), kCoreOk);
  ASSERT_EQ(core.applies.size(), 1u);
  EXPECT_EQ(core.applies[0].flagsDuringApply, 0);
  EXPECT_EQ(core.applies[0].previous, 0);
  EXPECT_EQ(duplex.params[1].Flags, 0x08);
  EXPECT_EQ(duplex.item.Sel, 1);
  EXPECT_NE(duplex.item.Flags & 0x08u, 0u);
  // Same selection, or out of range: nothing changes.
  EXPECT_EQ(SelectDuplexItemIndex(&core, 1), kCoreOk);
  EXPECT_EQ(SelectDuplexItemIndex(&core, 3), kCoreOk);
  EXPECT_EQ(SelectDuplexItemIndex(&core, -1), kCoreOk);
  EXPECT_EQ(core.applies.size(), 1u);

  // Exact text; no OPTIF_CHANGED from this path.
  duplex.item.Flags = 0;
  EXPECT_EQ(SelectOptItemParamByName(&core, &duplex.item, u"long edge", 1), kCoreOptionTextIsResourceId);
  EXPECT_EQ(SelectOptItemParamByName(&core, &duplex.item, u"Short Edge", 1), kCoreOk);
  EXPECT_EQ(duplex.item.Sel, 2);
  EXPECT_EQ(duplex.item.Flags, 0u);
}

TEST_F(CoreConveniences, CopiesTakeAnyCountKeywordIndexRestoresSelection) {
  ASSERT_EQ(SelectCoreItemByDMPubID(&core, 3, -1, 25), kCoreOk);
  EXPECT_EQ(copies.item.Sel, 25);
  EXPECT_EQ(SelectCoreItemByDMPubID(&core, 12, -1, 1), kCoreNotFound);

  duplex.item.Sel = 1;
  EXPECT_EQ(FindCoreOptionIndex(&core, u"horizontal", u"Duplex", &duplex.item), 2);
  EXPECT_EQ(duplex.item.Sel, 1);
  EXPECT_EQ(FindCoreOptionIndex(&core, u"BOOKLET", u"Duplex", &duplex.item), -1);
  EXPECT_EQ(duplex.item.Sel, 1);
}
