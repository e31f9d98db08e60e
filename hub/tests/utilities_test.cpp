// The hub's small shared functions: inserts, trimming, job lists and
// temporary names.
#include <gtest/gtest.h>

#include "hub/hub_utilities.h"
#include "test_queue.h"
#include "win32/files.h"
#include "win32/memory.h"
#include "win32/spooler.h"
#include "win32/strings.h"

namespace utilities_test {

std::u16string Format(const char16_t* format, int count, const char16_t* a = nullptr, const char16_t* b = nullptr,
                      size_t capacity = 64) {
  std::vector<char16_t> out(capacity + 1, u'#');
  FormatInsertArguments(out.data(), capacity, format, count, a, b);
  return out.data();
}

TEST(HubUtilities, FormatInsertArguments) {
  struct Case {
    const char16_t* format;
    int count;
    const char16_t* expected;
  } cases[] = {
      {u"word %1 %%", 1, u"word ARG %"},
      {u"%2", 1, u""},
      {u"%x", 1, u""},
      {u"%1 and %2", 2, u"ARG and TWO"},
      {u"end %", 1, u"end "},
      {u"%9", 2, u""},
      {u"plain", 0, u"plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.format, c.count, u"ARG", u"TWO"), c.expected) << (void*)c.format;
  // "%%" is one percent sign; a later plain "%1" uses the argument.
  EXPECT_EQ(Format(u"%%1", 1, u"ARG"), u"%1");
  // The text is cut at the capacity, NUL included.
  EXPECT_EQ(Format(u"abcdef %1", 1, u"ARG", nullptr, 5), u"abcd");
  EXPECT_EQ(Format(u"%1", 1, u"ARGUMENT", nullptr, 4), u"ARG");
}

TEST(HubUtilities, TrimWhitespace) {
  struct Case {
    const char16_t* text;
    bool left, right;
    const char16_t* expected;
  } cases[] = {
      {u"   ", true, true, u""},
      {u"  a b \t", true, true, u"a b"},
      {u"  a b \t", true, false, u"a b \t"},
      {u"  a b \t", false, true, u"  a b"},
      {u"  a  ", false, false, u"  a  "},
      {u"", true, true, u""},
  };
  for (const Case& c : cases) {
    std::u16string s = c.text;
    TrimWhitespace(s, c.left, c.right);
    EXPECT_EQ(s, c.expected);
  }
  EXPECT_EQ(GetPathSeparator(), u"\\");
  EXPECT_EQ(&GetPathSeparator(), &GetPathSeparator());
}

TEST(HubUtilities, TextConversions) {
  std::u16string wide = u"kept";
  EXPECT_TRUE(MultiByteToWideString("caf\xE9", wide, CP_ACP));
  EXPECT_EQ(wide, u"caf\u00E9");
  EXPECT_TRUE(MultiByteToWideString("caf\xC3\xA9", wide, CP_UTF8));
  EXPECT_EQ(wide, u"caf\u00E9");
  std::string narrow;
  EXPECT_TRUE(WideToAnsiString(u"caf\u00E9", narrow));
  EXPECT_EQ(narrow, "caf\xE9");
}

class HubQueueUtilities : public tovtest::QueueTest {};

TEST_F(HubQueueUtilities, JobListsOfAnEmptyAndABusyQueue) {
  DWORD count = 77;
  EXPECT_EQ(EnumJobsAlloc(printer_, 1, &count), nullptr);
  EXPECT_EQ(count, 77u);
  DWORD id = 99;
  EXPECT_EQ(GetLastJobId(printer_, nullptr, &id), 0u);
  EXPECT_EQ(id, 99u);
  EXPECT_EQ(GetLastJobId(nullptr, u"No Such Queue", &id), 0u);

  DWORD jobs[2] = {};
  for (DWORD& job : jobs) {
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"doc"), nullptr, const_cast<LPWSTR>(u"RAW")};
    job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(job, 0u);
    SetJobW(printer_, job, 0, nullptr, JOB_CONTROL_PAUSE);
    EndDocPrinter(printer_);
  }
  BYTE* list = EnumJobsAlloc(printer_, 1, &count);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(reinterpret_cast<JOB_INFO_1W*>(list)[1].JobId, jobs[1]);
  GlobalFree(list);
  // By name, the printer opened and closed again.
  EXPECT_EQ(GetLastJobId(nullptr, queue_.name().c_str(), &id), 2u);
  EXPECT_EQ(id, jobs[1]);
  for (DWORD job : jobs) SetJobW(printer_, job, 0, nullptr, JOB_CONTROL_DELETE);
}

TEST_F(HubQueueUtilities, OpenWithAccessAndTemporaryNames) {
  HANDLE h = nullptr;
  EXPECT_FALSE(OpenPrinterWithAccess(u"", &h, PRINTER_ACCESS_USE));
  EXPECT_FALSE(OpenPrinterWithAccess(queue_.name().c_str(), nullptr, PRINTER_ACCESS_USE));
  ASSERT_TRUE(OpenPrinterWithAccess(queue_.name().c_str(), &h, PRINTER_ACCESS_USE));
  ClosePrinter(h);

  std::u16string a, b;
  MakeTempFileName(a);
  MakeTempFileName(b);
  EXPECT_NE(a, u"c:\\temp\\jxtemp.tmp");
  EXPECT_NE(a.find(u"JXM"), std::u16string::npos);
  EXPECT_NE(a, b);
  // The made file stays, so no later caller is handed the same name before
  // this one has written to it.
  EXPECT_NE(GetFileAttributesW(a.c_str()), INVALID_FILE_ATTRIBUTES) << "the made file is kept";
  EXPECT_NE(GetFileAttributesW(b.c_str()), INVALID_FILE_ATTRIBUTES) << "the made file is kept";
  DeleteFileW(a.c_str());
  DeleteFileW(b.c_str());
}

}  // namespace utilities_test
