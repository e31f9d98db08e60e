// Windows paths of the stand-in machine. Every Windows path ("C:\...",
// "\\localhost\C$\..." style UNC names of this computer, relative names) maps
// to a Linux path below the system root; drive letters become
// "<root>/drive_<letter>". A path that would leave its root after "." and
// ".." are resolved, or through a symbolic link that points out, is refused.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "win32/base.h"

namespace platform {

// Maps a Windows path (absolute, drive-relative or relative to the process's
// current directory; '/' and '\' both accepted) to a Linux path under the
// system root. Existing components are matched case-insensitively when no
// component of the exact case exists; new components keep the given case.
// nullopt when the path is refused or cannot be mapped; the caller reports
// the error WindowsPathError gives.
PLATFORM_API std::optional<std::string> MapWindowsPath(std::u16string_view path);

// Same mapping, returning the Windows error a file call reports when the path
// is refused: ERROR_SUCCESS and the Linux path, or ERROR_ACCESS_DENIED (leaves
// the root, or through a dangling link), ERROR_INVALID_NAME (bad characters;
// pipe and device names, which are not files), ERROR_BAD_NETPATH (a UNC path
// of another computer that is not there, see AddNetworkShare),
// ERROR_PATH_NOT_FOUND (empty path, no system root).
// UNC paths of this computer (\\localhost, \\127.0.0.1, \\<computer name>):
// share "X$" is drive X, "print$" the spooler's drivers folder, any other
// share a folder of that name on C:.
PLATFORM_API DWORD ResolveWindowsPath(std::u16string_view path, std::string& linuxPath);
// Whether a Linux path names something that exists with no symbolic link on
// the way to it or at its end (one look of the kernel); false too where the
// kernel cannot tell.
PLATFORM_API bool ExistsWithoutLinks(const std::string& linuxPath);

// Another computer's shares: \\SERVER\SHARE\... is the folder
// <root>/network/SERVER/SHARE/... (names matched ignoring case); a server that
// is not there answers ERROR_BAD_NETPATH, a share that is not there
// ERROR_BAD_NET_NAME. AddNetworkShare makes the share's folder (its Linux
// path in *linuxFolder); a non-zero `refusal` (ERROR_ACCESS_DENIED,
// ERROR_LOGON_FAILURE) is what every file call on the share answers until
// this process connects it (WNetAddConnection3W, which calls
// ConnectNetworkShare with its remote name).
PLATFORM_API DWORD AddNetworkShare(std::u16string_view server, std::u16string_view share, DWORD refusal = 0,
                                   std::string* linuxFolder = nullptr);
PLATFORM_API DWORD ConnectNetworkShare(std::u16string_view remoteName);

// The Windows path of a Linux path below the system root ("C:\Windows\...");
// empty when the Linux path is not below a drive folder of the root.
PLATFORM_API std::u16string ToWindowsPath(const std::string& linuxPath);

// The full Windows path of a Windows path: relative names resolved against
// the current directory, "." and ".." removed, '/' turned into '\'.
// Empty when the path is refused (same rules as MapWindowsPath).
PLATFORM_API std::u16string FullWindowsPath(std::u16string_view path);

// The per-process current directory (default "C:\Windows\System32").
PLATFORM_API std::u16string CurrentDirectory();
// Sets it; the directory must exist. Returns the Windows error code.
PLATFORM_API DWORD SetCurrentDirectoryPath(std::u16string_view path);

// Well-known folders, as Windows paths.
PLATFORM_API std::u16string WindowsDir();          // C:\Windows
PLATFORM_API std::u16string SystemDir();           // C:\Windows\System32
PLATFORM_API std::u16string SpoolDir();            // C:\Windows\System32\spool
PLATFORM_API std::u16string SpoolPrintersDir();    // ...\spool\PRINTERS
PLATFORM_API std::u16string SpoolDriversDir();     // ...\spool\drivers
// The driver directory of an environment ("Windows x64" -> x64,
// "Windows NT x86" -> W32X86, "Windows IA64" -> IA64, "Windows ARM64" ->
// ARM64); empty environment = this machine's (x64). Empty for an unknown
// environment. Example: C:\Windows\System32\spool\drivers\x64\3
PLATFORM_API std::u16string DriverDirectory(std::u16string_view environment = u"");
PLATFORM_API std::u16string MachineTempDir();      // C:\Windows\Temp
PLATFORM_API std::u16string UserProfileDir();      // C:\Users\<name>
PLATFORM_API std::u16string UserTempDir();         // C:\Users\<name>\AppData\Local\Temp
// The temporary folder of another account, by its name.
PLATFORM_API std::u16string UserTempDirOf(std::u16string_view userName);
PLATFORM_API std::u16string UserAppDataDir();      // C:\Users\<name>\AppData\Roaming
PLATFORM_API std::u16string UserLocalAppDataDir(); // C:\Users\<name>\AppData\Local
PLATFORM_API std::u16string UserDocumentsDir();    // C:\Users\<name>\Documents
PLATFORM_API std::u16string ProgramDataDir();      // C:\ProgramData
PLATFORM_API std::u16string CommonDocumentsDir();  // C:\Users\Public\Documents
PLATFORM_API std::u16string ProgramFilesDir();     // C:\Program Files

// Creates a Windows folder and its parents below the root. Returns the
// Windows error code (ERROR_SUCCESS when it exists afterwards).
PLATFORM_API DWORD EnsureWindowsDirectory(std::u16string_view path);

// The system root holds users' jobs, settings and device output, which may
// carry secrets (a private job's PIN): the folders that hold them are the
// owner's alone (0700) and so are their files (0600). MakeOwnerOnlyDirs
// creates the Linux folder and its missing parents and makes the folder
// itself owner-only; OpenOwnerOnlyFile opens the file for writing (created
// owner-only, appended to or emptied) and returns its descriptor, or -1.
PLATFORM_API void MakeOwnerOnlyDirs(const std::string& linuxPath);
PLATFORM_API int OpenOwnerOnlyFile(const std::string& linuxPath, bool append);

// Carries out the moves and deletions recorded by
// MoveFileExW(MOVEFILE_DELAY_UNTIL_REBOOT), as the next boot of the root does.
PLATFORM_API void PerformPendingFileMoves();

// Named pipes: "\\.\pipe\NAME" (case-insensitive prefix). True and the name
// when the path names a pipe.
PLATFORM_API bool IsPipePath(std::u16string_view path, std::u16string* name = nullptr);
// The Unix-domain socket of a pipe name: <root>/pipes/<name>, with the name
// lower-cased and escaped (%XX) so that it stays one file name; a long name
// keeps its first 40 characters and a hash. Empty when there is no root.
PLATFORM_API std::string PipeSocketPath(std::u16string_view pipeName);

// Who is at the other end of a connected pipe handle (client or server).
struct PipePeer {
  uint32_t pid = 0;
  uint32_t uid = 0;
  uint32_t gid = 0;
};
// nullopt when the handle is not a connected pipe.
PLATFORM_API std::optional<PipePeer> PipePeerIdentity(HANDLE pipe);

}  // namespace platform
