// tovhost hub discover local|tcpip|share | resolve | configure | port create | creg: the hub's
// local-port discovery, device identification and features, port creation
// through the port monitors, and bidi cache files.
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "host_command.h"
#include "hub/components.h"
#include "hub/destination_verify.h"
#include "hub/device_configurator.h"
#include "hub/feature_accessor.h"
#include "hub/local_port_discovery.h"
#include "hub/port_client.h"
#include "hub/printer_settings.h"
#include "hub/registry_cache.h"
#include "hub/tcpip_discovery.h"
#include "hub/unc_path_discovery.h"
#include "platform/spooler_admin.h"
#include "platform/text.h"
#include "win32/files.h"
#include "win32/spooler.h"

namespace tovhost {
namespace {

std::string U8(const std::u16string& s) { return platform::ToUtf8(s); }
std::u16string W(const std::string& s) { return platform::FromUtf8(s); }

std::unique_ptr<QPrint::PrintPath> LoadPath(const std::string& file, const char* verb) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "tovhost hub %s: cannot read '%s'\n", verb, file.c_str());
    return nullptr;
  }
  std::stringstream text;
  text << in.rdbuf();
  auto path = QPrint::PrintPathFromXml(text.str().c_str());
  if (!path) std::fprintf(stderr, "tovhost hub %s: '%s' is not a print-path document\n", verb, file.c_str());
  return path;
}

// --printpath FILE [--queue Q]; false on anything else.
bool PathOptions(const Args& a, std::string& file, std::string& queue) {
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == "--printpath" && i + 1 < a.size()) file = a[++i];
    else if (a[i] == "--queue" && i + 1 < a.size()) queue = a[++i];
    else return false;
  }
  return !file.empty();
}

// Forwards to the queue's writer and shows each value written.
class ShownSettings : public DeviceSettings {
 public:
  explicit ShownSettings(DeviceSettings& inner) : inner_(inner) {}
  bool SetString(const char16_t* name, const char16_t* text) override {
    std::printf("printer data %s = \"%s\"\n", U8(name).c_str(), U8(text).c_str());
    return inner_.SetString(name, text);
  }
  bool SetDword(const char16_t* name, DWORD value) override {
    std::printf("printer data %s = %u\n", U8(name).c_str(), unsigned(value));
    return inner_.SetDword(name, value);
  }
  bool GetString(const char16_t* name, std::u16string& text) override { return inner_.GetString(name, text); }
  bool GetDword(const char16_t* name, DWORD* value) override { return inner_.GetDword(name, value); }
  bool DeleteValue(const char16_t* name) override { return inner_.DeleteValue(name); }

 private:
  DeviceSettings& inner_;
};

int Configure(const Args& a) {
  std::string file, queue;
  if (!PathOptions(a, file, queue)) {
    std::fprintf(stderr, "usage: hub configure --printpath FILE [--queue Q]\n");
    return 2;
  }
  auto path = LoadPath(file, "configure");
  if (!path) return 1;
  HANDLE printer = nullptr;
  if (!queue.empty() && !OpenPrinterW(W(queue).c_str(), &printer, nullptr)) {
    std::fprintf(stderr, "tovhost hub configure: no queue '%s'\n", queue.c_str());
    return 1;
  }
  QPrint::DestinationContext destination(W(queue));
  const auto before = path->attributes;
  bool configured = false;
  for (const GUID& id : std::vector<GUID>(path->configurators)) {
    QPrint::ComponentIntf* made = nullptr;
    QPrint::CreateComponent(id, &made, QPrint::kComponentDeviceConfigurator);
    std::unique_ptr<QPrint::ComponentIntf> owner(made);
    auto* configurator = dynamic_cast<QPrint::DeviceConfigurator*>(made);
    if (!configurator) continue;
    if (!queue.empty()) configurator->SetDestinationContext(&destination);
    const DWORD result = configurator->Configure(path.get());
    std::printf("configurator %s: %u\n", U8(QPrint::ComponentClassName(id)).c_str(), unsigned(result));
    configured = configured || result == 0;
  }
  if (path->hasDevice) {
    std::printf("model: %s\n", path->device.modelName.c_str());
    for (const QPrint::PdlInfo* pdl : path->device.pdls())
      std::printf("pdl: %u %s %s\n", unsigned(pdl->family), pdl->description.c_str(), pdl->version.c_str());
  }
  for (const auto& [name, value] : path->attributes) {
    auto old = before.find(name);
    if (old != before.end() && old->second.kind == value.kind && old->second.text == value.text &&
        old->second.number == value.number)
      continue;
    if (value.kind == 1) std::printf("attribute %s = %u\n", U8(name).c_str(), unsigned(value.number));
    else if (value.kind == 0) std::printf("attribute %s = \"%s\"\n", U8(name).c_str(), U8(value.text).c_str());
  }
  if (printer) {
    {
      PrinterSettings settings(printer);
      ShownSettings shown(settings);
      for (const GUID& id : std::vector<GUID>(path->features)) {
        QPrint::ComponentIntf* made = nullptr;
        QPrint::CreateComponent(id, &made, QPrint::kComponentFeatureAccessor);
        std::unique_ptr<QPrint::ComponentIntf> owner(made);
        auto* accessor = dynamic_cast<QPrint::FeatureAccessor*>(made);
        if (!accessor) continue;
        accessor->SetDestinationContext(&destination);
        const DWORD result = accessor->ApplyFeatures(path.get(), &shown);
        std::printf("feature accessor %s: %u\n", U8(QPrint::ComponentClassName(id)).c_str(), unsigned(result));
        if (result == 0) break;
      }
    }
    ClosePrinter(printer);
  }
  std::ofstream out(file, std::ios::binary);
  out << path->ToXml();
  if (!out) {
    std::fprintf(stderr, "tovhost hub configure: cannot write '%s'\n", file.c_str());
    return 1;
  }
  if (!configured) {
    std::fprintf(stderr, "tovhost hub configure: the device was not identified\n");
    return 1;
  }
  return 0;
}

int PortCreate(const Args& a) {
  std::string file, queue;
  if (!PathOptions(a, file, queue)) {
    std::fprintf(stderr, "usage: hub port create --printpath FILE [--queue Q]\n");
    return 2;
  }
  auto path = LoadPath(file, "port");
  if (!path) return 1;
  const std::u16string printer = W(queue);
  QPrint::ResourceLoader loader;
  platform::ClearPackageMonitorRequests();
  std::unique_ptr<QPrint::PortClient> client;
  bool ok = false;
  auto attribute = [&](const char16_t* name) { return path->GetStringAttribute(name); };
  if (!attribute(u"IPAddress").empty()) {
    client = std::make_unique<QPrint::PortClient>(loader, attribute(u"IPAddress"), path.get());
    ok = client->CreateIpPort(printer);
  } else if (!attribute(u"HostnameAddress").empty()) {
    client = std::make_unique<QPrint::PortClient>(loader, attribute(u"HostnameAddress"), path.get());
    ok = client->CreateHostPort(printer);
  } else if (!attribute(u"IPXSPXAddress").empty()) {
    client = std::make_unique<QPrint::PortClient>(loader, attribute(u"IPXSPXAddress"), path.get());
    ok = client->CreateIpxPort(printer);
  } else if (!attribute(u"NetOSAddress").empty()) {
    client = std::make_unique<QPrint::PortClient>(loader, attribute(u"NetOSAddress"), path.get());
    ok = client->CreateNetOSPort(printer);
  } else if (!attribute(u"UNCPath").empty()) {
    client = std::make_unique<QPrint::PortClient>(loader, attribute(u"UNCPath"), path.get());
    ok = client->CreateUncPort(printer);
  } else {
    std::fprintf(stderr, "tovhost hub port create: the print path has no address to make a port for\n");
    return 1;
  }
  for (const auto& r : platform::RecordedPackageMonitorRequests())
    std::printf("request %s %s: %u bytes, status %u\n", U8(r.monitor).c_str(), U8(r.command).c_str(),
                unsigned(r.input.size()), unsigned(r.status));
  if (!ok) {
    std::fprintf(stderr,
                 "tovhost hub port create: no port was found or made (error %u; are the package's port monitors "
                 "installed?)\n",
                 unsigned(client->lastError()));
    return 1;
  }
  std::printf("port: %s%s\n", U8(client->resultPortName()).c_str(), client->newPortCreated() ? " (new)" : "");
  return 0;
}

int DiscoverLocal(const Args& a) {
  if (!a.empty()) {
    std::fprintf(stderr, "usage: hub discover local\n");
    return 2;
  }
  QPrint::LocalPortDiscovery service;
  QPrint::PrintPathList results;
  if (service.Discover(nullptr, nullptr, results, 0x8) != 0) {
    std::fprintf(stderr, "tovhost hub discover: the local ports could not be listed\n");
    return 1;
  }
  for (auto& p : results)
    std::printf("%s\t%s\n", U8(p->GetStringAttribute(u"DisplayString")).c_str(),
                U8(p->GetStringAttribute(u"Address")).c_str());
  return 0;
}

// Browses for network printers and resolves each one found as it comes, as
// the search dialog does when one is picked: "name<TAB>address" (no address when the
// service did not resolve; the host name where the address names a host that
// leads back to it, unless the user's "TCPAddressDiscovery" setting is 1).
int DiscoverTcpip(const Args& a) {
  QPrint::TCPIPAddressDiscovery service;
  DWORD timeout = service.browseTimeout();
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == "--timeout" && i + 1 < a.size() && !a[i + 1].empty() &&
        a[i + 1].find_first_not_of("0123456789") == std::string::npos && a[i + 1].size() <= 9) {
      timeout = DWORD(std::stoul(a[++i]));
    } else {
      std::fprintf(stderr, "usage: hub discover tcpip [--timeout MS]\n");
      return 2;
    }
  }
  if (service.GetCapabilities() != 0x38) {
    std::fprintf(stderr, "tovhost hub discover: the DNS-SD module TOVSIB31.DLL is not in the driver's folder\n");
    return 1;
  }
  service.ConfigureSearch("_pdl-datastream._tcp.", 0, timeout, false);
  QPrint::PrintPathList results;
  if (DWORD rc = service.DiscoverAndResolve(nullptr, results, 2791); rc != 0) {
    std::fprintf(stderr, "tovhost hub discover: the search failed (%u)\n", unsigned(rc));
    return 1;
  }
  if (results.empty())
    std::fprintf(stderr, "tovhost hub discover: no network printer answered (the name server is HKLM "
                         "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters NameServer)\n");
  for (auto& p : results) {
    std::printf("%s\t%s\n", U8(p->GetStringAttribute(u"DisplayString")).c_str(),
                U8(p->GetStringAttribute(u"Address")).c_str());
  }
  return 0;
}

// The shell's dialogs over the network (scripted with --ui-script): the
// item dialog, or the folder browser where the reported Windows version is
// older than 6.0 (TOV_WINVER); "share path<TAB>share path" of the printer
// chosen.
int DiscoverShare(const Args& a) {
  if (a.size() == 1 && a[0] == "--help") {
    std::printf("usage: hub discover share   (with --ui-script, --ui-dump, --ui-png)\n"
                "  lets the person choose a printer another computer shares: the item dialog in the\n"
                "  Network, or the folder browser for printers on Windows versions before 6.0\n"
                "  (TOV_WINVER=5.1); prints the share's display string and path\n");
    return 0;
  }
  if (!a.empty()) {
    std::fprintf(stderr, "usage: hub discover share\n");
    return 2;
  }
  QPrint::UNCPathDiscovery service;
  QPrint::PrintPathList results;
  if (service.Discover(nullptr, nullptr, results, 0x8) != 0 || results.empty()) {
    std::fprintf(stderr, "tovhost hub discover: no shared printer was chosen\n");
    return 1;
  }
  for (auto& p : results)
    std::printf("%s\t%s\n", U8(p->GetStringAttribute(u"DisplayString")).c_str(),
                U8(p->GetStringAttribute(u"UNCPath")).c_str());
  return 0;
}

// A typed address ([community@]address[:port], host, port or WSD port name)
// as the TCP/IP service reads it; the community is not shown.
int Resolve(const Args& a) {
  std::string queue;
  if (a.empty() || a[0].empty() || (a.size() != 1 && !(a.size() == 3 && a[1] == "--queue"))) {
    std::fprintf(stderr, "usage: hub resolve ADDRESS [--queue Q]\n");
    return 2;
  }
  if (a.size() == 3) queue = a[2];
  QPrint::PrintPathList results;
  const std::u16string text = W(a[0]);
  if (QPrint::UNCPathDiscovery::IsSharePath(text)) {
    QPrint::UNCPathDiscovery shares;
    shares.ResolveAddress(nullptr, text, W(queue), text, W(queue), results);
    QPrint::PrintPath& path = *results.front();
    std::printf("UNCPath: %s\n", U8(path.GetStringAttribute(u"UNCPath")).c_str());
    std::printf("kind: %s\n", path.GetNumericAttribute(u"WindowsUNC") == 1             ? "share"
                               : !path.GetStringAttribute(u"NetOSAddress").empty() ? "network-OS queue"
                                                                                    : "not reachable");
    return 0;
  }
  QPrint::TCPIPAddressDiscovery service;
  if (service.ResolveAddress(nullptr, text, W(queue), text, W(queue), results) != 0 || results.empty()) {
    std::fprintf(stderr, "tovhost hub resolve: '%s' is not an address the TCP/IP service takes\n", a[0].c_str());
    return 1;
  }
  QPrint::PrintPath& path = *results.front();
  for (const char16_t* name : {u"Address", u"IPAddress", u"HostnameAddress", u"WSDAddress"}) {
    const std::u16string value = path.GetStringAttribute(name);
    if (!value.empty()) std::printf("%s: %s\n", U8(name).c_str(), U8(value).c_str());
  }
  // A path without a port is probed as the service's verification does: on
  // the device's default port.
  const DWORD port = path.GetNumericAttribute(u"Port");
  const unsigned probed = unsigned(QPrint::MapDevicePort(port == 0xFFFFFFFFu ? 0 : port));
  if (port == 0xFFFFFFFFu)
    std::printf("Port: none (probed on %u)\n", probed);
  else
    std::printf("Port: %u (probed on %u)\n", unsigned(port), probed);
  std::printf("community: %s\n", path.GetStringAttribute(u"QuesSNMPCommunityName").empty() ? "none" : "set");
  return 0;
}

int Creg(const Args& a) {
  const char* usage = "usage: hub creg dump FILE | hub creg save|restore QUEUE DEVICE\n";
  if (a.size() == 2 && a[0] == "dump") {
    HANDLE file = CreateFileW(W(a[1]).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      std::fprintf(stderr, "tovhost hub creg: cannot read '%s'\n", a[1].c_str());
      return 1;
    }
    QPrint::CacheRecord record;
    while (QPrint::ReadCacheRecord(file, record))
      std::printf("%s: type %u, %u bytes\n", U8(record.name).c_str(), unsigned(record.type),
                  unsigned(record.data.size()));
    CloseHandle(file);
    return 0;
  }
  if (a.size() != 3 || (a[0] != "save" && a[0] != "restore")) {
    std::fprintf(stderr, "%s", usage);
    return 2;
  }
  HANDLE printer = nullptr;
  if (!OpenPrinterW(W(a[1]).c_str(), &printer, nullptr)) {
    std::fprintf(stderr, "tovhost hub creg: no queue '%s'\n", a[1].c_str());
    return 1;
  }
  bool ok;
  if (a[0] == "save") {
    ok = QPrint::SavePrinterBidiCache(printer, W(a[2]));
    if (ok) std::printf("%s\n", U8(QPrint::RegistryCache().GetFileName(QPrint::SanitizeCacheName(W(a[2])))).c_str());
  } else {
    // An administrator's handle writes the queue; a user's values go through
    // the print monitor.
    HANDLE admin = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (OpenPrinterW(W(a[1]).c_str(), &admin, &all)) {
      ok = QPrint::RestorePrinterBidiCache(admin, W(a[1]), W(a[2]), nullptr);
      ClosePrinter(admin);
    } else {
      PrinterSettings settings(printer);
      ok = QPrint::RestorePrinterBidiCache(nullptr, W(a[1]), W(a[2]), &settings.GetDeferredValues());
      if (ok && !settings.FlushThroughMonitor()) {
        ClosePrinter(printer);
        std::fprintf(stderr, "tovhost hub creg: restore failed (the print monitor did not take the values of '%s')\n",
                     a[2].c_str());
        return 1;
      }
    }
  }
  ClosePrinter(printer);
  if (!ok) {
    std::fprintf(stderr, "tovhost hub creg: %s failed (no cached values for '%s')\n", a[0].c_str(), a[2].c_str());
    return 1;
  }
  return 0;
}

}  // namespace

// configure, port, discover, creg; -1 for other verbs.
int HubDiscovery(const Args& a) {
  if (a.empty()) return -1;
  const Args rest(a.begin() + 1, a.end());
  if (a[0] == "configure") return Configure(rest);
  if (a[0] == "port") {
    if (!rest.empty() && rest[0] == "create") return PortCreate(Args(rest.begin() + 1, rest.end()));
    std::fprintf(stderr, "usage: hub port create --printpath FILE [--queue Q]\n");
    return 2;
  }
  if (a[0] == "discover") {
    if (!rest.empty() && rest[0] == "local") return DiscoverLocal(Args(rest.begin() + 1, rest.end()));
    if (!rest.empty() && rest[0] == "tcpip") return DiscoverTcpip(Args(rest.begin() + 1, rest.end()));
    if (!rest.empty() && rest[0] == "share") return DiscoverShare(Args(rest.begin() + 1, rest.end()));
    std::fprintf(stderr, "usage: hub discover local | hub discover tcpip [--timeout MS] | hub discover share\n");
    return 2;
  }
  if (a[0] == "creg") return Creg(rest);
  if (a[0] == "resolve") return Resolve(rest);
  return -1;
}

}  // namespace tovhost
