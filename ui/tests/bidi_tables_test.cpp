// The attribute tables of the auto-configuration: sizes, rows that are easy
// to get wrong, the selections they give, the contract levels, and the media
// maps (every PWG name checked against the self-describing form).
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "platform/text.h"
#include "ui/autoconfig/bidi_attribute_tables.h"

namespace bidi_tables_test {

namespace {

const BidiAttributeEntry* Find(const BidiAttributeTableRows& rows, const std::u16string& name) {
  for (const BidiAttributeEntry& e : rows)
    if (name == e.name) return &e;
  return nullptr;
}

std::string OidOf(const BidiAttributeTableRows& rows, const std::u16string& name) {
  const BidiAttributeEntry* e = Find(rows, name);
  return e ? e->OidText() : "(none)";
}

const std::string kE = "1.3.6.1.4.1.11.2.3.9.4.2.1";

TEST(BidiAttributeTables, SizesOfTheTablesAndGroups) {
  EXPECT_EQ(BidiAttributeTable().size(), 232u);
  EXPECT_EQ(PrintContractAttributeTable().size(), 210u);
  struct Case {
    const char* what;
    const BidiAttributeGroupPair& groups;
    size_t add, remove;
  } cases[] = {
      {"default", DefaultFamilyAttributeGroups(), 1, 30}, {"mfp", MfpFamilyAttributeGroups(), 0, 57},
      {"canon", CanonFamilyAttributeGroups(), 0, 16},     {"contract 6", PrintContract6AttributeGroups(), 1, 1},
      {"contract 7", PrintContract7AttributeGroups(), 77, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.groups.first.size(), c.add) << c.what;
    EXPECT_EQ(c.groups.second.size(), c.remove) << c.what;
  }
  EXPECT_EQ(PrintContractMediaSizeMap().size(), 42u);
  EXPECT_EQ(PrintContractMediaTypeMap().size(), 51u);
  for (const BidiAttributeEntry& e : BidiAttributeTable()) {
    EXPECT_GE(e.length, 1);
    EXPECT_LE(e.length, 22);
    for (int i = e.length; i < 22; ++i) EXPECT_EQ(e.oid[i], 0) << platform::ToUtf8(e.name);
  }
}

TEST(BidiAttributeTables, RowsAndTheirObjectIdentifiers) {
  const auto& master = BidiAttributeTable();
  const auto& contract = PrintContractAttributeTable();
  struct Case {
    const BidiAttributeTableRows* table;
    std::u16string name;
    std::string oid;
  } cases[] = {
      {&master, u"MODEL_NAME", "1.3.6.1.2.1.25.3.2.1.3.1"},
      {&master, u"SERIAL_NUMBER", kE + ".1.3.3.0"},
      {&master, u"prtMediaPathType2", "1.3.6.1.2.1.43.13.4.1.9.1.2"},
      {&master, u"FINISHER_NAME15", "1.3.6.1.4.1.1602.1.5.5.1.2.1.3.1.15"},
      {&master, u"FINISHER_NAME_S3", "1.3.6.1.4.1.2385.1.1.3.2.1.1.3"},
      {&master, u"hrDiskStorageMedia4", "1.3.6.1.2.1.25.3.6.1.2.4"},
      {&master, u"PHD3-OPTIONS-MODEL-6", kE + ".1.4.5.3.6.6.0"},
      {&master, u"PHD6-DEVICE-MEMORY", kE + ".4.1.7.3.6.4.0"},
      {&master, u"TRAY2-CUSTOM-MEDIA-WIDTH", kE + ".4.1.3.3.2.10.0"},
      {&master, u"MEDIA45-NAME", kE + ".4.1.8.3.45.1.0"},
      {&master, u"prtInputMaxCapacity15", "1.3.6.1.2.1.43.8.2.1.9.1.15"},
      {&master, u"prtInputName16", "1.3.6.1.2.1.43.8.2.1.13.1.26"},
      {&master, u"prtInputDescription16", "1.3.6.1.2.1.43.8.2.1.13.1.26"},
      {&master, u"prtInputType16", "1.3.6.1.2.1.43.8.2.1.2.1.26"},
      {&master, u"prtOutputName14", "1.3.6.1.2.1.43.9.2.1.7.1.14"},
      {&master, u"TABBED-MEDIA-PRINTING", kE + ".1.2.146.0"},
      {&contract, u"INK-SETTINGS-ENABLE", kE + ".3.3.1.47.4.0"},
      {&contract, u"prtInputType16", "1.3.6.1.2.1.43.8.2.1.2.1.26"},
      {&contract, u"PQ_ECONOMODE_DISPLAY_TAG", kE + ".3.3.1.46.5.3.0"},
      {&contract, u"PC_OUTBIN10_FOLDSUPPORTED", kE + ".4.1.4.3.10.17.0"},
      {&contract, u"PC_ONE_STAPLE_RIGHT", kE + ".1.4.5.2.11.2.2.1.0"},
      {&contract, u"PC_THREE_STAPLE_BOTTOM", kE + ".1.4.5.2.11.2.4.4.0"},
      {&contract, u"PC_FOUR_HOLES_TOP", kE + ".1.4.5.2.12.1.3.3.0"},
      {&contract, u"PC_MediaSize1", kE + ".4.1.15.1.2.0"},
      {&contract, u"PC_MediaSize13", kE + ".4.1.15.1.26.0"},
      {&contract, u"PC_MediaSize25", kE + ".4.1.15.1.340.0"},
      {&contract, u"PC_MediaSize42", kE + ".4.1.15.1.111.0"},
      {&contract, u"Custom_MaximumSheetSize", kE + ".4.1.15.1.32763.0"},
      {&PrintContract7AttributeGroups().first, u"PC_MediaType50", kE + ".4.1.8.3.95.1.0"},
      {&PrintContract7AttributeGroups().first, u"PQ_CUSTOM2_NAME", kE + ".3.3.1.46.7.1.0"},
      {&PrintContract7AttributeGroups().first, u"PQ_CUSTOM3_PQMODE", kE + ".3.3.1.46.8.4.0"},
      {&PrintContract7AttributeGroups().first, u"PC_EJA_SUPPORT", kE + ".1.6.5.28.34.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(OidOf(*c.table, c.name), c.oid) << platform::ToUtf8(c.name);
  // The Canon model-name row, the contract table's order of the secure-print names.
  EXPECT_EQ(master[1].OidText(), "1.3.6.1.4.1.1602.1.13.1.1.5.1");
  EXPECT_LT(Find(contract, u"PC_JOB_STORAGE_ENCRYPTION"), Find(contract, u"PC_ENCRYPTION_PASSWORD_TYPE"));
  EXPECT_EQ(PrintContract7AttributeGroups().first.back().OidText(), kE + ".1.6.1.21.0");
}

TEST(BidiAttributeTables, EqualityAndGroupApplication) {
  const auto& master = BidiAttributeTable();
  BidiAttributeEntry a = *Find(master, u"prtInputName1");
  BidiAttributeEntry b = a;
  b.name = u"PRTINPUTNAME1";
  EXPECT_TRUE(a == b) << "names compare ignoring case";
  EXPECT_FALSE(a == *Find(master, u"prtInputDescription1")) << "same OID, another name";

  struct Case {
    const char* what;
    const BidiAttributeTableRows& base;
    const BidiAttributeGroupPair* groups;
    size_t rows;
  } cases[] = {
      {"canon", master, &CanonFamilyAttributeGroups(), 216},  {"mfp", master, &MfpFamilyAttributeGroups(), 175},
      {"level 0", master, &DefaultFamilyAttributeGroups(), 203},
      {"version 5", PrintContractAttributeTable(), nullptr, 210},
      {"version 6", PrintContractAttributeTable(), &PrintContract6AttributeGroups(), 210},
      {"version 7", PrintContractAttributeTable(), &PrintContract7AttributeGroups(), 286},
  };
  for (const Case& c : cases) {
    BidiAttributeTableRows table = c.base;
    if (c.groups) ApplyAttributeGroups(table, *c.groups);
    EXPECT_EQ(table.size(), c.rows) << c.what;
  }
  BidiAttributeTableRows mfp = master;
  ApplyAttributeGroups(mfp, MfpFamilyAttributeGroups());
  EXPECT_EQ(mfp[0].OidText(), "1.3.6.1.2.1.25.3.2.1.3.1") << "hrDeviceDescr.1 stays";
  EXPECT_EQ(Find(mfp, u"MODEL_NAME"), &mfp[0]);
  EXPECT_EQ(mfp[1].name, std::u16string(u"SERIAL_NUMBER"));
  EXPECT_NE(Find(mfp, u"FINISHER_NAME_S1"), nullptr);
  EXPECT_EQ(Find(mfp, u"PHD1-CAPACITY"), nullptr);

  BidiAttributeTableRows v6 = PrintContractAttributeTable();
  ApplyAttributeGroups(v6, PrintContract6AttributeGroups());
  EXPECT_EQ(v6.back().OidText(), kE + ".1.6.1.21.0") << "the vendor row of the same name stays, last";
  EXPECT_EQ(std::u16string(v6.back().name), u"hrDiskStorageMedia2");

  BidiAttributeTableRows level0 = master;
  ApplyAttributeGroups(level0, DefaultFamilyAttributeGroups());
  EXPECT_EQ(level0.back().OidText(), kE + ".1.1.127.0");
}

TEST(BidiAttributeTables, ContractLevels) {
  struct Case {
    int major, minor, level;
  } cases[] = {{0, 7, 3}, {1, 0, 3}, {0, 4, 0}, {0, 5, 1}, {0, 6, 2}, {-1, -1, 0}, {0, -1, 0}, {2, 3, 3}};
  for (const Case& c : cases)
    EXPECT_EQ(PrintContractTableLevel(c.major, c.minor), c.level) << c.major << "." << c.minor;
}

TEST(BidiAttributeTables, MediaMaps) {
  // PWG 5101.1 self-describing media names: class_name_WIDTHxHEIGHTunit.
  const std::regex pwg("^[a-z0-9]+_[a-z0-9.-]+_([0-9]+(\\.[0-9]+)?)x([0-9]+(\\.[0-9]+)?)(mm|in)$");
  for (const auto& [key, row] : PrintContractMediaSizeMap())
    EXPECT_TRUE(std::regex_match(platform::ToUtf8(row.second), pwg)) << platform::ToUtf8(row.second);
  EXPECT_EQ(std::u16string(PrintContractMediaSizeMap().at(u"PC_MediaSize13").first), u"A4");
  EXPECT_EQ(std::u16string(PrintContractMediaSizeMap().at(u"PC_MediaSize13").second), u"iso_a4_210x297mm");
  EXPECT_EQ(PrintContractMediaTypeMap().count(u"PC_MediaType1"), 0u);
  EXPECT_EQ(std::u16string(PrintContractMediaTypeMap().at(u"PC_MediaType52").second), u"JXTrifoldBrochureGlossy180gsm");
  // Key order is string order: 10 comes before 2.
  EXPECT_EQ(PrintContractMediaTypeMap().begin()->first, u"PC_MediaType10");
  // The longest OID text the tables can give stays far below the cut.
  BidiAttributeEntry longest{};
  longest.length = 22;
  for (uint16_t& c : longest.oid) c = 65535;
  EXPECT_EQ(longest.OidText().size(), 131u);
}

}  // namespace

}  // namespace bidi_tables_test
