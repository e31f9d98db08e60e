// The core UI helper used where no property sheet exists: features and options
// are read and set through the core driver's helper on a public DEVMODE, item
// records are built like the sheet's, and the DEVMODE's private settings block
// is unpacked, converted when old, and committed back.
#pragma once

#include <map>
#include <string>

#include "foundation/core_ui_helper.h"
#include "settings/devmode/devmode_zlib.h"
#include "settings/devmode/private_devmode.h"
#include "win32/unidrv_ui.h"

class CoreGPDPPDHelper : public IJXCoreUIHelper {
 public:
  CoreGPDPPDHelper(IPrintCoreHelper* coreHelper, DEVMODEW* devmode, DWORD devmodeSize, HANDLE printer,
                   const char16_t* printerName, HMODULE module);
  ~CoreGPDPPDHelper() override;
  CoreGPDPPDHelper(const CoreGPDPPDHelper&) = delete;
  CoreGPDPPDHelper& operator=(const CoreGPDPPDHelper&) = delete;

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
  int HideFeature(JXFeatureArg, int32_t, uint32_t) override { return kCoreOk; }
  int HideFeaturesContaining(const char16_t*, uint32_t) override { return kCoreOk; }
  int DisableFeature(JXFeatureArg, int32_t, uint32_t) override { return kCoreOk; }
  int EnableFeature(JXFeatureArg, int32_t, uint32_t) override { return kCoreOk; }
  int HideOption(JXFeatureArg, int32_t, int32_t, uint32_t) override { return kCoreOk; }
  DEVMODEW* GetDevMode() override { return devmode_; }
  HANDLE GetPrinterHandle() override { return printer_; }
  const char16_t* GetPrinterName() override { return printerName_; }
  // The expanded block of the DEVMODE (22700 bytes), converted to the current
  // layout when it is older; null when the DEVMODE holds no usable block.
  JXPrivateDevMode* GetPrivateDevMode() override;
  _OEMCUIPPARAM* GetPropertySheetParam() override { return nullptr; }
  int GetPDLType() override { return pdlType_; }
  void SetPDLType(int pdlType) override;
  JXFeatureCatalog* CreateFeatureCatalog(uint32_t mode) override;
  int EnumFeatures(char16_t*** keywords, int32_t* count) override;

  // Packs the expanded block into the last 5096 bytes of the DEVMODE; the
  // DEVMODE is returned (unchanged when the pack fails).
  DEVMODEW* CommitPrivateDevMode();
  // Sets collation and "IsReplexInstalled" from the device's replex answer.
  void SyncCollateWithReplex();

 private:
  // The keyword of a numeric id; null with *known false for an unknown id and
  // with *known true for a known id that has no keyword.
  const char* KeywordOfId(uintptr_t id, bool* known);
  OPTITEM* BuildItem(const std::string& keyword);
  static void FreeItem(OPTITEM* item);

  IPrintCoreHelper* core_;
  DWORD devmodeSize_;
  DEVMODEW* devmode_;
  HANDLE printer_;
  const char16_t* printerName_;
  JXPrivateDevMode* expanded_ = nullptr;
  DevModeZLIB packer_;
  std::map<std::u16string, OPTITEM*> items_;
  HMODULE module_;
  int pdlType_ = 0;
};
