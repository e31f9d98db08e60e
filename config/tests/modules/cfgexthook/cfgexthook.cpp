// A test extension module (built twice, as cfgexta and cfgextb): each hook
// appends "<module> <hook> <arguments>" to the file CFGTEST_LOG names.
// CFGTEST_<module>_<hook> switches the answer: a number, "throw", or "nest"
// (the hook calls the same export of tovcfg again with its own arguments,
// as a hook that opens the queue's preferences would).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "win32/printer_interface.h"

#define HOOK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string P(const void* p) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%p", p);
  return buf;
}

// The switch of the hook; empty when none is set.
std::string Mode(const char* hook) {
  std::string key = std::string("CFGTEST_") + CFGEXT_NAME + "_" + hook;
  const char* v = std::getenv(key.c_str());
  return v ? v : "";
}

void Log(const char* hook, const std::string& args) {
  if (const char* log = std::getenv("CFGTEST_LOG")) {
    std::ofstream out(log, std::ios::app);
    out << CFGEXT_NAME << " " << hook << " " << args << "\n";
  }
}

template <typename Fn>
Fn Tovcfg(const char* name) {
  HMODULE m = GetModuleHandleW(u"tovcfg.dll");
  return m ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name))) : nullptr;
}

LONG Answer(const char* hook, const std::string& mode) {
  if (mode == "throw") throw std::runtime_error(hook);
  return mode.empty() || mode == "nest" ? 0 : static_cast<LONG>(std::strtol(mode.c_str(), nullptr, 0));
}

LONG Sheet(const char* hook, PPROPSHEETUI_INFO info, LPARAM lParam, const char* nestedExport) {
  Log(hook, P(info) + " " + P(reinterpret_cast<void*>(lParam)));
  std::string mode = Mode(hook);
  if (mode == "nest") {
    if (auto fn = Tovcfg<PFNPROPSHEETUI>(nestedExport)) fn(info, lParam);
  }
  return Answer(hook, mode);
}

}  // namespace

HOOK_EXPORT LONG WINAPI JXDrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
  return Sheet("JXDrvDocumentPropertySheets", info, lParam, "DrvDocumentPropertySheets");
}

#ifndef CFGEXT_NO_PRE
HOOK_EXPORT LONG WINAPI JXDrvDevicePropertySheetsPre(PPROPSHEETUI_INFO info, LPARAM lParam) {
  return Sheet("JXDrvDevicePropertySheetsPre", info, lParam, "DrvDevicePropertySheets");
}
#endif

HOOK_EXPORT LONG WINAPI JXDrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
  return Sheet("JXDrvDevicePropertySheets", info, lParam, "DrvDevicePropertySheets");
}

HOOK_EXPORT LONG WINAPI JXDrvDevicePropertySheetsPost(PPROPSHEETUI_INFO info, LPARAM lParam) {
  return Sheet("JXDrvDevicePropertySheetsPost", info, lParam, "DrvDevicePropertySheets");
}

HOOK_EXPORT int WINAPI JXDrvDocumentEvent(HANDLE h, HDC hdc, int esc, ULONG cbIn, PVOID in, ULONG cbOut, PVOID out) {
  Log("JXDrvDocumentEvent", std::to_string(esc));
  std::string mode = Mode("JXDrvDocumentEvent");
  if (mode == "nest") {
    if (auto fn = Tovcfg<PFN_DrvDocumentEvent>("DrvDocumentEvent")) fn(h, hdc, esc, cbIn, in, cbOut, out);
  }
  LONG answer = Answer("JXDrvDocumentEvent", mode);
  if (answer == -2) SetLastError(ERROR_CANCELLED);
  return static_cast<int>(answer);
}

HOOK_EXPORT LONG WINAPI JXDrvSetJobAttrInfo(HANDLE h, PDEVMODEW dm, DWORD level, LPBYTE info, BOOL result) {
  Log("JXDrvSetJobAttrInfo", P(h) + " " + P(dm) + " " + std::to_string(level) + " " + P(info) + " " +
                                 std::to_string(result));
  return Answer("JXDrvSetJobAttrInfo", Mode("JXDrvSetJobAttrInfo"));
}
