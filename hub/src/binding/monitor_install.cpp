// Installing the package's print monitor, or bringing an older installed
// copy up to date from the driver's files.
#include "hub/monitor_install.h"

#include <memory>

#include "foundation/kaly_print_driver.h"
#include "foundation/multi_type_string.h"
#include "hub/module_state.h"
#include "hub/printer_settings.h"
#include "win32/files.h"
#include "win32/modules.h"
#include "win32/registry.h"
#include "win32/system.h"

namespace {

std::u16string SystemFolder() {
  char16_t path[MAX_PATH + 1] = {};
  UINT n = GetSystemDirectoryW(path, MAX_PATH);
  return std::u16string(path, n);
}

std::u16string WithSlash(std::u16string folder) {
  if (!folder.empty() && folder.back() != u'\\') folder += u'\\';
  return folder;
}

// Most and least significant words of a file's fixed version; false
// without version information.
bool FileVersion(const std::u16string& path, DWORD* ms, DWORD* ls) {
  VS_FIXEDFILEINFO* fixed = nullptr;
  std::unique_ptr<BYTE[]> block(LoadFileVersionInfo(path.c_str(), &fixed));
  if (!block || !fixed) return false;
  *ms = fixed->dwFileVersionMS;
  *ls = fixed->dwFileVersionLS;
  return true;
}

bool WriteMonitorKey(const std::u16string& key) {
  HKEY k = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      &k, nullptr) != ERROR_SUCCESS)
    return false;
  const std::u16string pm = kPrintMonitorImplementation;
  LONG r = RegSetValueExW(k, u"PM", 0, REG_SZ, reinterpret_cast<const BYTE*>(pm.c_str()),
                          static_cast<DWORD>((pm.size() + 1) * sizeof(char16_t)));
  RegCloseKey(k);
  return r == ERROR_SUCCESS;
}

BOOL AddPackageMonitor() {
  MONITOR_INFO_2W info{};
  info.pName = const_cast<LPWSTR>(kPrintMonitorName);
  info.pEnvironment = nullptr;
  info.pDLLName = const_cast<LPWSTR>(kPrintMonitorModule);
  return AddMonitorW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
}

// Asks the running monitor to take the new implementation itself.
bool AskMonitorToUpgrade(const std::u16string& implementation) {
  HANDLE xcv = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
  const std::u16string name = std::u16string(u",XcvMonitor ") + kPrintMonitorName;
  if (!OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &xcv, &defaults)) return false;
  using XcvDataProc = BOOL(WINAPI*)(HANDLE, PCWSTR, PBYTE, DWORD, PBYTE, DWORD, PDWORD, PDWORD);
  HMODULE spooler = LoadLibraryW(u"WINSPOOL.DRV");
  auto xcvData = spooler ? reinterpret_cast<XcvDataProc>(GetProcAddress(spooler, "XcvDataW")) : nullptr;
  DWORD status = static_cast<DWORD>(-1), needed = 0;
  if (xcvData) {
    std::u16string input = implementation;
    xcvData(xcv, u"UpgradePrintMonitor", reinterpret_cast<PBYTE>(input.data()),
            static_cast<DWORD>((input.size() + 1) * sizeof(char16_t)), nullptr, 0, &needed, &status);
  }
  ClosePrinter(xcv);
  if (spooler) FreeLibrary(spooler);
  return status == 0;
}

// The directory of the driver's files, or this module's.
std::u16string SourceFolder(const char16_t* driverName) {
  if (driverName && *driverName) {
    char16_t folder[MAX_PATH + 1] = {};
    DWORD needed = 0;
    if (GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed))
      return WithSlash(folder) + u"3\\";  // the version folder that holds the driver's files
    return std::u16string();
  }
  return hub::ModuleFolder();
}

}  // namespace

std::u16string PrintMonitorKey(const std::u16string& clusterResource) {
  if (!clusterResource.empty())
    return u"Cluster\\Resources\\" + clusterResource + u"\\Parameters\\Monitors\\" + kPrintMonitorName;
  return std::u16string(u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\") + kPrintMonitorName;
}

bool IsNewerMonitorVersion(const std::u16string& candidate) {
  DWORD installedMs = 0, installedLs = 0, candidateMs = 0, candidateLs = 0;
  if (!FileVersion(WithSlash(SystemFolder()) + kPrintMonitorImplementation, &installedMs, &installedLs)) return true;
  if (!FileVersion(candidate, &candidateMs, &candidateLs)) return false;
  return installedMs < candidateMs || (installedMs == candidateMs && installedLs < candidateLs);
}

int InstallPrintMonitor(const char16_t* driverName) {
  SetInstallStateMarker(kInstallStateMonitorStart);
  int result = 0;
  const std::u16string folder = SourceFolder(driverName);
  std::u16string resource;
  if (!folder.empty()) GetClusterDriverResource(folder, resource);
  const std::u16string key = PrintMonitorKey(resource);
  WriteMonitorKey(key);
  if (AddPackageMonitor()) {
    result = 1;
  } else if (GetLastError() == ERROR_PRINT_MONITOR_ALREADY_INSTALLED && !folder.empty() &&
             IsNewerMonitorVersion(folder + kPrintMonitorImplementation)) {
    const std::u16string implementation = folder + kPrintMonitorImplementation;
    if (AskMonitorToUpgrade(implementation)) {
      result = 1;
    } else if (DeleteMonitorW(nullptr, nullptr, kPrintMonitorName)) {
      // The monitor is gone now: the result says whether it came back.
      const std::u16string system = WithSlash(SystemFolder());
      bool copied = CopyFileW(implementation.c_str(), (system + kPrintMonitorImplementation).c_str(), FALSE) &&
                    CopyFileW((folder + kPrintMonitorModule).c_str(), (system + kPrintMonitorModule).c_str(), FALSE);
      bool keyed = WriteMonitorKey(key);
      bool added = AddPackageMonitor();
      result = copied && keyed && added ? 1 : 0;
    }
  }
  SetInstallStateMarker(kInstallStateMonitorEnd);
  return result;
}

int InstallPrintMonitorForEvent(const char16_t* server, const char16_t* eventDriverName) {
  (void)server;
  if (!eventDriverName || !*eventDriverName) return 0;
  return InstallPrintMonitor(eventDriverName);
}
