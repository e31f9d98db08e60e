// A document sheet over finishing.gpd (the finishing features, units and
// accessories of every device family), with the public DEVMODE and the
// private devmode the engine's finishing rules need, bound to an engine.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "ui/features/settings_fields.h"

namespace finishingtest {

inline const char16_t kDriver[] = u"TOV Finishing Driver";

// The sheet's orientation item carries its public id, as the generic driver's does.
inline BYTE FinishingSheetIds(const std::string& keyword) {
  return keyword == "Orientation" ? 1 : enginetest::StandardId(keyword);
}

class FinishingTest : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup().Package(tovtest::DataPackage(kDriver, "finishing.gpd")).Queue(u"Finishing");
  }
  void SetUp() override {
    tovtest::QueueTest::SetUp();
    sheet_ = std::make_unique<enginetest::GpdSheet>(tovtest::DataFile("finishing.gpd"), FinishingSheetIds);
    devmode_.dmSize = sizeof(DEVMODEW);
    devmode_.dmCopies = 1;
    devmode_.dmCollate = 1;
    devmode_.dmPaperSize = DMPAPER_LETTER;
    sheet_->param.hPrinter = printer_;
    sheet_->param.pPrinterName = const_cast<LPWSTR>(u"Finishing");
    sheet_->param.pPublicDM = &devmode_;
    sheet_->param.pOEMDM = &private_;
    helper_ = std::make_unique<JXOemCUICoreHelper>(&sheet_->param, nullptr);
    engine_ = std::make_unique<CJXTreeView>();
    engine_->SetCoreHelper(helper_.get());
    engine_->SetCommonUIParam(&sheet_->param);
  }
  void TearDown() override {
    engine_.reset();
    helper_.reset();
    sheet_.reset();
  }

  // The family, the PDL type (2 PCL XL, 3 PostScript) and a fresh engine.
  void Family(const char* productClass, int32_t pdl = 2) {
    sheet_->Select("ProductClass", productClass);
    engine_ = std::make_unique<CJXTreeView>();
    engine_->SetCoreHelper(helper_.get());
    engine_->SetCommonUIParam(&sheet_->param);
    engine_->SetKnownPdlType(pdl);
  }
  void PrintContract() {
    SetBidi(u"PRINT_CONTRACT_VERSION_MAJOR", 1);
    SetBidi(u"PRINT_CONTRACT_VERSION_MINOR", 0);
    engine_->ResetPrintContractLevel();
  }
  // Both paper features, as the PostScript and the PCL XL family name them.
  void Paper(const char16_t* paper) {
    ASSERT_EQ(helper_->SetOption(u"PaperSize", paper, 1), kCoreOk);
    ASSERT_EQ(helper_->SetOption(u"PageSize", paper, 1), kCoreOk);
  }
  // Orientation 1 portrait, 2 landscape; pages-per-sheet code.
  void Sheet(uint16_t orientation, uint32_t pagesPerSheetCode = 1) {
    JXBlock s = engine_->workingSettings().View();
    s.SetU16(treefield::kOrientation, orientation);
    s.SetU32(treefield::kPagesPerSheet, pagesPerSheetCode);
  }
  void Select(const char16_t* feature, const char16_t* option) {
    ASSERT_EQ(helper_->SetOption(feature, option, 1), kCoreOk) << platform::ToUtf8(feature);
  }
  std::string Current(const char16_t* feature) {
    char16_t* text = nullptr;
    if (GetCoreFeatureOption(helper_.get(), feature, &text) != kCoreOk || !text) return "?";
    std::string out = platform::ToUtf8(text);
    delete[] reinterpret_cast<BYTE*>(text);
    return out;
  }
  // The options of the feature's item that are not hidden.
  std::vector<std::string> Shown(const std::string& feature) {
    std::vector<std::string> out;
    OPTITEM* item = sheet_->Item(feature);
    if (!item) return out;
    for (WORD i = 0; i < item->pOptType->Count; ++i)
      if (!(item->pOptType->pOptParam[i].Flags & OPTPF_HIDE))
        out.push_back(platform::ToUtf8(item->pOptType->pOptParam[i].pData));
    return out;
  }
  bool Hidden(const std::string& feature) { return (sheet_->Item(feature)->Flags & OPTIF_HIDE) != 0; }
  // Marks an option as conflicting, as the platform does.
  void Constrain(const std::string& feature, const char16_t* option) {
    OPTITEM* item = sheet_->Item(feature);
    for (WORD i = 0; i < item->pOptType->Count; ++i)
      if (std::u16string_view(item->pOptType->pOptParam[i].pData) == option)
        item->pOptType->pOptParam[i].Flags |= OPTPF_OVERLAY_WARNING_ICON;
  }

  void SetData(const char16_t* key, const char16_t* name, DWORD value) {
    ASSERT_EQ(SetPrinterDataExW(printer_, key, name, REG_DWORD, reinterpret_cast<BYTE*>(&value), sizeof value),
              ERROR_SUCCESS);
  }
  void SetBidi(const char16_t* name, DWORD value) { SetData(u"PrinterDriverData\\BidiCache", name, value); }
  std::vector<BYTE> Data(const char16_t* key, const char16_t* name, DWORD* type = nullptr) {
    return tovtest::PrinterDataBytes(printer_, key, name, type);
  }

  DEVMODEW devmode_{};
  JXPrivateDevMode private_;
  std::unique_ptr<enginetest::GpdSheet> sheet_;
  std::unique_ptr<JXOemCUICoreHelper> helper_;
  std::unique_ptr<CJXTreeView> engine_;
};

using Strings = std::vector<std::string>;

}  // namespace finishingtest
