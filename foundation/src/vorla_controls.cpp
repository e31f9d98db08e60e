#include "foundation/vorla_controls.h"

#include <cstdlib>
#include <vector>

#include "win32/gdi.h"
#include "win32/resources.h"
#include "win32/strings.h"

namespace {

// The window property that keeps the procedure a window had before Attach.
constexpr char16_t kSavedProcedure[] = u"TovVorlaSavedProcedure";

// Keeps the window's present procedure (once: a second Attach must not
// record the subclass as the original) and subclasses it when asked.
void AttachWindow(HWND window, WNDPROC procedure) {
  if (!window) return;
  if (!GetPropW(window, kSavedProcedure)) {
    auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
    SetPropW(window, kSavedProcedure, reinterpret_cast<HANDLE>(current));
  }
  if (procedure) SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
}

void DetachWindow(HWND window) {
  if (!window || !IsWindow(window)) return;
  auto saved = reinterpret_cast<WNDPROC>(GetPropW(window, kSavedProcedure));
  if (!saved) return;
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)) != saved)
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(saved));
  RemovePropW(window, kSavedProcedure);
}

// A list message for the list's own procedure, so that the subclass can ask
// without coming back to itself; a window that is not attached is asked
// the ordinary way.
LRESULT ListCall(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  if (WNDPROC saved = VorlaSavedProcedure(list)) return CallWindowProcW(saved, list, message, wParam, lParam);
  return SendMessageW(list, message, wParam, lParam);
}

void NotifySelectionChange(HWND list) {
  const auto id = WORD(GetWindowLongPtrW(list, GWL_ID));
  SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

void MoveSelection(HWND list, int index) {
  ListCall(list, LB_SETCURSEL, WPARAM(index), 0);
  NotifySelectionChange(list);
}

bool OnUnselectableItem(HWND list, LPARAM point) {
  const LRESULT hit = ListCall(list, LB_ITEMFROMPOINT, 0, point);
  return !HIWORD(hit) && !CPageExceptionsListBox::IsItemSelectable(list, int(LOWORD(hit)));
}

}  // namespace

WNDPROC VorlaSavedProcedure(HWND window) {
  return window ? reinterpret_cast<WNDPROC>(GetPropW(window, kSavedProcedure)) : nullptr;
}

LRESULT CallVorlaSavedProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC saved = VorlaSavedProcedure(window);
  return saved ? CallWindowProcW(saved, window, message, wParam, lParam) : 0;
}

// ---- buttons ----

void CVorlaButton::Attach(HWND window, WNDPROC procedure) {
  window_ = window;
  AttachWindow(window, procedure);
}

void CVorlaButton::Detach() {
  DetachWindow(window_);
  window_ = nullptr;
}

HBITMAP CVorlaButton::GetBitmap() { return reinterpret_cast<HBITMAP>(Send(BM_GETIMAGE, IMAGE_BITMAP, 0)); }

UINT CVorlaButton::GetButtonStyle() {
  if (!window_) return 0;
  const auto style = UINT(GetWindowLongPtrW(window_, GWL_STYLE));
  return style & (0x0F | 0xFFE0);
}

int CVorlaButton::GetCheck() { return int(Send(BM_GETCHECK, 0, 0)); }
HICON CVorlaButton::GetIcon() { return reinterpret_cast<HICON>(Send(BM_GETIMAGE, IMAGE_ICON, 0)); }
UINT CVorlaButton::GetState() { return UINT(Send(BM_GETSTATE, 0, 0)); }

HBITMAP CVorlaButton::SetBitmap(HBITMAP bitmap) {
  return reinterpret_cast<HBITMAP>(Send(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}

void CVorlaButton::SetButtonStyle(UINT style, BOOL redraw) { Send(BM_SETSTYLE, style, redraw); }
void CVorlaButton::SetCheck(int state) { Send(BM_SETCHECK, WPARAM(state), 0); }

HICON CVorlaButton::SetIcon(HICON icon) {
  return reinterpret_cast<HICON>(Send(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)));
}

void CVorlaButton::SetState(BOOL highlight) { Send(BM_SETSTATE, WPARAM(highlight), 0); }

CVorlaConstraintButton::~CVorlaConstraintButton() {
  if (normal_) DeleteObject(normal_);
  if (pressed_) DeleteObject(pressed_);
}

bool CVorlaConstraintButton::LoadBitmaps(HMODULE module, int normalId, int pressedId) {
  if (normal_) DeleteObject(normal_);
  if (pressed_) DeleteObject(pressed_);
  normal_ = LoadBitmapW(module, MAKEINTRESOURCEW(normalId));
  pressed_ = LoadBitmapW(module, MAKEINTRESOURCEW(pressedId));
  return normal_ && pressed_;
}

void CVorlaConstraintButton::DrawItem(const DRAWITEMSTRUCT* record) {
  if (!record || !record->hDC) return;
  HDC dc = record->hDC;
  const RECT& item = record->rcItem;
  const int width = std::abs(item.right - item.left), height = std::abs(item.bottom - item.top);
  HBITMAP image = (record->itemState & ODS_SELECTED) ? pressed_ : normal_;
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ oldImage = source && image ? SelectObject(source, image) : nullptr;
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  if (face) {
    HGDIOBJ oldBrush = SelectObject(dc, face);
    PatBlt(dc, item.left, item.top, width, height, PATCOPY);
    SelectObject(dc, oldBrush);
  }
  BITMAP info{};
  if (source && image && GetObjectW(image, sizeof info, &info))
    TransparentBlt(dc, item.left, item.top, width, height, source, 0, 0, info.bmWidth, info.bmHeight,
                   kConstraintButtonTransparent);
  if (oldImage) SelectObject(source, oldImage);
  if (source) DeleteDC(source);
  if (face) DeleteObject(face);
}

LRESULT CALLBACK CVorlaConstraintButton::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETCURSOR) {
    auto owner = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
    HCURSOR cursor = LoadCursorW(owner, MAKEINTRESOURCEW(IDC_CONSTRAINT_CURSOR));
    if (!cursor) cursor = LoadCursorW(nullptr, IDC_ARROW);
    SetCursor(cursor);
    return TRUE;
  }
  return CallVorlaSavedProcedure(window, message, wParam, lParam);
}

// ---- list boxes ----

void CVorlaListBox::Attach(HWND window, WNDPROC procedure) {
  window_ = window;
  AttachWindow(window, procedure);
}

void CVorlaListBox::Detach() {
  DetachWindow(window_);
  window_ = nullptr;
}

LONG CVorlaListBox::GetStyle() { return window_ ? LONG(GetWindowLongPtrW(window_, GWL_STYLE)) : 0; }

LONG CVorlaListBox::SetStyle(LONG style) {
  return window_ ? LONG(SetWindowLongPtrW(window_, GWL_STYLE, LONG_PTR(style))) : 0;
}

UINT CVorlaListBox::ItemFromPoint(int x, int y, BOOL* outside) {
  const LRESULT answer = Send(LB_ITEMFROMPOINT, 0, MAKELPARAM(x, y));
  if (outside) *outside = HIWORD(answer) != 0;
  return LOWORD(answer);
}

CPageExceptionsListBox::~CPageExceptionsListBox() {
  if (icon_) DestroyIcon(icon_);
}

void CPageExceptionsListBox::SetConstraintIcon(HICON icon) {
  if (icon_ && icon_ != icon) DestroyIcon(icon_);
  icon_ = icon;
}

bool CPageExceptionsListBox::SetItemEnabled(int index, bool enable) {
  const int count = GetCount();
  if (count <= 0 || index < 0 || index >= count) return false;
  LRESULT data = GetItemData(index);
  if (data == LB_ERR) data = 0;
  data = enable ? (data | kItemSelectable) : (data & ~kItemSelectable);
  return SetItemData(index, data) != LB_ERR;
}

bool CPageExceptionsListBox::MarkItem(int index) {
  const int count = GetCount();
  if (count <= 0 || index < 0 || index >= count) return false;
  LRESULT data = GetItemData(index);
  data = data == LB_ERR ? kItemMarked : (data | kItemMarked);
  return SetItemData(index, data) != LB_ERR;
}

bool CPageExceptionsListBox::IsItemSelectable(HWND list, int index) {
  const LRESULT data = ListCall(list, LB_GETITEMDATA, WPARAM(index), 0);
  return data == LB_ERR || (data & kItemSelectable) != 0;
}

bool CPageExceptionsListBox::ItemStartsWith(HWND list, int index, char16_t character) {
  const LRESULT length = ListCall(list, LB_GETTEXTLEN, WPARAM(index), 0);
  if (length <= 0) return false;
  std::vector<char16_t> text(size_t(length) + 1, 0);
  if (ListCall(list, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text.data())) <= 0) return false;
  return towupper(text[0]) == towupper(character);
}

int CPageExceptionsListBox::FindNextByChar(HWND list, char16_t character) {
  const int current = int(ListCall(list, LB_GETCURSEL, 0, 0));
  const int count = int(ListCall(list, LB_GETCOUNT, 0, 0));
  if (current == LB_ERR || count == LB_ERR || count <= 1) return -1;
  bool passedUnselectable = false;
  // From the item after the current one round to the one before it.
  for (int step = 1; step < count; ++step) {
    const int index = (current + step) % count;
    if (!ItemStartsWith(list, index, character)) continue;
    if (!IsItemSelectable(list, index)) {
      passedUnselectable = true;
      continue;
    }
    // A first match is the list box's own search result as well.
    if (!passedUnselectable) return -1;
    MoveSelection(list, index);
    return 0;
  }
  return passedUnselectable ? 0 : -1;
}

void CPageExceptionsListBox::DrawItem(const DRAWITEMSTRUCT* record) {
  if (!record || !record->hDC) return;
  HDC dc = record->hDC;
  const RECT item = record->rcItem;
  if (record->itemID == UINT(-1)) {
    if (record->itemState & ODS_FOCUS) DrawFocusRect(dc, &item);
    return;
  }
  HWND list = record->hwndItem;
  const LRESULT data = SendMessageW(list, LB_GETITEMDATA, record->itemID, 0);
  const bool selectable = data == LB_ERR || (data & kItemSelectable) != 0;
  const bool marked = data != LB_ERR && (data & kItemMarked) != 0;
  const bool selected = (record->itemState & ODS_SELECTED) != 0;
  const COLORREF text = GetSysColor(selected     ? COLOR_HIGHLIGHTTEXT
                                    : selectable ? COLOR_WINDOWTEXT
                                                 : COLOR_GRAYTEXT);
  const COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  const COLORREF oldText = SetTextColor(dc, text);
  const COLORREF oldBack = SetBkColor(dc, back);
  HBRUSH brush = CreateSolidBrush(back);
  if (brush) FillRect(dc, &item, brush);

  const int unit = LOWORD(GetDialogBaseUnits()) / 4;
  const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, record->itemID, 0);
  if (length > 0) {
    std::vector<char16_t> label(size_t(length) + 1, 0);
    const LRESULT got = SendMessageW(list, LB_GETTEXT, record->itemID, reinterpret_cast<LPARAM>(label.data()));
    if (got > 0) {
      const int x = icon_ ? 2 * unit + 16 : item.left + 2 * unit + 5;
      ExtTextOutW(dc, x, item.top, ETO_CLIPPED | ETO_OPAQUE, &item, label.data(), UINT(got), nullptr);
    }
  }
  const int side = item.bottom - item.top;
  if (!selectable && icon_) {
    DrawIconEx(dc, item.left, item.top, icon_, side, side, 0, nullptr, DI_NORMAL);
  } else if (selectable && marked) {
    const RECT mark{item.left, item.top, item.left + 2 * unit + 11, item.bottom};
    ExtTextOutW(dc, item.left, item.top, ETO_CLIPPED | ETO_OPAQUE, &mark, u" \u00BB", 2, nullptr);
  }
  if (record->itemState & ODS_FOCUS) DrawFocusRect(dc, &item);
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBack);
  if (brush) DeleteObject(brush);
}

LRESULT CALLBACK CPageExceptionsListBox::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN: {
      const bool forward = wParam == VK_DOWN || wParam == VK_RIGHT;
      const bool backward = wParam == VK_UP || wParam == VK_LEFT;
      if (!forward && !backward) break;
      const int current = int(ListCall(window, LB_GETCURSEL, 0, 0));
      const int count = int(ListCall(window, LB_GETCOUNT, 0, 0));
      if (current == LB_ERR || count == LB_ERR || count < 2) break;
      if ((forward && current == count - 1) || (backward && current == 0)) break;
      const int step = forward ? 1 : -1;
      int next = current + step;
      // The list box moves to a selectable neighbour by itself.
      if (IsItemSelectable(window, next)) break;
      while (next >= 0 && next < count && !IsItemSelectable(window, next)) next += step;
      if (next < 0 || next >= count || next == current) return 0;
      MoveSelection(window, next);
      return 0;
    }
    case WM_CHAR:
      if (FindNextByChar(window, char16_t(wParam)) == 0) return 0;
      break;
    case WM_MOUSEMOVE:
      if (wParam == MK_LBUTTON && OnUnselectableItem(window, lParam)) return 0;
      break;
    case WM_LBUTTONDOWN:
      if (OnUnselectableItem(window, lParam)) return 0;
      break;
    default:
      break;
  }
  return CallVorlaSavedProcedure(window, message, wParam, lParam);
}
