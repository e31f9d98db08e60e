// The queue binding: the printer-initialise events on a queue whose port
// leads to a family device (a real snmpd on 127.0.0.1), the switch of a
// selection queue to a typed address (a port made, the model remembered,
// the counter), the same for a user who may only print (the package's
// monitor switches the queue), the port-change counter, the resume (also
// in a second process), the status dialogs of the checks and of
// make-permanent (with their pictures), the entries, and the text, manual
// entry and share connection dialogs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "binding/binding_services.h"
#include "bidi/device_io.h"
#include "bidi/udm_client.h"
#include "bidi/winhttp_helper.h"
#include "foundation/kaly_print_driver.h"
#include "http_test_server.h"
#include "zip_archive.h"
#include "job_reader.h"
#include "platform/clock.h"
#include "hub/device_verification.h"
#include "hub/hub_utilities.h"
#include "hub/printer_events.h"
#include "hub/printing_extension.h"
#include "hub/queue_binding.h"
#include "hub/registry_cache.h"
#include "platform/paths.h"
#include "hub/monitor_pipe_client.h"
#include "hub/volatile_store.h"
#include "platform/spooler_admin.h"
#include "platform/text.h"
#include "second_process.h"
#include "snmp_agent.h"
#include "test_queue.h"
#include "ui_queue.h"
#include "win32/registry.h"
#include "hub_test_registry.h"
#include "win32/spooler.h"

namespace queue_binding_test {

using hubtest::SetDword;
using hubtest::SetString;

// Returned by the DWORD readers below for a value that cannot be read. A stored 0xFFFFFFFF would
// look the same, so tests should not write that number.
constexpr DWORD kAbsent = DWORD(-1);

// Reads a DWORD of the per-user settings. The size passed in is four, so a longer value fails and
// counts as absent; the type is received but does not influence the result.
DWORD ReadUserDword(const char16_t* name) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kJXPrintSettingsKey, 0, KEY_READ, &k) != ERROR_SUCCESS) return kAbsent;
  DWORD type = 0, v = 0, size = sizeof v;
  const bool ok = RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<LPBYTE>(&v), &size) == ERROR_SUCCESS;
  RegCloseKey(k);
  return ok ? v : kAbsent;
}

// The same for a key of the machine, with the whole path given by the caller, because the
// pre-install records lie in subkeys named for the driver.
DWORD ReadMachineDword(const std::u16string& path, const char16_t* name) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return kAbsent;
  DWORD type = 0, v = 0, size = sizeof v;
  const bool ok = RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<LPBYTE>(&v), &size) == ERROR_SUCCESS;
  RegCloseKey(k);
  return ok ? v : kAbsent;
}

// GetPrinterDataW returns an error code, so a nonzero answer means failure. A value of more than
// four bytes fails as well and is reported as absent.
DWORD QueueDword(HANDLE printer, const char16_t* name) {
  DWORD type = 0, value = 0, needed = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(&value), 4, &needed))
    return kAbsent;
  return value;
}

// Asks for the size first and then for the bytes. A missing value and one of no bytes both give an
// empty vector; `type` is filled in by the calls, so read it after a result that is not empty.
std::vector<BYTE> QueueBytes(HANDLE printer, const char16_t* name, DWORD* type) {
  DWORD needed = 0;
  GetPrinterDataW(printer, const_cast<LPWSTR>(name), type, nullptr, 0, &needed);
  std::vector<BYTE> data(needed);
  if (!needed || GetPrinterDataW(printer, const_cast<LPWSTR>(name), type, data.data(), needed, &needed)) return {};
  return data;
}

// "<absent>" stands for a value that is missing or not a REG_SZ, which keeps it apart from a
// stored empty string. The text is read up to its terminator, so the stored bytes have to include
// one.
std::u16string QueueText(HANDLE printer, const std::u16string& name) {
  DWORD type = 0;
  std::vector<BYTE> data = QueueBytes(printer, name.c_str(), &type);
  if (data.empty() || type != REG_SZ) return u"<absent>";
  return std::u16string(reinterpret_cast<const char16_t*>(data.data()));
}

// The port name in the structure points into the local buffer. Returning a u16string copies it
// before the buffer is freed. An unreadable printer gives an empty text.
std::u16string QueuePort(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterW(printer, 5, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  if (!needed || !GetPrinterW(printer, 5, buffer.data(), needed, &needed)) return u"";
  return reinterpret_cast<PRINTER_INFO_5W*>(buffer.data())->pPortName;
}

// Reads the whole level 2 record, exchanges the port name and writes the record back, so the other
// settings go back as they were read. `name` must live until SetPrinterW returns, because the
// record just points to it.
bool SetPortOf(HANDLE printer, const std::u16string& port) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  if (!needed || !GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return false;
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
  std::u16string name = port;
  info->pPortName = name.data();
  return SetPrinterW(printer, 2, buffer.data(), 0);
}

// The bytes of a REG_MULTI_SZ of one string, as the Windows layout has it.
std::vector<BYTE> MultiSz(const std::u16string& text) {
  // Writes the low byte of each character first. The four zero bytes are the string's terminator
  // and the empty string that ends the list, so "d" becomes 64 00 00 00 00 00.
  std::vector<BYTE> out;
  for (char16_t c : text) out.push_back(BYTE(c & 0xFF)), out.push_back(BYTE(c >> 8));
  for (int i = 0; i < 4; ++i) out.push_back(0);
  return out;
}

// Lines added to the agent's configuration that fix its answers. The tests rely on two of the
// texts: the model "JX Office 5", which must appear under a queue's port name, and "PostScript",
// which Install also writes as the language to verify.
constexpr const char* kFamilyDevice =
    "override 1.3.6.1.2.1.25.3.2.1.3.1 octet_str \"JX Office 5\"\n"
    "override 1.3.6.1.2.1.43.5.1.1.1.1 integer 7\n"
    "override 1.3.6.1.2.1.43.10.2.1.6.1.1 integer 1\n"
    "override 1.3.6.1.2.1.43.15.1.1.2.1.1 integer 6\n"
    "override 1.3.6.1.2.1.43.15.1.1.5.1.1 octet_str \"PostScript\"\n"
    "override 1.3.6.1.2.1.43.15.1.1.3.1.1 octet_str \"Version 3.010\"\n";

// Gives each test a root folder of its own, the binding services and a running SNMP agent that
// plays the device. Install puts a queue into that root and points the device settings at the
// agent; the tests then call the hub's functions and read the result back from the spooler and the
// registry.
class BindingTest : public ::testing::Test {
 protected:
  // The folder must exist before the agent starts in it, and the agent must run before
  // DeviceSettings, which writes the agent's port into the registry. The user is the administrator
  // from here on, unless a test changes it.
  void SetUp() override {
    platform::SetCurrentUser(tovtest::kAdminUser);
    hub::SetHubServices(&services_);
    const std::string folder = root_.path() + "/agent";
    std::filesystem::create_directories(folder);
    agent_ = std::make_unique<tovtest::SnmpAgent>(folder, std::string("rocommunity public 127.0.0.1\n") + kFamilyDevice);
    ASSERT_TRUE(agent_->running()) << agent_->Log();
    DeviceSettings();
  }
  // The device's settings of the machine (again after a driver install,
  // whose machine settings replace them).
  void DeviceSettings() {
    // Both class ids are registered to the same library. The timeouts are cut to 300 ms so that
    // attempts at silent addresses end soon, the IPP and HTTP ports are closed ones, and the SNMP
    // ports under both settings keys are the agent's.
    for (const char16_t* clsid : {u"{88721C4D-BC58-11D3-A99D-81EAEC5E8E45}", u"{88721C50-BC58-11D3-A99D-81EAEC5E8E45}"})
      SetString(HKEY_LOCAL_MACHINE, std::u16string(u"Software\\Classes\\CLSID\\") + clsid + u"\\InprocServer32",
                nullptr, u"tovsib14.dll");
    SetDword(HKEY_LOCAL_MACHINE, kDeviceIoServerKey, u"MaxTimeoutMs", 300);
    SetDword(HKEY_LOCAL_MACHINE, kUdmLibrarySettingsKey, u"MaxTimeoutMs", 300);
    SetDword(HKEY_LOCAL_MACHINE, kUdmLibrarySettingsKey, u"IppPort", DWORD(httptest::ClosedPort()));
    QPrint::WinHttphelperWrapper::SetDefaultPorts(WORD(httptest::ClosedPort()), WORD(httptest::ClosedPort()));
    SetDword(HKEY_LOCAL_MACHINE, kUdmLibrarySettingsKey, u"SnmpPort", DWORD(agent_->port()));
    SetDword(HKEY_LOCAL_MACHINE, kDeviceIoServerKey, u"RemotePort", DWORD(agent_->port()));
  }
  // The extensions are shut down while the services are still set. The pointer is cleared
  // afterwards because it refers to a member of this fixture, which is about to be destroyed.
  void TearDown() override {
    hub::ShutdownPrintingExtensions();
    hub::SetHubServices(nullptr);
  }
  // `description`: the driver's description file from the data folder.
  ::testing::AssertionResult Install(tovtest::TestQueue& queue, const std::u16string& name, const std::u16string& port,
                                     bool driverInstalled, const char* description = nullptr) {
    // Builds the setup, installs the queue and then adjusts the driver's and the device's
    // settings. The result is an AssertionResult, so a caller's ASSERT_TRUE prints the reason of
    // the step that failed.
    tovtest::QueueSetup setup = tovtest::QueueSetup().User(tovtest::kAdminUser).Queue(name).Port(port);
    if (description) {
      // The driver's name is saved before the package is replaced, so that a queue with another
      // description still uses the same driver name. The dependent file is added after this block,
      // since the replacement would drop it.
      const std::u16string driver = setup.package.name;
      setup.package = tovtest::DataPackage(driver, description);
    }
    setup.package.dependentFiles.push_back(u"tovsib33.dll");
    // Must be passed for a second queue of a driver that an earlier Install of the same test has
    // put in place.
    if (driverInstalled) setup.AlreadyInstalled();
    auto result = queue.Install(setup);
    if (!result) return result;
    KalyPrintDriver driver(queue.printer());
    std::u16string key;
    if (!driver.GetDriverRegistryKey(key)) return ::testing::AssertionFailure() << "no driver key";
    // The language to verify equals the one the agent reports, so a check of the device can
    // succeed. DeviceSettings follows because installing the driver has replaced the machine's
    // settings.
    SetString(HKEY_LOCAL_MACHINE, key, u"VerifyPDL", u"PostScript");
    DeviceSettings();
    return ::testing::AssertionSuccess();
  }
  // The counter of the pre-install module's runs, or kAbsent when it has not been written yet. A
  // caller that adds to it has to turn kAbsent into 0 first.
  DWORD PreInstallRuns() const {
    return ReadMachineDword(std::u16string(kJXPrintSettingsKey) + u"\\PreCopy", u"PreInstallRuns");
  }

  // Declared first and so destroyed last: the agent, which works in a folder below this root, has
  // ended by the time the folder goes.
  tovtest::TempRoot root_;
  hub::binding::BindingServices services_;
  std::unique_ptr<tovtest::SnmpAgent> agent_;
};

// Walks through both halves of the initialise event: the first marks the queue, the second binds
// it and takes the temporary marks away. Two further queues of the same driver then show when the
// pre-install module runs again and that another event leaves the queue unmarked.
TEST_F(BindingTest, InitialiseMarksBindsAndConfiguresTheQueueAndRunsThePreInstallOncePerDriverDate) {
  // A queue on a port that names no device: the binding is not attempted.
  tovtest::TestQueue office;
  ASSERT_TRUE(Install(office, u"Office", u"FILE:", false));
  const std::u16string date = u"2026-03-05";
  // The length is counted in bytes with the terminator: ten characters and the terminator, times
  // two, give 22.
  SetPrinterDataW(office.printer(), const_cast<LPWSTR>(u"InstallDate"), REG_SZ,
                  reinterpret_cast<LPBYTE>(const_cast<char16_t*>(date.c_str())), DWORD((date.size() + 1) * 2));
  // A baseline instead of a fixed number, so that the expectations below count just the runs
  // caused by the events.
  const DWORD before = PreInstallRuns() == kAbsent ? 0 : PreInstallRuns();

  // The event as the spooler names the queue: text after a comma is cut.
  hub::events::PrinterEventInitPre(u"Office,LocalsplOnly", PRINTER_EVENT_INITIALIZE);
  EXPECT_EQ(QueueDword(office.printer(), u"QuessaPrinter"), 1u);
  EXPECT_EQ(QueueDword(office.printer(), u"QuesDynamicUI"), 1u);
  // A mark for the time between the two halves of the event. After the second half it must be
  // gone, while "QuessaPrinter" and "QuesDynamicUI" are not checked again.
  EXPECT_EQ(QueueDword(office.printer(), u"QuesNewInstall"), 1u);
  EXPECT_EQ(QueueDword(office.printer(), u"QuesAutoCreated"), kAbsent) << "not on a client port";
  // Set to 1 by the first half and back to 0 after the second, so an initialise in progress can be
  // seen from elsewhere.
  EXPECT_EQ(GetVolatileValue(hub::kPrtInit), 1u);

  hub::events::PrinterEventInitPost(u"Office,LocalsplOnly", PRINTER_EVENT_INITIALIZE);
  EXPECT_EQ(QueueDword(office.printer(), u"StaticMode"), 1u);
  EXPECT_EQ(QueueDword(office.printer(), u"QuesNewInstall"), kAbsent);
  EXPECT_EQ(QueueDword(office.printer(), u"QuesPrnEventInitPostInstall"), kAbsent);
  EXPECT_EQ(GetVolatileValue(hub::kPrtInit), 0u);
  DWORD type = 0;
  // The note is compared byte for byte, which covers the wording, the install date and the double
  // terminator of the list.
  EXPECT_EQ(QueueBytes(office.printer(), u"NotifyEACDate", &type),
            MultiSz(u"Auto-Configuration Not Attempted :: Last configured 2026-03-05"));
  EXPECT_EQ(type, DWORD(REG_MULTI_SZ));
  // The monitor is installed.
  DWORD needed = 0, count = 0;
  // The first call fails for lack of room and reports the size; the second gets a buffer of that
  // size with a little to spare.
  EnumMonitorsW(nullptr, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> monitors(needed + 16);
  ASSERT_TRUE(EnumMonitorsW(nullptr, 1, monitors.data(), DWORD(monitors.size()), &needed, &count));
  bool found = false;
  for (DWORD i = 0; i < count; ++i)
    found |= std::u16string(reinterpret_cast<MONITOR_INFO_1W*>(monitors.data())[i].pName) == u"JX Omnira Print Monitor";
  EXPECT_TRUE(found);
  // The pre-install module ran once and the driver's date is on record.
  EXPECT_EQ(PreInstallRuns(), before + 1);
  // The record lies in a subkey named for the driver. It decides whether the module is due: the
  // second queue finds the same date and starts no run, and deleting the key leads to the run
  // expected further down.
  const std::u16string preCopy = std::u16string(kJXPrintSettingsKey) + u"\\PreCopy\\" + office.driver();
  EXPECT_NE(ReadMachineDword(preCopy, u"DriverDateH"), kAbsent);

  // A second queue of the same driver date: no second run.
  tovtest::TestQueue second;
  // The driver is already installed, so its date is the one on record from the first queue.
  ASSERT_TRUE(Install(second, u"Office 2", u"FILE:", true));
  hub::events::PrinterEventInitPre(u"Office 2", PRINTER_EVENT_INITIALIZE);
  hub::events::PrinterEventInitPost(u"Office 2", PRINTER_EVENT_INITIALIZE);
  EXPECT_EQ(QueueDword(second.printer(), u"StaticMode"), 1u);
  EXPECT_EQ(PreInstallRuns(), before + 1);
  // Without the record the module is due again.
  ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, preCopy.c_str()), ERROR_SUCCESS);
  hub::events::PrinterEventInitPost(u"Office 2", PRINTER_EVENT_INITIALIZE);
  // Two more runs than at the start: one for the first queue and one after the record was deleted.
  EXPECT_EQ(PreInstallRuns(), before + 2);

  // Other events only note the installer state.
  tovtest::TestQueue third;
  ASSERT_TRUE(Install(third, u"Office 3", u"FILE:", true));
  // Both halves are called with an event other than initialise, and the queue must come out with
  // neither the mark nor the mode.
  hub::events::PrinterEventInitPre(u"Office 3", PRINTER_EVENT_CACHE_REFRESH);
  hub::events::PrinterEventInitPost(u"Office 3", PRINTER_EVENT_CACHE_REFRESH);
  EXPECT_EQ(QueueDword(third.printer(), u"QuessaPrinter"), kAbsent);
  EXPECT_EQ(QueueDword(third.printer(), u"StaticMode"), kAbsent);
}

// The call answers 1 although no device was found, so the return value does not tell how the
// binding ended. That is read from the note left at the queue.
TEST_F(BindingTest, AStaticQueueWithoutAResolvableDeviceIsNotAttempted) {
  tovtest::TestQueue office;
  ASSERT_TRUE(Install(office, u"Office", u"FILE:", false));
  const std::u16string date = u"2026-03-05";
  SetPrinterDataW(office.printer(), const_cast<LPWSTR>(u"InstallDate"), REG_SZ,
                  reinterpret_cast<LPBYTE>(const_cast<char16_t*>(date.c_str())), DWORD((date.size() + 1) * 2));
  EXPECT_EQ(hub::binding::BindQueueToDevice(office.printer(), u"Office", nullptr, false), 1);
  DWORD type = 0;
  const std::vector<BYTE> note = QueueBytes(office.printer(), u"NotifyEACDate", &type);
  // Half the byte count also takes in the terminators, so the text is longer than its visible
  // part. Searching backwards from position 0 with rfind compares the beginning alone.
  const std::u16string text(reinterpret_cast<const char16_t*>(note.data()), note.size() / 2);
  EXPECT_EQ(text.rfind(u"Auto-Configuration Not Attempted :: Last configured 2026-03-05", 0), 0u) << "FILE: names no device";
  EXPECT_EQ(QueueDword(office.printer(), u"QuesNewInstall"), kAbsent);
}

// Goes from a typed address to a switched queue: a port is made that holds the address in its
// name, the model the agent reports is stored under that port's name, and the bidi cache flag is
// set. Repeating the address keeps the port, and a text that does not resolve leaves everything in
// place.
TEST_F(BindingTest, ASwitchToATypedAddressMakesThePortAndRemembersTheModel) {
  tovtest::TestQueue office;
  ASSERT_TRUE(Install(office, u"Office", u"FILE:", false));
  DWORD dynamic = 1;
  SetPrinterDataW(office.printer(), const_cast<LPWSTR>(u"QuesDynamicUI"), REG_DWORD,
                  reinterpret_cast<LPBYTE>(&dynamic), 4);
  ASSERT_TRUE(hub::binding::ApplyAddressToQueue(u"Office", u"127.0.0.1", false));
  const std::u16string port = QueuePort(office.printer());
  EXPECT_NE(port, u"FILE:");
  EXPECT_NE(port.find(u"127.0.0.1"), std::u16string::npos) << std::string(port.begin(), port.end());
  // The value's name is the port's name, so the queue can remember a model for each port it has
  // used.
  EXPECT_EQ(QueueText(office.printer(), port), u"JX Office 5");
  EXPECT_EQ(QueueDword(office.printer(), u"BidiCache"), 1u);
  EXPECT_EQ(QueueDword(office.printer(), u"FirstTimeCallForPrinterProperties"), 0u);
  EXPECT_EQ(QueueDword(office.printer(), u"QuesUpdateNow"), kAbsent);
  // The first switch without a counter starts it again and makes the
  // monitor due to free its resources.
  EXPECT_EQ(ReadUserDword(u"ChangedPorts"), 0u);
  // A missing counter is taken as the limit, so the first switch already resets it to 0 and sets
  // this value. The repeated call below must leave the counter at 0, which it would not if it
  // counted as a switch.
  EXPECT_NE(GetVolatileValue(hub::kFreeMUPs), 0u);
  // The same port and model again: nothing to change, the counter stays.
  ASSERT_TRUE(hub::binding::ApplyAddressToQueue(u"Office", u"127.0.0.1", false));
  EXPECT_EQ(QueuePort(office.printer()), port);
  EXPECT_EQ(ReadUserDword(u"ChangedPorts"), 0u);
  // A text nothing resolves switches nothing.
  EXPECT_FALSE(hub::binding::ApplyAddressToQueue(u"Office", u"\\\\nowhere", false));
  EXPECT_EQ(QueuePort(office.printer()), port);
}

// The guest's switch has to go through the package's monitor. The port is made beforehand by the
// administrator because the monitor refuses a port that does not exist, as the second switch shows
// with another name.
TEST_F(BindingTest, AUserWhoMayOnlyPrintIsSwitchedByThePackagesMonitor) {
  ASSERT_EQ(platform::AddTcpPort(u"IP_127.0.0.1", u"127.0.0.1", 9100, PROTOCOL_RAWTCP_TYPE, u"public", true), DWORD(ERROR_SUCCESS));
  tovtest::TestQueue office;
  ASSERT_TRUE(Install(office, u"Office", u"FILE:", false));
  platform::PackageMonitorServer monitor;
  ASSERT_TRUE(monitor.running());
  platform::SetCurrentUser(tovtest::kGuestUser);
  QPrint::PrintPath path;
  path.SetStringAttribute(u"Address", u"127.0.0.1", true);
  // Given by hand because no discovery runs here; the switch stores this model under the port's
  // name.
  path.device.modelName = "JX Office 5";
  {
    // The block ends the reference before the user is changed back, so the extension is made and
    // released as the guest.
    hub::ExtensionRef ext(u"Office");
    ASSERT_TRUE(ext);
    EXPECT_TRUE(hub::binding::SwitchQueueToDestination(*ext.get(), {u"Office", &path}, u"IP_127.0.0.1"));
  }
  // The results are read as the administrator, so the checks do not depend on what a guest may
  // read.
  platform::SetCurrentUser(tovtest::kAdminUser);
  EXPECT_EQ(QueuePort(office.printer()), u"IP_127.0.0.1");
  EXPECT_EQ(QueueText(office.printer(), u"IP_127.0.0.1"), u"JX Office 5") << "written through the monitor";
  EXPECT_EQ(QueueDword(office.printer(), u"BidiCache"), 1u);
  // The monitor takes no port that does not exist.
  platform::SetCurrentUser(tovtest::kGuestUser);
  {
    hub::ExtensionRef ext(u"Office");
    EXPECT_FALSE(hub::binding::SwitchQueueToDestination(*ext.get(), {u"Office", &path}, u"IP_10.9.9.9"));
  }
  platform::SetCurrentUser(tovtest::kAdminUser);
  EXPECT_EQ(QueuePort(office.printer()), u"IP_127.0.0.1");
}

// The child a test below starts as another user of the machine: it asks
// the package monitor's pipe to write one DWORD of a queue's printer data
// and leaves the answer in a file. Runs only when started so.
TEST(DISABLED_MonitorPipeChild, WritesOneValue) {
  // The request comes in through environment variables, since the child is started by a shell
  // command. The test is disabled so that an ordinary run, which does not set them, passes it
  // over.
  const char* queue = std::getenv("TOV_TEST_PIPE_QUEUE");
  const char* name = std::getenv("TOV_TEST_PIPE_VALUE");
  const char* out = std::getenv("TOV_TEST_PIPE_OUT");
  const char* number = std::getenv("TOV_TEST_PIPE_DWORD");
  ASSERT_TRUE(queue && name && out && number);
  // "port" is not a value's name but asks for a port switch, and the number variable then holds
  // the port's name. Any other name is written as a DWORD below the queue's driver data.
  if (std::string(name) == "port") {
    // The queue's port, as a choice switches a queue in dynamic mode.
    MonitorPipeClient monitor;
    const bool switched = monitor.SendCommand(monitor_message::kCommandSwitchPort, platform::FromUtf8(queue).c_str(),
                                              platform::FromUtf8(number).c_str());
    std::ofstream(out) << (switched ? "written" : "refused");
    return;
  }
  const DWORD value = DWORD(std::strtoul(number, nullptr, 10));
  QPrint::PrinterDataValues values;
  ASSERT_TRUE(values.SetValue((u"PrinterDriverData\\" + platform::FromUtf8(name)).c_str(), REG_DWORD, 4, &value));
  const bool written = WritePrinterDataThroughMonitor(platform::FromUtf8(queue).c_str(), values);
  // The answer is one word, which the parent compares with its table. The temporary stream is
  // closed at the end of the statement, so the file is complete before the process ends.
  std::ofstream(out) << (written ? "written" : "refused");
}

// Another user of the machine, who may only print, asks the package
// monitor's pipe to write a queue's values or to switch its port: a static
// queue's binding is an administrator's, a queue in dynamic mode takes what
// each person's choice brings but stays dynamic and keeps its device's
// verdict, and a queue of another driver is never the monitor's to write.
TEST_F(BindingTest, ThroughTheMonitorsPipeAnotherUserChangesNoStaticQueuesBinding) {
  // Takes the value by copy so that its address can be passed to the spooler, whose parameter is
  // not const.
  auto put = [](HANDLE printer, const char16_t* name, DWORD value) {
    ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<LPBYTE>(&value), 4),
              DWORD(ERROR_SUCCESS));
  };
  // Two queues of one driver, one bound by the administrator and one in dynamic mode, so the same
  // request can be tried on both.
  tovtest::TestQueue office, dynamic;
  ASSERT_TRUE(Install(office, u"Office", u"FILE:", false));
  ASSERT_TRUE(Install(dynamic, u"Dynamic", u"FILE:", true));
  put(office.printer(), u"StaticMode", 1);
  put(dynamic.printer(), u"StaticMode", 0);
  for (HANDLE printer : {office.printer(), dynamic.printer()}) {
    put(printer, u"QuesDeviceVerify", 1);
    put(printer, u"QuesDisableDuplex", 1);
  }
  platform::PackageMonitorServer monitor;
  ASSERT_TRUE(monitor.running());
  // Each row is one request by one user. For the restricted user the static queue refuses its port
  // and its verdict but takes a fact of the device; the dynamic queue takes the port but refuses
  // the verdict and the change of mode. The administrator's requests on the static queue go
  // through.
  struct Case {
    const char* who;
    bool restricted;
    const char* queue;
    const char* value;
    const char* number;  // the DWORD written, or the port switched to
    bool written;
  } cases[] = {
      {"mallory", true, "Office", "QuesDeviceVerify", "0", false},
      {"mallory", true, "Office", "QuesDisableDuplex", "0", true},  // a fact of the device, not its binding
      {"mallory", true, "Office", "port", "LPT1:", false},
      {"mallory", true, "Dynamic", "QuesDeviceVerify", "0", false},  // a refusal would lose the owner's jobs
      {"mallory", true, "Dynamic", "StaticMode", "1", false},        // it stays a queue of each person's choice
      {"mallory", true, "Dynamic", "QuesDisableDuplex", "0", true},
      {"mallory", true, "Dynamic", "port", "LPT1:", true},
      {"admin", false, "Office", "QuesDeviceVerify", "0", true},
      {"admin", false, "Office", "port", "LPT1:", true},
  };
  const std::string out = root_.path() + "/pipe-answer.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.who) + " " + c.queue + " " + c.value);
    // Every case starts with both values at 1. A written "0" then shows as 0 and a refused one as
    // 1, whatever the case before did.
    for (HANDLE printer : {office.printer(), dynamic.printer()}) {
      put(printer, u"QuesDeviceVerify", 1);
      put(printer, u"QuesDisableDuplex", 1);
    }
    // Removes the previous answer, so a child that ended without writing cannot pass with an old
    // "written" or "refused".
    std::filesystem::remove(out);
    // The child takes its identity from these variables. It has to be a process of its own,
    // because the pipe is to see another account than the one of this test.
    const std::string user = std::string(c.restricted ? "TOV_RESTRICTED=1 " : "TOV_RESTRICTED=0 ") +
                             "TOV_USER=" + c.who + " TOV_USER_SID=S-1-5-21-7-7-7-" +
                             (c.restricted ? "2002" : "500") + " ";
    HANDLE printer = std::string(c.queue) == "Office" ? office.printer() : dynamic.printer();
    const std::u16string portBefore = QueuePort(printer);
    // Starts this same test program again through its /proc entry, limited by the filter to the
    // child test; the first flag is needed because that test is disabled. The leak check is
    // switched off for the child, so its exit code tells about the request alone.
    ASSERT_EQ(tovtest::RunShell(user + "ASAN_OPTIONS=detect_leaks=0 TOV_TEST_PIPE_QUEUE=" + c.queue +
                                " TOV_TEST_PIPE_VALUE=" + c.value + " TOV_TEST_PIPE_DWORD=" + c.number +
                                " TOV_TEST_PIPE_OUT='" + out +
                                "' /proc/" + std::to_string(getpid()) +
                                "/exe --gtest_also_run_disabled_tests "
                                "--gtest_filter=DISABLED_MonitorPipeChild.WritesOneValue >/dev/null 2>&1"),
              0);
    EXPECT_EQ(tovtest::ReadFileBytes(out), c.written ? "written" : "refused");
    // After a switch the queue must be on the new port, after a refusal on the one it had. It is
    // then put back to the file port, so the next case does not start on the port it asks for.
    if (std::string(c.value) == "port") {
      EXPECT_EQ(QueuePort(printer), c.written ? platform::FromUtf8(c.number) : portBefore);
      EXPECT_TRUE(SetPortOf(printer, u"FILE:"));
    } else if (std::string(c.value) == "StaticMode") {
      // This value started at 0, unlike the others, so the expected numbers are the other way
      // round.
      EXPECT_EQ(QueueDword(printer, u"StaticMode"), c.written ? 1u : 0u);
    } else {
      EXPECT_EQ(QueueDword(printer, platform::FromUtf8(c.value).c_str()), c.written ? 0u : 1u);
    }
  }
}

// Follows the counter through a whole round. Missing counts as 8 and resets to 0; the next seven
// calls give 1 to 7 without touching the monitor's value; the eighth resets to 0 and sets it
// again.
TEST_F(BindingTest, ThePortChangeCounterFreesTheMonitorsResourcesEveryEighthSwitch) {
  // Absent: taken as 8, so the first switch resets it.
  hub::binding::CountPortChange();
  EXPECT_EQ(ReadUserDword(u"ChangedPorts"), 0u);
  EXPECT_NE(GetVolatileValue(hub::kFreeMUPs), 0u);
  // Cleared by hand so that the loop can see whether one of the seven calls sets it too early.
  SetVolatileValue(hub::kFreeMUPs, 0);
  for (DWORD n = 1; n <= 7; ++n) {
    hub::binding::CountPortChange();
    EXPECT_EQ(ReadUserDword(u"ChangedPorts"), n);
    EXPECT_EQ(GetVolatileValue(hub::kFreeMUPs), 0u);
  }
  hub::binding::CountPortChange();
  EXPECT_EQ(ReadUserDword(u"ChangedPorts"), 0u);
  EXPECT_NE(GetVolatileValue(hub::kFreeMUPs), 0u);
  // A machine's own count.
  SetDword(HKEY_CURRENT_USER, kJXPrintSettingsKey, u"FreeMUPCount", 2);
  SetVolatileValue(hub::kFreeMUPs, 0);
  hub::binding::CountPortChange();
  EXPECT_EQ(ReadUserDword(u"ChangedPorts"), 1u);
  hub::binding::CountPortChange();
  EXPECT_EQ(ReadUserDword(u"ChangedPorts"), 0u);
}

// State 1 stands for not attempted, 2 for attempted and failed, and 3 for done. The text given as
// the date is put at the end unchanged.
TEST(AutoConfigurationNote, StateTexts) {
  EXPECT_EQ(hub::binding::AutoConfigurationNote(1, u"d"), u"Auto-Configuration Not Attempted :: Last configured d");
  EXPECT_EQ(hub::binding::AutoConfigurationNote(2, u"d"), u"Not Auto-Configured :: Last configured d");
  EXPECT_EQ(hub::binding::AutoConfigurationNote(3, u"d"), u"Auto-Configured :: Last configured d");
}

}  // namespace queue_binding_test

#include "hub/job_redirection.h"
#include "hub/target_history.h"
#include "loopback_listener.h"

namespace queue_binding_test {

constexpr GUID kSnmpConfigurator = {0x0A65CA79, 0xF227, 0x41AA, {0xB4, 0xEC, 0x17, 0x89, 0x5F, 0x14, 0x95, 0xC1}};

// A destination of the profile's history (TCP/IP, the device at 127.0.0.1
// whose print port is `port`).
void AddHistoryEntry(const std::u16string& profile, const std::u16string& text, const std::u16string& address,
                     DWORD port) {
  // The history belongs to a profile, whose name is part of the key, so a resume has to name the
  // same profile to find the entry.
  const std::u16string key = std::u16string(kJXPrintSettingsKey) + u"\\" + profile + u"\\Target History";
  HKEY history = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &history,
                            nullptr),
            ERROR_SUCCESS);
  QPrint::TargetHistory h(history, 2);
  // Loads what is there before adding, because Save writes the whole list: a second call for the
  // same profile keeps the first entry.
  h.Load();
  // Made with new and handed to the history by Add; nothing here deletes it.
  auto* p = new QPrint::PrintPath;
  p->SetStringAttribute(u"DisplayString", text, true);
  p->SetStringAttribute(u"Address", address, true);
  p->SetStringAttribute(u"IPAddress", address, true);
  p->SetNumericAttribute(u"Port", port, true);
  p->discovery = hub::binding::kTcpIpServiceId;
  p->AddConfigurator(kSnmpConfigurator);
  h.Add(p);
  ASSERT_TRUE(h.Save());
  // Closed after Save, since the history object works on this open key.
  RegCloseKey(history);
}

// Pauses the job before its bytes are written, so that nothing reaches the port until the test
// resumes it. Returns the job's id, or 0 when the document could not be started.
DWORD PausedJob(HANDLE printer, const std::string& bytes) {
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"Report"), nullptr, const_cast<LPWSTR>(u"RAW")};
  const DWORD job = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
  if (!job) return 0;
  SetJobW(printer, job, 0, nullptr, JOB_CONTROL_PAUSE);
  DWORD written = 0;
  WritePrinter(printer, const_cast<char*>(bytes.data()), DWORD(bytes.size()), &written);
  EndDocPrinter(printer);
  return job;
}

// The whole way of a resume: a paused job on the file port, a history entry that points at a
// listener, and a command line built from the request. Afterwards the queue must be on another
// port and the listener must have received exactly the job's bytes. The quotes in the
// destination's name check that it survives the line.
TEST_F(BindingTest, AResumedJobGoesToItsHistoryDestinationsNewPort) {
  tovtest::LoopbackListener listener;
  ASSERT_TRUE(listener.ok());
  tovtest::TestQueue office;
  ASSERT_TRUE(Install(office, u"Office", u"FILE:", false));
  AddHistoryEntry(u"Floor 2", u"Lab \"B\"", u"127.0.0.1", DWORD(listener.port()));

  const DWORD job = PausedJob(office.printer(), "%!PS job bytes\n");
  ASSERT_NE(job, 0u);
  hub::binding::ResumeRequest request;
  request.pausedJobId = job;
  request.printer = u"Office";
  request.destination = u"Lab \"B\"";
  request.profile = u"Floor 2";
  hub::binding::ResumePrintJob(nullptr, hub::binding::ResumeCommandLine(u"C:\\tov\\tovhub.dll", request));
  const std::u16string port = QueuePort(office.printer());
  EXPECT_NE(port, u"FILE:");
  // The port is compared before this, but the bytes can be compared only after the client has
  // closed its connection.
  ASSERT_TRUE(listener.WaitForClientEnd());
  EXPECT_EQ(listener.Received(), "%!PS job bytes\n");
  listener.Release();
}

// Two ways a resume can go wrong, with different ends. A line that lacks the profile changes
// nothing, so the same job can be used for the second half, where the profile is given but the
// destination is not in its history; that deletes the job and keeps the port.
TEST_F(BindingTest, ALineWithoutAKeyKeepsTheJobPausedAndARefusedDestinationDeletesIt) {
  tovtest::TestQueue office;
  ASSERT_TRUE(Install(office, u"Office", u"FILE:", false));
  const std::u16string port = QueuePort(office.printer());
  hub::binding::ResumeRequest request;
  request.printer = u"Office";
  request.profile = u"Floor 2";
  // Asks without a buffer. For an existing job the call then fails for lack of room, so that error
  // counts as "exists"; another error means that the job is gone.
  auto exists = [&](DWORD id) {
    DWORD needed = 0;
    return GetJobW(office.printer(), id, 1, nullptr, 0, &needed) || GetLastError() == ERROR_INSUFFICIENT_BUFFER;
  };
  // A line without its profile key changes nothing: the job stays paused.
  const DWORD kept = PausedJob(office.printer(), "kept\n");
  ASSERT_NE(kept, 0u);
  // The id consists of digits, so its bytes can be copied one by one into a wide string.
  const std::string id = std::to_string(kept);
  hub::binding::ResumePrintJob(nullptr, u"/pausedJobId=" + std::u16string(id.begin(), id.end()) +
                                            u" /previousJobId=-1 /printer=\"Office\" /dest=\"Lab\"");
  EXPECT_TRUE(exists(kept));
  // A destination the history does not hold is refused: the job is deleted.
  request.pausedJobId = kept;
  request.destination = u"Not in the history";
  hub::binding::ResumePrintJob(nullptr, hub::binding::ResumeCommandLine(u"C:\\tov\\tovhub.dll", request));
  EXPECT_FALSE(exists(kept));
  EXPECT_EQ(QueuePort(office.printer()), port) << "the queue stays on its port";
}

}  // namespace queue_binding_test

#include <filesystem>
#include <functional>

#include "hub/resource_loader.h"
#include "hub/status_dialogs.h"
#include "platform/ui.h"
#include "platform/ui_render.h"
#include "platform/user_test.h"
#include "png_reader.h"
#include "win32/threads.h"

namespace queue_binding_test {

// Cuts texts longer than 399 characters, as the buffer of 400 includes the terminator. No text
// gives an empty string.
std::u16string WindowString(HWND hwnd) {
  char16_t buffer[400] = {};
  int n = GetWindowTextW(hwnd, buffer, 400);
  return std::u16string(buffer, n > 0 ? n : 0);
}

// Reads the expected text from the hub's own resources through the extension of "Office", so the
// tests follow the strings and do not repeat their wording.
std::u16string HubString(UINT id) {
  hub::ExtensionRef ext(u"Office");
  return ext->resourceLoader()->LoadString(id);
}

// A worker that waits for the test's word, then ends with the result and
// command the test gives.
struct HeldStatusDialog : PrinterStatusDialog {
  using PrinterStatusDialog::PrinterStatusDialog;
  // A manual-reset event: once set it stays set, so the destructor may set it again after the test
  // has done so, and a worker that starts waiting late passes straight through.
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  LONG endResult = ERROR_CANCELLED;
  int endCommand = kStatusFailedCommand;
  // First the worker is let go, then waited for, and the handle is closed last. In another order
  // the worker could still be waiting on a closed handle or using members that are already
  // destroyed.
  ~HeldStatusDialog() override {
    SetEvent(release);
    WaitForWorker();
    CloseHandle(release);
  }
  void Verify(bool) override {
    // Far above the work: the test releases the worker itself.
    WaitForSingleObject(release, 60000);
    Finish(endResult, endCommand);
  }
};

// Presses Cancel from the worker once the new queue exists.
struct CancelAfterMaking : MakePermanentDialog {
  using MakePermanentDialog::MakePermanentDialog;
  std::u16string madeName;
  // The message is sent, not posted, so the worker continues after the dialog has dealt with the
  // Cancel. The cancellation is therefore in place before the next step of the work.
  void QueueMade(const std::u16string& name) override {
    madeName = name;
    SendMessageW(GetWindowHandle(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  }
};

// Adds a simulated person to the binding fixture, so that modal status dialogs can run to the end
// of their worker and message boxes are answered with OK. It also holds the queue and the
// destination that the make-permanent tests share.
class StatusDialogTest : public BindingTest {
 protected:
  // The person at the screen lets the status dialog run until its worker
  // ends it (the wait, far above the work, ends with the dialog), and
  // confirms the boxes.
  void SetUp() override {
    // The base fixture comes first, as it sets up the root and the services. The script is set for
    // every dialog and box of the test, hence the "times=*".
    BindingTest::SetUp();
    std::string error;
    auto script = platform::ui::UserScript::Parse(
        "dialog module=tovhubres id=105 times=* : wait 120000\nmsgbox times=* : answer IDOK\n", &error);
    ASSERT_TRUE(script.has_value()) << error;
    platform::ui::SetScript(std::move(*script));
  }
  void TearDown() override {
    // The hooks refer to locals of the test and go before anything else; the base fixture is torn
    // down last, after the user interface has been reset.
    platform::SetModalDialogHook({});
    platform::SetMessageBoxResponder({});
    platform::ClearMessageBoxes();
    for (auto& problem : platform::ui::ResetForTest()) ADD_FAILURE() << problem;
    BindingTest::TearDown();
  }
  // The selection queue "Office" on the device's TCP port, with the PJL mark.
  void OfficeOnTcpPort(tovtest::TestQueue& office) {
    // The port has to exist before a queue can be installed on it. The value added to the queue
    // afterwards is one that a permanent copy is expected to take along.
    ASSERT_EQ(platform::AddTcpPort(u"IP_127.0.0.1", u"127.0.0.1", 9100, PROTOCOL_RAWTCP_TYPE, u"public", true),
              DWORD(ERROR_SUCCESS));
    ASSERT_TRUE(Install(office, u"Office", u"IP_127.0.0.1", false));
    DWORD one = 1;
    SetPrinterDataW(office.printer(), const_cast<LPWSTR>(u"AddPJLPrintSettings"), REG_DWORD,
                    reinterpret_cast<LPBYTE>(&one), 4);
    hub::ExtensionRef ext(u"Office");
    ext->EnsureDestinationContext(u"Office", nullptr);
  }
  // The nickname ends in two blanks on purpose: the new queue's name drops them, while dialogs and
  // boxes show the nickname as it is. The model is filled in because nothing here asks the device.
  static QPrint::PrintPath LabPath() {
    QPrint::PrintPath path;
    path.SetStringAttribute(u"Nickname", u"Lab Printer  ", true);
    path.SetStringAttribute(u"DisplayString", u"Lab (display)", true);
    path.SetStringAttribute(u"Address", u"127.0.0.1", true);
    path.SetStringAttribute(u"PrinterName", u"LabUnique", true);
    path.device.modelName = "JX Office 5";
    return path;
  }
};

// Runs the same creation once directly and once as a user who has to go through the monitor, and
// expects the same queue both times. Then come two names that cannot work: one the spooler
// refuses, which gives an error box, and one of blanks, which makes no queue.
TEST_F(StatusDialogTest, MakePermanentCreatesTheFileQueueWithItsValuesDirectlyAndThroughTheMonitor) {
  tovtest::TestQueue office;
  OfficeOnTcpPort(office);
  platform::PackageMonitorServer monitor;
  ASSERT_TRUE(monitor.running());
  struct Case {
    const char* who;
    const platform::UserIdentity* user;
  } cases[] = {{"administrator", &tovtest::kAdminUser}, {"user who may only print", &tovtest::kGuestUser}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    platform::ClearMessageBoxes();
    QPrint::PrintPath path = LabPath();
    platform::SetCurrentUser(*c.user);
    const bool made = RunMakePermanentDialog(nullptr, &path, u"Office");
    platform::SetCurrentUser(tovtest::kAdminUser);
    // The lambda delivers the text of the last message box, so a failure shows the reason the
    // person would have seen.
    ASSERT_TRUE(made) << [] {
      auto boxes = platform::MessageBoxes();
      return boxes.empty() ? std::string() : std::string(boxes.back().text.begin(), boxes.back().text.end());
    }();
    HANDLE lab = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Lab Printer"), &lab, &all)) << "the name without its blanks";
    std::vector<BYTE> level2;
    {
      // The fields checked below point into this buffer, which is why it is declared outside the
      // block and outlives the two calls.
      DWORD needed = 0;
      GetPrinterW(lab, 2, nullptr, 0, &needed);
      level2.resize(needed);
      ASSERT_TRUE(GetPrinterW(lab, 2, level2.data(), needed, &needed));
    }
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(level2.data());
    EXPECT_EQ(std::u16string(info->pPortName), u"IP_127.0.0.1") << "made on FILE:, then switched to the source's port";
    EXPECT_EQ(std::u16string(info->pComment), u"PermanentInstance");
    EXPECT_EQ(std::u16string(info->pDriverName), office.driver());
    EXPECT_TRUE(info->Attributes & PRINTER_ATTRIBUTE_LOCAL);
    ASSERT_NE(info->pDevMode, nullptr);
    EXPECT_EQ(std::u16string(info->pDevMode->dmDeviceName), u"Lab Printer");
    EXPECT_EQ(QueueDword(lab, u"StaticMode"), 1u);
    EXPECT_EQ(QueueText(lab, u"UniquePrinterName"), u"LabUnique");
    EXPECT_EQ(QueueText(lab, u"IP_127.0.0.1"), u"JX Office 5") << "the model under the port's name";
    EXPECT_EQ(QueueDword(lab, u"AddPJLPrintSettings"), 1u);
    EXPECT_EQ(QueueDword(lab, u"QuesUpdateNow"), kAbsent);
    // The next case makes a queue of the same name, so this one has to go first. The handle was
    // opened with full access for that purpose.
    DeletePrinter(lab);
    ClosePrinter(lab);
    // The information box names the display name; the flow's marks are gone.
    auto boxes = platform::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"\"Lab Printer  \" is now a printer of its own.");
    EXPECT_EQ(boxes[0].caption, HubString(kMakePermanentTitleString));
    EXPECT_TRUE(boxes[0].type & MB_ICONINFORMATION);
    // Both values mark a creation in progress and must not outlast it, also when the monitor did
    // the work.
    EXPECT_EQ(ReadUserDword(u"MakePermanentInstance"), kAbsent);
    EXPECT_EQ(GetVolatileValue(hub::kQuesUpdateNowProtectedMode), 0u);
  }
  // A name the spooler refuses: an error box with the system's reason.
  platform::ClearMessageBoxes();
  QPrint::PrintPath bad = LabPath();
  bad.SetStringAttribute(u"Nickname", u"Lab\\Printer", true);
  EXPECT_FALSE(RunMakePermanentDialog(nullptr, &bad, u"Office"));
  auto boxes = platform::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  // The box holds the sentence with the nickname and, after an empty line, the system's text for
  // the error. The second part is added just when the system has such a text, as the expected
  // string does here.
  std::u16string expected = u"\"Lab\\Printer\" could not be made a printer of its own.";
  char16_t reason[512] = {};
  if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_INVALID_PRINTER_NAME, 0,
                     reason, 512, nullptr))
    expected += std::u16string(u"\r\n\r\n") + reason;
  EXPECT_EQ(boxes[0].text, expected) << std::string(boxes[0].text.begin(), boxes[0].text.end());
  EXPECT_EQ(boxes[0].caption, HubString(kInternalErrorCaptionString));
  // Blanks only: no queue and the result stays -1.
  QPrint::PrintPath blank = LabPath();
  blank.SetStringAttribute(u"Nickname", u"   ", true);
  hub::ExtensionRef ext(u"Office");
  ext->EnsureDestinationContext(u"Office", nullptr);
  // Shown directly instead of through RunMakePermanentDialog, so that the result can be read from
  // the object: -1 is left when no step of the work has set another.
  MakePermanentDialog dialog(ext.get(), &blank);
  EXPECT_EQ(ShowQuessaDialog(&dialog, nullptr, kStatusDialogTemplate, kMakePermanentTitleString),
            kStatusFailedCommand);
  EXPECT_EQ(dialog.GetVerifyResult(), -1);
}

// The dialog is cancelled at the moment the queue exists, so the queue has to be deleted again.
// The administrator can do that, and the result is "cancelled". The guest cannot delete what the
// monitor made, so the result is "access denied" and the queue is still there.
TEST_F(StatusDialogTest, ACancelAfterTheQueueWasMadeDeletesItAndAQueueLeftBehindIsAFailure) {
  tovtest::TestQueue office;
  OfficeOnTcpPort(office);
  platform::PackageMonitorServer monitor;
  ASSERT_TRUE(monitor.running());
  struct Case {
    const char* who;
    const platform::UserIdentity* user;
    LONG result;
    bool remains;
  } cases[] = {
      {"administrator: deleted", &tovtest::kAdminUser, ERROR_CANCELLED, false},
      // The monitor made it; this user may not delete it: no success.
      {"user who may only print: not deleted", &tovtest::kGuestUser, ERROR_ACCESS_DENIED, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    QPrint::PrintPath path = LabPath();
    hub::ExtensionRef ext(u"Office");
    ext->EnsureDestinationContext(u"Office", nullptr);
    CancelAfterMaking dialog(ext.get(), &path);
    platform::SetCurrentUser(*c.user);
    const INT_PTR shown = ShowQuessaDialog(&dialog, nullptr, kStatusDialogTemplate, kMakePermanentTitleString);
    platform::SetCurrentUser(tovtest::kAdminUser);
    EXPECT_EQ(dialog.madeName, u"Lab Printer");
    EXPECT_EQ(shown, kStatusFailedCommand);
    EXPECT_EQ(dialog.GetVerifyResult(), c.result);
    EXPECT_TRUE(dialog.IsCancelled());
    HANDLE lab = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    // Opened as the administrator, so a failure to open means that the queue is gone and not that
    // access was refused.
    const bool remains = OpenPrinterW(const_cast<LPWSTR>(u"Lab Printer"), &lab, &all);
    EXPECT_EQ(remains, c.remains);
    if (remains) {
      EXPECT_EQ(QueueDword(lab, u"StaticMode"), kAbsent) << "a cancelled queue is not set up";
      // Removes the queue that was left behind, so that it does not stay in the spooler for the
      // rest of the test.
      DeletePrinter(lab);
      ClosePrinter(lab);
    }
  }
}

// While the worker runs, a command is put off and counted: ten clicks give 1 to 10. The eleventh
// does not raise the count but is handled at once, which shows as the stopping text, and the
// dialog still stays until the worker's own command ends it.
TEST_F(StatusDialogTest, TenCommandsWaitForTheWorkerAndTheEleventhIsHandledAtOnce) {
  tovtest::TestQueue office;
  OfficeOnTcpPort(office);
  QPrint::PrintPath path = LabPath();
  hub::ExtensionRef ext(u"Office");
  HeldStatusDialog dialog(ext.get(), &path);
  std::vector<int> counts;
  std::u16string statusBefore, statusAfter;
  bool upAfterEleven = false;
  // The hook runs on the dialog's thread, and so do the sent messages. Each count can thus be read
  // directly after its click.
  platform::SetModalDialogHook([&](HWND hwnd) {
    statusBefore = WindowString(GetDlgItem(hwnd, kStatusLineControl));
    for (int i = 0; i < 11; ++i) {
      SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      counts.push_back(dialog.deferredCount());
    }
    statusAfter = WindowString(GetDlgItem(hwnd, kStatusLineControl));
    upAfterEleven = IsWindow(hwnd) && dialog.VerificationRunning();
    // The worker posts its command and ends before the loop runs again.
    SetEvent(dialog.release);
    // By now the worker has been released, so stopping it here does not wait for the long timeout.
    // Its command is handled when the dialog's loop runs again.
    dialog.StopVerification();
  });
  const INT_PTR shown = ShowQuessaDialog(&dialog, nullptr, kStatusDialogTemplate, kVerifyTitleString);
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10}));
  EXPECT_EQ(statusBefore, u"");
  EXPECT_EQ(statusAfter, HubString(kStoppingString)) << "the eleventh cancel is answered, not deferred";
  EXPECT_TRUE(upAfterEleven) << "and swallowed while the worker runs";
  EXPECT_EQ(shown, kStatusFailedCommand) << "the worker's command ends the dialog";
  EXPECT_EQ(dialog.GetVerifyResult(), LONG(ERROR_CANCELLED));
  EXPECT_TRUE(dialog.IsCancelled());
}

// Takes one picture at rest and one after the first step of the animation and compares them by
// colour counts. The held worker keeps the dialog still for both; its result is set to success, so
// the dialog must end with IDOK.
TEST_F(StatusDialogTest, TheStatusDialogAsAPictureShowsTheStillRingTheNameAndTheStatus) {
  tovtest::TestQueue office;
  OfficeOnTcpPort(office);
  QPrint::PrintPath path = LabPath();
  hub::ExtensionRef ext(u"Office");
  HeldStatusDialog dialog(ext.get(), &path);
  dialog.endCommand = IDOK;
  dialog.endResult = 0;
  const std::filesystem::path still = std::filesystem::path(root_.path()) / "status-still.png";
  const std::filesystem::path moving = std::filesystem::path(root_.path()) / "status-moving.png";
  RECT status{}, picture{};
  std::u16string title, name;
  LONG weight = 0;
  platform::SetModalDialogHook([&](HWND hwnd) {
    title = WindowString(hwnd);
    name = WindowString(GetDlgItem(hwnd, kStatusNameControl));
    LOGFONTW lf{};
    HFONT font = reinterpret_cast<HFONT>(SendDlgItemMessageW(hwnd, kStatusLabelControl2, WM_GETFONT, 0, 0));
    // The weight is read while the dialog is up, since the font belongs to it. The start value 0
    // remains if the control has no font.
    if (font && GetObjectW(font, sizeof lf, &lf)) weight = lf.lfWeight;
    dialog.SetStatusText(kCheckingString);
    // Fills the two rectangles in one loop. They are mapped to client coordinates, which is what
    // the search for the offset further down needs.
    for (auto [id, rect] : {std::pair<int, RECT*>{kStatusLineControl, &status}, {kAnimationControl, &picture}}) {
      GetWindowRect(GetDlgItem(hwnd, id), rect);
      MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(rect), 2);
    }
    // Has to come before the first NextFrame, since that call replaces the still picture. The
    // worker is released after the second picture, so the dialog cannot end in between.
    ASSERT_TRUE(platform::ui::RenderToPng(hwnd, still));
    dialog.animation()->NextFrame();
    ASSERT_TRUE(platform::ui::RenderToPng(hwnd, moving));
    SetEvent(dialog.release);
  });
  EXPECT_EQ(ShowQuessaDialog(&dialog, nullptr, kStatusDialogTemplate, kVerifyTitleString), IDOK);
  EXPECT_EQ(title, HubString(kVerifyTitleString));
  EXPECT_EQ(name, u"Lab Printer  ") << "the nickname as it is";
  EXPECT_EQ(weight, 800);
  for (const auto& file : {still, moving})
    ASSERT_EQ(std::system(("pngcheck -q '" + file.string() + "' > /dev/null 2>&1").c_str()), 0) << file;
  tovtest::Png a, b;
  ASSERT_TRUE(tovtest::ReadPng(still.string(), &a));
  ASSERT_TRUE(tovtest::ReadPng(moving.string(), &b));
  const COLORREF ring = RGB(0x3B, 0x9B, 0xD0), dot = RGB(0x37, 0x79, 0x2A);
  // Counts the pixels of exactly one colour; the comparison yields 0 or 1.
  auto count = [](const tovtest::Png& png, COLORREF colour) {
    int n = 0;
    for (int y = 0; y < png.height; ++y)
      for (int x = 0; x < png.width; ++x) n += png.At(x, y) == colour;
    return n;
  };
  EXPECT_GT(count(a, ring), 40) << "the still ring";
  EXPECT_EQ(count(a, dot), 0) << "no moving dot before the first tick";
  EXPECT_GT(count(b, dot), 10) << "the first frame's dot";
  // At rest the ring holds a printer, so that it does not read as work going
  // on; the moving frames do not (the texts may hold a few pixels of its grey).
  const COLORREF printer = RGB(0x50, 0x50, 0x50);
  EXPECT_GT(count(a, printer) - count(b, printer), 60) << "the printer of the still picture";
  // The picture holds the client area (a frame may surround it): the ring's
  // centre is the centre of the 32-pixel control, which gives the offset.
  int minX = a.width, maxX = -1, minY = a.height, maxY = -1;
  // Finds the smallest box around all pixels of the ring's colour. The start values lie outside
  // the picture, so without a hit maxX stays at -1 and the ASSERT below stops the test.
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (a.At(x, y) == ring) minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y),
                              maxY = std::max(maxY, y);
  ASSERT_GE(maxX, 0);
  EXPECT_EQ(maxX - minX, maxY - minY) << "a round ring";
  // The offset is the ring's centre in the picture minus the control's centre in the client area.
  // A ring from 12 to 39 has its centre at (12 + 39 + 1) / 2 = 26; a control that starts at 10 has
  // its centre at 26 too, so the offset is 0.
  const int dx = (minX + maxX + 1) / 2 - (picture.left + 16), dy = (minY + maxY + 1) / 2 - (picture.top + 16);
  EXPECT_GE(dx, 0);
  EXPECT_GE(dy, 0);
  // The status line holds dark text pixels in its own place.
  auto darkIn = [&](const RECT& r) {
    // Moves the rectangle by the offset and counts pixels whose three channels are all below 90.
    // The loops also stop at the picture's right and bottom edges.
    int dark = 0;
    for (int y = r.top + dy; y < r.bottom + dy && y < a.height; ++y)
      for (int x = r.left + dx; x < r.right + dx && x < a.width; ++x) {
        const COLORREF c = a.At(x, y);
        dark += GetRValue(c) < 90 && GetGValue(c) < 90 && GetBValue(c) < 90;
      }
    return dark;
  };
  EXPECT_GT(darkIn(status), 20) << "\"Checking the printer...\"";
}

}  // namespace queue_binding_test

namespace queue_binding_test {

// The BidiState watch of the apply step, with the worker held there.
struct HeldVerifyDialog : PrintPathVerifyDialog {
  HeldVerifyDialog(QuessaPrintingExtension* extension, QPrint::PrintPath* path)
      : PrintPathVerifyDialog(extension, path) {}
  // Two manual-reset events connect the threads: `atApply` tells the test that the worker has
  // reached its step, and `release` lets the worker finish.
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE atApply = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Waits for the worker before the handles are closed, as it uses both of them.
  ~HeldVerifyDialog() override {
    SetEvent(release);
    WaitForWorker();
    CloseHandle(release);
    CloseHandle(atApply);
  }
  void Verify(bool) override {
    // The step and the watch are set before the event, so a test that has waited for `atApply` can
    // count on both.
    m_step = 3;
    m_watchBidi = true;
    SetEvent(atApply);
    WaitForSingleObject(release, 60000);
    Finish(0, IDOK);
  }
};

// The paused job comes first because it leaves the queue on the file port, from which the second
// case then starts. Both cases check the device and end with step 3; only the second gives the
// queue a new port, and there the dialog still remembers the old one.
TEST_F(StatusDialogTest, TheVerifyDialogAppliesTheDestinationOrOnlyChecksItForAPausedJob) {
  tovtest::LoopbackListener listener;
  ASSERT_TRUE(listener.ok());
  tovtest::TestQueue office;
  ASSERT_TRUE(Install(office, u"Office", u"FILE:", false));
  struct Case {
    const char* what;
    bool paused;
    bool switched;
  } cases[] = {{"a paused job: checked, the port kept", true, false}, {"applied: a port of the device", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QPrint::PrintPath path;
    path.SetStringAttribute(u"DisplayString", u"Lab", true);
    path.SetStringAttribute(u"Address", u"127.0.0.1", true);
    path.SetStringAttribute(u"IPAddress", u"127.0.0.1", true);
    path.SetNumericAttribute(u"Port", DWORD(listener.port()), true);
    path.discovery = hub::binding::kTcpIpServiceId;
    path.AddConfigurator(kSnmpConfigurator);
    if (c.paused) path.SetNumericAttribute(u"PausePrintJob", 1, true);
    hub::ExtensionRef ext(u"Office");
    ext->EnsureDestinationContext(u"Office", nullptr);
    PrintPathVerifyDialog dialog(ext.get(), &path);
    // The value before the worker starts; when the dialog has ended it must be 3.
    EXPECT_EQ(dialog.step(), 5);
    EXPECT_EQ(QueueDword(office.printer(), u"BidiState"), 0u) << "written at construction";
    // Remembered because the dialog runs on this thread, whose priority must be the same
    // afterwards.
    const int priority = GetThreadPriority(GetCurrentThread());
    EXPECT_EQ(ShowQuessaDialog(&dialog, nullptr, kStatusDialogTemplate, kVerifyTitleString), IDOK);
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), priority) << "the caller's thread as it was";
    EXPECT_EQ(dialog.GetVerifyResult(), 0);
    EXPECT_EQ(dialog.step(), 3);
    // In the first case the queue has not moved, so the saved port equals the present one; in the
    // second it is the port before the switch.
    EXPECT_EQ(dialog.savedPort(), c.switched ? u"FILE:" : QueuePort(office.printer()));
    EXPECT_EQ(QueuePort(office.printer()) != u"FILE:", c.switched);
  }
}

// The check of a destination picked in the chooser tells the chooser the
// check's own result: a destination the discovery service need not confirm
// but whose device nobody identifies fails with the validation's 0 (the
// chooser then offers to forget it), one its service cannot confirm with
// that service's status.
TEST_F(StatusDialogTest, TheChoosersCheckHandsOverTheChecksOwnResult) {
  // Both cases return 3 and leave the queue alone, so the difference lies in the result handed
  // over. The entry that needs no confirmation gets as far as the validation and yields 0; the
  // other stops earlier with ERROR_CANCELLED.
  tovtest::TestQueue office;
  ASSERT_TRUE(Install(office, u"Office", u"FILE:", false));
  hub::ExtensionRef ext(u"Office");
  ext->EnsureDestinationContext(u"Office", nullptr);
  struct Case {
    const char* what;
    bool confirmed;
    LONG result;
  } cases[] = {{"not identified", true, 0}, {"no service to confirm it", false, LONG(ERROR_CANCELLED)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QPrint::PrintPath path;
    path.SetStringAttribute(u"DisplayString", u"Lab", true);
    path.SetStringAttribute(u"Address", u"192.0.2.9", true);
    if (c.confirmed) path.SetNumericAttribute(u"ValidateDevice", 0, true);
    // Starts with a number that neither case expects, so an untouched result is noticed.
    LONG result = 99;
    EXPECT_EQ(hub::binding::VerifyChosenDestination(*ext.get(), &path, nullptr, &result), 3);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(QueuePort(office.printer()), u"FILE:") << "the queue stays where it was";
  }
}

// Plays the device's side by writing the state into the queue and sending the timer message by
// hand. States 1, 2 and 3 have a text each; after 3 the watch ends, so the last 1 no longer
// changes the line.
TEST_F(StatusDialogTest, TheBidiStatesOfTheApplyStepShowTheirStringsUntilTheLast) {
  tovtest::TestQueue office;
  ASSERT_TRUE(Install(office, u"Office", u"FILE:", false));
  QPrint::PrintPath path;
  path.SetStringAttribute(u"Nickname", u"Lab", true);
  hub::ExtensionRef ext(u"Office");
  ext->EnsureDestinationContext(u"Office", nullptr);
  HeldVerifyDialog dialog(ext.get(), &path);
  std::vector<std::u16string> shown;
  platform::SetModalDialogHook([&](HWND hwnd) {
    // Waits until the worker has switched the watch on. A timer message before that would not look
    // at the state.
    ASSERT_EQ(WaitForSingleObject(dialog.atApply, 60000), WAIT_OBJECT_0);
    for (DWORD state : {1u, 2u, 2u, 3u, 1u}) {
      // The value is written before the timer message, whose handler reads it. The message is
      // sent, so the line can be read right after the call.
      SetPrinterDataW(office.printer(), const_cast<LPWSTR>(u"BidiState"), REG_DWORD,
                      reinterpret_cast<LPBYTE>(&state), 4);
      SendMessageW(hwnd, WM_TIMER, kAnimationTimer, 0);
      shown.push_back(WindowString(GetDlgItem(hwnd, kStatusLineControl)));
    }
    SetEvent(dialog.release);
  });
  EXPECT_EQ(ShowQuessaDialog(&dialog, nullptr, kStatusDialogTemplate, kVerifyTitleString), IDOK);
  const std::u16string s136 = HubString(kBidiReadingString), s137 = HubString(kBidiApplyingString),
                       s138 = HubString(kBidiReadyString);
  EXPECT_EQ(shown, (std::vector<std::u16string>{s136, s137, s137, s138, s138})) << "after 3 the watch is off";
}

}  // namespace queue_binding_test

#include <fstream>
#include <sstream>

namespace queue_binding_test {

// tovhost's make-permanent in a process of its own, with the status dialog
// pictured at its first idle moment, and its help and reasons.
TEST_F(StatusDialogTest, TovhostMakesTheCurrentDestinationPermanentAndPicturesTheStatusDialog) {
  // Prepares everything the other process will need in the registry and the spooler of this root:
  // a selection queue, the current profile and address, and a history with two entries. The
  // process shares nothing else with the test.
  tovtest::TestQueue office;
  ASSERT_TRUE(Install(office, u"Office", u"FILE:", false));
  // The destination of the queue's last job: the current address of a
  // selection queue, found in the current profile's history.
  SetString(HKEY_CURRENT_USER, kJXPrintSettingsKey, u"CurrentProfile", u"Floor 2");
  SetString(HKEY_CURRENT_USER, kJXPrintSettingsKey, u"CurrentAddress", u"Lab");
  // Mode 0 makes it a selection queue, for which the current address counts.
  DWORD selection = 0;
  SetPrinterDataW(office.printer(), const_cast<LPWSTR>(u"StaticMode"), REG_DWORD,
                  reinterpret_cast<LPBYTE>(&selection), 4);
  AddHistoryEntry(u"Floor 2", u"Lab", u"127.0.0.1", 9100);
  AddHistoryEntry(u"Floor 2", u"Other", u"127.0.0.2", 9100);  // the front, not the last job's
  {
    // Give the destination its name.
    const std::u16string key = std::u16string(kJXPrintSettingsKey) + u"\\Floor 2\\Target History";
    HKEY history = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_ALL_ACCESS, &history), ERROR_SUCCESS);
    QPrint::TargetHistory h(history, 2);
    h.Load();
    bool named = false;
    // Searches by text because the wanted entry is not the first: "Other" was added after it.
    // `named` makes sure that the nickname was really given before the list is saved.
    for (auto entry = h.entries().begin(); entry != h.entries().end(); ++entry)
      if (h.GetEntryText(entry) == u"Lab") entry->Get()->SetStringAttribute(u"Nickname", u"Lab Printer", true), named = true;
    ASSERT_TRUE(named);
    ASSERT_TRUE(h.Save());
    RegCloseKey(history);
  }
  const std::string dir = root_.path();
  // The same account as this process, so the same per-user settings.
  const std::string host = "ASAN_OPTIONS=detect_leaks=0 TOV_USER=tovuser TOV_USER_DOMAIN=TOVPC "
                           "TOV_USER_SID=S-1-5-21-1-2-3-1001 '" +
                           std::string(TOV_OUTPUT_DIR) + "/tovhost' --root '" + dir + "' ";
  const std::string script = dir + "/person.txt", pictures = dir + "/pictures", out = dir + "/out.txt";
  std::ofstream(script) << "dialog module=tovhubres id=105 : wait 120000\nmsgbox times=* : answer IDOK\n";
  // A file that cannot be opened gives an empty text, so a missing output shows up as a failed
  // search.
  auto read = [](const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  // Help ends with 0. A missing queue name and an option that the command does not know both end
  // with 2, which sets a wrong call apart from the 1 of a failed creation further down.
  EXPECT_EQ(tovtest::RunShell(host + "hub make-permanent --help >'" + out + "' 2>&1"), 0);
  EXPECT_NE(read(out).find("usage: tovhost hub make-permanent QUEUE"), std::string::npos) << read(out);
  EXPECT_EQ(tovtest::RunShell(host + "hub make-permanent >/dev/null 2>&1"), 2);
  EXPECT_EQ(tovtest::RunShell(host + "hub install-monitor --colour >/dev/null 2>&1"), 2);
  const std::string journal = dir + "/journal.txt";
  ASSERT_EQ(tovtest::RunShell(host + "hub make-permanent Office --ui-script '" + script + "' --ui-png '" + pictures +
                              "' --ui-journal '" + journal + "' >'" + out + "' 2>&1"),
            0)
      << read(out) << read(journal);
  EXPECT_NE(read(out).find("permanent queue made for \"Office\""), std::string::npos) << read(out);
  HANDLE lab = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Lab Printer"), &lab, nullptr));
  // The new queue takes the source's port, and "Office" is on the file port here.
  EXPECT_EQ(QueuePort(lab), u"FILE:");
  EXPECT_EQ(QueueDword(lab, u"StaticMode"), 1u);
  ClosePrinter(lab);
  // No current destination: a one-line reason.
  RegDeleteTreeW(HKEY_CURRENT_USER, (std::u16string(kJXPrintSettingsKey) + u"\\Floor 2").c_str());
  EXPECT_EQ(tovtest::RunShell(host + "hub make-permanent Office >'" + out + "' 2>&1"), 1);
  EXPECT_NE(read(out).find("no permanent queue was made for 'Office'"), std::string::npos) << read(out);

  // The status dialog comes first; the information box after it has the
  // same title.
  std::vector<std::filesystem::path> files;
  // The pictures are chosen by the title in their file names. Two windows share it, so the list is
  // sorted and must have exactly two entries, of which the first is the status dialog's.
  for (const auto& entry : std::filesystem::directory_iterator(pictures))
    if (entry.path().filename().string().find("JX_Quessa_Port-idle.png") != std::string::npos)
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files.size(), 2u);
  const std::filesystem::path idle = files.front();
  ASSERT_FALSE(idle.empty()) << "the status dialog's picture";
  ASSERT_EQ(std::system(("pngcheck -q '" + idle.string() + "' > /dev/null 2>&1").c_str()), 0);
  tovtest::Png png;
  ASSERT_TRUE(tovtest::ReadPng(idle.string(), &png));
  int ring = 0, white = 0;
  for (int y = 0; y < png.height; ++y)
    for (int x = 0; x < png.width; ++x) {
      ring += png.At(x, y) == RGB(0x3B, 0x9B, 0xD0);
      white += png.At(x, y) == RGB(255, 255, 255);
    }
  EXPECT_GT(ring, 40) << "the ring of the status picture";
  // More than a tenth of the picture must be pure white, which a dark or empty rendering would not
  // reach.
  EXPECT_GT(white, png.width * png.height / 10) << "the light background";
}

}  // namespace queue_binding_test

#include <cstdlib>

#include "bidi/snmp_community_name.h"
#include "hub/entry_dialogs.h"

namespace queue_binding_test {

// Adds a script helper to the binding fixture. Unlike the status dialog fixture it sets no script
// in advance, because each test here types something different.
class EntryDialogTest : public BindingTest {
 protected:
  void Script(const std::string& text) {
    std::string error;
    auto script = platform::ui::UserScript::Parse(text, &error);
    ASSERT_TRUE(script.has_value()) << error;
    platform::ui::SetScript(std::move(*script));
  }
  void TearDown() override {
    // The environment belongs to the process, so a result left set by a failed test would also be
    // used by the tests after it.
    unsetenv("TOV_WNET_RESULT");
    platform::ClearMessageBoxes();
    for (auto& problem : platform::ui::ResetForTest()) ADD_FAILURE() << problem;
    BindingTest::TearDown();
  }
};

// The same typing is done twice, once confirmed and once cancelled. The object's text changes from
// "Floor" to "Floor 3" on OK and remains "Floor" on Cancel.
TEST_F(EntryDialogTest, TheTextPromptKeepsTheTypedTextOnOkOnly) {
  tovtest::TestQueue office;
  ASSERT_TRUE(Install(office, u"Office", u"FILE:", false));
  hub::ExtensionRef ext(u"Office");
  struct Case {
    const char* script;
    INT_PTR result;
    const char16_t* text;
  } cases[] = {
      {"dialog id=110 : type 1048 \" 3\"; click IDOK\n", IDOK, u"Floor 3"},
      {"dialog id=110 : type 1048 \" 3\"; click IDCANCEL\n", IDCANCEL, u"Floor"},
  };
  for (const Case& c : cases) {
    Script(c.script);
    std::u16string label1, label2, title;
    EnterTextDialog dialog(ext.get(), kManualEntryTitleString, u"Floor");
    platform::SetModalDialogHook([&](HWND hwnd) {
      title = WindowString(hwnd);
      label1 = WindowString(GetDlgItem(hwnd, kTextPromptLabel1));
      label2 = WindowString(GetDlgItem(hwnd, kTextPromptLabel2));
      // Puts the caret behind the five letters of "Floor" without selecting them, so the typed "
      // 3" is appended and does not replace the text.
      SendDlgItemMessageW(hwnd, kTextPromptEdit, EM_SETSEL, 5, 5);
    });
    // The start parameter carries two string ids. The low word ends up in the second label and the
    // high word in the first, as the expectations below spell out.
    EXPECT_EQ(ShowQuessaDialog(&dialog, nullptr, kTextPromptTemplate,
                               MAKELPARAM(kManualEntryAddressString, kManualEntryLabelString)),
              c.result);
    platform::SetModalDialogHook({});
    EXPECT_EQ(dialog.GetText(), c.text);
    EXPECT_EQ(title, HubString(kManualEntryTitleString));
    EXPECT_EQ(label1, HubString(kManualEntryLabelString)) << "the high word";
    EXPECT_EQ(label2, HubString(kManualEntryAddressString)) << "the low word";
  }
}

// First a text that nothing resolves, then two that do. The second of these has the form
// community@address: the two parts are separated, the display text shows just the address, and the
// community is kept with the path and for the queue.
TEST_F(EntryDialogTest, ManualEntryChecksTheAddressAndCarriesTheCommunityInTheAddressOnly) {
  tovtest::TestQueue office;
  ASSERT_TRUE(Install(office, u"Office", u"FILE:", false));
  hub::ExtensionRef ext(u"Office");
  ext->EnsureDestinationContext(u"Office", nullptr);
  // Nothing resolves the first text: the box, and the dialog stays for the
  // next one.
  Script("dialog id=110 : type 1048 \"\\\\\\\\nowhere\"; click IDOK; type 1048 \"\"; click IDCANCEL\n"
         "msgbox : answer IDOK\n");
  // Empties the field when the dialog comes up, so that the script's typing is the whole text and
  // is not added to a suggestion.
  platform::SetModalDialogHook([](HWND hwnd) { SetDlgItemTextW(hwnd, kTextPromptEdit, u""); });
  EXPECT_EQ(RunManualPrinterEntry(nullptr, ext.get()), nullptr);
  auto boxes = platform::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, HubString(kNoPrinterFoundString));
  platform::ClearMessageBoxes();
  // Resets the user interface between the parts; the next script then starts afresh, and a
  // leftover of the first one is reported here.
  for (auto& problem : platform::ui::ResetForTest()) ADD_FAILURE() << problem;

  struct Case {
    const char* typed;
    const char16_t* address;
    const char16_t* community;
  } cases[] = {{"127.0.0.1", u"127.0.0.1", u""}, {"public@127.0.0.1", u"127.0.0.1", u"public"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Script(std::string("dialog id=110 : type 1048 \"") + c.typed + "\"; click IDOK\n");
    // The function returns a pointer that the caller must free, and null when the person
    // cancelled, as above.
    std::unique_ptr<QPrint::PrintPath> path(RunManualPrinterEntry(nullptr, ext.get()));
    platform::SetModalDialogHook({});
    ASSERT_TRUE(path) << platform::ui::JournalText();
    EXPECT_EQ(path->GetStringAttribute(u"DisplayString"), u"JX Office 5 (127.0.0.1)") << "never the community";
    EXPECT_EQ(path->GetStringAttribute(u"Address"), c.address);
    // The final destination was resolved from "community@address" again.
    EXPECT_EQ(path->GetStringAttribute(u"QuesSNMPCommunityName"), c.community);
    EXPECT_EQ(std::u16string(SNMPQueueCommunityName(u"Office")), c.community) << "stored for the queue";
    EXPECT_EQ(path->device.modelName, "JX Office 5");
    EXPECT_TRUE(path->hasDevice);
    for (auto& problem : platform::ui::ResetForTest()) ADD_FAILURE() << problem;
    // Set again for the next case, since the hook was removed after this one's dialog.
    platform::SetModalDialogHook([](HWND hwnd) { SetDlgItemTextW(hwnd, kTextPromptEdit, u""); });
  }
  platform::SetModalDialogHook({});
}

// The connection's outcome is set through the environment. With 1326 the dialog shows the reason
// and remains, which the script proves by clicking Cancel afterwards. Without the variable the
// same input connects and ends with OK.
TEST_F(EntryDialogTest, TheShareConnectionPassesTheAccountOnceAndStaysAfterARefusal) {
  tovtest::TestQueue office;
  ASSERT_TRUE(Install(office, u"Office", u"FILE:", false));
  hub::ExtensionRef ext(u"Office");
  // Refused first (logon failure): the system's reason, and the dialog
  // stays; then connected.
  setenv("TOV_WNET_RESULT", "1326", 1);
  Script("dialog id=106 : type 1026 \"alice\"; type 1027 \"s3cret\"; click IDOK; click IDCANCEL\n"
         "msgbox : answer IDOK\n");
  std::u16string shown;
  platform::SetModalDialogHook([&](HWND hwnd) { shown = WindowString(GetDlgItem(hwnd, kShareNameControl)); });
  // IDCANCEL comes from the second click. If the refusal had closed the dialog, the script would
  // have had no button left to press.
  EXPECT_EQ(RunShareLogon(nullptr, u"\\\\PC7\\Laser", ext.get()), IDCANCEL);
  EXPECT_EQ(shown, u"\\\\PC7\\Laser");
  auto boxes = platform::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  char16_t reason[512] = {};
  // The system's text for the error is expected if there is one, and otherwise the hub's own
  // general text, which is the same choice the dialog makes.
  const std::u16string expected =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, 1326, 0, reason, 512, nullptr)
          ? std::u16string(reason)
          : HubString(kConnectionFailedString);
  EXPECT_EQ(boxes[0].text, expected);
  EXPECT_TRUE(boxes[0].type & MB_ICONERROR);
  unsetenv("TOV_WNET_RESULT");
  for (auto& problem : platform::ui::ResetForTest()) ADD_FAILURE() << problem;

  Script("dialog id=106 : type 1026 \"alice\"; type 1027 \"s3cret\"; click IDOK\n");
  EXPECT_EQ(RunShareLogon(nullptr, u"\\\\PC7\\Laser", ext.get()), IDOK);
  platform::SetModalDialogHook({});
  // The journal must show the connection and the user's name, so that the search for the password
  // after them looks at a text that really holds the attempt.
  const std::string journal = platform::ui::JournalText();
  EXPECT_NE(journal.find("WNetAddConnection3"), std::string::npos) << journal;
  EXPECT_NE(journal.find("user alice"), std::string::npos) << journal;
  EXPECT_EQ(journal.find("s3cret"), std::string::npos) << "the password is never recorded";
}

}  // namespace queue_binding_test

namespace queue_binding_test {

// The resume line as the launch writes it, run by a second process (the
// system folder's rundll32 is the host there): a destination with a quote
// in it parses back whole, the queue gets the destination's new port and
// the job's bytes reach the device's listener.
TEST_F(BindingTest, AResumeLineRunInASecondProcessSendsTheJobToTheNewPort) {
  // Like the resume within the process, but the line goes through a real command line. The
  // history, the queue and the paused job must be complete before the second process starts.
  tovtest::LoopbackListener listener;
  ASSERT_TRUE(listener.ok());
  tovtest::TestQueue office;
  ASSERT_TRUE(Install(office, u"Office", u"FILE:", false));
  AddHistoryEntry(u"Floor 2", u"Lab \"B\"", u"127.0.0.1", DWORD(listener.port()));
  const DWORD job = PausedJob(office.printer(), "%!PS second process\n");
  ASSERT_NE(job, 0u);
  hub::binding::ResumeRequest request;
  request.pausedJobId = job;
  request.printer = u"Office";
  request.destination = u"Lab \"B\"";
  request.profile = u"Floor 2";
  // The same account in the second process, so the same history.
  tovtest::SecondProcess second(
      hub::binding::ResumeCommandLine(u"tovhub.dll", request),
      {{"TOV_USER", "tovuser"}, {"TOV_USER_DOMAIN", "TOVPC"}, {"TOV_USER_SID", "S-1-5-21-1-2-3-1001"}});
  ASSERT_TRUE(second.started()) << second.error();
  // The process ends when the job was resumed.
  DWORD code = 99;
  ASSERT_TRUE(second.Wait(&code));
  EXPECT_EQ(code, 0u);
  EXPECT_NE(QueuePort(office.printer()), u"FILE:");
  ASSERT_TRUE(listener.WaitForClientEnd());
  EXPECT_EQ(listener.Received(), "%!PS second process\n");
  listener.Release();
}

}  // namespace queue_binding_test

namespace queue_binding_test {

// The make-permanent entry reads the queue back from the launch's own line,
// a quote in the name included.
TEST_F(StatusDialogTest, TheMakePermanentEntryReadsTheQueueOfTheLaunchLine) {
  // The quotes in the queue's name are the point: they must be escaped when the line is built and
  // removed when it is read, or the queue would not be found.
  tovtest::TestQueue office;
  ASSERT_TRUE(Install(office, u"Office \"2\"", u"FILE:", false));
  SetString(HKEY_CURRENT_USER, kJXPrintSettingsKey, u"CurrentProfile", u"Floor 2");
  SetString(HKEY_CURRENT_USER, kJXPrintSettingsKey, u"CurrentAddress", u"Lab");
  DWORD selection = 0;
  SetPrinterDataW(office.printer(), const_cast<LPWSTR>(u"StaticMode"), REG_DWORD,
                  reinterpret_cast<LPBYTE>(&selection), 4);
  AddHistoryEntry(u"Floor 2", u"Lab", u"127.0.0.1", 9100);
  {
    const std::u16string key = std::u16string(kJXPrintSettingsKey) + u"\\Floor 2\\Target History";
    HKEY history = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_ALL_ACCESS, &history), ERROR_SUCCESS);
    QPrint::TargetHistory h(history, 2);
    h.Load();
    ASSERT_FALSE(h.entries().empty());
    // The history holds a single entry here, so the first is the right one.
    h.entries().front().Get()->SetStringAttribute(u"Nickname", u"Lab Printer", true);
    ASSERT_TRUE(h.Save());
    RegCloseKey(history);
  }
  // The expected part shows the rule: the value stands in quotes, and a quote inside it is written
  // as a backslash and a quote.
  const std::u16string line = hub::binding::MakePermanentCommandLine(u"C:\\tov\\tovhub.dll", u"Office \"2\"");
  EXPECT_NE(line.find(u",MakePermanent  /printer=\"Office \\\"2\\\"\""), std::u16string::npos);
  // A line without the key changes nothing.
  hub::binding::MakePermanent(nullptr, u"/queue=\"Office\"");
  HANDLE lab = nullptr;
  EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(u"Lab Printer"), &lab, nullptr));
  // The entry gets the text from its first switch on, without the library and the entry's name.
  // That a call without the key made no queue was checked just before, so this call must be the
  // one that makes it.
  hub::binding::MakePermanent(nullptr, line.substr(line.find(u"/printer=")));
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Lab Printer"), &lab, nullptr));
  EXPECT_EQ(QueueDword(lab, u"StaticMode"), 1u);
  ClosePrinter(lab);
  // The mark for an open user interface must be back at 0, both after the line that was refused
  // and after the one that worked.
  EXPECT_EQ(GetVolatileValue(hub::kQuesUIOpen), 0u);
}

// The note shows whether the queue was bound, the journal whether its properties were opened. "/q"
// suppresses the properties but not the binding, while a selection queue and a name without quotes
// get neither. The call returns 1 in all four cases.
TEST_F(BindingTest, TheStaticUpdateBindsAStaticQueueAgainAndThenOpensItsProperties) {
  tovtest::TestQueue office;
  ASSERT_TRUE(Install(office, u"Office", u"FILE:", false));
  const std::u16string date = u"2026-03-05";
  SetPrinterDataW(office.printer(), const_cast<LPWSTR>(u"InstallDate"), REG_SZ,
                  reinterpret_cast<LPBYTE>(const_cast<char16_t*>(date.c_str())), DWORD((date.size() + 1) * 2));
  struct Case {
    const char16_t* line;
    DWORD staticMode;
    bool bound, properties;
  } cases[] = {
      {u"\"Office\" /q", 1, true, false},
      {u"\"Office\"", 1, true, true},
      {u"\"Office\"", 0, false, false},  // a selection queue is left alone
      {u"Office", 1, false, false},      // no quotes: no queue
  };
  for (const Case& c : cases) {
    const std::u16string wide = c.line;
    SCOPED_TRACE(std::string(wide.begin(), wide.end()));
    platform::ui::ClearJournal();
    // Deleted before each case, so that a note found afterwards was written by this call.
    DeletePrinterDataW(office.printer(), const_cast<LPWSTR>(u"NotifyEACDate"));
    SetPrinterDataW(office.printer(), const_cast<LPWSTR>(u"StaticMode"), REG_DWORD,
                    reinterpret_cast<LPBYTE>(const_cast<DWORD*>(&c.staticMode)), 4);
    EXPECT_EQ(hub::binding::UpdateStaticModePrinter(nullptr, nullptr, c.line, 1), 1);
    DWORD type = 0;
    EXPECT_EQ(!QueueBytes(office.printer(), u"NotifyEACDate", &type).empty(), c.bound);
    const std::string journal = platform::ui::JournalText();
    EXPECT_EQ(journal.find("PrintUIEntry") != std::string::npos, c.properties) << journal;
    if (c.properties) {
      // The journal writes quotes with a backslash, hence the additional ones in the expected
      // text.
      EXPECT_NE(journal.find("/p /n \\\"Office\\\""), std::string::npos) << journal;
    }
    EXPECT_EQ(GetVolatileValue(hub::kQuesUIOpen), 0u);
  }
  for (auto& problem : platform::ui::ResetForTest()) ADD_FAILURE() << problem;
}

// A destination's external bidi configuration becomes the bidi cache file
// of its device key: a file as it is, an http address downloaded, once;
// an address nobody answers imports nothing.
TEST_F(BindingTest, AnExternalBidiConfigurationBecomesTheDevicesCacheFileOnce) {
  const std::string xml = "<Objects><Object name=\"Tray\" type=\"REG_SZ\">Tray 1</Object></Objects>\n";
  const std::u16string source = u"C:\\Windows\\Temp\\external.xml";
  // The hub is given the Windows path and this test the real file behind it; both must lead to the
  // same place in the test's root.
  std::string local;
  platform::ResolveWindowsPath(source, local);
  ASSERT_FALSE(local.empty());
  std::filesystem::create_directories(std::filesystem::path(local).parent_path());
  std::ofstream(local) << xml;
  const auto fileBytes = [](const std::u16string& file) {
    // Resolves the path in the same way and reads the file as bytes. A missing file gives an empty
    // string.
    std::string at;
    platform::ResolveWindowsPath(file, at);
    std::ifstream in(at, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };

  QPrint::PrintPath none;
  // A path without configuration data imports nothing and answers false.
  EXPECT_FALSE(hub::binding::ImportExternalBidiConfig(&none, u"Alpha"));

  QPrint::PrintPath file;
  file.SetStringAttribute(u"ExternalBidiConfigData", source, true);
  file.SetNumericAttribute(u"ExternalConfigType", 3, true);
  ASSERT_TRUE(hub::binding::ImportExternalBidiConfig(&file, u"Alpha"));
  const std::u16string cache = file.GetStringAttribute(u"ExtBidiCacheFile");
  // The file's name is looked up with the key in small letters although "Alpha" was given, so the
  // case of a device key makes no difference.
  EXPECT_EQ(cache, QPrint::RegistryCache().GetFileName(u"alpha"));
  EXPECT_NE(fileBytes(cache).find('T'), std::string::npos) << "the record of the tray";
  // Imported once: the source is not read again.
  std::filesystem::remove(local);
  // Succeeds although the source has just been deleted, which shows that the second call is
  // content with the cache file of the first.
  EXPECT_TRUE(hub::binding::ImportExternalBidiConfig(&file, u"Alpha"));

  // Serves the same document as the local file did, so the two cache files can be compared
  // directly: how the configuration arrived must not show in the result.
  httptest::HttpServer server([&](const httptest::HttpRequest&) { return httptest::Answer(200, xml); });
  ASSERT_TRUE(server.ok());
  const std::string port = std::to_string(server.port());
  QPrint::PrintPath web;
  web.SetStringAttribute(u"ExternalBidiConfigData",
                         u"http://127.0.0.1:" + std::u16string(port.begin(), port.end()) + u"/bidi.xml", true);
  web.SetNumericAttribute(u"ExternalConfigType", 3, true);
  ASSERT_TRUE(hub::binding::ImportExternalBidiConfig(&web, u"Bravo"));
  EXPECT_EQ(server.requests(), 1);
  EXPECT_EQ(fileBytes(web.GetStringAttribute(u"ExtBidiCacheFile")), fileBytes(cache));

  const std::string closed = std::to_string(httptest::ClosedPort());
  QPrint::PrintPath nobody;
  nobody.SetStringAttribute(u"ExternalBidiConfigData",
                            u"http://127.0.0.1:" + std::u16string(closed.begin(), closed.end()) + u"/", true);
  EXPECT_FALSE(hub::binding::ImportExternalBidiConfig(&nobody, u"Charlie"));
  // A failed download must not leave a file name on the path, since that name would stand for an
  // import that did not happen.
  EXPECT_EQ(nobody.GetStringAttribute(u"ExtBidiCacheFile"), u"");
}

// The static update of a queue on a device's port: asked with the person
// there, the check runs in the status dialog; with "/q" it runs without a
// window. Either way the note tells how the binding ended.
TEST_F(BindingTest, AnInteractiveStaticUpdateChecksTheDeviceInTheStatusDialog) {
  // Runs the same update with and without "/q" and expects the same note from both. The difference
  // is in the journal, where the status dialog's title appears for the interactive one alone.
  ASSERT_EQ(platform::AddTcpPort(u"IP_127.0.0.1", u"127.0.0.1", 9100, PROTOCOL_RAWTCP_TYPE, u"public", true),
            DWORD(ERROR_SUCCESS));
  tovtest::TestQueue office;
  ASSERT_TRUE(Install(office, u"Office", u"IP_127.0.0.1", false));
  const std::u16string date = u"2026-03-05";
  SetPrinterDataW(office.printer(), const_cast<LPWSTR>(u"InstallDate"), REG_SZ,
                  reinterpret_cast<LPBYTE>(const_cast<char16_t*>(date.c_str())), DWORD((date.size() + 1) * 2));
  const DWORD one = 1;
  std::string error;
  auto script = platform::ui::UserScript::Parse("dialog module=tovhubres id=105 : wait 120000\n", &error);
  ASSERT_TRUE(script.has_value()) << error;
  platform::ui::SetScript(std::move(*script));
  // A setting of the platform's clock, not of this test, so it is switched off again after the
  // loop.
  platform::clock::UseVirtualTime(true);
  for (const char16_t* line : {u"\"Office\" /q", u"\"Office\""}) {
    const std::u16string wide = line;
    const bool interactive = wide.find(u"/q") == std::u16string::npos;
    SCOPED_TRACE(std::string(wide.begin(), wide.end()));
    platform::ui::ClearJournal();
    // Without this the second pass could read the note of the first and pass without having been
    // bound.
    DeletePrinterDataW(office.printer(), const_cast<LPWSTR>(u"NotifyEACDate"));
    SetPrinterDataW(office.printer(), const_cast<LPWSTR>(u"StaticMode"), REG_DWORD,
                    reinterpret_cast<LPBYTE>(const_cast<DWORD*>(&one)), 4);
    EXPECT_EQ(hub::binding::UpdateStaticModePrinter(nullptr, nullptr, line, 1), 1);
    const std::string journal = platform::ui::JournalText();
    EXPECT_EQ(journal.find("id=105 caption=\"Checking the Printer\"") != std::string::npos, interactive) << journal;
    DWORD type = 0;
    const std::vector<BYTE> bytes = QueueBytes(office.printer(), u"NotifyEACDate", &type);
    std::u16string note(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
    // The value is a list of strings, so the text is cut at the first terminator before it is
    // compared.
    note = note.substr(0, note.find(u'\0'));
    // Nothing answers at the device's address: the check refuses it.
    EXPECT_EQ(platform::ToUtf8(note), "Not Auto-Configured :: Last configured 2026-03-05");
  }
  platform::clock::UseVirtualTime(false);
  for (auto& problem : platform::ui::ResetForTest()) ADD_FAILURE() << problem;
}

// A queue whose name holds quotes and switches (a make-permanent queue is
// named from a person's nickname): its properties open on that queue, and
// the name adds no switch to the text.
TEST_F(BindingTest, TheStaticUpdateOpensThePropertiesOfAQueueWhoseNameHoldsQuotes) {
  // The name looks like a set of switches, among them "/dl" and "/n". If its quotes were not
  // escaped, the text for the properties would contain these as switches of its own.
  const std::u16string name = u"Lab\" /dl /n \"X";
  tovtest::TestQueue lab;
  ASSERT_TRUE(Install(lab, name, u"FILE:", false));
  const DWORD one = 1;
  SetPrinterDataW(lab.printer(), const_cast<LPWSTR>(u"StaticMode"), REG_DWORD,
                  reinterpret_cast<LPBYTE>(const_cast<DWORD*>(&one)), 4);
  platform::ui::ClearJournal();
  const std::u16string line = hub::binding::StaticModeUpdateCommandLine(u"C:\\tov\\tovhub.dll", name);
  // The first comma stands before the entry's name and the next blank ends that name; what follows
  // is the part the entry receives.
  EXPECT_EQ(hub::binding::UpdateStaticModePrinter(nullptr, nullptr, line.substr(line.find(u' ', line.find(u','))), 1),
            1);
  const std::string journal = platform::ui::JournalText();
  // The journal writes a quote as \" and a backslash as \\.
  auto journalled = [](const std::u16string& text) {
    // Builds the form in which the journal shows a text. The cast to char is enough because the
    // name consists of plain letters, quotes and switches.
    std::string out;
    for (char16_t c : text) {
      if (c == u'"' || c == u'\\') out += '\\';
      out += char(c);
    }
    return out;
  };
  // The entry reads the name back whole: one argument, the queue's name.
  EXPECT_NE(journal.find("caption=\"PrintUIEntry\" text=\"" +
                         journalled(u" /p /n " + hub::binding::QuoteCommandLineValue(name)) + "\""),
            std::string::npos)
      << journal;
  const std::u16string text = u" /p /n " + hub::binding::QuoteCommandLineValue(name);
  // The opposite direction: reading the quoted value must give back the name that was put in,
  // character for character.
  EXPECT_EQ(hub::binding::ReadQuotedValue(text.substr(text.find(u'"')), u""), name);
  for (auto& problem : platform::ui::ResetForTest()) ADD_FAILURE() << problem;
}

}  // namespace queue_binding_test

namespace queue_binding_test {

// A device's web server that hands out its job-capabilities ticket and
// remembers what it was asked.
struct TicketDevice {
  // Two features with their defaults. The tests expect "enabled" unchanged, but the 1 of the
  // second feature as "true", so the values are converted on their way into the queue.
  static std::string Document() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Capabilities xmlns:dd=\"urn:tov:test:dd\"><Task><Values>"
           "<Feature feature-Type=\"dd:Huelight\"><Default><dd:Huelight>enabled</dd:Huelight></Default></Feature>"
           "<Feature feature-Type=\"dd:EconoMode\"><Default><dd:EconoMode>1</dd:EconoMode></Default></Feature>"
           "</Values></Task></Capabilities>\n";
  }
  TicketDevice()
      : archive(ziptest::Zip({{"JobCapabilitiesTicket.xml", Document(), true}})),
        server([this](const httptest::HttpRequest& r) {
          // The handler runs on the server's side while the test may be reading, so the list is
          // guarded. Every path is answered with the same archive; which one was asked for shows
          // in the list.
          std::lock_guard<std::mutex> lock(mutex);
          asked.push_back(r.path);
          return httptest::Answer(200, archive);
        }) {}
  std::u16string address() const {
    const std::string text = "127.0.0.1:" + std::to_string(server.port());
    return std::u16string(text.begin(), text.end());
  }
  // Returns a copy made under the lock, so the caller can compare it while further requests
  // arrive.
  std::vector<std::string> Asked() {
    std::lock_guard<std::mutex> lock(mutex);
    return asked;
  }
  std::string archive;
  std::mutex mutex;
  std::vector<std::string> asked;
  // Declared last, so it is built after the archive, the mutex and the list that its handler uses,
  // and is destroyed before them.
  httptest::HttpServer server;
};

// Reads a text of the capabilities' subkey. The buffer is two zero bytes longer than the value, so
// the text ends even if it was stored without a terminator.
std::u16string JctText(HANDLE printer, const char16_t* name) {
  DWORD type = 0, needed = 0;
  GetPrinterDataExW(printer, u"PrinterDriverData\\JCTData", name, &type, nullptr, 0, &needed);
  std::vector<BYTE> data(needed + 2, 0);
  if (!needed || GetPrinterDataExW(printer, u"PrinterDriverData\\JCTData", name, &type, data.data(), needed, &needed) ||
      type != REG_SZ)
    return u"<absent>";
  return reinterpret_cast<const char16_t*>(data.data());
}

// The same for a DWORD; kAbsent covers a missing value and one longer than four bytes.
DWORD JctDword(HANDLE printer, const char16_t* name) {
  DWORD type = 0, value = 0, needed = 0;
  if (GetPrinterDataExW(printer, u"PrinterDriverData\\JCTData", name, &type, reinterpret_cast<LPBYTE>(&value), 4,
                        &needed))
    return kAbsent;
  return value;
}

// Writes a capability as text with its terminator, so that a test can plant what an earlier device
// would have left.
void SetJct(HANDLE printer, const char16_t* name, const std::u16string& text) {
  SetPrinterDataExW(printer, u"PrinterDriverData\\JCTData", name, REG_SZ,
                    reinterpret_cast<LPBYTE>(const_cast<char16_t*>(text.c_str())), DWORD((text.size() + 1) * 2));
}

constexpr char kTicketPage[] = "/jx/device/JobCapabilities/JobCapabilitiesTicket.zip";

// Three queues share one web port. The first fetches once and not again on a repeated event; the
// second is configured by a preset and fetches without being bound; the third is an upload queue
// and fetches nothing. The number of requests goes 1, 1, 2, 2.
TEST_F(BindingTest, ANewQueueOnAWebPortTakesItsJobCapabilitiesFromTheDevice) {
  TicketDevice device;
  ASSERT_TRUE(device.server.ok());
  const std::u16string port = u"http://" + device.address() + u"/ipp/print";
  ASSERT_EQ(platform::AddLocalPort(port), DWORD(ERROR_SUCCESS));
  tovtest::TestQueue office;
  ASSERT_TRUE(Install(office, u"Office", port, false));
  DWORD type = 0;
  hub::events::PrinterEventInitPre(u"Office", PRINTER_EVENT_INITIALIZE);
  hub::events::PrinterEventInitPost(u"Office", PRINTER_EVENT_INITIALIZE);
  // Comparing the whole list shows both the page that was asked for and that there was one
  // request.
  EXPECT_EQ(device.Asked(), std::vector<std::string>{kTicketPage});
  EXPECT_EQ(JctText(office.printer(), u"Huelight"), u"enabled");
  EXPECT_EQ(JctText(office.printer(), u"EconoMode"), u"true");
  // Records that the capabilities were fetched. The next initialise finds it and leaves the device
  // alone.
  EXPECT_EQ(JctDword(office.printer(), u"SupportsJCT"), 1u);

  // Once fetched, the next initialise does not ask the device again.
  hub::events::PrinterEventInitPost(u"Office", PRINTER_EVENT_INITIALIZE);
  EXPECT_EQ(device.Asked().size(), 1u);

  // A queue the administrator's preset configures is not bound; its
  // capabilities come from the device behind its port all the same.
  tovtest::TestQueue preset;
  ASSERT_TRUE(Install(preset, u"Preset Office", port, true));
  // The value that makes this a queue configured by a preset. It is set before the event, whose
  // second half decides on the binding.
  DWORD byPreset = 2;
  SetPrinterDataW(preset.printer(), const_cast<LPWSTR>(u"DMCEACValue"), REG_DWORD,
                  reinterpret_cast<LPBYTE>(&byPreset), 4);
  const std::u16string date = u"2026-03-05";  // a binding would note itself against it
  SetPrinterDataW(preset.printer(), const_cast<LPWSTR>(u"InstallDate"), REG_SZ,
                  reinterpret_cast<LPBYTE>(const_cast<char16_t*>(date.c_str())), DWORD((date.size() + 1) * 2));
  hub::events::PrinterEventInitPost(u"Preset Office", PRINTER_EVENT_INITIALIZE);
  EXPECT_EQ(device.Asked().size(), 2u);
  EXPECT_EQ(JctText(preset.printer(), u"Huelight"), u"enabled");
  EXPECT_EQ(QueueBytes(preset.printer(), u"NotifyEACDate", &type).size(), 0u) << "not bound";

  // An upload queue is not fetched for.
  tovtest::TestQueue upload;
  // This queue has the same port as the others and differs by its name, so the name is what keeps
  // the device from being asked.
  ASSERT_TRUE(Install(upload, u"iPrintUpload Office", port, true));
  hub::events::PrinterEventInitPost(u"iPrintUpload Office", PRINTER_EVENT_INITIALIZE);
  EXPECT_EQ(device.Asked().size(), 2u);
  EXPECT_EQ(JctText(upload.printer(), u"Huelight"), u"<absent>");
}

// A switch replaces the capabilities of the earlier device even though the queue counts as
// fetched. It is tried directly and then as a guest, with the queue put back on the file port and
// the values spoiled in between.
TEST_F(BindingTest, ASwitchFetchesTheNewDevicesJobCapabilitiesDirectlyAndForAUserWhoMayOnlyPrint) {
  TicketDevice device;
  ASSERT_TRUE(device.server.ok());
  ASSERT_EQ(platform::AddTcpPort(u"IP_127.0.0.1", u"127.0.0.1", 9100, PROTOCOL_RAWTCP_TYPE, u"public", true),
            DWORD(ERROR_SUCCESS));
  tovtest::TestQueue office;
  ASSERT_TRUE(Install(office, u"Office", u"FILE:", false));
  DWORD dynamic = 1;
  SetPrinterDataW(office.printer(), const_cast<LPWSTR>(u"QuesDynamicUI"), REG_DWORD, reinterpret_cast<LPBYTE>(&dynamic),
                  4);
  // What an earlier device left: replaced, although it counts as fetched.
  SetJct(office.printer(), u"EconoMode", u"false");
  DWORD fetched = 1;
  SetPrinterDataExW(office.printer(), u"PrinterDriverData\\JCTData", u"SupportsJCT", REG_DWORD,
                    reinterpret_cast<LPBYTE>(&fetched), 4);
  QPrint::PrintPath path;
  path.SetStringAttribute(u"Address", u"127.0.0.1", true);
  // The queue's port leads to the print port, where no web server listens. This address sends the
  // request for the capabilities to the test's server.
  path.SetStringAttribute(u"DeviceConfigAddress", device.address(), true);
  path.device.modelName = "JX Office 5";
  {
    hub::ExtensionRef ext(u"Office");
    ASSERT_TRUE(ext);
    ASSERT_TRUE(hub::binding::SwitchQueueToDestination(*ext.get(), {u"Office", &path}, u"IP_127.0.0.1"));
  }
  EXPECT_EQ(device.Asked(), std::vector<std::string>{kTicketPage});
  EXPECT_EQ(JctText(office.printer(), u"EconoMode"), u"true");
  EXPECT_EQ(JctText(office.printer(), u"Huelight"), u"enabled");

  // Back to the file port, then as a user who may only print: the monitor
  // switches the queue and stores the device's capabilities.
  path.SetStringAttribute(u"Address", u"FILE:", true);
  {
    hub::ExtensionRef ext(u"Office");
    ASSERT_TRUE(hub::binding::SwitchQueueToDestination(*ext.get(), {u"Office", &path}, u"FILE:"));
  }
  SetJct(office.printer(), u"EconoMode", u"false");
  // One value is made wrong and the other is removed, so both have to be written again by the
  // guest's switch to pass.
  DeletePrinterDataExW(office.printer(), u"PrinterDriverData\\JCTData", u"Huelight");
  // Switching to the file port may or may not have asked the device, so the count starts from
  // here.
  const size_t before = device.Asked().size();
  platform::PackageMonitorServer monitor;
  ASSERT_TRUE(monitor.running());
  platform::SetCurrentUser(tovtest::kGuestUser);
  path.SetStringAttribute(u"Address", u"127.0.0.1", true);
  {
    hub::ExtensionRef ext(u"Office");
    EXPECT_TRUE(hub::binding::SwitchQueueToDestination(*ext.get(), {u"Office", &path}, u"IP_127.0.0.1"));
  }
  platform::SetCurrentUser(tovtest::kAdminUser);
  EXPECT_EQ(QueuePort(office.printer()), u"IP_127.0.0.1");
  EXPECT_EQ(device.Asked().size(), before + 1);
  EXPECT_EQ(JctText(office.printer(), u"EconoMode"), u"true") << "written through the monitor";
  EXPECT_EQ(JctText(office.printer(), u"Huelight"), u"enabled");
}

// The destination is applied from a path that the test then destroys. What the queue's context
// holds afterwards must be a copy, or reading it would touch freed memory.
TEST_F(BindingTest, AnAppliedDestinationStaysWithTheQueueAsItsOwnCopy) {
  ASSERT_EQ(platform::AddTcpPort(u"IP_127.0.0.1", u"127.0.0.1", 9100, PROTOCOL_RAWTCP_TYPE, u"public", true),
            DWORD(ERROR_SUCCESS));
  tovtest::TestQueue office;
  ASSERT_TRUE(Install(office, u"Office", u"FILE:", false));
  auto path = std::make_unique<QPrint::PrintPath>();
  path->SetStringAttribute(u"Address", u"IP_127.0.0.1", true);
  path->SetStringAttribute(u"DisplayString", u"Front desk", true);
  path->SetNumericAttribute(u"StaticModeUpdate", 1, true);
  hub::ExtensionRef ext(u"Office");  // the queue's extension for the whole job
  ASSERT_TRUE(ext);
  std::u16string port;
  // The port is returned through the last argument and must be the one the queue has now.
  ASSERT_TRUE(hub::binding::ApplyDestination(path.get(), u"Office", port));
  EXPECT_EQ(port, u"IP_127.0.0.1");
  EXPECT_EQ(QueuePort(office.printer()), u"IP_127.0.0.1");
  path.reset();  // the caller's path goes; the queue's destination stays
  ASSERT_TRUE(ext->destinationContext());
  QPrint::PrintPath* kept = ext->destinationContext()->printPath.get();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetStringAttribute(u"Address"), u"IP_127.0.0.1");
  EXPECT_EQ(kept->GetStringAttribute(u"DisplayString"), u"Front desk");
}

}  // namespace queue_binding_test

namespace queue_binding_test {

// Reads the duplex setting of the devmode that applies to the queue as a whole. -1 stands for a
// queue that cannot be read or has no such devmode.
short GlobalDuplex(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterW(printer, 8, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  if (!needed || !GetPrinterW(printer, 8, buffer.data(), needed, &needed)) return -1;
  const DEVMODEW* dm = reinterpret_cast<PRINTER_INFO_8W*>(buffer.data())->pDevMode;
  return dm ? dm->dmDuplex : -1;
}

TEST_F(BindingTest, ASelectionQueuesFirstSwitchTakesTheDevicesDefaultDuplexIntoTheQueuesDevmode) {
  ASSERT_EQ(platform::AddTcpPort(u"IP_127.0.0.1", u"127.0.0.1", 9100, PROTOCOL_RAWTCP_TYPE, u"public", true),
            DWORD(ERROR_SUCCESS));
  struct {
    const char16_t* queue;
    DWORD staticMode;   // kAbsent: a selection queue
    DWORD deviceMode;   // the device's DEFAULT-DUPLEX-MODE, kAbsent: not known
    short duplex;       // the queue's devmode afterwards (0: as the driver left it)
  } cases[] = {{u"Two", kAbsent, 2, DMDUP_VERTICAL},
               {u"One", kAbsent, 1, DMDUP_SIMPLEX},
               {u"Unknown", kAbsent, kAbsent, DMDUP_SIMPLEX},
               {u"Static", 1, 2, 0}};
  // The person confirms the driver's first-time prompts as they come.
  std::string error;
  auto script = platform::ui::UserScript::Parse("sheet times=* : click IDOK\n", &error);
  ASSERT_TRUE(script.has_value()) << error;
  platform::ui::SetScript(std::move(*script));
  // Clears the script on every way out of the test, including an ASSERT that returns from the
  // middle of the loop.
  struct Clear {
    ~Clear() { platform::ui::ClearScript(); }
  } clear;
  bool driverInstalled = false;
  // A selection queue takes the device's default into its devmode: 2 becomes two-sided along the
  // long edge, 1 and an unknown default become one-sided. The static queue keeps what the driver
  // gave it although its device says 2; the 0 in the table stands for that.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.queue, c.queue + std::char_traits<char16_t>::length(c.queue)));
    tovtest::TestQueue queue;
    // A driver whose own prompts the person sees: the generic UI module.
    tovtest::QueueSetup setup = tovtest::QueueSetup().User(tovtest::kAdminUser).Queue(c.queue).Port(u"FILE:");
    setup.package = tovtest::UiCorePackage(u"Prompt Driver", "prompt_queue.gpd", "prompt_queue.ini");
    if (driverInstalled) setup.AlreadyInstalled();
    ASSERT_TRUE(queue.Install(setup));
    driverInstalled = true;
    // Taken before the switch, because it is the expected value for the static queue.
    const short before = GlobalDuplex(queue.printer());
    DWORD one = 1;
    SetPrinterDataW(queue.printer(), const_cast<LPWSTR>(u"QuesDynamicUI"), REG_DWORD, reinterpret_cast<LPBYTE>(&one), 4);
    if (c.staticMode != kAbsent)
      SetPrinterDataW(queue.printer(), const_cast<LPWSTR>(u"StaticMode"), REG_DWORD,
                      reinterpret_cast<LPBYTE>(const_cast<DWORD*>(&c.staticMode)), 4);
    // What the device answered when a queue last used it, kept for its key:
    // the switch brings it back before the prompts.
    const std::u16string deviceKey = std::u16string(c.queue) + u" device";
    // Stores the default under the device's key and then removes it from the queue itself. If the
    // devmode changes, the switch must have brought the value back from the stored copy.
    if (c.deviceMode != kAbsent) {
      SetPrinterDataExW(queue.printer(), u"PrinterDriverData\\BidiCache", u"DEFAULT-DUPLEX-MODE", REG_DWORD,
                        reinterpret_cast<LPBYTE>(const_cast<DWORD*>(&c.deviceMode)), 4);
      ASSERT_TRUE(QPrint::SavePrinterBidiCache(queue.printer(), deviceKey));
      DeletePrinterDataExW(queue.printer(), u"PrinterDriverData\\BidiCache", u"DEFAULT-DUPLEX-MODE");
    }
    QPrint::PrintPath path;
    path.SetStringAttribute(u"Address", deviceKey, true);
    {
      hub::ExtensionRef ext(c.queue);
      ASSERT_TRUE(ext);
      ASSERT_TRUE(hub::binding::SwitchQueueToDestination(*ext.get(), {c.queue, &path}, u"IP_127.0.0.1"));
    }
    EXPECT_EQ(GlobalDuplex(queue.printer()), c.duplex ? c.duplex : before);
    EXPECT_EQ(GetVolatileValue(hub::kProxyGetDevMode), 1u) << "the queue's devmode was stored" << platform::ui::JournalText();
    // Takes the mark away, so the 1 expected in the next case has to be set by that case's own
    // switch.
    TakeVolatileValue(hub::kProxyGetDevMode);
  }
}

}  // namespace queue_binding_test

namespace queue_binding_test {

// A queue on the USB port is renamed to the driver's model and its language; the second finds that
// name in use and gets " (2)" added. The one on the file port keeps the name it was installed
// with.
TEST_F(BindingTest, ANewQueueOnAUsbPortIsNamedForItsDriversModelAndLanguage) {
  platform::AddLocalPort(u"USB001");  // the machine may have it already
  struct {
    const char16_t* queue;
    const char16_t* port;
    const char16_t* named;
  } cases[] = {{u"Office", u"USB001", u"TOV PCL XL Class Driver ZOR PCL 6"},
               {u"Second", u"USB001", u"TOV PCL XL Class Driver ZOR PCL 6 (2)"},
               {u"Filed", u"FILE:", u"Filed"}};
  bool driverInstalled = false;
  // Holds the queues until the test ends. If the first were removed after its pass, the second
  // would find the name free and would not need the number.
  std::vector<std::unique_ptr<tovtest::TestQueue>> queues;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.queue, c.queue + std::char_traits<char16_t>::length(c.queue)));
    queues.push_back(std::make_unique<tovtest::TestQueue>());
    tovtest::TestQueue& queue = *queues.back();
    // The queue as adding it leaves it: its language only in its description.
    ASSERT_TRUE(Install(queue, c.queue, c.port, driverInstalled, "usb_queue.gpd"));
    driverInstalled = true;
    DWORD type = 0, needed = 0, value = 0;
    // Makes sure that the language is not yet stored with the queue, so the name found below
    // cannot have been taken from there.
    ASSERT_NE(GetPrinterDataW(queue.printer(), const_cast<LPWSTR>(u"JXPDLType"), &type,
                              reinterpret_cast<LPBYTE>(&value), 4, &needed),
              DWORD(ERROR_SUCCESS));
    hub::events::PrinterEventInitPre(c.queue, PRINTER_EVENT_INITIALIZE);
    hub::events::PrinterEventInitPost(c.queue, PRINTER_EVENT_INITIALIZE);
    EXPECT_EQ(QueueNameOf(queue.printer()), c.named);
    EXPECT_EQ(QueueDword(queue.printer(), u"StaticMode"), 1u);
  }
}

}  // namespace queue_binding_test

namespace queue_binding_test {

// A direct binding asks the device although the queue counts as fetched. That is the difference
// from a repeated initialise event, which leaves such a queue's capabilities as they are.
TEST_F(BindingTest, BindingAStaticQueueAgainFetchesItsDevicesJobCapabilities) {
  TicketDevice device;
  ASSERT_TRUE(device.server.ok());
  const std::u16string port = u"http://" + device.address() + u"/ipp/print";
  ASSERT_EQ(platform::AddLocalPort(port), DWORD(ERROR_SUCCESS));
  tovtest::TestQueue office;
  ASSERT_TRUE(Install(office, u"Office", port, false));
  DWORD fetched = 1;  // fetched once already: a new binding fetches again
  SetPrinterDataExW(office.printer(), u"PrinterDriverData\\JCTData", u"SupportsJCT", REG_DWORD,
                    reinterpret_cast<LPBYTE>(&fetched), 4);
  EXPECT_EQ(hub::binding::BindQueueToDevice(office.printer(), u"Office", nullptr, false), 1);
  EXPECT_EQ(device.Asked(), std::vector<std::string>{kTicketPage});
  EXPECT_EQ(JctText(office.printer(), u"Huelight"), u"enabled");
}

}  // namespace queue_binding_test

namespace queue_binding_test {

// The context is filled with a document and a destination first, so that there is something to
// lose. After the binding it exists again with the queue's name, but the document is empty and the
// path is null.
TEST_F(BindingTest, BindingAQueueStartsItsDestinationContextAfresh) {
  tovtest::TestQueue office;
  ASSERT_TRUE(Install(office, u"Office", u"FILE:", false));
  hub::ExtensionRef ext(u"Office");
  ASSERT_TRUE(ext);
  ASSERT_TRUE(ext->EnsureDestinationContext(u"Office", u"Report.doc"));
  ext->destinationContext()->printPath = std::make_unique<QPrint::PrintPath>();
  ext->destinationContext()->printPath->SetStringAttribute(u"Address", u"10.9.9.9", true);
  EXPECT_EQ(hub::binding::BindQueueToDevice(office.printer(), u"Office", nullptr, false), 1);
  // Fetched anew instead of being kept from before the call, since the binding may have replaced
  // the object.
  ASSERT_NE(ext->destinationContext(), nullptr);
  EXPECT_EQ(ext->destinationContext()->printerName, u"Office");
  EXPECT_EQ(ext->destinationContext()->documentName, u"") << "the earlier document's";
  EXPECT_EQ(ext->destinationContext()->printPath, nullptr) << "the earlier destination";
}

}  // namespace queue_binding_test
