// Windows Sockets start-up, gethostbyname over the host's resolver, and the
// name server the machine's settings name.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/identity.h"
#include "platform/name_server.h"
#include "platform/text.h"
#include "test_root.h"
#include "win32/registry.h"
#include "win32/winsock.h"

namespace {

// Each successful start has to be matched by one cleanup. The refused version 0.9 does not count
// as a start, so the cleanup after it has nothing to undo and fails.
TEST(Winsock, StartUpVersions) {
  WSADATA data{};
  EXPECT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  EXPECT_EQ(data.wVersion, MAKEWORD(2, 2));
  EXPECT_EQ(WSACleanup(), 0);
  EXPECT_EQ(WSAStartup(MAKEWORD(0, 9), &data), int(WSAVERNOTSUPPORTED));
  EXPECT_EQ(WSACleanup(), -1) << "nothing started";
  EXPECT_EQ(WSAGetLastError(), int(WSANOTINITIALISED));
}

TEST(Winsock, HostLookup) {
  // This holds only while no start is outstanding in the process, so other tests have to balance
  // their WSAStartup calls.
  EXPECT_EQ(gethostbyname("localhost"), nullptr) << "before WSAStartup";
  EXPECT_EQ(WSAGetLastError(), int(WSANOTINITIALISED));
  WSADATA data{};
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  struct Case {
    const char* name;
    bool found;
  };
  // The case table keeps only a pointer into this string, so it has to live as long as the loop.
  const std::string own = platform::ToUtf8(platform::ComputerName());
  // Only names the machine answers itself: no query leaves it.
  for (const Case& c : {Case{"localhost", true}, Case{"127.0.0.1", true}, Case{own.c_str(), true}}) {
    const hostent* host = gethostbyname(c.name);
    ASSERT_EQ(host != nullptr, c.found) << c.name;
    if (!host) {
      EXPECT_EQ(WSAGetLastError(), int(WSAHOST_NOT_FOUND));
      continue;
    }
    EXPECT_EQ(host->h_addrtype, AF_INET);
    EXPECT_EQ(host->h_length, 4);
    ASSERT_NE(host->h_addr_list[0], nullptr);
    // Addresses are in network order, first octet first. The machine's own name has to give the
    // loopback address too.
    const unsigned char loopback[4] = {127, 0, 0, 1};
    EXPECT_EQ(std::memcmp(host->h_addr_list[0], loopback, 4), 0) << c.name;
  }
  EXPECT_EQ(WSACleanup(), 0);
}

}  // namespace

namespace {

// The machine's name server as its TCP/IP settings name it: the first entry
// of a list, a port after ":", and nothing for an entry that names no server.
TEST(Winsock, TheConfiguredNameServer) {
  // A fresh root holds no name server setting, which the "none named" check below relies on.
  tovtest::TempRoot root;
  uint32_t address = 0;
  uint16_t port = 0;
  EXPECT_FALSE(platform::SystemNameServer(&address, &port)) << "none named";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters", 0, nullptr,
                            0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  struct Case {
    const char16_t* value;
    bool named;
    unsigned char bytes[4];
    uint16_t port;
  };
  const Case cases[] = {
      {u"127.0.0.1:5353", true, {127, 0, 0, 1}, 5353},
      {u"10.1.2.3", true, {10, 1, 2, 3}, 53},
      {u" , 10.1.2.4 10.9.9.9", true, {10, 1, 2, 4}, 53},
      {u"10.1.2.5:53,10.9.9.9:54", true, {10, 1, 2, 5}, 53},
      {u"", false, {}, 0},
      {u"127.1", false, {}, 0},
      {u"10.1.2.3:0", false, {}, 0},
      {u"10.1.2.3:65536", false, {}, 0},
      {u"10.1.2.3:", false, {}, 0},
      {u"10.1.2.256", false, {}, 0},
      {u"ns.example.net", false, {}, 0},
      {u"10.1.2.3.4", false, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.value));
    const std::u16string value = c.value;
    ASSERT_EQ(RegSetValueExW(key, u"NameServer", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             DWORD((value.size() + 1) * sizeof(char16_t))),
              ERROR_SUCCESS);
    // Reset so that a result left from the previous case cannot satisfy this one.
    address = 0;
    port = 0;
    ASSERT_EQ(platform::SystemNameServer(&address, &port), c.named);
    if (!c.named) continue;
    // The address is compared as memory, since it is kept in network order whatever the byte order
    // of the host.
    EXPECT_EQ(std::memcmp(&address, c.bytes, 4), 0);
    EXPECT_EQ(port, c.port);
  }
  RegCloseKey(key);
}

}  // namespace
