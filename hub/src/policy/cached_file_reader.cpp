// Download helpers and the per-session cache of managed printer lists.
#include "hub/registry_values.h"
#include "hub/cached_file_reader.h"

#include <cstring>
#include <thread>
#include <vector>

#include "hub/hub_utilities.h"
#include "hub/sax_parser.h"
#include "hub/volatile_store.h"
#include "win32/files.h"
#include "win32/net.h"
#include "win32/shell.h"
#include "win32/system.h"
#include "win32/threads.h"
#include "win32/user.h"

namespace QPrint {
namespace {

constexpr DWORD kReadChunk = 31999;
constexpr DWORD kTextChunk = 32767;

bool Contains(const std::u16string& text, const char16_t* part) { return text.find(part) != std::u16string::npos; }

bool IsUrl(const std::u16string& text) { return Contains(text, u"http://") || Contains(text, u"https://"); }

struct InternetHandle {
  HINTERNET h = nullptr;
  ~InternetHandle() {
    if (h) InternetCloseHandle(h);
  }
};

struct FileHandle {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~FileHandle() { Close(); }
  void Close() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    h = INVALID_HANDLE_VALUE;
  }
};

bool QueryString(HKEY key, const std::u16string& name, std::u16string& out) {
  return ReadRegistryString(key, name, out);
}

bool QueryDword(HKEY key, const std::u16string& name, DWORD& out) { return ReadRegistryDword(key, name, out); }

bool SetString(HKEY key, const std::u16string& name, const std::u16string& text) {
  return RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        DWORD((text.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS;
}

bool SetDword(HKEY key, const std::u16string& name, DWORD value) {
  return RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
         ERROR_SUCCESS;
}

}  // namespace

bool IsWebUrl(const std::u16string& text) {
  auto startsWith = [&](const char16_t* scheme) {
    size_t n = std::char_traits<char16_t>::length(scheme);
    if (text.size() <= n) return false;
    for (size_t i = 0; i < n; ++i) {
      char16_t c = text[i];
      if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
      if (c != scheme[i]) return false;
    }
    char16_t first = text[n];
    return first != u'/' && first != u'\\';
  };
  return startsWith(u"http://") || startsWith(u"https://");
}

bool DownloadToFile(const std::u16string& url, const std::u16string& filePath, DWORD* status, DWORD timeoutMs) {
  FileHandle file;
  file.h = CreateFileW(filePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file.h == INVALID_HANDLE_VALUE) return false;
  bool ok = false;
  {
    InternetHandle session;
    session.h = InternetOpenW(kDownloadAgent, INTERNET_OPEN_TYPE_PRECONFIG_WITH_NO_AUTOPROXY, nullptr, nullptr, 0);
    if (session.h) {
      DWORD timeout = timeoutMs;
      InternetSetOptionW(session.h, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof timeout);
      InternetSetOptionW(session.h, INTERNET_OPTION_CONTROL_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
      InternetSetOptionW(session.h, INTERNET_OPTION_CONTROL_SEND_TIMEOUT, &timeout, sizeof timeout);
      // No policy or printer list comes near this; a larger answer is not
      // taken in (the reader below refuses it too).
      platform::SetHttpAnswerLimit(session.h, kMaxDownloadBytes);
      // The time-outs above bound each wait; the whole download gets the
      // same time, so a server that trickles its answer cannot hold the
      // caller longer.
      platform::SetHttpTimeLimit(session.h, timeoutMs);
      // A redirect may go from http to https but never back.
      DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS;
      // Secure transport with the certificate checked in full (no IGNORE
      // flags).
      if (Contains(url, u"https://"))
        flags |= INTERNET_FLAG_SECURE | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE |
                 INTERNET_FLAG_KEEP_CONNECTION;
      InternetHandle request;
      request.h = InternetOpenUrlW(session.h, url.c_str(), nullptr, 0, flags, 0);
      if (request.h) {
        DWORD code = 500, size = sizeof code;
        if (!HttpQueryInfoW(request.h, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &code, &size, nullptr))
          code = 500;
        if (status) *status = code;
        if (code >= 200 && code <= 299) {
          std::vector<char> buffer(32000);
          ok = true;
          uint64_t total = 0;
          for (;;) {
            DWORD got = 0;
            if (!InternetReadFile(request.h, buffer.data(), kReadChunk, &got)) {
              ok = false;
              break;
            }
            if (got == 0) break;
            total += got;
            if (total > kMaxDownloadBytes) {
              OutputDebugStringW((u"Download refused: larger than the bound: " + url).c_str());
              ok = false;
              break;
            }
            DWORD written = 0;
            if (!WriteFile(file.h, buffer.data(), got, &written, nullptr) || written != got) {
              ok = false;
              break;
            }
          }
        }
      }
    }
  }
  file.Close();
  // Nothing half-written stays behind under the caller's name.
  if (!ok) DeleteFileW(filePath.c_str());
  return ok;
}

bool ReadFileText(const std::u16string& path, std::string& out) {
  if (Contains(path, u"%s")) return false;
  FileHandle file;
  file.h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file.h == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  DWORD size = GetFileSize(file.h, &high);
  if (size == INVALID_FILE_SIZE) return false;
  if (high != 0 || size > kMaxDownloadBytes) {
    OutputDebugStringW((u"List file refused: larger than the bound of 16 MiB: " + path).c_str());
    SetLastError(ERROR_FILE_TOO_LARGE);
    return false;
  }
  std::string block(size, '\0');
  DWORD got = 0;
  if (size && !ReadFile(file.h, block.data(), size, &got, nullptr)) return false;
  block.resize(got);
  // The readers take the text as a C string: it ends at its first NUL.
  size_t nul = block.find('\0');
  if (nul != std::string::npos) block.resize(nul);
  out = std::move(block);
  return true;
}

bool DownloadToString(std::string& out, const std::u16string& url, DWORD* status, DWORD timeoutMs) {
  std::u16string temp;
  MakeTempFileName(temp);
  if (temp.empty()) return false;
  bool ok = DownloadToFile(url, temp, status, timeoutMs);
  if (ok) {
    FileHandle file;
    file.h = CreateFileW(temp.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    ok = file.h != INVALID_HANDLE_VALUE;
    std::vector<char> chunk(kTextChunk);
    // The whole text ends at its first NUL: what follows a NUL is never
    // joined to what came before it.
    bool ended = false;
    while (ok && !ended) {
      DWORD got = 0;
      if (!ReadFile(file.h, chunk.data(), kTextChunk, &got, nullptr)) {
        ok = false;
        break;
      }
      if (got == 0) break;
      const char* nul = static_cast<const char*>(std::memchr(chunk.data(), 0, got));
      if (nul) {
        got = DWORD(nul - chunk.data());
        ended = true;
      }
      out.append(chunk.data(), got);
    }
  }
  DeleteFileW(temp.c_str());
  return ok;
}

bool ShellOpenAsync(const std::u16string& text) {
  if (!IsWebUrl(text)) {
    OutputDebugStringA("ShellOpenAsync: only http and https addresses are opened");
    return false;
  }
  try {
    std::thread([copy = text] {
      SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
      HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_APPSTARTING));
      ShellExecuteW(nullptr, u"open", copy.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
      SetCursor(previous);
    }).detach();
  } catch (...) {
    return false;
  }
  return true;
}

// ---- CachedFileReader ----

CachedFileReader::~CachedFileReader() { CloseKey(); }

void CachedFileReader::CloseKey() {
  if (key_) RegCloseKey(key_);
  key_ = nullptr;
}

void CachedFileReader::OpenCacheKey() {
  CloseKey();
  HKEY settings = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kJXPrintSettingsKey, 0, KEY_READ | KEY_CREATE_SUB_KEY, &settings) != ERROR_SUCCESS) {
    // A user without settings yet: the settings key itself stays (only the
    // cache below it is volatile).
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kJXPrintSettingsKey, 0, nullptr, 0, KEY_READ | KEY_CREATE_SUB_KEY, nullptr, &settings,
                        nullptr) != ERROR_SUCCESS)
      return;
  }
  HKEY key = nullptr;
  if (RegCreateKeyExW(settings, u"MPLCache", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) == ERROR_SUCCESS)
    key_ = key;
  RegCloseKey(settings);
}

bool CachedFileReader::Read(const std::u16string& source, std::string& out, DWORD* status, DWORD timeoutMs) {
  if (GetCachedCopy(source, out)) return true;
  std::string text;
  if (IsUrl(source)) {
    if (!DownloadToString(text, source, status, timeoutMs) || text.empty()) return false;
  } else if (!ReadFileText(source, text)) {
    return false;
  }
  if (!IsUtf8Declared(text.c_str())) text = ConvertAnsiXmlToUtf8(text.c_str());
  out = text;
  StoreCachedCopy(source, text);
  return true;
}

void CachedFileReader::SetRefreshTime(const std::u16string& source, DWORD value) {
  if (key_) SetDword(key_, source + u"-refreshTime", value);
}

void CachedFileReader::RemoveCachedCopy(const std::u16string& source) {
  if (!key_) return;
  std::u16string path;
  if (!QueryString(key_, source, path)) return;
  DeleteFileW(path.c_str());
  RegDeleteValueW(key_, source.c_str());
  RegDeleteValueW(key_, path.c_str());
}

void CachedFileReader::ClearCache() {
  CloseKey();
  RegDeleteTreeW(HKEY_CURRENT_USER, kMplCacheKey);
  RegDeleteKeyW(HKEY_CURRENT_USER, kMplCacheKey);
  OpenCacheKey();
}

bool CachedFileReader::GetCachedCopy(const std::u16string& source, std::string& out) {
  if (!key_) return false;
  std::u16string path;
  DWORD stored = 0;
  if (!QueryString(key_, source, path) || !QueryDword(key_, path, stored)) return false;
  DWORD refresh = 1;
  QueryDword(key_, source + u"-refreshTime", refresh);
  DWORD interval = RefreshIntervalMs(refresh);
  DWORD now = GetTickCount();
  // A tick count that wrapped (or restarted) is never taken as fresh.
  if (!(stored < now && now - stored < interval)) return false;
  return ReadFileText(path, out);
}

bool CachedFileReader::StoreCachedCopy(const std::u16string& source, const std::string& text) {
  std::u16string path;
  MakeTempFileName(path);
  if (path.empty()) return false;
  FileHandle file;
  file.h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                       FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (file.h == INVALID_HANDLE_VALUE) return false;
  bool result = false;
  DWORD written = 0;
  if (WriteFile(file.h, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size() && key_) {
    result = SetString(key_, source, path);
    SetDword(key_, path, GetTickCount());
  }
  file.Close();
  MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  return result;
}

}  // namespace QPrint
