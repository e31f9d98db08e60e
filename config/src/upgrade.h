// What a driver update does for a printer-selection queue before it is
// forwarded: the job capabilities are fetched when the queue has none.
#pragma once
#include "win32/base.h"

namespace cfg {

void PrepareUpgradedQueue(const char16_t* printerName);
bool RetrieveJctForUpgrade(const char16_t* shortName);

}  // namespace cfg
