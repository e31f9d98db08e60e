// The UI's cache of GPD feature options: the first request for a feature asks
// the core UI helper and keeps its option keywords and display names; later
// requests are answered from the cache as fresh copies. Also the developer
// reports over the feature catalogues the core UI helpers produce.
#pragma once
#include <cstdint>
#include <string>

#include "foundation/core_ui_helper.h"

class CJXOption {
 public:
  // Both texts are kept only when both are non-empty.
  CJXOption(const char16_t* keyword, const char16_t* displayName);
  virtual ~CJXOption();
  CJXOption(const CJXOption&) = delete;
  CJXOption& operator=(const CJXOption&) = delete;

  // 0, or 4 for a null or empty text (the option then has no display name).
  int SetDisplayName(const char16_t* text);

  uint32_t keywordLength = 0;      // characters with the terminator
  uint32_t displayNameLength = 0;  // characters with the terminator
  char16_t* keyword = nullptr;
  char16_t* displayName = nullptr;
};

class CJXFeature {
 public:
  explicit CJXFeature(const char16_t* keyword);
  virtual ~CJXFeature();
  CJXFeature(const CJXFeature&) = delete;
  CJXFeature& operator=(const CJXFeature&) = delete;

  bool AppendOption(CJXOption* option);

  char16_t* keyword = nullptr;
  CJXOption** options = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
};

// Result of a cache miss set aside from the core helper's own codes.
inline constexpr int kFeatureNotCached = 11;

class CJXFeatureList {
 public:
  CJXFeatureList() = default;
  virtual ~CJXFeatureList();
  CJXFeatureList(const CJXFeatureList&) = delete;
  CJXFeatureList& operator=(const CJXFeatureList&) = delete;

  // Out lists are new arrays the caller frees with FreePointerArray.
  int GetOptionKeywords(IJXCoreUIHelper* core, const void* owner, const char16_t* feature, char16_t*** out,
                        int32_t* count, uint32_t mode);
  int GetOptionDisplayNames(IJXCoreUIHelper* core, const void* owner, const char16_t* feature, char16_t*** out,
                            int32_t* count);
  int SetOptionDisplayNames(const char16_t* feature, char16_t* const* names, int32_t count);

  int32_t size() const { return count_; }
  CJXFeature* at(int32_t i) const { return i >= 0 && i < count_ ? data_[i] : nullptr; }
  void SetGrowthStep(int32_t step) { step_ = step; }

 private:
  CJXFeature* FindExact(const char16_t* feature) const;
  bool Resize(int32_t n);
  bool Append(CJXFeature* feature);

  CJXFeature** data_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  int32_t step_ = 0;
};

// Writes the comparison of the sheet's catalogue with the GPD helper's as a
// UTF-16LE text file (kind 1: document properties, else printer properties).
// Always 0.
int CompareFeatureCatalogs(const JXFeatureCatalog* sheet, const JXFeatureCatalog* gpd, const char16_t* logPath,
                           int kind);
// Writes the catalogue as a FEATURES XML file.
void ExportFeatureCatalogXml(const JXFeatureCatalog* catalog, const char16_t* xmlPath);

// Texts allocated the way the lists handed out are (FreePointerArray frees them).
char16_t* NewListText(const char16_t* text);
char16_t** NewTextList(int32_t count);
