#include "test_root.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/identity.h"
#include "platform/ui.h"
#include "platform/registry_admin.h"

namespace tovtest {

namespace {
// Every case starts as the process started: a case that plays another user,
// serves a thread under a service's account or adds local groups gives the
// process its own identity back, so the cases after it do not run as that
// user (whose rights the registry and spooler stand-ins check); and the
// scripted user's script, journal and answer policy of a case that brought up
// UI without the UI fixture (which judges what it left) go with it.
class FreshIdentity : public ::testing::EmptyTestEventListener {
  void OnTestProgramStart(const ::testing::UnitTest&) override { start_ = platform::CurrentUser(); }
  void OnTestEnd(const ::testing::TestInfo&) override {
    platform::SetThreadUser(nullptr);
    platform::SetCurrentUser(start_);
    platform::ClearLocalGroups();
    platform::ui::ResetForTest();
  }
  platform::UserIdentity start_;
};

const bool kFreshIdentity = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshIdentity);
  return true;
}();
}  // namespace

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

bool InOwnProcess() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!test) return true;
  const std::string name = std::string(test->test_suite_name()) + "." + test->name();
  const char* running = std::getenv("TOV_TEST_OWN_PROCESS");
  if (running && name == running) return true;
  const std::string filter = "--gtest_filter=" + name;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "cannot start a process for " << name;
    return false;
  }
  if (pid == 0) {
    // The child's own variable, set between fork and exec, where no other
    // thread of it runs.
    setenv("TOV_TEST_OWN_PROCESS", name.c_str(), 1);
    execl("/proc/self/exe", "test", filter.c_str(), "--gtest_brief=1", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name << " failed in a process of its own";
  return false;
}

int RunShell(const std::string& command) {
  int rc = std::system(command.c_str());
  if (rc == -1) return -1;
  return WEXITSTATUS(rc);
}

namespace {
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

std::string CopyPackage(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(folder, ec);
  for (const auto& entry : fs::directory_iterator(TOV_PACKAGE_DIR, ec))
    if (entry.is_regular_file())
      fs::copy_file(entry.path(), fs::path(folder) / entry.path().filename(), fs::copy_options::overwrite_existing, ec);
  if (ec || ReadWhole(folder + "/tov.jxx").find("ExtensionDlls=tovhub.dll") == std::string::npos) return {};
  return folder;
}

bool UnhookHub(const std::string& folder) {
  const std::string listed = "ExtensionDlls=tovhub.dll\n", hook = "<module><file>tovhub.dll</file></module>";
  std::string jxx = ReadWhole(folder + "/tov.jxx");
  const size_t at = jxx.find(listed);
  if (at == std::string::npos) return false;
  jxx.replace(at, listed.size(), "ExtensionDlls=\n");
  std::ofstream(folder + "/tov.jxx", std::ios::binary) << jxx;
  std::string dem = ReadWhole(folder + "/tov.dem");
  for (size_t found; (found = dem.find(hook)) != std::string::npos;) dem.erase(found, hook.size());
  std::ofstream(folder + "/tov.dem", std::ios::binary) << dem;
  return true;
}

std::string WritePlainPackage(const std::string& folder) {
  return !CopyPackage(folder).empty() && UnhookHub(folder) ? folder : std::string();
}

}  // namespace tovtest
