/*
 * Checks how a print job gets its short name and how the spooler's record of that job is read and
 * changed. The tests up to JobRecordTest pass plain strings or a date and need no printer.
 * JobRecordTest installs a queue and opens a document on it, because its cases look a job up by
 * printer handle and id. In those cases the job has to be started before it can be queried, and it
 * is ended in TearDown unless the test did so itself.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "foundation/job_names.h"
#include "platform/spooler_admin.h"
#include "test_queue.h"
#include "win32/spooler.h"
#include "win32/system.h"

namespace {

std::u16string Name(const char16_t* document, const char16_t* encoding = nullptr, int* result = nullptr,
                    HANDLE printer = nullptr, DWORD job = 0) {
  char16_t out[kShortJobNameChars];
  // The filler makes anything the builder leaves unwritten visible in the returned string, instead
  // of letting stale stack content decide the outcome.
  for (auto& c : out) c = u'#';
  int r = BuildShortJobName(printer, job, document, out, encoding);
  if (result) *result = r;
  return out;
}

// The text comes in by value because ReplaceUndisplayableChars edits the characters in place; the
// caller's table stays as it was.
std::u16string Filter(std::u16string text, const char16_t* encoding, int* result) {
  *result = ReplaceUndisplayableChars(text.data(), encoding);
  // Rebuilt up to the first null: the callee can shorten the text by writing a terminator, and
  // size() would not notice that.
  return std::u16string(text.c_str());
}

}  // namespace

TEST(ShortJobName, PrefixesPathsAndCuts) {
  struct Case {
    const char16_t* document;
    const char16_t* expected;
  } cases[] = {
      // 37 characters with the first prefix: the 16 characters behind it.
      {u"Microsoft Word - Quarterly report.docx", u"Quarterly report"},
      // Exactly 17 characters: the prefix stays, the name is cut.
      {u"1-2-3 - Budget.wk", u"1-2-3 - Budget.w"},
      // Only the first matching prefix is dropped; a later one is not.
      {u"iGrafx Image Microsoft Word - x.doc", u"Microsoft Word -"},
      // A long path keeps what follows its last "\".
      {u"C:\\Users\\someone\\Documents\\Drafts\\Invoice-2026-12.pdf", u"Invoice-2026-12."},
      {u"/home/someone/documents/letters/Letter to Bank.odt", u"Letter to Bank.o"},
      // Prefixes compare with letter case.
      {u"microsoft word - lowercase title here", u"microsoft word -"},
      {u"Short", u"Short"},
  };
  for (const Case& c : cases) {
    int result = 9;
    EXPECT_EQ(Name(c.document, nullptr, &result), c.expected);
    EXPECT_EQ(result, 0);
  }
  int result = 0;
  // The return value reports a replacement: without an encoding U+00E9 turns into "~" and gives 1,
  // while under "8bitEncoding" the same letter is kept and gives 0.
  EXPECT_EQ(Name(u"Caf\u00e9 menu", nullptr, &result), u"Caf~ menu");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Name(u"Caf\u00e9 menu", u"8bitEncoding", &result), u"Caf\u00e9 menu");
  EXPECT_EQ(result, 0);
}

TEST(ShortJobName, UntitledWithoutNameOrJob) {
  int result = 7;
  EXPECT_EQ(Name(nullptr, nullptr, &result), u"UNTITLED");
  EXPECT_EQ(result, 0);
  // Every character rejected: the name empties and the fallback applies.
  EXPECT_EQ(Name(u"\u4E2D\u6587", nullptr, &result), u"UNTITLED");
  // The fallback counts as a plain success, although characters were rejected on the way to it.
  EXPECT_EQ(result, 0);
}

// A result of 1 means that at least one character was replaced, even where the text is emptied
// afterwards. The "utf8" row and the "~~" row belong together: a text reduced to nothing but
// replacement marks is emptied, while marks that were there from the start stay.
TEST(ReplaceUndisplayableChars, EncodingRules) {
  struct Case {
    std::u16string text;
    const char16_t* encoding;
    std::u16string expected;
    int result;
  } cases[] = {
      {u"a/b\u200Bc", u"UTF8", u"a~b~c", 1},          // single code points outside every range
      {u"\u00e9\u20AC", u"8bitEncoding", u"\u00e9~", 1},
      {u"\u00e9\u20AC", u"utf8", u"", 1},              // unknown spelling: ASCII rule; only "~" left, emptied
      {u"say \"hi\"", nullptr, u"say ~hi~", 1},
      {u"\u4E2D\u6587 ok", u"UTF8", u"\u4E2D\u6587 ok", 0},  // CJK ideographs are shown
      {u"\u0401\u0400", u"UTF8", u"\u0401~", 1},       // range end inclusive
      {u"~~", nullptr, u"~~", 0},                      // nothing replaced: kept
      {u"", u"UTF8", u"", 0},
  };
  for (const Case& c : cases) {
    int result = -1;
    EXPECT_EQ(Filter(c.text, c.encoding, &result), c.expected);
    EXPECT_EQ(result, c.result);
  }
  // A null text is accepted and counts as nothing replaced.
  EXPECT_EQ(ReplaceUndisplayableChars(nullptr, u"UTF8"), 0);
}

TEST(FormatShortDate, ThreePartsOfTwoDigits) {
  SYSTEMTIME t{};
  t.wYear = 2026;
  t.wMonth = 3;
  t.wDay = 7;
  // Each successful call hands over a new array that the caller releases with delete[], so the
  // first text is freed before the pointer is used again.
  char16_t* text = nullptr;
  ASSERT_EQ(FormatShortDate(t, &text), 1);
  EXPECT_EQ(std::u16string(text), u"03/07/2026");
  delete[] text;
  t.wMonth = 12;
  t.wDay = 25;
  ASSERT_EQ(FormatShortDate(t, &text), 1);
  EXPECT_EQ(std::u16string(text), u"12/25/2026");
  delete[] text;
}

// Keeps `job_` nonzero only while a document started through StartJob is open. A test that ends
// the document itself must set `job_` back to 0, or TearDown ends it a second time.
class JobRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // Remembers an unset TZ apart from an empty one, so that TearDown can remove the variable
    // again. This comes before the assertion because TearDown runs even when SetUp fails.
    hadTz_ = tz != nullptr;
    if (tz) oldTz_ = tz;
    ASSERT_TRUE(queue_.Install(tovtest::QueueSetup()));
    printer_ = queue_.printer();
  }
  void TearDown() override {
    // The document is ended while the handle is still open; Close comes after it.
    if (job_) EndDocPrinter(printer_);
    queue_.Close();
    if (hadTz_)
      setenv("TZ", oldTz_.c_str(), 1);
    else
      unsetenv("TZ");
    // Makes the C library read TZ again, so that the zone set by one test does not linger into the
    // next.
    tzset();
  }
  DWORD StartJob(const char16_t* document, const char16_t* datatype) {
    DOC_INFO_1W doc{const_cast<LPWSTR>(document), nullptr, const_cast<LPWSTR>(datatype)};
    job_ = StartDocPrinterW(printer_, 1, reinterpret_cast<BYTE*>(&doc));
    return job_;
  }
  // Declared before `queue_`, so it is built earlier and destroyed later than the queue.
  tovtest::TempRoot root_;
  tovtest::TestQueue queue_;
  HANDLE printer_ = nullptr;  // the queue's handle, owned by `queue_`
  DWORD job_ = 0;
  bool hadTz_ = false;
  std::string oldTz_;
};

TEST_F(JobRecordTest, SubmissionTimeInLocalTimeWhenNameIsUnusable) {
  setenv("TZ", "UTC-3", 1);  // three hours east of UTC
  tzset();
  ASSERT_NE(StartJob(u"\u4E2D", u"RAW"), 0u);
  JOB_INFO_2W* job = nullptr;
  ASSERT_TRUE(GetJobInfoForUser(printer_, job_, &job));
  // Copied out because the record is gone after FreeJobInfo.
  SYSTEMTIME submitted = job->Submitted;
  FreeJobInfo(job);

  // The expected text worked out from the UTC submission time plus three hours.
  std::tm utc{};
  utc.tm_year = submitted.wYear - 1900;
  utc.tm_mon = submitted.wMonth - 1;
  utc.tm_mday = submitted.wDay;
  // The hour may pass 23 here; timegm carries it over. For example, 22 + 3 = 25 becomes 01:00 on
  // the next day, across a month or year end too.
  utc.tm_hour = submitted.wHour + 3;
  utc.tm_min = submitted.wMinute;
  std::time_t t = timegm(&utc);
  std::tm local{};
  gmtime_r(&t, &local);
  char expected[64];
  std::snprintf(expected, sizeof expected, "%02d/%02d/%04d %02d:%02d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900, local.tm_hour, local.tm_min);
  // 16 characters are the whole text: ten for the date, one blank and five for the time.
  std::string want(expected, 16);

  int result = 9;
  std::u16string name = Name(u"\u4E2D", nullptr, &result, printer_, job_);
  EXPECT_EQ(std::string(name.begin(), name.end()), want);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Name(nullptr, nullptr, &result, printer_, 999), u"UNTITLED");  // no such job
}

TEST_F(JobRecordTest, RecordKeepsSpoolerOwnerAndUserNameCanBeReplaced) {
  ASSERT_NE(StartJob(u"Report", u"NT EMF 1.008"), 0u);
  EXPECT_FALSE(IsRawOrTextJob(printer_, job_));
  JOB_INFO_2W* job = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(GetJobInfoForUser(printer_, job_, &job, &size));
  ASSERT_NE(job->pUserName, nullptr);
  // Owner and document are copied as strings, because replacing the name can move the record and
  // leave pointers into the old buffer dangling.
  const std::u16string owner = job->pUserName;
  const std::u16string document = job->pDocument;

  // A longer name moves the record into a larger buffer; every text follows.
  std::u16string longName = owner + u"-with-a-much-longer-name";
  ReplaceJobUserName(&job, &size, longName.c_str());
  EXPECT_EQ(std::u16string(job->pUserName), longName);
  EXPECT_EQ(std::u16string(job->pDocument), document);
  // A shorter one is written in place.
  ReplaceJobUserName(&job, &size, u"ab");
  EXPECT_EQ(std::u16string(job->pUserName), u"ab");
  // An empty name is ignored and the previous one stays.
  ReplaceJobUserName(&job, &size, u"");
  EXPECT_EQ(std::u16string(job->pUserName), u"ab");
  FreeJobInfo(job);

  // The replacements touched only the local record: a fresh read brings the spooler's owner back.
  ASSERT_TRUE(GetJobInfoForUser(printer_, job_, &job, &size));
  EXPECT_EQ(std::u16string(job->pUserName), owner);
  job->Priority = 42;
  job->Position = 5;
  EXPECT_EQ(SetJobInfo2(printer_, job_, job), 1);
  // SetJobInfo2 overwrites the position in the caller's record, so the 5 is not passed on as a
  // request to move the job.
  EXPECT_EQ(job->Position, DWORD(JOB_POSITION_UNSPECIFIED));
  EXPECT_EQ(SetJobInfo2(nullptr, job_, job), 0);
  EXPECT_EQ(SetJobInfo2(printer_, job_, nullptr), 0);
  FreeJobInfo(job);
}

TEST_F(JobRecordTest, RawAndTextDataTypes) {
  struct Case {
    const char16_t* datatype;
    bool raw;
  } cases[] = {{u"RAW", true}, {u"RAW [FF appended]", true}, {u"text", true}, {u"NT EMF 1.008", false}};
  for (const Case& c : cases) {
    ASSERT_NE(StartJob(u"Doc", c.datatype), 0u) << std::string(c.datatype, c.datatype + 3);
    EXPECT_EQ(IsRawOrTextJob(printer_, job_), c.raw);
    // Ended and cleared in each round, so that the next document can start on the same handle.
    EndDocPrinter(printer_);
    job_ = 0;
  }
  // An id without a job is answered with false, just like a job of another data type.
  EXPECT_FALSE(IsRawOrTextJob(printer_, 12345));
}
