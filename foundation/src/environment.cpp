#include "foundation/environment.h"

#include <cstring>
#include <new>

#include "platform/identity.h"
#include "win32/registry.h"
#include "win32/strings.h"

namespace {

Environment* g_environment = nullptr;

// The network user's record. It is kept per user, under the user's own key,
// with the section's names: another user's processes never read it.
const char16_t kRecordKey[] = u"Software\\Morvane-Tessaly\\tovsib15\\NWUSERNAME";

bool ReadRegText(HKEY key, const char16_t* name, std::u16string& out, DWORD maxBytes) {
  std::u16string buffer(maxBytes / 2 + 1, u'\0');
  DWORD type = 0, size = maxBytes;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return false;
  buffer.resize(size / 2);
  while (!buffer.empty() && buffer.back() == 0) buffer.pop_back();
  out = buffer.c_str();
  return true;
}

void WriteRecord(const std::u16string& name) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kRecordKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  static const char16_t one[] = u"1";
  RegSetValueExW(key, u"NOVELL", 0, REG_SZ, reinterpret_cast<const BYTE*>(one), sizeof(one));
  RegSetValueExW(key, u"NWUSERNAME", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                 static_cast<DWORD>((name.size() + 1) * 2));
  RegCloseKey(key);
}

bool RecordIsSet() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kRecordKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  std::u16string value;
  bool set = ReadRegText(key, u"NOVELL", value, 64) && _wtoi(value.c_str()) != 0;
  RegCloseKey(key);
  return set;
}

}  // namespace

Environment::Environment() {
  memset(&version_, 0, sizeof(version_));
  InitializeCriticalSection(&lock_);
}

Environment::~Environment() {
  if (g_environment == this) g_environment = nullptr;
  DeleteCriticalSection(&lock_);
}

void Environment::DetectOsVersion() {
  if (kind_ != kOsUnknown) return;
  EnterCriticalSection(&lock_);
  if (kind_ == kOsUnknown) {
    version_.dwOSVersionInfoSize = sizeof(version_);
    if (!GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&version_))) {
      memset(&version_, 0, sizeof(version_));
    }
    int kind = kOsFiveLater;
    if (version_.dwMajorVersion == 5) {
      if (version_.dwMinorVersion == 0) kind = kOsFiveZero;
      if (version_.dwMinorVersion == 1) kind = kOsFiveOne;
      if (version_.dwMinorVersion == 2) kind = kOsFiveTwo;
    } else if (version_.dwMajorVersion == 6) {
      kind = kOsSix;
    } else {
      kind = kOsOther;
    }
    kind_ = kind;
  }
  LeaveCriticalSection(&lock_);
}

void Environment::Forget() {
  EnterCriticalSection(&lock_);
  kind_ = kOsUnknown;
  domain_.clear();
  haveDomain_ = false;
  LeaveCriticalSection(&lock_);
}

const OSVERSIONINFOEXW& Environment::GetOsVersionInfo() {
  DetectOsVersion();
  return version_;
}

int Environment::GetOsKind() {
  DetectOsVersion();
  return kind_;
}

const char16_t* Environment::GetUserDomainName() {
  if (haveDomain_) return domain_.c_str();
  int kind = GetOsKind();
  if (kind >= kOsSix && kind <= kOsOther) {
    // The account of the process's user.
    platform::UserIdentity user = platform::CurrentUser();
    if (!user.name.empty()) {
      EnterCriticalSection(&lock_);
      if (!haveDomain_) {
        domain_ = user.domain;
        haveDomain_ = true;
      }
      LeaveCriticalSection(&lock_);
    }
  }
  if (!haveDomain_) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
      return nullptr;
    std::u16string value;
    if (!ReadRegText(key, u"DefaultDomainName", value, 512)) {
      value.clear();
      ReadRegText(key, u"CachePrimaryDomain", value, 256);
    }
    RegCloseKey(key);
    EnterCriticalSection(&lock_);
    if (!haveDomain_) {
      domain_ = value;
      haveDomain_ = true;
    }
    LeaveCriticalSection(&lock_);
  }
  return domain_.c_str();
}

namespace {
// Built at load; destroyed at unload.
struct EnvironmentInstance {
  Environment env;
  EnvironmentInstance() { g_environment = &env; }
} g_instance;
}  // namespace

Environment* GetEnvironment() { return g_environment; }

bool GetCurrentUserName(std::u16string& holder, bool record) {
  DWORD length = GetEnvironmentVariableW(u"NWUSERNAME", nullptr, 0);
  if (length > 0) {
    holder.clear();
    std::u16string buffer(length + 1, u'\0');
    DWORD n = GetEnvironmentVariableW(u"NWUSERNAME", buffer.data(), length + 1);
    if (n > 0 && n <= length) {
      holder = buffer.c_str();
      if (record) WriteRecord(holder);
      return true;
    }
    holder.clear();
  }
  if (record && GetEnvironmentVariableW(u"USERNAME", nullptr, 0) > 0 && RecordIsSet())
    RegDeleteKeyW(HKEY_CURRENT_USER, kRecordKey);
  holder.clear();
  char16_t name[257] = {};
  DWORD size = 257;
  if (!GetUserNameW(name, &size)) return false;
  holder = name;
  return true;
}

bool GetNovellUserNameFromIni(std::u16string& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kRecordKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  std::u16string value;
  bool ok = ReadRegText(key, u"NWUSERNAME", value, 4096);
  RegCloseKey(key);
  if (!ok || value.empty()) return false;
  if (value.size() > 127) value.resize(127);
  name = value;
  return true;
}
