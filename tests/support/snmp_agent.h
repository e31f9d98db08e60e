// A real SNMP agent (Debian's snmpd) for tests: started on a free UDP port of
// 127.0.0.1 with a configuration of the test's own, stopped by the destructor.
#pragma once
#include <string>
#include <sys/types.h>

namespace tovtest {

class SnmpAgent {
 public:
  // config: snmpd.conf lines (communities, override and pass lines).
  // folder: a private folder of the test for the configuration, log and state.
  SnmpAgent(const std::string& folder, const std::string& config);
  ~SnmpAgent();
  SnmpAgent(const SnmpAgent&) = delete;
  SnmpAgent& operator=(const SnmpAgent&) = delete;

  bool running() const { return pid_ > 0; }
  int port() const { return port_; }
  // "127.0.0.1:<port>"
  std::string address() const;
  // One value read with Debian's snmpget (an independent client); -1 when
  // there is no answer.
  long long ReadCounter(const std::string& community, const std::string& oid) const;
  // The requests of a kind the agent has received (snmpInGetRequests,
  // snmpInGetNexts, snmpInSetRequests). A get reading counts itself: between
  // two readings of GetRequests, after - before - 1 requests came from others.
  long long GetRequests(const std::string& community) const;
  long long GetNextRequests(const std::string& community) const;
  long long SetRequests(const std::string& community) const;
  std::string Log() const;
  const std::string& folder() const { return folder_; }

  // A UDP port of 127.0.0.1 that nothing listens on right now.
  static int FreeUdpPort();

 private:
  std::string folder_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace tovtest
