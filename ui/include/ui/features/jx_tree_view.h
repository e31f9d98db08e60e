// The feature engine of the UI plug-in: for one sheet and one printer it
// reads and changes the driver's features through the core UI helper, keeps
// the tabs' controls and the sheet's tree items in step, answers what the
// queue's model can do and keeps the working copy of the private settings.
//
// Every operation that needs the core UI helper answers its neutral value
// (0, or the helper's failure code 5) while the engine is not bound.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/core_ui_helper.h"
#include "foundation/heap_manager.h"
#include "foundation/multi_type_string.h"
#include "foundation/print_quality_modes.h"
#include "settings/devmode/private_devmode.h"
#include "ui/core/base/jx_utility.h"
#include "ui/core/printer_queue_info.h"
#include "ui/features/finishing_tables.h"
#include "win32/compstui.h"
#include "win32/unidrv_oemui.h"
#include "win32/spooler.h"
#include "win32/unidrv_ui.h"

// The five pointers the Advanced tree's callback finds in the OEM user data.
struct SheetUserData;

class CJXPrintUI;
class CJXXmlParser;
class Feature;
class FeatureManagerFactory;
struct PrinterQueueInfo;
class JCTCapabilityTables;
class XMLParserBase;
struct tagDRAWITEMSTRUCT;
class PrintPolicyHelper;

// The page-order override shared by every engine of the process and the
// page-order feature: set by the document tree, reset by every engine built.
// Two sheets of one application may run on two threads, hence atomic.
extern std::atomic<int32_t> g_pageOrderOverride;

// The queue facts the mirrored-output item's position depends on: the port,
// the print processor's file name and the printer attributes.
struct MirrorPortRecord {
  char16_t portName[256] = {};
  char16_t printProcessorFile[256] = {};
  DWORD attributes = 0;
};

// One node of the Tintora option list: a category (level 1), an option of
// it (level 2) or a value of that option (level 3); level 0 was appended but
// never filled.
struct TintoraOptionNode {
  int32_t level = 0;
  int32_t chosenIndex = 0;  // level 2: the chosen value among the level-3 nodes after it
  char16_t keywordName[80] = {};
  char16_t displayName[255] = {};
  int32_t stringId = 0;
  int32_t helpIndex = 0;
  char16_t automaticChoice[80] = {};
  TintoraOptionNode* next = nullptr;
  TintoraOptionNode* previous = nullptr;
};

// The engine's Tintora list; frees every node with it.
struct TintoraOptionList {
  TintoraOptionNode* head = nullptr;
  TintoraOptionNode* tail = nullptr;
  TintoraOptionList() = default;
  TintoraOptionList(const TintoraOptionList&) = delete;
  TintoraOptionList& operator=(const TintoraOptionList&) = delete;
  ~TintoraOptionList() { Clear(); }
  void Clear();
};

// The managed policies as the engine last applied them, for the tabs.
struct ManagedPolicyState {
  int32_t lastResult = 0;
  int32_t duplexApplied = 0;
  int32_t economodeOn = 0, economodeLocked = 0;
  int32_t grayscaleOn = 0, grayscaleLocked = 0;
  int32_t officeInkValue = 0, officeInkLocked = 0, officeInkApplied = 0;
  int32_t qacValue = 0, qacLocked = 0, qacLocked103 = 0, qacApplied = 0;
  int32_t privatePrintMode = 0, privatePrintLocked = 0;
  int32_t colorProhibited = 0;
  // The managed duplex policy locks two-sided printing, and the short-edge
  // binding with it.
  int32_t duplexLocked = 0, bindingLocked = 0;
  // The economode, grayscale and private-print policies were in force when
  // last applied (the policy store answered for them).
  int32_t economodeApplied = 0, grayscaleApplied = 0, privatePrintApplied = 0;
};

// Where a model setting came from.
enum ModelSettingSource : int { kModelSettingNone = 0, kModelSettingDevice, kModelSettingModel, kModelSettingDefault };

class CJXTreeView : public CJXUtility {
 public:
  CJXTreeView();
  ~CJXTreeView() override;

  // ---- the two option-tree callbacks the UI plug-in installs ----
  // Each builds a temporary engine over the sheet and returns a CompStui
  // action (0 nothing, 1 items changed, 3 leave without applying). The OEM
  // user data is a SheetUserData (document tree) or a DeviceSheetUserData
  // (device tree).
  static LONG APIENTRY DocumentPropertyCallback(PCPSUICBPARAM param, POEMCUIPPARAM sheet);
  static LONG APIENTRY DevicePropertyCallback(PCPSUICBPARAM param, POEMCUIPPARAM sheet);

  // ---- binding (set by the owner) ----
  IJXCoreUIHelper* coreHelper() const { return coreHelper_; }
  void SetCoreHelper(IJXCoreUIHelper* helper) { coreHelper_ = helper; }
  OEMCUIPPARAM* commonUIParam() const { return commonUIParam_; }
  void SetCommonUIParam(OEMCUIPPARAM* param) { commonUIParam_ = param; }
  OEMCUIPPARAM* platformParam() const { return platformParam_; }
  void SetPlatformParam(OEMCUIPPARAM* param) { platformParam_ = param; }
  int32_t dynamicRender() const { return dynamicRender_; }
  void SetDynamicRender(int32_t value) { dynamicRender_ = value; }
  int32_t rightToLeft() const { return rightToLeft_; }
  void SetRightToLeft(int32_t value) { rightToLeft_ = value; }
  XMLParserBase* xmlParser() const { return xmlParser_; }
  void SetXmlParser(XMLParserBase* parser) { xmlParser_ = parser; }
  HICON driverIcon() const { return driverIcon_; }
  // The engine owns the icon from here on (destroyed with it).
  void SetDriverIcon(HICON icon);
  // A temporary engine points at the persistent engine's settings; the
  // persistent engine uses its own area.
  void SetSettingsBlock(JXPrivateDevMode* block) { settingsBlock_ = block; }
  // The working settings the document tabs edit: the settings block when one
  // is set, else the engine's own area.
  JXPrivateDevMode& workingSettings() { return settingsBlock_ ? *settingsBlock_ : working_; }
  int32_t cachedPdlType() const { return pdlType_; }
  int32_t outputBinFaceUp() const { return outputBinFaceUp_; }
  // The output-bin orientation list names a face per bin ("bin-face").
  void SetPerBinOrientation(bool on) { perBinOrientation_ = on ? 1 : 0; }
  const std::vector<Feature*>& treeFeatures() const { return treeFeatures_; }
  std::vector<Feature*>& treeFeatures() { return treeFeatures_; }
  CJXHeapManager& heapManager() { return heapManager_; }
  // Adopts snapshot arrays (new[]); owned only once the flag says so.
  void SetSnapshots(int32_t* document, int32_t* device, bool owned);
  const int32_t* documentSnapshot() const { return documentSnapshot_; }
  size_t documentSnapshotCount() const { return documentSnapshotCount_; }

  // ---- lazily created members ----
  JCTCapabilityTables* GetJCTCapabilityTables();
  MultiTypeString& GetModelName();
  void ClearModelName();
  FeatureManagerFactory* GetFeatureManagerFactory();

  // ---- model settings and colour capability ----
  // A new list (FreeFeatureInfoArray) of the setting's entries for the
  // model: on print-contract devices from the device, else from the model's
  // group (or the default group) of the helper XML that JXXMLFileUsed names.
  bool GetModelSetting(const char16_t* name, FeatureInfo*** list, int32_t* count, const char16_t* model = nullptr,
                       XMLParserBase* parser = nullptr, ModelSettingSource* source = nullptr);
  bool IsColorDevice();
  int32_t GetMirrorItemPosition(const MirrorPortRecord& port);
  bool IsMirroredOutputOff(const MirrorPortRecord& port);
  bool IsGrayScaleFeatureBoolean();
  bool GetColorQualityLabel(int kind);
  // In the Tintora list from `head`: for the option node whose category and
  // option names both occur in the feature keyword, the chosen index becomes
  // the position of the value node that is the feature's current option.
  // True when a value was marked.
  bool FindModelOptionEntry(const char16_t* feature, TintoraOptionNode* head);

  // ---- product class and accessories ----
  int32_t GetProductClass();
  void ReleaseProductClass();
  void UpdateProductClassItem();
  void HideForeignAccessoryItems();
  void HideAccessoryItems();
  void EnablePrintContractSpecificFeatures();
  void ShowPunchUnitOptions(int mode, int scope);
  bool UpdateOutputBinHcoMap();
  bool UpdatePrintContractOutputBinMap();
  bool WriteVksOutputBinHcoMap();
  // read: the cached model name (new[] text) unless it is the unknown mark;
  // !read: stores the unknown mark.
  bool GetDeviceModelName(bool read, char16_t** out);
  bool GetDeviceModelCode(std::u16string* out);
  // The text with every "-" as a string end, closed by an empty string, as
  // REG_MULTI_SZ in the bidi cache. `size` bounds the text in characters.
  bool WriteBidiCacheMultiString(const char16_t* text, const char16_t* valueName, size_t size);
  int32_t GetPCFoldCode();
  int32_t GetTabPrintingMode();

  // ---- input trays (the slot lists are multi-strings) ----
  // The installable-tray features become "INSTALLED" when listed, else "NOTINSTALLED".
  void SetInstalledTrays(const char16_t* slots);
  // The tray names and the input-slot map "JXMInputSlotHCIMap".
  void BuildTrayNameMap(const char16_t* slots, int manualFeed, int envelopeFeeder);
  // "InputSlot" and its names and indices from the installed tray features.
  void UpdateInstallableTrays();
  void WriteInputSlotHCIMap();
  // The installed document-insertion unit (1 or 2), or -1.
  int32_t GetDocInsertionUnitCode();
  // The administrator's secure-printing choice on the printer's item.
  bool ApplyDMCSecurePrinting();
  // 1 when the multiple-originals item was changed.
  int32_t UpdateDeviceIsReplex(int32_t pdlType, int32_t pass);

  // Names other parts of the plug-in use for the same operations.
  bool StoreBidiMultiString(const char16_t* text, const char16_t* valueName, size_t size) {
    return WriteBidiCacheMultiString(text, valueName, size);
  }
  bool SyncOutputBinHCOMap() { return UpdateOutputBinHcoMap(); }
  bool GetModelCode(std::u16string* out) { return GetDeviceModelCode(out); }
  // The model code, "-" and the current option of the accessory feature.
  bool GetModelCodeAndAccessory(const char16_t* accessoryFeature, std::u16string* out);

  // ---- the bridge between a tab control and a tree item ----
  int SyncControlWithFeature(BYTE dmPubId, const char16_t* keyword, HWND control, int32_t* changed, void* reserved,
                             int action, int checkBox, int32_t compareValue, int32_t* helpIndex);

  // ---- GPD predicates and feature combo items ----
  int32_t IsWatermarkSupported();
  int32_t IsBookletSupported();
  int32_t IsDifferentFirstPageSupported();
  int32_t IsMediaTypeTreeviewPopupEnabled();
  int32_t HasRotate180Feature();
  int32_t HasTransverseFeature();
  int32_t HasPageExceptionsFeature();
  int32_t HasLowEndPageExceptions();
  void* QuerySimplifiedUI();
  int32_t HasTintoraFeature();
  int32_t GetEconomodeState();
  int32_t IsPosterPrintingAvailable();
  int32_t GetPosterPrintingSelection(int32_t* code);
  int32_t IsStaplingSupported();
  const char16_t* OutputBinFeatureOfClass();
  void GetOutputBinFaceOrientation();
  int32_t UpdateOutputBinOrientationSupport();
  int DrawFeatureComboItem(const char16_t* keyword, uint32_t id, const tagDRAWITEMSTRUCT* draw, HWND combo);
  // The driver icon, 32 x 32, at the item's top-left corner.
  virtual void DrawConstraintIcon(HDC dc, int x, int y);
  int32_t FindMediaTypeOptionByText(const char16_t* text);
  int32_t FindOptionIndexByControlText(HWND window, uint32_t id);

  // ---- the Advanced tree: settings steps of the document tree callback ----
  // Each needs the core UI helper; the settings are workingSettings().
  int32_t StoreTreeOnSelectionChange();
  int32_t StoreTreeOnApply(PrinterQueueInfo* queue);
  int32_t StoreTreeOnSetActive();
  // The settings' fields the render side reads, into the private devmode.
  void CommitSettingsToPrivateDevmode();
  // The tree page's own buttons are never shown (controls 1503, 1504, 1, 2).
  static void HideTreePageButtons(HWND page);
  // The callback's body; `sheet` stays the caller's block.
  static LONG RunDocumentTree(PCPSUICBPARAM param, POEMCUIPPARAM sheet);
  // The Advanced tree's poster-tile and slider dialogs, modal over the page
  // (templates 195/196 and 418/420 of the sheet's module); the dialog's result.
  static INT_PTR RunTileSelectionDialog(CJXTreeView* persistent, PCPSUICBPARAM param, PrinterQueueInfo* queue,
                                        const char16_t* keyword, HANDLE module);
  // The slider dialog sets `feature` (the dry-time, ink-volume or overspray
  // feature of the pushed item).
  static INT_PTR RunSliderDialog(CJXTreeView* persistent, PCPSUICBPARAM param, CJXPrintUI* ui,
                                 const char16_t* feature, HANDLE module);
  // The option index last chosen in the slider dialog: dry time (0), ink
  // volume (1), overspray (2).
  int32_t& SliderIndex(int slot) { return sliderIndexes_[slot < 0 || slot > 2 ? 0 : slot]; }
  // State the callback keeps in its temporary engine.
  int32_t cachedBooklet() const { return cachedBooklet_; }
  void SetCachedBooklet(int32_t value) { cachedBooklet_ = value; }
  int32_t cachedColorSelection() const { return cachedColorSelection_; }
  void SetCachedColorSelection(int32_t value) { cachedColorSelection_ = value; }
  int32_t titleVersionAppended() const { return titleVersionAppended_; }
  void SetTitleVersionAppended(int32_t value) { titleVersionAppended_ = value; }
  int32_t updateNowPass() const { return updateNowPass_; }
  int32_t dmcExportState() const { return dmcExportState_; }
  int32_t mediaTypeHidden() const { return mediaTypeHidden_; }
  // The sheet runs inside the print processor's conversion of a job.
  int32_t velmarProcessing() const { return velmarProcessing_; }
  void SetVelmarProcessing(int32_t value) { velmarProcessing_ = value; }
  // The sheet runs inside a conversion of the job's devmode.
  int32_t convertProcessing() const { return convertProcessing_; }
  void SetConvertProcessing(int32_t value) { convertProcessing_ = value; }
  // The document sheet opened while the device's configuration is updated
  // (the collate choice then starts from the device, not the job).
  int32_t deviceUpdateRunning() const { return deviceUpdateRunning_; }
  void SetDeviceUpdateRunning(int32_t value) { deviceUpdateRunning_ = value; }
  // Colour switched off by the managed policies (disabled, grayscale forced).
  void SetColorOffFlags(int32_t disabled, int32_t forcedGray) {
    colorDisabledByPolicy_ = disabled;
    grayscaleForced_ = forcedGray;
  }
  int32_t colorDisabledByPolicy() const { return colorDisabledByPolicy_; }
  int32_t grayscaleForced() const { return grayscaleForced_; }

  // ---- internal features of the Advanced tree ----
  void HideInternalFeatures(PrinterQueueInfo* queue);

  // ---- private devmode defaults, grayscale, pages per sheet, item help ----
  int32_t InitializePrivateDevmodeDefaults();
  int32_t IsCurrentOptionInList(const char16_t* feature, const char16_t* const* table, int32_t count,
                                int32_t* index);
  int32_t ReadJobRetentionConstraints();
  void ReadJobStorageCapabilities();
  void ApplyGrayscaleToColorMode();
  void UpdatePagesPerSheetForJobIntent(PrinterQueueInfo* queue);
  void StorePostScriptOutputOption();
  void ResetConstrainedTargetSize();
  void AttachHelpToTreeItems(OIEXT* help, uint32_t mode);

  // ---- two-sided printing ----
  int32_t IsDuplexUnitAvailable(int32_t refresh, int32_t* error);
  int32_t IsManualDuplexSupported(const char16_t* model = nullptr, XMLParserBase* reader = nullptr);
  void SetDuplex(int16_t duplex);
  void SyncDuplexWithDevmode(const char16_t* model = nullptr, XMLParserBase* reader = nullptr);
  void SelectManualDuplex();
  void ResetManualDuplexSettings(JXBlock settings, DEVMODEW* publicDevmode, JXBlock settingsCopy);
  int32_t LoadManualDuplexDialogItemsFromModel(const char16_t* model = nullptr, XMLParserBase* reader = nullptr);
  int32_t LoadManualDuplexDialogItems();
  int32_t LoadManualFeedOrientationFromModel(const char16_t* model = nullptr, XMLParserBase* reader = nullptr);
  int32_t LoadManualFeedOrientation();
  static constexpr int kManualDuplexRows = 3;
  int32_t ManualDuplexTableValue(int row, int column) const {
    return row >= 1 && row <= kManualDuplexRows && column >= 0 && column < 8 ? manualDuplexTable_[row - 1][column] : 0;
  }
  int32_t manualFeedFaceUp() const { return manualFeedFaceUp_; }
  // Stores the numbers of one entry's display text ("a_b_c_d": b and d) at
  // the orientation's pair of the dialog number's row; other orientations,
  // dialog number 0 and numbers past the last row store nothing.
  void StoreManualDuplexDialogEntry(const char16_t* displayText, int32_t dialogNumber, const char16_t* orientation);
  // The unit's cached answer is dropped (a device-settings change).
  void ForgetDuplexUnitAnswer() { duplexUnitCacheValid_ = 0; }

  // ---- paper questions ----
  void GetCustomPaperRange(int32_t* width, int32_t* height);
  void GetPaperSizeTreeviewRange(int32_t* first, int32_t* second);
  void StoreCustomRange();
  int32_t IsScaleFromLargePaperInstalled();
  int32_t IsLargePaperSelected(const PrinterQueueInfo* queue);
  void FilterTrayPaperSizes();
  bool GetHalfSizePaperName(char16_t** name);
  void SelectHalfSizeTargetPaper();
  int32_t MediaKeywordToMediaTypeNumber(const char16_t* keyword, const DWORD* numbers, const char16_t* names,
                                        DWORD count, DWORD* number);
  int32_t InputSlotKeywordToBinNumber(const char16_t* keyword, const WORD* numbers, const char16_t* names,
                                      DWORD count, WORD* number);
  int32_t PaperKeywordToPaperNumber(const char16_t* keyword, const WORD* numbers, const char16_t* names,
                                    DWORD count, WORD* number);
  int32_t IsEnvelopeSelected();
  int32_t IsBannerPaperSelected();
  int32_t IsBorderlessPaperSelected();

  // ---- the tree stored into the settings ----
  void StoreDocumentTreeInSettings();
  int32_t IsMonochromeRequested(int32_t* out);
  void HidePrintPathItem(const PrinterQueueInfo* queue);
  void ResetPrintPathItem(const PrinterQueueInfo* queue);
  // Hides the standard colour item when it offers fewer than two choices.
  void HideColorModeItem();
  void ApplyTextAsBlackToItem(const PrinterQueueInfo* queue);
  void UpdateAdvancedFeaturesItem();
  void MirrorOemOrientationAndPageOrder();
  void HidePagesPerSheetItem();
  void ResetPostScriptItemForWatermark();
  int32_t IsWatermarkAt300Dpi();
  void SwitchRasterModeToVectorMode();
  int32_t WatermarkTextNeedsUnicode();

  // ---- rules of later parts of the engine (stand-ins until they are built) ----
  void UpdateSpoolingMode(XMLParserBase* parser);
  // RAW spooling is allowed (8768 = 1) only when no setting needs the print
  // processor; a helper-XML rule may switch the RAW feature itself (1).
  int32_t EnableEMFSpoolRules(XMLParserBase* parser);
  // The send-as-24-bpp flag (10320) from "JXSendJobAsBitmap".
  void StoreSendJobAsBitmap();
  // True when sending as a 24-bpp bitmap switched transverse printing off.
  bool UpdateSendJobAsBitmap();
  void ResetStraightPaperPath();
  // Contrast, digital flash, sharpness, smart focus, smoothing, red-eye.
  void SetImageOptions(const int32_t options[6]);
  void ApplySendAsBitmapRule();
  void ApplySliderPushButtonRule(CJXPrintUI* ui);
  void ApplyPushButtonRule(CJXPrintUI* ui);
  int32_t ApplySliderValue(CJXPrintUI* ui, const char16_t* itemKeyword, const char16_t* sliderFeature);
  void RunMinimizeMarginsPopUp();
  void ApplyMaximumDetailRule();
  void UpdateBorderlessItems();
  // A banner keyword whose name is none of the built-in banner papers.
  int32_t IsUserBannerPaper(const char16_t* keyword, const char16_t* name);
  // A banner keyword whose size text is none of the built-in banner sizes:
  // the user's own banner length.
  int32_t IsCustomBannerSize(const char16_t* keyword, const char16_t* sizeText);
  bool GetDefaultOption(const char16_t* feature, std::u16string* option);
  // The quick-set engine's factory-defaults quick set answers a feature's
  // default option (false when it has none); GetDefaultOption asks it first.
  using FactoryOptionLookup = std::function<bool(const char16_t* feature, std::u16string* option)>;
  void SetFactoryOptionLookup(FactoryOptionLookup lookup) { factoryOptionLookup_ = std::move(lookup); }
  const FactoryOptionLookup& factoryOptionLookup() const { return factoryOptionLookup_; }
  // Both page-order items to front to back (0) or back to front (1); 0 when
  // done or already so, else the helper's error.
  int32_t SetPageOrder(int32_t order);
  // "JXPhysicalOrientation" after the orientation and the pages per sheet.
  bool UpdatePhysicalOrientation();
  // The orientation state read again from the orientation features, so that
  // the stapling rules see the sheet as it will print; false when unreadable.
  bool GetOrientation();
  int16_t ApplyCollateRule(int16_t collate);
  int16_t ApplyCollateOriginalsSupport(int16_t copies);
  void AppendVersionToSheetTitle(HWND page);
  void ApplyUnattendedSheetRule(HWND page, HANDLE printer, int32_t active, JXPrivateDevMode* devmode);
  int32_t RestoreSnapshotSelections(CJXTreeView* persistent);
  void SnapshotDriverItemSelections(int32_t kind);
  void CopyMediaAndQualityGroupNames(void* adminRecord);
  // A face-up device greys both page-order items; 2 when it set them.
  int32_t ApplyFaceUpRule();
  void ApplyBitsPerPixelForPQGroup();
  int32_t IsTargetSizeLocked();
  int32_t HasMirrorPrintFeature();

  // ---- answers that later parts of the engine fill in ----
  // Output accessory code of the installed finisher (-1 none).
  virtual int32_t GetOutputAccessoryType();
  // The device tree's accessory queries: true when the installed units
  // report stapling (kinds 15 and 16).
  virtual bool HasStandardStaplingAccessory();
  virtual bool HasVerodStaplingAccessory();
  // The economode print-quality group is selected.
  virtual bool IsEconomodePQGroupSelected();
  // The device's own "Color Options" list of a print-contract device.
  virtual bool BuildDeviceColorOptions(FeatureInfo*** list, int32_t* count);
  // The output-bin codes a print-contract accessory option stands for.
  virtual bool GetPrintContractOutputBinCodes(const char16_t* option, bool deviceBin, std::vector<int>* codes);
  // 1 when the device answered for the bin; the out flag is 1 for a face-up bin.
  virtual int QueryPrintContractOutputBin(const char16_t* bin, int32_t* faceUp);
  // The device's own "Color Themes" list of a print-contract device.
  virtual bool BuildDeviceColorThemes(FeatureInfo*** list, int32_t* count);

  // ---- steps the UI plug-in object runs while it sets the two trees and
  // the sheets up; each leaves the tree as it is until the engine fills it ----
  // The document tree's features (Huelight, page order) from the manager of
  // the settings' printer language, once; 0 after a failure (list emptied).
  int32_t LoadDocumentTreeFeatures();
  int32_t LoadDeviceTreeFeatures();
  void PrepareDeviceSettingsTree();
  void SnapshotDeviceSelectionsAfterInstall();
  // The position of a document page by its type (1 Color, 3 Job Storage, 4
  // Output, 5 Finishing, 6 Effects, 7 Paper/Quality, 9 Printing Shortcuts, 10
  // Services, 14 embedded job accounting), or with type 15 the page count.
  // The position follows the pages the sheet really has (print proof,
  // shortcuts first, Effects, Output, job storage, job accounting); the
  // sheet's assembly adds exactly those.
  int32_t GetPropertyPageIndex(int32_t type);
  // The sheet has an Output page (the position of the later pages moves);
  // the sheet's assembly sets it.
  bool outputPagePresent = true;
  // The highest page position activated so far in the sheet: the page there
  // commits the sheet on apply.
  int32_t highestPageActivated = 0;
  // Red-eye removal and smart focus as the image enhancement dialog last
  // set them (1 on, 0 off).
  int32_t redEyeOn = 0, smartFocusOn = 0;
  // Set by the Color page while printing in grayscale is chosen; the ink
  // grayscale feature shows its list only then.
  int32_t colorTabGrayscale = 0;
  // The Color page's ink choice: the option of the CMYK inks (output
  // profile) feature its list shows, -1 for none, and whether colour
  // printing is on.
  int32_t colorInkIndex = -1;
  int32_t colorInkColorOn = 0;
  // The Finishing page's preserve-layout choice: changed by the user, and its state.
  int32_t preserveLayoutChanged = 0;
  int32_t preserveLayoutState = 0;
  // Raised while the page layout is held: the Printing Shortcuts page then
  // neither shows nor offers its pages-per-sheet choice.
  int32_t pageLayoutLockCount = 0;
  // What the Paper/Quality page leaves with the engine for the preview and
  // for the other tabs.
  struct PaperQualityState {
    int32_t previewFrontCoverFeeder = 0, previewFrontCover = 0, previewBackCover = 0, previewBackCoverFeeder = 0,
            previewTabSheets = 0;
    // The check states the page had when it was left.
    int32_t economode = 0, gloss = 0, borderless = 0, autoFit = 0, maximumDetail = 0, optimizeForImages = 0;
    int32_t extendedMargins = -1;  // 0 or 1 once known
    int32_t marginFlags[2] = {};
    int32_t economodePolicyValue = 0, economodePolicyLocked = 0;
    int32_t economodePolicyForced = 0, printQualityPolicyForced = 0;
  } paperQuality;
  // The settings' conflicts left by the tabs' changes, settled before a commit.
  void ResolveSettingConflicts();
  void RecheckColorSpaceConstraints();
  // The working settings hold the sheet's private devmode.
  void EnsurePrivateDevmode();
  // The print-quality group's resolution settings.
  void ApplyResolutionForQuality(const char16_t* group);
  // Poster printing and watermarks exclude each other. When the poster wins
  // the watermark goes off (both names become the given text, if any); when
  // the watermark wins the poster goes off, one page per sheet, and the
  // calling tab's poster control is disabled.
  void ResolvePosterWatermarkConflict(bool posterWins = true, const char16_t* noWatermarkText = nullptr,
                                      HWND posterControl = nullptr);
  // The index of the source option named as the device names the bin (0 when
  // the bin or its name is unknown); always 1.
  int32_t FindSourceOptionForBin(DWORD bin, const PrinterQueueInfo* queue, int32_t* index);
  // Selects an option of a standard item and re-applies it; the option's
  // constraint mark stays as it was.
  void SelectStandardItemOption(uint32_t id, int32_t index);
  // A two-sided state of the tabs, forgotten once the settings are one-sided.
  int32_t duplexTabState = 0;
  // The tabs' layout values the duplex value is derived from (orientation 1
  // portrait, 2 landscape; duplex 1 one-sided, 2 long edge, 3 short edge).
  struct TwoSidedValues {
    int32_t orientation = 1;
    int32_t pagesPerSheet = 1;
    int32_t booklet = 0;
    int32_t flip = 0;
    int32_t duplex = 1;
    int32_t manualPending = 0;
    int32_t targetPaper = 0;
  };
  TwoSidedValues twoSided;
  // Appends a feature (not null) to the tree's feature list.
  void AddTreeFeature(Feature* feature);
  // After a layout change: the duplex value from the layout, the items after it.
  void RecomputeDuplexMode();
  // One-sided in the settings, the sheet's private devmode, the public
  // DEVMODE and the duplex item; manual two-sided printing goes off where it
  // stands in for a missing unit.
  void ForceOneSided();
  // False when a locked target paper printed on both sides shows a conflict.
  bool CheckTargetSizeConflicts();
  bool IsPageOrderFirstOption();
  // The orientation (0 portrait, 1 landscape) a localized name stands for.
  bool ParseOrientationName(const char16_t* text, int32_t* value);
  // Hides the options of the item's feature that the list feature does not name.
  void HideOptionsNotInList(const char16_t* itemFeature, const char16_t* listFeature);
  bool IsEmbeddedJobAccountingInstalled();
  // The tree's current selections into the working settings.
  void CaptureTreeSelections();
  // After a settings load: the poster and scaling fix-ups, and the job
  // block's orientation from the standard orientation item (2 landscape
  // when its selection is 1, else 1).
  void SyncPosterAndOrientation(JXBlock job, const PrinterQueueInfo* queue);
  // The layout a paper allows: a large paper fitted to its half size on
  // one page per sheet, no posters on large, banner or borderless papers,
  // and the orientation of the standard item.
  void ApplyPaperDependentLayout(JXBlock devmode, const PrinterQueueInfo* queue);
  // The capture record: one selection per captured feature in capture order,
  // -1 where the feature was not there.
  static constexpr size_t kCaptureSlots = 69;
  const int32_t* captureRecord() const { return captureRecord_; }
  // One state node per node of the Tintora list, each holding the choice its
  // colour option had when the selections were captured.
  void CreateTintoraOptionStateList();
  void FreeTintoraOptionStateList();
  struct TintoraStateNode {
    int32_t value = 0;
    TintoraStateNode* next = nullptr;
    TintoraStateNode* previous = nullptr;
  };
  const TintoraStateNode* tintoraStates() const { return tintoraStatesHead_; }
  void BroadcastReinitialize();
  // The managed duplex, economode, grayscale, quality and retention policies
  // applied to the tree's current settings.
  void ApplyManagedPolicies();
  // The working settings of the engine that drives the Advanced tree.
  JXPrivateDevMode* AdvancedTreeSettings() { return &workingSettings(); }

  // ---- operations the queue initialisation and queries call ----
  // The printer's "JXMInputSlotHCIMap" multi-string (new[]) and its size in
  // bytes; 1 on success.
  int ReadInputSlotHCIMap(HANDLE printer, char16_t** multiString, DWORD* size);
  // The current user's "CustomMediaSelected", or -1.
  int32_t GetCustomMediaSelected();
  // "CombinedMediaStatus" 1 when the description file combines media types
  // and input bins ("INSTALLED" or "TRUE"), else 0.
  void StoreCombinedMediaStatus();
  bool IsDeviceDefaultDuplex();
  void ApplyStoredInputSlot();
  // The papers and media types a list feature excludes, as device-capability
  // numbers for the render plug-in; 1 when the lists and the standard item
  // were found (whether or not written).
  int32_t WritePaperSizeDuplexConstraints();
  int32_t WriteMediaTypeDuplexConstraints();
  int32_t WritePaperSizeALMConstraints();
  void ApplyModelColorDefaults(const char16_t* model);
  void WriteFaceOrientation(HANDLE printer);
  void ApplyModelDefaultPrintQuality();
  void ResetEdgeToEdge();
  void WriteCustomSizeLimits(HANDLE printer);
  int32_t WriteCustomDuplexableRange();
  // "printStaplingSupported", one byte, in the printer's data and, when
  // publishing, for the directory service.
  void WriteStaplingSupported(HANDLE printer, bool publish = true);
  void UpdateStatusNotificationSupport();
  void ResetPageOrderForDuplex();
  void UpdateDynamicRenderType();
  void ApplyDMCWatermark();
  void ApplyDMCPrintQualityVisibility(XMLParserBase* parser);
  void ApplyDMCPrintQualitySelection(XMLParserBase* parser);
  void PublishDeviceCapabilities(HANDLE printer, int mode);
  void CheckReplexThreshold();
  void ApplyPrintQualityChoice();
  void FormatResolutionText(HANDLE printer, const char16_t* group, FeatureInfo** list, IJXCoreUIHelper* helper);

  // ---- device-driven colour options, themes and print-quality groups ----
  // Over the sheet's items (document tree) or, on selection-at-print-time
  // queues, over the helper's feature list (device refresh without a tree).
  void ApplyDeviceColorSettings(const char16_t* model, XMLParserBase* parser);
  void ApplyDeviceColorFeatures(const char16_t* model, XMLParserBase* parser, int32_t flag);
  // The resolution and mode options of a print-quality group; 0.
  int32_t ApplyPrintQualityGroupResolution(HANDLE printer, const char16_t* group, FeatureInfo** list,
                                           IJXCoreUIHelper* helper);
  void SetPostScriptPrintQuality(HANDLE printer, const char16_t* group);
  // Names for blank print-quality options of the device's custom modes.
  void FillCustomPrintQualityNames();
  void SelectHighQualityOption(const char16_t* feature);
  void CachePrintQualityOptionName();
  const std::u16string& cachedPrintQualityOptionName() const { return cachedPrintQualityName_; }
  bool IsMediaTypeInGroup(const char16_t* group);
  // The ink settings whose enabling item is on option 0 get their default
  // value back; an item on option 1 whose value is the default goes to 0.
  void RestoreDefaultInkSettings();
  bool ResetInkOptionWhenDefault(const char16_t* item, const char16_t* value);
  void UpdateOptionPushItems();
  // The item's theme options from the model's "Color Themes" entry.
  void RebuildColorThemeOptions(const char16_t* feature, const FeatureInfo* entry);

  // ---- the Tintora option list ----
  // 0 without a sheet, else 1. A second build replaces the list.
  int32_t BuildTintoraOptionList(const char16_t* model, XMLParserBase* parser);
  void AppendTintoraOptionNode(TintoraOptionNode* node);
  void FillTintoraOptionNode(const OPTITEM* item, const char16_t* keywordName,
                             const std::vector<std::u16string>& optionKeywords, TintoraOptionNode* node, int32_t level,
                             const char16_t* automaticChoice);
  TintoraOptionNode* tintoraHead() const { return tintoraList_.head; }
  TintoraOptionNode* tintoraTail() const { return tintoraList_.tail; }

  // ---- administrator settings and locks ----
  // 1 when the administrator's lock data holds "Lock" for the setting.
  static int32_t IsDMCLocked(HANDLE printer, void* reserved, const char16_t* setting);
  void ApplyDMCEconomode();
  bool ApplyDMCEconomodeLock(HANDLE printer);
  bool ApplyDMCEconomodePQ(HANDLE printer);
  bool IsDMCTargetSizeHiddenAndLocked();
  bool IsColorThemeLockedByDMC();
  // A policy heuristic for the host process, not a security control.
  bool IsUserDefaultsAllowed(PrintPolicyHelper* reader);
  // 0 after economode was reset, non-zero when it may stay.
  int32_t UpdateEconomodeAvailability();
  // The platform result, 10 when no group has that text.
  int SelectPrintQualityGroupByValue(const char16_t* text);
  // The model's print-quality groups in the order of its "PrintQuality"
  // setting: each entry's options, or the entry's own group when it lists
  // none. Empty when the model names none.
  std::vector<std::u16string> ModelPrintQualityGroups();
  void ApplyModelDefaultPrintQuality(HANDLE printer, XMLParserBase* parser, const char16_t* model);
  void WriteDynamicRenderType();
  void SetNeutralGrays(const char16_t* option);
  bool GetPrintContractColorOptions(HANDLE printer, FeatureInfo*** out, int32_t* count);

  // ---- managed policies ----
  void ApplyManagedDuplexPolicy();
  void ApplyManagedEconomodePolicy();
  void ApplyManagedGrayscalePolicy();
  void ApplyManagedTamberQACPolicy();
  void ApplyManagedPrivatePrintPolicy();
  void ApplyManagedOfficeInkPolicy();
  void ApplyDisableColorPolicy();
  void StoreManagedPolicyVersion();
  // One-sided printing imposed over the settings and the tree.
  void ForceSimplexPrinting();
  const ManagedPolicyState& managedPolicies() const { return policies_; }
  // While set, a one-sided choice of the shortcut rows leaves the
  // minimize-margins choice alone; the rows clear it for the built-in
  // shortcut of a PCL 3 model.
  int32_t marginDefault = 0;

  // ---- finishing: codes, availability maps, remapping and resets ----
  // The options a finishing kind offers (keyword to 1; absent or 0 hides).
  using FinishingAvailabilityMap = std::map<std::u16string, uint32_t>;
  // Codes of the current choices for the page preview; the punch and fold
  // codes are 0 while the job has tab sheets.
  int32_t GetSelectedStapleCode();
  int32_t GetSelectedPunchCode();
  int32_t GetSelectedFoldCode();
  int32_t GetPunchUnitType();
  int32_t GetPunchPreviewCode();
  // The fold unit (25, 22, 27 or the output accessory code; -1 none).
  int32_t GetFoldUnitType(int32_t level);
  // Print-contract units (1 puncher, 15 booklet maker, 16 stapling unit).
  int32_t IsFinishingUnitInstalled(int32_t kind);
  int32_t IsFinishingUnitOptionInstalled(int32_t kind);
  // The features of the current family for the three finishing kinds.
  const char16_t* StaplingFeature();
  const char16_t* FoldingFeature();
  const char16_t* PunchingFeature();
  // Orientation and pages per sheet make the sheet come out upright.
  bool IsPortraitSheet();
  bool IsLargePaper();
  bool IsLegalOrLedgerPaper(const char16_t* paper);
  bool IsLetterOrA4Paper(const char16_t* paper);
  bool IsZFoldSelected();
  // True when the condition holds or cannot be evaluated; a failed paper
  // check (1) also clears the fold-and-stitch flag.
  bool CheckFoldAndStitchCondition(int32_t check, const PrinterQueueInfo* context);
  int32_t GetPunchHoleClass();
  int32_t GetPunchHoleClassExtended();
  bool IsFinishingCombinationAllowed(int32_t kind, bool portraitSheet, const char16_t* option);
  void BuildFinishingAvailabilityMap(FinishingAvailabilityMap* map, int32_t kind, bool portraitSheet);
  void BuildMfdFinishingMap(FinishingAvailabilityMap* map, int32_t kind, bool portraitSheet);
  void BuildZozuvIzuFinishingMap(FinishingAvailabilityMap* map, int32_t kind, bool portraitSheet);
  void BuildStaplingMap(FinishingAvailabilityMap* map, int32_t kind, bool portraitSheet);
  void BuildPunchingMap(FinishingAvailabilityMap* map, int32_t kind, bool portraitSheet);
  // Shows only the mapped options of the kind's feature; hides the feature
  // when nothing can be mapped.
  void FilterFinishingOptions(int32_t kind, bool portraitSheet);
  // After a change of paper, orientation, pages per sheet or finishing.
  void RefreshFinishingAvailability();
  // extra 1: the paper moved between the paper groups; 2: the folding changed.
  void RefreshPunchingAvailability(int32_t extra);
  // After the orientation item of the option tree changed: the settings take
  // its orientation and, when that turned the sheet, the finishing options
  // are filtered and remapped again. True when the orientation changed.
  bool RefreshFinishingForTreeOrientation();
  finishing::RemapTable GetRemapTable(int32_t kind, bool direction);
  finishing::RemapTable GetRemapTableExtra(int32_t kind, int32_t extra);
  void RemapFinishingOption(int32_t kind, bool portraitSheet, int32_t extra);
  void ResetStapleForUncollatedCopies();
  void ResetConstrainedStapleAndFold();
  void ResetFinishingOptions();
  // ---- paper lists and custom sizes ----
  // 0 not a custom size or no answer, 1 inside the duplexable ranges, 2 outside.
  int32_t CheckCustomSizeDuplexable();
  // Two-sided printing follows a custom paper size that leaves the
  // duplexable range.
  void UpdateDuplexForCustomSize();
  // Kind 1: by the paper keyword; kind 2: by the target paper number.
  void ApplyMediaWidthSensor(int32_t kind, const char16_t* paper);
  // The bidi cache's user media names onto the blank media options.
  void FillUserDefinedMediaNames(std::vector<std::u16string>* names);
  // The device's bin names onto the bin options (`wanted`: the keywords in
  // the device's order as a multi-string, or null for "OutputBin1"...).
  void ApplyOutputBinNames(const char16_t* wanted);
  // The description file's display names onto the paper and media options
  // (copies on the sheet's heap); a form the user added keeps its name.
  void ApplyOptionDisplayNames();
  // The paper combo in the helper XML's paper order (papers it lists twice,
  // and the custom size, at the end); false (the combo untouched) when the
  // file lists no papers.
  bool FillPaperSizeList(HWND combo, XMLParserBase* parser);
  // The form item's option for a paper number, or -1.
  int32_t FindPaperItemOption(int16_t paperNumber);
  int32_t foldAndStitch() const { return foldAndStitch_; }
  void SetFoldAndStitch(int32_t value) { foldAndStitch_ = value; }

  // ---- the Device Settings tree ----
  // The callback's body; `sheet` stays the caller's block.
  static LONG RunDeviceTree(PCPSUICBPARAM param, POEMCUIPPARAM sheet);
  // The accessory options last seen, for telling the user's unit changes.
  void CacheAccessoryOutputBins();
  void CacheAccessoryUnitOptions();
  // Unit bits (1 booklet maker, 2 stapling unit, 4 punch unit) by item keyword.
  void MarkUnitChangedByUser(const char16_t* keyword);
  void StoreUnitsChangedByUser();
  uint32_t unitsChangedByUser() const { return unitsChangedByUser_; }
  bool IsAccessoryOutputBinsChange();
  bool IsAccessoryUnitChange(const char16_t* keyword);
  // 1 when the mailbox-modes item was enabled or disabled.
  int32_t UpdateMailboxModes();
  // The mailbox output bins of an installed mailbox accessory; the UI
  // object passes its caller's argument on.
  void ApplyMailboxOutputBins(int32_t argument);
  int32_t hardwareAutoOffPending() const { return hardwareAutoOffPending_; }
  void SetHardwareAutoOffPending(int32_t value) { hardwareAutoOffPending_ = value; }

  // ---- the device tree's tray items and the form-to-tray table ----
  void ApplyTrayFormTable();
  void FilterDeviceTrayForms();
  // "InputSlotIndicies" (one u16 per device slot: the input-source option's
  // position, 0xFFFF when not offered), "InputSlotDisplayNames" and
  // "TrayFormFirstAndLastTraysOption", written while an update runs.
  void UpdateInputSlotTables(const char16_t* slots, int32_t useDisplayNames);
  void ApplyInputSlotList();
  // Tries each text option of the item and keeps those whose driver
  // setting is listed (without a list only the first): 0 done, 1 no
  // driver to ask, 2 an option gave an empty setting.
  int32_t RestrictItemOptions(OPTITEM* item, const char16_t* allowed);
  // The input-source item narrowed to the device's "InputSlot" list, then
  // the input-slot tables.
  void UpdateInputSlotItem(OPTITEM* inputSource);
  // The current option's value text with every "-" ending a string, as a
  // new[] multi-string; null when unreadable.
  char16_t* GetOptionTextList(const char16_t* feature);
  // The bidi-cache value named by the option (the feature's current one
  // when none is given), new[]; null when absent.
  BYTE* LookupModelValueByPath(const char16_t* feature, const char16_t* option, DWORD* size = nullptr);
  // The id of the input-slot name map for a multifunction device's tray n.
  int32_t GetMfdTrayHciId(int32_t tray);
  void NameExternalTrays();
  void SyncLargeCapacityTrays();
  bool SyncDuplexUnitFromDriverData();
  // The installable-tray items: their changed marks and their first
  // option's warning overlay cleared.
  void ClearInstallableTrayMarks();
  // Every installable-tray item hidden; trays 3 and 4 stay when asked.
  void HideInstallableTrays(int32_t keepTraysThreeAndFour);
  // Every installable-tray item but trays 2 to 6 hidden.
  void HideTraysForVks();
  // The class's starting tray installation, then the input-slot values.
  void ResetInstallableTrays();
  // The document-insertion units' slot names (kind 1 one unit, 2 two)
  // written at `index` of a multi-string; answers the index after them.
  int32_t AppendInsertionUnitNames(char16_t* buffer, int32_t index, int32_t kind);

  // ---- Replex, job retention, tab printing and hardware auto-off ----
  int32_t CheckReplexThreshold(const OPTITEM* item, int32_t pdlType, int32_t force);
  int32_t RevalidateJobRetentionOptions(OPTITEM* item, int32_t pdlType);
  void WarnTabPrinting(const OPTITEM* item, HWND owner);
  // 1 when the whole control job reached the spooler; nothing is written
  // after a failed start.
  int32_t SendHardwareAutoOffJob(HANDLE printer, int32_t send);
  int32_t replexCapable() const { return replexCapable_; }
  void SetReplexCapable(int32_t value) { replexCapable_ = value; }

  // ---- device preparation, snapshots and the unattended sheet ----
  // 0 success, 3 nothing to do, 5 without a core helper, else the lookup error.
  int32_t SelectOptionIfValid(const char16_t* keyword, int32_t index);
  void SnapshotSelections();
  // 1 after the device snapshot was compared (the changed flag tells).
  int32_t UpdateDeviceSnapshot();
  int32_t deviceItemsChanged() const { return deviceItemsChanged_; }
  int32_t StoreNotifyDate(HANDLE printer);
  void SnapshotDeviceItems(int32_t traysOnly);
  int32_t AutoApplyHiddenSheet(HWND page, HANDLE printer, int32_t finish, JXPrivateDevMode* devmode);
  const int32_t* deviceSnapshot() const { return deviceSnapshot_; }

  // ---- device-driven installable settings ----
  int32_t UpdateCartridgeConfiguration(const char16_t* printerName);
  void ApplyDeviceSettingOptions(XMLParserBase* parser);
  // True when the text (at most 255 characters) was replaced by the nearer bound.
  bool ClampToDeviceRange(XMLParserBase* parser, char16_t* number);
  bool UpdateReplexSetting();
  int32_t GetAutoDuplexUnitState();
  bool IsPinToPrintOnlyInstalled();
  void AttachExtPushButton(const char16_t* keyword, int32_t stringId);
  // The toolbox's command line: the quoted program, then the quoted printer
  // name and the arguments; empty when no program was found.
  std::u16string ToolboxCommandLine();
  int32_t LaunchToolbox();
  int32_t ConfirmFactoryDefaults(HWND parent);

  // ---- the status-notification item ----
  void UpdateStatusNotificationItem();

 protected:
  bool HasPrivateDevmode();
  bool HasTabSheets();
  // The kind's feature, its item and option keywords; false when they
  // cannot be read or the counts differ.
  bool FinishingFeatureOptions(int32_t kind, const char16_t** feature, _OPTITEM** item,
                               std::vector<std::u16string>* keywords);
  int32_t foldAndStitch_ = 0;
  // Device Settings tree state.
  int32_t replexCapable_ = 0;
  int32_t deviceItemsChanged_ = 0;
  int32_t collateChecked_ = 0;
  int32_t hideCollate_ = 0;
  // The revert snapshot (one slot per restored feature; -1 not recorded).
  int32_t revertSnapshot_[24] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                 -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int32_t minimizeMarginsPresent_ = 0;
  size_t deviceSnapshotCount_ = 0;
  // The reasons for EMF spooling (empty: RAW is possible).
  uint32_t SpoolingReasons(XMLParserBase* parser);
  int32_t WriteConstraintTable(const char16_t* listFeature, const char16_t* countName, const char16_t* tableName,
                               bool media);

 protected:
  bool Bound() const { return coreHelper_ != nullptr; }
  HANDLE Printer() const { return coreHelper_ ? coreHelper_->GetPrinterHandle() : nullptr; }
  int32_t PdlType();
  // The feature's current option (new[] text) when readable.
  bool ReadOption(const char16_t* feature, std::u16string* option);
  bool OptionKeywords(const char16_t* feature, std::vector<std::u16string>* out);
  void Hide(const char16_t* feature, uint32_t mode);

  JCTCapabilityTables* jctTables_ = nullptr;
  OEMCUIPPARAM* platformParam_ = nullptr;  // not owned
  int32_t cachedStates_[16] = {};
  int32_t dmcExportState_ = -1;
  int32_t sliderIndexes_[3] = {};
  int32_t rightToLeft_ = 0;
  OEMCUIPPARAM* commonUIParam_ = nullptr;  // not owned
  IJXCoreUIHelper* coreHelper_ = nullptr;  // not owned here
  char16_t sheetText_[256] = {};
  HICON driverIcon_ = nullptr;
  int32_t capturedSelections_[8] = {1, 1};
  int32_t outputBinFaceUp_ = 0;
  JXPrivateDevMode working_;
  int32_t hardwareAutoOffPending_ = 0;
  JXPrivateDevMode* settingsBlock_ = nullptr;  // not owned
  int32_t titleVersionAppended_ = 0;
  int32_t* documentSnapshot_ = nullptr;
  size_t documentSnapshotCount_ = 0;  // entries the document snapshot holds
  int32_t* deviceSnapshot_ = nullptr;
  int32_t jobRetentionChecked_ = 0;
  int32_t jobRetentionAllowed_ = 0;
  int32_t updateNowPass_ = 0;
  std::vector<Feature*> treeFeatures_;  // features owned by their manager
  XMLParserBase* xmlParser_ = nullptr;   // not owned
  FactoryOptionLookup factoryOptionLookup_;
  CJXHeapManager heapManager_;
  int32_t* productClass_ = nullptr;
  int32_t snapshotOwned_ = 0;
  char16_t* accessoryOptions_[4] = {};
  uint32_t unitsChangedByUser_ = 0;
  MultiTypeString modelName_;
  FeatureManagerFactory* managerFactory_ = nullptr;
  // Advanced-tree state (document tree callback, two-sided printing).
  int32_t cachedBooklet_ = 0;
  int32_t cachedColorSelection_ = -1;
  int32_t velmarProcessing_ = 0;
  int32_t convertProcessing_ = 0;
  int32_t deviceUpdateRunning_ = 0;
  int32_t cachedPageOrder_ = 0;
  int32_t mediaTypeHidden_ = 0;
  int32_t duplexUnitCacheValid_ = 0;
  int32_t duplexUnitCachedAnswer_ = 0;
  int32_t colorDisabledByPolicy_ = 0;
  int32_t grayscaleForced_ = 0;
  int32_t jobRetentionState1_ = 0;
  int32_t jobRetentionState2_ = 0;
  // The manual-duplex dialog table (a row per dialog number: first and
  // second number of FACEDOWN-NOROTATE, FACEDOWN-ROTATE, FACEUP-NOROTATE,
  // FACEUP-ROTATE) and the manual feed's face. The private layout has no room
  // for them; the render side reads its own copy from the same lists.
  int32_t manualDuplexTable_[kManualDuplexRows][8] = {};
  int32_t manualFeedFaceUp_ = 0;
  int32_t dynamicRender_ = 0;
  int32_t processBlack_ = 0;
  int32_t perBinOrientation_ = 0;
  // Rule sources: colour and quality, the Tintora list, the policies.
  std::u16string cachedPrintQualityName_;
  TintoraOptionList tintoraList_;
  int32_t captureRecord_[kCaptureSlots] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  TintoraStateNode* tintoraStatesHead_ = nullptr;
  TintoraStateNode* tintoraStatesTail_ = nullptr;
  ManagedPolicyState policies_;

 private:
  void ApplyDeviceColorRules(const char16_t* model, XMLParserBase* parser, bool features);
  void ApplyNeutralGreysForGrayscale();
};

// The option keywords of "Color Options", "Color Themes" and "JXBestGloss"
// are lists of the model, not single values.
bool IsModelListSetting(const char16_t* name);

// The queue's "UserDefinedMedia" names; true when present.
bool GetUserDefinedMediaNames(HANDLE printer, std::vector<std::u16string>* names);

// The category number of a paper the user added ("Photo" 0 .. "Plain paper"
// 9), or -1.
int32_t LookupAddedPaperCategory(const char16_t* paperName);

// The names ("Feature.Option") of the helper XML's EMFOption rules, in
// document order; false when the file has no such section.
bool ReadEMFOptionNames(XMLParserBase* parser, std::vector<std::u16string>* names);

// The tabs' list marker "<< " at the start of a text: removed (true) only
// when it leads the text; Has... tells whether the text holds it anywhere.
bool RemoveDoubleAngleMarker(char16_t* text);
bool HasDoubleAngleMarker(const char16_t* text);

// 1 and the index when the value is among the queue's media-type numbers.
int FindIntInArray(DWORD value, const PrinterQueueInfo* queue, int32_t* index);

// The printer's forms (level 1) in a new block the caller frees with
// GlobalFree; null and a count of 0 on failure.
FORM_INFO_1W* EnumFormsAlloc(HANDLE printer, DWORD* count);

// One record of the printer's tray table: the tray's display name and its form.
struct TrayFormRecord {
  std::u16string tray;
  std::u16string form;
};
// The records of a "TrayFormTable" value (its characters); a record cut off
// by the value's end is dropped.
std::vector<TrayFormRecord> ParseTrayFormTable(const std::u16string& value, bool postScript);

// The "TrayFormFirstAndLastTraysOption" value: both keywords, each ended by a
// NUL, then the two NULs the configuration module's reader expects.
std::u16string FirstAndLastTraysValue(const std::u16string& first, const std::u16string& last);

// A zeroed block on the sheet's OEM heap for a text or record hung on one of
// the sheet's items: it lives as long as the sheet, not as the engine that
// made it (a callback's engine is gone when the call returns). Null without
// a heap.
void* AllocateOnSheetHeap(HANDLE heap, size_t bytes);
