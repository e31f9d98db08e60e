// The outbox as runs meet it: two launcher runs at once send each kept
// record once; an answer that will not change sets its entry aside without
// holding back the server's other entries, and a person can remove it; an
// entry held by a run that ended is given back; a secure upload that is
// redirected to plain http sends nothing there.
#include "accounting_fixture.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "accounting/outbox.h"
#include "accounting/upload.h"

namespace {

using accttest::AccountingRun;
using accttest::ReadAll;
using accttest::Shell;
using accttest::UploadServer;

// The file name a posted request carries.
std::string FileNameOf(const std::string& request) {
  const std::string text = ReadAll(request);
  const size_t at = text.find("filename=\"");
  if (at == std::string::npos) return {};
  return text.substr(at + 10, text.find('"', at + 10) - at - 10);
}
std::string PathOf(const std::string& request) {
  const std::string text = ReadAll(request);
  const size_t blank = text.find(' '), end = text.find('\n');
  return text.substr(blank + 1, end - blank - 1);
}

class Outbox : public AccountingRun {
 protected:
  // Keeps C:\<name> (holding `name`) for `url`; the entry's id.
  std::u16string Keep(const std::string& name, const std::string& url) {
    std::filesystem::create_directories(*platform::MapWindowsPath(u"C:\\"));
    std::ofstream(*platform::MapWindowsPath(u"C:\\" + platform::FromUtf8(name))) << "<record>" << name << "</record>";
    std::string why;
    const size_t before = accounting::ListOutbox().size();
    EXPECT_TRUE(accounting::KeepInOutbox(accounting::SplitUploadUrl(platform::FromUtf8(url)), "job record",
                                         u"C:\\" + platform::FromUtf8(name), "kept by the test", &why))
        << why;
    auto entries = accounting::ListOutbox();
    EXPECT_EQ(entries.size(), before + 1);
    return entries.empty() ? std::u16string() : entries.back().id;
  }
  std::string Host(const std::string& args) {
    return "ASAN_OPTIONS=detect_leaks=0 '" + std::string(TOV_OUTPUT_DIR) + "/tovhost' --root '" + root_.path() +
           "' " + args;
  }
};

TEST_F(Outbox, TwoLauncherRunsAtOnceSendEachKeptRecordOnce) {
  // Every answer takes a while, so the two runs' outbox passes overlap.
  UploadServer server(root_.path() + "/slow", 200, "", "", 0, "UPLOAD_DELAY=0.4");
  ASSERT_GT(server.port(), 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/acct";
  for (const char* name : {"recA.xml", "recB.xml", "recC.xml"}) Keep(name, url);
  SetUrl(url);
  const DWORD first = NewJob(u"First"), second = NewJob(u"Second");
  auto run = [&](DWORD job) {
    return "TOV_COMMAND_LINE='rundll32.exe tovacct,JobAccountingA " + Line(job) + "' " +
           Host("rundll32 tovacct,JobAccountingA") + " >/dev/null 2>&1";
  };
  ASSERT_EQ(tovtest::RunShell("(" + run(first) + ") & (" + run(second) + ") & wait"), 0);
  std::vector<std::string> names;
  int records = 0;
  for (const auto& r : server.Requests()) {
    const std::string name = FileNameOf(r);
    if (name.rfind("JXU", 0) == 0)
      ++records;  // the runs' own records
    else
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"recA.xml", "recB.xml", "recC.xml"})) << "each kept record once";
  EXPECT_EQ(records, 2);
  EXPECT_TRUE(accounting::ListOutbox().empty());
}

TEST_F(Outbox, AnAnswerThatWillNotChangeSetsTheEntryAsideAndHoldsNothingBack) {
  struct Case {
    int status;
    bool refused;  // set aside; else kept, and the server's later entry waits
  } cases[] = {{400, true}, {404, true}, {410, true}, {413, true}, {301, true},
               {408, false}, {429, false}, {500, false}, {503, false}};
  // One server answers every case, each at its own path; a case's entries
  // are gone before the next one is kept, so no case waits behind another.
  std::string statuses;
  for (const auto& c : cases) statuses += (statuses.empty() ? "/bad" : ",/bad") + std::to_string(c.status) + "=" +
                                          std::to_string(c.status);
  UploadServer server(root_.path() + "/srv", 200, "", "", 0, "UPLOAD_PATH_STATUS=" + statuses);
  ASSERT_GT(server.port(), 0);
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
  size_t seen = 0;
  bool listedRefused = false, listedWaiting = false;
  for (auto& c : cases) {
    const std::string tag = std::to_string(c.status);
    SCOPED_TRACE(tag);
    const std::u16string bad = Keep("bad" + tag + ".xml", base + "/bad" + tag);
    // A refused entry holds nothing back; one that may pass holds back the
    // later entries for its own service.
    Keep("good" + tag + ".xml", base + (c.refused ? "/acct" : "/bad") + tag);
    for (int pass = 1; pass <= 2; ++pass) {
      const auto result = accounting::SendOutbox();
      SCOPED_TRACE("pass " + std::to_string(pass));
      if (c.refused) {
        EXPECT_EQ(result.refused, pass == 1 ? 1 : 0);
        EXPECT_EQ(result.sent, pass == 1 ? 1 : 0) << "the later entry is not held back";
        EXPECT_EQ(result.kept, 0);
      } else {
        EXPECT_EQ(result.sent, 0);
        EXPECT_EQ(result.kept, 2) << "the later entry waits, so the server's records stay in order";
      }
    }
    const auto requests = server.Requests();
    std::vector<std::string> paths;
    for (size_t i = seen; i < requests.size(); ++i) paths.push_back(PathOf(requests[i]));
    seen = requests.size();
    if (c.refused)
      EXPECT_EQ(paths, (std::vector<std::string>{"/bad" + tag, "/acct" + tag})) << "tried once, then left alone";
    else
      EXPECT_EQ(paths, (std::vector<std::string>{"/bad" + tag, "/bad" + tag}));
    auto entries = accounting::ListOutbox();
    ASSERT_EQ(entries.size(), c.refused ? 1u : 2u);
    EXPECT_EQ(entries[0].id, bad);
    EXPECT_EQ(entries[0].state, c.refused ? "refused" : "waiting");
    EXPECT_EQ(entries[0].attempts, c.refused ? 2 : 3);
    EXPECT_NE(entries[0].error.find("answered " + tag), std::string::npos) << entries[0].error;
    // A person sees it and removes it (through the command, once for each
    // kind of entry; the command and the library read the same outbox).
    const std::string id(bad.begin(), bad.end());
    bool& listed = c.refused ? listedRefused : listedWaiting;
    if (!listed) {
      listed = true;
      const std::string shown = Shell(Host("accounting outbox list 2>&1"));
      EXPECT_NE(shown.find(id + "\t" + (c.refused ? "refused" : "waiting") + "\t"), std::string::npos) << shown;
      EXPECT_EQ(Shell(Host("accounting outbox remove " + id + " 2>&1")), "removed " + id + "\n");
      EXPECT_NE(tovtest::RunShell(Host("accounting outbox remove " + id + " >/dev/null 2>&1")), 0)
          << "it is gone";
    } else {
      ASSERT_TRUE(accounting::RemoveFromOutbox(bad, nullptr));
      EXPECT_FALSE(accounting::RemoveFromOutbox(bad, nullptr)) << "it is gone";
    }
    EXPECT_EQ(accounting::ListOutbox().size(), c.refused ? 0u : 1u);
    for (auto& e : accounting::ListOutbox()) ASSERT_TRUE(accounting::RemoveFromOutbox(e.id, nullptr));
  }
  std::string why;
  EXPECT_FALSE(accounting::RemoveFromOutbox(u"..\\Outbox", &why));
  EXPECT_EQ(why, "no entry of that name");
}

// A service that keeps failing holds back its own later entries only: the
// server's other service still takes its records, in the same pass.
TEST_F(Outbox, AFailureThatMayPassHoldsBackOnlyItsOwnService) {
  UploadServer server(root_.path() + "/srv", 200, "", "", 0, "UPLOAD_PATH_STATUS=/busy=503");
  ASSERT_GT(server.port(), 0);
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
  const std::u16string first = Keep("busy1.xml", base + "/busy");
  Keep("busy2.xml", base + "/busy");
  Keep("acct.xml", base + "/acct?job=7");
  const auto pass = accounting::SendOutbox();
  EXPECT_EQ(pass.sent, 1);
  EXPECT_EQ(pass.kept, 2);
  std::vector<std::string> posted;
  for (const auto& r : server.Requests()) posted.push_back(PathOf(r) + " " + FileNameOf(r));
  EXPECT_EQ(posted, (std::vector<std::string>{"/busy busy1.xml", "/acct?job=7 acct.xml"}));
  auto entries = accounting::ListOutbox();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].id, first);
  EXPECT_EQ(entries[0].state, "waiting");
  EXPECT_EQ(entries[1].attempts, 1) << "the later entry of the busy service was not tried";
}

// A failure that may pass is tried a bounded number of times; then the
// entry is set aside and holds its service back no longer.
TEST_F(Outbox, AnEntryThatKeepsFailingIsSetAsideAfterItsBound) {
  UploadServer server(root_.path() + "/srv", 200, "", "", 0, "UPLOAD_PATH_STATUS=/busy=503");
  ASSERT_GT(server.port(), 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/busy";
  const std::u16string worn = Keep("worn.xml", url);
  Keep("later.xml", url);
  const std::u16string ini = accounting::OutboxFolder() + u"\\" + worn + u"\\entry.ini";
  ASSERT_TRUE(WritePrivateProfileStringW(
      u"entry", u"attempts", platform::FromUtf8(std::to_string(accounting::kOutboxAttemptBound - 1)).c_str(),
      ini.c_str()));
  const auto pass = accounting::SendOutbox();
  EXPECT_EQ(pass.refused, 1);
  EXPECT_EQ(pass.kept, 1) << "the later entry is tried in the same pass";
  ASSERT_EQ(server.Requests().size(), 2u);
  const auto entries = accounting::ListOutbox();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].state, "refused");
  EXPECT_EQ(entries[0].attempts, accounting::kOutboxAttemptBound);
  EXPECT_NE(entries[0].error.find("answered 503"), std::string::npos) << entries[0].error;
  EXPECT_EQ(entries[1].state, "waiting");
}

// An entry its server refused is sent again, once, after the server is
// mended and a person asks for it; the command says so, and refuses an
// entry that is not there.
TEST_F(Outbox, AnEntrySetAsideIsSentAgainOnceItsServerIsMended) {
  int port = 0;
  std::u16string id;
  {
    UploadServer broken(root_.path() + "/broken", 404, "");
    ASSERT_GT(broken.port(), 0);
    port = broken.port();
    id = Keep("again.xml", "http://127.0.0.1:" + std::to_string(port) + "/acct");
    EXPECT_EQ(accounting::SendOutbox().refused, 1);
    EXPECT_EQ(accounting::SendOutbox().refused, 0) << "set aside, left alone";
    EXPECT_EQ(broken.Requests().size(), 1u);
  }
  UploadServer mended(root_.path() + "/mended", 200, "", "", port);
  ASSERT_EQ(mended.port(), port);
  EXPECT_EQ(accounting::SendOutbox().sent, 0) << "nothing is sent again unasked";
  const std::string name(id.begin(), id.end());
  EXPECT_EQ(Shell(Host("accounting outbox retry " + name + " 2>&1")), name + " waits for the next run\n");
  auto entries = accounting::ListOutbox();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].state, "waiting");
  const auto pass = accounting::SendOutbox();
  EXPECT_EQ(pass.sent, 1);
  ASSERT_EQ(mended.Requests().size(), 1u);
  EXPECT_EQ(FileNameOf(mended.Requests()[0]), "again.xml");
  EXPECT_TRUE(accounting::ListOutbox().empty());
  EXPECT_NE(tovtest::RunShell(Host("accounting outbox retry " + name + " >/dev/null 2>&1")), 0) << "it is gone";
  std::string why;
  EXPECT_FALSE(accounting::RetryOutboxEntry(u"..\\Outbox", &why));
  EXPECT_EQ(why, "no entry of that name");
}

// A run keeps its claim fresh for as long as its upload takes, so no other
// run takes the entry back while it is being sent.
TEST_F(Outbox, AClaimIsRenewedWhileItsUploadRuns) {
  UploadServer server(root_.path() + "/slow", 200, "", "", 0, "UPLOAD_DELAY=3");
  ASSERT_GT(server.port(), 0);
  const std::u16string id = Keep("slow.xml", "http://127.0.0.1:" + std::to_string(server.port()) + "/acct");
  const std::u16string ini = accounting::OutboxFolder() + u"\\" + id + u".sending\\entry.ini";
  std::atomic<bool> done{false};
  std::thread run([&] {
    EXPECT_EQ(accounting::SendOutbox().sent, 1);
    done = true;
  });
  std::vector<std::u16string> seen;
  while (!done) {
    char16_t value[64] = {};
    GetPrivateProfileStringW(u"entry", u"claimed", u"", value, 64, ini.c_str());
    if (value[0] && (seen.empty() || seen.back() != value)) seen.push_back(value);
    Sleep(50);
  }
  run.join();
  EXPECT_GE(seen.size(), 2u) << "the claim's time was written again during the upload";
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(Outbox, AClaimOfARunThatEndedIsGivenBackAndAFreshOneIsLeftAlone) {
  UploadServer server(root_.path() + "/srv", 200, "");
  ASSERT_GT(server.port(), 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/acct";
  const std::u16string stale = Keep("stale.xml", url), held = Keep("held.xml", url);
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const uint64_t ticks = (uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  const uint64_t hour = 3600ull * 10000000ull;
  // Both held as a run holds them; the first since an hour ago.
  for (auto [id, since] : {std::pair{stale, ticks - hour}, std::pair{held, ticks}}) {
    const std::u16string folder = accounting::OutboxFolder() + u"\\" + id;
    ASSERT_TRUE(WritePrivateProfileStringW(u"entry", u"claimed", platform::FromUtf8(std::to_string(since)).c_str(),
                                           (folder + u"\\entry.ini").c_str()));
    ASSERT_TRUE(MoveFileExW(folder.c_str(), (folder + u".sending").c_str(), 0));
  }
  auto entries = accounting::ListOutbox();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].state, "sending");
  const auto pass = accounting::SendOutbox();
  EXPECT_EQ(pass.sent, 1);
  EXPECT_EQ(pass.busy, 1);
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(FileNameOf(server.Requests()[0]), "stale.xml");
  entries = accounting::ListOutbox();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].id, held);
  EXPECT_EQ(entries[0].state, "sending");
  std::string why;
  EXPECT_FALSE(accounting::RemoveFromOutbox(held, &why)) << "a run is sending it";
  EXPECT_EQ(why, "a run is sending it now");
}

// After the clock was set back, a claim that seems to be from the future is
// still a run's: it is not given back, and counts from the new time.
TEST_F(Outbox, AClaimFromBeforeTheClockWasSetBackIsLeftAlone) {
  UploadServer server(root_.path() + "/srv", 200, "");
  ASSERT_GT(server.port(), 0);
  const std::u16string id = Keep("ahead.xml", "http://127.0.0.1:" + std::to_string(server.port()) + "/acct");
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const uint64_t ticks = (uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  const uint64_t hour = 3600ull * 10000000ull;
  const std::u16string folder = accounting::OutboxFolder() + u"\\" + id;
  ASSERT_TRUE(WritePrivateProfileStringW(u"entry", u"claimed", platform::FromUtf8(std::to_string(ticks + hour)).c_str(),
                                         (folder + u"\\entry.ini").c_str()));
  ASSERT_TRUE(MoveFileExW(folder.c_str(), (folder + u".sending").c_str(), 0));
  const auto pass = accounting::SendOutbox();
  EXPECT_EQ(pass.busy, 1);
  EXPECT_EQ(pass.sent, 0);
  EXPECT_TRUE(server.Requests().empty());
  char16_t value[64] = {};
  GetPrivateProfileStringW(u"entry", u"claimed", u"", value, 64, (folder + u".sending\\entry.ini").c_str());
  const uint64_t since = std::strtoull(platform::ToUtf8(value).c_str(), nullptr, 10);
  EXPECT_GE(since, ticks);
  EXPECT_LT(since, ticks + hour) << "the claim counts from the clock's new time";
}

TEST_F(Outbox, AnEntryIsReadAsItWasKept) {
  // The server is up, so a pass would send whatever the entries name.
  UploadServer server(root_.path() + "/srv", 200, "");
  ASSERT_GT(server.port(), 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/acct";
  std::filesystem::create_directories(*platform::MapWindowsPath(u"C:\\"));
  std::ofstream(*platform::MapWindowsPath(u"C:\\secret.txt")) << "not an accounting record";
  struct Case {
    const char* label;
    std::string reason;        // the server's reason the entry keeps
    const char* entryName;     // the kept file's name, as the entry file is altered to say
    std::string shownReason;   // what the list shows
    const char* state;
  } cases[] = {
      {"a reason of several lines stays one", "bad\r\nattempts=0\r\nrefused=1", nullptr, "bad  attempts=0  refused=1",
       "waiting"},
      {"blanks and quotes stay", " \"busy\" ", nullptr, " \"busy\" ", "waiting"},
      {"a NUL does not end it", std::string("cut\0short", 9), nullptr, "cut short", "waiting"},
      {"a name with a folder is set aside", "HTTP 503", "..\\..\\..\\..\\secret.txt",
       "the entry names a file outside its folder", "refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::ofstream(*platform::MapWindowsPath(u"C:\\kept.xml")) << "<record/>";
    std::string why;
    ASSERT_TRUE(accounting::KeepInOutbox(accounting::SplitUploadUrl(platform::FromUtf8(url)), "job record",
                                         u"C:\\kept.xml", c.reason, &why))
        << why;
    auto entries = accounting::ListOutbox();
    ASSERT_EQ(entries.size(), 1u);
    if (c.entryName) {
      const std::u16string ini = accounting::OutboxFolder() + u"\\" + entries[0].id + u"\\entry.ini";
      ASSERT_TRUE(WritePrivateProfileStringW(u"entry", u"name", platform::FromUtf8(c.entryName).c_str(), ini.c_str()));
      entries = accounting::ListOutbox();
      ASSERT_EQ(entries.size(), 1u);
    }
    EXPECT_EQ(entries[0].error, c.shownReason);
    EXPECT_EQ(entries[0].state, c.state);
    EXPECT_EQ(entries[0].attempts, 1);
    const size_t requests = server.Requests().size();
    const auto pass = accounting::SendOutbox();
    if (std::string(c.state) == "refused") {
      EXPECT_EQ(pass.sent, 0);
      EXPECT_EQ(server.Requests().size(), requests);  // nothing outside the outbox is sent
    }
    for (const auto& e : accounting::ListOutbox()) ASSERT_TRUE(accounting::RemoveFromOutbox(e.id, &why)) << why;
  }
  std::string why;
  EXPECT_FALSE(accounting::KeepInOutbox(accounting::SplitUploadUrl(platform::FromUtf8(url + "\r\nname=x")),
                                        "job record", u"C:\\kept.xml", "", &why));
  EXPECT_EQ(why, "the upload address holds a line break or a NUL");
}

TEST_F(AccountingRun, ASecureUploadFollowsNoRedirect) {
  const std::string certs = MakeCerts();
  UploadServer plain(root_.path() + "/plain", 200, "");
  ASSERT_GT(plain.port(), 0);
  const std::string target = "http://127.0.0.1:" + std::to_string(plain.port()) + "/acct";
  UploadServer tls(root_.path() + "/tls", 307, "", certs + "/good.pem " + certs + "/good.key", 0,
                   "UPLOAD_LOCATION=" + target);
  ASSERT_GT(tls.port(), 0);
  SetUrl("https://127.0.0.1:" + std::to_string(tls.port()) + "/acct");
  const DWORD job = NewJob(u"Redirected");
  auto report = accounting::RunJobAccounting(Line(job).c_str());
  EXPECT_TRUE(report.finished);
  EXPECT_EQ(tls.Requests().size(), 1u);
  EXPECT_EQ(plain.Requests().size(), 0u) << "nothing leaves TLS";
  EXPECT_EQ(plain.Probes(), 0);
  EXPECT_NE(report.reason.find("answered 307"), std::string::npos) << report.reason;
  auto entries = accounting::ListOutbox();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].state, "refused") << "a redirect does not go away by trying again";
}

}  // namespace
