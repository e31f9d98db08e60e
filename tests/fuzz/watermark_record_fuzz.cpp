// A watermark pool value as a queue's printer data may hold it: read within
// the value's bytes, written again, and the written record read back to the
// same entry and written to the same bytes.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ui/preview/watermark_pool.h"

namespace {

bool SameRecord(const BYTE* a, const BYTE* b) { return std::memcmp(a, b, kWatermarkRecordSize) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exactly the value's bytes on the heap, so a read past them shows.
  std::vector<BYTE> value(data, data + size);
  WatermarkListEntry entry;
  const bool read = DeserializeWatermark(value.empty() ? nullptr : value.data(), DWORD(value.size()), &entry);
  if (read == value.empty()) std::abort();  // only a missing record is refused
  if (entry.name.size() > 255 || entry.text.size() > 255 || entry.fontName.size() > 255 ||
      entry.formatText.size() > 255 || entry.imagePath.size() > 255)
    std::abort();
  BYTE* first = nullptr;
  if (!SerializeWatermark(&first, &entry)) std::abort();
  WatermarkListEntry back;
  if (!DeserializeWatermark(first, kWatermarkRecordSize, &back)) std::abort();
  BYTE* second = nullptr;
  if (!SerializeWatermark(&second, &back)) std::abort();
  // A written record reads back whole: the same texts, and written again
  // the same bytes.
  if (back.name != entry.name || back.text != entry.text || back.fontName != entry.fontName ||
      back.formatText != entry.formatText || back.imagePath != entry.imagePath || !SameRecord(first, second))
    std::abort();
  delete[] first;
  delete[] second;
  return 0;
}
