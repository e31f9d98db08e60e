// The C run-time's wide-path file calls on mapped Windows paths.
#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cstring>

#include "files_internal.h"

using namespace platform;
using namespace platform::files;

namespace {

int ErrnoOf(DWORD err) {
  switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH: return ENOENT;
    case ERROR_INVALID_NAME: return EINVAL;
    default: return EACCES;
  }
}

enum class Ccs { None, Utf16, Utf8 };

// Splits "wt+,ccs=UNICODE" into the stdio mode and the encoding.
bool ParseMode(std::u16string_view mode, std::string& stdioMode, Ccs& ccs) {
  ccs = Ccs::None;
  size_t comma = mode.find(u',');
  std::u16string_view base = mode.substr(0, comma);
  bool haveKind = false;
  for (char16_t c : base) {
    switch (c) {
      case u'r':
      case u'w':
      case u'a':
        if (haveKind) return false;
        haveKind = true;
        stdioMode.insert(stdioMode.begin(), static_cast<char>(c));
        break;
      case u'+':
      case u'x': stdioMode += static_cast<char>(c); break;
      case u't':
      case u'b':
      case u'c':
      case u'n':
      case u'N':
      case u'S':
      case u'R':
      case u'T':
      case u'D': break;  // text/binary and caching hints: one meaning here
      case u' ': break;
      default: return false;
    }
  }
  if (!haveKind) return false;
  stdioMode += 'e';  // close on exec
  if (comma != std::u16string_view::npos) {
    std::u16string opt = FoldCase(mode.substr(comma + 1));
    std::u16string cleaned;
    for (char16_t c : opt)
      if (c != u' ') cleaned += c;
    if (cleaned == u"ccs=unicode" || cleaned == u"ccs=utf-16le")
      ccs = Ccs::Utf16;
    else if (cleaned == u"ccs=utf-8")
      ccs = Ccs::Utf8;
    else
      return false;
  }
  return true;
}

}  // namespace

FILE* _wfopen(const WCHAR* filename, const WCHAR* mode) {
  FILE* f = nullptr;
  errno_t e = _wfopen_s(&f, filename, mode);
  if (e) errno = e;
  return f;
}

errno_t _wfopen_s(FILE** pFile, const WCHAR* filename, const WCHAR* mode) {
  if (!pFile) return EINVAL;
  *pFile = nullptr;
  if (!filename || !mode) return EINVAL;
  try {
    std::string stdioMode;
    Ccs ccs;
    if (!ParseMode(mode, stdioMode, ccs)) return EINVAL;
    std::string lp;
    DWORD err = ResolveWindowsPath(filename, lp);
    if (err) return ErrnoOf(err);
    struct stat st;
    if (stat(lp.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return EACCES;
    FILE* f = fopen(lp.c_str(), stdioMode.c_str());
    if (!f) return errno;
    char kind = stdioMode[0];
    const char* bom = ccs == Ccs::Utf16 ? "\xFF\xFE" : ccs == Ccs::Utf8 ? "\xEF\xBB\xBF" : nullptr;
    size_t bomSize = ccs == Ccs::Utf16 ? 2 : 3;
    if (bom) {
      bool empty = fseek(f, 0, SEEK_END) == 0 && ftell(f) == 0;
      if (kind == 'w' || (kind == 'a' && empty)) {
        fwrite(bom, 1, bomSize, f);
        fflush(f);
      } else if (kind == 'r') {
        // Skip the mark when the file has one.
        rewind(f);
        char head[3] = {};
        size_t n = fread(head, 1, bomSize, f);
        if (!(n == bomSize && std::memcmp(head, bom, bomSize) == 0)) rewind(f);
      }
    }
    *pFile = f;
    return 0;
  } catch (...) {
    return ENOMEM;
  }
}

int _wremove(const WCHAR* path) {
  if (DeleteFileW(path)) return 0;
  errno = ErrnoOf(GetLastError());
  return -1;
}

int _waccess(const WCHAR* path, int mode) {
  if (!path || (mode & ~6)) {
    errno = EINVAL;
    return -1;
  }
  try {
    std::string lp;
    DWORD err = ResolveWindowsPath(path, lp);
    if (err) {
      errno = ErrnoOf(err);
      return -1;
    }
    struct stat st;
    if (stat(lp.c_str(), &st) != 0) {
      errno = ENOENT;
      return -1;
    }
    if ((mode & 2) && !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR)) {
      errno = EACCES;
      return -1;
    }
    return 0;
  } catch (...) {
    errno = ENOMEM;
    return -1;
  }
}
