// The printer and driver events the UI plug-in forwards to the hub by name,
// and the outside tools' entry that points a queue at another address.
#pragma once
#include <string>

#include "win32/base.h"

namespace hub::events {

// Text from the first "," on is cut, and a leading "\\" + this computer's
// name + "\" removed.
std::u16string NormalizeLocalPrinterName(const std::u16string& name);

// Only the initialise event (3) does more than note the installer state.
void PrinterEventInitPre(const std::u16string& printerName, DWORD event);
void PrinterEventInitPost(const std::u16string& printerName, DWORD event);
void PrinterEventRefresh();
void DriverEventInit(const char16_t* server, const char16_t* eventDriverName);
// True when the queue was switched; the last error is 87 beforehand.
BOOL SetPrinterPort(const char16_t* printerName, const char16_t* address);

}  // namespace hub::events
