// The pages on the previewed sheet: the grid and its order, each page's
// stylised content and number, the binding decorations, the mirror and the
// image-shift arrow.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "preview_draw.h"
#include "ui/core/base/jx_utility.h"
#include "ui/preview/page_preview.h"
#include "win32/gdi.h"
#include "win32/gdi_raster.h"
#include "win32/resources.h"

using namespace preview::draw;

namespace preview {

// Picks rows and columns for the code, sizes the cells from the height first, and falls back to
// sizing from the width when the side gaps would drop below u / 2. With W 200, H 300, u 10, code 2
// and a portrait page not turned, r is 66: the first try gives cells of 204 x 135 with gapH -2,
// the second 180 x 118 with gapV 21 and gapH 10.
Grid LayoutGrid(int32_t code, bool portrait, bool turned, int32_t W, int32_t H, int32_t u) {
  if (W == 0 || H == 0) W = 2794, H = 4318;
  Grid g;
  // True for a landscape page that is not turned and for a portrait page that is. Codes 2 and 4
  // then swap their rows and columns.
  const bool across = (portrait && turned) || (!portrait && !turned);
  int32_t r = 0;
  switch (code) {
    case 1: g.rows = 1, g.columns = 1, r = W * 100 / H; break;
    case 2: g.rows = across ? 1 : 2, g.columns = across ? 2 : 1, r = W * 100 / H; break;
    case 3: g.rows = 2, g.columns = 2, r = H * 100 / W; break;
    case 4: g.rows = across ? 2 : 3, g.columns = across ? 3 : 2, r = W * 100 / H; break;
    case 5: g.rows = 3, g.columns = 3, r = H * 100 / W; break;
    case 6: g.rows = 4, g.columns = 4, r = H * 100 / W; break;
    default: g.rows = 1, g.columns = 1, r = W * 100 / H; break;
  }
  // r is the cell's height as a percentage of its width. It is a divisor below, so a ratio that
  // rounds down to 0 is raised to 1.
  r = std::max(r, int32_t(1));
  // Holds g by reference and has to run again after a change of the cell size, or the gaps would
  // still belong to the earlier size. The outer gaps count too: two columns have three gaps.
  auto gaps = [&] {
    g.gapV = (H - g.cellHeight * g.rows) / (g.rows + 1);
    g.gapH = (W - g.cellWidth * g.columns) / (g.columns + 1);
  };
  g.cellHeight = (H - u * (g.rows + 1)) / g.rows;
  g.cellWidth = g.cellHeight * 100 / r;
  gaps();
  if (g.gapH < u / 2) {
    g.cellWidth = (W - (g.columns + 1) * u) / g.columns;
    g.cellHeight = r * g.cellWidth / 100;
    gaps();
  }
  // A single page fills the whole area, whatever size the ratio gave above.
  if (code == 1) {
    g.cellWidth = W, g.cellHeight = H;
    g.gapV = g.gapH = 0;
  }
  return g;
}

}  // namespace preview

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255), kGrey = RGB(128, 128, 128);

// Compares the whole layout value, so a DC with further layout flags set does not count as right
// to left.
bool RightToLeft(HDC dc) { return GetLayout(dc) == 1; }

// A font selected for a few texts and deleted after them.
class FontScope {
 public:
  // If the font can't be created, old_ stays null, the DC keeps its present font and the
  // destructor has nothing to undo.
  FontScope(HDC dc, const LOGFONTW& lf) : dc_(dc), font_(CreateFontIndirectW(&lf)) {
    old_ = font_ ? SelectObject(dc, font_) : nullptr;
  }
  // The old font goes back first, as a font must not be deleted while it is selected into a DC.
  ~FontScope() {
    if (old_) SelectObject(dc_, old_);
    if (font_) DeleteObject(font_);
  }
  // A copy would restore and delete the same font a second time.
  FontScope(const FontScope&) = delete;
  FontScope& operator=(const FontScope&) = delete;

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ old_ = nullptr;
};

}  // namespace

// Tells the drawing methods whether to add ZoomShift() to their positions. The second condition
// holds for layout variant 5 at any percentage.
bool CJXPagePreview::ZoomedDown() const {
  return (s_.scalePercent < 100 && !s_.largeView) || (s_.layoutVariant == 5 && s_.actualSizeInLargeView);
}

// How far the content of a page drawn smaller than its cell moves.
POINT CJXPagePreview::ZoomShift() const {
  // Centred content moves by the distance between the middle of the cell and the middle of the
  // page area. Otherwise it moves by the difference of the two margins, so that content inset by
  // cellUnit_ ends up inset by unit_: with 20 and 12 the shift is 8 both ways.
  if (s_.centerOnPage)
    return POINT{(pageArea_.left + pageArea_.right) / 2 - (cell_.left + cell_.right) / 2,
                 (pageArea_.top + pageArea_.bottom) / 2 - (cell_.top + cell_.bottom) / 2};
  return POINT{unit_ - cellUnit_, unit_ - cellUnit_};
}

// Needs pageArea_, turned_ and unit_ to be set, and has to run before ForEachCell(), whose drawing
// relies on the grid, the margin and the line pitch worked out here.
void CJXPagePreview::LayoutCells() {
  grid_ = preview::LayoutGrid(s_.pagesPerSheetCode, s_.orientation != 2, turned_, Width(pageArea_),
                              Height(pageArea_), unit_);
  const bool scale = (s_.pagesPerSheetCode == 1 && s_.scalePercent != 100 && !s_.largeView) ||
                     (s_.layoutVariant == 5 && s_.actualSizeInLargeView);
  // Only the cell size is scaled. The gaps stay as they were, so a single cell keeps its top left
  // corner and shrinks or grows from there.
  if (scale) {
    grid_.cellWidth = grid_.cellWidth * s_.scalePercent / 100;
    grid_.cellHeight = grid_.cellHeight * s_.scalePercent / 100;
  }
  // The cell's own margin, a 28th of its width plus a 28th of its height: a cell of 280 x 392 gets
  // 10 + 14 = 24.
  cellUnit_ = grid_.cellWidth / 28 + grid_.cellHeight / 28;
  // The distance between text lines, 16 for a longer side of 392. The minimum of 2 keeps the line
  // loops moving forward in tiny cells.
  pitch_ = std::max(std::max(grid_.cellWidth, grid_.cellHeight) / 24, int32_t(2));
}

// Visits the cells in the chosen page order and numbers them as it goes, so the order of the loops
// alone decides which number a cell gets. In a 2 x 2 grid, order 1 numbers down the columns, and
// order 2 gives number 1 to the top right cell.
void CJXPagePreview::ForEachCell() {
  if (s_.printDocumentOn && sameSize_ && !s_.booklet && s_.scalePercent == 100) {
    grid_.cellWidth = Width(paper_);
    grid_.cellHeight = Height(paper_);
  }
  // A booklet overrides the page order: value 1 runs left to right, other nonzero values right to
  // left.
  const int32_t order = s_.booklet ? (s_.booklet == 1 ? 0 : 2) : s_.pageOrder;
  const int32_t rows = grid_.rows, cols = grid_.columns;
  pageNumber_ = 1;
  // PlaceCell() comes first because the drawing methods read cell_. The first matching view wins,
  // so simple content hides the fold and staple views. Poster tiles go on top of whatever was
  // drawn.
  auto visit = [&](int32_t i, int32_t j) {
    PlaceCell(i, j);
    const int32_t n = pageNumber_;
    if (s_.simpleContent) DrawSimpleCell(n);
    else if (s_.foldAdjustView) DrawFoldPanels();
    else if (s_.foldCode == 2 || s_.foldCode == 3 || s_.foldCode == 7 || s_.foldCode == 16) DrawFoldMarks();
    else if (s_.stapleCode == 19) DrawStapleMarks();
    else DrawCell(n);
    if (s_.posterMode == 1 && s_.pagesPerSheetCode == 1 && s_.duplex == 1) DrawPosterTiles();
    ++pageNumber_;
  };
  switch (order) {
    case 1:
      for (int32_t j = 1; j <= cols; ++j)
        for (int32_t i = 1; i <= rows; ++i) visit(i, j);
      break;
    case 2:
      for (int32_t i = 1; i <= rows; ++i)
        for (int32_t j = cols; j >= 1; --j) visit(i, j);
      break;
    case 3:
      for (int32_t j = cols; j >= 1; --j)
        for (int32_t i = 1; i <= rows; ++i) visit(i, j);
      break;
    default:
      for (int32_t i = 1; i <= rows; ++i)
        for (int32_t j = 1; j <= cols; ++j) visit(i, j);
      break;
  }
}

// Both indexes count from 1, so column j has j gaps and j - 1 cells to its left. With a gap of 10
// and cells 90 wide, column 2 starts at 20 + 90 = 110.
void CJXPagePreview::PlaceCell(int32_t i, int32_t j) {
  cell_.left = pageArea_.left + j * grid_.gapH + (j - 1) * grid_.cellWidth;
  cell_.top = pageArea_.top + i * grid_.gapV + (i - 1) * grid_.cellHeight;
  cell_.right = cell_.left + grid_.cellWidth;
  cell_.bottom = cell_.top + grid_.cellHeight;
  // The grid position stands in the large view and when no separate document size is in use.
  // Below, the cell is placed against the paper instead.
  if (s_.largeView || !s_.printDocumentOn) return;
  if (s_.scaleToFit) {
    if (s_.booklet) return;
    const int w = grid_.cellWidth, h = grid_.cellHeight;
    cell_.left = paper_.left + (Width(paper_) - w) / 2;
    cell_.top = paper_.top + (Height(paper_) - h) / 2;
    cell_.right = cell_.left + w;
    cell_.bottom = cell_.top + h;
    // A cell larger than the paper is cut to it, each direction by itself, so the centring above
    // can't leave it hanging over the edges.
    if (w > Width(paper_)) cell_.left = paper_.left, cell_.right = paper_.right;
    if (h > Height(paper_)) cell_.top = paper_.top, cell_.bottom = paper_.bottom;
  } else {
    // Starts in the paper's corner; AlignCell() then spreads the free space.
    cell_ = RECT{paper_.left, paper_.top, paper_.left + grid_.cellWidth, paper_.top + grid_.cellHeight};
    AlignCell();
  }
}

// pageAlignment counts row by row from 0 at the top left, so 5 is row 1, column 2: middle right.
// With paper 200 wide and a cell of 120, the free 80 gives a move of 0, 40 or 80. A cell larger
// than the paper makes the free space negative and moves left or up.
void CJXPagePreview::AlignCell() {
  const int row = s_.pageAlignment / 3;
  int column = s_.pageAlignment % 3;
  // In a mirrored DC x grows to the left, so left and right trade places to keep the side that was
  // asked for.
  if (RightToLeft(memoryDc_) && column != 1) column = 2 - column;
  const int freeW = Width(paper_) - Width(cell_), freeH = Height(paper_) - Height(cell_);
  const int dy = row == 1 ? freeH / 2 : row == 2 ? freeH : 0;
  const int dx = column == 1 ? freeW / 2 : column == 2 ? freeW : 0;
  OffsetRect(&cell_, dx, dy);
}

void CJXPagePreview::DrawDocumentFrames() {
  if (!s_.printDocumentOn || sameSize_ || s_.booklet) return;
  const POINT a{paper_.left, paper_.top}, b{paper_.right - 1, paper_.bottom - 1};
  // The corner is taken one pixel in because PtInRect() leaves out the right and bottom edges.
  // True when the cell covers the whole paper.
  const bool holds = PtInRect(&cell_, a) && PtInRect(&cell_, b);
  if (!s_.largeView && (s_.scaleToFit || (s_.scalePercent == 100 && !holds))) {
    // The background colour fills the spaces between the dots of a PS_DOT pen, so it is set for
    // the frame and put back.
    const COLORREF oldBk = SetBkColor(memoryDc_, RGB(192, 192, 192));
    Frame(memoryDc_, cell_, kGrey, PS_DOT);
    SetBkColor(memoryDc_, oldBk);
  }
  // Drawn last, so the solid paper edge covers the dotted one where they coincide.
  Frame(memoryDc_, paper_, kBlack);
}

// Serves DrawSimpleCell(). DrawCell() calls the text and image methods itself, because there
// imageLayer decides whether the image goes under or over the content.
void CJXPagePreview::DrawWatermark(int32_t page) {
  if (!s_.isImage) {
    DrawTextWatermark();
    return;
  }
  DrawImageWatermark();
  (void)page;
}

// Draws the frames first, then clips to one pixel inside the page, so that content and watermark
// can't paint over the borders.
void CJXPagePreview::DrawCell(int32_t n) {
  HDC dc = memoryDc_;
  DrawDocumentFrames();
  const bool several = s_.pagesPerSheetCode >= 2;
  if (s_.pageBorders && several && !s_.booklet) Frame(dc, cell_, preview::MapColor(kBlack, economode()));
  RECT clip{};
  if (several || s_.printDocumentOn) IntersectRect(&clip, &cell_, &paper_);
  else clip = pageArea_;
  InflateRect(&clip, -1, -1);
  HRGN region = CreateRectRgnIndirect(&clip);
  // SelectClipRgn() works with a copy of the region, which is why the region can be deleted at
  // once.
  SelectClipRgn(dc, region);
  DeleteObject(region);
  // The first-page rule applies for layout capability 3 only. In a booklet the cell numbered 2
  // counts as the first page.
  const bool watermark = !(s_.watermarkFirstPageOnly && s_.layoutCapability == 3 && n != (s_.booklet ? 2 : 1));
  if (!s_.isImage) {
    DrawPageContent(n);
    // Text always goes over the content. For an image, layers 0 and 2 put it on top and layer 1
    // underneath.
    if (watermark) DrawTextWatermark();
  } else if (s_.imageLayer == 0 || s_.imageLayer == 2) {
    DrawPageContent(n);
    if (watermark) DrawImageWatermark();
  } else if (s_.imageLayer == 1) {
    if (watermark) DrawImageWatermark();
    DrawPageContent(n);
  }
  // Comes after content and watermark so that the number stays readable above both.
  if (several && !s_.booklet) DrawPageNumber(n);
  if (s_.largeView && s_.marginGuide && s_.marginGuideStyle == 2) {
    RECT frame = cell_;
    InflateRect(&frame, -3, -7);
    Frame(dc, frame, kBlack, PS_DOT);
  }
  // Lifts the clipping, which would otherwise cut off the next cell and the decorations outside
  // the paper.
  SelectClipRgn(dc, nullptr);
}

void CJXPagePreview::DrawPageContent(int32_t n) {
  HDC dc = memoryDc_;
  RECT box = cell_;
  InflateRect(&box, -cellUnit_, -cellUnit_);
  // The margin rule of cellUnit_ applied to the paper. Where the cell runs past the paper, the
  // text ends at the paper's margin instead of the cell's.
  const int paperInset = Width(paper_) / 28 + Height(paper_) / 28;
  if (cell_.right > paper_.right) box.right = paper_.right - paperInset;
  if (cell_.bottom > paper_.bottom) box.bottom = paper_.bottom - paperInset;
  if (s_.largeView && s_.marginGuide && s_.marginGuideStyle != 2) {
    RECT frame = box;
    InflateRect(&frame, -guideH_, -guideV_);
    Frame(dc, frame, kBlack, PS_DOT);
    // The text moves inside the guide frame, by guideInner_ more than the frame itself.
    InflateRect(&box, -(guideH_ + guideInner_), -(guideV_ + guideInner_));
  }
  if (ZoomedDown()) {
    const POINT shift = ZoomShift();
    OffsetRect(&box, shift.x, shift.y);
  }
  {
    Tools tools(dc, CreatePen(PS_SOLID, 1, preview::MapColor(kGrey, economode())), nullptr);
    // Content shifted past the left edge starts at 0, and the half line then ends midway between 0
    // and the right side.
    const int left = std::max(int(box.left), 0);
    const int middle = box.left < 0 ? box.right / 2 : (box.left + box.right) / 2;
    int y = std::max(int(box.top), 0);
    // The height of a paragraph's full lines: a quarter of what is left, but at least three
    // pitches. With 360 left and a pitch of 16 it is 90, which the loop uses up in six lines; the
    // indented first line and the half last line make eight.
    const int budget = std::max(3 * pitch_, (int(cell_.bottom) - cellUnit_ - y) / 4);
    int paragraphs = 0;
    while (y < box.bottom) {
      // The paragraph's first line, indented.
      Line(dc, left + cellUnit_, y, box.right, y);
      y += pitch_;
      int counter = budget;
      while (counter > 0 && y < box.bottom) {
        Line(dc, left, y, box.right, y);
        y += pitch_;
        counter -= pitch_;
      }
      if (y >= box.bottom) break;
      Line(dc, left, y, middle, y);
      y += pitch_;
      ++paragraphs;
      // Page 1 of a booklet stops after two paragraphs; the other pages fill the box.
      if (s_.booklet && n == 1 && paragraphs == 2) break;
    }
  }
  // One page per sheet carries the letter and the chart. It is page 1, except in a booklet, where
  // it is page 2 unless the document is landscape and the booklet value is 2.
  int figurePage = 1;
  if (s_.booklet) {
    if (s_.orientation != 2) figurePage = 2;
    else figurePage = s_.booklet == 2 ? 1 : 2;
  }
  if (n != figurePage) return;
  DrawBlockLetter();
  DrawBarChart();
}

// Draws a filled capital E in the top left corner of the content. The unit k is a twentieth of the
// shorter inner side: 200 gives 10, a letter 41 wide and 50 high.
void CJXPagePreview::DrawBlockLetter() {
  HDC dc = memoryDc_;
  const int cw = Width(cell_), ch = Height(cell_);
  const int k = std::max(1, std::min(cw - 2 * cellUnit_, ch - 2 * cellUnit_) / 20);
  int x = cell_.left + cellUnit_ + guideH_, y = cell_.top + cellUnit_ + guideV_;
  if (s_.scalePercent < 100) {
    const POINT shift = ZoomShift();
    x += shift.x, y += shift.y;
  }
  // Clears the text lines behind the letter, which were drawn before it.
  FillBetween(dc, x - 1, y - 1, x + 1 + 5 * k, y + 5 * k + 2, kWhite);
  COLORREF color;
  // Grey output takes precedence over sepia, and sepia over the blue.
  const bool grey = s_.grayscale || !s_.colorDevice;
  if (grey) color = preview::MapColor(RGB(64, 64, 64), economode());
  else if (s_.sepia) color = preview::SepiaColor(preview::MapColor(RGB(64, 64, 64), economode()));
  else color = preview::MapColor(RGB(0, 0, 255), economode());
  // Runs from the top left corner down the stem, then back up along the three arms; the middle arm
  // is one unit shorter than the others.
  const POINT e[12] = {{x, y},
                       {x, y + 5 * k},
                       {x + 1 + 4 * k, y + 5 * k},
                       {x + 1 + 4 * k, y + 4 * k},
                       {x + 1 + k, y + 4 * k},
                       {x + 1 + k, y + 3 * k},
                       {x + 1 + 3 * k, y + 3 * k},
                       {x + 1 + 3 * k, y + 2 * k},
                       {x + 1 + k, y + 2 * k},
                       {x + 1 + k, y + k},
                       {x + 1 + 4 * k, y + k},
                       {x + 1 + 4 * k, y}};
  // The null pen leaves the shape without an outline, so its size is that of the polygon alone.
  Tools tools(dc, static_cast<HPEN>(GetStockObject(NULL_PEN)), CreateSolidBrush(color));
  tools.StockPen();
  Polygon(dc, e, 12);
}

// Draws four touching bars in a square at the bottom left of the content, half as wide as the
// shorter inner side. For an inner side of 200 the unit k is 10 and the bars, each 2k wide, lie
// between 10 and 90 from the square's left edge.
void CJXPagePreview::DrawBarChart() {
  HDC dc = memoryDc_;
  const int s = std::min(Width(cell_) - 2 * cellUnit_, Height(cell_) - 2 * cellUnit_);
  const int k = std::max(1, s / 20);
  const int side = s / 2;
  int left = cell_.left + cellUnit_ + guideH_, bottom = cell_.bottom - cellUnit_ - guideV_;
  if (s_.scalePercent < 100) {
    if (s_.centerOnPage) {
      const POINT shift = ZoomShift();
      left += shift.x, bottom += shift.y - cellUnit_;
    } else {
      left += unit_ - cellUnit_;
    }
  }
  RECT square{left, bottom - side, left + side, bottom};
  RECT overlap{};
  // A chart wholly off the paper is skipped; one partly on it is drawn and left to the clipping.
  if (!IntersectRect(&overlap, &square, &paper_)) return;
  // Whole-number division: 0 below 100 percent, 1 from 100 to 199. With 0 the square is neither
  // moved nor enlarged.
  const int d = s_.scalePercent / 100;
  OffsetRect(&square, 2 * d, -2 * d);
  InflateRect(&square, 3 * d, 3 * d);
  FillPlain(dc, square, kWhite);
  InflateRect(&square, -2 * d, -2 * d);
  COLORREF colors[4];
  if (s_.grayscale || !s_.colorDevice) {
    colors[0] = RGB(117, 117, 117), colors[1] = RGB(243, 243, 243), colors[2] = RGB(204, 204, 204),
    colors[3] = RGB(64, 64, 64);
  } else if (s_.sepia) {
    colors[0] = preview::SepiaColor(RGB(255, 0, 0)), colors[1] = preview::SepiaColor(RGB(255, 255, 0)),
    colors[2] = preview::SepiaColor(RGB(0, 255, 0)), colors[3] = preview::SepiaColor(RGB(64, 64, 64));
  } else {
    colors[0] = RGB(255, 0, 0), colors[1] = RGB(255, 255, 0), colors[2] = RGB(0, 255, 0), colors[3] = RGB(0, 0, 255);
  }
  // Distances from the square's top in units of k, so a smaller number means a taller bar.
  const int down[4] = {7, 4, 5, 2};
  for (int b = 0; b < 4; ++b) {
    const int x1 = square.left + (1 + 2 * b) * k, x2 = square.left + (3 + 2 * b) * k;
    FillPlain(dc, RECT{x1, square.top + down[b] * k, x2, square.bottom}, colors[b]);
  }
  // The frame comes last, over the feet of the bars.
  Frame(dc, square, kBlack);
}

void CJXPagePreview::DrawPageNumber(int32_t n) {
  HDC dc = memoryDc_;
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  const int areaMin = std::min(Width(pageArea_), Height(pageArea_));
  const int cellMin = std::min(Width(cell_), Height(cell_));
  // The height shrinks with the cell. At 96 dpi, 96 * 400 / 72 is 533; a cell half as wide as the
  // area makes it 266, and a division by 11 gives -24. Negative heights ask for the size of the
  // characters without internal leading.
  const int height = areaMin ? -(dpi * 400 / 72 * cellMin / areaMin) / 11 : dpi * 400 / 216 / 11;
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = s_.pagesPerSheetCode == 6 ? 500 : 700;
  std::char_traits<char16_t>::copy(lf.lfFaceName, kNumberFace, std::char_traits<char16_t>::length(kNumberFace) + 1);
  FontScope font(dc, lf);
  const std::u16string text = [&] {
    std::u16string t;
    for (char c : std::to_string(n)) t.push_back(char16_t(c));
    return t;
  }();
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &extent);
  int x = cell_.left + (Width(cell_) - extent.cx) / 2, y = cell_.top + (Height(cell_) - extent.cy) / 2;
  if (s_.scalePercent < 100) x += unit_ - cellUnit_, y += unit_ - cellUnit_;
  if (RightToLeft(dc)) --x;
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  // White copies one pixel up left and down right give the blue number a light rim, so it stands
  // out from the text lines.
  const COLORREF oldColor = SetTextColor(dc, kWhite);
  TextOutW(dc, x - 1, y - 1, text.c_str(), int(text.size()));
  TextOutW(dc, x + 1, y + 1, text.c_str(), int(text.size()));
  SetTextColor(dc, RGB(0, 0, 255));
  TextOutW(dc, x, y, text.c_str(), int(text.size()));
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
}

void CJXPagePreview::DrawSimpleCell(int32_t n) {
  HDC dc = memoryDc_;
  const bool several = s_.pagesPerSheetCode >= 2;
  if (several) {
    FillPlain(dc, cell_, kWhite);
    if (s_.pageBorders) Outline(dc, cell_);
  }
  DrawDocumentFrames();
  RECT clip = (!several && !s_.printDocumentOn) ? pageArea_ : paper_;
  // Clip regions are in device units, unlike the rectangles used for drawing, so the corners are
  // converted first.
  LPtoDP(dc, reinterpret_cast<POINT*>(&clip), 2);
  clip.left += 1, clip.top += 1, clip.right -= 2, clip.bottom -= 2;
  HRGN region = CreateRectRgnIndirect(&clip);
  SelectClipRgn(dc, region);
  DeleteObject(region);
  POINT shift{0, 0};
  if (ZoomedDown()) shift = ZoomShift();
  const int cw = Width(cell_), ch = Height(cell_);
  {
    // Two blocks of lines stand in for the page: three lines a fifth of the cell wide at the top
    // left, and four lines two fifths wide that start two fifths in and down. In a cell 200 wide
    // they are 40 and 80 long.
    Tools tools(dc, CreatePen(PS_SOLID, 1, kGrey), nullptr);
    int x = cell_.left + cellUnit_ + shift.x, y = cell_.top + cellUnit_ + shift.y;
    for (int i = 0; i < 3; ++i, y += pitch_) Line(dc, x, y, x + cw / 5, y);
    x = cell_.left + 2 * cw / 5 + cellUnit_ + shift.x;
    y = cell_.top + 2 * ch / 5 + cellUnit_ + shift.y;
    for (int i = 0; i < 4; ++i, y += pitch_) Line(dc, x, y, x + 2 * cw / 5, y);
  }
  if (n == 1 || !s_.watermarkFirstPageOnly) DrawWatermark(n);
  if (several && !s_.booklet) DrawPageNumber(n);
  SelectClipRgn(dc, nullptr);
}

// ---- two-sided decorations ----

void CJXPagePreview::DrawBindingMarks() {
  // Draws the binding along one edge: the top when pages flip up, the right for page orders 2 and
  // 3, else the left.
  HDC dc = memoryDc_;
  const int L = paper_.left, T = paper_.top, R = paper_.right - 1;
  const bool top = s_.flipPagesUp != 0;
  const bool right = !top && (s_.pageOrder == 2 || s_.pageOrder == 3);
  const int start = (top ? L : T) + unit_ / 2, end = (top ? paper_.right : paper_.bottom) - unit_ / 2;
  // Distances out from the edge (positive outside the paper) to a pixel.
  auto cross = [&](int along, int from, int to, COLORREF color) {
    // from > to: the stroke runs from `from` pixels outside to `to`.
    if (top) FillBetween(dc, along, T - from, along + 1, T - to, color);
    else if (right) FillBetween(dc, R + from + 1, along, R + to + 1, along + 1, color);
    else FillBetween(dc, L - from, along, L - to, along + 1, color);
  };
  // The pattern repeats every 5 pixels and takes two of them: one for the ring's grey, white and
  // grey parts outside the paper, the next for its shadow and the black stroke that reaches into
  // the paper. On a left edge at 100, the first part covers 93 to 95.
  for (int at = start; at < end; at += 5) {
    cross(at, 7, 5, kGrey);
    cross(at, 5, 3, kWhite);
    cross(at, 3, 1, kGrey);
    cross(at + 1, 5, 3, kGrey);
    cross(at + 1, 3, right ? -4 : -3, kBlack);
  }
}

void CJXPagePreview::DrawBookletFold() {
  HDC dc = memoryDc_;
  // White shows between the dots of the fold line, so the line stays visible on darker content.
  const COLORREF oldBk = SetBkColor(dc, kWhite);
  // A portrait document's booklet folds between its pages side by side.
  if (s_.orientation != 2) {
    const int x = (paper_.left + paper_.right) / 2 - 1;
    PenLine(dc, x, paper_.top, x, paper_.bottom, kGrey, 1, PS_DOT);
  } else {
    const int y = (paper_.top + paper_.bottom) / 2;
    PenLine(dc, paper_.left, y, paper_.right, y, kGrey, 1, PS_DOT);
  }
  SetBkColor(dc, oldBk);
}

// Draws a bitmap of the resource module with the colour of its top-left
// pixel left out; the corner given is the bitmap's left or right and top or
// bottom. A bitmap the module lacks draws nothing.
void CJXPagePreview::DrawBitmap(int id, int x, int y, bool alignRight, bool alignBottom) {
  if (!resourceModule_) return;
  HBITMAP bitmap = LoadBitmapW(resourceModule_, MAKEINTRESOURCEW(id));
  if (!bitmap) return;
  BITMAP info{};
  // The size is needed to turn a right or bottom corner into the top left one.
  if (GetObjectW(bitmap, sizeof info, &info)) {
    if (alignRight) x -= info.bmWidth;
    if (alignBottom) y -= info.bmHeight;
    CJXUtility::DrawTransparentBitmap(memoryDc_, bitmap, x, y);
  }
  DeleteObject(bitmap);
}

// With duplex 1 an icon appears only for a fold code above 0; with other values only when there is
// none. The ids come in pairs for portrait and landscape, or for the two reading directions.
void CJXPagePreview::DrawBindingIcon() {
  const bool portrait = effectiveOrientation_ != 2;
  const bool rtl = RightToLeft(memoryDc_);
  const bool orderLeft = s_.pageOrder == 2 || s_.pageOrder == 3;
  int id = 0;
  if (s_.duplex == 1) {
    if (s_.foldCode <= 0) return;
    if (s_.foldCode == 12) id = portrait ? 384 : 385;
    else if (s_.foldCode >= 14 && s_.foldCode <= 16) id = portrait ? 550 : 551;
    else id = portrait ? 118 : 111;
  } else {
    if (s_.foldCode > 0) return;
    if (s_.flipPagesUp) {
      if (s_.booklet == 2 && portrait) id = rtl ? 111 : 126;
      else if (orderLeft) id = rtl ? 118 : 124;
      else id = rtl ? 124 : 118;
    } else {
      // Order and a mirrored DC cancel each other out: page order 2 gives 122 normally and 120 in
      // a mirrored DC.
      const bool left = orderLeft != rtl;
      id = left ? 122 : 120;
    }
  }
  const int L = paper_.left, T = paper_.top, R = paper_.right, B = paper_.bottom;
  // Fold codes 14 to 16 place their icon away from the corner: halfway along the top in landscape,
  // a quarter of the height up from the bottom in portrait.
  const bool wide = s_.foldCode >= 14 && s_.foldCode <= 16;
  if (s_.duplex == 1 && !portrait) {
    DrawBitmap(id, wide ? (L + R) / 2 : L, T, false, false);
  } else if (s_.duplex == 1) {
    DrawBitmap(id, R, wide ? B - (B - T) / 4 : B, true, true);
  } else if (portrait && s_.booklet == 2) {
    DrawBitmap(id, R, T, true, false);
  } else if (orderLeft) {
    DrawBitmap(id, L, B, false, true);
  } else {
    DrawBitmap(id, R, B, true, true);
  }
}

// Copies a w x h area of the picture at (x, y) onto itself, mirrored left to
// right so that its left column lands at `to`; through a copy, as source and
// destination overlap.
static void MirrorArea(HDC dc, int x, int y, int w, int h, int to) {
  if (w <= 0 || h <= 0) return;
  HDC copy = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
  // Stays null if the DC or the bitmap could not be made; the picture is then left as it is.
  HGDIOBJ old = copy && bitmap ? SelectObject(copy, bitmap) : nullptr;
  if (old) {
    BitBlt(copy, 0, 0, w, h, dc, x, y, SRCCOPY);
    // The negative width draws leftwards from `to`: with to 99 and w 100 the columns run from 99
    // down to 0.
    StretchBlt(dc, to, y, -w, h, copy, 0, 0, w, h, SRCCOPY);
    SelectObject(copy, old);
  }
  if (bitmap) DeleteObject(bitmap);
  if (copy) DeleteDC(copy);
}

// Works on pixels already in the memory DC, so whatever is drawn afterwards stays unmirrored.
void CJXPagePreview::MirrorPage() {
  HDC dc = memoryDc_;
  if (s_.foldAdjustView) {
    MirrorArea(dc, pageArea_.left, pageArea_.top, Width(pageArea_), Height(pageArea_), pageArea_.right - 1);
    return;
  }
  const int to = s_.largeView ? paper_.right : paper_.right - 1;
  MirrorArea(dc, paper_.left, paper_.top, Width(paper_) + 1, Height(paper_), to);
}

// Draws a diagonal arrow just outside the paper's top left corner. The horizontal flag points it
// right instead of left, the vertical flag down instead of up: with neither it points away from
// the paper, with both towards it. a and b are the ends of the two barbs, 6 pixels from the tip.
void CJXPagePreview::DrawShiftArrow() {
  HDC dc = memoryDc_;
  const int L = paper_.left, T = paper_.top;
  POINT from{}, tip{}, a{}, b{};
  const int h = s_.imageShiftHorizontal ? 1 : 0, v = s_.imageShiftVertical ? 1 : 0;
  if (h == 0 && v == 0) from = {L - 1, T - 1}, tip = {L - 10, T - 10}, a = {L - 10, T - 4}, b = {L - 4, T - 10};
  else if (h == 1 && v == 1) from = {L - 10, T - 10}, tip = {L - 1, T - 1}, a = {L - 7, T - 1}, b = {L - 1, T - 7};
  else if (h == 0) from = {L - 1, T - 10}, tip = {L - 10, T - 1}, a = {L - 10, T - 7}, b = {L - 4, T - 1};
  else from = {L - 10, T - 1}, tip = {L - 1, T - 10}, a = {L - 7, T - 10}, b = {L - 1, T - 4};
  PenLine(dc, from.x, from.y, tip.x, tip.y, kBlack, 2);
  PenLine(dc, tip.x, tip.y, a.x, a.y, kBlack, 3);
  PenLine(dc, tip.x, tip.y, b.x, b.y, kBlack, 3);
}
