// The preset record codec, its node and feature list, and the settings map.
#include "ui/shortcuts/preset_record.h"

#include <cstring>
#include <new>
#include <string_view>

#include "foundation/byte_codec.h"
#include "platform/text.h"
#include "settings/devmode/private_devmode.h"

using std::u16string;

namespace {

constexpr size_t kKeywordUnits = 255;

char16_t* CopyKeyword(const char16_t* text) {
  size_t n = 0;
  while (n < kKeywordUnits && text[n]) ++n;
  char16_t* copy = new (std::nothrow) char16_t[n + 1]();
  if (copy) std::memcpy(copy, text, n * sizeof(char16_t));
  return copy;
}

}  // namespace

// ---- node ----

DWORD PresetNode::RecordSize() const { return DwordAt(record); }
void PresetNode::SetRecordSize(DWORD size) { JXBlock(record, sizeof record).SetU32(0, size); }
DWORD PresetNode::FeatureCount() const { return DwordAt(record + kPresetFeatureCountOffset); }
void PresetNode::SetFeatureCount(DWORD count) {
  JXBlock(record, sizeof record).SetU32(kPresetFeatureCountOffset, count);
}
u16string PresetNode::Name() const {
  return JXConstBlock(record, sizeof record).Text(kPresetNameOffset, kPresetNameCapacity);
}
void PresetNode::SetName(const char16_t* name) {
  JXBlock(record, sizeof record).SetText(kPresetNameOffset, kPresetNameCapacity, name ? name : u"");
}
void PresetNode::InitHeader() {
  JXBlock block(record, sizeof record);
  block.SetU32(4, kPresetRecordVersion);
  block.SetU32(8, kPresetNameCapacity);
  block.SetU32(kPresetSettingsSizeOffset, kPresetSettingsSize);
}

PresetNode* NewPresetNodeZeroed() { return new (std::nothrow) PresetNode(); }

void FreePresetNode(PresetNode* node) {
  if (!node) return;
  FreePresetFeatureList(&node->features);
  delete node;
}

// ---- feature list ----

bool AppendPresetFeature(PresetFeature** list, const char16_t* feature, const char16_t* option) {
  if (!list || !feature || !option) return false;
  auto* entry = new (std::nothrow) PresetFeature{CopyKeyword(feature), CopyKeyword(option), nullptr};
  if (!entry) return false;
  if (!entry->feature || !entry->option) {
    delete[] entry->feature;
    delete[] entry->option;
    delete entry;
    return false;
  }
  PresetFeature** tail = list;
  while (*tail) tail = &(*tail)->next;
  *tail = entry;
  return true;
}

void FreePresetFeatureList(PresetFeature** list) {
  if (!list) return;
  PresetFeature* entry = *list;
  while (entry) {
    PresetFeature* next = entry->next;
    delete[] entry->feature;
    delete[] entry->option;
    delete entry;
    entry = next;
  }
  *list = nullptr;
}

int CountPresetFeatures(const PresetFeature* list) {
  int n = 0;
  for (; list; list = list->next) ++n;
  return n;
}

const char16_t* FindPresetFeatureOption(const PresetFeature* list, const char16_t* feature) {
  if (!feature) return nullptr;
  for (; list; list = list->next)
    if (platform::EqualsNoCase(std::u16string_view(list->feature), std::u16string_view(feature))) return list->option;
  return nullptr;
}

bool BuildFeatureArrays(const PresetFeature* list, char16_t*** names, char16_t*** options, int count,
                        size_t* totalBytes) {
  if (!names || !options || !totalBytes || count < 0) return false;
  *names = nullptr;
  *options = nullptr;
  *totalBytes = 0;
  if (count == 0) return true;
  *names = new (std::nothrow) char16_t*[size_t(count)]();
  *options = new (std::nothrow) char16_t*[size_t(count)]();
  bool ok = *names && *options;
  const PresetFeature* entry = list;
  for (int i = 0; ok && i < count; ++i, entry = entry->next) {
    if (!entry) {
      ok = false;
      break;
    }
    (*names)[i] = CopyKeyword(entry->feature);
    (*options)[i] = CopyKeyword(entry->option);
    ok = (*names)[i] && (*options)[i];
    if (ok)
      *totalBytes += (std::char_traits<char16_t>::length((*names)[i]) + 1) * 2 +
                     (std::char_traits<char16_t>::length((*options)[i]) + 1) * 2;
  }
  if (!ok) {
    for (int i = 0; i < count; ++i) {
      if (*names) delete[] (*names)[i];
      if (*options) delete[] (*options)[i];
    }
    delete[] *names;
    delete[] *options;
    *names = nullptr;
    *options = nullptr;
    *totalBytes = 0;
  }
  return ok;
}

// ---- record codec ----

bool SerializePreset(BYTE** out, DWORD* size, PresetNode* node) {
  if (!out || !size || !node) return false;
  *out = nullptr;
  *size = 0;
  // The entries written are the list's; the count field follows them.
  const int count = CountPresetFeatures(node->features);
  char16_t** names = nullptr;
  char16_t** options = nullptr;
  size_t total = 0;
  if (!BuildFeatureArrays(node->features, &names, &options, count, &total)) return false;
  const size_t recordSize = total + 4 * size_t(count) + kPresetEmptyRecordSize;
  node->SetFeatureCount(DWORD(count));
  node->SetRecordSize(DWORD(recordSize));
  BYTE* buffer = new (std::nothrow) BYTE[recordSize]();
  if (buffer) {
    std::memcpy(buffer, node->record, kPresetFixedSize);
    // A private job's PIN stays with its job: quick sets are readable by
    // every user of the queue.
    JXBlock(buffer, recordSize).SetI32(kPresetPinOffset, kPresetNoPin);
    BYTE* cursor = buffer + kPresetFixedSize;
    for (int i = 0; i < count; ++i) {
      WriteWideStringToBuffer(&cursor, names[i]);
      *cursor++ = '.';
      WriteWideStringToBuffer(&cursor, options[i]);
      *cursor++ = '^';
    }
  }
  for (int i = 0; i < count; ++i) {
    delete[] names[i];
    delete[] options[i];
  }
  delete[] names;
  delete[] options;
  if (!buffer) return false;
  *out = buffer;
  *size = DWORD(recordSize);
  return true;
}

bool ParsePreset(const BYTE* data, DWORD size, PresetNode* node, const PresetParseContext& context) {
  if (!data || !node || size < 12) return false;
  const BYTE* end = data + size;
  const DWORD recordSize = DwordAt(data);
  if (recordSize != size) return false;
  const DWORD nameCapacity = DwordAt(data + 8);
  if (nameCapacity > kPresetNameCapacity) return false;
  // Records of the older name layout are taken only while the installation
  // is still in progress.
  if (context.installationComplete == 0 && nameCapacity < kPresetNameCapacity) return false;
  const size_t settingsSizeAt = kPresetNameOffset + 2 * size_t(nameCapacity);
  if (settingsSizeAt + 4 > size) return false;
  const DWORD storedSettings = DwordAt(data + settingsSizeAt);
  const size_t settingsAt = settingsSizeAt + 4;
  if (storedSettings > size - settingsAt) return false;

  JXBlock record(node->record, sizeof node->record);
  record.SetU32(0, recordSize);
  record.SetU32(4, kPresetRecordVersion);
  // The node always holds the current layout, so a node written back is read
  // back the same way.
  record.SetU32(8, kPresetNameCapacity);
  char16_t name[kPresetNameCapacity] = {};
  for (DWORD i = 0; i + 1 < kPresetNameCapacity && i < nameCapacity; ++i) {
    name[i] = char16_t(data[kPresetNameOffset + 2 * i] | (data[kPresetNameOffset + 2 * i + 1] << 8));
    if (!name[i]) break;
  }
  node->SetName(name);
  BYTE* settings = node->Settings();
  if (storedSettings < kPresetSettingsSize) {
    if (context.reference && context.reference != node)
      std::memcpy(settings, context.reference->Settings(), kPresetSettingsSize);
    const bool factory = context.isFactoryDefaultsName && context.isFactoryDefaultsName(name);
    if (!factory || !context.reference || context.reference == node)
      std::memcpy(settings, data + settingsAt, storedSettings);
  } else {
    std::memcpy(settings, data + settingsAt, kPresetSettingsSize);
  }
  record.SetU32(kPresetSettingsSizeOffset, kPresetSettingsSize);

  const BYTE* cursor = data + settingsAt + storedSettings;
  DWORD count = 0;
  if (!ReadDwordFromBufferBounded(&cursor, end, &count)) return false;
  // An entry takes at least eight bytes.
  if (count > DWORD(end - cursor) / 8) return false;
  PresetFeature* list = nullptr;
  for (DWORD i = 0; i < count; ++i) {
    char16_t feature[256] = {};
    char16_t option[256] = {};
    if (!ReadWideStringFromBufferBounded(&cursor, end, feature) || cursor >= end) {
      FreePresetFeatureList(&list);
      return false;
    }
    const BYTE separator = *cursor++;
    if (!ReadWideStringFromBufferBounded(&cursor, end, option) || cursor >= end) {
      FreePresetFeatureList(&list);
      return false;
    }
    ++cursor;  // "^"
    if (separator != '.') continue;
    if (context.addFeature)
      context.addFeature(&list, feature, option);
    else
      AppendPresetFeature(&list, feature, option);
  }
  FreePresetFeatureList(&node->features);
  node->features = list;
  node->SetFeatureCount(DWORD(CountPresetFeatures(list)));
  return true;
}

int PoolIndexFromValueName(const char16_t* valueName) {
  if (!valueName) return 0;
  size_t i = 0;
  while (i < 255 && valueName[i] && valueName[i] != u':') ++i;
  if (i >= 255 || valueName[i] != u':') return 0;
  ++i;
  long long value = 0;
  bool negative = false;
  if (valueName[i] == u'-' || valueName[i] == u'+') negative = valueName[i++] == u'-';
  for (; i < 255 && valueName[i] >= u'0' && valueName[i] <= u'9'; ++i) {
    value = value * 10 + (valueName[i] - u'0');
    if (value > 0x7FFFFFFF) return 0;
  }
  return int(negative ? -value : value);
}

u16string PresetPoolValueName(int index) {
  return u16string(kPresetPoolValuePrefix) + platform::FromUtf8(std::to_string(index));
}

// ---- settings map ----

const std::vector<PresetSettingsRow>& PresetSettingsMap() {
  static const std::vector<PresetSettingsRow> rows = [] {
    std::vector<PresetSettingsRow> r;
    auto add = [&](uint32_t rec, uint32_t block, uint32_t width, bool text = false) {
      r.push_back({rec, block, width, text});
    };
    // count fields of `width` bytes side by side
    auto run = [&](uint32_t rec, uint32_t block, uint32_t count, uint32_t width = 4) {
      for (uint32_t i = 0; i < count; ++i) add(rec + i * width, block + i * width, width);
    };
    add(0x0B4, 0x032, 2);  // duplex
    add(0x0B6, 0x030, 2);  // orientation
    add(0x0B8, 0x034, 2);
    add(0x0BC, 0x1070, 4);  // different first page
    run(0x0C0, 0x1074, 2);  // first page: source, media
    add(0x0C8, 0x107C, 4);  // back cover
    add(0x0CC, 0x1080, 4);
    run(0x0D0, 0x108C, 2);  // back cover: source, media
    run(0x0D8, 0x1094, 2);  // other pages: source, media
    run(0x0E0, 0xB8C, 10);  // layout: borders, order, rotated, ..., flip up
    run(0x10C, 0x16D4, 4);  // separator pages
    add(0x47C, 0x0F8, 512, true);  // watermark name
    run(0x67C, 0xB50, 4);          // scaling
    add(0x68C, 0xB68, 4);          // first page only
    add(0x690, 0xB70, 4);
    run(0x698, 0xBD4, 2);  // job authentication, PIN
    add(0x6A0, 0xBDC, 514, true);
    add(0x8A2, 0xDDE, 510, true);
    run(0xAA4, 0xFE0, 1);
    run(0xAA8, 0x1030, 3);
    add(0xAB8, 0x1044, 4);
    add(0xABC, 0x080, 4);
    add(0xAC0, 0x0B8, 4);
    add(0xAC4, 0x0C0, 4);
    run(0xAC8, 0x0C8, 3);
    run(0xAD4, 0x0D4, 7);
    run(0xAF0, 0x2198, 25);
    run(0xB54, 0x21FC, 2);
    run(0xB5C, 0x2204, 6);
    run(0xB74, 0x221C, 2);
    add(0xB7C, 0x2228, 4);
    // The record gives this text 66 bytes; the settings block holds 32
    // units there, so 31 characters and the terminator travel.
    add(0xB80, 0x1CBC, 64, true);
    run(0xBC4, 0x2AB0, 9);
    for (uint32_t e = 0; e < 30; ++e) {  // page exceptions: text, five fields
      add(0xBF4 + e * 120, 0x2AD4 + e * 120, 100, true);
      run(0xBF4 + e * 120 + 100, 0x2AD4 + e * 120 + 100, 5);
    }
    run(0x1A04, 0x16CC, 2);
    add(0x1A0C, 0x1048, 4);
    add(0x1A10, JXOffset::ColorThemeName, 2 * JXOffset::ColorThemeNameUnits, true);  // colour-matching entry
    add(0x1C10, 0x1058, 4);
    add(0x1C18, 0x0F0, 4);
    add(0x1E1C, 0x2F8, 512, true);
    add(0x201C, 0x4F8, 510, true);
    run(0x221C, 0x6F8, 5);
    add(0x2234, 0x710, 4);
    add(0x223C, 0x718, 4);
    run(0x2240, 0x71C, 2);
    add(0x2248, 0x724, 512, true);
    run(0x2448, 0x924, 2);
    add(0x2450, 0x92C, 512, true);
    run(0x2650, 0xB2C, 6);
    run(0x2668, 0x3B00, 3);
    add(0x2674, 0x3B0C, 18, true);
    run(0x2688, 0x3B20, 5);
    run(0x269C, 0x3B34, 2, 2);
    run(0x26A8, 0x3B40, 2);
    for (uint32_t e = 0; e < 50; ++e) {  // tab entries: two fields, label, one field
      run(0x26B0 + e * 140, 0x3B48 + e * 140, 2);
      add(0x26B0 + e * 140 + 8, 0x3B48 + e * 140 + 8, 100, true);
      add(0x26B0 + e * 140 + 136, 0x3B48 + e * 140 + 136, 4);
    }
    run(0x4208, 0x56A0, 2);
    add(0x4210, 0x56A8, 100, true);
    add(0x4410, 0x58A8, 4);
    run(0x4414, 0xB78, 4);
    add(0x4424, 0x1064, 4);
    add(0x4428, 0xB88, 4);
    add(0x442C, 0x105C, 4);
    return r;
  }();
  return rows;
}
