// The volatile per-user store (see volatile_store.h).
#include "hub/volatile_store.h"

#include <cstdio>
#include <vector>

#include "bidi/printer_handle_utils.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/system.h"
#include "win32/process_info.h"
#include "win32/threads.h"

namespace hub {

std::u16string VolatileValueName(const std::u16string& baseName, DWORD processId, const std::u16string& printerName) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(processId));
  std::u16string name;
  if (!printerName.empty()) name = printerName + u"-";
  name += baseName;
  for (const char* p = hex; *p; ++p) name.push_back(char16_t(*p));
  return name;
}

bool IsValueOfProcess(const std::u16string& valueName, DWORD processId) {
  const std::u16string suffix = VolatileValueName(u"", processId);
  if (valueName.size() <= suffix.size() || valueName.compare(valueName.size() - suffix.size(), suffix.size(), suffix))
    return false;
  std::u16string stem = valueName.substr(0, valueName.size() - suffix.size());
  auto isBase = [](const std::u16string& s) {
    for (const char16_t* base : kVolatileBaseNames)
      if (s == base) return true;
    return s == kProcessStartBase;
  };
  if (isBase(stem)) return true;
  // "<printer>-<base>": the printer name may itself hold "-".
  for (size_t dash = stem.find(u'-'); dash != std::u16string::npos; dash = stem.find(u'-', dash + 1))
    if (isBase(stem.substr(dash + 1))) return true;
  return false;
}

DWORD CurrentProcessStartStamp() {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  unsigned long long t = (unsigned long long)created.dwHighDateTime << 32 | created.dwLowDateTime;
  DWORD stamp = DWORD(t / 100000ull);  // 10 ms units; the low 32 bits suffice to tell two processes apart
  return stamp ? stamp : 1;
}

}  // namespace hub

namespace {

using hub::VolatileValueName;

bool ReadDword(HKEY key, const std::u16string& name, DWORD* value) {
  DWORD data = 0, type = 0, size = sizeof data;
  if (RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(&data), &size) != ERROR_SUCCESS)
    return false;
  *value = data;
  return true;
}

// The recorded start of the process that last used this id, 0 when none.
DWORD RecordedStart(HKEY key) {
  DWORD recorded = 0;
  ReadDword(key, VolatileValueName(hub::kProcessStartBase, GetCurrentProcessId()), &recorded);
  return recorded;
}

// With the key open for writing: when an earlier process of this id left
// values, they are deleted; this process's start is recorded.
void ClaimProcessId(HKEY key) {
  const DWORD stamp = hub::CurrentProcessStartStamp();
  if (!stamp) return;
  const DWORD pid = GetCurrentProcessId();
  const DWORD recorded = RecordedStart(key);
  if (recorded == stamp) return;
  if (recorded) {
    std::vector<std::u16string> stale;
    for (DWORD i = 0;; ++i) {
      char16_t name[512];
      DWORD length = 512;
      LSTATUS rc = RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      if (rc != ERROR_SUCCESS) continue;
      std::u16string n(name, length);
      if (hub::IsValueOfProcess(n, pid)) stale.push_back(n);
    }
    for (auto& n : stale) RegDeleteValueW(key, n.c_str());
  }
  RegSetValueExW(key, VolatileValueName(hub::kProcessStartBase, pid).c_str(), 0, REG_DWORD,
                 reinterpret_cast<const BYTE*>(&stamp), sizeof stamp);
}

// The volatile key, created for writing; its parent is an ordinary key.
HKEY CreateStoreKey() {
  HKEY parent = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kJXPrintSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &parent,
                      nullptr) != ERROR_SUCCESS)
    return nullptr;
  RegCloseKey(parent);
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kVolatileStoreKey, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return nullptr;
  ClaimProcessId(key);
  return key;
}

bool SetNamed(const std::u16string& name, DWORD value) {
  HKEY key = CreateStoreKey();
  if (!key) return false;
  bool ok = RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
            ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

DWORD GetNamed(const std::u16string& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kVolatileStoreKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  DWORD value = 0;
  const DWORD recorded = RecordedStart(key);
  const bool stale = recorded && recorded != hub::CurrentProcessStartStamp();
  if (!stale) ReadDword(key, name, &value);
  RegCloseKey(key);
  if (stale) {
    // An earlier process's values: dropped now (the key exists, nothing is
    // created), and none of them is answered.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kVolatileStoreKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
      ClaimProcessId(key);
      RegCloseKey(key);
    }
  }
  return value;
}

DWORD TakeNamed(const std::u16string& name) {
  HKEY key = CreateStoreKey();
  if (!key) return 0;
  DWORD value = 0;
  if (ReadDword(key, name, &value)) RegDeleteValueW(key, name.c_str());
  RegCloseKey(key);
  return value;
}

std::u16string PrinterOf(HANDLE printer, const char16_t* printerName) {
  if (printerName && *printerName) return printerName;
  std::u16string name;
  if (!printer) return name;
  BYTE* buffer = nullptr;
  if (GetPrinterInfoAlloc(printer, 1, &buffer) && buffer) {
    auto* info = reinterpret_cast<PRINTER_INFO_1W*>(buffer);
    if (info->pName) name = info->pName;
  }
  delete[] buffer;
  return name;
}

std::u16string ProcessName(const char16_t* base) { return VolatileValueName(base, GetCurrentProcessId()); }

std::u16string PrinterName(HANDLE printer, const char16_t* printerName, const char16_t* base) {
  return VolatileValueName(base, GetCurrentProcessId(), PrinterOf(printer, printerName));
}

}  // namespace

bool SetVolatileValue(const char16_t* baseName, DWORD value) {
  if (!baseName) return false;
  try {
    return SetNamed(ProcessName(baseName), value);
  } catch (...) {
    return false;
  }
}

DWORD GetVolatileValue(const char16_t* baseName) {
  if (!baseName) return 0;
  try {
    return GetNamed(ProcessName(baseName));
  } catch (...) {
    return 0;
  }
}

DWORD TakeVolatileValue(const char16_t* baseName) {
  if (!baseName) return 0;
  try {
    return TakeNamed(ProcessName(baseName));
  } catch (...) {
    return 0;
  }
}

bool SetPrinterVolatileValue(HANDLE printer, const char16_t* printerName, const char16_t* baseName, DWORD value) {
  if (!baseName) return false;
  try {
    return SetNamed(PrinterName(printer, printerName, baseName), value);
  } catch (...) {
    return false;
  }
}

DWORD GetPrinterVolatileValue(HANDLE printer, const char16_t* printerName, const char16_t* baseName) {
  if (!baseName) return 0;
  try {
    return GetNamed(PrinterName(printer, printerName, baseName));
  } catch (...) {
    return 0;
  }
}

DWORD TakePrinterVolatileValue(HANDLE printer, const char16_t* printerName, const char16_t* baseName) {
  if (!baseName) return 0;
  try {
    return TakeNamed(PrinterName(printer, printerName, baseName));
  } catch (...) {
    return 0;
  }
}
