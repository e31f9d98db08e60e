#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/pjl/pjl_header.h"

namespace {

SYSTEMTIME Time(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s) {
  SYSTEMTIME t{};
  t.wYear = y;
  t.wMonth = mo;
  t.wDay = d;
  t.wHour = h;
  t.wMinute = mi;
  t.wSecond = s;
  return t;
}

TEST(PjlJobIdentity, StringCodeSetLine) {
  std::string out;
  AppendStringCodeSetLine(out);
  EXPECT_EQ(out, "@PJL SET STRINGCODESET=UTF8\n");
}

TEST(PjlJobIdentity, JobNameLines) {
  struct Case {
    std::u16string document;
    DWORD encoding;
    std::string line;
    std::u16string documentAfter;
  } cases[] = {
      {u"Report", kPjlEncodingUtf8, "@PJL JOB NAME=\"Report\"\n", u"Report"},
      {u"", kPjlEncodingUtf8, "@PJL JOB NAME=\"\"\n", u""},
      // Only control characters: the name becomes "Unknown", and so does the document.
      {u"\x01\x02\x9f", kPjlEncodingUtf8, "@PJL JOB NAME=\"Unknown\"\n", u"Unknown"},
      {u"a\"b", kPjlEncodingUtf8, "@PJL JOB NAME=\"a~b\"\n", u"a\"b"},
      {u"caf\u00e9", kPjlEncodingUtf8, "@PJL JOB NAME=\"caf\xc3\xa9\"\n", u"caf\u00e9"},
      {u"caf\u00e9", kPjlEncoding7Bit, "@PJL JOB NAME=\"caf~\"\n", u"caf\u00e9"},
      {u"\u20ac1", kPjlEncoding8Bit, "@PJL JOB NAME=\"~1\"\n", u"\u20ac1"},
  };
  for (const auto& c : cases) {
    PjlJobIdentity id;
    id.encoding = c.encoding;
    id.documentName = c.document;
    std::string out;
    ASSERT_TRUE(BuildJobNameLine(id, out));
    EXPECT_EQ(out, c.line);
    EXPECT_EQ(id.documentName, c.documentAfter);
  }
}

TEST(PjlJobIdentity, JobNameUsesCustomNameAndMarksWhatThePanelCannotShow) {
  PjlJobIdentity id;
  id.documentName = u"doc";
  id.customJobName = u"Mine";
  std::string out;
  ASSERT_TRUE(BuildJobNameLine(id, out));
  EXPECT_EQ(out, "@PJL JOB NAME=\"Mine\"\n");

  // Half a surrogate pair is not on the panel: it shows as "~".
  PjlJobIdentity broken;
  broken.documentName = std::u16string(u"x") + char16_t(0xD800);
  std::string tilde;
  EXPECT_TRUE(BuildJobNameLine(broken, tilde));
  EXPECT_EQ(tilde, "@PJL JOB NAME=\"x~\"\n");
}

TEST(PjlJobIdentity, UserNameAndJobNameSetting) {
  PjlJobIdentity id;
  id.documentName = u"Plan\x01";
  id.spoolerUserName = u"alice";
  std::string out;
  WriteJobNameSettingLines(id, out);
  EXPECT_EQ(out, "@PJL SET USERNAME=\"alice\"\n@PJL SET JOBNAME=\"Plan~\"\n");
  EXPECT_EQ(id.documentName, u"Plan~");

  // No spooler record: the PDEV's job user name; job storage on: no JOBNAME.
  PjlJobIdentity stored;
  stored.pdevJobUserName = u"bob";
  stored.retentionAvailable = true;
  stored.jobStorageMode = 2;
  std::string out2;
  WriteJobNameSettingLines(stored, out2);
  EXPECT_EQ(out2, "@PJL SET USERNAME=\"bob\"\n");

  // State 1 with a job-storage mode, or another state: nothing at all.
  for (LONG state : {1, 2}) {
    PjlJobIdentity skip = stored;
    skip.jobStorageState = state;
    std::string none;
    WriteJobNameSettingLines(skip, none);
    EXPECT_EQ(none, "") << state;
  }
}

TEST(PjlJobIdentity, JobUserNameFallbacks) {
  PjlJobIdentity id;
  EXPECT_EQ(GetJobUserNameUtf8(id, u"\x01\x02", true).value(), "UNTITLED");
  id.untitledText = u"Anonymous";
  EXPECT_EQ(GetJobUserNameUtf8(id, u"\x01", true).value(), "Anonymous");
  EXPECT_EQ(GetJobUserNameUtf8(id, u"\x01", false).value(), "");
  id.novellUserName = u"nwuser";
  EXPECT_EQ(GetJobUserNameUtf8(id, u"alice", true).value(), "nwuser");
}

TEST(PjlJobIdentity, BornOnDateLine) {
  PjlJobIdentity id;
  std::string none;
  EXPECT_FALSE(BuildBornOnDateLine(id, none));
  id.submitted = Time(2024, 3, 5, 7, 8, 9);
  std::string out;
  ASSERT_TRUE(BuildBornOnDateLine(id, out));
  // 20240305070809, each digit as 3d.
  EXPECT_EQ(out, "@PJL DMINFO ASCIIHEX=\"0400040101020D10100115"
                 "3230323430333035303730383039\"\n");
}

TEST(PjlJobIdentity, GroupLinesSkipLongNamesWithoutRenumbering) {
  std::vector<std::u16string> groups = {u"A", std::u16string(80, u'x'), u"B", std::u16string(79, u'y')};
  EXPECT_EQ(BuildGroupLines(groups), "@PJL SET GROUP1=\"A\"\n@PJL SET GROUP3=\"B\"\n@PJL SET GROUP4=\"" +
                                         std::string(79, 'y') + "\"\n");
  EXPECT_EQ(BuildGroupLines({std::u16string(80, u'x')}), "");
}

TEST(PjlJobIdentity, ProductClasses) {
  struct Case {
    std::optional<std::u16string> option;
    int header, storage;
  } cases[] = {{std::nullopt, 0, 0},  {u"DEDEV", 1, 3}, {u"verod", 2, 2},
               {u"ZOZUVIZU", 3, 3},   {u"Other", 0, 0}, {u"", 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(GetProductClass(c.option), c.header);
    EXPECT_EQ(GetJobStorageProductClass(c.option), c.storage);
  }
}

}  // namespace
