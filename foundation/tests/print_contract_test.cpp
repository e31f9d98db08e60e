/*
 * Checks how a queue's stored device answers decide its print contract level and version, its ink
 * settings switch and its accessory answer. The fixture installs a queue under a temporary root;
 * the tests write printer data through its handle and then ask CJXCommon or a free function about
 * that same handle. CJXCommon remembers the level it has found, so a test that changes an answer
 * needs a new object or a reset. Accessory options come from OptionsCore, a table-driven core
 * helper that also counts its reads.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "null_core_helper.h"
#include "foundation/feature_list.h"
#include "foundation/jx_common.h"
#include "platform/spooler_admin.h"
#include "test_queue.h"
#include "win32/spooler.h"

namespace {

class PrintContractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(queue_.Install(tovtest::QueueSetup()));
    printer_ = queue_.printer();
  }
  void Answer(const char16_t* name, DWORD value) {
    SetPrinterDataExW(printer_, u"PrinterDriverData\\BidiCache", name, REG_DWORD, reinterpret_cast<BYTE*>(&value),
                      4);
  }
  // The value is always four bytes long and differs in its first byte alone, so the tests depend
  // on that byte and not on the size.
  void InkByte(BYTE first) {
    BYTE data[4] = {first, 0, 0, 0};
    SetPrinterDataExW(printer_, u"PrinterDriverData\\BidiCache", u"INK-SETTINGS-ENABLE", REG_BINARY, data, 4);
  }
  // Unlike the cached answers, this value is written with SetPrinterDataW and so does not go under
  // the BidiCache key.
  void Eac(DWORD value) { SetPrinterDataW(printer_, u"EACStatus", REG_DWORD, reinterpret_cast<BYTE*>(&value), 4); }
  // Declared before `queue_` so that it is destroyed after it: members go in reverse order.
  tovtest::TempRoot root_;
  tovtest::TestQueue queue_;
  HANDLE printer_ = nullptr;  // the queue's handle, owned by `queue_`
};

// A core helper whose selected options come from a table.
class OptionsCore : public foundationtest::NullCoreHelper {
 public:
  std::map<std::u16string, std::u16string> selected;
  HANDLE printer = nullptr;
  int reads = 0;
  int GetOption(JXFeatureArg feature, char16_t** option, int32_t, uint32_t) override {
    // Counted before the lookup, so a read of a missing option counts too.
    ++reads;
    auto it = selected.find(feature);
    if (it == selected.end()) return kCoreNotFound;
    *option = NewListText(it->second.c_str());
    return kCoreOk;
  }
  HANDLE GetPrinterHandle() override { return printer; }
};

}  // namespace

// The version is major * 10 + minor: 0.5 gives 5 and 1.0 gives 10. A version above zero means
// level 2. With 0.0 the EACStatus value decides, 3 giving level 1 and 2 giving level 0. If either
// half is missing, level and version stay 0 even with EACStatus 3.
TEST_F(PrintContractTest, LevelAndVersionFromTheBidiAnswers) {
  struct Case {
    int major, minor;  // -1: not cached
    DWORD eac;
    int32_t level, version;
  } cases[] = {
      {-1, -1, 3, 0, 0}, {0, 5, 0, 2, 5}, {1, 0, 0, 2, 10}, {0, 0, 3, 1, 0}, {0, 0, 2, 0, 0}, {0, -1, 3, 0, 0},
  };
  for (const Case& c : cases) {
    // Both answers are removed first, or a row with -1 would still see the value of the row
    // before.
    DeletePrinterDataExW(printer_, u"PrinterDriverData\\BidiCache", u"PRINT_CONTRACT_VERSION_MAJOR");
    DeletePrinterDataExW(printer_, u"PrinterDriverData\\BidiCache", u"PRINT_CONTRACT_VERSION_MINOR");
    if (c.major >= 0) Answer(u"PRINT_CONTRACT_VERSION_MAJOR", DWORD(c.major));
    if (c.minor >= 0) Answer(u"PRINT_CONTRACT_VERSION_MINOR", DWORD(c.minor));
    Eac(c.eac);
    CJXCommon common;
    EXPECT_EQ(common.GetPrintContractLevel(printer_), c.level) << c.major << "." << c.minor << " eac " << c.eac;
    EXPECT_EQ(common.GetPrintContractVersion(printer_), c.version) << c.major << "." << c.minor;
  }
}

TEST_F(PrintContractTest, CachedUntilResetForcedWithoutReading) {
  CJXCommon common;
  EXPECT_EQ(common.GetPrintContractLevel(printer_), 0);
  Answer(u"PRINT_CONTRACT_VERSION_MAJOR", 0);
  Answer(u"PRINT_CONTRACT_VERSION_MINOR", 7);
  // Version 0.7 is stored by now, but the 0 found by the first call is still returned until the
  // reset.
  EXPECT_EQ(common.GetPrintContractLevel(printer_), 0);
  common.ResetPrintContractLevel();
  EXPECT_EQ(common.GetPrintContractLevel(printer_), 2);

  CJXCommon forced;
  forced.ForcePrintContractLevel();
  // A null handle shows that the forced level is returned without a queue to read from.
  EXPECT_EQ(forced.GetPrintContractLevel(nullptr), 2);
  forced.SetPrintContractVersion(6);
  EXPECT_EQ(forced.GetPrintContractVersion(nullptr), 6);
}

TEST_F(PrintContractTest, InkSettingsFollowTheLevel) {
  EXPECT_FALSE(IsInkSettingsEnabled(printer_));  // nothing cached
  InkByte(1);
  EXPECT_TRUE(IsInkSettingsEnabled(printer_));
  InkByte(2);
  EXPECT_FALSE(IsInkSettingsEnabled(printer_));
  Answer(u"PRINT_CONTRACT_VERSION_MAJOR", 0);
  Answer(u"PRINT_CONTRACT_VERSION_MINOR", 6);
  EXPECT_TRUE(IsInkSettingsEnabled(printer_));
  InkByte(1);
  EXPECT_FALSE(IsInkSettingsEnabled(printer_));
}

TEST_F(PrintContractTest, AccessoriesOfAPrintContractQueue) {
  OptionsCore core;
  core.printer = printer_;
  EXPECT_FALSE(HasPrintContractAccessories(nullptr));
  EXPECT_FALSE(HasPrintContractAccessories(&core));  // legacy feature unreadable
  core.selected = {{u"AccessoryOutputBins", u"none"}, {u"PCCFoldUnit", u"Installed"}};
  EXPECT_FALSE(HasPrintContractAccessories(&core));  // "None" is compared with letter case
  core.selected[u"AccessoryOutputBins"] = u"None";
  EXPECT_TRUE(HasPrintContractAccessories(&core));
  // Each of these values counts as not installed: "NONE" and "notinstalled" match in any of the
  // letter cases used here, while the "_PC" ending must be in capitals, so "TwoHole_pc" is no
  // accessory and "TwoHole_PC" is one.
  core.selected = {{u"AccessoryOutputBins", u"None"}, {u"PCOptionalOutputBin", u"NONE"},
                   {u"StaplingUnit_PC", u"notinstalled"}, {u"JXPunchUnitType", u"TwoHole_pc"}};
  EXPECT_FALSE(HasPrintContractAccessories(&core));
  core.selected[u"JXPunchUnitType"] = u"TwoHole_PC";
  EXPECT_TRUE(HasPrintContractAccessories(&core));

  CJXCommon common;
  EXPECT_TRUE(common.HasAccessoriesWithoutPrintContract(&core, 0));
  EXPECT_FALSE(common.HasAccessoriesWithoutPrintContract(&core, 1));
  Eac(3);
  core.reads = 0;
  EXPECT_FALSE(common.HasAccessoriesWithoutPrintContract(&core, 0));
  EXPECT_EQ(core.reads, 0);  // decided before any option is read
}
