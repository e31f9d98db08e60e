// tovhost port-inspect classify|resolve NAME : how a queue's port reaches its
// device (kind, host, port number, monitor data and device address).
#include <cstdio>
#include <memory>
#include <string>

#include "foundation/printer_port.h"
#include "host_command.h"
#include "platform/text.h"
#include "win32/windows.h"

namespace {

using tovhost::Args;

std::string U(const std::u16string& s) { return platform::ToUtf8(s); }

int Usage() {
  std::fprintf(stderr,
               "usage: port-inspect classify NAME [--no-follow] [--no-parse]\n"
               "       port-inspect resolve NAME\n"
               "NAME is a port name, or --queue QUEUE for the port of a queue\n");
  return 2;
}

void PrintPort(PrinterPort& port) {
  std::printf("port: %s\n", U(port.portName()).c_str());
  std::printf("kind: %d (%s)\n", port.kind(), PortKindName(port.kind()));
  std::printf("host: %s\n", U(port.hostAddress()).c_str());
  std::printf("port number: %d\n", port.portNumber());
}

int PortInspect(const Args& a) {
  if (a.size() < 2) return Usage();
  const std::string& action = a[0];
  bool follow = true, parse = true;
  std::string queue, name;
  for (size_t i = 1; i < a.size(); ++i) {
    if (a[i] == "--no-follow") follow = false;
    else if (a[i] == "--no-parse") parse = false;
    else if (a[i] == "--queue" && i + 1 < a.size()) queue = a[++i];
    else name = a[i];
  }
  if (queue.empty() && name.empty()) return Usage();
  std::u16string wideQueue = platform::FromUtf8(queue), wideName = platform::FromUtf8(name);
  std::unique_ptr<PrinterPort> port =
      queue.empty() ? std::make_unique<PrinterPort>(PrinterPort::FromPortName{}, wideName.c_str())
                    : std::make_unique<PrinterPort>(wideQueue.c_str(), nullptr);
  if (port->portName().empty()) {
    std::fprintf(stderr, "no port: %s\n", queue.empty() ? name.c_str() : queue.c_str());
    return 1;
  }
  port->SetParseUnknownAsAddress(parse);
  port->SetFollowClientPorts(follow);

  if (action == "classify") {
    bool ok = port->ClassifyPort(follow);
    PrintPort(*port);
    if (!ok) std::printf("classified: no\n");
    return ok ? 0 : 1;
  }
  if (action == "resolve") {
    bool resolved = port->ResolvePortData();
    std::printf("monitor: %s\n", U(port->monitorName()).c_str());
    std::printf("description: %s\n", U(port->monitorDescription()).c_str());
    std::printf("monitor data: %s\n", resolved ? "yes" : "no");
    // The SNMP community is a credential: only whether one is set is shown.
    std::printf("snmp community: %s\n", port->GetSnmpCommunity().empty() ? "none" : "set");
    std::u16string address;
    bool hasAddress = port->GetHostAddress(address);
    PrintPort(*port);
    char16_t device[260] = {};
    if (GetPortHostAddress(port->portName().c_str(), device, nullptr, port->printer()))
      std::printf("device address: %s\n", U(device).c_str());
    else
      std::printf("device address: none\n");
    return hasAddress || resolved ? 0 : 1;
  }
  return Usage();
}

}  // namespace

TOVHOST_COMMAND("port-inspect", "port-inspect classify|resolve NAME|--queue Q  how a port reaches its device",
                PortInspect);
