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

// Copies the helper's strings and then hands the array to FreePointerArray, so the caller must not
// use the list afterwards. A null entry becomes an empty string instead of being skipped, which
// keeps positions in step with the helper's.
std::vector<std::u16string> TakeList(char16_t** list, int32_t count) {
  std::vector<std::u16string> out;
  for (int32_t i = 0; list && i < count; ++i) out.push_back(list[i] ? list[i] : u"");
  FreePointerArray(reinterpret_cast<void**>(list), count);
  return out;
}

}  // namespace

// Keywords and display names come from two separate calls, and a failed call leaves its own vector
// empty, so the two may differ in length.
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

// Works from the same printer handle, options and kind as IsPrintingHelpAvailable, so the offer
// and the launch rest on the same data.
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

// Enabled unless the quality group is read and is one of the two named here; a null helper or a
// failed read leaves the button enabled. The group is compared with its exact case, unlike the
// keyword in IsFeature.
bool ImageEnhancementButton::IsEnabled(IJXCoreUIHelper* helper) {
  if (!helper) return true;
  char16_t* option = nullptr;
  bool enabled = true;
  if (helper->GetOption(u"PrintQualityGroup", &option, -1, 0) == kCoreOk && option) {
    // This view points into the option's buffer, so the buffer is freed after the comparison.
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

void FillShortcutPagePreview(CJXTreeView* tree, JXBlock w, const DEVMODEW* publicDevmode, PrinterQueueInfo* queue,
                             HMODULE strings, PreviewSettings* out) {
  if (!tree || !out) return;
  PreviewSettings& p = *out;
  char16_t none[256] = {};
  // The fallback copies 8 units: the 7 visible characters, leading space included, and the
  // terminating null.
  if (!strings || LoadStringForUILanguage(strings, 874, none, 256) <= 0 || !none[0])
    std::char_traits<char16_t>::copy(none, u" [none]", 8);
  // The sheet as every other page draws it; the preview buttons stay the
  // page's own.
  HWND portrait = p.portraitControl, landscape = p.landscapeControl;
  // A public DEVMODE, when given, decides the paper size; otherwise the private block does.
  preview::FillFromSettings(tree, w, queue, publicDevmode ? publicDevmode->dmPaperSize : w.I16(JXOffset::PaperSize),
                            none, &p);
  p.portraitControl = portrait;
  p.landscapeControl = landscape;
  char16_t* option = nullptr;
  // A failed read or a missing option counts as not centred.
  p.centerOnPage = GetCoreFeatureOption(tree->coreHelper(), u"JXCenterOnPage", &option) == kCoreOk && option &&
                  platform::EqualsNoCase(option, u"TRUE");
  delete[] option;
}

