#include "bidi/accessory_tables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(AccessoryNameTable, CountsOfEveryFamilyAndKind) {
  struct Case {
    int family, kind, count;
  } cases[] = {
      {1, 0, 9},  {1, 1, 24}, {1, 2, 1},  {1, 3, 1},  {1, 11, 6}, {1, 12, 2}, {3, 0, 37}, {3, 1, 32},
      {3, 2, 6},  {3, 3, 10}, {1, 4, 0},  {3, 11, 0}, {2, 0, 0},  {0, 0, 0},  {1, -1, 0},
  };
  for (const Case& c : cases) {
    const AccessoryNameEntry* table = reinterpret_cast<const AccessoryNameEntry*>(1);
    int count = -1;
    GetAccessoryNameTable(c.kind, &table, &count, c.family);
    EXPECT_EQ(count, c.count) << c.family << "/" << c.kind;
    EXPECT_EQ(table == nullptr, c.count == 0) << c.family << "/" << c.kind;
  }
}

TEST(AccessoryNameTable, EntriesAreExactAndInOrder) {
  const AccessoryNameEntry* table = nullptr;
  int count = 0;
  GetAccessoryNameTable(kAccessoryInserter, &table, &count, kAccessoryFamilyZozuvizu);
  ASSERT_EQ(count, 10);
  EXPECT_EQ(std::u16string(table[3].deviceName), u"CANON DOCUMENT INSERTION UNIT-G1");
  EXPECT_EQ(std::u16string(table[3].keyword), u"DIUJ1");  // the G1 unit shares the J1 keyword
  EXPECT_EQ(std::u16string(table[9].keyword), u"DIUP1");

  GetAccessoryNameTable(kAccessoryLargeCapacityTray, &table, &count, kAccessoryFamilyDedev);
  ASSERT_EQ(count, 6);
  EXPECT_EQ(std::u16string(table[1].deviceName), u"MX-LCX3 N");
  EXPECT_EQ(std::u16string(table[1].keyword), u"MXLCX3N");

  GetAccessoryNameTable(kAccessoryOutputBins, &table, &count, kAccessoryFamilyZozuvizu);
  ASSERT_EQ(count, 37);
  EXPECT_EQ(std::u16string(table[0].deviceName), u"CANON BOOKLET FINISHER-A1");
  EXPECT_EQ(std::u16string(table[36].deviceName), u"CANON INNER 2WAY TRAY");
  EXPECT_EQ(std::u16string(table[36].keyword), u"IN2WTRAY");
}

TEST(AccessoryNameTable, PunchUnitsOfTheSecondFamilyUseFourKeywords) {
  const AccessoryNameEntry* table = nullptr;
  int count = 0;
  GetAccessoryNameTable(kAccessoryPuncher, &table, &count, kAccessoryFamilyZozuvizu);
  ASSERT_EQ(count, 32);
  std::set<std::u16string> keywords;
  for (int i = 0; i < count; ++i) keywords.insert(table[i].keyword);
  EXPECT_EQ(keywords, (std::set<std::u16string>{u"2Holes", u"2or3Holes", u"2or4Holes", u"4Holes"}));
  // Mixed-case duplicates are kept as devices send them.
  EXPECT_EQ(std::u16string(table[23].deviceName), u"Canon Puncher Unit-BS1");
  EXPECT_EQ(std::u16string(table[20].deviceName), u"CANON PUNCH UNIT-BS1");
}
