// The discovery service of printers attached to this computer: serial and
// parallel ports, USB, Bluetooth and IEEE 1284.4 printer ports.
#pragma once
#include <string>

#include "hub/discovery.h"

namespace QPrint {

// Local port types (numeric attribute "LocalPortType").
inline constexpr DWORD kLocalPortCom = 1;
inline constexpr DWORD kLocalPortLpt = 2;
inline constexpr DWORD kLocalPortUsb = 3;
inline constexpr DWORD kLocalPortBth = 4;
inline constexpr DWORD kLocalPortDot4 = 5;

class LocalPortDiscovery : public DiscoveryServiceIntf {
 public:
  LocalPortDiscovery() { m_enabled = 1; }
  DWORD GetCapabilities() override { return 0x10; }
  DWORD Discover(HWND owner, DestinationContext* context, PrintPathList& results, DWORD flags) override;
  DWORD ResolveAddress(HWND owner, const std::u16string& address, const std::u16string& nickname,
                       const std::u16string& displayString, const std::u16string& queueName,
                       PrintPathList& results) override;
  // A stored port verifies (0) only while the spooler has it; 2 otherwise.
  DWORD Verify(HWND owner, PrintPath* path) override;

  // "COM%d:" for a text that classifies as a serial port with a number.
  static bool IsComPort(const std::u16string& text, std::u16string& name, int& number);
  // "LPT%d:" or "LPT%d.%d:"; "\DosDevices\" before the name is dropped, a
  // text holding ".4" is not a parallel port.
  static bool IsLptPort(const std::u16string& text, std::u16string& name, int& number, int& subPort);
  // The spooler's port of exactly that name when it is a USB (3) or DOT4 (5)
  // port.
  static bool FindUsbOrDot4Port(const std::u16string& text, std::u16string& port, DWORD& type);
  // The model of the printer on the port from the system's device registry;
  // sets the path's device record and "RegMdlName" when found.
  static std::u16string FindLocalPortModel(const std::u16string& port, PrintPath* path, DWORD type);
  PrintPath* BuildLocalPortPath(const std::u16string& address, const std::u16string& display, DWORD type,
                                int number, int subPort, bool manual);

 private:
  void FillCommon(PrintPath* path, const std::u16string& address, const std::u16string& display, DWORD type);
};

}  // namespace QPrint
