// The small option dialogs of the printing preferences as a person reaches
// them through tovhost on the family's own models: each opens from its
// page's button, its pictures are drawn (read back from the --ui-png
// picture), and OK brings its choices into the DEVMODE the sheet gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "png_reader.h"
#include "test_root.h"

namespace {

namespace fs = std::filesystem;

class OptionDialogsHost : public ::testing::Test {
 protected:
  void SetUp() override { host_ = tovtest::HostCommand(root_.path()); }
  // The package's model `driver` as queue "Demo", on the file port unless
  // `port` names another port (with its print processor).
  void AddQueue(const std::string& driver, const std::string& port = "--port FILE:",
                const std::string& package = TOV_PACKAGE_DIR) {
    ASSERT_EQ(tovtest::RunShell(host_ + "driver install --from '" + package + "' >/dev/null 2>&1"), 0);
    ASSERT_EQ(tovtest::RunShell(host_ + "printer add Demo --driver '" + driver + "' " + port + " >/dev/null 2>&1"), 0);
  }
  void Data(const std::string& key, const std::string& value, const std::string& type, const std::string& text) {
    ASSERT_EQ(tovtest::RunShell(host_ + "printer data set Demo '" + key + "' " + value + " " + type + " '" + text +
                                "' >/dev/null 2>&1"),
              0);
  }
  // Runs the preferences with `rules`; what tovhost printed.
  std::string Properties(const std::string& rules) {
    const std::string script = root_.path() + "/dialog.ui", out = root_.path() + "/properties.txt";
    std::ofstream(script) << rules;
    EXPECT_EQ(tovtest::RunShell(host_ + "properties --dump Demo --ui-script '" + script + "' --devmode-out '" + root_.path() +
                                "/out.dm' --ui-dump '" + Dumps() + "' --ui-png '" + Pictures() + "' --ui-journal '" +
                                root_.path() + "/journal.txt' >'" + out + "' 2>&1"),
              0);
    return tovtest::ReadFileBytes(out);
  }
  std::string Dumps() const { return root_.path() + "/dump"; }
  std::string Pictures() const { return root_.path() + "/png"; }
  // The first file of `folder` whose name holds `part`; empty when none.
  static std::string FileWith(const std::string& folder, const std::string& part) {
    std::vector<fs::path> files;
    if (fs::exists(folder))
      for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files)
      if (file.filename().string().find(part) != std::string::npos) return file.string();
    return {};
  }

  tovtest::TempRoot root_;
  std::string host_;
};

// A control's place in its dialog's picture: the dump's screen rectangle
// made relative to the dialog, below the picture's 20-pixel caption band.
RECT PlaceInPicture(const std::string& dump, int id) {
  const RECT dialog = tovtest::DumpLineRect(dump.substr(0, dump.find('\n')));
  const size_t at = dump.find(" id=" + std::to_string(id) + " ");
  if (at == std::string::npos) return RECT{};
  const RECT r = tovtest::DumpLineRect(dump.substr(at, dump.find('\n', at) - at));
  return RECT{r.left - dialog.left, r.top + 20 - dialog.top, r.right - dialog.left, r.bottom + 20 - dialog.top};
}

// How many pixels of `colour` the picture has inside `area`.
int CountColour(const tovtest::Png& picture, const RECT& area, COLORREF colour) {
  int n = 0;
  for (int y = std::max(0, int(area.top)); y < std::min(picture.height, int(area.bottom)); ++y)
    for (int x = std::max(0, int(area.left)); x < std::min(picture.width, int(area.right)); ++x)
      if (picture.At(x, y) == colour) ++n;
  return n;
}

constexpr COLORREF kPrintedSide = RGB(30, 90, 200), kTray = RGB(200, 200, 200), kOutline = RGB(0, 0, 0);

// The 7200 MFP with its fold units: a device of the print-contract class
// offers the folding adjustments once a fold is chosen on the Output page.
// The dialog shows the sheet and the stack, and OK sets fold inward.
TEST_F(OptionDialogsHost, TheFoldAdjustmentsOfThe7200OpenFromTheOutputPageWithTheirPictures) {
  AddQueue("TOV Office 7200 MFP");
  Data("PrinterDriverData\\BidiCache", "PRINT_CONTRACT_VERSION_MAJOR", "dword", "1");
  Data("PrinterDriverData\\BidiCache", "PRINT_CONTRACT_VERSION_MINOR", "dword", "0");
  const std::string shown = Properties(
      "sheet caption~\"Demo\" : page \"Output\"; select 521 \"V-fold inward\"; click 676; click IDOK\n"
      "dialog id=1067 : click 1028; dump; click IDOK\n");
  EXPECT_NE(shown.find("result ok"), std::string::npos) << shown;
  EXPECT_NE(shown.find("FoldInward=TRUE"), std::string::npos) << shown;
  const std::string dump = tovtest::ReadFileBytes(FileWith(Dumps(), "-dialog-1067-step"));
  ASSERT_FALSE(dump.empty());
  tovtest::Png picture;
  ASSERT_TRUE(tovtest::ReadPng(FileWith(Pictures(), "Folding_Adjustments-step"), &picture));
  const RECT sheet = PlaceInPicture(dump, 675), stack = PlaceInPicture(dump, 676);
  ASSERT_GT(sheet.right - sheet.left, 100);
  // The sheet: its outline and its printed side; the stack: its tray.
  EXPECT_GT(CountColour(picture, sheet, kOutline), 100);
  EXPECT_GT(CountColour(picture, sheet, kPrintedSide), 50);
  EXPECT_GT(CountColour(picture, stack, kTray), 500);
  EXPECT_GT(CountColour(picture, stack, kOutline), 100);
}

constexpr COLORREF kSkin = RGB(236, 196, 160), kHair = RGB(120, 80, 50), kGrass = RGB(60, 140, 60),
                   kFlatGround = RGB(150, 150, 150);

// The 4600 colour model with its photo features: the Paper/Quality page's
// imaging button opens their dialog, each feature with its pictures (the
// face of red-eye removal and smart focus, the scenes of the sliders), and
// OK with red-eye removal on and contrast off Automatic (its first level) sets both.
TEST_F(OptionDialogsHost, TheImagingOptionsOfThe4600OpenFromThePaperQualityPageWithTheirPictures) {
  // The dialog belongs to jobs spooled through the package's own processor,
  // which a file port bypasses.
  AddQueue("TOV Office 4600 Color", "--port LPT1: --print-processor tovproc");
  const std::string shown = Properties(
      "sheet caption~\"Demo\" : page \"Paper/Quality\"; click 563; click IDOK\n"
      "dialog id=202 : click 605; click 609; dump; click IDOK\n");
  EXPECT_NE(shown.find("result ok"), std::string::npos) << shown;
  EXPECT_NE(shown.find("JXRedEyeReduction=On"), std::string::npos) << shown;
  EXPECT_NE(shown.find("JXContrast=On"), std::string::npos) << shown;
  const std::string dump = tovtest::ReadFileBytes(FileWith(Dumps(), "-dialog-202-step"));
  ASSERT_FALSE(dump.empty());
  tovtest::Png picture;
  ASSERT_TRUE(tovtest::ReadPng(FileWith(Pictures(), "Imaging"), &picture));
  // The face beside the red-eye switch and the one beside smart focus.
  for (int id : {571, 594}) {
    const RECT face = PlaceInPicture(dump, id);
    ASSERT_GT(face.right - face.left, 20) << id;
    EXPECT_GT(CountColour(picture, face, kSkin), 100) << id;
    EXPECT_GT(CountColour(picture, face, kHair), 20) << id;
  }
  // The sliders' scenes: contrast on its lowest level flattens the scene's
  // grass to grey; digital flash, sharpness and smoothing are automatic.
  const RECT contrast = PlaceInPicture(dump, 576);
  EXPECT_GT(CountColour(picture, contrast, kFlatGround), 1000);
  EXPECT_EQ(CountColour(picture, contrast, kGrass), 0);
  for (int id : {587, 599, 603}) {
    const RECT scene = PlaceInPicture(dump, id);
    ASSERT_GT(scene.right - scene.left, 20) << id;
    EXPECT_GT(CountColour(picture, scene, kGrass), 1000) << id;
  }
}

// The 7200 MFP prints a separator page ahead of each job: the Finishing
// page's button opens its dialog when the queue spools through the
// package's own processor, names its details, and OK stores the page with
// the details chosen.
TEST_F(OptionDialogsHost, TheSeparatorPageOfThe7200OpensFromTheFinishingPage) {
  AddQueue("TOV Office 7200 MFP", "--port LPT1: --print-processor tovproc");
  const std::string shown = Properties(
      "sheet caption~\"Demo\" : page \"Finishing\"; click 677; click IDOK\n"
      "dialog id=1082 : select 561 \"Separator Page\"; click 677; click 822; dump; click IDOK\n");
  EXPECT_NE(shown.find("result ok"), std::string::npos) << shown;
  const std::string dump = tovtest::ReadFileBytes(FileWith(Dumps(), "-dialog-1082-step"));
  ASSERT_FALSE(dump.empty()) << shown;
  EXPECT_NE(dump.find("\"Separator Page Details\""), std::string::npos) << dump;
  // The details are named as such, not by the string module's other texts.
  for (const char* detail : {"id=677 \"User name\"", "id=820 \"File name\"", "id=821 \"Application name\"",
                             "id=822 \"Date and time\""})
    EXPECT_NE(dump.find(detail), std::string::npos) << detail << "\n" << dump;
  EXPECT_NE(shown.find("SeparatorPageDetails @5844 = 1\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("SeparatorPageFlags @5848 = 9\n"), std::string::npos) << shown;
  EXPECT_FALSE(FileWith(Pictures(), "Separator_Page_Details-step").empty());
}

// The 4600 prints posters through the package's own processor: with a
// 2 x 2 poster chosen on the Finishing page its tile selection opens, and
// OK after removing the top-left tile keeps the other three.
TEST_F(OptionDialogsHost, TheTileSelectionOfThe4600OpensFromTheFinishingPageForAPoster) {
  AddQueue("TOV Office 4600 Color", "--port LPT1: --print-processor tovproc");
  const std::string shown = Properties(
      "sheet caption~\"Demo\" : page \"Finishing\"; select 390 \"Poster 2 x 2\"; click 519; click IDOK\n"
      "dialog id=195 : click 2430; dump; click IDOK\n");
  EXPECT_NE(shown.find("result ok"), std::string::npos) << shown;
  EXPECT_NE(shown.find("JXPosterPrinting=TRUE"), std::string::npos) << shown;
  const std::string dump = tovtest::ReadFileBytes(FileWith(Dumps(), "-dialog-195-step"));
  ASSERT_FALSE(dump.empty()) << shown;
  // The 2 x 2 grid's four tiles and the count of those that print.
  for (int id = 2430; id < 2434; ++id) EXPECT_NE(dump.find(" id=" + std::to_string(id) + " "), std::string::npos) << id;
  EXPECT_NE(dump.find("\"Number of tiles selected: 3\""), std::string::npos) << dump;
  EXPECT_FALSE(FileWith(Pictures(), "Tiling_Selection-step").empty());
  EXPECT_NE(shown.find("@8600 = [0, 1, 1, 1, 1,"), std::string::npos) << shown;
}

// The 7200 shifts the image on the page: with image shift on, the Output
// page's settings button opens the shift dialog, which pictures the page
// and, for the front side shifted, its arrow; a distance past the limit is
// stored as the limit.
TEST_F(OptionDialogsHost, TheImageShiftSettingsOfThe7200OpenFromTheOutputPageWithTheirPicture) {
  AddQueue("TOV Office 7200 MFP");
  const std::string shown = Properties(
      "sheet caption~\"Demo\" : page \"Output\"; click 544; click 675; click IDOK\n"
      "dialog id=915 : click 985; type 975 \"5\"; dump; click IDOK\n");
  EXPECT_NE(shown.find("result ok"), std::string::npos) << shown;
  EXPECT_NE(shown.find("JXImageShift=On"), std::string::npos) << shown;
  const std::string dump = tovtest::ReadFileBytes(FileWith(Dumps(), "-dialog-915-step"));
  ASSERT_FALSE(dump.empty()) << shown;
  tovtest::Png picture;
  ASSERT_TRUE(tovtest::ReadPng(FileWith(Pictures(), "Image_Shift-step"), &picture));
  // The one-sided page and the front side's arrow to the right.
  const RECT area = PlaceInPicture(dump, 987);
  ASSERT_GT(area.right - area.left, 100);
  EXPECT_GT(CountColour(picture, area, RGB(255, 255, 255)), 5000);
  EXPECT_GT(CountColour(picture, area, kOutline), 200);
  EXPECT_GT(CountColour(picture, area, kPrintedSide), 30);
  // The front side on, shifted by the most the dialog allows.
  EXPECT_NE(shown.find("@10928 = [1, 0, 0, 0, 0, 250, 0, 0, 0]"), std::string::npos) << shown;
}

// No model of the family sets its dry time on a slider; a device whose
// description offers it: the Advanced tree's dry-time item switched to
// manual opens the slider; a value other than the default keeps the item on
// manual, the default sends it back to automatic.
TEST_F(OptionDialogsHost, ADryTimeChosenOnTheTreeSliderKeepsItsItemOnManualUnlessItIsTheDefault) {
  const fs::path package = fs::path(root_.path()) / "package";
  fs::copy(TOV_PACKAGE_DIR, package, fs::copy_options::recursive);
  std::ofstream(package / "tov.gpd", std::ios::app) << "*Feature: JXDryTimeOption\n{\n"
                                                      "    *Name: \"Dry Time Setting\"\n"
                                                      "    *DefaultOption: Auto\n"
                                                      "    *Option: Auto { *Name: \"Automatic\" }\n"
                                                      "    *Option: Manual { *Name: \"Manual\" }\n}\n"
                                                      "*Feature: JXDryTime\n{\n"
                                                      "    *Name: \"Dry Time\"\n"
                                                      "    *DefaultOption: D3\n"
                                                      "    *Option: D1 { *Name: \"Shortest\" }\n"
                                                      "    *Option: D2 { *Name: \"Short\" }\n"
                                                      "    *Option: D3 { *Name: \"Medium\" }\n"
                                                      "    *Option: D4 { *Name: \"Long\" }\n"
                                                      "    *Option: D5 { *Name: \"Longest\" }\n}\n";
  AddQueue("TOV PCL XL Class Driver", "--port FILE:", package.string());
  // The default value itself sends the item back to automatic.
  struct Case {
    int stop;
    const char* value;
    const char* item;
  } cases[] = {{4, "D4", "Manual"}, {3, "D3", "Auto"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string shown = Properties(
        "sheet caption~\"Demo\" : page \"Advanced\"; option \"Dry Time Setting\" 1; extended \"Dry Time Setting\"; "
        "click IDOK\n"
        "dialog id=418 : scroll 731 " +
        std::to_string(c.stop) + "; dump; click IDOK\n");
    EXPECT_NE(shown.find("result ok"), std::string::npos) << shown;
    EXPECT_NE(shown.find(std::string("option JXDryTime=") + c.value + "\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find(std::string("option JXDryTimeOption=") + c.item + "\n"), std::string::npos) << shown;
  }
  EXPECT_FALSE(FileWith(Pictures(), "Dry_Time-step").empty());
}

}  // namespace
