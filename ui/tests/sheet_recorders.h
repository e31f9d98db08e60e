// What a page under test tells the windows around it: the sheet window that
// records the changed marks a page sends, and the help viewer that records
// the topics a page asks for. The page tests open their pages over these
// instead of a real property sheet and help window.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/html_help.h"
#include "win32/prsht.h"
#include "win32/windows.h"

namespace tovuitest {

// The changed (PSM_CHANGED) and unchanged (PSM_UNCHANGED) marks the sheet
// was sent, in the order they came.
struct SheetMarks {
  std::vector<UINT> sent;
  int changed() const { return int(std::count(sent.begin(), sent.end(), UINT(PSM_CHANGED))); }
  int unchanged() const { return int(std::count(sent.begin(), sent.end(), UINT(PSM_UNCHANGED))); }
  void clear() { sent.clear(); }
};
inline SheetMarks g_sheetMarks;

// The procedure of the stand-in sheet window: it records the marks, and
// everything else is the default window's.
inline LRESULT CALLBACK MarkingSheetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == PSM_CHANGED || message == PSM_UNCHANGED) g_sheetMarks.sent.push_back(message);
  return DefWindowProcW(window, message, wParam, lParam);
}

// Registers a window class of that name whose windows record the marks.
inline void RegisterMarkingSheet(const char16_t* className) {
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = MarkingSheetProc;
  cls.lpszClassName = className;
  RegisterClassExW(&cls);
}

// The help viewer records the file (with its topic) of every topic it is
// asked to display.
class HelpRecorder : public HtmlHelpViewer {
 public:
  std::vector<std::u16string> asked;
  HWND HtmlHelp(HWND, const char16_t* file, UINT command, DWORD_PTR) override {
    if (command == HH_DISPLAY_TOPIC) asked.push_back(file ? file : u"");
    return nullptr;
  }
  void AddExtendedStyle(HWND, DWORD) override {}
};

}  // namespace tovuitest
