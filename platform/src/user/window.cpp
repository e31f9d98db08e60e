// The window manager of the headless USER layer: classes, windows and their
// relations, window data, text, state, geometry and z-order, and the
// per-thread message queues.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <unordered_map>

#include "icons_internal.h"
#include "paint_internal.h"
#include "platform/text.h"
#include "user_internal.h"
#include "win32/system.h"

namespace platform::user {
namespace {

struct Table {
  std::recursive_mutex mu;
  std::unordered_map<uintptr_t, std::shared_ptr<Window>> windows;
  std::vector<std::shared_ptr<WindowClass>> classes;
  uintptr_t nextId = 0x00010010;
  ATOM nextAtom = 0xC000;
  HWND desktop = nullptr;
};

Table& T() {
  static Table* table = new Table;  // outlives every static destructor that may still send a message
  return *table;
}

std::once_flag g_standardOnce;

void EnsureStandardClasses() { std::call_once(g_standardOnce, [] { RegisterStandardControls(); }); }

bool IsAtom(LPCWSTR name) { return IS_INTRESOURCE(name); }

std::shared_ptr<WindowClass> FindClassLocked(LPCWSTR name, HINSTANCE instance) {
  auto& t = T();
  std::shared_ptr<WindowClass> fallback;
  for (auto& c : t.classes) {
    bool match = IsAtom(name) ? c->atom == (ATOM)(uintptr_t)name : EqualsNoCase(c->name, std::u16string_view(name));
    if (!match) continue;
    if (c->instance == instance && !c->system) return c;
    if (c->system || (c->style & CS_GLOBALCLASS)) {
      if (!fallback || !fallback->system) fallback = c;
    } else if (!fallback) {
      fallback = c;
    }
  }
  return fallback;
}

void Unlink(Window& w) {
  auto parent = Find(w.parent);
  if (!parent) return;
  auto& c = parent->children;
  c.erase(std::remove(c.begin(), c.end(), w.hwnd), c.end());
}

thread_local HWND t_focus = nullptr;
thread_local HWND t_capture = nullptr;
thread_local HWND t_active = nullptr;
thread_local HCURSOR t_cursor = nullptr;

// The window's rectangle on the screen. A child of a mirrored window
// (WS_EX_LAYOUTRTL) is placed from its parent's right edge.
RECT ScreenRect(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  auto w = Find(hwnd);
  if (!w) return RECT{};
  if (w->hwnd == DesktopHandle() || !(w->style & WS_CHILD)) return w->rect;
  auto p = Find(w->parent);
  if (!p) return w->rect;
  RECT ps = ScreenRect(p->hwnd);
  if (p->exStyle & WS_EX_LAYOUTRTL)
    return RECT{ps.right - w->rect.right, ps.top + w->rect.top, ps.right - w->rect.left, ps.top + w->rect.bottom};
  return RECT{ps.left + w->rect.left, ps.top + w->rect.top, ps.left + w->rect.right, ps.top + w->rect.bottom};
}

bool Mirrored(HWND hwnd) {
  auto w = Find(hwnd);
  return w && (w->exStyle & WS_EX_LAYOUTRTL);
}

// A client point of the window on the screen, and back: a mirrored
// window's client x runs from its right edge leftwards.
POINT ToScreen(HWND hwnd, POINT pt) {
  RECT r = ScreenRect(hwnd);
  return Mirrored(hwnd) ? POINT{r.right - pt.x, r.top + pt.y} : POINT{r.left + pt.x, r.top + pt.y};
}

POINT FromScreen(HWND hwnd, POINT pt) {
  RECT r = ScreenRect(hwnd);
  return Mirrored(hwnd) ? POINT{r.right - pt.x, pt.y - r.top} : POINT{pt.x - r.left, pt.y - r.top};
}

void CollectDescendants(HWND hwnd, std::vector<HWND>* out) {
  auto w = Find(hwnd);
  if (!w) return;
  for (HWND c : w->children) {
    out->push_back(c);
    CollectDescendants(c, out);
  }
}

LRESULT CALLBACK DesktopProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

}  // namespace

std::recursive_mutex& TableMutex() { return T().mu; }

std::shared_ptr<Window> Find(HWND hwnd) {
  if (!hwnd) return nullptr;
  auto& t = T();
  std::lock_guard<std::recursive_mutex> lock(t.mu);
  auto it = t.windows.find((uintptr_t)hwnd);
  if (it == t.windows.end()) return nullptr;
  return it->second;
}

std::shared_ptr<Window> FindOrFail(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

HWND DesktopHandle() {
  auto& t = T();
  std::lock_guard<std::recursive_mutex> lock(t.mu);
  if (!t.desktop) {
    auto w = std::make_shared<Window>();
    w->hwnd = (HWND)t.nextId;
    t.nextId += 2;
    w->cls = std::make_shared<WindowClass>();
    w->cls->name = u"#32769";
    w->cls->system = true;
    w->proc = DesktopProc;
    w->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
    w->rect = RECT{0, 0, 1024, 768};
    t.windows[(uintptr_t)w->hwnd] = w;
    t.desktop = w->hwnd;
  }
  return t.desktop;
}

void AttachState(HWND hwnd, std::unique_ptr<ControlState> state) {
  auto w = Find(hwnd);
  if (w) w->control = std::move(state);
}

int ControlId(HWND control) {
  auto w = Find(control);
  if (!w || !(w->style & WS_CHILD)) return 0;
  return (int)w->id;
}

HWND ParentOf(HWND control) {
  auto w = Find(control);
  if (!w || !(w->style & WS_CHILD)) return nullptr;
  return w->parent;
}

void NotifyParentCommand(HWND control, WORD code) {
  HWND parent = ParentOf(control);
  if (!parent) return;
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(ControlId(control), code), (LPARAM)control);
}

int CopyOut(const std::u16string& text, LPWSTR buffer, int cch) {
  if (!buffer || cch <= 0) return 0;
  int n = std::min<int>((int)text.size(), cch - 1);
  if (n > 0) std::memcpy(buffer, text.data(), n * sizeof(char16_t));
  buffer[n] = 0;
  return n;
}

std::u16string FromPtr(LPCWSTR text) {
  if (!text || IS_INTRESOURCE(text)) return {};
  return std::u16string(text);
}

WNDPROC ReplaceSystemClassProc(const char16_t* name, WNDPROC proc) {
  auto& t = T();
  std::lock_guard<std::recursive_mutex> lock(t.mu);
  for (auto& c : t.classes) {
    if (c->system && EqualsNoCase(c->name, std::u16string_view(name))) {
      WNDPROC old = c->proc;
      c->proc = proc;
      return old;
    }
  }
  return nullptr;
}

void RegisterSystemClass(const char16_t* name, WNDPROC proc, int wndExtra, UINT style, ATOM atom) {
  auto& t = T();
  std::lock_guard<std::recursive_mutex> lock(t.mu);
  auto c = std::make_shared<WindowClass>();
  c->name = name;
  c->proc = proc;
  c->wndExtra = wndExtra;
  c->style = style | CS_GLOBALCLASS;
  c->system = true;
  c->atom = atom ? atom : t.nextAtom++;
  t.classes.push_back(c);
}

}  // namespace platform::user

using namespace platform::user;

// ---- Classes ----
WINBASEAPI ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* wc) {
  try {
    EnsureStandardClasses();
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpszClassName || !wc->lpfnWndProc || wc->cbWndExtra < 0 ||
        wc->cbClsExtra < 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    auto& t = T();
    std::lock_guard<std::recursive_mutex> lock(t.mu);
    std::u16string name = IsAtom(wc->lpszClassName) ? std::u16string() : std::u16string(wc->lpszClassName);
    if (name.empty()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    for (auto& c : t.classes) {
      if (!c->system && c->instance == wc->hInstance && platform::EqualsNoCase(c->name, name)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
      }
    }
    auto c = std::make_shared<WindowClass>();
    c->name = name;
    c->style = wc->style;
    c->proc = wc->lpfnWndProc;
    c->clsExtra = wc->cbClsExtra;
    c->wndExtra = wc->cbWndExtra;
    c->instance = wc->hInstance;
    c->icon = wc->hIcon;
    c->cursor = wc->hCursor;
    c->background = wc->hbrBackground;
    c->atom = t.nextAtom++;
    t.classes.push_back(c);
    return c->atom;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

WINBASEAPI BOOL WINAPI UnregisterClassW(LPCWSTR name, HINSTANCE instance) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto& t = T();
  std::lock_guard<std::recursive_mutex> lock(t.mu);
  for (auto it = t.classes.begin(); it != t.classes.end(); ++it) {
    auto& c = *it;
    if (c->system || c->instance != instance) continue;
    bool match = IsAtom(name) ? c->atom == (ATOM)(uintptr_t)name : platform::EqualsNoCase(c->name, name);
    if (!match) continue;
    for (auto& [id, w] : t.windows) {
      if (w->cls == c) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
      }
    }
    t.classes.erase(it);
    return TRUE;
  }
  SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
  return FALSE;
}

WINBASEAPI BOOL WINAPI GetClassInfoExW(HINSTANCE instance, LPCWSTR name, LPWNDCLASSEXW out) {
  EnsureStandardClasses();
  if (!name || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<WindowClass> c;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    c = FindClassLocked(name, instance);
  }
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  out->style = c->style;
  out->lpfnWndProc = c->proc;
  out->cbClsExtra = c->clsExtra;
  out->cbWndExtra = c->wndExtra;
  out->hInstance = c->instance;
  out->hIcon = c->icon;
  out->hCursor = c->cursor;
  out->hbrBackground = c->background;
  out->lpszMenuName = nullptr;
  out->lpszClassName = name;
  out->hIconSm = nullptr;
  return (BOOL)c->atom;
}

WINBASEAPI int WINAPI GetClassNameW(HWND hwnd, LPWSTR buffer, int cch) {
  auto w = FindOrFail(hwnd);
  if (!w) return 0;
  if (!buffer || cch <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  return CopyOut(w->cls->name, buffer, cch);
}

WINBASEAPI ULONG_PTR WINAPI GetClassLongPtrW(HWND hwnd, int index) {
  auto w = FindOrFail(hwnd);
  if (!w) return 0;
  switch (index) {
    case GCLP_WNDPROC: return (ULONG_PTR)w->cls->proc;
    case GCLP_HICON: return (ULONG_PTR)w->cls->icon;
    case GCLP_HCURSOR: return (ULONG_PTR)w->cls->cursor;
    default: SetLastError(ERROR_INVALID_INDEX); return 0;
  }
}

// ---- Windows ----
WINBASEAPI HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                                       int width, int height, HWND parentHwnd, HMENU menu, HINSTANCE instance,
                                       LPVOID param) {
  try {
    EnsureStandardClasses();
    if (!className) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    std::shared_ptr<WindowClass> cls;
    {
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      cls = FindClassLocked(className, instance);
    }
    if (!cls) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    std::shared_ptr<Window> parent;
    if (parentHwnd && parentHwnd != HWND_MESSAGE) {
      parent = FindOrFail(parentHwnd);
      if (!parent) return nullptr;
    }
    if ((style & WS_CHILD) && !parent) {
      SetLastError(ERROR_TLW_WITH_WSCHILD);
      return nullptr;
    }
    // A child of a mirrored window is mirrored too, unless the parent says not.
    if ((style & WS_CHILD) && (parent->exStyle & WS_EX_LAYOUTRTL) && !(parent->exStyle & WS_EX_NOINHERITLAYOUT))
      exStyle |= WS_EX_LAYOUTRTL;
    auto w = std::make_shared<Window>();
    w->cls = cls;
    w->style = style;
    w->exStyle = exStyle;
    w->proc = cls->proc;
    w->instance = instance;
    w->thread = GetCurrentThreadId();
    w->extra.assign((size_t)cls->wndExtra, 0);
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) {
      width = 640;
      height = 480;
    }
    w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    if (style & WS_CHILD) {
      w->parent = parentHwnd;
      w->id = (LONG_PTR)menu;
    } else {
      w->parent = DesktopHandle();
      if (parent) {
        // The owner of a top-level window is the top-level window above the one given.
        auto o = parent;
        while (o && (o->style & WS_CHILD)) o = Find(o->parent);
        w->owner = o ? o->hwnd : nullptr;
      }
    }
    {
      auto& t = T();
      std::lock_guard<std::recursive_mutex> lock(t.mu);
      w->hwnd = (HWND)t.nextId;
      t.nextId += 2;
      t.windows[(uintptr_t)w->hwnd] = w;
      auto p = Find(w->parent);
      if (p) {
        if (exStyle & WS_EX_TOPMOST)
          p->children.insert(p->children.begin(), w->hwnd);
        else
          p->children.push_back(w->hwnd);
      }
    }
    HWND hwnd = w->hwnd;
    CREATESTRUCTW cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parentHwnd;
    cs.cy = height;
    cs.cx = width;
    cs.y = y;
    cs.x = x;
    cs.style = (LONG)style;
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    if (!SendMessageW(hwnd, WM_NCCREATE, 0, (LPARAM)&cs) || SendMessageW(hwnd, WM_CREATE, 0, (LPARAM)&cs) == -1) {
      DestroyWindow(hwnd);
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    NotifyWinEvent(EVENT_OBJECT_CREATE, hwnd, OBJID_WINDOW, CHILDID_SELF);
    if (IsWindow(hwnd) && (style & WS_VISIBLE)) NotifyWinEvent(EVENT_OBJECT_SHOW, hwnd, OBJID_WINDOW, CHILDID_SELF);
    return IsWindow(hwnd) ? hwnd : nullptr;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

WINBASEAPI BOOL WINAPI IsWindow(HWND hwnd) { return Find(hwnd) ? TRUE : FALSE; }

WINBASEAPI BOOL WINAPI DestroyWindow(HWND hwnd) {
  auto w = FindOrFail(hwnd);
  if (!w || hwnd == DesktopHandle()) return FALSE;
  if (w->destroying) return TRUE;
  w->destroying = true;
  // Owned top-level windows go first, as they would on the desktop.
  std::vector<HWND> owned;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    for (auto& [id, other] : T().windows)
      if (other->owner == hwnd) owned.push_back(other->hwnd);
  }
  for (HWND o : owned) DestroyWindow(o);
  w->style &= ~WS_VISIBLE;
  NotifyWinEvent(EVENT_OBJECT_DESTROY, hwnd, OBJID_WINDOW, CHILDID_SELF);
  SendMessageW(hwnd, WM_DESTROY, 0, 0);
  std::vector<HWND> children;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    children = w->children;
  }
  for (HWND c : children) DestroyWindow(c);
  SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    Unlink(*w);
    T().windows.erase((uintptr_t)hwnd);
  }
  // What was posted to the window, its timers and its properties go with it.
  ForgetWindow(hwnd, w->thread);
  if (t_focus == hwnd) t_focus = nullptr;
  if (t_capture == hwnd) t_capture = nullptr;
  if (t_active == hwnd) t_active = nullptr;
  if (w->ownedFont) DeleteObject(w->ownedFont);
  w->control.reset();
  ForgetPaint(hwnd);
  return TRUE;
}

WINBASEAPI LRESULT WINAPI DefWindowProcW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
      if (cs) w->text = FromPtr(cs->lpszName);
      return TRUE;
    }
    case WM_SETTEXT:
      w->text = FromPtr(reinterpret_cast<LPCWSTR>(lp));
      return TRUE;
    case WM_GETTEXT: return CopyOut(w->text, reinterpret_cast<LPWSTR>(lp), (int)wp);
    case WM_GETTEXTLENGTH: return (LRESULT)w->text.size();
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SETFONT: w->font = (HFONT)wp; return 0;
    case WM_GETFONT: return (LRESULT)w->font;
    case WM_CREATE: MeasureOwnerDrawn(hwnd); return 0;
    case WM_PAINT: return DefPaint(hwnd);
    case WM_ERASEBKGND: return EraseBackground(hwnd, reinterpret_cast<HDC>(wp));
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
      if (pos && !(pos->flags & SWP_NOSIZE))
        SendMessageW(hwnd, WM_SIZE, 0, MAKELPARAM(w->rect.right - w->rect.left, w->rect.bottom - w->rect.top));
      if (pos && !(pos->flags & SWP_NOMOVE)) SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(w->rect.left, w->rect.top));
      return 0;
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
      // Help and context requests climb to the parent when a child leaves them.
      if (w->style & WS_CHILD) return SendMessageW(w->parent, msg, wp, lp);
      return 0;
    case WM_SETCURSOR:
      if (w->style & WS_CHILD) return SendMessageW(w->parent, msg, wp, lp);
      return FALSE;
    default: return 0;
  }
}

WINBASEAPI LRESULT WINAPI CallWindowProcW(WNDPROC prev, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (!prev) return 0;
  try {
    return prev(hwnd, msg, wp, lp);
  } catch (...) {
    return 0;
  }
}

// ---- Window data ----
WINBASEAPI LONG_PTR WINAPI GetWindowLongPtrW(HWND hwnd, int index) {
  auto w = FindOrFail(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWLP_WNDPROC: return (LONG_PTR)w->proc;
    case GWLP_HINSTANCE: return (LONG_PTR)w->instance;
    case GWLP_HWNDPARENT: return (LONG_PTR)((w->style & WS_CHILD) ? w->parent : w->owner);
    case GWLP_ID: return w->id;
    case GWL_STYLE: return (LONG_PTR)(LONG)w->style;
    case GWL_EXSTYLE: return (LONG_PTR)(LONG)w->exStyle;
    case GWLP_USERDATA: return w->userData;
    default: break;
  }
  if (index < 0 || (size_t)index + sizeof(LONG_PTR) > w->extra.size()) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  LONG_PTR v;
  std::memcpy(&v, w->extra.data() + index, sizeof v);
  return v;
}

WINBASEAPI LONG_PTR WINAPI SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  auto w = FindOrFail(hwnd);
  if (!w) return 0;
  LONG_PTR old = 0;
  switch (index) {
    case GWLP_WNDPROC:
      if (!value) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      old = (LONG_PTR)w->proc;
      w->proc = (WNDPROC)value;
      return old;
    case GWLP_HINSTANCE: old = (LONG_PTR)w->instance; w->instance = (HINSTANCE)value; return old;
    case GWLP_HWNDPARENT:
      if (w->style & WS_CHILD) return (LONG_PTR)SetParent(hwnd, (HWND)value);
      old = (LONG_PTR)w->owner;
      w->owner = (HWND)value;
      return old;
    case GWLP_ID: old = w->id; w->id = value; return old;
    case GWL_STYLE: old = (LONG_PTR)(LONG)w->style; w->style = (DWORD)value; return old;
    case GWL_EXSTYLE: old = (LONG_PTR)(LONG)w->exStyle; w->exStyle = (DWORD)value; return old;
    case GWLP_USERDATA: old = w->userData; w->userData = value; return old;
    default: break;
  }
  if (index < 0 || (size_t)index + sizeof(LONG_PTR) > w->extra.size()) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  std::memcpy(&old, w->extra.data() + index, sizeof old);
  std::memcpy(w->extra.data() + index, &value, sizeof value);
  return old;
}

WINBASEAPI LONG WINAPI GetWindowLongW(HWND hwnd, int index) {
  if (index >= 0) {
    auto w = FindOrFail(hwnd);
    if (!w) return 0;
    if ((size_t)index + sizeof(LONG) > w->extra.size()) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    LONG v;
    std::memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
  }
  return (LONG)GetWindowLongPtrW(hwnd, index);
}

WINBASEAPI LONG WINAPI SetWindowLongW(HWND hwnd, int index, LONG value) {
  if (index >= 0) {
    auto w = FindOrFail(hwnd);
    if (!w) return 0;
    if ((size_t)index + sizeof(LONG) > w->extra.size()) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    LONG old;
    std::memcpy(&old, w->extra.data() + index, sizeof old);
    std::memcpy(w->extra.data() + index, &value, sizeof value);
    return old;
  }
  return (LONG)SetWindowLongPtrW(hwnd, index, (LONG_PTR)value);
}

// ---- Relations ----
WINBASEAPI HWND WINAPI GetParent(HWND hwnd) {
  auto w = FindOrFail(hwnd);
  if (!w) return nullptr;
  return (w->style & WS_CHILD) ? w->parent : w->owner;
}

WINBASEAPI HWND WINAPI SetParent(HWND child, HWND newParent) {
  auto w = FindOrFail(child);
  if (!w) return nullptr;
  HWND target = newParent ? newParent : DesktopHandle();
  auto p = FindOrFail(target);
  if (!p) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  for (auto a = p; a; a = Find(a->parent)) {
    if (a->hwnd == child) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    if (a->hwnd == DesktopHandle()) break;
  }
  HWND old = w->parent;
  Unlink(*w);
  w->parent = target;
  p->children.push_back(child);
  return old == DesktopHandle() ? nullptr : old;
}

WINBASEAPI HWND WINAPI GetWindow(HWND hwnd, UINT cmd) {
  auto w = FindOrFail(hwnd);
  if (!w) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (cmd == GW_OWNER) return w->owner;
  auto p = Find(w->parent);
  if (!p) return nullptr;
  auto& s = p->children;
  auto it = std::find(s.begin(), s.end(), hwnd);
  if (it == s.end()) return nullptr;
  switch (cmd) {
    case GW_HWNDFIRST: return s.front();
    case GW_HWNDLAST: return s.back();
    case GW_HWNDNEXT: return (it + 1) == s.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == s.begin() ? nullptr : *(it - 1);
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

WINBASEAPI BOOL WINAPI IsChild(HWND parent, HWND hwnd) {
  auto w = Find(hwnd);
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  while (w && (w->style & WS_CHILD)) {
    if (w->parent == parent) return TRUE;
    w = Find(w->parent);
  }
  return FALSE;
}

WINBASEAPI HWND WINAPI GetDlgItem(HWND dlg, int id) {
  auto w = FindOrFail(dlg);
  if (!w) return nullptr;
  std::vector<HWND> children;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    children = w->children;
  }
  for (HWND c : children) {
    auto cw = Find(c);
    if (cw && (cw->style & WS_CHILD) && (int)cw->id == id) return c;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

WINBASEAPI int WINAPI GetDlgCtrlID(HWND hwnd) {
  auto w = FindOrFail(hwnd);
  if (!w) return 0;
  return (w->style & WS_CHILD) ? (int)w->id : 0;
}

WINBASEAPI BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lp) {
  if (!proc) return FALSE;
  std::vector<HWND> all;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    CollectDescendants(parent ? parent : DesktopHandle(), &all);
  }
  for (HWND h : all) {
    if (!IsWindow(h)) continue;
    if (!proc(h, lp)) break;
  }
  return TRUE;
}

WINBASEAPI HWND WINAPI GetDesktopWindow(void) { return DesktopHandle(); }

WINBASEAPI HWND WINAPI GetForegroundWindow(void) {
  if (t_active && IsWindow(t_active)) return t_active;
  return nullptr;
}

WINBASEAPI BOOL WINAPI SetForegroundWindow(HWND hwnd) { return FindOrFail(hwnd) && SetActiveWindow(hwnd) != (HWND)-1; }

WINBASEAPI HWND WINAPI GetActiveWindow(void) { return GetForegroundWindow(); }

// The active window is the top-level window above the one given; the one
// that loses it hears WM_ACTIVATE (WA_INACTIVE) first, then the new one
// WM_ACTIVATE (WA_ACTIVE); WM_ACTIVATEAPP tells the first window of the
// application to become active.
WINBASEAPI HWND WINAPI SetActiveWindow(HWND hwnd) {
  if (hwnd) {
    auto w = FindOrFail(hwnd);
    if (!w) return nullptr;
    while (w && (w->style & WS_CHILD)) w = Find(w->parent);
    if (!w) return nullptr;
    hwnd = w->hwnd;
  }
  HWND old = GetForegroundWindow();
  if (old == hwnd) return old;
  t_active = hwnd;
  if (old && IsWindow(old)) SendMessageW(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), (LPARAM)hwnd);
  if (!old && hwnd) SendMessageW(hwnd, WM_ACTIVATEAPP, TRUE, 0);
  if (hwnd && IsWindow(hwnd)) SendMessageW(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), (LPARAM)old);
  if (!hwnd && old && IsWindow(old)) SendMessageW(old, WM_ACTIVATEAPP, FALSE, 0);
  return old;
}

// The deepest visible, enabled window under a point of the screen.
WINBASEAPI HWND WINAPI WindowFromPoint(POINT pt) {
  HWND hit = nullptr;
  for (HWND top = GetWindow(GetDesktopWindow(), GW_CHILD); top && !hit; top = GetWindow(top, GW_HWNDNEXT)) {
    if (!IsWindowVisible(top)) continue;
    RECT r = ScreenRect(top);
    if (PtInRect(&r, pt)) hit = top;
  }
  while (hit) {
    POINT c = FromScreen(hit, pt);
    HWND child = ChildWindowFromPointEx(hit, c, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED | CWP_SKIPTRANSPARENT);
    if (!child || child == hit) break;
    hit = child;
  }
  return hit;
}

WINBASEAPI HWND WINAPI ChildWindowFromPointEx(HWND parent, POINT pt, UINT flags) {
  auto w = FindOrFail(parent);
  if (!w) return nullptr;
  if (pt.x < 0 || pt.y < 0 || pt.x >= w->rect.right - w->rect.left || pt.y >= w->rect.bottom - w->rect.top)
    return nullptr;
  std::vector<HWND> children;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    children = w->children;
  }
  for (HWND c : children) {
    auto cw = Find(c);
    if (!cw) continue;
    if ((flags & CWP_SKIPINVISIBLE) && !(cw->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (cw->style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (cw->exStyle & WS_EX_TRANSPARENT)) continue;
    // A mirrored parent's client point and its children's rectangles both
    // count from its right edge.
    if (PtInRect(&cw->rect, pt)) return c;
  }
  return parent;
}

WINBASEAPI HWND WINAPI ChildWindowFromPoint(HWND parent, POINT pt) { return ChildWindowFromPointEx(parent, pt, CWP_ALL); }

// ---- Text ----
WINBASEAPI BOOL WINAPI SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!FindOrFail(hwnd)) return FALSE;
  return SendMessageW(hwnd, WM_SETTEXT, 0, (LPARAM)text) ? TRUE : FALSE;
}

WINBASEAPI int WINAPI GetWindowTextW(HWND hwnd, LPWSTR buffer, int cch) {
  if (buffer && cch > 0) buffer[0] = 0;
  if (!FindOrFail(hwnd)) return 0;
  if (!buffer || cch <= 0) return 0;
  return (int)SendMessageW(hwnd, WM_GETTEXT, (WPARAM)cch, (LPARAM)buffer);
}

WINBASEAPI int WINAPI GetWindowTextLengthW(HWND hwnd) {
  if (!FindOrFail(hwnd)) return 0;
  return (int)SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
}

WINBASEAPI BOOL WINAPI SetDlgItemTextW(HWND dlg, int id, LPCWSTR text) {
  HWND c = GetDlgItem(dlg, id);
  return c ? SetWindowTextW(c, text) : FALSE;
}

WINBASEAPI UINT WINAPI GetDlgItemTextW(HWND dlg, int id, LPWSTR buffer, int cch) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) {
    if (buffer && cch > 0) buffer[0] = 0;
    return 0;
  }
  return (UINT)GetWindowTextW(c, buffer, cch);
}

WINBASEAPI BOOL WINAPI SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned) {
  std::string s = isSigned ? std::to_string((int)value) : std::to_string(value);
  std::u16string text(s.begin(), s.end());
  return SetDlgItemTextW(dlg, id, text.c_str());
}

WINBASEAPI UINT WINAPI GetDlgItemInt(HWND dlg, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  HWND c = GetDlgItem(dlg, id);
  if (!c) return 0;
  int n = GetWindowTextLengthW(c);
  std::u16string text((size_t)n + 1, u'\0');
  GetWindowTextW(c, text.data(), n + 1);
  text.resize((size_t)n);
  size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  bool negative = false;
  if (isSigned && i < text.size() && text[i] == u'-') {
    negative = true;
    ++i;
  }
  if (i >= text.size()) return 0;
  uint64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') {
      if (text[i] == u' ') {
        while (i < text.size() && text[i] == u' ') ++i;
        if (i == text.size()) break;
      }
      return 0;
    }
    v = v * 10 + (text[i] - u'0');
    if (v > (isSigned ? (uint64_t)0x80000000u : (uint64_t)0xFFFFFFFFu)) return 0;
  }
  if (isSigned && !negative && v > 0x7FFFFFFFu) return 0;
  if (translated) *translated = TRUE;
  return negative ? (UINT)(-(int64_t)v) : (UINT)v;
}

WINBASEAPI LRESULT WINAPI SendDlgItemMessageW(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp) {
  HWND c = GetDlgItem(dlg, id);
  return c ? SendMessageW(c, msg, wp, lp) : 0;
}

WINBASEAPI BOOL WINAPI CheckDlgButton(HWND dlg, int id, UINT check) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) return FALSE;
  SendMessageW(c, BM_SETCHECK, check, 0);
  return TRUE;
}

WINBASEAPI UINT WINAPI IsDlgButtonChecked(HWND dlg, int id) {
  HWND c = GetDlgItem(dlg, id);
  return c ? (UINT)SendMessageW(c, BM_GETCHECK, 0, 0) : 0;
}

WINBASEAPI BOOL WINAPI CheckRadioButton(HWND dlg, int first, int last, int check) {
  if (!FindOrFail(dlg)) return FALSE;
  for (int id = first; id <= last; ++id) {
    HWND c = GetDlgItem(dlg, id);
    if (c) SendMessageW(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

// ---- State ----
WINBASEAPI BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
  auto w = FindOrFail(hwnd);
  if (!w) return FALSE;
  bool wasDisabled = (w->style & WS_DISABLED) != 0;
  if (enable && wasDisabled) {
    w->style &= ~WS_DISABLED;
    SendMessageW(hwnd, WM_ENABLE, TRUE, 0);
  } else if (!enable && !wasDisabled) {
    w->style |= WS_DISABLED;
    if (t_focus == hwnd || IsChild(hwnd, t_focus)) SetFocus(nullptr);
    SendMessageW(hwnd, WM_ENABLE, FALSE, 0);
  }
  return wasDisabled ? TRUE : FALSE;
}

WINBASEAPI BOOL WINAPI IsWindowEnabled(HWND hwnd) {
  auto w = FindOrFail(hwnd);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

WINBASEAPI BOOL WINAPI ShowWindow(HWND hwnd, int cmd) {
  auto w = FindOrFail(hwnd);
  if (!w) return FALSE;
  bool wasVisible = (w->style & WS_VISIBLE) != 0;
  bool show = cmd != SW_HIDE;
  if (show != wasVisible) {
    if (show)
      w->style |= WS_VISIBLE;
    else
      w->style &= ~WS_VISIBLE;
    SendMessageW(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    NotifyWinEvent(show ? EVENT_OBJECT_SHOW : EVENT_OBJECT_HIDE, hwnd, OBJID_WINDOW, CHILDID_SELF);
    // What follows leaves the thread's last error as the caller set it.
    const DWORD lastError = GetLastError();
    // A window hidden with the focus in it hands the focus to its parent,
    // as the desktop reverts it; a top-level window leaves none.
    if (!show && (t_focus == hwnd || IsChild(hwnd, t_focus)))
      SetFocus((w->style & WS_CHILD) && w->parent && IsWindow(w->parent) ? w->parent : nullptr);
    // What is uncovered is painted again: a window shown again with all its
    // children, and, for a child hidden, its parent's area beneath it.
    if (show) {
      InvalidateTree(hwnd, nullptr, true, true, false);
    } else if ((w->style & WS_CHILD) && w->parent && IsWindow(w->parent)) {
      RECT r{0, 0, 0, 0};
      GetClientRect(hwnd, &r);
      POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
      MapWindowPoints(hwnd, w->parent, corners, 2);
      const RECT under{std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
                       std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
      InvalidateTree(w->parent, &under, true, false, false);
    }
    SetLastError(lastError);
  }
  return wasVisible ? TRUE : FALSE;
}

WINBASEAPI BOOL WINAPI IsWindowVisible(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  while (w) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (!(w->style & WS_CHILD)) return TRUE;
    w = Find(w->parent);
  }
  return FALSE;
}

WINBASEAPI HWND WINAPI SetFocus(HWND hwnd) {
  if (hwnd && !FindOrFail(hwnd)) return nullptr;
  HWND old = t_focus;
  if (old == hwnd) return old;
  t_focus = hwnd;
  if (old && IsWindow(old)) SendMessageW(old, WM_KILLFOCUS, (WPARAM)hwnd, 0);
  if (hwnd && t_focus == hwnd) SendMessageW(hwnd, WM_SETFOCUS, (WPARAM)old, 0);
  return old;
}

WINBASEAPI HWND WINAPI GetFocus(void) {
  if (t_focus && !IsWindow(t_focus)) t_focus = nullptr;
  return t_focus;
}

WINBASEAPI HWND WINAPI SetCapture(HWND hwnd) {
  HWND old = t_capture;
  t_capture = hwnd;
  return old;
}

WINBASEAPI BOOL WINAPI ReleaseCapture(void) {
  t_capture = nullptr;
  return TRUE;
}

WINBASEAPI HWND WINAPI GetCapture(void) { return t_capture; }

// ---- Geometry ----
WINBASEAPI BOOL WINAPI SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  auto w = FindOrFail(hwnd);
  if (!w || hwnd == DesktopHandle()) return FALSE;
  WINDOWPOS pos{hwnd, after, x, y, cx, cy, flags};
  if (!(flags & SWP_NOSENDCHANGING)) SendMessageW(hwnd, WM_WINDOWPOSCHANGING, 0, (LPARAM)&pos);
  flags = pos.flags;
  bool moved = false;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    LONG width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    if (!(flags & SWP_NOMOVE)) {
      w->rect.left = pos.x;
      w->rect.top = pos.y;
      moved = true;
    }
    if (!(flags & SWP_NOSIZE)) {
      width = std::max(pos.cx, 0);
      height = std::max(pos.cy, 0);
      moved = true;
    }
    w->rect.right = w->rect.left + width;
    w->rect.bottom = w->rect.top + height;
    if (!(flags & SWP_NOZORDER) && pos.hwndInsertAfter != hwnd) {
      auto p = Find(w->parent);
      if (p) {
        auto& s = p->children;
        HWND target = pos.hwndInsertAfter;
        bool sibling = target == HWND_TOP || target == HWND_BOTTOM || target == HWND_TOPMOST ||
                       target == HWND_NOTOPMOST || std::find(s.begin(), s.end(), target) != s.end();
        // A window that is not a sibling cannot give a place in this z-order.
        if (sibling) {
          s.erase(std::remove(s.begin(), s.end(), hwnd), s.end());
          if (target == HWND_TOP || target == HWND_TOPMOST || target == HWND_NOTOPMOST) {
            s.insert(s.begin(), hwnd);
            if (target == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
            if (target == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
          } else if (target == HWND_BOTTOM) {
            s.push_back(hwnd);
          } else {
            s.insert(std::find(s.begin(), s.end(), target) + 1, hwnd);
          }
        }
      }
    }
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOWNA);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  pos.flags = flags;
  if (moved || !(flags & SWP_NOZORDER)) SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, (LPARAM)&pos);
  return TRUE;
}

WINBASEAPI BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

WINBASEAPI BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect) {
  auto w = FindOrFail(hwnd);
  if (!w || !rect) return FALSE;
  *rect = ScreenRect(hwnd);
  return TRUE;
}

WINBASEAPI BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) {
  auto w = FindOrFail(hwnd);
  if (!w || !rect) return FALSE;
  *rect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  return TRUE;
}

// Between mirrored windows a pair of points is a rectangle: its left and
// right swap so that it stays well-formed, as the desktop does.
WINBASEAPI int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  if ((from && !FindOrFail(from)) || (to && !FindOrFail(to))) return 0;
  auto map = [&](POINT p) {
    if (from) p = ToScreen(from, p);
    if (to) p = FromScreen(to, p);
    return p;
  };
  for (UINT i = 0; points && i < count; ++i) points[i] = map(points[i]);
  bool mirrored = (from && Mirrored(from)) || (to && Mirrored(to));
  if (points && count == 2 && mirrored && points[0].x > points[1].x) std::swap(points[0].x, points[1].x);
  POINT o = map(POINT{0, 0});
  SetLastError(0);
  return MAKELONG((WORD)(SHORT)o.x, (WORD)(SHORT)o.y);
}

WINBASEAPI BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT pt) {
  if (!FindOrFail(hwnd) || !pt) return FALSE;
  *pt = FromScreen(hwnd, *pt);
  return TRUE;
}

WINBASEAPI BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT pt) {
  if (!FindOrFail(hwnd) || !pt) return FALSE;
  *pt = ToScreen(hwnd, *pt);
  return TRUE;
}

// InvalidateRect, UpdateWindow, BeginPaint and EndPaint are in paint.cpp.

// ---- Rectangles ----
WINBASEAPI BOOL WINAPI PtInRect(const RECT* r, POINT pt) {
  return r && pt.x >= r->left && pt.x < r->right && pt.y >= r->top && pt.y < r->bottom ? TRUE : FALSE;
}

WINBASEAPI BOOL WINAPI SetRect(LPRECT r, int l, int t, int rr, int b) {
  if (!r) return FALSE;
  *r = RECT{l, t, rr, b};
  return TRUE;
}

WINBASEAPI BOOL WINAPI SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }

WINBASEAPI BOOL WINAPI CopyRect(LPRECT dst, const RECT* src) {
  if (!dst || !src) return FALSE;
  *dst = *src;
  return TRUE;
}

WINBASEAPI BOOL WINAPI InflateRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return TRUE;
}

WINBASEAPI BOOL WINAPI OffsetRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}

WINBASEAPI BOOL WINAPI IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }

WINBASEAPI BOOL WINAPI UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  if (IsRectEmpty(a)) {
    if (IsRectEmpty(b)) return SetRectEmpty(dst), FALSE;
    *dst = *b;
    return TRUE;
  }
  if (IsRectEmpty(b)) {
    *dst = *a;
    return TRUE;
  }
  *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
              std::max(a->bottom, b->bottom)};
  return TRUE;
}

WINBASEAPI BOOL WINAPI IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    SetRectEmpty(dst);
    return FALSE;
  }
  *dst = r;
  return TRUE;
}

WINBASEAPI BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

// ---- Cursors, icons, metrics ----
namespace {
// Cursor and icon handles are tokens: nothing is shown. A system cursor's
// token carries its id; a module's one its id above the system range.
HANDLE Token(HINSTANCE instance, LPCWSTR name, uintptr_t kind) {
  uintptr_t id = IS_INTRESOURCE(name) ? (uintptr_t)name : 0x7FFF;
  return (HANDLE)(kind | (instance ? 0x10000 : 0) | (id & 0xFFFF));
}
}  // namespace

WINBASEAPI HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  if (!name) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  if (HCURSOR c = LoadIconResource(instance, name, false, 0, 0)) return c;
  return (HCURSOR)Token(instance, name, 0x40000000);
}

WINBASEAPI HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  HCURSOR old = t_cursor;
  t_cursor = cursor;
  return old;
}

WINBASEAPI HCURSOR WINAPI GetCursor(void) { return t_cursor; }

namespace {
POINT g_cursorPos{0, 0};
}

WINBASEAPI BOOL WINAPI GetCursorPos(LPPOINT pt) {
  if (!pt) return FALSE;
  *pt = g_cursorPos;
  return TRUE;
}

WINBASEAPI BOOL WINAPI SetCursorPos(int x, int y) {
  g_cursorPos = POINT{x, y};
  return TRUE;
}

WINBASEAPI HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name) {
  if (!name) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  if (HICON i = LoadIconResource(instance, name, true, 0, 0)) return i;
  return (HICON)Token(instance, name, 0x50000000);
}

WINBASEAPI BOOL WINAPI DestroyIcon(HICON icon) {
  DestroyIconObject(icon);
  return TRUE;
}
WINBASEAPI BOOL WINAPI DestroyCursor(HCURSOR cursor) {
  DestroyIconObject(cursor);
  return TRUE;
}

namespace {
// The machine's sans-serif family as fontconfig names it; empty when it has
// none.
std::u16string SansFamily() {
  static const std::u16string family = [] {
    std::u16string out;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    if (!pattern) return out;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    FcChar8* name = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name)
      out = platform::FromUtf8(reinterpret_cast<const char*>(name));
    if (match) FcPatternDestroy(match);
    return out;
  }();
  return family;
}

// The metric fonts are the fixed test face, whose extents tests can work
// out; windows pictured for a person get the machine's sans-serif face, so
// their texts read as text.
void FillFont(LOGFONTW* lf, LONG height, LONG weight) {
  *lf = LOGFONTW{};
  lf->lfHeight = height;
  lf->lfWeight = weight;
  lf->lfCharSet = 1;  // DEFAULT_CHARSET
  std::u16string face = TOV_TEST_FONT_FACE;
  if (platform::user::Pictured()) {
    const std::u16string sans = SansFamily();
    if (!sans.empty()) face = sans;
  }
  size_t n = std::min<size_t>(face.size(), LF_FACESIZE - 1);
  std::memcpy(lf->lfFaceName, face.data(), n * sizeof(char16_t));
}
}  // namespace

WINBASEAPI BOOL WINAPI SystemParametersInfoW(UINT action, UINT param, PVOID out, UINT) {
  switch (action) {
    case SPI_GETNONCLIENTMETRICS: {
      auto* m = static_cast<NONCLIENTMETRICSW*>(out);
      UINT size = m ? m->cbSize : 0;
      if (!m || (size != sizeof(NONCLIENTMETRICSW) && size != sizeof(NONCLIENTMETRICSW) - sizeof(int)) ||
          (param != 0 && param != size)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      NONCLIENTMETRICSW v{};
      v.cbSize = size;
      v.iBorderWidth = 1;
      v.iScrollWidth = 17;
      v.iScrollHeight = 17;
      v.iCaptionWidth = 22;
      v.iCaptionHeight = 22;
      FillFont(&v.lfCaptionFont, -12, 400);
      v.iSmCaptionWidth = 22;
      v.iSmCaptionHeight = 22;
      FillFont(&v.lfSmCaptionFont, -12, 400);
      v.iMenuWidth = 19;
      v.iMenuHeight = 19;
      FillFont(&v.lfMenuFont, -12, 400);
      FillFont(&v.lfStatusFont, -12, 400);
      FillFont(&v.lfMessageFont, -12, 400);
      std::memcpy(m, &v, size);
      return TRUE;
    }
    case SPI_GETWORKAREA: {
      auto* r = static_cast<RECT*>(out);
      if (!r) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      *r = RECT{0, 0, 1024, 768};
      return TRUE;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
  }
}

WINBASEAPI int WINAPI GetSystemMetrics(int index) {
  switch (index) {
    case SM_REMOTESESSION: {
      std::u16string session;
      return platform::GetEnvironmentValue(u"SESSIONNAME", session) && session.size() >= 4 &&
                     platform::EqualsNoCase(session.substr(0, 4), u"RDP-")
                 ? 1
                 : 0;
    }
    case SM_CXSCREEN: return 1024;
    case SM_CYSCREEN: return 768;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 20;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    default: return 0;
  }
}

WINBASEAPI DWORD WINAPI GetSysColor(int index) {
  switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_INACTIVEBORDER: return RGB(244, 247, 252);
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case COLOR_GRAYTEXT: return RGB(109, 109, 109);
    case COLOR_HIGHLIGHT: return RGB(0, 120, 215);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_3DSHADOW: return RGB(160, 160, 160);
    case COLOR_3DHILIGHT: return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW: return RGB(105, 105, 105);
    case COLOR_3DLIGHT: return RGB(227, 227, 227);
    default: return 0;
  }
}

WINBASEAPI HBRUSH WINAPI GetSysColorBrush(int index) {
  // One brush per colour for the life of the process, as the system's are:
  // the table is never torn down, so the brushes stay reachable to the end.
  static std::mutex mu;
  static auto* brushes = new std::map<int, HBRUSH>();
  std::lock_guard<std::mutex> lock(mu);
  auto it = brushes->find(index);
  if (it != brushes->end()) return it->second;
  HBRUSH b = CreateSolidBrush(GetSysColor(index));
  (*brushes)[index] = b;
  return b;
}

WINBASEAPI BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) {
  if (!icc || icc->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
  EnsureStandardClasses();
  return TRUE;
}

WINBASEAPI void WINAPI InitCommonControls(void) { EnsureStandardClasses(); }
