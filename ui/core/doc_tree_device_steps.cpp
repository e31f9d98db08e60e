// The document tree's steps on the device's state: a pending device update,
// the page order under duplex, a printer-selection queue's language level,
// input slot and collate support, the print quality and the output bins.
#include <string>

#include "foundation/process_markers.h"
#include "foundation/user_printer_settings.h"
#include "queue_data.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "settings/preconfig/dmc_store.h"
#include "ui/core/jx_print_ui.h"
#include "ui/core/queue_init.h"
#include "ui/features/settings_fields.h"
#include "win32/spooler.h"

using queue_data::CurrentOption;
using queue_data::ReadDword;
using queue_data::WriteDword;

namespace {

constexpr const char16_t* kBidiCacheKey = u"PrinterDriverData\\BidiCache";

// The bidi cache's value of that name as a multi-string closed by an empty
// string; false when it is missing or holds no name.
bool ReadCachedMultiString(HANDLE printer, const std::u16string& name, std::u16string* out) {
  BYTE* data = nullptr;
  DWORD size = 0, type = 0;
  if (!CJXUtility::ReadBidiCacheValue(printer, name.c_str(), &data, &size, &type) || !data) {
    delete[] data;
    return false;
  }
  out->assign(reinterpret_cast<const char16_t*>(data), size / sizeof(char16_t));
  delete[] data;
  out->append(2, u'\0');
  return (*out)[0] != u'\0';
}

// The map of the device's output bins for each product class.
const char16_t* OutputBinMapKeyword(int32_t productClass) {
  switch (productClass) {
    case 1: return u"SHMOutputBinHCOMap";
    case 2: return u"VKSOutputBinHCOMap";
    case 3: return u"CNMOutputBinHCOMap";
    default: return u"JXMOutputBinHCOMap";
  }
}

// What the device reported for collating multiple originals before the
// auto-configuration stored the unknown value; -1 when nothing was kept.
// The value is read once and removed.
int32_t TakePreviousCollateSupport(HANDLE printer) {
  int32_t previous = -1;
  BYTE* data = nullptr;
  DWORD size = 0, type = 0;
  if (CJXUtility::ReadBidiCacheValue(printer, u"C-O-S-Previous", &data, &size, &type) && data && size >= 1) {
    previous = int8_t(data[0]);
    DeletePrinterDataExW(printer, kBidiCacheKey, u"C-O-S-Previous");
  }
  delete[] data;
  DWORD value = 0;
  if (ReadDword(printer, u"C-O-S-Previous", &value)) {
    if (previous == -1) previous = int32_t(value);
    DeletePrinterDataW(printer, const_cast<LPWSTR>(u"C-O-S-Previous"));
  }
  return previous;
}

}  // namespace

void CJXPrintUI::DocStepsDeviceState() {
  OEMCUIPPARAM* copy = commonUIParam_;
  IJXCoreUIHelper* helper = coreUIHelper_;
  HANDLE printer = copy ? copy->hPrinter : nullptr;
  BYTE* block = CommonUIBlock();
  JXBlock view(block, block ? kJXExpandedSize : 0);
  // The tree keeps its hands off the settings while a configuring program
  // or a devmode conversion drives the sheet.
  treeView_.SetVelmarProcessing(block && IsVelmarProcessing(block, kJXExpandedSize) ? 1 : 0);
  treeView_.SetConvertProcessing(block && IsConvertDevModeProcessing(block, kJXExpandedSize) ? 1 : 0);

  // A device update asked for now, or left pending by an earlier sheet,
  // brings the device's face orientations along; one still waiting for its
  // sheet (2) is due at the next one.
  DWORD previous = 0;
  const bool pending = ReadDword(printer, u"UpdateNowPreviousState", &previous);
  if (xmlParser_ && xmlParser_->loaded) {
    if (quesUpdateNow_ || (pending && previous == 1)) treeView_.WriteFaceOrientation(printer);
    if (pending && previous == 1) DeletePrinterDataW(printer, const_cast<LPWSTR>(u"UpdateNowPreviousState"));
    if (pending && previous == 2) WriteDword(printer, u"UpdateNowPreviousState", 1);
  }

  treeView_.ResetPageOrderForDuplex();

  // Each sheet decides afresh whether it carries a device update.
  treeView_.SetDeviceUpdateRunning(0);
  if (!printer || !IsQuessaPrinter(printer)) return;
  // A printer-selection queue takes the language level of the device it
  // prints to.
  if (const int level = GetPostScriptLanguageLevel(helper)) SetPostScriptLanguageLevel(helper, level);
  OPTITEM* slot = nullptr;
  const bool haveSlot =
      helper && helper->GetFeatureItem(FeatureIdArg(DMPUB_DEFSOURCE), &slot, 0, 0) == kCoreOk && slot;
  if (quesUpdateNow_) {
    treeView_.SetDeviceUpdateRunning(1);
    // The trays of the new device are not those of the old one: the source
    // goes back to its first choice unless the administrator configured it.
    std::u16string dmcExist;
    if (haveSlot && !ReadDMCExistValue(printer, dmcExist)) {
      const LONG before = slot->Sel;
      slot->Sel = 0;
      slot->Flags |= OPTIF_CHANGED;
      helper->ApplyOptItemSelection(slot, before, 1);
    }
  }
  const int32_t previousSupport = TakePreviousCollateSupport(printer);
  if (!block) return;
  const int16_t collate = view.I16(JXOffset::Collate);
  int16_t answer = treeView_.ApplyCollateOriginalsSupport(collate);
  if (answer == 0 && previousSupport == -1 && !treeView_.deviceUpdateRunning()) answer = 1;
  if (answer != collate) {
    view.SetI16(JXOffset::Collate, answer);
    treeView_.workingSettings().View().SetI16(treefield::kCollate, answer);
    if (copy->pPublicDM) copy->pPublicDM->dmCollate = answer;
  }
}

void CJXPrintUI::DocStepsQualityAndBins() {
  OEMCUIPPARAM* copy = commonUIParam_;
  IJXCoreUIHelper* helper = coreUIHelper_;
  HANDLE printer = copy ? copy->hPrinter : nullptr;
  BYTE* block = CommonUIBlock();
  JXBlock view(block, block ? kJXExpandedSize : 0);
  // The target paper follows the job's paper, except when the user chose
  // to fit the job to another paper: that choice stays.
  if (block && copy->pPublicDM && view.U32(JXOffset::FitToOtherSize) != 1)
    view.SetU32(JXOffset::TargetPaper, DWORD(WORD(copy->pPublicDM->dmPaperSize)));

  // Names of the device's own print-quality modes.
  if (treeView_.GetPrintContractLevel(printer) == 2 && treeView_.GetPrintContractVersion(printer) >= 7)
    treeView_.FillCustomPrintQualityNames();

  // An administrator configuration still being applied (3) sets the
  // quality itself.
  DWORD dmcStatus = 0;
  if (!(ReadDword(printer, u"DMCStatus", &dmcStatus) && dmcStatus == 3) && copy) SyncResolution(copy->pPublicDM);

  // Paper and media options carry the names the queue knows them by; the
  // media the user defined on the device fill the blank media options.
  if (helper) {
    treeView_.ApplyOptionDisplayNames();
    treeView_.FillUserDefinedMediaNames(nullptr);
  }

  if (!printer || !helper || !IsQuessaPrinter(printer)) return;
  // The device's output bins: the map of a queue bound to one device is
  // kept under the map's own name; a dynamic queue keeps one per map option.
  const std::u16string mapKeyword = OutputBinMapKeyword(treeView_.GetProductClass());
  std::u16string bins;
  bool answered = false;
  DWORD staticMode = 0;
  if (ReadDword(printer, u"StaticMode", &staticMode) && staticMode) {
    answered = ReadCachedMultiString(printer, mapKeyword.substr(0, 255), &bins);
  } else {
    std::u16string mapOption;
    answered = CurrentOption(helper, mapKeyword.c_str(), &mapOption) && !mapOption.empty() &&
               ReadCachedMultiString(printer, mapOption, &bins);
  }
  OPTITEM* binItem = nullptr;
  if (answered && helper->GetFeatureItem(treeView_.OutputBinFeatureOfClass(), &binItem, 0, 0) == kCoreOk && binItem)
    treeView_.ApplyOutputBinNames(bins.c_str());
  treeView_.PublishDeviceCapabilities(printer, 0);
  treeView_.WriteStaplingSupported(printer);
}
