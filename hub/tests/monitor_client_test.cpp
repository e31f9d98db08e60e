// The hub's port-monitor client: the open that falls back from administer
// to enumerate access to the monitor's pipe, transceiver data directly and
// through the pipe, the command messages, and the bytes of each message read
// back by an independent decoder (tests/data/monitor_messages.py).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "hub/monitor_pipe_client.h"
#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "test_queue.h"
#include "win32/files.h"
#include "win32/spooler.h"

namespace monitor_client_test {

std::string Hex(const std::vector<BYTE>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (BYTE b : bytes) {
    s.push_back(digits[b >> 4]);
    s.push_back(digits[b & 15]);
  }
  return s;
}

std::string Python(const std::string& arguments) {
  std::string command = "python3 " + tovtest::DataFile("monitor_messages.py") + " " + arguments;
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

// The fields the decoder prints for each message (one run for all).
std::vector<std::map<std::string, std::string>> Decode(const std::vector<std::vector<BYTE>>& messages) {
  std::string arguments = "decode";
  for (auto& m : messages) arguments += " " + Hex(m);
  std::vector<std::map<std::string, std::string>> all(1);
  std::istringstream lines(Python(arguments));
  std::string line;
  while (std::getline(lines, line)) {
    if (line == "---") {
      all.emplace_back();
      continue;
    }
    size_t eq = line.find('=');
    if (eq != std::string::npos) all.back()[line.substr(0, eq)] = line.substr(eq + 1);
  }
  all.pop_back();
  return all;
}

DWORD U32(const std::vector<BYTE>& b, size_t at) {
  return DWORD(b[at]) | DWORD(b[at + 1]) << 8 | DWORD(b[at + 2]) << 16 | DWORD(b[at + 3]) << 24;
}
void Put(std::vector<BYTE>& b, size_t at, DWORD v) {
  for (int i = 0; i < 4; ++i) b[at + i] = BYTE(v >> (8 * i));
}

// A pipe peer in the monitor's place that records every message and
// answers success (the open with handle 0x51, transceiver data with six
// bytes of output).
class RecordingMonitor {
 public:
  RecordingMonitor() {
    thread_ = std::thread([this] { Serve(); });
    while (!ready_) std::this_thread::yield();
  }
  ~RecordingMonitor() {
    stop_ = true;
    while (!done_) {
      HANDLE h = CreateFileW(platform::kPackageMonitorPipe, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             0, nullptr);
      if (h != INVALID_HANDLE_VALUE && h) CloseHandle(h);
      std::this_thread::yield();
    }
    thread_.join();
  }
  std::vector<std::vector<BYTE>> messages() {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
  }
  // The next transceiver reply names an output area outside the message.
  std::atomic<bool> badOutputOffset{false};

 private:
  static HANDLE Instance() {
    HANDLE pipe = CreateNamedPipeW(platform::kPackageMonitorPipe, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT,
                                   PIPE_UNLIMITED_INSTANCES, 65536, 65536, 0, nullptr);
    return pipe == INVALID_HANDLE_VALUE ? nullptr : pipe;
  }
  void Serve() {
    HANDLE pipe = Instance();
    ready_ = true;
    while (pipe && !stop_) {
      bool connected = ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED;
      // The next client finds an instance waiting while this one is served.
      HANDLE next = stop_ ? nullptr : Instance();
      if (connected && !stop_) Exchange(pipe);
      DisconnectNamedPipe(pipe);
      CloseHandle(pipe);
      pipe = next;
    }
    if (pipe) CloseHandle(pipe);
    done_ = true;
  }
  static bool ReadAll(HANDLE pipe, BYTE* p, DWORD n) {
    while (n) {
      DWORD got = 0;
      if (!ReadFile(pipe, p, n, &got, nullptr) || !got) return false;
      p += got;
      n -= got;
    }
    return true;
  }
  void Exchange(HANDLE pipe) {
    std::vector<BYTE> m(8);
    if (!ReadAll(pipe, m.data(), 8)) return;
    DWORD total = U32(m, 4);
    if (total < 48 || total > (1 << 20)) return;
    m.resize(total);
    if (!ReadAll(pipe, m.data() + 8, total - 8)) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      messages_.push_back(m);
    }
    std::vector<BYTE> r = m;
    Put(r, 16, 1);
    Put(r, 20, 0);
    if (U32(m, 8) == 0) Put(r, 24, 0x51);
    if (U32(m, 8) == 1) {
      DWORD out = U32(m, 36), size = U32(m, 40);
      for (DWORD i = 0; i < size && out; ++i) r[out + i] = BYTE(0xA0 + i);
      Put(r, 44, 6);
      if (badOutputOffset.exchange(false)) Put(r, 36, total - 2);
    }
    DWORD written = 0;
    WriteFile(pipe, r.data(), DWORD(r.size()), &written, nullptr);
  }

  std::thread thread_;
  std::atomic<bool> stop_{false}, ready_{false}, done_{false};
  std::mutex mutex_;
  std::vector<std::vector<BYTE>> messages_;
};

class MonitorClient : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override { return tovtest::QueueSetup().User(tovtest::kAdminUser); }
  void SetUp() override {
    tovtest::QueueTest::SetUp();
    // The package's monitor, and a second entry whose name differs only in
    // letter case (the spooler keeps names as given).
    for (const char16_t* name : {platform::kPackageMonitorName, u"jx omnira print monitor"}) {
      MONITOR_INFO_2W info{const_cast<LPWSTR>(name), nullptr, const_cast<LPWSTR>(u"TOVSIB32.DLL")};
      ASSERT_TRUE(AddMonitorW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)) ||
                  GetLastError() == ERROR_PRINT_MONITOR_ALREADY_INSTALLED)
          << GetLastError();
    }
    platform::SetCurrentUser(tovtest::kGuestUser);
  }
  void TearDown() override { platform::SetCurrentUser(tovtest::kAdminUser); }
};

TEST_F(MonitorClient, ARestrictedUserFallsBackToEnumerateThenToThePipe) {
  platform::PackageMonitorServer monitor;
  ASSERT_TRUE(monitor.running());
  BYTE in[4] = {1, 2, 3, 4}, out[16] = {};
  DWORD needed = 77;
  {
    // Administer access is refused; the client's own monitor opens for
    // enumeration, and its commands go through the spooler.
    MonitorPipeClient client;
    ASSERT_TRUE(client.OpenXcvMonitor(platform::kPackageMonitorName));
    EXPECT_FALSE(client.pipeMode());
    EXPECT_TRUE(client.XcvData(u"NoSuchCommand", in, 4, out, sizeof out, &needed));
    EXPECT_EQ(client.lastStatus(), DWORD(ERROR_INVALID_FUNCTION));
    EXPECT_EQ(needed, 0u);
    EXPECT_TRUE(client.Close());
  }
  {
    // Another name is not retried for enumeration: the monitor's pipe
    // decides, and the monitor's own command table answers.
    MonitorPipeClient client;
    ASSERT_TRUE(client.OpenXcvMonitor(u"jx omnira print monitor"));
    EXPECT_TRUE(client.pipeMode());
    needed = 77;
    EXPECT_TRUE(client.XcvData(u"NoSuchCommand", in, 4, out, sizeof out, &needed));
    EXPECT_EQ(client.lastStatus(), DWORD(ERROR_INVALID_FUNCTION));
    EXPECT_EQ(needed, 0u);
    EXPECT_TRUE(client.Close());
    EXPECT_FALSE(client.isOpen());
    SetLastError(0);
    EXPECT_FALSE(client.XcvData(u"NoSuchCommand", in, 4, out, sizeof out, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  }
  MonitorPipeClient client;
  SetLastError(0);
  EXPECT_FALSE(client.OpenXcvMonitor(nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(client.OpenXcvMonitor(u"No Such Monitor"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
}

TEST_F(MonitorClient, MessagesOfEachKindAsTheDecoderReadsThem) {
  RecordingMonitor peer;
  BYTE in[4] = {1, 2, 3, 4}, out[16] = {};
  DWORD needed = 0;
  {
    MonitorPipeClient client;
    ASSERT_TRUE(client.OpenXcvMonitor(u"jx omnira print monitor"));
    ASSERT_TRUE(client.XcvData(u"JobInfoData", in, 4, out, sizeof out, &needed));
    EXPECT_EQ(needed, 6u);
    EXPECT_EQ(out[0], 0xA0);
    EXPECT_EQ(out[5], 0xA5);
    EXPECT_EQ(out[6], 0);  // only the bytes the reply counts
    // Without an output buffer nothing is copied, whatever the reply says.
    needed = 0;
    ASSERT_TRUE(client.XcvData(u"JobInfoData", in, 4, nullptr, 0, &needed));
    EXPECT_EQ(needed, 6u);
    // A reply whose output area leaves the message is refused, not read.
    peer.badOutputOffset = true;
    SetLastError(0);
    EXPECT_FALSE(client.XcvData(u"JobInfoData", in, 4, out, sizeof out, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
    EXPECT_TRUE(client.Close());
  }
  MonitorPipeClient client;
  EXPECT_TRUE(client.SendCommand(monitor_message::kCommandSwitchPort, u"Office", u"IP_10.0.0.7"));
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_TRUE(client.SendCommand(monitor_message::kCommandRefreshQueue, u"Office", nullptr));
  EXPECT_TRUE(client.SendStringCommand(u"Office", u"Office (permanent)"));
  EXPECT_FALSE(client.isOpen());

  auto messages = peer.messages();
  ASSERT_EQ(messages.size(), 14u);
  struct Expected {
    const char* kind;
    std::map<std::string, std::string> fields;
  } expected[] = {
      {"0", {{"command", ",XcvMonitor jx omnira print monitor"}, {"command_offset", "48"}}},
      {"1",
       {{"command", "JobInfoData"}, {"input", "01020304"}, {"input_offset", "48"}, {"input_size", "4"},
        {"output_offset", "52"}, {"output_size", "16"}, {"command_offset", "68"}, {"handle", "81"},
        {"size", "92"}}},
      {"1", {{"input_size", "4"}, {"output_offset", "0"}, {"output_size", "0"}, {"command_offset", "52"},
             {"size", "76"}}},
      {"1", {{"output_size", "16"}}},
      {"2", {{"handle", "81"}, {"size", "48"}}},
      {"0", {{"command", ",XcvMonitor JX Omnira Print Monitor"}}},
      {"3", {{"command", "Office"}, {"argument", "IP_10.0.0.7"}, {"input_offset", "48"}, {"input_size", "24"},
             {"command_offset", "72"}, {"handle", "81"}, {"size", "86"}}},
      {"2", {{"handle", "81"}}},
      {"0", {}},
      {"6", {{"command", "Office"}, {"argument", "<none>"}, {"command_offset", "48"}, {"size", "62"}}},
      {"2", {}},
      {"0", {}},
      {"7",
       {{"command", "Office"}, {"command_offset", "48"}, {"input_offset", "62"}, {"block_size", "16"},
        {"block_count", "2"}, {"argument", "Office (permanent)"}, {"size", "116"},
        {"block_tag", std::to_string(platform::kMonitorStringCommandMarker)}}},
      {"2", {}},
  };
  ASSERT_EQ(sizeof expected / sizeof expected[0], 14u);
  auto decoded = Decode(messages);
  ASSERT_EQ(decoded.size(), messages.size());
  size_t at = 0;
  for (const Expected& e : expected) {
    auto& fields = decoded[at];
    EXPECT_EQ(fields["kind"], e.kind) << at;
    EXPECT_EQ(fields["marker"], std::to_string(platform::kMonitorMessageMarker)) << at;
    EXPECT_EQ(fields["size"], std::to_string(messages[at].size())) << at;
    for (auto& [name, value] : e.fields) EXPECT_EQ(fields[name], value) << at << " " << name;
    ++at;
  }
  // Every connection opened is closed again.
  int opens = 0, closes = 0;
  for (auto& m : messages) {
    opens += U32(m, 8) == 0;
    closes += U32(m, 8) == 2;
  }
  EXPECT_EQ(opens, closes);
}

TEST(MonitorMessages, PrinterDataValuesMatchTheIndependentEncoder) {
  QPrint::PrinterDataValues values;
  DWORD one = 1;
  const char16_t unique[] = u"P-1";
  ASSERT_TRUE(values.SetValue(u"StaticMode", REG_DWORD, 4, &one));
  ASSERT_TRUE(values.SetValue(u"UniquePrinterName", REG_SZ, sizeof unique, unique));
  std::vector<BYTE> bytes = monitor_message::EncodeSetValues(u"P", values, 0);
  char args[256];
  std::snprintf(args, sizeof args, "values %u %u P StaticMode:4:01000000 UniquePrinterName:1:50002d0031000000",
                platform::kMonitorMessageMarker, platform::kMonitorValuesMarker);
  std::string python = Python(args);
  while (!python.empty() && (python.back() == '\n' || python.back() == '\r')) python.pop_back();
  EXPECT_EQ(Hex(bytes), python);
  // 62 + 2 x 1 + 4 x 2 + the records; the table's first offset is 20.
  ASSERT_EQ(bytes.size(), 62u + 2 + 8 + (20 + 22 + 4) + (20 + 36 + 8));
  EXPECT_EQ(U32(bytes, 52 + 12), 20u);
}

}  // namespace monitor_client_test
