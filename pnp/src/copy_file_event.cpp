#include "pnp/copy_file_event.h"

#include <cstring>

#include "foundation/byte_codec.h"
#include "foundation/driver_files.h"
#include "foundation/kaly_print_driver.h"
#include "foundation/queue_registration.h"
#include "foundation/vorla_ini_helper.h"
#include "settings/preconfig/dmc_store.h"
#include "win32/copy_file_events.h"
#include "win32/files.h"
#include "win32/strings.h"
#include "win32/modules.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/system.h"
#include "win32/threads.h"

namespace pnp {

const char16_t* const kRegistrationModules[5] = {u"tovsib13.dll", u"tovsib11.dll", u"tovsib05.dll", u"tovsib04.dll",
                                                 u"tovsib12.dll"};

namespace {

constexpr size_t kPathChars = 260;
constexpr int kInstallerKind = 5;
constexpr DWORD kModeDisabled = 2;
constexpr DWORD kModeLimitedFeatures = 3;

using InstallEacBidiComponentsFn = int (*)(int, const char*, long, long);

// The system folder's program, so the name is never looked up along a
// search path the caller does not control.
std::u16string SystemProgram(const char16_t* fileName) {
  char16_t folder[MAX_PATH + 1] = {};
  const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return std::u16string();
  return std::u16string(folder, n) + u"\\" + fileName;
}

}  // namespace

std::u16string RegistrationCommandLine(const char16_t* module) {
  const std::u16string program = SystemProgram(u"regsvr32.exe");
  // The module by its full path in the system folder, where the package
  // puts it: a bare name would be looked for in the spooler's current
  // folder and along its search path when it is missing there.
  const std::u16string path = module ? SystemProgram(module) : std::u16string();
  if (program.empty() || path.empty()) return std::u16string();
  return QuoteCommandLineArgument(program) + u" /s " + QuoteCommandLineArgument(path);
}

void RegisterBidiServerModules() {
  const std::u16string program = SystemProgram(u"regsvr32.exe");
  if (program.empty()) return;
  for (const char16_t* module : kRegistrationModules) {
    // A line that does not fit is not run cut short.
    const std::u16string text = RegistrationCommandLine(module);
    if (text.empty() || text.size() >= kPathChars) continue;
    char16_t line[kPathChars] = {};
    text.copy(line, text.size());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), line, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &process))
      continue;
    // A registration that hangs must not hold the spooler's thread: after
    // the bound the next one runs.
    WaitForSingleObject(process.hProcess, kRegistrationWaitMs);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
}

void RunBidiComponentInstaller(HANDLE printer, const char16_t* printerName) {
  char16_t name[CVorlaIniHelper::kMinOutput + 1] = u"tovsib41.dll";
  CVorlaIniHelper ini;
  if (ini.Open(printer)) ini.GetComponentFileName(name, u"tovsib41.dll", u"Component_F_H");
  // Only the driver's own file of that bare name is loaded into the
  // spooler: a name with a folder in it, or one the driver did not install,
  // runs nothing.
  const std::u16string path = DriverModulePath(printer, name);
  if (path.empty()) return;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  if (HMODULE module = LoadLibraryW(path.c_str())) {
    if (auto install = reinterpret_cast<InstallEacBidiComponentsFn>(GetProcAddress(module, "InstallEacBidiComponents"))) {
      char* ansiName = nullptr;
      if (!ConvertWideToMultiByte(printerName, &ansiName, CP_ACP)) ansiName = nullptr;
      install(kInstallerKind, ansiName, 0, 0);
      delete[] ansiName;
    }
    FreeLibrary(module);
  }
  FindClose(search);
}

void RecordEventMappingFileName(HANDLE printer) {
  KalyPrintDriver driver(printer);
  std::u16string file;
  if (!driver.FindDependentFile(u".DEM", file) || file.empty()) return;
  const size_t slash = file.rfind(u'\\');
  if (slash != std::u16string::npos) file.erase(0, slash + 1);
  std::u16string keyPath;
  if (!driver.GetDriverRegistryKey(keyPath) || keyPath.empty()) return;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueExW(key, u"DEMFileName", 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()),
                 DWORD(2 * (file.size() + 1)));
  RegCloseKey(key);
}

DWORD GenerateCopyFilePaths(const char16_t* printerName, DWORD flags) {
  if (flags != COPYFILE_FLAG_CLIENT_SPOOLER || !printerName) return 0;
  // The mode is kept on the queue when the caller may write its data; a
  // caller who may only use the queue still gets the client prepared.
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if ((!OpenPrinterW(printerName, &printer, &all) || !printer) &&
      (!OpenPrinterW(printerName, &printer, nullptr) || !printer))
    return 0;
  const DWORD mode = ReadAutoConfigurationMode(printer);
  if (mode != kModeDisabled && mode != kModeLimitedFeatures) {
    RegisterBidiServerModules();
    RunBidiComponentInstaller(printer, printerName);
  }
  RecordEventMappingFileName(printer);
  ClosePrinter(printer);
  return 0;
}

}  // namespace pnp
