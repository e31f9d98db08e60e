// Processes: CreateProcess over fork/exec, waits, exit codes, termination.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "win32/process_info.h"
#include "win32/system.h"
#include "platform/root.h"
#include "threads_internal.h"
#include "utf.h"


namespace platform::threads {

struct ProcessObject::State {
  pid_t pid = 0;
  bool child = false;  // started by us: its status is collected with waitpid
  bool self = false;
  bool finished = false;
  DWORD exitCode = STILL_ACTIVE;
  bool terminated = false;
  DWORD terminateCode = 0;
  ~State();
};

namespace {

std::mutex& TableMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}
// Children whose state is still referenced, and children whose handles were
// all closed before they ended (collected later so they leave no zombie).
std::map<pid_t, std::weak_ptr<ProcessObject::State>>& Children() {
  static auto* m = new std::map<pid_t, std::weak_ptr<ProcessObject::State>>;
  return *m;
}
std::vector<pid_t>& Orphans() {
  static auto* v = new std::vector<pid_t>;
  return *v;
}

void CollectOrphans() {
  std::lock_guard<std::mutex> lock(TableMutex());
  auto& orphans = Orphans();
  std::erase_if(orphans, [](pid_t pid) {
    int status;
    pid_t r = waitpid(pid, &status, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
  });
}

// Exit codes as a Windows parent sees them; a signal is reported the way a
// crashed or killed Windows program would be: not as success.
DWORD ExitCodeOf(int status, const ProcessObject::State& state) {
  if (WIFEXITED(status)) return DWORD(WEXITSTATUS(status));
  if (state.terminated) return state.terminateCode;
  if (WIFSIGNALED(status)) return DWORD(128 + WTERMSIG(status));
  return 1;
}

bool ProcessGone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  size_t paren = text.rfind(')');
  return paren == std::string::npos || paren + 2 >= text.size() || text[paren + 2] == 'Z' ||
         text[paren + 2] == 'X';
}

}  // namespace

ProcessObject::State::~State() {
  if (!child || finished) return;
  int status;
  if (waitpid(pid, &status, WNOHANG) == pid) return;
  std::lock_guard<std::mutex> lock(TableMutex());
  Children().erase(pid);
  Orphans().push_back(pid);
}

bool ProcessObject::Signalled() {
  State& s = *state;
  if (s.finished) return true;
  if (s.self) return false;
  if (s.child) {
    int status;
    pid_t r = waitpid(s.pid, &status, WNOHANG);
    if (r == s.pid) {
      s.exitCode = ExitCodeOf(status, s);
      s.finished = true;
    } else if (r < 0 && errno == ECHILD) {
      s.finished = true;
      if (s.exitCode == STILL_ACTIVE) s.exitCode = s.terminated ? s.terminateCode : 0;
    }
  } else if (ProcessGone(s.pid)) {
    // Not our child: its exit status is not ours to collect.
    s.finished = true;
    s.exitCode = s.terminated ? s.terminateCode : 0;
  }
  return s.finished;
}

std::shared_ptr<ProcessObject::State> ProcessStateFor(pid_t pid, bool child) {
  std::lock_guard<std::mutex> lock(TableMutex());
  auto& children = Children();
  auto it = children.find(pid);
  if (it != children.end())
    if (auto existing = it->second.lock()) return existing;
  auto state = std::make_shared<ProcessObject::State>();
  state->pid = pid;
  state->child = child;
  if (child) children[pid] = state;
  return state;
}

std::shared_ptr<KernelObject> SelfProcessObject() {
  static std::shared_ptr<ProcessObject>* self = [] {
    auto* p = new std::shared_ptr<ProcessObject>(std::make_shared<ProcessObject>());
    (*p)->state = std::make_shared<ProcessObject::State>();
    (*p)->state->pid = getpid();
    (*p)->state->self = true;
    return p;
  }();
  return *self;
}

std::string HostExecutable() { return platform::BuildOutputDir() + "/tovhost"; }

namespace {

std::u16string Lower(std::u16string s) {
  for (auto& c : s)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return s;
}

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool IsWindowsAbsolute(std::u16string_view p) {
  return (p.size() >= 3 && p[1] == u':' && (p[2] == u'\\' || p[2] == u'/')) || p.substr(0, 2) == u"\\\\";
}

// The program to run for a Windows program name: "rundll32.exe",
// "regsvr32.exe" and "tovhost.exe" are the host; a Windows path is looked
// for under the system root (with or without its ".exe"); a bare name in the
// build's output folder and the system folder. *prefix receives arguments that go before the
// caller's (the host's sub-command).
DWORD ResolveProgram(const std::u16string& program, std::string* exe, std::vector<std::string>* prefix) {
  size_t slash = program.find_last_of(u"\\/");
  std::u16string base = Lower(slash == std::u16string::npos ? program : program.substr(slash + 1));
  std::u16string stem = base.size() > 4 && base.substr(base.size() - 4) == u".exe" ? base.substr(0, base.size() - 4)
                                                                                   : base;
  if (stem == u"rundll32" || stem == u"regsvr32" || stem == u"tovhost") {
    *exe = HostExecutable();
    if (stem != u"tovhost") prefix->push_back(ToUtf8(stem));
    return IsExecutableFile(*exe) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  }
  std::vector<std::string> candidates;
  // Our programs have no ".exe": a name with one is also looked for without.
  auto addMapped = [&](const std::u16string& windowsPath) {
    if (auto mapped = platform::MapWindowsPath(windowsPath)) candidates.push_back(*mapped);
    if (windowsPath.size() > 4 && Lower(windowsPath.substr(windowsPath.size() - 4)) == u".exe")
      if (auto mapped = platform::MapWindowsPath(windowsPath.substr(0, windowsPath.size() - 4)))
        candidates.push_back(*mapped);
  };
  if (IsWindowsAbsolute(program)) {
    addMapped(program);
  } else if (!program.empty() && program[0] == u'/') {
    candidates.push_back(ToUtf8(program));  // a program of this machine named by its own path
  } else if (slash == std::u16string::npos) {
    std::string out = platform::BuildOutputDir();
    candidates.push_back(out + "/" + ToUtf8(base));
    candidates.push_back(out + "/" + ToUtf8(stem));
    addMapped(platform::SystemDir() + u"\\" + program);
  } else {
    addMapped(program);
  }
  for (auto& c : candidates) {
    if (IsExecutableFile(c)) {
      *exe = c;
      return ERROR_SUCCESS;
    }
  }
  return ERROR_FILE_NOT_FOUND;
}

std::vector<std::string> EnvironmentFrom(LPVOID block, bool unicode) {
  std::vector<std::string> env;
  if (!block) return platform::InheritedEnvironment();
  if (unicode) {
    for (const auto* p = static_cast<const char16_t*>(block); *p;) {
      std::u16string_view entry(p);
      env.push_back(ToUtf8(entry));
      p += entry.size() + 1;
    }
  } else {
    for (const char* p = static_cast<const char*>(block); *p;) {
      env.emplace_back(p);
      p += std::strlen(p) + 1;
    }
  }
  // The child belongs to the same machine: keep the variables that name it.
  for (const char* keep : {"TOV_SYSTEM_ROOT", "TOV_MODULE_DIR"}) {
    const char* v = std::getenv(keep);
    if (!v) continue;
    std::string prefix = std::string(keep) + "=";
    bool present = false;
    for (auto& e : env) present = present || e.compare(0, prefix.size(), prefix) == 0;
    if (!present) env.push_back(prefix + v);
  }
  return env;
}

DWORD ErrorOfErrno(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR:
      return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
      return ERROR_ACCESS_DENIED;
    case ENOEXEC:
      return ERROR_BAD_EXE_FORMAT;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_GEN_FAILURE;
  }
}

BOOL StartProcess(const std::u16string* applicationName, const std::u16string* commandLine, DWORD flags,
                  LPVOID environment, const std::u16string* currentDirectory, LPPROCESS_INFORMATION info) {
  if (!info || (!applicationName && !commandLine)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  CollectOrphans();
  std::u16string line = commandLine ? *commandLine : platform::BuildCommandLine({*applicationName});
  std::vector<std::u16string> args = platform::SplitCommandLine(line);
  std::u16string program = applicationName ? *applicationName : args[0];
  if (program.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  std::string exe;
  std::vector<std::string> argv{};
  DWORD err = ResolveProgram(program, &exe, &argv);
  if (err != ERROR_SUCCESS) {
    SetLastError(err);
    return FALSE;
  }
  argv.insert(argv.begin(), exe);
  for (size_t i = 1; i < args.size(); ++i) argv.push_back(ToUtf8(args[i]));

  std::vector<std::string> env = EnvironmentFrom(environment, (flags & CREATE_UNICODE_ENVIRONMENT) != 0);
  std::erase_if(env, [](const std::string& e) { return e.rfind("TOV_COMMAND_LINE=", 0) == 0; });
  env.push_back("TOV_COMMAND_LINE=" + ToUtf8(line));
  // A test's setting: the processes this one starts run in virtual time
  // (platform/clock.h).
  if (const char* v = std::getenv("TOV_CHILD_VIRTUAL_TIME"); v && std::strcmp(v, "1") == 0) {
    std::erase_if(env, [](const std::string& e) { return e.rfind("TOV_VIRTUAL_TIME=", 0) == 0; });
    env.push_back("TOV_VIRTUAL_TIME=1");
  }

  std::string cwd;
  if (currentDirectory && !currentDirectory->empty()) {
    auto mapped = platform::MapWindowsPath(*currentDirectory);
    struct stat st;
    if (!mapped || stat(mapped->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      SetLastError(ERROR_DIRECTORY);
      return FALSE;
    }
    cwd = *mapped;
  }

  // Everything the child needs is prepared before fork: after it, only
  // async-signal-safe calls.
  std::vector<char*> cargv, cenv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  for (auto& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  pid_t pid = fork();
  if (pid < 0) {
    close(report[0]);
    close(report[1]);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  if (pid == 0) {
    // Handles are ids of this process's table: nothing but stdio is passed on.
    if (syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */) != 0)
      for (int fd = 3; fd < 1024; ++fd)
        if (fd != report[1]) fcntl(fd, F_SETFD, FD_CLOEXEC);
    int e = 0;
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) e = errno;
    if (e == 0) {
      execve(cargv[0], cargv.data(), cenv.data());
      e = errno;
    }
    ssize_t ignored = write(report[1], &e, sizeof e);
    (void)ignored;
    _exit(127);
  }
  close(report[1]);
  int childErr = 0;
  ssize_t got;
  do {
    got = read(report[0], &childErr, sizeof childErr);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  auto state = ProcessStateFor(pid, true);
  if (got == sizeof childErr) {
    int status;
    waitpid(pid, &status, 0);
    state->finished = true;
    state->exitCode = 127;
    SetLastError(ErrorOfErrno(childErr));
    return FALSE;
  }
  auto process = std::make_shared<ProcessObject>();
  process->state = state;
  auto primary = std::make_shared<ProcessObject>();  // the primary thread ends with the process
  primary->state = state;
  info->hProcess = platform::RegisterHandle(process);
  info->hThread = platform::RegisterHandle(primary);
  info->dwProcessId = DWORD(pid);
  info->dwThreadId = DWORD(pid);
  return TRUE;
}

std::shared_ptr<ProcessObject> LookupProcess(HANDLE h) {
  auto p = std::dynamic_pointer_cast<ProcessObject>(ResolveHandle(h));
  if (!p) SetLastError(ERROR_INVALID_HANDLE);
  return p;
}

}  // namespace
}  // namespace platform::threads

using namespace platform::threads;

BOOL WINAPI CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES,
                           LPSECURITY_ATTRIBUTES, BOOL, DWORD dwCreationFlags, LPVOID lpEnvironment,
                           LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW, LPPROCESS_INFORMATION lpProcessInformation) {
  std::u16string app = lpApplicationName ? lpApplicationName : u"";
  std::u16string line = lpCommandLine ? lpCommandLine : u"";
  std::u16string dir = lpCurrentDirectory ? lpCurrentDirectory : u"";
  return StartProcess(lpApplicationName ? &app : nullptr, lpCommandLine ? &line : nullptr, dwCreationFlags,
                      lpEnvironment, lpCurrentDirectory ? &dir : nullptr, lpProcessInformation);
}

BOOL WINAPI CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES,
                           LPSECURITY_ATTRIBUTES, BOOL, DWORD dwCreationFlags, LPVOID lpEnvironment,
                           LPCSTR lpCurrentDirectory, LPSTARTUPINFOA, LPPROCESS_INFORMATION lpProcessInformation) {
  std::u16string app = FromNarrow(lpApplicationName);
  std::u16string line = FromNarrow(lpCommandLine);
  std::u16string dir = FromNarrow(lpCurrentDirectory);
  return StartProcess(lpApplicationName ? &app : nullptr, lpCommandLine ? &line : nullptr,
                      dwCreationFlags & ~DWORD(CREATE_UNICODE_ENVIRONMENT), lpEnvironment,
                      lpCurrentDirectory ? &dir : nullptr, lpProcessInformation);
}

BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
  auto process = LookupProcess(hProcess);
  if (!process) return FALSE;
  if (!lpExitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(platform::WaitMutex());
  *lpExitCode = process->Signalled() ? process->state->exitCode : STILL_ACTIVE;
  return TRUE;
}

BOOL WINAPI TerminateProcess(HANDLE hProcess, UINT uExitCode) {
  auto process = LookupProcess(hProcess);
  if (!process) return FALSE;
  if (process->state->self) _exit(int(uExitCode));
  std::lock_guard<std::mutex> lock(platform::WaitMutex());
  if (process->Signalled()) {
    SetLastError(ERROR_ACCESS_DENIED);  // as Windows answers for a process that has ended
    return FALSE;
  }
  process->state->terminated = true;
  process->state->terminateCode = uExitCode;
  if (kill(process->state->pid, SIGKILL) != 0) {
    process->state->terminated = false;
    SetLastError(errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

HANDLE WINAPI OpenProcess(DWORD, BOOL, DWORD dwProcessId) {
  if (dwProcessId == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto process = std::make_shared<ProcessObject>();
  if (pid_t(dwProcessId) == getpid()) {
    process->state = std::static_pointer_cast<ProcessObject>(SelfProcessObject())->state;
  } else {
    if (kill(pid_t(dwProcessId), 0) != 0 && errno == ESRCH) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    process->state = ProcessStateFor(pid_t(dwProcessId), false);
  }
  return platform::RegisterHandle(process);
}

HANDLE WINAPI GetCurrentProcess(void) { return TOV_PSEUDO_PROCESS; }

DWORD WINAPI GetProcessId(HANDLE Process) {
  auto process = LookupProcess(Process);
  return process ? DWORD(process->state->pid) : 0;
}

BOOL WINAPI GetProcessTimes(HANDLE hProcess, LPFILETIME lpCreationTime, LPFILETIME lpExitTime,
                            LPFILETIME lpKernelTime, LPFILETIME lpUserTime) {
  if (!lpCreationTime || !lpExitTime || !lpKernelTime || !lpUserTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto process = LookupProcess(hProcess);
  if (!process) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Field 22 of /proc/PID/stat: the start in clock ticks after boot; the
  // boot itself is "btime" of /proc/stat, in seconds after 1970.
  std::ifstream stat("/proc/" + std::to_string(process->state->pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  size_t close = line.rfind(')');
  if (close == std::string::npos) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  unsigned long long ticks = 0;
  for (int i = 3; i <= 22 && fields >> field; ++i)
    if (i == 22) ticks = std::strtoull(field.c_str(), nullptr, 10);
  // The boot is read once: /proc/stat is long on a machine of many
  // processors, and a creation time stays what it was when the clock is set.
  static std::atomic<unsigned long long> bootRead{0};
  unsigned long long boot = bootRead.load();
  if (!boot) {
    std::ifstream procStat("/proc/stat");
    while (std::getline(procStat, line))
      if (line.rfind("btime ", 0) == 0) boot = std::strtoull(line.c_str() + 6, nullptr, 10);
    bootRead = boot;
  }
  long hz = sysconf(_SC_CLK_TCK);
  if (!ticks || !boot || hz <= 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // 100 ns units after 1601-01-01.
  const unsigned long long kEpochDelta = 116444736000000000ull;
  unsigned long long t = kEpochDelta + boot * 10000000ull + ticks * (10000000ull / (unsigned long long)hz);
  lpCreationTime->dwLowDateTime = DWORD(t);
  lpCreationTime->dwHighDateTime = DWORD(t >> 32);
  *lpExitTime = FILETIME{0, 0};
  *lpKernelTime = FILETIME{0, 0};
  *lpUserTime = FILETIME{0, 0};
  return TRUE;
}

void WINAPI ExitProcess(UINT uExitCode) { std::exit(int(uExitCode)); }
