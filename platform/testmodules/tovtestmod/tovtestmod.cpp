// A small module that the platform's tests load by its Windows name.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/module_version.h"
#include "win32/modules.h"
#include "win32/threads.h"

TOV_MODULE_VERSION(u"tovtestmod.dll", u"Platform test module", 4, 3, 0, 121);

#define TESTMOD_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// Lines go to the file named by TOVTESTMOD_LOG, so a test sees what happened
// even after the module was unloaded or in another process.
void Log(const std::string& line) {
  const char* path = std::getenv("TOVTESTMOD_LOG");
  if (!path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fputs((line + "\n").c_str(), f);
    std::fclose(f);
  }
}

std::string Narrow(const char16_t* s) {
  std::string out;
  for (; s && *s; ++s) out += *s < 0x80 ? char(*s) : '?';
  return out;
}
}  // namespace

TESTMOD_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    if (!std::getenv("TOVTESTMOD_THREAD_CALLS")) DisableThreadLibraryCalls(instance);
    Log("attach");
    const char* fail = std::getenv("TOVTESTMOD_FAIL_ATTACH");
    return fail && fail[0] == '1' ? FALSE : TRUE;
  }
  if (reason == DLL_PROCESS_DETACH) Log("detach");
  if (reason == DLL_THREAD_ATTACH) Log("thread attach");
  if (reason == DLL_THREAD_DETACH) Log("thread detach");
  return TRUE;
}

TESTMOD_EXPORT int TestAdd(int a, int b) { return a + b; }

// The module that holds this function, found from its own address.
TESTMOD_EXPORT HMODULE TestSelf() {
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&TestSelf), &self);
  return self;
}

// rundll32 entries: the narrow one only, and a pair where the wide one wins.
TESTMOD_EXPORT void CALLBACK Greet(HWND, HINSTANCE, LPSTR cmdLine, int show) {
  Log(std::string("Greet:") + cmdLine + ":" + std::to_string(show));
}
TESTMOD_EXPORT void CALLBACK GreetW(HWND, HINSTANCE, LPWSTR cmdLine, int show) {
  Log("GreetW:" + Narrow(cmdLine) + ":" + std::to_string(show));
}
TESTMOD_EXPORT void CALLBACK OnlyNarrow(HWND, HINSTANCE, LPSTR cmdLine, int) {
  Log(std::string("OnlyNarrow:") + cmdLine);
}
// Ends the process with the number its command line gives.
TESTMOD_EXPORT void CALLBACK ExitWith(HWND, HINSTANCE, LPSTR cmdLine, int) {
  ExitProcess(UINT(std::atoi(cmdLine)));
}
