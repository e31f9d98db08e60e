// A real DNS server (Debian's dnsmasq) for tests: serves the DNS-SD records
// (PTR, SRV, TXT, A) of a list of services on a free port of 127.0.0.1, from
// a configuration of the test's own; stopped by the destructor.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

namespace tovtest {

struct DnsSdService {
  std::string instance;            // kept as typed (upper case included)
  std::string host;                // target of the SRV record, e.g. "office.local"
  std::string address;             // A record of the host, dotted
  int port = 9100;                 // SRV port
  std::vector<std::string> texts;  // TXT strings, "key=value"
  // The host's address record also names the host back (a PTR record of the
  // address); false: the address alone.
  bool namedBack = true;
};

class DnsServer {
 public:
  // folder: a private folder of the test; type and domain without a final
  // dot ("_pdl-datastream._tcp", "local").
  // extraLines: further lines of the server's configuration (own records).
  DnsServer(const std::string& folder, const std::vector<DnsSdService>& services,
            const std::string& type = "_pdl-datastream._tcp", const std::string& domain = "local",
            const std::string& extraLines = "");
  ~DnsServer();
  DnsServer(const DnsServer&) = delete;
  DnsServer& operator=(const DnsServer&) = delete;

  bool running() const { return pid_ > 0; }
  int port() const { return port_; }
  // "127.0.0.1:<port>"
  std::string address() const;
  // Names this server as the system's resolver in the current root's
  // registry (what the DNS-SD module reads).
  bool MakeSystemResolver() const;
  // How many names of addresses (PTR questions under in-addr.arpa) the
  // server was asked, from its query log.
  int ReverseLookups() const;

 private:
  bool Answers() const;
  std::string folder_;
  std::string probeName_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace tovtest
