// Encrypted jobs: the job's bytes never reach the queue in the clear; the
// encryption module writes them encrypted under the job's key, and they
// decrypt back (with the openssl command line tool as the independent peer)
// to the whole clear job. The key leaves the job's parameters and never
// reaches the debug log.
#include "job_header_support.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "render/job/job_cycle.h"
#include "settings/secrets/secure_print_keys.h"

namespace encrypt_print_job_test {

namespace {

using namespace jobheadertest;

constexpr size_t kEnvelopeHeader = 25;  // "TOVSIB30", the mode, the IV

class EncryptPrint : public JobHeaderStack {
 protected:
  void SetUp() override {
    JobHeaderStack::SetUp();
    // The package's machine settings come with its installation.
    ASSERT_TRUE(tovtest::InstallPackageMachineSettings());
    // Debug output on, so the log can be checked for the key.
    std::ofstream(root.path() + "/debug-output.on").put('1');
  }

  void AnnouncePinProvider() {
    const std::u16string text = kPinProviderDescriptor;
    ASSERT_EQ(SetPrinterDataExW(printer, u"PrinterDriverData\\JCTData", u"SecurePrintKeyProviders", REG_SZ,
                                reinterpret_cast<LPBYTE>(const_cast<char16_t*>(text.c_str())),
                                static_cast<DWORD>((text.size() + 1) * 2)),
              static_cast<DWORD>(ERROR_SUCCESS));
  }

  static std::string Hex(const std::string& bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
    return out;
  }

  std::string Run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
      char buffer[4096];
      size_t n = 0;
      while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
      pclose(p);
    }
    return out;
  }

  // The clear job of an envelope sealed under `key`, opened by openssl.
  std::string Open(const std::string& envelope, const std::string& key) {
    if (envelope.size() < kEnvelopeHeader) return {};
    const std::string digest = Run("printf '%s' '" + key + "' | openssl dgst -sha256 -r").substr(0, 64);
    const std::string sealed = root.path() + "/sealed.bin", clear = root.path() + "/clear.bin";
    std::ofstream(sealed, std::ios::binary) << envelope.substr(kEnvelopeHeader);
    const std::string iv = Hex(envelope.substr(9, 16));
    if (std::system(("openssl enc -d -aes-256-cbc -K " + digest + " -iv " + iv + " -in " + sealed + " -out " + clear +
                     " 2>/dev/null")
                        .c_str()) != 0)
      return {};
    std::ifstream f(clear, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }

  std::string DebugLog() {
    std::ifstream f(platform::DebugLogPath(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }

  // No temporary capture of the job is left behind.
  int CaptureFilesLeft() {
    int n = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root.path()))
      if (entry.path().filename().string().rfind("JX_", 0) == 0) ++n;
    return n;
  }
};

bool IsWholeClearJob(const std::string& job) {
  return job.rfind(kUel + "@PJL \n", 0) == 0 && job.find("@PJL ENTER LANGUAGE=PCLXL\n") != std::string::npos &&
         job.size() > 9 && job.compare(job.size() - 9, 9, kUel) == 0;
}

TEST_F(EncryptPrint, AJobKeyFromTheParametersSealsTheJob) {
  AnnouncePinProvider();
  JobSettings job;
  job.edit = [](JXBlock& s) { s.SetU32(4184, 1); };  // encrypt PIN jobs
  std::optional<std::u16string> left;
  const std::string out = Print(
      job, {}, [&](DWORD id) { SetJobParameters(id, u"/d= MDDisplayed /j=Tr0ub4/p=r&3 /x=1"); },
      [&](DWORD id) { left = JobParameters(id); });
  ASSERT_GE(out.size(), kEnvelopeHeader);
  EXPECT_EQ(out.substr(0, 8), "TOVSIB30");
  EXPECT_EQ(out[8], 0);  // no encrypt-and-print mode
  EXPECT_EQ((out.size() - kEnvelopeHeader) % 16, 0u);
  EXPECT_EQ(out.find("@PJL"), std::string::npos) << "clear job bytes reached the queue";
  // A "/" belongs to the key (Base64 holds it): the key ends at the next blank.
  EXPECT_TRUE(IsWholeClearJob(Open(out, "Tr0ub4/p=r&3")));
  EXPECT_EQ(left, std::optional<std::u16string>(u"/d= MDDisplayed /x=1"));
  EXPECT_EQ(DebugLog().find("Tr0ub4"), std::string::npos);
  EXPECT_EQ(CaptureFilesLeft(), 0);
}

TEST_F(EncryptPrint, TheUsersStoredKeyGoesToTheModuleProtected) {
  AnnouncePinProvider();
  JXSecureKeyProvider provider(kSecureKeyPin, u"tovrender.dll");
  ASSERT_TRUE(provider.ParseDescriptor(kPinProviderDescriptor));
  ASSERT_TRUE(provider.StoreKey(u"24681357"));
  JobSettings job;
  job.edit = [](JXBlock& s) { s.SetU32(4184, 1); };
  const std::string out = Print(job, {});
  ASSERT_GE(out.size(), kEnvelopeHeader);
  EXPECT_EQ(out.substr(0, 8), "TOVSIB30");
  EXPECT_TRUE(IsWholeClearJob(Open(out, "24681357")));
  EXPECT_EQ(DebugLog().find("24681357"), std::string::npos);
}

// The administrator's minimum password length holds for the key the user
// stored before it was raised: a shorter one never seals a job.
TEST_F(EncryptPrint, AStoredKeyShorterThanTheAdministratorsMinimumIsNotUsed) {
  AnnouncePinProvider();
  JXSecureKeyProvider provider(kSecureKeyPin, u"tovrender.dll");
  ASSERT_TRUE(provider.ParseDescriptor(kPinProviderDescriptor));
  ASSERT_TRUE(provider.StoreKey(u"24681357"));
  const std::u16string minimum = u"10";
  ASSERT_EQ(SetPrinterDataExW(printer, u"DMCDriverData\\Printing\\OptItems", u"SEPPwdMinLength", REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<char16_t*>(minimum.c_str())),
                              static_cast<DWORD>((minimum.size() + 1) * 2)),
            static_cast<DWORD>(ERROR_SUCCESS));
  JobSettings job;
  job.edit = [](JXBlock& s) { s.SetU32(4184, 1); };
  expectJobEnds = false;
  const std::string out = Print(job, {});
  EXPECT_FALSE(jobEnded) << "a job that could not be sealed was reported as printed";
  EXPECT_EQ(out.find("@PJL"), std::string::npos) << "clear job bytes reached the queue";
  EXPECT_TRUE(Open(out, "24681357").empty()) << "the job was sealed under the short stored key";
  EXPECT_EQ(CaptureFilesLeft(), 0);
}

TEST_F(EncryptPrint, AnEncryptAndPrintModeSealsUnderAGeneratedKey) {
  struct Case {
    DWORD mode;
    char modeFlag;
  };
  for (const Case c : {Case{5, 1}, Case{2, 0}}) {
    SCOPED_TRACE(c.mode);
    JobSettings job;
    const DWORD mode = c.mode;
    job.edit = [mode](JXBlock& s) { s.SetU32(4188, mode); };
    const std::string out = Print(job, {});
    ASSERT_GE(out.size(), kEnvelopeHeader + 16);
    EXPECT_EQ(out.substr(0, 8), "TOVSIB30");
    EXPECT_EQ(out[8], c.modeFlag);
    EXPECT_EQ(out.find("@PJL"), std::string::npos);
    EXPECT_EQ(CaptureFilesLeft(), 0);
  }
}

TEST_F(EncryptPrint, AJobThatNeverEndsLeavesNoCopyOfItsBytes) {
  JobSettings job;
  job.edit = [](JXBlock& s) { s.SetU32(4188, 5); };
  platform::UnidrvDeviceOptions options;
  options.printerName = kQueue;
  options.devmode = Devmode(job);
  DWORD error = 0;
  auto device = platform::UnidrvDevice::Open(options, &error);
  ASSERT_TRUE(device) << error;
  ASSERT_TRUE(device->StartDoc(u"Report"));
  ASSERT_TRUE(device->StartPage());
  EXPECT_EQ(CaptureFilesLeft(), 1);
  device.reset();  // the application goes away in the middle of the job
  EXPECT_EQ(CaptureFilesLeft(), 0);
}

TEST(EncryptAndPrintKey, GeneratedKeysAreThirtyTwoLowerCaseHexDigits) {
  std::u16string previous;
  for (int i = 0; i < 4; ++i) {
    EncryptAndPrintJob job(7);
    job.GenerateKey();
    EXPECT_TRUE(job.keyGenerated());
    ASSERT_EQ(job.key().size(), 32u);
    for (char16_t c : job.key()) EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'));
    EXPECT_NE(job.key(), previous);
    previous = job.key();
  }
}

TEST(EncryptAndPrintKey, WithoutAKeyOrModuleNothingIsPrinted) {
  EncryptAndPrintJob job(7);
  EXPECT_FALSE(job.EncryptAndPrint(reinterpret_cast<HANDLE>(1), u"C:\\x", 0));
}

}  // namespace

}  // namespace encrypt_print_job_test
