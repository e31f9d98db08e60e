// Host-name lookup through getaddrinfo (IPv4 addresses only).
#include "host_resolver.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace platform::net {

bool ResolveIPv4(const std::string& name, std::vector<std::array<unsigned char, 4>>* addresses) {
  if (!addresses || name.empty()) return false;
  addresses->clear();
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  for (addrinfo* a = found; a; a = a->ai_next) {
    if (a->ai_family != AF_INET || !a->ai_addr) continue;
    const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
    std::array<unsigned char, 4> bytes{};
    std::memcpy(bytes.data(), &in->sin_addr.s_addr, 4);
    if (std::find(addresses->begin(), addresses->end(), bytes) == addresses->end()) addresses->push_back(bytes);
  }
  freeaddrinfo(found);
  return !addresses->empty();
}

}  // namespace platform::net
