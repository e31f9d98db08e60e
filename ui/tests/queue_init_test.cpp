// The printer-level work of the UI plug-in as the spooler drives it through
// the generic driver's UI module: a queue added, initialised again, refreshed,
// connected and deleted, and the driver installed again over its queues.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/kaly_print_driver.h"
#include "platform/paths.h"
#include "platform/spooler_admin.h"
#include "platform/text.h"
#include "settings/devmode/devmode_zlib.h"
#include "ui/core/jx_print_ui.h"
#include "ui/core/queue_init.h"
#include "fake_core_helper.h"
#include "queue_fixture.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/threads.h"
#include "win32/windows.h"

namespace queue_init_test {

namespace fs = std::filesystem;

namespace {

constexpr DWORD kLength = 12700, kWidth = 7620;
using tovuitest::QueuePackage;
constexpr const char16_t* kDriver = tovuitest::kQueueDriver;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class QueueInit : public tovtest::UiQueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Package(QueuePackage({u"dmc_import.cfg"}, {"dmc_import.cfg"}));
  }
  void SetUp() override {
    // The settings of the stand-ins must be in place before the queue is
    // added: the spooler initialises it inside AddPrinter.
    bidiRecord_ = root_.path() + "/tovsib41_calls.txt";
    dmcRecord_ = root_.path() + "/tovsib02_calls.txt";
    setenv("TOVSIB41_RECORD_FILE", bidiRecord_.c_str(), 1);
    setenv("TOVSIB41_RECORD_VALUE", "InstallationComplete", 1);
    setenv("TOVSIB02_RECORD_FILE", dmcRecord_.c_str(), 1);
    tovtest::UiQueueTest::SetUp();
  }
  void TearDown() override {
    tovtest::UiQueueTest::TearDown();
    for (const char* name : {"TOVSIB41_RECORD_FILE", "TOVSIB41_RECORD_VALUE", "TOVSIB02_RECORD_FILE"}) unsetenv(name);
  }
  bool Dword(const char16_t* name, DWORD* value, const char16_t* key = nullptr) {
    DWORD type = 0, needed = 0, v = 0;
    const DWORD rc = key ? GetPrinterDataExW(printer_, key, name, &type, reinterpret_cast<BYTE*>(&v), 4, &needed)
                         : GetPrinterDataW(printer_, name, &type, reinterpret_cast<BYTE*>(&v), 4, &needed);
    if (rc != ERROR_SUCCESS || needed != 4) return false;
    *value = v;
    return true;
  }
  std::u16string Text(const char16_t* name, const char16_t* key = nullptr) {
    char16_t value[600] = {};
    DWORD type = 0, needed = 0;
    const DWORD rc = key ? GetPrinterDataExW(printer_, key, name, &type, reinterpret_cast<BYTE*>(value),
                                             sizeof value - 2, &needed)
                         : GetPrinterDataW(printer_, name, &type, reinterpret_cast<BYTE*>(value), sizeof value - 2,
                                           &needed);
    return rc == ERROR_SUCCESS ? std::u16string(value) : u"<none>";
  }
  std::u16string PrintProcessor() {
    DWORD needed = 0;
    GetPrinterW(printer_, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterW(printer_, 2, buffer.data(), needed, &needed)) return u"<none>";
    const auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    return info->pPrintProcessor ? info->pPrintProcessor : u"";
  }
  DWORD Event(int event) { return platform::SendPrinterEvent(queue_.name(), event); }
  std::string bidiRecord_, dmcRecord_;
};

TEST_F(QueueInit, AnAddedQueueIsInitialisedOnce) {
  DWORD complete = 99;
  ASSERT_TRUE(Dword(u"InstallationComplete", &complete));
  EXPECT_EQ(complete, 0u);
  // The bidi components were installed while the installation ran.
  EXPECT_EQ(ReadAll(bidiRecord_), "5 Office 0 0 InstallationComplete=1\n");
  EXPECT_TRUE(platform::EqualsNoCase(PrintProcessor(), u"tovproc")) << platform::ToUtf8(PrintProcessor());
  // The import starts the configuration in mode 0 and ends it.
  EXPECT_EQ(ReadAll(dmcRecord_), "DMCStartConfig 0\nDMCEndConfig\n");
  EXPECT_EQ(Text(u"DMCExist"), u"True");
  // The tables exist, the install date has its form.
  DWORD count = 0;
  EXPECT_TRUE(Dword(u"JXMediaSizeCount", &count));
  EXPECT_TRUE(Dword(u"JXTrayCount", &count));
  EXPECT_EQ(count, 3u);
  const std::u16string date = Text(u"InstallDate");
  ASSERT_EQ(date.size(), 19u) << platform::ToUtf8(date);
  EXPECT_EQ(date[2], u'/');
  EXPECT_EQ(date[10], u':');
  // A queue on FILE: has no device to ask: its device values are unknown.
  DWORD status = 0;
  ASSERT_TRUE(Dword(u"EACStatus", &status));
  EXPECT_EQ(status, 1u);
  EXPECT_EQ(Text(u"SERIAL_NUMBER", u"PrinterDriverData\\BidiCache"), u" ");
  DWORD cac = 7;
  ASSERT_TRUE(Dword(u"CAC-GROUP-NAME-SUPPORT", &cac, u"PrinterDriverData\\BidiCache"));
  EXPECT_EQ(cac, 0u);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Morvane-Tessaly\\JX Print Settings", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  DWORD verify = 0, size = 4, type = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"QuesDeviceVerify", nullptr, &type, reinterpret_cast<BYTE*>(&verify), &size),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(verify, 512u);
  // The queue's default DEVMODE is the one the run built, with the plug-in's area.
  DWORD needed = 0;
  GetPrinterW(printer_, 8, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  ASSERT_TRUE(GetPrinterW(printer_, 8, info.data(), needed, &needed));
  const DEVMODEW* dm = reinterpret_cast<PRINTER_INFO_8W*>(info.data())->pDevMode;
  ASSERT_NE(dm, nullptr);
  EXPECT_GE(dm->dmDriverExtra, 5096u);
  // Its settings say the description file offers the duplicate-job-name choice.
  const BYTE* area = reinterpret_cast<const BYTE*>(dm) + dm->dmSize + dm->dmDriverExtra - kJXStoredSize;
  std::vector<BYTE> expanded(kJXExpandedSize);
  DWORD length = kJXExpandedSize;
  ASSERT_EQ(UncompressDevModeBlock(expanded.data(), &length, area + kJXStoredHeaderSize), 1);
  ASSERT_EQ(length, kJXExpandedSize);
  JXConstBlock settings(expanded.data(), expanded.size());
  EXPECT_EQ(settings.U32(4156), 1u);
}

TEST_F(QueueInit, TheSerialNumberComesFromTheStatusText) {
  const char status[] = "MDL:X;SN:CN12345;FW:1";
  ASSERT_EQ(SetPrinterDataW(printer_, u"JXSTSSTR", REG_BINARY, reinterpret_cast<BYTE*>(const_cast<char*>(status)), sizeof status),
            DWORD(ERROR_SUCCESS));
  ASSERT_EQ(Event(PRINTER_EVENT_INITIALIZE), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(Text(u"SerialNumber"), u"CN12345");
  // A status text without "SN:" leaves the number as it is.
  const char other[] = "MDL:X;FW:2";
  SetPrinterDataW(printer_, u"JXSTSSTR", REG_BINARY, reinterpret_cast<BYTE*>(const_cast<char*>(other)), sizeof other);
  ASSERT_EQ(Event(PRINTER_EVENT_INITIALIZE), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(Text(u"SerialNumber"), u"CN12345");
  // A number stored empty on purpose is never filled.
  SetPrinterDataW(printer_, u"SerialNumber", REG_SZ, nullptr, 0);
  SetPrinterDataW(printer_, u"JXSTSSTR", REG_BINARY, reinterpret_cast<BYTE*>(const_cast<char*>(status)), sizeof status);
  ASSERT_EQ(Event(PRINTER_EVENT_INITIALIZE), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(Text(u"SerialNumber"), u"");
}

TEST_F(QueueInit, TheConfigurationEventIsSetOnlyWhenSomeoneCreatedIt) {
  // Nobody listens: the event is not created by the driver.
  ASSERT_EQ(Event(PRINTER_EVENT_CACHE_REFRESH), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(OpenEventW(EVENT_MODIFY_STATE, FALSE, u"Global\\tovqi"), nullptr);
  HANDLE listener = CreateEventW(nullptr, TRUE, FALSE, u"Global\\tovqi");
  ASSERT_NE(listener, nullptr);
  ASSERT_EQ(Event(PRINTER_EVENT_INITIALIZE), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(WaitForSingleObject(listener, 0), WAIT_OBJECT_0);
  ResetEvent(listener);
  ASSERT_EQ(Event(PRINTER_EVENT_CACHE_REFRESH), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(WaitForSingleObject(listener, 0), WAIT_OBJECT_0);
  CloseHandle(listener);
}

TEST_F(QueueInit, AReinstalledDriverOfTheSameVersionChangesNothing) {
  ASSERT_EQ(DeletePrinterDataW(printer_, u"JXMediaCount"), DWORD(ERROR_SUCCESS));
  std::remove(dmcRecord_.c_str());
  ASSERT_EQ(platform::InstallDriverPackage(Setup().package), DWORD(ERROR_SUCCESS));
  DWORD value = 0;
  EXPECT_FALSE(Dword(u"JXMediaCount", &value));  // no table was rewritten
  EXPECT_FALSE(Dword(u"UpdatingDevMode", &value));
  EXPECT_EQ(Text(u"OldDriverVersion"), u"<none>");
  EXPECT_FALSE(fs::exists(dmcRecord_));
}

// The upgrade record of a driver version whose UI module cannot be read (the
// old driver directory is empty) so that the upgrade goes on.
struct UpgradeRecord {
  std::u16string queue, folder, driver, files;
  DRIVER_UPGRADE_INFO_2 info{};
  UpgradeRecord(const std::u16string& q, const std::u16string& d) : queue(q), folder(u"C:\\OldDriver"), driver(d) {
    files = u"tovui.dll";
    files.push_back(0);
    files.push_back(0);
    info.pPrinterName = queue.data();
    info.pOldDriverDirectory = folder.data();
    info.pName = driver.data();
    info.pDependentFiles = files.data();
  }
};

TEST_F(QueueInit, AnUpgradeToAnotherDriverImportsInModeThree) {
  std::remove(dmcRecord_.c_str());
  DeletePrinterDataW(printer_, u"UpdatingDevMode");
  UpgradeRecord record(queue_.name(), u"Another Driver");
  CJXPrintUI ui;
  EXPECT_EQ(ui.UpgradePrinter(2, reinterpret_cast<PBYTE>(&record.info)), S_OK);
  EXPECT_EQ(ReadAll(dmcRecord_), "DMCStartConfig 3\nDMCEndConfig\n");
  DWORD value = 0;
  EXPECT_FALSE(Dword(u"UpdatingDevMode", &value));
  EXPECT_TRUE(Dword(u"JXMediaCount", &value));
  // A level-1 record names no driver: nothing happens.
  std::remove(dmcRecord_.c_str());
  EXPECT_EQ(ui.UpgradePrinter(1, reinterpret_cast<PBYTE>(&record.info)), S_OK);
  EXPECT_FALSE(fs::exists(dmcRecord_));
}

TEST_F(QueueInit, AnUpgradeOfTheQueuesOwnDriverMarksItsDevmodesForRefresh) {
  UpgradeRecord record(queue_.name(), kDriver);
  CJXPrintUI ui;
  EXPECT_EQ(ui.UpgradePrinter(2, reinterpret_cast<PBYTE>(&record.info)), S_OK);
  DWORD value = 0;
  ASSERT_TRUE(Dword(u"UpdatingDevMode", &value));
  EXPECT_EQ(value, 1u);
  // The refresh ends with the initialisation, which leaves the queue installed.
  ASSERT_TRUE(Dword(u"InstallationComplete", &value));
  EXPECT_EQ(value, 0u);
}

TEST_F(QueueInit, ARestrictedUsersTreeGoesOnlyWhenItsIdentifierHasTheDriversForm) {
  auto plant = [&](const std::u16string& guid) {
    SetPrinterDataExW(printer_, u"JXPresetRoot", u"JXRestrictedUserGuid", REG_SZ,
                      reinterpret_cast<BYTE*>(const_cast<char16_t*>(guid.c_str())), DWORD((guid.size() + 1) * 2));
    for (const std::u16string& path : {std::u16string(u"Software\\Morvane-Tessaly\\Keep"),
                                       u"Software\\Morvane-Tessaly\\" + guid + u"\\Keep"}) {
      HKEY key = nullptr;
      RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
      RegCloseKey(key);
    }
  };
  auto exists = [](const std::u16string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  };
  // An empty identifier would name the whole vendor tree.
  plant(u"");
  CJXPrintUI ui;
  EXPECT_EQ(ui.PrinterEvent(const_cast<PWSTR>(queue_.name().c_str()), PRINTER_EVENT_DELETE_CONNECTION, 0, 0), S_OK);
  EXPECT_TRUE(exists(u"Software\\Morvane-Tessaly\\Keep"));
  plant(u"..\\Other");
  EXPECT_EQ(ui.PrinterEvent(const_cast<PWSTR>(queue_.name().c_str()), PRINTER_EVENT_DELETE_CONNECTION, 0, 0), S_OK);
  EXPECT_TRUE(exists(u"Software\\Morvane-Tessaly\\..\\Other\\Keep"));
  const std::u16string guid = u"6b29fc40-ca47-1067-b31d-00dd010662da";
  plant(guid);
  EXPECT_EQ(ui.PrinterEvent(const_cast<PWSTR>(queue_.name().c_str()), PRINTER_EVENT_DELETE_CONNECTION, 0, 0), S_OK);
  EXPECT_FALSE(exists(u"Software\\Morvane-Tessaly\\" + guid));
  EXPECT_TRUE(exists(u"Software\\Morvane-Tessaly\\Keep"));
  // The queue deleted: its restricted user's tree goes with it.
  plant(guid);
  HANDLE doomed = queue_.Open();
  ASSERT_TRUE(DeletePrinter(doomed));
  ClosePrinter(doomed);
  EXPECT_FALSE(exists(u"Software\\Morvane-Tessaly\\" + guid));
  EXPECT_TRUE(exists(u"Software\\Morvane-Tessaly\\Keep"));
}

// A driver without an administrator configuration: the export template is
// installed instead.
class QueueInitWithTemplate : public QueueInit {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Package(QueuePackage({u"sibling_admin.exp"}, {"sibling_admin.exp"}));
  }
};

TEST_F(QueueInitWithTemplate, TheExportTemplateIsInstalledWhenNothingIsImported) {
  EXPECT_EQ(Text(u"DMCExportOnly"), u"True");
  EXPECT_EQ(Text(u"DMCExist"), u"<none>");
}

// A connection to a queue of another server: the spooler's initialisation
// of it only installs the bidi components and binds the print processor.
TEST_F(QueueInit, AClientConnectionOnlyInstallsBidiAndBindsTheProcessor) {
  ASSERT_EQ(platform::AddTcpPort(u"IP_10.0.0.9", u"10.0.0.9", 9100), DWORD(ERROR_SUCCESS));
  ASSERT_EQ(platform::AddConnection(u"\\\\server", u"Annex", kDriver, u"IP_10.0.0.9"), DWORD(ERROR_SUCCESS));
  std::remove(bidiRecord_.c_str());
  std::remove(dmcRecord_.c_str());
  const std::u16string connection = u"\\\\server\\Annex";
  ASSERT_EQ(platform::SendPrinterEvent(connection, PRINTER_EVENT_INITIALIZE), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(ReadAll(bidiRecord_), "5 \\\\server\\Annex 0 0 InstallationComplete=absent\n");
  EXPECT_FALSE(fs::exists(dmcRecord_));
  HANDLE annex = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(connection.c_str(), &annex, &all));
  DWORD type = 0, needed = 0, value = 0;
  EXPECT_NE(GetPrinterDataW(annex, u"InstallationComplete", &type, reinterpret_cast<BYTE*>(&value), 4, &needed),
            DWORD(ERROR_SUCCESS));
  GetPrinterW(annex, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetPrinterW(annex, 2, buffer.data(), needed, &needed));
  EXPECT_EQ(std::u16string(reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->pPrintProcessor), u"tovproc");
  ClosePrinter(annex);
}

// The host plays the spooler and the application in a process of its own.
TEST_F(QueueInit, TheHostSendsTheEventsAndShowsTheCapabilities) {
  SetPrinterDataW(printer_, u"JXCustomMinLength", REG_DWORD, reinterpret_cast<BYTE*>(const_cast<DWORD*>(&kLength)), 4);
  SetPrinterDataW(printer_, u"JXCustomMinWidth", REG_DWORD, reinterpret_cast<BYTE*>(const_cast<DWORD*>(&kWidth)), 4);
  const std::string run = "ASAN_OPTIONS=detect_leaks=0 '" + std::string(TOV_OUTPUT_DIR) + "/tovhost' ";
  const std::string out = root_.path() + "/devcaps.txt";
  ASSERT_EQ(tovtest::RunShell(run + "devcaps Office minextent bins resolutions > '" + out + "'"), 0);
  const std::string text = ReadAll(out);
  EXPECT_NE(text.find("DC_MINEXTENT: 76 x 127\n"), std::string::npos) << text;
  EXPECT_NE(text.find("DC_BINS: 3\n"), std::string::npos) << text;
  EXPECT_NE(text.find("DC_ENUMRESOLUTIONS: 3\n  300 x 300\n  600 x 600\n  1200 x 1200\n"), std::string::npos)
      << text;
  // One capability alone: its result, then its entries.
  ASSERT_EQ(tovtest::RunShell(run + "devcaps Office DC_BINNAMES > '" + out + "'"), 0);
  EXPECT_EQ(ReadAll(out), "result 3\n  \"Automatically Select\"\n  \"Tray 1\"\n  \"Tray 2\"\n");
  ASSERT_EQ(tovtest::RunShell(run + "devcaps Office DC_MINEXTENT --hex > '" + out + "'"), 0);
  EXPECT_EQ(ReadAll(out), "result " + std::to_string((127 << 16) | 76) + "\n");
  EXPECT_EQ(tovtest::RunShell(run + "devcaps Office nosuch 2>/dev/null"), 2);
  EXPECT_EQ(tovtest::RunShell(run + "devcaps Nowhere 2>/dev/null"), 1);

  ASSERT_EQ(DeletePrinterDataW(printer_, u"InstallDate"), DWORD(ERROR_SUCCESS));
  ASSERT_EQ(tovtest::RunShell(run + "printer event Office initialize >/dev/null"), 0);
  EXPECT_NE(Text(u"InstallDate"), u"<none>");
  EXPECT_EQ(tovtest::RunShell(run + "printer event Office delete-connection >/dev/null"), 0);
  EXPECT_EQ(tovtest::RunShell(run + "printer event Office nosuch 2>/dev/null"), 2);
}

// A driver whose event-mapping file names helper modules for the events.
class QueueInitWithHelpers : public QueueInit {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Package(
        QueuePackage({u"tovdemhelpa.dll", u"tovdemhelpb.dll", u"helper_events.dem"}, {"helper_events.dem"}));
  }
};

TEST_F(QueueInitWithHelpers, TheHelperEventsOfTheQueuesLife) {
  KalyPrintDriver driver(printer_);
  std::u16string path;
  ASSERT_TRUE(driver.GetDriverRegistryKey(path));
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::u16string dem = u"helper_events.dem";
  RegSetValueExW(key, u"DEMFileName", 0, REG_SZ, reinterpret_cast<const BYTE*>(dem.c_str()), DWORD(dem.size() * 2 + 2));
  RegCloseKey(key);
  unsetenv("TOV_DEM_CALLS");
  ASSERT_EQ(Event(PRINTER_EVENT_INITIALIZE), DWORD(ERROR_SUCCESS));
  const char* calls = std::getenv("TOV_DEM_CALLS");
  EXPECT_EQ(std::string(calls ? calls : ""), "a:PrinterEventInitPre,b:PrinterEventInitPre");
  unsetenv("TOV_DEM_CALLS");
  // Deleted: only the plain module name of the delete event is loaded.
  HANDLE doomed = queue_.Open();
  ASSERT_TRUE(DeletePrinter(doomed));
  ClosePrinter(doomed);
  calls = std::getenv("TOV_DEM_CALLS");
  EXPECT_EQ(std::string(calls ? calls : ""), "a:PrinterEventDelete");
  unsetenv("TOV_DEM_CALLS");
}

TEST(QueueInitTexts, SerialNumbersEventNamesAndIdentifiers) {
  EXPECT_EQ(SerialNumberFromStatus(u"MDL:X;SN:CN12345;FW:1"), u"CN12345");
  EXPECT_EQ(SerialNumberFromStatus(u"MDL:X;FW:1"), u"");
  EXPECT_EQ(SerialNumberFromStatus(u"SN:" + std::u16string(600, u'7')).size(), 519u);
  std::u16string base;
  ASSERT_TRUE(IniBaseNameOfPath(u"C:\\Drivers\\TOVX.INI", base));
  EXPECT_EQ(base, u"tovx");
  EXPECT_EQ(ConfigurationEventName(base, 4), u"Global\\tovx");
  EXPECT_EQ(ConfigurationEventName(base, 2), u"tovx");  // the 5.1 and 5.2 kinds
  EXPECT_EQ(ConfigurationEventName(base, 3), u"tovx");
  EXPECT_FALSE(IniBaseNameOfPath(u"C:\\Drivers\\tovx.cfg", base));
  EXPECT_FALSE(IsDeletableRestrictedUserTree(u""));
  EXPECT_FALSE(IsDeletableRestrictedUserTree(u"..\\x"));
  EXPECT_TRUE(IsDeletableRestrictedUserTree(u"6b29fc40-ca47-1067-b31d-00dd010662da"));
}

}  // namespace

namespace {

// A colour query without a sheet builds its own context over the caller's
// settings; the quick-set engine reads them through that context and gets
// its own helper back when the query ends, never one that was deleted.
TEST_F(QueueInit, AColourQueryLendsItsContextToTheQuickSetEngineOnlyWhileItRuns) {
  DWORD needed = 0;
  GetPrinterW(printer_, 8, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  ASSERT_TRUE(GetPrinterW(printer_, 8, info.data(), needed, &needed));
  DEVMODEW* dm = reinterpret_cast<PRINTER_INFO_8W*>(info.data())->pDevMode;
  ASSERT_NE(dm, nullptr);
  BYTE* area = reinterpret_cast<BYTE*>(dm) + dm->dmSize + dm->dmDriverExtra - kJXStoredSize;
  tovuitest::Options own;
  CJXPrintUI ui;
  ui.preSets().SetCoreHelper(&own);
  OEMUIPROCS procs{};
  OEMUIOBJ object{sizeof(OEMUIOBJ), &procs};
  DWORD result = 1;
  std::u16string device = queue_.name();
  EXPECT_EQ(ui.DeviceCapabilities(&object, printer_, device.data(), DC_COLORDEVICE, nullptr, dm, area, 1, &result),
            S_OK);
  EXPECT_EQ(ui.preSets().coreHelper(), &own);
  EXPECT_EQ(ui.treeView().coreHelper(), nullptr);
  EXPECT_EQ(ui.treeView().commonUIParam(), nullptr);
  ui.preSets().SetCoreHelper(nullptr);
}

}  // namespace

}  // namespace queue_init_test
