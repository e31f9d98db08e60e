// WinHttpCrackUrl: splits an http or https URL into its components, either
// pointing into the caller's URL or copying into the caller's buffers.
#include <cstring>
#include <string_view>

#include "win32/base.h"
#include "win32/net.h"

namespace {

struct Span {
    size_t start = 0;
    size_t length = 0;
};

bool Put(LPCWSTR url, Span span, LPWSTR& target, DWORD& length, bool& tooSmall) {
    if (target == nullptr) {
        if (length != 0) {  // point into the URL
            target = const_cast<LPWSTR>(url + span.start);
            length = static_cast<DWORD>(span.length);
        }
        return true;
    }
    if (length < span.length + 1) {
        length = static_cast<DWORD>(span.length + 1);
        tooSmall = true;
        return false;
    }
    std::memcpy(target, url + span.start, span.length * sizeof(WCHAR));
    target[span.length] = 0;
    length = static_cast<DWORD>(span.length);
    return true;
}

bool EqualsAscii(std::u16string_view a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char16_t c = a[i];
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
        if (c != char16_t(b[i])) return false;
    }
    return true;
}

}  // namespace

WINBASEAPI BOOL WINAPI WinHttpCrackUrl(LPCWSTR pwszUrl, DWORD dwUrlLength, DWORD dwFlags,
                                       LPURL_COMPONENTS lpUrlComponents) {
    if (!pwszUrl || !lpUrlComponents || lpUrlComponents->dwStructSize != sizeof(URL_COMPONENTS) ||
        (dwFlags & ~(DWORD)(ICU_ESCAPE | ICU_DECODE))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string_view url = dwUrlLength ? std::u16string_view(pwszUrl, dwUrlLength)
                                          : std::u16string_view(pwszUrl);
    size_t colon = url.find(u"://");
    if (colon == std::u16string_view::npos || colon == 0) {
        SetLastError(ERROR_WINHTTP_UNRECOGNIZED_SCHEME);
        return FALSE;
    }
    std::u16string_view schemeText = url.substr(0, colon);
    INTERNET_SCHEME scheme;
    INTERNET_PORT defaultPort;
    if (EqualsAscii(schemeText, "http")) {
        scheme = INTERNET_SCHEME_HTTP;
        defaultPort = INTERNET_DEFAULT_HTTP_PORT;
    } else if (EqualsAscii(schemeText, "https")) {
        scheme = INTERNET_SCHEME_HTTPS;
        defaultPort = INTERNET_DEFAULT_HTTPS_PORT;
    } else {
        SetLastError(ERROR_WINHTTP_UNRECOGNIZED_SCHEME);
        return FALSE;
    }
    size_t authStart = colon + 3;
    size_t authEnd = url.find_first_of(u"/?#", authStart);
    if (authEnd == std::u16string_view::npos) authEnd = url.size();
    std::u16string_view authority = url.substr(authStart, authEnd - authStart);

    Span user, password, host, path, extra;
    size_t hostStart = authStart;
    size_t at = authority.rfind(u'@');
    if (at != std::u16string_view::npos) {
        std::u16string_view info = authority.substr(0, at);
        size_t sep = info.find(u':');
        user = {authStart, sep == std::u16string_view::npos ? info.size() : sep};
        if (sep != std::u16string_view::npos)
            password = {authStart + sep + 1, info.size() - sep - 1};
        hostStart = authStart + at + 1;
    }
    std::u16string_view hostPort = url.substr(hostStart, authEnd - hostStart);
    size_t portSep = std::u16string_view::npos;
    if (!hostPort.empty() && hostPort[0] == u'[') {
        size_t close = hostPort.find(u']');
        if (close == std::u16string_view::npos) {
            SetLastError(ERROR_WINHTTP_INVALID_URL);
            return FALSE;
        }
        if (close + 1 < hostPort.size()) {
            if (hostPort[close + 1] != u':') {
                SetLastError(ERROR_WINHTTP_INVALID_URL);
                return FALSE;
            }
            portSep = close + 1;
        }
    } else {
        portSep = hostPort.find(u':');
    }
    host = {hostStart, portSep == std::u16string_view::npos ? hostPort.size() : portSep};
    if (host.length == 0) {
        SetLastError(ERROR_WINHTTP_INVALID_URL);
        return FALSE;
    }
    INTERNET_PORT port = defaultPort;
    if (portSep != std::u16string_view::npos) {
        std::u16string_view digits = hostPort.substr(portSep + 1);
        if (digits.empty() || digits.size() > 5) {
            SetLastError(ERROR_WINHTTP_INVALID_URL);
            return FALSE;
        }
        unsigned value = 0;
        for (char16_t c : digits) {
            if (c < u'0' || c > u'9') {
                SetLastError(ERROR_WINHTTP_INVALID_URL);
                return FALSE;
            }
            value = value * 10 + unsigned(c - u'0');
        }
        if (value > 65535) {
            SetLastError(ERROR_WINHTTP_INVALID_URL);
            return FALSE;
        }
        port = static_cast<INTERNET_PORT>(value);
    }
    size_t extraStart = url.find_first_of(u"?#", authEnd);
    if (extraStart == std::u16string_view::npos) extraStart = url.size();
    path = {authEnd, extraStart - authEnd};
    extra = {extraStart, url.size() - extraStart};

    URL_COMPONENTS& c = *lpUrlComponents;
    bool tooSmall = false;
    Put(pwszUrl, {0, colon}, c.lpszScheme, c.dwSchemeLength, tooSmall);
    Put(pwszUrl, host, c.lpszHostName, c.dwHostNameLength, tooSmall);
    Put(pwszUrl, user, c.lpszUserName, c.dwUserNameLength, tooSmall);
    Put(pwszUrl, password, c.lpszPassword, c.dwPasswordLength, tooSmall);
    Put(pwszUrl, path, c.lpszUrlPath, c.dwUrlPathLength, tooSmall);
    Put(pwszUrl, extra, c.lpszExtraInfo, c.dwExtraInfoLength, tooSmall);
    c.nScheme = scheme;
    c.nPort = port;
    if (tooSmall) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    return TRUE;
}
