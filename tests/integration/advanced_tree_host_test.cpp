// The Advanced tree of a queue's printing preferences as a person meets it:
// the core's own orientation, two-sided and paper items are hidden there,
// because the plug-in's pages and its own orientation item offer them, so a
// two-sided choice tried in the tree changes nothing, and the test page
// printed with the DEVMODE the sheet gave stays one-sided.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host_fixture.h"
#include "test_root.h"

namespace {

// The flags of the tree item whose dump line starts with `head`; -1 when the
// tree has no such item.
long TreeItemFlags(const std::string& shown, const std::string& head) {
  const size_t item = shown.find("\ntree " + head);
  if (item == std::string::npos) return -1;
  const size_t flags = shown.find(" flags 0x", item);
  if (flags == std::string::npos) return -1;
  return long(std::stoul(shown.substr(flags + 9, 8), nullptr, 16));
}

TEST(AdvancedTreeHost, TheTreeLeavesTwoSidedPrintingToThePluginsPages) {
  tovtest::TempRoot root;
  const std::string host = tovtest::HostCommand(root.path());
  const std::string script = root.path() + "/advanced.ui";
  const std::string devmode = root.path() + "/advanced.dm";
  const std::string out = root.path() + "/properties.txt";
  ASSERT_EQ(tovtest::RunShell(host + "driver install --from '" + TOV_PACKAGE_DIR + "' >/dev/null 2>&1"), 0);
  ASSERT_EQ(tovtest::RunShell(host + "printer add Demo --port FILE: >/dev/null 2>&1"), 0);
  // The tree's two-sided item cannot be chosen: the step fails the run,
  // named, and the sheet keeps nothing.
  std::ofstream(script) << "sheet caption~\"Demo\" : page \"Advanced\"; option \"Print on both sides\" 1; click IDOK\n";
  ASSERT_EQ(tovtest::RunShell(host + "properties --dump Demo --ui-script '" + script + "' --devmode-out '" + devmode +
                              "' >'" + out + "' 2>&1"),
            1);
  EXPECT_NE(tovtest::ReadFileBytes(out).find(
                ", line 1: refused option \"Print on both sides\": no such item, or it takes no such choice\n"),
            std::string::npos)
      << tovtest::ReadFileBytes(out);
  EXPECT_FALSE(std::filesystem::exists(devmode));
  std::ofstream(script) << "sheet caption~\"Demo\" : page \"Advanced\"; click IDOK\n";
  ASSERT_EQ(tovtest::RunShell(host + "properties --dump Demo --ui-script '" + script + "' --devmode-out '" + devmode +
                              "' --dump-tree >'" + out + "' 2>&1"),
            0);
  const std::string shown = tovtest::ReadFileBytes(out);
  EXPECT_NE(shown.find("result ok"), std::string::npos) << shown;
  // Hidden (OPTIF_HIDE): the core's orientation, two-sided and paper items.
  for (const char* head : {"Orientation dmpub 1 ", "Duplex dmpub 7 ", "PaperSize dmpub 9 "}) {
    const long flags = TreeItemFlags(shown, head);
    ASSERT_GE(flags, 0) << head << "\n" << shown;
    EXPECT_EQ(flags & 0x2, 0x2) << head << "\n" << shown;
  }
  // Shown: the plug-in's own orientation item.
  const long own = TreeItemFlags(shown, "\"Orientation\" dmpub 103 ");
  ASSERT_GE(own, 0) << shown;
  EXPECT_EQ(own & 0x2, 0) << shown;
  EXPECT_NE(shown.find("option Duplex=NONE"), std::string::npos) << shown;
  ASSERT_TRUE(std::filesystem::exists(devmode));

  ASSERT_EQ(tovtest::RunShell(host + "print Demo --test-page --devmode '" + devmode + "' >/dev/null 2>&1"), 0);
  std::string error;
  const auto pages = tovtest::JobPageSides(tovtest::PortJob(root.path(), "FILE_"), &error);
  ASSERT_TRUE(pages) << error;
  EXPECT_GE(pages->size(), 1u);
  for (const tovtest::PageSides& page : *pages) EXPECT_EQ(page.duplexMode, -1);  // no DuplexPageMode: one side
}

}  // namespace
