// Questions about the selected paper and the keyword-to-number look-ups.
#include "advanced_tree_fixture.h"
#include "ui/features/settings_fields.h"

namespace advancedtest {
namespace {

class PaperQuestionsTest : public AdvancedTreeTest {
 protected:
  void SetUp() override {
    AdvancedTreeTest::SetUp();
    BindEngine();
  }
  std::u16string HalfSize() {
    char16_t* name = nullptr;
    if (!engine_->GetHalfSizePaperName(&name) || !name) return u"<none>";
    std::u16string out = name;
    delete[] name;
    return out;
  }
};

TEST_F(PaperQuestionsTest, HalfSizePaperOfTheSelection) {
  struct Case {
    const char* paper;
    const char16_t* half;
  };
  for (const Case& c : {Case{"A3", u"A4"}, Case{"A2", u"A3"}, Case{"LETTER", u"Letter"}, Case{"ENV10", u"Letter"}}) {
    sheet_->Select("PaperSize", c.paper);
    EXPECT_EQ(HalfSize(), c.half) << c.paper;
  }
}

TEST_F(PaperQuestionsTest, BannerEnvelopeAndBorderlessPapers) {
  struct Case {
    const char* paper;
    int32_t banner, envelope, borderless;
  };
  const Case cases[] = {{"LETTER", 0, 0, 0}, {"JX_BANNER_210", 1, 0, 0}, {"ENV10", 0, 1, 0}, {"JX_BORDERLESS_A4", 0, 0, 1}};
  for (const Case& c : cases) {
    sheet_->Select("PaperSize", c.paper);
    EXPECT_EQ(engine_->IsBannerPaperSelected(), c.banner) << c.paper;
    EXPECT_EQ(engine_->IsEnvelopeSelected(), c.envelope) << c.paper;
    EXPECT_EQ(engine_->IsBorderlessPaperSelected(), c.borderless) << c.paper;
  }
}

TEST_F(PaperQuestionsTest, LargePaperAgainstTheCustomRange) {
  PrinterQueueInfo& q = ui_->queueInfo();
  // DC_PAPERSIZE in the order of the paper item's options, tenths of a millimetre.
  const POINT sizes[] = {{2159, 2794}, {2100, 2970}, {2970, 4200}, {4200, 5940}, {2100, 5000}, {2100, 2970}, {1048, 2413}};
  q.paperSizes = new POINT[7];
  std::copy(std::begin(sizes), std::end(sizes), q.paperSizes);
  q.paperCount = 7;
  int32_t w = 0, h = 0;
  engine_->GetCustomPaperRange(&w, &h);
  EXPECT_EQ(w, 297000);
  EXPECT_EQ(h, 420000);
  sheet_->Select("PaperSize", "A3");
  EXPECT_EQ(engine_->IsLargePaperSelected(&q), 0);  // exactly the range
  sheet_->Select("PaperSize", "A2");
  EXPECT_EQ(engine_->IsLargePaperSelected(&q), 1);
  q.paperCount = 3;  // the selection is past the list
  EXPECT_EQ(engine_->IsLargePaperSelected(&q), 0);
}

// A large paper is printed fitted on one page per sheet unless a booklet
// keeps its own layout; the orientation follows the standard item.
TEST_F(PaperQuestionsTest, ThePaperDecidesTheLayoutItAllows) {
  PrinterQueueInfo& q = ui_->queueInfo();
  const POINT sizes[] = {{2159, 2794}, {2100, 2970}, {2970, 4200}, {4200, 5940}, {2100, 5000}, {2100, 2970}, {1048, 2413}};
  q.paperSizes = new POINT[7];
  std::copy(std::begin(sizes), std::end(sizes), q.paperSizes);
  q.paperCount = 7;
  struct Case {
    const char* paper;
    const char* orientation;
    DWORD booklet;
    DWORD fit, scale, pagesPerSheet;
    SHORT orientationField;
  };
  const Case cases[] = {
      {"A2", "PORTRAIT", 0, 1, 1, 1, 1},
      {"A2", "LANDSCAPE_CC90", 1, 1, 1, 3, 2},  // a booklet keeps its pages per sheet
      {"A4", "LANDSCAPE_CC90", 0, 0, 0, 3, 2},
      {"A4", "LANDSCAPE_CC270", 0, 0, 0, 3, 1},
  };
  for (const Case& c : cases) {
    sheet_->Select("PaperSize", c.paper);
    sheet_->Select("Orientation", c.orientation);
    JXPrivateDevMode job;
    job.FillDefaults(JXPublicDevMode::FromDevMode(devmode_), {});
    JXBlock b = job.View();
    b.SetU32(JXOffset::Booklet, c.booklet);
    b.SetU32(treefield::kPagesPerSheet, 3);
    b.SetU32(JXOffset::FitToOtherSize, 0);
    b.SetU32(JXOffset::ScaleToFit, 0);
    engine_->ApplyPaperDependentLayout(b, &q);
    EXPECT_EQ(b.U32(JXOffset::FitToOtherSize), c.fit) << c.paper << " " << c.orientation;
    EXPECT_EQ(b.U32(JXOffset::ScaleToFit), c.scale) << c.paper << " " << c.orientation;
    EXPECT_EQ(b.U32(treefield::kPagesPerSheet), c.pagesPerSheet) << c.paper << " " << c.orientation;
    EXPECT_EQ(b.I16(JXOffset::Orientation), c.orientationField) << c.paper << " " << c.orientation;
  }
}

TEST_F(PaperQuestionsTest, KeywordsToDeviceNumbers) {
  const WORD papers[] = {1, 9, 8};
  char16_t paperNames[3 * 64] = {};
  std::u16string(u"Letter").copy(paperNames, 6);
  std::u16string(u"a4").copy(paperNames + 64, 2);
  std::u16string(u"A3").copy(paperNames + 128, 2);
  WORD number = 0;
  EXPECT_EQ(engine_->PaperKeywordToPaperNumber(u"A4", papers, paperNames, 3, &number), 1);
  EXPECT_EQ(number, 9);
  EXPECT_EQ(engine_->PaperKeywordToPaperNumber(u"A2", papers, paperNames, 3, &number), 1);
  EXPECT_EQ(number, 1);  // known keyword, no such device paper: the first number
  number = 0;
  EXPECT_EQ(engine_->PaperKeywordToPaperNumber(u"NOSUCH", papers, paperNames, 3, &number), 0);
  EXPECT_EQ(number, 1);
  number = 0;
  const std::u16string longKeyword(255, u'A');
  EXPECT_EQ(engine_->PaperKeywordToPaperNumber(longKeyword.c_str(), papers, paperNames, 3, &number), 0);
  EXPECT_EQ(number, 1);

  const WORD bins[] = {15, 257, 4};
  char16_t binNames[3 * 24] = {};
  std::u16string(u"Automatically Select").copy(binNames, 20);
  std::u16string(u"Tray 1").copy(binNames + 24, 6);
  std::u16string(u"Manual Feed").copy(binNames + 48, 11);
  WORD bin = 0;
  EXPECT_EQ(engine_->InputSlotKeywordToBinNumber(u"Tray1", bins, binNames, 3, &bin), 1);
  EXPECT_EQ(bin, 257);
  bin = 0;
  EXPECT_EQ(engine_->InputSlotKeywordToBinNumber(u"Auto", bins, binNames, 3, &bin), 0);  // option 0 never matches
  EXPECT_EQ(bin, 15);
  bin = 77;
  EXPECT_EQ(engine_->InputSlotKeywordToBinNumber(longKeyword.c_str(), bins, binNames, 3, &bin), 0);
  EXPECT_EQ(bin, 77);  // refused keywords leave the number alone

  const DWORD media[] = {257, 258};
  char16_t mediaNames[2 * 64] = {};
  std::u16string(u"plain paper").copy(mediaNames, 11);
  std::u16string(u"Glossy").copy(mediaNames + 64, 6);
  DWORD type = 0;
  EXPECT_EQ(engine_->MediaKeywordToMediaTypeNumber(u"Glossy", media, mediaNames, 2, &type), 1);
  EXPECT_EQ(type, 258u);
  type = 5;
  EXPECT_EQ(engine_->MediaKeywordToMediaTypeNumber(u"", media, mediaNames, 2, &type), 0);
  EXPECT_EQ(type, 5u);
}

TEST_F(PaperQuestionsTest, CustomRangeStoredOnlyDuringInstallation) {
  SetData(u"InstallationComplete", 0);
  engine_->StoreCustomRange();
  DWORD type = 0, needed = 0;
  EXPECT_NE(GetPrinterDataW(printer_, const_cast<LPWSTR>(u"CustomRange"), &type, nullptr, 0, &needed), ERROR_SUCCESS);
  EXPECT_EQ(needed, 0u);
  SetData(u"InstallationComplete", 1);
  engine_->StoreCustomRange();
  char16_t text[32] = {};
  ASSERT_EQ(GetPrinterDataW(printer_, const_cast<LPWSTR>(u"CustomRange"), &type, reinterpret_cast<BYTE*>(text),
                            sizeof text, &needed),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(needed, 14u * 2);  // with its terminating zero
  EXPECT_EQ(std::u16string(text), u"297000_420000");
}

// Tray paper lists of a device that scales from large paper keep what fits
// the range (A3 exactly) and lose what does not (A2).
TEST_F(PaperQuestionsTest, TrayListsLosePapersBeyondTheRange) {
  SetData(u"JXTrayCount", 3);
  engine_->FilterTrayPaperSizes();
  const OPTTYPE* papers = Item("PaperSize")->pOptType;
  auto hidden = [&](int i) { return (papers->pOptParam[i].Flags & OPTPF_HIDE) != 0; };
  EXPECT_FALSE(hidden(1));  // A4
  EXPECT_FALSE(hidden(2));  // A3: 297000 x 420000
  EXPECT_TRUE(hidden(3));   // A2
}

TEST_F(PaperQuestionsTest, HalfSizeTargetPaperFromTheQueuesPapers) {
  sheet_->Select("PaperSize", "A3");
  settings().SetU32(2900, 0);
  engine_->SelectHalfSizeTargetPaper();
  EXPECT_EQ(settings().U32(2900), static_cast<DWORD>(DMPAPER_A4));
}

TEST_F(PaperQuestionsTest, PrinterFormsInANewBlock) {
  DWORD count = 0;
  FORM_INFO_1W* forms = EnumFormsAlloc(printer_, &count);
  ASSERT_NE(forms, nullptr);
  EXPECT_GT(count, 0u);
  GlobalFree(forms);
  EXPECT_EQ(EnumFormsAlloc(nullptr, &count), nullptr);
  EXPECT_EQ(count, 0u);
}

}  // namespace
}  // namespace advancedtest
