// The standard Printing Shortcuts page of the document sheet: a list of the
// helper XML's shortcuts, the chosen shortcut's picture, up to ten of its
// features as controls built at run time, a page preview that switches the
// orientation, and the custom-settings state when the settings match no
// shortcut any more.
#pragma once
#include <cstdint>
#include <vector>

#include "settings/devmode/private_devmode.h"
#include "ui/preview/page_preview.h"
#include "ui/shortcuts/shortcut_model.h"
#include "ui/tabs/tab_page.h"
#include "win32/user.h"

struct PageContext;
class CJXPrintUI;
class CJXTreeView;
class CJXXmlParser;
class IXMLDOMNode;
class IJXCoreUIHelper;

// The page's controls and resources.
namespace docui {
constexpr int kTemplate = 393;
constexpr int kTemplateRtl = 394;
constexpr int kShortcutPicture = 632;
constexpr int kShortcutGroup = 810;
constexpr int kShortcutList = 572;
constexpr int kRowPictureFirst = 684;  // 684..693
constexpr int kRowPlaceFirst = 694;    // 694..703
constexpr int kPortraitPreview = 442;
constexpr int kLandscapePreview = 441;
constexpr int kScalingPicture = 653;
constexpr int kScalingLabel = 610;
constexpr int kScalingEdit = 651;
constexpr int kScalingSpin = 672;
constexpr int kCopiesPicture = 657;
constexpr int kCopiesLabel = 608;
constexpr int kCopiesEdit = 655;
constexpr int kCopiesSpin = 673;
constexpr int kBanner = 111;
constexpr int kPrintingHelp = 411;
constexpr int kHelp = 409;
constexpr int kCustomText1 = 706;
constexpr int kCustomText2 = 707;
constexpr int kCustomText3 = 708;
constexpr int kDimensions = 889;
constexpr int kFirstDynamicId = 500;
constexpr int kRows = 10;
constexpr int kHelpKind = 9;       // the product help and page kind of this page
constexpr int kTitleStringId = 4255;
constexpr int kCustomStringId = 4265;
constexpr int kCustomBitmap = 141;
constexpr int kPortraitPaperBitmap = 158;
constexpr int kLandscapePaperBitmap = 159;
constexpr int kHelpTableLimit = 49;
// Control kinds of a feature row.
constexpr int kKindCombo = 0;
constexpr int kKindCheckBox = 1;
constexpr int kKindPushButton = 2;
constexpr int kKindNumber = 5;
}  // namespace docui

// The fields of the private settings block the shortcut pages own, and the
// fields of other pages the rows change (offsets in the expanded block).
namespace docuifield {
constexpr size_t kShortcutName = JXOffset::ShortcutName;        // 256 units
constexpr size_t kCustomSettings = JXOffset::DiffersFromQuickSet;      // int32 flag
constexpr size_t kShortcutSelections = JXOffset::ShortcutSelections;  // 12 int32: rows 1-10, scaling, copies
constexpr size_t kHelpPath = JXOffset::HelpPath;           // 256 units, written by the page builder
constexpr size_t kLastActivePage = JXOffset::SettingsNameId;      // string id of the title of the page left last
constexpr size_t kGrayscale = JXOffset::PrintInGrayscale;
constexpr size_t kSepia = JXOffset::Sepia;
constexpr size_t kColorMode = JXOffset::ColorMode;             // 16-bit: 2 colour
constexpr size_t kPrintDocumentOn = JXOffset::FitToOtherSize;
constexpr size_t kTargetPaper = JXOffset::TargetPaper;
constexpr size_t kPrintDocumentCompanion = JXOffset::ScaleToFit;
constexpr size_t kScaling = JXOffset::ScalePercent;
constexpr size_t kPageBorders = JXOffset::NUpBorders;
constexpr size_t kBooklet = JXOffset::Booklet;
constexpr size_t kPagesPerSheet = JXOffset::NUpChoice;
constexpr size_t kManualDuplex = JXOffset::ManualDuplex;
constexpr size_t kCurrentSource = JXOffset::PaperSource;
constexpr size_t kCurrentMediaType = JXOffset::MediaType;
// While set, the per-page copies of the source and media type stay as they are.
constexpr size_t kDifferentPaper = JXOffset::DifferentFirstPage;
constexpr size_t kFirstPageSource = JXOffset::FirstPageSource;
constexpr size_t kFirstPageMediaType = JXOffset::FirstPageMediaType;
constexpr size_t kPrintQualityIndex = JXOffset::PrintQualityGroup;
constexpr size_t kOtherPagesSource = JXOffset::OtherPagesSource;
constexpr size_t kOtherPagesMediaType = JXOffset::OtherPagesMediaType;
constexpr size_t kPosterTiles = JXOffset::PosterTiles;  // 25 flags, a 5 x 5 grid
}  // namespace docuifield

class CJXDocUITab : public CJXTabPage {
 public:
  CJXDocUITab();
  ~CJXDocUITab() override;

  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

  // ---- the rows ----
  // Fills currentShortcut from one preset element; false with more than ten
  // "DocFeature" children or none read.
  bool ReadPresetFeatures(IXMLDOMNode* preset, PageContext* context);
  // Finds the list's selected preset, reads it and builds its rows; with
  // apply every row is carried into the settings.
  void BuildShortcutControls(HMODULE module, PageContext* context, bool apply);
  void ApplyFeature(PageContext* context, int row);
  void StoreSelections(PageContext* context);
  // Run by the page builder before the page exists: do the stored settings
  // still match the first shortcut?
  void MatchCurrentShortcut(PageContext* context);
  void FillPreviewSettings(PageContext* context);
  void RefreshAfterShortcutChange(PageContext* context);
  void ClearCurrentShortcut();

  // ---- the page ----
  // PSM_CHANGED or PSM_UNCHANGED to the sheet, by comparing the page with the
  // sheet's private devmode.
  void NotifyIfChanged(PageContext* context);
  // The {control, help id} pairs, at most `capacity` (and 49) of them,
  // followed by {0, 0}: the table holds capacity + 1 rows.
  int BuildHelpTable(PageContext* context, HelpTopicRow* table, int capacity);

  const PresetDefinition& current() const { return currentShortcut; }
  HWND page() const { return dialog; }
  int32_t nextId() const { return nextDynamicId; }
  bool isInteractive() const { return interactive != 0; }
  // The value the scaling or copies row takes when the edit is left.
  void ApplyNumberRow(PageContext* context, int row, bool leaving);

  HWND dialog = nullptr;
  HWND helpButton = nullptr;
  HWND portraitPreview = nullptr;
  HWND landscapePreview = nullptr;
  HWND shortcutCombo = nullptr;
  HWND scalingEdit = nullptr;
  HWND copiesEdit = nullptr;
  HWND scalingLabel = nullptr;
  HWND copiesLabel = nullptr;
  HWND scalingSpin = nullptr;
  HWND copiesSpin = nullptr;
  HWND dimensionsText = nullptr;
  int32_t scalingShown = 0;
  int32_t copiesShown = 0;
  int32_t printingHelpAvailable = 0;
  int32_t nextDynamicId = docui::kFirstDynamicId;
  int32_t tabOrderAnchor = docui::kShortcutList;
  int32_t lastLeftRow = 0;
  int32_t interactive = 1;
  // Taken at start-up: the help file of the sheet's shared page data (the
  // page's help opens it) and the sheet's public DEVMODE.
  char16_t helpFilePath[128] = {};
  const DEVMODEW* publicDevmode = nullptr;
  // The help file the page's help opens: the shared page data's, else the
  // one the settings carry.
  std::u16string HelpFile(PageContext* context);
  PreviewSettings previewSettings{};
  PresetDefinition currentShortcut{};
  char16_t customText[256] = {};
  HMODULE pageModule = nullptr;  // the UI object's resource module: pictures and the controls' instance

 private:
  BOOL OnInitDialog(HWND page, PageContext* context);
  BOOL OnCommand(PageContext* context, WORD id, WORD code, HWND control);
  INT_PTR OnNotify(PageContext* context, const NMHDR* header);
  void FillShortcutList(PageContext* context, bool byName);
  void ShowCustomState(PageContext* context);
  void UpdateControlStates(PageContext* context);
  void PickShortcut(PageContext* context);
  void SwitchOrientation(PageContext* context);
  void DestroyRunTimeControls();
  void HideRowPictures(int from);
  void DrawItem(PageContext* context, const DRAWITEMSTRUCT* draw);
  void InvalidatePreview(bool erase);
  void ShowHelp(PageContext* context, UINT message, WPARAM wParam, LPARAM lParam);
  // Row building and options.
  IXMLDOMNode* FindSelectedPreset(PageContext* context);
  void LoadOptionTexts(DocFeatureRecord* feature, PageContext* context, const std::vector<int32_t>& resourceIds);
  void BuildRowControl(PageContext* context, int row, HFONT font, bool apply, HMODULE module);
  void PlaceNumberRow(PageContext* context, int row, bool apply);
  void FillCombo(PageContext* context, DocFeatureRecord* feature, HWND combo);
  void PlaceAfterAnchor(HWND control);
  bool ReadRowText(PageContext* context, DocFeatureRecord* feature, char16_t* text, int chars, int* position);
  void ApplyComboFeature(PageContext* context, DocFeatureRecord* feature, const char16_t* text, int position);
  void ApplyCheckFeature(PageContext* context, DocFeatureRecord* feature);
  void EnableImageEnhancement(PageContext* context, HWND button);
  int RowOfControl(int id) const;
};

// The tray value of a source option: from the queue's tray table, else the
// UI object's default source.
int32_t GetTrayValueForSource(PageContext* context, int32_t sourceIndex);

// ---- the UI object's image-enhancement dialog and product help ----
// The image-enhancement dialog works on the page's settings context and
// module (a module it had loaded itself is freed first).
void BindImageEnhancementDialog(CJXPrintUI* ui, OEMUIPSPARAM* settings, HMODULE module);
// Runs the dialog modally over the page (template 202, or 270 for a
// right-to-left UI language).
INT_PTR RunImageEnhancementDialog(CJXPrintUI* ui, HWND owner, HMODULE module, bool rightToLeft);
// The dialog's change mark, cleared by the reading.
bool TakeImageEnhancementChange(CJXPrintUI* ui);
// The product help of a page kind: registered for the queue, and started.
bool IsPageProductHelpAvailable(CJXPrintUI* ui, int kind);
bool LaunchPageProductHelp(CJXPrintUI* ui, int kind);
