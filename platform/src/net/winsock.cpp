// Windows Sockets start-up and gethostbyname over the host's resolver.
#include <array>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "host_resolver.h"
#include "platform/identity.h"
#include "platform/text.h"
#include "win32/base.h"
#include "win32/winsock.h"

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

}  // namespace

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
  if (!platform::net::ResolveIPv4(lookup, &found)) {
    t_lastError = int(WSAHOST_NOT_FOUND);
    return nullptr;
  }
  HostAnswer& a = t_answer;
  a.name = name && name[0] ? name : lookup;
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
