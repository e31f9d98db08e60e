// Thin stand-ins for the early warm-up steps the trees and document events
// call, until they are built: no warm-up is detected or sent.
#include "ui/autoconfig/cbidi.h"
#include "ui/core/jx_print_ui.h"

void CJXPrintUI::DetectEarlyWarmUpSupport(IJXCoreUIHelper*, CBIDI*) {}
HRESULT SendEarlyWarmUp(HANDLE, const void*, int) { return E_FAIL; }
