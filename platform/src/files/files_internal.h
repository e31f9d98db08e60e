// Helpers shared by the file, INI and pipe sources (not exported).
#pragma once
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/paths.h"
#include "platform/text.h"
#include "win32/files.h"

namespace platform::files {

// Null-safe view of a wide C string.
inline std::u16string_view View(const WCHAR* s) { return s ? std::u16string_view(s) : std::u16string_view(); }

// Case folding for case-insensitive names (the run time's lower-casing).
char16_t FoldChar(char16_t c);
std::u16string FoldCase(std::u16string_view s);

// Windows error of a failed POSIX call.
DWORD ErrorFromErrno(int err);

// Copies text and a terminating NUL into a buffer of `size` characters with
// the usual Windows rule: on success the length without the NUL, else the
// size needed including the NUL (and ERROR_INSUFFICIENT_BUFFER is not set).
DWORD CopyOut(std::u16string_view text, WCHAR* buffer, DWORD size);
DWORD CopyOutA(std::string_view text, CHAR* buffer, DWORD size);

// A module's Windows name "<name>.dll" is kept in a folder as lib<name>.so
// (lower case): that file name when it is there, else empty.
std::string ModuleFileOf(const std::string& dir, std::u16string_view windowsName);
// The file a module copied under its Windows name is kept as.
std::string ModuleFileName(std::u16string_view windowsName);

// Resolves and reports: the Linux path, or sets the last error and fails.
bool MapOrFail(const WCHAR* path, std::string& linuxPath);

// Error for a missing file: ERROR_PATH_NOT_FOUND when its folder is missing
// too, else ERROR_FILE_NOT_FOUND.
DWORD MissingFileError(const std::string& linuxPath);

// FILETIME (100 ns since 1601) from a timespec and back.
FILETIME ToFileTime(const struct timespec& ts);
struct timespec FromFileTime(const FILETIME& ft);

// Attributes of an existing file from its stat data (plus the stored
// hidden/system/archive/temporary bits).
DWORD AttributesOf(const std::string& linuxPath, const struct stat& st);

// Objects ReadFile/WriteFile work on: files and pipe ends. Each call sets
// the last error as the Windows call does.
class IoObject : public KernelObject {
 public:
  virtual BOOL Read(void* buffer, DWORD size, DWORD* done, LPOVERLAPPED overlapped) = 0;
  virtual BOOL Write(const void* buffer, DWORD size, DWORD* done, LPOVERLAPPED overlapped) = 0;
  virtual BOOL Flush() = 0;
  virtual DWORD Type() const = 0;
};

// The descriptor of an open disk file (not a folder), or -1 with the error.
int FileDescriptorOf(HANDLE file, bool& canRead, bool& canWrite, DWORD& err);

// A device interface path opened as CreateFileW does (see platform/devices.h).
HANDLE OpenDevice(std::u16string_view path, DWORD disposition);

// Pipe client: opens "\\.\pipe\NAME" as CreateFileW does.
HANDLE OpenPipeClient(std::u16string_view name, DWORD access);

}  // namespace platform::files
