// tovhost's hub verbs as a person runs them: a queue's extension and the
// volatile values, with their exit codes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "test_queue.h"
#include "test_root.h"

namespace host_hub_test {

std::string Host(const std::string& root) {
  return "ASAN_OPTIONS=detect_leaks=0 '" + std::string(TOV_OUTPUT_DIR) + "/tovhost' --root '" + root + "' ";
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(HostHub, ExtensionAndStateOfAQueue) {
  tovtest::TempRoot root;
  const std::string host = Host(root.path()), out = root.path() + "/out.txt";
  {
    tovtest::TestQueue queue;  // the family's driver and the queue "Office", set up in this process
    ASSERT_TRUE(queue.Install(tovtest::QueueSetup().NotOpened()));
  }
  ASSERT_EQ(tovtest::RunShell(host + "hub extension Office >'" + out + "' 2>&1"), 0);
  std::string text = ReadAll(out);
  EXPECT_NE(text.find("profile: Default\n"), std::string::npos) << text;
  EXPECT_NE(text.find("address: Office\n"), std::string::npos) << text;
  EXPECT_NE(text.find("TOVSIB42EN.CHM"), std::string::npos) << text;
  EXPECT_EQ(tovtest::RunShell(host + "hub state --queue Nowhere >'" + out + "' 2>&1"), 1);
  EXPECT_NE(ReadAll(out).find("no queue 'Nowhere'"), std::string::npos);
  EXPECT_EQ(tovtest::RunShell(host + "hub extension >/dev/null 2>&1"), 2);
}

TEST(HostHub, ComponentsInRegistryOrder) {
  tovtest::TempRoot root;
  const std::string host = Host(root.path()), out = root.path() + "/out.txt", expected = root.path() + "/order.txt";
  ASSERT_EQ(tovtest::RunShell(host + "hub components >'" + out + "' 2>&1"), 0);
  ASSERT_EQ(tovtest::RunShell("python3 '" + tovtest::DataFile("component_order.py") + "' >'" + expected + "'"), 0);
  // Kind and class id of each line, in the order Python sorts the ids.
  std::istringstream listed(ReadAll(out)), order(ReadAll(expected));
  std::string line, want;
  int lines = 0;
  while (std::getline(order, want)) {
    ASSERT_TRUE(std::getline(listed, line));
    const size_t blank = want.find(' ');
    const std::string prefix = want.substr(blank + 1) + " " + want.substr(0, blank) + " ";
    EXPECT_EQ(line.substr(0, prefix.size()), prefix);
    ++lines;
  }
  EXPECT_EQ(lines, 15);
  EXPECT_NE(ReadAll(out).find("QPrint::UNCPathDiscovery \"Shared printers\""), std::string::npos);
  EXPECT_EQ(tovtest::RunShell(host + "hub components extra >/dev/null 2>&1"), 2);
  EXPECT_EQ(tovtest::RunShell(host + "hub components --help >/dev/null 2>&1"), 0);
}

}  // namespace host_hub_test

namespace host_hub_test {

TEST(HostHub, PrintPathDumpHistoryAndVerify) {
  tovtest::TempRoot root;
  const std::string host = Host(root.path()), out = root.path() + "/out.txt", in = root.path() + "/path.xml",
                    back = root.path() + "/back.xml";
  const std::string doc =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <print-path><device><model>JX Kestrin caf&#xe9;</model>"
      "<friendly-name>Lab</friendly-name></device><device-configured>0</device-configured><discovery>"
      "9b60fae3-f3f1-4644-ac8e-60dfde5ecdd6</discovery><attributes><attribute><name>Port</name>"
      "<value-numeric>9100</value-numeric></attribute></attributes></print-path>";
  std::ofstream(in, std::ios::binary) << doc;
  ASSERT_EQ(tovtest::RunShell(host + "hub printpath dump '" + in + "' --to-xml '" + back + "' >'" + out + "' 2>&1"),
            0);
  const std::string text = ReadAll(out);
  EXPECT_NE(text.find("model: JX Kestrin caf\xC3\xA9\n"), std::string::npos) << text;
  EXPECT_NE(text.find("attribute Port = 9100\n"), std::string::npos) << text;
  EXPECT_EQ(ReadAll(back), doc) << "written back as read";
  std::ofstream(in, std::ios::binary) << "<print-path><unclosed>";
  EXPECT_EQ(tovtest::RunShell(host + "hub printpath dump '" + in + "' >'" + out + "' 2>&1"), 1);
  EXPECT_NE(ReadAll(out).find("not a print-path document"), std::string::npos);
  EXPECT_EQ(tovtest::RunShell(host + "hub printpath dump >/dev/null 2>&1"), 2);
  EXPECT_EQ(tovtest::RunShell(host + "hub history list 'a\\b' >/dev/null 2>&1"), 2) << "not a profile name";
  EXPECT_EQ(tovtest::RunShell(host + "hub history list Nobody >/dev/null 2>&1"), 1);
  EXPECT_EQ(tovtest::RunShell(host + "hub history clear Nobody >/dev/null 2>&1"), 0);
  EXPECT_EQ(tovtest::RunShell(host + "hub verify ping .printer >'" + out + "' 2>&1"), 1);
  EXPECT_EQ(ReadAll(out), "not verified\n");
  EXPECT_EQ(tovtest::RunShell(host + "hub verify ping 127.0.0.1 --port x >/dev/null 2>&1"), 2);
}

}  // namespace host_hub_test

namespace host_hub_test {

// The binding verbs: help, their one-line reasons and exit codes; a queue
// on FILE: binds (nothing resolves its port) and is left static.
TEST(HostHub, SwitchAndBindTellWhyTheyDidNothing) {
  tovtest::TempRoot root;
  const std::string host = Host(root.path()), out = root.path() + "/out.txt";
  {
    tovtest::TestQueue queue;
    ASSERT_TRUE(queue.Install(tovtest::QueueSetup().NotOpened()));
  }
  EXPECT_EQ(tovtest::RunShell(host + "hub switch --help >'" + out + "' 2>&1"), 0);
  EXPECT_NE(ReadAll(out).find("usage: tovhost hub switch QUEUE ADDRESS"), std::string::npos);
  EXPECT_EQ(tovtest::RunShell(host + "hub switch Office >/dev/null 2>&1"), 2);
  EXPECT_EQ(tovtest::RunShell(host + "hub switch Office '\\\\nowhere' >'" + out + "' 2>&1"), 1);
  EXPECT_NE(ReadAll(out).find("was not switched"), std::string::npos) << ReadAll(out);
  EXPECT_EQ(tovtest::RunShell(host + "hub bind Nowhere >'" + out + "' 2>&1"), 1);
  EXPECT_NE(ReadAll(out).find("cannot open 'Nowhere'"), std::string::npos) << ReadAll(out);
  EXPECT_EQ(tovtest::RunShell(host + "hub bind Office --quiet >'" + out + "' 2>&1"), 0);
  EXPECT_NE(ReadAll(out).find("queue \"Office\" bound"), std::string::npos) << ReadAll(out);
}

}  // namespace host_hub_test
