// A fresh system root for one test: created empty, set as TOV_SYSTEM_ROOT,
// removed afterwards.
#pragma once
#include <string>

namespace tovtest {

class TempRoot {
 public:
  TempRoot();
  ~TempRoot();
  TempRoot(const TempRoot&) = delete;
  TempRoot& operator=(const TempRoot&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
  bool hadPrevious_ = false;
};

// Applies the machine settings the package installs with its driver (the
// package's registry text) to the current root, as an installation does.
// False when they cannot be read or applied.
bool InstallPackageMachineSettings();

// Path of a fixture under the test folder's data/ directory. Inline, so it
// takes the data folder of the test binary that includes it.
inline std::string DataFile(const std::string& name) {
#ifdef TOV_TEST_DATA_DIR
  return std::string(TOV_TEST_DATA_DIR) + "/" + name;
#else
  return name;
#endif
}

// The family's package as it ships (the printer-selection hub hooked in)
// copied into `folder` (made when missing); the folder, or "" when the copy
// fails or the package does not list the hub.
std::string CopyPackage(const std::string& folder);

// The package in `folder` turned into the one a site without print-time
// selection installs: no extension module and an event mapping that names
// no module, so a new queue is a plain queue of the family rather than a
// printer-selection queue (whose sheets and jobs follow the device the hub
// knows). False when the package's lists are not there.
bool UnhookHub(const std::string& folder);

// The shipped package without the hub, copied into `folder`; the folder,
// or "" when it cannot be made.
std::string WritePlainPackage(const std::string& folder);

// For a case whose subject reads a setting or loads a library once per process
// (as the bidi log switch or the device libraries are): runs the calling test
// again, alone, in a fresh process of this test binary and checks that it
// passes there. True in that fresh process, where the case goes on; false in
// the test's own process, where the case returns:
//   if (!tovtest::InOwnProcess()) return;
bool InOwnProcess();

// Runs a shell command and returns its exit status (for tests that check
// output with outside tools such as python3 or xmllint).
int RunShell(const std::string& command);

}  // namespace tovtest
