// What a started program reports: the recording programs of the launch tests
// send their name and arguments to a listener on 127.0.0.1 that the test
// opened. The header names no socket type, so it can sit beside the platform's.
#pragma once
#include <string>

namespace servicestest {

class LaunchRecorder {
 public:
  LaunchRecorder();
  ~LaunchRecorder();
  LaunchRecorder(const LaunchRecorder&) = delete;
  LaunchRecorder& operator=(const LaunchRecorder&) = delete;
  int port() const { return port_; }
  // The next program's report (read until it closes); empty when none came
  // within the bound of a broken test.
  std::string Next();
  // Writes a recording program at `path` (a local path) that reports `name`
  // and its arguments, one "[argument]" a line.
  void WriteProgram(const std::string& path, const std::string& name) const;

 private:
  int listener_ = -1;
  int port_ = 0;
};

}  // namespace servicestest
