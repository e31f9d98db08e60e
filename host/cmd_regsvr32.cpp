// tovhost regsvr32 [/s] [/u] MODULE : loads a module by its Windows name and
// calls its DllRegisterServer (DllUnregisterServer with /u), as regsvr32
// does; "regsvr32.exe" started by a module runs this. Each run is told on the
// debug output ("regsvr32: <arguments>: 0x<result>"), so what a module
// registered, and in which order, can be read back. Exit 0 when the entry
// succeeded, 3 when the module does not load, 4 without the entry, 5 when
// the entry fails.
#include <cstdio>
#include <string>

#include "host_command.h"
#include "platform/text.h"
#include "win32/modules.h"
#include "win32/system.h"

namespace {

using RegistrationEntry = HRESULT (*)();

void Tell(const std::string& arguments, const char* what) {
  const std::string line = "regsvr32: " + arguments + ": " + what;
  OutputDebugStringA(line.c_str());
}

int RegSvr32(const tovhost::Args& args) {
  bool silent = false, unregister = false;
  std::string module, arguments;
  for (const auto& a : args) {
    if (!arguments.empty()) arguments += ' ';
    arguments += a;
    if (a == "/s" || a == "/S" || a == "-s") {
      silent = true;
    } else if (a == "/u" || a == "/U" || a == "-u") {
      unregister = true;
    } else if (a == "--help") {
      std::fputs("usage: tovhost regsvr32 [/s] [/u] MODULE\n", stdout);
      return 0;
    } else if (module.empty() && !a.empty() && a[0] != '/') {
      module = a;
    } else {
      std::fprintf(stderr, "tovhost regsvr32: unexpected argument '%s'\n", a.c_str());
      return 2;
    }
  }
  if (module.empty()) {
    std::fputs("usage: tovhost regsvr32 [/s] [/u] MODULE\n", stderr);
    return 2;
  }
  const std::u16string name = platform::FromUtf8(module);
  HMODULE handle = LoadLibraryW(name.c_str());
  if (!handle) {
    Tell(arguments, "not loaded");
    if (!silent) std::fprintf(stderr, "tovhost regsvr32: cannot load module '%s'\n", module.c_str());
    return 3;
  }
  const char* entryName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  auto entry = reinterpret_cast<RegistrationEntry>(GetProcAddress(handle, entryName));
  if (!entry) {
    FreeLibrary(handle);
    Tell(arguments, "no entry");
    if (!silent) std::fprintf(stderr, "tovhost regsvr32: '%s' has no %s\n", module.c_str(), entryName);
    return 4;
  }
  const HRESULT hr = entry();
  FreeLibrary(handle);
  char result[16];
  std::snprintf(result, sizeof result, "0x%08X", unsigned(hr));
  Tell(arguments, result);
  if (FAILED(hr)) {
    if (!silent) std::fprintf(stderr, "tovhost regsvr32: %s of '%s' failed (%s)\n", entryName, module.c_str(), result);
    return 5;
  }
  if (!silent) std::printf("%s of '%s' succeeded\n", entryName, module.c_str());
  return 0;
}

}  // namespace

TOVHOST_COMMAND("regsvr32", "regsvr32 [/s] [/u] MODULE  register a module's classes as regsvr32 does", RegSvr32);
