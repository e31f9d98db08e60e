// The job record, the upload URL and the multipart frame of an upload,
// against an independent writer of their tables (data/job_record.py), and
// the record as xmllint reads it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "accounting/job_record.h"
#include "accounting_fixture.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "test_root.h"
#include "win32/files.h"
#include "win32/system.h"
#include "win32/winsock.h"

namespace {

using accttest::Shell;

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (unsigned char b : bytes) s.push_back(digits[b >> 4]), s.push_back(digits[b & 15]);
  return s;
}

std::string Python(const std::string& arguments) {
  std::string out = Shell("python3 " + tovtest::DataFile("job_record.py") + " " + arguments);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}
std::string JsonText(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

// What the record reads of this process and machine, for the expected bytes.
std::string MachineFields() {
  char16_t user[129] = {}, computer[129] = {};
  DWORD n = 128;
  GetUserNameW(user, &n);
  n = 128;
  GetComputerNameW(computer, &n);
  std::string fields = "\"user_name\":" + JsonText(platform::ToUtf8(user)) +
                       ",\"computer\":" + JsonText(platform::ToUtf8(computer));
  char name[64] = {};
  DWORD size = sizeof name;
  GetComputerNameA(name, &size);
  if (hostent* h = gethostbyname(name); h && h->h_addrtype == AF_INET && h->h_addr_list[0]) {
    auto* a = reinterpret_cast<unsigned char*>(h->h_addr_list[0]);
    fields += ",\"ClientIPAddress\":\"" + std::to_string(a[0]) + "." + std::to_string(a[1]) + "." +
              std::to_string(a[2]) + "." + std::to_string(a[3]) + "\"";
  }
  return fields;
}

class JobRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char16_t* v : {u"USERDNSDOMAIN", u"USERDOMAIN", u"NWUSERNAME", u"LocalPrinterName"})
      SetEnvironmentVariableW(v, nullptr);
  }
  void TearDown() override { SetUp(); }
  tovtest::TempRoot root_;
  SYSTEMTIME time_{2026, 3, 0, 4, 7, 5, 9, 45};  // 7:05:09.45 3-4-2026
};

TEST_F(JobRecord, ElementsInOrderEscapedAsTheIndependentWriterWritesThem) {
  SetEnvironmentVariableW(u"USERDOMAIN", u"OFFICE");
  accounting::JobRecordFields f;
  f.documentName = u"Q3 & <\"draft\">";
  f.userId = u"ann";
  f.fileArgument = u"5120.bytes";
  f.serverPrinterName = u"\\\\srv\\Office";
  f.jobId = 17, f.pages = 7, f.copies = 2, f.duplex = 1, f.pagesPerSheet = 4;
  const std::string record = accounting::BuildJobRecord(f, time_);
  const std::string expected = Python(
      "record '{" + MachineFields() +
      R"(,"doc":"Q3 & <\"draft\">","user_id":"ann","server":"\\\\srv\\Office","USERDOMAIN":"OFFICE",)"
      R"("job":17,"pages":7,"copies":2,"duplex":1,"pps":4,"time":[7,5,9,45,3,4,2026],"file_size":"5120.bytes"}')");
  EXPECT_EQ(Hex(record), expected) << record;
  EXPECT_NE(record.find("<Date>7:5:9.45 3-4-2026</Date>\n"), std::string::npos);

  // xmllint reads it as well-formed and gives the document name back.
  const std::string path = root_.path() + "/record.xml";
  std::ofstream(path, std::ios::binary) << record;
  EXPECT_EQ(Shell("xmllint --noout '" + path + "' 2>&1"), "");
  std::string doc = Shell("xmllint --xpath 'string(/jxomniraprint/DocName)' '" + path + "' 2>&1");
  while (!doc.empty() && doc.back() == '\n') doc.pop_back();
  EXPECT_EQ(doc, "Q3 & <\"draft\">");
}

// Names an application made up may hold characters XML cannot: the record
// stays well-formed and says where one was.
TEST_F(JobRecord, CharactersXmlCannotHoldBecomeTheReplacementCharacter) {
  const std::u16string lone = std::u16string(u"a") + char16_t(0xD800) + u"b";
  const std::u16string pair = u"\U0001F600";
  struct Case {
    std::u16string name;
    std::string read;  // what xmllint gives back (UTF-8)
  } cases[] = {
      {u"a\u0001b", "a\xEF\xBF\xBD" "b"},
      {u"x\uFFFEy\uFFFF", "x\xEF\xBF\xBDy\xEF\xBF\xBD"},
      {lone, "a\xEF\xBF\xBD" "b"},
      {std::u16string(1, char16_t(0xDC00)), "\xEF\xBF\xBD"},
      {pair, "\xF0\x9F\x98\x80"},
      {u"tab\tkept\u001Fgone", "tab\tkept\xEF\xBF\xBDgone"},
      {u"\u00e9 & <\u0008>", "\xC3\xA9 & <\xEF\xBF\xBD>"},
  };
  const std::string path = root_.path() + "/odd.xml";
  for (auto& c : cases) {
    accounting::JobRecordFields f;
    f.documentName = c.name.c_str();
    f.userId = c.name.c_str();
    const std::string record = accounting::BuildJobRecord(f, time_);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << record;
    EXPECT_EQ(Shell("xmllint --noout '" + path + "' 2>&1"), "") << c.read;
    std::string doc = Shell("xmllint --xpath 'string(/jxomniraprint/UserId)' '" + path + "' 2>&1");
    if (!doc.empty() && doc.back() == '\n') doc.pop_back();
    EXPECT_EQ(doc, c.read);
  }
}

TEST_F(JobRecord, FileSizeFromTheFileArgument) {
  // A job file of 1234 bytes in the user's temporary folder.
  char16_t folder[512] = {};
  GetTempPathW(512, folder);
  const std::u16string file = std::u16string(folder) + u"job.prn";
  HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  const std::string bytes(1234, 'x');
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr));
  CloseHandle(h);
  struct Case {
    std::u16string argument;
    bool absent;
    const char* element;
  } cases[] = {
      {u"-1.bytes", false, nullptr},
      {u"5120.bytes", false, "<FileSize>5120.bytes</FileSize>"},
      {u"C:\\no\\such\\file.prn", false, nullptr},
      {file, false, "<FileSize>1234</FileSize>"},
      {u"", true, nullptr},
  };
  for (auto& c : cases) {
    accounting::JobRecordFields f;
    f.fileArgument = c.absent ? nullptr : c.argument.c_str();
    const std::string record = accounting::BuildJobRecord(f, time_);
    if (c.element)
      EXPECT_NE(record.find(c.element), std::string::npos) << record;
    else
      EXPECT_EQ(record.find("<FileSize>"), std::string::npos) << record;
    EXPECT_NE(record.find("<DocName></DocName>\n"), std::string::npos) << "absent texts give empty elements";
  }
}

TEST_F(JobRecord, UploadUrlsSplitWithTheJobsValuesEncoded) {
  SetEnvironmentVariableA("JOBID", "42");
  SetEnvironmentVariableW(u"DOCNAME", u"a/b c&d?\u00e9");
  SetEnvironmentVariableA("TOVPLAIN", "x/y");
  struct Case {
    std::u16string url;
    std::string host, path;
    int port;
    bool secure;
  } cases[] = {
      {u"https://acct.example/post", "acct.example", "post", 443, true},
      {u"https://acct.example:8080/post", "acct.example", "post", 8080, true},
      {u"http://127.0.0.1/up/x", "127.0.0.1", "up/x", 0, false},
      {u"HTTPS://h/p", "h", "p", 0, false},  // the scheme is compared as written
      {u"http://h:81/j/%JOBID%/%DOCNAME%", "h", "j/42/a%2Fb%20c%26d%3F%C3%A9", 81, false},
      {u"http://h/%TOVPLAIN%/%NOSUCH%", "h", "x/y/%NOSUCH%", 0, false},
      {u"http://h", "", "", 0, false},
      {u"h/p", "", "", 0, false},
  };
  for (auto& c : cases) {
    accounting::UploadUrl u = accounting::SplitUploadUrl(c.url);
    EXPECT_EQ(u.host, c.host) << platform::ToUtf8(c.url);
    EXPECT_EQ(u.path, c.path) << platform::ToUtf8(c.url);
    EXPECT_EQ(u.port, c.port) << platform::ToUtf8(c.url);
    EXPECT_EQ(u.secure, c.secure) << platform::ToUtf8(c.url);
  }
  SetEnvironmentVariableA("JOBID", nullptr);
  SetEnvironmentVariableA("DOCNAME", nullptr);
  SetEnvironmentVariableA("TOVPLAIN", nullptr);
}

TEST(Multipart, FrameMatchesTheIndependentWriter) {
  EXPECT_EQ(accounting::UploadBoundary(0x1F), "jxm1Fdata");
  EXPECT_EQ(accounting::MultipartHeader("jxm1Fdata"), "Content-Type: multipart/form-data; boundary=jxm1Fdata\r\n");
  auto frame = accounting::BuildMultipartFrame("jxm1Fdata", "C:\\Users\\ann\\Temp\\JXU3A.tmp", 5120);
  EXPECT_EQ(Hex(frame.before) + "\n" + Hex(frame.after),
            Python("frame jxm1Fdata 'C:\\Users\\ann\\Temp\\JXU3A.tmp' 5120"));
  EXPECT_EQ(frame.before.find("Users"), std::string::npos) << "the local path stays on this computer";
  EXPECT_EQ(accounting::BaseName("plain.tmp"), "plain.tmp");
  // A name that did not come from the file system keeps to its parameter.
  frame = accounting::BuildMultipartFrame("b", "C:\\in\\a\"b\r\nX: y.xml", 1);
  EXPECT_EQ(frame.before,
            "\r\n--b\r\nContent-Disposition: form-data; name=\"fname\"\r\n\r\na%22b%0D%0AX: y.xml"
            "\r\n--b\r\nContent-Disposition: form-data; name=\"fsize\"\r\n\r\n1"
            "\r\n--b\r\nContent-Disposition: form-data; name=\"a%22b%0D%0AX: y.xml\"; filename=\"a%22b%0D%0AX: y.xml\""
            "\r\nContent-Type: application/octet-stream\r\nContent-Length: 1\r\n\r\n");
}

}  // namespace
