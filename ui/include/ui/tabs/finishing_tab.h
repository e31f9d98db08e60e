// The Finishing page of the printing preferences: two-sided printing
// (automatic or manual) with its companions, booklets, pages per sheet and
// posters, page borders and page order, orientation, rotation, mirror image,
// the job separator page and the on-screen print preview. Built on the
// document-tab page pattern; the page shows only what the model and the
// queue support and stacks the option column without gaps.
#pragma once
#include <cstdint>
#include <vector>

#include "settings/devmode/private_devmode.h"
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
// The page's names for fields of the settings block; the offsets are
// those of JXOffset.
inline constexpr size_t kPdlType = JXOffset::PdlType;
inline constexpr size_t kSpoolPath = JXOffset::JobPath;
inline constexpr size_t kOrientation = JXOffset::Orientation;
inline constexpr size_t kDuplex = JXOffset::Duplex;
inline constexpr size_t kColorMode = JXOffset::ColorMode;
inline constexpr size_t kGrayscale = JXOffset::PrintInGrayscale;
inline constexpr size_t kSepia = JXOffset::Sepia;
inline constexpr size_t kWatermarkName = JXOffset::WatermarkName;
inline constexpr size_t kFit = JXOffset::FitToOtherSize;
inline constexpr size_t kTargetPaper = JXOffset::TargetPaper;
inline constexpr size_t kScaleToFit = JXOffset::ScaleToFit;
inline constexpr size_t kPercentage = JXOffset::ScalePercent;
inline constexpr size_t kFirstPageOnly = JXOffset::WatermarkFirstPageOnly;
inline constexpr size_t kDuplexRefused = JXOffset::DuplexRefused;
inline constexpr size_t kShiftHorizontal = JXOffset::ShiftHorizontal;
inline constexpr size_t kShiftVertical = JXOffset::ShiftVertical;
inline constexpr size_t kShiftDirectionH = JXOffset::ShiftHorizontalDirection;
inline constexpr size_t kShiftDirectionV = JXOffset::ShiftVerticalDirection;
inline constexpr size_t kAlignment = JXOffset::PageAlignment;
inline constexpr size_t kPageBorders = JXOffset::NUpBorders;
inline constexpr size_t kPageOrder = JXOffset::NUpPageOrder;
inline constexpr size_t kRotate180 = JXOffset::Rotate180;
inline constexpr size_t kRotate90 = JXOffset::Rotate90;
inline constexpr size_t kMirror = JXOffset::Mirror;
inline constexpr size_t kBooklet = JXOffset::Booklet;
inline constexpr size_t kPagesPerSheet = JXOffset::NUpChoice;
inline constexpr size_t kStraightPaperPath = JXOffset::StraightPaperPath;
inline constexpr size_t kFlipPagesUp = JXOffset::FlipPagesUp;
inline constexpr size_t kManualDuplexForced = JXOffset::ManualDuplex;
inline constexpr size_t kFastBooklet = JXOffset::FastBooklet;
inline constexpr size_t kDifferentFirstPage = JXOffset::DifferentFirstPage;
inline constexpr size_t kExceptionClear1 = JXOffset::BackCoverEnabled;
inline constexpr size_t kExceptionClear2 = JXOffset::PageExceptionClear;
inline constexpr size_t kSeparatorOn = JXOffset::SeparatorPageKind;
inline constexpr size_t kSeparatorFlags = JXOffset::SeparatorPageFlags;
inline constexpr size_t kSeparatorValue = JXOffset::SeparatorPaperSource;
inline constexpr size_t kQuickSetApplied = JXOffset::QuickSetApplied;
inline constexpr size_t kDiffersFromQuickSet = JXOffset::DiffersFromQuickSet;
inline constexpr size_t kLastTab = JXOffset::SettingsNameId;
inline constexpr size_t kTiles = JXOffset::PosterTiles;
inline constexpr size_t kFlagsWord = JXOffset::AppCompatFlags;
inline constexpr size_t kSendAs24Bpp = JXOffset::SendAs24Bpp;
inline constexpr size_t kHelpPath = JXOffset::HelpPath;
inline constexpr size_t kExceptionTable = JXOffset::PageExceptions;
inline constexpr size_t kExceptionEntry = JXOffset::PageExceptionSize;
inline constexpr size_t kExceptionCount = JXOffset::PageExceptionCount;
inline constexpr size_t kExceptionMedia = JXOffset::PageExceptionMedia;
inline constexpr size_t kExceptionFlags = JXOffset::PageExceptionFlags;
inline constexpr size_t kExceptionKind = JXOffset::PageExceptionKind;
inline constexpr size_t kTabSheetCount = JXOffset::TabSheetsInUse;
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
