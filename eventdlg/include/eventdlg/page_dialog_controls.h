// The two control wrappers of the page dialogs: a radio button that shows a
// picture and a caption instead of the radio glyph, and a list view in
// report view. Like the other wrappers, each holds only its window; every
// operation sends one message, and does nothing without a window.
#pragma once
#include "foundation/vorla_controls.h"
#include "win32/base.h"
#include "win32/commctrl.h"
#include "win32/gdi.h"
#include "win32/user.h"

// The window properties the paint routine reads.
inline constexpr char16_t kBitmapProperty[] = u"PROP_BITMAP";
inline constexpr char16_t kCaptionProperty[] = u"PROP_CAPTION";

class CVorlaBitmapRadioButton : public CVorlaButton {
 public:
  CVorlaBitmapRadioButton() = default;
  // Frees the bitmap and the caption.
  ~CVorlaBitmapRadioButton() override;

  // Keeps a copy of at most `count` characters as the caption and publishes
  // it as PROP_CAPTION; a caption set before is removed and freed. 0 for a
  // null text or a count of 0 or less.
  int SetCaption(const char16_t* text, int count);
  // 0 without a caption; else the property goes and the caption is freed.
  int RemoveCaption();
  const char16_t* caption() const { return caption_; }
  // Takes the bitmap shown on the button (owned from here on).
  void TakeBitmap(HBITMAP bitmap);
  HBITMAP ownedBitmap() const { return bitmap_; }

 private:
  HBITMAP bitmap_ = nullptr;     // owned
  char16_t* caption_ = nullptr;  // owned
};

// The subclass procedure of the bitmap radio buttons: the saved procedure
// paints first, then the picture and the caption go over it.
LRESULT CALLBACK BitmapRadioButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PaintBitmapRadioButton(HWND window);

class IVorlaListViewCtrl {
 public:
  virtual ~IVorlaListViewCtrl() = default;
};

class CVorlaListViewCtrl : public IVorlaListViewCtrl {
 public:
  CVorlaListViewCtrl() = default;
  CVorlaListViewCtrl(const CVorlaListViewCtrl&) = delete;
  CVorlaListViewCtrl& operator=(const CVorlaListViewCtrl&) = delete;
  // Forgets the window; the window itself stays.
  ~CVorlaListViewCtrl() override { window_ = nullptr; }

  virtual HWND GetHwnd() { return window_; }
  // Keeps the window and remembers the list view's class procedure; with a
  // procedure, subclasses the window with it.
  virtual void Attach(HWND window, WNDPROC procedure);
  // The remembered procedure back when the window's differs; the window is
  // forgotten.
  virtual void Detach();
  virtual void ApproximateViewRect(int count, int cx, int cy, int* outCx, int* outCy);
  virtual COLORREF GetBkColor() { return COLORREF(Send(LVM_GETBKCOLOR, 0, 0)); }
  virtual BOOL GetBkImage(LVBKIMAGEW* image) { return BOOL(Send(LVM_GETBKIMAGEW, 0, LPARAM(image))); }
  virtual int GetCheck(int item);
  virtual BOOL GetColumn(int column, LVCOLUMNW* record) {
    return BOOL(Send(LVM_GETCOLUMNW, WPARAM(column), LPARAM(record)));
  }
  virtual BOOL GetClientRect(RECT* rect) { return window_ ? ::GetClientRect(window_, rect) : 0; }
  virtual HWND SetFocus() { return window_ ? ::SetFocus(window_) : nullptr; }
  virtual BOOL Arrange(UINT code) { return BOOL(Send(LVM_ARRANGE, code, 0)); }
  virtual HIMAGELIST CreateDragImage(int item, POINT* origin) {
    return reinterpret_cast<HIMAGELIST>(Send(LVM_CREATEDRAGIMAGE, WPARAM(item), LPARAM(origin)));
  }
  virtual BOOL DeleteItem(int item) { return BOOL(Send(LVM_DELETEITEM, WPARAM(item), 0)); }
  virtual BOOL DeleteAllItems() { return BOOL(Send(LVM_DELETEALLITEMS, 0, 0)); }
  virtual BOOL DeleteColumn(int column) { return BOOL(Send(LVM_DELETECOLUMN, WPARAM(column), 0)); }
  virtual HWND EditLabel(int item) { return reinterpret_cast<HWND>(Send(LVM_EDITLABELW, WPARAM(item), 0)); }
  virtual BOOL EnsureVisible(int item, BOOL partial) {
    return BOOL(Send(LVM_ENSUREVISIBLE, WPARAM(item), LPARAM(partial)));
  }
  virtual int FindItem(int start, const LVFINDINFOW* find) {
    return window_ ? int(Send(LVM_FINDITEMW, WPARAM(start), LPARAM(find))) : -1;
  }
  virtual UINT GetCallbackMask() { return UINT(Send(LVM_GETCALLBACKMASK, 0, 0)); }
  virtual BOOL GetColumnOrderArray(int count, int* order) {
    return BOOL(Send(LVM_GETCOLUMNORDERARRAY, WPARAM(count), LPARAM(order)));
  }
  virtual int GetColumnWidth(int column) { return int(Send(LVM_GETCOLUMNWIDTH, WPARAM(column), 0)); }
  virtual int GetCountPerPage() { return int(Send(LVM_GETCOUNTPERPAGE, 0, 0)); }
  virtual HWND GetEditControl() { return reinterpret_cast<HWND>(Send(LVM_GETEDITCONTROL, 0, 0)); }
  virtual DWORD GetExtendedStyle() { return DWORD(Send(LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0)); }
  virtual HWND GetHeader() { return reinterpret_cast<HWND>(Send(LVM_GETHEADER, 0, 0)); }
  virtual HCURSOR GetHotCursor() { return reinterpret_cast<HCURSOR>(Send(LVM_GETHOTCURSOR, 0, 0)); }
  virtual int GetHotItem() { return int(Send(LVM_GETHOTITEM, 0, 0)); }
  virtual DWORD GetHoverTime() { return DWORD(Send(LVM_GETHOVERTIME, 0, 0)); }
  virtual HIMAGELIST GetImageList(int kind) {
    return reinterpret_cast<HIMAGELIST>(Send(LVM_GETIMAGELIST, WPARAM(kind), 0));
  }
  virtual BOOL GetItem(LVITEMW* item) { return BOOL(Send(LVM_GETITEMW, 0, LPARAM(item))); }
  virtual int GetItemCount() { return int(Send(LVM_GETITEMCOUNT, 0, 0)); }
  virtual BOOL GetItemPosition(int item, POINT* point) {
    return BOOL(Send(LVM_GETITEMPOSITION, WPARAM(item), LPARAM(point)));
  }
  virtual BOOL GetItemRect(int item, RECT* rect, int code);
  virtual UINT GetItemState(int item, UINT mask) { return UINT(Send(LVM_GETITEMSTATE, WPARAM(item), mask)); }
  virtual int GetItemText(int item, int subitem, char16_t* buffer, int size);
  virtual int GetNextItem(int start, UINT flags) {
    return int(Send(LVM_GETNEXTITEM, WPARAM(start), LPARAM(WORD(flags))));
  }
  virtual UINT GetNumberOfWorkAreas();
  virtual BOOL GetOrigin(POINT* point) { return BOOL(Send(LVM_GETORIGIN, 0, LPARAM(point))); }
  virtual UINT GetSelectedCount() { return UINT(Send(LVM_GETSELECTEDCOUNT, 0, 0)); }
  virtual int GetSelectionMark() { return int(Send(LVM_GETSELECTIONMARK, 0, 0)); }
  virtual int GetStringWidth(const char16_t* text) { return int(Send(LVM_GETSTRINGWIDTHW, 0, LPARAM(text))); }
  virtual BOOL GetSubItemRect(int item, int subitem, int code, RECT* rect);
  virtual COLORREF GetTextBkColor() { return COLORREF(Send(LVM_GETTEXTBKCOLOR, 0, 0)); }
  virtual COLORREF GetTextColor() { return COLORREF(Send(LVM_GETTEXTCOLOR, 0, 0)); }
  virtual HWND GetToolTips() { return reinterpret_cast<HWND>(Send(LVM_GETTOOLTIPS, 0, 0)); }
  virtual BOOL GetUnicodeFormat() { return BOOL(Send(LVM_GETUNICODEFORMAT, 0, 0)); }
  virtual int GetTopIndex() { return int(Send(LVM_GETTOPINDEX, 0, 0)); }
  virtual BOOL GetViewRect(RECT* rect) { return BOOL(Send(LVM_GETVIEWRECT, 0, LPARAM(rect))); }
  virtual void GetWorkAreas(int count, RECT* rects) { Send(LVM_GETWORKAREAS, WPARAM(count), LPARAM(rects)); }
  virtual int HitTest(LVHITTESTINFO* info) {
    return window_ ? int(Send(LVM_HITTEST, 0, LPARAM(info))) : -1;
  }
  virtual int InsertColumn(int index, const char16_t* text, int format, int width, int subitem);
  virtual int InsertColumn(int index, const LVCOLUMNW* record) {
    return window_ ? int(Send(LVM_INSERTCOLUMNW, WPARAM(index), LPARAM(record))) : -1;
  }
  virtual int InsertItem(int item, const char16_t* text, int image);
  virtual int InsertItem(int item, const char16_t* text);
  virtual int InsertItem(const LVITEMW* record) {
    return window_ ? int(Send(LVM_INSERTITEMW, 0, LPARAM(record))) : -1;
  }
  virtual BOOL RedrawItems(int first, int last) {
    return BOOL(Send(LVM_REDRAWITEMS, WPARAM(first), LPARAM(last)));
  }
  virtual BOOL Scroll(int dx, int dy) { return BOOL(Send(LVM_SCROLL, WPARAM(dx), LPARAM(dy))); }
  virtual BOOL SetBkColor(COLORREF colour) { return BOOL(Send(LVM_SETBKCOLOR, 0, LPARAM(colour))); }
  virtual BOOL SetBkImage(const char16_t* image, BOOL tile, int xPercent, int yPercent);
  virtual BOOL SetBkImage(HBITMAP bitmap, BOOL tile, int xPercent, int yPercent);
  virtual BOOL SetBkImage(const LVBKIMAGEW* image) { return BOOL(Send(LVM_SETBKIMAGEW, 0, LPARAM(image))); }
  virtual void SetCallbackMask(UINT mask) { Send(LVM_SETCALLBACKMASK, mask, 0); }
  virtual BOOL SetColumn(int column, const LVCOLUMNW* record) {
    return BOOL(Send(LVM_SETCOLUMNW, WPARAM(column), LPARAM(record)));
  }
  virtual BOOL SetColumnOrderArray(int count, const int* order) {
    return BOOL(Send(LVM_SETCOLUMNORDERARRAY, WPARAM(count), LPARAM(order)));
  }
  virtual BOOL SetColumnWidth(int column, int width) {
    return BOOL(Send(LVM_SETCOLUMNWIDTH, WPARAM(column), MAKELPARAM(WORD(width), 0)));
  }
  virtual DWORD SetExtendedStyle(DWORD style) { return DWORD(Send(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, style)); }
  virtual HCURSOR SetHotCursor(HCURSOR cursor) {
    return reinterpret_cast<HCURSOR>(Send(LVM_SETHOTCURSOR, 0, LPARAM(cursor)));
  }
  virtual int SetHotItem(int item) { return int(Send(LVM_SETHOTITEM, WPARAM(item), 0)); }
  virtual DWORD SetHoverTime(DWORD time) { return DWORD(Send(LVM_SETHOVERTIME, 0, LPARAM(time))); }
  // Two slots with the same code.
  virtual void SetIconSpacing(int cx, int cy, int* oldCx, int* oldCy);
  virtual void SetIconSpacing2(int cx, int cy, int* oldCx, int* oldCy) { SetIconSpacing(cx, cy, oldCx, oldCy); }
  virtual HIMAGELIST SetImageList(HIMAGELIST list, int kind) {
    return reinterpret_cast<HIMAGELIST>(Send(LVM_SETIMAGELIST, WPARAM(kind), LPARAM(list)));
  }
  virtual BOOL SetItem(int item, int subitem, UINT mask, const char16_t* text, int image, UINT state, UINT stateMask,
                       LPARAM param, int indent);
  virtual BOOL SetItem(int item, int subitem, UINT mask, const char16_t* text, int image, UINT state, UINT stateMask,
                       LPARAM param);
  virtual BOOL SetItem(const LVITEMW* record) { return BOOL(Send(LVM_SETITEMW, 0, LPARAM(record))); }
  virtual BOOL SetItemCount(int count) { return BOOL(Send(LVM_SETITEMCOUNT, WPARAM(count), 0)); }
  virtual void SetItemPosition32(int item, const POINT* point) {
    Send(LVM_SETITEMPOSITION32, WPARAM(item), LPARAM(point));
  }
  virtual BOOL SetItemPosition(int item, int x, int y) {
    return BOOL(Send(LVM_SETITEMPOSITION, WPARAM(item), MAKELPARAM(WORD(x), WORD(y))));
  }
  virtual BOOL SetItemState(int item, UINT state, UINT mask);
  virtual BOOL SetItemState(int item, const LVITEMW* record) {
    return BOOL(Send(LVM_SETITEMSTATE, WPARAM(item), LPARAM(record)));
  }
  virtual BOOL SetItemText(int item, int subitem, const char16_t* text);
  virtual int SetSelectionMark(int item) {
    return window_ ? int(Send(LVM_SETSELECTIONMARK, 0, LPARAM(item))) : -1;
  }
  virtual BOOL SetTextBkColor(COLORREF colour) { return BOOL(Send(LVM_SETTEXTBKCOLOR, 0, LPARAM(colour))); }
  virtual BOOL SetTextColor(COLORREF colour) { return BOOL(Send(LVM_SETTEXTCOLOR, 0, LPARAM(colour))); }
  virtual HWND SetToolTips(HWND tips) { return reinterpret_cast<HWND>(Send(LVM_SETTOOLTIPS, WPARAM(tips), 0)); }
  virtual BOOL SetUnicodeFormat(BOOL unicode) { return BOOL(Send(LVM_SETUNICODEFORMAT, WPARAM(unicode), 0)); }
  virtual void SetWorkAreas(int count, const RECT* rects) { Send(LVM_SETWORKAREAS, WPARAM(count), LPARAM(rects)); }
  virtual BOOL SortItems(PFNLVCOMPARE compare, LPARAM data) {
    return BOOL(Send(LVM_SORTITEMS, WPARAM(data), reinterpret_cast<LPARAM>(compare)));
  }
  virtual int SubItemHitTest(LVHITTESTINFO* info) {
    return window_ ? int(Send(LVM_SUBITEMHITTEST, 0, LPARAM(info))) : -1;
  }
  virtual BOOL Update(int item) { return BOOL(Send(LVM_UPDATE, WPARAM(item), 0)); }
  virtual void DrawItem(const DRAWITEMSTRUCT*) {}
  virtual void Reserved1(WPARAM, LPARAM) {}
  virtual void Reserved2(WPARAM, LPARAM) {}

 protected:
  LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) {
    return window_ ? SendMessageW(window_, message, wParam, lParam) : 0;
  }
  HWND window_ = nullptr;
};
