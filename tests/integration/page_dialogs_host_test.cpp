// A queue whose description file offers page exceptions and tab printing:
// a person opens the special-pages and the tab-sheets dialogs from the
// Paper/Quality page, adds an entry in each and says OK, and the DEVMODE the
// sheet gives holds the table and the block; a test page printed with such
// a table and block comes out with the sheet the table inserts and the tab
// set named to the device.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host_fixture.h"
#include "test_root.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPageExceptionFeatures = R"(
*Feature: JXPageExceptions
{
    *DefaultOption: BlankInsertion
    *Option: BlankInsertion { *Name: "Insert blank or preprinted sheets" }
    *Option: TabSheetsInsertion { *Name: "Tab Printing" }
}
*Feature: JXPageExceptionsFile
{
    *DefaultOption: tovpages
    *Option: tovpages { *Name: "tovpages" }
}
*Feature: JXPageExceptionsInterface
{
    *DefaultOption: ShowPageExceptions
    *Option: ShowPageExceptions { *Name: "ShowPageExceptions" }
}
*Feature: TabPrinting
{
    *Name: "Tab Printing"
    *FeatureType: PRINTER_PROPERTY
    *DefaultOption: Enabled
    *Option: Enabled { *Name: "Enabled" }
    *Option: Disabled { *Name: "Disabled" }
}
)";

// The package with those features, installed, and queue "Demo" of the
// package's processor on a file port. The host command line.
std::string InstallPagesQueue(const tovtest::TempRoot& root) {
  const std::string host = tovtest::HostCommand(root.path());
  const fs::path package = fs::path(root.path()) / "package";
  fs::create_directories(package);
  for (const auto& entry : fs::directory_iterator(TOV_PACKAGE_DIR))
    if (entry.is_regular_file()) fs::copy_file(entry.path(), package / entry.path().filename());
  std::ofstream(package / "tov.gpd", std::ios::app) << kPageExceptionFeatures;
  EXPECT_EQ(tovtest::RunShell(host + "driver install --from '" + package.string() + "' >/dev/null 2>&1"), 0);
  EXPECT_EQ(tovtest::RunShell(host + "printer add Demo --port FILE: --print-processor tovproc >/dev/null 2>&1"), 0);
  return host;
}

TEST(PageDialogsHost, PaperQualityOpensBothDialogsAndTheSheetKeepsWhatTheyWrote) {
  tovtest::TempRoot root;
  const std::string host = InstallPagesQueue(root);
  const std::string script = root.path() + "/pages.ui", dump = root.path() + "/dump",
                    devmode = root.path() + "/pages.dm", out = root.path() + "/properties.txt";
  std::ofstream(script)
      << "sheet caption~\"Demo\" : page \"Paper/Quality\"; select 436 0; click 493; select 436 1; click 493; "
         "click IDOK\n"
         "dialog module=tovpages id=118 : type 1025 \"2\"; click 491; click IDOK\n"
         "dialog module=tovpages id=1042 : select 1051 1; type 1046 \"2\"; type 1048 \"Intro\"; click 1049; click IDOK\n";
  ASSERT_EQ(tovtest::RunShell(host + "properties --dump Demo --ui-script '" + script + "' --ui-dump '" + dump +
                              "' --devmode-out '" + devmode + "' >'" + out + "' 2>&1"),
            0)
      << tovtest::ReadFileBytes(out);
  bool pages = false, tabs = false;
  for (const auto& entry : fs::directory_iterator(dump)) {
    const std::string name = entry.path().filename().string();
    pages = pages || name.find("-dialog-118-first") != std::string::npos;
    tabs = tabs || name.find("-dialog-1042-first") != std::string::npos;
  }
  EXPECT_TRUE(pages) << "the special-pages dialog came up";
  EXPECT_TRUE(tabs) << "the tab-sheets dialog came up";

  const std::string fields = root.path() + "/fields.txt";
  ASSERT_EQ(tovtest::RunShell(host + "devmode dump '" + devmode + "' >'" + fields + "' 2>&1"), 0);
  const std::string shown = tovtest::ReadFileBytes(fields);
  for (const char* line : {"PageException[0].Pages @10964 = \"2\"\n", "PageException[0].Type @11072 = 2\n",
                           "PageException[1].Type @11192 = 0\n", "TabSheetsCount @15144 = 1\n",
                           "TabSheet[0].Page @15180 = 2\n", "TabSheet[0].Text @15184 = \"Intro\"\n"})
    EXPECT_NE(shown.find(line), std::string::npos) << line << shown;
}

TEST(PageDialogsHost, ATestPageWithATableAndTabSheetsGetsTheInsertedSheetAndTheTabOption) {
  tovtest::TempRoot root;
  const std::string host = InstallPagesQueue(root);
  // A blank sheet at page 2 of the two; one tab of a 3-tab A4 set before page 2.
  const std::string sets =
      "--set PageException[0].Pages=2 --set PageException[0].Type=2 --set TabSheetsMediaType=1001 "
      "--set TabSheetsSaved=259 --set TabSheetsCount=1 --set TabSheetsDividerSet=1 --set TabSheetsTabsPerSet=3 "
      "--set TabSheetsLength=2969 --set TabSheetsWidth=2228 --set TabSheetsRotate90=1 --set TabSheet[0].Position=1 "
      "--set TabSheet[0].Page=2 --set TabSheet[0].Text=Intro --set TabSheetsFixedValues[0]=11";
  const std::string out = root.path() + "/print.txt";
  ASSERT_EQ(tovtest::RunShell(host + "print Demo --test-page --emf --pages 2 " + sets + " >'" + out + "' 2>&1"), 0)
      << tovtest::ReadFileBytes(out);
  const std::string job = tovtest::PortJob(root.path(), "FILE_");
  ASSERT_FALSE(job.empty());
  EXPECT_NE(job.find("@PJL SET PUBLISHINGOPTION=\"TAB_1\""), std::string::npos);
  std::string error;
  const auto pages = tovtest::JobPageSides(job, &error);
  ASSERT_TRUE(pages) << error;
  // The document's two pages on its paper, the blank sheet the table
  // inserts, on no paper of its own (the entry names none), and the tab
  // sheet with its label.
  ASSERT_EQ(pages->size(), 4u);
  size_t plain = 0, labelled = 0;
  for (const auto& page : *pages) {
    plain += page.mediaType == "Plain";
    labelled += page.textCodes == 5;
  }
  EXPECT_EQ(plain, 3u) << "the two pages and the tab sheet";
  EXPECT_EQ(labelled, 1u) << "the tab sheet's \"Intro\"";
}

}  // namespace
