// A person opens the printing preferences of a queue whose model shows the
// Printing Shortcuts page, picks a shortcut, changes one of its rows, says
// OK, and reads the DEVMODE the sheet gave; on a model of the simplified form
// the person also saves the settings as a shortcut of his own and finds it
// listed below the shortcut it came from when the sheet opens again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "job_reader.h"
#include "test_root.h"

namespace {

namespace fs = std::filesystem;

class ShortcutsHost : public ::testing::Test {
 protected:
  // The package with the fixture's description-file features added and the
  // fixture's helper XML beside it, installed, and a queue on a file port.
  void Install(const std::string& features, const std::string& helperXml) {
    host_ = "ASAN_OPTIONS=detect_leaks=0 '" + std::string(TOV_OUTPUT_DIR) + "/tovhost' --root '" + root_.path() +
            "' ";
    const fs::path package = fs::path(root_.path()) / "package";
    fs::create_directories(package);
    for (const auto& entry : fs::directory_iterator(TOV_PACKAGE_DIR))
      if (entry.is_regular_file()) fs::copy_file(entry.path(), package / entry.path().filename());
    std::ofstream(package / "tov.gpd", std::ios::app)
        << "\n" << tovtest::ReadFileBytes(tovtest::DataFile("shortcuts/" + features));
    fs::copy_file(tovtest::DataFile("shortcuts/" + helperXml), package / helperXml);
    ASSERT_EQ(tovtest::RunShell(host_ + "driver install --from '" + package.string() + "' >/dev/null 2>&1"), 0);
    ASSERT_EQ(tovtest::RunShell(host_ + "printer add Demo --port FILE: >/dev/null 2>&1"), 0);
  }
  // `properties` with the script and extra options; what it printed.
  std::string Properties(const std::string& script, const std::string& options) {
    const std::string file = root_.path() + "/sheet" + std::to_string(++runs_) + ".ui";
    std::ofstream(file) << script;
    const std::string out = root_.path() + "/properties" + std::to_string(runs_) + ".txt";
    EXPECT_EQ(tovtest::RunShell(host_ + "properties --dump Demo --ui-script '" + file + "' " + options + " >'" + out +
                                "' 2>&1"),
              0)
        << tovtest::ReadFileBytes(out);
    return tovtest::ReadFileBytes(out);
  }
  std::string DevmodeDump(const std::string& devmode) {
    const std::string out = root_.path() + "/dump" + std::to_string(++runs_) + ".txt";
    EXPECT_EQ(tovtest::RunShell(host_ + "devmode dump '" + devmode + "' >'" + out + "' 2>&1"), 0);
    return tovtest::ReadFileBytes(out);
  }
  // Every picture of the folder passes pngcheck; how many there were.
  int CheckPictures(const std::string& folder) {
    int pictures = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (entry.path().extension() != ".png") continue;
      ++pictures;
      EXPECT_EQ(tovtest::RunShell("pngcheck -q '" + entry.path().string() + "' >/dev/null 2>&1"), 0)
          << entry.path();
    }
    return pictures;
  }

  // The line of a window in a picture of the sheet's windows (the file name
  // ends in `when`).
  static std::string Window(const std::string& folder, int id, const std::string& when) {
    std::string found;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.find("sheet") == std::string::npos || name.find(when) == std::string::npos) continue;
      const std::string text = tovtest::ReadFileBytes(entry.path().string());
      const size_t at = text.find(" id=" + std::to_string(id) + " ");
      if (at == std::string::npos) continue;
      found = text.substr(at, text.find('\n', at) - at);
    }
    return found;
  }
  // The entries of a list in that picture.
  static std::string ListItems(const std::string& folder, int id, const std::string& when = "-end.txt") {
    const std::string line = Window(folder, id, when);
    const size_t from = line.find("items=["), to = line.find(']', from);
    return from == std::string::npos || to == std::string::npos ? "" : line.substr(from + 7, to - from - 7);
  }

  tovtest::TempRoot root_;
  std::string host_;
  int runs_ = 0;
};

// The standard page: the shortcut sets the paper and turns the page; the
// Orientation row turns it back, and the job keeps the shortcut's paper.
TEST_F(ShortcutsHost, StandardPageShortcutAndRowChangeReachTheDevmode) {
  Install("standard.gpd", "standard_shortcuts.xml");
  const std::string devmode = root_.path() + "/handouts.dm";
  const std::string pictures = root_.path() + "/png";
  const std::string windows = root_.path() + "/windows";
  // 572 the shortcut list; 503 the list of the second row (Orientation).
  const std::string shown = Properties(
      "sheet caption~\"Demo\" : page \"Printing Shortcuts\"; select 572 \"Letter Handouts\"; "
      "select 503 \"Portrait\"; click IDOK\n",
      "--ui-dump '" + windows + "' --ui-png '" + pictures + "' --devmode-out '" + devmode + "'");
  EXPECT_NE(shown.find("result ok"), std::string::npos) << shown;
  EXPECT_NE(shown.find("option PaperSize=LETTER\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("option Orientation=PORTRAIT\n"), std::string::npos) << shown;
  EXPECT_EQ(ListItems(windows, 572), "\"Office Everyday\",\"Letter Handouts\"");
  const std::string fields = DevmodeDump(devmode);
  EXPECT_NE(fields.find("Orientation @48 = 1\n"), std::string::npos) << fields;
  EXPECT_NE(fields.find("FormName @72 = \"Letter\"\n"), std::string::npos) << fields;
  EXPECT_GE(CheckPictures(pictures), 1);
}

// The simplified page: a shortcut applies its quick set and a row changes
// it; the settings saved as a shortcut of the user's own are listed below the
// shortcut they came from, the saved shortcut applies its paper when chosen
// again, and Delete takes it away.
TEST_F(ShortcutsHost, SimplifiedPageSavesAShortcutBelowItsBaseAndDeletesIt) {
  Install("simplified.gpd", "simplified_shortcuts.xml");
  // The pools are built as at the end of an installation.
  ASSERT_EQ(tovtest::RunShell(host_ + "quickset rebuild Demo >/dev/null 2>&1"), 0);
  const std::string pictures = root_.path() + "/png";

  // 956 the shortcut list, 501 the Paper Size row; 644 Save As opens the name
  // dialog (154), whose edit is 494.
  const std::string saved = root_.path() + "/saved.dm";
  std::string shown = Properties(
      "sheet caption~\"Demo\" : page \"Printing Shortcuts\"; select 956 \"Office Everyday\"; "
      "select 501 \"Letter\"; click 644; click IDOK\n"
      "dialog id=154 : type 494 \"Team Letter\"; click IDOK\n",
      "--ui-png '" + pictures + "' --devmode-out '" + saved + "'");
  EXPECT_NE(shown.find("result ok"), std::string::npos) << shown;
  const std::string fields = DevmodeDump(saved);
  EXPECT_NE(fields.find("FormName @72 = \"Letter\"\n"), std::string::npos) << fields;
  EXPECT_NE(fields.find("Section10Text6728 @6728 = \"Team Letter\"\n"), std::string::npos) << fields;
  const std::string pool = root_.path() + "/pool.txt";
  ASSERT_EQ(tovtest::RunShell(host_ + "shortcut list Demo >'" + pool + "' 2>&1"), 0);
  EXPECT_NE(tovtest::ReadFileBytes(pool).find("shortcut Team Letter\tcustom\tbase Office Everyday\t"),
            std::string::npos)
      << tovtest::ReadFileBytes(pool);
  // Its rows are stored by name (their entries are the base's own, so none
  // is stored again).
  ASSERT_EQ(tovtest::RunShell(host_ + "shortcut show Demo 'Team Letter' >'" + pool + "' 2>&1"), 0);
  EXPECT_NE(tovtest::ReadFileBytes(pool).find("feature PaperSize kind 0 options 0\nfeature Orientation kind 0 options 0\n"
                                              "feature Copies kind 5 options 0\n"),
            std::string::npos)
      << tovtest::ReadFileBytes(pool);
  EXPECT_GE(CheckPictures(pictures), 2) << "the sheet and the name dialog";

  // A new sheet lists it under its base; chosen after the base (A4) its
  // Paper Size row shows Letter again, and 676 Delete, once
  // confirmed, takes it away.
  const std::string windows = root_.path() + "/windows";
  shown = Properties(
      "sheet caption~\"Demo\" : page \"Printing Shortcuts\"; select 956 \"Office Everyday\"; "
      "select 956 \"Team Letter\"; dump; click 676; click IDOK\nmsgbox : answer IDOK\n",
      "--ui-dump '" + windows + "'");
  EXPECT_EQ(ListItems(windows, 956, "-step4.txt"), "\"Office Everyday\",\"Team Letter\"*,\"Letter Handouts\"");
  EXPECT_NE(Window(windows, 501, "-step4.txt").find("\"Letter\""), std::string::npos)
      << Window(windows, 501, "-step4.txt");
  EXPECT_EQ(ListItems(windows, 956), "\"Office Everyday\",\"Letter Handouts\"*");
  ASSERT_EQ(tovtest::RunShell(host_ + "shortcut list Demo >'" + pool + "' 2>&1"), 0);
  EXPECT_EQ(tovtest::ReadFileBytes(pool).find("Team Letter"), std::string::npos) << tovtest::ReadFileBytes(pool);
}

// A step of the name dialog that cannot be done stops the whole script: the
// dialog and the sheet it came from are cancelled, so no shortcut is saved
// and no settings are handed out, and the run names the step.
TEST_F(ShortcutsHost, AFailedStepInTheNameDialogCancelsTheSheetToo) {
  Install("simplified.gpd", "simplified_shortcuts.xml");
  ASSERT_EQ(tovtest::RunShell(host_ + "quickset rebuild Demo >/dev/null 2>&1"), 0);
  const std::string script = root_.path() + "/nested.ui", saved = root_.path() + "/nested.dm";
  const std::string out = root_.path() + "/nested.txt";
  std::ofstream(script) << "sheet caption~\"Demo\" : page \"Printing Shortcuts\"; select 956 \"Office Everyday\"; "
                           "select 501 \"Letter\"; click 644; click IDOK\n"
                           "dialog id=154 : type 4949 \"Team Letter\"; click IDOK\n";
  EXPECT_EQ(tovtest::RunShell(host_ + "properties --dump Demo --ui-script '" + script + "' --devmode-out '" + saved + "' >'" +
                              out + "' 2>&1"),
            1);
  EXPECT_NE(tovtest::ReadFileBytes(out).find("tovhost: --ui-script " + script +
                                             ", line 2: refused type 4949: no such control\n"),
            std::string::npos)
      << tovtest::ReadFileBytes(out);
  EXPECT_FALSE(fs::exists(saved)) << tovtest::ReadFileBytes(out);
  const std::string pool = root_.path() + "/pool.txt";
  ASSERT_EQ(tovtest::RunShell(host_ + "shortcut list Demo >'" + pool + "' 2>&1"), 0);
  EXPECT_EQ(tovtest::ReadFileBytes(pool).find("Team Letter"), std::string::npos) << tovtest::ReadFileBytes(pool);
}

}  // namespace
