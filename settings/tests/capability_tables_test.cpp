// The tray, media-type and paper-size tables: exact bytes of the records,
// names cut so that the records fit their value, and a reader that walks
// UTF-16 units within the value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/coreui/capability_tables.h"

namespace {

std::vector<BYTE> Utf16(const std::u16string& s) {
  std::vector<BYTE> out;
  for (char16_t c : s) {
    out.push_back(BYTE(c & 0xFF));
    out.push_back(BYTE(c >> 8));
  }
  return out;
}

// name, three zero bytes, the id as four little-endian bytes.
std::vector<BYTE> Record(const std::u16string& name, DWORD id) {
  std::vector<BYTE> out = Utf16(name);
  out.insert(out.end(), {0, 0, 0, BYTE(id), BYTE(id >> 8), BYTE(id >> 16), BYTE(id >> 24)});
  return out;
}

std::vector<BYTE> Value(std::vector<std::vector<BYTE>> records, size_t size) {
  std::vector<BYTE> out;
  for (auto& r : records) out.insert(out.end(), r.begin(), r.end());
  out.resize(size, 0);
  return out;
}

TEST(CapabilityTables, ExactBytesOfTheThreeTables) {
  EXPECT_EQ(EncodeCapabilityTable(kTrayTableLayout, {{u"Tray 1", 257}, {u"Manual Feed", 7}}),
            Value({Record(u"Tray 1", 257), Record(u"Manual Feed", 7)}, 3 * 52));
  EXPECT_EQ(EncodeCapabilityTable(kMediaTypeTableLayout, {{u"Plain", 0x01020304}}),
            Value({Record(u"Plain", 0x01020304)}, 2 * 132));
  // Paper-size ids are 16-bit: the upper bytes stay zero.
  EXPECT_EQ(EncodeCapabilityTable(kMediaSizeTableLayout, {{u"A4", 0x10009}}), Value({Record(u"A4", 9)}, 2 * 132));
  EXPECT_EQ(EncodeCapabilityTable(kTrayTableLayout, {}), std::vector<BYTE>(52, 0));
}

TEST(CapabilityTables, FullFieldNamesAreCutToFitTheirShare) {
  const std::u16string tray24(24, u'T'), paper64(64, u'P');
  const std::vector<BYTE> trays = EncodeCapabilityTable(kTrayTableLayout, {{tray24, 1}, {tray24, 2}});
  EXPECT_EQ(trays, Value({Record(tray24.substr(0, 22), 1), Record(tray24.substr(0, 22), 2)}, 3 * 52));
  const std::vector<BYTE> papers = EncodeCapabilityTable(kMediaSizeTableLayout, {{paper64, 5}});
  EXPECT_EQ(papers, Value({Record(paper64.substr(0, 62), 5)}, 2 * 132));
  std::vector<CapabilityTableRecord> back;
  ASSERT_TRUE(DecodeCapabilityTable(kTrayTableLayout, trays.data(), trays.size(), 2, &back));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].name, tray24.substr(0, 22));
  EXPECT_EQ(back[1].id, 2u);
}

TEST(CapabilityTables, ReaderWalksUnitsWithinTheValue) {
  // A Latin letter before a character whose low byte is 0 (U+3000, U+4E00):
  // a byte scan for two zero bytes would cut the name there.
  const std::u16string wide = u"A\u3000B\u4E00";
  std::vector<BYTE> value = EncodeCapabilityTable(kMediaTypeTableLayout, {{wide, 261}, {u"Heavy", 262}});
  std::vector<CapabilityTableRecord> back;
  ASSERT_TRUE(DecodeCapabilityTable(kMediaTypeTableLayout, value.data(), value.size(), 2, &back));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].name, wide);
  EXPECT_EQ(back[0].id, 261u);
  EXPECT_EQ(back[1].name, u"Heavy");
  // A stored name longer than its in-memory field is cut, the walk goes on.
  const std::u16string longName(70, u'L');
  const std::vector<BYTE> old = Value({Record(longName, 3), Record(u"Next", 4)}, 400);
  ASSERT_TRUE(DecodeCapabilityTable(kMediaSizeTableLayout, old.data(), old.size(), 2, &back));
  EXPECT_EQ(back[0].name, longName.substr(0, 63));
  EXPECT_EQ(back[1].name, u"Next");
  EXPECT_EQ(back[1].id, 4u);
  // A count larger than the value holds, or a name without its end, fails.
  EXPECT_FALSE(DecodeCapabilityTable(kMediaSizeTableLayout, old.data(), 140, 2, &back));
  EXPECT_TRUE(back.empty());
  const std::vector<BYTE> unterminated = Utf16(u"Endless");
  EXPECT_FALSE(DecodeCapabilityTable(kTrayTableLayout, unterminated.data(), unterminated.size(), 1, &back));
  EXPECT_FALSE(DecodeCapabilityTable(kTrayTableLayout, nullptr, 0, 1, &back));
  EXPECT_TRUE(DecodeCapabilityTable(kTrayTableLayout, nullptr, 0, 0, &back));
}

}  // namespace
