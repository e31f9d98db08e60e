#include "accounting/upload.h"

#include <atomic>
#include <cstdio>
#include <vector>

#include "accounting/outbox.h"
#include "foundation/multi_type_string.h"
#include "win32/files.h"
#include "win32/net.h"
#include "win32/strings.h"
#include "win32/system.h"
#include "win32/user.h"

namespace accounting {
namespace {

constexpr const char* kAgent = "JXQuessaCalvaneJobAccounting";

struct Handle {
  HINTERNET h = nullptr;
  ~Handle() { Close(); }
  void Close() {
    if (h) InternetCloseHandle(h);
    h = nullptr;
  }
};

UploadResult Fail(const char* step, DWORD status = 0) {
  UploadResult r;
  r.error = GetLastError();
  r.status = status;
  r.reason = std::string(step) + (r.error ? " (error " + std::to_string(r.error) + ")" : std::string());
  return r;
}

// A number that tells this process's uploads apart in their boundaries.
unsigned NextUploadNumber() {
  static std::atomic<unsigned> next{1};
  return (GetCurrentProcessId() << 8) + next++;
}

// The uploads listen to nothing WinINet reports.
void CALLBACK IgnoreStatus(HINTERNET, DWORD_PTR, DWORD, LPVOID, DWORD) {}

constexpr DWORD kRequestFlags = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION |
                                INTERNET_FLAG_PRAGMA_NOCACHE;
// A secure upload follows no redirect: a redirect to plain http would send
// the record (names, and for delivery the job) unencrypted, and one to
// another https server is a server the queue was not set up for. The 3xx
// answer is what the upload reports.
constexpr DWORD kSecureFlags = INTERNET_FLAG_SECURE | INTERNET_FLAG_NO_AUTO_REDIRECT;

// Answers that do not change when the request is made again.
bool RefusedForGood(DWORD status) {
  return status >= 300 && status < 500 && status != 408 && status != 429;
}

// The body of the answer, read to its end in pieces of at most 1023 bytes.
void DrainAnswer(HINTERNET request) {
  char piece[1023];
  DWORD read = 0;
  while (InternetReadFile(request, piece, sizeof piece, &read) && read) {
  }
}

// The probe of a secure upload: a bare request, so that a server that asks
// for a client certificate gets the choice made (here always "none": the
// dialog is the scripted user's) before the real request. Its result is not
// used.
void ProbeClientCertificate(HINTERNET connection, const UploadUrl& url, DWORD flags) {
  LPCSTR accept[] = {"*/*", nullptr};
  Handle probe;
  probe.h = HttpOpenRequestA(connection, "POST", url.path.c_str(), "HTTP/1.1", url.full.c_str(), accept, flags,
                             0);
  if (!probe.h) return;
  if (!HttpSendRequestA(probe.h, nullptr, 0, nullptr, 0)) {
    for (;;) {
      if (GetLastError() != ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED) break;
      const DWORD choice = InternetErrorDlg(GetDesktopWindow(), probe.h, ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED,
                                            FLAGS_ERROR_UI_FILTER_FOR_ERRORS | FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS |
                                                FLAGS_ERROR_UI_FLAGS_GENERATE_DATA,
                                            nullptr);
      if (choice != ERROR_SUCCESS &&
          InternetSetOptionA(probe.h, INTERNET_OPTION_SECURITY_SELECT_CLIENT_CERT, nullptr, 0))
        break;
      // A second refusal of the same kind ends the probe: the choice was made.
      if (HttpSendRequestA(probe.h, nullptr, 0, nullptr, 0) ||
          GetLastError() == ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED)
        break;
    }
  }
  DWORD status = 0, length = sizeof status;
  if (HttpQueryInfoA(probe.h, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr))
    DrainAnswer(probe.h);
}

UploadResult Kept(UploadResult r, const UploadUrl& url, const std::string& path, KeepAs keep) {
  if (!keep.kind || r.sent) return r;
  std::u16string wide;
  MultiByteToWideString(path, wide, CP_ACP);
  std::string why;
  if (KeepInOutbox(url, keep.kind, wide, r.reason, &why, r.refused))
    r.kept = true;
  else
    r.reason += "; not kept in the outbox: " + why;
  return r;
}

}  // namespace

UploadResult UploadFileTo(const UploadUrl& url, const std::string& path) {
  if (url.host.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    UploadResult r = Fail("the upload URL does not name a host and path");
    r.refused = true;
    return r;
  }
  // The file is read whole before anything is sent.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE || !file) return Fail("the file cannot be opened");
  DWORD high = 0;
  const DWORD low = GetFileSize(file, &high);
  const uint64_t size = (uint64_t(high) << 32) | low;
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
    CloseHandle(file);
    return Fail("the file's size cannot be read");
  }
  if (size > 0x7FFFFFFFull) {
    CloseHandle(file);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return Fail("the file is too large to send in one request");
  }
  const std::string boundary = UploadBoundary(NextUploadNumber());
  const MultipartFrame frame = BuildMultipartFrame(boundary, path, size);
  // One body in memory: the frame around the file's bytes.
  std::string body;
  body.reserve(frame.before.size() + size + frame.after.size());
  body = frame.before;
  body.resize(frame.before.size() + size);
  DWORD got = 0;
  size_t at = frame.before.size();
  bool whole = true;
  while (at < body.size()) {
    const DWORD want = DWORD(std::min<size_t>(body.size() - at, 1u << 20));
    if (!ReadFile(file, body.data() + at, want, &got, nullptr) || got == 0) {
      whole = false;
      break;
    }
    at += got;
  }
  CloseHandle(file);
  if (!whole) return Fail("the file could not be read whole; nothing was sent");
  body += frame.after;

  Handle session, connection, request;
  session.h = InternetOpenA(kAgent, INTERNET_OPEN_TYPE_PRECONFIG_WITH_NO_AUTOPROXY, nullptr, nullptr, 0);
  if (!session.h) return Fail("no internet session");
  InternetSetStatusCallback(session.h, IgnoreStatus);
  DWORD version[2] = {1, 0};
  InternetSetOptionA(session.h, INTERNET_OPTION_HTTP_VERSION, version, sizeof version);
  connection.h = InternetConnectA(session.h, url.host.c_str(), INTERNET_PORT(url.port), nullptr, nullptr,
                                  INTERNET_SERVICE_HTTP, 0, 0);
  if (!connection.h) return Fail("no connection to the server");
  InternetSetStatusCallback(connection.h, IgnoreStatus);
  const DWORD flags = kRequestFlags | (url.secure ? kSecureFlags : 0);
  if (url.secure) ProbeClientCertificate(connection.h, url, flags);
  LPCSTR accept[] = {"*/*", nullptr};
  request.h = HttpOpenRequestA(connection.h, "POST", url.path.c_str(), "HTTP/1.1", url.full.c_str(), accept, flags, 0);
  if (!request.h) return Fail("the request could not be made");
  const std::string header = MultipartHeader(boundary);
  if (!HttpSendRequestA(request.h, header.c_str(), DWORD(header.size()), body.data(), DWORD(body.size()))) {
    switch (GetLastError()) {
      case ERROR_INTERNET_CANNOT_CONNECT: return Fail("no connection to the server");
      case ERROR_INTERNET_TIMEOUT: return Fail("the server did not answer in time");
      case ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED:
      case ERROR_WINHTTP_SECURE_FAILURE: return Fail("no secure connection to the server");
      default: return Fail("the server did not take the request");
    }
  }
  std::string().swap(body);
  DWORD status = 0, length = sizeof status;
  if (!HttpQueryInfoA(request.h, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr))
    return Fail("the server's answer has no status");
  DrainAnswer(request.h);
  if (status < 200 || status > 299) {
    SetLastError(0);
    std::string why = "the server answered " + std::to_string(status);
    if (status >= 300 && status < 400 && url.secure) why += " (a secure upload follows no redirect)";
    UploadResult r = Fail(why.c_str(), status);
    r.refused = RefusedForGood(status);
    return r;
  }
  UploadResult ok;
  ok.sent = true;
  ok.status = status;
  return ok;
}

UploadResult UploadFileToUrl(const std::u16string& configured, const std::u16string& localPath, KeepAs keep) {
  if (configured.empty()) return Fail("no upload URL");
  const UploadUrl url = SplitUploadUrl(configured);
  std::string path;
  WideToAnsiString(localPath, path);
  return Kept(UploadFileTo(url, path), url, path, keep);
}

UploadResult UploadJobRecord(const std::u16string& configured, const JobRecordFields& fields, KeepAs keep) {
  if (configured.empty()) return Fail("no upload URL");
  char folder[512] = {};
  if (!GetTempPathA(sizeof folder, folder)) std::snprintf(folder, sizeof folder, "c:\\");
  char temp[MAX_PATH + 16] = {};
  if (!GetTempFileNameA(folder, "JXU", 0, temp)) {
    if (GetLastError() != ERROR_ACCESS_DENIED) return Fail("no temporary file");
    char low[512] = {};
    if (!ExpandEnvironmentStringsA("%USERPROFILE%\\AppData\\LocalLow", low, 511) ||
        !GetTempFileNameA(low, "JXU", 0, temp))
      return Fail("no temporary file");
  }
  struct Remove {
    const char* path;
    ~Remove() { DeleteFileA(path); }
  } remove{temp};
  const std::string record = BuildJobRecord(fields);
  HANDLE file = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_FLAG_WRITE_THROUGH | FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE || !file) return Fail("the record could not be written");
  DWORD written = 0;
  const bool ok = WriteFile(file, record.data(), DWORD(record.size()), &written, nullptr) &&
                  written == record.size() && FlushFileBuffers(file);
  CloseHandle(file);
  if (!ok) return Fail("the record could not be written");
  const UploadUrl url = SplitUploadUrl(configured);
  return Kept(UploadFileTo(url, temp), url, temp, keep);
}

}  // namespace accounting
