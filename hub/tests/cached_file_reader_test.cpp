// Fetching lists and policy documents: downloads from a real web server on
// 127.0.0.1 (http and https with a throw-away authority), whole-file reads,
// and the session cache of local copies on the platform's virtual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "hub/cached_file_reader.h"
#include "http_test_server.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "test_root.h"
#include "web_server_fixture.h"
#include "win32/files.h"
#include "win32/registry.h"
#include "win32/system.h"

namespace cached_file_reader_test {

using policytest::WebServer;

std::string Linux(const std::u16string& windowsPath) { return platform::MapWindowsPath(windowsPath).value_or(""); }

void WriteWindowsFile(const std::u16string& windowsPath, const std::string& bytes) {
  std::string path = Linux(windowsPath);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

bool WindowsFileExists(const std::u16string& windowsPath) {
  return GetFileAttributesW(windowsPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class Download : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(policytest::TestAuthorities().ok) << "openssl could not make the test certificates";
    ASSERT_TRUE(server_.ok()) << "python3 web server did not start";
    policytest::TrustRoots(root_.path(), policytest::TestAuthorities().trustedCa);
  }
  tovtest::TempRoot root_;
  WebServer server_;
};

TEST_F(Download, SendsTheQueryAndTheAgentAndKeepsTheStatus) {
  server_.Put("policy.xml", "<Policy><Color>false</Color></Policy>");
  std::string text;
  DWORD status = 0;
  ASSERT_TRUE(QPrint::DownloadToString(text, server_.Url("http", "/policy.xml?userName=ann&mpdVersion=1.2.3.4"),
                                       &status, 5000));
  EXPECT_EQ(status, 200u);
  EXPECT_EQ(text, "<Policy><Color>false</Color></Policy>");
  ASSERT_EQ(server_.Log().size(), 1u);
  EXPECT_EQ(server_.Log()[0], "http GET /policy.xml?userName=ann&mpdVersion=1.2.3.4 HTTP/1.1\tJX Quessa Printing");
}

// A document larger than any policy or list is refused whole, and nothing
// of it stays on disk; one at the bound is taken.
TEST_F(Download, AnAnswerLargerThanTheBoundIsRefused) {
  server_.Put("big.xml", std::string(size_t(QPrint::kMaxDownloadBytes) + 1, 'A'));
  server_.Put("fits.xml", std::string(size_t(QPrint::kMaxDownloadBytes), 'B'));
  std::string text;
  DWORD status = 7;
  EXPECT_FALSE(QPrint::DownloadToString(text, server_.Url("http", "/big.xml"), &status, 5000));
  EXPECT_TRUE(text.empty());
  EXPECT_TRUE(QPrint::DownloadToString(text, server_.Url("http", "/fits.xml"), &status, 5000));
  EXPECT_EQ(text.size(), size_t(QPrint::kMaxDownloadBytes));
}

TEST_F(Download, AnswersThatAreNotSuccess) {
  const std::string closed = std::to_string(httptest::ClosedPort());
  const std::string dead = "http://127.0.0.1:" + closed + "/x.xml";
  struct Case {
    const char* what;
    std::u16string url;
    DWORD timeoutMs;
    DWORD status;  // 7 = left untouched
  } cases[] = {
      {"404", server_.Url("http", "/status/404"), 5000, 404},
      {"403", server_.Url("http", "/status/403"), 5000, 403},
      {"500", server_.Url("http", "/status/500"), 5000, 500},
      {"a missing file", server_.Url("http", "/nothing.xml"), 5000, 404},
      {"no answer within the time-out", server_.Url("http", "/slow"), 300, 7},
      {"nobody listening", std::u16string(dead.begin(), dead.end()), 2000, 7},
  };
  for (const Case& c : cases) {
    std::string text;
    DWORD status = 7;
    EXPECT_FALSE(QPrint::DownloadToString(text, c.url, &status, c.timeoutMs)) << c.what;
    EXPECT_EQ(status, c.status) << c.what;
    EXPECT_TRUE(text.empty()) << c.what;
  }
}

TEST_F(Download, HttpsChecksTheWholeChainAndRefusesADowngrade) {
  server_.Put("list.xml", "<list/>");
  std::string text;
  DWORD status = 0;
  ASSERT_TRUE(QPrint::DownloadToString(text, server_.Url("https", "/list.xml"), &status, 5000));
  EXPECT_EQ(text, "<list/>");
  EXPECT_EQ(server_.Log().back(), "https GET /list.xml HTTP/1.1\tJX Quessa Printing");

  // A redirect from https to http is not followed: the http address is never asked.
  text.clear();
  status = 7;
  EXPECT_FALSE(QPrint::DownloadToString(text, server_.Url("https", "/to-http/list.xml"), &status, 5000));
  for (const std::string& line : server_.Log()) EXPECT_NE(line.rfind("http GET /list.xml", 0), 0u) << line;

  // A certificate of an authority the machine does not trust fails before any request.
  policytest::TrustRoots(root_.path(), policytest::TestAuthorities().otherCa);
  size_t before = server_.Log().size();
  text.clear();
  status = 7;
  EXPECT_FALSE(QPrint::DownloadToString(text, server_.Url("https", "/list.xml"), &status, 5000));
  EXPECT_EQ(status, 7u);
  EXPECT_EQ(server_.Log().size(), before);
}

// An http address the server moved to https is followed there, with the
// certificate checked as for any https address.
TEST_F(Download, AnHttpAddressMovedToHttpsIsFetchedOverHttps) {
  server_.Put("list.xml", "<list/>");
  std::string text;
  DWORD status = 0;
  ASSERT_TRUE(QPrint::DownloadToString(text, server_.Url("http", "/to-https/list.xml"), &status, 5000));
  EXPECT_EQ(status, 200u);
  EXPECT_EQ(text, "<list/>");
  ASSERT_EQ(server_.Log().size(), 2u);
  EXPECT_EQ(server_.Log()[0], "http GET /to-https/list.xml HTTP/1.1\tJX Quessa Printing");
  EXPECT_EQ(server_.Log()[1], "https GET /list.xml HTTP/1.1\tJX Quessa Printing");

  policytest::TrustRoots(root_.path(), policytest::TestAuthorities().otherCa);
  text.clear();
  EXPECT_FALSE(QPrint::DownloadToString(text, server_.Url("http", "/to-https/list.xml"), &status, 5000));
  EXPECT_TRUE(text.empty());
}

// The time-out bounds the whole download, not only each wait: a server that
// sends a byte now and then ends the download at the time-out, while a slow
// answer that ends within it is taken whole.
TEST_F(Download, ATricklingAnswerEndsAtTheTimeOut) {
  struct Case {
    const char* what;
    const char* path;  // COUNT bytes, one each GAP ms
    DWORD timeoutMs;
    bool ok;
  } cases[] = {
      {"3 bytes over 0.3 s within 5 s", "/trickle/3/100", 5000, true},
      {"40 bytes over 8 s within 1 s", "/trickle/40/200", 1000, false},
  };
  for (const Case& c : cases) {
    std::string text;
    DWORD status = 7;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(QPrint::DownloadToString(text, server_.Url("http", c.path), &status, c.timeoutMs), c.ok) << c.what;
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (c.ok) {
      EXPECT_EQ(text, "xxx") << c.what;
      EXPECT_EQ(status, 200u) << c.what;
    } else {
      EXPECT_TRUE(text.empty()) << c.what;
      // Well before the 8 s the whole answer would take.
      EXPECT_LT(took.count(), 6000) << c.what;
    }
  }
}

TEST_F(Download, TheTextEndsAtItsFirstNul) {
  struct Case {
    const char* what;
    std::string body;
    std::string text;
  } cases[] = {
      {"NUL in the first chunk", std::string("<a>1</a>\0<b>2</b>", 17), "<a>1</a>"},
      // The NUL sits in the second 32,767-byte chunk; the third chunk is not joined on.
      {"NUL in a later chunk", std::string(40000, 'x') + std::string("\0", 1) + std::string(40000, 'y'),
       std::string(40000, 'x')},
      {"no NUL across chunks", std::string(70000, 'z'), std::string(70000, 'z')},
  };
  for (const Case& c : cases) {
    server_.Put("nul.xml", c.body);
    std::string text;
    DWORD status = 0;
    ASSERT_TRUE(QPrint::DownloadToString(text, server_.Url("http", "/nul.xml"), &status, 5000)) << c.what;
    EXPECT_EQ(text, c.text) << c.what;
  }
}

TEST_F(Download, AFailedDownloadLeavesNoFile) {
  const std::u16string target = u"C:\\Data\\list.xml";
  WriteWindowsFile(target, "old");
  DWORD status = 0;
  EXPECT_FALSE(QPrint::DownloadToFile(server_.Url("http", "/status/404"), target, &status, 5000));
  EXPECT_FALSE(WindowsFileExists(target));
  server_.Put("l.xml", "<l/>");
  EXPECT_TRUE(QPrint::DownloadToFile(server_.Url("http", "/l.xml"), target, &status, 5000));
  std::string text;
  ASSERT_TRUE(QPrint::ReadFileText(target, text));
  EXPECT_EQ(text, "<l/>");
}

TEST(ReadFileText, WholeFilesAndRefusedPaths) {
  tovtest::TempRoot root;
  WriteWindowsFile(u"C:\\Lists\\a.xml", "<a>\xe9</a>");
  WriteWindowsFile(u"C:\\Lists\\%s.xml", "<never/>");
  WriteWindowsFile(u"C:\\Lists\\empty.xml", "");
  struct Case {
    const char16_t* path;
    bool ok;
    const char* text;
  } cases[] = {
      {u"C:\\Lists\\a.xml", true, "<a>\xe9</a>"},
      {u"c:\\lists\\A.XML", true, "<a>\xe9</a>"},
      {u"C:\\Lists\\empty.xml", true, ""},
      {u"C:\\Lists\\%s.xml", false, ""},
      {u"C:\\Lists\\missing.xml", false, ""},
  };
  for (const Case& c : cases) {
    std::string text;
    EXPECT_EQ(QPrint::ReadFileText(c.path, text), c.ok);
    EXPECT_EQ(text, c.text);
  }
}

TEST(ShellOpen, OnlyWebAddressesAreOpened) {
  struct Case {
    const char16_t* text;
    bool opened;
  } cases[] = {
      {u"https://policy.example.test/info", true},
      {u"HTTP://policy/info.html", true},
      {u"\\\\server\\share\\setup.exe", false},
      {u"C:\\Windows\\System32\\calc.exe", false},
      {u"file:///C:/x.exe", false},
      {u"http:///no-host", false},
      {u"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(QPrint::IsWebUrl(c.text), c.opened) << (int)c.opened;
  EXPECT_FALSE(QPrint::ShellOpenAsync(u"\\\\server\\share\\setup.exe"));
}

// The cache of local copies, on the virtual clock.
class MplCache : public ::testing::Test {
 protected:
  void SetUp() override { platform::clock::UseVirtualTime(true); }
  void TearDown() override { platform::clock::UseVirtualTime(false); }
  tovtest::TempRoot root_;
};

TEST_F(MplCache, RefreshIntervalsAndTickWrap) {
  const std::u16string source = u"C:\\Lists\\fleet.xml";
  const char* v1 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><l>1</l>";
  const char* v2 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><l>2</l>";
  struct Case {
    const char* what;
    int refreshTime;  // -1: none stored
    uint64_t laterMs;
    bool cached;
  } cases[] = {
      {"30 minutes, default hour", -1, 30ull * 60000, true},
      {"61 minutes, default hour", -1, 61ull * 60000, false},
      {"5000 means five seconds: 4.999 s", 5000, 4999, true},
      {"5000 means five seconds: 5 s", 5000, 5000, false},
      {"999 means hours", 999, 998ull * 3600000, true},
      {"2 hours, 3 hours later", 2, 3ull * 3600000, false},
  };
  for (const Case& c : cases) {
    // Each case starts just after a wrap, so its own time never wraps.
    if (GetTickCount() >= 0x10000000u) platform::clock::AdvanceMs(0x100000000ull - GetTickCount() + 1000);
    QPrint::CachedFileReader reader;
    reader.ClearCache();
    ASSERT_NE(reader.key(), nullptr);
    if (c.refreshTime >= 0) reader.SetRefreshTime(source, DWORD(c.refreshTime));
    WriteWindowsFile(source, v1);
    std::string text;
    ASSERT_TRUE(reader.Read(source, text, nullptr, 15000)) << c.what;
    EXPECT_EQ(text, v1);
    WriteWindowsFile(source, v2);
    platform::clock::AdvanceMs(c.laterMs);
    text.clear();
    ASSERT_TRUE(reader.Read(source, text, nullptr, 15000)) << c.what;
    EXPECT_EQ(text, c.cached ? v1 : v2) << c.what;
  }

  // A tick count that wrapped after 49.7 days makes the copy stale at once.
  QPrint::CachedFileReader reader;
  reader.ClearCache();
  platform::clock::AdvanceMs(0x100000000ull - GetTickCount() - 10);  // 10 ms before the wrap
  WriteWindowsFile(source, v1);
  std::string text;
  ASSERT_TRUE(reader.Read(source, text, nullptr, 15000));
  WriteWindowsFile(source, v2);
  platform::clock::AdvanceMs(20);
  EXPECT_LT(GetTickCount(), 100u);
  text.clear();
  ASSERT_TRUE(reader.Read(source, text, nullptr, 15000));
  EXPECT_EQ(text, v2);
}

TEST_F(MplCache, CopiesAreVolatileTemporaryAndRemovable) {
  const std::u16string source = u"C:\\Lists\\a.xml";
  WriteWindowsFile(source, "<l>caf\xe9</l>");
  QPrint::CachedFileReader reader;
  reader.OpenCacheKey();
  std::string text;
  ASSERT_TRUE(reader.Read(source, text, nullptr, 15000));
  // An undeclared ANSI text is held as UTF-8 with a declaration.
  EXPECT_NE(text.find("caf\xc3\xa9"), std::string::npos);
  EXPECT_NE(text.find("UTF-8"), std::string::npos);

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, QPrint::kMplCacheKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  char16_t path[MAX_PATH] = {};
  DWORD size = sizeof path, type = 0;
  ASSERT_EQ(RegQueryValueExW(key, source.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(path), &size),
            ERROR_SUCCESS);
  std::u16string copy(path);
  EXPECT_NE(copy.find(u"JXM"), std::u16string::npos);
  DWORD tick = 0;
  size = sizeof tick;
  EXPECT_EQ(RegQueryValueExW(key, copy.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(&tick), &size),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_TRUE(WindowsFileExists(copy));

  // A copy whose file is gone is fetched again; a removed copy is gone with its values.
  reader.RemoveCachedCopy(source);
  EXPECT_FALSE(WindowsFileExists(copy));
  std::string again;
  EXPECT_FALSE(reader.GetCachedCopy(source, again));
}

}  // namespace cached_file_reader_test
