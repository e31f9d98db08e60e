// The page pattern shared by the document tabs.
#include "ui/tabs/doc_tab_page.h"

#include "ui/core/jx_print_ui.h"
#include "ui/features/feature.h"
#include "ui/features/jx_tree_view.h"
#include "win32/compstui.h"
#include "win32/prsht.h"
#include "win32/user.h"

PageContext* CJXDocTabPage::ContextOf(HWND page, UINT message, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const auto* sheetPage = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    return sheetPage ? reinterpret_cast<PageContext*>(sheetPage->lParam) : nullptr;
  }
  return reinterpret_cast<PageContext*>(GetWindowLongPtrW(page, DWLP_USER));
}

bool CJXDocTabPage::HasSettings(PageContext* context) const {
  return context && context->treeView && pageParam() && pageParam()->pOEMDM;
}

void CJXDocTabPage::SendChangedState(HWND page, bool changed) {
  SendMessageW(GetParent(page), changed ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(page), 0);
}

HRESULT CJXDocTabPage::NotifyFeatures(PageContext* context, UINT message, UINT code, WPARAM wParam, LPARAM lParam,
                                      HWND page, void* settings) {
  HRESULT last = 0;
  for (Feature* feature : featureControls_) {
    if (!feature) continue;
    NOTIFICATION n;
    n.treeView = context ? context->treeView : nullptr;
    n.message = message;
    n.dialogWindow = page;
    if (message == WM_NOTIFY) {
      n.wParam = int32_t(code);
    } else {
      n.wParam = int32_t(wParam);
      n.controlId = message == WM_COMMAND ? int32_t(LOWORD(wParam)) : int32_t(code);
      n.controlWindow = reinterpret_cast<HWND>(lParam);
    }
    n.settings = message == WM_COMMAND ? settings : nullptr;
    const HRESULT r = feature->HandleNotification(&n);
    if (r != 0) last = r;
  }
  return last;
}

LPARAM CJXDocTabPage::QueueCommandLine(const std::u16string& commandLine) {
  const LPARAM id = nextCommandId_++;
  commands_.emplace_back(id, commandLine);
  return id;
}

void CJXDocTabPage::StartQueuedCommand(PageContext* context, LPARAM id) {
  // Only a line this page queued runs, looked up by its id: text that
  // arrives with the message is never taken as a command line.
  for (auto it = commands_.begin(); it != commands_.end(); ++it) {
    if (it->first != id) continue;
    const std::u16string line = it->second;
    commands_.erase(it);
    if (context->ui) LaunchCommandLine(line.c_str());
    return;
  }
}

INT_PTR CJXDocTabPage::RunPage(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    if (message == WM_SETCURSOR) return SetPreviewButtonCursor(page, 442, 441);
    if (message == WM_ERASEBKGND) return FALSE;
    PageContext* context = ContextOf(page, message, lParam);
    auto* tab = context ? static_cast<CJXDocTabPage*>(context->tab) : nullptr;
    const bool settingsMessage = message == WM_INITDIALOG || message == WM_NOTIFY || message == WM_COMMAND;
    if (!context || !tab || (settingsMessage && !tab->HasSettings(context))) {
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    switch (message) {
      case WM_INITDIALOG: {
        tab->page_ = page;
        if (context->ui) context->ui->NotePageCreated();
        if (!tab->OnInitPage(page, context)) return FALSE;
        SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
        return TRUE;
      }
      case WM_NOTIFY:
        return tab->OnNotify(page, context, reinterpret_cast<const NMHDR*>(lParam));
      case WM_COMMAND: {
        const WORD code = HIWORD(wParam), id = LOWORD(wParam);
        const INT_PTR result = tab->OnPageCommand(page, context, code, id, reinterpret_cast<HWND>(lParam));
        tab->NotifyFeatures(context, WM_COMMAND, 0, wParam, lParam, page, &context->treeView->workingSettings());
        tab->AfterCommandNotified(page, context, code, id);
        return result;
      }
      case kPageLaunchCommandMessage:
        tab->StartQueuedCommand(context, lParam);
        return FALSE;
      default: {
        INT_PTR result = FALSE;
        if (tab->OnPageMessage(page, context, message, wParam, lParam, &result)) return result;
        return FALSE;
      }
    }
  } catch (...) {
    return FALSE;
  }
}

INT_PTR CJXDocTabPage::OnNotify(HWND page, PageContext* context, const NMHDR* header) {
  if (!header) return FALSE;
  CJXTreeView* tree = context->treeView;
  BeforeNotify(page, context, header);
  switch (header->code) {
    case UINT(PSN_SETACTIVE): {
      const int32_t index = tree->GetPropertyPageIndex(PageType());
      if (index > tree->highestPageActivated) tree->highestPageActivated = index;
      OnActivatePage(page, context);
      return FALSE;
    }
    case UINT(PSN_KILLACTIVE):
      OnLeavePage(page, context);
      return FALSE;
    case UINT(PSN_APPLY):
      return OnApply(page, context);
    case UINT(PSN_RESET):
      SendChangedState(page, false);
      return FALSE;
    default:
      return OnOtherNotify(page, context, header);
  }
}

INT_PTR CJXDocTabPage::OnApply(HWND page, PageContext* context) {
  CJXTreeView* tree = context->treeView;
  const int32_t index = tree->GetPropertyPageIndex(PageType());
  tree->ResolveSettingConflicts();
  tree->RecheckColorSpaceConstraints();
  OnApplyPage(page, context);
  NotifyFeatures(context, WM_NOTIFY, UINT(PSN_APPLY), 0, 0, page, nullptr);
  // The pages that count themselves keep their count right; the commit is
  // the highest activated page's alone.
  if (context->ui) context->ui->NotePageApplied();
  committed_ = index >= 0 && index == tree->highestPageActivated;
  if (committed_ && context->ui) context->ui->ApplySettingsToDevmode();
  if (context->ui) context->ui->changedElsewhere = 0;
  const LONG_PTR answer = context->ui ? context->ui->SetPageResult(pageIndex, CPSUI_OK) : 0;
  const INT_PTR result = answer > 0 ? 0 : 2;
  SetWindowLongPtrW(page, DWLP_MSGRESULT, result);
  if (committed_ && context->ui) context->ui->ExportDMCSettings(u"Printing/");
  return result;
}
