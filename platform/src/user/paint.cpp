// Painting of the headless windows: each window owns a surface of its
// client size that its DCs draw on (so a child's DC is clipped to the child
// by construction), an update rectangle that InvalidateRect grows and
// BeginPaint takes, and the idle pass that sends WM_PAINT (with
// WM_ERASEBKGND from BeginPaint) to every visible window of the thread
// that needs it: once after it appears, then after each invalidation. The
// package's paint code therefore runs in every test, whether or not anybody
// looks at the pixels.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "../gdi/gdi_internal.h"
#include "paint_internal.h"
#include "platform/ui_render.h"
#include "user_internal.h"
#include "win32/system.h"

namespace platform::user {

namespace {

struct PaintState {
  std::shared_ptr<gdi::Bitmap> surface;
  RECT invalid{0, 0, 0, 0};  // client coordinates; empty when valid
  bool erase = false;
  bool painted = false;  // has had its first paint
  unsigned validations = 0;  // BeginPaint and ValidateRect calls
};

std::mutex g_lock;
std::map<HWND, PaintState> g_states;

bool Empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

RECT Union(const RECT& a, const RECT& b) {
  if (Empty(a)) return b;
  if (Empty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

RECT Client(HWND hwnd) {
  RECT r{0, 0, 0, 0};
  GetClientRect(hwnd, &r);
  return r;
}

bool OwnedByThisThread(HWND hwnd) {
  auto w = Find(hwnd);
  return w && w->thread == GetCurrentThreadId() && !w->destroying;
}

// Whether the window waits for WM_PAINT (the lock held).
bool PendingLocked(HWND hwnd) {
  auto it = g_states.find(hwnd);
  if (it == g_states.end()) return true;  // never painted
  return !it->second.painted || !Empty(it->second.invalid);
}

}  // namespace

std::shared_ptr<gdi::Bitmap> SurfaceOf(HWND hwnd) {
  const RECT c = Client(hwnd);
  const LONG w = std::max<LONG>(1, c.right), h = std::max<LONG>(1, c.bottom);
  std::lock_guard<std::mutex> lock(g_lock);
  PaintState& st = g_states[hwnd];
  if (!st.surface || st.surface->width != w || st.surface->height != h) {
    // A new size keeps what the old surface showed where it overlaps.
    auto fresh = gdi::NewBitmap(w, h, 32, true, 0xFF);
    if (st.surface) {
      const LONG cw = std::min(w, st.surface->width), ch = std::min(h, st.surface->height);
      for (LONG y = 0; y < ch; ++y) std::memcpy(fresh->Row(y), st.surface->Row(y), static_cast<size_t>(cw) * 4);
    }
    st.surface = std::move(fresh);
  }
  return st.surface;
}

HDC WindowDC(HWND hwnd) {
  if (!FindOrFail(hwnd)) return nullptr;
  return gdi::CreateSurfaceDC(SurfaceOf(hwnd), true);
}

void ForgetPaint(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_states.erase(hwnd);
}

bool NeedsPaint(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_lock);
  return PendingLocked(hwnd);
}

void Invalidate(HWND hwnd, const RECT* rect, bool erase) {
  const RECT client = Client(hwnd);
  RECT r = rect ? *rect : client;
  r = RECT{std::max(r.left, client.left), std::max(r.top, client.top), std::min(r.right, client.right),
           std::min(r.bottom, client.bottom)};
  std::lock_guard<std::mutex> lock(g_lock);
  PaintState& st = g_states[hwnd];
  if (!Empty(r)) st.invalid = Union(st.invalid, r);
  st.erase = st.erase || erase;
}

// Invalidates a window and, as the desktop does, the visible children under
// the rectangle: all of them when asked, otherwise those of a window without
// WS_CLIPCHILDREN (whose own painting covers them), each level deciding for
// its own children. `rect` is in the window's client coordinates (null:
// the whole client area).
void InvalidateTree(HWND hwnd, const RECT* rect, bool erase, bool allChildren, bool noChildren) {
  Invalidate(hwnd, rect, erase);
  auto w = Find(hwnd);
  if (!w || noChildren || (!allChildren && (w->style & WS_CLIPCHILDREN))) return;
  const RECT client = Client(hwnd);
  RECT area = rect ? *rect : client;
  area = RECT{std::max(area.left, client.left), std::max(area.top, client.top), std::min(area.right, client.right),
              std::min(area.bottom, client.bottom)};
  if (Empty(area)) return;
  std::vector<HWND> kids;
  for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) kids.push_back(c);
  for (HWND c : kids) {
    auto cw = Find(c);
    if (!cw || !(cw->style & WS_VISIBLE)) continue;
    // The child's client area in the parent's client coordinates.
    POINT corners[2] = {{0, 0}, {0, 0}};
    const RECT cc = Client(c);
    corners[1] = POINT{cc.right, cc.bottom};
    MapWindowPoints(c, hwnd, corners, 2);
    const RECT inParent{std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
                        std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
    const RECT hit{std::max(area.left, inParent.left), std::max(area.top, inParent.top),
                   std::min(area.right, inParent.right), std::min(area.bottom, inParent.bottom)};
    if (Empty(hit)) continue;
    POINT local[2] = {{hit.left, hit.top}, {hit.right, hit.bottom}};
    MapWindowPoints(hwnd, c, local, 2);
    const RECT childRect{std::min(local[0].x, local[1].x), std::min(local[0].y, local[1].y),
                         std::max(local[0].x, local[1].x), std::max(local[0].y, local[1].y)};
    InvalidateTree(c, &childRect, erase, allChildren, false);
  }
}

LRESULT DefPaint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  if (!hdc) return 0;
  PaintStandardControl(hwnd, hdc);
  EndPaint(hwnd, &ps);
  return 0;
}

LRESULT EraseBackground(HWND hwnd, HDC hdc) {
  auto w = Find(hwnd);
  if (!w || !hdc) return 0;
  HBRUSH brush = nullptr;
  if (w->isDialog) {
    // A dialog's background is what it answers to WM_CTLCOLORDLG.
    brush = reinterpret_cast<HBRUSH>(SendMessageW(hwnd, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(hdc),
                                                  reinterpret_cast<LPARAM>(hwnd)));
    if (!brush) brush = GetSysColorBrush(COLOR_3DFACE);
  } else if (w->cls) {
    brush = w->cls->background;
    // A class brush may be a system colour index plus one.
    const uintptr_t v = reinterpret_cast<uintptr_t>(brush);
    if (v && v <= 31) brush = GetSysColorBrush(static_cast<int>(v - 1));
  }
  if (!brush) return 0;
  RECT r = Client(hwnd);
  FillRect(hdc, &r, brush);
  return 1;
}

// Sends WM_PAINT to one window and makes sure it ends up valid: a window
// procedure that neither paints nor validates would otherwise be asked
// again and again.
void PaintOne(HWND hwnd) {
  unsigned before;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    before = g_states[hwnd].validations;
  }
  SendMessageW(hwnd, WM_PAINT, 0, 0);
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = g_states.find(hwnd);
  if (it == g_states.end()) return;  // destroyed while painting
  // What the window invalidated after it validated waits for the next pass.
  if (it->second.validations != before) return;
  it->second.painted = true;
  it->second.invalid = RECT{0, 0, 0, 0};
  it->second.erase = false;
}

void PaintNow(HWND hwnd) {
  Invalidate(hwnd, nullptr, true);
  PaintOne(hwnd);
}

void PaintTree(HWND hwnd, bool children) {
  if (!IsWindow(hwnd)) return;
  if (NeedsPaint(hwnd) && IsWindowVisible(hwnd)) PaintOne(hwnd);
  if (!children) return;
  std::vector<HWND> kids;
  for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) kids.push_back(c);
  // Children in their order (a dialog's in its template's order); each has
  // its own surface, so the order does not change what they show.
  for (HWND c : kids) PaintTree(c, true);
}

}  // namespace platform::user

namespace platform::ui {

bool PaintWhenIdle() {
  using namespace platform::user;
  std::vector<HWND> tops;
  for (HWND c = GetWindow(GetDesktopWindow(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (OwnedByThisThread(c)) tops.push_back(c);
  bool any = false;
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    std::vector<HWND> all{*it};
    EnumChildWindows(
        *it,
        [](HWND h, LPARAM p) -> BOOL {
          reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&all));
    for (HWND h : all)
      if (IsWindow(h) && IsWindowVisible(h) && NeedsPaint(h)) any = true;
    if (any) PaintTree(*it, true);
  }
  return any;
}

}  // namespace platform::ui

using namespace platform::user;

WINBASEAPI HDC WINAPI GetDC(HWND hwnd) {
  if (!hwnd) return platform::gdi::CreateDisplayDC();
  return WindowDC(hwnd);
}

WINBASEAPI HDC WINAPI GetWindowDC(HWND hwnd) { return GetDC(hwnd); }

WINBASEAPI int WINAPI ReleaseDC(HWND, HDC hdc) { return hdc && DeleteDC(hdc) ? 1 : 0; }

WINBASEAPI BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  if (!hwnd) {
    // Every window is to be painted again.
    std::vector<HWND> all;
    EnumChildWindows(
        nullptr,
        [](HWND h, LPARAM p) -> BOOL {
          reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&all));
    for (HWND h : all) Invalidate(h, nullptr, erase != FALSE);
    return TRUE;
  }
  if (!FindOrFail(hwnd)) return FALSE;
  InvalidateTree(hwnd, rect, erase != FALSE, false, false);
  return TRUE;
}

WINBASEAPI BOOL WINAPI InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
  RECT box{};
  if (rgn && GetRgnBox(rgn, &box) != ERROR) return InvalidateRect(hwnd, &box, erase);
  return InvalidateRect(hwnd, nullptr, erase);
}

WINBASEAPI BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect) {
  if (!FindOrFail(hwnd)) return FALSE;
  std::lock_guard<std::mutex> lock(platform::user::g_lock);
  PaintState& st = g_states[hwnd];
  st.painted = true;
  ++st.validations;
  if (!rect) {
    st.invalid = RECT{0, 0, 0, 0};
    st.erase = false;
    return TRUE;
  }
  // A rectangular update area loses the part a validation covers whole.
  RECT& u = st.invalid;
  if (rect->left <= u.left && rect->right >= u.right && rect->top <= u.top && rect->bottom >= u.bottom)
    u = RECT{0, 0, 0, 0};
  return TRUE;
}

WINBASEAPI BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
  if (!FindOrFail(hwnd)) return FALSE;
  RECT r{0, 0, 0, 0};
  {
    std::lock_guard<std::mutex> lock(platform::user::g_lock);
    auto it = g_states.find(hwnd);
    if (it == g_states.end() || !it->second.painted) r = Client(hwnd);
    else r = it->second.invalid;
  }
  if (rect) *rect = r;
  return !Empty(r);
}

WINBASEAPI BOOL WINAPI UpdateWindow(HWND hwnd) {
  if (!FindOrFail(hwnd)) return FALSE;
  if (NeedsPaint(hwnd) && IsWindowVisible(hwnd)) PaintOne(hwnd);
  return TRUE;
}

WINBASEAPI BOOL WINAPI RedrawWindow(HWND hwnd, const RECT* update, HRGN rgn, UINT flags) {
  if (!hwnd) hwnd = GetDesktopWindow();
  if (!FindOrFail(hwnd)) return FALSE;
  RECT box{};
  if (!update && rgn && GetRgnBox(rgn, &box) != ERROR) update = &box;
  if (flags & RDW_INVALIDATE)
    InvalidateTree(hwnd, update, (flags & RDW_ERASE) != 0, (flags & RDW_ALLCHILDREN) != 0,
                   (flags & RDW_NOCHILDREN) != 0);
  if (flags & RDW_VALIDATE) {
    std::vector<HWND> targets{hwnd};
    if (flags & RDW_ALLCHILDREN)
      EnumChildWindows(
          hwnd,
          [](HWND h, LPARAM p) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&targets));
    for (HWND h : targets) ValidateRect(h, h == hwnd ? update : nullptr);
  }
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) PaintTree(hwnd, (flags & RDW_ALLCHILDREN) != 0);
  return TRUE;
}

WINBASEAPI HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  if (!FindOrFail(hwnd) || !ps) return nullptr;
  *ps = PAINTSTRUCT{};
  RECT update;
  bool erase;
  {
    std::lock_guard<std::mutex> lock(platform::user::g_lock);
    PaintState& st = g_states[hwnd];
    update = st.painted ? st.invalid : Client(hwnd);
    erase = !st.painted || st.erase;
    st.painted = true;
    ++st.validations;
    st.invalid = RECT{0, 0, 0, 0};
    st.erase = false;
  }
  HDC hdc = WindowDC(hwnd);
  if (!hdc) return nullptr;
  IntersectClipRect(hdc, update.left, update.top, update.right, update.bottom);
  ps->hdc = hdc;
  ps->rcPaint = update;
  if (erase && !Empty(update))
    ps->fErase = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
  return hdc;
}

WINBASEAPI BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT* ps) {
  if (!ps || !ps->hdc) return FALSE;
  DeleteDC(ps->hdc);
  return TRUE;
}
