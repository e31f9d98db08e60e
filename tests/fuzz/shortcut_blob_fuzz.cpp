// A stored printing shortcut as a pool value holds it: decoded within the
// value's bytes, then written again as the pool rebuild re-stores it, and the
// written blob read back to the same record.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ui/shortcuts/shortcut_blob.h"

namespace {

bool SameText(const char16_t* a, const char16_t* b) {
  return std::memcmp(a, b, 256 * sizeof(char16_t)) == 0;
}

bool SameRecord(const ShortcutRecord& a, const ShortcutRecord& b) {
  if (!SameText(a.name, b.name) || !SameText(a.baseName, b.baseName) || a.featureCount != b.featureCount ||
      a.reserved != b.reserved || a.bitmapId != b.bitmapId)
    return false;
  for (int32_t f = 0; f < a.featureCount; ++f) {
    const ShortcutFeatureRecord* x = a.features[f];
    const ShortcutFeatureRecord* y = b.features[f];
    if (!SameText(x->name, y->name) || x->controlKind != y->controlKind || x->optionCount != y->optionCount)
      return false;
    for (int32_t o = 0; o < x->optionCount; ++o)
      if (!SameText(x->optionKeywords[o], y->optionKeywords[o]) || !SameText(x->optionTexts[o], y->optionTexts[o]))
        return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exactly the value's bytes on the heap, so a read past them shows.
  std::vector<BYTE> value(data, data + size);
  ShortcutRecord record{};
  if (!ParseShortcut(value.empty() ? nullptr : value.data(), DWORD(value.size()), &record)) {
    if (record.features || record.featureCount != 0) std::abort();  // a refused value leaves no features
    return 0;
  }
  BYTE* written = nullptr;
  const DWORD length = SerializeShortcut(&written, record);
  if (written) {
    ShortcutRecord back{};
    // Integers are kept whole by the reader and the writer alike.
    if (!ParseShortcut(written, length, &back) || !SameRecord(record, back)) std::abort();
    FreeShortcutFeatures(&back);
    delete[] written;
  }
  FreeShortcutFeatures(&record);
  return 0;
}
