// A person turns two-sided printing on on the Finishing page of a queue's
// printing preferences, says OK, and prints the test page with the DEVMODE
// the sheet gave: the device sees the long-edge binding on the job's pages.
// A second run chooses two pages per sheet with it and the settings dump
// shows both.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "job_reader.h"
#include "test_root.h"

namespace {

class FinishingHost : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = "ASAN_OPTIONS=detect_leaks=0 '" + std::string(TOV_OUTPUT_DIR) + "/tovhost' --root '" + root_.path() + "' ";
    ASSERT_EQ(tovtest::RunShell(host_ + "driver install --from '" + TOV_PACKAGE_DIR + "' >/dev/null 2>&1"), 0);
    ASSERT_EQ(tovtest::RunShell(host_ + "printer add Demo --port FILE: >/dev/null 2>&1"), 0);
  }
  // Runs the sheet with the script's rule on the Finishing page; the DEVMODE
  // it gave, or an empty path when the sheet had no such page.
  std::string Preferences(const std::string& actions, std::string* shown) {
    const std::string script = root_.path() + "/finishing.ui";
    const std::string devmode = root_.path() + "/finishing.dm";
    const std::string out = root_.path() + "/properties.txt";
    std::ofstream(script) << "sheet caption~\"Demo\" : page \"Finishing\"; " << actions << "; click IDOK\n";
    EXPECT_EQ(tovtest::RunShell(host_ + "properties Demo --ui-script '" + script + "' --devmode-out '" + devmode +
                                "' >'" + out + "' 2>&1"),
              0);
    *shown = tovtest::ReadFileBytes(out);
    return std::filesystem::exists(devmode) ? devmode : std::string();
  }
  tovtest::TempRoot root_;
  std::string host_;
};

TEST_F(FinishingHost, LongEdgeChosenOnTheFinishingPageReachesThePages) {
  std::string shown;
  // 264: print on both sides.
  const std::string devmode = Preferences("click 264", &shown);
  EXPECT_NE(shown.find("result ok"), std::string::npos) << shown;
  ASSERT_FALSE(devmode.empty()) << shown;
  ASSERT_EQ(tovtest::RunShell(host_ + "print Demo --test-page --devmode '" + devmode + "' >/dev/null 2>&1"), 0);
  std::string job;
  for (const auto& entry : std::filesystem::directory_iterator(root_.path() + "/ports/FILE_"))
    if (entry.path().extension() == ".prn") job = tovtest::ReadFileBytes(entry.path().string());
  std::string error;
  const auto stream = tovtest::ParseJobPclxl(job, &error);
  ASSERT_TRUE(stream) << error;
  int pages = 0;
  for (const pclxltest::Operator& op : stream->operators) {
    if (op.id != 0x43) continue;  // BeginPage
    ++pages;
    const pclxltest::Attribute* mode = op.Find(0x35);  // DuplexPageMode
    ASSERT_TRUE(mode && !mode->value.ints.empty());
    EXPECT_EQ(mode->value.ints[0], 1);  // eDuplexVerticalBinding: the long edge of a portrait page
  }
  EXPECT_GE(pages, 1);
}

TEST_F(FinishingHost, TwoPagesPerSheetWithTwoSidedPrintingShowInTheDump) {
  std::string shown;
  // 390: pages per sheet, entry 1 is two pages.
  const std::string devmode = Preferences("click 264; select 390 1", &shown);
  ASSERT_FALSE(devmode.empty()) << shown;
  const std::string dump = root_.path() + "/dump.txt";
  ASSERT_EQ(tovtest::RunShell(host_ + "devmode dump '" + devmode + "' >'" + dump + "' 2>&1"), 0);
  const std::string fields = tovtest::ReadFileBytes(dump);
  EXPECT_NE(fields.find("NUpChoice 2"), std::string::npos) << fields;
  EXPECT_NE(fields.find("Duplex 3"), std::string::npos) << "two portrait pages on a sheet turn on the short edge\n"
                                                          << fields;
}

}  // namespace
