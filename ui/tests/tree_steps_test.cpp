// The UI object's steps over its feature engine: the scaling that follows a
// special paper, the duplex item mirrored into the working settings, the
// manual-feed tables and bin lists, the media lists, the reload of the
// document features and the tree steps of the settings load.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../features/tests/engine_fixture.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/feature.h"
#include "ui/features/settings_fields.h"
#include "win32/spooler.h"

namespace {

BYTE TreeStepIds(const std::string& keyword) {
  if (keyword == "Orientation") return 1;
  if (keyword == "InputBin") return 4;
  if (keyword == "Duplex") return 7;
  if (keyword == "PaperSize") return 9;
  if (keyword == "PageOrder") return 17;
  return 0;
}

class TreeSteps : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup().Package(tovtest::DataPackage(u"TOV Tree Steps", "tree_steps.gpd")).Queue(u"Steps");
  }
  void SetUp() override {
    tovtest::QueueTest::SetUp();
    sheet_ = std::make_unique<enginetest::GpdSheet>(tovtest::DataFile("tree_steps.gpd"), TreeStepIds);
    devmode_.dmSize = sizeof(DEVMODEW);
    devmode_.dmPaperSize = DMPAPER_LETTER;
    devmode_.dmCopies = 1;
    private_.FillDefaults(JXPublicDevMode::FromDevMode(devmode_), {});
    private_.View().SetU32(treefield::kPdlType, 2);
    sheet_->param.hPrinter = printer_;
    sheet_->param.pPrinterName = const_cast<LPWSTR>(u"Steps");
    sheet_->param.pPublicDM = &devmode_;
    sheet_->param.pOEMDM = &private_;
    helper_ = std::make_unique<JXOemCUICoreHelper>(&sheet_->param, nullptr);
    ui_ = std::make_unique<CJXPrintUI>();
    ui_->treeView().SetCoreHelper(helper_.get());
    ui_->treeView().SetCommonUIParam(&sheet_->param);
    ui_->treeView().workingSettings().FillDefaults(JXPublicDevMode::FromDevMode(devmode_), {});
  }
  void TearDown() override {
    ui_.reset();
    helper_.reset();
    sheet_.reset();
  }
  JXBlock working() { return ui_->treeView().workingSettings().View(); }

  std::unique_ptr<enginetest::GpdSheet> sheet_;
  std::unique_ptr<JXOemCUICoreHelper> helper_;
  std::unique_ptr<CJXPrintUI> ui_;
  DEVMODEW devmode_{};
  JXPrivateDevMode private_;
};

// A banner or borderless paper prints one page per side at its own size; a
// post card keeps its two sides and its pages per sheet; a plain paper only
// loses a fit-to-size the shortcuts did not ask for.
TEST_F(TreeSteps, ScalingFollowsTheSpecialPapers) {
  struct Case {
    const char* paper;
    int16_t duplex;
    uint32_t pagesPerSheet, zoom, fit, scalePage;
    LONG duplexItem, pageOrderItem;
  } cases[] = {
      {"LETTER", 2, 4, 150, 0, 1, 1, 0},
      {"JX_BANNER_210", 1, 1, 100, 0, 0, 0, 1},
      {"JX_BORDERLESS_A4", 1, 1, 100, 0, 0, 0, 0},
      {"JX_BORDERLESS_HAGAKI", 2, 4, 100, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    sheet_->Select("PaperSize", c.paper);
    sheet_->Select("Duplex", "VERTICAL");
    sheet_->Select("PageOrder", "FrontToBack");
    JXBlock w = working();
    w.SetI16(treefield::kDuplex, 2);
    w.SetU32(treefield::kPagesPerSheet, 4);
    w.SetU32(JXOffset::ScalePercent, 150);
    w.SetU32(JXOffset::FitToOtherSize, 1);
    w.SetU32(JXOffset::ScaleToFit, 1);
    w.SetU32(JXOffset::PageAlignment, 1);
    ui_->UpdateScalingForPaperSize();
    EXPECT_EQ(w.I16(treefield::kDuplex), c.duplex) << c.paper;
    EXPECT_EQ(w.U32(treefield::kPagesPerSheet), c.pagesPerSheet) << c.paper;
    EXPECT_EQ(w.U32(JXOffset::ScalePercent), c.zoom) << c.paper;
    EXPECT_EQ(w.U32(JXOffset::FitToOtherSize), c.fit) << c.paper;
    EXPECT_EQ(w.U32(JXOffset::ScaleToFit), c.scalePage) << c.paper;
    EXPECT_EQ(w.U32(JXOffset::PageAlignment), c.scalePage) << c.paper;
    EXPECT_EQ(sheet_->Item("Duplex")->Sel, c.duplexItem) << c.paper;
    EXPECT_EQ(sheet_->Item("PageOrder")->Sel, c.pageOrderItem) << c.paper;
  }
}

TEST_F(TreeSteps, TheDuplexItemIsMirroredIntoTheSettings) {
  struct Case {
    const char* option;
    int16_t duplex;
    uint32_t booklet, fit, manual;
  } cases[] = {
      {"VERTICAL", 2, 1, 1, 1},
      {"HORIZONTAL", 3, 1, 1, 1},
      {"BOOKLET", 1, 1, 1, 1},
      // One-sided without manual two-sided printing: the booklet goes too.
      {"NONE", 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    sheet_->Select("Duplex", c.option);
    JXBlock w = working();
    w.SetI16(treefield::kDuplex, 9);
    w.SetU32(JXOffset::Booklet, 1);
    w.SetU32(JXOffset::FitToOtherSize, 1);
    w.SetU32(treefield::kManualDuplex, 1);
    ui_->ApplyDuplexSelection(helper_.get());
    EXPECT_EQ(w.I16(treefield::kDuplex), c.duplex) << c.option;
    EXPECT_EQ(w.U32(JXOffset::Booklet), c.booklet) << c.option;
    EXPECT_EQ(w.U32(JXOffset::FitToOtherSize), c.fit) << c.option;
    EXPECT_EQ(w.U32(treefield::kManualDuplex), c.manual) << c.option;
  }
  ui_->ApplyDuplexSelection(nullptr);  // no helper: nothing to read
}

TEST_F(TreeSteps, ManualFeedTakesTheBinsAndTheDialogTable) {
  ui_->ApplyManualFeedSettings(printer_, u"Steps", nullptr);
  const PrinterQueueInfo& q = ui_->queueInfo();
  ASSERT_EQ(q.binCount, 3u);
  EXPECT_EQ(std::u16string(q.binNames + 24), u"Manual Feed");
  EXPECT_EQ(ui_->treeView().ManualDuplexTableValue(1, 0), 11);
  EXPECT_EQ(ui_->treeView().ManualDuplexTableValue(1, 1), 12);

  // The media step refreshes every list of the sheet's printer.
  CJXPrintUI other;
  other.treeView().SetCoreHelper(helper_.get());
  other.treeView().SetCommonUIParam(&sheet_->param);
  other.StoreMediaNumbers();
  EXPECT_EQ(other.queueInfo().binCount, 3u);
  EXPECT_EQ(other.queueInfo().paperCount, 4u);
}

// Every document feature hears the load-settings message with the tree as
// its source, once per reload.
class LoadRecorder : public Feature {
 public:
  int loads = 0;
  CJXTreeView* source = nullptr;
  int32_t value = 0;

 protected:
  const char16_t* GetName() override { return u"Recorder"; }
  HRESULT OnLoadSettings(NOTIFICATION* n) override {
    ++loads;
    source = n->treeView;
    value = n->wParam;
    return S_OK;
  }
};

TEST_F(TreeSteps, ReloadedDocumentFeaturesLoadTheirSettings) {
  working().SetU32(treefield::kPdlType, 2);
  LoadRecorder first, second;
  ui_->treeView().treeFeatures() = {&first, &second};
  ui_->ReloadDocumentFeatures();
  ui_->ReloadDocumentFeatures();
  for (const LoadRecorder* f : {&first, &second}) {
    EXPECT_EQ(f->loads, 2);
    EXPECT_EQ(f->source, &ui_->treeView());
    EXPECT_EQ(f->value, 100);
  }
  ui_->treeView().treeFeatures().clear();
}

// The settings load leaves the job block's orientation as the sheet's
// orientation item shows it.
TEST_F(TreeSteps, TheSettingsLoadTakesTheOrientationOfTheItem) {
  for (const auto& [option, orientation] : {std::pair{"LANDSCAPE_CC90", 2}, std::pair{"PORTRAIT", 1}}) {
    sheet_->Select("Orientation", option);
    ui_->LoadSettingsFromDevmode();
    EXPECT_EQ(private_.View().I16(JXOffset::Orientation), orientation) << option;
  }
}

}  // namespace
