// Seeding the driver key from the ".jxx" file, and the launch policy that
// the driver key can ask for at driver initialisation.
#include "jxx_data_file.h"

#include <cstring>
#include <vector>

#include "foundation/kaly_print_driver.h"
#include "module_table.h"
#include "platform/text.h"
#include "win32/files.h"

using std::u16string;

bool JXXDataFile::ReadRegEntry(const char16_t* name, u16string& text) const {
  char16_t buf[384] = {};
  DWORD n = GetPrivateProfileStringW(u"RegEntries", name, u"", buf, 384, path_.c_str());
  if (!n || !buf[0]) return false;
  text.assign(buf, n);
  return true;
}

bool JXXDataFile::WriteRegEntries(HKEY key) const {
  std::vector<char16_t> section(3840, 0);
  DWORD n = GetPrivateProfileSectionW(u"RegEntries", section.data(), 3840, path_.c_str());
  if (n >= section.size()) n = static_cast<DWORD>(section.size() - 1);
  bool wrote = false;
  for (const char16_t* line = section.data(); line < section.data() + n && *line;
       line += std::char_traits<char16_t>::length(line) + 1) {
    u16string text(line);
    size_t eq = text.find(u'=');
    if (eq == u16string::npos) continue;
    u16string name = text.substr(0, eq), value = text.substr(eq + 1);
    if (name.empty() || value.empty()) continue;
    LONG rc;
    if (GetPrivateProfileIntW(u"RegType", name.c_str(), 0, path_.c_str()) == 1) {
      DWORD number = 0;
      for (char16_t c : value) {
        if (c < u'0' || c > u'9') break;
        number = number * 10 + static_cast<DWORD>(c - u'0');
      }
      rc = RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    } else {
      rc = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
    }
    if (rc == ERROR_SUCCESS) wrote = true;
  }
  return wrote;
}

bool SeedDriverKeyFromJxx(KalyPrintDriver& driver, HKEY key) {
  u16string path;
  if (!driver.FindDependentFile(u".jxx", path)) return false;
  return JXXDataFile(path).WriteRegEntries(key);
}

namespace {

// A DWORD value (either byte order); unset when missing or of another type.
bool ReadDword(HKEY key, const char16_t* name, DWORD& value) {
  DWORD type = 0, size = sizeof value;
  BYTE data[4] = {};
  if (RegQueryValueExW(key, name, nullptr, &type, data, &size) != ERROR_SUCCESS || size != 4) return false;
  if (type == REG_DWORD) {
    std::memcpy(&value, data, 4);
    return true;
  }
  if (type == REG_DWORD_BIG_ENDIAN) {
    value = (DWORD(data[0]) << 24) | (DWORD(data[1]) << 16) | (DWORD(data[2]) << 8) | data[3];
    return true;
  }
  return false;
}

struct PolicyRow {
  const char16_t* host;
  HKEY root;
  const char16_t* key;
  const char16_t* application;  // also the subkey's name
};

const PolicyRow kPolicyRows[] = {
    {u"iexplore.exe", HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Internet Explorer\\Low Rights\\Rundll32Policy",
     u"TOVSIB21.DLL"},
    {u"iexplore.exe", HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Internet Explorer\\Low Rights\\Rundll32Policy",
     u"TOVHUBV0.DLL"},
};

void WritePolicyValues(const PolicyRow& row, HKEY subkey) {
  DWORD one = 1;
  RegSetValueExW(subkey, u"Policy", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
  u16string app = row.application, path = u"%Windir%\\System32";
  RegSetValueExW(subkey, u"AppName", 0, REG_SZ, reinterpret_cast<const BYTE*>(app.c_str()),
                 static_cast<DWORD>((app.size() + 1) * 2));
  RegSetValueExW(subkey, u"AppPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                 static_cast<DWORD>((path.size() + 1) * 2));
}

}  // namespace

bool RegisterRunApplicationPolicy(const char16_t* application, const char16_t* host) {
  if (!application || !host) return false;
  for (const PolicyRow& row : kPolicyRows) {
    if (u16string(row.host) != host || u16string(row.application) != application) continue;
    HKEY key = nullptr, subkey = nullptr;
    if (RegCreateKeyExW(row.root, row.key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
      return false;
    LONG rc = RegCreateKeyExW(key, row.application, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              &subkey, nullptr);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return false;
    if (u16string(row.host) == u"iexplore.exe" &&
        platform::ToLower(u16string(row.application)).find(u".dll") == u16string::npos)
      WritePolicyValues(row, subkey);
    RegCloseKey(subkey);
    return true;
  }
  return false;
}

void SeedDriverKeyOnInitialize(DWORD level, const void* driverInfo) {
  KalyPrintDriver driver(driverInfo, static_cast<int>(level));
  u16string keyPath;
  if (!driver.GetModuleRegistryKey(cfg::ModuleInstance(), keyPath)) return;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  DWORD prepared = 0;
  if (!ReadDword(key, u"QuesStdInstall", prepared) || prepared == 0) SeedDriverKeyFromJxx(driver, key);
  // The launch policy lets a browser page start two modules of the package
  // through rundll32; only a driver key that asks for it gets it.
  DWORD launch = 0;
  if (ReadDword(key, u"EnableIELaunch", launch) && launch != 0) {
    RegisterRunApplicationPolicy(u"TOVSIB21.DLL", u"iexplore.exe");
    RegisterRunApplicationPolicy(u"TOVHUBV0.DLL", u"iexplore.exe");
  }
  RegCloseKey(key);
}
