// Files and folders over POSIX calls on the mapped paths.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "files_internal.h"
#include "platform/devices.h"
#include "platform/identity.h"
#include "platform/root.h"

using namespace platform;
using namespace platform::files;

namespace platform::files {

namespace {
const char kAttrName[] = "user.tov.attributes";
const char kBirthName[] = "user.tov.created";
// The attribute bits kept beside the file; read-only lives in the mode bits.
constexpr DWORD kStoredBits = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                              FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                              FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool ReadStoredBits(const std::string& path, DWORD& bits) {
  unsigned char b[4];
  if (getxattr(path.c_str(), kAttrName, b, 4) != 4) return false;
  bits = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<DWORD>(b[3]) << 24);
  return true;
}

void WriteStoredBits(const std::string& path, DWORD bits) {
  unsigned char b[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                        static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
  setxattr(path.c_str(), kAttrName, b, 4, 0);  // best effort: not every file system keeps user attributes
}
}  // namespace

FILETIME ToFileTime(const struct timespec& ts) {
  uint64_t v = (static_cast<uint64_t>(ts.tv_sec) + 11644473600ull) * 10000000ull + ts.tv_nsec / 100;
  return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}

struct timespec FromFileTime(const FILETIME& ft) {
  uint64_t v = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  struct timespec ts;
  int64_t secs = static_cast<int64_t>(v / 10000000ull) - 11644473600ll;
  ts.tv_sec = static_cast<time_t>(secs);
  ts.tv_nsec = static_cast<long>((v % 10000000ull) * 100);
  return ts;
}

DWORD AttributesOf(const std::string& linuxPath, const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  DWORD bits = FILE_ATTRIBUTE_ARCHIVE;
  ReadStoredBits(linuxPath, bits);
  bits &= kStoredBits;
  if (!(st.st_mode & S_IWUSR)) bits |= FILE_ATTRIBUTE_READONLY;
  return bits ? bits : FILE_ATTRIBUTE_NORMAL;
}

}  // namespace platform::files

namespace {

bool WantsRead(DWORD access) { return access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA); }
bool WantsWrite(DWORD access) {
  return access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA);
}

class FileObject;

// Opens of each file in this process, for the share-mode rules.
struct ShareTable {
  std::mutex mutex;
  std::multimap<std::pair<dev_t, ino_t>, FileObject*> opens;
};
ShareTable& Shares() {
  static ShareTable* t = new ShareTable;
  return *t;
}

class FileObject : public IoObject {
 public:
  int fd = -1;
  std::string path;
  DWORD access = 0;
  DWORD share = 0;
  bool canRead = false;
  bool canWrite = false;
  bool directory = false;
  bool writeThrough = false;
  bool deleteOnClose = false;
  dev_t dev = 0;
  ino_t ino = 0;
  bool registered = false;
  std::mutex mutex;

  ~FileObject() override {
    if (registered) {
      std::lock_guard<std::mutex> lock(Shares().mutex);
      auto range = Shares().opens.equal_range({dev, ino});
      for (auto it = range.first; it != range.second; ++it)
        if (it->second == this) {
          Shares().opens.erase(it);
          break;
        }
    }
    if (deleteOnClose) {
      struct stat st;
      if (lstat(path.c_str(), &st) == 0 && st.st_dev == dev && st.st_ino == ino) unlink(path.c_str());
    }
    if (fd >= 0) close(fd);
  }

  BOOL Read(void* buffer, DWORD size, DWORD* done, LPOVERLAPPED ov) override {
    if (done) *done = 0;
    if (directory) return Fail(ERROR_INVALID_FUNCTION);
    if (!canRead) return Fail(ERROR_ACCESS_DENIED);
    if (size && !buffer) return Fail(ERROR_INVALID_USER_BUFFER);
    std::lock_guard<std::mutex> lock(mutex);
    off_t offset = ov ? static_cast<off_t>((static_cast<uint64_t>(ov->u.s.OffsetHigh) << 32) | ov->u.s.Offset) : 0;
    if (ov) {
      struct stat st;
      if (fstat(fd, &st) == 0 && offset >= st.st_size && size > 0) return Fail(ERROR_HANDLE_EOF);
    }
    DWORD total = 0;
    while (total < size) {
      ssize_t n = ov ? pread(fd, static_cast<char*>(buffer) + total, size - total, offset + total)
                     : read(fd, static_cast<char*>(buffer) + total, size - total);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Fail(ErrorFromErrno(errno));
      if (n == 0) break;
      total += static_cast<DWORD>(n);
    }
    if (done) *done = total;
    if (ov) {
      ov->Internal = 0;
      ov->InternalHigh = total;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }

  BOOL Write(const void* buffer, DWORD size, DWORD* done, LPOVERLAPPED ov) override {
    if (done) *done = 0;
    if (directory) return Fail(ERROR_INVALID_FUNCTION);
    if (!canWrite) return Fail(ERROR_ACCESS_DENIED);
    if (size && !buffer) return Fail(ERROR_INVALID_USER_BUFFER);
    std::lock_guard<std::mutex> lock(mutex);
    off_t offset = ov ? static_cast<off_t>((static_cast<uint64_t>(ov->u.s.OffsetHigh) << 32) | ov->u.s.Offset) : 0;
    DWORD total = 0;
    while (total < size) {
      ssize_t n = ov ? pwrite(fd, static_cast<const char*>(buffer) + total, size - total, offset + total)
                     : write(fd, static_cast<const char*>(buffer) + total, size - total);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        if (done) *done = total;
        return Fail(ErrorFromErrno(errno));
      }
      total += static_cast<DWORD>(n);
    }
    if (writeThrough) fdatasync(fd);
    if (done) *done = total;
    if (ov) {
      ov->Internal = 0;
      ov->InternalHigh = total;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }

  BOOL Flush() override {
    if (!canWrite) return Fail(ERROR_ACCESS_DENIED);
    if (fsync(fd) != 0) return Fail(ErrorFromErrno(errno));
    return TRUE;
  }

  DWORD Type() const override { return FILE_TYPE_DISK; }

  static BOOL Fail(DWORD err) {
    SetLastError(err);
    return FALSE;
  }
};

// Registers an open unless it conflicts with the share modes of the other
// opens of the same file.
bool RegisterOpen(FileObject* f) {
  auto& t = Shares();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto range = t.opens.equal_range({f->dev, f->ino});
  for (auto it = range.first; it != range.second; ++it) {
    FileObject* o = it->second;
    if (f->canRead && !(o->share & FILE_SHARE_READ)) return false;
    if (f->canWrite && !(o->share & FILE_SHARE_WRITE)) return false;
    if (o->canRead && !(f->share & FILE_SHARE_READ)) return false;
    if (o->canWrite && !(f->share & FILE_SHARE_WRITE)) return false;
  }
  t.opens.emplace(std::make_pair(f->dev, f->ino), f);
  f->registered = true;
  return true;
}

// True when some open of the file does not share the given access.
bool OpenRefuses(const struct stat& st, DWORD shareNeeded) {
  auto& t = Shares();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto range = t.opens.equal_range({st.st_dev, st.st_ino});
  for (auto it = range.first; it != range.second; ++it)
    if ((it->second->share & shareNeeded) != shareNeeded) return true;
  return false;
}
bool OpenRefusesWriters(const struct stat& st) {
  auto& t = Shares();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto range = t.opens.equal_range({st.st_dev, st.st_ino});
  for (auto it = range.first; it != range.second; ++it)
    if (it->second->canWrite) return true;
  return false;
}

template <class T>
T Failed(DWORD err, T value) {
  SetLastError(err);
  return value;
}

std::shared_ptr<FileObject> FileOf(HANDLE h) {
  auto f = LookupHandleAs<FileObject>(h);
  if (!f) SetLastError(ERROR_INVALID_HANDLE);
  return f;
}

bool ReadOnly(const struct stat& st) { return !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR); }

void ApplyAttributes(const std::string& path, DWORD attributes) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return;
  if (attributes & FILE_ATTRIBUTE_READONLY)
    chmod(path.c_str(), st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH) & 07777);
  else if (!(st.st_mode & S_IWUSR))
    chmod(path.c_str(), (st.st_mode | S_IWUSR) & 07777);
  DWORD stored = attributes & kStoredBits;
  if (attributes == FILE_ATTRIBUTE_NORMAL) stored = 0;
  WriteStoredBits(path, stored);
}

// Moves done at the next boot of the root.
std::string PendingMovesFile() { return SystemRoot() + "/pending-file-moves"; }

std::u16string Widen(LPCSTR s) { return s ? FromAnsi(s) : std::u16string(); }

HANDLE CreateFileImpl(LPCWSTR name, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  if (!name) return Failed(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  std::u16string pipeName;
  if (IsPipePath(name, &pipeName)) return OpenPipeClient(pipeName, access);
  if (IsDevicePath(name)) return OpenDevice(name, disposition);
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING)
    return Failed(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  bool wantRead = WantsRead(access), wantWrite = WantsWrite(access);
  if (disposition == TRUNCATE_EXISTING && !wantWrite) return Failed(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  std::string lp;
  if (!MapOrFail(name, lp)) return INVALID_HANDLE_VALUE;

  auto file = std::make_shared<FileObject>();
  file->path = lp;
  file->access = access;
  file->share = share;
  file->canRead = wantRead;
  file->canWrite = wantWrite;
  file->writeThrough = flags & FILE_FLAG_WRITE_THROUGH;

  struct stat st;
  bool exists = stat(lp.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    if (disposition == CREATE_NEW) return Failed(ERROR_FILE_EXISTS, INVALID_HANDLE_VALUE);
    if (!(flags & FILE_FLAG_BACKUP_SEMANTICS) || disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING)
      return Failed(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    file->fd = open(lp.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (file->fd < 0) return Failed(ErrorFromErrno(errno), INVALID_HANDLE_VALUE);
    file->directory = true;
    file->canRead = file->canWrite = false;
    file->dev = st.st_dev;
    file->ino = st.st_ino;
    SetLastError(disposition == OPEN_ALWAYS ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return RegisterHandle(file);
  }
  if (!exists) {
    if (errno == ENOTDIR) return Failed(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
    DWORD missing = MissingFileError(lp);
    if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING || missing == ERROR_PATH_NOT_FOUND)
      return Failed(missing, INVALID_HANDLE_VALUE);
  } else {
    if (disposition == CREATE_NEW) return Failed(ERROR_FILE_EXISTS, INVALID_HANDLE_VALUE);
    if (ReadOnly(st) && (wantWrite || disposition == CREATE_ALWAYS))
      return Failed(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
  }

  int oflags = O_CLOEXEC | (wantRead && wantWrite ? O_RDWR : wantWrite ? O_WRONLY : O_RDONLY);
  if ((access & FILE_APPEND_DATA) && !(access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA))) oflags |= O_APPEND;
  bool created = false;
  if (!exists) {
    file->fd = open(lp.c_str(), oflags | O_CREAT | O_EXCL, 0666);
    if (file->fd < 0 && errno == EEXIST) {
      // Another opener made it first: handle it as an existing file.
      if (disposition == CREATE_NEW) return Failed(ERROR_FILE_EXISTS, INVALID_HANDLE_VALUE);
      exists = true;
    } else {
      created = file->fd >= 0;
    }
  }
  if (file->fd < 0) file->fd = open(lp.c_str(), oflags);
  if (file->fd < 0) return Failed(ErrorFromErrno(errno), INVALID_HANDLE_VALUE);
  if (fstat(file->fd, &st) != 0) return Failed(ErrorFromErrno(errno), INVALID_HANDLE_VALUE);
  file->dev = st.st_dev;
  file->ino = st.st_ino;
  if (!RegisterOpen(file.get())) {
    if (created) unlink(lp.c_str());
    return Failed(ERROR_SHARING_VIOLATION, INVALID_HANDLE_VALUE);
  }
  if (exists && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING)) {
    int rc = wantWrite ? ftruncate(file->fd, 0) : truncate(lp.c_str(), 0);
    if (rc != 0) return Failed(ErrorFromErrno(errno), INVALID_HANDLE_VALUE);
  }
  if (created || (exists && disposition == CREATE_ALWAYS)) {
    DWORD attrs = flags & 0xFFFF & ~FILE_ATTRIBUTE_DIRECTORY;
    ApplyAttributes(lp, attrs ? attrs : FILE_ATTRIBUTE_ARCHIVE);
  }
  file->deleteOnClose = flags & FILE_FLAG_DELETE_ON_CLOSE;
  HANDLE h = RegisterHandle(file);
  SetLastError(exists && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                     : ERROR_SUCCESS);
  return h;
}

BOOL CopyFileImpl(LPCWSTR from, LPCWSTR to, BOOL failIfExists) {
  std::string src, dst;
  if (!MapOrFail(from, src) || !MapOrFail(to, dst)) return FALSE;
  struct stat sst, dstst;
  if (stat(src.c_str(), &sst) != 0) return Failed(MissingFileError(src), FALSE);
  if (S_ISDIR(sst.st_mode)) return Failed(ERROR_ACCESS_DENIED, FALSE);
  if (OpenRefuses(sst, FILE_SHARE_READ) || OpenRefusesWriters(sst)) return Failed(ERROR_SHARING_VIOLATION, FALSE);
  bool dstExists = stat(dst.c_str(), &dstst) == 0;
  // A module copied under its Windows name is kept as its lib*.so, so the
  // loader and later file calls find the copy where they find the original.
  const size_t srcSlash = src.rfind('/');
  const std::string srcFile = src.substr(srcSlash + 1);
  if (!dstExists && srcFile.size() > 6 && srcFile.compare(0, 3, "lib") == 0 &&
      srcFile.compare(srcFile.size() - 3, 3, ".so") == 0) {
    const size_t dstSlash = dst.rfind('/');
    const std::string moduleFile = ModuleFileName(FromUtf8(dst.substr(dstSlash + 1)));
    if (!moduleFile.empty()) {
      dst = dst.substr(0, dstSlash + 1) + moduleFile;
      dstExists = stat(dst.c_str(), &dstst) == 0;
    }
  }
  if (dstExists) {
    if (dstst.st_dev == sst.st_dev && dstst.st_ino == sst.st_ino) return Failed(ERROR_SHARING_VIOLATION, FALSE);
    if (failIfExists) return Failed(ERROR_FILE_EXISTS, FALSE);
    if (S_ISDIR(dstst.st_mode) || ReadOnly(dstst)) return Failed(ERROR_ACCESS_DENIED, FALSE);
    if (OpenRefuses(dstst, FILE_SHARE_WRITE)) return Failed(ERROR_SHARING_VIOLATION, FALSE);
  } else if (MissingFileError(dst) == ERROR_PATH_NOT_FOUND) {
    return Failed(ERROR_PATH_NOT_FOUND, FALSE);
  }
  int in = open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Failed(ErrorFromErrno(errno), FALSE);
  // The copy is written beside the target and renamed over it, so the target
  // is never seen half-written.
  std::string tmp = dst + ".~copyXXXXXX";
  std::vector<char> tmpl(tmp.begin(), tmp.end());
  tmpl.push_back(0);
  int out = mkstemp(tmpl.data());
  if (out < 0) {
    DWORD err = ErrorFromErrno(errno);
    close(in);
    return Failed(err, FALSE);
  }
  tmp = tmpl.data();
  char buf[65536];
  DWORD err = ERROR_SUCCESS;
  for (;;) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = ErrorFromErrno(errno);
      break;
    }
    if (n == 0) break;
    for (ssize_t off = 0; off < n;) {
      ssize_t w = write(out, buf + off, n - off);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        err = ErrorFromErrno(errno);
        break;
      }
      off += w;
    }
    if (err) break;
  }
  close(in);
  if (!err) {
    fchmod(out, sst.st_mode & 07777);
    struct timespec times[2] = {sst.st_atim, sst.st_mtim};
    futimens(out, times);
  }
  if (close(out) != 0 && !err) err = ErrorFromErrno(errno);
  if (!err) {
    DWORD bits;
    if (ReadStoredBits(src, bits)) WriteStoredBits(tmp, bits);
    int rc = failIfExists ? renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE)
                          : rename(tmp.c_str(), dst.c_str());
    if (rc != 0) err = errno == EEXIST ? ERROR_FILE_EXISTS : ErrorFromErrno(errno);
  }
  if (err) {
    unlink(tmp.c_str());
    return Failed(err, FALSE);
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL MoveFileImpl(LPCWSTR from, LPCWSTR to, DWORD flags) {
  std::string src;
  if (!MapOrFail(from, src)) return FALSE;
  struct stat sst;
  if (lstat(src.c_str(), &sst) != 0) return Failed(MissingFileError(src), FALSE);
  if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) {
    if (IsRestrictedUser()) return Failed(ERROR_ACCESS_DENIED, FALSE);
    std::string dst;
    if (to && !MapOrFail(to, dst)) return FALSE;
    FILE* f = fopen(PendingMovesFile().c_str(), "ab");
    if (!f) return Failed(ErrorFromErrno(errno), FALSE);
    std::string line = src + '\t' + dst + '\t' + ((flags & MOVEFILE_REPLACE_EXISTING) ? "1" : "0") + '\n';
    bool ok = fwrite(line.data(), 1, line.size(), f) == line.size();
    ok = fclose(f) == 0 && ok;
    return ok ? TRUE : Failed(ERROR_WRITE_FAULT, FALSE);
  }
  if (!to) return Failed(ERROR_INVALID_PARAMETER, FALSE);
  std::string dst;
  if (!MapOrFail(to, dst)) return FALSE;
  if (OpenRefuses(sst, FILE_SHARE_DELETE)) return Failed(ERROR_SHARING_VIOLATION, FALSE);
  struct stat dstst;
  bool dstExists = lstat(dst.c_str(), &dstst) == 0;
  bool same = dstExists && dstst.st_dev == sst.st_dev && dstst.st_ino == sst.st_ino;
  if (dstExists && !same) {
    if (!(flags & MOVEFILE_REPLACE_EXISTING)) return Failed(ERROR_ALREADY_EXISTS, FALSE);
    if (S_ISDIR(dstst.st_mode) || S_ISDIR(sst.st_mode) || ReadOnly(dstst)) return Failed(ERROR_ACCESS_DENIED, FALSE);
    if (OpenRefuses(dstst, FILE_SHARE_DELETE)) return Failed(ERROR_SHARING_VIOLATION, FALSE);
  } else if (!dstExists && MissingFileError(dst) == ERROR_PATH_NOT_FOUND) {
    return Failed(ERROR_PATH_NOT_FOUND, FALSE);
  }
  int rc = (flags & MOVEFILE_REPLACE_EXISTING) || same
               ? rename(src.c_str(), dst.c_str())
               : renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && errno == EXDEV && (flags & MOVEFILE_COPY_ALLOWED) && !S_ISDIR(sst.st_mode)) {
    if (!CopyFileImpl(from, to, !(flags & MOVEFILE_REPLACE_EXISTING))) return FALSE;
    unlink(src.c_str());
    return TRUE;
  }
  if (rc != 0) return Failed(errno == EEXIST ? ERROR_ALREADY_EXISTS : ErrorFromErrno(errno), FALSE);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// ---- find ----
struct FindObject : KernelObject {
  std::vector<WIN32_FIND_DATAW> entries;
  size_t next = 0;
};

bool WildMatch(std::u16string_view pat, std::u16string_view name) {
  size_t p = 0, n = 0, starP = std::u16string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pat.size() && (pat[p] == u'?' || FoldChar(pat[p]) == FoldChar(name[n]))) {
      ++p;
      ++n;
    } else if (p < pat.size() && pat[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (starP != std::u16string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == u'*') ++p;
  return p == pat.size();
}

bool PatternMatches(std::u16string_view pat, const std::u16string& name) {
  if (pat == u"*.*" || pat == u"*") return true;
  if (WildMatch(pat, name)) return true;
  // "*." and "name.*" also find names without an extension.
  return name.find(u'.') == std::u16string::npos && WildMatch(pat, name + u".");
}

void FillFindData(WIN32_FIND_DATAW& fd, const std::u16string& name, const std::string& lp, const struct stat& st) {
  std::memset(&fd, 0, sizeof fd);
  fd.dwFileAttributes = AttributesOf(lp, st);
  fd.ftCreationTime = ToFileTime(st.st_mtim);
  fd.ftLastAccessTime = ToFileTime(st.st_atim);
  fd.ftLastWriteTime = ToFileTime(st.st_mtim);
  uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  fd.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  fd.nFileSizeLow = static_cast<DWORD>(size);
  std::memcpy(fd.cFileName, name.data(), name.size() * sizeof(WCHAR));
}

}  // namespace

namespace platform {
namespace files {
int FileDescriptorOf(HANDLE file, bool& canRead, bool& canWrite, DWORD& err) {
  auto f = LookupHandleAs<FileObject>(file);
  if (!f || f->directory) {
    err = ERROR_INVALID_HANDLE;
    return -1;
  }
  canRead = f->canRead;
  canWrite = f->canWrite;
  return f->fd;
}
}  // namespace files

void PerformPendingFileMoves() {
  std::string list = PendingMovesFile();
  FILE* f = fopen(list.c_str(), "rb");
  if (!f) return;
  std::string all;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) all.append(buf, n);
  fclose(f);
  size_t pos = 0;
  while (pos < all.size()) {
    size_t end = all.find('\n', pos);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(pos, end - pos);
    pos = end + 1;
    size_t t1 = line.find('\t'), t2 = line.rfind('\t');
    if (t1 == std::string::npos || t2 == t1) continue;
    std::string src = line.substr(0, t1), dst = line.substr(t1 + 1, t2 - t1 - 1);
    bool replace = line.substr(t2 + 1) == "1";
    if (dst.empty()) {
      if (unlink(src.c_str()) != 0) rmdir(src.c_str());
    } else if (replace) {
      rename(src.c_str(), dst.c_str());
    } else {
      renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE);
    }
  }
  unlink(list.c_str());
}
}  // namespace platform

// ---- exported calls ----

HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES,
                          DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE) {
  try {
    return CreateFileImpl(lpFileName, dwDesiredAccess, dwShareMode, dwCreationDisposition, dwFlagsAndAttributes);
  } catch (...) {
    return Failed(ERROR_NOT_ENOUGH_MEMORY, INVALID_HANDLE_VALUE);
  }
}

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES sa,
                          DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
  if (!lpFileName) return Failed(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  try {
    std::u16string name = Widen(lpFileName);
    return CreateFileW(name.c_str(), dwDesiredAccess, dwShareMode, sa, dwCreationDisposition, dwFlagsAndAttributes,
                       hTemplateFile);
  } catch (...) {
    return Failed(ERROR_NOT_ENOUGH_MEMORY, INVALID_HANDLE_VALUE);
  }
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped) {
  try {
    auto io = LookupHandleAs<IoObject>(hFile);
    if (!io) return Failed(ERROR_INVALID_HANDLE, FALSE);
    return io->Read(lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead, lpOverlapped);
  } catch (...) {
    return Failed(ERROR_NOT_ENOUGH_MEMORY, FALSE);
  }
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                      LPOVERLAPPED lpOverlapped) {
  try {
    auto io = LookupHandleAs<IoObject>(hFile);
    if (!io) return Failed(ERROR_INVALID_HANDLE, FALSE);
    return io->Write(lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten, lpOverlapped);
  } catch (...) {
    return Failed(ERROR_NOT_ENOUGH_MEMORY, FALSE);
  }
}

namespace {
bool SeekTo(FileObject& f, int64_t distance, DWORD method, int64_t& result) {
  if (f.directory) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return false;
  }
  int64_t base = 0;
  if (method == FILE_CURRENT) {
    base = lseek(f.fd, 0, SEEK_CUR);
  } else if (method == FILE_END) {
    struct stat st;
    if (fstat(f.fd, &st) != 0) {
      SetLastError(ErrorFromErrno(errno));
      return false;
    }
    base = st.st_size;
  } else if (method != FILE_BEGIN) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  result = base + distance;
  if (result < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return false;
  }
  return true;
}
}  // namespace

DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
  auto f = FileOf(hFile);
  if (!f) return INVALID_SET_FILE_POINTER;
  std::lock_guard<std::mutex> lock(f->mutex);
  int64_t distance = lpDistanceToMoveHigh
                         ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*lpDistanceToMoveHigh))
                                                 << 32) |
                                                static_cast<uint32_t>(lDistanceToMove))
                         : static_cast<int64_t>(lDistanceToMove);
  int64_t pos;
  if (!SeekTo(*f, distance, dwMoveMethod, pos)) return INVALID_SET_FILE_POINTER;
  if (!lpDistanceToMoveHigh && pos > 0xFFFFFFFEll) return Failed(ERROR_INVALID_PARAMETER, INVALID_SET_FILE_POINTER);
  if (lseek(f->fd, pos, SEEK_SET) < 0) return Failed(ErrorFromErrno(errno), INVALID_SET_FILE_POINTER);
  if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<uint64_t>(pos) >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(pos);
}

BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                             DWORD dwMoveMethod) {
  auto f = FileOf(hFile);
  if (!f) return FALSE;
  std::lock_guard<std::mutex> lock(f->mutex);
  int64_t pos;
  if (!SeekTo(*f, liDistanceToMove.QuadPart, dwMoveMethod, pos)) return FALSE;
  if (lseek(f->fd, pos, SEEK_SET) < 0) return Failed(ErrorFromErrno(errno), FALSE);
  if (lpNewFilePointer) lpNewFilePointer->QuadPart = pos;
  return TRUE;
}

BOOL WINAPI SetEndOfFile(HANDLE hFile) {
  auto f = FileOf(hFile);
  if (!f) return FALSE;
  if (!f->canWrite) return Failed(ERROR_ACCESS_DENIED, FALSE);
  std::lock_guard<std::mutex> lock(f->mutex);
  off_t pos = lseek(f->fd, 0, SEEK_CUR);
  if (pos < 0 || ftruncate(f->fd, pos) != 0) return Failed(ErrorFromErrno(errno), FALSE);
  return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  auto f = FileOf(hFile);
  if (!f) return INVALID_FILE_SIZE;
  struct stat st;
  if (fstat(f->fd, &st) != 0) return Failed(ErrorFromErrno(errno), INVALID_FILE_SIZE);
  uint64_t size = f->directory ? 0 : static_cast<uint64_t>(st.st_size);
  if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
  auto f = FileOf(hFile);
  if (!f) return FALSE;
  if (!lpFileSize) return Failed(ERROR_INVALID_PARAMETER, FALSE);
  struct stat st;
  if (fstat(f->fd, &st) != 0) return Failed(ErrorFromErrno(errno), FALSE);
  lpFileSize->QuadPart = f->directory ? 0 : st.st_size;
  return TRUE;
}

BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
  auto io = LookupHandleAs<IoObject>(hFile);
  if (!io) return Failed(ERROR_INVALID_HANDLE, FALSE);
  return io->Flush();
}

BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                        LPFILETIME lpLastWriteTime) {
  auto f = FileOf(hFile);
  if (!f) return FALSE;
  struct stat st;
  if (fstat(f->fd, &st) != 0) return Failed(ErrorFromErrno(errno), FALSE);
  if (lpCreationTime) {
    // A creation time set through SetFileTime is kept beside the file.
    unsigned char b[8];
    if (fgetxattr(f->fd, kBirthName, b, 8) == 8) {
      lpCreationTime->dwLowDateTime = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<DWORD>(b[3]) << 24);
      lpCreationTime->dwHighDateTime = b[4] | (b[5] << 8) | (b[6] << 16) | (static_cast<DWORD>(b[7]) << 24);
    } else {
      struct statx sx;
      if (statx(f->fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
        struct timespec ts{static_cast<time_t>(sx.stx_btime.tv_sec), static_cast<long>(sx.stx_btime.tv_nsec)};
        *lpCreationTime = ToFileTime(ts);
      } else {
        *lpCreationTime = ToFileTime(st.st_mtim);
      }
    }
  }
  if (lpLastAccessTime) *lpLastAccessTime = ToFileTime(st.st_atim);
  if (lpLastWriteTime) *lpLastWriteTime = ToFileTime(st.st_mtim);
  return TRUE;
}

BOOL WINAPI SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                        const FILETIME* lpLastWriteTime) {
  auto f = FileOf(hFile);
  if (!f) return FALSE;
  if (!f->canWrite && !(f->access & FILE_WRITE_ATTRIBUTES)) return Failed(ERROR_ACCESS_DENIED, FALSE);
  auto keep = [](const FILETIME* ft) {
    return !ft || (ft->dwLowDateTime == 0 && ft->dwHighDateTime == 0) ||
           (ft->dwLowDateTime == 0xFFFFFFFF && ft->dwHighDateTime == 0xFFFFFFFF);
  };
  struct timespec times[2];
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_nsec = UTIME_OMIT;
  if (!keep(lpLastAccessTime)) times[0] = FromFileTime(*lpLastAccessTime);
  if (!keep(lpLastWriteTime)) times[1] = FromFileTime(*lpLastWriteTime);
  if (futimens(f->fd, times) != 0) return Failed(ErrorFromErrno(errno), FALSE);
  if (!keep(lpCreationTime)) {
    DWORD lo = lpCreationTime->dwLowDateTime, hi = lpCreationTime->dwHighDateTime;
    unsigned char b[8] = {static_cast<unsigned char>(lo),       static_cast<unsigned char>(lo >> 8),
                          static_cast<unsigned char>(lo >> 16), static_cast<unsigned char>(lo >> 24),
                          static_cast<unsigned char>(hi),       static_cast<unsigned char>(hi >> 8),
                          static_cast<unsigned char>(hi >> 16), static_cast<unsigned char>(hi >> 24)};
    fsetxattr(f->fd, kBirthName, b, 8, 0);  // best effort, as for attributes
  }
  return TRUE;
}

DWORD WINAPI GetFileType(HANDLE hFile) {
  auto io = LookupHandleAs<IoObject>(hFile);
  if (!io) return Failed(ERROR_INVALID_HANDLE, static_cast<DWORD>(FILE_TYPE_UNKNOWN));
  SetLastError(ERROR_SUCCESS);
  return io->Type();
}

BOOL WINAPI DeleteFileW(LPCWSTR lpFileName) {
  try {
    std::string lp;
    if (!MapOrFail(lpFileName, lp)) return FALSE;
    struct stat st;
    if (lstat(lp.c_str(), &st) != 0) return Failed(MissingFileError(lp), FALSE);
    if (S_ISDIR(st.st_mode) || ReadOnly(st)) return Failed(ERROR_ACCESS_DENIED, FALSE);
    if (OpenRefuses(st, FILE_SHARE_DELETE)) return Failed(ERROR_SHARING_VIOLATION, FALSE);
    if (unlink(lp.c_str()) != 0) return Failed(ErrorFromErrno(errno), FALSE);
    return TRUE;
  } catch (...) {
    return Failed(ERROR_NOT_ENOUGH_MEMORY, FALSE);
  }
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
  if (!lpFileName) return Failed(ERROR_INVALID_PARAMETER, FALSE);
  return DeleteFileW(Widen(lpFileName).c_str());
}

BOOL WINAPI MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName) {
  return MoveFileExW(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
  try {
    return MoveFileImpl(lpExistingFileName, lpNewFileName, dwFlags);
  } catch (...) {
    return Failed(ERROR_NOT_ENOUGH_MEMORY, FALSE);
  }
}

BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
  try {
    return CopyFileImpl(lpExistingFileName, lpNewFileName, bFailIfExists);
  } catch (...) {
    return Failed(ERROR_NOT_ENOUGH_MEMORY, FALSE);
  }
}

BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES) {
  try {
    std::string lp;
    if (!MapOrFail(lpPathName, lp)) return FALSE;
    if (mkdir(lp.c_str(), 0777) != 0) {
      DWORD err = errno == EEXIST ? ERROR_ALREADY_EXISTS : errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno);
      return Failed(err, FALSE);
    }
    return TRUE;
  } catch (...) {
    return Failed(ERROR_NOT_ENOUGH_MEMORY, FALSE);
  }
}

BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES sa) {
  if (!lpPathName) return Failed(ERROR_INVALID_PARAMETER, FALSE);
  return CreateDirectoryW(Widen(lpPathName).c_str(), sa);
}

BOOL WINAPI RemoveDirectoryW(LPCWSTR lpPathName) {
  try {
    std::string lp;
    if (!MapOrFail(lpPathName, lp)) return FALSE;
    struct stat st;
    if (lstat(lp.c_str(), &st) != 0) return Failed(MissingFileError(lp), FALSE);
    if (!S_ISDIR(st.st_mode)) return Failed(ERROR_DIRECTORY, FALSE);
    if (rmdir(lp.c_str()) != 0) return Failed(ErrorFromErrno(errno == EEXIST ? ENOTEMPTY : errno), FALSE);
    return TRUE;
  } catch (...) {
    return Failed(ERROR_NOT_ENOUGH_MEMORY, FALSE);
  }
}

HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
  try {
    if (!lpFileName || !lpFindFileData) return Failed(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    std::u16string s(lpFileName);
    for (auto& c : s)
      if (c == u'/') c = u'\\';
    size_t slash = s.rfind(u'\\');
    std::u16string dir, pattern;
    if (slash == std::u16string::npos) {
      if (s.size() >= 2 && s[1] == u':') {
        dir = s.substr(0, 2);
        pattern = s.substr(2);
      } else {
        dir = u".";
        pattern = s;
      }
    } else {
      dir = s.substr(0, slash + 1);
      pattern = s.substr(slash + 1);
    }
    if (pattern.empty()) return Failed(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    for (char16_t c : pattern)
      if (c < 32 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|')
        return Failed(ERROR_INVALID_NAME, INVALID_HANDLE_VALUE);
    std::string lp;
    if (!MapOrFail(dir.c_str(), lp)) return INVALID_HANDLE_VALUE;
    struct stat st;
    if (stat(lp.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Failed(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
    std::u16string full = FullWindowsPath(dir);
    bool driveRoot = full.size() == 3;
    DIR* d = opendir(lp.c_str());
    if (!d) return Failed(ErrorFromErrno(errno), INVALID_HANDLE_VALUE);
    std::vector<std::pair<std::u16string, std::string>> names;
    // A module is kept as its lib*.so: a search for the module's own Windows
    // name finds that file under the name searched for.
    const bool plainName = pattern.find_first_of(u"*?") == std::u16string::npos;
    const std::string moduleFile = plainName ? ModuleFileName(pattern) : std::string();
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (driveRoot && (n == "." || n == "..")) continue;
      std::u16string wn = FromUtf8(n);
      if (wn.size() >= MAX_PATH) continue;
      if (PatternMatches(pattern, wn))
        names.emplace_back(wn, n);
      else if (!moduleFile.empty() && n == moduleFile)
        names.emplace_back(pattern, n);
    }
    closedir(d);
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
      return FoldCase(a.first) < FoldCase(b.first);
    });
    auto find = std::make_shared<FindObject>();
    for (const auto& [wn, n] : names) {
      std::string entry = lp + "/" + n;
      struct stat est;
      if (stat(entry.c_str(), &est) != 0) continue;  // dangling link
      WIN32_FIND_DATAW data;
      FillFindData(data, wn, entry, est);
      find->entries.push_back(data);
    }
    if (find->entries.empty()) return Failed(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    *lpFindFileData = find->entries[0];
    find->next = 1;
    SetLastError(ERROR_SUCCESS);
    return RegisterHandle(find);
  } catch (...) {
    return Failed(ERROR_NOT_ENOUGH_MEMORY, INVALID_HANDLE_VALUE);
  }
}

BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
  auto find = LookupHandleAs<FindObject>(hFindFile);
  if (!find) return Failed(ERROR_INVALID_HANDLE, FALSE);
  if (!lpFindFileData) return Failed(ERROR_INVALID_PARAMETER, FALSE);
  if (find->next >= find->entries.size()) return Failed(ERROR_NO_MORE_FILES, FALSE);
  *lpFindFileData = find->entries[find->next++];
  return TRUE;
}

BOOL WINAPI FindClose(HANDLE hFindFile) {
  if (!LookupHandleAs<FindObject>(hFindFile)) return Failed(ERROR_INVALID_HANDLE, FALSE);
  UnregisterHandle(hFindFile);
  return TRUE;
}

DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName) {
  try {
    std::string lp;
    if (!MapOrFail(lpFileName, lp)) return INVALID_FILE_ATTRIBUTES;
    struct stat st;
    if (stat(lp.c_str(), &st) != 0) return Failed(MissingFileError(lp), INVALID_FILE_ATTRIBUTES);
    return AttributesOf(lp, st);
  } catch (...) {
    return Failed(ERROR_NOT_ENOUGH_MEMORY, INVALID_FILE_ATTRIBUTES);
  }
}

DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
  if (!lpFileName) return Failed(ERROR_INVALID_PARAMETER, INVALID_FILE_ATTRIBUTES);
  return GetFileAttributesW(Widen(lpFileName).c_str());
}

BOOL WINAPI GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation) {
  if (fInfoLevelId != GetFileExInfoStandard || !lpFileInformation) return Failed(ERROR_INVALID_PARAMETER, FALSE);
  try {
    std::string lp;
    if (!MapOrFail(lpFileName, lp)) return FALSE;
    struct stat st;
    if (stat(lp.c_str(), &st) != 0) return Failed(MissingFileError(lp), FALSE);
    WIN32_FIND_DATAW fd;
    FillFindData(fd, std::u16string(), lp, st);
    auto* out = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(lpFileInformation);
    out->dwFileAttributes = fd.dwFileAttributes;
    out->ftCreationTime = fd.ftCreationTime;
    out->ftLastAccessTime = fd.ftLastAccessTime;
    out->ftLastWriteTime = fd.ftLastWriteTime;
    out->nFileSizeHigh = fd.nFileSizeHigh;
    out->nFileSizeLow = fd.nFileSizeLow;
    return TRUE;
  } catch (...) {
    return Failed(ERROR_NOT_ENOUGH_MEMORY, FALSE);
  }
}

BOOL WINAPI SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes) {
  try {
    std::string lp;
    if (!MapOrFail(lpFileName, lp)) return FALSE;
    struct stat st;
    if (stat(lp.c_str(), &st) != 0) return Failed(MissingFileError(lp), FALSE);
    ApplyAttributes(lp, dwFileAttributes & ~FILE_ATTRIBUTE_DIRECTORY);
    return TRUE;
  } catch (...) {
    return Failed(ERROR_NOT_ENOUGH_MEMORY, FALSE);
  }
}

// ---- paths and folders ----

namespace {
bool IsSystemAccount() {
  auto user = CurrentUser();
  return user.sid == u"S-1-5-18" || EqualsNoCase(user.name, u"SYSTEM");
}
std::u16string TempFolder() {
  std::u16string dir = IsSystemAccount() ? MachineTempDir() : UserTempDir();
  EnsureWindowsDirectory(dir);
  return dir + u"\\";
}
std::atomic<uint32_t> g_tempCounter{static_cast<uint32_t>(getpid() * 7919u + time(nullptr))};

UINT TempFileName(std::u16string_view path, std::u16string_view prefix, UINT unique, std::u16string& out) {
  std::string lp;
  DWORD err = ResolveWindowsPath(path, lp);
  struct stat st;
  if (err || stat(lp.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Failed(ERROR_DIRECTORY, 0u);
  std::u16string base(path);
  while (!base.empty() && (base.back() == u'\\' || base.back() == u'/')) base.pop_back();
  std::u16string pre(prefix.substr(0, std::min<size_t>(3, prefix.size())));
  auto name = [&](UINT n) {
    char hex[16];
    snprintf(hex, sizeof hex, "%X", n);
    return base + u"\\" + pre + FromUtf8(hex) + u".tmp";
  };
  if (unique) {
    out = name(unique & 0xFFFF);
    if (out.size() >= MAX_PATH) return Failed(ERROR_BUFFER_OVERFLOW, 0u);
    return unique;
  }
  for (int tries = 0; tries < 0x10000; ++tries) {
    UINT n = g_tempCounter.fetch_add(1) & 0xFFFF;
    if (n == 0) continue;
    out = name(n);
    if (out.size() >= MAX_PATH) return Failed(ERROR_BUFFER_OVERFLOW, 0u);
    HANDLE h = CreateFileW(out.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      SetLastError(ERROR_SUCCESS);
      return n;
    }
    DWORD e = GetLastError();
    if (e != ERROR_FILE_EXISTS && e != ERROR_ACCESS_DENIED && e != ERROR_SHARING_VIOLATION) return 0;
  }
  return Failed(ERROR_FILE_EXISTS, 0u);
}
}  // namespace

DWORD WINAPI GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
  try {
    return CopyOut(TempFolder(), lpBuffer, nBufferLength);
  } catch (...) {
    return Failed(ERROR_NOT_ENOUGH_MEMORY, 0u);
  }
}

DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
  try {
    return CopyOutA(ToAnsi(TempFolder()), lpBuffer, nBufferLength);
  } catch (...) {
    return Failed(ERROR_NOT_ENOUGH_MEMORY, 0u);
  }
}

UINT WINAPI GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName) {
  if (!lpPathName || !lpTempFileName) return Failed(ERROR_INVALID_PARAMETER, 0u);
  try {
    std::u16string out;
    UINT n = TempFileName(lpPathName, View(lpPrefixString), uUnique, out);
    if (n) CopyOut(out, lpTempFileName, MAX_PATH);
    return n;
  } catch (...) {
    return Failed(ERROR_NOT_ENOUGH_MEMORY, 0u);
  }
}

UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName) {
  if (!lpPathName || !lpTempFileName) return Failed(ERROR_INVALID_PARAMETER, 0u);
  try {
    std::u16string out;
    UINT n = TempFileName(Widen(lpPathName), Widen(lpPrefixString), uUnique, out);
    if (n) CopyOutA(ToAnsi(out), lpTempFileName, MAX_PATH);
    return n;
  } catch (...) {
    return Failed(ERROR_NOT_ENOUGH_MEMORY, 0u);
  }
}

DWORD WINAPI GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer, LPWSTR* lpFilePart) {
  if (!lpFileName) return Failed(ERROR_INVALID_PARAMETER, 0u);
  try {
    std::u16string full = FullWindowsPath(lpFileName);
    if (full.empty()) return Failed(ERROR_INVALID_NAME, 0u);
    DWORD n = CopyOut(full, lpBuffer, nBufferLength);
    if (n == full.size() && lpFilePart) {
      size_t slash = full.rfind(u'\\');
      *lpFilePart = slash == std::u16string::npos || slash + 1 == full.size() ? nullptr : lpBuffer + slash + 1;
    }
    return n;
  } catch (...) {
    return Failed(ERROR_NOT_ENOUGH_MEMORY, 0u);
  }
}

namespace {
DWORD ExistingPathName(LPCWSTR in, LPWSTR out, DWORD size) {
  if (!in) return Failed(ERROR_INVALID_PARAMETER, 0u);
  std::string lp;
  if (!MapOrFail(in, lp)) return 0;
  struct stat st;
  if (stat(lp.c_str(), &st) != 0) return Failed(MissingFileError(lp), 0u);
  return CopyOut(in, out, size);
}
}  // namespace

DWORD WINAPI GetLongPathNameW(LPCWSTR lpszShortPath, LPWSTR lpszLongPath, DWORD cchBuffer) {
  try {
    return ExistingPathName(lpszShortPath, lpszLongPath, cchBuffer);
  } catch (...) {
    return Failed(ERROR_NOT_ENOUGH_MEMORY, 0u);
  }
}

// There are no 8.3 names here: the short name of a path is its long name.
DWORD WINAPI GetShortPathNameW(LPCWSTR lpszLongPath, LPWSTR lpszShortPath, DWORD cchBuffer) {
  try {
    return ExistingPathName(lpszLongPath, lpszShortPath, cchBuffer);
  } catch (...) {
    return Failed(ERROR_NOT_ENOUGH_MEMORY, 0u);
  }
}

DWORD WINAPI GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer) {
  return CopyOut(CurrentDirectory(), lpBuffer, nBufferLength);
}

DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) {
  return CopyOutA(ToAnsi(CurrentDirectory()), lpBuffer, nBufferLength);
}

BOOL WINAPI SetCurrentDirectoryW(LPCWSTR lpPathName) {
  if (!lpPathName) return Failed(ERROR_INVALID_PARAMETER, FALSE);
  try {
    DWORD err = SetCurrentDirectoryPath(lpPathName);
    return err ? Failed(err, FALSE) : TRUE;
  } catch (...) {
    return Failed(ERROR_NOT_ENOUGH_MEMORY, FALSE);
  }
}

BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName) {
  if (!lpPathName) return Failed(ERROR_INVALID_PARAMETER, FALSE);
  return SetCurrentDirectoryW(Widen(lpPathName).c_str());
}

BOOL WINAPI PathFileExistsW(LPCWSTR pszPath) {
  if (!pszPath) return FALSE;
  try {
    std::string lp;
    if (!MapOrFail(pszPath, lp)) return FALSE;
    struct stat st;
    if (stat(lp.c_str(), &st) != 0) return Failed(MissingFileError(lp), FALSE);
    return TRUE;
  } catch (...) {
    return FALSE;
  }
}

BOOL WINAPI PathIsUNCServerW(LPCWSTR pszPath) {
  if (!pszPath) return FALSE;
  std::u16string_view s(pszPath);
  if (s.size() < 2 || !((s[0] == u'\\' || s[0] == u'/') && (s[1] == u'\\' || s[1] == u'/'))) return FALSE;
  return s.substr(2).find_first_of(u"\\/") == std::u16string_view::npos;
}

HRESULT WINAPI SHGetFolderPathW(HWND, int csidl, HANDLE, DWORD, LPWSTR pszPath) {
  if (!pszPath) return E_INVALIDARG;
  try {
    std::u16string dir;
    switch (csidl & 0xFF) {
      case CSIDL_COMMON_DOCUMENTS: dir = CommonDocumentsDir(); break;
      case CSIDL_APPDATA: dir = UserAppDataDir(); break;
      case CSIDL_LOCAL_APPDATA: dir = UserLocalAppDataDir(); break;
      case CSIDL_COMMON_APPDATA: dir = ProgramDataDir(); break;
      case CSIDL_WINDOWS: dir = WindowsDir(); break;
      case CSIDL_SYSTEM: dir = SystemDir(); break;
      case CSIDL_PROGRAM_FILES: dir = ProgramFilesDir(); break;
      case CSIDL_PERSONAL: dir = UserDocumentsDir(); break;
      case CSIDL_PROFILE: dir = UserProfileDir(); break;
      case CSIDL_DESKTOP: dir = UserProfileDir() + u"\\Desktop"; break;
      default: pszPath[0] = 0; return E_INVALIDARG;
    }
    if (dir.size() >= MAX_PATH) return E_INVALIDARG;
    CopyOut(dir, pszPath, MAX_PATH);
    std::string lp;
    if (ResolveWindowsPath(dir, lp) != ERROR_SUCCESS) return E_FAIL;
    struct stat st;
    if (stat(lp.c_str(), &st) == 0) return S_OK;
    if (csidl & CSIDL_FLAG_CREATE) return EnsureWindowsDirectory(dir) == ERROR_SUCCESS ? S_OK : E_FAIL;
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

int WINAPI SHCreateDirectoryExW(HWND, LPCWSTR pszPath, const SECURITY_ATTRIBUTES*) {
  auto result = [](DWORD err) {
    SetLastError(err);
    return static_cast<int>(err);
  };
  if (!pszPath) return result(ERROR_BAD_PATHNAME);
  try {
    std::u16string_view s(pszPath);
    bool absolute = (s.size() >= 3 && s[1] == u':' && (s[2] == u'\\' || s[2] == u'/')) ||
                    (s.size() >= 2 && (s[0] == u'\\' || s[0] == u'/') && (s[1] == u'\\' || s[1] == u'/'));
    if (!absolute) return result(ERROR_BAD_PATHNAME);
    std::string lp;
    DWORD err = ResolveWindowsPath(s, lp);
    if (err) return result(err);
    struct stat st;
    if (stat(lp.c_str(), &st) == 0) return result(S_ISDIR(st.st_mode) ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS);
    std::string root = SystemRoot();
    size_t start = root.size() + 1;
    while (start <= lp.size()) {
      size_t next = lp.find('/', start);
      if (next == std::string::npos) next = lp.size();
      std::string part = lp.substr(0, next);
      if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
        return result(errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
      start = next + 1;
    }
    if (stat(lp.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return result(ERROR_PATH_NOT_FOUND);
    return result(ERROR_SUCCESS);
  } catch (...) {
    return result(ERROR_NOT_ENOUGH_MEMORY);
  }
}
