// Named pipes "\\.\pipe\NAME" over Unix-domain stream sockets at
// <root>/pipes/<name>. Each message travels as a 4-byte little-endian length
// and its bytes, so message-mode reads keep message boundaries.
//
// The process that creates a pipe runs an acceptor thread on its socket. A
// client opens a connection and sends one request byte ('C' connect, 'W' only
// asks whether an instance is free); the acceptor answers 'A' (an instance is
// free; for 'C' the connection now belongs to it) or 'B' (all instances busy),
// followed by the pipe mode and the default time-out (4 bytes each).
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "files_internal.h"
#include "platform/clock.h"
#include "platform/root.h"

using namespace platform;
using namespace platform::files;

namespace {

constexpr char kRequestConnect = 'C';
constexpr char kRequestProbe = 'W';
constexpr char kAnswerFree = 'A';
constexpr char kAnswerBusy = 'B';
constexpr int kHandshakeMs = 5000;

template <class T>
T Failed(DWORD err, T value) {
  SetLastError(err);
  return value;
}

void PutU32(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}
uint32_t GetU32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool SendAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size) {
    ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// 1 read, 0 end of stream, -1 error.
int RecvAll(int fd, void* data, size_t size) {
  char* p = static_cast<char*>(data);
  size_t got = 0;
  while (got < size) {
    ssize_t n = recv(fd, p + got, size - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) return 0;
    got += static_cast<size_t>(n);
  }
  return 1;
}

bool WaitReadable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    int rc = poll(&p, 1, timeoutMs);
    if (rc < 0 && errno == EINTR) continue;
    return rc > 0;
  }
}

// Socket addresses longer than sun_path are reached through the folder's
// descriptor in /proc.
struct SocketAddress {
  sockaddr_un addr{};
  int dirFd = -1;
  ~SocketAddress() {
    if (dirFd >= 0) close(dirFd);
  }
  bool Set(const std::string& path) {
    addr.sun_family = AF_UNIX;
    if (path.size() < sizeof addr.sun_path) {
      std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
      return true;
    }
    size_t slash = path.rfind('/');
    dirFd = open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return false;
    std::string shortPath = "/proc/self/fd/" + std::to_string(dirFd) + path.substr(slash);
    if (shortPath.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, shortPath.c_str(), shortPath.size() + 1);
    return true;
  }
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&addr); }
};

bool PeerCredentials(int fd, ucred& cred) {
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0;
}

// One connected end of a pipe: the socket and what has been read from it.
struct Channel {
  int fd;
  std::mutex readMutex;
  std::mutex writeMutex;
  std::string message;  // the message being read
  size_t pos = 0;
  bool inMessage = false;
  bool ended = false;
  explicit Channel(int f) : fd(f) {}
  ~Channel() { close(fd); }

  // 1 a message, 0 end of stream, -1 error, 2 nothing waiting (no block).
  int NextMessage(bool block) {
    if (ended) return 0;
    if (!block && !WaitReadable(fd, 0)) return 2;
    unsigned char header[4];
    int rc = RecvAll(fd, header, 4);
    if (rc <= 0) {
      ended = true;
      return rc;
    }
    uint32_t size = GetU32(header);
    std::string body(size, '\0');
    rc = size ? RecvAll(fd, body.data(), size) : 1;
    if (rc <= 0) {
      ended = true;
      return rc;
    }
    message = std::move(body);
    pos = 0;
    inMessage = true;
    return 1;
  }
};

// What both ends share: reads, writes, modes.
class PipeHandle : public IoObject {
 public:
  DWORD pipeType = PIPE_TYPE_BYTE;  // PIPE_TYPE_MESSAGE or PIPE_TYPE_BYTE
  DWORD readMode = PIPE_READMODE_BYTE;
  bool noWait = false;
  bool canRead = true;
  bool canWrite = true;

  virtual std::shared_ptr<Channel> GetChannel(DWORD& err) = 0;
  virtual bool IsServer() const = 0;

  BOOL Read(void* buffer, DWORD size, DWORD* done, LPOVERLAPPED) override {
    if (done) *done = 0;
    if (!canRead) return Failed(ERROR_ACCESS_DENIED, FALSE);
    if (size && !buffer) return Failed(ERROR_INVALID_USER_BUFFER, FALSE);
    DWORD err = 0;
    auto ch = GetChannel(err);
    if (!ch) return Failed(err, FALSE);
    std::lock_guard<std::mutex> lock(ch->readMutex);
    char* out = static_cast<char*>(buffer);
    DWORD total = 0;
    for (;;) {
      if (!ch->inMessage) {
        int rc = ch->NextMessage(!noWait && total == 0);
        if (rc == 2) {
          if (total) break;
          return Failed(ERROR_NO_DATA, FALSE);
        }
        if (rc != 1) {
          if (total) break;
          return Failed(ERROR_BROKEN_PIPE, FALSE);
        }
      }
      size_t remaining = ch->message.size() - ch->pos;
      size_t n = std::min<size_t>(remaining, size - total);
      if (n) std::memcpy(out + total, ch->message.data() + ch->pos, n);
      ch->pos += n;
      total += static_cast<DWORD>(n);
      if (ch->pos == ch->message.size()) ch->inMessage = false;
      if (readMode == PIPE_READMODE_MESSAGE) {
        if (done) *done = total;
        if (ch->inMessage) return Failed(ERROR_MORE_DATA, FALSE);
        SetLastError(ERROR_SUCCESS);
        return TRUE;
      }
      // Byte mode: take what is already waiting, never block for more.
      if (total == size || (total > 0 && !WaitReadable(ch->fd, 0))) break;
    }
    if (done) *done = total;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }

  BOOL Write(const void* buffer, DWORD size, DWORD* done, LPOVERLAPPED) override {
    if (done) *done = 0;
    if (!canWrite) return Failed(ERROR_ACCESS_DENIED, FALSE);
    if (size && !buffer) return Failed(ERROR_INVALID_USER_BUFFER, FALSE);
    DWORD err = 0;
    auto ch = GetChannel(err);
    if (!ch) return Failed(err, FALSE);
    std::lock_guard<std::mutex> lock(ch->writeMutex);
    std::string frame(4 + size, '\0');
    PutU32(reinterpret_cast<unsigned char*>(frame.data()), size);
    if (size) std::memcpy(frame.data() + 4, buffer, size);
    if (!SendAll(ch->fd, frame.data(), frame.size())) return Failed(ERROR_NO_DATA, FALSE);
    if (done) *done = size;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }

  BOOL Flush() override { return TRUE; }
  DWORD Type() const override { return FILE_TYPE_PIPE; }

  BOOL Peek(void* buffer, DWORD size, DWORD* read, DWORD* avail, DWORD* left) {
    DWORD err = 0;
    auto ch = GetChannel(err);
    if (!ch) return Failed(err, FALSE);
    std::lock_guard<std::mutex> lock(ch->readMutex);
    if (!ch->inMessage) {
      int rc = ch->NextMessage(false);
      if (rc == 0 || rc == -1) return Failed(ERROR_BROKEN_PIPE, FALSE);
    }
    size_t remaining = ch->inMessage ? ch->message.size() - ch->pos : 0;
    size_t n = buffer ? std::min<size_t>(remaining, size) : 0;
    if (n) std::memcpy(buffer, ch->message.data() + ch->pos, n);
    if (read) *read = static_cast<DWORD>(n);
    if (avail) *avail = static_cast<DWORD>(remaining);
    if (left) *left = pipeType == PIPE_TYPE_MESSAGE ? static_cast<DWORD>(remaining - n) : 0;
    return TRUE;
  }

  bool HasUnreadMessage() {
    DWORD err = 0;
    auto ch = GetChannel(err);
    if (!ch) return false;
    std::lock_guard<std::mutex> lock(ch->readMutex);
    return ch->inMessage;
  }
};

class ServerInstance;

std::mutex& ListenersMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

// The socket of one pipe name in this process, shared by its instances.
class Listener {
 public:
  std::string key;
  std::string socketPath;
  int listenFd = -1;
  int wakeFd = -1;
  // The name's owner lock (<socket>.owner, locked while this process serves
  // the name), so that no other process takes the name from it. The lock's
  // file stays when the name is given up: removed, the next two servers
  // could each lock a file of their own.
  int ownerFd = -1;
  DWORD maxInstances = 1;
  DWORD pipeMode = 0;
  DWORD defaultTimeout = 50;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<ServerInstance*> instances;
  std::thread acceptor;

  ~Listener() {
    uint64_t one = 1;
    if (wakeFd >= 0) (void)!write(wakeFd, &one, sizeof one);
    if (acceptor.joinable()) acceptor.join();
    // Under the names' lock, so a new server of the same name in this
    // process never finds the old socket still bound.
    std::lock_guard<std::mutex> lock(ListenersMutex());
    if (listenFd >= 0) close(listenFd);
    if (wakeFd >= 0) close(wakeFd);
    if (!socketPath.empty()) unlink(socketPath.c_str());
    // The name is free for another server once its socket is gone.
    if (ownerFd >= 0) close(ownerFd);
  }

  void Run();
  void Answer(int fd, char answer) {
    unsigned char reply[9];
    reply[0] = static_cast<unsigned char>(answer);
    PutU32(reply + 1, pipeMode);
    PutU32(reply + 5, defaultTimeout);
    SendAll(fd, reply, sizeof reply);
  }
};

std::map<std::string, std::weak_ptr<Listener>>& Listeners() {
  static auto* map = new std::map<std::string, std::weak_ptr<Listener>>;
  return *map;
}

enum class InstanceState { Listening, Connected, Disconnected };

class ServerInstance : public PipeHandle {
 public:
  std::shared_ptr<Listener> listener;
  InstanceState state = InstanceState::Listening;  // guarded by listener->mutex
  std::shared_ptr<Channel> channel;
  ucred peer{};
  bool closing = false;

  ~ServerInstance() override {
    std::lock_guard<std::mutex> lock(listener->mutex);
    auto& v = listener->instances;
    for (auto it = v.begin(); it != v.end(); ++it)
      if (*it == this) {
        v.erase(it);
        break;
      }
    if (channel) shutdown(channel->fd, SHUT_RDWR);
  }

  bool IsServer() const override { return true; }

  std::shared_ptr<Channel> GetChannel(DWORD& err) override {
    std::lock_guard<std::mutex> lock(listener->mutex);
    if (channel) return channel;
    err = state == InstanceState::Listening ? ERROR_PIPE_LISTENING : ERROR_PIPE_NOT_CONNECTED;
    return nullptr;
  }

  BOOL Connect() {
    std::unique_lock<std::mutex> lock(listener->mutex);
    if (state == InstanceState::Connected) return Failed(ERROR_PIPE_CONNECTED, FALSE);
    state = InstanceState::Listening;
    listener->changed.wait(lock, [&] { return state == InstanceState::Connected; });
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }

  BOOL Disconnect() {
    std::lock_guard<std::mutex> lock(listener->mutex);
    if (state == InstanceState::Listening) return Failed(ERROR_PIPE_LISTENING, FALSE);
    if (channel) shutdown(channel->fd, SHUT_RDWR);
    channel.reset();
    peer = ucred{};
    state = InstanceState::Disconnected;
    return TRUE;
  }
};

void Listener::Run() {
  for (;;) {
    pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    int rc = poll(fds, 2, -1);
    if (rc < 0 && errno == EINTR) continue;
    if (rc < 0 || (fds[1].revents & POLLIN)) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    char request = 0;
    if (!WaitReadable(fd, kHandshakeMs) || RecvAll(fd, &request, 1) != 1) {
      close(fd);
      continue;
    }
    std::lock_guard<std::mutex> lock(mutex);
    ServerInstance* free = nullptr;
    for (ServerInstance* inst : instances)
      if (inst->state == InstanceState::Listening && !inst->channel) {
        free = inst;
        break;
      }
    if (request != kRequestConnect || !free) {
      Answer(fd, free ? kAnswerFree : kAnswerBusy);
      close(fd);
      continue;
    }
    Answer(fd, kAnswerFree);
    free->channel = std::make_shared<Channel>(fd);
    PeerCredentials(fd, free->peer);
    free->state = InstanceState::Connected;
    changed.notify_all();
  }
}

class ClientEnd : public PipeHandle {
 public:
  std::shared_ptr<Channel> channel;
  bool IsServer() const override { return false; }
  std::shared_ptr<Channel> GetChannel(DWORD&) override { return channel; }
};

// Connects to a pipe's socket and asks; 'A', 'B', or 0 with the error.
char Handshake(std::u16string_view name, char request, int& fdOut, DWORD& mode, DWORD& timeout, DWORD& err) {
  fdOut = -1;
  std::string path = PipeSocketPath(name);
  if (path.empty()) {
    err = ERROR_FILE_NOT_FOUND;
    return 0;
  }
  SocketAddress addr;
  if (!addr.Set(path)) {
    err = ERROR_FILE_NOT_FOUND;
    return 0;
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    err = ErrorFromErrno(errno);
    return 0;
  }
  if (connect(fd, addr.get(), sizeof addr.addr) != 0) {
    err = errno == EAGAIN ? ERROR_PIPE_BUSY : ERROR_FILE_NOT_FOUND;
    close(fd);
    return 0;
  }
  unsigned char reply[9];
  if (!SendAll(fd, &request, 1) || !WaitReadable(fd, kHandshakeMs) || RecvAll(fd, reply, 9) != 1) {
    close(fd);
    err = ERROR_PIPE_BUSY;
    return 0;
  }
  mode = GetU32(reply + 1);
  timeout = GetU32(reply + 5);
  if (reply[0] == kAnswerFree && request == kRequestConnect)
    fdOut = fd;
  else
    close(fd);
  if (reply[0] != kAnswerFree) err = ERROR_PIPE_BUSY;
  return static_cast<char>(reply[0]);
}

std::shared_ptr<PipeHandle> PipeOf(HANDLE h) {
  auto p = LookupHandleAs<PipeHandle>(h);
  if (!p) SetLastError(ERROR_INVALID_HANDLE);
  return p;
}

}  // namespace

namespace platform {
namespace files {

HANDLE OpenPipeClient(std::u16string_view name, DWORD access) {
  int fd;
  DWORD mode = 0, timeout = 0, err = 0;
  if (Handshake(name, kRequestConnect, fd, mode, timeout, err) != kAnswerFree)
    return Failed(err ? err : ERROR_PIPE_BUSY, INVALID_HANDLE_VALUE);
  auto client = std::make_shared<ClientEnd>();
  client->channel = std::make_shared<Channel>(fd);
  client->pipeType = mode & PIPE_TYPE_MESSAGE;
  client->readMode = PIPE_READMODE_BYTE;  // clients start in byte mode
  client->canRead = access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA);
  client->canWrite = access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA);
  HANDLE h = RegisterHandle(client);
  SetLastError(ERROR_SUCCESS);
  return h;
}

}  // namespace files

std::optional<PipePeer> PipePeerIdentity(HANDLE pipe) {
  auto p = LookupHandleAs<PipeHandle>(pipe);
  if (!p) return std::nullopt;
  DWORD err = 0;
  auto ch = p->GetChannel(err);
  ucred cred;
  if (!ch || !PeerCredentials(ch->fd, cred)) return std::nullopt;
  PipePeer peer;
  peer.pid = static_cast<uint32_t>(cred.pid);
  peer.uid = cred.uid;
  peer.gid = cred.gid;
  return peer;
}

}  // namespace platform

HANDLE WINAPI CreateNamedPipeW(LPCWSTR lpName, DWORD dwOpenMode, DWORD dwPipeMode, DWORD nMaxInstances, DWORD, DWORD,
                               DWORD nDefaultTimeOut, LPSECURITY_ATTRIBUTES) {
  try {
    std::u16string name;
    if (!lpName || !IsPipePath(lpName, &name)) return Failed(ERROR_INVALID_NAME, INVALID_HANDLE_VALUE);
    DWORD access = dwOpenMode & PIPE_ACCESS_DUPLEX;
    if (!access || nMaxInstances == 0 || nMaxInstances > PIPE_UNLIMITED_INSTANCES)
      return Failed(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    if ((dwPipeMode & PIPE_READMODE_MESSAGE) && !(dwPipeMode & PIPE_TYPE_MESSAGE))
      return Failed(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    std::string path = PipeSocketPath(name);
    if (path.empty()) return Failed(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);

    std::shared_ptr<Listener> listener;  // released after the lock below
    std::lock_guard<std::mutex> lock(ListenersMutex());
    listener = Listeners()[path].lock();
    if (listener) {
      std::lock_guard<std::mutex> l(listener->mutex);
      if (dwOpenMode & FILE_FLAG_FIRST_PIPE_INSTANCE) return Failed(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
      if (listener->instances.size() >= listener->maxInstances) return Failed(ERROR_PIPE_BUSY, INVALID_HANDLE_VALUE);
    } else {
      listener = std::make_shared<Listener>();
      listener->key = path;
      listener->maxInstances = nMaxInstances;
      listener->pipeMode = dwPipeMode & (PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE);
      listener->defaultTimeout = nDefaultTimeOut ? nDefaultTimeOut : 50;
      mkdir((SystemRoot() + "/pipes").c_str(), 0777);
      SocketAddress addr;
      if (!addr.Set(path)) return Failed(ERROR_FILENAME_EXCED_RANGE, INVALID_HANDLE_VALUE);
      // Another process serves the name while it holds the name's owner
      // lock; without an owner a socket file there is one a server that
      // ended left behind. (Telling the two apart by connecting took a
      // server between binding and listening for one that had ended, and
      // took its name: nobody could reach it any more, nor wake it to end.)
      const std::string ownerPath = path + ".owner";
      const int owner = open(ownerPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (owner < 0) return Failed(ErrorFromErrno(errno), INVALID_HANDLE_VALUE);
      int locked;
      while ((locked = flock(owner, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
      }
      if (locked != 0) {
        const DWORD err = errno == EWOULDBLOCK ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno);
        close(owner);
        return Failed(err, INVALID_HANDLE_VALUE);
      }
      unlink(path.c_str());
      int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0 || bind(fd, addr.get(), sizeof addr.addr) != 0) {
        const DWORD err = ErrorFromErrno(errno);
        if (fd >= 0) close(fd);
        close(owner);
        return Failed(err, INVALID_HANDLE_VALUE);
      }
      if (listen(fd, 64) != 0) {
        DWORD err = ErrorFromErrno(errno);
        close(fd);
        unlink(path.c_str());
        close(owner);
        return Failed(err, INVALID_HANDLE_VALUE);
      }
      listener->ownerFd = owner;
      listener->listenFd = fd;
      listener->socketPath = path;
      listener->wakeFd = eventfd(0, EFD_CLOEXEC);
      Listener* raw = listener.get();
      listener->acceptor = std::thread([raw] { raw->Run(); });
      Listeners()[path] = listener;
    }
    auto instance = std::make_shared<ServerInstance>();
    instance->listener = listener;
    instance->pipeType = dwPipeMode & PIPE_TYPE_MESSAGE;
    instance->readMode = dwPipeMode & PIPE_READMODE_MESSAGE;
    instance->noWait = dwPipeMode & PIPE_NOWAIT;
    instance->canRead = dwOpenMode & PIPE_ACCESS_INBOUND;
    instance->canWrite = dwOpenMode & PIPE_ACCESS_OUTBOUND;
    {
      std::lock_guard<std::mutex> l(listener->mutex);
      listener->instances.push_back(instance.get());
    }
    HANDLE h = RegisterHandle(instance);
    SetLastError(ERROR_SUCCESS);
    return h;
  } catch (...) {
    return Failed(ERROR_NOT_ENOUGH_MEMORY, INVALID_HANDLE_VALUE);
  }
}

BOOL WINAPI ConnectNamedPipe(HANDLE hNamedPipe, LPOVERLAPPED lpOverlapped) {
  auto server = LookupHandleAs<ServerInstance>(hNamedPipe);
  if (!server) return Failed(ERROR_INVALID_HANDLE, FALSE);
  if (lpOverlapped) return Failed(ERROR_INVALID_PARAMETER, FALSE);
  return server->Connect();
}

BOOL WINAPI DisconnectNamedPipe(HANDLE hNamedPipe) {
  auto server = LookupHandleAs<ServerInstance>(hNamedPipe);
  if (!server) return Failed(ERROR_INVALID_HANDLE, FALSE);
  return server->Disconnect();
}

BOOL WINAPI WaitNamedPipeW(LPCWSTR lpNamedPipeName, DWORD nTimeOut) {
  try {
    std::u16string name;
    if (!lpNamedPipeName || !IsPipePath(lpNamedPipeName, &name)) return Failed(ERROR_INVALID_NAME, FALSE);
    const uint64_t start = clock::NowMs();
    for (;;) {
      int fd;
      DWORD mode = 0, timeout = 0, err = 0;
      char answer = Handshake(name, kRequestProbe, fd, mode, timeout, err);
      if (answer == kAnswerFree) return TRUE;
      if (answer != kAnswerBusy) return Failed(err, FALSE);
      DWORD limit = nTimeOut == NMPWAIT_USE_DEFAULT_WAIT ? timeout : nTimeOut;
      if (limit != NMPWAIT_WAIT_FOREVER && clock::NowMs() - start >= limit) return Failed(ERROR_SEM_TIMEOUT, FALSE);
      clock::SleepMs(5);
    }
  } catch (...) {
    return Failed(ERROR_NOT_ENOUGH_MEMORY, FALSE);
  }
}

BOOL WINAPI TransactNamedPipe(HANDLE hNamedPipe, LPVOID lpInBuffer, DWORD nInBufferSize, LPVOID lpOutBuffer,
                              DWORD nOutBufferSize, LPDWORD lpBytesRead, LPOVERLAPPED) {
  auto pipe = PipeOf(hNamedPipe);
  if (!pipe) return FALSE;
  if (lpBytesRead) *lpBytesRead = 0;
  if (pipe->readMode != PIPE_READMODE_MESSAGE) return Failed(ERROR_BAD_PIPE, FALSE);
  if (pipe->HasUnreadMessage()) return Failed(ERROR_PIPE_BUSY, FALSE);
  if (!pipe->Write(lpInBuffer, nInBufferSize, nullptr, nullptr)) return FALSE;
  return pipe->Read(lpOutBuffer, nOutBufferSize, lpBytesRead, nullptr);
}

BOOL WINAPI CallNamedPipeW(LPCWSTR lpNamedPipeName, LPVOID lpInBuffer, DWORD nInBufferSize, LPVOID lpOutBuffer,
                           DWORD nOutBufferSize, LPDWORD lpBytesRead, DWORD nTimeOut) {
  if (lpBytesRead) *lpBytesRead = 0;
  HANDLE h = CreateFileW(lpNamedPipeName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PIPE_BUSY) {
    if (!WaitNamedPipeW(lpNamedPipeName, nTimeOut)) return FALSE;
    h = CreateFileW(lpNamedPipeName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  if (h == INVALID_HANDLE_VALUE) return FALSE;
  DWORD mode = PIPE_READMODE_MESSAGE;
  BOOL ok = SetNamedPipeHandleState(h, &mode, nullptr, nullptr) &&
            TransactNamedPipe(h, lpInBuffer, nInBufferSize, lpOutBuffer, nOutBufferSize, lpBytesRead, nullptr);
  DWORD err = GetLastError();
  CloseHandle(h);
  SetLastError(err);
  return ok;
}

BOOL WINAPI SetNamedPipeHandleState(HANDLE hNamedPipe, LPDWORD lpMode, LPDWORD, LPDWORD) {
  auto pipe = PipeOf(hNamedPipe);
  if (!pipe) return FALSE;
  if (lpMode) {
    if ((*lpMode & ~(PIPE_READMODE_MESSAGE | PIPE_NOWAIT)) != 0) return Failed(ERROR_INVALID_PARAMETER, FALSE);
    DWORD readMode = *lpMode & PIPE_READMODE_MESSAGE;
    if (readMode == PIPE_READMODE_MESSAGE && pipe->pipeType != PIPE_TYPE_MESSAGE)
      return Failed(ERROR_INVALID_PARAMETER, FALSE);
    pipe->readMode = readMode;
    pipe->noWait = *lpMode & PIPE_NOWAIT;
  }
  return TRUE;
}

BOOL WINAPI PeekNamedPipe(HANDLE hNamedPipe, LPVOID lpBuffer, DWORD nBufferSize, LPDWORD lpBytesRead,
                          LPDWORD lpTotalBytesAvail, LPDWORD lpBytesLeftThisMessage) {
  auto pipe = PipeOf(hNamedPipe);
  if (!pipe) return FALSE;
  return pipe->Peek(lpBuffer, nBufferSize, lpBytesRead, lpTotalBytesAvail, lpBytesLeftThisMessage);
}

BOOL WINAPI GetNamedPipeClientProcessId(HANDLE Pipe, PULONG ClientProcessId) {
  auto pipe = PipeOf(Pipe);
  if (!pipe) return FALSE;
  if (!ClientProcessId) return Failed(ERROR_INVALID_PARAMETER, FALSE);
  if (!pipe->IsServer()) {
    *ClientProcessId = static_cast<ULONG>(getpid());
    return TRUE;
  }
  auto peer = PipePeerIdentity(Pipe);
  if (!peer) return Failed(ERROR_PIPE_NOT_CONNECTED, FALSE);
  *ClientProcessId = peer->pid;
  return TRUE;
}

BOOL WINAPI GetNamedPipeServerProcessId(HANDLE Pipe, PULONG ServerProcessId) {
  auto pipe = PipeOf(Pipe);
  if (!pipe) return FALSE;
  if (!ServerProcessId) return Failed(ERROR_INVALID_PARAMETER, FALSE);
  if (pipe->IsServer()) {
    *ServerProcessId = static_cast<ULONG>(getpid());
    return TRUE;
  }
  auto peer = PipePeerIdentity(Pipe);
  if (!peer) return Failed(ERROR_PIPE_NOT_CONNECTED, FALSE);
  *ServerProcessId = peer->pid;
  return TRUE;
}
