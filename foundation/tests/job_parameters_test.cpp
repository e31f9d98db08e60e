/*
 * Checks a job's parameter text, in which items such as "/p=1234" are separated by blanks.
 * FindJobParameter returns offsets, and RemoveJobParameter cuts by them, so both calls must be
 * given the same text.
 */
#include "foundation/job_parameters.h"

#include <gtest/gtest.h>

namespace {

TEST(JobParameters, AnItemStartsTheTextOrFollowsABlankAndEndsAtTheNextBlank) {
  struct Case {
    const char* what;
    std::u16string text;
    std::u16string name;
    std::u16string value;  // empty with `found` false: absent
    bool found;
    std::u16string rest;  // the text without the item
  } cases[] = {
      {"a key holding \"/\" and \"/p=\"", u"/j=ab/p=cd+/uac=9 /uac=5:12345", kJobParamPassword, u"ab/p=cd+/uac=9",
       true, u"/uac=5:12345"},
      {"the access code after a key holding its name", u"/j=ab/uac=9 /uac=5:12345", kJobParamAccessCode,
       u"5:12345", true, u"/j=ab/uac=9"},
      {"a PIN inside a key is no PIN", u"/j=x/p=1234", kJobParamPin, u"", false, u"/j=x/p=1234"},
      {"the middle item", u"/d= MDDisplayed /p=1234 /uac=4:1111", kJobParamPin, u"1234", true,
       u"/d= MDDisplayed /uac=4:1111"},
      {"an empty value", u"/p= /j=k", kJobParamPin, u"", true, u"/j=k"},
      {"nothing", u"", kJobParamPin, u"", false, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const JobParameterItem item = FindJobParameter(c.text, c.name);
    EXPECT_EQ(item.found(), c.found);
    if (item.found()) {
      // `end` lies just behind the value. An empty value therefore has `end` equal to `value` and
      // still counts as found.
      EXPECT_EQ(c.text.substr(item.value, item.end - item.value), c.value);
    }
    // One adjoining blank goes with the item, so "/p= /j=k" becomes "/j=k". An item that was not
    // found leaves the text unchanged.
    EXPECT_EQ(RemoveJobParameter(c.text, item), c.rest);
  }
}

TEST(JobParameters, ItemsAreJoinedByOneBlank) {
  std::u16string text;
  // The first item goes into an empty text without a leading blank.
  AppendJobParameter(text, kJobParamPassword, u"QUJD/+==");
  AppendJobParameter(text, kJobParamAccessCode, u"5:12345");
  EXPECT_EQ(text, u"/j=QUJD/+== /uac=5:12345");
}

}  // namespace
