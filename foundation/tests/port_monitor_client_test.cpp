#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/port_monitor_client.h"
#include "platform/clock.h"
#include "test_queue.h"
#include "win32/windows.h"

namespace port_monitor_client_test {

namespace {

DWORD Get32(const std::vector<BYTE>& b, size_t at) {
  return DWORD(b[at]) | DWORD(b[at + 1]) << 8 | DWORD(b[at + 2]) << 16 | DWORD(b[at + 3]) << 24;
}
void Put32(std::vector<BYTE>& b, size_t at, DWORD v) {
  for (int i = 0; i < 4; ++i) b[at + i] = BYTE(v >> (8 * i));
}

std::vector<BYTE> Hex(const std::string& text) {
  std::vector<BYTE> out;
  std::string digits;
  for (char c : text)
    if (isxdigit(static_cast<unsigned char>(c))) digits += c;
  for (size_t i = 0; i + 1 < digits.size(); i += 2) out.push_back(BYTE(std::stoul(digits.substr(i, 2), nullptr, 16)));
  return out;
}

std::string Utf16Hex(const std::u16string& s) {
  std::string out;
  char buf[8];
  for (char16_t c : s) {
    snprintf(buf, sizeof buf, "%02x %02x ", c & 0xFF, c >> 8);
    out += buf;
  }
  return out + "00 00 ";
}

// A monitor at the other end of the real pipe: answers every request in
// place, as the package's monitor does, and records what it received. It
// serves connections until stopped.
class MonitorPeer {
 public:
  DWORD openError = 0;        // non-zero: refuse the open request with it
  DWORD setValuesError = 0;   // non-zero: refuse the values with it
  DWORD handle = 0x11223344;

  MonitorPeer() {
    thread_ = std::thread([this] { Serve(); });
    // Wait until the first instance exists.
    for (int i = 0; i < 24000 && !listening_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~MonitorPeer() {
    stop_ = true;
    // Wake the server from its wait for a client; it may be between two
    // instances, so knock until it has left its loop.
    while (!done_) {
      HANDLE h = CreateFileW(monitor_message::kPipeName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                             nullptr);
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    thread_.join();
  }
  std::vector<std::vector<BYTE>> received() {
    std::lock_guard<std::mutex> g(mu_);
    return received_;
  }
  std::vector<ULONG> clients() {
    std::lock_guard<std::mutex> g(mu_);
    return clients_;
  }

 private:
  void Serve() {
    struct Done {
      std::atomic<bool>& flag;
      ~Done() { flag = true; }
    } done{done_};
    while (!stop_) {
      HANDLE pipe = CreateNamedPipeW(monitor_message::kPipeName, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT,
                                     PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
      if (pipe == INVALID_HANDLE_VALUE) return;
      listening_ = true;
      BOOL connected = ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED;
      if (connected && !stop_) Answer(pipe);
      CloseHandle(pipe);
    }
  }
  bool ReadAll(HANDLE pipe, BYTE* p, DWORD n) {
    DWORD got = 0;
    while (got < n) {
      DWORD r = 0;
      if (!ReadFile(pipe, p + got, n - got, &r, nullptr) || r == 0) return false;
      got += r;
    }
    return true;
  }
  void Answer(HANDLE pipe) {
    std::vector<BYTE> m(48);
    if (!ReadAll(pipe, m.data(), 48)) return;
    DWORD size = Get32(m, 4);
    if (size < 48 || size > 1 << 20) return;
    m.resize(size);
    if (!ReadAll(pipe, m.data() + 48, size - 48)) return;
    ULONG pid = 0;
    GetNamedPipeClientProcessId(pipe, &pid);
    {
      std::lock_guard<std::mutex> g(mu_);
      received_.push_back(m);
      clients_.push_back(pid);
    }
    std::vector<BYTE> reply = m;
    DWORD command = Get32(m, 8);
    DWORD error = command == 0 ? openError : command == 5 ? setValuesError : 0;
    Put32(reply, 16, error ? 0 : 1);
    Put32(reply, 20, error);
    if (command == 0 && !error) Put32(reply, 24, handle);
    DWORD written = 0;
    WriteFile(pipe, reply.data(), DWORD(reply.size()), &written, nullptr);
  }

  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> listening_{false};
  std::atomic<bool> done_{false};
  std::mutex mu_;
  std::vector<std::vector<BYTE>> received_;
  std::vector<ULONG> clients_;
};

void OneDwordValue(QPrint::PrinterDataValues& values) {
  DWORD v = 0x01020304;
  values.SetValue(u"JCTData\\ABCDEFGHIJK", REG_DWORD, 4, &v);
}

}  // namespace

// The set-values message of a 10-character printer name and one value with a
// 19-character name and 4 data bytes: the values block at 70, 150 bytes.
TEST(PortMonitorClient, SetValuesMessageBytes) {
  QPrint::PrinterDataValues values;
  OneDwordValue(values);
  std::string expected =
      // header
      "4a 4f 5a 4d  96 00 00 00  05 00 00 00  30 00 00 00"
      "00 00 00 00  00 00 00 00  44 33 22 11  46 00 00 00"
      "50 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00" +
      Utf16Hex(u"QueueABCDE") +
      // values block: marker, first entry at 16, one entry, its offset
      "54 41 44 56  10 00 00 00  01 00 00 00  10 00 00 00"
      // entry: size 64, name at 20, REG_DWORD, 4 bytes, data at 60
      "40 00 00 00  14 00 00 00  04 00 00 00  04 00 00 00  3c 00 00 00" +
      Utf16Hex(u"JCTData\\ABCDEFGHIJK") + "04 03 02 01";
  auto bytes = monitor_message::EncodeSetValues(u"QueueABCDE", values, 0x11223344);
  ASSERT_EQ(bytes.size(), 150u);
  EXPECT_EQ(bytes, Hex(expected));
}

TEST(PortMonitorClient, OpenAndCloseMessageBytes) {
  auto bytes = monitor_message::EncodeOpen(u",XcvM");
  ASSERT_EQ(bytes.size(), 60u);
  EXPECT_EQ(bytes, Hex("4a 4f 5a 4d  3c 00 00 00  00 00 00 00  30 00 00 00" + std::string(64, '0') +
                       Utf16Hex(u",XcvM")));
  EXPECT_EQ(monitor_message::EncodeClose(0xA0B0C0D0),
            Hex("4a 4f 5a 4d  30 00 00 00  02 00 00 00  00 00 00 00"
                "00 00 00 00  00 00 00 00  d0 c0 b0 a0  00 00 00 00"
                "00000000 00000000 00000000 00000000"));
}

TEST(PortMonitorClient, AcceptedValuesOpenSendAndCloseThroughThePipe) {
  tovtest::TempRoot root;
  MonitorPeer monitor;
  QPrint::PrinterDataValues values;
  OneDwordValue(values);
  PortMonitorClient client;
  SetLastError(1234);
  ASSERT_TRUE(client.SetPrinterDataValues(u"QueueABCDE", values));
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(client.handle(), monitor_message::kNoHandle);

  auto got = monitor.received();
  ASSERT_EQ(got.size(), 3u);
  // open names the monitor
  EXPECT_EQ(Get32(got[0], 8), 0u);
  std::u16string name;
  for (size_t i = 48; i + 1 < got[0].size(); i += 2) name += char16_t(got[0][i] | got[0][i + 1] << 8);
  EXPECT_EQ(name, std::u16string(u",XcvMonitor JX Omnira Print Monitor") + u'\0');
  // the values message carries the handle the open reply gave
  EXPECT_EQ(got[1], monitor_message::EncodeSetValues(u"QueueABCDE", values, 0x11223344));
  // and the close message is always sent
  EXPECT_EQ(got[2], monitor_message::EncodeClose(0x11223344));
  for (ULONG pid : monitor.clients()) EXPECT_EQ(pid, GetCurrentProcessId());
}

// The monitor decides who may write (it checks its caller); its refusal
// reaches the caller as the monitor's code, and nothing more is sent.
TEST(PortMonitorClient, RefusalsCarryTheMonitorsCode) {
  tovtest::TempRoot root;
  QPrint::PrinterDataValues values;
  OneDwordValue(values);
  {
    MonitorPeer monitor;
    monitor.openError = ERROR_ACCESS_DENIED;
    PortMonitorClient client;
    EXPECT_FALSE(client.SetPrinterDataValues(u"QueueABCDE", values));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(monitor.received().size(), 1u);  // no values, no close: nothing was opened
  }
  {
    MonitorPeer monitor;
    monitor.setValuesError = ERROR_ACCESS_DENIED;
    PortMonitorClient client;
    EXPECT_FALSE(client.SetPrinterDataValues(u"QueueABCDE", values));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(client.lastError(), DWORD(ERROR_ACCESS_DENIED));
    auto got = monitor.received();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(Get32(got[2], 8), 2u);  // closed after the refusal too
  }
}

TEST(PortMonitorClient, NoMonitorIsAnInvalidHandleAndEmptyListsSendNothing) {
  tovtest::TempRoot root;
  platform::clock::UseVirtualTime(true);
  QPrint::PrinterDataValues values;
  OneDwordValue(values);
  PortMonitorClient client;
  EXPECT_FALSE(client.SetPrinterDataValues(u"QueueABCDE", values));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

  MonitorPeer monitor;
  QPrint::PrinterDataValues none;
  EXPECT_FALSE(client.SetPrinterDataValues(u"QueueABCDE", none));
  EXPECT_FALSE(client.SetPrinterDataValues(nullptr, values));
  EXPECT_TRUE(monitor.received().empty());
  platform::clock::UseVirtualTime(false);
}

TEST(PrinterDataValues, SameNameKeepsOneEntryWithTheSecondDataAndFirstType) {
  QPrint::PrinterDataValues values;
  DWORD one = 1;
  const char16_t text[] = u"abc";
  ASSERT_TRUE(values.SetValue(u"K\\V", REG_DWORD, 4, &one));
  ASSERT_TRUE(values.SetValue(u"k\\v", REG_DWORD, 4, &one));  // another name: case matters
  ASSERT_TRUE(values.SetValue(u"K\\V", REG_SZ, sizeof text, text));
  ASSERT_EQ(values.count(), 2u);
  auto* e = values.entries()[0];
  EXPECT_EQ(e->type, DWORD(REG_DWORD));
  ASSERT_EQ(e->size, sizeof text);
  EXPECT_EQ(std::memcmp(e->data, text, sizeof text), 0);
}

// The client against the spooler's own package monitor: the job-capability
// text lands in the queue's printer data; anything else is refused.
TEST(PortMonitorClient, PackageMonitorStoresOnlyJobCapabilityTexts) {
  tovtest::TempRoot root;
  tovtest::TestQueue queue;
  ASSERT_TRUE(queue.Install(tovtest::QueueSetup().Port(u"C:\\out.prn", u"Local Port").NotOpened()));
  platform::PackageMonitorServer monitor;
  ASSERT_TRUE(monitor.running());

  const char16_t text[] = u"auto;plain";
  QPrint::PrinterDataValues allowed;
  allowed.SetValue(u"PrinterDriverData\\JCTData\\MediaType", REG_SZ, sizeof(text), text);
  PortMonitorClient client;
  ASSERT_TRUE(client.SetPrinterDataValues(u"Office", allowed)) << GetLastError();

  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office"), &printer, nullptr));
  char16_t back[32] = {};
  DWORD type = 0, needed = 0;
  EXPECT_EQ(GetPrinterDataExW(printer, u"PrinterDriverData\\JCTData", u"MediaType", &type,
                              reinterpret_cast<BYTE*>(back), sizeof(back), &needed),
            (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(back), u"auto;plain");
  ClosePrinter(printer);

  const char16_t port[] = u"FILE:";
  QPrint::PrinterDataValues refused;
  refused.SetValue(u"PrinterDriverData\\PortName", REG_SZ, sizeof(port), port);
  PortMonitorClient client2;
  EXPECT_FALSE(client2.SetPrinterDataValues(u"Office", refused));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
}

}  // namespace port_monitor_client_test
