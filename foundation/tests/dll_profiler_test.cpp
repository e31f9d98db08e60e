#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/dll_profiler.h"
#include "platform/paths.h"
#include "test_root.h"
#include "win32/memory.h"
#include "win32/modules.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace fs = std::filesystem;

namespace {

// Puts the profiler stand-in into <driver directory>\3, where the hook looks.
std::string InstallProfiler() {
  char16_t dir[300] = {};
  DWORD needed = 0;
  EXPECT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof(dir), &needed));
  std::u16string folder = std::u16string(dir) + u"\\3";
  auto mapped = platform::MapWindowsPath(folder);
  EXPECT_TRUE(mapped.has_value());
  fs::create_directories(*mapped);
  fs::path target = fs::path(*mapped) / "libtovsib17.so";
  fs::copy_file(fs::path(TOV_OUTPUT_DIR) / "libtovsib17.so", target, fs::copy_options::overwrite_existing);
  return target.string();
}

void SetUseLogger(DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Morvane-Tessaly\\tovsib17", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, u"UseLogger", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  RegCloseKey(key);
}

}  // namespace

TEST(DllProfiler, BindsTheProfilerFromTheDriverDirectoryAndDetachesAtTheEnd) {
  // The profiler module is the process's: every module of the package that
  // an earlier case loaded has attached itself to it.
  if (!tovtest::InOwnProcess()) return;
  tovtest::TempRoot root;
  std::string installed = InstallProfiler();
  HMODULE profiler = nullptr;
  {
    DllProfiler hook;
    ASSERT_EQ(hook.Load(), 1);
    profiler = hook.profiler();
    ASSERT_NE(profiler, nullptr);
    // The module is the one in the driver directory's "3" folder; a case run
    // earlier in this process may have loaded it from that folder of its own
    // root, and a loaded module stays loaded.
    const fs::path loaded(platform::ModuleFilePath(profiler));
    EXPECT_EQ(loaded.filename(), fs::path(installed).filename());
    EXPECT_EQ(loaded.parent_path().filename(), fs::path(installed).parent_path().filename());
    EXPECT_NE(hook.logTrace(), nullptr);
    EXPECT_EQ(hook.attachResult(), 1);
    auto count = reinterpret_cast<int(WINAPI*)()>(GetProcAddress(profiler, "ProfilerAttachedCount"));
    auto last = reinterpret_cast<HMODULE(WINAPI*)()>(GetProcAddress(profiler, "ProfilerLastAttached"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count(), 1);
    char16_t* own = GetOwnModuleFileName(false);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(last(), GetModuleHandleW(own));
    GlobalFree(own);
    EXPECT_EQ(hook.Load(), 1);  // bound once
    EXPECT_EQ(count(), 1);
  }
  // The destructor detached the module; the profiler itself stays loaded.
  auto count = reinterpret_cast<int(WINAPI*)()>(GetProcAddress(profiler, "ProfilerAttachedCount"));
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count(), 0);
}

TEST(DllProfiler, AProfilerThatDeclinesStaysUnbound) {
  // The profiler module is the process's: every module of the package that
  // an earlier case loaded has attached itself to it.
  if (!tovtest::InOwnProcess()) return;
  tovtest::TempRoot root;
  InstallProfiler();
  SetUseLogger(0);
  DllProfiler hook;
  EXPECT_EQ(hook.Load(), 0);
  EXPECT_EQ(hook.attachResult(), 0);
  EXPECT_EQ(hook.logTrace(), nullptr);
  SetUseLogger(1);
  EXPECT_EQ(hook.Load(), 0);  // the first answer holds
}

TEST(DllProfiler, OwnModuleFileNameFullOrShort) {
  char16_t* full = GetOwnModuleFileName(true);
  char16_t* name = GetOwnModuleFileName(false);
  ASSERT_NE(full, nullptr);
  ASSERT_NE(name, nullptr);
  std::u16string f(full), n(name);
  EXPECT_NE(f.find(u'\\'), std::u16string::npos);
  EXPECT_EQ(n.find(u'\\'), std::u16string::npos);
  EXPECT_EQ(f.substr(f.size() - n.size()), n);
  GlobalFree(full);
  GlobalFree(name);
}
