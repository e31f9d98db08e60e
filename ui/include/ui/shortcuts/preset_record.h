// A quick set in its stored form (the preset record), its in-memory node and
// feature list, and the map between the record's settings part and the
// private settings block.
//
// Record: 0 size (= the value's size), 4 version 55, 8 name capacity 82,
// 12 name (82 units), 176 settings size 17276, 180 settings, 17456 feature
// count, 17460 entries "feature" "." "option" "^" (each keyword a string
// field: its units then three zero bytes), then two zero bytes.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/user_printer_settings.h"
#include "win32/base.h"

inline constexpr DWORD kPresetRecordVersion = 55;
inline constexpr DWORD kPresetNameCapacity = 82;
inline constexpr size_t kPresetNameOffset = 12;
inline constexpr size_t kPresetSettingsSizeOffset = 176;
inline constexpr size_t kPresetSettingsOffset = 180;
inline constexpr DWORD kPresetSettingsSize = 17276;
inline constexpr size_t kPresetFeatureCountOffset = 17456;
inline constexpr size_t kPresetFixedSize = 17460;
inline constexpr DWORD kPresetEmptyRecordSize = 17462;
inline constexpr int kPresetPoolLimit = 50;

inline constexpr uint32_t PRESET_USER = 0x10000;
inline constexpr uint32_t PRESET_LOCKED = 0x20000;
inline constexpr uint32_t PRESET_SHADOWED = 0x40000;

inline constexpr const char16_t* kPresetPoolKey = u"JXPresetRoot\\PresetPoolData";
inline constexpr const char16_t* kPresetPoolValuePrefix = u"PresetPool:";
inline constexpr const char16_t* kPresetCounterValue = u"PresetPoolMaxIndexCount";
inline constexpr const char16_t* kPredefinedQuicksetCountValue = u"PredefinedQuicksetCount";

// Record offsets of the job-storage PIN: never kept in a stored quick set,
// which holds the block's "no PIN" value instead (0 is a PIN).
inline constexpr size_t kPresetPinOffset = 0x69C;
inline constexpr int32_t kPresetNoPin = -1;

struct PresetFeature {
  char16_t* feature;  // owned, at most 255 characters
  char16_t* option;   // owned, at most 255 characters
  PresetFeature* next;
};

struct PresetNode {
  BYTE record[kPresetFixedSize];  // the record's fixed part, ending with the feature count
  PresetFeature* features;
  uint32_t flags;
  int32_t poolIndex;
  PresetNode* next;
  PresetNode* prev;

  DWORD RecordSize() const;
  void SetRecordSize(DWORD size);
  DWORD FeatureCount() const;
  void SetFeatureCount(DWORD count);
  std::u16string Name() const;
  // At most 81 characters, terminated; the rest of the field zeroed.
  void SetName(const char16_t* name);
  BYTE* Settings() { return record + kPresetSettingsOffset; }
  const BYTE* Settings() const { return record + kPresetSettingsOffset; }
  // The fixed fields of a fresh record: version, name capacity, settings size.
  void InitHeader();
};

// A zero-filled node (new; release with FreePresetNode).
PresetNode* NewPresetNodeZeroed();
void FreePresetNode(PresetNode* node);

// Appends copies of both keywords (255 characters at most each) to the list.
bool AppendPresetFeature(PresetFeature** list, const char16_t* feature, const char16_t* option);
void FreePresetFeatureList(PresetFeature** list);
int CountPresetFeatures(const PresetFeature* list);
// The value of the first entry of the feature (case-insensitive), or null.
const char16_t* FindPresetFeatureOption(const PresetFeature* list, const char16_t* feature);

// Heap copies of the first `count` keywords (delete[] each and both arrays);
// *totalBytes = sum of (length + 1) x 2 over the copies.
bool BuildFeatureArrays(const PresetFeature* list, char16_t*** names, char16_t*** options, int count,
                        size_t* totalBytes);

// Builds the value data of a node into a new buffer (delete[]); the node's
// size field takes the record's size. The job-storage PIN is not stored.
bool SerializePreset(BYTE** out, DWORD* size, PresetNode* node);

// What parsing asks of the quick-set engine.
struct PresetParseContext {
  // Printer data "InstallationComplete": -1 when it cannot be read.
  long installationComplete = -1;
  // Settings a record of an older driver takes its missing tail from; null
  // for none (the tail then stays zero).
  const PresetNode* reference = nullptr;
  std::function<bool(const char16_t*)> isFactoryDefaultsName;
  // Appends an entry (the engine's special cases apply there); without
  // one the entry is appended as it stands.
  std::function<void(PresetFeature** list, const char16_t* feature, const char16_t* option)> addFeature;
};

// Fills a fresh node from value data; never reads past `size`. False for a
// record whose size word differs from the value's, of an unknown name
// layout, or whose entries do not end within the value.
bool ParsePreset(const BYTE* data, DWORD size, PresetNode* node, const PresetParseContext& context);

// The decimal number after the first ":" of a value name (0 without one).
int PoolIndexFromValueName(const char16_t* valueName);
std::u16string PresetPoolValueName(int index);

// One row of the map between the record's settings part and the private
// settings block: the same bytes at both places.
struct PresetSettingsRow {
  uint32_t recordOffset;  // offset in the record
  uint32_t blockOffset;   // offset in the expanded private settings block
  uint32_t width;         // bytes
  bool text;              // a UTF-16 text: at most width / 2 - 1 units and a terminator
};
// Every row in record order.
const std::vector<PresetSettingsRow>& PresetSettingsMap();
