// Windows Sockets: the socket calls, over the host's POSIX sockets for IPv4
// (TCP and UDP), and IPX, which the host does not have: IPX sockets are
// answered from a table a test installs (platform/ipx_table.h); without one
// they cannot be created (WSAEAFNOSUPPORT), as on a machine without IPX.
//
// Like winsock.h this header must not meet the C library's socket headers in
// one file: it declares the same names with the Windows types.
#pragma once

#include "win32/winsock.h"

typedef UINT_PTR SOCKET;
typedef unsigned short u_short;

#define INVALID_SOCKET (SOCKET)(~0)
#define SOCKET_ERROR (-1)

#ifndef AF_UNSPEC
#define AF_UNSPEC 0
#endif
#define AF_IPX 6
#define SOCK_STREAM 1
#define SOCK_DGRAM 2
#define IPPROTO_TCP 6
#define IPPROTO_UDP 17
#define NSPROTO_IPX 1000
#define SOL_SOCKET 0xffff
#define SO_TYPE 0x1008
#define SO_ERROR 0x1007
#define SO_RCVTIMEO 0x1006
#define SD_RECEIVE 0
#define SD_SEND 1
#define SD_BOTH 2
#define INADDR_ANY (ULONG)0x00000000
#define INADDR_NONE 0xffffffffu
#define INADDR_BROADCAST (ULONG)0xffffffff
#define NI_MAXHOST 1025
#define NI_MAXSERV 32
#define NI_NOFQDN 0x01
#define NI_NUMERICHOST 0x02
#define NI_NAMEREQD 0x04
#define NI_NUMERICSERV 0x08
#define NI_DGRAM 0x10

// IPX socket options (level NSPROTO_IPX).
#define IPX_ADDRESS 0x4007        // 16391: an adapter's address (IPX_ADDRESS_DATA)
#define IPX_MAX_ADAPTER_NUM 0x400D  // 16397: number of local adapters (int)

// Errors (WSAGetLastError).
#define WSAEINTR 10004L
#define WSAEBADF 10009L
#define WSAEACCES 10013L
#define WSAEINVAL 10022L
#define WSAEMFILE 10024L
#define WSAEWOULDBLOCK 10035L
#define WSAENOTSOCK 10038L
#define WSAEMSGSIZE 10040L
#define WSAEPROTOTYPE 10041L
#define WSAENOPROTOOPT 10042L
#define WSAEPROTONOSUPPORT 10043L
#define WSAESOCKTNOSUPPORT 10044L
#define WSAEOPNOTSUPP 10045L
#define WSAEAFNOSUPPORT 10047L
#define WSAEADDRINUSE 10048L
#define WSAEADDRNOTAVAIL 10049L
#define WSAENETDOWN 10050L
#define WSAENETUNREACH 10051L
#define WSAECONNABORTED 10053L
#define WSAECONNRESET 10054L
#define WSAENOBUFS 10055L
#define WSAEISCONN 10056L
#define WSAENOTCONN 10057L
#define WSAESHUTDOWN 10058L
#define WSAETIMEDOUT 10060L
#define WSAECONNREFUSED 10061L
#define WSAEHOSTUNREACH 10065L
#define WSANO_DATA 11004L

// The Windows layouts (the same sizes and offsets as the host's).
struct in_addr {
  ULONG s_addr;  // network byte order
};
typedef struct in_addr IN_ADDR;

struct sockaddr {
  u_short sa_family;
  char sa_data[14];
};
typedef struct sockaddr SOCKADDR;

struct sockaddr_in {
  short sin_family;
  u_short sin_port;  // network byte order
  struct in_addr sin_addr;
  char sin_zero[8];
};
typedef struct sockaddr_in SOCKADDR_IN;
static_assert(sizeof(sockaddr_in) == 16, "the Windows layout");

// The IPX socket address (14 bytes).
typedef struct sockaddr_ipx {
  short sa_family;
  char sa_netnum[4];
  char sa_nodenum[6];
  unsigned short sa_socket;  // network byte order
} SOCKADDR_IPX, *PSOCKADDR_IPX;
static_assert(sizeof(SOCKADDR_IPX) == 14, "the Windows layout");

// What option IPX_ADDRESS answers (24 bytes); adapternum is given by the caller.
typedef struct _IPX_ADDRESS_DATA {
  INT adapternum;
  UCHAR netnum[4];
  UCHAR nodenum[6];
  BOOLEAN wan;
  BOOLEAN status;
  INT maxpkt;
  ULONG linkspeed;
} IPX_ADDRESS_DATA, *PIPX_ADDRESS_DATA;
static_assert(sizeof(IPX_ADDRESS_DATA) == 24, "the Windows layout");

inline u_short htons(u_short v) { return u_short((v << 8) | (v >> 8)); }
inline u_short ntohs(u_short v) { return htons(v); }
inline ULONG htonl(ULONG v) {
  return ((v & 0xffu) << 24) | ((v & 0xff00u) << 8) | ((v >> 8) & 0xff00u) | (v >> 24);
}
inline ULONG ntohl(ULONG v) { return htonl(v); }

// Every call below fails with WSANOTINITIALISED before WSAStartup. Failures
// answer SOCKET_ERROR (or INVALID_SOCKET) and set WSAGetLastError.
PLATFORM_API SOCKET WINAPI socket(int af, int type, int protocol);
PLATFORM_API int WINAPI connect(SOCKET s, const struct sockaddr* name, int namelen);
PLATFORM_API int WINAPI bind(SOCKET s, const struct sockaddr* name, int namelen);
// Never raises SIGPIPE; a peer that went away gives WSAECONNRESET.
PLATFORM_API int WINAPI send(SOCKET s, const char* buf, int len, int flags);
PLATFORM_API int WINAPI recv(SOCKET s, char* buf, int len, int flags);
PLATFORM_API int WINAPI shutdown(SOCKET s, int how);
PLATFORM_API int WINAPI closesocket(SOCKET s);
PLATFORM_API int WINAPI getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen);
// SO_RCVTIMEO of SOL_SOCKET only: a DWORD of milliseconds (0: wait without
// end) after which a recv that got nothing fails with WSAETIMEDOUT.
PLATFORM_API int WINAPI setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen);
PLATFORM_API void WINAPI WSASetLastError(int iError);
// A dotted address (also the short and hexadecimal forms) in network order;
// INADDR_NONE when the text is none (and for "255.255.255.255").
PLATFORM_API ULONG WINAPI inet_addr(const char* cp);
// The computer's name (GetComputerNameA); WSAEFAULT when it does not fit.
// The length is an int, as on Windows: a size_t argument would pick the C
// library's call where <unistd.h> is seen too.
PLATFORM_API int WINAPI gethostname(char* name, int namelen);
// Reverse lookup of an IPv4 address (len 4, type AF_INET), through the
// host's resolver; the answer lives as gethostbyname's does.
PLATFORM_API struct hostent* WINAPI gethostbyaddr(const char* addr, int len, int type);
// IPv4 only; 0 or a WSA error code (also set as the last error).
PLATFORM_API int WINAPI getnameinfo(const struct sockaddr* sa, int salen, char* host, DWORD hostlen, char* serv,
                                    DWORD servlen, int flags);
