/*
 * Tests how a host program's path is turned into names and how those names select compatibility
 * flags. The constructor splits the path and reads the file's description, GetAppFlags looks up
 * the flags and caches them, and GetAppFlagsForName answers for a given name without touching that
 * cache. Two further checks recognise the spooler's own processes by file name.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/vorla_app_flags.h"
#include "platform/module_version.h"
#include "platform/paths.h"
#include "test_root.h"
#include "win32/windows.h"

namespace {

// An executable file of the root carrying a version block with the description.
void WriteExecutable(const std::u16string& folder, const std::u16string& name) {
  // CreateFileW does not create folders, so the folder has to exist first.
  ASSERT_EQ(platform::EnsureWindowsDirectory(folder), DWORD(ERROR_SUCCESS));
  // The block's size is a template argument, so this text must be a constant expression.
  static constexpr platform::VersionInfoText text{u"app.exe", u"Document editor", {1, 2, 3, 4}, {1, 2, 3, 4},
                                                  u"Someone", u"Something", 1u};
  constexpr auto block = platform::MakeVersionBlock<platform::VersionBlockSize(text)>(text);
  // The file has no real executable structure. The version block simply follows this filler, and
  // the description must still be found.
  std::string bytes = "MZ not really a program ";
  bytes.append(reinterpret_cast<const char*>(block.data()), block.size());
  HANDLE f = CreateFileW((folder + u"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(f, bytes.data(), DWORD(bytes.size()), &written, nullptr);
  CloseHandle(f);
}

}  // namespace

TEST(VorlaAppFlags, RecordsTheHostAndItsFlags) {
  tovtest::TempRoot root;
  WriteExecutable(u"C:\\Program Files\\Office", u"WINWORD.EXE");
  CVorlaAppFlags app(u"C:\\Program Files\\Office\\WINWORD.EXE");
  // Three forms come from one path: the name as spelled, an upper-case key without extension, and
  // a lower-case name with it.
  EXPECT_EQ(app.hostBaseName, "WINWORD.EXE");
  EXPECT_EQ(app.hostNameKey, u"WINWORD");
  EXPECT_EQ(app.hostName, "winword.exe");
  EXPECT_EQ(app.hostPath, u"C:\\Program Files\\Office\\WINWORD.EXE");
  EXPECT_EQ(app.description, u"Document editor");
  EXPECT_EQ(app.cachedFlags, CVorlaAppFlags::kNotEvaluated);
  EXPECT_EQ(app.GetAppFlags(), 0x9C000200u);
  // The cache is signed, so flags with the top bit set are stored as a negative number and need
  // the cast here.
  EXPECT_EQ(app.cachedFlags, int32_t(0x9C000200u));
  EXPECT_FALSE(app.IsSpoolerProcess());
}

TEST(VorlaAppFlags, Splwow64HasANameKeyButNoHostName) {
  tovtest::TempRoot root;
  WriteExecutable(u"C:\\Windows", u"splwow64.exe");
  CVorlaAppFlags app(u"C:\\Windows\\splwow64.exe");
  EXPECT_EQ(app.hostBaseName, "splwow64.exe");
  EXPECT_EQ(app.hostNameKey, u"SPLWOW64");
  EXPECT_EQ(app.hostName, "");
  // The flags are found although hostName is empty, so the lookup cannot depend on that field.
  EXPECT_EQ(app.GetAppFlags(), 0x40200u);
}

TEST(VorlaAppFlags, HostsWithoutAMatchingRow) {
  tovtest::TempRoot root;
  // None of these files is written, so no version is available: rows with a version range do not
  // match, while rows without one do.
  struct {
    const char16_t* path;
    uint32_t flags;
  } cases[] = {
      {u"C:\\Windows\\NOTEPAD.EXE", 0},            // both rows carry version ranges
      {u"C:\\Apps\\illustra.exe", 0x10021},        // the open row after the ranged one
      {u"C:\\Apps\\qw.exe", 0x20},                 // upper-cased key: the "QW" row
      {u"C:\\Apps\\unknown.exe", 0},
      {u"C:\\Apps\\noextension", 0},               // no key at all
      {u"noslash.exe", 0},
  };
  for (auto& c : cases) {
    CVorlaAppFlags app(c.path);
    EXPECT_EQ(app.GetAppFlags(), c.flags) << std::string(app.hostBaseName);
  }
}

TEST(VorlaAppFlags, FlagsForAName) {
  CVorlaAppFlags app(u"C:\\Apps\\unknown.exe");
  // Extension and case both count here: "winword.exe" and "WINWORD" find a row, but "winword" does
  // not.
  struct {
    const char* name;
    uint32_t flags;
  } cases[] = {{"winword.exe", 0x9C000200}, {"winword", 0},        {"WINWORD", 0x9C000200},
               {"qw", 0x20},                {"Photoshop.exe", 0x200B0001}, {"devcaps2", 0x10000},
               {"devcaps2.exe", 0},         {"notepad.exe", 0},    {"", 0}};
  for (auto& c : cases) EXPECT_EQ(app.GetAppFlagsForName(c.name), c.flags) << c.name;
  EXPECT_EQ(app.GetAppFlagsForName(nullptr), 0u);
  EXPECT_EQ(app.cachedFlags, CVorlaAppFlags::kNotEvaluated);
}

TEST(VorlaAppFlags, SpoolerHostsByExactName) {
  // The comparison is case-sensitive, so the same file name in another spelling is not recognised.
  EXPECT_TRUE(CVorlaAppFlags(u"C:\\Windows\\System32\\PrintIsolationHost.exe").IsPrintIsolationHost());
  EXPECT_FALSE(CVorlaAppFlags(u"C:\\Windows\\System32\\printisolationhost.exe").IsPrintIsolationHost());
  EXPECT_TRUE(CVorlaAppFlags(u"C:\\Windows\\System32\\spoolsv.exe").IsSpoolerProcess());
  EXPECT_FALSE(CVorlaAppFlags(u"C:\\Windows\\System32\\SPOOLSV.EXE").IsSpoolerProcess());
}
