// The shortcut blob codec and its pools.
#include "ui/shortcuts/shortcut_blob.h"

#include <cstring>
#include <new>
#include <string_view>

#include "bidi/printer_handle_utils.h"
#include "foundation/byte_codec.h"
#include "foundation/user_printer_settings.h"
#include "platform/text.h"
#include "ui/core/base/jx_utility.h"
#include "ui/core/base/user_storage.h"
#include "win32/registry.h"
#include "win32/spooler.h"

using std::u16string;

namespace {

// Each text is budgeted at 512 bytes (1036 = two names and three integers,
// 520 = a feature name and two integers, 1024 = two option texts). A text of
// 255 units encodes in 513 bytes, so a field takes its budget or what it
// writes, whichever is more; texts of up to 254 units keep the stored size
// that readers of older blobs know.
constexpr uint64_t kTextBudget = 512;
constexpr uint64_t kIntegerBytes = 4;
constexpr int32_t kMaxOptions = 1 << 16;
constexpr size_t kMaxTextUnits = 255;  // what the string field writer keeps of a text

uint64_t TextField(const char16_t* text) {
  size_t n = 0;
  while (text && n < kMaxTextUnits && text[n]) ++n;
  const uint64_t written = 2 * uint64_t(n) + 3;
  return written > kTextBudget ? written : kTextBudget;
}

void FreeTexts(char16_t**& texts, int32_t count) {
  if (!texts) return;
  for (int32_t i = 0; i < count; ++i) {
    delete[] texts[i];
    texts[i] = nullptr;
  }
  delete[] texts;
  texts = nullptr;
}

char16_t** NewTexts(int32_t count) {
  auto** texts = new (std::nothrow) char16_t*[size_t(count)]();
  if (!texts) return nullptr;
  for (int32_t i = 0; i < count; ++i) {
    texts[i] = new (std::nothrow) char16_t[256]();
    if (!texts[i]) {
      FreeTexts(texts, count);
      return nullptr;
    }
  }
  return texts;
}

void CopyName(char16_t* field, const char16_t* text) {
  std::memset(field, 0, 256 * sizeof(char16_t));
  for (int i = 0; i < 255 && text && text[i]; ++i) field[i] = text[i];
}

// An absent text still takes its field, so later fields stay in place.
void WriteText(BYTE** cursor, const char16_t* text) { WriteWideStringToBuffer(cursor, text ? text : u""); }

HKEY OpenRestrictedPool(HANDLE printer, const char16_t* poolKey, bool create) {
  return OpenRestrictedUserKey(printer, poolKey, create);
}

bool ReadValue(HKEY key, const char16_t* name, std::vector<BYTE>& data) {
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || size == 0) return false;
  data.assign(size, 0);
  if (RegQueryValueExW(key, name, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) return false;
  data.resize(size);
  return true;
}

bool FindIn(const std::vector<StoredPoolValue>& pool, const char16_t* name, const StoredPoolValue** found) {
  for (const StoredPoolValue& value : pool)
    if (platform::EqualsNoCase(value.name, name)) {
      *found = &value;
      return true;
    }
  return false;
}

}  // namespace

// ---- records ----

void FreeShortcutFeature(ShortcutFeatureRecord* feature) {
  if (!feature) return;
  FreeTexts(feature->optionKeywords, feature->optionCount);
  FreeTexts(feature->optionTexts, feature->optionCount);
  delete feature;
}

void FreeShortcutFeatures(ShortcutRecord* record) {
  if (!record || record->featureCount <= 0 || !record->features) return;
  for (int32_t f = 0; f < record->featureCount; ++f) {
    FreeShortcutFeature(record->features[f]);
    record->features[f] = nullptr;
  }
  delete[] record->features;
  record->features = nullptr;
}

void ClearShortcutRecord(ShortcutRecord* record) {
  if (!record) return;
  FreeShortcutFeatures(record);
  std::memset(record->name, 0, sizeof record->name);
  record->featureCount = 0;
}

void FreeShortcutRecordList(ShortcutRecordNode* node) {
  if (!node) return;
  if (node->record) {
    FreeShortcutFeatures(node->record);
    delete node->record;
    node->record = nullptr;
  }
  if (node->next) {
    FreeShortcutRecordList(node->next);
    delete node->next;
    node->next = nullptr;
  }
}

ShortcutFeatureRecord* NewShortcutFeature(const char16_t* name, int32_t controlKind, int32_t optionCount) {
  if (optionCount < 0 || optionCount > kMaxOptions) return nullptr;
  auto* feature = new (std::nothrow) ShortcutFeatureRecord();
  if (!feature) return nullptr;
  CopyName(feature->name, name);
  feature->controlKind = controlKind;
  if (optionCount > 0) {
    feature->optionKeywords = NewTexts(optionCount);
    feature->optionTexts = NewTexts(optionCount);
    if (!feature->optionKeywords || !feature->optionTexts) {
      FreeTexts(feature->optionKeywords, optionCount);
      FreeTexts(feature->optionTexts, optionCount);
      delete feature;
      return nullptr;
    }
  }
  feature->optionCount = optionCount;
  return feature;
}

bool AppendShortcutFeature(ShortcutRecord* record, ShortcutFeatureRecord* feature) {
  if (!record || !feature || record->featureCount < 0) return false;
  const int32_t count = record->features ? record->featureCount : 0;
  auto** grown = new (std::nothrow) ShortcutFeatureRecord*[size_t(count) + 1]();
  if (!grown) return false;
  for (int32_t i = 0; i < count; ++i) grown[i] = record->features[i];
  grown[count] = feature;
  delete[] record->features;
  record->features = grown;
  record->featureCount = count + 1;
  return true;
}

DWORD SerializeShortcut(BYTE** out, const ShortcutRecord& record) {
  if (!out) return 0;
  *out = nullptr;
  if (record.featureCount < 0 || (record.featureCount > 0 && !record.features)) return 0;
  uint64_t size = TextField(record.name) + TextField(record.baseName) + 3 * kIntegerBytes;
  for (int32_t f = 0; f < record.featureCount; ++f) {
    const ShortcutFeatureRecord* feature = record.features[f];
    const int32_t options = feature ? feature->optionCount : 0;
    if (options < 0 || options > kMaxOptions) return 0;
    size += TextField(feature ? feature->name : nullptr) + 2 * kIntegerBytes;
    for (int32_t o = 0; o < options; ++o) {
      size += TextField(feature->optionKeywords ? feature->optionKeywords[o] : nullptr);
      size += TextField(feature->optionTexts ? feature->optionTexts[o] : nullptr);
    }
    if (size > 0x7FFFFFFF) return 0;
  }
  BYTE* buffer = new (std::nothrow) BYTE[size]();
  if (!buffer) return 0;
  BYTE* cursor = buffer;
  WriteText(&cursor, record.name);
  WriteText(&cursor, record.baseName);
  WriteDwordToBuffer(&cursor, DWORD(record.featureCount));
  WriteDwordToBuffer(&cursor, record.reserved);
  WriteDwordToBuffer(&cursor, record.bitmapId);
  for (int32_t f = 0; f < record.featureCount; ++f) {
    const ShortcutFeatureRecord* feature = record.features[f];
    WriteText(&cursor, feature ? feature->name : nullptr);
    WriteDwordToBuffer(&cursor, feature ? DWORD(feature->controlKind) : DWORD(kClearedControlKind));
    const int32_t options = feature ? feature->optionCount : 0;
    WriteDwordToBuffer(&cursor, DWORD(options));
    for (int32_t o = 0; o < options; ++o) {
      WriteText(&cursor, feature->optionKeywords ? feature->optionKeywords[o] : nullptr);
      WriteText(&cursor, feature->optionTexts ? feature->optionTexts[o] : nullptr);
    }
  }
  *out = buffer;
  return DWORD(size);
}

bool ParseShortcut(const BYTE* data, DWORD size, ShortcutRecord* record) {
  if (!data || !record) return false;
  const BYTE* cursor = data;
  const BYTE* end = data + size;
  DWORD count = 0, reserved = 0, bitmap = 0;
  if (!ReadWideStringFromBufferBounded(&cursor, end, record->name) ||
      !ReadWideStringFromBufferBounded(&cursor, end, record->baseName) ||
      !ReadDwordFromBufferBounded(&cursor, end, &count) || !ReadDwordFromBufferBounded(&cursor, end, &reserved) ||
      !ReadDwordFromBufferBounded(&cursor, end, &bitmap))
    return false;
  // Each feature takes at least 11 bytes: a count the value cannot hold is
  // refused before anything is allocated for it.
  if (count > DWORD(end - cursor) / 11) return false;
  record->reserved = reserved;
  record->bitmapId = bitmap;
  record->featureCount = 0;
  record->features = nullptr;
  if (count == 0) return true;
  record->features = new (std::nothrow) ShortcutFeatureRecord*[count]();
  if (!record->features) return false;
  record->featureCount = int32_t(count);
  bool ok = true;
  for (DWORD f = 0; ok && f < count; ++f) {
    char16_t name[256] = {};
    DWORD kind = 0, options = 0;
    ok = ReadWideStringFromBufferBounded(&cursor, end, name) && ReadDwordFromBufferBounded(&cursor, end, &kind) &&
         ReadDwordFromBufferBounded(&cursor, end, &options) && options <= DWORD(end - cursor) / 6;
    if (!ok) break;
    ShortcutFeatureRecord* feature = NewShortcutFeature(name, int32_t(kind), int32_t(options));
    if (!feature) {
      ok = false;
      break;
    }
    record->features[f] = feature;
    for (DWORD o = 0; ok && o < options; ++o)
      ok = ReadWideStringFromBufferBounded(&cursor, end, feature->optionKeywords[o]) &&
           ReadWideStringFromBufferBounded(&cursor, end, feature->optionTexts[o]);
  }
  if (!ok) {
    FreeShortcutFeatures(record);
    record->featureCount = 0;
    return false;
  }
  return true;
}

// ---- pools ----

HKEY OpenRestrictedUserKey(HANDLE printer, const char16_t* subKey, bool create) {
  u16string guid;
  if (!printer || !ReadRestrictedUserGuid(printer, guid) || !IsRestrictedUserGuidText(guid)) return nullptr;
  u16string path = u16string(kVendorRegistryRoot) + u"\\" + guid;
  HKEY base = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &base) != ERROR_SUCCESS) {
    if (!create || RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &base,
                                   nullptr) != ERROR_SUCCESS)
      return nullptr;
  }
  if (!subKey) return base;
  HKEY key = nullptr;
  LSTATUS rc = create ? RegCreateKeyExW(base, subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)
                      : RegOpenKeyExW(base, subKey, 0, KEY_ALL_ACCESS, &key);
  RegCloseKey(base);
  return rc == ERROR_SUCCESS ? key : nullptr;
}

bool WriteShortcutToPool(HANDLE printer, bool restricted, const ShortcutRecord& record) {
  if (!printer || !record.name[0]) return false;
  BYTE* buffer = nullptr;
  const DWORD size = SerializeShortcut(&buffer, record);
  if (!buffer) return false;
  HANDLE handle = ReopenPrinterWithAccess(printer, restricted ? PRINTER_ACCESS_USE : PRINTER_ALL_ACCESS);
  bool written = false;
  if (handle) {
    written = CJXUtility::WritePrinterSetting(handle, restricted, kCustomShortcutPoolKey, record.name, buffer, size,
                                              REG_BINARY);
    ClosePrinter(handle);
  }
  delete[] buffer;
  return written;
}

void DeleteShortcutFromPool(HANDLE printer, bool restricted, const char16_t* name) {
  if (!printer || !name) return;
  if (restricted) {
    // Only an existing per-user store is touched.
    HKEY base = OpenRestrictedUserKey(printer, nullptr, false);
    if (!base) return;
    HKEY pool = nullptr;
    if (RegCreateKeyExW(base, kCustomShortcutPoolKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &pool, nullptr) ==
        ERROR_SUCCESS) {
      DeleteRegistryValue(pool, name);
      RegCloseKey(pool);
    }
    RegCloseKey(base);
    return;
  }
  const DWORD rc = DeletePrinterDataExValue(printer, kCustomShortcutPoolKey, name);
  if (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND) return;
  HANDLE full = ReopenPrinterWithAccess(printer, PRINTER_ALL_ACCESS);
  if (!full) return;
  DeletePrinterDataExValue(full, kCustomShortcutPoolKey, name);
  ClosePrinter(full);
}

bool IsInUserShortcutPool(HANDLE printer, const char16_t* name) {
  if (!name) return false;
  HKEY pool = OpenRestrictedPool(printer, kCustomShortcutPoolKey, false);
  if (!pool) return false;
  std::vector<BYTE> data;
  const bool found = ReadValue(pool, name, data);
  RegCloseKey(pool);
  return found;
}

std::vector<StoredPoolValue> EnumPrinterPool(HANDLE printer, const char16_t* poolKey) {
  std::vector<StoredPoolValue> out;
  if (!printer || !poolKey) return out;
  DWORD needed = 0, count = 0;
  DWORD rc = EnumPrinterDataExW(printer, poolKey, nullptr, 0, &needed, &count);
  if ((rc != ERROR_MORE_DATA && rc != ERROR_SUCCESS) || needed == 0) return out;
  std::vector<BYTE> buffer(needed);
  if (EnumPrinterDataExW(printer, poolKey, buffer.data(), needed, &needed, &count) != ERROR_SUCCESS) return out;
  const auto* values = reinterpret_cast<const PRINTER_ENUM_VALUESW*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    StoredPoolValue value;
    if (values[i].pValueName) value.name = values[i].pValueName;
    if (values[i].pData) value.data.assign(values[i].pData, values[i].pData + values[i].cbData);
    out.push_back(std::move(value));
  }
  return out;
}

std::vector<StoredPoolValue> EnumUserPool(HANDLE printer, const char16_t* poolKey) {
  std::vector<StoredPoolValue> out;
  HKEY pool = OpenRestrictedPool(printer, poolKey, false);
  if (!pool) return out;
  for (DWORD index = 0;; ++index) {
    char16_t name[256] = {};
    DWORD nameUnits = 256, type = 0, size = 0;
    LSTATUS rc = RegEnumValueW(pool, index, name, &nameUnits, nullptr, &type, nullptr, &size);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) continue;
    StoredPoolValue value;
    value.name = name;
    value.perUser = true;
    if (!ReadValue(pool, name, value.data)) continue;
    out.push_back(std::move(value));
  }
  RegCloseKey(pool);
  return out;
}

bool IsInPrinterCustomPool(HANDLE printer, const char16_t* name) {
  const StoredPoolValue* found = nullptr;
  return name && FindIn(EnumPrinterPool(printer, kCustomShortcutPoolKey), name, &found);
}

int CountShortcutPool(HANDLE printer, const char16_t* poolKey) {
  // The values are read, not only sized: a size query reports no count.
  return int(EnumPrinterPool(printer, poolKey).size());
}

bool IsAdminShortcut(HANDLE printer, const char16_t* name) {
  const StoredPoolValue* found = nullptr;
  return name && FindIn(EnumPrinterPool(printer, kAdminShortcutPoolKey), name, &found);
}

bool ReadShortcut(HANDLE printer, bool restricted, ShortcutRecord* record) {
  if (!printer || !record || !record->name[0]) return false;
  const u16string wanted(record->name);
  const StoredPoolValue* found = nullptr;
  const std::vector<StoredPoolValue> admin = EnumPrinterPool(printer, kAdminShortcutPoolKey);
  std::vector<StoredPoolValue> user;
  if (!FindIn(admin, wanted.c_str(), &found)) {
    if (restricted) user = EnumUserPool(printer, kCustomShortcutPoolKey);
    if (!FindIn(user, wanted.c_str(), &found)) {
      user = EnumPrinterPool(printer, kCustomShortcutPoolKey);
      if (!FindIn(user, wanted.c_str(), &found)) return false;
    }
  }
  if (!ParseShortcut(found->data.data(), DWORD(found->data.size()), record)) {
    CopyName(record->name, wanted.c_str());
    return false;
  }
  return true;
}
