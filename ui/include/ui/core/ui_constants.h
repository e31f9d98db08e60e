// The vocabulary the UI plug-in's feature engine and Printing Shortcuts tab
// share: feature keywords, the host processes of the user-defaults rule and
// the face-up output bins. Built when the module loads and never changed.
// The settings model's and the bidi library's own words (source tags, ticket
// paths, tray names) live with those libraries.
#pragma once
#include <string>
#include <vector>

namespace tovui {

// Feature keywords of the feature engine.
extern const std::u16string kColorThemesFeature;         // "Color Themes"
extern const std::u16string kInkPdlGrayScaleFeature;     // "JXInkPdlGrayScale"
extern const std::u16string kOutputProfileFeature;       // "OutputProfile"

// Host processes whose user defaults may be written: compared without case.
extern const std::vector<const char*> kUserDefaultsHosts;

// OutputBin options that count as face-up output: compared exactly.
inline constexpr int kFaceUpBinCount = 12;
extern const std::u16string kFaceUpOutputBins[kFaceUpBinCount];

// The host-process rule and the face-up rule as their readers apply them.
bool IsUserDefaultsHost(const char* processName);
bool IsFaceUpOutputBin(const std::u16string& option);

}  // namespace tovui
