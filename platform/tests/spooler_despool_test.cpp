// The despooler: jobs go through their queue's print processor on a job
// thread of their own, job control of another process reaches the processor
// on another thread, one job at a time per port, the default processor's RAW
// datatypes byte for byte, failures in the event log, a killed despooler's
// job in error; and the spooler calls the processors answer (datatypes,
// EMF capabilities, job attributes).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/un.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/despooler.h"
#include "platform/identity.h"
#include "platform/paths.h"
#include "platform/root.h"
#include "platform/spooler_admin.h"
#include "platform/store.h"
#include "platform/text.h"
#include "test_root.h"
#include "win32/spooler.h"
#include "win32/system.h"

namespace spooler_despool_test {

namespace {

// Prints through real queues and judges the results from outside: the recording processor's log,
// the captured port output, the job status and the event log. The fixture installs a driver and
// the recorder; a test then adds a queue whose parameters tell the recorder how to behave, prints,
// and waits for a log line or for the despooler to be idle before it checks. TOV_SPOOLER selects
// who prints: this process, a separate process, or nobody until RunDespooler is called. It has to
// be set before the job is printed.
constexpr const char16_t* kDriver = u"TOV Test Driver";
constexpr const char16_t* kRecorder = u"TOV Recorder";

// Binary mode keeps the bytes exact. A file that cannot be opened reads as empty, which lets the
// polling loops call this before the file exists.
std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> out;
  std::istringstream in(ReadAll(path));
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The value of "key=" in a log line ("-" when absent); the last field of a
// line runs to its end.
std::string Field(const std::string& line, const std::string& key, bool last = false) {
  // The leading space stops a key from matching the tail of a longer one. In "print tid=7
  // name=Desk, Job 3" the key "name" is found at its space, and 4 + 2 characters later the value
  // starts. It reads "Desk," up to the next space, or "Desk, Job 3" when last is set.
  size_t p = line.find(" " + key + "=");
  if (p == std::string::npos) return "-";
  p += key.size() + 2;
  size_t e = last ? std::string::npos : line.find(' ', p);
  return line.substr(p, e == std::string::npos ? std::string::npos : e - p);
}

// Kills a child on the way out, whatever the test did.
struct Child {
  // Stays -1 until fork fills it and is set back to -1 once a test has reaped the child itself.
  // The destructor acts on positive values alone, as kill takes 0 and -1 to mean groups of
  // processes.
  pid_t pid = -1;
  ~Child() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

class Despool : public ::testing::Test {
 protected:
  void SetUp() override {
    // Jobs print inside this process unless a test sets another mode.
    setenv("TOV_SPOOLER", "inproc", 1);
    log_ = root_.path() + "/recproc.log";
    setenv("TOVRECPROC_LOG", log_.c_str(), 1);
    // The SID matters later: the session agent and one of the datagram senders run under the same
    // one to count as the user who prints.
    platform::SetCurrentUser({u"tovuser", u"TOVPC", u"S-1-5-21-1-2-3-1001", true});
    platform::DriverPackage pkg;
    pkg.name = kDriver;
    pkg.dataFile = u"tov.gpd";
    ASSERT_EQ(platform::InstallDriverPackage(pkg), ERROR_SUCCESS);
    ASSERT_TRUE(AddPrintProcessorW(nullptr, nullptr, u"tovrecproc.dll", kRecorder)) << GetLastError();
  }
  void TearDown() override {
    // Job threads may still be writing to the log and the root, so they must end before the
    // settings are withdrawn. The root itself is destroyed after TearDown.
    platform::WaitDespoolerIdle();
    unsetenv("TOV_SPOOLER");
    unsetenv("TOVRECPROC_LOG");
    // Done while the root still exists, because the member is destroyed later.
    platform::store::CloseThreadConnection();
  }

  // A queue on `port` printed by `processor` with the queue's parameters.
  HANDLE AddQueue(const char16_t* name, const char16_t* port, const char16_t* processor,
                  const char16_t* params = u"", DWORD attributes = 0) {
    // Matches file ports such as C:\out.prn, which are registered before a queue can use them. The
    // size test comes first and keeps both index reads in range; LPT1: has no colon at index 1 and
    // is passed over.
    if (std::u16string(port).size() > 2 && port[1] == u':' && port[2] == u'\\') {
      platform::AddLocalPort(port);
    }
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = const_cast<LPWSTR>(name);
    pi.pPortName = const_cast<LPWSTR>(port);
    pi.pDriverName = const_cast<LPWSTR>(kDriver);
    pi.pPrintProcessor = const_cast<LPWSTR>(processor);
    pi.pParameters = const_cast<LPWSTR>(params);
    pi.Attributes = attributes;
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
    // A non-fatal check, since gtest's fatal ones cannot be used in a function that returns a
    // value. The caller closes the handle.
    EXPECT_NE(h, nullptr) << GetLastError();
    return h;
  }

  static DWORD Print(HANDLE h, const std::string& bytes, const char16_t* datatype = u"RAW", bool pauseFirst = false) {
    DOC_INFO_1W di{const_cast<LPWSTR>(u"Report"), nullptr, const_cast<LPWSTR>(datatype)};
    DWORD job = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&di));
    EXPECT_NE(job, 0u) << GetLastError();
    // Pausing between StartDocPrinterW and the first write leaves the job no moment in which it is
    // complete but not paused.
    if (pauseFirst) {
      EXPECT_TRUE(SetJobW(h, job, 0, nullptr, JOB_CONTROL_PAUSE));
    }
    DWORD written = 0;
    EXPECT_TRUE(WritePrinter(h, const_cast<char*>(bytes.data()), DWORD(bytes.size()), &written));
    EXPECT_TRUE(EndDocPrinter(h));
    return job;
  }

  static DWORD JobStatus(HANDLE h, DWORD job, bool* exists = nullptr) {
    DWORD need = 0;
    // The first call asks for the size alone. If the job is gone, need stays 0 and the second call
    // is skipped.
    GetJobW(h, job, 1, nullptr, 0, &need);
    std::vector<BYTE> buf(need ? need : 1);
    bool ok = need && GetJobW(h, job, 1, buf.data(), need, &need);
    if (exists) *exists = ok;
    // Zero is both the status of a job without flags and the answer for a missing job; the exists
    // flag tells them apart.
    return ok ? reinterpret_cast<JOB_INFO_1W*>(buf.data())->Status : 0;
  }

  // Waits until the log has a line starting with `prefix`; the bound is only
  // for a hang, far above what the slowest loaded machine takes.
  std::string WaitForLine(const std::string& prefix, int seconds = 120) {
    // The steady clock keeps the bound right if the system time is changed.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
      // Each round reads the log from its beginning, so the first matching line is returned, even
      // one written long before the call. Waiting twice for the same prefix gives the same line.
      for (auto& l : Lines(log_))
        if (l.compare(0, prefix.size(), prefix) == 0) return l;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "no log line " << prefix;
    // After a timeout the test goes on with an empty line, in which Field finds "-".
    return std::string();
  }

  std::string Host(const std::string& args) {
    // The program path is quoted but args is not, so a caller can add a pipe to it.
    return "ASAN_OPTIONS=detect_leaks=0 '" + std::string(TOV_OUTPUT_DIR) + "/tovhost' " + args;
  }

  tovtest::TempRoot root_;
  std::string log_;
};

TEST_F(Despool, ProcessorRunsOnAJobThreadAndJobControlOfAnotherProcessReachesIt) {
  HANDLE h = AddQueue(u"Desk", u"LPT1:", kRecorder, u"HOLD;");
  DWORD job = Print(h, "held bytes");
  std::string print = WaitForLine("print ");
  // The document name contains spaces, so it is read as the last field of the line.
  EXPECT_EQ(Field(print, "name", true), "Desk, Job " + std::to_string(job));
  EXPECT_TRUE(JobStatus(h, job) & JOB_STATUS_PRINTING);

  const std::string id = std::to_string(job);
  // Runs the command in a process of its own. Pause, resume and cancel arrive at the processor as
  // controls 1, 2 and 3, and each is awaited before the next is sent.
  ASSERT_EQ(tovtest::RunShell(Host("job pause Desk " + id)), 0);
  std::string pause = WaitForLine("control 1 ");
  EXPECT_TRUE(JobStatus(h, job) & JOB_STATUS_PAUSED);
  ASSERT_EQ(tovtest::RunShell(Host("job resume Desk " + id)), 0);
  std::string resume = WaitForLine("control 2 ");
  ASSERT_EQ(tovtest::RunShell(Host("job cancel Desk " + id)), 0);
  std::string cancel = WaitForLine("control 3 ");
  // The processor closes only after the cancel has released it; the job can leave the queue after
  // that, hence the wait for idle as well.
  WaitForLine("close ");
  platform::WaitDespoolerIdle();

  std::string open = WaitForLine("open ");
  EXPECT_EQ(Field(open, "printer"), "Desk");
  EXPECT_EQ(Field(open, "queue"), "Desk");
  EXPECT_EQ(Field(open, "datatype"), "RAW");
  EXPECT_EQ(Field(open, "params"), "HOLD;");
  EXPECT_EQ(Field(open, "doc"), "Report");
  EXPECT_EQ(Field(open, "job"), id);
  EXPECT_EQ(Field(open, "output"), "-");
  EXPECT_EQ(Field(open, "devmode"), "Desk");
  // Open, PrintDocument and Close on the job's thread; control on another.
  std::string jobThread = Field(open, "tid");
  EXPECT_EQ(Field(print, "tid"), jobThread);
  EXPECT_EQ(Field(WaitForLine("close "), "tid"), jobThread);
  // The processor's thread is held inside PrintDocument, so a control call must arrive on a
  // different one to have an effect.
  for (auto* l : {&pause, &resume, &cancel}) EXPECT_NE(Field(*l, "tid"), jobThread) << *l;
  EXPECT_EQ(WaitForLine("held "), "held until cancel=1");
  // A cancelled job leaves the queue and sends nothing.
  bool exists = true;
  JobStatus(h, job, &exists);
  EXPECT_FALSE(exists);
  EXPECT_FALSE(std::ifstream(platform::CapturedPortOutput(u"LPT1:", job)).good());
  ClosePrinter(h);
}

// The despooler's socket, named after the root as every process of the
// root finds it.
std::string DespoolerSocketName() {
  std::string root = platform::SystemRoot();
  std::error_code ec;
  // Resolves links and relative parts, so that different spellings of one root give one name. If
  // that fails, the root is used as written.
  auto canonical = std::filesystem::weakly_canonical(root, ec);
  if (!ec) root = canonical.string();
  uint64_t h = 1469598103934665603ull;
  // Folds each byte in by xor and multiplication; the unsigned product wraps at 64 bits, as
  // intended. The result is printed as 16 hexadecimal digits, zeros included, and must agree with
  // the name the despooler binds.
  for (unsigned char c : root) h = (h ^ c) * 1099511628211ull;
  char name[64];
  std::snprintf(name, sizeof name, "tov-despooler-%016llx", static_cast<unsigned long long>(h));
  return name;
}

// The child a test below starts as a user of the machine: it sends one
// datagram to the despooler, as any process can, and waits for the answer.
TEST(DISABLED_DespoolerChild, SendsOneDatagram) {
  // Name and message come through the environment, because the child is this same test program
  // started with a filter.
  const char* name = std::getenv("TOV_TEST_DESPOOLER_SOCKET");
  const char* text = std::getenv("TOV_TEST_DESPOOLER_MESSAGE");
  ASSERT_TRUE(name && text);
  int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un self{};
  self.sun_family = AF_UNIX;
  // Binding with nothing but the family makes Linux choose an abstract address. Without an address
  // of its own the socket could not receive the answer.
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof(sa_family_t)), 0);
  // Ends the wait after ten seconds, so a despooler that does not answer fails the test instead of
  // hanging it.
  timeval wait{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  sockaddr_un to{};
  to.sun_family = AF_UNIX;
  // The first byte of sun_path stays zero, which places the name in Linux's abstract namespace,
  // with no file behind it.
  std::memcpy(to.sun_path + 1, name, std::strlen(name));
  // In an abstract name every byte within the length counts, so the length must stop at the last
  // character and leave out the zeros that follow.
  const socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + std::strlen(name));
  ASSERT_EQ(sendto(fd, text, std::strlen(text), 0, reinterpret_cast<sockaddr*>(&to), len), ssize_t(std::strlen(text)));
  char answer = 0;
  // One byte is enough: the answer shows that the datagram was handled, not that the command was
  // accepted.
  EXPECT_EQ(recv(fd, &answer, 1, 0), 1);
  close(fd);
}

// A job's pause, resume and cancel reach its processor from the job's own
// user, an administrator or the spooler, from whatever process; another
// user of the machine who writes the same datagram to the despooler's
// socket changes nothing of the job.
TEST_F(Despool, JobControlIsTakenOnlyFromTheJobsUserAnAdministratorOrTheSpooler) {
  HANDLE h = AddQueue(u"Desk", u"LPT1:", kRecorder, u"HOLD;");
  DWORD job = Print(h, "held bytes");  // tovuser's job
  WaitForLine("print ");
  const std::string id = std::to_string(job);
  struct Sender {
    const char* who;
    const char* user;
    int command;
    // Whether the command should reach the processor. The refused commands are sent between
    // accepted ones, so a wrongly accepted one would show up in the final list.
    bool taken;
  } senders[] = {
      {"another user who may only print", "TOV_USER=mallory TOV_USER_SID=S-1-5-21-1-2-3-1002 TOV_RESTRICTED=1", 3,
       false},
      {"the job's own user, who may only print", "TOV_USER=tovuser TOV_USER_SID=S-1-5-21-1-2-3-1001 TOV_RESTRICTED=1",
       1, true},
      {"a restricted user", "TOV_USER=rita TOV_USER_SID=S-1-5-21-1-2-3-1004 TOV_RESTRICTED=1", 2, false},
      {"an administrator", "TOV_USER=admin TOV_USER_SID=S-1-5-21-1-2-3-500 TOV_RESTRICTED=0", 2, true},
      {"another user again", "TOV_USER=mallory TOV_USER_SID=S-1-5-21-1-2-3-1002 TOV_RESTRICTED=1", 1, false},
  };
  std::vector<std::string> expected;
  for (const Sender& s : senders) {
    SCOPED_TRACE(s.who);
    // Starts this program again through /proc with this process's number; /proc/self would name
    // the shell's own process instead. The message reads "C", the job and the command, for example
    // "C 5 3" to cancel job 5.
    ASSERT_EQ(tovtest::RunShell(std::string(s.user) + " ASAN_OPTIONS=detect_leaks=0 TOV_TEST_DESPOOLER_SOCKET=" +
                                DespoolerSocketName() + " TOV_TEST_DESPOOLER_MESSAGE='C " + id + " " +
                                std::to_string(s.command) + "' /proc/" + std::to_string(getpid()) +
                                "/exe --gtest_also_run_disabled_tests "
                                "--gtest_filter=DISABLED_DespoolerChild.SendsOneDatagram >/dev/null 2>&1"),
              0);
    if (s.taken) {
      expected.push_back("control " + std::to_string(s.command));
      // Refused commands leave nothing to wait for; the comparison at the end covers them.
      WaitForLine(expected.back() + " ");
    }
  }
  // The spooler's own request (this process's SetJobW) ends the job.
  ASSERT_TRUE(SetJobW(h, job, 0, nullptr, JOB_CONTROL_CANCEL));
  expected.push_back("control 3");
  WaitForLine("close ");
  platform::WaitDespoolerIdle();
  std::vector<std::string> controls;
  for (const auto& l : Lines(log_))
    if (l.compare(0, 8, "control ") == 0) controls.push_back(l.substr(0, 9));
  // Accepted were 1 from the job's user and 2 from the administrator, then 3 from SetJobW.
  EXPECT_EQ(controls, expected) << "each answered before the next was sent, so the log keeps their order";
  ClosePrinter(h);
}

TEST_F(Despool, APausedJobWaitsAndTwoJobsOnOnePortNeverInterleave) {
  // Two queues on one port: the port, not the queue, takes one job at a time.
  HANDLE a = AddQueue(u"First", u"LPT1:", kRecorder, u"SLOW;");
  HANDLE b = AddQueue(u"Second", u"LPT1:", kRecorder, u"SLOW;");
  // Submitted first, so it would also print first if it were not paused.
  DWORD held = Print(a, "held", u"RAW", /*pauseFirst=*/true);
  DWORD one = Print(a, "one");
  DWORD two = Print(b, "two");
  // Idle is reached although the held job is still queued, since a paused job does not count as
  // work.
  platform::WaitDespoolerIdle();
  std::vector<std::string> order;
  for (auto& l : Lines(log_))
    if (l.rfind("begin ", 0) == 0 || l.rfind("end ", 0) == 0) order.push_back(l);
  // Each end must come before the next begin. With a lock per queue instead of per port, the two
  // slow jobs could overlap here.
  std::vector<std::string> expected = {"begin " + std::to_string(one), "end " + std::to_string(one),
                                       "begin " + std::to_string(two), "end " + std::to_string(two)};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(ReadAll(platform::CapturedPortOutput(u"LPT1:", one)),
            "[begin " + std::to_string(one) + "]one[end " + std::to_string(one) + "]");
  EXPECT_EQ(ReadAll(platform::CapturedPortOutput(u"LPT1:", two)),
            "[begin " + std::to_string(two) + "]two[end " + std::to_string(two) + "]");
  // The processor's StartDocPrinterW is the job itself, not a new one.
  EXPECT_NE(std::find(Lines(log_).begin(), Lines(log_).end(), "startdoc " + std::to_string(one)),
            Lines(log_).end());

  // The paused job was never opened; resumed, it prints.
  EXPECT_TRUE(JobStatus(a, held) & JOB_STATUS_PAUSED);
  // The spaces around the number keep job 1 from matching job 10.
  for (auto& l : Lines(log_)) EXPECT_EQ(l.find(" job=" + std::to_string(held) + " "), std::string::npos) << l;
  // The processor opens with the parameters SetJobW gave the job.
  DWORD need = 0;
  GetJobW(a, held, 2, nullptr, 0, &need);
  std::vector<BYTE> info(need);
  ASSERT_TRUE(GetJobW(a, held, 2, info.data(), need, &need));
  auto* j2 = reinterpret_cast<JOB_INFO_2W*>(info.data());
  j2->pParameters = const_cast<LPWSTR>(u"SLOW;SET;");
  // Leaves the job at its place in the queue while the other fields are set.
  j2->Position = JOB_POSITION_UNSPECIFIED;
  j2->pDevMode = nullptr;
  ASSERT_TRUE(SetJobW(a, held, 2, info.data(), 0)) << GetLastError();
  // Resumed only after the new parameters are stored, because the processor reads them when it
  // opens.
  ASSERT_TRUE(SetJobW(a, held, 0, nullptr, JOB_CONTROL_RESUME));
  platform::WaitDespoolerIdle();
  std::string opened;
  // The last match is kept, which is the line from the resumed run.
  for (auto& l : Lines(log_))
    if (Field(l, "job") == std::to_string(held)) opened = l;
  EXPECT_EQ(Field(opened, "params"), "SLOW;SET;") << opened;
  EXPECT_EQ(ReadAll(platform::CapturedPortOutput(u"LPT1:", held)),
            "[begin " + std::to_string(held) + "]held[end " + std::to_string(held) + "]");
  ClosePrinter(a);
  ClosePrinter(b);
}

TEST_F(Despool, DefaultProcessorCopiesRawJobsByteForByte) {
  std::string binary;
  // Covers every byte value, including zero and line ends, which a text conversion would damage.
  for (int i = 0; i < 256; ++i) binary.push_back(char(i));  // ends in 0xFF
  const std::string endsInFf = "page\x0c";
  struct Case {
    const char16_t* datatype;
    const char16_t* params;
    // The form feed belongs to each copy: "ab" with two copies gives "ab", feed, "ab", feed. The
    // auto type adds one only if the data does not already end in it. The literal is split in two
    // because the a and b after \x0c would otherwise be read as further hexadecimal digits.
    std::string data, expected;
  } cases[] = {
      {u"RAW", u"", binary, binary},
      {u"raw", u"COPIES=2;", endsInFf, endsInFf + endsInFf},
      {u"RAW [FF appended]", u"", endsInFf, endsInFf + "\x0c"},
      {u"RAW [FF appended]", u"COPIES=2;", "ab", "ab\x0c" "ab\x0c"},
      {u"RAW [FF auto]", u"", "text", "text\x0c"},
      {u"RAW [FF auto]", u"", endsInFf, endsInFf},
      {u"RAW [FF auto]", u"COPIES=3", "x", "x\x0c"},  // an entry without ';' does not count
  };
  int n = 0;
  for (auto& c : cases) {
    // A new queue name for each case, Raw0, Raw1 and so on, as the parameters belong to the queue.
    std::u16string name = u"Raw" + platform::FromUtf8(std::to_string(n++));
    HANDLE h = AddQueue(name.c_str(), u"LPT2:", u"winprint", c.params);
    DWORD job = Print(h, c.data, c.datatype);
    platform::WaitDespoolerIdle();
    EXPECT_EQ(ReadAll(platform::CapturedPortOutput(u"LPT2:", job)), c.expected)
        << platform::ToUtf8(c.datatype) << " " << platform::ToUtf8(c.params);
    ClosePrinter(h);
  }
}

TEST_F(Despool, FailingJobsStayInErrorWithAnEventLogEntry) {
  HANDLE h = AddQueue(u"Broken", u"LPT1:", kRecorder, u"FAIL;");
  DWORD failed = Print(h, "lost");
  HANDLE w = AddQueue(u"Plain", u"LPT1:", u"winprint");
  DWORD wrongType = Print(w, "text?", u"XPS_PASS");  // not a datatype of the processor
  platform::WaitDespoolerIdle();
  // Both jobs take the same checks, although one fails in the processor and the other before any
  // processor accepts its datatype.
  for (auto [q, job] : {std::pair{h, failed}, std::pair{w, wrongType}}) {
    bool exists = false;
    DWORD status = JobStatus(q, job, &exists);
    EXPECT_TRUE(exists);
    EXPECT_TRUE(status & JOB_STATUS_ERROR) << status;
    EXPECT_FALSE(status & JOB_STATUS_PRINTING) << status;
    // A failed job leaves no output file at all, not even an empty one.
    EXPECT_FALSE(std::ifstream(platform::CapturedPortOutput(u"LPT1:", job)).good());
  }
  auto log = platform::ReadEventLog();
  ASSERT_EQ(log.size(), 2u);
  struct Expect {
    DWORD job;
    const char16_t* printer;
    DWORD error;
  } expect[] = {{failed, u"Broken", ERROR_INVALID_DATA}, {wrongType, u"Plain", ERROR_INVALID_DATATYPE}};
  // Compared by position: the entries follow the order in which the jobs were printed.
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(log[i].source, u"Print");
    EXPECT_EQ(log[i].type, EVENTLOG_ERROR_TYPE);
    EXPECT_EQ(log[i].eventId, 372u);
    ASSERT_EQ(log[i].strings.size(), 10u);
    EXPECT_EQ(log[i].strings[1], u"Report");
    EXPECT_EQ(log[i].strings[3], expect[i].printer);
    EXPECT_EQ(log[i].strings[8], platform::FromUtf8(std::to_string(expect[i].error)));
    EXPECT_EQ(log[i].strings[9], platform::FromUtf8(std::to_string(expect[i].job)));
  }
  // The host lists the entries.
  EXPECT_EQ(tovtest::RunShell(Host("eventlog --source Print | grep -c '\tPrint\terror\t372\t' | grep -qx 2")), 0);
  ClosePrinter(h);
  ClosePrinter(w);
}

// As a spooler does after a restart, the next despooler takes up again the
// job a killed one left printing, from its start, before the jobs after it.
TEST_F(Despool, AJobAKilledDespoolerLeftPrintingIsTakenUpAgain) {
  // Replaces the fixture's mode before the job is printed, so that the job waits for the process
  // started below.
  setenv("TOV_SPOOLER", "manual", 1);
  HANDLE h = AddQueue(u"Desk", u"LPT1:", kRecorder, u"HOLD;");
  DWORD job = Print(h, "stuck");
  EXPECT_EQ(JobStatus(h, job) & JOB_STATUS_PRINTING, 0u) << "manual: nothing prints by itself";

  Child child;
  std::string host = std::string(TOV_OUTPUT_DIR) + "/tovhost";
  child.pid = fork();
  ASSERT_GE(child.pid, 0);
  if (child.pid == 0) {
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    execl(host.c_str(), host.c_str(), "spooler", "run", nullptr);
    // Reached only if exec fails. _exit leaves without running the exit handlers or flushing the
    // buffers copied from the test process.
    _exit(127);
  }
  std::string open = WaitForLine("open ");
  EXPECT_EQ(Field(open, "image"), "C:\\Windows\\System32\\spoolsv.exe");
  WaitForLine("print ");
  // While it lives, no second despooler serves the root.
  EXPECT_FALSE(platform::RunDespooler(true));
  EXPECT_TRUE(JobStatus(h, job) & JOB_STATUS_PRINTING);

  // SIGKILL gives the process no chance to tidy up, so the job keeps its printing state. Reaping
  // it makes sure it is gone before the job is changed.
  kill(child.pid, SIGKILL);
  waitpid(child.pid, nullptr, 0);
  child.pid = -1;
  // The queue no longer holds what it prints; a second job waits behind.
  PRINTER_INFO_2W* info = nullptr;
  DWORD need = 0;
  GetPrinterW(h, 2, nullptr, 0, &need);
  std::vector<BYTE> buffer(need ? need : 1);
  ASSERT_TRUE(need && GetPrinterW(h, 2, buffer.data(), need, &need));
  info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
  // HOLD; would make the next run wait for a cancel. The job keeps parameters of its own from when
  // it was printed, so both are emptied: the queue's for the new job, the job's for the old one.
  info->pParameters = const_cast<LPWSTR>(u"");
  ASSERT_TRUE(SetPrinterW(h, 2, buffer.data(), 0)) << GetLastError();
  GetJobW(h, job, 2, nullptr, 0, &need);
  std::vector<BYTE> jobInfo(need ? need : 1);
  ASSERT_TRUE(need && GetJobW(h, job, 2, jobInfo.data(), need, &need));
  auto* j = reinterpret_cast<JOB_INFO_2W*>(jobInfo.data());
  j->pParameters = const_cast<LPWSTR>(u"");
  j->Position = JOB_POSITION_UNSPECIFIED;
  j->pDevMode = nullptr;
  j->pSecurityDescriptor = nullptr;
  ASSERT_TRUE(SetJobW(h, job, 2, jobInfo.data(), 0)) << GetLastError();
  const DWORD next = Print(h, "after");
  // Prints in this process and returns once the work is done, so the checks can follow without a
  // wait.
  ASSERT_TRUE(platform::RunDespooler(true));
  bool exists = true;
  JobStatus(h, job, &exists);
  EXPECT_FALSE(exists) << "the job printed and left its queue";
  JobStatus(h, next, &exists);
  EXPECT_FALSE(exists);
  std::vector<std::string> begins;
  // Keeps "begin" and the job number and cuts off whatever follows, so a first start by the killed
  // process would be counted too.
  for (auto& l : Lines(log_))
    if (l.compare(0, 6, "begin ") == 0) begins.push_back(l.substr(0, l.find(' ', 6)));
  EXPECT_EQ(begins, (std::vector<std::string>{"begin " + std::to_string(job), "begin " + std::to_string(next)}));
  ClosePrinter(h);
}

TEST_F(Despool, UiRequestsOfTheDespoolerReachTheSessionAgentOfAnotherProcess) {
  HANDLE h = AddQueue(u"Desk", u"LPT1:", kRecorder, u"ASKUI;");
  const std::string script = root_.path() + "/session.script", dump = root_.path() + "/session.dump";
  std::ofstream(script) << "# the person at the screen\nmessagebox IDCANCEL\n";
  Child session;
  std::string host = std::string(TOV_OUTPUT_DIR) + "/tovhost";
  session.pid = fork();
  ASSERT_GE(session.pid, 0);
  if (session.pid == 0) {
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    setenv("TOV_USER_SID", "S-1-5-21-1-2-3-1001", 1);  // the user who prints
    // With a limit of two requests the agent ends by itself, which the waitpid below relies on.
    execl(host.c_str(), host.c_str(), "session", "--ui-script", script.c_str(), "--ui-dump", dump.c_str(),
          "--requests", "2", nullptr);
    _exit(127);
  }
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The job must not print before the agent listens, or its requests would find nobody. The dump
  // file shows when that is.
  while (ReadAll(dump).find("listening") == std::string::npos && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_NE(ReadAll(dump).find("listening"), std::string::npos);

  Print(h, "asks");
  platform::WaitDespoolerIdle();
  std::vector<std::string> replies;
  for (auto& l : Lines(log_))
    if (l.rfind("reply ", 0) == 0) replies.push_back(l);
  ASSERT_EQ(replies.size(), 2u);
  // The message box became a real one there, answered by the script.
  EXPECT_NE(replies[0].find("<messageBoxUI><buttonID>2</buttonID></messageBoxUI>"), std::string::npos) << replies[0];
  // The custom data reached the named module's entry point.
  EXPECT_NE(replies[1].find("<CustomData>OK custom bytes</CustomData>"), std::string::npos) << replies[1];
  int status = 0;
  // Waits for a normal end, since the exit status is checked as well; the pid is then cleared so
  // that the destructor leaves it alone.
  ASSERT_EQ(waitpid(session.pid, &status, 0), session.pid);
  session.pid = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::string shown = ReadAll(dump);
  EXPECT_NE(shown.find("request messagebox title=Paper body=Load <A4>"), std::string::npos) << shown;
  EXPECT_NE(shown.find("messagebox answer=2"), std::string::npos) << shown;
  EXPECT_NE(shown.find("request customdata dll=tovrecproc.dll entrypoint=RecprocAsyncEntry bytes=13"),
            std::string::npos)
      << shown;
  ClosePrinter(h);
}

TEST_F(Despool, ProcessorDatatypesCapabilitiesAndJobAttributes) {
  // Datatypes come from the module's own export.
  DWORD need = 0, count = 9;
  EXPECT_FALSE(EnumPrintProcessorDatatypesW(nullptr, const_cast<LPWSTR>(u"winprint"), 1, nullptr, 0, &need, &count));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(count, 0u);
  std::vector<BYTE> buf(need);
  // One byte less than reported must fail and the exact size must succeed, which fixes the size
  // from both sides.
  EXPECT_FALSE(EnumPrintProcessorDatatypesW(nullptr, const_cast<LPWSTR>(u"winprint"), 1, buf.data(), need - 1,
                                            &need, &count));
  ASSERT_TRUE(EnumPrintProcessorDatatypesW(nullptr, const_cast<LPWSTR>(u"winprint"), 1, buf.data(), need, &need,
                                           &count));
  ASSERT_EQ(count, 5u);
  auto* types = reinterpret_cast<DATATYPES_INFO_1W*>(buf.data());
  EXPECT_EQ(std::u16string(types[0].pName), u"RAW");
  EXPECT_EQ(std::u16string(types[1].pName), u"RAW [FF appended]");
  EXPECT_EQ(std::u16string(types[2].pName), u"RAW [FF auto]");
  EXPECT_EQ(std::u16string(types[3].pName), u"NT EMF 1.008");
  EXPECT_EQ(std::u16string(types[4].pName), u"TEXT");
  EXPECT_FALSE(EnumPrintProcessorDatatypesW(nullptr, const_cast<LPWSTR>(u"nosuch"), 1, buf.data(), need, &need,
                                            &count));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_UNKNOWN_PRINTPROCESSOR));

  // The EMF capabilities are stored with the queue's processor and attributes.
  auto caps = [](HANDLE h, DWORD* out) {
    // Counts as present only if the value is binary and exactly 16 bytes long, the size of the
    // four DWORDs the caller passes.
    DWORD type = 0, size = 0;
    DWORD rc = GetPrinterDataW(h, const_cast<LPWSTR>(u"PrintProcCaps_EMF"), &type, reinterpret_cast<LPBYTE>(out),
                               16, &size);
    return rc == ERROR_SUCCESS && type == REG_BINARY && size == 16;
  };
  HANDLE h = AddQueue(u"Caps", u"LPT1:", kRecorder);
  DWORD c[4] = {};
  ASSERT_TRUE(caps(h, c));
  EXPECT_EQ(c[0], 1u);
  EXPECT_EQ(c[1], 0x812Bu);
  EXPECT_EQ(c[2], DWORD(REVERSE_PRINT | BOOKLET_PRINT));
  EXPECT_EQ(c[3], 0xFFFFFFFFu);
  need = 0;
  GetPrinterW(h, 2, nullptr, 0, &need);
  std::vector<BYTE> pi(need);
  ASSERT_TRUE(GetPrinterW(h, 2, pi.data(), need, &need));
  auto* p2 = reinterpret_cast<PRINTER_INFO_2W*>(pi.data());
  // Direct printing reduces the answer: c[1] falls from 0x812B to 1 and c[3] to 1. The same
  // structure is used for the later changes, so the attribute stays set for them.
  p2->Attributes |= PRINTER_ATTRIBUTE_DIRECT;
  p2->pDevMode = nullptr;
  ASSERT_TRUE(SetPrinterW(h, 2, pi.data(), 0)) << GetLastError();
  ASSERT_TRUE(caps(h, c));
  EXPECT_EQ(c[1], 1u);
  EXPECT_EQ(c[3], 1u);
  // winprint plays EMF one page a sheet, in order.
  p2->pPrintProcessor = const_cast<LPWSTR>(u"winprint");
  ASSERT_TRUE(SetPrinterW(h, 2, pi.data(), 0)) << GetLastError();
  ASSERT_TRUE(caps(h, c));
  EXPECT_EQ(c[1], 1u);
  EXPECT_EQ(c[2], DWORD(NORMAL_PRINT));
  // A processor without an EMF answer leaves no capabilities behind.
  ASSERT_TRUE(AddPrintProcessorW(nullptr, nullptr, u"tovtestmod.dll", u"TOV Plain"));
  p2->pPrintProcessor = const_cast<LPWSTR>(u"TOV Plain");
  ASSERT_TRUE(SetPrinterW(h, 2, pi.data(), 0)) << GetLastError();
  // The queue had capabilities from winprint a moment ago, so a failed read shows that the change
  // of processor removed them.
  EXPECT_FALSE(caps(h, c));

  // Without a configuration module the devmode answers the job attributes.
  DEVMODEW dm{};
  dm.dmSize = sizeof(DEVMODEW);
  // Names the members of dm that count; the values below are filled in to match.
  dm.dmFields = DM_COPIES | DM_PRINTQUALITY | DM_YRESOLUTION;
  dm.dmCopies = 3;
  dm.dmPrintQuality = 600;
  dm.dmYResolution = 300;
  ATTRIBUTE_INFO_3 a{};
  ASSERT_TRUE(GetJobAttributes(const_cast<LPWSTR>(u"Caps"), &dm, &a));
  // The job's copies come from the devmode, while the driver's stay at 1.
  EXPECT_EQ(a.dwJobNumberOfPagesPerSide, 1u);
  EXPECT_EQ(a.dwDrvNumberOfPagesPerSide, 1u);
  EXPECT_EQ(a.dwJobNumberOfCopies, 3u);
  EXPECT_EQ(a.dwDrvNumberOfCopies, 1u);
  EXPECT_EQ(a.dwJobPageOrderFlags, DWORD(NORMAL_PRINT));
  EXPECT_EQ(a.dmPrintQuality, 600);
  EXPECT_EQ(a.dmYResolution, 300);
  EXPECT_FALSE(GetJobAttributes(const_cast<LPWSTR>(u"Nowhere"), &dm, &a));
  ClosePrinter(h);

  // A configuration module with DrvQueryJobAttributes answers for its queues.
  platform::DriverPackage pkg;
  pkg.name = u"TOV Attribute Driver";
  pkg.dataFile = u"tov.gpd";
  pkg.configFile = u"tovrecproc.dll";
  ASSERT_EQ(platform::InstallDriverPackage(pkg), ERROR_SUCCESS);
  // The qualified name is needed, because inside the fixture AddQueue means its own member.
  ASSERT_EQ(platform::AddQueue(u"Attributes", pkg.name, u"LPT1:"), ERROR_SUCCESS);
  ASSERT_TRUE(GetJobAttributes(const_cast<LPWSTR>(u"Attributes"), &dm, &a));
  EXPECT_EQ(a.dwJobNumberOfPagesPerSide, 2u);
  EXPECT_EQ(a.dwNupBorderFlags, DWORD(BORDER_PRINT));
  EXPECT_EQ(a.dwJobPageOrderFlags, DWORD(REVERSE_PRINT));
  EXPECT_EQ(a.dwJobNumberOfCopies, 3u);
  // a still held 600 from the first call, so zero shows that this call wrote the field.
  EXPECT_EQ(a.dmPrintQuality, 0);
}

TEST_F(Despool, WithoutADespoolerOneIsStartedAndEndsWhenIdle) {
  // With this mode, printing starts a separate despooler process, so WaitDespoolerIdle is not used
  // here and the job is polled instead.
  setenv("TOV_SPOOLER", "process", 1);
  HANDLE h = AddQueue(u"Office", u"LPT2:", u"winprint");
  DWORD job = Print(h, "through a despooler process");
  std::string out = platform::CapturedPortOutput(u"LPT2:", job);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool exists = true;
  // The job leaves the queue after its output is complete, so the file can be read as soon as the
  // job is gone.
  while (std::chrono::steady_clock::now() < until) {
    JobStatus(h, job, &exists);
    if (!exists) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(exists);
  EXPECT_EQ(ReadAll(out), "through a despooler process");
  // Idle, it goes: the root has no despooler left once this one may start.
  bool free = false;
  // Keeps this process from starting another despooler while it waits for the first to end.
  setenv("TOV_SPOOLER", "manual", 1);
  until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!free && std::chrono::steady_clock::now() < until) {
    // Returns false as long as the started process holds the root; the first true shows it has
    // ended.
    free = platform::RunDespooler(true);
    if (!free) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(free);
  ClosePrinter(h);
}

TEST_F(Despool, EventLogKeepsReportedEntries) {
  // Another computer's log and an empty source name both give no handle.
  EXPECT_EQ(RegisterEventSourceW(u"\\\\ELSEWHERE", u"Print"), nullptr);
  EXPECT_EQ(RegisterEventSourceW(nullptr, u""), nullptr);
  HANDLE log = RegisterEventSourceW(nullptr, u"Print");
  ASSERT_NE(log, nullptr);
  LPCWSTR strings[] = {u"\n\nERROR: reason\nJOB INFO:\n", u"second"};
  BYTE raw[] = {1, 2, 3};
  ASSERT_TRUE(ReportEventW(log, EVENTLOG_ERROR_TYPE, 0, 9191, nullptr, 2, 3, strings, raw));
  // Announces one string but passes no array, so it is refused before anything is recorded.
  EXPECT_FALSE(ReportEventW(log, EVENTLOG_ERROR_TYPE, 0, 1, nullptr, 1, 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  ASSERT_TRUE(DeregisterEventSource(log));
  EXPECT_FALSE(ReportEventW(log, EVENTLOG_ERROR_TYPE, 0, 1, nullptr, 0, 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  auto entries = platform::ReadEventLog();
  // One entry from three reports: the two refused ones left no trace.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].source, u"Print");
  EXPECT_EQ(entries[0].eventId, 9191u);
  EXPECT_EQ(entries[0].strings, (std::vector<std::u16string>{u"\n\nERROR: reason\nJOB INFO:\n", u"second"}));
  EXPECT_EQ(entries[0].data, (std::vector<BYTE>{1, 2, 3}));
  // After C++ and the shell, grep looks for a backslash followed by n, so the host must print line
  // breaks in escaped form and keep an entry on one line.
  EXPECT_EQ(tovtest::RunShell(Host("eventlog | grep -q 'Print\terror\t9191\t\\\\n\\\\nERROR: reason'")), 0);
}

}  // namespace

}  // namespace spooler_despool_test
