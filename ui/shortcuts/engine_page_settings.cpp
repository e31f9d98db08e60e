// The feature engine's settings operations the Printing Shortcuts pages
// call: the private settings on first asking and the print-quality group's
// resolution.
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_xml_parser.h"
#include "ui/shortcuts/standard_tab.h"
#include "ui/tabs/paper_media_tab.h"

// ---- the feature engine ----
// The helper expands the sheet's private devmode on first asking; the tabs
// ask before they read the settings.
void CJXTreeView::EnsurePrivateDevmode() {
  if (coreHelper_) (void)coreHelper_->GetPrivateDevMode();
}
// The print-quality group's resolution and mode options, by the engine's
// own rule.
void CJXTreeView::ApplyResolutionForQuality(const char16_t* group) {
  if (group) ApplyPrintQualityGroupResolution(Printer(), group, nullptr, coreHelper_);
}

