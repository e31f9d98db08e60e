// The document tree's steps on managed policies and quick sets, and the
// spooling mode at the end of the set-up.
#include "ui/core/jx_print_ui.h"

void CJXPrintUI::DocStepsPolicyUpdate() {}

void CJXPrintUI::DocStepsQuickSets() {}

void CJXPrintUI::DocStepsSpooling() {
  // The finishing items show only what the units, paper and sheet allow.
  treeView_.RefreshFinishingAvailability();
}
