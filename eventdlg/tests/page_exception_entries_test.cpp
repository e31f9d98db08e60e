// Page-exception entries: the duplicate, replacement and conflict rules of
// the entry list, and the 3,600-byte table it is saved to, checked against an
// independent encoder of the table's layout.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "eventdlg/page_exception_entries.h"
#include "test_root.h"

namespace page_exception_entries_test {

PageExceptionOption Entry(const char16_t* pages, uint32_t paperType, uint32_t paperSource, uint32_t type,
                          uint32_t placement, uint32_t flags = 0) {
  return PageExceptionOption{pages, paperType, paperSource, type, placement, flags};
}

// The table the independent encoder gives for the description.
std::vector<BYTE> Encoded(const std::string& description) {
  // The address of the argument gives both files one stamp. Both are removed before the return, so
  // a later call that happens to get the same address finds no leftovers.
  const std::string stamp = std::to_string(reinterpret_cast<uintptr_t>(&description));
  const std::string in = ::testing::TempDir() + "/pe_in_" + stamp + ".txt";
  const std::string out = ::testing::TempDir() + "/pe_out_" + stamp + ".bin";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the script opens the file.
  std::ofstream(in) << description;
  // A failed run does not end the function: if no output file was written, the vector comes back
  // empty and the caller's comparison fails as well.
  EXPECT_EQ(tovtest::RunShell("python3 '" + tovtest::DataFile("page_exception_table.py") + "' '" + in + "' '" +
                              out + "'"),
            0);
  // Read in binary through stream-buffer iterators, which skip no whitespace, so bytes such as
  // 0x0A and 0x20 arrive unchanged.
  std::ifstream file(out, std::ios::binary);
  std::vector<BYTE> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::remove(in.c_str());
  std::remove(out.c_str());
  return bytes;
}

TEST(PageExceptionTable, AScriptedSessionSavesThePackedTable) {
  PageExceptionList list;
  using O = PageExceptionList::Outcome;
  // Blank sheets after 1, 3, 5-12, then after 7 on the same paper: a
  // conflict, and both stay.
  EXPECT_EQ(list.Add(Entry(u"1, 3, 5-12", 260, 7, kPageTypeBlank, 0)).conflict, false);
  auto r = list.Add(Entry(u"7", 260, 7, kPageTypeBlank, 0));
  EXPECT_EQ(r.outcome, O::Added);
  EXPECT_TRUE(r.conflict);
  // A blank sheet after 3 on one paper, then after 3 on another: the second
  // replaces the first at the end of the list.
  list.Add(Entry(u"3", 261, 7, kPageTypeBlank, 0));
  r = list.Add(Entry(u"3", 262, 7, kPageTypeBlank, 0));
  EXPECT_EQ(r.outcome, O::Added);
  EXPECT_TRUE(r.conflict);
  // Rows 0 and 1 hold "1, 3, 5-12" and "7". Removing the old row 2 and appending the new entry
  // gives index 2 again.
  EXPECT_EQ(r.index, 2);
  // The same cover twice: the row of the first is selected, nothing added.
  list.Add(Entry(u"", 270, 3, kPageTypeCover, kCoverBoth, 0));
  r = list.Add(Entry(u"", 270, 3, kPageTypeCover, kCoverBoth, 0));
  EXPECT_EQ(r.outcome, O::Duplicate);
  // The cover went in behind rows 0 to 2, so the index reported is that of the stored entry.
  EXPECT_EQ(r.index, 3);
  // A front cover beside "both": a conflict, both stay.
  r = list.Add(Entry(u"", 270, 3, kPageTypeCover, kCoverFront, 5));
  EXPECT_EQ(r.outcome, O::Added);
  EXPECT_TRUE(r.conflict);
  list.Add(Entry(u"", 0, 0, kPageTypeChapter, kChapterFacingNext));
  list.Add(Entry(u"2-4", 0, 0, kPageTypeChapter, kChapterFacingPrevious));
  list.Add(Entry(u"9-4", 280, 1, kPageTypePrinted, kPrintedPages));

  // The 0xAB fill exposes bytes the save does not write. Eight records of 120 bytes take 960
  // bytes, and the comparison also covers the remaining 2,640.
  std::vector<BYTE> table(kPageExceptionTableSize, 0xAB);
  EXPECT_TRUE(SavePageExceptionTable(list.entries(), table.data()));
  // Each line gives pages, paper type, paper source, type, placement and flags, in the order of
  // Entry's parameters. Paper 261 is absent because its entry was replaced, and "9-4" is stored as
  // typed, not turned round.
  EXPECT_EQ(table, Encoded("1, 3, 5-12|260|7|2|0|0\n"
                           "7|260|7|2|0|0\n"
                           "3|262|7|2|0|0\n"
                           "|270|3|8|4|0\n"
                           "|270|3|8|1|5\n"
                           "|0|0|1|128|0\n"
                           "2-4|0|0|1|64|0\n"
                           "9-4|280|1|4|32|0\n"));
  // Saving the same list again changes nothing.
  EXPECT_FALSE(SavePageExceptionTable(list.entries(), table.data()));
}

TEST(PageExceptionTable, GapsAreClosedAndTheThirtyFirstEntryIsRefused) {
  std::string description;
  std::vector<BYTE> table(kPageExceptionTableSize, 0);
  for (int i = 0; i < 30; ++i) {
    // Every other slot left empty on loading.
    if (i < 15) WritePageExceptionRecord(Entry(std::u16string(1, char16_t(u'a' + i)).c_str(), 0, 0, kPageTypeBlank, 0),
                                         table.data() + size_t(2 * i) * kPageExceptionRecordSize);
  }
  PageExceptionList list(LoadPageExceptionTable(table.data()));
  ASSERT_EQ(list.entries().size(), 15u);
  // "b" was written to slot 2 and comes back as entry 1, so loading drops the gaps but keeps the
  // order.
  EXPECT_EQ(list.entries()[1].pages, u"b");
  for (int i = 0; i < 15; ++i) description += std::string(1, char('a' + i)) + "|0|0|2|0|0\n";
  for (int i = 0; i < 15; ++i) {
    // Builds "100" to "114", for example i = 12 gives "112". Each is a different single page, so
    // none counts as a duplicate or replaces another, and the 15 additions bring the list to
    // exactly 30.
    const std::u16string pages = std::u16string(u"1") + char16_t(u'0' + i / 10) + char16_t(u'0' + i % 10);
    EXPECT_EQ(list.Add(Entry(pages.c_str(), 9, 9, kPageTypePrinted, kPrintedPages)).outcome,
              PageExceptionList::Outcome::Added);
    description += "1" + std::to_string(i / 10) + std::to_string(i % 10) + "|9|9|4|32|0\n";
  }
  // Page 99 matches no stored entry, so only the length of the list can be the reason for the
  // refusal.
  EXPECT_EQ(list.Add(Entry(u"99", 9, 9, kPageTypePrinted, kPrintedPages)).outcome, PageExceptionList::Outcome::Full);
  // Update still works on a full list.
  EXPECT_EQ(list.Update(0, Entry(u"a", 0, 0, kPageTypeBlank, 0)).outcome, PageExceptionList::Outcome::Duplicate);
  // The packed order differs from the gapped table that was loaded, so the save has to report a
  // change.
  ASSERT_TRUE(SavePageExceptionTable(list.entries(), table.data()));
  EXPECT_EQ(table, Encoded(description));
}

TEST(PageExceptionTable, RecordsReadNoFurtherThanTheirText) {
  // The text area of a record is bytes 0 to 99, room for 50 UTF-16 units. This fills it
  // completely, leaving no terminator before the numbers that start at byte 100.
  std::vector<BYTE> record(kPageExceptionRecordSize, 0);
  // 50 characters without a NUL: 49 are read, never the numbers after.
  for (size_t i = 0; i < 50; ++i) record[2 * i] = '1';
  // Paper type is at 100 and paper source at 104, so this is the low byte of the type.
  record[108] = 2;
  const PageExceptionOption option = ReadPageExceptionRecord(record.data());
  EXPECT_EQ(option.pages.size(), 49u);
  EXPECT_EQ(option.type, 2u);
  // Prefilled with 0xFF so that the two zero bytes checked below must have been written. The 49
  // characters take bytes 0 to 97, which puts the terminator at 98 and 99.
  std::vector<BYTE> written(kPageExceptionRecordSize, 0xFF);
  WritePageExceptionRecord(option, written.data());
  EXPECT_EQ(written[98], 0);
  EXPECT_EQ(written[99], 0);
  EXPECT_EQ(LoadPageExceptionTable(nullptr).size(), 0u);
  EXPECT_FALSE(SavePageExceptionTable({}, nullptr));
}

TEST(PageExceptionConflicts, RulesByType) {
  // The existing list has a single entry, so duplicate and replace are either its index 0 or -1
  // for none.
  struct Case {
    const char* what;
    PageExceptionOption existing;
    PageExceptionOption added;
    int duplicate;
    int replace;
    bool conflict;
  };
  // The type numbers are 8 for covers, 4 for printed pages, 2 for blank sheets and 1 for chapters.
  // A replacement is also reported as a conflict, while a duplicate is not. Chapters ignore paper:
  // types and sources 0/0 and 5/5 still make a duplicate.
  const Case cases[] = {
      {"cover, other paper", Entry(u"", 1, 1, 8, kCoverFront), Entry(u"", 2, 1, 8, kCoverFront), -1, 0, true},
      {"front against back", Entry(u"", 1, 1, 8, kCoverFront), Entry(u"", 1, 1, 8, kCoverBack), -1, -1, false},
      {"both against back", Entry(u"", 1, 1, 8, kCoverBoth), Entry(u"", 1, 1, 8, kCoverBack), -1, -1, true},
      {"first page twice", Entry(u"", 1, 1, 4, kPrintedFirst), Entry(u"", 1, 1, 4, kPrintedFirst), 0, -1, false},
      {"first page, other paper", Entry(u"", 1, 1, 4, kPrintedFirst), Entry(u"", 1, 2, 4, kPrintedFirst), -1, 0,
       true},
      {"listed pages overlapping", Entry(u"1-5", 1, 1, 4, kPrintedPages), Entry(u"5-9", 1, 1, 4, kPrintedPages), -1,
       -1, true},
      {"listed pages apart", Entry(u"1-4", 1, 1, 4, kPrintedPages), Entry(u"5-9", 1, 1, 4, kPrintedPages), -1, -1,
       false},
      {"page inside their range", Entry(u"4", 1, 1, 4, kPrintedPages), Entry(u"2-6", 1, 1, 4, kPrintedPages), -1, -1,
       true},
      {"chapter, other facing", Entry(u"3", 0, 0, 1, kChapterFacingNext), Entry(u"3", 0, 0, 1, kChapterFacingPrevious),
       -1, 0, true},
      {"chapter twice", Entry(u"3", 0, 0, 1, kChapterFacingNext), Entry(u"3", 5, 5, 1, kChapterFacingNext), 0, -1,
       false},
      {"other types are skipped", Entry(u"3", 0, 0, 2, 0), Entry(u"3", 0, 0, 1, kChapterFacingNext), -1, -1, false},
  };
  for (const Case& c : cases) {
    // Each case is judged against a fresh list of one entry, so the rows do not influence each
    // other.
    const PageExceptionConflict found = FindPageExceptionConflict({c.existing}, c.added);
    EXPECT_EQ(found.duplicate, c.duplicate) << c.what;
    EXPECT_EQ(found.replace, c.replace) << c.what;
    EXPECT_EQ(found.conflict, c.conflict) << c.what;
  }
}

}  // namespace page_exception_entries_test
