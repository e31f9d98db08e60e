// The suppressor of the next standard dialog: after the user cancelled the
// destination chooser inside a properties call, the property sheet the host
// opens next is hidden and closed. It watches the thread that installed it
// only, so a dialog another thread of the host opens is left alone.
#include <mutex>

#include "hub/module_state.h"
#include "hub/quessa_dialog.h"
#include "win32/system.h"
#include "win32/threads.h"

namespace {

struct Suppressor {
  std::mutex lock;
  HWINEVENTHOOK hook = nullptr;
  HWND captured = nullptr;
};

Suppressor& State() {
  static Suppressor* s = new Suppressor;
  return *s;
}

void CALLBACK SuppressorProc(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG, LONG, DWORD, DWORD) {
  Suppressor& s = State();
  HWND captured;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    captured = s.captured;
  }
  if (!hwnd) return;
  if (!captured) {
    if (event != EVENT_OBJECT_CREATE) return;
    char16_t name[128] = {};
    GetClassNameW(hwnd, name, 128);
    if (std::u16string(name) != u"#32770") return;
    {
      std::lock_guard<std::mutex> guard(s.lock);
      s.captured = hwnd;
    }
    SetWindowPos(hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOACTIVATE);
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    return;
  }
  if (event == EVENT_OBJECT_DESTROY && hwnd == captured) {
    HWINEVENTHOOK hook;
    {
      std::lock_guard<std::mutex> guard(s.lock);
      s.captured = nullptr;
      hook = s.hook;
      s.hook = nullptr;
    }
    if (hook) UnhookWinEvent(hook);
    return;
  }
  if (event == EVENT_OBJECT_CREATE || event == EVENT_OBJECT_SHOW)
    SetWindowPos(captured, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW);
}

}  // namespace

bool SuppressNextStandardDialog() {
  Suppressor& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.hook) return true;
  // The destroy event ends the capture, so the range reaches it.
  s.hook = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_SHOW, hub::Module().instance, SuppressorProc,
                           GetCurrentProcessId(), GetCurrentThreadId(), WINEVENT_INCONTEXT);
  return s.hook != nullptr;
}

namespace hub {
bool StandardDialogSuppressorInstalled() {
  Suppressor& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.hook != nullptr;
}
}  // namespace hub
