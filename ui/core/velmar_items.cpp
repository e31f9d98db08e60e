// The Velmar settings of a configuring program applied to the document tree,
// each reported to the ticket manager the program names.
#include "settings/devmode/private_devmode.h"
#include "settings/preconfig/apply_document_items.h"
#include "ui/core/jx_print_ui.h"
#include "ui/core/process_keys.h"
#include "ui/features/jx_xml_parser.h"
#include "win32/modules.h"

// Turns the display name of the selected media type into its option keyword, cut to 255
// characters. No item, a selection out of range or an unknown name gives an empty string.
std::u16string SelectedMediaTypeKeyword(IJXCoreUIHelper* helper) {
  _OPTITEM* item = nullptr;
  if (GetCoreItemByDMPubID(helper, DMPUB_MEDIATYPE, -1, &item) != kCoreOk || !item || !item->pOptType ||
      item->Sel < 0 || DWORD(item->Sel) >= item->pOptType->Count)
    return {};
  const auto* shown = static_cast<const char16_t*>(item->pOptType->pOptParam[item->Sel].pData);
  // Values below 0x10000 are resource ids by Windows convention and must not be read as text.
  if (reinterpret_cast<uintptr_t>(shown) < 0x10000) return {};
  char16_t* keyword = nullptr;
  std::u16string out;
  if (SelectCoreOptionByName(helper, u"MediaType", shown, &keyword) == kCoreOk && keyword)
    out = std::u16string(keyword).substr(0, 255);
  delete[] keyword;
  return out;
}

// Applies devmode items, watermark and option items in that order, then the print quality. It
// answers 1 even without a helper.
int CJXPrintUI::ApplyVelmarItems(const BYTE* block, size_t size) {
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  TicketAnnotateFn annotate = nullptr;
  HMODULE manager = nullptr;
  if (UseTicketManager(kTicketAskType, block, size, nullptr, nullptr))
    UseTicketManager(kTicketGetAnnotate, block, size, &annotate, &manager);
  CJXVelmarConfig config;
  if (helper) config.pdlType = helper->GetPDLType();
  // Callable without an annotate function; the reports are then dropped.
  const CJXVelmarConfig::Callback report = [annotate](const char16_t* name, const char16_t* value, int status) {
    if (annotate) annotate(name, value, status);
  };
  if (helper) {
    config.ApplyDevModeItems(helper, report);
    treeView_.ApplyDMCWatermark();
    config.ApplyOptItems(helper, report);
  }
  // The program's print quality goes through the model's import rules, which
  // read it and the media type the sheet shows.
  CJXXmlParser* parser = helper ? GetXmlParser() : nullptr;
  char16_t quality[256] = {};
  if (parser && parser->loaded && config.GetPrintQuality(helper, quality)) {
    // Both inputs must be in the parser before the macros run, and the two tree calls then use
    // what the parser recorded.
    parser->printQualityImportValue = quality;
    parser->mediaTypeValue = SelectedMediaTypeKeyword(helper);
    parser->RunNamedEntryMacros(u"DMCInstallTime", helper);
    treeView_.ApplyDMCPrintQualityVisibility(parser);
    treeView_.ApplyDMCPrintQualitySelection(parser);
  }
  // The annotate function comes with this module, so it is released only after the last report.
  if (manager) FreeLibrary(manager);
  return 1;
}
