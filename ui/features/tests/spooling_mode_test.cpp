// The RAW-spooling decision: a table of reasons, each one setting that needs
// the print processor, against the default settings that allow RAW; the
// queue without the RAW feature; the fast-booklet exception; the 24-bpp
// flag, the transverse reset and the image options.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine_fixture.h"
#include "foundation/driver_files.h"
#include "ui/features/jx_xml_parser.h"
#include "ui/features/settings_fields.h"

namespace {

inline BYTE SpoolingIds(const std::string& keyword) { return keyword == "PageOrder" ? 17 : 0; }

// The offset holds the decision in both the engine's working settings and the private devmode. 1
// means RAW and 0 means the job needs the print processor.
constexpr size_t kRawSpooling = 8768;

// Input reaches the engine by three routes: options selected on the sheet, fields of the engine's
// working settings, and the copy count in the public DEVMODE. UpdateSpoolingMode turns them into
// one DWORD, which Raw reads back.
class SpoolingTest : public tovtest::QueueTest {
 public:  // the reason table's steps reach into the fixture
  tovtest::QueueSetup Setup() const override {
    platform::DriverPackage package = tovtest::DataPackage(u"TOV Spooling Driver", "spooling.gpd", {"spooling.xml"});
    package.dependentFiles.push_back(u"spooling.xml");
    return tovtest::QueueSetup().Package(package).Queue(u"Spool");
  }
  void SetUp() override {
    tovtest::QueueTest::SetUp();
    sheet_ = std::make_unique<enginetest::GpdSheet>(tovtest::DataFile("spooling.gpd"), SpoolingIds);
    devmode_.dmSize = sizeof devmode_;
    devmode_.dmCopies = 1;
    sheet_->param.hPrinter = printer_;
    sheet_->param.pPrinterName = const_cast<LPWSTR>(u"Spool");
    sheet_->param.pPublicDM = &devmode_;
    sheet_->param.pOEMDM = &private_;
    helper_ = std::make_unique<JXOemCUICoreHelper>(&sheet_->param, nullptr);
    // Comes last because it hands helper_ and the sheet's param to the new engine and selects an
    // option on the sheet.
    Fresh();
  }
  void TearDown() override {
    engine_.reset();
    helper_.reset();
    sheet_.reset();
  }
  // A new engine over settings that need nothing of the print processor.
  void Fresh() {
    // Only the engine and its working settings are replaced. Sheet selections other than the RAW
    // feature, the copy count and private_ keep their values, and a view taken from the former
    // engine must not be used afterwards.
    engine_ = std::make_unique<CJXTreeView>();
    engine_->SetCoreHelper(helper_.get());
    engine_->SetCommonUIParam(&sheet_->param);
    engine_->SetKnownPdlType(2);
    JXBlock s = engine_->workingSettings().View();
    // One page per sheet and 100 percent are the neutral values here; the reason table shows that
    // 2 pages or 90 percent already rule out RAW.
    s.SetU32(treefield::kPagesPerSheet, 1);
    s.SetU32(JXOffset::ScalePercent, 100);
    sheet_->Select("JXEnableRAWSpooling", "TRUE");
  }
  DWORD Raw() {
    const DWORD working = engine_->workingSettings().View().U32(kRawSpooling);
    // EXPECT is used because the function returns a value, and googletest's ASSERT macros work
    // only in functions that return void.
    EXPECT_EQ(private_.View().U32(kRawSpooling), working) << "both copies";
    return working;
  }
  // Stores the float's bit pattern, not its rounded value: 0.5f goes in as 0x3F000000. Negative
  // zero becomes 0x80000000, a nonzero DWORD, so the table's row for it passes only if the engine
  // compares the field as a float.
  void SetFloat(size_t offset, float value) {
    DWORD bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    engine_->workingSettings().View().SetU32(offset, bits);
  }

  DEVMODEW devmode_{};
  JXPrivateDevMode private_;
  std::unique_ptr<enginetest::GpdSheet> sheet_;
  std::unique_ptr<JXOemCUICoreHelper> helper_;
  std::unique_ptr<CJXTreeView> engine_;
};

// Each row applies one change to the defaults and states the RAW value expected after it. The rows
// that expect 1 are the defaults and near misses, which keep a condition from being wider than
// intended.
TEST_F(SpoolingTest, EveryReasonNeedsThePrintProcessor) {
  struct Reason {
    const char* what;
    std::function<void(SpoolingTest&)> apply;
    DWORD raw;
  };
  auto select = [](const char* feature, const char* option) {
    // Captures the two pointers by value, because the step runs long after select has returned.
    // They point to string literals, which live as long as the program.
    return [=](SpoolingTest& t) { t.sheet_->Select(feature, option); };
  };
  auto field = [](size_t offset, DWORD value) {
    return [=](SpoolingTest& t) { t.engine_->workingSettings().View().SetU32(offset, value); };
  };
  // Several rows come in pairs that mark a boundary. "Left" rules out RAW but "left" does not, and
  // separator flag 0x10 does but 0x20 does not. For the page exceptions, entry 29 starts at 11064
  // + 120 * 29 = 14544; a 1 at 14552 counts as a reason, while a 1 at 14556 does not.
  const Reason reasons[] = {
      {"defaults", [](SpoolingTest&) {}, 1},
      {"emulated margins", select("JXEmulateRavelinMargins", "TRUE"), 0},
      {"symmetric margins", select("JXSymmetricMargins", "TRUE"), 0},
      {"minimized margins", select("JXMinimizeMargins", "TRUE"), 0},
      {"back to front", select("PageOrder", "BackToFront"), 0},
      {"face-up device", select("FaceControl", "FaceUp"), 0},
      {"face-up bin", select("OutputBin", "Left"), 0},
      {"a bin spelled otherwise", select("OutputBin", "left"), 1},
      {"stacker face up", select("OutputBin", "StackerFaceUp"), 0},
      {"straight paper path", field(JXOffset::StraightPaperPath, 1), 0},
      {"reverse order", field(treefield::kReversePageOrder, 1), 0},
      {"poster", select("JXPosterPrinting", "TRUE"), 0},
      {"two pages per sheet", field(treefield::kPagesPerSheet, 2), 0},
      {"scaled", field(JXOffset::ScalePercent, 90), 0},
      {"tab sheets", field(JXOffset::TabSheetsInUse, 1), 0},
      {"fit to paper", field(JXOffset::FitToOtherSize, 1), 0},
      {"watermark", field(JXOffset::WatermarkOn, 1), 0},
      {"image shift", [](SpoolingTest& t) { t.SetFloat(2936, 0.5f); }, 0},
      {"image shift down", [](SpoolingTest& t) { t.SetFloat(2940, -0.25f); }, 0},
      {"no shift, negative zero", [](SpoolingTest& t) { t.SetFloat(2936, -0.0f); t.SetFloat(2940, 0.0f); }, 1},
      {"different first page", field(4208, 1), 0},
      {"manual two-sided", field(treefield::kManualDuplex, 1), 0},
      {"one copy without replex",
       [](SpoolingTest& t) { t.sheet_->Select("DeviceIsReplex", "NOTINSTALLED"); }, 1},
      {"two copies without replex",
       [](SpoolingTest& t) {
         t.sheet_->Select("DeviceIsReplex", "NOTINSTALLED");
         // Neither half is a reason alone: one copy without replex stays RAW, and so do two copies
         // with it.
         t.devmode_.dmCopies = 2;
       },
       0},
      {"two copies with replex", [](SpoolingTest& t) { t.devmode_.dmCopies = 2; }, 1},
      {"alternate letterhead", select("AlternateLetterHead", "TRUE"), 0},
      {"speed mechanism", select("JXSpeedMech", "TRUE"), 0},
      {"separator page", field(treefield::kSeparatorPage, 1), 0},
      {"alternate separator", field(treefield::kSeparatorFlags, 0x10), 0},
      {"other separator flags", field(treefield::kSeparatorFlags, 0x20), 1},
      {"contrast", select("JXContrast", "High"), 0},
      {"smoothing", select("JXSmoothing", "On"), 0},
      {"page exception flags", field(11064 + 120 * 29 + 8, 1), 0},
      {"page exception text only", field(11064 + 120 * 29 + 12, 1), 1},
  };
  for (const Reason& r : reasons) {
    // Each reason on its own, over a fresh sheet selection.
    for (const char* f : {"PageOrder", "FaceControl", "OutputBin", "JXPosterPrinting", "JXEmulateRavelinMargins",
                          "JXSymmetricMargins", "JXMinimizeMargins", "DeviceIsReplex", "AlternateLetterHead",
                          "JXSpeedMech", "JXContrast", "JXSmoothing"})
      sheet_->Item(f)->Sel = 0;
    // The copy count lives in the fixture's DEVMODE, which Fresh does not touch, so a row that
    // sets 2 would otherwise carry over into the next.
    devmode_.dmCopies = 1;
    Fresh();
    // Has to follow Fresh, since the field steps write into the working settings of the engine
    // that Fresh has just made.
    r.apply(*this);
    engine_->UpdateSpoolingMode(nullptr);
    // private_ still holds the previous row's result until the update writes it, so the comparison
    // in Raw also shows that the new decision reached the private copy.
    EXPECT_EQ(Raw(), r.raw) << r.what;
  }
}

TEST_F(SpoolingTest, RawNeedsTheRawFeature) {
  engine_->UpdateSpoolingMode(nullptr);
  EXPECT_EQ(Raw(), 1u);
  // The first half proves that these settings allow RAW, so the change to 0 can come only from the
  // missing feature.
  sheet_->Remove("JXEnableRAWSpooling");
  engine_->UpdateSpoolingMode(nullptr);
  EXPECT_EQ(Raw(), 0u) << "without the feature the job is EMF";
  // Without the public DEVMODE nothing is written.
  private_.View().SetU32(kRawSpooling, 7);
  sheet_->param.pPublicDM = nullptr;
  engine_->UpdateSpoolingMode(nullptr);
  // Seven is neither possible decision, so a write of 0 or 1 would show. Raw cannot be used here
  // because it expects both copies to agree, and only the private one was set to 7.
  EXPECT_EQ(private_.View().U32(kRawSpooling), 7u);
}

// Two pages per sheet normally rule out RAW. The exception needs both the DEDEV product class and
// a nonzero field at 3016, and the test takes away each in turn.
TEST_F(SpoolingTest, FastBookletKeepsRawOnTheFamilysPcl6) {
  JXBlock s = engine_->workingSettings().View();
  s.SetU32(treefield::kPagesPerSheet, 2);
  s.SetU32(3016, 1);
  engine_->UpdateSpoolingMode(nullptr);
  EXPECT_EQ(Raw(), 0u) << "not the family";
  sheet_->Select("ProductClass", "DEDEV");
  Fresh();
  // The settings are fetched anew because s was taken from the engine that Fresh replaced.
  engine_->workingSettings().View().SetU32(treefield::kPagesPerSheet, 2);
  engine_->workingSettings().View().SetU32(3016, 1);
  engine_->UpdateSpoolingMode(nullptr);
  EXPECT_EQ(Raw(), 1u);
  engine_->workingSettings().View().SetU32(3016, 0);
  engine_->UpdateSpoolingMode(nullptr);
  EXPECT_EQ(Raw(), 0u);
}

TEST_F(SpoolingTest, TwentyFourBitBitmapAndTransverse) {
  engine_->StoreSendJobAsBitmap();
  // The default selection gives the 0 against which the 24-bpp option is then checked.
  EXPECT_EQ(private_.View().U32(10320), 0u);
  sheet_->Select("JXSendJobAsBitmap", "BreltMode24bpp");
  engine_->StoreSendJobAsBitmap();
  EXPECT_EQ(private_.View().U32(10320), 1u);
  sheet_->Select("JXTransverse", "On");
  // Transverse is held twice, as the sheet's option and as this field. Both are set so that the
  // reset can be checked on both.
  engine_->workingSettings().View().SetU32(2968, 1);
  private_.View().SetU32(treefield::kSpoolPath, 3);
  EXPECT_FALSE(engine_->UpdateSendJobAsBitmap()) << "the driver's own print processor turns the page";
  private_.View().SetU32(treefield::kSpoolPath, 2);
  // The only change since the call that returned false is the spool path, from 3 to 2. With 2 the
  // function returns true and clears the option and the field.
  EXPECT_TRUE(engine_->UpdateSendJobAsBitmap());
  EXPECT_EQ(sheet_->Item("JXTransverse")->Sel, 0);
  EXPECT_EQ(engine_->workingSettings().View().U32(2968), 0u);
}

TEST_F(SpoolingTest, ImageOptionsAndStraightPath) {
  // The six entries are all 1, and the two items checked below move from their first option to
  // their second, index 1.
  const int32_t options[6] = {1, 1, 1, 1, 1, 1};
  engine_->SetImageOptions(options);
  EXPECT_EQ(sheet_->Item("JXContrast")->Sel, 1);
  EXPECT_EQ(sheet_->Item("JXSmoothing")->Sel, 1);
  sheet_->Select("JXStraightPaperPath", "On");
  engine_->workingSettings().View().SetU32(JXOffset::StraightPaperPath, 1);
  engine_->ResetStraightPaperPath();
  EXPECT_EQ(sheet_->Item("JXStraightPaperPath")->Sel, 0);
  EXPECT_EQ(engine_->workingSettings().View().U32(JXOffset::StraightPaperPath), 0u);
}

// The rule file's EMF options, read in document order (an entry without a
// name reads as an empty one), and the RAW switch they move.
TEST_F(SpoolingTest, TheRuleFilesEmfOptionsMoveTheRawSwitch) {
  char16_t* path = nullptr;
  ASSERT_TRUE(GetDriverFilePath(printer_, &path, u"spooling.xml") && path);
  CJXXmlParser parser;
  // The result is kept in a variable so that the path can be freed before an ASSERT may leave the
  // test.
  const bool loaded = parser.Load(path);
  delete[] path;
  ASSERT_TRUE(loaded);
  std::vector<std::u16string> names;
  ASSERT_TRUE(ReadEMFOptionNames(&parser, &names));
  // Names come back unfiltered, in file order: one without a dot, one with no feature before the
  // dot, an empty one and one with no option after the dot. Only the last names both a feature and
  // an option.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"NoDotHere", u".On", u"", u"JXSmoothing.", u"JXSmoothing.on"}));
  CJXXmlParser unloaded;
  // names still holds five entries from the first call, so a failed read has to clear the list as
  // well as return false.
  EXPECT_FALSE(ReadEMFOptionNames(&unloaded, &names));
  EXPECT_TRUE(names.empty());

  // RAW's "TRUE" is its second option: a matching rule switches it to the
  // first and adds no reason.
  const struct {
    const char* what;
    const char* smoothing;
    const char* raw;
    const char* rawAfter;
  } kCases[] = {{"the rule's option", "On", "TRUE", "FALSE"},
                {"another option", "OFF", "TRUE", "TRUE"},
                {"RAW already off", "On", "FALSE", "FALSE"}};
  for (const auto& c : kCases) {
    // The sheet's option is "On" while the file says "JXSmoothing.on", so the first case needs a
    // match that ignores case.
    sheet_->Select("JXSmoothing", c.smoothing);
    sheet_->Select("JXEnableRAWSpooling", c.raw);
    EXPECT_EQ(engine_->EnableEMFSpoolRules(&parser), 0) << c.what;
    EXPECT_EQ(sheet_->Item("JXEnableRAWSpooling")->Sel, std::string(c.rawAfter) == "TRUE" ? 1 : 0) << c.what;
  }
}

}  // namespace
