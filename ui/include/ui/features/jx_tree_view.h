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
#include <string>
#include <vector>

#include "foundation/core_ui_helper.h"
#include "foundation/heap_manager.h"
#include "foundation/multi_type_string.h"
#include "foundation/print_quality_modes.h"
#include "settings/devmode/private_devmode.h"
#include "ui/core/base/jx_utility.h"
#include "ui/core/printer_queue_info.h"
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
  static INT_PTR RunSliderDialog(CJXTreeView* persistent, PCPSUICBPARAM param, PrinterQueueInfo* queue,
                                 const char16_t* keyword, HANDLE module);
  // State the callback keeps in its temporary engine.
  int32_t cachedBooklet() const { return cachedBooklet_; }
  int32_t cachedColorSelection() const { return cachedColorSelection_; }
  void SetCachedColorSelection(int32_t value) { cachedColorSelection_ = value; }
  int32_t titleVersionAppended() const { return titleVersionAppended_; }
  void SetTitleVersionAppended(int32_t value) { titleVersionAppended_ = value; }
  int32_t updateNowPass() const { return updateNowPass_; }
  int32_t dmcExportState() const { return dmcExportState_; }
  int32_t mediaTypeHidden() const { return mediaTypeHidden_; }
  // Colour switched off by the managed policies (disabled, grayscale forced).
  void SetColorOffFlags(int32_t disabled, int32_t forcedGray) {
    colorDisabledByPolicy_ = disabled;
    grayscaleForced_ = forcedGray;
  }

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
  void UpdateSendJobAsBitmap();
  void ApplySendAsBitmapRule();
  void ApplySliderPushButtonRule(CJXPrintUI* ui);
  void ApplyPushButtonRule(CJXPrintUI* ui);
  int32_t ApplySliderValue(CJXPrintUI* ui, const char16_t* itemKeyword, const char16_t* sliderFeature);
  void RunMinimizeMarginsPopUp();
  void ApplyMaximumDetailRule();
  void UpdateBorderlessItems();
  int32_t IsUserBannerPaper(const char16_t* name);
  bool GetDefaultOption(const char16_t* feature, std::u16string* option);
  void SetPageOrder(int32_t order);
  int16_t ApplyCollateRule(int16_t collate);
  int16_t ApplyCollateOriginalsSupport(int16_t copies);
  void AppendVersionToSheetTitle(HWND page);
  void ApplyUnattendedSheetRule(HWND page, HANDLE printer, int32_t active, JXPrivateDevMode* devmode);
  int32_t RestoreSnapshotSelections(CJXTreeView* persistent);
  void SnapshotDriverItemSelections(int32_t kind);
  void CopyMediaAndQualityGroupNames(void* adminRecord);
  int32_t ApplyFaceUpRule();
  void ApplyBitsPerPixelForPQGroup();
  int32_t IsTargetSizeLocked();
  int32_t HasMirrorPrintFeature();

  // ---- answers that later parts of the engine fill in ----
  // Output accessory code of the installed finisher (-1 none).
  virtual int32_t GetOutputAccessoryType() { return -1; }
  // The device tree's accessory queries: true when the installed units
  // report stapling (kinds 15 and 16).
  virtual bool HasStandardStaplingAccessory() { return false; }
  virtual bool HasVerodStaplingAccessory() { return false; }
  // The economode print-quality group is selected.
  virtual bool IsEconomodePQGroupSelected() { return false; }
  // Records the accessory and unit options before the print-contract step.
  virtual void RecordAccessoryOptions() {}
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
  void LoadDocumentTreeFeatures();
  void LoadDeviceTreeFeatures();
  void PrepareDeviceSettingsTree();
  void SnapshotDeviceSelectionsAfterInstall();
  // The position of a document page by its type (1 Color, 3 Job Storage, 4
  // Output, 5 Finishing, 6 Effects, 7 Paper/Quality, 9 Printing Shortcuts, 10
  // Services, 14 embedded job accounting), or with type 15 the page count.
  int32_t GetPropertyPageIndex(int32_t type);
  // The highest page position activated so far in the sheet: the page there
  // commits the sheet on apply.
  int32_t highestPageActivated = 0;
  // The settings' conflicts left by the tabs' changes, settled before a commit.
  void ResolveSettingConflicts();
  void RecheckColorSpaceConstraints();
  // The working settings hold the sheet's private devmode.
  void EnsurePrivateDevmode();
  // The print-quality group's resolution settings.
  void ApplyResolutionForQuality(const char16_t* group);
  // A poster layout drops the watermark.
  void ResolvePosterWatermarkConflict();
  // The finishing codes the page previews draw.
  int32_t GetSelectedStapleCode();
  int32_t GetSelectedPunchCode();
  int32_t GetSelectedFoldCode();
  int32_t GetPunchPreviewCode();
  bool IsEmbeddedJobAccountingInstalled();
  // The tree's current selections into the working settings.
  void CaptureTreeSelections();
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
  void WritePaperSizeDuplexConstraints();
  void WriteMediaTypeDuplexConstraints();
  void WritePaperSizeALMConstraints();
  void ApplyModelColorDefaults(const char16_t* model);
  void WriteFaceOrientation(HANDLE printer);
  void ApplyModelDefaultPrintQuality();
  void ResetEdgeToEdge();
  void WriteCustomSizeLimits(HANDLE printer);
  void WriteCustomDuplexableRange();
  void WriteStaplingSupported(HANDLE printer);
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
  int32_t* deviceSnapshot_ = nullptr;
  int32_t jobRetentionChecked_ = 0;
  int32_t jobRetentionAllowed_ = 0;
  int32_t updateNowPass_ = 0;
  std::vector<Feature*> treeFeatures_;  // features owned by their manager
  XMLParserBase* xmlParser_ = nullptr;   // not owned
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
};

// The option keywords of "Color Options", "Color Themes" and "JXBestGloss"
// are lists of the model, not single values.
bool IsModelListSetting(const char16_t* name);

// The queue's "UserDefinedMedia" names; true when present.
bool GetUserDefinedMediaNames(HANDLE printer, std::vector<std::u16string>* names);

// The category number of a paper the user added ("Photo" 0 .. "Plain paper"
// 9), or -1.
int32_t LookupAddedPaperCategory(const char16_t* paperName);

// The printer's forms (level 1) in a new block the caller frees with
// GlobalFree; null and a count of 0 on failure.
FORM_INFO_1W* EnumFormsAlloc(HANDLE printer, DWORD* count);
