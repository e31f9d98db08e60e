// Checks that a destination answers before a job goes to it (an HTTP
// request, a TCP connection or an SNMP connection), and the record of the
// current job's chosen destination.
#pragma once
#include <memory>
#include <string>

#include "hub/print_path.h"
#include "win32/base.h"

namespace QPrint {

// The TCP port of a port value: 0 and 1 give 9100, 2 gives 9101, 3 gives
// 9102; larger values are ports as they are. One table for verification,
// discovery and port creation.
DWORD MapDevicePort(DWORD value);

// An IPv4 or IPv6 address, or a host name that neither begins nor ends with
// '.' and holds no character a host name cannot have.
bool IsAcceptableProbeAddress(const std::u16string& address);

class DestinationVerify {
 public:
  explicit DestinationVerify(const std::u16string& address, DWORD port = 9100) : address(address), port(port) {}
  virtual ~DestinationVerify() = default;
  virtual bool Verify() = 0;
  std::u16string address;
  DWORD port;
};

// A TCP connection to the address and the mapped port.
class DestinationVerifyPING : public DestinationVerify {
 public:
  using DestinationVerify::DestinationVerify;
  bool Verify() override;
};

// An SNMP connection of the bidi library to the address; no connection
// object means not verified.
class DestinationVerifyPML : public DestinationVerify {
 public:
  using DestinationVerify::DestinationVerify;
  bool Verify() override;
};

// An HTTP request (agent "ZOR", 1500 ms time-outs); only "http://" URLs.
class DestinationVerifyURL : public DestinationVerify {
 public:
  using DestinationVerify::DestinationVerify;
  bool Verify() override;
};

class DestinationVerifyFactory {
 public:
  virtual ~DestinationVerifyFactory() = default;
  // 1 URL, 2 TCP, 3 SNMP; null for other types.
  virtual DestinationVerify* Create(const std::u16string& address, DWORD type, DWORD port);
};

class DestinationContext {
 public:
  DestinationContext(const std::u16string& printerName, const char16_t* text = nullptr);
  virtual ~DestinationContext() = default;
  virtual std::u16string GetText() const { return m_text; }
  virtual bool IsContext() const { return true; }

  void SetPrintPath(PrintPath* path) { m_path.reset(path); }
  PrintPath* printPath() const { return m_path.get(); }
  void SetPrinterName(const std::u16string& name) { m_printerName = name; }
  const std::u16string& printerName() const { return m_printerName; }
  // The printer's help file through the help cabinet; false without a name
  // or when the printer cannot be opened with full access.
  bool GetHelpFile(std::u16string& path) const;
  const GUID& identifier() const { return m_id; }

  std::u16string secondText;

 private:
  std::u16string m_printerName;
  std::unique_ptr<PrintPath> m_path;
  GUID m_id{};
  std::u16string m_text;
};

}  // namespace QPrint
