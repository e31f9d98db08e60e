/*
 * Checks how Windows paths turn into paths below a Unix folder that stands in for the drives, and
 * that no path or link gets out of it. Tests build a fresh TempRoot first, since the mapping, the
 * file calls and the well-known folders work below that root. Most then compare two views of the
 * same file: the string from platform::MapWindowsPath and the effect of a Win32 call such as
 * CreateFileW. Names are matched whatever their case, but the mapped result shows the case found
 * on disk. The current directory also takes part, because relative paths are resolved against it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/paths.h"
#include "test_root.h"
#include "win32/files.h"

namespace files_paths_test {

namespace fs = std::filesystem;

namespace {

// Uses lstat, so a symbolic link counts as existing even when its target does not. With stat, a
// dangling link would look like nothing at all.
bool Exists(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

// Makes the parent folders first, because ofstream creates a file but not its folders. An existing
// file is truncated and rewritten.
void Touch(const std::string& p, const std::string& text = "x") {
  fs::create_directories(fs::path(p).parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

}  // namespace

// Windows stops ".." at the drive's root, but this mapping refuses a path that climbs above it.
// C:\Windows\..\..\x goes down one level and up two, so it gives ERROR_ACCESS_DENIED and not C:\x.
TEST(FilesPaths, PathsThatLeaveTheRootOrAreNotLocalAreRefused) {
  tovtest::TempRoot root;
  struct Case {
    const char16_t* path;
    DWORD error;
  } cases[] = {
      {u"C:\\..\\..\\etc\\passwd", ERROR_ACCESS_DENIED},
      {u"C:\\Windows\\..\\..\\x", ERROR_ACCESS_DENIED},
      {u"C:/Windows/System32/../../../x", ERROR_ACCESS_DENIED},
      // relative to C:\Windows\System32: three levels up leave the drive
      {u"..\\..\\..\\secret.txt", ERROR_ACCESS_DENIED},
      {u"\\\\server\\share\\file.txt", ERROR_BAD_NETPATH},
      {u"C:\\Windows\\a<b.txt", ERROR_INVALID_NAME},
      {u"C:\\Windows\\a|b", ERROR_INVALID_NAME},
  };
  for (const auto& c : cases) {
    std::string out;
    // The same error must come out of the resolver and of CreateFileW through GetLastError, while
    // MapWindowsPath only reports that there is no value.
    EXPECT_EQ(platform::ResolveWindowsPath(c.path, out), c.error);
    EXPECT_FALSE(platform::MapWindowsPath(c.path).has_value());
    // CREATE_ALWAYS with write access would leave a file behind if a path got through, which is
    // what the two checks after the loop look for.
    HANDLE h = CreateFileW(c.path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_FALSE(Exists(root.path() + "/secret.txt"));
  EXPECT_FALSE(Exists(root.path() + "/x"));
}

TEST(FilesPaths, SymbolicLinksLeadingOutOfTheRootAreRefused) {
  tovtest::TempRoot root;
  // A sibling whose name begins with the root's own path. A check that only compared string
  // prefixes would take "<root>-outside" for something below "<root>".
  std::string outside = root.path() + "-outside";
  fs::create_directories(outside);
  std::string c = root.path() + "/drive_c";
  ASSERT_TRUE(platform::MapWindowsPath(u"C:\\").has_value());  // makes the drive
  ASSERT_EQ(symlink(outside.c_str(), (c + "/escape").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/target.txt").c_str(), (c + "/dangling.txt").c_str()), 0);
  // The counterpart to the two links above: its target lies below the root, so the mapping has to
  // accept it.
  ASSERT_EQ(symlink((c + "/Windows").c_str(), (c + "/inside").c_str()), 0);

  EXPECT_FALSE(platform::MapWindowsPath(u"C:\\escape\\new.txt").has_value());
  HANDLE h = CreateFileW(u"C:\\escape\\new.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  // A dangling link would let a create write wherever it points.
  h = CreateFileW(u"C:\\dangling.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_FALSE(Exists(outside + "/new.txt"));
  EXPECT_FALSE(Exists(outside + "/target.txt"));
  // A link that stays inside is followed.
  auto inside = platform::MapWindowsPath(u"C:\\inside\\System32");
  ASSERT_TRUE(inside.has_value());
  // The result keeps the link's name "inside" and does not replace it with the target "Windows".
  EXPECT_EQ(*inside, c + "/inside/System32");
  // A link found by its name in another case, or deeper down below folders
  // that are no links, is caught the same way.
  ASSERT_EQ(symlink(outside.c_str(), (c + "/Windows/Out").c_str()), 0);
  // The last path passes through two links: "inside" is allowed and leads to Windows, where "Out"
  // then leaves the root. Accepting the first link must not end the checking.
  for (const char16_t* path : {u"C:\\ESCAPE\\new.txt", u"c:\\windows\\OUT\\new.txt", u"C:\\Windows\\Out\\new.txt",
                               u"C:\\inside\\Out\\new.txt"}) {
    EXPECT_FALSE(platform::MapWindowsPath(path).has_value());
    h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  }
  EXPECT_FALSE(Exists(outside + "/new.txt"));
  // The folder lies beside the root and not in it, so it needs its own removal.
  fs::remove_all(outside);
}

TEST(FilesPaths, ARootReachedThroughALinkMapsBelowItself) {
  tovtest::TempRoot root;
  ASSERT_TRUE(platform::MapWindowsPath(u"C:\\").has_value());  // makes the drive
  const std::string alias = root.path() + "-alias";
  ASSERT_EQ(symlink(root.path().c_str(), alias.c_str()), 0);
  const char* previous = getenv("TOV_SYSTEM_ROOT");
  // Copied into a string, because the setenv below may invalidate the pointer that getenv
  // returned.
  const std::string kept = previous ? previous : "";
  setenv("TOV_SYSTEM_ROOT", alias.c_str(), 1);
  auto mapped = platform::MapWindowsPath(u"C:\\Windows\\System32\\x.txt");
  // The variable and the alias are put back before the ASSERT, which returns from the test on
  // failure and would leave later tests with a root that points at a link.
  setenv("TOV_SYSTEM_ROOT", kept.c_str(), 1);
  unlink(alias.c_str());
  ASSERT_TRUE(mapped.has_value());
  // The answer begins with the alias and not with the folder it leads to, so a root that is itself
  // a link does not count as leaving the root.
  EXPECT_EQ(*mapped, alias + "/drive_c/Windows/System32/x.txt");
}

TEST(FilesPaths, WindowsPathsMapBelowTheRoot) {
  tovtest::TempRoot root;
  const std::string c = root.path() + "/drive_c";
  // Pairs each spelling with its mapped path. In "C:\Windows\.\Temp\..\Temp\a." the "." and
  // "Temp\.." cancel out and the trailing dot of "a." is dropped, giving Windows/Temp/a. Shares of
  // the local machine map too: C$ is the drive and print$ the driver folder.
  struct Case {
    const char16_t* path;
    std::string expected;
  } cases[] = {
      {u"C:\\Windows\\System32\\x.txt", c + "/Windows/System32/x.txt"},
      // existing components match whatever their case; '/' works as '\'
      {u"c:/WINDOWS/system32/SPOOL/printers", c + "/Windows/System32/spool/PRINTERS"},
      {u"D:\\data\\f.bin", root.path() + "/drive_d/data/f.bin"},
      {u"C:\\Windows\\.\\Temp\\..\\Temp\\a.", c + "/Windows/Temp/a"},
      {u"\\\\localhost\\C$\\ProgramData\\x", c + "/ProgramData/x"},
      {u"\\\\TOVPC\\print$\\x64\\3\\drv.dll", c + "/Windows/System32/spool/drivers/x64/3/drv.dll"},
      {u"\\\\?\\C:\\Program Files\\y", c + "/Program Files/y"},
      {u"rel.ini", c + "/Windows/System32/rel.ini"},
      {u"\\top.txt", c + "/top.txt"},
  };
  for (const auto& k : cases) {
    auto mapped = platform::MapWindowsPath(k.path);
    ASSERT_TRUE(mapped.has_value()) << k.expected;
    EXPECT_EQ(*mapped, k.expected);
  }
  // The way back: a drive's folder alone becomes "C:\" with its backslash, and a path outside the
  // root gives an empty string.
  EXPECT_EQ(platform::ToWindowsPath(c + "/Windows/Temp/a.txt"), u"C:\\Windows\\Temp\\a.txt");
  EXPECT_EQ(platform::ToWindowsPath(c), u"C:\\");
  EXPECT_EQ(platform::ToWindowsPath("/etc/passwd"), u"");
}

TEST(FilesPaths, LookupIsCaseInsensitiveAndNewNamesKeepTheirCase) {
  tovtest::TempRoot root;
  const std::string data = root.path() + "/drive_c/ProgramData";
  ASSERT_TRUE(platform::MapWindowsPath(u"C:\\").has_value());
  // Stored in mixed case, so that each lookup below differs from the name on disk.
  Touch(data + "/Vendor/Report.TXT", "hello");

  EXPECT_NE(GetFileAttributesW(u"C:\\PROGRAMDATA\\vendor\\report.txt"), INVALID_FILE_ATTRIBUTES);
  HANDLE h = CreateFileW(u"c:\\programdata\\VENDOR\\rEpOrT.tXt", GENERIC_READ, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char buf[8] = {};
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &got, nullptr));
  EXPECT_EQ(std::string(buf, got), "hello");
  CloseHandle(h);

  ASSERT_TRUE(CreateDirectoryW(u"C:\\programdata\\VENDOR\\NewFolder", nullptr));
  // The new folder lands in the existing "Vendor", though the call said "VENDOR", and keeps its
  // own spelling "NewFolder". A second creation in other case must therefore collide with it.
  EXPECT_TRUE(Exists(data + "/Vendor/NewFolder"));
  EXPECT_FALSE(CreateDirectoryW(u"C:\\ProgramData\\vendor\\newfolder", nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
}

TEST(FilesPaths, CurrentDirectoryAndFullPaths) {
  tovtest::TempRoot root;
  WCHAR buf[MAX_PATH];
  // On success the count leaves out the NUL: "C:\Windows\System32" has 19 characters.
  ASSERT_EQ(GetCurrentDirectoryW(MAX_PATH, buf), 19u);
  EXPECT_EQ(std::u16string(buf), u"C:\\Windows\\System32");
  // too small: the size needed, NUL included
  EXPECT_EQ(GetCurrentDirectoryW(5, buf), 20u);

  // A failed change must leave the current directory alone; the relative paths below rely on the
  // successful one that follows.
  EXPECT_FALSE(SetCurrentDirectoryW(u"C:\\NoSuchFolder"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  ASSERT_TRUE(SetCurrentDirectoryW(u"c:\\programdata"));

  WCHAR* part = nullptr;
  DWORD n = GetFullPathNameW(u"sub\\..\\file.txt", MAX_PATH, buf, &part);
  // The directory keeps the case given to SetCurrentDirectoryW, "programdata", whereas the mapped
  // path at the end of the test shows "ProgramData" as on disk. The text is 23 characters long, so
  // the call with room for 4 asks for 24.
  EXPECT_EQ(std::u16string(buf), u"C:\\programdata\\file.txt");
  EXPECT_EQ(n, 23u);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(std::u16string(part), u"file.txt");
  EXPECT_EQ(GetFullPathNameW(u"file.txt", 4, buf, nullptr), 24u);
  EXPECT_EQ(*platform::MapWindowsPath(u"x.ini"), root.path() + "/drive_c/ProgramData/x.ini");
}

TEST(FilesPaths, WellKnownFoldersExist) {
  tovtest::TempRoot root;
  EXPECT_EQ(platform::DriverDirectory(), u"C:\\Windows\\System32\\spool\\drivers\\x64\\3");
  EXPECT_EQ(platform::DriverDirectory(u"Windows NT x86"), u"C:\\Windows\\System32\\spool\\drivers\\W32X86\\3");
  // An unknown environment name yields an empty string and no fallback folder.
  EXPECT_EQ(platform::DriverDirectory(u"Windows 3.1"), u"");

  struct Case {
    int csidl;
    std::u16string path;
  } cases[] = {
      {CSIDL_COMMON_DOCUMENTS, u"C:\\Users\\Public\\Documents"},
      {CSIDL_COMMON_APPDATA, u"C:\\ProgramData"},
      {CSIDL_WINDOWS, u"C:\\Windows"},
      {CSIDL_SYSTEM, u"C:\\Windows\\System32"},
      {CSIDL_PROGRAM_FILES, u"C:\\Program Files"},
      {CSIDL_LOCAL_APPDATA, platform::UserProfileDir() + u"\\AppData\\Local"},
      {CSIDL_APPDATA, platform::UserProfileDir() + u"\\AppData\\Roaming"},
      {CSIDL_PERSONAL, platform::UserProfileDir() + u"\\Documents"},
  };
  for (const auto& c : cases) {
    WCHAR buf[MAX_PATH] = {};
    EXPECT_EQ(SHGetFolderPathW(nullptr, c.csidl, nullptr, SHGFP_TYPE_CURRENT, buf), S_OK);
    EXPECT_EQ(std::u16string(buf), c.path);
    // Compared for equality, so the folder must exist and carry no other attribute bit.
    EXPECT_EQ(GetFileAttributesW(buf), (DWORD)FILE_ATTRIBUTE_DIRECTORY);
  }
  WCHAR buf[MAX_PATH];
  EXPECT_EQ(SHGetFolderPathW(nullptr, 0x7F, nullptr, 0, buf), E_INVALIDARG);

  DWORD n = GetTempPathW(MAX_PATH, buf);
  // The returned length covers the closing backslash but not the NUL, hence n + 1 as the size
  // asked for when the buffer is too small.
  EXPECT_EQ(std::u16string(buf, n), platform::UserTempDir() + u"\\");
  EXPECT_EQ(GetFileAttributesW(buf), (DWORD)FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetTempPathW(3, buf), n + 1);
  for (const auto& dir : {platform::SpoolPrintersDir(), platform::DriverDirectory(), platform::MachineTempDir()})
    EXPECT_EQ(GetFileAttributesW(dir.c_str()), (DWORD)FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace files_paths_test
