// Window properties and event hooks.
#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "platform/text.h"
#include "user_internal.h"
#include "win32/system.h"

namespace platform::user {
namespace {

struct Prop {
  std::u16string name;  // empty for an atom
  ATOM atom = 0;
  HANDLE data = nullptr;
};

struct Props {
  std::mutex mu;
  std::map<HWND, std::vector<Prop>> byWindow;
};

Props& P() {
  static auto* p = new Props;
  return *p;
}

bool Same(const Prop& p, LPCWSTR key) {
  if (IS_INTRESOURCE(key)) return p.name.empty() && p.atom == (ATOM)(uintptr_t)key;
  return !p.name.empty() && platform::EqualsNoCase(p.name, key);
}

struct Hook {
  HWINEVENTHOOK handle;
  DWORD min, max;
  WINEVENTPROC proc;
  DWORD process, thread, flags;
};

struct Hooks {
  std::mutex mu;
  std::vector<Hook> hooks;
  uintptr_t next = 0x5100;
};

Hooks& H() {
  static auto* h = new Hooks;
  return *h;
}

}  // namespace

void ForgetProps(HWND hwnd) {
  std::lock_guard<std::mutex> lock(P().mu);
  P().byWindow.erase(hwnd);
}

}  // namespace platform::user

using namespace platform::user;

WINBASEAPI BOOL WINAPI SetPropW(HWND hwnd, LPCWSTR key, HANDLE data) {
  if (!FindOrFail(hwnd)) return FALSE;
  if (!key) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  try {
    std::lock_guard<std::mutex> lock(P().mu);
    auto& list = P().byWindow[hwnd];
    for (auto& p : list)
      if (Same(p, key)) {
        p.data = data;
        return TRUE;
      }
    Prop p;
    if (IS_INTRESOURCE(key))
      p.atom = (ATOM)(uintptr_t)key;
    else
      p.name = key;
    p.data = data;
    list.push_back(std::move(p));
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

WINBASEAPI HANDLE WINAPI GetPropW(HWND hwnd, LPCWSTR key) {
  if (!key || !IsWindow(hwnd)) return nullptr;
  std::lock_guard<std::mutex> lock(P().mu);
  auto it = P().byWindow.find(hwnd);
  if (it == P().byWindow.end()) return nullptr;
  for (auto& p : it->second)
    if (Same(p, key)) return p.data;
  return nullptr;
}

WINBASEAPI HANDLE WINAPI RemovePropW(HWND hwnd, LPCWSTR key) {
  if (!key || !IsWindow(hwnd)) return nullptr;
  std::lock_guard<std::mutex> lock(P().mu);
  auto it = P().byWindow.find(hwnd);
  if (it == P().byWindow.end()) return nullptr;
  auto& list = it->second;
  for (auto p = list.begin(); p != list.end(); ++p)
    if (Same(*p, key)) {
      HANDLE data = p->data;
      list.erase(p);
      return data;
    }
  return nullptr;
}

WINBASEAPI HWINEVENTHOOK WINAPI SetWinEventHook(DWORD min, DWORD max, HMODULE, WINEVENTPROC proc, DWORD process,
                                               DWORD thread, DWORD flags) {
  if (!proc || min > max) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(H().mu);
  Hook h{(HWINEVENTHOOK)(H().next += 4), min, max, proc, process, thread, flags};
  H().hooks.push_back(h);
  return h.handle;
}

WINBASEAPI BOOL WINAPI UnhookWinEvent(HWINEVENTHOOK handle) {
  std::lock_guard<std::mutex> lock(H().mu);
  auto& v = H().hooks;
  auto it = std::find_if(v.begin(), v.end(), [&](const Hook& h) { return h.handle == handle; });
  if (it == v.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  v.erase(it);
  return TRUE;
}

WINBASEAPI void WINAPI NotifyWinEvent(DWORD event, HWND hwnd, LONG idObject, LONG idChild) {
  std::vector<Hook> hooks;
  {
    std::lock_guard<std::mutex> lock(H().mu);
    if (H().hooks.empty()) return;
    hooks = H().hooks;
  }
  DWORD me = GetCurrentThreadId(), pid = GetCurrentProcessId();
  for (auto& h : hooks) {
    if (event < h.min || event > h.max) continue;
    if (h.process && h.process != pid) continue;
    if (h.thread && h.thread != me) continue;
    if (h.flags & WINEVENT_SKIPOWNPROCESS) continue;
    {
      // A hook removed by an earlier one is not called.
      std::lock_guard<std::mutex> lock(H().mu);
      auto& v = H().hooks;
      if (std::none_of(v.begin(), v.end(), [&](const Hook& x) { return x.handle == h.handle; })) continue;
    }
    try {
      h.proc(h.handle, event, hwnd, idObject, idChild, me, (DWORD)platform::clock::NowMs());
    } catch (...) {
    }
  }
}
