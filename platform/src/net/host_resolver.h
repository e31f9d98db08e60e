// The host's resolver, kept apart from the Windows socket declarations (the
// C library names the same structure differently).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::net {

// The IPv4 addresses of a host name, in the resolver's order, as the four
// bytes of each address in network order. False when there is none.
bool ResolveIPv4(const std::string& name, std::vector<std::array<unsigned char, 4>>* addresses);

// The same questions put to one name server (IPv4 address in network order,
// port) instead of the host's: the A records of a name, and the name a PTR
// record gives an address. Each question waits at most about three seconds
// (a second, then two more when the first try got no answer), so a server
// that does not answer costs a bounded time. False when the server named
// nothing (no such name, or no answer in time).
bool AskServerForAddresses(uint32_t server, uint16_t port, const std::string& name,
                           std::vector<std::array<unsigned char, 4>>* addresses);
bool AskServerForName(uint32_t server, uint16_t port, const unsigned char address[4], std::string* name);

}  // namespace platform::net
