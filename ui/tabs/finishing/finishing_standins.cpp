// Stand-ins until built: the separator page and tile selection dialogs of
// the Finishing page, and the Paper/Quality page's answers to two-sided and
// booklet changes. The dialogs run their templates modally and keep only what
// the page itself reads; the Paper/Quality calls are counted.
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "finishing_util.h"
#include "ui/tabs/finishing_tab.h"
#include "ui/tabs/paper_media_tab.h"

using namespace finishing_util;
namespace F = finishing_fields;

PaperPageCalls g_paperPageCalls;

void CJXPaperMediaTab::RefreshPageExceptions(CJXTreeView*, int32_t) { ++g_paperPageCalls.refreshPageExceptions; }
void CJXPaperMediaTab::RefillSourceList(PrinterQueueInfo*) { ++g_paperPageCalls.refillSourceList; }

namespace {

constexpr int kSeparatorBox = 1001;
constexpr int kFirstTile = 1101;

struct DialogState {
  PageContext* context;
  bool tiles;
};

INT_PTR CALLBACK StandInDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<DialogState*>(message == WM_INITDIALOG ? lParam
                                                                        : GetWindowLongPtrW(dialog, DWLP_USER));
  if (!state || !state->context || !state->context->treeView) return FALSE;
  JXBlock working = state->context->treeView->workingSettings().View();
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      if (state->tiles) {
        for (int i = 0; i < 25; ++i) Check(GetDlgItem(dialog, kFirstTile + i), working.U32(F::kTiles + 4 * size_t(i)));
      } else {
        Check(GetDlgItem(dialog, kSeparatorBox), working.U32(F::kSeparatorOn) != 0);
      }
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        bool changed = false;
        if (state->tiles) {
          for (int i = 0; i < 25; ++i) {
            const uint32_t on = Checked(GetDlgItem(dialog, kFirstTile + i)) ? 1 : 0;
            if (working.U32(F::kTiles + 4 * size_t(i)) != on) changed = true;
            working.SetU32(F::kTiles + 4 * size_t(i), on);
          }
          if (changed) static_cast<CJXFinishingTab*>(state->context->tab)->tilesChanged = 1;
        } else {
          const uint32_t on = Checked(GetDlgItem(dialog, kSeparatorBox)) ? 1 : 0;
          changed = working.U32(F::kSeparatorOn) != on;
          working.SetU32(F::kSeparatorOn, on);
        }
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

INT_PTR Run(HWND page, PageContext* context, int templateId, bool tiles) {
  auto* tab = context ? static_cast<CJXFinishingTab*>(context->tab) : nullptr;
  if (!tab || !tab->pageParam()) return 0;
  DialogState state{context, tiles};
  return DialogBoxParamW(static_cast<HMODULE>(tab->pageParam()->hModule), MAKEINTRESOURCEW(templateId), page,
                         StandInDialogProc, reinterpret_cast<LPARAM>(&state));
}

INT_PTR RunSeparator(HWND page, PageContext* context, int templateId) { return Run(page, context, templateId, false); }
INT_PTR RunTiles(HWND page, PageContext* context, int templateId) { return Run(page, context, templateId, true); }

// The page's hooks start out at these dialogs.
struct Install {
  Install() {
    g_separatorPageDialog = RunSeparator;
    g_tileSelectionDialog = RunTiles;
  }
} install;

}  // namespace
