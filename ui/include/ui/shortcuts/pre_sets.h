// The quick-set engine of a UI object: the queue's quick sets as a list of
// nodes, read from the shared pool in printer data and, for a user who may
// not write the printer's data, from that user's own pool; the pool index
// counters; the name helpers the document tabs use.
#pragma once
#include <cstdint>
#include <string>

#include "ui/features/jx_tree_view.h"
#include "ui/preview/watermark_record.h"
#include "ui/shortcuts/preset_record.h"
#include "ui/shortcuts/shortcut_blob.h"
#include "ui/shortcuts/shortcut_model.h"

class CJXXmlParser;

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
  bool WritePreset(PresetNode* node, bool keepIndex);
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
  // Printer data "InstallationComplete", -1 when it cannot be read.
  long InstallationComplete() const;
  bool MatchesStringInAnyLanguage(const char16_t* name, int id, const char16_t* fallback) const;
  void LoadDefaultTexts();
};
