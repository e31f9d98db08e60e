/*
 * Starts child processes through CreateProcessW and checks exit codes, error codes, waits, working
 * directory, environment and process times. Tests that start a process first create a TempRoot,
 * because C: paths are looked up under its drive_c directory, where InstallScript places shell
 * scripts that stand in for Windows programs. RunToEnd covers commands that simply run and finish,
 * while tests that need the live process or special arguments call CreateProcessW themselves. What
 * an exit code cannot carry comes back through text files under the root.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/handles.h"
#include "test_root.h"
#include "win32/process_info.h"
#include "win32/system.h"
#include "win32/threads.h"

namespace threads_process_test {

namespace fs = std::filesystem;

namespace {

// A file that does not exist gives an empty string, which the rundll32 case with no loadable
// module relies on.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A shell script installed as a program under the root's C: drive.
void InstallScript(const tovtest::TempRoot& root, const std::string& name, const std::string& body) {
  std::string dir = root.path() + "/drive_c/tools";
  fs::create_directories(dir);
  std::string path = dir + "/" + name;
  // The temporary stream closes the file at the end of this statement. Linux refuses to execute a
  // file that is still open for writing, so the script must be closed before anything runs it.
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  chmod(path.c_str(), 0755);
}

// When started is FALSE only error is meaningful; when it is TRUE only exitCode is.
struct Outcome {
  BOOL started = FALSE;
  DWORD error = 0;
  DWORD exitCode = 0;
};

Outcome RunToEnd(const std::u16string& commandLine, const char16_t* application = nullptr) {
  Outcome run;
  // CreateProcessW takes a writable command line, so the const argument is copied.
  std::u16string line = commandLine;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // An empty line is passed as null, so with no application either, the call has no program to
  // start.
  run.started = CreateProcessW(application, line.empty() ? nullptr : line.data(), nullptr, nullptr, FALSE,
                               CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
  if (!run.started) {
    run.error = GetLastError();
    return run;
  }
  EXPECT_NE(pi.dwProcessId, 0u);
  // The wait is bounded to a minute. EXPECT is used because ASSERT cannot return from a function
  // with a result, and so the handles below are closed even after a failed check.
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(pi.hThread, 0), WAIT_OBJECT_0);  // the primary thread ended with it
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &run.exitCode));
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return run;
}

// Passes the log path to the child through the environment, which the child inherits because
// RunToEnd gives no block of its own. It must therefore exist before the run starts.
class ModuleLog {
 public:
  explicit ModuleLog(const tovtest::TempRoot& root) : path_(root.path() + "/module.log") {
    setenv("TOVTESTMOD_LOG", path_.c_str(), 1);
  }
  ~ModuleLog() { unsetenv("TOVTESTMOD_LOG"); }
  std::string Take() {
    std::string text = ReadFile(path_);
    // Removing the log keeps one case's lines out of the next; removing a missing file is not an
    // error here.
    fs::remove(path_);
    return text;
  }

 private:
  std::string path_;
};

}  // namespace

TEST(ThreadsProcessTest, Rundll32CallsTheModulesEntry) {
  tovtest::TempRoot root;
  ModuleLog log(root);
  const struct {
    const char16_t* line;
    DWORD exitCode;
    const char* logged;
  } cases[] = {
      // The wide entry wins when the module has one; the rest of the line is
      // passed exactly as written.
      {u"rundll32.exe tovtestmod.dll,Greet \"Queue 1\"  /x", 0, "attach\nGreetW:\"Queue 1\"  /x:10\ndetach\n"},
      {u"RUNDLL32 TOVTESTMOD.DLL,OnlyNarrow a b", 0, "attach\nOnlyNarrow:a b\ndetach\n"},
      {u"C:\\Windows\\System32\\rundll32.exe tovtestmod.dll,ExitWith 7", 7, "attach\n"},
      {u"rundll32.exe tovtestmod.dll,NoSuchEntry", 1, "attach\ndetach\n"},
      {u"rundll32.exe nosuchmodule.dll,Entry", 1, ""},
  };
  for (auto& c : cases) {
    Outcome run = RunToEnd(c.line);
    ASSERT_TRUE(run.started) << run.error;
    // Narrows the first 30 characters as a label, so every line in the table must be at least that
    // long.
    EXPECT_EQ(run.exitCode, c.exitCode) << std::string(c.line, c.line + 30);
    std::string logged = log.Take();
    // Keeps just "attach\n", which is 7 characters, so whatever the module logs after it is not
    // compared.
    if (c.exitCode == 7) logged = logged.substr(0, 7);  // exit without unloading
    EXPECT_EQ(logged, c.logged);
  }
}

TEST(ThreadsProcessTest, ProgramByWindowsPathGetsSplitArguments) {
  tovtest::TempRoot root;
  std::string out = root.path() + "/args.txt";
  // The brackets make empty arguments and inner spaces visible in the output.
  InstallScript(root, "args", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" + out + "'\nexit 5");
  // The program is found despite its different case and the added .EXE. A backslash before a quote
  // gives a plain quote, so c\"d arrives as c"d, while the two backslashes in e\\f precede no
  // quote and both stay.
  Outcome run = RunToEnd(u"C:\\Tools\\ARGS.EXE \"a b\" c\\\"d \"\" e\\\\f");
  ASSERT_TRUE(run.started) << run.error;
  EXPECT_EQ(run.exitCode, 5u);
  EXPECT_EQ(ReadFile(out), "[a b]\n[c\"d]\n[]\n[e\\\\f]\n");

  // The application name names the program; the line still gives arguments.
  run = RunToEnd(u"whatever x", u"C:\\tools\\args");
  ASSERT_TRUE(run.started) << run.error;
  // The first word of the line takes the program's place and is dropped, leaving x. The script's
  // redirection truncates the file, so nothing of the first run remains.
  EXPECT_EQ(ReadFile(out), "[x]\n");

  run = RunToEnd(u"C:\\tools\\missing.exe");
  EXPECT_FALSE(run.started);
  EXPECT_EQ(run.error, DWORD(ERROR_FILE_NOT_FOUND));
  run = RunToEnd(u"", nullptr);
  EXPECT_FALSE(run.started);
  EXPECT_EQ(run.error, DWORD(ERROR_INVALID_PARAMETER));
}

TEST(ThreadsProcessTest, TerminateOpenAndWaitTimeouts) {
  tovtest::TempRoot root;
  // With exec, sleep replaces the shell and keeps its process id, so terminating that id ends the
  // sleep itself rather than leaving it behind.
  InstallScript(root, "sleeper", "exec sleep 30");
  std::u16string line = u"C:\\tools\\sleeper";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 30), DWORD(WAIT_TIMEOUT));
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, DWORD(STILL_ACTIVE));

  // A second handle made from the id: ending the process through it must signal the first handle
  // too and show exit code 9 there.
  HANDLE opened = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pi.dwProcessId);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(GetProcessId(opened), pi.dwProcessId);
  EXPECT_TRUE(TerminateProcess(opened, 9));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(opened, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 9u);
  EXPECT_FALSE(TerminateProcess(pi.hProcess, 1));  // already ended
  for (HANDLE h : {opened, pi.hProcess, pi.hThread}) CloseHandle(h);

  // Our own process never signals; unknown ids are refused.
  HANDLE self = OpenProcess(SYNCHRONIZE, FALSE, DWORD(getpid()));
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(WaitForSingleObject(self, 0), DWORD(WAIT_TIMEOUT));
  EXPECT_EQ(WaitForSingleObject(GetCurrentProcess(), 0), DWORD(WAIT_TIMEOUT));
  EXPECT_TRUE(GetExitCodeProcess(GetCurrentProcess(), &code));
  EXPECT_EQ(code, DWORD(STILL_ACTIVE));
  CloseHandle(self);
  EXPECT_EQ(OpenProcess(SYNCHRONIZE, FALSE, 0), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(ThreadsProcessTest, WorkingDirectoryAndEnvironmentBlock) {
  tovtest::TempRoot root;
  std::string out = root.path() + "/env.txt";
  InstallScript(root, "show", "{ pwd; printf '%s|%s\\n' \"$FOO\" \"$TOV_SYSTEM_ROOT\"; } > '" + out + "'");
  fs::create_directories(root.path() + "/drive_c/Work Dir");
  // A Unicode block: "FOO=bar\0HOME=/nowhere\0\0". The root still follows.
  std::u16string block = u"FOO=bar";
  // Each NUL is appended on its own, since a literal containing one would be cut short there. The
  // last two end the HOME entry and then the block.
  block += u'\0';
  block += u"HOME=/nowhere";
  block += u'\0';
  block += u'\0';
  std::u16string line = u"C:\\tools\\show";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, block.data(),
                             u"C:\\work dir", &si, &pi))
      << GetLastError();
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  // The directory appears in its on-disk spelling although "work dir" was asked for, and
  // TOV_SYSTEM_ROOT is set although the block does not contain it.
  EXPECT_EQ(ReadFile(out), root.path() + "/drive_c/Work Dir\nbar|" + root.path() + "\n");

  EXPECT_FALSE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, u"C:\\no such dir", &si, &pi));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
}

namespace {

// Widens the high half before shifting, as shifting a 32-bit value by 32 is undefined. High 1 and
// low 5 give 4294967301.
unsigned long long FileTimeValue(const FILETIME& t) {
  return (unsigned long long)t.dwHighDateTime << 32 | t.dwLowDateTime;
}

}  // namespace

TEST(ThreadsProcessTest, ProcessTimesGiveTheStartOfTheProcess) {
  FILETIME created{}, exited{}, kernel{}, user{};
  ASSERT_TRUE(GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user));
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  // Started before now, and not before the test binary itself was written.
  EXPECT_LE(FileTimeValue(created), FileTimeValue(now));
  struct stat st {};
  ASSERT_EQ(stat("/proc/self/exe", &st), 0);
  // Converts Unix seconds to FILETIME's 100-nanosecond units and moves the epoch from 1970 to
  // 1601.
  unsigned long long written = 116444736000000000ull + (unsigned long long)st.st_mtim.tv_sec * 10000000ull;
  // Allows one second of slack, which is 10000000 of those units.
  EXPECT_GE(FileTimeValue(created) + 10000000ull, written);
  // The same start whichever handle names the process.
  HANDLE self = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, GetCurrentProcessId());
  ASSERT_NE(self, nullptr);
  FILETIME again{};
  ASSERT_TRUE(GetProcessTimes(self, &again, &exited, &kernel, &user));
  EXPECT_EQ(FileTimeValue(again), FileTimeValue(created));
  CloseHandle(self);

  // Clears the last error so that the code read below must come from the failing call.
  SetLastError(0);
  EXPECT_FALSE(GetProcessTimes(nullptr, &created, &exited, &kernel, &user));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(GetProcessTimes(GetCurrentProcess(), nullptr, &exited, &kernel, &user));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

}  // namespace threads_process_test
