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

// Offsets in the expanded private settings block.
namespace rowfield {
constexpr size_t kOrientation = 48;   // 16-bit: 1 portrait, 2 landscape
constexpr size_t kDuplex = 50;        // 16-bit: 1 one-sided, 2 long edge, 3 short edge
constexpr size_t kColor = 60;         // 16-bit: 1 monochrome, 2 colour
constexpr size_t kGray = 184;
constexpr size_t kSepia = 192;
constexpr size_t kScaleToFit = 2896;
constexpr size_t kTargetPaper = 2900;
constexpr size_t kScaleToFitCompanion = 2904;
constexpr size_t kScaling = 2908;
constexpr size_t kScalingExtra1 = 2936;
constexpr size_t kScalingExtra2 = 2940;
constexpr size_t kLargePaperScaling = 2952;
constexpr size_t kPosterBorders = 2956;
constexpr size_t kBookletCopy = 2976;
constexpr size_t kPagesPerSheet = 2980;
constexpr size_t kFlipUp = 2988;
constexpr size_t kManualDuplex = 2992;
constexpr size_t kSourceOverride = 4208;
constexpr size_t kSourceMirror1 = 4212, kSourceMirror2 = 8700;
constexpr size_t kMediaMirror1 = 4216, kMediaMirror2 = 8704;
constexpr size_t kBookletClear1 = 4220, kBookletClear2 = 8732;
constexpr size_t kPrintQualityGroup = 4224;
constexpr size_t kSource = 4244;
constexpr size_t kMedia = 4248;
constexpr size_t kShortcutName = 6728;  // 256 units
constexpr size_t kCustomSettings = 7240;
constexpr size_t kSavedRows = 7244;     // + 4 x row
constexpr size_t kSavedScaling = 7284;
constexpr size_t kSavedCopies = 7288;
constexpr size_t kSecondShortcutName = 8316;  // 256 units
constexpr size_t kPosterTiles = 8600;         // 25 flags
}  // namespace rowfield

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
