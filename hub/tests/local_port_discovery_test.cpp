// Local port discovery over registry fixtures of the machine's device map
// and device registry, and the platform's port list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hub/local_port_discovery.h"
#include "platform/identity.h"
#include "test_queue.h"
#include "test_root.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace local_port_discovery_test {

using QPrint::LocalPortDiscovery;
using QPrint::PrintPath;

void SetText(const std::u16string& path, const char16_t* name, const std::u16string& v) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), DWORD((v.size() + 1) * 2));
  RegCloseKey(k);
}

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

class LocalPorts : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetCurrentUser(tovtest::kAdminUser); }
  tovtest::TempRoot root_;
  LocalPortDiscovery service_;
};

TEST_F(LocalPorts, PortNamesOfTheDeviceMapAndTypedTexts) {
  struct Case {
    const char16_t* text;
    bool lpt;
    const char16_t* name;
    int number, subPort;
  };
  const Case cases[] = {
      {u"\\DosDevices\\LPT1", true, u"LPT1:", 1, -1},
      {u"\\DosDevices\\LPT2.3", true, u"LPT2.3:", 2, 3},
      {u"LPT3", true, u"LPT3:", 3, -1},
      {u"\\DosDevices\\LPT1.4", false, nullptr, 0, 0},
      {u"LPT0", false, nullptr, 0, 0},
      {u"COM3", false, u"COM3:", 3, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    std::u16string name;
    int number = 0, subPort = -1;
    const bool isLpt = LocalPortDiscovery::IsLptPort(c.text, name, number, subPort);
    EXPECT_EQ(isLpt, c.lpt && c.name);
    if (c.lpt && c.name) {
      EXPECT_EQ(name, c.name);
      EXPECT_EQ(number, c.number);
      EXPECT_EQ(subPort, c.subPort);
    }
    if (!c.lpt && c.name) {
      EXPECT_TRUE(LocalPortDiscovery::IsComPort(c.text, name, number));
      EXPECT_EQ(name, c.name);
      EXPECT_EQ(number, c.number);
    }
  }
}

TEST_F(LocalPorts, DiscoverListsSerialParallelAndUsbPortsWithTheirModels) {
  SetText(u"HARDWARE\\DEVICEMAP\\SERIALCOMM", u"\\Device\\Serial0", u"COM1");
  SetText(u"HARDWARE\\DEVICEMAP\\PARALLEL PORTS", u"\\Device\\Parallel0", u"\\DosDevices\\LPT2.3");
  SetText(u"HARDWARE\\DEVICEMAP\\PARALLEL PORTS", u"\\Device\\Parallel1", u"\\DosDevices\\LPT1.4");
  // The USB printer has no description: its device key names the model.
  SetText(u"SYSTEM\\CurrentControlSet\\Enum\\USBPRINT\\Orbel_Jet_4\\7&1a2b&0&USB001\\Device Parameters",
          u"PortName", u"USB001");
  SetText(u"SYSTEM\\CurrentControlSet\\Enum\\LPTENUM\\OrbelLaser9\\1\\Device Parameters", u"PortName",
          u"LPT2.3:");
  SetText(u"SYSTEM\\CurrentControlSet\\Enum\\LPTENUM\\OrbelLaser9\\1", u"DeviceDesc", u"Orbel Laser 9");

  QPrint::PrintPathList results;
  EXPECT_EQ(service_.Discover(nullptr, nullptr, results, 0), 3u) << "without the local flag";
  EXPECT_EQ(service_.Discover(nullptr, nullptr, results, 0x8 | 0x20), 3u) << "never in the background";
  ASSERT_EQ(service_.Discover(nullptr, nullptr, results, 0x8), 0u);
  std::vector<std::u16string> addresses;
  for (auto& p : results) addresses.push_back(p->GetStringAttribute(u"Address"));
  EXPECT_EQ(addresses, (std::vector<std::u16string>{u"COM1:", u"LPT2.3:", u"USB001"}));
  auto it = results.begin();
  PrintPath& com = **it++;
  EXPECT_EQ(com.GetNumericAttribute(u"LocalPortType"), 1u);
  EXPECT_EQ(com.GetNumericAttribute(u"Port"), 1u);
  EXPECT_EQ(com.GetNumericAttribute(u"ManuallyEntered"), 0u);
  EXPECT_EQ(com.GetStringAttribute(u"RegMdlName"), u"");
  PrintPath& lpt = **it++;
  EXPECT_EQ(lpt.GetNumericAttribute(u"Port"), 2u);
  EXPECT_EQ(lpt.GetNumericAttribute(u"SubPort"), 3u);
  EXPECT_EQ(lpt.GetStringAttribute(u"RegMdlName"), u"Orbel Laser 9");
  EXPECT_EQ(lpt.device.modelName, "Orbel Laser 9");
  EXPECT_TRUE(lpt.deviceConfigured);
  PrintPath& usb = **it++;
  EXPECT_EQ(usb.GetNumericAttribute(u"LocalPortType"), 3u);
  EXPECT_EQ(usb.GetStringAttribute(u"DynamicPort"), u"USB001");
  EXPECT_EQ(usb.GetStringAttribute(u"RegMdlName"), u"Orbel Jet 4");
  EXPECT_EQ(usb.GetNumericAttribute(u"ManuallyEntered"), DWORD(-1));
  ASSERT_EQ(usb.configurators.size(), 1u);
  ASSERT_EQ(usb.features.size(), 1u);
}

TEST_F(LocalPorts, TypedPortsAndWhatVerifies) {
  QPrint::PrintPathList results;
  EXPECT_EQ(service_.ResolveAddress(nullptr, u"COM3", u"Desk", u"", u"", results), 0u);
  ASSERT_EQ(results.size(), 1u);
  PrintPath& com = *results.front();
  EXPECT_EQ(com.GetStringAttribute(u"Address"), u"COM3:");
  EXPECT_EQ(com.GetStringAttribute(u"DisplayString"), u"COM3:");
  EXPECT_EQ(com.GetStringAttribute(u"Nickname"), u"Desk");
  EXPECT_EQ(com.GetNumericAttribute(u"Port"), 3u);
  EXPECT_EQ(com.GetNumericAttribute(u"LocalPortType"), 1u);
  EXPECT_EQ(com.GetNumericAttribute(u"ManuallyEntered"), 1u);
  EXPECT_EQ(com.GetStringAttribute(u"RegMdlName"), u"");

  QPrint::PrintPathList none;
  EXPECT_EQ(service_.ResolveAddress(nullptr, u"BTH001", u"", u"", u"", none), 3u) << "Bluetooth is not typed";
  EXPECT_EQ(service_.ResolveAddress(nullptr, u"LP1", u"", u"", u"", none), 3u) << "too short";
  EXPECT_EQ(service_.ResolveAddress(nullptr, u"USB001", u"", u"Front desk", u"", none), 0u);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none.front()->GetStringAttribute(u"DisplayString"), u"Front desk");
  EXPECT_EQ(none.front()->GetNumericAttribute(u"LocalPortType"), 3u);

  struct Case {
    const char16_t* address;
    DWORD result;
  };
  // COM1: and LPT1: are ports of the platform's spooler; COM7: is not.
  for (const Case& c : {Case{u"COM1:", 0}, Case{u"LPT1:", 0}, Case{u"COM7:", 2}, Case{u"", 3}}) {
    SCOPED_TRACE(Narrow(c.address));
    PrintPath path;
    path.SetStringAttribute(u"Address", c.address, true);
    EXPECT_EQ(service_.Verify(nullptr, &path), c.result);
  }
  EXPECT_EQ(service_.Verify(nullptr, nullptr), 3u);
}

}  // namespace local_port_discovery_test
