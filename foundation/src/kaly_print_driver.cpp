// The driver of a print queue and the cluster tests around it.
#include <string>
#include <vector>

#include "foundation/kaly_print_driver.h"
#include "platform/text.h"
#include "spooler_reads.h"
#include "win32/windows.h"

namespace {

using std::u16string;
constexpr auto npos = u16string::npos;

}  // namespace

KalyPrintDriver::KalyPrintDriver(const void* description, int kind) {
  if (!description) return;
  switch (kind) {
    case 1: {
      auto* d = static_cast<const DRIVER_INFO_1W*>(description);
      SetIdentity(d->pName, nullptr, nullptr);
      break;
    }
    case 2: {
      auto* d = static_cast<const DRIVER_INFO_2W*>(description);
      SetIdentity(d->pName, d->pDriverPath, d->pEnvironment);
      break;
    }
    case 3: {
      auto* d = static_cast<const DRIVER_INFO_3W*>(description);
      SetIdentity(d->pName, d->pDriverPath, d->pEnvironment);
      description_ = const_cast<DRIVER_INFO_3W*>(d);
      break;
    }
    default:
      break;
  }
}

KalyPrintDriver::KalyPrintDriver(HANDLE printer) {
  printer_ = printer;
  TakeIdentityFromDescription();
}

KalyPrintDriver::KalyPrintDriver(OpenByName, const char16_t* printerName) {
  HANDLE h = nullptr;
  if (!printerName || !OpenPrinterW(printerName, &h, nullptr)) return;
  printer_ = h;
  ownsHandle_ = true;
  TakeIdentityFromDescription();
}

void KalyPrintDriver::TakeIdentityFromDescription() {
  if (!printer_) return;
  BYTE* buffer = nullptr;
  if (!GetPrinterDriverInfo(3, &buffer)) return;
  description_ = reinterpret_cast<DRIVER_INFO_3W*>(buffer);
  ownsDescription_ = true;
  SetIdentity(description_->pName, description_->pDriverPath, description_->pEnvironment);
}

KalyPrintDriver::~KalyPrintDriver() {
  if (ownsHandle_ && printer_) ClosePrinter(printer_);
  if (ownsDescription_ && description_) GlobalFree(description_);
  printer_ = nullptr;
  description_ = nullptr;
}

void KalyPrintDriver::SetIdentity(const char16_t* name, const char16_t* driverPath, const char16_t* environment) {
  if (name) driverName_ = name;
  if (driverPath) driverPath_ = driverPath;
  environment_ = environment ? environment : kDefaultDriverEnvironment;
}

bool KalyPrintDriver::GetDriverName(std::u16string& name) {
  if (!description_ || !description_->pName) return false;
  name = description_->pName;
  return true;
}

bool KalyPrintDriver::GetDriverPath(std::u16string& path) {
  if (driverPath_.empty()) return false;
  path = driverPath_;
  return true;
}

bool KalyPrintDriver::GetDriverDirectory(std::u16string& directory) {
  if (!directoryCache_.empty()) {
    directory = directoryCache_;
    return true;
  }
  return ExtractDirectory(directory, driverPath_.empty() ? nullptr : driverPath_.c_str());
}

bool KalyPrintDriver::GetDriverRegistryKey(std::u16string& key) {
  if (!registryKeyCache_.empty()) {
    key = registryKeyCache_;
    return true;
  }
  return BuildDriverRegistryKey(key, driverPath_.empty() ? nullptr : driverPath_.c_str());
}

bool KalyPrintDriver::GetModuleDirectory(HMODULE module, std::u16string& directory) {
  if (!directoryCache_.empty()) {
    directory = directoryCache_;
    return true;
  }
  u16string path;
  if (!GetModuleFileName(module, path)) return false;
  return ExtractDirectory(directory, path.c_str());
}

bool KalyPrintDriver::GetModuleRegistryKey(HMODULE module, std::u16string& key) {
  if (!registryKeyCache_.empty()) {
    key = registryKeyCache_;
    return true;
  }
  u16string path;
  if (!GetModuleFileName(module, path)) return false;
  return BuildDriverRegistryKey(key, path.c_str());
}

bool KalyPrintDriver::GetPrinterDriverInfo(DWORD level, BYTE** buffer) {
  if (!buffer) return false;
  *buffer = spooler_reads::DriverInfo(printer_, level);
  return *buffer != nullptr;
}

const char16_t* KalyPrintDriver::GetDependentFiles() {
  return description_ ? description_->pDependentFiles : nullptr;
}

bool KalyPrintDriver::FindDependentFile(const char16_t* text, std::u16string& path) {
  const char16_t* list = GetDependentFiles();
  if (!list || !text) return false;
  u16string wanted = platform::ToLower(text);
  for (const char16_t* entry = list; *entry; entry += std::char_traits<char16_t>::length(entry) + 1) {
    u16string full(entry);
    size_t slash = full.rfind(u'\\');
    u16string base = platform::ToLower(slash == npos ? full : full.substr(slash + 1));
    if (base.find(wanted) != npos) {
      path = full;
      return true;
    }
  }
  return false;
}

bool KalyPrintDriver::ExtractDirectory(std::u16string& directory, const char16_t* path) {
  u16string p = path ? u16string(path)
                     : (description_ && description_->pDriverPath ? u16string(description_->pDriverPath) : u16string());
  if (p.empty()) return false;
  size_t slash = p.rfind(u'\\');
  if (slash == npos) return false;
  directory = p.substr(0, slash + 1);
  if (!directory.empty()) directoryCache_ = directory;
  return true;
}

bool KalyPrintDriver::BuildDriverRegistryKey(std::u16string& key, const char16_t* path) {
  u16string p = path ? u16string(path)
                     : (description_ && description_->pDriverPath ? u16string(description_->pDriverPath) : u16string());
  if (p.empty()) return false;
  size_t slash = p.rfind(u'\\');
  if (slash == npos) return false;
  u16string directory = p.substr(0, slash);
  u16string id;
  u16string text;
  if (!environment_.empty() && IsClusterContext(directory) && GetClusterDriverResource(directory, id)) {
    text = u"Cluster\\Resources\\" + id + u"\\Parameters\\Environments\\" + environment_ + u"\\Drivers\\Version-3\\";
  } else {
    text = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\" + environment_ + u"\\Drivers\\Version-3\\";
  }
  if (text.size() > 519) text.resize(519);  // the key is formatted into 520 characters
  key = text + driverName_;
  registryKeyCache_ = key;
  return true;
}

bool KalyPrintDriver::GetModuleFileName(HMODULE module, std::u16string& path) {
  std::vector<char16_t> buf(1024, 0);
  DWORD n = GetModuleFileNameW(module, buf.data(), DWORD(buf.size()));
  if (n >= buf.size()) {
    buf.assign(size_t(n) + 128, 0);
    n = GetModuleFileNameW(module, buf.data(), DWORD(buf.size()));
    if (n >= buf.size()) n = DWORD(buf.size() - 1);
  }
  path.assign(buf.data(), n);
  return !path.empty();
}

bool KalyPrintDriver::IsClusterContext(const std::u16string& directoryOrPath) {
  if (printer_ && IsClusterPrinter(printer_)) return true;
  if (IsClusterNode()) return true;
  return !directoryOrPath.empty() && IsForeignDriverPath(directoryOrPath);
}

// ---- free functions ----

bool IsClusterPrinter(HANDLE printer) {
  if (!printer) return false;
  DWORD type = 0, value = 0, needed = 0;
  if (GetPrinterDataW(printer, u"ClusterPrinter", &type, reinterpret_cast<BYTE*>(&value), sizeof value, &needed) !=
      ERROR_SUCCESS)
    return false;
  return needed >= sizeof value && value != 0;
}

bool IsClusterPrinterByName(const char16_t* printerName) {
  HANDLE h = nullptr;
  if (!printerName || !OpenPrinterW(printerName, &h, nullptr)) return false;
  bool cluster = IsClusterPrinter(h);
  ClosePrinter(h);
  return cluster;
}

bool MarkClusterPrinter(HANDLE printer) {
  DWORD one = 1;
  return printer && SetPrinterDataW(printer, u"ClusterPrinter", REG_DWORD, reinterpret_cast<BYTE*>(&one),
                                    sizeof one) == ERROR_SUCCESS;
}

bool IsClusterNode() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Cluster", 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

bool IsClusterName(const char16_t* name) {
  if (!name || spooler_reads::IsIppQueue(name)) return false;
  HMODULE library = LoadLibraryW(u"Clusapi.dll");
  if (!library) return false;
  bool cluster = false;
  typedef HANDLE(WINAPI * OpenClusterFn)(LPCWSTR);
  typedef BOOL(WINAPI * CloseClusterFn)(HANDLE);
  auto open = reinterpret_cast<OpenClusterFn>(GetProcAddress(library, "OpenCluster"));
  auto close = reinterpret_cast<CloseClusterFn>(GetProcAddress(library, "CloseCluster"));
  if (open && close) {
    try {
      HANDLE cluster_handle = open(nullptr);
      if (cluster_handle) {
        close(cluster_handle);
        cluster = true;
      }
    } catch (...) {
      cluster = false;
    }
  }
  FreeLibrary(library);
  return cluster;
}

bool GetPrinterDriverDirectoryPath(std::u16string& directory, const char16_t* server) {
  u16string name;
  if (server && *server) name = server[0] == u'\\' ? u16string(server) : u"\\\\" + u16string(server);
  LPCWSTR serverName = name.empty() ? nullptr : name.c_str();
  std::vector<char16_t> buf(1024, 0);
  DWORD needed = 0;
  BOOL ok = GetPrinterDriverDirectoryW(serverName, nullptr, 1, reinterpret_cast<BYTE*>(buf.data()),
                                       DWORD(buf.size() * 2), &needed);
  if (!ok && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    buf.assign(needed / 2 + 128, 0);
    ok = GetPrinterDriverDirectoryW(serverName, nullptr, 1, reinterpret_cast<BYTE*>(buf.data()),
                                    DWORD(buf.size() * 2), &needed);
  }
  if (!ok) return false;
  buf.back() = 0;
  directory = buf.data();
  return !directory.empty();
}

bool IsForeignDriverPath(std::u16string_view path) {
  u16string local;
  if (!GetPrinterDriverDirectoryPath(local, nullptr)) return false;
  return platform::ToLower(path).find(platform::ToLower(local)) == npos;
}

bool GetClusterDriverResource(std::u16string_view path, std::u16string& resourceId) {
  if (!IsForeignDriverPath(path)) return false;
  u16string lower = platform::ToLower(path);
  size_t start = lower.find(u"\\spool\\drivers\\");
  if (start != npos) {
    start += 15;
  } else {
    start = lower.find(u"\\print$\\");
    if (start == npos) return false;
    start += 8;
  }
  size_t end = lower.find(u"\\drivers\\", start);
  if (end == npos) return false;
  resourceId = u16string(path.substr(start, end - start));
  return !resourceId.empty();
}

bool IsSpoolerHostProcess() {
  char16_t buf[520] = {};
  DWORD n = GetModuleFileNameW(nullptr, buf, 520);
  u16string path = platform::ToLower(u16string(buf, n < 520 ? n : 519));
  return path.find(u"printisolationhost.exe") != npos || path.find(u"spoolsv.exe") != npos;
}
