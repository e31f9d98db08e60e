// Every common job as it comes out of the printer. Each case sets up a
// queue of one of the package's models, makes one choice on the document
// sheet or the command line, prints once through the whole stack and reads
// the job back twice: with the project's reader (the page attributes a
// device goes by) and rendered by an independent PCL XL interpreter, on
// whose pages it checks what a person sees: how many sheet sides, each page
// whole on its sheet and right side up, each cell or poster tile in its
// place, the page number each side shows, no interpreter error.
//
// The interpreter does not know the family's PNG stream form, so the queues
// print from a copy of the package whose description files send pictures in
// the mask form; the stream form is checked with the reader alone.
#include <gtest/gtest.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "host_fixture.h"
#include "job_render.h"
#include "test_root.h"
#include "platform/unidrv_host.h"
#include "win32/devmode.h"

namespace printed_jobs {
namespace {

constexpr const char* kOffice = "TOV Office 4600 Color";  // the colour office model
constexpr const char* kFinisher = "TOV Office 7200 MFP";  // the model that staples and punches
constexpr const char* kSmallOffice = "TOV Office 3300 Color";  // the colour model of the simplified sheet

// The test page's own marks (host/cmd_print.cpp): its frame lies half an
// inch inside the page, and the page is the printable area, which starts
// a sixth of an inch inside the sheet; a solid quarter-inch block stands in
// the page's top left corner, and below it one bar for each page number, a
// tenth of an inch apart. Measured on the sheet.
constexpr double kPrintableOrigin = 1.0 / 6;
constexpr double kFrame = kPrintableOrigin + 0.5, kMark = 0.25, kBarsFrom = kFrame + 1.0 / 3, kBarPitch = 0.1;

// The family's package as it ships, its pictures sent in the mask form.
std::string MaskPackage(const std::string& folder) {
  if (tovtest::WritePlainPackage(folder).empty()) return {};
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".gpd") continue;
    std::string text = tovtest::ReadFileBytes(entry.path().string());
    text = std::regex_replace(text, std::regex("\\*PNGTransparency: \"device\""), "*PNGTransparency: \"mask\"");
    std::ofstream(entry.path(), std::ios::binary | std::ios::trunc) << text;
  }
  return folder;
}

// What a person looks at on each side.
enum class Look {
  Upright,    // one portrait page, upright
  Turned,     // one landscape page: turned a quarter, its top on the sheet's left
  Cells,      // `grid` pages on a side, each whole and in its cell
  Poster,     // one page enlarged over grid x grid sheets
  Any,        // only rendered without error
};

struct JobCase {
  const char* name;
  const char* model;   // the queue's model
  const char* sheet;   // the person's actions on the document sheet, or null
  const char* print;   // the print command's options after the queue's name
  int sides;           // sheet sides the job comes out on
  Look look = Look::Upright;
  int orientation = -1;  // every page's Orientation; -1 unchecked
  int duplexMode = -1;   // every page's DuplexPageMode; -1 unchecked
  int grid = 1;          // pages a side (cells) or tiles a row (poster)
  // The page number each side shows, in order (upright sides), or each
  // cell of the one side in reading order; empty when unchecked. A 0 is a
  // blank side.
  std::vector<int> numbers = {};
  const char* pjl = nullptr;   // lines the job's PJL header holds
  const char* pjl2 = nullptr;
  size_t texts = 0;            // Text operators each side draws at least
  int dpi = 30;
  // The sheet's settings printed at the device's 300 dots per inch (the
  // public DEVMODE's print quality) to keep a job of many sheets short.
  bool draft = false;
  // The pages are landscape ones: they stand upright in the cells of two and
  // six a side and turned in the others.
  bool landscape = false;
};

// The DEVMODE file at `path` asking for 300 x 300 dots per inch.
void AskForDraftResolution(const std::string& path) {
  std::string dm = tovtest::ReadFileBytes(path);
  ASSERT_GE(dm.size(), 98u);
  auto put16 = [&](size_t at, int v) { dm[at] = char(v & 0xFF), dm[at + 1] = char((v >> 8) & 0xFF); };
  put16(offsetof(DEVMODEW, dmPrintQuality), 300);
  put16(offsetof(DEVMODEW, dmYResolution), 300);
  DWORD fields = 0;
  std::memcpy(&fields, dm.data() + offsetof(DEVMODEW, dmFields), sizeof fields);
  fields |= DM_PRINTQUALITY | DM_YRESOLUTION;
  std::memcpy(dm.data() + offsetof(DEVMODEW, dmFields), &fields, sizeof fields);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << dm;
}

void PrintTo(const JobCase& c, std::ostream* os) { *os << c.name; }

// Dark runs along the column x from y0 to y1 (pixels): the bars of a page number.
int Bars(const tovtest::Png& png, int x, int y0, int y1) {
  int runs = 0;
  bool dark = false;
  for (int y = std::max(0, y0); y < std::min(png.height, y1); ++y) {
    const bool d = tovtest::IsDark(png, x, y);
    if (d && !dark) ++runs;
    dark = d;
  }
  return runs;
}

class JobsAsPrinted : public ::testing::TestWithParam<JobCase> {
 protected:
  void SetUp() override {
    TOV_SKIP_WITHOUT_PCLXL_INTERPRETER();
    host_ = tovtest::HostCommand(root_.path());
    const std::string package = MaskPackage(root_.path() + "/package");
    ASSERT_FALSE(package.empty());
    ASSERT_EQ(tovtest::RunShell(host_ + "driver install --from '" + package + "' >/dev/null 2>&1"), 0);
    ASSERT_EQ(tovtest::RunShell(host_ + "printer add Q --driver \"" + GetParam().model +
                                "\" --port LPT1: --print-processor tovproc >/dev/null 2>&1"),
              0);
  }

  // The person's actions on the document sheet, then OK: the DEVMODE file.
  std::string Sheet(const std::string& actions) {
    const std::string script = root_.path() + "/sheet.ui", devmode = root_.path() + "/sheet.dm";
    std::ofstream(script) << "sheet caption~\"Q\" : " << actions << (actions.empty() ? "" : "; ") << "click IDOK\n";
    const std::string out = root_.path() + "/sheet.txt";
    EXPECT_EQ(tovtest::RunShell(host_ + "properties --dump Q --ui-script '" + script + "' --devmode-out '" + devmode +
                                "' >'" + out + "' 2>&1"),
              0)
        << tovtest::ReadFileBytes(out);
    return devmode;
  }

  tovtest::TempRoot root_;
  std::string host_;
};

// The page whole on its sheet: ink from the frame on every side, nothing
// cut at an edge.
void ExpectWhole(const tovtest::RenderedPage& side, const tovtest::Box& ink, const std::string& what) {
  const double left = side.Inch(ink.left), top = side.Inch(ink.top);
  const double right = side.WidthInches() - side.Inch(ink.right), bottom = side.HeightInches() - side.Inch(ink.bottom);
  for (double margin : {left, top, right, bottom}) {
    EXPECT_GT(margin, kFrame - 0.2) << what << ": the page is cut or shifted (margins " << left << ", " << top << ", "
                                    << right << ", " << bottom << " in)";
    EXPECT_LT(margin, kFrame + 0.2) << what << ": the frame is missing on a side (margins " << left << ", " << top
                                    << ", " << right << ", " << bottom << " in)";
  }
}

TEST_P(JobsAsPrinted, PrintsAsAPersonExpects) {
  const JobCase& c = GetParam();
  std::string options = c.print;
  if (c.sheet) {
    const std::string devmode = Sheet(c.sheet);
    if (c.draft) {
      ASSERT_NO_FATAL_FAILURE(AskForDraftResolution(devmode));
    }
    options += " --devmode '" + devmode + "'";
  }
  const std::string out = root_.path() + "/print.txt";
  ASSERT_EQ(tovtest::RunShell(host_ + "print Q " + options + " >'" + out + "' 2>&1"), 0) << tovtest::ReadFileBytes(out);
  const std::string job = tovtest::PortJob(root_.path(), "LPT1_");
  ASSERT_FALSE(job.empty());

  // The project's reader: what the device is told of each side.
  std::string error;
  const auto parts = tovtest::SplitJob(job, &error);
  ASSERT_TRUE(parts) << error;
  const auto pjl = tovtest::PjlLines(parts->header);
  for (const char* line : {c.pjl, c.pjl2}) {
    if (line) {
      EXPECT_NE(std::find(pjl.begin(), pjl.end(), line), pjl.end()) << "the job's PJL lacks " << line;
    }
  }
  const auto stream = tovtest::ParseJobPclxl(job, &error);
  ASSERT_TRUE(stream) << error;
  std::vector<const pclxltest::Operator*> pages;
  std::vector<size_t> texts;
  for (const pclxltest::Operator& op : stream->operators) {
    if (op.id == 0x43) pages.push_back(&op), texts.push_back(0);
    if (op.id == 0xA8 && !texts.empty()) ++texts.back();
  }
  ASSERT_EQ(pages.size(), size_t(c.sides));
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE("side " + std::to_string(i + 1));
    // The paper as it lies in the tray: the page's orientation turns it.
    const pclxltest::Attribute* size = pages[i]->Find(0x2F);
    ASSERT_TRUE(size && size->value.ints.size() == 2);
    EXPECT_LT(size->value.ints[0], size->value.ints[1]) << "a turned paper size";
    if (c.orientation >= 0) {
      const pclxltest::Attribute* o = pages[i]->Find(0x28);
      ASSERT_TRUE(o);
      EXPECT_EQ(o->value.ints.at(0), c.orientation);
    }
    if (c.duplexMode >= 0) {
      const pclxltest::Attribute* d = pages[i]->Find(0x35);
      ASSERT_TRUE(d) << "no DuplexPageMode";
      EXPECT_EQ(d->value.ints.at(0), c.duplexMode);
    }
    EXPECT_GE(texts[i], c.texts);
  }

  // The interpreter: what the person sees.
  const auto rendered = tovtest::RenderJobBytes(job, c.dpi, root_.path() + "/rendered", &error);
  ASSERT_TRUE(rendered) << error;
  EXPECT_FALSE(rendered->error) << rendered->messages;
  ASSERT_EQ(rendered->pages.size(), size_t(c.sides)) << rendered->messages;
  for (size_t i = 0; i < rendered->pages.size(); ++i) {
    SCOPED_TRACE("side " + std::to_string(i + 1));
    const tovtest::RenderedPage& side = rendered->pages[i];
    const tovtest::Png& png = side.png;
    const double w = side.WidthInches(), h = side.HeightInches();
    // A portrait sheet of the paper the page names.
    const pclxltest::Attribute* size = pages[i]->Find(0x2F);
    EXPECT_NEAR(w, size->value.ints[0] / 254.0, 0.1);
    EXPECT_NEAR(h, size->value.ints[1] / 254.0, 0.1);
    // The page number the side shows (the numbers of a side of cells are
    // its cells').
    const int expected = c.look != Look::Cells && i < c.numbers.size() ? c.numbers[i] : -1;
    const tovtest::Box ink = tovtest::DarkBox(png, side.Whole());
    if (expected == 0) {
      EXPECT_TRUE(ink.Empty()) << "a blank side carries ink";
      continue;
    }
    // A poster's tiles inside the page's blank middle carry nothing.
    if (c.look == Look::Poster && i > 0) continue;
    ASSERT_FALSE(ink.Empty()) << "a blank side";
    switch (c.look) {
      case Look::Upright: {
        ExpectWhole(side, ink, "upright page");
        // The mark in the top left corner: right side up.
        EXPECT_GT(tovtest::DarkFraction(png, side.Inches(kFrame, kFrame, kFrame + kMark, kFrame + kMark)), 0.6)
            << "no mark in the page's top left corner: upside down or turned";
        if (expected > 0) {
          EXPECT_EQ(Bars(png, int((kFrame + 0.06) * side.dpi), int((kBarsFrom - 0.03) * side.dpi),
                         int((kBarsFrom + 20 * kBarPitch) * side.dpi)),
                    expected);
        }
        break;
      }
      case Look::Turned: {
        ExpectWhole(side, ink, "landscape page");
        // Turned a quarter: the page's top left corner at the sheet's
        // bottom left, read with the sheet turned a quarter clockwise.
        EXPECT_GT(tovtest::DarkFraction(png, side.Inches(kFrame, h - kFrame - kMark, kFrame + kMark, h - kFrame)), 0.6)
            << "no mark in the sheet's bottom left corner";
        EXPECT_LT(tovtest::DarkFraction(png, side.Inches(kFrame, kFrame, kFrame + kMark, kFrame + kMark)), 0.3)
            << "the portrait corner holds the mark: the page is not turned";
        break;
      }
      case Look::Cells: {
        // The cells: a grid of upright pages (4, 9, 16) or of turned ones
        // (2 and 6, whose portrait pages stand across a portrait sheet);
        // landscape pages the other way round.
        const bool turned = (c.grid == 2 || c.grid == 6) != c.landscape;
        const int rows = c.grid == 2 ? 2 : c.grid == 6 ? 3 : int(std::lround(std::sqrt(c.grid)));
        const int cols = c.grid / rows;
        // A page two a side is a half-size sheet, six a side a quarter-size one
        // (its long side across the sheet's half).
        const double scale = c.grid == 2 ? 1 / std::sqrt(2.0) : c.grid == 6 ? 1 / (2 * std::sqrt(2.0)) : 1.0 / rows;
        std::vector<int> seen;
        for (int r = 0; r < rows; ++r)
          for (int k = 0; k < cols; ++k) {
            SCOPED_TRACE("cell row " + std::to_string(r + 1) + " column " + std::to_string(k + 1));
            const tovtest::Box cell = side.Part(double(k) / cols, double(r) / rows, double(k + 1) / cols,
                                                double(r + 1) / rows);
            const tovtest::Box cellInk = tovtest::DarkBox(png, cell);
            ASSERT_FALSE(cellInk.Empty()) << "an empty cell";
            // The cell's page holds its mark in its top left corner, on
            // the sheet's bottom left where the page is turned.
            const int m = std::max(1, int(kMark * scale * side.dpi * 0.7));
            const tovtest::Box corner = turned ? tovtest::Box{cellInk.left, cellInk.bottom - m, cellInk.left + m,
                                                              cellInk.bottom}
                                               : tovtest::Box{cellInk.left, cellInk.top, cellInk.left + m,
                                                              cellInk.top + m};
            EXPECT_GT(tovtest::DarkFraction(png, corner), 0.6) << "the cell's page is not upright in its place";
            if (!turned)
              seen.push_back(Bars(png, cellInk.left + std::max(1, int(0.06 * scale * side.dpi)),
                                  cellInk.top + int((kBarsFrom - kFrame - 0.03) * scale * side.dpi),
                                  cellInk.top + int((kBarsFrom - kFrame + 20 * kBarPitch) * scale * side.dpi)));
          }
        // The numbers of one side, or of each side in turn.
        if (c.numbers.size() == size_t(c.grid) * c.sides) {
          const auto from = c.numbers.begin() + std::ptrdiff_t(i * c.grid);
          EXPECT_EQ(seen, std::vector<int>(from, from + c.grid)) << "the cells' pages in reading order";
        } else if (!c.numbers.empty()) {
          EXPECT_EQ(seen, c.numbers) << "the cells' pages in reading order";
        }
        break;
      }
      case Look::Poster: {
        // The first tile holds the page's top left corner, its mark
        // enlarged as much as the page. A hairline along the tile's edges
        // is the line to cut along; the page's part lies inside it, its
        // corner in the tile's top left quarter.
        if (i == 0) {
          const tovtest::Box held = tovtest::DarkBox(
              png, tovtest::Box{ink.left + 2, ink.top + 2, (ink.left + ink.right) / 2, (ink.top + ink.bottom) / 2});
          ASSERT_FALSE(held.Empty()) << "nothing inside the tile's edges";
          const int m = int(kMark * c.grid * side.dpi * 0.7);
          EXPECT_GT(tovtest::DarkFraction(png, tovtest::Box{held.left, held.top, held.left + m, held.top + m}), 0.6)
              << "the first tile does not start with the page's enlarged corner";
        }
        break;
      }
      case Look::Any:
        break;
    }
  }
}

// Two-sided on the models' duplex unit (installed by default on both).
constexpr const char* kBothSides = "page \"Finishing\"; click 264";

INSTANTIATE_TEST_SUITE_P(
    Office, JobsAsPrinted,
    ::testing::Values(
        JobCase{.name = "TestPageDirect", .model = kOffice, .sheet = nullptr, .print = "--test-page", .sides = 1,
                .orientation = 0, .numbers = {1}, .dpi = 50},
        JobCase{.name = "TestPageEmf", .model = kOffice, .sheet = nullptr, .print = "--test-page --emf", .sides = 1,
                .orientation = 0, .numbers = {1}, .dpi = 50},
        // The sheet opened and closed untouched: the quick set it applies on
        // opening keeps one page a side.
        JobCase{.name = "TestPageFromTheUntouchedSheet", .model = kOffice, .sheet = "", .print = "--test-page --emf",
                .sides = 1, .orientation = 0, .numbers = {1}, .dpi = 50},
        JobCase{.name = "TestPageFromTheUntouchedSheetOfTheSmallOffice", .model = kSmallOffice, .sheet = "",
                .print = "--test-page --emf", .sides = 1, .orientation = 0, .numbers = {1}, .dpi = 50},
        JobCase{.name = "TestPageFromTheUntouchedSheetOfTheFinisher", .model = kFinisher, .sheet = "",
                .print = "--test-page --emf", .sides = 1, .orientation = 0, .numbers = {1}, .dpi = 50},
        // Landscape: the paper as it lies, turned once by the orientation.
        JobCase{.name = "LandscapeDirect", .model = kOffice, .sheet = nullptr,
                .print = "--test-page --orientation landscape", .sides = 1, .look = Look::Turned, .orientation = 1},
        JobCase{.name = "LandscapeEmf", .model = kOffice, .sheet = nullptr,
                .print = "--test-page --emf --orientation landscape", .sides = 1, .look = Look::Turned,
                .orientation = 1},
        JobCase{.name = "LandscapeFromTheSheet", .model = kOffice, .sheet = "page \"Finishing\"; click 538",
                .print = "--test-page --emf", .sides = 1, .look = Look::Turned, .orientation = 1},
        JobCase{.name = "LandscapeOnTheFinisher", .model = kFinisher, .sheet = nullptr,
                .print = "--test-page --emf --orientation landscape", .sides = 1, .look = Look::Turned,
                .orientation = 1},
        // Pages per sheet from the command line, as the Finishing page sets them.
        JobCase{.name = "TwoUp", .model = kOffice, .sheet = nullptr, .print = "--test-page --emf --pages 2 --nup 2",
                .sides = 1, .look = Look::Cells, .grid = 2},
        JobCase{.name = "FourUp", .model = kOffice, .sheet = nullptr, .print = "--test-page --emf --pages 4 --nup 4",
                .sides = 1, .look = Look::Cells, .grid = 4, .numbers = {1, 2, 3, 4}, .dpi = 100},
        JobCase{.name = "SixUp", .model = kOffice, .sheet = nullptr, .print = "--test-page --emf --pages 6 --nup 6",
                .sides = 1, .look = Look::Cells, .grid = 6, .dpi = 60},
        JobCase{.name = "NineUp", .model = kOffice, .sheet = nullptr, .print = "--test-page --emf --pages 9 --nup 9",
                .sides = 1, .look = Look::Cells, .grid = 9, .dpi = 60},
        JobCase{.name = "SixteenUp", .model = kOffice, .sheet = nullptr,
                .print = "--test-page --emf --pages 16 --nup 16", .sides = 1, .look = Look::Cells, .grid = 16,
                .dpi = 80},
        JobCase{.name = "FourUpFromTheSheet", .model = kFinisher,
                .sheet = "page \"Finishing\"; select 390 \"4 pages per sheet\"", .print = "--test-page --emf --pages 4",
                .sides = 1, .look = Look::Cells, .grid = 4, .numbers = {1, 2, 3, 4}, .dpi = 100},
        // A watermark on every cell, the command line's as the sheet's.
        JobCase{.name = "FourUpWithAWatermark", .model = kOffice, .sheet = nullptr,
                .print = "--test-page --emf --pages 4 --nup 4 --watermark CONFIDENTIAL", .sides = 1,
                .look = Look::Cells, .grid = 4, .texts = 4, .dpi = 60},
        JobCase{.name = "FourUpFromTheSheetWithAWatermark", .model = kOffice,
                .sheet = "page \"Finishing\"; select 390 \"4 pages per sheet\"",
                .print = "--test-page --emf --pages 4 --watermark CONFIDENTIAL", .sides = 1, .look = Look::Cells,
                .grid = 4, .texts = 4, .dpi = 60},
        // A booklet of four pages: one sheet folded across its middle, so
        // its back turns on the sheet's short edge.
        JobCase{.name = "Booklet", .model = kOffice, .sheet = "page \"Finishing\"; click 264; select 389 \"Left binding\"",
                .print = "--test-page --pages 4", .sides = 2, .look = Look::Cells, .orientation = 0, .duplexMode = 0,
                .grid = 2},
        JobCase{.name = "BookletOnTheFinisher", .model = kFinisher,
                .sheet = "page \"Finishing\"; click 264; select 389 \"Left binding\"", .print = "--test-page --pages 4",
                .sides = 2, .look = Look::Cells, .orientation = 0, .duplexMode = 0, .grid = 2},
        // Landscape pages stand one above the other in a landscape frame:
        // the sheet still turns on its short edge, the frame's side, so
        // page 2 backs page 1 and not page 3.
        // Its pages read upright, the first at the foot of the outer side,
        // the second backing it.
        JobCase{.name = "BookletOfLandscapePages", .model = kOffice,
                .sheet = "page \"Finishing\"; click 264; select 389 \"Left binding\"; click 538",
                .print = "--test-page --pages 4", .sides = 2, .look = Look::Cells, .orientation = 3, .duplexMode = 1,
                .grid = 2, .numbers = {4, 1, 2, 3}, .dpi = 60, .landscape = true},
        // Landscape pages two and six a side stand upright, one below the
        // other, in reading order; four a side turn as a landscape page does.
        JobCase{.name = "LandscapeTwoUpDirect", .model = kOffice, .sheet = nullptr,
                .print = "--test-page --orientation landscape --pages 2 --nup 2", .sides = 1, .look = Look::Cells,
                .grid = 2, .numbers = {1, 2}, .dpi = 60, .landscape = true},
        JobCase{.name = "LandscapeTwoUpEmf", .model = kOffice, .sheet = nullptr,
                .print = "--test-page --emf --orientation landscape --pages 2 --nup 2", .sides = 1,
                .look = Look::Cells, .grid = 2, .numbers = {1, 2}, .dpi = 60, .landscape = true},
        JobCase{.name = "LandscapeSixUpEmf", .model = kOffice, .sheet = nullptr,
                .print = "--test-page --emf --orientation landscape --pages 6 --nup 6", .sides = 1,
                .look = Look::Cells, .grid = 6, .numbers = {1, 2, 3, 4, 5, 6}, .dpi = 150, .landscape = true},
        JobCase{.name = "LandscapeFourUpEmf", .model = kOffice, .sheet = nullptr,
                .print = "--test-page --emf --orientation landscape --pages 4 --nup 4", .sides = 1,
                .look = Look::Cells, .grid = 4, .dpi = 60, .landscape = true},
        JobCase{.name = "LandscapeTwoUpOnTheSmallOffice", .model = kSmallOffice, .sheet = nullptr,
                .print = "--test-page --orientation landscape --pages 2 --nup 2", .sides = 1, .look = Look::Cells,
                .grid = 2, .numbers = {1, 2}, .dpi = 60, .landscape = true},
        JobCase{.name = "LandscapeTwoUpTwoSided", .model = kOffice, .sheet = kBothSides,
                .print = "--test-page --emf --orientation landscape --pages 4 --nup 2", .sides = 2,
                .look = Look::Cells, .grid = 2, .numbers = {1, 2, 3, 4}, .dpi = 60, .landscape = true},
        // Posters of 2 x 2 to 5 x 5 tiles, each tile a whole sheet (at
        // 300 dots per inch to keep the suite short).
        JobCase{.name = "Poster2x2", .model = kOffice, .sheet = "page \"Finishing\"; select 390 \"Poster 2 x 2\"",
                .print = "--test-page", .sides = 4, .look = Look::Poster, .grid = 2, .dpi = 20, .draft = true},
        JobCase{.name = "Poster3x3", .model = kOffice, .sheet = "page \"Finishing\"; select 390 \"Poster 3 x 3\"",
                .print = "--test-page", .sides = 9, .look = Look::Poster, .grid = 3, .dpi = 20, .draft = true},
        JobCase{.name = "Poster4x4", .model = kOffice, .sheet = "page \"Finishing\"; select 390 \"Poster 4 x 4\"",
                .print = "--test-page", .sides = 16, .look = Look::Poster, .grid = 4, .dpi = 20, .draft = true},
        JobCase{.name = "Poster5x5", .model = kOffice, .sheet = "page \"Finishing\"; select 390 \"Poster 5 x 5\"",
                .print = "--test-page", .sides = 25, .look = Look::Poster, .grid = 5, .dpi = 20, .draft = true},
        // Two-sided: long edge binds portrait pages vertically, short edge
        // horizontally; three pages leave the fourth side blank.
        JobCase{.name = "TwoSidedFromTheSheet", .model = kOffice, .sheet = kBothSides, .print = "--test-page --pages 3",
                .sides = 4, .orientation = 0, .duplexMode = 1, .numbers = {1, 2, 3, 0}, .dpi = 50},
        JobCase{.name = "TwoSidedFlippedFromTheSheet", .model = kOffice, .sheet = "page \"Finishing\"; click 264; click 269",
                .print = "--test-page --pages 3", .sides = 4, .orientation = 0, .duplexMode = 0,
                .numbers = {1, 2, 3, 0}, .dpi = 50},
        JobCase{.name = "LongEdgeFromTheCommandLine", .model = kOffice, .sheet = nullptr,
                .print = "--test-page --pages 3 --duplex long", .sides = 4, .orientation = 0, .duplexMode = 1,
                .numbers = {1, 2, 3, 0}, .dpi = 50},
        JobCase{.name = "ShortEdgeFromTheCommandLine", .model = kOffice, .sheet = nullptr,
                .print = "--test-page --pages 3 --duplex short", .sides = 4, .orientation = 0, .duplexMode = 0,
                .numbers = {1, 2, 3, 0}, .dpi = 50},
        JobCase{.name = "LongEdgeOnTheFinisher", .model = kFinisher, .sheet = nullptr,
                .print = "--test-page --emf --pages 2 --duplex long", .sides = 2, .orientation = 0, .duplexMode = 1,
                .numbers = {1, 2}, .dpi = 50},
        // Two pages a side on both sides: the sheet's pages flip over like
        // a book's, whether the Finishing page or --nup chose the two pages.
        JobCase{.name = "TwoUpTwoSidedFromTheSheet", .model = kOffice,
                .sheet = "page \"Finishing\"; click 264; select 390 \"2 pages per sheet\"",
                .print = "--test-page --emf --pages 4", .sides = 2, .look = Look::Cells, .duplexMode = 0, .grid = 2},
        JobCase{.name = "TwoUpTwoSidedFromTheCommandLine", .model = kOffice, .sheet = kBothSides,
                .print = "--test-page --emf --pages 4 --nup 2", .sides = 2, .look = Look::Cells, .duplexMode = 0,
                .grid = 2},
        // Copies, collated and not.
        JobCase{.name = "CollatedCopies", .model = kOffice, .sheet = nullptr,
                .print = "--test-page --emf --pages 2 --copies 3 --collate", .sides = 6,
                .numbers = {1, 2, 1, 2, 1, 2}, .dpi = 50},
        JobCase{.name = "UncollatedCopies", .model = kOffice, .sheet = nullptr,
                .print = "--test-page --emf --pages 2 --copies 3", .sides = 6, .numbers = {1, 1, 1, 2, 2, 2},
                .dpi = 50},
        // Toner saving, a PIN-stored job, stapling and punching.
        // The EconoMode box shows on the model that offers economode beside
        // its quality groups; the colour office model has it among them.
        JobCase{.name = "Economode", .model = kFinisher, .sheet = "page \"Paper/Quality\"; click 384",
                .print = "--test-page", .sides = 1, .pjl = "@PJL SET ECONOMODE=ON"},
        JobCase{.name = "StoredWithAPin", .model = kOffice,
                .sheet = "page \"Job Storage\"; click 323; select 2006 \"PIN to Print\"; type 336 \"1234\"",
                .print = "--test-page", .sides = 1, .pjl = "@PJL SET HOLDKEY=\"1234\"",
                // The first stored job of a user takes the counter's first number.
                .pjl2 = "@PJL SET JOBNAME=\"Test page1\""},
        JobCase{.name = "StapledAndPunched", .model = kFinisher,
                .sheet = "page \"Output\"; select 445 \"One staple, left\"; select 518 \"Two holes, left edge\"",
                .print = "--test-page --emf --pages 2 --copies 2 --collate", .sides = 4, .numbers = {1, 2, 1, 2},
                .pjl = "@PJL SET PROCESSINGTYPE=\"STAPLING\"", .pjl2 = "@PJL SET PROCESSINGTYPE=\"PUNCH\"", .dpi = 50}),
    [](const ::testing::TestParamInfo<JobCase>& info) { return std::string(info.param.name); });


// Jobs of one kind each: a plain-text file, a file sent as it is, and a
// two-sided job a queue cannot print.
class OtherJobsAsPrinted : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = tovtest::HostCommand(root_.path());
    const std::string package = MaskPackage(root_.path() + "/package");
    ASSERT_FALSE(package.empty());
    ASSERT_EQ(tovtest::RunShell(host_ + "driver install --from '" + package + "' >/dev/null 2>&1"), 0);
  }
  void Queue(const std::string& name, const std::string& model, const std::string& port) {
    ASSERT_EQ(tovtest::RunShell(host_ + "printer add " + name + " --driver \"" + model + "\" --port " + port +
                                " --print-processor tovproc >/dev/null 2>&1"),
              0);
  }
  // Runs `print ARGS`; its exit status, its output in *out.
  int Print(const std::string& args, std::string* out) {
    const std::string file = root_.path() + "/print.txt";
    const int rc = tovtest::RunShell(host_ + "print " + args + " >'" + file + "' 2>&1");
    *out = tovtest::ReadFileBytes(file);
    return rc;
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = root_.path() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  void ExpectReadableText(const std::string& processor);
  // The one sheet side the job at LPT1: came out on, rendered at `dpi` into `folder`.
  void RenderTheOneSide(int dpi, const std::string& folder, tovtest::RenderedPage* side) {
    std::string error;
    const auto rendered = tovtest::RenderJobBytes(tovtest::PortJob(root_.path(), "LPT1_"), dpi, folder, &error);
    ASSERT_TRUE(rendered) << error;
    EXPECT_FALSE(rendered->error) << rendered->messages;
    ASSERT_EQ(rendered->pages.size(), 1u);
    *side = rendered->pages[0];
  }
  tovtest::TempRoot root_;
  std::string host_;
};

// A plain-text file prints in type a person reads, every line inside the
// page, from the top down.
// The system's own print processor takes text files as well.
TEST_F(OtherJobsAsPrinted, TextFilesPrintInReadableType) {
  TOV_SKIP_WITHOUT_PCLXL_INTERPRETER();
  for (const char* processor : {"tovproc", "winprint"}) {
    SCOPED_TRACE(processor);
    ExpectReadableText(processor);
  }
}

void OtherJobsAsPrinted::ExpectReadableText(const std::string& processor) {
  const std::string queue = "T" + processor;
  ASSERT_EQ(tovtest::RunShell(host_ + "printer add " + queue + " --driver \"" + kOffice +
                              "\" --port LPT1: --print-processor " + processor + " >/dev/null 2>&1"),
            0);
  std::string text, out;
  for (int n = 1; n <= 20; ++n) text += "Line " + std::to_string(n) + " of a plain text job, printed as it stands.\r\n";
  std::filesystem::remove_all(std::filesystem::path(root_.path()) / "ports" / "LPT1_");
  ASSERT_EQ(Print(queue + " --text '" + Write("t.txt", text) + "'", &out), 0) << out;
  std::string error;
  const std::string job = tovtest::PortJob(root_.path(), "LPT1_");
  const auto rendered = tovtest::RenderJobBytes(job, 100, root_.path() + "/r" + processor, &error);
  ASSERT_TRUE(rendered) << error;
  EXPECT_FALSE(rendered->error) << rendered->messages;
  ASSERT_EQ(rendered->pages.size(), 1u);
  const tovtest::RenderedPage& page = rendered->pages[0];
  const tovtest::Box ink = tovtest::DarkBox(page.png, page.Whole());
  ASSERT_FALSE(ink.Empty());
  // Twenty rows of type, one below the other.
  std::vector<int> rows;
  bool inRow = false;
  for (int y = ink.top; y < ink.bottom; ++y) {
    bool dark = false;
    for (int x = ink.left; x < ink.right && !dark; ++x) dark = tovtest::IsDark(page.png, x, y);
    if (dark && !inRow) rows.push_back(y);
    inRow = dark;
  }
  ASSERT_EQ(rows.size(), 20u);
  // Lines 9 to 16 points apart (10-12 point type), the text block
  // inside the sheet.
  const double pitch = page.Inch(rows.back() - rows.front()) / 19 * 72;
  EXPECT_GT(pitch, 9);
  EXPECT_LT(pitch, 16);
  EXPECT_LT(page.Inch(ink.right), page.WidthInches());
  EXPECT_LT(page.Inch(ink.bottom), page.HeightInches() / 2);
}

// Edge to edge, on a device that keeps the print contract and says it can:
// the job tells the device so and its page reaches to two millimetres of
// the sheet's edges; without it the page keeps the paper's printable area,
// a sixth of an inch inside every edge.
TEST_F(OtherJobsAsPrinted, EdgeToEdgeGivesTheWholeSheet) {
  TOV_SKIP_WITHOUT_PCLXL_INTERPRETER();
  ASSERT_NO_FATAL_FAILURE(Queue("Q", kOffice, "LPT1:"));
  for (const char* value : {"PRINT_CONTRACT_VERSION_MAJOR dword 1", "PC_EDGE_TO_EDGE dword 2"})
    ASSERT_EQ(tovtest::RunShell(host_ + "printer data set Q 'PrinterDriverData\\BidiCache' " + value + " >/dev/null"),
              0);
  const struct {
    const char* actions;
    const char* pjl;
    double origin;  // inches from the sheet's edge to the page's
  } cases[] = {{"", "@PJL SET EDGETOEDGE=NO", kPrintableOrigin},
               {"page \"Paper/Quality\"; click 2043; ", "@PJL SET EDGETOEDGE=YES", 2 / 25.4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pjl);
    const std::string script = Write("edge.ui", std::string("sheet caption~\"Q\" : ") + c.actions + "click IDOK\n");
    const std::string devmode = root_.path() + "/edge.dm";
    ASSERT_EQ(tovtest::RunShell(host_ + "properties --dump Q --ui-script '" + script + "' --devmode-out '" + devmode +
                                "' >/dev/null 2>&1"),
              0);
    std::filesystem::remove_all(std::filesystem::path(root_.path()) / "ports" / "LPT1_");
    std::string out, error;
    ASSERT_EQ(Print("Q --test-page --devmode '" + devmode + "'", &out), 0) << out;
    const std::string job = tovtest::PortJob(root_.path(), "LPT1_");
    const auto parts = tovtest::SplitJob(job, &error);
    ASSERT_TRUE(parts) << error;
    const auto pjl = tovtest::PjlLines(parts->header);
    EXPECT_NE(std::find(pjl.begin(), pjl.end(), c.pjl), pjl.end());
    const auto rendered = tovtest::RenderJobBytes(job, 100, root_.path() + "/edge", &error);
    ASSERT_TRUE(rendered) << error;
    EXPECT_FALSE(rendered->error) << rendered->messages;
    ASSERT_EQ(rendered->pages.size(), 1u);
    const tovtest::RenderedPage& page = rendered->pages[0];
    // The test page's frame, half an inch inside the page, on every side.
    const tovtest::Box ink = tovtest::DarkBox(page.png, page.Whole());
    ASSERT_FALSE(ink.Empty());
    const double frame = c.origin + 0.5;
    EXPECT_NEAR(page.Inch(ink.left), frame, 0.03);
    EXPECT_NEAR(page.Inch(ink.top), frame, 0.03);
    EXPECT_NEAR(page.WidthInches() - page.Inch(ink.right), frame, 0.03);
    EXPECT_NEAR(page.HeightInches() - page.Inch(ink.bottom), frame, 0.03);
  }
}

// A photograph from a camera or the web is a JPEG: it prints fitted to the
// page, upright, each part in its own colour (red, green / blue, yellow
// quarters), on the colour model and as greys of four shades on the mono one.
TEST_F(OtherJobsAsPrinted, AJpegPicturePrintsUprightInItsColours) {
  TOV_SKIP_WITHOUT_PCLXL_INTERPRETER();
  struct {
    const char* model;
    bool colour;
  } cases[] = {{kOffice, true}, {kFinisher, false}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    const std::string queue = "J" + std::to_string(++n);
    Queue(queue, c.model, "LPT1:");
    std::filesystem::remove_all(std::filesystem::path(root_.path()) / "ports" / "LPT1_");
    std::string out;
    ASSERT_EQ(Print(queue + " --image '" + tovtest::DataFile("quadrants.jpg") + "'", &out), 0) << out;
    tovtest::RenderedPage page;
    ASSERT_NO_FATAL_FAILURE(RenderTheOneSide(30, root_.path() + "/" + queue, &page));
    const tovtest::Box ink = tovtest::InkBox(page.png, page.Whole());
    ASSERT_FALSE(ink.Empty());
    // Twice as wide as high, across the page's printable width.
    EXPECT_GT(page.Inch(ink.Width()), page.WidthInches() - 0.5);
    EXPECT_NEAR(double(ink.Width()) / ink.Height(), 2.0, 0.15);
    const auto at = [&](double fx, double fy) {
      return page.png.At(ink.left + int(ink.Width() * fx), ink.top + int(ink.Height() * fy));
    };
    const COLORREF quarters[4] = {at(0.25, 0.25), at(0.75, 0.25), at(0.25, 0.75), at(0.75, 0.75)};
    if (c.colour) {
      const COLORREF expected[4] = {RGB(230, 20, 20), RGB(20, 200, 20), RGB(20, 20, 230), RGB(240, 220, 20)};
      for (int q = 0; q < 4; ++q) {
        SCOPED_TRACE(q);
        EXPECT_NEAR(GetRValue(quarters[q]), GetRValue(expected[q]), 60);
        EXPECT_NEAR(GetGValue(quarters[q]), GetGValue(expected[q]), 60);
        EXPECT_NEAR(GetBValue(quarters[q]), GetBValue(expected[q]), 60);
      }
    } else {
      // Darkest the blue, then the red, the green and the yellow.
      const auto grey = [&](int q) { return GetGValue(quarters[q]); };
      EXPECT_LT(grey(2), grey(0));
      EXPECT_LT(grey(0), grey(1));
      EXPECT_LT(grey(1), grey(3));
    }
  }
  // Another kind of file is refused, with its reason, before a job starts.
  std::string out;
  EXPECT_NE(Print("J1 --image '" + Write("notes.txt", "not a picture") + "'", &out), 0);
  EXPECT_NE(out.find("not a readable PNG or JPEG image"), std::string::npos) << out;
}

// A picture finer than the device (a scan or a camera's picture wider than
// the page's pixels) prints at the device's pixels, each the mean of the
// picture's pixels under it: a checkerboard of single red and blue pixels
// about twice as fine as the page prints purple all over, never as red or
// blue stripes (one of the pixels under each taken for all of them).
TEST_F(OtherJobsAsPrinted, APictureFinerThanTheDevicePrintsAsTheMeanOfItsPixels) {
  TOV_SKIP_WITHOUT_PCLXL_INTERPRETER();
  ASSERT_NO_FATAL_FAILURE(Queue("Q", kOffice, "LPT1:"));
  platform::RasterPage picture;
  picture.width = 10000;  // about twice the printable width at 600 dpi
  picture.height = 240;
  picture.stride = picture.width * 3;
  picture.bits.resize(size_t(picture.stride) * picture.height);
  for (LONG y = 0; y < picture.height; ++y)
    for (LONG x = 0; x < picture.width; ++x) {
      BYTE* p = picture.bits.data() + size_t(y) * picture.stride + size_t(x) * 3;  // blue, green, red
      p[(x + y) % 2 ? 0 : 2] = 255;
    }
  const std::vector<BYTE> encoded = platform::EncodeRasterPng(picture, 1200);
  std::string out;
  ASSERT_EQ(Print("Q --image '" + Write("checker.png", std::string(encoded.begin(), encoded.end())) + "'", &out), 0)
      << out;
  tovtest::RenderedPage page;
  ASSERT_NO_FATAL_FAILURE(RenderTheOneSide(100, root_.path() + "/checker", &page));
  const tovtest::Box ink = tovtest::InkBox(page.png, page.Whole());
  ASSERT_FALSE(ink.Empty());
  // Across the printable width, its proportions kept.
  EXPECT_GT(page.Inch(ink.Width()), page.WidthInches() - 0.5);
  EXPECT_NEAR(double(ink.Width()) / ink.Height(), double(picture.width) / picture.height, 3.0);
  int stripes = 0, seen = 0;
  for (int y = ink.top + 1; y < ink.bottom - 1; ++y)
    for (int x = ink.left + 1; x < ink.right - 1; ++x, ++seen) {
      const COLORREF c = page.png.At(x, y);
      const int red = GetRValue(c), green = GetGValue(c), blue = GetBValue(c);
      if (std::abs(red - blue) > 60 || green > 60 || red < 60) ++stripes;
    }
  ASSERT_GT(seen, 1000);
  EXPECT_EQ(stripes, 0) << "of " << seen << " pixels; the centre is " << std::hex
                        << page.png.At(ink.left + ink.Width() / 2, ink.top + ink.Height() / 2);
}

// The test page's picture with soft edges, a disc fading out to
// transparent (host/test_page_images.cpp, an inch square at (5.5, 3.5) in
// of the page), goes as a colour image and a one-bit mask, the mask coded
// in the shortest form the device reads: run-length coding at least, also
// on a printer-selection queue whose device may not read delta row. The
// sheet shows the disc in its colour, or in grey on a monochrome job, the
// paper white around it.
TEST_F(OtherJobsAsPrinted, TheTestPagesSoftEdgedPictureShowsThroughItsMask) {
  TOV_SKIP_WITHOUT_PCLXL_INTERPRETER();
  ASSERT_NO_FATAL_FAILURE(Queue("Q", kOffice, "LPT1:"));
  ASSERT_NO_FATAL_FAILURE(Queue("S", kOffice, "LPT1:"));
  // As the hub marks its queues; no device has told its PCL XL version.
  ASSERT_EQ(tovtest::RunShell(host_ + "printer data set S PrinterDriverData QuessaPrinter dword 1 >/dev/null"), 0);
  // A public DEVMODE that asks for monochrome and nothing else.
  std::string mono(sizeof(DEVMODEW), '\0');
  DEVMODEW fields{};
  fields.dmSpecVersion = DM_SPECVERSION;
  fields.dmSize = sizeof(DEVMODEW);
  fields.dmFields = DM_COLOR;
  fields.dmColor = DMCOLOR_MONOCHROME;
  std::memcpy(mono.data(), &fields, sizeof fields);
  const std::string monoPath = Write("mono.dm", mono);
  const struct {
    const char* queue;
    bool selection;  // the queue may not be sent delta row
    bool colour;
  } cases[] = {{"Q", false, true}, {"S", true, true}, {"S", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.queue) + (c.colour ? " colour" : " monochrome"));
    std::filesystem::remove_all(std::filesystem::path(root_.path()) / "ports" / "LPT1_");
    std::string out, error;
    ASSERT_EQ(Print(std::string(c.queue) + " --test-page" + (c.colour ? "" : " --devmode '" + monoPath + "'"), &out), 0)
        << out;
    const std::string job = tovtest::PortJob(root_.path(), "LPT1_");

    const auto stream = tovtest::ParseJobPclxl(job, &error);
    ASSERT_TRUE(stream) << error;
    // The mask: an image of one bit a pixel drawn with the mask's own raster
    // operation (the page's raster sends its parts of one ink as such
    // images too, as source copies, ROP 204).
    int masks = 0;
    int64_t rop = -1;
    for (size_t i = 0; i + 1 < stream->operators.size(); ++i) {
      const pclxltest::Operator& begin = stream->operators[i];
      if (begin.id == 0x7B) rop = begin.Find(0x2C)->value.ints.at(0);
      const pclxltest::Attribute* mapping = begin.Find(0x64);  // ColorMapping
      const pclxltest::Attribute* depth = begin.Find(0x62);    // ColorDepth
      if (begin.id != 0xB0 || !mapping || mapping->value.ints.at(0) != 1 || !depth || depth->value.ints.at(0) != 0 ||
          rop == 204)
        continue;
      ++masks;
      const int64_t width = begin.Find(0x6C)->value.ints.at(0), height = begin.Find(0x6B)->value.ints.at(0);
      const pclxltest::Operator& read = stream->operators[i + 1];
      ASSERT_EQ(read.id, 0xB1);
      // Coded, and shorter than raw.
      const int64_t compression = read.Find(0x65)->value.ints.at(0);  // CompressMode
      EXPECT_NE(compression, 0) << "the mask is sent raw";
      if (c.selection) {
        EXPECT_EQ(compression, 1) << "not run-length coded";
      }
      EXPECT_LT(int64_t(read.data.size()), height * ((width + 31) / 32 * 4));
    }
    EXPECT_EQ(masks, 1);

    const auto rendered =
        tovtest::RenderJobBytes(job, 100, root_.path() + "/" + c.queue + (c.colour ? "c" : "m"), &error);
    ASSERT_TRUE(rendered) << error;
    EXPECT_FALSE(rendered->error) << rendered->messages;
    ASSERT_EQ(rendered->pages.size(), 1u);
    const tovtest::RenderedPage& page = rendered->pages[0];
    const double left = kPrintableOrigin + 5.5, top = kPrintableOrigin + 3.5;
    // Ink only inside the picture's square, and some across most of it.
    const tovtest::Box ink = tovtest::InkBox(page.png, page.Inches(left - 0.2, top - 0.2, left + 1.2, top + 1.2));
    ASSERT_FALSE(ink.Empty()) << "no picture";
    EXPECT_GT(page.Inch(ink.left), left - 0.03);
    EXPECT_GT(page.Inch(ink.top), top - 0.03);
    EXPECT_LT(page.Inch(ink.right), left + 1.03);
    EXPECT_LT(page.Inch(ink.bottom), top + 1.03);
    EXPECT_GT(page.Inch(ink.Width()), 0.7);
    EXPECT_GT(page.Inch(ink.Height()), 0.7);
    // The square's corners are the paper; its middle the disc's colour.
    const double corners[4][2] = {{0, 0}, {0.85, 0}, {0, 0.85}, {0.85, 0.85}};
    for (const auto& at : corners) {
      EXPECT_EQ(tovtest::InkFraction(page.png, page.Inches(left + at[0], top + at[1], left + at[0] + 0.15,
                                                           top + at[1] + 0.15)),
                0.0)
          << "the picture's transparent corner at " << at[0] << ", " << at[1] << " is not white";
    }
    const tovtest::Box middle = page.Inches(left + 0.4, top + 0.4, left + 0.6, top + 0.6);
    EXPECT_GT(tovtest::InkFraction(page.png, middle), 0.95);
    const COLORREF centre = page.png.At((middle.left + middle.right) / 2, (middle.top + middle.bottom) / 2);
    if (c.colour) {
      // Orange.
      EXPECT_GT(GetRValue(centre), 200);
      EXPECT_GT(GetGValue(centre), 90);
      EXPECT_LT(GetBValue(centre), 80);
    } else {
      EXPECT_LT(tovtest::ColouredFraction(page.png, middle), 0.01);
      EXPECT_LT(GetGValue(centre), 220);
      EXPECT_GT(GetGValue(centre), 60);
    }
  }
}

// A damaged picture (a download broken off, a disk error in its data)
// passes the look at its header and only fails as it is drawn: the job is
// cancelled, nothing is left in the queue or at the port, and the person
// reads the file and what is wrong with it. The whole picture prints.
TEST_F(OtherJobsAsPrinted, ADamagedPictureCancelsItsJobWithItsReason) {
  ASSERT_NO_FATAL_FAILURE(Queue("Q", kOffice, "LPT1:"));
  // A picture of 300 x 200 pixels, a gradient so that its data does not
  // shrink to nothing.
  platform::RasterPage page;
  page.width = 300;
  page.height = 200;
  page.stride = 900;
  page.bits.resize(size_t{900} * 200);
  for (size_t i = 0; i < page.bits.size(); ++i) page.bits[i] = static_cast<BYTE>((i * 7 + i / 900 * 13) & 0xFF);
  const std::vector<BYTE> encoded = platform::EncodeRasterPng(page, 300);
  ASSERT_GT(encoded.size(), 1000u);
  const std::string png(encoded.begin(), encoded.end());
  // The PNG's first data chunk, its bytes garbled past their start (the
  // chunk's check sum no longer matches).
  const size_t idat = png.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  std::string garbled = png;
  for (size_t i = idat + 40; i < idat + 240; ++i) garbled[i] = static_cast<char>(garbled[i] ^ 0x5A);
  // The JPEG cut inside its picture data, after the header that is read
  // before the job starts.
  const std::string jpeg = tovtest::ReadFileBytes(tovtest::DataFile("quadrants.jpg"));
  const size_t scan = jpeg.find("\xFF\xDA");
  ASSERT_NE(scan, std::string::npos);
  const size_t end = jpeg.rfind("\xFF\xD9");
  ASSERT_GT(end, scan + 20);
  struct Case {
    const char* file;
    std::string bytes;
    const char* reason;  // after "print: FILE cannot be printed: "; null: it prints
    const char* options = "";
  } cases[] = {
      {"whole.png", png, nullptr},
      {"cut.png", png.substr(0, png.size() / 2), "the file ends before row "},
      {"garbled.png", garbled, "its picture data is damaged ("},
      {"cut.jpg", jpeg.substr(0, scan + (end - scan) / 2), "the file ends before row "},
      // Drawn into the application's spool file, the same.
      {"cut.png", png.substr(0, png.size() / 2), "the file ends before row ", " --emf"},
  };
  const std::filesystem::path port = std::filesystem::path(root_.path()) / "ports" / "LPT1_";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + c.options);
    std::filesystem::remove_all(port);
    const std::string path = Write(c.file, c.bytes);
    std::string out;
    const int rc = Print("Q --image '" + path + "'" + c.options, &out);
    ASSERT_EQ(tovtest::RunShell(host_ + "job list Q >'" + root_.path() + "/jobs.txt' 2>&1"), 0);
    EXPECT_EQ(tovtest::ReadFileBytes(root_.path() + "/jobs.txt"), "") << "no job is left in the queue";
    if (!c.reason) {
      EXPECT_EQ(rc, 0) << out;
      EXPECT_FALSE(tovtest::PortJob(root_.path(), "LPT1_").empty());
      continue;
    }
    EXPECT_EQ(rc, 1);
    // One line: the file, what is wrong with it, and that the job is gone.
    const std::string head = "print: " + path + " cannot be printed: " + c.reason;
    EXPECT_EQ(out.compare(0, head.size(), head), 0) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_NE(out.find("; the job is cancelled\n"), std::string::npos) << out;
    EXPECT_TRUE(!std::filesystem::exists(port) || std::filesystem::is_empty(port)) << "nothing reached the port";
  }
}

// A RAW file reaches the port as it stands, once per copy.
TEST_F(OtherJobsAsPrinted, RawFilesReachThePortAsTheyStand) {
  ASSERT_NO_FATAL_FAILURE(Queue("Q", kOffice, "LPT1:"));
  std::string out;
  const std::string bytes = std::string("\x1b%-12345X@PJL\r\nraw\x00\xff\x0c", 20);
  ASSERT_EQ(Print("Q --raw '" + Write("r.prn", bytes) + "' --copies 2", &out), 0) << out;
  EXPECT_EQ(tovtest::PortJob(root_.path(), "LPT1_"), bytes + bytes);
}

// An application that lists a model's paper sources once its device
// settings are kept finds each tray once, its number beside its name.
TEST_F(OtherJobsAsPrinted, ThePaperSourcesNameEachTrayOnce) {
  for (const auto& [queue, model] : {std::pair<std::string, const char*>{"B1", kOffice}, {"B2", kFinisher}}) {
    SCOPED_TRACE(model);
    ASSERT_NO_FATAL_FAILURE(Queue(queue, model, "LPT1:"));
    const std::string script =
        Write("device.ui", "sheet caption~\"" + queue + "\" : page \"Device Settings\"; click IDOK\n");
    ASSERT_EQ(tovtest::RunShell(host_ + "properties --dump " + queue + " --device --ui-script '" + script + "' >/dev/null 2>&1"),
              0);
    const std::string file = root_.path() + "/bins.txt";
    ASSERT_EQ(tovtest::RunShell(host_ + "devcaps " + queue + " DC_BINS DC_BINNAMES >'" + file + "' 2>&1"), 0);
    const std::string text = tovtest::ReadFileBytes(file);
    EXPECT_NE(text.find("DC_BINS: 3\n  7\n  257\n  258\n"), std::string::npos) << text;
    EXPECT_NE(text.find("DC_BINNAMES: 3\n  \" Automatically select\"\n  \" Tray 1\"\n  \" Tray 2\"\n"),
              std::string::npos)
        << text;
  }
}

// Two-sided printing on a queue whose device has no duplex unit is refused
// with its reason, never printed on one side; with the unit it prints.
TEST_F(OtherJobsAsPrinted, TwoSidedIsRefusedWithoutADuplexUnit) {
  ASSERT_NO_FATAL_FAILURE(Queue("Q", kOffice, "LPT1:"));
  const std::string script = Write("device.ui",
                                   "sheet caption~\"Q\" : page \"Device Settings\"; "
                                   "option \"Duplex Unit (for 2-Sided Printing)\" 0; click IDOK\n");
  std::string out;
  ASSERT_EQ(tovtest::RunShell(host_ + "properties --dump Q --device --ui-script '" + script + "' >/dev/null 2>&1"), 0);
  EXPECT_EQ(Print("Q --test-page --pages 2 --duplex long", &out), 2);
  EXPECT_NE(out.find("Q cannot print on both sides"), std::string::npos) << out;
  EXPECT_TRUE(tovtest::PortJob(root_.path(), "LPT1_").empty());
  ASSERT_NO_FATAL_FAILURE(Queue("P", kOffice, "FILE:"));
  EXPECT_EQ(Print("P --test-page --pages 2 --duplex long", &out), 0) << out;
}


// The stock "Draft" turned horizontal is longer than an A4 page is wide at
// the size chosen for the diagonal: it prints whole inside the page, no ink
// in the margins beside it.
TEST_F(OtherJobsAsPrinted, AHorizontalStockWatermarkStaysWholeOnThePage) {
  TOV_SKIP_WITHOUT_PCLXL_INTERPRETER();
  ASSERT_NO_FATAL_FAILURE(Queue("Q", kOffice, "LPT1:"));
  const std::string script = Write("h.ui", "dialog caption~\"Watermark Details\" : click 221; click IDOK\n"
                                           "sheet caption~\"Q\" : page \"Effects\"; select 186 \"Draft\"; "
                                           "click 188; click IDOK\n");
  const std::string devmode = root_.path() + "/h.dm";
  ASSERT_EQ(tovtest::RunShell(host_ + "properties Q --ui-script '" + script + "' --devmode-out '" + devmode +
                              "' >/dev/null 2>&1"),
            0);
  std::string out;
  ASSERT_EQ(Print("Q --test-page --devmode '" + devmode + "'", &out), 0) << out;
  tovtest::RenderedPage side;
  ASSERT_NO_FATAL_FAILURE(RenderTheOneSide(30, root_.path() + "/rh", &side));
  const double w = side.WidthInches(), h = side.HeightInches();
  // The watermark's band across the middle of the page: cut, it would end
  // where the device prints no more, a sixth of an inch inside the sheet.
  const tovtest::Box band = tovtest::InkBox(side.png, side.Inches(0, h * 0.35, w, h * 0.65));
  ASSERT_FALSE(band.Empty()) << "no watermark";
  EXPECT_GT(side.Inch(band.left), 0.25) << "the watermark runs off the left edge";
  EXPECT_LT(side.Inch(band.right), w - 0.25) << "the watermark runs off the right edge";
}

// A poster and a watermark rule each other out: asked for together, the
// job is refused with the reason, not printed with one watermark a tile.
TEST_F(OtherJobsAsPrinted, APosterWithAWatermarkIsRefused) {
  ASSERT_NO_FATAL_FAILURE(Queue("Q", kOffice, "LPT1:"));
  const std::string script = Write("poster.ui", "sheet caption~\"Q\" : page \"Finishing\"; "
                                                "select 390 \"Poster 2 x 2\"; click IDOK\n");
  const std::string devmode = root_.path() + "/poster.dm";
  ASSERT_EQ(tovtest::RunShell(host_ + "properties Q --ui-script '" + script + "' --devmode-out '" + devmode +
                              "' >/dev/null 2>&1"),
            0);
  std::string out;
  EXPECT_EQ(Print("Q --test-page --devmode '" + devmode + "' --watermark CONFIDENTIAL", &out), 2);
  EXPECT_EQ(out, "print: a poster is printed without a watermark: leave out --watermark, or choose no poster\n");
  EXPECT_TRUE(tovtest::PortJob(root_.path(), "LPT1_").empty());
  EXPECT_EQ(Print("Q --test-page --watermark CONFIDENTIAL", &out), 0) << out;
}

// A job nothing prints yet is not reported printed: print says it waits,
// and behind what; once a despooler runs, it prints.
TEST_F(OtherJobsAsPrinted, AJobThatOnlyWaitsIsSaidToWaitAndBehindWhat) {
  ASSERT_NO_FATAL_FAILURE(Queue("Q", kOffice, "LPT1:"));
  const std::string text = Write("t.txt", "a line\r\n");
  auto printHeld = [&](std::string* out) {
    const std::string file = root_.path() + "/print.txt";
    const int rc = tovtest::RunShell("TOV_SPOOLER=manual " + host_ + "print Q --text '" + text + "' >'" + file +
                                     "' 2>&1");
    *out = tovtest::ReadFileBytes(file);
    return rc;
  };
  std::string out;
  EXPECT_EQ(printHeld(&out), 0) << out;
  EXPECT_EQ(out, "job 1 waits on Q: no despooler has taken it up yet (spooler run prints it)\n");
  EXPECT_EQ(printHeld(&out), 0) << out;
  EXPECT_EQ(out, "job 2 waits on Q: behind job 1, which is waiting\n");
  EXPECT_TRUE(tovtest::PortJob(root_.path(), "LPT1_").empty());
  // The next job that prints takes the waiting ones with it, in order.
  EXPECT_EQ(Print("Q --text '" + text + "'", &out), 0) << out;
  EXPECT_EQ(out.rfind("printed job 3 on Q, in " + root_.path() + "/ports/LPT1_/3.prn (", 0), 0u) << out;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::path(root_.path()) / "ports" / "LPT1_"),
                          std::filesystem::directory_iterator()),
            3);
}

// Pages per sheet are laid out by the package's print processor; a queue on
// the system's own processor refuses them with its reason rather than print
// one page a sheet and say it printed.
TEST_F(OtherJobsAsPrinted, PagesPerSheetAreRefusedWhereNoProcessorLaysThemOut) {
  ASSERT_EQ(tovtest::RunShell(host_ + "printer add W --driver \"" + std::string(kOffice) +
                              "\" --port LPT1: --print-processor winprint >/dev/null 2>&1"),
            0);
  std::string out;
  for (const char* options : {"--pages 4 --nup 4", "--emf --pages 2 --nup 2"}) {
    SCOPED_TRACE(options);
    EXPECT_EQ(Print(std::string("W --test-page ") + options, &out), 2);
    EXPECT_NE(out.find("W cannot print several pages per sheet"), std::string::npos) << out;
    EXPECT_TRUE(tovtest::PortJob(root_.path(), "LPT1_").empty());
  }
  // One page a sheet is what the queue does.
  EXPECT_EQ(Print("W --test-page --nup 1", &out), 0) << out;
  ASSERT_NO_FATAL_FAILURE(Queue("Q", kOffice, "LPT2:"));
  EXPECT_EQ(Print("Q --test-page --pages 2 --nup 2", &out), 0) << out;
}

// Prints the test page on a fresh port folder; the job's bytes.
std::string PrintTestPage(const std::string& host, const std::string& root, const std::string& args) {
  std::filesystem::remove_all(std::filesystem::path(root) / "ports" / "LPT1_");
  const std::string out = root + "/print.txt";
  EXPECT_EQ(tovtest::RunShell(host + "print Q --test-page " + args + " >'" + out + "' 2>&1"), 0)
      << tovtest::ReadFileBytes(out);
  return tovtest::PortJob(root, "LPT1_");
}

// The colour office on the package's print processor, installed from the
// package the interpreter reads.
template <typename Param>
class OfficeOnTheProcessor : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override {
    TOV_SKIP_WITHOUT_PCLXL_INTERPRETER();
    host_ = tovtest::HostCommand(root_.path());
    const std::string package = MaskPackage(root_.path() + "/package");
    ASSERT_FALSE(package.empty());
    ASSERT_EQ(tovtest::RunShell(host_ + "driver install --from '" + package + "' >/dev/null 2>&1"), 0);
    ASSERT_EQ(tovtest::RunShell(host_ + "printer add Q --driver \"" + std::string(kOffice) +
                                "\" --port LPT1: --print-processor tovproc >/dev/null 2>&1"),
              0);
  }
  tovtest::TempRoot root_;
  std::string host_;
};

// The stock watermarks of the Effects page, each printed by its name on the
// colour model: the interpreter prints the page, and the watermark's text
// stands across the page's middle where the plain page is blank or drawn
// otherwise.
class StockWatermarksAsPrinted : public OfficeOnTheProcessor<const char*> {};

TEST_P(StockWatermarksAsPrinted, TheWatermarkIsDrawnAcrossThePage) {
  std::string error;
  const auto plain = tovtest::RenderJobBytes(PrintTestPage(host_, root_.path(), ""), 30, root_.path() + "/plain", &error);
  ASSERT_TRUE(plain) << error;
  ASSERT_FALSE(plain->error) << plain->messages;
  ASSERT_EQ(plain->pages.size(), 1u);
  const std::string job = PrintTestPage(host_, root_.path(), std::string("--watermark '") + GetParam() + "'");
  const auto stream = tovtest::ParseJobPclxl(job, &error);
  ASSERT_TRUE(stream) << error;
  const auto marked = tovtest::RenderJobBytes(job, 30, root_.path() + "/marked", &error);
  ASSERT_TRUE(marked) << error;
  EXPECT_FALSE(marked->error) << marked->messages;
  ASSERT_EQ(marked->pages.size(), 1u) << marked->messages;
  const tovtest::RenderedPage& a = plain->pages[0];
  const tovtest::RenderedPage& b = marked->pages[0];
  ASSERT_EQ(a.png.width, b.png.width);
  ASSERT_EQ(a.png.height, b.png.height);
  // The page itself is still there, upright.
  EXPECT_GT(tovtest::DarkFraction(b.png, b.Inches(kFrame, kFrame, kFrame + kMark, kFrame + kMark)), 0.6);
  // Ink the watermark adds (in its medium gray) where the plain page is
  // white: in the page's middle, along its diagonal, and none of it far
  // from there.
  auto ink = [](const tovtest::Png& png, int x, int y) {
    const BYTE* p = &png.rgb[(size_t(y) * png.width + x) * 3];
    return p[0] < 200 || p[1] < 200 || p[2] < 200;
  };
  auto added = [&](const tovtest::Box& box) {
    int n = 0;
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x) n += ink(b.png, x, y) && !ink(a.png, x, y);
    return box.Empty() ? 0.0 : double(n) / (double(box.Width()) * box.Height());
  };
  const double middle = added(a.Part(0.3, 0.35, 0.7, 0.65));
  EXPECT_GT(middle, 0.005) << "no watermark across the page's middle";
  EXPECT_EQ(tovtest::ColouredFraction(b.png, a.Part(0.3, 0.5, 0.7, 0.65)), 0.0) << "a gray watermark in colour";
  EXPECT_LT(added(a.Part(0, 0.8, 1, 1)), 0.002) << "ink added at the page's foot";
  // Centred on the sheet, as the page is (a short text is placed a little
  // to the left of the middle).
  tovtest::Box box{b.png.width, b.png.height, 0, 0};
  for (int y = 0; y < b.png.height; ++y)
    for (int x = 0; x < b.png.width; ++x)
      if (ink(b.png, x, y) && !ink(a.png, x, y))
        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
  ASSERT_FALSE(box.Empty());
  EXPECT_NEAR(b.Inch(box.left + box.right) / 2, b.WidthInches() / 2, 0.13) << "the watermark off the sheet's middle";
  EXPECT_NEAR(b.Inch(box.top + box.bottom) / 2, b.HeightInches() / 2, 0.13) << "the watermark off the sheet's middle";
}

INSTANTIATE_TEST_SUITE_P(Office, StockWatermarksAsPrinted,
                         ::testing::Values("Confidential", "Draft", "SAMPLE", " [Username]", "Computer Name"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name;
                           for (const char* p = info.param; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

// The stamps of the Effects page (the date and time, the page number, the
// document name) asked for by name on the command line: the small stamp
// the page makes, one line of 12-point type whole on the sheet near its top
// right corner, not large diagonal text running off the sheet.
class StampWatermarksAsPrinted : public OfficeOnTheProcessor<const char*> {};

// Any ink, the lightest shading of a watermark included.
bool Inked(const tovtest::Png& png, int x, int y) {
  const BYTE* p = &png.rgb[(size_t(y) * png.width + x) * 3];
  return p[0] + p[1] + p[2] < 720;
}

// The ink the watermark adds to the plain page: its box on the sheet.
tovtest::Box AddedInk(const tovtest::Png& plain, const tovtest::Png& marked) {
  tovtest::Box box{marked.width, marked.height, 0, 0};
  for (int y = 0; y < marked.height; ++y)
    for (int x = 0; x < marked.width; ++x)
      if (Inked(marked, x, y) && !Inked(plain, x, y)) {
        box.left = std::min(box.left, x), box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1), box.bottom = std::max(box.bottom, y + 1);
      }
  return box;
}

TEST_P(StampWatermarksAsPrinted, TheStampIsSmallAndWholeOnTheSheet) {
  const std::string name = GetParam();
  std::string error;
  const auto plain = tovtest::RenderJobBytes(PrintTestPage(host_, root_.path(), ""), 75, root_.path() + "/plain", &error);
  ASSERT_TRUE(plain) << error;
  ASSERT_EQ(plain->pages.size(), 1u);
  const auto marked = tovtest::RenderJobBytes(PrintTestPage(host_, root_.path(), "--watermark '" + name + "'"), 75,
                                              root_.path() + "/marked", &error);
  ASSERT_TRUE(marked) << error;
  EXPECT_FALSE(marked->error) << marked->messages;
  ASSERT_EQ(marked->pages.size(), 1u);
  const tovtest::RenderedPage& page = marked->pages[0];
  const tovtest::Box ink = AddedInk(plain->pages[0].png, page.png);
  ASSERT_FALSE(ink.Empty()) << "no stamp";
  // One line of small type, clear of every edge of the sheet, in its top
  // right corner.
  EXPECT_LT(page.Inch(ink.Height()), 0.3) << "not a small stamp";
  EXPECT_GT(page.Inch(ink.left), page.WidthInches() / 2) << "not at the right";
  EXPECT_LT(page.Inch(ink.bottom), 1.0) << "not at the top";
  EXPECT_GT(page.Inch(ink.top), 0.1) << "cut at the sheet's top";
  EXPECT_LT(page.Inch(ink.right), page.WidthInches() - 0.1) << "cut at the sheet's right";
}

INSTANTIATE_TEST_SUITE_P(Office, StampWatermarksAsPrinted,
                         ::testing::Values("Date and Time", "Page Number", "Document Name"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name;
                           for (const char* p = info.param; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

// Pages of 2 and 6 to a side stand across the portrait sheet, each turned
// a quarter with its cell: its text and pictures too, not only its frame.
// Each cell is compared with the single page turned and scaled, block by
// block: the whole page, and its title and the lines below it alone.
struct TurnedCells {
  const char* name;
  int grid, rows, cols, dpi;
};
void PrintTo(const TurnedCells& c, std::ostream* os) { *os << c.name; }

class TurnedCellsAsPrinted : public OfficeOnTheProcessor<TurnedCells> {};

// The mean darkness of a block of pixels (0 white, 765 black).
double Darkness(const tovtest::Png& png, int x0, int y0, int x1, int y1) {
  double sum = 0;
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(png.height, std::max(y1, y0 + 1)); ++y)
    for (int x = std::max(0, x0); x < std::min(png.width, std::max(x1, x0 + 1)); ++x) {
      const BYTE* p = &png.rgb[(size_t(y) * png.width + x) * 3];
      sum += 765 - (p[0] + p[1] + p[2]), ++n;
    }
  return n ? sum / n : 0;
}

double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
  double ma = 0, mb = 0;
  for (size_t i = 0; i < a.size(); ++i) ma += a[i], mb += b[i];
  ma /= a.size(), mb /= b.size();
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < a.size(); ++i)
    ab += (a[i] - ma) * (b[i] - mb), aa += (a[i] - ma) * (a[i] - ma), bb += (b[i] - mb) * (b[i] - mb);
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

// The part (u0..u1 across, v0..v1 down, fractions of the page's frame) of
// the upright page and of the cell whose page is turned a quarter (its top
// on the cell's left, its left on the cell's bottom), in `across` x `down`
// blocks: how alike they are.
double TurnedLikeness(const tovtest::Png& page, const tovtest::Box& p, const tovtest::Png& sheet,
                      const tovtest::Box& c, double u0, double v0, double u1, double v1, int across, int down) {
  std::vector<double> a, b;
  for (int j = 0; j < down; ++j)
    for (int i = 0; i < across; ++i) {
      const double ua = u0 + (u1 - u0) * i / across, ub = u0 + (u1 - u0) * (i + 1) / across;
      const double va = v0 + (v1 - v0) * j / down, vb = v0 + (v1 - v0) * (j + 1) / down;
      a.push_back(Darkness(page, p.left + int(ua * p.Width()), p.top + int(va * p.Height()),
                           p.left + int(ub * p.Width()), p.top + int(vb * p.Height())));
      b.push_back(Darkness(sheet, c.left + int(va * c.Width()), c.bottom - int(ub * c.Height()),
                           c.left + int(vb * c.Width()), c.bottom - int(ua * c.Height())));
    }
  return Correlation(a, b);
}

TEST_P(TurnedCellsAsPrinted, TextAndPicturesTurnWithTheCell) {
  const TurnedCells& c = GetParam();
  std::string error;
  const auto single = tovtest::RenderJobBytes(PrintTestPage(host_, root_.path(), "--emf"), c.dpi,
                                              root_.path() + "/single", &error);
  ASSERT_TRUE(single) << error;
  ASSERT_EQ(single->pages.size(), 1u);
  const std::string n = std::to_string(c.grid);
  const auto cells = tovtest::RenderJobBytes(PrintTestPage(host_, root_.path(), "--emf --pages " + n + " --nup " + n),
                                             c.dpi, root_.path() + "/cells", &error);
  ASSERT_TRUE(cells) << error;
  EXPECT_FALSE(cells->error) << cells->messages;
  ASSERT_EQ(cells->pages.size(), 1u);
  const tovtest::RenderedPage& page = single->pages[0];
  const tovtest::RenderedPage& side = cells->pages[0];
  const tovtest::Box frame = tovtest::DarkBox(page.png, page.Whole());
  ASSERT_FALSE(frame.Empty());
  for (int r = 0; r < c.rows; ++r)
    for (int k = 0; k < c.cols; ++k) {
      SCOPED_TRACE("cell row " + std::to_string(r + 1) + " column " + std::to_string(k + 1));
      const tovtest::Box cell = tovtest::DarkBox(
          side.png, side.Part(double(k) / c.cols, double(r) / c.rows, double(k + 1) / c.cols, double(r + 1) / c.rows));
      ASSERT_FALSE(cell.Empty());
      // The cell is the page turned: wider than high, as the page is high.
      EXPECT_GT(cell.Width(), cell.Height());
      const double whole = TurnedLikeness(page.png, frame, side.png, cell, 0, 0, 1, 1, 12, 16);
      EXPECT_GT(whole, 0.85) << "the cell is not the page turned";
      // The title and the lines below it, read along the turned baseline
      // (their page number aside).
      const double title = TurnedLikeness(page.png, frame, side.png, cell, 0.03, 0.03, 0.3, 0.14, 8, 6);
      EXPECT_GT(title, 0.8) << "the cell's text is not turned with it";
      // The pictures (the gradient, the JPEG and the PNG) with their colours.
      const double pictures = TurnedLikeness(page.png, frame, side.png, cell, 0.05, 0.25, 0.8, 0.5, 10, 6);
      EXPECT_GT(pictures, 0.85) << "the cell's pictures are not turned with it";
    }
}

INSTANTIATE_TEST_SUITE_P(ThroughTheProcessor, TurnedCellsAsPrinted,
                         ::testing::Values(TurnedCells{"TwoUp", 2, 2, 1, 40}, TurnedCells{"SixUp", 6, 3, 2, 150}),
                         [](const ::testing::TestParamInfo<TurnedCells>& info) { return std::string(info.param.name); });

// Pictures of the test page the colour model sends in its own PNG stream
// form when the description file asks for it (as shipped): a ReadImage of
// compression 7.
TEST(PngStreamAsSent, TheShippedDescriptionSendsThePngInItsStreamForm) {
  tovtest::TempRoot root;
  const std::string host = tovtest::HostCommand(root.path());
  const std::string package = tovtest::WritePlainPackage(root.path() + "/package");
  ASSERT_FALSE(package.empty());
  ASSERT_EQ(tovtest::RunShell(host + "driver install --from '" + package + "' >/dev/null 2>&1"), 0);
  ASSERT_EQ(tovtest::RunShell(host + "printer add Q --driver \"" + std::string(kOffice) +
                              "\" --port LPT1: --print-processor tovproc >/dev/null 2>&1"),
            0);
  for (const char* how : {"", "--emf"}) {
    SCOPED_TRACE(*how ? how : "direct");
    const std::string job = PrintTestPage(host, root.path(), how);
    std::string error;
    const auto stream = tovtest::ParseJobPclxl(job, &error);
    ASSERT_TRUE(stream) << error;
    int png = 0;
    for (const pclxltest::Operator& op : stream->operators) {
      const pclxltest::Attribute* mode = op.Find(0x65);  // CompressMode
      if (op.id == 0xB1 && mode && !mode->value.ints.empty() && mode->value.ints[0] == 7) ++png;
    }
    EXPECT_GE(png, 1) << "no ReadImage in the PNG stream form";
  }
}

}  // namespace
}  // namespace printed_jobs
