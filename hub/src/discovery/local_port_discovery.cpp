// Local port discovery (see local_port_discovery.h).
#include "hub/hub_constants.h"
#include "hub/local_port_discovery.h"

#include <vector>

#include "foundation/printer_port.h"
#include "hub/print_path_attributes.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/strings.h"
#include "discovery_text.h"

namespace QPrint {

namespace {

using discovery_text::Narrow;

const GUID kLocalPortDiscoveryId = hub::kLocalPortDiscoveryClass;
const GUID kLocalPortConfiguratorId = hub::kLocalPortConfiguratorClass;
const GUID kLocalPortFeatureAccessorId = hub::kLocalPortFeatureAccessorClass;

char16_t Up(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c; }

bool StartsNoCase(const std::u16string& text, const std::u16string& prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Up(text[i]) != Up(prefix[i])) return false;
  return true;
}

int32_t Classify(const std::u16string& name, int32_t* number = nullptr) {
  if (name.empty()) return PORT_KIND_UNRECOGNISED;
  PrinterPort port(PrinterPort::FromPortName{}, name.c_str());
  port.SetFollowClientPorts(false);
  if (!port.ClassifyPort(false)) return PORT_KIND_UNRECOGNISED;
  if (number) *number = port.portNumber();
  return port.kind();
}

std::u16string Decimal(int v) {
  std::u16string out;
  for (char c : std::to_string(v)) out.push_back(char16_t(c));
  return out;
}

// Leading digits at `at`; -1 when there are none.
int DigitsAt(const std::u16string& text, size_t at, size_t* end = nullptr) {
  int v = -1;
  size_t i = at;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    v = (v < 0 ? 0 : v) * 10 + int(text[i] - u'0');
    if (v > 1000000) break;
  }
  if (end) *end = i;
  return v;
}

std::u16string RegText(HKEY key, const char16_t* name) {
  char16_t buffer[1024] = {};
  DWORD type = 0, size = sizeof(buffer) - sizeof(char16_t);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return {};
  std::u16string text(buffer, size / sizeof(char16_t));
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  return text;
}

// The spooler's ports at level 2: a first buffer of 1024 bytes, enlarged
// once to the size the spooler asks for.
std::vector<std::u16string> SpoolerPortNames() {
  std::vector<BYTE> buffer(1024);
  DWORD needed = 0, count = 0;
  if (!EnumPortsW(nullptr, 2, buffer.data(), DWORD(buffer.size()), &needed, &count)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return {};
    buffer.assign(needed, 0);
    if (!EnumPortsW(nullptr, 2, buffer.data(), DWORD(buffer.size()), &needed, &count)) return {};
  }
  std::vector<std::u16string> names;
  const auto* ports = reinterpret_cast<const PORT_INFO_2W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i)
    if (ports[i].pPortName) names.emplace_back(ports[i].pPortName);
  return names;
}

const char16_t* EnumeratorOf(DWORD type) {
  switch (type) {
    case kLocalPortLpt: return u"LPTENUM";
    case kLocalPortUsb: return u"USBPRINT";
    case kLocalPortBth: return u"BTHPRINT";
    case kLocalPortDot4: return u"DOT4PRT";
    default: return nullptr;
  }
}

}  // namespace

bool LocalPortDiscovery::IsComPort(const std::u16string& text, std::u16string& name, int& number) {
  int32_t n = 0;
  if (Classify(text, &n) != PORT_KIND_SERIAL || n <= 0) return false;
  number = n;
  name = u"COM" + Decimal(n) + u":";
  return true;
}

bool LocalPortDiscovery::IsLptPort(const std::u16string& text, std::u16string& name, int& number, int& subPort) {
  if (text.find(u".4") != std::u16string::npos) return false;
  std::u16string rest = text;
  if (StartsNoCase(rest, u"\\DosDevices\\LPT")) rest.erase(0, 12);
  if (rest.size() <= 3 || !StartsNoCase(rest, u"LPT") || Classify(rest) != PORT_KIND_PARALLEL) return false;
  size_t end = 0;
  const int n = DigitsAt(rest, 3, &end);
  if (n <= 0) return false;
  number = n;
  subPort = -1;
  if (end < rest.size() && rest[end] == u'.') subPort = DigitsAt(rest, end + 1);
  name = u"LPT" + Decimal(n) + (subPort >= 0 ? u"." + Decimal(subPort) : std::u16string()) + u":";
  return true;
}

bool LocalPortDiscovery::FindUsbOrDot4Port(const std::u16string& text, std::u16string& port, DWORD& type) {
  for (const std::u16string& name : SpoolerPortNames()) {
    if (name != text) continue;
    const int32_t kind = Classify(name);
    if (kind == PORT_KIND_USB) type = kLocalPortUsb;
    else if (kind == PORT_KIND_DOT4) type = kLocalPortDot4;
    else return false;
    port = name;
    return true;
  }
  return false;
}

std::u16string LocalPortDiscovery::FindLocalPortModel(const std::u16string& port, PrintPath* path, DWORD type) {
  const char16_t* enumerator = EnumeratorOf(type);
  if (!enumerator || port.empty()) return {};
  HKEY root = nullptr;
  const std::u16string rootPath = std::u16string(u"SYSTEM\\CurrentControlSet\\Enum\\") + enumerator;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, rootPath.c_str(), 0, KEY_READ, &root) != ERROR_SUCCESS) return {};
  std::u16string model;
  char16_t deviceName[513];
  for (DWORD d = 0; model.empty(); ++d) {
    DWORD length = 512;
    if (RegEnumKeyExW(root, d, deviceName, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    const std::u16string device(deviceName, length);
    HKEY deviceKey = nullptr;
    if (RegOpenKeyExW(root, device.c_str(), 0, KEY_READ, &deviceKey) != ERROR_SUCCESS) continue;
    char16_t instanceName[513];
    for (DWORD i = 0; model.empty(); ++i) {
      DWORD n = 512;
      if (RegEnumKeyExW(deviceKey, i, instanceName, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      HKEY instance = nullptr;
      if (RegOpenKeyExW(deviceKey, std::u16string(instanceName, n).c_str(), 0, KEY_READ, &instance) !=
          ERROR_SUCCESS)
        continue;
      const std::u16string description = RegText(instance, u"DeviceDesc");
      HKEY parameters = nullptr;
      if (RegOpenKeyExW(instance, u"Device Parameters", 0, KEY_READ, &parameters) == ERROR_SUCCESS) {
        const std::u16string portName = RegText(parameters, u"PortName");
        if (portName.find(port) != std::u16string::npos) {
          model = description;
          if (model.empty()) {
            model = device;
            for (char16_t& c : model)
              if (c == u'_') c = u' ';
          }
        }
        RegCloseKey(parameters);
      }
      RegCloseKey(instance);
    }
    RegCloseKey(deviceKey);
  }
  RegCloseKey(root);
  if (!model.empty() && path) {
    path->device.modelName = Narrow(model);
    path->hasDevice = true;
    path->deviceConfigured = true;
    path->SetStringAttribute(u"RegMdlName", model, true);
  }
  return model;
}

void LocalPortDiscovery::FillCommon(PrintPath* path, const std::u16string& address, const std::u16string& display,
                                    DWORD type) {
  path->SetStringAttribute(u"Address", address, true);
  path->SetStringAttribute(u"LocalPort", address, true);
  path->SetStringAttribute(u"DisplayString", display, true);
  path->discovery = kLocalPortDiscoveryId;
  path->AddConfigurator(kLocalPortConfiguratorId);
  path->AddFeature(kLocalPortFeatureAccessorId);
  path->SetNumericAttribute(u"LocalPortType", type, true);
}

PrintPath* LocalPortDiscovery::BuildLocalPortPath(const std::u16string& address, const std::u16string& display,
                                                  DWORD type, int number, int subPort, bool manual) {
  PrintPath* path = nullptr;
  if ((type == kLocalPortCom || type == kLocalPortLpt) && number >= 1) {
    path = new PrintPath;
    path->SetNumericAttribute(u"Port", DWORD(number), true);
    if (type == kLocalPortLpt && subPort >= 0) path->SetNumericAttribute(u"SubPort", DWORD(subPort), true);
  } else if (type == kLocalPortUsb || type == kLocalPortDot4) {
    path = new PrintPath;
    path->SetStringAttribute(u"DynamicPort", address, true);
  } else {
    return nullptr;
  }
  FillCommon(path, address, display, type);
  path->SetNumericAttribute(u"ManuallyEntered", manual ? 1 : 0, true);
  if (type != kLocalPortCom) {
    const std::u16string model = FindLocalPortModel(address, path, type);
    SetPrintPathPrinterInfo(path, model.c_str(), address.c_str());
    SetPrintPathNickname(path, model);
  }
  return path;
}

DWORD LocalPortDiscovery::Discover(HWND owner, DestinationContext*, PrintPathList& results, DWORD flags) {
  m_stop = 0;
  if (!(flags & 0x8) || (flags & 0x20)) return 3;
  struct Map {
    const char16_t* key;
    DWORD type;
  };
  for (const Map& map : {Map{u"HARDWARE\\DEVICEMAP\\SERIALCOMM", kLocalPortCom},
                         Map{u"HARDWARE\\DEVICEMAP\\PARALLEL PORTS", kLocalPortLpt}}) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, map.key, 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
    for (DWORD i = 0;; ++i) {
      char16_t name[261] = {};
      BYTE data[262] = {};
      DWORD nameLength = 260, dataSize = 260, type = 0;
      const LSTATUS r = RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &dataSize);
      if (r == ERROR_NO_MORE_ITEMS) break;
      if (r != ERROR_SUCCESS || type != REG_SZ) continue;
      std::u16string device(reinterpret_cast<const char16_t*>(data), dataSize / sizeof(char16_t));
      while (!device.empty() && device.back() == u'\0') device.pop_back();
      std::u16string port;
      int number = 0, subPort = -1;
      const bool ok = map.type == kLocalPortCom ? IsComPort(device, port, number)
                                                : IsLptPort(device, port, number, subPort);
      if (!ok) continue;
      if (PrintPath* path = BuildLocalPortPath(port, port, map.type, number, subPort, false))
        AddResult(owner, results, path);
    }
    RegCloseKey(key);
  }
  for (const std::u16string& name : SpoolerPortNames()) {
    DWORD type = 0;
    if (name.find(u"USB") != std::u16string::npos) type = kLocalPortUsb;
    else if (name.find(u"BTH") != std::u16string::npos) type = kLocalPortBth;
    else if (name.find(u"DOT4") != std::u16string::npos) type = kLocalPortDot4;
    else continue;
    auto* path = new PrintPath;
    FillCommon(path, name, name, type);
    path->SetStringAttribute(u"DynamicPort", name, true);
    const std::u16string model = FindLocalPortModel(name, path, type);
    SetPrintPathPrinterInfo(path, model.c_str(), name.c_str());
    SetPrintPathNickname(path, model);
    AddResult(owner, results, path);
  }
  return 0;
}

DWORD LocalPortDiscovery::ResolveAddress(HWND owner, const std::u16string& address, const std::u16string& nickname,
                                         const std::u16string& displayString, const std::u16string&,
                                         PrintPathList& results) {
  if (address.size() < 4) return 3;
  const bool ownDisplay = !displayString.empty() && displayString != address;
  std::u16string port;
  int number = 0, subPort = -1;
  DWORD type = 0;
  PrintPath* path = nullptr;
  if (IsComPort(address, port, number))
    path = BuildLocalPortPath(port, ownDisplay ? displayString : port, kLocalPortCom, number, -1, true);
  else if (IsLptPort(address, port, number, subPort))
    path = BuildLocalPortPath(port, ownDisplay ? displayString : port, kLocalPortLpt, number, subPort, true);
  else if (FindUsbOrDot4Port(address, port, type))
    path = BuildLocalPortPath(port, ownDisplay ? displayString : port, type, 1, -1, true);
  else
    return 3;
  if (!path) return 3;
  if (!nickname.empty()) path->SetStringAttribute(u"Nickname", nickname, true);
  AddResult(owner, results, path);
  return 0;
}

DWORD LocalPortDiscovery::Verify(HWND, PrintPath* path) {
  if (!path) return 3;
  const std::u16string address = path->GetStringAttribute(u"Address");
  if (address.empty()) return 3;
  DWORD needed = 0, count = 0;
  if (EnumPortsW(nullptr, 1, nullptr, 0, &needed, &count) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return 2;
  std::vector<BYTE> buffer(needed);
  if (!EnumPortsW(nullptr, 1, buffer.data(), needed, &needed, &count)) return 2;
  const auto* ports = reinterpret_cast<const PORT_INFO_1W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i)
    if (ports[i].pName && std::u16string(ports[i].pName).find(address) != std::u16string::npos) return 0;
  // A serial port the spooler does not have cannot be printed to either.
  return 2;
}

}  // namespace QPrint
