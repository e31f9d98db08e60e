// The printer initialisation of a queue: the installation mark around it,
// the legacy sheets that never wait for anyone, the device verification on
// ports with and without a device, the administrator items and trays, and
// the print processor binding.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bidi/device_io.h"
#include "bidi/udm_client.h"
#include "fake_core_helper.h"
#include "platform/spooler_admin.h"
#include "platform/text.h"
#include "queue_fixture.h"
#include "settings/preconfig/dmc_store.h"
#include "ui/core/jx_print_ui.h"
#include "ui/core/queue_init.h"
#include "ui/features/jx_xml_parser.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace {

using tovuitest::SetDword;

class PrinterInit : public tovtest::UiQueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Package(tovuitest::QueuePackage());
  }
  bool Dword(const char16_t* name, DWORD* value, const char16_t* key = nullptr) {
    DWORD type = 0, needed = 0, v = 0;
    const DWORD rc = key ? GetPrinterDataExW(printer_, key, name, &type, reinterpret_cast<BYTE*>(&v), 4, &needed)
                         : GetPrinterDataW(printer_, name, &type, reinterpret_cast<BYTE*>(&v), 4, &needed);
    if (rc != ERROR_SUCCESS || needed != 4) return false;
    *value = v;
    return true;
  }
  std::vector<BYTE> Bytes(const char16_t* name) {
    DWORD type = 0, needed = 0;
    GetPrinterDataW(printer_, name, &type, nullptr, 0, &needed);
    std::vector<BYTE> out(needed);
    if (GetPrinterDataW(printer_, name, &type, out.data(), needed, &needed) != ERROR_SUCCESS) return {};
    return out;
  }
  void SetPhysical(const char16_t* name, const std::u16string& value) {
    SetPrinterDataExW(printer_, u"DMCDriverData\\Physical", name, REG_SZ,
                      reinterpret_cast<BYTE*>(const_cast<char16_t*>(value.c_str())), DWORD((value.size() + 1) * 2));
  }
  DWORD Event(int event) { return platform::SendPrinterEvent(queue_.name(), event); }
};

// The two tray options of the description file: each string ended by a NUL,
// then two NULs, 2 x (5 + 5 + 4) bytes.
TEST_F(PrinterInit, TheFirstAndLastTraysAreStoredAtTheirExactSize) {
  const std::u16string expected = std::u16string(u"Tray1") + u'\0' + u"Tray2" + u'\0' + u'\0' + u'\0';
  ASSERT_EQ(expected.size() * 2, 28u);
  std::vector<BYTE> bytes(expected.size() * 2);
  std::memcpy(bytes.data(), expected.data(), bytes.size());
  EXPECT_EQ(Bytes(u"TrayFormFirstAndLastTraysOption"), bytes);
}

TEST_F(PrinterInit, QuesUpdateNowIsResetOnlyWhenSet) {
  CJXPrintUI ui;
  SetDword(printer_, u"QuesUpdateNow", 0);
  const DWORD before = 0;
  EXPECT_FALSE(ui.InitializePrinterAfterInstall(printer_, queue_.name().c_str(), 0));
  DWORD value = 9;
  ASSERT_TRUE(Dword(u"QuesUpdateNow", &value));
  EXPECT_EQ(value, before);
  SetDword(printer_, u"QuesUpdateNow", 3);
  ui.InitializePrinterAfterInstall(printer_, queue_.name().c_str(), 0);
  ASSERT_TRUE(Dword(u"QuesUpdateNow", &value));
  EXPECT_EQ(value, 0u);
  ASSERT_TRUE(Dword(u"InstallationComplete", &value));
  EXPECT_EQ(value, 0u);
  EXPECT_FALSE(ui.InitializePrinterAfterInstall(nullptr, queue_.name().c_str(), 0));
}

// With the legacy switch the sheets run once; during the installation they
// apply themselves unattended, so headless nobody has to answer them.
TEST_F(PrinterInit, TheLegacySheetsNeverWaitForAnyone) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Morvane-Tessaly\\JXProfiler", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  DWORD one = 1;
  RegSetValueExW(key, u"LegacyInit", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4);
  RegCloseKey(key);
  ASSERT_FALSE(IsLegacyInitOff());
  SetDword(printer_, u"UpdatingDevMode", 1);
  HKEY user = nullptr;
  RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Morvane-Tessaly\\JX Print Settings");
  CJXPrintUI ui;
  Script("allow unscripted");
  const bool stored = ui.InitializePrinterAfterInstall(printer_, queue_.name().c_str(), 0);
  DWORD value = 9;
  ASSERT_TRUE(Dword(u"UpdatingDevMode", &value));
  // During the installation the sheets apply themselves unattended: nobody
  // is waited for, and the DEVMODE they return becomes the queue's default.
  EXPECT_TRUE(stored);
  EXPECT_EQ(value, 1u);
  ASSERT_TRUE(Dword(u"InstallationComplete", &value));
  EXPECT_EQ(value, 0u);
  // The device verification did not run instead.
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Morvane-Tessaly\\JX Print Settings", 0, KEY_READ, &user),
            ERROR_SUCCESS);
  // Someone who confirms both sheets makes the DEVMODE the queue's default.
  SetDword(printer_, u"UpdatingDevMode", 1);
  Script("allow unscripted\nsheet times=* : click IDOK");
  EXPECT_TRUE(ui.InitializePrinterAfterInstall(printer_, queue_.name().c_str(), 0));
  ASSERT_TRUE(Dword(u"UpdatingDevMode", &value));
  EXPECT_EQ(value, 1u);
}

TEST_F(PrinterInit, AQueueWhosePrintProcessorIsOursInAnyCaseIsNotRewritten) {
  CJXPrintUI ui;
  auto processor = [&] {
    DWORD needed = 0;
    GetPrinterW(printer_, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    GetPrinterW(printer_, 2, buffer.data(), needed, &needed);
    return std::u16string(reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->pPrintProcessor);
  };
  ASSERT_EQ(processor(), u"tovproc");
  DWORD needed = 0;
  GetPrinterW(printer_, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetPrinterW(printer_, 2, buffer.data(), needed, &needed));
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
  std::u16string winprint = u"winprint";
  info->pPrintProcessor = winprint.data();
  ASSERT_TRUE(SetPrinterW(printer_, 2, buffer.data(), 0));
  ui.RegisterPrintProcessor(queue_.name().c_str());
  EXPECT_EQ(processor(), u"tovproc");
  EXPECT_EQ(std::u16string(ui.printProcessorName()), u"tovproc");
}

// The administrator's items after a finished installation wait for the
// selection module's post-install event.
TEST_F(PrinterInit, AFinishedInstallationAppliesNoAdministratorItemsBeforeThePostInstallEvent) {
  tovuitest::Options helper;
  helper.printer = printer_;
  CJXPrintUI ui;
  ui.treeView().SetCoreHelper(&helper);
  SetDword(printer_, u"DMCStatus", 7);
  EXPECT_EQ(ui.ApplyDMCSettingsToSheet(1), 1);
  DWORD value = 0;
  ASSERT_TRUE(Dword(u"DMCStatus", &value));
  EXPECT_EQ(value, 7u);
  // After the event the document sheet records what it found.
  SetDword(printer_, u"QuesPrnEventInitPostInstall", 1);
  EXPECT_EQ(ui.ApplyDMCSettingsToSheet(1), 1);
  ASSERT_TRUE(Dword(u"DMCStatus", &value));
  EXPECT_EQ(value, 2u);
  SetPrinterDataExW(printer_, u"DMCDriverData\\Printing\\OptItems", u"Duplex", REG_SZ,
                    reinterpret_cast<BYTE*>(const_cast<char16_t*>(u"VERTICAL")), 18);
  EXPECT_EQ(ui.ApplyDMCSettingsToSheet(1), 1);
  ASSERT_TRUE(Dword(u"DMCStatus", &value));
  EXPECT_EQ(value, 3u);
  ui.treeView().SetCoreHelper(nullptr);
}

class RecordingHelper : public tovuitest::Options {
 public:
  std::vector<std::u16string> set;
  int SetOption(JXFeatureArg feature, const char16_t* option, uint32_t mode) override {
    set.push_back(std::u16string(feature) + u"=" + option + u"/" + char16_t(u'0' + mode));
    return kCoreOk;
  }
};

TEST_F(PrinterInit, TheAdministratorsTraysApplyWhileTheDeviceHasNotConfiguredThem) {
  RecordingHelper helper;
  helper.printer = printer_;
  CJXPrintUI ui;
  ui.treeView().SetCoreHelper(&helper);
  SetPhysical(u"Tray3_install", u"Installed");
  SetPhysical(u"Tray10_install", u"NotInstalled");
  SetPhysical(u"PRINT_AUTO_CONFIG", u"ENABLED_AUTO_CONFIG_TAKES_PRIORITY");  // mode 1
  // Nothing without the installation flag.
  ui.ApplyDMCTrayInstallation(printer_, 0);
  EXPECT_TRUE(helper.set.empty());
  // No EACStatus in the cache: the device has not set the trays.
  ui.ApplyDMCTrayInstallation(printer_, 1);
  EXPECT_EQ(helper.set, (std::vector<std::u16string>{u"Tray3_install=Installed/2", u"Tray10_install=NotInstalled/2"}));
  helper.set.clear();
  const DWORD three = 3;
  SetPrinterDataExW(printer_, u"PrinterDriverData\\BidiCache", u"EACStatus", REG_DWORD,
                    reinterpret_cast<BYTE*>(const_cast<DWORD*>(&three)), 4);
  ui.ApplyDMCTrayInstallation(printer_, 1);
  EXPECT_TRUE(helper.set.empty());
  ui.treeView().SetCoreHelper(nullptr);
}

// The status after the device's answers: the value is read as the DWORD it
// is, and a stored 0 (nothing found to import) is kept.
TEST_F(PrinterInit, TheAdministratorStatusAfterAutoConfiguration) {
  tovuitest::Options helper;
  helper.printer = printer_;
  CJXPrintUI ui;
  ui.treeView().SetCoreHelper(&helper);
  SetPhysical(u"Duplexer", u"Installed");
  SetDword(printer_, u"DMCStatus", 1);
  ui.UpdateDMCStatus(printer_, nullptr);
  DWORD value = 0;
  ASSERT_TRUE(Dword(u"DMCStatus", &value));
  EXPECT_EQ(value, 3u);
  SetDword(printer_, u"DMCStatus", 0);
  ui.UpdateDMCStatus(printer_, nullptr);
  ASSERT_TRUE(Dword(u"DMCStatus", &value));
  EXPECT_EQ(value, 0u);
  ui.treeView().SetCoreHelper(nullptr);
}

// A queue on a network port: the auto-configuration runs; with it disabled
// it does not, and the device values are unknown as on FILE:.
class PrinterInitOnNetwork : public PrinterInit {
 protected:
  tovtest::QueueSetup Setup() const override {
    platform::AddTcpPort(u"IP_127.0.0.1", u"127.0.0.1", 9100);
    // No device answers on 127.0.0.1: the reachability probe and the
    // auto-configuration give up after a short wait.
    platform::SetCurrentUser(tovtest::kAdminUser);
    for (const char16_t* path : {kUdmLibrarySettingsKey, kDeviceIoServerKey}) {
      HKEY key = nullptr;
      const DWORD wait = 300;
      if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
          ERROR_SUCCESS)
        continue;
      RegSetValueExW(key, u"MaxTimeoutMs", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&wait), 4);
      RegCloseKey(key);
    }
    return PrinterInit::Setup().Port(u"IP_127.0.0.1");
  }
};

TEST_F(PrinterInitOnNetwork, DisabledAutoConfigurationIsTreatedAsAPortWithoutDevice) {
  // The queue's installation started the auto-configuration: it leaves its
  // state (1 while a run is under way or stopped early, 3 at its end).
  DWORD state = 0, status = 0;
  ASSERT_TRUE(Dword(u"BidiState", &state));
  EXPECT_TRUE(state == 1 || state == 3) << state;
  ASSERT_TRUE(Dword(u"EACStatus", &status));
  // Nothing answered the reachability probe, so how to wake the device was
  // not decided.
  DWORD method = 0, methodType = 0, methodSize = 0;
  EXPECT_NE(GetPrinterDataExW(printer_, u"PrinterDriverData\\BidiCache", u"JXEarlyWarmUpCommand", &methodType,
                              reinterpret_cast<BYTE*>(&method), 4, &methodSize),
            DWORD(ERROR_SUCCESS));
  ASSERT_EQ(DeletePrinterDataW(printer_, u"BidiState"), DWORD(ERROR_SUCCESS));
  SetPhysical(u"PRINT_AUTO_CONFIG", u"Disabled");
  ASSERT_EQ(Event(PRINTER_EVENT_INITIALIZE), DWORD(ERROR_SUCCESS));
  EXPECT_FALSE(Dword(u"BidiState", &state));  // no run this time
  ASSERT_TRUE(Dword(u"EACStatus", &status));
  EXPECT_EQ(status, 1u);
  DWORD type = 0, needed = 0;
  char16_t serial[8] = {};
  ASSERT_EQ(GetPrinterDataExW(printer_, u"PrinterDriverData\\BidiCache", u"SERIAL_NUMBER", &type,
                              reinterpret_cast<BYTE*>(serial), sizeof serial - 2, &needed),
            DWORD(ERROR_SUCCESS));
  EXPECT_EQ(std::u16string(serial), u" ");
}

TEST(PrinterInitSwitches, LegacyInitIsOffUnlessANonZeroDword) {
  tovtest::TempRoot root;
  EXPECT_TRUE(IsLegacyInitOff());
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Morvane-Tessaly\\JXProfiler", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  DWORD zero = 0;
  RegSetValueExW(key, u"LegacyInit", 0, REG_DWORD, reinterpret_cast<BYTE*>(&zero), 4);
  EXPECT_TRUE(IsLegacyInitOff());
  RegSetValueExW(key, u"LegacyInit", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"1"), 4);
  EXPECT_TRUE(IsLegacyInitOff());
  DWORD two = 2;
  RegSetValueExW(key, u"LegacyInit", 0, REG_DWORD, reinterpret_cast<BYTE*>(&two), 4);
  EXPECT_FALSE(IsLegacyInitOff());
  RegCloseKey(key);
}

}  // namespace

namespace {

// A sheet's helper whose standard media-type item shows two entries, each
// the display name of a "MediaType" option.
class MediaTypeItemHelper : public tovuitest::Options {
 public:
  MediaTypeItemHelper() {
    for (int i = 0; i < 2; ++i) {
      params_[i].cbSize = sizeof(OPTPARAM);
      params_[i].pData = names_[i].data();
    }
    type_.Count = 2;
    type_.pOptParam = params_;
    item_.pOptType = &type_;
  }
  int GetFeatureItem(JXFeatureArg feature, _OPTITEM** item, int32_t, uint32_t) override {
    if (feature != FeatureIdArg(DMPUB_MEDIATYPE) && !IsMediaType(feature)) return kCoreFailed;
    *item = &item_;
    return kCoreOk;
  }
  int GetOption(JXFeatureArg feature, char16_t** option, int32_t occurrence, uint32_t mode) override {
    if (reinterpret_cast<uintptr_t>(feature) < 0x10000) return kCoreFailed;
    if (IsMediaType(feature)) options[u"MediaType"] = keywords_[size_t(item_.Sel)];
    return Options::GetOption(feature, option, occurrence, mode);
  }
  int ApplyOptItemSelection(_OPTITEM*, int32_t, uint32_t) override { return kCoreOk; }
  void Show(LONG entry) { item_.Sel = entry; }

 private:
  static bool IsMediaType(JXFeatureArg feature) {
    return reinterpret_cast<uintptr_t>(feature) >= 0x10000 && std::u16string(feature) == u"MediaType";
  }
  std::u16string names_[2] = {u"Plain", u"Glossy Photo"};
  std::u16string keywords_[2] = {u"PLAIN", u"GLOSSY"};
  OPTPARAM params_[2] = {};
  OPTTYPE type_ = {};
  OPTITEM item_ = {};
};

// The document sheet hands the administrator's quality and the media type
// it shows to the import rules of the helper XML.
TEST_F(PrinterInit, TheImportRulesReadTheAdministratorsQualityAndTheShownMediaType) {
  MediaTypeItemHelper helper;
  helper.printer = printer_;
  helper.Show(1);
  CJXPrintUI ui;
  ui.treeView().SetCoreHelper(&helper);
  SetDword(printer_, u"QuesPrnEventInitPostInstall", 1);
  SetPrinterDataExW(printer_, u"DMCDriverData\\Printing\\DevModeItems", u"PrintQuality", REG_SZ,
                    reinterpret_cast<BYTE*>(const_cast<char16_t*>(u"Best")), 10);
  CJXXmlParser* parser = ui.GetXmlParser();
  ASSERT_NE(parser, nullptr);
  parser->loaded = 1;
  EXPECT_EQ(ui.ApplyDMCSettingsToSheet(1), 1);
  EXPECT_EQ(parser->printQualityImportValue, u"Best");
  EXPECT_EQ(parser->mediaTypeValue, u"GLOSSY");
  // Without the administrator's quality the rules are not run, and the
  // texts stay.
  helper.Show(0);
  DeletePrinterDataExW(printer_, u"DMCDriverData\\Printing\\DevModeItems", u"PrintQuality");
  EXPECT_EQ(ui.ApplyDMCSettingsToSheet(1), 1);
  EXPECT_EQ(parser->mediaTypeValue, u"GLOSSY");
  ui.treeView().SetCoreHelper(nullptr);
}

}  // namespace
