// Version, names, environment expansion, folders and debug output.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/identity.h"
#include "platform/text.h"
#include "test_root.h"
#include "win32/windows.h"

namespace system_info_test {

namespace {

// A file that can't be opened reads as an empty string, so a missing log fails a comparison and
// doesn't stop the test.
std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(SystemVersion, ReportsTheConfiguredVersion) {
  OSVERSIONINFOEXW ex{};
  // The size must be set before the call: it is how the callee learns that the longer record lies
  // behind the plain record's pointer type.
  ex.dwOSVersionInfoSize = sizeof ex;
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex)));
  EXPECT_EQ(ex.dwMajorVersion, 10u);
  EXPECT_EQ(ex.dwMinorVersion, 0u);
  EXPECT_EQ(ex.dwBuildNumber, 19045u);
  EXPECT_EQ(ex.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
  EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);

  // The version is state of the whole process, so the test puts 10.0.19045 back at its end for the
  // tests that run after it.
  platform::SetWindowsVersion(6, 1, 7601);
  OSVERSIONINFOW plain{};
  plain.dwOSVersionInfoSize = sizeof plain;
  ASSERT_TRUE(GetVersionExW(&plain));
  EXPECT_EQ(plain.dwMajorVersion, 6u);
  EXPECT_EQ(plain.dwMinorVersion, 1u);
  EXPECT_EQ(plain.dwBuildNumber, 7601u);
  // The build sits in the high word, the minor version in the second byte and the major in the
  // lowest: 6.1.7601 packs to 0x1DB10106.
  EXPECT_EQ(GetVersion(), (7601u << 16) | (1u << 8) | 6u);
  OSVERSIONINFOA a{};
  a.dwOSVersionInfoSize = sizeof a;
  ASSERT_TRUE(GetVersionExA(&a));
  EXPECT_EQ(a.dwMajorVersion, 6u);

  // A wrong size is refused and the record left alone.
  OSVERSIONINFOW wrong{};
  wrong.dwOSVersionInfoSize = sizeof wrong - 4;
  SetLastError(0);
  EXPECT_FALSE(GetVersionExW(&wrong));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(wrong.dwMajorVersion, 0u);
  platform::SetWindowsVersion(10, 0, 19045);
}

TEST(SystemVersion, VersionFromTheEnvironment) {
  // The variable is read at the first use in a process: ask a fresh child.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Only a process that starts with TOV_WINVER set sees it: re-run
    // this binary for the one child test.
    setenv("TOV_WINVER", "6.1", 1);
    // Keeps the child's own test report out of the parent's output.
    freopen("/dev/null", "w", stdout);
    execl("/proc/self/exe", "self", "--gtest_filter=SystemVersion.EnvironmentChild", nullptr);
    // Reached only when execl fails. The non-zero code makes the parent's check fail, and _exit
    // skips the exit handlers and buffered output copied from the parent by fork.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  // The re-run binary exits with 0 only if its one selected test did not fail, so this status
  // carries the child's result back.
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(SystemVersion, EnvironmentChild) {
  const char* v = std::getenv("TOV_WINVER");
  // In an ordinary run of the whole binary the variable is normally absent and there is nothing to
  // check here.
  if (!v) GTEST_SKIP() << "run by VersionFromTheEnvironment";
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(GetVersionExW(&info));
  EXPECT_EQ(info.dwMajorVersion, 6u);
  EXPECT_EQ(info.dwMinorVersion, 1u);
  // The variable gives only "6.1"; the build number is filled in to match that version.
  EXPECT_EQ(info.dwBuildNumber, 7601u);
}

TEST(SystemNames, SizeRules) {
  platform::UserIdentity user;
  user.name = u"printuser";
  user.domain = u"OFFICE";
  user.sid = u"S-1-5-21-1-2-3-1001";
  // A fixed identity makes the lengths below predictable: "printuser" has 9 characters, 10 with
  // the terminator.
  platform::SetCurrentUser(user);

  WCHAR buf[64];
  DWORD n = 3;
  SetLastError(0);
  EXPECT_FALSE(GetUserNameW(buf, &n));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(n, 10u);  // with the terminator
  // The failed call left the needed size in n, so the retry passes exactly 10 and must succeed
  // with no room to spare.
  ASSERT_TRUE(GetUserNameW(buf, &n));
  EXPECT_EQ(std::u16string(buf), u"printuser");
  EXPECT_EQ(n, 10u);

  ULONG u = 5;
  EXPECT_FALSE(GetUserNameExW(NameSamCompatible, buf, &u));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
  // "OFFICE\printuser" has 16 characters. The failure reports 17, with the terminator, and the
  // success reports 16 without it, whereas GetUserNameW counts the terminator both times.
  EXPECT_EQ(u, 17u);
  ASSERT_TRUE(GetUserNameExW(NameSamCompatible, buf, &u));
  EXPECT_EQ(std::u16string(buf), u"OFFICE\\printuser");
  EXPECT_EQ(u, 16u);

  // The expected name is taken from the platform layer, so the test does not depend on what the
  // host is called.
  const std::u16string computer = platform::ToUpper(platform::ComputerName());
  n = 1;
  EXPECT_FALSE(GetComputerNameW(buf, &n));
  // The three name calls each have their own error for a short buffer, and callers that retry on
  // one code depend on the difference.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
  EXPECT_EQ(n, computer.size() + 1);
  ASSERT_TRUE(GetComputerNameW(buf, &n));
  EXPECT_EQ(std::u16string(buf), computer);
  EXPECT_EQ(n, computer.size());
  char abuf[32];
  DWORD an = sizeof abuf;
  ASSERT_TRUE(GetComputerNameA(abuf, &an));
  EXPECT_EQ(platform::FromAnsi(abuf), computer);
}

TEST(SystemEnvironment, ExpandSizeRulesAndMachineFolders) {
  // The user name feeds both %USERNAME% and the profile folder inside %TEMP% in the table below.
  platform::UserIdentity user;
  user.name = u"anna";
  user.domain = u"TOVPC";
  platform::SetCurrentUser(user);
  ASSERT_TRUE(SetEnvironmentVariableW(u"TovTestVar", u"value"));

  struct Case {
    const char16_t* in;
    std::u16string out;
  };
  const Case cases[] = {
      {u"%SystemRoot%\\System32", u"C:\\Windows\\System32"},
      {u"%windir%|%TEMP%", u"C:\\Windows|C:\\Users\\anna\\AppData\\Local\\Temp"},
      {u"%USERNAME%@%ProgramFiles%", u"anna@C:\\Program Files"},
      {u"[%tovtestvar%]", u"[value]"},            // names ignore case
      {u"%NoSuchVariable%", u"%NoSuchVariable%"}, // unknown names stay
      {u"100%", u"100%"},
      {u"%%TovTestVar%", u"%value"},              // "%%" is no name; the second '%' starts one
      {u"%No%TovTestVar%", u"%Novalue"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    // A null buffer of size 0 only asks for the size, which counts the terminator: "[value]" gives
    // 8.
    DWORD need = ExpandEnvironmentStringsW(c.in, nullptr, 0);
    EXPECT_EQ(need, c.out.size() + 1) << platform::ToUtf8(c.in);
    WCHAR buf[128];
    for (auto& ch : buf) ch = u'#';
    // One character short: the size is reported and nothing is written.
    EXPECT_EQ(ExpandEnvironmentStringsW(c.in, buf, need - 1), need);
    // The empty string needs 1, so its short call passes size 0; the marker check is kept to cases
    // with text.
    if (need > 1) {
      EXPECT_EQ(buf[0], u'#');
    }
    EXPECT_EQ(ExpandEnvironmentStringsW(c.in, buf, need), need);
    EXPECT_EQ(std::u16string(buf), c.out);
  }
  char abuf[64];
  EXPECT_EQ(ExpandEnvironmentStringsA("%windir%", abuf, sizeof abuf), 11u);
  EXPECT_STREQ(abuf, "C:\\Windows");

  // Get/Set/remove and the size rules of GetEnvironmentVariable.
  WCHAR v[8];
  EXPECT_EQ(GetEnvironmentVariableW(u"TOVTESTVAR", v, 5), 6u);  // needed, with the terminator
  // Six characters hold "value" and its terminator exactly. The return is then 5, so a result not
  // below the size passed in means the buffer was too short.
  EXPECT_EQ(GetEnvironmentVariableW(u"TOVTESTVAR", v, 6), 5u);
  EXPECT_EQ(std::u16string(v), u"value");
  ASSERT_TRUE(SetEnvironmentVariableW(u"TovTestVar", nullptr));
  // Cleared first because a return of 0 is ambiguous by itself; the error code is what identifies
  // a missing variable.
  SetLastError(0);
  EXPECT_EQ(GetEnvironmentVariableW(u"TovTestVar", v, 8), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));

  WCHAR dir[MAX_PATH];
  // Same rule as above: 11 with the terminator when the buffer is short, 10 without it on success.
  EXPECT_EQ(GetWindowsDirectoryW(dir, 5), 11u);
  EXPECT_EQ(GetWindowsDirectoryW(dir, MAX_PATH), 10u);
  EXPECT_EQ(std::u16string(dir), u"C:\\Windows");
  EXPECT_EQ(GetSystemDirectoryW(dir, MAX_PATH), 19u);
  EXPECT_EQ(std::u16string(dir), u"C:\\Windows\\System32");
}

TEST(SystemDebugOutput, GoesToTheLogOnlyWhenSwitchedOn) {
  // The log and the switch file both live under this root, so the test starts without either.
  tovtest::TempRoot root;
  unsetenv("TOV_DEBUG_OUTPUT");
  const std::string log = root.path() + "/logs/debug.log";
  OutputDebugStringW(u"not written");
  EXPECT_FALSE(platform::DebugOutputEnabled());
  EXPECT_EQ(access(log.c_str(), F_OK), -1);

  // Switched on by a file in the root.
  { std::ofstream(root.path() + "/debug-output.on"); }
  // The switch is noticed while the process runs, and an empty file is enough.
  EXPECT_TRUE(platform::DebugOutputEnabled());
  EXPECT_EQ(platform::DebugLogPath(), log);
  OutputDebugStringW(u"wide \x20AC");
  OutputDebugStringA("narrow line\n");
  OutputDebugStringA(nullptr);
  // Text is logged as UTF-8, so U+20AC becomes the bytes E2 82 AC. A newline is added where the
  // message lacks one and not doubled where it has one; the null message adds nothing.
  EXPECT_EQ(ReadAll(log), "wide \xE2\x82\xAC\nnarrow line\n");
  unlink((root.path() + "/debug-output.on").c_str());
  OutputDebugStringW(u"off again");

  // Or by the environment.
  setenv("TOV_DEBUG_OUTPUT", "1", 1);
  OutputDebugStringW(u"by env");
  unsetenv("TOV_DEBUG_OUTPUT");
  // "off again" is absent, so removing the file took effect at once, and the log was appended to,
  // not started anew.
  EXPECT_EQ(ReadAll(log), "wide \xE2\x82\xAC\nnarrow line\nby env\n");
}

TEST(SystemInfo, ProcessorProcessAndInterlocked) {
  SYSTEM_INFO si{};
  GetSystemInfo(&si);
  EXPECT_EQ(si.dwPageSize, static_cast<DWORD>(sysconf(_SC_PAGESIZE)));
  EXPECT_GE(si.dwNumberOfProcessors, 1u);
  EXPECT_EQ(si.u.s.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
  DWORD main = GetCurrentThreadId();
  DWORD other = 0;
  // The join comes before other is read, so the thread's write is complete and visible.
  std::thread([&] { other = GetCurrentThreadId(); }).join();
  EXPECT_NE(main, other);
  EXPECT_EQ(main, static_cast<DWORD>(syscall(SYS_gettid)));

  LONG volatile counter = 0;
  std::thread threads[4];
  for (auto& t : threads)
    t = std::thread([&] {
      // Four threads add 10000 each. A plain increment could lose updates and end below 40000.
      for (int i = 0; i < 10000; ++i) InterlockedIncrement(&counter);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 40000);
  // Decrement returns the new value, while the exchange, compare-exchange and exchange-add calls
  // below return the value from before the operation.
  EXPECT_EQ(InterlockedDecrement(&counter), 39999);
  EXPECT_EQ(InterlockedExchange(&counter, 5), 39999);
  EXPECT_EQ(InterlockedCompareExchange(&counter, 9, 4), 5);  // no swap
  EXPECT_EQ(counter, 5);
  EXPECT_EQ(InterlockedCompareExchange(&counter, 9, 5), 5);
  EXPECT_EQ(counter, 9);
  EXPECT_EQ(InterlockedExchangeAdd(&counter, -10), 9);
  EXPECT_EQ(counter, -1);

  EXPECT_EQ(GetUserDefaultUILanguage(), 1033);
  platform::SetUILanguage(1041);
  EXPECT_EQ(GetUserDefaultUILanguage(), 1041);
  EXPECT_EQ(GetThreadLocale(), 1041u);
  // The primary language is the low ten bits: 1041 is 0x411, which leaves 0x11.
  EXPECT_EQ(PRIMARYLANGID(GetUserDefaultLangID()), LANG_JAPANESE);
}

}  // namespace

}  // namespace system_info_test

// Other threads read the C library's environment without a lock (fontconfig
// as it starts, getenv anywhere): setting a variable leaves it alone, and a
// child process still inherits what was set and not what was removed.
TEST(SystemEnvironment, SettingAVariableLeavesTheCEnvironmentAndReachesChildren) {
  tovtest::TempRoot root;
  setenv("TOV_TEST_INHERITED", "from the parent", 1);
  setenv("TOV_TEST_REMOVED", "was here", 1);
  extern char** environ;
  // Adding a variable with setenv may move the environ array, so an unchanged pointer is evidence
  // that the call below did not go through it.
  char** const before = environ;
  ASSERT_TRUE(SetEnvironmentVariableW(u"TovTestChild", u"for the child"));
  ASSERT_TRUE(SetEnvironmentVariableW(u"TOV_TEST_REMOVED", nullptr));
  EXPECT_EQ(environ, before);
  EXPECT_EQ(std::getenv("TovTestChild"), nullptr);
  // Removal hides the variable from GetEnvironmentVariableW and from children, but getenv in this
  // process still finds it.
  EXPECT_STREQ(std::getenv("TOV_TEST_REMOVED"), "was here");
  WCHAR v[32];
  EXPECT_EQ(GetEnvironmentVariableW(u"TOVTESTCHILD", v, 32), 13u);
  EXPECT_EQ(GetEnvironmentVariableW(u"TOV_TEST_REMOVED", v, 32), 0u);

  // The root's drive_c directory is what the command line below addresses as C:.
  const std::string tools = root.path() + "/drive_c/tools", out = root.path() + "/env.txt";
  std::filesystem::create_directories(tools);
  // "${TOV_TEST_REMOVED-unset}" prints "unset" only if the variable does not exist, so one passed
  // on as empty would be told apart. The temporary stream is closed at the end of the statement,
  // before the script is run.
  std::ofstream(tools + "/show") << "#!/bin/sh\nprintf '%s|%s|%s\\n' \"$TovTestChild\" \"$TOV_TEST_INHERITED\" "
                                    "\"${TOV_TEST_REMOVED-unset}\" > '" << out << "'\n";
  chmod((tools + "/show").c_str(), 0755);
  // Held in a string of its own because CreateProcessW takes a writable command line, not a
  // literal.
  std::u16string line = u"C:\\tools\\show";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
      << GetLastError();
  // The output file is complete only once the child has ended, so the read must come after this
  // wait.
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  std::ifstream in(out);
  std::string seen;
  std::getline(in, seen);
  EXPECT_EQ(seen, "for the child|from the parent|unset");

  SetEnvironmentVariableW(u"TovTestChild", nullptr);
  unsetenv("TOV_TEST_INHERITED");
  unsetenv("TOV_TEST_REMOVED");
}
