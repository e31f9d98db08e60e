// INI files: read and written in the encoding they have (UTF-16LE with a
// byte-order mark, UTF-8 with a mark, else the ANSI code page); new files are
// ANSI. Sections and keys are case-insensitive; comments and unknown lines
// are kept. Every write replaces the file in one step.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "files_internal.h"

using namespace platform;
using namespace platform::files;

namespace {

enum class Encoding { Ansi, Utf16, Utf8 };

struct IniFile {
  Encoding encoding = Encoding::Ansi;
  std::vector<std::u16string> lines;
  bool exists = false;
};

std::mutex& IniMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

// Writers in other processes: a lock on the file's folder is held around
// each read and each read-modify-write, so no update is lost.
class FolderLock {
 public:
  FolderLock(const std::string& file, bool exclusive) {
    size_t slash = file.rfind('/');
    fd_ = open(slash == std::string::npos ? "." : file.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ >= 0)
      while (flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
      }
  }
  ~FolderLock() {
    if (fd_ >= 0) close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

std::u16string Trim(std::u16string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == u' ' || s[b] == u'\t')) ++b;
  while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t' || s[e - 1] == u'\r')) --e;
  return std::u16string(s.substr(b, e - b));
}

// A bare file name is a file of the Windows directory.
DWORD IniPath(const WCHAR* fileName, std::string& lp) {
  std::u16string name = fileName ? std::u16string(fileName) : std::u16string(u"win.ini");
  if (name.find_first_of(u"\\/") == std::u16string::npos && !(name.size() >= 2 && name[1] == u':'))
    name = WindowsDir() + u"\\" + name;
  return ResolveWindowsPath(name, lp);
}

IniFile Load(const std::string& lp) {
  IniFile ini;
  FILE* f = fopen(lp.c_str(), "rb");
  if (!f) return ini;
  ini.exists = true;
  std::string bytes;
  char buf[8192];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  fclose(f);
  std::u16string text;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    ini.encoding = Encoding::Utf16;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                    (static_cast<unsigned char>(bytes[i + 1]) << 8));
  } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    ini.encoding = Encoding::Utf8;
    text = FromUtf8(std::string_view(bytes).substr(3));
  } else {
    text = FromAnsi(bytes);
  }
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    ini.lines.push_back(std::move(line));
    start = end + 1;
  }
  return ini;
}

DWORD Save(const std::string& lp, const IniFile& ini) {
  std::u16string text;
  for (const auto& line : ini.lines) text += line + u"\r\n";
  std::string bytes;
  if (ini.encoding == Encoding::Utf16) {
    bytes = "\xFF\xFE";
    for (char16_t c : text) {
      bytes += static_cast<char>(c & 0xFF);
      bytes += static_cast<char>(c >> 8);
    }
  } else if (ini.encoding == Encoding::Utf8) {
    bytes = "\xEF\xBB\xBF" + ToUtf8(text);
  } else {
    bytes = ToAnsi(text);
  }
  struct stat existing;
  if (stat(lp.c_str(), &existing) == 0 && (S_ISDIR(existing.st_mode) || !(existing.st_mode & S_IWUSR)))
    return ERROR_ACCESS_DENIED;  // a read-only file stays as it is
  std::string tmp = lp + ".~ini" + std::to_string(getpid());
  FILE* f = fopen(tmp.c_str(), "wb");
  if (!f) return errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno);
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = fflush(f) == 0 && ok;
  ok = fsync(fileno(f)) == 0 && ok;
  ok = fclose(f) == 0 && ok;
  struct stat st;
  if (ok && stat(lp.c_str(), &st) == 0) chmod(tmp.c_str(), st.st_mode & 07777);
  if (!ok || rename(tmp.c_str(), lp.c_str()) != 0) {
    DWORD err = ok ? ErrorFromErrno(errno) : ERROR_WRITE_FAULT;
    unlink(tmp.c_str());
    return err;
  }
  return ERROR_SUCCESS;
}

bool SectionName(const std::u16string& line, std::u16string* name) {
  std::u16string t = Trim(line);
  if (t.empty() || t[0] != u'[') return false;
  size_t close = t.find(u']');
  if (name) *name = Trim(std::u16string_view(t).substr(1, close == std::u16string::npos ? t.size() - 1 : close - 1));
  return true;
}

// A key line: not blank, not a comment, not a section header.
bool KeyLine(const std::u16string& line, std::u16string* key, std::u16string* value) {
  std::u16string t = Trim(line);
  if (t.empty() || t[0] == u';' || t[0] == u'[') return false;
  size_t eq = t.find(u'=');
  if (key) *key = Trim(std::u16string_view(t).substr(0, eq));
  if (value) *value = eq == std::u16string::npos ? std::u16string() : Trim(std::u16string_view(t).substr(eq + 1));
  return true;
}

// [first, end) of the first section of that name (first = header line).
bool FindSection(const IniFile& ini, std::u16string_view section, size_t& first, size_t& end) {
  for (size_t i = 0; i < ini.lines.size(); ++i) {
    std::u16string name;
    if (SectionName(ini.lines[i], &name) && EqualsNoCase(name, section)) {
      first = i;
      end = i + 1;
      while (end < ini.lines.size() && !SectionName(ini.lines[end], nullptr)) ++end;
      return true;
    }
  }
  return false;
}

std::u16string Unquote(const std::u16string& v) {
  if (v.size() >= 2 && (v[0] == u'"' || v[0] == u'\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
  return v;
}

// What a read asks for: a list (NUL-separated names) or a single value.
struct ReadResult {
  bool list = false;
  std::vector<std::u16string> items;
  std::u16string value;
  bool found = false;
};

ReadResult ReadProfile(const WCHAR* app, const WCHAR* key, const WCHAR* def, const WCHAR* file, DWORD& err) {
  ReadResult r;
  std::string lp;
  err = IniPath(file, lp);
  IniFile ini;
  if (!err) {
    std::lock_guard<std::mutex> lock(IniMutex());
    FolderLock folder(lp, false);
    ini = Load(lp);
    if (!ini.exists) err = ERROR_FILE_NOT_FOUND;
  }
  if (!app) {
    r.list = true;
    for (const auto& line : ini.lines) {
      std::u16string name;
      if (SectionName(line, &name)) r.items.push_back(name);
    }
    return r;
  }
  size_t first = 0, end = 0;
  bool haveSection = FindSection(ini, app, first, end);
  if (!key) {
    r.list = true;
    if (haveSection)
      for (size_t i = first + 1; i < end; ++i) {
        std::u16string k;
        if (KeyLine(ini.lines[i], &k, nullptr)) r.items.push_back(k);
      }
    return r;
  }
  if (haveSection)
    for (size_t i = first + 1; i < end; ++i) {
      std::u16string k, v;
      if (KeyLine(ini.lines[i], &k, &v) && EqualsNoCase(k, key)) {
        r.value = Unquote(v);
        r.found = true;
        return r;
      }
    }
  if (!err) err = ERROR_FILE_NOT_FOUND;
  std::u16string d = def ? std::u16string(def) : std::u16string();
  while (!d.empty() && d.back() == u' ') d.pop_back();
  r.value = d;
  return r;
}

// Buffer rules: a value is cut to size - 1 characters; a list ends with two
// NULs, and when it does not fit, it is cut and the count is size - 2.
template <class Ch>
DWORD PutValue(const std::basic_string<Ch>& v, Ch* buf, DWORD size) {
  if (!buf || size == 0) return 0;
  size_t n = v.size() < size ? v.size() : size - 1;
  std::memcpy(buf, v.data(), n * sizeof(Ch));
  buf[n] = 0;
  return static_cast<DWORD>(n);
}

template <class Ch>
DWORD PutList(const std::vector<std::basic_string<Ch>>& items, Ch* buf, DWORD size) {
  if (!buf || size == 0) return 0;
  std::basic_string<Ch> all;
  for (const auto& item : items) {
    all += item;
    all += Ch(0);
  }
  if (all.size() + 1 <= size) {
    std::memcpy(buf, all.data(), all.size() * sizeof(Ch));
    buf[all.size()] = 0;
    if (all.empty() && size > 1) buf[1] = 0;
    return static_cast<DWORD>(all.size());
  }
  if (size < 2) {
    buf[0] = 0;
    return 0;
  }
  std::memcpy(buf, all.data(), (size - 2) * sizeof(Ch));
  buf[size - 2] = 0;
  buf[size - 1] = 0;
  return size - 2;
}

BOOL Fail(DWORD err) {
  SetLastError(err);
  return FALSE;
}

BOOL WriteProfile(const WCHAR* app, const WCHAR* key, const WCHAR* value, const WCHAR* file) {
  if (!app && !key && !value) {
    // The flush call: nothing is cached, and Windows answers FALSE here.
    SetLastError(ERROR_SUCCESS);
    return FALSE;
  }
  if (!app) return Fail(ERROR_INVALID_PARAMETER);
  std::string lp;
  DWORD err = IniPath(file, lp);
  if (err) return Fail(err);
  std::lock_guard<std::mutex> lock(IniMutex());
  FolderLock folder(lp, true);
  IniFile ini = Load(lp);
  size_t first = 0, end = 0;
  bool haveSection = FindSection(ini, app, first, end);
  if (!key) {
    if (!haveSection) return TRUE;
    while (haveSection) {
      ini.lines.erase(ini.lines.begin() + first, ini.lines.begin() + end);
      haveSection = FindSection(ini, app, first, end);
    }
  } else {
    size_t keyLine = SIZE_MAX;
    std::u16string existingKey;
    if (haveSection)
      for (size_t i = first + 1; i < end; ++i) {
        std::u16string k;
        if (KeyLine(ini.lines[i], &k, nullptr) && EqualsNoCase(k, key)) {
          keyLine = i;
          existingKey = k;
          break;
        }
      }
    if (!value) {
      if (keyLine == SIZE_MAX) return TRUE;
      ini.lines.erase(ini.lines.begin() + keyLine);
    } else if (keyLine != SIZE_MAX) {
      ini.lines[keyLine] = existingKey + u"=" + value;
    } else if (haveSection) {
      size_t at = end;
      while (at > first + 1 && Trim(ini.lines[at - 1]).empty()) --at;
      ini.lines.insert(ini.lines.begin() + at, std::u16string(key) + u"=" + value);
    } else {
      if (!ini.lines.empty() && !Trim(ini.lines.back()).empty()) ini.lines.push_back(u"");
      ini.lines.push_back(u"[" + std::u16string(app) + u"]");
      ini.lines.push_back(std::u16string(key) + u"=" + value);
    }
  }
  err = Save(lp, ini);
  if (err) return Fail(err);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

std::u16string Widen(LPCSTR s) { return FromAnsi(s); }

}  // namespace

DWORD WINAPI GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                      LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
  try {
    DWORD err = 0;
    ReadResult r = ReadProfile(lpAppName, lpKeyName, lpDefault, lpFileName, err);
    SetLastError(r.list || r.found ? ERROR_SUCCESS : err);
    return r.list ? PutList(r.items, lpReturnedString, nSize) : PutValue(r.value, lpReturnedString, nSize);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                                      DWORD nSize, LPCSTR lpFileName) {
  try {
    std::u16string app = lpAppName ? Widen(lpAppName) : u"", key = lpKeyName ? Widen(lpKeyName) : u"";
    std::u16string def = lpDefault ? Widen(lpDefault) : u"", file = lpFileName ? Widen(lpFileName) : u"";
    DWORD err = 0;
    ReadResult r = ReadProfile(lpAppName ? app.c_str() : nullptr, lpKeyName ? key.c_str() : nullptr,
                               lpDefault ? def.c_str() : nullptr, lpFileName ? file.c_str() : nullptr, err);
    SetLastError(r.list || r.found ? ERROR_SUCCESS : err);
    if (!r.list) return PutValue(ToAnsi(r.value), lpReturnedString, nSize);
    std::vector<std::string> items;
    for (const auto& i : r.items) items.push_back(ToAnsi(i));
    return PutList(items, lpReturnedString, nSize);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

UINT WINAPI GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName) {
  try {
    if (!lpAppName || !lpKeyName) return static_cast<UINT>(nDefault);
    DWORD err = 0;
    ReadResult r = ReadProfile(lpAppName, lpKeyName, nullptr, lpFileName, err);
    if (!r.found) return static_cast<UINT>(nDefault);
    // The leading number of the value, as the C run-time reads it; a value
    // that does not start with one reads as 0.
    const std::u16string& v = r.value;
    size_t i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == u'-' || v[i] == u'+')) negative = v[i++] == u'-';
    int base = 10;
    if (i + 1 < v.size() && v[i] == u'0' && (v[i + 1] == u'x' || v[i + 1] == u'X')) {
      base = 16;
      i += 2;
    }
    uint64_t n = 0;
    for (; i < v.size(); ++i) {
      int d;
      char16_t c = v[i];
      if (c >= u'0' && c <= u'9')
        d = c - u'0';
      else if (base == 16 && c >= u'a' && c <= u'f')
        d = c - u'a' + 10;
      else if (base == 16 && c >= u'A' && c <= u'F')
        d = c - u'A' + 10;
      else
        break;
      n = (n * base + d) & 0xFFFFFFFFull;
    }
    UINT result = static_cast<UINT>(n);
    return negative ? static_cast<UINT>(0u - result) : result;
  } catch (...) {
    return static_cast<UINT>(nDefault);
  }
}

DWORD WINAPI GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
  try {
    if (!lpAppName) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    std::string lp;
    DWORD err = IniPath(lpFileName, lp);
    std::vector<std::u16string> items;
    if (!err) {
      IniFile ini;
      {
        std::lock_guard<std::mutex> lock(IniMutex());
        FolderLock folder(lp, false);
        ini = Load(lp);
      }
      size_t first, end;
      if (FindSection(ini, lpAppName, first, end))
        for (size_t i = first + 1; i < end; ++i) {
          std::u16string k, v;
          if (!KeyLine(ini.lines[i], &k, &v)) continue;
          items.push_back(ini.lines[i].find(u'=') == std::u16string::npos ? k : k + u"=" + v);
        }
      if (!ini.exists) err = ERROR_FILE_NOT_FOUND;
    }
    SetLastError(err);
    return PutList(items, lpReturnedString, nSize);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

DWORD WINAPI GetPrivateProfileSectionNamesW(LPWSTR lpszReturnBuffer, DWORD nSize, LPCWSTR lpFileName) {
  return GetPrivateProfileStringW(nullptr, nullptr, nullptr, lpszReturnBuffer, nSize, lpFileName);
}

BOOL WINAPI WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName) {
  try {
    return WriteProfile(lpAppName, lpKeyName, lpString, lpFileName);
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) {
  try {
    std::u16string app = lpAppName ? Widen(lpAppName) : u"", key = lpKeyName ? Widen(lpKeyName) : u"";
    std::u16string value = lpString ? Widen(lpString) : u"", file = lpFileName ? Widen(lpFileName) : u"";
    return WriteProfile(lpAppName ? app.c_str() : nullptr, lpKeyName ? key.c_str() : nullptr,
                        lpString ? value.c_str() : nullptr, lpFileName ? file.c_str() : nullptr);
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

BOOL WINAPI WritePrivateProfileSectionW(LPCWSTR lpAppName, LPCWSTR lpString, LPCWSTR lpFileName) {
  try {
    if (!lpAppName) return Fail(ERROR_INVALID_PARAMETER);
    if (!lpString) return WriteProfile(lpAppName, nullptr, nullptr, lpFileName);
    std::vector<std::u16string> body;
    for (const WCHAR* p = lpString; *p; p += std::char_traits<char16_t>::length(p) + 1) body.emplace_back(p);
    std::string lp;
    DWORD err = IniPath(lpFileName, lp);
    if (err) return Fail(err);
    std::lock_guard<std::mutex> lock(IniMutex());
    FolderLock folder(lp, true);
    IniFile ini = Load(lp);
    size_t first, end;
    if (FindSection(ini, lpAppName, first, end)) {
      // Trailing blank lines stay as the separator before the next section.
      size_t bodyEnd = end;
      while (bodyEnd > first + 1 && Trim(ini.lines[bodyEnd - 1]).empty()) --bodyEnd;
      ini.lines.erase(ini.lines.begin() + first + 1, ini.lines.begin() + bodyEnd);
      ini.lines.insert(ini.lines.begin() + first + 1, body.begin(), body.end());
    } else {
      if (!ini.lines.empty() && !Trim(ini.lines.back()).empty()) ini.lines.push_back(u"");
      ini.lines.push_back(u"[" + std::u16string(lpAppName) + u"]");
      ini.lines.insert(ini.lines.end(), body.begin(), body.end());
    }
    err = Save(lp, ini);
    if (err) return Fail(err);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}
