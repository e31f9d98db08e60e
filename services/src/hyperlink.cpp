#include "hyperlink.h"

namespace services {
namespace {

// The button's replaced procedure, per window: buttons of two pages (or of
// two classes) never share one.
constexpr const char16_t* kButtonProc = u"_Service_Button_Proc_";

void HandCursor() {
  HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
  SetCursor(hand ? hand : LoadCursorW(nullptr, IDC_ARROW));
}

WNDPROC Original(HWND window, const char16_t* property) {
  return reinterpret_cast<WNDPROC>(GetPropW(window, property));
}

LRESULT Forward(HWND window, const char16_t* property, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC original = Original(window, property);
  return original ? CallWindowProcW(original, window, message, wParam, lParam)
                  : DefWindowProcW(window, message, wParam, lParam);
}

void SelectFont(HWND link, const char16_t* which) {
  SendMessageW(link, WM_SETFONT, reinterpret_cast<WPARAM>(GetPropW(link, which)), FALSE);
  InvalidateRect(link, nullptr, TRUE);
}

LRESULT CALLBACK HyperlinkProc(HWND link, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETCURSOR:
      HandCursor();
      return 1;
    case WM_MOUSEMOVE:
      if (GetCapture() != link) {
        SelectFont(link, kUnderlineFont);
        SetCapture(link);
      } else {
        RECT r{};
        GetWindowRect(link, &r);
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(link, &p);
        if (p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom) {
          SelectFont(link, kOriginalFont);
          ReleaseCapture();
        }
      }
      break;
    case WM_DESTROY: {
      WNDPROC original = Original(link, kOriginalProc);
      if (original) SetWindowLongPtrW(link, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
      SendMessageW(link, WM_SETFONT, reinterpret_cast<WPARAM>(GetPropW(link, kOriginalFont)), FALSE);
      if (HGDIOBJ underline = GetPropW(link, kUnderlineFont)) DeleteObject(underline);
      for (const char16_t* p : {kOriginalProc, kOriginalFont, kUnderlineFont, kFromStatic}) RemovePropW(link, p);
      return original ? CallWindowProcW(original, link, message, wParam, lParam)
                      : DefWindowProcW(link, message, wParam, lParam);
    }
    default:
      break;
  }
  return Forward(link, kOriginalProc, message, wParam, lParam);
}

LRESULT CALLBACK PictureProc(HWND picture, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETCURSOR) {
    HandCursor();
    return 1;
  }
  if (message == WM_DESTROY) {
    WNDPROC original = Original(picture, kOriginalProc);
    RemovePropW(picture, kOriginalProc);
    if (!original) return DefWindowProcW(picture, message, wParam, lParam);
    SetWindowLongPtrW(picture, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    return CallWindowProcW(original, picture, message, wParam, lParam);
  }
  return Forward(picture, kOriginalProc, message, wParam, lParam);
}

LRESULT CALLBACK ButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN) HandCursor();
  if (message == WM_DESTROY) {
    WNDPROC original = Original(button, kButtonProc);
    RemovePropW(button, kButtonProc);
    if (!original) return DefWindowProcW(button, message, wParam, lParam);
    SetWindowLongPtrW(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    return CallWindowProcW(original, button, message, wParam, lParam);
  }
  return Forward(button, kButtonProc, message, wParam, lParam);
}

// Replaces the procedure once: a window already subclassed keeps its first.
bool Subclass(HWND window, const char16_t* property, WNDPROC proc) {
  if (!window || GetPropW(window, property)) return false;
  const LONG_PTR original = GetWindowLongPtrW(window, GWLP_WNDPROC);
  if (!original || !SetPropW(window, property, reinterpret_cast<HANDLE>(original))) return false;
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
  return true;
}

void AddNotify(HWND window) {
  SetWindowLongPtrW(window, GWL_STYLE, GetWindowLongPtrW(window, GWL_STYLE) | SS_NOTIFY);
}

}  // namespace

void MakeHyperlink(HWND link) {
  if (!link || GetPropW(link, kOriginalProc)) return;
  AddNotify(link);
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(link, WM_GETFONT, 0, 0));
  if (!font) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  LOGFONTW face{};
  HFONT underline = nullptr;
  if (font && GetObjectW(font, sizeof face, &face)) {
    face.lfUnderline = TRUE;
    underline = CreateFontIndirectW(&face);
  }
  SetPropW(link, kOriginalFont, font);
  SetPropW(link, kUnderlineFont, underline);
  SetPropW(link, kFromStatic, reinterpret_cast<HANDLE>(1));
  if (!Subclass(link, kOriginalProc, HyperlinkProc)) {
    if (underline) DeleteObject(underline);
    for (const char16_t* p : {kOriginalFont, kUnderlineFont, kFromStatic}) RemovePropW(link, p);
  }
}

void MakeHandPicture(HWND picture) {
  if (!picture || GetPropW(picture, kOriginalProc)) return;
  AddNotify(picture);
  Subclass(picture, kOriginalProc, PictureProc);
}

void GiveHandCursor(HWND button) { Subclass(button, kButtonProc, ButtonProc); }

void RestoreOriginalProc(HWND window) {
  if (!window) return;
  if (HANDLE original = GetPropW(window, kOriginalProc)) {
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    RemovePropW(window, kOriginalProc);
  }
}

}  // namespace services
