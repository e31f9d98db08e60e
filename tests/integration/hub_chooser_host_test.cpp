// The destination chooser alone through tovhost: a user's stored profiles
// imported as a registry file, the scripted person's pick, and the answer,
// address and history the command prints; its picture is a PNG whose
// product bitmap shows.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "test_root.h"

namespace hub_chooser_host_test {

namespace {

namespace fs = std::filesystem;

const char kSettings[] = "HKEY_CURRENT_USER\\Software\\Morvane-Tessaly\\JX Print Settings";

// A history value as a registry file holds it (the print path's XML, its
// quotes escaped).
std::string Entry(const std::string& name) {
  return "\"<?xml version=\\\"1.0\\\" encoding=\\\"UTF-8\\\"?> <print-path><device/>"
         "<discovery>00000000-0000-0000-0000-000000000000</discovery><attributes><attribute><name>DisplayString"
         "</name><value-string>" + name + "</value-string></attribute></attributes></print-path>\"";
}

// The RGB triples of a PNG file (empty when it cannot be read).
std::vector<unsigned char> Pixels(const std::string& file, unsigned* width, unsigned* height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  *width = image.width;
  *height = image.height;
  return pixels;
}

class HubChooserHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new tovtest::TempRoot;
    const std::string host = tovtest::HostCommand(root_->path());
    installed_ = tovtest::RunShell(host + "driver install --from '" + std::string(TOV_PACKAGE_DIR) +
                                   "' >/dev/null 2>&1") == 0 &&
                 tovtest::RunShell(host + "printer add Chooser --port FILE: >/dev/null 2>&1") == 0;
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(installed_) << "the package did not install";
    host_ = tovtest::HostCommand(root_->path());
  }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = root_->path() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  static inline tovtest::TempRoot* root_ = nullptr;
  static inline bool installed_ = false;
  std::string host_;
};

TEST_F(HubChooserHost, ChooseAloneCommitsThePickAndPicturesTheDialog) {
  const std::string fixture = Write(
      "profiles.reg", std::string("Windows Registry Editor Version 5.00\n\n[") + kSettings +
                          "]\n\"CurrentAddress\"=\"Alpha\"\n\n[" + kSettings +
                          "\\Default\\Target History]\n\"HistoryLimit\"=dword:0000000a\n"
                          "\"HistoryLength\"=dword:00000002\n\"Target0\"=" + Entry("Alpha") +
                          "\n\"TargetAge0\"=dword:00000000\n\"Target1\"=" + Entry("Bravo") +
                          "\n\"TargetAge1\"=dword:00000001\n\n");
  ASSERT_EQ(tovtest::RunShell(host_ + "reg import '" + fixture + "' >/dev/null 2>&1"), 0);
  const std::string script = Write(
      "choose.txt", "dialog module=tovhubres id=102 : treeitem 1065 \"Recently Used Printers/Bravo\"; click IDOK\n");
  const std::string pictures = root_->path() + "/pictures";
  const std::string dumps = root_->path() + "/dumps";
  fs::create_directories(pictures);
  fs::create_directories(dumps);
  const std::string out = root_->path() + "/choose-out.txt";
  ASSERT_EQ(tovtest::RunShell(host_ + "hub choose Chooser --ui-script '" + script + "' --ui-dump '" + dumps +
                              "' --ui-png '" + pictures + "' >'" + out + "' 2>&1"),
            0)
      << tovtest::ReadFileBytes(out);
  const std::string shown = tovtest::ReadFileBytes(out);
  EXPECT_NE(shown.find("result: 1\naddress: Bravo\nhistory (Default):\n  Bravo\n  Alpha\n"), std::string::npos)
      << shown;

  // The picture of the chooser when it first stood idle: a valid PNG that
  // shows the product bitmap's accent (a colour only that picture holds).
  std::string idle;
  for (const auto& entry : fs::directory_iterator(pictures))
    if (entry.path().filename().string().find("-idle.png") != std::string::npos) idle = entry.path().string();
  ASSERT_FALSE(idle.empty());
  EXPECT_EQ(tovtest::RunShell("pngcheck -q '" + idle + "' >/dev/null 2>&1"), 0);
  unsigned width = 0, height = 0;
  const std::vector<unsigned char> pixels = Pixels(idle, &width, &height);
  ASSERT_FALSE(pixels.empty());
  size_t accent = 0, magenta = 0;
  for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
    if (pixels[i] == 40 && pixels[i + 1] == 120 && pixels[i + 2] == 220) ++accent;
    if (pixels[i] == 255 && pixels[i + 1] == 0 && pixels[i + 2] == 255) ++magenta;
  }
  EXPECT_GT(accent, 0u) << width << "x" << height;
  EXPECT_EQ(magenta, 0u) << "the key colour is transparent";

  // A queue that does not exist is refused with a reason.
  EXPECT_NE(tovtest::RunShell(host_ + "hub choose Nowhere >'" + out + "' 2>&1"), 0);
  EXPECT_NE(tovtest::ReadFileBytes(out).find("no queue 'Nowhere'"), std::string::npos);
}

// A managed list the user named under the settings' MPL key is a search
// source of the chooser: its entry stands under the search root with the
// list's name, and picking it opens the list's dialog under that name (its
// groups come in from the search's thread, after the dialog stood idle).
TEST_F(HubChooserHost, UsersManagedListIsSearchedFromTheChooser) {
  const std::string lists = root_->path() + "/drive_c/Lists";
  fs::create_directories(lists);
  std::string list = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<jxmanagedprinting><Printers>\n";
  for (int i = 0; i < 6; ++i)
    list += "<Printer><GroupName>Wing " + std::to_string(i % 2) + "</GroupName><PrinterName>Desk " +
            std::to_string(i) + "</PrinterName><PrinterModel>JX Corrano 4600</PrinterModel><IPAddress>10.1.0." +
            std::to_string(i + 1) + "</IPAddress></Printer>\n";
  list += "</Printers></jxmanagedprinting>\n";
  std::ofstream(lists + "/desks.xml", std::ios::binary) << list;
  const std::string fixture = Write("mpl.reg", std::string("Windows Registry Editor Version 5.00\n\n[") + kSettings +
                                                   "\\MPL]\n\"Desk list\"=\"C:\\\\Lists\\\\desks.xml\"\n\n");
  ASSERT_EQ(tovtest::RunShell(host_ + "reg import '" + fixture + "' >/dev/null 2>&1"), 0);
  const std::string script = Write("mpl.txt",
                                   "dialog module=tovhubres id=102 : treeitem 1065 \"Search for Printers/Desk list\"; "
                                   "click IDCANCEL\ndialog module=tovhubres id=107 : click IDCANCEL\n");
  const std::string dumps = root_->path() + "/mpl-dumps";
  fs::create_directories(dumps);
  const std::string out = root_->path() + "/mpl-out.txt";
  ASSERT_EQ(tovtest::RunShell(host_ + "hub choose Chooser --ui-script '" + script + "' --ui-dump '" + dumps + "' >'" +
                              out + "' 2>&1"),
            0)
      << tovtest::ReadFileBytes(out);
  std::string chooser, found;
  for (const auto& entry : fs::directory_iterator(dumps)) {
    const std::string name = entry.path().filename().string();
    if (name.find("-102-first.txt") != std::string::npos) chooser = tovtest::ReadFileBytes(entry.path().string());
    if (name.find("-107-first.txt") != std::string::npos) found = tovtest::ReadFileBytes(entry.path().string());
  }
  EXPECT_NE(chooser.find(">\"Desk list\""), std::string::npos) << chooser;
  ASSERT_FALSE(found.empty()) << "the list's dialog did not open";
  EXPECT_NE(found.find("Static id=1019 \"Desk list\""), std::string::npos) << found;
}

// A user's list that holds one printer is no search: picking its entry puts
// that printer under it at once, without the list's dialog; a list of more
// printers opens the dialog (the case above).
TEST_F(HubChooserHost, AUsersListOfOnePrinterGivesItsPrinterAtOnce) {
  const std::string lists = root_->path() + "/drive_c/Lists";
  fs::create_directories(lists);
  std::ofstream(lists + "/lone.xml", std::ios::binary)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<jxmanagedprinting><Printers>\n<Printer><GroupName>Annex"
         "</GroupName><PrinterName>Annex desk</PrinterName><PrinterModel>JX Corrano 4600</PrinterModel>"
         "<IPAddress>10.1.1.9</IPAddress></Printer>\n</Printers></jxmanagedprinting>\n";
  const std::string fixture = Write("lone.reg", std::string("Windows Registry Editor Version 5.00\n\n[") + kSettings +
                                                    "\\MPL]\n\"Lone list\"=\"C:\\\\Lists\\\\lone.xml\"\n\n");
  ASSERT_EQ(tovtest::RunShell(host_ + "reg import '" + fixture + "' >/dev/null 2>&1"), 0);
  const std::string script = Write("lone.txt",
                                   "dialog module=tovhubres id=102 : treeitem 1065 \"Search for Printers/Lone list\"; "
                                   "dump; click IDCANCEL\ndialog module=tovhubres id=107 : click IDCANCEL\n");
  const std::string dumps = root_->path() + "/lone-dumps";
  fs::create_directories(dumps);
  const std::string out = root_->path() + "/lone-out.txt";
  ASSERT_EQ(tovtest::RunShell(host_ + "hub choose Chooser --ui-script '" + script + "' --ui-dump '" + dumps + "' >'" +
                              out + "' 2>&1"),
            0)
      << tovtest::ReadFileBytes(out);
  std::string picked;
  bool listDialog = false;
  for (const auto& entry : fs::directory_iterator(dumps)) {
    const std::string name = entry.path().filename().string();
    if (name.find("-102-step") != std::string::npos) picked = tovtest::ReadFileBytes(entry.path().string());
    if (name.find("-107-") != std::string::npos) listDialog = true;
  }
  EXPECT_FALSE(listDialog);
  EXPECT_NE(picked.find(">\"Lone list\"+,>>\"Annex desk\"*"), std::string::npos) << picked;
}

}  // namespace

}  // namespace hub_chooser_host_test
