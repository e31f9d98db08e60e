// The small in-memory types the printing shortcuts and quick sets share: the
// feature-persistence lookup tables, the helper-XML preset with its
// "DocFeature" entries, and the localized names of the built-in shortcuts.
#pragma once
#include <cstdint>
#include <vector>

#include "win32/base.h"

class CJXCommon;

// A heap text of a model object: null when absent or when allocation failed.
// Built as every member text is: length + 1 zeroed units, then the copy.
bool AssignHeapString(char16_t** member, const char16_t* text);

// ---- feature persistence ----

class CJXPersistentFeature {
 public:
  explicit CJXPersistentFeature(const char16_t* keyword);
  virtual ~CJXPersistentFeature();
  CJXPersistentFeature(const CJXPersistentFeature&) = delete;
  CJXPersistentFeature& operator=(const CJXPersistentFeature&) = delete;

  char16_t* name = nullptr;
  int32_t attribute = 3;
};

class CJXPrintingShortcut {
 public:
  explicit CJXPrintingShortcut(const char16_t* shortcutName);
  virtual ~CJXPrintingShortcut();
  CJXPrintingShortcut(const CJXPrintingShortcut&) = delete;
  CJXPrintingShortcut& operator=(const CJXPrintingShortcut&) = delete;

  // Names equal case-insensitively, or else the second names; never when
  // either object lacks a name or a second name.
  bool Matches(const CJXPrintingShortcut& other) const;
  bool FindFeature(const char16_t* keyword, CJXPersistentFeature** found) const;

  char16_t* name = nullptr;
  char16_t* secondName = nullptr;
  int32_t reserved = 0;
  std::vector<CJXPersistentFeature*> features;  // owned
};

class CJXFeatureSS {
 public:
  explicit CJXFeatureSS(const char16_t* keyword);
  virtual ~CJXFeatureSS();
  CJXFeatureSS(const CJXFeatureSS&) = delete;
  CJXFeatureSS& operator=(const CJXFeatureSS&) = delete;

  bool SetOption(const char16_t* text);
  // Zeroes the first 255 units of a 256-unit buffer, then copies at most 255
  // characters; false (after zeroing) when no option is kept.
  bool CopyOption(char16_t* buffer) const;

  char16_t* name = nullptr;
  char16_t* option = nullptr;
  int32_t value = -1;
};

class CJXFeaturePersistence {
 public:
  CJXFeaturePersistence() = default;
  virtual ~CJXFeaturePersistence();
  CJXFeaturePersistence(const CJXFeaturePersistence&) = delete;
  CJXFeaturePersistence& operator=(const CJXFeaturePersistence&) = delete;

  bool FindShortcut(const char16_t* name, CJXPrintingShortcut** found) const;
  bool FindFeatureValue(const CJXPersistentFeature* feature, CJXFeatureSS** found) const;
  bool GetShortcutFeatureOption(const char16_t* shortcutName, const char16_t* keyword, char16_t* buffer) const;
  bool UpdateFeature(const char16_t* keyword, const char16_t* option, int32_t value);

  std::vector<CJXPrintingShortcut*> shortcuts;  // owned
  std::vector<CJXFeatureSS*> featureValues;     // owned
};

// ---- helper-XML presets ----

struct DocFeatureRecord {
  char16_t name[256];
  int32_t controlKind;
  int32_t controlId;
  int32_t labelId;
  int32_t pictureHolderId;
  int32_t labelStringId;
  int32_t helpId;
  char16_t hiddenText[256];
  int32_t optionCount;
  int32_t selectedOption;
  char16_t** optionKeywords;
  char16_t** optionTexts;
  int32_t** optionBitmapIds;
  int32_t** optionHidden;
  int32_t initialOption;
  char16_t lockText[256];
  // The options the shortcut's definition gives; options past them were
  // added later (a stored shortcut's own, or a setting none of them shows).
  int32_t definitionOptionCount;
};

struct PresetDefinition {
  char16_t name[256];
  int32_t bitmapId;
  int32_t featureCount;  // at most 10
  int32_t customBitmapId;
  DocFeatureRecord** features;
};

inline constexpr int kMaxPresetDocFeatures = 10;

// Frees every feature with its option arrays and the feature array; the
// other fields stay. A second call does nothing.
void FreePresetDefinition(PresetDefinition* preset);

// ---- localized names of the built-in shortcuts ----

class CJXLocalizedPSNameEntry {
 public:
  CJXLocalizedPSNameEntry() = default;
  virtual ~CJXLocalizedPSNameEntry();
  CJXLocalizedPSNameEntry(const CJXLocalizedPSNameEntry&) = delete;
  CJXLocalizedPSNameEntry& operator=(const CJXLocalizedPSNameEntry&) = delete;

  bool CopyLocalizedName(char16_t* buffer, int length) const;
  bool CopyName(char16_t* buffer, int length) const;

  char16_t* name = nullptr;
  char16_t* localizedName = nullptr;
  int32_t stringId = 0;
};

class CJXLocalizedPSNameMap {
 public:
  CJXLocalizedPSNameMap() = default;
  virtual ~CJXLocalizedPSNameMap();
  CJXLocalizedPSNameMap(const CJXLocalizedPSNameMap&) = delete;
  CJXLocalizedPSNameMap& operator=(const CJXLocalizedPSNameMap&) = delete;

  // Adds the pair when string `stringId` of the owner's resource module loads
  // in the user's UI language (at most 254 characters) and is not empty.
  bool Add(const char16_t* name, int32_t stringId);
  // Fixed name -> localized text; without a match the name itself is copied
  // (cut to length - 1) and the result is false.
  bool GetLocalizedName(const char16_t* name, char16_t* out, int length) const;
  // Localized text -> fixed name, the same way round.
  bool GetName(const char16_t* localizedName, char16_t* out, int length) const;

  std::vector<CJXLocalizedPSNameEntry*> entries;  // owned, in insertion order
  CJXCommon* owner = nullptr;                     // not owned
};
