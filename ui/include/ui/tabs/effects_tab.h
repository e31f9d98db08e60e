// The Effects page of the printing preferences: actual size or scaling onto
// another paper (scaling type, "Print document on", percentage, alignment),
// the watermark of the watermark list with "First Page Only" and its editor,
// the image shift and the margin options with Center On Page. Built on the
// document-tab page pattern.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "settings/devmode/private_devmode.h"
#include "ui/core/about_tab.h"
#include "ui/preview/page_preview.h"
#include "ui/preview/watermark_dlg.h"
#include "ui/tabs/doc_tab_page.h"
#include "win32/system.h"

struct PageContext;
class IJXCoreUIHelper;
class CJXXmlParser;

inline constexpr int IDD_DLG_EFFECTSPAGE = 106;
inline constexpr int IDD_DLG_EFFECTSPAGE_RTL = 171;

namespace effects_ids {
inline constexpr int kResizeGroup = 190, kActualSize = 500, kScalingOptions = 499, kScalingTypeLabel = 2116,
                     kScalingType = 2114, kPrintOnLabel = 2111, kPrintOn = 197, kPercentLabel = 2112,
                     kPercent = 181, kPercentSpin = 2115, kPercentRange = 2118, kAlignmentLabel = 2113,
                     kAlignment = 2117, kCenterOnPage = 828, kMarginGroup = 827, kEmulateMargins = 456,
                     kSymmetricMargins = 458, kMinimizeMargins = 463, kShiftGroup = 2070, kShiftLeft = 2068,
                     kShiftRight = 2069, kShiftTop = 2058, kShiftBottom = 2060, kHorizontal = 2061,
                     kHorizontalSpin = 2063, kVertical = 2062, kVerticalSpin = 2065, kHorizontalRange = 2066,
                     kVerticalRange = 2067, kWatermarkGroup = 183, kWatermarks = 186, kFirstPageOnly = 187,
                     kEditWatermark = 188, kPreviewPortrait = 442, kPreviewLandscape = 441, kPrintedOn = 889,
                     kLogo = 111, kHelp = 409, kAbout = 410, kAlertText = 990, kRefreshAlerts = 1989;
}  // namespace effects_ids

// Offsets of the working settings the page reads and writes.
namespace effects_fields {
// The page's names for fields of the settings block; the offsets are
// those of JXOffset.
inline constexpr size_t kPdlType = JXOffset::PdlType;
inline constexpr size_t kSpoolPath = JXOffset::JobPath;
inline constexpr size_t kOrientation = JXOffset::Orientation;
inline constexpr size_t kDuplex = JXOffset::Duplex;
inline constexpr size_t kColorMode = JXOffset::ColorMode;
inline constexpr size_t kPaperSize = JXOffset::PaperSize;
inline constexpr size_t kWatermarkName = JXOffset::WatermarkName;
inline constexpr size_t kWatermarkText = JXOffset::WatermarkText;
inline constexpr size_t kWatermarkFont = JXOffset::WatermarkFont;
inline constexpr size_t kWatermarkUnits = JXOffset::WatermarkUnits;
inline constexpr size_t kAngle = JXOffset::WatermarkAngle;
inline constexpr size_t kFontSize = JXOffset::WatermarkFontSize;
inline constexpr size_t kAngleKind = JXOffset::WatermarkAngleMode;
inline constexpr size_t kShade = JXOffset::WatermarkShade;
inline constexpr size_t kStyle = JXOffset::WatermarkFontStyle;
inline constexpr size_t kColor = JXOffset::WatermarkColorIndex;
inline constexpr size_t kStringId = JXOffset::WatermarkId;
inline constexpr size_t kDateFormat = JXOffset::WatermarkDateFormat;
inline constexpr size_t kTimeFormat = JXOffset::WatermarkTimeFormat;
inline constexpr size_t kImageFlag1 = JXOffset::WatermarkPosition;
inline constexpr size_t kImageFlag2 = JXOffset::WatermarkImageFlag;
inline constexpr size_t kImagePath = JXOffset::WatermarkImagePath;
inline constexpr size_t kImageValues = JXOffset::WatermarkImageValues;
inline constexpr size_t kWatermarkOn = JXOffset::WatermarkOn;
inline constexpr size_t kFit = JXOffset::FitToOtherSize;
inline constexpr size_t kTargetPaper = JXOffset::TargetPaper;
inline constexpr size_t kScaleToFit = JXOffset::ScaleToFit;
inline constexpr size_t kPercentage = JXOffset::ScalePercent;
inline constexpr size_t kWatermarkIndex = JXOffset::WatermarkIndex;
inline constexpr size_t kForcedFit = JXOffset::ForcedFit;
inline constexpr size_t kFirstPageOnly = JXOffset::WatermarkFirstPageOnly;
inline constexpr size_t kScaleFactor = JXOffset::ScaleFactor;
inline constexpr size_t kDuplexRefused = JXOffset::DuplexRefused;
inline constexpr size_t kShiftX = JXOffset::ShiftHorizontal;
inline constexpr size_t kShiftY = JXOffset::ShiftVertical;
inline constexpr size_t kShiftXDirection = JXOffset::ShiftHorizontalDirection;
inline constexpr size_t kShiftYDirection = JXOffset::ShiftVerticalDirection;
inline constexpr size_t kAlignment = JXOffset::PageAlignment;
inline constexpr size_t kPosterBorders = JXOffset::NUpBorders;
inline constexpr size_t kNUpPageOrder = JXOffset::NUpPageOrder;
inline constexpr size_t kPagesPerSheet = JXOffset::NUpChoice;
inline constexpr size_t kFlipPagesUp = JXOffset::FlipPagesUp;
inline constexpr size_t kManualDuplexForced = JXOffset::ManualDuplex;
inline constexpr size_t kPercentageCopy = JXOffset::EffectsValue2884;
inline constexpr size_t kDifferentFirstPage = JXOffset::DifferentFirstPage;
inline constexpr size_t kMetricUnits = JXOffset::A4PaperRegion;
inline constexpr size_t kQuickSetApplied = JXOffset::QuickSetApplied;
inline constexpr size_t kDiffersFromQuickSet = JXOffset::DiffersFromQuickSet;
inline constexpr size_t kHelpPath = JXOffset::EffectsHelpPath;
inline constexpr size_t kLastPage = JXOffset::SettingsNameId;
}  // namespace effects_fields

// "&" marks of a text removed: "(&X)" groups go whole, a "&" before a blank
// stays.
std::u16string StripMnemonic(const std::u16string& text);
// Digits and at most one "."; the empty text counts.
bool IsDecimalText(const std::u16string& text);
// The distance text a user typed, held to the unit's range: not a number
// becomes empty, below 0 "0", above the maximum the maximum ("3.35", "85").
std::u16string ClampImageShiftText(const std::u16string& text, bool metric);
// The text one spin step leaves in a buddy edit: kind 0 the percentage (25
// to 400), kind 1 a distance (0.04 in or 1 mm a step). Empty when nothing
// changes (empty text, no delta).
std::u16string SpinStepText(const std::u16string& text, int kind, bool metric, int delta);
// Whole degrees of the diagonal of a paper of that width and height: the
// angle in single precision, truncated.
int DiagonalAngle(double width, double height, bool portrait);
// Percent that fits the document paper (sw x sh) onto the target (tw x th),
// truncated; the unrounded ratio in *ratio.
int ScaleToFitPercent(double sw, double sh, double tw, double th, float* ratio = nullptr);
// The watermark's date and time text for `now`: date format 1 day first, 2
// year first, else month first; time format 0 twelve hours with `am`/`pm`,
// 1 twenty-four hours, other codes no time.
std::u16string WatermarkDateTimeText(const SYSTEMTIME& now, int dateFormat, int timeFormat, const std::u16string& am,
                                     const std::u16string& pm);
// Combo index of an alignment code (1 for codes out of 0..8).
int AlignmentComboIndex(int code);

class CJXEffectsTab : public CJXDocTabPage {
 public:
  CJXEffectsTab();
  ~CJXEffectsTab() override;

  static INT_PTR CALLBACK DialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
  // Poster printing is off; with `disableControl` its control offers it no more.
  static void ClearPoster(PageContext* context, bool disableControl);

  // ---- the page ----
  void GetControlHandles(HWND page);
  void SetControlTexts();
  void FillCombos(PageContext* context);
  void RefreshControls(PageContext* context);
  void ReadControls(PageContext* context);
  bool UpdateChangedState(HWND page, PageContext* context);
  void LoadPreviewState(PageContext* context);
  // The record the last LoadPreviewState filled.
  const PreviewSettings& previewRecord() const { return previewRecord_; }
  static constexpr int kHelpRows = 30;
  int BuildHelpIdTable(HelpTopicRow out[kHelpRows], PageContext* context);
  void OnSpinDelta(int spinId, bool metric, int delta);

  // ---- scaling ----
  int32_t PaperSizeFromComboItem(int count, int index, const WORD* paperIds, PageContext* context);
  int32_t ComboIndexFromPaperSize(int count, const WORD* paperIds, int32_t paperId, PageContext* context);
  BOOL LoadPaperNames(PageContext* context);
  void FreePaperNames();
  // "Print document on": the helper XML's paper list (false when it has
  // none), else the papers of the paper-size feature.
  BOOL FillTargetPaperFromHelperXml(HWND combo, CJXXmlParser* parser, PageContext* context);
  void FillTargetPaperFromFeature(PageContext* context);
  void FillTargetPaperList(PageContext* context);
  // The user's forms whose size lies within the custom-size limits of the
  // model's rules.
  BOOL GetCustomFormsInRange(PageContext* context, std::vector<std::u16string>* names);
  void SelectLargePaperTarget(HWND page, PageContext* context);
  void SelectLetterPaper(PageContext* context);
  int GetScaleToFitPercent(PageContext* context);
  void UpdateScaleFactor(PageContext* context);
  int GetScalingType();
  int GetAlignment();
  void UpdateScalingTypeControls(int type);
  void DisableScalingControls();
  void UpdateTargetPaperForPostScript(int type, PageContext* context);
  void ApplyPaperRestrictions(PageContext* context);
  void ResetPSDocumentScaling(PageContext* context);
  // A scaling typed elsewhere ends the page's own scaling choice.
  void ResetScalingMode(PageContext* context);
  void OnActualSize(PageContext* context);
  void OnScalingOptions(PageContext* context);
  void OnScalingTypeChanged(PageContext* context);
  void OnPercentTyped(PageContext* context);
  void OnTargetPaperChanged(PageContext* context);

  // ---- watermarks ----
  void InitWatermarks(IJXCoreUIHelper* core, int32_t flag);
  void FillWatermarkCombo(PageContext* context);
  void RefillWatermarkCombo(PageContext* context);
  int FindWatermarkComboItem(const std::u16string& text);
  void CopySelectedWatermark(HWND combo, PageContext* context);
  void LocalizeWatermarkSettings(PageContext* context);
  void UpdateDiagonalAngle(PageContext* context);
  void UpdateDiagonalWatermarkAngles(PageContext* context);
  BOOL IsWatermarkLocked(PageContext* context);
  void UpdateWatermarkControls(PageContext* context);
  void OnWatermarkChosen(PageContext* context);
  void OnEditWatermark(HWND page, PageContext* context);

  // ---- image shift and margins ----
  void ReadImageShiftControls(PreviewSettings* record);
  void HideImageShiftControls();
  void EnableImageShiftControls(bool enable);
  void UpdateImageShiftAvailability(bool block, PageContext* context);
  void RefreshImageShift(PageContext* context);
  void ReadImageShift(PageContext* context);
  void ShowMarginControls(PageContext* context);
  void RefreshMarginControls(PageContext* context);
  void UpdateMarginCheckInterplay(int id, PageContext* context);
  void ApplyMarginFeatures(PageContext* context);
  void ApplyMinimizeMarginsDuplex(PageContext* context);
  void ApplyCenterOnPage(PageContext* context);
  void ApplyBorderlessPhoto(PageContext* context);

  // ---- state read by the tests ----
  CWaterMarkDlg& watermarkEditor() { return watermarks_; }
  const std::vector<std::u16string>& paperNames() const { return paperNames_; }
  int32_t watermarksShown = 0;
  int32_t watermarkListChanged = 0;
  // The editor's OK changed the list: the pool is saved when the sheet applies.
  int32_t watermarkPoolUnsaved = 0;
  int32_t editorGuard = 0;
  // The user's last Symmetric and Minimize Margins choices (-1 none).
  int32_t symmetricChoice = -1;
  int32_t minimizeChoice = -1;
  int32_t savedAutoDuplexScaling = -1;

 protected:
  int32_t PageType() const override { return 6; }
  BOOL OnInitPage(HWND page, PageContext* context) override;
  void OnActivatePage(HWND page, PageContext* context) override;
  void OnLeavePage(HWND page, PageContext* context) override;
  void OnApplyPage(HWND page, PageContext* context) override;
  void BeforeNotify(HWND page, PageContext* context, const NMHDR* header) override;
  INT_PTR OnOtherNotify(HWND page, PageContext* context, const NMHDR* header) override;
  INT_PTR OnPageCommand(HWND page, PageContext* context, WORD code, WORD id, HWND control) override;
  bool OnPageMessage(HWND page, PageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                     INT_PTR* result) override;
  std::vector<HelpTopicRow> HelpRows(PageContext* context) override;
  ContextHelpGroups HelpGroups() const override;

 private:
  // The settings' PDL type is PostScript (3).
  bool PostScript(PageContext* context) const;
  JXBlock Working(PageContext* context) const;
  int16_t DocumentPaper() const;
  int32_t ComboPaper(PageContext* context);
  void SelectComboPaper(PageContext* context, int32_t paperId, bool letterFallback);
  // The entry of a banner or borderless document paper that has no entry
  // of its own (its half-size or borderless counterpart), else entry 0.
  void SelectSpecialPaperFallback(PageContext* context);
  void SelectFormByText(PageContext* context, const std::u16string& text);
  bool PosterFlag(PageContext* context) const;
  void WatermarkOnChosen(PageContext* context);
  void PosterExclusion(PageContext* context);
  void ClearCenterOnPage(PageContext* context);
  void FlipOrientation(HWND page, PageContext* context);
  void Refresh(HWND page, PageContext* context);
  bool Manual(PageContext* context);
  bool TwoSidedWithUnit(PageContext* context);

  CWaterMarkDlg watermarks_;
  std::vector<std::u16string> paperNames_;
  int32_t selectedTarget_ = -1;
  CJXAboutDlg about_;
  int32_t percentMin_ = 25, percentMax_ = 400, percentChars_ = 3;
  char16_t currentPaperName_[256] = {};
  bool largePaperScaling_ = false;
  std::map<int, std::pair<HWND, int>> spins_;
  void* heapBlock_ = nullptr;
  PreviewSettings previewRecord_{};
};
