// Run-application policy (see run_application_policy.h).
#include "hub/run_application_policy.h"

#include "foundation/multi_type_string.h"
#include "foundation/vorla_app_flags.h"
#include "platform/text.h"
#include "win32/registry.h"
#include "win32/strings.h"

namespace QPrint {

namespace {

const RunApplicationPolicy::Row kRows[] = {
    {kProtectedBrowserImage, HKEY_LOCAL_MACHINE, kProtectedBrowserPolicyKey, kStatusModuleName, kStatusModuleName},
    {kProtectedBrowserImage, HKEY_LOCAL_MACHINE, kProtectedBrowserPolicyKey, kHubModuleName, kHubModuleName},
};

bool SameNoCase(const std::u16string& a, const char16_t* b) {
  return platform::ToLower(a) == platform::ToLower(std::u16string(b));
}

}  // namespace

bool RunApplicationPolicy::GetHostProcessName(std::u16string& name) {
  CVorlaAppFlags flags;
  const std::string& base = flags.hostBaseName;
  if (base.empty() || base.size() > 260) return false;
  // The helper keeps the name in the ANSI code page.
  name.clear();
  if (!MultiByteToWideString(base, name, CP_ACP)) return false;
  return !name.empty();
}

const RunApplicationPolicy::Row* RunApplicationPolicy::FindPolicyEntry(const std::u16string& application,
                                                                      const std::u16string& hostExecutable) {
  for (size_t i = sizeof kRows / sizeof kRows[0]; i-- > 0;)
    if (SameNoCase(application, kRows[i].application) && SameNoCase(hostExecutable, kRows[i].hostExecutable))
      return &kRows[i];
  return nullptr;
}

bool RunApplicationPolicy::IsLaunchAllowed(const std::u16string& application) {
  std::u16string host;
  if (!GetHostProcessName(host)) return true;
  const Row* row = FindPolicyEntry(application, host);
  if (!row) return true;
  HKEY key = nullptr;
  if (RegOpenKeyExW(row->root, row->keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  HKEY subkey = nullptr;
  const bool allowed = RegOpenKeyExW(key, row->subkey, 0, KEY_READ, &subkey) == ERROR_SUCCESS;
  if (subkey) RegCloseKey(subkey);
  RegCloseKey(key);
  return allowed;
}

bool RunApplicationPolicy::Register(const std::u16string& application, const char16_t* hostExecutable) {
  std::u16string host;
  if (hostExecutable) host = hostExecutable;
  else if (!GetHostProcessName(host)) return false;
  const Row* row = FindPolicyEntry(application, host);
  if (!row) return false;
  HKEY key = nullptr, subkey = nullptr;
  if (RegCreateKeyExW(row->root, row->keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  const LSTATUS rc = RegCreateKeyExW(key, row->subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                     &subkey, nullptr);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return false;
  const bool result = SameNoCase(row->hostExecutable, kProtectedBrowserImage) ? WritePolicyValues(*row, subkey) : true;
  RegCloseKey(subkey);
  return result;
}

bool RunApplicationPolicy::WritePolicyValues(const Row& row, HKEY subkey) {
  if (platform::ToLower(std::u16string(row.application)).find(u".dll") != std::u16string::npos) return true;
  const DWORD one = 1;
  const std::u16string app = row.application, path = u"%Windir%\\System32";
  bool ok = RegSetValueExW(subkey, u"Policy", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one) ==
            ERROR_SUCCESS;
  ok = RegSetValueExW(subkey, u"AppName", 0, REG_SZ, reinterpret_cast<const BYTE*>(app.c_str()),
                      DWORD((app.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS && ok;
  ok = RegSetValueExW(subkey, u"AppPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                      DWORD((path.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS && ok;
  return ok;
}

}  // namespace QPrint
