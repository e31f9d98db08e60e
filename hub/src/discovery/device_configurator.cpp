// Device configurators (see device_configurator.h).
#include "hub/registry_values.h"
#include "hub/device_configurator.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "bidi/connection_factory.h"
#include "bidi/corvex_bidi_connection.h"
#include "hub/destination_verify.h"
#include "hub/feature_accessor.h"
#include "hub/local_port_discovery.h"
#include "hub/printing_extension.h"
#include "hub/tcpip_discovery.h"
#include "hub/unc_path_discovery.h"
#include "hub/unc_bidi_helper.h"
#include "hub/seams.h"
#include "hub/volatile_store.h"
#include "settings/models/device_render_type.h"
#include "win32/com.h"
#include "win32/registry.h"
#include "win32/strings.h"
#include "foundation/kaly_print_driver.h"
#include "win32/winsock.h"
#include "discovery_text.h"

namespace QPrint {

namespace {

using discovery_text::Widen;
using discovery_text::Narrow;
using discovery_text::Upper;
using discovery_text::Lower;

bool HoldsAny(const std::string& text, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (text.find(w) != std::string::npos) return true;
  return false;
}

bool HoldsAny(const std::u16string& text, std::initializer_list<const char16_t*> words) {
  for (const char16_t* w : words)
    if (text.find(w) != std::u16string::npos) return true;
  return false;
}

std::string MachineString(const char16_t* name, const char* fallback) {
  HKEY key = nullptr;
  std::string result = fallback;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kJXPrintSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return result;
  char16_t buffer[256] = {};
  DWORD type = 0, size = sizeof(buffer) - sizeof(char16_t);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) == ERROR_SUCCESS &&
      type == REG_SZ) {
    std::u16string text(buffer, size / sizeof(char16_t));
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    result = Narrow(text);
  }
  RegCloseKey(key);
  return result;
}

// A DWORD of HKCU <key>, named by `name`; false when absent.
bool UserDword(const std::u16string& key, const std::u16string& name, DWORD& value) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  const bool ok = ReadRegistryDword(k, name, value);
  RegCloseKey(k);
  return ok;
}

void SetConfiguredDevice(PrintPath* path, const Device& record) {
  path->device = record;
  path->hasDevice = true;
  path->deviceConfigured = true;
}

// Close and delete, as every user of a connection does at the end.

}  // namespace

std::string PartnerModelMarker() { return MachineString(kPartnerModelMarkerValue, kDefaultPartnerModelMarker); }
std::string RamDiskExceptionModel() {
  return MachineString(kRamDiskExceptionModelValue, kDefaultRamDiskExceptionModel);
}

bool AnswerText(const BidiQueryItem& item, std::string& text) {
  if (item.value.status != kBidiAnswered) return false;
  if (item.value.type != kBidiString && item.value.type != kBidiBinary) return false;
  // The connection has already turned octets into text.
  text = item.value.text;
  return true;
}

bool AnswerInteger(const BidiQueryItem& item, int32_t& value) {
  if (item.value.status != kBidiAnswered || item.value.type != kBidiInteger) return false;
  value = item.value.integer;
  return true;
}

bool DeviceIdHasInkjetCommandSet(const std::string& deviceId) {
  const size_t at = deviceId.find("CMD:");
  if (at == std::string::npos) return false;
  const size_t end = deviceId.find(';', at);
  const std::string section = deviceId.substr(at, end == std::string::npos ? std::string::npos : end - at);
  return HoldsAny(section, {"DW-PCL", "DYN", "TOVELIN"});
}

// ---- the base ----

DWORD DeviceConfigurator::Probe(void*) { return 0; }

std::u16string DeviceConfigurator::DestinationPrinterName() const {
  return m_destination ? m_destination->printerName() : std::u16string();
}

void DeviceConfigurator::ClearConfiguredDevice(PrintPath* path) {
  if (!path) return;
  path->device = Device();
  path->hasDevice = true;
  path->deviceConfigured = false;
}

DWORD DeviceConfigurator::Configure(PrintPath* path) {
  ClearConfiguredDevice(path);
  return kConfigureNothingToDo;
}

void DeviceConfigurator::GetPdlClass(const std::string& model, PrintPath* path) {
  if (model.empty() || !path) return;
  std::string name = model;
  if (path->hasDevice && !path->device.modelName.empty()) {
    if (!path->device.pdls().empty()) return;
    name = path->device.modelName;
  }
  Device record;
  record.modelName = name;
  SetPrintPathPrinterInfoA(path, name.c_str(), path->GetStringAttribute(u"Address").c_str());
  const std::string lower = Lower(name);
  PdlInfo* pdl = nullptr;
  if (HoldsAny(lower, {"pcl6", "pcl 6"}))
    pdl = new PdlInfo(kPdlFamilyPcl6, "PCL6", "version 3.0");
  else if (HoldsAny(lower, {"inkjet", "tovelin", "corrano", "pcl3", "pcl 3"}))
    pdl = new PdlInfo(kPdlFamilyPcl3, "PCL3", "version 1.0");
  else if (HoldsAny(lower, {"postscript", "ps"}))
    pdl = new PdlInfo(kPdlFamilyPostScript, "PostScript", "version 3.0");
  else if (HoldsAny(lower, {"ravelin", "pcl5", "pcl 5"}))
    pdl = new PdlInfo(kPdlFamilyPcl5, "PCL5", "version 5.0");
  if (!pdl) return;
  record.AddPdl(pdl);
  SetConfiguredDevice(path, record);
}

bool DeviceConfigurator::GetConfigChanges(BidiPrinterConnectionIntf* connection, DWORD& count) {
  if (!connection) return false;
  BidiQueryItem item(deviceoid::kConfigChanges, u"prtGeneralConfigChanges");
  connection->GetValues(&item, 1);
  int32_t value = 0;
  if (!AnswerInteger(item, value)) return false;
  count = DWORD(value);
  return true;
}

DWORD DeviceConfigurator::GetConfigChangeId(BidiPrinterConnectionIntf* connection, PrintPath* path, DWORD* count) {
  if (!connection || !path) return 1;
  const DWORD stored = path->GetNumericAttribute(u"ChangeId");
  DWORD current = 0;
  const bool read = GetConfigChanges(connection, current);
  if (count && read) *count = current;
  if (stored == DWORD(-1)) {
    if (read) path->SetNumericAttribute(u"ChangeId", current, true);
    return 1;
  }
  if (read && stored == current) {
    path->SetNumericAttribute(u"NoBidiQuery", current, true);
    return 0;
  }
  if (read) path->SetNumericAttribute(u"ChangeId", current, true);
  return 1;
}

bool DeviceConfigurator::GetPrinterDeviceId(BidiPrinterConnectionIntf* connection, std::string& deviceId) {
  if (!connection) return false;
  BidiQueryItem item(deviceoid::kEnterpriseDeviceId, u"PRINTER-DEVICE-ID");
  connection->GetValues(&item, 1);
  return AnswerText(item, deviceId);
}

bool DeviceConfigurator::ParseDeviceId(const std::string& deviceId, std::string& model, std::string& commandSet,
                                       std::string& description) {
  bool found = false;
  size_t at = 0;
  for (;;) {
    const size_t end = deviceId.find(';', at);
    if (end == std::string::npos) break;  // a field without its ";" is not read
    const std::string field = deviceId.substr(at, end - at);
    at = end + 1;
    const size_t colon = field.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = Upper(field.substr(0, colon));
    const std::string value = field.substr(colon + 1);
    if (key == "MFG" || key == "MANUFACTURER") {
      model = value + " " + model;
    } else if (key == "MDL" || key == "MODEL") {
      model += value;
      found = true;
    } else if (key == "CMD" || key == "COMMAND SET") {
      commandSet = value;
    } else if (key == "DES" || key == "DESCRIPTION") {
      description = value;
    }
  }
  return found;
}

bool DeviceConfigurator::GetModelName(BidiPrinterConnectionIntf* connection, std::string& model) {
  if (!connection) return false;
  bool ok = false;
  BidiQueryItem item(deviceoid::kModel, u"MODEL_NAME");
  connection->GetValues(&item, 1);
  std::string text;
  if (AnswerText(item, text)) {
    model = text;
    ok = true;
    const std::string marker = PartnerModelMarker();
    if (!marker.empty() && Upper(text).find(marker) != std::string::npos) {
      BidiQueryItem partner(deviceoid::kEnterpriseModelName, u"COBRANDED-MODEL-NAME");
      connection->GetValues(&partner, 1);
      std::string other;
      if (AnswerText(partner, other)) model = other;
    }
  } else {
    std::string id;
    if (GetPrinterDeviceId(connection, id)) {
      std::string parsed, commandSet, description;
      ParseDeviceId(id, parsed, commandSet, description);
      model = parsed;
      ok = !parsed.empty();
    }
  }
  if (ok && m_deviceId.empty() && HoldsAny(Lower(model), {"inkjet", "tovelin", "corrano"})) {
    std::string id;
    if (GetPrinterDeviceId(connection, id)) m_deviceId = id;
  }
  return ok;
}

bool DeviceConfigurator::AddPdl(Device& record, const std::string& commandSet, DWORD family) {
  if (commandSet.empty()) return false;
  PdlInfo* pdl = nullptr;
  switch (family) {
    case kPdlFamilyPcl6:
      if (commandSet.find("PCLXL") != std::string::npos) pdl = new PdlInfo(family, "PCL6", "version 3.0");
      break;
    case kPdlFamilyPcl3:
      if (commandSet.find("DYN") != std::string::npos &&
          (commandSet.find("PCL") != std::string::npos || commandSet.find("PJL") != std::string::npos))
        pdl = new PdlInfo(family, "PCL3", "version 1.0");
      break;
    case kPdlFamilyPostScript:
      if (commandSet.find("POSTSCRIPT") != std::string::npos) pdl = new PdlInfo(family, "PostScript", "version 2.0");
      break;
    case kPdlFamilyPjl:
      if (commandSet.find("PJL") != std::string::npos) pdl = new PdlInfo(family, "PJL", "version 1.0");
      break;
    case kPdlFamilyPcl5:
      if (commandSet.find("PCL5") != std::string::npos || commandSet.find("PCL") != std::string::npos)
        pdl = new PdlInfo(family, "PCL5", "version 5.0");
      break;
    default:
      return false;
  }
  if (!pdl) return false;
  record.AddPdl(pdl);
  return true;
}

bool DeviceConfigurator::FillDeviceFromDeviceId(Device& record, bool pcl3Only) {
  if (m_deviceId.empty()) return false;
  std::string model, commandSet, description;
  if (!ParseDeviceId(m_deviceId, model, commandSet, description) || commandSet.empty()) return false;
  if (pcl3Only) return AddPdl(record, commandSet, kPdlFamilyPcl3);
  record.modelName = model;
  AddPdl(record, commandSet, kPdlFamilyPcl6);
  if (!AddPdl(record, commandSet, kPdlFamilyPcl3)) AddPdl(record, commandSet, kPdlFamilyPcl5);
  AddPdl(record, commandSet, kPdlFamilyPjl);
  AddPdl(record, commandSet, kPdlFamilyPostScript);
  return !record.pdls().empty();
}

bool DeviceConfigurator::GetPdlList(BidiPrinterConnectionIntf* connection, Device& record) {
  bool added = false;
  if (connection) {
    static const char* const kColumns[3] = {deviceoid::kInterpreterFamily, deviceoid::kInterpreterDescription,
                                            deviceoid::kInterpreterVersion};
    BidiQueryItem items[3] = {{kColumns[0], u"LANGUAGE-FAMILY"},
                              {kColumns[1], u"DESCRIPTION"},
                              {kColumns[2], u"VERSION"}};
    for (int row = 0; row < 10; ++row) {
      for (BidiQueryItem& item : items) item.value.Reset();
      connection->GetNextValues(items, 3);
      bool inTable = true;
      for (int i = 0; i < 3; ++i) {
        const std::string prefix = std::string(kColumns[i]) + ".";
        if (items[i].value.status != kBidiAnswered || items[i].oid.compare(0, prefix.size(), prefix) != 0)
          inTable = false;
      }
      if (!inTable) break;
      int32_t family = 0;
      AnswerInteger(items[0], family);
      std::string description, version;
      AnswerText(items[1], description);
      AnswerText(items[2], version);
      record.AddPdl(new PdlInfo(DWORD(family), description, version));
      added = true;
    }
  }
  const bool filled = FillDeviceFromDeviceId(record, added);
  return added ? true : filled;
}

bool DeviceConfigurator::IsColorDevice(BidiPrinterConnectionIntf* connection) {
  if (!connection) return false;
  int32_t value = 0;
  if (connection->GetChannelKind() == kBidiChannelSnmp) {
    BidiQueryItem item(deviceoid::kProcessColorants, u"prtMarkerColorantMarkerIndex1");
    connection->GetValues(&item, 1);
    return AnswerInteger(item, value) && value > 1;
  }
  BidiQueryItem item(deviceoid::kColorantIndex, u"prtMarkerColorantMarkerIndex1");
  connection->GetNextValues(&item, 1);
  if (AnswerInteger(item, value) && (value > 0 || item.value.childCount > 1) &&
      item.oid == deviceoid::kSecondColorant)
    return true;
  return !m_deviceId.empty() && DeviceIdHasInkjetCommandSet(m_deviceId);
}

bool DeviceConfigurator::GetMaxSpeed(BidiPrinterConnectionIntf* connection, DWORD& pagesPerMinute) {
  if (!connection) return false;
  BidiQueryItem item(deviceoid::kMaxSpeed, u"prtMediaPathMaxSpeed");
  connection->GetValues(&item, 1);
  int32_t value = 0;
  if (!AnswerInteger(item, value) || value < 1) return false;
  pagesPerMinute = value > 60 ? DWORD(value / 60) : DWORD(value);
  return true;
}

DWORD DeviceConfigurator::ConfigureQueue(BidiPrinterConnectionIntf* connection, PrintPath* path,
                                         const std::u16string& address) {
  if (!connection || !path) return kConfigureNothingToDo;
  DWORD result = kConfigureNotIdentified;
  Device record;
  DWORD count = 0;
  if (GetConfigChangeId(connection, path, &count) == 0) return kConfigureDone;
  // For the switch that follows this identification only: stored with the
  // destination it would make every later switch set the queue up anew.
  path->SetNumericAttribute(u"ConfigChanged", 1, false);

  std::string model;
  if (GetModelName(connection, model)) {
    record.modelName = model;
    path->SetNumericAttribute(u"DV:ModelName", 1, true);
    if (path->GetStringAttribute(u"PrinterInfo").empty())
      SetPrintPathPrinterInfoA(path, model.c_str(), address.c_str());
    if (GetPdlList(connection, record)) {
      SetConfiguredDevice(path, record);
      path->SetNumericAttribute(u"DV:PDL", 1, true);
      result = kConfigureDone;
    } else if (!model.empty()) {
      GetPdlClass(model, path);
      result = kConfigureDone;
    }
  }

  const bool color = IsColorDevice(connection);
  const std::u16string wideModel = Widen(model);
  {
    CDeviceRenderTypeHandler handler;
    path->SetNumericAttribute(u"QuesBIDIIsColorDevice",
                              DWORD(handler.ResolveRenderType(color ? 0 : 1, wideModel, 0, std::u16string())), true);
  }
  bool forcedMono = !color;
  const std::u16string printer = path->GetStringAttribute(u"PrinterName");
  if (!printer.empty()) {
    DWORD value = 1;
    if (UserDword(std::u16string(kJXPrintSettingsKey) + u"\\MPL\\COLOR", printer, value) && value == 0)
      forcedMono = true;
    hub::PrinterPolicy policy(printer.c_str());
    if (policy.get() && policy.get()->IsInForce(printer, true) &&
        UserDword(std::u16string(kJXPrintSettingsKey) + u"\\CustMPL\\COLOR", printer, value) && value == 0)
      forcedMono = true;
  }
  {
    CDeviceRenderTypeHandler handler;
    path->SetNumericAttribute(u"QuesIsColorDevice",
                              DWORD(handler.ResolveRenderType(forcedMono ? 1 : 0, wideModel, 0, std::u16string())),
                              true);
  }
  DWORD speed = 0;
  if (!GetMaxSpeed(connection, speed)) speed = 0;
  path->SetNumericAttribute(u"QuesPagesPerMinute", speed, true);
  return result;
}

// ---- connections of a path ----

bool GetPathAddressAndPort(PrintPath* path, std::u16string& address, DWORD* port) {
  if (!path) return false;
  const DWORD p = path->GetNumericAttribute(u"Port");
  if (port) *port = p == DWORD(-1) ? 0 : p;
  address = path->GetStringAttribute(u"IPAddress");
  if (!address.empty()) return true;
  const std::u16string host = path->GetStringAttribute(u"HostnameAddress");
  if (host.empty()) return false;
  WSADATA data{};
  if (WSAStartup(0x0202, &data) != 0) return false;
  bool ok = false;
  const hostent* found = gethostbyname(Narrow(host).c_str());
  if (found && found->h_addrtype == AF_INET && found->h_addr_list && found->h_addr_list[0]) {
    const auto* b = reinterpret_cast<const unsigned char*>(found->h_addr_list[0]);
    char text[32];
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    address = Widen(text);
    ok = true;
  }
  WSACleanup();
  return ok;
}

BidiPrinterConnectionIntf* OpenPathConnection(PrintPath* path, const std::u16string& printerName) {
  if (!path) return nullptr;
  if (!path->GetStringAttribute(u"WSDAddress").empty()) {
    // Only a destination being set up has the queue whose port names the
    // device.
    if (printerName.empty()) return nullptr;
    const HRESULT init = CoInitialize(nullptr);
    BidiPrinterConnectionIntf* result = nullptr;
    {
      PortResolver resolver;
      std::u16string deviceId, address;
      DWORD portData = 0, flags = 0, parameter = 0;
      if (resolver.Resolve(printerName, deviceId, address, portData, flags, parameter) && !address.empty())
        path->SetStringAttribute(u"IPAddress", address, true);
      ConnectionPtr c(CreateBidiConnectionForQueue(printerName.c_str()));
      // A connection the factory made is usable when it opens again.
      if (c && c->Reopen()) result = c.release();
    }
    if (SUCCEEDED(init)) CoUninitialize();
    return result;
  }
  std::u16string address;
  DWORD kind = 2, port = 0;
  if (!GetPathAddressAndPort(path, address, &port)) {
    address = path->GetStringAttribute(u"IPXSPXAddress");
    if (!address.empty()) {
      kind = 8;
      port = 16396;
    } else if (!GetDeviceConfigAddress(path, address, &kind, &port)) {
      return nullptr;
    }
  }
  ConnectionPtr c(CreateBidiConnectionForPort(address.c_str(), printerName.empty() ? nullptr : printerName.c_str()));
  if (!c) return nullptr;
  std::u16string openWith = address;
  if (openWith.empty()) openWith = path->GetStringAttribute(u"IPAddress");
  if (openWith.empty()) openWith = path->GetStringAttribute(u"HostnameAddress");
  if (!c->Open(nullptr, openWith.c_str(), kind, port)) return nullptr;
  return c.release();
}

// ---- the subclasses ----

DWORD SNMPConfigurator::Configure(PrintPath* path) {
  ConnectionPtr c(OpenPathConnection(path, DestinationPrinterName()));
  if (!c) return kConfigureNoConnection;
  return ConfigureQueue(c.get(), path, path->GetStringAttribute(u"Address"));
}

DWORD IPXSPXConfigurator::Configure(PrintPath* path) {
  if (!path) return kConfigureNothingToDo;
  std::u16string address = path->GetStringAttribute(u"IPXSPXAddress");
  if (address.empty()) return kConfigureNothingToDo;
  ConnectionPtr c(CreateNetworkBidiConnection(address.c_str(), nullptr));
  if (!c) return kConfigureNotIdentified;
  DWORD kind = 8;
  DWORD port = path->GetNumericAttribute(u"Port");
  if (port == DWORD(-1)) port = 0;
  std::u16string configAddress;
  DWORD configKind = kind, configPort = port;
  if (GetDeviceConfigAddress(path, configAddress, &configKind, &configPort)) {
    address = configAddress;
    kind = configKind;
    port = configPort;
  }
  if (!c->Open(nullptr, address.c_str(), kind, port)) return kConfigureNotIdentified;
  return ConfigureQueue(c.get(), path, address);
}

DWORD UNCConfigurator::Configure(PrintPath* path) {
  if (!path) return kConfigureNothingToDo;
  const std::u16string share = path->GetStringAttribute(u"UNCPath");
  if (share.empty()) return kConfigureNothingToDo;
  UNCBidiConnectionHelper helper;
  bool opened = false;
  ConnectionPtr c(helper.OpenConnection(path, share, share, opened));
  // The device behind the share identifies itself; the share's path is the
  // address its printer information shows.
  if (c && opened && ConfigureQueue(c.get(), path, share) == kConfigureDone) return kConfigureDone;
  // No device answers behind the share, or not enough: the share's own
  // driver name identifies it.
  std::u16string driver;
  KalyPrintDriver shared(KalyPrintDriver::OpenByName{}, share.c_str());
  if (shared.GetDriverName(driver) && !driver.empty()) {
    GetPdlClass(Narrow(driver), path);
    return kConfigureDone;
  }
  path->SetNumericAttribute(u"NoUNCFA", 1, true);
  return kConfigureNotIdentified;
}

bool LocalPortConfigurator::FindDeviceDescription(const std::u16string& portName, HKEY enumeratorKey,
                                                  const std::u16string& deviceKeyName, std::string& model) {
  HKEY device = nullptr;
  if (RegOpenKeyExW(enumeratorKey, deviceKeyName.c_str(), 0, KEY_READ, &device) != ERROR_SUCCESS) return false;
  bool found = false;
  char16_t name[256] = {};
  DWORD length = 255;
  if (RegEnumKeyExW(device, 0, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
    const std::u16string instance(name, length);
    if (instance.find(portName) != std::u16string::npos) {
      HKEY key = nullptr;
      if (RegOpenKeyExW(device, instance.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        char16_t text[512] = {};
        DWORD type = 0, size = sizeof(text) - sizeof(char16_t);
        if (RegQueryValueExW(key, u"DeviceDesc", nullptr, &type, reinterpret_cast<BYTE*>(text), &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ) {
          std::u16string desc(text, size / sizeof(char16_t));
          while (!desc.empty() && desc.back() == u'\0') desc.pop_back();
          model = Narrow(desc);
          found = !model.empty();
        }
        RegCloseKey(key);
      }
    }
  }
  RegCloseKey(device);
  return found;
}

DWORD LocalPortConfigurator::Configure(PrintPath* path) {
  if (!path) return kConfigureNothingToDo;
  const std::u16string port = path->GetStringAttribute(u"LocalPort");
  if (port.empty() || !HoldsAny(port, {u"LPT", u"USB", u"BTH", u"DOT4"})) return kConfigureNothingToDo;
  const std::u16string printer = DestinationPrinterName();
  {
    ConnectionPtr c(CreateBidiConnectionForPort(port.c_str(), printer.empty() ? nullptr : printer.c_str()));
    DWORD portValue = path->GetNumericAttribute(u"Port");
    if (portValue == DWORD(-1)) portValue = 0;
    if (c && c->Open(nullptr, port.c_str(), 16, portValue)) {
      const DWORD result = ConfigureQueue(c.get(), path, port);
      if (result == kConfigureDone) return result;
    }
  }
  std::u16string model = path->GetStringAttribute(u"RegMdlName");
  std::string narrowModel = Narrow(model);
  if (narrowModel.empty()) {
    const char16_t* enumerator = nullptr;
    if (port.find(u"LPT") != std::u16string::npos)
      enumerator = u"LPTENUM";
    else if (port.find(u"USB") != std::u16string::npos)
      enumerator = u"USBPRINT";
    else if (port.find(u"DOT4") != std::u16string::npos)
      enumerator = u"DOT4PRT";
    if (enumerator) {
      HKEY key = nullptr;
      const std::u16string keyPath = std::u16string(u"SYSTEM\\CurrentControlSet\\Enum\\") + enumerator;
      if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return kConfigureNotIdentified;
      std::u16string bare = port;
      const size_t colon = bare.rfind(u':');
      if (colon != std::u16string::npos) bare.erase(colon);
      char16_t name[256];
      for (DWORD i = 0;; ++i) {
        DWORD length = 255;
        if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        if (FindDeviceDescription(bare, key, std::u16string(name, length), narrowModel)) break;
      }
      RegCloseKey(key);
    }
  }
  if (narrowModel.empty()) return kConfigureNotIdentified;
  GetPdlClass(narrowModel, path);
  return kConfigureDone;
}

// ---- factories ----

namespace {

template <class T>
DWORD Make(const GUID&, ComponentIntf** out) {
  *out = new (std::nothrow) T;
  return 0;
}

}  // namespace

ComponentFactoryFn DeviceComponentFactory(const char16_t* className) {
  if (!className) return nullptr;
  const std::u16string name = className;
  if (name == u"QPrint::SNMPConfigurator") return &Make<SNMPConfigurator>;
  if (name == u"QPrint::IPXSPXConfigurator") return &Make<IPXSPXConfigurator>;
  if (name == u"QPrint::UNCConfigurator") return &Make<UNCConfigurator>;
  if (name == u"QPrint::LocalPortConfigurator") return &Make<LocalPortConfigurator>;
  if (name == u"QPrint::TCPIPFeatureAccessor") return &Make<TCPIPFeatureAccessor>;
  if (name == u"QPrint::IPXSPXFeatureAccessor") return &Make<IPXSPXFeatureAccessor>;
  if (name == u"QPrint::UNCFeatureAccessor") return &Make<UNCFeatureAccessor>;
  if (name == u"QPrint::LocalPortFeatureAccessor") return &Make<LocalPortFeatureAccessor>;
  if (name == u"QPrint::LocalPortDiscovery") return &Make<LocalPortDiscovery>;
  if (name == u"QPrint::TCPIPAddressDiscovery") return &Make<TCPIPAddressDiscovery>;
  if (name == u"QPrint::UNCPathDiscovery") return &Make<UNCPathDiscovery>;
  return nullptr;
}

}  // namespace QPrint
