// The asynchronous UI channel between processes: a session agent's listener
// is published in the machine store with the socket it accepts channels on;
// a sender of another process (the despooler) connects to it, and each
// connection is one channel carrying notifications both ways.
//
// A frame is: kind (1 notification, 2 close), the data's size, the data's
// 16-byte notification type, then the data. Only peers of the same account
// (or the system's) are talked to, since an abstract socket is open to
// every process of the machine.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/root.h"
#include "async_data.h"
#include "spooler_internal.h"

using namespace platform::spooler;

namespace {

constexpr uint32_t kFrameNotify = 1;
constexpr uint32_t kFrameClose = 2;
constexpr uint32_t kMaxFrame = 64u << 20;

uint64_t RootHash() {
  std::string root = platform::SystemRoot();
  std::error_code ec;
  auto canonical = std::filesystem::weakly_canonical(root, ec);
  if (!ec) root = canonical.string();
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : root) h = (h ^ c) * 1099511628211ull;
  return h;
}

socklen_t Address(const std::string& name, sockaddr_un* a) {
  std::memset(a, 0, sizeof *a);
  a->sun_family = AF_UNIX;
  size_t n = std::min(name.size(), sizeof(a->sun_path) - 2);
  std::memcpy(a->sun_path + 1, name.data(), n);
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
}

// The peer runs under this account or the system's.
bool PeerTrusted(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == getuid() || cred.uid == 0;
}

bool WriteAll(int fd, const void* data, size_t size) {
  auto* p = static_cast<const char*>(data);
  while (size) {
    ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, void* data, size_t size) {
  auto* p = static_cast<char*>(data);
  while (size) {
    ssize_t n = recv(fd, p, size, 0);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

struct Frame {
  uint32_t kind = 0;
  GUID type{};
  std::vector<BYTE> data;
};

bool ReadFrame(int fd, Frame& f) {
  uint32_t head[2];
  if (!ReadAll(fd, head, sizeof head)) return false;
  if (head[1] > kMaxFrame || (head[0] != kFrameNotify && head[0] != kFrameClose)) return false;
  f.kind = head[0];
  if (!ReadAll(fd, &f.type, sizeof f.type)) return false;
  f.data.resize(head[1]);
  return head[1] == 0 || ReadAll(fd, f.data.data(), head[1]);
}

// What the channel object and its reading thread share.
struct Link {
  int fd = -1;
  std::mutex write;
  std::atomic<bool> closed{false};
  ~Link() {
    if (fd >= 0) close(fd);
  }
};

// One end of a channel over a connection; its callback hears what the peer
// sends. The callback may live in a module its owner unloads once it has
// closed or let go of the channel, so from then on it is never called again.
class SocketChannel : public IPrintAsyncNotifyChannel {
 public:
  SocketChannel(std::shared_ptr<Link> link, IPrintAsyncNotifyCallback* callback) : link_(std::move(link)),
                                                                                    callback_(callback) {
    if (callback_) callback_->AddRef();
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IPrintAsyncNotifyChannel) {
      AddRef();
      *out = static_cast<IPrintAsyncNotifyChannel*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG r = --refs_;
    if (r == 1 && readerHoldsRef_) {
      // The sender let go while its reading thread still waits: no more
      // calls into its callback, and the connection ends so that the
      // thread, holding the last reference, ends too.
      DetachCallback();
      shutdown(link_->fd, SHUT_RDWR);
    }
    if (!r) delete this;
    return r;
  }
  void ReaderHoldsReference() { readerHoldsRef_ = true; }
  void SetReader() {
    std::lock_guard<std::mutex> lock(cbMutex_);
    reader_ = std::this_thread::get_id();
  }
  HRESULT STDMETHODCALLTYPE SendNotification(IPrintAsyncNotifyDataObject* data) override {
    if (!data) return E_INVALIDARG;
    if (link_->closed) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    return Write(kFrameNotify, data);
  }
  HRESULT STDMETHODCALLTYPE CloseChannel(IPrintAsyncNotifyDataObject* data) override {
    if (link_->closed.exchange(true)) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    HRESULT hr = Write(kFrameClose, data);
    shutdown(link_->fd, SHUT_WR);
    // Whoever closes hears nothing more of the channel.
    DetachCallback();
    return hr;
  }

  // Reads the peer's frames until it closes, on the calling thread, and
  // hands them to the callback; ChannelClosed comes once, when the peer
  // closed the channel.
  void Pump() {
    SetReader();
    Frame f;
    IPrintAsyncNotifyDataObject* closing = nullptr;
    bool peerClosed = false;
    while (ReadFrame(link_->fd, f)) {
      auto* d = new platform::spooler::BytesDataObject(f.type, std::move(f.data));
      if (f.kind == kFrameClose) {
        closing = d;
        peerClosed = true;
        break;
      }
      if (auto* cb = EnterCallback()) {
        cb->OnEventNotify(this, d);
        LeaveCallback();
      }
      d->Release();
      f = Frame{};
    }
    if (!peerClosed && !link_->closed) peerClosed = true;  // the peer went away
    link_->closed = true;
    if (peerClosed) {
      if (auto* cb = EnterCallback()) {
        cb->ChannelClosed(this, closing);
        LeaveCallback();
      }
    }
    if (closing) closing->Release();
    shutdown(link_->fd, SHUT_RDWR);
  }

 private:
  virtual ~SocketChannel() {
    shutdown(link_->fd, SHUT_RDWR);
    if (callback_) callback_->Release();
  }
  IPrintAsyncNotifyCallback* EnterCallback() {
    std::lock_guard<std::mutex> lock(cbMutex_);
    if (!callback_) return nullptr;
    ++inCallback_;
    return callback_;
  }
  void LeaveCallback() {
    std::lock_guard<std::mutex> lock(cbMutex_);
    --inCallback_;
    cbIdle_.notify_all();
  }
  // Waits for a delivery in progress (unless it is this thread's own) and
  // drops the callback.
  void DetachCallback() {
    IPrintAsyncNotifyCallback* cb;
    {
      std::unique_lock<std::mutex> lock(cbMutex_);
      if (std::this_thread::get_id() != reader_) cbIdle_.wait(lock, [&] { return inCallback_ == 0; });
      cb = callback_;
      callback_ = nullptr;
    }
    if (cb) cb->Release();
  }
  HRESULT Write(uint32_t kind, IPrintAsyncNotifyDataObject* data) {
    BYTE* bytes = nullptr;
    ULONG size = 0;
    PrintAsyncNotificationType* type = nullptr;
    GUID t{};
    bool acquired = false;
    if (data) {
      HRESULT hr = data->AcquireData(&bytes, &size, &type);
      if (FAILED(hr)) return hr;
      acquired = true;
      if (type) t = *type;
      if (!bytes) size = 0;
    }
    bool ok = size <= kMaxFrame;
    if (ok) {
      std::lock_guard<std::mutex> lock(link_->write);
      uint32_t head[2] = {kind, size};
      ok = WriteAll(link_->fd, head, sizeof head) && WriteAll(link_->fd, &t, sizeof t) &&
           (size == 0 || WriteAll(link_->fd, bytes, size));
    }
    if (acquired) data->ReleaseData();
    return ok ? S_OK : HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE);
  }

  std::shared_ptr<Link> link_;
  std::mutex cbMutex_;
  std::condition_variable cbIdle_;
  int inCallback_ = 0;
  std::thread::id reader_;
  IPrintAsyncNotifyCallback* callback_;
  std::atomic<ULONG> refs_{1};
  std::atomic<bool> readerHoldsRef_{false};
};

// ---- The session side: one accepting socket per process ----
struct Server {
  std::mutex mutex;
  int fd = -1;
  std::string name;
  uint64_t root = 0;
};

Server& TheServer() {
  static Server* s = new Server;  // its thread lives as long as the process
  return *s;
}

void ServeConnection(int fd) {
  auto link = std::make_shared<Link>();
  link->fd = fd;
  uint32_t id = 0;
  if (!PeerTrusted(fd) || !ReadAll(fd, &id, sizeof id)) return;
  IPrintAsyncNotifyCallback* cb = ListenerCallback(id);
  uint32_t answer = cb ? 1 : 0;
  if (!WriteAll(fd, &answer, sizeof answer) || !cb) {
    if (cb) cb->Release();
    return;
  }
  auto* channel = new SocketChannel(link, cb);
  cb->Release();
  channel->Pump();
  channel->Release();
}

void Accept(int fd) {
  for (;;) {
    int c = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    std::thread(ServeConnection, c).detach();
  }
}

// The name of this process's socket for the current root; started on first use.
std::string ServerName() {
  Server& s = TheServer();
  std::lock_guard<std::mutex> lock(s.mutex);
  uint64_t root = RootHash();
  if (s.fd >= 0 && s.root == root) return s.name;
  char name[96];
  std::snprintf(name, sizeof name, "tov-session-%016llx-%d", static_cast<unsigned long long>(root), int(getpid()));
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::string();
  sockaddr_un a;
  socklen_t len = Address(name, &a);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(fd, 16) != 0) {
    close(fd);
    // Already bound by this process for this root (an earlier server).
    return s.root == root ? s.name : std::string();
  }
  s.fd = fd;
  s.name = name;
  s.root = root;
  std::thread(Accept, fd).detach();
  return s.name;
}

int Connect(const std::string& name) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un a;
  socklen_t len = Address(name, &a);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), len) != 0) {
    close(fd);
    return -1;
  }
  timeval tv{10, 0};  // the hand-shake only; the channel itself has no time limit
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}

}  // namespace

namespace platform::spooler {

void PublishListener(uint32_t id, const std::u16string& printer, const GUID& type, const std::u16string& sid,
                     bool allUsers) {
  if (!Db()) return;
  std::string name = ServerName();
  if (name.empty()) return;
  Stmt s(Db(), "INSERT OR REPLACE INTO spl_async_listeners VALUES(?,?,?,?,?,?,?)");
  s.Bind(1, int64_t(getpid())).Bind(2, int64_t(id)).Bind(3, name).Bind(4, printer);
  s.BindBlob(5, &type, sizeof type).Bind(6, sid).Bind(7, int64_t(allUsers ? 1 : 0));
  s.Run();
}

void WithdrawListener(uint32_t id) {
  if (!Db()) return;
  Stmt s(Db(), "DELETE FROM spl_async_listeners WHERE pid=? AND id=?");
  s.Bind(1, int64_t(getpid())).Bind(2, int64_t(id));
  s.Run();
}

HRESULT OpenRemoteChannel(const std::u16string& printer, const GUID& type, bool perUser, const std::u16string& sid,
                          IPrintAsyncNotifyCallback* sender, IPrintAsyncNotifyChannel** out) {
  *out = nullptr;
  if (!Db()) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  struct Candidate {
    int64_t pid, id;
    std::string socket;
  };
  std::vector<Candidate> found;
  {
    Stmt s(Db(), "SELECT pid, id, socket, printer, type, sid, allusers FROM spl_async_listeners WHERE pid != ? "
                 "ORDER BY rowid");
    s.Bind(1, int64_t(getpid()));
    while (s.Step()) {
      auto t = s.Blob(4);
      if (t.size() != sizeof(GUID) || std::memcmp(t.data(), &type, sizeof type) != 0) continue;
      std::u16string p = s.Text(3);
      if (!p.empty() && !platform::EqualsNoCase(p, printer)) continue;
      // A per-user channel reaches only the session of the user who prints.
      if (perUser && s.Int(6) == 0 && s.Text(5) != sid) continue;
      found.push_back({s.Int(0), s.Int(1), platform::ToUtf8(s.Text(2))});
    }
  }
  for (auto& c : found) {
    int fd = Connect(c.socket);
    if (fd < 0) {
      // The session is gone: forget its listener.
      Stmt d(Db(), "DELETE FROM spl_async_listeners WHERE pid=? AND id=?");
      d.Bind(1, c.pid).Bind(2, c.id);
      d.Run();
      continue;
    }
    uint32_t id = static_cast<uint32_t>(c.id), answer = 0;
    if (!PeerTrusted(fd) || !WriteAll(fd, &id, sizeof id) || !ReadAll(fd, &answer, sizeof answer) || answer != 1) {
      close(fd);
      continue;
    }
    timeval none{0, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
    auto link = std::make_shared<Link>();
    link->fd = fd;
    auto* channel = new SocketChannel(link, sender);
    // The replies are read on a thread of their own for as long as the
    // channel is open; it holds a reference of its own.
    channel->AddRef();
    channel->ReaderHoldsReference();
    std::thread([channel] {
      channel->Pump();
      channel->Release();
    }).detach();
    *out = channel;
    return S_OK;
  }
  return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
}

}  // namespace platform::spooler
