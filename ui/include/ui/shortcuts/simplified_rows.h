// The feature rows of the simplified Printing Shortcuts page: the settings
// fields the rows read and write, and the small decisions of the rows that
// stand on their own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct DocFeatureRecord;
struct PresetNode;

// The entries a duplex row's list shows (option indexes, in order) and the
// list position to select, for a printer with or without a duplex unit and
// manual two-sided printing.
struct DuplexListChoice {
  std::vector<int> shown;
  int selected = 0;
};
DuplexListChoice ChooseDuplexListOptions(const std::vector<std::u16string>& keywords, int selected, bool unit,
                                         bool manual);

// Hides (flag 1) every option keyword the device's job-capability map does
// not hold; an empty map hides nothing, other flags stay.
void HideOptionsNotInCapabilityMap(const std::map<std::u16string, std::u16string>& map, char16_t** keywords,
                                   int32_t count, int32_t** hidden);

// The duplex option a duplex row's text stands for, with the flip-up flag it
// sets (-1 leaves the flag): the flip texts by the sheet's turn, other texts
// by the row's options.
struct DuplexRowChoice {
  std::u16string keyword;
  int32_t flipUp = -1;
};
DuplexRowChoice ChooseDuplexKeyword(const std::u16string& value, const std::u16string& flipUpText,
                                    const std::u16string& flipOverText, int32_t pagesPerSheetCode,
                                    int32_t orientation, const std::u16string& longEdge,
                                    const std::u16string& shortEdge, const std::u16string& selectedKeyword,
                                    bool valueIsSelectedText, bool unitOrManual);

// Appends one option (keyword and shown text) to a row's option arrays as
// its last option; false, with the row unchanged, when memory runs out.
bool AppendRowOption(DocFeatureRecord* row, const char16_t* keyword, const char16_t* text);

// The quick set's option of a feature (at most 255 characters); empty when
// the quick set lists none.
std::u16string QuickSetFeatureOption(const PresetNode* node, const char16_t* feature);
