// One watermark of the editor's list and its stored form: the packed record
// of the queue's watermark pool (strings of 2n + 3 bytes, small numbers in
// the low 16 bits of 4-byte slots, two constant slots, a zero tail), and the
// names of the pool's keys and values.
#pragma once
#include <cstdint>
#include <string>

#include "win32/base.h"

inline constexpr DWORD kWatermarkRecordSize = 2636;
// At most this many watermarks are read from a pool; a restricted user's own
// copy keeps at most kMaxUserPoolEntries.
inline constexpr int kMaxPoolEntries = 31;
inline constexpr int kMaxUserPoolEntries = 30;
inline constexpr const char16_t* kWatermarkPoolKey = u"JXPresetRoot\\WatermarkPoolData";
inline constexpr const char16_t* kWatermarkPoolValuePrefix = u"WatermarkPool:";

// Flag bits of an entry.
inline constexpr uint32_t WM_ENTRY_STORED = 0x10000;
inline constexpr uint32_t WM_ENTRY_PRINTER_ONLY = 0x20000;
inline constexpr uint32_t WM_ENTRY_SHADOWED = 0x40000;

// A list entry: the record's fields in the record's order (texts of at most
// 255 characters), then two values the record does not hold, the editing
// fields and the flag word.
struct WatermarkListEntry {
  std::u16string name, text, fontName;
  int32_t angle = 52, fontSize = 80, angleMode = 0, shadeLevel = 1, fontStyle = 0;
  int32_t color2 = 0;  // set with the colour by the administrator's properties; not stored
  int32_t color = 0;
  int32_t spare = 0;  // not stored
  int32_t stringId = 0, dateFormat = 0, timeFormat = 0;
  std::u16string formatText;
  int32_t position = 0, isImage = 0;
  std::u16string imagePath;
  int32_t imageX = 0, imageY = 0, scale = 0, lightness = 0, layering = 0, positioning = 4;
  // Editing fields, cleared after a read.
  WatermarkListEntry* undo = nullptr;  // not owned here
  int32_t added = 0;
  // 1 once the editor took the entry's undo copy (the copy is the editor's
  // list as the dialog opened).
  int32_t backedUp = 0;
  uint32_t flags = 0;

  void ClearEditingFields() {
    undo = nullptr;
    added = 0;
    backedUp = 0;
  }
};

// A zeroed kWatermarkRecordSize-byte new[] buffer (the caller frees it with
// delete[]) holding the entry; false only when it cannot be allocated.
bool SerializeWatermark(BYTE** out, const WatermarkListEntry* entry);
// Fills the entry from a record of `size` bytes (at most the record's size
// is looked at). Fields past the end read as 0, texts past it stay as they
// were. False only for a null record or entry.
bool DeserializeWatermark(const BYTE* record, DWORD size, WatermarkListEntry* entry);
// "WatermarkPool:" and the index.
std::u16string WatermarkPoolValueName(int index);
