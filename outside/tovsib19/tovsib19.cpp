// The remote-port module: which port a printer uses on a print server, and
// that port's address, monitor and description. The servers this machine
// can reach are the ones whose answers are kept under
// HKLM\SOFTWARE\Morvane-Tessaly\tovsib19\Servers\<server> ("Printers\<printer>"
// value "Port"; "Ports\<port>" values "HostAddress", "Monitor", "Description");
// any other server is answered from this machine's own spooler.
#include <cstring>
#include <string>

#include "platform/text.h"
#include "win32/windows.h"

#define TOVSIB19_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr const char16_t* kServersKey = u"SOFTWARE\\Morvane-Tessaly\\tovsib19\\Servers\\";

LPWSTR NewString(const std::u16string& text) {
  auto* out = new (std::nothrow) char16_t[text.size() + 1];
  if (!out) return nullptr;
  std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  return out;
}

bool ReadText(const std::u16string& key, const char16_t* name, std::u16string& out) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  char16_t buf[1024] = {};
  DWORD type = 0, size = sizeof buf - sizeof(char16_t);
  bool ok = RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) == ERROR_SUCCESS &&
            type == REG_SZ;
  RegCloseKey(k);
  if (ok) out = buf;
  return ok;
}

std::u16string ServerKey(LPCWSTR server) {
  std::u16string s = server ? server : u"";
  while (!s.empty() && s[0] == u'\\') s.erase(0, 1);
  return kServersKey + s;
}

bool SpoolerPortOf(LPCWSTR printer, LPCWSTR server, std::u16string& port) {
  std::u16string name = u"\\\\" + std::u16string(server) + u"\\" + printer;
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.c_str(), &h, nullptr) && !OpenPrinterW(printer, &h, nullptr)) return false;
  DWORD needed = 0;
  GetPrinterW(h, 5, nullptr, 0, &needed);
  std::string buf(needed, '\0');
  bool ok = needed && GetPrinterW(h, 5, reinterpret_cast<BYTE*>(buf.data()), needed, &needed);
  if (ok) {
    auto* info = reinterpret_cast<PRINTER_INFO_5W*>(buf.data());
    ok = info->pPortName && *info->pPortName;
    if (ok) port = info->pPortName;
  }
  ClosePrinter(h);
  return ok;
}

bool SpoolerPortInfo(LPCWSTR port, std::u16string& host, std::u16string& monitor, std::u16string& description) {
  DWORD needed = 0, count = 0;
  EnumPortsW(nullptr, 2, nullptr, 0, &needed, &count);
  std::string buf(needed, '\0');
  if (!needed || !EnumPortsW(nullptr, 2, reinterpret_cast<BYTE*>(buf.data()), needed, &needed, &count)) return false;
  auto* ports = reinterpret_cast<PORT_INFO_2W*>(buf.data());
  for (DWORD i = 0; i < count; ++i) {
    if (!ports[i].pPortName || !platform::EqualsNoCase(ports[i].pPortName, port)) continue;
    monitor = ports[i].pMonitorName ? ports[i].pMonitorName : u"";
    description = ports[i].pDescription ? ports[i].pDescription : u"";
    std::u16string key =
        u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\" + description + u"\\Ports\\" + port;
    if (!ReadText(key, u"HostName", host) || host.empty()) ReadText(key, u"IPAddress", host);
    return true;
  }
  return false;
}

}  // namespace

TOVSIB19_EXPORT DWORD WINAPI GetRemotePortName(LPCWSTR printer, LPCWSTR server, LPWSTR* port) {
  try {
    if (!port) return ERROR_INVALID_PARAMETER;
    *port = nullptr;
    if (!printer || !*printer || !server) return ERROR_INVALID_PARAMETER;
    std::u16string answer;
    if (!ReadText(ServerKey(server) + u"\\Printers\\" + printer, u"Port", answer) &&
        !SpoolerPortOf(printer, server, answer))
      return ERROR_INVALID_PRINTER_NAME;
    *port = NewString(answer);
    return *port ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    return ERROR_GEN_FAILURE;
  }
}

TOVSIB19_EXPORT DWORD WINAPI GetRemotePortInformation(LPCWSTR port, LPCWSTR server, LPWSTR* host, LPWSTR* monitor,
                                                      LPWSTR* description) {
  try {
    if (!host || !monitor || !description) return ERROR_INVALID_PARAMETER;
    *host = *monitor = *description = nullptr;
    if (!port || !*port || !server) return ERROR_INVALID_PARAMETER;
    std::u16string h, m, d;
    const std::u16string key = ServerKey(server) + u"\\Ports\\" + port;
    if (ReadText(key, u"HostAddress", h)) {
      ReadText(key, u"Monitor", m);
      ReadText(key, u"Description", d);
    } else if (!SpoolerPortInfo(port, h, m, d)) {
      return ERROR_UNKNOWN_PORT;
    }
    *host = NewString(h);
    *monitor = NewString(m);
    *description = NewString(d);
    return ERROR_SUCCESS;
  } catch (...) {
    return ERROR_GEN_FAILURE;
  }
}

TOVSIB19_EXPORT void WINAPI FreeJXString(LPWSTR text) { delete[] text; }
