// The accounting run as the outside launcher starts it: the command line,
// tovhub loaded from the driver folder, the job's record posted to a real
// Python server on 127.0.0.1, the end-of-job call only after the server
// took the record (a job whose record was not taken stays with the monitor
// for a later run), and no temporary file left behind.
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

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Shell(const std::string& command) {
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
class UploadServer {
 public:
  UploadServer(const std::string& dir, int status, const std::string& body) : dir_(dir) {
    std::filesystem::create_directories(dir);
    const std::string command = "exec python3 " + tovtest::DataFile("upload_server.py") + " '" + dir + "' " +
                                std::to_string(status) + " '" + (body.empty() ? "-" : body) + "'";
    pipe_ = popen(command.c_str(), "r");
    if (pipe_ && std::fscanf(pipe_, "%d %d", &port_, &pid_) != 2) port_ = 0;
  }
  ~UploadServer() {
    if (pid_ > 0) kill(pid_, SIGTERM);
    if (pipe_) pclose(pipe_);
  }
  int port() const { return port_; }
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

  // A job kept in the queue, of which the monitor was told at its start.
  DWORD NewJob(const char16_t* document) {
    DOC_INFO_1W doc{const_cast<LPWSTR>(document), nullptr, const_cast<LPWSTR>(u"RAW")};
    DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
    SetJobW(printer_, job, 0, nullptr, JOB_CONTROL_PAUSE);
    DWORD written = 0;
    WritePrinter(printer_, const_cast<char*>("data"), 4, &written);
    EndDocPrinter(printer_);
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
  void SetUrl(const std::string& url) {
    const std::u16string u = platform::FromUtf8(url);
    SetPrinterDataW(printer_, u"JobAccountingURL", REG_SZ, reinterpret_cast<LPBYTE>(const_cast<char16_t*>(u.c_str())),
                    DWORD(2 * (u.size() + 1)));
  }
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

TEST(AccountingCommandLine, JobAndQueueOrNothing) {
  struct Case {
    const char* line;
    DWORD job;
    const char* queue;
  } cases[] = {
      {"job=12 prn=\"Office\"", 12, "Office"},
      {"job=  7 prn=\"Floor 2 \"\"MFP\"", 7, "Floor 2 \"\"MFP"},
      {"job=0 prn=\"Office\"", 0, nullptr},
      {"prn=\"Office\"", 0, nullptr},
      {"job=3", 0, nullptr},
      {"job=3 prn=\"Office\" ", 0, nullptr},  // the quote must close the line
      {"job=3 prn=Office\"", 0, nullptr},
      {"job=3 prn=\"", 0, nullptr},
      {"job=-4 prn=\"Office\"", 0, nullptr},
  };
  for (auto& c : cases) {
    auto parsed = accounting::ParseCommandLine(c.line);
    if (!c.queue) {
      EXPECT_FALSE(parsed) << c.line;
      continue;
    }
    ASSERT_TRUE(parsed) << c.line;
    EXPECT_EQ(parsed->jobId, c.job);
    EXPECT_EQ(parsed->queue, c.queue);
  }
  EXPECT_FALSE(accounting::ParseCommandLine(nullptr));
}

TEST_F(AccountingRun, ASecondProcessPostsTheRecordOnce) {
  UploadServer server(root_.path() + "/srv", 200, "");
  ASSERT_GT(server.port(), 0);
  SetUrl("http://127.0.0.1:" + std::to_string(server.port()) + "/acct/%JOBID%/%DOCNAME%");
  const DWORD job = NewJob(u"Q3 & <\"draft\"> a/b");
  const std::string host = "ASAN_OPTIONS=detect_leaks=0 TOV_COMMAND_LINE='rundll32.exe tovacct,JobAccountingA " +
                           Line(job) + "' '" + std::string(TOV_OUTPUT_DIR) + "/tovhost' --root '" + root_.path() +
                           "' rundll32 tovacct,JobAccountingA";
  ASSERT_EQ(tovtest::RunShell(host + " >/dev/null 2>&1"), 0);
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string record = root_.path() + "/record.xml";
  std::map<std::string, std::string> f;
  std::istringstream lines(Shell("python3 " + tovtest::DataFile("read_upload.py") + " '" + requests[0] + "' '" +
                                 record + "'"));
  for (std::string line; std::getline(lines, line);)
    if (auto eq = line.find('='); eq != std::string::npos) f[line.substr(0, eq)] = line.substr(eq + 1);
  EXPECT_EQ(f["path"], "/acct/" + std::to_string(job) + "/Q3%20%26%20%3C%22draft%22%3E%20a%2Fb");
  EXPECT_EQ(f["type"], "multipart/form-data");
  EXPECT_EQ(f["fname"].rfind("JXU", 0), 0u) << f["fname"];
  EXPECT_EQ(f["file_name"], f["fname"]);
  EXPECT_EQ(f["file_filename"], f["fname"]) << "the base name, not the local path";
  EXPECT_EQ(f["fsize"], f["file_length"]);
  EXPECT_EQ(f["fsize"], f["file_bytes"]);
  EXPECT_EQ(f["fsize"], std::to_string(ReadAll(record).size()));
  EXPECT_EQ(Shell("xmllint --noout '" + record + "' 2>&1"), "");
  std::string doc = Shell("xmllint --xpath 'string(/jxomniraprint/DocName)' '" + record + "'");
  while (!doc.empty() && doc.back() == '\n') doc.pop_back();
  EXPECT_EQ(doc, "Q3 & <\"draft\"> a/b");
  EXPECT_NE(ReadAll(record).find("<PrinterAddress>FILE:</PrinterAddress>"), std::string::npos) << ReadAll(record);
  EXPECT_EQ(TempFiles(), 0) << "no JXU file is left";
  // The monitor has dropped the job: a second run finds no record.
  auto again = accounting::RunJobAccounting(Line(job).c_str());
  EXPECT_FALSE(again.ran);
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(AccountingRun, ARecordTheServerDidNotTakeStaysForALaterRun) {
  const DWORD job = NewJob(u"Kept");
  struct Case {
    int status;
    std::string body;
  } refused[] = {{500, "server error"}, {404, ""}};
  for (auto& c : refused) {
    UploadServer server(root_.path() + "/srv" + std::to_string(c.status), c.status, c.body);
    SetUrl("http://127.0.0.1:" + std::to_string(server.port()) + "/acct");
    auto report = accounting::RunJobAccounting(Line(job).c_str());
    EXPECT_TRUE(report.ran) << report.reason;
    EXPECT_FALSE(report.finished) << c.status;
    EXPECT_NE(report.reason.find(std::to_string(c.status)), std::string::npos) << report.reason;
    EXPECT_EQ(server.Requests().size(), 1u);
  }
  EXPECT_EQ(TempFiles(), 0);
}

TEST_F(AccountingRun, AServerThatIsDownKeepsTheRecordUntilItIsUp) {
  const DWORD job = NewJob(u"Kept");
  SetUrl("http://127.0.0.1:" + std::to_string(httptest::ClosedPort()) + "/acct");
  auto report = accounting::RunJobAccounting(Line(job).c_str());
  EXPECT_TRUE(report.ran);
  EXPECT_FALSE(report.finished) << "a closed port";
  EXPECT_EQ(TempFiles(), 0);

  UploadServer up(root_.path() + "/up", 200, "");
  SetUrl("http://127.0.0.1:" + std::to_string(up.port()) + "/acct");
  report = accounting::RunJobAccounting(Line(job).c_str());
  EXPECT_TRUE(report.finished) << report.reason;
  EXPECT_EQ(up.Requests().size(), 1u);
}

TEST_F(AccountingRun, NothingWithoutAJobOrAURL) {
  const DWORD job = NewJob(u"NoUrl");
  auto report = accounting::RunJobAccounting(Line(job).c_str());
  EXPECT_FALSE(report.ran) << "no URL or module: no record";
  report = accounting::RunJobAccounting("job=5 prn=\"Office\" ");
  EXPECT_FALSE(report.ran);
  EXPECT_NE(report.reason.find("command line"), std::string::npos);
}

}  // namespace
