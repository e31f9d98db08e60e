// The document tree's steps around the administrator's configuration and the
// settings load: collate, duplex, the reported print quality, privacy, the
// quick-set snapshot and the final synchronisation.
#include "ui/core/jx_print_ui.h"

void CJXPrintUI::DocStepsBeforeAdministrator() {}

void CJXPrintUI::DocStepsAfterAutoConfig() {}

void CJXPrintUI::DocStepsAfterLoad() {}

void CJXPrintUI::DocStepsSnapshot() {}

void CJXPrintUI::DocStepsFinalSync() {}
