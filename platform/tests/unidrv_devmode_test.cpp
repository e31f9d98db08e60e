// The generic driver's DEVMODE codec: where the core's area and the
// plug-in's sit for each personality, and a DEVMODE without the core's area.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/unidrv_devmode.h"
#include "test_root.h"

namespace {

struct LayoutCase {
  const char* file;
  platform::UnidrvPersonality personality;
  size_t offsetWord;  // from dmSize
  WORD coreSize;      // header, the offset word, one index a feature, the pages-per-sheet word, padded to four
};

TEST(UnidrvDevmode, EachPersonalityPutsTheOffsetWordWhereItsReadersLook) {
  const LayoutCase cases[] = {
      {"gpd/uidevice.gpd", platform::UnidrvPersonality::Gpd, 8, 20},         // 10 + 4 features + 2
      {"gpd/recdevice.gpd", platform::UnidrvPersonality::Gpd, 8, 20},        // 10 + 3 features + 2 = 18
      {"gpd/uipost.ppd", platform::UnidrvPersonality::PostScript, 114, 124},  // 116 + 3 features + 2
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.file);
    std::string error;
    auto gpd = platform::GpdFile::Load(tovtest::DataFile(c.file), &error);
    ASSERT_TRUE(gpd) << error;
    EXPECT_EQ(platform::PersonalityOfDataFile(std::u16string(c.file, c.file + std::strlen(c.file))), c.personality);
    EXPECT_EQ(platform::CoreOffsetWordPosition(c.personality), c.offsetWord);
    ASSERT_EQ(platform::CorePrivateSize(*gpd, c.personality), c.coreSize);
    DEVMODEW pub{};
    pub.dmSize = sizeof pub;
    platform::GpdSelections chosen = gpd->Defaults();
    // The first feature of more than one option takes its second.
    for (const platform::GpdFeature& f : gpd->Features())
      if (f.options.size() > 1) {
        chosen[f.keyword] = f.options[1].keyword;
        break;
      }
    std::vector<BYTE> dm = platform::BuildUnidrvDevmode(pub, *gpd, c.personality, chosen, 16);
    ASSERT_EQ(dm.size(), 220u + c.coreSize + 16);
    EXPECT_EQ(reinterpret_cast<DEVMODEW*>(dm.data())->dmDriverExtra, c.coreSize + 16);
    EXPECT_EQ(dm[220 + c.offsetWord] | (dm[220 + c.offsetWord + 1] << 8), c.coreSize);
    platform::UnidrvDevmodeParts parts;
    ASSERT_TRUE(platform::SplitUnidrvDevmode(dm.data(), dm.size(), c.personality, &parts));
    EXPECT_EQ(parts.pluginOffset, dm.size() - 16);
    EXPECT_EQ(parts.pluginSize, 16u);
    platform::GpdSelections read;
    ASSERT_TRUE(platform::ReadCoreSelections(dm.data(), dm.size(), *gpd, c.personality, &read));
    EXPECT_EQ(read, chosen);
    // Read as the other personality the record has no core area of this file.
    auto other = c.personality == platform::UnidrvPersonality::Gpd ? platform::UnidrvPersonality::PostScript
                                                                   : platform::UnidrvPersonality::Gpd;
    EXPECT_FALSE(platform::ReadCoreSelections(dm.data(), dm.size(), *gpd, other, &read));
  }
}

TEST(UnidrvDevmode, ADevmodeWithoutTheCoreAreaIsAllPluginAndAShortOneIsRefused) {
  std::vector<BYTE> dm(220 + 8, 0xAB);
  auto* pub = reinterpret_cast<DEVMODEW*>(dm.data());
  std::memset(pub, 0, sizeof *pub);
  pub->dmSize = 220;
  pub->dmDriverExtra = 8;
  platform::UnidrvDevmodeParts parts;
  EXPECT_FALSE(platform::SplitUnidrvDevmode(dm.data(), dm.size(), platform::UnidrvPersonality::Gpd, &parts));
  EXPECT_EQ(parts.pluginOffset, 220u);
  EXPECT_EQ(parts.pluginSize, 8u);
  // More announced than there is: nothing is taken.
  pub->dmDriverExtra = 9;
  EXPECT_FALSE(platform::SplitUnidrvDevmode(dm.data(), dm.size(), platform::UnidrvPersonality::Gpd, &parts));
  EXPECT_EQ(parts.pluginSize, 0u);
  // An offset word that points past the extra data is no core area.
  std::string error;
  auto gpd = platform::GpdFile::Load(tovtest::DataFile("gpd/uidevice.gpd"), &error);
  ASSERT_TRUE(gpd) << error;
  DEVMODEW plain{};
  plain.dmSize = sizeof plain;
  std::vector<BYTE> built = platform::BuildUnidrvDevmode(plain, *gpd, platform::UnidrvPersonality::Gpd, {}, 0);
  built[220 + 8] = 0xFF;
  EXPECT_FALSE(platform::SplitUnidrvDevmode(built.data(), built.size(), platform::UnidrvPersonality::Gpd, &parts));
}

}  // namespace

// The pages-per-sheet option sits in the word after the option indices: at
// 10 + 2 * 4 = 18 of the core's area for a file of four features (220 + 18
// from the record's start), at 116 + 2 * 3 = 122 for the PostScript file of
// three.
TEST(UnidrvDevmode, ThePagesPerSheetOptionFollowsTheOptionIndices) {
  struct Case {
    const char* file;
    platform::UnidrvPersonality personality;
    size_t at;  // from the record's start
  };
  const Case cases[] = {{"gpd/uidevice.gpd", platform::UnidrvPersonality::Gpd, 220 + 18},
                        {"gpd/uipost.ppd", platform::UnidrvPersonality::PostScript, 220 + 122}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string error;
    auto gpd = platform::GpdFile::Load(tovtest::DataFile(c.file), &error);
    ASSERT_TRUE(gpd) << error;
    DEVMODEW pub{};
    pub.dmSize = sizeof pub;
    std::vector<BYTE> dm = platform::BuildUnidrvDevmode(pub, *gpd, c.personality, gpd->Defaults(), 8);
    // A fresh record puts one page on a side.
    EXPECT_EQ(dm[c.at], 0);
    EXPECT_EQ(dm[c.at + 1], 0);
    EXPECT_EQ(platform::ReadCoreNupOption(dm.data(), dm.size(), *gpd, c.personality), 0);
    const std::vector<BYTE> before = dm;
    ASSERT_TRUE(platform::WriteCoreNupOption(dm.data(), dm.size(), *gpd, c.personality, 6));
    for (size_t i = 0; i < dm.size(); ++i)
      if (i == c.at)
        EXPECT_EQ(dm[i], 6);
      else
        EXPECT_EQ(dm[i], before[i]) << "byte " << i;
    EXPECT_EQ(platform::ReadCoreNupOption(dm.data(), dm.size(), *gpd, c.personality), 6);
    // The selections are still read as they were written.
    platform::GpdSelections read;
    ASSERT_TRUE(platform::ReadCoreSelections(dm.data(), dm.size(), *gpd, c.personality, &read));
    EXPECT_EQ(read, gpd->Defaults());
    // No option beyond the booklet; a stored one out of range reads as one page.
    EXPECT_FALSE(platform::WriteCoreNupOption(dm.data(), dm.size(), *gpd, c.personality, 7));
    dm[c.at] = 9;
    EXPECT_EQ(platform::ReadCoreNupOption(dm.data(), dm.size(), *gpd, c.personality), 0);
  }
}

TEST(UnidrvDevmode, EachPagesPerSheetOptionPutsItsPagesOnASide) {
  const DWORD pages[] = {1, 2, 4, 6, 9, 16, 2};  // the last is the booklet
  for (WORD option = 0; option < 7; ++option) EXPECT_EQ(platform::PagesPerSideOfNupOption(option), pages[option]);
  EXPECT_EQ(platform::PagesPerSideOfNupOption(7), 1u);
}
