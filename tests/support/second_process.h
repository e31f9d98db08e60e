// A second process of a test, started from a command line as the system
// starts one (the platform's CreateProcessW): it gets the test process's
// environment with the given variables set for it alone, so the test's own
// environment stays as it was, whatever the launch does.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "win32/base.h"

namespace tovtest {

class SecondProcess {
 public:
  // NAME=VALUE pairs that the child gets in place of (or besides) the test's.
  using Variables = std::vector<std::pair<std::string, std::string>>;

  explicit SecondProcess(std::u16string commandLine, const Variables& variables = {});
  // A child still running (a test that failed before waiting) is ended.
  ~SecondProcess();
  SecondProcess(const SecondProcess&) = delete;
  SecondProcess& operator=(const SecondProcess&) = delete;

  bool started() const { return process_ != nullptr; }
  // The last error of a start that failed.
  DWORD error() const { return error_; }

  // The bound only ends a hang: it lies far above any work a test waits
  // for.
  static constexpr DWORD kHangBoundMs = 120000;
  // Waits for the child's end; false when it did not start or is still
  // running after the bound. *exitCode gets its exit code.
  bool Wait(DWORD* exitCode, DWORD boundMs = kHangBoundMs);

 private:
  HANDLE process_ = nullptr;
  HANDLE thread_ = nullptr;
  DWORD error_ = 0;
  bool ended_ = false;
};

}  // namespace tovtest
