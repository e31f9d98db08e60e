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
  WORD coreSize;      // header, the offset word, one index a feature, padded to four
};

TEST(UnidrvDevmode, EachPersonalityPutsTheOffsetWordWhereItsReadersLook) {
  const LayoutCase cases[] = {
      {"gpd/uidevice.gpd", platform::UnidrvPersonality::Gpd, 8, 20},         // 10 + 4 features
      {"gpd/uipost.ppd", platform::UnidrvPersonality::PostScript, 114, 124},  // 116 + 3 features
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
    chosen[gpd->Features()[0].keyword] = gpd->Features()[0].options[1].keyword;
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
