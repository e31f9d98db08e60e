// Custom print-quality display strings fetched by the UDM client through the
// data-map library from a real IPP printer (Debian's ippeveprinter with a
// strings file) on the loopback address.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "bidi/device_locale_strings.h"
#include "bidi/udm_client.h"
#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "test_queue.h"
#include "ipp_printer.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace {

const std::string kStrings =
    "\"jx-print-quality-supported.com.jx.display-string.42\" = \"Fine Art\";\n"
    "\"jx-print-quality-supported.com.jx.display-string.42._tooltip\" = \"Pigment ink on matte\";\n"
    "\"jx-print-quality-supported.com.jx.display-string.43\" = \"Draft Plus\";\n"
    "\"jx-print-quality-supported.com.jx.display-string.44\" = \"" + std::string(200, 'L') + "\";\n"
    "\"jx-print-quality-supported.com.jx.display-string.44._tooltip\" = \"Long\";\n";

class UdmLocaleStrings : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Driver(u"TOV Test Driver").Gpd(u"tov.gpd");
  }

  // Where the device-I/O library finds the device's IPP printer.
  void PointAt(int port) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kUdmLibrarySettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    DWORD values[] = {static_cast<DWORD>(port), 3000};
    RegSetValueExW(key, u"IppPort", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&values[0]), sizeof(DWORD));
    RegSetValueExW(key, u"MaxTimeoutMs", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&values[1]), sizeof(DWORD));
    RegCloseKey(key);
  }

  std::u16string Read(const char16_t* name) {
    char16_t buffer[200] = {};
    DWORD type = 0, needed = 0;
    if (GetPrinterDataExW(printer_, device_locale::kCacheKey, name, &type, reinterpret_cast<LPBYTE>(buffer),
                          sizeof(buffer), &needed) != ERROR_SUCCESS)
      return u"<none>";
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(needed, device_locale::kValueBytes);
    return buffer;
  }
};

TEST_F(UdmLocaleStrings, ModeStringsComeFromTheDevicesStringsFile) {
  std::string strings = root_.path() + "/en.strings";
  std::ofstream(strings) << kStrings;
  tovtest::IppPrinter device(root_.path() + "/ipp", "", {"-S", strings});
  ASSERT_TRUE(device.running()) << device.Log();
  PointAt(device.port());
  // The device's strings name it by the host of its own printer URI.
  UdmClient client(u"localhost", u"Office", kUdmNetworkAddress);

  struct Case {
    const char* what;
    const char16_t* tag;
    const char16_t* locale;
    int mode;
    bool result;
    const char16_t* displayValue;
    std::u16string displayText;
    const char16_t* tooltipValue;
    std::u16string tooltipText;
  } cases[] = {
      {"both strings", u"PQ_CUSTOM2_DISPLAY_TAG", u"de-DE", 42, true, u"PQ_CUSTOM2_DISPLAY_TAG_STR", u"Fine Art", u"PQ_CUSTOM2_IMAGING_TECH_STR", u"Pigment ink on matte"},
      {"display string without a tooltip", u"PQ_CUSTOM1_DISPLAY_TAG", u"en-US", 43, false,
       u"PQ_CUSTOM1_DISPLAY_TAG_STR", u"Draft Plus", u"PQ_CUSTOM1_IMAGING_TECH_STR",
       u"<none>"},
      {"long display string is cut", u"PQ_CUSTOM3_DISPLAY_TAG", u"en-US", 44, true, u"PQ_CUSTOM3_DISPLAY_TAG_STR", std::u16string(127, u'L'), u"PQ_CUSTOM3_IMAGING_TECH_STR", u"Long"},
      {"mode the device does not name", u"PQ_CUSTOM3_DISPLAY_TAG", u"en-US", 21, false, u"PQ_CUSTOM3_DISPLAY_TAG_STR", u"<none>", u"PQ_CUSTOM3_IMAGING_TECH_STR", u"<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeletePrinterKeyW(printer_, device_locale::kCacheKey);
    EXPECT_EQ(client.GetDeviceLocaleStrings(printer_, c.tag, c.locale, c.mode), c.result);
    EXPECT_EQ(Read(u"PQ_CUSTOM_IPP_STRINGS_REQ_LOCALE"), c.locale);
    EXPECT_NE(Read(u"PQ_CUSTOM_IPP_STRINGS_RET_LOCALE"), u"<none>");
    EXPECT_EQ(Read(c.displayValue), c.displayText);
    EXPECT_EQ(Read(c.tooltipValue), c.tooltipText);
    // Each request makes and gives back its own device address.
    EXPECT_EQ(client.DeviceAddress(), nullptr);
  }
}

TEST_F(UdmLocaleStrings, NothingIsWrittenWithoutTheDevice) {
  PointAt(tovtest::IppPrinter::FreeTcpPort());  // nothing listens there
  UdmClient client(u"localhost", u"Office", kUdmNetworkAddress);
  EXPECT_FALSE(client.GetDeviceLocaleStrings(printer_, u"PQ_CUSTOM2_DISPLAY_TAG", u"en-US", 42));
  EXPECT_EQ(Read(u"PQ_CUSTOM_IPP_STRINGS_REQ_LOCALE"), u"<none>");
  EXPECT_EQ(Read(u"PQ_CUSTOM2_DISPLAY_TAG_STR"), u"<none>");
  EXPECT_EQ(client.DeviceAddress(), nullptr);
}

}  // namespace
