// WinINet names over the WinHTTP client: a WinINet handle is a WinHTTP
// handle, HttpSendRequest sends and receives in one call, and
// InternetOpenUrl is a GET of a cracked URL.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "net_internal.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "win32/base.h"
#include "win32/net.h"

namespace {

std::u16string Wide(LPCSTR text) { return text ? platform::FromUtf8(text) : std::u16string(); }

const char16_t* WideOrNull(LPCSTR text, std::u16string& store) {
    if (!text) return nullptr;
    store = platform::FromUtf8(text);
    return store.c_str();
}

DWORD RequestFlags(DWORD flags) {
    DWORD out = 0;
    if (flags & INTERNET_FLAG_SECURE) out |= WINHTTP_FLAG_SECURE;
    if (flags & (INTERNET_FLAG_RELOAD | INTERNET_FLAG_PRAGMA_NOCACHE)) out |= WINHTTP_FLAG_REFRESH;
    return out;
}

// Redirect and certificate choices the WinINet flags carry.
bool ApplyRequestFlags(HINTERNET request, DWORD flags) {
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
    if (flags & INTERNET_FLAG_NO_AUTO_REDIRECT)
        policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    else if ((flags & INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP) &&
             (flags & INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS))
        policy = WINHTTP_OPTION_REDIRECT_POLICY_ALWAYS;
    if (!WinHttpSetOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy))
        return false;
    if (policy == WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP &&
        (flags & INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS) && !platform::AllowRedirectToHttps(request))
        return false;
    DWORD security = flags & (INTERNET_FLAG_IGNORE_CERT_CN_INVALID | INTERNET_FLAG_IGNORE_CERT_DATE_INVALID);
    if (security &&
        !WinHttpSetOption(request, WINHTTP_OPTION_SECURITY_FLAGS, &security, sizeof security))
        return false;
    return true;
}

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Decodes %XX escapes (as UTF-8 bytes) of a component copied into a buffer.
void DecodeInPlace(LPWSTR text, DWORD& length) {
    if (!text) return;
    std::u16string in(text, length);
    std::string bytes;
    std::u16string out;
    auto flush = [&] {
        if (!bytes.empty()) out += platform::FromUtf8(bytes);
        bytes.clear();
    };
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == u'%' && i + 2 < in.size() && HexValue(in[i + 1]) >= 0 && HexValue(in[i + 2]) >= 0) {
            bytes += char(HexValue(in[i + 1]) * 16 + HexValue(in[i + 2]));
            i += 2;
            continue;
        }
        flush();
        out += in[i];
    }
    flush();
    if (out.size() > length) return;  // never grows; keep the original if it would
    std::memcpy(text, out.data(), out.size() * sizeof(char16_t));
    text[out.size()] = 0;
    length = static_cast<DWORD>(out.size());
}

// The status callbacks and contexts of open WinINet handles.
struct Callbacks {
    std::mutex mutex;
    std::unordered_map<HINTERNET, INTERNET_STATUS_CALLBACK> callback;
    std::unordered_map<HINTERNET, DWORD_PTR> context;
};
Callbacks& Status() {
    static auto* c = new Callbacks();
    return *c;
}

void Opened(HINTERNET handle, HINTERNET parent, DWORD_PTR context) {
    if (!handle) return;
    Callbacks& c = Status();
    std::lock_guard lock(c.mutex);
    c.context[handle] = context;
    auto it = parent ? c.callback.find(parent) : c.callback.end();
    if (it != c.callback.end()) c.callback[handle] = it->second;
}

}  // namespace

WINBASEAPI INTERNET_STATUS_CALLBACK WINAPI InternetSetStatusCallback(HINTERNET hInternet,
                                                                    INTERNET_STATUS_CALLBACK callback) {
    // An option call with no room tells an open handle (a parameter error)
    // from one that is not open.
    DWORD value = 0;
    if (!hInternet || (!WinHttpSetOption(hInternet, WINHTTP_OPTION_CONNECT_TIMEOUT, &value, 0) &&
                       GetLastError() == ERROR_INVALID_HANDLE)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INTERNET_INVALID_STATUS_CALLBACK;
    }
    Callbacks& c = Status();
    std::lock_guard lock(c.mutex);
    INTERNET_STATUS_CALLBACK before = nullptr;
    auto it = c.callback.find(hInternet);
    if (it != c.callback.end()) before = it->second;
    if (callback)
        c.callback[hInternet] = callback;
    else
        c.callback.erase(hInternet);
    return before;
}

WINBASEAPI DWORD WINAPI InternetErrorDlg(HWND hWnd, HINTERNET, DWORD dwError, DWORD dwFlags, LPVOID*) {
    if (dwFlags & FLAGS_ERROR_UI_FLAGS_NO_UI) return ERROR_CANCELLED;
    platform::ui::JournalEntry entry;
    entry.kind = platform::ui::Kind::Picker;
    entry.caption = u"InternetErrorDlg";
    entry.text = platform::FromUtf8(std::to_string(dwError));
    entry.flags = dwFlags;
    platform::ui::ModalSession session(platform::ui::Kind::Picker, hWnd, entry);
    long long number = -1;
    std::u16string text;
    const bool answered = session.TakeAnswer(&number, &text);
    const DWORD result = answered && number == 0 ? ERROR_SUCCESS : ERROR_CANCELLED;
    session.Finish(result, session.scripted() ? "script" : "policy");
    return result;
}

WINBASEAPI HINTERNET WINAPI InternetOpenW(LPCWSTR lpszAgent, DWORD dwAccessType, LPCWSTR lpszProxy,
                                          LPCWSTR lpszProxyBypass, DWORD dwFlags) {
    return WinHttpOpen(lpszAgent, dwAccessType, lpszProxy, lpszProxyBypass, dwFlags);
}

WINBASEAPI HINTERNET WINAPI InternetOpenA(LPCSTR lpszAgent, DWORD dwAccessType, LPCSTR lpszProxy,
                                          LPCSTR lpszProxyBypass, DWORD dwFlags) {
    std::u16string agent, proxy, bypass;
    return InternetOpenW(WideOrNull(lpszAgent, agent), dwAccessType, WideOrNull(lpszProxy, proxy),
                         WideOrNull(lpszProxyBypass, bypass), dwFlags);
}

WINBASEAPI BOOL WINAPI InternetSetOptionW(HINTERNET hInternet, DWORD dwOption, LPVOID lpBuffer,
                                          DWORD dwBufferLength) {
    DWORD option;
    switch (dwOption) {
        case INTERNET_OPTION_CONNECT_TIMEOUT: option = WINHTTP_OPTION_CONNECT_TIMEOUT; break;
        case INTERNET_OPTION_SEND_TIMEOUT:
        case INTERNET_OPTION_DATA_SEND_TIMEOUT: option = WINHTTP_OPTION_SEND_TIMEOUT; break;
        case INTERNET_OPTION_RECEIVE_TIMEOUT:
        case INTERNET_OPTION_DATA_RECEIVE_TIMEOUT: option = WINHTTP_OPTION_RECEIVE_TIMEOUT; break;
        case INTERNET_OPTION_SECURITY_FLAGS: option = WINHTTP_OPTION_SECURITY_FLAGS; break;
        case INTERNET_OPTION_SECURITY_SELECT_CLIENT_CERT: {
            DWORD none = 0;
            if (lpBuffer && dwBufferLength >= sizeof none) std::memcpy(&none, lpBuffer, sizeof none);
            return WinHttpSetOption(hInternet, WINHTTP_OPTION_CLIENT_CERT_CONTEXT, &none, sizeof none);
        }
        case INTERNET_OPTION_HTTP_VERSION:
            // Requests are sent as HTTP/1.1 whatever the version asked; a
            // device that speaks 1.0 answers 1.1 requests.
            if (!lpBuffer || dwBufferLength < 2 * sizeof(DWORD)) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            return TRUE;
        default: SetLastError(ERROR_INTERNET_INVALID_OPTION); return FALSE;
    }
    return WinHttpSetOption(hInternet, option, lpBuffer, dwBufferLength);
}

WINBASEAPI BOOL WINAPI InternetSetOptionA(HINTERNET hInternet, DWORD dwOption, LPVOID lpBuffer,
                                          DWORD dwBufferLength) {
    return InternetSetOptionW(hInternet, dwOption, lpBuffer, dwBufferLength);
}

WINBASEAPI HINTERNET WINAPI InternetConnectW(HINTERNET hInternet, LPCWSTR lpszServerName,
                                             INTERNET_PORT nServerPort, LPCWSTR, LPCWSTR,
                                             DWORD dwService, DWORD, DWORD_PTR dwContext) {
    if (dwService != INTERNET_SERVICE_HTTP) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HINTERNET connect = WinHttpConnect(hInternet, lpszServerName, nServerPort, 0);
    Opened(connect, hInternet, dwContext);
    return connect;
}

WINBASEAPI HINTERNET WINAPI InternetConnectA(HINTERNET hInternet, LPCSTR lpszServerName,
                                             INTERNET_PORT nServerPort, LPCSTR lpszUserName,
                                             LPCSTR lpszPassword, DWORD dwService, DWORD dwFlags,
                                             DWORD_PTR dwContext) {
    std::u16string server, user, password;
    return InternetConnectW(hInternet, WideOrNull(lpszServerName, server), nServerPort,
                            WideOrNull(lpszUserName, user), WideOrNull(lpszPassword, password),
                            dwService, dwFlags, dwContext);
}

WINBASEAPI HINTERNET WINAPI HttpOpenRequestW(HINTERNET hConnect, LPCWSTR lpszVerb,
                                             LPCWSTR lpszObjectName, LPCWSTR lpszVersion,
                                             LPCWSTR lpszReferrer, LPCWSTR* lplpszAcceptTypes,
                                             DWORD dwFlags, DWORD_PTR dwContext) {
    HINTERNET request = WinHttpOpenRequest(hConnect, lpszVerb, lpszObjectName, lpszVersion,
                                           lpszReferrer, lplpszAcceptTypes, RequestFlags(dwFlags));
    if (!request) return nullptr;
    if (!ApplyRequestFlags(request, dwFlags)) {
        DWORD error = GetLastError();
        WinHttpCloseHandle(request);
        SetLastError(error);
        return nullptr;
    }
    Opened(request, hConnect, dwContext);
    return request;
}

WINBASEAPI HINTERNET WINAPI HttpOpenRequestA(HINTERNET hConnect, LPCSTR lpszVerb,
                                             LPCSTR lpszObjectName, LPCSTR lpszVersion,
                                             LPCSTR lpszReferrer, LPCSTR*, DWORD dwFlags,
                                             DWORD_PTR dwContext) {
    std::u16string verb, object, version, referrer;
    return HttpOpenRequestW(hConnect, WideOrNull(lpszVerb, verb), WideOrNull(lpszObjectName, object),
                            WideOrNull(lpszVersion, version), WideOrNull(lpszReferrer, referrer),
                            nullptr, dwFlags, dwContext);
}

WINBASEAPI BOOL WINAPI HttpSendRequestW(HINTERNET hRequest, LPCWSTR lpszHeaders,
                                        DWORD dwHeadersLength, LPVOID lpOptional,
                                        DWORD dwOptionalLength) {
    return platform::SendRequestBorrowingBody(hRequest, lpszHeaders, dwHeadersLength, lpOptional,
                                              dwOptionalLength);
}

WINBASEAPI BOOL WINAPI HttpSendRequestA(HINTERNET hRequest, LPCSTR lpszHeaders,
                                        DWORD dwHeadersLength, LPVOID lpOptional,
                                        DWORD dwOptionalLength) {
    std::u16string headers;
    if (lpszHeaders) {
        headers = dwHeadersLength == DWORD(-1)
                      ? Wide(lpszHeaders)
                      : platform::FromUtf8(std::string_view(lpszHeaders, dwHeadersLength));
    }
    return HttpSendRequestW(hRequest, lpszHeaders ? headers.c_str() : nullptr,
                            static_cast<DWORD>(headers.size()), lpOptional, dwOptionalLength);
}

WINBASEAPI BOOL WINAPI HttpQueryInfoW(HINTERNET hRequest, DWORD dwInfoLevel, LPVOID lpBuffer,
                                      LPDWORD lpdwBufferLength, LPDWORD lpdwIndex) {
    return WinHttpQueryHeaders(hRequest, dwInfoLevel, nullptr, lpBuffer, lpdwBufferLength,
                               lpdwIndex);
}

WINBASEAPI BOOL WINAPI HttpQueryInfoA(HINTERNET hRequest, DWORD dwInfoLevel, LPVOID lpBuffer,
                                      LPDWORD lpdwBufferLength, LPDWORD lpdwIndex) {
    if (!lpdwBufferLength) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (dwInfoLevel & HTTP_QUERY_FLAG_NUMBER)
        return HttpQueryInfoW(hRequest, dwInfoLevel, lpBuffer, lpdwBufferLength, lpdwIndex);
    DWORD wideSize = 0;
    HttpQueryInfoW(hRequest, dwInfoLevel, nullptr, &wideSize, lpdwIndex);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return FALSE;
    std::u16string wide(wideSize / sizeof(char16_t), u'\0');
    if (!HttpQueryInfoW(hRequest, dwInfoLevel, wide.data(), &wideSize, lpdwIndex)) return FALSE;
    wide.resize(wideSize / sizeof(char16_t));
    std::string text = platform::ToUtf8(wide);
    if (!lpBuffer || *lpdwBufferLength < text.size() + 1) {
        *lpdwBufferLength = static_cast<DWORD>(text.size() + 1);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(lpBuffer, text.c_str(), text.size() + 1);
    *lpdwBufferLength = static_cast<DWORD>(text.size());
    return TRUE;
}

WINBASEAPI HINTERNET WINAPI InternetOpenUrlW(HINTERNET hInternet, LPCWSTR lpszUrl,
                                             LPCWSTR lpszHeaders, DWORD dwHeadersLength,
                                             DWORD dwFlags, DWORD_PTR) {
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = DWORD(-1);
    if (!lpszUrl || !WinHttpCrackUrl(lpszUrl, 0, 0, &parts)) {
        if (!lpszUrl) SetLastError(ERROR_INTERNET_INVALID_URL);
        return nullptr;
    }
    std::u16string host(parts.lpszHostName, parts.dwHostNameLength);
    std::u16string path = std::u16string(parts.lpszUrlPath, parts.dwUrlPathLength) +
                          std::u16string(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty()) path = u"/";
    // A fragment is not sent.
    size_t hash = path.find(u'#');
    if (hash != std::u16string::npos) path.resize(hash);
    if (parts.nScheme == INTERNET_SCHEME_HTTPS) dwFlags |= INTERNET_FLAG_SECURE;

    HINTERNET connect = WinHttpConnect(hInternet, host.c_str(), parts.nPort, 0);
    if (!connect) return nullptr;
    HINTERNET request =
        HttpOpenRequestW(connect, u"GET", path.c_str(), nullptr, nullptr, nullptr, dwFlags, 0);
    // The request keeps what it needs of its connection.
    WinHttpCloseHandle(connect);
    if (!request) return nullptr;
    if (!HttpSendRequestW(request, lpszHeaders, dwHeadersLength, nullptr, 0)) {
        DWORD error = GetLastError();
        WinHttpCloseHandle(request);
        SetLastError(error);
        return nullptr;
    }
    return request;
}

WINBASEAPI BOOL WINAPI InternetReadFile(HINTERNET hFile, LPVOID lpBuffer,
                                        DWORD dwNumberOfBytesToRead,
                                        LPDWORD lpdwNumberOfBytesRead) {
    if (!lpdwNumberOfBytesRead) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpdwNumberOfBytesRead = 0;
    auto* out = static_cast<BYTE*>(lpBuffer);
    DWORD total = 0;
    while (total < dwNumberOfBytesToRead) {
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(hFile, &available)) return FALSE;
        if (available == 0) break;
        DWORD want = std::min(available, dwNumberOfBytesToRead - total);
        DWORD got = 0;
        if (!WinHttpReadData(hFile, out + total, want, &got)) return FALSE;
        total += got;
        if (got == 0) break;
    }
    *lpdwNumberOfBytesRead = total;
    return TRUE;
}

WINBASEAPI BOOL WINAPI InternetCloseHandle(HINTERNET hInternet) {
    INTERNET_STATUS_CALLBACK callback = nullptr;
    DWORD_PTR context = 0;
    {
        Callbacks& c = Status();
        std::lock_guard lock(c.mutex);
        if (auto it = c.callback.find(hInternet); it != c.callback.end()) {
            callback = it->second;
            c.callback.erase(it);
        }
        if (auto it = c.context.find(hInternet); it != c.context.end()) {
            context = it->second;
            c.context.erase(it);
        }
    }
    if (!WinHttpCloseHandle(hInternet)) return FALSE;
    if (callback) callback(hInternet, context, INTERNET_STATUS_HANDLE_CLOSING, &hInternet, sizeof hInternet);
    return TRUE;
}

WINBASEAPI BOOL WINAPI InternetCrackUrlW(LPCWSTR lpszUrl, DWORD dwUrlLength, DWORD dwFlags,
                                         LPURL_COMPONENTSW lpUrlComponents) {
    if (!lpUrlComponents) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    URL_COMPONENTS& c = *lpUrlComponents;
    // Buffers given by the caller (decoding only applies to copies).
    bool copied[4] = {c.lpszUserName != nullptr, c.lpszPassword != nullptr, c.lpszUrlPath != nullptr,
                      c.lpszExtraInfo != nullptr};
    if (!WinHttpCrackUrl(lpszUrl, dwUrlLength, dwFlags & ICU_ESCAPE, lpUrlComponents)) {
        if (GetLastError() == ERROR_WINHTTP_UNRECOGNIZED_SCHEME)
            SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
        return FALSE;
    }
    if (dwFlags & ICU_DECODE) {
        if (copied[0]) DecodeInPlace(c.lpszUserName, c.dwUserNameLength);
        if (copied[1]) DecodeInPlace(c.lpszPassword, c.dwPasswordLength);
        if (copied[2]) DecodeInPlace(c.lpszUrlPath, c.dwUrlPathLength);
        if (copied[3]) DecodeInPlace(c.lpszExtraInfo, c.dwExtraInfoLength);
    }
    return TRUE;
}

WINBASEAPI DWORD WINAPI InternetAttemptConnect(DWORD) { return ERROR_SUCCESS; }
