/*
 * Drives the WinHTTP calls against small HTTP servers run by the tests, and checks the splitting
 * of URLs without a network. Get opens session, connection and request in that order, lets a
 * callable adjust the request, sends it, and collects either the error or the status and body.
 * Tests that need another order of calls, such as asking for headers before the answer, open the
 * handles themselves. Server handlers run while the client call waits; the test variables they
 * capture are declared before the server and so outlive it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "http_test_server.h"
#include "win32/base.h"
#include "win32/net.h"

namespace net_winhttp_test {

namespace {

using httptest::Answer;
using httptest::HttpServer;

// `ok` means that an answer arrived, whatever its HTTP status. `error` is filled only when it is
// FALSE, `status` and `body` only when it is TRUE.
struct Result {
    BOOL ok = FALSE;
    DWORD error = 0;
    DWORD status = 0;
    std::string body;
};

// One GET through the full call sequence; sets up the request with `setup`.
template <typename Setup>
Result Get(const char16_t* host, int port, const char16_t* path, Setup setup) {
    Result r;
    HINTERNET session = WinHttpOpen(u"test agent", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                    WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a Result.
    EXPECT_NE(session, nullptr);
    HINTERNET connect = WinHttpConnect(session, host, INTERNET_PORT(port), 0);
    EXPECT_NE(connect, nullptr);
    HINTERNET request = WinHttpOpenRequest(connect, u"GET", path, nullptr, WINHTTP_NO_REFERER,
                                           WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_REFRESH);
    EXPECT_NE(request, nullptr);
    // The only point at which limits, time-outs and redirect policy can be set: the request exists
    // but nothing has been sent.
    setup(session, request);
    // The && keeps the receive from running after a failed send, so the last error is still that
    // of the call that failed.
    r.ok = WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA,
                              0, 0, 0) &&
           WinHttpReceiveResponse(request, nullptr);
    if (!r.ok) {
        // Taken before the handles are closed, since later calls may replace the last error.
        r.error = GetLastError();
    } else {
        // In: the size of the buffer. The number flag makes the call store the status as a DWORD
        // and not as text.
        DWORD size = sizeof r.status;
        EXPECT_TRUE(WinHttpQueryHeaders(request,
                                        WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                        WINHTTP_HEADER_NAME_BY_INDEX, &r.status, &size,
                                        WINHTTP_NO_HEADER_INDEX));
        for (;;) {
            // Zero bytes available marks the end of the body. Because the count starts at 0, a
            // failed query that leaves it untouched ends the loop too.
            DWORD avail = 0;
            EXPECT_TRUE(WinHttpQueryDataAvailable(request, &avail));
            if (avail == 0) break;
            std::string chunk(avail, '\0');
            DWORD got = 0;
            EXPECT_TRUE(WinHttpReadData(request, chunk.data(), avail, &got));
            // Asking for exactly the number of bytes announced must return all of them, in one
            // read.
            EXPECT_EQ(got, avail);
            r.body += chunk.substr(0, got);
        }
    }
    // Closed from the inside out: the request belongs to the connection, and the connection to the
    // session.
    EXPECT_TRUE(WinHttpCloseHandle(request));
    EXPECT_TRUE(WinHttpCloseHandle(connect));
    EXPECT_TRUE(WinHttpCloseHandle(session));
    return r;
}

// The plain case: the local server, with nothing set on the request.
Result Get(int port, const char16_t* path) {
    return Get(u"127.0.0.1", port, path, [](HINTERNET, HINTERNET) {});
}

TEST(WinHttpClient, FetchesBodyStatusAndHeaders) {
    std::string big(200000, 'x');
    // A repeating alphabet instead of one letter, so that a lost, repeated or swapped chunk
    // changes the text and does not just keep or change its length.
    for (size_t i = 0; i < big.size(); ++i) big[i] = char('a' + i % 26);
    std::string seenRequest;
    HttpServer server([&](const httptest::HttpRequest& req) {
        // Holds only the latest request, so it is examined before the next Get overwrites it.
        seenRequest = req.raw;
        if (req.path == "/DevMgmt/page.xml") return Answer(200, "<a>1</a>", "Content-Type: text/xml\r\n");
        if (req.path == "/big") return Answer(200, big);
        return Answer(404, "missing");
    });
    Result ok = Get(server.port(), u"DevMgmt/page.xml");  // a path without the leading slash
    ASSERT_TRUE(ok.ok) << ok.error;
    EXPECT_EQ(ok.status, 200u);
    EXPECT_EQ(ok.body, "<a>1</a>");
    // rfind with position 0 can match only at the start, so this tests a prefix. It shows that the
    // missing slash was added before the request went out.
    EXPECT_EQ(seenRequest.rfind("GET /DevMgmt/page.xml HTTP/1.1\r\n", 0), 0u) << seenRequest;
    EXPECT_NE(seenRequest.find("User-Agent: test agent\r\n"), std::string::npos) << seenRequest;

    Result large = Get(server.port(), u"/big");  // several chunks
    ASSERT_TRUE(large.ok);
    EXPECT_EQ(large.body, big);

    Result missing = Get(server.port(), u"/nothing");
    ASSERT_TRUE(missing.ok);  // an error status is an answer, not a failure
    EXPECT_EQ(missing.status, 404u);
    EXPECT_EQ(missing.body, "missing");
}

TEST(WinHttpClient, QueryHeadersNumbersTextAndBufferSizes) {
    HttpServer server([](const httptest::HttpRequest&) {
        return Answer(200, "hello", "Content-Type: text/plain\r\n");
    });
    HINTERNET session = WinHttpOpen(u"a", WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, 0);
    HINTERNET connect = WinHttpConnect(session, u"127.0.0.1", INTERNET_PORT(server.port()), 0);
    // A null method means GET.
    HINTERNET request = WinHttpOpenRequest(connect, nullptr, u"/", nullptr, nullptr, nullptr, 0);
    DWORD value = 0, size = sizeof value;
    // Before the answer, headers cannot be asked.
    EXPECT_FALSE(WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                     nullptr, &value, &size, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_WINHTTP_INCORRECT_HANDLE_STATE));
    ASSERT_TRUE(WinHttpSendRequest(request, nullptr, 0, nullptr, 0, 0, 0));
    ASSERT_TRUE(WinHttpReceiveResponse(request, nullptr));

    // The size is both input and output, so it is set again before each number is asked for.
    size = sizeof value;
    ASSERT_TRUE(WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
                                    nullptr, &value, &size, nullptr));
    EXPECT_EQ(value, 5u);
    EXPECT_EQ(size, 4u);

    // Text: first the size in bytes with the terminating zero, then the text.
    size = 0;
    EXPECT_FALSE(WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_TYPE, nullptr, nullptr, &size, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, 22u);  // "text/plain" + NUL, two bytes each
    char16_t text[32] = {};
    // Reuses the 22 bytes reported by the failed call, which is just enough. On success the size
    // becomes 20: ten characters of two bytes, now without the terminating zero.
    ASSERT_TRUE(WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_TYPE, nullptr, text, &size, nullptr));
    EXPECT_EQ(std::u16string(text), u"text/plain");
    EXPECT_EQ(size, 20u);

    size = sizeof value;
    // The answer carries no Location header. That has its own error, so it cannot be mistaken for
    // a buffer that is too small, although this buffer size is only four bytes.
    EXPECT_FALSE(WinHttpQueryHeaders(request, WINHTTP_QUERY_LOCATION, nullptr, text, &size, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_WINHTTP_HEADER_NOT_FOUND));

    // A connection handle is not a request.
    EXPECT_FALSE(WinHttpReceiveResponse(connect, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_WINHTTP_INCORRECT_HANDLE_TYPE));
    WinHttpCloseHandle(request);
    WinHttpCloseHandle(connect);
    WinHttpCloseHandle(session);
    // The session is already closed, so its handle is no longer known and a second close fails.
    EXPECT_FALSE(WinHttpCloseHandle(session));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(WinHttpClient, FailuresGiveWindowsErrorCodes) {
    // Closed port.
    Result closed = Get(httptest::ClosedPort(), u"/");
    EXPECT_FALSE(closed.ok);
    EXPECT_EQ(closed.error, DWORD(ERROR_WINHTTP_CANNOT_CONNECT));

    // A server that accepts but never answers in time.
    HttpServer slow([&](const httptest::HttpRequest&) {
        // Sleeps 40 times 50 ms, two seconds in all, well past the 300 ms that the client allows
        // for receiving.
        for (int i = 0; i < 40; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return Answer(200, "late");
    });
    Result late = Get(u"127.0.0.1", slow.port(), u"/", [](HINTERNET, HINTERNET request) {
        // The order is resolve, connect, send, receive, in milliseconds; 0 sets no limit on
        // resolving. Only the last value is short enough to expire here.
        EXPECT_TRUE(WinHttpSetTimeouts(request, 0, 1000, 1000, 300));
    });
    EXPECT_FALSE(late.ok);
    EXPECT_EQ(late.error, DWORD(ERROR_WINHTTP_TIMEOUT));

    // An answer longer than the limit.
    HttpServer big([](const httptest::HttpRequest& req) {
        if (req.path == "/nolength")  // no length announced: the limit stops the read
            return std::string("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n") + std::string(5000, 'z');
        return Answer(200, std::string(5000, 'z'));
    });
    // Both ways of ending a body are tried: an announced length, and the close of the connection.
    for (const char16_t* path : {u"/length", u"/nolength"}) {
        Result over = Get(u"127.0.0.1", big.port(), path, [](HINTERNET, HINTERNET request) {
            EXPECT_TRUE(platform::SetHttpAnswerLimit(request, 4096));
        });
        EXPECT_FALSE(over.ok);
        // The error comes from the send or receive call and not from a later read, so the body has
        // been measured before Get starts to read it.
        EXPECT_EQ(over.error, DWORD(ERROR_WINHTTP_RESPONSE_DRAIN_OVERFLOW));
        Result fits = Get(u"127.0.0.1", big.port(), path, [](HINTERNET, HINTERNET request) {
            // The limit is inclusive: a body of exactly 5000 bytes passes.
            EXPECT_TRUE(platform::SetHttpAnswerLimit(request, 5000));
        });
        EXPECT_TRUE(fits.ok);
        EXPECT_EQ(fits.body.size(), 5000u);
    }

    // A server that closes without answering.
    HttpServer mute([](const httptest::HttpRequest&) { return std::string(); });
    Result nothing = Get(mute.port(), u"/");
    EXPECT_FALSE(nothing.ok);
    // Differs from the closed port above: here the connection was made and then ended without an
    // answer.
    EXPECT_EQ(nothing.error, DWORD(ERROR_WINHTTP_CONNECTION_ERROR));
}

TEST(WinHttpClient, RedirectsKeepTheSchemeUnlessAllowed) {
    // The handler needs the port to build an absolute address, but the port is known only once the
    // server exists. It is captured by reference and filled in before the first request.
    int port = 0;
    HttpServer server([&](const httptest::HttpRequest& req) {
        if (req.path == "/same") return Answer(302, "", "Location: /target\r\n");
        if (req.path == "/other")
            return Answer(302, "", "Location: https://127.0.0.1:" + std::to_string(port) + "/target\r\n");
        if (req.path == "/ftp") return Answer(302, "", "Location: ftp://127.0.0.1/target\r\n");
        if (req.path == "/loop") return Answer(302, "", "Location: /loop\r\n");
        return Answer(200, "target");
    });
    port = server.port();
    Result same = Get(port, u"/same");
    ASSERT_TRUE(same.ok);
    EXPECT_EQ(same.status, 200u);
    EXPECT_EQ(same.body, "target");

    // Three redirects that are not followed to an end: from http to https, to a scheme that is not
    // HTTP, and to itself without end. All three give the same error.
    for (const char16_t* path : {u"/other", u"/ftp", u"/loop"}) {
        Result refused = Get(port, path);
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.error, DWORD(ERROR_WINHTTP_REDIRECT_FAILED));
    }
    // With redirects turned off, the redirect itself is the answer.
    Result never = Get(u"127.0.0.1", port, u"/other", [](HINTERNET, HINTERNET request) {
        // The policy is passed as a DWORD by address, together with its size. It concerns this
        // request only.
        DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
        EXPECT_TRUE(WinHttpSetOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy));
    });
    ASSERT_TRUE(never.ok);
    EXPECT_EQ(never.status, 302u);
}

// The time limit bounds the whole exchange even when each wait alone stays
// within its time-out.
TEST(WinHttpClient, TheTimeLimitEndsASlowExchange) {
    HttpServer server([](const httptest::HttpRequest&) {
        // Five times the 300 ms limit set below, yet within the default time-outs, as the second
        // Get shows by waiting for the same answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return Answer(200, "late");
    });
    Result bounded = Get(u"127.0.0.1", server.port(), u"/", [](HINTERNET, HINTERNET request) {
        EXPECT_TRUE(platform::SetHttpTimeLimit(request, 300));
    });
    EXPECT_FALSE(bounded.ok);
    EXPECT_EQ(bounded.error, DWORD(ERROR_WINHTTP_TIMEOUT));
    Result unbounded = Get(server.port(), u"/");
    EXPECT_TRUE(unbounded.ok);
    EXPECT_EQ(unbounded.body, "late");
    // This value was never returned by an open call, so it has to be refused as unknown and not
    // used as a pointer.
    EXPECT_FALSE(platform::SetHttpTimeLimit(reinterpret_cast<HINTERNET>(0x1234), 300));
}

TEST(WinHttpClient, Ipv6LiteralsAreBracketed) {
    // Nothing listens on this port of ::1; the failure must be a refused
    // connection, not an invalid or unresolved name.
    int port = httptest::ClosedPort();
    // The address is accepted with and without brackets, and both forms must get as far as the
    // attempt to connect.
    for (const char16_t* host : {u"::1", u"[::1]"}) {
        Result r = Get(host, port, u"/", [](HINTERNET, HINTERNET) {});
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, DWORD(ERROR_WINHTTP_CANNOT_CONNECT)) << std::string(host, host + 5).c_str();
    }
    HINTERNET session = WinHttpOpen(u"a", 0, nullptr, nullptr, 0);
    // A slash would end the host part of a URL, so it is refused when the connection handle is
    // made, before any name lookup.
    EXPECT_EQ(WinHttpConnect(session, u"host/evil", 80, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_WINHTTP_INVALID_URL));
    // Asynchronous sessions are refused at the open call; everything here works by blocking calls.
    EXPECT_EQ(WinHttpOpen(u"a", 0, nullptr, nullptr, WINHTTP_FLAG_ASYNC), nullptr);
    WinHttpCloseHandle(session);
}

TEST(WinHttpCrackUrl, SplitsComponents) {
    struct Case {
        const char16_t* url;
        INTERNET_SCHEME scheme;
        const char16_t* host;
        INTERNET_PORT port;
        const char16_t* path;
        const char16_t* extra;
        const char16_t* user;
    };
    // Without a port the scheme decides, so http gives 80. The extra part takes query and fragment
    // together, "?b=1#c". The scheme matches in capitals too, an IPv6 host keeps its brackets, and
    // "u:p" gives the user "u"; the password is not compared.
    const Case cases[] = {
        {u"http://printer/DevMgmt/x.xml", INTERNET_SCHEME_HTTP, u"printer", 80, u"/DevMgmt/x.xml", u"", u""},
        {u"https://10.0.0.5:8443/a?b=1#c", INTERNET_SCHEME_HTTPS, u"10.0.0.5", 8443, u"/a", u"?b=1#c", u""},
        {u"HTTP://u:p@[fe80::1]:631", INTERNET_SCHEME_HTTP, u"[fe80::1]", 631, u"", u"", u"u"},
    };
    for (const Case& c : cases) {
        URL_COMPONENTS parts{};
        parts.dwStructSize = sizeof parts;
        // A length of -1 with a null pointer asks for a pointer into the URL itself instead of a
        // copy. Such a part has no terminating zero, so the texts below are built from pointer and
        // length, and the URL must outlive them.
        parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength =
            parts.dwUserNameLength = DWORD(-1);
        ASSERT_TRUE(WinHttpCrackUrl(c.url, 0, 0, &parts));
        EXPECT_EQ(parts.nScheme, c.scheme);
        EXPECT_EQ(parts.nPort, c.port);
        EXPECT_EQ(std::u16string(parts.lpszHostName, parts.dwHostNameLength), c.host);
        EXPECT_EQ(std::u16string(parts.lpszUrlPath, parts.dwUrlPathLength), c.path);
        EXPECT_EQ(std::u16string(parts.lpszExtraInfo, parts.dwExtraInfoLength), c.extra);
        EXPECT_EQ(std::u16string(parts.lpszUserName, parts.dwUserNameLength), c.user);
    }
    // Copy into caller buffers: too small reports the size with the zero.
    char16_t host[4];
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    // "printer" has seven characters and needs eight with the zero, so four are too few. The
    // needed size comes back in this same field.
    parts.dwHostNameLength = 4;
    EXPECT_FALSE(WinHttpCrackUrl(u"http://printer/", 0, 0, &parts));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(parts.dwHostNameLength, 8u);

    // In order: a scheme that is not HTTP, no scheme at all, no host before the port, a port above
    // 65535, and a port with a letter in it.
    const char16_t* bad[] = {u"ftp://x/", u"printer/page", u"http://:80/", u"http://h:99999/", u"http://h:8a/"};
    for (const char16_t* url : bad) {
        // All lengths are zero, so no part is asked for and the refusal comes from the URL alone.
        URL_COMPONENTS p{};
        p.dwStructSize = sizeof p;
        EXPECT_FALSE(WinHttpCrackUrl(url, 0, 0, &p));
    }
}

}  // namespace

}  // namespace net_winhttp_test
