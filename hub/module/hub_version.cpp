// The hub module's version: the chooser's version text and box show its
// product version.
#include "platform/module_version.h"

TOV_MODULE_VERSION(u"tovhub.dll", u"Printer selection hub", 4, 3, 0, 121);
