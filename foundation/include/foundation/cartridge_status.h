// Installed print cartridges from the device identification string that the
// render plug-in keeps as printer data "JXSTSSTR" (REG_BINARY, narrow text of
// "KEY:value;" pairs). The vendor status field ("VSTATUS:" or "S:") is a run of
// hexadecimal digits read at fixed positions that depend on its layout
// version (0-4); the cartridges found there map to a combination code.
#pragma once
#include <cstddef>
#include <cstdint>

#include "win32/base.h"

// One cartridge word (32 bits): class in bits 30-31, kind in 24-29, level in
// 0-7; `word` keeps the whole value for the device's other fields.
struct CartridgeInfo {
  uint32_t word = 0;
  uint32_t cartridgeClass = 0;
  uint32_t kind = 0;
  uint32_t level = 0;
};

struct DeviceStatusRecord {
  uint32_t version = 0;
  uint8_t headerDigits[12] = {};  // positions 2-13
  uint32_t statusCode = 0;
  uint32_t cartridgeCount = 0;
  CartridgeInfo cartridges[8];  // positions 1-8
};

// 0-15 for a hexadecimal digit, 0 for any other character.
int HexDigitValue(char c);
// The value of at most the first 8 characters of `text`, stopping at its end
// (a zero); non-digits count as 0.
uint32_t ParseHexWord(const char* text);
// 1 when parsed; 0 for an empty value or a version other than 0-4.
int ParseDeviceStatusField(const char* value, size_t length, DeviceStatusRecord& record);

// The cartridge-kind flags of one query and the decision built on them.
class CartridgeStatus {
 public:
  // Combination codes: 40, 50, 60, 120, 200 (one cartridge), 70, 80, 100, 190
  // (two), 90, 110, 180 (three), 80 (six), 350 (eight), or -1.
  int GetInstalledCartridgeCombination(HANDLE printer);
  // The same for an identification string already read (at most its first 510
  // bytes are looked at).
  int CombinationFromDeviceId(const BYTE* data, size_t size);
  // The flags are cleared first, so every query stands on its own.
  int ClassifyCartridges(const DeviceStatusRecord& record);
  // Sets the flag of the kind at cartridge position 1-8.
  void MarkCartridgeKind(const DeviceStatusRecord& record, int position);
  bool HasKind(uint32_t kind) const;

 private:
  void ClearFlags();
  // Flags for kinds 1, 2, 3, 10, 11, 12, 4, 7, 5, 8, 6, 17 and one shared by 18/19.
  bool flags_[13] = {};
};
