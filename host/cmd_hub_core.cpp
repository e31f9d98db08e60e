// tovhost hub components: the hub's registered components in registry order
// (kind, class id, class name, display name from the hub's resource module).
#include <cstdio>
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
