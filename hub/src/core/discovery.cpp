// Discovery services and the discovery manager (see discovery.h).
#include "hub/hub_constants.h"
#include "hub/discovery.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/printer_port.h"
#include "hub/device_configurator.h"
#include "hub/managed_list_discovery.h"
#include "hub/managed_print_policy.h"
#include "hub/printing_extension.h"
#include "hub/print_path_attributes.h"
#include "hub/qprint_thread.h"
#include "win32/windows.h"

namespace QPrint {

namespace {

const GUID kIpxDiscoveryId = hub::kIpxDiscoveryClass;
const GUID kIpxConfiguratorId = hub::kIpxConfiguratorClass;
const GUID kIpxFeatureAccessorId = hub::kIpxFeatureAccessorClass;
const GUID kJobDeliveryId = hub::kJobDeliveryDiscoveryClass;
const GUID kSnmpConfiguratorId = hub::kSnmpConfiguratorClass;
const GUID kTcpipFeatureAccessorId = hub::kTcpipFeatureAccessorClass;
constexpr const char16_t* kIpxPortsKey = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\JX Standard IPX/SPX Port\\Ports";
constexpr const char16_t* kJobDeliveryMarker = u"^_//_^";

bool StartsWithNoCase(const std::u16string& text, const std::u16string& prefix) {
  if (prefix.empty() || text.size() < prefix.size()) return false;
  return _wcsicmp(text.substr(0, prefix.size()).c_str(), prefix.c_str()) == 0;
}

// The text begins with the name of a port of the IPX/SPX monitor.
bool NamesIpxPort(const std::u16string& text) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kIpxPortsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD longest = 0;
  RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, &longest, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr);
  std::vector<char16_t> name(longest + 2, 0);
  bool found = false;
  for (DWORD i = 0; !found; ++i) {
    DWORD size = DWORD(name.size());
    if (RegEnumKeyExW(key, i, name.data(), &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    found = StartsWithNoCase(text, std::u16string(name.data(), size));
  }
  RegCloseKey(key);
  return found;
}

int Hex(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return 0;
}

void DebugLog(const std::string& text) { OutputDebugStringA(text.c_str()); }

}  // namespace

// ---- the service base ----

void DiscoveryServiceIntf::AddResult(HWND owner, PrintPathList& results, PrintPath* path) {
  results.emplace_back(path);
  if (owner) SendMessageW(owner, WM_COMMAND, kDiscoveryResultCommand, LPARAM(reinterpret_cast<intptr_t>(path)));
}

DWORD DiscoveryServiceIntf::Activate() {
  if (m_active) return 0;
  if (!m_enabled) return 4;
  m_active = 1;
  return 0;
}

// ---- IPX/SPX ----

std::u16string PadIpxAddress(const std::u16string& text) {
  std::u16string padded = text;
  size_t dot = padded.find(u'.');
  if (dot == std::u16string::npos) return padded;
  while (dot < 8) padded.insert(0, 1, u'0'), ++dot;
  while (padded.size() < 21) padded.insert(9, 1, u'0');
  return padded;
}

DWORD IPXSPXAddressDiscovery::ResolveAddress(HWND owner, const std::u16string& address,
                                             const std::u16string& nickname, const std::u16string& displayString,
                                             const std::u16string&, PrintPathList& results) {
  if (!NamesIpxPort(address)) return 3;
  if (std::count(address.begin(), address.end(), u'.') != 1 || address.find_first_of(u"\\/") != std::u16string::npos)
    return 3;
  auto* path = new PrintPath;
  path->SetStringAttribute(u"Address", address, true);
  const size_t colon = address.find(u':');
  DWORD port = kIpxDefaultPort;
  if (colon != std::u16string::npos) port = wcstoul(address.c_str() + colon + 1, nullptr, 10);
  path->SetNumericAttribute(u"Port", port, true);
  path->SetStringAttribute(u"IPXSPXAddress", PadIpxAddress(address.substr(0, colon)), true);
  path->SetStringAttribute(u"Nickname", nickname, true);
  path->SetStringAttribute(u"DisplayString", displayString, true);
  path->discovery = kIpxDiscoveryId;
  path->AddConfigurator(kIpxConfiguratorId);
  path->SetNumericAttribute(u"ManuallyEntered", 1, true);
  path->AddFeature(kIpxFeatureAccessorId);
  SetPrintPathPrinterInfo(path, nullptr, address.c_str());
  AddResult(owner, results, path);
  return 0;
}

DWORD IPXSPXAddressDiscovery::Verify(HWND, PrintPath* path) {
  if (!path) return 2;
  const std::u16string text = path->GetStringAttribute(u"IPXSPXAddress");
  const size_t dot = text.find(u'.');
  if (dot == std::u16string::npos) return 2;
  Socket socket;
  if (socket.Handle() == INVALID_SOCKET) return 2;
  SOCKADDR_IPX peer{};
  peer.sa_family = AF_IPX;
  auto digit = [&](size_t i) { return i < text.size() ? Hex(text[i]) : 0; };
  for (int i = 0; i < 4; ++i) peer.sa_netnum[i] = char(digit(2 * i) << 4 | digit(2 * i + 1));
  for (int i = 0; i < 6; ++i) peer.sa_nodenum[i] = char(digit(9 + 2 * i) << 4 | digit(10 + 2 * i));
  peer.sa_socket = htons(u_short(path->GetNumericAttribute(u"Port")));
  const int result = connect(socket.Handle(), reinterpret_cast<const sockaddr*>(&peer), int(sizeof peer));
  if (result == SOCKET_ERROR) {
    DebugLog("IPX/SPX verify: connect " + std::to_string(result) + ", error " + std::to_string(WSAGetLastError()) +
             "\n");
    return 2;
  }
  // A probe only: the device's print port is not sent anything it could print.
  shutdown(socket.Handle(), SD_SEND);
  DrainReceived(socket.Handle());
  socket.Close(false);
  path->SetStringAttribute(u"HardwareAddress", text.substr(dot + 1), true);
  path->SetStringAttribute(u"NetNum", text.substr(0, dot), true);
  return 0;
}

// ---- job delivery ----

DWORD JobDeliveryAddressDiscovery::ResolveAddress(HWND owner, const std::u16string& text,
                                                  const std::u16string& nickname,
                                                  const std::u16string& displayString, const std::u16string&,
                                                  PrintPathList& results) {
  const std::u16string marker = kJobDeliveryMarker;
  const size_t at = text.find(marker);
  if (at == std::u16string::npos) return 0;
  // The address is what follows the marker, wherever the marker stands.
  const std::u16string address = text.substr(at + marker.size());
  auto* path = new PrintPath;
  path->SetStringAttribute(u"Address", address, true);
  if (IsNumericAddress(address)) path->SetStringAttribute(u"IPAddress", address, true);
  path->SetStringAttribute(u"Nickname", nickname, true);
  path->SetStringAttribute(u"DisplayString", displayString, true);
  path->discovery = kJobDeliveryId;
  AddResult(owner, results, path);
  return 0;
}

DWORD JobDeliveryAddressDiscovery::Verify(HWND, PrintPath* path) {
  if (path && path->GetNumericAttribute(u"NoBidiQuery") == 0xFFFFFFFFu) {
    path->AddConfigurator(kSnmpConfiguratorId);
    path->AddFeature(kTcpipFeatureAccessorId);
    path->SetNumericAttribute(u"ManuallyEntered", 1, true);
  }
  return 0;
}

// ---- pre-configured ----

DWORD PreconfiguredDiscovery::Discover(HWND, DestinationContext*, PrintPathList&, DWORD flags) {
  m_stop = 0;
  if (!m_enabled) return 7;
  if (!m_active) return 4;
  return flags == 2 ? 0 : 3;
}

// ---- auto-created ports ----

bool AutoCreatedPortDiscovery::IsAutoCreatedPort(const std::u16string& portName, DWORD& kind) {
  PrinterPort port(PrinterPort::FromPortName{}, portName.c_str());
  port.SetFollowClientPorts(false);
  kind = port.ClassifyPort(false) ? DWORD(port.kind()) : 12;
  return kind == PORT_KIND_CLIENT || kind == PORT_KIND_TERMINAL_SERVER;
}

DWORD AutoCreatedPortDiscovery::ResolveAddress(HWND owner, const std::u16string& text,
                                               const std::u16string& nickname,
                                               const std::u16string& displayString, const std::u16string& queueName,
                                               PrintPathList& results) {
  DWORD kind = 0;
  if (!IsAutoCreatedPort(text, kind)) return 3;
  // The queue's own destination: the printer its current job is for.
  std::u16string printerName;
  {
    hub::ExtensionRef ext(queueName.c_str());
    if (!ext || !ext->destinationContext()) return 3;
    printerName = ext->destinationContext()->printerName;
  }
  std::u16string share;
  char16_t computer[128] = {};
  DWORD size = 127;
  if (GetComputerNameW(computer, &size)) share = u"\\\\" + std::u16string(computer) + u"\\" + printerName;
  ComponentIntf* made = nullptr;
  DWORD result = CreateComponent(kNetworkShareDiscoveryId, &made, kComponentDiscoveryService);
  auto* shares = dynamic_cast<DiscoveryServiceIntf*>(made);
  if (result != 0 || !shares) {
    delete made;
    return result ? result : 3;
  }
  const size_t before = results.size();
  result = shares->ResolveAddress(owner, share, nickname, displayString, queueName, results);
  delete made;
  if (result == 0 && results.size() > before) {
    PrintPath* first = std::next(results.begin(), std::ptrdiff_t(before))->Get();
    first->discovery = kAutoCreatedPortDiscoveryId;
    first->SetNumericAttribute(u"AutoCreateType", kind, true);
  }
  return result;
}

DWORD AutoCreatedPortDiscovery::Verify(HWND, PrintPath* path) {
  if (!path) return 3;
  const DWORD type = path->GetNumericAttribute(u"AutoCreateType");
  return type == PORT_KIND_CLIENT || type == PORT_KIND_TERMINAL_SERVER ? 0 : 3;
}

// ---- factories ----

namespace {

template <class T>
DWORD Make(const GUID&, ComponentIntf** out) {
  *out = new (std::nothrow) T;
  return 0;
}

}  // namespace

ComponentFactoryFn BuiltComponentFactory(const char16_t* className) {
  if (!className) return nullptr;
  const std::u16string name = className;
  if (name == u"QPrint::IPXSPXAddressDiscovery") return &Make<IPXSPXAddressDiscovery>;
  if (name == u"QPrint::JobDeliveryAddressDiscovery") return &Make<JobDeliveryAddressDiscovery>;
  if (name == u"QPrint::PreconfiguredDiscovery") return &Make<PreconfiguredDiscovery>;
  if (name == u"QPrint::AutoCreatedPortDiscovery") return &Make<AutoCreatedPortDiscovery>;
  if (ComponentFactoryFn device = DeviceComponentFactory(className)) return device;
  return nullptr;
}

// ---- the manager ----

bool DiscoveryManager::Less::operator()(const GUID& a, const GUID& b) const {
  return std::memcmp(&a, &b, sizeof(GUID)) < 0;
}

DiscoveryManager::~DiscoveryManager() { DestroyDiscoveryServices(); }

DWORD DiscoveryManager::CreateDiscoveryServices(ManagedPrintPolicy* policy) {
  if (m_state != 0) return 4;
  RegisterManagedListComponents(policy);
  std::vector<ComponentEntry> entries;
  ListComponentsOfKind(entries);
  DWORD last = 0;
  for (const ComponentEntry& entry : entries) {
    const ComponentEntry* e = &entry;
    ComponentIntf* made = nullptr;
    const DWORD result = CreateComponent(e->registration.classId, &made, kComponentDiscoveryService);
    auto* service = dynamic_cast<DiscoveryServiceIntf*>(made);
    if (result != 0 || !service) {
      if (result) last = result;
      delete made;
      continue;
    }
    m_services[e->registration.classId].reset(service);
  }
  m_state = 1;
  return last;
}

DWORD DiscoveryManager::ActivateDiscoveryServices() {
  if (m_state != 1) return 4;
  DWORD last = 0;
  for (auto& [id, s] : m_services)
    if (s->IsEnabled())
      if (DWORD r = s->Activate()) last = r;
  m_state = 2;
  return last;
}

DWORD DiscoveryManager::DeactivateDiscoveryServices() {
  if (m_state != 2) return 6;
  DWORD last = 0;
  for (auto& [id, s] : m_services)
    if (s->IsActive())
      if (DWORD r = s->Deactivate()) last = r;
  m_state = 1;
  return last;
}

DWORD DiscoveryManager::DestroyDiscoveryServices() {
  if (m_state == 2) DeactivateDiscoveryServices();
  if (m_state == 0) return 0;
  for (auto& [id, s] : m_services)
    if (s->IsActive()) s->Deactivate();
  m_services.clear();
  m_state = 0;
  UnregisterManagedListComponents();
  return 0;
}

DiscoveryServiceIntf* DiscoveryManager::FindDiscoveryService(const GUID& classId) const {
  auto it = m_services.find(classId);
  return it == m_services.end() ? nullptr : it->second.get();
}

std::vector<DiscoveryServiceIntf*> DiscoveryManager::Services() const {
  std::vector<DiscoveryServiceIntf*> all;
  for (const auto& [id, s] : m_services) all.push_back(s.get());
  return all;
}

DiscoveryManager& GetDiscoveryManager() {
  static DiscoveryManager manager;
  return manager;
}

DWORD RestartDiscoveryServices(ManagedPrintPolicy* policy) {
  DiscoveryManager& manager = GetDiscoveryManager();
  const DWORD destroyed = manager.DestroyDiscoveryServices();
  const DWORD created = manager.CreateDiscoveryServices(policy);
  const DWORD activated = manager.ActivateDiscoveryServices();
  return destroyed ? destroyed : created ? created : activated;
}

std::unique_ptr<PrintPath> ResolveAddressThroughServices(const std::u16string& address,
                                                         const std::u16string& nickname,
                                                         const std::u16string& displayString,
                                                         const std::u16string& queueName, HWND owner) {
  if (address.empty()) return nullptr;
  DiscoveryManager& manager = GetDiscoveryManager();
  if (manager.state() == 0) {
    manager.CreateDiscoveryServices();
    manager.ActivateDiscoveryServices();
  }
  for (DiscoveryServiceIntf* s : manager.Services()) {
    if (!(s->GetCapabilities() & 0x10)) continue;
    PrintPathList results;
    if (s->ResolveAddress(owner, address, nickname, displayString, queueName, results) == 0 && results.size() == 1)
      return std::unique_ptr<PrintPath>(results.front().Release());
  }
  return nullptr;
}

}  // namespace QPrint
