// The Color page of the printing preferences: colour or grayscale printing
// and what depends on it (grayscale quality, neutral greys, ink grayscale,
// Tintora automatic or manual, sepia, colour themes with the user's
// colour-matching entries, CMYK inks or output profile, the input colour
// space with the public DEVMODE's ICM fields, intent, cartridges, emulated
// printers, Huelight). Built on the document-tab page pattern.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "settings/devmode/private_devmode.h"
#include "ui/jobstorage/ink_settings_dialog.h"
#include "ui/preview/page_preview.h"
#include "ui/tabs/doc_tab_page.h"
#include "ui/tabs/svector.h"

struct PageContext;
class CJXTreeView;
class IJXCoreUIHelper;

inline constexpr int IDD_DLG_COLORPAGE = 101;
inline constexpr int IDD_DLG_COLORPAGE_RTL = 175;
inline constexpr int IDD_DLG_COLORPAGE_SUI = 330;
inline constexpr int IDD_DLG_COLORPAGE_SUI_RTL = 1081;
inline constexpr int IDD_DLG_ADV_COLOR = 120;
inline constexpr int IDD_DLG_ADV_COLOR_RTL = 376;

namespace color_ids {
inline constexpr int kTintoraGroup = 122, kAuto = 124, kManual = 126, kTintoraOptions = 136, kMono = 975,
                     kColor = 976, kMonoIcon = 984, kColorIcon = 985, kGrayscale = 422, kHighQuality = 505,
                     kBlackOnly = 507, kPhotoCopy = 509, kNeutralGraysLabel = 978, kNeutralGrays = 977,
                     kInkGrayscale = 1049, kInkSettings = 1057, kSepia = 424, kAdvancedColor = 741,
                     kInksGroup = 444, kRgbLabel = 885, kRgb = 561, kCmykLabel = 884, kCmyk = 446,
                     kColorSpaceGroup = 451, kInputColorSpace = 625, kIntentLabel = 737, kIntent = 735,
                     kCartridgeLabel = 738, kCartridge = 736, kProfileLabel = 739, kProfileName = 740,
                     kEmulateLabel = 742, kEmulate = 744, kPreviewPortrait = 442, kPreviewLandscape = 441,
                     kPrintedOn = 889, kDocumentSize = 890, kHelp = 409, kAbout = 410, kLogo = 111,
                     kAlertText = 990, kRefreshAlerts = 1989, kHuelight = 1085, kColorOptionsGroup = 927,
                     kPrintInColor = 915, kGrayscaleCombo = 917, kColorManagementLabel = 926,
                     kApplicationManaged = 916, kPrinterManaged = 918, kSourceProfile = 743, kShowPreview = 729,
                     kFactoryDefaults = 677, kPrinterServices = 678, kInputSpaceLabel = 914,
                     kAppManagedColors = 718, kInputProfilesRadio = 720, kBlackPointCheck = 682,
                     kPantoneCheck = 723;
}  // namespace color_ids

// Offsets of the working settings the page reads and writes.
namespace color_fields {
inline constexpr size_t kOrientation = JXOffset::Orientation;
inline constexpr size_t kDuplex = JXOffset::Duplex;
inline constexpr size_t kColorMode = JXOffset::ColorMode;
inline constexpr size_t kTintoraAutomatic = JXOffset::TintoraAutomatic;
inline constexpr size_t kGrayscale = JXOffset::PrintInGrayscale;
inline constexpr size_t kColorPageOpened = JXOffset::ColorPageOpened;
inline constexpr size_t kSepia = JXOffset::Sepia;
inline constexpr size_t kInputProfiles = JXOffset::InputProfiles;
inline constexpr size_t kBlackPoint = JXOffset::BlackPoint;
inline constexpr size_t kPantone = JXOffset::Pantone;
inline constexpr size_t kAdvancedValues = JXOffset::ColorAdjustments;
inline constexpr size_t kAdvancedCount = JXOffset::ColorAdjustmentCount;
inline constexpr size_t kHuelight = JXOffset::Huelight;
inline constexpr size_t kPagesPerSheet = JXOffset::NUpChoice;
inline constexpr size_t kMetricUnits = JXOffset::A4PaperRegion;
inline constexpr size_t kDiffersFromQuickSet = JXOffset::DiffersFromQuickSet;
inline constexpr size_t kLastPage = JXOffset::SettingsNameId;
inline constexpr size_t kHelpPath = JXOffset::HelpPath;
// The chosen colour-matching entry's name: a field of its own, never the
// PJL include file's name that the render plug-in reads.
inline constexpr size_t kColorThemeName = JXOffset::ColorThemeName;
inline constexpr size_t kColorThemeNameUnits = JXOffset::ColorThemeNameUnits;
}  // namespace color_fields

// The dialogs of the Color page that another part of the plug-in owns: the
// Tintora options sheet and the Advanced Color Settings dialog. Each hook
// runs its dialog modally over the page and answers its result (1 OK); a
// null hook means the dialog is not available and the button does nothing.
using ColorPageDialogHook = INT_PTR (*)(HWND page, PageContext* context, int templateId);
extern ColorPageDialogHook g_tintoraOptionsDialog;
extern ColorPageDialogHook g_advancedColorDialog;
// The Ink Settings dialog, the same way; its second hook reports (and
// clears) whether it changed a setting.
extern ColorPageDialogHook g_inkSettingsDialog;

// True for a GUID in its registry text form "{8-4-4-4-12}" of hex digits.
bool IsGuidText(const std::u16string& text);
// The names of the current user's colour-matching entries of a queue, in
// enumeration order; empty when the queue's restricted-user GUID is not a
// GUID (it becomes part of the HKCU key path).
bool ReadColorMatchEntries(HANDLE printer, const char16_t* printerName, SVector* names,
                           std::vector<std::u16string>* storage);

class CJXColorTab : public CJXDocTabPage {
 public:
  CJXColorTab() = default;
  ~CJXColorTab() override = default;

  static INT_PTR CALLBACK DialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

  // The page's own operations.
  void CollectFeatureControls(PageContext* context);
  void GetControlHandles(HWND page);
  void SetControlTexts(PageContext* context);
  void CaptureControlLayout();
  // Closes the gaps of missing features: the standard template's grayscale,
  // sepia and colour-space moves, or the simplified template's stack.
  void ApplyLayoutMoves(PageContext* context);
  void FillFeatureControls(PageContext* context);
  void RefreshControls(PageContext* context);
  void ReadControls(PageContext* context);
  // The change test: the sheet hears PSM_CHANGED or PSM_UNCHANGED; true
  // when the page itself differs from the opening settings.
  bool UpdateChangedState(HWND page, PageContext* context);
  static constexpr int kHelpRows = 65;
  int BuildHelpIdTable(HelpTopicRow out[kHelpRows], PageContext* context);
  // Fills the page's preview record.
  void LoadPreviewState(PageContext* context);
  const PreviewSettings& previewRecord() const { return previewRecord_; }

  // ---- colour-choice rules ----
  void SetGrayscaleOn(PageContext* context);
  void SetGrayscaleOff(PageContext* context);
  void RefreshColorModeControls(PageContext* context);
  void RefreshGrayscaleRadios(PageContext* context);
  void SelectGrayscaleQualityGroup(PageContext* context);
  void ApplySepiaRules(PageContext* context);
  void RefreshSepiaAvailability(PageContext* context);
  void RefreshInkGrayscaleCombo(PageContext* context);
  void ApplyInputColorSpaceRules(PageContext* context);
  void RefreshColorSpaceControls(PageContext* context);
  void UpdateIcmMethod(PageContext* context);
  void UpdateIcmIntent(PageContext* context);
  void SelectAutomaticTintoraOptions(PageContext* context);
  bool IsTintoraAutomatic(PageContext* context);
  void WriteTintoraSelections(PageContext* context);
  bool TintoraSelectionsChanged(PageContext* context);
  void RecordColorInkChoice(PageContext* context);
  // On borderless photo media only the high-quality grayscale is offered.
  void ApplyBorderlessPhotoGrayscale(PageContext* context);
  // The simplified template's factory-defaults button, after confirmation.
  void RestoreFactoryDefaults(HWND page, PageContext* context);
  void ApplyColorLocks(PageContext* context);
  void RefreshInkSettingsButton(PageContext* context);
  void RefreshPreviewCheck(PageContext* context);
  // The ink grayscale option's counterpart among the NeutralGrays choices
  // ("Auto", "4-Color", "BlackOnly"), empty when none.
  std::u16string NeutralGraysForInk(PageContext* context);

  // The ink settings dialog the page keeps from its first opening on.
  CJXInkSettingsDlg& InkSettings();

  // ---- state read by the tests ----
  int32_t colorLocked = 0;
  int32_t tintoraLocked = 0;
  int32_t colorMatchOffered = 0;
  int32_t lastGrayscaleIndex = 0;
  // The template rectangle of a control relative to the page, before any
  // move; empty when the page has no such control.
  RECT templateRect(int id) const;
  const std::vector<std::u16string>& colorMatchEntries() const { return entryNames_; }
  // The features the simplified or standard template lacks are absent.
  bool simplified() const { return simplified_; }

 protected:
  int32_t PageType() const override { return 1; }
  BOOL OnInitPage(HWND page, PageContext* context) override;
  void OnActivatePage(HWND page, PageContext* context) override;
  void OnLeavePage(HWND page, PageContext* context) override;
  void OnApplyPage(HWND page, PageContext* context) override;
  void BeforeNotify(HWND page, PageContext* context, const NMHDR* header) override;
  INT_PTR OnPageCommand(HWND page, PageContext* context, WORD code, WORD id, HWND control) override;
  void AfterCommandNotified(HWND page, PageContext* context, WORD code, WORD id) override;
  bool OnPageMessage(HWND page, PageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                     INT_PTR* result) override;
  std::vector<HelpTopicRow> HelpRows(PageContext* context) override;
  ContextHelpGroups HelpGroups() const override;

 private:
  PreviewSettings previewRecord_{};
  const char16_t* GrayFeature(PageContext* context) const;
  const char16_t* InkFeature(PageContext* context) const;
  const char16_t* InksFeature(PageContext* context) const;
  void OnGrayscaleClicked(HWND page, PageContext* context);
  void OnSepiaClicked(HWND page, PageContext* context);
  void OnColorThemeChanged(HWND page, PageContext* context);
  void OnInputColorSpaceChanged(HWND page, PageContext* context);
  void TurnOrientation(HWND page, PageContext* context);
  void ClearAdvancedValues(PageContext* context);
  void OnColorManagementChosen(PageContext* context);
  void SetNeutralGraysForGrayscale(PageContext* context, bool on);
  void FollowTintoraChoice(PageContext* context);

  struct Layout {
    int id;
    RECT rect;
  };
  std::vector<Layout> layout_;
  std::vector<std::u16string> entryNames_;
  SVector entries_;
  bool simplified_ = false;
  int32_t openedCartridge_ = -1;
  int32_t openedHuelight_ = -2;
  int32_t openedGrayIndex_ = -1;
  std::vector<std::pair<int, int32_t>> opened_;
  bool huelightClicked_ = false;
  // The Tintora choices when the page opened, in list order.
  std::vector<int32_t> openedTintora_;
  std::unique_ptr<CJXInkSettingsDlg> inkSettings_;
};
