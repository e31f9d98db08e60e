// Host-name lookup through getaddrinfo (IPv4 addresses only), and the same
// questions put to one named server through the C library's resolver.
#include "host_resolver.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netdb.h>
#include <netinet/in.h>
#include <resolv.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace platform::net {

// Finds IPv4 addresses and host names, either through the host's own resolver or by asking one
// given server. The questions to a named server share one helper, which sends the query, walks the
// answer section and hands matching records to a callback. The callbacks copy what they need into
// the caller's output, because a record points into a buffer that ends with the helper. Outputs
// are cleared before the question is asked, so old results do not survive a failed lookup.
bool ResolveIPv4(const std::string& name, std::vector<std::array<unsigned char, 4>>* addresses) {
  if (!addresses || name.empty()) return false;
  addresses->clear();
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // With one socket type asked for, getaddrinfo does not list an address again for each type.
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

namespace {

// One question to one server; the answer section's records of that type are
// handed to `each` (the message's handle and the record). False when the
// server gave no usable answer.
template <typename Each>
bool AskServer(uint32_t server, uint16_t port, const std::string& name, ns_type type, Each each) {
  // A resolver state of its own keeps the changes below out of the state other lookups use.
  struct __res_state state;
  std::memset(&state, 0, sizeof state);
  if (res_ninit(&state) != 0) return false;
  // This server only, whatever the host's configuration names.
  state.nscount = 1;
  state.nsaddr_list[0].sin_family = AF_INET;
  state.nsaddr_list[0].sin_port = htons(port);
  state.nsaddr_list[0].sin_addr.s_addr = server;
  state.retrans = 1;
  state.retry = 2;
  state.options &= ~(RES_DNSRCH | RES_DEFNAMES);
  unsigned char answer[NS_PACKETSZ * 8];
  const int length = res_nquery(&state, name.c_str(), ns_c_in, type, answer, sizeof answer);
  // The answer is in the local buffer by now, so the state can be released before parsing, on
  // success and failure alike.
  res_nclose(&state);
  if (length <= 0) return false;
  ns_msg message;
  if (ns_initparse(answer, length, &message) < 0) return false;
  bool found = false;
  for (int i = 0; i < ns_msg_count(message, ns_s_an); ++i) {
    ns_rr record;
    if (ns_parserr(&message, ns_s_an, i, &record) < 0) break;
    // An answer may also hold other types, such as the CNAME that led to an A record; those are
    // passed over.
    if (ns_rr_type(record) == type && each(message, record)) found = true;
  }
  return found;
}

}  // namespace

bool AskServerForAddresses(uint32_t server, uint16_t port, const std::string& name,
                           std::vector<std::array<unsigned char, 4>>* addresses) {
  if (!addresses || name.empty()) return false;
  addresses->clear();
  return AskServer(server, port, name, ns_t_a, [&](const ns_msg&, const ns_rr& record) {
    if (ns_rr_rdlen(record) != 4) return false;
    std::array<unsigned char, 4> bytes{};
    std::memcpy(bytes.data(), ns_rr_rdata(record), 4);
    if (std::find(addresses->begin(), addresses->end(), bytes) == addresses->end()) addresses->push_back(bytes);
    return true;
  });
}

bool AskServerForName(uint32_t server, uint16_t port, const unsigned char address[4], std::string* name) {
  if (!name) return false;
  name->clear();
  // The longest question, 255.255.255.255.in-addr.arpa, has 28 characters.
  char question[64];
  std::snprintf(question, sizeof question, "%u.%u.%u.%u.in-addr.arpa", address[3], address[2], address[1],
                address[0]);
  return AskServer(server, port, question, ns_t_ptr, [&](const ns_msg& message, const ns_rr& record) {
    if (!name->empty()) return true;  // the first name given
    char text[NS_MAXDNAME];
    // The name may be compressed, with pointers to earlier parts of the message, so the whole
    // message's bounds are needed.
    if (ns_name_uncompress(ns_msg_base(message), ns_msg_end(message), ns_rr_rdata(record), text, sizeof text) < 0 ||
        !*text)
      return false;
    *name = text;
    return true;
  });
}

}  // namespace platform::net
