// The hub's module state (see module_state.h).
#include "hub/module_state.h"

#include "win32/modules.h"
#include "win32/strings.h"

namespace hub {
namespace {

ModuleState gState;

bool HostNameContains(const char16_t* part) {
  char16_t path[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (!n) return false;
  std::u16string lower(path, n);
  for (auto& c : lower)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return lower.find(part) != std::u16string::npos;
}

}  // namespace

void RefreshHostFlags() {
  gState.inSpooler = HostNameContains(u"spoolsv.exe") || HostNameContains(u"printisolationhost.exe");
  gState.inExplorer = !gState.inSpooler && HostNameContains(u"explorer.exe");
}

void StartModuleState(HINSTANCE instance) {
  gState.instance = instance;
  RefreshHostFlags();
}

void StopModuleState() { gState.instance = nullptr; }

const ModuleState& Module() {
  static bool read = (RefreshHostFlags(), true);
  (void)read;
  return gState;
}

std::u16string ModuleFolder() {
  HMODULE self = gState.instance;
  if (!self) {
    // Linked into another program (the tests): the module holding this code.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ModuleFolder), &self);
  }
  char16_t path[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
  std::u16string p(path, n);
  size_t slash = p.rfind(u'\\');
  return slash == std::u16string::npos ? std::u16string() : p.substr(0, slash + 1);
}

}  // namespace hub
