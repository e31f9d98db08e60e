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

}  // namespace platform::net
