// A person opens the printing preferences, goes to the Effects page, opens
// "Watermark Details" from its edit button, types a new watermark over the
// none entry, makes it horizontal and keeps it: the editor's window dump
// lists it and shows the colours with their swatches, and the settings the
// sheet gives name it and turn it on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host_fixture.h"
#include "test_root.h"

namespace {

namespace fs = std::filesystem;

TEST(WatermarkEditorHost, AWatermarkTypedInTheEditorReachesTheSettings) {
  tovtest::TempRoot root;
  const std::string host = tovtest::HostCommand(root.path());
  ASSERT_EQ(tovtest::RunShell(host + "driver install --from '" + TOV_PACKAGE_DIR + "' >/dev/null 2>&1"), 0);
  ASSERT_EQ(tovtest::RunShell(host + "printer add Demo --port LPT1: >/dev/null 2>&1"), 0);
  const std::string script = root.path() + "/editor.ui", dump = root.path() + "/dump";
  std::ofstream(script) << "sheet caption~\"Demo\" : page \"Effects\"; click 188; click IDOK\n"
                           "dialog caption~\"Watermark Details\" : type 214 \"Quarterly\"; click 221; dump; "
                           "click IDOK\n";
  const std::string devmode = root.path() + "/editor.dm", out = root.path() + "/properties.txt";
  ASSERT_EQ(tovtest::RunShell(host + "properties Demo --ui-script '" + script + "' --ui-dump '" + dump +
                              "' --devmode-out '" + devmode + "' >'" + out + "' 2>&1"),
            0)
      << tovtest::ReadFileBytes(out);
  const std::string shown = tovtest::ReadFileBytes(out);
  EXPECT_NE(shown.find("result ok"), std::string::npos) << shown;
  std::string editor;
  for (const auto& entry : fs::directory_iterator(dump)) {
    const std::string text = tovtest::ReadFileBytes(entry.path().string());
    if (entry.path().filename().string().find("dialog-108-step") != std::string::npos) editor += text;
  }
  EXPECT_NE(editor.find("\"Quarterly\""), std::string::npos) << "the editor lists the new watermark\n" << editor;
  EXPECT_NE(editor.find("\"MM/DD/YYYY\""), std::string::npos) << editor;
  // The colour box: each colour with its own swatch from the queue's
  // resource module, in the image list's order.
  EXPECT_EQ(editor.find("images=[-1"), std::string::npos) << editor;
  EXPECT_NE(editor.find("images=[0,1,2,3,4,5,6]"), std::string::npos) << editor;
  ASSERT_TRUE(fs::exists(devmode)) << shown;
  const std::string fields = root.path() + "/fields.txt";
  ASSERT_EQ(tovtest::RunShell(host + "devmode dump '" + devmode + "' >'" + fields + "' 2>&1"), 0);
  const std::string settings = tovtest::ReadFileBytes(fields);
  EXPECT_NE(settings.find("Watermarks @248 = \"Quarterly\"\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("WatermarkOn @2892 = 1\n"), std::string::npos) << settings;
}

}  // namespace
