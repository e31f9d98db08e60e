// The text stamp's composition: keywords expanded, "[[" items copied as
// written, the day-half suffix of a twelve-hour clock.
#include <gtest/gtest.h>

#include "platform/text.h"
#include "printproc/stamp.h"

namespace {

using tovproc::StampJob;

StampJob Job(WORD hour, WORD minute, bool hour24) {
  StampJob j;
  j.user = u"ann";
  j.document = u"Report";
  j.computer = u"DESK7";
  j.submitted = SYSTEMTIME{2026, 12, 2, 15, hour, minute, 9, 0};
  j.hour24 = hour24;
  return j;
}

TEST(Stamp, ItemListsComposeWordByWord) {
  const WatermarkTokens tokens;
  struct Case {
    const char16_t* items;
    DWORD page;
    const char* text;
  } cases[] = {
      {u"Draft [Page Number]", 7, "Draft 7 "},
      {u"[[Page Number]]", 7, "[[Page Number]] "},
      {u"[Username] [Document Name] [Computer Name]", 1, "ann Report DESK7 "},
      {u"[Unknown] x", 1, "x "},
      {u"", 1, ""},
      {u"[Date and Time]", 1, "12/15/2026 02:05:09 PM "},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.items));
    EXPECT_EQ(platform::ToUtf8(tovproc::ComposeStampItems(tokens, c.items, Job(14, 5, false), c.page)), c.text);
  }
  EXPECT_TRUE(tovproc::StampHasPageNumber(tokens, u"Copy [Page Number]"));
  EXPECT_FALSE(tovproc::StampHasPageNumber(tokens, u"Page Number"));
}

TEST(Stamp, TheDateAndTimeTokenGetsItsDayHalf) {
  const WatermarkTokens tokens;
  std::u16string text, suffix;
  ASSERT_TRUE(tovproc::ExpandStampToken(tokens, u"Date and Time", Job(14, 5, false), 1, &text, &suffix));
  EXPECT_EQ(platform::ToUtf8(suffix), "PM");
  ASSERT_TRUE(tovproc::ExpandStampToken(tokens, u"Date and Time", Job(9, 5, false), 1, &text, &suffix));
  EXPECT_EQ(platform::ToUtf8(suffix), "AM");
  ASSERT_TRUE(tovproc::ExpandStampToken(tokens, u"Date and Time", Job(14, 5, true), 1, &text, &suffix));
  EXPECT_EQ(platform::ToUtf8(text), "12/15/2026 14:05:09");
  EXPECT_TRUE(suffix.empty());
  ASSERT_TRUE(tovproc::ExpandStampToken(tokens, u"Page Number", Job(1, 0, false), 12, &text, &suffix));
  EXPECT_EQ(platform::ToUtf8(text), "12");
  EXPECT_FALSE(tovproc::ExpandStampToken(tokens, u"CONFIDENTIAL", Job(1, 0, false), 1, &text, &suffix));
}

}  // namespace
