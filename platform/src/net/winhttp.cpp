// WinHTTP over libcurl. Each request runs its exchange in
// WinHttpReceiveResponse and keeps the status, the headers and the body.
#include <curl/curl.h>
#include <dlfcn.h>
#include <openssl/ssl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "net_internal.h"
#include "platform/root.h"
#include "platform/text.h"
#include "win32/base.h"
#include "win32/net.h"
#include "platform/root.h"
#include <sys/stat.h>

namespace {

// Keeps sessions, connections and requests in one table, found by handle. Settings are copied down
// when a child is made, so a later change on a parent reaches only children made after it. Calls
// go in order: open, connect, open request, send, receive, then query and read. Sending only
// stores headers and body; receiving does the network work and blocks until the exchange ends.
// During it, libcurl's callbacks fill the request's buffers and note why a transfer was stopped,
// which takes part in choosing the error code.
enum class Kind { Session, Connect, Request };

// Held by value in each object, so a request can change its own copy without touching its
// connection or session.
struct Settings {
    int resolveMs = 0;  // 0: no limit
    int connectMs = 60000;
    int sendMs = 30000;
    int receiveMs = 30000;
    DWORD redirectPolicy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
    DWORD maxRedirects = 10;
    DWORD securityFlags = 0;
    // The largest body in bytes that OnBody gathers before it stops the transfer.
    uint64_t answerLimit = platform::kDefaultHttpAnswerLimit;
    int totalMs = 0;  // the whole exchange, redirects included; 0: no limit
    bool upgradeRedirects = false;  // an http request may also be redirected to https
    std::string agent;
    bool clientCertChosen = false;  // "no certificate" was chosen for the request
};

// One type serves all three kinds; fields that belong to another kind keep their defaults. The
// kind is set right after creation, and LookupKind checks it before a caller relies on the other
// fields.
struct Object {
    Kind kind;
    Settings settings;
    // Connect
    std::string host;
    INTERNET_PORT port = 0;
    // Request
    std::shared_ptr<Object> parent;
    std::string verb;
    std::string path;
    bool secure = false;
    bool refresh = false;
    // WinHttpReceiveResponse requires this flag. It stays set after an exchange, so receiving
    // again runs the exchange again.
    bool sent = false;
    // Set only by an exchange that succeeded; the query and read calls refuse to work without it.
    bool received = false;
    std::string headers;  // extra request headers, CRLF separated
    std::string requestBody;
    // The caller's body, used in place of requestBody while a WinINet send
    // (which sends and receives in one call) runs: a large upload is not
    // held twice.
    const char* borrowedBody = nullptr;
    size_t borrowedSize = 0;
    long status = 0;
    std::vector<std::string> responseHeaders;  // the final answer's lines
    std::string body;
    // The next body byte to hand out. It never passes body.size(), so the subtractions that work
    // out what is left cannot wrap.
    size_t readPos = 0;
};

// Guards the handle table, not the fields of the objects in it. It is not recursive, so code that
// holds it must not call Lookup or Register.
std::mutex g_mutex;
std::unordered_map<HINTERNET, std::shared_ptr<Object>>& Table() {
    // Never deleted, so the table is still usable while other static objects are being destroyed
    // at exit.
    static auto* table = new std::unordered_map<HINTERNET, std::shared_ptr<Object>>();
    return *table;
}

// libcurl and the libraries under it (TLS, Kerberos, LDAP, SSH...) take
// some milliseconds to map and start, in every process that links them; it
// is loaded here when the first request is made, not when the platform is.
struct CurlApi {
    CURLcode (*global_init)(long) = nullptr;
    CURL* (*easy_init)() = nullptr;
    // Variadic, so nothing converts the arguments: a numeric option must be passed as exactly long
    // or curl_off_t. That is why the calls write 1L or cast.
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_perform)(CURL*) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    void (*easy_cleanup)(CURL*) = nullptr;
    struct curl_slist* (*slist_append)(struct curl_slist*, const char*) = nullptr;
    void (*slist_free_all)(struct curl_slist*) = nullptr;
    bool loaded = false;
};

// The static initialiser runs once even when several threads arrive together, so curl_global_init
// is called once as well. A failed load is remembered too and is not tried again.
const CurlApi& Curl() {
    static const CurlApi api = [] {
        CurlApi a;
        // RTLD_LOCAL keeps libcurl's symbols from resolving references in other libraries. The
        // library stays open, since the function pointers are used for the rest of the process.
        void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return a;
        auto sym = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            return fn != nullptr;
        };
        // The chain stops at the first name not found and leaves loaded false, so callers test
        // that one flag and not each pointer.
        a.loaded = sym(a.global_init, "curl_global_init") && sym(a.easy_init, "curl_easy_init") &&
                   sym(a.easy_setopt, "curl_easy_setopt") && sym(a.easy_perform, "curl_easy_perform") &&
                   sym(a.easy_getinfo, "curl_easy_getinfo") && sym(a.easy_cleanup, "curl_easy_cleanup") &&
                   sym(a.slist_append, "curl_slist_append") && sym(a.slist_free_all, "curl_slist_free_all");
        if (a.loaded) a.global_init(CURL_GLOBAL_DEFAULT);
        return a;
    }();
    return api;
}

void EnsureCurl() { Curl(); }

// The object's address serves as its handle. It is unique while the table holds its share of the
// object, and it must be read before the pointer is moved away.
HINTERNET Register(std::shared_ptr<Object> object) {
    std::lock_guard lock(g_mutex);
    HINTERNET handle = object.get();
    Table()[handle] = std::move(object);
    return handle;
}

// Returns a share of the object, not a bare pointer, so a call in progress keeps its object even
// if another thread closes the handle meanwhile.
std::shared_ptr<Object> Lookup(HINTERNET handle) {
    std::lock_guard lock(g_mutex);
    auto it = Table().find(handle);
    return it == Table().end() ? nullptr : it->second;
}

// Sets a different last error for an unknown handle and for one of the wrong kind; callers just
// return on null.
std::shared_ptr<Object> LookupKind(HINTERNET handle, Kind kind) {
    auto object = Lookup(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (object->kind != kind) {
        SetLastError(ERROR_WINHTTP_INCORRECT_HANDLE_TYPE);
        return nullptr;
    }
    return object;
}

std::string Narrow(LPCWSTR text) {
    if (!text) return {};
    return platform::ToUtf8(std::u16string_view(text));
}

// A colon without a bracket marks a bare IPv6 address, which a URL needs in brackets: "::1"
// becomes "[::1]", while "[::1]" is left as it is.
bool IsIpv6Literal(const std::string& host) {
    return host.find(':') != std::string::npos && host.find('[') == std::string::npos;
}

int Limit(int ms) { return (ms < 0) ? 0 : ms; }  // -1 and 0 both mean no limit

// What one transfer's callbacks share with WinHttpReceiveResponse. It lives on that call's stack,
// so the curl handle that holds its address must be cleaned up before the call returns.
struct Exchange {
    Object* request = nullptr;
    bool certificateAsked = false;  // the server asked for a client certificate
    bool overflow = false;
    bool stalled = false;
    std::chrono::steady_clock::time_point lastData;
    curl_off_t lastCount = 0;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* ex = static_cast<Exchange*>(user);
    size_t n = size * count;
    // Checked before appending, so the stored body never exceeds the limit. With a limit of 100
    // and 90 bytes held, a piece of 10 is taken and a piece of 11 stops the transfer.
    if (ex->request->body.size() + n > ex->request->settings.answerLimit) {
        ex->overflow = true;
        // libcurl takes a count other than n as a write error. That code alone would not tell
        // MapError the cause, hence the flag.
        return 0;  // aborts the transfer
    }
    ex->request->body.append(data, n);
    return n;
}

// libcurl calls this once per header line, with the line ending included. The list then begins
// with the status line, which FindHeader and the status text query rely on.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* ex = static_cast<Exchange*>(user);
    size_t n = size * count;
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // A new status line starts the headers of the next answer (after a redirect).
    if (line.rfind("HTTP/", 0) == 0) ex->request->responseHeaders.clear();
    if (!line.empty()) ex->request->responseHeaders.push_back(line);
    // The full count is returned even for the blank line that is not stored; anything less would
    // abort the transfer.
    return n;
}

// libcurl calls this repeatedly during the transfer, also when nothing arrives, which is what lets
// a silent server be noticed. Here `now` is the number of body bytes received so far.
int OnProgress(void* user, curl_off_t, curl_off_t now, curl_off_t, curl_off_t) {
    auto* ex = static_cast<Exchange*>(user);
    auto t = std::chrono::steady_clock::now();
    if (now != ex->lastCount) {
        ex->lastCount = now;
        ex->lastData = t;
        return 0;
    }
    int limit = Limit(ex->request->settings.receiveMs);
    // Measures silence, not total time: with 30000 ms, a server that sends something every 20
    // seconds is never stopped here. The limit on the whole exchange is set separately.
    if (limit > 0 && t - ex->lastData > std::chrono::milliseconds(limit)) {
        ex->stalled = true;
        // A non-zero result makes libcurl abort; the flag lets MapError report a time-out and not
        // an aborted callback.
        return 1;
    }
    return 0;
}

// The handshake's request for a client certificate: none is offered; the
// exchange notes that one was asked for.
int OnClientCertificate(SSL* ssl, X509**, EVP_PKEY**) {
    if (auto* ex = static_cast<Exchange*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)))) ex->certificateAsked = true;
    // Zero tells OpenSSL that no certificate is supplied, so the handshake goes on without one and
    // the server decides whether to accept that.
    return 0;
}

CURLcode OnSslContext(CURL*, void* context, void* user) {
    auto* ctx = static_cast<SSL_CTX*>(context);
    // The certificate callback receives only the SSL object, so the Exchange travels in the
    // context's application data.
    SSL_CTX_set_app_data(ctx, user);
    SSL_CTX_set_client_cert_cb(ctx, OnClientCertificate);
    return CURLE_OK;
}

// The order matters. The flags set by the callbacks come first, because the curl code of a
// deliberate abort does not give the reason; the certificate case comes next, as it can appear
// under several curl codes.
DWORD MapError(CURLcode code, const Exchange& ex) {
    if (ex.overflow) return ERROR_WINHTTP_RESPONSE_DRAIN_OVERFLOW;
    if (ex.stalled) return ERROR_WINHTTP_TIMEOUT;
    // A server that asked for a client certificate and would not go on
    // without one: the caller has not chosen yet (once it chose "none", the
    // refusal is a secure-channel failure).
    if (ex.certificateAsked && code != CURLE_OPERATION_TIMEDOUT)
        return ex.request->settings.clientCertChosen ? ERROR_WINHTTP_SECURE_FAILURE
                                                     : ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED;
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT: return ERROR_WINHTTP_TIMEOUT;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return ERROR_WINHTTP_NAME_NOT_RESOLVED;
        case CURLE_COULDNT_CONNECT: return ERROR_WINHTTP_CANNOT_CONNECT;
        case CURLE_URL_MALFORMAT: return ERROR_WINHTTP_INVALID_URL;
        // libcurl also gives this code when a redirect leads to a scheme that was not allowed,
        // such as https to http under the default policy.
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_TOO_MANY_REDIRECTS: return ERROR_WINHTTP_REDIRECT_FAILED;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE: return ERROR_WINHTTP_SECURE_FAILURE;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_HTTP2:
        case CURLE_BAD_CONTENT_ENCODING: return ERROR_WINHTTP_INVALID_SERVER_RESPONSE;
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE: return ERROR_WINHTTP_CONNECTION_ERROR;
        case CURLE_OUT_OF_MEMORY: return ERROR_NOT_ENOUGH_MEMORY;
        default: return ERROR_WINHTTP_INTERNAL_ERROR;
    }
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Header value of the final answer, by name (case-insensitive).
bool FindHeader(const Object& request, const std::string& name, std::string& value) {
    // Starts at 1 because entry 0 is the status line. When a header occurs more than once, the
    // first one is used.
    for (size_t i = 1; i < request.responseHeaders.size(); ++i) {
        const std::string& line = request.responseHeaders[i];
        auto colon = line.find(':');
        // Comparing the colon's position with the name's length rules out longer names that merely
        // begin the same way.
        if (colon == std::string::npos || colon != name.size()) continue;
        if (strncasecmp(line.c_str(), name.c_str(), colon) != 0) continue;
        size_t start = colon + 1;
        while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
        value = line.substr(start);
        return true;
    }
    return false;
}

// The length is in bytes and means two things: on success the text without its terminator, on
// failure the size needed with it. "OK" needs 6 bytes and reports 4 once copied. A null buffer is
// thus a way to ask for the size.
BOOL ReturnText(const std::string& text, LPVOID buffer, LPDWORD length) {
    std::u16string wide = platform::FromUtf8(text);
    DWORD needed = static_cast<DWORD>((wide.size() + 1) * sizeof(char16_t));
    if (!buffer || *length < needed) {
        *length = needed;
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, wide.c_str(), needed);
    *length = needed - sizeof(char16_t);
    return TRUE;
}

}  // namespace

WINBASEAPI HINTERNET WINAPI WinHttpOpen(LPCWSTR pszAgentW, DWORD dwAccessType, LPCWSTR, LPCWSTR,
                                        DWORD dwFlags) {
    if (dwFlags & WINHTTP_FLAG_ASYNC) {  // only synchronous sessions are served
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (dwAccessType != WINHTTP_ACCESS_TYPE_DEFAULT_PROXY &&
        dwAccessType != WINHTTP_ACCESS_TYPE_NO_PROXY &&
        dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY &&
        dwAccessType != WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Loads libcurl when the first session is opened. A failure is not reported here; it shows in
    // WinHttpReceiveResponse, which checks the loaded flag.
    EnsureCurl();
    auto session = std::make_shared<Object>();
    session->kind = Kind::Session;
    session->settings.agent = Narrow(pszAgentW);
    return Register(session);
}

WINBASEAPI HINTERNET WINAPI WinHttpConnect(HINTERNET hSession, LPCWSTR pswzServerName,
                                           INTERNET_PORT nServerPort, DWORD) {
    auto session = LookupKind(hSession, Kind::Session);
    if (!session) return nullptr;
    std::string host = Narrow(pswzServerName);
    // The host is pasted into a URL later, where these characters would end it early or change its
    // meaning: "a/b" would become host "a" with a path.
    if (host.empty() || host.find_first_of("/?#@ \t\r\n") != std::string::npos) {
        SetLastError(ERROR_WINHTTP_INVALID_URL);
        return nullptr;
    }
    auto connect = std::make_shared<Object>();
    connect->kind = Kind::Connect;
    connect->settings = session->settings;
    connect->parent = session;
    connect->host = IsIpv6Literal(host) ? "[" + host + "]" : host;
    connect->port = nServerPort;
    return Register(connect);
}

WINBASEAPI HINTERNET WINAPI WinHttpOpenRequest(HINTERNET hConnect, LPCWSTR pwszVerb,
                                               LPCWSTR pwszObjectName, LPCWSTR, LPCWSTR,
                                               LPCWSTR*, DWORD dwFlags) {
    auto connect = LookupKind(hConnect, Kind::Connect);
    if (!connect) return nullptr;
    auto request = std::make_shared<Object>();
    request->kind = Kind::Request;
    request->settings = connect->settings;
    request->parent = connect;
    // A null or empty verb means GET; any other is sent as given, with no change of case.
    request->verb = pwszVerb && *pwszVerb ? Narrow(pwszVerb) : "GET";
    std::string path = Narrow(pwszObjectName);
    // An empty name becomes "/" and "index.html" becomes "/index.html".
    if (path.empty() || path[0] != '/') path.insert(path.begin(), '/');
    // A blank or line break would split the request line, so callers must have percent-encoded
    // them already.
    if (path.find_first_of(" \t\r\n") != std::string::npos) {
        SetLastError(ERROR_WINHTTP_INVALID_URL);
        return nullptr;
    }
    request->path = path;
    request->secure = (dwFlags & WINHTTP_FLAG_SECURE) != 0;
    request->refresh = (dwFlags & WINHTTP_FLAG_REFRESH) != 0;
    return Register(request);
}

WINBASEAPI BOOL WINAPI WinHttpSendRequest(HINTERNET hRequest, LPCWSTR lpszHeaders,
                                          DWORD dwHeadersLength, LPVOID lpOptional,
                                          DWORD dwOptionalLength, DWORD, DWORD_PTR) {
    auto request = LookupKind(hRequest, Kind::Request);
    if (!request) return FALSE;
    if (lpszHeaders) {
        // A length of -1 marks zero-terminated text; otherwise exactly that many characters are
        // taken.
        std::u16string_view view = (dwHeadersLength == DWORD(-1))
                                       ? std::u16string_view(lpszHeaders)
                                       : std::u16string_view(lpszHeaders, dwHeadersLength);
        request->headers = platform::ToUtf8(view);
    }
    if (lpOptional && dwOptionalLength)
        request->requestBody.assign(static_cast<const char*>(lpOptional), dwOptionalLength);
    request->sent = true;
    // Results of an earlier exchange on this handle can no longer be read until the next one
    // succeeds.
    request->received = false;
    return TRUE;
}

WINBASEAPI BOOL WINAPI WinHttpReceiveResponse(HINTERNET hRequest, LPVOID) {
    auto request = LookupKind(hRequest, Kind::Request);
    if (!request) return FALSE;
    if (!request->sent) return Fail(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
    // Stays valid throughout the call, because the request held here owns a share of its
    // connection.
    const Object& connect = *request->parent;
    const Settings& s = request->settings;

    INTERNET_PORT port = connect.port;
    if (port == INTERNET_DEFAULT_PORT)
        port = request->secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
    std::string scheme = request->secure ? "https" : "http";
    std::string url = scheme + "://" + connect.host + ":" + std::to_string(port) + request->path;

    const CurlApi& api = Curl();
    if (!api.loaded) return Fail(ERROR_WINHTTP_INTERNAL_ERROR);
    CURL* curl = api.easy_init();
    if (!curl) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    // Cleared before the transfer because the callbacks append to these fields; leftovers would
    // count against the answer limit and mix with the new answer.
    request->body.clear();
    request->responseHeaders.clear();
    request->readPos = 0;
    request->status = 0;

    Exchange ex;
    ex.request = request.get();
    // Starts the idle clock now, so a server that never answers is also measured from the
    // beginning.
    ex.lastData = std::chrono::steady_clock::now();
    api.easy_setopt(curl, CURLOPT_URL, url.c_str());
    api.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its time-outs, which would disturb a process with
    // several threads.
    api.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    api.easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request->verb.c_str());
    // Changing the verb alone would leave libcurl waiting for the body that a HEAD answer
    // announces but does not carry.
    if (request->verb == "HEAD") api.easy_setopt(curl, CURLOPT_NOBODY, 1L);
    // libcurl does not copy POSTFIELDS, so either buffer must stay unchanged until easy_perform
    // returns. The size is given explicitly because a body may contain zero bytes.
    if (request->borrowedBody && request->borrowedSize) {
        api.easy_setopt(curl, CURLOPT_POSTFIELDS, request->borrowedBody);
        api.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request->borrowedSize));
    } else if (!request->requestBody.empty()) {
        api.easy_setopt(curl, CURLOPT_POSTFIELDS, request->requestBody.data());
        api.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request->requestBody.size()));
    }
    struct curl_slist* headers = nullptr;
    size_t start = 0;
    // Splits the stored text at CRLF into one list entry per header. The last line needs no CRLF:
    // end is then the text's size, and start moves past it and ends the loop.
    while (start < request->headers.size()) {
        size_t end = request->headers.find("\r\n", start);
        if (end == std::string::npos) end = request->headers.size();
        std::string line = request->headers.substr(start, end - start);
        if (!line.empty()) headers = api.slist_append(headers, line.c_str());
        start = end + 2;
    }
    if (request->refresh) {
        headers = api.slist_append(headers, "Pragma: no-cache");
        headers = api.slist_append(headers, "Cache-Control: no-cache");
    }
    // A name with nothing after the colon removes the header. Otherwise libcurl may send "Expect:
    // 100-continue" with a larger body and wait for the server's consent.
    headers = api.slist_append(headers, "Expect:");
    if (!s.agent.empty()) api.easy_setopt(curl, CURLOPT_USERAGENT, s.agent.c_str());
    api.easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // The proxy of the environment is not consulted: device pages are local.
    api.easy_setopt(curl, CURLOPT_PROXY, "");

    if (Limit(s.connectMs) > 0) {
        // libcurl's connect time-out covers the name lookup as well, so both limits are added:
        // 2000 ms to resolve and 5000 to connect give 7000.
        long connectMs = Limit(s.connectMs) + Limit(s.resolveMs);
        api.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    }
    // Idle time-outs alone let a server that trickles its answer hold the
    // caller as long as it likes.
    if (s.totalMs > 0) api.easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(s.totalMs));
    // Progress calls are off by default; without this line OnProgress would not run and the
    // receive time-out would have no effect.
    api.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    api.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    api.easy_setopt(curl, CURLOPT_XFERINFODATA, &ex);
    api.easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    api.easy_setopt(curl, CURLOPT_WRITEDATA, &ex);
    api.easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    api.easy_setopt(curl, CURLOPT_HEADERDATA, &ex);
    // curl_off_t is signed, so a larger limit is capped here and does not turn negative.
    curl_off_t limit = static_cast<curl_off_t>(std::min<uint64_t>(s.answerLimit, INT64_MAX));
    // Refuses an answer whose announced length is too large before its body is read. OnBody still
    // counts, since a length may not be announced.
    api.easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, limit);

    // A redirect keeps the scheme unless the caller allows every redirect,
    // or lets an http request move on to https (never the other way).
    const bool follows = s.redirectPolicy != WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    // Under the default policy an http request follows only to http, or to either scheme once
    // upgradeRedirects is set. An https request with the same flag still follows only to https.
    const bool bothSchemes = follows && (s.redirectPolicy == WINHTTP_OPTION_REDIRECT_POLICY_ALWAYS ||
                                         (s.upgradeRedirects && !request->secure));
    if (!follows) {
        // The redirect answer itself is then the result, and the caller can read its status and
        // Location header.
        api.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    } else {
        api.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        api.easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(s.maxRedirects));
        api.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, bothSchemes ? "http,https" : scheme.c_str());
    }
    // A request that may end on https checks the certificate as a secure one.
    if (request->secure || bothSchemes) {
        // The two flags are independent: one drops the check of the issuer chain, the other the
        // check that the certificate names this host.
        bool ignoreCa = s.securityFlags & SECURITY_FLAG_IGNORE_UNKNOWN_CA;
        bool ignoreCn = s.securityFlags & SECURITY_FLAG_IGNORE_CERT_CN_INVALID;
        api.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, ignoreCa ? 0L : 1L);
        api.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, ignoreCn ? 0L : 2L);
        const std::string roots = platform::TrustedRootsFile();
        struct stat st;
        // Without a regular file there, libcurl keeps its own default certificate store.
        if (!roots.empty() && stat(roots.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            api.easy_setopt(curl, CURLOPT_CAINFO, roots.c_str());
        api.easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, OnSslContext);
        // The same Exchange as for the other callbacks, so MapError sees the certificate request
        // next to the other flags.
        api.easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &ex);
    }

    CURLcode code = api.easy_perform(curl);
    long status = 0;
    // Must be read before easy_cleanup destroys the handle. After redirects it is the status of
    // the last answer.
    api.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // libcurl refers to this list during the transfer and does not take it over, so it is freed
    // here, after the transfer and on every outcome.
    api.slist_free_all(headers);
    api.easy_cleanup(curl);
    // The early refusal by announced size is reported as the same error as OnBody's own stop.
    if (code == CURLE_FILESIZE_EXCEEDED) ex.overflow = true;
    // Only a failed transfer ends here; a 404 or 500 is a complete answer and succeeds. Partial
    // data is dropped so that it cannot be taken for a whole answer.
    if (code != CURLE_OK) {
        request->body.clear();
        request->responseHeaders.clear();
        return Fail(MapError(code, ex));
    }
    request->status = status;
    request->received = true;
    return TRUE;
}

WINBASEAPI BOOL WINAPI WinHttpQueryHeaders(HINTERNET hRequest, DWORD dwInfoLevel, LPCWSTR pwszName,
                                           LPVOID lpBuffer, LPDWORD lpdwBufferLength,
                                           LPDWORD lpdwIndex) {
    auto request = LookupKind(hRequest, Kind::Request);
    if (!request) return FALSE;
    if (!lpdwBufferLength) return Fail(ERROR_INVALID_PARAMETER);
    if (!request->received) return Fail(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
    (void)pwszName;
    // One value is served per header, so any index but zero asks for something that does not
    // exist.
    if (lpdwIndex && *lpdwIndex != 0) return Fail(ERROR_WINHTTP_HEADER_NOT_FOUND);
    bool number = (dwInfoLevel & WINHTTP_QUERY_FLAG_NUMBER) != 0;
    // The low 16 bits name the item and the bits above carry flags such as the number flag.
    DWORD level = dwInfoLevel & 0xFFFF;

    std::string value;
    switch (level) {
        case WINHTTP_QUERY_STATUS_CODE: value = std::to_string(request->status); break;
        case WINHTTP_QUERY_STATUS_TEXT: {
            const std::string& line =
                request->responseHeaders.empty() ? std::string() : request->responseHeaders[0];
            size_t sp = line.find(' ');
            // The text follows the second space: "HTTP/1.1 404 Not Found" gives "Not Found". A
            // line without a second space gives an empty text.
            sp = sp == std::string::npos ? sp : line.find(' ', sp + 1);
            value = sp == std::string::npos ? std::string() : line.substr(sp + 1);
            break;
        }
        case WINHTTP_QUERY_CONTENT_LENGTH:
            if (!FindHeader(*request, "Content-Length", value))
                return Fail(ERROR_WINHTTP_HEADER_NOT_FOUND);
            break;
        case WINHTTP_QUERY_CONTENT_TYPE:
            if (!FindHeader(*request, "Content-Type", value))
                return Fail(ERROR_WINHTTP_HEADER_NOT_FOUND);
            break;
        case WINHTTP_QUERY_LOCATION:
            if (!FindHeader(*request, "Location", value))
                return Fail(ERROR_WINHTTP_HEADER_NOT_FOUND);
            break;
        case WINHTTP_QUERY_RAW_HEADERS_CRLF:
            for (const auto& line : request->responseHeaders) value += line + "\r\n";
            // A blank line ends the block, as it does on the wire.
            value += "\r\n";
            break;
        default: return Fail(ERROR_WINHTTP_HEADER_NOT_FOUND);
    }
    if (number) {
        // Only plain digits convert: a content length of "1234" does, while "text/html" or a
        // signed number is refused.
        if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos)
            return Fail(ERROR_WINHTTP_INVALID_HEADER);
        unsigned long long n = std::stoull(value);
        // The result is a 32-bit DWORD, so 4294967295 is the largest value that can be returned.
        if (n > 0xFFFFFFFFull) return Fail(ERROR_WINHTTP_INVALID_HEADER);
        if (!lpBuffer || *lpdwBufferLength < sizeof(DWORD)) {
            *lpdwBufferLength = sizeof(DWORD);
            return Fail(ERROR_INSUFFICIENT_BUFFER);
        }
        DWORD d = static_cast<DWORD>(n);
        std::memcpy(lpBuffer, &d, sizeof d);
        *lpdwBufferLength = sizeof(DWORD);
        return TRUE;
    }
    return ReturnText(value, lpBuffer, lpdwBufferLength);
}

WINBASEAPI BOOL WINAPI WinHttpQueryDataAvailable(HINTERNET hRequest,
                                                 LPDWORD lpdwNumberOfBytesAvailable) {
    auto request = LookupKind(hRequest, Kind::Request);
    if (!request) return FALSE;
    if (!request->received) return Fail(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
    size_t left = request->body.size() - request->readPos;
    // Hand the body out in pieces, as a socket would.
    if (lpdwNumberOfBytesAvailable)
        *lpdwNumberOfBytesAvailable = static_cast<DWORD>(std::min<size_t>(left, 65536));
    return TRUE;
}

WINBASEAPI BOOL WINAPI WinHttpReadData(HINTERNET hRequest, LPVOID lpBuffer,
                                       DWORD dwNumberOfBytesToRead, LPDWORD lpdwNumberOfBytesRead) {
    auto request = LookupKind(hRequest, Kind::Request);
    if (!request) return FALSE;
    if (!request->received) return Fail(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
    if (!lpBuffer && dwNumberOfBytesToRead) return Fail(ERROR_INVALID_PARAMETER);
    size_t left = request->body.size() - request->readPos;
    // Reading past the end is no error: the call succeeds with 0 bytes, which is how a read loop
    // knows to stop.
    size_t n = std::min<size_t>(left, dwNumberOfBytesToRead);
    if (n) std::memcpy(lpBuffer, request->body.data() + request->readPos, n);
    request->readPos += n;
    if (lpdwNumberOfBytesRead) *lpdwNumberOfBytesRead = static_cast<DWORD>(n);
    return TRUE;
}

WINBASEAPI BOOL WINAPI WinHttpSetTimeouts(HINTERNET hInternet, int nResolveTimeout,
                                          int nConnectTimeout, int nSendTimeout,
                                          int nReceiveTimeout) {
    auto object = Lookup(hInternet);
    if (!object) return Fail(ERROR_INVALID_HANDLE);
    // All four are checked before the first is stored, so a refused call leaves the old settings
    // whole.
    for (int t : {nResolveTimeout, nConnectTimeout, nSendTimeout, nReceiveTimeout})
        if (t < -1) return Fail(ERROR_INVALID_PARAMETER);
    object->settings.resolveMs = nResolveTimeout;
    object->settings.connectMs = nConnectTimeout;
    object->settings.sendMs = nSendTimeout;
    object->settings.receiveMs = nReceiveTimeout;
    return TRUE;
}

WINBASEAPI BOOL WINAPI WinHttpSetOption(HINTERNET hInternet, DWORD dwOption, LPVOID lpBuffer,
                                        DWORD dwBufferLength) {
    // Handles of every kind are taken, so an option set on a session or connection becomes the
    // default for children made later. Options that concern a single request check the kind
    // themselves.
    auto object = Lookup(hInternet);
    if (!object) return Fail(ERROR_INVALID_HANDLE);
    if (!lpBuffer || dwBufferLength < sizeof(DWORD)) return Fail(ERROR_INVALID_PARAMETER);
    DWORD value;
    // Copied because the caller's buffer need not be aligned for a DWORD.
    std::memcpy(&value, lpBuffer, sizeof value);
    Settings& s = object->settings;
    switch (dwOption) {
        // A value of 0xFFFFFFFF becomes -1 in the cast, which Limit treats as no limit.
        case WINHTTP_OPTION_RESOLVE_TIMEOUT: s.resolveMs = static_cast<int>(value); return TRUE;
        case WINHTTP_OPTION_CONNECT_TIMEOUT: s.connectMs = static_cast<int>(value); return TRUE;
        case WINHTTP_OPTION_SEND_TIMEOUT: s.sendMs = static_cast<int>(value); return TRUE;
        case WINHTTP_OPTION_RECEIVE_TIMEOUT:
        case WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT:
            s.receiveMs = static_cast<int>(value);
            return TRUE;
        case WINHTTP_OPTION_SECURITY_FLAGS:
            if (object->kind != Kind::Request) return Fail(ERROR_WINHTTP_INCORRECT_HANDLE_TYPE);
            s.securityFlags = value;
            return TRUE;
        case WINHTTP_OPTION_REDIRECT_POLICY:
            if (value > WINHTTP_OPTION_REDIRECT_POLICY_ALWAYS) return Fail(ERROR_INVALID_PARAMETER);
            s.redirectPolicy = value;
            return TRUE;
        case WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS: s.maxRedirects = value; return TRUE;
        case WINHTTP_OPTION_CLIENT_CERT_CONTEXT:
            // Only "no certificate" is served, which is what a request offers anyway.
            if (object->kind != Kind::Request) return Fail(ERROR_WINHTTP_INCORRECT_HANDLE_TYPE);
            if (value != 0) return Fail(ERROR_INVALID_PARAMETER);
            // The choice holds for the connection's later requests too.
            s.clientCertChosen = true;
            // Settings are otherwise copied only downward; without this write, the next request on
            // the connection would report the certificate as needed again.
            if (object->parent) object->parent->settings.clientCertChosen = true;
            return TRUE;
        case WINHTTP_OPTION_DISABLE_FEATURE:
            if (object->kind != Kind::Request) return Fail(ERROR_WINHTTP_INCORRECT_HANDLE_TYPE);
            // Kept as a redirect policy, so setting WINHTTP_OPTION_REDIRECT_POLICY afterwards
            // replaces it.
            if (value & WINHTTP_DISABLE_REDIRECTS)
                s.redirectPolicy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
            return TRUE;
        default: return Fail(ERROR_WINHTTP_INVALID_OPTION);
    }
}

WINBASEAPI BOOL WINAPI WinHttpCloseHandle(HINTERNET hInternet) {
    std::lock_guard lock(g_mutex);
    // Drops only the table's share. A call still running on the object, or a child that names it
    // as parent, keeps it alive until done.
    if (Table().erase(hInternet) == 0) return Fail(ERROR_INVALID_HANDLE);
    return TRUE;
}

namespace platform {

// Empty when there is no system root, which makes WinHttpReceiveResponse skip it. The file itself
// is not checked here.
std::string TrustedRootsFile() {
    const std::string root = SystemRoot();
    return root.empty() ? std::string() : root + "/certificates/roots.pem";
}

// Blocks until the answer is complete, so the caller's body must stay valid and unchanged only for
// the length of this call.
BOOL SendRequestBorrowingBody(HINTERNET handle, LPCWSTR headers, DWORD headersLength, const void* body,
                              DWORD bodyLength) {
    // The body is withheld here, because WinHttpSendRequest would copy it into the request.
    if (!WinHttpSendRequest(handle, headers, headersLength, nullptr, 0, bodyLength, 0)) return FALSE;
    auto request = Lookup(handle);
    if (!request) return Fail(ERROR_INVALID_HANDLE);
    // Without this, a body stored by an earlier send would go out whenever the borrowed one is
    // null or empty.
    request->requestBody.clear();
    request->borrowedBody = static_cast<const char*>(body);
    request->borrowedSize = body ? bodyLength : 0;
    BOOL ok = WinHttpReceiveResponse(handle, nullptr);
    // Saved so that the clean-up cannot alter the error the caller will read.
    const DWORD error = GetLastError();
    // The buffer belongs to the caller, so the pointer must not outlast this call; a later receive
    // on the handle would read from it.
    request->borrowedBody = nullptr;
    request->borrowedSize = 0;
    SetLastError(error);
    return ok;
}

PLATFORM_API BOOL SetHttpAnswerLimit(HINTERNET handle, uint64_t bytes) {
    auto object = Lookup(handle);
    if (!object) return Fail(ERROR_INVALID_HANDLE);
    // Takes effect at the next exchange of a request, or in children made from this handle
    // afterwards.
    object->settings.answerLimit = bytes;
    return TRUE;
}

PLATFORM_API BOOL SetHttpTimeLimit(HINTERNET handle, DWORD milliseconds) {
    auto object = Lookup(handle);
    if (!object) return Fail(ERROR_INVALID_HANDLE);
    // A larger value would turn negative as an int and fail the "greater than 0" test, which would
    // remove the limit; 0xFFFFFFFF becomes 2147483647.
    object->settings.totalMs = milliseconds > DWORD(INT32_MAX) ? INT32_MAX : int(milliseconds);
    return TRUE;
}

BOOL AllowRedirectToHttps(HINTERNET request) {
    auto object = LookupKind(request, Kind::Request);
    if (!object) return FALSE;
    // Matters only for a request opened without WINHTTP_FLAG_SECURE, and not when its policy is
    // never to follow.
    object->settings.upgradeRedirects = true;
    return TRUE;
}

}  // namespace platform

