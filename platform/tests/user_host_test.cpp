// tovhost's scripted-user options on a test module's dialog: the script
// drives it, the journal records it, the dump shows its window tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "test_root.h"

namespace {

namespace fs = std::filesystem;

std::string Host() { return std::string(TOV_OUTPUT_DIR) + "/tovhost"; }

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class UserHostOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(Host())) GTEST_SKIP() << "tovhost is not built";
    dir_ = root_.path();
    host_ = Host() + " --root " + dir_ + "/sys ";
  }
  tovtest::TempRoot root_;
  std::string dir_, host_;
};

TEST_F(UserHostOptions, AScriptDrivesAModulesDialogAndTheDumpShowsItsTree) {
  WriteText(dir_ + "/s.txt",
            "# keep the choice, then OK\n"
            "dialog module=restestuser id=201 : type 1012 \"note\"; check 1011 1; click IDOK\n");
  ASSERT_EQ(tovtest::RunShell(host_ + "ui dialog restestuser.dll 201 --ui-script " + dir_ + "/s.txt --ui-journal " +
                              dir_ + "/j.txt --ui-dump " + dir_ + "/dump > " + dir_ + "/out.txt"),
            0);
  EXPECT_EQ(ReadText(dir_ + "/out.txt"), "1\n");
  std::string journal = ReadText(dir_ + "/j.txt");
  EXPECT_EQ(journal.rfind("dialog module=restestuser.dll id=201 caption=\"Choose\" class=\"#32770\" answer=1 by=script", 0),
            0u)
      << journal;
  std::string first = ReadText(dir_ + "/dump/001-dialog-201-first.txt");
  std::string last = ReadText(dir_ + "/dump/001-dialog-201-end.txt");
  EXPECT_EQ(first.rfind("#32770 \"Choose\"", 0), 0u) << first;
  EXPECT_NE(first.find("Button id=1011 \"Keep\""), std::string::npos);
  EXPECT_NE(first.find(" check=0"), std::string::npos);
  EXPECT_NE(last.find(" check=1"), std::string::npos) << last;
  EXPECT_NE(last.find("Edit id=1012 \"note\""), std::string::npos) << last;
}

TEST_F(UserHostOptions, UnscriptedTheDialogIsCancelledAndBadOptionsFailWithAReason) {
  ASSERT_EQ(tovtest::RunShell(host_ + "ui dialog restestuser 201 --ui-journal " + dir_ + "/j.txt > " + dir_ +
                              "/out.txt"),
            0);
  EXPECT_EQ(ReadText(dir_ + "/out.txt"), "2\n");
  EXPECT_NE(ReadText(dir_ + "/j.txt").find("answer=2 by=policy"), std::string::npos);

  WriteText(dir_ + "/bad.txt", "dialog id=201 : push 1\n");
  EXPECT_EQ(tovtest::RunShell(host_ + "ui dialog restestuser 201 --ui-script " + dir_ + "/bad.txt 2> " + dir_ +
                              "/err.txt"),
            2);
  EXPECT_EQ(ReadText(dir_ + "/err.txt"), "tovhost: --ui-script " + dir_ + "/bad.txt: line 1: unknown action 'push'\n");
  EXPECT_EQ(tovtest::RunShell(host_ + "ui dialog restestuser 201 --ui-policy maybe 2>/dev/null"), 2);
  EXPECT_EQ(tovtest::RunShell(host_ + "ui dialog restestuser 999 2>/dev/null"), 1);
}

// A sheet of a module's templates driven by the script: pages by title, a
// page rule for the page that comes up, the controls of the current page.
TEST_F(UserHostOptions, AScriptDrivesASheetOfAModulesTemplates) {
  WriteText(dir_ + "/s.txt",
            "sheet caption=\"restestsheet\" : page \"General\"; type 1101 \"two-up\"; page \"Layout\"; click IDOK\n"
            "page caption=\"Layout\" : check 1102 1\n");
  ASSERT_EQ(tovtest::RunShell(host_ + "ui sheet restestsheet 301,302 --ui-script " + dir_ + "/s.txt --ui-journal " +
                              dir_ + "/j.txt --ui-dump " + dir_ + "/dump > " + dir_ + "/out.txt"),
            0);
  const std::string out = ReadText(dir_ + "/out.txt");
  EXPECT_NE(out.find("result ok"), std::string::npos) << out;
  const std::string journal = ReadText(dir_ + "/j.txt");
  EXPECT_NE(journal.find("page caption=\"Layout\" class=\"#32770\" answer=0 by=script"), std::string::npos) << journal;
  EXPECT_NE(journal.find("sheet caption=\"restestsheet\" class=\"#32770\" answer=1 by=script"), std::string::npos)
      << journal;
  std::string last;
  for (const auto& e : fs::directory_iterator(dir_ + "/dump"))
    if (e.path().filename().string().find("-end.txt") != std::string::npos) last = ReadText(e.path().string());
  EXPECT_NE(last.find("Edit id=1101 \"two-up\""), std::string::npos) << last;
  EXPECT_NE(last.find("Button id=1102 \"Two-sided\""), std::string::npos) << last;
  EXPECT_NE(last.find(" check=1"), std::string::npos) << last;
  EXPECT_NE(last.find("tabs=[\"General\",\"Layout\"*] sel=1"), std::string::npos) << last;
}

}  // namespace
