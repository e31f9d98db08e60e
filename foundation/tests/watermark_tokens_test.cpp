#include "foundation/watermark_tokens.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/identity.h"
#include "platform/text.h"
#include "test_root.h"

TEST(WatermarkTokens, RecognizersCompareAsEachMacroRequires) {
  WatermarkTokens t;
  struct Case {
    bool (WatermarkTokens::*is)(const char16_t*) const;
    const char16_t* text;
    bool expected;
  } cases[] = {
      {&WatermarkTokens::IsDateTimeToken, u"Date and Time", true},
      {&WatermarkTokens::IsDateTimeToken, u"date and time", false},
      {&WatermarkTokens::IsDateTimeToken, u"Date and Time ", false},
      {&WatermarkTokens::IsComputerNameToken, u"computer NAME", true},
      {&WatermarkTokens::IsComputerNameToken, u"Computer Names", false},
      {&WatermarkTokens::IsDocumentNameToken, u"Document Name", true},
      {&WatermarkTokens::IsPageNumberToken, u"Page Number", true},
      {&WatermarkTokens::IsPageNumberToken, u"page number", false},
      {&WatermarkTokens::IsWatermarkImageToken, u"Watermark Image", true},
      {&WatermarkTokens::IsUserNameToken, u"   [Username]", true},
      {&WatermarkTokens::IsUserNameToken, u"[Username]", true},
      {&WatermarkTokens::IsUserNameToken, u"[Username] ", false},
      {&WatermarkTokens::IsUserNameToken, u"   ", false},
      {&WatermarkTokens::IsUserNameToken, nullptr, false},
      {&WatermarkTokens::IsDateTimeToken, nullptr, false},
      {&WatermarkTokens::IsComputerNameToken, nullptr, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ((t.*c.is)(c.text), c.expected) << (c.text ? platform::ToUtf8(c.text) : "(null)");

  // Localized tokens replace the built-in ones.
  std::map<UINT, std::u16string> german = {{7528, u"Datum und Uhrzeit"}, {7060, u"[Benutzername]"}};
  WatermarkTokens de([&](UINT id, std::u16string& text) {
    auto it = german.find(id);
    if (it == german.end()) return false;
    text = it->second;
    return true;
  });
  EXPECT_TRUE(de.IsDateTimeToken(u"Datum und Uhrzeit"));
  EXPECT_FALSE(de.IsDateTimeToken(u"Date and Time"));
  EXPECT_TRUE(de.IsUserNameToken(u" [Benutzername]"));
  EXPECT_TRUE(de.IsPageNumberToken(u"Page Number")) << "missing strings fall back to English";
}

TEST(WatermarkTokens, DateAndTimeTexts) {
  WatermarkTokens t;
  struct Case {
    WORD hour, minute, second;
    int order, time;
    const char16_t* text;
  } cases[] = {
      {13, 7, 9, 1, 0, u"05/03/2024 01:07:09 PM"},
      {13, 7, 9, 2, 1, u"2024/03/05 13:07:09"},
      {13, 7, 9, 0, 1, u"03/05/2024 13:07:09"},
      {13, 7, 9, 9, 1, u"03/05/2024 13:07:09"},
      {0, 0, 0, 0, 0, u"03/05/2024 12:00:00 AM"},
      {12, 30, 0, 0, 0, u"03/05/2024 12:30:00 PM"},
      {11, 59, 59, 0, 0, u"03/05/2024 11:59:59 AM"},
      {13, 7, 9, 1, 2, u"05/03/2024 "},  // an unknown time code adds no time
  };
  for (const Case& c : cases) {
    char16_t out[64] = {};
    EXPECT_TRUE(t.FormatDateTime(2024, 3, 2, 5, c.hour, c.minute, c.second, 0, c.order, c.time, out, 64));
    EXPECT_EQ(std::u16string(out), c.text);
  }
  char16_t small[12];
  EXPECT_FALSE(t.FormatDateTime(2024, 3, 2, 5, 13, 7, 9, 0, 1, 1, small, 12));
  EXPECT_FALSE(t.FormatDateTime(2024, 3, 2, 5, 13, 7, 9, 0, 1, 1, nullptr, 12));
  EXPECT_FALSE(t.FormatDateTime(2024, 3, 2, 5, 13, 7, 9, 0, 1, 1, small, 0));

  WatermarkTokens de([](UINT id, std::u16string& text) {
    if (id != 7530) return false;
    text = u"nachm.";
    return true;
  });
  char16_t out[64] = {};
  ASSERT_TRUE(de.FormatDateTime(2024, 3, 2, 5, 13, 7, 9, 0, 1, 0, out, 64));
  EXPECT_EQ(std::u16string(out), u"05/03/2024 01:07:09 nachm.");
}

TEST(WatermarkTokens, SplitsWordsAndBracketedMacros) {
  struct Case {
    std::u16string text;
    std::vector<std::u16string> tokens;
  } cases[] = {
      {u"Printed by [User Name] on [Date and Time]", {u"Printed", u"by", u"[User Name]", u"on", u"[Date and Time]"}},
      {u"  Page: [[Page Number]]  of 3,5-x.y!", {u"Page:", u"[[Page Number]]", u"of", u"3,5-x.y!"}},
      {u"Gr\u00fc\u00dfe f\u00fcr \u4e2d\u6587", {u"Gr\u00fc\u00dfe", u"f\u00fcr", u"\u4e2d\u6587"}},
      {u"[open without close", {u"open", u"without", u"close"}},
      {u"a]b []", {u"a", u"b", u"[]"}},
      {u"", {}},
      {u"   ", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::u16string> tokens = {u"stale"};
    EXPECT_EQ(SplitTextTokens(tokens, c.text), c.tokens) << platform::ToUtf8(c.text);
  }
}

TEST(WatermarkTokens, RecordStringsReadWithinBounds) {
  // "A" U+4E00, NUL, zero byte; then "Hi", NUL, zero byte: 7 + 7 bytes.
  const BYTE record[] = {0x41, 0x00, 0x00, 0x4E, 0x00, 0x00, 0x00, 0x48, 0x00, 0x69, 0x00, 0x00, 0x00, 0x00};
  const BYTE* cursor = record;
  DWORD remaining = sizeof record;
  char16_t out[256] = {};
  ReadBoundedWideStringFromBuffer(cursor, remaining, out);
  EXPECT_EQ(std::u16string(out), u"A\u4E00");
  EXPECT_EQ(cursor, record + 7);
  EXPECT_EQ(remaining, 7u);
  ReadBoundedWideStringFromBuffer(cursor, remaining, out);
  EXPECT_EQ(std::u16string(out), u"Hi");
  EXPECT_EQ(cursor, record + sizeof record);
  EXPECT_EQ(remaining, 0u) << "cursor and count move together";
  ReadBoundedWideStringFromBuffer(cursor, remaining, out);
  EXPECT_EQ(cursor, record + sizeof record);
  EXPECT_EQ(std::u16string(out), u"Hi");

  // No NUL inside the record: nothing read, nothing passed.
  const BYTE open[] = {0x41, 0x00, 0x42, 0x00, 0x43};
  cursor = open;
  remaining = sizeof open;
  char16_t keep[256] = u"kept";
  ReadBoundedWideStringFromBuffer(cursor, remaining, keep);
  EXPECT_EQ(std::u16string(keep), u"kept");
  EXPECT_EQ(cursor, open + sizeof open);
  EXPECT_EQ(remaining, 0u);

  // A text of 256 characters does not fit the out buffer but is skipped.
  std::vector<BYTE> longRec;
  for (int i = 0; i < 256; ++i) longRec.insert(longRec.end(), {0x5A, 0x00});
  longRec.insert(longRec.end(), {0, 0, 0, 0x51, 0x00, 0, 0, 0});
  cursor = longRec.data();
  remaining = DWORD(longRec.size());
  ReadBoundedWideStringFromBuffer(cursor, remaining, keep);
  EXPECT_EQ(std::u16string(keep), u"kept");
  ReadBoundedWideStringFromBuffer(cursor, remaining, keep);
  EXPECT_EQ(std::u16string(keep), u"Q");
  EXPECT_EQ(remaining, 0u);
}

TEST(WatermarkTokens, ComputerNameFromTheMachine) {
  tovtest::TempRoot root;
  char16_t name[64] = {};
  ASSERT_TRUE(GetComputerNameString(name, 64));
  EXPECT_EQ(std::u16string(name), platform::ComputerName());
  EXPECT_FALSE(GetComputerNameString(nullptr, 64));
}
