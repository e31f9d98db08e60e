// Stand-in of the package's TCP/IP port monitor module. The monitor's
// transceiver commands are answered by the platform's spooler stand-in
// (monitor "JX Standard TCP/IP Port"); this module carries the version by
// which the driver decides that the monitor reads its ports' settings from
// AddPort.ini.
#include "platform/module_version.h"

TOV_MODULE_VERSION(u"tovsib06.dll", u"TCP/IP port monitor", 5, 2, 0, 1);
