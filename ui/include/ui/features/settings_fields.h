// Where the Advanced tree's rules find their values in the expanded private
// settings block (the settings area the tabs edit and the private devmode the
// render side reads share one layout). Fields the settings library already
// names are taken from there.
#pragma once
#include <cstddef>

#include "settings/devmode/private_devmode.h"

namespace treefield {
constexpr size_t kColorModeIndex = JXOffset::ColorCapability;  // the queue's capability
constexpr size_t kPdlType = JXOffset::PdlType;         // 20
constexpr size_t kSpoolPath = JXOffset::JobPath;       // 36: 1 RAW, 2 EMF system, 3 EMF own
constexpr size_t kOrientation = JXOffset::Orientation;  // 16-bit
constexpr size_t kDuplex = JXOffset::Duplex;            // 16-bit: 1, 2 long edge, 3 short edge
constexpr size_t kCopies = JXOffset::Copies;            // 16-bit
constexpr size_t kCollate = JXOffset::Collate;          // 16-bit
constexpr size_t kPaperSize = JXOffset::PaperSize;      // 16-bit id, then length and width
constexpr size_t kGrayscale = JXOffset::PrintInGrayscale;  // 184
constexpr size_t kWatermarkName = JXOffset::WatermarkName;
constexpr size_t kWatermarkText = JXOffset::WatermarkText;  // the second copy, 256 units
constexpr size_t kPagesPerSheet = JXOffset::NUpChoice;  // 2980, codes 1..6
constexpr size_t kManualDuplex = JXOffset::ManualDuplex;  // 2992
// Non-zero when the pages leave the device back to front: the page-order
// choice combined with the output bin's face (the spooling rules read it as
// the bin face-up order). Only the Advanced page's store writes it.
constexpr size_t kReversePageOrder = JXOffset::ReversePageOrder;
// Whether the chosen output bin stacks face up, as the face look-ups found.
constexpr size_t kBinFaceUp = JXOffset::BinFaceUp;
constexpr size_t kJobStorage = JXOffset::JobStorage;  // 3020
constexpr size_t kPin = JXOffset::Pin;  // 3032
constexpr size_t kJobStorageMode = JXOffset::JobRetentionMode;  // 4064
constexpr size_t kSeparatorPage = JXOffset::SeparatorPageKind;    // 5844
constexpr size_t kSeparatorFlags = JXOffset::SeparatorPageFlags;  // 5848, 0x10 alternate
constexpr size_t kStartPage = JXOffset::SettingsNameId;  // 8580, -1 the default tab
}  // namespace treefield
