// The page preview: the record the dialogs fill and the painter that draws
// the printed sheet from it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "win32/gdi.h"
#include "win32/gdiplus.h"
#include "win32/user.h"

inline constexpr int IDC_BTN_PREVIEW_PORT = 442;
inline constexpr int IDC_BTN_PREVIEW_LAND = 441;

// What the page preview draws, filled by a dialog before each paint; the
// preview only reads it. Flags are non-zero for on; sizes are in tenths of a
// millimetre.
struct PreviewSettings {
  int16_t orientation = 1;  // 1 portrait, 2 landscape
  int16_t duplex = 1;       // 1 one-sided
  int32_t pagesPerSheetCode = 1;  // 1..6 for 1, 2, 4, 6, 9, 16; 0 reads as 1
  int32_t pageBorders = 0;
  int32_t pageOrder = 0;
  int32_t economodeState = 2;  // 1 no economode feature, 2 off, 3 on
  int32_t booklet = 0;         // 1 bound on the left, 2 on the right
  // The watermark's preview form (CJXUtility::PrepareWatermarkForPreview).
  char16_t watermarkText[256] = u"Confidential";
  char16_t faceName[32] = u"Arial";
  int32_t shade = 0;
  int32_t colorIndex = 0;
  int32_t fontStyle = 0;  // 0 regular, 1 bold, 2 italic, 3 bold italic
  int32_t watermarkSize = 100;
  int32_t angle = 52;
  int32_t textLength = 12;
  // Kept in the form for the watermark entry, not drawn.
  int32_t angleMode = 0;
  int32_t dateFormat = 0, timeFormat = 0;
  int32_t textKind = 0;  // -1 plain, 4 date and time, 5 document name, 6 page number, 7 image
  char16_t formatText[256] = {};  // not drawn
  int32_t anchor = 0;             // 0 and 5 centred; 1..9 as on a keypad
  int32_t isImage = 0;
  char16_t imagePath[256] = {};
  int32_t imageX = 0, imageY = 0;  // not drawn
  int32_t imageScale = 100;
  int32_t imageLightness = 0;
  int32_t imageLayer = 0;   // 0 blend, 1 behind the content, 2 over it
  int32_t imageAnchor = 0;  // 0..8, row by row from the top left
  // The rest of the sheet.
  int32_t scalePercent = 100;
  int32_t stapleCode = 0;
  int32_t punchEdge = 0;
  int32_t foldCode = 0;
  int32_t foldInward = 0;
  int32_t punchLayout = -1;
  int32_t frontSheet2 = 0, frontSheet1 = 0, backSheet1 = 0, backSheet2 = 0;
  int32_t tabSheets = 0;
  int32_t staplerKind = 0;  // 0 finisher, 1 and 2 simple staplers
  int32_t finishingRotated = 0;
  int32_t rotate90 = 0;
  int32_t mirror = 0;
  int32_t stapleMarks = 1;
  int32_t watermarkFirstPageOnly = 0;
  int32_t grayscale = 0;
  int32_t layoutCapability = 3;  // 1 one page only, 2 borders always, 3 full layout
  int32_t colorDevice = 1;
  HWND portraitControl = nullptr, landscapeControl = nullptr;
  int32_t noWatermark = 0;
  int32_t flipPagesUp = 0;
  int32_t printDocumentOn = 0;
  int32_t scaleToFit = 0;
  int32_t documentWidth = 0, documentHeight = 0;
  int32_t outputWidth = 0, outputHeight = 0;
  int32_t posterMode = 0;
  int32_t simpleContent = 0;
  int32_t posterLayout = 0;
  int32_t foldAdjustView = 0;
  int32_t tileSelected[25] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  int32_t posterGrid = 0;
  int32_t sepia = 0;
  int32_t centerOnPage = 0;
  int32_t largeView = 0;
  int32_t layoutVariant = 0;
  int32_t actualSizeInLargeView = 0;
  int32_t marginGuide = 0, marginGuideStyle = 0;
  int32_t stapleAtEdge = 0;
  int32_t imageShift = 0;
  int32_t imageShiftHorizontal = 0, imageShiftVertical = 0;
  int32_t pageAlignment = 0;  // 0..8, row = value / 3
};

// Whether a dialog refills its record from its controls before a paint:
// while a window of its thread has the focus (the person works on it), and
// while the record was never filled. A page first painted without the focus
// (the sheet opened with nothing focused, or the focused control hidden as
// the page came up) would otherwise load an empty record and draw nothing.
inline bool PreviewRefillDue(const PreviewSettings& s) {
  return GetFocus() || (!s.portraitControl && !s.landscapeControl);
}

// The union of two controls' rectangles in the dialog's client coordinates,
// 10 pixels larger on every side; false (nothing written) when neither
// control exists or the output is null.
bool GetControlsInvalidRect(HWND dialog, int first, int second, RECT* out);
// ExtTextOutW, one pixel further left on a right-to-left DC.
BOOL ExtTextOutRtlAware(HDC dc, int x, int y, UINT options, const RECT* clip, const char16_t* text, UINT count);

namespace preview {
// Rounds up when the first decimal is 4 or more, else down.
int RoundTenths(double value);
// The paper of w x h tenths of a millimetre fitted into the target, centred
// (normal view).
RECT FitNormal(const RECT& target, int32_t w, int32_t h, bool portrait);
// The large view: 50 px at 8.5 in and 90 px at 42 in, a straight line
// between; the rectangle keeps the target's top-left corner.
RECT FitLarge(const RECT& target, int32_t w, int32_t h, bool portrait, int32_t zoom, bool actualSize);
// Economode on: each channel c becomes 128 + c / 2.
COLORREF MapColor(COLORREF color, bool economode);
// The colour's luminance picked from a 32-step ramp through browns.
COLORREF SepiaColor(COLORREF color);

// The pages' grid on the sheet.
struct Grid {
  int32_t rows = 1, columns = 1;
  int32_t cellWidth = 0, cellHeight = 0;
  int32_t gapV = 0, gapH = 0;
};
// The grid for a pages-per-sheet code in a page area of width x height
// pixels (2794 x 4318 when either is 0) with the given unit; portrait is the
// record's orientation, turned whether the sheet lies against it.
Grid LayoutGrid(int32_t code, bool portrait, bool turned, int32_t width, int32_t height, int32_t unit);
// Whether a 2-up or 6-up sheet turns against the document's orientation.
bool IsSheetRotated(int32_t code, int32_t layoutVariant, int32_t documentWidth, int32_t documentHeight);
// The text watermark's grey level for a shade 0..9, and its colour.
int ShadeLevel(int32_t shade);
COLORREF WatermarkColor(int32_t colorIndex, int32_t shade);
}  // namespace preview

// The drawing state of a preview: a copy of the last record and the
// geometry of the last paint.
class CJXCommonPreview {
 public:
  CJXCommonPreview();
  virtual ~CJXCommonPreview();
  CJXCommonPreview(const CJXCommonPreview&) = delete;
  CJXCommonPreview& operator=(const CJXCommonPreview&) = delete;

  // The module the bitmaps come from (the UI resource module).
  void SetResourceModule(HMODULE module) { resourceModule_ = module; }
  // The adjusted copy of the last record.
  const PreviewSettings& settings() const { return s_; }
  // How often a record was loaded.
  int32_t loads() const { return loads_; }
  // Geometry of the last paint, in the canvas's client coordinates.
  const RECT& pageArea() const { return pageArea_; }
  const RECT& paperRect() const { return paper_; }
  const RECT& clientRect() const { return client_; }
  int32_t unit() const { return unit_; }
  int32_t effectiveOrientation() const { return effectiveOrientation_; }
  bool sameSize() const { return sameSize_ != 0; }
  const preview::Grid& grid() const { return grid_; }
  int32_t cellUnit() const { return cellUnit_; }
  int32_t linePitch() const { return pitch_; }
  // How often a watermark image was decoded.
  int32_t imageDecodes() const { return imageDecodes_; }

 protected:
  PreviewSettings s_{};
  int32_t loads_ = 0;
  int32_t anchored_ = 0;
  int32_t sameSize_ = 0;
  HWND canvas_ = nullptr;
  int32_t effectiveOrientation_ = 1;
  HDC paintDc_ = nullptr, memoryDc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  RECT client_{}, pageArea_{}, paper_{}, cell_{};
  int32_t unit_ = 10, cellUnit_ = 0;
  bool turned_ = false;
  preview::Grid grid_{};
  int32_t pitch_ = 2;
  int32_t pageNumber_ = 1;
  int32_t offsetH1_ = 0, offsetH2_ = 0, offsetV1_ = 0, offsetV2_ = 0;
  int32_t guideH_ = 0, guideInner_ = 0, guideV_ = 0;
  ULONG_PTR gdiplusToken_ = 0;
  // The decoded watermark image, the path it came from and the file's size
  // and write time then: decoded when the file first appears or changes
  // and kept for the paints after, so a repaint neither decodes the file
  // again nor makes and frees a picture each time.
  std::unique_ptr<Gdiplus::Image> paintImage_;
  std::u16string paintImagePath_;
  uint64_t paintImageSize_ = 0, paintImageWritten_ = 0;
  bool paintImageRead_ = false;
  int32_t imageDecodes_ = 0;
  HMODULE resourceModule_ = nullptr;
};

class CJXPagePreview : public CJXCommonPreview {
 public:
  CJXPagePreview();
  ~CJXPagePreview() override;

  // Copies the record with the preview's adjustments; call before each paint.
  void LoadSettings(const PreviewSettings& settings);
  // Draws into the visible canvas (BeginPaint/EndPaint on it itself); call
  // while the dialog handles WM_PAINT.
  void Paint();

  // The part of the last paint's off-screen picture that is copied to the
  // canvas: the paper and the sheets around it (the page area in the fold
  // adjustment view); with the image-shift arrow at least 11 pixels more on
  // the left and the top, under right-to-left layout on the right and the top.
  RECT CopyExtent(bool rightToLeft) const;

  // The face of the page numbers and the fold view's numbers.
  static constexpr const char16_t* kNumberFace = u"Arial";
  static constexpr double kLargeViewSmallInches = 8.5, kLargeViewSmallPixels = 50;
  static constexpr double kLargeViewLargeInches = 42.0, kLargeViewLargePixels = 90;

 private:
  bool economode() const { return s_.economodeState == 3; }
  void ChooseCanvas();
  void ComputeRectangles();
  void ComputeSheetOffsets();
  void DrawSheetsBehind(HDC dc);
  void DrawPaper(HDC dc);
  void DrawSheetsOver(HDC dc);
  void DrawIndexTabs(HDC dc);
  // Pages on the sheet.
  void LayoutCells();
  void ForEachCell();
  void PlaceCell(int32_t row, int32_t column);
  void AlignCell();
  void DrawCell(int32_t page);
  void DrawDocumentFrames();
  void DrawPageContent(int32_t page);
  void DrawBlockLetter();
  void DrawBarChart();
  void DrawPageNumber(int32_t page);
  void DrawSimpleCell(int32_t page);
  void DrawWatermark(int32_t page);
  bool ZoomedDown() const;
  POINT ZoomShift() const;
  // Two-sided decorations, mirror and the shift arrow.
  void DrawBindingMarks();
  void DrawBookletFold();
  void DrawBindingIcon();
  void MirrorPage();
  void DrawShiftArrow();
  void DrawBitmap(int id, int x, int y, bool alignRight, bool alignBottom);
  // Finishing marks.
  void DrawFinishing();
  void DrawStapleMarks();
  void DrawStapleSimpleA();
  void DrawStapleSimpleB();
  void DrawSaddleStitch();
  void DrawPunchHoles();
  void DrawFoldMarks();
  void DrawFoldLinesThirds(bool portrait, int length, bool solidSecond, bool solidFirst);
  void DrawFoldLinesHalfQuarter(bool portrait, int length);
  void DrawFoldLinesQuarters(bool portrait, int length);
  void DrawFoldLinesQuartersEdge(bool portrait, int length);
  void DrawFoldIcon();
  // Watermarks.
  void DrawTextWatermark();
  void DrawImageWatermark();
  // Poster and fold adjustment view.
  void DrawPosterTiles();
  void DrawFoldPanels();
  void DrawFocusFrame();
  COLORREF BackgroundColor() const;
};
#include "ui/preview/watermark_dlg.h"
