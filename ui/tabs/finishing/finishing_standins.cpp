// Stand-ins until built: the separator page dialog of the Finishing page,
// and the Paper/Quality page's answers to two-sided and booklet changes. The
// separator dialog runs its template modally and keeps only what the page
// itself reads; the Paper/Quality calls are counted. The tile selection
// dialog is the real one.
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "finishing_util.h"
#include "ui/tabs/finishing_tab.h"
#include "ui/jobstorage/tile_selection_dialog.h"
#include "ui/tabs/paper_media_tab.h"

using namespace finishing_util;
namespace F = finishing_fields;

PaperPageCalls g_paperPageCalls;

void CJXPaperMediaTab::RefreshPageExceptions(CJXTreeView*, int32_t) { ++g_paperPageCalls.refreshPageExceptions; }
void CJXPaperMediaTab::RefillSourceList(PrinterQueueInfo*) { ++g_paperPageCalls.refillSourceList; }

namespace {

constexpr int kSeparatorBox = 1001;

INT_PTR CALLBACK SeparatorDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* context = reinterpret_cast<PageContext*>(message == WM_INITDIALOG ? lParam
                                                                          : GetWindowLongPtrW(dialog, DWLP_USER));
  if (!context || !context->treeView) return FALSE;
  JXBlock working = context->treeView->workingSettings().View();
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      Check(GetDlgItem(dialog, kSeparatorBox), working.U32(F::kSeparatorOn) != 0);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        const uint32_t on = Checked(GetDlgItem(dialog, kSeparatorBox)) ? 1 : 0;
        const bool changed = working.U32(F::kSeparatorOn) != on;
        working.SetU32(F::kSeparatorOn, on);
        EndDialog(dialog, changed ? 1 : 0);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR RunSeparator(HWND page, PageContext* context, int templateId) {
  auto* tab = context ? static_cast<CJXFinishingTab*>(context->tab) : nullptr;
  if (!tab || !tab->pageParam()) return 0;
  return DialogBoxParamW(static_cast<HMODULE>(tab->pageParam()->hModule), MAKEINTRESOURCEW(templateId), page,
                         SeparatorDialogProc, reinterpret_cast<LPARAM>(context));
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
