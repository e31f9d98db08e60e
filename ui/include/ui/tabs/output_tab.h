// The Output page of the printing preferences: output bin and face-up or
// face-down delivery, stapling, punching, folding with its sheet limit, the
// offset, image shift and the orientation through the page preview. The page
// keeps no settings of its own: every control is bound by keyword to a
// feature of the feature engine. The finishing rules (which feature each list
// shows per product class, what is shown, where it sits and what excludes
// what) follow the installed accessories.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/preview/page_preview.h"
#include "ui/tabs/tab_page.h"
#include "win32/user.h"

struct PageContext;
class CJXTreeView;
class IJXCoreUIHelper;

// Dialog templates of the UI module.
inline constexpr int IDD_DLG_OUTPUT = 381;
inline constexpr int IDD_DLG_OUTPUT_RTL = 385;
inline constexpr int IDD_DLG_IMAGE_SHIFT = 915;
inline constexpr int IDD_DLG_IMAGE_SHIFT_RTL = 1029;
inline constexpr int IDD_DLG_FOLDING_ADJUSTMENTS = 1067;
inline constexpr int IDD_DLG_FOLDING_ADJUSTMENTS_RTL = 1072;

namespace output_ids {
inline constexpr int kFeaturesGroup = 527, kStapleLabel = 534, kStaple = 445, kOffset = 1086, kPunchLabel = 532,
                     kPunch = 518, kFoldLabel = 530, kFold = 521, kMaxSheetsLabel = 2036, kMaxSheets = 2035,
                     kMaxSheetsRange = 2037, kFoldingAdjustments = 676, kImageShift = 544, kImageShiftSettings = 675,
                     kNoteGroup = 1088, kNoteText = 1087, kBinGroup = 352, kBinLabel = 358, kBin = 354,
                     kFaceDown = 816, kFaceUp = 817, kPreviewPortrait = 442, kPreviewLandscape = 441,
                     kPrintedOn = 889, kLogoHolder = 111, kHelp = 409, kAbout = 410;
}  // namespace output_ids

// The controls of the page, in the order of the template.
inline constexpr int kOutputControlCount = 27;
extern const int kOutputControlIds[kOutputControlCount];

// The working-settings field of the maximum sheets per fold set (the field
// the job header reads for the set boundary).
inline constexpr size_t kMaxSheetsPerFoldSetField = 2936;

// The finishing functions whose feature keyword depends on the family.
enum class OutputFunction : int { kBin, kStaple, kPunch, kFold };
// The feature of a function for a product class (0..3), a PDL type (3
// PostScript), a print-contract level and whether accessories are installed
// without a print contract (then folding is always the print-contract fold).
const char16_t* OutputFeatureKeyword(OutputFunction function, int32_t productClass, int32_t pdlType,
                                     int32_t printContractLevel, bool accessoriesWithoutContract);

// The member dialogs of the page: each runs modal over the page with the
// page's context as its parameter and gives the dialog's result.
class CImageShiftDlg {
 public:
  static constexpr double kMaxMillimetres = 250.0, kMaxInches = 9.843;

  void SetPageParam(OEMUIPSPARAM* param) { pageParam_ = param; }
  void SetResourceModule(HMODULE module) { resourceModule_ = module; }
  INT_PTR Run(HMODULE templates, int templateId, HWND owner, PageContext* context);
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  void InitFromSettings(PageContext* context);
  void ApplySettings(PageContext* context);
  void ConvertUnits(bool toInches);
  void MirrorFrontShift(PageContext* context);
  void PaintPreview(HDC dc, PageContext* context);
  // Draws the page and the shift arrows into `area` of `dc`.
  void DrawPicture(HDC dc, const RECT& area, PageContext* context);
  // Gives the picture control the drawing of the current state.
  void RefreshPicture(PageContext* context);
  void ReleasePicture();
  // The working value of a distance box (0 front horizontal .. 3 back
  // vertical), in the dialog's unit.
  double value(int box) const { return values_[box]; }

 private:
  void ShowSide(int side, bool on, PageContext* context);
  void ShowUnitLabels();
  void OnChange(int box);
  void OnLeave(int box, PageContext* context);
  bool Inches() const;

  OEMUIPSPARAM* pageParam_ = nullptr;
  HMODULE resourceModule_ = nullptr;
  HWND window_ = nullptr;
  double values_[4] = {};
  bool updating_ = false;
  PageContext* context_ = nullptr;
  HBITMAP picture_ = nullptr;
};
// The bitmap ids of the folding adjustments dialog's two pictures (the
// folded sheet, the delivered stack) for a fold kind (0 to 4), the page's
// orientation, the fold being tuned (0 none, 1, 2) and the switches: fold
// inward, and reverse stack order (reverse opening for the letter fold).
struct FoldPictures {
  int sheet = 0, stack = 0;
};
FoldPictures FoldPictureIds(int foldKind, bool landscape, int tunedFold, bool inward, bool reverse);

class CFoldAdjustDlg {
 public:
  void SetPageParam(OEMUIPSPARAM* param) { pageParam_ = param; }
  void SetResourceModule(HMODULE module) { resourceModule_ = module; }
  INT_PTR Run(HMODULE templates, int templateId, HWND owner, PageContext* context);
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  void ApplySettings(PageContext* context);
  void ConvertUnits(bool toInches);
  // The fold kind of the selected folding option: 1 HalfFold, 2
  // HalfFoldNarrow, 3 LetterFold, 4 Z_Fold, else 0.
  int foldKind() const { return foldKind_; }
  // The unit the dialog shows: 1 inches, 0 millimetres.
  int unit() const { return unit_; }
  // Set when the dialog changed a setting; the page reads and clears it.
  int32_t changesPending = 0;

 private:
  void Open(HWND dialog, PageContext* context);
  void ShowUnitLabels();
  bool Spin(int spinId, int delta);
  // Paints the picture of control 675 or 676 from the dialog's state.
  void DrawFoldPictures(const DRAWITEMSTRUCT* draw, PageContext* context);
  void RepaintPictures();

  OEMUIPSPARAM* pageParam_ = nullptr;
  HMODULE resourceModule_ = nullptr;
  HWND window_ = nullptr;
  int foldKind_ = 0;
  int unit_ = 0;
  double remembered_[2] = {};
};

// A control's place as the template put it, in dialog-client coordinates.
struct RecordedRect {
  RECT rect{};
  int width = 0;
  int height = 0;
};

// A control of the finishing rows and the top it is given.
struct PlacedRow {
  int id;
  float y;
};

class CJXOutputTab : public CJXTabPage {
 public:
  CJXOutputTab();
  ~CJXOutputTab() override;

  static INT_PTR CALLBACK DialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

  // ---- the page ----
  void BindControls(HWND page);
  void SetControlTexts();
  void RecordControlRects();
  static constexpr int kHelpRows = 22;
  // The {control, topic} pairs of WM_HELP, closed by {0, 0}; the count filled.
  int BuildHelpMap(HelpTopicRow out[kHelpRows], PageContext* context);
  void ApplyDMCLocks(PageContext* context);
  int UpdateChangedState(HWND page, PageContext* context);
  // While the settings came from a quick set: marks the working settings as
  // differing from it when the output, separator-page, duplex, orientation
  // or feature choices no longer match it.
  void NoteQuickSetDifference(PageContext* context);
  void StoreSelections(PageContext* context);
  void RecordSelectionIndices(PageContext* context);
  // The page-preview record from the working settings and the finishing choices.
  void LoadPreviewSettings(PageContext* context);
  const PreviewSettings& previewSettings() const { return preview_; }
  // Captures what UpdateChangedState compares against.
  void CaptureActivationState(PageContext* context);

  // ---- the finishing rules ----
  const char16_t* Keyword(OutputFunction function, PageContext* context);
  int FillAndSelectCombo(const char16_t* keyword, HWND list, PageContext* context);
  void UpdateBinControls(PageContext* context);
  void UpdateStapleControls(PageContext* context);
  void UpdatePunchControls(PageContext* context);
  void UpdateFoldControls(PageContext* context);
  void InitializeControls(PageContext* context);
  void LayoutFinishingControls(PageContext* context);
  // Places the rows the layout worked out inside the features group: where
  // the last would pass the group's bottom, the group grows to the page's
  // bottom margin and then the widest gaps between the rows shrink.
  void FitFinishingRows(const std::vector<PlacedRow>& rows);
  void ApplyFinishingExclusions(PageContext* context);
  void ApplyFinishingLocks(PageContext* context);
  void FilterFoldOptions(PageContext* context);
  void FilterFinishingForOrientation(PageContext* context, int32_t kind);
  void ShowHCOOutputBins(PageContext* context);
  void UpdateMaxSheetsControls(PageContext* context, bool fromEdit);
  void LoadFoldSheetLimits(PageContext* context);
  void UpdateFaceControlButtons(PageContext* context);
  void RunStaplingToFaceControlMacro(PageContext* context);
  void RunFaceControlToStaplingMacro(PageContext* context);
  void CheckMediaAgainstFaceControl(PageContext* context);

  // ---- handlers ----
  void OnBinChanged(HWND page, PageContext* context);
  void OnStapleChanged(HWND page, PageContext* context);
  void OnPunchChanged(HWND page, PageContext* context);
  void OnFoldChanged(HWND page, PageContext* context);
  void OnFaceControl(HWND page, PageContext* context, int face);
  void ToggleOrientation(HWND page, PageContext* context);
  // The control whose help a right click at `screen` on the page opens.
  HWND ContextHelpWindow(HWND page, HWND clicked, POINT screen);

  // ---- state read by the tests ----
  HWND control(int id) const;
  const RecordedRect& recorded(int id) const;
  int32_t cFoldLimit() const { return cFoldLimit_; }
  int32_t vFoldLimit() const { return vFoldLimit_; }
  CImageShiftDlg& imageShiftDialog() { return imageShift_; }
  CFoldAdjustDlg& foldAdjustDialog() { return foldAdjust_; }
  // The option indexes of the bin, staple, punch and fold lists when the page
  // was left (-1 unknown).
  int32_t selectionIndex[4] = {-1, -1, -1, -1};

 private:
  BOOL OnInitDialog(HWND page, PageContext* context);
  INT_PTR OnCommand(HWND page, PageContext* context, WORD code, WORD id);
  INT_PTR OnNotify(HWND page, PageContext* context, const NMHDR* header);
  void OnSetActive(HWND page, PageContext* context);
  IJXCoreUIHelper* Core() const;
  bool PostScript() const;
  int32_t Class(PageContext* context);
  int32_t Level();
  void RepaintPreview(bool erase);
  // The physical orientation, then the helper XML's staple constraints.
  void RunStaplingConstraints(PageContext* context);
  void ResetConstrained(const char16_t* keyword);
  int ListIndex(int id) const;
  bool HasFeature(const char16_t* keyword) const;
  bool HasOptions(const char16_t* keyword) const;
  bool OptionConstrained(const char16_t* keyword, int32_t index) const;
  std::u16string CurrentOption(const char16_t* keyword, bool* found = nullptr) const;
  void SelectIndex(const char16_t* keyword, int32_t index);
  void SetMaxSheetsText(const char16_t* text);

  CImageShiftDlg imageShift_;
  CFoldAdjustDlg foldAdjust_;
  HWND page_ = nullptr;
  HWND controls_[kOutputControlCount] = {};
  int32_t cFoldLimit_ = 0;
  int32_t vFoldLimit_ = 0;
  HMODULE uiModule_ = nullptr;
  RecordedRect rects_[kOutputControlCount] = {};
  CJXTreeView* tree_ = nullptr;
  void* baseBlock_ = nullptr;
  // What the page showed when it became active.
  int32_t activeSelections_[6] = {-1, -1, -1, -1, -1, -1};
  int32_t activeFaceUp_ = -1;
  PreviewSettings preview_{};
  bool settingMaxSheets_ = false;
  // The quick-set group: its box, name box, Save and Delete.
  HWND quickSetGroup_ = nullptr, quickSetName_ = nullptr, quickSetSave_ = nullptr, quickSetDelete_ = nullptr;
};
