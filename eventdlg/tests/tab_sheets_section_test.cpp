// The tab-sheets block: loading drops entries with impossible pages, the
// automatic numbering runs in page order, and the save gives exactly the
// bytes an independent encoder of the block's layout gives.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "eventdlg/tab_sheets_section.h"
#include "test_root.h"

namespace tab_sheets_section_test {

// The blocks the independent encoder gives for the descriptions (one run).
std::vector<std::vector<BYTE>> Encoded(const std::vector<std::string>& descriptions) {
  // Stamp and index together name each file. The input name is built a second time for the removal
  // below, so both expressions must stay alike.
  const std::string stamp = std::to_string(reinterpret_cast<uintptr_t>(&descriptions));
  std::string command = "python3 '" + tovtest::DataFile("tab_sheets_section.py") + "'";
  std::vector<std::string> outputs;
  for (size_t i = 0; i < descriptions.size(); ++i) {
    const std::string in = ::testing::TempDir() + "/ts_in_" + stamp + "_" + std::to_string(i) + ".json";
    outputs.push_back(::testing::TempDir() + "/ts_out_" + stamp + "_" + std::to_string(i) + ".bin");
    // The temporary stream closes at the end of this statement, so the description is completely
    // on disk before the command runs.
    std::ofstream(in) << descriptions[i];
    // The script takes its arguments in pairs, input then output, which lets one run encode all
    // descriptions.
    command += " '" + in + "' '" + outputs.back() + "'";
  }
  // An ASSERT can't be used in a function that returns a value. After a failed run the loop below
  // still removes the files, and a missing output is read as an empty block, which then fails the
  // comparison.
  EXPECT_EQ(tovtest::RunShell(command), 0);
  std::vector<std::vector<BYTE>> blocks;
  for (size_t i = 0; i < outputs.size(); ++i) {
    std::ifstream file(outputs[i], std::ios::binary);
    blocks.emplace_back((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::remove(outputs[i].c_str());
    std::remove((::testing::TempDir() + "/ts_in_" + stamp + "_" + std::to_string(i) + ".json").c_str());
  }
  return blocks;
}

// Position 0 is a placeholder until RenumberAutoPositions fills it in.
TabSheetsOption Auto(int32_t page, const char16_t* text) { return TabSheetsOption{0, page, text, 1}; }

TEST(TabSheetsNumbering, AutomaticEntriesFollowPageOrderAndStartAgain) {
  // Deliberately out of page order: the numbers must follow pages 3, 7, 12 while the entries keep
  // their places in the vector.
  std::vector<TabSheetsOption> entries = {Auto(12, u"c"), Auto(3, u"a"), Auto(7, u"b")};
  RenumberAutoPositions(entries, 3, false);
  EXPECT_EQ(entries[1].position, 1);
  EXPECT_EQ(entries[2].position, 2);
  EXPECT_EQ(entries[0].position, 3);
  // Page 20 is fourth in page order, so with three tabs the count starts again at 1.
  entries.push_back(Auto(20, u"d"));
  RenumberAutoPositions(entries, 3, false);
  EXPECT_EQ(entries[3].position, 1);
  // A fixed entry keeps its place and does not advance the count.
  entries.push_back(TabSheetsOption{3, 5, u"fixed", 0});
  // Page order is now 3, 5, 7, 12, 20. Page 5 is fixed and skipped by the count, so page 7 still
  // gets 2.
  RenumberAutoPositions(entries, 3, false);
  EXPECT_EQ(entries[4].position, 3);
  EXPECT_EQ(entries[4].automatic, 0u);
  EXPECT_EQ(entries[2].position, 2);
  // "all" numbers every entry, the fixed one included.
  RenumberAutoPositions(entries, 3, true);
  // Counting all entries gives page 3 the 1, page 5 the 2, page 7 the 3, page 12 the 1 and page 20
  // the 2. The fixed entry also becomes automatic.
  EXPECT_EQ(entries[4].position, 2);
  EXPECT_EQ(entries[4].automatic, 1u);
  EXPECT_EQ(FormatTabPosition(2, 5, true), u"2/5 Auto");
  EXPECT_EQ(FormatTabPosition(4, 10, false), u"4/10");
  EXPECT_TRUE(IsTabPageUsed(entries, 7));
  // The last argument is the index of an entry to leave out; entry 2 is the one holding page 7.
  EXPECT_FALSE(IsTabPageUsed(entries, 7, 2));
}

TEST(TabSheetsSection, SavedBytesMatchTheLayout) {
  // The set, rotation and media here must agree with the same values in the JSON, since one side
  // feeds the save and the other the encoder.
  struct Case {
    const char* what;
    int set;
    bool rotate90;
    uint32_t media;
    std::string json;
  };
  const Case cases[] = {
      {"A4, three tabs, 90 degrees", 1, true, 1001,
       R"({"media":1001,"set":1,"tabs":3,"a4":true,"rotate90":true,"face":"Tahoma","kept":[1,2,3,4,5,6,7,8],
           "entries":[[3,12,"Chapter three",1],[1,3,"One",1],[2,7,"Two",1]],"stale":{"5":2}})"},
      {"Letter, ten tabs, 270 degrees, the queue's Tab media", 12, false, 290,
       R"({"media":290,"set":12,"tabs":10,"a4":false,"rotate90":false,"face":"Tahoma","kept":[1,2,3,4,5,6,7,8],
           "entries":[[3,12,"Chapter three",1],[1,3,"One",1],[2,7,"Two",1]],"stale":{"5":2}})"},
  };
  std::vector<std::string> descriptions;
  for (const Case& c : cases) descriptions.push_back(c.json);
  const std::vector<std::vector<BYTE>> expected = Encoded(descriptions);
  // Fatal on a mismatch, because the loop below indexes expected once for each case.
  ASSERT_EQ(expected.size(), std::size(cases));
  size_t n = 0;
  for (const Case& c : cases) {
    std::vector<BYTE> section(kTabSheetsSectionSize, 0);
    // Bytes 24 to 31 hold 1 to 8 before the save, matching "kept" in the JSON: the save must leave
    // them alone.
    for (int i = 0; i < 8; ++i) section[24 + i] = BYTE(i + 1);
    // Slot 5 starts at 40 + 5 * 140 = 740, beyond the three entries saved. The JSON names its
    // position 2 under "stale" but not the text byte set next.
    section[40 + 5 * 140] = 2;  // an old entry's position, past the new ones
    section[40 + 5 * 140 + 8] = 'x';
    TabSheetsContents contents;
    contents.dividerSet = c.set;
    contents.rotate90 = c.rotate90;
    contents.entries = {Auto(12, u"Chapter three"), Auto(3, u"One"), Auto(7, u"Two")};
    // Pages 12, 3, 7 get positions 3, 1, 2. Three entries fit both three and ten tabs without
    // starting again, so both descriptions list the same positions.
    RenumberAutoPositions(contents.entries, kDividerSets[c.set].tabs, true);
    EXPECT_TRUE(SaveTabSheetsSection(contents, c.media, u"Tahoma", section.data())) << c.what;
    EXPECT_EQ(section, expected[n++]) << c.what;
    // The same save again leaves the bytes as they are, and says so.
    EXPECT_FALSE(SaveTabSheetsSection(contents, c.media, u"Tahoma", section.data())) << c.what;
  }
}

TEST(TabSheetsSection, LoadDropsImpossiblePagesAndLongFacesFallBack) {
  std::vector<BYTE> section(kTabSheetsSectionSize, 0);
  TabSheetsContents contents;
  contents.dividerSet = 8;
  contents.rotate90 = false;
  // Pages 0 and 10000 lie just outside the accepted range and 9999 is its upper end. The 60-unit
  // text is longer than an entry keeps.
  contents.entries = {TabSheetsOption{1, 0, u"zero", 0}, TabSheetsOption{2, 10000, u"big", 0},
                      TabSheetsOption{3, 9999, std::u16string(60, u'T'), 0}};
  const std::u16string longFace(40, u'F');
  SaveTabSheetsSection(contents, 1001, longFace.c_str(), section.data());
  EXPECT_EQ(section[7048], 'M');  // "MS Shell Dlg"
  const TabSheetsContents loaded = LoadTabSheetsSection(section.data());
  EXPECT_EQ(loaded.dividerSet, 8);
  EXPECT_FALSE(loaded.rotate90);
  // Fatal, since the next checks read entries[0].
  ASSERT_EQ(loaded.entries.size(), 1u);
  EXPECT_EQ(loaded.entries[0].page, 9999);
  // The text of 60 units comes back cut to 49.
  EXPECT_EQ(loaded.entries[0].text.size(), 49u);
  // No entries: the count, set and media type only.
  std::vector<BYTE> empty(kTabSheetsSectionSize, 0);
  SaveTabSheetsSection(TabSheetsContents{}, 290, u"Tahoma", empty.data());
  // Without entries the media type passed in, 290, is not used: the block gets 1001, read here
  // from its two low bytes.
  EXPECT_EQ(empty[0] | empty[1] << 8, 1001);
  EXPECT_EQ(empty[32], 1);
  // The field at 7040 belongs to the part that is written with entries, so it keeps its zero.
  EXPECT_EQ(empty[7040], 0);
  EXPECT_EQ(LoadTabSheetsSection(empty.data()).entries.size(), 0u);
  // A null block is answered with false, the same answer as for a save that changes nothing.
  EXPECT_FALSE(SaveTabSheetsSection(contents, 1001, nullptr, nullptr));
}

}  // namespace tab_sheets_section_test
