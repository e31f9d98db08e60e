// tovhost hub components: the hub's registered components in registry order
// (kind, class id, class name, display name from the hub's resource module).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host_command.h"
#include "hub/components.h"
#include "hub/resource_loader.h"
#include "platform/text.h"

namespace tovhost {

int HubComponents(const Args& a) {
  if (!a.empty() && (a[0] == "--help" || a[0] == "-h")) {
    std::printf("usage: hub components\n  the registered components in registry order: kind, class id, class, "
                "display name\n");
    return 0;
  }
  if (!a.empty()) {
    std::fprintf(stderr, "usage: hub components\n");
    return 2;
  }
  QPrint::ResourceLoader loader(u"tovhubres.dll");
  if (loader.module()) QPrint::SetComponentSharedValues(&loader, nullptr);
  for (const QPrint::ComponentEntry& e : QPrint::ListAllComponents()) {
    const GUID& g = e.registration.classId;
    char id[40];
    std::snprintf(id, sizeof id, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.Data1),
                  unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
    QPrint::ComponentDescription d;
    QPrint::GetComponentDescription(g, &d);
    std::string line = std::to_string(e.registration.kind) + " " + id + " " +
                       platform::ToUtf8(QPrint::ComponentClassName(g));
    if (!d.displayName.empty()) line += " \"" + platform::ToUtf8(d.displayName) + "\"";
    std::printf("%s\n", line.c_str());
  }
  QPrint::SetComponentSharedValues(nullptr, nullptr);
  return 0;
}

}  // namespace tovhost

// ---- hub printpath dump FILE [--to-xml OUT] ----

#include <fstream>
#include <sstream>

#include "foundation/multi_type_string.h"
#include "hub/destination_verify.h"
#include "win32/strings.h"
#include "hub/print_path.h"
#include "hub/target_history.h"
#include "hub/volatile_store.h"
#include "win32/registry.h"

namespace tovhost {
namespace {

std::string U8(const std::u16string& s) { return platform::ToUtf8(s); }
// A device text (ANSI code page) for the terminal.
std::string A8(const std::string& s) {
  std::u16string wide;
  MultiByteToWideString(s, wide, CP_ACP);
  return U8(wide);
}

void Dump(const QPrint::PrintPath& p) {
  std::printf("device: %s\n", p.hasDevice ? "yes" : "no");
  if (p.hasDevice) {
    std::printf("  model: %s\n", A8(p.device.modelName).c_str());
    std::printf("  friendly name: %s\n", A8(p.device.friendlyName).c_str());
    for (const QPrint::PdlInfo* pdl : p.device.pdls())
      std::printf("  pdl: family %u, %s, version %s\n", unsigned(pdl->family), A8(pdl->description).c_str(),
                  A8(pdl->version).c_str());
  }
  std::printf("discovery: %s\n", QPrint::WriteGuidText(p.discovery).c_str());
  for (const GUID& g : p.configurators) std::printf("configurator: %s\n", QPrint::WriteGuidText(g).c_str());
  for (const GUID& g : p.features) std::printf("feature: %s\n", QPrint::WriteGuidText(g).c_str());
  for (const auto& [name, a] : p.attributes) {
    if (a.kind == 0) std::printf("attribute %s = \"%s\"\n", U8(name).c_str(), U8(a.text).c_str());
    else if (a.kind == 1) std::printf("attribute %s = %u\n", U8(name).c_str(), unsigned(a.number));
    else std::printf("attribute %s = %u bytes\n", U8(name).c_str(), unsigned(a.bytes.size()));
  }
}

int PrintPathDump(const Args& a) {
  std::string file, out;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == "--to-xml" && i + 1 < a.size()) out = a[++i];
    else if (file.empty() && a[i].rfind("--", 0) != 0) file = a[i];
    else file = "-invalid-";
  }
  if (file.empty() || file == "-invalid-") {
    std::fprintf(stderr, "usage: hub printpath dump FILE [--to-xml OUT]\n");
    return 2;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "tovhost hub printpath: cannot read '%s'\n", file.c_str());
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  auto path = QPrint::PrintPathFromXml(text.str().c_str());
  if (!path) {
    std::fprintf(stderr, "tovhost hub printpath: '%s' is not a print-path document\n", file.c_str());
    return 1;
  }
  Dump(*path);
  if (!out.empty()) {
    std::ofstream o(out, std::ios::binary);
    o << path->ToXml();
    if (!o) {
      std::fprintf(stderr, "tovhost hub printpath: cannot write '%s'\n", out.c_str());
      return 1;
    }
  }
  return 0;
}

int History(const Args& a) {
  if (a.empty() || a.size() > 2 || (a[0] != "list" && a[0] != "clear")) {
    std::fprintf(stderr, "usage: hub history list|clear [PROFILE]\n");
    return 2;
  }
  const std::u16string profile = platform::FromUtf8(a.size() == 2 ? a[1] : "Default");
  if (!QPrint::IsValidProfileName(profile)) {
    std::fprintf(stderr, "tovhost hub history: '%s' is not a profile name\n", U8(profile).c_str());
    return 2;
  }
  const std::u16string key = std::u16string(kJXPrintSettingsKey) + u"\\" + profile + u"\\Target History";
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_ALL_ACCESS, &h) != ERROR_SUCCESS) {
    if (a[0] == "clear") return 0;
    std::fprintf(stderr, "tovhost hub history: no history for the profile '%s'\n", U8(profile).c_str());
    return 1;
  }
  QPrint::TargetHistory history(h, 2);
  RegCloseKey(h);
  history.Load();
  if (a[0] == "list") {
    int i = 0;
    for (auto it = history.entries().begin(); it != history.entries().end(); ++it, ++i)
      std::printf("%d %s\n", i, U8(history.GetEntryText(it)).c_str());
    if (!history.problem().empty()) {
      std::fprintf(stderr, "tovhost hub history: %s\n", U8(history.problem()).c_str());
      return 1;
    }
    return 0;
  }
  while (!history.entries().empty()) history.Remove(history.entries().front().Get());
  if (!history.Save()) {
    std::fprintf(stderr, "tovhost hub history: the history could not be written\n");
    return 1;
  }
  return 0;
}

int Verify(const Args& a) {
  if (a.size() < 2 || (a[0] != "ping" && a[0] != "url" && a[0] != "snmp")) {
    std::fprintf(stderr, "usage: hub verify ping|url|snmp ADDRESS [--port N]\n");
    return 2;
  }
  DWORD port = 9100;
  for (size_t i = 2; i < a.size(); ++i) {
    if (a[i] == "--port" && i + 1 < a.size()) {
      char* end = nullptr;
      const unsigned long n = std::strtoul(a[++i].c_str(), &end, 10);
      if (!end || *end || n > 0xFFFFFFFFul) {
        std::fprintf(stderr, "tovhost hub verify: '%s' is not a port\n", a[i].c_str());
        return 2;
      }
      port = DWORD(n);
    } else {
      std::fprintf(stderr, "usage: hub verify ping|url|snmp ADDRESS [--port N]\n");
      return 2;
    }
  }
  const DWORD type = a[0] == "url" ? 1 : a[0] == "ping" ? 2 : 3;
  QPrint::DestinationVerifyFactory factory;
  std::unique_ptr<QPrint::DestinationVerify> probe(factory.Create(platform::FromUtf8(a[1]), type, port));
  const bool ok = probe && probe->Verify();
  std::printf("%s\n", ok ? "verified" : "not verified");
  return ok ? 0 : 1;
}

}  // namespace

int HubCore(const Args& a) {
  if (!a.empty() && a[0] == "printpath") {
    if (a.size() >= 2 && a[1] == "dump") return PrintPathDump(Args(a.begin() + 2, a.end()));
    std::fprintf(stderr, "usage: hub printpath dump FILE [--to-xml OUT]\n");
    return 2;
  }
  if (!a.empty() && a[0] == "history") return History(Args(a.begin() + 1, a.end()));
  if (!a.empty() && a[0] == "verify") return Verify(Args(a.begin() + 1, a.end()));
  return -1;
}

}  // namespace tovhost
