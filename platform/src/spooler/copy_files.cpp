// The driver's copy-file modules: kept in the driver's key, called when the
// driver's files are copied for a connection.
#include <algorithm>
#include <cstring>

#include "platform/copy_files.h"
#include "platform/paths.h"
#include "spooler_internal.h"
#include "win32/modules.h"
#include "win32/registry.h"

namespace {

using namespace platform;

constexpr const char16_t* kLocalEnvironment = u"Windows x64";

std::u16string CopyFilesKey(const std::u16string& driver, const std::u16string& env) {
  return u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\" + env + u"\\Drivers\\Version-3\\" + driver +
         u"\\CopyFiles";
}

std::u16string StemOf(const std::u16string& module) {
  std::u16string stem = module;
  const size_t slash = stem.find_last_of(u"\\/");
  if (slash != std::u16string::npos) stem.erase(0, slash + 1);
  if (stem.size() > 4 && (stem.compare(stem.size() - 4, 4, u".dll") == 0 || stem.compare(stem.size() - 4, 4, u".DLL") == 0))
    stem.resize(stem.size() - 4);
  return stem;
}

// The (key name, module) pairs under the driver's CopyFiles key, in the
// key's order.
std::vector<std::pair<std::u16string, std::u16string>> CopyFileModules(const std::u16string& driver) {
  std::vector<std::pair<std::u16string, std::u16string>> found;
  HKEY root = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, CopyFilesKey(driver, kLocalEnvironment).c_str(), 0, KEY_READ, &root) !=
      ERROR_SUCCESS)
    return found;
  for (DWORD i = 0;; ++i) {
    char16_t name[256] = {};
    DWORD chars = 256;
    if (RegEnumKeyExW(root, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    char16_t module[MAX_PATH + 1] = {};
    DWORD size = sizeof module - sizeof(char16_t), type = 0;
    HKEY sub = nullptr;
    if (RegOpenKeyExW(root, name, 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
    if (RegQueryValueExW(sub, u"Module", nullptr, &type, reinterpret_cast<BYTE*>(module), &size) == ERROR_SUCCESS &&
        type == REG_SZ && module[0])
      found.emplace_back(u"CopyFiles\\" + std::u16string(name), module);
    RegCloseKey(sub);
  }
  RegCloseKey(root);
  return found;
}

}  // namespace

namespace platform::spooler {

void RunCopyFileModules(const std::u16string& printer, const std::u16string& driver, DWORD flags, DWORD event) {
  const std::u16string directory = DriverDirectory(kLocalEnvironment);
  for (const auto& [key, module] : CopyFileModules(driver)) {
    HMODULE handle = LoadLibraryW(module.c_str());
    if (!handle) continue;
    auto generate = reinterpret_cast<PFN_GenerateCopyFilePaths>(GetProcAddress(handle, "GenerateCopyFilePaths"));
    auto notify = reinterpret_cast<PFN_SpoolerCopyFileEvent>(GetProcAddress(handle, "SpoolerCopyFileEvent"));
    if (generate) {
      char16_t source[MAX_PATH + 1] = {};
      char16_t target[MAX_PATH + 1] = {};
      const size_t n = std::min<size_t>(directory.size(), MAX_PATH);
      std::memcpy(source, directory.data(), n * sizeof(char16_t));
      std::memcpy(target, directory.data(), n * sizeof(char16_t));
      DWORD sourceChars = MAX_PATH, targetChars = MAX_PATH;
      generate(printer.c_str(), directory.c_str(), nullptr, 1, source, &sourceChars, target, &targetChars, flags);
    }
    if (notify) {
      std::u16string name = printer, keyName = key;
      notify(name.data(), keyName.data(), event);
    }
    FreeLibrary(handle);
  }
}

}  // namespace platform::spooler

namespace platform {

DWORD RegisterCopyFileModule(const std::u16string& driver, const std::u16string& module,
                             const std::u16string& environment) {
  if (driver.empty() || module.empty()) return ERROR_INVALID_PARAMETER;
  HKEY key = nullptr;
  const std::u16string path = CopyFilesKey(driver, environment) + u"\\" + StemOf(module);
  LSTATUS rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return DWORD(rc);
  rc = RegSetValueExW(key, u"Module", 0, REG_SZ, reinterpret_cast<const BYTE*>(module.c_str()),
                      DWORD((module.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
  return DWORD(rc);
}

}  // namespace platform
