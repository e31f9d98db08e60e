// The UI plug-in lists, in the queue's printer data, the papers its duplex
// unit cannot print on both sides; the render plug-in reads that list at
// print time and turns a two-sided job on such a paper into manual two-sided
// printing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host_fixture.h"
#include "test_root.h"

namespace {

namespace fs = std::filesystem;

std::string Capture(const std::string& command, const std::string& out) {
  tovtest::RunShell(command + " >'" + out + "' 2>&1");
  return tovtest::ReadFileBytes(out);
}

TEST(DuplexConstraintsHost, TwoSidedJobOnAListedPaperGoesManualTwoSided) {
  tovtest::TempRoot root;
  const std::string host = tovtest::HostCommand(root.path());
  // The family's package, its description file listing A4 and Letter (and a
  // keyword that names no paper) as papers the duplex unit cannot take, on a
  // model that can print two-sided by hand: without that the job keeps its
  // duplex unit whatever the list says.
  const fs::path package = fs::path(root.path()) / "package";
  fs::create_directories(package);
  for (const auto& entry : fs::directory_iterator(TOV_PACKAGE_DIR))
    if (entry.is_regular_file()) fs::copy_file(entry.path(), package / entry.path().filename());
  ASSERT_TRUE(tovtest::UnhookHub(package.string()));
  {
    std::ofstream gpd(package / "tov.gpd", std::ios::app);
    gpd << "\n*Feature: JXPaperSizeDuplexConstraints\n{\n    *DefaultOption: A4\n"
           "    *Option: A4 { *Name: \"A4\" }\n    *Option: NOT_A_PAPER { *Name: \"None\" }\n"
           "    *Option: LETTER { *Name: \"Letter\" }\n}\n"
           "*Feature: ManualDuplex\n{\n    *FeatureType: PRINTER_PROPERTY\n    *DefaultOption: INSTALLED\n"
           "    *Option: NOTINSTALLED { *Name: \"Not installed\" }\n    *Option: INSTALLED { *Name: \"Installed\" }\n}\n"
           "*Command: CmdManualDuplex { *Order: JOB_SETUP.13 *CallbackID: 8 }\n";
  }
  ASSERT_EQ(tovtest::RunShell(host + "driver install --from '" + package.string() + "' >/dev/null 2>&1"), 0);
  ASSERT_EQ(tovtest::RunShell(host + "printer add Demo --port FILE: >/dev/null 2>&1"), 0);

  // Count 3 and three slots: A4 (9), Letter (1), and the unused third.
  const std::string data = Capture(host + "printer data enum Demo PrinterDriverData", root.path() + "/data.txt");
  EXPECT_NE(data.find("JXFormCount = dword:3\n"), std::string::npos) << data;
  EXPECT_NE(data.find("JXFORMINFOREGDATA = hex:090000000100000000000000\n"), std::string::npos) << data;

  // Long edge on A4, with the settings allowing the switch to manual
  // two-sided printing.
  const std::string printed = Capture(host + "print Demo --test-page --emf --duplex long --set 'LayoutValues3008[1]=1'",
                                      root.path() + "/print.txt");
  const std::string job = tovtest::PortJob(root.path(), "FILE_");
  ASSERT_FALSE(job.empty()) << printed;
  EXPECT_NE(job.find("@PJL SET MANUALDUPLEX=ON"), std::string::npos) << printed;
}

}  // namespace
