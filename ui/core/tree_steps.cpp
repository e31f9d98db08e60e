// The UI object's steps that work through its feature engine: scaling after
// a paper change, the mailbox output bin, the manual feed and media lists,
// the duplex mirror and the reload of the document features.
#include <cstring>
#include <new>
#include <string>

#include "foundation/core_ui_helper.h"
#include "foundation/user_printer_settings.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/feature.h"
#include "ui/features/settings_fields.h"
#include "ui/tabs/finishing_tab.h"
#include "win32/spooler.h"

namespace {

// Width of one entry in the bin name table: name i starts at character i * 24, so three bins take
// 72 characters, or 144 bytes.
constexpr size_t kBinNameChars = 24;

// The option of a GPD feature; false when the helper cannot read it.
bool FeatureOption(IJXCoreUIHelper* helper, const char16_t* feature, std::u16string* option) {
  // Starts as null so that the delete below is valid when the helper hands nothing back. A
  // successful read without text yields an empty option, while a failed read leaves the caller's
  // string as it was.
  char16_t* text = nullptr;
  const bool ok = GetCoreFeatureOption(helper, feature, &text) == kCoreOk;
  if (ok) *option = text ? text : u"";
  delete[] text;
  return ok;
}

}  // namespace

// Works in two stages. The first sets the fit-to-other-size fields from the large-paper test, and
// the second resets scaling altogether for banner and borderless paper. The second wins: a paper
// that is both large and banner gets FitToOtherSize 1 first and ends with 0.
void CJXPrintUI::UpdateScalingForPaperSize() {
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  if (!helper) return;
  JXBlock w = treeView_.workingSettings().View();
  PageContext* finishing = &pageContexts_[kPageFinishing];
  auto refreshFinishing = [&] {
    if (finishingPage_) finishingPage_->UpdateControls(finishing);
  };
  if (treeView_.IsLargePaperSelected(&queueInfo_)) {
    // A paper beyond the device's range prints on the half-size paper.
    treeView_.SelectHalfSizeTargetPaper();
    w.SetU32(JXOffset::FitToOtherSize, 1);
    w.SetU32(JXOffset::ScaleToFit, 1);
    refreshFinishing();
  } else if (!(simplifiedShortcutsTab_ && w.U32(JXOffset::FitToOtherSize) == 1)) {
    // The simplified shortcuts page keeps the scaling its shortcut chose.
    w.SetU32(JXOffset::FitToOtherSize, 0);
  }
  // Ordinary paper stops here with only the first stage applied. The banner answer is kept because
  // the page order at the end depends on it.
  const bool banner = treeView_.IsBannerPaperSelected() != 0;
  if (!banner && !treeView_.IsBorderlessPaperSelected()) return;
  std::u16string paper;
  // The result is not tested: a failed read leaves the name empty, which counts as "not a post
  // card", so duplex and pages per sheet are reset.
  FeatureOption(helper, u"PaperSize", &paper);
  if (paper.find(u"HAGAKI") == std::u16string::npos) {
    // Post cards keep their two sides and their pages per sheet.
    treeView_.SetCachedBooklet(0);
    w.SetI16(treefield::kDuplex, 1);
    w.SetU32(treefield::kPagesPerSheet, 1);
  }
  // With both fit flags off, the percentage decides the size, so it goes back to 100 together with
  // them.
  w.SetU32(JXOffset::FitToOtherSize, 0);
  w.SetU32(JXOffset::ScaleToFit, 0);
  w.SetU32(JXOffset::PageAlignment, 0);
  w.SetU32(JXOffset::ScalePercent, 100);
  refreshFinishing();
  SelectCoreItemByDMPubID(helper, DMPUB_DUPLEX, -1, 0);
  treeView_.SyncDuplexWithDevmode();
  // Borderless paper gets this far too but keeps its page order.
  if (banner) treeView_.SetPageOrder(1);
}

// Finds out which feature describes the output accessory, reads its option, and passes the
// argument on only if that option names a mailbox. The accessory test comes before the product
// class: a class 2 product that passes it reads PCOptionalOutputBin, not VKSOptionalOutputBin.
void CJXPrintUI::ApplyMailboxOutputBin(int32_t argument) {
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  if (!helper) return;
  const char16_t* feature = nullptr;
  if (treeView_.HasAccessoriesWithoutPrintContract(helper, 0)) {
    feature = u"PCOptionalOutputBin";
  } else {
    switch (treeView_.GetProductClass()) {
      case 1: feature = u"SHAccessoryOutputBins"; break;
      case 2: feature = u"VKSOptionalOutputBin"; break;
      case 3: feature = u"CNAccessoryOutputBins"; break;
      default:
        feature = treeView_.GetPrintContractLevel(helper->GetPrinterHandle()) == 2 ? u"PCOptionalOutputBin"
                                                                                  : u"AccessoryOutputBins";
    }
  }
  std::u16string option;
  if (!FeatureOption(helper, feature, &option)) return;
  // The search takes part of a word and minds case, so "Mailbox5" matches and "mailbox5" does not.
  if (option.find(u"MBM") != std::u16string::npos || option.find(u"Mailbox") != std::u16string::npos)
    treeView_.ApplyMailboxOutputBins(argument);
}

// Replaces the queue's bin numbers and names as a pair. On any failure it returns false and leaves
// the old pair and its count untouched.
bool CJXPrintUI::StoreBinLists(const char16_t* printerName, const DEVMODEW* devmode) {
  DWORD numberCount = 0, nameCount = 0;
  WORD* numbers = nullptr;
  char16_t* names = nullptr;
  // The names are requested only after the numbers were read, so a failure of the first call
  // leaves the name pointer null and its count 0.
  const bool read =
      CJXCommon::BGetPaperSourceIndices(printerName, queueInfo_.portName, devmode, &numberCount, &numbers) == 1 &&
      CJXCommon::BGetPaperSourceNames(printerName, queueInfo_.portName, devmode, &nameCount, &names) == 1 &&
      numbers && names;
  bool stored = false;
  if (read) {
    // One bin per number that has its name.
    const DWORD count = numberCount < nameCount ? numberCount : nameCount;
    // Five numbers and four names give a count of 4. A count of 0 still allocates one element, so
    // an empty list is stored as valid pointers with binCount 0.
    WORD* ownNumbers = new (std::nothrow) WORD[count ? count : 1]();
    char16_t* ownNames = new (std::nothrow) char16_t[(count ? count : 1) * kBinNameChars]();
    if (ownNumbers && ownNames) {
      std::memcpy(ownNumbers, numbers, count * sizeof(WORD));
      std::memcpy(ownNames, names, count * kBinNameChars * sizeof(char16_t));
      // The old arrays go only once both new ones exist. queueInfo_ owns what it points to, so the
      // three fields must change together.
      delete[] queueInfo_.binNumbers;
      delete[] queueInfo_.binNames;
      queueInfo_.binNumbers = ownNumbers;
      queueInfo_.binNames = ownNames;
      queueInfo_.binCount = count;
      stored = true;
    } else {
      // Either pointer may be null here, which delete[] accepts.
      delete[] ownNumbers;
      delete[] ownNames;
    }
  }
  // Released outside the branch because a failure of the second call can still leave the first
  // buffer filled.
  delete[] reinterpret_cast<BYTE*>(numbers);
  delete[] reinterpret_cast<BYTE*>(names);
  return stored;
}

// Refreshes the bin lists when a devmode is at hand, then loads the manual duplex texts and the
// feed orientation from one of two sources. The result of StoreBinLists is not used, so loading
// goes on with the old lists if it fails.
void CJXPrintUI::ApplyManualFeedSettings(HANDLE printer, const char16_t* printerName, const char16_t* model) {
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  if (!helper) return;
  if (helper->GetPrivateDevMode() && helper->GetDevMode()) StoreBinLists(printerName, helper->GetDevMode());
  DWORD quessa = 0;
  // A null handle, an unreadable value and a stored 0 all lead to the common loaders. The handle
  // is tested first so that no read is tried without a printer.
  if (!printer || GetPrinterDataDword(printer, u"QuessaPrinter", &quessa) != ERROR_SUCCESS || quessa == 0) {
    treeView_.LoadManualDuplexDialogItems();
    treeView_.LoadManualFeedOrientation();
    return;
  }
  // A printer-selection queue takes both from its model's settings.
  CJXXmlParser* parser = GetXmlParser();
  treeView_.LoadManualDuplexDialogItemsFromModel(model, parser);
  treeView_.LoadManualFeedOrientationFromModel(model, parser);
}

// Takes the printer name from the common UI parameters and falls back to the helper's. With
// neither, the lists and the snapshot stay as they are.
void CJXPrintUI::StoreMediaNumbers() {
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  const char16_t* printerName = commonUIParam_ && commonUIParam_->pPrinterName ? commonUIParam_->pPrinterName
                                : helper                                      ? helper->GetPrinterName()
                                                                              : nullptr;
  if (!printerName) return;
  FillDevicePaperLists(queueInfo_, printerName);
  treeView_.SnapshotSelections();
}

// Carries the duplex item's option into the working settings, where the field holds the option
// index plus one: 0 becomes 1 (one-sided), 1 becomes 2 and 2 becomes 3.
void CJXPrintUI::ApplyDuplexSelection(IJXCoreUIHelper* helper) {
  OPTITEM* item = nullptr;
  if (!helper || GetCoreItemByDMPubID(helper, DMPUB_DUPLEX, -1, &item) != kCoreOk || !item) return;
  JXBlock w = treeView_.workingSettings().View();
  switch (item->Sel) {
    case 1: w.SetI16(treefield::kDuplex, 2); return;
    case 2: w.SetI16(treefield::kDuplex, 3); return;
    case 0: break;
    // An index outside 0 to 2 is taken as one-sided, but manual duplex and booklet are left alone.
    default: w.SetI16(treefield::kDuplex, 1); return;
  }
  // One-sided in the item: manual two-sided printing stays when offered.
  if (treeView_.IsManualDuplexSupported()) return;
  w.SetI16(treefield::kDuplex, 1);
  w.SetU32(treefield::kManualDuplex, 0);
  // A booklet needs two sides, so it ends with them. The fit flag is cleared only along with a
  // booklet; otherwise the user's scaling remains.
  if (w.U32(JXOffset::Booklet)) {
    w.SetU32(JXOffset::Booklet, 0);
    w.SetU32(JXOffset::FitToOtherSize, 0);
  }
}

// Has every loaded feature read its settings again, provided the load itself answered 1.
void CJXPrintUI::ReloadDocumentFeatures() {
  if (treeView_.LoadDocumentTreeFeatures() != 1) return;
  for (Feature* feature : treeView_.treeFeatures()) {
    if (!feature) continue;
    // Built anew for each feature, so nothing a handler writes into it reaches the next one. The
    // settings pointer is shared, though: a handler works on the same working settings as those
    // before it.
    NOTIFICATION n;
    n.treeView = &treeView_;
    n.message = FMSG_LOAD_SETTINGS;
    n.wParam = 100;
    n.settings = &treeView_.workingSettings();
    feature->HandleNotification(&n);
  }
}
