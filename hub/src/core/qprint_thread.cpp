// Worker threads, sockets and locks of the discovery code.
#include "hub/qprint_thread.h"

#include <chrono>
#include <cstring>

#include "win32/windows.h"

namespace QPrint {

// ---- Thread ----

Thread::Thread(Runnable* runnable) : m_runnable(runnable) {}

Thread::~Thread() {
  if (m_handle != INVALID_HANDLE_VALUE) {
    CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
  }
  delete m_runnable;
}

void Thread::Run() {
  if (m_runnable) m_runnable->Run();
}

DWORD WINAPI Thread::Entry(LPVOID raw) {
  auto* self = static_cast<Thread*>(raw);
  self->m_threadId.store(GetCurrentThreadId());
  // A runnable that throws ends its own thread, nothing more.
  try {
    self->Run();
  } catch (...) {
  }
  return 0;
}

bool Thread::Start() {
  DWORD id = 0;
  HANDLE h = CreateThread(nullptr, 0, &Thread::Entry, this, CREATE_SUSPENDED, &id);
  if (!h) {
    m_startError = int(::GetLastError());
    return false;
  }
  // The handle and the id are known before the thread runs, so the owner
  // sees it running at once and Join on the thread itself is recognised.
  m_handle = h;
  m_threadId.store(id);
  m_started = true;
  m_startError = 0;
  ResumeThread(h);
  return true;
}

int Thread::GetStartError() const { return m_startError; }

bool Thread::IsRunning() const {
  if (m_handle == INVALID_HANDLE_VALUE) return false;
  DWORD code = 0;
  return GetExitCodeThread(m_handle, &code) && code == STILL_ACTIVE;
}

bool Thread::Suspend() { return m_handle != INVALID_HANDLE_VALUE && SuspendThread(m_handle) != DWORD(-1); }

bool Thread::Resume() { return m_handle != INVALID_HANDLE_VALUE && ResumeThread(m_handle) != DWORD(-1); }

bool Thread::Join(DWORD milliseconds) {
  if (m_threadId.load() == GetCurrentThreadId() || !IsRunning()) return true;
  if (milliseconds != INFINITE) return WaitForSingleObject(m_handle, milliseconds) == WAIT_OBJECT_0;
  while (IsRunning()) WaitForSingleObject(m_handle, kJoinStep);
  return true;
}

bool Thread::Wait() { return Join(INFINITE); }

// ---- Socket ----

Socket::Initializer::Initializer() {
  WSADATA data;
  m_result = WSAStartup(MAKEWORD(2, 0), &data);
}

Socket::Initializer::~Initializer() {
  if (m_result == 0) WSACleanup();
}

Socket::Socket(const char* host, int port) : m_host(host ? host : ""), m_port(port) {
  m_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (m_socket == INVALID_SOCKET) {
    m_lastError = WSAGetLastError();
    return;
  }
  m_address.sin_family = AF_INET;
  m_address.sin_port = htons(u_short(port));
  bool broadcast = false;
  if (m_host.empty()) {
    m_address.sin_addr.s_addr = 0;
  } else if (m_host == "255.255.255.255") {
    m_address.sin_addr.s_addr = INADDR_BROADCAST;
    broadcast = true;
  } else {
    ULONG address = inet_addr(m_host.c_str());
    if (address == INADDR_NONE) {
      const hostent* found = gethostbyname(m_host.c_str());
      if (found && found->h_addr_list && found->h_addr_list[0]) {
        std::memcpy(&address, found->h_addr_list[0], 4);
      } else {
        address = 0;
        m_lastError = WSAGetLastError();
      }
    }
    m_address.sin_addr.s_addr = address;
  }
  // A lookup that failed keeps its error; connecting to 0 is not tried.
  const bool unresolved = m_lastError != 0;
  if (broadcast || unresolved ||
      connect(m_socket, reinterpret_cast<const sockaddr*>(&m_address), int(sizeof m_address)) == SOCKET_ERROR) {
    if (broadcast) m_lastError = int(WSAEACCES);
    else if (!unresolved) m_lastError = WSAGetLastError();
    closesocket(m_socket);
    m_socket = INVALID_SOCKET;
    m_address = {};
    return;
  }
  m_connected = true;
}

Socket::Socket() {
  m_socket = socket(AF_IPX, SOCK_DGRAM, NSPROTO_IPX);
  if (m_socket == INVALID_SOCKET) m_lastError = WSAGetLastError();
}

Socket::~Socket() { Close(true); }

void Socket::Close(bool drain) {
  if (m_socket == INVALID_SOCKET) return;
  if (m_connected) {
    shutdown(m_socket, SD_SEND);
    if (drain) DrainReceived(m_socket);
  }
  closesocket(m_socket);
  m_socket = INVALID_SOCKET;
  m_connected = false;
  m_address = {};
}

void DrainReceived(SOCKET socket) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDrainMs);
  char piece[1024];
  size_t total = 0;
  while (total < kDrainBytes) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    const DWORD wait = DWORD(left);
    if (setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait), int(sizeof wait)) ==
        SOCKET_ERROR)
      break;
    const int got = recv(socket, piece, int(sizeof piece), 0);
    if (got <= 0) break;
    total += size_t(got);
  }
}

// ---- SyncObject ----

SyncObject::SyncObject() : m_section(new CRITICAL_SECTION) { InitializeCriticalSection(m_section); }

SyncObject::~SyncObject() {
  DeleteCriticalSection(m_section);
  delete m_section;
}

void SyncObject::Lock() { EnterCriticalSection(m_section); }

void SyncObject::Unlock() { LeaveCriticalSection(m_section); }

}  // namespace QPrint
