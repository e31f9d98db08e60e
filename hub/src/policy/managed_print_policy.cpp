// The managed-print policy (see managed_print_policy.h).
#include "hub/registry_values.h"
#include "hub/managed_print_policy.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/multi_type_string.h"
#include "hub/cached_file_reader.h"
#include "hub/module_state.h"
#include "hub/policy_parser.h"
#include "hub/printer_settings.h"
#include "hub/volatile_store.h"
#include "platform/root.h"
#include "win32/files.h"
#include "win32/modules.h"
#include "win32/security.h"
#include "win32/spooler.h"
#include "win32/strings.h"
#include "win32/system.h"
#include "win32/winsock.h"
#include "win32/winsock2.h"

namespace QPrint {
namespace {

constexpr const char16_t* kSettingsKey = u"Software\\Morvane-Tessaly\\JX Print Settings";

std::string IdBytes(const GUID& id) { return std::string(reinterpret_cast<const char*>(&id), sizeof id); }

bool ReadString(HKEY key, const char16_t* name, std::u16string& out) { return ReadRegistryString(key, name, out); }

bool ReadDword(HKEY key, const char16_t* name, DWORD& out) { return ReadRegistryDword(key, name, out); }

void WriteDword(HKEY key, const char16_t* name, DWORD value) {
  if (key) RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

void WriteString(HKEY key, const char16_t* name, const std::u16string& text) {
  if (key)
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   DWORD((text.size() + 1) * sizeof(char16_t)));
}

std::string Ansi(const std::u16string& text) {
  std::string out;
  WideToAnsiString(text, out);
  return out;
}

// A DWORD of the queue's printer data.
DWORD GetPrinterDataDword(HANDLE printer, const char16_t* name, DWORD* value) {
  DWORD type = 0, needed = 0;
  DWORD error = GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(value),
                                sizeof *value, &needed);
  if (error == ERROR_SUCCESS && needed != sizeof *value) error = ERROR_INVALID_DATA;
  return error;
}

std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A value for a query field: its UTF-8 bytes, each but the unreserved ones
// as %XX, so a blank, "&" or "#" in a user's name stays in its field.
std::u16string PercentEncoded(const std::u16string& value) {
  static const char digits[] = "0123456789ABCDEF";
  std::u16string out;
  for (size_t i = 0; i < value.size(); ++i) {
    char32_t c = value[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < value.size() && value[i + 1] >= 0xDC00 && value[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (value[++i] - 0xDC00);
    else if (c >= 0xD800 && c < 0xE000)
      c = 0xFFFD;
    unsigned char bytes[4];
    int n = 0;
    if (c < 0x80) bytes[n++] = static_cast<unsigned char>(c);
    else if (c < 0x800) bytes[n++] = 0xC0 | (c >> 6), bytes[n++] = 0x80 | (c & 0x3F);
    else if (c < 0x10000)
      bytes[n++] = 0xE0 | (c >> 12), bytes[n++] = 0x80 | ((c >> 6) & 0x3F), bytes[n++] = 0x80 | (c & 0x3F);
    else
      bytes[n++] = 0xF0 | (c >> 18), bytes[n++] = 0x80 | ((c >> 12) & 0x3F), bytes[n++] = 0x80 | ((c >> 6) & 0x3F),
      bytes[n++] = 0x80 | (c & 0x3F);
    for (int k = 0; k < n; ++k) {
      const unsigned char b = bytes[k];
      const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                              b == '-' || b == '.' || b == '_' || b == '~';
      if (unreserved) {
        out.push_back(char16_t(b));
      } else {
        out.push_back(u'%');
        out.push_back(char16_t(digits[b >> 4]));
        out.push_back(char16_t(digits[b & 15]));
      }
    }
  }
  return out;
}

// The query text with each %NAME% of a set variable replaced by its value,
// encoded for a query; other text stays as it stands.
std::u16string ExpandForQuery(const std::u16string& text) {
  std::u16string out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t open = text.find(u'%', at);
    const size_t close = open == std::u16string::npos ? open : text.find(u'%', open + 1);
    if (close == std::u16string::npos) {
      out += text.substr(at);
      break;
    }
    out += text.substr(at, open - at);
    const std::u16string name = text.substr(open + 1, close - open - 1);
    const DWORD needed = name.empty() ? 0 : GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (!needed) {
      // Not a variable: the first "%" stays, the second may open one.
      out.push_back(u'%');
      at = open + 1;
      continue;
    }
    std::vector<char16_t> value(needed + 1, 0);
    const DWORD got = GetEnvironmentVariableW(name.c_str(), value.data(), DWORD(value.size()));
    out += PercentEncoded(std::u16string(value.data(), std::min<size_t>(got, needed)));
    at = close + 1;
  }
  return out;
}

// A dotted IPv4 address, or a name the resolver knows.
bool HostResolves(const std::u16string& host) {
  std::string ansi = Ansi(host);
  if (ansi.empty()) return false;
  if (inet_addr(ansi.c_str()) != INADDR_NONE) return true;
  return gethostbyname(ansi.c_str()) != nullptr;
}

std::u16string LowerCase(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return text;
}

// The host process's executable file name.
std::u16string ExecutableName() {
  char16_t path[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::u16string full(path, n);
  size_t slash = full.find_last_of(u"\\/");
  return slash == std::u16string::npos ? full : full.substr(slash + 1);
}

const char16_t* const kDays[7] = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday",
                                  u"Thursday", u"Friday", u"Saturday"};

// The platform has no directory-service client: a bind to the root of the
// directory succeeds only when the system root names a directory
// ("directory-rootdse" holding its name).
bool BindDirectoryRoot() {
  std::string root = platform::SystemRoot();
  if (root.empty()) return false;
  FILE* f = std::fopen((root + "/directory-rootdse").c_str(), "rb");
  if (!f) return false;
  int c = std::fgetc(f);
  std::fclose(f);
  return c != EOF;
}

}  // namespace

ManagedPrintPolicy::ManagedPrintPolicy() {
  componentMap_[IdBytes(kLocalPortDiscoveryId)] = u"LocalPorts";
  componentMap_[IdBytes(kNetworkShareDiscoveryId)] = u"NetworkShares";
  componentMap_[IdBytes(kTcpIpDiscoveryId)] = u"RendezvousTCPIP";
  componentMap_[IdBytes(kBluetoothDiscoveryId)] = u"Bluetooth";
}

ManagedPrintPolicy::~ManagedPrintPolicy() { CloseKeys(); }

void ManagedPrintPolicy::CloseKeys() {
  if (cacheKey_) RegCloseKey(cacheKey_);
  if (directoryKey_) RegCloseKey(directoryKey_);
  cacheKey_ = directoryKey_ = nullptr;
}

bool ManagedPrintPolicy::IsPolicyHostResolved() { return hostResolved_; }
const char16_t* ManagedPrintPolicy::GetPolicyHostName() { return hostName_.c_str(); }

bool ManagedPrintPolicy::IsEnabled(const char16_t* printerName, bool serverOnly) {
  if (!serverActive_ && !loaded_) Load(printerName);
  if (serverOnly) return serverActive_ && !directoryActive_;
  return directoryActive_ || serverActive_;
}

HKEY ManagedPrintPolicy::LookupKey() {
  if (directoryActive_ && directoryKey_) return directoryKey_;
  if (serverActive_ && cacheKey_) return cacheKey_;
  return nullptr;
}

bool ManagedPrintPolicy::GetPrinterOrPolicyString(HANDLE printer, const char16_t* valueName, std::u16string& out,
                                                  bool& fromQueue) {
  fromQueue = false;
  if (printer) {
    PrinterSettings settings(printer);
    if (settings.GetString(valueName, out)) {
      fromQueue = true;
      return true;
    }
  }
  return GetPolicyString(valueName, out);
}

bool ManagedPrintPolicy::GetPolicyString(const char16_t* valueName, std::u16string& out) {
  IsEnabled(nullptr, false);
  return ReadString(LookupKey(), valueName, out);
}

bool ManagedPrintPolicy::GetPrinterOrPolicyDword(HANDLE printer, const char16_t* valueName, DWORD& out,
                                                 bool& fromQueue) {
  fromQueue = false;
  if (printer) {
    PrinterSettings settings(printer);
    if (settings.GetDword(valueName, &out)) {
      fromQueue = true;
      return true;
    }
  }
  return GetPolicyDword(valueName, out);
}

bool ManagedPrintPolicy::GetPolicyDword(const char16_t* valueName, DWORD& out) {
  IsEnabled(nullptr, false);
  return ReadDword(LookupKey(), valueName, out);
}

bool ManagedPrintPolicy::GetPolicyBool(const char16_t* valueName, bool fallback) {
  if (std::u16string(valueName) == u"Color") return IsColorAllowed(fallback);
  DWORD value = 0;
  if (!GetPolicyDword(valueName, value)) return fallback;
  return value != 0;
}

bool ManagedPrintPolicy::IsColorAllowed(bool fallback) {
  DWORD color = 0;
  HKEY key = nullptr;
  if (directoryReachable_ && directoryActive_ && ReadDword(directoryKey_, u"Color", color))
    key = directoryKey_;
  else if (serverActive_ && ReadDword(cacheKey_, u"Color", color))
    key = cacheKey_;
  else
    return fallback;
  if (color == 0) return false;
  return IsColorTimeAllowed(key) && IsColorApplicationAllowed(key);
}

bool ManagedPrintPolicy::IsColorTimeAllowed(HKEY key) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  const std::u16string day = kDays[now.wDayOfWeek % 7];
  std::u16string rule;
  if (!ReadString(key, (day + u"Color").c_str(), rule)) return true;
  if (_wcsicmp(rule.c_str(), u"Restrict Color all day") == 0) return false;
  if (_wcsicmp(rule.c_str(), u"Specify time") != 0) return true;
  DWORD onHour, offHour, onMinute, offMinute;
  if (!ReadDword(key, (day + u"ColorOnHour").c_str(), onHour) ||
      !ReadDword(key, (day + u"ColorOffHour").c_str(), offHour) ||
      !ReadDword(key, (day + u"ColorOnMinute").c_str(), onMinute) ||
      !ReadDword(key, (day + u"ColorOffMinute").c_str(), offMinute))
    return true;
  long long on = (long long)onHour * 60 + onMinute, off = (long long)offHour * 60 + offMinute;
  long long minute = (long long)now.wHour * 60 + now.wMinute;
  if (on < off) return on < minute && minute < off;
  if (on > off) return minute > on || minute < off;
  return false;
}

bool ManagedPrintPolicy::IsColorApplicationAllowed(HKEY key) {
  DWORD exclude = 0;
  if (!ReadDword(key, u"ApplicationExclude", exclude)) return true;
  bool allowed = exclude != 0;
  std::u16string exe = LowerCase(ExecutableName());
  if (allowed && !exe.empty()) {
    for (int n = 1; n <= 99; ++n) {
      std::u16string entry;
      char name[32];
      std::snprintf(name, sizeof name, "Application_%d", n);
      if (!ReadString(key, Ascii(name).c_str(), entry)) break;
      entry = LowerCase(entry);
      if (!entry.empty() && exe.find(entry) != std::u16string::npos) return false;
    }
  }
  return allowed;
}

bool ManagedPrintPolicy::IsComponentAllowed(const GUID& componentId) {
  if (!IsEnabled(nullptr, false)) return true;
  auto it = componentMap_.find(IdBytes(componentId));
  if (it == componentMap_.end()) return true;
  return GetPolicyBool(it->second, false);
}

bool ManagedPrintPolicy::IsDirectoryPolicyActive() { return directoryActive_ && directoryKey_; }

void ManagedPrintPolicy::ForceRefresh() {
  std::lock_guard<std::mutex> guard(lock_);
  if (refreshed_) return;
  refreshing_ = true;
  CloseKeys();
  serverActive_ = directoryActive_ = directoryReachable_ = loaded_ = hostResolved_ = false;
  serverOff_ = directoryOff_ = false;
  Load(nullptr);
  refreshed_ = true;
  refreshing_ = false;
}

bool ManagedPrintPolicy::IsPrinterExemptFromServerPolicy(const char16_t* printerName) {
  if (!printerName || !*printerName) return false;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, nullptr)) return false;
  DWORD marker = 0;
  bool exempt = GetPrinterDataDword(printer, u"ZORQVA", &marker) == ERROR_SUCCESS && marker == kQueueExemptMarker;
  ClosePrinter(printer);
  if (exempt) serverOff_ = true;
  return exempt;
}

bool ManagedPrintPolicy::IsPrinterExempt(HANDLE printer) {
  if (serverOff_ && directoryOff_) return true;
  if (!printer) return false;
  DWORD marker = 0;
  if (GetPrinterDataDword(printer, u"ZORQVA", &marker) == ERROR_SUCCESS && marker == kQueueExemptMarker)
    serverOff_ = true;
  marker = 0;
  if (GetPrinterDataDword(printer, u"ZORADS", &marker) == ERROR_SUCCESS && marker == kQueueExemptMarker)
    directoryOff_ = true;
  return serverOff_ && directoryOff_;
}

bool ManagedPrintPolicy::WasRefreshed() { return refreshed_; }
void ManagedPrintPolicy::ClearRefreshed() { refreshed_ = false; }

void ManagedPrintPolicy::Load(const char16_t* printerName) {
  WSADATA wsa{};
  bool winsock = WSAStartup(MAKEWORD(2, 0), &wsa) == 0;
  bool resolved = false;
  if (!(loaded_ && !refreshing_)) {
    loaded_ = true;
    char16_t name[129] = {};
    DWORD size = 128;
    if (GetComputerNameW(name, &size)) {
      std::string ansi = Ansi(name);
      if (hostent* host = gethostbyname(ansi.c_str()); host && host->h_addr_list && host->h_addr_list[0]) {
        const auto* b = reinterpret_cast<const unsigned char*>(host->h_addr_list[0]);
        char text[32];
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
        localAddress_ = Ascii(text);
        resolved = true;
      }
    }
  }
  if (resolved) {
    HKEY user = nullptr, machine = nullptr;
    LSTATUS opened = RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                     &user, nullptr);
    if (opened == ERROR_ACCESS_DENIED) RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &user);
    else if (opened != ERROR_SUCCESS) user = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_READ, &machine) != ERROR_SUCCESS) machine = nullptr;
    serverOff_ = true;

    bool configured = false;
    DWORD marker = 0;
    auto markerDecides = [&](HKEY key) {
      if (!ReadDword(key, u"ZORQVA", marker)) return false;
      if (marker == kPolicyConfiguredMarker) {
        configured = true;
        HKEY cache = nullptr;
        if (user && RegOpenKeyExW(user, localAddress_.c_str(), 0, KEY_READ, &cache) == ERROR_SUCCESS) {
          std::u16string policy;
          if (ReadString(cache, u"Policy", policy)) serverActive_ = true;
          RegCloseKey(cache);
        }
      }
      return true;
    };
    if (!markerDecides(user) && !markerDecides(machine)) {
      std::u16string first;
      bool read = ReadString(user, u"MPPQueryString", first) || ReadString(user, u"Policy", first) ||
                  ReadString(machine, u"MPPQueryString", first) || ReadString(machine, u"Policy", first);
      if (read && !first.empty()) {
        WriteDword(user, u"ZORQVA", kPolicyConfiguredMarker);
        configured = true;
      }
    }
    if (configured) serverOff_ = false;

    directoryOff_ = true;
    DWORD ads = 0;
    if (ReadDword(user, u"ZORADS", ads) ? ads == kPolicyConfiguredMarker
                                        : (ReadDword(machine, u"ZORADS", ads) && ads == kPolicyConfiguredMarker))
      directoryOff_ = false;

    if (!configured) {
      serverActive_ = false;
      serverOff_ = !StorePolicy(user, localAddress_, false, u"");
    } else if (IsPrinterExemptFromServerPolicy(printerName)) {
      serverActive_ = false;
    } else {
      HKEY cache = nullptr;
      if (!user || RegOpenKeyExW(user, localAddress_.c_str(), 0, KEY_ALL_ACCESS, &cache) != ERROR_SUCCESS)
        cache = nullptr;
      std::u16string location;
      bool haveLocation = false;
      if (HasPolicySetting(user))
        haveLocation = BuildPolicyUrl(user, location);
      else if (HasPolicySetting(machine))
        haveLocation = BuildPolicyUrl(machine, location);
      bool fetch = true;
      if (cache) {
        std::u16string previous;
        if (ReadString(cache, u"Policy", previous) && previous != location && haveLocation) {
          fetch = true;
        } else {
          DWORD refresh = kDefaultRefreshHours, last = 0;
          ReadDword(cache, u"RefreshPolicy", refresh);
          ReadDword(cache, u"LastPolicyQuery", last);
          DWORD interval = RefreshIntervalMs(refresh);
          DWORD now = GetTickCount();
          if (now > last && now - last < interval) {
            fetch = false;
            if (cacheKey_) RegCloseKey(cacheKey_);
            cacheKey_ = cache;
            cache = nullptr;
            DWORD none = 0;
            serverActive_ = !ReadDword(cacheKey_, u"NoPolicy", none);
            lastLocation_ = previous;
          }
        }
        if (cache) RegCloseKey(cache);
      }
      if (fetch) {
        // A configured policy without a location is no policy, as a fresh
        // cache holding `NoPolicy` is: the discovery services stay allowed.
        bool stored = StorePolicy(user, localAddress_, haveLocation, location);
        serverActive_ = stored && haveLocation;
      }
    }
    if (user) RegCloseKey(user);
    if (machine) RegCloseKey(machine);
  }

  if (!serverOff_ || !directoryOff_) {
    std::u16string id;
    if (!GetPolicyString(u"Userid", id) || id.empty()) {
      char16_t userName[128] = {};
      DWORD size = 127;
      id = GetUserNameW(userName, &size) ? std::u16string(userName) : std::u16string(u"unknown");
      id += u"-";
      if (!localAddress_.empty()) {
        id += localAddress_;
      } else {
        char16_t computer[129] = {};
        DWORD n = 128;
        if (GetComputerNameW(computer, &n)) id += computer;
      }
      WriteString(cacheKey_, u"Userid", id);
    }
    SetEnvironmentVariableW(u"USERID", id.c_str());
  }
  if (!directoryOff_ && IsDirectoryAvailable()) directoryActive_ = OpenDirectoryPolicyKey();
  if (winsock) WSACleanup();
}

bool ManagedPrintPolicy::OpenDirectoryPolicyKey() {
  if (directoryKey_) RegCloseKey(directoryKey_);
  directoryKey_ = nullptr;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kDirectoryPolicyKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  directoryKey_ = key;
  return true;
}

bool ManagedPrintPolicy::BuildPolicyUrl(HKEY settingsKey, std::u16string& out) {
  std::u16string policy;
  ReadString(settingsKey, u"Policy", policy);
  auto fromHost = [&]() {
    if (!ResolvePolicyHost()) return false;
    std::u16string query;
    out = u"http://" + hostName_ + u"/policy" + BuildQueryString(query, settingsKey);
    return true;
  };
  if (policy.empty()) return fromHost();
  if (policy.compare(0, 4, u"http") == 0) {
    out = policy;
    hostResolved_ = false;
    hostName_.clear();
    if (policy.find(u".xml") == std::u16string::npos && policy.find(u".XML") == std::u16string::npos) {
      std::u16string query;
      BuildQueryString(query, settingsKey);
      bool hasQuestion = out.find(u'?') != std::u16string::npos;
      if (!query.empty() && (query[0] == u'?' || query[0] == u'&')) query.erase(0, 1);
      out += (hasQuestion ? u"&" : u"?") + query;
    }
    return true;
  }
  if (policy.find_first_of(u"\\?:/") == std::u16string::npos) {
    hostName_ = policy;
    return fromHost();
  }
  HANDLE file = CreateFileW(policy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    out = policy;
    hostResolved_ = false;
    hostName_.clear();
    return true;
  }
  return fromHost();
}

bool ManagedPrintPolicy::StorePolicy(HKEY userKey, const std::u16string& name, bool haveLocation,
                                     const std::u16string& location) {
  if (!userKey) return false;
  RegDeleteTreeW(userKey, name.c_str());
  RegDeleteKeyW(userKey, name.c_str());
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExW(userKey, name.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                      &disposition) != ERROR_SUCCESS)
    return false;
  if (cacheKey_) RegCloseKey(cacheKey_);
  cacheKey_ = key;
  bool withPolicy = !serverOff_ && haveLocation && !location.empty();
  if (withPolicy) {
    if (disposition == REG_CREATED_NEW_KEY || refreshing_) WriteDefaultValues();
    ManagedPrintPolicyParser parser(key);
    parser.ParseFile(location.c_str());
  } else {
    WriteDword(key, u"NoPolicy", 1);
    WriteDword(key, u"RefreshPolicy", kNoPolicyRefreshMs);
  }
  lastLocation_ = withPolicy ? location : std::u16string();
  fetched_ = withPolicy;
  WriteString(key, u"Policy", lastLocation_);
  WriteDword(key, u"LastPolicyQuery", GetTickCount());
  return true;
}

void ManagedPrintPolicy::WriteDefaultValues() {
  static const std::pair<const char16_t*, DWORD> kDefaults[] = {
      {u"Restricted", 0},      {u"ShowDriverSettings", 1}, {u"ShowDeviceAddress", 1}, {u"ShowMakePermanent", 1},
      {u"ShowProfiles", 1},    {u"LocalPorts", 1},         {u"NetworkShares", 1},     {u"RendezvousTCPIP", 1},
      {u"Bluetooth", 0},       {u"CustomMPLCount", 0},     {u"Color", 1},             {u"RequireJXDevices", 0},
  };
  for (const auto& [name, value] : kDefaults) WriteDword(cacheKey_, name, value);
}

std::u16string& ManagedPrintPolicy::BuildQueryString(std::u16string& out, HKEY settingsKey) {
  out = u"?userName=%USERNAME%";
  if (GetEnvironmentVariableW(u"USERDNSDOMAIN", nullptr, 0) != 0) out += u"&domainName=%USERDOMAIN%";
  char16_t path[MAX_PATH + 1] = {};
  if (GetModuleFileNameW(hub::Module().instance, path, MAX_PATH)) {
    VS_FIXEDFILEINFO* fixed = nullptr;
    if (BYTE* block = LoadFileVersionInfo(path, &fixed)) {
      if (fixed) {
        char version[64];
        std::snprintf(version, sizeof version, "&mpdVersion=%u.%u.%u.%u", HIWORD(fixed->dwProductVersionMS),
                      LOWORD(fixed->dwProductVersionMS), HIWORD(fixed->dwProductVersionLS),
                      LOWORD(fixed->dwProductVersionLS));
        out += Ascii(version);
      }
      delete[] block;
    }
  }
  std::u16string extra;
  if (ReadString(settingsKey, u"MPPQueryString", extra) && !extra.empty()) {
    if (extra[0] == u'?') extra.erase(0, 1);
    out += u"&" + extra;
  }
  if (out.find(u'%') != std::u16string::npos) out = ExpandForQuery(out);
  return out;
}

bool ManagedPrintPolicy::ResolvePolicyHost() {
  if (hostName_.empty()) return hostResolved_;
  const std::u16string state = localAddress_ + u"-PSHostResolveState-" + hostName_;
  const std::u16string checked = localAddress_ + u"-PSHostLastChecked-" + hostName_;
  DWORD result = GetVolatileValue(state.c_str());
  DWORD last = GetVolatileValue(checked.c_str());
  DWORD now = GetTickCount();
  if (refreshing_ || last == 0 || now - last > kHostCheckIntervalMs) {
    result = HostResolves(hostName_) ? kHostResolvable : kHostNotResolvable;
    SetVolatileValue(state.c_str(), result);
    SetVolatileValue(checked.c_str(), now ? now : 1);
  }
  hostResolved_ = result == kHostResolvable;
  return hostResolved_;
}

bool ManagedPrintPolicy::IsDirectoryAvailable() {
  HKEY user = nullptr;
  DWORD simulator = 0;
  bool decided = false;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &user) == ERROR_SUCCESS) {
    if (ReadDword(user, u"ADSLoginSimulator", simulator) && LONG(simulator) >= 0) decided = true;
    RegCloseKey(user);
  }
  if (decided) {
    directoryReachable_ = LONG(simulator) > 0;
    return directoryReachable_;
  }
  directoryReachable_ = false;
  char domain[256] = {};
  DWORD n = GetEnvironmentVariableA("USERDNSDOMAIN", domain, sizeof domain);
  std::string name;
  if (n >= sizeof domain) {
    std::vector<char> bigger(n + 1, 0);
    if (GetEnvironmentVariableA("USERDNSDOMAIN", bigger.data(), n + 1)) name = bigger.data();
  } else if (n) {
    name = domain;
  }
  if (name.empty() || !HostResolves(Ascii(name))) return false;
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  directoryReachable_ = BindDirectoryRoot();
  if (SUCCEEDED(com)) CoUninitialize();
  return directoryReachable_;
}

bool ManagedPrintPolicy::HasPolicySetting(HKEY settingsKey) {
  std::u16string policy;
  return ReadString(settingsKey, u"Policy", policy);
}

}  // namespace QPrint
