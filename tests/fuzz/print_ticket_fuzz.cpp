// A print ticket or capabilities document (any bytes, read as XML) given to
// the queue's configuration module: through its print-ticket provider as the
// print-ticket services give it (validated, converted to a DEVMODE, asked
// for the capabilities it allows), and to the provider's own editors of the
// tickets and capabilities that come back from the module it forwards to.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_fixture.h"
#include "platform/spooler_admin.h"
#include "print_schema.h"
#include "win32/windows.h"

namespace {

DEFINE_GUID(kProviderClass, 0x46AC151B, 0x8490, 0x4531, 0x96, 0xCC, 0x55, 0xBF, 0x2B, 0xF1, 0x9E, 0x11);

// A queue of the package with the configuration module's companions (the
// module it forwards to), its configuration module and its provider, bound
// once.
struct Provider {
  HANDLE printer = nullptr;
  HMODULE module = nullptr;
  IPrintTicketProvider* provider = nullptr;
  Provider() {
    tovfuzz::Queue();
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    platform::DriverPackage package;
    package.name = u"TOV Fuzz Ticket Driver";
    package.dataFile = u"tov.gpd";
    package.dependentFiles = {u"tov.ini", u"tov.jxx", u"unidrvui.dll", u"tovui.dll"};
    const std::string drivers = TOV_PACKAGE_DIR;
    package.sourceFiles = {drivers + "/tov.gpd", drivers + "/tovcommon.gpi", drivers + "/tov.ini",
                           drivers + "/tov.jxx"};
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (platform::InstallDriverPackage(package) != ERROR_SUCCESS ||
        platform::AddQueue(u"FuzzTicket", package.name, u"LPT1:") != ERROR_SUCCESS ||
        !OpenPrinterW(const_cast<LPWSTR>(u"FuzzTicket"), &printer, &defaults)) {
      printer = tovfuzz::Queue();
      return;
    }
    // The editors work for a printer-selection queue.
    DWORD one = 1;
    SetPrinterDataW(printer, const_cast<LPWSTR>(u"QuessaPrinter"), REG_DWORD, reinterpret_cast<BYTE*>(&one), 4);
    module = LoadLibraryW(u"tovcfg.dll");
    auto get = module ? reinterpret_cast<LPFNGETCLASSOBJECT>(
                            reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")))
                      : nullptr;
    IClassFactory* factory = nullptr;
    if (!get || FAILED(get(kProviderClass, IID_IClassFactory, reinterpret_cast<void**>(&factory))) || !factory)
      return;
    factory->CreateInstance(nullptr, IID_IPrintTicketProvider, reinterpret_cast<void**>(&provider));
    factory->Release();
    if (!provider) return;
    UINT flags = 0;
    INT count = 0;
    BSTR* namespaces = nullptr;
    if (FAILED(provider->BindPrinter(printer, 1, nullptr, &flags, &count, &namespaces))) {
      provider->Release();
      provider = nullptr;
    }
    if (namespaces) {
      for (INT i = 0; i < count; ++i) SysFreeString(namespaces[i]);
      CoTaskMemFree(namespaces);
    }
  }
};

IXMLDOMDocument2* Parse(const std::u16string& text) {
  IXMLDOMDocument2* doc = nullptr;
  if (FAILED(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                              reinterpret_cast<void**>(&doc))) ||
      !doc)
    return nullptr;
  BSTR xml = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  VARIANT_BOOL ok = VARIANT_FALSE;
  const HRESULT hr = xml ? doc->loadXML(xml, &ok) : E_FAIL;
  SysFreeString(xml);
  if (hr != S_OK || !ok) {
    doc->Release();
    return nullptr;
  }
  return doc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Provider p;
  const std::u16string text = tovfuzz::Utf16(data, size);
  if (p.provider) {
    if (IXMLDOMDocument2* ticket = Parse(text)) {
      p.provider->ValidatePrintTicket(ticket);
      ULONG bytes = 0;
      DEVMODEW* devmode = nullptr;
      if (SUCCEEDED(p.provider->ConvertPrintTicketToDevMode(ticket, 0, nullptr, &bytes, &devmode)) && devmode)
        CoTaskMemFree(devmode);
      IXMLDOMDocument2* caps = nullptr;
      if (SUCCEEDED(p.provider->GetPrintCapabilities(ticket, &caps)) && caps) caps->Release();
      ticket->Release();
    }
  }
  // The same document as what the forwarded-to module gave back.
  cfg::PrintSchemaEditor editor(u"FuzzTicket", p.printer);
  if (IXMLDOMDocument2* caps = Parse(text)) {
    editor.capabilitiesEditor()->EditCapabilities(caps);
    caps->Release();
  }
  if (IXMLDOMDocument2* ticket = Parse(text)) {
    editor.ticketEditor()->EditTicket(ticket);
    ticket->Release();
  }
  return 0;
}
