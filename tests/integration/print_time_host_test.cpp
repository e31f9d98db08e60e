// The print-time prompts as a person meets them through tovhost: the PIN the
// scripted user types reaches the device's job-storage lines, and a refused
// prompt ends the document with one line and a non-zero exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "job_reader.h"
#include "platform/spooler_admin.h"
#include "test_root.h"
#include "win32/crypto.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PrintTimeHost, APinJobAsksForItsPinAndARefusedPromptEndsTheDocument) {
  tovtest::TempRoot root;
  const std::string host = tovtest::HostCommand(root.path());
  ASSERT_EQ(tovtest::RunShell(host + "driver install --from '" + std::string(TOV_PACKAGE_DIR) + "' >/dev/null"), 0);
  ASSERT_EQ(tovtest::RunShell(host + "printer add Office --port FILE: >/dev/null"), 0);
  const std::string pinJob = "--test-page --set JobStorage=1 --set JobRetentionModeChoice=2 --set PinRequired=1";
  const std::string script = root.path() + "/pin.ui", err = root.path() + "/stderr.txt";

  std::ofstream(script) << "dialog id=1073 : type 1049 \"1234\"; click IDOK\n";
  ASSERT_EQ(tovtest::RunShell(host + "print Office " + pinJob + " --ui-script '" + script + "' >/dev/null 2>'" + err +
                              "'"),
            0)
      << ReadText(err);
  const std::string job = tovtest::PortJob(root.path(), "FILE_");
  EXPECT_NE(job.find("@PJL SET HOLDTYPE=PRIVATE\n@PJL SET HOLDKEY=\"1234\"\n"), std::string::npos)
      << job.substr(0, 600);

  std::ofstream(script) << "dialog id=1073 : type 1049 \"12\"; click IDCANCEL\n";
  EXPECT_EQ(tovtest::RunShell(host + "print Office " + pinJob + " --ui-script '" + script + "' >/dev/null 2>'" + err +
                              "'"),
            1);
  const std::string reason = ReadText(err);
  EXPECT_EQ(reason.rfind("print: the job did not start: it was cancelled at its set-up", 0), 0u) << reason;
  EXPECT_EQ(std::count(reason.begin(), reason.end(), '\n'), 1);
}

// A person keeps a job on the device's disk with a PIN: the Job Storage page
// of the 4600's preferences offers the modes its hard disk allows, the
// settings go to a DEVMODE file, and the job printed with that file carries
// the stored job and its PIN in its job-storage lines.
TEST(PrintTimeHost, AStoredJobWithItsPinChosenOnThePageReachesTheDevice) {
  tovtest::TempRoot root;
  const std::string host = tovtest::HostCommand(root.path());
  ASSERT_EQ(tovtest::RunShell(host + "driver install --from '" + std::string(TOV_PACKAGE_DIR) + "' >/dev/null"), 0);
  ASSERT_EQ(tovtest::RunShell(host + "printer add Office --driver 'TOV Office 4600 Color' --port FILE: "
                              "--print-processor tovproc >/dev/null"),
            0);
  const std::string script = root.path() + "/sheet.ui", devmode = root.path() + "/stored.dm",
                    err = root.path() + "/stderr.txt";
  std::ofstream(script) << "sheet : page \"Job Storage\"; click 323; select 2006 \"PIN to Print\"; "
                           "type 336 \"1234\"; click IDOK\n";
  ASSERT_EQ(tovtest::RunShell(host + "properties --dump Office --ui-script '" + script + "' --devmode-out '" + devmode +
                              "' >/dev/null 2>'" + err + "'"),
            0)
      << ReadText(err);
  ASSERT_EQ(tovtest::RunShell(host + "print Office --test-page --emf --devmode '" + devmode + "' >/dev/null 2>'" +
                              err + "'"),
            0)
      << ReadText(err);
  const std::string job = tovtest::PortJob(root.path(), "FILE_");
  const size_t at = job.find("@PJL SET HOLD=STORE\n@PJL SET HOLDTYPE=PRIVATE\n@PJL SET HOLDKEY=\"1234\"\n"
                             "@PJL SET USERNAME=\"TOVUSER\"\n@PJL SET JOBNAME=\"Test page");
  EXPECT_NE(at, std::string::npos) << job.substr(0, 1200);
}

// A protected job and an accounting code asked for at print time: the job
// the spooler holds carries "/j=", the Base64 of the machine-protected
// password, a blank and "/uac=5:12345"; `job show` names both items by their
// lengths only.
TEST(PrintTimeHost, APasswordAndAnAccessCodeReachTheSpooledJobAsTwoItems) {
  tovtest::TempRoot root;
  const std::string host = tovtest::HostCommand(root.path());
  ASSERT_EQ(tovtest::RunShell(host + "driver install --from '" + std::string(TOV_PACKAGE_DIR) + "' >/dev/null"), 0);
  ASSERT_EQ(tovtest::RunShell(host + "printer add Office --port FILE: >/dev/null"), 0);
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office"), &printer, &all));
  const std::u16string providers = u"os_GwgcxtfaGvetlrgt_q2={unicode,4,32}";
  ASSERT_EQ(SetPrinterDataExW(printer, u"PrinterDriverData\\JCTData", u"SecurePrintKeyProviders", REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<char16_t*>(providers.c_str())),
                              DWORD((providers.size() + 1) * 2)),
            DWORD(ERROR_SUCCESS));
  const std::string script = root.path() + "/prompts.ui", err = root.path() + "/stderr.txt",
                    shown = root.path() + "/job.txt";
  std::ofstream(script) << "dialog id=2014 : type 2000 \"s3cret/pw\"; type 2001 \"s3cret/pw\"; click IDOK\n"
                           "dialog id=1076 : type 2052 \"12345\"; click IDOK\n";
  // The spooler keeps the job until it is run, so its parameters are read
  // before the render plug-in takes its items out.
  ASSERT_EQ(tovtest::RunShell("TOV_SPOOLER=manual " + host +
                              "print Office --test-page --emf --set JobRetentionModeChoice=2 "
                              "--set SecurePrintingActive=1 --set SecurePrinting=3 --set KeyProviderKind=0 "
                              "--set 'Section7Values[0]=1' --set 'Section7Values[1]=1' --ui-script '" +
                              script + "' >/dev/null 2>'" + err + "'"),
            0)
      << ReadText(err);
  DWORD needed = 0, count = 0;
  EnumJobsW(printer, 0, 16, 2, nullptr, 0, &needed, &count);
  std::vector<BYTE> jobs(needed ? needed : 1);
  ASSERT_TRUE(EnumJobsW(printer, 0, 16, 2, jobs.data(), needed, &needed, &count));
  ASSERT_EQ(count, 1u);
  const auto* job = reinterpret_cast<const JOB_INFO_2W*>(jobs.data());
  ASSERT_NE(job->pParameters, nullptr);
  const std::u16string wide = job->pParameters;
  const std::string parameters(wide.begin(), wide.end());
  const size_t blank = parameters.find(' ');
  ASSERT_EQ(parameters.rfind("/j=", 0), 0u) << parameters;
  ASSERT_NE(blank, std::string::npos) << parameters;
  EXPECT_EQ(parameters.substr(blank), " /uac=5:12345");
  const std::string base64 = parameters.substr(3, blank - 3);
  EXPECT_EQ(base64.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
            std::string::npos);

  // Base64 read by openssl; the blob opened with the machine's protection
  // and the package's entropy is the password's UTF-16LE.
  const std::string text = root.path() + "/key.b64", blobFile = root.path() + "/key.bin";
  std::ofstream(text) << base64 << "\n";
  ASSERT_EQ(tovtest::RunShell("openssl base64 -d -A -in '" + text + "' -out '" + blobFile + "'"), 0);
  std::string blob = tovtest::ReadFileBytes(blobFile);
  ASSERT_FALSE(blob.empty());
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Morvane-Tessaly\\JX Print Settings\\SecurePrint", 0,
                          KEY_QUERY_VALUE, &key),
            LONG(ERROR_SUCCESS));
  char16_t value[16] = {};
  DWORD type = 0, size = sizeof(value) - 2;
  ASSERT_EQ(RegQueryValueExW(key, u"ProtectionEntropy", nullptr, &type, reinterpret_cast<BYTE*>(value), &size),
            LONG(ERROR_SUCCESS));
  RegCloseKey(key);
  std::string entropyText(value, value + size / 2);
  while (!entropyText.empty() && entropyText.back() == 0) entropyText.pop_back();
  DATA_BLOB in{DWORD(blob.size()), reinterpret_cast<BYTE*>(blob.data())};
  DATA_BLOB entropy{DWORD(entropyText.size()), reinterpret_cast<BYTE*>(entropyText.data())};
  DATA_BLOB out{};
  ASSERT_TRUE(CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr,
                                 CRYPTPROTECT_UI_FORBIDDEN | CRYPTPROTECT_LOCAL_MACHINE, &out));
  const std::string opened(reinterpret_cast<const char*>(out.pbData), out.cbData);
  LocalFree(out.pbData);
  EXPECT_EQ(opened, std::string("s\0003\000c\000r\000e\000t\000/\000p\000w\000", 18));

  ASSERT_EQ(tovtest::RunShell(host + "job show Office " + std::to_string(job->JobId) + " >'" + shown + "' 2>&1"), 0);
  const std::string listing = ReadText(shown);
  EXPECT_NE(listing.find("parameter\t/j=\t" + std::to_string(base64.size()) + " characters\nparameter\t/uac=\t7 "
                         "characters\n"),
            std::string::npos)
      << listing;
  EXPECT_EQ(listing.find("12345"), std::string::npos) << listing;
  EXPECT_EQ(listing.find(base64), std::string::npos) << listing;

  // Despooled, the job reaches the device; neither secret is in its bytes.
  ASSERT_EQ(tovtest::RunShell(host + "spooler run --until-idle >/dev/null 2>'" + err + "'"), 0) << ReadText(err);
  const std::string device = tovtest::PortJob(root.path(), "FILE_");
  std::string why;
  const auto parts = tovtest::SplitJob(device, &why);
  ASSERT_TRUE(parts) << why << "\n" << device.substr(0, 600);
  EXPECT_NE(parts->header.find("@PJL SET HOLDTYPE=PRIVATE\n"), std::string::npos) << parts->header;
  for (const std::string& secret : {std::string("uac="), std::string("5:12345"), std::string("s3cret"), base64})
    EXPECT_EQ(device.find(secret), std::string::npos) << secret;
  ClosePrinter(printer);
}

// A managed queue whose job intents go to a delivery address: the package
// carries the job-ticket converter, the configuration module and the
// ticket's configuration, so every job is converted at its start. A PIN job
// printed there reaches the device with the PIN the user typed, and the
// device gets no ticket path in its PJL.
TEST(PrintTimeHost, APinJobOnAQueueWithADeliveryAddressReachesTheDeviceWithItsPin) {
  tovtest::TempRoot root;
  const std::string host = tovtest::HostCommand(root.path());
  ASSERT_EQ(tovtest::RunShell(host + "driver install --from '" + std::string(TOV_PACKAGE_DIR) + "' >/dev/null"), 0);
  // The installed driver, with the three files of managed delivery added.
  platform::DriverPackage package;
  package.dataFile = u"tov.gpd";
  {
    DWORD needed = 0, count = 0;
    EnumPrinterDriversW(nullptr, nullptr, 6, nullptr, 0, &needed, &count);
    std::vector<BYTE> drivers(needed ? needed : 1);
    ASSERT_TRUE(EnumPrinterDriversW(nullptr, nullptr, 6, drivers.data(), needed, &needed, &count));
    const auto* all = reinterpret_cast<const DRIVER_INFO_6W*>(drivers.data());
    const DRIVER_INFO_6W* ours = nullptr;
    for (DWORD i = 0; i < count; ++i)
      if (std::u16string(all[i].pName) == package.name) ours = &all[i];
    ASSERT_NE(ours, nullptr);
    for (const char16_t* p = ours->pDependentFiles; p && *p; p += std::char_traits<char16_t>::length(p) + 1) {
      std::u16string file = p;
      const size_t slash = file.find_last_of(u"\\/");
      package.dependentFiles.push_back(slash == std::u16string::npos ? file : file.substr(slash + 1));
    }
  }
  const std::string configuration = root.path() + "/ticket.cfg";
  std::ofstream(configuration) << "[Ticket]\nVersion=1\n";
  package.dependentFiles.insert(package.dependentFiles.end(), {u"tovsib26.dll", u"tovsib02.dll", u"ticket.cfg"});
  package.sourceFiles = {configuration};
  ASSERT_EQ(platform::InstallDriverPackage(package), DWORD(ERROR_SUCCESS));
  ASSERT_EQ(tovtest::RunShell(host + "printer add Office --port FILE: >/dev/null"), 0);
  {
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office"), &printer, &all));
    const std::u16string url = u"http://127.0.0.1/intents";
    ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"mplJobIntentDeliveryURL"), REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<char16_t*>(url.c_str())),
                              DWORD((url.size() + 1) * 2)),
              DWORD(ERROR_SUCCESS));
    ClosePrinter(printer);
  }
  const std::string script = root.path() + "/pin.ui", err = root.path() + "/stderr.txt",
                    record = root.path() + "/converted.txt";
  std::ofstream(script) << "dialog id=1073 : type 1049 \"1234\"; click IDOK\n";
  ASSERT_EQ(tovtest::RunShell("TOVSIB26_RECORD_FILE='" + record + "' " + host +
                              "print Office --test-page --set JobStorage=1 --set JobRetentionModeChoice=2 "
                              "--set PinRequired=1 --ui-script '" + script + "' >/dev/null 2>'" + err + "'"),
            0)
      << ReadText(err);
  const std::string converted = ReadText(record);
  EXPECT_FALSE(converted.empty()) << "the job's ticket was not converted";
  // While the converter works the queue says so, for the hub's prompts to
  // hold back.
  EXPECT_NE(converted.find("\tConvertTicketAPI=1\t"), std::string::npos) << converted;
  std::string why;
  const auto parts = tovtest::SplitJob(tovtest::PortJob(root.path(), "FILE_"), &why);
  ASSERT_TRUE(parts) << why;
  const std::vector<std::string> lines = tovtest::PjlLines(parts->header, "@PJL SET HOLD");
  EXPECT_EQ(lines, (std::vector<std::string>{"@PJL SET HOLD=ON", "@PJL SET HOLDTYPE=PRIVATE",
                                             "@PJL SET HOLDKEY=\"1234\""}))
      << parts->header;
  EXPECT_EQ(parts->header.find("PT_"), std::string::npos) << parts->header;
}

}  // namespace
