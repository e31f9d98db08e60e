// The page preview's pictures: tables of cases painted into real canvases,
// laid side by side into one picture per table and compared pixel for pixel
// with the pictures kept in data/ (looked at once by a person; set
// TOV_PREVIEW_PICTURES_OUT to a folder to write them again). Texts use the
// platform's fixed test face, so the pictures do not depend on the
// installed fonts. The grid, the sheet's turn, the shade table and the
// image watermark's blend are checked by their numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../preview_draw.h"
#include "platform/unidrv_host.h"
#include "png_reader.h"
#include "test_root.h"
#include "ui/preview/page_preview.h"
#include "win32/windows.h"

namespace {

using Setter = std::function<void(PreviewSettings&)>;
// A case changes only the fields it names, on top of the record Letter() makes. The name is a bare
// pointer, so text built at run time has to outlive the call to CheckPicture.
struct Case {
  const char* name;
  Setter set;
};

// Copies at most 31 units and then writes the terminator, so the target needs room for 32. A
// longer name is cut and still ends in zero.
void Face(char16_t* out, const char16_t* face) {
  size_t i = 0;
  for (; face[i] && i < 31; ++i) out[i] = face[i];
  out[i] = 0;
}

// A letter-size portrait document with the watermark in the test face.
PreviewSettings Letter() {
  // Sizes are in tenths of a millimetre: 2159 x 2794 is 215.9 x 279.4 mm. The text watermark
  // starts switched off, and a case that wants one has to set noWatermark back to 0.
  PreviewSettings s;
  s.documentWidth = 2159;
  s.documentHeight = 2794;
  Face(s.faceName, TOV_TEST_FONT_FACE);
  s.noWatermark = 1;
  return s;
}

// Holds what each picture test needs: a root of its own, the face substitution and the resource
// module. Paint turns one record into pixels, and CheckPicture calls it once per case and compares
// the assembled sheet.
class PreviewPictures : public ::testing::Test {
 protected:
  static constexpr int kWidth = 150, kHeight = 190, kGap = 4;

  void SetUp() override {
    // Page numbers ask for their own face; the machine maps it to the
    // test face, as a font substitute does.
    HKEY key = nullptr;
    // Creates the key or opens it when it is already there. A failed ASSERT leaves SetUp at once,
    // and the test body is then not run.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes",
                              0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::u16string face = TOV_TEST_FONT_FACE;
    // The registry wants the size in bytes with the terminator counted: a face name of 4 units is
    // stored as (4 + 1) * 2 = 10 bytes.
    ASSERT_EQ(RegSetValueExW(key, CJXPagePreview::kNumberFace, 0, REG_SZ, reinterpret_cast<const BYTE*>(face.c_str()),
                             DWORD((face.size() + 1) * 2)),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // The flag maps the module without running its entry point or loading its imports, which is
    // enough for reading resources from it.
    resources_ = LoadLibraryExW(u"tovuires.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(resources_, nullptr) << "the UI resource module";
  }
  void TearDown() override {
    // TearDown also runs after a SetUp that failed half way, so the module may still be null here.
    if (resources_) FreeLibrary(resources_);
  }

  // Paints the record into fresh canvases of w x h and returns the visible
  // one's pixels, row by row.
  std::vector<COLORREF> Paint(PreviewSettings s, int w = kWidth, int h = kHeight) {
    // The dialog is 20 larger than the canvas each way and the canvases sit at (10, 10), which
    // leaves a margin of 10 on each side. Both canvases share the same place, as only one of them
    // is meant to be seen.
    HWND dialog = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, w + 20, h + 20, nullptr, nullptr,
                                  nullptr, nullptr);
    HWND canvases[2];
    const int ids[2] = {IDC_BTN_PREVIEW_PORT, IDC_BTN_PREVIEW_LAND};
    for (int i = 0; i < 2; ++i)
      canvases[i] = CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 10, 10, w, h, dialog,
                                    reinterpret_cast<HMENU>(INT_PTR(ids[i])), nullptr, nullptr);
    // The record was passed by value, so these handles, which die with the dialog, do not reach
    // the caller's copy.
    s.portraitControl = canvases[0];
    s.landscapeControl = canvases[1];
    {
      // The painter lives only in this block. It is gone before the pixels are read, so what is
      // compared is what stays on the canvas, and it is gone before its windows are destroyed.
      CJXPagePreview preview;
      preview.SetResourceModule(resources_);
      // Both canvases are marked for repainting, since the record decides which of them is shown.
      InvalidateRect(canvases[0], nullptr, TRUE);
      InvalidateRect(canvases[1], nullptr, TRUE);
      preview.LoadSettings(s);
      preview.Paint();
      last_ = preview.grid();
      lastPaper_ = preview.paperRect();
      lastCellUnit_ = preview.cellUnit();
    }
    // The orientation is not looked up in the record: the landscape canvas is read when it is
    // visible, the portrait one otherwise.
    HWND shown = IsWindowVisible(canvases[1]) ? canvases[1] : canvases[0];
    // Pixel (x, y) is stored at y * w + x; CheckPicture and the tests that compare two paints rely
    // on this order.
    std::vector<COLORREF> pixels(size_t(w) * size_t(h));
    HDC dc = GetDC(shown);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixels[size_t(y) * w + x] = GetPixel(dc, x, y);
    ReleaseDC(shown, dc);
    // Destroying the dialog destroys its two child canvases with it.
    DestroyWindow(dialog);
    return pixels;
  }

  // Paints each case, lays the pictures out in rows of `columns` and
  // compares the whole with data/<name>.png.
  void CheckPicture(const std::string& name, const std::vector<Case>& cases, int columns, int w = kWidth,
                    int h = kHeight) {
    // Rounds up so that a part-filled last row gets its space: 34 cases in 9 columns give (34 + 8)
    // / 9 = 4 rows. The column count must be above zero.
    const int rows = int((cases.size() + columns - 1) / columns);
    platform::RasterPage page;
    // There is a gap before each cell and one after the last: 6 columns of 150 make 6 * 154 + 4 =
    // 928 pixels.
    page.width = columns * (w + kGap) + kGap;
    page.height = rows * (h + kGap) + kGap;
    // Rows are padded to a multiple of 4 bytes. Five columns of 150 are 774 pixels or 2322 bytes,
    // which becomes 2324.
    page.stride = (page.width * 3 + 3) & ~3;
    // Fills the page with mid grey (96, 96, 96), which stays visible in the gaps and in the unused
    // cells of the last row.
    page.bits.assign(size_t(page.stride) * size_t(page.height), 96);
    for (size_t i = 0; i < cases.size(); ++i) {
      // Each case starts from a fresh record, so no setting leaks from one case into the next.
      PreviewSettings s = Letter();
      cases[i].set(s);
      const std::vector<COLORREF> pixels = Paint(s, w, h);
      // The place of a case follows from its index alone. With 6 columns of 150 x 190, case 7 is
      // in column 1 of row 1, at (4 + 154, 4 + 194) = (158, 198). A case put in the middle of a
      // table therefore moves all later ones, and the kept picture must be written again.
      const int ox = kGap + int(i % columns) * (w + kGap), oy = kGap + int(i / columns) * (h + kGap);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const COLORREF c = pixels[size_t(y) * w + x];
          // The page stores three bytes per pixel with blue first, while a COLORREF is taken apart
          // by its macros; the comparison below undoes the same order.
          BYTE* p = &page.bits[size_t(oy + y) * size_t(page.stride) + size_t(ox + x) * 3];
          p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
        }
    }
    // Written before the comparison, so the new picture is there to look at even when the check
    // fails or no kept picture exists yet. The check still runs against data/ afterwards.
    if (const char* out = std::getenv("TOV_PREVIEW_PICTURES_OUT")) {
      const std::vector<BYTE> png = platform::EncodeRasterPng(page, 96);
      std::ofstream file(std::string(out) + "/" + name + ".png", std::ios::binary);
      file.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    tovtest::Png expected;
    ASSERT_TRUE(tovtest::ReadPng(tovtest::DataFile(name + ".png"), &expected)) << name;
    // The sizes must agree before any pixel is looked up, because the loops below index the kept
    // picture with this page's coordinates.
    ASSERT_EQ(expected.width, page.width) << name;
    ASSERT_EQ(expected.height, page.height) << name;
    for (size_t i = 0; i < cases.size(); ++i) {
      // Compared cell by cell, so that a failure names the case it belongs to and one bad case
      // does not hide the others. The gaps are not compared.
      const int ox = kGap + int(i % columns) * (w + kGap), oy = kGap + int(i / columns) * (h + kGap);
      int differ = 0, firstX = -1, firstY = -1;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const BYTE* p = &page.bits[size_t(oy + y) * size_t(page.stride) + size_t(ox + x) * 3];
          if (expected.At(ox + x, oy + y) != RGB(p[2], p[1], p[0])) {
            // The count is still zero only at the first difference, so the position is recorded
            // once. It is relative to the cell, not to the whole sheet.
            if (!differ++) firstX = x, firstY = y;
          }
        }
      EXPECT_EQ(differ, 0) << name << ": " << cases[i].name << " differs first at (" << firstX << ", " << firstY
                           << ")";
    }
  }

  // Built before SetUp runs, one for each test. The folder drive_c below its path is what the
  // painter sees as drive C.
  tovtest::TempRoot root_;
  HMODULE resources_ = nullptr;
  preview::Grid last_{};
  RECT lastPaper_{};
  int32_t lastCellUnit_ = 0;
};

TEST_F(PreviewPictures, SheetLayouts) {
  // pagesPerSheetCode is a code and not a number of pages: 2 means 2-up, 3 means 4-up, 4 means
  // 6-up and 6 means 16-up.
  const std::vector<Case> cases = {
      {"2-up on letter: the sheet turns", [](PreviewSettings& s) { s.pagesPerSheetCode = 2, s.pageBorders = 1; }},
      {"4-up, order 0", [](PreviewSettings& s) { s.pagesPerSheetCode = 3, s.pageBorders = 1, s.pageOrder = 0; }},
      {"4-up, order 1", [](PreviewSettings& s) { s.pagesPerSheetCode = 3, s.pageBorders = 1, s.pageOrder = 1; }},
      {"4-up, order 2", [](PreviewSettings& s) { s.pagesPerSheetCode = 3, s.pageBorders = 1, s.pageOrder = 2; }},
      {"4-up, order 3", [](PreviewSettings& s) { s.pagesPerSheetCode = 3, s.pageBorders = 1, s.pageOrder = 3; }},
      {"booklet bound left",
       [](PreviewSettings& s) { s.pagesPerSheetCode = 2, s.booklet = 1, s.duplex = 2; }},
      {"booklet bound right",
       [](PreviewSettings& s) { s.pagesPerSheetCode = 2, s.booklet = 2, s.duplex = 2; }},
      {"16-up", [](PreviewSettings& s) { s.pagesPerSheetCode = 6, s.pageBorders = 1; }},
      {"zoom 10 (shown as 25)", [](PreviewSettings& s) { s.scalePercent = 10; }},
      {"zoom 10, centred", [](PreviewSettings& s) { s.scalePercent = 10, s.centerOnPage = 1; }},
      {"zoom 500, large view", [](PreviewSettings& s) { s.scalePercent = 500, s.largeView = 1; }},
      {"economode", [](PreviewSettings& s) { s.economodeState = 3, s.pagesPerSheetCode = 3, s.pageBorders = 1; }},
      {"sepia", [](PreviewSettings& s) { s.sepia = 1; }},
      {"grey", [](PreviewSettings& s) { s.grayscale = 1; }},
      {"two-sided: binding marks and icon", [](PreviewSettings& s) { s.duplex = 2; }},
      {"two-sided, flipped up", [](PreviewSettings& s) { s.duplex = 2, s.flipPagesUp = 1; }},
      {"simplified cells", [](PreviewSettings& s) { s.simpleContent = 1, s.pagesPerSheetCode = 3, s.pageBorders = 1; }},
      {"mirror", [](PreviewSettings& s) { s.mirror = 1; }},
      {"shift arrow", [](PreviewSettings& s) { s.imageShift = 1, s.imageShiftHorizontal = 1; }},
      {"A4 on letter, scaled to fit",
       [](PreviewSettings& s) {
         // A4 is 59 narrower than letter but 176 taller, so the document is too large for the
         // output in one direction only.
         s.documentWidth = 2100, s.documentHeight = 2970, s.printDocumentOn = 1, s.scaleToFit = 1;
         s.outputWidth = 2159, s.outputHeight = 2794;
       }},
      {"letter on A3 at the bottom right",
       [](PreviewSettings& s) {
         // The document stays letter size, so 2970 - 2159 = 811 of the width and 4200 - 2794 =
         // 1406 of the height are left over, which makes the alignment visible.
         s.printDocumentOn = 1, s.outputWidth = 2970, s.outputHeight = 4200, s.pageAlignment = 8;
       }},
      {"margin guide, large view", [](PreviewSettings& s) { s.marginGuide = 1, s.marginGuideStyle = 1, s.largeView = 1; }},
      {"sheets and tabs",
       [](PreviewSettings& s) { s.frontSheet1 = 1, s.backSheet1 = 1, s.backSheet2 = 1, s.tabSheets = 1; }},
      {"landscape 6-up", [](PreviewSettings& s) { s.orientation = 2, s.pagesPerSheetCode = 4, s.pageBorders = 1; }},
  };
  // The 24 cases fill four rows of six, a picture of 928 x 780 pixels.
  CheckPicture("layouts", cases, 6);
}

TEST_F(PreviewPictures, StapleCodes) {
  std::vector<Case> cases;
  static const int kCodes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
                               18, 19, 20, 21, 22, 23, 24, 25, 26, 30};
  // Static because each Case keeps a pointer into these strings. Cleared first, so a test repeated
  // in one process does not append to the names of the run before.
  static std::vector<std::string> names;
  names.clear();
  // All names are added before the first c_str() is taken. A growing vector moves its strings, and
  // the characters of a short string move with it, so an earlier pointer would dangle.
  for (int code : kCodes) names.push_back("staple code " + std::to_string(code));
  for (size_t i = 0; i < std::size(kCodes); ++i) {
    // Copied into the setter by value, since the setter runs later, inside CheckPicture, when this
    // loop is over.
    const int code = kCodes[i];
    cases.push_back({names[i].c_str(), [code](PreviewSettings& s) { s.stapleCode = code; }});
  }
  // From here on, codes drawn above come again with other settings, so a change can be told from
  // the plain cell of the same code.
  cases.push_back({"22 on landscape", [](PreviewSettings& s) { s.stapleCode = 22, s.orientation = 2; }});
  cases.push_back({"2 rotated", [](PreviewSettings& s) { s.stapleCode = 2, s.finishingRotated = 1; }});
  cases.push_back({"2 at the edge", [](PreviewSettings& s) { s.stapleCode = 2, s.stapleAtEdge = 1; }});
  cases.push_back({"2 flipped up, punched left",
                   [](PreviewSettings& s) { s.stapleCode = 2, s.flipPagesUp = 1, s.punchEdge = 1, s.punchLayout = 2; }});
  cases.push_back({"simple stapler A, code 1", [](PreviewSettings& s) { s.stapleCode = 1, s.staplerKind = 1; }});
  cases.push_back({"simple stapler A, code 8", [](PreviewSettings& s) { s.stapleCode = 8, s.staplerKind = 1; }});
  cases.push_back({"simple stapler B, code 1", [](PreviewSettings& s) { s.stapleCode = 1, s.staplerKind = 2; }});
  cases.push_back({"booklet with saddle stitch",
                   [](PreviewSettings& s) { s.stapleCode = 20, s.booklet = 1, s.pagesPerSheetCode = 2; }});
  // 28 codes and 8 extra cases make 36 cells, four full rows of nine on smaller canvases.
  CheckPicture("staples", cases, 9, 100, 130);
}

TEST_F(PreviewPictures, PunchEdgesAndLayouts) {
  std::vector<Case> cases;
  static std::vector<std::string> names;
  names.clear();
  for (int edge = 1; edge <= 5; ++edge)
    for (int layout = 1; layout <= 4; ++layout) names.push_back("edge " + std::to_string(edge) + " layout " +
                                                                std::to_string(layout));
  // Pairs names with cases by position, so both double loops must run in the same order. Edge 2
  // with layout 3 is entry (2 - 1) * 4 + (3 - 1) = 6.
  size_t n = 0;
  for (int edge = 1; edge <= 5; ++edge)
    for (int layout = 1; layout <= 4; ++layout)
      cases.push_back({names[n++].c_str(), [edge, layout](PreviewSettings& s) {
                         s.punchEdge = edge, s.punchLayout = layout;
                       }});
  // An edge outside the 1 to 5 drawn above, with a valid layout, so that only the edge can be the
  // reason for an empty sheet.
  cases.push_back({"edge 7: nothing", [](PreviewSettings& s) { s.punchEdge = 7, s.punchLayout = 2; }});
  cases.push_back({"edge 1 rotated", [](PreviewSettings& s) { s.punchEdge = 1, s.punchLayout = 2, s.finishingRotated = 1; }});
  // This case and the next differ only in the staple code, which shows how the holes and each
  // staple position share the sheet.
  cases.push_back({"edge 1 with staple 2", [](PreviewSettings& s) { s.punchEdge = 1, s.punchLayout = 2, s.stapleCode = 2; }});
  cases.push_back({"edge 1 with staple 1", [](PreviewSettings& s) { s.punchEdge = 1, s.punchLayout = 2, s.stapleCode = 1; }});
  CheckPicture("punch", cases, 8, 100, 130);
}

TEST_F(PreviewPictures, FoldCodes) {
  std::vector<Case> cases;
  static std::vector<std::string> names;
  names.clear();
  // The outer number is the orientation as the record stores it: 1 for portrait, 2 for landscape.
  for (int o = 1; o <= 2; ++o)
    for (int code = 1; code <= 16; ++code) names.push_back((o == 1 ? "portrait fold " : "landscape fold ") + std::to_string(code));
  size_t n = 0;
  for (int o = 1; o <= 2; ++o)
    for (int code = 1; code <= 16; ++code)
      cases.push_back({names[n++].c_str(), [o, code](PreviewSettings& s) {
                         s.orientation = int16_t(o), s.foldCode = code;
                       }});
  // Differs from the cell "portrait fold 9" only by the inward flag.
  cases.push_back({"half fold inward", [](PreviewSettings& s) { s.foldCode = 9, s.foldInward = 1; }});
  cases.push_back({"two-sided fold 1", [](PreviewSettings& s) { s.foldCode = 1, s.duplex = 2; }});
  // 34 cases leave the last two cells of the fourth row empty; they keep the grey fill and are not
  // compared.
  CheckPicture("folds", cases, 9, 100, 130);
}

TEST_F(PreviewPictures, TextWatermarks) {
  std::vector<Case> cases;
  static std::vector<std::string> names;
  names.clear();
  for (int shade = 0; shade <= 9; ++shade) names.push_back("grey shade " + std::to_string(shade));
  for (int color = 1; color <= 6; ++color) names.push_back("colour " + std::to_string(color) + " shade 3");
  for (int color = 1; color <= 6; ++color) names.push_back("colour " + std::to_string(color) + " shade 9");
  size_t n = 0;
  // The settings common to the text cases. Each setter calls this first and then changes single
  // fields; the other way round, the angle of 0 or the noWatermark of 1 set by some cases would be
  // overwritten.
  auto text = [](PreviewSettings& s) {
    s.noWatermark = 0;
    s.watermarkSize = 200;
    s.angle = 45;
    const char16_t draft[] = u"Draft";
    // Six units are copied, the five letters and the terminator, while textLength counts the
    // letters alone.
    for (int i = 0; i < 6; ++i) s.watermarkText[i] = draft[i];
    s.textLength = 5;
  };
  for (int shade = 0; shade <= 9; ++shade)
    cases.push_back({names[n++].c_str(), [=](PreviewSettings& s) { text(s), s.shade = shade; }});
  for (int color = 1; color <= 6; ++color)
    cases.push_back({names[n++].c_str(), [=](PreviewSettings& s) { text(s), s.shade = 3, s.colorIndex = color; }});
  for (int color = 1; color <= 6; ++color)
    cases.push_back({names[n++].c_str(), [=](PreviewSettings& s) { text(s), s.shade = 9, s.colorIndex = color; }});
  // Asks for shade 2 with text kind 4; the kept picture should match the plain cell of shade 6 in
  // strength, not that of shade 2.
  cases.push_back({"date stamp raised to shade 6", [=](PreviewSettings& s) { text(s), s.shade = 2, s.textKind = 4; }});
  cases.push_back({"anchor 1", [=](PreviewSettings& s) { text(s), s.shade = 9, s.anchor = 1, s.angle = 0; }});
  cases.push_back({"anchor 9", [=](PreviewSettings& s) { text(s), s.shade = 9, s.anchor = 9, s.angle = 0; }});
  cases.push_back({"4-up, first page only",
                   [=](PreviewSettings& s) { text(s), s.shade = 9, s.pagesPerSheetCode = 3, s.watermarkFirstPageOnly = 1; }});
  cases.push_back({"bold italic in grey on colour", [=](PreviewSettings& s) {
                     text(s), s.shade = 7, s.colorIndex = 1, s.fontStyle = 3, s.grayscale = 1;
                   }});
  // All watermark settings are filled in and only the switch is off, so the switch alone must
  // suppress the text.
  cases.push_back({"none", [=](PreviewSettings& s) { text(s), s.shade = 9, s.noWatermark = 1; }});
  CheckPicture("watermarks", cases, 8, 100, 130);
}

TEST_F(PreviewPictures, PosterAndFoldPanels) {
  const std::vector<Case> cases = {
      {"3 x 3 poster, the middle tile chosen",
       [](PreviewSettings& s) {
         s.posterMode = 1, s.posterLayout = 1, s.posterGrid = 3;
         // Tile 4, counted from 0, is row 4 / 3 = 1 and column 4 % 3 = 1, the centre of a 3 x 3
         // grid. All 25 flags are written, so no other tile stays chosen.
         for (int i = 0; i < 25; ++i) s.tileSelected[i] = i == 4;
       }},
      {"2 x 2 poster, all chosen", [](PreviewSettings& s) { s.posterMode = 1, s.posterLayout = 0, s.posterGrid = 2; }},
      {"poster layout 4: no tiles", [](PreviewSettings& s) { s.posterMode = 1, s.posterLayout = 4, s.posterGrid = 5; }},
      {"fold panels, portrait", [](PreviewSettings& s) { s.foldAdjustView = 1; }},
      {"fold panels, landscape", [](PreviewSettings& s) { s.foldAdjustView = 1, s.orientation = 2; }},
  };
  CheckPicture("poster", cases, 5);
}

// ---- the numbers ----

// Worked by hand from the grid's rule: cell height from the rows and the
// unit, width by the aspect value, the width governing when the side gap
// falls below half a unit.
TEST(PreviewGrid, CellsAndGaps) {
  // The expected values stand for rows, columns, cell width, cell height, gapV and gapH. In the
  // first case the height is (85 - 3 * 4) / 2 = 36. With cells 20 wide the side gap is (48 - 2 *
  // 20) / 3 = 2, which is not below half of the unit 4, so the height governs.
  const struct {
    const char* what;
    int32_t code;
    bool portrait, turned;
    int32_t w, h, unit;
    preview::Grid expected;
  } cases[] = {
      {"4-up portrait", 3, true, false, 48, 85, 4, {2, 2, 20, 36, 4, 2}},
      {"2-up turned", 2, true, true, 83, 43, 4, {1, 2, 18, 35, 4, 15}},
      {"2-up not turned", 2, true, false, 48, 85, 4, {2, 1, 40, 22, 13, 4}},
      {"16-up", 6, true, false, 48, 85, 4, {4, 4, 9, 16, 4, 2}},
      {"6-up, the width governs", 4, false, false, 60, 100, 5, {2, 3, 13, 7, 28, 5}},
      {"one page: the whole area", 1, true, false, 48, 85, 4, {1, 1, 48, 85, 0, 0}},
      {"an empty area reads as 11 x 17", 1, true, false, 0, 85, 4, {1, 1, 2794, 4318, 0, 0}},
      {"an unknown code lays out 1 x 1", 7, true, false, 48, 85, 4, {1, 1, 40, 22, 31, 4}},
  };
  // Where the width governs, the unit becomes the side gap. For 6-up the width is (60 - 4 * 5) / 3
  // = 13, and the height of 7 leaves (100 - 2 * 7) / 3 = 28 between the rows. Divisions drop the
  // remainder.
  for (const auto& c : cases) {
    // A width of 0 alone is enough for the area to count as empty; the result is then 11 x 17
    // inches in tenths of a millimetre, not the 85 passed as height.
    const preview::Grid g = preview::LayoutGrid(c.code, c.portrait, c.turned, c.w, c.h, c.unit);
    EXPECT_EQ(g.rows, c.expected.rows) << c.what;
    EXPECT_EQ(g.columns, c.expected.columns) << c.what;
    EXPECT_EQ(g.cellWidth, c.expected.cellWidth) << c.what;
    EXPECT_EQ(g.cellHeight, c.expected.cellHeight) << c.what;
    EXPECT_EQ(g.gapV, c.expected.gapV) << c.what;
    EXPECT_EQ(g.gapH, c.expected.gapH) << c.what;
  }
}

TEST(PreviewGrid, TurnedSheets) {
  // The turn depends on the sides being unequal, not on which one is longer: 2-up turns on letter
  // both upright and lying. The square sheet appears twice, so that only the variant can explain
  // the different answers.
  const struct {
    const char* what;
    int32_t code, variant, w, h;
    bool turned;
  } cases[] = {
      {"2-up letter portrait", 2, 0, 2159, 2794, true},
      {"6-up letter portrait", 4, 0, 2159, 2794, true},
      {"2-up letter landscape", 2, 0, 2794, 2159, true},
      {"2-up square", 2, 0, 2000, 2000, false},
      {"4-up never", 3, 0, 2159, 2794, false},
      {"layout variant 3 always", 2, 3, 2000, 2000, true},
  };
  for (const auto& c : cases) EXPECT_EQ(preview::IsSheetRotated(c.code, c.variant, c.w, c.h), c.turned) << c.what;
}

TEST(PreviewWatermarkColors, ShadesAndFamilies) {
  // One level per shade, from light to full strength. It goes into the channels the colour family
  // leaves open: shade 2 is 165, so family 1 gives (255, 165, 165) and family 4 gives (165, 255,
  // 255).
  const int levels[10] = {215, 185, 165, 135, 120, 100, 70, 50, 30, 0};
  for (int shade = 0; shade <= 9; ++shade) {
    const int v = levels[shade];
    EXPECT_EQ(preview::WatermarkColor(0, shade), RGB(v, v, v)) << shade;
    EXPECT_EQ(preview::WatermarkColor(1, shade), RGB(255, v, v)) << shade;
    EXPECT_EQ(preview::WatermarkColor(2, shade), RGB(255, 255, v)) << shade;
    EXPECT_EQ(preview::WatermarkColor(3, shade), RGB(v, 255, v)) << shade;
    EXPECT_EQ(preview::WatermarkColor(4, shade), RGB(v, 255, 255)) << shade;
    EXPECT_EQ(preview::WatermarkColor(5, shade), RGB(v, v, 255)) << shade;
    EXPECT_EQ(preview::WatermarkColor(6, shade), RGB(255, v, 255)) << shade;
    // Index 9 belongs to no family and must give the same grey as index 0.
    EXPECT_EQ(preview::WatermarkColor(9, shade), RGB(v, v, v)) << "another index draws grey";
  }
  EXPECT_EQ(preview::WatermarkColor(1, 9), RGB(255, 0, 0)) << "shade 9 of red is pure red";
}

TEST(PreviewWatermarkColors, MulDivRoundsHalfAwayFromZero) {
  using preview::draw::MulDiv;
  EXPECT_EQ(MulDiv(10, 96, 72), 13);   // 13.33
  EXPECT_EQ(MulDiv(3, 1, 2), 2);       // 1.5
  // Rounding has to follow the sign: -1.5 becomes -2. Adding a half and cutting off would give (-3
  // + 1) / 2 = -1.
  EXPECT_EQ(MulDiv(-3, 1, 2), -2);
  EXPECT_EQ(MulDiv(40, 96, 72), 53);   // 53.33
  // A zero divisor is answered with -1 instead of a division.
  EXPECT_EQ(MulDiv(5, 3, 0), -1);
  // The result would be 2 to the power of 32, too large for a 32-bit int, and is answered with -1
  // as well.
  EXPECT_EQ(MulDiv(0x40000000, 4, 1), -1);
}

// An image watermark: a picture of one colour, 240 x 260 pixels, is drawn
// 20 x 20 (a twelfth and a thirteenth) in the middle of the page.
class PreviewImageWatermark : public PreviewPictures {
 protected:
  // Writes the same file on each call, so a second call replaces the first picture. Returns the
  // path as the painter sees it, not the one on the host.
  std::string WriteImage(COLORREF color) {
    platform::RasterPage page;
    page.width = 240;
    page.height = 260;
    // Needs no padding: 240 * 3 = 720 is already a multiple of 4.
    page.stride = page.width * 3;
    page.bits.resize(size_t(page.stride) * size_t(page.height));
    for (size_t i = 0; i < page.bits.size(); i += 3)
      page.bits[i] = GetBValue(color), page.bits[i + 1] = GetGValue(color), page.bits[i + 2] = GetRValue(color);
    const std::vector<BYTE> png = platform::EncodeRasterPng(page, 96);
    std::filesystem::create_directories(root_.path() + "/drive_c");
    // The stream is closed when the function returns, so the file is complete before a caller
    // paints it.
    std::ofstream out(root_.path() + "/drive_c/stamp.png", std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    return "C:\\stamp.png";
  }
  // Builds on Letter(), so the record has no canvases yet; Paint sets them, and a test that paints
  // by itself must do so too.
  PreviewSettings WithImage(const std::string& path, int layer) {
    PreviewSettings s = Letter();
    s.isImage = 1;
    s.imageLayer = layer;
    // Anchor 4 is the middle of the page, where the picture meets some of the page's own lines.
    s.imageAnchor = 4;
    for (size_t i = 0; i < path.size() && i < 255; ++i) s.imagePath[i] = char16_t(path[i]);
    return s;
  }
  // The value expected of one channel. A blue picture over white gives 0.55 * 255 = 140 for red
  // and green and 255 for blue.
  static int Blend(int image, int content) { return int(std::lround(0.45 * image + 0.55 * content)); }
};

TEST_F(PreviewImageWatermark, LayerZeroBlendsNearlyHalfOverTheContent) {
  const std::string path = WriteImage(RGB(0, 0, 255));
  PreviewSettings plain = Letter();
  // The two paints differ only in the picture, so each changed pixel must come from it.
  const std::vector<COLORREF> before = Paint(plain);
  const std::vector<COLORREF> after = Paint(WithImage(path, 0));
  int blended = 0, overContent = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    // A pixel the blend leaves as it was cannot be told from one outside the picture. The count
    // below therefore asks for 360 of the 400 pixels and not for all of them.
    if (before[i] == after[i]) continue;
    const COLORREF c = before[i], d = after[i];
    // Every changed pixel is 0.45 of the image over 0.55 of what was there.
    EXPECT_NEAR(GetRValue(d), Blend(0, GetRValue(c)), 1) << i;
    EXPECT_NEAR(GetGValue(d), Blend(0, GetGValue(c)), 1) << i;
    EXPECT_NEAR(GetBValue(d), Blend(255, GetBValue(c)), 1) << i;
    ++blended;
    // Over white alone, the check could not show that the content shines through; this counts the
    // changed pixels that had something drawn on them.
    if (c != RGB(255, 255, 255)) ++overContent;
  }
  EXPECT_GE(blended, 20 * 20 * 9 / 10) << "the 20 x 20 picture";
  EXPECT_GT(overContent, 0) << "some of it over the page's lines";
  // Behind the content (layer 1) the picture is opaque.
  const std::vector<COLORREF> behind = Paint(WithImage(path, 1));
  // Counts pure blue, which a blended pixel over white would not be. Content drawn on top may
  // cover part of the picture, so half of the 400 pixels is enough.
  int opaque = 0;
  for (size_t i = 0; i < before.size(); ++i)
    if (behind[i] == RGB(0, 0, 255)) ++opaque;
  EXPECT_GE(opaque, 20 * 20 / 2);
}

TEST_F(PreviewImageWatermark, GreyUsesTheLuminanceWeights) {
  const std::string path = WriteImage(RGB(255, 0, 0));
  PreviewSettings grey = WithImage(path, 2);
  grey.grayscale = 1;
  PreviewSettings plain = Letter();
  // The plain page is painted in grey too; otherwise the page's own colours would count as
  // changes.
  plain.grayscale = 1;
  const std::vector<COLORREF> before = Paint(plain);
  const std::vector<COLORREF> after = Paint(grey);
  int changed = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i] == after[i]) continue;
    ++changed;
    const COLORREF d = after[i];
    EXPECT_EQ(GetRValue(d), GetGValue(d)) << i;
    EXPECT_EQ(GetGValue(d), GetBValue(d)) << i;
    // 0.299 * 255 is 76.2. The same value is expected whatever lay below, which also shows that
    // layer 2 does not blend.
    EXPECT_NEAR(GetRValue(d), 76, 1) << "0.299 of full red, opaque";
  }
  EXPECT_GE(changed, 20 * 20 * 9 / 10);
}

// A JPEG watermark repainted as a dialog repaints it: the picture is decoded
// once and drawn from the decoded copy every time after while the file stays
// as it was; a file replaced is decoded again, a file removed draws nothing,
// and a new path is decoded again.
TEST_F(PreviewImageWatermark, TheDecodedPictureIsKeptAcrossPaintsWhileItsFileStays) {
  std::filesystem::create_directories(root_.path() + "/drive_c");
  std::filesystem::copy_file(tovtest::DataFile("stamp.jpg"), root_.path() + "/drive_c/stamp.jpg");
  PreviewSettings s = WithImage("C:\\stamp.jpg", 2);
  // Paint() makes a new painter for each call, which could keep nothing between paints. This test
  // therefore holds its own windows and one painter throughout.
  HWND dialog = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, kWidth + 20, kHeight + 20, nullptr,
                                nullptr, nullptr, nullptr);
  HWND canvases[2];
  const int ids[2] = {IDC_BTN_PREVIEW_PORT, IDC_BTN_PREVIEW_LAND};
  for (int i = 0; i < 2; ++i)
    canvases[i] = CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 10, 10, kWidth, kHeight,
                                  dialog, reinterpret_cast<HMENU>(INT_PTR(ids[i])), nullptr, nullptr);
  s.portraitControl = canvases[0];
  s.landscapeControl = canvases[1];
  CJXPagePreview preview;
  // Captures the record by reference, so each change made to s below takes effect at the next
  // call.
  auto paint = [&] {
    InvalidateRect(canvases[0], nullptr, TRUE);
    preview.LoadSettings(s);
    preview.Paint();
  };
  auto countPixels = [&](bool wantRed) {
    HDC dc = GetDC(canvases[0]);
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const COLORREF c = GetPixel(dc, x, y);
        // Puts the wanted colour first and the other two after it, so one test serves both red and
        // blue.
        const int main = wantRed ? GetRValue(c) : GetBValue(c), a = wantRed ? GetGValue(c) : GetRValue(c),
                  b = wantRed ? GetBValue(c) : GetGValue(c);
        // The limits are loose because a JPEG does not give back exact colours.
        if (main > 200 && a < 60 && b < 60) ++n;
      }
    ReleaseDC(canvases[0], dc);
    return n;
  };
  auto bluePixels = [&] { return countPixels(false); };
  // The page's own blue (its letter and chart), without a picture.
  s.isImage = 0;
  s.imagePath[0] = 0;
  paint();
  // The page has blue of its own, so later counts are measured against this one and not against
  // zero.
  const int content = bluePixels();
  // WithImage returns a new record, so the canvases have to be filled in again.
  s = WithImage("C:\\stamp.jpg", 2);
  s.portraitControl = canvases[0];
  s.landscapeControl = canvases[1];
  for (int i = 0; i < 200; ++i) paint();
  EXPECT_EQ(preview.imageDecodes(), 1);
  // The 480 x 520 picture is drawn 40 x 40 over the page, opaque.
  EXPECT_GE(bluePixels(), content + 40 * 40 * 8 / 10) << "the kept picture is still drawn";
  // The file replaced by a red picture at the same path: the red one shows.
  const int redContent = countPixels(true);
  WriteImage(RGB(255, 0, 0));
  // PNG data now lies under the .jpg name. The path in the record is unchanged, so only the file
  // itself can tell the painter to decode again.
  std::filesystem::copy_file(root_.path() + "/drive_c/stamp.png", root_.path() + "/drive_c/stamp.jpg",
                             std::filesystem::copy_options::overwrite_existing);
  paint();
  // The second paint must use the new copy: the count goes to 2 and not to 3.
  paint();
  EXPECT_EQ(preview.imageDecodes(), 2);
  // Equality is exact, so this also relies on the page's own blue lying outside the area the
  // picture covers.
  EXPECT_EQ(bluePixels(), content) << "the old picture is gone";
  // The 240 x 260 picture is drawn at half the size of the first.
  EXPECT_GE(countPixels(true), redContent + 20 * 20 * 8 / 10) << "the new picture is drawn";
  // The file removed: nothing is drawn, and nothing is decoded.
  std::filesystem::remove(root_.path() + "/drive_c/stamp.jpg");
  paint();
  // A missing file must neither be decoded nor leave the last decoded copy on the page.
  EXPECT_EQ(preview.imageDecodes(), 2);
  EXPECT_EQ(bluePixels(), content);
  EXPECT_LT(countPixels(true), redContent + 20 * 20 * 8 / 10);
  // Another picture is decoded for its own path; a missing one draws nothing.
  const std::string other = WriteImage(RGB(0, 0, 255));
  // Writes all 256 units, so nothing of the former path is left behind the new one.
  for (size_t i = 0; i < 256; ++i) s.imagePath[i] = i < other.size() ? char16_t(other[i]) : 0;
  paint();
  paint();
  EXPECT_EQ(preview.imageDecodes(), 3);
  EXPECT_GE(bluePixels(), content + 20 * 20 * 8 / 10);
  // Changes C:\stamp.png into C:\xtamp.png, a file that does not exist, while the file of the kept
  // picture is still there.
  s.imagePath[3] = u'x';
  paint();
  EXPECT_EQ(preview.imageDecodes(), 3);
  EXPECT_EQ(bluePixels(), content);
  DestroyWindow(dialog);
}

}  // namespace

namespace {

// tovhost preview draw paints a case file as the painter does in a dialog.
TEST_F(PreviewPictures, DrawVerbPaintsACaseFile) {
  const std::string host = std::string(TOV_OUTPUT_DIR) + "/tovhost";
  // The tool is a separate program, so a build without it skips this test instead of failing it.
  if (!std::filesystem::exists(host)) GTEST_SKIP() << "tovhost is not built";
  const std::string out = root_.path() + "/heavy.png";
  // The shell returns only when the tool has ended, so the picture is complete when it is read
  // below.
  ASSERT_EQ(tovtest::RunShell(host + " --root " + root_.path() + " preview draw " +
                              tovtest::DataFile("heavy.case") + " --png " + out + " --canvas 200x260"),
            0);
  // Copied before the comparison, as in CheckPicture, so a changed picture can be looked at even
  // when the check fails.
  if (const char* dir = std::getenv("TOV_PREVIEW_PICTURES_OUT"))
    std::filesystem::copy_file(out, std::string(dir) + "/heavy.png", std::filesystem::copy_options::overwrite_existing);
  tovtest::Png made, kept;
  ASSERT_TRUE(tovtest::ReadPng(out, &made));
  ASSERT_TRUE(tovtest::ReadPng(tovtest::DataFile("heavy.png"), &kept));
  // Must match the size given with --canvas in the command above.
  ASSERT_EQ(made.width, 200);
  ASSERT_EQ(made.height, 260);
  ASSERT_EQ(kept.width, made.width);
  ASSERT_EQ(kept.height, made.height);
  // Compared as one truth value, so a failure does not print the whole pixel array.
  EXPECT_TRUE(made.rgb == kept.rgb);
  // A bad field is refused with its line.
  const std::string bad = root_.path() + "/bad.case";
  // The unnamed stream is closed at the end of this statement, so the file is complete before the
  // tool opens it.
  std::ofstream(bad) << "pagesPerSheet = 2\n";
  // Only the exit code is checked here; the message itself is thrown away to keep the test's
  // output quiet.
  EXPECT_NE(tovtest::RunShell(host + " --root " + root_.path() + " preview draw " + bad + " --png " + out +
                              " 2>/dev/null"),
            0);
}

}  // namespace
