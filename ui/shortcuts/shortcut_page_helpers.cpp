// The printing-help launcher and the image-enhancement button of the
// Printing Shortcuts pages.
#include "ui/preview/preview_fill.h"
#include "ui/shortcuts/shortcut_page_helpers.h"

#include "ui/core/jx_print_ui.h"
#include "ui/preview/page_preview.h"
#include "ui/shortcuts/standard_tab.h"

#include <string_view>

#include "foundation/byte_codec.h"
#include "platform/text.h"

namespace {

std::vector<std::u16string> TakeList(char16_t** list, int32_t count) {
  std::vector<std::u16string> out;
  for (int32_t i = 0; list && i < count; ++i) out.push_back(list[i] ? list[i] : u"");
  FreePointerArray(reinterpret_cast<void**>(list), count);
  return out;
}

}  // namespace

FeatureOptions ReadDisplayPrintingHelp(IJXCoreUIHelper* helper) {
  FeatureOptions options;
  if (!helper) return options;
  char16_t** keywords = nullptr;
  int32_t count = 0;
  if (helper->EnumOptions(u"JXDisplayPrintingHelp", &keywords, &count, -1, 0) == kCoreOk)
    options.keywords = TakeList(keywords, count);
  char16_t** names = nullptr;
  count = 0;
  if (helper->EnumOptionDisplayNames(u"JXDisplayPrintingHelp", &names, &count, 0) == kCoreOk)
    options.displayNames = TakeList(names, count);
  return options;
}

bool IsPrintingHelpAvailable(IJXCoreUIHelper* helper) {
  if (!helper || !helper->GetPrinterHandle()) return false;
  return IsProductHelpAvailable(helper->GetPrinterHandle(), ReadDisplayPrintingHelp(helper),
                                kDocumentPrintingHelpKind);
}

bool OpenPrintingHelp(IJXCoreUIHelper* helper, IProductHelpLauncher& launcher) {
  if (!helper || !helper->GetPrinterHandle()) return false;
  // The foundation's launcher starts the program itself (CreateProcessW with
  // the full path), never through a command shell.
  return LaunchProductHelp(helper->GetPrinterHandle(), ReadDisplayPrintingHelp(helper), kDocumentPrintingHelpKind,
                           launcher);
}

bool ImageEnhancementButton::IsFeature(const char16_t* keyword) {
  return keyword && platform::EqualsNoCase(std::u16string_view(keyword), kFeature);
}

bool ImageEnhancementButton::IsEnabled(IJXCoreUIHelper* helper) {
  if (!helper) return true;
  char16_t* option = nullptr;
  bool enabled = true;
  if (helper->GetOption(u"PrintQualityGroup", &option, -1, 0) == kCoreOk && option) {
    const std::u16string_view group(option);
    enabled = group != u"PQGroup_3" && group != u"PQGroup_4";
  }
  delete[] option;
  return enabled;
}

bool IsPageProductHelpAvailable(CJXPrintUI* ui, int) {
  return ui && IsPrintingHelpAvailable(ui->treeView().coreHelper());
}

bool LaunchPageProductHelp(CJXPrintUI* ui, int) { return ui && OpenPrintingHelp(ui->treeView().coreHelper()); }

// ---- the page preview ----

void FillShortcutPagePreview(CJXTreeView* tree, JXConstBlock w, const DEVMODEW* publicDevmode,
                             PrinterQueueInfo* queue, HMODULE strings, PreviewSettings* out) {
  if (!tree || !out) return;
  PreviewSettings& p = *out;
  p.orientation = int16_t(w.U16(JXOffset::Orientation));
  p.duplex = int16_t(w.U16(JXOffset::Duplex));
  p.pagesPerSheetCode = int32_t(w.U32(docuifield::kPagesPerSheet));
  p.booklet = int32_t(w.U32(docuifield::kBooklet));
  p.stapleCode = tree->GetSelectedStapleCode();
  p.punchEdge = tree->GetSelectedPunchCode();
  p.foldCode = tree->GetSelectedFoldCode();
  p.punchLayout = tree->GetPunchPreviewCode();
  p.staplerKind = preview::StaplerKindForAccessory(tree->GetOutputAccessoryType());
  char16_t none[256] = {};
  if (!strings || LoadStringForUILanguage(strings, 874, none, 256) <= 0 || !none[0])
    std::char_traits<char16_t>::copy(none, u" [none]", 8);
  p.noWatermark = w.Text(JXOffset::WatermarkName, 256) == std::u16string(none) ? 1 : 0;
  p.grayscale = int32_t(w.U32(docuifield::kGrayscale));
  p.sepia = int32_t(w.U32(docuifield::kSepia));
  p.economodeState = tree->GetEconomodeState();
  p.colorDevice = preview::ColorDeviceFor(tree, w);
  if (publicDevmode)
    tree->GetPaperSizeDimensions(publicDevmode->dmPaperSize, &p.documentWidth, &p.documentHeight, queue,
                                 tree->coreHelper());
  p.printDocumentOn = w.U32(docuifield::kPrintDocumentOn) ? 1 : 0;
  if (p.printDocumentOn) {
    tree->GetPaperSizeDimensions(int16_t(w.I32(docuifield::kTargetPaper)), &p.outputWidth, &p.outputHeight,
                                 queue, tree->coreHelper());
    p.scalePercent = w.I32(docuifield::kScaling);
    p.scaleToFit = w.I32(docuifield::kPrintDocumentCompanion);
  } else {
    p.scalePercent = 100;
    p.scaleToFit = 0;
  }
  int32_t code = 0;
  p.posterMode = tree->GetPosterPrintingSelection(&code) ? 1 : 0;
  p.posterLayout = p.posterMode ? code : 0;
  if (tree->IsPosterPrintingAvailable()) {
    p.posterGrid = p.posterLayout > 3 ? 2 : p.posterLayout + 2;
    for (int i = 0; i < 25; ++i)
      p.tileSelected[i] =
          i < p.posterGrid * p.posterGrid ? int32_t(w.U32(docuifield::kPosterTiles + 4 * size_t(i))) : 0;
  }
  char16_t* option = nullptr;
  IJXCoreUIHelper* helper = tree->coreHelper();
  p.centerOnPage = GetCoreFeatureOption(helper, u"JXCenterOnPage", &option) == kCoreOk && option &&
                  platform::EqualsNoCase(option, u"TRUE");
  delete[] option;
  option = nullptr;
  p.stapleAtEdge = GetCoreFeatureOption(helper, u"StapleAtEdge", &option) == kCoreOk && option ? 1 : 0;
  delete[] option;
}

