// Painting seams of the USER layer: window surfaces, the default painting
// of the standard controls and their owner-drawn items.
#pragma once

#include <memory>

#include "win32/user.h"

namespace platform::gdi {
struct Bitmap;
}

namespace platform::user {

// The window's surface (its client size; made or resized on demand).
std::shared_ptr<gdi::Bitmap> SurfaceOf(HWND hwnd);
// A DC on the window's surface; the caller deletes it.
HDC WindowDC(HWND hwnd);
void ForgetPaint(HWND hwnd);
bool NeedsPaint(HWND hwnd);
void Invalidate(HWND hwnd, const RECT* rect, bool erase);
// Invalidates the window and the visible children under the rectangle that
// the desktop would paint again with it (see paint.cpp).
void InvalidateTree(HWND hwnd, const RECT* rect, bool erase, bool allChildren, bool noChildren);
// Sends WM_PAINT when the window waits for it (children too when asked).
void PaintTree(HWND hwnd, bool children);
// Sends WM_PAINT now, the whole window to be painted and erased.
void PaintNow(HWND hwnd);

// DefWindowProc's WM_PAINT and WM_ERASEBKGND.
LRESULT DefPaint(HWND hwnd);
LRESULT EraseBackground(HWND hwnd, HDC hdc);
// DefWindowProc's WM_CREATE: owner-drawn lists and combo boxes ask their
// parent for their items' height.
void MeasureOwnerDrawn(HWND control);
// The standard control's painting: WM_CTLCOLOR* to the parent, its
// owner-drawn items through WM_DRAWITEM, and, when controls are rendered,
// the control itself as a wireframe.
void PaintStandardControl(HWND control, HDC hdc);
// An owner-drawn button's state change (pressed or released): WM_DRAWITEM
// with ODA_SELECT at once, as the mouse is pressed or released.
void RedrawOwnerButton(HWND button, bool pushed);
// An owner-drawn list or combo box item inserted: WM_MEASUREITEM for it
// when the control's items have variable heights.
void MeasureOwnerItem(HWND control, int index);

}  // namespace platform::user
