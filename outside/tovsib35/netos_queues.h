// The network-OS print-server modules' stand-ins (tovsib35, tovsib36): a
// module knows the queues listed in HKLM "SOFTWARE\Morvane-Tessaly\<module>"
// "Queues" (REG_MULTI_SZ, compared without regard to case) and opens only
// those.
#pragma once
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/text.h"
#include "win32/registry.h"

namespace netos {

inline std::vector<std::u16string> Queues(const char16_t* module) {
  std::vector<std::u16string> out;
  HKEY key = nullptr;
  const std::u16string path = std::u16string(u"SOFTWARE\\Morvane-Tessaly\\") + module;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return out;
  std::vector<char16_t> buffer(8192, 0);
  DWORD type = 0, size = DWORD((buffer.size() - 2) * sizeof(char16_t));
  if (RegQueryValueExW(key, u"Queues", nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) ==
          ERROR_SUCCESS &&
      type == REG_MULTI_SZ) {
    for (const char16_t* p = buffer.data(); *p; p += std::char_traits<char16_t>::length(p) + 1) out.emplace_back(p);
  }
  RegCloseKey(key);
  return out;
}

struct Handles {
  std::mutex lock;
  std::set<uintptr_t> open;
  uintptr_t next = 0x3500;
};

inline uintptr_t Open(Handles& h, const char16_t* module, const char16_t* path) {
  if (!path || !*path) return 0;
  const std::u16string wanted = platform::ToLower(std::u16string(path));
  for (const std::u16string& queue : Queues(module)) {
    if (platform::ToLower(queue) != wanted) continue;
    std::lock_guard<std::mutex> guard(h.lock);
    const uintptr_t handle = ++h.next;
    h.open.insert(handle);
    return handle;
  }
  return 0;
}

inline void Close(Handles& h, uintptr_t handle) {
  std::lock_guard<std::mutex> guard(h.lock);
  h.open.erase(handle);
}

}  // namespace netos
