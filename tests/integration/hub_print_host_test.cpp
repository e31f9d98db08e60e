// A print through a package whose driver hooks the hub into its calls, as a
// person meets it in tovhost: the start-of-document decision and the job
// start, with the destination chooser and the launches recorded by the
// module's test seams.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "platform/identity.h"
#include "test_queue.h"
#include "test_root.h"
#include "win32/spooler.h"

namespace {

namespace fs = std::filesystem;

// One root and one driver install for the suite; each test its own queue.
class HubPrintHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new tovtest::TempRoot;
    const std::string host = tovtest::HostCommand(root_->path());
    // The family's package with the hub as the configuration module's extension.
    const fs::path package = fs::path(root_->path()) / "package";
    fs::create_directories(package);
    for (const auto& entry : fs::directory_iterator(TOV_PACKAGE_DIR))
      if (entry.is_regular_file()) fs::copy_file(entry.path(), package / entry.path().filename());
    std::string jxx = tovtest::ReadFileBytes((package / "tov.jxx").string());
    const size_t at = jxx.find("ExtensionDlls=\n");
    if (at == std::string::npos) return;
    jxx.replace(at, 15, "ExtensionDlls=tovhub.dll\n");
    std::ofstream(package / "tov.jxx", std::ios::binary) << jxx;
    installed_ = tovtest::RunShell(host + "driver install --from '" + package.string() + "' >/dev/null 2>&1") == 0;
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
  EXPECT_EQ(Print("2"), 1);
  EXPECT_NE(Output().find("cancelled at its set-up (error 1223)"), std::string::npos) << Output();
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
  const size_t at = out.find("printed job ");
  ASSERT_NE(at, std::string::npos) << out;
  const unsigned long job = std::stoul(out.substr(at + 12));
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

}  // namespace
