// The standard controls as window classes with their messages: Button,
// Static, Edit, ComboBox, ListBox, ScrollBar, the trackbar and the tree view.
// Their state lives beside the window; nothing is drawn.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>

#include "platform/text.h"
#include "paint_internal.h"
#include "platform/user_test.h"
#include "user_internal.h"
#include "win32/memory.h"

namespace platform::user {
namespace {

DWORD StyleOf(HWND h) { return (DWORD)GetWindowLongW(h, GWL_STYLE); }

// The position travels in the high word of the message, so it is cut to 16 bits: 70000 arrives as
// 4464. A parent that needs the full value has to ask the control, whose handle is in the last
// argument. A control without a parent sends nothing.
void SendScrollTo(HWND control, bool vertical, WORD code, int pos) {
  HWND parent = ParentOf(control);
  if (!parent) return;
  SendMessageW(parent, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, (WORD)pos), (LPARAM)control);
}

// ---- Button ----
struct ButtonState : ControlState {
  // Holds 0, 1 or 2 for unchecked, checked and indeterminate. ButtonClick relies on these numbers
  // when it steps through three states.
  UINT check = BST_UNCHECKED;
  // Set while the left button is held or by BM_SETSTATE. WM_LBUTTONUP makes a click only when it
  // is set.
  bool pushed = false;
  // The image handles are kept as given and are not freed with the state; whoever set them still
  // owns them.
  HANDLE bitmap = nullptr;
  HANDLE icon = nullptr;
};

// Button types outside this list have no check mark: BM_GETCHECK reports them as unchecked and
// BM_SETCHECK leaves them alone.
bool IsCheckType(DWORD type) {
  switch (type) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
    case BS_3STATE:
    case BS_AUTO3STATE: return true;
    default: return false;
  }
}

// The automatic radio buttons of the control's group, itself included.
std::vector<HWND> RadioGroup(HWND button) {
  std::vector<HWND> siblings;
  HWND parent = GetParent(button);
  // The siblings are gathered in window order, since a group is defined by that order: it begins
  // at a control with WS_GROUP and runs up to the next one that has it.
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) siblings.push_back(c);
  auto at = std::find(siblings.begin(), siblings.end(), button);
  if (at == siblings.end()) return {button};
  // The walk back stops on the control that carries WS_GROUP, which may be the button itself. The
  // walk forward starts one past the button, so its own WS_GROUP does not end the group. With A
  // and D marked in the row A B C D, a click on B gives A, B and C.
  auto first = at;
  while (first != siblings.begin() && !(StyleOf(*first) & WS_GROUP)) --first;
  auto last = at + 1;
  while (last != siblings.end() && !(StyleOf(*last) & WS_GROUP)) ++last;
  std::vector<HWND> group;
  for (auto it = first; it != last; ++it) {
    auto c = StateOf<ButtonState>(*it);
    // Other controls that stand inside the group, and radio buttons without the automatic style,
    // are left out, so a click does not change their check.
    if (c && (StyleOf(*it) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) group.push_back(*it);
  }
  return group;
}

// Mouse, space bar and BM_CLICK all end here. The check is changed before BN_CLICKED is sent, so a
// parent that reads it in its handler gets the new value. A disabled button neither changes nor
// notifies.
void ButtonClick(HWND h) {
  if (!IsWindowEnabled(h)) return;
  auto* s = StateOf<ButtonState>(h);
  if (!s) return;
  switch (StyleOf(h) & BS_TYPEMASK) {
    // An indeterminate value also turns into checked here, since only an exact BST_CHECKED is
    // switched off.
    case BS_AUTOCHECKBOX: s->check = s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED; break;
    // The cycle is unchecked, checked, indeterminate and back: 0, 1, 2, 0.
    case BS_AUTO3STATE: s->check = (s->check + 1) % 3; break;
    case BS_AUTORADIOBUTTON:
      for (HWND other : RadioGroup(h)) {
        auto* o = StateOf<ButtonState>(other);
        if (o) o->check = other == h ? BST_CHECKED : BST_UNCHECKED;
      }
      break;
    default: break;
  }
  InvalidateRect(h, nullptr, TRUE);
  // This comes last because the parent's handler may destroy the button; the state is not touched
  // after it.
  NotifyParentCommand(h, BN_CLICKED);
}

LRESULT CALLBACK ButtonProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  // The state is attached while the window is being created. Messages that arrive when there is no
  // state go to the default procedure, which is why the pointer is tested below. The other control
  // procedures that keep state follow the same pattern.
  if (m == WM_NCCREATE) {
    AttachState(h, std::make_unique<ButtonState>());
    return DefWindowProcW(h, m, wp, lp);
  }
  auto* s = StateOf<ButtonState>(h);
  if (!s) return DefWindowProcW(h, m, wp, lp);
  DWORD type = StyleOf(h) & BS_TYPEMASK;
  switch (m) {
    case BM_GETCHECK: return IsCheckType(type) ? s->check : BST_UNCHECKED;
    case BM_SETCHECK:
      if (IsCheckType(type)) {
        bool three = type == BS_3STATE || type == BS_AUTO3STATE;
        // A button with two states has no indeterminate value, so 2 is taken as any other nonzero
        // value and checks it. Neither the rest of a radio group nor the parent is told; that
        // belongs to ButtonClick.
        s->check = wp == BST_INDETERMINATE && three ? BST_INDETERMINATE : (wp ? BST_CHECKED : BST_UNCHECKED);
        InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    case BM_GETSTATE:
      // The check value fills the low two bits and the flags sit above it, so a checked button
      // with the focus gives 1 + 8 = 9.
      return (IsCheckType(type) ? s->check : 0) | (s->pushed ? BST_PUSHED : 0) | (GetFocus() == h ? BST_FOCUS : 0);
    case BM_SETSTATE: s->pushed = wp != 0; return 0;
    case BM_SETSTYLE:
      // Only the low word, which holds the button's own style bits, is replaced; the WS_ bits in
      // the high word are kept.
      SetWindowLongW(h, GWL_STYLE, (LONG)((StyleOf(h) & 0xFFFF0000u) | LOWORD(wp)));
      return 0;
    case BM_CLICK: ButtonClick(h); return 0;
    case BM_GETIMAGE: return (LRESULT)(wp == IMAGE_ICON ? s->icon : wp == IMAGE_BITMAP ? s->bitmap : nullptr);
    case BM_SETIMAGE: {
      // Icon and bitmap have separate slots, so setting one leaves the other in place. The
      // previous handle goes back to the caller, who may have to free it. Other image types are
      // refused with 0.
      HANDLE* slot = wp == IMAGE_ICON ? &s->icon : wp == IMAGE_BITMAP ? &s->bitmap : nullptr;
      if (!slot) return 0;
      HANDLE old = *slot;
      *slot = (HANDLE)lp;
      return (LRESULT)old;
    }
    case WM_LBUTTONDOWN:
      s->pushed = true;
      // The capture makes sure that the button also gets the release when the mouse has left it
      // meanwhile.
      SetCapture(h);
      RedrawOwnerButton(h, true);
      return 0;
    case WM_LBUTTONUP:
      // The capture is given up and the pushed flag cleared before the click is reported, because
      // the parent's handler may open a dialog or run its own message loop.
      ReleaseCapture();
      if (s->pushed) {
        s->pushed = false;
        RedrawOwnerButton(h, false);
        ButtonClick(h);
      }
      return 0;
    case WM_KEYDOWN:
      if (wp == VK_SPACE) ButtonClick(h);
      return 0;
    case WM_SETFOCUS:
      if (StyleOf(h) & BS_NOTIFY) NotifyParentCommand(h, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (StyleOf(h) & BS_NOTIFY) NotifyParentCommand(h, BN_KILLFOCUS);
      return 0;
    default: return DefWindowProcW(h, m, wp, lp);
  }
}

// ---- Static ----
struct StaticState : ControlState {
  // Bitmaps and other images are kept apart from icons and cursors, which share the slot below.
  HANDLE image = nullptr;
  HICON icon = nullptr;
};

LRESULT CALLBACK StaticProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_NCCREATE) {
    AttachState(h, std::make_unique<StaticState>());
    return DefWindowProcW(h, m, wp, lp);
  }
  auto* s = StateOf<StaticState>(h);
  if (!s) return DefWindowProcW(h, m, wp, lp);
  switch (m) {
    case STM_SETIMAGE: {
      // An icon set here can be read back through STM_GETICON, and one set through STM_SETICON
      // through STM_GETIMAGE, because both pairs use the same slot. The old handle is returned and
      // not freed.
      HANDLE old = wp == IMAGE_ICON || wp == IMAGE_CURSOR ? (HANDLE)s->icon : s->image;
      if (wp == IMAGE_ICON || wp == IMAGE_CURSOR)
        s->icon = (HICON)lp;
      else
        s->image = (HANDLE)lp;
      return (LRESULT)old;
    }
    case STM_GETIMAGE: return (LRESULT)(wp == IMAGE_ICON || wp == IMAGE_CURSOR ? (HANDLE)s->icon : s->image);
    case STM_SETICON: {
      HICON old = s->icon;
      s->icon = (HICON)wp;
      return (LRESULT)old;
    }
    case STM_GETICON: return (LRESULT)s->icon;
    case WM_LBUTTONUP:
      // A static control reports clicks only when it was created to do so.
      if (StyleOf(h) & SS_NOTIFY) NotifyParentCommand(h, STN_CLICKED);
      return 0;
    default: return DefWindowProcW(h, m, wp, lp);
  }
}

// ---- Edit ----
constexpr UINT kEditDefaultLimit = 32767;
// EM_LIMITTEXT uses this both as the ceiling for a requested limit and as the meaning of a limit
// of 0.
constexpr UINT kEditMaxLimit = 0x7FFFFFFE;

struct EditState : ControlState {
  // The text itself is not kept here: it is the window's text, read through TextOf. The limit
  // holds for typed, pasted and replaced text but not for WM_SETTEXT.
  UINT limit = kEditDefaultLimit;
  // The start is the fixed end of the selection and selEnd the moving end, the caret. The start
  // can therefore be the larger one, and readers put the two in order first.
  size_t selStart = 0;
  size_t selEnd = 0;
  bool modified = false;
};

// The default procedure is asked directly, so neither a subclass nor EditProc sees the query. The
// buffer has one more character for the terminator, which is cut off again before returning.
std::u16string TextOf(HWND h) {
  int n = (int)DefWindowProcW(h, WM_GETTEXTLENGTH, 0, 0);
  std::u16string t((size_t)n + 1, u'\0');
  DefWindowProcW(h, WM_GETTEXT, (WPARAM)(n + 1), (LPARAM)t.data());
  t.resize((size_t)n);
  return t;
}

// The single path by which user edits and EM_REPLACESEL change the text: the selection is replaced
// by the insert, and an empty insert deletes it. With nothing selected and nothing to insert, the
// text and the modified flag stay as they are.
void EditReplace(HWND h, EditState* s, std::u16string insert, bool notify) {
  std::u16string text = TextOf(h);
  // The offsets are held to the present length, since substr throws when it starts past the end.
  size_t a = std::min(s->selStart, text.size()), b = std::min(s->selEnd, text.size());
  if (a > b) std::swap(a, b);
  // The selected text makes room for the new one. With a limit of 10, a text of 8 and 3 selected,
  // 5 characters remain and 5 more fit; an insert of 7 is cut to 5. The comparison comes before
  // the subtraction because these are unsigned: a text already over the limit would otherwise wrap
  // to a huge room.
  size_t room = s->limit > text.size() - (b - a) ? s->limit - (text.size() - (b - a)) : 0;
  bool cut = insert.size() > room;
  if (cut) insert.resize(room);
  if (!insert.empty() || a != b) {
    text = text.substr(0, a) + insert + text.substr(b);
    // The new text goes straight to the default procedure. Sent to the window as WM_SETTEXT, it
    // would reach EditProc's own handler, which moves the caret to 0 and clears the modified flag.
    DefWindowProcW(h, WM_SETTEXT, 0, (LPARAM)text.c_str());
    s->selStart = s->selEnd = a + insert.size();
    s->modified = true;
    if (notify) {
      NotifyParentCommand(h, EN_UPDATE);
      NotifyParentCommand(h, EN_CHANGE);
    }
  }
  // Reported after the part that did fit has gone in, so the parent hears of the change first.
  if (cut && notify) NotifyParentCommand(h, EN_MAXTEXT);
}

LRESULT CALLBACK EditProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_NCCREATE) {
    AttachState(h, std::make_unique<EditState>());
    return DefWindowProcW(h, m, wp, lp);
  }
  auto* s = StateOf<EditState>(h);
  if (!s) return DefWindowProcW(h, m, wp, lp);
  switch (m) {
    case WM_SETTEXT: {
      // Text set by the program is not held to the typing limit.
      DefWindowProcW(h, m, wp, lp);
      // New text from the program starts unmodified with the caret at the front, and the parent is
      // still told of the change.
      s->selStart = s->selEnd = 0;
      s->modified = false;
      NotifyParentCommand(h, EN_UPDATE);
      NotifyParentCommand(h, EN_CHANGE);
      return TRUE;
    }
    case EM_LIMITTEXT: s->limit = wp ? (UINT)std::min<WPARAM>(wp, kEditMaxLimit) : kEditMaxLimit; return 0;
    case EM_GETLIMITTEXT: return s->limit;
    case EM_GETSEL: {
      size_t a = std::min(s->selStart, s->selEnd), b = std::max(s->selStart, s->selEnd);
      if (wp) *reinterpret_cast<DWORD*>(wp) = (DWORD)a;
      if (lp) *reinterpret_cast<DWORD*>(lp) = (DWORD)b;
      // The returned words hold 16 bits each and stop at 65535 for longer texts; the two optional
      // pointers receive the full offsets.
      return MAKELRESULT(std::min<size_t>(a, 0xFFFF), std::min<size_t>(b, 0xFFFF));
    }
    case EM_SETSEL: {
      size_t len = TextOf(h).size();
      int a = (int)(INT_PTR)wp, b = (int)lp;
      // A start of -1 drops the selection and leaves the caret where it is. A negative end means
      // the end of the text, so 0 and -1 select everything, and 2 and -1 in a text of 5 select
      // from 2 to 5.
      if (a == -1) {
        s->selStart = s->selEnd = std::min(s->selEnd, len);
        return 0;
      }
      s->selStart = std::min<size_t>((size_t)std::max(a, 0), len);
      s->selEnd = b < 0 ? len : std::min<size_t>((size_t)b, len);
      return 0;
    }
    // ES_READONLY is not looked at here: it holds back the user, while a program may still replace
    // text.
    case EM_REPLACESEL: EditReplace(h, s, FromPtr(reinterpret_cast<LPCWSTR>(lp)), true); return 0;
    case EM_GETMODIFY: return s->modified ? TRUE : FALSE;
    case EM_SETMODIFY: s->modified = wp != 0; return 0;
    case EM_SETREADONLY: {
      DWORD style = StyleOf(h);
      // The style bit is the only record of the read-only state; typing, deleting, pasting and
      // cutting each test it anew.
      SetWindowLongW(h, GWL_STYLE, (LONG)(wp ? style | ES_READONLY : style & ~(DWORD)ES_READONLY));
      return TRUE;
    }
    case EM_GETLINECOUNT: {
      if (!(StyleOf(h) & ES_MULTILINE)) return 1;
      auto t = TextOf(h);
      // Lines are counted by their line feeds, so "a\r\nb" has 2 and an empty text has 1. Lines
      // that would be wrapped on a screen are not counted.
      return 1 + std::count(t.begin(), t.end(), u'\n');
    }
    case WM_CHAR: {
      DWORD style = StyleOf(h);
      if (style & ES_READONLY) return 0;
      char16_t c = (char16_t)wp;
      if (c == VK_BACK) {
        // Backspace without a selection first selects the character to the left and then deletes
        // the selection. At the start of the text the selection stays empty and EditReplace
        // changes nothing.
        if (s->selStart == s->selEnd && s->selStart > 0) s->selStart--;
        EditReplace(h, s, u"", true);
        return 0;
      }
      // The control characters of Ctrl+A, C, V, X.
      if (c == 0x01) {
        s->selStart = 0;
        s->selEnd = TextOf(h).size();
        return 0;
      }
      if (c == 0x03 || c == 0x16 || c == 0x18) {
        // The clipboard commands are sent to the window rather than called, so a subclass can see
        // or replace them.
        SendMessageW(h, c == 0x03 ? WM_COPY : c == 0x16 ? WM_PASTE : WM_CUT, 0, 0);
        return 0;
      }
      // Remaining control characters are dropped, except that a multi-line field accepts return,
      // line feed and tab. The shortcuts above must be handled before this line, or it would
      // swallow them.
      if (c < 0x20 && !((style & ES_MULTILINE) && (c == u'\r' || c == u'\n' || c == u'\t'))) return 0;
      if ((style & ES_NUMBER) && (c < u'0' || c > u'9')) return 0;
      if (style & ES_UPPERCASE) c = ToUpperChar(c);
      if (style & ES_LOWERCASE) c = ToLowerChar(c);
      EditReplace(h, s, std::u16string(1, c), true);
      return 0;
    }
    case WM_SETFOCUS: NotifyParentCommand(h, EN_SETFOCUS); return 0;
    case WM_KILLFOCUS: NotifyParentCommand(h, EN_KILLFOCUS); return 0;
    case WM_GETDLGCODE:
      // A multi-line field with ES_WANTRETURN asks for all keys, so that Return makes a new line
      // instead of pressing the dialog's default button.
      return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS |
             ((StyleOf(h) & (ES_MULTILINE | ES_WANTRETURN)) == (ES_MULTILINE | ES_WANTRETURN) ? DLGC_WANTALLKEYS : 0);
    case WM_KEYDOWN: {
      size_t len = TextOf(h).size();
      bool shift = GetKeyState(VK_SHIFT) < 0;
      // Movement starts from the moving end. With Shift the other end stays as the anchor: from a
      // caret at 2, two steps right select 2 to 4. A further step without Shift puts both ends at
      // 5.
      size_t caret = s->selEnd;
      switch (wp) {
        case VK_LEFT: caret = caret > 0 ? caret - 1 : 0; break;
        case VK_RIGHT: caret = std::min(len, caret + 1); break;
        case VK_HOME: caret = 0; break;
        case VK_END: caret = len; break;
        case VK_DELETE:
          if (StyleOf(h) & ES_READONLY) return 0;
          // Delete mirrors Backspace: without a selection it takes in the character to the right.
          // At the end of the text there is none and nothing changes.
          if (s->selStart == s->selEnd && s->selEnd < len) s->selEnd++;
          EditReplace(h, s, u"", true);
          return 0;
        case VK_INSERT:
          if (shift) SendMessageW(h, WM_PASTE, 0, 0);
          return 0;
        default: return 0;
      }
      s->selEnd = caret;
      if (!shift) s->selStart = caret;
      return 0;
    }
    case WM_PASTE: {
      if (StyleOf(h) & ES_READONLY) return 0;
      std::u16string text = ClipboardText();
      // A single line takes the clipboard's text up to its first line break.
      if (!(StyleOf(h) & ES_MULTILINE)) {
        size_t br = text.find_first_of(u"\r\n");
        if (br != std::u16string::npos) text.resize(br);
      }
      if (!text.empty()) EditReplace(h, s, text, true);
      return 0;
    }
    case WM_COPY:
    case WM_CUT: {
      std::u16string text = TextOf(h);
      // The two ends are put in order and held to the text's length before the part is cut out.
      size_t a = std::min({s->selStart, s->selEnd, text.size()}), b = std::min(std::max(s->selStart, s->selEnd), text.size());
      // A password field does not give out its text, so cutting from it leaves the text in place
      // as well.
      if (a == b || (StyleOf(h) & ES_PASSWORD)) return 0;
      std::u16string part = text.substr(a, b - a);
      HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (part.size() + 1) * sizeof(char16_t));
      // Once SetClipboardData has taken the block, the clipboard owns it and it must not be freed
      // here. It is freed in the other branch, where the clipboard could not be opened.
      if (mem && OpenClipboard(h)) {
        auto* p = static_cast<char16_t*>(GlobalLock(mem));
        std::memcpy(p, part.c_str(), (part.size() + 1) * sizeof(char16_t));
        GlobalUnlock(mem);
        EmptyClipboard();
        SetClipboardData(CF_UNICODETEXT, mem);
        CloseClipboard();
      } else if (mem) {
        GlobalFree(mem);
      }
      // In a read-only field a cut works as a copy.
      if (m == WM_CUT && !(StyleOf(h) & ES_READONLY)) EditReplace(h, s, u"", true);
      return 0;
    }
    case WM_CLEAR:
      if (!(StyleOf(h) & ES_READONLY)) EditReplace(h, s, u"", true);
      return 0;
    default: return DefWindowProcW(h, m, wp, lp);
  }
}

// ---- The item list of combo and list boxes ----
struct ListItem {
  std::u16string text;
  // The caller's value for the entry. In an owner-drawn list without strings this is the entry
  // itself, and the text stays empty.
  LPARAM data = 0;
  // Used by list boxes with multiple selection; single selection is kept in the list's current
  // index instead.
  bool selected = false;
  int height = 0;  // owner-drawn variable heights; 0 = the list's height
};

struct ListState : ControlState {
  // Combo boxes and list boxes share this state, and each uses some fields that the other does
  // not.
  std::vector<ListItem> items;
  // The selected entry, or -1 for none. Inserting and deleting entries shift it so that it stays
  // with the same entry.
  int current = -1;
  int caret = 0;
  int anchor = 0;
  int top = 0;
  int itemHeight = 16;
  int fieldHeight = 18;
  int listHeight = 0;  // a drop-down combo box's height with its list open
  int horizontalExtent = 0;
  int columnWidth = 0;
  int droppedWidth = 0;
  bool dropped = false;
  int openedAt = -1;   // the selection when the drop-down list opened
  bool tracking = false;  // the left button went down on an entry
  LCID locale = 0x0409;
  UINT textLimit = 0;
};

// An owner-drawn list keeps plain values unless it asks for strings. The answer decides how the
// pointer argument of the add, find and get-text messages is read, so a wrong one would treat a
// number as an address.
bool HasStrings(DWORD style, bool combo) {
  DWORD ownerDraw = combo ? (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE) : (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE);
  DWORD hasStrings = combo ? CBS_HASSTRINGS : LBS_HASSTRINGS;
  return !(style & ownerDraw) || (style & hasStrings);
}

// Prefix (or whole-text) search without regard to case, starting after
// `start` and wrapping round to it; -1 when nothing matches.
int FindItem(const ListState& s, int start, LPARAM key, bool exact, bool strings) {
  int n = (int)s.items.size();
  if (n == 0) return -1;
  // A start outside the list is treated as -1, which begins the search at the first entry.
  if (start < -1 || start >= n) start = -1;
  const std::u16string copy = strings ? FromPtr((LPCWSTR)key) : std::u16string();
  // Each entry is visited once and the start itself comes last. With 4 entries and a start of 2
  // the order is 3, 0, 1, 2; with -1 it is 0, 1, 2, 3.
  for (int k = 1; k <= n; ++k) {
    int i = (start + k) % n;
    const auto& item = s.items[(size_t)i];
    if (!strings) {
      if (item.data == key) return i;
      continue;
    }
    // An empty search text matches the first entry visited in a prefix search, but only an empty
    // entry in an exact one.
    if (exact) {
      if (EqualsNoCase(item.text, copy)) return i;
    } else if (item.text.size() >= copy.size() && EqualsNoCase(std::u16string_view(item.text).substr(0, copy.size()), copy)) {
      return i;
    }
  }
  return -1;
}

ListItem MakeItem(LPARAM lp, bool strings) {
  ListItem item;
  if (strings)
    item.text = FromPtr((LPCWSTR)lp);
  else
    item.data = lp;
  return item;
}

// The index must lie between 0 and the number of entries; the callers check it. A selection at or
// behind the new entry moves along: with entry 2 selected, inserting at 2 makes it 3.
int InsertAt(ListState& s, int index, ListItem item) {
  s.items.insert(s.items.begin() + index, std::move(item));
  if (s.current >= index) s.current++;
  return index;
}

int SortedIndex(const ListState& s, const ListItem& item) {
  // The new entry goes behind those that compare equal, so equal texts keep the order in which
  // they were added. The search assumes that the entries are already in this order.
  auto it = std::upper_bound(s.items.begin(), s.items.end(), item, [](const ListItem& a, const ListItem& b) {
    return CompareNoCase(a.text, b.text) < 0;
  });
  return (int)(it - s.items.begin());
}

bool DeleteAt(ListState& s, int index) {
  if (index < 0 || index >= (int)s.items.size()) return false;
  s.items.erase(s.items.begin() + index);
  // Deleting the selected entry leaves no selection, and deleting one before it moves the index
  // down by one.
  if (s.current == index)
    s.current = -1;
  else if (s.current > index)
    s.current--;
  int n = (int)s.items.size();
  // Caret and top index are held to the last remaining entry, or to 0 when the list has become
  // empty.
  if (s.caret >= n) s.caret = std::max(n - 1, 0);
  if (s.top >= n) s.top = std::max(n - 1, 0);
  return true;
}

// The result is the length without the terminator, and a null buffer asks for the length alone.
// The size of the buffer is not known here, so the caller must provide one character more than
// that length. Without strings the entry's value is copied and its size in bytes returned.
int CopyItemText(const ListState& s, int index, LPARAM buffer, bool strings) {
  if (index < 0 || index >= (int)s.items.size()) return -1;
  const auto& item = s.items[(size_t)index];
  if (!strings) {
    if (buffer) std::memcpy((void*)buffer, &item.data, sizeof item.data);
    return (int)sizeof item.data;
  }
  if (buffer) {
    auto* out = (LPWSTR)buffer;
    std::memcpy(out, item.text.data(), item.text.size() * sizeof(char16_t));
    out[item.text.size()] = 0;
  }
  return (int)item.text.size();
}

// ---- ComboBox ----
void ComboSelect(HWND h, ListState& s, int index) {
  // The index must be -1 or a valid entry, which the callers see to. No notification is sent from
  // here; whether the parent hears of the change depends on the caller.
  s.current = index;
  InvalidateRect(h, nullptr, TRUE);
  std::u16string text = index >= 0 ? s.items[(size_t)index].text : std::u16string();
  // The text goes to the default procedure directly, because ComboProc answers WM_SETTEXT of a
  // drop-down list by searching the entries and selecting again.
  DefWindowProcW(h, WM_SETTEXT, 0, (LPARAM)text.c_str());
}

// Closing the drop-down list: a choice ends with CBN_SELENDOK, a cancel with
// CBN_SELENDCANCEL, then CBN_CLOSEUP; a changed selection then sends
// CBN_SELCHANGE, as the list does when it closes.
void ComboCloseUp(HWND h, ListState& s, bool chosen) {
  // The selection already follows the arrow keys while the list is open, so a cancel has to put
  // the earlier one back. Opened at 1 and moved to 3, Escape returns to 1.
  bool changed = s.current != s.openedAt;
  if (!chosen && changed) {
    ComboSelect(h, s, s.openedAt);
    changed = false;
  }
  NotifyParentCommand(h, chosen ? CBN_SELENDOK : CBN_SELENDCANCEL);
  // The parent may destroy the combo box while handling a notification. The state goes with the
  // window, so this must be known before it is touched again.
  if (!IsWindow(h)) return;
  s.dropped = false;
  NotifyParentCommand(h, CBN_CLOSEUP);
  if (changed && IsWindow(h)) NotifyParentCommand(h, CBN_SELCHANGE);
}

LRESULT CALLBACK ComboProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_NCCREATE) {
    AttachState(h, std::make_unique<ListState>());
    return DefWindowProcW(h, m, wp, lp);
  }
  auto* s = StateOf<ListState>(h);
  if (!s) return DefWindowProcW(h, m, wp, lp);
  DWORD style = StyleOf(h);
  bool strings = HasStrings(style, true);
  // Count and index are taken before the message is handled, so a case that changes the list still
  // sees the old count in n. The index is only meaningful for messages that pass one in the first
  // argument.
  int n = (int)s->items.size();
  int index = (int)(INT_PTR)wp;
  // A combo box with a drop-down list is as tall as its selection field;
  // the height it is created or sized with is that of the open list.
  const bool dropsDown = (style & 3) != CBS_SIMPLE;
  // This asks for the size the window already has. The effect comes from WM_WINDOWPOSCHANGING,
  // which replaces the height on the way.
  auto fitField = [&] {
    RECT r{};
    GetWindowRect(h, &r);
    SetWindowPos(h, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  };
  switch (m) {
    case WM_CREATE: {
      const LRESULT result = DefWindowProcW(h, m, wp, lp);
      if (dropsDown) fitField();
      return result;
    }
    case WM_WINDOWPOSCHANGING: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
      if (dropsDown && pos && !(pos->flags & SWP_NOSIZE)) {
        const int field = s->fieldHeight + 6;
        // A combo box created 150 high stores 150 as the height of its open list and becomes 18 +
        // 6 = 24 high itself. A resize that asks for exactly the field's height leaves the stored
        // list height alone.
        if (pos->cy != field) s->listHeight = pos->cy;
        pos->cy = field;
      }
      return DefWindowProcW(h, m, wp, lp);
    }
    case CB_ADDSTRING: {
      ListItem item = MakeItem(lp, strings);
      // Without strings there is nothing to compare, so the entry goes to the end even when
      // sorting is asked for.
      int at = (style & CBS_SORT) && strings ? SortedIndex(*s, item) : n;
      return InsertAt(*s, at, std::move(item));
    }
    case CB_INSERTSTRING:
      if (index == -1) index = n;
      if (index < 0 || index > n) return CB_ERR;
      return InsertAt(*s, index, MakeItem(lp, strings));
    case CB_DELETESTRING: return DeleteAt(*s, index) ? (LRESULT)s->items.size() : CB_ERR;
    case CB_RESETCONTENT:
      s->items.clear();
      // Clearing the entries also clears the selection and the text in the field.
      ComboSelect(h, *s, -1);
      return CB_OKAY;
    case CB_GETCOUNT: return n;
    case CB_GETCURSEL: return s->current;
    case CB_SETCURSEL:
      // An index of -1 is the usual way to clear the selection, and it returns CB_ERR although the
      // clearing worked.
      if (index < 0 || index >= n) {
        ComboSelect(h, *s, -1);
        return CB_ERR;
      }
      ComboSelect(h, *s, index);
      return index;
    case CB_GETLBTEXT: return CopyItemText(*s, index, lp, strings);
    case CB_GETLBTEXTLEN:
      if (index < 0 || index >= n) return CB_ERR;
      return strings ? (LRESULT)s->items[(size_t)index].text.size() : (LRESULT)sizeof(LPARAM);
    case CB_FINDSTRING: return FindItem(*s, index, lp, false, strings);
    case CB_FINDSTRINGEXACT: return FindItem(*s, index, lp, true, strings);
    case CB_SELECTSTRING: {
      int found = FindItem(*s, index, lp, false, strings);
      if (found < 0) return CB_ERR;
      ComboSelect(h, *s, found);
      return found;
    }
    case CB_GETITEMDATA: return index >= 0 && index < n ? s->items[(size_t)index].data : CB_ERR;
    case CB_SETITEMDATA:
      if (index < 0 || index >= n) return CB_ERR;
      s->items[(size_t)index].data = lp;
      return TRUE;
    case CB_SETDROPPEDWIDTH:
    case CB_GETDROPPEDWIDTH: {
      if (m == CB_SETDROPPEDWIDTH) {
        if (index < 0) return CB_ERR;
        s->droppedWidth = index;
      }
      RECT r;
      GetClientRect(h, &r);
      // Setting and getting share this result: the stored width, but not less than the width of
      // the control itself.
      return std::max<LRESULT>(s->droppedWidth, r.right);
    }
    case CB_SETITEMHEIGHT:
      if (lp < 1 || lp > 255) return CB_ERR;
      // The index -1 stands for the selection field. A drop-down combo box is then resized at
      // once, since its window height follows from the field's; any other index sets the height
      // common to all entries.
      if (index == -1) {
        s->fieldHeight = (int)lp;
        if (dropsDown) fitField();
      } else {
        s->itemHeight = (int)lp;
      }
      return 0;
    case CB_GETITEMHEIGHT: return index == -1 ? s->fieldHeight : s->itemHeight;
    case CB_SHOWDROPDOWN:
      // Asking for the state the list is already in sends nothing. The selection is noted at this
      // moment so that ComboCloseUp can tell a change and undo it on a cancel.
      if ((wp != 0) != s->dropped) {
        s->dropped = wp != 0;
        s->openedAt = s->current;
        NotifyParentCommand(h, s->dropped ? CBN_DROPDOWN : CBN_CLOSEUP);
      }
      return TRUE;
    case CB_GETDROPPEDSTATE: return s->dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r) return CB_ERR;
      GetWindowRect(h, r);
      r->right = r->left + (LONG)SendMessageW(h, CB_GETDROPPEDWIDTH, 0, 0);
      // The height counts the field and between 1 and 30 entries. With 5 entries it is 18 + 16 * 5
      // = 98, and an empty list still shows one row, 34.
      r->bottom = r->top + s->fieldHeight + s->itemHeight * std::max(1, std::min(n, 30));
      return TRUE;
    }
    case CB_LIMITTEXT: s->textLimit = (UINT)wp; return TRUE;
    case CB_SETLOCALE: {
      LCID old = s->locale;
      s->locale = (LCID)wp;
      return old;
    }
    case CB_GETLOCALE: return s->locale;
    case CB_GETTOPINDEX: return s->top;
    case CB_SETTOPINDEX:
      if (index < 0 || index >= n) return CB_ERR;
      s->top = index;
      return 0;
    case CB_GETHORIZONTALEXTENT: return s->horizontalExtent;
    case CB_SETHORIZONTALEXTENT: s->horizontalExtent = index; return 0;
    case CB_INITSTORAGE: return (LRESULT)(s->items.size() + wp);
    case CB_SETEXTENDEDUI:
    case CB_GETEXTENDEDUI: return 0;
    case WM_SETTEXT:
      if ((style & 3) == CBS_DROPDOWNLIST) {
        // A list without an edit field shows only its entries.
        int found = FindItem(*s, -1, lp, true, strings);
        if (found < 0) return CB_ERR;
        ComboSelect(h, *s, found);
        return TRUE;
      }
      return DefWindowProcW(h, m, wp, lp);
    case WM_SETFOCUS: NotifyParentCommand(h, CBN_SETFOCUS); return 0;
    case WM_KILLFOCUS:
      // Losing the focus with the list open counts as a cancel, so the earlier selection is
      // restored before the parent hears of the lost focus.
      if (s->dropped) ComboCloseUp(h, *s, false);
      NotifyParentCommand(h, CBN_KILLFOCUS);
      return 0;
    case WM_GETDLGCODE:
      // An open list takes Return and Escape itself.
      return DLGC_WANTARROWS | DLGC_WANTCHARS | (s->dropped ? DLGC_WANTMESSAGE : 0);
    case WM_LBUTTONDOWN:
      // A click on the field opens the list, a second one closes it.
      if (GetFocus() != h) SetFocus(h);
      if (s->dropped)
        ComboCloseUp(h, *s, true);
      else
        SendMessageW(h, CB_SHOWDROPDOWN, TRUE, 0);
      return 0;
    case WM_KEYDOWN: {
      bool alt = GetKeyState(VK_MENU) < 0;
      // This test stands before the arrow handling, so an arrow with Alt held opens or closes the
      // list and does not move the selection.
      if (wp == VK_F4 || (alt && (wp == VK_DOWN || wp == VK_UP))) {
        if (s->dropped)
          ComboCloseUp(h, *s, true);
        else
          SendMessageW(h, CB_SHOWDROPDOWN, TRUE, 0);
        return 0;
      }
      if (s->dropped && (wp == VK_RETURN || wp == VK_ESCAPE)) {
        ComboCloseUp(h, *s, wp == VK_RETURN);
        return 0;
      }
      int to = s->current;
      // With nothing selected, Down starts at entry 0. In an empty list the target may come out as
      // -1 or 0, and the test on n below stops both.
      if (wp == VK_DOWN || wp == VK_RIGHT) to = std::min(n - 1, s->current + 1);
      if (wp == VK_UP || wp == VK_LEFT) to = std::max(0, s->current - 1);
      if (wp == VK_HOME) to = 0;
      if (wp == VK_END) to = n - 1;
      if (n > 0 && to >= 0 && to != s->current) {
        ComboSelect(h, *s, to);
        NotifyParentCommand(h, CBN_SELCHANGE);
        // With the list open, CBN_SELENDOK waits until ComboCloseUp; with it closed, the key press
        // itself is the final choice.
        if (!s->dropped && IsWindow(h)) NotifyParentCommand(h, CBN_SELENDOK);
      }
      return 0;
    }
    case WM_CHAR: {
      if ((style & 3) != CBS_DROPDOWNLIST || n == 0) return 0;
      // A typed letter picks the next entry that starts with it.
      char16_t c[2] = {(char16_t)wp, 0};
      // The search starts behind the selected entry, so pressing the same letter again moves on.
      // With Apple, Avocado and Pear and Apple selected, "a" goes to Avocado and then back to
      // Apple.
      int found = FindItem(*s, s->current, (LPARAM)c, false, strings);
      if (found >= 0 && found != s->current) {
        ComboSelect(h, *s, found);
        NotifyParentCommand(h, CBN_SELCHANGE);
        if (!s->dropped && IsWindow(h)) NotifyParentCommand(h, CBN_SELENDOK);
      }
      return 0;
    }
    default: return DefWindowProcW(h, m, wp, lp);
  }
}

// ---- ListBox ----
bool MultiSelect(DWORD style) { return (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

// A height of 0 means that the entry has none of its own and uses the list's.
int HeightOf(const ListState& s, int i) {
  int h = s.items[(size_t)i].height;
  return h ? h : s.itemHeight;
}

LONG ClientHeight(HWND h) {
  RECT r{};
  GetClientRect(h, &r);
  return r.bottom - r.top;
}

// The keyboard or the mouse moved the list's selection (single selection)
// or its caret (multiple selection) to an entry. The message goes through
// the window's procedure, so a subclass sees it as the program's own.
void ListMoveTo(HWND h, ListState& s, int to, DWORD style) {
  if (to < 0 || to >= (int)s.items.size()) return;
  // With LBS_MULTIPLESEL moving and selecting are separate: the caret moves without a
  // notification, and the space bar or a click switches an entry.
  if (style & LBS_MULTIPLESEL) {
    s.caret = to;
    return;
  }
  if (style & LBS_EXTENDEDSEL) {
    // In an extended list a plain move selects the target alone and makes it the anchor as well.
    for (size_t i = 0; i < s.items.size(); ++i) s.items[i].selected = (int)i == to;
    s.caret = s.anchor = to;
  } else {
    // A move to the entry already selected sends nothing, so dragging within one row does not
    // repeat LBN_SELCHANGE.
    if (s.current == to) return;
    SendMessageW(h, LB_SETCURSEL, (WPARAM)to, 0);
  }
  if (style & LBS_NOTIFY) NotifyParentCommand(h, LBN_SELCHANGE);
}

LRESULT CALLBACK ListProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_NCCREATE) {
    AttachState(h, std::make_unique<ListState>());
    return DefWindowProcW(h, m, wp, lp);
  }
  auto* s = StateOf<ListState>(h);
  if (!s) return DefWindowProcW(h, m, wp, lp);
  DWORD style = StyleOf(h);
  bool strings = HasStrings(style, false);
  bool multi = MultiSelect(style);
  int n = (int)s->items.size();
  int index = (int)(INT_PTR)wp;
  switch (m) {
    case LB_ADDSTRING: {
      ListItem item = MakeItem(lp, strings);
      int at = (style & LBS_SORT) && strings ? SortedIndex(*s, item) : n;
      int added = InsertAt(*s, at, std::move(item));
      // The entry is measured after it was inserted, since the request names it by its final
      // index.
      MeasureOwnerItem(h, added);
      InvalidateRect(h, nullptr, TRUE);
      return added;
    }
    case LB_INSERTSTRING: {
      if (index == -1) index = n;
      if (index < 0 || index > n) return LB_ERR;
      int added = InsertAt(*s, index, MakeItem(lp, strings));
      MeasureOwnerItem(h, added);
      InvalidateRect(h, nullptr, TRUE);
      return added;
    }
    case LB_DELETESTRING: return DeleteAt(*s, index) ? (LRESULT)s->items.size() : LB_ERR;
    case LB_RESETCONTENT:
      s->items.clear();
      s->current = -1;
      s->caret = s->anchor = s->top = 0;
      return 0;
    case LB_GETCOUNT: return n;
    case LB_GETTEXT: return CopyItemText(*s, index, lp, strings);
    case LB_GETTEXTLEN:
      if (index < 0 || index >= n) return LB_ERR;
      return strings ? (LRESULT)s->items[(size_t)index].text.size() : (LRESULT)sizeof(LPARAM);
    case LB_FINDSTRING: return FindItem(*s, index, lp, false, strings);
    case LB_FINDSTRINGEXACT: return FindItem(*s, index, lp, true, strings);
    case LB_SELECTSTRING: {
      if (multi) return LB_ERR;
      int found = FindItem(*s, index, lp, false, strings);
      if (found < 0) return LB_ERR;
      s->current = s->caret = found;
      return found;
    }
    case LB_GETITEMDATA: return index >= 0 && index < n ? s->items[(size_t)index].data : LB_ERR;
    case LB_SETITEMDATA:
      if (index < 0 || index >= n) return LB_ERR;
      s->items[(size_t)index].data = lp;
      return TRUE;
    case LB_GETCURSEL:
      // With multiple selection there is no single selected entry, so the caret is reported.
      if (multi) return n ? s->caret : LB_ERR;
      return s->current;
    case LB_SETCURSEL:
      InvalidateRect(h, nullptr, TRUE);
      if (multi) return LB_ERR;
      // Clearing the selection with -1 returns LB_ERR even though it succeeds; any other index
      // outside the list returns the same and leaves the selection as it was.
      if (index == -1) {
        s->current = -1;
        return LB_ERR;
      }
      if (index < 0 || index >= n) return LB_ERR;
      s->current = s->caret = index;
      return index;
    case LB_SETSEL: {
      InvalidateRect(h, nullptr, TRUE);
      if (!multi) return LB_ERR;
      // Unlike most messages here, this one has the index in the second argument and the new state
      // in the first. An index of -1 sets all entries and leaves the caret alone.
      int which = (int)lp;
      if (which == -1) {
        for (auto& it : s->items) it.selected = wp != 0;
        return 0;
      }
      if (which < 0 || which >= n) return LB_ERR;
      s->items[(size_t)which].selected = wp != 0;
      s->caret = s->anchor = which;
      return 0;
    }
    case LB_GETSEL:
      if (index < 0 || index >= n) return LB_ERR;
      return multi ? (s->items[(size_t)index].selected ? 1 : 0) : (index == s->current ? 1 : 0);
    case LB_GETSELCOUNT:
      if (!multi) return LB_ERR;
      return std::count_if(s->items.begin(), s->items.end(), [](const ListItem& i) { return i.selected; });
    case LB_GETSELITEMS: {
      if (!multi) return LB_ERR;
      auto* out = reinterpret_cast<int*>(lp);
      int count = 0;
      // The first argument is here the number of slots in the caller's array, not an entry, so the
      // copying stops at whichever runs out first.
      for (int i = 0; i < n && count < index; ++i)
        if (s->items[(size_t)i].selected) {
          if (out) out[count] = i;
          ++count;
        }
      return count;
    }
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX: {
      if (!multi) return LB_ERR;
      int first, last;
      bool select;
      if (m == LB_SELITEMRANGE) {
        first = LOWORD(lp);
        last = HIWORD(lp);
        select = wp != 0;
      } else {
        first = index;
        last = (int)lp;
        // The extended form has no flag for the state: the order of the two ends carries it. 2 and
        // 5 selects entries 2 to 5, while 5 and 2 deselects the same ones. The plain form packs
        // both ends into one argument and takes the state from the other.
        select = first <= last;
        if (!select) std::swap(first, last);
      }
      if (first > last) std::swap(first, last);
      for (int i = std::max(first, 0); i <= last && i < n; ++i) s->items[(size_t)i].selected = select;
      return 0;
    }
    case LB_SETANCHORINDEX:
      if (index < 0 || index >= n) return LB_ERR;
      s->anchor = index;
      return 0;
    case LB_GETANCHORINDEX: return s->anchor;
    case LB_SETCARETINDEX:
      if (index < 0 || index >= n) return LB_ERR;
      s->caret = index;
      return 0;
    case LB_GETCARETINDEX: return s->caret;
    case LB_GETTOPINDEX: return s->top;
    case LB_SETTOPINDEX:
      if (index < 0 || (n && index >= n)) return LB_ERR;
      s->top = index;
      return 0;
    case LB_GETHORIZONTALEXTENT: return s->horizontalExtent;
    case LB_SETHORIZONTALEXTENT: s->horizontalExtent = index; return 0;
    case LB_SETCOLUMNWIDTH: s->columnWidth = index; return 0;
    case LB_SETTABSTOPS: return (style & LBS_USETABSTOPS) ? TRUE : FALSE;
    case LB_GETLOCALE: return s->locale;
    case LB_SETLOCALE: {
      LCID old = s->locale;
      s->locale = (LCID)wp;
      return old;
    }
    case LB_SETITEMHEIGHT: {
      int height = LOWORD(lp);
      if (height < 1 || height > 255) return LB_ERR;
      // A list with variable heights stores the height with the entry and needs a valid index;
      // otherwise one height serves the whole list and the index is ignored.
      if (style & LBS_OWNERDRAWVARIABLE) {
        if (index < 0 || index >= n) return LB_ERR;
        s->items[(size_t)index].height = height;
      } else {
        s->itemHeight = height;
      }
      return 0;
    }
    case LB_GETITEMHEIGHT:
      if ((style & LBS_OWNERDRAWVARIABLE) && index >= 0 && index < n) return HeightOf(*s, index);
      return s->itemHeight;
    case LB_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      // An empty list still answers for index 0, with a row of the list's height.
      if (!r || index < 0 || (index >= n && !(n == 0 && index == 0))) return LB_ERR;
      RECT client;
      GetClientRect(h, &client);
      int y = 0;
      // Positions count from the top entry, so entries above it get negative ones. With a top of 2
      // and rows of 16, entry 4 lies at 32 to 48 and entry 1 at -16 to 0.
      if (index >= s->top)
        for (int i = s->top; i < index; ++i) y += HeightOf(*s, i);
      else
        for (int i = index; i < s->top; ++i) y -= HeightOf(*s, i);
      *r = RECT{0, y, client.right, y + (index < n ? HeightOf(*s, index) : s->itemHeight)};
      return 1;
    }
    case LB_ITEMFROMPOINT: {
      int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
      RECT client;
      GetClientRect(h, &client);
      bool outside = x < 0 || y < 0 || x >= client.right || y >= client.bottom;
      if (n == 0) return MAKELRESULT(0, 1);
      int i = s->top, at = 0;
      // The loop adds up heights until the point falls inside an entry, and it stops at the last
      // one. With three rows of 16 and top 0, y = 20 gives entry 1. At y = 100 it gives entry 2
      // with the outside flag set in the high word.
      while (i < n - 1 && y >= at + HeightOf(*s, i)) {
        at += HeightOf(*s, i);
        ++i;
      }
      if (y >= at + HeightOf(*s, i)) outside = true;
      if (y < 0) i = s->top;
      return MAKELRESULT(i, outside ? 1 : 0);
    }
    case LB_INITSTORAGE: return (LRESULT)(s->items.size() + wp);
    case LB_SETCOUNT: return LB_ERR;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN: {
      if (n == 0) return 0;
      // Movement starts at the caret with multiple selection and at the selected entry otherwise,
      // where -1 means that nothing is selected yet.
      int from = multi ? s->caret : s->current;
      // A page is one row less than fits, so one row of the old page stays in sight: 100 high with
      // rows of 16 holds 6 and moves 5. It is at least 1, so the key has an effect in a very low
      // list too.
      int page = std::max(1, (int)(ClientHeight(h) / std::max(1, s->itemHeight)) - 1);
      int to = from;
      switch (wp) {
        case VK_DOWN:
        case VK_RIGHT: to = from < 0 ? 0 : std::min(n - 1, from + 1); break;
        case VK_UP:
        case VK_LEFT: to = from < 0 ? 0 : std::max(0, from - 1); break;
        case VK_HOME: to = 0; break;
        case VK_END: to = n - 1; break;
        case VK_NEXT: to = std::min(n - 1, std::max(from, 0) + page); break;
        case VK_PRIOR: to = std::max(0, from - page); break;
        case VK_SPACE:
          if ((style & LBS_MULTIPLESEL) && from >= 0) {
            s->items[(size_t)from].selected = !s->items[(size_t)from].selected;
            if (style & LBS_NOTIFY) NotifyParentCommand(h, LBN_SELCHANGE);
          }
          return 0;
        default: return 0;
      }
      ListMoveTo(h, *s, to, style);
      return 0;
    }
    case WM_CHAR: {
      if (n == 0 || (char16_t)wp < 0x20) return 0;
      // Typed letters pick the next entry that starts with the letter.
      char16_t c[2] = {(char16_t)wp, 0};
      int found = FindItem(*s, multi ? s->caret : s->current, (LPARAM)c, false, strings);
      if (found >= 0) ListMoveTo(h, *s, found, style);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetFocus() != h) SetFocus(h);
      LRESULT hit = SendMessageW(h, LB_ITEMFROMPOINT, 0, lp);
      // A click below the last entry takes the focus but changes no selection and starts no drag.
      if (HIWORD(hit) || n == 0) return 0;
      int at = (int)LOWORD(hit);
      if (m == WM_LBUTTONDBLCLK) {
        // The second click of a double click leaves the selection alone; the first one has already
        // set it.
        if (style & LBS_NOTIFY) NotifyParentCommand(h, LBN_DBLCLK);
        return 0;
      }
      SetCapture(h);
      // Capture and flag are set before the selection changes, and WM_MOUSEMOVE moves the
      // selection only while the flag is set. The release clears it and gives the capture back.
      s->tracking = true;
      if (style & LBS_MULTIPLESEL) {
        s->items[(size_t)at].selected = !s->items[(size_t)at].selected;
        s->caret = s->anchor = at;
        if (style & LBS_NOTIFY) NotifyParentCommand(h, LBN_SELCHANGE);
      } else {
        ListMoveTo(h, *s, at, style);
      }
      return 0;
    }
    case WM_MOUSEMOVE: {
      // Dragging with the button down moves the selection along.
      if (!s->tracking || !(wp & MK_LBUTTON) || (style & LBS_MULTIPLESEL)) return 0;
      LRESULT hit = SendMessageW(h, LB_ITEMFROMPOINT, 0, lp);
      if (!HIWORD(hit) && n > 0) ListMoveTo(h, *s, (int)LOWORD(hit), style);
      return 0;
    }
    case WM_LBUTTONUP:
      if (s->tracking) {
        s->tracking = false;
        ReleaseCapture();
      }
      return 0;
    case WM_SETFOCUS:
      if (style & LBS_NOTIFY) NotifyParentCommand(h, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (style & LBS_NOTIFY) NotifyParentCommand(h, LBN_KILLFOCUS);
      return 0;
    default: return DefWindowProcW(h, m, wp, lp);
  }
}

// ---- ScrollBar (a placeholder in dialog templates) ----
LRESULT CALLBACK ScrollBarProc(HWND h, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(h, m, wp, lp); }

// ---- Trackbar ----
struct TrackbarState : ControlState {
  int min = 0;
  int max = 100;
  int pos = 0;
  // The distance between automatic ticks, at least 1 so that the loop that counts them moves
  // forward.
  int freq = 1;
  int page = 20;
  int line = 1;
  // Ticks set one by one, kept sorted and without duplicates. The two ends of the range are not
  // among them.
  std::vector<int> tics;
};

// Called after each change of position or range. The upper bound is raised to the minimum when the
// range is reversed, because std::clamp requires ordered bounds: with a minimum of 50 and a
// maximum of 10 the position becomes 50.
void TrackbarClamp(TrackbarState* s) { s->pos = std::clamp(s->pos, s->min, std::max(s->min, s->max)); }

LRESULT CALLBACK TrackbarProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_NCCREATE) {
    AttachState(h, std::make_unique<TrackbarState>());
    return DefWindowProcW(h, m, wp, lp);
  }
  auto* s = StateOf<TrackbarState>(h);
  if (!s) return DefWindowProcW(h, m, wp, lp);
  DWORD style = StyleOf(h);
  switch (m) {
    case TBM_GETPOS: return s->pos;
    case TBM_GETRANGEMIN: return s->min;
    case TBM_GETRANGEMAX: return s->max;
    case TBM_SETPOS:
      s->pos = (int)lp;
      TrackbarClamp(s);
      return 0;
    case TBM_SETRANGE:
      // Both ends are read as signed 16-bit values, so a range may start below zero. Limits beyond
      // 16 bits need the two separate messages below.
      s->min = (SHORT)LOWORD(lp);
      s->max = (SHORT)HIWORD(lp);
      TrackbarClamp(s);
      return 0;
    case TBM_SETRANGEMIN:
      s->min = (int)lp;
      TrackbarClamp(s);
      return 0;
    case TBM_SETRANGEMAX:
      s->max = (int)lp;
      TrackbarClamp(s);
      return 0;
    case TBM_SETTICFREQ: s->freq = std::max<int>((int)(INT_PTR)wp, 1); return 0;
    case TBM_SETTIC: {
      int at = (int)lp;
      // The ends already have ticks of their own, so only positions strictly between them are
      // accepted. A position that is already there is not stored twice but still counts as
      // success.
      if (at <= s->min || at >= s->max) return FALSE;
      if (std::find(s->tics.begin(), s->tics.end(), at) == s->tics.end()) s->tics.push_back(at);
      std::sort(s->tics.begin(), s->tics.end());
      return TRUE;
    }
    case TBM_GETTIC: {
      int i = (int)(INT_PTR)wp;
      return i >= 0 && i < (int)s->tics.size() ? s->tics[(size_t)i] : -1;
    }
    case TBM_CLEARTICS: s->tics.clear(); return 0;
    case TBM_GETNUMTICS: {
      if (style & TBS_NOTICKS) return 0;
      int interior = 0;
      if (style & TBS_AUTOTICKS) {
        // The ends are added below, so only the ticks between them are counted. From 0 to 100 in
        // steps of 20 these are 20, 40, 60 and 80, which makes 6 in all.
        for (int v = s->min + s->freq; v < s->max; v += s->freq) ++interior;
      } else {
        interior = (int)s->tics.size();
      }
      return 2 + interior;
    }
    case TBM_SETPAGESIZE: {
      int old = s->page;
      s->page = (int)lp;
      return old;
    }
    case TBM_GETPAGESIZE: return s->page;
    case TBM_SETLINESIZE: {
      int old = s->line;
      s->line = (int)lp;
      return old;
    }
    case TBM_GETLINESIZE: return s->line;
    case WM_KEYDOWN: {
      WORD code;
      int to = s->pos;
      switch (wp) {
        case VK_RIGHT:
        case VK_DOWN: code = TB_LINEDOWN; to += s->line; break;
        case VK_LEFT:
        case VK_UP: code = TB_LINEUP; to -= s->line; break;
        case VK_NEXT: code = TB_PAGEDOWN; to += s->page; break;
        case VK_PRIOR: code = TB_PAGEUP; to -= s->page; break;
        case VK_HOME: code = TB_TOP; to = s->min; break;
        case VK_END: code = TB_BOTTOM; to = s->max; break;
        default: return 0;
      }
      int before = s->pos;
      s->pos = to;
      TrackbarClamp(s);
      // The parent is told only when the position really moved, so a key pressed at the end of the
      // range is silent. The messages carry 0 instead of the position, which the parent reads with
      // TBM_GETPOS; it is stored before they are sent.
      if (s->pos != before) {
        bool vertical = (style & TBS_VERT) != 0;
        SendScrollTo(h, vertical, code, 0);
        SendScrollTo(h, vertical, TB_ENDTRACK, 0);
      }
      return 0;
    }
    default: return DefWindowProcW(h, m, wp, lp);
  }
}

// ---- Tree view ----
std::atomic<uintptr_t> g_nextTreeItem{0x1000};

struct TreeItem {
  HTREEITEM handle = nullptr;
  // Parent and children are plain pointers; the item is owned by the tree's map. A top-level item
  // points to the tree's root and not to null, which the loops that climb upwards rely on.
  TreeItem* parent = nullptr;
  std::vector<TreeItem*> children;
  std::u16string text;
  bool textCallback = false;
  int image = 0;
  int selectedImage = 0;
  // A nonzero value given by the owner takes precedence when the tree is asked whether the item
  // has children.
  int childrenFlag = 0;
  LPARAM lParam = 0;
  UINT state = 0;
};

struct TreeState : ControlState {
  // Stands above the top-level items and has no handle. It is not in the map, so a lookup does not
  // find it and the item count leaves it out.
  TreeItem root;
  // Owns the items by handle. The pointers in the children lists and in the selection are valid as
  // long as the entry here exists.
  std::map<uintptr_t, std::unique_ptr<TreeItem>> items;
  TreeItem* selected = nullptr;
  HIMAGELIST normalList = nullptr;
  HIMAGELIST stateList = nullptr;
  int indent = 19;
  int itemHeight = 16;
  COLORREF background = (COLORREF)-1;
  COLORREF textColor = (COLORREF)-1;
};

// A handle is looked up as a number and not followed as a pointer, so an unknown or deleted one
// gives null. Handles come from a counter that grows by 0x10, so a deleted item's handle is not
// given out again soon to another.
TreeItem* Lookup(TreeState& s, HTREEITEM h) {
  auto it = s.items.find((uintptr_t)h);
  return it == s.items.end() ? nullptr : it->second.get();
}

void FillTvItem(const TreeItem& item, TVITEMW* tv) {
  tv->mask = TVIF_HANDLE | TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE | TVIF_CHILDREN;
  tv->hItem = item.handle;
  tv->state = item.state;
  tv->stateMask = 0xFFFF;
  // The text is not passed along in notifications; a parent that needs it asks for it with the
  // handle.
  tv->pszText = nullptr;
  tv->cchTextMax = 0;
  tv->iImage = item.image;
  tv->iSelectedImage = item.selectedImage;
  tv->cChildren = item.childrenFlag;
  tv->lParam = item.lParam;
}

// The parent handles this before the call returns, so the structure may live on the stack. Its
// answer is passed back, and for TVN_SELCHANGING a nonzero one forbids the change. A tree without
// a parent gets 0, which allows it.
LRESULT NotifyTree(HWND tree, UINT code, UINT action, const TreeItem* oldItem, const TreeItem* newItem) {
  HWND parent = ParentOf(tree);
  if (!parent) return 0;
  NMTREEVIEWW nm{};
  nm.hdr.hwndFrom = tree;
  nm.hdr.idFrom = (UINT_PTR)ControlId(tree);
  nm.hdr.code = code;
  nm.action = action;
  if (oldItem) FillTvItem(*oldItem, &nm.itemOld);
  if (newItem) FillTvItem(*newItem, &nm.itemNew);
  return SendMessageW(parent, WM_NOTIFY, nm.hdr.idFrom, (LPARAM)&nm);
}

void ApplyTvItem(TreeItem& item, const TVITEMW& tv) {
  if (tv.mask & TVIF_TEXT) {
    // The callback marker is a special pointer value and not a string, so it is recognised before
    // the text is read.
    item.textCallback = tv.pszText == LPSTR_TEXTCALLBACKW;
    item.text = item.textCallback ? std::u16string() : FromPtr(tv.pszText);
  }
  if (tv.mask & TVIF_IMAGE) item.image = tv.iImage;
  if (tv.mask & TVIF_SELECTEDIMAGE) item.selectedImage = tv.iSelectedImage;
  if (tv.mask & TVIF_PARAM) item.lParam = tv.lParam;
  if (tv.mask & TVIF_CHILDREN) item.childrenFlag = tv.cChildren;
  if (tv.mask & TVIF_STATE) {
    // The selection belongs to the tree; it is changed through TVM_SELECTITEM.
    UINT mask = tv.stateMask & ~(UINT)TVIS_SELECTED;
    item.state = (item.state & ~mask) | (tv.state & mask);
  }
}

void DeleteTreeItem(HWND tree, TreeState& s, TreeItem* item) {
  // A copy is walked because each deletion removes the child from the original list.
  auto children = item->children;
  for (auto* c : children) DeleteTreeItem(tree, s, c);
  // The notification goes out while the item still exists, so that the owner can take back the
  // value it stored there. Children go first, so the owner hears of them before their parent. The
  // item is freed by the last line, after which the pointer must not be used.
  NotifyTree(tree, TVN_DELETEITEMW, 0, item, nullptr);
  if (s.selected == item) s.selected = nullptr;
  auto& siblings = item->parent->children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), item), siblings.end());
  s.items.erase((uintptr_t)item->handle);
}

bool Expanded(const TreeItem* item) { return (item->state & TVIS_EXPANDED) != 0; }

// The items shown in order: top-level items, and the children of expanded ones.
void Visible(TreeItem* parent, std::vector<TreeItem*>* out) {
  // An item's place in this list is its row on the screen, which TVM_GETITEMRECT uses. The caller
  // passes the root for the whole tree.
  for (auto* c : parent->children) {
    out->push_back(c);
    if (Expanded(c)) Visible(c, out);
  }
}

// Only the sign of the step counts, and the result is null at either end of the list. The item
// must have a parent, so the root may not be passed.
TreeItem* Sibling(TreeItem* item, int step) {
  auto& s = item->parent->children;
  auto it = std::find(s.begin(), s.end(), item);
  if (step > 0) return (it + 1) == s.end() ? nullptr : *(it + 1);
  return it == s.begin() ? nullptr : *(it - 1);
}

// Used for the program's and the user's selection alike; the action tells the parent which it was.
// Selecting the item that is already selected succeeds without a notification, and a null item
// clears the selection.
bool SelectTreeItem(HWND tree, TreeState* s, TreeItem* item, UINT action) {
  if (item == s->selected) return true;
  TreeItem* old = s->selected;
  if (NotifyTree(tree, TVN_SELCHANGINGW, action, old, item)) return false;
  // The parent's handler may have destroyed the tree, so the state is fetched again before it is
  // used.
  s = StateOf<TreeState>(tree);
  if (!s) return false;
  if (old && Lookup(*s, old->handle)) old->state &= ~(UINT)TVIS_SELECTED;
  if (item) item->state |= TVIS_SELECTED;
  // Flag and pointer are updated before TVN_SELCHANGED, so a handler that asks the tree finds the
  // new selection.
  s->selected = item;
  NotifyTree(tree, TVN_SELCHANGEDW, action, old, item);
  return true;
}

LRESULT CALLBACK TreeProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_NCCREATE) {
    AttachState(h, std::make_unique<TreeState>());
    return DefWindowProcW(h, m, wp, lp);
  }
  auto* s = StateOf<TreeState>(h);
  if (!s) return DefWindowProcW(h, m, wp, lp);
  switch (m) {
    case TVM_INSERTITEMW: {
      auto* ins = reinterpret_cast<const TVINSERTSTRUCTW*>(lp);
      if (!ins) return 0;
      TreeItem* parent = &s->root;
      // Null and TVI_ROOT both mean the top level. Any other parent must exist, or nothing is
      // inserted and 0 is returned.
      if (ins->hParent && ins->hParent != TVI_ROOT) {
        parent = Lookup(*s, ins->hParent);
        if (!parent) return 0;
      }
      auto item = std::make_unique<TreeItem>();
      item->handle = (HTREEITEM)g_nextTreeItem.fetch_add(0x10);
      item->parent = parent;
      ApplyTvItem(*item, ins->item);
      auto& siblings = parent->children;
      HTREEITEM after = ins->hInsertAfter;
      auto pos = siblings.end();
      if (after == TVI_FIRST) {
        pos = siblings.begin();
      } else if (after == TVI_SORT) {
        // The new item goes behind siblings with an equal text. The siblings are expected to be
        // sorted already, and an item whose text comes by callback compares as empty.
        pos = std::upper_bound(siblings.begin(), siblings.end(), item.get(), [](const TreeItem* a, const TreeItem* b) {
          return CompareNoCase(a->text, b->text) < 0;
        });
      } else if (after && after != TVI_LAST && after != TVI_ROOT) {
        // After the given sibling; an item that is not one of them puts it last.
        TreeItem* a = Lookup(*s, after);
        auto it = std::find(siblings.begin(), siblings.end(), a);
        if (it != siblings.end()) pos = it + 1;
      }
      // The plain pointer is taken first, because moving the item into the map empties the local
      // owner.
      TreeItem* raw = item.get();
      siblings.insert(pos, raw);
      s->items[(uintptr_t)raw->handle] = std::move(item);
      return (LRESULT)raw->handle;
    }
    case TVM_DELETEITEM: {
      auto item = (HTREEITEM)lp;
      if (!item || item == TVI_ROOT) {
        // The top level is copied since its list shrinks with each deletion. The state is fetched
        // again for each item because a handler of the deletion notice may destroy the tree.
        auto top = s->root.children;
        for (auto* c : top) {
          s = StateOf<TreeState>(h);
          if (!s) return FALSE;
          if (Lookup(*s, c->handle)) DeleteTreeItem(h, *s, c);
        }
        return TRUE;
      }
      TreeItem* t = Lookup(*s, item);
      if (!t) return FALSE;
      DeleteTreeItem(h, *s, t);
      return TRUE;
    }
    case TVM_GETNEXTITEM: {
      TreeItem* t = lp ? Lookup(*s, (HTREEITEM)lp) : nullptr;
      // An unknown handle ends the query with 0, so the cases below can take a null item to mean
      // that none was given.
      if (lp && !t) return 0;
      TreeItem* r = nullptr;
      switch (wp) {
        case TVGN_ROOT: r = s->root.children.empty() ? nullptr : s->root.children.front(); break;
        case TVGN_NEXT: r = t ? Sibling(t, 1) : nullptr; break;
        case TVGN_PREVIOUS: r = t ? Sibling(t, -1) : nullptr; break;
        // The root is internal, so a top-level item reports that it has no parent.
        case TVGN_PARENT: r = t && t->parent != &s->root ? t->parent : nullptr; break;
        case TVGN_CHILD: {
          // Without an item the first top-level one is returned, as for TVGN_ROOT.
          TreeItem* p = t ? t : &s->root;
          r = p->children.empty() ? nullptr : p->children.front();
          break;
        }
        case TVGN_CARET: r = s->selected; break;
        case TVGN_FIRSTVISIBLE: r = s->root.children.empty() ? nullptr : s->root.children.front(); break;
        case TVGN_NEXTVISIBLE:
        case TVGN_PREVIOUSVISIBLE:
        case TVGN_LASTVISIBLE: {
          std::vector<TreeItem*> v;
          // The list of shown rows is built anew for each query. An item under a collapsed parent
          // is not in it and has no visible neighbour, so the answer is 0.
          Visible(&s->root, &v);
          if (wp == TVGN_LASTVISIBLE) {
            r = v.empty() ? nullptr : v.back();
            break;
          }
          auto it = std::find(v.begin(), v.end(), t);
          if (it == v.end()) break;
          if (wp == TVGN_NEXTVISIBLE)
            r = (it + 1) == v.end() ? nullptr : *(it + 1);
          else
            r = it == v.begin() ? nullptr : *(it - 1);
          break;
        }
        default: break;
      }
      return (LRESULT)(r ? r->handle : nullptr);
    }
    case TVM_GETITEMW: {
      auto* tv = reinterpret_cast<TVITEMW*>(lp);
      if (!tv) return FALSE;
      TreeItem* t = Lookup(*s, tv->hItem);
      if (!t) return FALSE;
      if (tv->mask & TVIF_TEXT) {
        if (t->textCallback)
          CopyOut(u"", tv->pszText, tv->cchTextMax);
        else
          CopyOut(t->text, tv->pszText, tv->cchTextMax);
      }
      if (tv->mask & TVIF_IMAGE) tv->iImage = t->image;
      if (tv->mask & TVIF_SELECTEDIMAGE) tv->iSelectedImage = t->selectedImage;
      if (tv->mask & TVIF_PARAM) tv->lParam = t->lParam;
      // Only the bits the caller names in stateMask are reported, so a mask of 0 gives a state of
      // 0.
      if (tv->mask & TVIF_STATE) tv->state = t->state & tv->stateMask;
      // The owner's flag wins when it is set, which lets an item be marked as having children
      // before any are inserted. Otherwise the actual list decides.
      if (tv->mask & TVIF_CHILDREN) tv->cChildren = t->childrenFlag ? t->childrenFlag : (t->children.empty() ? 0 : 1);
      return TRUE;
    }
    case TVM_SETITEMW: {
      auto* tv = reinterpret_cast<const TVITEMW*>(lp);
      if (!tv) return FALSE;
      TreeItem* t = Lookup(*s, tv->hItem);
      if (!t) return FALSE;
      ApplyTvItem(*t, *tv);
      return TRUE;
    }
    case TVM_GETCOUNT: return (LRESULT)s->items.size();
    case TVM_EXPAND: {
      TreeItem* t = Lookup(*s, (HTREEITEM)lp);
      if (!t) return FALSE;
      // The low two bits hold the action: 1 collapses, 2 expands and 3 switches. The parent is not
      // notified by this message.
      UINT action = (UINT)wp & 3;
      bool expand = action == TVE_EXPAND || (action == TVE_TOGGLE && !Expanded(t));
      if (action == 0) return FALSE;
      if (expand)
        t->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
      else
        t->state &= ~(UINT)TVIS_EXPANDED;
      return TRUE;
    }
    case TVM_SELECTITEM: {
      TreeItem* t = lp ? Lookup(*s, (HTREEITEM)lp) : nullptr;
      if (lp && !t) return FALSE;
      // Only TVGN_CARET changes anything; the other requests succeed without effect. FALSE also
      // comes back when the parent forbade the change.
      if (wp == TVGN_CARET) return SelectTreeItem(h, s, t, TVC_UNKNOWN) ? TRUE : FALSE;
      return TRUE;
    }
    case TVM_GETITEMSTATE: {
      TreeItem* t = Lookup(*s, (HTREEITEM)wp);
      return t ? (LRESULT)(t->state & (UINT)lp) : 0;
    }
    case TVM_SETIMAGELIST: {
      // The previous list is handed back and not destroyed, so it remains the caller's.
      HIMAGELIST* slot = wp == TVSIL_STATE ? &s->stateList : &s->normalList;
      HIMAGELIST old = *slot;
      *slot = (HIMAGELIST)lp;
      return (LRESULT)old;
    }
    case TVM_GETIMAGELIST: return (LRESULT)(wp == TVSIL_STATE ? s->stateList : s->normalList);
    case TVM_GETINDENT: return s->indent;
    case TVM_SETINDENT: s->indent = std::max<int>((int)(INT_PTR)wp, 0); return 0;
    case TVM_GETITEMHEIGHT: return s->itemHeight;
    case TVM_SETITEMHEIGHT: {
      int old = s->itemHeight;
      int v = (int)(SHORT)LOWORD(wp);
      // A value of -1 brings back the default of 16. The lower bound of 1 keeps the division in
      // TVM_GETVISIBLECOUNT from meeting a zero.
      s->itemHeight = v == -1 ? 16 : std::max(v, 1);
      return old;
    }
    case TVM_SETBKCOLOR: {
      COLORREF old = s->background;
      s->background = (COLORREF)lp;
      // Going through LONG keeps the value for "no colour set" equal to -1 when the result is
      // wider than 32 bits.
      return (LRESULT)(LONG)old;
    }
    case TVM_GETBKCOLOR: return (LRESULT)(LONG)s->background;
    case TVM_SETTEXTCOLOR: {
      COLORREF old = s->textColor;
      s->textColor = (COLORREF)lp;
      return (LRESULT)(LONG)old;
    }
    case TVM_GETTEXTCOLOR: return (LRESULT)(LONG)s->textColor;
    case TVM_GETVISIBLECOUNT: {
      RECT r;
      GetClientRect(h, &r);
      return r.bottom / s->itemHeight;
    }
    case TVM_ENSUREVISIBLE: {
      TreeItem* t = Lookup(*s, (HTREEITEM)lp);
      if (!t) return FALSE;
      // Being visible means here that all ancestors are expanded, since there is no scrolling. The
      // item's own state is left alone.
      for (TreeItem* p = t->parent; p && p != &s->root; p = p->parent) p->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
      return TRUE;
    }
    case TVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r) return FALSE;
      HTREEITEM which;
      // The caller places the item's handle in the first bytes of the rectangle that will receive
      // the answer, so it must be copied out before the rectangle is written.
      std::memcpy(&which, r, sizeof which);
      TreeItem* t = Lookup(*s, which);
      if (!t) return FALSE;
      std::vector<TreeItem*> v;
      Visible(&s->root, &v);
      auto it = std::find(v.begin(), v.end(), t);
      if (it == v.end()) return FALSE;
      int row = (int)(it - v.begin());
      int depth = 0;
      for (TreeItem* p = t->parent; p != &s->root; p = p->parent) ++depth;
      RECT client;
      GetClientRect(h, &client);
      // With a nonzero first argument only the text's area is given, at 8 units per character. An
      // item at depth 1 in row 3 with a text of 4 characters gets left 38, right 70, top 48 and
      // bottom 64. Otherwise the row spans the client's width.
      int left = wp ? (depth + 1) * s->indent : 0;
      int right = wp ? left + 8 * (int)t->text.size() : client.right;
      *r = RECT{left, row * s->itemHeight, right, (row + 1) * s->itemHeight};
      return TRUE;
    }
    case WM_DESTROY: {
      // Owners free what their items carry when they hear of the deletion.
      SendMessageW(h, TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT);
      return 0;
    }
    default: return DefWindowProcW(h, m, wp, lp);
  }
}

}  // namespace

void RegisterStandardControls() {
  RegisterSystemClass(WC_BUTTONW, ButtonProc, 0, CS_DBLCLKS | CS_PARENTDC, 0x0080);
  RegisterSystemClass(WC_EDITW, EditProc, 0, CS_DBLCLKS | CS_PARENTDC, 0x0081);
  RegisterSystemClass(WC_STATICW, StaticProc, 0, CS_DBLCLKS | CS_PARENTDC, 0x0082);
  RegisterSystemClass(WC_LISTBOXW, ListProc, 0, CS_DBLCLKS | CS_PARENTDC, 0x0083);
  RegisterSystemClass(u"ScrollBar", ScrollBarProc, 0, CS_DBLCLKS | CS_PARENTDC, 0x0084);
  RegisterSystemClass(WC_COMBOBOXW, ComboProc, 0, CS_DBLCLKS | CS_PARENTDC, 0x0085);
  RegisterSystemClass(TRACKBAR_CLASSW, TrackbarProc, 0, CS_DBLCLKS);
  RegisterSystemClass(WC_TREEVIEWW, TreeProc, 0, CS_DBLCLKS);
  RegisterDialogClass();
  RegisterCommonControls();
}

}  // namespace platform::user

using namespace platform::user;

namespace platform {

bool UserPickComboItem(HWND combo, int index) {
  auto* s = StateOf<ListState>(combo);
  auto w = Find(combo);
  // The window procedure is compared because list boxes keep the same type of state and would pass
  // the first test.
  if (!s || !w || w->cls->proc != ComboProc || !IsWindowEnabled(combo)) return false;
  if (index < 0 || index >= (int)s->items.size()) return false;
  SendMessageW(combo, CB_SETCURSEL, (WPARAM)index, 0);
  // CB_SETCURSEL does not notify, so the messages a user's choice brings are sent here, in the
  // order of a key press on a closed list. The parent may destroy the combo box in the first one,
  // hence the test before the second.
  NotifyParentCommand(combo, CBN_SELCHANGE);
  if (IsWindow(combo)) NotifyParentCommand(combo, CBN_SELENDOK);
  return true;
}

bool UserPickListItem(HWND list, int index) {
  auto* s = StateOf<ListState>(list);
  auto w = Find(list);
  if (!s || !w || w->cls->proc != ListProc || !IsWindowEnabled(list)) return false;
  if (index < 0 || index >= (int)s->items.size()) return false;
  DWORD style = StyleOf(list);
  if (MultiSelect(style)) {
    // With multiple selection the pick switches the entry, as a click would; with single selection
    // it selects it. Neither message notifies the parent, so that is done below.
    bool selected = s->items[(size_t)index].selected;
    SendMessageW(list, LB_SETSEL, selected ? FALSE : TRUE, index);
  } else {
    SendMessageW(list, LB_SETCURSEL, (WPARAM)index, 0);
  }
  if (style & LBS_NOTIFY) NotifyParentCommand(list, LBN_SELCHANGE);
  return true;
}

bool UserDragTrackbar(HWND trackbar, int position) {
  auto* s = StateOf<TrackbarState>(trackbar);
  if (!s || !IsWindowEnabled(trackbar)) return false;
  s->pos = position;
  TrackbarClamp(s);
  // The position is copied after clamping because the parent may destroy the trackbar, and its
  // state with it, during the first message. The three messages follow a drag: moving, letting go,
  // end.
  int pos = s->pos;
  bool vertical = (StyleOf(trackbar) & TBS_VERT) != 0;
  SendScrollTo(trackbar, vertical, TB_THUMBTRACK, pos);
  SendScrollTo(trackbar, vertical, TB_THUMBPOSITION, pos);
  SendScrollTo(trackbar, vertical, TB_ENDTRACK, 0);
  return true;
}

bool UserPickTreeItem(HWND tree, HTREEITEM item) {
  auto* s = StateOf<TreeState>(tree);
  if (!s || !IsWindowEnabled(tree)) return false;
  TreeItem* t = Lookup(*s, item);
  if (!t) return false;
  // A parent that forbids the change makes this false, just as an unknown item does.
  return SelectTreeItem(tree, s, t, TVC_BYMOUSE);
}

bool UserTypeText(HWND edit, const std::u16string& text) {
  auto* s = StateOf<EditState>(edit);
  if (!s || !IsWindowEnabled(edit)) return false;
  for (char16_t c : text) {
    if (!IsWindow(edit)) return false;
    // Each character takes the path of a key press, so the read-only style, the limit and the
    // digit and case styles apply. The result says that all were sent, not that the field accepted
    // them. The window is tested each time because a handler may close it between two characters.
    SendMessageW(edit, WM_CHAR, (WPARAM)c, 1);
  }
  return true;
}

}  // namespace platform
