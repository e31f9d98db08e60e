// The stand-in of the job-ticket converters (tovsib25, tovsib26):
// ConvertDevmode turns a job's DEVMODE into the print ticket at a path. Like
// a converter of the real system it asks the queue's own driver: the
// print-ticket provider of the queue's configuration module, reached through
// the module's class object, converts the DEVMODE, and the ticket is written
// over the file (UTF-8, the user's alone: it names what the user printed).
// When the module's setting names a file (TOVSIB25_RECORD_FILE,
// TOVSIB26_RECORD_FILE), it also appends one line there:
//   <printer> TAB <ticket> TAB <configuration module> TAB <dmSize>+<dmDriverExtra>
//   TAB ConvertTicketAPI=<value of the queue's printer data, or absent>
//   TAB UserConvertTicketAPI=<value of the user's own copy of the queue's
//       settings (HKCU, under the queue's restricted-user GUID), or absent>
// so a test sees what the job set-up handed over and the queue's state
// during the call. The answer is 1 when the ticket was written, else 0.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/text.h"
#include "win32/com.h"
#include "win32/modules.h"
#include "win32/oleauto.h"
#include "win32/print_ticket.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/xml.h"

namespace tovsib_convert {

// The class of the drivers' print-ticket providers.
DEFINE_GUID(kTicketProviderClass, 0x46AC151B, 0x8490, 0x4531, 0x96, 0xCC, 0x55, 0xBF, 0x2B, 0xF1, 0x9E, 0x11);

inline std::string Utf8(const char16_t* text) { return text ? platform::ToUtf8(text) : std::string("(null)"); }

inline std::string ConvertFlag(const char16_t* printerName) {
  HANDLE printer = nullptr;
  if (!printerName || !OpenPrinterW(const_cast<char16_t*>(printerName), &printer, nullptr)) return "absent";
  DWORD type = 0, value = 0, needed = 0;
  const DWORD rc = GetPrinterDataW(printer, const_cast<char16_t*>(u"ConvertTicketAPI"), &type,
                                   reinterpret_cast<BYTE*>(&value), sizeof value, &needed);
  ClosePrinter(printer);
  return rc == ERROR_SUCCESS ? std::to_string(value) : "absent";
}

// The flag in the user's own copy of the queue's settings, where a user who
// may not write the queue's data keeps it.
inline std::string UserConvertFlag(const char16_t* printerName) {
  HANDLE printer = nullptr;
  if (!printerName || !OpenPrinterW(const_cast<char16_t*>(printerName), &printer, nullptr)) return "absent";
  char16_t guid[260] = {};
  DWORD type = 0, needed = 0;
  const DWORD rc = GetPrinterDataExW(printer, u"JXPresetRoot", u"JXRestrictedUserGuid", &type,
                                     reinterpret_cast<BYTE*>(guid), sizeof guid - sizeof guid[0], &needed);
  ClosePrinter(printer);
  if (rc != ERROR_SUCCESS || !guid[0]) return "absent";
  HKEY key = nullptr;
  const std::u16string path = std::u16string(u"Software\\Morvane-Tessaly\\") + guid;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "absent";
  DWORD value = 0, size = sizeof value;
  const LSTATUS read = RegQueryValueExW(key, u"ConvertTicketAPI", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return read == ERROR_SUCCESS ? std::to_string(value) : "absent";
}

inline void Record(const char* setting, const char16_t* printerName, const char16_t* ticket, const DEVMODEW* devmode,
                   const char16_t* configuration) {
  const char* file = std::getenv(setting);
  if (!file) return;
  std::string line = Utf8(printerName) + "\t" + Utf8(ticket) + "\t" + Utf8(configuration) + "\t";
  line += devmode ? std::to_string(devmode->dmSize) + "+" + std::to_string(devmode->dmDriverExtra) : "none";
  line += "\tConvertTicketAPI=" + ConvertFlag(printerName);
  line += "\tUserConvertTicketAPI=" + UserConvertFlag(printerName) + "\n";
  if (FILE* out = std::fopen(file, "ab")) {
    std::fwrite(line.data(), 1, line.size(), out);
    std::fclose(out);
  }
}

// The print ticket of `devmode` as the queue's driver writes it (UTF-8, with
// its declaration); empty when the driver gives none.
inline std::string DriverTicket(const char16_t* printerName, const DEVMODEW* devmode) {
  std::string xml;
  HANDLE printer = nullptr;
  if (!printerName || !OpenPrinterW(const_cast<char16_t*>(printerName), &printer, nullptr)) return xml;
  const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  HMODULE module = nullptr;
  IPrintTicketProvider* provider = nullptr;
  IXMLDOMDocument2* doc = nullptr;
  DWORD need = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &need);
  std::vector<BYTE> info(need ? need : 1);
  if (need && GetPrinterDriverW(printer, nullptr, 2, info.data(), need, &need))
    module = LoadLibraryW(reinterpret_cast<DRIVER_INFO_2W*>(info.data())->pConfigFile);
  auto get = module ? reinterpret_cast<LPFNGETCLASSOBJECT>(
                          reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")))
                    : nullptr;
  IClassFactory* factory = nullptr;
  if (get && SUCCEEDED(get(kTicketProviderClass, IID_IClassFactory, reinterpret_cast<void**>(&factory))) &&
      factory) {
    if (FAILED(factory->CreateInstance(nullptr, IID_IPrintTicketProvider, reinterpret_cast<void**>(&provider))))
      provider = nullptr;
    factory->Release();
  }
  UINT flags = 0;
  INT count = 0;
  BSTR* namespaces = nullptr;
  if (provider && SUCCEEDED(provider->BindPrinter(printer, 1, nullptr, &flags, &count, &namespaces)) &&
      SUCCEEDED(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                                 reinterpret_cast<void**>(&doc))) &&
      doc) {
    const ULONG size = devmode ? ULONG(devmode->dmSize) + devmode->dmDriverExtra : 0;
    BSTR text = nullptr;
    if (SUCCEEDED(provider->ConvertDevModeToPrintTicket(size, const_cast<DEVMODEW*>(devmode), kUserDefaultDevmode,
                                                        doc)) &&
        SUCCEEDED(doc->get_xml(&text)) && text && text[0]) {
      xml = platform::ToUtf8(text);
      if (xml.rfind("<?xml", 0) != 0) xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + xml;
    }
    SysFreeString(text);
  }
  if (namespaces) {
    for (INT i = 0; i < count; ++i) SysFreeString(namespaces[i]);
    CoTaskMemFree(namespaces);
  }
  if (doc) doc->Release();
  if (provider) provider->Release();
  if (module) FreeLibrary(module);
  if (com) CoUninitialize();
  ClosePrinter(printer);
  return xml;
}

// Writes the ticket over the file, whole or not at all: a file that could
// not be written whole is emptied, so nothing reads half a ticket.
inline bool WriteTicket(const char16_t* path, const std::string& xml) {
  if (!path || xml.empty()) return false;
  const auto linux = platform::MapWindowsPath(path);
  if (!linux) return false;
  const int fd = platform::OpenOwnerOnlyFile(*linux, false);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < xml.size()) {
    const ssize_t n = ::write(fd, xml.data() + done, xml.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  const bool whole = done == xml.size() && ::fsync(fd) == 0;
  if (!whole && ::ftruncate(fd, 0) != 0) {
    // Nothing more can be done for it; the answer says it failed.
  }
  ::close(fd);
  return whole;
}

inline int Convert(const char* setting, const char16_t* printerName, const char16_t* ticket, const DEVMODEW* devmode,
                   const char16_t* configuration) {
  Record(setting, printerName, ticket, devmode, configuration);
  return WriteTicket(ticket, DriverTicket(printerName, devmode)) ? 1 : 0;
}

}  // namespace tovsib_convert
