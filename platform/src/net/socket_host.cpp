// The POSIX side of the Windows socket calls.
#include "socket_host.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>

namespace platform::net {

// Carries out socket calls on POSIX descriptors and reports failures as Windows Sockets codes.
// Each wrapper makes its host call and, on failure, passes errno through one translation table.
// The descriptor is the only state, and the caller holds it from creation to close.
int WsaErrorOf(int error) {
  switch (error) {
    case EINTR: return 10004;
    case EBADF: return 10038;  // not a socket
    case EACCES: case EPERM: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: case ENFILE: return 10024;
    // On Linux EWOULDBLOCK has the same value, so it needs no label of its own.
    case EAGAIN: return 10035;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ECONNABORTED: return 10053;
    case ECONNRESET: case EPIPE: return 10054;
    case ENOBUFS: case ENOMEM: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    default: return 10022;
  }
}

namespace {
// Reads errno, so it must run directly after the failed call, before anything else can change it.
int Fail(int* wsaError) {
  if (wsaError) *wsaError = WsaErrorOf(errno);
  return -1;
}
}  // namespace

int HostSocket(int family, int type, int protocol, int* wsaError) {
  // Close-on-exec keeps the descriptor out of programs this process starts.
  int fd = ::socket(family, type | SOCK_CLOEXEC, protocol);
  return fd < 0 ? Fail(wsaError) : fd;
}

int HostConnect(int fd, const void* address, int length, int* wsaError) {
  int rc;
  do rc = ::connect(fd, static_cast<const sockaddr*>(address), socklen_t(length));
  while (rc < 0 && errno == EINTR);
  return rc < 0 ? Fail(wsaError) : 0;
}

int HostBind(int fd, const void* address, int length, int* wsaError) {
  return ::bind(fd, static_cast<const sockaddr*>(address), socklen_t(length)) < 0 ? Fail(wsaError) : 0;
}

int HostSend(int fd, const char* data, int length, int flags, int* wsaError) {
  ssize_t n;
  // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE; now it gives EPIPE,
  // reported as 10054. The count may be less than length.
  do n = ::send(fd, data, size_t(length), flags | MSG_NOSIGNAL);
  while (n < 0 && errno == EINTR);
  return n < 0 ? Fail(wsaError) : int(n);
}

int HostRecv(int fd, char* data, int length, int flags, int* wsaError) {
  ssize_t n;
  // A result of 0 on a stream socket means the peer has finished sending.
  do n = ::recv(fd, data, size_t(length), flags);
  while (n < 0 && errno == EINTR);
  return n < 0 ? Fail(wsaError) : int(n);
}

int HostShutdown(int fd, int how, int* wsaError) {
  const int host = how == 0 ? SHUT_RD : how == 1 ? SHUT_WR : SHUT_RDWR;
  return ::shutdown(fd, host) < 0 ? Fail(wsaError) : 0;
}

// Not repeated after EINTR, unlike send: on Linux the descriptor is already released and its
// number may be in use again.
int HostClose(int fd, int* wsaError) { return ::close(fd) < 0 ? Fail(wsaError) : 0; }

int HostSocketOption(int fd, int windowsOption, int* value, int* wsaError) {
  const int option = windowsOption == 0x1008 ? SO_TYPE : windowsOption == 0x1007 ? SO_ERROR : -1;
  if (option < 0) {
    if (wsaError) *wsaError = 10042;
    return -1;
  }
  socklen_t size = sizeof *value;
  if (::getsockopt(fd, SOL_SOCKET, option, value, &size) < 0) return Fail(wsaError);
  // SO_ERROR's value is itself a host errno. Zero means no error and must skip the table, whose
  // default would make it 10022.
  if (option == SO_ERROR && *value) *value = WsaErrorOf(*value);
  return 0;
}

int HostSetReceiveTimeout(int fd, unsigned milliseconds, int* wsaError) {
  timeval t{};
  t.tv_sec = time_t(milliseconds / 1000);
  // The microseconds must stay below one million: 2500 ms becomes 2 s and 500000 µs.
  t.tv_usec = suseconds_t(milliseconds % 1000) * 1000;
  return ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t) < 0 ? Fail(wsaError) : 0;
}

bool HostParseIPv4(const char* text, uint32_t* networkOrder) {
  in_addr address{};
  // inet_aton also takes short forms: "127.1" reads as 127.0.0.1.
  if (!text || !*text || inet_aton(text, &address) == 0) return false;
  *networkOrder = address.s_addr;
  return true;
}

bool HostNameOf(const unsigned char bytes[4], bool numericOnly, std::string* name) {
  sockaddr_in in{};
  in.sin_family = AF_INET;
  std::memcpy(&in.sin_addr.s_addr, bytes, 4);
  char host[NI_MAXHOST];
  // With NI_NAMEREQD a missing name is a failure; otherwise getnameinfo would give back the
  // address as text.
  const int flags = numericOnly ? NI_NUMERICHOST : NI_NAMEREQD;
  if (::getnameinfo(reinterpret_cast<const sockaddr*>(&in), sizeof in, host, sizeof host, nullptr, 0, flags) != 0)
    return false;
  *name = host;
  return true;
}

}  // namespace platform::net
