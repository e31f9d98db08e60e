// Macro and dynamic watermark texts expanded from the job's facts, with the
// built-in English macro names.
#include <gtest/gtest.h>

#include <string>

#include "foundation/watermark_tokens.h"
#include "render/overlays/page_watermarks.h"

namespace {

// Both tests share these facts, and the expected texts repeat the values literally, so a change
// here must be made in the tables too.
WatermarkJobFacts Facts() {
  WatermarkJobFacts f;
  f.submittedText = u"12/15/2026 5:30:00 AM";
  f.documentName = u"report.txt";
  f.userName = u"alice";
  f.computerName = u"HOST1";
  f.pageNumber = 3;
  return f;
}

TEST(WatermarkMacro, PlainWatermarkNamesAreReplacedByTheirValues) {
  const WatermarkTokens tokens;
  struct Case {
    const char16_t* name;
    const char16_t* text;
    bool date, document;
  };
  // The watermark's name selects the macro, and lower-case "computer name" shows that case does
  // not matter. "Confidential" is no macro name, so the stored text stays. A page number raises
  // the document flag as well.
  const Case cases[] = {
      {u"Date and Time", u"12/15/2026 5:30:00 AM", true, false},
      {u"Document Name", u"report.txt", false, true},
      {u"Page Number", u"3", false, true},
      {u"computer name", u"HOST1", false, false},
      {u"Confidential", u"stored", false, false},
  };
  const WatermarkJobFacts facts = Facts();
  for (const Case& c : cases) {
    std::u16string text = u"stored";
    WatermarkStampFlags flags;
    ResolveWatermarkText(tokens, c.name, u"", 0, &facts, &text, &flags);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(flags.dateStamp, c.date);
    EXPECT_EQ(flags.documentStamp, c.document);
  }
  // A job without a document name, or unreadable job facts, keep the text.
  WatermarkJobFacts noDocument = facts;
  noDocument.documentName.clear();
  std::u16string text = u"stored";
  // Both calls below share these flags, so the last check covers the pair and not one call alone.
  WatermarkStampFlags flags;
  ResolveWatermarkText(tokens, u"Document Name", u"", 0, &noDocument, &text, &flags);
  EXPECT_EQ(text, u"stored");
  ResolveWatermarkText(tokens, u"Page Number", u"", 0, nullptr, &text, &flags);
  EXPECT_EQ(text, u"stored");
  EXPECT_TRUE(flags.documentStamp);
}

TEST(WatermarkMacro, DynamicTextExpandsWordsAndMacros) {
  const WatermarkTokens tokens;
  const WatermarkJobFacts facts = Facts();
  struct Case {
    const char16_t* dynamic;
    const char16_t* text;
    bool pageFlag;
  };
  // Text is rebuilt word by word with a space after each, hence the trailing space. In the first
  // row double brackets yield a literal "[Username]", the page macro yields 3, and the unknown
  // "[Bogus]" disappears without leaving a space.
  const Case cases[] = {
      {u"[[Username]] internal [Page Number] [Bogus]", u"[Username] internal 3 ", true},
      {u"[Username] [Date and Time]", u"alice 12/15/2026 5:30:00 AM ", false},
      {u"Draft [Document Name] on [Computer Name]", u"Draft report.txt on HOST1 ", false},
      {u"", u"", false},
  };
  for (const Case& c : cases) {
    std::u16string text = u"old";
    WatermarkStampFlags flags;
    ResolveWatermarkText(tokens, u"Dynamic", c.dynamic, 5, &facts, &text, &flags);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(flags.pageNumber, c.pageFlag);
    // Holds for the row with "[Date and Time]" too: inside a dynamic text that macro does not
    // raise the date flag.
    EXPECT_FALSE(flags.dateStamp);
  }
  std::u16string text = u"old";
  WatermarkStampFlags flags;
  ResolveWatermarkText(tokens, u"Dynamic", u"[Page Number]", 2, nullptr, &text, &flags);
  // Without job facts the old text survives, unlike the empty dynamic text above, which clears it.
  EXPECT_EQ(text, u"old");

  // The rebuilt text never exceeds 255 characters.
  std::u16string longText;
  // 100 words of 5 characters make 500. The limit is met exactly after 51 words, 51 * 5 = 255, so
  // this input does not show how a word across the limit is treated.
  for (int i = 0; i < 100; ++i) longText += u"word ";
  ResolveWatermarkText(tokens, u"Dynamic", longText, 1, &facts, &text, &flags);
  EXPECT_EQ(text.size(), kMaxWatermarkText);
}

}  // namespace
