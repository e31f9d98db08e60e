/*
 * Checks the keyword tables that translate option names between their older and current forms, map
 * stored installable values to options and back for export, find accessory identifiers, and name
 * print quality groups and feature candidates. The translating functions write into a caller's
 * buffer of kOptionNameChars units, which Buffer prepares and Text reads back. Most tests walk a
 * table of rows and prefill the buffer with a marker word, so that an output left alone can be
 * told from one that was written.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/coreui/option_name_tables.h"

namespace {
// Keeps the full size whatever the text, so a function may write a longer name into data(). At
// most kOptionNameChars - 1 units are copied, which leaves the last one zero as terminator.
std::u16string Buffer(const char16_t* text) {
  std::u16string b(kOptionNameChars, u'\0');
  std::u16string(text).copy(b.data(), kOptionNameChars - 1);
  return b;
}
// Cuts at the first zero; comparing the whole buffer would also compare its padding.
std::u16string Text(const std::u16string& b) { return std::u16string(b.c_str()); }
}  // namespace

TEST(OptionNameTables, LegacyAndCurrentKeywordsBothWays) {
  // The back column differs from older where the way back is not unique or the table's spelling
  // wins: Tray3_1500 becomes Tray3, which returns as Tray3_500. Since 500_Tray3 becomes Tray3_500,
  // itself an older name of Tray3, a name should be translated just once.
  struct Case { const char16_t* feature; const char16_t* older; const char16_t* current; const char16_t* back; };
  const Case cases[] = {
      {u"OutputBin", u"separator", u"Seperator", u"Separator"},
      {u"OutputBin", u"Mailbox8", u"OutputBin8", u"Mailbox8"},
      {u"PaperSize", u"B4", u"B4_ISO", u"B4"},
      {u"papersize", u"b4_jis", u"B4", u"B4_JIS"},  // "B4" is also current: reverse gives the first row
      {u"TargetSizeChoice", u"CUSTOMIZE", u"Custom", u"CUSTOMIZE"},
      {u"InputBin", u"Tray3_1500", u"Tray3", u"Tray3_500"},
      {u"InputBin", u"500_Tray3", u"Tray3_500", u"500_Tray3"},
      {u"RasterizationChoice", u"RasterizationRaster", u"Send Page as Raster", u"RasterizationRaster"},
      {u"PageOrder", u"BackToFront", u"1", u"BackToFront"},
      {u"DryTime", u"-15", u"-15", u"-15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.older, c.older + std::char_traits<char16_t>::length(c.older)));
    std::u16string out = Buffer(u"untouched");
    ASSERT_EQ(TranslateLegacyOptionName(c.feature, c.older, out.data()), 1);
    EXPECT_EQ(Text(out), c.current);
    ASSERT_EQ(TranslateToLegacyOptionName(c.feature, c.current, out.data()), 1);
    EXPECT_EQ(Text(out), c.back);
  }
  std::u16string out = Buffer(u"untouched");
  // An unknown feature and an unknown option both return 0 and leave the buffer as it was.
  EXPECT_EQ(TranslateLegacyOptionName(u"Duplex", u"ON", out.data()), 0);
  EXPECT_EQ(TranslateLegacyOptionName(u"OutputBin", u"Mailbox9", out.data()), 0);
  EXPECT_EQ(Text(out), u"untouched");
}

TEST(OptionNameTables, InstallableOptionValues) {
  struct Case { const char16_t* feature; const char16_t* stored; const char16_t* option; bool exported; };
  // The word for "on" depends on the feature: Installed becomes TRUE for BinderUnit, while Enabled
  // becomes Installed for JobRetention. Rows with exported false map one way, and the export call
  // returns 0 for them.
  const Case cases[] = {{u"BinderUnit", u"Installed", u"TRUE", true},
                        {u"CollationUnit", u"NotInstalled", u"FALSE", true},
                        {u"JobRetention", u"Enabled", u"Installed", true},
                        {u"ScaleFromLargePaper", u"TRUE", u"Installed", true},
                        {u"ManualDuplex", u"Disabled", u"False", true},
                        {u"JXDisplayDocUITab", u"Enable", u"True", false},
                        {u"AccessoryOutputBins", u"MAILBOX", u"MBM3Mailbox", false},
                        {u"JXPunchUnitType", u"NotInstalled", u"NotInstalled", false}};
  for (const Case& c : cases) {
    std::u16string out = Buffer(u"before");
    EXPECT_EQ(MapPhysicalOptionValue(c.feature, c.stored, out.data()), 1);
    EXPECT_EQ(Text(out), c.option);
    std::u16string back = Buffer(u"before");
    EXPECT_EQ(MapPhysicalValueForExport(c.feature, c.option, back.data()), c.exported ? 1 : 0);
    if (c.exported) {
      EXPECT_EQ(Text(back), c.stored);
    }
  }
  std::u16string out = Buffer(u"before");
  MapPhysicalOptionValue(u"scannerchoice", u"NOTINSTALLED", out.data());  // case does not matter
  EXPECT_EQ(Text(out), u"FALSE");
  out = Buffer(u"before");
  // A result of 1 does not prove that text was written: this feature is accepted, yet the buffer
  // keeps "before".
  EXPECT_EQ(MapPhysicalOptionValue(u"Tray3_install", u"Installed", out.data()), 1);
  EXPECT_EQ(Text(out), u"before");
  EXPECT_EQ(TranslatePhysicalValueName(u"mailboxmodes", nullptr), 1);
  EXPECT_EQ(TranslatePhysicalValueName(u"Mailbox", out.data()), 0);
}

TEST(OptionNameTables, AccessoryIdentifiersOfOneKeyword) {
  struct Case { const char16_t* keyword; int count; };
  const Case cases[] = {{u"500Stapler", 4}, {u"500Stacker", 2}, {u"3000Stapler", 3}, {u"MBM3Mailbox", 1},
                        {u"MBM7", 1}, {u"750Stapler", 1}, {u"NoSuchUnit", 0}};
  for (const Case& c : cases) {
    std::vector<std::u16string> identifiers;
    int index = -1;
    for (;;) {
      // The buffer carries the keyword in and the identifier out, so it is refilled on each turn.
      // Starting at index + 1, first 0, moves the search past the last hit until it returns 0.
      std::u16string option = Buffer(c.keyword);
      if (!FindAccessoryIdentifier(option.data(), index + 1, &index)) break;
      identifiers.push_back(Text(option));
    }
    EXPECT_EQ(int(identifiers.size()), c.count);
    for (const auto& id : identifiers) {  // each identifier maps back to its keyword
      std::u16string out = Buffer(u"");
      MapPhysicalOptionValue(u"OptionalPaperSources", id.c_str(), out.data());
      EXPECT_EQ(Text(out), c.keyword);
    }
  }
  std::u16string option = Buffer(u"MBM8");
  int index = 0;
  EXPECT_EQ(FindAccessoryIdentifier(option.data(), 21, &index), 0);
}

TEST(OptionNameTables, PrintQualityGroupsAndFeatureCandidates) {
  std::u16string text = Buffer(u"pqgroup_27");
  // Flag 1 turns the number into the name and flag 0 turns it back, in place. Text already in the
  // wanted form keeps even its case, while a translated one takes the table's spelling.
  TranslatePrintQualityGroupName(text.data(), 0);
  EXPECT_EQ(Text(text), u"pqgroup_27");
  TranslatePrintQualityGroupName(text.data(), 1);
  EXPECT_EQ(Text(text), u"PQGroup_PRESENTATION_PC");
  TranslatePrintQualityGroupName(text.data(), 0);
  EXPECT_EQ(Text(text), u"PQGroup_27");

  // Candidates are asked for by rising index until null comes back. Index 0 need not be the
  // keyword itself, as the SRGBColor row shows, and Duplex has no candidates at all.
  EXPECT_EQ(std::u16string(DMCFeatureCandidate(u"Stapling", 0)), u"Stapling");
  EXPECT_EQ(std::u16string(DMCFeatureCandidate(u"Stapling", 1)), u"StapleLocation");
  EXPECT_EQ(DMCFeatureCandidate(u"Stapling", 2), nullptr);
  EXPECT_EQ(std::u16string(DMCFeatureCandidate(u"economode", 1)), u"JCLEconomode");
  EXPECT_EQ(std::u16string(DMCFeatureCandidate(u"JXTintora_Photo_SRGBColor", 0)), u"JXTintora_Photo_RGBColor");
  EXPECT_EQ(DMCFeatureCandidate(u"Duplex", 0), nullptr);
}
