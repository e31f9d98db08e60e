// Keyboard state, the tracked pointer and the clipboard of the headless
// desktop.
#include <atomic>
#include <cstring>
#include <mutex>
#include <map>

#include "user_internal.h"
#include "win32/memory.h"
#include "win32/system.h"

namespace platform::user {
namespace {

// Holds the input state shared by the process: the key table, one mouse tracking request and the
// clipboard. Key messages reach the table through NoteKeyMessage and SetKeyDown, and GetKeyState
// and GetAsyncKeyState read it. TrackMouseEvent stores a request that PointerMovedTo later turns
// into posted messages. Changing the clipboard or fetching its data needs OpenClipboard first, on
// the same thread. Keys are atomics; the other two have a mutex each.
std::atomic<uint8_t> g_keys[256];  // 0x80 down, 0x01 toggled

// A null window means nothing is tracked; flags holds the TME_HOVER and TME_LEAVE still due.
struct Tracking {
  std::mutex mu;
  HWND window = nullptr;
  DWORD flags = 0;
};
// The object is never freed, so code running at process exit can still use it.
Tracking& Track() {
  static auto* t = new Tracking;
  return *t;
}

// openBy is 0 while the clipboard is closed. The memory handles in data belong to the clipboard.
struct Clipboard {
  std::mutex mu;
  DWORD openBy = 0;  // the thread that has it open
  HWND owner = nullptr;
  HWND openWindow = nullptr;
  std::map<UINT, HGLOBAL> data;
};
Clipboard& Clip() {
  static auto* c = new Clipboard;
  return *c;
}

// The caller holds c.mu.
void FreeData(Clipboard& c) {
  for (auto& [format, mem] : c.data)
    if (mem) GlobalFree(mem);
  c.data.clear();
}

}  // namespace

void SetKeyDown(int vk, bool down) {
  if (vk < 0 || vk > 255) return;
  uint8_t v = g_keys[vk];
  // The toggle flips only when the key goes from up to down, so auto-repeat leaves it alone. From
  // 0x00 a press gives 0x81, a repeat 0x81, the release 0x01, and the next press 0x80.
  if (down && !(v & 0x80)) v ^= 0x01;
  v = down ? (uint8_t)(v | 0x80) : (uint8_t)(v & ~0x80);
  g_keys[vk] = v;
}

void NoteKeyMessage(UINT msg, WPARAM vk) {
  if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) SetKeyDown((int)(vk & 0xFF), true);
  if (msg == WM_KEYUP || msg == WM_SYSKEYUP) SetKeyDown((int)(vk & 0xFF), false);
}

// A request is used up once served. Leaving the window drops all of it, while a hover drops only
// its own flag and a pending leave stays.
void PointerMovedTo(HWND hwnd) {
  auto& t = Track();
  HWND leave = nullptr, hover = nullptr;
  {
    std::lock_guard<std::mutex> lock(t.mu);
    if (!t.window) return;
    if (t.window != hwnd && (t.flags & TME_LEAVE)) {
      leave = t.window;
      t.window = nullptr;
      t.flags = 0;
    } else if (t.window == hwnd && (t.flags & TME_HOVER)) {
      hover = hwnd;
      t.flags &= ~TME_HOVER;
      if (!t.flags) t.window = nullptr;
    }
  }
  // Posted after the block above, so t.mu is not held during the call.
  if (leave) PostMessageW(leave, WM_MOUSELEAVE, 0, 0);
  if (hover) PostMessageW(hover, WM_MOUSEHOVER, 0, 0);
}

// Works without the clipboard being open. The result is empty when there is no text or its memory
// cannot be locked.
std::u16string ClipboardText() {
  auto& c = Clip();
  std::lock_guard<std::mutex> lock(c.mu);
  auto it = c.data.find(CF_UNICODETEXT);
  if (it == c.data.end() || !it->second) return {};
  SIZE_T size = GlobalSize(it->second);
  const auto* p = static_cast<const char16_t*>(GlobalLock(it->second));
  if (!p) return {};
  std::u16string s;
  // GlobalSize counts bytes, hence the half. The size bound ends the loop when the block has no
  // terminating zero.
  for (SIZE_T i = 0; i < size / 2 && p[i]; ++i) s.push_back(p[i]);
  GlobalUnlock(it->second);
  return s;
}

}  // namespace platform::user

using namespace platform::user;

WINBASEAPI SHORT WINAPI GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  uint8_t v = g_keys[vk];
  // The high bit makes the result negative while the key is down: 0x81 becomes 0x8001.
  return (SHORT)(((v & 0x80) ? 0x8000 : 0) | (v & 0x01));
}

WINBASEAPI SHORT WINAPI GetAsyncKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  return (g_keys[vk] & 0x80) ? (SHORT)0x8000 : 0;
}

WINBASEAPI BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT e) {
  if (!e || e->cbSize != sizeof(TRACKMOUSEEVENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto& t = Track();
  std::lock_guard<std::mutex> lock(t.mu);
  // Comes before the window check because hwndTrack is an output here.
  if (e->dwFlags & TME_QUERY) {
    e->hwndTrack = t.window;
    e->dwFlags = t.flags;
    return TRUE;
  }
  if (!IsWindow(e->hwndTrack)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (e->dwFlags & TME_CANCEL) {
    // Cancelling for a window that is not tracked changes nothing and still succeeds.
    if (t.window == e->hwndTrack) {
      t.flags &= ~(e->dwFlags & (TME_HOVER | TME_LEAVE));
      if (!t.flags) t.window = nullptr;
    }
    return TRUE;
  }
  // There is one request for the whole process: another window replaces it, while the same window
  // adds its flags.
  if (t.window != e->hwndTrack) t.flags = 0;
  t.window = e->hwndTrack;
  t.flags |= e->dwFlags & (TME_HOVER | TME_LEAVE);
  return TRUE;
}

WINBASEAPI BOOL WINAPI OpenClipboard(HWND owner) {
  auto& c = Clip();
  std::lock_guard<std::mutex> lock(c.mu);
  DWORD me = GetCurrentThreadId();
  // The thread that has it open may open it again, which replaces the window.
  if (c.openBy && c.openBy != me) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  c.openBy = me;
  c.openWindow = owner;
  return TRUE;
}

WINBASEAPI BOOL WINAPI CloseClipboard(void) {
  auto& c = Clip();
  std::lock_guard<std::mutex> lock(c.mu);
  if (c.openBy != GetCurrentThreadId()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  c.openBy = 0;
  return TRUE;
}

WINBASEAPI BOOL WINAPI EmptyClipboard(void) {
  auto& c = Clip();
  std::lock_guard<std::mutex> lock(c.mu);
  if (c.openBy != GetCurrentThreadId()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  FreeData(c);
  // The owner changes only here, to the window given to OpenClipboard.
  c.owner = c.openWindow;
  return TRUE;
}

WINBASEAPI HANDLE WINAPI SetClipboardData(UINT format, HANDLE mem) {
  auto& c = Clip();
  std::lock_guard<std::mutex> lock(c.mu);
  if (c.openBy != GetCurrentThreadId()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  auto it = c.data.find(format);
  // The clipboard takes over the memory and frees what it replaces, except when the same handle is
  // set again and must stay valid.
  if (it != c.data.end() && it->second && it->second != mem) GlobalFree(it->second);
  c.data[format] = (HGLOBAL)mem;
  return mem;
}

// The handle still belongs to the clipboard, so the caller must not free it.
WINBASEAPI HANDLE WINAPI GetClipboardData(UINT format) {
  auto& c = Clip();
  std::lock_guard<std::mutex> lock(c.mu);
  if (c.openBy != GetCurrentThreadId()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  auto it = c.data.find(format);
  return it == c.data.end() ? nullptr : it->second;
}

WINBASEAPI BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
  auto& c = Clip();
  std::lock_guard<std::mutex> lock(c.mu);
  return c.data.count(format) ? TRUE : FALSE;
}

WINBASEAPI HWND WINAPI GetClipboardOwner(void) {
  auto& c = Clip();
  std::lock_guard<std::mutex> lock(c.mu);
  return c.owner;
}
