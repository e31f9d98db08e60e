// The Finishing page's dialog hooks (the separator page and tile selection
// dialogs), and the Paper/Quality page's answers to two-sided and booklet
// changes on Finishing.
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "finishing_util.h"
#include "ui/tabs/finishing_tab.h"
#include "ui/jobstorage/separator_page_dialog.h"
#include "ui/jobstorage/tile_selection_dialog.h"
#include "ui/tabs/paper_media_tab.h"

using namespace finishing_util;
namespace F = finishing_fields;

namespace {
// The Paper/Quality page's context while its window exists.
PageContext* OpenPageContext(HWND page) {
  return page && IsWindow(page) ? reinterpret_cast<PageContext*>(GetWindowLongPtrW(page, DWLP_USER)) : nullptr;
}
}  // namespace

// A two-sided or booklet change on Finishing changes which page exceptions
// can be chosen and which covers the list offers.
void CJXPaperMediaTab::RefreshPageExceptions(CJXTreeView*, int32_t) {
  PageContext* context = OpenPageContext(page_);
  if (!context || !tree_) return;
  if (HasPageExceptions()) RefreshPageExceptionsList(context);
  else UpdateCoverRows(context, true);
}

// A two-sided choice that rules out the current tray: the source list is
// filled again and its current source selected.
void CJXPaperMediaTab::RefillSourceList(PrinterQueueInfo*) {
  PageContext* context = OpenPageContext(page_);
  if (!context || !context->treeView || !tree_) return;
  FillGroupSourceList(context);
}

namespace {

// The separator page dialog over the page's engine, its texts from the
// page's string module.
INT_PTR RunSeparator(HWND page, PageContext* context, int templateId) {
  auto* tab = context ? static_cast<CJXFinishingTab*>(context->tab) : nullptr;
  if (!tab || !tab->pageParam()) return 0;
  return RunSeparatorPageDialog(static_cast<HMODULE>(tab->pageParam()->hModule), tab->resourceModule(), page, context,
                                templateId);
}

// The tile dialog proper, over the page's engine; the page hears of changed
// tiles through its flag.
INT_PTR RunTiles(HWND page, PageContext* context, int templateId) {
  auto* tab = context ? static_cast<CJXFinishingTab*>(context->tab) : nullptr;
  if (!tab || !tab->pageParam() || !context->treeView) return 0;
  CTileSelectionDlg dialog;
  dialog.SetResourceModule(tab->resourceModule());
  TileSelectionRequest request;
  request.dialog = &dialog;
  request.engine = context->treeView;
  DialogBoxParamW(static_cast<HMODULE>(tab->pageParam()->hModule), MAKEINTRESOURCEW(templateId), page,
                  CTileSelectionDlg::DialogProc, reinterpret_cast<LPARAM>(&request));
  if (dialog.changed) tab->tilesChanged = 1;
  return dialog.changed ? 1 : 0;
}

// The page's hooks start out at these dialogs.
struct Install {
  Install() {
    g_separatorPageDialog = RunSeparator;
    g_tileSelectionDialog = RunTiles;
  }
} install;

}  // namespace
