/*
 * Checks how a Windows command line is split into arguments, built from them and handed to
 * callers. A table pairs lines with their expected arguments, and the round-trip test then uses
 * the same splitter to undo what the builder made. The last test covers the exported calls; it
 * reads the process's own line before replacing it, since the replacement holds for the rest of
 * the process.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cstdlib>

#include "win32/threads.h"
#include "win32/memory.h"

// Weak, so the binary links even if nothing defines it; its address is then null, which the test
// below checks before calling.
extern "C" HLOCAL WINAPI LocalFree(HLOCAL hMem) __attribute__((weak));

namespace threads_command_line_test {

namespace {

using Args = std::vector<std::u16string>;

// The brackets keep empty arguments and inner spaces visible: "a b" and "" show as [a b][].
// Narrowing to char is enough for the ASCII used here.
std::string Show(const Args& args) {
  std::string out;
  for (auto& a : args) {
    out += "[";
    for (char16_t c : a) out += char(c);
    out += "]";
  }
  return out;
}

}  // namespace

TEST(ThreadsCommandLineTest, SplitsAsWindowsDoes) {
  const struct {
    const char16_t* line;
    Args args;
  } cases[] = {
      {u"prog a b", {u"prog", u"a", u"b"}},
      {u"prog  \t a\t\tb  ", {u"prog", u"a", u"b"}},
      {u"prog \"a b\" c", {u"prog", u"a b", u"c"}},
      {u"prog a\"b c\"d", {u"prog", u"ab cd"}},
      // Backslashes are literal unless a quote follows.
      {u"prog C:\\dir\\ x", {u"prog", u"C:\\dir\\", u"x"}},
      {u"prog a\\\\b", {u"prog", u"a\\\\b"}},
      // 2n backslashes + quote: n backslashes, the quote toggles quoting.
      {u"prog \"a\\\\\" b", {u"prog", u"a\\", u"b"}},
      {u"prog a\\\\\\\\\"b c\"", {u"prog", u"a\\\\b c"}},
      // 2n+1 backslashes + quote: n backslashes and a literal quote.
      {u"prog a\\\"b", {u"prog", u"a\"b"}},
      {u"prog a\\\\\\\"b", {u"prog", u"a\\\"b"}},
      {u"prog \"a\\\"b c\"", {u"prog", u"a\"b c"}},
      // "" inside quotes: a literal quote, and the quoted part ends.
      {u"prog \"a\"\"b\"", {u"prog", u"a\"b"}},
      {u"prog \"a\"\" b\"", {u"prog", u"a\"", u"b"}},
      {u"prog \"\"\"a\"\"\"", {u"prog", u"\"a\""}},
      {u"prog \"\" x", {u"prog", u"", u"x"}},
      // The program name: up to the next quote, backslashes literal.
      {u"\"C:\\Program Files\\x.exe\" /s", {u"C:\\Program Files\\x.exe", u"/s"}},
      {u"C:\\dir\\\"x y\" z", {u"C:\\dir\\\"x", u"y z"}},
      {u"\"C:\\a b\\\"next", {u"C:\\a b\\", u"next"}},
      {u"rundll32.exe tovui.dll,Entry \"Queue 1\" /x",
       {u"rundll32.exe", u"tovui.dll,Entry", u"Queue 1", u"/x"}},
  };
  for (auto& c : cases) {
    EXPECT_EQ(Show(platform::SplitCommandLine(c.line)), Show(c.args)) << Show({c.line});
  }
}

TEST(ThreadsCommandLineTest, QuotingRoundTrips) {
  const Args args = {u"C:\\Program Files\\tool.exe",
                     u"plain",
                     u"with space",
                     u"",
                     u"quote\"inside",
                     u"trailing\\",
                     u"space and trailing\\",
                     u"\\\\\"",
                     u"tab\there",
                     u"\"\"\""};
  std::u16string line = platform::BuildCommandLine(args);
  EXPECT_EQ(Show(platform::SplitCommandLine(line)), Show(args)) << Show({line});
  EXPECT_EQ(platform::QuoteCommandLineArgument(u"plain"), u"plain");
  // The closing quote follows the argument's last backslash, so that backslash is doubled; a
  // single one would turn the quote into a literal.
  EXPECT_EQ(platform::QuoteCommandLineArgument(u"a b\\"), u"\"a b\\\\\"");
  EXPECT_EQ(platform::QuoteCommandLineArgument(u"say \"hi\""), u"\"say \\\"hi\\\"\"");
}

TEST(ThreadsCommandLineTest, CommandLineToArgvW) {
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(u"prog \"a b\" c\\\"d", &count);
  ASSERT_NE(argv, nullptr);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(std::u16string(argv[1]), u"a b");
  EXPECT_EQ(std::u16string(argv[2]), u"c\"d");
  // A null entry follows the last argument and is not part of count.
  EXPECT_EQ(argv[3], nullptr);
  // One release of the array is enough: the strings are not freed separately.
  if (LocalFree)
    LocalFree(argv);
  else
    std::free(argv);
  EXPECT_EQ(CommandLineToArgvW(u"x", nullptr), nullptr);

  // The process's own line splits back into its arguments.
  LPWSTR own = GetCommandLineW();
  ASSERT_NE(own, nullptr);
  EXPECT_FALSE(platform::SplitCommandLine(own).empty());
  platform::SetProcessCommandLine(u"tool.exe \"x y\"");
  // Both the wide and the narrow call must return the replaced line.
  EXPECT_EQ(std::u16string(GetCommandLineW()), u"tool.exe \"x y\"");
  EXPECT_STREQ(GetCommandLineA(), "tool.exe \"x y\"");
}

}  // namespace threads_command_line_test
