// A person picks a watermark and "Scale to fit" on the Effects page of a
// queue bound to the package's print processor, says OK, and prints the
// test page with the DEVMODE the sheet gave.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host_fixture.h"
#include "test_root.h"

namespace {

TEST(EffectsHost, WatermarkAndScalingChosenOnTheEffectsPageReachTheJob) {
  tovtest::TempRoot root;
  const std::string host = tovtest::HostCommand(root.path());
  const std::string script = root.path() + "/effects.ui";
  const std::string devmode = root.path() + "/draft.dm";
  const std::string out = root.path() + "/properties.txt";
  std::ofstream(script) << "sheet caption~\"Demo\" : page \"Effects\"; select 186 \"Draft\"; click 499; "
                           "select 2114 \"Scale to fit\"; click IDOK\n";
  ASSERT_EQ(tovtest::RunShell(host + "driver install --from '" + TOV_PACKAGE_DIR + "' >/dev/null 2>&1"), 0);
  // The effects reach the job only through the package's own processor,
  // which a file port bypasses.
  ASSERT_EQ(tovtest::RunShell(host + "printer add Demo --port LPT1: --print-processor tovproc >/dev/null 2>&1"), 0);
  ASSERT_EQ(tovtest::RunShell(host + "properties --dump Demo --ui-script '" + script + "' --devmode-out '" + devmode + "' >'" +
                              out + "' 2>&1"),
            0);
  const std::string shown = tovtest::ReadFileBytes(out);
  EXPECT_NE(shown.find("result ok"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Watermarks @248 = \"Draft\""), std::string::npos) << shown;
  EXPECT_NE(shown.find("WatermarkText @760 = \"Draft\""), std::string::npos) << shown;
  EXPECT_NE(shown.find("WatermarkOn @2892 = 1"), std::string::npos) << shown;
  EXPECT_NE(shown.find("FitToOtherSizeChoice @2896 = 1"), std::string::npos) << shown;
  EXPECT_NE(shown.find("ScalePageChoice @2904 = 1"), std::string::npos) << shown;
  ASSERT_TRUE(std::filesystem::exists(devmode));

  // The watermark reaches the page stream: the watermarked test page draws
  // more text than the same page printed without a watermark.
  auto printed = [&](const std::string& options, int* pages) -> size_t {
    const std::string port = root.path() + "/ports/LPT1_";
    if (std::filesystem::exists(port))
      for (const auto& entry : std::filesystem::directory_iterator(port)) std::filesystem::remove(entry.path());
    EXPECT_EQ(tovtest::RunShell(host + "print Demo --test-page " + options + " >/dev/null 2>&1"), 0);
    std::string error;
    const auto stream = tovtest::ParseJobPclxl(tovtest::PortJob(root.path(), "LPT1_"), &error);
    EXPECT_TRUE(stream) << error;
    size_t codes = 0;
    *pages = 0;
    if (!stream) return 0;
    for (const pclxltest::Operator& op : stream->operators) {
      if (op.id == 0x43) ++*pages;  // BeginPage
      if (op.id == 0xA8)             // Text
        if (const auto* data = op.Find(0xAB)) codes += data->value.ints.size();
    }
    return codes;
  };
  int pages = 0, plainPages = 0;
  const size_t watermarked = printed("--devmode '" + devmode + "'", &pages);
  const size_t plain = printed("", &plainPages);
  EXPECT_GE(pages, 1);
  EXPECT_EQ(pages, plainPages);
  EXPECT_GE(watermarked, plain + 5) << "the five letters of \"Draft\" on the page";
}

}  // namespace
