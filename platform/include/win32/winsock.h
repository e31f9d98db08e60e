// Windows Sockets start-up and host lookup, the networking calls beside
// the HTTP client of net.h. A header of its own: the C library's <netdb.h>
// names the same structure, and files that use the host's sockets include
// net.h too.
#pragma once

#include "win32/base.h"

// ---- Windows Sockets: start-up and host lookup ----
// gethostbyname resolves through the host's resolver (IPv4 only); the
// computer's own name (GetComputerNameA) resolves as the local host does.
// The answer lives in storage of the calling thread until its next call.
#ifndef AF_INET
#define AF_INET 2
#endif
#define WSAEFAULT 10014L
#define WSAVERNOTSUPPORTED 10092L
#define WSANOTINITIALISED 10093L
#define WSAHOST_NOT_FOUND 11001L
#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128

typedef struct WSAData {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char* lpVendorInfo;
} WSADATA, *LPWSADATA;

// The Windows layout (16-bit type and length); C++ linkage keeps it apart
// from the C library's lookup of the same name.
struct hostent {
  char* h_name;
  char** h_aliases;
  short h_addrtype;
  short h_length;
  char** h_addr_list;
};
typedef struct hostent HOSTENT;

// 0, or WSAVERNOTSUPPORTED for a version below 1.1 (wVersion then names 2.2).
PLATFORM_API int WINAPI WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData);
PLATFORM_API int WINAPI WSACleanup(void);
PLATFORM_API int WINAPI WSAGetLastError(void);
// Null with WSANOTINITIALISED before WSAStartup, WSAHOST_NOT_FOUND for a
// name without an IPv4 address.
PLATFORM_API struct hostent* WINAPI gethostbyname(const char* name);
