// What every page with a preview takes from the settings block and the
// feature engine the same way: the sheet, its finishing, its colour and its
// watermark. A page then sets what its own controls decide.
#pragma once
#include <cstdint>
#include <string>

#include "settings/devmode/private_devmode.h"
#include "ui/preview/page_preview.h"

class CJXTreeView;
struct PrinterQueueInfo;

namespace preview {

// The stapler the preview draws for the output accessory: 1 for the simple
// staplers of accessories 8 and 12, 2 for accessory 3, else 0 (a finisher,
// every staple code).
int32_t StaplerKindForAccessory(int32_t accessory);

// Whether the preview draws colour: a colour queue whose document asks for
// colour (16-bit colour choice 2).
int32_t ColorDeviceFor(CJXTreeView* tree, JXConstBlock settings);

// The record from the settings, with every field it does not set at its
// default: orientation, duplex, pages per sheet, borders, page order,
// booklet, mirror, flip, rotation (by 180 where the description offers
// it), grayscale, sepia, the watermark (and
// whether it is the none entry `noneText`), first-page-only, economode, the
// staple, punch and fold codes, the stapler kind and whether the staples
// may go at an edge, colour, the document's
// paper (`documentPaper`, the public paper size) and the paper it is printed
// on with its scale and place, and the poster. The canvases are left null.
void FillFromSettings(CJXTreeView* tree, JXBlock settings, const PrinterQueueInfo* queue, int16_t documentPaper,
                      const std::u16string& noneText, PreviewSettings* out);

}  // namespace preview
