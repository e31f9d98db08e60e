#include "eventdlg/page_dialog_controls.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "win32/user_desktop.h"
#include "win32/user_paint.h"

// ---- the bitmap radio button ----

CVorlaBitmapRadioButton::~CVorlaBitmapRadioButton() {
  RemoveCaption();
  if (bitmap_) DeleteObject(bitmap_);
  bitmap_ = nullptr;
}

int CVorlaBitmapRadioButton::SetCaption(const char16_t* text, int count) {
  if (!text || count <= 0) return 0;
  auto* copy = new (std::nothrow) char16_t[size_t(count) + 1]();
  if (!copy) return 0;
  for (int i = 0; i < count && text[i]; ++i) copy[i] = text[i];
  // A new caption replaces the old one, which would otherwise be lost.
  RemoveCaption();
  caption_ = copy;
  if (window_) SetPropW(window_, kCaptionProperty, reinterpret_cast<HANDLE>(caption_));
  return 1;
}

int CVorlaBitmapRadioButton::RemoveCaption() {
  if (!caption_) return 0;
  if (window_) RemovePropW(window_, kCaptionProperty);
  delete[] caption_;
  caption_ = nullptr;
  return 1;
}

void CVorlaBitmapRadioButton::TakeBitmap(HBITMAP bitmap) {
  if (bitmap_ && bitmap_ != bitmap) DeleteObject(bitmap_);
  bitmap_ = bitmap;
  if (window_) SetPropW(window_, kBitmapProperty, reinterpret_cast<HANDLE>(bitmap));
}

void PaintBitmapRadioButton(HWND window) {
  HDC dc = GetDC(window);
  if (!dc) return;
  RECT client{};
  GetClientRect(window, &client);
  client.left += 2 * LOWORD(GetDialogBaseUnits());
  auto bitmap = reinterpret_cast<HBITMAP>(GetPropW(window, kBitmapProperty));
  BITMAP info{};
  HDC memory = nullptr;
  HGDIOBJ previous = nullptr;
  if (bitmap && GetObjectW(bitmap, sizeof info, &info) && info.bmHeight != 0) {
    memory = CreateCompatibleDC(dc);
    if (memory) previous = SelectObject(memory, bitmap);
  }
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  const int height = std::abs(int(client.bottom - client.top));
  int scaledWidth = 0;
  if (memory) {
    scaledWidth = int(info.bmWidth) * height / int(info.bmHeight);
    StretchBlt(dc, client.left, client.top, scaledWidth, height, memory, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
  }
  if (auto* caption = reinterpret_cast<const char16_t*>(GetPropW(window, kCaptionProperty))) {
    auto font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    const LRESULT state = SendMessageW(window, BM_GETSTATE, 0, 0);
    const COLORREF oldColour = SetTextColor(dc, GetSysColor((state & 0x2) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    RECT text{client.left + scaledWidth + int(info.bmWidth) / 3, client.top, client.right, client.bottom};
    DrawTextW(dc, caption, -1, &text, 0);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColour);
    if (oldFont) SelectObject(dc, oldFont);
  }
  if (SendMessageW(window, BM_GETSTATE, 0, 0) & BST_FOCUS) DrawFocusRect(dc, &client);
  if (memory) {
    SelectObject(memory, previous);
    DeleteDC(memory);
  }
  ReleaseDC(window, dc);
}

LRESULT CALLBACK BitmapRadioButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CallVorlaSavedProcedure(window, message, wParam, lParam);
  if (message == WM_PAINT) PaintBitmapRadioButton(window);
  return result;
}

// ---- the list view ----

namespace {
// The list view's class procedure, one for every list-view wrapper.
WNDPROC g_listViewProcedure = nullptr;
}  // namespace

void CVorlaListViewCtrl::Attach(HWND window, WNDPROC procedure) {
  window_ = window;
  if (!window) return;
  g_listViewProcedure = reinterpret_cast<WNDPROC>(GetClassLongPtrW(window, GCLP_WNDPROC));
  if (procedure) SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
}

void CVorlaListViewCtrl::Detach() {
  if (window_ && IsWindow(window_) && g_listViewProcedure &&
      reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window_, GWLP_WNDPROC)) != g_listViewProcedure)
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_listViewProcedure));
  window_ = nullptr;
}

void CVorlaListViewCtrl::ApproximateViewRect(int count, int cx, int cy, int* outCx, int* outCy) {
  const LRESULT size = Send(LVM_APPROXIMATEVIEWRECT, WPARAM(count), MAKELPARAM(WORD(cx), WORD(cy)));
  if (outCx) *outCx = int(short(LOWORD(size)));
  if (outCy) *outCy = int(short(HIWORD(size)));
}

int CVorlaListViewCtrl::GetCheck(int item) {
  if (!window_) return 0;
  const UINT state = UINT(Send(LVM_GETITEMSTATE, WPARAM(item), LVIS_STATEIMAGEMASK));
  return int(state >> 12) - 1;
}

BOOL CVorlaListViewCtrl::GetItemRect(int item, RECT* rect, int code) {
  if (!window_ || !rect) return 0;
  rect->left = code;
  return BOOL(Send(LVM_GETITEMRECT, WPARAM(item), LPARAM(rect)));
}

BOOL CVorlaListViewCtrl::GetSubItemRect(int item, int subitem, int code, RECT* rect) {
  if (!window_ || !rect) return 0;
  rect->left = code;
  rect->top = subitem;
  return BOOL(Send(LVM_GETSUBITEMRECT, WPARAM(item), LPARAM(rect)));
}

int CVorlaListViewCtrl::GetItemText(int item, int subitem, char16_t* buffer, int size) {
  if (!window_) return 0;
  LVITEMW record{};
  record.mask = LVIF_TEXT;
  record.iItem = item;
  record.iSubItem = subitem;
  record.pszText = buffer;
  record.cchTextMax = size;
  return int(Send(LVM_GETITEMTEXTW, WPARAM(item), LPARAM(&record)));
}

UINT CVorlaListViewCtrl::GetNumberOfWorkAreas() {
  UINT count = 0;
  Send(LVM_GETNUMBEROFWORKAREAS, 0, LPARAM(&count));
  return count;
}

int CVorlaListViewCtrl::InsertColumn(int index, const char16_t* text, int format, int width, int subitem) {
  LVCOLUMNW record{};
  record.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
  record.fmt = format;
  record.cx = width;
  record.pszText = const_cast<char16_t*>(text);
  record.iSubItem = subitem;
  return InsertColumn(index, &record);
}

int CVorlaListViewCtrl::InsertItem(int item, const char16_t* text, int image) {
  LVITEMW record{};
  record.mask = LVIF_TEXT | LVIF_IMAGE;
  record.iItem = item;
  record.pszText = const_cast<char16_t*>(text);
  record.iImage = image;
  return InsertItem(&record);
}

int CVorlaListViewCtrl::InsertItem(int item, const char16_t* text) {
  LVITEMW record{};
  record.mask = LVIF_TEXT;
  record.iItem = item;
  record.pszText = const_cast<char16_t*>(text);
  return InsertItem(&record);
}

BOOL CVorlaListViewCtrl::SetBkImage(const char16_t* image, BOOL tile, int xPercent, int yPercent) {
  LVBKIMAGEW record{};
  record.ulFlags = LVBKIF_SOURCE_URL | (tile ? LVBKIF_STYLE_TILE : 0);
  record.pszImage = const_cast<char16_t*>(image);
  record.xOffsetPercent = xPercent;
  record.yOffsetPercent = yPercent;
  return SetBkImage(&record);
}

BOOL CVorlaListViewCtrl::SetBkImage(HBITMAP bitmap, BOOL tile, int xPercent, int yPercent) {
  LVBKIMAGEW record{};
  record.ulFlags = LVBKIF_SOURCE_HBITMAP | (tile ? LVBKIF_STYLE_TILE : 0);
  record.hbm = bitmap;
  record.xOffsetPercent = xPercent;
  record.yOffsetPercent = yPercent;
  return SetBkImage(&record);
}

void CVorlaListViewCtrl::SetIconSpacing(int cx, int cy, int* oldCx, int* oldCy) {
  const LRESULT size = Send(LVM_SETICONSPACING, 0, MAKELPARAM(WORD(cx), WORD(cy)));
  if (oldCx) *oldCx = int(short(LOWORD(size)));
  if (oldCy) *oldCy = int(short(HIWORD(size)));
}

BOOL CVorlaListViewCtrl::SetItem(int item, int subitem, UINT mask, const char16_t* text, int image, UINT state,
                                 UINT stateMask, LPARAM param, int indent) {
  LVITEMW record{};
  record.mask = mask;
  record.iItem = item;
  record.iSubItem = subitem;
  record.state = state;
  record.stateMask = stateMask;
  record.pszText = const_cast<char16_t*>(text);
  record.iImage = image;
  record.lParam = param;
  record.iIndent = indent;
  return SetItem(&record);
}

BOOL CVorlaListViewCtrl::SetItem(int item, int subitem, UINT mask, const char16_t* text, int image, UINT state,
                                 UINT stateMask, LPARAM param) {
  return SetItem(item, subitem, mask, text, image, state, stateMask, param, 0);
}

BOOL CVorlaListViewCtrl::SetItemState(int item, UINT state, UINT mask) {
  LVITEMW record{};
  record.mask = LVIF_STATE;
  record.state = state;
  record.stateMask = mask;
  return BOOL(Send(LVM_SETITEMSTATE, WPARAM(item), LPARAM(&record)));
}

BOOL CVorlaListViewCtrl::SetItemText(int item, int subitem, const char16_t* text) {
  LVITEMW record{};
  record.mask = LVIF_TEXT;
  record.iItem = item;
  record.iSubItem = subitem;
  record.pszText = const_cast<char16_t*>(text);
  return BOOL(Send(LVM_SETITEMTEXTW, WPARAM(item), LPARAM(&record)));
}
