// The part of a preview record that comes from the settings block and the
// feature engine, kept in one place for every page that draws a preview.
#include "ui/preview/preview_fill.h"

#include <algorithm>

#include "foundation/core_ui_helper.h"
#include "ui/core/base/paper_helpers.h"
#include "ui/core/base/watermark_texts.h"
#include "ui/features/jx_tree_view.h"

namespace preview {

// Turns a settings block and the current state of the feature tree into one PreviewSettings
// record. FillFromSettings first resets the record and copies what the block alone can supply,
// then asks the tree for finishing codes, paper sizes and poster tiles. The helpers reduce raw
// values to the small codes the painters test: accessories 8 and 12 give stapler kind 1, 3 gives
// 2, anything else 0. Without a tree the second half is skipped and its fields keep their
// defaults.
int32_t StaplerKindForAccessory(int32_t accessory) {
  if (accessory == 8 || accessory == 12) return 1;
  return accessory == 3 ? 2 : 0;
}

namespace {

// The current option of a feature, and whether the feature has one.
bool CurrentOption(IJXCoreUIHelper* core, const char16_t* feature, std::u16string* option) {
  // Stays null when core is null, because the && chain stops before the call. The buffer is
  // released on each path, even after a failed read; deleting null does nothing.
  char16_t* text = nullptr;
  const bool read = core && GetCoreFeatureOption(core, feature, &text) == kCoreOk && text;
  if (read && option) *option = text;
  delete[] reinterpret_cast<BYTE*>(text);
  return read;
}

}  // namespace

int32_t ColorDeviceFor(CJXTreeView* tree, JXConstBlock settings) {
  return tree && tree->IsColorDevice() && settings.U16(JXOffset::ColorMode) == DMCOLOR_COLOR ? 1 : 0;
}

void FillFromSettings(CJXTreeView* tree, JXBlock w, const PrinterQueueInfo* queue, int16_t documentPaper,
                      const std::u16string& noneText, PreviewSettings* out) {
  if (!out) return;
  PreviewSettings& p = *out;
  // Clears results of an earlier fill, so fields skipped below hold defaults rather than stale
  // values.
  p = PreviewSettings{};
  p.orientation = int16_t(w.U16(JXOffset::Orientation));
  p.duplex = int16_t(w.U16(JXOffset::Duplex));
  p.pagesPerSheetCode = int32_t(w.U32(JXOffset::NUpChoice));
  p.pageBorders = w.U32(JXOffset::NUpBorders) != 0 ? 1 : 0;
  // The minimum is taken on the unsigned value, so 0xFFFFFFFF becomes 3 and not -1.
  p.pageOrder = int32_t(std::min<DWORD>(w.U32(JXOffset::NUpPageOrder), 3));
  p.booklet = int32_t(w.U32(JXOffset::Booklet));
  p.mirror = w.U32(JXOffset::Mirror) != 0 ? 1 : 0;
  p.flipPagesUp = w.U32(JXOffset::FlipPagesUp) != 0 ? 1 : 0;
  p.rotate90 = w.U32(JXOffset::Rotate90) != 0 ? 1 : 0;
  p.grayscale = int32_t(w.U32(JXOffset::PrintInGrayscale));
  p.sepia = int32_t(w.U32(JXOffset::Sepia));
  p.watermarkFirstPageOnly = w.U32(JXOffset::WatermarkFirstPageOnly) == 1 ? 1 : 0;
  p.colorDevice = ColorDeviceFor(tree, w);
  WatermarkSettings watermark = WatermarkSettings::OfSettingsBlock(w);
  if (tree) tree->PrepareWatermarkForPreview(&p, queue, &watermark, PaperLayoutFacts::FromBlock(w));
  p.noWatermark = w.Text(JXOffset::WatermarkName, JXOffset::WatermarkUnits) == noneText ? 1 : 0;
  p.printDocumentOn = w.U32(JXOffset::FitToOtherSize) ? 1 : 0;
  p.scaleToFit = int32_t(w.U32(JXOffset::ScaleToFit));
  if (!tree) return;
  IJXCoreUIHelper* core = tree->coreHelper();
  p.economodeState = tree->GetEconomodeState();
  p.stapleCode = tree->GetSelectedStapleCode();
  p.punchEdge = tree->GetSelectedPunchCode();
  // The mask applies to the first branch only: 0x1000C becomes 12.
  p.foldCode = tree->GetProductClass() == 0 ? tree->GetPCFoldCode() & 0xFFFF : tree->GetSelectedFoldCode();
  p.punchLayout = tree->GetPunchPreviewCode();
  p.staplerKind = StaplerKindForAccessory(tree->GetOutputAccessoryType());
  if (tree->HasRotate180Feature()) p.finishingRotated = w.U32(JXOffset::Rotate180) != 0 ? 1 : 0;
  // Only the presence of a current option counts here; its text is not looked at.
  p.stapleAtEdge = CurrentOption(core, u"StapleAtEdge", nullptr) ? 1 : 0;
  tree->GetPaperSizeDimensions(documentPaper, &p.documentWidth, &p.documentHeight, queue, core);
  if (p.printDocumentOn) {
    tree->GetPaperSizeDimensions(int16_t(w.I32(JXOffset::TargetPaper)), &p.outputWidth, &p.outputHeight, queue,
                                 core);
    p.scalePercent = w.I32(JXOffset::ScalePercent);
    p.pageAlignment = w.I32(JXOffset::PageAlignment);
  }
  int32_t poster = 0;
  p.posterMode = tree->GetPosterPrintingSelection(&poster) ? 1 : 0;
  p.posterLayout = p.posterMode ? poster : 0;
  if (p.posterMode && tree->IsPosterPrintingAvailable()) {
    // Layouts 0 to 3 give grids of 2 to 5 tiles a side, and 4 or more falls back to 2. Layout 1
    // gives 3, so tiles 0 to 8 are read and 9 to 24 are zeroed.
    p.posterGrid = p.posterLayout >= 4 ? 2 : p.posterLayout + 2;
    for (int i = 0; i < 25; ++i)
      p.tileSelected[i] = i < p.posterGrid * p.posterGrid ? w.I32(JXOffset::PosterTiles + 4 * size_t(i)) : 0;
  }
}

}  // namespace preview
