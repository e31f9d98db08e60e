// Finding the record of a queue or a driver in the module table.
#include <dlfcn.h>

#include "config_test_support.h"
#include "platform/spooler_admin.h"

namespace {

using cfgtest::ConfigTest;

TEST(NormalizePrinterName, GivesTheShortForm) {
  const std::pair<const char16_t*, std::u16string> rows[] = {
      {u"\\\\server\\Queue A , LPT1", u"Queue A"},
      {u"\\\\server\\Queue A,LPT1:", u"Queue A"},
      {u"Queue B", u"Queue B"},
      {u"Queue, B", u"Queue, B"},  // without a backslash the name stays as it is
      {u"\\\\server\\Queue C", u"Queue C"},
      {u"\\\\server\\,LPT1", u""},
  };
  for (auto& [in, out] : rows) EXPECT_EQ(cfg::NormalizePrinterName(in), out) << platform::ToUtf8(in);
  EXPECT_EQ(cfg::NormalizePrinterName((u"\\\\s\\" + std::u16string(300, u'q')).c_str()).size(), 255u);
}

TEST(BareModuleName, RefusesFoldersAndParents) {
  for (auto name : {u"cfgrealrec.dll", u"tovui.dll"}) EXPECT_TRUE(cfg::IsBareModuleName(name));
  for (auto name : {u"", u"..\\x.dll", u"sub\\x.dll", u"/tmp/x.dll", u"C:x.dll", u"..", u"a..b.dll"})
    EXPECT_FALSE(cfg::IsBareModuleName(name)) << platform::ToUtf8(name);
}

// The lookups run on this test binary's own table, with tovcfg's file as
// the module whose directory and driver key they use.
class LookupTest : public ConfigTest {
 protected:
  void SetUp() override {
    ConfigTest::SetUp();
    if (HasFatalFailure()) return;
    cfg::SetModuleInstance(module_);
  }
};

TEST_F(LookupTest, RecordsAreFoundByEveryFormOfTheirName) {
  std::u16string queue = queue_.name();
  ModuleRecord* record = cfg::AcquireModuleRecord(printer_, nullptr, nullptr, nullptr);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->printerName, queue);
  EXPECT_EQ(record->driverName, cfgtest::kDriver);
  const std::u16string full = cfg::LocalComputerPrefix() + u"\\" + queue;
  EXPECT_EQ(record->fullPrinterName, full);
  EXPECT_EQ(record->realModuleFileName, u"cfgrealrec.dll");
  EXPECT_EQ(record->extensionList, std::u16string(u"cfgexta.dll\0cfgextb.dll\0\0", 25));
  EXPECT_NE(record->entryPoints[kDrvDocumentEvent], nullptr);

  // A connection of another driver whose short name is the same.
  ASSERT_EQ(platform::InstallDriverPackage(cfgtest::Package(u"Cfg Other Driver", "cfgtest.jxx")),
            DWORD(ERROR_SUCCESS));
  ASSERT_EQ(platform::AddConnection(u"\\\\farhost", queue, u"Cfg Other Driver", u"FILE:"), DWORD(ERROR_SUCCESS));
  const std::u16string remote = u"\\\\farhost\\" + queue;
  ModuleRecord* other = cfg::AcquireModuleRecord(nullptr, remote.c_str(), nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_NE(other, record);
  EXPECT_EQ(other->driverName, u"Cfg Other Driver");

  struct Row {
    const char* what;
    HANDLE printer;
    std::u16string name;  // empty: none
    std::u16string driver;
    ModuleRecord* want;
  };
  const Row rows[] = {
      {"by handle", printer_, u"", u"", record},
      {"by name", nullptr, queue, u"", record},
      {"by the full name", nullptr, full, u"", record},
      {"by the short form of a name the spooler cannot open", nullptr, u"\\\\nohost\\" + queue + u" ,LPT1:", u"",
       record},
      {"the connection by its name", nullptr, remote, u"", other},
      {"the same name with the local queue's driver", nullptr, remote, cfgtest::kDriver, record},
      {"the same name with the connection's driver", nullptr, remote, u"Cfg Other Driver", other},
      {"by driver only", nullptr, u"", u"Cfg Other Driver", other},
      {"a name of no record", nullptr, u"Elsewhere", u"", nullptr},
      {"a driver of no record", nullptr, u"", u"No Driver", nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(cfg::FindModuleRecord(r.printer, r.name.empty() ? nullptr : r.name.c_str(),
                                    r.driver.empty() ? nullptr : r.driver.c_str()),
              r.want);
  }
  // An acquisition that finds a record builds no second one.
  EXPECT_EQ(cfg::AcquireModuleRecord(nullptr, full.c_str(), nullptr, nullptr), record);
}

TEST_F(LookupTest, ADriverEventBuildsADriverOnlyRecord) {
  DWORD need = 0;
  GetPrinterDriverW(printer_, nullptr, 3, nullptr, 0, &need);
  std::vector<BYTE> buf(need);
  ASSERT_TRUE(GetPrinterDriverW(printer_, nullptr, 3, buf.data(), need, &need));
  // A driver of its own, with no queue (so no queue's record matches it by
  // driver name): the queue's driver files under another name.
  ASSERT_EQ(platform::InstallDriverPackage(cfgtest::Package(u"Cfg Solo Driver", "cfgtest.jxx")),
            DWORD(ERROR_SUCCESS));
  auto* info = reinterpret_cast<DRIVER_INFO_3W*>(buf.data());
  std::u16string solo = u"Cfg Solo Driver";
  info->pName = solo.data();
  DriverDescription description{3, info};
  ModuleRecord* record = cfg::AcquireModuleRecord(nullptr, nullptr, info->pName, info->pDriverPath, &description);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->driverName, solo);
  EXPECT_FALSE(record->printerName);
  EXPECT_FALSE(record->fullPrinterName);
  EXPECT_EQ(cfg::AcquireModuleRecord(nullptr, nullptr, info->pName, info->pDriverPath, &description), record);
  // The shortest description names the driver alone: it finds the same
  // record, and builds one for a driver that has none yet.
  DRIVER_INFO_1W named{solo.data()};
  DriverDescription shortest{1, &named};
  EXPECT_EQ(cfg::AcquireModuleRecord(nullptr, nullptr, named.pName, nullptr, &shortest), record);
  ASSERT_EQ(platform::InstallDriverPackage(cfgtest::Package(u"Cfg Named Driver", "cfgtest.jxx")),
            DWORD(ERROR_SUCCESS));
  std::u16string another = u"Cfg Named Driver";
  named.pName = another.data();
  ModuleRecord* byName = cfg::AcquireModuleRecord(nullptr, nullptr, named.pName, nullptr, &shortest);
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(byName->driverName, another);
  EXPECT_NE(byName, record);
  // A call that names nothing builds no record.
  ModuleRecord* none = cfg::AcquireModuleRecord(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(none, nullptr);  // nothing names the modules to load
}

TEST_F(LookupTest, WithoutAUiExtensionModuleNoRecordIsBuiltAndTheRealModuleIsReleased) {
  HANDLE noUi = AddQueueOf(u"Cfg NoUi Driver", "cfgnoui.jxx", u"NoUi");
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(cfg::AcquireModuleRecord(noUi, nullptr, nullptr, nullptr), nullptr);
    // The root's copy of the module is not loaded any more.
    std::string file = platform::FindModuleFile(u"cfgrealbare.dll");
    ASSERT_FALSE(file.empty());
    void* loaded = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(loaded, nullptr);
    if (loaded) dlclose(loaded);
  }
}

}  // namespace
