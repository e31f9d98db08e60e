// Where the Advanced tree's rules find their values in the expanded private
// settings block (the settings area the tabs edit and the private devmode the
// render side reads share one layout). Fields the settings library already
// names are taken from there.
#pragma once
#include <cstddef>

#include "settings/devmode/private_devmode.h"

namespace treefield {
constexpr size_t kPrinterCode = 12;
constexpr size_t kColorModeIndex = JXOffset::ColorCapability;  // the queue's capability
constexpr size_t kPdlType = JXOffset::PdlType;         // 20
constexpr size_t kSpoolPath = JXOffset::JobPath;       // 36: 1 RAW, 2 EMF system, 3 EMF own
constexpr size_t kPostScriptOutput = 40;               // 0..3
constexpr size_t kOrientation = JXOffset::Orientation;  // 16-bit
constexpr size_t kDuplex = JXOffset::Duplex;            // 16-bit: 1, 2 long edge, 3 short edge
constexpr size_t kCopies = JXOffset::Copies;            // 16-bit
constexpr size_t kCollate = JXOffset::Collate;          // 16-bit
constexpr size_t kPaperSize = JXOffset::PaperSize;      // 16-bit id, then length and width
constexpr size_t kPaperLength = 110;
constexpr size_t kPaperWidth = 112;
constexpr size_t kGrayscale = JXOffset::PrintInGrayscale;  // 184
constexpr size_t kColorAdjustments = 212;                  // seven signed values
constexpr size_t kWatermarkName = JXOffset::WatermarkName;
constexpr size_t kWatermarkText = JXOffset::WatermarkText;  // the second copy, 256 units
constexpr size_t kWatermarkOn = 2892;
constexpr size_t kFitToPaper = 2896;
constexpr size_t kTargetPaper = 2900;
constexpr size_t kScalePage = 2904;
constexpr size_t kZoom = 2908;
constexpr size_t kWatermarkIndex = 2912;  // position of the watermark in the queue's pool
constexpr size_t kUserNameWatermark = 2932;  // 1: the watermark text takes the user name
constexpr size_t kDuplexRefused = 2928;
// An effects value that the layout leaves at 0 by default; the poster and
// minimize-margins rules clear it with the two scaling choices.
constexpr size_t kScalingValue = 2952;
constexpr size_t kMirror = 2972;
constexpr size_t kBooklet = 2976;
constexpr size_t kPagesPerSheet = JXOffset::NUpChoice;  // 2980, codes 1..6
constexpr size_t kStraightPaperPath = 2984;
constexpr size_t kFlipPagesUp = 2988;  // the manual two-sided companion field
constexpr size_t kManualDuplex = JXOffset::ManualDuplex;  // 2992
// Non-zero when the pages leave the device back to front: the page-order
// choice combined with the output bin's face (the spooling rules read it as
// the bin face-up order). Only the Advanced page's store writes it.
constexpr size_t kReversePageOrder = JXOffset::ReversePageOrder;
// Whether the chosen output bin stacks face up, as the face look-ups found.
constexpr size_t kBinFaceUp = JXOffset::BinFaceUp;
constexpr size_t kJobStorage = JXOffset::JobStorage;  // 3020
constexpr size_t kPrivatePrint = 3028;
constexpr size_t kPin = JXOffset::Pin;  // 3032
constexpr size_t kJobStorageMode = JXOffset::JobRetentionMode;  // 4064
constexpr size_t kHardDiskConstraint = 4068;
constexpr size_t kModesWithDisk = 4072;     // five flags
constexpr size_t kModesWithoutDisk = 4096;  // five flags
constexpr size_t kJobRetentionConstraint = 4120;
constexpr size_t kConstraintNumber = 4124;
constexpr size_t kHardDiskUsable = 4128;
constexpr size_t kJobRetentionInstalled = 4132;
constexpr size_t kInstalledMemory = 4136;
constexpr size_t kOutputBinPresent = 4140;
constexpr size_t kDuplicateNameOverride = 4156;
constexpr size_t kDuplicateNameOverrideSwfw = 4160;
constexpr size_t kPrintQualityGroup = 4224;  // -1 unset
constexpr size_t kMediaType = 4248;
constexpr size_t kMaxResolution = 4252;
constexpr size_t kSeparatorPage = JXOffset::SeparatorPageKind;    // 5844
constexpr size_t kSeparatorFlags = JXOffset::SeparatorPageFlags;  // 5848, 0x10 alternate
// Set when the settings no longer match the applied quick set (a poster
// layout is never part of one).
constexpr size_t kDiffersFromQuickSet = 7240;
constexpr size_t kStartPage = JXOffset::SettingsNameId;  // 8580, -1 the default tab
// Resolution reduction: 0 follows the application flag, 1 always.
constexpr size_t kResolutionReduction = 8764;
constexpr size_t kColorItemValue = 10332;
constexpr size_t kTabSheetCount = 15144;
// The units of the printed-on and document-size lines: non-zero millimetres.
constexpr size_t kMetricUnits = 5832;
// Non-zero while the settings came from a quick set (or printing shortcut).
constexpr size_t kQuickSetApplied = 6724;
// The use-different-paper switch (a different first page).
constexpr size_t kUseDifferentPaper = 4208;
// The poster tiles chosen for printing: 25 flags of a 5 x 5 grid.
constexpr size_t kPosterTiles = 8600;
}  // namespace treefield
