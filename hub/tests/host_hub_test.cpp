// tovhost's hub verbs as a person runs them: a queue's extension and the
// volatile values, with their exit codes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "test_queue.h"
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

}  // namespace
