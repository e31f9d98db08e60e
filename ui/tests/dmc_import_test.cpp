// The administrator configuration imported through the stand-in module into
// the queue's printer data: where items and locks go, how deep the walk
// reads, and the status values of the import.
#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"
#include "test_queue.h"
#include "ui/core/jx_print_ui.h"
#include "win32/spooler.h"

namespace {

// Runs the import on a test queue and reads the outcome back from the queue's printer data. Setup
// packages the module with the file Config names, SetUp seeds the queue with one value, and each
// test calls the import or the store functions and checks through Text and Status. Both readers
// answer a marker when a value is absent, so a test can tell "nothing written" from a written
// value. The derived fixtures swap the configuration file or leave it out.
class DmcImport : public tovtest::QueueTest {
 protected:
  // Setup asks for the name here, so a derived fixture changes the file by overriding this alone.
  virtual const char* Config() const { return "dmc_import.cfg"; }
  tovtest::QueueSetup Setup() const override {
    platform::DriverPackage package = tovtest::DataPackage(u"Tessly Admin Driver", Config());
    package.dataFile.clear();
    // Widening char by char is right only for ASCII file names.
    const std::string cfg = Config();
    package.dependentFiles = {u"tovsib02.dll", std::u16string(cfg.begin(), cfg.end())};
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Package(package);
  }
  void SetUp() override {
    QueueTest::SetUp();
    DWORD pdl = 2;  // an installed queue has data of its own
    SetPrinterDataW(printer_, u"JXPDLType", REG_DWORD, reinterpret_cast<BYTE*>(&pdl), 4);
  }
  std::u16string Text(const char16_t* key, const char16_t* name) {
    char16_t value[256] = {};
    DWORD type = 0, needed = 0;
    if (GetPrinterDataExW(printer_, key, name, &type, reinterpret_cast<BYTE*>(value), sizeof value - 2, &needed) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
      return u"<none>";
    return value;
  }
  // The result of the read is ignored: 99 comes back when DMCStatus was not written, distinct from
  // the statuses 0 and 1 that other tests expect.
  DWORD Status() {
    DWORD value = 99, type = 0, needed = 0;
    GetPrinterDataW(printer_, u"DMCStatus", &type, reinterpret_cast<BYTE*>(&value), 4, &needed);
    return value;
  }
  CJXPrintUI ui_;
};

TEST_F(DmcImport, ItemsAndLocksGoWhereTheirContextSays) {
  ASSERT_EQ(ui_.ImportDMCConfiguration(queue_.name().c_str(), 0), 1);
  const char16_t* devmode = u"DMCDriverData\\Printing\\DevModeItems";
  const char16_t* opt = u"DMCDriverData\\Printing\\OptItems";
  struct Case {
    const char16_t* key;
    const char16_t* name;
    const char16_t* value;
  } cases[] = {
      {devmode, u"wmcolor", u"Red"},  // a DevModeItem in any letter case
      {devmode, u"Watermarks", u"Date and Time"},
      {opt, u"InputBin", u"Tray2"},
      {opt, u"printingshortcuts", u"Office"},
      {opt, u"Child", u"<none>"},  // below the shortcuts nothing is read
      {opt, u"Finishing", u"On"},
      {opt, u"Staple", u"Corner"},
      {opt, u"Count", u"2"},
      {opt, u"Depth", u"Deep"},
      {opt, u"Five", u"<none>"},
      {opt, u"Fold", u"Half"},
      {u"DMCDriverData\\Physical", u"Duplexer", u"Installed"},
      {u"DMCLockData\\Printing", u"InputBin", u"Lock"},
      {u"DMCLockData\\Printing", u"printingshortcuts", u"Lock"},
      {u"DMCLockData\\Printing", u"Staple", u"Lock"},
      {u"DMCLockData\\Printing", u"Depth", u"<none>"},  // the deepest level has no locks
      {u"DMCLockData\\Physical", u"Duplexer", u"Lock"},
      {u"PrinterDriverData", u"Stale", u"True"},
      {u"PrinterDriverData", u"DMCExist", u"True"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Text(c.key, c.name), c.value) << platform::ToUtf8(c.key) << " " << platform::ToUtf8(c.name);
  EXPECT_EQ(Status(), 99u);  // a successful import writes no status
}

TEST_F(DmcImport, ItemsOutsideTheTwoContextsAreNotStored) {
  EXPECT_FALSE(StoreDMCItem(u"Other", u"Duplex", u"None", printer_));
  EXPECT_FALSE(StoreDMCLock(u"Other", u"Duplex", printer_));
  // Letter case does not matter for the context or the item: "printing" is accepted, and "duplex"
  // is still sorted under DevModeItems.
  EXPECT_TRUE(StoreDMCItem(u"printing", u"duplex", u"None", printer_));
  EXPECT_EQ(Text(u"DMCDriverData\\Printing\\DevModeItems", u"duplex"), u"None");
  EXPECT_FALSE(SetPrinterDataDword(std::u16string(254, u'x').c_str(), 1, printer_));
}

class DmcImportEmpty : public DmcImport {
 protected:
  const char* Config() const override { return "dmc_empty.cfg"; }
};

TEST_F(DmcImportEmpty, BothContextsEmptyGiveStatusOne) {
  // The return value is 1 here as for an import that stored items; DMCStatus 1 and the absent
  // DMCExist tell the two apart.
  EXPECT_EQ(ui_.ImportDMCConfiguration(queue_.name().c_str(), 0), 1);
  EXPECT_EQ(Status(), 1u);
  EXPECT_EQ(Text(u"PrinterDriverData", u"DMCExist"), u"<none>");
}

class DmcImportWithoutFile : public DmcImport {
 protected:
  // Replaces the whole package and does not use Config: the module is listed, but no configuration
  // file.
  tovtest::QueueSetup Setup() const override {
    platform::DriverPackage package;
    package.name = u"Tessly Plain Driver";
    package.dependentFiles = {u"tovsib02.dll"};
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Package(package);
  }
};

TEST_F(DmcImportWithoutFile, NoConfigurationGivesStatusZero) {
  EXPECT_EQ(ui_.ImportDMCConfiguration(queue_.name().c_str(), 0), 0);
  EXPECT_EQ(Status(), 0u);
  DWORD type = 0, needed = 0, complete = 99;
  EXPECT_NE(GetPrinterDataW(printer_, u"InstallationComplete", &type, reinterpret_cast<BYTE*>(&complete), 4, &needed),
            DWORD(ERROR_SUCCESS))
      << "no refresh: the queue is not initialised again";
  // A refresh initialises the queue again even when nothing was imported.
  EXPECT_EQ(ui_.ImportDMCConfiguration(queue_.name().c_str(), 3, 1), 0);
  ASSERT_EQ(GetPrinterDataW(printer_, u"InstallationComplete", &type, reinterpret_cast<BYTE*>(&complete), 4, &needed),
            DWORD(ERROR_SUCCESS));
  // The variable started at 99, so 0 shows that the value was really read from the queue.
  EXPECT_EQ(complete, 0u);
}

}  // namespace
