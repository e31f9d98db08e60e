// The spool-file API print processors play EMF jobs with, on jobs journalled
// by the application's printer DC: counts, page handles, devmodes around a
// ResetDCW, calls inside and outside pages, deletion and cancel; placements
// (n-up cells turned three ways, borders, clips, a poster tile) measured on
// the pixels of a raster card printer; and winprint's EMF road with copies
// and a change of orientation.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/despooler.h"
#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "platform/store.h"
#include "platform/text.h"
#include "platform/unidrv_host.h"
#include "test_root.h"
#include "win32/gdi.h"
#include "win32/spooler.h"

// Rectangles compared and shown by the tests (RECT lives in the global namespace).
inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& o, const RECT& r) {
  return o << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace gdi_spool_api_test {

namespace {

constexpr const char16_t* kEmf = u"NT EMF 1.008";

std::string Fixture(const std::string& name) {
  return std::string(TOV_TEST_DATA_DIR) + "/" + name;
}

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Every PNG image of a byte stream (the card printer's pages), decoded.
std::vector<platform::RasterPage> Pages(const std::string& stream) {
  std::vector<platform::RasterPage> out;
  const std::string signature = "\x89PNG\r\n\x1a\n", end = "IEND\xAE\x42\x60\x82";
  size_t at = 0;
  while ((at = stream.find(signature, at)) != std::string::npos) {
    size_t stop = stream.find(end, at);
    if (stop == std::string::npos) break;
    std::vector<BYTE> png(stream.begin() + at, stream.begin() + stop + end.size());
    platform::RasterPage page;
    if (platform::DecodeRasterPng(png, &page)) out.push_back(page);
    at = stop + end.size();
  }
  return out;
}

bool Dark(const platform::RasterPage& p, LONG x, LONG y) {
  if (x < 0 || y < 0 || x >= p.width || y >= p.height) return false;
  const BYTE* px = p.bits.data() + y * p.stride + x * 3;
  return px[0] < 128 && px[1] < 128 && px[2] < 128;
}

// The bounding box of the dark pixels inside `area` (empty when none).
RECT DarkBox(const platform::RasterPage& p, RECT area) {
  RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (LONG y = std::max<LONG>(0, area.top); y < std::min(p.height, area.bottom); ++y)
    for (LONG x = std::max<LONG>(0, area.left); x < std::min(p.width, area.right); ++x)
      if (Dark(p, x, y)) {
        box.left = std::min(box.left, x), box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1), box.bottom = std::max(box.bottom, y + 1);
      }
  if (box.left == INT32_MAX) return RECT{0, 0, 0, 0};
  return box;
}

DEVMODEW CardDevmode(short orientation, short copies = 1) {
  DEVMODEW dm{};
  std::u16string name = u"Card";
  std::copy(name.begin(), name.end(), dm.dmDeviceName);
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmFields = DM_ORIENTATION | DM_COPIES;
  dm.dmOrientation = orientation;
  dm.dmCopies = copies;
  return dm;
}

class SpoolApi : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TOV_SPOOLER", "manual", 1);
    platform::SetCurrentUser({u"tovuser", u"TOVPC", u"S-1-5-21-1-2-3-1001", true});
    // The 4 x 3 inch card at 100 dpi without a plug-in: each sheet reaches
    // the port as a PNG of its raster (400 x 300, turned 300 x 400).
    platform::DriverPackage card;
    card.name = u"TOV Card Turner";
    card.driverPath = u"unidrv.dll";
    card.configFile = u"unidrvui.dll";
    card.dataFile = u"cardturn.gpd";
    card.sourceFiles = {Fixture("gpd/cardturn.gpd")};
    ASSERT_EQ(platform::InstallDriverPackage(card), ERROR_SUCCESS);
    ASSERT_EQ(platform::AddQueue(u"Card", card.name, u"LPT2:"), ERROR_SUCCESS);
  }
  void TearDown() override {
    platform::WaitDespoolerIdle();
    unsetenv("TOV_SPOOLER");
    platform::store::CloseThreadConnection();
  }

  // An EMF job of the application: each page draws with its function; a
  // page whose orientation differs from the one before is preceded by a
  // ResetDCW.
  DWORD Journal(const std::vector<short>& orientations, const std::function<void(HDC, int)>& draw,
                short copies = 1) {
    DEVMODEW dm = CardDevmode(orientations.front(), copies);
    HDC hdc = CreateDCW(nullptr, u"Card", nullptr, &dm);
    EXPECT_TRUE(hdc);
    DOCINFOW doc{sizeof(DOCINFOW), u"Cards", nullptr, kEmf, 0};
    int job = StartDocW(hdc, &doc);
    EXPECT_GT(job, 0);
    for (size_t i = 0; i < orientations.size(); ++i) {
      if (i && orientations[i] != orientations[i - 1]) {
        DEVMODEW next = CardDevmode(orientations[i], copies);
        EXPECT_TRUE(ResetDCW(hdc, &next));
      }
      EXPECT_GT(StartPage(hdc), 0);
      draw(hdc, static_cast<int>(i));
      EXPECT_GT(EndPage(hdc), 0);
    }
    EXPECT_GT(EndDoc(hdc), 0);
    DeleteDC(hdc);
    return static_cast<DWORD>(job);
  }

  static std::u16string JobName(DWORD job) { return u"Card, Job " + platform::FromUtf8(std::to_string(job)); }

  static std::string JobBytes(DWORD job) {
    HANDLE r = nullptr;
    std::u16string name = JobName(job);
    if (!OpenPrinterW(name.c_str(), &r, nullptr)) return std::string();
    std::string out;
    char buf[4096];
    DWORD got = 0;
    while (ReadPrinter(r, buf, sizeof buf, &got) && got) out.append(buf, got);
    ClosePrinter(r);
    return out;
  }

  static std::vector<DWORD> JobIds() {
    HANDLE h = nullptr;
    OpenPrinterW(u"Card", &h, nullptr);
    DWORD need = 0, count = 0;
    EnumJobsW(h, 0, 100, 1, nullptr, 0, &need, &count);
    std::vector<BYTE> buf(need ? need : 1);
    std::vector<DWORD> ids;
    if (need && EnumJobsW(h, 0, 100, 1, buf.data(), need, &need, &count))
      for (DWORD i = 0; i < count; ++i) ids.push_back(reinterpret_cast<JOB_INFO_1W*>(buf.data())[i].JobId);
    ClosePrinter(h);
    return ids;
  }

  tovtest::TempRoot root_;
};

void Mark(HDC hdc, RECT r) { FillRect(hdc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))); }

TEST_F(SpoolApi, PagesHandlesDevmodesAndTheCallsOfADocument) {
  DWORD job = Journal({DMORIENT_PORTRAIT, DMORIENT_LANDSCAPE, DMORIENT_LANDSCAPE},
                      [](HDC hdc, int) { Mark(hdc, RECT{10, 10, 20, 20}); });
  std::u16string name = JobName(job);
  HANDLE spool = GdiGetSpoolFileHandle(const_cast<LPWSTR>(u"Card"), nullptr, name.data());
  ASSERT_TRUE(spool) << GetLastError();
  EXPECT_EQ(GdiGetPageCount(spool), 3u);

  // Page handles: 1-based, one for each page, past the end none.
  DWORD type = 0;
  HANDLE p1 = GdiGetPageHandle(spool, 1, &type);
  EXPECT_TRUE(p1);
  EXPECT_EQ(type, DWORD(EMF_PP_NORMAL));
  HANDLE p3 = GdiGetPageHandle(spool, 3, &type);
  EXPECT_TRUE(p3);
  EXPECT_NE(p1, p3);
  EXPECT_EQ(GdiGetPageHandle(spool, 1, &type), p1);
  EXPECT_FALSE(GdiGetPageHandle(spool, 4, &type));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_ITEMS));

  // Devmodes: the one in force and the one before; pages of one devmode
  // share its buffer, and a change made in it holds for all of them.
  PDEVMODEW cur1 = nullptr, last1 = nullptr, cur2 = nullptr, last2 = nullptr, cur3 = nullptr, last3 = nullptr;
  ASSERT_TRUE(GdiGetDevmodeForPage(spool, 1, &cur1, &last1));
  ASSERT_TRUE(GdiGetDevmodeForPage(spool, 2, &cur2, &last2));
  ASSERT_TRUE(GdiGetDevmodeForPage(spool, 3, &cur3, &last3));
  ASSERT_TRUE(cur1 && cur2 && cur3);
  EXPECT_EQ(cur1->dmOrientation, DMORIENT_PORTRAIT);
  EXPECT_EQ(last1, nullptr);
  EXPECT_EQ(cur2->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(last2, cur1);
  EXPECT_EQ(cur3, cur2);
  EXPECT_EQ(last3, cur2);
  cur2->dmCopies = 7;
  ASSERT_TRUE(GdiGetDevmodeForPage(spool, 3, &cur3, &last3));
  EXPECT_EQ(cur3->dmCopies, 7);
  EXPECT_FALSE(GdiGetDevmodeForPage(spool, 4, &cur3, &last3));

  // The document's calls in and out of pages.
  EXPECT_FALSE(GdiStartPageEMF(spool));  // no DC, no document yet
  HDC hdc = GdiGetDC(spool);
  ASSERT_TRUE(hdc);
  EXPECT_EQ(GdiGetDC(spool), hdc);
  DOCINFOW doc{sizeof(DOCINFOW), u"Replay", nullptr, nullptr, 0};
  RECT sheet{0, 0, 400, 300};
  EXPECT_FALSE(GdiEndPageEMF(spool, 0));
  ASSERT_TRUE(GdiStartDocEMF(spool, &doc)) << GetLastError();
  EXPECT_FALSE(GdiStartDocEMF(spool, &doc));
  EXPECT_FALSE(GdiPlayPageEMF(spool, p1, &sheet, nullptr, nullptr));  // outside a page
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  ASSERT_TRUE(GdiStartPageEMF(spool));
  EXPECT_FALSE(GdiStartPageEMF(spool));
  EXPECT_FALSE(GdiResetDCEMF(spool, cur2));  // inside a page
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(GdiPlayPageEMF(spool, p1, &sheet, nullptr, nullptr));
  EXPECT_TRUE(GdiEndPageEMF(spool, 0));
  // Between pages the reset takes; the DC starts over without a transform.
  SetGraphicsMode(hdc, GM_ADVANCED);
  XFORM shifted{1, 0, 0, 1, 50, 60};
  SetWorldTransform(hdc, &shifted);
  ASSERT_TRUE(GdiResetDCEMF(spool, cur2)) << GetLastError();
  XFORM now{};
  SetGraphicsMode(hdc, GM_ADVANCED);
  GetWorldTransform(hdc, &now);
  EXPECT_EQ(now.eDx, 0.0f);
  EXPECT_EQ(now.eDy, 0.0f);
  EXPECT_EQ(GetDeviceCaps(hdc, PHYSICALWIDTH), 300);  // turned to landscape

  // Another file's page is not this file's.
  HANDLE other = GdiGetSpoolFileHandle(const_cast<LPWSTR>(u"Card"), nullptr, name.data());
  ASSERT_TRUE(other);
  HANDLE foreign = GdiGetPageHandle(other, 1, &type);
  ASSERT_TRUE(GdiStartPageEMF(spool));
  EXPECT_FALSE(GdiPlayPageEMF(spool, foreign, &sheet, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_TRUE(GdiDeleteSpoolFileHandle(other));

  // Deleting the handle with the document open aborts it: the replayed
  // document's job goes, the journalled job stays.
  std::vector<DWORD> before = JobIds();
  ASSERT_EQ(before.size(), 2u);
  EXPECT_TRUE(GdiDeleteSpoolFileHandle(spool));
  EXPECT_EQ(JobIds(), std::vector<DWORD>{job});
  EXPECT_FALSE(GdiGetPageCount(spool));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

  // A cancelled DC fails the calls that follow.
  spool = GdiGetSpoolFileHandle(const_cast<LPWSTR>(u"Card"), nullptr, name.data());
  ASSERT_TRUE(spool);
  hdc = GdiGetDC(spool);
  ASSERT_TRUE(GdiStartDocEMF(spool, &doc));
  ASSERT_TRUE(CancelDC(hdc));
  EXPECT_FALSE(GdiStartPageEMF(spool));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PRINT_CANCELLED));
  EXPECT_FALSE(GdiGetPageHandle(spool, 1, &type));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PRINT_CANCELLED));
  EXPECT_TRUE(GdiDeleteSpoolFileHandle(spool));
  EXPECT_EQ(JobIds(), std::vector<DWORD>{job});
}

TEST_F(SpoolApi, ASpoolFileThatIsNotOneIsRefusedWhole) {
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Card", &h, nullptr));
  DOC_INFO_1W di{const_cast<LPWSTR>(u"Bad"), nullptr, const_cast<LPWSTR>(kEmf)};
  DWORD job = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&di));
  ASSERT_NE(job, 0u);
  std::string junk(64, '\x07');
  DWORD written = 0;
  ASSERT_TRUE(WritePrinter(h, junk.data(), DWORD(junk.size()), &written));
  ASSERT_TRUE(EndDocPrinter(h));
  ClosePrinter(h);
  std::u16string name = JobName(job);
  EXPECT_FALSE(GdiGetSpoolFileHandle(const_cast<LPWSTR>(u"Card"), nullptr, name.data()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
  // Printed, it fails, with the reason in the event log.
  ASSERT_TRUE(platform::RunDespooler(true));
  auto log = platform::ReadEventLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].strings[8], platform::FromUtf8(std::to_string(ERROR_INVALID_DATA)));
}

// The sheet the test plays its placements on: the raster of a replayed
// document of one page, read back from the job the DC made.
class Placements : public SpoolApi {
 protected:
  // Four pages of the card (400 x 300), each with a solid 40 x 30 marker
  // whose place tells the page: at (20 + 80 k, 20).
  void SetUp() override {
    SpoolApi::SetUp();
    job_ = Journal({DMORIENT_PORTRAIT, DMORIENT_PORTRAIT, DMORIENT_PORTRAIT, DMORIENT_PORTRAIT},
                   [](HDC hdc, int k) { Mark(hdc, RECT{20 + 80 * k, 20, 60 + 80 * k, 50}); });
  }

  // Plays the placements onto one sheet and returns the sheet's raster.
  platform::RasterPage Sheet(const std::function<void(HANDLE spool, HDC hdc)>& place) {
    std::u16string name = JobName(job_);
    HANDLE spool = GdiGetSpoolFileHandle(const_cast<LPWSTR>(u"Card"), nullptr, name.data());
    EXPECT_TRUE(spool);
    HDC hdc = GdiGetDC(spool);
    // Outside the despooler the replay is a job of its own: a RAW one.
    DOCINFOW doc{sizeof(DOCINFOW), u"Sheet", nullptr, u"RAW", 0};
    EXPECT_TRUE(GdiStartDocEMF(spool, &doc));
    EXPECT_TRUE(GdiStartPageEMF(spool));
    SetGraphicsMode(hdc, GM_ADVANCED);
    place(spool, hdc);
    EXPECT_TRUE(GdiEndPageEMF(spool, 0));
    EXPECT_TRUE(GdiEndDocEMF(spool));
    EXPECT_TRUE(GdiDeleteSpoolFileHandle(spool));
    std::vector<DWORD> ids = JobIds();
    auto pages = Pages(JobBytes(ids.back()));
    EXPECT_EQ(pages.size(), 1u);
    return pages.empty() ? platform::RasterPage{} : pages[0];
  }

  HANDLE Page(HANDLE spool, DWORD n) {
    DWORD type = 0;
    return GdiGetPageHandle(spool, n, &type);
  }

  DWORD job_ = 0;
};

TEST_F(Placements, TwoUpCellsTurnedEachOfTheThreeWays) {
  // Two cells of 200 x 300 side by side; the page (400 x 300) is turned into
  // the cell's rotated rectangle (0, 0, 300, 200): one unit of the page is
  // 0.75 sheet pixels along its width, 2/3 along its height. A page point
  // (px, py) of the rotated rectangle lands at (py + x, -px + y) for the
  // first kind, (-px + x, -py + y) for the 180 degree turn and (-py + x,
  // px + y) for the other; the marker of page k (20 + 80k .. 60 + 80k,
  // 20 .. 50) becomes, in the rotated rectangle, (15 + 60k .. 45 + 60k,
  // 13.3 .. 33.3).
  struct Case {
    const char* name;
    XFORM (*xf)(LONG left, LONG top, LONG right, LONG bottom);
    bool turned;
    RECT expect[2];  // marker of the page in cell 0 and in cell 1
  } cases[] = {
      {"kind 1", [](LONG l, LONG, LONG, LONG b) { return XFORM{0, -1, 1, 0, FLOAT(l), FLOAT(b)}; }, true,
       {{13, 255, 33, 285}, {213, 195, 233, 225}}},
      {"kind 2", [](LONG, LONG t, LONG r, LONG) { return XFORM{0, 1, -1, 0, FLOAT(r), FLOAT(t)}; }, true,
       {{167, 15, 187, 45}, {367, 75, 387, 105}}},
      {"kind 3", [](LONG l, LONG t, LONG r, LONG b) { return XFORM{-1, 0, 0, -1, FLOAT(l + r), FLOAT(t + b)}; },
       false, {{170, 250, 190, 280}, {330, 250, 350, 280}}},
  };
  for (const Case& c : cases) {
    platform::RasterPage sheet = Sheet([&](HANDLE spool, HDC hdc) {
      for (int cell = 0; cell < 2; ++cell) {
        LONG l = 200 * cell, t = 0, r = l + 200, b = 300;
        XFORM xf = c.xf(l, t, r, b);
        SetWorldTransform(hdc, &xf);
        // Turned cells play into the rotated rectangle; the 180 degree turn
        // plays the page into its cell (0.5 x 1 of the page).
        RECT doc = c.turned ? RECT{0, 0, 300, 200} : RECT{l, t, r, b};
        RECT clip{l, t, r, b};
        EXPECT_TRUE(GdiPlayPageEMF(spool, Page(spool, DWORD(cell + 1)), &doc, nullptr, &clip));
        ModifyWorldTransform(hdc, nullptr, MWT_IDENTITY);
      }
    });
    for (int cell = 0; cell < 2; ++cell) {
      RECT area{200 * cell, 0, 200 * cell + 200, 300};
      RECT got = DarkBox(sheet, area);
      EXPECT_LE(std::abs(got.left - c.expect[cell].left) + std::abs(got.top - c.expect[cell].top) +
                    std::abs(got.right - c.expect[cell].right) + std::abs(got.bottom - c.expect[cell].bottom),
                4)
          << c.name << " cell " << cell << ": " << got << " expected " << c.expect[cell];
    }
  }
}

TEST_F(Placements, FourUpWithBordersAndClipsAndAPosterTile) {
  // 4-up upright: cells of 200 x 150; each page shrinks to half; borders 10
  // pixels inside each cell in the pen selected at the call; the first
  // cell's clip ends at x = 20, inside its page's marker (10 .. 30).
  platform::RasterPage sheet = Sheet([&](HANDLE spool, HDC hdc) {
    HPEN pen = CreatePen(PS_SOLID, 5, RGB(0, 0, 0));  // the border stays one pixel wide
    HGDIOBJ old = SelectObject(hdc, pen);
    for (int cell = 0; cell < 4; ++cell) {
      LONG l = 200 * (cell % 2), t = 150 * (cell / 2);
      RECT doc{l, t, l + 200, t + 150};
      RECT border{l + 10, t + 10, l + 190, t + 140};
      RECT clip{l, t, cell == 0 ? l + 20 : l + 200, t + 150};
      EXPECT_TRUE(GdiPlayPageEMF(spool, Page(spool, DWORD(cell + 1)), &doc, &border, &clip));
    }
    SelectObject(hdc, old);
    DeleteObject(pen);
  });
  // Page k's marker (20 + 80k .. 60 + 80k, 20 .. 50) at half size in its cell.
  for (int cell = 1; cell < 4; ++cell) {
    LONG l = 200 * (cell % 2), t = 150 * (cell / 2);
    RECT got = DarkBox(sheet, RECT{l + 11, t + 11, l + 189, t + 139});
    RECT want{l + 10 + 40 * cell, t + 11, l + 30 + 40 * cell, t + 25};  // its top row is under the border
    EXPECT_EQ(got, want) << "cell " << cell;
  }
  // The first page's marker is cut at its clip; the border, drawn after the
  // page in sheet pixels, is not the page's and is not cut.
  EXPECT_EQ(DarkBox(sheet, RECT{11, 11, 189, 139}), (RECT{11, 11, 20, 25}));
  EXPECT_TRUE(Dark(sheet, 150, 10));
  // Borders: one pixel, on the rectangle's edges.
  for (int cell = 0; cell < 4; ++cell) {
    LONG l = 200 * (cell % 2), t = 150 * (cell / 2);
    EXPECT_TRUE(Dark(sheet, l + 170, t + 10)) << cell;
    EXPECT_FALSE(Dark(sheet, l + 170, t + 11)) << cell;
    EXPECT_FALSE(Dark(sheet, l + 170, t + 9)) << cell;
    EXPECT_TRUE(Dark(sheet, l + 10, t + 75)) << cell;
    EXPECT_FALSE(Dark(sheet, l + 11, t + 75)) << cell;
  }

  // A poster tile: page 1 at twice its size, the sheet showing its top-left
  // quarter; the clip keeps the tile off the sheet's right half.
  sheet = Sheet([&](HANDLE spool, HDC) {
    RECT doc{0, 0, 800, 600};
    RECT clip{0, 0, 200, 300};
    EXPECT_TRUE(GdiPlayPageEMF(spool, Page(spool, 1), &doc, nullptr, &clip));
  });
  EXPECT_EQ(DarkBox(sheet, RECT{0, 0, 400, 300}), (RECT{40, 40, 120, 100}));
  sheet = Sheet([&](HANDLE spool, HDC) {
    RECT doc{-400, 0, 400, 600};  // the tile right of it: page 4's marker at 260 .. 300 -> 120 .. 200
    RECT clip{0, 0, 150, 300};
    EXPECT_TRUE(GdiPlayPageEMF(spool, Page(spool, 4), &doc, nullptr, &clip));
  });
  EXPECT_EQ(DarkBox(sheet, RECT{0, 0, 400, 300}), (RECT{120, 40, 150, 100}));
}

TEST_F(SpoolApi, WinprintPrintsAnEmfJobWithCopiesAndAChangeOfOrientation) {
  setenv("TOV_SPOOLER", "inproc", 1);
  // Page 1 portrait with its marker top left, page 2 landscape with its
  // marker further right; two copies.
  DWORD job = Journal({DMORIENT_PORTRAIT, DMORIENT_LANDSCAPE},
                      [](HDC hdc, int k) { Mark(hdc, RECT{20 + 100 * k, 20, 60 + 100 * k, 50}); }, 2);
  platform::WaitDespoolerIdle();
  EXPECT_TRUE(JobIds().empty()) << "the job printed and left the queue";
  auto pages = Pages(ReadAll(platform::CapturedPortOutput(u"LPT2:", job)));
  ASSERT_EQ(pages.size(), 4u);
  for (int copy = 0; copy < 2; ++copy) {
    const auto& portrait = pages[2 * copy];
    const auto& landscape = pages[2 * copy + 1];
    EXPECT_EQ(portrait.width, 400);
    EXPECT_EQ(portrait.height, 300);
    EXPECT_EQ(landscape.width, 300);
    EXPECT_EQ(landscape.height, 400);
    EXPECT_EQ(DarkBox(portrait, RECT{0, 0, 400, 300}), (RECT{20, 20, 60, 50})) << copy;
    EXPECT_EQ(DarkBox(landscape, RECT{0, 0, 300, 400}), (RECT{120, 20, 160, 50})) << copy;
  }
}

}  // namespace

}  // namespace gdi_spool_api_test
