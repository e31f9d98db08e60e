// tovacct: the accounting launcher's two rundll32 entries.
#include "accounting/entry.h"
#include "win32/modules.h"

#define TOVACCT_EXPORT extern "C" __attribute__((visibility("default")))

TOVACCT_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}

TOVACCT_EXPORT void WINAPI JobAccountingA(HWND, HINSTANCE, LPSTR commandLine, int) {
  try {
    accounting::RunJobAccounting(commandLine);
  } catch (...) {
  }
}

TOVACCT_EXPORT void WINAPI CalvanePrintA(HWND, HINSTANCE, LPSTR commandLine, int) {
  try {
    accounting::RunCalvanePrint(commandLine);
  } catch (...) {
  }
}
