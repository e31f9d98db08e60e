// Stand-in of the package's DNS-SD module. It browses and resolves services
// over unicast DNS (PTR, SRV, TXT and A queries) against the name server the
// system names in HKLM "SYSTEM\CurrentControlSet\Services\Tcpip\Parameters"
// "NameServer" (the first of a list separated by blanks or commas; an entry
// may carry ":port"). A browse ends when the server has answered the PTR
// query; a resolve when its SRV, TXT and A questions are answered; either
// ends earlier when stopped or when the time-out runs out.
#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/dns_sd_record.h"
#include "platform/name_server.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint16_t kTypeA = 1, kTypePtr = 12, kTypeTxt = 16, kTypeSrv = 33, kTypeOpt = 41;

struct Search {
  std::atomic<bool> stop{false};
};

std::mutex& RunningLock() {
  static auto* m = new std::mutex;
  return *m;
}
std::set<Search*>& Running() {
  static auto* s = new std::set<Search*>;
  return *s;
}

struct Server {
  sockaddr_in address{};
};

std::optional<Server> ConfiguredServer() {
  uint32_t address = 0;
  uint16_t port = 0;
  if (!platform::SystemNameServer(&address, &port)) return std::nullopt;
  Server server;
  server.address.sin_family = AF_INET;
  server.address.sin_port = htons(port);
  server.address.sin_addr.s_addr = address;
  return server;
}

// ---- messages ----

using Labels = std::vector<std::string>;

Labels SplitDotted(const std::string& text) {
  Labels labels;
  size_t at = 0;
  while (at < text.size()) {
    size_t dot = text.find('.', at);
    if (dot == std::string::npos) dot = text.size();
    if (dot > at) labels.push_back(text.substr(at, dot - at));
    at = dot + 1;
  }
  return labels;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
    if (x >= 'A' && x <= 'Z') x = (unsigned char)(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = (unsigned char)(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool SameLabels(const Labels& a, size_t from, const Labels& b) {
  if (a.size() - from != b.size()) return false;
  for (size_t i = 0; i < b.size(); ++i)
    if (!EqualNoCase(a[from + i], b[i])) return false;
  return true;
}

std::vector<uint8_t> Query(uint16_t id, const Labels& name, uint16_t type) {
  std::vector<uint8_t> m = {uint8_t(id >> 8), uint8_t(id), 0x01, 0x00, 0, 1, 0, 0, 0, 0, 0, 1};
  for (const std::string& label : name) {
    m.push_back(uint8_t(label.size()));
    m.insert(m.end(), label.begin(), label.end());
  }
  m.push_back(0);
  m.insert(m.end(), {uint8_t(type >> 8), uint8_t(type), 0, 1});
  // EDNS0: answers up to 4096 bytes over UDP.
  m.insert(m.end(), {0, 0, kTypeOpt, 0x10, 0x00, 0, 0, 0, 0, 0, 0});
  return m;
}

struct Record {
  uint16_t type = 0;
  const uint8_t* data = nullptr;  // in the message's bytes
  size_t length = 0;
};

struct Message {
  std::vector<uint8_t> bytes;
  std::vector<Record> answers;
  bool truncated = false;
};

// The labels of a (possibly compressed) name at `at` in the message; false
// on a malformed or looping name.
bool ReadName(const Message& message, const uint8_t* at, Labels& out) {
  out.clear();
  const uint8_t* begin = message.bytes.data();
  if (at < begin || at >= begin + message.bytes.size()) return false;
  u_char wire[NS_MAXCDNAME];
  if (ns_name_unpack(begin, begin + message.bytes.size(), at, wire, sizeof wire) < 0) return false;
  for (size_t i = 0; wire[i] != 0; i += 1 + size_t(wire[i]))
    out.emplace_back(reinterpret_cast<const char*>(&wire[i + 1]), wire[i]);
  return true;
}

// The question section of a query made by Query: its one name, type and class.
std::vector<uint8_t> QuestionOf(const std::vector<uint8_t>& query) {
  size_t at = 12;
  while (at < query.size() && query[at] != 0) at += 1 + query[at];
  return std::vector<uint8_t>(query.begin() + 12, query.begin() + long(std::min(at + 5, query.size())));
}

// A reply echoes the question it answers: the same name (letter case aside),
// type and class, as the one entry of its question section.
bool AnswersQuestion(const std::vector<uint8_t>& reply, const std::vector<uint8_t>& question) {
  if (reply.size() < 12 + question.size() || reply[4] != 0 || reply[5] != 1) return false;
  const size_t name = question.size() - 4;
  for (size_t i = 0; i < question.size(); ++i) {
    uint8_t a = reply[12 + i], b = question[i];
    if (i < name) {
      if (a >= 'A' && a <= 'Z') a = uint8_t(a - 'A' + 'a');
      if (b >= 'A' && b <= 'Z') b = uint8_t(b - 'A' + 'a');
    }
    if (a != b) return false;
  }
  return true;
}

// The answer section of the reply to `query`; false when the bytes are not
// such a reply (another id, another question).
bool Parse(Message& message, const std::vector<uint8_t>& query) {
  const uint16_t id = uint16_t(query[0] << 8 | query[1]);
  ns_msg handle;
  if (ns_initparse(message.bytes.data(), int(message.bytes.size()), &handle) < 0) return false;
  if (ns_msg_id(handle) != id || !ns_msg_getflag(handle, ns_f_qr)) return false;
  if (!AnswersQuestion(message.bytes, QuestionOf(query))) return false;
  message.truncated = ns_msg_getflag(handle, ns_f_tc) != 0;
  if (ns_msg_getflag(handle, ns_f_rcode) != ns_r_noerror) return true;  // an error answer: nothing found
  for (int i = 0; i < ns_msg_count(handle, ns_s_an); ++i) {
    ns_rr rr;
    if (ns_parserr(&handle, ns_s_an, i, &rr) < 0) return false;
    message.answers.push_back(Record{uint16_t(ns_rr_type(rr)), ns_rr_rdata(rr), size_t(ns_rr_rdlen(rr))});
  }
  return true;
}

int Remaining(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? int(left) : 0;
}

// Waits for the socket in slices, so a stop is seen soon.
bool WaitReadable(int s, const Search& search, Clock::time_point deadline) {
  while (!search.stop.load()) {
    const int left = Remaining(deadline);
    if (left == 0) return false;
    pollfd p{s, POLLIN, 0};
    const int r = poll(&p, 1, left < 100 ? left : 100);
    if (r > 0) return true;
    if (r < 0 && errno != EINTR) return false;
  }
  return false;
}

bool AskOverTcp(const Server& server, const std::vector<uint8_t>& query, Message& answer, const Search& search,
                Clock::time_point deadline) {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  bool ok = connect(s, reinterpret_cast<const sockaddr*>(&server.address), sizeof server.address) == 0;
  if (ok) {
    std::vector<uint8_t> framed = {uint8_t(query.size() >> 8), uint8_t(query.size())};
    framed.insert(framed.end(), query.begin(), query.end());
    ok = send(s, framed.data(), framed.size(), MSG_NOSIGNAL) == ssize_t(framed.size());
  }
  std::vector<uint8_t> in;
  while (ok) {
    if (in.size() >= 2 && in.size() >= 2 + size_t(in[0] << 8 | in[1])) break;
    if (!WaitReadable(s, search, deadline)) {
      ok = false;
      break;
    }
    uint8_t piece[4096];
    const ssize_t n = recv(s, piece, sizeof piece, 0);
    if (n <= 0) ok = false;
    else in.insert(in.end(), piece, piece + n);
  }
  close(s);
  if (!ok) return false;
  answer.bytes.assign(in.begin() + 2, in.begin() + 2 + long(in[0] << 8 | in[1]));
  return true;
}

// One question; false when no usable answer came.
bool Ask(const Server& server, const Labels& name, uint16_t type, Message& answer, const Search& search,
         Clock::time_point deadline) {
  // An answer decides where jobs go: its id is one nobody can guess, and
  // the socket, connected to the server, takes datagrams from it alone.
  uint16_t id = 0;
  if (getrandom(&id, sizeof id, 0) != ssize_t(sizeof id)) return false;
  const std::vector<uint8_t> query = Query(id, name, type);
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  bool ok = connect(s, reinterpret_cast<const sockaddr*>(&server.address), sizeof server.address) == 0 &&
            send(s, query.data(), query.size(), MSG_NOSIGNAL) == ssize_t(query.size());
  while (ok) {
    if (!WaitReadable(s, search, deadline)) {
      ok = false;
      break;
    }
    answer.bytes.assign(65536, 0);
    const ssize_t n = recv(s, answer.bytes.data(), answer.bytes.size(), 0);
    if (n <= 0) continue;
    answer.bytes.resize(size_t(n));
    answer.answers.clear();
    if (Parse(answer, query)) break;  // other datagrams are not ours
  }
  close(s);
  if (!ok) return false;
  if (answer.truncated) {
    answer = Message{};
    if (!AskOverTcp(server, query, answer, search, deadline) || !Parse(answer, query)) return false;
  }
  return true;
}

std::string Dotted(const Labels& labels) {
  std::string out;
  for (const std::string& l : labels) out += l + ".";
  return out;
}

struct Texts {
  std::string model, location, statusPage;
  bool hasModel = false, hasExtra = false;
};

Texts ReadTexts(const Record& r) {
  Texts t;
  size_t at = 0;
  while (at < r.length) {
    const size_t length = r.data[at++];
    if (at + length > r.length) break;
    const std::string entry(reinterpret_cast<const char*>(&r.data[at]), length);
    at += length;
    const size_t eq = entry.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = entry.substr(0, eq), value = entry.substr(eq + 1);
    if (EqualNoCase(key, "ty")) {
      t.model = value;
      t.hasModel = true;
    } else if (EqualNoCase(key, "note")) {
      t.location = value;
      t.hasExtra = true;
    } else if (EqualNoCase(key, "adminurl")) {
      t.statusPage = value;
      t.hasExtra = true;
    }
  }
  return t;
}

void Browse(const Server& server, const Search& search, Clock::time_point deadline, dnssd::Callback callback,
            void* context, const Labels& service, const std::string& typeText, const std::string& domainText) {
  Message answer;
  if (!Ask(server, service, kTypePtr, answer, search, deadline)) return;
  const Labels typeLabels = SplitDotted(typeText), domainLabels = SplitDotted(domainText);
  for (const Record& r : answer.answers) {
    if (search.stop.load()) return;
    if (r.type != kTypePtr) continue;
    Labels target;
    if (!ReadName(answer, r.data, target) || target.size() < 2 ||
        !SameLabels(target, 1, service))
      continue;
    dnssd::ServiceRecord record{};
    record.marker = dnssd::kRecordMarker;
    record.size = dnssd::kRecordSizeWithoutTexts;
    record.instanceName = target[0].c_str();
    record.address = "";
    record.domain = domainText.c_str();
    record.serviceType = typeText.c_str();
    callback(&record, context, dnssd::kEventRecord);
  }
}

void Resolve(const Server& server, const Search& search, Clock::time_point deadline, dnssd::Callback callback,
             void* context, const Labels& service, const std::string& instance, const std::string& typeText,
             const std::string& domainText) {
  if (instance.empty() || instance.size() > 63) return;
  Labels name = {instance};
  name.insert(name.end(), service.begin(), service.end());
  Message srv;
  if (!Ask(server, name, kTypeSrv, srv, search, deadline)) return;
  Labels host;
  for (const Record& r : srv.answers)
    if (r.type == kTypeSrv && r.length > 6 && ReadName(srv, r.data + 6, host)) break;
  if (host.empty()) return;
  Texts texts;
  Message txt;
  if (Ask(server, name, kTypeTxt, txt, search, deadline))
    for (const Record& r : txt.answers)
      if (r.type == kTypeTxt) texts = ReadTexts(r);
  Message a;
  if (!Ask(server, host, kTypeA, a, search, deadline)) return;
  std::string address;
  for (const Record& r : a.answers)
    if (r.type == kTypeA && r.length == 4) {
      address = std::to_string(r.data[0]) + "." + std::to_string(r.data[1]) + "." + std::to_string(r.data[2]) +
                "." + std::to_string(r.data[3]);
      break;
    }
  if (address.empty() || search.stop.load()) return;
  dnssd::ServiceRecord record{};
  record.marker = dnssd::kRecordMarker;
  record.size = texts.hasExtra ? dnssd::kRecordSizeWithTexts : dnssd::kRecordSizeWithoutTexts;
  record.instanceName = instance.c_str();
  record.address = address.c_str();
  record.model = texts.hasModel ? texts.model.c_str() : nullptr;
  record.domain = domainText.c_str();
  record.serviceType = typeText.c_str();
  record.locationText = texts.location.c_str();
  record.statusPageText = texts.statusPage.c_str();
  callback(&record, context, dnssd::kEventRecord);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) DWORD WINAPI StartDiscovery(dnssd::Callback callback, void* context,
                                                                             DWORD timeoutMs, const char* serviceType,
                                                                             const char* domain,
                                                                             const char* instanceName) {
  if (!callback || !serviceType || !*serviceType) return ERROR_INVALID_PARAMETER;
  const std::optional<Server> server = ConfiguredServer();
  if (!server) return ERROR_NOT_FOUND;
  const std::string typeText = Dotted(SplitDotted(serviceType));
  const std::string domainText = Dotted(SplitDotted(domain && *domain ? domain : "local."));
  Labels service = SplitDotted(typeText);
  for (const std::string& l : SplitDotted(domainText)) service.push_back(l);

  Search search;
  {
    std::lock_guard<std::mutex> lock(RunningLock());
    Running().insert(&search);
  }
  callback(&search, context, dnssd::kEventHandle);
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  if (instanceName)
    Resolve(*server, search, deadline, callback, context, service, instanceName, typeText, domainText);
  else
    Browse(*server, search, deadline, callback, context, service, typeText, domainText);
  {
    std::lock_guard<std::mutex> lock(RunningLock());
    Running().erase(&search);
  }
  return ERROR_SUCCESS;
}

extern "C" __attribute__((visibility("default"))) BOOL WINAPI StopDiscovery(void* handle) {
  std::lock_guard<std::mutex> lock(RunningLock());
  auto* search = static_cast<Search*>(handle);
  if (!Running().count(search)) return FALSE;
  search->stop.store(true);
  return TRUE;
}
