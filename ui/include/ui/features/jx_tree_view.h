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
#include "win32/unidrv_ui.h"

class Feature;
class FeatureManagerFactory;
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
  // Still-unset private settings of the working block from the GPD.
  void InitializePrivateDevmodeDefaults();
  // Hides the GPD features the plug-in shows on its own pages.
  void HideInternalFeatures(PrinterQueueInfo* queue);
  // Gives every tree item the help record (mode 1 document, 2 device tree).
  void AttachHelpToTreeItems(OIEXT* help, int mode);
  void PrepareDeviceSettingsTree();
  // 1 document tree, 2 device tree: the driver items' selections before the
  // sheet changes them.
  void SnapshotDriverItemSelections(int mode);
  void SnapshotDeviceSelectionsAfterInstall();
  // The position of a document page by its type (1 Color, 3 Job Storage, 4
  // Output, 5 Finishing, 6 Effects, 7 Paper/Quality, 9 Printing Shortcuts, 10
  // Services, 14 embedded job accounting), or with type 15 the page count.
  int32_t GetPropertyPageIndex(int32_t type);
  bool IsEmbeddedJobAccountingInstalled();
  // The tree's current selections into the working settings.
  void CaptureTreeSelections();
  void UpdateSpoolingMode(XMLParserBase* parser);
  void LoadManualFeedOrientation();
  void LoadManualFeedOrientationFromModel();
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
  void SetDuplex(int32_t duplex);
  void ApplyStoredInputSlot();
  void WritePaperSizeDuplexConstraints();
  void WriteMediaTypeDuplexConstraints();
  void WritePaperSizeALMConstraints();
  void ApplyModelColorDefaults(const char16_t* model);
  void WriteFaceOrientation(HANDLE printer);
  void ApplyModelDefaultPrintQuality();
  void ResetEdgeToEdge();
  void WriteCustomSizeLimits(HANDLE printer);
  void StoreCustomRange();
  void WriteCustomDuplexableRange();
  void WriteStaplingSupported(HANDLE printer);
  void UpdateStatusNotificationSupport();
  void ResetPageOrderForDuplex();
  void UpdateDynamicRenderType();
  void ApplyDMCWatermark();
  void ApplyDMCPrintQualityVisibility(XMLParserBase* parser);
  void ApplyDMCPrintQualitySelection(XMLParserBase* parser);
  bool IsDuplexUnitAvailable();
  bool IsManualDuplexSupported();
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
