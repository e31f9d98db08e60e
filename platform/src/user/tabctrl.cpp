// The tab control: a row of labelled tabs, one of them current. A person's
// pick asks the parent first (TCN_SELCHANGING may refuse), then tells it
// (TCN_SELCHANGE); TCM_SETCURSEL changes the tab silently, as on the desktop.
#include <algorithm>
#include <vector>

#include "platform/sheet_test.h"
#include "user_internal.h"
#include "win32/commctrl.h"

namespace platform::user {
namespace {

constexpr int kTabRowHeight = 24;
constexpr int kTabWidth = 80;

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
};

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
      return at;
    }
    case TCM_SETITEMW:
    case TCM_GETITEMW: {
      auto* item = reinterpret_cast<TCITEMW*>(lp);
      if (!item || (int)wp < 0 || (int)wp >= count) return FALSE;
      Tab& t = s->tabs[(size_t)wp];
      if (m == TCM_SETITEMW) {
        ApplyItem(t, *item);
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
      return TRUE;
    }
    case TCM_DELETEALLITEMS:
      s->tabs.clear();
      s->current = -1;
      return TRUE;
    case TCM_GETCURSEL: return s->current;
    case TCM_SETCURSEL: {
      int old = s->current;
      if ((int)wp < 0 || (int)wp >= count) return -1;
      s->current = (int)wp;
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
      *r = RECT{(LONG)wp * kTabWidth, 0, ((LONG)wp + 1) * kTabWidth, kTabRowHeight};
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
  NotifyTabParent(tab, TCN_SELCHANGE);
  return true;
}

}  // namespace platform
