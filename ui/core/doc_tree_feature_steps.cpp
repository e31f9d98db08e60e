// The document tree's steps on the spool kind, PCL 5 and colour, the print
// quality, the trays and what an installation writes once.
#include <string>
#include <vector>

#include "queue_data.h"
#include "bidi/printer_handle_utils.h"
#include "foundation/queue_registration.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "ui/core/jx_print_ui.h"
#include "ui/core/sibling_components.h"
#include "ui/features/settings_fields.h"

namespace {


bool HasItem(IJXCoreUIHelper* helper, const char16_t* feature) {
  OPTITEM* item = nullptr;
  return helper && helper->GetFeatureItem(feature, &item, 0, 0) == kCoreOk && item;
}

bool HasOption(IJXCoreUIHelper* helper, const char16_t* feature) {
  std::u16string option;
  return queue_data::CurrentOption(helper, feature, &option);
}

}  // namespace

void CJXPrintUI::DocStepsSpoolAndPcl5() {
  HANDLE printer = commonUIParam_->hPrinter;
  DetermineSpoolKind();
  if (!IsQuessaPrinter(printer)) return;
  // A printer-selection queue takes its colour themes from the model it is
  // bound to; an update of the device configuration also brings back the
  // model's own print quality and edge-to-edge choice.
  CJXXmlParser* parser = GetXmlParser();
  treeView_.ApplyDeviceColorSettings(treeView_.GetModelName().GetWide(), parser);
  if (quesUpdateNow_) {
    treeView_.ApplyModelDefaultPrintQuality();
    treeView_.ResetEdgeToEdge();
  }
}

void CJXPrintUI::DocStepsColorAndQuality() {
  HANDLE printer = commonUIParam_->hPrinter;
  BYTE* block = CommonUIBlock();
  JXBlock view(block, block ? kJXExpandedSize : 0);
  if (treeView_.UpdateSendJobAsBitmap() && block) view.SetU32(JXOffset::SendAs24Bpp, 0);
  if (block && view.U32(treefield::kPdlType) == PDL_PCL3) {
    // PCL 3 prints one colour path only.
    treeView_.ResetPrintPathItem(&queueInfo_);
    treeView_.ApplyBitsPerPixelForPQGroup();
  }
  if (IsHybridPathSupported(printer)) treeView_.HideColorModeItem();
  // Colour options, for a colour device whose model or description offers
  // them.
  if (!block || view.U32(treefield::kColorModeIndex) != 2) return;
  CJXXmlParser* parser = GetXmlParser();
  const char16_t* model = treeView_.GetModelName().GetWide();
  bool offered = treeView_.HasTintoraFeature() != 0;
  if (!offered && IsQuessaPrinter(printer) && parser && parser->loaded) {
    FeatureInfo** list = nullptr;
    int32_t count = 0;
    offered = treeView_.GetModelSetting(u"Color Options", &list, &count, model, parser) && count > 0;
    if (list) FreeFeatureInfoArray(list, count);
  }
  if (offered) treeView_.BuildTintoraOptionList(model, parser);
}

void CJXPrintUI::DocStepsTraysAndInstall() {
  IJXCoreUIHelper* helper = coreUIHelper_;
  HANDLE printer = commonUIParam_->hPrinter;
  DWORD installing = 0;
  if (queue_data::ReadDword(printer, u"InstallationComplete", &installing) && installing == 1) {
    // What the other deliverables read of the device is written once, with
    // the first sheet after an installation.
    treeView_.WritePaperSizeDuplexConstraints();
    treeView_.WriteMediaTypeDuplexConstraints();
    treeView_.WritePaperSizeALMConstraints();
    UpdateEWSAddress(printer);
    UpdateSerialNumberData(printer, queue_data::OptionKeywords(helper, u"JXDriverData"));
    RegisterToolboxSettings(printer);
    if (HasItem(helper, u"JXCustomDUplexableRange") || HasOption(helper, u"JXCustomDUplexableRange"))
      treeView_.WriteCustomDuplexableRange();
    treeView_.WriteCustomSizeLimits(printer);
    WritePaperSizeDevCaps(helper, commonUIParam_->pPrinterName, printer);
  }
  // A printer-selection queue takes the manual two-sided dialog and the
  // manual-feed orientation from its model, any other queue from its GPD.
  if (IsQuessaPrinter(printer)) {
    CJXXmlParser* parser = GetXmlParser();
    const char16_t* model = treeView_.GetModelName().GetWide();
    treeView_.LoadManualDuplexDialogItemsFromModel(model, parser);
    treeView_.LoadManualFeedOrientationFromModel(model, parser);
  } else {
    treeView_.LoadManualDuplexDialogItems();
    treeView_.LoadManualFeedOrientation();
  }
}
