// The managed-policy passes before a document: at the device context's
// creation and at the start of a document on a queue that is not a
// selection queue.
#include <vector>

#include "bidi/printer_handle_utils.h"
#include "foundation/printer_port.h"
#include "entry/entry_internal.h"
#include "hub/hub_entry.h"
#include "hub/hub_utilities.h"
#include "hub/module_state.h"
#include "hub/monitor_pipe_client.h"
#include "hub/printing_extension.h"
#include "hub/registry_values.h"
#include "hub/volatile_store.h"
#include "settings/preconfig/print_policy.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/strings.h"
#include "win32/unidrv_oemui.h"
#include "win32/system.h"
#include "win32/user.h"

namespace hub {
namespace {

using namespace entry;

constexpr UINT kVendorPortString = 1;

// A printer-data DWORD written through the port monitor when the spooler
// refuses this user.
bool WriteThroughMonitor(const std::u16string& printerName, const char16_t* name, DWORD value) {
  QPrint::PrinterDataValues values;
  if (!values.SetValue(name, REG_DWORD, sizeof value, &value)) return false;
  return WritePrinterDataThroughMonitor(printerName.c_str(), values);
}

}  // namespace

void ApplyPolicyAtCreateDC(HANDLE printer, const std::u16string& printerName) {
  ExtensionRef ext(printerName.c_str());
  if (!ext) return;
  ManagedPolicy* policy = ext->GetPolicy();
  if (!policy) return;
  PrintPolicyHelper helper(printer);
  bool changed = Services().ReadAdsPolicyMarker() && Services().HasAdsPolicyChanged(printer);
  policy->Load(printerName);
  bool refresh = policy->HasServerSettings() || !policy->HasQvaMarker(printerName);
  if (refresh) policy->Refresh();
  policy->LoadOriginMarkers(printer);
  if ((refresh || changed) && Services().ApplyPolicyDefaults(*policy, printer, printerName))
    helper.SetPolicyDword(u"PolicyPreProcessed", 1);
}

void ApplyPolicyAndFeatures(HANDLE printer, const std::u16string& printerName) {
  {
    PrintPolicyHelper helper(printer);
    helper.DeletePolicy(u"QuesUpdatePolicy");
  }
  WritePrinterDword(printer, u"QuesPolicyApplied", 0);
  const DWORD pid = Pid();
  if (GetVolatileValue(kQuesApplyPolicy) == pid) return;  // a nested call
  VolatileScope guard(kQuesApplyPolicy, pid);
  ExtensionRef ext(printerName.c_str());
  if (!ext) return;
  HANDLE opened = nullptr;
  if (OpenPrinterWithAccess(printerName.c_str(), &opened, PRINTER_ALL_ACCESS)) printer = opened;
  struct Closer {
    HANDLE h;
    ~Closer() {
      if (h) ClosePrinter(h);
    }
  } closer{opened};
  ManagedPolicy* policy = ext->GetPolicy();
  if (policy) policy->LoadOriginMarkers(printer);
  bool reconfigure = false;
  if (!Module().inSpooler) {
    if (ReadPrinterDword(printer, u"QuesAutoCreated", 0) == 1) {
      DWORD two = 2;
      const DWORD rc = SetPrinterDataW(printer, const_cast<LPWSTR>(u"QuesAutoCreated"), REG_DWORD,
                                       reinterpret_cast<LPBYTE>(&two), sizeof two);
      bool written = rc == ERROR_SUCCESS;
      if (rc == ERROR_ACCESS_DENIED) written = WriteThroughMonitor(printerName, u"QuesAutoCreated", 2);
      if (written && Services().FindAutoCreatedClientPort(printer)) reconfigure = true;
    }
  }
  bool marker = false, changed = false;
  if (Services().ReadAdsPolicyMarker()) {
    marker = true;
    changed = Services().HasAdsPolicyChanged(printer);
  }
  const bool managed = policy && policy->IsLoaded();
  const bool refresh = policy && (policy->HasServerSettings() || !policy->HasQvaMarker(printerName));
  if (refresh || reconfigure || changed) {
    const DWORD eac = ReadPrinterDword(printer, u"DMCEACValue", 4);
    if (eac == 2 || eac == 3) {
      Services().ApplyManagedPolicyToQueue(printerName, true);
    } else if (policy) {
      if (marker || changed) Services().StoreAdsPolicyMarker(printer);
      PrintPolicyHelper helper(printer);
      DWORD preProcessed = 0;
      helper.GetPolicyDword(u"PolicyPreProcessed", &preProcessed);
      if (Services().ApplyPolicyDefaults(*policy, printer, printerName) || preProcessed == 1) {
        WritePrinterDword(printer, u"QuesPolicyApplied", 1);
        helper.SetPolicyDword(u"QuesUpdatePolicy", 1);
        helper.DeletePolicy(u"PolicyPreProcessed");
        std::u16string vendorPort;
        if (!policy->GetPolicyString(printer, printerName, u"VendorPortName", vendorPort) || vendorPort.empty())
          vendorPort = ext->resourceLoader() ? ext->resourceLoader()->LoadString(kVendorPortString) : u"";
        std::u16string keyPath = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\" + printerName;
        HKEY key = nullptr;
        std::u16string port;
        if (printerName.find(u'\\') == std::u16string::npos &&
            RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
          QPrint::ReadRegistryString(key, u"Port", port);
          RegCloseKey(key);
        }
        if (!vendorPort.empty() && port == vendorPort) {
          VolatileScope open(kQuesUIOpen, pid);
          Services().BindQueueToDevice(printer, printerName, GetActiveWindow(), !Module().inSpooler);
        }
      }
    }
  } else if (!managed) {
    Services().ResolvePrintPathFromText(nullptr, QueuePortName(printer), printerName);
    DWORD color = ReadPrinterDword(printer, u"QuesBIDIIsColorDevice", 0);
    if (color == DWORD(-1) || color == 2) color = 0;
    WritePrinterDword(printer, u"QuesIsColorDevice", color);
  }
  if (ext->HasJobDeliverySettings(printerName.c_str(), printer, nullptr, nullptr))
    Services().ApplyAddressToQueue(QueueNameOf(printer), QueuePortName(printer), true);
}

}  // namespace hub
