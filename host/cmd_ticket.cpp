// tovhost printer capabilities|ticket: a queue's print capabilities and
// ticket conversions, asked through its configuration module's print-ticket
// provider as the platform's print-ticket services ask it.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host_command.h"
#include "platform/text.h"
#include "win32/windows.h"

namespace tovhost {
namespace {

DEFINE_GUID(kProviderClass, 0x46AC151B, 0x8490, 0x4531, 0x96, 0xCC, 0x55, 0xBF, 0x2B, 0xF1, 0x9E, 0x11);

int Reason(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  return 1;
}

// A command line that is wrong: exit code 2, as the other verbs give.
int Misuse(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  return 2;
}

std::string Hex(HRESULT hr) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
  return buf;
}

// The queue, its configuration module and the provider bound to the queue.
struct Session {
  HANDLE printer = nullptr;
  HMODULE module = nullptr;
  IPrintTicketProvider* provider = nullptr;
  bool com = false;
  ~Session() {
    if (provider) provider->Release();
    if (module) FreeLibrary(module);
    if (printer) ClosePrinter(printer);
    if (com) CoUninitialize();
  }
  std::string Open(const std::string& queue, const char* verb) {
    com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    std::u16string name = platform::FromUtf8(queue);
    if (!OpenPrinterW(name.data(), &printer, nullptr)) {
      printer = nullptr;
      return std::string(verb) + ": cannot open queue " + queue;
    }
    DWORD need = 0;
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &need);
    std::vector<BYTE> info(need ? need : 1);
    if (!need || !GetPrinterDriverW(printer, nullptr, 2, info.data(), need, &need))
      return std::string(verb) + ": cannot read the driver of " + queue;
    module = LoadLibraryW(reinterpret_cast<DRIVER_INFO_2W*>(info.data())->pConfigFile);
    if (!module) return std::string(verb) + ": cannot load the configuration module of " + queue;
    auto get = reinterpret_cast<LPFNGETCLASSOBJECT>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    if (!get) return std::string(verb) + ": the configuration module serves no print-ticket provider";
    IClassFactory* factory = nullptr;
    HRESULT hr = get(kProviderClass, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr) || !factory) return std::string(verb) + ": no print-ticket provider class (" + Hex(hr) + ")";
    hr = factory->CreateInstance(nullptr, IID_IPrintTicketProvider, reinterpret_cast<void**>(&provider));
    factory->Release();
    if (FAILED(hr) || !provider) return std::string(verb) + ": the provider cannot be created (" + Hex(hr) + ")";
    UINT flags = 0;
    INT count = 0;
    BSTR* namespaces = nullptr;
    hr = provider->BindPrinter(printer, 1, nullptr, &flags, &count, &namespaces);
    if (namespaces) {
      for (INT i = 0; i < count; ++i) SysFreeString(namespaces[i]);
      CoTaskMemFree(namespaces);
    }
    if (FAILED(hr)) return std::string(verb) + ": the provider cannot bind " + queue + " (" + Hex(hr) + ")";
    return {};
  }
};

IXMLDOMDocument2* NewDocument() {
  IXMLDOMDocument2* doc = nullptr;
  if (FAILED(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                              reinterpret_cast<void**>(&doc))))
    return nullptr;
  return doc;
}

// A ticket file as a document, or null with the reason.
IXMLDOMDocument2* LoadTicket(const std::string& file, const char* verb, std::string* reason) {
  IXMLDOMDocument2* doc = NewDocument();
  if (!doc) {
    *reason = std::string(verb) + ": no XML document";
    return nullptr;
  }
  // A file of this machine, read here: the document's own loader reads paths
  // of the driver's system root only.
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) bytes.clear();
  std::u16string text = platform::FromUtf8(bytes);
  BSTR xml = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  VARIANT_BOOL ok = VARIANT_FALSE;
  HRESULT hr = xml && !bytes.empty() ? doc->loadXML(xml, &ok) : E_FAIL;
  SysFreeString(xml);
  if (hr != S_OK || !ok) {
    doc->Release();
    *reason = std::string(verb) + ": " + file + " is no readable ticket";
    return nullptr;
  }
  return doc;
}

void PrintXml(IXMLDOMDocument2* doc) {
  BSTR xml = nullptr;
  if (SUCCEEDED(doc->get_xml(&xml)) && xml) std::printf("%s\n", platform::ToUtf8(xml).c_str());
  SysFreeString(xml);
}

int Capabilities(const Args& a) {
  if (a.size() < 2) return Reason("usage: printer capabilities QUEUE [--ticket FILE]");
  std::string ticketFile;
  for (size_t i = 2; i < a.size(); ++i) {
    if (a[i] != "--ticket") return Misuse("capabilities: unknown option '" + a[i] + "'");
    if (i + 1 >= a.size() || a[i + 1].empty()) return Misuse("capabilities: --ticket needs a file");
    ticketFile = a[++i];
  }
  Session s;
  if (std::string e = s.Open(a[1], "capabilities"); !e.empty()) return Reason(e);
  IXMLDOMDocument2* ticket = nullptr;
  std::string reason;
  if (!ticketFile.empty()) {
    ticket = LoadTicket(ticketFile, "capabilities", &reason);
    if (!ticket) return Reason(reason);
  }
  if (!ticket) {
    // The queue's own DEVMODE as the base ticket.
    ticket = NewDocument();
    if (!ticket) return Reason("capabilities: no XML document");
    DWORD need = 0;
    GetPrinterW(s.printer, 2, nullptr, 0, &need);
    std::vector<BYTE> info(need ? need : 1);
    DEVMODEW* dm = nullptr;
    if (need && GetPrinterW(s.printer, 2, info.data(), need, &need)) dm = reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode;
    ULONG size = dm ? ULONG(dm->dmSize) + dm->dmDriverExtra : 0;
    HRESULT hr = s.provider->ConvertDevModeToPrintTicket(size, dm, kUserDefaultDevmode, ticket);
    if (FAILED(hr)) {
      ticket->Release();
      return Reason("capabilities: the queue's devmode cannot be converted (" + Hex(hr) + ")");
    }
  }
  IXMLDOMDocument2* caps = nullptr;
  HRESULT hr = s.provider->GetPrintCapabilities(ticket, &caps);
  ticket->Release();
  if (FAILED(hr) || !caps) return Reason("capabilities: the provider gave none (" + Hex(hr) + ")");
  PrintXml(caps);
  caps->Release();
  return 0;
}

int Ticket(const Args& a) {
  if (a.size() < 4 || (a[2] != "validate" && a[2] != "devmode"))
    return Reason("usage: printer ticket QUEUE validate|devmode FILE [OUT]");
  std::string out;
  for (size_t i = 4; i < a.size(); ++i) {
    if (a[i] == "--devmode-out") {
      if (i + 1 >= a.size() || a[i + 1].empty()) return Misuse("ticket: --devmode-out needs a file");
      if (!out.empty()) return Misuse("ticket: one output file");
      out = a[++i];
    } else if (a[i].rfind("--", 0) == 0) {
      return Misuse("ticket: unknown option '" + a[i] + "'");
    } else if (out.empty()) {
      out = a[i];
    } else {
      return Misuse("ticket: one output file");
    }
  }
  if (a[2] == "devmode" && out.empty()) return Reason("ticket: devmode needs an output file");
  Session s;
  if (std::string e = s.Open(a[1], "ticket"); !e.empty()) return Reason(e);
  std::string reason;
  IXMLDOMDocument2* ticket = LoadTicket(a[3], "ticket", &reason);
  if (!ticket) return Reason(reason);
  if (a[2] == "validate") {
    HRESULT hr = s.provider->ValidatePrintTicket(ticket);
    if (FAILED(hr)) {
      ticket->Release();
      return Reason("ticket: validation failed (" + Hex(hr) + ")");
    }
    PrintXml(ticket);
    ticket->Release();
    return 0;
  }
  ULONG size = 0;
  DEVMODEW* dm = nullptr;
  HRESULT hr = s.provider->ConvertPrintTicketToDevMode(ticket, 0, nullptr, &size, &dm);
  ticket->Release();
  if (FAILED(hr) || !dm) return Reason("ticket: the ticket cannot be converted (" + Hex(hr) + ")");
  // Written whole or not at all.
  std::string temp = out + ".part";
  bool ok = false;
  {
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(dm), size);
    ok = bool(file);
  }
  CoTaskMemFree(dm);
  if (!ok || std::rename(temp.c_str(), out.c_str()) != 0) {
    std::remove(temp.c_str());
    return Reason("ticket: cannot write " + out);
  }
  std::printf("devmode %u bytes written to %s\n", static_cast<unsigned>(size), out.c_str());
  return 0;
}

}  // namespace

int PrinterTicket(const Args& a) {
  static const char kUsage[] =
      "usage: printer capabilities QUEUE [--ticket FILE]\n"
      "         the queue's print capabilities for the ticket FILE (else for the queue's devmode)\n"
      "       printer ticket QUEUE validate|devmode FILE [OUT | --devmode-out OUT]\n"
      "         the ticket FILE validated, or the devmode converted from it written to OUT\n";
  for (const std::string& arg : a)
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  return a[0] == "capabilities" ? Capabilities(a) : Ticket(a);
}

}  // namespace tovhost
