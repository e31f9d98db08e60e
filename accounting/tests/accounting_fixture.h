// What the accounting tests share: a real Python upload server on
// 127.0.0.1, a queue with the package monitor, jobs the monitor was told of,
// and the queue's accounting settings.
#pragma once
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "accounting/entry.h"
#include "platform/paths.h"
#include "platform/spooler_admin.h"
#include "platform/text.h"
#include "http_test_server.h"
#include "test_queue.h"
#include "win32/files.h"
#include "win32/modules.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/system.h"

namespace accttest {

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

// The Python upload server, answering every POST with one status and body.
// With `tls` ("CERT KEY" or "CERT KEY CLIENT_CA") it speaks TLS; `port`
// asks for a port (0: any; port() is 0 when it could not be bound); `env`
// adds the server's other settings (UPLOAD_DELAY=..., see the script).
class UploadServer {
 public:
  UploadServer(const std::string& dir, int status, const std::string& body, const std::string& tls = "",
               int port = 0, const std::string& env = "")
      : dir_(dir) {
    std::filesystem::create_directories(dir);
    const std::string command = env + " UPLOAD_PORT=" + std::to_string(port) + " exec python3 " +
                                tovtest::DataFile("upload_server.py") + " '" + dir + "' " + std::to_string(status) +
                                " '" + (body.empty() ? "-" : body) + "' " + tls;
    pipe_ = popen(command.c_str(), "r");
    if (pipe_ && std::fscanf(pipe_, "%d %d", &port_, &pid_) != 2) port_ = 0;
  }
  ~UploadServer() {
    if (pid_ > 0) kill(pid_, SIGTERM);
    if (pipe_) pclose(pipe_);
  }
  int port() const { return port_; }
  int Probes() const {
    int n = 0;
    while (std::filesystem::exists(dir_ + "/" + std::to_string(n + 1) + ".probe")) ++n;
    return n;
  }
  std::vector<std::string> Requests() const {
    std::vector<std::string> files;
    for (int i = 1; std::filesystem::exists(dir_ + "/" + std::to_string(i) + ".req"); ++i)
      files.push_back(dir_ + "/" + std::to_string(i) + ".req");
    return files;
  }

 private:
  std::string dir_;
  FILE* pipe_ = nullptr;
  int port_ = 0, pid_ = 0;
};

class AccountingRun : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override { return tovtest::QueueSetup().User(tovtest::kAdminUser); }
  void SetUp() override {
    tovtest::QueueTest::SetUp();
    // tovhub stays loaded in this process between the runs (each run loads
    // and frees it): unloading it leaves a block of its own behind, which
    // LeakSanitizer would report against these tests.
    static HMODULE keep = LoadLibraryW(u"tovhub.dll");
    ASSERT_NE(keep, nullptr);
    MONITOR_INFO_2W info{const_cast<LPWSTR>(platform::kPackageMonitorName), nullptr,
                         const_cast<LPWSTR>(u"TOVSIB32.DLL")};
    ASSERT_TRUE(AddMonitorW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)) ||
                GetLastError() == ERROR_PRINT_MONITOR_ALREADY_INSTALLED);
  }

  // A job kept in the queue, of which the monitor was told at its start;
  // with `devmode`, printed with it.
  DWORD NewJob(const char16_t* document, DEVMODEW* devmode = nullptr) {
    HANDLE printer = printer_;
    PRINTER_DEFAULTSW defaults{nullptr, devmode, PRINTER_ALL_ACCESS};
    if (devmode) {
      EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office"), &printer, &defaults));
    }
    DOC_INFO_1W doc{const_cast<LPWSTR>(document), nullptr, const_cast<LPWSTR>(u"RAW")};
    DWORD job = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
    SetJobW(printer, job, 0, nullptr, JOB_CONTROL_PAUSE);
    DWORD written = 0;
    WritePrinter(printer, const_cast<char*>("data"), 4, &written);
    EndDocPrinter(printer);
    if (printer != printer_) ClosePrinter(printer);
    // The job-start request as the hub sends it (kind 0, no texts needed).
    std::vector<BYTE> in(8 + 92 + 88 + 4, 0);
    auto put = [&](size_t at, DWORD v) {
      for (int i = 0; i < 4; ++i) in[at + i] = BYTE(v >> (8 * i));
    };
    put(0, DWORD(in.size()));
    put(4, 7);
    put(8, 92);  // request: 88 bytes and two empty texts
    put(8 + 8, job);
    put(8 + 24, 1);
    put(8 + 76, 88);
    put(8 + 80, 90);
    HANDLE xcv = nullptr;
    const std::u16string name = std::u16string(u",XcvMonitor ") + platform::kPackageMonitorName;
    PRINTER_DEFAULTSW admin{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &xcv, &admin));
    DWORD needed = 0, status = 1;
    EXPECT_TRUE(XcvDataW(xcv, u"JobInfoData", in.data(), DWORD(in.size()), nullptr, 0, &needed, &status));
    EXPECT_EQ(status, 0u);
    ClosePrinter(xcv);
    return job;
  }
  void SetUrl(const std::string& url) { SetText(u"JobAccountingURL", url); }
  // One of the queue's job-delivery and accounting settings.
  void SetText(const char16_t* name, const std::string& value) {
    const std::u16string u = platform::FromUtf8(value);
    SetPrinterDataW(printer_, name, REG_SZ, reinterpret_cast<LPBYTE>(const_cast<char16_t*>(u.c_str())),
                    DWORD(2 * (u.size() + 1)));
  }
  // Certificates made fresh with openssl (see data/make_certs.sh) in
  // <root>/certs; the test authority is the root's trusted root and the
  // trusted publisher its only code publisher.
  std::string MakeCerts() {
    const std::string dir = root_.path() + "/certs";
    EXPECT_EQ(tovtest::RunShell("sh " + tovtest::DataFile("make_certs.sh") + " '" + dir + "'"), 0);
    std::filesystem::create_directories(root_.path() + "/certificates");
    std::filesystem::copy_file(dir + "/ca.pem", root_.path() + "/certificates/roots.pem",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(dir + "/publisher.pem", root_.path() + "/certificates/publishers.pem",
                               std::filesystem::copy_options::overwrite_existing);
    return dir;
  }
  // The job-delivery start of a job, as the hub announces it (no
  // destination name).
  void AnnounceDelivery(DWORD job) {
    std::vector<BYTE> in(98, 0);
    auto put = [&](size_t at, DWORD v) {
      for (int i = 0; i < 4; ++i) in[at + i] = BYTE(v >> (8 * i));
    };
    put(0, DWORD(in.size()));
    put(4, 6);
    put(8, 1);  // started
    put(12, job);
    put(20, 1);
    put(24, 1);   // copies
    put(36, 96);  // the destination's (empty) text
    HANDLE xcv = nullptr;
    const std::u16string name = std::u16string(u",XcvMonitor ") + platform::kPackageMonitorName;
    PRINTER_DEFAULTSW admin{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &xcv, &admin));
    DWORD needed = 0, status = 1;
    EXPECT_TRUE(XcvDataW(xcv, u"CalvanePrintEvent", in.data(), DWORD(in.size()), nullptr, 0, &needed, &status));
    EXPECT_EQ(status, 0u);
    ClosePrinter(xcv);
  }
  std::string CalvaneLine(DWORD job) { return Line(job); }
  std::string Line(DWORD job) { return "job=" + std::to_string(job) + " prn=\"Office\""; }
  // The JXU files in the user's temporary folder.
  int TempFiles() {
    char temp[512] = {};
    GetTempPathA(sizeof temp, temp);
    auto dir = platform::MapWindowsPath(platform::FromUtf8(temp));
    int n = 0;
    if (dir && std::filesystem::exists(*dir))
      for (auto& e : std::filesystem::directory_iterator(*dir))
        n += e.path().filename().string().rfind("JXU", 0) == 0;
    return n;
  }
};

}  // namespace accttest
