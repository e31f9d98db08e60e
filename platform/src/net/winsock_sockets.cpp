// The Windows socket calls: IPv4 sockets over the host's, IPX sockets over
// the table a test installs. SOCKET values are ids of this table, never the
// host's descriptors, so a closed socket's number does not name another.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/ipx_table.h"
#include "socket_host.h"
#include "win32/winsock2.h"

namespace {

using platform::net::SetWsaError;

struct IpxState {
  bool bound = false;
  int exchange = -1;  // index into the record once connected
};

struct Entry {
  int fd = -1;  // the host's socket (IPv4)
  bool ipx = false;
  int type = 0;
  IpxState ipxState;
  bool receiveTimeout = false;  // SO_RCVTIMEO set: a timed-out recv says so
};

struct Table {
  std::mutex mutex;
  std::map<SOCKET, std::shared_ptr<Entry>> sockets;
  SOCKET next = 0x100;
  // The installed IPX network.
  bool ipxInstalled = false;
  platform::ipx::Table ipx;
  std::vector<platform::ipx::Exchange> exchanges;
};

Table& Sockets() {
  static Table* table = new Table;
  return *table;
}

int Fail(int error) {
  SetWsaError(error);
  return SOCKET_ERROR;
}

// The entry of a socket, or null with the error set.
std::shared_ptr<Entry> Find(SOCKET s) {
  if (!platform::net::WinsockStarted()) {
    SetWsaError(int(WSANOTINITIALISED));
    return nullptr;
  }
  Table& t = Sockets();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.sockets.find(s);
  if (it == t.sockets.end()) {
    SetWsaError(int(WSAENOTSOCK));
    return nullptr;
  }
  return it->second;
}

int IpxConnect(Entry& e, const sockaddr* name, int namelen) {
  if (namelen < int(sizeof(SOCKADDR_IPX)) || name->sa_family != AF_IPX) return Fail(int(WSAEFAULT));
  const auto* ipx = reinterpret_cast<const SOCKADDR_IPX*>(name);
  Table& t = Sockets();
  std::lock_guard<std::mutex> lock(t.mutex);
  if (e.ipxState.exchange >= 0) return Fail(int(WSAEISCONN));
  platform::ipx::Peer wanted;
  std::memcpy(wanted.network.data(), ipx->sa_netnum, 4);
  std::memcpy(wanted.node.data(), ipx->sa_nodenum, 6);
  wanted.socket = ntohs(ipx->sa_socket);
  auto peer = std::find_if(t.ipx.peers.begin(), t.ipx.peers.end(), [&](const platform::ipx::Peer& p) {
    return p.network == wanted.network && p.node == wanted.node && p.socket == wanted.socket;
  });
  platform::ipx::Exchange exchange;
  exchange.peer = peer == t.ipx.peers.end() ? wanted : *peer;
  exchange.peer.accepts = peer != t.ipx.peers.end() && peer->accepts;
  exchange.connected = exchange.peer.accepts;
  t.exchanges.push_back(exchange);
  if (peer == t.ipx.peers.end()) return Fail(int(WSAETIMEDOUT));
  if (!peer->accepts) return Fail(int(WSAECONNREFUSED));
  e.ipxState.exchange = int(t.exchanges.size() - 1);
  return 0;
}

// The record of a connected IPX socket, under the table's lock.
platform::ipx::Exchange* IpxExchange(Entry& e) {
  Table& t = Sockets();
  if (e.ipxState.exchange < 0 || size_t(e.ipxState.exchange) >= t.exchanges.size()) return nullptr;
  return &t.exchanges[size_t(e.ipxState.exchange)];
}

}  // namespace

namespace platform::ipx {

void InstallTable(const Table& table) {
  ::Table& t = Sockets();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.ipxInstalled = true;
  t.ipx = table;
  t.exchanges.clear();
  for (auto& [id, entry] : t.sockets)
    if (entry->ipx) entry->ipxState.exchange = -1;
}

void RemoveTable() {
  ::Table& t = Sockets();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.ipxInstalled = false;
  t.ipx = {};
  t.exchanges.clear();
  for (auto& [id, entry] : t.sockets)
    if (entry->ipx) entry->ipxState.exchange = -1;
}

std::vector<Exchange> Exchanges() {
  ::Table& t = Sockets();
  std::lock_guard<std::mutex> lock(t.mutex);
  return t.exchanges;
}

}  // namespace platform::ipx

SOCKET WINAPI socket(int af, int type, int protocol) {
  if (!platform::net::WinsockStarted()) {
    SetWsaError(int(WSANOTINITIALISED));
    return INVALID_SOCKET;
  }
  auto entry = std::make_shared<Entry>();
  entry->type = type;
  Table& t = Sockets();
  if (af == AF_IPX) {
    std::lock_guard<std::mutex> lock(t.mutex);
    if (!t.ipxInstalled) {
      SetWsaError(int(WSAEAFNOSUPPORT));
      return INVALID_SOCKET;
    }
    // Datagram (NSPROTO_IPX and the packet types above it) only: SPX is not offered.
    if (type != SOCK_DGRAM || protocol < NSPROTO_IPX || protocol > NSPROTO_IPX + 255) {
      SetWsaError(type != SOCK_DGRAM ? int(WSAESOCKTNOSUPPORT) : int(WSAEPROTONOSUPPORT));
      return INVALID_SOCKET;
    }
    entry->ipx = true;
  } else if (af == AF_INET) {
    if (type != SOCK_STREAM && type != SOCK_DGRAM) {
      SetWsaError(int(WSAESOCKTNOSUPPORT));
      return INVALID_SOCKET;
    }
    int error = 0;
    entry->fd = platform::net::HostSocket(af, type, protocol, &error);
    if (entry->fd < 0) {
      SetWsaError(error);
      return INVALID_SOCKET;
    }
  } else {
    SetWsaError(int(WSAEAFNOSUPPORT));
    return INVALID_SOCKET;
  }
  std::lock_guard<std::mutex> lock(t.mutex);
  const SOCKET id = t.next;
  t.next += 4;
  t.sockets[id] = entry;
  return id;
}

int WINAPI connect(SOCKET s, const struct sockaddr* name, int namelen) {
  auto e = Find(s);
  if (!e) return SOCKET_ERROR;
  if (!name) return Fail(int(WSAEFAULT));
  if (e->ipx) return IpxConnect(*e, name, namelen);
  if (namelen < int(sizeof(sockaddr_in)) || name->sa_family != AF_INET) return Fail(int(WSAEFAULT));
  int error = 0;
  if (platform::net::HostConnect(e->fd, name, int(sizeof(sockaddr_in)), &error) < 0) return Fail(error);
  return 0;
}

int WINAPI bind(SOCKET s, const struct sockaddr* name, int namelen) {
  auto e = Find(s);
  if (!e) return SOCKET_ERROR;
  if (!name) return Fail(int(WSAEFAULT));
  if (e->ipx) {
    if (namelen < int(sizeof(SOCKADDR_IPX)) || name->sa_family != AF_IPX) return Fail(int(WSAEFAULT));
    std::lock_guard<std::mutex> lock(Sockets().mutex);
    if (e->ipxState.bound) return Fail(int(WSAEINVAL));
    e->ipxState.bound = true;
    return 0;
  }
  if (namelen < int(sizeof(sockaddr_in)) || name->sa_family != AF_INET) return Fail(int(WSAEFAULT));
  int error = 0;
  if (platform::net::HostBind(e->fd, name, int(sizeof(sockaddr_in)), &error) < 0) return Fail(error);
  return 0;
}

int WINAPI send(SOCKET s, const char* buf, int len, int flags) {
  auto e = Find(s);
  if (!e) return SOCKET_ERROR;
  if (len < 0 || (!buf && len > 0)) return Fail(int(WSAEFAULT));
  if (e->ipx) {
    std::lock_guard<std::mutex> lock(Sockets().mutex);
    platform::ipx::Exchange* x = IpxExchange(*e);
    if (!x) return Fail(int(WSAENOTCONN));
    if (x->shutDownSending) return Fail(int(WSAESHUTDOWN));
    x->sent.append(buf, size_t(len));
    return len;
  }
  int error = 0;
  const int n = platform::net::HostSend(e->fd, buf, len, flags, &error);
  return n < 0 ? Fail(error) : n;
}

int WINAPI recv(SOCKET s, char* buf, int len, int flags) {
  auto e = Find(s);
  if (!e) return SOCKET_ERROR;
  if (len < 0 || (!buf && len > 0)) return Fail(int(WSAEFAULT));
  if (e->ipx) {
    // The table's peers never answer: no datagram is waiting.
    std::lock_guard<std::mutex> lock(Sockets().mutex);
    if (!IpxExchange(*e)) return Fail(int(WSAENOTCONN));
    return 0;
  }
  int error = 0;
  const int n = platform::net::HostRecv(e->fd, buf, len, flags, &error);
  if (n < 0 && error == int(WSAEWOULDBLOCK) && e->receiveTimeout) error = int(WSAETIMEDOUT);
  return n < 0 ? Fail(error) : n;
}

int WINAPI setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen) {
  auto e = Find(s);
  if (!e) return SOCKET_ERROR;
  if (level != SOL_SOCKET || optname != SO_RCVTIMEO) return Fail(int(WSAENOPROTOOPT));
  if (!optval || optlen < int(sizeof(DWORD))) return Fail(int(WSAEFAULT));
  DWORD ms = 0;
  std::memcpy(&ms, optval, sizeof ms);
  // The table's IPX peers never keep a recv waiting.
  if (e->ipx) return 0;
  int error = 0;
  if (platform::net::HostSetReceiveTimeout(e->fd, unsigned(ms), &error) < 0) return Fail(error);
  e->receiveTimeout = ms != 0;
  return 0;
}

int WINAPI shutdown(SOCKET s, int how) {
  auto e = Find(s);
  if (!e) return SOCKET_ERROR;
  if (how < SD_RECEIVE || how > SD_BOTH) return Fail(int(WSAEINVAL));
  if (e->ipx) {
    std::lock_guard<std::mutex> lock(Sockets().mutex);
    platform::ipx::Exchange* x = IpxExchange(*e);
    if (!x) return Fail(int(WSAENOTCONN));
    if (how != SD_RECEIVE) x->shutDownSending = true;
    return 0;
  }
  int error = 0;
  if (platform::net::HostShutdown(e->fd, how, &error) < 0) return Fail(error);
  return 0;
}

int WINAPI closesocket(SOCKET s) {
  if (!platform::net::WinsockStarted()) return Fail(int(WSANOTINITIALISED));
  std::shared_ptr<Entry> e;
  {
    Table& t = Sockets();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.sockets.find(s);
    if (it == t.sockets.end()) return Fail(int(WSAENOTSOCK));
    e = it->second;
    t.sockets.erase(it);
    if (e->ipx)
      if (platform::ipx::Exchange* x = IpxExchange(*e)) x->closed = true;
  }
  if (e->ipx) return 0;
  int error = 0;
  if (platform::net::HostClose(e->fd, &error) < 0) return Fail(error);
  return 0;
}

int WINAPI getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen) {
  auto e = Find(s);
  if (!e) return SOCKET_ERROR;
  if (!optval || !optlen) return Fail(int(WSAEFAULT));
  if (e->ipx && level == NSPROTO_IPX) {
    std::lock_guard<std::mutex> lock(Sockets().mutex);
    const auto& adapters = Sockets().ipx.adapters;
    if (optname == IPX_MAX_ADAPTER_NUM) {
      if (*optlen < int(sizeof(int))) return Fail(int(WSAEFAULT));
      const int count = int(adapters.size());
      std::memcpy(optval, &count, sizeof count);
      *optlen = int(sizeof count);
      return 0;
    }
    if (optname == IPX_ADDRESS) {
      if (*optlen < int(sizeof(IPX_ADDRESS_DATA))) return Fail(int(WSAEFAULT));
      IPX_ADDRESS_DATA data;
      std::memcpy(&data, optval, sizeof data);
      if (data.adapternum < 0 || size_t(data.adapternum) >= adapters.size()) return Fail(int(WSAEINVAL));
      const platform::ipx::Adapter& a = adapters[size_t(data.adapternum)];
      std::memcpy(data.netnum, a.network.data(), 4);
      std::memcpy(data.nodenum, a.node.data(), 6);
      data.wan = a.wan ? 1 : 0;
      data.status = 1;
      data.maxpkt = a.maxPacket;
      data.linkspeed = a.linkSpeed;
      std::memcpy(optval, &data, sizeof data);
      *optlen = int(sizeof data);
      return 0;
    }
    return Fail(int(WSAENOPROTOOPT));
  }
  if (level != SOL_SOCKET || (optname != SO_TYPE && optname != SO_ERROR)) return Fail(int(WSAENOPROTOOPT));
  if (*optlen < int(sizeof(int))) return Fail(int(WSAEFAULT));
  int value = 0;
  if (e->ipx) {
    value = optname == SO_TYPE ? e->type : 0;
  } else {
    int error = 0;
    if (platform::net::HostSocketOption(e->fd, optname, &value, &error) < 0) return Fail(error);
  }
  std::memcpy(optval, &value, sizeof value);
  *optlen = int(sizeof value);
  return 0;
}
