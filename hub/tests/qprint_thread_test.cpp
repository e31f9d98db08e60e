// The discovery code's worker thread, socket and lock.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "hub/qprint_thread.h"
#include "loopback_listener.h"
#include "platform/ipx_table.h"
#include "win32/windows.h"

namespace qprint_thread_test {

// Waits on an event, counts its runs and its deletion; may throw.
struct GatedRunnable : QPrint::Runnable {
  GatedRunnable(HANDLE gate, std::atomic<int>* runs, std::atomic<int>* deleted, bool throws)
      : gate(gate), runs(runs), deleted(deleted), throws(throws) {}
  ~GatedRunnable() override { ++*deleted; }
  void Run() override {
    if (gate) WaitForSingleObject(gate, INFINITE);
    ++*runs;
    if (throws) throw std::runtime_error("worker failed");
  }
  HANDLE gate;
  std::atomic<int>* runs;
  std::atomic<int>* deleted;
  bool throws;
};

TEST(QPrintThread, RunsItsRunnableAndOwnsIt) {
  std::atomic<int> runs{0}, deleted{0};
  HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  {
    QPrint::Thread thread(new GatedRunnable(gate, &runs, &deleted, false));
    EXPECT_FALSE(thread.IsRunning()) << "not started";
    EXPECT_TRUE(thread.Join(0)) << "nothing to wait for";
    ASSERT_TRUE(thread.Start());
    EXPECT_EQ(thread.GetStartError(), 0);
    EXPECT_TRUE(thread.IsRunning()) << "running as soon as Start returns";
    EXPECT_FALSE(thread.Join(0));
    SetEvent(gate);
    EXPECT_TRUE(thread.Wait());
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(thread.Join(0)) << "the handle stays valid after the end";
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(deleted.load(), 0);
  }
  EXPECT_EQ(deleted.load(), 1);
  CloseHandle(gate);
}

TEST(QPrintThread, AThrowingRunnableEndsOnlyItsThread) {
  std::atomic<int> runs{0}, deleted{0};
  QPrint::Thread thread(new GatedRunnable(nullptr, &runs, &deleted, true));
  ASSERT_TRUE(thread.Start());
  EXPECT_TRUE(thread.Wait());
  EXPECT_EQ(runs.load(), 1);
  EXPECT_FALSE(thread.IsRunning());
}

// Joins its own thread from inside: must answer at once.
struct SelfJoin : QPrint::Runnable {
  QPrint::Thread* thread = nullptr;
  std::atomic<int> answer{-1};
  void Run() override { answer = thread->Join(INFINITE) ? 1 : 0; }
};

TEST(QPrintThread, JoinOnItselfAnswersAtOnce) {
  auto* runnable = new SelfJoin;
  QPrint::Thread thread(runnable);
  runnable->thread = &thread;
  ASSERT_TRUE(thread.Start());
  EXPECT_TRUE(thread.Wait());
  EXPECT_EQ(runnable->answer.load(), 1);
}

struct Spinner : QPrint::Runnable {
  std::atomic<long> count{0};
  std::atomic<bool> stop{false};
  void Run() override {
    while (!stop.load()) count.fetch_add(1);
  }
};

bool Moves(const Spinner& s, long from) {
  for (long i = 0; i < 2000000000L; ++i)
    if (s.count.load() > from) return true;
  return false;
}

TEST(QPrintThread, SuspendAndResume) {
  auto* spinner = new Spinner;
  QPrint::Thread thread(spinner);
  EXPECT_FALSE(thread.Suspend()) << "no thread yet";
  ASSERT_TRUE(thread.Start());
  ASSERT_TRUE(Moves(*spinner, 0));
  ASSERT_TRUE(thread.Suspend());
  const long frozen = spinner->count.load();
  for (int i = 0; i < 100000; ++i) ASSERT_EQ(spinner->count.load(), frozen);
  EXPECT_FALSE(thread.Join(0)) << "suspended, not ended";
  ASSERT_TRUE(thread.Resume());
  EXPECT_TRUE(Moves(*spinner, frozen));
  spinner->stop = true;
  EXPECT_TRUE(thread.Wait());
}

TEST(QPrintSyncObject, IsReentrantAndExcludesOthers) {
  QPrint::SyncObject lock;
  std::atomic<int> entered{0};
  {
    QPrint::AutoLock outer(lock);
    QPrint::AutoLock inner(lock);  // the owner enters again
    struct Taker : QPrint::Runnable {
      QPrint::SyncObject* lock;
      std::atomic<int>* entered;
      void Run() override {
        QPrint::AutoLock held(*lock);
        ++*entered;
      }
    };
    auto* taker = new Taker;
    taker->lock = &lock;
    taker->entered = &entered;
    QPrint::Thread other(taker);
    ASSERT_TRUE(other.Start());
    EXPECT_FALSE(other.Join(0));
    EXPECT_EQ(entered.load(), 0) << "held by this thread";
    // Leaving both scopes frees it; the thread object outlives the wait below.
    lock.Unlock();
    lock.Unlock();
    EXPECT_TRUE(other.Wait());
    EXPECT_EQ(entered.load(), 1);
    lock.Lock();
    lock.Lock();
  }
}

TEST(QPrintSocket, ConnectsClosesGracefullyAndDrains) {
  tovtest::LoopbackListener listener(std::string(5000, 'z'));
  ASSERT_TRUE(listener.ok());
  struct Closer : QPrint::Runnable {
    QPrint::Socket* socket;
    void Run() override { delete socket; }
  };
  auto* socket = new QPrint::Socket("127.0.0.1", listener.port());
  ASSERT_TRUE(socket->IsConnected());
  EXPECT_EQ(socket->GetError(), 0);
  EXPECT_EQ(send(socket->Handle(), "abc", 3, 0), 3);
  auto* closer = new Closer;
  closer->socket = socket;
  QPrint::Thread thread(closer);
  ASSERT_TRUE(thread.Start());
  // Destruction shut down sending: the listener sees the end of data.
  ASSERT_TRUE(listener.WaitForClientEnd());
  EXPECT_EQ(listener.Received(), "abc");
  // It drains: the close waits while the peer holds its side open.
  EXPECT_FALSE(thread.Join(0));
  listener.Release();
  EXPECT_TRUE(thread.Wait());
}

// A peer that holds its side open without a word keeps the close only for the
// drain's bound.
TEST(QPrintSocket, ADrainEndsAtItsBoundWhenThePeerStaysSilent) {
  tovtest::LoopbackListener listener("late");
  ASSERT_TRUE(listener.ok());
  struct Closer : QPrint::Runnable {
    QPrint::Socket* socket;
    void Run() override { socket->Close(true); }
  };
  QPrint::Socket socket("127.0.0.1", listener.port());
  ASSERT_TRUE(socket.IsConnected());
  auto* closer = new Closer;
  closer->socket = &socket;
  QPrint::Thread thread(closer);
  ASSERT_TRUE(thread.Start());
  ASSERT_TRUE(listener.WaitForClientEnd());
  const bool ended = thread.Join(QPrint::kDrainMs + 5000);
  listener.Release();
  EXPECT_TRUE(ended) << "the close still drains a silent peer";
  EXPECT_TRUE(thread.Wait());
  EXPECT_FALSE(socket.IsConnected());
}

TEST(QPrintSocket, CloseWithoutDrainDoesNotWaitForThePeer) {
  tovtest::LoopbackListener listener("late");
  ASSERT_TRUE(listener.ok());
  QPrint::Socket socket("localhost", listener.port());
  ASSERT_TRUE(socket.IsConnected());
  socket.Close(false);
  EXPECT_FALSE(socket.IsConnected());
  EXPECT_EQ(socket.Handle(), INVALID_SOCKET);
  EXPECT_EQ(socket.PeerAddress().sin_addr.s_addr, 0u);
  ASSERT_TRUE(listener.WaitForClientEnd());
  listener.Release();
  socket.Close(true);  // nothing left: nothing happens
}

TEST(QPrintSocket, RefusedAndBroadcastAddresses) {
  struct Case {
    const char* host;
    int port;
    int error;
  } cases[] = {
      {"127.0.0.1", tovtest::LoopbackListener::ClosedPort(), int(WSAECONNREFUSED)},
      {"255.255.255.255", 9100, int(WSAEACCES)},
  };
  for (const Case& c : cases) {
    QPrint::Socket socket(c.host, c.port);
    EXPECT_FALSE(socket.IsConnected()) << c.host;
    EXPECT_EQ(socket.GetError(), c.error) << c.host;
    EXPECT_EQ(socket.Handle(), INVALID_SOCKET) << c.host;
    EXPECT_EQ(socket.PeerAddress().sin_addr.s_addr, 0u) << c.host;
  }
  tovtest::LoopbackListener listener;
  EXPECT_EQ(listener.Accepted(), 0);
}

TEST(QPrintSocket, IpxDatagramSocket) {
  platform::ipx::RemoveTable();
  {
    QPrint::Socket none;
    EXPECT_EQ(none.Handle(), INVALID_SOCKET);
    EXPECT_EQ(none.GetError(), int(WSAEAFNOSUPPORT)) << "no IPX on this machine";
  }
  platform::ipx::InstallTable({});
  QPrint::Socket ipx;
  EXPECT_NE(ipx.Handle(), INVALID_SOCKET);
  EXPECT_FALSE(ipx.IsConnected()) << "its user connects";
  ipx.Close(true);
  EXPECT_EQ(ipx.Handle(), INVALID_SOCKET);
  platform::ipx::RemoveTable();
}

}  // namespace qprint_thread_test
