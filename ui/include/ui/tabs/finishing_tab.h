// The Finishing page of the printing preferences: two-sided printing
// (automatic or manual) with its companions, booklets, pages per sheet and
// posters, page borders and page order, orientation, rotation, mirror image,
// the job separator page and the on-screen print preview. Built on the
// document-tab page pattern; the page shows only what the model and the
// queue support and stacks the option column without gaps.
#pragma once
#include <cstdint>
#include <vector>

#include "ui/core/about_tab.h"
#include "ui/core/base/vorla_controls.h"
#include "ui/preview/page_preview.h"
#include "ui/tabs/doc_tab_page.h"

struct PageContext;
class CJXTreeView;
class IJXCoreUIHelper;

inline constexpr int IDD_DLG_FINISHINGPAGE = 110;
inline constexpr int IDD_DLG_FINISHINGPAGE_RTL = 169;
inline constexpr int IDD_DLG_SEPARATOR_PAGE = 1082;
inline constexpr int IDD_DLG_SEPARATOR_PAGE_RTL = 295;
inline constexpr int IDD_DLG_TILE_SELECTION = 195;
inline constexpr int IDD_DLG_TILE_SELECTION_RTL = 196;

namespace finishing_ids {
inline constexpr int kDocOptions = 255, kStraightPaperPath = 272, kDuplex = 264, kUseAutoDuplexUnit = 901,
                     kPreserveLayout = 276, kFlipPagesUp = 269, kBookletLabel = 426, kBooklet = 389,
                     kFastBooklet = 976, kPagesPerSheetLabel = 425, kPagesPerSheet = 390, kSelectTiles = 519,
                     kPageBorder = 257, kPageOrderLabel = 266, kPageOrder = 261, kSeparator = 677,
                     kPreviewPortrait = 442, kPreviewLandscape = 441, kPreviewGroup = 730, kShowPreview = 729,
                     kOrientationGroup = 540, kPortrait = 536, kLandscape = 538, kRotated = 259, kRotate90 = 716,
                     kMirror = 681, kLogo = 111, kHelp = 409, kAbout = 410, kPreviewDimensions = 889,
                     kAlertText = 990, kRefreshAlerts = 1989, kConstraintManualDuplex = 986,
                     kConstraintBooklet = 987, kConstraintNup = 988;
}  // namespace finishing_ids

// Offsets of the working settings the page reads and writes.
namespace finishing_fields {
inline constexpr size_t kPdlType = 20, kSpoolPath = 36, kOrientation = 48, kDuplex = 50, kColorMode = 60,
                        kGrayscale = 184, kSepia = 192, kWatermarkName = 248, kFit = 2896, kTargetPaper = 2900,
                        kScaleToFit = 2904, kPercentage = 2908, kFirstPageOnly = 2920, kDuplexRefused = 2928,
                        kShiftHorizontal = 2936, kShiftVertical = 2940, kShiftDirectionH = 2944,
                        kShiftDirectionV = 2948, kAlignment = 2952, kPageBorders = 2956, kPageOrder = 2960,
                        kRotate180 = 2964, kRotate90 = 2968, kMirror = 2972, kBooklet = 2976,
                        kPagesPerSheet = 2980, kStraightPaperPath = 2984, kFlipPagesUp = 2988,
                        kManualDuplexForced = 2992, kFastBooklet = 3016, kDifferentFirstPage = 4208,
                        kExceptionClear1 = 4220, kExceptionClear2 = 8732, kSeparatorOn = 5844,
                        kSeparatorFlags = 5848, kSeparatorValue = 5852, kQuickSetApplied = 6724,
                        kDiffersFromQuickSet = 7240, kLastTab = 8580, kTiles = 8600, kFlagsWord = 8760,
                        kSendAs24Bpp = 10320, kHelpPath = 10336, kExceptionTable = 10964,
                        kExceptionEntry = 120, kExceptionCount = 30, kExceptionMedia = 100,
                        kExceptionFlags = 108, kExceptionKind = 112, kTabSheetCount = 15144;
}  // namespace finishing_fields

// Options 0..3 of the poster list give grids of 2..5 tiles per side; any
// other value gives 2.
int32_t PosterGridSideFromOption(int32_t option);

// The job separator page and tile selection dialogs of this page; each runs
// modally over the page with its template and answers 1 when the user
// confirmed a change.
using FinishingDialogHook = INT_PTR (*)(HWND page, PageContext* context, int templateId);
extern FinishingDialogHook g_separatorPageDialog;
extern FinishingDialogHook g_tileSelectionDialog;

// How often the Paper/Quality page was asked to follow a two-sided or
// booklet change (stand-in until built).
struct PaperPageCalls {
  int32_t refreshPageExceptions = 0;
  int32_t refillSourceList = 0;
};
extern PaperPageCalls g_paperPageCalls;

class CJXFinishingTab : public CJXDocTabPage {
 public:
  CJXFinishingTab();
  ~CJXFinishingTab() override;

  static INT_PTR CALLBACK DialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

  // A poster layout is selected (Advanced tree and this page agree on it).
  int32_t posterPrinting = 0;
  // The position of the chosen poster among the last four list entries.
  int32_t posterOption = 0;
  // Poster printing is offered for this job (recorded when the tree is set up).
  int32_t posterAvailable = 0;
  // Every control from the engine; other tabs call it after they change
  // settings this page shows.
  void UpdateControls(PageContext* context);
  // True when the pages-per-sheet list shows a poster entry (updates the
  // poster state; an empty list or no selection leaves it).
  bool ReadPosterSelection(PageContext* context);
  // The controls that only a poster layout uses.
  void EnablePosterControls(bool enable);
  void SaveControls(HWND page, PageContext* context);
  // The change test: the sheet hears PSM_CHANGED or PSM_UNCHANGED.
  bool UpdateChangedState(HWND page, PageContext* context);

  // ---- pages per sheet and posters ----
  void FillLayoutCombos(PageContext* context);
  void ReadPosterState(PageContext* context);
  void RefreshLayoutControls(PageContext* context);
  void ApplyPosterSelection(PageContext* context);
  void EnablePageOrderControls(PageContext* context);
  void ApplyTabSheetLock(PageContext* context);
  void OnPagesPerSheetChanged(HWND page, PageContext* context);
  void SaveLayoutControls(PageContext* context);
  int32_t PagesPerSheetFromCombo() const;

  // ---- two-sided printing and booklets ----
  int32_t TwoSidedValue(PageContext* context);
  void FillBookletCombo(PageContext* context);
  void RefreshTwoSidedControls(PageContext* context);
  void TestTwoSidedConstraints(PageContext* context);
  void TestPageExceptions(PageContext* context);
  void TestExceptionMedia(PageContext* context);
  void ApplyFinalDuplexLock(PageContext* context);
  void UpdateDuplexLabel(PageContext* context);
  void CheckAutoDuplexUnit(PageContext* context);
  void RefreshPreserveLayout(PageContext* context);
  void ReportSymmetricMargins(PageContext* context);
  void RefreshBookletControls(PageContext* context);
  void ApplyAdministratorLocks(PageContext* context);
  void SaveTwoSidedControls(PageContext* context);
  void OnDuplexClicked(HWND page, PageContext* context);
  void OnUseAutoDuplexUnitClicked(HWND page, PageContext* context);
  void OnBookletChanged(HWND page, PageContext* context);
  void OnStraightPaperPathClicked(HWND page, PageContext* context);

  // ---- layout and preview ----
  void RecordControlRects();
  void LayoutOptionGroup(PageContext* context);
  void LayoutOrientationGroup(PageContext* context);
  void ApplyPreviewRules(PageContext* context);
  void FillPreviewRecord(PageContext* context);
  const PreviewSettings& previewRecord() const { return preview_; }

  // ---- state read by the tests ----
  int32_t duplexLocked = 0;
  int32_t pagesPerSheetLocked = 0;
  int32_t duplexByExceptions = 0;
  int32_t duplexByMedia = 0;
  int32_t bookletByExceptions = 0;
  int32_t nupByExceptions = 0;
  int32_t tabSheetLock = 0;
  int32_t preserveLayoutState = 1;
  // Set by the tile selection when the user changed tiles; the change test
  // consumes it.
  int32_t tilesChanged = 0;
  int32_t bookletSelection = 0;
  CVorlaConstraintButton constraintButtons[3];

 protected:
  int32_t PageType() const override { return 5; }
  BOOL OnInitPage(HWND page, PageContext* context) override;
  void OnActivatePage(HWND page, PageContext* context) override;
  void OnLeavePage(HWND page, PageContext* context) override;
  void OnApplyPage(HWND page, PageContext* context) override;
  INT_PTR OnPageCommand(HWND page, PageContext* context, WORD code, WORD id, HWND control) override;
  bool OnPageMessage(HWND page, PageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                     INT_PTR* result) override;
  std::vector<HelpTopicRow> HelpRows(PageContext* context) override;
  ContextHelpGroups HelpGroups() const override;

 private:
  bool HasFeature(PageContext* context, const char16_t* feature) const;
  int32_t OpeningSpoolPath() const;
  int32_t OpeningPdl() const;
  bool DuplexUnit(PageContext* context);
  bool ManualSupported(PageContext* context);
  bool ProductDedevPcl6(PageContext* context);
  bool ManualLabelShown(PageContext* context);
  void TurnOrientation(HWND page, PageContext* context, bool landscape, bool fromPreview);
  void RefreshOrientationRadios(PageContext* context);
  void RunStaplingRules(PageContext* context);
  int BuildHelpTable(HelpTopicRow* rows, int capacity, PageContext* context);
  void RepaintPreview(bool erase);
  void Place(int id, int* y);
  RECT RectOf(int id) const;
  bool Recorded(int id) const;

  CJXAboutDlg about_;
  std::vector<std::pair<int, RECT>> rects_;
  PreviewSettings preview_{};
  // Selections when the page opened, for the change test.
  std::vector<std::pair<const char16_t*, int32_t>> opened_;
  int32_t openedPosterPrinting_ = 0;
  int32_t openedPreserveLayout_ = 1;
};
