// Windows Sockets start-up and the lookups (gethostbyname, gethostbyaddr,
// getnameinfo, gethostname, inet_addr): over the name server the machine's
// TCP/IP settings name, else over the host's resolver.
#include <array>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "host_resolver.h"
#include "socket_host.h"
#include "platform/identity.h"
#include "platform/name_server.h"
#include "platform/text.h"
#include "win32/base.h"
#include "win32/winsock2.h"

namespace {

std::atomic<int> g_startups{0};
thread_local int t_lastError = 0;

// The answer of the thread's last lookup.
struct HostAnswer {
  std::string name;
  std::vector<std::array<char, 4>> addresses;
  std::vector<char*> pointers;
  char* aliases[1] = {nullptr};
  hostent entry{};
};
thread_local HostAnswer t_answer;

// Fills the thread's answer with one name and its addresses.
hostent* Answer(const std::string& name, const std::vector<std::array<unsigned char, 4>>& found) {
  HostAnswer& a = t_answer;
  a.name = name;
  a.addresses.clear();
  for (const auto& bytes : found) a.addresses.push_back({char(bytes[0]), char(bytes[1]), char(bytes[2]), char(bytes[3])});
  a.pointers.clear();
  for (auto& bytes : a.addresses) a.pointers.push_back(bytes.data());
  a.pointers.push_back(nullptr);
  a.entry.h_name = a.name.data();
  a.entry.h_aliases = a.aliases;
  a.entry.h_addrtype = AF_INET;
  a.entry.h_length = 4;
  a.entry.h_addr_list = a.pointers.data();
  t_lastError = 0;
  return &a.entry;
}

// The addresses of a name: the configured name server's answer when a server
// is named and knows the name, else the host's (its hosts file knows the
// local host and this machine's own names).
bool AddressesOf(const std::string& name, std::vector<std::array<unsigned char, 4>>* found) {
  uint32_t server = 0;
  uint16_t port = 0;
  uint32_t numeric = 0;
  if (name != "localhost" && !platform::net::HostParseIPv4(name.c_str(), &numeric) &&
      platform::SystemNameServer(&server, &port) &&
      platform::net::AskServerForAddresses(server, port, name, found))
    return true;
  return platform::net::ResolveIPv4(name, found);
}

// The name of an address: where a name server is named, only its answer
// counts (the loopback address stays the host's local host).
bool NameOf(const unsigned char bytes[4], std::string* name) {
  const bool loopback = bytes[0] == 127 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 1;
  uint32_t server = 0;
  uint16_t port = 0;
  if (!loopback && platform::SystemNameServer(&server, &port))
    return platform::net::AskServerForName(server, port, bytes, name);
  return platform::net::HostNameOf(bytes, false, name);
}

}  // namespace

namespace platform::net {
bool WinsockStarted() { return g_startups.load() > 0; }
void SetWsaError(int error) { t_lastError = error; }
}  // namespace platform::net

void WINAPI WSASetLastError(int iError) { t_lastError = iError; }

int WINAPI WSAStartup(WORD requested, LPWSADATA data) {
  if (!data) return int(WSAEFAULT);
  std::memset(data, 0, sizeof *data);
  data->wHighVersion = MAKEWORD(2, 2);
  const int major = LOBYTE(requested), minor = HIBYTE(requested);
  if (major < 1 || (major == 1 && minor < 1)) {
    data->wVersion = MAKEWORD(2, 2);
    return int(WSAVERNOTSUPPORTED);
  }
  data->wVersion = (major > 2 || (major == 2 && minor > 2)) ? MAKEWORD(2, 2) : requested;
  std::strcpy(data->szDescription, "WinSock 2.0");
  std::strcpy(data->szSystemStatus, "Running");
  ++g_startups;
  return 0;
}

int WINAPI WSACleanup(void) {
  int count = g_startups.load();
  while (count > 0 && !g_startups.compare_exchange_weak(count, count - 1)) {
  }
  if (count <= 0) {
    t_lastError = int(WSANOTINITIALISED);
    return -1;
  }
  return 0;
}

int WINAPI WSAGetLastError(void) { return t_lastError; }

struct hostent* WINAPI gethostbyname(const char* name) {
  if (g_startups.load() <= 0) {
    t_lastError = int(WSANOTINITIALISED);
    return nullptr;
  }
  std::string lookup = name ? name : "";
  // The computer answers to its own name as the local host.
  if (lookup.empty() || platform::EqualsNoCase(platform::FromUtf8(lookup), platform::ComputerName()))
    lookup = "localhost";
  std::vector<std::array<unsigned char, 4>> found;
  if (!AddressesOf(lookup, &found)) {
    t_lastError = int(WSAHOST_NOT_FOUND);
    return nullptr;
  }
  return Answer(name && name[0] ? name : lookup, found);
}

struct hostent* WINAPI gethostbyaddr(const char* addr, int len, int type) {
  if (g_startups.load() <= 0) {
    t_lastError = int(WSANOTINITIALISED);
    return nullptr;
  }
  if (!addr) {
    t_lastError = int(WSAEFAULT);
    return nullptr;
  }
  if (type != AF_INET || len != 4) {
    t_lastError = int(WSAEAFNOSUPPORT);
    return nullptr;
  }
  std::array<unsigned char, 4> bytes{};
  std::memcpy(bytes.data(), addr, 4);
  std::string name;
  if (!NameOf(bytes.data(), &name)) {
    t_lastError = int(WSAHOST_NOT_FOUND);
    return nullptr;
  }
  return Answer(name, {bytes});
}

int WINAPI getnameinfo(const struct sockaddr* sa, int salen, char* host, DWORD hostlen, char* serv, DWORD servlen,
                       int flags) {
  auto fail = [](int error) {
    t_lastError = error;
    return error;
  };
  if (g_startups.load() <= 0) return fail(int(WSANOTINITIALISED));
  if (!sa || salen < int(sizeof(sockaddr_in)) || (!host && !serv)) return fail(int(WSAEFAULT));
  if (sa->sa_family != AF_INET) return fail(int(WSAEAFNOSUPPORT));
  const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
  if (host && hostlen) {
    unsigned char bytes[4];
    std::memcpy(bytes, &in->sin_addr.s_addr, 4);
    std::string name;
    const bool found = !(flags & NI_NUMERICHOST) && NameOf(bytes, &name);
    if (!found) {
      if (flags & NI_NAMEREQD) return fail(int(WSAHOST_NOT_FOUND));
      platform::net::HostNameOf(bytes, true, &name);
    }
    if (found && (flags & NI_NOFQDN)) name = name.substr(0, name.find('.'));
    if (name.size() + 1 > hostlen) return fail(int(WSAEFAULT));
    std::memcpy(host, name.c_str(), name.size() + 1);
  }
  if (serv && servlen) {
    const std::string port = std::to_string(ntohs(in->sin_port));
    if (port.size() + 1 > servlen) return fail(int(WSAEFAULT));
    std::memcpy(serv, port.c_str(), port.size() + 1);
  }
  t_lastError = 0;
  return 0;
}

int WINAPI gethostname(char* name, int namelen) {
  if (g_startups.load() <= 0) {
    t_lastError = int(WSANOTINITIALISED);
    return SOCKET_ERROR;
  }
  const std::string own = platform::ToUtf8(platform::ComputerName());
  if (!name || namelen < 0 || own.size() + 1 > size_t(namelen)) {
    t_lastError = int(WSAEFAULT);
    return SOCKET_ERROR;
  }
  std::memcpy(name, own.c_str(), own.size() + 1);
  return 0;
}

ULONG WINAPI inet_addr(const char* cp) {
  uint32_t address = 0;
  if (!platform::net::HostParseIPv4(cp, &address)) return INADDR_NONE;
  return address;
}
