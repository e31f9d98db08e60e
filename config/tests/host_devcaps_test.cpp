// `tovhost devcaps` asks a queue as an application does and shows what the
// driver wrote: here tovcfg's identity block on the package's own driver.
#include <fstream>

#include "config_test_support.h"

namespace {

TEST(HostDevCaps, TheIdentityBlockIsShownInHex) {
  tovtest::TempRoot root;
  const std::string run = "ASAN_OPTIONS=detect_leaks=0 '" + std::string(TOV_OUTPUT_DIR) + "/tovhost' ";
  for (const std::string& step : {"driver install --from '" + std::string(TOV_DRIVERS_DIR) + "'",
                                 std::string("printer add Demo --port FILE:")})
    ASSERT_EQ(tovtest::RunShell(run + step + " >/dev/null"), 0) << step;
  const std::string out = root.path() + "/devcaps.txt";
  ASSERT_EQ(tovtest::RunShell(run + "devcaps Demo 0x5048 > '" + out + "'"), 0);
  std::vector<std::string> lines;
  std::ifstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 1u + (1538 + 15) / 16);
  EXPECT_EQ(lines[0], "result 1538");
  EXPECT_EQ(lines[1], "0000  49 50 4a 58 47 44 49 36 00 00 00 00 00 00 00 00");  // 0x5049, "JXGDI6"
  EXPECT_EQ(lines[1 + 0x200 / 16], "0200  00 00 44 52 56 5f 4a 58 47 44 00 00 00 00 00 00");  // "DRV_JXGD"
  EXPECT_EQ(lines[1 + 0x400 / 16], "0400  00 00 68 69 6e 74 73 5f 6a 78 00 00 00 00 00 00");  // "hints_jx"
  EXPECT_EQ(lines.back(), "0600  00 00");

  // A queue that is not there: a one-line reason and a failing exit.
  const std::string err = root.path() + "/err.txt";
  EXPECT_EQ(tovtest::RunShell(run + "devcaps Nowhere DC_PAPERS 2> '" + err + "' >/dev/null"), 1);
  std::ifstream reason(err);
  std::string line;
  std::getline(reason, line);
  EXPECT_EQ(line, "devcaps: no queue named Nowhere (see printer list)");

  // A devmode file shorter than the devmode it announces is refused before
  // the driver sees it.
  const std::string cut = root.path() + "/cut.devmode";
  std::ofstream(cut, std::ios::binary) << std::string(100, '\0');
  EXPECT_EQ(tovtest::RunShell(run + "devcaps Demo DC_PAPERS --devmode '" + cut + "' 2> '" + err + "' >/dev/null"), 1);
  std::ifstream refused(err);
  std::getline(refused, line);
  EXPECT_EQ(line, "devcaps: " + cut + " is no complete devmode");
}

}  // namespace
