// The version resource of the string module; the UI reads its file version
// into the queue information.
#include "platform/module_version.h"

TOV_MODULE_VERSION(u"tovsib01.dll", u"Printer driver strings", 4, 3, 0, 121);
