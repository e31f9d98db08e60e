// tovacct: the accounting launcher's two rundll32 entries.
#include <string>

#include "foundation/dll_profiler.h"
#include "accounting/entry.h"
#include "win32/modules.h"
#include "win32/system.h"

#define TOVACCT_EXPORT extern "C" __attribute__((visibility("default")))

TOVACCT_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
    LoadModuleProfiler();
  }
  return TRUE;
}

namespace {

// What a run did not do goes to the debug output, where a launcher that
// wants to know (tovhost) reads it.
void Tell(const char* entry, const accounting::RunReport& report) {
  if (report.reason.empty()) return;
  const std::string line = std::string("tovacct: ") + entry + (report.ran ? ": " : " did nothing: ") + report.reason;
  OutputDebugStringA(line.c_str());
}

}  // namespace

TOVACCT_EXPORT void WINAPI JobAccountingA(HWND, HINSTANCE, LPSTR commandLine, int) {
  try {
    Tell("JobAccountingA", accounting::RunJobAccounting(commandLine));
  } catch (...) {
  }
}

TOVACCT_EXPORT void WINAPI CalvanePrintA(HWND, HINSTANCE, LPSTR commandLine, int) {
  try {
    Tell("CalvanePrintA", accounting::RunCalvanePrint(commandLine));
  } catch (...) {
  }
}
