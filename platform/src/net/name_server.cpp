// The machine's configured name server (see platform/name_server.h).
#include "platform/name_server.h"

#include <cstring>
#include <string>

#include "win32/registry.h"

namespace platform {

// Reads the configured server list from the registry and yields its first entry as an IPv4 address
// and a port. The text is narrowed, cut to one entry, split at a colon and then parsed strictly.
// The outputs are written only when everything has passed, and either pointer may be null.
bool SystemNameServer(uint32_t* networkOrderAddress, uint16_t* port) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters", 0, KEY_READ,
                    &key) != ERROR_SUCCESS)
    return false;
  char16_t buffer[512] = {};
  // One character is held back, so the zeroed buffer stays terminated even if the stored value is
  // not.
  DWORD type = 0, size = sizeof(buffer) - sizeof(char16_t);
  const LSTATUS rc = RegQueryValueExW(key, u"NameServer", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  std::string text;
  // Other characters become '?', which the checks below refuse.
  for (size_t i = 0; i < size / sizeof(char16_t) && buffer[i]; ++i)
    text.push_back(char(buffer[i] < 0x80 ? buffer[i] : '?'));
  const size_t start = text.find_first_not_of(" ,");
  if (start == std::string::npos) return false;
  std::string entry = text.substr(start, text.find_first_of(" ,", start) - start);
  unsigned number = 53;
  if (const size_t colon = entry.find(':'); colon != std::string::npos) {
    const std::string digits = entry.substr(colon + 1);
    // Five digits at most keep stoul from overflowing; 99999 gets through here and fails the range
    // check.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
      return false;
    number = unsigned(std::stoul(digits));
    entry.resize(colon);
  }
  if (number == 0 || number > 65535) return false;
  // Only four dotted decimal numbers name a server; a name would need a
  // server to be looked up first.
  unsigned char bytes[4] = {};
  size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (at >= entry.size() || entry[at] != '.') return false;
      ++at;
    }
    const size_t begin = at;
    unsigned value = 0;
    // After three digits the loop stops, so "1234" fails at its fourth.
    while (at < entry.size() && entry[at] >= '0' && entry[at] <= '9' && at - begin < 3)
      value = value * 10 + unsigned(entry[at++] - '0');
    if (at == begin || value > 255) return false;
    bytes[i] = (unsigned char)value;
  }
  if (at != entry.size()) return false;
  uint32_t address = 0;
  std::memcpy(&address, bytes, 4);
  if (networkOrderAddress) *networkOrderAddress = address;
  if (port) *port = uint16_t(number);
  return true;
}

}  // namespace platform
