/*
 * Loads printer description files and checks what the parser makes of them: features, options,
 * defaults, keywords, commands, conflicts and the reason given for a refusal. The first three
 * tests read the driver's own files through LoadFamily, so an edit to those files can change the
 * expected lists here; the others use small fixtures or files written to a temporary folder.
 * GpdFile::Load answers null on failure and leaves its reason in the error string, so the pointer
 * is checked before anything is read from it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gpd.h"

namespace unidrv_gpd_test {

using platform::GpdFile;
using platform::GpdSelection;
using platform::GpdSelections;
using platform::GpdStandardFeature;

namespace {

// Fixtures beside this file and the driver's own description files.
std::string Fixture(const std::string& name) {
  return (std::filesystem::path(TOV_TEST_DATA_DIR) / name).string();
}
// Climbs three folders from the test data folder and goes down into drivers:
// /r/platform/tests/data leads to /r/drivers. A trailing slash on TOV_TEST_DATA_DIR would use up
// one of the three steps.
std::string DriverFile(const std::string& name) {
  return (std::filesystem::path(TOV_TEST_DATA_DIR).parent_path().parent_path().parent_path() / "drivers" / name).string();
}

// A failed load is reported here with its reason, but the null pointer is still returned, because
// a fatal ASSERT cannot be used in a function that returns a value. Callers therefore assert on
// the result themselves.
std::unique_ptr<GpdFile> LoadFamily(const std::string& name) {
  std::string error;
  auto gpd = GpdFile::Load(DriverFile(name), &error);
  EXPECT_TRUE(gpd) << error;
  return gpd;
}

}  // namespace

TEST(UnidrvGpd, ColourModelReadsFeaturesOptionsAndDefaultsThroughItsInclude) {
  auto gpd = LoadFamily("tov.gpd");
  ASSERT_TRUE(gpd);
  EXPECT_EQ(gpd->ModelName(), "TOV Office 4500 Color");

  std::vector<std::string> features;
  for (const auto& f : gpd->Features()) features.push_back(f.keyword);
  // Names and order are both compared, so a feature added, dropped or moved in the description or
  // its include shows up here.
  EXPECT_EQ(features, (std::vector<std::string>{"Orientation", "PaperSize", "InputBin", "Duplex", "Resolution",
                                                "MediaType", "DynamicRender", "ColorMode", "OutputBin", "EdgeToEdgeSupport_PC",
                                                "Economode",
                                                // the installable options the auto-configuration sets
                                                "AutoConfiguration", "Memory", "DuplexUnit", "PrinterHardDisk",
                                                "JobRetention", "SecurePrinting", "JXInstallableTrayFeatureName",
                                                "JXInstallableTraySize", "Tray3_install", "Tray4_install"}));

  const auto* duplex = gpd->FindStandardFeature(GpdStandardFeature::Duplex);
  ASSERT_TRUE(duplex);
  EXPECT_EQ(duplex->displayName, u"Print on both sides");
  ASSERT_EQ(duplex->options.size(), 3u);
  EXPECT_EQ(duplex->options[1].keyword, "VERTICAL");
  EXPECT_EQ(duplex->options[1].displayName, u"Flip on long edge");

  // The lookup goes by the feature's standard role, not by its spelling: this file calls its input
  // slot InputBin.
  const auto* slot = gpd->FindStandardFeature(GpdStandardFeature::InputSlot);
  ASSERT_TRUE(slot);
  EXPECT_EQ(slot->keyword, "InputBin");
  EXPECT_EQ(gpd->FindFeature("Orientation")->rcNameId, std::nullopt);  // a macro name, not a number

  // A copy that is not const, because operator[] is used below. A feature without a default would
  // come back as an empty string and fail the comparison instead of throwing.
  GpdSelections defaults = gpd->Defaults();
  EXPECT_EQ(defaults["PaperSize"], "A4");
  EXPECT_EQ(defaults["ColorMode"], "Color");
  EXPECT_EQ(defaults["OutputBin"], "UPPER");
  EXPECT_EQ(defaults["Resolution"], "Option1");
  // Attribute values stay as the text of the file; PAIR is not taken apart into numbers here.
  EXPECT_EQ(gpd->FindFeature("PaperSize")->FindOption("LETTER")->attributes.at("PageDimensions"),
            "PAIR(10200, 13200)");

  EXPECT_EQ(gpd->Keyword("JXPDLType"), "PDL_PCL6");
  EXPECT_EQ(gpd->Keyword("JXHuelight"), "On");
  EXPECT_EQ(gpd->Keyword("GPDFileName"), "tov.gpd");
  EXPECT_FALSE(gpd->Keyword("JXNotThere"));
}

TEST(UnidrvGpd, CommandsKeepCallbackIdsOrdersAndDecodedBytes) {
  auto gpd = LoadFamily("tov4000.gpd");
  ASSERT_TRUE(gpd);
  std::vector<DWORD> ids;
  // The commands listed here all carry an id, which is why the optional is read without a check.
  for (const auto* c : gpd->CallbackCommands()) ids.push_back(*c->callbackId);
  // Ids repeat (2, 20, 11 and 68 each come twice) because several commands may name the same
  // callback; the list must not be reduced to distinct ids.
  EXPECT_EQ(ids, (std::vector<DWORD>{1, 3, 5, 4, 10, 12, 13, 7, 66, 23, 27, 33, 71, 70, 2, 2, 20, 20, 35, 34, 11, 11, 59, 68, 68}));

  const auto* start = gpd->FindCommand("CmdStartJob");
  ASSERT_TRUE(start);
  EXPECT_EQ(start->order, "JOB_SETUP.1");
  // A command outside any option has no feature name, unlike the landscape command below, which
  // carries the feature and option it was found in.
  EXPECT_TRUE(start->feature.empty());
  const auto* ff = gpd->FindCommand("CmdFF");
  ASSERT_TRUE(ff);
  // The invocation holds the decoded byte, a form feed, not the escape written in the file. A
  // command made of plain bytes has no callback id.
  EXPECT_EQ(ff->invocation, std::string("\x0C"));
  EXPECT_FALSE(ff->callbackId);

  const auto& landscape = gpd->FindFeature("Orientation")->FindOption("LANDSCAPE_CC270")->commands;
  ASSERT_EQ(landscape.size(), 1u);
  EXPECT_EQ(landscape[0].name, "CmdSelect");
  EXPECT_EQ(landscape[0].order, "PAGE_SETUP.6");
  EXPECT_EQ(landscape[0].feature, "Orientation");
  EXPECT_EQ(landscape[0].option, "LANDSCAPE_CC270");
}

TEST(UnidrvGpd, ConstraintsAndInvalidCombinationsFindConflicts) {
  auto gpd = LoadFamily("tov.gpd");
  ASSERT_TRUE(gpd);
  ASSERT_EQ(gpd->InvalidCombinations().size(), 2u);
  EXPECT_EQ(gpd->InvalidCombinations()[0],
            (std::vector<GpdSelection>{{"MediaType", "TRANSPARENCY"}, {"Duplex", "VERTICAL"}}));

  // Changes are laid over the defaults. The order of an expected pair counts too: REAR is reported
  // before TRANSPARENCY although the changes name them the other way round.
  struct Case {
    GpdSelections changes;
    bool conflict;
    std::vector<GpdSelection> expected;
  } cases[] = {
      {{}, false, {}},
      {{{"PaperSize", "ENV_10"}}, false, {}},
      {{{"PaperSize", "ENV_10"}, {"Duplex", "HORIZONTAL"}}, true, {{"PaperSize", "ENV_10"}, {"Duplex", "HORIZONTAL"}}},
      {{{"MediaType", "TRANSPARENCY"}, {"Duplex", "HORIZONTAL"}},
       true,
       {{"MediaType", "TRANSPARENCY"}, {"Duplex", "HORIZONTAL"}}},
      {{{"MediaType", "TRANSPARENCY"}, {"OutputBin", "REAR"}}, true, {{"OutputBin", "REAR"}, {"MediaType", "TRANSPARENCY"}}},
      {{{"MediaType", "TRANSPARENCY"}}, false, {}},
  };
  for (const Case& c : cases) {
    GpdSelections selection = gpd->Defaults();
    // Features that a case does not name keep their defaults, so TRANSPARENCY alone passing also
    // shows that it agrees with the default Duplex and OutputBin.
    for (const auto& [feature, option] : c.changes) selection[feature] = option;
    std::vector<GpdSelection> conflict;
    EXPECT_EQ(gpd->FindConflict(selection, &conflict), c.conflict);
    // What the output list holds when there is no conflict is left open.
    if (c.conflict) {
      EXPECT_EQ(conflict, c.expected);
    }
  }
}

TEST(UnidrvGpd, MalformedFilesAreRefusedWithTheirReason) {
  struct Case {
    const char* file;
    const char* reason;
  } cases[] = {
      {"gpd/loop_a.gpd", "included again"},
      {"gpd/outside.gpd", "outside the driver's folder"},
      {"gpd/unclosed.gpd", "not closed"},
      {"gpd/bad_default.gpd", "default option \"BOTH\""},
      {"gpd/bad_constraint.gpd", "unknown PaperSize.A3"},
      {"gpd/missing.gpd", "cannot be read"},
      {"gpd/option_twice.gpd", "option \"NONE\" is described twice"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(GpdFile::Load(Fixture(c.file), &error)) << c.file;
    // Only a part of the message is looked for, so the wording around it may change without
    // breaking the test.
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.file << ": " << error;
  }
}

// A model's file describes a feature of the shared include again: the
// second description replaces what it names (the default, one option's
// command) and adds what is new, in the feature's first place.
TEST(UnidrvGpd, AFeatureDescribedAgainAddsToTheFirstDescription) {
  std::string error;
  auto gpd = GpdFile::Load(Fixture("gpd/described_again.gpd"), &error);
  ASSERT_TRUE(gpd) << error;
  std::vector<std::string> features;
  for (const auto& f : gpd->Features()) features.push_back(f.keyword);
  // Resolution keeps the first place although it is described again later.
  EXPECT_EQ(features, (std::vector<std::string>{"Resolution", "Duplex"}));
  const auto* resolution = gpd->FindFeature("Resolution");
  ASSERT_TRUE(resolution);
  EXPECT_EQ(resolution->displayName, u"Resolution");
  EXPECT_EQ(resolution->defaultOption, "Option2");
  ASSERT_EQ(resolution->options.size(), 3u);
  const auto& first = resolution->options[0];
  EXPECT_EQ(first.keyword, "Option1");
  EXPECT_EQ(first.displayName, u"600 x 600 dots per inch");
  EXPECT_EQ(first.attributes.at("DPI"), "PAIR(600, 600)");
  // One command, not two: the second description's command took the place of the first one's,
  // while the display name and DPI above came through unchanged.
  ASSERT_EQ(first.commands.size(), 1u);
  EXPECT_EQ(first.commands[0].callbackId, 40u);
  ASSERT_EQ(resolution->options[1].commands.size(), 1u);
  EXPECT_EQ(resolution->options[1].commands[0].callbackId, 34u);
  // An option that the first description lacks is added after the existing ones.
  EXPECT_EQ(resolution->options[2].keyword, "Option3");
  EXPECT_EQ(resolution->options[2].attributes.at("DPI"), "PAIR(1200, 1200)");
}

// Names longer than a file system takes, in an include and in the file's own
// path: each load is refused with its reason, and nothing escapes the loader.
TEST(UnidrvGpd, NamesTooLongForTheFileSystemAreRefusedWithTheirReason) {
  // mkdtemp writes the folder's final name over the X's, so this has to be a writable array and
  // not a pointer to a literal.
  char pattern[] = "/tmp/gpd_long_XXXXXX";
  ASSERT_TRUE(mkdtemp(pattern));
  const std::filesystem::path folder = pattern;
  auto write = [&](const std::string& name, const std::string& text) {
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before Load reads it.
    std::ofstream(folder / name) << text;
    return (folder / name).string();
  };
  // The lengths sit on both sides of the usual limit of 255 bytes for a name: 251 + 4 = 255 is
  // allowed but no such file exists, 252 + 4 = 256 is too long. The third case has the long name
  // as a folder in the middle of the path; the last is the path given to Load itself and is never
  // created.
  struct Case {
    std::string file;
    const char* reason;
  } cases[] = {
      {write("inc255.gpd", "*ModelName: \"Long\"\n*Include: \"" + std::string(251, 'a') + ".gpi\"\n"), "cannot be read"},
      {write("inc256.gpd", "*ModelName: \"Long\"\n*Include: \"" + std::string(252, 'a') + ".gpi\"\n"), "cannot be"},
      {write("incdeep.gpd", "*ModelName: \"Long\"\n*Include: \"sub/" + std::string(300, 'b') + "/x.gpi\"\n"),
       "cannot be"},
      {(folder / (std::string(252, 'c') + ".gpd")).string(), "cannot be"},
  };
  for (const Case& c : cases) {
    std::string error;
    std::unique_ptr<GpdFile> gpd;
    // std::filesystem calls without an error_code argument throw on a name that is too long, so
    // the absence of an exception is checked separately from the null result.
    EXPECT_NO_THROW(gpd = GpdFile::Load(c.file, &error)) << c.file.size();
    EXPECT_FALSE(gpd);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace unidrv_gpd_test
