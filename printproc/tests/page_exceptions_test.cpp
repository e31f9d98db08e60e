// The job's page exceptions and tab sheets as the job description hands
// them over: the 30 records of 120 bytes, and the tab block with its
// 140-byte entries; look-ups by page and the 696-byte tab-text record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "printproc/insertion_data.h"
#include "printproc/tab_data.h"
#include "foundation/escape_records.h"

namespace {

using tovproc::CInsertionData;
using tovproc::CTabDataPP;
using tovproc::MediaChoice;

void Put32(std::vector<BYTE>& b, size_t at, DWORD v) {
  for (int i = 0; i < 4; ++i) b[at + i] = BYTE(v >> (8 * i));
}
void Put16(std::vector<BYTE>& b, size_t at, WORD v) {
  b[at] = BYTE(v);
  b[at + 1] = BYTE(v >> 8);
}
void PutText(std::vector<BYTE>& b, size_t at, const std::u16string& t) {
  for (size_t i = 0; i < t.size(); ++i) Put16(b, at + 2 * i, t[i]);
}

struct Exception {
  std::u16string text;
  DWORD media, tray, kind, sub;
};
std::vector<BYTE> Table(const std::vector<Exception>& records) {
  std::vector<BYTE> t(30 * 120, 0);
  for (size_t i = 0; i < records.size(); ++i) {
    const size_t r = i * 120;
    PutText(t, r, records[i].text);
    Put32(t, r + 100, records[i].media);
    Put32(t, r + 104, records[i].tray);
    Put32(t, r + 108, records[i].kind);
    Put32(t, r + 112, records[i].sub);
  }
  return t;
}

// Which pages of a job of `pages` pages take the record's other media.
std::vector<DWORD> OtherMediaPages(const std::u16string& text, DWORD pages) {
  CInsertionData d;
  d.SetPageCount(pages);
  d.Load(Table({{text, 260, 3, tovproc::kExceptionOtherMedia, 0}}).data());
  std::vector<DWORD> out;
  for (DWORD p = 1; p <= pages; ++p)
    if (d.Entry(p) && (d.Entry(p)->flags & 4)) out.push_back(p);
  return out;
}

TEST(PageExceptions, PageListsNamePagesOfTheJobOnly) {
  struct Case {
    const char16_t* text;
    DWORD pages;
    std::vector<DWORD> want;
  } cases[] = {
      {u"2,4-6", 10, {2, 4, 5, 6}}, {u"6-4", 10, {4, 5, 6}}, {u"5-5", 10, {}},   {u"1,,3", 10, {1, 3}},
      {u"-4", 10, {}},              {u" 7", 10, {7}},        {u"8-12", 10, {8, 9, 10}}, {u"x,2", 10, {2}},
      {u"0-3", 10, {}},             {u"11", 10, {}},         {u"3", 0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(OtherMediaPages(c.text, c.pages), c.want) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
}

TEST(PageExceptions, FirstAndLastPagesAndCovers) {
  struct Case {
    std::vector<Exception> records;
    DWORD pages;
    bool first, last, front, back;
    DWORD firstMedia;
  } cases[] = {
      {{{u"first", 261, 2, 4, 0}}, 5, true, false, false, false, 261},
      {{{u"Firstly", 262, 2, 4, 0}}, 5, true, false, false, false, 262},
      {{{u"LAST page", 263, 2, 4, 0}}, 5, false, true, false, false, 0},
      {{{u"First", 264, 2, 4, 0}}, 0, false, false, false, false, 0},   // no pages: no text counts
      {{{u"First", 264, 2, 2, 0}}, 5, false, false, false, false, 0},   // only other media
      {{{u"", 265, 1, 4, 8}}, 5, true, false, false, false, 265},       // the record names the page itself
      {{{u"", 266, 1, 4, 16}}, 5, false, true, false, false, 0},
      {{{u"", 267, 1, 8, 1}, {u"", 268, 1, 8, 2}}, 5, false, false, true, true, 0},
      {{{u"", 269, 1, 8, 4}}, 5, false, false, true, true, 0},
      {{{u"", 270, 1, 0, 4}}, 5, false, false, false, false, 0},        // kind 0 selects nothing
  };
  for (const Case& c : cases) {
    CInsertionData d;
    d.SetPageCount(c.pages);
    d.Load(Table(c.records).data());
    MediaChoice m;
    EXPECT_EQ(d.GetFirstPageMedia(&m) != 0, c.first);
    if (c.first) {
      EXPECT_EQ(m.media, c.firstMedia);
    }
    EXPECT_EQ(d.GetLastPageMedia(&m) != 0, c.last);
    EXPECT_EQ(d.HasFrontCover(), c.front);
    EXPECT_EQ(d.HasBackCover(), c.back);
    // Covers are not page exceptions.
    EXPECT_EQ(d.ExceptionsPresent(), c.first || c.last);
  }
}

TEST(PageExceptions, PerPageMediaPrefersTheFirstAndLastPageRecords) {
  CInsertionData d;
  d.SetPageCount(4);
  d.Load(Table({{u"1-4", 300, 1, 4, 0}, {u"first", 301, 2, 4, 0}, {u"2", 302, 3, 2, 0}}).data());
  MediaChoice m;
  ASSERT_TRUE(d.GetPageMedia(1, &m));
  EXPECT_EQ(m.media, 301u);
  ASSERT_TRUE(d.GetPageMedia(3, &m));
  EXPECT_EQ(m.media, 300u);
  EXPECT_EQ(m.tray, 1u);
  ASSERT_TRUE(d.GetPageMedia(4, &m));  // no last-page record: the page's own
  EXPECT_EQ(m.media, 300u);
  EXPECT_FALSE(d.GetPageMedia(0, &m));
  EXPECT_FALSE(d.GetPageMedia(5, &m));
  // A page inserted after page 2, with its own tray.
  ASSERT_TRUE(d.Entry(2));
  EXPECT_EQ(d.Entry(2)->flags & 2, 2u);
  EXPECT_EQ(d.Entry(2)->insertedMedia, 302u);
  EXPECT_EQ(d.Entry(2)->insertedTray, 3u);
}

TEST(PageExceptions, ChapterMarksAreSortedAndTheLastWordStands) {
  CInsertionData d;
  d.SetPageCount(12);
  d.Load(Table({{u"9", 0, 0, 1, 64}, {u"3", 0, 0, 1, 128}, {u"5", 0, 0, 1, 64}, {u"3", 0, 0, 1, 64},
                {u"7", 0, 0, 1, 32}, {u"20", 0, 0, 1, 64}})
             .data());
  std::vector<std::pair<DWORD, DWORD>> marks;
  for (auto& m : d.ChapterList()) marks.push_back({m.page, m.subKind});
  EXPECT_EQ(marks, (std::vector<std::pair<DWORD, DWORD>>{{3, 64}, {5, 64}, {9, 64}}));
  EXPECT_EQ(d.GetChapterKind(3), 64u);
  EXPECT_EQ(d.GetChapterKind(7), 0u);
  EXPECT_EQ(d.GetChapterKind(0), 0u);
  EXPECT_TRUE(d.ExceptionsPresent());
}

TEST(PageExceptions, ABookletHasOnlyAFrontCover) {
  struct Case {
    DWORD sub;
    DWORD frontMedia;
  } cases[] = {{2, 401}, {1, 401}, {4, 401}};
  for (const Case& c : cases) {
    CInsertionData d;
    d.SetPageCount(8);
    d.Load(Table({{u"", 401, 5, 8, c.sub}}).data());
    d.MergeCoversForBooklet();
    EXPECT_TRUE(d.HasFrontCover()) << c.sub;
    EXPECT_EQ(d.FrontCover().media, c.frontMedia);
    EXPECT_FALSE(d.HasBackCover());
  }
}

TEST(PageExceptions, TheResetKeepsTheExtraSheetWord) {
  std::vector<BYTE> t = Table({{u"1-3", 5, 6, 4, 16}});
  for (size_t i = 0; i < 30; ++i) Put32(t, i * 120 + 116, 0x1 + DWORD(i));
  tovproc::ResetPageExceptionTable(t.data());
  for (size_t i = 0; i < 30; ++i) {
    for (size_t b = 0; b < 116; ++b) ASSERT_EQ(t[i * 120 + b], 0) << i << " " << b;
    EXPECT_EQ(t[i * 120 + 116], BYTE(1 + i));
  }
  // The extra-sheet table of the description is that same word.
  EXPECT_EQ(JobInfo::ExtraSheets, 9216u);
}

// ---- Tabs ----

struct Tab {
  DWORD number, page;
  std::u16string label;
};
std::vector<BYTE> TabBlock(const std::vector<Tab>& tabs, bool on = true) {
  std::vector<BYTE> b(JobInfo::TabBlockSize, 0);
  Put32(b, 0, 0xA1);
  Put32(b, 4, 0xB2);
  Put32(b, 8, DWORD(tabs.size()));
  Put32(b, 16, 5);        // tabs a bank
  Put16(b, 20, 2200);     // tab page width
  Put16(b, 22, 2970);
  Put16(b, 24, 0xC3);
  Put16(b, 26, 0xD4);
  Put16(b, 28, 0xE5);
  Put32(b, 32, 0xF6);
  Put32(b, 36, 0x67);
  for (size_t i = 0; i < tabs.size(); ++i) {
    Put32(b, 40 + 140 * i, tabs[i].number);
    Put32(b, 44 + 140 * i, tabs[i].page);
    PutText(b, 48 + 140 * i, tabs[i].label);
  }
  Put32(b, 7040, 0x78);
  Put32(b, 7044, 0x89);
  PutText(b, 7048, u"Sans");
  Put32(b, 7560, 0x9A);
  b[7564] = on ? 1 : 0;
  return b;
}

TEST(TabSheets, TabsForPagesBeyondTheJobAreDroppedAndTheFirstEntryOfAPageStands) {
  CTabDataPP tabs;
  tabs.SetPageCount(10);
  tabs.Load(TabBlock({{1, 3, u"Intro"}, {2, 12, u"Late"}, {3, 3, u"Again"}, {4, 10, u"End"}}).data());
  EXPECT_TRUE(tabs.HasTabs());
  EXPECT_TRUE(tabs.HasTab(3));
  EXPECT_TRUE(tabs.HasTab(10));
  EXPECT_FALSE(tabs.HasTab(12));
  std::vector<BYTE> geometry(26, 0xEE), text(696, 0);
  EXPECT_EQ(tabs.GetTabRecord(12, geometry.data(), text.data()), 0);
  EXPECT_EQ(tabs.GetTabRecord(0, geometry.data(), text.data()), 0);
  EXPECT_EQ(tabs.GetTabRecord(4, geometry.data(), text.data()), 0);
  ASSERT_EQ(tabs.GetTabRecord(3, geometry.data(), text.data()), 1);
  EXPECT_EQ(text[4], 'I');  // the first entry's label
  // More entries announced than the block holds are not read past it.
  std::vector<BYTE> block = TabBlock({{1, 2, u"A"}});
  Put32(block, 8, 0xFFFFFFFF);
  CTabDataPP bounded;
  bounded.SetPageCount(10);
  bounded.Load(block.data());
  EXPECT_TRUE(bounded.HasTab(2));
}

TEST(TabSheets, ABlockWithoutTabsLeavesNone) {
  CTabDataPP tabs;
  tabs.SetPageCount(10);
  for (DWORD p = 0; p <= 11; ++p) EXPECT_FALSE(tabs.HasTab(p));
  EXPECT_FALSE(tabs.HasTabs());
}

// The tab-text record, byte for byte as the render plug-in reads it.
TEST(TabSheets, TheTabTextRecordHoldsTheEntryAndTheHeader) {
  CTabDataPP tabs;
  tabs.SetPageCount(10);
  tabs.Load(TabBlock({{7, 4, u"Chapter"}}).data());
  tabs.SetTabPaperSize(4, 9);
  std::vector<BYTE> geometry(26, 0xEE), text(696, 0xEE);
  ASSERT_EQ(tabs.GetTabRecord(4, geometry.data(), text.data()), 1);
  std::vector<BYTE> want(696, 0xEE);
  Put32(want, 0, 7);
  for (size_t i = 0; i < 66; ++i) Put16(want, 4 + 2 * i, i < 7 ? u"Chapter"[i] : 0);
  Put32(want, 136, 0xA1);
  Put32(want, 140, 0xB2);
  Put16(want, 144, 2200);
  Put16(want, 146, 2970);
  Put32(want, 148, 5);
  Put32(want, 152, 0x67);
  Put32(want, 156, 1);
  Put32(want, 160, 0xF6);
  Put32(want, 164, 0x78);
  Put32(want, 168, 0x89);
  for (size_t i = 0; i < 256; ++i) Put16(want, 172 + 2 * i, i < 4 ? u"Sans"[i] : 0);
  Put32(want, 684, 0x9A);
  Put16(want, 688, 0xC3);
  Put16(want, 690, 0xD4);
  Put16(want, 692, 0xE5);
  EXPECT_EQ(text, want);
  std::vector<BYTE> wantGeometry(26, 0xEE);
  Put32(wantGeometry, 0, 0xA1);
  Put32(wantGeometry, 4, 0xB2);
  Put16(wantGeometry, 8, 2200);
  Put16(wantGeometry, 10, 2970);
  Put16(wantGeometry, 20, 9);
  Put16(wantGeometry, 22, 0xD4);
  Put16(wantGeometry, 24, 0xE5);
  EXPECT_EQ(geometry, wantGeometry);
}

TEST(TabSheets, TheResetClearsPagesAndLabelsButNotTabNumbers) {
  std::vector<BYTE> b = TabBlock({{7, 4, u"Chapter"}, {8, 5, u"Two"}});
  tovproc::ResetTabBlock(b.data());
  for (size_t at : {0, 4, 32, 36}) EXPECT_EQ(b[at], 0) << at;
  EXPECT_EQ(b[40], 7);
  EXPECT_EQ(b[44], 0);
  EXPECT_EQ(b[48], 0);
  EXPECT_EQ(b[180], 8);
  EXPECT_EQ(b[16], 5);  // the rest of the header stays
}

}  // namespace
