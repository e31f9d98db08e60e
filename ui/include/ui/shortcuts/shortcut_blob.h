// A printing shortcut in memory and in its stored form (the shortcut blob),
// and the two pools of blobs in printer data, with the restricted user's own
// copy under HKEY_CURRENT_USER.
//
// Blob: name, base name (string fields: UTF-16LE units then three zero
// bytes), feature count, reserved, bitmap id (4-byte little-endian), then per
// feature its name, control kind, option count and keyword/text pairs. The
// stored value is the whole buffer of 1036 + sum(520 + 1024 x options) bytes,
// trailing zeros included; each text there has a budget of 512 bytes, and a
// text of 255 units (513 bytes) widens the buffer by what it needs more.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "win32/base.h"

inline constexpr const char16_t* kCustomShortcutPoolKey = u"JXPresetRoot\\CustomShortcutPoolData";
inline constexpr const char16_t* kAdminShortcutPoolKey = u"JXPresetRoot\\AdminShortcutPoolData";
inline constexpr uint32_t kDefaultShortcutBitmapId = 345;
inline constexpr int32_t kClearedControlKind = 6;

struct ShortcutFeatureRecord {
  char16_t name[256];
  int32_t controlKind;
  int32_t optionCount;
  char16_t** optionKeywords;  // optionCount owned texts of 256 units
  char16_t** optionTexts;
};

struct ShortcutRecord {
  char16_t name[256];
  char16_t baseName[256];
  int32_t featureCount;
  uint32_t reserved;
  uint32_t bitmapId;
  ShortcutFeatureRecord** features;  // featureCount owned entries
};

// One cell of a list of records; owns its record and the rest of the list.
struct ShortcutRecordNode {
  ShortcutRecord* record;
  ShortcutRecordNode* next;
};

// Frees one feature with its option texts.
void FreeShortcutFeature(ShortcutFeatureRecord* feature);
// Frees the features; the name, base name, reserved word and bitmap id stay.
// featureCount keeps its value, but a second call does nothing.
void FreeShortcutFeatures(ShortcutRecord* record);
// Frees the features and empties the name; featureCount becomes 0.
void ClearShortcutRecord(ShortcutRecord* record);
// Frees the node's record and the rest of the list, not the node itself.
void FreeShortcutRecordList(ShortcutRecordNode* node);

// A new feature with `optionCount` option slots of 256 units each (null when
// memory runs out); the caller adds it to a record.
ShortcutFeatureRecord* NewShortcutFeature(const char16_t* name, int32_t controlKind, int32_t optionCount);
// Appends a feature to the record (taking it over); false when memory runs out.
bool AppendShortcutFeature(ShortcutRecord* record, ShortcutFeatureRecord* feature);

// Encodes the record into a new zero-filled buffer (delete[]) and returns its
// size; 0 with a null buffer when the record is not encodable or memory runs
// out. An absent text is stored as an empty field.
DWORD SerializeShortcut(BYTE** out, const ShortcutRecord& record);
// Decodes a stored value into a zeroed record; reads never pass `size`. A
// value that is cut, holds a text of more than 255 units or counts that do
// not fit is refused: false, and the record holds no features.
bool ParseShortcut(const BYTE* data, DWORD size, ShortcutRecord* record);

// ---- the pools ----

// The restricted user's key HKCU "Software\Morvane-Tessaly\<guid>[\subKey]"
// of the queue, opened (or created when `create`) with full access; null when
// the queue's guid is missing or not of the form the driver writes.
HKEY OpenRestrictedUserKey(HANDLE printer, const char16_t* subKey, bool create);

// Stores the record in the user pool: the printer's data, or for a restricted
// user the per-user copy. Nothing is stored without a handle of that access.
bool WriteShortcutToPool(HANDLE printer, bool restricted, const ShortcutRecord& record);
// Deletes the user pool's value of that name; a missing value changes nothing.
void DeleteShortcutFromPool(HANDLE printer, bool restricted, const char16_t* name);
// The restricted user's own pool holds a non-empty readable value of the name.
bool IsInUserShortcutPool(HANDLE printer, const char16_t* name);
// The printer's user pool holds the name (case-insensitive).
bool IsInPrinterCustomPool(HANDLE printer, const char16_t* name);
// Number of values of a printer-data pool key (0 when it is missing).
int CountShortcutPool(HANDLE printer, const char16_t* poolKey);

// One stored value of a pool, as listed.
struct StoredPoolValue {
  std::u16string name;
  std::vector<BYTE> data;
  bool perUser = false;  // the restricted user's copy
};
// The values of a printer-data pool key, in enumeration order.
std::vector<StoredPoolValue> EnumPrinterPool(HANDLE printer, const char16_t* poolKey);
// The values of the same pool in the restricted user's key.
std::vector<StoredPoolValue> EnumUserPool(HANDLE printer, const char16_t* poolKey);

// The administrator pool holds the name (case-insensitive).
bool IsAdminShortcut(HANDLE printer, const char16_t* name);
// Reads the blob named like record->name (case-insensitive) from the
// administrator pool when it is there, else from the user pool (for a
// restricted user the per-user copy first). The record must hold no features.
bool ReadShortcut(HANDLE printer, bool restricted, ShortcutRecord* record);
