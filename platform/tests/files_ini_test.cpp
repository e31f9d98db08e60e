/*
 * Exercises the Win32 private-profile functions on real INI files under a temporary root. Where
 * exact bytes matter, files are prepared or inspected with plain C++ streams, so the API is not
 * checked only against itself. A test sets up its TempRoot first, then maps Windows paths to reach
 * the same files from both sides. The cases go from lookups and buffer limits through edits and
 * encodings to two processes writing one file.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/paths.h"
#include "test_root.h"
#include "win32/files.h"

namespace files_ini_test {

namespace fs = std::filesystem;

namespace {

// Unwraps the mapping without a check, so it is for paths that do map; the escaping path below
// goes straight to the API instead.
std::string Linux(const std::u16string& windowsPath) { return platform::MapWindowsPath(windowsPath).value(); }

std::string ReadAll(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& p, const std::string& bytes) {
  fs::create_directories(fs::path(p).parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// Stores the low byte first after the FF FE mark: U+20AC becomes AC 20.
std::string Utf16LeWithBom(const std::u16string& text) {
  std::string out = "\xFF\xFE";
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

// The exact names and values matter: the list lengths expected below are counted from them.
// Quotes, blanks around the equals sign and an empty value are there for the trimming rules.
const char kSample[] =
    "; comment\r\n"
    "[Section1]\r\n"
    "Key1=Value1\r\n"
    "key2 = \"quoted value\"  \r\n"
    "Empty=\r\n"
    "\r\n"
    "[section2]\r\n"
    "A=1\r\n"
    "Hex=0x1F\r\n"
    "Neg=-5\r\n"
    "Word=abc\r\n";

}  // namespace

TEST(FilesIni, ReadsValuesListsAndTheSizeRules) {
  tovtest::TempRoot root;
  WriteAll(Linux(u"C:\\Windows\\test.ini"), kSample);  // a bare name is a file of the Windows folder
  WCHAR buf[64];
  // Names match in any case, outer quotes and blanks are dropped from a value, a default loses its
  // trailing blanks, and a null default reads as empty. A key present with no value gives an empty
  // string, not the default.
  struct Case {
    const char16_t* section;
    const char16_t* key;
    const char16_t* def;
    std::u16string value;
  } cases[] = {
      {u"SECTION1", u"KEY1", u"d", u"Value1"},
      {u"section1", u"Key2", u"d", u"quoted value"},
      {u"Section1", u"Empty", u"d", u""},
      {u"Section1", u"Nope", u"def  ", u"def"},
      {u"Nope", u"Key1", nullptr, u""},
      {u"section2", u"a", u"", u"1"},
  };
  for (const auto& c : cases) {
    DWORD n = GetPrivateProfileStringW(c.section, c.key, c.def, buf, 64, u"test.ini");
    // The returned length leaves out the NUL, which the next check finds at buf[n].
    EXPECT_EQ(std::u16string(buf, n), c.value);
    EXPECT_EQ(buf[n], 0);
  }
  GetPrivateProfileStringW(u"Section1", u"Nope", u"x", buf, 64, u"test.ini");
  // A missing key in an existing file sets the same error as a missing file.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);

  // A value is cut to size - 1.
  EXPECT_EQ(GetPrivateProfileStringW(u"Section1", u"Key1", u"", buf, 4, u"test.ini"), 3u);
  EXPECT_EQ(std::u16string(buf), u"Val");
  // Lists end with two NULs; cut lists return size - 2.
  DWORD n = GetPrivateProfileStringW(nullptr, nullptr, u"", buf, 64, u"test.ini");
  // Each name takes 8 characters and a NUL, so 9 + 9 = 18; the closing second NUL is not counted.
  EXPECT_EQ(n, 18u);
  EXPECT_EQ(std::u16string(buf, n + 1), std::u16string(u"Section1\0section2\0", 18) + u'\0');
  n = GetPrivateProfileStringW(nullptr, nullptr, u"", buf, 10, u"test.ini");
  // Of 10 characters, two are kept for the closing NULs, leaving 8: exactly "Section1".
  EXPECT_EQ(n, 8u);
  EXPECT_EQ(std::u16string(buf, 10), std::u16string(u"Section1\0\0", 10));
  n = GetPrivateProfileSectionNamesW(buf, 64, u"test.ini");
  EXPECT_EQ(n, 18u);
  n = GetPrivateProfileStringW(u"Section1", nullptr, u"", buf, 64, u"test.ini");
  // Key names keep the file's spelling: 5 + 5 + 6 = 16 characters with their NULs, and the final
  // NUL makes 17.
  EXPECT_EQ(std::u16string(buf, n + 1), std::u16string(u"Key1\0key2\0Empty\0\0", 17));
  n = GetPrivateProfileSectionW(u"SECTION2", buf, 64, u"test.ini");
  // The whole lines come back, not just keys: 4 + 9 + 7 + 9 = 29 with one NUL apiece.
  EXPECT_EQ(n, 29u);
  EXPECT_EQ(std::u16string(buf, n + 1), std::u16string(u"A=1\0Hex=0x1F\0Neg=-5\0Word=abc\0\0", 30));

  EXPECT_EQ(GetPrivateProfileIntW(u"section2", u"A", 7, u"test.ini"), 1u);
  EXPECT_EQ(GetPrivateProfileIntW(u"section2", u"Hex", 7, u"test.ini"), 31u);
  // The function returns UINT, so -5 arrives as its unsigned wraparound, 4294967291.
  EXPECT_EQ(GetPrivateProfileIntW(u"section2", u"Neg", 7, u"test.ini"), static_cast<UINT>(-5));
  // A value that is present but not a number gives 0; the default is only for a missing key.
  EXPECT_EQ(GetPrivateProfileIntW(u"section2", u"Word", 7, u"test.ini"), 0u);
  EXPECT_EQ(GetPrivateProfileIntW(u"section2", u"Missing", 7, u"test.ini"), 7u);

  char abuf[16];
  EXPECT_EQ(GetPrivateProfileStringA("section1", "key1", "", abuf, sizeof abuf, "test.ini"), 6u);
  EXPECT_STREQ(abuf, "Value1");

  // A missing file gives the default.
  n = GetPrivateProfileStringW(u"S", u"K", u"fallback", buf, 64, u"C:\\ProgramData\\none.ini");
  EXPECT_EQ(std::u16string(buf, n), u"fallback");
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST(FilesIni, WritesKeepTheFileInOrder) {
  tovtest::TempRoot root;
  const std::string file = Linux(u"C:\\Windows\\new.ini");
  // The steps share one file and build on each other, so their order matters. A null value deletes
  // the key, a null key deletes the section, and deleting an absent key succeeds without changing
  // a byte. An existing key is replaced in place and keeps its old spelling; a new one goes after
  // the section's last key, before the blank line.
  struct Step {
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;
    std::string bytes;
  } steps[] = {
      {u"S", u"k", u"v", "[S]\r\nk=v\r\n"},
      {u"S", u"k2", u"v2", "[S]\r\nk=v\r\nk2=v2\r\n"},
      {u"s", u"K", u"new", "[S]\r\nk=new\r\nk2=v2\r\n"},
      {u"T", u"x", u"1", "[S]\r\nk=new\r\nk2=v2\r\n\r\n[T]\r\nx=1\r\n"},
      {u"S", u"k2", nullptr, "[S]\r\nk=new\r\n\r\n[T]\r\nx=1\r\n"},
      {u"S", u"z", u"\u20AC", "[S]\r\nk=new\r\nz=\x80\r\n\r\n[T]\r\nx=1\r\n"},  // ANSI file: 1252
      {u"S", u"nothing", nullptr, "[S]\r\nk=new\r\nz=\x80\r\n\r\n[T]\r\nx=1\r\n"},
      {u"s", nullptr, nullptr, "[T]\r\nx=1\r\n"},
  };
  for (const auto& s : steps) {
    EXPECT_TRUE(WritePrivateProfileStringW(s.section, s.key, s.value, u"new.ini"));
    EXPECT_EQ(ReadAll(file), s.bytes);
  }
  // The all-NULL call only flushes, and answers FALSE.
  EXPECT_FALSE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, u"new.ini"));
  EXPECT_EQ(ReadAll(file), "[T]\r\nx=1\r\n");

  // Replaces the section's whole content, so x=1 disappears. The literal's own terminator supplies
  // the second NUL that ends the list.
  ASSERT_TRUE(WritePrivateProfileSectionW(u"T", u"a=1\0b=2\0", u"new.ini"));
  EXPECT_EQ(ReadAll(file), "[T]\r\na=1\r\nb=2\r\n");
  ASSERT_TRUE(WritePrivateProfileStringA("U", "q", "r", "new.ini"));
  EXPECT_EQ(ReadAll(file), "[T]\r\na=1\r\nb=2\r\n\r\n[U]\r\nq=r\r\n");

  // Comments and unknown lines stay where they are.
  const std::string other = Linux(u"C:\\ProgramData\\c.ini");
  WriteAll(other, "; note\r\n[S]\r\n; inner\r\nk=v\r\n");
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"w", u"C:\\ProgramData\\c.ini"));
  EXPECT_EQ(ReadAll(other), "; note\r\n[S]\r\n; inner\r\nk=w\r\n");

  // The refused write must leave the old value in the file, which the byte comparison confirms.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\ProgramData\\c.ini", FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"x", u"C:\\ProgramData\\c.ini"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_EQ(ReadAll(other), "; note\r\n[S]\r\n; inner\r\nk=w\r\n");

  // The missing folder is reported, not created.
  EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", u"C:\\NoFolder\\x.ini"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", u"C:\\..\\..\\x.ini"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
}

TEST(FilesIni, Utf16FilesAreReadAndWrittenBackAsUtf16) {
  tovtest::TempRoot root;
  const std::string file = Linux(u"C:\\ProgramData\\w.ini");
  WriteAll(file, Utf16LeWithBom(u"[Sec]\r\nName=Gr\u00F6\u00DFe \u20AC\r\n"));
  WCHAR buf[32];
  DWORD n = GetPrivateProfileStringW(u"sec", u"name", u"", buf, 32, u"C:\\ProgramData\\w.ini");
  EXPECT_EQ(std::u16string(buf, n), u"Gr\u00F6\u00DFe \u20AC");
  // U+0416 does not exist in code page 1252, so it survives only if the file stays UTF-16.
  ASSERT_TRUE(WritePrivateProfileStringW(u"Sec", u"K", u"\u0416", u"C:\\ProgramData\\w.ini"));
  EXPECT_EQ(ReadAll(file), Utf16LeWithBom(u"[Sec]\r\nName=Gr\u00F6\u00DFe \u20AC\r\nK=\u0416\r\n"));

  // An ANSI file reads through the code page.
  WriteAll(Linux(u"C:\\ProgramData\\a.ini"), "[S]\r\nv=\x80\xE9\r\n");
  n = GetPrivateProfileStringW(u"S", u"v", u"", buf, 32, u"C:\\ProgramData\\a.ini");
  // In code page 1252, byte 80 is the euro sign and E9 is e with an acute accent.
  EXPECT_EQ(std::u16string(buf, n), u"\u20AC\u00E9");
}

// An update reads the file, changes it and writes it back, so without locking between processes
// one writer could drop keys the other has just added.
TEST(FilesIni, WritersInTwoProcessesLoseNothing) {
  tovtest::TempRoot root;
  const int kKeys = 25;
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      bool ok = true;
      for (int i = 0; i < kKeys; ++i) {
        std::string key = "p" + std::to_string(c) + "k" + std::to_string(i);
        std::u16string wkey(key.begin(), key.end());
        // The write stands left of && so that it still runs after an earlier failure.
        ok = WritePrivateProfileStringW(u"Shared", wkey.c_str(), u"1", u"shared.ini") && ok;
      }
      // _exit skips destructors and exit handlers, so the child does not tear down the root or
      // test runner copied from the parent.
      _exit(ok ? 0 : 1);
    }
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Both children have ended by now, and their 2 * 25 = 50 distinct keys must all be present.
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < kKeys; ++i) {
      std::string key = "p" + std::to_string(c) + "k" + std::to_string(i);
      std::u16string wkey(key.begin(), key.end());
      EXPECT_EQ(GetPrivateProfileIntW(u"Shared", wkey.c_str(), 0, u"shared.ini"), 1u) << key;
    }
}

}  // namespace files_ini_test
