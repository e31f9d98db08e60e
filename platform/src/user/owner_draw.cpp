// Painting of the standard controls: the colour messages a parent answers
// at paint time, the owner-drawn items of buttons, statics, list and combo
// boxes (WM_MEASUREITEM when the control is made or an item is added,
// WM_DRAWITEM on paint and on a button's press and release), and, while
// controls are rendered, a wireframe of each control: its rectangle, text,
// check state, rows and slider position. Everything is read from the
// controls through their messages, as a parent would.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "paint_internal.h"
#include "platform/text.h"
#include "platform/ui_render.h"
#include "user_internal.h"
#include "win32/commctrl.h"

namespace platform::user {

namespace {

std::atomic<int> g_render{-1};  // -1: not yet read from the setting

enum class Kind { Button, Static, Edit, ListBox, ComboBox, Trackbar, Tree, ListView, Header, Tab, UpDown, Progress, Other };

// Goes by the registered class name, ignoring case. A window class registered under a name of its
// own is therefore Other, even if it behaves like a standard control.
Kind KindOf(HWND h) {
  char16_t name[64] = {};
  GetClassNameW(h, name, 64);
  const std::u16string n = name;
  if (EqualsNoCase(n, u"Button")) return Kind::Button;
  if (EqualsNoCase(n, u"Static")) return Kind::Static;
  if (EqualsNoCase(n, u"Edit")) return Kind::Edit;
  if (EqualsNoCase(n, u"ListBox")) return Kind::ListBox;
  if (EqualsNoCase(n, u"ComboBox")) return Kind::ComboBox;
  if (EqualsNoCase(n, TRACKBAR_CLASSW)) return Kind::Trackbar;
  if (EqualsNoCase(n, WC_TREEVIEWW)) return Kind::Tree;
  if (EqualsNoCase(n, WC_LISTVIEWW)) return Kind::ListView;
  if (EqualsNoCase(n, WC_HEADERW)) return Kind::Header;
  if (EqualsNoCase(n, WC_TABCONTROLW)) return Kind::Tab;
  if (EqualsNoCase(n, UPDOWN_CLASSW)) return Kind::UpDown;
  if (EqualsNoCase(n, PROGRESS_CLASSW)) return Kind::Progress;
  return Kind::Other;
}

DWORD Style(HWND h) { return static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE)); }

// Button and static types are numbers held in the low style bits, so they are compared after
// masking; testing a single bit would match other types too. The list and combo styles below are
// separate flags.
bool ButtonOwnerDrawn(HWND h) { return (Style(h) & BS_TYPEMASK) == BS_OWNERDRAW; }
bool StaticOwnerDrawn(HWND h) { return (Style(h) & SS_TYPEMASK) == SS_OWNERDRAW; }
bool ListOwnerDrawn(HWND h) { return (Style(h) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
bool ComboOwnerDrawn(HWND h) { return (Style(h) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }

// The buffer has room for the terminator that GetWindowTextW writes; the resize then drops it, so
// size() is the length in characters.
std::u16string TextOf(HWND h) {
  const int n = GetWindowTextLengthW(h);
  std::u16string s(static_cast<size_t>(std::max(0, n)) + 1, u'\0');
  GetWindowTextW(h, s.data(), n + 1);
  s.resize(static_cast<size_t>(std::max(0, n)));
  return s;
}

std::u16string ItemText(HWND h, bool combo, int index) {
  const LRESULT n = SendMessageW(h, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, index, 0);
  // An error answer is negative and ends up here as empty text, as does an implausibly long one.
  if (n <= 0 || n > 32767) return u"";
  std::u16string s(static_cast<size_t>(n) + 1, u'\0');
  SendMessageW(h, combo ? CB_GETLBTEXT : LB_GETTEXT, index, reinterpret_cast<LPARAM>(s.data()));
  // Cuts at the first terminator, so a control that copies less than it announced leaves no
  // trailing zeros.
  s.resize(std::char_traits<char16_t>::length(s.c_str()));
  return s;
}

// The DC a control's drawing happens on: the given one, or a new one on its
// surface with the control's font.
class ControlDc {
 public:
  // own_ records whether the DC was made here. The state is saved before the control's font goes
  // in, so the destructor can take the font out again.
  ControlDc(HWND h, HDC given) : hdc_(given ? given : WindowDC(h)), own_(!given) {
    saved_ = SaveDC(hdc_);
    if (HFONT font = reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0))) SelectObject(hdc_, font);
  }
  ~ControlDc() {
    // Undoes whatever the parent selected or set while drawing, so one item's colours and font
    // don't carry over to the next on a shared DC.
    RestoreDC(hdc_, saved_);
    // A DC passed in belongs to the caller and stays open.
    if (own_) DeleteDC(hdc_);
  }
  HDC get() const { return hdc_; }

 private:
  HDC hdc_;
  bool own_;
  int saved_ = 0;
};

// Asks the parent to draw one item and waits for it: the structure lives on this stack, so it is
// valid for the length of the message. A null hdc makes ControlDc open a DC for this one drawing.
void SendDrawItem(HWND ctl, HDC hdc, UINT type, UINT itemID, UINT action, UINT state, const RECT& rc,
                  ULONG_PTR data) {
  HWND parent = GetParent(ctl);
  if (!parent) return;
  ControlDc dc(ctl, hdc);
  DRAWITEMSTRUCT dis{type, static_cast<UINT>(GetDlgCtrlID(ctl)), itemID, action, state, ctl, dc.get(), rc, data};
  SendMessageW(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// The state bits shared by the owner-drawn kinds; callers add selection and adjust the focus bit
// for single rows.
UINT CommonState(HWND ctl) {
  UINT state = 0;
  if (GetFocus() == ctl) state |= ODS_FOCUS;
  if (!IsWindowEnabled(ctl)) state |= ODS_DISABLED;
  return state;
}

RECT Client(HWND h) {
  RECT r{};
  GetClientRect(h, &r);
  return r;
}

// Sends one WM_DRAWITEM per row in view, from the top index down to the first row that starts
// below the client area.
void DrawOwnerList(HWND h, HDC hdc) {
  const RECT client = Client(h);
  const int count = static_cast<int>(SendMessageW(h, LB_GETCOUNT, 0, 0));
  const int caret = static_cast<int>(SendMessageW(h, LB_GETCARETINDEX, 0, 0));
  if (count <= 0) {
    // An empty list with the focus draws only its focus frame: item -1.
    if (GetFocus() == h) {
      RECT first{0, 0, client.right, static_cast<LONG>(SendMessageW(h, LB_GETITEMHEIGHT, 0, 0))};
      SendDrawItem(h, hdc, ODT_LISTBOX, static_cast<UINT>(-1), ODA_FOCUS, CommonState(h), first, 0);
    }
    return;
  }
  for (int i = std::max(0, static_cast<int>(SendMessageW(h, LB_GETTOPINDEX, 0, 0))); i < count; ++i) {
    RECT r{};
    // Rows come in order from top to bottom, so the first one beyond the edge ends the walk; a
    // partly visible last row is still drawn.
    if (SendMessageW(h, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r)) == LB_ERR || r.top >= client.bottom) break;
    UINT state = CommonState(h);
    // CommonState speaks for the whole control, but one row carries the focus: with the caret on
    // 2, rows 0 and 1 lose the bit.
    if (i != caret) state &= ~ODS_FOCUS;
    // Compared with zero because the error answer is -1, which would otherwise count as selected.
    if (SendMessageW(h, LB_GETSEL, i, 0) > 0) state |= ODS_SELECTED;
    SendDrawItem(h, hdc, ODT_LISTBOX, static_cast<UINT>(i), ODA_DRAWENTIRE, state, r,
                 static_cast<ULONG_PTR>(SendMessageW(h, LB_GETITEMDATA, i, 0)));
  }
}

// Asks the parent to draw the closed combo box's selection field, which is marked with
// ODS_COMBOBOXEDIT to tell it from a row of the list.
void DrawOwnerCombo(HWND h, HDC hdc) {
  RECT field = Client(h);
  const LRESULT height = SendMessageW(h, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
  // The client area may include room for the dropped list, so the field is cut to the item height
  // plus borders. With height 18 it ends at 24, and after the 3-pixel inset the parent gets
  // exactly 18 rows of pixels.
  if (height > 0) field.bottom = std::min<LONG>(field.bottom, static_cast<LONG>(height) + 6);
  field.right = std::max(field.left, field.right - 17);  // the drop-down button
  InflateRect(&field, -3, -3);
  const int current = static_cast<int>(SendMessageW(h, CB_GETCURSEL, 0, 0));
  UINT state = CommonState(h) | ODS_COMBOBOXEDIT;
  if (state & ODS_FOCUS) state |= ODS_SELECTED;
  // With no selection the item id is (UINT)-1 and no item data is fetched.
  const ULONG_PTR data = current >= 0 ? static_cast<ULONG_PTR>(SendMessageW(h, CB_GETITEMDATA, current, 0)) : 0;
  SendDrawItem(h, hdc, ODT_COMBOBOX, static_cast<UINT>(current), ODA_DRAWENTIRE, state, field, data);
}

// The brush a parent answers to the control's colour message; the system's
// when it answers nothing. `answered` tells whether the parent answered a
// brush: only then do the colours it set in the DC hold.
HBRUSH ControlColour(HWND h, HDC hdc, Kind kind, bool* answered = nullptr) {
  if (answered) *answered = false;
  // The static message and the dialog face colour are the starting point; a case changes them
  // where its control differs.
  UINT msg = WM_CTLCOLORSTATIC;
  int fallback = COLOR_3DFACE;
  switch (kind) {
    case Kind::Button: msg = WM_CTLCOLORBTN; break;
    case Kind::Edit:
      // A read-only or disabled edit colours itself as a static.
      if (!(Style(h) & ES_READONLY) && IsWindowEnabled(h)) msg = WM_CTLCOLOREDIT, fallback = COLOR_WINDOW;
      break;
    case Kind::ListBox: msg = WM_CTLCOLORLISTBOX, fallback = COLOR_WINDOW; break;
    case Kind::ComboBox:
      // A disabled combo box greys its field, as a disabled edit does.
      if (IsWindowEnabled(h)) msg = WM_CTLCOLOREDIT, fallback = COLOR_WINDOW;
      break;
    case Kind::Static: break;
    // The remaining kinds never ask the parent; they get the system brush and leave answered
    // false.
    default: return GetSysColorBrush(fallback);
  }
  HWND parent = GetParent(h);
  // Set before asking, so a parent that answers a brush without choosing a text colour leaves the
  // standard one in the DC.
  SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
  HBRUSH b = parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, msg, reinterpret_cast<WPARAM>(hdc),
                                                            reinterpret_cast<LPARAM>(h)))
                    : nullptr;
  if (answered) *answered = b != nullptr;
  // Either brush belongs to someone else, the parent or the system, so callers fill with it and
  // never delete it.
  return b ? b : GetSysColorBrush(fallback);
}

// ---- Wireframes ----
void Frame(HDC hdc, RECT r, COLORREF c) {
  // The brush lives for this call alone; deleting it here keeps repeated painting from using up
  // GDI objects.
  HBRUSH b = CreateSolidBrush(c);
  FrameRect(hdc, &r, b);
  DeleteObject(b);
}

void Fill(HDC hdc, RECT r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(hdc, &r, b);
  DeleteObject(b);
}

// Takes the rectangle by value, since DrawTextW gets a pointer to it, and draws transparently so
// that the fill beneath stays visible.
void Text(HDC hdc, const std::u16string& s, RECT r, UINT format, COLORREF colour) {
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, colour);
  DrawTextW(hdc, s.c_str(), static_cast<int>(s.size()), &r, format);
}

// A push button's face, pressed or not; a picture button shows its picture
// in the middle instead of a text.
void DrawPushFace(HWND h, HDC hdc, const RECT& c, DWORD type, bool pressed, COLORREF ink, const std::u16string& text) {
  // DrawFrameControl wants a rectangle it may write to, hence the copy of the constant one.
  RECT r = c;
  DrawFrameControl(hdc, &r, DFC_BUTTON,
                   DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0) | (IsWindowEnabled(h) ? 0 : DFCS_INACTIVE));
  // The default button gets a black outline over the edge of its face.
  if (type == BS_DEFPUSHBUTTON) Frame(hdc, c, RGB(0, 0, 0));
  HBITMAP picture =
      (Style(h) & BS_BITMAP) ? reinterpret_cast<HBITMAP>(SendMessageW(h, BM_GETIMAGE, IMAGE_BITMAP, 0)) : nullptr;
  BITMAP bm{};
  // Without a usable bitmap the code goes on to draw the caption instead.
  if (picture && GetObjectW(picture, sizeof bm, &bm)) {
    HDC mem = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(mem, picture);
    // The picture is never scaled: one that is too large is cut evenly on both sides. A 50-pixel
    // bitmap on a 40-pixel button shows 36 pixels, taken from column 7 and placed 2 pixels in.
    const LONG w = std::min<LONG>(bm.bmWidth, c.right - c.left - 4);
    const LONG hh = std::min<LONG>(bm.bmHeight, c.bottom - c.top - 4);
    // A pressed button's picture moves one pixel right and down.
    const LONG shift = pressed ? 1 : 0;
    BitBlt(hdc, c.left + (c.right - c.left - w) / 2 + shift, c.top + (c.bottom - c.top - hh) / 2 + shift, w, hh, mem,
           (bm.bmWidth - w) / 2, (bm.bmHeight - hh) / 2, SRCCOPY);
    // The bitmap belongs to the button, so it is taken out of the memory DC before that DC is
    // deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
    return;
  }
  Text(hdc, text, c, DT_CENTER | DT_VCENTER | DT_SINGLELINE, ink);
}

// Draws buttons that paint themselves, choosing by the type number in the style and taking check
// and press state from BM_GETSTATE.
void WireButton(HWND h, HDC hdc, HBRUSH face) {
  const RECT c = Client(h);
  const DWORD type = Style(h) & BS_TYPEMASK;
  const LRESULT state = SendMessageW(h, BM_GETSTATE, 0, 0);
  const COLORREF ink = IsWindowEnabled(h) ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT);
  const std::u16string text = TextOf(h);
  const bool checkOrRadio = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
                            type == BS_AUTO3STATE || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
  // A push-like box or radio is a push button that stays pressed while it
  // is checked.
  if (checkOrRadio && (Style(h) & BS_PUSHLIKE)) {
    // Checked, indeterminate and held down all look the same here: a pressed face.
    DrawPushFace(h, hdc, c, type, (state & (BST_CHECKED | BST_PUSHED | BST_INDETERMINATE)) != 0, ink, text);
    return;
  }
  switch (type) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
      FillRect(hdc, &c, face);
      // The box is at most 13 pixels and shrinks with a lower control. In a control 21 high it is
      // centred from 4 to 17.
      const LONG side = std::min<LONG>(13, c.bottom - c.top);
      RECT box{c.left, c.top + (c.bottom - c.top - side) / 2, c.left + side, 0};
      box.bottom = box.top + side;
      UINT dfcs = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
      // Overrides the check box picked above, because three-state boxes have a frame type of their
      // own.
      if (type == BS_3STATE || type == BS_AUTO3STATE) dfcs = DFCS_BUTTON3STATE;
      if (state & BST_CHECKED) dfcs |= DFCS_CHECKED;
      // The third state is shown as a greyed check mark, which sets it apart from a plain checked
      // box.
      if (state & BST_INDETERMINATE) dfcs |= DFCS_CHECKED | DFCS_INACTIVE;
      if (!IsWindowEnabled(h)) dfcs |= DFCS_INACTIVE;
      DrawFrameControl(hdc, &box, DFC_BUTTON, dfcs);
      Text(hdc, text, RECT{box.right + 4, c.top, c.right, c.bottom}, DT_LEFT | DT_VCENTER | DT_SINGLELINE, ink);
      break;
    }
    case BS_GROUPBOX: {
      // The buttons it groups are drawn over it.
      FillRect(hdc, &c, face);
      // The frame starts 7 pixels down, half the minimum label height of 14, so that the caption
      // sits across its top line.
      Frame(hdc, RECT{c.left, c.top + 7, c.right, c.bottom}, GetSysColor(COLOR_3DSHADOW));
      SIZE size{};
      GetTextExtentPoint32W(hdc, text.c_str(), static_cast<int>(text.size()), &size);
      // Starts 8 pixels in and leaves 2 pixels free on each side of the measured text: 8 + 2 +
      // width + 2 gives the 12.
      RECT label{c.left + 8, c.top, c.left + 12 + size.cx, c.top + std::max<LONG>(size.cy, 14)};
      // Blanks the piece of the frame behind the caption, so it has to come after the frame and
      // before the text.
      FillRect(hdc, &label, face);
      Text(hdc, text, RECT{label.left + 2, label.top, label.right, label.bottom}, DT_LEFT | DT_SINGLELINE, ink);
      break;
    }
    // The parent draws these; PaintStandardControl sends them to it without coming here.
    case BS_OWNERDRAW: break;
    default: DrawPushFace(h, hdc, c, type, (state & BST_PUSHED) != 0, ink, text); break;
  }
}

// Rectangles, frames, lines and pictures are finished inside the switch; the text types leave it
// and share the drawing at the end.
void WireStatic(HWND h, HDC hdc, HBRUSH face, COLORREF ink) {
  const RECT c = Client(h);
  const DWORD style = Style(h);
  switch (style & SS_TYPEMASK) {
    case SS_BLACKRECT: Fill(hdc, c, RGB(0, 0, 0)); return;
    case SS_GRAYRECT: Fill(hdc, c, GetSysColor(COLOR_3DSHADOW)); return;
    case SS_WHITERECT: Fill(hdc, c, RGB(255, 255, 255)); return;
    case SS_BLACKFRAME: Frame(hdc, c, RGB(0, 0, 0)); return;
    case SS_GRAYFRAME:
    case SS_ETCHEDFRAME: Frame(hdc, c, GetSysColor(COLOR_3DSHADOW)); return;
    case SS_WHITEFRAME: Frame(hdc, c, RGB(255, 255, 255)); return;
    // An etched line is a single row of pixels at the top, however tall the control is.
    case SS_ETCHEDHORZ: Fill(hdc, RECT{c.left, c.top, c.right, c.top + 1}, GetSysColor(COLOR_3DSHADOW)); return;
    case SS_ETCHEDVERT: Fill(hdc, RECT{c.left, c.top, c.left + 1, c.bottom}, GetSysColor(COLOR_3DSHADOW)); return;
    case SS_ICON: {
      FillRect(hdc, &c, face);
      HICON icon = reinterpret_cast<HICON>(SendMessageW(h, STM_GETICON, 0, 0));
      // Zero sizes together with DI_DEFAULTSIZE draw the icon at the system's icon size, not
      // stretched to the control.
      if (icon) DrawIconEx(hdc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
      return;
    }
    case SS_BITMAP: {
      FillRect(hdc, &c, face);
      HBITMAP bitmap = reinterpret_cast<HBITMAP>(SendMessageW(h, STM_GETIMAGE, IMAGE_BITMAP, 0));
      BITMAP bm{};
      // With no bitmap set, the control shows just its background.
      if (bitmap && GetObjectW(bitmap, sizeof bm, &bm)) {
        HDC mem = CreateCompatibleDC(hdc);
        HGDIOBJ old = SelectObject(mem, bitmap);
        BitBlt(hdc, 0, 0, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
      }
      return;
    }
    case SS_OWNERDRAW: return;
    default: break;
  }
  FillRect(hdc, &c, face);
  // Left-aligned and wrapped unless the type or a style below says otherwise.
  UINT format = DT_LEFT | DT_WORDBREAK;
  if ((style & SS_TYPEMASK) == SS_CENTER) format = DT_CENTER | DT_WORDBREAK;
  if ((style & SS_TYPEMASK) == SS_RIGHT) format = DT_RIGHT | DT_WORDBREAK;
  if ((style & SS_TYPEMASK) == SS_SIMPLE || (style & SS_TYPEMASK) == SS_LEFTNOWORDWRAP) format = DT_LEFT | DT_SINGLELINE;
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  // DT_VCENTER works for single lines only, so word wrapping has to go when the text is centred
  // vertically.
  if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
  if (style & SS_ENDELLIPSIS) format |= DT_END_ELLIPSIS;
  // A disabled control is grey even if the parent chose a text colour.
  Text(hdc, TextOf(h), c, format, IsWindowEnabled(h) ? ink : GetSysColor(COLOR_GRAYTEXT));
}

void WireEdit(HWND h, HDC hdc, HBRUSH face) {
  const RECT c = Client(h);
  FillRect(hdc, &c, face);
  Frame(hdc, c, GetSysColor(COLOR_3DSHADOW));
  std::u16string text = TextOf(h);
  // One star per character: the length shows, the content doesn't reach the drawing.
  if (Style(h) & ES_PASSWORD) text.assign(text.size(), u'*');
  // An edit shows what was typed, so an ampersand must not turn into an underline as it would in a
  // label.
  UINT format = DT_NOPREFIX | DT_EDITCONTROL;
  // The bar binds tighter than the conditional, so a single-line edit gets both DT_SINGLELINE and
  // DT_VCENTER, and a multi-line one word wrapping alone.
  format |= (Style(h) & ES_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER;
  if (Style(h) & ES_CENTER) format |= DT_CENTER;
  if (Style(h) & ES_RIGHT) format |= DT_RIGHT;
  Text(hdc, text, RECT{c.left + 2, c.top + 1, c.right - 2, c.bottom - 1}, format,
       IsWindowEnabled(h) ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT));
}

// Draws the visible rows of a list box that isn't owner-drawn, using the same walk as
// DrawOwnerList but painting text and selection itself.
void WireList(HWND h, HDC hdc, HBRUSH face) {
  const RECT c = Client(h);
  FillRect(hdc, &c, face);
  const int count = static_cast<int>(SendMessageW(h, LB_GETCOUNT, 0, 0));
  for (int i = std::max(0, static_cast<int>(SendMessageW(h, LB_GETTOPINDEX, 0, 0))); i < count; ++i) {
    RECT r{};
    if (SendMessageW(h, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r)) == LB_ERR || r.top >= c.bottom) break;
    // Asked per row rather than taken from the current index, so multiple selections show as well.
    const bool selected = SendMessageW(h, LB_GETSEL, i, 0) > 0;
    if (selected) Fill(hdc, r, GetSysColor(COLOR_HIGHLIGHT));
    Text(hdc, ItemText(h, false, i), RECT{r.left + 2, r.top, r.right, r.bottom},
         DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
         selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT));
  }
  // Drawn last, because the highlight of a selected row can cover the border.
  Frame(hdc, c, GetSysColor(COLOR_3DSHADOW));
}

// Draws the closed field and its arrow button. With owner set the inside of the field is left
// alone, and DrawOwnerCombo fills it afterwards.
void WireCombo(HWND h, HDC hdc, HBRUSH face, bool owner) {
  const RECT c = Client(h);
  const LRESULT fieldHeight = SendMessageW(h, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
  // At least 14 pixels of content plus 6 for borders, within the client area. An error answer of
  // -1 thus gives a 20-pixel field, and an item height of 18 gives 24.
  RECT field{c.left, c.top, c.right, std::min<LONG>(c.bottom, c.top + static_cast<LONG>(std::max<LRESULT>(fieldHeight, 14)) + 6)};
  // Below the field is where the list drops down; closed, it shows what
  // is behind it.
  Fill(hdc, RECT{c.left, field.bottom, c.right, c.bottom}, GetSysColor(COLOR_3DFACE));
  if (!owner) {
    FillRect(hdc, &field, face);
    const int current = static_cast<int>(SendMessageW(h, CB_GETCURSEL, 0, 0));
    // With nothing selected, the window text stands in, which covers text typed into an editable
    // combo box.
    const std::u16string text = current >= 0 ? ItemText(h, true, current) : TextOf(h);
    Text(hdc, text, RECT{field.left + 3, field.top, field.right - 18, field.bottom},
         DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
         IsWindowEnabled(h) ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT));
  }
  Frame(hdc, field, GetSysColor(COLOR_3DSHADOW));
  // The drop-down button with its arrow.
  RECT button{std::max(field.left, field.right - 17), field.top + 1, field.right - 1, field.bottom - 1};
  Fill(hdc, button, GetSysColor(COLOR_3DFACE));
  // The arrow points down from the middle of the button: its base is 8 pixels wide and its tip 4
  // pixels below the base.
  const LONG mx = (button.left + button.right) / 2, my = (button.top + button.bottom) / 2;
  POINT arrow[3] = {{mx - 4, my - 2}, {mx + 4, my - 2}, {mx, my + 2}};
  HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(IsWindowEnabled(h) ? BLACK_BRUSH : GRAY_BRUSH));
  // Without a pen the triangle is filled but not outlined. Pen and brush are stock objects, so
  // they are put back but not deleted.
  HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(NULL_PEN));
  Polygon(hdc, arrow, 3);
  SelectObject(hdc, oldBrush);
  SelectObject(hdc, oldPen);
}

// Draws the channel and a thumb placed in proportion to the position within the range.
void WireTrackbar(HWND h, HDC hdc) {
  const RECT c = Client(h);
  Fill(hdc, c, GetSysColor(COLOR_3DFACE));
  const LRESULT lo = SendMessageW(h, TBM_GETRANGEMIN, 0, 0), hi = SendMessageW(h, TBM_GETRANGEMAX, 0, 0);
  const LRESULT pos = SendMessageW(h, TBM_GETPOS, 0, 0);
  const bool vertical = (Style(h) & TBS_VERT) != 0;
  const LONG length = vertical ? c.bottom - c.top : c.right - c.left;
  const LONG margin = 8;
  // An empty range has no proportion to compute, so the thumb rests at the start instead of
  // dividing by zero.
  const double f = hi > lo ? double(pos - lo) / double(hi - lo) : 0.0;
  // For a length of 116 and a range of 0 to 10, position 5 lands at 8 + 100 * 0.5 = 58. The
  // margins leave room for the half of the thumb that reaches past either end.
  const LONG at = margin + static_cast<LONG>((length - 2 * margin) * f);
  // A vertical slider has its minimum at the top.
  if (vertical) {
    const LONG mx = (c.left + c.right) / 2;
    Frame(hdc, RECT{mx - 2, c.top + margin, mx + 2, c.bottom - margin}, GetSysColor(COLOR_3DSHADOW));
    Fill(hdc, RECT{c.left + 2, c.top + at - 4, c.right - 2, c.top + at + 4}, RGB(0, 0, 0));
  } else {
    const LONG my = (c.top + c.bottom) / 2;
    Frame(hdc, RECT{c.left + margin, my - 2, c.right - margin, my + 2}, GetSysColor(COLOR_3DSHADOW));
    Fill(hdc, RECT{c.left + at - 4, c.top + 2, c.left + at + 4, c.bottom - 2}, RGB(0, 0, 0));
  }
}

// Measures first and draws after: it counts the expanded rows to decide on a scroll bar, which
// narrows the rows, then walks again from the first visible item to paint them.
void WireTree(HWND h, HDC hdc) {
  const RECT c = Client(h);
  Fill(hdc, c, GetSysColor(COLOR_WINDOW));
  Frame(hdc, c, GetSysColor(COLOR_3DSHADOW));
  LONG y = c.top + 2;
  // The minimum of 16 also keeps the division by the height below from meeting a zero.
  const LRESULT height = std::max<LRESULT>(16, SendMessageW(h, TVM_GETITEMHEIGHT, 0, 0));
  // The visible items from the first one down, indented by their depth.
  HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageW(h, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0));
  // A control that names no first visible item is drawn from its root.
  if (!item) item = reinterpret_cast<HTREEITEM>(SendMessageW(h, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  const HTREEITEM selected = reinterpret_cast<HTREEITEM>(SendMessageW(h, TVM_GETNEXTITEM, TVGN_CARET, 0));
  // Rows that run past the box bring a scroll bar: its thumb is as long as
  // the share of rows shown and sits where the first one shown is.
  int total = 0, above = 0;
  // Counts the rows that expansion makes reachable and notes how many precede the first one shown.
  // The cap bounds the work for very large trees.
  for (HTREEITEM it = reinterpret_cast<HTREEITEM>(SendMessageW(h, TVM_GETNEXTITEM, TVGN_ROOT, 0));
       it && total < 10000;
       it = reinterpret_cast<HTREEITEM>(SendMessageW(h, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(it)))) {
    if (it == item) above = total;
    ++total;
  }
  // Whole rows that fit between the borders: a box 100 high with 16-pixel rows shows (100 - 4) /
  // 16 = 6.
  const int fit = std::max<int>(1, static_cast<int>((c.bottom - c.top - 4) / height));
  LONG right = c.right - 2;
  if (total > fit) {
    constexpr LONG kBar = 16;
    const RECT bar{c.right - 1 - kBar, c.top + 1, c.right - 1, c.bottom - 1};
    // Rows now end at the bar, so highlights and text don't run under it.
    right = bar.left;
    Fill(hdc, bar, GetSysColor(COLOR_3DLIGHT));
    const RECT up{bar.left, bar.top, bar.right, bar.top + kBar}, down{bar.left, bar.bottom - kBar, bar.right, bar.bottom};
    const LONG track = std::max<LONG>(0, down.top - up.bottom);
    // In that 100-pixel box the track between the arrow buttons is 66. With 24 rows, 6 of them
    // shown, the thumb is 66 * 6 / 24 = 16 long; very long trees still get 8.
    const LONG length = std::max<LONG>(8, track * fit / total);
    // With 9 rows above, the thumb of 16 sits 50 * 9 / 18 = 25 pixels down the track. The min
    // keeps it from sliding past the lower arrow.
    const LONG offset = total > fit ? (track - length) * std::min(above, total - fit) / (total - fit) : 0;
    const RECT thumb{bar.left + 1, up.bottom + offset, bar.right - 1, up.bottom + offset + length};
    Fill(hdc, thumb, GetSysColor(COLOR_3DFACE));
    Frame(hdc, thumb, GetSysColor(COLOR_3DSHADOW));
    HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(BLACK_BRUSH));
    HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(NULL_PEN));
    for (int i = 0; i < 2; ++i) {
      const RECT& b = i ? down : up;
      Fill(hdc, b, GetSysColor(COLOR_3DFACE));
      Frame(hdc, b, GetSysColor(COLOR_3DSHADOW));
      // The sign of d turns the same triangle round: -2 puts the tip above its base, 2 below it.
      const LONG mx = (b.left + b.right) / 2, my = (b.top + b.bottom) / 2, d = i ? 2 : -2;
      POINT arrow[3] = {{mx - 4, my - d}, {mx + 4, my - d}, {mx, my + d}};
      Polygon(hdc, arrow, 3);
    }
    SelectObject(hdc, oldBrush);
    SelectObject(hdc, oldPen);
  }
  // Stops at the lower edge of the box; the guard also ends a walk that would go on too long.
  for (int guard = 0; item && y < c.bottom && guard < 1000; ++guard) {
    int depth = 0;
    // The depth is found by climbing to the root through the parents, with a cut-off for very deep
    // chains.
    for (HTREEITEM p = item; (p = reinterpret_cast<HTREEITEM>(
                                  SendMessageW(h, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(p))));)
      if (++depth > 32) break;
    char16_t text[260] = {};
    TVITEMW tv{};
    // The state image is requested along with the text, because it holds the check box state.
    tv.mask = TVIF_TEXT | TVIF_HANDLE | TVIF_STATE;
    tv.stateMask = TVIS_STATEIMAGEMASK;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = 260;
    SendMessageW(h, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
    // Each level moves the row 16 pixels to the right: depth 2 starts 36 pixels from the left
    // edge.
    RECT row{c.left + 4 + depth * 16, y, right, y + static_cast<LONG>(height)};
    const bool isSelected = item == selected;
    if (isSelected) Fill(hdc, row, GetSysColor(COLOR_HIGHLIGHT));
    if ((Style(h) & TVS_CHECKBOXES) && (tv.state & TVIS_STATEIMAGEMASK)) {
      RECT box{row.left, row.top + 2, row.left + 12, row.top + 14};
      DrawFrameControl(hdc, &box, DFC_BUTTON,
                       DFCS_BUTTONCHECK | (((tv.state & TVIS_STATEIMAGEMASK) >> 12) == 2 ? DFCS_CHECKED : 0));
      // Makes room for the box before the text is placed.
      row.left += 16;
    }
    Text(hdc, text, RECT{row.left + 2, row.top, row.right, row.bottom}, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
         isSelected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT));
    y += static_cast<LONG>(height);
    item = reinterpret_cast<HTREEITEM>(SendMessageW(h, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(item)));
  }
}

// A report view: the rows under the header (the header draws itself), each
// cell's text in its column, check boxes and the selection.
void WireListView(HWND h, HDC hdc) {
  const RECT c = Client(h);
  Fill(hdc, c, GetSysColor(COLOR_WINDOW));
  HWND header = reinterpret_cast<HWND>(SendMessageW(h, LVM_GETHEADER, 0, 0));
  // Columns are counted by the header; without one the loop below still draws a single column.
  const int columns = header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
  const int count = static_cast<int>(SendMessageW(h, LVM_GETITEMCOUNT, 0, 0));
  const bool checks = (SendMessageW(h, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_CHECKBOXES) != 0;
  for (int i = std::max(0, static_cast<int>(SendMessageW(h, LVM_GETTOPINDEX, 0, 0))); i < count; ++i) {
    RECT row{};
    // On input, left says which part of the item is wanted; the control replaces it with the
    // rectangle.
    row.left = LVIR_BOUNDS;
    if (!SendMessageW(h, LVM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&row))) break;
    if (row.top >= c.bottom) break;
    const UINT state = static_cast<UINT>(
        SendMessageW(h, LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_SELECTED | LVIS_STATEIMAGEMASK));
    const bool selected = (state & LVIS_SELECTED) != 0;
    if (selected) Fill(hdc, row, GetSysColor(COLOR_HIGHLIGHT));
    const COLORREF ink = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT);
    for (int col = 0; col < std::max(columns, 1); ++col) {
      RECT cell{};
      if (col == 0) {
        // Column 0 asks for the label part, because the bounds of an item span its whole row.
        cell.left = LVIR_LABEL;
        SendMessageW(h, LVM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&cell));
      } else {
        // For sub-items the rectangle carries two inputs: the column number in top and the wanted
        // part in left.
        cell.top = col;
        cell.left = LVIR_BOUNDS;
        SendMessageW(h, LVM_GETSUBITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&cell));
      }
      char16_t text[260] = {};
      LVITEMW it{};
      // The row travels in wParam; the structure carries the column and the buffer.
      it.iSubItem = col;
      it.pszText = text;
      it.cchTextMax = 260;
      SendMessageW(h, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
      Text(hdc, text, RECT{cell.left + 2, cell.top, cell.right - 2, cell.bottom},
           DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS, ink);
    }
    // The 12-pixel box is centred in the row, so one 18 high has it 3 pixels down. It is drawn
    // after the cells, over the highlight.
    if (checks) {
      RECT box{row.left + 1, row.top + (row.bottom - row.top - 12) / 2, row.left + 13, 0};
      box.bottom = box.top + 12;
      DrawFrameControl(hdc, &box, DFC_BUTTON,
                       DFCS_BUTTONCHECK | (((state & LVIS_STATEIMAGEMASK) >> 12) == 2 ? DFCS_CHECKED : 0));
    }
  }
  // Comes after the rows so that their highlights don't cut into the border.
  Frame(hdc, c, GetSysColor(COLOR_3DSHADOW));
}

void WireHeader(HWND h, HDC hdc) {
  const RECT c = Client(h);
  Fill(hdc, c, GetSysColor(COLOR_3DFACE));
  const int count = static_cast<int>(SendMessageW(h, HDM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    RECT r{};
    // An item without a rectangle is passed over, and the following ones are still drawn.
    if (!SendMessageW(h, HDM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r))) continue;
    char16_t text[260] = {};
    HDITEMW item{};
    item.mask = HDI_TEXT;
    item.pszText = text;
    item.cchTextMax = 260;
    SendMessageW(h, HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    Frame(hdc, r, GetSysColor(COLOR_3DSHADOW));
    Text(hdc, text, RECT{r.left + 3, r.top, r.right - 3, r.bottom},
         DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS, GetSysColor(COLOR_BTNTEXT));
  }
}

// The tabs along the top, the current one raised and joined to the page
// area, which is framed below them.
void WireTab(HWND h, HDC hdc, HBRUSH face) {
  const RECT c = Client(h);
  FillRect(hdc, &c, face);
  RECT area = c;
  // FALSE turns the control's whole rectangle into the page area, which tells where the row of
  // tabs ends.
  SendMessageW(h, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  Frame(hdc, RECT{c.left, std::max(c.top, area.top - 2), c.right, c.bottom}, GetSysColor(COLOR_3DSHADOW));
  const int count = static_cast<int>(SendMessageW(h, TCM_GETITEMCOUNT, 0, 0));
  const int current = static_cast<int>(SendMessageW(h, TCM_GETCURSEL, 0, 0));
  // A row that scrolls shows its arrows at the right end; only the tabs
  // wholly beside them are drawn.
  LONG room = c.right;
  // Looks for a visible up-down child, the scroll arrows of a tab row that is too long, and keeps
  // its left edge as the limit for tabs.
  for (HWND child = GetWindow(h, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char16_t cls[64] = {};
    GetClassNameW(child, cls, 64);
    if (!IsWindowVisible(child) || !EqualsNoCase(std::u16string(cls), UPDOWN_CLASSW)) continue;
    RECT a{};
    GetWindowRect(child, &a);
    POINT at{a.left, a.top};
    // GetWindowRect answers in screen coordinates, while the tab rectangles are relative to the
    // control.
    ScreenToClient(h, &at);
    room = std::min(room, at.x);
  }
  for (int i = 0; i < count; ++i) {
    RECT r{};
    if (!SendMessageW(h, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r))) continue;
    // A tab that is cut off at either end is left out: with room at 180, one from 150 to 200 isn't
    // drawn.
    if (r.left < c.left || r.right > room) continue;
    char16_t text[260] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 260;
    SendMessageW(h, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    if (i == current) {
      // The current tab stands 2 pixels higher than the others, but not above the control.
      r.top = std::max(c.top, r.top - 2);
      // Reaches one pixel below the tab to wipe out the page frame's top line there; this is why
      // the page frame is drawn before the tabs.
      Fill(hdc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom + 1}, GetSysColor(COLOR_3DFACE));
    }
    Frame(hdc, RECT{r.left, r.top, r.right, i == current ? r.bottom + 1 : r.bottom}, GetSysColor(COLOR_3DSHADOW));
    Text(hdc, text, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS,
         IsWindowEnabled(h) ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
  }
}

// Two arrow buttons, side by side for a horizontal control.
void WireUpDown(HWND h, HDC hdc) {
  const RECT c = Client(h);
  const bool horizontal = (Style(h) & UDS_HORZ) != 0;
  RECT first = c, second = c;
  // Both halves share the middle coordinate, so no gap is left when the size is odd.
  if (horizontal) first.right = second.left = (c.left + c.right) / 2;
  else first.bottom = second.top = (c.top + c.bottom) / 2;
  HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(IsWindowEnabled(h) ? BLACK_BRUSH : GRAY_BRUSH));
  HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(NULL_PEN));
  for (int i = 0; i < 2; ++i) {
    const RECT& b = i ? second : first;
    Fill(hdc, b, GetSysColor(COLOR_3DFACE));
    Frame(hdc, b, GetSysColor(COLOR_3DSHADOW));
    const LONG mx = (b.left + b.right) / 2, my = (b.top + b.bottom) / 2;
    // Up / left for the first button, down / right for the second.
    POINT arrow[3];
    if (horizontal) {
      // The sign gives the direction: -2 puts the tip on the left of its base for the first
      // button, 2 on the right for the second.
      const LONG d = i ? 2 : -2;
      arrow[0] = {mx - d, my - 3}, arrow[1] = {mx - d, my + 3}, arrow[2] = {mx + d, my};
    } else {
      const LONG d = i ? 2 : -2;
      arrow[0] = {mx - 3, my - d}, arrow[1] = {mx + 3, my - d}, arrow[2] = {mx, my + d};
    }
    Polygon(hdc, arrow, 3);
  }
  SelectObject(hdc, oldBrush);
  SelectObject(hdc, oldPen);
}

// Fills the share of the bar that the position takes within the range, then frames the whole
// control.
void WireProgress(HWND h, HDC hdc) {
  const RECT c = Client(h);
  Fill(hdc, c, GetSysColor(COLOR_3DFACE));
  PBRANGE range{};
  SendMessageW(h, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
  const LRESULT pos = SendMessageW(h, PBM_GETPOS, 0, 0);
  // An empty range shows an empty bar. For 0 to 200 at position 50, f is 0.25 and a bar 120 wide
  // is filled for 30 pixels.
  const double f = range.iHigh > range.iLow ? double(pos - range.iLow) / double(range.iHigh - range.iLow) : 0.0;
  RECT bar = c;
  // A vertical bar grows upwards from the bottom. The clamp keeps positions outside the range from
  // drawing beyond the control.
  if (Style(h) & PBS_VERTICAL) bar.top = c.bottom - static_cast<LONG>((c.bottom - c.top) * std::clamp(f, 0.0, 1.0));
  else bar.right = c.left + static_cast<LONG>((c.right - c.left) * std::clamp(f, 0.0, 1.0));
  Fill(hdc, bar, GetSysColor(COLOR_HIGHLIGHT));
  Frame(hdc, c, GetSysColor(COLOR_3DSHADOW));
}

// Any other child control shows as its outline and window text.
void WireOther(HWND h, HDC hdc) {
  const RECT c = Client(h);
  Frame(hdc, c, GetSysColor(COLOR_3DSHADOW));
  Text(hdc, TextOf(h), RECT{c.left + 2, c.top + 1, c.right - 2, c.bottom - 1}, DT_LEFT | DT_TOP | DT_SINGLELINE,
       GetSysColor(COLOR_WINDOWTEXT));
}

}  // namespace

// Asks the parent once for the item height of a fixed-height list box, or for the field and items
// of a combo box, and passes the answers to the control. List boxes with variable heights are
// handled item by item in MeasureOwnerItem.
void MeasureOwnerDrawn(HWND control) {
  const Kind kind = KindOf(control);
  HWND parent = GetParent(control);
  if (!parent) return;
  const UINT id = static_cast<UINT>(GetDlgCtrlID(control));
  const RECT c = Client(control);
  if (kind == Kind::ListBox && (Style(control) & LBS_OWNERDRAWFIXED)) {
    // The structure goes out with a height of 16 already in it, so a parent that doesn't handle
    // the message leaves that default.
    MEASUREITEMSTRUCT mis{ODT_LISTBOX, id, 0, static_cast<UINT>(c.right), 16, 0};
    SendMessageW(parent, WM_MEASUREITEM, id, reinterpret_cast<LPARAM>(&mis));
    // A height of 0 is no answer, so the control keeps the one it has.
    if (mis.itemHeight) SendMessageW(control, LB_SETITEMHEIGHT, 0, static_cast<LPARAM>(mis.itemHeight));
  } else if (kind == Kind::ComboBox && ComboOwnerDrawn(control)) {
    // The selection field first, then the items of a fixed-height list.
    MEASUREITEMSTRUCT field{ODT_COMBOBOX, id, static_cast<UINT>(-1), static_cast<UINT>(c.right), 18, 0};
    SendMessageW(parent, WM_MEASUREITEM, id, reinterpret_cast<LPARAM>(&field));
    if (field.itemHeight)
      SendMessageW(control, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), static_cast<LPARAM>(field.itemHeight));
    // With variable heights, just the selection field is measured here.
    if (Style(control) & CBS_OWNERDRAWFIXED) {
      MEASUREITEMSTRUCT items{ODT_COMBOBOX, id, 0, static_cast<UINT>(c.right), 16, 0};
      SendMessageW(parent, WM_MEASUREITEM, id, reinterpret_cast<LPARAM>(&items));
      if (items.itemHeight) SendMessageW(control, CB_SETITEMHEIGHT, 0, static_cast<LPARAM>(items.itemHeight));
    }
  }
}

// Measures a single item of a variable-height list box. A negative index, as a failed insertion
// returns, does nothing.
void MeasureOwnerItem(HWND control, int index) {
  if (index < 0 || !(Style(control) & LBS_OWNERDRAWVARIABLE)) return;
  HWND parent = GetParent(control);
  if (!parent) return;
  const UINT id = static_cast<UINT>(GetDlgCtrlID(control));
  // The item data goes along so that the parent can tell what it is measuring; it therefore has to
  // be stored in the list before this call.
  MEASUREITEMSTRUCT mis{ODT_LISTBOX, id, static_cast<UINT>(index), static_cast<UINT>(Client(control).right), 16,
                        static_cast<ULONG_PTR>(SendMessageW(control, LB_GETITEMDATA, index, 0))};
  SendMessageW(parent, WM_MEASUREITEM, id, reinterpret_cast<LPARAM>(&mis));
  if (mis.itemHeight) SendMessageW(control, LB_SETITEMHEIGHT, index, static_cast<LPARAM>(mis.itemHeight));
}

// Draws a press or release at once instead of waiting for a paint. The null DC makes SendDrawItem
// open one on the button, and ODA_SELECT tells the parent that just the selection changed.
void RedrawOwnerButton(HWND button, bool pushed) {
  if (KindOf(button) != Kind::Button || !ButtonOwnerDrawn(button) || !IsWindowVisible(button)) return;
  UINT state = CommonState(button) | (pushed ? ODS_SELECTED : 0);
  SendDrawItem(button, nullptr, ODT_BUTTON, 0, ODA_SELECT, state, Client(button), 0);
}

// The entry point for painting one control. Owner-drawn items go to the parent whether or not
// rendering is on; the wireframes are drawn only when it is.
void PaintStandardControl(HWND h, HDC hdc) {
  const Kind kind = KindOf(h);
  // Without a parent there is nobody to ask for colours or drawing, and top-level windows aren't
  // controls.
  if (!GetParent(h) || !(Style(h) & WS_CHILD)) return;
  // A child dialog (a sheet's page) is a background for its own controls.
  if (platform::user::Find(h) && platform::user::Find(h)->isDialog) return;
  // The parent picks the colours first, as it does for every control drawn.
  bool answered = false;
  // Asked even when nothing will be rendered, so a parent sees the same colour messages in both
  // modes.
  HBRUSH face = ControlColour(h, hdc, kind, &answered);
  // A static's text takes the colour its parent set when it answered a brush.
  const COLORREF ink = answered ? GetTextColor(hdc) : GetSysColor(COLOR_WINDOWTEXT);
  const bool render = platform::ui::ControlRendering();
  switch (kind) {
    case Kind::Button:
      if (ButtonOwnerDrawn(h)) {
        // The press state is read back from the button, so a repaint while it is held down still
        // shows it pressed.
        const bool pushed = (SendMessageW(h, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
        SendDrawItem(h, hdc, ODT_BUTTON, 0, ODA_DRAWENTIRE, CommonState(h) | (pushed ? ODS_SELECTED : 0), Client(h), 0);
      } else if (render) {
        WireButton(h, hdc, face);
      }
      break;
    case Kind::Static:
      if (StaticOwnerDrawn(h)) SendDrawItem(h, hdc, ODT_STATIC, 0, ODA_DRAWENTIRE, CommonState(h), Client(h), 0);
      else if (render) WireStatic(h, hdc, face, ink);
      break;
    case Kind::ListBox:
      // An owner draws rows, not the space below them, so the background is filled before the
      // items, and the border added after them.
      if (render && ListOwnerDrawn(h)) {
        const RECT c = Client(h);
        FillRect(hdc, &c, face);
      }
      if (ListOwnerDrawn(h)) DrawOwnerList(h, hdc);
      else if (render) WireList(h, hdc, face);
      if (render && ListOwnerDrawn(h)) Frame(hdc, Client(h), GetSysColor(COLOR_3DSHADOW));
      break;
    case Kind::ComboBox:
      // The frame and arrow come first, since the parent's drawing then goes inside the finished
      // field.
      if (render) WireCombo(h, hdc, face, ComboOwnerDrawn(h));
      if (ComboOwnerDrawn(h)) DrawOwnerCombo(h, hdc);
      break;
    case Kind::Edit:
      if (render) WireEdit(h, hdc, face);
      break;
    case Kind::Trackbar:
      if (render) WireTrackbar(h, hdc);
      break;
    case Kind::Tree:
      if (render) WireTree(h, hdc);
      break;
    case Kind::ListView:
      if (render) WireListView(h, hdc);
      break;
    case Kind::Header:
      if (render) WireHeader(h, hdc);
      break;
    case Kind::Tab:
      if (render) WireTab(h, hdc, face);
      break;
    case Kind::UpDown:
      if (render) WireUpDown(h, hdc);
      break;
    case Kind::Progress:
      if (render) WireProgress(h, hdc);
      break;
    case Kind::Other:
      if (render) WireOther(h, hdc);
      break;
  }
}

}  // namespace platform::user

namespace platform::ui {

// A value set here replaces the unread mark, so the environment setting is no longer consulted.
void SetControlRendering(bool on) { platform::user::g_render = on ? 1 : 0; }

// Reads the setting on first use and remembers the result, so later changes to the environment
// have no effect.
bool ControlRendering() {
  int v = platform::user::g_render.load();
  if (v < 0) {
    const char* setting = std::getenv("TOV_UI_RENDER");
    // The comparison is exact: a missing variable or any other spelling means off.
    v = setting && std::string(setting) == "wireframe" ? 1 : 0;
    int expected = -1;
    // Stores the result only if the value is still -1. If SetControlRendering ran in between, its
    // choice stays, and the reload below returns that choice.
    platform::user::g_render.compare_exchange_strong(expected, v);
    v = platform::user::g_render.load();
  }
  return v == 1;
}

}  // namespace platform::ui
