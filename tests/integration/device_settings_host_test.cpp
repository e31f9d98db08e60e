// A person opens a file-port queue's printer properties, asks the Device
// Settings tree for an automatic update and installs more memory, then says
// OK: the queue learns that no device can answer through a file, keeps the
// update item off and stores the installable options.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host_fixture.h"
#include "test_root.h"

namespace {

TEST(DeviceSettingsHost, AnUpdateOnAFilePortAsksNoDeviceAndTheApplyStoresTheOptions) {
  tovtest::TempRoot root;
  const std::string host = tovtest::HostCommand(root.path());
  const std::string script = root.path() + "/device.ui";
  const std::string dump = root.path() + "/dump";
  const std::string out = root.path() + "/properties.txt";
  std::ofstream(script) << "sheet caption~\"Demo\" : page \"Device Settings\"; option \"Automatic Configuration\" 1; "
                           "option \"Printer Memory\" 1; click IDOK\n";
  ASSERT_EQ(tovtest::RunShell(host + "driver install --from '" + tovtest::WritePlainPackage(root.path() + "/package") + "' >/dev/null 2>&1"), 0);
  ASSERT_EQ(tovtest::RunShell(host + "printer add Demo --port FILE: >/dev/null 2>&1"), 0);
  ASSERT_EQ(tovtest::RunShell(host + "properties --dump Demo --device --ui-script '" + script + "' --ui-dump '" + dump +
                              "' --dump-tree >'" + out + "' 2>&1"),
            0);
  const std::string shown = tovtest::ReadFileBytes(out);
  EXPECT_NE(shown.find("printer data DisableEJA = "), std::string::npos) << "the apply ran\n" << shown;
  EXPECT_NE(shown.find("\ntree AutoConfiguration "), std::string::npos) << shown;
  EXPECT_NE(shown.find("\ntree AutoConfiguration dmpub 0 sel 0 "), std::string::npos)
      << "the update item returns to off\n" << shown;
  EXPECT_NE(shown.find("\ntree Memory dmpub 0 sel 1 "), std::string::npos) << shown;
  EXPECT_EQ(shown.find("printer data QuesUpdateNow"), std::string::npos) << "no second pass is due\n" << shown;
  bool dumped = false;
  for (const auto& entry : std::filesystem::directory_iterator(dump)) dumped = dumped || entry.is_regular_file();
  EXPECT_TRUE(dumped) << "the sheet's windows are written to the dump folder";

  const std::string data = root.path() + "/data.txt";
  ASSERT_EQ(tovtest::RunShell(host + "printer data enum Demo PrinterDriverData >'" + data + "' 2>&1"), 0);
  const std::string values = tovtest::ReadFileBytes(data);
  // A file port leads to no device: status 1, and no query was made.
  EXPECT_NE(values.find("EACStatus"), std::string::npos) << values;
  EXPECT_NE(values.find("DisableEJA"), std::string::npos) << values;
}

// The two tree pages, the printer sheet's Device Settings and the document
// sheet's Advanced, show the tree with its Undo and leave OK and Cancel to
// the sheet: a person sees one pair of them, below the page, and they end
// the sheet.
TEST(DeviceSettingsHost, TheTreePagesLeaveOkAndCancelToTheSheet) {
  tovtest::TempRoot root;
  const std::string host = tovtest::HostCommand(root.path());
  ASSERT_EQ(tovtest::RunShell(host + "driver install --from '" + tovtest::WritePlainPackage(root.path() + "/package") +
                              "' >/dev/null 2>&1"),
            0);
  ASSERT_EQ(tovtest::RunShell(host + "printer add Demo --port FILE: >/dev/null 2>&1"), 0);
  struct Case {
    const char* page;
    const char* options;
  } cases[] = {{"Device Settings", " --device"}, {"Advanced", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    const std::string script = root.path() + "/tree.ui", dump = root.path() + "/dump" + (*c.options ? "-device" : "");
    std::ofstream(script) << "sheet caption~\"Demo\" : page \"" << c.page << "\"; dump; click IDOK\n";
    ASSERT_EQ(tovtest::RunShell(host + "properties --dump Demo" + c.options + " --ui-script '" + script + "' --ui-dump '" +
                                dump + "' >/dev/null 2>&1"),
              0);
    std::string shown;
    for (const auto& entry : std::filesystem::directory_iterator(dump))
      if (entry.path().filename().string().find("-step") != std::string::npos)
        shown = tovtest::ReadFileBytes(entry.path().string());
    ASSERT_FALSE(shown.empty());
    // The sheet's own buttons are its children (two spaces in); the page's
    // controls are the page's (four).
    const auto has = [&](const std::string& line) { return shown.find("\n" + line) != std::string::npos; };
    EXPECT_TRUE(has("  Button id=1 \"OK\"")) << shown;
    EXPECT_TRUE(has("  Button id=2 \"Cancel\"")) << shown;
    EXPECT_FALSE(has("    Button id=1 ")) << shown;
    EXPECT_FALSE(has("    Button id=2 ")) << shown;
    if (std::string(c.page) == "Device Settings") {
      const size_t undo = shown.find("\n    Button id=1503 \"&Undo\"");
      ASSERT_NE(undo, std::string::npos) << shown;
      EXPECT_NE(shown.substr(undo, shown.find('\n', undo + 1) - undo).find(" visible"), std::string::npos) << shown;
    }
  }
}

}  // namespace
