// The usage report that ends every document: the usage-report server of the
// package receives the device's key, the application and the sheets of all
// copies of the job.
#include "job_header_support.h"

#include "platform/text.h"

namespace job_header_usage_test {

namespace {

using namespace jobheadertest;

class DocumentEndUsage : public JobHeaderStack {
 protected:
  static void RegisterServer() {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                              u"Software\\Classes\\CLSID\\{877A5D52-5F6F-4175-907D-A6AC4E8F1171}\\InprocServer32", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    const std::u16string v = u"tovusage.dll";
    RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), DWORD((v.size() + 1) * 2));
    RegCloseKey(k);
  }
  static std::u16string Calls() {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Morvane-Tessaly\\UsageReport", 0, KEY_READ, &k) !=
        ERROR_SUCCESS)
      return u"";
    char16_t buffer[2048] = {};
    DWORD size = sizeof(buffer) - 2, type = 0;
    RegQueryValueExW(k, u"Calls", nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
    RegCloseKey(k);
    return buffer;
  }
};

TEST_F(DocumentEndUsage, TheServerReceivesTheSheetsOfEveryCopy) {
  RegisterServer();
  const std::u16string model = u"TOV Card";
  ASSERT_EQ(SetPrinterDataW(printer, u"Model", REG_SZ, reinterpret_cast<LPBYTE>(const_cast<char16_t*>(model.c_str())),
                            static_cast<DWORD>((model.size() + 1) * 2)),
            static_cast<DWORD>(ERROR_SUCCESS));
  JobSettings job;
  job.copies = 3;
  Print(job, {});
  // The printing application is this process; two pages of three copies;
  // no serial number known: the placeholder.
  const std::u16string calls = Calls();
  const std::u16string head = u"7:0:9999999999#TOV Card|10:2:render_tests", tail = u"|11:1:6|9|8";
  EXPECT_EQ(calls.substr(0, head.size()), head) << platform::ToUtf8(calls);
  ASSERT_GE(calls.size(), tail.size());
  EXPECT_EQ(calls.substr(calls.size() - tail.size()), tail) << platform::ToUtf8(calls);
}

TEST_F(DocumentEndUsage, WithoutAServerTheDocumentEndsNormally) {
  const std::string out = Print(JobSettings{}, {});
  EXPECT_NE(out.find(kUel + "@PJL EOJ\n" + kUel), std::string::npos);
  EXPECT_EQ(Calls(), u"");
}

}  // namespace

}  // namespace job_header_usage_test
