// EMF jobs played page by page: where every page lands on its sheet (the
// placements the spool API traces on the playback DC), how the pages are
// grouped into sheets, copies and sides, and what reaches the port.
#include <fstream>
#include <functional>
#include <mutex>

#include "emf_fixture.h"
#include "playback_fixture.h"
#include "job_reader.h"
#include "pclxl_reader.h"
#include "printproc/default_print.h"
#include "printproc/print_manager.h"
#include "platform/paths.h"
#include "platform/unidrv_host.h"

namespace {

using proctest::ExceptionRecord;
using proctest::Exceptions;
using proctest::JobHandle;
using proctest::Played;
using proctest::PlaybackTrace;

class EmfPlayback : public proctest::ProcTest {
 protected:
  platform::DriverPackage Package() const override { return proctest::EmfCardPackage(); }
  void SetUp() override {
    ProcTest::SetUp();
    queue_ = AddQueue(u"Cards", u"LPT1:");
  }
  void SetQueueDword(const char16_t* name, DWORD value) {
    ASSERT_EQ(SetPrinterDataW(queue_, name, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4), DWORD(ERROR_SUCCESS));
  }
  std::vector<BYTE> Devmode(const std::function<void(DEVMODEW&)>& edit) {
    std::vector<BYTE> dm = proctest::QueueDevmode(u"Cards");
    if (edit) edit(*reinterpret_cast<DEVMODEW*>(dm.data()));
    return dm;
  }
  // Prints `pages` pages with the devmode's public part edited; the job id.
  int Print(int pages, const std::function<void(DEVMODEW&)>& edit = nullptr) {
    std::vector<BYTE> dm = Devmode(edit);
    const int job = proctest::PrintEmfDocument(u"Cards", pages, reinterpret_cast<DEVMODEW*>(dm.data()));
    EXPECT_GT(job, 0);
    platform::WaitDespoolerIdle();
    EXPECT_TRUE(proctest::PrintErrors().empty());
    return job;
  }
  // The job's pages as the port received them: per page its copies.
  std::vector<int> PortPages(int job) {
    std::string error;
    auto stream = tovtest::ParseJobPclxl(PortBytes(u"LPT1:", DWORD(job)), &error);
    EXPECT_TRUE(stream) << error << " (" << PortBytes(u"LPT1:", DWORD(job)).size() << " bytes)";
    std::vector<int> pages;
    if (!stream) return pages;
    for (auto& op : stream->operators) {
      if (op.id != 0x44) continue;  // EndPage
      const pclxltest::Attribute* copies = op.Find(0x31);
      pages.push_back(copies && !copies->value.ints.empty() ? int(copies->value.ints[0]) : 1);
    }
    return pages;
  }
  HANDLE queue_ = nullptr;
};

// ---- Sequencing through the whole stack ----

TEST_F(EmfPlayback, OnePagePerSheetInOrder) {
  PlaybackTrace trace;
  const int job = Print(3);
  EXPECT_EQ(trace.Events(), "[1][2][3]");
  for (auto& p : trace.Placements()) {
    // The card has no unprintable margin: the whole printable area plus one.
    EXPECT_EQ(p.document.left, 0);
    EXPECT_EQ(p.document.top, 0);
    EXPECT_EQ(p.document.right, 400);
    EXPECT_EQ(p.document.bottom, 300);
    EXPECT_EQ(p.border.left, -1);
    EXPECT_EQ(p.clip.left, -1);
    EXPECT_EQ(p.world.eM11, 1.0f);
    EXPECT_EQ(p.world.eDx, 0.0f);
  }
  EXPECT_EQ(PortPages(job), (std::vector<int>{1, 1, 1}));
}

TEST_F(EmfPlayback, CollatedCopiesComeInDeviceBatches) {
  SetQueueDword(u"DeviceCopies", 2);
  PlaybackTrace trace;
  const int job = Print(2, [](DEVMODEW& d) {
    d.dmFields |= DM_COPIES | DM_COLLATE;
    d.dmCopies = 5;
    d.dmCollate = DMCOLLATE_TRUE;
  });
  // 5 copies, 2 a request: the job three times, with 2, 2 and 1 copies
  // (page 1 of each pass sets the DC up again; so does a new copy count).
  EXPECT_EQ(trace.Events(), "[1][2]R[1][2]RR[1][2]");
  std::vector<int> copies;
  for (auto& p : trace.Placements()) copies.push_back(p.copies);
  EXPECT_EQ(copies, (std::vector<int>{2, 2, 2, 2, 1, 1}));
  EXPECT_EQ(PortPages(job).size(), 6u);
}

TEST_F(EmfPlayback, UncollatedCopiesRepeatEachSheetBeforeTheNext) {
  PlaybackTrace trace;
  const int job = Print(2, [](DEVMODEW& d) {
    d.dmFields |= DM_COPIES | DM_COLLATE;
    d.dmCopies = 3;
    d.dmCollate = DMCOLLATE_FALSE;
  });
  // A device that makes one copy a request: every sheet three times.
  EXPECT_EQ(trace.Events(), "[1]R[1]R[1][2][2][2]");
  EXPECT_EQ(PortPages(job).size(), 6u);
}

TEST_F(EmfPlayback, AnOddDuplexJobGetsABlankBack) {
  PlaybackTrace trace;
  const int job = Print(3, [](DEVMODEW& d) {
    d.dmFields |= DM_DUPLEX;
    d.dmDuplex = DMDUP_VERTICAL;
  });
  EXPECT_EQ(trace.Events(), "[1][2][3][]");
  EXPECT_EQ(PortPages(job).size(), 4u);
}

TEST_F(EmfPlayback, ProcessorNupPutsFourPagesOnASheet) {
  SetQueueDword(u"JobPagesPerSide", 4);
  PlaybackTrace trace;
  const int job = Print(5);
  // One sheet of four, one of one.
  EXPECT_EQ(trace.Events(), "[1234][5]");
  EXPECT_EQ(PortPages(job).size(), 2u);
}

TEST_F(EmfPlayback, DeviceNupPadsTheLastSheetWithBlankPages) {
  SetQueueDword(u"JobPagesPerSide", 4);
  SetQueueDword(u"DevicePagesPerSide", 4);
  PlaybackTrace trace;
  Print(5);
  // The device makes the n-up: every page its own, pages 6-8 blank.
  EXPECT_EQ(trace.Events(), "[1][2][3][4][5][][][]");
}

// ---- Placement, with the job description set as each case needs ----

class EmfPlacement : public EmfPlayback {
 protected:
  void SetUp() override {
    EmfPlayback::SetUp();
    setenv("TOV_SPOOLER", "manual", 1);  // the job stays spooled for the test to play
  }
  // Plays a job of `pages` pages with the job data edited by `edit` after
  // the pass was prepared; the placements.
  std::vector<Played> Play(int pages, const std::function<void(tovproc::CData&)>& edit, bool* ok = nullptr) {
    return PlayJob(proctest::PrintEmfDocument(u"Cards", pages), edit, ok);
  }
  std::vector<Played> PlayJob(int job, const std::function<void(tovproc::CData&)>& edit, bool* ok = nullptr,
                              std::string* events = nullptr, std::vector<DEVMODEW>* resets = nullptr,
                              std::vector<std::string>* texts = nullptr,
                              const std::function<void(PlaybackTrace&)>& inspect = nullptr) {
    EXPECT_GT(job, 0);
    JobHandle h(u"Cards", DWORD(job), proctest::QueueDevmode(u"Cards"));
    PlaybackTrace trace;
    tovproc::CPrintManager manager(h.get(), [&](tovproc::PageStrategy s, tovproc::CData& d) {
      edit(d);
      return tovproc::RunStrategy(s, d);
    });
    std::u16string spool = h.SpoolName();
    const BOOL printed = manager.PrintEMFJob(spool.data());
    if (ok) *ok = printed;
    else EXPECT_TRUE(printed);
    if (events) *events = trace.Events();
    if (resets) *resets = trace.Resets();
    if (texts) *texts = trace.Texts();
    if (inspect) inspect(trace);
    return trace.Placements();
  }
};

struct Placed {
  RECT document, border, clip;
  XFORM world;
};

std::string Show(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}
std::string Show(const XFORM& x) {
  char b[96];
  std::snprintf(b, sizeof b, "%g,%g,%g,%g,%g,%g", x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy);
  return b;
}

TEST_F(EmfPlacement, CellsRotationAspectBordersAndScaling) {
  // The card: printable 399 x 299 pixels (DESKTOPHORZRES - 1, ...), paper
  // 400 x 300, 100 dpi both ways, no unprintable margin. Each rectangle
  // follows the cell rules by hand: grid, cell order, turned cells,
  // the paper's aspect, the page's margins, anchors and scaling.
  constexpr RECT none{-1, -1, -1, -1};
  constexpr XFORM id{1, 0, 0, 1, 0, 0};
  auto nup = [](int n) {
    return [n](tovproc::CData& d) {
      d.pagesPerSide = d.processorPagesPerSheet = n;
      d.driverPagesPerSide = 1;
    };
  };
  auto scaled = [](DWORD percent, DWORD anchor, DWORD large) {
    return [=](tovproc::CData& d) {
      d.SetInfo(JobInfo::Reduce, 1);
      d.SetInfo(JobInfo::ReduceRequested, 0);
      d.SetInfo(JobInfo::Scaling, percent);
      d.SetInfo(JobInfo::Anchor, anchor);
      d.SetInfo(JobInfo::LargeFormat, large);
      d.BuildPageGeometryTable();
    };
  };
  struct Case {
    const char* what;
    int pages;
    std::function<void(tovproc::CData&)> edit;
    std::vector<Placed> expected;
  } cases[] = {
      {"4-up, upright: rows left to right", 4, nup(4),
       {{{0, 0, 199, 149}, none, {0, 0, 199, 149}, id},
        {{199, 0, 399, 149}, none, {199, 0, 399, 149}, id},
        {{0, 149, 199, 299}, none, {0, 149, 199, 299}, id},
        {{199, 149, 399, 299}, none, {199, 149, 399, 299}, id}}},
      {"4-up turned by 180 degrees: the order backwards", 4,
       [&](tovproc::CData& d) {
         nup(4)(d);
         d.SetInfo(JobInfo::BackSideInversion, 1);
         d.SetInfo(JobInfo::BackSideCheck, 1);
       },
       {{{199, 149, 399, 299}, none, {199, 149, 399, 299}, {-1, 0, 0, -1, 598, 448}},
        {{0, 149, 199, 299}, none, {0, 149, 199, 299}, {-1, 0, 0, -1, 199, 448}},
        {{199, 0, 399, 149}, none, {199, 0, 399, 149}, {-1, 0, 0, -1, 598, 149}},
        {{0, 0, 199, 149}, none, {0, 0, 199, 149}, {-1, 0, 0, -1, 199, 149}}}},
      {"4-up with borders 10 pixels inside", 1,
       [&](tovproc::CData& d) {
         nup(4)(d);
         d.noBorders = 0;
       },
       {{{0, 0, 199, 149}, {10, 10, 189, 139}, {0, 0, 199, 149}, id}}},
      // Two cells side by side on the wide card are taller than wide: the
      // pages are turned into them, page 1 first, and keep the paper's
      // aspect (265 of 299 pixels).
      {"2-up on a wide sheet: turned cells", 2, nup(2),
       {{{0, 0, 265, 199}, none, {0, 17, 199, 282}, {0, -1, 1, 0, 0, 282}},
        {{0, 0, 265, 200}, none, {199, 17, 399, 282}, {0, -1, 1, 0, 199, 282}}}},
      {"2-up, large format: never turned, no aspect", 2,
       [&](tovproc::CData& d) {
         nup(2)(d);
         d.SetInfo(JobInfo::LargeFormat, 1);
       },
       {{{0, 0, 199, 299}, none, {0, 0, 199, 299}, id}, {{199, 0, 399, 299}, none, {199, 0, 399, 299}, id}}},
      {"scaling 100: actual size", 1, scaled(100, 0, 0), {{{0, 0, 400, 300}, none, none, id}}},
      {"scaling 24: actual size", 1, scaled(24, 0, 0), {{{0, 0, 400, 300}, none, none, id}}},
      {"scaling 401: actual size", 1, scaled(401, 0, 0), {{{0, 0, 400, 300}, none, none, id}}},
      {"scaling 400: four times", 1, scaled(400, 0, 0), {{{0, 0, 1596, 1196}, none, none, id}}},
      {"large format 1000: the paper is scaled, the page clipped", 1, scaled(1000, 0, 1),
       {{{0, 0, 399, 299}, none, {0, 0, 399, 299}, id}}},
      {"large format 1001: actual size", 1, scaled(1001, 0, 1), {{{0, 0, 400, 300}, none, none, id}}},
      // Tiles of a third of the page less half an inch of overlap each side,
      // the page three times as large, shifted to each tile.
      {"poster 3 x 3, tiles 1 and 9", 1,
       [](tovproc::CData& d) {
         d.SetInfo(JobInfo::TileMode, 1);
         d.SetInfo(JobInfo::TileGrid, 1);
         for (size_t t = 0; t < 25; ++t) d.SetInfo(JobInfo::TileTable + t * 4, 0);
         d.SetInfo(JobInfo::TileTable, 1);
         d.SetInfo(JobInfo::TileTable + 8 * 4, 1);
       },
       {{{50, 50, 350, 250}, {49, 49, 351, 251}, {50, 50, 350, 250}, {3, 0, 0, 3, -100, -100}},
        {{50, 50, 350, 250}, {49, 49, 351, 251}, {50, 50, 350, 250}, {3, 0, 0, 3, -700, -500}}}},
      {"anchor 4 centres", 1, scaled(50, 4, 0), {{{100, 75, 299, 224}, none, none, id}}},
      {"anchor 8 bottom right", 1, scaled(50, 8, 0), {{{200, 150, 399, 299}, none, none, id}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto played = Play(c.pages, c.edit);
    ASSERT_EQ(played.size(), c.expected.size());
    for (size_t i = 0; i < played.size(); ++i) {
      SCOPED_TRACE(i + 1);
      EXPECT_EQ(played[i].page, c.pages == 1 ? 1u : DWORD(i + 1));
      EXPECT_EQ(Show(played[i].document), Show(c.expected[i].document));
      EXPECT_EQ(Show(played[i].border), Show(c.expected[i].border));
      EXPECT_EQ(Show(played[i].clip), Show(c.expected[i].clip));
      EXPECT_EQ(Show(played[i].world), Show(c.expected[i].world));
    }
  }
}

// The sequencing edge cases of the strategy base and the default strategy.
TEST_F(EmfPlacement, PageDevmodesCoversAndPageValues) {
  const std::vector<BYTE> base = proctest::QueueDevmode(u"Cards");
  auto withSource = [&](SHORT source) {
    std::vector<BYTE> dm = base;
    auto* d = reinterpret_cast<DEVMODEW*>(dm.data());
    d->dmFields |= DM_DEFAULTSOURCE;
    d->dmDefaultSource = source;
    return dm;
  };
  auto covers = [](DWORD front, DWORD back, DWORD backFlags) {
    return [=](tovproc::CData& d) {
      d.SetInfo(JobInfo::PerSheetMedia, 1);
      d.SetInfo(JobInfo::FrontCover, front);
      d.SetInfo(JobInfo::FrontCoverMedia, 285);
      d.SetInfo(JobInfo::BackCover, back);
      d.SetInfo(JobInfo::BackCoverMedia, 1);
      d.SetInfo(JobInfo::ExtraSheets + 3 * JobInfo::PageExceptionSize, backFlags);
      d.jobDevmode->dmMediaType = 1;
    };
  };
  struct Case {
    const char* what;
    std::vector<std::vector<BYTE>> pages;
    std::function<void(tovproc::CData&)> edit;
    std::string events;
  } cases[] = {
      {"identical devmodes: no reset between pages", {base, base, base}, [](tovproc::CData&) {}, "[1][2][3]"},
      {"a changed tray: a reset before the page and after it", {base, withSource(7), base},
       [](tovproc::CData&) {}, "[1]R[2]R[3]"},
      {"front cover on the duplex-forcing media: the value holds for one sheet group", {base, base},
       covers(1, 0, 0), "v8[][1]v0[2]"},
      {"back cover: one blank sheet after the job", {base}, covers(0, 1, 0x2), "[1]R[]"},
      {"back cover whose extra-sheet entry is flagged 0x4: no sheet", {base}, covers(0, 1, 0x2 | 0x4), "[1]R"},
      {"a poster of two selected tiles: two physical pages, the second its own", {base},
       [](tovproc::CData& d) {
         d.SetInfo(JobInfo::TileMode, 1);
         d.SetInfo(JobInfo::TileGrid, 1);
         for (size_t t = 0; t < 25; ++t) d.SetInfo(JobInfo::TileTable + t * 4, t == 0 || t == 8 ? 1 : 0);
       },
       "[1][1]"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string events;
    PlayJob(proctest::PrintEmfPages(u"Cards", c.pages), c.edit, nullptr, &events);
    EXPECT_EQ(events, c.events);
  }
}

TEST_F(EmfPlacement, ASourceOf1000AndAboveIsAMediaTypeOnTheOtherPagesTray) {
  const std::vector<BYTE> base = proctest::QueueDevmode(u"Cards");
  std::vector<BYTE> tray1003 = base;
  reinterpret_cast<DEVMODEW*>(tray1003.data())->dmFields |= DM_DEFAULTSOURCE;
  reinterpret_cast<DEVMODEW*>(tray1003.data())->dmDefaultSource = 1003;
  std::vector<DEVMODEW> resets;
  PlayJob(proctest::PrintEmfPages(u"Cards", {base, tray1003}),
          [](tovproc::CData& d) { d.SetInfo(JobInfo::OtherPagesTray, 7); }, nullptr, nullptr, &resets);
  ASSERT_FALSE(resets.empty());
  EXPECT_EQ(resets.back().dmDefaultSource, 7);
  EXPECT_EQ(resets.back().dmMediaType, 3u);
}

TEST_F(EmfPlacement, PageExceptionsInsertSheetsAndStartChaptersOnTheirSide) {
  struct Case {
    const char* what;
    std::vector<ExceptionRecord> records;
    bool duplex;
    std::string events;
  } cases[] = {
      // The inserted sheet is set up on its own, and page 2 sets the DC up
      // for itself again.
      {"a sheet inserted before page 2", {{u"2", 1, 7, tovproc::kExceptionInserted, 0}}, false, "[1]R[]R[2][3]"},
      // The page after one with media of its own takes the bit as well.
      {"page 2 on the duplex-forcing media: value 0x4 for it, 0 after", {{u"2", 285, 0, tovproc::kExceptionOtherMedia, 0}},
       false, "[1]v4R[2]v0v4R[3]v0"},
      {"duplex, a chapter on page 2 starts on a front", {{u"2", 0, 0, tovproc::kExceptionChapter, 64}}, true,
       "[1][][2][3]"},
      {"duplex, a chapter on page 1 starts on a back", {{u"1", 0, 0, tovproc::kExceptionChapter, 128}}, true,
       "[][1][2][3]"},
      {"duplex, a job ending on a front gets its blank back", {{u"3", 0, 0, tovproc::kExceptionChapter, 64}}, true,
       "[1][2][3][]"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string events;
    PlayJob(proctest::PrintEmfDocument(u"Cards", 3), Exceptions(c.records, c.duplex), nullptr, &events);
    EXPECT_EQ(events, c.events);
  }
}

TEST_F(EmfPlacement, TheSeparatorPageCarriesTheJobInformation) {
  std::string events;
  std::vector<std::string> texts;
  std::vector<DEVMODEW> resets;
  PlayJob(proctest::PrintEmfDocument(u"Cards", 1),
          [](tovproc::CData& d) {
            JXBlock info(d.jobInfo.data(), d.jobInfo.size());
            d.SetInfo(JobInfo::SeparatorPage, 1);
            d.SetInfo(JobInfo::SeparatorTray, 4);
            d.SetInfo(JobInfo::SeparatorMedia, 9);
            d.SetInfo(JobInfo::JobInfoPage, 0x1 | 0x2 | 0x8);
            info.SetText(JobInfo::UserLabel, 256, u"User:");
            info.SetText(JobInfo::UserName, 256, u"Ann");
            info.SetText(JobInfo::DocumentLabel, 256, u"Document name of more than thirty-four characters");
            info.SetText(JobInfo::TimeLabel, 256, u"Time:");
            info.SetText(JobInfo::DateLabel, 256, u"Date:");
            const WORD time[8] = {2026, 12, 2, 15, 14, 5, 9, 0};
            std::memcpy(d.jobInfo.data() + JobInfo::JobTime, time, sizeof time);
          },
          nullptr, &events, &resets, &texts);
  EXPECT_EQ(events.substr(0, 4), "[][1");
  // Lines are cut at the usable width of the small card (by the font's
  // average character width); the user name wraps onto the next line,
  // labels are at most 34 characters.
  const std::vector<std::string> lines{"User:", "Ann", "Document name of more than thirty-", "Cards",
                                       "Time: 14:5:9", "Date: 12/15/2026"};
  std::vector<std::string> joined;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i == 2 && joined.size() == 2 && joined[1].size() < 3) joined[1] += texts[i];
    else joined.push_back(texts[i]);
  }
  ASSERT_EQ(joined.size(), lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_FALSE(joined[i].empty());
    EXPECT_EQ(lines[i].substr(0, joined[i].size()), joined[i]);
  }
  EXPECT_EQ(joined[1], "Ann");
  // The separator's tray and media, then the other pages' again.
  bool separator = false;
  for (auto& r : resets) separator = separator || (r.dmDefaultSource == 4 && r.dmMediaType == 9);
  EXPECT_TRUE(separator);
}

// PostScript jobs carry the text stamp as text drawn on the playback DC.
TEST_F(EmfPlacement, PostScriptStampsAreComposedPerPage) {
  auto stamp = [](DWORD firstOnly, const char16_t* items) {
    return [=](tovproc::CData& d) {
      JXBlock info(d.jobInfo.data(), d.jobInfo.size());
      d.SetInfo(JobInfo::PdlType, 3);
      d.SetInfo(JobInfo::ImageWatermark, 1);
      d.SetInfo(JobInfo::WatermarkIsImage, 0);
      d.SetInfo(JobInfo::WatermarkFirstPageOnly, firstOnly);
      d.SetInfo(JobInfo::StampMode, 1);
      info.SetText(JobInfo::StampItems, 256, items);
      info.SetText(JobInfo::StampFace, 256, u"DejaVu Sans");
    };
  };
  struct Case {
    const char* what;
    std::function<void(tovproc::CData&)> edit;
    std::vector<std::string> texts;
  } cases[] = {
      {"every page, numbered", stamp(0, u"Draft [Page Number] [[x]]"), {"Draft 1 [[x]] ", "Draft 2 [[x]] "}},
      {"the first page only", stamp(1, u"Draft [Page Number]"), {"Draft 1 "}},
      {"an empty list draws nothing", stamp(0, u""), {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> texts;
    PlayJob(proctest::PrintEmfDocument(u"Cards", 2), c.edit, nullptr, nullptr, nullptr, &texts);
    EXPECT_EQ(texts, c.texts);
  }
}

uint32_t U32At(const std::vector<BYTE>& b, size_t at) {
  return b.size() >= at + 4 ? uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24) : 0;
}

// Each cell's record reaches the render plug-in in the image-watermark
// block, where it reads them (from 604, 28 bytes each, the last one ending
// with the block); a processor-placed image is drawn into each cell alone.
TEST_F(EmfPlacement, CellRecordsAndTheProcessorsImageWatermark) {
  // A 20 x 10 picture the processor draws.
  platform::RasterPage picture;
  picture.width = 20, picture.height = 10, picture.stride = 60;
  picture.bits.assign(600, 0x40);
  const std::vector<BYTE> png = platform::EncodeRasterPng(picture, 96);
  std::ofstream(*platform::MapWindowsPath(u"C:\\stamp.png"), std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  auto image = [](DWORD placement) {
    return [=](tovproc::CData& d) {
      d.pagesPerSide = d.processorPagesPerSheet = 4;
      d.driverPagesPerSide = 1;
      JXBlock info(d.jobInfo.data(), d.jobInfo.size());
      d.SetInfo(JobInfo::PdlType, 2);
      d.SetInfo(JobInfo::ImageWatermark, 1);
      d.SetInfo(JobInfo::WatermarkIsImage, 1);
      info.SetText(JobInfo::WatermarkImagePath, 256, u"C:\\stamp.png");
      d.SetInfo(JobInfo::WatermarkImageScale, 100);
      d.SetInfo(JobInfo::WatermarkImagePosition, 4);  // centred
      d.SetInfo(JobInfo::WatermarkImagePlacement, placement);
    };
  };
  for (DWORD placement : {1u, 0u}) {
    SCOPED_TRACE(placement);
    std::vector<PlaybackTrace::Sent> sent;
    std::vector<PlaybackTrace::Picture> pictures;
    auto played = PlayJob(proctest::PrintEmfDocument(u"Cards", 4), image(placement), nullptr, nullptr, nullptr,
                          nullptr, [&](PlaybackTrace& t) {
                            sent = t.Escapes();
                            pictures = t.Images();
                          });
    ASSERT_EQ(played.size(), 4u);
    // The last block sent before the fourth page was played holds all four.
    std::vector<BYTE> block;
    for (auto& e : sent)
      if (e.code == 3883 && e.afterPlays == 3) block = e.input;
    ASSERT_EQ(block.size(), 1052u);
    for (size_t n = 0; n < 4; ++n) {
      SCOPED_TRACE(n);
      const size_t at = 604 + 28 * n;
      EXPECT_EQ(U32At(block, at), n + 1);
      EXPECT_EQ(int32_t(U32At(block, at + 4)), played[n].document.left);
      EXPECT_EQ(int32_t(U32At(block, at + 8)), played[n].document.top);
      EXPECT_EQ(int32_t(U32At(block, at + 12)), played[n].document.right);
      EXPECT_EQ(int32_t(U32At(block, at + 16)), played[n].document.bottom);
      EXPECT_EQ(U32At(block, at + 24), 3u);  // an ordinary page
    }
    if (placement == 0) {
      EXPECT_TRUE(pictures.empty());  // the render plug-in draws it
      continue;
    }
    // Placement 1: drawn here, once per cell, before the cell's page,
    // inside the cell and centred in it.
    ASSERT_EQ(pictures.size(), 4u);
    for (size_t n = 0; n < 4; ++n) {
      SCOPED_TRACE(n);
      const RECT& cell = played[n].document;
      const RECT& r = pictures[n].rect;
      EXPECT_EQ(pictures[n].afterPlays, n);
      EXPECT_GE(r.left, cell.left);
      EXPECT_LE(r.right, cell.right);
      EXPECT_GE(r.top, cell.top);
      EXPECT_LE(r.bottom, cell.bottom);
      // Centred to the pixel (halves are truncated on both sides).
      EXPECT_LE(std::abs((r.left + r.right) - (cell.left + cell.right)), 2);
      EXPECT_LE(std::abs((r.top + r.bottom) - (cell.top + cell.bottom)), 2);
    }
  }
}

// A PCL 5 watermark text outside Latin-1 sends the probe face to the
// render plug-in: one blank at (100, 100) on every page, turned for 2-up;
// the face is the queue's setting when it has one.
TEST_F(EmfPlacement, PclFiveWatermarkTextsOutsideLatinOneDrawTheFontProbe) {
  auto text = [](const char16_t* stamp, int n) {
    return [=](tovproc::CData& d) {
      d.pagesPerSide = d.processorPagesPerSheet = n;
      d.driverPagesPerSide = 1;
      JXBlock info(d.jobInfo.data(), d.jobInfo.size());
      d.SetInfo(JobInfo::PdlType, 1);
      d.SetInfo(JobInfo::ImageWatermark, 1);
      d.SetInfo(JobInfo::WatermarkIsImage, 0);
      info.SetText(JobInfo::StampText, 256, stamp);
    };
  };
  struct Case {
    const char* what;
    const char16_t* stamp;
    int n;
    const char16_t* face;  // the queue's setting, or none
    size_t probes;
    std::string drawnFace;
    LONG escapement;
  } cases[] = {
      {"Latin-1 only: no probe", u"Entw\u00fcrf", 1, nullptr, 0, "", 0},
      {"outside Latin-1, one page a side", u"\u041f\u0440\u043e\u0435\u043a\u0442", 1, nullptr, 2, "DejaVu Sans", 0},
      {"two pages a side: turned", u"\u0394", 2, nullptr, 2, "DejaVu Sans", 2700},
      {"the queue's face", u"\u0394", 1, u"Liberation Serif", 2, "Liberation Serif", 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.face) {
      std::u16string face = c.face;
      ASSERT_EQ(SetPrinterDataW(queue_, const_cast<LPWSTR>(u"FontProbeFace"), REG_SZ,
                                reinterpret_cast<BYTE*>(face.data()), DWORD((face.size() + 1) * 2)),
                DWORD(ERROR_SUCCESS));
    }
    std::vector<PlaybackTrace::Run> runs;
    PlayJob(proctest::PrintEmfDocument(u"Cards", 2), text(c.stamp, c.n), nullptr, nullptr, nullptr, nullptr,
            [&](PlaybackTrace& t) { runs = t.Runs(); });
    std::vector<PlaybackTrace::Run> probes;
    for (auto& r : runs)
      if (r.text == " ") probes.push_back(r);
    ASSERT_EQ(probes.size(), c.probes);
    for (auto& p : probes) {
      EXPECT_EQ(p.face, c.drawnFace);
      EXPECT_EQ(p.height, -10);
      EXPECT_EQ(p.escapement, c.escapement);
      EXPECT_EQ(p.x, 100);
      EXPECT_EQ(p.y, 100);
    }
  }
}

TEST_F(EmfPlacement, UnsupportedPagesPerSheetPlaysNothingAndFailsThePass) {
  bool ok = true;
  auto played = Play(3, [](tovproc::CData& d) { d.pagesPerSide = d.processorPagesPerSheet = 3; }, &ok);
  EXPECT_TRUE(played.empty());
  EXPECT_FALSE(ok);
  EXPECT_FALSE(proctest::PrintErrors().empty());
}

TEST_F(EmfPlacement, ACancelEndsThePassWithinAPage) {
  const int job = proctest::PrintEmfDocument(u"Cards", 5);
  ASSERT_GT(job, 0);
  JobHandle h(u"Cards", DWORD(job), proctest::QueueDevmode(u"Cards"));
  // The control thread's cancel, as it lands while page 2 is played.
  PlaybackTrace trace([&](DWORD page) {
    if (page == 2) __atomic_fetch_or(&h->status, tovproc::kStatusCancelled, __ATOMIC_SEQ_CST);
  });
  tovproc::CPrintManager manager(h.get());
  std::u16string spool = h.SpoolName();
  EXPECT_FALSE(manager.PrintEMFJob(spool.data()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PRINT_CANCELLED));
  EXPECT_EQ(trace.Placements().size(), 2u);
}

}  // namespace
