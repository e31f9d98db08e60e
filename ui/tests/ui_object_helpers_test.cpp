// The UI object's helpers: the settings load and the helper-XML name, the tab
// objects, programs started from the tabs, the resolution list and the tray
// names of the core driver's tray-form table.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "fake_core_helper.h"
#include "platform/spooler_admin.h"
#include "settings/devmode/devmode_merge.h"
#include "platform/user_test.h"
#include "test_root.h"
#include "ui/core/jx_print_ui.h"
#include "win32/modules.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/system.h"

namespace {

// Runs the UI object's helpers against a freshly installed driver package and a queue opened with
// full access. A test steers the code from two sides: printer data written through the Set
// functions, and the fake core helper, whose job block, public DEVMODE and options the UI object
// reads once SetCoreHelper has been called. The temporary root is a fixture member, so it exists
// before SetUp and outlasts the closing of the printer in TearDown. The current-user registry test
// needs no queue and makes its own root.
struct OnQueue : ::testing::Test {
  void SetUp() override {
    platform::DriverPackage package;
    ASSERT_EQ(platform::InstallDriverPackage(package), DWORD(ERROR_SUCCESS));
    // The package must be installed first, since the queue names it. The FILE: port matters too:
    // the job path expected after a settings load depends on it.
    ASSERT_EQ(platform::AddQueue(u"Desk", package.name, u"FILE:"), DWORD(ERROR_SUCCESS));
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(u"Desk", &printer, &defaults));
    helper.printer = printer;
  }
  void TearDown() override { ClosePrinter(printer); }
  void SetDword(const char16_t* name, DWORD value) {
    ASSERT_EQ(SetPrinterDataW(printer, name, REG_DWORD, reinterpret_cast<LPBYTE>(&value), 4), DWORD(ERROR_SUCCESS));
  }
  // The size is in bytes and includes the terminator: "600" is stored as 3 * 2 + 2 = 8 bytes, and
  // an empty text still takes 2.
  void SetText(const char16_t* name, const std::u16string& text) {
    ASSERT_EQ(SetPrinterDataW(printer, name, REG_SZ, reinterpret_cast<LPBYTE>(const_cast<char16_t*>(text.c_str())),
                              DWORD(text.size() * 2 + 2)),
              DWORD(ERROR_SUCCESS));
  }
  void SetBinary(const char16_t* name, const std::vector<BYTE>& bytes) {
    ASSERT_EQ(SetPrinterDataW(printer, name, REG_BINARY, const_cast<BYTE*>(bytes.data()), DWORD(bytes.size())),
              DWORD(ERROR_SUCCESS));
  }
  tovtest::TempRoot root;
  HANDLE printer = nullptr;
  tovuitest::Options helper;
};

TEST_F(OnQueue, EmptyJobNamesBecomeTheAutomaticName) {
  JXPrivateDevMode block;
  // With no string module the English text is used.
  FillEmptyJobName(block.View(), nullptr);
  EXPECT_EQ(block.View().Text(JXOffset::JobName, 257), u"<Automatic>");
  // Only an empty name is filled; one that is already set stays as it is.
  block.View().SetText(JXOffset::JobName, 257, u"Quarterly");
  FillEmptyJobName(block.View(), nullptr);
  EXPECT_EQ(block.View().Text(JXOffset::JobName, 257), u"Quarterly");
  platform::SetUILanguage(0x0407);
  ResetStringUILanguage();
  // The module is loaded only for its strings; the flag keeps its entry point from running.
  HMODULE strings = LoadLibraryExW(u"tovsib01.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(strings, nullptr);
  // A new block is needed, because the first one already has a name and would be left alone.
  JXPrivateDevMode german;
  FillEmptyJobName(german.View(), strings);
  EXPECT_EQ(german.View().Text(JXOffset::JobName, 257), u"<Automatisch>");
  FreeLibrary(strings);
  // The language outlives this test's objects, so it is put back and the string language reset
  // again for the tests that follow.
  platform::SetUILanguage(1033);
  ResetStringUILanguage();
}

TEST_F(OnQueue, SettingsLoadTakesTheHeaderJobNameAndRenderMode) {
  JXPrivateDevMode job;
  job.View().SetU32(JXOffset::Size, 5096);
  job.View().SetU32(JXOffset::PdlType, 2);
  helper.job = &job;
  CJXPrintUI ui;
  ui.treeView().SetCoreHelper(&helper);
  SetDword(u"DynamicRenderType", 2);
  // Cleared so that the error checked below can only come from the load.
  SetLastError(0);
  ui.LoadSettingsFromDevmode();
  // The header fields arrive, and the empty job name is filled in the job block itself, although
  // the load ends with an error for want of a public DEVMODE.
  EXPECT_EQ(ui.treeView().workingSettings().View().U32(JXOffset::PdlType), 2u);
  EXPECT_EQ(ui.treeView().workingSettings().View().U32(JXOffset::Size), 5096u);
  // A stored DynamicRenderType of 2 turns dynamic rendering on; the value 1, tried below, leaves
  // it off.
  EXPECT_EQ(ui.treeView().dynamicRender(), 1);
  EXPECT_EQ(job.View().Text(JXOffset::JobName, 257), u"<Automatic>");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA)) << "no public devmode";
  CJXPrintUI other;
  other.treeView().SetCoreHelper(&helper);
  SetDword(u"DynamicRenderType", 1);
  other.LoadSettingsFromDevmode();
  EXPECT_EQ(other.treeView().dynamicRender(), 0);
}

// Every section the working settings take from the job block, one marked
// field each; the fields no section carries, and section 13, stay behind.
TEST_F(OnQueue, SettingsLoadCopiesTheSectionsOfTheJobBlock) {
  DEVMODEW pub{};
  pub.dmSize = sizeof pub;
  pub.dmOrientation = DMORIENT_LANDSCAPE;
  pub.dmCopies = 3;
  JXPrivateDevMode job;
  // The defaults go in before the marks, because they would otherwise overwrite them.
  ASSERT_TRUE(InitPrivateDevModeDefaults(&pub, job.View().MutableData()));
  JXBlock j = job.View();
  // Each mark has its own value, so a section copied to the wrong place shows as well as one not
  // copied. A field with copied and needsPublic both set arrives only when there is a public
  // DEVMODE.
  struct Field {
    size_t offset;
    DWORD value;
    bool copied;      // with the public DEVMODE
    bool needsPublic;
  };
  const Field fields[] = {
      {2860, 0x0301, true, false},   // effects
      {10320, 0x0401, true, false},  // resolution
      {2956, 0x0501, true, true},    // layout
      {3020, 0x0601, true, true},    // job storage
      {15108, 0x0701, true, true},   // section 7
      {5844, 0x0801, true, true},    // separator page
      {4200, 0x0901, true, false},   // paper source
      {6724, 0x0A01, true, true},    // printing shortcut
      {10848, 0x0C01, true, true},   // section 12
      {10928, 0x0E01, true, true},   // section 14
      {15136, 0x1001, true, true},   // tab sheets
      {14564, 0x1101, true, true},   // section 17
      {8480, 0x1201, true, false},   // section 18
      {116, 0x7701, true, false},    // an override value
      {14576, 0x7801, true, false},  // the final value
      {10912, 0x0D01, false, false}, // section 13 is not loaded
      {196, 0x00C4, false, false},   // carried by no section
      {4092, 0x0FFC, false, false},
  };
  for (const Field& f : fields) j.SetU32(f.offset, f.value);
  // Text fields do not fit the table of numbers and are checked one by one.
  j.SetText(7292, 32, u"host");                      // section 11
  j.SetText(JXOffset::PageExceptions, 50, u"1-3");   // page exceptions
  j.SetText(14580, 256, u"final text");
  helper.job = &job;
  helper.devmode = &pub;
  CJXPrintUI ui;
  ui.treeView().SetCoreHelper(&helper);
  ui.LoadSettingsFromDevmode();
  // The const view reads the working settings of ui in place.
  JXConstBlock w = std::as_const(ui.treeView().workingSettings()).View();
  // A field that is not copied must read 0, not its mark: offset 10912 holds 0x0D01 in the job
  // block and 0 here.
  for (const Field& f : fields) EXPECT_EQ(w.U32(f.offset), f.copied ? f.value : 0u) << f.offset;
  EXPECT_EQ(w.I16(JXOffset::Orientation), DMORIENT_LANDSCAPE);
  EXPECT_EQ(w.I16(JXOffset::Copies), 3);
  EXPECT_EQ(w.Text(7292, 32), u"host");
  EXPECT_EQ(w.Text(JXOffset::PageExceptions, 50), u"1-3");
  EXPECT_EQ(w.Text(14580, 256), u"final text");
  EXPECT_EQ(w.Text(JXOffset::JobName, 257), u"<Automatic>") << "the filled job name is loaded";
  // The queue prints to a file: the job goes the direct way.
  EXPECT_EQ(j.U32(JXOffset::JobPath), 1u);
  EXPECT_EQ(w.U32(JXOffset::JobPath), 1u);

  // Without the public DEVMODE only the sections that need none arrive.
  helper.devmode = nullptr;
  // A new object is needed, since ui already holds every section from the first load. The job
  // block keeps its marks.
  CJXPrintUI bare;
  bare.treeView().SetCoreHelper(&helper);
  SetLastError(0);
  bare.LoadSettingsFromDevmode();
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
  JXConstBlock b = std::as_const(bare.treeView().workingSettings()).View();
  // Offset 2860 still arrives as 0x0301, while 2956 needs the public DEVMODE and reads 0.
  for (const Field& f : fields) EXPECT_EQ(b.U32(f.offset), f.copied && !f.needsPublic ? f.value : 0u) << f.offset;
  // The page exceptions are still in the job block, but they too wait for a public DEVMODE.
  EXPECT_EQ(b.Text(JXOffset::PageExceptions, 50), u"");
}

TEST_F(OnQueue, HelperXmlNames) {
  CJXPrintUI ui;
  ui.treeView().SetCoreHelper(&helper);
  char16_t* name = nullptr;
  EXPECT_EQ(ui.BuildHelperXmlFileName(&name, nullptr), 0) << "no print processor yet";
  ui.SetPrintProcessorName(u"tovproc");
  // A pdl of 1, 2 or 3 in the printer data picks the ending 5, 6 or s. When it is absent, or out
  // of range like 7, the GPD option decides, and an option such as PDL_PCL3 yields no name.
  struct Case {
    DWORD pdl;          // 0: absent
    const char16_t* option;  // the GPD's JXPDLType, null: none
    const char16_t* suffix;
    const char16_t* expected;  // null: none built
  };
  // The name is built from the print processor's: its first three characters, "dsc", then what
  // follows the fourth. So "tovproc" with pdl 2 and suffix "dm" gives "tov" + "dsc" + "roc" + "6"
  // + "dm".
  const Case cases[] = {{3, nullptr, nullptr, u"tovdscrocs.xml"}, {2, nullptr, u"dm", u"tovdscroc6dm.xml"},
                        {1, nullptr, nullptr, u"tovdscroc5.xml"}, {0, u"PDL_PCL6", nullptr, u"tovdscroc6.xml"},
                        {0, u"PDL_PS", nullptr, u"tovdscrocs.xml"}, {7, u"PDL_PCL5", nullptr, u"tovdscroc5.xml"},
                        {0, u"PDL_PCL3", nullptr, nullptr},       {0, nullptr, nullptr, nullptr}};
  for (const Case& c : cases) {
    // Both sources are cleared first, so no case sees the setting of the one before it.
    DeletePrinterDataW(printer, u"JXPDLType");
    if (c.pdl) SetDword(u"JXPDLType", c.pdl);
    helper.options.erase(u"JXPDLType");
    if (c.option) helper.options[u"JXPDLType"] = c.option;
    // Reset so that the delete[] below is harmless in the cases that build no name; a built name
    // belongs to the caller.
    name = nullptr;
    EXPECT_EQ(ui.BuildHelperXmlFileName(&name, c.suffix), c.expected ? 1 : 0) << c.pdl;
    if (c.expected) {
      EXPECT_EQ(std::u16string(name), c.expected);
    }
    delete[] name;
  }
  ui.SetPrintProcessorName(u"tov");
  SetDword(u"JXPDLType", 2);
  ASSERT_EQ(ui.BuildHelperXmlFileName(&name, nullptr), 1);
  // A processor name of just three characters leaves nothing to put after "dsc".
  EXPECT_EQ(std::u16string(name), u"tovdsc6.xml");
  delete[] name;
  // A helper XML that is not among the driver's files stays unloaded.
  ui.LoadHelperXml();
  // The parser object is there even when the load fails; its loaded flag tells the two apart.
  ASSERT_NE(ui.GetXmlParser(), nullptr);
  EXPECT_EQ(ui.GetXmlParser()->loaded, 0);
}

TEST_F(OnQueue, TabObjectsPlainOrSimplifiedShortcuts) {
  CJXPrintUI ui;
  // Tabs can be created without a core helper, and the plain shortcuts tab is then chosen.
  EXPECT_TRUE(ui.CreateTabs());
  EXPECT_NE(ui.shortcutsTab(), nullptr);
  EXPECT_EQ(ui.simplifiedShortcutsTab(), nullptr);
  ui.treeView().SetCoreHelper(&helper);
  // The presence of the option is what counts here, not its value.
  helper.options[u"JXSimplifiedUI"] = u"anything";
  // A second call replaces the first set of tabs, so the plain shortcuts pointer becomes null and
  // tab pointers fetched earlier must not be kept.
  EXPECT_TRUE(ui.CreateTabs());
  EXPECT_EQ(ui.shortcutsTab(), nullptr);
  ASSERT_NE(ui.simplifiedShortcutsTab(), nullptr);
  EXPECT_NE(ui.paperQualityTab(), nullptr);
  ui.DeleteTabs();
  EXPECT_EQ(ui.simplifiedShortcutsTab(), nullptr);
  EXPECT_EQ(ui.paperQualityTab(), nullptr);
}

TEST_F(OnQueue, OverLongOrUnplacedCommandLinesAreNotRun) {
  // Boxes from earlier tests would upset the count below.
  platform::ClearMessageBoxes();
  // The line comes to 20 + 580 = 600 characters.
  const std::u16string longLine = u"C:\\Tools\\viewer.exe " + std::u16string(580, u'a');
  EXPECT_FALSE(LaunchCommandLine(longLine.c_str()));
  EXPECT_FALSE(LaunchCommandLine(u"..\\tools\\viewer.exe /open"));
  EXPECT_FALSE(LaunchCommandLine(u"C:\\Tools\\missing.exe /open"));
  EXPECT_FALSE(LaunchCommandLine(u""));
  const auto boxes = platform::MessageBoxes();
  // Every refusal shows one box, the empty line included, and the boxes are in call order.
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].text, longLine) << "the whole line is shown";
  EXPECT_EQ(boxes[2].text, u"C:\\Tools\\missing.exe /open");
}

TEST_F(OnQueue, ResolutionsOfAPrinterSelectionQueue) {
  DWORD count = 0;
  SetText(u"JXResolution", u"300,600,1200");
  // The resolution text alone is not enough: -1 is returned until QuessaPrinter is set.
  EXPECT_EQ(GetResolutionList(printer, nullptr, &count), DWORD(-1)) << "not a printer-selection queue";
  SetDword(u"QuessaPrinter", 1);
  // With no buffer the call only counts, which tells the caller how much to allocate.
  EXPECT_EQ(GetResolutionList(printer, nullptr, &count), 0x0004DC01u);
  EXPECT_EQ(count, 3u);
  // Each resolution takes two numbers, horizontal and vertical, so three of them need six.
  std::vector<LONG> pairs(6, 0);
  EXPECT_EQ(GetResolutionList(printer, pairs.data(), &count), 0x0004DC01u);
  EXPECT_EQ(pairs, (std::vector<LONG>{300, 300, 600, 600, 1200, 1200}));
  SetText(u"JXResolution", u"600");
  EXPECT_EQ(GetResolutionList(printer, pairs.data(), &count), 0x0004DC01u);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(pairs[0], 600);
  EXPECT_EQ(pairs[1], 600);
  SetText(u"JXResolution", u"");
  EXPECT_EQ(GetResolutionList(printer, pairs.data(), &count), DWORD(-1));
  // The text is still empty here; passing no count pointer as well gives the same answer.
  EXPECT_EQ(GetResolutionList(printer, pairs.data(), nullptr), DWORD(-1));
}

// A row is the tray name and the form name, each in little-endian UTF-16 with a terminator, then
// four more bytes: "Tray 2" with "A4" takes 14 + 6 + 4 = 24. The ps form differs only by two zero
// bytes in front of the first row.
std::vector<BYTE> TrayRecords(const std::vector<std::pair<std::u16string, std::u16string>>& rows, bool ps) {
  std::vector<BYTE> out;
  if (ps) out.insert(out.end(), {0, 0});
  for (const auto& [tray, form] : rows) {
    for (const std::u16string* s : {&tray, &form}) {
      for (char16_t c : *s) out.insert(out.end(), {BYTE(c & 0xFF), BYTE(c >> 8)});
      out.insert(out.end(), {0, 0});
    }
    out.insert(out.end(), {1, 0, 0, 0});
  }
  return out;
}

TEST_F(OnQueue, TrayNamesOfTheTrayFormTable) {
  const std::vector<std::pair<std::u16string, std::u16string>> rows = {
      {u"Tray 1", u"Letter"}, {u"Tray 2", u"A4"}, {u"Manual Feed", u"Legal"}};
  for (bool ps : {false, true}) {
    SetBinary(u"TrayFormTable", TrayRecords(rows, ps));
    DWORD count = 0;
    char16_t** names = nullptr;
    // The pdl argument has to match the table's form: 3 for the one with the two leading bytes, 2
    // for the other. With the flag false only the count is wanted.
    ASSERT_TRUE(GetTrayNamesFromTrayFormTable(printer, &names, false, 0, ps ? 3 : 2, &count));
    EXPECT_EQ(count, 3u);
    // Room for two names is offered, yet the count still reports all three rows.
    ASSERT_TRUE(GetTrayNamesFromTrayFormTable(printer, &names, true, 2, ps ? 3 : 2, &count));
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(std::u16string(names[0]), u"Tray 1");
    EXPECT_EQ(std::u16string(names[1]), u"Tray 2");
    EXPECT_EQ(count, 3u);
    // The caller owns the strings and the array; only the two entries asked for may be freed.
    for (int i = 0; i < 2; ++i) delete[] names[i];
    delete[] names;
  }
  // A table cut inside a record gives the complete records only.
  std::vector<BYTE> cut = TrayRecords(rows, false);
  // Six bytes are the four that close the last row and the terminator of "Legal" before them, so
  // the third row is incomplete.
  cut.resize(cut.size() - 6);
  SetBinary(u"TrayFormTable", cut);
  DWORD count = 0;
  ASSERT_TRUE(GetTrayNamesFromTrayFormTable(printer, nullptr, false, 0, 2, &count));
  EXPECT_EQ(count, 2u);
  DeletePrinterDataW(printer, u"TrayFormTable");
  EXPECT_FALSE(GetTrayNamesFromTrayFormTable(printer, nullptr, false, 0, 2, &count));
}

TEST(CurrentUserRegistry, ReadsIntoANewBuffer) {
  tovtest::TempRoot root;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Morvane-Tessaly\\Probe", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const BYTE data[] = {1, 2, 3};
  RegSetValueExW(key, u"Bytes", 0, REG_BINARY, data, 3);
  RegCloseKey(key);
  BYTE* out = nullptr;
  DWORD size = 0;
  // The buffer is allocated by the call and released by the caller with delete[].
  ASSERT_TRUE(ReadCurrentUserRegistryValue(u"Software\\Morvane-Tessaly\\Probe", u"Bytes", &out, &size));
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(out[2], 3);
  delete[] out;
  // Without an output pointer the call just tells whether the value is there.
  EXPECT_TRUE(ReadCurrentUserRegistryValue(u"Software\\Morvane-Tessaly\\Probe", u"Bytes", nullptr));
  EXPECT_FALSE(ReadCurrentUserRegistryValue(u"Software\\Morvane-Tessaly\\Probe", u"Missing", &out));
  // On failure the pointer is set to null, so the one released above does not linger in it.
  EXPECT_EQ(out, nullptr);
}

}  // namespace

namespace {

TEST_F(OnQueue, TrayNamesOfTheInputSlotMap) {
  // Each terminator is added by hand, because a literal would end at its first embedded null. The
  // second null at the end closes the list, and size() counts them all: 31 characters, 62 bytes.
  const std::u16string map = std::u16string(u"Tray 1") + u'\0' + u"Tray 2" + u'\0' + u"Envelope Feeder" + u'\0' + u'\0';
  ASSERT_EQ(SetPrinterDataW(printer, u"JXMInputSlotHCIMap", REG_MULTI_SZ,
                            reinterpret_cast<LPBYTE>(const_cast<char16_t*>(map.data())), DWORD(map.size() * 2)),
            DWORD(ERROR_SUCCESS));
  CJXPrintUI ui;
  DWORD count = 0;
  char16_t** names = nullptr;
  ASSERT_TRUE(ui.GetTrayNamesFromInputSlotMap(printer, &names, true, 3, &count));
  // The last entry of the map counts as a tray here.
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(std::u16string(names[2]), u"Envelope Feeder");
  for (int i = 0; i < 3; ++i) delete[] names[i];
  delete[] names;
  DeletePrinterDataW(printer, u"JXMInputSlotHCIMap");
  // A missing map is a failure, not a count of zero.
  EXPECT_FALSE(ui.GetTrayNamesFromInputSlotMap(printer, nullptr, false, 0, &count));
}

}  // namespace
