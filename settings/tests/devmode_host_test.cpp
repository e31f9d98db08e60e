// The tovhost devmode command on real files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "settings/devmode/private_devmode.h"
#include "test_root.h"

namespace {

namespace fs = std::filesystem;

std::string Host() { return std::string(TOV_OUTPUT_DIR) + "/tovhost"; }

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(DevModeHostCommand, PacksUnpacksUpgradesAndDumps) {
  if (!fs::exists(Host())) GTEST_SKIP() << "tovhost is not built";
  tovtest::TempRoot root;
  const std::string dir = root.path();
  // The --root option points the tool at a tree inside the temporary directory, so each run starts
  // without state from other tests.
  const std::string h = Host() + " --root " + dir + "/sys devmode ";

  // A 0x10022 block of its layout's minimum size, with a watermark name.
  std::vector<BYTE> old(14000, 0);
  JXBlock b(old.data(), old.size());
  b.SetU32(0, 5096);
  b.SetU32(4, 0x4A584544);
  b.SetU32(8, 0x10022);
  b.SetText(248, 256, u"SAMPLE");
  // The offset is 1944 in the old layout. The upgrade has to move the value, because the dump
  // further down looks for it at 3032.
  b.SetI32(1932 + 12, 4711);  // the old job PIN (job storage starts at 1932)
  {
    std::ofstream out(dir + "/old.bin", std::ios::binary);
    out.write(reinterpret_cast<const char*>(old.data()), static_cast<std::streamsize>(old.size()));
  }
  // The steps form a chain in which each reads a file written earlier, so they use ASSERT: going
  // on after a failure would only report missing files.
  ASSERT_EQ(tovtest::RunShell(h + "upgrade " + dir + "/old.bin " + dir + "/new.bin"), 0);
  ASSERT_EQ(fs::file_size(dir + "/new.bin"), 22700u);
  // No output name is given, so the result lands beside the input with ".packed" appended.
  ASSERT_EQ(tovtest::RunShell(h + "pack " + dir + "/new.bin"), 0);
  ASSERT_EQ(fs::file_size(dir + "/new.bin.packed"), 5096u);
  ASSERT_EQ(tovtest::RunShell(h + "unpack " + dir + "/new.bin.packed " + dir + "/back.bin"), 0);
  EXPECT_EQ(ReadText(dir + "/back.bin"), ReadText(dir + "/new.bin"));

  ASSERT_EQ(tovtest::RunShell(h + "dump " + dir + "/new.bin.packed > " + dir + "/dump.txt"), 0);
  std::string dump = ReadText(dir + "/dump.txt");
  EXPECT_NE(dump.find("Watermarks @248 = \"SAMPLE\"\n"), std::string::npos);
  // The three numbers are the size, signature and version words set at offsets 0, 4 and 8 of the
  // old block.
  EXPECT_NE(dump.find("UpgradeOrigin @8564 = [5096, 0x4A584544, 0x10022]\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("PIN @3032 = (set, hidden)\n"), std::string::npos);
  // The dump may say that a PIN is set, but its digits must not appear anywhere in the text.
  EXPECT_EQ(dump.find("4711"), std::string::npos);

  // Refusals: wrong input kinds leave no output file behind.
  EXPECT_NE(tovtest::RunShell(h + "pack " + dir + "/old.bin " + dir + "/x 2>/dev/null"), 0);
  // new.bin is expanded and already at the new version, so it suits neither unpack nor upgrade.
  EXPECT_NE(tovtest::RunShell(h + "unpack " + dir + "/new.bin " + dir + "/x 2>/dev/null"), 0);
  EXPECT_NE(tovtest::RunShell(h + "upgrade " + dir + "/new.bin " + dir + "/x 2>/dev/null"), 0);
  EXPECT_NE(tovtest::RunShell(h + "dump " + dir + "/missing 2>/dev/null"), 0);
  // The three refused conversions share the output name x, so one check covers them all.
  EXPECT_FALSE(fs::exists(dir + "/x"));
}

}  // namespace
