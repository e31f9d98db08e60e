#include "test_root.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/registry_admin.h"

namespace tovtest {

TempRoot::TempRoot() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tovroot-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
  if (const char* prev = std::getenv("TOV_SYSTEM_ROOT")) {
    previous_ = prev;
    hadPrevious_ = true;
  }
  setenv("TOV_SYSTEM_ROOT", path_.c_str(), 1);
}

TempRoot::~TempRoot() {
  if (hadPrevious_)
    setenv("TOV_SYSTEM_ROOT", previous_.c_str(), 1);
  else
    unsetenv("TOV_SYSTEM_ROOT");
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

bool InstallPackageMachineSettings() {
  std::ifstream in(std::string(TOV_PACKAGE_DIR) + "/tov-machine.reg", std::ios::binary);
  if (!in) return false;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return platform::ImportRegistryText(text) == ERROR_SUCCESS;
}

int RunShell(const std::string& command) {
  int rc = std::system(command.c_str());
  if (rc == -1) return -1;
  return WEXITSTATUS(rc);
}

}  // namespace tovtest
