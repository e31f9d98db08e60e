#include "snmp_agent.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace tovtest {

int SnmpAgent::FreeUdpPort() {
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  if (s < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  int port = 0;
  socklen_t len = sizeof(a);
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

SnmpAgent::SnmpAgent(const std::string& folder, const std::string& config) : folder_(folder) {
  std::string mk = "mkdir -p '" + folder_ + "/state'";
  if (std::system(mk.c_str()) != 0) return;
  {
    std::ofstream conf(folder_ + "/snmpd.conf");
    conf << config << "\n";
  }
  for (int attempt = 0; attempt < 5 && pid_ <= 0; ++attempt) {
    port_ = FreeUdpPort();
    if (!port_) continue;
    std::remove((folder_ + "/snmpd.log").c_str());
    pid_t child = fork();
    if (child == 0) {
      setenv("SNMP_PERSISTENT_DIR", (folder_ + "/state").c_str(), 1);
      setenv("MIBS", "", 1);
      std::string log = folder_ + "/snmpd.log";
      std::string conf = folder_ + "/snmpd.conf";
      std::string pid = folder_ + "/snmpd.pid";
      std::string listen = "udp:127.0.0.1:" + std::to_string(port_);
      execl("/usr/sbin/snmpd", "snmpd", "-f", "-Lf", log.c_str(), "-C", "-c", conf.c_str(), "-p", pid.c_str(),
            "-I", "-smux,mteTrigger,mteTriggerConf,hr_storage,hrh_storage", listen.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (child < 0) return;
    pid_ = child;
    // Ready when the agent answers sysUpTime; bounded to about three seconds.
    bool ready = false;
    for (int i = 0; i < 60 && !ready; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ready = Log().find("NET-SNMP version") != std::string::npos;
    }
    if (!ready && pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
}

SnmpAgent::~SnmpAgent() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  for (int i = 0; i < 40; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

std::string SnmpAgent::address() const { return "127.0.0.1:" + std::to_string(port_); }

std::string SnmpAgent::Log() const {
  std::ifstream in(folder_ + "/snmpd.log");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

long long SnmpAgent::ReadCounter(const std::string& community, const std::string& oid) const {
  std::string cmd = "MIBS= timeout 5 snmpget -v2c -r 0 -t 2 -Oqv -c '" + community + "' " + address() + " " + oid +
                    " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[128] = {};
  long long v = -1;
  if (fgets(buf, sizeof(buf), p)) v = std::atoll(buf);
  pclose(p);
  return v;
}

long long SnmpAgent::GetRequests(const std::string& community) const {
  return ReadCounter(community, "1.3.6.1.2.1.11.15.0");
}
long long SnmpAgent::GetNextRequests(const std::string& community) const {
  return ReadCounter(community, "1.3.6.1.2.1.11.16.0");
}
long long SnmpAgent::SetRequests(const std::string& community) const {
  return ReadCounter(community, "1.3.6.1.2.1.11.17.0");
}

}  // namespace tovtest
