// The status-notification switch of the device tree: when it shows, when it
// is greyed, what it writes for the component, and that the device tree's
// feature list holds it once.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine_fixture.h"
#include "foundation/kaly_print_driver.h"
#include "ui/features/feature_manager.h"
#include "ui/features/tree_features.h"
#include "win32/registry.h"

namespace {

inline const char16_t kNotifyDriver[] = u"TOV Notify Driver";
// Sits under HKEY_CURRENT_USER, outside the queue, so its values would outlast a test if SetUp and
// TearDown did not delete the key.
constexpr const char16_t* kUserKey = u"Software\\Morvane-Tessaly\\JX VRNX";

// Tests set up the user's registry key, the queue's printer data, the model name and the sheet's
// option, then send the feature a notification through Initialise or Apply. Results are read from
// the sheet's item or, as text, from the printer data.
class StatusNotificationTest : public tovtest::QueueTest {
 protected:
  // Lets the derived fixture further down build the same queue without TOVSIB22.DLL among the
  // dependent files.
  virtual bool WithComponent() const { return true; }
  tovtest::QueueSetup Setup() const override {
    platform::DriverPackage package = tovtest::DataPackage(kNotifyDriver, "notify.gpd", {"notify.xml", "notify.ini"});
    package.dependentFiles.push_back(u"notify.xml");
    package.dependentFiles.push_back(u"notify.ini");
    if (WithComponent()) package.dependentFiles.push_back(u"TOVSIB22.DLL");
    return tovtest::QueueSetup().Package(package).Queue(u"Notify");
  }
  void SetUp() override {
    tovtest::QueueTest::SetUp();
    // Clears what an interrupted earlier run may have left, since TearDown does not run if the
    // process dies.
    RegDeleteKeyW(HKEY_CURRENT_USER, kUserKey);
    sheet_ = std::make_unique<enginetest::GpdSheet>(tovtest::DataFile("notify.gpd"));
    sheet_->param.hPrinter = printer_;
    sheet_->param.pPrinterName = const_cast<LPWSTR>(u"Notify");
    helper_ = std::make_unique<JXOemCUICoreHelper>(&sheet_->param, nullptr);
    engine_ = std::make_unique<CJXTreeView>();
    engine_->SetCoreHelper(helper_.get());
    engine_->SetCommonUIParam(&sheet_->param);
  }
  void TearDown() override {
    RegDeleteKeyW(HKEY_CURRENT_USER, kUserKey);
    engine_.reset();
    helper_.reset();
    sheet_.reset();
  }
  void SetData(const char16_t* name, DWORD value) {
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<BYTE*>(&value), 4),
              ERROR_SUCCESS);
  }
  // Returns text so that a missing value ("absent") differs from a stored 0 ("0"). Any failure of
  // the read counts as absent.
  std::string Dword(const char16_t* name) {
    DWORD type = 0, value = 0, needed = 0;
    if (GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &type, reinterpret_cast<BYTE*>(&value), 4, &needed) !=
        ERROR_SUCCESS)
      return "absent";
    return std::to_string(value);
  }
  void SetModel(const std::u16string& model) {
    ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData\\BidiCache", u"MODEL_NAME", REG_SZ,
                                reinterpret_cast<BYTE*>(const_cast<char16_t*>(model.c_str())),
                                DWORD((model.size() + 1) * 2)),
              ERROR_SUCCESS);
    // Makes the engine drop the name it holds, so that the next use goes by the value just
    // written.
    engine_->ClearModelName();
  }
  void SetUserDword(const char16_t* name, DWORD value) {
    HKEY key = nullptr;
    // Creates the key if it is missing, which is the normal case after SetUp has deleted it.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kUserKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    RegCloseKey(key);
  }
  void SetVerifyPdl(const std::u16string& text) {
    std::u16string path;
    KalyPrintDriver driver(printer_);
    // The key path comes from the driver object for this printer, so the value lands under the
    // registry key of the queue's own driver.
    ASSERT_TRUE(driver.GetDriverRegistryKey(path));
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, u"VerifyPDL", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   DWORD((text.size() + 1) * 2));
    RegCloseKey(key);
  }
  // The switch after the device tree's initialisation.
  struct Shown {
    bool hidden, disabled;
    int sel;
  };
  // Reads the item's flags as they stand after the call and does not clear them first. A test that
  // initialises more than once has to zero Flags in between, or a hidden or greyed state from
  // before could be taken for a new result.
  Shown Initialise() {
    NTXDisableEnableFeature feature;
    NOTIFICATION n;
    n.treeView = engine_.get();
    n.message = FMSG_INITIALIZE_DEVICE_TREE;
    feature.OnInitialization(&n);
    const OPTITEM* item = sheet_->Item("NTXEnableDisable");
    return {(item->Flags & OPTIF_HIDE) != 0, (item->Flags & OPTIF_DISABLED) != 0, int(item->Sel)};
  }
  // Uses a new feature object, so nothing carries over from Initialise except what the engine, the
  // sheet and the queue hold.
  HRESULT Apply() {
    NTXDisableEnableFeature feature;
    NOTIFICATION n;
    n.treeView = engine_.get();
    n.message = FMSG_DEVICE_TREE_APPLY;
    return feature.OnApplyNow(&n);
  }

  std::unique_ptr<enginetest::GpdSheet> sheet_;
  std::unique_ptr<JXOemCUICoreHelper> helper_;
  std::unique_ptr<CJXTreeView> engine_;
};

// The rows show an order of precedence. A nonzero value for all printers greys the switch at
// Disable even when both queue values are 1. Events off for the queue do the same although the
// tree choice is 1. A tree choice of 0 alone only selects Disable and leaves the switch usable.
TEST_F(StatusNotificationTest, TheSwitchFollowsTheUserAndTheQueue) {
  struct Case {
    const char* what;
    int disableAll;  // -1: the user's value absent
    int queueEvents;  // -1: absent
    int driverUi;     // -1: absent
    bool disabled;
    int sel;  // 0 Enable, 1 Disable
  } cases[] = {
      {"nothing set: on", -1, -1, -1, false, 0},
      {"switched off for all printers", 1, 1, 1, true, 1},
      {"a zero for all printers counts as not set", 0, -1, -1, false, 0},
      {"notifications off for the queue", -1, 0, 1, true, 1},
      {"the queue's tree choice was Disable", -1, 1, 0, false, 1},
  };
  for (const Case& c : cases) {
    // The three values are deleted before each row, so that -1 really means absent and not the
    // previous row's value.
    RegDeleteKeyW(HKEY_CURRENT_USER, kUserKey);
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"VRNXNotifyEventSetting"));
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"VRNXDriverUISetting"));
    if (c.disableAll >= 0) SetUserDword(u"VRNXDisableAll", DWORD(c.disableAll));
    if (c.queueEvents >= 0) SetData(u"VRNXNotifyEventSetting", DWORD(c.queueEvents));
    if (c.driverUi >= 0) SetData(u"VRNXDriverUISetting", DWORD(c.driverUi));
    // Removes the disabled bit that a greyed row leaves behind.
    sheet_->Item("NTXEnableDisable")->Flags = 0;
    const Shown s = Initialise();
    EXPECT_FALSE(s.hidden) << c.what;
    EXPECT_EQ(s.disabled, c.disabled) << c.what;
    EXPECT_EQ(s.sel, c.sel) << c.what;
  }
}

TEST_F(StatusNotificationTest, APcl3DriverHidesTheSwitch) {
  SetVerifyPdl(u"PCL3");
  EXPECT_TRUE(Initialise().hidden);
  // Starts with the same four characters, so a prefix comparison would wrongly hide the switch
  // here.
  SetVerifyPdl(u"PCL3GUI");
  // The first call left the hide bit set; without this line the second check could see that old
  // bit.
  sheet_->Item("NTXEnableDisable")->Flags = 0;
  EXPECT_FALSE(Initialise().hidden) << "only the exact text marks a PCL 3 driver";
}

TEST_F(StatusNotificationTest, TheModelDecides) {
  struct Case {
    const char16_t* model;
    bool hidden;
  } cases[] = {{u"TOV QUIET 100", true}, {u"TOV CHATTY 200", false}, {u"TOV OTHER 300", false}};
  // The model that hides the switch comes first, so the two that follow also show that the switch
  // returns once the model changes.
  for (const Case& c : cases) {
    SetModel(c.model);
    sheet_->Item("NTXEnableDisable")->Flags = 0;
    // Narrows each UTF-16 unit to one char for the failure message, which is enough for these
    // ASCII names.
    EXPECT_EQ(Initialise().hidden, c.hidden) << std::string(c.model, c.model + std::char_traits<char16_t>::length(c.model));
  }
}

TEST_F(StatusNotificationTest, ApplyWritesTheQueuesChoice) {
  sheet_->Select("NTXEnableDisable", "Enable");
  EXPECT_EQ(Apply(), 0);
  EXPECT_EQ(Dword(u"VRNXDriverUISetting"), "1");
  sheet_->Select("NTXEnableDisable", "Disable");
  EXPECT_EQ(Apply(), 0);
  EXPECT_EQ(Dword(u"VRNXDriverUISetting"), "0");
  // The value is already 0 from the Disable step. What the last check shows is that choosing
  // Enable no longer turns it into 1 for this model.
  SetModel(u"TOV QUIET 100");
  sheet_->Select("NTXEnableDisable", "Enable");
  EXPECT_EQ(Apply(), 0);
  EXPECT_EQ(Dword(u"VRNXDriverUISetting"), "0") << "the model cannot notify";
}

TEST_F(StatusNotificationTest, ADedevDeviceHasNoSwitchAndWritesZero) {
  sheet_->Select("ProductClass", "DEDEV");
  // Enable is selected on purpose: the 0 written below then comes from the product class and not
  // from the user's choice.
  sheet_->Select("NTXEnableDisable", "Enable");
  EXPECT_TRUE(Initialise().hidden);
  EXPECT_EQ(Apply(), 0);
  EXPECT_EQ(Dword(u"VRNXDriverUISetting"), "0");
}

TEST_F(StatusNotificationTest, TheDeviceSupportAfterAnUpdate) {
  ASSERT_TRUE(NTXDisableEnableFeature::IsComponentInstalled(printer_));
  SetData(u"QuessaPrinter", 1);
  sheet_->Select("NTXEnableDisable", "Enable");
  CJXTreeView bare;  // an engine without a helper of its own borrows the given one
  EXPECT_EQ(NTXDisableEnableFeature::UpdateDeviceSupport(helper_.get(), &bare, nullptr), 1);
  // The borrowed helper has to be taken back out before the call returns, so bare ends as it
  // began.
  EXPECT_EQ(bare.coreHelper(), nullptr);
  EXPECT_EQ(Dword(u"VRNXDriverUISetting"), "absent") << "a Quessa queue outside an update keeps it";
  // The support value is written even though the driver UI value was left alone, so the two are
  // decided separately.
  EXPECT_EQ(Dword(u"VRNXCurrentModelSupport"), "1");
  SetData(u"QuesUpdateNow", 1);
  sheet_->Select("NTXEnableDisable", "Disable");
  EXPECT_EQ(NTXDisableEnableFeature::UpdateDeviceSupport(helper_.get(), engine_.get(), nullptr), 1);
  // Here the driver UI value is 1 although Disable is selected, unlike in Apply, where Disable
  // writes 0. Only the current-support value follows the switch in this call.
  EXPECT_EQ(Dword(u"VRNXDriverUISetting"), "1");
  EXPECT_EQ(Dword(u"VRNXCurrentModelSupport"), "0");
}

// The engine's own step after the device's configuration was read: the
// queue's values follow the model and the switch.
TEST_F(StatusNotificationTest, TheEngineUpdatesTheQueuesValuesAfterTheDeviceRead) {
  ASSERT_TRUE(NTXDisableEnableFeature::IsComponentInstalled(printer_));
  // Marks the queue as being in an update, the state in which the previous test saw the driver UI
  // value written.
  SetData(u"QuesUpdateNow", 1);
  // The first two rows differ only in the switch, and only the current value changes, from 1 to 0.
  // The third has the switch on but a model that cannot notify, and both values are 0.
  const struct {
    const char16_t* model;
    const char* option;
    const char* driverUI;
    const char* current;
  } cases[] = {{u"TOV CHATTY 200", "Enable", "1", "1"},
               {u"TOV CHATTY 200", "Disable", "1", "0"},
               {u"TOV QUIET 100", "Enable", "0", "0"}};
  for (const auto& c : cases) {
    // The model is set before the update because both values depend on it; SetModel also clears
    // the engine's earlier name.
    SetModel(c.model);
    sheet_->Select("NTXEnableDisable", c.option);
    engine_->UpdateStatusNotificationSupport();
    EXPECT_EQ(Dword(u"VRNXDriverUISetting"), c.driverUI) << c.option;
    EXPECT_EQ(Dword(u"VRNXCurrentModelSupport"), c.current) << c.option;
  }
}

TEST_F(StatusNotificationTest, TheDeviceTreeHoldsTheSwitchOnce) {
  SetData(u"JXPDLType", 2);
  ASSERT_EQ(engine_->LoadDeviceTreeFeatures(), 1);
  // The repeated load must replace or keep the list, not append to it; appending would give four
  // names instead of two.
  ASSERT_EQ(engine_->LoadDeviceTreeFeatures(), 1);
  std::vector<std::u16string> names;
  for (Feature* f : engine_->treeFeatures()) names.push_back(f->GetNameString());
  // Compares the whole list, so an extra feature or a different order fails as well as a second
  // switch.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"NTXEnableDisable", u"JXPCL6Version"}));
}

// Inherits the queue, the sheet and all helpers. The override takes effect through Setup, which
// asks WithComponent before it adds the DLL.
class StatusNotificationWithoutComponentTest : public StatusNotificationTest {
 protected:
  bool WithComponent() const override { return false; }
};

TEST_F(StatusNotificationWithoutComponentTest, TheSwitchIsHiddenAndNothingIsWritten) {
  EXPECT_TRUE(Initialise().hidden);
  EXPECT_FALSE(NTXDisableEnableFeature::componentFlag());
  // Returns 0 here where the same call returns 1 with the component present.
  EXPECT_EQ(NTXDisableEnableFeature::UpdateDeviceSupport(helper_.get(), engine_.get(), nullptr), 0);
  // "absent" is the point of this check: a 0 would mean that the call had written to a queue it
  // should leave alone.
  EXPECT_EQ(Dword(u"VRNXDriverUISetting"), "absent");
  EXPECT_EQ(Dword(u"VRNXCurrentModelSupport"), "absent");
}

}  // namespace
