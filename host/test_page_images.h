// The compressed images of the test page.
#pragma once

#include "win32/gdi.h"

// Draws the test page's JPEG (1.5 x 1 inch) and PNG with transparency
// (1 inch square) side by side from (x, y), each only when the device takes
// its stream; the number drawn.
int DrawTestPageImages(HDC hdc, int x, int y, int dpi);
