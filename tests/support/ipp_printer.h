// A real IPP printer for tests: Debian's ippeveprinter on a free TCP port of
// the loopback address, with the attributes of a test device. Its service
// announcement goes to a private message bus of the test (started with it),
// never to the machine's. Both stop with the destructor, and by themselves
// after a minute at the latest.
#pragma once
#include <string>
#include <vector>
#include <sys/types.h>

namespace tovtest {

class IppPrinter {
 public:
  // attributes: lines of an ippeveprinter attribute file ("ATTR type name value").
  // extra: more ippeveprinter options, such as "-S" and a strings file.
  IppPrinter(const std::string& folder, const std::string& attributes, const std::vector<std::string>& extra = {});
  ~IppPrinter();
  IppPrinter(const IppPrinter&) = delete;
  IppPrinter& operator=(const IppPrinter&) = delete;

  bool running() const { return printer_ > 0; }
  int port() const { return port_; }
  // "ipp://127.0.0.1:<port>/ipp/print"
  std::string uri() const;

  // What the printer and the bus wrote, for a failure message.
  std::string Log() const;

  static int FreeTcpPort();

 private:
  void Stop(pid_t& pid);

  std::string folder_;
  pid_t bus_ = -1;
  pid_t printer_ = -1;
  int port_ = 0;
};

}  // namespace tovtest
