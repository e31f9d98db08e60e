// tovhost hub switch|bind : the queue binding of the hub run in this
// process with the module's own seams.
//   hub switch QUEUE ADDRESS [--port-only]  the queue pointed at a typed
//                                           address or an existing port
//   hub bind QUEUE [--quiet]                a static queue bound to the
//                                           device behind its port
//   hub make-permanent QUEUE                the queue's current destination
//                                           made a queue of its own
//   hub install-monitor [--driver NAME]     the package's print monitor
//                                           installed or brought up to date
#include <cstdio>
#include <string>

#include "binding/binding_services.h"
#include "host_command.h"
#include "hub/printing_extension.h"
#include "hub/monitor_install.h"
#include "hub/queue_binding.h"
#include "platform/text.h"
#include "win32/spooler.h"

namespace tovhost {
namespace {

struct Seams {
  Seams() { hub::SetHubServices(&services); }
  ~Seams() {
    hub::ShutdownPrintingExtensions();
    hub::SetHubServices(nullptr);
  }
  hub::binding::BindingServices services;
};

bool Has(const Args& a, const char* option) {
  for (const auto& s : a)
    if (s == option) return true;
  return false;
}

int Switch(const Args& a) {
  if (Has(a, "--help")) {
    std::printf("usage: hub switch QUEUE ADDRESS [--port-only]\n");
    return 0;
  }
  if (a.size() < 2 || a[0].empty() || a[1].empty()) {
    std::fprintf(stderr, "usage: hub switch QUEUE ADDRESS [--port-only]\n");
    return 2;
  }
  Seams seams;
  const std::u16string queue = platform::FromUtf8(a[0]);
  if (!hub::binding::ApplyAddressToQueue(queue, platform::FromUtf8(a[1]), Has(a, "--port-only"))) {
    std::fprintf(stderr, "tovhost hub switch: '%s' was not switched to '%s' (nothing resolved the address, or the "
                 "destination was refused)\n", a[0].c_str(), a[1].c_str());
    return 1;
  }
  std::printf("queue \"%s\" switched to \"%s\"\n", a[0].c_str(), a[1].c_str());
  return 0;
}

int Bind(const Args& a) {
  if (Has(a, "--help")) {
    std::printf("usage: hub bind QUEUE [--quiet]\n");
    return 0;
  }
  if (a.empty() || a[0].empty()) {
    std::fprintf(stderr, "usage: hub bind QUEUE [--quiet]\n");
    return 2;
  }
  Seams seams;
  const std::u16string queue = platform::FromUtf8(a[0]);
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(const_cast<LPWSTR>(queue.c_str()), &printer, &defaults)) {
    std::fprintf(stderr, "tovhost hub bind: cannot open '%s' with full access (error %u)\n", a[0].c_str(),
                 GetLastError());
    return 1;
  }
  const int result = hub::binding::BindQueueToDevice(printer, queue, nullptr, !Has(a, "--quiet"));
  ClosePrinter(printer);
  if (result != 1) {
    std::fprintf(stderr, "tovhost hub bind: the queue '%s' could not be read\n", a[0].c_str());
    return 1;
  }
  std::printf("queue \"%s\" bound\n", a[0].c_str());
  return 0;
}

int MakePermanent(const Args& a) {
  if (Has(a, "--help")) {
    std::printf("usage: hub make-permanent QUEUE\n");
    return 0;
  }
  if (a.empty() || a[0].empty()) {
    std::fprintf(stderr, "usage: hub make-permanent QUEUE\n");
    return 2;
  }
  Seams seams;
  const std::u16string queue = platform::FromUtf8(a[0]);
  hub::ExtensionRef ext(queue.c_str());
  if (!ext) {
    std::fprintf(stderr, "tovhost hub make-permanent: no extension for '%s'\n", a[0].c_str());
    return 1;
  }
  if (ext->RunMakePermanent(nullptr, queue.c_str()) != 1) {
    std::fprintf(stderr, "tovhost hub make-permanent: no permanent queue was made for '%s' (no current "
                 "destination, cancelled or refused)\n", a[0].c_str());
    return 1;
  }
  std::printf("permanent queue made for \"%s\"\n", a[0].c_str());
  return 0;
}

int InstallMonitor(const Args& a) {
  if (Has(a, "--help")) {
    std::printf("usage: hub install-monitor [--driver NAME]\n");
    return 0;
  }
  std::u16string driver;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == "--driver" && i + 1 < a.size()) {
      driver = platform::FromUtf8(a[++i]);
    } else {
      std::fprintf(stderr, "usage: hub install-monitor [--driver NAME]\n");
      return 2;
    }
  }
  if (InstallPrintMonitor(driver.empty() ? nullptr : driver.c_str()) != 1) {
    std::fprintf(stderr, "tovhost hub install-monitor: the monitor was not installed (refused, files missing, or "
                 "the installed copy is as new)\n");
    return 1;
  }
  std::printf("monitor installed\n");
  return 0;
}

}  // namespace

// switch, bind, make-permanent and install-monitor; -1 for other verbs.
int HubBinding(const Args& a) {
  if (!a.empty() && a[0] == "make-permanent") return MakePermanent(Args(a.begin() + 1, a.end()));
  if (!a.empty() && a[0] == "install-monitor") return InstallMonitor(Args(a.begin() + 1, a.end()));
  if (!a.empty() && a[0] == "switch") return Switch(Args(a.begin() + 1, a.end()));
  if (!a.empty() && a[0] == "bind") return Bind(Args(a.begin() + 1, a.end()));
  return -1;
}

}  // namespace tovhost
