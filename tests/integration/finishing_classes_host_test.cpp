// A person opens the printing preferences of a queue of each device family
// with its finishing units installed: the option tree offers only the
// stapling or punching positions the family's units allow on the sheet as
// it is (A4, portrait), turning the sheet in the tree moves a punching
// position to its counterpart, and the printer properties publish whether
// the queue staples.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host_fixture.h"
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

// The package's description file with the family's units added, the family
// chosen and, where asked, another default for one feature; the driver
// installed and queue "Demo" added on a file port. The host command line.
std::string InstallFamilyQueue(const tovtest::TempRoot& root, const std::string& productClass,
                               const std::string& feature = {}, const std::string& defaultOption = {}) {
  const std::string host = tovtest::HostCommand(root.path());
  const fs::path package = fs::path(root.path()) / "package";
  fs::create_directories(package);
  for (const auto& entry : fs::directory_iterator(TOV_PACKAGE_DIR))
    if (entry.is_regular_file()) fs::copy_file(entry.path(), package / entry.path().filename());
  std::string units = tovtest::ReadFileBytes(tovtest::DataFile("finishing_units.gpd"));
  auto setDefault = [&](size_t from, const std::string& option) {
    const size_t at = units.find("*DefaultOption: ", from);
    if (at == std::string::npos) return false;
    const size_t end = units.find('\n', at);
    units.replace(at, end - at, "*DefaultOption: " + option);
    return true;
  };
  EXPECT_TRUE(setDefault(units.find("*Feature: ProductClass"), productClass));
  if (!feature.empty()) {
    const size_t at = units.find("*Feature: " + feature + "\n");
    EXPECT_NE(at, std::string::npos) << feature;
    if (at != std::string::npos) {
      EXPECT_TRUE(setDefault(at, defaultOption));
    }
  }
  std::ofstream(package / "tov.gpd", std::ios::app) << "\n" << units;
  EXPECT_EQ(tovtest::RunShell(host + "driver install --from '" + package.string() + "' >/dev/null 2>&1"), 0);
  EXPECT_EQ(tovtest::RunShell(host + "printer add Demo --port FILE: >/dev/null 2>&1"), 0);
  // The queue speaks PCL 6, as the family's installation records it.
  EXPECT_EQ(tovtest::RunShell(host + "printer data set Demo PrinterDriverData JXPDLType dword 2 >/dev/null 2>&1"), 0);
  return host;
}

class FinishingClassesHost : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(FinishingClassesHost, TreeOffersTheFamilysPositions) {
  const FamilyCase& c = GetParam();
  tovtest::TempRoot root;
  const std::string host = InstallFamilyQueue(root, c.productClass);
  ASSERT_FALSE(::testing::Test::HasFailure());
  const std::string script = root.path() + "/open.ui";
  std::ofstream(script) << "sheet caption~\"Demo\" : page \"Advanced\"; click IDOK\n";
  const std::string out = root.path() + "/properties.txt";
  ASSERT_EQ(tovtest::RunShell(host + "properties --dump Demo --ui-script '" + script + "' --dump-tree >'" + out + "' 2>&1"), 0);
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

// A person turns the sheet in the Advanced tree of a queue with the
// three-hole unit whose punching starts at the top of the short edge: the
// dump shows the tree's orientation at Landscape, and the punching moves to
// the top of the long edge, the position the turned sheet has there.
TEST(FinishingClassesHostTurn, TurningTheSheetInTheTreeRemapsThePunching) {
  tovtest::TempRoot root;
  const std::string host = InstallFamilyQueue(root, "DEDEV", "SHPunching", "3H-Top-SE");
  ASSERT_FALSE(::testing::Test::HasFailure());
  const std::string script = root.path() + "/turn.ui", dump = root.path() + "/dump";
  std::ofstream(script) << "sheet caption~\"Demo\" : page \"Advanced\"; option \"Orientation\" 1; dump; click IDOK\n";
  const std::string out = root.path() + "/properties.txt";
  ASSERT_EQ(tovtest::RunShell(host + "properties --dump Demo --ui-script '" + script + "' --ui-dump '" + dump +
                              "' --dump-tree >'" + out + "' 2>&1"),
            0);
  const std::string shown = tovtest::ReadFileBytes(out);
  EXPECT_NE(shown.find("result ok"), std::string::npos) << shown;
  std::string turned;
  for (const auto& entry : fs::directory_iterator(dump))
    if (entry.path().filename().string().find("step") != std::string::npos)
      turned = tovtest::ReadFileBytes(entry.path().string());
  EXPECT_NE(turned.find("items=[\"Portrait\",\"Landscape\"*] sel=1"), std::string::npos)
      << "the tree shows the turned sheet\n" << turned;
  EXPECT_NE(shown.find("option SHPunching=3H-Top-LE\n"), std::string::npos) << shown;
  // On the turned sheet only the long-edge positions are offered.
  EXPECT_EQ(Offered(shown, "SHPunching"), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0})) << shown;
}

// The printer properties publish the staple capability as one byte.
TEST(FinishingClassesHostData, PrinterPropertiesPublishTheStapleByte) {
  tovtest::TempRoot root;
  const std::string host = tovtest::HostCommand(root.path());
  const std::string script = root.path() + "/ok.ui";
  std::ofstream(script) << "sheet : click IDOK\n";
  ASSERT_EQ(tovtest::RunShell(host + "driver install --from '" + TOV_PACKAGE_DIR + "' >/dev/null 2>&1"), 0);
  ASSERT_EQ(tovtest::RunShell(host + "printer add Demo --port FILE: >/dev/null 2>&1"), 0);
  ASSERT_EQ(tovtest::RunShell(host + "properties --dump Demo --device --ui-script '" + script + "' >/dev/null 2>&1"), 0);
  const std::string out = root.path() + "/byte.txt";
  ASSERT_EQ(tovtest::RunShell(host + "printer data get Demo PrinterDriverData printStaplingSupported >'" + out +
                              "' 2>&1"),
            0);
  EXPECT_EQ(tovtest::ReadFileBytes(out), "hex:00\n") << "the family's package has no stapler";
}

// The finisher model's printer properties: a device that answers with the
// print contract offers its contract units alone (the legacy accessory
// list and the legacy punches go), one without it keeps what its
// description lists.
TEST(FinishingClassesHostContract, APrintContractDeviceOffersOnlyItsContractAccessories) {
  struct Case {
    const char* what;
    bool contract;
    bool accessoryListShown;
    std::vector<int> punches;  // NOTINSTALLED, two legacy punches, three contract units
  };
  const Case cases[] = {
      {"no print contract", false, true, {1, 1, 1, 1, 1, 1}},
      {"print contract 2.0", true, false, {1, 0, 0, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tovtest::TempRoot root;
    const std::string host = tovtest::HostCommand(root.path());
    ASSERT_EQ(tovtest::RunShell(host + "driver install --from '" + TOV_PACKAGE_DIR + "' >/dev/null 2>&1"), 0);
    ASSERT_EQ(tovtest::RunShell(host + "printer add Fin --driver 'TOV Office 7200 MFP' --port LPT1: >/dev/null 2>&1"),
              0);
    if (c.contract) {
      for (const char* part : {"MAJOR dword 2", "MINOR dword 0"})
          ASSERT_EQ(tovtest::RunShell(host + "printer data set Fin 'PrinterDriverData\\BidiCache' "
                                             "PRINT_CONTRACT_VERSION_" + part + " >/dev/null 2>&1"),
                    0);
    }
    const std::string script = root.path() + "/ok.ui";
    std::ofstream(script) << "sheet : click IDOK\n";
    const std::string out = root.path() + "/tree.txt";
    ASSERT_EQ(tovtest::RunShell(host + "properties Fin --device --ui-script '" + script + "' --dump-tree >'" + out +
                                "' 2>&1"),
              0);
    const std::string shown = tovtest::ReadFileBytes(out);
    const size_t at = shown.find("\ntree AccessoryOutputBins dmpub ");
    ASSERT_NE(at, std::string::npos) << shown;
    const std::string line = shown.substr(at + 1, shown.find('\n', at + 1) - at - 1);
    const size_t flags = line.find(" flags ");
    ASSERT_NE(flags, std::string::npos) << line;
    const bool hidden = (std::stoul(line.substr(flags + 7), nullptr, 16) & 0x2) != 0;  // the item's hide flag
    EXPECT_EQ(!hidden, c.accessoryListShown) << line;
    EXPECT_EQ(Offered(shown, "JXPunchUnitType"), c.punches) << shown;
  }
}

}  // namespace
