#include "settings/coreui/capability_tables.h"

const CapabilityTableLayout kTrayTableLayout{52, 24, true, u"JXTrayCount", u"JXTRAYINFOREGDATA"};
const CapabilityTableLayout kMediaTypeTableLayout{132, 64, false, u"JXMediaCount", u"JXMEDIAINFOREGDATA"};
const CapabilityTableLayout kMediaSizeTableLayout{132, 64, true, u"JXMediaSizeCount", u"JXMEDIAINSIZEFOREGDATA"};

std::vector<BYTE> EncodeCapabilityTable(const CapabilityTableLayout& layout,
                                        const std::vector<CapabilityTableRecord>& records) {
  std::vector<BYTE> value((records.size() + 1) * layout.recordBytes, 0);
  const size_t maxChars = MaxStoredNameChars(layout);
  size_t at = 0;
  for (const CapabilityTableRecord& record : records) {
    const size_t n = record.name.size() < maxChars ? record.name.size() : maxChars;
    for (size_t i = 0; i < n; ++i) {
      value[at++] = BYTE(record.name[i] & 0xFF);
      value[at++] = BYTE(record.name[i] >> 8);
    }
    at += 3;  // the zero bytes are already there
    const DWORD id = layout.wordId ? (record.id & 0xFFFF) : record.id;
    for (int b = 0; b < 4; ++b) value[at++] = BYTE(id >> (8 * b));
  }
  return value;
}

bool DecodeCapabilityTable(const CapabilityTableLayout& layout, const BYTE* data, size_t size, DWORD count,
                           std::vector<CapabilityTableRecord>* records) {
  if (!records) return false;
  records->clear();
  if (count > 0 && !data) return false;
  size_t at = 0;
  std::vector<CapabilityTableRecord> read;
  for (DWORD r = 0; r < count; ++r) {
    CapabilityTableRecord record;
    for (;;) {
      if (at + 2 > size) return false;
      const char16_t c = char16_t(data[at] | (data[at + 1] << 8));
      at += 2;
      if (c == 0) break;
      if (record.name.size() < layout.fieldChars - 1) record.name.push_back(c);
    }
    at += 1;  // the third zero byte
    if (at + 4 > size) return false;
    record.id = DWORD(data[at]) | DWORD(data[at + 1]) << 8 | DWORD(data[at + 2]) << 16 | DWORD(data[at + 3]) << 24;
    if (layout.wordId) record.id &= 0xFFFF;
    at += 4;
    read.push_back(std::move(record));
  }
  *records = std::move(read);
  return true;
}
