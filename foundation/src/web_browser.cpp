#include "foundation/web_browser.h"

#include <vector>

#include "win32/registry.h"
#include "win32/windows.h"

std::u16string RegisteredBrowserProgram() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, u"http\\shell\\open\\command", 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  DWORD type = 0, size = 0;
  std::u16string command;
  if (RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ) && size) {
    std::vector<char16_t> buffer(size / 2 + 1, 0);
    if (RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size) ==
        ERROR_SUCCESS)
      command = buffer.data();
  }
  RegCloseKey(key);
  std::u16string program;
  if (!command.empty() && command[0] == u'"') {
    const size_t end = command.find(u'"', 1);
    program = command.substr(1, end == std::u16string::npos ? std::u16string::npos : end - 1);
  } else if (!command.empty()) {
    std::u16string lower = command;
    for (char16_t& c : lower)
      if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    const size_t exe = lower.find(u".exe");
    const size_t dot = command.find(u'.');
    program = exe != std::u16string::npos ? command.substr(0, exe + 4)
                                          : command.substr(0, dot == std::u16string::npos ? command.size() : dot) +
                                                u".exe";
  }
  while (!program.empty() && program.back() == u' ') program.pop_back();
  return program;
}

std::u16string BrowserFileName(const std::u16string& program) {
  const size_t slash = program.rfind(u'\\');
  return slash == std::u16string::npos ? program : program.substr(slash + 1);
}
