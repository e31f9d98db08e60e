// The tray, media-type and paper-size tables the UI keeps in a queue's
// printer data for the other modules: records of a UTF-16LE name without
// terminator, three zero bytes and a 32-bit little-endian id, packed one
// after the other in a zero-filled value of (count + 1) record widths.
#pragma once
#include <string>
#include <vector>

#include "win32/base.h"

struct CapabilityTableLayout {
  DWORD recordBytes;          // a record's share of the value: 52 or 132
  DWORD fieldChars;           // the capability's name field: 24 or 64
  bool wordId;                // a 16-bit index followed by two zero bytes
  const char16_t* countValue;
  const char16_t* dataValue;
};

extern const CapabilityTableLayout kTrayTableLayout;       // JXTrayCount, JXTRAYINFOREGDATA
extern const CapabilityTableLayout kMediaTypeTableLayout;  // JXMediaCount, JXMEDIAINFOREGDATA
extern const CapabilityTableLayout kMediaSizeTableLayout;  // JXMediaSizeCount, JXMEDIAINSIZEFOREGDATA

struct CapabilityTableRecord {
  std::u16string name;
  DWORD id = 0;
};

// The longest name a record keeps so that it fits its share: 22 or 62.
constexpr DWORD MaxStoredNameChars(const CapabilityTableLayout& layout) { return (layout.recordBytes - 7) / 2; }

// The value's bytes. Names are cut to MaxStoredNameChars, so the records
// never pass the end of the value.
std::vector<BYTE> EncodeCapabilityTable(const CapabilityTableLayout& layout,
                                        const std::vector<CapabilityTableRecord>& records);

// The first `count` records of a value, read in UTF-16 units and bounded by
// the value's size; names longer than their in-memory field (fieldChars - 1
// characters) are cut. False, with `records` cleared, when the value ends
// before `count` records.
bool DecodeCapabilityTable(const CapabilityTableLayout& layout, const BYTE* data, size_t size, DWORD count,
                           std::vector<CapabilityTableRecord>* records);
