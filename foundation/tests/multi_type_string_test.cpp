/*
 * Fixes the contract of MultiTypeString, which holds one text in a narrow and a wide form, and of
 * the free string helpers next to it. Two codes carry the state: origin() is 0 for narrow, 1 for
 * wide and 2 for neither, while current() is 1 when only the narrow form is up to date, 2 when
 * only the wide one is and 3 when both are. A change leaves one form current, and reading the
 * other converts it and brings the code to 3. The order of checks therefore matters: current() is
 * tested before Narrow or Wide, whose reads can alter it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/multi_type_string.h"
#include "platform/text.h"

namespace {
// Takes a non-const reference because reading may convert the text and update the state.
std::string Narrow(MultiTypeString& s) { return s.GetNarrow(); }
std::u16string Wide(MultiTypeString& s) { return s.GetWide(); }
}  // namespace

TEST(MultiTypeString, ConstructionSetsOriginAndCurrent) {
  // A null pointer leaves nothing to convert, so both forms count as current, yet the origin still
  // follows the pointer's type. An empty std::u16string is treated as real wide text and gives 2.
  // The casts pick the overload, which a bare nullptr could not do.
  struct Case {
    MultiTypeString s;
    int origin, current;
  } cases[] = {
      {MultiTypeString(), 2, 3},
      {MultiTypeString("x"), 0, 1},
      {MultiTypeString(static_cast<const char*>(nullptr)), 0, 3},
      {MultiTypeString(u"x"), 1, 2},
      {MultiTypeString(static_cast<const char16_t*>(nullptr)), 1, 3},
      {MultiTypeString(std::u16string()), 1, 2},
  };
  for (auto& c : cases) {
    EXPECT_EQ(c.s.origin(), c.origin);
    EXPECT_EQ(c.s.current(), c.current);
  }
}

TEST(MultiTypeString, ReadingTheOtherFormConvertsOnceAndKeepsBoth) {
  MultiTypeString s(u"Paper");
  EXPECT_EQ(s.current(), 2);
  // The narrow argument makes the wide-only string produce its narrow form, so a mere search moves
  // current() from 2 to 3.
  EXPECT_EQ(s.Find("pe", 0), 2);
  EXPECT_EQ(s.current(), 3);
  EXPECT_EQ(Narrow(s), "Paper");
  EXPECT_EQ(Wide(s), u"Paper");

  // Assigning narrow text leaves the wide form stale until it is read again.
  MultiTypeString t(u"Letter");
  t = "A4";
  EXPECT_EQ(t.current(), 1);
  // Must give the new text and not the "Letter" still held in the wide form.
  EXPECT_EQ(Wide(t), u"A4");
  EXPECT_EQ(t.current(), 3);
  t = u"B5";
  EXPECT_EQ(Narrow(t), "B5");
}

TEST(MultiTypeString, ChangesLeaveOnlyTheChangedFormCurrent) {
  MultiTypeString s("ab");
  s.Synchronize();
  // The type of the argument decides which form is edited: wide text here leaves 2, and narrow
  // text below leaves 1.
  s.Insert(1, u"X");
  EXPECT_EQ(s.current(), 2);
  EXPECT_EQ(Narrow(s), "aXb");
  // Position -1 means the end of the text.
  s.Insert(-1, "z");
  EXPECT_EQ(s.current(), 1);
  EXPECT_EQ(Wide(s), u"aXbz");
  s.Insert(99, "q");  // beyond the end: unchanged
  // Still 3 from the Wide read above; a refused insert does not touch the state.
  EXPECT_EQ(s.current(), 3);
  EXPECT_EQ(Narrow(s), "aXbz");

  MultiTypeString w(u"cd");
  MultiTypeString n("ef");
  s = "ab";
  s.Append(w);  // the other is wide-only: wide append
  EXPECT_EQ(s.current(), 2);
  EXPECT_EQ(Narrow(s), "abcd");
  s += n;  // the other is narrow-only: narrow append
  EXPECT_EQ(s.current(), 1);
  EXPECT_EQ(Wide(s), u"abcdef");

  MultiTypeString both("gh");
  both.Synchronize();
  s.Append(both);  // both forms: Append goes narrow, += goes wide
  EXPECT_EQ(s.current(), 1);
  s += both;
  EXPECT_EQ(s.current(), 2);
  EXPECT_EQ(Narrow(s), "abcdefghgh");
  EXPECT_FALSE(s.Append(static_cast<const char16_t*>(nullptr)));

  MultiTypeString sum = "<" + w;
  EXPECT_EQ(Narrow(sum), "<cd");
  MultiTypeString tail = w + ">";
  // The narrow literal decides the form of the result, even though w is wide.
  EXPECT_EQ(tail.current(), 1);
  EXPECT_EQ(Wide(tail), u"cd>");
}

TEST(MultiTypeString, SearchOperations) {
  MultiTypeString s("abcabc");
  MultiTypeString bc(u"bc");
  EXPECT_EQ(s.Find(bc, 0), 1);
  // Starting at 2 skips the match at 1 and finds the one at 4.
  EXPECT_EQ(s.Find(bc, 2), 4);
  EXPECT_EQ(s.Find("zz", 0), -1);
  EXPECT_EQ(s.Find(static_cast<const char*>(nullptr), 0), -1);
  EXPECT_EQ(s.ReverseFind("bc", 5), 4);
  // Searches backwards from 3, so the match at 4 is out of reach.
  EXPECT_EQ(s.ReverseFind(u"bc", 3), 1);
  EXPECT_EQ(s.FindFirstOf("cx", 0), 2);
  EXPECT_EQ(s.FindLastOf(u"ab", 5), 4);
  // Index 2 holds c, which is not in the set, so the search steps back to the b at 1.
  EXPECT_EQ(s.FindLastOf(u"ab", 2), 1);
  EXPECT_EQ(s.FindFirstOf(static_cast<const char16_t*>(nullptr), 0), -1);

  MultiTypeString aaaa("aaaa");
  // Matches may overlap: they start at 0, 1 and 2.
  EXPECT_EQ(aaaa.CountOccurrences("aa"), 3);
  EXPECT_EQ(aaaa.CountOccurrences(u"aa"), 3);
  EXPECT_EQ(aaaa.CountOccurrences(""), 5);  // found at every position
  MultiTypeString empty;
  // An empty MultiTypeString counts as 0, unlike the empty literal above.
  EXPECT_EQ(aaaa.CountOccurrences(empty), 0);
  EXPECT_EQ(empty.CountOccurrences("a"), 0);
}

TEST(MultiTypeString, EqualsAndCompare) {
  MultiTypeString abc("abc"), ABC(u"ABC"), abcWide(u"abc");
  EXPECT_TRUE(abc.Equals(abcWide));
  // Results are exactly -1, 0 or 1. With case respected, a (0x61) sorts after A (0x41).
  EXPECT_EQ(abc.Compare(ABC, false), 1);
  EXPECT_EQ(abc.Compare(ABC, true), 0);
  EXPECT_EQ(ABC.Compare(abc, false), -1);
  MultiTypeString ab("ab");
  EXPECT_EQ(ab.Compare(abc, false), -1);  // a proper prefix sorts first
  MultiTypeString high("\xE9");           // above 0x7F sorts after ASCII
  EXPECT_EQ(high.Compare(abc, false), 1);
}

TEST(MultiTypeString, EraseRemoveSubstring) {
  MultiTypeString s(u"abcd");
  // A range running past the end is refused as a whole, not shortened: 2 + 5 exceeds the 4
  // characters.
  EXPECT_FALSE(s.Erase(2, 5));
  EXPECT_EQ(Wide(s), u"abcd");
  EXPECT_FALSE(s.Erase(4, 1));
  EXPECT_TRUE(s.Erase(1, 2));
  EXPECT_EQ(s.current(), 2);
  EXPECT_EQ(Wide(s), u"ad");
  MultiTypeString n("hello");
  // Count -1 erases everything from the position on.
  EXPECT_TRUE(n.Erase(2, -1));
  EXPECT_EQ(Narrow(n), "he");

  MultiTypeString r("a-b-c");
  // Removes only the first match, so the second dash needs another call.
  EXPECT_TRUE(r.Remove("-"));
  EXPECT_EQ(Narrow(r), "ab-c");
  MultiTypeString dash(u"-");
  EXPECT_TRUE(r.Remove(dash));
  EXPECT_EQ(r.current(), 2);
  EXPECT_EQ(Narrow(r), "abc");
  EXPECT_FALSE(r.Remove("x"));
  EXPECT_FALSE(r.Remove(static_cast<const char*>(nullptr)));

  // Unlike Erase, a length beyond the end is cut: from 1, only two of the five characters exist.
  MultiTypeString sub = r.Substring(1, 5);  // r holds both forms: narrow part
  EXPECT_EQ(sub.origin(), 0);
  EXPECT_EQ(Wide(sub), u"bc");
  MultiTypeString wideOnly(u"wxyz");
  MultiTypeString wsub = wideOnly.Substring(1, 2);
  EXPECT_EQ(wsub.origin(), 1);
  EXPECT_EQ(wsub.current(), 2);
  EXPECT_EQ(Narrow(wsub), "xy");
  // A start at the end gives a string in the default state, hence origin 2.
  MultiTypeString none = r.Substring(3, 1);
  EXPECT_EQ(none.origin(), 2);
  EXPECT_TRUE(none.IsEmpty());
  EXPECT_TRUE(r.Substring(0, 0).IsEmpty());

  MultiTypeString low("MiXeD");
  low.MakeLower();
  EXPECT_EQ(Narrow(low), "mixed");
  EXPECT_TRUE(low.Clear());
  EXPECT_EQ(low.current(), 3);
  // The result tells whether there was something to clear.
  EXPECT_FALSE(low.Clear());
}

TEST(MultiTypeString, Tokenize) {
  // Empty tokens are kept at the front and between delimiters, but a trailing delimiter adds none:
  // "a,,b," gives three tokens, not four. Without delimiters the whole text is one token, and only
  // empty text returns false.
  struct Case {
    const char* text;
    const char16_t* delims;
    bool result;
    std::vector<std::string> tokens;
  } cases[] = {
      {"a,,b,", u",", true, {"a", "", "b"}},
      {",a", u",", true, {"", "a"}},
      {"a;b,c", u",;", true, {"a", "b", "c"}},
      {"abc", u"", true, {"abc"}},
      {"", u",", false, {}},
  };
  for (const auto& c : cases) {
    MultiTypeString s(c.text);
    MultiTypeString d(c.delims);
    std::vector<MultiTypeString> tokens;
    EXPECT_EQ(s.Tokenize(d, tokens), c.result) << c.text;
    std::vector<std::string> got;
    for (auto& t : tokens) got.push_back(t.GetNarrow());
    EXPECT_EQ(got, c.tokens) << c.text;
  }
}

TEST(MultiTypeString, DoubleByteCodePageRoundTrip) {
  // The code page is shared state, so it is saved here and put back at the end for the tests that
  // follow.
  UINT previous = platform::AnsiCodePage();
  platform::SetAnsiCodePage(932);
  // "Japanese" in Shift-JIS, two bytes per character.
  const char sjis[] = "\x93\xfa\x96\x7b\x8c\xea";
  MultiTypeString s(sjis);
  EXPECT_EQ(Wide(s), u"\u65E5\u672C\u8A9E");
  MultiTypeString back(Wide(s).c_str());
  EXPECT_EQ(Narrow(back), sjis);
  std::string ansi;
  EXPECT_TRUE(WideToAnsiString(u"\u65E5\u672C\u8A9E", ansi));
  EXPECT_EQ(ansi, sjis);
  std::u16string wide;
  // This helper is told the code page, whereas WideToAnsiString above takes no such argument.
  EXPECT_TRUE(MultiByteToWideString(sjis, wide, 932));
  EXPECT_EQ(wide, u"\u65E5\u672C\u8A9E");
  platform::SetAnsiCodePage(previous);
}

TEST(StringHelpers, Utf8AndTrim) {
  std::string utf8;
  EXPECT_TRUE(WideToUtf8String(u"\u00E9\u20AC", utf8));
  // Two bytes for U+00E9 and three for U+20AC.
  EXPECT_EQ(utf8, "\xC3\xA9\xE2\x82\xAC");

  struct Case {
    std::u16string in;
    bool leading, trailing;
    std::u16string out;
  } cases[] = {
      {u"  x  ", true, true, u"x"},   {u"  x  ", true, false, u"x  "}, {u"  x  ", false, true, u"  x"},
      {u"   ", true, true, u""},      {u"  x  ", false, false, u"  x  "}, {u"\t\r\nx", true, true, u"x"},
      {u"\u3000x\u3000", true, true, u"\u3000x\u3000"},  // never white space at 256 and above
  };
  // Iterates by value because TrimWhitespace edits its argument in place.
  for (auto c : cases) {
    TrimWhitespace(c.in, c.leading, c.trailing);
    EXPECT_EQ(c.in, c.out);
  }
}

TEST(StringHelpers, LoadFileVersionInfoFindsTheFixedPart) {
  VS_FIXEDFILEINFO* fixed = nullptr;
  // The caller owns the block and releases it with delete[]. The fixed part points into that
  // block, so it must not be used afterwards.
  BYTE* block = LoadFileVersionInfo(u"leaktest.dll", &fixed);
  ASSERT_NE(block, nullptr);
  ASSERT_NE(fixed, nullptr);
  EXPECT_GT(reinterpret_cast<BYTE*>(fixed), block);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileVersionMS, (1u << 16) | 2u);
  EXPECT_EQ(fixed->dwFileVersionLS, (3u << 16) | 4u);
  delete[] block;
  // Starts from a non-null value so that the last check proves a failed load resets the pointer.
  fixed = reinterpret_cast<VS_FIXEDFILEINFO*>(1);
  EXPECT_EQ(LoadFileVersionInfo(u"C:\\Windows\\nothing.dll", &fixed), nullptr);
  EXPECT_EQ(fixed, nullptr);
}
