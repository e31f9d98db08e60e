// A person installs the duplex unit in the Device Settings of a queue, turns
// two-sided printing on on the Finishing page of its printing preferences,
// says OK, and prints the test page with the DEVMODE the sheet gave: the
// settings dump shows long-edge printing and the device sees the long-edge
// binding on the job's pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host_fixture.h"
#include "test_root.h"

namespace {

TEST(FinishingHost, LongEdgeChosenOnTheFinishingPageReachesThePages) {
  tovtest::TempRoot root;
  const std::string host = tovtest::HostCommand(root.path());
  ASSERT_EQ(tovtest::RunShell(host + "driver install --from '" + TOV_PACKAGE_DIR + "' >/dev/null 2>&1"), 0);
  ASSERT_EQ(tovtest::RunShell(host + "printer add Demo --port FILE: >/dev/null 2>&1"), 0);
  const std::string device = root.path() + "/device.ui";
  std::ofstream(device) << "sheet caption~\"Demo\" : page \"Device Settings\"; option \"Duplex Unit (for 2-Sided "
                           "Printing)\" 1; click IDOK\n";
  ASSERT_EQ(tovtest::RunShell(host + "properties --dump Demo --device --ui-script '" + device + "' >/dev/null 2>&1"), 0);

  // 264: print on both sides.
  const std::string script = root.path() + "/finishing.ui";
  const std::string devmode = root.path() + "/long-edge.dm";
  const std::string out = root.path() + "/properties.txt";
  std::ofstream(script) << "sheet caption~\"Demo\" : page \"Finishing\"; click 264; click IDOK\n";
  ASSERT_EQ(tovtest::RunShell(host + "properties --dump Demo --ui-script '" + script + "' --devmode-out '" + devmode +
                              "' >'" + out + "' 2>&1"),
            0);
  const std::string shown = tovtest::ReadFileBytes(out);
  EXPECT_NE(shown.find("result ok"), std::string::npos) << shown;
  EXPECT_NE(shown.find(" duplex 2 "), std::string::npos) << shown;
  ASSERT_TRUE(std::filesystem::exists(devmode)) << shown;
  const std::string dump = root.path() + "/dump.txt";
  ASSERT_EQ(tovtest::RunShell(host + "devmode dump '" + devmode + "' >'" + dump + "' 2>&1"), 0);
  const std::string fields = tovtest::ReadFileBytes(dump);
  EXPECT_NE(fields.find("Duplex @50 = 2\n"), std::string::npos) << fields;

  // Two pages: a job that fits on one side of a sheet is printed one-sided.
  // The document's DEVMODE still says the unit is not installed (the
  // document sheet only shows the printer's options); the print path takes
  // them from the queue's device settings.
  ASSERT_EQ(tovtest::RunShell(host + "print Demo --test-page --pages 2 --devmode '" + devmode + "' >/dev/null 2>&1"),
            0);
  std::string error;
  const auto pages = tovtest::JobPageSides(tovtest::PortJob(root.path(), "FILE_"), &error);
  ASSERT_TRUE(pages) << error;
  for (size_t i = 0; i < pages->size(); ++i) {
    EXPECT_EQ((*pages)[i].duplexMode, 1) << "page " << i + 1;  // vertical binding: the long edge of a portrait page
    EXPECT_FALSE((*pages)[i].simplex) << "page " << i + 1;
  }
  EXPECT_EQ(pages->size(), 2u);
}

}  // namespace
