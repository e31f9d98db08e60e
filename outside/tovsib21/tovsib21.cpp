// Stand-in of the status-notification module: the hosted device status
// display. GetHostedDeviceStatus opens one display for a window and a
// device address and answers its handle (0, with the result code
// ERROR_INVALID_PARAMETER, without a window or an address);
// CloseHostedDeviceStatus closes an open one; CheckDeviceW is the rundll32
// entry of a device check from a list page ("/pname"<printer>
// "/target"<address> and the cursor). Each call appends a line to the
// file TOVSIB21_RECORD_FILE names ("open <printer> <address> <handle>",
// "close <handle> <answer>", "check <command line>"), so a test sees what
// the hub asked.
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "platform/text.h"
#include "win32/base.h"

namespace {

std::mutex& Lock() {
  static auto* m = new std::mutex;
  return *m;
}
std::set<uintptr_t>& Open() {
  static auto* s = new std::set<uintptr_t>;
  return *s;
}

void Record(const std::string& line) {
  const char* file = std::getenv("TOVSIB21_RECORD_FILE");
  if (!file) return;
  if (FILE* out = std::fopen(file, "ab")) {
    std::fprintf(out, "%s\n", line.c_str());
    std::fclose(out);
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) uintptr_t WINAPI GetHostedDeviceStatus(HWND window,
                                                                                        const char16_t* printerName,
                                                                                        const char16_t* address,
                                                                                        DWORD* result) {
  if (result) *result = ERROR_SUCCESS;
  if (!window || !address || !*address) {
    if (result) *result = ERROR_INVALID_PARAMETER;
    return 0;
  }
  static uintptr_t next = 0x2100;
  std::lock_guard<std::mutex> lock(Lock());
  const uintptr_t handle = ++next;
  Open().insert(handle);
  Record("open " + platform::ToUtf8(printerName ? printerName : u"") + " " + platform::ToUtf8(address) + " " +
         std::to_string(handle));
  return handle;
}

extern "C" __attribute__((visibility("default"))) BOOL WINAPI CloseHostedDeviceStatus(uintptr_t handle) {
  std::lock_guard<std::mutex> lock(Lock());
  const BOOL closed = Open().erase(handle) ? TRUE : FALSE;
  Record("close " + std::to_string(handle) + " " + std::to_string(closed));
  return closed;
}

extern "C" __attribute__((visibility("default"))) void CALLBACK CheckDeviceW(HWND, HINSTANCE, LPWSTR commandLine, int) {
  std::lock_guard<std::mutex> lock(Lock());
  Record("check " + platform::ToUtf8(commandLine ? commandLine : u""));
}
