// Icons and cursors of USER. Until a module holds group icon resources the
// handles of LoadIconW and LoadCursorW stand for the resource without
// pixels: they are accepted everywhere and draw nothing.
#include "win32/user.h"

WINBASEAPI BOOL WINAPI GetIconInfo(HICON icon, PICONINFO info) {
  if (!icon || !info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *info = ICONINFO{TRUE, 0, 0, nullptr, nullptr};
  SetLastError(ERROR_INVALID_ICON_HANDLE);
  return FALSE;
}
