// The Paper/Quality page of the printing preferences: paper size, source and
// type, the popup list of recent media types with its chooser, borderless
// printing, the page-exceptions and tab-sheets dialogs of the page-exceptions
// module, and the print-quality controls. Every choice goes to the feature
// engine at once; the page never writes the DEVMODE itself.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "settings/devmode/private_devmode.h"
#include "ui/core/base/vorla_controls.h"
#include "ui/jobstorage/custom_paper_dialog.h"
#include "ui/preview/page_preview.h"
#include "ui/tabs/tab_page.h"
#include "win32/user.h"

struct PageContext;
struct PrinterQueueInfo;
class CJXTreeView;
struct _OPTITEM;

// Dialog templates of the UI module.
inline constexpr int IDD_DLG_PAPER_MEDIA = 117;
inline constexpr int IDD_DLG_PAPER_MEDIA_RTL = 1078;
inline constexpr int IDD_DLG_MEDIATYPE_TREEVIEW_POPUP = 178;
inline constexpr int IDD_DLG_MEDIATYPE_TREEVIEW_POPUP_RTL = 180;
// The member dialogs the page opens (stand-ins until their own dialogs are
// built: each closes with OK or Cancel and changes nothing).
inline constexpr int IDD_DLG_CUSTOM_PAPER = 288;
inline constexpr int IDD_DLG_CUSTOM_PAPER_RTL = 291;
inline constexpr int IDD_DLG_RESOLUTION = 124;
inline constexpr int IDD_DLG_RESOLUTION_RTL = 1085;
INT_PTR CALLBACK MemberDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
inline constexpr int IDD_DLG_IMAGE_ENHANCEMENT = 202;
inline constexpr int IDD_DLG_IMAGE_ENHANCEMENT_RTL = 270;

// The page's image-enhancement and resolution dialogs: each runs modal over
// the page with the page's context as its parameter and gives the dialog's
// result.
class CImageEnhacementDlg : public CJXUtility {
 public:
  // The two On/Off features, then the four slider features.
  static constexpr int kFeatures = 6, kSliders = 4;
  // 1 after OK (the features were written), 2 after Cancel or closing.
  INT_PTR Run(HMODULE templates, int templateId, HWND owner, PageContext* context);
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  void InitFromFeatures(PageContext* context);
  void ApplyFeatures(PageContext* context);
  // Records slider s's position (0 while Automatic) and picks its picture.
  void SetSliderPosition(int slider, int position);
  // Gives each feature's picture control the bitmap its state shows; a
  // control keeps its bitmap until the next change or the dialog's end.
  void ShowPictures();
  void ReleasePictures();
  int sliderPosition(int slider) const { return positions_[slider]; }
  // The bitmap each feature's picture shows now (0 none).
  int picture(int feature) const { return shown_[feature]; }
  bool business() const { return business_; }
  // Set when the dialog changed a setting; the page reads and clears it.
  int32_t changed = 0;

 private:
  void OnScroll(HWND trackbar, int code, int thumb);
  void OnAutomatic(int slider);
  void OnRadio(int feature);

  HWND window_ = nullptr;
  int positions_[kSliders] = {};
  int pictures_[kFeatures][4] = {};
  int shown_[kFeatures] = {};
  bool present_[kFeatures] = {};
  bool business_ = false;
  // The module of the pictures: the UI resource module when the sheet has
  // one, else the dialog's resource module.
  HMODULE pictureModule_ = nullptr;
  int placed_[kFeatures] = {};
  HBITMAP bitmaps_[kFeatures] = {};
};
class CJXResolutionDlg {
 public:
  void SetPageParam(OEMUIPSPARAM* param) { pageParam_ = param; }
  OEMUIPSPARAM* pageParam() const { return pageParam_; }
  INT_PTR Run(HMODULE templates, int templateId, HWND owner, PageContext* context);
  // Rows of the resolutions the print-quality group's rules named; only OK
  // or closing the window ends it (with 1).
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  // Counts for the page's changed mark while set.
  int32_t changed = 0;

 private:
  OEMUIPSPARAM* pageParam_ = nullptr;
};

// Controls of the page (both templates).
namespace paper_ids {
inline constexpr int kPaperOptionsGroup = 429, kSizeDimensions = 440, kSizeDimensionsAltX = 674, kSizeLabel = 437,
                     kSizeCombo = 439, kMargins = 675, kCustom = 492, kBorderless = 460, kLoadedInfo = 902,
                     kBorderlessAutoFit = 462, kDifferentPaper = 430, kCoverList = 427, kBackCover = 431,
                     kSourceLabel = 432, kSourceCombo = 433, kOrientationGroup = 540, kPortraitRadio = 536,
                     kLandscapeRadio = 538, kTypeLabel = 434, kTypeCombo = 435, kAutoCutter = 719,
                     kExceptionsList = 436, kExceptionsLabel = 438, kExceptionsSettings = 493, kPreviewPortrait = 442,
                     kPreviewLandscape = 441, kDocumentSize = 890, kPrintedOn = 889, kShowPreview = 729,
                     kExtendedMargins = 677, kTransparencySeparator = 976, kConstraint = 1003, kQualityGroup = 443,
                     kRenderDpi = 547, kRender = 574, kInputDpiLabel = 542, kInput = 564, kOutput = 549,
                     kOutputDpi = 567, kPrintQuality = 382, kImagingLabel = 1046, kImaging = 383, kRedEye = 721,
                     kGlossLabel = 1047, kGloss = 385, kOptimizeFor = 714, kEconoMode = 384, kDrawingText = 711,
                     kImages = 712, kGlossFinish = 392, kMaximumDetail = 680, kImageEnhancement = 563,
                     kQuietPrinting = 720, kPrintingHelp = 413, kLogoHolder = 111, kAlertWindow = 990,
                     kRefreshAlerts = 1989, kHelp = 409, kAbout = 410, kResolution = 995, kInkvaraLogo = 1049,
                     kHintGroup = 2032, kHintText = 2033, kEdgeToEdge = 2043;
// The chooser.
inline constexpr int kMediaTree = 497;
}  // namespace paper_ids

// The controls of the page, in the order of the template (65).
extern const int kPaperMediaControlIds[65];

// The message that starts the product help's command line.
inline constexpr UINT kLaunchCommandMessage = 0x7400;

// One entry of the input-source list: its place in the DC_BINS arrays and the
// source's display name.
struct SourceEntry {
  int32_t index = 0;
  char16_t name[256] = {};
  SourceEntry* next = nullptr;
};

// The input sources as the source combo lists them, each with the position of
// its DC_BINS id; built once per tab.
class CJXSourceDevmode {
 public:
  CJXSourceDevmode() = default;
  virtual ~CJXSourceDevmode();
  CJXSourceDevmode(const CJXSourceDevmode&) = delete;
  CJXSourceDevmode& operator=(const CJXSourceDevmode&) = delete;

  void Build(PageContext* context);
  void Clear();
  bool empty() const { return first_ == nullptr; }
  const SourceEntry* first() const { return first_; }
  // Appends one entry; false when it cannot be allocated.
  bool Append(const char16_t* name);

 protected:
  // The list afresh: the queue's first bin name, then the source item's
  // options from index 1 on without any of `skippedFlags`, the feeder's
  // source once more when the envelope feeder is installed.
  void BuildSkipping(PageContext* context, BYTE skippedFlags);

 private:
  SourceEntry* first_ = nullptr;
  int32_t count_ = 0;
};

// ---- conversions between combo entries, option indexes and DeviceCapabilities ids ----
int OptionIndexFromComboText(PageContext* context, const char16_t* keyword, BYTE dmPubId, HWND combo, int entry);
int32_t GetBinIdAtSourceOption(int32_t option, PageContext* context);
int32_t GetSourceIndexForBinId(int32_t id, PageContext* context);
int32_t GetMediaTypeIdAt(int32_t option, PageContext* context);
int32_t GetMediaTypeIndexForId(int32_t id, PageContext* context);
// "216 × 279" in millimetres (rounded half down) or inches (two localised
// decimals, trailing zeros cut), width first for portrait.
std::u16string FormatPaperDimensions(int32_t width, int32_t height, bool millimetres, bool portrait);
// The media-type option of that display name selected; 1 when found.
int SelectMediaTypeByName(PageContext* context, const char16_t* name);
// The borderless counterpart of the current paper from the helper XML.
bool LookupBorderlessPaper(PageContext* context, char16_t out[256]);
bool HasBorderlessPaper(PageContext* context);
INT_PTR CALLBACK MediaTypeChooserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ---- the requests to the page-exceptions module ----
// The page-exceptions request, 1620 bytes, and the tab-sheets request, 1584
// bytes; address and window fields are 32-bit ids of the handle table.
struct PageExceptionsRequestFields {
  uint32_t settingsContext = 0, coreHelper = 0, kind = 0, window = 0, otherPagesMediaType = 0, otherPagesSource = 0;
  uint32_t twoSided = 0, manualDuplex = 0, pagesPerSheet = 0, booklet = 0;
  std::u16string helpPath, siblingPath, portName;
  uint32_t table = 0, tableCount = 30, lowEnd = 0, insertionUnit = 0, productClass = 0;
};
struct TabSheetsRequestFields {
  uint32_t settingsContext = 0, coreHelper = 0, window = 0;
  std::u16string helpPath, siblingPath;
  uint32_t kind = 0, table = 0, tableCount = 50;
};
inline constexpr size_t kPageExceptionsRequestSize = 1620;
inline constexpr size_t kTabSheetsRequestSize = 1584;
std::array<BYTE, kPageExceptionsRequestSize> EncodePageExceptionsRequest(const PageExceptionsRequestFields& f);
std::array<BYTE, kTabSheetsRequestSize> EncodeTabSheetsRequest(const TabSheetsRequestFields& f);
using PageExceptionsEntry = int(WINAPI*)(BYTE* request);

// Where the page's own fields live in the working settings block.
namespace paper_fields {
// The colour choice is the document's (60), not the queue's capability (16).
inline constexpr size_t kColorMode = JXOffset::ColorMode;
inline constexpr size_t kPdlType = JXOffset::PdlType;
inline constexpr size_t kPrintProcessorMode = JXOffset::JobPath;
inline constexpr size_t kGrayscale = JXOffset::PrintInGrayscale;
inline constexpr size_t kBooklet = JXOffset::Booklet;
inline constexpr size_t kPagesPerSheet = JXOffset::NUpChoice;
inline constexpr size_t kManualDuplex = JXOffset::ManualDuplex;
inline constexpr size_t kDocumentSource = JXOffset::PaperSource;
inline constexpr size_t kDocumentMediaType = JXOffset::MediaType;
inline constexpr size_t kUseDifferentPaper = JXOffset::DifferentFirstPage;
inline constexpr size_t kBackCoverEnabled = JXOffset::BackCoverEnabled;
inline constexpr size_t kPrintQualityGroupIndex = JXOffset::PrintQualityGroup;
inline constexpr size_t kTabSheetCoverEnabled = JXOffset::TabSheetCoverEnabled;
inline constexpr size_t kLastTab = JXOffset::SettingsNameId;
inline constexpr size_t kSectionText = JXOffset::HelpPath;
inline constexpr size_t kExceptionTable = JXOffset::PageExceptions;
inline constexpr size_t kExceptionEntry = JXOffset::PageExceptionSize;
inline constexpr size_t kExceptionCount = JXOffset::PageExceptionCount;
inline constexpr size_t kExceptionKind = JXOffset::PageExceptionFlags;
inline constexpr size_t kExceptionSides = JXOffset::PageExceptionKind;
inline constexpr size_t kTabSheetSection = JXOffset::TabSheetSection;
inline constexpr size_t kTabSheetCount = JXOffset::TabSheetsInUse;
inline constexpr size_t kWatermarkName = JXOffset::WatermarkName;
inline constexpr size_t kSepia = JXOffset::Sepia;
inline constexpr size_t kScaleToFit = JXOffset::FitToOtherSize;
inline constexpr size_t kTargetPaper = JXOffset::TargetPaper;
inline constexpr size_t kScaleCompanion = JXOffset::ScaleToFit;
inline constexpr size_t kScaling = JXOffset::ScalePercent;
inline constexpr size_t kPosterTiles = JXOffset::PosterTiles;
// The name of the medium the user defined on the device, when the chosen
// media type is one (256 characters; the section's other paper text holds
// the help file path).
inline constexpr size_t kUserMediaText = JXOffset::UserMediaText;
// The source, media-type and enabled fields of each page group (0: none).
struct GroupFields {
  size_t source, media, enabled;
};
}  // namespace paper_fields

class CJXPaperMediaTab : public CJXTabPage {
 public:
  static constexpr int kGroups = 7;
  enum Group : int {
    kFirstPage = 0,
    kOtherPages,
    kLastPage,
    kBackCover,
    kFrontCover,
    kBackCoverFromFeeder,
    kFrontCoverFromFeeder
  };

  CJXPaperMediaTab();
  ~CJXPaperMediaTab() override;
  // The page's two images, released when the sheet closes and loaded
  // again by the next sheet.
  void ReleaseImages();
  bool holdsImages() const { return warningIcon_ || coverMarker_; }

  // The page-exceptions check box follows the settings.
  void UpdatePageExceptionsCheck(PageContext* context);
  // After a two-sided or booklet change of another page: the covers list and
  // the page-exception values kept in the engine for the preview.
  void RefreshPageExceptions(CJXTreeView* engine, int32_t reason);
  // The source list afresh (with the feeder's cover sources), the current
  // source selected again.
  void RefillSourceList(PrinterQueueInfo* paper);

  static INT_PTR CALLBACK DialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

  void InitControlHandles(HWND page);
  void SetControlTexts(PageContext* context);
  int UpdateChangedState(HWND page, PageContext* context);
  // The option of each control's item when the page started: what the
  // changed mark compares against.
  void CaptureOpenedSelections();
  // When the chosen media type is a medium the user defined on the device,
  // its name into the settings (on leaving the page).
  void StoreUserMediaText(PageContext* context);

  // ---- lists (paper size, source and type) ----
  void FillSourceAndTypeLists(PageContext* context);
  void RefreshTypeList(PageContext* context);
  void RefreshSizeList(PageContext* context, int skipMacros);
  // The size combo's entries: the helper XML's papers, else the form item's.
  void FillSizeCombo(PageContext* context);
  void SelectCurrentSource(PageContext* context);
  void ApplyPaperSizeSelection(PageContext* context);
  void UpdateSizeDimensionsText(PageContext* context);
  void ResetGroupSelections(PageContext* context);
  bool SelectBorderlessPaperSize(PageContext* context);
  void HideInserterSources(PageContext* context);
  // Empties `combo` and lists every source once: the automatic source's
  // queue name at position 0, then the source item's other options.
  static void FillSourceCombo(HWND combo, PageContext* context);
  // Records the current input slot in the printing-shortcut persistence.
  void PersistInputSlot(PageContext* context);
  // The same for the paper size (with the form item's selection).
  void PersistPaperSize(PageContext* context);
  void OnSizeChanged(HWND page, PageContext* context);
  void OnSourceChanged(HWND page, PageContext* context);
  void OnTypeChanged(HWND page, PageContext* context);
  void OnBorderlessClicked(HWND page, PageContext* context);

  // ---- the popup type list ----
  void FillPopupTypeList(HWND combo, PageContext* context);
  void RestorePopupTypeSelection(HWND combo, PageContext* context);
  void AddChosenMediaType(PageContext* context, const char16_t* name);
  void SetChooserTexts(HWND chooser);
  // The chooser, modal over the page; OK keeps the media type chosen and
  // lists it among the recent ones, Cancel keeps the one it opened with.
  void ShowChooser(HWND page, PageContext* context);
  // The engine the page works on (set when the page starts).
  void SetTreeView(CJXTreeView* tree) { tree_ = tree; }
  // The module of the page's templates (set when the page starts).
  void SetUIModule(HMODULE module) { uiModule_ = module; }

  // ---- help ----
  static constexpr int kHelpRows = 66;
  // The {control, topic} pairs of the page (topic 15147 for an item the
  // administrator locked); unused rows are {0, -1}. The count of pairs filled.
  int BuildHelpIdTable(HelpTopicRow out[kHelpRows], PageContext* context);
  // The control's topic from the driver's help file; nothing for a hidden
  // control or one without help.
  void ShowControlHelp(HWND window, PageContext* context);

  // ---- the page-exceptions and tab-sheets dialogs ----
  void RunPageExceptionsRequest(HWND page, PageContext* context);

  // ---- refresh and commit of the page's own fields ----
  // Loads every control from the working settings (page activation).
  void RefreshControls(PageContext* context);
  // Writes the controls and page groups back (page left).
  void CommitSettings(HWND page, PageContext* context);
  void ReadAdministratorLocks(PageContext* context);
  void RecordCheckBoxStates(PageContext* context);
  // The movable controls' places in the page's client coordinates, as the
  // template has them.
  void RecordControlRectangles();
  void UpdatePreviewParameters(PageContext* context);
  struct ControlRect {
    int id = 0;
    RECT rect{};
    int width = 0, height = 0;
  };
  // Null for a control that did not exist when the places were recorded.
  const ControlRect* recordedRect(int id) const;
  static const paper_fields::GroupFields& FieldsOf(int group);
  int32_t sourceLocked = 0, mediaTypeLocked = 0, printQualityLocked = 0, econoModeLocked = 0;
  int32_t productHelpAvailable = 0;
  PreviewSettings previewRecord;

  // ---- covers and page exceptions ----
  // The group a cover row stands for, by the UI language's group names; a
  // leading "<< " is ignored.
  Group ClassifyCoverRow(const char16_t* text);
  // The group texts in the UI language (built-in English when missing).
  std::u16string GroupText(int group);
  Group SelectedRowGroup();
  void ShowGroupSourceAndType(PageContext* context, int32_t source, int32_t media, bool useSelectedRow);
  int SelectSourceEntry(HWND combo, PageContext* context, int32_t option);
  void StoreGroupSourceAndType(PageContext* context);
  int FillGroupSourceList(PageContext* context);
  void OnCoverRowChanged(PageContext* context);
  void ShowGroupSelection(PageContext* context, int group);
  void SelectOtherPagesMediaType(PageContext* context);
  // The type combo's medium into the selected cover row's group.
  void ApplyTypeToCoverRow(PageContext* context);
  // The scaling that goes with the paper now chosen.
  void UpdateScalingForSize(PageContext* context);
  // After a new source: the other pages keep their media type by its id.
  void RemapOtherPagesMediaType(PageContext* context);
  // A source chosen while the cover list is in use goes to the row's group.
  void ApplySourceToCoverRow(PageContext* context);
  // The cover list's chosen row, without its "<< " mark; a cover of the
  // device's cover feature also takes, in its own "<cover><suffix>" feature,
  // the option the combo shows.
  std::u16string ChosenCoverRow(const char16_t* suffix, int combo);
  int32_t GetGroupMediaTypeIndex(PageContext* context);
  void SetGroupEnabled(PageContext* context, int32_t value);
  void SetCoverGroupEnabled(PageContext* context, int32_t value);
  void UpdateMediaTypeComboState(PageContext* context);
  void UpdateModifiedGroupMarks(PageContext* context);
  int UpdateCoverRows(PageContext* context, bool rebuild);
  void SetCoverRow(PageContext* context, bool add, const char16_t* text, int row);
  void SelectInitialCoverRow(PageContext* context);
  void DrawCoverRow(const DRAWITEMSTRUCT* draw, PageContext* context);
  void LayoutPaperOptionsGroup(PageContext* context);
  void ShowPageExceptionsControls(PageContext* context);
  void RefreshPageExceptionsList(PageContext* context);
  int32_t GetPageExceptionKind(int row, PageContext* context);
  int FindPageExceptionRow(int32_t kind, PageContext* context);
  bool IsTabSheetPrintingAvailable(PageContext* context);
  void OnDifferentPaperClicked(HWND page, PageContext* context);
  void OnGroupCheckClicked(HWND page, PageContext* context);
  void OnCoverListChanged(HWND page, PageContext* context);
  bool HasPageExceptions();
  bool CoverListInUse();
  // The flag of a group that the cover row's marker shows.
  int32_t GroupEnabled(int group);
  bool CoverRowMarked(const char16_t* text);
  int32_t firstPageModified = 0, otherPagesModified = 0, lastPageModified = 0;
  // Page-exceptions rows made unselectable by the last refresh.
  int32_t exceptionsConstrained = 0;

  // ---- print quality and imaging ----
  // Which controls of the print-quality group the page shows: the layout
  // places these and every other step that shows or hides one of them asks
  // the same set. The red-eye box stands alone only where no
  // image-enhancement dialog holds red-eye reduction.
  struct PrintQualityControlSet {
    int32_t usesQualityGroups = 0, hasGloss = 0, hasEconoMode = 0, hasOptimizeFor = 0, hasMaximumDetail = 0,
            hasImageEnhancement = 0, hasQuietPrinting = 0, hasPhotoFix = 0, hasRedEye = 0;
  };
  PrintQualityControlSet GetPrintQualityControlSet(PageContext* context);
  void UpdatePrintQualityControls(PageContext* context);
  void LayoutPrintQualityGroup(PageContext* context, const PrintQualityControlSet& set);
  void SyncRedEyeWithPhotoFix(PageContext* context);
  void ResetBlackOnlyGrayscale(PageContext* context);
  void RunOptimizeForMacro(PageContext* context);
  int ShowResolutionInfo(PageContext* context);
  int ShowInkvaraLogo(PageContext* context);
  // The paper-dimension text's own procedure over the one it had: the hand
  // cursor over it, and its focus frame taken away with the focus.
  static LRESULT CALLBACK DimensionTextWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static void SubclassDimensionText(HWND dimension);
  // The focus frame one pixel outside the dimension text, drawn on the page;
  // a second drawing takes it away.
  static void DrawDimensionFocus(HWND dimension);
  void OnEconoModeClicked(HWND page, PageContext* context);
  void OnPrintQualityChanged(HWND page, PageContext* context);
  void OnImagingChanged(HWND page, PageContext* context);
  // The text of the device's imaging technology for a print-quality group;
  // 1 with the text (at most size - 1 characters).
  int GetImagingTechText(const char16_t* group, char16_t* out, size_t size, HANDLE printer);
  static int GetCustomImagingTechText(HANDLE printer, const char16_t* group, char16_t* out, size_t size);
  // The string id shown for an imaging-technology code, 0 for an unknown code.
  static int MapImagingTechCode(DWORD code);
  // The print-quality combo entry kept while a managed policy decides.
  int32_t keptQualityEntry() const { return qualityEntry_; }
  void SetKeptQualityEntry(int32_t entry) { qualityEntry_ = entry; }

  // ---- state read by the tests and the other tabs ----
  HWND control(int id) const;
  const char16_t* sizeDimensionText() const { return sizeDimensionText_; }
  int32_t popupTypeListMode() const { return popupTypeListMode_; }
  void SetPopupTypeListMode(int32_t on) { popupTypeListMode_ = on; }
  CJXSourceDevmode& sources() { return sources_; }
  int32_t groupSourceIndex[kGroups] = {};
  int32_t groupMediaTypeIndex[kGroups] = {};
  int32_t groupMediaTypeId[kGroups] = {};
  int32_t pageExceptionsChanged = 0;
  int32_t tabSheetsChanged = 0;
  CImageEnhacementDlg imageEnhancementDlg;
  CCustomPaperDlg customPaperDlg;
  CJXResolutionDlg resolutionDlg;
  int32_t selectedExceptionKind = 0;
  const char16_t* chooserText() const { return chooserText_; }
  int32_t chooserValid() const { return chooserValid_; }
  // The media-type selection the chooser opened with.
  int32_t chooserOpenedWith = -1;
  // The button that marks a constrained page-exceptions setting.
  CVorlaConstraintButton& constraintButton() { return constraintButton_; }

 private:
  friend INT_PTR CALLBACK MediaTypeChooserProc(HWND, UINT, WPARAM, LPARAM);
  BOOL OnInitDialog(HWND page, PageContext* context);
  INT_PTR OnNotify(HWND page, PageContext* context, const NMHDR* header);
  INT_PTR OnCommand(HWND page, PageContext* context, WORD code, WORD id);
  void OnSetActive(HWND page, PageContext* context);
  void UpdateEdgeToEdge(PageContext* context, bool atInit);
  void ToggleOrientation(HWND page, PageContext* context, int clicked);
  INT_PTR RunMemberDialog(HWND page, PageContext* context, int templateId);
  void SelectFeatureIndex(const char16_t* feature, int32_t index);
  void Redraw(std::initializer_list<int> ids);
  IJXCoreUIHelper* Core() const;
  const char16_t* PaperFeature() const;
  bool PostScript() const;

  HWND page_ = nullptr;
  std::vector<std::pair<int, HWND>> controls_;
  char16_t sizeDimensionText_[256] = {};
  int32_t popupTypeListMode_ = 0;
  CJXSourceDevmode sources_;
  char16_t chooserText_[256] = {};
  int32_t chooserValid_ = 0;
  char16_t portName_[256] = {};
  DEVMODEW* publicDevmode_ = nullptr;
  HMODULE uiModule_ = nullptr;
  CVorlaConstraintButton constraintButton_;
  HICON warningIcon_ = nullptr;
  CJXTreeView* tree_ = nullptr;
  int32_t qualityEntry_ = -1;
  std::vector<std::pair<int, int32_t>> opened_;
  // Option indexes of features without a control of the page, as opened.
  std::vector<std::pair<const char16_t*, int32_t>> openedIndexes_;
  std::vector<ControlRect> rects_;
  HICON coverMarker_ = nullptr;
  // The paper size changed since the source list was last filled.
  int32_t sizeChangedForSource_ = 0;
};
