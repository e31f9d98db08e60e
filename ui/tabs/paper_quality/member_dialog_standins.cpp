// The Paper/Quality page's image-enhancement and resolution dialogs: stand-in
// until built. Each runs its template modally over the page with the page's
// context. OK in the image-enhancement dialog counts as a change of the
// settings, as the dialog writes its features on OK; the resolution dialog
// only shows information.
#include "ui/core/jx_print_ui.h"
#include "ui/tabs/paper_media_tab.h"

INT_PTR CImageEnhacementDlg::Run(HMODULE templates, int templateId, HWND owner, PageContext* context) {
  const INT_PTR result = DialogBoxParamW(templates, MAKEINTRESOURCEW(templateId), owner, MemberDialogProc,
                                         reinterpret_cast<LPARAM>(context));
  if (result != IDOK) return 2;
  changed = 1;
  return 1;
}

INT_PTR CJXResolutionDlg::Run(HMODULE templates, int templateId, HWND owner, PageContext* context) {
  DialogBoxParamW(templates, MAKEINTRESOURCEW(templateId), owner, MemberDialogProc, reinterpret_cast<LPARAM>(context));
  return 1;
}
