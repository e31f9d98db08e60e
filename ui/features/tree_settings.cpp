// The Advanced tree and the settings area in step: what the tree says goes
// into the settings on selection change, apply, set-active and kill-active,
// and the settings go into the private devmode the render side reads. Also
// the few platform items whose meaning depends on the print path and the
// watermark limits of the PostScript and PCL 5 paths.
#include <cstring>
#include <string>

#include "foundation/process_markers.h"
#include "foundation/user_printer_settings.h"
#include "platform/text.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "ui/core/printer_queue_info.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/settings_fields.h"
#include "win32/spooler.h"

namespace {

OPTITEM* ItemById(IJXCoreUIHelper* core, uint32_t id, int32_t occurrence = -1) {
  OPTITEM* item = nullptr;
  if (GetCoreItemByDMPubID(core, id, occurrence, &item) != kCoreOk) return nullptr;
  return item;
}

OPTITEM* ItemByKeyword(IJXCoreUIHelper* core, const char16_t* keyword) {
  OPTITEM* item = nullptr;
  if (!core || core->GetFeatureItem(keyword, &item, -1, 0) != kCoreOk) return nullptr;
  return item;
}

int OptionCount(const OPTITEM* item) { return item && item->pOptType ? item->pOptType->Count : 0; }

// The n-th (from 1) driver item without a public id.
OPTITEM* PlainItem(IJXCoreUIHelper* core, int n) { return n >= 1 ? ItemById(core, 0, n - 1) : nullptr; }

void Reapply(IJXCoreUIHelper* core, OPTITEM* item, LONG previous, uint32_t mode) {
  if (core && item) core->ApplyOptItemSelection(item, previous, mode);
}

bool EqualsNoCase(const std::u16string& a, const char16_t* b) { return platform::EqualsNoCase(a.c_str(), b); }

}  // namespace

// ---- settings steps of the document tree callback ----

int32_t CJXTreeView::StoreTreeOnSelectionChange() {
  if (!coreHelper_) return 0;
  const int32_t pdl = PdlType();
  if (pdl == PDL_PS) ResetPostScriptItemForWatermark();
  if (pdl == PDL_PCL5 && WatermarkTextNeedsUnicode()) SwitchRasterModeToVectorMode();
  MirrorOemOrientationAndPageOrder();
  UpdateAdvancedFeaturesItem();
  return 1;
}

int32_t CJXTreeView::StoreTreeOnApply(PrinterQueueInfo* queue) {
  if (!coreHelper_) return 0;
  JXBlock s = workingSettings().View();
  JXPrivateDevMode* privateDevmode = coreHelper_->GetPrivateDevMode();
  JXBlock priv = privateDevmode ? privateDevmode->View() : JXBlock();
  StoreTreeOnSelectionChange();
  s.SetU16(treefield::kCollate, static_cast<WORD>(ApplyCollateRule(s.I16(treefield::kCollate))));
  ApplyGrayscaleToColorMode();

  auto bookletOff = [&] {
    if (s.U32(JXOffset::Booklet)) {
      s.SetU32(JXOffset::Booklet, 0);
      s.SetU32(JXOffset::FitToOtherSize, 0);
    }
  };
  if (OPTITEM* duplex = ItemById(coreHelper_, kFeatureIdDuplex)) {
    if (duplex->Sel == 1) {
      s.SetU16(treefield::kDuplex, 2);
    } else if (duplex->Sel == 2) {
      s.SetU16(treefield::kDuplex, 3);
    } else if (duplex->Sel != 0) {
      s.SetU16(treefield::kDuplex, 1);
    } else if (!IsManualDuplexSupported()) {
      s.SetU16(treefield::kDuplex, 1);
      s.SetU32(JXOffset::FlipPagesUp, 0);
      bookletOff();
    }
  }
  const char16_t* manualKeyword = PdlType() == PDL_PS ? u"JCLJXPrintOnBothSidesManually" : u"JXPrintOnBothSidesManually";
  if (IsManualDuplexSupported() && s.U32(treefield::kManualDuplex)) {
    OPTITEM* manual = ItemByKeyword(coreHelper_, manualKeyword);
    if (manual && manual->Sel == 0) {
      s.SetU32(treefield::kManualDuplex, 0);
      s.SetU16(treefield::kDuplex, 1);
      s.SetU32(JXOffset::FlipPagesUp, 0);
      bookletOff();
    }
  }
  if (OPTITEM* straight = ItemByKeyword(coreHelper_, u"JXStraightPaperPath"); straight && straight->Sel == 0)
    s.SetU32(JXOffset::StraightPaperPath, 0);

  // The media type comes from the queue's media table. A queue without one
  // skips only this step: duplex, booklet and n-up still reach the devmode.
  if (OPTITEM* media = ItemById(coreHelper_, kFeatureIdMediaType)) {
    if (queue && queue->mediaTypeNumbers && queue->mediaTypeCount > 0 && media->Sel >= 0 &&
        static_cast<DWORD>(media->Sel) < queue->mediaTypeCount) {
      const DWORD value = queue->mediaTypeNumbers[media->Sel];
      s.SetU32(JXOffset::OtherPagesMediaType, value);
      priv.SetU32(JXOffset::OtherPagesMediaType, value);
    }
  }
  if (queue) {
    if (DEVMODEW* dm = coreHelper_->GetDevMode()) {
      int32_t width = 0, length = 0;
      if (GetPaperSizeDimensions(dm->dmPaperSize, &width, &length, queue, coreHelper_)) {
        dm->dmPaperWidth = static_cast<SHORT>(width);
        dm->dmPaperLength = static_cast<SHORT>(length);
      }
      for (JXBlock* b : {&priv, &s}) {
        b->SetI16(treefield::kPaperSize, dm->dmPaperSize);
        b->SetI16(JXOffset::PaperLength, dm->dmPaperLength);
        b->SetI16(JXOffset::PaperWidth, dm->dmPaperWidth);
      }
    }
  }
  std::u16string compat;
  if (ReadOption(u"JX16BitAppCompatibility", &compat)) {
    const DWORD mode = EqualsNoCase(compat, u"Disabled") ? 0 : 1;
    priv.SetU32(JXOffset::ResolutionReduction, mode);
    s.SetU32(JXOffset::ResolutionReduction, mode);
  }
  UpdatePagesPerSheetForJobIntent(queue);
  CommitSettingsToPrivateDevmode();
  return 0;
}

int32_t CJXTreeView::StoreTreeOnSetActive() {
  if (!coreHelper_) return 0;
  JXBlock s = workingSettings().View();
  StoreTreeOnSelectionChange();
  s.SetU16(treefield::kCollate, static_cast<WORD>(ApplyCollateRule(s.I16(treefield::kCollate))));
  JXPrivateDevMode* privateDevmode = coreHelper_->GetPrivateDevMode();
  DEVMODEW* dm = coreHelper_->GetDevMode();
  if (privateDevmode && privateDevmode->View().U16(treefield::kCollate) && dm && dm->dmCopies > 1) {
    if (OPTITEM* copies = ItemById(coreHelper_, kFeatureIdCopiesCollate)) {
      copies->Flags &= ~static_cast<DWORD>(OPTIF_EXT_HIDE);
      copies->Flags |= OPTIF_ECB_CHECKED | OPTIF_CHANGED;
      Reapply(coreHelper_, copies, copies->Sel, 1);
    }
  }
  const bool gray = s.U32(treefield::kGrayscale) != 0;
  SelectCoreItemByDMPubID(coreHelper_, kFeatureIdColor, -1, gray ? 0 : 1);
  SelectCoreFeatureOptionIndex(coreHelper_, u"ColorMode", gray ? 0 : 1, 1);
  SelectCoreFeatureOptionIndex(coreHelper_, u"JXColorAsGray", gray ? 1 : 0, 1);
  cachedColorSelection_ = gray ? 0 : 1;
  return 0;
}

void CJXTreeView::CommitSettingsToPrivateDevmode() {
  if (!coreHelper_) return;
  JXPrivateDevMode* privateDevmode = coreHelper_->GetPrivateDevMode();
  if (!privateDevmode) return;
  ResetConstrainedTargetSize();
  JXBlock s = workingSettings().View();
  JXBlock p = privateDevmode->View();
  auto copy32 = [&](size_t offset) { p.SetU32(offset, s.U32(offset)); };
  auto copy16 = [&](size_t offset) { p.SetU16(offset, s.U16(offset)); };
  if (p.U32(treefield::kPdlType) == PDL_PS) copy32(JXOffset::PostScriptOutput);
  copy16(treefield::kOrientation);
  for (size_t f : {treefield::kJobStorage, JXOffset::PinRequired, treefield::kPin, treefield::kJobStorageMode})
    copy32(f);
  copy16(treefield::kDuplex);
  copy32(treefield::kReversePageOrder);
  copy32(JXOffset::Booklet);
  copy32(treefield::kPagesPerSheet);
  copy32(treefield::kManualDuplex);
  copy32(JXOffset::TargetPaper);
  copy32(JXOffset::FitToOtherSize);
  copy32(JXOffset::ScaleToFit);
  if (colorDisabledByPolicy_ || grayscaleForced_) s.SetU32(treefield::kGrayscale, 1);
  p.SetU16(treefield::kCollate, static_cast<WORD>(ApplyCollateRule(s.I16(treefield::kCollate))));
  copy32(treefield::kGrayscale);
  copy16(treefield::kPaperSize);
  copy16(JXOffset::PaperLength);
  copy16(JXOffset::PaperWidth);
}

// ---- the tree stored into the settings ----

int32_t CJXTreeView::IsMonochromeRequested(int32_t* out) {
  if (!out) return 0;
  *out = 0;
  if (!coreHelper_) return 0;
  OPTITEM* color = ItemByKeyword(coreHelper_, u"ColorMode");
  if (!color) color = ItemById(coreHelper_, kFeatureIdColor);
  if (!color) return 0;
  const bool policy = colorDisabledByPolicy_ || grayscaleForced_;
  if (color->Sel != 0 && !policy) return 0;
  std::u16string space;
  if (!policy && ReadOption(u"JXInputColorSpace", &space) && (space == u"MANAGEDBYAPPLN" || space == u"ICM")) return 0;
  *out = 1;
  workingSettings().View().Fill(JXOffset::ColorAdjustments, 6 * 4, 0);
  return 1;
}

void CJXTreeView::StoreDocumentTreeInSettings() {
  if (!coreHelper_ || !settingsBlock_) return;
  JXBlock s = workingSettings().View();
  int32_t mono = 0;
  IsMonochromeRequested(&mono);
  const bool gray = mono || colorDisabledByPolicy_ || grayscaleForced_;
  s.SetU32(treefield::kGrayscale, gray ? 1 : 0);
  SelectCoreItemByDMPubID(coreHelper_, kFeatureIdColor, -1, gray ? 0 : 1);
  SelectCoreFeatureOptionIndex(coreHelper_, u"ColorMode", gray ? 0 : 1, 1);
  SelectCoreFeatureOptionIndex(coreHelper_, u"JXColorAsGray", gray ? 1 : 0, 1);

  s.SetU16(treefield::kCopies, static_cast<WORD>(ApplyCollateOriginalsSupport(s.I16(treefield::kCopies))));
  if (s.U32(JXOffset::FitToOtherSize) == 0 && !IsBorderlessPaperSelected())
    if (DEVMODEW* dm = coreHelper_->GetDevMode()) s.SetI32(JXOffset::TargetPaper, dm->dmPaperSize);
  ResetConstrainedTargetSize();
  if (PdlType() == PDL_PS) StorePostScriptOutputOption();
  MirrorOemOrientationAndPageOrder();
  if (OPTITEM* orientation = ItemById(coreHelper_, kFeatureIdOrientation))
    s.SetU16(treefield::kOrientation, orientation->Sel == 1 ? 2 : 1);
  const int32_t faceUp = UpdateOutputBinOrientationSupport() ? 1 : 0;
  if (OPTITEM* order = ItemById(coreHelper_, kFeatureIdPageOrder))
    s.SetU32(treefield::kReversePageOrder, static_cast<DWORD>((order->Sel == 1 ? 1 : 0) ^ faceUp));
  if (IsBannerPaperSelected()) {
    s.SetU16(treefield::kDuplex, 1);
    s.SetU32(treefield::kPagesPerSheet, 1);
    s.SetU32(JXOffset::FitToOtherSize, 0);
    s.SetU32(JXOffset::ScaleToFit, 0);  // the field after the target paper
    s.SetU32(JXOffset::ScalePercent, 100);
    SelectCoreFeatureOptionIndex(coreHelper_, u"JXPosterPrinting", 0, 1);
  }
  if (ReadOption(u"JXSimplifiedUI", nullptr)) {
    OPTITEM* mirror = ItemByKeyword(coreHelper_, u"JXMirrorPrint");
    s.SetU32(JXOffset::Mirror, HasMirrorPrintFeature() && mirror && mirror->Sel == 0 ? 1 : 0);
  }
}

namespace {

// The print-path item follows the advanced-printing-features item (when EMF
// features are possible) and the colour-mode item.
OPTITEM* PrintPathItem(IJXCoreUIHelper* core, const PrinterQueueInfo* queue) {
  if (!core || !queue) return nullptr;
  std::u16string port = queue->portName;
  for (auto& c : port) c = static_cast<char16_t>(c >= u'a' && c <= u'z' ? c - 32 : c);
  const bool emf = port.find(u"FILE:") == std::u16string::npos &&
                   !(queue->attributes & (PRINTER_ATTRIBUTE_DIRECT | PRINTER_ATTRIBUTE_RAW_ONLY)) &&
                   PrintProcessorSupportsReverseOrder(core->GetPrinterHandle());
  const int k = 1 + (emf ? 1 : 0) + (core->HasFeature(u"ColorMode", -1, 0) ? 1 : 0);
  return PlainItem(core, k);
}

}  // namespace

void CJXTreeView::HidePrintPathItem(const PrinterQueueInfo* queue) {
  OPTITEM* item = PrintPathItem(coreHelper_, queue);
  if (!item || OptionCount(item) == 0 || (item->Sel != 0 && item->Sel != 1)) return;
  item->Flags |= OPTIF_HIDE;
  Reapply(coreHelper_, item, item->Sel, 1);
}

void CJXTreeView::ResetPrintPathItem(const PrinterQueueInfo* queue) {
  OPTITEM* item = PrintPathItem(coreHelper_, queue);
  if (!item || OptionCount(item) < 2 || (item->Sel != 0 && item->Sel != 1)) return;
  const LONG previous = item->Sel;
  item->Sel = 1;
  item->Flags |= OPTIF_HIDE | OPTIF_CHANGED;
  Reapply(coreHelper_, item, previous, 1);
}

void CJXTreeView::ApplyTextAsBlackToItem(const PrinterQueueInfo* queue) {
  OPTITEM* text = ItemByKeyword(coreHelper_, u"TextAsBlack");
  OPTITEM* item = PrintPathItem(coreHelper_, queue);
  if (!text || !item || OptionCount(item) == 0) return;
  const LONG previous = item->Sel;
  if (text->Sel == 1) {
    item->Sel = 0;
    item->Flags |= OPTIF_DISABLED | OPTIF_CHANGED;
    Reapply(coreHelper_, item, previous, 1);
  } else if (text->Sel == 0 && (item->Flags & OPTIF_DISABLED)) {
    item->Flags &= ~static_cast<DWORD>(OPTIF_DISABLED);
    item->Sel = 0;
    item->Flags |= OPTIF_CHANGED | OPTIF_CALLBACK;
    Reapply(coreHelper_, item, previous, 1);
  }
}

void CJXTreeView::UpdateAdvancedFeaturesItem() {
  if (!coreHelper_ || !commonUIParam_ || !commonUIParam_->poemuiobj) return;
  OPTITEM* item = PlainItem(coreHelper_, 1);
  if (!item || HasXpsFeature(coreHelper_)) return;
  JXBlock s = workingSettings().View();
  OPTITEM* order = ItemById(coreHelper_, kFeatureIdPageOrder);
  const LONG previous = item->Sel;
  if ((order && order->Sel == 1) || s.U32(treefield::kPagesPerSheet) != 1 || s.U32(JXOffset::Booklet) != 0) {
    item->Sel = 0;
    item->Flags |= OPTIF_DISABLED | OPTIF_CHANGED | OPTIF_CALLBACK;
    Reapply(coreHelper_, item, previous, 1);
  } else if (item->Flags & OPTIF_DISABLED) {
    item->Flags &= ~static_cast<DWORD>(OPTIF_DISABLED);
    item->Sel = 0;
    item->Flags |= OPTIF_CHANGED | OPTIF_CALLBACK;
    Reapply(coreHelper_, item, previous, 1);
  }
}

void CJXTreeView::MirrorOemOrientationAndPageOrder() {
  auto* helper = dynamic_cast<JXOemCUICoreHelper*>(coreHelper_);
  if (!helper) return;
  const std::pair<DWORD, uint32_t> twins[] = {{104, kFeatureIdPageOrder}, {103, kFeatureIdOrientation}};
  for (const auto& [oemId, standardId] : twins) {
    OPTITEM* own = nullptr;
    OPTITEM* standard = ItemById(coreHelper_, standardId);
    if (helper->FindOemItemByDMPubID(oemId, &own) != kCoreOk || !own || !standard || own->Sel == standard->Sel)
      continue;
    const LONG previous = standard->Sel;
    standard->Sel = own->Sel;
    standard->Flags |= OPTIF_CHANGED;
    Reapply(coreHelper_, standard, previous, 1);
  }
}

void CJXTreeView::HidePagesPerSheetItem() {
  if (OPTITEM* item = ItemById(coreHelper_, kFeatureIdNup)) item->Flags = OPTIF_HIDE;
}

void CJXTreeView::ResetPostScriptItemForWatermark() {
  if (!coreHelper_ || !commonUIParam_ || !commonUIParam_->poemuiobj) return;
  OPTITEM* item = PlainItem(coreHelper_, 4);
  if (!item || item->Sel != 2 || !IsWatermarkAt300Dpi()) return;
  const LONG previous = item->Sel;
  item->Sel = 0;
  item->Flags |= OPTIF_CHANGED;
  Reapply(coreHelper_, item, previous, 1);
}

int32_t CJXTreeView::IsWatermarkAt300Dpi() {
  if (!coreHelper_ || workingSettings().View().U32(JXOffset::WatermarkOn) == 0) return 0;
  char16_t* option = nullptr;
  if (GetCoreOptionById(coreHelper_, kFeatureIdPrintQuality, &option) != kCoreOk || !option) {
    delete[] option;
    return 0;
  }
  std::u16string text = option;
  delete[] option;
  const size_t d = text.find_last_of(u'd');
  if (d != std::u16string::npos) text.resize(d);
  return text == u"300" ? 1 : 0;
}

void CJXTreeView::SwitchRasterModeToVectorMode() {
  std::u16string mode;
  if (ReadOption(u"GraphicsMode", &mode) && mode == u"RASTERMODE")
    SelectCoreFeatureOption(coreHelper_, u"GraphicsMode", u"JXGL2MODE", 1);
}

int32_t CJXTreeView::WatermarkTextNeedsUnicode() {
  JXBlock s = workingSettings().View();
  if (s.U32(JXOffset::WatermarkOn) == 0) return 0;
  for (char16_t c : s.Text(treefield::kWatermarkText, 256))
    if (c > 0xFF) return 1;
  return 0;
}

// A colour choice with a single option is no choice; the tree leaves it out.
void CJXTreeView::HideColorModeItem() {
  OPTITEM* item = ItemById(coreHelper_, DMPUB_COLOR);
  if (!item || OptionCount(item) >= 2 || (item->Flags & OPTIF_HIDE)) return;
  item->Flags |= OPTIF_HIDE;
  Reapply(coreHelper_, item, item->Sel, 1);
}
