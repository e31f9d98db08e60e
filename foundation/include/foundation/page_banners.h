// The two banners of the driver's property pages, painted from bitmaps of the
// resource module onto the page's device context.
#pragma once

#include "win32/base.h"
#include "win32/gdi.h"
#include "win32/modules.h"
#include "win32/user.h"

// Bitmap 552 at its own size, at the left edge of control 1049 and on its
// bottom edge, magenta showing the page through.
void DrawStatusBanner(HWND dialog, HDC dc, HMODULE module);
// Bitmap 103 through the mask 104 at the top-left corner of control 111,
// composed off-screen over the page's own pixels and copied back. The
// composition covers the control.
void DrawTabBanner(HWND dialog, HDC dc, HMODULE module);
