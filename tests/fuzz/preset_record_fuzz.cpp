// A stored quick set (a preset pool value): parsed within the value's bytes,
// written again as the pool stores it, and the written record parsed back to
// the same node; writing that node again gives the same bytes.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ui/shortcuts/preset_record.h"

namespace {

// The settings a record of an older driver takes its missing tail from.
const PresetNode& Reference() {
  static PresetNode* node = [] {
    PresetNode* n = NewPresetNodeZeroed();
    n->InitHeader();
    std::memset(n->Settings(), 0xA5, kPresetSettingsSize);
    n->SetName(u"Reference");
    return n;
  }();
  return *node;
}

bool SameFeatures(const PresetFeature* a, const PresetFeature* b) {
  for (; a && b; a = a->next, b = b->next)
    if (std::u16string_view(a->feature) != b->feature || std::u16string_view(a->option) != b->option) return false;
  return !a && !b;
}

PresetParseContext Context(uint8_t selector) {
  PresetParseContext context;
  // Installation still running, finished, or not known: each takes its own
  // name layouts.
  context.installationComplete = long(selector % 3) - 1;
  if (selector & 4) context.reference = &Reference();
  context.isFactoryDefaultsName = [](const char16_t* name) { return std::u16string_view(name) == u"Factory Defaults"; };
  return context;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exactly the value's bytes on the heap, so a read past them shows. The
  // version field, which the reader takes as it comes, picks how the engine
  // reads the value.
  const uint8_t selector = size > 4 ? data[4] : 0;
  std::vector<BYTE> value(data, data + size);
  const PresetParseContext context = Context(selector);
  PresetNode* node = NewPresetNodeZeroed();
  if (!ParsePreset(value.empty() ? nullptr : value.data(), DWORD(value.size()), node, context)) {
    if (node->features) std::abort();  // a refused value leaves no entries
    FreePresetNode(node);
    return 0;
  }
  BYTE* written = nullptr;
  DWORD length = 0;
  if (!SerializePreset(&written, &length, node) || length != node->RecordSize()) std::abort();
  PresetNode* back = NewPresetNodeZeroed();
  if (!ParsePreset(written, length, back, context)) std::abort();
  // The written record keeps everything but the PIN, which it never stores.
  BYTE expected[kPresetFixedSize];
  std::memcpy(expected, node->record, kPresetFixedSize);
  const int32_t noPin = kPresetNoPin;
  std::memcpy(expected + kPresetPinOffset, &noPin, sizeof noPin);
  if (std::memcmp(expected, back->record, kPresetFixedSize) != 0 || !SameFeatures(node->features, back->features))
    std::abort();
  BYTE* again = nullptr;
  DWORD againLength = 0;
  if (!SerializePreset(&again, &againLength, back) || againLength != length ||
      std::memcmp(again, written, length) != 0)
    std::abort();
  delete[] again;
  delete[] written;
  FreePresetNode(back);
  FreePresetNode(node);
  return 0;
}
