// The services page module of the sheet tests: ServicesInit answers this
// module, a page procedure and its state, unless TOVSVC_NO_PROCEDURE asks it
// to leave the procedure out; ServicesDeInit forgets the state. Each call
// appends a line to the file TOVSVC_RECORD_FILE names.
#include <cstdio>
#include <cstdlib>

#include "win32/windows.h"

namespace {

constexpr LPARAM kState = 0x5E5;

void Record(const char* line) {
  if (const char* file = std::getenv("TOVSVC_RECORD_FILE"))
    if (FILE* out = std::fopen(file, "ab")) {
      std::fprintf(out, "%s\n", line);
      std::fclose(out);
    }
}

INT_PTR CALLBACK PageProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

}  // namespace

extern "C" __attribute__((visibility("default"))) DWORD ServicesInit(void* library, void* sheet, void* helper,
                                                                     void* driverUI, HINSTANCE* instance,
                                                                     DLGPROC* procedure, LPARAM* state,
                                                                     DWORD* templateId) {
  if (!library || !sheet || !instance || !procedure || !state || !templateId) return 0;
  (void)helper;
  (void)driverUI;
  *instance = GetModuleHandleW(u"tovservicespage.dll");
  *procedure = std::getenv("TOVSVC_NO_PROCEDURE") ? nullptr : PageProc;
  *state = kState;
  *templateId = 206;
  Record("init");
  return 1;
}

extern "C" __attribute__((visibility("default"))) DWORD ServicesDeInit(LPARAM state) {
  Record(state == kState ? "deinit" : "deinit unknown");
  return state == kState ? 1 : 0;
}
