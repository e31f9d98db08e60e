// The name server the machine's TCP/IP settings name: HKLM
// "SYSTEM\CurrentControlSet\Services\Tcpip\Parameters" "NameServer", the
// first entry of a list separated by blanks or commas; an entry may carry
// ":port" (53 without). The machine's name lookups (gethostbyname,
// gethostbyaddr, getnameinfo) and the DNS-SD module ask it when it is named.
#pragma once
#include <cstdint>

#include "win32/base.h"

namespace platform {

// False when no usable entry is named; else the IPv4 address (network order)
// and the port.
PLATFORM_API bool SystemNameServer(uint32_t* networkOrderAddress, uint16_t* port);

}  // namespace platform
