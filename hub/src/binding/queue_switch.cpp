// The port of a destination and the switch of a queue to it (see
// queue_binding.h).
#include <cstddef>
#include <cstring>
#include <vector>

#include "bidi/bidi_cache.h"
#include "foundation/printer_port.h"
#include "hub/device_verification.h"
#include "hub/features_applicator.h"
#include "hub/hub_managed_policy.h"
#include "hub/hub_utilities.h"
#include "platform/text.h"
#include "hub/monitor_pipe_client.h"
#include "hub/port_client.h"
#include "hub/printer_settings.h"
#include "hub/printing_extension.h"
#include "hub/queue_binding.h"
#include "hub/registry_cache.h"
#include "hub/volatile_store.h"
#include "hub/job_settings.h"
#include "foundation/kaly_print_driver.h"
#include "settings/tickets/jct_fetch.h"
#include "win32/registry.h"
#include "win32/windows.h"
#include "win32/spooler.h"
#include "win32/strings.h"
#include "win32/system.h"

namespace hub::binding {

namespace {

constexpr DWORD kAbsent = DWORD(-1);
constexpr DWORD kDefaultFreeMUPCount = 8;
constexpr DWORD kAttributeFileAssociated = 0x400;

bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool ReadString(HANDLE printer, const std::u16string& name, std::u16string& text) {
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(name.c_str()), &type, nullptr, 0, &needed) != ERROR_MORE_DATA ||
      type != REG_SZ)
    return false;
  std::vector<char16_t> buffer(needed / 2 + 1, 0);
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(name.c_str()), &type, reinterpret_cast<LPBYTE>(buffer.data()),
                      needed, &needed) != ERROR_SUCCESS)
    return false;
  text = buffer.data();
  return true;
}

std::u16string Wide(const std::string& narrow) {
  std::u16string out;
  MultiByteToWideString(narrow, out, CP_ACP);
  return out;
}

bool ProtectedUpdateNow() { return GetVolatileValue(kQuesUpdateNowProtectedMode) != 0; }

void ClearUpdateNow(HANDLE printer) {
  if (!ProtectedUpdateNow()) DeletePrinterDataW(printer, const_cast<LPWSTR>(u"QuesUpdateNow"));
}

constexpr DWORD kDeviceDuplexOn = 2;

// The device's default duplex mode as its bidi answers have it (0 when none).
DWORD DeviceDuplexMode(HANDLE printer) {
  BidiCache cache(printer);
  BYTE* data = nullptr;
  DWORD size = 0, type = 0, mode = 0;
  if (cache.GetValue(0, u"DEFAULT-DUPLEX-MODE", &data, &size, &type) && data && size >= sizeof mode)
    std::memcpy(&mode, data, sizeof mode);
  delete[] data;
  return mode;
}

// Fresh devmodes for the new device: the user's and the queue's, each
// through the driver's prompt, stored when it says OK.
void RefreshDevmodes(HANDLE printer, const std::u16string& queue) {
  std::vector<BYTE> global, user;
  const bool keep = ReadPrinterDword(printer, u"StaticMode", 0) != 0 && ReadPrinterDword(printer, u"UpdateNowPreviousState", 0) != 0;
  if (keep) {
    std::vector<BYTE> level8 = ReadPrinterLevel(printer, 8), level9 = ReadPrinterLevel(printer, 9);
    auto copyOut = [](const std::vector<BYTE>& level, std::vector<BYTE>& out) {
      if (level.empty()) return;
      const auto* info = reinterpret_cast<const PRINTER_INFO_8W*>(level.data());
      if (!info->pDevMode) return;
      const DEVMODEW* dm = info->pDevMode;
      const BYTE* at = reinterpret_cast<const BYTE*>(dm);
      out.assign(at, at + dm->dmSize + dm->dmDriverExtra);
    };
    copyOut(level8, global);
    copyOut(level9, user);
  }
  auto fresh = [&](std::vector<BYTE>& out) {
    LONG size = DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(queue.c_str()), nullptr, nullptr, 0);
    if (size <= 0) return;
    out.assign(size_t(size), 0);
    if (DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(queue.c_str()),
                            reinterpret_cast<DEVMODEW*>(out.data()), nullptr, DM_OUT_BUFFER) != IDOK)
      out.clear();
  };
  if (global.empty()) fresh(global);
  if (user.empty()) fresh(user);
  if (global.empty() || user.empty()) return;
  auto prompt = [&](std::vector<BYTE>& dm) {
    std::vector<BYTE> out(dm.size() + 4096, 0);
    const LONG answer = DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(queue.c_str()),
                                            reinterpret_cast<DEVMODEW*>(out.data()),
                                            reinterpret_cast<DEVMODEW*>(dm.data()),
                                            DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
    if (answer != IDOK) return false;
    const auto* result = reinterpret_cast<const DEVMODEW*>(out.data());
    out.resize(std::min<size_t>(out.size(), size_t(result->dmSize) + result->dmDriverExtra));
    dm.swap(out);
    return true;
  };
  if (prompt(user) && !ReadPrinterLevel(printer, 9).empty()) {
    PRINTER_INFO_9W info{reinterpret_cast<DEVMODEW*>(user.data())};
    SetPrinterW(printer, 9, reinterpret_cast<LPBYTE>(&info), 0);
  }
  if (prompt(global)) {
    // A selection queue prints two-sided by default only where the device
    // said so; the driver's prompt knows nothing of the new device.
    if (ReadPrinterDword(printer, u"StaticMode", 0) == 0 && global.size() >= offsetof(DEVMODEW, dmDuplex) + sizeof(short)) {
      auto* dm = reinterpret_cast<DEVMODEW*>(global.data());
      dm->dmDuplex = DeviceDuplexMode(printer) == kDeviceDuplexOn ? DMDUP_VERTICAL : DMDUP_SIMPLEX;
      dm->dmFields |= DM_DUPLEX;
    }
    PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(global.data())};
    SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&info), 0);
    SetVolatileValue(kProxyGetDevMode, 1);
  }
}

}  // namespace

bool RefreshQueueJctData(const std::u16string& queue, QPrint::PrintPath* path) {
  if (queue.empty()) return false;
  HANDLE printer = nullptr;
  if (!OpenPrinterWithAccess(queue.c_str(), &printer, PRINTER_ACCESS_USE)) return false;
  // The initialise event fetches on its own; a switch during it does not.
  if (ReadPrinterDword(printer, u"QuesPrnEventInitPostInstall", kAbsent) != kAbsent) {
    ClosePrinter(printer);
    return false;
  }
  std::u16string address;
  if (path)
    address = path->GetStringAttribute(path->GetNumericAttribute(u"BIDIDeviceAddressOverride") == 1
                                           ? u"BidiPort"
                                           : u"DeviceConfigAddress");
  const std::u16string port = QueuePortName(printer);
  if (address.empty()) {
    if (IsInternetPrinterConnection(queue)) {
      address = GetConnectionDeviceAddress(queue);
    } else if (IsClusterNode() || IsClusterPrinter(printer)) {
      char16_t host[520] = {};
      if (!port.empty() && GetPortHostAddress(port.c_str(), host, nullptr, printer)) address = host;
    }
  }
  bool always = false;
  if (port.find(u"WSD") != std::u16string::npos) {
    std::u16string resolved;
    if (ResolveWsdPortAddress(port.c_str(), resolved, printer)) address = resolved;
    always = true;
  }
  bool deliveryOff = true;
  {
    hub::ExtensionRef ext(queue.c_str());
    hub::ManagedPolicy* policy = ext ? ext->GetPolicy() : nullptr;
    auto* managed = dynamic_cast<QPrint::HubManagedPolicy*>(policy);
    deliveryOff = !QPrint::JobDeliverySettings(printer, path, managed ? &managed->policy() : nullptr).JobDelivery();
  }
  ClosePrinter(printer);
  if (always || !address.empty() || deliveryOff) return RetrieveJctDataForAddress(queue.c_str(), true, address.c_str());
  return RefreshJctData(queue.c_str(), true);
}

DWORD ResolveDestinationPort(QuessaPrintingExtension& extension, const SwitchTarget& target, std::u16string& port) {
  port.clear();
  QPrint::PrintPath* path = target.path;
  if (path && path->GetNumericAttribute(u"StaticModeUpdate") == 1) {
    port = path->GetStringAttribute(u"Address");
    extension.SetCurrentAddress(path->GetStringAttribute(u"DisplayString"));
    return 0;
  }
  if (!path) return ERROR_INVALID_PARAMETER;
  DWORD status = 0;
  bool created = false;
  QPrint::ResourceLoader fallback;
  const QPrint::ResourceLoader& loader = extension.resourceLoader() ? *extension.resourceLoader() : fallback;
  const std::u16string& name = target.printerName;
  int delivery = 0;
  if (extension.HasJobDeliverySettings(name.c_str(), nullptr, path, &delivery)) {
    QPrint::PortClient client(loader, loader.LoadString(1), path);
    if (client.CreateCalvanePort()) {
      port = client.resultPortName();
      created = client.newPortCreated();
    } else {
      status = client.lastError();
    }
  } else {
    const GUID& kind = path->discovery;
    auto make = [&](const std::u16string& address, bool (QPrint::PortClient::*create)(const std::u16string&)) {
      QPrint::PortClient client(loader, address, path);
      if ((client.*create)(name)) {
        port = client.resultPortName();
        created = client.newPortCreated();
      } else {
        status = client.lastError() ? client.lastError() : DWORD(ERROR_UNKNOWN_PORT);
      }
    };
    if (SameGuid(kind, kTcpIpServiceId)) {
      const std::u16string ip = path->GetStringAttribute(u"IPAddress");
      if (!ip.empty())
        make(ip, &QPrint::PortClient::CreateIpPort);
      else
        make(path->GetStringAttribute(u"HostnameAddress"), &QPrint::PortClient::CreateHostPort);
    } else if (SameGuid(kind, kIpxSpxServiceId)) {
      const std::u16string ipx = path->GetStringAttribute(u"IPXSPXAddress");
      if (!ipx.empty()) make(ipx, &QPrint::PortClient::CreateIpxPort);
    } else if (SameGuid(kind, kShareServiceId) || SameGuid(kind, kNetworkOsServiceId)) {
      const std::u16string novell = path->GetStringAttribute(u"NovellAddress");
      if (!novell.empty())
        make(novell, &QPrint::PortClient::CreateNetOSPort);
      else
        make(path->GetStringAttribute(u"UNCPath"), &QPrint::PortClient::CreateUncPort);
    } else if (SameGuid(kind, kLocalPortServiceId)) {
      const DWORD local = path->GetNumericAttribute(u"LocalPortType");
      if (local == 1 || local == 2)
        port = path->GetStringAttribute(u"LocalPort");
      else if (local == 3 || local == 5)
        port = path->GetStringAttribute(u"DynamicPort");
      else
        status = ERROR_UNKNOWN_PORT;
    } else {
      status = ERROR_UNKNOWN_PORT;
    }
  }
  if (created) path->SetNumericAttribute(u"NewPortCreated", 1, true);
  extension.SetCurrentAddress(path->GetStringAttribute(u"DisplayString"));
  return status;
}

bool SetPrinterStringWithFallback(HANDLE printer, const std::u16string& queue, const std::u16string& name,
                                  const std::u16string& text) {
  if (queue.empty() || name.empty() || text.empty()) return false;
  const DWORD status =
      SetPrinterDataW(printer, const_cast<LPWSTR>(name.c_str()), REG_SZ,
                      reinterpret_cast<LPBYTE>(const_cast<char16_t*>(text.c_str())), DWORD((text.size() + 1) * 2));
  if (status != ERROR_ACCESS_DENIED) return false;
  std::vector<BYTE> level5 = ReadPrinterLevel(printer, 5);
  if (level5.empty()) return false;
  const auto* info = reinterpret_cast<const PRINTER_INFO_5W*>(level5.data());
  PrinterPort kind(PrinterPort::FromPortName{}, info->pPortName ? info->pPortName : u"");
  if (!kind.ClassifyPort(false) || kind.kind() != PORT_KIND_TERMINAL_SERVER) return false;
  QPrint::PrinterDataValues values;
  values.SetValue(name.c_str(), REG_SZ, DWORD((text.size() + 1) * 2), text.c_str());
  return WritePrinterDataThroughMonitor(queue.c_str(), values);
}

void CountPortChange() {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kJXPrintSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return;
  auto read = [&](const char16_t* name, DWORD fallback) {
    DWORD type = 0, value = 0, size = sizeof value;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
      return fallback;
    return value;
  };
  const DWORD changed = read(u"ChangedPorts", kDefaultFreeMUPCount);
  const DWORD limit = read(u"FreeMUPCount", kDefaultFreeMUPCount);
  const DWORD next = changed + 1;
  auto write = [&](DWORD v) {
    return RegSetValueExW(key, u"ChangedPorts", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v) ==
           ERROR_SUCCESS;
  };
  if (next < limit || changed == 0xFFFFFFFFu) {
    write(next);
  } else if (write(0)) {
    SetVolatileValue(kFreeMUPs, GetTickCount());
  }
  RegCloseKey(key);
}

bool FreeMUPsIfDue() {
  if (!GetVolatileValue(kFreeMUPs)) return false;
  SetVolatileValue(kFreeMUPs, 0);
  TakeVolatileValue(kFreeMUPs);
  MonitorPipeClient monitor;
  if (!monitor.OpenXcvMonitor(monitor.monitorName().c_str())) return false;
  DWORD needed = 0;
  const bool sent = monitor.XcvData(u"FreeMUPs", nullptr, 0, nullptr, 0, &needed);
  const bool ok = sent && monitor.lastStatus() == ERROR_SUCCESS;
  monitor.Close();
  return ok;
}

bool AccessUpdateNowFlag(int mode, HANDLE printer, DWORD* value, bool* protectedMode) {
  const bool isProtected = ProtectedUpdateNow();
  if (protectedMode) *protectedMode = isProtected;
  switch (mode) {
    case 0:
      if (isProtected && value && *value == 0) return true;
      return value && WritePrinterDword(printer, u"QuesUpdateNow", *value);
    case 1: {
      const DWORD v = ReadPrinterDword(printer, u"QuesUpdateNow", kAbsent);
      if (v == kAbsent) return false;
      if (value) *value = v;
      return true;
    }
    case 2:
      if (isProtected) return true;
      return DeletePrinterDataW(printer, const_cast<LPWSTR>(u"QuesUpdateNow")) == ERROR_SUCCESS;
    default: return false;
  }
}

bool SwitchQueueToDestination(QuessaPrintingExtension& extension, const SwitchTarget& target,
                              const std::u16string& port) {
  if (target.printerName.empty() || port.empty()) return false;
  QPrint::PrintPath* path = target.path;
  const std::u16string& queue = target.printerName;
  std::u16string deviceKey = path ? path->GetStringAttribute(u"Address") : port;
  bool done = false, counterDue = false, configChanged = false;
  DWORD error = 0;

  HANDLE printer = nullptr;
  bool useOnly = false;
  if (!OpenPrinterWithAccess(queue.c_str(), &printer, PRINTER_ALL_ACCESS)) {
    if (OpenPrinterWithAccess(queue.c_str(), &printer, PRINTER_ACCESS_USE))
      useOnly = true;
    else
      error = GetLastError();
  }
  std::u16string model;
  bool dynamic = false;
  if (printer) {
    std::vector<BYTE> level5 = ReadPrinterLevel(printer, 5);
    if (level5.empty()) {
      error = GetLastError();
    } else {
      auto* info = reinterpret_cast<PRINTER_INFO_5W*>(level5.data());
      const std::u16string oldPort = info->pPortName ? info->pPortName : u"";
      if (path) {
        std::string narrow = path->device.modelName;
        const size_t at = narrow.find("Morvane-TessalyJX");
        // The name before and after the maker's word, put together anew (a
        // replace in place is what the compiler's bounds checks misread).
        if (at != std::string::npos) narrow = std::string(narrow, 0, at).append("JX").append(narrow, at + 17);
        model = Wide(narrow);
      }
      bool modelChanged = false;
      if (!model.empty()) {
        deviceKey += model;
        std::u16string remembered;
        modelChanged = ReadString(printer, port, remembered) && remembered != model;
      }
      if (path && !path->GetStringAttribute(u"ExternalBidiConfigData").empty())
        ImportExternalBidiConfig(path, deviceKey);
      const bool force = path && path->GetNumericAttribute(u"ForceDocPropCall") == 1;
      const bool portChanged = !platform::EqualsNoCase(port, oldPort);
      configChanged = path && path->GetNumericAttribute(u"ConfigChanged") == 1;
      const bool changePortOnly = path && path->GetNumericAttribute(u"ChangePortOnly") == 1;
      if (oldPort.empty() || portChanged || modelChanged || force || extension.newInstall() || configChanged ||
          (useOnly && (info->Attributes & kAttributeFileAssociated))) {
        dynamic = ReadPrinterDword(printer, u"QuesDynamicUI", 0) == 1;
        if (!oldPort.empty()) DeletePrinterDataW(printer, const_cast<LPWSTR>(oldPort.c_str()));
        const DWORD autoCreated = ReadPrinterDword(printer, u"QuesAutoCreated", 0);
        const std::u16string newPort = autoCreated ? oldPort : port;
        info->pPortName = const_cast<LPWSTR>(newPort.c_str());
        const BOOL set = SetPrinterW(printer, 5, level5.data(), 0);
        if (!set && path && path->GetNumericAttribute(u"StaticModeUpdate") != 1) {
          error = GetLastError();
        } else {
          done = true;
          counterDue = true;
          if (!model.empty()) SetPrinterStringWithFallback(printer, queue, newPort, model);
          if (!changePortOnly && dynamic && extension.inInstall() == 0) {
            try {
              DWORD one = 1;
              if (!AccessUpdateNowFlag(0, printer, &one, nullptr)) error = useOnly ? ERROR_ACCESS_DENIED : DWORD(E_FAIL);
              if (extension.newInstall()) DeletePrinterDataW(printer, const_cast<LPWSTR>(u"QuesNewInstall"));
              const bool restored = QPrint::RestorePrinterBidiCache(printer, queue, deviceKey, nullptr);
              WritePrinterDword(printer, u"BidiCache", 1);
              WritePrinterDword(printer, u"BidiReadCache", restored && !extension.newInstall() && !configChanged ? 1 : 0);
              WritePrinterDword(printer, u"FirstTimeCallForPrinterProperties", 1);
              PrinterProperties(nullptr, printer);
              WritePrinterDword(printer, u"FirstTimeCallForPrinterProperties", 0);
              RefreshDevmodes(printer, queue);
              if (!restored || configChanged) QPrint::SavePrinterBidiCache(printer, deviceKey);
              RefreshQueueJctData(queue, path);
              ClearUpdateNow(printer);
            } catch (...) {
            }
          }
        }
      } else {
        done = true;
        if (!model.empty()) SetPrinterStringWithFallback(printer, queue, port, model);
      }
      if (done && path && path->GetNumericAttribute(u"NewPortCreated") == 1) {
        std::vector<BYTE> again = ReadPrinterLevel(printer, 5);
        if (!again.empty()) {
          auto* now = reinterpret_cast<PRINTER_INFO_5W*>(again.data());
          if (now->Attributes & kAttributeFileAssociated) {
            now->Attributes &= ~kAttributeFileAssociated;
            SetPrinterW(printer, 5, again.data(), 0);
          }
        }
      }
    }
    ClosePrinter(printer);
  }

  if (!done && error == ERROR_ACCESS_DENIED) {
    // The spooler refuses this user: the package's monitor switches the
    // queue (it checks the caller, the queue's driver and the port).
    MonitorPipeClient monitor;
    done = monitor.SendCommand(monitor_message::kCommandSwitchPort, queue.c_str(), port.c_str());
    if (done && !(path && path->GetNumericAttribute(u"ChangePortOnly") == 1)) {
      try {
        HANDLE use = nullptr;
        OpenPrinterWithAccess(queue.c_str(), &use, PRINTER_ACCESS_USE);
        {
          PrinterSettings settings(use);
          hub::ManagedPolicy* policy = extension.GetPolicy();
          auto* managed = dynamic_cast<QPrint::HubManagedPolicy*>(policy);
          QPrint::PrinterFeaturesApplicator applicator(managed ? &managed->policy() : nullptr, settings, path);
          const bool restored =
              QPrint::RestorePrinterBidiCache(nullptr, queue, deviceKey, &settings.GetDeferredValues()) &&
              !configChanged;
          settings.SetDword(u"BidiCache", 1);
          settings.SetDword(u"BidiReadCache", restored ? 1 : 0);
          if (!model.empty()) settings.SetString(port.c_str(), model.c_str());
          if (extension.newInstall()) settings.SetDword(u"QuesNewInstall", 0);
          applicator.ApplyDeviceAttributes(queue);
          applicator.ApplyPolicyDefaults(queue);
          if (path && path->GetNumericAttribute(u"SetBIDIHelperValuesXcv") == 1) {
            for (const char16_t* n : {u"BIDIPortType", u"BIDIPortNumber", u"BIDIDeviceAddressOverride"}) {
              const DWORD v = path->GetNumericAttribute(n);
              if (v != kAbsent) settings.SetDword(n, v);
            }
            for (const char16_t* n : {u"BIDIDeviceAddress", u"BIDICurrentPort"}) {
              const std::u16string v = path->GetStringAttribute(n);
              if (!v.empty()) settings.SetString(n, v.c_str());
            }
          }
          settings.FlushThroughMonitor();
          RefreshQueueJctData(queue, path);
          if (dynamic || ReadPrinterDword(use, u"QuesDynamicUI", 0) == 1) {
            if (extension.inInstall() == 0) {
              MonitorPipeClient refresh;
              refresh.SendCommand(monitor_message::kCommandRefreshQueue, queue.c_str(), nullptr);
              if (!restored && use) QPrint::SavePrinterBidiCache(use, deviceKey);
            }
          }
        }
        if (use) ClosePrinter(use);
      } catch (...) {
      }
    }
    if (done) counterDue = true;
  }
  if (counterDue) CountPortChange();
  return done;
}

// A port of this machine's spooler by that name (letter case aside).
bool IsExistingPortName(const std::u16string& name) {
  if (name.empty()) return false;
  DWORD needed = 0, count = 0;
  EnumPortsW(nullptr, 1, nullptr, 0, &needed, &count);
  if (!needed) return false;
  std::vector<BYTE> buffer(needed);
  if (!EnumPortsW(nullptr, 1, buffer.data(), needed, &needed, &count)) return false;
  const auto* ports = reinterpret_cast<const PORT_INFO_1W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i)
    if (ports[i].pName && platform::EqualsNoCase(ports[i].pName, name)) return true;
  return false;
}

bool ApplyAddressToQueue(const std::u16string& printerName, const std::u16string& address, bool changePortOnly) {
  std::unique_ptr<QPrint::PrintPath> path =
      QPrint::ResolvePrintPathFromText(nullptr, address, printerName);
  if (!path) return false;
  hub::ExtensionRef ext(printerName.c_str());
  if (!ext) return false;
  ext->EnsureDestinationContext(printerName.c_str(), nullptr);
  path->SetStringAttribute(u"Nickname", printerName, true);
  path->SetStringAttribute(u"DisplayString", printerName, true);
  if (changePortOnly) {
    path->SetNumericAttribute(u"ChangePortOnly", 1, true);
  } else {
    QPrint::IdentifyDestinationDevice(path.get(), printerName.c_str());
  }
  if (hub::DestinationContext* context = ext->destinationContext())
    context->printPath = std::make_unique<QPrint::PrintPath>(*path);
  if (!changePortOnly) ReconfigureQueue(nullptr, printerName, path.get());
  std::u16string port;
  DWORD status = 0;
  if (IsExistingPortName(address))
    port = address;
  else
    status = ResolveDestinationPort(*ext.get(), SwitchTarget{printerName, path.get()}, port);
  if (port.empty() || status != 0) return false;
  return SwitchQueueToDestination(*ext.get(), SwitchTarget{printerName, path.get()}, port);
}

}  // namespace hub::binding
