#include "foundation/cartridge_status.h"

#include <cstring>
#include <vector>

#include "win32/windows.h"

namespace {

constexpr size_t kMaxDeviceIdBytes = 510;
constexpr uint32_t kEmptySlotWord = 0xC0000000u;

int FlagIndex(uint32_t kind) {
  switch (kind) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 2;
    case 10: return 3;
    case 11: return 4;
    case 12: return 5;
    case 4: return 6;
    case 7: return 7;
    case 5: return 8;
    case 8: return 9;
    case 6: return 10;
    case 17: return 11;
    case 18:
    case 19: return 12;
    default: return -1;
  }
}

// Digit `pos` of the value, 0 beyond its end.
int DigitAt(const char* value, size_t length, size_t pos) { return pos < length ? HexDigitValue(value[pos]) : 0; }

// The 8-digit word at `pos`, 0 when it starts beyond the end; a word cut by
// the end of the value is the value of the digits that are there.
uint32_t WordAt(const char* value, size_t length, size_t pos) {
  if (pos >= length) return 0;
  char word[9] = {};
  size_t n = length - pos < 8 ? length - pos : 8;
  memcpy(word, value + pos, n);
  return ParseHexWord(word);
}

CartridgeInfo Cartridge(uint32_t word) {
  CartridgeInfo c;
  c.word = word;
  c.cartridgeClass = word >> 30;
  c.kind = (word >> 24) & 0x3F;
  c.level = word & 0xFF;
  return c;
}

}  // namespace

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

uint32_t ParseHexWord(const char* text) {
  uint32_t value = 0;
  for (int i = 0; i < 8 && text && text[i]; ++i) value = value << 4 | uint32_t(HexDigitValue(text[i]));
  return value;
}

int ParseDeviceStatusField(const char* value, size_t length, DeviceStatusRecord& record) {
  record = DeviceStatusRecord{};
  if (!value || length == 0) return 0;
  uint32_t version = uint32_t(DigitAt(value, length, 0) * 16 + DigitAt(value, length, 1));
  if (version > 4) return 0;
  record.version = version;
  for (size_t i = 0; i < 12; ++i) record.headerDigits[i] = uint8_t(DigitAt(value, length, 2 + i));

  auto twoDigits = [&](size_t pos) { return uint32_t(DigitAt(value, length, pos) * 16 + DigitAt(value, length, pos + 1)); };
  uint32_t words[8] = {};
  switch (version) {
    case 0:
    case 1:
    case 2: {
      record.statusCode = twoDigits(14);
      record.cartridgeCount = uint32_t(DigitAt(value, length, 16));
      if (version == 2) break;  // no cartridge kinds in this layout
      size_t present = version == 0 ? 2 : 6;
      for (size_t i = 0; i < present; ++i) words[i] = WordAt(value, length, 17 + 8 * i);
      break;
    }
    case 3: {
      record.statusCode = twoDigits(16);
      size_t pos = 19;
      // Words of the form 10xx... are other device entries, not cartridges.
      while (pos < length && (WordAt(value, length, pos) >> 30) == 2) pos += 8;
      for (size_t i = 0; i < 8; ++i) {
        words[i] = WordAt(value, length, pos + 8 * i);
        if (words[i] != 0 && words[i] != kEmptySlotWord) ++record.cartridgeCount;
      }
      break;
    }
    case 4: {
      record.statusCode = twoDigits(20);
      words[0] = WordAt(value, length, 23);
      words[1] = WordAt(value, length, 31);
      for (size_t i = 0; i < 2; ++i)
        if (words[i] != kEmptySlotWord) ++record.cartridgeCount;
      break;
    }
  }
  if (version == 2) return 1;
  for (size_t i = 0; i < 8; ++i) {
    bool stored = version == 1 ? i < 6 : (i < 3 || record.cartridgeCount >= i + 1);
    if (stored) record.cartridges[i] = Cartridge(words[i]);
  }
  return 1;
}

void CartridgeStatus::ClearFlags() {
  for (bool& f : flags_) f = false;
}

bool CartridgeStatus::HasKind(uint32_t kind) const {
  int i = FlagIndex(kind);
  return i >= 0 && flags_[i];
}

void CartridgeStatus::MarkCartridgeKind(const DeviceStatusRecord& record, int position) {
  if (position < 1 || position > 8) return;
  int i = FlagIndex(record.cartridges[position - 1].kind);
  if (i >= 0) flags_[i] = true;
}

int CartridgeStatus::ClassifyCartridges(const DeviceStatusRecord& record) {
  // A query never inherits the kinds seen by an earlier one.
  ClearFlags();
  if (record.statusCode == 11) return -1;
  auto markUpTo = [&](int n) {
    for (int p = 1; p <= n; ++p) MarkCartridgeKind(record, p);
  };
  switch (record.cartridgeCount) {
    case 1: {
      int p = record.cartridges[0].kind ? 1 : record.cartridges[1].kind ? 2 : 3;
      MarkCartridgeKind(record, p);
      const struct {
        uint32_t kind;
        int code;
      } order[] = {{1, 40}, {2, 50}, {3, 60}, {10, 120}, {11, 200}};
      for (const auto& o : order)
        if (HasKind(o.kind)) return o.code;
      return -1;
    }
    case 2:
      markUpTo(3);
      if (HasKind(1) && HasKind(2)) return 70;
      if (HasKind(2)) {
        if (HasKind(3)) return 80;
        if (HasKind(10)) return 100;
        if (HasKind(11)) return 190;
      }
      return -1;
    case 3:
      markUpTo(3);
      if (HasKind(1) && HasKind(2) && HasKind(3)) return 90;
      if (HasKind(2)) {
        if (HasKind(3) && HasKind(10)) return 110;
        if (HasKind(11) && HasKind(1)) return 180;
      }
      return -1;
    case 6:
      markUpTo(6);
      return HasKind(1) && HasKind(4) && HasKind(7) && HasKind(5) && HasKind(8) && HasKind(6) ? 80 : -1;
    case 8:
      markUpTo(8);
      return HasKind(1) && HasKind(4) && HasKind(5) && HasKind(6) && HasKind(7) && HasKind(8) && HasKind(17) &&
                     HasKind(18)
                 ? 350
                 : -1;
    default:
      return -1;
  }
}

int CartridgeStatus::CombinationFromDeviceId(const BYTE* data, size_t size) {
  ClearFlags();
  if (!data || size == 0) return -1;
  // Zeroed work copy, terminated after the last copied byte (the whole value
  // is kept, also when it carries no terminator of its own).
  char text[kMaxDeviceIdBytes + 1] = {};
  size_t n = size < kMaxDeviceIdBytes ? size : kMaxDeviceIdBytes;
  memcpy(text, data, n);
  size_t length = strlen(text);

  const char* value = nullptr;
  size_t valueLength = 0;
  size_t pos = 0;
  while (pos < length) {
    const char* colon = static_cast<const char*>(memchr(text + pos, ':', length - pos));
    if (!colon) break;
    size_t keyEnd = size_t(colon - text) + 1;
    bool wanted = (text[pos] == 'V' || text[pos] == 'S') &&
                  ((keyEnd - pos == 8 && memcmp(text + pos, "VSTATUS:", 8) == 0) ||
                   (keyEnd - pos == 2 && memcmp(text + pos, "S:", 2) == 0));
    const char* semi = static_cast<const char*>(memchr(text + keyEnd, ';', length - keyEnd));
    size_t end = semi ? size_t(semi - text) : length;
    if (wanted) {
      value = text + keyEnd;
      valueLength = end - keyEnd;
    }
    if (!semi) break;
    pos = end + 1;
  }
  if (!value) return -1;
  DeviceStatusRecord record;
  if (!ParseDeviceStatusField(value, valueLength, record)) return -1;
  return ClassifyCartridges(record);
}

int CartridgeStatus::GetInstalledCartridgeCombination(HANDLE printer) {
  ClearFlags();
  if (!printer) return -1;
  DWORD type = 0, needed = 0;
  DWORD rc = GetPrinterDataW(printer, u"JXSTSSTR", &type, nullptr, 0, &needed);
  if (rc != ERROR_MORE_DATA && needed == 0) return -1;
  if (needed == 0) return -1;
  std::vector<BYTE> data(needed);
  if (GetPrinterDataW(printer, u"JXSTSSTR", &type, data.data(), needed, &needed) != ERROR_SUCCESS) return -1;
  return CombinationFromDeviceId(data.data(), needed < data.size() ? needed : data.size());
}
