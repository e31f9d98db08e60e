#include "ui/tabs/tab_page.h"

#include "win32/user.h"

BOOL SetPreviewButtonCursor(HWND page, int portraitId, int landscapeId) {
  POINT at{};
  GetCursorPos(&at);
  bool over = false;
  for (int id : {portraitId, landscapeId}) {
    RECT r{};
    if (HWND w = GetDlgItem(page, id); w && IsWindowVisible(w) && GetWindowRect(w, &r) && PtInRect(&r, at))
      over = true;
  }
  SetCursor(LoadCursorW(nullptr, over ? IDC_HAND : IDC_ARROW));
  SetWindowLongPtrW(page, DWLP_MSGRESULT, TRUE);
  return TRUE;
}
