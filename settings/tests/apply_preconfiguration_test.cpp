// Pre-configured installable options applied through the core UI helper of a
// real queue and description file.
#include "settings/preconfig/apply_preconfiguration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/spooler_admin.h"
#include "platform/store.h"
#include "platform/text.h"
#include "settings/coreui/core_gpd_helper.h"
#include "test_queue.h"
#include "win32/windows.h"

namespace {

// Feeds string and DWORD values through the printer data of a test queue into ApplyInstalledMemory
// and ApplyPhysicalItems, then checks what they leave behind. Results show up in two places: the
// options the helper reports through Selected, and the DWORD values that ReadDword finds on the
// queue. Each test gets its own queue, DEVMODE image and helper, while repeated calls inside one
// test build on the state left by the call before.
class PreconfigTest : public ::testing::Test {
 protected:
  PreconfigTest() {
    EXPECT_TRUE(queue_.Install(tovtest::QueueSetup()));
    printer = queue_.printer();
    std::string error;
    std::shared_ptr<const platform::GpdFile> gpd = platform::GpdFile::Load(tovtest::DataFile("preconfig.gpd"), &error);
    EXPECT_TRUE(gpd) << error;
    core = platform::CreateGpdCoreHelper(gpd);
    // The resize zero-fills the public DEVMODEW and the private area right behind it. The helper
    // is given a pointer into this vector, so the vector must not be resized while the helper
    // lives.
    image.resize(sizeof(DEVMODEW) + kJXStoredSize);
    auto* dm = reinterpret_cast<DEVMODEW*>(image.data());
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmDriverExtra = kJXStoredSize;
    helper = std::make_unique<CoreGPDPPDHelper>(core, dm, DWORD(image.size()), printer, u"Office", nullptr);
  }
  ~PreconfigTest() override {
    // The helper was built on the core pointer and the queue's printer handle, so it goes before
    // either is released.
    helper.reset();
    if (core) core->Release();
    queue_.Close();
    platform::store::CloseThreadConnection();
  }
  std::u16string Selected(const char16_t* feature) {
    char16_t* option = nullptr;
    if (helper->GetOption(feature, &option, -1, 0) != kCoreOk) return u"";
    std::u16string s = option;
    // The helper hands over a buffer that is freed as a BYTE array, hence the copy first and the
    // cast here.
    delete[] reinterpret_cast<BYTE*>(option);
    return s;
  }
  void Physical(const char16_t* name, const std::u16string& value) {
    // The size is in bytes and includes the terminating null: "Disabled" has 8 units, so 18 bytes
    // are written.
    ASSERT_EQ(SetPrinterDataExW(printer, kDMCPhysicalKey, name, REG_SZ,
                                reinterpret_cast<BYTE*>(const_cast<char16_t*>(value.c_str())),
                                DWORD((value.size() + 1) * 2)),
              DWORD(ERROR_SUCCESS));
  }
  void SetDword(const char16_t* name, DWORD v) {
    ASSERT_EQ(SetPrinterDataW(printer, name, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), DWORD(ERROR_SUCCESS));
  }
  // False also covers a value that was never written, which the tests use to show that nothing was
  // stored.
  bool ReadDword(const char16_t* name, DWORD* v) {
    DWORD type = 0, needed = 0;
    return GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE*>(v), 4, &needed) == ERROR_SUCCESS;
  }

  tovtest::TempRoot root;
  tovtest::TestQueue queue_;
  HANDLE printer = nullptr;
  IPrintCoreHelper* core = nullptr;
  std::vector<BYTE> image;
  std::unique_ptr<CoreGPDPPDHelper> helper;
  CJXDMCConfig config;
};

TEST_F(PreconfigTest, InstalledMemoryPicksTheFittingAmount) {
  struct Case {
    const char16_t* amount;
    const char16_t* option;
  } cases[] = {{u"48", u"32"}, {u"16", u"32"}, {u"512", u"128"}, {u"64", u"64"}, {u"127", u"64"}};
  // An amount between two options falls to the lower one: 48 gives 32 and 127 gives 64. Below 32
  // the result is still 32, and 512 stops at 128.
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.amount));
    std::u16string chosen;
    EXPECT_EQ(ApplyInstalledMemory(config, helper.get(), u"memory", c.amount, &chosen), 0);
    EXPECT_EQ(chosen, c.option);
    EXPECT_EQ(Selected(u"Memory"), c.option);
  }
  EXPECT_EQ(ApplyInstalledMemory(config, helper.get(), u"Tray3_install", u"Installed", nullptr), 1);
}

TEST_F(PreconfigTest, PreconfigurationFirstMarksUnitsAndSelects) {
  Physical(u"PRINT_AUTO_CONFIG", u"DRIVER_PRE_CONFIG_TAKES_PRIORITY");
  Physical(u"StaplingUnit_PC", u"Installed");
  Physical(u"BookletMakerUnit_PC", u"Installed");
  Physical(u"VRNX_Level", u"disabled");
  Physical(u"Memory", u"100");
  // Bit 8 is set beforehand to show that new marks are added to the stored flags: 8 | 2 | 1 is 11.
  SetDword(u"PCUnitComboModifiedByUserFlag", 8);
  ApplyPhysicalItems(config, helper.get());
  EXPECT_EQ(Selected(u"StaplingUnit_PC"), u"Installed");
  EXPECT_EQ(Selected(u"BookletMakerUnit_PC"), u"Installed");
  EXPECT_EQ(Selected(u"Memory"), u"64");
  DWORD flags = 0;
  ASSERT_TRUE(ReadDword(u"PCUnitComboModifiedByUserFlag", &flags));
  EXPECT_EQ(flags, 8u | 2u | 1u);
  // Only the exact spelling switches the status notifications off.
  DWORD notify = 0;
  EXPECT_FALSE(ReadDword(u"VRNXNotifyEventSetting", &notify));
  Physical(u"VRNX_Level", u"Disabled");
  ApplyPhysicalItems(config, helper.get());
  // Presence is asserted separately because notify already starts at 0, so the comparison alone
  // would pass for a missing value.
  ASSERT_TRUE(ReadDword(u"VRNXNotifyEventSetting", &notify));
  EXPECT_EQ(notify, 0u);
}

TEST_F(PreconfigTest, DeviceConfigurationWinsWhenItHasPriority) {
  Physical(u"PRINT_AUTO_CONFIG", u"ENABLED_AUTO_CONFIG_TAKES_PRIORITY");
  Physical(u"Tray3_install", u"NotInstalled");
  ASSERT_EQ(helper->SetOption(u"Tray3_install", u"Installed", 0), kCoreOk);  // what the device reported
  SetDword(u"EACStatus", 3);
  ApplyPhysicalItems(config, helper.get());
  EXPECT_EQ(Selected(u"Tray3_install"), u"Installed");
  DWORD flags = 0;
  EXPECT_FALSE(ReadDword(u"PCUnitComboModifiedByUserFlag", &flags));
  // Without the device's answer the pre-configuration is applied.
  SetDword(u"EACStatus", 1);
  ApplyPhysicalItems(config, helper.get());
  EXPECT_EQ(Selected(u"Tray3_install"), u"NotInstalled");
}

}  // namespace
