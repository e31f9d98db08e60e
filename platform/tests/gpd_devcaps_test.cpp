/*
 * Builds a queue from a printer description file and checks what DeviceCapabilitiesW answers for
 * it. The fixture's Setup installs the driver package and names the queue "Color", and the tests
 * reach it only through that name. List capabilities are asked in two steps: a null output gives
 * the count, then an array of that size takes the entries.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/spooler_admin.h"
#include "test_queue.h"
#include "win32/windows.h"

namespace {

// A queue of the colour model, whose driver has no configuration module of
// its own, so the description file answers.
class GpdDeviceCapabilities : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    std::string drivers = std::string(TOV_TEST_DATA_DIR) + "/../../../drivers/";
    platform::DriverPackage package;
    package.name = u"TOV Office 4500 Color";
    package.configFile = u"nocfg.dll";
    package.dataFile = u"tov.gpd";
    package.sourceFiles = {drivers + "tov.gpd", drivers + "tovcommon.gpi"};
    return tovtest::QueueSetup().Package(package).Queue(u"Color").NotOpened();
  }
};

}  // namespace

TEST_F(GpdDeviceCapabilities, PapersBinsAndMediaFromTheDescription) {
  ASSERT_EQ(DeviceCapabilitiesW(u"Color", u"FILE:", DC_PAPERS, nullptr, nullptr), 3);
  // The ASSERT before this stops the test on any other count, so the fixed array cannot be overrun
  // by the second call.
  WORD papers[3] = {};
  DeviceCapabilitiesW(u"Color", u"FILE:", DC_PAPERS, reinterpret_cast<LPWSTR>(papers), nullptr);
  EXPECT_EQ(std::vector<WORD>(papers, papers + 3), (std::vector<WORD>{DMPAPER_A4, DMPAPER_LETTER, DMPAPER_ENV_10}));

  // 9921 x 14031 master units of 1/1200 inch are 2100 x 2970 tenths of a millimetre.
  POINT sizes[3] = {};
  ASSERT_EQ(DeviceCapabilitiesW(u"Color", u"FILE:", DC_PAPERSIZE, reinterpret_cast<LPWSTR>(sizes), nullptr), 3);
  EXPECT_EQ(sizes[0].x, 2100);
  EXPECT_EQ(sizes[0].y, 2970);
  // Letter is 8.5 x 11 inches; at 254 tenths of a millimetre to the inch that is 2159 x 2794.
  EXPECT_EQ(sizes[1].x, 2159);
  EXPECT_EQ(sizes[1].y, 2794);

  // Each name has a 64-character slot, so the second starts at index 64. The '#' fill exposes a
  // slot that got only a terminator: index 127 would then still hold '#'.
  std::vector<WCHAR> names(3 * 64, u'#');
  ASSERT_EQ(DeviceCapabilitiesW(u"Color", u"FILE:", DC_PAPERNAMES, names.data(), nullptr), 3);
  EXPECT_EQ(std::u16string(names.data() + 64), u"Letter");
  EXPECT_EQ(names[64 + 63], 0) << "slots are zero-filled to their width";

  WORD bins[3] = {};
  ASSERT_EQ(DeviceCapabilitiesW(u"Color", u"FILE:", DC_BINS, reinterpret_cast<LPWSTR>(bins), nullptr), 3);
  EXPECT_EQ(bins[0], DMBIN_AUTO);
  EXPECT_EQ(bins[1], DMBIN_USER + 1);
  // Bin names use narrower slots of 24 characters, so the second begins at index 24.
  std::vector<WCHAR> binNames(3 * 24);
  DeviceCapabilitiesW(u"Color", u"FILE:", DC_BINNAMES, binNames.data(), nullptr);
  EXPECT_EQ(std::u16string(binNames.data() + 24), u"Tray 1");

  DWORD media[2] = {};
  ASSERT_EQ(DeviceCapabilitiesW(u"Color", u"FILE:", DC_MEDIATYPES, reinterpret_cast<LPWSTR>(media), nullptr), 2);
  EXPECT_EQ(media[0], 1u);
  EXPECT_EQ(media[1], 2u);
  EXPECT_EQ(DeviceCapabilitiesW(u"Color", u"FILE:", DC_DUPLEX, nullptr, nullptr), 1);
  // The answer is the angle in degrees between portrait and landscape, not a count.
  EXPECT_EQ(DeviceCapabilitiesW(u"Color", u"FILE:", DC_ORIENTATION, nullptr, nullptr), 90);
}

// A capability the driver leaves open and a queue that does not exist give the same -1, so callers
// cannot tell them apart by the result.
TEST_F(GpdDeviceCapabilities, UnansweredCapabilityIsMinusOne) {
  EXPECT_EQ(DeviceCapabilitiesW(u"Color", u"FILE:", DC_PRINTRATE, nullptr, nullptr), -1);
  EXPECT_EQ(DeviceCapabilitiesW(u"Nowhere", u"FILE:", DC_PAPERS, nullptr, nullptr), -1);
}
