// The Output page's member dialogs: stand-in until built. Each runs its
// template modally over the page with the page's context and closes with OK
// or Cancel, changing nothing.
#include "ui/core/jx_print_ui.h"
#include "ui/tabs/output_tab.h"

INT_PTR CImageShiftDlg::Run(HMODULE templates, int templateId, HWND owner, PageContext* context) {
  return DialogBoxParamW(templates, MAKEINTRESOURCEW(templateId), owner, MemberDialogProc,
                         reinterpret_cast<LPARAM>(context));
}

INT_PTR CFoldAdjustDlg::Run(HMODULE templates, int templateId, HWND owner, PageContext* context) {
  return DialogBoxParamW(templates, MAKEINTRESOURCEW(templateId), owner, MemberDialogProc,
                         reinterpret_cast<LPARAM>(context));
}
