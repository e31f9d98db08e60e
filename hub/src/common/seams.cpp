// The seams' current implementation (see seams.h).
#include "hub/seams.h"

#include <atomic>

#include "hub/registry_values.h"
#include "hub/volatile_store.h"
#include "win32/registry.h"

namespace hub {
namespace {

HubServices& Unconfigured() {
  static HubServices* services = new HubServices;
  return *services;
}

std::atomic<HubServices*> gServices{nullptr};

}  // namespace

void SelectionSettings::SetCurrentProfileName(const std::u16string& name) {
  currentProfile = name;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kJXPrintSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueExW(key, u"CurrentProfile", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                 DWORD((name.size() + 1) * 2));
  RegCloseKey(key);
}

LONG SelectionSettings::StoreSelectionValue(const std::u16string& name, DWORD value) {
  HKEY key = nullptr;
  LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, kJXPrintSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                nullptr);
  if (result != ERROR_SUCCESS) return result;
  result = RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
  return result;
}

bool SelectionSettings::SetCurrentProfile(const std::u16string& name) {
  // A profile is a key below the settings key: a name that would make a
  // nested key or break the ";" list is not taken.
  if (name.empty() || name.find_first_of(u"\\;") != std::u16string::npos) return false;
  HKEY settings = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kJXPrintSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &settings,
                      nullptr) != ERROR_SUCCESS)
    return false;
  HKEY history = nullptr;
  std::u16string sub = name + u"\\Target History";
  bool ok = RegCreateKeyExW(settings, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &history, nullptr) ==
            ERROR_SUCCESS;
  if (ok) {
    RegCloseKey(history);
    std::u16string list;
    QPrint::ReadRegistryString(settings, u"CustomProfiles", list);
    bool present = false;
    for (size_t at = 0; at < list.size();) {
      size_t end = list.find(u';', at);
      if (end == std::u16string::npos) end = list.size();
      if (list.compare(at, end - at, name) == 0) present = true;
      at = end + 1;
    }
    if (!present) {
      list += name + u";";
      RegSetValueExW(settings, u"CustomProfiles", 0, REG_SZ, reinterpret_cast<const BYTE*>(list.c_str()),
                     DWORD((list.size() + 1) * 2));
    }
  }
  RegCloseKey(settings);
  if (ok) SetCurrentProfileName(name);
  return ok;
}

HubServices& Services() {
  HubServices* s = gServices.load();
  return s ? *s : Unconfigured();
}

void SetHubServices(HubServices* services) { gServices.store(services); }

}  // namespace hub
