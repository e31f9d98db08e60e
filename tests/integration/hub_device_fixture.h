// What the hub's host tests share: a family device answered over SNMP by an
// agent on 127.0.0.1, the device stack pointed at it, and a TCP/IP
// destination as a profile's history holds it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loopback_listener.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace hubtest {

// A family device that prints PCL XL, the driver's language.
inline constexpr const char* kFamilyDevice =
    "rocommunity public 127.0.0.1\n"
    "override 1.3.6.1.2.1.25.3.2.1.3.1 octet_str \"JX Office 5\"\n"
    "override 1.3.6.1.2.1.43.5.1.1.1.1 integer 7\n"
    "override 1.3.6.1.2.1.43.10.2.1.6.1.1 integer 1\n"
    "override 1.3.6.1.2.1.43.15.1.1.2.1.1 integer 47\n"
    "override 1.3.6.1.2.1.43.15.1.1.5.1.1 octet_str \"PCL XL\"\n"
    "override 1.3.6.1.2.1.43.15.1.1.3.1.1 octet_str \"3.0\"\n";

inline const std::string kSettings = "HKEY_CURRENT_USER\\Software\\Morvane-Tessaly\\JX Print Settings";
inline constexpr char16_t kProtocols[] = u"Software\\Morvane-Tessaly\\Brenholt Shared IO\\Protocols\\";

// A TCP/IP destination of a profile's history as a registry file holds it:
// the device at 127.0.0.1 whose print port is `port`, identified over SNMP;
// by the host's name, or by its address.
inline std::string Destination(const std::string& name, int port, bool byHostName = false) {
  auto text = [](const std::string& attribute, const std::string& value) {
    return "<attribute><name>" + attribute + "</name><value-string>" + value + "</value-string></attribute>";
  };
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <print-path><device/>"
      "<discovery>9b60fae3-f3f1-4644-ac8e-60dfde5ecdd6</discovery>"
      "<configurator>0a65ca79-f227-41aa-b4ec-17895f1495c1</configurator><attributes>" +
      text("DisplayString", name) +
      (byHostName ? text("Address", "localhost") + text("HostnameAddress", "localhost")
                  : text("Address", "127.0.0.1") + text("IPAddress", "127.0.0.1")) +
      "<attribute><name>Port</name><value-numeric>" + std::to_string(port) + "</value-numeric></attribute>" +
      "</attributes></print-path>";
  std::string quoted = "\"";
  for (char c : xml) quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
  return quoted + "\"";
}

// The queue `name` opened with every right; null when it cannot be.
inline HANDLE OpenQueue(const char16_t* name) {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  return OpenPrinterW(const_cast<LPWSTR>(name), &printer, &all) ? printer : nullptr;
}

// The port the queue `name` prints to; empty when it cannot be read.
inline std::u16string QueuePort(const char16_t* name) {
  HANDLE printer = OpenQueue(name);
  DWORD needed = 0;
  GetPrinterW(printer, 5, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed ? needed : 1);
  std::u16string port;
  if (needed && GetPrinterW(printer, 5, buffer.data(), needed, &needed))
    port = reinterpret_cast<PRINTER_INFO_5W*>(buffer.data())->pPortName;
  ClosePrinter(printer);
  return port;
}

inline void SetMachineDword(const std::u16string& path, const char16_t* name, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

// The device stack asks the agent on `agentPort`, waits far above its
// answers' time, and finds nothing answering for IPP; the device-I/O
// component's classes, which the hub's device configurator asks the device
// through, are registered.
inline void PointTheDeviceStackAt(int agentPort) {
  const std::u16string udm = std::u16string(kProtocols) + u"UDM";
  const std::u16string deviceIo = std::u16string(kProtocols) + u"tovsib14.exe";
  SetMachineDword(udm, u"SnmpPort", DWORD(agentPort));
  SetMachineDword(deviceIo, u"RemotePort", DWORD(agentPort));
  SetMachineDword(udm, u"MaxTimeoutMs", 20000);
  SetMachineDword(deviceIo, u"MaxTimeoutMs", 20000);
  SetMachineDword(udm, u"IppPort", DWORD(tovtest::LoopbackListener::ClosedPort()));
  for (const char16_t* clsid : {u"{88721C4D-BC58-11D3-A99D-81EAEC5E8E45}", u"{88721C50-BC58-11D3-A99D-81EAEC5E8E45}"}) {
    HKEY key = nullptr;
    const std::u16string path = std::u16string(u"Software\\Classes\\CLSID\\") + clsid + u"\\InprocServer32";
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::u16string module = u"tovsib14.dll";
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(module.c_str()),
                   DWORD((module.size() + 1) * 2));
    RegCloseKey(key);
  }
}

}  // namespace hubtest
