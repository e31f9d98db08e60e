// A person works the Color page of a queue's printing preferences through
// tovhost: prints in grayscale and sends the test page with the DEVMODE the
// sheet gave (the device sees a grayscale job), or opens the page's two
// dialogs, moves their settings and says OK (the settings block carries them).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "test_root.h"

namespace {

class ColorPageHost : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = tovtest::HostCommand(root_.path());
  }
  // Installs `package`, adds the colour queue "Demo" on the file port.
  void AddQueue(const std::string& package) {
    ASSERT_EQ(tovtest::RunShell(host_ + "driver install --from '" + package + "' >/dev/null 2>&1"), 0);
    ASSERT_EQ(tovtest::RunShell(host_ + "printer add Demo --port FILE: >/dev/null 2>&1"), 0);
    // The device reported colour printing.
    ASSERT_EQ(tovtest::RunShell(host_ + "printer data set Demo PrinterDriverData QuesIsColorDevice dword 1 >/dev/null"), 0);
  }
  // Runs the preferences with a script; the DEVMODE the sheet gave is kept.
  std::string Properties(const std::string& rules, const std::string& devmode, const std::string& more = "") {
    const std::string script = root_.path() + "/color.ui";
    const std::string out = root_.path() + "/properties.txt";
    std::ofstream(script) << rules;
    EXPECT_EQ(tovtest::RunShell(host_ + "properties --dump Demo --ui-script '" + script + "' --devmode-out '" + devmode +
                                "' " + more + " >'" + out + "' 2>&1"),
              0);
    return tovtest::ReadFileBytes(out);
  }
  // Prints the test page with the DEVMODE (none: the queue's own); the job
  // the port received.
  std::string PrintTestPage(const std::string& devmode) {
    const std::filesystem::path port = root_.path() + "/ports/FILE_";
    if (std::filesystem::exists(port))
      for (const auto& entry : std::filesystem::directory_iterator(port)) std::filesystem::remove(entry.path());
    const std::string with = devmode.empty() ? "" : " --devmode '" + devmode + "'";
    EXPECT_EQ(tovtest::RunShell(host_ + "print Demo --test-page" + with + " >/dev/null 2>&1"), 0);
    return tovtest::PortJob(root_.path(), "FILE_");
  }

  tovtest::TempRoot root_;
  std::string host_;
};

// The page stream's colour-space values (eGray, eRGB).
constexpr int64_t kGraySpace = 1, kRgbSpace = 2;

// The job header's colour lines and, for each page, the colour space of
// its raster: the last one the page sets, since the page's raster follows
// the pictures the plug-in sent itself (those of a job that spools RAW keep
// their own colours).
struct JobColor {
  bool planesOne = false, blackOnly = false;
  std::vector<int64_t> spaces;
};
JobColor ReadJobColor(const std::string& job) {
  JobColor seen;
  std::string error;
  const auto parts = tovtest::SplitJob(job, &error);
  EXPECT_TRUE(parts) << error;
  if (!parts) return seen;
  for (const std::string& line : tovtest::PjlLines(parts->header)) {
    seen.planesOne = seen.planesOne || line == "@PJL SET PLANESINUSE=1";
    seen.blackOnly = seen.blackOnly || line == "@PJL SET GRAYSCALE=BLACKONLY";
  }
  const auto stream = tovtest::ParseJobPclxl(job, &error);
  EXPECT_TRUE(stream) << error;
  if (!stream) return seen;
  int64_t last = -1;
  for (const pclxltest::Operator& op : stream->operators) {
    if (op.id == 0x43) last = -1;  // BeginPage
    if (op.id == 0x44) seen.spaces.push_back(last);  // EndPage
    if (op.id != 0x6A) continue;                        // SetColorSpace
    const pclxltest::Attribute* space = op.Find(0x03);  // ColorSpace
    if (space && !space->value.ints.empty()) last = space->value.ints[0];
  }
  return seen;
}

TEST_F(ColorPageHost, GrayscaleChosenOnTheColorPageReachesTheDevice) {
  AddQueue(tovtest::WritePlainPackage(root_.path() + "/package"));
  const std::string gray = root_.path() + "/gray.dm";
  const std::string shown = Properties("sheet caption~\"Demo\" : page \"Color\"; check 422 1; click IDOK\n", gray);
  EXPECT_NE(shown.find("result ok"), std::string::npos) << shown;
  EXPECT_NE(shown.find(" color 1 "), std::string::npos) << shown;  // dmColor: monochrome
  // The driver's own colour mode agrees with the public field.
  EXPECT_NE(shown.find("\n  option ColorMode=Mono\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\nPrintInGrayscale @184 = 1\n"), std::string::npos) << shown;

  const JobColor job = ReadJobColor(PrintTestPage(gray));
  EXPECT_TRUE(job.planesOne);
  EXPECT_TRUE(job.blackOnly);
  // The pages themselves are grey, not only the job header.
  ASSERT_FALSE(job.spaces.empty());  // the pages are there
  for (int64_t space : job.spaces) EXPECT_EQ(space, kGraySpace);
}

TEST_F(ColorPageHost, TheQueuesOwnSettingsPrintInColour) {
  AddQueue(TOV_PACKAGE_DIR);
  const JobColor job = ReadJobColor(PrintTestPage(""));
  EXPECT_FALSE(job.planesOne);
  EXPECT_FALSE(job.blackOnly);
  ASSERT_FALSE(job.spaces.empty());
  for (int64_t space : job.spaces) EXPECT_EQ(space, kRgbSpace);
}

// The person's first job: the shipped package, the colour office model on the
// file port, the test page. Nothing answers behind the port, so the hub binds
// the queue without learning anything of the device, and the model's colour
// stands for it: sheets and job agree, and the pages are colour.
TEST_F(ColorPageHost, TheShippedColourModelOnAFilePortPrintsInColour) {
  const std::string package = TOV_PACKAGE_DIR;
  ASSERT_EQ(tovtest::RunShell(host_ + "driver install --from '" + package + "' >/dev/null 2>&1"), 0);
  ASSERT_EQ(tovtest::RunShell(host_ + "printer add Demo --driver 'TOV Office 4600 Color' --port FILE: >/dev/null 2>&1"),
            0);
  const std::string out = root_.path() + "/data.txt";
  auto data = [&](const std::string& value) {
    tovtest::RunShell(host_ + "printer data get Demo PrinterDriverData " + value + " >'" + out + "' 2>&1");
    return tovtest::ReadFileBytes(out);
  };
  EXPECT_EQ(data("QuessaPrinter"), "dword:1\n");  // the hub's queue
  EXPECT_EQ(data("StaticMode"), "dword:1\n");     // and bound
  EXPECT_EQ(data("InstallationComplete"), "dword:0\n");
  EXPECT_EQ(data("QuesIsColorDevice"), "printer data get: no value QuesIsColorDevice under PrinterDriverData of Demo\n");  // no device told anything

  EXPECT_EQ(tovtest::RunShell(host_ + "ui query Demo color-device >'" + out + "' 2>&1"), 0);
  EXPECT_EQ(tovtest::ReadFileBytes(out), "color\n");
  const JobColor job = ReadJobColor(PrintTestPage(""));
  EXPECT_FALSE(job.planesOne);
  EXPECT_FALSE(job.blackOnly);
  ASSERT_FALSE(job.spaces.empty());
  for (int64_t space : job.spaces) EXPECT_EQ(space, kRgbSpace);
}

// Opening the Color page of a fresh queue and leaving it as it was is no
// change: the sheet offers no Apply after the page's change test has run (a
// grayscale box turned on and off again), and the settings the sheet gives
// keep the Huelight state the queue had (undecided) rather than a state the
// page made up while opening.
TEST_F(ColorPageHost, OpeningTheColorPageChangesNothing) {
  const std::string package = TOV_PACKAGE_DIR;
  ASSERT_EQ(tovtest::RunShell(host_ + "driver install --from '" + package + "' >/dev/null 2>&1"), 0);
  ASSERT_EQ(tovtest::RunShell(host_ + "printer add Demo --driver 'TOV Office 4600 Color' --port FILE: >/dev/null 2>&1"),
            0);
  const std::string untouched = Properties("sheet caption~\"Demo\" : click IDOK\n", root_.path() + "/untouched.dm");
  ASSERT_NE(untouched.find("\nJXHuelight @240 = -2\n"), std::string::npos) << untouched;

  const std::string dumps = root_.path() + "/dump";
  const std::string shown =
      Properties("sheet caption~\"Demo\" : page \"Color\"; check 422 1; check 422 0; dump; page \"Finishing\"; dump; "
                 "click IDOK\n",
                 root_.path() + "/opened.dm", "--ui-dump '" + dumps + "'");
  EXPECT_NE(shown.find("result ok"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\nJXHuelight @240 = -2\n"), std::string::npos) << shown;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dumps))
    if (entry.path().filename().string().find("-step") != std::string::npos) files.push_back(entry.path());
  ASSERT_EQ(files.size(), 2u);
  for (const auto& file : files) {
    const std::string tree = tovtest::ReadFileBytes(file.string());
    const size_t at = tree.find("Button id=12321 ");
    ASSERT_NE(at, std::string::npos) << file;
    const std::string apply = tree.substr(at, tree.find('\n', at) - at);
    EXPECT_NE(apply.find(" disabled"), std::string::npos) << file.filename() << ": " << apply;
  }
}

// The family's package with the advanced colour rows and the Tintora
// features added to its default model.
std::string ColorPackage(const std::string& root) {
  const std::filesystem::path package = std::filesystem::path(root) / "package";
  std::filesystem::copy(TOV_PACKAGE_DIR, package, std::filesystem::copy_options::recursive);
  std::ofstream(package / "tov.gpd", std::ios::app)
      << "*Feature: JXAdvancedColorSetting\n{\n    *DefaultOption: Brightness\n"
         "    *Option: Brightness { *Name: \"Brightness\" }\n    *Option: Saturation { *Name: \"Saturation\" }\n"
         "    *Option: ColorTone { *Name: \"ColorTone\" }\n}\n"
         "*Feature: JXTintora\n{\n    *DefaultOption: Automatic\n    *Option: Automatic { *Name: \"Automatic\" }\n"
         "    *Option: Manual { *Name: \"Manual\" }\n}\n";
  return package.string();
}

TEST_F(ColorPageHost, TheColorPagesDialogsOpenFromTheirButtons) {
  AddQueue(ColorPackage(root_.path()));
  const std::string devmode = root_.path() + "/advanced.dm";
  const std::string journal = root_.path() + "/journal.txt";
  const std::string shown = Properties(
      "sheet caption~\"Demo\" : page \"Color\"; click 741; click 136; click IDOK\n"
      "dialog id=120 : scroll 745 -20; scroll 749 30; click IDOK\n"
      "sheet caption=\"Color Settings\" : click IDOK\n",
      devmode, "--ui-journal '" + journal + "'");
  EXPECT_NE(shown.find("result ok"), std::string::npos) << shown;
  // Brightness and saturation as dragged; tone and the inks untouched.
  EXPECT_NE(shown.find("\nColorValues212 @212 = [0xFFFFFFEC, 30, 0, 0, 0, 0, 0]\n"), std::string::npos) << shown;
  const std::string ui = tovtest::ReadFileBytes(journal);
  EXPECT_NE(ui.find("dialog module=tovui.dll id=120 caption=\"More Color Options\""), std::string::npos) << ui;
  EXPECT_NE(ui.find("answer=1 by=script"), std::string::npos) << ui;
  EXPECT_NE(ui.find("sheet caption=\"Color Settings\""), std::string::npos) << ui;
}

// Ink settings moved in their dialog are a change of the page: the sheet's
// Apply button turns on, and the DEVMODE the sheet gives carries them.
TEST_F(ColorPageHost, InkSettingsChangedInTheirDialogEnableApply) {
  const std::filesystem::path package = std::filesystem::path(root_.path()) / "package";
  std::filesystem::copy(TOV_PACKAGE_DIR, package, std::filesystem::copy_options::recursive);
  std::ofstream(package / "tov.gpd", std::ios::app)
      << "*Feature: DryTime\n{\n    *Name: \"Dry Time\"\n    *DefaultOption: DT0\n"
         "    *Option: DT0 { *Name: \"None\" }\n    *Option: DT1 { *Name: \"Short\" }\n"
         "    *Option: DT2 { *Name: \"Long\" }\n}\n"
         "*Feature: Saturation\n{\n    *Name: \"Saturation\"\n    *DefaultOption: S2\n"
         "    *Option: S0 { *Name: \"Lowest\" }\n    *Option: S1 { *Name: \"Low\" }\n"
         "    *Option: S2 { *Name: \"Normal\" }\n    *Option: S3 { *Name: \"High\" }\n}\n";
  AddQueue(package.string());
  const std::string devmode = root_.path() + "/ink.dm", dumps = root_.path() + "/dump",
                    pictures = root_.path() + "/png";
  const std::string shown = Properties(
      "sheet caption~\"Demo\" : page \"Color\"; dump; click 1057; dump; click IDOK\n"
      "dialog id=1074 : scroll 1055 2; dump; click IDOK\n",
      devmode, "--ui-dump '" + dumps + "' --ui-png '" + pictures + "'");
  EXPECT_NE(shown.find("result ok"), std::string::npos) << shown;
  EXPECT_NE(shown.find("DryTime=DT2"), std::string::npos) << shown;
  // The sheet's dumps in order: before the dialog, after it.
  std::vector<std::string> sheets;
  std::string dialog;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dumps)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::string names;
  for (const auto& file : files) {
    const std::string name = file.filename().string();
    names += name + " ";
    if (name.find("-step") == std::string::npos) continue;
    const std::string text = tovtest::ReadFileBytes(file.string());
    if (name.find("-dialog-1074-") != std::string::npos)
      dialog = text;
    else if (name.find("-sheet-") != std::string::npos)
      sheets.push_back(text);
  }
  ASSERT_EQ(sheets.size(), 2u) << names;
  auto applyLine = [](const std::string& tree) {
    const size_t at = tree.find("Button id=12321 ");
    return at == std::string::npos ? std::string("(none)") : tree.substr(at, tree.find('\n', at) - at);
  };
  EXPECT_NE(applyLine(sheets[0]).find(" disabled"), std::string::npos) << applyLine(sheets[0]);
  EXPECT_EQ(applyLine(sheets[1]).find(" disabled"), std::string::npos) << applyLine(sheets[1]);
  // The dialog shows each option's name under its stop.
  for (const char* name : {"\"None\"", "\"Short\"", "\"Long\"", "\"Lowest\"", "\"High\""})
    EXPECT_NE(dialog.find(name), std::string::npos) << name << "\n" << dialog;
}

}  // namespace
