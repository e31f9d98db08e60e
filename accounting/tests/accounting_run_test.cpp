// The accounting run as the outside launcher starts it: the command line,
// tovhub loaded from the driver folder, the job's record posted to a real
// Python server on 127.0.0.1, the end-of-job call made whatever the upload
// gave (what the server did not take waits in the user's outbox), and no
// temporary file left behind.
#include "accounting_fixture.h"

#include <algorithm>
#include <memory>

#include "accounting/outbox.h"

namespace {

using accttest::AccountingRun;
using accttest::ReadAll;
using accttest::Shell;
using accttest::UploadServer;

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

// The document name of a posted record (the names here need no escaping).
std::string DocNameOf(const std::string& request) {
  const std::string text = ReadAll(request);
  const size_t open = text.find("<DocName>"), close = text.find("</DocName>");
  return open == std::string::npos || close == std::string::npos ? std::string()
                                                                  : text.substr(open + 9, close - open - 9);
}

TEST_F(AccountingRun, WhatTheServerDidNotTakeWaitsInTheOutboxAndGoesFirstNextTime) {
  struct Case {
    const char* doc;
    int status;  // 0: nothing listens
    std::string body;
    const char* reason;
    bool setAside;  // refused for good: not sent again
  } refused[] = {
      {"Refused 500", 500, "server error", "500", false},
      {"Refused 404", 404, "", "404", true},
      {"Nobody there", 0, "", "no connection", false},
  };
  int kept = 0;
  for (auto& c : refused) {
    const DWORD job = NewJob(platform::FromUtf8(c.doc).c_str());
    std::unique_ptr<UploadServer> server;
    int port = httptest::ClosedPort();
    if (c.status) {
      server = std::make_unique<UploadServer>(root_.path() + "/srv" + std::to_string(c.status), c.status, c.body);
      port = server->port();
    }
    SetUrl("http://127.0.0.1:" + std::to_string(port) + "/acct");
    auto report = accounting::RunJobAccounting(Line(job).c_str());
    EXPECT_TRUE(report.ran) << report.reason;
    EXPECT_TRUE(report.finished) << c.doc << ": the end-of-job call is made whatever the upload gave";
    EXPECT_NE(report.reason.find(c.reason), std::string::npos) << report.reason;
    EXPECT_NE(report.reason.find("kept in the outbox"), std::string::npos) << report.reason;
    if (server) {
      EXPECT_EQ(server->Requests().size(), 1u) << c.doc;
    }
    EXPECT_FALSE(accounting::RunJobAccounting(Line(job).c_str()).ran) << "the monitor dropped the job";
    ++kept;
    auto entries = accounting::ListOutbox();
    ASSERT_EQ(entries.size(), size_t(kept));
    EXPECT_EQ(entries.back().kind, "job record");
    EXPECT_EQ(entries.back().url, "http://127.0.0.1:" + std::to_string(port) + "/acct");
    EXPECT_NE(entries.back().error.find(c.reason), std::string::npos) << entries.back().error;
    EXPECT_EQ(entries.back().state, c.setAside ? "refused" : "waiting") << c.doc;
  }
  EXPECT_EQ(TempFiles(), 0) << "no JXU file is left";
  // The outbox is the user's alone.
  auto folder = platform::MapWindowsPath(accounting::OutboxFolder());
  ASSERT_TRUE(folder);
  EXPECT_EQ(std::filesystem::status(*folder).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);

  // tovhost lists them; sending to servers that are gone keeps them.
  const std::string host = "ASAN_OPTIONS=detect_leaks=0 '" + std::string(TOV_OUTPUT_DIR) + "/tovhost' --root '" +
                           root_.path() + "' accounting outbox ";
  const std::string listed = Shell(host + "list 2>&1");
  EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), kept) << listed;
  EXPECT_NE(listed.find("job record"), std::string::npos) << listed;
  EXPECT_NE(tovtest::RunShell(host + "send >/dev/null 2>&1"), 0) << "nothing could be sent";
  EXPECT_EQ(accounting::ListOutbox().size(), size_t(kept));

  // The next run, with the servers up, sends the kept records first, oldest
  // first, then its own; the server sees each once. The one refused for
  // good stays aside.
  UploadServer up(root_.path() + "/up", 200, "");
  for (auto& e : accounting::ListOutbox()) {
    // Point the kept entries at the server that is up now (they keep their
    // own URL; here all of them go to the one server).
    const std::u16string ini = accounting::OutboxFolder() + u"\\" + e.id + u"\\entry.ini";
    const std::u16string url = u"http://127.0.0.1:" + platform::FromUtf8(std::to_string(up.port())) + u"/acct";
    ASSERT_TRUE(WritePrivateProfileStringW(u"entry", u"url", url.c_str(), ini.c_str()));
  }
  SetUrl("http://127.0.0.1:" + std::to_string(up.port()) + "/acct");
  const DWORD fresh = NewJob(u"Fresh");
  auto report = accounting::RunJobAccounting(Line(fresh).c_str());
  EXPECT_TRUE(report.finished) << report.reason;
  EXPECT_EQ(report.reason, "");
  auto requests = up.Requests();
  std::vector<std::string> docs, expected;
  for (auto& r : requests) docs.push_back(DocNameOf(r));
  for (auto& c : refused)
    if (!c.setAside) expected.push_back(c.doc);
  expected.push_back("Fresh");
  EXPECT_EQ(docs, expected);
  auto left = accounting::ListOutbox();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].state, "refused");
}

TEST_F(AccountingRun, AURLThatDoesNotParseKeepsItsEntryWithTheReason) {
  const DWORD job = NewJob(u"Nowhere");
  SetUrl("no-scheme-and-no-path");
  auto report = accounting::RunJobAccounting(Line(job).c_str());
  EXPECT_TRUE(report.finished);
  auto entries = accounting::ListOutbox();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].url, "no-scheme-and-no-path");
  EXPECT_NE(entries[0].error.find("does not name a host"), std::string::npos) << entries[0].error;
  // It can never be sent: it is set aside and not tried again.
  EXPECT_EQ(entries[0].state, "refused");
  auto pass = accounting::SendOutbox();
  EXPECT_EQ(pass.sent, 0);
  EXPECT_EQ(pass.kept, 0);
  EXPECT_TRUE(pass.lines.empty());
  entries = accounting::ListOutbox();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].attempts, 1);
  EXPECT_NE(entries[0].error.find("does not name a host"), std::string::npos);
}

TEST_F(AccountingRun, NothingWithoutAJobOrAURL) {
  const DWORD job = NewJob(u"NoUrl");
  auto report = accounting::RunJobAccounting(Line(job).c_str());
  EXPECT_FALSE(report.ran) << "no URL or module: no record";
  report = accounting::RunJobAccounting("job=5 prn=\"Office\" ");
  EXPECT_FALSE(report.ran);
  EXPECT_NE(report.reason.find("command line"), std::string::npos);
  // tovhost says why the launcher's run did nothing, and fails.
  const std::string said = root_.path() + "/said.txt";
  const std::string host = "ASAN_OPTIONS=detect_leaks=0 TOV_COMMAND_LINE='rundll32.exe tovacct,JobAccountingA "
                           "job=5 prn=\"Office\" ' '" + std::string(TOV_OUTPUT_DIR) + "/tovhost' --root '" +
                           root_.path() + "' rundll32 tovacct,JobAccountingA 2>'" + said + "'";
  EXPECT_NE(tovtest::RunShell(host), 0);
  EXPECT_EQ(ReadAll(said),
            "tovhost rundll32: JobAccountingA did nothing: the command line needs job=<id> and prn=\"<queue>\" "
            "closing it\n");
}

}  // namespace
