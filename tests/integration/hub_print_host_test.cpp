// A print through the family's package with the hub hooked into its
// driver's calls, as a person meets it in tovhost: the start-of-document decision and
// the job start on a queue in dynamic mode, with the destination chooser and
// the launches recorded by the module's test seams.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "http_test_server.h"
#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "test_queue.h"
#include "test_root.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "zip_archive.h"

namespace {

namespace fs = std::filesystem;

// One root and one driver install for the suite; each test its own queue.
class HubPrintHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new tovtest::TempRoot;
    const std::string host = tovtest::HostCommand(root_->path());
    // The family's package with the hub hooked in.
    const std::string package = root_->path() + "/package";
    installed_ = tovtest::WriteHubPackage(package) &&
                 tovtest::RunShell(host + "driver install --from '" + package + "' >/dev/null 2>&1") == 0;
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(installed_) << "the package with the hub did not install";
    host_ = tovtest::HostCommand(root_->path());
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    queue_ = name.substr(0, 12);
    record_ = root_->path() + "/" + queue_ + "-record.txt";
    out_ = root_->path() + "/" + queue_ + "-print.txt";
    ASSERT_EQ(tovtest::RunShell(host_ + "printer add '" + queue_ + "' --port FILE: >/dev/null 2>&1"), 0);
    platform::SetCurrentUser(tovtest::kAdminUser);
    // The hub's printer-initialise handler makes a new queue static.
    HANDLE printer = Open();
    ASSERT_NE(printer, nullptr);
    DWORD staticMode = 0, type = 0, size = 0;
    EXPECT_EQ(GetPrinterDataW(printer, const_cast<LPWSTR>(u"StaticMode"), &type, reinterpret_cast<LPBYTE>(&staticMode),
                              4, &size),
              DWORD(ERROR_SUCCESS));
    EXPECT_EQ(staticMode, 1u);
    ClosePrinter(printer);
  }
  // The queue left in dynamic mode: the chooser decides its destination.
  void MakeDynamic() {
    HANDLE printer = Open();
    ASSERT_NE(printer, nullptr);
    DWORD staticMode = 0;
    ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"StaticMode"), REG_DWORD,
                              reinterpret_cast<LPBYTE>(&staticMode), 4),
              DWORD(ERROR_SUCCESS));
    ClosePrinter(printer);
  }
  // One print of the test page with the chooser's answers; its exit code.
  int Print(const std::string& chooser, const std::string& options = {}) {
    return tovtest::RunShell("TOV_HUB_RECORD='" + record_ + "' TOV_HUB_CHOOSER='" + chooser + "' " + host_ +
                             "print '" + queue_ + "' --test-page " + options + " >'" + out_ + "' 2>&1");
  }
  std::string Output() { return tovtest::ReadFileBytes(out_); }
  std::string Record() { return fs::exists(record_) ? tovtest::ReadFileBytes(record_) : std::string(); }
  // The queue's jobs as `job list` shows them, one line each.
  std::vector<std::string> Jobs() {
    const std::string list = root_->path() + "/" + queue_ + "-jobs.txt";
    EXPECT_EQ(tovtest::RunShell(host_ + "job list '" + queue_ + "' >'" + list + "' 2>&1"), 0);
    std::vector<std::string> lines;
    std::istringstream in(tovtest::ReadFileBytes(list));
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) lines.push_back(line);
    return lines;
  }
  // The queue, opened here with full access (null when it cannot be).
  HANDLE Open() {
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    const std::u16string name(queue_.begin(), queue_.end());
    return OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &printer, &all) ? printer : nullptr;
  }

  static inline tovtest::TempRoot* root_ = nullptr;
  static inline bool installed_ = false;
  std::string host_, queue_, record_, out_;
};

TEST_F(HubPrintHost, CancelledChooserCancelsTheDocument) {
  MakeDynamic();
  EXPECT_EQ(Print("2"), 1);
  EXPECT_NE(Output().find("print: the job did not start: it was cancelled at its set-up\n"), std::string::npos) << Output();
  const std::string asked = Record();
  EXPECT_EQ(asked.rfind("chooser:", 0), 0u) << asked;
  EXPECT_NE(asked.find(" 2\n"), std::string::npos) << asked;
  HANDLE printer = Open();
  ASSERT_NE(printer, nullptr);
  DWORD needed = 0, count = 0;
  EnumJobsW(printer, 0, 16, 1, nullptr, 0, &needed, &count);
  EXPECT_EQ(count, 0u) << "no job started";
  ClosePrinter(printer);
}

TEST_F(HubPrintHost, RefusedDeviceLosesItsJob) {
  // A queue bound to one device that fails the vendor check: the user is
  // told (message 115 in the journal), no chooser runs, and the job goes at its start.
  HANDLE printer = Open();
  ASSERT_NE(printer, nullptr);
  for (auto [name, value] : {std::pair{u"StaticMode", 1u}, {u"QuesDeviceVerify", 0u}})
    ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<LPBYTE>(&value), 4),
              DWORD(ERROR_SUCCESS));
  ClosePrinter(printer);
  const std::string journal = root_->path() + "/" + queue_ + "-journal.txt";
  Print("", "--ui-journal '" + journal + "'");
  const std::string ui = tovtest::ReadFileBytes(journal);
  EXPECT_NE(ui.find("msgbox caption=\"Printer Selection\""), std::string::npos) << ui;
  EXPECT_NE(ui.find("The device that printer \\\"" + queue_ + "\\\" prints to is not one this driver serves."),
            std::string::npos)
      << ui << Output();
  EXPECT_EQ(Record(), "");
  EXPECT_TRUE(Jobs().empty()) << ::testing::PrintToString(Jobs());
}

TEST_F(HubPrintHost, RedirectedJobIsPausedAndItsResumeAskedWithBothJobs) {
  MakeDynamic();
  // A job already in the queue, held there.
  HANDLE printer = Open();
  ASSERT_NE(printer, nullptr);
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"Earlier"), nullptr, const_cast<LPWSTR>(u"RAW")};
  const DWORD earlier = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(earlier, 0u);
  SetJobW(printer, earlier, 0, nullptr, JOB_CONTROL_PAUSE);
  EndDocPrinter(printer);
  ClosePrinter(printer);

  ASSERT_EQ(Print("1+pause"), 0) << Output();
  const std::string out = Output();
  // Paused by the module, the job is said to wait, not to have printed.
  const size_t at = out.find("job ");
  ASSERT_NE(at, std::string::npos) << out;
  const unsigned long job = std::stoul(out.substr(at + 4));
  EXPECT_NE(out.find("job " + std::to_string(job) + " waits on "), std::string::npos) << out;
  EXPECT_NE(out.find(": it is held\n"), std::string::npos) << out;
  const std::string asked = Record();
  EXPECT_NE(asked.find(" 1+pause\n"), std::string::npos) << asked;
  EXPECT_NE(asked.find("resume:" + std::to_string(job) + "," + std::to_string(earlier) + "\n"), std::string::npos)
      << asked;
  // The new job waits, paused, beside the earlier one.
  bool paused = false;
  for (const std::string& line : Jobs())
    if (line.rfind(std::to_string(job) + "\t", 0) == 0) {
      const size_t status = line.find("status 0x");
      paused = status != std::string::npos && (std::stoul(line.substr(status + 9), nullptr, 16) & JOB_STATUS_PAUSED);
    }
  EXPECT_TRUE(paused) << ::testing::PrintToString(Jobs());
}

// The little-endian 32-bit field at `at` of hex text `hex` (bytes, not digits).
DWORD HexField(const std::string& hex, size_t at) {
  DWORD v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | DWORD(std::stoul(hex.substr(2 * (at + i), 2), nullptr, 16));
  return v;
}

TEST_F(HubPrintHost, AccountedJobTellsTheMonitorItsLifeAndLeavesARecord) {
  // A queue whose settings name an accounting upload: the job's start, its
  // device context, its attributes and its end reach the port monitor as
  // the independent encoder writes them, and the record is there after.
  HANDLE printer = Open();
  ASSERT_NE(printer, nullptr);
  const std::u16string url = u"http://127.0.0.1:9/accounting";
  ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"JobAccountingURL"), REG_SZ,
                            reinterpret_cast<LPBYTE>(const_cast<char16_t*>(url.c_str())), DWORD(2 * (url.size() + 1))),
            DWORD(ERROR_SUCCESS));
  // The package's port monitor, which the hub tells of the job.
  MONITOR_INFO_2W monitor{const_cast<LPWSTR>(platform::kPackageMonitorName), nullptr,
                          const_cast<LPWSTR>(u"TOVSIB32.DLL")};
  ASSERT_TRUE(AddMonitorW(nullptr, 2, reinterpret_cast<LPBYTE>(&monitor)) ||
              GetLastError() == ERROR_PRINT_MONITOR_ALREADY_INSTALLED);
  // The printed job stays in the queue, so its record can be asked for after.
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  ASSERT_TRUE(needed && GetPrinterW(printer, 2, info.data(), needed, &needed));
  reinterpret_cast<PRINTER_INFO_2W*>(info.data())->Attributes |= PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS;
  ASSERT_TRUE(SetPrinterW(printer, 2, info.data(), 0));
  ClosePrinter(printer);
  ASSERT_EQ(Print("1"), 0) << Output();
  const std::string out = Output();
  const size_t printed = out.find("printed job ");
  ASSERT_NE(printed, std::string::npos) << out;
  const DWORD job = DWORD(std::stoul(out.substr(printed + 12)));

  // The JobInfoData inputs as sent, in order.
  std::vector<std::string> sent;
  std::istringstream lines(Record());
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("monitor:JobInfoData ", 0) == 0) sent.push_back(line.substr(20));
  std::vector<DWORD> kinds;
  for (const std::string& hex : sent) kinds.push_back(HexField(hex, 12));
  // The attributes come last: the print processor asks for them as it
  // plays the spooled job, after the document has ended.
  ASSERT_EQ(kinds, (std::vector<DWORD>{0, 1, 4, 2})) << Record();

  // The expected bytes: the encoder is given what the test knows (job,
  // queue, which is also the job's destination here, the accounting flag) and, where only the printing process knows
  // them, its process id, its handle ids, the duplex flag and the level's
  // attribute bytes as they stand in the request.
  const std::string& start = sent[0];
  const DWORD pid = HexField(start, 8 + 12);
  EXPECT_NE(pid, 0u);
  std::string items = "[";
  items += "{\"what\":\"input\",\"kind\":0,\"job\":" + std::to_string(job) + ",\"pid\":" + std::to_string(pid) +
           ",\"accounting\":1,\"queue\":\"" + queue_ + "\",\"destination\":\"" + queue_ + "\"}";
  for (size_t i = 1; i < sent.size(); ++i) {
    const std::string& hex = sent[i];
    const DWORD level = HexField(hex, 8 + 36);
    items += ",{\"what\":\"input\",\"kind\":" + std::to_string(kinds[i]) +
             ",\"duplex\":" + std::to_string(HexField(hex, 8 + 16)) +
             ",\"printer\":" + std::to_string(HexField(hex, 8 + 28)) + ",\"dc\":" + std::to_string(HexField(hex, 8 + 32)) +
             ",\"level\":" + std::to_string(level) + ",\"attributes\":\"" + hex.substr(2 * (8 + 40), 2 * 36) + "\"}";
    if (kinds[i] == 1 || kinds[i] == 4) {
      EXPECT_NE(HexField(hex, 8 + 28), 0u) << "the printer's handle id";
    }
    if (kinds[i] == 2) {
      EXPECT_GE(level, 1u) << hex;
    }
  }
  items += "]";
  const std::string encoded = root_->path() + "/" + queue_ + "-encoded.txt";
  ASSERT_EQ(tovtest::RunShell("python3 '" + std::string(TOV_HUB_TEST_DATA) + "/job_info.py' encode-many '" + items + "' >'" + encoded +
                              "'"),
            0)
      << items;
  std::vector<std::string> expected;
  std::istringstream enc(tovtest::ReadFileBytes(encoded));
  for (std::string line; std::getline(enc, line);) expected.push_back(line);
  EXPECT_EQ(sent, expected);
  // The same handles from the device context to the end of the document.
  EXPECT_EQ(sent[1].substr(2 * (8 + 28), 16), sent[2].substr(2 * (8 + 28), 16));

  // The record the accounting launcher would be handed.
  const std::string shown = root_->path() + "/" + queue_ + "-jobrecord.txt";
  ASSERT_EQ(tovtest::RunShell(host_ + "hub job-record accounting '" + queue_ + "' " + std::to_string(job) + " >'" +
                              shown + "' 2>&1"),
            0)
      << tovtest::ReadFileBytes(shown);
  const std::string record = tovtest::ReadFileBytes(shown);
  for (const std::string& line : {std::string("kind: accounting\n"), "job: " + std::to_string(job) + "\n",
                                  std::string("accounting URL: http://127.0.0.1:9/accounting\n")})
    EXPECT_NE(record.find(line), std::string::npos) << line << record;
}

}  // namespace

namespace {

// The printing preferences of a queue in dynamic mode: the hub's own
// chooser comes up over the sheets (it is owned by the active window, never
// by the sheet's record), and the choice lets the sheet itself show.
TEST_F(HubPrintHost, PreferencesOfADynamicQueueShowTheChooserThenTheSheet) {
  MakeDynamic();
  const std::string script = root_->path() + "/" + queue_ + "-script.txt";
  std::ofstream(script) << "dialog module=tovhubres id=102 : click IDCANCEL\n"
                           "msgbox times=* : answer IDYES\n";
  const std::string journal = root_->path() + "/" + queue_ + "-journal.txt";
  const std::string pictures = root_->path() + "/" + queue_ + "-png";
  const int code = tovtest::RunShell(host_ + "properties --dump '" + queue_ + "' --ui-script '" + script +
                                     "' --ui-journal '" + journal + "' --ui-png '" + pictures + "' >'" + out_ +
                                     "' 2>&1");
  const std::string ui = tovtest::ReadFileBytes(journal);
  const std::string chooser = "id=102 caption=\"" + queue_ + " - Printer Selection\"";
  const size_t shown = ui.find(chooser);
  ASSERT_NE(shown, std::string::npos) << code << Output() << ui;
  EXPECT_EQ(ui.find(chooser, shown + 1), std::string::npos) << "asked once for the sheet\n" << ui;
  EXPECT_NE(ui.find("answer=2 by=script"), std::string::npos) << ui;
  // The person cancelled: the sheet is not shown (closed unseen by the
  // program, not left to the person), and the cancel is noted.
  EXPECT_NE(Output().find("result cancelled"), std::string::npos) << Output();
  EXPECT_EQ(ui.find("Default Document Properties\" class=\"#32770\" answer=0 by=policy"), std::string::npos) << ui;
  bool pictured = false;
  if (fs::exists(pictures))
    for (const auto& entry : fs::directory_iterator(pictures))
      pictured = pictured || entry.path().filename().string().find("Printer_Selection") != std::string::npos;
  EXPECT_TRUE(pictured) << "the chooser is pictured";
}

}  // namespace

namespace {

// `tovhost printer add` of a queue on a device's web port: the hub's
// initialise handler fetches the device's job-capabilities ticket from its
// web server and the queue's store holds what the device said.
TEST_F(HubPrintHost, AQueueAddedOnAWebPortTakesTheDevicesJobCapabilities) {
  const std::string document =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Capabilities xmlns:dd=\"urn:tov:test:dd\"><Task><Values>"
      "<Feature feature-Type=\"dd:Huelight\"><Default><dd:Huelight>enabled</dd:Huelight></Default></Feature>"
      "<Feature feature-Type=\"dd:EconoMode\"><Default><dd:EconoMode>1</dd:EconoMode></Default></Feature>"
      "</Values></Task></Capabilities>\n";
  const std::string archive = ziptest::Zip({{"JobCapabilitiesTicket.xml", document, true}});
  std::mutex lock;
  std::vector<std::string> asked;
  httptest::HttpServer device([&](const httptest::HttpRequest& r) {
    std::lock_guard<std::mutex> guard(lock);
    asked.push_back(r.method + " " + r.path);
    return httptest::Answer(200, archive);
  });
  ASSERT_TRUE(device.ok());
  // The binding that follows asks the device over SNMP and IPP, which
  // nothing answers here: it gives up at once rather than after its usual wait.
  struct QuickDeviceStack {
    QuickDeviceStack() {
      for (const char16_t* protocol : {u"UDM", u"tovsib14.exe"}) {
        HKEY key = nullptr;
        const std::u16string path = std::u16string(u"Software\\Morvane-Tessaly\\Brenholt Shared IO\\Protocols\\") + protocol;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr))
          continue;
        DWORD quick = 300;
        RegSetValueExW(key, u"MaxTimeoutMs", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&quick), sizeof quick);
        RegCloseKey(key);
      }
    }
    ~QuickDeviceStack() {
      for (const char16_t* protocol : {u"UDM", u"tovsib14.exe"}) {
        HKEY key = nullptr;
        const std::u16string path = std::u16string(u"Software\\Morvane-Tessaly\\Brenholt Shared IO\\Protocols\\") + protocol;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, &key)) continue;
        RegDeleteValueW(key, u"MaxTimeoutMs");
        RegCloseKey(key);
      }
    }
  } quick;
  const std::string port = "http://127.0.0.1:" + std::to_string(device.port()) + "/ipp/print";
  ASSERT_EQ(tovtest::RunShell(host_ + "port add '" + port + "' >/dev/null 2>&1"), 0);
  ASSERT_EQ(tovtest::RunShell(host_ + "printer add WebTicket --port '" + port + "' >/dev/null 2>&1"), 0);
  {
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(asked, std::vector<std::string>{"GET /jx/device/JobCapabilities/JobCapabilitiesTicket.zip"});
  }
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"WebTicket"), &printer, nullptr));
  auto text = [&](const char16_t* name) {
    DWORD type = 0, needed = 0;
    GetPrinterDataExW(printer, u"PrinterDriverData\\JCTData", name, &type, nullptr, 0, &needed);
    std::vector<BYTE> data(needed + 2, 0);
    if (!needed || GetPrinterDataExW(printer, u"PrinterDriverData\\JCTData", name, &type, data.data(), needed,
                                     &needed))
      return std::u16string(u"<absent>");
    return std::u16string(reinterpret_cast<const char16_t*>(data.data()));
  };
  EXPECT_EQ(text(u"Huelight"), u"enabled");
  EXPECT_EQ(text(u"EconoMode"), u"true");
  ClosePrinter(printer);
}

}  // namespace
