// Tab-sheet geometry: text boxes of staggered tabs and the placement
// divisors of the rotated tab text.
#include <gtest/gtest.h>

#include <memory>

#include "render/overlays/tab_sheet.h"

namespace {

TabRecord Letter(int32_t index, int32_t tabs, int32_t rotationKind = 0) {
  TabRecord r;
  r.tabIndex = index;
  r.tabsPerSet = tabs;
  r.tabbedEdgeLength = 2794;  // 11 inches
  r.otherEdgeLength = 2159;   // 8.5 inches
  r.textRotationKind = rotationKind;
  r.fontSize = 12;
  r.tabText = u"Chapter";
  r.fontFace = u"DejaVu Sans";
  return r;
}

TEST(TabSheetGeometry, TextBoxesOfLetterTabs) {
  struct Case {
    const char* name;
    int32_t pdl, reversed, orientation, index, tabs;
    double box[4];
    double page[4];
  };
  const Case cases[] = {
      {"landscape", 0, 0, 2, 2, 5, {1500, 0, 2700, 300}, {0, 0, 6600, 5100}},
      {"landscape reversed", 0, 1, 2, 2, 5, {3900, 4800, 5100, 5100}, {0, 0, 6600, 5100}},
      {"portrait", 0, 0, 1, 2, 5, {4800, 1500, 5100, 2700}, {0, 0, 5100, 6600}},
      {"portrait reversed", 0, 1, 1, 2, 5, {0, 3900, 300, 5100}, {0, 0, 5100, 6600}},
      {"PostScript shift", 3, 0, 2, 2, 5, {1400, -100, 2600, 200}, {0, 0, 6600, 5100}},
      {"no tabs per set: one tab", 0, 0, 2, 1, 0, {300, 0, 6300, 300}, {0, 0, 6600, 5100}},
      {"unknown orientation", 0, 0, 3, 2, 5, {0, 0, 0, 0}, {0, 0, 5100, 6600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CTabSetData> tab(CreateTabSetData(c.pdl, c.reversed, c.orientation, 600, Letter(c.index, c.tabs)));
    ASSERT_TRUE(tab);
    double box[4] = {-1, -1, -1, -1};
    tab->GetTabTextBox(box);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(box[i], c.box[i], 1e-9) << i;
      EXPECT_NEAR(tab->pageBox[i], c.page[i], 1e-9) << i;
    }
  }
}

TEST(TabSheetGeometry, TextAngleAndPlacementDivisors) {
  struct Case {
    int32_t orientation, kind, reversed;
    int angle, unreduced, d1, d2;
  };
  const Case cases[] = {
      {2, 1, 0, 0, 0, 1, 2},       {2, 1, 1, 180, 180, 6, 2},  {2, 0, 0, 180, 180, 6, 2},
      {2, 0, 1, 360, 360, 6, 2},   {1, 0, 0, 90, 90, 2, 6},    {1, 0, 1, 270, 270, 2, 6},
      {1, 1, 0, 270, 270, 2, 6},   {1, 1, 1, 90, 450, 2, 6},   {2, 7, 0, 0, 0, 1, 2},
      {3, 1, 1, 180, 180, -5, -5},  // another orientation leaves the divisors alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.orientation << " kind " << c.kind << " reversed " << c.reversed);
    CTabSetData tab(0, c.reversed, c.orientation, 600, Letter(1, 5, c.kind));
    EXPECT_EQ(tab.GetTextAngle(), c.angle);
    EXPECT_EQ(tab.GetTextAngle(false), c.unreduced);
    int d1 = -5, d2 = -5;
    tab.GetTextPlacementDivisors(&d1, &d2);
    EXPECT_EQ(d1, c.d1);
    EXPECT_EQ(d2, c.d2);
  }
}

TEST(TabSheetGeometry, TextsAreBounded) {
  TabRecord r = Letter(1, 5);
  r.tabText = std::u16string(80, u'x');
  r.fontFace = std::u16string(60, u'f');
  CTabSetData tab(0, 0, 2, 600, r);
  EXPECT_EQ(tab.tabText.size(), CTabSetData::kMaxTabText);
  EXPECT_EQ(tab.fontFace.size(), CTabSetData::kMaxFontFace);
  tab.SetTabText(nullptr);
  EXPECT_EQ(tab.tabText.size(), CTabSetData::kMaxTabText);
  tab.SetTabText(u"Index");
  EXPECT_EQ(tab.tabText, u"Index");
}

}  // namespace
