// Each module of the package binds the outside profiler as it loads: with the
// profiler present and willing, every module registers itself with it once,
// by its own module handle, and detaches again when it unloads.
#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"
#include "test_root.h"
#include "win32/modules.h"
#include "win32/registry.h"

namespace module_profiler_test {

namespace {

using CountFn = int(WINAPI*)();
using LastFn = HMODULE(WINAPI*)();

// The package's ten modules.
const char16_t* const kModules[] = {u"tovcfg.dll",   u"tovui.dll",   u"tovrender.dll", u"tovproc.dll",
                                    u"tovpnp.dll",   u"tovpages.dll", u"tovevent.dll", u"tovsvc.dll",
                                    u"tovhub.dll",   u"tovacct.dll"};

TEST(ModuleProfiler, EveryModuleAttachesItselfAsItLoadsAndDetachesAsItUnloads) {
  // A module binds the profiler once in its process's life.
  if (!tovtest::InOwnProcess()) return;
  tovtest::TempRoot root;
  HMODULE profiler = LoadLibraryW(u"tovsib17.dll");
  ASSERT_NE(profiler, nullptr);
  auto count = reinterpret_cast<CountFn>(GetProcAddress(profiler, "ProfilerAttachedCount"));
  auto last = reinterpret_cast<LastFn>(GetProcAddress(profiler, "ProfilerLastAttached"));
  ASSERT_TRUE(count && last);
  int attached = count();
  for (const char16_t* name : kModules) {
    SCOPED_TRACE(platform::ToUtf8(name));
    ASSERT_EQ(GetModuleHandleW(name), nullptr) << "loaded before the case";
    HMODULE module = LoadLibraryW(name);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(count(), attached + 1);
    EXPECT_EQ(last(), module) << "attached by its own handle";
    // A second load of a loaded module binds nothing again.
    HMODULE again = LoadLibraryW(name);
    EXPECT_EQ(count(), attached + 1);
    FreeLibrary(again);
    // The last attached module detaches as it unloads.
    FreeLibrary(module);
    if (GetModuleHandleW(name) == nullptr) {
      EXPECT_EQ(count(), attached);
    } else {
      attached = count();  // kept loaded by a module it loaded itself
    }
  }
  FreeLibrary(profiler);
}

// A profiler that does not want to be used is asked, and nothing attaches.
TEST(ModuleProfiler, AProfilerThatDeclinesHasNoModuleAttached) {
  if (!tovtest::InOwnProcess()) return;
  tovtest::TempRoot root;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Morvane-Tessaly\\tovsib17", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  DWORD no = 0;
  RegSetValueExW(key, u"UseLogger", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&no), sizeof no);
  RegCloseKey(key);
  HMODULE profiler = LoadLibraryW(u"tovsib17.dll");
  ASSERT_NE(profiler, nullptr);
  auto count = reinterpret_cast<CountFn>(GetProcAddress(profiler, "ProfilerAttachedCount"));
  ASSERT_NE(count, nullptr);
  HMODULE module = LoadLibraryW(u"tovpnp.dll");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(count(), 0);
  FreeLibrary(module);
  FreeLibrary(profiler);
}

}  // namespace

}  // namespace module_profiler_test
