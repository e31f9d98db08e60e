// The string module of the sheet tests: resources only, and its version.
#include "platform/module_version.h"

TOV_MODULE_VERSION(u"tovtreestr.dll", u"Sheet test strings", 1, 2, 3, 4);
