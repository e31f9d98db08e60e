// A person opens a queue's printer properties, presses the font installer on
// the Device Settings page, browses to a folder of font metrics, adds both
// fonts found there, takes one back and says OK: the queue's font file then
// holds exactly the font that was kept, as the metrics converter writes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "job_reader.h"
#include "test_root.h"

namespace {

namespace fs = std::filesystem;

// A printer font metrics file of one fixed-pitch font: the 117-byte header
// (file size at 2, pitch-and-family at 90, first and last character at 95
// and 96, average width at 86, face-name offset at 105), the extension table
// whose driver-information offset sits at 117 + 22, the face name, and the
// driver information whose selection command (offset at +8) serves PCL 5
// and PCL XL alike.
std::string Pfm(const std::string& face) {
  const std::string selection = "\x1B(s12v0B~XL~!0!" + face + "12!x";
  std::string b(117 + 30, '\0');
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i));
  };
  b[86] = 10;
  b[90] = 0x30;
  b[95] = 32;
  b[96] = 126;
  put32(105, uint32_t(b.size()));
  b += face;
  b += '\0';
  const size_t info = b.size();
  b.append(16, '\0');
  put32(117 + 22, uint32_t(info));
  put32(info + 8, uint32_t(b.size()));
  b += selection;
  b += '\0';
  put32(2, uint32_t(b.size()));
  return b;
}

TEST(FontInstallerHost, TheDeviceSheetsInstallerRewritesTheQueuesFontFile) {
  tovtest::TempRoot root;
  const std::string host = "ASAN_OPTIONS=detect_leaks=0 '" + std::string(TOV_OUTPUT_DIR) + "/tovhost' --root '" +
                           root.path() + "' ";
  auto run = [&](const std::string& command, const std::string& out = "/dev/null") {
    return tovtest::RunShell(host + command + " >'" + out + "' 2>&1");
  };
  const fs::path package = fs::path(root.path()) / "package";
  fs::create_directories(package);
  for (const auto& entry : fs::directory_iterator(TOV_PACKAGE_DIR))
    if (entry.is_regular_file()) fs::copy_file(entry.path(), package / entry.path().filename());
  std::ofstream(package / "tov.gpd", std::ios::app)
      << "\n" << tovtest::ReadFileBytes(tovtest::DataFile("font_installer/font_installer.gpd"));
  ASSERT_EQ(run("driver install --from '" + package.string() + "'"), 0);
  ASSERT_EQ(run("printer add Fonts --port FILE:"), 0);

  // The folder the person browses to, C:\fontsrc of the machine.
  const fs::path folder = fs::path(root.path()) / "drive_c" / "fontsrc";
  fs::create_directories(folder);
  std::ofstream(folder / "alpha.pfm", std::ios::binary) << Pfm("Alpha");
  std::ofstream(folder / "beta.pfm", std::ios::binary) << Pfm("Beta");

  // Browse (455) answered by the folder picker; both offered fonts (465)
  // added (449); Beta taken back from the installed list (466) with Remove
  // (459); OK on the installer, then on the sheet.
  const std::string script = root.path() + "/fonts.ui";
  std::ofstream(script) << "sheet caption~\"Fonts\" : page \"Device Settings\"; treeitem 1500 \"Font Installer\"; "
                           "click 1511; click IDOK\n"
                           "dialog caption~\"DIMM Font Installer\" : click 455; select 465 \"Alpha\"; click 449; "
                           "select 465 \"Beta\"; click 449; select 466 \"Beta\"; click 459; click IDOK\n"
                           "folder : file \"C:\\\\fontsrc\"\n";
  const std::string shown = root.path() + "/properties.txt";
  ASSERT_EQ(run("properties --dump Fonts --device --ui-script '" + script + "'", shown), 0)
      << tovtest::ReadFileBytes(shown);

  // The queue names its font file in the driver's "unifont" folder; the
  // host lists the printer data the sheet changed.
  const std::string listed = tovtest::ReadFileBytes(shown);
  const std::string key = "printer data ExternalFontFile = \"";
  const size_t at = listed.find(key);
  ASSERT_NE(at, std::string::npos) << listed;
  const std::string named = listed.substr(at + key.size(), listed.find_first_of("|\"", at + key.size()) - at - key.size());
  const size_t slash = named.find_last_of('\\');
  ASSERT_NE(slash, std::string::npos) << named;
  const std::string fileName = named.substr(slash + 1);
  ASSERT_EQ(fileName.substr(fileName.size() - 4), ".UFF") << named;
  fs::path file;
  for (const auto& entry : fs::recursive_directory_iterator(root.path()))
    if (entry.path().filename() == fileName) file = entry.path();
  ASSERT_FALSE(file.empty()) << named;
  EXPECT_EQ(file.parent_path().filename(), "unifont");
  const std::string written = tovtest::ReadFileBytes(file.string());

  // The same font through the converter, for the queue's PCL XL.
  const std::string expected = root.path() + "/expected.uff";
  ASSERT_EQ(tovtest::RunShell("'" + std::string(TOV_OUTPUT_DIR) + "/pfm2uff' --pdl pcl6 '" +
                              (folder / "alpha.pfm").string() + "' '" + expected + "' >/dev/null"),
            0);
  EXPECT_EQ(written, tovtest::ReadFileBytes(expected));
}

}  // namespace
