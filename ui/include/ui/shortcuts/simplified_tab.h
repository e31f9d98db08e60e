// The simplified Printing Shortcuts page of the document sheet: an
// owner-drawn list of shortcuts (the helper XML's, the administrator's and
// the user's own, each with a bitmap) beside the page preview, with Save As,
// Delete and Reset.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/shortcuts/pre_sets.h"
#include "ui/shortcuts/shortcut_blob.h"
#include "ui/shortcuts/shortcut_model.h"
#include "ui/shortcuts/shortcut_page_helpers.h"
#include "ui/tabs/paper_media_tab.h"
#include "ui/preview/page_preview.h"
#include "ui/tabs/tab_page.h"

struct PageContext;
class CJXXmlParser;
class IXMLDOMNode;
class CJXEffectsTab;
class CJXFinishingTab;
class FeatureManagerFactory;

// What the feature rows ask of the other document tabs. Each hook calls the
// tab the page context carries; a test puts its own function behind one.
struct SimplifiedRowHooks {
  // The Effects tab leaves fit-to-paper and poster printing (a scaling was typed).
  void (*resetScalingMode)(PageContext* context) = nullptr;
  // The Finishing tab's pages-per-sheet list shows a poster entry.
  bool (*readPosterSelection)(PageContext* context) = nullptr;
  // The Finishing tab shows the settings again.
  void (*updateFinishingControls)(PageContext* context) = nullptr;
  // The media id of a media-type option from the Paper/Quality page's list.
  DWORD (*paperSizeAt)(int optionIndex, PageContext* context) = nullptr;
  // The Finishing tab's poster flag (a poster option was chosen or cleared).
  void (*setPosterFlag)(PageContext* context, bool on) = nullptr;
  // The Paper/Quality page lists the media types of the settings again.
  void (*refreshPaperQuality)(PageContext* context) = nullptr;
};
// The hooks in force (defaults: the tabs of the page context).
SimplifiedRowHooks& SimplifiedRowTabHooks();

namespace sui {
// Page templates and the dialogs the page opens.
inline constexpr int kPageTemplate = 328;
inline constexpr int kPageTemplateRtl = 1080;
inline constexpr int kNameDialog = 154;
inline constexpr int kNameDialogRtl = 161;
inline constexpr int kAboutDialog = 1083;
inline constexpr int kAboutDialogRtl = 1084;
// Controls of the page.
inline constexpr int kTitle1 = 957;
inline constexpr int kTitle2 = 958;
inline constexpr int kList = 956;
inline constexpr int kMessage = 974;
inline constexpr int kSave = 644;
inline constexpr int kDelete = 676;
inline constexpr int kReset = 1027;
inline constexpr int kPreviewPortrait = 442;
inline constexpr int kPreviewLandscape = 441;
inline constexpr int kShowPreview = 729;
inline constexpr int kDocumentSize = 890;
inline constexpr int kPrintedOn = 1013;
inline constexpr int kPageDimensions = 1014;
inline constexpr int kScalingLabel = 610, kScalingEdit = 651, kScalingSpin = 672;
inline constexpr int kCopiesLabel = 608, kCopiesEdit = 655, kCopiesSpin = 673;
inline constexpr int kFirstHolder = 694;
inline constexpr int kRowCount = 10;
inline constexpr int kCustom1 = 706, kCustom2 = 707, kCustom3 = 708;
inline constexpr int kHelp = 409;
inline constexpr int kAbout = 410;
inline constexpr int kPrintingHelp = 411;
inline constexpr int kBanner = 111;
// Controls of the name dialog.
inline constexpr int kNameGroup = 491;
inline constexpr int kNameText = 493;
inline constexpr int kNameEdit = 494;
inline constexpr int kNameChars = 81;
// Run-time controls of the feature rows start here.
inline constexpr int kFirstRowControl = 500;
// Height of a list entry and the entries that still get a bitmap.
inline constexpr int kItemHeight = 52;
inline constexpr int kBitmapEntries = 51;
inline constexpr int kMaxShortcuts = 50;
inline constexpr int kDefaultBitmap = 345;
// A window message other code could send the page with a command line; the
// page never starts programs on request of a message.
inline constexpr UINT kLaunchCommandMessage = 0x7400;
}  // namespace sui

// 6721 for the UI languages with a long page title, 4255 otherwise (by the
// primary language only).
int GetShortcutsTabTitleId();

// The administrator's pre-configuration of the shortcuts
// ("DMCDriverData\Printing\OptItems").
struct AdministratorShortcutItems {
  // "NotPreConfigured", "Enabled" or "Disabled".
  std::u16string state = u"NotPreConfigured";
  // Shortcuts the administrator disabled ("Shortcut:<name>" = "Disabled").
  std::vector<std::u16string> disabled;
};
AdministratorShortcutItems ReadAdministratorShortcutItems(HANDLE printer);

// "W × L unit" of a paper in tenths of a millimetre: millimetres rounded to
// the nearest (halves down), inches with the locale's decimal separator.
std::u16string FormatPageDimensions(int32_t width, int32_t length, bool metric, bool widthFirst,
                                    const std::u16string& unit);

// This computer prints in grayscale only: HKCU "Software\Morvane-Tessaly\JX
// Print Settings\<first IPv4 address>" "Color" = 0. False when the address,
// the key or the value cannot be had.
bool IsColorDisabledForThisComputer();

// The line split of a list entry that is too wide: the first line ends at the
// last blank at or before the count of characters that fit.
struct ListItemLines {
  std::u16string first, second;
  bool split = false;
};
ListItemLines SplitListItemText(const std::u16string& text, int textWidth, int availableWidth);

// The GPD keywords the page names by PDL (PostScript differs).
struct ShortcutKeywordFamily {
  std::u16string inputSlot, paperSize, orientation, portrait, landscape, staple, longEdge, shortEdge, grayscale,
      scaleToPaper;
};
ShortcutKeywordFamily ShortcutKeywordsForPdl(DWORD pdlType);

// "VERTICAL" for duplex mode 2, "HORIZONTAL" for 3, else empty.
std::u16string GetDuplexDirectionKeyword(const JXPrivateDevMode* settings);

// The option keyword and shown-text string of a quick set's pages-per-sheet
// code (2 "2", 3 "4", 4 "6", 5 "9", 6 "16", any other "1").
struct PagesPerSheetOption {
  const char16_t* keyword;
  int stringId;
};
PagesPerSheetOption PagesPerSheetOfCode(int32_t code);

// The control kind of a feature row of a shortcut definition: 8 hidden, 2
// the image-enhancement button, 5 the number rows, 1 check boxes, else 0.
int32_t ShortcutRowControlKind(const char16_t* feature, const char16_t* hiddenText);

class CJXDocUISUITab : public CJXTabPage {
 public:
  explicit CJXDocUISUITab(HANDLE printer);
  ~CJXDocUISUITab() override;

  HANDLE printer() const { return printer_; }
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  static INT_PTR CALLBACK NameDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

  // What the page works with when its context has no UI object (tools and
  // tests): the quick-set engine (also the sheet's tree view), the helper
  // XML and the settings block.
  void Bind(CPreSets* engine, CJXXmlParser* parser, JXPrivateDevMode* settings);

  // ---- the list ----
  void FillPredefinedShortcuts(bool keepSelection);
  void AppendPoolShortcuts();
  int AppendPerUserPoolShortcuts();
  void AddPoolShortcut(const char16_t* name);
  bool IsAdminPoolShortcut(const char16_t* name) const;
  HBITMAP LoadShortcutBitmap(uint32_t id) const;
  void DrawShortcutListItem(const DRAWITEMSTRUCT* item, HWND list);

  // ---- save, replace, delete ----
  int CheckSaveName(HWND owner, bool rightToLeft);
  int ConfirmReplace(HWND owner);
  bool IsBuiltInShortcut(const char16_t* name) const;
  void UpdateDeleteButton(const char16_t* listText);
  void OnShortcutSelected(bool enable);
  void LookupBaseShortcut(const char16_t* name, char16_t* baseName);
  void GetBaseShortcutName(char16_t* name);
  void RemoveCustomizedSettingsEntry();
  void DisableSaveAndDelete();

  // ---- page helpers ----
  void UpdatePageDimensionText();
  void UpdatePreviewCheckBox();
  // A custom paper size that is no form of the server goes back to the base
  // shortcut's paper; 1 when the paper was set back.
  int RestoreBasePaperSize();
  // The values the managed policies hold (and this computer's grayscale)
  // are copied back from the settings saved before a quick set was applied;
  // the print-quality group kept by its text returns under a quality policy.
  void RestorePolicyValues(const JXPrivateDevMode& saved, const std::u16string& qualityText);
  // The other pages take up the settings a shortcut changed.
  void SyncOtherTabs();
  // The fixed Scaling and Copies fields and the Printing Help button as the
  // rows use them, and the page-dimension text.
  void ShowQuickControls();
  // The printer's paper of that id, by the name the printer lists (at most
  // 255 characters); empty when the printer does not list it.
  std::u16string GetPaperNameById(int16_t paperId) const;
  // The print server has a form of that name (case-insensitive).
  bool IsFormKnown(const char16_t* formName) const;
  // Frees the rows of the selected shortcut's definition and clears its name.
  void ClearCurrentShortcut();
  void BuildHelpTopicTable();
  void ForgetRememberedOptions();
  // The option the user chose in a row while the shortcut stays selected;
  // nothing is remembered for a slot that holds 100, Copies included.
  void RememberOption(const char16_t* feature, int32_t option);
  void GetRememberedOption(const char16_t* feature, int32_t* option) const;
  void SelectKeywordFamily();
  const ShortcutKeywordFamily& keywords() const { return keywords_; }
  // The snapshot of the settings the page preview draws, taken again at
  // start-up, after a shortcut or a row changed the settings, when the page
  // turns and when the page paints with a control focused.
  void CapturePreviewSettings();
  const PreviewSettings& previewParameters() const { return previewParameters_; }
  const CJXPagePreview& preview() const { return preview_; }
  // The shown text of a pages-per-sheet code (no fallback text).
  std::u16string GetPagesPerSheetText(int32_t code) const;

  // ---- the feature rows of the selected shortcut ----
  // Ids of a row's control and its title.
  struct RowControlIds {
    int32_t controlId = 0;
    int32_t labelId = 0;
  };
  RowControlIds CreateListRow(HINSTANCE instance, HFONT font, int32_t labelStringId, int32_t holderId);
  RowControlIds CreateTextRow(HINSTANCE instance, HFONT font, int32_t labelStringId, int32_t holderId);
  int32_t CreateCheckBoxRow(HINSTANCE instance, HFONT font, int32_t labelStringId, int32_t holderId);
  int32_t CreateButtonRow(HINSTANCE instance, HFONT font, int32_t labelStringId, int32_t holderId);
  // The page's own Scaling (25-400) and Copies (1-9999) fields as a row.
  void SetUpNumberRow(DocFeatureRecord* row, int rowIndex, bool useShortcutValue);
  void LayOutNumberRow(int32_t labelId, int32_t editId, int32_t spinId, int32_t pictureHolderId, int rowIndex);
  // Fills a row's drop-down list with its visible options.
  void FillListRow(DocFeatureRecord* row, HWND list);
  void FillInputBinList(DocFeatureRecord* row, HWND list);
  void FillDuplexList(DocFeatureRecord* row, HWND list);
  bool IsInputBinAvailable(const char16_t* text, bool byKeyword) const;
  // Builds the controls of every row (at most ten) in the placeholders.
  void BuildRowControls(HINSTANCE instance);
  // The pages-per-sheet row's list and label, shown and enabled only while
  // the tree view holds no lock on the page layout.
  void ShowPagesPerSheet(const DocFeatureRecord* row);
  // Destroys every control made at run time, walking the ids handed out.
  void DestroyRowControls();
  void ShowSettingsInRows();
  void SyncOrientationRow();
  bool HasPaperSizeRow() const;
  DocFeatureRecord* FindFeatureEntry(const char16_t* name) const;
  int FindFeatureRow(const char16_t* name) const;
  struct HelpIdPair {
    int32_t controlId = 0;
    int32_t helpId = 0;
  };
  static constexpr int kHelpIdTableSize = 50;
  // Fills the control-to-help-id table; false (ERROR_INVALID_DATA) without
  // settings.
  bool BuildHelpIdTable(HelpIdPair* table);

  // ---- loading a shortcut's definition and matching the settings ----
  int LoadShortcutDefinition(IXMLDOMNode* element);
  int32_t SelectDefaultOption(const char16_t* shortcutName, DocFeatureRecord* row, char16_t* defaultOption);
  void ApplyQuickSetPagesPerSheet(const char16_t* rowName, char16_t* defaultOption);
  int SettingsDifferFromShortcut();
  // Run by the page builder before the page exists (the context binds the
  // engine and the helper XML when the page was not bound).
  void MatchCurrentShortcut(PageContext* context = nullptr);
  // Rebuilds the rows of the selected entry's definition. From a selection
  // each row of a built-in or administrator shortcut is applied to the
  // settings; otherwise the rows are compared with the settings (a
  // difference sets settingsDiffer). No row stays when no definition loads.
  void RefreshShortcutFeatures(HINSTANCE instance, bool fromSelection);
  // A command from a row's control; true when it was one.
  bool OnRowCommand(WORD code, WORD id);
  int TakeOptionsFromQuickSet();
  void LoadSelectedShortcut();
  // The selected entry's definition into the rows; false when none loads.
  bool LoadSelectedDefinition();
  // The preset element of the selected list entry (caller releases).
  IXMLDOMNode* FindSelectedPresetElement();

  // ---- row changes ----
  int ApplyRow(int rowIndex);
  int ApplyInputBinRow(int rowIndex);
  int ApplyMediaTypeRow(int rowIndex);
  int ApplyPaperSizeRow(int rowIndex);
  int ApplyPrintQualityRow(int rowIndex);
  int ApplyGrayScaleRow(int rowIndex);
  int ApplyScalingRow(bool keepField);
  int ApplyCopiesCollateRow(const char16_t* keyword, int rowIndex);
  int ApplyOrientationRow(int rowIndex);
  int ApplyDuplexRow(int rowIndex);
  int ApplyPagesPerSheetRow(int rowIndex);
  int ApplyPosterPrintingRow(int rowIndex);
  void UpdateDuplexForOrientation();
  int ApplyColorOptionsRow(int rowIndex);
  void HidePaperSizesNotInJct(DocFeatureRecord* row);
  // Refills a list with the row's options that the feature's item offers
  // (not hidden, not constrained; a trailing "HelpIndex" option never);
  // the option-keyword query's status (0 success).
  int FillListFromFeatureItem(const char16_t* feature, HWND list);
  void HideMediaTypesNotInJct(DocFeatureRecord* row);
  void CommitRowsToSettings();
  void UpdateChangedState();
  int ApplyInputColorSpaceRow(int rowIndex);
  int ApplyColorManagementRow(int rowIndex);
  // The RGB colour and best-gloss rows: the row's option into its feature.
  int ApplyPlainOptionRow(int rowIndex, const char16_t* feature);
  int ApplyBorderlessAutoFitRow(int rowIndex);
  int ApplyPosterOptionRow(int rowIndex);
  // 1 when the target paper (or "Off") was taken.
  int ApplyScaleToPaperRow(int rowIndex);
  void FillScaleToPaperList(DocFeatureRecord* row, HWND list);
  // The duplex edge follows the page's orientation; the Duplex row shows it.
  void SyncDuplexWithOrientation();
  void FillDuplexFlipList();
  // The helper XML's staple rules over the staple row's list; 0 success.
  int ApplyStaplingConstraints(HWND list);
  void RunSnapPrintQualityToMedia();
  // The Duplex row's text on a PCL 3 model (how it prints two-sided, or the
  // booklet shortcut's binding).
  void ApplyPcl3DuplexText(std::u16string* text);
  // The Duplex row's text for a quick set: the booklet binding when
  // booklets print by hand ("Left Edge Booklet", "Right Edge Booklet",
  // "Manually"; nothing while the settings print one-sided), else
  // "Automatically" when a duplex unit prints the quick set two-sided, else
  // "None".
  std::u16string GetBookletText(const PresetNode* quickSet);
  // The row's value text: its list's selection while the controls live,
  // else its selected option's text.
  std::u16string RowValue(const DocFeatureRecord* row) const;
  // The row's selected option becomes the one showing that text.
  void SelectEntryOption(DocFeatureRecord* row, const std::u16string& text);

  // ---- administrator locks ----
  void LoadMediaTypeLock();
  void LoadColorLock();
  void LoadDuplexLock();
  void LoadInputSourceLocks();
  void ApplyEntryLocks(bool userShortcut);
  bool IsDuplexLockedByPolicy(HANDLE printer);
  // The Huelight simple-colour mode of the page's PDL fixes the RGB colour
  // row: on, the row's control is disabled and its lock text reads "True";
  // off, enabled and "False". 0 (nothing changed) without the PDL's feature
  // manager, its Huelight feature, the row or the control.
  int ApplyHuelightState(FeatureManagerFactory* factory, DocFeatureRecord* row, HWND control);
  struct RowLocks {
    int32_t mediaType = 0, printQuality = 0, duplex = 0, inputSource = 0, color = 0, pagesPerSheet = 0;
  };
  const RowLocks& locks() const { return locks_; }

  // State of the rows the tests and the list side read.
  PresetDefinition& currentShortcut() { return currentShortcut_; }
  bool controlsReady() const { return controlsReady_; }
  void SetControlsReady(bool ready) { controlsReady_ = ready; }
  bool settingsDiffer() const { return settingsDiffer_; }
  bool settingsModified() const { return settingsModified_; }
  const std::u16string& customSettingsName() const { return customSettingsName_; }
  int32_t rememberedOption(int slot) const { return slot >= 0 && slot < 13 ? rememberedOptions_[slot] : 100; }
  // Row-change mark: the user changed the row being applied.
  bool rowChangedByUser = false;
  // Set while Reset re-applies the shortcut: remembered row options are not asked.
  bool resetInProgress = false;
  // Booklet binding the duplex row chose (0 none, 1 left, 2 right).
  int32_t bookletBinding = 0;

  // State the tests and the rows read.
  HWND dialog() const { return dialog_; }
  HWND list() const { return list_; }
  const std::u16string& currentName() const { return currentName_; }
  int predefinedCount() const { return predefinedCount_; }
  int32_t restrictedUser() const { return restrictedUser_; }
  const std::vector<HBITMAP>& listBitmaps() const { return listBitmaps_; }
  struct HelpTopic {
    int32_t controlId = 0;
    std::u16string topic;  // empty: no help
  };
  const std::vector<HelpTopic>& helpTopics() const { return helpTopics_; }
  bool customized() const { return customized_; }
  const char16_t* enteredName() const { return enteredName_; }
  CJXLocalizedPSNameMap& nameMap() { return nameMap_; }
  ImageEnhancementButton& imageEnhancement() { return imageEnhancement_; }
  // The module holding the page's templates (its name and About dialogs)
  // and the one holding the list bitmaps (the UI resource module).
  HMODULE pageModule = nullptr;
  HMODULE bitmapModule = nullptr;

 private:
  bool Start(HWND dialog, PageContext* context);
  // The print-quality group's text when the quality controls show it (kept
  // across a quick set), and the settings before the quick set.
  std::u16string KeepQualityText();
  void KeepSettings();
  void OnManagedDuplexChange(HWND list);
  void KeepManagedDuplex();
  void BindContext(PageContext* context);
  INT_PTR OnCommand(WORD code, WORD id, HWND control);
  INT_PTR OnNotify(const NMHDR* header);
  void CacheControls(HWND dialog);
  void SetControlTexts();
  void SelectShortcut();
  void SaveAs();
  void DeleteSelected();
  void Reset();
  void TurnPage();
  void ShowHelp(HWND control);
  void ShowCustomized(bool on);
  void ReevaluateCustomized();
  bool DetermineRestrictedUser() const;
  void ApplyQuickSet(const std::u16string& name);
  void NotifyFeaturesOfSelection();
  // The sheet's features hear of a changed list (the shortcut list or a row).
  void NotifyFeaturesOfChange(bool fromList, int32_t controlId);
  std::u16string Shown(const std::u16string& name) const;
  std::u16string Stored(const std::u16string& shown) const;
  std::u16string ListText(int index) const;
  std::u16string Text(int id, const char16_t* fallback) const;
  std::u16string TitleText() const;
  JXPrivateDevMode* Settings() const;
  IJXCoreUIHelper* Helper() const;
  void InsertEntry(int index, const std::u16string& text, HBITMAP bitmap);
  void EraseEntry(int index);
  void ClearList();
  void BuildSaveRecord(ShortcutRecord* record, const std::u16string& baseName);
  // The settings take the feature's option of that shown name, so a saved
  // shortcut carries what its rows show.
  void SelectShownOption(const char16_t* feature, const std::u16string& shown);

  HANDLE printer_ = nullptr;
  PreviewSettings previewParameters_{};
  CJXPagePreview preview_;
  CPreSets* engine_ = nullptr;
  CJXXmlParser* parser_ = nullptr;
  JXPrivateDevMode* settings_ = nullptr;
  PageContext* context_ = nullptr;
  HWND dialog_ = nullptr;
  HWND list_ = nullptr;
  bool productHelpAvailable_ = false;
  int32_t restrictedUser_ = 0;
  int predefinedCount_ = 0;
  int poolTotal_ = 0;
  std::vector<int32_t> bitmapIds_;
  std::vector<HBITMAP> listBitmaps_;
  CJXLocalizedPSNameMap nameMap_;
  std::u16string customSettingsName_;
  std::u16string firstPredefinedName_;
  std::u16string currentName_;
  std::u16string userShortcutName_;
  std::u16string selectedBaseName_;
  bool isUserShortcut_ = false;
  bool customized_ = false;
  int32_t replaceFlag_ = 0;
  char16_t enteredName_[256] = {};
  ShortcutRecord saveRecord_{};
  PresetDefinition currentShortcut_{};
  // The settings as they were before the last quick set was applied.
  JXPrivateDevMode savedSettings_;
  int32_t rememberedOptions_[13] = {};
  int32_t nextControlId_ = sui::kFirstRowControl;
  int32_t controlIdEnd_ = sui::kFirstRowControl;
  int32_t zOrderAnchor_ = sui::kList;
  bool anchorAt441_ = false;
  bool controlsReady_ = false;
  bool settingsDiffer_ = false;
  bool settingsModified_ = false;
  bool copiesShown_ = false, scalingShown_ = false;
  HWND focusedControl_ = nullptr;
  HWND colorRowWindow_ = nullptr;
  HWND managedDuplexControl_ = nullptr;
  RowLocks locks_;
  // Entries a row's list held after its filling; more is one extra entry.
  std::vector<int> rowListBase_;
  HWND Control(int32_t id) const { return dialog_ && id ? GetDlgItem(dialog_, id) : nullptr; }
  int32_t NextRowId(const char16_t* windowClass);
  void PlaceAfterAnchor(HWND control);
  std::u16string CurrentOption(const char16_t* feature) const;
  std::vector<HelpTopic> helpTopics_;
  QuickSetTarget target_;
  ImageEnhancementButton imageEnhancement_;
  // The image-enhancement button's dialog, as the Paper/Quality page has it.
  CImageEnhacementDlg imageEnhancementDlg_;
  ShortcutKeywordFamily keywords_ = ShortcutKeywordsForPdl(0);
};
