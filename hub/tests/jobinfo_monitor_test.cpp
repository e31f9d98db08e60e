// The job information as the package's port monitor (the platform's
// stand-in) keeps it: what the hooks tell it while a job is spooled, the
// accounting and job-delivery records the launcher asks for afterwards,
// who may have a job's record, and the job dropped when it is finished.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "hub/module_state.h"
#include "hub/printing_extension.h"
#include "hub/volatile_store.h"
#include "jobinfo/job_info.h"
#include "platform/identity.h"
#include "platform/paths.h"
#include "platform/spooler_admin.h"
#include "platform/store.h"
#include "platform/text.h"
#include "test_queue.h"
#include "win32/memory.h"
#include "win32/modules.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/system.h"

namespace jobinfo_monitor_test {

using namespace hub::jobinfo;

// The policy of a queue as the tests give it.
struct TablePolicy : hub::ManagedPolicy {
  explicit TablePolicy(std::map<std::u16string, std::u16string> v) : values(std::move(v)) {}
  bool GetPolicyString(const std::u16string& name, std::u16string& value) override {
    auto it = values.find(name);
    if (it == values.end()) return false;
    value = it->second;
    return true;
  }
  std::map<std::u16string, std::u16string> values;
};

struct PolicyServices : JobInformationServices {
  std::map<std::u16string, std::u16string> values;
  PolicyServices() { hub::SetHubServices(this); }
  ~PolicyServices() override {
    hub::ShutdownPrintingExtensions();
    hub::SetHubServices(nullptr);
  }
  std::unique_ptr<hub::ManagedPolicy> CreatePolicy() override { return std::make_unique<TablePolicy>(values); }
};

std::string Hex(const BYTE* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(digits[p[i] >> 4]), s.push_back(digits[p[i] & 15]);
  return s;
}
std::map<std::string, std::string> Decode(const char* what, void* block) {
  std::string command = "python3 " + tovtest::DataFile("job_info.py") + " " + what + " " +
                        Hex(static_cast<BYTE*>(block), GlobalSize(block));
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  std::map<std::string, std::string> fields;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    size_t eq = line.find('=');
    if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return fields;
}

class JobInfoMonitor : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override { return tovtest::QueueSetup().User(tovtest::kAdminUser); }
  void SetUp() override {
    tovtest::QueueTest::SetUp();
    MONITOR_INFO_2W info{const_cast<LPWSTR>(platform::kPackageMonitorName), nullptr,
                         const_cast<LPWSTR>(u"TOVSIB32.DLL")};
    ASSERT_TRUE(AddMonitorW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)) ||
                GetLastError() == ERROR_PRINT_MONITOR_ALREADY_INSTALLED);
  }
  void TearDown() override { platform::SetCurrentUser(tovtest::kAdminUser); }

  // A job kept in the queue (paused) with `pages` pages.
  DWORD NewJob(const char16_t* document, int pages = 2) {
    DOC_INFO_1W doc{const_cast<LPWSTR>(document), nullptr, const_cast<LPWSTR>(u"RAW")};
    DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
    SetJobW(printer_, job, 0, nullptr, JOB_CONTROL_PAUSE);
    for (int i = 0; i < pages; ++i) {
      StartPagePrinter(printer_);
      DWORD written = 0;
      WritePrinter(printer_, const_cast<char*>("page"), 4, &written);
      EndPagePrinter(printer_);
    }
    EndDocPrinter(printer_);
    return job;
  }
  // The pages the record should carry, from the spooler's job.
  DWORD JobPages(DWORD job) {
    DWORD needed = 0;
    GetJobW(printer_, job, 1, nullptr, 0, &needed);
    std::vector<BYTE> b(needed);
    if (!needed || !GetJobW(printer_, job, 1, b.data(), needed, &needed)) return 0xFFFFFFFF;
    auto* info = reinterpret_cast<JOB_INFO_1W*>(b.data());
    return info->PagesPrinted ? info->PagesPrinted : info->TotalPages;
  }
  void Tell(DWORD job) {
    SendJobStartRequest(printer_, job, false, true, u"Office", u"192.0.2.9");
    ATTRIBUTE_INFO_3 attributes{};
    attributes.dwJobNumberOfPagesPerSide = 2;
    attributes.dwJobNumberOfCopies = 3;
    DEVMODEW devmode{};
    devmode.dmDuplex = DMDUP_VERTICAL;
    SendJobAttributes(printer_, &devmode, 3, reinterpret_cast<const BYTE*>(&attributes));
  }

  PolicyServices services_;
};

TEST_F(JobInfoMonitor, TheAccountingRecordOfAJobTheHooksToldOf) {
  services_.values = {{u"JobAccountingURL", u"http://127.0.0.1:9/acct"},
                      {u"JobAccountingModule", u"acct.dll"},
                      {u"JobAccountingAPIName", u"Upload"},
                      {u"Userid", u"ann"}};
  const DWORD job = NewJob(u"Q3 & <draft>");
  Tell(job);
  void* record = nullptr;
  ASSERT_TRUE(GetJobAccountingInfo(job, "Office", &record));
  ASSERT_NE(record, nullptr);
  auto f = Decode("accounting", record);
  EXPECT_EQ(f["job"], std::to_string(job));
  EXPECT_EQ(f["pps"], "2");
  EXPECT_EQ(f["copies"], "3");
  EXPECT_EQ(f["duplex"], "1");
  EXPECT_EQ(f["pages"], std::to_string(JobPages(job)));
  EXPECT_EQ(f["document"], "Q3 & <draft>");
  EXPECT_EQ(f["server"], "Office");
  EXPECT_EQ(f["user"], "ann");
  EXPECT_EQ(f["url"], "http://127.0.0.1:9/acct");
  EXPECT_EQ(f["module_offset"], "0") << "with a URL the module is not read";
  EXPECT_EQ(f["entry"], "Upload");
  char16_t local[64] = {};
  ASSERT_GT(GetEnvironmentVariableW(u"LocalPrinterName", local, 64), 0u);
  EXPECT_EQ(std::u16string(local), u"Office");
  GlobalFree(record);

  // An out pointer that already holds something: 87 and nothing sent.
  void* taken = &record;
  SetLastError(0);
  EXPECT_FALSE(GetJobAccountingInfo(job, "Office", &taken));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(GetJobAccountingInfo(job, "Office", nullptr));

  // Finished: the monitor drops the job; no record any more.
  EXPECT_TRUE(FinishedJobAccounting(job));
  record = nullptr;
  EXPECT_FALSE(GetJobAccountingInfo(job, "Office", &record));
  EXPECT_EQ(record, nullptr);
}

TEST_F(JobInfoMonitor, NoRecordWithoutAPolicyURLOrModuleNorForAnotherUser) {
  const DWORD job = NewJob(u"Mine");
  Tell(job);
  void* record = nullptr;
  EXPECT_FALSE(GetJobAccountingInfo(job, "Office", &record)) << "no URL and no module";
  EXPECT_EQ(record, nullptr);

  services_.values = {{u"JobAccountingModule", u"acct.dll"}};
  hub::ShutdownPrintingExtensions();  // the next extension reads the new policy
  platform::SetCurrentUser(tovtest::kGuestUser);
  EXPECT_FALSE(GetJobAccountingInfo(job, "Office", &record)) << "the administrator's job";
  EXPECT_FALSE(FinishedJobAccounting(job));
  platform::SetCurrentUser(tovtest::kAdminUser);
  ASSERT_TRUE(GetJobAccountingInfo(job, "Office", &record));
  auto f = Decode("accounting", record);
  EXPECT_EQ(f["module"], "acct.dll");
  EXPECT_EQ(f["url_offset"], "0");
  EXPECT_EQ(f["user"], "tovuser") << "no user id: the account's name";
  GlobalFree(record);
  // A job the hooks told nothing of has no record.
  const DWORD other = NewJob(u"Untold");
  record = nullptr;
  EXPECT_FALSE(GetJobAccountingInfo(other, "Office", &record));
}

// The rows the package monitor keeps of jobs, as "job:destination".
std::vector<std::string> KeptJobRows() {
  std::vector<std::string> rows;
  sqlite3_stmt* s =
      platform::store::Prepare(platform::store::Db(), "SELECT job, destination FROM mon_jobinfo ORDER BY job");
  while (s && sqlite3_step(s) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(s, 1);
    rows.push_back(std::to_string(sqlite3_column_int64(s, 0)) + ":" +
                   platform::ToUtf8(platform::FromUtf8(text ? reinterpret_cast<const char*>(text) : "")));
  }
  platform::store::Release(s);
  return rows;
}

// Another user can neither rewrite the record of someone's job nor claim
// the id of a job that does not exist yet; the record goes with its job.
TEST_F(JobInfoMonitor, OnlyTheJobsOwnUserTellsOfItAndItsRecordGoesWithIt) {
  services_.values = {{u"JobAccountingModule", u"acct.dll"}};
  const DWORD job = NewJob(u"Mine");
  Tell(job);
  ASSERT_EQ(KeptJobRows(), (std::vector<std::string>{std::to_string(job) + ":192.0.2.9"}));
  platform::SetCurrentUser(tovtest::kGuestUser);
  SendJobStartRequest(printer_, job, false, true, u"Office", u"Forged");
  SendJobStartRequest(printer_, job + 1, false, true, u"Office", u"Claimed");
  platform::SetCurrentUser(tovtest::kAdminUser);
  EXPECT_EQ(KeptJobRows(), (std::vector<std::string>{std::to_string(job) + ":192.0.2.9"}))
      << "the owner's record stands, and no record waits for a job to come";
  const DWORD next = NewJob(u"Next");
  ASSERT_EQ(next, job + 1);
  void* record = nullptr;
  EXPECT_FALSE(GetJobAccountingInfo(next, "Office", &record)) << "a job the hooks told nothing of";

  // The job leaves the queue: what was kept of it goes too.
  ASSERT_TRUE(SetJobW(printer_, job, 0, nullptr, JOB_CONTROL_DELETE));
  EXPECT_TRUE(KeptJobRows().empty()) << ::testing::PrintToString(KeptJobRows());
}

TEST_F(JobInfoMonitor, TheDeliveryRecordOfAnAnnouncedJob) {
  DWORD one = 1;
  SetPrinterDataW(printer_, u"StaticMode", REG_DWORD, reinterpret_cast<LPBYTE>(&one), sizeof one);
  const std::u16string name = u"Floor 2 MFP";
  SetPrinterDataW(printer_, u"mplDestinationName", REG_SZ,
                  reinterpret_cast<LPBYTE>(const_cast<char16_t*>(name.c_str())), DWORD(2 * (name.size() + 1)));
  const DWORD job = NewJob(u"Plan.pdf");
  ASSERT_TRUE(AnnounceCalvaneJob(printer_, job));
  void* record = nullptr;
  ASSERT_TRUE(GetCalvaneJobInfo(job, "Office", &record));
  auto f = Decode("calvane", record);
  EXPECT_EQ(f["job"], std::to_string(job));
  EXPECT_EQ(f["document"], "Plan.pdf");
  EXPECT_EQ(f["server"], "") << "a local queue has no server name";
  EXPECT_NE(f["job_file"].find(".SPL"), std::string::npos) << f["job_file"];
  EXPECT_EQ(f["size_ok"], "1");
  for (const char* n : {"intent_url", "user", "acc_url", "comp_program"})
    EXPECT_EQ(f[std::string(n) + "_offset"], "0") << n;
  GlobalFree(record);

  void* taken = &record;
  EXPECT_FALSE(GetCalvaneJobInfo(job, "Office", &taken));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

  EXPECT_TRUE(FinishedCalvaneJob(job, u"Office"));
  record = nullptr;
  EXPECT_FALSE(GetCalvaneJobInfo(job, "Office", &record)) << "the monitor dropped the job";
}

// The job's intent ticket, which its set-up wrote and named in the job's
// parameters, is named by the delivery record; the monitor takes only a
// ticket file of the set-up's own form in the owner's temporary folder, and
// removes it when the job is dropped, by either end-of-job call.
TEST_F(JobInfoMonitor, TheDeliveryRecordNamesTheJobsTicketWhichGoesWithTheJob) {
  char16_t temp[MAX_PATH] = {}, made[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  auto newFile = [&](const std::u16string& folder, const char16_t* prefix) {
    EXPECT_NE(GetTempFileNameW(folder.c_str(), prefix, 0, made), 0u);
    const std::string linux = *platform::MapWindowsPath(made);
    std::ofstream(linux) << "<ticket/>";
    return std::u16string(made);
  };
  auto exists = [](const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; };
  auto setParameters = [&](DWORD job, const std::u16string& text) {
    DWORD needed = 0;
    GetJobW(printer_, job, 2, nullptr, 0, &needed);
    std::vector<BYTE> b(needed);
    ASSERT_TRUE(needed && GetJobW(printer_, job, 2, b.data(), needed, &needed));
    auto* info = reinterpret_cast<JOB_INFO_2W*>(b.data());
    std::u16string copy = text;
    info->pParameters = copy.data();
    info->Position = JOB_POSITION_UNSPECIFIED;
    ASSERT_TRUE(SetJobW(printer_, job, 2, b.data(), 0));
  };
  const std::u16string ticket = newFile(temp, u"PT_");
  // Files the monitor must never take for a ticket.
  const std::u16string other = newFile(temp, u"JXM");
  platform::EnsureWindowsDirectory(u"C:\\Shared");
  const std::u16string elsewhere = newFile(u"C:\\Shared", u"PT_");
  const std::u16string otherUser = platform::UserTempDirOf(u"someone");
  platform::EnsureWindowsDirectory(otherUser);
  const std::u16string foreign = newFile(otherUser, u"PT_");
  struct Case {
    std::u16string parameters, named;
  } cases[] = {
      {u"/p=1234 /pt=" + ticket, ticket},
      {u"/pt=" + ticket + u" /uac=2:12", ticket},
      {u"/xpt=" + ticket, u""},
      {u"/pt=" + other, u""},
      {u"/pt=" + elsewhere, u""},
      {u"/pt=" + foreign, u""},
      {u"/pt=" + std::u16string(temp) + u"..\\PT_1.tmp", u""},
      {u"/pt=" + std::u16string(temp) + u"PT_0.tmp", u""},  // of the right form, but no such file
  };
  // The monitor's reply to the record request (its ticket text at 36).
  auto replyTicket = [&](DWORD job) {
    std::vector<BYTE> in(96, 0);
    auto put = [](std::vector<BYTE>& b, size_t at, DWORD v) {
      for (int i = 0; i < 4; ++i) b[at + i] = BYTE(v >> (8 * i));
    };
    put(in, 0, 96);
    put(in, 4, 6);
    put(in, 8, 2);
    put(in, 12, job);
    HANDLE xcv = nullptr;
    const std::u16string name = std::u16string(u",XcvMonitor ") + platform::kPackageMonitorName;
    PRINTER_DEFAULTSW admin{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &xcv, &admin));
    DWORD needed = 0, status = 0;
    XcvDataW(xcv, u"CalvanePrintEvent", in.data(), 96, nullptr, 0, &needed, &status);
    EXPECT_EQ(status, DWORD(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> out(needed, 0);
    EXPECT_TRUE(needed >= 48 && XcvDataW(xcv, u"CalvanePrintEvent", in.data(), 96, out.data(), needed, &needed,
                                         &status));
    EXPECT_EQ(status, 0u);
    ClosePrinter(xcv);
    std::u16string text;
    const size_t at = out.size() >= 40 ? size_t(out[36] | out[37] << 8 | out[38] << 16 | out[39] << 24) : 0;
    for (size_t i = at; at && i + 1 < out.size() && (out[i] || out[i + 1]); i += 2)
      text.push_back(char16_t(out[i] | out[i + 1] << 8));
    return text;
  };
  const DWORD job = NewJob(u"Plan.pdf");
  ASSERT_TRUE(AnnounceCalvaneJob(printer_, job));
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.parameters));
    setParameters(job, c.parameters);
    EXPECT_EQ(replyTicket(job), c.named);
  }
  // The record the launcher gets names it where the monitor's reply does.
  setParameters(job, cases[0].parameters);
  void* record = nullptr;
  ASSERT_TRUE(GetCalvaneJobInfo(job, "Office", &record));
  auto f = Decode("calvane", record);
  EXPECT_EQ(f["intent_file"], platform::ToUtf8(ticket));
  EXPECT_EQ(f["size_ok"], "1");
  GlobalFree(record);
  setParameters(job, cases[2].parameters);
  // Dropped with parameters that name no ticket of its own, the job takes no
  // other file with it.
  EXPECT_TRUE(FinishedCalvaneJob(job, u"Office"));
  for (const std::u16string& kept : {ticket, other, elsewhere, foreign})
    EXPECT_TRUE(exists(kept)) << platform::ToUtf8(kept);

  // The end of a delivery job, and the end of an accounted job, remove it.
  struct End {
    const char* what;
    std::function<BOOL(DWORD)> finish;
  } ends[] = {
      {"delivery", [](DWORD job) { return FinishedCalvaneJob(job, u"Office"); }},
      {"accounting", [](DWORD job) { return FinishedJobAccounting(job); }},
  };
  for (const End& e : ends) {
    SCOPED_TRACE(e.what);
    const std::u16string own = newFile(temp, u"PT_");
    const DWORD job = NewJob(u"Plan.pdf");
    Tell(job);
    ASSERT_TRUE(AnnounceCalvaneJob(printer_, job));
    setParameters(job, u"/pt=" + own);
    EXPECT_TRUE(e.finish(job));
    EXPECT_FALSE(exists(own));
  }
}

TEST_F(JobInfoMonitor, TheExportsOfTheModule) {
  HMODULE module = LoadLibraryW(u"tovhub.dll");
  ASSERT_NE(module, nullptr);
  using Get = BOOL(WINAPI*)(DWORD, LPCSTR, LPVOID*);
  using Finished = BOOL(WINAPI*)(DWORD);
  using FinishedCalvane = BOOL(WINAPI*)(DWORD, LPCWSTR);
  auto getAccounting = reinterpret_cast<Get>(GetProcAddress(module, "GetJobAccountingInfo"));
  auto getCalvane = reinterpret_cast<Get>(GetProcAddress(module, "GetCalvaneJobInfo"));
  ASSERT_TRUE(getAccounting && getCalvane);
  EXPECT_NE(reinterpret_cast<Finished>(GetProcAddress(module, "FinishedJobAccounting")), nullptr);
  EXPECT_NE(reinterpret_cast<FinishedCalvane>(GetProcAddress(module, "FinishedCalvaneJob")), nullptr);
  void* record = nullptr;
  void* taken = &record;
  SetLastError(0);
  EXPECT_FALSE(getAccounting(1, "Office", &taken));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(getCalvane(1, "Office", nullptr));
  // The module stays loaded: unloading it from a process that also links
  // the hub's core leaves a block of the core's behind (seen by LeakSanitizer).
}

TEST_F(JobInfoMonitor, TovhostShowsTheRecordTheHubWouldHandOver) {
  const DWORD job = NewJob(u"Plan & Notes");
  ASSERT_TRUE(AnnounceCalvaneJob(printer_, job));
  const std::string host = "ASAN_OPTIONS=detect_leaks=0 '" + std::string(TOV_OUTPUT_DIR) + "/tovhost' --root '" +
                           root_.path() + "' hub job-record ";
  const std::string out = root_.path() + "/record.txt";
  ASSERT_EQ(tovtest::RunShell(host + "calvane Office " + std::to_string(job) + " --hex >'" + out + "' 2>&1"), 0);
  std::string text;
  if (FILE* f = std::fopen(out.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
  }
  EXPECT_NE(text.find("kind: job delivery\n"), std::string::npos) << text;
  EXPECT_NE(text.find("job: " + std::to_string(job) + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("document: Plan & Notes\n"), std::string::npos) << text;
  EXPECT_NE(text.find("f94e9fe4"), std::string::npos) << "the marker's bytes: " << text;
  EXPECT_EQ(tovtest::RunShell(host + "accounting Office " + std::to_string(job) + " >/dev/null 2>&1"), 1)
      << "no accounting URL or module for the queue";
  // The queue's own accounting URL, as the module reads it.
  const std::u16string url = u"http://127.0.0.1:8/acct";
  ASSERT_EQ(SetPrinterDataW(printer_, u"JobAccountingURL", REG_SZ,
                            reinterpret_cast<LPBYTE>(const_cast<char16_t*>(url.c_str())),
                            DWORD(2 * (url.size() + 1))),
            DWORD(ERROR_SUCCESS));
  SendJobStartRequest(printer_, job, false, true, u"Office", u"x");
  ASSERT_EQ(tovtest::RunShell(host + "accounting Office " + std::to_string(job) + " >'" + out + "' 2>&1"), 0);
  text.clear();
  if (FILE* f = std::fopen(out.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
  }
  EXPECT_NE(text.find("accounting URL: http://127.0.0.1:8/acct\n"), std::string::npos) << text;
  EXPECT_NE(text.find("file size: -1\n"), std::string::npos) << text;
  EXPECT_EQ(tovtest::RunShell(host + "calvane Nowhere 5 >/dev/null 2>&1"), 1);
  EXPECT_EQ(tovtest::RunShell(host + "calvane Office x >/dev/null 2>&1"), 2);
}

TEST(JobInfoExchange, ANullRequestIsRefused) {
  DWORD size = 0;
  EXPECT_EQ(SendJobInfoRequest(nullptr, nullptr, &size), DWORD(ERROR_INVALID_PARAMETER));
}

}  // namespace jobinfo_monitor_test
