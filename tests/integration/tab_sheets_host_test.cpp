// A person prints a job with a tab sheet on the finishing model whose tab
// printing is enabled: the tab page the job's settings name comes out among
// the job's pages, carrying its label.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "host_fixture.h"
#include "test_root.h"

namespace {

TEST(TabSheetsHost, ATabSheetOfTheJobPrintsWithItsLabel) {
  tovtest::TempRoot root;
  const std::string host = tovtest::HostCommand(root.path());
  ASSERT_EQ(tovtest::RunShell(host + "driver install --from '" + tovtest::WritePlainPackage(root.path() + "/package") +
                              "' >/dev/null 2>&1"),
            0);
  ASSERT_EQ(tovtest::RunShell(host + "printer add Fin --driver 'TOV Office 7200 MFP' --port LPT1: "
                                     "--print-processor tovproc >/dev/null 2>&1"),
            0);
  const std::string script = root.path() + "/device.ui";
  std::ofstream(script) << "sheet caption~\"Fin\" : page \"Device Settings\"; option \"Tab Printing\" 0; click IDOK\n";
  ASSERT_EQ(tovtest::RunShell(host + "properties --dump Fin --device --ui-script '" + script + "' >/dev/null 2>&1"), 0);

  const std::string tab = " --set TabSheetsCount=1 --set 'TabSheet[0].Position=1' --set 'TabSheet[0].Page=2'"
                          " --set 'TabSheet[0].Text=Intro' --set TabSheetsTabsPerSet=5";
  ASSERT_EQ(tovtest::RunShell(host + "print Fin --test-page --pages 3" + tab + " >/dev/null 2>&1"), 0);
  const std::string job = tovtest::PortJob(root.path(), "LPT1_");
  std::string error;
  const auto pages = tovtest::JobPageSides(job, &error);
  ASSERT_TRUE(pages) << error;
  // The three pages and the tab sheet; only the tab sheet carries text,
  // its five letters.
  ASSERT_EQ(pages->size(), 4u);
  size_t withText = 0;
  for (const tovtest::PageSides& page : *pages)
    if (page.textCodes) {
      ++withText;
      EXPECT_EQ(page.textCodes, 5u);
    }
  EXPECT_EQ(withText, 1u);
}

}  // namespace
