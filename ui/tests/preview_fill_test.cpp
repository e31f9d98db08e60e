// The part of a preview record every page takes from the settings block:
// each field the preview draws, set in the block to a value other than its
// default, is found in the record; the stapler kind and the colour follow
// one rule each.
#include <gtest/gtest.h>

#include <string>

#include "fake_core_helper.h"
#include "settings/devmode/private_devmode.h"
#include "ui/core/printer_queue_info.h"
#include "ui/features/jx_tree_view.h"
#include "ui/preview/preview_fill.h"

namespace {

class AccessoryTree : public CJXTreeView {
 public:
  int32_t accessory = 8;
  int32_t GetOutputAccessoryType() override { return accessory; }
};

TEST(PreviewFill, TheStaplerKindOfEachAccessory) {
  const struct {
    int32_t accessory, kind;
  } cases[] = {{8, 1}, {12, 1}, {3, 2}, {0, 0}, {4, 0}, {11, 0}, {-1, 0}};
  for (const auto& c : cases) EXPECT_EQ(preview::StaplerKindForAccessory(c.accessory), c.kind) << c.accessory;
}

// The document's colour choice (16-bit at 60) decides, never the queue's
// capability at 16.
TEST(PreviewFill, ColourIsTheDocumentsChoiceOnAColourQueue) {
  CJXTreeView tree;
  JXPrivateDevMode block;
  const struct {
    WORD choice;
    DWORD capability;
    int32_t colour;
  } cases[] = {{2, 0, 1}, {2, 1, 1}, {1, 2, 0}, {0, 2, 0}};
  for (const auto& c : cases) {
    block.View().SetU16(JXOffset::ColorMode, c.choice);
    block.View().SetU32(JXOffset::ColorCapability, c.capability);
    EXPECT_EQ(preview::ColorDeviceFor(&tree, block.View()), c.colour) << c.choice << " " << c.capability;
  }
  EXPECT_EQ(preview::ColorDeviceFor(nullptr, block.View()), 0);
}

class PreviewFillRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    helper_.options[u"Stapling"] = u"1Staple_PC";
    tree_.SetCoreHelper(&helper_);
    queue_.paperCount = 2;
    queue_.paperNumbers = new WORD[2]{DMPAPER_LETTER, DMPAPER_A4};
    queue_.paperSizes = new POINT[2]{{2159, 2794}, {2100, 2970}};
  }
  void TearDown() override { queue_.FreeLists(); }

  // Every field the record takes from the block, none at its default.
  void FillBlock() {
    JXBlock w = block_.View();
    w.SetU16(JXOffset::Orientation, 2);
    w.SetU16(JXOffset::Duplex, 3);
    w.SetU16(JXOffset::ColorMode, 2);
    w.SetU32(JXOffset::NUpChoice, 3);
    w.SetU32(JXOffset::NUpBorders, 1);
    w.SetU32(JXOffset::NUpPageOrder, 2);
    w.SetU32(JXOffset::Booklet, 2);
    w.SetU32(JXOffset::Mirror, 1);
    w.SetU32(JXOffset::FlipPagesUp, 1);
    w.SetU32(JXOffset::Rotate90, 1);
    w.SetU32(JXOffset::PrintInGrayscale, 1);
    w.SetU32(JXOffset::Sepia, 1);
    w.SetU32(JXOffset::WatermarkFirstPageOnly, 1);
    w.SetText(JXOffset::WatermarkName, JXOffset::WatermarkUnits, u"Draft");
    w.SetText(JXOffset::WatermarkText, JXOffset::WatermarkUnits, u"Draft");
    w.SetText(JXOffset::WatermarkFont, JXOffset::WatermarkUnits, u"Courier");
    w.SetU32(JXOffset::WatermarkShade, 7);
    w.SetU32(JXOffset::WatermarkFontStyle, 3);
    w.SetU32(JXOffset::WatermarkColorIndex, 5);
    w.SetU32(JXOffset::WatermarkFontSize, 120);
    w.SetU32(JXOffset::WatermarkAngleMode, 2);
    w.SetU32(JXOffset::WatermarkAngle, 33);
    w.SetU32(JXOffset::FitToOtherSize, 1);
    w.SetU32(JXOffset::TargetPaper, DMPAPER_A4);
    w.SetU32(JXOffset::ScaleToFit, 1);
    w.SetU32(JXOffset::ScalePercent, 80);
    w.SetU32(JXOffset::PageAlignment, 5);
  }

  tovuitest::Options helper_;
  AccessoryTree tree_;
  PrinterQueueInfo queue_;
  JXPrivateDevMode block_;
};

TEST_F(PreviewFillRecord, EveryFieldTheSettingsHoldIsInTheRecord) {
  FillBlock();
  PreviewSettings p;
  p.pageOrder = 9;  // left from an earlier fill: a fill starts afresh
  p.tabSheets = 1;
  preview::FillFromSettings(&tree_, block_.View(), &queue_, DMPAPER_LETTER, u" [none]", &p);
  EXPECT_EQ(p.orientation, 2);
  EXPECT_EQ(p.duplex, 3);
  EXPECT_EQ(p.pagesPerSheetCode, 3);
  EXPECT_EQ(p.pageBorders, 1);
  EXPECT_EQ(p.pageOrder, 2);
  EXPECT_EQ(p.booklet, 2);
  EXPECT_EQ(p.mirror, 1);
  EXPECT_EQ(p.flipPagesUp, 1);
  EXPECT_EQ(p.rotate90, 1);
  EXPECT_EQ(p.grayscale, 1);
  EXPECT_EQ(p.sepia, 1);
  EXPECT_EQ(p.watermarkFirstPageOnly, 1);
  EXPECT_EQ(p.colorDevice, 1);
  EXPECT_EQ(std::u16string(p.watermarkText), u"Draft");
  EXPECT_EQ(p.textLength, 5);
  EXPECT_EQ(std::u16string(p.faceName), u"Courier");
  EXPECT_EQ(p.shade, 7);
  EXPECT_EQ(p.fontStyle, 3);
  EXPECT_EQ(p.colorIndex, 5);
  EXPECT_EQ(p.watermarkSize, 120);
  EXPECT_EQ(p.angle, 33);
  EXPECT_EQ(p.noWatermark, 0);
  EXPECT_EQ(p.documentWidth, 2159);
  EXPECT_EQ(p.documentHeight, 2794);
  EXPECT_EQ(p.printDocumentOn, 1);
  EXPECT_EQ(p.outputWidth, 2100);
  EXPECT_EQ(p.outputHeight, 2970);
  EXPECT_EQ(p.scaleToFit, 1);
  EXPECT_EQ(p.scalePercent, 80);
  EXPECT_EQ(p.pageAlignment, 5);
  EXPECT_EQ(p.stapleCode, 1) << "one staple";
  EXPECT_EQ(p.staplerKind, 1) << "accessory 8";
  EXPECT_EQ(p.economodeState, tree_.GetEconomodeState());
  EXPECT_EQ(p.tabSheets, 0);
  EXPECT_EQ(p.portraitControl, nullptr);
}

// What is off in the block is off in the record; the none entry draws no
// watermark; without another paper the page is shown at its size.
TEST_F(PreviewFillRecord, TheDefaultsOfAPlainBlock) {
  block_.View().SetText(JXOffset::WatermarkName, JXOffset::WatermarkUnits, u" [none]");
  block_.View().SetU16(JXOffset::ColorMode, 1);
  block_.View().SetU32(JXOffset::NUpChoice, 1);
  block_.View().SetU32(JXOffset::ScalePercent, 80);
  tree_.accessory = 3;
  PreviewSettings p;
  preview::FillFromSettings(&tree_, block_.View(), &queue_, DMPAPER_A4, u" [none]", &p);
  EXPECT_EQ(p.noWatermark, 1);
  EXPECT_EQ(p.colorDevice, 0);
  EXPECT_EQ(p.pagesPerSheetCode, 1);
  EXPECT_EQ(p.printDocumentOn, 0);
  EXPECT_EQ(p.scalePercent, 100);
  EXPECT_EQ(p.outputWidth, 0);
  EXPECT_EQ(p.documentWidth, 2100);
  EXPECT_EQ(p.documentHeight, 2970);
  EXPECT_EQ(p.staplerKind, 2);
  EXPECT_EQ(p.pageBorders + p.pageOrder + p.booklet + p.mirror + p.grayscale + p.sepia, 0);
}

}  // namespace
