// A queue of the package with the hub hooked in, left in dynamic mode
// between two devices of this machine, as a person meets it in tovhost: one snmpd agent on 127.0.0.1 answers for a
// family device, two loopback TCP listeners are the devices' print ports.
// The queue prints to the first device and already holds a job when the
// chooser picks the second one, so the new job waits, paused, until a
// second process (the resume entry run through tovhost rundll32) has seen
// the earlier job leave, switched the queue and resumed it. That process
// runs in virtual time with its clock held (platform/clock.h): its poll for
// the earlier job looks again only when the test has seen that job leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host_fixture.h"
#include "hub_device_fixture.h"
#include "loopback_listener.h"
#include "platform/identity.h"
#include "platform/registry_admin.h"
#include "platform/spooler_admin.h"
#include "platform/text.h"
#include "second_process.h"
#include "snmp_agent.h"
#include "test_queue.h"
#include "test_root.h"
#include "win32/files.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/threads.h"

namespace {

namespace fs = std::filesystem;

// The event that holds the resume process's clock until the earlier job has
// left the queue.
const char kHold[] = "TovTestResumeHold";

using hubtest::Destination;
using hubtest::kFamilyDevice;
using hubtest::kProtocols;
using hubtest::kSettings;
using hubtest::SetMachineDword;

class HubRedirectHost : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetCurrentUser(tovtest::kAdminUser);
    // Every process of the scenario runs as this account: the history the
    // test writes is the one the print and the resume read.
    setenv("TOV_USER", "tovuser", 1);
    setenv("TOV_USER_DOMAIN", "TOVPC", 1);
    setenv("TOV_USER_SID", platform::ToUtf8(tovtest::kAdminUser.sid).c_str(), 1);
    hold_ = CreateEventW(nullptr, TRUE, FALSE, platform::FromUtf8(kHold).c_str());
    ASSERT_NE(hold_, nullptr);
    host_ = tovtest::HostCommand(root_.path());
    ASSERT_TRUE(first_.ok() && second_.ok());
    const std::string folder = root_.path() + "/agent";
    fs::create_directories(folder);
    agent_ = std::make_unique<tovtest::SnmpAgent>(folder, kFamilyDevice);
    ASSERT_TRUE(agent_->running()) << agent_->Log();
    ASSERT_TRUE(tovtest::WriteHubPackage(root_.path() + "/package"));
    ASSERT_EQ(Host("driver install --from '" + root_.path() + "/package'"), 0) << Out();
    ASSERT_NO_FATAL_FAILURE(hubtest::PointTheDeviceStackAt(agent_->port()));
    // The first device's port, as an administrator made it (by the host's
    // name: the hub makes the second device's port by its address); the
    // queue on it is made static when it is added, and then left dynamic.
    ASSERT_EQ(platform::AddTcpPort(u"Lab1", u"localhost", DWORD(first_.port()), PROTOCOL_RAWTCP_TYPE, u"public", true),
              DWORD(ERROR_SUCCESS));
    ASSERT_EQ(Host("printer add Dynamic --port Lab1"), 0) << Out();
    HANDLE printer = Open();
    ASSERT_NE(printer, nullptr);
    DWORD type = 0, staticMode = 0, size = 0;
    ASSERT_EQ(GetPrinterDataExW(printer, u"PrinterDriverData", u"StaticMode", &type,
                                reinterpret_cast<LPBYTE>(&staticMode), sizeof staticMode, &size),
              DWORD(ERROR_SUCCESS));
    ASSERT_EQ(type, DWORD(REG_DWORD));
    ASSERT_EQ(staticMode, 1u) << "the new queue is static";
    staticMode = 0;
    ASSERT_EQ(SetPrinterDataExW(printer, u"PrinterDriverData", u"StaticMode", REG_DWORD,
                                reinterpret_cast<LPBYTE>(&staticMode), sizeof staticMode),
              DWORD(ERROR_SUCCESS));
    // The person's history: the first device (current) and the second.
    ASSERT_EQ(platform::ImportRegistryText(
                  "Windows Registry Editor Version 5.00\n\n[" + kSettings +
                            "]\n\"CurrentAddress\"=\"Alpha\"\n\n[" + kSettings +
                            "\\Default\\Target History]\n\"HistoryLimit\"=dword:0000000a\n"
                            "\"HistoryLength\"=dword:00000002\n\"Target0\"=" + Destination("Alpha", first_.port()) +
                            "\n\"TargetAge0\"=dword:00000000\n\"Target1\"=" + Destination("Bravo", second_.port()) +
                            "\n\"TargetAge1\"=dword:00000001\n\n"),
              ERROR_SUCCESS);
    // A job already in the queue, held there.
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"Earlier"), nullptr, const_cast<LPWSTR>(u"RAW")};
    earlier_ = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(earlier_, 0u);
    SetJobW(printer, earlier_, 0, nullptr, JOB_CONTROL_PAUSE);
    const std::string bytes = "earlier job\n";
    DWORD written = 0;
    WritePrinter(printer, const_cast<char*>(bytes.data()), DWORD(bytes.size()), &written);
    EndDocPrinter(printer);
    ClosePrinter(printer);
    script_ = Write("choose.txt",
                    "dialog module=tovhubres id=102 : treeitem 1065 \"Recently Used Printers/Bravo\"; click IDOK\n"
                    "dialog module=tovhubres id=105 : wait 120000\n");
  }
  void TearDown() override {
    if (hold_) CloseHandle(hold_);
    unsetenv("TOV_USER");
    unsetenv("TOV_USER_DOMAIN");
    unsetenv("TOV_USER_SID");
    platform::SetCurrentUser(tovtest::kAdminUser);
  }

  int Host(const std::string& args, const std::string& environment = {}) {
    return tovtest::RunShell(environment + " " + host_ + args + " >'" + root_.path() + "/out.txt' 2>&1");
  }
  std::string Out() { return tovtest::ReadFileBytes(root_.path() + "/out.txt"); }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = root_.path() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  HANDLE Open() { return hubtest::OpenQueue(u"Dynamic"); }
  std::u16string Port() { return hubtest::QueuePort(u"Dynamic"); }
  // The devmode a queue keeps at a level (8 the queue's, 9 the user's own);
  // empty when none.
  std::vector<BYTE> DevmodeAt(DWORD level) {
    HANDLE printer = Open();
    DWORD needed = 0;
    GetPrinterW(printer, level, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed ? needed : 1), out;
    if (needed && GetPrinterW(printer, level, buffer.data(), needed, &needed))
      if (const DEVMODEW* dm = *reinterpret_cast<DEVMODEW* const*>(buffer.data())) {
        const BYTE* at = reinterpret_cast<const BYTE*>(dm);
        out.assign(at, at + dm->dmSize + dm->dmDriverExtra);
      }
    ClosePrinter(printer);
    return out;
  }
  // The port the hub makes for a device at 127.0.0.1 on the listener's TCP port.
  static std::u16string PortOf(const tovtest::LoopbackListener& device) {
    return u"IP_127.0.0.1_" + platform::FromUtf8(std::to_string(device.port()));
  }
  // The job's status bits; -1 when the job is gone.
  long long JobStatus(DWORD job) {
    HANDLE printer = Open();
    DWORD needed = 0;
    GetJobW(printer, job, 1, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed ? needed : 1);
    long long status = -1;
    if (needed && GetJobW(printer, job, 1, buffer.data(), needed, &needed))
      status = reinterpret_cast<JOB_INFO_1W*>(buffer.data())->Status;
    ClosePrinter(printer);
    return status;
  }
  // Waits until the job has left the queue: a process the test did not start
  // deletes it once its device's connection has closed, which comes after
  // the listener saw the data end. The spooler tells other processes
  // nothing, so this looks in short slices of real time, as the waits on
  // named objects do; the bound only ends a hang. True when it left.
  bool WaitForJobToLeave(DWORD job) {
    const auto bound = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(tovtest::LoopbackListener::kHangBoundMs);
    while (JobStatus(job) != -1) {
      if (std::chrono::steady_clock::now() > bound) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }
  // The earlier job printed (the resume in this process prints it before it
  // returns): the first device receives it and the job leaves the queue;
  // then the resume process's clock may move.
  void ReleaseTheEarlierJob() {
    HANDLE printer = Open();
    ASSERT_NE(printer, nullptr);
    EXPECT_TRUE(SetJobW(printer, earlier_, 0, nullptr, JOB_CONTROL_RESUME));
    ClosePrinter(printer);
    ASSERT_TRUE(first_.WaitForClientEnd());
    EXPECT_EQ(first_.Received(), "earlier job\n");
    first_.Release();
    ASSERT_EQ(JobStatus(earlier_), -1) << "the earlier job has left the queue";
    SetEvent(hold_);
  }
  // The new job's id from the print's output: printed, or, held by the
  // module while it is moved, waiting in its queue.
  DWORD PrintedJob(const std::string& out) {
    const size_t printed = out.find("printed job ");
    if (printed != std::string::npos) return DWORD(std::stoul(out.substr(printed + 12)));
    const size_t at = out.find("job ");
    const bool held = at != std::string::npos && out.find(" waits on ", at) != std::string::npos &&
                      out.find(": it is held", at) != std::string::npos;
    return held ? DWORD(std::stoul(out.substr(at + 4))) : 0;
  }

  // The resume of a user who may only print, run by the test (below).
  void RestrictedResume(bool deviceAnswers);

  tovtest::TempRoot root_;
  tovtest::LoopbackListener first_, second_;
  std::unique_ptr<tovtest::SnmpAgent> agent_;
  std::string host_, script_;
  DWORD earlier_ = 0;
  HANDLE hold_ = nullptr;
};

// The module's own chooser and its own resume process: the person picks the
// second device, the job waits for the earlier one and then reaches the
// second device's listener. The print keeps real time (its dialogs); the
// process it starts runs in virtual time, held until the earlier job left.
TEST_F(HubRedirectHost, TheChosenSecondDeviceGetsTheJobAfterTheEarlierOne) {
  const std::string journal = root_.path() + "/journal.txt";
  ASSERT_EQ(Host("print Dynamic --test-page --ui-script '" + script_ + "' --ui-journal '" + journal + "'",
                 std::string("TOV_CHILD_VIRTUAL_TIME=1 TOV_CLOCK_HOLD=") + kHold),
            0)
      << Out() << tovtest::ReadFileBytes(journal);
  const DWORD job = PrintedJob(Out());
  ASSERT_NE(job, 0u) << Out();
  ReleaseTheEarlierJob();
  ASSERT_TRUE(second_.WaitForClientEnd());
  const std::string received = second_.Received();
  EXPECT_EQ(received.rfind("\x1b%-12345X", 0), 0u) << "the job's PJL reaches the second device";
  EXPECT_NE(received.find(") HP-PCL XL;"), std::string::npos) << received.substr(0, 200);
  second_.Release();
  EXPECT_EQ(Port(), PortOf(second_));
  EXPECT_TRUE(WaitForJobToLeave(job)) << "printed and gone";
}

// A print that switches the queue to another device asks the driver's sheets
// for that device's settings, unseen, and keeps what they made: the queue's
// settings and the person's own, which the person had none of before.
TEST_F(HubRedirectHost, APrintThatSwitchesTheDeviceKeepsTheSettingsItsSheetsMade) {
  HANDLE printer = Open();
  ASSERT_NE(printer, nullptr);
  ASSERT_TRUE(SetJobW(printer, earlier_, 0, nullptr, JOB_CONTROL_DELETE));
  ClosePrinter(printer);
  ASSERT_TRUE(DevmodeAt(9).empty()) << "no settings of the person's own yet";
  const std::vector<BYTE> before = DevmodeAt(8);
  const std::string journal = root_.path() + "/journal.txt";
  ASSERT_EQ(Host("print Dynamic --test-page --ui-script '" + script_ + "' --ui-journal '" + journal + "'"), 0)
      << Out() << tovtest::ReadFileBytes(journal);
  const std::string ui = tovtest::ReadFileBytes(journal);
  const std::string taken = "sheet caption=\"Dynamic Default Document Properties\" class=\"#32770\" answer=1 ";
  const size_t first = ui.find(taken);
  ASSERT_NE(first, std::string::npos) << ui;
  EXPECT_NE(ui.find(taken, first + 1), std::string::npos) << "the person's settings and the queue's: " << ui;
  EXPECT_EQ(ui.find("Document Properties\" class=\"#32770\" answer=0"), std::string::npos) << ui;
  const std::vector<BYTE> queue = DevmodeAt(8), own = DevmodeAt(9);
  ASSERT_FALSE(own.empty()) << "the person's settings are kept";
  EXPECT_EQ(own, queue);
  EXPECT_NE(queue, before) << "the queue's settings are the new device's";
  const DWORD job = PrintedJob(Out());
  ASSERT_NE(job, 0u) << Out();
  ASSERT_TRUE(second_.WaitForClientEnd());
  second_.Release();
  EXPECT_EQ(Port(), PortOf(second_));
  EXPECT_TRUE(WaitForJobToLeave(job));
}

// Two devices behind one host, on two TCP ports: each choice switches the
// queue to a port of its own, and each job reaches the device chosen for it
// (the second choice goes back to the first device's host). The host is
// named: the test's agent does not answer the status asked of a queue on a
// numeric address.
TEST_F(HubRedirectHost, TwoDevicesOnOneHostEachGetTheJobChosenForThem) {
  HANDLE printer = Open();
  ASSERT_NE(printer, nullptr);
  ASSERT_TRUE(SetJobW(printer, earlier_, 0, nullptr, JOB_CONTROL_DELETE));
  // The queue switches without asking the driver's sheets for each device's
  // settings (their unseen pass has a test of its own above): what counts
  // here is which port each choice gets.
  DWORD noSheets = 0;
  ASSERT_EQ(SetPrinterDataExW(printer, u"PrinterDriverData", u"QuesDynamicUI", REG_DWORD,
                              reinterpret_cast<LPBYTE>(&noSheets), sizeof noSheets),
            DWORD(ERROR_SUCCESS));
  ClosePrinter(printer);
  ASSERT_EQ(JobStatus(earlier_), -1);
  ASSERT_EQ(platform::ImportRegistryText("Windows Registry Editor Version 5.00\n\n[" + kSettings +
                                         "\\Default\\Target History]\n\"Target0\"=" +
                                         Destination("Alpha", first_.port(), true) + "\n\"Target1\"=" +
                                         Destination("Bravo", second_.port(), true) + "\n\n"),
            ERROR_SUCCESS);
  struct Choice {
    const char* name;
    tovtest::LoopbackListener* device;
    tovtest::LoopbackListener* other;
  } choices[] = {{"Bravo", &second_, &first_}, {"Alpha", &first_, &second_}};
  for (const Choice& choice : choices) {
    SCOPED_TRACE(choice.name);
    const int before = choice.other->Accepted();
    const std::string script = Write(std::string("choose-") + choice.name + ".txt",
                                     std::string("dialog module=tovhubres id=102 : treeitem 1065 "
                                                 "\"Recently Used Printers/") +
                                         choice.name + "\"; click IDOK\n"
                                                       "dialog module=tovhubres id=105 : wait 120000\n");
    const std::string journal = root_.path() + "/journal-" + choice.name + ".txt";
    ASSERT_EQ(Host("print Dynamic --test-page --ui-script '" + script + "' --ui-journal '" + journal + "'"), 0)
        << Out() << tovtest::ReadFileBytes(journal);
    const DWORD job = PrintedJob(Out());
    ASSERT_NE(job, 0u) << Out();
    ASSERT_TRUE(choice.device->WaitForClientEnd());
    EXPECT_EQ(choice.device->Received().rfind("\x1b%-12345X", 0), 0u) << "the job reaches the chosen device";
    choice.device->Release();
    EXPECT_EQ(choice.other->Accepted(), before) << "nothing reaches the other device";
    EXPECT_EQ(Port(), u"HST_localhost_" + platform::FromUtf8(std::to_string(choice.device->port())));
    EXPECT_TRUE(WaitForJobToLeave(job));
  }
}

// A user who may only print, with nothing but tovhost: the chooser comes
// up, the queue is switched to the chosen device through the package
// monitor that tovhost serves, and the job reaches that device.
TEST_F(HubRedirectHost, AUserWhoMayOnlyPrintChoosesTheDeviceWithTovhostAlone) {
  HANDLE printer = Open();
  ASSERT_NE(printer, nullptr);
  ASSERT_TRUE(SetJobW(printer, earlier_, 0, nullptr, JOB_CONTROL_DELETE));
  ClosePrinter(printer);
  const std::string journal = root_.path() + "/journal.txt";
  ASSERT_EQ(Host("print Dynamic --test-page --ui-script '" + script_ + "' --ui-journal '" + journal + "'",
                 "TOV_RESTRICTED=1"),
            0)
      << Out() << tovtest::ReadFileBytes(journal);
  const std::string ui = tovtest::ReadFileBytes(journal);
  EXPECT_NE(ui.find("id=102 caption=\"Dynamic - Printer Selection\" class=\"#32770\" answer=1 by=script"),
            std::string::npos)
      << ui;
  const DWORD job = PrintedJob(Out());
  ASSERT_NE(job, 0u) << Out();
  ASSERT_TRUE(second_.WaitForClientEnd());
  EXPECT_EQ(second_.Received().rfind("\x1b%-12345X", 0), 0u) << "the job reaches the chosen device";
  second_.Release();
  EXPECT_EQ(first_.Accepted(), 0);
  EXPECT_EQ(Port(), PortOf(second_));
  EXPECT_TRUE(WaitForJobToLeave(job));
}

// The resume as a user who may only print: the module's own chooser picks
// the second device, the new job is paused and its resume line written
// down; that line runs in a second process (the test's, in virtual time held
// until the earlier job left, so its polls cost nothing), waits for the
// earlier job, switches the queue through the package's monitor (the new
// port made by the monitor, the queue's port, kind 3, and the device's
// values, kind 5) and resumes the job. A destination that no longer answers
// by then is refused: the job is deleted and the queue stays on its port.
void HubRedirectHost::RestrictedResume(bool deviceAnswers) {
  {
    platform::PackageMonitorServer monitor;
    ASSERT_TRUE(monitor.running());
    platform::ClearAnsweredMonitorMessageKinds();
    const std::string record = root_.path() + "/record.txt";
    fs::remove(record);
    ASSERT_EQ(Host("print Dynamic --test-page --ui-script '" + script_ + "'",
                   "TOV_RESTRICTED=1 TOV_HUB_RECORD='" + record + "' TOV_HUB_CHOOSER=dialog"),
              0)
        << Out();
    const DWORD job = PrintedJob(Out());
    ASSERT_NE(job, 0u) << Out();
    ASSERT_NE(JobStatus(job), -1);
    EXPECT_TRUE(JobStatus(job) & JOB_STATUS_PAUSED);
    EXPECT_EQ(Port(), u"Lab1") << "the queue waits on its port";
    const std::string written = tovtest::ReadFileBytes(record);
    EXPECT_NE(written.find("chooser:2 dialog 1\n"), std::string::npos) << written;
    EXPECT_NE(written.find("resume:" + std::to_string(job) + "," + std::to_string(earlier_) + "\n"), std::string::npos)
        << written;
    const size_t at = written.find("resume-line:");
    ASSERT_NE(at, std::string::npos) << written;
    std::u16string line = platform::FromUtf8(written.substr(at + 12, written.find('\n', at) - at - 12));
    EXPECT_NE(line.find(u"/dest=\"Bravo\""), std::u16string::npos) << written;
    if (!deviceAnswers) {
      agent_.reset();
      const std::u16string udm = std::u16string(kProtocols) + u"UDM";
      const std::u16string deviceIo = std::u16string(kProtocols) + u"tovsib14.exe";
      SetMachineDword(udm, u"MaxTimeoutMs", 300);
      SetMachineDword(deviceIo, u"MaxTimeoutMs", 300);
    }

    // The second process: the same user, who may only print.
    tovtest::SecondProcess second(line,
                                  {{"TOV_RESTRICTED", "1"}, {"TOV_VIRTUAL_TIME", "1"}, {"TOV_CLOCK_HOLD", kHold}});
    ASSERT_TRUE(second.started()) << second.error();
    ReleaseTheEarlierJob();
    // The process ends once the job is resumed or deleted.
    DWORD code = 99;
    ASSERT_TRUE(second.Wait(&code));
    EXPECT_EQ(code, 0u);
    const std::vector<DWORD> kinds = platform::AnsweredMonitorMessageKinds();
    auto seen = [&](DWORD kind) { return std::find(kinds.begin(), kinds.end(), kind) != kinds.end(); };
    if (deviceAnswers) {
      ASSERT_TRUE(second_.WaitForClientEnd());
      const std::string received = second_.Received();
      EXPECT_EQ(received.rfind("\x1b%-12345X", 0), 0u) << "the job's PJL reaches the second device";
      second_.Release();
      EXPECT_EQ(Port(), PortOf(second_));
      EXPECT_TRUE(seen(3) && seen(5)) << ::testing::PrintToString(kinds);
    } else {
      EXPECT_EQ(second_.Accepted(), 0);
      EXPECT_EQ(Port(), u"Lab1");
      EXPECT_FALSE(seen(3)) << ::testing::PrintToString(kinds);
    }
    EXPECT_EQ(JobStatus(job), -1) << "printed, or deleted";
  }
}

TEST_F(HubRedirectHost, ARestrictedUsersJobIsResumedOnTheNewPortByASecondProcess) { RestrictedResume(true); }

TEST_F(HubRedirectHost, ARestrictedUsersJobToADeviceGoneSinceIsDeleted) { RestrictedResume(false); }

}  // namespace
