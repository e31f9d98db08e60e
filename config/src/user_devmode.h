// Where a printing-preferences call starts from: each user's own devmode is
// refreshed from the queue's devmode once after the driver was updated, and
// a prompting call that the print-time printer selection asked for starts
// from the queue's devmode (the "devmode proxy").
#pragma once
#include <string>

#include "win32/base.h"
#include "win32/compstui.h"
#include "win32/devmode.h"

namespace cfg {

// The per-user refresh, run on every DrvDocumentPropertySheets call.
void RefreshUserDevMode(DOCUMENTPROPERTYHEADER* header);

// True once per user key: the user's own marker is written now, so the user
// is not refreshed again. False when the user has no key of the queue or
// was refreshed before.
bool MarkUserDevModeRefreshed(HANDLE printer);

// The queue is a connection to another computer's queue (not an IPP queue).
bool IsConnectionQueue(HANDLE printer);

// The proxy request of this process: its value name, whether it is set,
// and its removal. Consume answers true when a request was pending and is
// now removed.
std::u16string ProxyGetDevModeValueName();
bool IsProxyGetDevModeSet();
bool TakeProxyGetDevMode();
bool ConsumeProxyGetDevModeRequest();

// For a prompting call: when a proxy request is pending, the input devmode
// becomes the queue's devmode, keeping its copies and collation.
void ApplyProxyGetDevMode(DOCUMENTPROPERTYHEADER* header);

// The queue's devmode over `devmode`: only when the queue's is at least as
// large, and only as many bytes as `devmode` holds (its own sizes stay).
void CopyQueueDevModeOver(DEVMODEW* devmode, const DEVMODEW* queueDevMode);

}  // namespace cfg
