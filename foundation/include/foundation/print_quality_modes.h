// The print-quality modes a print-contract device publishes (eight slots of
// resolution code, display tag and mode number in its cached bidi answers),
// as the option list of the feature "PrintQualityGroup".
#pragma once

#include <cstdint>

#include "win32/base.h"

// One feature with its options; every string and value is a separate new[]
// block, released with FreeFeatureInfoArray.
struct FeatureInfo {
  char16_t* featureName = nullptr;
  char16_t* defaultOption = nullptr;
  char16_t** optionKeywords = nullptr;
  char16_t** optionDisplayNames = nullptr;
  int32_t** optionValues = nullptr;
  int32_t count = 0;
};

void FreeFeatureInfoArray(FeatureInfo**& array, int32_t length);

int BuildPrintQualityModeList(HANDLE printer, FeatureInfo*** out, int32_t* length);
// Dots per inch of a mode keyword, from the list when given, else from the device; 0 when unknown.
int32_t GetPrintQualityModeResolution(HANDLE printer, const char16_t* keyword, const FeatureInfo* list);
bool IsEconoModeResolutionSupported(HANDLE printer);
int FindCustomPQModeIndex(HANDLE printer, DWORD modeNumber, int* index);

// 1 = 150, 2 = 300, 3 = 600, 4 = 1200 dots per inch; 0 for other codes.
int32_t PrintQualityResolutionDpi(DWORD code);
// A cached bidi answer of the queue as a 32-bit number.
bool ReadCachedBidiDword(HANDLE printer, const char16_t* name, DWORD* value);

// The PJL print-quality value of a print-quality group keyword (exact,
// case-sensitive): 1 with the value copied into `out` (260 bytes, may be
// null), 0 when the keyword is not one the device's print contract names.
int GetPrintQualityValue(const char16_t* keyword, char* out);
