// Window subclassing with reference data, and activation contexts. A
// subclassed window's procedure becomes one dispatcher that hands a message
// to the newest subclass first; DefSubclassProc walks on to the next older
// one and finally to the procedure the window had before.
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include "user_internal.h"
#include "win32/commctrl.h"

namespace platform::user {
namespace {

struct Subclass {
  SUBCLASSPROC proc;
  UINT_PTR id;
  DWORD_PTR ref;
};

struct Chain {
  WNDPROC original = nullptr;
  std::vector<Subclass> entries;  // oldest first
};

std::mutex g_mutex;
std::map<HWND, Chain> g_chains;

// Where each nested call of this thread stands in a window's chain, so that
// DefSubclassProc knows which subclass is the next older one.
struct Frame {
  HWND hwnd;
  size_t index;  // entries[index] is running; the original when index == npos
};
thread_local std::vector<Frame> t_frames;

LRESULT CALLBACK Dispatch(HWND h, UINT m, WPARAM wp, LPARAM lp);

LRESULT CallAt(HWND h, size_t index, UINT m, WPARAM wp, LPARAM lp) {
  Subclass entry{};
  WNDPROC original = nullptr;
  bool have = false;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_chains.find(h);
    if (it == g_chains.end()) return DefWindowProcW(h, m, wp, lp);
    original = it->second.original;
    if (index != (size_t)-1 && index < it->second.entries.size()) {
      entry = it->second.entries[index];
      have = true;
    }
  }
  if (!have) return original ? CallWindowProcW(original, h, m, wp, lp) : DefWindowProcW(h, m, wp, lp);
  t_frames.push_back({h, index});
  LRESULT r = 0;
  try {
    r = entry.proc(h, m, wp, lp, entry.id, entry.ref);
  } catch (...) {
    t_frames.pop_back();
    throw;
  }
  t_frames.pop_back();
  return r;
}

LRESULT CALLBACK Dispatch(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  size_t newest;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_chains.find(h);
    if (it == g_chains.end()) return DefWindowProcW(h, m, wp, lp);
    newest = it->second.entries.empty() ? (size_t)-1 : it->second.entries.size() - 1;
  }
  LRESULT r = CallAt(h, newest, m, wp, lp);
  if (m == WM_NCDESTROY) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_chains.erase(h);
  }
  return r;
}

}  // namespace
}  // namespace platform::user

using namespace platform::user;

WINBASEAPI BOOL WINAPI SetWindowSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR ref) {
  if (!proc || !FindOrFail(hwnd)) return FALSE;
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_chains.find(hwnd);
  if (it == g_chains.end()) {
    Chain c;
    c.original = (WNDPROC)GetWindowLongPtrW(hwnd, GWLP_WNDPROC);
    it = g_chains.emplace(hwnd, std::move(c)).first;
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, (LONG_PTR)&Dispatch);
  }
  for (auto& e : it->second.entries) {
    if (e.proc == proc && e.id == id) {
      e.ref = ref;
      return TRUE;
    }
  }
  it->second.entries.push_back({proc, id, ref});
  return TRUE;
}

WINBASEAPI BOOL WINAPI GetWindowSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR* ref) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_chains.find(hwnd);
  if (it != g_chains.end()) {
    for (auto& e : it->second.entries) {
      if (e.proc == proc && e.id == id) {
        if (ref) *ref = e.ref;
        return TRUE;
      }
    }
  }
  if (ref) *ref = 0;
  return FALSE;
}

WINBASEAPI BOOL WINAPI RemoveWindowSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_chains.find(hwnd);
  if (it == g_chains.end()) return FALSE;
  auto& v = it->second.entries;
  auto at = std::find_if(v.begin(), v.end(), [&](const Subclass& e) { return e.proc == proc && e.id == id; });
  if (at == v.end()) return FALSE;
  size_t removed = (size_t)(at - v.begin());
  v.erase(at);
  // Calls still running below the removed entry keep their place.
  for (auto& f : t_frames)
    if (f.hwnd == hwnd && f.index != (size_t)-1 && f.index > removed) --f.index;
  if (v.empty() && t_frames.empty()) {
    // The window gets its own procedure back unless someone replaced ours.
    if ((WNDPROC)GetWindowLongPtrW(hwnd, GWLP_WNDPROC) == &Dispatch)
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, (LONG_PTR)it->second.original);
    g_chains.erase(it);
  }
  return TRUE;
}

WINBASEAPI LRESULT WINAPI DefSubclassProc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  size_t next = (size_t)-1;
  for (auto f = t_frames.rbegin(); f != t_frames.rend(); ++f) {
    if (f->hwnd == hwnd) {
      next = f->index == 0 || f->index == (size_t)-1 ? (size_t)-1 : f->index - 1;
      break;
    }
  }
  return CallAt(hwnd, next, m, wp, lp);
}

// ---- Activation contexts ----
namespace {
std::atomic<uintptr_t> g_nextContext{0x7A000};
std::atomic<uintptr_t> g_nextCookie{1};
}  // namespace

WINBASEAPI HANDLE WINAPI CreateActCtxW(PCACTCTXW ctx) {
  if (!ctx || ctx->cbSize < sizeof(ULONG) + sizeof(DWORD)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return (HANDLE)g_nextContext.fetch_add(4);
}
WINBASEAPI void WINAPI AddRefActCtx(HANDLE) {}
WINBASEAPI void WINAPI ReleaseActCtx(HANDLE) {}
WINBASEAPI BOOL WINAPI ActivateActCtx(HANDLE, ULONG_PTR* cookie) {
  if (cookie) *cookie = g_nextCookie.fetch_add(1);
  return TRUE;
}
WINBASEAPI BOOL WINAPI DeactivateActCtx(DWORD, ULONG_PTR) { return TRUE; }
WINBASEAPI BOOL WINAPI GetCurrentActCtx(HANDLE* ctx) {
  if (!ctx) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *ctx = nullptr;
  return TRUE;
}
