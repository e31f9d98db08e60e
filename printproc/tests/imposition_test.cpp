// Jobs whose pages the print processor imposes: booklets, manual duplex,
// n-up with an explicit cell order, reverse order and the plan of sides of
// a reverse job with page exceptions. Every case runs a spooled job through
// the job control and reads the sheets off the playback DC's trace:
// "[1r]" a physical page with page 1 in its right half (booklets), "[]" an
// empty side, "M" where the render plug-in hears that the second pass of a
// manual-duplex job begins.
#include <algorithm>
#include <functional>
#include <set>

#include "emf_fixture.h"
#include "foundation/display_dialog_request.h"
#include "job_reader.h"
#include "ui_test.h"
#include "platform/ui.h"
#include "win32/system.h"
#include "pclxl_reader.h"
#include "playback_fixture.h"
#include "printproc/booklet_print.h"
#include "printproc/print_manager.h"
#include "printproc/special_print.h"

namespace {

using proctest::ExceptionRecord;
using proctest::JobHandle;
using proctest::Played;
using proctest::PlaybackTrace;
using Edit = std::function<void(tovproc::CData&)>;

class Imposition : public proctest::ProcTest {
 protected:
  platform::DriverPackage Package() const override { return proctest::EmfCardPackage(); }
  void SetUp() override {
    ProcTest::SetUp();
    queue_ = AddQueue(u"Cards", u"LPT1:");
    setenv("TOV_SPOOLER", "manual", 1);  // the job stays spooled for the test to play
  }
  // Plays spooled job `job` with the job data edited after the pass was
  // prepared; the strategy is chosen for the edited job.
  std::string PlayJob(int job, const Edit& edit, bool* ok = nullptr, std::vector<Played>* placements = nullptr,
                      bool halves = false, const std::function<void(PlaybackTrace&)>& look = nullptr) {
    EXPECT_GT(job, 0);
    JobHandle h(u"Cards", DWORD(job), proctest::QueueDevmode(u"Cards"));
    // The card is 400 pixels wide: a booklet page's half by its centre.
    PlaybackTrace trace(nullptr, halves ? 200.0 : 0.0, true);
    tovproc::CPrintManager manager(h.get(), [&](tovproc::PageStrategy, tovproc::CData& d) {
      edit(d);
      return tovproc::RunStrategy(tovproc::ChooseStrategy(d), d);
    });
    std::u16string spool = h.SpoolName();
    const BOOL printed = manager.PrintEMFJob(spool.data());
    if (ok) *ok = printed;
    else EXPECT_TRUE(printed);
    if (placements) *placements = trace.Placements();
    if (look) look(trace);
    std::string events = trace.Events();
    // The sheets only: resets and page values are other tests' business.
    events.erase(std::remove_if(events.begin(), events.end(), [](char c) { return c == 'R'; }), events.end());
    for (size_t v; (v = events.find('v')) != std::string::npos;) {
      size_t end = v + 1;
      while (end < events.size() && std::isdigit(static_cast<unsigned char>(events[end]))) ++end;
      events.erase(v, end - v);
    }
    return events;
  }
  std::string Play(int pages, const Edit& edit, bool halves = false) {
    return PlayJob(proctest::PrintEmfDocument(u"Cards", pages), edit, nullptr, nullptr, halves);
  }
  HANDLE queue_ = nullptr;
};

// A booklet job as the job data describes one after the pass was prepared.
Edit Booklet(DWORD binding, DWORD duplexKind, const Edit& more = nullptr) {
  return [=](tovproc::CData& d) {
    d.SetInfo(JobInfo::Booklet, binding);
    d.booklet = 1;
    d.duplex = 1;
    d.duplexKind = duplexKind;
    d.pagesPerSide = 2;
    d.driverPagesPerSide = 1;
    d.processorPagesPerSheet = 2;
    if (more) more(d);
  };
}
Edit Reversed(const Edit& more = nullptr) {
  return [=](tovproc::CData& d) {
    d.reverseOrder = 1;
    if (more) more(d);
  };
}
Edit Duplex(const Edit& more = nullptr) {
  return [=](tovproc::CData& d) {
    d.duplex = 1;
    d.duplexKind = 1;
    if (more) more(d);
  };
}

// ---- Booklets ----

TEST(BookletOrder, SheetsOfTheThreeOrders) {
  using tovproc::BookletOrder;
  using Q = tovproc::SheetQuartet;
  struct Case {
    const char* what;
    tovproc::BookletLayout layout;
    DWORD n;
    std::vector<Q> sheets;
  } cases[] = {
      {"standard, left, long edge", {BookletOrder::Standard, false, false}, 8, {{8, 1, 7, 2}, {6, 3, 5, 4}}},
      {"standard, left, short edge", {BookletOrder::Standard, false, true}, 8, {{8, 1, 2, 7}, {6, 3, 4, 5}}},
      {"standard, right, long edge", {BookletOrder::Standard, true, false}, 8, {{1, 8, 2, 7}, {3, 6, 4, 5}}},
      {"middle-out, left", {BookletOrder::MiddleOut, false, false}, 8, {{6, 3, 5, 4}, {8, 1, 7, 2}}},
      {"reverse, left", {BookletOrder::Reverse, false, false}, 8, {{4, 5, 6, 3}, {2, 7, 8, 1}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (DWORD i = 0; i < c.sheets.size(); ++i) EXPECT_EQ(tovproc::BookletSheetPages(c.layout, c.n, 2 * i + 1), c.sheets[i]);
  }
}

TEST(BookletOrder, ChapterMarksInsertBlankPositions) {
  // Page 4 must start a right-hand page: a blank before it. Page 6 is then
  // on a right-hand page already; page 7 is not.
  const std::vector<bool> blank =
      tovproc::ExpandBookletPositions(7, {{4, tovproc::kChapterOdd}, {6, tovproc::kChapterOdd}, {7, tovproc::kChapterOdd}});
  std::vector<int> blanks;
  for (size_t i = 0; i < blank.size(); ++i)
    if (blank[i]) blanks.push_back(int(i) + 1);
  EXPECT_EQ(blanks, (std::vector<int>{4, 8, 10, 11, 12}));
}

TEST_F(Imposition, BookletSheetsInTheThreeOrders) {
  auto saddle = [](tovproc::CData& d) { d.SetInfo(JobInfo::SaddleStitch, 1); };
  struct Case {
    const char* what;
    int pages;
    Edit edit;
    std::string sheets;
  } cases[] = {
      // Blank halves (pages 6-8 of 8) are not played.
      {"5 pages, left binding, long edge", 5, Booklet(1, 1), "[1r][2r][3r][5l4r]"},
      {"5 pages, left binding, short edge", 5, Booklet(1, 2), "[1r][2l][3r][4l5r]"},
      {"5 pages, right binding, long edge", 5, Booklet(2, 1), "[1l][2l][3l][4l5r]"},
      {"5 pages, right binding, short edge", 5, Booklet(2, 2), "[1l][2r][3l][5l4r]"},
      {"5 pages, saddle stitched: the inner sheet first", 5, Booklet(1, 1, saddle), "[3r][5l4r][1r][2r]"},
      {"5 pages, saddle stitched, right binding", 5, Booklet(2, 1, saddle), "[3l][4l5r][1l][2l]"},
      {"5 pages, reverse order", 5, Reversed(Booklet(1, 1)), "[4l5r][3r][2l][1r]"},
      {"5 pages, reverse order, right binding", 5, Reversed(Booklet(2, 1)), "[5l4r][3l][2r][1l]"},
      {"8 pages, reverse order", 8, Reversed(Booklet(1, 1)), "[4l5r][6l3r][2l7r][8l1r]"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Play(c.pages, c.edit, true), c.sheets);
  }
}

TEST_F(Imposition, BookletBacksAndChapters) {
  auto noBackForOnePage = [](tovproc::CData& d) { d.SetInfo(JobInfo::ManualDuplexValue2796, 1); };
  auto chapters = [](tovproc::CData& d) {
    proctest::Exceptions({{u"4,6,7", 0, 0, tovproc::kExceptionChapter, tovproc::kChapterOdd}}, true)(d);
  };
  struct Case {
    const char* what;
    int pages;
    Edit edit;
    std::string sheets;
  } cases[] = {
      {"1 page: an empty back", 1, Booklet(1, 1), "[1r][]"},
      {"1 page asked to have no back", 1, Booklet(1, 1, noBackForOnePage), "[1r]"},
      // Page 4 moves to position 5, page 7 to position 9 (see above).
      {"chapter marks on pages 4, 6 and 7", 7, Booklet(1, 1, chapters), "[1r][2r][3r][7l][4r][6l5r]"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Play(c.pages, c.edit, true), c.sheets);
  }
}

// The cell records of a booklet sheet as the render plug-in receives them:
// "position:kind" of every cell that holds a page. A PostScript booklet
// with blank positions says which halves hold a page (1 the first, 2 the
// facing one, 3 both) under the position; a page-number stamp makes the
// kind the half the page is on; other jobs keep kind 3 under the page.
TEST_F(Imposition, BookletCellRecordsTellTheHalvesThatHoldAPage) {
  auto chapters = [](tovproc::CData& d) {
    proctest::Exceptions({{u"4,6,7", 0, 0, tovproc::kExceptionChapter, tovproc::kChapterOdd}}, true)(d);
  };
  auto postScript = [](const char16_t* items) {
    return [=](tovproc::CData& d) {
      d.SetInfo(JobInfo::PdlType, 3);
      JXBlock(d.jobInfo.data(), d.jobInfo.size()).SetText(JobInfo::StampItems, 256, items);
    };
  };
  auto both = [](Edit a, Edit b) {
    return [=](tovproc::CData& d) {
      a(d);
      b(d);
    };
  };
  struct Case {
    const char* what;
    int pages;
    Edit edit;
    std::set<std::string> cells;
  } cases[] = {
      {"PostScript with chapter blanks", 7, Booklet(1, 1, both(chapters, postScript(u"Draft"))),
       {"1:2", "2:2", "3:2", "9:1", "5:2", "7:3", "6:3"}},
      {"PostScript with chapter blanks and a page-number stamp", 7,
       Booklet(1, 1, both(chapters, postScript(u"Draft [Page Number]"))),
       {"1:2", "2:2", "3:2", "9:1", "5:2", "7:1", "6:2"}},
      {"PostScript without blanks", 4, Booklet(1, 1, postScript(u"Draft")), {"1:3", "2:3", "3:3", "4:3"}},
      {"PCL XL with chapter blanks", 7, Booklet(1, 1, chapters),
       {"1:3", "2:3", "3:3", "4:3", "5:3", "6:3", "7:3"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::set<std::string> cells;
    PlayJob(proctest::PrintEmfDocument(u"Cards", c.pages), c.edit, nullptr, nullptr, true, [&](PlaybackTrace& t) {
      for (const PlaybackTrace::Sent& e : t.Escapes()) {
        if (e.code != 3883 || e.input.size() != 1052) continue;
        for (size_t cell = 0; cell < 2; ++cell) {
          const size_t at = 604 + 28 * cell;
          if (const uint32_t page = proctest::U32(e.input, at))
            cells.insert(std::to_string(page) + ":" + std::to_string(proctest::U32(e.input, at + 24)));
        }
      }
    });
    EXPECT_EQ(cells, c.cells);
  }
}

TEST_F(Imposition, BookletCopiesComeInDeviceBatches) {
  std::vector<Played> placements;
  const std::string sheets = PlayJob(proctest::PrintEmfDocument(u"Cards", 4),
                                     Booklet(1, 1, [](tovproc::CData& d) {
                                       d.totalCopies = 3;
                                       d.deviceCopies = 2;
                                       d.collate = 1;
                                     }),
                                     nullptr, &placements, true);
  EXPECT_EQ(sheets, "[4l1r][3l2r][4l1r][3l2r]");
  std::vector<int> copies;
  for (auto& p : placements) copies.push_back(p.copies);
  EXPECT_EQ(copies, (std::vector<int>{2, 2, 2, 2, 1, 1, 1, 1}));
}

// The right-binding sheet's devmode is its front-left page's, not the
// last page's: a tray on page 3 reaches the second sheet.
TEST_F(Imposition, RightBindingSheetsTakeTheirFrontLeftPagesDevmode) {
  std::vector<std::vector<BYTE>> pages(5, proctest::QueueDevmode(u"Cards"));
  auto* third = reinterpret_cast<DEVMODEW*>(pages[2].data());
  third->dmFields |= DM_DEFAULTSOURCE;
  third->dmDefaultSource = DMBIN_MIDDLE;
  std::vector<Played> placements;
  PlayJob(proctest::PrintEmfPages(u"Cards", pages), Booklet(2, 1), nullptr, &placements);
  ASSERT_EQ(placements.size(), 5u);
  EXPECT_NE(placements[1].source, DMBIN_MIDDLE);  // sheet 1: pages 1 and 2
  EXPECT_EQ(placements[2].source, DMBIN_MIDDLE);  // sheet 2, front: page 3
}

// ---- Manual duplex ----

TEST(ManualDuplexLists, SideStartsAndTheirOrder) {
  std::vector<DWORD> first, second;
  tovproc::ManualDuplexSideStarts(5, 1, &first, &second);
  EXPECT_EQ(first, (std::vector<DWORD>{6, 4, 2}));
  EXPECT_EQ(second, (std::vector<DWORD>{1, 3, 5}));
  // F = S = 0 with the side-order switch: nothing is reversed or exchanged.
  tovproc::OrderManualDuplexLists(0, 0, true, &first, &second);
  EXPECT_EQ(first, (std::vector<DWORD>{6, 4, 2}));
  // Without the switch, S = 2 reverses the first list and the lists change places.
  tovproc::OrderManualDuplexLists(1, 2, false, &first, &second);
  EXPECT_EQ(first, (std::vector<DWORD>{5, 3, 1}));
  EXPECT_EQ(second, (std::vector<DWORD>{2, 4, 6}));
  tovproc::ManualDuplexSideStarts(1, 1, &first, &second);
  EXPECT_EQ(first, (std::vector<DWORD>{2}));
  EXPECT_EQ(second, (std::vector<DWORD>{1}));
}

Edit ManualDuplex(DWORD f, DWORD s, DWORD sideOrderSwitch, const Edit& more = nullptr) {
  return [=](tovproc::CData& d) {
    d.SetInfo(JobInfo::ManualDuplex, 1);
    d.SetInfo(JobInfo::SideOrderSwitch, sideOrderSwitch);
    d.firstSideFlags = f;
    d.secondSideFlags = s;
    d.duplex = 0;
    if (more) more(d);
  };
}

TEST_F(Imposition, ManualDuplexPlaysTheBacksThenTheFronts) {
  struct Case {
    const char* what;
    int pages;
    Edit edit;
    std::string sheets;
  } cases[] = {
      // The empty back of page 6 first; the first front announces the second pass.
      {"5 pages, F = S = 0", 5, ManualDuplex(0, 0, 1), "[][4][2][M1][3][5]"},
      {"5 pages, the first list reversed (F = 2)", 5, ManualDuplex(2, 0, 1), "[2][4][][M1][3][5]"},
      {"4 pages, lists exchanged", 4, ManualDuplex(0, 0, 0), "[1][3][M4][2]"},
      // A booklet of 8: backs (4, 5), (2, 7) first, then fronts (8, 1), (6, 3).
      {"a booklet", 8,
       Booklet(1, 1, ManualDuplex(0, 0, 1, [](tovproc::CData& d) { d.duplex = 0; })),
       "[4l5r][2l7r][M8l1r][6l3r]"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Play(c.pages, c.edit, std::string(c.what) == "a booklet"), c.sheets);
  }
}

// ---- Ordered n-up and reverse order ----

TEST(PageOrder, Tables) {
  EXPECT_EQ(tovproc::PageOrderTable(4, 3, false, false), (std::vector<int>{3, 1, 4, 2}));
  EXPECT_EQ(tovproc::PageOrderTable(6, 2, false, true), (std::vector<int>{3, 2, 1, 6, 5, 4}));
  EXPECT_EQ(tovproc::PageOrderTable(6, 2, false, false), (std::vector<int>{2, 1, 4, 3, 6, 5}));
  EXPECT_EQ(tovproc::PageOrderTable(2, 2, true, false), (std::vector<int>{2, 1}));
  EXPECT_EQ(tovproc::PageOrderTable(2, 2, false, false), (std::vector<int>{1, 2}));
  EXPECT_TRUE(tovproc::PageOrderTable(4, 0, false, false).empty());
  EXPECT_TRUE(tovproc::PageOrderTable(3, 1, false, false).empty());
}

Edit Nup(int n, DWORD order, const Edit& more = nullptr) {
  return [=](tovproc::CData& d) {
    d.pagesPerSide = n;
    d.processorPagesPerSheet = n;
    d.driverPagesPerSide = 1;
    d.SetInfo(JobInfo::NupOrder, order);
    if (more) more(d);
  };
}

TEST_F(Imposition, FourUpDownThenLeft) {
  std::vector<Played> placements;
  EXPECT_EQ(PlayJob(proctest::PrintEmfDocument(u"Cards", 4), Nup(4, 3), nullptr, &placements), "[3142]");
  ASSERT_EQ(placements.size(), 4u);
  // Page 1 top right, 2 bottom right, 3 top left, 4 bottom left.
  auto where = [&](DWORD page) {
    for (auto& p : placements)
      if (p.page == page)
        return std::string(p.document.left + p.document.right < 400 ? "left" : "right") +
               (p.document.top + p.document.bottom < 300 ? " top" : " bottom");
    return std::string("nowhere");
  };
  EXPECT_EQ(where(1), "right top");
  EXPECT_EQ(where(2), "right bottom");
  EXPECT_EQ(where(3), "left top");
  EXPECT_EQ(where(4), "left bottom");
}

TEST_F(Imposition, ReverseOrderSheets) {
  auto noBack = [](tovproc::CData& d) { d.SetInfo(JobInfo::ManualDuplexValue2796, 1); };
  struct Case {
    const char* what;
    int pages;
    Edit edit;
    std::string sheets;
  } cases[] = {
      {"simplex, 3 pages", 3, Reversed(), "[3][2][1]"},
      // The last sheet comes first, with its empty side ahead of page 3.
      {"duplex, 3 pages", 3, Reversed(Duplex()), "[][3][2][1]"},
      {"duplex, 4 pages", 4, Reversed(Duplex()), "[4][3][2][1]"},
      {"processor 2-up, duplex, 5 pages", 5, Reversed(Duplex(Nup(2, 0))), "[][5][34][12]"},
      {"processor 2-up, duplex, one side", 2, Reversed(Duplex(Nup(2, 0))), "[][12]"},
      // The empty side of a job of one side is left out when the job asks
      // for no back, on this path as on the other.
      {"processor 2-up, duplex, one side, no back asked", 2, Reversed(Duplex(Nup(2, 0, noBack))), "[12]"},
      {"2-up ordered, duplex, 5 pages", 5, Reversed(Duplex(Nup(2, 1))), "[][5][34][12]"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Play(c.pages, c.edit), c.sheets);
  }
  // Not reversed, no manual duplex, no cell order: nothing for this
  // strategy (the job control does not choose it then).
  Play(1, [](tovproc::CData& d) {
    tovproc::CSpecialPrint special(&d);
    EXPECT_FALSE(special.Print());
  });
}

// Pages of one duplex sheet on different papers: each on a sheet of its
// own, every page once.
TEST_F(Imposition, AReverseSheetOfTwoPapersIsSplit) {
  std::vector<std::vector<BYTE>> pages(3, proctest::QueueDevmode(u"Cards"));
  for (size_t i : {size_t(1)}) {
    auto* dm = reinterpret_cast<DEVMODEW*>(pages[i].data());
    dm->dmFields |= DM_PAPERSIZE;
    dm->dmPaperSize = DMPAPER_A5;
  }
  // Page 2 (A5) would share its sheet with page 1.
  EXPECT_EQ(PlayJob(proctest::PrintEmfPages(u"Cards", pages), Reversed(Duplex())), "[][3][][2][][1]");
}

// The ordered n-up path gives its first and last sheets their own trays.
TEST_F(Imposition, OrderedNupFirstAndLastSheetsTakeTheirTrays) {
  std::vector<Played> placements;
  PlayJob(proctest::PrintEmfDocument(u"Cards", 10), Nup(4, 1, [](tovproc::CData& d) {
            d.SetInfo(JobInfo::PerSheetMedia, 1);
            d.SetInfo(JobInfo::LastPageMediaFlag, 1);
            d.SetInfo(JobInfo::FirstPageTray, 4);
            d.SetInfo(JobInfo::OtherPagesTray, 5);
            d.SetInfo(JobInfo::LastPageTray, 6);
          }),
          nullptr, &placements);
  ASSERT_EQ(placements.size(), 10u);
  std::vector<int> trays;
  for (auto& p : placements) trays.push_back(p.source);
  EXPECT_EQ(trays, (std::vector<int>{4, 4, 4, 4, 5, 5, 5, 5, 6, 6}));
}

// ---- The plan of a reverse job with page exceptions ----

TEST(PagePlan, SheetsFromTheLastPosition) {
  std::vector<std::vector<DWORD>> sheets;
  ASSERT_TRUE(tovproc::PlanSheets(5, true, true, &sheets));
  EXPECT_EQ(sheets, (std::vector<std::vector<DWORD>>{{6, 5}, {4, 3}, {2, 1}}));
  ASSERT_TRUE(tovproc::PlanSheets(4, false, true, &sheets));
  EXPECT_EQ(sheets, (std::vector<std::vector<DWORD>>{{4, 3}, {2, 1}}));
  ASSERT_TRUE(tovproc::PlanSheets(3, false, false, &sheets));
  EXPECT_EQ(sheets, (std::vector<std::vector<DWORD>>{{3}, {2}, {1}}));
  // A plan whose end disagrees with its length cannot be paired.
  EXPECT_FALSE(tovproc::PlanSheets(4, true, true, &sheets));
  EXPECT_FALSE(tovproc::PlanSheets(1, false, true, &sheets));
}

TEST_F(Imposition, PagePlans) {
  using R = ExceptionRecord;
  struct Case {
    const char* what;
    int pages;
    std::vector<R> records;
    bool duplex;
    std::vector<DWORD> kinds;
    std::string sheets;
  } cases[] = {
      {"page 2 on other media", 3, {{u"2", 9, 3, tovproc::kExceptionOtherMedia, 0}}, true, {0, 5, 0, 5, 0},
       "[][3][][2][][1]"},
      {"a chapter on page 4 after page 3 on a front", 4, {{u"4", 0, 0, tovproc::kExceptionChapter, 64}}, true,
       {0, 0, 0, 3, 0}, "[][4][][3][2][1]"},
      {"a sheet inserted before page 5", 5, {{u"5", 9, 3, tovproc::kExceptionInserted, 0}}, true,
       {0, 0, 0, 0, 2, 2, 0}, "[][5][][][4][3][2][1]"},
      {"a sheet inserted before page 4, page 3 on a front", 4, {{u"4", 9, 3, tovproc::kExceptionInserted, 0}}, true,
       {0, 0, 0, 1, 2, 2, 0}, "[][4][][][][3][2][1]"},
      {"simplex: one inserted side", 3, {{u"2", 9, 3, tovproc::kExceptionInserted, 0}}, false, {0, 2, 0, 0},
       "[3][2][][1]"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<DWORD> kinds;
    const Edit edit = Reversed([&](tovproc::CData& d) {
      proctest::Exceptions(c.records, c.duplex)(d);
      if (c.duplex) d.duplexKind = 1;
      // The plan as the strategy lays it out.
      tovproc::CSpecialPrint probe(&d);
      bool lone = false;
      ASSERT_TRUE(probe.BuildPlan(&lone));
      kinds = probe.PlanKinds();
    });
    EXPECT_EQ(Play(c.pages, edit), c.sheets);
    EXPECT_EQ(kinds, c.kinds);
  }
}

// ---- What every strategy does to a page's devmode ----

TEST_F(Imposition, LargeFormatScalingPrintsOnACustomPaperNoWiderThanTheWidest) {
  std::vector<BYTE> letter = proctest::QueueDevmode(u"Cards");
  auto* dm = reinterpret_cast<DEVMODEW*>(letter.data());
  dm->dmFields |= DM_PAPERSIZE;
  dm->dmPaperSize = DMPAPER_LETTER;
  std::vector<Played> placements;
  PlayJob(proctest::PrintEmfPages(u"Cards", {letter}),
          [&](tovproc::CData& d) {
            d.SetInfo(JobInfo::LargeFormat, 1);
            d.SetInfo(JobInfo::Scaling, 200);
            d.SetInfo(JobInfo::LargestCustomWidth, 3000);
            d.customWidthClamped = 0;
          },
          nullptr, &placements);
  ASSERT_EQ(placements.size(), 1u);
  // Letter is 215.9 x 279.4 mm: twice that, the width held to 300 mm.
  EXPECT_EQ(placements[0].devmode.dmPaperSize, 0);
  EXPECT_EQ(placements[0].devmode.dmPaperWidth, 3000);
  EXPECT_EQ(placements[0].devmode.dmPaperLength, 5588);
}

TEST_F(Imposition, OddAndEvenPagesOfADuplexJobTakeTheirMedia) {
  std::vector<Played> placements;
  PlayJob(proctest::PrintEmfDocument(u"Cards", 3), Duplex([](tovproc::CData& d) {
            d.SetInfo(JobInfo::OddEvenMedia, 1);
            d.SetInfo(JobInfo::OddPageMedia, 7);
          }),
          nullptr, &placements);
  ASSERT_EQ(placements.size(), 3u);
  const DWORD even = placements[1].devmode.dmMediaType;
  EXPECT_EQ(placements[0].devmode.dmMediaType, 7u);
  EXPECT_NE(even, 7u);
  EXPECT_EQ(placements[2].devmode.dmMediaType, 7u);
}

TEST_F(Imposition, MarginCompensationPrintsOnAPaperWithTheMarginsAdded) {
  HDC dc = CreateDCW(nullptr, u"Cards", nullptr, nullptr);
  ASSERT_TRUE(dc);
  const double x = GetDeviceCaps(dc, LOGPIXELSX), y = GetDeviceCaps(dc, LOGPIXELSY);
  const double width = GetDeviceCaps(dc, HORZRES), height = GetDeviceCaps(dc, VERTRES);
  DeleteDC(dc);
  auto inches = [](float f) {
    DWORD bits = 0;
    std::memcpy(&bits, &f, 4);
    return bits;
  };
  std::vector<Played> placements;
  PlayJob(proctest::PrintEmfDocument(u"Cards", 1),
          [&](tovproc::CData& d) {
            d.SetInfo(JobInfo::MarginCompensation, 1);
            d.SetInfo(JobInfo::MarginHorizontal, inches(0.25f));
            d.SetInfo(JobInfo::MarginVertical, inches(0.5f));
          },
          nullptr, &placements);
  ASSERT_EQ(placements.size(), 1u);
  const DEVMODEW& p = placements[0].devmode;
  EXPECT_EQ(p.dmPaperSize, 256);
  const SHORT w = SHORT((width + 0.25 * x) / x * 254), h = SHORT((height + 0.5 * y) / y * 254);
  EXPECT_EQ(p.dmOrientation == DMORIENT_LANDSCAPE ? p.dmPaperLength : p.dmPaperWidth, w);
  EXPECT_EQ(p.dmOrientation == DMORIENT_LANDSCAPE ? p.dmPaperWidth : p.dmPaperLength, h);
}

// ---- A manual-duplex booklet through the whole stack ----

class ManualDuplexJob : public proctest::ProcTest {
 protected:
  platform::DriverPackage Package() const override {
    platform::DriverPackage p = tovtest::DataPackage(u"TOV EMF Card", "emf_card_modal.gpd", {"emf_card.ini", "emf_card_modal.xml"});
    p.driverPath = u"unidrv.dll";
    p.configFile = u"unidrvui.dll";
    // The render plug-in's prompts go to the session's document-event module.
    p.dependentFiles = {u"emf_card.ini", u"emf_card_modal.xml", u"tovrender.dll", u"tovevent.dll"};
    return p;
  }
  void SetUp() override {
    ProcTest::SetUp();
    AddQueue(u"Cards", u"LPT1:");
    // The user turns the stack and presses the instructions' button.
    std::string error;
    auto script = platform::ui::UserScript::Parse("dialog module=tovevent id=101 times=* : click IDOK\n", &error);
    ASSERT_TRUE(script.has_value()) << error;
    platform::ui::SetScript(std::move(*script));
  }
  void TearDown() override {
    platform::ui::ClearScript();
    ProcTest::TearDown();
  }
};

TEST_F(ManualDuplexJob, ABookletRunsToItsEndWithThePromptAnsweredBetweenTheLists) {
  std::vector<BYTE> dm = proctest::QueueDevmode(u"Cards");
  ASSERT_TRUE(proctest::EditSettings(dm, [](JXBlock& s) {
    s.SetU32(2976, 1);  // booklet, left binding
    s.SetU32(2992, 1);  // manual duplex
  }));
  PlaybackTrace trace(nullptr, 200.0, true);
  const int job = proctest::PrintEmfDocument(u"Cards", 8, reinterpret_cast<DEVMODEW*>(dm.data()));
  ASSERT_GT(job, 0);
  platform::WaitDespoolerIdle();
  EXPECT_TRUE(proctest::PrintErrors().empty());
  std::string events = trace.Events();
  events.erase(std::remove(events.begin(), events.end(), 'R'), events.end());
  // The backs of the two sheets first, then (after the prompt) the fronts.
  // The driver's defaults (first-side setting on, the side-order switch
  // on) give F = 2: the first list is played outer sheet first.
  EXPECT_EQ(events, "[2l7r][4l5r][M8l1r][6l3r]");
  // One prompt, shown by the document-event module and answered.
  EXPECT_EQ(tovtest::EndedDialogs(101, 1).size(), 1u) << platform::ui::JournalText();
  std::string error;
  auto stream = tovtest::ParseJobPclxl(PortBytes(u"LPT1:", DWORD(job)), &error);
  ASSERT_TRUE(stream) << error;
  int pages = 0;
  for (auto& op : stream->operators) pages += op.id == 0x44;  // EndPage
  EXPECT_EQ(pages, 4);
}

// The render plug-in hears of the job's last sheet: with the processor's
// collation only in the last copy.
TEST_F(Imposition, TheLastSheetIsFlaggedInTheLastCollatedCopy) {
  JobHandle h(u"Cards", DWORD(proctest::PrintEmfDocument(u"Cards", 2)), proctest::QueueDevmode(u"Cards"));
  PlaybackTrace trace;
  tovproc::CPrintManager manager(h.get(), [&](tovproc::PageStrategy s, tovproc::CData& d) {
    d.SetInfo(JobInfo::Value6644, 1);
    d.SetInfo(JobInfo::Value6648, 1);
    d.totalCopies = 2;
    d.deviceCopies = 1;
    d.collate = 1;
    return tovproc::RunStrategy(s, d);
  });
  std::u16string spool = h.SpoolName();
  ASSERT_TRUE(manager.PrintEMFJob(spool.data()));
  ASSERT_EQ(trace.Placements().size(), 4u);
  size_t flagged = 0;
  for (auto& e : trace.Escapes()) {
    if (e.code != 3883 || proctest::U32(e.input, 596) != 1) continue;
    ++flagged;
    EXPECT_EQ(e.afterPlays, 3u);  // sent with page 2 of the second copy, before it is played
  }
  EXPECT_GT(flagged, 0u);
}

}  // namespace
