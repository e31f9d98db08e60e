// The quick-set engine of a UI object: the queue's quick sets as a list of
// nodes, read from the shared pool in printer data and, for a user who may
// not write the printer's data, from that user's own pool; the pool index
// counters; the name helpers the document tabs use.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/features/jx_tree_view.h"
#include "ui/preview/watermark_record.h"
#include "ui/shortcuts/preset_record.h"
#include "ui/shortcuts/shortcut_blob.h"
#include "ui/shortcuts/shortcut_model.h"

class CJXXmlParser;
class CJXDMCConfig;
class CWaterMarkDlg;
struct PresetDefinition;

// What applying a quick set touches of the UI object: its expanded settings
// block, its colour-option list, its Huelight check-box state and its
// media-type popup memory. The UI object fills one in and passes it to the
// apply operations; the watermark pool is the engine's (SetWatermarkPool).
struct TintoraEntry {
  int level = 1;          // 1 a group, 2 an option of the group before it
  std::u16string name;
  int32_t value = 0;
};
struct QuickSetTarget {
  static constexpr int kRecentMediaCount = 3;
  static constexpr int kRecentMediaChars = 64;
  JXPrivateDevMode* settings = nullptr;
  std::vector<TintoraEntry>* colorOptions = nullptr;
  int32_t huelightChecked = 0;
  // The device's media-type ids, one per option of the media-type item.
  std::vector<DWORD> mediaTypeIds;
  DWORD currentMediaType = 0;
  char16_t recentMedia[kRecentMediaCount][kRecentMediaChars] = {};
};
// The UI object whose quick set was applied last (read by the tabs).
extern QuickSetTarget* g_currentQuickSetTarget;

// Copy of a text without menu mnemonic marks (new[]); false, nothing
// allocated, for an empty text or when memory runs out.
bool StripMnemonicMarks(const char16_t* text, char16_t** copy);

// The item a standard setting of a quick set's feature list addresses: 3
// copies and collate, 7 duplex, 103 orientation, 104 page order; 0 for other
// features.
int StandardSettingItemId(const char16_t* feature);

// Encodes exactly the shortcut blob of the record (the store's writer, so
// both give the same bytes); the caller frees the buffer (delete[]). 0 and a
// null buffer when memory runs out.
DWORD SerializeShortcutForPool(BYTE** out, const ShortcutRecord& record);

// Where a quick set's print-in-grayscale value and Huelight state sit in the
// record.
inline constexpr size_t kPresetGrayscaleOffset = 0xAC0;
inline constexpr size_t kPresetHuelightOffset = 0x1C18;

struct PresetList {
  PresetNode* head = nullptr;
  PresetNode* tail = nullptr;
};
// Frees every node of the list with its features and empties it.
void FreePresetList(PresetList* list);

class CPreSets : public CJXTreeView {
 public:
  static constexpr int kNameChars = 82;
  static constexpr int kPromptStringId = 3043;
  static constexpr int kCaptionStringId = 3008;
  static constexpr int kFactoryDefaultsStringId = 5997;
  // Node flag: loaded from the restricted user's own pool.
  static constexpr uint32_t kFromUserPool = 0x1;

  CPreSets();
  ~CPreSets() override;

  // The printer the engine reads and writes: its writable handle, or
  // restricted mode when none can be had. The core UI helper's start-up
  // does this; tools call it directly.
  void AttachPrinter(HANDLE printer);
  // Forgets the queue (and closes the writable handle this object opened).
  void DetachPrinter();

  // ---- nodes ----
  PresetNode* NewPresetNode();
  PresetNode* NewStagingNode();
  // Unlinks the node from whichever list holds it and frees it.
  void RemovePresetNode(PresetNode* node);
  // First node of the quick-set list of that name (case-insensitive).
  PresetNode* FindQuickSet(const char16_t* name) const;
  bool IsFactoryDefaultsName(const char16_t* name) const;
  bool IsPromptName(const char16_t* name) const;
  bool IsXmlPresetName(const char16_t* name, const CJXXmlParser* parser) const;

  // ---- the stored pools ----
  // Builds the quick-set list from the stored pools (at most 50 nodes).
  void LoadPresetPool();
  bool ParsePreset(const BYTE* data, DWORD size, PresetNode* node);
  // Stores the node under its own index (keepIndex) or the current counter,
  // which it does not advance. Nothing is written without a writable handle.
  virtual bool WritePreset(PresetNode* node, bool keepIndex);
  // Deletes the node's value from the pool it was loaded from. Locked
  // quick sets are not deleted.
  bool DeletePresetValue(const PresetNode* node);
  void WritePresetIndexCounter();
  void ReadPresetIndexCounters();
  // Takes the counter of the current mode for a new quick set and advances
  // and writes it.
  int TakeNextPoolIndex();
  void AddPresetFeature(PresetFeature** list, const char16_t* feature, const char16_t* option);

  // ---- printing shortcuts of the same queue ----
  bool ReadShortcut(ShortcutRecord* record) const;
  bool IsAdminShortcut(const char16_t* name) const;
  std::vector<StoredPoolValue> EnumCustomShortcutPool() const;
  std::vector<StoredPoolValue> EnumAdminShortcutPool() const;

  // ---- applying a quick set ----
  // Direction 0 captures the settings block into the quick set, 1 applies
  // the quick set to the block. `settings` is the record's settings part
  // (or a whole node's record + 180).
  static constexpr int kCapture = 0;
  static constexpr int kApply = 1;
  void CopyPresetSettings(JXPrivateDevMode* block, BYTE* settings, int direction);
  // The watermark the block names, as the pool holds it, copied into the
  // block; a name the pool lacks becomes the pool's none entry. Without a
  // pool the block is left as it is: there is nothing to resolve against.
  void CopyWatermarkToSettings(CWaterMarkDlg* pool, JXPrivateDevMode* block);
  // The UI object's watermark list (its Effects tab's), which applying a
  // quick set resolves the quick set's watermark name against; null when
  // the sheet has none (the list is not owned).
  void SetWatermarkPool(CWaterMarkDlg* pool) { watermarkPool_ = pool; }
  CWaterMarkDlg* watermarkPool() const { return watermarkPool_; }
  void ApplyPresetFeatures(char16_t** features, char16_t** options, int count, int32_t grayscale,
                           QuickSetTarget* target);
  void RefreshTintoraSelections(std::vector<TintoraEntry>* list);
  void SelectPresetMediaType(QuickSetTarget* target, JXPrivateDevMode* block);
  // Name box with both buttons: a combo box; without both: a list box;
  // without a name box: the defaults name. Save and Delete follow the name
  // box once its operations exist; here the entry is only selected.
  void ApplySelectedQuickSet(HWND nameBox, HWND saveButton, HWND deleteButton, QuickSetTarget* target);
  void ApplyQuickSetByName(const char16_t* name, QuickSetTarget* target);
  void ApplyDefaultQuickSet(HWND nameBox, HWND saveButton, HWND deleteButton, QuickSetTarget* target);
  // Sets the sheet item of one standard setting of a quick set.
  void ApplyStandardSetting(int id, const char16_t* value);
  void SyncMirrorItemAfterApply(QuickSetTarget* target);

  // ---- comparing the settings with a quick set ----
  // Each group answers nonzero when the settings differ from the node.
  int PaperSettingsDiffer(JXPrivateDevMode* block, const PresetNode* node);
  int FinishingSettingsDiffer(JXPrivateDevMode* block, const PresetNode* node);
  int ImageShiftDiffers(JXPrivateDevMode* block, const PresetNode* node);
  int EffectsSettingsDiffer(JXPrivateDevMode* block, const PresetNode* node);
  int ColorSettingsDiffer(JXPrivateDevMode* block, const PresetNode* node);
  // Fills an empty job name in the block first (the tabs show it).
  int OutputSettingsDiffer(JXPrivateDevMode* block, const PresetNode* node);
  int JobAccountingDiffers(JXPrivateDevMode* block, const PresetNode* node);
  int AccountIdDiffers(JXPrivateDevMode* block, const PresetNode* node);
  int SeparatorPageDiffers(JXPrivateDevMode* block, const PresetNode* node);
  int DuplexOrientationDiffer(JXPrivateDevMode* block, const PresetNode* node);
  // The orientation or two-sided choice of the job differs from one the quick
  // set sets (an application's own choices).
  int HandedInChoicesDiffer(JXPrivateDevMode* block, const PresetNode* node);
  int FeatureOptionsDiffer(const PresetNode* node);
  int SettingsDifferFromActivePreset(JXPrivateDevMode* block);
  // True once an active quick set has been loaded or captured to compare with.
  bool HasActivePresetBaseline() const { return baseline.features || baseline.Name().size(); }
  int SettingsMatchPreset(JXPrivateDevMode* block, const PresetNode* node);
  void LoadActivePresetByName();
  void CaptureSettingsAsActivePreset(JXPrivateDevMode* block);
  void DetachIfFeaturesChanged();
  void DetachIfOptionsChanged();
  int MarkSheetChanged(HWND page);
  bool IsCustomPaperSize(const char16_t* paperName);

  // ---- predefined quick sets and Factory Defaults ----
  void NormalizeXmlPreset(PresetNode* node);
  bool BuildShortcutFromPreset(const CJXXmlParser* parser, const PresetNode* node, ShortcutRecord* record,
                               const char16_t* baseName);
  // Stores the record under the pool key (null: the custom pool) of the
  // printer, or the restricted user's own copy.
  void WriteShortcutToPool(HANDLE queue, const ShortcutRecord& record, const char16_t* poolKey);
  void WritePredefinedQuickSetCount();
  PresetNode* FindFactoryDefaultsPreset() const;
  void ApplyFactoryDefaults(JXPrivateDevMode* block);

  // ---- start-up and rebuilding the pools ----
  // Start-up of the sheet: the quick sets of the queue, the current name,
  // the active flag and the baseline; rebuilds the pools instead after an
  // installation (local queue or cluster node). The sheet's tree view gives
  // the property-sheet parameters and the core UI helper when the engine
  // has none of its own yet.
  void Initialize(CJXXmlParser* parser, CJXDMCConfig* dmc, JXPrivateDevMode* settings, CJXTreeView* tree);
  // Rewrites the quick-set pool and both shortcut pools from the helper XML,
  // the administrator's shortcuts and the stored quick sets. New values are
  // written before anything is deleted, and only what was replaced goes.
  void RebuildPresetPools(CJXXmlParser* parser, CJXDMCConfig* config);
  int BuildXmlPresets(CJXXmlParser* parser);
  int BuildPresetsAndMergePool(CJXXmlParser* parser, std::vector<std::u16string>* shortcutBases);
  // "Feature.Option" strings of a preset of the helper XML.
  void BuildPresetFromXml(PresetNode* node, char16_t** presetStrings, int count);
  void BuildPresetFromFeatureList(PresetNode* node, char16_t** features, char16_t** options, int count,
                                  CJXXmlParser* parser);
  // The locked quick set of the current settings, named by the defaults name.
  PresetNode* BuildFactoryDefaultsNode();
  int ImportDmcPrintingShortcuts(CJXDMCConfig* config);
  void ApplyDmcShortcutValues(PresetNode* node, char16_t** keywords, char16_t** values, int count,
                              CJXDMCConfig* config, int* added);
  bool CarryOverPresetSettings(CJXXmlParser* parser);
  static bool SetPresetFeatureOption(PresetFeature* list, const char16_t* feature, const char16_t* option);
  bool SetPresetFeatureOptionIfPreconfigurable(PresetFeature* list, const char16_t* feature, const char16_t* option);
  // The administrator's value of an item (OptItems, then DevModeItems);
  // `out` takes at most 255 units.
  bool FindDmcItemValue(const char16_t* item, char16_t* out) const;
  bool HasXmlFactoryDefaults(const CJXXmlParser* parser) const;
  // The paper a borderless paper of the helper XML prints on (255 units).
  bool ReadBorderlessOverspray(const char16_t* paper, char16_t* out, CJXXmlParser* parser) const;

  // ---- the name box, Save and Delete ----
  static constexpr int kMaxQuickSets = 50;
  static constexpr int kNameDialogId = 154;
  static constexpr int kNameDialogRtlId = 161;
  void InitQuickSetControls(HWND tab, HWND* group, HWND* nameBox, HWND* save, HWND* remove);
  void FillQuickSetCombo(HWND nameBox);
  void SelectCurrentQuickSet(HWND nameBox, HWND save, HWND remove);
  void UpdateSaveDeleteButtons(HWND save, HWND remove);
  void ResetQuickSetName(HWND nameBox, HWND save, HWND remove);
  void OnQuickSetNameEdited(HWND nameBox, HWND save, HWND remove);
  // A command of a page's quick-set group (name box, Save, Delete): a name
  // chosen in the box applies that quick set to `target` and marks the
  // sheet changed, a typed name is kept for Save, Save stores the settings
  // under the box's name, Delete removes the quick set the box names.
  // 0 when `id` is not one of the group's controls, 2 when a quick set was
  // applied (the page then shows the settings again), else 1.
  int OnQuickSetCommand(HWND page, WORD code, WORD id, HWND nameBox, HWND save, HWND remove, QuickSetTarget* target,
                        int rightToLeft);
  void CheckQuickSetModified(JXPrivateDevMode* block, HWND nameBox, HWND save, HWND remove);
  int CheckSettingsAgainstQuickSet(JXPrivateDevMode* block, const char16_t* name);
  void StoreQuickSetName(JXPrivateDevMode* block);
  // True when the quick set was stored. A write that fails changes nothing
  // (no new quick set is listed or counted, a replaced one stays as it was)
  // and is told. `replaceAgreed`: the caller already asked about replacing.
  bool SaveQuickSet(HWND owner, const char16_t* name, HWND save, HWND remove, JXPrivateDevMode* block,
                    int rightToLeft, bool replaceAgreed = false);
  void DeleteSelectedQuickSet(HWND owner, HWND nameBox, HWND save, HWND remove);
  void DeleteQuickSetByName(const char16_t* name);
  static INT_PTR CALLBACK QuickSetNameDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  // The module holding the name dialog's templates (the plug-in's own).
  HMODULE dialogModule = nullptr;

  // ---- policy and device updates; quick sets the device cannot print ----
  void ApplyManagedPoliciesToPresets(JXPrivateDevMode* block, CJXXmlParser* parser);
  void RefreshQualityFeaturesInPresets(CJXXmlParser* parser);
  void CopyCurrentOptionsIntoPreset(PresetNode* node, const std::vector<const char16_t*>& keywords);
  void SyncPresetCollate(CJXXmlParser* parser);
  void SetPresetFieldForAll(const char16_t* keyword, int32_t value, CJXXmlParser* parser);
  int UpdateInstalledCartridges();
  void MarkUnavailablePreset(PresetNode* node);
  void MarkUnsupportedPaperPreset(PresetNode* node);
  bool DuplexDiffersFromFactoryDefaults(const PresetNode* node);
  bool IsEconoModePreconfigured() const;
  // The host's process name the managed policies look at (empty: unknown).
  std::u16string hostProcessName;
  // Set by the Color tab when the user chose the installed cartridges.
  int32_t cartridgeChoice = 0;

  // ---- answers of the feature engine the quick sets need ----
  // (The finishing availability, the resolution of a print-quality group
  // and the helper XML's macros are the feature engine's own.)
  virtual bool IsDuplexUnitAvailable();
  virtual bool IsManualDuplexSupported();
  virtual void SetDuplex(int duplex);
  virtual bool UpdateEconomodeAvailability();
  virtual bool IsEmbeddedJobAccountingInstalled();
  virtual bool HasMirrorPrintFeature();
  // The device's default duplex is the standard one (bidi answer 2).
  virtual bool IsDeviceDefaultDuplex();
  // The administrator locked the item ("DMCLockData\Printing").
  virtual bool IsDMCLocked(const char16_t* item);

  // ---- state (read and written by the tabs and the apply path) ----
  bool rebuilding = false;
  PresetList quickSets;
  PresetList staging;
  const PresetNode* referenceNode = nullptr;
  bool deleted = false;
  bool shortcutExists = false;
  PresetNode baseline{};
  int quickSetCount = 0;
  char16_t promptText[kNameChars] = {};
  char16_t caption[255] = {};
  char16_t currentName[kNameChars] = {};
  int32_t sharedCounter = 0;
  int32_t userCounter = 0;
  char16_t defaultsName[kNameChars] = {};
  bool restricted = false;
  bool closeWritable = false;
  HANDLE writable = nullptr;
  HANDLE printer = nullptr;
  bool active = false;
  bool fallback = false;
  int32_t firstPageValue = 0;
  // Tiles per side of a poster; set by the shortcut tabs.
  int32_t posterGridSize = 0;
  int32_t sheetChanged = 0;
  int32_t finishingValue = 0;
  int32_t cartridgeValue = 0;
  HWND nameEdit = nullptr;
  HWND nameStatic = nullptr;
  HWND nameGroup = nullptr;
  HWND nameOk = nullptr;
  HWND nameCancel = nullptr;
  bool upgrading = false;
  CJXFeaturePersistence persistence;
  WatermarkRecord watermark{};

 private:
  CWaterMarkDlg* watermarkPool_ = nullptr;
  // Printer data "InstallationComplete", -1 when it cannot be read.
  long InstallationComplete() const;
  void ApplyQuickSet(PresetNode* node, QuickSetTarget* target, bool byName, HWND nameBox, bool comboWithButtons);
  void ApplyPrintQuality(const char16_t* option, int32_t contractLevel, bool* economodeOn);
  void SwitchEconomodeOn(int32_t contractLevel);
  bool FeatureReads(const char16_t* feature, const char16_t* a, const char16_t* b = nullptr);
  void Detach();
  // The plug-in's own sheet item of that devmode id (orientation 103, page
  // order 104), through the sheet's core UI helper; null without one.
  OPTITEM* FindOemItem(DWORD dmPubId);
  bool MatchesStringInAnyLanguage(const char16_t* name, int id, const char16_t* fallback) const;
  void LoadDefaultTexts();
  // Stores every node of the quick-set list (rebuild step of the pools).
  void StorePresetsAndShortcuts(CJXXmlParser* parser, CJXDMCConfig* config,
                                const std::vector<std::u16string>& shortcutBases);
  void AppendCurrentSelections(PresetNode* node, bool withStandard);
  JXPrivateDevMode* settings_ = nullptr;
  CJXDMCConfig* dmcConfig_ = nullptr;
  // The pool values a rebuild wrote: (pool key, value name).
  std::vector<std::pair<std::u16string, std::u16string>> rewritten_;
  bool writeFailed_ = false;
};
