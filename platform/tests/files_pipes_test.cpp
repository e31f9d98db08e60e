/*
 * Exercises named pipes through the Win32 calls, with server and client in one process and, in the
 * last two tests, with a Python process at the other end of the Unix socket that carries them. A
 * server instance is created first, a client opens it by name, and messages then pass until one
 * side closes. Threads are used where a server call may wait for its client. Error codes are
 * checked closely, because they tell a missing pipe from a busy one and a short read from a closed
 * peer.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "platform/paths.h"
#include "test_root.h"
#include "win32/files.h"

namespace {

// Shared by the tests, so each has to close its server handles: an instance left open keeps the
// name in use.
const char16_t kPipe[] = u"\\\\.\\pipe\\TovTestPipe";

// One instance in message mode unless told otherwise. PIPE_WAIT makes the calls block, which is
// why servers that wait for a client run in a thread.
HANDLE MakeServer(DWORD instances = 1, DWORD type = PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE) {
  return CreateNamedPipeW(kPipe, PIPE_ACCESS_DUPLEX, type | PIPE_WAIT, instances, 4096, 4096, 0, nullptr);
}

// A handle opened this way starts in byte read mode whatever the pipe's type, so tests that need
// message boundaries switch it with SetNamedPipeHandleState.
HANDLE OpenClient(const char16_t* name = kPipe) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

}  // namespace

TEST(FilesPipes, ServerThreadAnswersEachMessage) {
  tovtest::TempRoot root;
  HANDLE server = MakeServer();
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  std::thread answer([server] {
    // The client may open the pipe before this call runs. ConnectNamedPipe then returns FALSE with
    // ERROR_PIPE_CONNECTED, which is as good as success.
    ASSERT_TRUE(ConnectNamedPipe(server, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED);
    for (;;) {
      char buf[4096];
      DWORD got = 0;
      // An empty message is a successful read with got at 0, so only a failed read ends the loop.
      // That failure comes when the client closes its handle.
      if (!ReadFile(server, buf, sizeof buf, &got, nullptr)) {
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_BROKEN_PIPE);
        break;
      }
      std::string reply = "re:" + std::string(buf, got);
      DWORD put = 0;
      EXPECT_TRUE(WriteFile(server, reply.data(), static_cast<DWORD>(reply.size()), &put, nullptr));
    }
    EXPECT_TRUE(DisconnectNamedPipe(server));
  });
  ASSERT_TRUE(WaitNamedPipeW(kPipe, 2000));
  HANDLE client = OpenClient(u"\\\\.\\PIPE\\tovtestpipe");  // pipe names are case-insensitive
  ASSERT_NE(client, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileType(client), (DWORD)FILE_TYPE_PIPE);
  // TransactNamedPipe requires message read mode on the client's handle.
  DWORD mode = PIPE_READMODE_MESSAGE;
  ASSERT_TRUE(SetNamedPipeHandleState(client, &mode, nullptr, nullptr));
  // The empty message must still get its answer, "re:" alone. The long one comes back as 3003
  // bytes, which fits the 4096-byte buffers in a single read.
  for (std::string msg : {std::string("one"), std::string(), std::string(3000, 'x')}) {
    char out[4096];
    DWORD got = 0;
    ASSERT_TRUE(TransactNamedPipe(client, msg.data(), static_cast<DWORD>(msg.size()), out, sizeof out, &got, nullptr));
    EXPECT_EQ(std::string(out, got), "re:" + msg);
  }
  ULONG serverPid = 0;
  EXPECT_TRUE(GetNamedPipeServerProcessId(client, &serverPid));
  EXPECT_EQ(serverPid, static_cast<ULONG>(getpid()));
  // Closing comes before the join, since it is what makes the server's ReadFile fail and its
  // thread end.
  CloseHandle(client);
  answer.join();
  // After the disconnect, a new ConnectNamedPipe takes the next client.
  std::thread again([server] { EXPECT_TRUE(ConnectNamedPipe(server, nullptr)); });
  HANDLE second = INVALID_HANDLE_VALUE;
  // The new thread may not have reached ConnectNamedPipe yet, so waiting and opening are retried
  // until a client gets in, up to 200 times.
  for (int i = 0; i < 200 && second == INVALID_HANDLE_VALUE; ++i) {
    if (WaitNamedPipeW(kPipe, 1000)) second = OpenClient();
  }
  again.join();
  ASSERT_NE(second, INVALID_HANDLE_VALUE);
  CloseHandle(second);
  CloseHandle(server);
}

TEST(FilesPipes, ShortReadsOfAMessageReportMoreData) {
  tovtest::TempRoot root;
  HANDLE server = MakeServer();
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  HANDLE client = OpenClient();  // connects to the listening instance before ConnectNamedPipe
  ASSERT_NE(client, INVALID_HANDLE_VALUE);
  // FALSE although the pair is connected and usable, as the last error tells.
  EXPECT_FALSE(ConnectNamedPipe(server, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PIPE_CONNECTED);

  DWORD put = 0;
  // Two writes make two messages, which the reads below must keep apart even though both are
  // already queued.
  ASSERT_TRUE(WriteFile(server, "0123456789", 10, &put, nullptr));
  ASSERT_TRUE(WriteFile(server, "next", 4, &put, nullptr));
  DWORD mode = PIPE_READMODE_MESSAGE;
  ASSERT_TRUE(SetNamedPipeHandleState(client, &mode, nullptr, nullptr));
  char buf[16];
  DWORD read = 0, avail = 0, left = 0;
  // Peeking copies 2 bytes and removes none. The 10 available are those of the first message
  // without the 4 of "next", and 10 - 2 = 8 remain of it.
  ASSERT_TRUE(PeekNamedPipe(client, buf, 2, &read, &avail, &left));
  EXPECT_EQ(read, 2u);
  EXPECT_EQ(avail, 10u);
  EXPECT_EQ(left, 8u);
  DWORD got = 0;
  // The call fails, yet the 4 bytes are delivered and used up. Here ERROR_MORE_DATA means "read
  // on", and the next read returns the other 6.
  EXPECT_FALSE(ReadFile(client, buf, 4, &got, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MORE_DATA);
  EXPECT_EQ(std::string(buf, got), "0123");
  ASSERT_TRUE(ReadFile(client, buf, sizeof buf, &got, nullptr));
  EXPECT_EQ(std::string(buf, got), "456789");  // the rest of the same message only
  ASSERT_TRUE(ReadFile(client, buf, sizeof buf, &got, nullptr));
  EXPECT_EQ(std::string(buf, got), "next");

  // In byte mode the same short read simply succeeds.
  ASSERT_TRUE(WriteFile(server, "abcdef", 6, &put, nullptr));
  mode = PIPE_READMODE_BYTE;
  ASSERT_TRUE(SetNamedPipeHandleState(client, &mode, nullptr, nullptr));
  ASSERT_TRUE(ReadFile(client, buf, 4, &got, nullptr));
  EXPECT_EQ(std::string(buf, got), "abcd");

  // With the client gone the two directions report different errors: reading gives
  // ERROR_BROKEN_PIPE, writing ERROR_NO_DATA.
  CloseHandle(client);
  EXPECT_FALSE(ReadFile(server, buf, sizeof buf, &got, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_BROKEN_PIPE);
  EXPECT_FALSE(WriteFile(server, "x", 1, &put, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_DATA);
  CloseHandle(server);
}

TEST(FilesPipes, NoServerAndBusyInstances) {
  tovtest::TempRoot root;
  // With no server, opening, waiting and calling all report ERROR_FILE_NOT_FOUND. This differs
  // from the busy case below, where the name exists but no instance is free.
  EXPECT_EQ(OpenClient(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(WaitNamedPipeW(kPipe, 10));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  char out[8];
  DWORD got = 0;
  EXPECT_FALSE(CallNamedPipeW(const_cast<char16_t*>(kPipe), (void*)"x", 1, out, sizeof out, &got, 10));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);

  HANDLE server = MakeServer(1);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  EXPECT_EQ(MakeServer(1), INVALID_HANDLE_VALUE);  // one instance only
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PIPE_BUSY);
  HANDLE first = OpenClient();
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  // The single instance is taken as soon as the first client opens it, though the server never
  // called ConnectNamedPipe.
  EXPECT_EQ(OpenClient(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PIPE_BUSY);
  // The pipe exists but stays occupied, so the wait runs its 30 ms and ends with
  // ERROR_SEM_TIMEOUT.
  EXPECT_FALSE(WaitNamedPipeW(kPipe, 30));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SEM_TIMEOUT);
  CloseHandle(first);
  CloseHandle(server);

  // Two instances serve two clients at once; a long name works as well.
  const std::u16string longName = u"\\\\.\\pipe\\" + std::u16string(200, u'n');
  // A Unix socket address on Linux holds a path of 108 bytes at most, so a name of 200 characters
  // cannot go into it as it stands.
  HANDLE a = CreateNamedPipeW(longName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 2, 0, 0, 0, nullptr);
  HANDLE b = CreateNamedPipeW(longName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 2, 0, 0, 0, nullptr);
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  ASSERT_NE(b, INVALID_HANDLE_VALUE);
  HANDLE c1 = OpenClient(longName.c_str());
  HANDLE c2 = OpenClient(longName.c_str());
  EXPECT_NE(c1, INVALID_HANDLE_VALUE);
  EXPECT_NE(c2, INVALID_HANDLE_VALUE);
  // Both instances have a client, so a third open finds the pipe busy and not missing.
  EXPECT_EQ(OpenClient(longName.c_str()), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PIPE_BUSY);
  for (HANDLE h : {c1, c2, a, b}) CloseHandle(h);
  // Creating the server again works because the earlier instance was closed, which also gave up
  // its limit of one.
  server = MakeServer(1);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  CloseHandle(server);
  // Once the last instance is closed the name is gone.
  EXPECT_EQ(OpenClient(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

// A client in another process, speaking the transport directly: the request
// byte 'C', the 9-byte answer, then one frame (4-byte little-endian length and
// the bytes) holding its own pid. The server must see that pid.
TEST(FilesPipes, ServerSeesTheClientProcess) {
  tovtest::TempRoot root;
  HANDLE server = MakeServer();
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  std::string socketPath = platform::PipeSocketPath(u"TovTestPipe");
  std::string script = root.path() + "/client.py";
  // The script checks the answer's first five bytes, 'A' and a little-endian 6, and leaves the
  // other four unchecked. It expects the reply as one frame of 6 bytes: length 2, then "ok". Exit
  // code 3 stands for a wrong answer and 4 for a wrong reply.
  std::ofstream(script) << "import os, socket, struct, sys\n"
                           "s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)\n"
                           "s.connect(sys.argv[1])\n"
                           "s.sendall(b'C')\n"
                           "answer = b''\n"
                           "while len(answer) < 9: answer += s.recv(9 - len(answer))\n"
                           "if answer[0:1] != b'A' or struct.unpack('<I', answer[1:5])[0] != 6: sys.exit(3)\n"
                           "body = str(os.getpid()).encode()\n"
                           "s.sendall(struct.pack('<I', len(body)) + body)\n"
                           "reply = b''\n"
                           "while len(reply) < 6: reply += s.recv(6 - len(reply))\n"
                           "sys.exit(0 if reply == b'\\x02\\x00\\x00\\x00ok' else 4)\n";
  std::thread serve([server] {
    ASSERT_TRUE(ConnectNamedPipe(server, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED);
    char buf[32];
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(server, buf, sizeof buf, &got, nullptr));
    ULONG pid = 0;
    ASSERT_TRUE(GetNamedPipeClientProcessId(server, &pid));
    // The message is the client's pid as decimal text, so it is compared as a string with the pid
    // the server side reports.
    EXPECT_EQ(std::to_string(pid), std::string(buf, got));
    EXPECT_NE(pid, static_cast<ULONG>(getpid()));
    auto peer = platform::PipePeerIdentity(server);
    ASSERT_TRUE(peer.has_value());
    // The peer identity must agree with the pid from the Win32 call, and the user is the one
    // running the test, since the script is its child.
    EXPECT_EQ(peer->pid, pid);
    EXPECT_EQ(peer->uid, static_cast<uint32_t>(getuid()));
    DWORD put = 0;
    EXPECT_TRUE(WriteFile(server, "ok", 2, &put, nullptr));
  });
  // The time limit ends a client that hangs, which then shows as a nonzero exit code.
  int rc = tovtest::RunShell("timeout 10 python3 " + script + " '" + socketPath + "'");
  // A script that failed before connecting leaves the thread in ConnectNamedPipe. A client that
  // opens and closes at once lets that call return and the following read fail, so the join can
  // finish.
  if (rc != 0) CloseHandle(OpenClient());  // never leave the server thread waiting
  serve.join();
  EXPECT_EQ(rc, 0);
  CloseHandle(server);
}

// A server of the name in another process owns it from before its socket is
// bound until it ends, also while its socket cannot be reached yet (bound,
// not listening): the name is not taken from it. A server that was killed
// leaves its socket file behind, and the next server takes the name over.
TEST(FilesPipes, ALiveServerKeepsItsNameAndAKilledOneLeavesItToTheNext) {
  tovtest::TempRoot root;
  const std::string socketPath = platform::PipeSocketPath(u"TovTestPipe");
  const std::string script = root.path() + "/owner.py";
  // The script locks "<path>.owner" before it binds and never calls listen, so the lock is the
  // sign of a live owner while connecting to the socket would fail. The sleep bounds its life if
  // the test stops early.
  std::ofstream(script) << "import fcntl, os, socket, sys, time\n"
                           "path = sys.argv[1]\n"
                           "os.makedirs(os.path.dirname(path), exist_ok=True)\n"
                           "owner = open(path + '.owner', 'w')\n"
                           "fcntl.flock(owner, fcntl.LOCK_EX)\n"
                           "s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)\n"
                           "s.bind(path)\n"
                           "print(os.getpid(), flush=True)\n"
                           "time.sleep(60)\n";
  FILE* child = popen(("python3 '" + script + "' '" + socketPath + "'").c_str(), "r");
  ASSERT_NE(child, nullptr);
  int pid = 0;
  // Blocks until the script prints its pid, which it does after lock and bind, so the server
  // attempt below meets a name that is already owned.
  ASSERT_EQ(fscanf(child, "%d", &pid), 1);
  EXPECT_EQ(MakeServer(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  struct stat st {};
  EXPECT_EQ(stat(socketPath.c_str(), &st), 0) << "the other server's socket is left where it is";
  EXPECT_TRUE(S_ISSOCK(st.st_mode));

  // SIGKILL leaves the script no chance to clean up, but the kernel drops its lock when it dies.
  // pclose waits for that end; without it the new server could still find the lock held.
  kill(pid, SIGKILL);
  pclose(child);
  ASSERT_EQ(stat(socketPath.c_str(), &st), 0) << "a killed server leaves its socket file";
  HANDLE server = MakeServer();
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  std::thread serve(
      [server] { EXPECT_TRUE(ConnectNamedPipe(server, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED); });
  HANDLE client = OpenClient();
  // An EXPECT and not an ASSERT, so that the thread is joined and the handles are closed also on
  // failure.
  EXPECT_NE(client, INVALID_HANDLE_VALUE) << "the new server is reached by the name";
  serve.join();
  if (client != INVALID_HANDLE_VALUE) CloseHandle(client);
  CloseHandle(server);
}
