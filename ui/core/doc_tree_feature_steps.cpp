// The document tree's steps on the spool kind, PCL 5 and colour, the print
// quality, the trays and what an installation writes once.
#include "ui/core/jx_print_ui.h"

void CJXPrintUI::DocStepsSpoolAndPcl5() {}

void CJXPrintUI::DocStepsColorAndQuality() {}

void CJXPrintUI::DocStepsTraysAndInstall() {}
