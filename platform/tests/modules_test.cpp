/*
 * Checks how Windows module names are found, loaded, counted and unloaded on top of shared
 * objects. Each test starts with its own TempRoot, and tests that watch the entry point add a
 * ModuleLog before loading, then compare the log's text after each step. Loads of the test module
 * are paired with frees, because a reference left over would keep the next test from seeing a
 * first load.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/handles.h"
#include "platform/root.h"
#include "test_root.h"
#include "win32/modules.h"
#include "win32/threads.h"

namespace modules_test {

namespace fs = std::filesystem;

namespace {

const std::string kModule = "libtovtestmod.so";

std::string OutputModule() { return platform::BuildOutputDir() + "/" + kModule; }

std::string DriverDir(const tovtest::TempRoot& root) {
  return root.path() + "/drive_c/Windows/System32/spool/drivers/x64/3";
}

// DllMain and the entries log what they were called with to this file.
class ModuleLog {
 public:
  // The module learns of the log through the environment, so this object must exist before the
  // module is loaded.
  explicit ModuleLog(const tovtest::TempRoot& root) : path_(root.path() + "/module.log") {
    setenv("TOVTESTMOD_LOG", path_.c_str(), 1);
  }
  ~ModuleLog() { unsetenv("TOVTESTMOD_LOG"); }
  // The file is read anew on each call, so the text holds all entries so far; if there is no file
  // yet, it is empty.
  std::string Text() const {
    std::ifstream in(path_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The returned length bounds the string, so a failed call gives an empty one and the uninitialised
// buffer is not read.
std::u16string FileName(HMODULE module) {
  WCHAR buffer[MAX_PATH];
  DWORD n = GetModuleFileNameW(module, buffer, MAX_PATH);
  return std::u16string(buffer, n);
}

}  // namespace

TEST(ModulesTest, WindowsNameFoundInDriverDirectoryWithItsWindowsPath) {
  tovtest::TempRoot root;
  ModuleLog log(root);
  fs::create_directories(DriverDir(root));
  fs::copy_file(OutputModule(), DriverDir(root) + "/" + kModule);

  // The upper-case Windows name must lead to libtovtestmod.so: case is ignored, the "lib" prefix
  // is added and the extension is exchanged.
  HMODULE module = LoadLibraryW(u"TOVTESTMOD.DLL");
  ASSERT_NE(module, nullptr) << GetLastError();
  // A module has two paths: callers of the Windows function see the drive_c location as C:\, while
  // ModuleFilePath gives the real file.
  EXPECT_EQ(FileName(module), u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\tovtestmod.dll");
  EXPECT_EQ(platform::ModuleFilePath(module), DriverDir(root) + "/" + kModule);

  auto add = reinterpret_cast<int (*)(int, int)>(GetProcAddress(module, "TestAdd"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(40, 2), 42);
  // The module finds itself from an address inside it.
  auto self = reinterpret_cast<HMODULE (*)()>(GetProcAddress(module, "TestSelf"));
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(self(), module);
  EXPECT_TRUE(FreeLibrary(module));
}

TEST(ModulesTest, NameFormsFallBackToOutputFolderAndShareOneModule) {
  tovtest::TempRoot root;
  ModuleLog log(root);
  // Not in the driver directory: found in the build's output folder, by every
  // spelling of the name, as one module.
  HMODULE a = LoadLibraryW(u"tovtestmod.dll");
  ASSERT_NE(a, nullptr) << GetLastError();
  EXPECT_EQ(LoadLibraryW(u"TovTestMod"), a);
  // The test creates no such folder; the file name alone leads to the module.
  EXPECT_EQ(LoadLibraryA("C:\\Some\\Folder\\TOVTESTMOD.DLL"), a);
  EXPECT_EQ(LoadLibraryExW(u"tovtestmod.dll", nullptr, LOAD_WITH_ALTERED_SEARCH_PATH), a);
  EXPECT_EQ(GetModuleHandleW(u"TOVTESTMOD.dll"), a);
  EXPECT_EQ(platform::ModuleFilePath(a), OutputModule());
  EXPECT_EQ(FileName(a), u"C:\\Windows\\System32\\tovtestmod.dll");
  // The four loads took one reference each and GetModuleHandleW took none, so the fourth free
  // unloads the module.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(FreeLibrary(a));
  EXPECT_EQ(GetModuleHandleW(u"tovtestmod.dll"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
}

TEST(ModulesTest, TheHubsEarlierNamesFindItsModules) {
  tovtest::TempRoot root;
  // The package's other modules load the hub and its resources by the names
  // the modules had before.
  HMODULE current = LoadLibraryExW(u"tovhubres.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(LoadLibraryExW(u"TOVHUBRESV0.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE), current);
  EXPECT_EQ(platform::FindModuleFile(u"TOVHUBV0.DLL"), platform::FindModuleFile(u"tovhub.dll"));
  EXPECT_EQ(platform::FindModuleFile(u"C:\\Drivers\\TOVHUBRESV0.DLL"), platform::ModuleFilePath(current));
  // Both names gave the same handle but each load counted, so two frees are needed.
  FreeLibrary(current);
  FreeLibrary(current);
}

TEST(ModulesTest, EntryPointSeesAttachOnFirstLoadAndDetachOnLastFree) {
  tovtest::TempRoot root;
  ModuleLog log(root);
  HMODULE a = LoadLibraryW(u"tovtestmod.dll");
  ASSERT_NE(a, nullptr);
  HMODULE b = LoadLibraryW(u"tovtestmod.dll");
  EXPECT_EQ(log.Text(), "attach\n");
  EXPECT_TRUE(FreeLibrary(b));
  EXPECT_EQ(log.Text(), "attach\n");
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_EQ(log.Text(), "attach\ndetach\n");
  // After the last free the old handle is refused, rather than driving the count below zero.
  EXPECT_FALSE(FreeLibrary(a));

  // A data-only load does not run the entry point.
  HMODULE data = LoadLibraryExW(u"tovtestmod.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(platform::IsDataModule(data));
  EXPECT_TRUE(FreeLibrary(data));
  EXPECT_EQ(log.Text(), "attach\ndetach\n");
}

TEST(ModulesTest, RefusedAttachFailsTheLoad) {
  tovtest::TempRoot root;
  ModuleLog log(root);
  // The module reads this variable while attaching. It is cleared after the load, or later tests
  // could not load the module.
  setenv("TOVTESTMOD_FAIL_ATTACH", "1", 1);
  EXPECT_EQ(LoadLibraryW(u"tovtestmod.dll"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DLL_INIT_FAILED));
  unsetenv("TOVTESTMOD_FAIL_ATTACH");
  // Detach followed the refused attach, and nothing stays loaded.
  EXPECT_EQ(log.Text(), "attach\ndetach\n");
  EXPECT_EQ(GetModuleHandleW(u"tovtestmod.dll"), nullptr);
}

TEST(ModulesTest, LookupErrors) {
  tovtest::TempRoot root;
  EXPECT_EQ(LoadLibraryW(u"nosuchmodule.dll"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));

  HMODULE module = LoadLibraryW(u"tovtestmod.dll");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(GetProcAddress(module, "NoSuchExport"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
  // A small integer in place of the name pointer asks for an export by ordinal, which is answered
  // as not found.
  EXPECT_EQ(GetProcAddress(module, reinterpret_cast<LPCSTR>(uintptr_t(1))), nullptr);  // ordinal
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
  FreeLibrary(module);
}

TEST(ModulesTest, MainProgramAndPlatformModules) {
  tovtest::TempRoot root;
  HMODULE main = GetModuleHandleW(nullptr);
  ASSERT_NE(main, nullptr);
  // A null module stands for the main program in both calls.
  EXPECT_EQ(FileName(nullptr), FileName(main));
  EXPECT_EQ(FileName(main), u"C:\\Windows\\System32\\platform_tests.exe");

  // The module that holds a platform call answers for the system modules.
  HMODULE kernel = LoadLibraryW(u"kernel32.dll");
  ASSERT_NE(kernel, nullptr);
  EXPECT_EQ(GetModuleHandleW(u"Kernel32.dll"), kernel);
  // The address must be the very function this program calls, not merely some export of that name.
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(kernel, "GetModuleHandleExW")),
            reinterpret_cast<void*>(&GetModuleHandleExW));
  HMODULE fromAddress = nullptr;
  // With the address flag the second argument is not a name but a location in code. The other flag
  // leaves the count alone, so fromAddress needs no free.
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCWSTR>(&LoadLibraryW), &fromAddress));
  EXPECT_EQ(fromAddress, kernel);
}

TEST(ModulesTest, FileNameTruncationRule) {
  tovtest::TempRoot root;
  HMODULE module = LoadLibraryW(u"tovtestmod.dll");
  ASSERT_NE(module, nullptr);
  const std::u16string full = u"C:\\Windows\\System32\\tovtestmod.dll";
  WCHAR buffer[64];
  // The returned length leaves out the terminator: 34 characters here.
  EXPECT_EQ(GetModuleFileNameW(module, buffer, 64), full.size());
  EXPECT_EQ(std::u16string(buffer), full);
  // One character short (no room for the terminator): truncated, terminated,
  // the buffer's size answered.
  const DWORD n = DWORD(full.size());
  SetLastError(0);
  // With room for 34 characters, 33 and the terminator are stored. The return equals the buffer
  // size, so a result below the size is what marks a complete name.
  EXPECT_EQ(GetModuleFileNameW(module, buffer, n), n);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::u16string(buffer), full.substr(0, n - 1));
  char narrow[8];
  EXPECT_EQ(GetModuleFileNameA(module, narrow, 8), 8u);
  // Seven characters and the terminator fill the eight bytes.
  EXPECT_STREQ(narrow, "C:\\Wind");
  FreeLibrary(module);
}

namespace {
// The exit code 3 differs from the 0 of a normal return, so the test can tell that the thread
// ended inside the call.
DWORD WINAPI FreeOwnModuleAndExit(LPVOID module) {
  FreeLibraryAndExitThread(static_cast<HMODULE>(module), 3);
  return 0;  // never reached
}
}  // namespace

TEST(ModulesTest, FreeLibraryAndExitThreadDropsOneReference) {
  tovtest::TempRoot root;
  ModuleLog log(root);
  HMODULE mine = LoadLibraryW(u"tovtestmod.dll");
  // A second load gives the thread a reference of its own to drop; the count is then two.
  HMODULE threads = LoadLibraryW(u"tovtestmod.dll");
  ASSERT_NE(mine, nullptr);
  HANDLE t = CreateThread(nullptr, 0, FreeOwnModuleAndExit, threads, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(t, 60000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 3u);
  CloseHandle(t);
  // The thread's reference went with it; ours kept the module loaded.
  EXPECT_EQ(log.Text(), "attach\n");
  EXPECT_TRUE(FreeLibrary(mine));
  EXPECT_EQ(log.Text(), "attach\ndetach\n");
}

namespace {
// The thread does no work; its start and end are what trigger the notifications.
DWORD WINAPI Nothing(LPVOID) { return 0; }
}  // namespace

TEST(ModulesTest, ThreadNotificationsUnlessDisabled) {
  tovtest::TempRoot root;
  ModuleLog log(root);
  setenv("TOVTESTMOD_THREAD_CALLS", "1", 1);  // the module then keeps thread calls on
  HMODULE module = LoadLibraryW(u"tovtestmod.dll");
  // The variable matters only during the load, so it is cleared before anything can fail and leave
  // it set.
  unsetenv("TOVTESTMOD_THREAD_CALLS");
  ASSERT_NE(module, nullptr);
  HANDLE t = CreateThread(nullptr, 0, Nothing, nullptr, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(t, 60000), WAIT_OBJECT_0);
  CloseHandle(t);
  EXPECT_EQ(log.Text(), "attach\nthread attach\nthread detach\n");
  // From here the second thread adds no lines to the log, but the final detach is still delivered:
  // only thread notifications are switched off.
  DisableThreadLibraryCalls(module);
  t = CreateThread(nullptr, 0, Nothing, nullptr, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(t, 60000), WAIT_OBJECT_0);
  CloseHandle(t);
  FreeLibrary(module);
  EXPECT_EQ(log.Text(), "attach\nthread attach\nthread detach\ndetach\n");
}

}  // namespace modules_test
