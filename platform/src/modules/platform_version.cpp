// The version block of the platform library, which answers for the system
// modules (kernel32.dll, winspool.drv, ...): the Windows version it stands for.
#include "platform/module_version.h"

TOV_MODULE_VERSION_EX(u"tovplatform.dll", u"Platform services", 10, 0, 19045, 1, 10, 0, 19045, 1,
                      u"Tov Printing Systems", u"Tov Printer Driver", 2u);
