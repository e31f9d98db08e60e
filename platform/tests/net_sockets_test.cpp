// The Windows socket calls: IPv4 over the host's sockets (against a loopback
// listener), IPX over an installed table, and the address helpers.
#include <gtest/gtest.h>

#include <cstring>

#include "loopback_listener.h"
#include "platform/identity.h"
#include "platform/ipx_table.h"
#include "platform/text.h"
#include "win32/winsock2.h"

namespace {

// Holds one start-up of the socket library for the length of a test. Tests declare it first, so it
// is destroyed last, after the listener. Clean-up runs only after a successful start, which keeps
// the two calls balanced.
struct Winsock {
  Winsock() {
    WSADATA data{};
    started = WSAStartup(MAKEWORD(2, 0), &data) == 0;
  }
  ~Winsock() {
    if (started) WSACleanup();
  }
  bool started = false;
};

// Takes the port in host order and swaps it. inet_addr already returns network order, so the
// address must not go through htonl as well.
sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(u_short(port));
  a.sin_addr.s_addr = inet_addr("127.0.0.1");
  return a;
}

// Has no Winsock object on purpose. It depends on no start-up being open in the process, so a test
// that left one behind would make this one fail.
TEST(WinsockSockets, NeedStartUp) {
  EXPECT_EQ(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), int(WSANOTINITIALISED));
  char name[64];
  EXPECT_EQ(gethostname(name, int(sizeof name)), SOCKET_ERROR);
}

// The listener keeps its text back until Release, which fixes the order of events: send, end the
// sending side, wait until the listener has seen that end, compare what it got, and only then read
// its answer.
TEST(WinsockSockets, StreamToALoopbackListener) {
  Winsock ws;
  tovtest::LoopbackListener listener("tail bytes");
  ASSERT_TRUE(listener.ok());
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_NE(s, INVALID_SOCKET);
  sockaddr_in a = Loopback(listener.port());
  ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  EXPECT_EQ(send(s, "hello", 5, 0), 5);
  // Ends only the sending direction. The socket can still receive, which the reading loop further
  // down relies on.
  EXPECT_EQ(shutdown(s, SD_SEND), 0);
  // Has to come before Received: send returning 5 does not mean that the peer has read the bytes
  // yet.
  ASSERT_TRUE(listener.WaitForClientEnd());
  EXPECT_EQ(listener.Received(), "hello");
  EXPECT_EQ(send(s, "x", 1, 0), SOCKET_ERROR) << "sending was shut down";
  listener.Release();
  std::string got;
  // Smaller than the ten bytes of the answer, so at least three reads are needed. TCP may split
  // the stream at other places too, hence each piece is appended by the count returned.
  char piece[4];
  int n;
  while ((n = recv(s, piece, sizeof piece, 0)) > 0) got.append(piece, size_t(n));
  // The loop also stops on SOCKET_ERROR; zero shows that the peer ended the stream in order.
  EXPECT_EQ(n, 0);
  EXPECT_EQ(got, "tail bytes");
  int type = 0, size = sizeof type;
  EXPECT_EQ(getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size), 0);
  EXPECT_EQ(type, SOCK_STREAM);
  EXPECT_EQ(closesocket(s), 0);
  // A closed handle is no longer known: closing it again and sending on it both give WSAENOTSOCK,
  // not an error about the connection.
  EXPECT_EQ(closesocket(s), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), int(WSAENOTSOCK));
  EXPECT_EQ(send(s, "x", 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), int(WSAENOTSOCK));
}

// A receive time-out ends a recv the peer leaves waiting; the data the peer
// sends later is still read; other options are not known.
TEST(WinsockSockets, AReceiveTimeOutEndsAWaitForNothing) {
  Winsock ws;
  tovtest::LoopbackListener listener("late");
  ASSERT_TRUE(listener.ok());
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_NE(s, INVALID_SOCKET);
  sockaddr_in a = Loopback(listener.port());
  ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  EXPECT_EQ(shutdown(s, SD_SEND), 0);
  ASSERT_TRUE(listener.WaitForClientEnd());
  // Windows takes this option as a DWORD of milliseconds, where POSIX systems take a timeval.
  const DWORD wait = 200;
  ASSERT_EQ(setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait), sizeof wait), 0);
  char piece[8];
  // The peer is connected but silent until Release, so this call waits out the 200 ms.
  EXPECT_EQ(recv(s, piece, sizeof piece, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), int(WSAETIMEDOUT));
  // The time-out has not spoiled the socket: the same one now reads the late text up to the end of
  // the stream. The 200 ms limit stays set and applies to each of these reads too.
  listener.Release();
  std::string got;
  int n;
  while ((n = recv(s, piece, sizeof piece, 0)) > 0) got.append(piece, size_t(n));
  EXPECT_EQ(n, 0);
  EXPECT_EQ(got, "late");
  // SO_TYPE can be read, as the stream test does, but not set.
  EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<const char*>(&wait), sizeof wait), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), int(WSAENOPROTOOPT));
  // Two bytes are too few for the DWORD this option needs; the fault concerns the length, since
  // the option itself was accepted above.
  EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait), 2), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), int(WSAEFAULT));
  EXPECT_EQ(closesocket(s), 0);
}

TEST(WinsockSockets, RefusedConnection) {
  Winsock ws;
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_NE(s, INVALID_SOCKET);
  // Nobody listens on this port, so the host refuses at once and the error differs from that of a
  // silent peer. The socket outlives the failed connect and still has to be closed.
  sockaddr_in a = Loopback(tovtest::LoopbackListener::ClosedPort());
  EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), int(WSAECONNREFUSED));
  EXPECT_EQ(closesocket(s), 0);
}

TEST(WinsockSockets, AddressHelpers) {
  Winsock ws;
  struct Case {
    const char* text;
    ULONG expected;  // network order, as bytes a.b.c.d
  } cases[] = {
      {"127.0.0.1", 0x0100007Fu},  {"10.1.2.3", 0x0302010Au}, {"0x7f.1", 0x0100007Fu},
      {"255.255.255.255", INADDR_NONE}, {"1.2.3.256", INADDR_NONE}, {"host", INADDR_NONE}, {"", INADDR_NONE},
  };
  for (const Case& c : cases) EXPECT_EQ(inet_addr(c.text), c.expected) << c.text;
  // 16396 is 0x400C; with its two bytes swapped it is 0x0C40.
  EXPECT_EQ(htons(16396), 0x0C40);
  EXPECT_EQ(htonl(1), 0x01000000u);

  // Compared as UTF-8, so own.size() counts bytes. A buffer of exactly that size, used below, is
  // one byte short.
  const std::string own = platform::ToUtf8(platform::ComputerName());
  char name[256];
  ASSERT_EQ(gethostname(name, int(sizeof name)), 0);
  EXPECT_EQ(std::string(name), own);
  EXPECT_EQ(gethostname(name, int(own.size())), SOCKET_ERROR) << "no room for the end mark";
  EXPECT_EQ(WSAGetLastError(), int(WSAEFAULT));

  sockaddr_in a = Loopback(9100);
  char host[NI_MAXHOST], serv[NI_MAXSERV];
  // Both numeric flags keep name and service lookups out, so the texts do not depend on the host's
  // configuration.
  ASSERT_EQ(getnameinfo(reinterpret_cast<sockaddr*>(&a), sizeof a, host, sizeof host, serv, sizeof serv,
                        NI_NUMERICHOST | NI_NUMERICSERV),
            0);
  EXPECT_STREQ(host, "127.0.0.1");
  EXPECT_STREQ(serv, "9100");
  const char loop[4] = {127, 0, 0, 1};
  // The result belongs to the socket library: it is not freed here, and a later lookup may
  // overwrite it.
  const hostent* back = gethostbyaddr(loop, 4, AF_INET);
  ASSERT_NE(back, nullptr) << "the loopback address has a name on every host";
  EXPECT_EQ(back->h_length, 4);
  EXPECT_EQ(std::memcmp(back->h_addr_list[0], loop, 4), 0);
  // An IPv4 address has four bytes, and only four lie behind this pointer, so a length of 16 has
  // to be refused before the address is read.
  EXPECT_EQ(gethostbyaddr(loop, 16, AF_INET), nullptr);
}

TEST(WinsockSockets, IpxOnlyWithAnInstalledTable) {
  Winsock ws;
  // The table is shared by the whole process, so the test starts by making sure that none is
  // installed and removes its own at the end.
  platform::ipx::RemoveTable();
  EXPECT_EQ(socket(AF_IPX, SOCK_DGRAM, NSPROTO_IPX), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), int(WSAEAFNOSUPPORT));

  platform::ipx::Table table;
  // An adapter is a 4-byte network and a 6-byte node. The second one also sets the WAN mark, the
  // packet size 576 and the link speed 640, which are read back below.
  table.adapters.push_back({{0, 0, 0, 1}, {2, 0, 0, 0, 0, 1}});
  table.adapters.push_back({{0xAB, 0xCD, 0, 2}, {2, 0, 0, 0, 0, 2}, true, 576, 640});
  // The last field decides the answer to a connect: node 2 accepts and node 3 refuses. Node 9,
  // used below, is not listed and so times out.
  table.peers.push_back({{0, 0, 0, 1}, {0, 0, 0, 0, 0, 2}, 16396, true});
  table.peers.push_back({{0, 0, 0, 1}, {0, 0, 0, 0, 0, 3}, 16396, false});
  platform::ipx::InstallTable(table);

  EXPECT_EQ(socket(AF_IPX, SOCK_STREAM, NSPROTO_IPX), INVALID_SOCKET) << "no SPX";
  SOCKET s = socket(AF_IPX, SOCK_DGRAM, NSPROTO_IPX);
  ASSERT_NE(s, INVALID_SOCKET);
  SOCKADDR_IPX local{};
  local.sa_family = AF_IPX;
  EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);

  // The adapter options: the count, then each adapter's 24-byte record.
  int count = 0, size = sizeof count;
  ASSERT_EQ(getsockopt(s, NSPROTO_IPX, IPX_MAX_ADAPTER_NUM, reinterpret_cast<char*>(&count), &size), 0);
  EXPECT_EQ(count, 2);
  IPX_ADDRESS_DATA data{};
  // The number is an input in the same record that receives the answer. It counts from 0: 1
  // selects the second adapter, and 2, tried below, is past the end.
  data.adapternum = 1;
  size = sizeof data;
  ASSERT_EQ(getsockopt(s, NSPROTO_IPX, IPX_ADDRESS, reinterpret_cast<char*>(&data), &size), 0);
  EXPECT_EQ(size, 24);
  const unsigned char network[4] = {0xAB, 0xCD, 0, 2};
  EXPECT_EQ(std::memcmp(data.netnum, network, 4), 0);
  EXPECT_EQ(data.nodenum[5], 2);
  EXPECT_EQ(data.wan, 1);
  EXPECT_EQ(data.maxpkt, 576);
  EXPECT_EQ(data.linkspeed, 640u);
  data.adapternum = 2;
  EXPECT_EQ(getsockopt(s, NSPROTO_IPX, IPX_ADDRESS, reinterpret_cast<char*>(&data), &size), SOCKET_ERROR);

  // Builds the address of a peer on network 00 00 00 01. The table keeps the socket number in host
  // order while the address carries it in network order, hence htons.
  auto peer = [](unsigned char node) {
    SOCKADDR_IPX a{};
    a.sa_family = AF_IPX;
    a.sa_netnum[3] = 1;
    a.sa_nodenum[5] = char(node);
    a.sa_socket = htons(16396);
    return a;
  };
  SOCKADDR_IPX refusing = peer(3), absent = peer(9), accepting = peer(2);
  // All three attempts use one socket: a refused or timed-out connect leaves it fit for the next.
  EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&refusing), sizeof refusing), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), int(WSAECONNREFUSED));
  EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&absent), sizeof absent), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), int(WSAETIMEDOUT));
  ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&accepting), sizeof accepting), 0);
  EXPECT_EQ(send(s, "abc", 3, 0), 3);
  EXPECT_EQ(shutdown(s, SD_SEND), 0);
  char piece[8];
  EXPECT_EQ(recv(s, piece, sizeof piece, 0), 0) << "the table's peers never answer";
  EXPECT_EQ(closesocket(s), 0);

  // Every connect left an entry, the failed ones included, in the order of the calls: refusing,
  // absent, accepting. The list is read after closesocket, since the last entry is expected to be
  // marked closed.
  const auto exchanges = platform::ipx::Exchanges();
  ASSERT_EQ(exchanges.size(), 3u);
  EXPECT_FALSE(exchanges[0].connected);
  EXPECT_FALSE(exchanges[1].connected);
  EXPECT_TRUE(exchanges[2].connected);
  EXPECT_EQ(exchanges[2].sent, "abc");
  EXPECT_TRUE(exchanges[2].shutDownSending);
  EXPECT_TRUE(exchanges[2].closed);
  EXPECT_EQ(exchanges[2].peer.socket, 16396);
  platform::ipx::RemoveTable();
}

}  // namespace
