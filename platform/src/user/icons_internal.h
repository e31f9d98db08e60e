// Icons and cursors read from a module's group resources.
#pragma once

#include "win32/user.h"

namespace platform::user {

// The icon (or cursor) of the module's group resource nearest the size
// (32 pixels when cx is 0); null when the module has no such group.
HICON LoadIconResource(HINSTANCE instance, LPCWSTR name, bool isIcon, int cx, int cy);
// Frees an icon of LoadIconResource; false for other handles.
bool DestroyIconObject(HICON icon);
// A copy, resized when cx or cy is given; null for handles without pixels.
HICON CopyIconObject(HICON icon, int cx, int cy);

}  // namespace platform::user
