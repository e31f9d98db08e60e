// A TCP listener on 127.0.0.1 for the tests of socket clients: it takes one
// connection, reads until the client shuts down its sending side, then holds
// the connection open until the test releases it, sends a tail and closes.
// So a test can see a graceful close (the client's end of data arrives) and
// a drain (a client that drains cannot finish closing before the release).
// The header names no socket type, so it can sit beside the platform's.
#pragma once
#include <memory>
#include <string>

namespace tovtest {

class LoopbackListener {
 public:
  // tail: what is sent once released, before the listener closes.
  explicit LoopbackListener(std::string tail = {});
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  bool ok() const;
  int port() const;
  // Waits until the client has shut down sending (or gone); false when no
  // connection came, the wait ended by the listener's close, or the bound
  // ran out. The bound only ends a hang: it lies far above any work a test
  // waits for, in real time.
  static constexpr int kHangBoundMs = 120000;
  bool WaitForClientEnd(int boundMs = kHangBoundMs);
  // What the client sent before its end.
  std::string Received() const;
  // Connections accepted so far.
  int Accepted() const;
  // Lets the listener send its tail and close.
  void Release();

  // A loopback port that nothing listens on (bound, then released).
  static int ClosedPort();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace tovtest
