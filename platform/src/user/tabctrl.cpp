// The tab control: a row of labelled tabs, one of them current. A person's
// pick asks the parent first (TCN_SELCHANGING may refuse), then tells it
// (TCN_SELCHANGE); TCM_SETCURSEL changes the tab silently, as on the desktop.
// Each tab is as wide as its title; a row wider than the control scrolls,
// with a pair of arrows at its right end, and the current tab is always
// brought into view.
#include <algorithm>
#include <vector>

#include "platform/sheet_test.h"
#include "user_internal.h"
#include "win32/commctrl.h"

namespace platform::user {
namespace {

constexpr int kTabRowHeight = 24;
constexpr int kTabPadding = 10;   // either side of a title
constexpr int kTabMinWidth = 40;
constexpr int kArrowsWidth = 34;  // the two scroll arrows, side by side
constexpr int kArrowsId = 1;

struct Tab {
  std::u16string text;
  int image = -1;
  LPARAM param = 0;
  DWORD state = 0;
};

struct TabState : ControlState {
  std::vector<Tab> tabs;
  int current = -1;
  int focus = -1;
  HANDLE images = nullptr;
  int first = 0;             // the first tab shown at the row's left end
  HWND arrows = nullptr;     // the scroll arrows, made once the row overflows
  std::vector<LONG> widths;  // each tab's width, measured with the control's font
};

int ClientWidth(HWND h) {
  RECT c{};
  GetClientRect(h, &c);
  return (int)(c.right - c.left);
}

void Measure(HWND h, TabState& s) {
  s.widths.clear();
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = nullptr;
  if (HFONT font = (HFONT)SendMessageW(h, WM_GETFONT, 0, 0)) old = SelectObject(dc, font);
  for (const Tab& t : s.tabs) {
    std::u16string text;
    // A "&" marks the access key and takes no room.
    for (size_t i = 0; i < t.text.size(); ++i)
      if (t.text[i] != u'&' || (i + 1 < t.text.size() && t.text[i + 1] == u'&' && ++i)) text += t.text[i];
    SIZE size{};
    if (dc) GetTextExtentPoint32W(dc, text.c_str(), (int)text.size(), &size);
    s.widths.push_back(std::max<LONG>(kTabMinWidth, size.cx + 2 * kTabPadding));
  }
  if (dc) {
    if (old) SelectObject(dc, old);
    DeleteDC(dc);
  }
}

LONG TotalWidth(const TabState& s, int from) {
  LONG total = 0;
  for (size_t i = (size_t)std::max(0, from); i < s.widths.size(); ++i) total += s.widths[i];
  return total;
}

bool Overflows(HWND h, const TabState& s) { return TotalWidth(s, 0) > ClientWidth(h); }

// The width the tabs have: all of it, or what the arrows leave.
LONG RowWidth(HWND h, const TabState& s) {
  return std::max(0, ClientWidth(h) - (Overflows(h, s) ? kArrowsWidth : 0));
}

// The last first tab worth scrolling to: the one from which the rest fit.
int LastFirst(HWND h, const TabState& s) {
  const LONG room = RowWidth(h, s);
  int last = (int)s.widths.size() - 1;
  while (last > 0 && TotalWidth(s, last - 1) <= room) --last;
  return std::max(0, last);
}

LONG LeftOf(const TabState& s, int index) {
  LONG x = 0;
  if (index >= s.first)
    for (int i = s.first; i < index; ++i) x += s.widths[(size_t)i];
  else
    for (int i = index; i < s.first; ++i) x -= s.widths[(size_t)i];
  return x;
}

// The row laid out again: the current tab in view, the arrows shown while
// the tabs do not fit, and their position telling which tab is first.
void Layout(HWND h, TabState& s) {
  Measure(h, s);
  const bool overflow = Overflows(h, s);
  s.first = overflow ? std::clamp(s.first, 0, LastFirst(h, s)) : 0;
  if (overflow && s.current >= 0 && s.current < (int)s.widths.size()) {
    const LONG room = RowWidth(h, s);
    if (s.current < s.first) s.first = s.current;
    while (s.first < s.current && LeftOf(s, s.current) + s.widths[(size_t)s.current] > room) ++s.first;
  }
  if (overflow && !s.arrows) {
    s.arrows = CreateWindowExW(0, UPDOWN_CLASSW, u"", WS_CHILD | UDS_HORZ, 0, 0, kArrowsWidth, kTabRowHeight - 4, h,
                               (HMENU)(uintptr_t)kArrowsId, nullptr, nullptr);
  }
  if (!s.arrows) return;
  SetWindowPos(s.arrows, nullptr, ClientWidth(h) - kArrowsWidth, 2, kArrowsWidth, kTabRowHeight - 4,
               SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageW(s.arrows, UDM_SETRANGE32, 0, LastFirst(h, s));
  SendMessageW(s.arrows, UDM_SETPOS32, 0, s.first);
  ShowWindow(s.arrows, overflow ? SW_SHOWNA : SW_HIDE);
}

LRESULT NotifyTabParent(HWND tab, UINT code) {
  HWND parent = ParentOf(tab);
  if (!parent) return 0;
  NMHDR hdr{tab, (UINT_PTR)ControlId(tab), code};
  return SendMessageW(parent, WM_NOTIFY, (WPARAM)hdr.idFrom, (LPARAM)&hdr);
}

void ApplyItem(Tab& t, const TCITEMW& item) {
  if ((item.mask & TCIF_TEXT) && item.pszText) t.text = FromPtr(item.pszText);
  if (item.mask & TCIF_IMAGE) t.image = item.iImage;
  if (item.mask & TCIF_PARAM) t.param = item.lParam;
  if (item.mask & TCIF_STATE) t.state = (t.state & ~item.dwStateMask) | (item.dwState & item.dwStateMask);
}

LRESULT CALLBACK TabProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_NCCREATE) {
    AttachState(h, std::make_unique<TabState>());
    return DefWindowProcW(h, m, wp, lp);
  }
  auto* s = StateOf<TabState>(h);
  if (!s) return DefWindowProcW(h, m, wp, lp);
  const int count = (int)s->tabs.size();
  switch (m) {
    case TCM_GETITEMCOUNT: return count;
    case TCM_INSERTITEMW: {
      auto* item = reinterpret_cast<const TCITEMW*>(lp);
      if (!item) return -1;
      int at = std::clamp((int)wp, 0, count);
      Tab t;
      ApplyItem(t, *item);
      s->tabs.insert(s->tabs.begin() + at, t);
      if (s->current >= at) ++s->current;
      // The first tab becomes the current one.
      if (s->current < 0) s->current = 0;
      Layout(h, *s);
      return at;
    }
    case TCM_SETITEMW:
    case TCM_GETITEMW: {
      auto* item = reinterpret_cast<TCITEMW*>(lp);
      if (!item || (int)wp < 0 || (int)wp >= count) return FALSE;
      Tab& t = s->tabs[(size_t)wp];
      if (m == TCM_SETITEMW) {
        ApplyItem(t, *item);
        Layout(h, *s);
        return TRUE;
      }
      if (item->mask & TCIF_TEXT) CopyOut(t.text, item->pszText, item->cchTextMax);
      if (item->mask & TCIF_IMAGE) item->iImage = t.image;
      if (item->mask & TCIF_PARAM) item->lParam = t.param;
      if (item->mask & TCIF_STATE) item->dwState = t.state & item->dwStateMask;
      return TRUE;
    }
    case TCM_DELETEITEM: {
      if ((int)wp < 0 || (int)wp >= count) return FALSE;
      s->tabs.erase(s->tabs.begin() + (int)wp);
      if (s->current == (int)wp) s->current = -1;
      else if (s->current > (int)wp) --s->current;
      Layout(h, *s);
      return TRUE;
    }
    case TCM_DELETEALLITEMS:
      s->tabs.clear();
      s->current = -1;
      Layout(h, *s);
      return TRUE;
    case TCM_GETCURSEL: return s->current;
    case TCM_SETCURSEL: {
      int old = s->current;
      if ((int)wp < 0 || (int)wp >= count) return -1;
      s->current = (int)wp;
      Layout(h, *s);
      return old;
    }
    case TCM_GETCURFOCUS: return s->focus >= 0 ? s->focus : s->current;
    case TCM_SETCURFOCUS:
      if ((int)wp >= 0 && (int)wp < count) s->focus = (int)wp;
      return 0;
    case TCM_GETROWCOUNT: return count ? 1 : 0;
    case TCM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r || (int)wp < 0 || (int)wp >= count) return FALSE;
      if (s->widths.size() != s->tabs.size()) Layout(h, *s);
      const LONG left = LeftOf(*s, (int)wp);
      *r = RECT{left, 0, left + s->widths[(size_t)wp], kTabRowHeight};
      return TRUE;
    }
    case TCM_ADJUSTRECT: {
      // TRUE: display area -> window rectangle; FALSE: window -> display area.
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r) return 0;
      if (wp) {
        r->top -= kTabRowHeight;
        InflateRect(r, 4, 4);
      } else {
        r->top += kTabRowHeight;
        InflateRect(r, -4, -4);
      }
      return 0;
    }
    case TCM_SETIMAGELIST: {
      HANDLE old = s->images;
      s->images = (HANDLE)lp;
      return (LRESULT)old;
    }
    case TCM_GETIMAGELIST: return (LRESULT)s->images;
    case WM_GETDLGCODE: return 0;
    case WM_SETFONT:
    case WM_SIZE: {
      LRESULT r = DefWindowProcW(h, m, wp, lp);
      Layout(h, *s);
      return r;
    }
    case WM_HSCROLL:
      // The arrows: their position is the first tab shown.
      if ((HWND)lp == s->arrows && s->arrows && LOWORD(wp) == SB_THUMBPOSITION) {
        s->first = std::clamp((int)(short)HIWORD(wp), 0, LastFirst(h, *s));
        InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    default: return DefWindowProcW(h, m, wp, lp);
  }
}

}  // namespace

void RegisterTabControl() { RegisterSystemClass(WC_TABCONTROLW, TabProc, 0, CS_DBLCLKS | CS_PARENTDC); }

}  // namespace platform::user

namespace platform {

bool UserPickTab(HWND tab, int index) {
  using namespace platform::user;
  auto* s = StateOf<TabState>(tab);
  if (!s || !IsWindowEnabled(tab) || index < 0 || index >= (int)s->tabs.size()) return false;
  if (index == s->current) return true;
  if (NotifyTabParent(tab, TCN_SELCHANGING)) return false;
  s = StateOf<TabState>(tab);
  if (!s || index >= (int)s->tabs.size()) return false;
  s->current = index;
  Layout(tab, *s);
  NotifyTabParent(tab, TCN_SELCHANGE);
  return true;
}

}  // namespace platform
