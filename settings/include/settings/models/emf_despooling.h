// Whether the driver's own print processor can despool a queue's EMF jobs:
// always for a local queue; for a connection it depends on the server's print
// processor, the server's "EmfDespoolingSetting" switch and the system.
#pragma once
#include <functional>
#include <string>

#include "win32/base.h"

// Print-processor kinds: 1 the driver's own, 2 the system's WinPrint, 3 other.
// From the queue's processor name: the driver INI's [ComponentFiles]
// Component_F_B (default "TOVPROC.DLL") or a name holding the maker's "JX"
// gives 1, "WINPRINT.DLL" 2 (compared upper-cased).
int ClassifyPrintProcessorName(HANDLE printer, const std::u16string& name);

// What the decision needs from the rest of the driver; each may be replaced.
struct EmfDespoolingSources {
  // Kind (1-3) of the print processor named in the queue's record.
  std::function<int(HANDLE printer, const std::u16string& processor)> printProcessorKind;
  // Operating-system kind of the process environment (2: version 5.1).
  std::function<int()> osKind;
};
EmfDespoolingSources DefaultEmfDespoolingSources();

// TRUE when EMF despooling by the driver is possible for the queue. Queue
// data that cannot be read never blocks printing (the queue counts as local).
BOOL IsEmfDespoolingAllowed(HANDLE printer, const EmfDespoolingSources& sources = DefaultEmfDespoolingSources());
