// The helper's two-form strings, their case-insensitive form and the
// exception's debug texts.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/text.h"
#include "render/job/job_end_strings.h"

namespace {

TEST(JobEndStrings, CaseRulesOfSearchAndCompare) {
  CVorlaString exact(u"Abc.DLL");
  CVorlaCiString folded(u"Abc.DLL");
  EXPECT_EQ(folded.Find(CVorlaString(u"abc.dll"), 0), 0);
  EXPECT_EQ(exact.Find(CVorlaString(u"abc.dll"), 0), -1);
  EXPECT_EQ(folded.Find(u"DLL", 0), 4);
  EXPECT_EQ(folded.Find("c.d", 0), 2);
  EXPECT_EQ(exact.Find("c.d", 0), -1);
  EXPECT_TRUE(folded.Equals(CVorlaString("ABC.dll")));
  EXPECT_FALSE(exact.Equals(CVorlaString("ABC.dll")));
  EXPECT_TRUE(exact.Equals(CVorlaString("Abc.DLL")));

  CVorlaCiString path(u"C:\\drv\\tovsib11.dll;c:\\DRV\\x");
  EXPECT_EQ(path.ReverseFind(u"c:\\drv", 100), 20);
  EXPECT_EQ(path.ReverseFind(CVorlaString(u"C:\\DRV"), 19), 0);
  EXPECT_EQ(path.Find(u"c:\\drv", 1), 20);
  EXPECT_EQ(CVorlaString(u"abcabc").ReverseFind(u"abc", 2), 0);
  EXPECT_EQ(CVorlaString(u"abcabc").ReverseFind("abc", 3), 3);

  // Shorter prefix counts as less, in both forms.
  EXPECT_TRUE(CVorlaString("ab").IsLess(CVorlaString("abc")));
  EXPECT_TRUE(CVorlaString("abc").IsGreater(CVorlaString("ab")));
  EXPECT_TRUE(CVorlaString("B").IsLess(CVorlaString("a")));  // by code, "B" sorts first
  EXPECT_FALSE(CVorlaCiString("b").IsLess(CVorlaString("A")));
  EXPECT_TRUE(CVorlaCiString("a").IsLess(CVorlaString("B")));

  CVorlaString dir(u"C:\\drivers");
  dir.AppendBackslash();
  CVorlaString full = dir + u"tovsib28.dll";
  EXPECT_EQ(full.wide(), u"C:\\drivers\\tovsib28.dll");
  EXPECT_EQ(full.narrow(), "C:\\drivers\\tovsib28.dll");
  EXPECT_EQ(full.GetLength(), 23);
  EXPECT_EQ(full[3], u'd');
}

TEST(JobEndStrings, DoubleByteNarrowFormDiffersInLength) {
  // The process plays a double-byte system for this case alone: the code page
  // is the process's, so the cases after it get theirs back.
  const UINT before = platform::AnsiCodePage();
  platform::SetAnsiCodePage(932);
  struct Restore {
    UINT cp;
    ~Restore() { platform::SetAnsiCodePage(cp); }
  } restore{before};
  CVorlaString text(u"\u65E5\u672C.ini");  // two characters of two bytes each
  EXPECT_EQ(text.wide().size(), 6u);
  EXPECT_EQ(text.narrow().size(), 8u);
  EXPECT_EQ(text.GetLength(), -1);
  EXPECT_EQ(text.Find(CVorlaString(u".ini"), 0), -1);
  EXPECT_EQ(text.Find(u".ini", 0), 2);
  // A narrow source whose wide form is shorter is refused as invalid data.
  try {
    CVorlaString widened(text.narrow().c_str());
    FAIL() << "no exception";
  } catch (const CVorlaException& e) {
    EXPECT_EQ(e.GetErrorCode(), 13);
  }
}

TEST(JobEndStrings, ExceptionTexts) {
  CVorlaException e(87);
  EXPECT_EQ(e.GetErrorCode(), 87);
  EXPECT_STREQ(e.GetFunction(), "NULL");
  EXPECT_STREQ(e.GetFileName(), "NULL");
  EXPECT_EQ(e.GetLine(), 0);
  const struct {
    const char* path;
    const char* name;
  } cases[] = {{"C:\\src\\a.cpp", "a.cpp"}, {"C:\\src\\", "C:\\src\\"}, {"a.cpp", "a.cpp"}};
  for (const auto& c : cases) {
    e.SetFilePath(c.path);
    EXPECT_STREQ(e.GetFileName(), c.name) << c.path;
    CVorlaException copy(e);
    EXPECT_STREQ(copy.GetFileName(), c.name);
    EXPECT_NE(copy.GetFileName(), e.GetFileName());  // points into its own copy
  }
  e.SetFunction(nullptr);
  EXPECT_STREQ(e.GetFunction(), "NULL");
  std::string longText(400, 'f');
  e.SetFunction(longText.c_str());
  EXPECT_EQ(std::string(e.GetFunction()), std::string(259, 'f'));
  e.SetErrorCode(13);
  EXPECT_EQ(e.GetErrorCode(), 13);
}

}  // namespace
