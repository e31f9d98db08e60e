// Tab text drawn from the outline soft font of the tab set's font, inside
// the tab's text box, with the font removed afterwards.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pclxl_reader.h"
#include "pclxl_test_support.h"
#include "render/pclxl/pclxl_writer.h"
#include "foundation/jx_common.h"
#include "render/overlays/tab_sheet.h"
#include "win32/windows.h"

namespace tab_sheet_text_test {

namespace {

constexpr uint8_t kBeginFontHeader = 0x4F, kReadChar = 0x53, kPushGS = 0x61, kPopGS = 0x60;
constexpr uint8_t kSetClipRectangle = 0x68, kSetCharAngle = 0x64, kSetFont = 0x6F, kText = 0xA8;
constexpr uint8_t kRemoveFont = 0x55, kBeginRastPattern = 0xB3;
constexpr uint8_t kBoundingBox = 0x42, kCharAngle = 0xA1, kFontName = 0xA8, kTextData = 0xAB;

struct Drawn {
  int written = 0;
  std::vector<pclxltest::Operator> ops;
  uint32_t map[256] = {};
  std::vector<uint8_t> Ids() const {
    std::vector<uint8_t> ids;
    for (const auto& op : ops) ids.push_back(op.id);
    return ids;
  }
  size_t Index(uint8_t id, size_t from = 0) const {
    for (size_t i = from; i < ops.size(); ++i) {
      if (ops[i].id == id) return i;
    }
    return ops.size();
  }
};

Drawn Draw(int32_t orientation, int32_t reversed, int32_t kind, const std::u16string& text, bool noPattern) {
  TabRecord r;
  r.tabIndex = 2;
  r.tabsPerSet = 5;
  r.tabbedEdgeLength = 2794;
  r.otherEdgeLength = 2159;
  r.textRotationKind = kind;
  r.fontSize = 12;
  r.tabText = text;
  r.fontFace = u"DejaVu Sans";
  std::unique_ptr<CTabSetData> tab(CreateTabSetData(0, reversed, orientation, 600, r));
  pclxltest::Spool spool;
  PclXlWriter* w = pclxltest::NewWriter(spool);
  Drawn d;
  TabTextSettings settings;
  settings.noPattern = noPattern;
  d.written = WriteTabText(w, tab.get(), settings, d.map);
  PclXlWriter::Close(w);
  std::string error;
  auto parsed = pclxltest::Parse(spool.All(), &error);
  EXPECT_TRUE(parsed) << error;
  if (parsed) d.ops = parsed->operators;
  return d;
}

std::string Name(const pclxltest::Operator& op) {
  std::string s;
  for (int64_t c : op.Find(kFontName)->value.ints) s += static_cast<char>(c);
  return s;
}

TEST(TabSheetText, LandscapeTabTextInItsBoxWithTheFontRemovedAfter) {
  const Drawn d = Draw(2, 0, 1, u"Tab", false);
  ASSERT_EQ(d.written, 1);
  ASSERT_EQ(d.Index(kBeginFontHeader), 0u);  // the font comes first, every sheet
  size_t chars = 0;
  for (uint8_t id : d.Ids()) chars += id == kReadChar;
  EXPECT_EQ(chars, 3u);
  const size_t push = d.Index(kPushGS);
  ASSERT_LT(push, d.ops.size());
  const size_t clip = d.Index(kSetClipRectangle, push);
  ASSERT_LT(clip, d.ops.size());
  EXPECT_EQ(d.ops[clip].Find(kBoundingBox)->value.ints, (std::vector<int64_t>{1500, 0, 2700, 300}));
  const size_t angle = d.Index(kSetCharAngle, clip);
  ASSERT_LT(angle, d.ops.size());
  EXPECT_EQ(d.ops[angle].Find(kCharAngle)->value.reals, (std::vector<float>{0.0f}));
  EXPECT_LT(d.Index(kBeginRastPattern, push), d.ops.size());
  const size_t font = d.Index(kSetFont, push);
  ASSERT_LT(font, d.ops.size());
  EXPECT_EQ(Name(d.ops[font]), "DejaVu SansJX_TabText");
  const size_t text = d.Index(kText, font);
  ASSERT_LT(text, d.ops.size());
  // 'T', 'a' and 'b' in this font; the map the caller keeps agrees.
  EXPECT_EQ(d.ops[text].Find(kTextData)->value.ints, (std::vector<int64_t>{55, 68, 69}));
  EXPECT_EQ(d.map['T'], 55u);
  const size_t remove = d.Index(kRemoveFont, text);
  ASSERT_LT(remove, d.ops.size());
  EXPECT_EQ(Name(d.ops[remove]), "DejaVu SansJX_TabText");
  EXPECT_EQ(d.ops.back().id, kPopGS);
}

TEST(TabSheetText, PortraitReversedAngleNoPatternAndBitmapTexts) {
  const Drawn d = Draw(1, 1, 0, u"Ix", true);
  ASSERT_EQ(d.written, 1);
  const size_t clip = d.Index(kSetClipRectangle);
  ASSERT_LT(clip, d.ops.size());
  EXPECT_EQ(d.ops[clip].Find(kBoundingBox)->value.ints, (std::vector<int64_t>{0, 3900, 300, 5100}));
  const size_t angle = d.Index(kSetCharAngle, clip);
  ASSERT_LT(angle, d.ops.size());
  EXPECT_EQ(d.ops[angle].Find(kCharAngle)->value.reals, (std::vector<float>{270.0f}));
  EXPECT_EQ(d.Index(kBeginRastPattern), d.ops.size());  // the device's own brush

  const Drawn none = Draw(2, 0, 1, std::u16string(), false);
  EXPECT_EQ(none.written, 0);
  EXPECT_TRUE(none.ops.empty());
}

TEST(TabSheetText, TextBeyondAsciiIsDrawnFromABitmapFontOfSlotZero) {
  constexpr uint8_t kBeginChar = 0x52, kEndChar = 0x54, kSymbolSet = 0xAA;
  const Drawn d = Draw(2, 0, 1, u"\u00C9t\u00E9", false);
  ASSERT_EQ(d.written, 1);
  ASSERT_EQ(d.Index(kBeginFontHeader), 0u);
  const size_t begin = d.Index(kBeginChar);
  ASSERT_LT(begin, d.ops.size());
  EXPECT_EQ(Name(d.ops[begin]), "DejaVu SansJX_TabText 0");
  size_t chars = 0;
  for (uint8_t id : d.Ids()) chars += id == kReadChar;
  EXPECT_EQ(chars, 3u);  // every character shows inside the box
  const size_t end = d.Index(kEndChar, begin);
  ASSERT_LT(end, d.ops.size());
  const size_t push = d.Index(kPushGS, end);
  ASSERT_LT(push, d.ops.size());
  // The font is drawn at its angle, so the character angle is 0 before the clip.
  const size_t angle = d.Index(kSetCharAngle, push);
  ASSERT_LT(angle, d.Index(kSetClipRectangle, push));
  EXPECT_EQ(d.ops[angle].Find(kCharAngle)->value.reals, (std::vector<float>{0.0f}));
  const size_t font = d.Index(kSetFont, push);
  ASSERT_LT(font, d.ops.size());
  EXPECT_EQ(Name(d.ops[font]), "DejaVu SansJX_TabText 0");
  EXPECT_EQ(d.ops[font].Find(kSymbolSet)->value.ints, (std::vector<int64_t>{2}));
  // Character by character, coded by position.
  std::vector<int64_t> codes;
  for (size_t i = font; i < d.ops.size(); ++i)
    if (d.ops[i].id == kText) codes.push_back(d.ops[i].Find(kTextData)->value.ints.at(0));
  EXPECT_EQ(codes, (std::vector<int64_t>{0, 1, 2}));
  const size_t remove = d.Index(kRemoveFont, font);
  ASSERT_LT(remove, d.ops.size());
  EXPECT_EQ(Name(d.ops[remove]), "DejaVu SansJX_TabText 0");
  EXPECT_EQ(d.ops.back().id, kPopGS);
}

TEST(TabSheetText, RightToLeftInterfacesReverseTheBitmapTabText) {
  platform::SetUILanguage(0x0401);
  ResetStringUILanguage();
  TabRecord r;
  r.tabIndex = 1;
  r.tabsPerSet = 5;
  r.tabbedEdgeLength = 2794;
  r.otherEdgeLength = 2159;
  r.textRotationKind = 1;
  r.fontSize = 12;
  r.tabText = u"\u00C9tab";
  r.fontFace = u"DejaVu Sans";
  std::unique_ptr<CTabSetData> tab(CreateTabSetData(0, 0, 2, 600, r));
  pclxltest::Spool spool;
  PclXlWriter* w = pclxltest::NewWriter(spool);
  uint32_t map[256] = {};
  EXPECT_EQ(WriteTabText(w, tab.get(), TabTextSettings{}, map), 1);
  PclXlWriter::Close(w);
  EXPECT_EQ(tab->tabText, u"bat\u00C9");
  platform::SetUILanguage(0x0409);
  ResetStringUILanguage();
}

}  // namespace

}  // namespace tab_sheet_text_test
