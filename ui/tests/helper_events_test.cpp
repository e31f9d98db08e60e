// The event-mapping file and its helper events: the file's shapes, where its
// name comes from, the runners over two recording helper modules (the stop
// rule of result 2, modules kept from a sheet's Init to its Destroy), names
// that must not load, and the process key that switches the sheet events off.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fake_core_helper.h"
#include "foundation/kaly_print_driver.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "test_queue.h"
#include "test_root.h"
#include "ui/core/event_mapping.h"
#include "ui/core/jx_print_ui.h"
#include "ui/core/process_keys.h"
#include "win32/modules.h"
#include "win32/registry.h"
#include "win32/compstui.h"
#include "win32/memory.h"
#include "win32/spooler.h"
#include "win32/system.h"
#include "win32/unidrv_oemui.h"

namespace {

std::string Calls() {
  const char* calls = std::getenv("TOV_DEM_CALLS");
  return calls ? calls : "";
}

void ResetCalls() {
  unsetenv("TOV_DEM_CALLS");
  for (const char* tag : {"a", "b"})
    for (int e = 0; e < kHelperEventCount; ++e)
      unsetenv((std::string("TOV_DEM_RESULT_") + tag + "_" + HelperEventExportName(e)).c_str());
}

void SetResult(const char* tag, int event, int result) {
  setenv((std::string("TOV_DEM_RESULT_") + tag + "_" + HelperEventExportName(event)).c_str(),
         std::to_string(result).c_str(), 1);
}

// Copies a fixture into the system root and answers its Windows path.
std::u16string PlaceFixture(const std::string& name) {
  const std::u16string path = u"C:\\DemFixtures\\" + platform::FromUtf8(name);
  const std::string linux = platform::MapWindowsPath(path).value();
  std::filesystem::create_directories(std::filesystem::path(linux).parent_path());
  std::filesystem::copy_file(tovtest::DataFile(name), linux, std::filesystem::copy_options::overwrite_existing);
  return path;
}

std::vector<std::u16string> Modules(const CEventLinkedList* table, int event) {
  std::vector<std::u16string> names;
  for (const CEventLinkedList* node = table[event].head; node; node = node->next)
    names.emplace_back(node->record->moduleName);
  return names;
}

TEST(EventMappingFile, ShapesOfTheFile) {
  tovtest::TempRoot root;
  CXMLEventMapping reader(PlaceFixture("dem_shapes.dem").c_str());
  CEventLinkedList* table = reader.BuildEventTable();
  ASSERT_NE(table, nullptr);
  // The module without a grandchild ends its event entry.
  EXPECT_EQ(Modules(table, kHelperPrinterEventDelete), std::vector<std::u16string>{u"first.dll"});
  // A name differing only in letter case names no event.
  EXPECT_TRUE(Modules(table, kHelperPrinterEventInitPre).empty());
  // Two elements of one event are appended in document order; other
  // elements, attributes and deeper content are not read.
  EXPECT_EQ(Modules(table, kHelperDriverEventInit), (std::vector<std::u16string>{u"one.dll", u"two.dll"}));
  const std::vector<std::u16string> longName = Modules(table, kHelperCommonUIProp);
  ASSERT_EQ(longName.size(), 1u);
  EXPECT_EQ(longName[0], std::u16string(255, u'm'));
  EXPECT_EQ(table[kHelperCommonUIProp].head->record->eventNumber, int32_t(kHelperCommonUIProp));
  EXPECT_EQ(table[kHelperDriverEventInit].cursor, table[kHelperDriverEventInit].head);
  delete[] table;
}

TEST(EventMappingFile, AFileThatDoesNotParseGivesEmptyLists) {
  tovtest::TempRoot root;
  CXMLEventMapping reader;
  reader.Load(PlaceFixture("dem_malformed.dem").c_str());
  CEventLinkedList* table = reader.BuildEventTable();
  ASSERT_NE(table, nullptr);
  for (int e = 0; e < kHelperEventCount; ++e) EXPECT_EQ(table[e].head, nullptr) << e;
  delete[] table;
}

TEST(EventMappingFile, AcceptedNames) {
  struct Case {
    const char16_t* name;
    bool accepted;
  } cases[] = {
      {u"tovhelp.dem", true},          {u"TOVHELP.DEM", false},     {u"help%s.dem", false},
      {u"helper.xml", false},          {u"..\\tovhelp.dem", false}, {u"C:\\x\\tovhelp.dem", false},
      {u"sub/tovhelp.dem", false},     {u"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAcceptedDEMFileName(c.name), c.accepted) << platform::ToUtf8(c.name);
}

// A queue whose driver ships the two helper modules and the mapping file.
class HelperEvents : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    platform::DriverPackage package = tovtest::DataPackage(u"Tessly Helper Driver", "dem_shapes.dem",
                                                           {"helper_events.dem"});
    package.dependentFiles = {u"tovdemhelpa.dll", u"tovdemhelpb.dll", u"helper_events.dem"};
    return tovtest::QueueSetup().Package(package);
  }
  void SetUp() override {
    QueueTest::SetUp();
    ResetCalls();
    helper_.printer = printer_;
    ui_.treeView().SetCoreHelper(&helper_);
  }
  void TearDown() override {
    ui_.treeView().SetCoreHelper(nullptr);
    ResetCalls();
  }
  void SetDriverValue(const char16_t* value, const std::u16string& text) {
    KalyPrintDriver driver(printer_);
    std::u16string path;
    ASSERT_TRUE(driver.GetDriverRegistryKey(path));
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             DWORD(text.size() * 2 + 2)),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  void LoadMapping() {
    SetDriverValue(u"DEMFileName", u"helper_events.dem");
    KalyPrintDriver driver(printer_);
    ASSERT_TRUE(ui_.LoadEventMapping(driver));
  }

  tovuitest::Options helper_;
  CJXPrintUI ui_;
};

TEST_F(HelperEvents, TheMappingIsNamedByTheDriverKeyOrTheUsersCopy) {
  KalyPrintDriver driver(printer_);
  EXPECT_FALSE(ui_.LoadEventMapping(driver));  // no name anywhere
  EXPECT_EQ(ui_.eventTable(), nullptr);
  // A user's copy is used when the driver key names none.
  ASSERT_TRUE(SaveUserDEMFile(driver, u"helper_events.dem"));
  std::u16string name;
  ASSERT_TRUE(ReadUserDEMFile(driver, name));
  EXPECT_EQ(name, u"helper_events.dem");
  ASSERT_TRUE(ui_.LoadEventMapping(driver));
  EXPECT_EQ(ui_.eventTable()[kHelperPrinterEventInitPre].Count(), 2);

  CJXPrintUI other;
  SetDriverValue(u"DEMFileName", u"..\\helper_events.dem");  // refused: the user's copy is taken
  EXPECT_FALSE(ReadDEMFileNameFromDriverKey(driver, name));
  SetDriverValue(u"DEMFileName", u"missing.dem");
  // Not a dependent file and not beside the plug-in: no table, so a later
  // event tries again.
  EXPECT_FALSE(other.LoadEventMapping(driver));
  EXPECT_EQ(other.eventTable(), nullptr);
}

TEST_F(HelperEvents, PrinterEventsStopAtResultTwo) {
  LoadMapping();
  EXPECT_EQ(ui_.RunPrinterHelperEvent(queue_.name().c_str(), 1, 0, 0, kHelperPrinterEventInitPre), 1);
  EXPECT_EQ(Calls(), "a:PrinterEventInitPre,b:PrinterEventInitPre");
  ResetCalls();
  SetResult("a", kHelperPrinterEventInitPre, 2);
  EXPECT_EQ(ui_.RunPrinterHelperEvent(queue_.name().c_str(), 1, 0, 0, kHelperPrinterEventInitPre), 2);
  EXPECT_EQ(Calls(), "a:PrinterEventInitPre");
  // An event nobody is listed for, and a printer that cannot be opened.
  EXPECT_EQ(ui_.RunPrinterHelperEvent(queue_.name().c_str(), 1, 0, 0, kHelperPrinterEventRefresh), 0);
  EXPECT_EQ(ui_.RunPrinterHelperEvent(u"No Such Queue", 1, 0, 0, kHelperPrinterEventInitPre), 0);
}

TEST_F(HelperEvents, NamesWithSeparatorsOrParentFoldersAreNotLoaded) {
  LoadMapping();
  EXPECT_EQ(ui_.RunPrinterHelperEvent(queue_.name().c_str(), 2, 0, 0, kHelperPrinterEventDelete), 1);
  EXPECT_EQ(Calls(), "a:PrinterEventDelete");
}

TEST_F(HelperEvents, DocumentEventsPassTheirResultPointer) {
  LoadMapping();
  INT result = 0;
  SetResult("a", kHelperDocEventStartDocPre, 2);
  EXPECT_EQ(ui_.RunDocumentHelperEvent(printer_, nullptr, 1, 0, nullptr, 0, nullptr, &result,
                                       kHelperDocEventStartDocPre),
            2);
  EXPECT_EQ(result, 77);
  EXPECT_EQ(Calls(), "a:DocEventStartDocPre");
  ResetCalls();
  // No document event raises the page events; run directly they still work.
  EXPECT_EQ(ui_.RunDocumentHelperEvent(printer_, nullptr, 1, 0, nullptr, 0, nullptr, &result,
                                       kHelperDocEventEndPage),
            1);
  EXPECT_EQ(Calls(), "");
}

TEST_F(HelperEvents, DriverAndCommonUIPropEventsDoNotStopAtTwo) {
  LoadMapping();
  SetResult("a", kHelperDriverEventInit, 2);
  SetResult("a", kHelperCommonUIProp, 2);
  SetResult("b", kHelperCommonUIProp, 5);
  // Without a sheet the modules come from the dependent files of the event's driver.
  BYTE* info = nullptr;
  KalyPrintDriver driver(printer_);
  ASSERT_TRUE(driver.GetPrinterDriverInfo(3, &info));
  EXPECT_EQ(ui_.RunDriverHelperEvent(1, 3, info, 0, kHelperDriverEventInit), 1);
  GlobalFree(info);
  EXPECT_EQ(ui_.RunCommonUIPropHelperEvent(1, &helper_), 5);
  EXPECT_EQ(Calls(), "a:DriverEventInit,b:DriverEventInit,a:CommonUIProp,b:CommonUIProp");
  ResetCalls();
  EXPECT_EQ(ui_.RunDriverHelperEvent(1, 3, nullptr, 0, kHelperDriverEventInit), 0);
  EXPECT_EQ(Calls(), "");
}

// The plug-in's driver event: the mapping named by the driver's key is
// loaded from the event's own driver record, its helpers run for the
// driver's installation and removal, and the generic driver keeps doing its
// own work (E_NOTIMPL) in every case.
TEST_F(HelperEvents, TheDriverEventRunsTheMappedHelpers) {
  SetDriverValue(u"DEMFileName", u"helper_events.dem");
  BYTE* info = nullptr;
  KalyPrintDriver driver(printer_);
  ASSERT_TRUE(driver.GetPrinterDriverInfo(3, &info));
  EXPECT_EQ(ui_.DriverEvent(DRIVER_EVENT_INITIALIZE, 3, info, 0), E_NOTIMPL);
  EXPECT_EQ(Calls(), "a:DriverEventInit,b:DriverEventInit");
  ResetCalls();
  EXPECT_EQ(ui_.DriverEvent(DRIVER_EVENT_DELETE, 3, info, 0), E_NOTIMPL);
  EXPECT_EQ(Calls(), "b:DriverEventDelete");
  ResetCalls();
  // Another event, and a record of a level the plug-in does not read.
  EXPECT_EQ(ui_.DriverEvent(3, 3, info, 0), E_NOTIMPL);
  CJXPrintUI fresh;
  EXPECT_EQ(fresh.DriverEvent(DRIVER_EVENT_INITIALIZE, 4, info, 0), E_NOTIMPL);
  EXPECT_EQ(fresh.eventTable(), nullptr);
  EXPECT_EQ(Calls(), "");
  GlobalFree(info);
}

TEST_F(HelperEvents, InitModulesStayLoadedUntilTheDestroyEvent) {
  LoadMapping();
  ASSERT_EQ(GetModuleHandleW(u"tovdemhelpa.dll"), nullptr);
  SetResult("a", kHelperDocPropSheetInit, 2);
  PROPSHEETUI_INFO info{};
  EXPECT_EQ(ui_.RunPropertySheetHelperEvent(&info, 0, kHelperDocPropSheetInit), 2);
  EXPECT_EQ(Calls(), "a:DocPropSheetInit");
  EXPECT_EQ(ui_.keptHelperModuleCount(), 1u);
  EXPECT_NE(GetModuleHandleW(u"tovdemhelpa.dll"), nullptr);
  // The list starts from its first module again.
  EXPECT_EQ(ui_.eventTable()[kHelperDocPropSheetInit].cursor, ui_.eventTable()[kHelperDocPropSheetInit].head);

  EXPECT_EQ(ui_.RunPropertySheetHelperEvent(&info, 0, kHelperDocPropSheetDestroy), 1);
  EXPECT_EQ(ui_.keptHelperModuleCount(), 0u);
  EXPECT_EQ(GetModuleHandleW(u"tovdemhelpa.dll"), nullptr);

  // Modules still kept when the object goes are freed with it.
  {
    CJXPrintUI other;
    other.treeView().SetCoreHelper(&helper_);
    KalyPrintDriver driver(printer_);
    ASSERT_TRUE(other.LoadEventMapping(driver));
    other.RunPropertySheetHelperEvent(&info, 0, kHelperDevPropSheetInit);
    EXPECT_NE(GetModuleHandleW(u"tovdemhelpa.dll"), nullptr);
    other.treeView().SetCoreHelper(nullptr);
  }
  EXPECT_EQ(GetModuleHandleW(u"tovdemhelpa.dll"), nullptr);
}

TEST_F(HelperEvents, TheProcessKeySwitchesTheSheetEventsOff) {
  LoadMapping();
  PROPSHEETUI_INFO info{};
  EXPECT_EQ(ui_.RaiseSheetHelperEvent(&info, 0, kHelperDocPropSheetDestroy, nullptr, 0), 1);
  EXPECT_EQ(Calls(), "b:DocPropSheetDestroy");
  ResetCalls();

  // The configuring program's key for this process.
  const std::u16string path = ProcessKeyPath(nullptr, 0);
  ASSERT_EQ(path, u"Software\\Morvane-Tessaly\\JXProcID" + platform::FromUtf8(std::to_string(GetCurrentProcessId())));
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD one = 1;
  RegSetValueExW(key, u"DisableDPSExtension", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
  RegCloseKey(key);
  EXPECT_TRUE(IsDPSExtensionDisabled(nullptr, 0));
  for (int event : {kHelperDocPropSheetInit, kHelperDocPropSheetDestroy, kHelperDevPropSheetInit,
                    kHelperDevPropSheetDestroy})
    EXPECT_EQ(ui_.RaiseSheetHelperEvent(&info, 0, event, nullptr, 0), -1) << event;
  EXPECT_EQ(Calls(), "");
  EXPECT_EQ(ui_.RunCommonUIPropHelperEvent(1, &helper_), 1);  // still raised
  EXPECT_EQ(Calls(), "a:CommonUIProp,b:CommonUIProp");
  RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
}

}  // namespace
