// Paper, quality and colour settings kept in step with the device and the
// administrator: the resolution option, the PostScript language level, the
// administrator's RGB colour and the self-test dump names.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fake_core_helper.h"
#include "queue_fixture.h"
#include "ui/core/jx_print_ui.h"
#include "ui/core/queue_init.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace {

using tovuitest::SetDword;

class Recording : public tovuitest::Options {
 public:
  std::vector<std::u16string> set;
  int pdl = 2;
  int SetOption(JXFeatureArg feature, const char16_t* option, uint32_t) override {
    set.push_back(std::u16string(feature) + u"=" + option);
    options[feature] = option;
    return kCoreOk;
  }
  int GetPDLType() override { return pdl; }
  std::map<std::u16string, int32_t> indexes;
  // A feature with no seeded index answers kCoreNotFound and leaves *index untouched, so a test
  // must fill indexes before it expects a value.
  int GetOptionIndex(JXFeatureArg feature, int32_t* index, int32_t, uint32_t) override {
    auto it = indexes.find(feature);
    if (it == indexes.end()) return kCoreNotFound;
    *index = it->second;
    return kCoreOk;
  }
};

// Joins a test queue, the recording helper and the UI object under test. The base SetUp has to run
// first because its printer_ is copied into the helper, and the helper must be attached before a
// test calls into ui_.
class PaperQuality : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override { return tovtest::QueueSetup().User(tovtest::kAdminUser); }
  void SetUp() override {
    QueueTest::SetUp();
    helper_.printer = printer_;
    ui_.treeView().SetCoreHelper(&helper_);
  }
  // The tree view is given a plain pointer to helper_, so it is cleared while both members still
  // exist.
  void TearDown() override { ui_.treeView().SetCoreHelper(nullptr); }
  // The registry size is in bytes and includes the terminating zero: "2" is stored as (1 + 1) * 2
  // = 4 bytes.
  void OptItem(const char16_t* name, const std::u16string& value) {
    SetPrinterDataExW(printer_, u"DMCDriverData\\Printing\\OptItems", name, REG_SZ,
                      reinterpret_cast<BYTE*>(const_cast<char16_t*>(value.c_str())), DWORD((value.size() + 1) * 2));
  }
  Recording helper_;
  CJXPrintUI ui_;
};

// The first call expects a write although the option already holds 600dpi, so the sync is not
// skipped when the values agree. Clearing the log then leaves the 1200 write to be compared alone.
TEST_F(PaperQuality, TheResolutionFollowsTheDevmode) {
  helper_.options[u"Resolution"] = u"600dpi";
  DEVMODEW devmode{};
  devmode.dmYResolution = 600;
  ui_.SyncResolution(&devmode);
  EXPECT_EQ(helper_.set, std::vector<std::u16string>{u"Resolution=600dpi"});
  helper_.set.clear();
  devmode.dmYResolution = 1200;
  ui_.SyncResolution(&devmode);
  EXPECT_EQ(helper_.set, std::vector<std::u16string>{u"Resolution=1200dpi"});
}

// The group name is seeded in lower case, unlike PQGroup_ECONOMODE_PC in the next test, so the
// match must ignore case. The PDL type picks the option: 2 switches on Economode, 3 switches on
// JCLEconomode.
TEST_F(PaperQuality, TheEconomodeGroupSwitchesEconomodeOn) {
  helper_.options[u"PrintQualityGroup"] = u"pqgroup_economode_pc";
  ui_.CheckEconomodeQualityGroup();
  EXPECT_EQ(helper_.set, std::vector<std::u16string>{u"Economode=TRUE"});
  helper_.set.clear();
  helper_.pdl = 3;
  ui_.CheckEconomodeQualityGroup();
  EXPECT_EQ(helper_.set, std::vector<std::u16string>{u"JCLEconomode=TRUE"});
}

// On a device with an economy resolution, economode is the economy group
// and no longer its own switch; elsewhere the group stays.
TEST_F(PaperQuality, EconomodeOnADeviceWithAnEconomyResolutionIsItsGroup) {
  struct {
    const char* name;
    int32_t economodeIndex;
    DWORD economyResolution;  // 0: not reported
    std::vector<std::u16string> set;
  } cases[] = {
      {"economode on, economy resolution", 1, 600, {u"Economode=FALSE", u"PrintQualityGroup=PQGroup_ECONOMODE_PC"}},
      {"economode on, no economy resolution", 1, 0, {u"PrintQualityGroup=PQGroup_BEST_PC"}},
      {"economode off", 0, 600, {u"PrintQualityGroup=PQGroup_BEST_PC"}},
  };
  for (const auto& c : cases) {
    // A row without an economy resolution stores 0 instead of removing the value, which overwrites
    // the 600 left by the row before. The copy is needed because c is const and the call takes a
    // mutable pointer.
    DWORD resolution = c.economyResolution;
    SetPrinterDataExW(printer_, u"PrinterDriverData\\BidiCache", u"PQ_ECONOMODE_RESOLUTION", REG_DWORD,
                      reinterpret_cast<BYTE*>(&resolution), 4);
    // The first row ends with the economy group stored in the helper's options, so every row
    // starts again from the best-quality group.
    helper_.options[u"PrintQualityGroup"] = u"PQGroup_BEST_PC";
    helper_.indexes[u"Economode"] = c.economodeIndex;
    helper_.set.clear();
    ui_.SyncEconomodeQualityGroup(printer_, JXBlock{}, true);
    std::vector<std::u16string> quality;
    // Writes to other features are ignored here. rfind with position 0 is a starts-with test, so
    // "JCLEconomode=TRUE" would not pass as an Economode write.
    for (const auto& s : helper_.set)
      if (s.rfind(u"Economode=", 0) == 0 || s.rfind(u"PrintQualityGroup=", 0) == 0) quality.push_back(s);
    EXPECT_EQ(quality, c.set) << c.name;
  }
  // Economode switched off without the helper XML: the group is kept as it is.
  helper_.options[u"PrintQualityGroup"] = u"PQGroup_ECONOMODE_PC";
  // The last row leaves the Economode index at 0 and the resolution at 600. The log is compared
  // unfiltered this time, so rewriting the current group must be the single write.
  helper_.set.clear();
  ui_.SyncEconomodeQualityGroup(printer_, JXBlock{}, false);
  EXPECT_EQ(helper_.set, std::vector<std::u16string>{u"PrintQualityGroup=PQGroup_ECONOMODE_PC"});
}

TEST_F(PaperQuality, ThePostScriptLanguageLevel) {
  struct Case {
    // The first column goes to InstallationComplete. With 1 there the expected level is 2 even
    // though PDL type 2 gives 0 in the next row, so this check has to come before the others.
    DWORD installing, pdl, staticMode;
    const char16_t* pdlText;
    const char16_t* dmcLevel;
    // 0 means that no level was determined. Text naming PostScript 2 also gives 0, while
    // PostScript 3 on a static queue of PDL type 3 gives 3.
    int level;
  } cases[] = {
      {1, 2, 0, nullptr, nullptr, 2},                  // during the installation, whatever the queue
      {0, 2, 1, u"PostScript 3", nullptr, 0},          // not a PostScript queue
      {0, 3, 1, u"PostScript 3", nullptr, 3},
      {0, 3, 1, u"PostScript 2", nullptr, 0},
      {0, 3, 0, u"PostScript 3", nullptr, 0},          // not a static queue
      {0, 3, 0, u"PostScript 3", u"2", 2},             // the administrator's level first
  };
  for (const Case& c : cases) {
    SetDword(printer_, u"InstallationComplete", c.installing);
    SetDword(printer_, u"JXPDLType", c.pdl);
    SetDword(printer_, u"StaticMode", c.staticMode);
    // Both optional values are deleted before they are set, otherwise a row with a null entry
    // would inherit the text of an earlier row.
    DeletePrinterDataW(printer_, u"PDL-PostScript");
    if (c.pdlText) tovuitest::SetText(printer_, u"PDL-PostScript", c.pdlText);
    DeletePrinterDataExW(printer_, u"DMCDriverData\\Printing\\OptItems", u"LanguageLevel");
    if (c.dmcLevel) OptItem(u"LanguageLevel", c.dmcLevel);
    EXPECT_EQ(GetPostScriptLanguageLevel(&helper_), c.level) << c.installing << c.pdl << c.staticMode;
  }
  // Level 3 is written as it is, while 1 is accepted but written as 2. The log was not cleared
  // after the loop, so the comparison also shows that reading the level writes no option.
  ASSERT_TRUE(SetPostScriptLanguageLevel(&helper_, 3));
  ASSERT_TRUE(SetPostScriptLanguageLevel(&helper_, 1));
  EXPECT_EQ(helper_.set, (std::vector<std::u16string>{u"%OutputPSLevel=3", u"%OutputPSLevel=2"}));
}

// The configured text is not passed through: with "Vivid" set, the option written is
// Printer_Default_sRGB_Common.
TEST_F(PaperQuality, TheAdministratorsRgbColourAtInstallation) {
  ui_.ApplyDMCRGBColor(printer_, {}, false);
  EXPECT_TRUE(helper_.set.empty());  // nothing configured
  OptItem(u"RGBColor", u"Vivid");
  ui_.ApplyDMCRGBColor(printer_, {}, false);
  EXPECT_EQ(helper_.set, std::vector<std::u16string>{u"RGBColor=Printer_Default_sRGB_Common"});
}

TEST(SelfTest, TheDumpNamesGoWhereTheSheetSays) {
  tovtest::TempRoot root;
  EXPECT_FALSE(IsSelfTestMode());
  WriteSelfTestNames(u"feature.xml", u"gpd.xml", u"log.log", 1);  // no key: nothing is written
  HKEY key = nullptr;
  // Opening the key must fail here, which shows that the call above did not create it.
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\Morvane-Tessaly\\JXSelfTestMode", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\Morvane-Tessaly\\JXSelfTestMode", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  DWORD on = 1;
  RegSetValueExW(key, u"SelfTestMode", 0, REG_DWORD, reinterpret_cast<BYTE*>(&on), 4);
  EXPECT_TRUE(IsSelfTestMode());
  WriteSelfTestNames(u"feature_PrnProp.xml", nullptr, u"logFile_PrnProp.log", 2);
  auto read = [&](const char16_t* name) {
    char16_t value[64] = {};
    // Two bytes of the zeroed buffer are held back, so the text stays terminated even if the
    // stored value lacks its own zero.
    DWORD size = sizeof value - 2, type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS)
      return std::u16string(u"<none>");
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(size, DWORD((std::u16string(value).size() + 1) * 2));  // with its terminating zero
    return std::u16string(value);
  };
  // With 2 as the last argument the feature and log names go to the PrnProp values and the DocProp
  // one stays absent. The null second name leaves GPDPPDFeature unwritten too.
  EXPECT_EQ(read(u"OemUIPrnPropFeature"), u"feature_PrnProp.xml");
  EXPECT_EQ(read(u"PrintPropLogFile"), u"logFile_PrnProp.log");
  EXPECT_EQ(read(u"GPDPPDFeature"), u"<none>");
  EXPECT_EQ(read(u"OemUIDocPropFeature"), u"<none>");
  RegCloseKey(key);
}

}  // namespace
