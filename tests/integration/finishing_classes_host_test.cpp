// A person opens the printing preferences of a queue of each device family
// with its finishing units installed: the option tree offers only the
// stapling or punching positions the family's units allow on the sheet as
// it is (A4, portrait), and the printer properties publish whether the
// queue staples.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "job_reader.h"
#include "test_root.h"

namespace {

namespace fs = std::filesystem;

struct FamilyCase {
  const char* productClass;
  const char* feature;
  // One flag per option of the feature in the description file: 1 offered.
  std::vector<int> offered;
};

// The options the tree shows of one item of a --dump-tree listing ("tree
// KEYWORD dmpub N sel S flags F options f0 f1 ..."): 1 where the option's
// hidden flag is clear.
std::vector<int> Offered(const std::string& listing, const std::string& keyword) {
  const size_t at = listing.find("\ntree " + keyword + " dmpub ");
  if (at == std::string::npos) return {};
  const size_t end = listing.find('\n', at + 1);
  std::istringstream line(listing.substr(at + 1, end - at - 1));
  std::string word;
  while (line >> word && word != "options") {
  }
  std::vector<int> out;
  while (line >> word) out.push_back((std::stoul(word, nullptr, 16) & 0x1) ? 0 : 1);
  return out;
}

class FinishingClassesHost : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(FinishingClassesHost, TreeOffersTheFamilysPositions) {
  const FamilyCase& c = GetParam();
  tovtest::TempRoot root;
  const std::string host = "ASAN_OPTIONS=detect_leaks=0 '" + std::string(TOV_OUTPUT_DIR) + "/tovhost' --root '" +
                           root.path() + "' ";
  const fs::path package = fs::path(root.path()) / "package";
  fs::create_directories(package);
  for (const auto& entry : fs::directory_iterator(TOV_PACKAGE_DIR))
    if (entry.is_regular_file()) fs::copy_file(entry.path(), package / entry.path().filename());
  {
    std::string units = tovtest::ReadFileBytes(tovtest::DataFile("finishing_units.gpd"));
    const std::string standard = "*DefaultOption: Standard";
    const size_t at = units.find(standard);
    ASSERT_NE(at, std::string::npos);
    units.replace(at, standard.size(), std::string("*DefaultOption: ") + c.productClass);
    std::ofstream(package / "tov.gpd", std::ios::app) << "\n" << units;
  }
  const std::string script = root.path() + "/open.ui";
  std::ofstream(script) << "sheet caption~\"Demo\" : page \"Advanced\"; click IDOK\n";
  ASSERT_EQ(tovtest::RunShell(host + "driver install --from '" + package.string() + "' >/dev/null 2>&1"), 0);
  ASSERT_EQ(tovtest::RunShell(host + "printer add Demo --port FILE: >/dev/null 2>&1"), 0);
  // The queue speaks PCL 6, as the family's installation records it.
  ASSERT_EQ(tovtest::RunShell(host + "printer data set Demo PrinterDriverData JXPDLType dword 2 >/dev/null 2>&1"), 0);
  const std::string out = root.path() + "/properties.txt";
  ASSERT_EQ(tovtest::RunShell(host + "properties Demo --ui-script '" + script + "' --dump-tree >'" + out + "' 2>&1"), 0);
  const std::string shown = tovtest::ReadFileBytes(out);
  EXPECT_NE(shown.find("result ok"), std::string::npos) << shown;
  EXPECT_EQ(Offered(shown, c.feature), c.offered) << shown;
}

// From the families' availability tables for A4 portrait.
INSTANTIATE_TEST_SUITE_P(
    Families, FinishingClassesHost,
    ::testing::Values(
        // One-staple unit: the seven positions of the standard family.
        FamilyCase{"Standard", "Stapling", {1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // Three-hole unit: left, top and right.
        FamilyCase{"DEDEV", "SHPunching", {1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0}},
        // One-staple unit: a single staple, left or right.
        FamilyCase{"VEROD", "Stapling", {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // Two-hole unit: upper and left edge.
        FamilyCase{"ZozuvIZU", "CNPunching", {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<FamilyCase>& info) { return std::string(info.param.productClass); });

// The printer properties publish the staple capability as one byte.
TEST(FinishingClassesHostData, PrinterPropertiesPublishTheStapleByte) {
  tovtest::TempRoot root;
  const std::string host = "ASAN_OPTIONS=detect_leaks=0 '" + std::string(TOV_OUTPUT_DIR) + "/tovhost' --root '" +
                           root.path() + "' ";
  const std::string script = root.path() + "/ok.ui";
  std::ofstream(script) << "sheet : click IDOK\n";
  ASSERT_EQ(tovtest::RunShell(host + "driver install --from '" + TOV_PACKAGE_DIR + "' >/dev/null 2>&1"), 0);
  ASSERT_EQ(tovtest::RunShell(host + "printer add Demo --port FILE: >/dev/null 2>&1"), 0);
  ASSERT_EQ(tovtest::RunShell(host + "properties Demo --device --ui-script '" + script + "' >/dev/null 2>&1"), 0);
  const std::string out = root.path() + "/byte.txt";
  ASSERT_EQ(tovtest::RunShell(host + "printer data get Demo PrinterDriverData printStaplingSupported >'" + out +
                              "' 2>&1"),
            0);
  EXPECT_EQ(tovtest::ReadFileBytes(out), "hex:00\n") << "the family's package has no stapler";
}

}  // namespace
