// The host's POSIX sockets, kept apart from the Windows socket declarations
// (the C library names the same structures and calls). Addresses pass as the
// bytes of a socket address, which has the same layout on both sides for IPv4.
#pragma once
#include <cstdint>
#include <string>

namespace platform::net {

// Each answers the host's result; on failure -1 with *wsaError set to the
// Windows Sockets error that matches the host's errno.
int HostSocket(int family, int type, int protocol, int* wsaError);
int HostConnect(int fd, const void* address, int length, int* wsaError);
int HostBind(int fd, const void* address, int length, int* wsaError);
int HostSend(int fd, const char* data, int length, int flags, int* wsaError);
int HostRecv(int fd, char* data, int length, int flags, int* wsaError);
// how: 0 receive, 1 send, 2 both (the Windows values).
int HostShutdown(int fd, int how, int* wsaError);
int HostClose(int fd, int* wsaError);
// SO_TYPE and SO_ERROR of SOL_SOCKET (the Windows level and names).
int HostSocketOption(int fd, int windowsOption, int* value, int* wsaError);
// The receive time-out in milliseconds (0: none).
int HostSetReceiveTimeout(int fd, unsigned milliseconds, int* wsaError);
// inet_aton's reading: the four bytes in network order, false when malformed.
bool HostParseIPv4(const char* text, uint32_t* networkOrder);
// Reverse lookup of four address bytes; false when no name is known.
bool HostNameOf(const unsigned char address[4], bool numericOnly, std::string* name);
// The Windows Sockets code of an errno value.
int WsaErrorOf(int error);

// Shared with winsock.cpp: whether WSAStartup is in effect, and the calling
// thread's last error.
bool WinsockStarted();
void SetWsaError(int error);

}  // namespace platform::net
