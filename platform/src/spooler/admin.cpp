// Installing the driver package, queues, ports and connections for the host
// and the tests.
#include <strings.h>

#include <filesystem>

#include "platform/identity.h"
#include "platform/paths.h"
#include "platform/root.h"
#include "platform/spooler_admin.h"
#include "spooler_internal.h"
#include "win32/copy_file_events.h"

using namespace platform::spooler;

namespace platform {

namespace {

// "<name>.dll" of the driver's lists is built as lib<name>.so.
std::string BuiltModule(const std::u16string& dll) {
  std::string n = platform::ToUtf8(dll);
  if (n.size() < 5 || strcasecmp(n.c_str() + n.size() - 4, ".dll") != 0) return {};
  std::string so = BuildOutputDir() + "/lib" + n.substr(0, n.size() - 4) + ".so";
  return std::filesystem::exists(so) ? so : std::string();
}

}  // namespace

DWORD RegisterDriverPackage(const DriverPackage& pkg) {
  try {
    std::u16string deps;
    for (auto& d : pkg.dependentFiles) deps += d + std::u16string(1, u'\0');
    deps.push_back(u'\0');
    auto w = [](const std::u16string& s) { return const_cast<LPWSTR>(s.c_str()); };
    DRIVER_INFO_6W di{};
    di.cVersion = 3;
    di.pName = w(pkg.name);
    di.pEnvironment = w(pkg.environment);
    di.pDriverPath = w(pkg.driverPath);
    di.pDataFile = w(pkg.dataFile);
    di.pConfigFile = w(pkg.configFile);
    di.pHelpFile = w(pkg.helpFile);
    di.pDependentFiles = deps.data();
    di.pMonitorName = w(pkg.monitor);
    di.pDefaultDataType = w(pkg.defaultDatatype);
    di.dwlDriverVersion = pkg.driverVersion;
    di.pszMfgName = w(pkg.manufacturer);
    di.pszProvider = w(pkg.provider);
    di.pszHardwareID = w(pkg.hardwareId);
    if (!AddPrinterDriverExW(nullptr, 6, reinterpret_cast<LPBYTE>(&di), APD_COPY_NEW_FILES)) return GetLastError();
    return ERROR_SUCCESS;
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

DWORD InstallDriverPackage(const DriverPackage& pkg) {
  try {
    if (IsRestrictedUser()) return ERROR_ACCESS_DENIED;
    std::u16string winDir = DriverDirectory(pkg.environment);
    if (winDir.empty()) return ERROR_INVALID_ENVIRONMENT;
    if (DWORD e = EnsureWindowsDirectory(winDir)) return e;
    std::string dir;
    if (DWORD e = ResolveWindowsPath(winDir, dir)) return e;
    std::error_code ec;
    for (auto& src : pkg.sourceFiles) {
      std::filesystem::copy_file(src, dir + "/" + std::filesystem::path(src).filename().string(),
                                 std::filesystem::copy_options::overwrite_existing, ec);
      if (ec) return ERROR_FILE_NOT_FOUND;
    }
    std::vector<std::u16string> modules{pkg.driverPath, pkg.configFile};
    modules.insert(modules.end(), pkg.dependentFiles.begin(), pkg.dependentFiles.end());
    for (auto& m : modules) {
      std::string so = BuiltModule(m);
      if (so.empty()) continue;
      // A module of the driver may be loaded in this process: the new file
      // replaces it by name and never rewrites the file that is mapped.
      std::string target = dir + "/" + std::filesystem::path(so).filename().string();
      std::filesystem::copy_file(so, target + ".new", std::filesystem::copy_options::overwrite_existing, ec);
      if (!ec) std::filesystem::rename(target + ".new", target, ec);
      if (ec) return ERROR_CANTWRITE;
    }
    return RegisterDriverPackage(pkg);
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

DWORD AddQueue(const std::u16string& name, const std::u16string& driver, const std::u16string& port,
               DWORD attributes) {
  PRINTER_INFO_2W pi{};
  std::u16string n = name, d = driver, p = port;
  pi.pPrinterName = n.data();
  pi.pDriverName = d.data();
  pi.pPortName = p.data();
  pi.Attributes = attributes;
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  if (!h) return GetLastError();
  ClosePrinter(h);
  return ERROR_SUCCESS;
}

DWORD AddLocalPort(const std::u16string& name, const std::u16string& monitor) {
  PORT_INFO_1W pi{};
  std::u16string n = name;
  pi.pName = n.data();
  if (!AddPortExW(nullptr, 1, reinterpret_cast<LPBYTE>(&pi), monitor.c_str())) return GetLastError();
  return ERROR_SUCCESS;
}

DWORD AddTcpPort(const std::u16string& name, const std::u16string& host, DWORD portNumber, DWORD protocol,
                 const std::u16string& community, bool snmp) {
  PORT_DATA_1 pd{};
  std::copy_n(name.c_str(), std::min<size_t>(name.size(), MAX_PORTNAME_LEN - 1), pd.sztPortName);
  pd.dwVersion = 1;
  pd.dwProtocol = protocol;
  pd.cbSize = sizeof pd;
  std::copy_n(host.c_str(), std::min<size_t>(host.size(), MAX_NETWORKNAME_LEN - 1), pd.sztHostAddress);
  std::copy_n(community.c_str(), std::min<size_t>(community.size(), MAX_SNMP_COMMUNITY_STR_LEN - 1),
              pd.sztSNMPCommunity);
  pd.dwPortNumber = portNumber;
  pd.dwSNMPEnabled = snmp ? 1 : 0;
  pd.dwSNMPDevIndex = 1;
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW def{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
  if (!OpenPrinterW(u",XcvMonitor Standard TCP/IP Port", &h, &def)) return GetLastError();
  DWORD needed = 0, status = 0;
  BOOL ok = XcvDataW(h, u"AddPort", reinterpret_cast<PBYTE>(&pd), sizeof pd, nullptr, 0, &needed, &status);
  DWORD err = ok ? status : GetLastError();
  ClosePrinter(h);
  return err;
}

DWORD AddConnection(const std::u16string& server, const std::u16string& queue, const std::u16string& driver,
                    const std::u16string& port) {
  try {
    if (IsRestrictedUser()) return ERROR_ACCESS_DENIED;
    std::u16string srv = server;
    while (!srv.empty() && srv[0] == u'\\') srv.erase(0, 1);
    if (srv.empty() || queue.empty()) return ERROR_INVALID_PARAMETER;
    std::u16string full = u"\\\\" + srv + u"\\" + queue;
    sqlite3* db = Db();
    if (!db) return ERROR_SERVICE_DOES_NOT_EXIST;
    Stmt s(db,
           "INSERT INTO spl_printers(name,server,port,driver,printproc,datatype,attributes) "
           "VALUES(?,?,?,?,'winprint','RAW',?)");
    s.Bind(1, full).Bind(2, u"\\\\" + srv).Bind(3, port).Bind(4, driver).Bind(5, PRINTER_ATTRIBUTE_NETWORK);
    if (!s.Run()) return ERROR_PRINTER_ALREADY_EXISTS;
    RunCopyFileModules(full, driver, COPYFILE_FLAG_CLIENT_SPOOLER, COPYFILE_EVENT_ADD_PRINTER_CONNECTION);
    RaisePrinterEvent(full, PRINTER_EVENT_ADD_CONNECTION);
    return ERROR_SUCCESS;
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

std::string CapturedPortOutput(const std::u16string& port, DWORD jobId) { return CapturedOutput(port, jobId); }

}  // namespace platform
