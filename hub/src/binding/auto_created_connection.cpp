// The device address of an automatically created queue (see
// auto_created_connection.h).
#include "hub/auto_created_connection.h"

#include <vector>

#include "foundation/port_monitor_client.h"
#include "foundation/printer_port.h"
#include "hub/hub_utilities.h"
#include "hub/monitor_pipe_client.h"
#include "hub/printing_extension.h"
#include "hub/registry_cache.h"
#include "hub/selection_settings.h"
#include "win32/files.h"
#include "win32/spooler.h"
#include "win32/strings.h"
#include "win32/user.h"

AutoCreatedPrinterConnectionDialog::AutoCreatedPrinterConnectionDialog(QuessaPrintingExtension* extension,
                                                                       const std::u16string& share,
                                                                       const std::u16string& text)
    : ConnectUNCDialog(extension), m_text(text) {
  SetShareName(share);
}

AutoCreatedPrinterConnectionDialog::~AutoCreatedPrinterConnectionDialog() = default;

BOOL AutoCreatedPrinterConnectionDialog::OnInitDialog(WPARAM wParam, LPARAM lParam) {
  const BOOL result = ConnectUNCDialog::OnInitDialog(wParam, lParam);
  SetDlgItemTextW(m_hwnd, kShareNameControl, m_text.c_str());
  return result;
}

namespace hub::binding {
namespace {

constexpr DWORD kReadChars = 511;
constexpr int kMostConnections = 5;
constexpr const char16_t* kConfigFile = u"\\print$\\tovsib29.cfg";

bool IsClientKind(int32_t kind) { return kind == PORT_KIND_CLIENT || kind == PORT_KIND_TERMINAL_SERVER; }

std::u16string ReadConfig(const std::u16string& file, const std::u16string& section, const char16_t* key) {
  std::vector<char16_t> buffer(kReadChars, u'\0');
  GetPrivateProfileStringW(section.c_str(), key, u"", buffer.data(), kReadChars, file.c_str());
  return buffer.data();
}

// The port's own address, when it leads off the client or terminal-server
// port to a device.
bool AddressFromPort(PrinterPort& port, std::u16string& address) {
  std::u16string found;
  if (!port.GetHostAddress(found) || IsClientKind(port.kind())) return false;
  address = found;
  return true;
}

// "AutoCreatePrompt" of the queue's selection settings: absent or 0, never.
bool MayPrompt(QuessaPrintingExtension* extension) {
  auto* settings = extension ? dynamic_cast<QPrint::SelectionSettings*>(extension->selectionSettings()) : nullptr;
  DWORD prompt = 0;
  return settings && settings->ReadSettingDword(u"AutoCreatePrompt", prompt) && prompt != 0;
}

enum class Search { Found, TryAgain, Ended };

// The client's configuration file, once: read, or (refused for lack of an
// account) asked for one.
Search ReadClientConfig(const std::u16string& client, const std::u16string& ownName, const std::u16string& printerName,
                        PrinterPort& port, const std::u16string& portName, std::u16string& address, bool& imported) {
  const std::u16string file = client + kConfigFile;
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_LOGON_FAILURE) return Search::Ended;
    ExtensionRef extension(printerName.c_str());
    Search next = Search::Ended;
    if (MayPrompt(extension.get())) {
      AutoCreatedPrinterConnectionDialog dialog(extension.get(), client + u"\\print$", client + u"\\" + ownName);
      if (ShowQuessaDialog(&dialog, GetActiveWindow(), kShareConnectionTemplate, 0) == IDOK) {
        // Connected: the port may lead to the device now; else the file is
        // read again.
        port.Reset(portName.c_str());
        next = AddressFromPort(port, address) ? Search::Found : Search::TryAgain;
      }
    }
    return next;
  }
  CloseHandle(handle);
  const std::u16string cacheName = portName + ReadConfig(file, ownName, u"model");
  const std::u16string cacheFile = ClientShareFile(client + u"\\print$", ReadConfig(file, ownName, u"creg"));
  if (!cacheFile.empty()) {
    std::u16string newPath;
    imported = QPrint::RegistryCache().Import(cacheName, cacheFile, newPath);
  }
  const std::u16string configured = ReadConfig(file, ownName, u"port");
  if (!configured.empty()) address = configured;
  return Search::Ended;
}

// The port of the client's own printer of that name.
bool AddressFromClientPrinters(const std::u16string& client, const std::u16string& ownName, std::u16string& address) {
  DWORD needed = 0, count = 0;
  EnumPrintersW(PRINTER_ENUM_NAME, const_cast<LPWSTR>(client.c_str()), 5, nullptr, 0, &needed, &count);
  if (!needed) return false;
  std::vector<BYTE> buffer(needed);
  if (!EnumPrintersW(PRINTER_ENUM_NAME, const_cast<LPWSTR>(client.c_str()), 5, buffer.data(), needed, &needed,
                     &count))
    return false;
  const auto* printers = reinterpret_cast<const PRINTER_INFO_5W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    if (!printers[i].pPrinterName || !printers[i].pPortName) continue;
    std::u16string name = printers[i].pPrinterName;
    const size_t slash = name.find_last_of(u'\\');
    if (slash != std::u16string::npos) name = name.substr(slash + 1);
    if (CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, name.c_str(), -1, ownName.c_str(), -1) == CSTR_EQUAL) {
      address = printers[i].pPortName;
      return true;
    }
  }
  return false;
}

}  // namespace

std::u16string ClientOfAutoCreatedName(const std::u16string& printerName) {
  const size_t paren = printerName.rfind(u')');
  if (paren == std::u16string::npos || paren == 0) return {};
  const size_t blank = printerName.rfind(u' ', paren - 1);
  if (blank == std::u16string::npos || blank + 1 >= paren) return {};
  return u"\\\\" + printerName.substr(blank + 1, paren - blank - 1);
}

std::u16string OwnNameOfAutoCreatedName(const std::u16string& printerName) {
  const size_t paren = printerName.rfind(u'(');
  if (paren == std::u16string::npos || paren == 0) return printerName;
  const size_t blank = printerName.rfind(u' ', paren - 1);
  return blank == std::u16string::npos ? printerName : printerName.substr(0, blank);
}

bool IsClientComputerName(const std::u16string& client) {
  if (client.size() < 3 || client.compare(0, 2, u"\\\\") != 0 || client.size() > 2 + 255) return false;
  size_t label = 0;
  for (size_t i = 2; i < client.size(); ++i) {
    const char16_t c = client[i];
    if (c == u'.') {
      if (label == 0) return false;  // no empty label
      label = 0;
      continue;
    }
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    if (!letter && !(label > 0 && (c == u'-' || c == u'_'))) return false;
    if (++label > 63) return false;
  }
  return label > 0;
}

std::u16string ClientShareFile(const std::u16string& share, const std::u16string& value) {
  std::u16string name = value;
  const std::u16string prefix = share + u"\\";
  if (name.size() > prefix.size() &&
      CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, name.c_str(), int(prefix.size()), prefix.c_str(),
                     int(prefix.size())) == CSTR_EQUAL)
    name = name.substr(prefix.size());
  if (name.empty() || name.size() > 255) return {};
  bool meaningful = false;
  for (char16_t c : name) {
    if (c < 32 || c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' ||
        c == u'>' || c == u'|')
      return {};
    if (c != u'.' && c != u' ') meaningful = true;
  }
  // "." and ".." (and names Windows would trim to them) name a folder.
  return meaningful ? prefix + name : std::u16string();
}

bool FindAutoCreatedClientPort(HANDLE printer, std::u16string& address) {
  address.clear();
  const std::vector<BYTE> level5 = ReadPrinterLevel(printer, 5);
  if (level5.empty()) return false;
  const auto* info = reinterpret_cast<const PRINTER_INFO_5W*>(level5.data());
  if (!info->pPrinterName || !*info->pPrinterName || !info->pPortName || !*info->pPortName) return false;
  const std::u16string printerName = info->pPrinterName;
  const std::u16string portName = info->pPortName;

  // 1. The port itself may lead to the device.
  PrinterPort port(printerName.c_str(), portName.c_str());
  bool found = false;
  if (port.ClassifyPort(false) && IsClientKind(port.kind())) found = AddressFromPort(port, address);
  bool imported = false;
  if (!found) {
    // 2. The client: the terminal-server port's, else the one the name gives.
    std::u16string client;
    if (!port.GetTerminalServerPrinter(client)) client = ClientOfAutoCreatedName(printerName);
    const std::u16string ownName = OwnNameOfAutoCreatedName(printerName);
    if (IsClientComputerName(client)) {
      Search search = Search::TryAgain;
      // Each connection made lets the file be read again; the user ends it
      // by cancelling the dialog (and a share that stays refused after a
      // few connections ends it too, so no unattended answer can loop).
      for (int tries = 0; search == Search::TryAgain && tries < kMostConnections; ++tries)
        search = ReadClientConfig(client, ownName, printerName, port, portName, address, imported);
      found = !address.empty();
      // 3. The client's own printer of that name.
      if (!found) found = AddressFromClientPrinters(client, ownName, address);
    }
  }
  if (!found || address.empty()) return imported;

  // 4. Kept as the queue's printer data; through the monitor for a user who
  // may not change the queue.
  DWORD status = SetPrinterDataW(printer, const_cast<LPWSTR>(u"QuesAutoCreatedClientPort"), REG_SZ,
                                 reinterpret_cast<LPBYTE>(const_cast<char16_t*>(address.c_str())),
                                 DWORD((address.size() + 1) * sizeof(char16_t)));
  if (status == ERROR_SUCCESS) return true;
  if (status == ERROR_ACCESS_DENIED) {
    QPrint::PrinterDataValues values;
    values.SetValue(u"QuesAutoCreatedClientPort", REG_SZ, DWORD((address.size() + 1) * sizeof(char16_t)),
                    address.c_str());
    if (WritePrinterDataThroughMonitor(printerName.c_str(), values)) return true;
  }
  return found;
}

}  // namespace hub::binding
