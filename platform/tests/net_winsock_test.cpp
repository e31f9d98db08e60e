// Windows Sockets start-up and gethostbyname over the host's resolver.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/identity.h"
#include "platform/text.h"
#include "win32/winsock.h"

namespace {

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
  EXPECT_EQ(gethostbyname("localhost"), nullptr) << "before WSAStartup";
  EXPECT_EQ(WSAGetLastError(), int(WSANOTINITIALISED));
  WSADATA data{};
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  struct Case {
    const char* name;
    bool found;
  };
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
    const unsigned char loopback[4] = {127, 0, 0, 1};
    EXPECT_EQ(std::memcmp(host->h_addr_list[0], loopback, 4), 0) << c.name;
  }
  EXPECT_EQ(WSACleanup(), 0);
}

}  // namespace
