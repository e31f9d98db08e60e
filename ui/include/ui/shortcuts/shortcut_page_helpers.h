// Pieces both Printing Shortcuts pages share: the product's printing help
// (a program an administrator registers for the queue), the
// image-enhancement button of the "DigitalPhotography" feature row and the
// queue's tray table.
#pragma once
#include <cstdint>

#include "foundation/core_ui_helper.h"
#include "foundation/queue_registration.h"
#include "settings/devmode/private_devmode.h"
#include "win32/devmode.h"
#include "win32/user.h"

class CJXTreeView;
struct PreviewSettings;
struct PrinterQueueInfo;

// Help kind of the document pages' printing help.
inline constexpr int kDocumentPrintingHelpKind = 9;

// The options of "JXDisplayPrintingHelp" (keywords and display names) as
// the core helper lists them; empty without a helper or without the feature.
FeatureOptions ReadDisplayPrintingHelp(IJXCoreUIHelper* helper);
// The queue names a product-help program for the document pages.
bool IsPrintingHelpAvailable(IJXCoreUIHelper* helper);
// Starts the product's printing help: the registered program, by its full
// path and without a command shell, with the option's display name as its
// argument. False when nothing was started.
bool OpenPrintingHelp(IJXCoreUIHelper* helper, IProductHelpLauncher& launcher = ProcessProductHelpLauncher());

// The image-enhancement button of a feature row: it opens the Paper/Quality
// page's image-enhancement dialog, and `changed` records an OK there until
// the page has taken it.
class ImageEnhancementButton {
 public:
  static constexpr const char16_t* kFeature = u"DigitalPhotography";

  // The row's feature is the image-enhancement feature (case-insensitive).
  static bool IsFeature(const char16_t* keyword);
  // The button is usable unless the print-quality group is PQGroup_3 or
  // PQGroup_4.
  static bool IsEnabled(IJXCoreUIHelper* helper);

  int32_t changed = 0;
};

// The page preview's parameters of a Printing Shortcuts page, from the tree
// view, the settings block and the sheet's public DEVMODE (its paper): page
// layout, finishing, watermark (`strings` names " [none]", string 874),
// colour, paper and scale-to-paper, poster, envelope and banner. The preview
// buttons are the page's own and are left as they are.
void FillShortcutPagePreview(CJXTreeView* tree, JXBlock settings, const DEVMODEW* publicDevmode,
                             PrinterQueueInfo* queue, HMODULE strings, PreviewSettings* out);

// The tray number of the index-th record of the tray table
// ("JXTrayCount", "JXTRAYINFOREGDATA"), or `current` when the table does not
// hold it. Records are read within the value only.
int32_t GetTrayNumber(HANDLE printer, int32_t index, int32_t current);
