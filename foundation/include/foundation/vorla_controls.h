// Thin wrappers over a button and a list box: each keeps the window, forwards
// its operations as window messages and can subclass the window with a
// procedure of its owner's choice. Two owner-drawn controls build on them:
// the constraint button (two bitmaps and its own cursor) and the page
// exceptions list, whose unselectable items the keyboard and the mouse skip.
// The page-exceptions dialogs link the same code.
#pragma once

#include "win32/base.h"
#include "win32/gdi.h"
#include "win32/user.h"

// The cursor of the constraint buttons, a resource of the module that owns
// the button window.
inline constexpr int IDC_CONSTRAINT_CURSOR = 390;
// The colour the constraint button's bitmaps leave transparent.
inline constexpr COLORREF kConstraintButtonTransparent = RGB(128, 128, 128);

// The procedure a wrapper's window had before Attach subclassed it, kept
// with the window itself so that every window gets its own back.
WNDPROC VorlaSavedProcedure(HWND window);
// Hands a message to that procedure; 0 when none is kept.
LRESULT CallVorlaSavedProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

class IVorlaButton {
 public:
  virtual HWND GetHwnd() = 0;
  virtual void Attach(HWND window, WNDPROC procedure) = 0;
  virtual void Detach() = 0;
  virtual HBITMAP GetBitmap() = 0;
  virtual UINT GetButtonStyle() = 0;
  virtual int GetCheck() = 0;
  virtual HICON GetIcon() = 0;
  virtual UINT GetState() = 0;
  virtual HBITMAP SetBitmap(HBITMAP bitmap) = 0;
  virtual void SetButtonStyle(UINT style, BOOL redraw) = 0;
  virtual void SetCheck(int state) = 0;
  virtual HICON SetIcon(HICON icon) = 0;
  virtual void SetState(BOOL highlight) = 0;
  virtual void DrawItem(const DRAWITEMSTRUCT* record) = 0;
  virtual void Reserved1(WPARAM, LPARAM) = 0;
  virtual void Reserved2(WPARAM, LPARAM) = 0;
  virtual ~IVorlaButton() = default;
};

class CVorlaButton : public IVorlaButton {
 public:
  CVorlaButton() = default;
  CVorlaButton(const CVorlaButton&) = delete;
  CVorlaButton& operator=(const CVorlaButton&) = delete;
  // Forgets the window; the window itself stays.
  ~CVorlaButton() override { window_ = nullptr; }

  HWND GetHwnd() override { return window_; }
  // Keeps the window; with a procedure, subclasses the window with it.
  void Attach(HWND window, WNDPROC procedure) override;
  // Gives a subclassed window its earlier procedure back and forgets it.
  void Detach() override;
  HBITMAP GetBitmap() override;
  // The button type (low four bits) and the button flag bits of the style.
  UINT GetButtonStyle() override;
  int GetCheck() override;
  HICON GetIcon() override;
  UINT GetState() override;
  HBITMAP SetBitmap(HBITMAP bitmap) override;
  void SetButtonStyle(UINT style, BOOL redraw) override;
  void SetCheck(int state) override;
  HICON SetIcon(HICON icon) override;
  void SetState(BOOL highlight) override;
  void DrawItem(const DRAWITEMSTRUCT*) override {}
  void Reserved1(WPARAM, LPARAM) override {}
  void Reserved2(WPARAM, LPARAM) override {}

 protected:
  LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) {
    return window_ ? SendMessageW(window_, message, wParam, lParam) : 0;
  }
  HWND window_ = nullptr;
};

// An owner-drawn button showing one bitmap normally and another while
// pressed, with the constraint cursor over it.
class CVorlaConstraintButton : public CVorlaButton {
 public:
  CVorlaConstraintButton() = default;
  ~CVorlaConstraintButton() override;

  // Both bitmaps of `module`; true when both loaded.
  bool LoadBitmaps(HMODULE module, int normalId, int pressedId);
  // Button face, then the bitmap of the state stretched over the item with
  // grey (128, 128, 128) left transparent.
  void DrawItem(const DRAWITEMSTRUCT* record) override;
  // The subclass procedure: the constraint cursor over the button, every
  // other message to the button's own procedure.
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HBITMAP normalBitmap() const { return normal_; }
  HBITMAP pressedBitmap() const { return pressed_; }

 private:
  HBITMAP normal_ = nullptr;   // owned
  HBITMAP pressed_ = nullptr;  // owned
};

class IVorlaListBox {
 public:
  virtual HWND GetHwnd() = 0;
  virtual void Attach(HWND window, WNDPROC procedure) = 0;
  virtual void Detach() = 0;
  virtual LONG GetStyle() = 0;
  virtual LONG SetStyle(LONG style) = 0;
  virtual int GetCount() = 0;
  virtual int GetHorizontalExtent() = 0;
  virtual void SetHorizontalExtent(int width) = 0;
  virtual int GetTopIndex() = 0;
  virtual int SetTopIndex(int index) = 0;
  virtual LRESULT GetItemData(int index) = 0;
  virtual void* GetItemDataPtr(int index) = 0;
  virtual int SetItemData(int index, LPARAM value) = 0;
  virtual int SetItemDataPtr(int index, void* value) = 0;
  virtual int GetItemRect(int index, RECT* rectangle) = 0;
  virtual int SetItemHeight(int index, UINT height) = 0;
  virtual int GetItemHeight(int index) = 0;
  virtual int GetSel(int index) = 0;
  virtual int GetText(int index, char16_t* buffer) = 0;
  virtual int GetTextLen(int index) = 0;
  virtual void SetColumnWidth(int width) = 0;
  virtual BOOL SetTabStops(int count, const INT* stops) = 0;
  virtual BOOL SetTabStop(const int& stop) = 0;
  virtual LCID GetLocale() = 0;
  virtual LCID SetLocale(LCID locale) = 0;
  virtual UINT ItemFromPoint(int x, int y, BOOL* outside) = 0;
  virtual int GetCurSel() = 0;
  virtual int SetCurSel(int index) = 0;
  virtual int SetSel(int index, BOOL select) = 0;
  virtual int GetCaretIndex() = 0;
  virtual int SetCaretIndex(int index, BOOL scroll) = 0;
  virtual int GetSelCount() = 0;
  virtual int GetSelItems(int maximum, INT* items) = 0;
  virtual int SelItemRange(BOOL select, int first, int last) = 0;
  virtual void SetAnchorIndex(int index) = 0;
  virtual int GetAnchorIndex() = 0;
  virtual int AddString(const char16_t* text) = 0;
  virtual int DeleteString(UINT index) = 0;
  virtual int InsertString(int index, const char16_t* text) = 0;
  virtual void ResetContent() = 0;
  virtual int FindString(int start, const char16_t* text) = 0;
  virtual int FindStringExact(int start, const char16_t* text) = 0;
  virtual int SelectString(int start, const char16_t* text) = 0;
  virtual void DrawItem(const DRAWITEMSTRUCT* record) = 0;
  virtual void MeasureItem(MEASUREITEMSTRUCT* record) = 0;
  virtual int CompareItem(const COMPAREITEMSTRUCT* record) = 0;
  virtual void DeleteItem(const DELETEITEMSTRUCT* record) = 0;
  virtual int VKeyToItem(UINT key, UINT index) = 0;
  virtual int CharToItem(UINT key, UINT index) = 0;
  virtual void Reserved1(WPARAM, LPARAM) = 0;
  virtual void Reserved2(WPARAM, LPARAM) = 0;
  virtual ~IVorlaListBox() = default;
};

class CVorlaListBox : public IVorlaListBox {
 public:
  CVorlaListBox() = default;
  CVorlaListBox(const CVorlaListBox&) = delete;
  CVorlaListBox& operator=(const CVorlaListBox&) = delete;
  ~CVorlaListBox() override { window_ = nullptr; }

  HWND GetHwnd() override { return window_; }
  void Attach(HWND window, WNDPROC procedure) override;
  void Detach() override;
  LONG GetStyle() override;
  LONG SetStyle(LONG style) override;
  int GetCount() override { return int(Send(LB_GETCOUNT, 0, 0)); }
  int GetHorizontalExtent() override { return int(Send(LB_GETHORIZONTALEXTENT, 0, 0)); }
  void SetHorizontalExtent(int width) override { Send(LB_SETHORIZONTALEXTENT, WPARAM(width), 0); }
  int GetTopIndex() override { return int(Send(LB_GETTOPINDEX, 0, 0)); }
  int SetTopIndex(int index) override { return int(Send(LB_SETTOPINDEX, WPARAM(index), 0)); }
  LRESULT GetItemData(int index) override { return Send(LB_GETITEMDATA, WPARAM(index), 0); }
  void* GetItemDataPtr(int index) override {
    return window_ ? reinterpret_cast<void*>(Send(LB_GETITEMDATA, WPARAM(index), 0)) : nullptr;
  }
  int SetItemData(int index, LPARAM value) override { return int(Send(LB_SETITEMDATA, WPARAM(index), value)); }
  int SetItemDataPtr(int index, void* value) override { return SetItemData(index, reinterpret_cast<LPARAM>(value)); }
  int GetItemRect(int index, RECT* rectangle) override {
    return int(Send(LB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(rectangle)));
  }
  int SetItemHeight(int index, UINT height) override { return int(Send(LB_SETITEMHEIGHT, WPARAM(index), height)); }
  int GetItemHeight(int index) override { return int(Send(LB_GETITEMHEIGHT, WPARAM(index), 0)); }
  int GetSel(int index) override { return int(Send(LB_GETSEL, WPARAM(index), 0)); }
  int GetText(int index, char16_t* buffer) override {
    return int(Send(LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(buffer)));
  }
  int GetTextLen(int index) override { return int(Send(LB_GETTEXTLEN, WPARAM(index), 0)); }
  void SetColumnWidth(int width) override { Send(LB_SETCOLUMNWIDTH, WPARAM(width), 0); }
  BOOL SetTabStops(int count, const INT* stops) override {
    return window_ ? BOOL(Send(LB_SETTABSTOPS, WPARAM(count), reinterpret_cast<LPARAM>(stops))) : 0;
  }
  BOOL SetTabStop(const int& stop) override {
    return window_ ? BOOL(Send(LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop))) : 0;
  }
  LCID GetLocale() override { return LCID(Send(LB_GETLOCALE, 0, 0)); }
  LCID SetLocale(LCID locale) override { return LCID(Send(LB_SETLOCALE, locale, 0)); }
  // The item under the point; *outside when the point is off the items.
  UINT ItemFromPoint(int x, int y, BOOL* outside) override;
  int GetCurSel() override { return int(Send(LB_GETCURSEL, 0, 0)); }
  int SetCurSel(int index) override { return int(Send(LB_SETCURSEL, WPARAM(index), 0)); }
  int SetSel(int index, BOOL select) override { return int(Send(LB_SETSEL, WPARAM(select), LPARAM(index))); }
  int GetCaretIndex() override { return int(Send(LB_GETCARETINDEX, 0, 0)); }
  int SetCaretIndex(int index, BOOL scroll) override {
    return int(Send(LB_SETCARETINDEX, WPARAM(index), MAKELPARAM(scroll, 0)));
  }
  int GetSelCount() override { return int(Send(LB_GETSELCOUNT, 0, 0)); }
  int GetSelItems(int maximum, INT* items) override {
    return int(Send(LB_GETSELITEMS, WPARAM(maximum), reinterpret_cast<LPARAM>(items)));
  }
  int SelItemRange(BOOL select, int first, int last) override {
    return int(Send(LB_SELITEMRANGE, WPARAM(select), MAKELPARAM(first, last)));
  }
  void SetAnchorIndex(int index) override { Send(LB_SETANCHORINDEX, WPARAM(index), 0); }
  int GetAnchorIndex() override { return int(Send(LB_GETANCHORINDEX, 0, 0)); }
  int AddString(const char16_t* text) override { return int(Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
  int DeleteString(UINT index) override { return int(Send(LB_DELETESTRING, index, 0)); }
  int InsertString(int index, const char16_t* text) override {
    return int(Send(LB_INSERTSTRING, WPARAM(index), reinterpret_cast<LPARAM>(text)));
  }
  void ResetContent() override { Send(LB_RESETCONTENT, 0, 0); }
  int FindString(int start, const char16_t* text) override {
    return int(Send(LB_FINDSTRING, WPARAM(start), reinterpret_cast<LPARAM>(text)));
  }
  int FindStringExact(int start, const char16_t* text) override {
    return int(Send(LB_FINDSTRINGEXACT, WPARAM(start), reinterpret_cast<LPARAM>(text)));
  }
  int SelectString(int start, const char16_t* text) override {
    return int(Send(LB_SELECTSTRING, WPARAM(start), reinterpret_cast<LPARAM>(text)));
  }
  void DrawItem(const DRAWITEMSTRUCT*) override {}
  void MeasureItem(MEASUREITEMSTRUCT*) override {}
  int CompareItem(const COMPAREITEMSTRUCT*) override { return 0; }
  void DeleteItem(const DELETEITEMSTRUCT*) override {}
  // The list box's own handling.
  int VKeyToItem(UINT, UINT) override { return -1; }
  int CharToItem(UINT, UINT) override { return -1; }
  void Reserved1(WPARAM, LPARAM) override {}
  void Reserved2(WPARAM, LPARAM) override {}

 protected:
  // The message's answer; -1 without a window.
  LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) {
    return window_ ? SendMessageW(window_, message, wParam, lParam) : -1;
  }
  HWND window_ = nullptr;
};

// Item data of the page-exceptions list: bit 0 selectable, bit 1 marked.
inline constexpr LRESULT kItemSelectable = 0x1;
inline constexpr LRESULT kItemMarked = 0x2;

class CPageExceptionsListBox : public CVorlaListBox {
 public:
  CPageExceptionsListBox() = default;
  ~CPageExceptionsListBox() override;

  // The icon of unselectable items (owned from here on).
  void SetConstraintIcon(HICON icon);
  HICON constraintIcon() const { return icon_; }

  bool SetItemEnabled(int index, bool enable);
  bool MarkItem(int index);
  // Read through the list's own procedure, so the subclass can ask too.
  static bool IsItemSelectable(HWND list, int index);
  static bool ItemStartsWith(HWND list, int index, char16_t character);
  // 0 when the typed character was handled here, -1 when the list box
  // should handle it.
  static int FindNextByChar(HWND list, char16_t character);
  void DrawItem(const DRAWITEMSTRUCT* record) override;
  // The subclass procedure: arrows, letters, clicks and drags pass over
  // unselectable items.
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  HICON icon_ = nullptr;  // owned
};
