// The keywords by which pre-configuration stores and printing shortcuts name
// settings that live in the expanded private block rather than in GPD
// features: applying an option text to the block, and reading the current
// value back as text.
//
// The job PIN is one of them. It stays in the block (the stored format keeps
// it), but it is secret: it is never logged, and reading it back as text
// answers nothing, so that an exported configuration never carries it.
#pragma once

#include <cstddef>

#include "foundation/core_ui_helper.h"
#include "settings/preconfig/dmc_store.h"
#include "settings/devmode/private_devmode.h"
#include "win32/devmode.h"

constexpr size_t kFeatureValueChars = 256;

// Applies the option text of a keyword to the private block and the public
// DEVMODE: 0 when handled, -1 for missing arguments or a keyword without a
// rule (and after the keywords that always answer -1). Orientation is applied
// only with flags 0. With a core UI helper the keywords that also touch
// description-file features (grey printing, manual duplex, the separator
// page's media and source) change those too.
int ApplyPrivateFeatureValue(CJXDMCConfig& config, JXPrivateDevMode* privateDevMode, DEVMODEW* devmode,
                             const char16_t* keyword, const char16_t* option, int flags,
                             IJXCoreUIHelper* core = nullptr);
// The current value's text (out: 256 characters); keywords without a rule
// leave out unchanged. Nothing in either block changes.
void GetPrivateFeatureValue(const JXPrivateDevMode* privateDevMode, const DEVMODEW* devmode,
                            const char16_t* keyword, char16_t* out);

bool IsPrivateDevModeFeature(const char16_t* keyword);
bool IsSpecialOptItem(const char16_t* keyword);

// The number of a watermark option text. For "WMPosition" the text is first
// matched against the position names in the UI language (string resources
// of `strings`, English when missing or null). 1 when found.
int WatermarkOptionToNumber(CJXCommon* strings, const char16_t* keyword, const char16_t* option, int* outNumber);

// On a queue without duplex unit that supports manual duplex: the private
// manual-duplex flag is set.
// With a core UI helper, option 1 of the manual-duplex feature is selected too.
void ApplyManualDuplexFallback(const CJXDMCConfig& config, JXPrivateDevMode* privateDevMode,
                               IJXCoreUIHelper* core = nullptr);
