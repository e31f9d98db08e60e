// The job data of EMF jobs over spool files the recording DC wrote: the
// layout the job's attributes and description give, collation, the duplex
// choice, the paper an oversize page is reduced to, the model flags and the
// records of the escape exchange.
#include "emf_fixture.h"
#include "printproc/job_data.h"

namespace {

using proctest::JobHandle;
using tovproc::CData;

class JobData : public proctest::ProcTest {
 protected:
  platform::DriverPackage Package() const override { return proctest::CardPackage(); }
  void SetUp() override {
    ProcTest::SetUp();
    setenv("TOV_SPOOLER", "manual", 1);
    queue_ = AddQueue(u"Card", u"LPT1:");
    devmode_ = proctest::QueueDevmode(u"Card");
    ASSERT_FALSE(devmode_.empty());
  }
  void TearDown() override {
    data_.reset();
    handle_.reset();
    if (spool_) GdiDeleteSpoolFileHandle(spool_);
    ProcTest::TearDown();
  }
  DEVMODEW* Devmode() { return reinterpret_cast<DEVMODEW*>(devmode_.data()); }
  // A job of `pages` pages spooled with the devmode, and the job data over it.
  CData& Job(int pages) {
    const int job = proctest::PrintEmfDocument(u"Card", pages, Devmode());
    EXPECT_GT(job, 0);
    handle_ = std::make_unique<JobHandle>(u"Card", DWORD(job), devmode_);
    std::u16string name = handle_->SpoolName();
    spool_ = GdiGetSpoolFileHandle((*handle_)->printerName, (*handle_)->devmode, name.data());
    EXPECT_TRUE(spool_);
    data_ = std::make_unique<CData>(handle_->get(), (*handle_)->devmode);
    data_->spool = spool_;
    data_->dc = GdiGetDC(spool_);
    data_->attributes = ATTRIBUTE_INFO_3{1, 1, 0, 0, 0, 1, 1, 0, 600, 600};
    data_->SetDefaultJobInfo();
    return *data_;
  }

  HANDLE queue_ = nullptr;
  std::vector<BYTE> devmode_;
  std::unique_ptr<JobHandle> handle_;
  HANDLE spool_ = nullptr;
  std::unique_ptr<CData> data_;
};

TEST_F(JobData, OnlyOneTwoFourSixNineAndSixteenPagesASideAreLaidOut) {
  CData& d = Job(2);
  for (DWORD n : {1u, 2u, 3u, 4u, 5u, 6u, 8u, 9u, 16u, 25u}) {
    d.attributes.dwJobNumberOfPagesPerSide = n;
    const bool taken = n == 1 || n == 2 || n == 4 || n == 6 || n == 9 || n == 16;
    EXPECT_EQ(d.ComputeLayout(), taken ? TRUE : FALSE) << n;
    if (taken) {
      EXPECT_EQ(d.processorPagesPerSheet, int(n));
    }
  }
  // An n-up page order outside 0-3, and no copy at all, are no layout.
  d.attributes.dwJobNumberOfPagesPerSide = 4;
  d.SetInfo(JobInfo::NupOrder, 4);
  EXPECT_FALSE(d.ComputeLayout());
  d.SetInfo(JobInfo::NupOrder, 3);
  EXPECT_TRUE(d.ComputeLayout());
  d.attributes.dwJobNumberOfCopies = 0;
  EXPECT_FALSE(d.ComputeLayout());
}

TEST_F(JobData, ABookletOfASimplexJobIsSwitchedOffAndPrintsOneUp) {
  struct Case {
    SHORT duplex;
    DWORD manual;
    DWORD booklet;
    int perSide;
  } cases[] = {{DMDUP_SIMPLEX, 0, 0, 1}, {DMDUP_SIMPLEX, 1, 1, 2}, {DMDUP_VERTICAL, 0, 1, 2}};
  for (const Case& c : cases) {
    Devmode()->dmFields |= DM_DUPLEX;
    Devmode()->dmDuplex = c.duplex;
    CData& d = Job(4);
    d.SetInfo(JobInfo::Booklet, 1);
    d.SetInfo(JobInfo::ManualDuplex, c.manual);
    ASSERT_TRUE(d.ComputeLayout());
    EXPECT_EQ(d.booklet, c.booklet) << c.duplex << c.manual;
    EXPECT_EQ(d.Info(JobInfo::Booklet), c.booklet);
    EXPECT_EQ(d.pagesPerSide, c.perSide);
    EXPECT_EQ(d.driverPagesPerSide, 1);
    data_.reset();
    GdiDeleteSpoolFileHandle(spool_);
    spool_ = nullptr;
  }
}

// Two media types may turn one-sided sheets two-sided while the job's switch
// is on; entries left at 0 name no media type, so a page whose devmode
// carries none stays one-sided.
TEST_F(JobData, OnlyANamedMediaTypeTurnsAOneSidedSheetTwoSided) {
  CData& d = Job(1);
  struct Case {
    DWORD on, a, b, media;
    bool forced;
  } cases[] = {
      {1, 0, 0, 0, false},  // both entries unused
      {1, 5, 0, 0, false},
      {1, 5, 0, 5, true},
      {1, 5, 7, 7, true},
      {1, 5, 7, 6, false},
      {0, 5, 7, 5, false},  // the switch is off
  };
  for (const Case& c : cases) {
    d.SetInfo(JobInfo::DuplexMediaOn, c.on);
    d.SetInfo(JobInfo::DuplexMediaA, c.a);
    d.SetInfo(JobInfo::DuplexMediaB, c.b);
    EXPECT_EQ(d.MediaForcesDuplex(c.media), c.forced) << c.on << " " << c.a << " " << c.b << " " << c.media;
  }
}

TEST_F(JobData, CollatedCopiesWhosePagesFitTheDeviceSheetPrintUncollated) {
  Devmode()->dmFields |= DM_COLLATE | DM_COPIES;
  Devmode()->dmCollate = DMCOLLATE_TRUE;
  Devmode()->dmCopies = 3;
  struct Case {
    DWORD devicePerSide;
    int pages;
    SHORT collate;
  } cases[] = {{4, 3, DMCOLLATE_FALSE}, {4, 4, DMCOLLATE_FALSE}, {2, 3, DMCOLLATE_TRUE}, {1, 2, DMCOLLATE_TRUE}};
  for (const Case& c : cases) {
    CData& d = Job(c.pages);
    d.collate = 1;
    d.totalCopies = 3;
    d.attributes.dwDrvNumberOfPagesPerSide = c.devicePerSide;
    ASSERT_TRUE(d.ApplyCollation(nullptr, DMCOLLATE_TRUE));
    EXPECT_EQ(d.jobDevmode->dmCollate, c.collate) << c.devicePerSide << " " << c.pages;
    data_.reset();
    GdiDeleteSpoolFileHandle(spool_);
    spool_ = nullptr;
  }
}

TEST_F(JobData, TheModelFlagsComeFromTheQueuesModelNameInAnyCase) {
  struct Case {
    const char16_t* model;
    DWORD mfp, kestrin;
  } cases[] = {{u"jx color mfp s700", 1, 0},
               {u"JX MFP S300", 1, 0},
               {u"Kestrin 9 jx mfp s2", 1, 1},
               {u"JX MFP T300", 0, 0},
               {nullptr, 0, 0}};
  for (const Case& c : cases) {
    if (c.model)
      ASSERT_EQ(SetPrinterDataExW(queue_, u"PrinterDriverData\\BidiCache", u"MODEL_NAME", REG_SZ,
                                  reinterpret_cast<BYTE*>(const_cast<char16_t*>(c.model)),
                                  DWORD((std::char_traits<char16_t>::length(c.model) + 1) * 2)),
                DWORD(ERROR_SUCCESS));
    else
      DeletePrinterDataExW(queue_, u"PrinterDriverData\\BidiCache", u"MODEL_NAME");
    JobHandle h(u"Card", 1, devmode_);
    CData d(h.get(), h->devmode);
    EXPECT_EQ(d.mfpSeries, c.mfp) << (c.model ? platform::ToUtf8(c.model) : "none");
    EXPECT_EQ(d.kestrinModel, c.kestrin);
  }
}

TEST(JobDataPaper, AnOversizePageIsReducedToItsSmallerSister) {
  const std::vector<std::u16string> forms = {u"Letter", u"8K 270x390 mm", u"Legal", u"16K 195x270 mm", u"8k",
                                             u"16K", u"8K 273x394 mm"};
  struct Case {
    DWORD paper;
    DWORD want;
  } cases[] = {
      {DMPAPER_A3, DMPAPER_A4}, {12, DMPAPER_A4}, {3, DMPAPER_LETTER}, {17, DMPAPER_LETTER}, {24, 17}, {66, DMPAPER_A3},
      {2, 4},   // "8K 270x390 mm" -> "16K 195x270 mm"
      {5, 6},   // "8k" -> "16K", letter case aside
      {7, 1},   // no "16K 197x273 mm" in the list: Letter
      {1, 1},  {40, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(tovproc::FitPaperFor(c.paper, forms), c.want) << c.paper;
}

TEST(JobDataDuplex, TheDuplexEdgeFollowsOrientationCellsAndBinding) {
  using tovproc::DuplexFacts;
  constexpr SHORT P = DMORIENT_PORTRAIT, L = DMORIENT_LANDSCAPE, LONG_ = DMDUP_VERTICAL, SHORT_ = DMDUP_HORIZONTAL;
  struct Case {
    DWORD pdl;
    int perSide;
    DWORD binding;
    DWORD mixed;
    SHORT orientation;
    bool rotated;
    SHORT want;
  } cases[] = {
      {1, 1, 0, 0, P, false, LONG_},  {1, 1, 0, 0, L, false, SHORT_}, {1, 2, 0, 0, P, false, LONG_},
      {1, 2, 0, 0, P, true, SHORT_},  {1, 2, 0, 0, L, true, LONG_},   {1, 1, 1, 0, L, false, LONG_},
      {1, 6, 1, 0, P, true, LONG_},   {1, 1, 2, 0, P, false, SHORT_}, {3, 2, 0, 0, L, false, LONG_},
      {3, 2, 0, 0, P, true, SHORT_},  {3, 1, 1, 0, P, false, SHORT_},
      // The device mixes orientations itself: a 1-up page keeps its own.
      {4, 1, 0, 2, L, false, DMDUP_VERTICAL}, {4, 2, 0, 2, P, true, SHORT_},
      // A devmode that leaves the orientation unnamed (0) prints portrait,
      // and binds as portrait pages do.
      {2, 1, 0, 0, 0, false, LONG_}, {2, 1, 1, 0, 0, false, SHORT_}, {1, 2, 0, 0, 0, true, SHORT_},
      {3, 1, 0, 0, 0, false, LONG_},
  };
  for (const Case& c : cases) {
    DuplexFacts f;
    f.duplex = true;
    f.pdlType = c.pdl;
    f.pagesPerSide = c.perSide;
    f.bindingEdge = c.binding;
    f.mixedOrientationSupport = c.mixed;
    EXPECT_EQ(tovproc::DuplexForOrientation(f, c.orientation, DMDUP_VERTICAL, c.rotated), c.want)
        << c.pdl << " " << c.perSide << " " << c.binding << " " << c.orientation << c.rotated;
  }
  DuplexFacts simplex;
  EXPECT_EQ(tovproc::DuplexForOrientation(simplex, P, LONG_, false), DMDUP_SIMPLEX);
  DuplexFacts booklet;
  booklet.duplex = booklet.booklet = true;
  EXPECT_EQ(tovproc::DuplexForOrientation(booklet, P, LONG_, false), SHORT_);
}

}  // namespace

namespace {

TEST_F(JobData, APageLargerThanTheDeviceTakesIsReduced) {
  // The card is 4 x 3 inches: 101.6 x 76.2 mm.
  struct Case {
    DWORD width, height;  // micrometres
    int perSide;
    DWORD reduce;
  } cases[] = {{50000, 50000, 1, 1}, {200000, 200000, 1, 0}, {110000, 70000, 1, 1}, {50000, 50000, 2, 0},
               {0, 50000, 1, 0}};
  for (const Case& c : cases) {
    CData& d = Job(1);
    d.SetInfo(JobInfo::LargestWidth, c.width);
    d.SetInfo(JobInfo::LargestHeight, c.height);
    d.pagesPerSide = c.perSide;
    d.ChooseFitPaper();
    EXPECT_EQ(d.Info(JobInfo::Reduce), c.reduce) << c.width << "x" << c.height << " " << c.perSide;
    EXPECT_EQ(d.Info(JobInfo::ReduceRequested), c.reduce);
    data_.reset();
    GdiDeleteSpoolFileHandle(spool_);
    spool_ = nullptr;
  }
}

// A render plug-in that answers nothing: the job description's defaults,
// one plain pass.
TEST_F(JobData, AnUnansweredJobQueryGivesThePlainJobsDefaults) {
  Devmode()->dmDefaultSource = 7;
  Devmode()->dmMediaType = 260;
  CData& d = Job(1);
  proctest::EscapeRecorder escapes;
  std::fill(d.jobInfo.begin(), d.jobInfo.end(), BYTE(0xAB));
  d.attributes.dwJobPageOrderFlags = BOOKLET_PRINT;
  ASSERT_TRUE(d.SendRenderEscape(0));
  ASSERT_EQ(escapes.Codes(), std::vector<int>{3880});
  EXPECT_LE(escapes.All()[0].result, 0);
  struct Field {
    size_t offset;
    DWORD value;
  } fields[] = {{JobInfo::PdlType, 1},       {JobInfo::NupBorders, 0},      {JobInfo::Booklet, 1},
                {JobInfo::Scaling, 100},     {JobInfo::Preview, 0},         {JobInfo::ManualDuplex, 0},
                {JobInfo::GeometryKind, 1},  {JobInfo::SideOrderSwitch, 1}, {JobInfo::TileMode, 0},
                {JobInfo::FirstPageTray, 7}, {JobInfo::FirstPageMedia, 260}, {JobInfo::LastPageTray, 7},
                {JobInfo::FrontCoverMedia, 260}, {JobInfo::TileTable, 1},  {JobInfo::TileTable + 96, 1},
                {JobInfo::JobInfoPage, 0},   {JobInfo::MfpSingleSide, 0},   {JobInfo::SheetRepeat, 0},
                // Unlisted fields keep what the buffer held.
                {JobInfo::PreviewResolution, 0xABABABAB}, {JobInfo::PageExceptions + 108, 0xABABABAB}};
  for (const Field& f : fields) EXPECT_EQ(d.Info(f.offset), f.value) << f.offset;
  EXPECT_EQ(d.repeat, 0u);
}

// The render-settings query of PCL3 jobs is never answered; the description
// the pass was prepared with stands.
TEST_F(JobData, AnUnansweredRenderSettingsQueryLeavesTheDescription) {
  CData& d = Job(1);
  d.SetInfo(JobInfo::PdlType, 4);
  d.SetInfo(JobInfo::Booklet, 1);
  d.SetInfo(JobInfo::Preview, 1);
  d.SetInfo(JobInfo::ManualDuplex, 1);
  d.SetInfo(JobInfo::SheetRepeatCount, 5);
  const std::vector<BYTE> before = d.jobInfo;
  proctest::EscapeRecorder escapes;
  EXPECT_TRUE(d.SendRenderEscape(7));
  EXPECT_EQ(escapes.Codes(), std::vector<int>{3887});
  EXPECT_EQ(escapes.All()[0].output.size(), 100u);
  EXPECT_TRUE(d.jobInfo == before);
}

TEST_F(JobData, IndexesWithoutAnEscapeSendNothing) {
  CData& d = Job(1);
  proctest::EscapeRecorder escapes;
  for (int index : {6, 8, 20, 22, 27, -1}) EXPECT_FALSE(d.SendRenderEscape(index)) << index;
  EXPECT_TRUE(escapes.All().empty());
  // The stamp notices and the copies notice are sent; their answer is not a result.
  for (int index : {4, 5, 23}) EXPECT_FALSE(d.SendRenderEscape(index));
  EXPECT_EQ(escapes.Codes(), (std::vector<int>{3884, 3885, 3903}));
}

TEST_F(JobData, ThePageValueGoesOutOnlyForTheDuplexForcingMedia) {
  Devmode()->dmMediaType = 260;
  CData& d = Job(1);
  proctest::EscapeRecorder escapes;
  EXPECT_EQ(d.SetPageValueBit(0x2, 260), 0);
  EXPECT_EQ(d.SetPageValueBit(0x4, 285), 1);
  EXPECT_EQ(d.SetPageValueBit(0x10, 285), 1);
  auto sent = escapes.Of(3906);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].input, (std::vector<BYTE>{0x04, 0, 0, 0}));
  EXPECT_EQ(sent[1].input, (std::vector<BYTE>{0x14, 0, 0, 0}));
}

}  // namespace

namespace {

// The two side flags of manual duplex from the first-side switch, the side
// order and the job's order.
TEST(JobDataManualDuplex, SideFlagsFollowTheSwitchesAndTheOrder) {
  struct Case {
    DWORD sideOrderSwitch, duplexReverseInversion, firstSideSwitch, reverseJob, driverReverse;
    DWORD first, second, reverseAfter;
  } cases[] = {
      // 2760 set: the job's order as it is.
      {1, 0, 0, 0, 0, 3, 0, 0},
      {1, 0, 1, 0, 0, 2, 0, 0},
      {1, 0, 0, 1, 0, 2, 1, 1},
      {1, 0, 0, 0, 1, 3, 1, 0},
      // 2760 clear: the order turns round unless 2780 is set.
      {0, 0, 0, 0, 0, 1, 2, 1},
      {0, 1, 0, 0, 0, 0, 3, 0},
      {0, 0, 1, 1, 1, 1, 2, 0},
  };
  for (const Case& c : cases) {
    tovproc::CData d(nullptr, nullptr);
    d.SetInfo(JobInfo::ManualDuplex, 1);
    d.SetInfo(JobInfo::SideOrderSwitch, c.sideOrderSwitch);
    d.SetInfo(JobInfo::DuplexReverseInversion, c.duplexReverseInversion);
    d.SetInfo(JobInfo::FirstSideSwitch, c.firstSideSwitch);
    d.attributes.dwJobPageOrderFlags = c.reverseJob;
    d.attributes.dwDrvPageOrderFlags = c.driverReverse;
    d.SetupManualDuplexOrder();
    EXPECT_EQ(d.firstSideFlags, c.first) << &c - cases;
    EXPECT_EQ(d.secondSideFlags, c.second) << &c - cases;
    EXPECT_EQ(d.reverseOrder, c.reverseAfter) << &c - cases;
  }
}

// One 52-byte record a spooled page, from the DC reset to that page.
TEST_F(JobData, ThePageGeometryTableHasARecordForEveryPage) {
  CData& d = Job(2);
  ASSERT_TRUE(d.BuildPageGeometryTable());
  ASSERT_EQ(d.pageGeometry.size(), 2u * 52);
  // The card at 100 dpi both ways (so X = Y = 1): 400 x 300 pixels.
  const LONG h = GetDeviceCaps(d.dc, DESKTOPHORZRES) - 1, v = GetDeviceCaps(d.dc, DESKTOPVERTRES) - 1;
  ASSERT_EQ(GetDeviceCaps(d.dc, LOGPIXELSX), GetDeviceCaps(d.dc, LOGPIXELSY));
  for (size_t page = 0; page < 2; ++page) {
    const std::vector<BYTE> rec(d.pageGeometry.begin() + long(page * 52), d.pageGeometry.begin() + long(page * 52 + 52));
    for (size_t at : {0, 8, 32, 40}) EXPECT_EQ(proctest::U32(rec, at), DWORD(h)) << at;
    for (size_t at : {4, 12, 28, 36}) EXPECT_EQ(proctest::U32(rec, at), DWORD(v)) << at;
    float f = 0;
    for (size_t at : {16, 48}) {
      std::memcpy(&f, rec.data() + at, 4);
      EXPECT_EQ(f, 400.0f) << at;
    }
    for (size_t at : {20, 44}) {
      std::memcpy(&f, rec.data() + at, 4);
      EXPECT_EQ(f, 300.0f) << at;
    }
    EXPECT_EQ(proctest::U32(rec, 24), DWORD(Devmode()->dmPaperSize));
  }
}

}  // namespace

namespace {

// Trays and media of the first two pages: a source from 1000 up is a media
// type; a reversed duplex job whose two pages differ gets per-sheet media.
TEST_F(JobData, TheFirstTwoPagesGiveTheFirstAndOtherPagesTrays) {
  struct Case {
    SHORT source1, source2;
    DWORD perSheet;
    bool duplexReverse;
    DWORD wantPerSheet, firstTray, firstMedia, otherTray, otherMedia, returned;
  } cases[] = {
      // Per-sheet media already on: page 1's tray, page 2's media.
      {7, 1003, 1, false, 1, 7, 260, 7, 3, 1003},
      // Off, and a reversed duplex job: switched on.
      {1002, 4, 0, true, 1, 1002, 2, 4, 260, 4},  // the first tray: the other pages' so far
      // Off, and not reversed: only the other pages' tray.
      {7, 4, 0, false, 0, 7, 260, 4, 260, 4},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> a = devmode_, b = devmode_;
    auto* da = reinterpret_cast<DEVMODEW*>(a.data());
    auto* db = reinterpret_cast<DEVMODEW*>(b.data());
    da->dmFields |= DM_DEFAULTSOURCE | DM_MEDIATYPE;
    db->dmFields |= DM_DEFAULTSOURCE | DM_MEDIATYPE;
    da->dmDefaultSource = c.source1;
    db->dmDefaultSource = c.source2;
    da->dmMediaType = db->dmMediaType = 260;
    const int job = proctest::PrintEmfPages(u"Card", {a, b});
    ASSERT_GT(job, 0);
    JobHandle h(u"Card", DWORD(job), a);
    std::u16string name = h.SpoolName();
    HANDLE spool = GdiGetSpoolFileHandle(h->printerName, h->devmode, name.data());
    ASSERT_TRUE(spool);
    {
      CData d(h.get(), h->devmode);
      d.spool = spool;
      d.dc = GdiGetDC(spool);
      d.attributes = ATTRIBUTE_INFO_3{1, 1, 0, 0, 0, 1, 1, 0, 600, 600};
      d.SetDefaultJobInfo();
      d.SetInfo(JobInfo::PerSheetMedia, c.perSheet);
      d.duplex = c.duplexReverse;
      d.reverseOrder = c.duplexReverse;
      EXPECT_EQ(d.ReadPerPageTrays(), c.returned) << c.source1;
      EXPECT_EQ(d.Info(JobInfo::PerSheetMedia), c.wantPerSheet) << c.source1;
      EXPECT_EQ(d.Info(JobInfo::FirstPageTray), c.firstTray) << c.source1;
      EXPECT_EQ(d.Info(JobInfo::FirstPageMedia), c.firstMedia) << c.source1;
      EXPECT_EQ(d.Info(JobInfo::OtherPagesTray), c.otherTray) << c.source1;
      EXPECT_EQ(d.Info(JobInfo::OtherPagesMedia), c.otherMedia) << c.source1;
    }
    GdiDeleteSpoolFileHandle(spool);
  }
}

}  // namespace
