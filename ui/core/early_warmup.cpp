// Early warm-up: a device can start warming up while the application is
// still producing the job. The queue's initialisation decides how this device
// can be told that a job is coming and keeps the answer in the bidi cache
// ("JXEarlyWarmUpCommand": 0 none, 1 a request through the device-I/O
// component, 2 the WSD prepare-to-print command); every document start acts
// on it.
#include <memory>
#include <string>

#include "bidi/bidi_cache.h"
#include "bidi/bidi_query_item.h"
#include "bidi/connection_factory.h"
#include "bidi/device_io.h"
#include "bidi/printer_handle_utils.h"
#include "bidi/udm_connection.h"
#include "foundation/com_init.h"
#include "foundation/core_ui_helper.h"
#include "foundation/user_printer_settings.h"
#include "platform/text.h"
#include "queue_data.h"
#include "ui/autoconfig/cbidi.h"
#include "ui/core/jx_print_ui.h"
#include "win32/com.h"
#include "win32/gdi.h"
#include "win32/spooler.h"

namespace {

// The object both probes and the prepare-to-print command are asked under.
constexpr const char* kWarmUpOid = "1.3.6.1.4.1.11.2.4.3.7.27.0";
// The component's own object that starts the warm-up.
constexpr const char16_t* kWarmUpRequestOid = u"1.1.1.99";
constexpr DWORD kRawPrintPort = 9100;
constexpr DWORD kClassContext = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

// USB, DOT4, "FILE:" and a file path have no network device to ask.
bool IsDirectPortWithoutNetwork(int kind) { return kind == 4 || kind == 5 || kind == 6 || kind == 8; }

struct PrinterNames {
  std::u16string printer;
  std::u16string port;
};

bool ReadPrinterNames(HANDLE printer, PrinterNames& names) {
  BYTE* info = nullptr;
  const bool ok = GetPrinterInfoAlloc(printer, 2, &info) && info;
  if (ok) {
    const auto* p2 = reinterpret_cast<const PRINTER_INFO_2W*>(info);
    names.printer = p2->pPrinterName ? p2->pPrinterName : u"";
    names.port = p2->pPortName ? p2->pPortName : u"";
  }
  delete[] info;
  return ok;
}

// The network device of the queue answers the warm-up object with the
// access level that allows the component's request (1 or 4).
bool NetworkDeviceAllowsWarmUp(const std::u16string& queueName) {
  std::unique_ptr<QPrint::BidiPrinterConnectionIntf> connection(
      QPrint::CreateNetworkBidiConnection(nullptr, queueName.c_str()));
  if (!connection || !connection->Reopen()) return false;
  BidiQueryItem item(kWarmUpOid, u"npCtlSnmpVersionAccess");
  const bool answered = connection->GetValues(&item, 1);
  connection->Close();
  return answered && item.value.type == kBidiInteger && (item.value.integer == 1 || item.value.integer == 4);
}

// One item asked of the queue's device over a WSD connection: the connection
// turns the two names below into the support query and the command.
bool AskWsdDevice(const PrinterNames& names, const char16_t* attribute) {
  std::unique_ptr<QPrint::WSDConnection> connection(
      QPrint::CreateWSDConnection(names.port.c_str(), names.printer.c_str()));
  if (!connection || !connection->Open(nullptr, nullptr, 0, 0)) return false;
  BidiQueryItem item(kWarmUpOid, attribute);
  const bool answered = connection->GetValues(&item, 1);
  connection->Close();
  return answered;
}

// Reset, object id, the 4-byte value 1, sent; stops at the first failure.
HRESULT SendWarmUpObject(IDeviceIoSnmpSession* channel, IDeviceIoVariableList* request) {
  HRESULT hr = request->Clear();
  if (SUCCEEDED(hr)) hr = request->SetOid(0, kWarmUpRequestOid);
  if (SUCCEEDED(hr)) {
    const DWORD one = 1;
    hr = request->SetValue(0, kDeviceIoInteger, reinterpret_cast<const BYTE*>(&one), sizeof one);
  }
  if (SUCCEEDED(hr)) hr = channel->Set(request);
  return hr;
}

}  // namespace

void CJXPrintUI::DetectEarlyWarmUpSupport(IJXCoreUIHelper* helper, CBIDI* bidi) {
  if (!helper) return;
  HANDLE printer = helper->GetPrinterHandle();
  if (!printer) return;
  DWORD method = 0;
  if (IsQuessaPrinter(printer)) {
    PrinterNames names;
    if (!IsDirectPortWithoutNetwork(GetDirectPortKind(printer)) && ReadPrinterNames(printer, names)) {
      if (NetworkDeviceAllowsWarmUp(names.printer)) {
        const bool supported = bidi ? bidi->IsWarmUpSupportedByComponent(printer) : false;
        if (supported) method = 1;
      }
      if (method == 0 && AskWsdDevice(names, u"IsWSPreparedToPrintSupported")) method = 2;
    }
  } else {
    std::u16string option;
    if (queue_data::CurrentOption(helper, u"JXEarlyWarmUpCommand", &option) &&
        platform::EqualsNoCase(std::u16string_view(option), u"Enable"))
      method = 1;
  }
  BidiCache cache(printer);
  cache.SetValue(u"JXEarlyWarmUpCommand", reinterpret_cast<const BYTE*>(&method), sizeof method, REG_DWORD);
  cache.CopyUserValuesToPrinter();
}

HRESULT SendEarlyWarmUp(HANDLE printer, const void* startDocInput, int portKind) {
  if (!printer || portKind == 6 || portKind == 8) return E_FAIL;
  // A job printed into a file has no device to wake.
  const DOCINFOW* info = startDocInput ? *static_cast<const DOCINFOW* const*>(startDocInput) : nullptr;
  if (info && info->lpszOutput && std::u16string_view(info->lpszOutput).find(u":\\") != std::u16string_view::npos)
    return E_FAIL;

  ScopedThreadCom com;
  if (!com.usable()) return com.result();

  IDeviceIoWarmUpGate* gate = nullptr;
  const HRESULT created = CoCreateInstance(CLSID_DeviceIoSnmpSession, nullptr, kClassContext, IID_IDeviceIoWarmUpGate,
                                           reinterpret_cast<void**>(&gate));
  if (SUCCEEDED(created) && gate) {
    const HRESULT ready = gate->Ready();
    gate->Release();
    // The component refused: nothing is sent, and the refusal is the answer
    // (the caller is never told of a request that did not go out).
    if (FAILED(ready)) return ready;
  }

  IDeviceIoSnmpSession* channel = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_DeviceIoSnmpSession, nullptr, kClassContext, IID_IDeviceIoSnmpSession,
                                reinterpret_cast<void**>(&channel));
  if (FAILED(hr) || !channel) return FAILED(hr) ? hr : E_FAIL;
  std::unique_ptr<char16_t[]> queueName(GetPrinterNameFromHandle(printer));
  const std::u16string queue = queueName ? queueName.get() : u"";
  if (IsIppQueue(queue.c_str())) {
    const std::u16string address = GetQueueSnmpAddress(queue.c_str());
    hr = channel->Open(nullptr, 0, address.c_str(), kRawPrintPort);
  } else {
    hr = channel->Renew(queue.c_str());
  }
  if (SUCCEEDED(hr)) {
    IDeviceIoVariableList* request = nullptr;
    hr = CoCreateInstance(CLSID_DeviceIoVariableList, nullptr, kClassContext, IID_IDeviceIoVariableList,
                          reinterpret_cast<void**>(&request));
    if (SUCCEEDED(hr) && request) {
      hr = SendWarmUpObject(channel, request);
      request->Release();
    } else if (SUCCEEDED(hr)) {
      hr = E_FAIL;
    }
    channel->Close();
  }
  channel->Release();
  return hr;
}

bool SendWsdPrepareToPrint(HANDLE printer) {
  PrinterNames names;
  return printer && ReadPrinterNames(printer, names) && AskWsdDevice(names, u"SendWSPreparedToPrint");
}
