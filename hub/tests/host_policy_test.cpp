// tovhost's policy and managed-list verbs as a person runs them, with their
// output and exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "test_root.h"

namespace {

std::string Host(const std::string& root) {
  return "ASAN_OPTIONS=detect_leaks=0 '" + std::string(TOV_OUTPUT_DIR) + "/tovhost' --root '" + root + "' ";
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(HostPolicy, MplDumpAndPolicyShow) {
  tovtest::TempRoot root;
  const std::string host = Host(root.path()), out = root.path() + "/out.txt";
  const std::string lists = root.path() + "/drive_c/Lists";
  std::filesystem::create_directories(lists);
  for (const char* name : {"office.xml", "fleet.xml"})
    std::filesystem::copy_file(tovtest::DataFile(std::string("policy/lists/") + name), lists + "/" + name);

  ASSERT_EQ(tovtest::RunShell(host + "hub mpl dump 'C:\\Lists\\office.xml' >'" + out + "' 2>&1"), 0) << ReadAll(out);
  EXPECT_EQ(ReadAll(out),
            "group \"Floor 2\": 2\n"
            "  Hall-2 Colour | ^_//_^hall2.example.test | JX Corrano 4200\n"
            "  JX Corrano 9 (001122334455 ) | 10.2.0.5 | JX Corrano 9\n"
            "group \"Ungrouped Printers\" (default): 2\n"
            "  Lobby | 10.1.1.2 | JX Tovelin 10\n"
            "  JX Corrano 9 (prn-7 ) | 10.2.0.7 | JX Corrano 9\n"
            "4 printers in 2 groups\n");
  EXPECT_EQ(tovtest::RunShell(host + "hub mpl dump 'C:\\Lists\\none.xml' >'" + out + "' 2>&1"), 1);
  EXPECT_NE(ReadAll(out).find("no printers in 'C:\\Lists\\none.xml'"), std::string::npos) << ReadAll(out);
  EXPECT_EQ(tovtest::RunShell(host + "hub mpl dump >/dev/null 2>&1"), 2);
  EXPECT_EQ(tovtest::RunShell(host + "hub mpl dump --help >/dev/null 2>&1"), 0);

  std::ofstream(lists + "/policy.xml")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PrintPolicy><Color>false</Color><LocalPorts>0</LocalPorts>"
         "<QuesSNMPCommunityName>s3cret</QuesSNMPCommunityName><NoPolicy>1</NoPolicy></PrintPolicy>";
  ASSERT_EQ(tovtest::RunShell(host + "reg set 'HKCU\\Software\\Morvane-Tessaly\\JX Print Settings' Policy REG_SZ "
                                     "'C:\\Lists\\policy.xml' >/dev/null 2>&1"),
            0);
  ASSERT_EQ(tovtest::RunShell(host + "hub policy show >'" + out + "' 2>&1"), 0);
  std::string text = ReadAll(out);
  EXPECT_NE(text.find("policy: server\nlocation: C:\\Lists\\policy.xml\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Color = 0 (server)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("LocalPorts = 0 (server)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("DeviceVerifyLevel: default\n"), std::string::npos) << text;
  EXPECT_NE(text.find("colour allowed now: no\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
  // A second process takes the session's cache.
  ASSERT_EQ(tovtest::RunShell(host + "hub policy show >'" + out + "' 2>&1"), 0);
  EXPECT_NE(ReadAll(out).find("Color = 0 (cache)\n"), std::string::npos) << ReadAll(out);
  ASSERT_EQ(tovtest::RunShell(host + "hub policy show --refresh >'" + out + "' 2>&1"), 0);
  EXPECT_NE(ReadAll(out).find("Color = 0 (server)\n"), std::string::npos) << ReadAll(out);
  EXPECT_EQ(tovtest::RunShell(host + "hub policy show --bogus >/dev/null 2>&1"), 2);
}

}  // namespace
