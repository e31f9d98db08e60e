// Feature persistence, helper-XML presets and the localized names of the
// built-in shortcuts.
#include "ui/shortcuts/shortcut_model.h"

#include <cstring>
#include <new>
#include <string_view>

#include "foundation/jx_common.h"
#include "platform/text.h"

namespace {

size_t Length(const char16_t* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

bool EqualNoCase(const char16_t* a, const char16_t* b) {
  return a && b && platform::EqualsNoCase(std::u16string_view(a), std::u16string_view(b));
}

// Zeroes `length` units, then copies at most length - 1 characters.
bool CopyBounded(const char16_t* text, char16_t* buffer, int length) {
  if (!buffer || length <= 0) return false;
  std::memset(buffer, 0, size_t(length) * sizeof(char16_t));
  if (!text) return false;
  for (int i = 0; i + 1 < length && text[i]; ++i) buffer[i] = text[i];
  return true;
}

void FreeText(char16_t*& text) {
  delete[] text;
  text = nullptr;
}

}  // namespace

bool AssignHeapString(char16_t** member, const char16_t* text) {
  if (!member) return false;
  delete[] *member;
  *member = nullptr;
  if (!text) return false;
  const size_t n = Length(text);
  char16_t* copy = new (std::nothrow) char16_t[n + 1]();
  if (!copy) return false;
  std::memcpy(copy, text, n * sizeof(char16_t));
  *member = copy;
  return true;
}

// ---- feature persistence ----

CJXPersistentFeature::CJXPersistentFeature(const char16_t* keyword) { AssignHeapString(&name, keyword); }
CJXPersistentFeature::~CJXPersistentFeature() { FreeText(name); }

CJXPrintingShortcut::CJXPrintingShortcut(const char16_t* shortcutName) {
  AssignHeapString(&name, shortcutName);
  AssignHeapString(&secondName, shortcutName);
}

CJXPrintingShortcut::~CJXPrintingShortcut() {
  FreeText(name);
  FreeText(secondName);
  for (CJXPersistentFeature* feature : features) delete feature;
  features.clear();
}

bool CJXPrintingShortcut::Matches(const CJXPrintingShortcut& other) const {
  if (!name || !secondName || !other.name || !other.secondName) return false;
  return EqualNoCase(name, other.name) || EqualNoCase(secondName, other.secondName);
}

bool CJXPrintingShortcut::FindFeature(const char16_t* keyword, CJXPersistentFeature** found) const {
  if (!keyword || !found) return false;
  for (CJXPersistentFeature* feature : features)
    if (feature && EqualNoCase(feature->name, keyword)) {
      *found = feature;
      return true;
    }
  return false;
}

CJXFeatureSS::CJXFeatureSS(const char16_t* keyword) { AssignHeapString(&name, keyword); }
CJXFeatureSS::~CJXFeatureSS() {
  FreeText(name);
  FreeText(option);
}

bool CJXFeatureSS::SetOption(const char16_t* text) {
  FreeText(option);
  return AssignHeapString(&option, text);
}

bool CJXFeatureSS::CopyOption(char16_t* buffer) const {
  if (!buffer) return false;
  std::memset(buffer, 0, 255 * sizeof(char16_t));
  if (!option || !option[0]) return false;
  for (int i = 0; i < 255 && option[i]; ++i) buffer[i] = option[i];
  return true;
}

CJXFeaturePersistence::~CJXFeaturePersistence() {
  for (CJXPrintingShortcut* shortcut : shortcuts) delete shortcut;
  for (CJXFeatureSS* value : featureValues) delete value;
  shortcuts.clear();
  featureValues.clear();
}

bool CJXFeaturePersistence::FindShortcut(const char16_t* name, CJXPrintingShortcut** found) const {
  if (!name || !found || shortcuts.empty()) return false;
  CJXPrintingShortcut probe(name);
  for (CJXPrintingShortcut* shortcut : shortcuts)
    if (shortcut && shortcut->Matches(probe)) {
      *found = shortcut;
      return true;
    }
  return false;
}

bool CJXFeaturePersistence::FindFeatureValue(const CJXPersistentFeature* feature, CJXFeatureSS** found) const {
  if (!feature || !feature->name || !found) return false;
  for (CJXFeatureSS* value : featureValues)
    if (value && value->name && EqualNoCase(value->name, feature->name)) {
      *found = value;
      return true;
    }
  return false;
}

bool CJXFeaturePersistence::GetShortcutFeatureOption(const char16_t* shortcutName, const char16_t* keyword,
                                                     char16_t* buffer) const {
  if (!shortcutName || !keyword || !buffer) return false;
  CJXPrintingShortcut* shortcut = nullptr;
  CJXPersistentFeature* feature = nullptr;
  CJXFeatureSS* value = nullptr;
  if (!FindShortcut(shortcutName, &shortcut)) return false;
  if (!shortcut->FindFeature(keyword, &feature)) return false;
  if (!FindFeatureValue(feature, &value)) return false;
  return value->CopyOption(buffer);
}

bool CJXFeaturePersistence::UpdateFeature(const char16_t* keyword, const char16_t* option, int32_t value) {
  if (!keyword || !option) return false;
  for (CJXFeatureSS* entry : featureValues)
    if (entry && EqualNoCase(entry->name, keyword)) {
      // Found counts, even when the copy of the text fails.
      entry->SetOption(option);
      entry->value = value;
      return true;
    }
  return false;
}

// ---- helper-XML presets ----

void FreePresetDefinition(PresetDefinition* preset) {
  if (!preset || preset->featureCount <= 0 || !preset->features) return;
  for (int f = 0; f < preset->featureCount; ++f) {
    DocFeatureRecord* feature = preset->features[f];
    if (!feature) continue;
    if (feature->optionCount >= 1 && feature->optionKeywords) {
      for (int o = 0; o < feature->optionCount; ++o) {
        if (feature->optionKeywords) FreeText(feature->optionKeywords[o]);
        if (feature->optionTexts) FreeText(feature->optionTexts[o]);
        if (feature->optionBitmapIds) {
          delete feature->optionBitmapIds[o];
          feature->optionBitmapIds[o] = nullptr;
        }
        if (feature->optionHidden) {
          delete feature->optionHidden[o];
          feature->optionHidden[o] = nullptr;
        }
      }
      delete[] feature->optionKeywords;
      delete[] feature->optionTexts;
      delete[] feature->optionBitmapIds;
      delete[] feature->optionHidden;
      feature->optionKeywords = nullptr;
      feature->optionTexts = nullptr;
      feature->optionBitmapIds = nullptr;
      feature->optionHidden = nullptr;
    }
    delete feature;
    preset->features[f] = nullptr;
  }
  delete[] preset->features;
  preset->features = nullptr;
}

// ---- localized names ----

CJXLocalizedPSNameEntry::~CJXLocalizedPSNameEntry() {
  FreeText(name);
  FreeText(localizedName);
}

bool CJXLocalizedPSNameEntry::CopyLocalizedName(char16_t* buffer, int length) const {
  CopyBounded(nullptr, buffer, length);
  return localizedName && CopyBounded(localizedName, buffer, length);
}

bool CJXLocalizedPSNameEntry::CopyName(char16_t* buffer, int length) const {
  CopyBounded(nullptr, buffer, length);
  return name && localizedName && CopyBounded(name, buffer, length);
}

CJXLocalizedPSNameMap::~CJXLocalizedPSNameMap() {
  for (CJXLocalizedPSNameEntry* entry : entries) delete entry;
  entries.clear();
}

bool CJXLocalizedPSNameMap::Add(const char16_t* name, int32_t stringId) {
  if (!name || stringId == 0 || !owner) return false;
  char16_t text[255] = {};
  if (LoadStringForUILanguage(owner->resourceModule(), uint32_t(stringId), text, 255) <= 0 || !text[0])
    return false;
  auto* entry = new (std::nothrow) CJXLocalizedPSNameEntry;
  if (!entry) return false;
  if (!AssignHeapString(&entry->name, name) || !AssignHeapString(&entry->localizedName, text)) {
    delete entry;
    return false;
  }
  entry->stringId = stringId;
  entries.push_back(entry);
  return true;
}

bool CJXLocalizedPSNameMap::GetLocalizedName(const char16_t* name, char16_t* out, int length) const {
  if (!name || !out) return false;
  for (const CJXLocalizedPSNameEntry* entry : entries)
    if (entry && entry->localizedName && EqualNoCase(entry->name, name))
      return entry->CopyLocalizedName(out, length);
  CopyBounded(name, out, length);
  return false;
}

bool CJXLocalizedPSNameMap::GetName(const char16_t* localizedName, char16_t* out, int length) const {
  if (!localizedName || !out) return false;
  for (const CJXLocalizedPSNameEntry* entry : entries)
    if (entry && entry->name && EqualNoCase(entry->localizedName, localizedName)) return entry->CopyName(out, length);
  CopyBounded(localizedName, out, length);
  return false;
}
