// Secure uploads against a real TLS server (Python's ssl) on 127.0.0.1 with
// certificates made by openssl: the root's test authority is trusted, a
// certificate for another name or from an unknown authority is not (the
// record is kept), and a server that insists on a client certificate gets
// the probe, the error dialog once, and no record.
#include "accounting_fixture.h"

#include "accounting/outbox.h"
#include "accounting/upload.h"
#include "platform/ui.h"

namespace {

using accttest::AccountingRun;
using accttest::UploadServer;

TEST_F(AccountingRun, SecureUploadsTrustTheRootsAuthorityOnly) {
  const std::string certs = MakeCerts();
  struct Case {
    const char* name;
    std::string tls;
    bool sent;
  } cases[] = {
      {"trusted", certs + "/good.pem " + certs + "/good.key", true},
      {"wrong name", certs + "/wrongname.pem " + certs + "/wrongname.key", false},
      {"unknown authority", certs + "/foreign.pem " + certs + "/foreign.key", false},
  };
  size_t kept = 0;
  for (auto& c : cases) {
    UploadServer server(root_.path() + "/tls-" + std::to_string(&c - cases), 200, "", c.tls);
    ASSERT_GT(server.port(), 0) << c.name;
    SetUrl("https://127.0.0.1:" + std::to_string(server.port()) + "/acct/%JOBID%");
    const DWORD job = NewJob(u"Secure");
    auto report = accounting::RunJobAccounting(Line(job).c_str());
    EXPECT_TRUE(report.finished) << c.name;
    EXPECT_EQ(server.Requests().size(), c.sent ? 1u : 0u) << c.name << ": " << report.reason;
    if (c.sent) {
      EXPECT_EQ(report.reason, "") << c.name;
      EXPECT_EQ(server.Probes(), 1) << "a secure upload sends its probe first";
    } else {
      EXPECT_NE(report.reason.find("kept in the outbox"), std::string::npos) << c.name << ": " << report.reason;
      ++kept;
    }
    EXPECT_EQ(accounting::ListOutbox().size(), kept) << c.name;
  }
  EXPECT_EQ(TempFiles(), 0);
}

TEST_F(AccountingRun, AServerThatInsistsOnAClientCertificateGetsNone) {
  const std::string certs = MakeCerts();
  UploadServer server(root_.path() + "/mutual", 200, "",
                      certs + "/good.pem " + certs + "/good.key " + certs + "/ca.pem");
  ASSERT_GT(server.port(), 0);
  SetUrl("https://127.0.0.1:" + std::to_string(server.port()) + "/acct");
  platform::ui::ClearJournal();
  const DWORD job = NewJob(u"Mutual");
  auto report = accounting::RunJobAccounting(Line(job).c_str());
  EXPECT_TRUE(report.finished);
  EXPECT_EQ(server.Requests().size(), 0u);
  EXPECT_NE(report.reason.find("kept in the outbox"), std::string::npos) << report.reason;
  int dialogs = 0;
  for (auto& e : platform::ui::Journal())
    if (e.caption == u"InternetErrorDlg") {
      ++dialogs;
      EXPECT_EQ(e.text, u"12044");
      EXPECT_EQ(e.answer, ERROR_CANCELLED) << "nobody chose a certificate";
    }
  EXPECT_EQ(dialogs, 1) << platform::ui::JournalText();
  ASSERT_EQ(accounting::ListOutbox().size(), 1u);
  // The choice made ("none") held for the real request, which the server
  // then refused.
  EXPECT_NE(accounting::ListOutbox()[0].error.find("no secure connection"), std::string::npos)
      << accounting::ListOutbox()[0].error;
}

// https without a port goes to 443 and ":8080" to 8080, where this machine
// lets the test bind them (another run may hold them, or the user may not).
TEST_F(AccountingRun, SecurePortsFollowTheURL) {
  const std::string certs = MakeCerts();
  struct Case {
    const char* authority;
    int port;
  } cases[] = {{"127.0.0.1", 443}, {"127.0.0.1:8080", 8080}};
  int tried = 0;
  for (auto& c : cases) {
    UploadServer server(root_.path() + "/port" + std::to_string(c.port), 200, "",
                        certs + "/good.pem " + certs + "/good.key", c.port);
    if (server.port() != c.port) continue;
    ++tried;
    const auto url = accounting::SplitUploadUrl(platform::FromUtf8(std::string("https://") + c.authority + "/a"));
    EXPECT_EQ(url.port, c.port);
    // The file is given by its Windows path below the root.
    std::filesystem::create_directories(*platform::MapWindowsPath(u"C:\\"));
    std::ofstream(*platform::MapWindowsPath(u"C:\\payload.bin")) << "payload";
    auto r = accounting::UploadFileTo(url, "C:\\payload.bin");
    EXPECT_TRUE(r.sent) << c.authority << ": " << r.reason;
    EXPECT_EQ(server.Requests().size(), 1u) << c.authority;
  }
  if (!tried) GTEST_SKIP() << "neither 443 nor 8080 could be bound here";
}

}  // namespace
