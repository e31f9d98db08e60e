// The IPX network a test installs, since the host has no IPX: the local
// adapters (what the IPX socket options answer) and the peers an IPX socket
// can connect to, each accepting or refusing. Everything an IPX socket does
// to a peer is recorded, so a test can see what was connected and sent.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "win32/base.h"

namespace platform::ipx {

struct Adapter {
  std::array<uint8_t, 4> network{};
  std::array<uint8_t, 6> node{};
  bool wan = false;
  int maxPacket = 1467;
  uint32_t linkSpeed = 100000;  // 100 bytes per second units, as the record counts
};

struct Peer {
  std::array<uint8_t, 4> network{};
  std::array<uint8_t, 6> node{};
  uint16_t socket = 0;  // host byte order
  bool accepts = true;
};

// What an IPX socket did: every connect (accepted or not) and what it sent.
struct Exchange {
  Peer peer;
  bool connected = false;
  bool shutDownSending = false;
  bool closed = false;
  std::string sent;
};

struct Table {
  std::vector<Adapter> adapters;
  std::vector<Peer> peers;
};

// Installs the table (replacing one installed before and clearing the record).
PLATFORM_API void InstallTable(const Table& table);
// Removes it: IPX sockets cannot be created again.
PLATFORM_API void RemoveTable();
// The exchanges since the table was installed, in connect order.
PLATFORM_API std::vector<Exchange> Exchanges();

}  // namespace platform::ipx
