// A small HTTP/1.1 server on the loopback address for the tests of the HTTP client and the device pages. It answers each
// connection from a handler (one request per connection, then closes) and
// stops when destroyed.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace httptest {

struct HttpRequest {
    std::string method;
    std::string path;
    std::string raw;
};

// The handler returns the full answer bytes; an empty answer closes silently.
using Handler = std::function<std::string(const HttpRequest&)>;

inline std::string Answer(int status, const std::string& body, const std::string& extra = {}) {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n" + extra + "\r\n" + body;
}

// A port that nothing listens on (bound, then released).
inline int ClosedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

class HttpServer {
public:
    // ipv6: listen on ::1 instead of 127.0.0.1 (ok() tells whether it could).
    explicit HttpServer(Handler handler, bool ipv6 = false) : handler_(std::move(handler)) {
        int one = 1;
        if (ipv6) {
            fd_ = socket(AF_INET6, SOCK_STREAM, 0);
            setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
            sockaddr_in6 addr{};
            addr.sin6_family = AF_INET6;
            addr.sin6_addr = in6addr_loopback;
            ok_ = bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
            socklen_t len = sizeof addr;
            getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
            port_ = ntohs(addr.sin6_port);
        } else {
            fd_ = socket(AF_INET, SOCK_STREAM, 0);
            setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ok_ = bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
            socklen_t len = sizeof addr;
            getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
            port_ = ntohs(addr.sin_port);
        }
        ok_ = ok_ && listen(fd_, 16) == 0;
        thread_ = std::thread([this] { Run(); });
    }
    bool ok() const { return ok_; }
    ~HttpServer() {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    int port() const { return port_; }
    int requests() const { return requests_; }
    bool stopping() const { return stop_; }

private:
    void Run() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            std::string raw;
            char buf[4096];
            while (raw.find("\r\n\r\n") == std::string::npos && raw.size() < 65536) {
                pollfd q{c, POLLIN, 0};
                if (poll(&q, 1, 1000) <= 0) break;
                ssize_t n = recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                raw.append(buf, size_t(n));
            }
            HttpRequest req;
            req.raw = raw;
            size_t sp1 = raw.find(' ');
            size_t sp2 = sp1 == std::string::npos ? sp1 : raw.find(' ', sp1 + 1);
            if (sp2 != std::string::npos) {
                req.method = raw.substr(0, sp1);
                req.path = raw.substr(sp1 + 1, sp2 - sp1 - 1);
            }
            ++requests_;
            std::string answer = handler_(req);
            size_t off = 0;
            while (off < answer.size()) {
                ssize_t n = send(c, answer.data() + off, answer.size() - off, MSG_NOSIGNAL);
                if (n <= 0) break;
                off += size_t(n);
            }
            shutdown(c, SHUT_WR);
            close(c);
        }
    }

    Handler handler_;
    int fd_ = -1;
    bool ok_ = false;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

}  // namespace httptest
