#include "foundation/page_banners.h"

#include "win32/resources.h"

namespace {

constexpr int kStatusControl = 1049;
constexpr int kStatusBitmap = 552;
constexpr int kTabControl = 111;
constexpr int kTabBitmap = 103;
constexpr int kTabMask = 104;
constexpr COLORREF kShowThrough = RGB(255, 0, 255);

// The control's rectangle in the dialog's client coordinates.
bool ControlRect(HWND dialog, int id, RECT* rect) {
  HWND control = GetDlgItem(dialog, id);
  if (!control || !GetWindowRect(control, rect)) return false;
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(rect), 2);
  return true;
}

// A memory DC with a bitmap selected, given back whatever happens.
struct SelectedBitmap {
  HDC dc = nullptr;
  HGDIOBJ old = nullptr;
  SelectedBitmap(HDC like, HGDIOBJ bitmap) {
    dc = CreateCompatibleDC(like);
    if (dc && bitmap) old = SelectObject(dc, bitmap);
  }
  ~SelectedBitmap() {
    if (dc && old) SelectObject(dc, old);
    if (dc) DeleteDC(dc);
  }
  bool ok() const { return dc && old; }
};

struct LoadedBitmap {
  HBITMAP handle = nullptr;
  LoadedBitmap(HMODULE module, int id) : handle(LoadBitmapW(module, MAKEINTRESOURCEW(id))) {}
  ~LoadedBitmap() {
    if (handle) DeleteObject(handle);
  }
};

}  // namespace

void DrawStatusBanner(HWND dialog, HDC dc, HMODULE module) {
  if (!dialog || !dc || !module) return;
  RECT control{};
  if (!ControlRect(dialog, kStatusControl, &control)) return;
  LoadedBitmap banner(module, kStatusBitmap);
  BITMAP bm{};
  if (!banner.handle || !GetObjectW(banner.handle, sizeof bm, &bm)) return;
  {
    SelectedBitmap source(dc, banner.handle);
    if (!source.ok()) return;
    TransparentBlt(dc, control.left, control.bottom - bm.bmHeight, bm.bmWidth, bm.bmHeight, source.dc, 0, 0,
                   bm.bmWidth, bm.bmHeight, kShowThrough);
  }
}

void DrawTabBanner(HWND dialog, HDC dc, HMODULE module) {
  if (!dialog || !dc || !module) return;
  RECT control{};
  if (!ControlRect(dialog, kTabControl, &control)) return;
  const int width = control.right - control.left, height = control.bottom - control.top;
  if (width <= 0 || height <= 0) return;
  LoadedBitmap image(module, kTabBitmap), mask(module, kTabMask);
  if (!image.handle || !mask.handle) return;
  HBITMAP offscreen = CreateCompatibleBitmap(dc, width, height);
  if (!offscreen) return;
  {
    SelectedBitmap compose(dc, offscreen), picture(dc, image.handle), cutout(dc, mask.handle);
    if (compose.ok() && picture.ok() && cutout.ok()) {
      // Where the mask is black the image shows, where it is white the page.
      BitBlt(compose.dc, 0, 0, width, height, dc, control.left, control.top, SRCCOPY);
      BitBlt(compose.dc, 0, 0, width, height, picture.dc, 0, 0, SRCINVERT);
      BitBlt(compose.dc, 0, 0, width, height, cutout.dc, 0, 0, SRCAND);
      BitBlt(compose.dc, 0, 0, width, height, picture.dc, 0, 0, SRCINVERT);
      BitBlt(dc, control.left, control.top, width, height, compose.dc, 0, 0, SRCCOPY);
    }
  }
  DeleteObject(offscreen);
}
