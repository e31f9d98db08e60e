// Windows paths mapped into the system root, the current directory and the
// well-known folders of the stand-in machine.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "files_internal.h"
#include "platform/identity.h"
#include "platform/root.h"

namespace platform {
namespace files {

char16_t FoldChar(char16_t c) { return ToLowerChar(c); }

std::u16string FoldCase(std::u16string_view s) { return ToLower(s); }

DWORD ErrorFromErrno(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBUSY: return ERROR_BUSY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EPIPE: return ERROR_NO_DATA;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME_ALIAS;
    default: return ERROR_GEN_FAILURE;
  }
}

DWORD CopyOut(std::u16string_view text, WCHAR* buffer, DWORD size) {
  if (!buffer || size < text.size() + 1) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.data(), text.size() * sizeof(WCHAR));
  buffer[text.size()] = 0;
  return static_cast<DWORD>(text.size());
}

DWORD CopyOutA(std::string_view text, CHAR* buffer, DWORD size) {
  if (!buffer || size < text.size() + 1) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = 0;
  return static_cast<DWORD>(text.size());
}

bool MapOrFail(const WCHAR* path, std::string& linuxPath) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  DWORD err = ResolveWindowsPath(path, linuxPath);
  if (err != ERROR_SUCCESS) {
    SetLastError(err);
    return false;
  }
  return true;
}

DWORD MissingFileError(const std::string& linuxPath) {
  auto slash = linuxPath.rfind('/');
  if (slash == std::string::npos) return ERROR_FILE_NOT_FOUND;
  struct stat st;
  std::string parent = slash == 0 ? "/" : linuxPath.substr(0, slash);
  if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
  return ERROR_FILE_NOT_FOUND;
}

}  // namespace files

using namespace files;

namespace {

const char16_t kDefaultCurrentDir[] = u"C:\\Windows\\System32";

std::mutex& StateMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}
std::u16string& CurrentDirStorage() {
  static std::u16string* dir = new std::u16string(kDefaultCurrentDir);
  return *dir;
}

std::u16string Normalise(std::u16string_view path) {
  std::u16string s(path);
  for (auto& c : s)
    if (c == u'/') c = u'\\';
  return s;
}

bool IsLocalServer(std::u16string_view server) {
  return EqualsNoCase(server, u"localhost") || EqualsNoCase(server, u"127.0.0.1") || server == u"." ||
         EqualsNoCase(server, ComputerName());
}

// A server or share name that can be a folder of the network tree: no "."
// or "..", nothing a path could turn into another folder.
bool IsNetworkName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  for (char16_t c : name)
    if (c < 32 || c == u'/' || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' ||
        c == u'*')
      return false;
  return true;
}

std::vector<std::u16string> Split(std::u16string_view s) {
  std::vector<std::u16string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == u'\\') {
      if (i > start) parts.emplace_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// Drive letter and components of an absolute Windows path, with "." and ".."
// resolved; ".." above the drive's root is refused.
struct ParsedPath {
  char16_t drive = u'C';
  std::vector<std::u16string> parts;
  // Another computer's share: its server and share name; the parts lie
  // inside the share and never climb out of it.
  std::u16string server, share;
};

DWORD AppendParts(std::u16string_view rest, ParsedPath& out) {
  for (auto& part : Split(rest)) {
    if (part == u".") continue;
    if (part == u"..") {
      if (out.parts.empty()) return ERROR_ACCESS_DENIED;  // would leave the root
      out.parts.pop_back();
      continue;
    }
    // Windows ignores trailing dots and blanks of a component.
    std::u16string p = part;
    while (!p.empty() && (p.back() == u'.' || p.back() == u' ')) p.pop_back();
    if (p.empty()) continue;
    for (char16_t c : p)
      if (c < 32 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' || c == u'*')
        return ERROR_INVALID_NAME;
    out.parts.push_back(std::move(p));
  }
  return ERROR_SUCCESS;
}

DWORD Parse(std::u16string_view input, ParsedPath& out, bool& trailingSeparator) {
  if (input.empty()) return ERROR_PATH_NOT_FOUND;
  std::u16string s = Normalise(input);
  trailingSeparator = s.size() > 1 && s.back() == u'\\';
  // Device and long-path prefixes.
  if (s.size() >= 4 && (s.compare(0, 4, u"\\\\?\\") == 0 || s.compare(0, 4, u"\\\\.\\") == 0)) {
    std::u16string rest = s.substr(4);
    if (rest.size() >= 4 && EqualsNoCase(std::u16string_view(rest).substr(0, 4), u"UNC\\")) {
      s = u"\\\\" + rest.substr(4);
    } else if (rest.size() >= 2 && rest[1] == u':') {
      s = rest;
    } else {
      return ERROR_INVALID_NAME;  // pipes and devices are not files
    }
  }
  if (s.size() >= 2 && s[0] == u'\\' && s[1] == u'\\') {
    auto parts = Split(std::u16string_view(s).substr(2));
    if (parts.size() < 2) return ERROR_BAD_NETPATH;
    const std::u16string& share = parts[1];
    std::u16string rest;
    for (size_t i = 2; i < parts.size(); ++i) rest += u"\\" + parts[i];
    if (!IsLocalServer(parts[0])) {
      if (!IsNetworkName(parts[0]) || !IsNetworkName(share)) return ERROR_BAD_NETPATH;
      out.server = parts[0];
      out.share = share;
      return AppendParts(rest, out);
    }
    if (share.size() == 2 && share[1] == u'$' && std::isalpha(static_cast<unsigned char>(share[0] & 0x7F)) &&
        share[0] < 0x80) {
      out.drive = static_cast<char16_t>(std::toupper(share[0]));
      return AppendParts(rest, out);
    }
    out.drive = u'C';
    if (EqualsNoCase(share, u"print$")) return AppendParts(u"Windows\\System32\\spool\\drivers" + rest, out);
    return AppendParts(share + rest, out);
  }
  std::u16string current;
  {
    std::lock_guard<std::mutex> lock(StateMutex());
    current = CurrentDirStorage();
  }
  if (s.size() >= 2 && s[1] == u':') {
    if (s[0] >= 0x80 || !std::isalpha(static_cast<unsigned char>(s[0]))) return ERROR_INVALID_NAME;
    char16_t drive = static_cast<char16_t>(std::toupper(s[0]));
    std::u16string rest = s.substr(2);
    out.drive = drive;
    if (!rest.empty() && rest[0] == u'\\') return AppendParts(rest, out);
    // Drive-relative: against the current directory when it is on that drive.
    if (std::toupper(current[0]) == drive) {
      DWORD err = AppendParts(std::u16string_view(current).substr(2), out);
      if (err) return err;
    }
    return AppendParts(rest, out);
  }
  out.drive = static_cast<char16_t>(std::toupper(current[0]));
  if (s[0] == u'\\') return AppendParts(s, out);
  DWORD err = AppendParts(std::u16string_view(current).substr(2), out);
  if (err) return err;
  return AppendParts(s, out);
}


std::string RealPath(const std::string& p) {
  char buf[PATH_MAX];
  if (!realpath(p.c_str(), buf)) return std::string();
  return buf;
}

bool Within(const std::string& path, const std::string& root) {
  if (root.empty()) return false;
  if (path == root) return true;
  return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

void MakeDirs(const std::string& path) {
  std::string cur;
  size_t i = 0;
  while (i <= path.size()) {
    size_t next = path.find('/', i);
    if (next == std::string::npos) next = path.size();
    cur = path.substr(0, next);
    if (!cur.empty()) mkdir(cur.c_str(), 0777);
    i = next + 1;
  }
}

// The folder of a user's profile under C:\Users: the account name without
// the characters a file name cannot hold.
std::string UserFolderName(std::u16string_view name) {
  std::u16string clean;
  for (char16_t c : name)
    if (!(c < 32 || c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' ||
          c == u'>' || c == u'|'))
      clean += c;
  if (clean.empty() || clean == u"." || clean == u"..") clean = u"Default";
  return ToUtf8(clean);
}
std::string UserFolderName() { return UserFolderName(CurrentUser().name); }

// The well-known folders exist on every machine; they are made the first
// time a root (or a user of it) is used.
void EnsureMachineFolders(const std::string& root) {
  static std::mutex* m = new std::mutex;
  static std::set<std::string>* done = new std::set<std::string>;
  std::string key = root + "\n" + UserFolderName();
  std::lock_guard<std::mutex> lock(*m);
  if (done->count(key)) return;
  MakeOwnerOnlyDirs(root);
  const std::string c = root + "/drive_c";
  const std::string user = c + "/Users/" + UserFolderName();
  for (const char* dir : {"/Windows/System32/spool/PRINTERS", "/Windows/System32/spool/drivers/x64/3",
                          "/Windows/System32/spool/drivers/W32X86/3", "/Windows/Temp", "/ProgramData",
                          "/Users/Public/Documents", "/Program Files"})
    MakeDirs(c + dir);
  MakeOwnerOnlyDirs(c + "/Windows/System32/spool/PRINTERS");
  for (const char* dir : {"/AppData/Local/Temp", "/AppData/Roaming", "/Documents"}) MakeDirs(user + dir);
  done->insert(key);
}

std::string ScanNoCase(const std::string& dir, std::u16string_view name) {
  DIR* d = opendir(dir.c_str());
  if (!d) return std::string();
  std::string found;
  while (dirent* e = readdir(d)) {
    if (EqualsNoCase(FromUtf8(e->d_name), name)) {
      found = e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

// The marker beside a share folder that wants an account: it holds the
// error the share answers until it is connected.
constexpr const char* kAccountMarker = ".account";

DWORD ShareRefusal(const std::string& marker) {
  FILE* f = std::fopen(marker.c_str(), "r");
  if (!f) return ERROR_SUCCESS;
  unsigned long code = 0;
  if (std::fscanf(f, "%lu", &code) != 1 || code == 0) code = ERROR_ACCESS_DENIED;
  std::fclose(f);
  return static_cast<DWORD>(code);
}

// The shares this process has connected (a logon session's connections),
// as "server\share" folded to lower case.
std::set<std::u16string>& ConnectedShares() {
  static auto* s = new std::set<std::u16string>;
  return *s;
}

bool IsShareConnected(std::u16string_view server, std::u16string_view share) {
  std::lock_guard<std::mutex> lock(StateMutex());
  return ConnectedShares().count(FoldCase(std::u16string(server) + u"\\" + std::u16string(share))) != 0;
}

}  // namespace

DWORD AddNetworkShare(std::u16string_view server, std::u16string_view share, DWORD refusal,
                      std::string* linuxFolder) {
  if (!IsNetworkName(server) || !IsNetworkName(share) || IsLocalServer(server)) return ERROR_INVALID_NAME;
  std::string root = SystemRoot();
  if (root.empty()) return ERROR_PATH_NOT_FOUND;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  EnsureMachineFolders(root);
  const std::string folder = root + "/network/" + ToUtf8(server) + "/" + ToUtf8(share);
  MakeDirs(folder);
  const std::string marker = folder + kAccountMarker;
  if (refusal) {
    FILE* f = std::fopen(marker.c_str(), "w");
    if (!f) return ERROR_CANTWRITE;
    std::fprintf(f, "%lu\n", static_cast<unsigned long>(refusal));
    std::fclose(f);
  } else {
    ::unlink(marker.c_str());
  }
  if (linuxFolder) *linuxFolder = folder;
  return ERROR_SUCCESS;
}

DWORD ConnectNetworkShare(std::u16string_view remoteName) {
  ParsedPath parsed;
  bool trailing = false;
  if (Parse(remoteName, parsed, trailing) != ERROR_SUCCESS || parsed.server.empty()) return ERROR_BAD_NETPATH;
  std::string root = SystemRoot();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  const std::string network = root + "/network";
  const std::string server = root.empty() ? std::string() : ScanNoCase(network, parsed.server);
  if (server.empty()) return ERROR_BAD_NETPATH;
  if (ScanNoCase(network + "/" + server, parsed.share).empty()) return ERROR_BAD_NET_NAME;
  std::lock_guard<std::mutex> lock(StateMutex());
  ConnectedShares().insert(FoldCase(parsed.server + u"\\" + parsed.share));
  return ERROR_SUCCESS;
}

std::string files::ModuleFileOf(const std::string& dir, std::u16string_view windowsName) {
  const std::string so = ModuleFileName(windowsName);
  if (so.empty()) return std::string();
  struct stat st;
  return stat((dir + "/" + so).c_str(), &st) == 0 && S_ISREG(st.st_mode) ? so : std::string();
}

std::string files::ModuleFileName(std::u16string_view windowsName) {
  if (windowsName.size() <= 4 || !EqualsNoCase(windowsName.substr(windowsName.size() - 4), u".dll")) return std::string();
  std::u16string stem(windowsName.substr(0, windowsName.size() - 4));
  for (char16_t& c : stem)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return "lib" + ToUtf8(stem) + ".so";
}

// One call of the kernel instead of a look at each component.
bool ExistsWithoutLinks(const std::string& path) {
#ifdef SYS_openat2
  static std::atomic<bool> unsupported{false};
  if (unsupported.load(std::memory_order_relaxed)) return false;
  open_how how{};
  how.flags = O_PATH | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS;
  const long fd = syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
  if (fd >= 0) {
    close(static_cast<int>(fd));
    return true;
  }
  if (errno == ENOSYS || errno == E2BIG) unsupported = true;
#else
  (void)path;
#endif
  return false;
}

DWORD ResolveWindowsPath(std::u16string_view path, std::string& linuxPath) {
  linuxPath.clear();
  std::string root = SystemRoot();
  if (root.empty()) return ERROR_PATH_NOT_FOUND;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  if (IsPipePath(path)) return ERROR_INVALID_NAME;
  ParsedPath parsed;
  bool trailing = false;
  DWORD err = Parse(path, parsed, trailing);
  if (err) return err;
  EnsureMachineFolders(root);
  std::string cur = root + "/drive_" + static_cast<char>(std::tolower(parsed.drive));
  struct stat st;
  if (!parsed.server.empty()) {
    // Another computer: its shares are folders of the network tree; one
    // that wants an account refuses until this process has connected it.
    const std::string network = root + "/network";
    const std::string server = ScanNoCase(network, parsed.server);
    if (server.empty()) return ERROR_BAD_NETPATH;
    const std::string share = ScanNoCase(network + "/" + server, parsed.share);
    if (share.empty() || lstat((network + "/" + server + "/" + share).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      return ERROR_BAD_NET_NAME;
    if (DWORD refusal = ShareRefusal(network + "/" + server + "/" + share + kAccountMarker)) {
      if (!IsShareConnected(parsed.server, parsed.share)) return refusal;
    }
    cur = network + "/" + server + "/" + share;
  }
  // Components already known to exist under their own names, with no link
  // among them (and none in the root's path).
  size_t known = 0;
  bool folderKnown = false;
  if (parsed.server.empty()) {
    // The common case: every component exists under its own name and none is
    // a link. That is what the walk below finds too, in one look.
    std::string whole = cur;
    for (const auto& part : parsed.parts) whole += "/" + ToUtf8(part);
    if (whole.size() <= PATH_MAX - 1 && ExistsWithoutLinks(whole)) {
      linuxPath = std::move(whole);
      return ERROR_SUCCESS;
    }
    // Next, a new name or one in another case in a folder that is there: only
    // the last component needs the walk.
    if (!parsed.parts.empty()) {
      std::string folder = cur;
      for (size_t i = 0; i + 1 < parsed.parts.size(); ++i) folder += "/" + ToUtf8(parsed.parts[i]);
      if (folder.size() <= PATH_MAX - 1 && ExistsWithoutLinks(folder)) {
        cur = std::move(folder);
        known = parsed.parts.size() - 1;
        folderKnown = true;
      }
    }
  }
  bool existing = folderKnown || lstat(cur.c_str(), &st) == 0;
  std::string deepestExisting = existing ? cur : root;
  // Whether every folder from the root down to the deepest existing one was
  // seen by lstat to be no symbolic link: then that folder lies below the
  // root by its name alone, and nothing needs resolving.
  bool plain = folderKnown || (existing && parsed.server.empty() && !S_ISLNK(st.st_mode));
  for (size_t i = known; i < parsed.parts.size(); ++i) {
    const auto& part = parsed.parts[i];
    std::string name = ToUtf8(part);
    std::string candidate = cur + "/" + name;
    if (existing) {
      if (lstat(candidate.c_str(), &st) == 0) {
        cur = candidate;
        deepestExisting = cur;
        plain = plain && !S_ISLNK(st.st_mode);
        continue;
      }
      std::string match = ScanNoCase(cur, part);
      if (!match.empty()) {
        cur += "/" + match;
        deepestExisting = cur;
        plain = plain && lstat(cur.c_str(), &st) == 0 && !S_ISLNK(st.st_mode);
        continue;
      }
      existing = false;
    }
    cur = candidate;
  }
  // A module is kept as lib<name>.so, and the loader finds "<name>.dll" as
  // that file: file calls on the Windows name find it the same way.
  if (!existing && !parsed.parts.empty() && deepestExisting.size() + 1 + ToUtf8(parsed.parts.back()).size() == cur.size()) {
    const std::string module = ModuleFileOf(deepestExisting, parsed.parts.back());
    if (!module.empty()) cur = deepestExisting + "/" + module;
  }
  // Symbolic links may not lead out of the root, nor dangle (a dangling link
  // would let a create write wherever it points).
  if (!plain) {
    std::string realRoot = RealPath(root);
    std::string realDeepest = RealPath(deepestExisting);
    if (realDeepest.empty() || !Within(realDeepest, realRoot)) return ERROR_ACCESS_DENIED;
  }
  if (cur.size() > PATH_MAX - 1) return ERROR_FILENAME_EXCED_RANGE;
  linuxPath = cur;
  return ERROR_SUCCESS;
}

std::optional<std::string> MapWindowsPath(std::u16string_view path) {
  std::string out;
  if (ResolveWindowsPath(path, out) != ERROR_SUCCESS) return std::nullopt;
  return out;
}

std::u16string ToWindowsPath(const std::string& linuxPath) {
  std::string root = SystemRoot();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  if (root.empty()) return std::u16string();
  for (const std::string& base : {root, RealPath(root)}) {
    if (base.empty()) continue;
    std::string prefix = base + "/drive_";
    if (linuxPath.size() < prefix.size() + 1 || linuxPath.compare(0, prefix.size(), prefix) != 0) continue;
    char letter = linuxPath[prefix.size()];
    if (!std::isalpha(static_cast<unsigned char>(letter))) continue;
    std::string rest = linuxPath.substr(prefix.size() + 1);
    if (!rest.empty() && rest[0] != '/') continue;
    std::u16string out;
    out += static_cast<char16_t>(std::toupper(letter));
    out += u":\\";
    std::u16string r = FromUtf8(rest);
    size_t i = 0;
    while (i < r.size() && r[i] == u'/') ++i;
    for (; i < r.size(); ++i) out += r[i] == u'/' ? u'\\' : r[i];
    while (out.size() > 3 && out.back() == u'\\') out.pop_back();
    return out;
  }
  return std::u16string();
}

std::u16string FullWindowsPath(std::u16string_view path) {
  if (IsPipePath(path)) return Normalise(path);
  ParsedPath parsed;
  bool trailing = false;
  if (Parse(path, parsed, trailing) != ERROR_SUCCESS) return std::u16string();
  std::u16string out;
  if (!parsed.server.empty()) {
    out = u"\\\\" + parsed.server + u"\\" + parsed.share;
    for (const auto& p : parsed.parts) out += u"\\" + p;
    if (trailing) out += u"\\";
    return out;
  }
  out += parsed.drive;
  out += u":";
  for (const auto& p : parsed.parts) out += u"\\" + p;
  if (parsed.parts.empty() || trailing) out += u"\\";
  return out;
}

std::u16string CurrentDirectory() {
  std::lock_guard<std::mutex> lock(StateMutex());
  return CurrentDirStorage();
}

DWORD SetCurrentDirectoryPath(std::u16string_view path) {
  std::string lp;
  DWORD err = ResolveWindowsPath(path, lp);
  if (err) return err;
  struct stat st;
  if (stat(lp.c_str(), &st) != 0) return MissingFileError(lp);
  if (!S_ISDIR(st.st_mode)) return ERROR_DIRECTORY;
  std::u16string full = FullWindowsPath(path);
  while (full.size() > 3 && full.back() == u'\\') full.pop_back();
  std::lock_guard<std::mutex> lock(StateMutex());
  CurrentDirStorage() = full;
  return ERROR_SUCCESS;
}

std::u16string WindowsDir() { return u"C:\\Windows"; }
std::u16string SystemDir() { return u"C:\\Windows\\System32"; }
std::u16string SpoolDir() { return u"C:\\Windows\\System32\\spool"; }
std::u16string SpoolPrintersDir() { return u"C:\\Windows\\System32\\spool\\PRINTERS"; }
std::u16string SpoolDriversDir() { return u"C:\\Windows\\System32\\spool\\drivers"; }

std::u16string DriverDirectory(std::u16string_view environment) {
  const char16_t* arch = nullptr;
  const char16_t* version = u"\\3";
  if (environment.empty() || EqualsNoCase(environment, u"Windows x64"))
    arch = u"x64";
  else if (EqualsNoCase(environment, u"Windows NT x86"))
    arch = u"W32X86";
  else if (EqualsNoCase(environment, u"Windows IA64"))
    arch = u"IA64";
  else if (EqualsNoCase(environment, u"Windows ARM64"))
    arch = u"ARM64";
  else if (EqualsNoCase(environment, u"Windows 4.0")) {
    arch = u"WIN40";
    version = u"\\0";
  }
  if (!arch) return std::u16string();
  return SpoolDriversDir() + u"\\" + arch + version;
}

std::u16string MachineTempDir() { return u"C:\\Windows\\Temp"; }
std::u16string UserProfileDir() { return u"C:\\Users\\" + FromUtf8(UserFolderName()); }
std::u16string UserTempDirOf(std::u16string_view userName) {
  return u"C:\\Users\\" + FromUtf8(UserFolderName(userName)) + u"\\AppData\\Local\\Temp";
}
std::u16string UserTempDir() { return UserTempDirOf(CurrentUser().name); }
std::u16string UserAppDataDir() { return UserProfileDir() + u"\\AppData\\Roaming"; }
std::u16string UserLocalAppDataDir() { return UserProfileDir() + u"\\AppData\\Local"; }
std::u16string UserDocumentsDir() { return UserProfileDir() + u"\\Documents"; }
std::u16string ProgramDataDir() { return u"C:\\ProgramData"; }
std::u16string CommonDocumentsDir() { return u"C:\\Users\\Public\\Documents"; }
std::u16string ProgramFilesDir() { return u"C:\\Program Files"; }

void MakeOwnerOnlyDirs(const std::string& linuxPath) {
  if (linuxPath.empty()) return;
  MakeDirs(linuxPath);
  chmod(linuxPath.c_str(), S_IRWXU);
}

int OpenOwnerOnlyFile(const std::string& linuxPath, bool append) {
  if (linuxPath.empty()) return -1;
  const int fd = open(linuxPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC),
                      S_IRUSR | S_IWUSR);
  // A file made before (or by another tool) is narrowed too.
  if (fd >= 0) fchmod(fd, S_IRUSR | S_IWUSR);
  return fd;
}

DWORD EnsureWindowsDirectory(std::u16string_view path) {
  std::string lp;
  DWORD err = ResolveWindowsPath(path, lp);
  if (err) return err;
  MakeDirs(lp);
  struct stat st;
  if (stat(lp.c_str(), &st) != 0) return ErrorFromErrno(errno);
  return S_ISDIR(st.st_mode) ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS;
}

bool IsPipePath(std::u16string_view path, std::u16string* name) {
  std::u16string s = Normalise(path);
  if (s.size() < 3 || s[0] != u'\\' || s[1] != u'\\') return false;
  size_t serverEnd = s.find(u'\\', 2);
  if (serverEnd == std::u16string::npos) return false;
  std::u16string_view server = std::u16string_view(s).substr(2, serverEnd - 2);
  if (server != u"." && !IsLocalServer(server)) return false;
  std::u16string_view rest = std::u16string_view(s).substr(serverEnd + 1);
  if (rest.size() <= 5 || !EqualsNoCase(rest.substr(0, 5), u"pipe\\")) return false;
  if (name) *name = std::u16string(rest.substr(5));
  return true;
}

std::string PipeSocketPath(std::u16string_view pipeName) {
  std::string root = SystemRoot();
  if (root.empty()) return std::string();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  // Pipe names are case-insensitive and may hold any character but NUL; one
  // escaped file name per pipe.
  std::string name = ToUtf8(FoldCase(pipeName));
  std::string escaped;
  static const char hex[] = "0123456789ABCDEF";
  for (unsigned char c : name) {
    if (std::isalnum(c) || c == '.' || c == '_' || c == '-') {
      escaped += static_cast<char>(c);
    } else {
      escaped += '%';
      escaped += hex[c >> 4];
      escaped += hex[c & 15];
    }
  }
  if (escaped.empty() || escaped == "." || escaped == "..") escaped = "%" + escaped;
  // Socket addresses are short: a long name keeps its start and a hash of
  // the whole name.
  if (escaped.size() > 64) {
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : escaped) hash = (hash ^ c) * 1099511628211ull;
    char tail[24];
    snprintf(tail, sizeof tail, "~%016llx", static_cast<unsigned long long>(hash));
    escaped = escaped.substr(0, 40) + tail;
  }
  return root + "/pipes/" + escaped;
}

}  // namespace platform
