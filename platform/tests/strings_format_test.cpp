// The printf-style formatter and the safe copy helpers.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/text.h"
#include "win32/windows.h"

namespace {

TEST(StringsFormat, TextConversionsFollowTheWindowsMeaning) {
  platform::SetAnsiCodePage(1252);
  const char narrow[] = "n\xE9";       // n, e acute in 1252
  const char16_t wide[] = u"w\x20AC";  // w, euro
  WCHAR buf[64];
  // In a wide call %s takes wide text and %S narrow text, while %ls, %ws and %hs name the width
  // outright. Narrow arguments are decoded through the ANSI page, so byte E9 arrives as U+00E9.
  ASSERT_GE(swprintf_s(buf, 64, u"[%s|%S|%ls|%hs|%ws]", wide, narrow, wide, narrow, wide), 0);
  EXPECT_EQ(std::u16string(buf), u"[w\x20AC|n\xE9|w\x20AC|n\xE9|w\x20AC]");
  // Narrow calls: %s narrow, %S wide (written in the ANSI code page).
  char abuf[64];
  ASSERT_GE(sprintf_s(abuf, 64, "[%s|%S|%ls|%hs]", narrow, wide, wide, narrow), 0);
  // The euro sign is the single byte 0x80 in code page 1252.
  EXPECT_EQ(std::string(abuf), "[n\xE9|w\x80|w\x80|n\xE9]");
  // %c and %C.
  ASSERT_GE(swprintf_s(buf, 64, u"%c%C%lc", u'\x20AC', 'x', u'y'), 0);
  EXPECT_EQ(std::u16string(buf), u"\x20ACxy");
  // Null text, width and precision on text.
  ASSERT_GE(swprintf_s(buf, 64, u"%s|%5s|%-5s|%.2s|%*s", static_cast<const char16_t*>(nullptr), u"ab", u"ab",
                       u"abcdef", 3, u"z"),
            0);
  EXPECT_EQ(std::u16string(buf), u"(null)|   ab|ab   |ab|  z");
}

TEST(StringsFormat, Numbers) {
  struct Case {
    std::u16string got;
    std::u16string want;
  };
  // A made-up address gives %p a predictable result; it is printed and never dereferenced.
  void* p = reinterpret_cast<void*>(static_cast<uintptr_t>(0xABC));
  // The h prefix keeps the low 16 bits: 70000 - 65536 = 4464. %lu and %ld take the 32-bit ULONG
  // and LONG, %p pads to 16 upper-case digits without a prefix, and an unknown conversion such as
  // %q is copied through unchanged.
  const Case cases[] = {
      {platform::FormatW(u"%d %i %u", -5, 7, 4294967295u), u"-5 7 4294967295"},
      {platform::FormatW(u"%x %X %08X %#x", 255u, 255u, 0xBEEFu, 16u), u"ff FF 0000BEEF 0x10"},
      {platform::FormatW(u"%lu %ld", static_cast<ULONG>(4000000000u), static_cast<LONG>(-2)), u"4000000000 -2"},
      {platform::FormatW(u"%I64d %I64u %lld", -9000000000ll, 18000000000ull, 5ll), u"-9000000000 18000000000 5"},
      {platform::FormatW(u"%hd %hu", 70000, 70000), u"4464 4464"},
      {platform::FormatW(u"%+d|% d|%-4d|%04d|%.3d", 3, 3, 3, 3, 3), u"+3| 3|3   |0003|003"},
      {platform::FormatW(u"%.2f %e %g", 3.14159, 1500.0, 0.5), u"3.14 1.500000e+03 0.5"},
      {platform::FormatW(u"%p", p), u"0000000000000ABC"},
      {platform::FormatW(u"100%% %q"), u"100% %q"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(StringsFormat, NeverWritesPastTheBuffer) {
  // Canary units after the declared size must stay untouched.
  WCHAR buf[8];
  for (auto& c : buf) c = u'#';
  // On overflow swprintf_s leaves an empty string, not a shortened one.
  EXPECT_EQ(swprintf_s(buf, 4, u"%s", u"abcdef"), -1);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[4], u'#');

  for (auto& c : buf) c = u'#';
  // This family keeps what fits: three digits and the terminator fill the four units.
  EXPECT_EQ(StringCchPrintfW(buf, 4, u"%d", 123456), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(buf), u"123");
  EXPECT_EQ(buf[4], u'#');
  // Three digits plus the terminator is an exact fit and must not count as truncation.
  EXPECT_EQ(StringCchPrintfW(buf, 4, u"%d", 123), S_OK);
  EXPECT_EQ(StringCchPrintfW(buf, 0, u"x"), STRSAFE_E_INVALID_PARAMETER);
  // The size is in bytes here, so 6 leaves room for two characters and a terminator.
  EXPECT_EQ(StringCbPrintfW(buf, 6, u"%s", u"abc"), STRSAFE_E_INSUFFICIENT_BUFFER);  // 3 WCHARs
  EXPECT_EQ(std::u16string(buf), u"ab");

  for (auto& c : buf) c = u'#';
  // _TRUNCATE asks for as much as fits, yet the return value still reports the cut with -1.
  EXPECT_EQ(_snwprintf_s(buf, 4, _TRUNCATE, u"%s", u"abcdef"), -1);
  EXPECT_EQ(std::u16string(buf), u"abc");
  // The count of 2 does the cutting here, although the buffer has room for more; the result is
  // still terminated.
  EXPECT_EQ(_snwprintf_s(buf, 8, 2, u"%s", u"abcdef"), -1);
  EXPECT_EQ(std::u16string(buf), u"ab");
  EXPECT_EQ(_snwprintf_s(buf, 8, 7, u"%s", u"abc"), 3);

  // _snwprintf leaves no terminator when the text fills the count exactly.
  for (auto& c : buf) c = u'#';
  EXPECT_EQ(_snwprintf(buf, 3, u"%s", u"abc"), 3);
  EXPECT_EQ(buf[3], u'#');
  // Text longer than the count returns -1 and is not terminated either, so callers must add the
  // terminator themselves.
  EXPECT_EQ(_snwprintf(buf, 3, u"%s", u"abcd"), -1);
  EXPECT_EQ(buf[3], u'#');

  // %n writes nothing.
  int count = 77;
  EXPECT_EQ(platform::FormatW(u"ab%ncd", &count), u"abcd");
  EXPECT_EQ(count, 77);

  char a[4];
  // Four characters need five bytes with the terminator, so the result is emptied as in the wide
  // version.
  EXPECT_EQ(sprintf_s(a, 4, "%s", "abcd"), -1);
  EXPECT_EQ(a[0], 0);
}

TEST(StringsCopy, SecureCopyAndAppendRules) {
  WCHAR buf[6];
  // Five characters and the terminator fill all six units.
  EXPECT_EQ(wcscpy_s(buf, 6, u"hello"), 0);
  EXPECT_EQ(std::u16string(buf), u"hello");
  // An overflowing copy empties the destination and returns ERANGE, so the earlier "hello" is lost
  // as well.
  EXPECT_EQ(wcscpy_s(buf, 6, u"toolong"), ERANGE);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(wcscpy_s(buf, 0, u"x"), EINVAL);
  EXPECT_EQ(wcsncpy_s(buf, 6, u"toolong", _TRUNCATE), STRUNCATE);
  EXPECT_EQ(std::u16string(buf), u"toolo");
  // Stopping at an explicit count is a success, unlike the STRUNCATE result above.
  EXPECT_EQ(wcsncpy_s(buf, 6, u"toolong", 3), 0);
  EXPECT_EQ(std::u16string(buf), u"too");
  EXPECT_EQ(wcscat_s(buf, 6, u"ls"), 0);
  EXPECT_EQ(std::u16string(buf), u"tools");
  // "tools" already fills the buffer, and a failed append clears the text that was there before.
  EXPECT_EQ(wcscat_s(buf, 6, u"!"), ERANGE);
  EXPECT_EQ(buf[0], 0);

  // Unlike the _s functions, these keep the truncated text along with the error.
  EXPECT_EQ(StringCchCopyW(buf, 6, u"abcdefgh"), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(buf), u"abcde");
  EXPECT_EQ(StringCchCopyW(buf, 6, u"ab"), S_OK);
  EXPECT_EQ(StringCchCatW(buf, 6, u"cdef"), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(buf), u"abcde");
  // The starting value of 99 makes it visible that both the success and the failure write the
  // length.
  size_t len = 99;
  EXPECT_EQ(StringCchLengthW(buf, 6, &len), S_OK);
  EXPECT_EQ(len, 5u);
  // The terminator is the sixth unit, so a search limited to five does not find it and the length
  // is reset to 0.
  EXPECT_EQ(StringCchLengthW(buf, 5, &len), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(len, 0u);

  WCHAR small[3];
  // The count of 3 includes the terminator, so two characters are copied.
  EXPECT_EQ(lstrcpynW(small, u"abcdef", 3), small);
  EXPECT_EQ(std::u16string(small), u"ab");
}

TEST(StringsCompare, CaseAndSearch) {
  EXPECT_EQ(_wcsicmp(u"Printer\x00C9", u"PRINTER\x00E9"), 0);
  EXPECT_LT(_wcsicmp(u"abc", u"ABD"), 0);
  EXPECT_GT(_wcsnicmp(u"abz", u"ABC", 3), 0);
  EXPECT_EQ(_wcsnicmp(u"abz", u"ABC", 2), 0);
  // wcscmp compares code units, so "B" (0x42) sorts before "a" (0x61) even though a dictionary
  // would not.
  EXPECT_LT(wcscmp(u"B", u"a"), 0);
  EXPECT_EQ(lstrcmpiW(u"\x0410", u"\x0430"), 0);  // Cyrillic A / a
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, u"Tray1", -1, u"TRAY1", -1), CSTR_EQUAL);
  // Limiting both sides to four units leaves out the digit, the one place where they differ.
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, u"Tray1", 4, u"Tray2", 4), CSTR_EQUAL);
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, u"a", -1, u"b", -1), CSTR_LESS_THAN);
  // The literals are split because a hex escape takes every hex digit that follows, and "E" would
  // become part of it.
  EXPECT_TRUE(platform::EqualsNoCase(u"\x00DF-Stra\x00DF" u"E", u"\x00DF-STRA\x00DF" u"e"));

  WCHAR s[] = u"MiXeD \x00C4";
  EXPECT_EQ(_wcslwr_s(s, 9), 0);
  EXPECT_EQ(std::u16string(s), u"mixed \x00E4");
  EXPECT_EQ(_wcsupr_s(s, 3), EINVAL);  // not terminated inside the size
  EXPECT_EQ(towupper(u'\x00FF'), u'\x0178');
  // CharUpperW also accepts a single character in place of a pointer, when the upper bits are
  // zero, and returns the converted character the same way.
  auto one = reinterpret_cast<uintptr_t>(CharUpperW(reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(u'q'))));
  EXPECT_EQ(one, static_cast<uintptr_t>(u'Q'));

  const char16_t* text = u"C:\\Windows\\System32\\x.dll";
  EXPECT_EQ(wcsrchr(text, u'\\') - text, 19);
  EXPECT_EQ(wcschr(text, u'\\') - text, 2);
  EXPECT_EQ(wcsstr(text, u"System") - text, 11);
  EXPECT_EQ(wcsstr(text, u"system"), nullptr);
  // The terminator counts as part of the string, so searching for it gives the end of the text and
  // not null.
  EXPECT_EQ(wcschr(text, u'\0'), text + wcslen(text));
}

TEST(StringsNumbers, ParsingAndPrinting) {
  struct Case {
    const char16_t* text;
    int base;
    LONG value;
    size_t consumed;
  };
  // Base 0 picks the radix from the prefix, so "017" is octal 15. Values out of range are clamped,
  // but all their digits are still consumed. "zz" consumes nothing, and "0x" without a digit
  // consumes just the "0".
  const Case cases[] = {
      {u"  42xyz", 10, 42, 4},   {u"-17", 10, -17, 3},          {u"0x1F", 16, 31, 4},
      {u"0x1F", 0, 31, 4},       {u"017", 0, 15, 3},            {u"zz", 10, 0, 0},
      {u"+7", 10, 7, 2},         {u"99999999999", 10, 2147483647, 11},
      {u"-99999999999", 10, -2147483647 - 1, 12},               {u"0x", 16, 0, 1},
  };
  for (const auto& c : cases) {
    char16_t* end = nullptr;
    EXPECT_EQ(wcstol(c.text, &end, c.base), c.value) << platform::ToUtf8(c.text);
    EXPECT_EQ(static_cast<size_t>(end - c.text), c.consumed) << platform::ToUtf8(c.text);
  }
  // A successful call does not reset errno, so it is cleared before the overflow check.
  errno = 0;
  EXPECT_EQ(wcstol(u"2147483648", nullptr, 10), 2147483647);
  EXPECT_EQ(errno, ERANGE);
  EXPECT_EQ(wcstoul(u"4294967295", nullptr, 10), 4294967295u);
  // A minus sign is accepted and the value wraps modulo 2^32, giving the same number as the
  // maximum.
  EXPECT_EQ(wcstoul(u"-1", nullptr, 10), 4294967295u);
  EXPECT_EQ(wcstoul(u"FFFFFFFFF", nullptr, 16), 4294967295u);
  EXPECT_EQ(_wtoi(u" 12ab"), 12);
  EXPECT_EQ(_wtol(u"-3"), -3);
  char16_t* end = nullptr;
  EXPECT_DOUBLE_EQ(wcstod(u"2.5mm", &end), 2.5);
  EXPECT_EQ(*end, u'm');

  // Twelve units hold the longest 32-bit decimal, "-2147483648", with its terminator.
  WCHAR buf[12];
  EXPECT_EQ(_itow_s(-1234, buf, 12, 10), 0);
  EXPECT_EQ(std::u16string(buf), u"-1234");
  EXPECT_EQ(_itow_s(-1, buf, 12, 16), 0);  // other radixes print the bits
  EXPECT_EQ(std::u16string(buf), u"ffffffff");
  // Five digits leave no room for the terminator in five units, so the buffer is emptied.
  EXPECT_EQ(_itow_s(12345, buf, 5, 10), ERANGE);
  EXPECT_EQ(buf[0], 0);
  // A radix below 2 is refused.
  EXPECT_EQ(_itow_s(5, buf, 12, 1), EINVAL);
}

}  // namespace
