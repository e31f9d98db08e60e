// DNS-SD answers, any bytes, to a browse and to a resolve of the DNS-SD
// module, from a name server on 127.0.0.1 that the machine's settings name.
// The first byte picks a browse (even) or a resolve (odd); then come the
// server's replies, each a length (two bytes) and its bytes, sent one to a
// question in turn. Unless a reply's first byte is odd, it goes out with the
// question's id and question put in front of its other bytes (flags, three
// counts, records), so that the module reads its records; once the replies
// are used up every question gets an empty answer. What the module reports
// is held to what a reply can carry.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/dns_sd_record.h"
#include "fuzz_fixture.h"
#include "win32/registry.h"

extern "C" DWORD WINAPI StartDiscovery(dnssd::Callback callback, void* context, DWORD timeoutMs,
                                       const char* serviceType, const char* domain, const char* instanceName);

namespace {

using Bytes = std::vector<uint8_t>;

class Server {
 public:
  Server() {
    socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (socket_ < 0 || bind(socket_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(socket_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
      std::abort();
    port_ = ntohs(a.sin_port);
    std::thread([this] { Serve(); }).detach();
  }
  int port() const { return port_; }
  void SetReplies(std::deque<Bytes> replies) {
    std::lock_guard<std::mutex> lock(lock_);
    replies_ = std::move(replies);
  }

 private:
  void Serve() {
    for (;;) {
      Bytes q(4096);
      sockaddr_in from{};
      socklen_t n = sizeof from;
      const ssize_t got = recvfrom(socket_, q.data(), q.size(), 0, reinterpret_cast<sockaddr*>(&from), &n);
      if (got < 12) continue;
      q.resize(size_t(got));
      size_t at = 12;
      while (at < q.size() && q[at] != 0) at += 1 + q[at];
      if (at + 5 > q.size()) continue;
      const Bytes question(q.begin() + 12, q.begin() + long(at + 5));
      Bytes given;
      bool any = false;
      {
        std::lock_guard<std::mutex> lock(lock_);
        if (!replies_.empty()) {
          given = std::move(replies_.front());
          replies_.pop_front();
          any = true;
        }
      }
      Bytes reply;
      if (any && !given.empty() && (given[0] & 1)) {
        reply.assign(given.begin() + 1, given.end());
      } else {
        // The question's own header and question, then the reply's bytes:
        // flags, answer, authority and additional counts, records.
        if (any && !given.empty()) given.erase(given.begin());
        given.resize(std::max<size_t>(given.size(), 8));
        reply = {q[0], q[1], uint8_t(given[0] | 0x80), given[1], 0, 1, given[2], given[3], given[4], given[5],
                 given[6], given[7]};
        reply.insert(reply.end(), question.begin(), question.end());
        reply.insert(reply.end(), given.begin() + 8, given.end());
        if (!any) reply[6] = reply[7] = reply[8] = reply[9] = reply[10] = reply[11] = 0;
      }
      sendto(socket_, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&from), sizeof from);
      // A forged reply that does not match is followed by the empty answer,
      // so the question does not wait for its time-out.
      if (any && !given.empty() && (given[0] & 1)) {
        Bytes empty = {q[0], q[1], 0x84, 0, 0, 1, 0, 0, 0, 0, 0, 0};
        empty.insert(empty.end(), question.begin(), question.end());
        sendto(socket_, empty.data(), empty.size(), 0, reinterpret_cast<const sockaddr*>(&from), sizeof from);
      }
    }
  }
  int socket_ = -1;
  int port_ = 0;
  std::mutex lock_;
  std::deque<Bytes> replies_;
};

Server& TheServer() {
  static Server* server = [] {
    tovfuzz::Queue();  // the system root first
    auto* s = new Server;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters", 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
      std::abort();
    std::u16string value;
    for (char c : "127.0.0.1:" + std::to_string(s->port())) value.push_back(char16_t(c));
    RegSetValueExW(key, u"NameServer", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   DWORD((value.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
    return s;
  }();
  return *server;
}

void WINAPI Report(const void* record, void*, DWORD event) {
  if (event != dnssd::kEventRecord) return;
  const auto* r = static_cast<const dnssd::ServiceRecord*>(record);
  if (r->marker != dnssd::kRecordMarker || !r->instanceName || !r->address) std::abort();
  // A label is at most 63 bytes; an address is dotted, four numbers.
  if (std::strlen(r->instanceName) > 63 || std::strlen(r->address) > 15) std::abort();
  if (r->size == dnssd::kRecordSizeWithTexts && (!r->locationText || !r->statusPageText)) std::abort();
  // The model, when there is one, is a whole text (the checker reads it to its end).
  if (r->model && std::strlen(r->model) > 0xFFFF) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Server& server = TheServer();
  tovfuzz::Bytes in(data, size);
  const bool resolve = in.Byte() & 1;
  std::deque<Bytes> replies;
  while (!in.empty() && replies.size() < 4) {
    size_t n = in.Byte();
    n |= size_t(in.Byte()) << 8;
    Bytes reply;
    while (n-- && !in.empty()) reply.push_back(in.Byte());
    replies.push_back(std::move(reply));
  }
  server.SetReplies(std::move(replies));
  StartDiscovery(&Report, nullptr, 2000, "_pdl-datastream._tcp", "local", resolve ? "Desk" : nullptr);
  return 0;
}
