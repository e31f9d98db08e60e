// tovhost's policy and managed-list verbs as a person runs them, with their
// output and exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "test_queue.h"
#include "test_root.h"

namespace host_policy_test {

std::string Host(const std::string& root) {
  return "ASAN_OPTIONS=detect_leaks=0 '" + std::string(TOV_OUTPUT_DIR) + "/tovhost' --root '" + root + "' ";
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(HostPolicy, MplDumpShowsGroupsAndPrintPaths) {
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

  // A list beside one too large to read: its printers, the refusal in one
  // line, and a failing exit code.
  std::filesystem::copy_file(lists + "/office.xml", lists + "/huge.xml");
  std::filesystem::resize_file(lists + "/huge.xml", 200ull << 20);
  std::ofstream(lists + "/both.xml")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><jxmanagedprinting><ManagedPrinters>"
         "<ManagedList><Name>a</Name><xmlfile>C:\\Lists\\huge.xml</xmlfile></ManagedList>"
         "<ManagedList><Name>b</Name><xmlfile>C:\\Lists\\office.xml</xmlfile></ManagedList>"
         "</ManagedPrinters></jxmanagedprinting>";
  EXPECT_EQ(tovtest::RunShell(host + "hub mpl dump 'C:\\Lists\\both.xml' >'" + out + "' 2>&1"), 1) << ReadAll(out);
  EXPECT_NE(ReadAll(out).find("hub mpl dump: C:\\Lists\\huge.xml was not read: it is larger than 16 MiB\n"),
            std::string::npos)
      << ReadAll(out);
  EXPECT_NE(ReadAll(out).find("4 printers in 2 groups\n"), std::string::npos) << ReadAll(out);
}

// A stored history length no history reaches: the entries there are listed
// and the refusal is told in one line, with a failing exit code.
TEST(HostPolicy, HistoryListRefusesAStoredLengthBeyondTheEntries) {
  tovtest::TempRoot root;
  const std::string host = Host(root.path()), out = root.path() + "/out.txt", err = root.path() + "/err.txt";
  const std::string key = "'HKCU\\Software\\Morvane-Tessaly\\JX Print Settings\\Default\\Target History'";
  ASSERT_EQ(tovtest::RunShell(host + "reg set " + key + " HistoryLength REG_DWORD 4294967295 >/dev/null 2>&1"), 0);
  ASSERT_EQ(tovtest::RunShell(host + "reg set " + key + " Target0 REG_SZ 'Lobby=10.1.1.2' >/dev/null 2>&1"), 0);
  EXPECT_EQ(tovtest::RunShell(host + "hub history list >'" + out + "' 2>'" + err + "'"), 1);
  EXPECT_EQ(ReadAll(out), "0 Lobby\n");
  EXPECT_EQ(ReadAll(err),
            "tovhost hub history: history length 4294967295 refused: the key holds 2 values, at most 1000 entries "
            "are read\n");
}

TEST(HostPolicy, PolicyShowTellsWhereEachValueComesFrom) {
  tovtest::TempRoot root;
  const std::string host = Host(root.path()), out = root.path() + "/out.txt";
  const std::string lists = root.path() + "/drive_c/Lists";
  std::filesystem::create_directories(lists);
  std::ofstream(lists + "/policy.xml")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PrintPolicy><Color>false</Color><LocalPorts>0</LocalPorts>"
         "<QuesSNMPCommunityName>s3cret</QuesSNMPCommunityName><NoPolicy>1</NoPolicy>"
      << "<JobDeliveryURL>https://deliver.example.test/" << std::string(5000, 'q') << "</JobDeliveryURL>"
      << "</PrintPolicy>";
  ASSERT_EQ(tovtest::RunShell(host + "reg set 'HKCU\\Software\\Morvane-Tessaly\\JX Print Settings' Policy REG_SZ "
                                     "'C:\\Lists\\policy.xml' >/dev/null 2>&1"),
            0);
  ASSERT_EQ(tovtest::RunShell(host + "hub policy show >'" + out + "' 2>&1"), 0);
  std::string text = ReadAll(out);
  EXPECT_NE(text.find("policy: server\nlocation: C:\\Lists\\policy.xml\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Color = 0 (server)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("LocalPorts = 0 (server)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("DeviceVerifyLevel: default\n"), std::string::npos) << text;
  // A value longer than a few KiB is shown as stored, not as the default.
  EXPECT_NE(text.find("JobDeliveryURL = \"https://deliver.example.test/" + std::string(5000, 'q') + "\" (server)\n"),
            std::string::npos)
      << text.substr(0, 2000);
  EXPECT_NE(text.find("colour allowed now: no\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
  // A second process takes the session's cache.
  ASSERT_EQ(tovtest::RunShell(host + "hub policy show >'" + out + "' 2>&1"), 0);
  EXPECT_NE(ReadAll(out).find("Color = 0 (cache)\n"), std::string::npos) << ReadAll(out);
  ASSERT_EQ(tovtest::RunShell(host + "hub policy show --refresh >'" + out + "' 2>&1"), 0);
  EXPECT_NE(ReadAll(out).find("Color = 0 (server)\n"), std::string::npos) << ReadAll(out);
  EXPECT_EQ(tovtest::RunShell(host + "hub policy show --bogus >/dev/null 2>&1"), 2);
}

// A policy naming more custom lists than any deployment has: the listing
// stands, the refusal is told in one line and the run fails.
TEST(HostPolicy, PolicyShowRefusesACountOfCustomListsBeyondTheBound) {
  tovtest::TempRoot root;
  const std::string host = Host(root.path()), out = root.path() + "/out.txt", err = root.path() + "/err.txt";
  const std::string lists = root.path() + "/drive_c/Lists";
  std::filesystem::create_directories(lists);
  std::ofstream(lists + "/policy.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PrintPolicy><Color>true</Color>"
                                          "<CustomMPLCount>300</CustomMPLCount></PrintPolicy>";
  ASSERT_EQ(tovtest::RunShell(host + "reg set 'HKCU\\Software\\Morvane-Tessaly\\JX Print Settings' Policy REG_SZ "
                                     "'C:\\Lists\\policy.xml' >/dev/null 2>&1"),
            0);
  EXPECT_EQ(tovtest::RunShell(host + "hub policy show >'" + out + "' 2>'" + err + "'"), 1);
  EXPECT_NE(ReadAll(out).find("colour allowed now: yes\n"), std::string::npos) << ReadAll(out);
  EXPECT_EQ(ReadAll(err), "tovhost hub policy: custom list count 300 refused: at most 256 lists are read\n");
}

TEST(HostPolicy, FeaturesApplyWritesTheDestinationsFacts) {
  tovtest::TempRoot root;
  const std::string host = Host(root.path()), out = root.path() + "/out.txt", doc = root.path() + "/path.xml";
  {
    tovtest::TestQueue queue;
    ASSERT_TRUE(queue.Install(tovtest::QueueSetup().NotOpened()));
  }
  std::ofstream(doc) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><print-path><device><model>JX Corrano 4200</model>"
                        "<friendly-name>Hall</friendly-name><pdl><family>47</family><description>PCL XL</description>"
                        "<version>3.0</version></pdl></device><device-configured>1</device-configured>"
                        "<attributes><attribute><name>DeviceConfigAddress</name><value-string>10.1.1.1</value-string>"
                        "</attribute><attribute><name>ExternalConfigType</name><value-numeric>0</value-numeric>"
                        "</attribute><attribute><name>QuesIsColorDevice</name><value-numeric>1</value-numeric>"
                        "</attribute></attributes></print-path>";
  ASSERT_EQ(tovtest::RunShell(host + "hub features apply Office --printpath '" + doc + "' >'" + out + "' 2>&1"), 0)
      << ReadAll(out);
  std::string text = ReadAll(out);
  for (const char* line : {"QuesPSLanguageLevel: absent\n", "QuesIsColorDevice = 1\n", "DeviceConfigAddress = \"10.1.1.1\"\n",
                           "PDL-PCL6 = \"3.0\"\n", "PDL-PostScript: absent\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  EXPECT_EQ(tovtest::RunShell(host + "hub features apply Nowhere --printpath '" + doc + "' >/dev/null 2>&1"), 1);
  EXPECT_EQ(tovtest::RunShell(host + "hub features apply Office >/dev/null 2>&1"), 2);
}

// A device's snapshot saved and restored as a person does it: the values
// come back into the queue's cache, and a device named "Temp" keeps its file.
TEST(HostPolicy, CregSaveAndRestoreBringBackTheDevicesValues) {
  tovtest::TempRoot root;
  const std::string host = Host(root.path()), out = root.path() + "/out.txt";
  {
    tovtest::TestQueue queue;
    ASSERT_TRUE(queue.Install(tovtest::QueueSetup().NotOpened()));
  }
  auto run = [&](const std::string& args) { return tovtest::RunShell(host + args + " >'" + out + "' 2>&1"); };
  for (const char* device : {"Dev1", "Temp"}) {
    SCOPED_TRACE(device);
    ASSERT_EQ(run("printer data set Office 'PrinterDriverData\\BidiCache' Speed dword 45"), 0) << ReadAll(out);
    ASSERT_EQ(run(std::string("hub creg save Office ") + device), 0) << ReadAll(out);
    ASSERT_EQ(run("printer data set Office 'PrinterDriverData\\BidiCache' Speed dword 7"), 0) << ReadAll(out);
    ASSERT_EQ(run(std::string("hub creg restore Office ") + device), 0) << ReadAll(out);
    ASSERT_EQ(run("printer data get Office 'PrinterDriverData\\BidiCache' Speed"), 0) << ReadAll(out);
    EXPECT_NE(ReadAll(out).find("45"), std::string::npos) << ReadAll(out);
  }
  EXPECT_EQ(run("hub creg restore Office Nothing"), 1);
  EXPECT_NE(ReadAll(out).find("no cached values for 'Nothing'"), std::string::npos) << ReadAll(out);
}

}  // namespace host_policy_test
