// tovhost hub policy show [--refresh]: the managed-print policy in effect and
// where each value comes from; hub mpl dump SOURCE [--reload] [--fleet]: a
// managed printer list's groups and print paths as readable lines.
#include <cstdio>
#include <cstring>
#include <string>

#include "host_command.h"
#include <fstream>
#include <sstream>

#include "hub/cached_file_reader.h"
#include "hub/features_applicator.h"
#include "hub/managed_list_discovery.h"
#include "hub/print_path.h"
#include "hub/printer_settings.h"
#include "hub/registry_values.h"
#include "hub/managed_print_policy.h"
#include "hub/printer_list.h"
#include "platform/text.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/system.h"

namespace tovhost {
namespace {

std::string U8(const std::u16string& s) { return platform::ToUtf8(s); }

// Values shown by `policy show`; the community name is a secret of the
// devices and is never shown.
const char16_t* const kShownValues[] = {
    u"Restricted", u"ShowDriverSettings", u"ShowDeviceAddress", u"ShowMakePermanent", u"ShowProfiles",
    u"LocalPorts", u"NetworkShares", u"RendezvousTCPIP", u"Bluetooth", u"Color", u"RequireJXDevices",
    u"CheckStatus", u"DeviceVerifyLevel", u"WhenPrinting", u"JXManagedPrinterListURL", u"CustomMPLCount",
    u"JobDeliveryURL", u"JobDeliveryModule", u"JobDeliveryAPIName", u"JobCompleteURL", u"JobAccountingURL",
    u"JobAccountingModule", u"JobAccountingAPIName", u"Userid", u"VendorPortName", u"PolicyInfoLinkName",
    u"PolicyInfoLinkURL", u"RefreshPolicy", u"SEPMinimumPasswordLength", u"AllowUserDefaults",
};

// The value as text ("" when absent) read from one key.
bool ReadValue(HKEY key, const char16_t* name, std::string& out) {
  if (!key) return false;
  DWORD number = 0;
  std::u16string text;
  if (QPrint::ReadRegistryDword(key, name, number)) {
    out = std::to_string(number);
  } else if (QPrint::ReadRegistryString(key, name, text)) {
    out = "\"" + U8(text) + "\"";
  } else {
    return false;
  }
  return true;
}

int PolicyShow(const Args& a) {
  bool refresh = false;
  for (const std::string& s : a) {
    if (s == "--refresh") refresh = true;
    else if (s == "--help" || s == "-h") {
      std::printf("usage: hub policy show [--refresh]\n"
                  "  the managed-print policy in effect: each value and where it comes from (cache, server,\n"
                  "  directory, default); --refresh fetches the policy again\n");
      return 0;
    } else {
      std::fprintf(stderr, "usage: hub policy show [--refresh]\n");
      return 2;
    }
  }
  QPrint::ManagedPrintPolicy policy;
  policy.IsEnabled(nullptr, false);
  if (refresh) {
    // A refresh keeps a fresh cache; asked for here, the cache is made
    // stale first (a fetch time ahead of the clock is never fresh).
    if (HKEY cache = policy.cacheKey()) {
      DWORD ahead = 0xFFFFFFFFu;
      RegSetValueExW(cache, u"LastPolicyQuery", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&ahead), sizeof ahead);
    }
    policy.ForceRefresh();
  }
  const bool directory = policy.IsDirectoryPolicyActive();
  const bool server = policy.serverPolicyActive();
  // Fetched by this run (server) or taken from a fresh session cache (cache).
  const std::string origin = directory ? "directory" : !server ? "default" : policy.fetched() ? "server" : "cache";
  std::printf("policy: %s\n", directory ? "directory" : server ? "server" : "none");
  std::printf("location: %s\n", U8(policy.lastLocation()).c_str());
  std::printf("local address: %s\n", U8(policy.localAddress()).c_str());
  HKEY key = directory ? policy.directoryKey() : server ? policy.cacheKey() : nullptr;
  for (const char16_t* name : kShownValues) {
    std::string value;
    if (ReadValue(key, name, value))
      std::printf("%s = %s (%s)\n", U8(name).c_str(), value.c_str(), origin.c_str());
    else
      std::printf("%s: default\n", U8(name).c_str());
  }
  std::printf("colour allowed now: %s\n", policy.IsColorAllowed(true) ? "yes" : "no");
  // A value the hub refuses is told in one line, and the run fails.
  if (const std::u16string problem = QPrint::CustomListCountProblem(&policy); !problem.empty()) {
    std::fprintf(stderr, "tovhost hub policy: %s\n", U8(problem).c_str());
    return 1;
  }
  return 0;
}

int MplDump(const Args& a) {
  std::string source;
  bool reload = false, fleet = false;
  for (const std::string& s : a) {
    if (s == "--reload") reload = true;
    else if (s == "--fleet") fleet = true;
    else if (s == "--help" || s == "-h") {
      std::printf("usage: hub mpl dump SOURCE [--reload] [--fleet]\n"
                  "  a managed printer list (file, http(s) URL, or QRL:SOURCE for a fleet list) as lines:\n"
                  "  group, display name, address, model; --reload bypasses the session cache\n");
      return 0;
    } else if (source.empty()) {
      source = s;
    } else {
      std::fprintf(stderr, "usage: hub mpl dump SOURCE [--reload] [--fleet]\n");
      return 2;
    }
  }
  if (source.empty()) {
    std::fprintf(stderr, "usage: hub mpl dump SOURCE [--reload] [--fleet]\n");
    return 2;
  }
  const std::u16string where = platform::FromUtf8(source);
  if (reload) {
    QPrint::CachedFileReader cache;
    cache.OpenCacheKey();
    cache.RemoveCachedCopy(where);
  }
  QPrint::ManagedListParser parser;
  parser.SetSourceName(where);
  DWORD added = 0;
  DWORD status = parser.ParseList(where, &added, nullptr, fleet ? 1 : 0);
  if (status != 0) {
    std::fprintf(stderr, "tovhost hub mpl dump: the list '%s' was not read (status %lu)\n", source.c_str(),
                 static_cast<unsigned long>(status));
    return 1;
  }
  // What a bound left out is said, and the run does not pass for whole.
  const bool leftOut = !parser.problem().empty();
  if (leftOut) std::fprintf(stderr, "tovhost hub mpl dump: %s\n", U8(parser.problem()).c_str());
  if (parser.groupCount() == 0) {
    std::fprintf(stderr, "tovhost hub mpl dump: no printers in '%s' (missing, unreadable or empty list)\n",
                 source.c_str());
    return 1;
  }
  std::u16string name;
  size_t printers = 0;
  // Oldest group first, as the list names them.
  for (DWORD i = parser.groupCount(); i-- > 0;) {
    QPrint::ManagedListParser::Group* g = parser.GetGroup(i, name);
    if (!g) continue;
    std::printf("group \"%s\"%s: %zu\n", U8(name).c_str(), g->isDefault ? " (default)" : "", g->paths.size());
    for (const auto& path : g->paths) {
      ++printers;
      std::printf("  %s | %s | %s\n", U8(path->GetStringAttribute(u"PrinterName")).c_str(),
                  U8(path->GetStringAttribute(u"Address")).c_str(), path->device.modelName.c_str());
    }
  }
  std::printf("%zu printers in %lu groups\n", printers, static_cast<unsigned long>(parser.groupCount()));
  return leftOut ? 1 : 0;
}

// The queue's values the applicator writes, as they stand afterwards.
const char16_t* const kAppliedValues[] = {
    u"QuesPSLanguageLevel", u"QuesBIDIIsColorDevice", u"QuesIsColorDevice", u"QuesDisableDuplex",
    u"QuesDisableJobRetention", u"QuesPagesPerMinute", u"mplDestinationType", u"DeviceConfigAddress",
    u"JobDelivery", u"mplJobDeliveryURL", u"mplJobDeliveryModule", u"mplJobAccountingURL", u"mplJobAccountingModule",
    u"PDL-PostScript", u"PDL-PCL3", u"PDL-PCL5", u"PDL-PCL6",
};

int FeaturesApply(const Args& a) {
  std::string queue, file;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == "--help" || a[i] == "-h") {
      std::printf("usage: hub features apply QUEUE --printpath FILE\n"
                  "  writes what the destination (a print-path XML file) and the managed policy imply into the\n"
                  "  queue, and shows the values written\n");
      return 0;
    }
    if (a[i] == "--printpath" && i + 1 < a.size()) file = a[++i];
    else if (queue.empty() && a[i].rfind("--", 0) != 0) queue = a[i];
    else {
      std::fprintf(stderr, "usage: hub features apply QUEUE --printpath FILE\n");
      return 2;
    }
  }
  if (queue.empty() || file.empty()) {
    std::fprintf(stderr, "usage: hub features apply QUEUE --printpath FILE\n");
    return 2;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "tovhost hub features apply: cannot read '%s'\n", file.c_str());
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::unique_ptr<QPrint::PrintPath> path = QPrint::PrintPathFromXml(text.str().c_str());
  if (!path) {
    std::fprintf(stderr, "tovhost hub features apply: '%s' is not a print-path document\n", file.c_str());
    return 1;
  }
  const std::u16string q = platform::FromUtf8(queue);
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(q.c_str()), &printer, nullptr)) {
    std::fprintf(stderr, "tovhost hub features apply: no queue '%s'\n", queue.c_str());
    return 1;
  }
  QPrint::ManagedPrintPolicy policy;
  {
    PrinterSettings writer(printer);
    QPrint::PrinterFeaturesApplicator applicator(&policy, writer, path.get());
    applicator.ApplyDeviceAttributes(q);
    std::printf("policy defaults: %s\n", applicator.ApplyPolicyDefaults(q) ? "changed" : "unchanged");
  }
  for (const char16_t* name : kAppliedValues) {
    DWORD type = 0, needed = 0;
    BYTE data[2048] = {};
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, data, sizeof data - 2, &needed) != ERROR_SUCCESS) {
      std::printf("%s: absent\n", U8(name).c_str());
    } else if (type == REG_DWORD) {
      DWORD v;
      std::memcpy(&v, data, 4);
      std::printf("%s = %lu\n", U8(name).c_str(), static_cast<unsigned long>(v));
    } else {
      std::printf("%s = \"%s\"\n", U8(name).c_str(), U8(reinterpret_cast<const char16_t*>(data)).c_str());
    }
  }
  ClosePrinter(printer);
  return 0;
}

}  // namespace

// policy, mpl and features; -1 for other verbs.
int HubPolicy(const Args& a) {
  if (a.size() >= 2 && a[0] == "policy" && a[1] == "show") return PolicyShow(Args(a.begin() + 2, a.end()));
  if (a.size() >= 2 && a[0] == "mpl" && a[1] == "dump") return MplDump(Args(a.begin() + 2, a.end()));
  if (a.size() >= 2 && a[0] == "features" && a[1] == "apply") return FeaturesApply(Args(a.begin() + 2, a.end()));
  if (!a.empty() && (a[0] == "policy" || a[0] == "mpl" || a[0] == "features")) {
    std::fprintf(stderr, "usage: hub policy show [--refresh] | hub mpl dump SOURCE [--reload] [--fleet] | "
                 "hub features apply QUEUE --printpath FILE\n");
    return 2;
  }
  return -1;
}

}  // namespace tovhost
