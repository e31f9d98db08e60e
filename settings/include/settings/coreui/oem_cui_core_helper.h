// The core UI helper while a property sheet of the core driver is open:
// features are the sheet's items, options are read and set through the core
// driver's sheet routines, and items and options are hidden, disabled and
// enabled by their flags.
#pragma once

#include <memory>
#include <string>

#include "foundation/core_ui_helper.h"
#include "settings/coreui/option_display_names.h"
#include "win32/unidrv_ui.h"

// Serves the IJXCoreUIHelper calls from an open property sheet, whose OEMCUIPPARAM it keeps as a
// plain pointer and reads again whenever the DEVMODE, printer handle or printer name is asked for.
// That parameter block must therefore stay valid as long as such calls are made. Feature arguments
// arrive as a keyword or a numeric id, and the private Find routines exist to turn either into an
// OPTITEM of the sheet.
class JXOemCUICoreHelper : public IJXCoreUIHelper {
 public:
  JXOemCUICoreHelper(OEMCUIPPARAM* param, IPrintCoreHelper* coreHelper);
  ~JXOemCUICoreHelper() override;
  JXOemCUICoreHelper(const JXOemCUICoreHelper&) = delete;
  JXOemCUICoreHelper& operator=(const JXOemCUICoreHelper&) = delete;

  int GetOption(JXFeatureArg feature, char16_t** option, int32_t occurrence, uint32_t mode) override;
  int GetOptionIndex(JXFeatureArg feature, int32_t* index, int32_t occurrence, uint32_t mode) override;
  int GetFeatureItem(JXFeatureArg feature, _OPTITEM** item, int32_t occurrence, uint32_t mode) override;
  int GetFeatureItemContaining(const char16_t* text, _OPTITEM** item, uint32_t mode) override;
  int GetOptionCount(JXFeatureArg feature, int32_t* count, int32_t occurrence, uint32_t mode) override;
  int GetAvailableOptionCount(JXFeatureArg feature, int32_t* count, uint32_t mode) override;
  int EnumOptions(JXFeatureArg feature, char16_t*** keywords, int32_t* count, int32_t occurrence,
                  uint32_t mode) override;
  int EnumOptionDisplayNames(JXFeatureArg feature, char16_t*** names, int32_t* count, uint32_t mode) override;
  int EnumFeatureSelections(char16_t*** features, char16_t*** options, int32_t* count) override;
  int HasFeature(JXFeatureArg feature, int32_t occurrence, uint32_t mode) override;
  int SetOption(JXFeatureArg feature, const char16_t* option, uint32_t mode) override;
  int SetOptionByIndex(JXFeatureArg feature, int32_t index, int32_t occurrence, uint32_t mode) override;
  int ApplyOptItemSelection(_OPTITEM* item, int32_t previousSelection, uint32_t mode) override;
  // The helper without a sheet answers the hide, disable and enable calls with plain success; here
  // there are items whose flags can change.
  int HideFeature(JXFeatureArg feature, int32_t occurrence, uint32_t mode) override;
  int HideFeaturesContaining(const char16_t* text, uint32_t mode) override;
  int DisableFeature(JXFeatureArg feature, int32_t occurrence, uint32_t mode) override;
  int EnableFeature(JXFeatureArg feature, int32_t occurrence, uint32_t mode) override;
  int HideOption(JXFeatureArg feature, int32_t optionIndex, int32_t occurrence, uint32_t mode) override;
  // Read through param_ on every call, not cached, so a changed pPublicDM is seen at once; null
  // without a parameter block.
  DEVMODEW* GetDevMode() override { return param_ ? param_->pPublicDM : nullptr; }
  HANDLE GetPrinterHandle() override { return param_ ? param_->hPrinter : nullptr; }
  const char16_t* GetPrinterName() override { return param_ ? param_->pPrinterName : nullptr; }
  JXPrivateDevMode* GetPrivateDevMode() override;
  // The sheetless helper returns null here, so a non-null result tells a caller that a sheet
  // exists.
  _OEMCUIPPARAM* GetPropertySheetParam() override { return param_; }
  int GetPDLType() override { return pdlType_; }
  void SetPDLType(int pdlType) override;
  JXFeatureCatalog* CreateFeatureCatalog(uint32_t mode) override;
  // Sheet features are not listed: both outputs are cleared, so a caller never reads stale values,
  // and either pointer may be null.
  int EnumFeatures(char16_t*** keywords, int32_t* count) override {
    if (keywords) *keywords = nullptr;
    if (count) *count = 0;
    return 0;
  }
  // Stores the handle and nothing more. A catalogue takes its module when constructed, so one
  // already held in catalog_ is unaffected by a later call.
  void SetResourceModule(HMODULE module) override { module_ = module; }

 private:
  // Takes no occurrence, unlike FindById, so a keyword alone cannot choose between repeats of a
  // feature.
  int FindByKeyword(JXFeatureArg feature, OPTITEM** item);
  int FindById(uintptr_t id, int32_t occurrence, OPTITEM** item);
  int Find(JXFeatureArg feature, int32_t occurrence, OPTITEM** item);
  // An OPTITEM holds just its current selection, so the earlier one has to be passed in.
  bool Update(OPTITEM* item, LONG previous, uint32_t mode);
  // Selects option `index` (the warning overlay cleared for the update).
  bool Select(OPTITEM* item, LONG index, uint32_t mode);
  int ReadSetting(const std::string& keyword, std::u16string* value);
  // The order matters: uiobj_ is tested before pOemUIProcs, the core driver's routine table, is
  // read through it.
  bool HasContext() const { return param_ && uiobj_ && uiobj_->pOemUIProcs; }

  OEMCUIPPARAM* param_;
  POEMUIOBJ uiobj_ = nullptr;
  IPrintCoreHelper* core_;
  int pdlType_ = 0;
  // Owned here, so its cached texts are freed with the helper.
  std::unique_ptr<OptionDisplayNameCatalog> catalog_;
  HMODULE module_ = nullptr;
};
