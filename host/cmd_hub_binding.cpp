// tovhost hub switch|bind : the queue binding of the hub run in this
// process with the module's own seams.
//   hub switch QUEUE ADDRESS [--port-only]  the queue pointed at a typed
//                                           address or an existing port
//   hub bind QUEUE [--quiet]                a static queue bound to the
//                                           device behind its port
#include <cstdio>
#include <string>

#include "binding/binding_services.h"
#include "host_command.h"
#include "hub/printing_extension.h"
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

}  // namespace

// switch and bind; -1 for other verbs.
int HubBinding(const Args& a) {
  if (!a.empty() && a[0] == "switch") return Switch(Args(a.begin() + 1, a.end()));
  if (!a.empty() && a[0] == "bind") return Bind(Args(a.begin() + 1, a.end()));
  return -1;
}

}  // namespace tovhost
