// The Velmar settings of a configuring program applied to the document tree,
// each reported to the ticket manager the program names.
#include "settings/devmode/private_devmode.h"
#include "settings/preconfig/apply_document_items.h"
#include "ui/core/jx_print_ui.h"
#include "ui/core/process_keys.h"
#include "win32/modules.h"

int CJXPrintUI::ApplyVelmarItems(const BYTE* block, size_t size) {
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  TicketAnnotateFn annotate = nullptr;
  HMODULE manager = nullptr;
  if (UseTicketManager(kTicketAskType, block, size, nullptr, nullptr))
    UseTicketManager(kTicketGetAnnotate, block, size, &annotate, &manager);
  CJXVelmarConfig config;
  if (helper) config.pdlType = helper->GetPDLType();
  const CJXVelmarConfig::Callback report = [annotate](const char16_t* name, const char16_t* value, int status) {
    if (annotate) annotate(name, value, status);
  };
  if (helper) {
    config.ApplyDevModeItems(helper, report);
    config.ApplyOptItems(helper, report);
  }
  if (manager) FreeLibrary(manager);
  return 1;
}
