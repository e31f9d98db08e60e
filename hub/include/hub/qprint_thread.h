// Worker threads, sockets and locks of the discovery code: a thread that
// runs one runnable, a socket that connects once and closes gracefully, and
// a re-entrant lock with its scoped holder.
#pragma once
#include <atomic>
#include <string>

#include "win32/threads.h"
#include "win32/winsock2.h"

namespace QPrint {

class Runnable {
 public:
  virtual ~Runnable() = default;
  virtual void Run() {}
};

// Owns its runnable and its thread handle: the handle stays valid until the
// object goes, however the thread ended.
class Thread {
 public:
  explicit Thread(Runnable* runnable);
  // Closes the thread handle and deletes the runnable. Only after Join or
  // Wait returned, or when the thread never started.
  virtual ~Thread();
  virtual void Run();
  // True once the thread exists (it counts as running at once).
  virtual bool Start();
  // The error of a failed start (the system's last error), 0 otherwise.
  virtual int GetStartError() const;
  virtual bool IsRunning() const;
  virtual bool Suspend();
  virtual bool Resume();
  // True when the thread ended within the time (at once on the thread
  // itself or when it is not running); INFINITE waits in 1733 ms steps.
  virtual bool Join(DWORD milliseconds);
  virtual bool Wait();

  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  static constexpr DWORD kJoinStep = 1733;

 protected:
  HANDLE handle() const { return m_handle; }

 private:
  static DWORD WINAPI Entry(LPVOID self);

  Runnable* m_runnable;
  bool m_started = false;
  int m_startError = 0;
  HANDLE m_handle = INVALID_HANDLE_VALUE;
  std::atomic<DWORD> m_threadId{0};
};

class Socket {
 public:
  // Keeps WSAStartup balanced: cleanup only after a start-up that worked.
  class Initializer {
   public:
    Initializer();
    ~Initializer();
    int Result() const { return m_result; }
    Initializer(const Initializer&) = delete;
    Initializer& operator=(const Initializer&) = delete;

   private:
    int m_result;
  };

  // IPv4 stream socket to host (name or dotted address; empty: address 0)
  // and port, connected here. The broadcast address is refused.
  Socket(const char* host, int port);
  // An IPX datagram socket, not connected: its user connects on Handle().
  Socket();
  // Close(true).
  virtual ~Socket();

  // Shuts down sending when connected and, when draining, reads and drops
  // what the peer still sends (DrainReceived); then closes the socket.
  void Close(bool drain);

  bool IsConnected() const { return m_connected; }
  // The Windows Sockets error of the last failure, 0 when none.
  int GetError() const { return m_lastError; }
  SOCKET Handle() const { return m_socket; }
  const std::string& Host() const { return m_host; }
  int Port() const { return m_port; }
  const sockaddr_in& PeerAddress() const { return m_address; }

  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

 private:
  std::string m_host;
  int m_port = 0;
  SOCKET m_socket = INVALID_SOCKET;
  sockaddr_in m_address{};
  int m_lastError = 0;
  bool m_connected = false;
  Initializer m_initializer;
};

// Reads and drops what the peer of a connected socket still sends, in
// 1024-byte pieces, until it closes or fails: at most kDrainBytes and for at
// most kDrainMs, so a peer that keeps sending or holds its side open without
// a word cannot hold the caller.
inline constexpr size_t kDrainBytes = 64 * 1024;
inline constexpr DWORD kDrainMs = 2000;
void DrainReceived(SOCKET socket);

// A critical section: re-entrant for its owning thread.
class SyncObject {
 public:
  SyncObject();
  virtual ~SyncObject();
  virtual void Lock();
  virtual void Unlock();
  SyncObject(const SyncObject&) = delete;
  SyncObject& operator=(const SyncObject&) = delete;

 private:
  CRITICAL_SECTION* m_section;
};

class AutoLock {
 public:
  explicit AutoLock(SyncObject& lock) : m_lock(lock) { m_lock.Lock(); }
  virtual ~AutoLock() { m_lock.Unlock(); }
  AutoLock(const AutoLock&) = delete;
  AutoLock& operator=(const AutoLock&) = delete;

 private:
  SyncObject& m_lock;
};

}  // namespace QPrint
