// Page-number lists: what the fields take while typing, pasting and leaving,
// the parse into pages and ranges, and the overlap test of the conflict rules.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "eventdlg/page_numbers.h"
#include "win32/memory.h"
#include "win32/strings.h"
#include "win32/user.h"
#include "win32/user_desktop.h"

namespace page_numbers_test {

// A text of exactly n digits that repeats 0 to 9, used to reach the length limits.
std::u16string Digits(int n) {
  std::u16string s;
  for (int i = 0; i < n; ++i) s += char16_t(u'0' + i % 10);
  return s;
}

TEST(PageNumberField, TypedCharacters) {
  struct Case {
    const char* what;
    std::u16string text;
    int caret;
    char16_t character;
    bool accepted;
  };
  // The limit is 49 characters. With 48 present a digit still fits as the last one, but a
  // separator is refused, as it would take the last place and leave none for a digit after it.
  // Next to existing text, a separator needs a digit before it and may not stand against another
  // separator, except when that one is the final character.
  const Case cases[] = {
      {"a digit into an empty field", u"", 0, u'7', true},
      {"backspace", u"12", 2, 8, true},
      {"a comma into an empty field", u"", 0, u',', false},
      {"a dash at the start", u"12", 0, u'-', false},
      {"a comma after a digit", u"12", 2, u',', true},
      {"a second comma right after a comma", u"12,", 3, u',', false},
      {"a dash right after a comma", u"12,", 3, u'-', false},
      {"a caret of -1 counts as the end", u"12", -1, u'-', true},
      {"a separator before a digit", u"1234", 2, u',', true},
      {"a separator before a separator with more after", u"12,34", 2, u'-', false},
      {"a separator with one character after", u"12,", 2, u'-', true},
      {"a letter", u"1", 1, u'a', false},
      {"a blank", u"1", 1, u' ', false},
      {"a control character", u"1", 1, 1, false},
      {"a digit at 48 characters", Digits(48), 48, u'5', true},
      {"a separator at 48 characters", Digits(48), 48, u',', false},
      {"a digit at 49 characters", Digits(49), 49, u'5', false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AcceptPageNumberChar(c.text, c.caret, c.character), c.accepted) << c.what;
}

TEST(PageNumberField, PastedAndLeftTexts) {
  // Cleaning stops at the first character that typing would refuse and drops the rest, so "12a3"
  // gives "12" and not "123". A separator left at the end stays: "1,,2" becomes "1,".
  const std::pair<std::u16string, std::u16string> pasted[] = {
      {u"12a3", u"12"},
      {Digits(60), Digits(49)},
      {u"1,2-3", u"1,2-3"},
      {u",12", u""},
      {u"1,,2", u"1,"},
      {u"1, 3", u"1,"},
      {Digits(48) + u",5", Digits(48)},
  };
  for (const auto& [in, out] : pasted) EXPECT_EQ(CleanPageNumberText(in), out);
  // Trimming takes off a separator at the end and leaves other texts, including the empty one,
  // unchanged.
  EXPECT_EQ(TrimPageNumberSeparator(u"1-"), u"1");
  EXPECT_EQ(TrimPageNumberSeparator(u"1,"), u"1");
  EXPECT_EQ(TrimPageNumberSeparator(u"1"), u"1");
  EXPECT_EQ(TrimPageNumberSeparator(u""), u"");
}

// The same rules reached through a real edit control, as a user types.
TEST(PageNumberField, SubclassedEditControl) {
  HWND edit = CreateWindowExW(0, u"Edit", u"", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  SubclassPageNumberEdit(edit);
  // Typing differs from pasting in that a refused character is skipped and the next one is still
  // tried: the first comma, the doubled comma and the "a" are lost, which leaves "1,2-".
  for (char16_t c : std::u16string(u",1,,2a-")) SendMessageW(edit, WM_CHAR, c, 0);
  char16_t text[64] = {};
  GetWindowTextW(edit, text, 64);
  EXPECT_EQ(std::u16string(text), u"1,2-");
  // Called directly, without moving the focus. It removes the dash that was left at the end.
  OnPageNumberEditKillFocus(edit);
  GetWindowTextW(edit, text, 64);
  EXPECT_EQ(std::u16string(text), u"1,2");

  // A paste keeps what a user could have typed.
  SetWindowTextW(edit, u"");
  const std::u16string clip = u"34x5";
  // The clipboard needs movable memory, and the extra unit holds the terminating NUL.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (clip.size() + 1) * sizeof(char16_t));
  ASSERT_NE(memory, nullptr);
  auto* p = static_cast<char16_t*>(GlobalLock(memory));
  std::copy(clip.c_str(), clip.c_str() + clip.size() + 1, p);
  GlobalUnlock(memory);
  ASSERT_TRUE(OpenClipboard(edit));
  EmptyClipboard();
  // After this call the memory belongs to the system, so the test must not free it.
  SetClipboardData(CF_UNICODETEXT, memory);
  CloseClipboard();
  // Character 22 is Ctrl+V, which the edit control treats as a paste.
  SendMessageW(edit, WM_CHAR, 22, 0);
  GetWindowTextW(edit, text, 64);
  EXPECT_EQ(std::u16string(text), u"34");
  DestroyWindow(edit);
}

using Ranges = std::vector<std::pair<int32_t, int32_t>>;

Ranges RangesOf(const CPageNumbersInfo& info) {
  Ranges out;
  for (const CPageNumberRange& r : info.Ranges()) out.emplace_back(r.from(), r.to());
  return out;
}

TEST(PageNumberList, Parse) {
  struct Case {
    std::u16string text;
    std::vector<int32_t> pages;
    Ranges ranges;
  };
  // A range is kept apart from single pages even when it covers one page, as in "3-3". An open
  // "2-" ends at its own start, and text without digits reads as page 0.
  const Case cases[] = {
      {u"1, 3, 5-12", {1, 3}, {{5, 12}}},
      {u"7", {7}, {}},
      {u"3-3", {}, {{3, 3}}},
      {u"2-", {}, {{2, 2}}},
      {u"1-4,6-8,10", {10}, {{1, 4}, {6, 8}}},
      // Written high to low, a range still holds the pages between its ends.
      {u"9-4", {}, {{4, 9}}},
      {u"abc", {0}, {}},
      {u"", {}, {}},
  };
  // One object serves all the cases, so each parse must also drop what the one before it found.
  CPageNumbersInfo info;
  for (const Case& c : cases) {
    info.Parse(c.text.c_str(), int(c.text.size()));
    EXPECT_EQ(info.Pages(), c.pages) << std::string(c.text.begin(), c.text.end());
    EXPECT_EQ(RangesOf(info), c.ranges) << std::string(c.text.begin(), c.text.end());
  }
  // Objects are reused: the longest text above had two ranges and two pages.
  EXPECT_EQ(info.RangeSlots(), 2u);
  EXPECT_EQ(info.PageSlots(), 2u);
  // Beyond 260 characters the text is not read.
  std::u16string longText(300, u'1');
  longText[270] = u',';
  // If the text were read to its end, the comma at 270 would give a second page. Only the count is
  // checked.
  longText[271] = u'5';
  info.Parse(longText.c_str(), int(longText.size()));
  EXPECT_EQ(info.Pages().size(), 1u);
}

TEST(PageNumberList, Intersections) {
  struct Case {
    std::u16string mine;
    std::u16string theirs;
    bool forward;   // mine.Intersects(theirs)
    bool backward;  // theirs.Intersects(mine)
  };
  // The test is not symmetric: it finds their page inside my range, but not my page inside theirs.
  // "2-6" against "4" is therefore true and the reverse false. A caller who wants to know whether
  // two lists share any page has to ask both ways.
  const Case cases[] = {
      {u"1-5", u"5-9", true, true},
      {u"1-4", u"5-9", false, false},
      {u"2-6", u"4", true, false},  // a page of mine inside their range is not examined
      {u"3", u"3", true, true},
      {u"3", u"4", false, false},
      {u"abc", u"xyz", true, true},  // both read as page 0
      {u"9-4", u"5", true, false},
      {u"1,2-3", u"10-12,2", true, false},
  };
  CPageNumbersInfo a, b;
  for (const Case& c : cases) {
    a.Parse(c.mine.c_str(), int(c.mine.size()));
    b.Parse(c.theirs.c_str(), int(c.theirs.size()));
    const std::string what(c.mine.begin(), c.mine.end());
    EXPECT_EQ(a.Intersects(b), c.forward) << what;
    EXPECT_EQ(b.Intersects(a), c.backward) << what;
  }
  // An emptied list holds nothing to intersect.
  a.Parse(u"1", 0);
  b.Parse(u"1", 1);
  // The length passed decides how much is read, so a is empty although its text was "1".
  EXPECT_FALSE(a.Intersects(b));
  EXPECT_FALSE(b.Intersects(a));
}

}  // namespace page_numbers_test
