// Code page conversions with the system's size and error rules.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/text.h"
#include "win32/windows.h"

namespace strings_codepage_test {

namespace {

// Taking ints lets callers write values above 0x7F in braces, which would be narrowing errors for
// a signed char; the cast keeps the bit pattern.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}

// The ANSI code page set by one test would still be in force for the next, so the fixture saves it
// and puts it back. TearDown also runs when an ASSERT leaves the test body early.
class CodePageTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = platform::AnsiCodePage(); }
  void TearDown() override { platform::SetAnsiCodePage(previous_); }
  UINT previous_ = 1252;
};

TEST_F(CodePageTest, Windows1252RoundTripIncludingEuroAndHoles) {
  platform::SetAnsiCodePage(1252);
  EXPECT_EQ(GetACP(), 1252u);
  // 0x80 is the euro sign, 0x9F Y with diaeresis, 0xE9 e acute; 0x81 has no
  // character and maps to U+0081 both ways.
  const std::string ansi = Bytes({'A', 0x80, 0x9F, 0xE9, 0x81, 0x8D});
  const std::u16string wide = {u'A', 0x20AC, 0x0178, 0x00E9, 0x0081, 0x008D};
  WCHAR out[16] = {};
  // The strict flag shows that the holes 0x81 and 0x8D count as valid input: six bytes must give
  // six units, not an error.
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), 6, out, 16), 6);
  EXPECT_EQ(std::u16string(out, 6), wide);
  char back[16] = {};
  // Starts as TRUE so that the check below passes only if the call itself writes FALSE.
  BOOL used = TRUE;
  ASSERT_EQ(WideCharToMultiByte(1252, 0, wide.data(), 6, back, 16, nullptr, &used), 6);
  EXPECT_EQ(std::string(back, 6), ansi);
  EXPECT_FALSE(used);
  EXPECT_EQ(platform::ToAnsi(wide), ansi);
  EXPECT_EQ(platform::FromAnsi(ansi), wide);
}

TEST_F(CodePageTest, UnmappableCharactersUseTheDefaultCharacter) {
  platform::SetAnsiCodePage(1252);
  const std::u16string wide = {u'x', 0x3042, u'y', 0xD83D, 0xDE00, u'z'};  // hiragana a, one emoji (pair)
  char out[16] = {};
  BOOL used = FALSE;
  // Six units become five bytes: the hiragana gives one "?", and the surrogate pair gives a single
  // "?" because it is one character.
  int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), out, 16, nullptr, &used);
  ASSERT_EQ(n, 5);
  EXPECT_EQ(std::string(out, 5), "x?y?z");
  EXPECT_TRUE(used);
  // Converts just the first three units, with a default character supplied by the caller in place
  // of "?".
  n = WideCharToMultiByte(CP_ACP, 0, wide.data(), 3, out, 16, "#", &used);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(std::string(out, 3), "x#y");
}

TEST_F(CodePageTest, DoubleByteJapanese932) {
  platform::SetAnsiCodePage(932);
  // "日本語" then the half-width katakana A (single byte 0xB1) and "a".
  const std::string sjis = Bytes({0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA, 0xB1, 'a'});
  const std::u16string wide = {0x65E5, 0x672C, 0x8A9E, 0xFF71, u'a'};
  // A null buffer of size 0 asks for the needed size. Eight bytes give five units: three two-byte
  // characters, then two single bytes.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, sjis.data(), static_cast<int>(sjis.size()), nullptr, 0), 5);
  WCHAR out[8] = {};
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, sjis.data(), static_cast<int>(sjis.size()), out, 8), 5);
  EXPECT_EQ(std::u16string(out, 5), wide);
  // The same count in reverse: 3 * 2 + 1 + 1 = 8 bytes.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, wide.data(), 5, nullptr, 0, nullptr, nullptr), 8);
  EXPECT_EQ(platform::ToAnsi(wide), sjis);

  EXPECT_TRUE(IsDBCSLeadByteEx(932, 0x93));
  EXPECT_TRUE(IsDBCSLeadByteEx(932, 0xE0));
  // 0xB1 is a complete katakana character in 932, so treating it as a lead byte would swallow the
  // byte that follows.
  EXPECT_FALSE(IsDBCSLeadByteEx(932, 0xB1));
  EXPECT_FALSE(IsDBCSLeadByteEx(932, 'a'));
  // This variant takes no code page and depends on the ANSI page having been set to 932 above.
  EXPECT_TRUE(IsDBCSLeadByte(0x81));
  EXPECT_FALSE(IsDBCSLeadByteEx(1252, 0x93));
  CPINFO info{};
  ASSERT_TRUE(GetCPInfo(CP_ACP, &info));
  EXPECT_EQ(info.MaxCharSize, 2u);

  // A lead byte with nothing after it is invalid.
  const std::string cut = Bytes({'a', 0x93});
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, cut.data(), 2, out, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  // Without the strict flag the dangling lead byte is replaced, so the call succeeds with two
  // units instead of returning 0.
  ASSERT_EQ(MultiByteToWideChar(932, 0, cut.data(), 2, out, 8), 2);
  EXPECT_EQ(out[0], u'a');
  EXPECT_EQ(out[1], 0xFFFD);
}

TEST_F(CodePageTest, Utf8SizeRules) {
  // The characters take 1 + 2 + 3 + 4 = 10 bytes in UTF-8 and 1 + 1 + 1 + 2 = 5 units in UTF-16,
  // since the last one needs a surrogate pair. With the terminator the counts are 11 and 6, and
  // the sizes expected below follow from these.
  const char* text = "h\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // h, e acute, euro, U+1F600
  // -1: the terminator is converted and counted.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0), 6);
  WCHAR out[8];
  ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, out, 8), 6);
  const std::u16string expect = {u'h', 0xE9, 0x20AC, 0xD83D, 0xDE00, 0};
  EXPECT_EQ(std::u16string(out, 6), expect);
  // An explicit length leaves the terminator out.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, 10, nullptr, 0), 5);

  SetLastError(0);
  // Five units would hold the text but not its terminator, which a length of -1 makes part of the
  // output, so the call fails rather than returning a shortened result.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, out, 5), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, expect.data(), -1, nullptr, 0, nullptr, nullptr), 11);
  // Exactly the ten text bytes plus the terminator, so this also checks that a buffer with no
  // spare room is accepted.
  char back[11];
  ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, expect.data(), -1, back, 11, nullptr, nullptr), 11);
  EXPECT_STREQ(back, text);
  SetLastError(0);
  // One byte less than needed.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, expect.data(), -1, back, 10, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST_F(CodePageTest, Utf8InvalidInput) {
  struct Case {
    std::string bytes;
    std::u16string replaced;
  };
  // The number of U+FFFD units depends on how far a sequence was still well formed. E2 82 is a
  // good start of a three-byte character, so both bytes share one replacement. A0 may not follow
  // ED, so ED, A0 and 80 are each replaced separately, and C0 can never start a sequence, so C0 AF
  // gives two.
  const Case cases[] = {
      {Bytes({'a', 0xFF, 'b'}), {u'a', 0xFFFD, u'b'}},
      {Bytes({0xC0, 0xAF}), {0xFFFD, 0xFFFD}},            // overlong form of '/'
      {Bytes({0xED, 0xA0, 0x80}), {0xFFFD, 0xFFFD, 0xFFFD}},  // an encoded surrogate
      {Bytes({0xE2, 0x82, 'x'}), {0xFFFD, u'x'}},          // cut sequence: one replacement
      {Bytes({'a', 0xF0, 0x9F}), {u'a', 0xFFFD}},           // cut at the end
  };
  for (const auto& c : cases) {
    WCHAR out[8];
    SetLastError(0);
    // Each input goes through twice: the strict call must refuse it, then the call without flags
    // must repair it.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.bytes.data(), static_cast<int>(c.bytes.size()), out, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    int n = MultiByteToWideChar(CP_UTF8, 0, c.bytes.data(), static_cast<int>(c.bytes.size()), out, 8);
    // If the call fails, the length falls back to 0 and the comparison reports a mismatch, so no
    // unwritten units are read from the buffer.
    EXPECT_EQ(std::u16string(out, n > 0 ? n : 0), c.replaced);
    EXPECT_EQ(platform::FromUtf8(c.bytes), c.replaced);
  }
  // An unpaired surrogate becomes EF BF BD, or fails with WC_ERR_INVALID_CHARS.
  const char16_t lone[] = {u'a', 0xD800, u'b'};
  char out[8];
  // One byte for each letter and three for the replacement: 1 + 3 + 1 = 5.
  ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, 3, out, 8, nullptr, nullptr), 5);
  EXPECT_EQ(std::string(out, 5), Bytes({'a', 0xEF, 0xBF, 0xBD, 'b'}));
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, 3, out, 8, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

TEST_F(CodePageTest, ParameterErrors) {
  WCHAR w[4];
  char a[4];
  BOOL used;
  // A call is stored as a function so that it runs inside the loop, after the last error has been
  // cleared, and not while the table is being built.
  struct Case {
    std::function<int()> call;
    DWORD error;
  };
  // The rows cover null or missing buffers, lengths of 0 and below -1, an unknown code page, and
  // flags that clash or do not belong to the page. UTF-8 output accepts neither a default
  // character nor a used-default pointer, so each is tried alone. The last row has valid arguments
  // but needs three bytes where two are offered, hence its different error.
  const Case cases[] = {
      {[&] { return MultiByteToWideChar(CP_UTF8, 0, nullptr, 3, w, 4); }, ERROR_INVALID_PARAMETER},
      {[&] { return MultiByteToWideChar(CP_UTF8, 0, "ab", 0, w, 4); }, ERROR_INVALID_PARAMETER},
      {[&] { return MultiByteToWideChar(CP_UTF8, 0, "ab", -2, w, 4); }, ERROR_INVALID_PARAMETER},
      {[&] { return MultiByteToWideChar(CP_UTF8, 0, "ab", 2, nullptr, 4); }, ERROR_INVALID_PARAMETER},
      {[&] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "ab", 2, w, 4); }, ERROR_INVALID_FLAGS},
      {[&] { return MultiByteToWideChar(1252, MB_PRECOMPOSED | MB_COMPOSITE, "ab", 2, w, 4); }, ERROR_INVALID_FLAGS},
      {[&] { return MultiByteToWideChar(12345, 0, "ab", 2, w, 4); }, ERROR_INVALID_PARAMETER},
      {[&] { return WideCharToMultiByte(CP_UTF8, 0, u"ab", 2, a, 4, "?", nullptr); }, ERROR_INVALID_PARAMETER},
      {[&] { return WideCharToMultiByte(CP_UTF8, 0, u"ab", 2, a, 4, nullptr, &used); }, ERROR_INVALID_PARAMETER},
      {[&] { return WideCharToMultiByte(1252, WC_ERR_INVALID_CHARS, u"ab", 2, a, 4, nullptr, nullptr); },
       ERROR_INVALID_FLAGS},
      {[&] { return WideCharToMultiByte(1252, 0, u"ab", 0, a, 4, nullptr, nullptr); }, ERROR_INVALID_PARAMETER},
      {[&] { return WideCharToMultiByte(1252, 0, u"abc", 3, a, 2, nullptr, nullptr); }, ERROR_INSUFFICIENT_BUFFER},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    // Clearing the error first keeps a code left by the previous row from satisfying this one.
    SetLastError(0);
    EXPECT_EQ(cases[i].call(), 0) << i;
    EXPECT_EQ(GetLastError(), cases[i].error) << i;
  }
}

TEST_F(CodePageTest, OtherDoubleBytePagesThroughTheAnsiPage) {
  struct Case {
    UINT cp;
    std::u16string wide;
    std::string bytes;
  };
  const Case cases[] = {
      {936, u"\x4E2D\x6587", "\xD6\xD0\xCE\xC4"},  // Simplified Chinese
      {949, u"\xD55C", "\xC7\xD1"},                // Korean
      {950, u"\x4E2D", "\xA4\xA4"},                // Traditional Chinese
  };
  for (const auto& c : cases) {
    // Neither ToAnsi nor FromAnsi takes a code page, so the page has to be set before the
    // conversions in each round.
    platform::SetAnsiCodePage(c.cp);
    EXPECT_EQ(GetACP(), c.cp);
    EXPECT_EQ(platform::ToAnsi(c.wide), c.bytes) << c.cp;
    EXPECT_EQ(platform::FromAnsi(c.bytes), c.wide) << c.cp;
    // Every sample starts with a two-byte character, so its first byte must be a lead byte in the
    // page just set.
    EXPECT_TRUE(IsDBCSLeadByte(static_cast<BYTE>(c.bytes[0]))) << c.cp;
  }
}

TEST(CodePageSetting, AnsiCodePageFromTheEnvironment) {
  // TOV_ACP is read when the process first asks: run this binary again with
  // it set, for the one child test below.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Done after the fork, so the variable is set in the child and the parent's environment stays
    // as it was.
    setenv("TOV_ACP", "932", 1);
    // Sends the child's test report to /dev/null so it does not mix with the parent's output.
    if (!freopen("/dev/null", "w", stdout)) _exit(126);
    // Replacing the process image discards any code page already held in memory; a fork alone
    // would have inherited it.
    execl("/proc/self/exe", "self", "--gtest_filter=CodePageSetting.EnvironmentChild", nullptr);
    // Reached only when execl fails. _exit ends the child without running the exit handlers or
    // flushing the stdio buffers copied from the parent, and the nonzero code makes the parent's
    // check fail.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // WEXITSTATUS has meaning only after a normal exit, so a child ended by a signal must stop the
  // test here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(CodePageSetting, EnvironmentChild) {
  // In an ordinary run the variable is absent and there is nothing to check, so the test skips
  // itself instead of failing.
  if (!std::getenv("TOV_ACP")) GTEST_SKIP() << "run by AnsiCodePageFromTheEnvironment";
  // Nothing in this test sets a page, so 932 has to come from the environment.
  EXPECT_EQ(GetACP(), 932u);
  EXPECT_EQ(platform::FromAnsi("\x93\xFA"), u"\x65E5");
}

}  // namespace

}  // namespace strings_codepage_test
