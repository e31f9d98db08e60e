/*
 * Runs the WinInet client calls against small local HTTP servers and checks the handles, bytes and
 * error codes that come back. The first three network tests each start a server whose lambda
 * decides the answer, open a session, send a request and read the result through the request
 * handle. The URL, status callback and error dialog tests need no server, since they check
 * parsing, handle closing and the scripted dialog. A failed open returns null and its reason has
 * to be read from GetLastError before another call replaces it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http_test_server.h"
#include "platform/ui.h"
#include "win32/base.h"
#include "win32/net.h"

namespace net_wininet_test {

namespace {

using httptest::Answer;
using httptest::HttpServer;

// Gathers a whole body by reading until a successful call delivers zero bytes. The 5000-byte page
// cannot fit in one piece of 1023, so at least five reads with data are needed, and a read may
// also deliver less than the buffer holds.
std::string ReadAll(HINTERNET file) {
    std::string body;
    char piece[1023];
    for (;;) {
        DWORD got = 0;
        EXPECT_TRUE(InternetReadFile(file, piece, sizeof piece, &got));
        // Zero bytes is the only end mark; a short piece does not mean the body is finished.
        if (got == 0) break;
        EXPECT_LE(got, sizeof piece);
        body.append(piece, got);
    }
    return body;
}

DWORD Status(HINTERNET request) {
    DWORD status = 0, size = sizeof status;
    // HTTP_QUERY_FLAG_NUMBER makes the call write the status as a DWORD instead of text, so size
    // has to be the size of a DWORD.
    EXPECT_TRUE(HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                               &size, nullptr));
    return status;
}

TEST(WinInetClient, OpenUrlReadsTheAnswerInPieces) {
    std::string page(5000, 'p');
    // The handler needs the port for its redirect, but the port is known only once the server
    // exists. It is therefore captured by reference and filled in before the first request is
    // sent.
    int port = 0;
    HttpServer server([&](const httptest::HttpRequest& req) {
        if (req.path == "/page?x=1") return Answer(200, page);
        if (req.path == "/toHttps")
            return Answer(302, "", "Location: https://127.0.0.1:" + std::to_string(port) + "/page\r\n");
        return Answer(404, "no");
    });
    port = server.port();
    std::string portText = std::to_string(port);
    // A port consists of ASCII digits, so copying char by char into char16_t gives correct UTF-16.
    std::u16string base = u"http://127.0.0.1:" + std::u16string(portText.begin(), portText.end());
    HINTERNET session = InternetOpenW(u"ZOR", INTERNET_OPEN_TYPE_PRECONFIG_WITH_NO_AUTOPROXY, nullptr, nullptr, 0);
    ASSERT_NE(session, nullptr);

    // The handler compares the path with "/page?x=1" exactly, so a 200 also shows that "#frag" was
    // not sent to the server.
    HINTERNET file = InternetOpenUrlW(session, (base + u"/page?x=1#frag").c_str(), nullptr, 0,
                                      INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0);
    ASSERT_NE(file, nullptr) << GetLastError();
    EXPECT_EQ(Status(file), 200u);
    EXPECT_EQ(ReadAll(file), page);
    EXPECT_TRUE(InternetCloseHandle(file));

    // A redirect to another scheme is refused without the redirect flags.
    EXPECT_EQ(InternetOpenUrlW(session, (base + u"/toHttps").c_str(), nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_HTTP_REDIRECT_FAILED));
    // Allowed, it reaches the (plain) server with TLS, which fails the handshake.
    EXPECT_EQ(InternetOpenUrlW(session, (base + u"/toHttps").c_str(), nullptr, 0,
                               INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP | INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS, 0),
              nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_WINHTTP_SECURE_FAILURE));
    // The flag for http-to-https alone lets an http address move on to https too.
    EXPECT_EQ(InternetOpenUrlW(session, (base + u"/toHttps").c_str(), nullptr, 0,
                               INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS, 0),
              nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_WINHTTP_SECURE_FAILURE));

    EXPECT_EQ(InternetOpenUrlW(session, u"ftp://127.0.0.1/x", nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INTERNET_UNRECOGNIZED_SCHEME));
    // The lambda turns the port number into UTF-16 inside the expression. Nothing may accept
    // connections on that port, or the expected error would not occur.
    std::u16string closed = u"http://127.0.0.1:" + [] {
        std::string p = std::to_string(httptest::ClosedPort());
        return std::u16string(p.begin(), p.end());
    }() + u"/";
    EXPECT_EQ(InternetOpenUrlW(session, closed.c_str(), nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INTERNET_CANNOT_CONNECT));
    InternetCloseHandle(session);
}

TEST(WinInetClient, PostWithHeaderAndBodyAndTextQueries) {
    std::string seen;
    HttpServer server([&](const httptest::HttpRequest& req) {
        // Keeps the raw request so that the test can check the exact bytes sent. The checks read
        // it after HttpSendRequestA has returned, when the handler has already answered.
        seen = req.raw;
        return Answer(201, "made", "Content-Type: text/plain\r\n");
    });
    HINTERNET session = InternetOpenA("accounting", INTERNET_OPEN_TYPE_PRECONFIG_WITH_NO_AUTOPROXY, nullptr, nullptr, 0);
    HINTERNET connect = InternetConnectA(session, "127.0.0.1", INTERNET_PORT(server.port()), nullptr,
                                         nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    ASSERT_NE(connect, nullptr);
    EXPECT_EQ(InternetConnectA(session, "127.0.0.1", 21, nullptr, nullptr, INTERNET_SERVICE_FTP, 0, 0), nullptr);
    HINTERNET request = HttpOpenRequestA(connect, "POST", "/jobs", "HTTP/1.1", "http://ref/", nullptr,
                                         INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION |
                                             INTERNET_FLAG_PRAGMA_NOCACHE,
                                         0);
    ASSERT_NE(request, nullptr);
    char body[] = "a=1&b=2";
    // A header length of -1 means the header text is zero-terminated and gets measured by the
    // call. The body length is given as 7, the characters of "a=1&b=2" without the terminator that
    // the array also holds.
    ASSERT_TRUE(HttpSendRequestA(request, "Content-Type: application/x-www-form-urlencoded", DWORD(-1), body, 7));
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(seen.rfind("POST /jobs HTTP/1.1\r\n", 0), 0u) << seen;
    EXPECT_NE(seen.find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
    EXPECT_NE(seen.find("Content-Length: 7\r\n"), std::string::npos);
    EXPECT_EQ(seen.substr(seen.size() - 7), "a=1&b=2");
    EXPECT_EQ(Status(request), 201u);

    char text[64];
    // Four bytes are too few for "text/plain". The failed call reports the room needed, 10
    // characters plus the terminator, which is 11; the successful call below reports 10, without
    // the terminator.
    DWORD size = 4;
    EXPECT_FALSE(HttpQueryInfoA(request, HTTP_QUERY_CONTENT_TYPE, text, &size, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, 11u);
    size = sizeof text;
    ASSERT_TRUE(HttpQueryInfoA(request, HTTP_QUERY_CONTENT_TYPE, text, &size, nullptr));
    EXPECT_STREQ(text, "text/plain");
    EXPECT_EQ(size, 10u);
    InternetCloseHandle(request);
    InternetCloseHandle(connect);
    InternetCloseHandle(session);
}

TEST(WinInetClient, ReceiveTimeoutOption) {
    HttpServer slow([](const httptest::HttpRequest&) {
        // The answer is held back for 1500 ms, five times the 300 ms limit set below, so the
        // client has to give up first.
        usleep(1500 * 1000);
        return Answer(200, "late");
    });
    HINTERNET session = InternetOpenW(u"JX", INTERNET_OPEN_TYPE_PRECONFIG_WITH_NO_AUTOPROXY, nullptr, nullptr, 0);
    DWORD ms = 300;
    // The timeouts are set on the session before the URL is opened, and the request made from that
    // session must obey them.
    ASSERT_TRUE(InternetSetOptionW(session, INTERNET_OPTION_CONTROL_RECEIVE_TIMEOUT, &ms, sizeof ms));
    ASSERT_TRUE(InternetSetOptionW(session, INTERNET_OPTION_CONNECT_TIMEOUT, &ms, sizeof ms));
    // An unknown option number has to be refused with its own error, not silently accepted.
    EXPECT_FALSE(InternetSetOptionW(session, 9999, &ms, sizeof ms));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INTERNET_INVALID_OPTION));
    std::string p = std::to_string(slow.port());
    std::u16string url = u"http://127.0.0.1:" + std::u16string(p.begin(), p.end()) + u"/";
    EXPECT_EQ(InternetOpenUrlW(session, url.c_str(), nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INTERNET_TIMEOUT));
    InternetCloseHandle(session);
}

// Passing buffers with their sizes asks for copies of the components, and the decoding applies to
// those copies. The lengths count characters, not bytes: 64 going in is the room, and the value
// coming out is the length without the terminator.
TEST(WinInetClient, CrackUrlDecodesCopiedComponents) {
    char16_t path[64], extra[64], host[64];
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = 64;
    parts.lpszExtraInfo = extra;
    parts.dwExtraInfoLength = 64;
    parts.lpszHostName = host;
    parts.dwHostNameLength = 64;
    ASSERT_TRUE(InternetCrackUrlW(u"https://srv:444/a%20b/%C3%A9?q=%41", 0, ICU_DECODE, &parts));
    EXPECT_EQ(std::u16string(host), u"srv");
    EXPECT_EQ(parts.nPort, 444);
    EXPECT_EQ(parts.nScheme, INTERNET_SCHEME_HTTPS);
    // %20 becomes a space, and the two UTF-8 bytes %C3%A9 become the single character U+00E9. The
    // result "/a b/é" therefore has 6 characters.
    EXPECT_EQ(std::u16string(path), u"/a b/\u00e9");
    EXPECT_EQ(parts.dwUrlPathLength, 6u);
    // The query is decoded as well: %41 turns into "A", while the leading "?" stays part of the
    // extra info.
    EXPECT_EQ(std::u16string(extra), u"?q=A");
}

// The status callback of a connection reaches the requests it opens and
// hears each handle close, with that handle's own context.
struct Heard {
    HINTERNET handle;
    DWORD_PTR context;
    DWORD status;
};
// The callback is a plain function pointer and can capture nothing, so what it hears is collected
// in a global that each use has to clear first.
std::vector<Heard> g_heard;
void CALLBACK Listen(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID, DWORD) {
    g_heard.push_back({handle, context, status});
}

TEST(WinInetClient, StatusCallbacksHearTheirHandlesClose) {
    g_heard.clear();
    HINTERNET session = InternetOpenW(u"test", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    ASSERT_NE(session, nullptr);
    // The call returns the callback it replaces. It has to come before the connection is opened,
    // because the handles below get the callback from their parent.
    EXPECT_EQ(InternetSetStatusCallback(session, Listen), nullptr) << "no callback before";
    HINTERNET connect = InternetConnectW(session, u"127.0.0.1", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 7);
    ASSERT_NE(connect, nullptr);
    HINTERNET request = HttpOpenRequestW(connect, u"GET", u"/", nullptr, nullptr, nullptr, 0, 9);
    ASSERT_NE(request, nullptr);
    // The request is closed before its connection, which fixes the order of the two entries
    // checked below.
    EXPECT_TRUE(InternetCloseHandle(request));
    EXPECT_TRUE(InternetCloseHandle(connect));
    EXPECT_EQ(InternetSetStatusCallback(session, nullptr), Listen);
    EXPECT_TRUE(InternetCloseHandle(session));
    // Exactly two entries also means that opening the connection and the request reported nothing
    // to the callback.
    ASSERT_EQ(g_heard.size(), 2u) << "the session's callback was removed before it closed";
    EXPECT_EQ(g_heard[0].handle, request);
    EXPECT_EQ(g_heard[0].context, DWORD_PTR(9));
    EXPECT_EQ(g_heard[0].status, DWORD(INTERNET_STATUS_HANDLE_CLOSING));
    EXPECT_EQ(g_heard[1].handle, connect);
    EXPECT_EQ(g_heard[1].context, DWORD_PTR(7));
    // A closed handle gives the invalid marker and not null, because null would mean a valid
    // handle that had no callback.
    EXPECT_EQ(InternetSetStatusCallback(session, Listen), INTERNET_INVALID_STATUS_CALLBACK) << "closed";
}

// The error dialog is the scripted user's: cancelled unless a rule answers 0.
TEST(WinInetClient, ErrorDialogIsScriptedAndJournalled) {
    // The journal outlives a single test, and the count of entries below is exact, so it has to
    // start empty.
    platform::ui::ClearJournal();
    EXPECT_EQ(InternetErrorDlg(nullptr, nullptr, ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED,
                               FLAGS_ERROR_UI_FILTER_FOR_ERRORS, nullptr),
              DWORD(ERROR_CANCELLED));
    std::string error;
    auto script = platform::ui::UserScript::Parse("picker caption=\"InternetErrorDlg\" : answer 0\n", &error);
    ASSERT_TRUE(script) << error;
    platform::ui::SetScript(*script);
    EXPECT_EQ(InternetErrorDlg(nullptr, nullptr, ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED,
                               FLAGS_ERROR_UI_FILTER_FOR_ERRORS, nullptr),
              DWORD(ERROR_SUCCESS));
    // Removes the rule so that it cannot answer dialogs of later tests. The journal is kept and
    // can still be read afterwards.
    platform::ui::ClearScript();
    auto journal = platform::ui::Journal();
    ASSERT_EQ(journal.size(), 2u);
    // The journal text is the error code in decimal: ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED is
    // 12044.
    EXPECT_EQ(journal[0].text, u"12044");
    EXPECT_EQ(journal[0].answer, ERROR_CANCELLED);
    EXPECT_EQ(journal[1].answer, ERROR_SUCCESS);
    EXPECT_EQ(journal[1].by, "script");
}

}  // namespace

}  // namespace net_wininet_test
