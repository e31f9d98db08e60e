#include "dns_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "snmp_agent.h"
#include "win32/registry.h"

namespace tovtest {

namespace {

std::string Wire(const std::string& dotted) {
  std::string out;
  size_t at = 0;
  while (at < dotted.size()) {
    size_t dot = dotted.find('.', at);
    if (dot == std::string::npos) dot = dotted.size();
    out.push_back(char(dot - at));
    out += dotted.substr(at, dot - at);
    at = dot + 1;
  }
  out.push_back('\0');
  return out;
}

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

}  // namespace

DnsServer::DnsServer(const std::string& folder, const std::vector<DnsSdService>& services, const std::string& type,
                     const std::string& domain, const std::string& extraLines)
    : folder_(folder) {
  const std::string mk = "mkdir -p '" + folder_ + "'";
  if (std::system(mk.c_str()) != 0) return;
  const std::string service = type + "." + domain;
  probeName_ = service;
  const std::string conf = folder_ + "/dnsmasq.conf";
  {
    std::ofstream out(conf);
    out << "listen-address=127.0.0.1\nbind-interfaces\nno-resolv\nno-hosts\nno-poll\nlocal=/" << domain << "/\n"
        << "pid-file=\nlog-facility=" << folder_ << "/dnsmasq.log\nlog-queries\n" << extraLines;
    for (const DnsSdService& s : services) {
      const std::string name = s.instance + "." + service;
      // A raw record keeps the instance name's case (dnsmasq lowers the
      // targets of its PTR records).
      out << "dns-rr=" << service << ",12," << Hex(Wire(name)) << "\n";
      out << "srv-host=\"" << name << "\"," << s.host << "," << s.port << "\n";
      if (!s.texts.empty()) {
        out << "txt-record=\"" << name << "\"";
        for (const std::string& t : s.texts) out << ",\"" << t << "\"";
        out << "\n";
      }
      if (s.namedBack) out << "host-record=" << s.host << "," << s.address << "\n";
      else out << "address=/" << s.host << "/" << s.address << "\n";
    }
  }
  for (int attempt = 0; attempt < 5 && pid_ <= 0; ++attempt) {
    port_ = SnmpAgent::FreeUdpPort();
    if (!port_) continue;
    const pid_t child = fork();
    if (child == 0) {
      const std::string portOption = "--port=" + std::to_string(port_);
      execl("/usr/sbin/dnsmasq", "dnsmasq", "--keep-in-foreground", "-C", conf.c_str(), portOption.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    if (child < 0) return;
    pid_ = child;
    if (!Answers()) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
}

// Ready when the server answers a question; about five seconds at most.
bool DnsServer::Answers() const {
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  if (s < 0) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(uint16_t(port_));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string query("\x12\x34\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00", 12);
  query += Wire(probeName_);
  query += std::string("\x00\x0c\x00\x01", 4);
  bool ok = false;
  for (int i = 0; i < 25 && !ok; ++i) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) break;
    sendto(s, query.data(), query.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    pollfd p{s, POLLIN, 0};
    if (poll(&p, 1, 200) > 0) {
      char answer[512];
      ok = recv(s, answer, sizeof answer, 0) >= 12;
    }
  }
  close(s);
  return ok;
}

DnsServer::~DnsServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

int DnsServer::ReverseLookups() const {
  std::ifstream log(folder_ + "/dnsmasq.log");
  int count = 0;
  for (std::string line; std::getline(log, line);)
    if (line.find("query[PTR] ") != std::string::npos && line.find(".in-addr.arpa ") != std::string::npos) ++count;
  return count;
}

std::string DnsServer::address() const { return "127.0.0.1:" + std::to_string(port_); }

bool DnsServer::MakeSystemResolver() const {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters", 0, nullptr, 0,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  std::u16string value;
  for (char c : address()) value.push_back(char16_t(c));
  const LSTATUS rc = RegSetValueExW(key, u"NameServer", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                    DWORD((value.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

}  // namespace tovtest
