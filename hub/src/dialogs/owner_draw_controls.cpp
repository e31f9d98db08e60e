// The owner-drawn controls of the hub's dialogs: bitmaps (still, keyed and
// animated), check boxes and radio buttons, group boxes and the gradient
// push buttons of the three colour schemes.
#include <algorithm>

#include "hub/quessa_dialog.h"
#include "win32/resources.h"

namespace {

std::u16string WindowText(HWND hwnd) {
  char16_t text[256] = {};
  int n = GetWindowTextW(hwnd, text, 256);
  return std::u16string(text, n > 0 ? n : 0);
}

// 16-bit gradient channels from a colour's bytes (the byte is the high one).
TRIVERTEX Vertex(LONG x, LONG y, COLORREF colour) {
  TRIVERTEX v{};
  v.x = x;
  v.y = y;
  v.Red = static_cast<COLOR16>(GetRValue(colour) << 8);
  v.Green = static_cast<COLOR16>(GetGValue(colour) << 8);
  v.Blue = static_cast<COLOR16>(GetBValue(colour) << 8);
  v.Alpha = 0;
  return v;
}

void RedrawNow(HWND hwnd, bool erase) {
  if (!hwnd) return;
  InvalidateRect(hwnd, nullptr, erase ? TRUE : FALSE);
  UpdateWindow(hwnd);
}

// The scheme colours as red, green, blue bytes; RGB() takes them in that order.
constexpr COLORREF C(unsigned rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }
const ButtonScheme kSchemes[3] = {
    {{C(0xEFEFEF), C(0xEBEBEB), C(0xE0E0E0), C(0xC0C0C0), C(0xF7F7F7), C(0xF5F5F5), C(0xF7F7F7), C(0xF5F5F5)}},
    {{C(0x3B9BD0), C(0x1E7DB6), C(0x1A70A5), C(0x14528B), C(0x73BEE7), C(0x63B2DE), C(0x61B3DB), C(0x489ECD)}},
    {{C(0x76BD43), C(0x539D2D), C(0x478D2D), C(0x37792A), C(0x9CD37B), C(0x90C170), C(0x92CA71), C(0x81BE5E)}},
};

}  // namespace

// ---- Drawing helpers ----

void FillGradientRect(HDC hdc, const RECT& rect, COLORREF top, COLORREF bottom, ULONG mode) {
  if (!hdc || rect.right <= rect.left || rect.bottom <= rect.top) return;
  TRIVERTEX v[2] = {Vertex(rect.left, rect.top, top), Vertex(rect.right, rect.bottom, bottom)};
  GRADIENT_RECT mesh{0, 1};
  GradientFill(hdc, v, 2, &mesh, 1, mode);
}

void PaintDialogGradient(HDC hdc, const RECT& rect) {
  if (!hdc) return;
  const COLORREF white = RGB(255, 255, 255), grey = RGB(0xBA, 0xBA, 0xBA);
  TRIVERTEX v[4] = {Vertex(rect.left, rect.top, white), Vertex(rect.right, rect.top, white),
                    Vertex(rect.left, rect.bottom, white), Vertex(rect.right, rect.bottom, grey)};
  GRADIENT_TRIANGLE mesh[2] = {{0, 1, 2}, {1, 3, 2}};
  GradientFill(hdc, v, 4, mesh, 2, GRADIENT_FILL_TRIANGLE);
}

void BlitBitmap(HDC hdc, HBITMAP bitmap, POINT at) {
  BITMAP info{};
  if (!hdc || !bitmap || !GetObjectW(bitmap, sizeof info, &info)) return;
  HDC memory = CreateCompatibleDC(hdc);
  if (!memory) return;
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(hdc, at.x, at.y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
}

void BlitBitmapTransparent(HDC hdc, HBITMAP bitmap, POINT at, COLORREF key) {
  BITMAP info{};
  if (!hdc || !bitmap || !GetObjectW(bitmap, sizeof info, &info)) return;
  HDC memory = CreateCompatibleDC(hdc);
  if (!memory) return;
  HGDIOBJ old = SelectObject(memory, bitmap);
  TransparentBlt(hdc, at.x, at.y, info.bmWidth, info.bmHeight, memory, 0, 0, info.bmWidth, info.bmHeight, key);
  SelectObject(memory, old);
  DeleteDC(memory);
}

void DrawDialogLogo(HWND window, HDC hdc, HMODULE module) {
  HWND anchor = GetDlgItem(window, kDialogLogoAnchorControl);
  if (!anchor || !hdc || !module) return;
  HBITMAP logo = static_cast<HBITMAP>(
      LoadImageW(module, MAKEINTRESOURCEW(kDialogLogoBitmap), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
  if (!logo) return;
  RECT r{};
  GetWindowRect(anchor, &r);
  POINT at{r.left, r.top};
  ScreenToClient(window, &at);
  BlitBitmapTransparent(hdc, logo, at, kDialogLogoKeyColour);
  DeleteObject(logo);
}

// ---- OwnerDrawControl ----

void OwnerDrawControl::SetFont(HFONT font) {
  if (m_hwnd) SendMessageW(m_hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

// ---- OwnerDrawBitmap ----

OwnerDrawBitmap::~OwnerDrawBitmap() {
  if (m_owned && m_bitmap) DeleteObject(m_bitmap);
}

BOOL OwnerDrawBitmap::Draw(UINT, const DRAWITEMSTRUCT* item) {
  if (!m_bitmap || !item) return TRUE;
  POINT at{item->rcItem.left, item->rcItem.top};
  // Keyed: the key colour's pixels leave the background as it is.
  if (m_transparent) BlitBitmapTransparent(item->hDC, m_bitmap, at, m_key);
  else BlitBitmap(item->hDC, m_bitmap, at);
  return TRUE;
}

bool OwnerDrawBitmap::LoadBitmap(UINT id, HMODULE module) {
  if (!module) return false;
  HBITMAP b = static_cast<HBITMAP>(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
  if (!b) return false;
  SetBitmap(b, true);
  return true;
}

void OwnerDrawBitmap::SetBitmap(HBITMAP bitmap, bool owned) {
  if (m_owned && m_bitmap && m_bitmap != bitmap) DeleteObject(m_bitmap);
  m_bitmap = bitmap;
  m_owned = owned;
  if (!m_hwnd) return;
  if (m_transparent) {
    HWND parent = GetParent(m_hwnd);
    RECT r{};
    GetWindowRect(m_hwnd, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    InvalidateRect(parent, &r, TRUE);
    UpdateWindow(parent);
  } else {
    RedrawNow(m_hwnd, false);
  }
}

void OwnerDrawBitmap::SetTransparent(bool on, COLORREF key) {
  m_transparent = on;
  m_key = key;
}

// ---- AnimatingOwnerDrawBitmap ----

AnimatingOwnerDrawBitmap::~AnimatingOwnerDrawBitmap() {
  // The shown frame is one of the frames (shared images): not the base's.
  if (std::find(m_frames.begin(), m_frames.end(), m_bitmap) != m_frames.end()) m_bitmap = nullptr, m_owned = false;
  FreeFrames();
}

void AnimatingOwnerDrawBitmap::FreeFrames() {
  for (HBITMAP f : m_frames)
    if (f != m_bitmap) DeleteObject(f);
  m_frames.clear();
  m_next = 0;
}

int AnimatingOwnerDrawBitmap::LoadFrames(HMODULE module) {
  FreeFrames();
  if (!module) return 0;
  for (UINT id = kAnimationFirstFrame; id < kAnimationFirstFrame + kAnimationFrameCount; ++id) {
    HBITMAP f = static_cast<HBITMAP>(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_SHARED));
    if (f) m_frames.push_back(f);
  }
  if (m_frames.empty()) return 0;
  BITMAP info{};
  if (m_hwnd && GetObjectW(m_frames[0], sizeof info, &info))
    SetWindowPos(m_hwnd, nullptr, 0, 0, info.bmWidth, info.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetBitmap(m_frames[0], false);
  return static_cast<int>(m_frames.size());
}

void AnimatingOwnerDrawBitmap::NextFrame() {
  if (m_frames.empty()) return;
  if (m_next >= m_frames.size()) m_next = 0;
  SetBitmap(m_frames[m_next], false);
  m_next = (m_next + 1) % m_frames.size();
}

// ---- OwnerDrawAutoButton ----

OwnerDrawAutoButton::OwnerDrawAutoButton(HWND control, int id, int kind)
    : OwnerDrawControl(control, id), m_kind(kind), m_disabledText(GetSysColor(COLOR_GRAYTEXT)) {}

BOOL OwnerDrawAutoButton::Draw(UINT, const DRAWITEMSTRUCT* item) {
  if (!item) return FALSE;
  HDC dc = item->hDC;
  const bool disabled = item->itemState & ODS_DISABLED;
  const bool focus = item->itemState & ODS_FOCUS;
  RECT label = item->rcItem;
  label.left += 18;
  const bool multiLine = (GetWindowLongW(m_hwnd, GWL_STYLE) & BS_MULTILINE) != 0;
  const UINT format = multiLine ? DT_WORDBREAK : (DT_SINGLELINE | DT_VCENTER);
  const std::u16string text = WindowText(m_hwnd);
  if (!m_textDrawn) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, disabled ? m_disabledText : m_text);
    RECT r = label;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
    m_textDrawn = true;
  }
  // The focus frame follows each change of the focus state.
  const bool wantFocus = focus && !disabled;
  if (wantFocus != m_focusDrawn) {
    RECT measured = label;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measured, format | DT_CALCRECT);
    if (!multiLine) {
      const int h = measured.bottom - measured.top;
      measured.top = label.top + ((label.bottom - label.top) - h) / 2;
      measured.bottom = measured.top + h;
    }
    measured.left -= 1;
    DrawFocusRect(dc, &measured);
    m_focusDrawn = wantFocus;
  }
  // The box is turned by its click (the dialog's command), not by a draw:
  // a pressed box may be drawn more than once, and a mouse click would
  // turn it twice.
  const int size = m_kind == 1 ? 12 : 14;
  RECT box{item->rcItem.left, item->rcItem.top, item->rcItem.left + size, item->rcItem.top + size};
  DrawCheckFrame(item, box, m_checked);
  return TRUE;
}

void OwnerDrawAutoButton::SetChecked(bool checked) {
  if (checked == m_checked) return;
  m_checked = checked;
  RedrawNow(m_hwnd, true);
}

void OwnerDrawAutoButton::DrawCheckFrame(const DRAWITEMSTRUCT* item, RECT box, bool checked) {
  UINT state = m_kind == 1 ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
  if (item->itemState & ODS_DISABLED) state |= DFCS_INACTIVE;
  if (item->itemState & ODS_SELECTED) state |= DFCS_PUSHED;
  if (checked) state |= DFCS_CHECKED;
  DrawFrameControl(item->hDC, &box, DFC_BUTTON, state);
}

// ---- OwnerDrawGroupBox ----

OwnerDrawGroupBox::OwnerDrawGroupBox(HWND control, int id, COLORREF pen, COLORREF text)
    : OwnerDrawControl(control, id), m_pen(CreatePen(PS_SOLID, 1, pen)), m_text(text) {}

OwnerDrawGroupBox::~OwnerDrawGroupBox() {
  if (m_pen) DeleteObject(m_pen);
}

BOOL OwnerDrawGroupBox::Draw(UINT, const DRAWITEMSTRUCT* item) {
  if (!item) return FALSE;
  HDC dc = item->hDC;
  RECT frame = item->rcItem;
  const std::u16string caption = WindowText(m_hwnd);
  const int saved = SaveDC(dc);
  if (!caption.empty()) {
    SIZE extent{};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
    RECT text{frame.left + 10, frame.top, frame.left + 10 + extent.cx + 4, frame.top + extent.cy};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, m_text);
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    ExcludeClipRect(dc, text.left - 2, text.top - 1, text.right + 2, text.bottom + 1);
    frame.top += extent.cy / 2;
  }
  HGDIOBJ oldPen = SelectObject(dc, m_pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  RoundRect(dc, frame.left, frame.top, frame.right, frame.bottom, 10, 10);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  RestoreDC(dc, saved);
  return TRUE;
}

// ---- ProsumerButton ----

const ButtonScheme& ProsumerButtonScheme(int index) { return kSchemes[index >= 0 && index < 3 ? index : 0]; }

ProsumerButton::ProsumerButton(HWND control, int id) : OwnerDrawControl(control, id) { ResetColors(); }

void ProsumerButton::SetFont(HFONT font) {
  if (m_scheme != 0) OwnerDrawControl::SetFont(font);
}

void ProsumerButton::SetColorScheme(int index) {
  m_scheme = index >= 0 && index < 3 ? index : 0;
  ResetColors();
}

void ProsumerButton::ResetColors() {
  m_text = m_scheme == 1 || m_scheme == 2 ? RGB(255, 255, 255) : RGB(0, 0, 0);
  m_disabledText = 0xB1B1B1;
}

BOOL ProsumerButton::Draw(UINT, const DRAWITEMSTRUCT* item) {
  if (!item) return FALSE;
  HDC dc = item->hDC;
  const COLORREF* c = ProsumerButtonScheme(m_scheme).colours;
  const bool pressed = item->itemState & ODS_SELECTED;
  const bool disabled = item->itemState & ODS_DISABLED;
  const RECT& it = item->rcItem;

  // 1. The face, its upper half and the rest below.
  RECT face{it.left + 1, it.top + 2, it.right - 2, it.bottom - 3};
  if (disabled) FillGradientRect(dc, face, c[0], c[0], GRADIENT_FILL_RECT_V);
  else if (pressed) FillGradientRect(dc, face, c[5], c[4], GRADIENT_FILL_RECT_V);
  else FillGradientRect(dc, face, c[4], c[5], GRADIENT_FILL_RECT_V);
  const LONG middle = (face.top + face.bottom) / 2;
  RECT upper{face.left + 1, it.top + 1, face.right - 1, middle};
  if (disabled) FillGradientRect(dc, upper, c[0], c[1], GRADIENT_FILL_RECT_V);
  else if (pressed) FillGradientRect(dc, upper, c[3], c[2], GRADIENT_FILL_RECT_V);
  else FillGradientRect(dc, upper, c[0], c[1], GRADIENT_FILL_RECT_V);
  RECT lower{upper.left, middle, upper.right, it.bottom - 2};
  const COLORREF rest = disabled ? c[1] : c[2];
  FillGradientRect(dc, lower, rest, rest, GRADIENT_FILL_RECT_V);

  // 2. The highlight band, twice.
  if (!pressed && !disabled) {
    RECT band{it.left + 4, it.top + 3, it.right - 5, (it.top + it.bottom) / 5 + it.top + 3};
    FillGradientRect(dc, band, c[6], c[7], GRADIENT_FILL_RECT_V);
    RECT wider{band.left - 1, band.top + 1, band.right + 1, band.bottom - 1};
    FillGradientRect(dc, wider, c[6], c[7], GRADIENT_FILL_RECT_V);
  }

  // 3. The outline.
  HPEN outline = CreatePen(PS_SOLID, 1, c[3]);
  HGDIOBJ oldPen = SelectObject(dc, outline);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  RoundRect(dc, it.left, it.top, it.right, it.bottom, 5, 5);

  // 4. The label.
  const std::u16string text = WindowText(m_hwnd);
  RECT label = it;
  if (pressed) OffsetRect(&label, 2, 2);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, disabled ? m_disabledText : m_text);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &label, DT_SINGLELINE | DT_CENTER | DT_VCENTER);

  // 5. The focus: two nested rounded rectangles one pixel inside.
  if ((item->itemState & ODS_FOCUS) && !pressed) {
    HPEN focus = CreatePen(PS_SOLID, 1, 0xF7D7BD);
    SelectObject(dc, focus);
    RoundRect(dc, it.left + 1, it.top + 1, it.right - 1, it.bottom - 1, 5, 5);
    RoundRect(dc, it.left + 2, it.top + 2, it.right - 2, it.bottom - 2, 5, 5);
    SelectObject(dc, outline);
    DeleteObject(focus);
  }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(outline);
  return TRUE;
}
