// The Job Accounting page: texts, loading and saving the accounting fields of
// the working settings, the access-code check when the page is left, Apply
// and the changed state against the applied settings.
#include "ui/jobstorage/eja_tab.h"

#include <cstdio>

#include "foundation/jx_common.h"
#include "platform/text.h"
#include "settings/devmode/private_devmode.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "win32/compstui.h"
#include "win32/prsht.h"
#include "win32/user.h"

using std::u16string;
using namespace eja_ids;
namespace O = JXOffset;

namespace {

constexpr size_t kCodeUnits = 9;
// The page's title string, which the settings keep as the page left last.
constexpr LONG kAccountingTitleId = 7707;

u16string WindowText(HWND window) {
  char16_t text[258] = {};
  if (window) GetWindowTextW(window, text, 258);
  return text;
}

u16string FormatRange(const u16string& format) {
  // "%d" twice: the shortest and the longest code.
  u16string out;
  int n = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u'd') {
      out += n++ == 0 ? u"4" : u"8";
      ++i;
    } else {
      out += format[i];
    }
  }
  return out.substr(0, 256);
}

}  // namespace

u16string CJXEJATab::Text(UINT id, const char16_t* fallback) {
  char16_t text[257] = {};
  if (LoadStringForUILanguage(resourceModule(), id, text, 256) > 0) return text;
  return fallback;
}

void CJXEJATab::AttachControls(HWND page) {
  page_ = page;
  explanationGroup_ = GetDlgItem(page, kExplanationGroup);
  explanation_ = GetDlgItem(page, kExplanation);
  typeLabel_ = GetDlgItem(page, kTypeLabel);
  type_ = GetDlgItem(page, kType);
  settingsGroup_ = GetDlgItem(page, kSettingsGroup);
  codeLabel_ = GetDlgItem(page, kCodeLabel);
  code_ = GetDlgItem(page, kCode);
  codeHint_ = GetDlgItem(page, kCodeHint);
  alwaysPrompt_ = GetDlgItem(page, kAlwaysPrompt);
}

void CJXEJATab::InitControlTexts() {
  if (typeLabel_) SetResourceText(7708, typeLabel_, u"Accounting Type");
  if (settingsGroup_) SetResourceText(7710, settingsGroup_, u"Settings");
  if (codeLabel_) SetResourceText(7711, codeLabel_, u"User Access Code");
  if (alwaysPrompt_) SetResourceText(7713, alwaysPrompt_, u"Always prompt when printing");
  if (type_) {
    SendMessageW(type_, CB_RESETCONTENT, 0, 0);
    const u16string off = Text(5556, u"Off"), code = Text(7709, u"User Access Code only");
    LRESULT at = SendMessageW(type_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(off.c_str()));
    SendMessageW(type_, CB_SETITEMDATA, WPARAM(at), 0);
    at = SendMessageW(type_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(code.c_str()));
    SendMessageW(type_, CB_SETITEMDATA, WPARAM(at), 1);
  }
  if (codeHint_) SetWindowTextW(codeHint_, FormatRange(Text(7712, u"(%d - %d) numbers")).c_str());
}

void CJXEJATab::ShowCodeControls(int showCommand) {
  for (HWND w : {settingsGroup_, codeLabel_, code_, codeHint_, alwaysPrompt_})
    if (w) ShowWindow(w, showCommand);
}

DWORD CJXEJATab::GetAccountingTypeSelection(HWND page) {
  HWND list = GetDlgItem(page, kType);
  const LRESULT at = list ? SendMessageW(list, CB_GETCURSEL, 0, 0) : CB_ERR;
  if (at == CB_ERR) return DWORD(-1);
  return DWORD(SendMessageW(list, CB_GETITEMDATA, WPARAM(at), 0));
}

void CJXEJATab::LoadControls(HWND page, PageContext* context) {
  const JXBlock w = context->treeView->workingSettings().View();
  switch (w.U32(O::AccountingType)) {
    case 0:
      SetWindowTextW(explanation_, Text(7715, u"Your job will be printed without a job accounting user access code.").c_str());
      ShowCodeControls(SW_HIDE);
      SendMessageW(type_, CB_SETCURSEL, 0, 0);
      break;
    case 1:
      SetWindowTextW(explanation_, Text(7716, u"Your job will be printed with a job accounting user access code. You "
                                              u"need to enter the user access code provided by your printer "
                                              u"administrator.  If you want a prompt prior to printing every job, "
                                              u"check 'Always prompt when printing'.")
                                       .c_str());
      ShowCodeControls(SW_SHOW);
      SendMessageW(type_, CB_SETCURSEL, 1, 0);
      SetWindowTextW(code_, w.Text(O::AccessCode, kCodeUnits).c_str());
      CheckDlgButton(page, kAlwaysPrompt, w.U32(O::AccountingAlwaysPrompt) ? BST_CHECKED : BST_UNCHECKED);
      SendMessageW(code_, EM_LIMITTEXT, kCodeChars, 0);
      break;
    default: break;
  }
}

void CJXEJATab::SaveControls(HWND page, PageContext* context) {
  JXBlock w = context->treeView->workingSettings().View();
  const DWORD type = GetAccountingTypeSelection(page);
  if (type == 0 || type == 1) w.SetU32(O::AccountingType, type);
  const bool always = IsDlgButtonChecked(page, kAlwaysPrompt) == BST_CHECKED;
  w.SetU32(O::AccountingAlwaysPrompt, always ? 1 : 0);
  const u16string code = WindowText(code_);
  if (!code.empty()) {
    w.SetText(O::AccessCode, kCodeUnits, code.substr(0, kCodeChars));
  } else {
    w.SetText(O::AccessCode, kCodeUnits, u"");
    if (!always) w.SetU32(O::AccountingType, 0);
  }
}

bool CJXEJATab::UpdateChangedState(HWND page) {
  if (!pageParam() || !pageParam()->pOEMDM) return false;
  const JXConstBlock a = static_cast<JXPrivateDevMode*>(pageParam()->pOEMDM)->View();
  const bool always = IsDlgButtonChecked(page, kAlwaysPrompt) == BST_CHECKED;
  const bool changed = GetAccountingTypeSelection(page) != a.U32(O::AccountingType) ||
                       WindowText(code_).substr(0, kCodeChars) != a.Text(O::AccessCode, kCodeUnits) ||
                       always != (a.U32(O::AccountingAlwaysPrompt) != 0);
  SendMessageW(GetParent(page), changed ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(page), 0);
  return changed;
}

void CJXEJATab::OnTypeChanged(HWND page) {
  if (GetAccountingTypeSelection(page) == 0) {
    SetWindowTextW(explanation_, Text(7715, u"Your job will be printed without a job accounting user access code.").c_str());
    ShowCodeControls(SW_HIDE);
  } else if (GetAccountingTypeSelection(page) == 1) {
    SetWindowTextW(explanation_, Text(7716, u"Your job will be printed with a job accounting user access code. You "
                                            u"need to enter the user access code provided by your printer "
                                            u"administrator.  If you want a prompt prior to printing every job, "
                                            u"check 'Always prompt when printing'.")
                                     .c_str());
    ShowCodeControls(SW_SHOW);
    SendMessageW(code_, EM_LIMITTEXT, kCodeChars, 0);
    SetFocus(code_);
    SetWindowTextW(code_, u"");
    CheckDlgButton(page, kAlwaysPrompt, BST_UNCHECKED);
  }
  UpdateChangedState(page);
}

INT_PTR CALLBACK CJXEJATab::PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    if (message == WM_INITDIALOG) {
      const auto* sheet = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
      auto* context = sheet ? reinterpret_cast<PageContext*>(sheet->lParam) : nullptr;
      auto* tab = context ? static_cast<CJXEJATab*>(context->tab) : nullptr;
      if (!tab || !context->treeView) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
      }
      if (context->treeView->coreHelper()) SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
      tab->context_ = context;
      tab->AttachControls(page);
      tab->InitControlTexts();
      tab->LoadControls(page, context);
      if (context->ui) context->ui->NotePageCreated();
      return TRUE;
    }
    auto* context = reinterpret_cast<PageContext*>(GetWindowLongPtrW(page, DWLP_USER));
    auto* tab = context ? static_cast<CJXEJATab*>(context->tab) : nullptr;
    if (message != WM_COMMAND && message != WM_NOTIFY) return FALSE;
    if (!tab || !context->treeView || !tab->pageParam() || !tab->pageParam()->pOEMDM) {
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    if (message == WM_COMMAND) {
      const WORD id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == kType && code == CBN_SELCHANGE) tab->OnTypeChanged(page);
      else if ((id == kAlwaysPrompt && code == BN_CLICKED) || (id == kCode && code == EN_CHANGE))
        tab->UpdateChangedState(page);
      return TRUE;
    }
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header) return FALSE;
    CJXTreeView* tree = context->treeView;
    switch (header->code) {
      case UINT(PSN_SETACTIVE): {
        tab->LoadControls(page, context);
        const int32_t index = tree->GetPropertyPageIndex(14);
        if (index > tree->highestPageActivated) tree->highestPageActivated = index;
        return FALSE;
      }
      case UINT(PSN_KILLACTIVE): {
        const size_t length = WindowText(tab->code_).size();
        if (length >= 1 && length < kMinimumCodeChars && GetAccountingTypeSelection(page) == 1) {
          const u16string format =
              tab->Text(7725, u"The User Access Code was not accepted. Please enter minimum %d numbers User Access Code.");
          u16string text;
          for (size_t i = 0; i < format.size(); ++i) {
            if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u'd') {
              text += u"4";
              ++i;
            } else {
              text += format[i];
            }
          }
          CJXUtility::ShowMessage(page, text.c_str(), tab->Text(3889, u"For Your Information").c_str(),
                                  MB_OK | MB_ICONERROR);
          SendMessageW(tab->code_, EM_SETSEL, 0, -1);
          SetFocus(tab->code_);
          SetWindowLongPtrW(page, DWLP_MSGRESULT, TRUE);
          return TRUE;
        }
        tab->SaveControls(page, context);
        // The sheet opens next time on the page left last, by its title id.
        context->treeView->workingSettings().View().SetI32(JXOffset::SettingsNameId, kAccountingTitleId);
        return FALSE;
      }
      case UINT(PSN_APPLY): {
        const bool last = context->ui && context->ui->NotePageApplied();
        if (last) context->ui->CommitDocumentSettings();
        const LONG_PTR answer = context->ui ? context->ui->SetPageResult(tab->pageIndex, CPSUI_OK) : 1;
        SetWindowLongPtrW(page, DWLP_MSGRESULT, answer > 0 ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE);
        return TRUE;
      }
      case UINT(PSN_RESET):
        SendMessageW(GetParent(page), PSM_UNCHANGED, reinterpret_cast<WPARAM>(page), 0);
        return FALSE;
      default: return FALSE;
    }
  } catch (...) {
    return FALSE;
  }
}
