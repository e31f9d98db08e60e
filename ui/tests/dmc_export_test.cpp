// The queue's settings written back into the administrator configuration
// when the printing preferences are applied: the gate on the host process,
// the values of the printing and physical items as the stand-in module
// records them, and the marks the export leaves in the queue's data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "doc_page_fixture.h"
#include "platform/sheet_test.h"
#include "platform/text.h"
#include "ui/core/jx_print_ui.h"
#include "win32/spooler.h"
#include "win32/system.h"
#include "win32/registry.h"

namespace {

class DmcExport : public tovtest::DocPageQueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    platform::DriverPackage package =
        tovtest::UiCorePackage(u"Tessly Export Tester", "dmc_export.gpd", "dmc_export.ini",
                               {u"tovui.dll", u"tovuires.dll", u"tovsib01.dll", u"tovsib02.dll"}, {"dmc_export.cfg"});
    package.dependentFiles.push_back(u"dmc_export.cfg");
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Port(u"FILE:").Package(package);
  }
  void SetUp() override {
    record_ = root_.path() + "/tovsib02_export.txt";
    setenv("TOVSIB02_RECORD_FILE", record_.c_str(), 1);
    tovtest::DocPageQueueTest::SetUp();
    const std::u16string exist = u"True";
    SetPrinterDataW(printer_, u"DMCExist", REG_SZ, reinterpret_cast<BYTE*>(const_cast<char16_t*>(exist.c_str())),
                    DWORD((exist.size() + 1) * 2));
  }
  void TearDown() override {
    tovtest::DocPageQueueTest::TearDown();
    unsetenv("TOVSIB02_RECORD_FILE");
  }
  void SetAlwaysExport(DWORD value) {
    SetPrinterDataW(printer_, u"AlwaysExport", REG_DWORD, reinterpret_cast<BYTE*>(&value), 4);
  }
  // The export calls the module saw since the last look.
  std::vector<std::string> Exported() {
    std::vector<std::string> lines;
    std::ifstream in(record_);
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("DMCStartExport", 0) == 0 || line.rfind("DMCSetExport", 0) == 0 || line == "DMCEndExport")
        lines.push_back(line);
    std::ofstream(record_, std::ios::trunc);
    return lines;
  }
  std::u16string Stale() {
    char16_t value[32] = {};
    DWORD type = 0, needed = 0;
    if (GetPrinterDataW(printer_, u"Stale", &type, reinterpret_cast<BYTE*>(value), sizeof value - 2, &needed) !=
        ERROR_SUCCESS)
      return u"<none>";
    return value;
  }
  DWORD Active() {
    DWORD value = 99, type = 0, needed = 0;
    GetPrinterDataExW(printer_, u"DMCExportActive", u"", &type, reinterpret_cast<BYTE*>(&value), 4, &needed);
    return value;
  }
  // Applies the preferences with `work` done on the Color page first.
  void ApplyPreferences(const std::function<void(HWND)>& work = [](HWND) {}) {
    OpenPreferencesOn(u"Color", work, true);
  }
  std::string record_;
};

TEST_F(DmcExport, OnlyAlwaysExportOpensTheExportOutsideExplorer) {
  std::ofstream(record_, std::ios::trunc);
  ApplyPreferences();
  EXPECT_TRUE(Exported().empty());
  EXPECT_EQ(Active(), 99u) << "not marked when nothing is exported";
  SetAlwaysExport(1);
  ApplyPreferences();
  const std::vector<std::string> lines = Exported();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "DMCStartExport DMC_DRIVER 1 active=1");
  EXPECT_EQ(lines.back(), "DMCEndExport");
  EXPECT_EQ(Active(), 0u);
  EXPECT_EQ(Stale(), u"False");
}

// Whichever page a person visits alone before OK, its commit is followed by
// the export: the pages are read off the sheet.
TEST_F(DmcExport, EveryPageOfTheSheetExportsWhenItIsTheOneThatCommits) {
  SetAlwaysExport(1);
  std::vector<std::u16string> titles;
  platform::SetModalDialogHook([&](HWND sheet) {
    if (!PropSheet_GetTabControl(sheet)) return;
    titles = platform::SheetPageTitles(sheet);
    platform::UserPressSheetButton(sheet, IDCANCEL);
  });
  std::vector<BYTE> buffer = QueueDevmodeBuffer();
  DocumentPropertiesW(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(buffer.data()), nullptr,
                      DM_OUT_BUFFER | DM_IN_PROMPT);
  ASSERT_GE(titles.size(), 2u);
  for (const std::u16string& title : titles) {
    SCOPED_TRACE(platform::ToUtf8(title));
    std::ofstream(record_, std::ios::trunc);
    OpenPreferencesOn(title.c_str(), [](HWND) {}, true);
    const std::vector<std::string> lines = Exported();
    ASSERT_FALSE(lines.empty()) << "nothing exported";
    EXPECT_EQ(lines.front(), "DMCStartExport DMC_DRIVER 1 active=1");
    EXPECT_EQ(lines.back(), "DMCEndExport");
  }
}

// Without the queue's own switch, a devmode conversion running in the
// process exports as well.
TEST_F(DmcExport, ADevmodeConversionInTheProcessExportsWithoutTheSwitch) {
  const std::u16string key =
      u"Software\\Morvane-Tessaly\\JXProcID" + platform::FromUtf8(std::to_string(GetCurrentProcessId()));
  HKEY marker = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &marker, nullptr),
            ERROR_SUCCESS);
  const std::u16string on = u"TRUE";
  RegSetValueExW(marker, u"ProcessingConvertDevmode", 0, REG_SZ, reinterpret_cast<const BYTE*>(on.c_str()),
                 DWORD(on.size() * 2 + 2));
  std::ofstream(record_, std::ios::trunc);
  ApplyPreferences();
  const std::vector<std::string> lines = Exported();
  RegDeleteValueW(marker, u"ProcessingConvertDevmode");
  RegCloseKey(marker);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "DMCStartExport DMC_DRIVER 1 active=1");
  SetAlwaysExport(0);
  ApplyPreferences();
  EXPECT_TRUE(Exported().empty()) << "the switch, when set to 0, says no";
}

// The factory half lists the items; each value lands in the current half.
// The page order has no standard item on this device, an item outside the
// device's features has no option, and neither is exported.
TEST_F(DmcExport, PrintingItemsCarryTheSheetsSettings) {
  SetAlwaysExport(1);
  struct Case {
    const char* name;
    DWORD manualDuplex;
    std::vector<std::string> expected;
  } cases[] = {
      {"one-sided",
       0,
       {"DMCStartExport DMC_DRIVER 1 active=1", "DMCSetExport current/Printing/Duplex=FALSE",
        "DMCSetExport current/Printing/Copies=1", "DMCSetExport current/Printing/PaperSize=A4", "DMCSetExport current/Printing/Watermarks=None",
        "DMCSetExport current/Printing/StaplerChoice=FALSE", "DMCEndExport"}},
      {"manual two-sided",
       1,
       {"DMCStartExport DMC_DRIVER 1 active=1", "DMCSetExport current/Printing/Duplex=TRUE",
        "DMCSetExport current/Printing/Copies=1", "DMCSetExport current/Printing/PaperSize=A4", "DMCSetExport current/Printing/Watermarks=None",
        "DMCSetExport current/Printing/StaplerChoice=FALSE", "DMCEndExport"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exported();
    ApplyPreferences([&](HWND page) { Working(page).SetU32(JXOffset::ManualDuplex, c.manualDuplex); });
    EXPECT_EQ(Exported(), c.expected);
  }
}

// The physical items, another scope and a client connection are reached
// through the sheet's own UI object.
TEST_F(DmcExport, PhysicalScopeExportsTheMemoryRangeStartAndOtherScopesNothing) {
  SetAlwaysExport(1);
  struct Case {
    const char16_t* scope;
    std::vector<std::string> expected;
  } cases[] = {
      {u"Physical/",
       {"DMCStartExport DMC_DRIVER 1 active=1", "DMCSetExport current/physical/Memory=96", "DMCEndExport"}},
      {u"physical/",
       {"DMCStartExport DMC_DRIVER 1 active=1", "DMCSetExport current/physical/Memory=96", "DMCEndExport"}},
      {u"Other/", {"DMCStartExport DMC_DRIVER 1 active=1", "DMCEndExport"}},
  };
  std::vector<std::vector<std::string>> seen;
  std::vector<std::u16string> stale;
  OpenPreferencesOn(
      u"Color",
      [&](HWND page) {
        for (const Case& c : cases) {
          SetPrinterDataW(printer_, u"Stale", REG_SZ, reinterpret_cast<BYTE*>(const_cast<char16_t*>(u"True")), 10);
          Exported();
          ContextOf(page)->ui->ExportDMCSettings(c.scope);
          seen.push_back(Exported());
          stale.push_back(Stale());
        }
      },
      false);
  ASSERT_EQ(seen.size(), std::size(cases));
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(platform::ToUtf8(cases[i].scope));
    EXPECT_EQ(seen[i], cases[i].expected);
    EXPECT_EQ(stale[i], u"False") << "an opened export always ends as current";
  }
}

// A queue whose settings choose a tray, a media type, a target paper and
// private-block values, and whose device has a binder, job storage and a
// stapler: each kind of value lands in the current half as the
// administrator configuration names it.
class DmcExportValues : public DmcExport {
 protected:
  tovtest::QueueSetup Setup() const override {
    platform::DriverPackage package = tovtest::UiCorePackage(
        u"Tessly Export Values Tester", "dmc_export_values.gpd", "dmc_export.ini",
        {u"tovui.dll", u"tovuires.dll", u"tovsib01.dll", u"tovsib02.dll"}, {"dmc_export_values.cfg"});
    package.dependentFiles.push_back(u"dmc_export_values.cfg");
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Port(u"FILE:").Package(package);
  }
  void TearDown() override {
    unsetenv("TOVSIB02_REFUSE_VALUES");
    DmcExport::TearDown();
  }
  // The lines of one export of the scope, run from the sheet's UI object
  // with `work` done on the working settings first.
  std::vector<std::string> ExportOf(const char16_t* scope, const std::function<void(JXBlock)>& work) {
    SetAlwaysExport(1);
    std::vector<std::string> lines;
    OpenPreferencesOn(
        u"Color",
        [&](HWND page) {
          work(Working(page));
          Exported();
          ContextOf(page)->ui->ExportDMCSettings(scope);
          lines = Exported();
        },
        false);
    return lines;
  }
};

TEST_F(DmcExportValues, PrintingItemsGiveTheTraysMediaTargetPaperAndPrivateValues) {
  const std::vector<std::string> lines = ExportOf(u"Printing/", [](JXBlock block) {
    block.SetU32(JXOffset::PaperSource, 2);  // DMBIN_LOWER
    block.SetU32(4244, 1);                   // other pages: DMBIN_UPPER
    block.SetU32(JXOffset::MediaType, 3);    // DMMEDIA_GLOSSY
    block.SetU32(4240, 1);                   // back cover: plain
    block.SetU32(4236, 2);                   // back cover: DMBIN_LOWER
    block.SetU32(2900, 1);                   // target paper: Letter
    block.SetU32(JXOffset::NUpChoice, 3);
  });
  const std::vector<std::string> expected = {
      "DMCStartExport DMC_DRIVER 1 active=1",
      "DMCSetExport current/Printing/InputBin=LOWER",
      "DMCSetExport current/Printing/InputBinRest=UPPER",
      "DMCSetExport current/Printing/MediaType=GLOSSY",
      "DMCSetExport current/Printing/BackCoverMediaTypeSetting=PLAIN",
      "DMCSetExport current/Printing/BackCoverTrayChoice=LOWER",
      "DMCSetExport current/Printing/TargetSizeChoice=LETTER",
      "DMCSetExport current/Printing/NUpChoice=FourUp",
      "DMCSetExport current/Printing/WMColor=Gray",
      "DMCEndExport"};
  EXPECT_EQ(lines, expected);
}

// The installable options go out in their stored form, the accessory as
// the first part number of its keyword the module takes; a feature without a
// stored form is not exported.
TEST_F(DmcExportValues, PhysicalItemsGiveStoredFormsAndAccessoryPartNumbers) {
  struct Case {
    const char* refused;
    std::vector<std::string> accessory;
  } cases[] = {
      {nullptr, {"DMCSetExport current/physical/AccessoryOutputBins=JXA-STP500-1"}},
      {"JXA-STP500-1,JXA-STP500-2",
       {"DMCSetExport current/physical/AccessoryOutputBins=JXA-STP500-1",
        "DMCSetExport current/physical/AccessoryOutputBins=JXA-STP500-2",
        "DMCSetExport current/physical/AccessoryOutputBins=JXA-STP500-3"}},
      {"JXA-STP500-1,JXA-STP500-2,JXA-STP500-3,JXA-STP500-4",
       {"DMCSetExport current/physical/AccessoryOutputBins=JXA-STP500-1",
        "DMCSetExport current/physical/AccessoryOutputBins=JXA-STP500-2",
        "DMCSetExport current/physical/AccessoryOutputBins=JXA-STP500-3",
        "DMCSetExport current/physical/AccessoryOutputBins=JXA-STP500-4",
        "DMCSetExport current/physical/AccessoryOutputBins=500Stapler"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused ? c.refused : "all taken");
    if (c.refused) setenv("TOVSIB02_REFUSE_VALUES", c.refused, 1);
    else unsetenv("TOVSIB02_REFUSE_VALUES");
    std::vector<std::string> expected = {"DMCStartExport DMC_DRIVER 1 active=1",
                                         "DMCSetExport current/physical/BinderUnit=Installed",
                                         "DMCSetExport current/physical/JobRetention=Enabled"};
    expected.insert(expected.end(), c.accessory.begin(), c.accessory.end());
    expected.push_back("DMCEndExport");
    EXPECT_EQ(ExportOf(u"Physical/", [](JXBlock) {}), expected);
  }
}

}  // namespace
