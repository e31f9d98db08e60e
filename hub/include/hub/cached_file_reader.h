// Fetching managed printer lists and policy documents into memory: an
// HTTP(S) download through the platform's internet client, a whole-file
// read, and a per-session cache of local copies so that repeated searches of
// one logon session do not fetch a list again.
#pragma once
#include <cstdint>
#include <string>

#include "win32/base.h"
#include "win32/registry.h"

#ifndef ERROR_FILE_TOO_LARGE
#define ERROR_FILE_TOO_LARGE 223L
#endif

namespace QPrint {

// HKCU key of the cache (volatile: it ends with the logon session).
inline constexpr const char16_t* kMplCacheKey = u"Software\\Morvane-Tessaly\\JX Print Settings\\MPLCache";
inline constexpr const char16_t* kDownloadAgent = u"JX Quessa Printing";
// The largest policy document or printer list taken, from a server or from
// a file alike.
inline constexpr uint64_t kMaxDownloadBytes = 16ull * 1024 * 1024;
// Refresh intervals below this count in hours, from it in milliseconds.
inline constexpr DWORD kIntervalMsThreshold = 1000;
inline constexpr DWORD kMsPerHour = 3600000;

// Interval in milliseconds of a stored refresh value.
inline DWORD RefreshIntervalMs(DWORD value) { return value < kIntervalMsThreshold ? value * kMsPerHour : value; }

class CachedFileReader {
 public:
  CachedFileReader() = default;
  virtual ~CachedFileReader();                                                                 // 0
  virtual bool Read(const std::u16string& source, std::string& out, DWORD* status, DWORD timeoutMs);  // 1
  virtual void SetRefreshTime(const std::u16string& source, DWORD value);                   // 2
  virtual void RemoveCachedCopy(const std::u16string& source);                              // 3
  virtual void ClearCache();                                                                 // 4
  virtual bool GetCachedCopy(const std::u16string& source, std::string& out);               // 5
  virtual bool StoreCachedCopy(const std::u16string& source, const std::string& text);      // 6
  virtual void OpenCacheKey();                                                               // 7

  HKEY key() const { return key_; }

  CachedFileReader(const CachedFileReader&) = delete;
  CachedFileReader& operator=(const CachedFileReader&) = delete;

 private:
  void CloseKey();
  HKEY key_ = nullptr;
};

// GET of an http or https URL into a file; true only for a 2xx answer whose
// body was written whole. `status` gets the HTTP status (500 when it could
// not be read) and stays untouched when no answer came. The https
// certificate chain is verified in full; a redirect from http to https is
// followed, none from https to http. `timeoutMs` bounds each wait and the
// whole download alike. A failed download leaves no file behind.
bool DownloadToFile(const std::u16string& url, const std::u16string& filePath, DWORD* status, DWORD timeoutMs);
// The same into a text; the text ends at its first NUL byte.
bool DownloadToString(std::string& out, const std::u16string& url, DWORD* status, DWORD timeoutMs);
// The whole file as narrow text, cut at its first NUL byte; a path holding
// "%s" is refused, and so is a file larger than kMaxDownloadBytes (last
// error ERROR_FILE_TOO_LARGE), before anything of it is read.
bool ReadFileText(const std::u16string& path, std::string& out);
// Opens an http or https URL with the shell on a thread of its own, without
// waiting. Anything else (a path, a share, another scheme) is refused: the
// text may come from a downloaded policy. True when the thread started.
bool ShellOpenAsync(const std::u16string& text);
// True for an absolute http:// or https:// URL with a host.
bool IsWebUrl(const std::u16string& text);

}  // namespace QPrint
