#include "ipp_printer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

extern char** environ;

namespace tovtest {

namespace {

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, int outFd,
            const std::string& log) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (const auto& e : extraEnv) env.push_back(e);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int devnull = open("/dev/null", O_RDWR);
  posix_spawn_file_actions_adddup2(&actions, devnull, 0);
  posix_spawn_file_actions_adddup2(&actions, outFd >= 0 ? outFd : devnull, 1);
  int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, logFd >= 0 ? logFd : devnull, 2);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(devnull);
  if (logFd >= 0) close(logFd);
  return pid;
}

bool Accepts(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

}  // namespace

int IppPrinter::FreeTcpPort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

IppPrinter::IppPrinter(const std::string& folder, const std::string& attributes, const std::vector<std::string>& extra)
    : folder_(folder) {
  mkdir(folder_.c_str(), 0700);
  mkdir((folder_ + "/spool").c_str(), 0700);
  {
    std::ofstream conf(folder_ + "/attributes.conf");
    conf << attributes << "\n";
    std::ofstream bus(folder_ + "/bus.conf");
    bus << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
           "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:dir="
        << folder_
        << "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/>"
           "</policy></busconfig>\n";
  }
  int fds[2];
  if (pipe(fds) != 0) return;
  bus_ = Spawn({"/usr/bin/timeout", "60", "/usr/bin/dbus-daemon", "--nofork", "--print-address=1",
                "--config-file=" + folder_ + "/bus.conf"},
               {}, fds[1], folder_ + "/bus.log");
  close(fds[1]);
  std::string address;
  pollfd p{fds[0], POLLIN, 0};
  for (int i = 0; i < 50 && address.find('\n') == std::string::npos; ++i) {
    if (poll(&p, 1, 100) > 0) {
      char buffer[256];
      ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      address.append(buffer, size_t(n));
    }
  }
  close(fds[0]);
  if (bus_ <= 0 || address.find('\n') == std::string::npos) {
    Stop(bus_);
    return;
  }
  address.resize(address.find('\n'));
  for (int attempt = 0; attempt < 3 && printer_ <= 0; ++attempt) {
    port_ = FreeTcpPort();
    std::vector<std::string> args = {"/usr/bin/timeout", "60", "/usr/sbin/ippeveprinter", "-r", "off", "-n",
                                     "localhost", "-p", std::to_string(port_), "-a", folder_ + "/attributes.conf",
                                     "-d", folder_ + "/spool"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("TestDevice");
    printer_ = Spawn(args, {"DBUS_SYSTEM_BUS_ADDRESS=" + address}, -1, folder_ + "/printer.log");
    bool ready = false;
    for (int i = 0; i < 100 && printer_ > 0 && !ready; ++i) {
      int status = 0;
      if (waitpid(printer_, &status, WNOHANG) == printer_) {
        printer_ = -1;
        break;
      }
      ready = Accepts(port_);
      if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ready) Stop(printer_);
  }
}

void IppPrinter::Stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 40; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

IppPrinter::~IppPrinter() {
  Stop(printer_);
  Stop(bus_);
}

std::string IppPrinter::Log() const {
  std::string out;
  for (const char* name : {"/printer.log", "/bus.log"}) {
    std::ifstream in(folder_ + name);
    out += std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return out;
}

std::string IppPrinter::uri() const { return "ipp://127.0.0.1:" + std::to_string(port_) + "/ipp/print"; }

}  // namespace tovtest
