#include "launch_recorder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace servicestest {

namespace {
// Only a broken test waits this long: a started program reports at once.
constexpr int kBoundMs = 30000;
}  // namespace

LaunchRecorder::LaunchRecorder() {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 8) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    return;
  port_ = ntohs(address.sin_port);
}

LaunchRecorder::~LaunchRecorder() {
  if (listener_ >= 0) close(listener_);
}

std::string LaunchRecorder::Next() {
  pollfd waiting{listener_, POLLIN, 0};
  if (listener_ < 0 || poll(&waiting, 1, kBoundMs) != 1) return {};
  const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  if (client < 0) return {};
  std::string report;
  for (;;) {
    pollfd reading{client, POLLIN, 0};
    if (poll(&reading, 1, kBoundMs) != 1) break;
    char buffer[4096];
    const ssize_t n = read(client, buffer, sizeof buffer);
    if (n <= 0) break;
    report.append(buffer, size_t(n));
  }
  close(client);
  return report;
}

void LaunchRecorder::WriteProgram(const std::string& path, const std::string& name) const {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << "#!/bin/bash\n{ printf '%s\\n' '" << name
                      << "'; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > /dev/tcp/127.0.0.1/" << port_
                      << "\n";
  chmod(path.c_str(), 0755);
}

}  // namespace servicestest
