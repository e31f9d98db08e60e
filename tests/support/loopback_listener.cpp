#include "loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tovtest {

struct LoopbackListener::State {
  int listenFd = -1;
  int port = 0;
  bool ok = false;
  std::string tail;
  std::mutex mutex;
  std::condition_variable changed;
  bool clientEnded = false;
  bool released = false;
  bool stopping = false;
  int accepted = 0;
  std::string received;
  std::thread thread;

  void Run() {
    pollfd p{listenFd, POLLIN, 0};
    // Waits for a connection, looking at the stop flag now and then.
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (stopping) return;
      }
      if (poll(&p, 1, 50) > 0) break;
    }
    const int fd = accept(listenFd, nullptr, nullptr);
    if (fd < 0) return;
    {
      std::lock_guard<std::mutex> lock(mutex);
      ++accepted;
    }
    char piece[4096];
    for (;;) {
      const ssize_t n = recv(fd, piece, sizeof piece, 0);
      if (n <= 0) break;
      std::lock_guard<std::mutex> lock(mutex);
      received.append(piece, size_t(n));
    }
    {
      std::unique_lock<std::mutex> lock(mutex);
      clientEnded = true;
      changed.notify_all();
      changed.wait(lock, [&] { return released || stopping; });
    }
    size_t sent = 0;
    while (sent < tail.size()) {
      const ssize_t n = send(fd, tail.data() + sent, tail.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += size_t(n);
    }
    close(fd);
  }
};

LoopbackListener::LoopbackListener(std::string tail) : state_(std::make_shared<State>()) {
  State& s = *state_;
  s.tail = std::move(tail);
  s.listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  s.ok = s.listenFd >= 0 && bind(s.listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
         listen(s.listenFd, 4) == 0;
  socklen_t length = sizeof address;
  if (s.ok) getsockname(s.listenFd, reinterpret_cast<sockaddr*>(&address), &length);
  s.port = ntohs(address.sin_port);
  if (s.ok) s.thread = std::thread([state = state_] { state->Run(); });
}

LoopbackListener::~LoopbackListener() {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->stopping = true;
    state_->changed.notify_all();
  }
  if (state_->thread.joinable()) state_->thread.join();
  if (state_->listenFd >= 0) close(state_->listenFd);
}

bool LoopbackListener::ok() const { return state_->ok; }
int LoopbackListener::port() const { return state_->port; }

bool LoopbackListener::WaitForClientEnd(int boundMs) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  state_->changed.wait_for(lock, std::chrono::milliseconds(boundMs),
                           [&] { return state_->clientEnded || state_->stopping; });
  return state_->clientEnded;
}

std::string LoopbackListener::Received() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->received;
}

int LoopbackListener::Accepted() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->accepted;
}

void LoopbackListener::Release() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->released = true;
  state_->changed.notify_all();
}

int LoopbackListener::ClosedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

}  // namespace tovtest
