// Jobs and ports of the spooler stand-in: delivery to a file port and to a
// RAW TCP listener, pause and resume, the TCP/IP monitor's XcvData records,
// and the asynchronous UI channel answered by a session agent thread.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/identity.h"
#include "platform/paths.h"
#include "platform/root.h"
#include "platform/spooler_admin.h"
#include "platform/text.h"
#include "job_reader.h"
#include "test_queue.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace spooler_jobs_test {

namespace {

// Setup installs the driver under this name, and each AddQueue call has to pass the same one; the
// first test also reads it back as pDriverName.
constexpr const char16_t* kDriver = u"TOV Test Driver";
constexpr DWORD kPrintCancelled = 63;  // ERROR_PRINT_CANCELLED

// The driver installed; each test adds the queues it prints to.
class SpoolerJobs : public tovtest::QueueTest {
 protected:
  // NoQueue leaves queue creation to the tests, since each needs its own port or attributes. The
  // first test expects a job's pUserName to be tovuser, so kAdminUser has to be that account.
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Driver(kDriver).Gpd(u"tov.gpd").NoQueue();
  }
  // Sends the bytes as a one-page RAW document and returns the job id. The checks are EXPECT, not
  // ASSERT, because a fatal assertion returns without a value and cannot be used in a function
  // that returns DWORD.
  static DWORD Print(HANDLE h, const std::string& bytes, bool pauseFirst = false) {
    DOC_INFO_1W di{const_cast<LPWSTR>(u"Report"), nullptr, const_cast<LPWSTR>(u"RAW")};
    DWORD job = StartDocPrinterW(h, 1, (LPBYTE)&di);
    EXPECT_NE(job, 0u);
    // The pause has to fall between StartDocPrinterW, which yields the id, and EndDocPrinter,
    // which completes the job. Any later and the bytes could already be at the port.
    if (pauseFirst) {
      EXPECT_TRUE(SetJobW(h, job, 0, nullptr, JOB_CONTROL_PAUSE));
    }
    EXPECT_TRUE(StartPagePrinter(h));
    DWORD written = 0;
    EXPECT_TRUE(WritePrinter(h, (LPVOID)bytes.data(), (DWORD)bytes.size(), &written));
    EXPECT_EQ(written, bytes.size());
    EXPECT_TRUE(EndPagePrinter(h));
    EXPECT_TRUE(EndDocPrinter(h));
    return job;
  }
};

// Asks for full access because callers go on to pause queues and control jobs through the handle.
// On failure it records the error and carries on, so callers get whatever OpenPrinterW left in h,
// which starts as null.
HANDLE OpenAll(const char16_t* name) {
  PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  EXPECT_TRUE(OpenPrinterW(name, &h, &d)) << GetLastError();
  return h;
}

TEST_F(SpoolerJobs, PausedJobWaitsThenResumeDeliversToTheFilePort) {
  ASSERT_EQ(platform::AddLocalPort(u"C:\\out\\job.prn"), ERROR_SUCCESS);
  ASSERT_EQ(platform::AddQueue(u"Desk", kDriver, u"C:\\out\\job.prn"), ERROR_SUCCESS);
  HANDLE h = OpenAll(u"Desk");
  // The explicit length of 24 keeps the embedded NUL and what follows it; without it the string
  // would stop after the 15 bytes that end in CR LF. The NUL and 0xFF would reveal text handling
  // on the way to the port.
  std::string bytes("\x1b%-12345X@PJL\r\n\0\xff binary", 24);
  DWORD job = Print(h, bytes, /*pauseFirst=*/true);
  std::string out = *platform::MapWindowsPath(u"C:\\out\\job.prn");
  EXPECT_FALSE(std::ifstream(out).good()) << "a paused job was sent";

  DWORD needed = 0, count = 7;
  // A null buffer makes this a sizing call: it must fail, yet fill in needed for the real call
  // below.
  EXPECT_FALSE(EnumJobsW(h, 0, 0xFFFFFFFF, 1, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(EnumJobsW(h, 0, 0xFFFFFFFF, 1, buf.data(), needed, &needed, &count));
  ASSERT_EQ(count, 1u);
  auto* j1 = reinterpret_cast<JOB_INFO_1W*>(buf.data());
  EXPECT_EQ(j1->JobId, job);
  // Status is a set of flags, so the test masks the one bit instead of comparing the whole value.
  EXPECT_TRUE(j1->Status & JOB_STATUS_PAUSED);
  // Print brackets its single write with one StartPagePrinter and EndPagePrinter pair, which gives
  // the count of 1.
  EXPECT_EQ(j1->TotalPages, 1u);
  EXPECT_EQ(j1->Position, 1u);
  EXPECT_EQ(std::u16string(j1->pDocument), u"Report");
  EXPECT_EQ(std::u16string(j1->pUserName), u"tovuser");

  GetJobW(h, job, 2, nullptr, 0, &needed);
  // Resizing the buffer may move or overwrite its storage, so j1 and its string pointers must not
  // be used from here on.
  buf.assign(needed, 0);
  ASSERT_TRUE(GetJobW(h, job, 2, buf.data(), needed, &needed));
  auto* j2 = reinterpret_cast<JOB_INFO_2W*>(buf.data());
  EXPECT_EQ(j2->Size, bytes.size());
  EXPECT_EQ(std::u16string(j2->pDatatype), u"RAW");
  EXPECT_EQ(std::u16string(j2->pDriverName), kDriver);
  EXPECT_GE(j2->Submitted.wYear, 2024);

  // The output is read straight after this call with no wait, so resuming has to finish the
  // delivery before it returns.
  ASSERT_TRUE(SetJobW(h, job, 0, nullptr, JOB_CONTROL_RESUME));
  EXPECT_EQ(tovtest::ReadFileBytes(out), bytes);
  // Delivered jobs leave the queue.
  EXPECT_FALSE(GetJobW(h, job, 1, buf.data(), (DWORD)buf.size(), &needed));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  ClosePrinter(h);
}

// A held private job carries its PIN in its spool file, and the device's
// bytes carry it to the port's capture: every file and folder of the root
// that holds them is the owner's alone.
TEST_F(SpoolerJobs, AHeldJobsFilesAreTheOwnersAlone) {
  ASSERT_EQ(platform::AddQueue(u"Held", kDriver, u"LPT1:"), ERROR_SUCCESS);
  HANDLE h = OpenAll(u"Held");
  const DWORD job = Print(h, "@PJL SET HOLDKEY=\"0042\"\n", /*pauseFirst=*/true);
  // Returns the permission bits with setuid, setgid and sticky included, so an unexpected special
  // bit fails the comparison too. A missing path is reported with its name.
  auto mode = [](const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
  };
  const std::string root = platform::SystemRoot();
  char spool[32];
  // The spool file name is the job id padded to five digits: job 1 gives /00001.SPL.
  std::snprintf(spool, sizeof spool, "/%05u.SPL", job);
  const std::string printers = *platform::MapWindowsPath(platform::SpoolPrintersDir());
  EXPECT_EQ(mode(printers + spool), 0600u);
  EXPECT_EQ(mode(printers), 0700u);
  EXPECT_EQ(mode(root), 0700u);
  EXPECT_EQ(mode(root + "/system.db"), 0600u);
  // The write-ahead log sits beside the database as a file of its own, so its mode is checked
  // separately. It must exist at this point, because the stat inside mode has to succeed.
  EXPECT_EQ(mode(root + "/system.db-wal"), 0600u);

  ASSERT_TRUE(SetJobW(h, job, 0, nullptr, JOB_CONTROL_RESUME));
  // The capture folder is the port name with its colon replaced by an underscore, so LPT1: becomes
  // LPT1_, and the file is named after the job id without padding.
  const std::string capture = root + "/ports/LPT1_/" + std::to_string(job) + ".prn";
  EXPECT_EQ(tovtest::ReadFileBytes(capture), "@PJL SET HOLDKEY=\"0042\"\n");
  EXPECT_EQ(mode(capture), 0600u);
  EXPECT_EQ(mode(root + "/ports"), 0700u);
  ClosePrinter(h);
}

TEST_F(SpoolerJobs, PausedQueueHoldsJobsUntilResumedAndDeletedJobsAreCancelled) {
  ASSERT_EQ(platform::AddQueue(u"Held", kDriver, u"LPT1:"), ERROR_SUCCESS);
  HANDLE h = OpenAll(u"Held");
  // Here the queue is paused, not the job: Print runs to its end normally, and only the queue's
  // state keeps the document from the port.
  ASSERT_TRUE(SetPrinterW(h, 0, nullptr, PRINTER_CONTROL_PAUSE));
  DWORD job = Print(h, "page one");
  std::string captured = platform::CapturedPortOutput(u"LPT1:", job);
  EXPECT_FALSE(std::ifstream(captured).good());
  ASSERT_TRUE(SetPrinterW(h, 0, nullptr, PRINTER_CONTROL_RESUME));
  EXPECT_EQ(tovtest::ReadFileBytes(captured), "page one");

  // A job deleted while it is written fails the writer instead of printing half of it.
  DOC_INFO_1W di{const_cast<LPWSTR>(u"Gone"), nullptr, nullptr};
  DWORD second = StartDocPrinterW(h, 1, (LPBYTE)&di);
  ASSERT_NE(second, 0u);
  // The delete comes while the document is still open on the same handle, so the next write is the
  // first call that can notice it.
  ASSERT_TRUE(SetJobW(h, second, 0, nullptr, JOB_CONTROL_DELETE));
  DWORD written = 0;
  EXPECT_FALSE(WritePrinter(h, (LPVOID) "x", 1, &written));
  EXPECT_EQ(GetLastError(), kPrintCancelled);
  // Ending the document must fail as well; a success here could pass the cancelled job on to the
  // port.
  EXPECT_FALSE(EndDocPrinter(h));
  EXPECT_FALSE(std::ifstream(platform::CapturedPortOutput(u"LPT1:", second)).good());

  // Jobs of another user are not theirs to control.
  DWORD third = 0;
  {
    // The queue is paused again so that the third job is still there for the guest to target. Once
    // delivered it would leave the queue, and the call would fail for a missing job instead of
    // denied access.
    ASSERT_TRUE(SetPrinterW(h, 0, nullptr, PRINTER_CONTROL_PAUSE));
    third = Print(h, "mine");
  }
  platform::SetCurrentUser({u"guest", u"TOVPC", u"S-1-5-21-1-2-3-1002", false});
  HANDLE u = nullptr;
  // Opening the queue succeeds for the guest, so the refusal below comes from the job control and
  // not from the handle.
  ASSERT_TRUE(OpenPrinterW(u"Held", &u, nullptr));
  EXPECT_FALSE(SetJobW(u, third, 0, nullptr, JOB_CONTROL_DELETE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  ClosePrinter(u);
  ClosePrinter(h);
}

TEST_F(SpoolerJobs, RawTcpPortSendsTheJobByteForByte) {
  int srv = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(srv, 0);
  sockaddr_in addr{};
  // sin_port stays zero, which lets the system choose a free port at bind; getsockname then reads
  // the choice back for AddTcpPort.
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(srv, (sockaddr*)&addr, sizeof addr), 0);
  socklen_t len = sizeof addr;
  getsockname(srv, (sockaddr*)&addr, &len);
  // Listening starts before the thread does, so a connection made before accept is reached waits
  // in the backlog instead of being refused.
  ASSERT_EQ(listen(srv, 1), 0);
  DWORD port = ntohs(addr.sin_port);
  // Only the listener thread writes this string, and the test reads it after join, so it needs no
  // lock.
  std::string received;
  std::thread listener([&] {
    // The ten-second limit covers accept as well as recv. Without it a port that never connects,
    // or never closes its connection, would leave join waiting forever.
    timeval tv{10, 0};
    setsockopt(srv, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    int c = accept(srv, nullptr, nullptr);
    if (c < 0) return;
    setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    // The loop below ends when recv returns 0, that is when the sender closes its side, or when it
    // returns an error or times out.
    char buf[4096];
    ssize_t n;
    while ((n = recv(c, buf, sizeof buf, 0)) > 0) received.append(buf, n);
    close(c);
  });

  ASSERT_EQ(platform::AddTcpPort(u"IP_127.0.0.1", u"127.0.0.1", port), ERROR_SUCCESS);
  ASSERT_EQ(platform::AddQueue(u"Network", kDriver, u"IP_127.0.0.1"), ERROR_SUCCESS);
  std::string bytes;
  // Multiplying by 7 visits all 256 byte values before repeating, since 7 and 256 share no factor:
  // index 36 gives 252 and index 37 gives 259, which wraps to 3. The length of 100000 also exceeds
  // one 4096-byte receive.
  for (int i = 0; i < 100000; ++i) bytes.push_back(char(i * 7));
  HANDLE h = OpenAll(u"Network");
  Print(h, bytes);
  ClosePrinter(h);
  listener.join();
  close(srv);
  EXPECT_EQ(received.size(), bytes.size());
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing 100000 bytes of binary data; the
  // size check above still shows a shortfall.
  EXPECT_TRUE(received == bytes);

  // The monitor's per-port values.
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                          u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP Port\\Ports\\"
                          u"IP_127.0.0.1",
                          0, KEY_READ, &k),
            ERROR_SUCCESS);
  DWORD v = 0, type = 0, size = 4;
  ASSERT_EQ(RegQueryValueExW(k, u"PortNumber", nullptr, &type, (LPBYTE)&v, &size), ERROR_SUCCESS);
  EXPECT_EQ(v, port);
  // The query uses size as both input and output, so it is set again to the buffer's capacity
  // before each call.
  size = 4;
  ASSERT_EQ(RegQueryValueExW(k, u"Protocol", nullptr, &type, (LPBYTE)&v, &size), ERROR_SUCCESS);
  EXPECT_EQ(v, 1u);
  char16_t text[40] = {};
  size = sizeof text;
  ASSERT_EQ(RegQueryValueExW(k, u"IPAddress", nullptr, &type, (LPBYTE)text, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"127.0.0.1");
  RegCloseKey(k);
}

// Writes UTF-16 little-endian without a terminator, so 'I' becomes 49 00. Callers pass zero-filled
// buffers, whose next two bytes end the string. There is no bounds check: off plus twice the
// length must fit in b.
void PutText(std::vector<BYTE>& b, size_t off, const std::u16string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    b[off + 2 * i] = BYTE(s[i]);
    b[off + 2 * i + 1] = BYTE(s[i] >> 8);
  }
}
// Writes the value low byte first whatever the host's byte order: 9101 is 0x238D and becomes 8D 23
// 00 00.
void PutU32(std::vector<BYTE>& b, size_t off, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[off + i] = BYTE(v >> (8 * i));
}

TEST_F(SpoolerJobs, TcpMonitorXcvRecordsByteForByte) {
  // These offsets tie the structs to the literal numbers used below, so a layout change stops the
  // build. The host name field, for example, spans 144 to 242 here, which is 49 characters, but
  // 144 to 400 in PORT_DATA_2, which is 128.
  static_assert(offsetof(PORT_DATA_1, dwVersion) == 128 && offsetof(PORT_DATA_1, sztHostAddress) == 144 &&
                offsetof(PORT_DATA_1, sztSNMPCommunity) == 242 && offsetof(PORT_DATA_1, sztQueue) == 312 &&
                offsetof(PORT_DATA_1, sztIPAddress) == 378 && offsetof(PORT_DATA_1, dwPortNumber) == 952 &&
                offsetof(PORT_DATA_1, dwSNMPDevIndex) == 960);
  static_assert(offsetof(PORT_DATA_2, sztSNMPCommunity) == 400 && offsetof(PORT_DATA_2, dwPortNumber) == 1052 &&
                offsetof(PORT_DATA_2, dwPortMonitorMibIndex) == 1064);
  // PORT_DATA_2 written by hand: name, version 2, RAW, host name, community, port 9101, SNMP on, index 1.
  std::vector<BYTE> in(1068, 0);
  PutText(in, 0, u"IP_printer.example");
  PutU32(in, 128, 2);
  PutU32(in, 132, 1);
  PutU32(in, 136, 1068);
  PutText(in, 144, u"printer.example");
  PutText(in, 400, u"private");
  PutU32(in, 1052, 9101);
  PutU32(in, 1056, 1);
  PutU32(in, 1060, 1);
  HANDLE x = nullptr;
  PRINTER_DEFAULTSW admin{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
  ASSERT_TRUE(OpenPrinterW(u",XcvMonitor Standard TCP/IP Port", &x, &admin));
  // Both start at 1 so that a zero status can only have been written by the call.
  DWORD needed = 1, status = 1;
  // There are two results to check: the return value says the request was carried out, while the
  // monitor's own verdict arrives in status. That is why the refused requests below still return
  // true.
  ASSERT_TRUE(XcvDataW(x, u"AddPort", in.data(), (DWORD)in.size(), nullptr, 0, &needed, &status));
  EXPECT_EQ(status, (DWORD)ERROR_SUCCESS);
  ASSERT_TRUE(XcvDataW(x, u"AddPort", in.data(), (DWORD)in.size(), nullptr, 0, &needed, &status));
  EXPECT_EQ(status, (DWORD)ERROR_ALREADY_EXISTS);
  // Only the stated length is short; the buffer still holds the full record. The port exists by
  // now, so this answer also shows that the length is checked before the name.
  ASSERT_TRUE(XcvDataW(x, u"AddPort", in.data(), 1000, nullptr, 0, &needed, &status));
  EXPECT_EQ(status, (DWORD)ERROR_INVALID_PARAMETER);
  ClosePrinter(x);

  // The port's configuration comes back as PORT_DATA_1.
  ASSERT_TRUE(OpenPrinterW(u",XcvPort IP_printer.example", &x, nullptr));
  std::vector<BYTE> cfg(132, 0);
  // The version at offset 128 of the request selects the layout of the reply; 1 asks for
  // PORT_DATA_1.
  PutU32(cfg, 128, 1);
  // The 0xEE fill exposes bytes the monitor leaves unwritten, as they would differ from the zeros
  // in expect, padding and unused fields included.
  std::vector<BYTE> out(964, 0xEE);
  // One byte less than the 964 needed, to test the exact boundary.
  ASSERT_TRUE(XcvDataW(x, u"GetConfigInfo", cfg.data(), 132, out.data(), 963, &needed, &status));
  EXPECT_EQ(status, (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(needed, 964u);
  ASSERT_TRUE(XcvDataW(x, u"GetConfigInfo", cfg.data(), 132, out.data(), 964, &needed, &status));
  EXPECT_EQ(status, (DWORD)ERROR_SUCCESS);
  // The same values move to their PORT_DATA_1 places: the community goes from 400 to 242 and the
  // port number from 1052 to 952.
  std::vector<BYTE> expect(964, 0);
  PutText(expect, 0, u"IP_printer.example");
  PutU32(expect, 128, 1);
  PutU32(expect, 132, 1);
  PutU32(expect, 136, 964);
  PutText(expect, 144, u"printer.example");
  PutText(expect, 242, u"private");
  PutU32(expect, 952, 9101);
  PutU32(expect, 956, 1);
  PutU32(expect, 960, 1);
  for (size_t i = 0; i < 964; ++i) ASSERT_EQ(out[i], expect[i]) << "byte " << i;
  // Adding needs administrator rights on the monitor handle.
  ASSERT_TRUE(XcvDataW(x, u"AddPort", in.data(), (DWORD)in.size(), nullptr, 0, &needed, &status));
  // This handle was opened without SERVER_ACCESS_ADMINISTER, and that is what the monitor refuses,
  // although the record itself is well formed.
  EXPECT_EQ(status, (DWORD)ERROR_ACCESS_DENIED);
  ClosePrinter(x);

  DWORD count = 0;
  EnumPortsW(nullptr, 2, nullptr, 0, &needed, &count);
  std::vector<BYTE> ports(needed);
  ASSERT_TRUE(EnumPortsW(nullptr, 2, ports.data(), needed, &needed, &count));
  bool found = false;
  for (DWORD i = 0; i < count; ++i) {
    auto& p = reinterpret_cast<PORT_INFO_2W*>(ports.data())[i];
    if (std::u16string(p.pPortName) == u"IP_printer.example") {
      found = true;
      EXPECT_EQ(std::u16string(p.pMonitorName), u"Standard TCP/IP Port");
    }
  }
  EXPECT_TRUE(found);
}

// ---- Asynchronous UI channel ----
class Data : public IPrintAsyncNotifyDataObject {
 public:
  explicit Data(std::u16string text) : text_(std::move(text)), type_(kType) {}
  static constexpr GUID kType = {0xF6853F92, 0xEB31, 0x4E23, {0xB6, 0xE7, 0xFD, 0x69, 0x05, 0x61, 0x53, 0xF0}};
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override { return *out = nullptr, E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because no member may be read after delete this.
    ULONG r = --refs_;
    if (!r) delete this;
    return r;
  }
  // Hands out pointers into the object itself, not copies. The size is in bytes and includes the
  // terminator: the 30 characters of the messageBoxUI reply give 31 * 2 = 62.
  HRESULT STDMETHODCALLTYPE AcquireData(BYTE** data, ULONG* size, PrintAsyncNotificationType** type) override {
    *data = reinterpret_cast<BYTE*>(text_.data());
    *size = static_cast<ULONG>((text_.size() + 1) * 2);
    *type = &type_;
    // This reference keeps the text alive while the caller uses the pointers; ReleaseData gives it
    // back, so the two calls must be paired.
    AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReleaseData() override {
    Release();
    return S_OK;
  }

 private:
  virtual ~Data() = default;
  std::u16string text_;
  // A per-object copy, because AcquireData must return a non-const pointer and kType is constant.
  GUID type_;
  std::atomic<ULONG> refs_{1};
};

// Plays either end of the channel. As agent it answers each notification on the channel it came
// from; otherwise it stores the text and wakes the thread blocked in Wait.
class Callback : public IPrintAsyncNotifyCallback {
 public:
  explicit Callback(bool agent) : agent_(agent) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override { return *out = nullptr, E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG r = --refs_;
    if (!r) delete this;
    return r;
  }
  HRESULT STDMETHODCALLTYPE OnEventNotify(IPrintAsyncNotifyChannel* channel, IPrintAsyncNotifyDataObject* d) override {
    BYTE* data = nullptr;
    ULONG size = 0;
    PrintAsyncNotificationType* type = nullptr;
    d->AcquireData(&data, &size, &type);
    // The text is copied before ReleaseData, after which the pointer may dangle. The copy relies
    // on the terminator that Data includes and ignores size.
    std::u16string text(reinterpret_cast<char16_t*>(data));
    d->ReleaseData();
    if (agent_) {
      // The session agent answers from its script: confirm custom data requests.
      Data* reply = new Data(text.find(u"customData") != std::u16string::npos ? u"<CustomData>OK</CustomData>"
                                                                               : u"<messageBoxUI>2</messageBoxUI>");
      channel->SendNotification(reply);
      // Drops the creator's reference; the channel has to hold its own if it still needs the reply
      // after SendNotification returns.
      reply->Release();
    } else {
      // Notifications may arrive on a different thread from the one in Wait, so reply_ and closed_
      // are touched only under this mutex.
      std::lock_guard<std::mutex> lock(m_);
      reply_ = text;
      cv_.notify_all();
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ChannelClosed(IPrintAsyncNotifyChannel*, IPrintAsyncNotifyDataObject*) override {
    std::lock_guard<std::mutex> lock(m_);
    // Lets Wait return at once when the channel closes without an answer.
    closed_ = true;
    cv_.notify_all();
    return S_OK;
  }
  // Returns the reply, or an empty string if the channel closes or ten seconds pass first, so a
  // lost answer fails the comparison instead of hanging the test.
  std::u16string Wait() {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait_for(lock, std::chrono::seconds(10), [&] { return !reply_.empty() || closed_; });
    return reply_;
  }

 private:
  virtual ~Callback() = default;
  bool agent_;
  std::mutex m_;
  std::condition_variable cv_;
  std::u16string reply_;
  bool closed_ = false;
  std::atomic<ULONG> refs_{1};
};

TEST_F(SpoolerJobs, AsyncUiRequestIsAnsweredBySessionAgentThread) {
  GUID type = Data::kType;
  IPrintAsyncNotifyChannel* channel = nullptr;
  Callback* sender = new Callback(false);
  // With no listener registered yet, creation must fail and leave channel null. This test adds no
  // queue called Desk, so the outcome depends on the listener alone.
  EXPECT_EQ(CreatePrintAsyncNotifyChannel(u"Desk", &type, kPerUser, kBiDirectional, sender, &channel),
            HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
  EXPECT_EQ(channel, nullptr);

  HANDLE reg = nullptr;
  std::thread agent([&] {
    Callback* listener = new Callback(true);
    // A failed assertion here leaves only the lambda, and the test body carries on to the channel
    // calls.
    ASSERT_EQ(RegisterForPrintAsyncNotifications(nullptr, &type, kPerUser, kBiDirectional, listener, &reg), S_OK);
    // The registration must keep its own reference, since the listener still has to answer after
    // this one is dropped and the thread has ended.
    listener->Release();
  });
  // Joining first guarantees that the registration is complete and reg is set before the channel
  // is created.
  agent.join();

  ASSERT_EQ(CreatePrintAsyncNotifyChannel(u"Desk", &type, kPerUser, kBiDirectional, sender, &channel), S_OK);
  // The text contains customData, which makes the agent choose the CustomData reply over the
  // message box one.
  Data* request = new Data(u"<asyncPrintUIRequest><v1><requestOpen><customData dll=\"x\"/></requestOpen></v1>");
  ASSERT_EQ(channel->SendNotification(request), S_OK);
  request->Release();
  EXPECT_EQ(sender->Wait(), u"<CustomData>OK</CustomData>");
  channel->CloseChannel(nullptr);
  channel->Release();
  sender->Release();

  // A per-user listener does not hear another user's requests.
  platform::SetCurrentUser({u"guest", u"TOVPC", u"S-1-5-21-1-2-3-1002", false});
  Callback* other = new Callback(false);
  EXPECT_EQ(CreatePrintAsyncNotifyChannel(u"Desk", &type, kPerUser, kBiDirectional, other, &channel),
            HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
  other->Release();
  // The handle came from the agent thread, and it is released here while the guest is the current
  // user.
  EXPECT_EQ(UnRegisterForPrintAsyncNotifications(reg), S_OK);
  // Let the channel's delivery threads end before the test's objects go.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

}  // namespace

namespace {

TEST_F(SpoolerJobs, KeptJobsCanBeReadBackAndRestarted) {
  // The keep attribute holds the job in the queue after delivery; without it the later lookup,
  // read back and restart would find no job.
  ASSERT_EQ(platform::AddQueue(u"Keep", kDriver, u"USB001", PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS), ERROR_SUCCESS);
  HANDLE h = OpenAll(u"Keep");
  // AddJob hands out the spool file; the caller writes it and schedules the job.
  DWORD needed = 0;
  EXPECT_FALSE(AddJobW(h, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(AddJobW(h, 1, buf.data(), needed, &needed));
  // aj points into buf, so its id and path are taken out before buf is reused for GetJobW.
  auto* aj = reinterpret_cast<ADDJOB_INFO_1W*>(buf.data());
  DWORD job = aj->JobId;
  std::string spool = *platform::MapWindowsPath(aj->Path);
  // The temporary stream is closed at the end of this statement, so the bytes are in the file
  // before ScheduleJob runs.
  std::ofstream(spool, std::ios::binary) << "spooled by the caller";
  ASSERT_TRUE(ScheduleJob(h, job));
  std::string captured = platform::CapturedPortOutput(u"USB001", job);
  EXPECT_EQ(tovtest::ReadFileBytes(captured), "spooled by the caller");

  GetJobW(h, job, 1, nullptr, 0, &needed);
  buf.assign(needed, 0);
  ASSERT_TRUE(GetJobW(h, job, 1, buf.data(), needed, &needed));
  EXPECT_TRUE(reinterpret_cast<JOB_INFO_1W*>(buf.data())->Status & JOB_STATUS_PRINTED);

  HANDLE r = nullptr;
  // A printer name followed by a job number opens that job for reading; job 3 would be "Keep, Job
  // 3".
  std::u16string name = u"Keep, Job " + platform::FromUtf8(std::to_string(job));
  ASSERT_TRUE(OpenPrinterW(name.c_str(), &r, nullptr)) << GetLastError();
  // The small buffer forces several reads: the 21 bytes come back as at most 8 at a time, and a
  // read of zero bytes ends the loop.
  char data[8];
  std::string back;
  DWORD got = 0;
  while (ReadPrinter(r, data, sizeof data, &got) && got) back.append(data, got);
  EXPECT_EQ(back, "spooled by the caller");
  ClosePrinter(r);

  // Removing the first capture means the file read below can only have been written by the
  // restart.
  std::remove(captured.c_str());
  ASSERT_TRUE(SetJobW(h, job, 0, nullptr, JOB_CONTROL_RESTART));
  EXPECT_EQ(tovtest::ReadFileBytes(captured), "spooled by the caller");
  ClosePrinter(h);
}

}  // namespace

}  // namespace spooler_jobs_test
