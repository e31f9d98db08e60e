// The rules that come from outside the description file reach the sheet a
// person opens: the helper XML's macros follow a choice in the Advanced
// tree, and the managed policies an administrator sets for the user are
// imposed as soon as the printing preferences open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host_fixture.h"
#include "test_root.h"

namespace {

namespace fs = std::filesystem;

// The family's package, also carrying the rule-source helper XML and the
// features its macros and the policies touch, installed once for the suite;
// each test prints to a queue of its own.
class RuleSourcesHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new tovtest::TempRoot;
    const fs::path package = fs::path(root_->path()) / "package";
    fs::create_directories(package);
    for (const auto& entry : fs::directory_iterator(TOV_PACKAGE_DIR))
      if (entry.is_regular_file()) fs::copy_file(entry.path(), package / entry.path().filename());
    tovtest::UnhookHub(package.string());
    std::ofstream(package / "tov.gpd", std::ios::app)
        << "\n" << tovtest::ReadFileBytes(tovtest::DataFile("rule_sources/rules_host.gpd"));
    fs::copy_file(tovtest::DataFile("rule_sources/ruleshost.xml"), package / "ruleshost.xml");
    installed_ = Run("driver install --from '" + package.string() + "'") == 0;
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(installed_);
    queue_ = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_EQ(Run("printer add " + queue_ + " --port FILE:"), 0);
  }

  static std::string Host() {
    return tovtest::HostCommand(root_->path());
  }
  static int Run(const std::string& command) { return tovtest::RunShell(Host() + command + " >/dev/null 2>&1"); }

  // Opens the queue's printing preferences, runs the script's choices on the
  // Advanced tree, says OK and answers what the host printed.
  std::string Sheet(const std::string& choices) {
    const std::string script = root_->path() + "/" + queue_ + ".ui";
    const std::string out = root_->path() + "/" + queue_ + ".txt";
    std::ofstream(script) << "sheet caption~\"" << queue_ << "\" : page \"Advanced\"; " << choices << "click IDOK\n";
    EXPECT_EQ(tovtest::RunShell(Host() + "properties --dump " + queue_ + " --ui-script '" + script + "' --dump-tree >'" + out +
                                "' 2>&1"),
              0);
    return tovtest::ReadFileBytes(out);
  }

  static tovtest::TempRoot* root_;
  static bool installed_;
  std::string queue_;
};

tovtest::TempRoot* RuleSourcesHost::root_ = nullptr;
bool RuleSourcesHost::installed_ = false;

TEST_F(RuleSourcesHost, MacroFollowsTheChoiceInTheTree) {
  const std::string shown = Sheet("option \"Reduced resolution\" 1; ");
  EXPECT_NE(shown.find("result ok"), std::string::npos) << shown;
  EXPECT_NE(shown.find("option JXReducedResolution=On"), std::string::npos) << shown;
  // The macro's case for "On": photo enhancement on, the strongest edge
  // smoothing no longer offered.
  EXPECT_NE(shown.find("option JXPhotoFix=On"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\ntree JXPhotoFix dmpub 0 sel 1 "), std::string::npos) << shown;
  EXPECT_NE(shown.find("\ntree JXEdgeSmoothing dmpub 0 sel 0 flags 0x4 options 0x0 0x0 0x1\n"), std::string::npos)
      << shown;
}

TEST_F(RuleSourcesHost, UserPoliciesAreImposedWhenTheSheetOpens) {
  // The user's policy store sits below the queue's restricted-user key.
  const std::string guid = "{00000000-0000-0000-0000-0000000000F1}";
  ASSERT_EQ(Run("printer data set " + queue_ + " JXPresetRoot JXRestrictedUserGuid sz '" + guid + "'"), 0);
  const std::string store = "'HKCU\\Software\\Morvane-Tessaly\\" + guid + "\\UserPolicyStore' ";
  ASSERT_EQ(Run("reg set " + store + "QuesUpdatePolicy REG_DWORD 1"), 0);
  ASSERT_EQ(Run("reg set " + store + "ManagedGrayscale REG_DWORD 1"), 0);
  ASSERT_EQ(Run("reg set " + store + "ManagedEconomode REG_DWORD 1"), 0);
  const std::string shown = Sheet("");
  EXPECT_NE(shown.find("result ok"), std::string::npos) << shown;
  // Grayscale: monochrome in the public and private settings.
  EXPECT_NE(shown.find(" color 1 "), std::string::npos) << shown;
  EXPECT_NE(shown.find("\nColorMode @60 = 1\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\nPrintInGrayscale @184 = 1\n"), std::string::npos) << shown;
  // Economode: on in the item and in the settings.
  EXPECT_NE(shown.find("option Economode=TRUE"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\nEconoMode @4228 = 3\n"), std::string::npos) << shown;
}

}  // namespace
