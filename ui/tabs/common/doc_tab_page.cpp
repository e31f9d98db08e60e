// The page pattern shared by the document tabs.
#include "ui/tabs/doc_tab_page.h"

#include <algorithm>

#include "foundation/core_ui_helper.h"
#include "foundation/html_help.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/feature.h"
#include "ui/features/jx_tree_view.h"
#include "win32/compstui.h"
#include "win32/prsht.h"
#include "win32/system.h"
#include "win32/user.h"

namespace {

// The width of the help file path the page builder writes for the document
// sheet.
constexpr size_t kHelpFileUnits = 256;

}  // namespace

PageContext* CJXDocTabPage::ContextOf(HWND page, UINT message, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const auto* sheetPage = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    return sheetPage ? reinterpret_cast<PageContext*>(sheetPage->lParam) : nullptr;
  }
  return reinterpret_cast<PageContext*>(GetWindowLongPtrW(page, DWLP_USER));
}

HWND CJXDocTabPage::control(int id) const {
  for (const auto& [cid, window] : controls_)
    if (cid == id) return window;
  return nullptr;
}

IJXCoreUIHelper* CJXDocTabPage::Core(PageContext* context) {
  return context && context->treeView ? context->treeView->coreHelper() : nullptr;
}

bool CJXDocTabPage::PostScript(PageContext* context) {
  IJXCoreUIHelper* core = Core(context);
  return core && core->GetPDLType() == 3;
}

void CJXDocTabPage::KeepControlHandles(HWND page, std::span<const int> ids) {
  controls_.clear();
  for (int id : ids)
    if (HWND window = GetDlgItem(page, id)) controls_.emplace_back(id, window);
}

void CJXDocTabPage::Redraw(std::initializer_list<int> ids) {
  for (int id : ids)
    if (HWND window = control(id)) InvalidateRect(window, nullptr, TRUE);
}

std::u16string CJXDocTabPage::HelpFilePath(PageContext* context) {
  if (!context || !context->treeView) return {};
  return context->treeView->workingSettings().View().Text(JXOffset::HelpPath, kHelpFileUnits);
}

HWND CJXDocTabPage::ContextHelpWindow(HWND page, WPARAM wParam, LPARAM lParam) const {
  HWND window = reinterpret_cast<HWND>(wParam);
  if (window == page) {
    const POINT at{short(LOWORD(lParam)), short(HIWORD(lParam))};
    POINT client = at;
    ScreenToClient(page, &client);
    window = ChildWindowFromPoint(page, client);
    const ContextHelpGroups groups = HelpGroups();
    const int id = window && window != page ? GetDlgCtrlID(window) : 0;
    if (id && std::find(groups.ids.begin(), groups.ids.end(), id) != groups.ids.end()) {
      // Of overlapping controls (a list's drop-down area) the smallest.
      HWND inside = nullptr;
      LONG smallest = 0;
      for (const auto& [cid, w] : controls_) {
        RECT r{};
        if (std::find(groups.ids.begin(), groups.ids.end(), cid) != groups.ids.end() || !IsWindowVisible(w) ||
            (IsWindowEnabled(w) != FALSE) != (groups.inside == GroupHelp::Enabled) || !GetWindowRect(w, &r) ||
            !PtInRect(&r, at))
          continue;
        const LONG area = (r.right - r.left) * (r.bottom - r.top);
        if (inside && area >= smallest) continue;
        smallest = area;
        inside = w;
      }
      if (inside || !groups.groupAnswers) window = inside;
    }
  }
  if (!window || window == page || !IsWindowVisible(window)) return nullptr;
  return window;
}

void CJXDocTabPage::ShowControlHelp(HWND window, UINT message, PageContext* context) {
  if (!window || window == page_ || !IsWindowVisible(window)) return;
  std::vector<HelpTopicRow> rows = HelpRows(context);
  const int count = int(rows.size());
  rows.push_back(HelpTopicRow{0, 0});
  char16_t topic[32] = {};
  if (count == 0 || !GetControlHelpTopic(window, rows.data(), count - 1, topic, 32)) {
    NotifyFeatures(context, message, UINT(GetDlgCtrlID(window)), 0, reinterpret_cast<LPARAM>(window), page_, nullptr);
    return;
  }
  char16_t file[128] = {};
  CopyHelpFilePath(file, HelpFilePath(context).c_str());
  ShowHtmlHelpTopic(file, window, topic);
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
        // Systems before version 6 offer context help through the caption's
        // help button.
        OSVERSIONINFOW version{};
        version.dwOSVersionInfoSize = sizeof version;
        if (GetVersionExW(&version) && version.dwMajorVersion < 6)
          SetWindowLongPtrW(page, GWL_EXSTYLE, GetWindowLongPtrW(page, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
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
      case WM_HELP: {
        const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
        if (info) tab->ShowControlHelp(static_cast<HWND>(info->hItemHandle), WM_HELP, context);
        return FALSE;
      }
      case WM_CONTEXTMENU:
        tab->ShowControlHelp(tab->ContextHelpWindow(page, wParam, lParam), WM_CONTEXTMENU, context);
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
  if (committed_ && context->ui) context->ui->CommitDocumentSettings();
  if (context->ui) context->ui->changedElsewhere = 0;
  const LONG_PTR answer = context->ui ? context->ui->SetPageResult(pageIndex, CPSUI_OK) : 0;
  const INT_PTR result = answer > 0 ? 0 : 2;
  SetWindowLongPtrW(page, DWLP_MSGRESULT, result);
  return result;
}
