// The resume process's command line: values written by the Windows quoting
// rules and read back whole (a quote or backslashes in a destination), and
// a line that lacks a key changes nothing.
#include <gtest/gtest.h>

#include <string>

#include "hub/job_redirection.h"
#include "win32/threads.h"

namespace job_redirection_test {

using hub::binding::ParseResumeCommandLine;
using hub::binding::QuoteCommandLineValue;
using hub::binding::ResumeCommandLine;
using hub::binding::ResumeRequest;

TEST(ResumeCommandLine, ValuesAreQuotedByTheWindowsRules) {
  struct Case {
    const char16_t* value;
    const char16_t* quoted;  // worked out by hand from the rules
  };
  const Case cases[] = {
      {u"Office", u"\"Office\""},
      {u"Lab \"B\"", u"\"Lab \\\"B\\\"\""},
      {u"\\\\srv\\q", u"\"\\\\srv\\q\""},
      {u"ends\\", u"\"ends\\\\\""},
      {u"a\\\"b", u"\"a\\\\\\\"b\""},
      {u"", u"\"\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuoteCommandLineValue(c.value), c.quoted);
    // The platform's own reader of Windows command lines gives it back.
    auto args = platform::SplitCommandLine(std::u16string(u"x ") + c.quoted);
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[1], c.value);
  }
}

TEST(ResumeCommandLine, ALineParsesBackWholeAndALineWithoutAKeyChangesNothing) {
  ResumeRequest r;
  r.pausedJobId = 12;
  r.previousJobId = DWORD(-1);
  r.printer = u"Office \"2\"";
  r.destination = u"Lab \"B\" at \\\\srv\\share\\";
  r.profile = u"Floor 2";
  const std::u16string line = ResumeCommandLine(u"C:\\Program Files\\tov\\tovhub.dll", r);
  EXPECT_NE(line.find(u"\"C:\\Program Files\\tov\\tovhub.dll\",ResumePrintJob /pausedJobId=12 /previousJobId=-1 "
                      u"/printer=\"Office \\\"2\\\"\""),
            std::u16string::npos);
  auto back = ParseResumeCommandLine(line);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pausedJobId, 12u);
  EXPECT_EQ(back->previousJobId, DWORD(-1));
  EXPECT_EQ(back->printer, r.printer);
  EXPECT_EQ(back->destination, r.destination);
  EXPECT_EQ(back->profile, r.profile);

  const std::u16string missing[] = {
      u"/pausedJobId=3 /previousJobId=2 /printer=\"Q\" /dest=\"D\"",
      u"/pausedJobId=3 /previousJobId=2 /printer=\"Q\" /dest=\"D\" /profile=P",
      u"/pausedJobId=3 /previousJobId=2 /printer=\"Q\" /dest=\"D\" /profile=\"open",
      u"/previousJobId=2 /printer=\"Q\" /dest=\"D\" /profile=\"P\"",
  };
  for (const std::u16string& m : missing) EXPECT_FALSE(ParseResumeCommandLine(m)) << std::string(m.begin(), m.end());
}

// Values that hold another key's text, or a key's text followed by a quote,
// are read back whole: each key is matched at the start of an argument.
TEST(ResumeCommandLine, ValuesHoldingAnotherKeysTextAreReadBackWhole) {
  const ResumeRequest cases[] = {
      {5, 4, u"Dyn", u"Bravo /profile=", u"Default"},
      {5, 4, u"P/dest=", u"Alpha", u"Night"},
      {5, 4, u"Q /printer=\"X\"", u"/dest=\"Y\" /pausedJobId=9", u"/profile=\"Z\""},
      {7, DWORD(-1), u"Office", u"/previousJobId=3", u"a\\\" /profile=\"b"},
  };
  for (const ResumeRequest& r : cases) {
    SCOPED_TRACE(std::string(r.destination.begin(), r.destination.end()));
    auto back = ParseResumeCommandLine(ResumeCommandLine(u"C:\\drv\\tovhub.dll", r));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pausedJobId, r.pausedJobId);
    EXPECT_EQ(back->previousJobId, r.previousJobId);
    EXPECT_EQ(back->printer, r.printer);
    EXPECT_EQ(back->destination, r.destination);
    EXPECT_EQ(back->profile, r.profile);
  }
}

}  // namespace job_redirection_test
