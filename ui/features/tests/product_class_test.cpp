// The product class, the accessory items each family hides, the
// print-contract punch options, the HCO maps stored in the bidi cache
// (exact REG_MULTI_SZ bytes), the device model code, fold and tab modes.
#include <gtest/gtest.h>

#include "core_sheet_fixture.h"

namespace {

using enginetest::CoreSheetTest;

// The REG_MULTI_SZ bytes of a list of strings: each string, its NUL, and
// the closing empty string.
std::vector<BYTE> MultiSz(std::initializer_list<const char16_t*> parts) {
  std::vector<BYTE> out;
  auto put = [&](char16_t c) {
    out.push_back(static_cast<BYTE>(c & 0xFF));
    out.push_back(static_cast<BYTE>(c >> 8));
  };
  for (const char16_t* p : parts) {
    for (; *p; ++p) put(*p);
    put(0);
  }
  put(0);
  return out;
}

const char16_t kBidi[] = u"PrinterDriverData\\BidiCache";

TEST_F(CoreSheetTest, ProductClassIsReadOnceAndMatchedExactly) {
  OnSheet([&] {
    struct {
      const char* option;
      int32_t cls;
    } cases[] = {{"Standard", 0}, {"DEDEV", 1}, {"VEROD", 2}, {"ZozuvIZU", 3}, {"dedev", 0}};
    for (const auto& c : cases) {
      sheet_->Select("ProductClass", c.option);
      engine_->ReleaseProductClass();
      EXPECT_EQ(engine_->GetProductClass(), c.cls) << c.option;
      sheet_->Select("ProductClass", "DEDEV");
      EXPECT_EQ(engine_->GetProductClass(), c.cls) << "cached";
    }
    CJXTreeView unbound;
    EXPECT_EQ(unbound.GetProductClass(), 0);
  });
}

TEST_F(CoreSheetTest, EachFamilyHidesTheOtherFamiliesAccessories) {
  OnSheet([&] {
    struct Case {
      const char* cls;
      std::vector<std::string> hidden, shown;
      DWORD securePrinting;
    } cases[] = {
        {"Standard",
         {"VKSOptionalOutputBin", "CNPuncherUnit", "SHByPassTray", "InsUnit_install"},
         {"TabPrinting", "AccessoryOutputBins", "SecurePrinting", "EdgeToEdgeSupport_PC"},
         0},
        {"DEDEV",
         {"VKSOptionalOutputBin", "CNAccessoryOutputBins", "AccessoryOutputBins", "JXPunchUnitType", "SecurePrinting",
          "EnvFeed_install", "EmbeddedJobAccounting", "JXPinToPrintOnly", "TabPrinting"},
         {"SHPuncherUnit", "PCOptionalOutputBin"},
         1},
        {"VEROD",
         {"AccessoryOutputBins", "PCOptionalOutputBin", "SecurePrinting", "CNDocInsertionUnit", "SHPaperFoldUnit",
          "EdgeToEdgeSupport_PC", "TabPrinting"},
         {"VKSOptionalOutputBin", "JXPunchUnitType"},
         1},
        {"ZozuvIZU",
         {"VKSOptionalOutputBin", "AccessoryOutputBins", "JXPunchUnitType", "EnvFeed_install", "SHLargeCapacityTray",
          "TabPrinting"},
         {"CNPuncherUnit", "PCOptionalOutputBin"},
         1},
    };
    for (const Case& c : cases) {
      enginetest::GpdSheet sheet(tovtest::DataFile("engine.gpd"));
      sheet.param.hPrinter = printer_;
      JXOemCUICoreHelper helper(&sheet.param, nullptr);
      CJXTreeView engine;
      engine.SetCoreHelper(&helper);
      sheet.Select("ProductClass", c.cls);
      engine.HideForeignAccessoryItems();
      for (const auto& k : c.hidden) EXPECT_TRUE(sheet.Item(k)->Flags & OPTIF_HIDE) << c.cls << " hides " << k;
      for (const auto& k : c.shown) EXPECT_FALSE(sheet.Item(k)->Flags & OPTIF_HIDE) << c.cls << " shows " << k;
      std::vector<BYTE> secure = Data(u"PrinterDriverData", u"DisableSecurePrinting");
      ASSERT_EQ(secure.size(), 4u) << c.cls;
      EXPECT_EQ(secure[0], c.securePrinting) << c.cls;
    }
  });
}

TEST_F(CoreSheetTest, AQueueWithoutADeviceHidesItsFamilysAccessories) {
  OnSheet([&] {
    struct Case {
      const char* cls;
      std::vector<std::string> hidden, shown;
    } cases[] = {
        {"Standard", {"AccessoryOutputBins", "JXPunchUnitType", "PCOptionalOutputBin", "BookletMakerUnit_PC"},
         {"SHPuncherUnit", "CNPuncherUnit"}},
        {"DEDEV", {"SHAccessoryOutputBins", "SHByPassTray"}, {"AccessoryOutputBins", "CNPuncherUnit"}},
        {"ZozuvIZU", {"CNPuncherUnit", "CNDocInsertionUnit"}, {"AccessoryOutputBins", "SHPuncherUnit"}},
    };
    for (const Case& c : cases) {
      enginetest::GpdSheet sheet(tovtest::DataFile("engine.gpd"));
      sheet.param.hPrinter = printer_;
      JXOemCUICoreHelper helper(&sheet.param, nullptr);
      CJXTreeView engine;
      engine.SetCoreHelper(&helper);
      sheet.Select("ProductClass", c.cls);
      engine.HideAccessoryItems();
      for (const auto& k : c.hidden) EXPECT_TRUE(sheet.Item(k)->Flags & OPTIF_HIDE) << c.cls << " hides " << k;
      for (const auto& k : c.shown) EXPECT_FALSE(sheet.Item(k)->Flags & OPTIF_HIDE) << c.cls << " shows " << k;
    }
  });
}

TEST_F(CoreSheetTest, TheProductClassItemIsLockedOnlyInAutomaticConfigurationStateThree) {
  OnSheet([&] {
    engine_->UpdateProductClassItem();
    EXPECT_FALSE(sheet_->Item("ProductClass")->Flags & OPTIF_DISABLED) << "EACStatus absent counts as 1";
    SetData(u"PrinterDriverData", u"EACStatus", 3);
    engine_->UpdateProductClassItem();
    EXPECT_TRUE(sheet_->Item("ProductClass")->Flags & OPTIF_DISABLED);
  });
}

TEST_F(CoreSheetTest, AContractPunchUnitShowsOnlyTheContractPunchOptions) {
  OnSheet([&] {
    // Class 0, no print contract, every accessory empty, the punch unit a
    // contract unit.
    sheet_->Select("JXPunchUnitType", "23PunchUnit_PC");
    sheet_->Option("JXPunchUnitType", 2).Flags |= OPTPF_HIDE;  // 4SwedishPunchUnit_PC hidden before
    engine_->EnablePrintContractSpecificFeatures();
    EXPECT_TRUE(Hidden("AccessoryOutputBins"));
    EXPECT_FALSE(Hidden("PCOptionalOutputBin"));
    EXPECT_EQ(sheet_->Option("JXPunchUnitType", 0).Flags & OPTPF_HIDE, 0) << "NOTINSTALLED is left alone";
    EXPECT_EQ(sheet_->Option("JXPunchUnitType", 1).Flags & OPTPF_HIDE, 0);
    EXPECT_EQ(sheet_->Option("JXPunchUnitType", 2).Flags & OPTPF_HIDE, 0) << "shown again";
    EXPECT_NE(sheet_->Option("JXPunchUnitType", 3).Flags & OPTPF_HIDE, 0) << "TwoHolePunch is not a contract unit";
  });
}

TEST_F(CoreSheetTest, AnInstalledLegacyAccessoryHidesTheContractItems) {
  OnSheet([&] {
    sheet_->Select("AccessoryOutputBins", "Mailbox");
    engine_->EnablePrintContractSpecificFeatures();
    EXPECT_TRUE(Hidden("PCOptionalOutputBin"));
    EXPECT_FALSE(Hidden("AccessoryOutputBins"));
    EXPECT_NE(sheet_->Option("JXPunchUnitType", 1).Flags & OPTPF_HIDE, 0);
    EXPECT_EQ(sheet_->Option("JXPunchUnitType", 3).Flags & OPTPF_HIDE, 0);
  });
}

// The contract units the sheet opened with are what the device callback
// compares a user's change against: the first unit installed on an empty
// device counts as a change of the device's units (the callback then runs
// its update-now pass), an accessory bin set back to none as well.
TEST_F(CoreSheetTest, TheContractStepRecordsTheUnitsTheSheetOpenedWith) {
  OnSheet([&] {
    EXPECT_FALSE(engine_->IsAccessoryUnitChange(u"StaplingUnit_PC")) << "nothing recorded yet";
    engine_->EnablePrintContractSpecificFeatures();
    sheet_->Select("StaplingUnit_PC", "INSTALLED");
    EXPECT_TRUE(engine_->IsAccessoryUnitChange(u"StaplingUnit_PC"));
    sheet_->Select("StaplingUnit_PC", "NOTINSTALLED");
    EXPECT_FALSE(engine_->IsAccessoryUnitChange(u"StaplingUnit_PC")) << "back to what the sheet opened with";

    sheet_->Select("AccessoryOutputBins", "Mailbox");
    engine_->EnablePrintContractSpecificFeatures();
    sheet_->Select("AccessoryOutputBins", "None");
    EXPECT_TRUE(engine_->IsAccessoryOutputBinsChange());
  });
}

TEST_F(CoreSheetTest, DeviceModelCodeKeepsLettersDigitsAndWordStarts) {
  OnSheet([&] {
    struct {
      const char16_t* name;
      const char* code;
    } cases[] = {{u"JX OFFICE 123 AB", "JXO123A"}, {u"jx office 123 ab", "JXO123A"}, {u"TV 45CD Pro", "TV45CP"}};
    for (const auto& c : cases) {
      SetBidiText(u"MODEL_NAME", c.name);
      std::u16string code;
      ASSERT_TRUE(engine_->GetDeviceModelCode(&code));
      EXPECT_EQ(platform::ToUtf8(code), c.code);
      EXPECT_TRUE(engine_->GetModelCode(&code));
    }
    // A blank marks the model as unknown.
    ASSERT_TRUE(engine_->GetDeviceModelName(false, nullptr));
    EXPECT_FALSE(engine_->GetDeviceModelName(true, nullptr));
    EXPECT_FALSE(engine_->GetDeviceModelCode(nullptr));
  });
}

TEST_F(CoreSheetTest, HcoMapOfTheModelKeyIsStoredAsMultiString) {
  OnSheet([&] {
    SetBidiText(u"MODEL_NAME", u"JX OFFICE 123 AB");
    sheet_->Select("AccessoryOutputBins", "Mailbox");
    ASSERT_TRUE(engine_->UpdateOutputBinHcoMap());
    std::u16string selected;
    char16_t* option = nullptr;
    ASSERT_EQ(helper_->GetOption(u"JXMOutputBinHCOMap", &option, -1, 0), kCoreOk);
    EXPECT_EQ(std::u16string(option), u"JXO123A-Mailbox");
    delete[] reinterpret_cast<BYTE*>(option);
    DWORD type = 0;
    EXPECT_EQ(Data(kBidi, u"JXMOutputBinHCOMap", &type), MultiSz({u"Auto", u"Bin1", u"Bin2", u"Bin3"}));
    EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
    EXPECT_TRUE(engine_->SyncOutputBinHCOMap());
  });
}

TEST_F(CoreSheetTest, HcoMapWithoutAModelEntryTakesTheLastMatchingFamilyEntry) {
  OnSheet([&] {
    SetBidiText(u"MODEL_NAME", u"ZZ OTHER 9");
    sheet_->Select("AccessoryOutputBins", "Mailbox");
    ASSERT_TRUE(engine_->UpdateOutputBinHcoMap());
    EXPECT_EQ(Data(kBidi, u"JXMOutputBinHCOMap"), MultiSz({u"Auto", u"Late"}));
    // "None" and a map entry of the model's own key: that entry wins.
    SetBidiText(u"MODEL_NAME", u"JX OFFICE 123 AB");
    sheet_->Select("AccessoryOutputBins", "None");
    ASSERT_TRUE(engine_->UpdateOutputBinHcoMap());
    EXPECT_EQ(Data(kBidi, u"JXMOutputBinHCOMap"), MultiSz({u"Auto", u"Model"}));
  });
}

TEST_F(CoreSheetTest, VerodMapsMatchTheFirstRowContainingTheOption) {
  OnSheet([&] {
    struct {
      const char* option;
      std::vector<BYTE> bytes;
    } cases[] = {
        {"Finisher", MultiSz({u"Auto", u"Top", u"Finishing"})},
        {"StandardFinisherWithOptionalInnerOutputBin", MultiSz({u"Auto", u"Inner", u"Top", u"Finishing"})},
        {"None", MultiSz({u"Auto"})},
    };
    for (const auto& c : cases) {
      sheet_->Select("VKSOptionalOutputBin", c.option);
      ASSERT_TRUE(engine_->WriteVksOutputBinHcoMap()) << c.option;
      EXPECT_EQ(Data(kBidi, u"VKSOutputBinHCOMap"), c.bytes) << c.option;
    }
    sheet_->Select("VKSOptionalOutputBin", "Nothing");
    EXPECT_FALSE(engine_->WriteVksOutputBinHcoMap());
  });
}

// An engine whose contract bins stand for two codes, recording the
// device-bin flag it was given.
class BinCodeEngine : public CJXTreeView {
 public:
  bool GetPrintContractOutputBinCodes(const char16_t*, bool deviceBin, std::vector<int>* codes) override {
    sawDeviceBin = deviceBin;
    *codes = {2, 99, 13};
    return true;
  }
  bool sawDeviceBin = true;
};

TEST_F(CoreSheetTest, ContractBinMapStopsAtTheFirstMissingBin) {
  OnSheet([&] {
    BinCodeEngine engine;
    engine.SetCoreHelper(helper_.get());
    SetBidi(u"PC_OUTBIN1", 1);
    SetBidi(u"PC_OUTBIN2", 0);
    SetBidi(u"PC_OUTBIN3", 2);
    sheet_->Select("PCOptionalOutputBin", "PCStacker");
    ASSERT_TRUE(engine.UpdatePrintContractOutputBinMap());
    EXPECT_FALSE(engine.sawDeviceBin);
    EXPECT_EQ(Data(kBidi, u"JXMOutputBinHCOMap"), MultiSz({u"Auto", u"PCStandardBin", u"PCStackerBins"}));
    SetBidi(u"PC_OUTBIN2", 2);
    ASSERT_TRUE(engine.UpdatePrintContractOutputBinMap());
    EXPECT_TRUE(engine.sawDeviceBin);
    sheet_->Select("PCOptionalOutputBin", "None");
    ASSERT_TRUE(engine_->UpdatePrintContractOutputBinMap());
    EXPECT_EQ(Data(kBidi, u"JXMOutputBinHCOMap"), MultiSz({u"Auto"}));
  });
}

TEST_F(CoreSheetTest, ContractBinMapNamesTheBinsOfTheAccessorysSet) {
  OnSheet([&] {
    struct Case {
      const char* option;
      std::vector<DWORD> bins;  // the device's bin codes, in its order
      std::vector<BYTE> bytes;
    } cases[] = {
        // A device with a standard bin: the set's bins, the standard bin where the set puts it.
        {"JXMailbox2Bin", {5, 2, 6}, MultiSz({u"Auto", u"PCOutputBin1", u"PCOutputBin2", u"PCStandardBin"})},
        {"JXMailbox3Bin", {2, 5, 6, 7},
         MultiSz({u"Auto", u"PCStandardBin", u"PCOutputBin1", u"PCOutputBin2", u"PCOutputBin3"})},
        // Without one the set's own bins only.
        {"JXMailbox2Bin", {5, 6}, MultiSz({u"Auto", u"PCOutputBin1", u"PCOutputBin2"})},
        // An option that names no bin set.
        {"PCStacker", {2, 13}, MultiSz({u"Auto"})},
    };
    for (const Case& c : cases) {
      for (size_t n = 0; n < 5; ++n)
        SetBidi((u"PC_OUTBIN" + platform::FromUtf8(std::to_string(n + 1))).c_str(), n < c.bins.size() ? c.bins[n] : 0);
      sheet_->Select("PCOptionalOutputBin", c.option);
      ASSERT_TRUE(engine_->UpdatePrintContractOutputBinMap()) << c.option;
      DWORD type = 0;
      EXPECT_EQ(Data(kBidi, u"JXMOutputBinHCOMap", &type), c.bytes) << c.option << " over " << c.bins.size();
      EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
    }
  });
}

TEST_F(CoreSheetTest, FoldCodeAndTabPrintingMode) {
  OnSheet([&] {
    struct {
      const char* c;
      const char* v;
      const char* folding;
      int32_t code;
    } folds[] = {
        {"NOTINSTALLED", "NOTINSTALLED", "PCInwardVFold", 0}, {"INSTALLED", "NOTINSTALLED", "PCInwardCFoldLeftUp", 1},
        {"INSTALLED", "NOTINSTALLED", "PCInwardVFold", 0},    {"NOTINSTALLED", "INSTALLED", "PCInwardVFold", 6},
        {"INSTALLED", "INSTALLED", "PCOutwardVFold", 7},      {"INSTALLED", "INSTALLED", "PCOutwardCFoldRightDown", 2},
    };
    for (const auto& f : folds) {
      sheet_->Select("PCCFoldUnit", f.c);
      sheet_->Select("PCVFoldUnit", f.v);
      sheet_->Select("PCFolding", f.folding);
      EXPECT_EQ(engine_->GetPCFoldCode(), f.code) << f.c << " " << f.v << " " << f.folding;
    }
    for (auto [option, mode] : {std::pair{"Automatic", 0}, {"Enabled", 1}, {"Disabled", 2}, {"Other", 0}}) {
      sheet_->Select("TabPrinting", option);
      EXPECT_EQ(engine_->GetTabPrintingMode(), mode) << option;
    }
  });
}

}  // namespace
