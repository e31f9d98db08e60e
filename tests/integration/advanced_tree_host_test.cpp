// A person picks long-edge printing in the Advanced tree of a queue's
// printing preferences, says OK, and prints the test page with the DEVMODE
// the sheet gave: the device sees a duplex page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host_fixture.h"
#include "test_root.h"

namespace {

TEST(AdvancedTreeHost, LongEdgeChosenInTheTreeReachesThePage) {
  tovtest::TempRoot root;
  const std::string host = tovtest::HostCommand(root.path());
  const std::string script = root.path() + "/advanced.ui";
  const std::string devmode = root.path() + "/long-edge.dm";
  const std::string out = root.path() + "/properties.txt";
  std::ofstream(script) << "sheet caption~\"Demo\" : page \"Advanced\"; option \"Print on both sides\" 1; click IDOK\n";
  ASSERT_EQ(tovtest::RunShell(host + "driver install --from '" + TOV_PACKAGE_DIR + "' >/dev/null 2>&1"), 0);
  ASSERT_EQ(tovtest::RunShell(host + "printer add Demo --port FILE: >/dev/null 2>&1"), 0);
  ASSERT_EQ(tovtest::RunShell(host + "properties Demo --ui-script '" + script + "' --devmode-out '" + devmode + "' --dump-tree >'" +
                              out + "' 2>&1"),
            0);
  const std::string shown = tovtest::ReadFileBytes(out);
  EXPECT_NE(shown.find("result ok"), std::string::npos) << shown;
  // The queue's sheet may keep two-sided printing off the tree (its own page
  // offers it); then there is nothing to choose here.
  const size_t item = shown.find("\ntree Duplex dmpub 7 ");
  ASSERT_NE(item, std::string::npos) << shown;
  const size_t flags = shown.find(" flags 0x", item);
  if (flags != std::string::npos && (std::stoul(shown.substr(flags + 9, 8), nullptr, 16) & 0x2))
    GTEST_SKIP() << "the sheet hides the duplex item of the Advanced tree";
  EXPECT_NE(shown.find("option Duplex=VERTICAL"), std::string::npos) << shown;
  // The tree as the sheet last showed it: keyword, public id, selection, flags.
  EXPECT_NE(shown.find("\ntree Duplex dmpub 7 sel 1 flags "), std::string::npos) << shown;
  EXPECT_NE(shown.find("\ntree PaperSize dmpub 9 sel "), std::string::npos) << shown;
  ASSERT_TRUE(std::filesystem::exists(devmode));

  ASSERT_EQ(tovtest::RunShell(host + "print Demo --test-page --devmode '" + devmode + "' >/dev/null 2>&1"), 0);
  std::string error;
  const auto pages = tovtest::JobPageSides(tovtest::PortJob(root.path(), "FILE_"), &error);
  ASSERT_TRUE(pages) << error;
  for (const tovtest::PageSides& page : *pages)
    EXPECT_EQ(page.duplexMode, 1);  // eDuplexVerticalBinding: the long edge of a portrait page
  EXPECT_GE(pages->size(), 1u);
}

}  // namespace
