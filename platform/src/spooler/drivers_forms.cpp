// Printer drivers (records, the driver directory, the driver's registry key),
// print processors and forms.
#include <algorithm>

#include "platform/paths.h"
#include "spooler_internal.h"
#include "win32/registry.h"

using namespace platform::spooler;

namespace {

constexpr const char16_t* kDefaultEnv = u"Windows x64";

std::u16string EnvOrDefault(LPCWSTR env) { return env && *env ? std::u16string(env) : std::u16string(kDefaultEnv); }

bool KnownEnvironment(const std::u16string& env) { return !platform::DriverDirectory(env).empty(); }

std::u16string BaseName(const std::u16string& path) {
  size_t s = path.find_last_of(u"\\/");
  return s == std::u16string::npos ? path : path.substr(s + 1);
}

struct DriverRecord {
  std::u16string name, env, driverPath, dataFile, configFile, helpFile, monitor, defDatatype;
  std::u16string depFiles, prevNames;  // multi-strings of file names, final terminator included
  DWORD version = 3;
  int64_t driverDate = 0, driverVersion = 0;
  std::u16string mfg, oemUrl, hwid, provider, printProc, vendorSetup, colorProfiles, infPath, coreDeps;
  DWORD attributes = 0;
};

std::u16string BlobText(const std::vector<BYTE>& b) {
  std::u16string s(b.size() / 2, u'\0');
  if (!s.empty()) std::memcpy(s.data(), b.data(), s.size() * 2);
  return s;
}

std::optional<DriverRecord> ReadDriver(sqlite3* db, const std::u16string& name, const std::u16string& env,
                                       bool& keep) {
  Stmt s(db,
         "SELECT name,env,version,driverpath,datafile,configfile,helpfile,depfiles,monitor,defdatatype,prevnames,"
         "driverdate,driverversion,mfg,oemurl,hwid,provider,printproc,vendorsetup,colorprofiles,infpath,"
         "drvattributes,coredeps FROM spl_drivers WHERE name=? AND env=?");
  s.Bind(1, name).Bind(2, env);
  if (!s.Step()) {
    keep = !s.Failed();
    return std::nullopt;
  }
  DriverRecord d;
  d.name = s.Text(0);
  d.env = s.Text(1);
  d.version = static_cast<DWORD>(s.Int(2));
  d.driverPath = s.Text(3);
  d.dataFile = s.Text(4);
  d.configFile = s.Text(5);
  d.helpFile = s.Text(6);
  d.depFiles = BlobText(s.Blob(7));
  d.monitor = s.Text(8);
  d.defDatatype = s.Text(9);
  d.prevNames = BlobText(s.Blob(10));
  d.driverDate = s.Int(11);
  d.driverVersion = s.Int(12);
  d.mfg = s.Text(13);
  d.oemUrl = s.Text(14);
  d.hwid = s.Text(15);
  d.provider = s.Text(16);
  d.printProc = s.Text(17);
  d.vendorSetup = s.Text(18);
  d.colorProfiles = BlobText(s.Blob(19));
  d.infPath = s.Text(20);
  d.attributes = static_cast<DWORD>(s.Int(21));
  d.coreDeps = BlobText(s.Blob(22));
  return d;
}

std::optional<DriverRecord> LoadDriver(const std::u16string& name, const std::u16string& env) {
  static auto& drivers = *new platform::store::ReadCache<std::u16string, std::optional<DriverRecord>>;
  sqlite3* db = Db();
  return drivers.Get(db, name + u'\0' + env, [&](bool& keep) { return ReadDriver(db, name, env, keep); });
}

std::u16string FullPath(const DriverRecord& d, const std::u16string& file) {
  if (file.empty()) return {};
  return platform::DriverDirectory(d.env) + u"\\" + file;
}

std::u16string FullList(const DriverRecord& d, const std::u16string& list) {
  std::u16string out;
  const std::u16string dir = platform::DriverDirectory(d.env) + u"\\";
  for (auto& f : SplitMultiSz(list)) {
    if (!f.empty()) out += dir + f;
    out.push_back(u'\0');
  }
  out.push_back(u'\0');
  return out;
}

std::u16string NamesList(LPCWSTR list) {
  std::u16string out;
  for (auto& f : SplitMultiSz(MultiSz(list))) {
    out += BaseName(f);
    out.push_back(u'\0');
  }
  out.push_back(u'\0');
  return out;
}

size_t DriverLevelSize(DWORD level) {
  switch (level) {
    case 1: return sizeof(DRIVER_INFO_1W);
    case 2: return sizeof(DRIVER_INFO_2W);
    case 3: return sizeof(DRIVER_INFO_3W);
    case 6: return sizeof(DRIVER_INFO_6W);
    case 8: return sizeof(DRIVER_INFO_8W);
    default: return 0;
  }
}

template <class T>
void FillUpTo3(Packer& pk, T* r, const DriverRecord& d, DWORD level) {
  r->cVersion = d.version;
  r->pName = pk.String(d.name);
  r->pEnvironment = pk.String(d.env);
  r->pDriverPath = pk.String(FullPath(d, d.driverPath));
  r->pDataFile = pk.String(FullPath(d, d.dataFile));
  r->pConfigFile = pk.String(FullPath(d, d.configFile));
  if constexpr (!std::is_same_v<T, DRIVER_INFO_2W>) {
    (void)level;
    r->pHelpFile = pk.String(FullPath(d, d.helpFile));
    std::u16string deps = FullList(d, d.depFiles);
    r->pDependentFiles = pk.Chars(deps.data(), deps.size());
    r->pMonitorName = pk.String(d.monitor);
    r->pDefaultDataType = pk.String(d.defDatatype);
  }
}

template <class T>
void FillUpTo6(Packer& pk, T* r, const DriverRecord& d) {
  FillUpTo3(pk, r, d, 6);
  std::u16string prev = d.prevNames.empty() ? std::u16string(2, u'\0') : d.prevNames;
  r->pszzPreviousNames = pk.Chars(prev.data(), prev.size());
  r->ftDriverDate.dwLowDateTime = static_cast<DWORD>(d.driverDate);
  r->ftDriverDate.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(d.driverDate) >> 32);
  r->dwlDriverVersion = static_cast<DWORDLONG>(d.driverVersion);
  r->pszMfgName = pk.String(d.mfg);
  r->pszOEMUrl = pk.String(d.oemUrl);
  r->pszHardwareID = pk.String(d.hwid);
  r->pszProvider = pk.String(d.provider);
}

void PackDriver(Packer& pk, DWORD level, const DriverRecord& d) {
  switch (level) {
    case 1: pk.Record<DRIVER_INFO_1W>()->pName = pk.String(d.name); break;
    case 2: FillUpTo3(pk, pk.Record<DRIVER_INFO_2W>(), d, 2); break;
    case 3: FillUpTo3(pk, pk.Record<DRIVER_INFO_3W>(), d, 3); break;
    case 6: FillUpTo6(pk, pk.Record<DRIVER_INFO_6W>(), d); break;
    case 8: {
      auto* r = pk.Record<DRIVER_INFO_8W>();
      FillUpTo6(pk, r, d);
      r->pszPrintProcessor = pk.String(d.printProc);
      r->pszVendorSetup = pk.String(d.vendorSetup);
      std::u16string cp = d.colorProfiles.empty() ? std::u16string(2, u'\0') : d.colorProfiles;
      r->pszzColorProfiles = pk.Chars(cp.data(), cp.size());
      r->pszInfPath = pk.String(d.infPath);
      r->PrinterDriverAttributes = d.attributes;
      std::u16string cd = d.coreDeps.empty() ? std::u16string(2, u'\0') : d.coreDeps;
      r->pszzCoreDriverDependencies = pk.Chars(cd.data(), cd.size());
      break;
    }
  }
}

void SetRegText(HKEY k, const char16_t* name, const std::u16string& v, DWORD type = REG_SZ) {
  size_t bytes = (type == REG_MULTI_SZ ? v.size() : v.size() + 1) * 2;
  RegSetValueExW(k, name, 0, type, reinterpret_cast<const BYTE*>(v.c_str()), static_cast<DWORD>(bytes));
}

// The driver's key under the environment, as the spooler keeps it.
void WriteDriverKey(const DriverRecord& d) {
  std::u16string path = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\" + d.env + u"\\Drivers\\Version-" +
                        std::u16string(1, char16_t(u'0' + (d.version % 10))) + u"\\" + d.name;
  HKEY k = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) !=
      ERROR_SUCCESS)
    return;
  SetRegText(k, u"Driver", d.driverPath);
  SetRegText(k, u"Data File", d.dataFile);
  SetRegText(k, u"Configuration File", d.configFile);
  SetRegText(k, u"Help File", d.helpFile);
  SetRegText(k, u"Dependent Files", d.depFiles.empty() ? std::u16string(2, u'\0') : d.depFiles, REG_MULTI_SZ);
  SetRegText(k, u"Monitor", d.monitor);
  SetRegText(k, u"Datatype", d.defDatatype);
  SetRegText(k, u"Manufacturer", d.mfg);
  SetRegText(k, u"OEM URL", d.oemUrl);
  SetRegText(k, u"HardwareID", d.hwid);
  SetRegText(k, u"Provider", d.provider);
  SetRegText(k, u"Print Processor", d.printProc);
  DWORD v = d.version;
  RegSetValueExW(k, u"Version", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
  uint64_t dv = static_cast<uint64_t>(d.driverVersion);
  RegSetValueExW(k, u"DriverVersion", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&dv), 8);
  RegCloseKey(k);
}

BOOL AddDriver(LPCWSTR pName, DWORD Level, LPBYTE info) {
  if (pName && *pName && !IsLocalServer(pName)) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  if (Level != 2 && Level != 3 && Level != 6 && Level != 8) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!CallerIsAdmin()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  sqlite3* db = Db();
  if (!db) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return FALSE;
  }
  // Every level starts with the DRIVER_INFO_2W members, and 3, 6 and 8 with DRIVER_INFO_3W's.
  auto* i2 = reinterpret_cast<DRIVER_INFO_2W*>(info);
  DriverRecord d;
  d.name = Str(i2->pName);
  d.env = EnvOrDefault(i2->pEnvironment);
  d.version = i2->cVersion ? i2->cVersion : 3;
  if (d.name.empty() || !i2->pDriverPath || !i2->pDataFile || !i2->pConfigFile) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!KnownEnvironment(d.env)) {
    SetLastError(ERROR_INVALID_ENVIRONMENT);
    return FALSE;
  }
  d.driverPath = BaseName(i2->pDriverPath);
  d.dataFile = BaseName(i2->pDataFile);
  d.configFile = BaseName(i2->pConfigFile);
  d.depFiles = std::u16string(2, u'\0');
  if (Level >= 3) {
    auto* i3 = reinterpret_cast<DRIVER_INFO_3W*>(info);
    d.helpFile = i3->pHelpFile ? BaseName(i3->pHelpFile) : std::u16string();
    if (i3->pDependentFiles) d.depFiles = NamesList(i3->pDependentFiles);
    d.monitor = Str(i3->pMonitorName);
    d.defDatatype = Str(i3->pDefaultDataType);
  }
  if (Level >= 6) {
    auto* i6 = reinterpret_cast<DRIVER_INFO_6W*>(info);
    if (i6->pszzPreviousNames) d.prevNames = MultiSz(i6->pszzPreviousNames);
    d.driverDate = static_cast<int64_t>((uint64_t(i6->ftDriverDate.dwHighDateTime) << 32) |
                                        i6->ftDriverDate.dwLowDateTime);
    d.driverVersion = static_cast<int64_t>(i6->dwlDriverVersion);
    d.mfg = Str(i6->pszMfgName);
    d.oemUrl = Str(i6->pszOEMUrl);
    d.hwid = Str(i6->pszHardwareID);
    d.provider = Str(i6->pszProvider);
  }
  if (Level == 8) {
    auto* i8 = reinterpret_cast<DRIVER_INFO_8W*>(info);
    d.printProc = Str(i8->pszPrintProcessor);
    d.vendorSetup = Str(i8->pszVendorSetup);
    if (i8->pszzColorProfiles) d.colorProfiles = MultiSz(i8->pszzColorProfiles);
    d.infPath = Str(i8->pszInfPath);
    d.attributes = i8->PrinterDriverAttributes;
    if (i8->pszzCoreDriverDependencies) d.coreDeps = MultiSz(i8->pszzCoreDriverDependencies);
  }
  auto blob = [](const std::u16string& s) { return std::make_pair(s.data(), s.size() * 2); };
  bool reinstalled = LoadDriver(d.name, d.env).has_value();
  platform::store::Transaction tx(db);
  Stmt s(db, "INSERT OR REPLACE INTO spl_drivers VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
  s.Bind(1, d.name).Bind(2, d.env).Bind(3, d.version).Bind(4, d.driverPath).Bind(5, d.dataFile);
  s.Bind(6, d.configFile).Bind(7, d.helpFile);
  auto dep = blob(d.depFiles);
  s.BindBlob(8, dep.first, dep.second).Bind(9, d.monitor).Bind(10, d.defDatatype);
  auto prev = blob(d.prevNames);
  s.BindBlob(11, prev.first, prev.second).Bind(12, d.driverDate).Bind(13, d.driverVersion).Bind(14, d.mfg);
  s.Bind(15, d.oemUrl).Bind(16, d.hwid).Bind(17, d.provider).Bind(18, d.printProc).Bind(19, d.vendorSetup);
  auto cp = blob(d.colorProfiles);
  s.BindBlob(20, cp.first, cp.second).Bind(21, d.infPath).Bind(22, d.attributes);
  auto cd = blob(d.coreDeps);
  s.BindBlob(23, cd.first, cd.second);
  if (!tx.ok() || !s.Run() || !tx.Commit()) {
    SetLastError(ERROR_CANTWRITE);
    return FALSE;
  }
  WriteDriverKey(d);
  platform::EnsureWindowsDirectory(platform::DriverDirectory(d.env));
  RaiseDriverInstalled(d.name, d.env, reinstalled);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL DirectoryAnswer(const std::u16string& dir, DWORD Level, LPBYTE out, DWORD cbBuf, LPDWORD pcbNeeded) {
  if (Level != 1) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  if (!pcbNeeded) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD need = static_cast<DWORD>((dir.size() + 1) * 2);
  *pcbNeeded = need;
  if (!out || cbBuf < need) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(out, dir.c_str(), need);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// The environment's driver folder (without the version folder), for this
// server or as a share of another one.
std::u16string DriverDirFor(LPCWSTR pName, const std::u16string& env, DWORD* err) {
  std::u16string dir = platform::DriverDirectory(env);
  if (dir.empty()) {
    *err = ERROR_INVALID_ENVIRONMENT;
    return {};
  }
  size_t s = dir.find_last_of(u'\\');
  std::u16string base = dir.substr(0, s);  // drop "\3"
  platform::EnsureWindowsDirectory(dir);
  if (pName && *pName && !IsLocalServer(pName)) {
    std::u16string server = pName;
    while (!server.empty() && server[0] == u'\\') server.erase(0, 1);
    return u"\\\\" + server + u"\\print$" + base.substr(base.find_last_of(u'\\'));
  }
  return base;
}

// ---- Forms ----
struct FormRecord {
  std::u16string name;
  DWORD flags = 0;
  SIZEL size{};
  RECTL area{};
  std::string keyword;
};

std::vector<FormRecord> LoadForms(const std::u16string* only = nullptr) {
  std::vector<FormRecord> out;
  Stmt s(Db(), only ? "SELECT name,flags,cx,cy,l,t,r,b,keyword FROM spl_forms WHERE name=?"
                    : "SELECT name,flags,cx,cy,l,t,r,b,keyword FROM spl_forms ORDER BY flags DESC, seq, rowid");
  if (only) s.Bind(1, *only);
  while (s.Step()) {
    FormRecord f;
    f.name = s.Text(0);
    f.flags = static_cast<DWORD>(s.Int(1));
    f.size = {static_cast<LONG>(s.Int(2)), static_cast<LONG>(s.Int(3))};
    f.area = {static_cast<LONG>(s.Int(4)), static_cast<LONG>(s.Int(5)), static_cast<LONG>(s.Int(6)),
              static_cast<LONG>(s.Int(7))};
    f.keyword = s.IsNull(8) ? platform::ToUtf8(f.name) : platform::ToUtf8(s.Text(8));
    out.push_back(f);
  }
  return out;
}

void PackForm(Packer& pk, DWORD level, const FormRecord& f) {
  if (level == 1) {
    auto* r = pk.Record<FORM_INFO_1W>();
    r->Flags = f.flags;
    r->pName = pk.String(f.name);
    r->Size = f.size;
    r->ImageableArea = f.area;
  } else {
    auto* r = pk.Record<FORM_INFO_2W>();
    r->Flags = f.flags;
    r->pName = pk.String(f.name);
    r->pKeyword = pk.Narrow(f.keyword);
    r->StringType = STRING_NONE;
    r->pDisplayName = pk.String(f.name);
  }
}

bool FormHandle(HANDLE h) {
  auto p = GetHandle(h);
  if (!p || (p->kind != HandleKind::Printer && p->kind != HandleKind::Server)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return true;
}

DWORD CheckFormInput(const FORM_INFO_1W* f) {
  if (!f || !f->pName || !*f->pName) return ERROR_INVALID_FORM_NAME;
  if (f->Size.cx <= 0 || f->Size.cy <= 0 || f->ImageableArea.left < 0 || f->ImageableArea.top < 0 ||
      f->ImageableArea.right > f->Size.cx || f->ImageableArea.bottom > f->Size.cy ||
      f->ImageableArea.left >= f->ImageableArea.right || f->ImageableArea.top >= f->ImageableArea.bottom)
    return ERROR_INVALID_FORM_SIZE;
  return ERROR_SUCCESS;
}

template <class F>
BOOL GuardB(F&& f) {
  try {
    return f();
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

BOOL Fail(DWORD e) {
  SetLastError(e);
  return FALSE;
}

}  // namespace

WINBASEAPI BOOL WINAPI AddPrinterDriverW(LPCWSTR pName, DWORD Level, LPBYTE pDriverInfo) {
  return GuardB([&] { return AddDriver(pName, Level, pDriverInfo); });
}

WINBASEAPI BOOL WINAPI AddPrinterDriverExW(LPCWSTR pName, DWORD Level, LPBYTE pDriverInfo, DWORD) {
  return GuardB([&] { return AddDriver(pName, Level, pDriverInfo); });
}

WINBASEAPI BOOL WINAPI DeletePrinterDriverW(LPCWSTR pName, LPCWSTR pEnvironment, LPCWSTR pDriverName) {
  return GuardB([&]() -> BOOL {
    if (pName && *pName && !IsLocalServer(pName)) return Fail(ERROR_INVALID_NAME);
    if (!CallerIsAdmin()) return Fail(ERROR_ACCESS_DENIED);
    std::u16string env = EnvOrDefault(pEnvironment);
    if (!LoadDriver(Str(pDriverName), env)) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
    Stmt used(Db(), "SELECT 1 FROM spl_printers WHERE driver=?");
    used.Bind(1, Str(pDriverName));
    if (used.Step()) return Fail(ERROR_PRINTER_DRIVER_IN_USE);
    Stmt s(Db(), "DELETE FROM spl_drivers WHERE name=? AND env=?");
    s.Bind(1, Str(pDriverName)).Bind(2, env);
    if (!s.Run()) return Fail(ERROR_CANTWRITE);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  });
}

WINBASEAPI BOOL WINAPI GetPrinterDriverW(HANDLE hPrinter, LPCWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                         DWORD cbBuf, LPDWORD pcbNeeded) {
  return GuardB([&]() -> BOOL {
    PrinterRecord p;
    auto h = QueueHandle(hPrinter, 0, &p);
    if (!h) return FALSE;
    size_t fixed = DriverLevelSize(Level);
    if (!fixed) return Fail(ERROR_INVALID_LEVEL);
    auto d = LoadDriver(p.driver, EnvOrDefault(pEnvironment));
    if (!d) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
    return PackBuffer(pDriverInfo, cbBuf, pcbNeeded, fixed, [&](Packer& pk) { PackDriver(pk, Level, *d); });
  });
}

WINBASEAPI BOOL WINAPI EnumPrinterDriversW(LPCWSTR pName, LPCWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                           DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
  return GuardB([&]() -> BOOL {
    if (!pcReturned) return Fail(ERROR_INVALID_PARAMETER);
    *pcReturned = 0;
    if (pName && *pName && !IsLocalServer(pName)) return Fail(ERROR_INVALID_NAME);
    size_t fixed = DriverLevelSize(Level);
    if (!fixed) return Fail(ERROR_INVALID_LEVEL);
    std::u16string env = EnvOrDefault(pEnvironment);
    std::vector<DriverRecord> list;
    {
      Stmt s(Db(), "SELECT name FROM spl_drivers WHERE env=? ORDER BY rowid");
      s.Bind(1, env);
      std::vector<std::u16string> names;
      while (s.Step()) names.push_back(s.Text(0));
      for (auto& n : names)
        if (auto d = LoadDriver(n, env)) list.push_back(*d);
    }
    BOOL ok = PackBuffer(pDriverInfo, cbBuf, pcbNeeded, fixed * list.size(), [&](Packer& pk) {
      for (auto& d : list) PackDriver(pk, Level, d);
    });
    if (ok) *pcReturned = static_cast<DWORD>(list.size());
    return ok;
  });
}

WINBASEAPI BOOL WINAPI GetPrinterDriverDirectoryW(LPCWSTR pName, LPCWSTR pEnvironment, DWORD Level,
                                                  LPBYTE pDriverDirectory, DWORD cbBuf, LPDWORD pcbNeeded) {
  return GuardB([&]() -> BOOL {
    DWORD err = 0;
    std::u16string dir = DriverDirFor(pName, EnvOrDefault(pEnvironment), &err);
    if (err) return Fail(err);
    return DirectoryAnswer(dir, Level, pDriverDirectory, cbBuf, pcbNeeded);
  });
}

WINBASEAPI BOOL WINAPI GetPrinterDriverDirectoryA(LPCSTR pName, LPCSTR pEnvironment, DWORD Level,
                                                  LPBYTE pDriverDirectory, DWORD cbBuf, LPDWORD pcbNeeded) {
  return GuardB([&]() -> BOOL {
    if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
    if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
    std::u16string name = pName ? platform::FromAnsi(pName) : std::u16string();
    std::u16string env = pEnvironment && *pEnvironment ? platform::FromAnsi(pEnvironment) : kDefaultEnv;
    DWORD err = 0;
    std::u16string dir = DriverDirFor(name.c_str(), env, &err);
    if (err) return Fail(err);
    std::string a = platform::ToAnsi(dir);
    DWORD need = static_cast<DWORD>(a.size() + 1);
    *pcbNeeded = need;
    if (!pDriverDirectory || cbBuf < need) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(pDriverDirectory, a.c_str(), need);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  });
}

WINBASEAPI BOOL WINAPI EnumPrintProcessorsW(LPCWSTR pName, LPCWSTR pEnvironment, DWORD Level,
                                            LPBYTE pPrintProcessorInfo, DWORD cbBuf, LPDWORD pcbNeeded,
                                            LPDWORD pcReturned) {
  return GuardB([&]() -> BOOL {
    if (!pcReturned) return Fail(ERROR_INVALID_PARAMETER);
    *pcReturned = 0;
    if (pName && *pName && !IsLocalServer(pName)) return Fail(ERROR_INVALID_NAME);
    if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
    if (!KnownEnvironment(EnvOrDefault(pEnvironment))) return Fail(ERROR_INVALID_ENVIRONMENT);
    std::vector<std::u16string> names{u"winprint"};
    Stmt s(Db(), "SELECT substr(key, 11) FROM spl_settings WHERE key LIKE 'printproc:%' ORDER BY rowid");
    while (s.Step()) {
      std::u16string n = s.Text(0);
      if (!platform::EqualsNoCase(n, u"winprint")) names.push_back(n);
    }
    BOOL ok = PackBuffer(pPrintProcessorInfo, cbBuf, pcbNeeded, sizeof(PRINTPROCESSOR_INFO_1W) * names.size(),
                         [&](Packer& pk) {
                           for (auto& n : names) pk.Record<PRINTPROCESSOR_INFO_1W>()->pName = pk.String(n);
                         });
    if (ok) *pcReturned = static_cast<DWORD>(names.size());
    return ok;
  });
}

WINBASEAPI BOOL WINAPI GetPrintProcessorDirectoryW(LPCWSTR pName, LPCWSTR pEnvironment, DWORD Level,
                                                   LPBYTE pPrintProcessorInfo, DWORD cbBuf, LPDWORD pcbNeeded) {
  return GuardB([&]() -> BOOL {
    if (pName && *pName && !IsLocalServer(pName)) return Fail(ERROR_INVALID_NAME);
    std::u16string env = EnvOrDefault(pEnvironment);
    std::u16string drv = platform::DriverDirectory(env);
    if (drv.empty()) return Fail(ERROR_INVALID_ENVIRONMENT);
    std::u16string base = drv.substr(0, drv.find_last_of(u'\\'));
    std::u16string arch = base.substr(base.find_last_of(u'\\'));
    std::u16string dir = platform::SpoolDir() + u"\\prtprocs" + arch;
    platform::EnsureWindowsDirectory(dir);
    return DirectoryAnswer(dir, Level, pPrintProcessorInfo, cbBuf, pcbNeeded);
  });
}

WINBASEAPI BOOL WINAPI AddPrintProcessorW(LPCWSTR pName, LPCWSTR pEnvironment, LPCWSTR pPathName,
                                          LPCWSTR pPrintProcessorName) {
  return GuardB([&]() -> BOOL {
    if (pName && *pName && !IsLocalServer(pName)) return Fail(ERROR_INVALID_NAME);
    if (!CallerIsAdmin()) return Fail(ERROR_ACCESS_DENIED);
    if (!KnownEnvironment(EnvOrDefault(pEnvironment))) return Fail(ERROR_INVALID_ENVIRONMENT);
    if (!pPathName || !*pPathName || !pPrintProcessorName || !*pPrintProcessorName)
      return Fail(ERROR_INVALID_PARAMETER);
    Stmt s(Db(), "INSERT OR REPLACE INTO spl_settings VALUES(?,?)");
    s.Bind(1, u"printproc:" + std::u16string(pPrintProcessorName)).Bind(2, BaseName(pPathName));
    if (!s.Run()) return Fail(ERROR_CANTWRITE);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  });
}

WINBASEAPI BOOL WINAPI EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded,
                                  LPDWORD pcReturned) {
  return GuardB([&]() -> BOOL {
    if (!pcReturned) return Fail(ERROR_INVALID_PARAMETER);
    *pcReturned = 0;
    if (!FormHandle(hPrinter)) return FALSE;
    if (Level != 1 && Level != 2) return Fail(ERROR_INVALID_LEVEL);
    auto forms = LoadForms();
    size_t fixed = (Level == 1 ? sizeof(FORM_INFO_1W) : sizeof(FORM_INFO_2W)) * forms.size();
    BOOL ok = PackBuffer(pForm, cbBuf, pcbNeeded, fixed, [&](Packer& pk) {
      for (auto& f : forms) PackForm(pk, Level, f);
    });
    if (ok) *pcReturned = static_cast<DWORD>(forms.size());
    return ok;
  });
}

WINBASEAPI BOOL WINAPI GetFormW(HANDLE hPrinter, LPCWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf,
                                LPDWORD pcbNeeded) {
  return GuardB([&]() -> BOOL {
    if (!FormHandle(hPrinter)) return FALSE;
    if (Level != 1 && Level != 2) return Fail(ERROR_INVALID_LEVEL);
    std::u16string name = Str(pFormName);
    auto forms = LoadForms(&name);
    if (forms.empty()) return Fail(ERROR_INVALID_FORM_NAME);
    size_t fixed = Level == 1 ? sizeof(FORM_INFO_1W) : sizeof(FORM_INFO_2W);
    return PackBuffer(pForm, cbBuf, pcbNeeded, fixed, [&](Packer& pk) { PackForm(pk, Level, forms[0]); });
  });
}

WINBASEAPI BOOL WINAPI AddFormW(HANDLE hPrinter, DWORD Level, LPBYTE pForm) {
  return GuardB([&]() -> BOOL {
    if (!FormHandle(hPrinter)) return FALSE;
    if (Level != 1 && Level != 2) return Fail(ERROR_INVALID_LEVEL);
    if (!CallerIsAdmin()) return Fail(ERROR_ACCESS_DENIED);
    auto* f = reinterpret_cast<FORM_INFO_1W*>(pForm);
    if (DWORD e = CheckFormInput(f)) return Fail(e);
    if (f->Flags != FORM_USER && f->Flags != FORM_PRINTER) return Fail(ERROR_INVALID_PARAMETER);
    std::u16string name = f->pName;
    if (!LoadForms(&name).empty()) return Fail(ERROR_FILE_EXISTS);
    Stmt s(Db(), "INSERT INTO spl_forms VALUES(?,100000,?,?,?,?,?,?,?,?)");
    s.Bind(1, name).Bind(2, f->Flags).Bind(3, f->Size.cx).Bind(4, f->Size.cy).Bind(5, f->ImageableArea.left);
    s.Bind(6, f->ImageableArea.top).Bind(7, f->ImageableArea.right).Bind(8, f->ImageableArea.bottom);
    if (Level == 2 && reinterpret_cast<FORM_INFO_2W*>(pForm)->pKeyword)
      s.Bind(9, std::string(reinterpret_cast<FORM_INFO_2W*>(pForm)->pKeyword));
    else
      s.BindNull(9);
    if (!s.Run()) return Fail(ERROR_CANTWRITE);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  });
}

WINBASEAPI BOOL WINAPI SetFormW(HANDLE hPrinter, LPCWSTR pFormName, DWORD Level, LPBYTE pForm) {
  return GuardB([&]() -> BOOL {
    if (!FormHandle(hPrinter)) return FALSE;
    if (Level != 1 && Level != 2) return Fail(ERROR_INVALID_LEVEL);
    if (!CallerIsAdmin()) return Fail(ERROR_ACCESS_DENIED);
    std::u16string name = Str(pFormName);
    auto forms = LoadForms(&name);
    if (forms.empty()) return Fail(ERROR_INVALID_FORM_NAME);
    if (forms[0].flags == FORM_BUILTIN) return Fail(ERROR_INVALID_PARAMETER);
    auto* f = reinterpret_cast<FORM_INFO_1W*>(pForm);
    if (DWORD e = CheckFormInput(f)) return Fail(e);
    Stmt s(Db(), "UPDATE spl_forms SET cx=?,cy=?,l=?,t=?,r=?,b=? WHERE name=?");
    s.Bind(1, f->Size.cx).Bind(2, f->Size.cy).Bind(3, f->ImageableArea.left).Bind(4, f->ImageableArea.top);
    s.Bind(5, f->ImageableArea.right).Bind(6, f->ImageableArea.bottom).Bind(7, name);
    if (!s.Run()) return Fail(ERROR_CANTWRITE);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  });
}

WINBASEAPI BOOL WINAPI DeleteFormW(HANDLE hPrinter, LPCWSTR pFormName) {
  return GuardB([&]() -> BOOL {
    if (!FormHandle(hPrinter)) return FALSE;
    if (!CallerIsAdmin()) return Fail(ERROR_ACCESS_DENIED);
    std::u16string name = Str(pFormName);
    auto forms = LoadForms(&name);
    if (forms.empty()) return Fail(ERROR_INVALID_FORM_NAME);
    if (forms[0].flags == FORM_BUILTIN) return Fail(ERROR_INVALID_PARAMETER);
    Stmt s(Db(), "DELETE FROM spl_forms WHERE name=?");
    s.Bind(1, name);
    if (!s.Run()) return Fail(ERROR_CANTWRITE);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  });
}
