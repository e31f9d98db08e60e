// Registration of the bidi components' classes and interfaces in HKCR, shared
// by the component stand-ins (each builds its own copy, as the modules do).
#pragma once
#include <string>

#include "win32/registry.h"

namespace tovcomponents {

// HKCR\CLSID\{clsid}\InprocServer32 = server (the module that serves it).
inline bool RegisterClass(const char16_t* clsid, const char16_t* name, const char16_t* server) {
  const std::u16string key = std::u16string(u"CLSID\\") + clsid;
  HKEY k = nullptr;
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) !=
      ERROR_SUCCESS)
    return false;
  const std::u16string text(name);
  RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD((text.size() + 1) * 2));
  RegCloseKey(k);
  HKEY server_key = nullptr;
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, (key + u"\\InprocServer32").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &server_key, nullptr) != ERROR_SUCCESS)
    return false;
  const std::u16string path(server);
  const LSTATUS rc = RegSetValueExW(server_key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                                    DWORD((path.size() + 1) * 2));
  RegCloseKey(server_key);
  return rc == ERROR_SUCCESS;
}

// HKCR\Interface\{iid} = name.
inline bool RegisterInterface(const char16_t* iid, const char16_t* name) {
  const std::u16string key = std::u16string(u"Interface\\") + iid;
  HKEY k = nullptr;
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) !=
      ERROR_SUCCESS)
    return false;
  const std::u16string text(name);
  const LSTATUS rc =
      RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD((text.size() + 1) * 2));
  RegCloseKey(k);
  return rc == ERROR_SUCCESS;
}

inline bool Unregister(const char16_t* root, const char16_t* id) {
  const std::u16string key = std::u16string(root) + u"\\" + id;
  const LSTATUS rc = RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
  return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

inline constexpr char16_t kPortConnectionClass[] = u"{5A5AA0AA-1DEB-4683-96B0-B43301E83971}";
inline constexpr char16_t kPortConnectionInterface[] = u"{454CB2AB-0024-4434-A5C0-0DF0FB3C3E74}";
inline constexpr char16_t kDeviceIoTargetClass[] = u"{88721C50-BC58-11D3-A99D-81EAEC5E8E45}";
inline constexpr char16_t kDeviceIoRequestClass[] = u"{88721C4D-BC58-11D3-A99D-81EAEC5E8E45}";
inline constexpr char16_t kDeviceIdentityClass[] = u"{D713F357-7920-4B91-9EB6-49054709EC7A}";
inline constexpr char16_t kDeviceIdentityInterface[] = u"{8AF30D93-D46B-456E-8F70-ED6A07197A3F}";

}  // namespace tovcomponents

#define TOV_COMPONENT_EXPORT extern "C" __attribute__((visibility("default")))
