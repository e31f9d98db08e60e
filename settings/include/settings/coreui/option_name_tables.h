// Fixed tables between the keywords of older driver generations (as found in
// pre-configuration files and stores) and the current feature and option
// keywords. Comparisons ignore case; outputs go to caller buffers of 256
// characters, cut at 255; the first matching row wins.
#pragma once

#include <cstddef>

constexpr size_t kOptionNameChars = 256;

int TranslateLegacyOptionName(const char16_t* feature, const char16_t* option, char16_t* out);
int TranslateToLegacyOptionName(const char16_t* feature, const char16_t* option, char16_t* out);
int TranslatePhysicalValueName(const char16_t* valueName, char16_t* out);
// Always 1; inOut changes only when the feature's table has the value.
int MapPhysicalOptionValue(const char16_t* feature, const char16_t* value, char16_t* inOut);
int MapPhysicalValueForExport(const char16_t* feature, const char16_t* option, char16_t* out);
// Row index search from startIndex (0..20); the identifier replaces the option.
int FindAccessoryIdentifier(char16_t* option, int startIndex, int* outIndex);
void TranslatePrintQualityGroupName(char16_t* inOut, int toNamed);

// The candidate GPD/PPD features of a pre-configuration feature name, in
// order: the index-th candidate, or null when there are no more.
const char16_t* DMCFeatureCandidate(const char16_t* name, size_t index);
