// A top-level window for the USER tests that records the notifications its
// controls send it (WM_COMMAND, WM_NOTIFY, WM_HSCROLL, WM_VSCROLL).
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win32/windows.h"

namespace usertest {

struct Note {
  UINT message;
  int id;      // control id (WM_COMMAND, WM_NOTIFY)
  UINT code;   // notification / scroll code
  int pos;     // scroll position (HIWORD of wParam), or the item's lParam for tree notifications
  HWND from;
};

inline std::vector<Note>* g_notes = nullptr;
// What the parent answers to WM_NOTIFY (TVN_SELCHANGING refusal).
inline LRESULT g_notifyAnswer = 0;

inline LRESULT CALLBACK RecorderProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (g_notes) {
    if (m == WM_COMMAND) g_notes->push_back({m, LOWORD(wp), HIWORD(wp), 0, (HWND)lp});
    if (m == WM_HSCROLL || m == WM_VSCROLL) g_notes->push_back({m, 0, LOWORD(wp), (int)(short)HIWORD(wp), (HWND)lp});
    if (m == WM_NOTIFY) {
      auto* hdr = reinterpret_cast<NMHDR*>(lp);
      int extra = 0;
      UINT code = hdr->code;
      if (code == TVN_DELETEITEMW) extra = (int)reinterpret_cast<NMTREEVIEWW*>(lp)->itemOld.lParam;
      if (code == TVN_SELCHANGEDW || code == TVN_SELCHANGINGW)
        extra = (int)reinterpret_cast<NMTREEVIEWW*>(lp)->itemNew.lParam;
      g_notes->push_back({m, (int)hdr->idFrom, code, extra, hdr->hwndFrom});
      return g_notifyAnswer;
    }
  }
  return DefWindowProcW(h, m, wp, lp);
}

// A recording parent window; the class is registered once per process.
class RecorderWindow {
 public:
  RecorderWindow() {
    static ATOM atom = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = RecorderProc;
      wc.lpszClassName = u"TovTestRecorder";
      return RegisterClassExW(&wc);
    }();
    EXPECT_NE(atom, 0);
    hwnd_ = CreateWindowExW(0, u"TovTestRecorder", u"Recorder", WS_OVERLAPPED | WS_VISIBLE, 100, 50, 400, 300,
                            nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(hwnd_, nullptr);
    g_notes = &notes;
    g_notifyAnswer = 0;
  }
  ~RecorderWindow() {
    g_notes = nullptr;
    DestroyWindow(hwnd_);
  }
  HWND hwnd() const { return hwnd_; }
  HWND Child(const char16_t* cls, DWORD style, int id, int x = 0, int y = 0, int w = 120, int h = 100) {
    return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, x, y, w, h, hwnd_, (HMENU)(uintptr_t)id,
                           nullptr, nullptr);
  }
  std::vector<Note> notes;

 private:
  HWND hwnd_ = nullptr;
};

inline std::u16string WindowText(HWND h) {
  char16_t buf[256] = {};
  GetWindowTextW(h, buf, 256);
  return buf;
}

}  // namespace usertest
