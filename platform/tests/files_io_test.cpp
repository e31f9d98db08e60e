/*
 * Checks the Win32 file functions against a real file system under a temporary root. Tests reach
 * the same file two ways: through the API with a Windows path, and through C++ streams or
 * std::filesystem with the mapped path, so contents and existence are confirmed independently.
 * Many checks come in pairs, a call and then GetLastError, and nothing that could change the last
 * error may be put between them. Handles are closed before a step that needs the file unshared,
 * since an open one would alter the result.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>
#include <vector>

#include "platform/paths.h"
#include "test_root.h"
#include "win32/files.h"

namespace files_io_test {

namespace fs = std::filesystem;

namespace {

// Assumes the path maps; value() is called with no check before it.
std::string Linux(const std::u16string& windowsPath) { return platform::MapWindowsPath(windowsPath).value(); }

std::string ReadAll(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates the parent folders first, so a test can write into a folder that does not exist yet.
// Existing content is replaced.
void WriteAll(const std::string& p, const std::string& text) {
  fs::create_directories(fs::path(p).parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Tests can share this name because each one sets up its own root.
const char16_t kFile[] = u"C:\\ProgramData\\t.bin";

}  // namespace

TEST(FilesIo, CreateDispositionsAndTheirErrors) {
  tovtest::TempRoot root;
  // The exists flag puts a file holding "hello" in place first. The error is expected on success
  // too: CREATE_ALWAYS and OPEN_ALWAYS open an existing file yet report ERROR_ALREADY_EXISTS,
  // which is how a caller tells opened from created.
  struct Case {
    DWORD disposition;
    bool exists;
    bool opens;
    DWORD error;
    const char* contentAfter;  // nullptr: no file afterwards
  } cases[] = {
      {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "hello"},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {OPEN_EXISTING, true, true, ERROR_SUCCESS, "hello"},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "hello"},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
  };
  const std::string lp = Linux(kFile);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << " exists " << c.exists);
    // Clears what the previous case left; removing an absent file is not an error here.
    fs::remove(lp);
    if (c.exists) WriteAll(lp, "hello");
    // A stale value that no case expects, so a successful open must itself set the last error to
    // ERROR_SUCCESS.
    SetLastError(12345);
    HANDLE h = CreateFileW(kFile, GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
    EXPECT_EQ(GetLastError(), c.error);
    if (h != INVALID_HANDLE_VALUE) {
      EXPECT_TRUE(CloseHandle(h));
    }
    if (c.contentAfter) {
      EXPECT_EQ(ReadAll(lp), c.contentAfter);
    } else {
      EXPECT_FALSE(fs::exists(lp));
    }
  }
  // A missing folder is a missing path, whatever the disposition.
  for (DWORD d : {CREATE_NEW, CREATE_ALWAYS, OPEN_EXISTING, OPEN_ALWAYS}) {
    HANDLE h = CreateFileW(u"C:\\NoFolder\\x.bin", GENERIC_WRITE, 0, nullptr, d, 0, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  }
  // A folder cannot be opened as a plain file, and the error is access denied rather than not
  // found.
  EXPECT_EQ(CreateFileW(u"C:\\ProgramData", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
}

TEST(FilesIo, ShareModesAreHonoured) {
  tovtest::TempRoot root;
  HANDLE first = CreateFileW(kFile, GENERIC_READ, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  // Both opens read and both share reading, so they are compatible.
  HANDLE reader = CreateFileW(kFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  CloseHandle(reader);
  // The first handle shares only reading, so a request to write conflicts with it.
  EXPECT_EQ(CreateFileW(kFile, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
  // The new open must also share what the first one does.
  EXPECT_EQ(CreateFileW(kFile, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
  // CREATE_ALWAYS refused by sharing must not truncate.
  CloseHandle(first);
  // No handle is open at this point, so the stream can set up the content that the refused
  // CREATE_ALWAYS has to leave alone.
  WriteAll(Linux(kFile), "keep");
  first = CreateFileW(kFile, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // The new open offers sharing, but the first handle shares nothing, so it is still refused.
  // Truncating before the sharing check would lose "keep".
  EXPECT_EQ(CreateFileW(kFile, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadAll(Linux(kFile)), "keep");
  // Deleting also conflicts with an open handle that does not share deletion; after CloseHandle
  // the same call succeeds.
  EXPECT_FALSE(DeleteFileW(kFile));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
  CloseHandle(first);
  EXPECT_TRUE(DeleteFileW(kFile));
  EXPECT_FALSE(DeleteFileW(kFile));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST(FilesIo, ReadWriteSeekAndSize) {
  tovtest::TempRoot root;
  HANDLE h = CreateFileW(kFile, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(h, "0123456789", 10, &done, nullptr));
  EXPECT_EQ(done, 10u);
  // Four bytes back from the end of a 10-byte file is offset 6, so the next read returns only the
  // last four although the buffer holds 16.
  EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_END), 6u);
  char buf[16] = {};
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &done, nullptr));
  EXPECT_EQ(std::string(buf, done), "6789");
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &done, nullptr));  // end of file: success, nothing read
  EXPECT_EQ(done, 0u);
  // The reads left the position at 10, so moving by -20 would land at -10.
  EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NEGATIVE_SEEK);
  LONG high = 0;
  EXPECT_EQ(SetFilePointer(h, 3, &high, FILE_BEGIN), 3u);
  // Cuts the file at the current position, which the seek above set to 3.
  EXPECT_TRUE(SetEndOfFile(h));
  // Starts at 7 to show that the call really writes the high half, even when it is zero.
  DWORD sizeHigh = 7;
  EXPECT_EQ(GetFileSize(h, &sizeHigh), 3u);
  EXPECT_EQ(sizeHigh, 0u);
  LARGE_INTEGER big;
  big.QuadPart = 0x100000002ll;  // past 4 GiB: sparse
  LARGE_INTEGER pos;
  ASSERT_TRUE(SetFilePointerEx(h, big, &pos, FILE_BEGIN));
  ASSERT_TRUE(WriteFile(h, "z", 1, &done, nullptr));
  // One byte written at 0x100000002 gives a size of 0x100000003, split into a low half of 3 and a
  // high half of 1.
  EXPECT_EQ(GetFileSize(h, &sizeHigh), 3u);
  EXPECT_EQ(sizeHigh, 1u);
  EXPECT_EQ(GetFileType(h), (DWORD)FILE_TYPE_DISK);
  EXPECT_TRUE(FlushFileBuffers(h));

  // Together the halves form 0x01D0000012345678 in units of 100 ns. The low half has to come back
  // exactly, so rounding to whole seconds would fail. The null arguments leave the other two times
  // out.
  FILETIME written{0x12345678, 0x01D00000};
  EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &written));
  FILETIME back{};
  EXPECT_TRUE(GetFileTime(h, nullptr, nullptr, &back));
  EXPECT_EQ(back.dwLowDateTime, written.dwLowDateTime);
  EXPECT_EQ(back.dwHighDateTime, written.dwHighDateTime);
  CloseHandle(h);

  HANDLE ro = CreateFileW(kFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // The handle was opened for reading only, so the write is refused by its access rights, not by
  // the file's attributes.
  EXPECT_FALSE(WriteFile(ro, "x", 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  CloseHandle(ro);
  // Uses the closed handle on purpose: it has to be recognised as invalid.
  EXPECT_FALSE(ReadFile(ro, buf, 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST(FilesIo, DeleteOnCloseAndReadOnlyFiles) {
  tovtest::TempRoot root;
  HANDLE h = CreateFileW(kFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The file exists under its name while the handle is open; closing the handle is what removes
  // it.
  EXPECT_TRUE(fs::exists(Linux(kFile)));
  CloseHandle(h);
  EXPECT_FALSE(fs::exists(Linux(kFile)));

  WriteAll(Linux(kFile), "data");
  ASSERT_TRUE(SetFileAttributesW(kFile, FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(GetFileAttributesW(kFile) & FILE_ATTRIBUTE_READONLY);
  // The read-only attribute blocks three routes in turn: opening for writing, deleting, and being
  // overwritten by a copy.
  EXPECT_EQ(CreateFileW(kFile, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DeleteFileW(kFile));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  WriteAll(Linux(u"C:\\ProgramData\\src.bin"), "new");
  // FALSE permits overwriting an existing target, but the read-only attribute still wins and the
  // old content stays.
  EXPECT_FALSE(CopyFileW(u"C:\\ProgramData\\src.bin", kFile, FALSE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_EQ(ReadAll(Linux(kFile)), "data");
  // Deletion works only once the attribute is cleared.
  ASSERT_TRUE(SetFileAttributesW(kFile, FILE_ATTRIBUTE_NORMAL));
  EXPECT_FALSE(GetFileAttributesW(kFile) & FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(DeleteFileW(kFile));
  EXPECT_EQ(GetFileAttributesW(kFile), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  // A missing folder gives a different error from a missing file in an existing folder, as just
  // above.
  EXPECT_EQ(GetFileAttributesW(u"C:\\NoFolder\\x"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
}

TEST(FilesIo, MoveAndCopy) {
  tovtest::TempRoot root;
  const std::u16string a = u"C:\\ProgramData\\a.txt", b = u"C:\\ProgramData\\b.txt";
  WriteAll(Linux(a), "AAA");
  WriteAll(Linux(b), "BBB");
  // Without the replace flag an existing target stops the move, and both files keep their content.
  EXPECT_FALSE(MoveFileExW(a.c_str(), b.c_str(), 0));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  EXPECT_EQ(ReadAll(Linux(a)), "AAA");
  EXPECT_EQ(ReadAll(Linux(b)), "BBB");
  EXPECT_FALSE(CopyFileW(a.c_str(), b.c_str(), TRUE));
  // A copy refused for an existing target reports ERROR_FILE_EXISTS, whereas the move above
  // reports ERROR_ALREADY_EXISTS.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);
  EXPECT_EQ(ReadAll(Linux(b)), "BBB");
  ASSERT_TRUE(CopyFileW(a.c_str(), b.c_str(), FALSE));
  EXPECT_EQ(ReadAll(Linux(b)), "AAA");
  EXPECT_EQ(ReadAll(Linux(a)), "AAA");

  // Restores different content, since the copy made both files "AAA" and a replacing move would
  // otherwise prove nothing.
  WriteAll(Linux(b), "BBB");
  ASSERT_TRUE(MoveFileExW(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(fs::exists(Linux(a)));
  EXPECT_EQ(ReadAll(Linux(b)), "AAA");
  ASSERT_TRUE(MoveFileW(b.c_str(), u"C:\\Windows\\Temp\\moved.txt"));
  EXPECT_EQ(ReadAll(Linux(u"C:\\Windows\\Temp\\moved.txt")), "AAA");

  // The moves have left neither a nor b behind, so the source is what is missing.
  EXPECT_FALSE(CopyFileW(a.c_str(), b.c_str(), FALSE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(MoveFileW(a.c_str(), b.c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  // Here the source exists and the target's folder does not, which makes it a path error.
  EXPECT_FALSE(CopyFileW(u"C:\\Windows\\Temp\\moved.txt", u"C:\\Nowhere\\x.txt", FALSE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);

  // A move kept for the next boot happens then, not now.
  ASSERT_TRUE(MoveFileExW(u"C:\\Windows\\Temp\\moved.txt", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  // A null target asks for deletion. The file must outlive the request and vanish only when the
  // pending moves are carried out.
  EXPECT_TRUE(fs::exists(Linux(u"C:\\Windows\\Temp\\moved.txt")));
  platform::PerformPendingFileMoves();
  EXPECT_FALSE(fs::exists(Linux(u"C:\\Windows\\Temp\\moved.txt")));
}

TEST(FilesIo, Directories) {
  tovtest::TempRoot root;
  // CreateDirectoryW makes one level only, so a missing parent is an error.
  EXPECT_FALSE(CreateDirectoryW(u"C:\\Missing\\Child", nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  // This one creates the missing parents as well, and returns its error code directly instead of
  // through GetLastError.
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, u"C:\\Missing\\Child\\Leaf", nullptr), ERROR_SUCCESS);
  EXPECT_EQ(GetFileAttributesW(u"C:\\Missing\\Child\\Leaf"), (DWORD)FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, u"C:\\Missing\\Child", nullptr), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, u"relative\\dir", nullptr), ERROR_BAD_PATHNAME);
  EXPECT_FALSE(CreateDirectoryW(u"C:\\Missing", nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  // Child still contains Leaf; only an empty folder can be removed.
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\Missing\\Child"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIR_NOT_EMPTY);
  EXPECT_TRUE(RemoveDirectoryW(u"C:\\Missing\\Child\\Leaf"));
  // The parent is still there, so a second removal reports a missing file rather than a missing
  // path.
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\Missing\\Child\\Leaf"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(PathFileExistsW(u"C:\\Missing\\Child"));
  EXPECT_FALSE(PathFileExistsW(u"C:\\Missing\\Child\\Leaf"));
}

TEST(FilesIo, FindFirstFileWildcards) {
  tovtest::TempRoot root;
  const std::string dir = Linux(u"C:\\ProgramData\\Find");
  // A module is kept as lib<name>.so; its Windows name finds it.
  for (const char* name : {"a.txt", "B.TXT", "abc.ini", "readme", "x1.txt", "libtov.so"})
    WriteAll(dir + "/" + name, "x");
  fs::create_directories(dir + "/sub");

  // Runs one whole search and returns the names in the order found. A failed start gives no names
  // and hands its error back; a started search gives 0.
  auto find = [](const std::u16string& pattern, DWORD* error) {
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(pattern.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) {
      *error = GetLastError();
      return names;
    }
    *error = 0;
    do {
      // No short 8.3 name is offered.
      EXPECT_EQ(data.cAlternateFileName[0], 0);
      names.emplace_back(data.cFileName);
    } while (FindNextFileW(h, &data));
    // The loop ends on a FALSE return, and this error tells a finished listing from a failed one.
    // It is read before FindClose, which could change it.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    return names;
  };
  using V = std::vector<std::u16string>;
  // Names come sorted without regard to case. A ? stands for one character, so x1.txt fails ?.txt,
  // while *.* also takes names with no dot, such as readme. An exact module name finds libtov.so
  // and returns the spelling asked for, but a wildcard sees only the stored name, so tov*.dll
  // finds nothing. For an ordinary file the stored spelling is returned. Forward slashes work too.
  struct Case {
    const char16_t* pattern;
    V names;
    DWORD error;
  } cases[] = {
      {u"C:\\ProgramData\\Find\\*.txt", V{u"a.txt", u"B.TXT", u"x1.txt"}, 0},
      {u"C:\\ProgramData\\Find\\?.txt", V{u"a.txt", u"B.TXT"}, 0},
      {u"C:\\ProgramData\\Find\\a*", V{u"a.txt", u"abc.ini"}, 0},
      {u"C:\\ProgramData\\Find\\*",
       V{u".", u"..", u"a.txt", u"abc.ini", u"B.TXT", u"libtov.so", u"readme", u"sub", u"x1.txt"}, 0},
      {u"C:\\ProgramData\\Find\\*.*",
       V{u".", u"..", u"a.txt", u"abc.ini", u"B.TXT", u"libtov.so", u"readme", u"sub", u"x1.txt"}, 0},
      {u"C:\\ProgramData\\Find\\Tov.DLL", V{u"Tov.DLL"}, 0},
      {u"C:\\ProgramData\\Find\\tov*.dll", V{}, ERROR_FILE_NOT_FOUND},
      {u"C:\\ProgramData\\Find\\README", V{u"readme"}, 0},
      {u"c:/programdata/find/*.INI", V{u"abc.ini"}, 0},
      {u"C:\\ProgramData\\Find\\nomatch*", V{}, ERROR_FILE_NOT_FOUND},
      {u"C:\\ProgramData\\NoFolder\\*", V{}, ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    DWORD error = 0;
    EXPECT_EQ(find(c.pattern, &error), c.names) << std::string(c.pattern, c.pattern + 30);
    EXPECT_EQ(error, c.error);
  }
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(u"C:\\ProgramData\\Find\\s*", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Only sub starts with s, so the first hit is the folder and must carry the directory attribute.
  EXPECT_EQ(data.dwFileAttributes, (DWORD)FILE_ATTRIBUTE_DIRECTORY);
  FindClose(h);
}

TEST(FilesIo, TempFileNamesAreUnique) {
  tovtest::TempRoot root;
  WCHAR temp[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  // One slot per name, 4 threads times 50. Thread t writes only slots t * 50 to t * 50 + 49, so
  // the vector needs no lock.
  std::vector<std::u16string> names(4 * 50);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        WCHAR name[MAX_PATH];
        // The number 0 asks for a fresh name and creates the file, which keeps another thread from
        // getting the same one. Only the first three characters of the prefix are used.
        UINT n = GetTempFileNameW(temp, u"JXMore", 0, name);
        EXPECT_NE(n, 0u);
        names[t * 50 + i] = name;
      }
    });
  for (auto& t : threads) t.join();
  std::set<std::u16string> unique(names.begin(), names.end());
  // The set drops duplicates, so equal sizes mean 200 different names.
  EXPECT_EQ(unique.size(), names.size());
  for (const auto& n : names) {
    // The prefix follows temp directly, so the temp path has to end in a backslash.
    EXPECT_EQ(n.rfind(std::u16string(temp) + u"JXM", 0), 0u);
    EXPECT_EQ(n.substr(n.size() - 4), u".tmp");
    EXPECT_NE(GetFileAttributesW(n.c_str()), INVALID_FILE_ATTRIBUTES);  // created
  }
  WCHAR name[MAX_PATH];
  // A nonzero number is used as given, written in hexadecimal in the name and returned unchanged.
  EXPECT_EQ(GetTempFileNameW(u"C:\\ProgramData", u"pwf", 0x1A2B, name), 0x1A2Bu);
  EXPECT_EQ(std::u16string(name), u"C:\\ProgramData\\pwf1A2B.tmp");
  EXPECT_EQ(GetFileAttributesW(name), INVALID_FILE_ATTRIBUTES);  // a given number creates nothing
  EXPECT_EQ(GetTempFileNameW(u"C:\\NoFolder", u"x", 0, name), 0u);
  // This function reports a missing folder as ERROR_DIRECTORY, not as ERROR_PATH_NOT_FOUND.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIRECTORY);
}

TEST(FilesIo, WideFopenWritesAByteOrderMark) {
  tovtest::TempRoot root;
  FILE* f = _wfopen(u"C:\\ProgramData\\u.txt", u"wt+,ccs=UNICODE");
  ASSERT_NE(f, nullptr);
  const char16_t text[] = u"A\u20AC";
  // Writes two 2-byte units without the terminator; the byte order mark is added by the stream.
  fwrite(text, 2, 2, f);
  fclose(f);
  // The length 6 is given because the text contains a zero byte. The literal is split since the A
  // would otherwise be read as another hex digit of \xFE.
  EXPECT_EQ(ReadAll(Linux(u"C:\\ProgramData\\u.txt")), std::string("\xFF\xFE" "A\x00\xAC\x20", 6));
  f = _wfopen(u"C:\\ProgramData\\u.txt", u"r,ccs=UNICODE");
  ASSERT_NE(f, nullptr);
  char16_t back[2] = {};
  EXPECT_EQ(fread(back, 2, 2, f), 2u);  // the mark is skipped
  EXPECT_EQ(std::u16string(back, 2), u"A\u20AC");
  fclose(f);
  // Mode 0 asks only whether the file exists.
  EXPECT_EQ(_waccess(u"C:\\ProgramData\\u.txt", 0), 0);
  EXPECT_EQ(_wremove(u"C:\\ProgramData\\u.txt"), 0);
  EXPECT_EQ(_waccess(u"C:\\ProgramData\\u.txt", 0), -1);
  // A path that climbs out of the root fails to open, whatever exists at that place on the host.
  EXPECT_EQ(_wfopen(u"C:\\..\\..\\etc\\passwd", u"rb"), nullptr);
}

TEST(FilesIo, FileMappingsReadWriteAndGrowTheFile) {
  tovtest::TempRoot root;
  WriteAll(Linux(kFile), "0123456789");
  HANDLE h = CreateFileW(kFile, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  HANDLE map = CreateFileMappingW(h, nullptr, PAGE_READWRITE, 0, 0x20000, nullptr);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(GetFileSize(h, nullptr), 0x20000u);  // a larger mapping grows the file
  // A view's offset must be a multiple of the allocation granularity, and 100 is not.
  EXPECT_EQ(MapViewOfFile(map, FILE_MAP_READ, 0, 100, 0), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MAPPED_ALIGNMENT);
  // A length of 0 maps everything from the offset to the end of the mapping.
  auto* view = static_cast<char*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(std::string(view, 10), "0123456789");
  // Offset 70000 lies far past the original 10 bytes, so this store lands in the part the mapping
  // added.
  view[70000] = 'Z';
  EXPECT_TRUE(FlushViewOfFile(view + 70000, 1));
  EXPECT_TRUE(UnmapViewOfFile(view));
  // The address is no longer a view after the first call, so unmapping it again has to fail.
  EXPECT_FALSE(UnmapViewOfFile(view));
  CloseHandle(map);
  CloseHandle(h);
  // Read after both handles are closed, this shows that the store through the view reached the
  // file.
  std::string bytes = ReadAll(Linux(kFile));
  ASSERT_EQ(bytes.size(), 0x20000u);
  EXPECT_EQ(bytes[70000], 'Z');

  // A read-only handle gives no writable mapping; an empty file none at all.
  h = CreateFileW(kFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // Size 0 takes the file's own size, so the refusal here comes from asking for write access
  // through a read-only handle.
  EXPECT_EQ(CreateFileMappingW(h, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  CloseHandle(h);
  h = CreateFileW(u"C:\\ProgramData\\empty.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  // With size 0 and an empty file there are no bytes to map, so even a read-only mapping is
  // refused.
  EXPECT_EQ(CreateFileMappingW(h, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_INVALID);
  CloseHandle(h);
}

}  // namespace files_io_test
