// Numbers in the form of the UI languages' locales.
#include <gtest/gtest.h>

#include <string>

#include "win32/system.h"

namespace {

// The null format makes the locale's own separators and digit count apply. Failure becomes
// "<error>", so the table can list refused input beside good input.
std::u16string Format(LANGID language, const char16_t* value) {
  char16_t out[64] = {};
  const int n = GetNumberFormatW(MAKELCID(language, SORT_DEFAULT), LOCALE_NOUSEROVERRIDE, value, nullptr, out, 64);
  return n > 0 ? std::u16string(out) : u"<error>";
}

TEST(NumberFormat, LocaleSeparatorsGroupingAndTwoDigits) {
  struct Case {
    LANGID language;
    const char16_t* value;
    const char16_t* expected;
  };
  // Rounding may carry into a new digit (9.999 gives 10.00), and a value that rounds to zero loses
  // its sign. Malformed and empty text is refused, not read as zero.
  const Case cases[] = {
      {0x0409, u"12.50", u"12.50"},      {0x0409, u"1234567.5", u"1,234,567.50"},
      {0x0407, u"1234.5", u"1.234,50"},  {0x040C, u"1234.5", u"1\u00A0234,50"},
      {0x0409, u"2.345", u"2.35"},       {0x0409, u"9.999", u"10.00"},
      {0x0409, u"-0.001", u"0.00"},      {0x0409, u"-3", u"-3.00"},
      {0x0411, u"8.5", u"8.50"},         {0x0409, u"1.2.3", u"<error>"},
      {0x0409, u"abc", u"<error>"},      {0x0409, u"", u"<error>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.language);
    EXPECT_EQ(Format(c.language, c.value), c.expected);
  }
}

TEST(NumberFormat, SizeQueryAndShortBuffer) {
  // "1,234.00" is eight characters, and the terminator makes 9.
  EXPECT_EQ(GetNumberFormatW(MAKELCID(0x0409, SORT_DEFAULT), 0, u"1234", nullptr, nullptr, 0), 9);
  char16_t small[4];
  SetLastError(0);
  EXPECT_EQ(GetNumberFormatW(MAKELCID(0x0409, SORT_DEFAULT), 0, u"1234", nullptr, small, 4), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  // The language is unknown here, and that is the error reported, although the buffer is small
  // too.
  EXPECT_EQ(GetNumberFormatW(MAKELCID(0x7777, SORT_DEFAULT), 0, u"1", nullptr, small, 4), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

}  // namespace
