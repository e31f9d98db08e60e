// Capabilities a print-contract device publishes in its cached bidi answers:
// colour themes, process black, output bins and their orientation, custom
// paper-size limits; and the blanking of all those answers before the device
// is asked again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/print_quality_modes.h"
#include "win32/base.h"

int BuildColorThemeLists(HANDLE printer, FeatureInfo*** out, int32_t* length);
bool IsProcessBlackSupported(HANDLE printer);
void AppendLegacyOutputBinCodes(const char16_t* keyword, std::vector<int32_t>& codes, int standardBin);
void GetOutputBinOrientation(const char16_t* keyword, int32_t* orientation, HANDLE printer);
int GetOutputBinOrientationEx(const char16_t* keyword, int32_t* orientation, HANDLE printer);
// [width, height] between the key and "x", and "x" and "in" of the media
// text; empty unless the device's minor print-contract version is 85.
std::vector<std::u16string> ParseCustomSizeLimits(HANDLE printer, const std::u16string& text,
                                                  const std::u16string& key, int* flag);
// Blanks every print-contract answer; 1 when the last write succeeded.
int ClearBidiCacheEntries(HANDLE printer);
// The names ClearBidiCacheEntries writes, in order, and whether each is a text.
std::vector<std::pair<std::u16string, bool>> PrintContractCacheEntries();
