// Every area of the platform layer at once, as the driver's sources expect.
#pragma once
#include "win32/base.h"
#if __has_include("win32/strings.h")
#include "win32/strings.h"
#endif
#if __has_include("win32/system.h")
#include "win32/system.h"
#endif
#if __has_include("win32/memory.h")
#include "win32/memory.h"
#endif
#if __has_include("win32/registry.h")
#include "win32/registry.h"
#endif
#if __has_include("win32/files.h")
#include "win32/files.h"
#endif
#if __has_include("win32/devio.h")
#include "win32/devio.h"
#endif
#if __has_include("win32/modules.h")
#include "win32/modules.h"
#endif
#if __has_include("win32/threads.h")
#include "win32/threads.h"
#endif
#if __has_include("win32/devmode.h")
#include "win32/devmode.h"
#endif
#if __has_include("win32/spooler.h")
#include "win32/spooler.h"
#endif
#if __has_include("win32/com.h")
#include "win32/com.h"
#endif
#if __has_include("win32/oleauto.h")
#include "win32/oleauto.h"
#endif
#if __has_include("win32/xml.h")
#include "win32/xml.h"
#endif
#if __has_include("win32/print_ticket.h")
#include "win32/print_ticket.h"
#endif
#if __has_include("win32/resources.h")
#include "win32/resources.h"
#endif
#if __has_include("win32/gdi.h")
#include "win32/gdi.h"
#endif
#if __has_include("win32/user.h")
#include "win32/user.h"
#endif
#if __has_include("win32/shell.h")
#include "win32/shell.h"
#endif
#if __has_include("win32/shell_items.h")
#include "win32/shell_items.h"
#endif
#if __has_include("win32/commctrl.h")
#include "win32/commctrl.h"
#endif
#if __has_include("win32/prsht.h")
#include "win32/prsht.h"
#endif
#if __has_include("win32/net.h")
#include "win32/net.h"
#endif
#if __has_include("win32/crypto.h")
#include "win32/crypto.h"
#endif
#if __has_include("win32/bidispl.h")
#include "win32/bidispl.h"
#endif
#if __has_include("win32/unidrv.h")
#include "win32/unidrv.h"
#endif
