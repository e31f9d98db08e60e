// Help of the pages and dialogs: paths in the user's temporary folder, the
// help file of a "file::topic" path, showing a topic in the HTML Help viewer
// (mirrored for right-to-left UI languages) and closing every help window.
#pragma once
#include "win32/base.h"
#include "win32/shell.h"

inline constexpr DWORD kExStyleLayoutRtl = 0x00400000;   // WS_EX_LAYOUTRTL
inline constexpr DWORD kExStyleRtlReading = 0x00002000;  // WS_EX_RTLREADING

// The HTML Help viewer as the help functions reach it: HtmlHelpW, and adding
// extended styles to the help window it returned. Unless a test installs its
// own, the platform's HtmlHelpW is the viewer (SetHtmlHelpViewer(nullptr)
// returns to it).
class HtmlHelpViewer {
 public:
  virtual ~HtmlHelpViewer() = default;
  virtual HWND HtmlHelp(HWND caller, const char16_t* file, UINT command, DWORD_PTR data) = 0;
  virtual void AddExtendedStyle(HWND window, DWORD style) = 0;
};
void SetHtmlHelpViewer(HtmlHelpViewer* viewer);
// The viewer the help functions use now.
HtmlHelpViewer& CurrentHtmlHelpViewer();

// A new 260-character buffer (delete[] it) with the temporary folder and the
// name; 1 when both fit, else 0 (the buffer is handed out in both cases).
int BuildTempFilePath(char16_t** out, const char16_t* name);
// Copies at most 127 characters of the path and ends it at a trailing "::topic".
char16_t* CopyHelpFilePath(char16_t out[128], const char16_t* path);
// 1 when the viewer was asked for "file::/topic".
int ShowHtmlHelpTopic(const char16_t* file, HWND window, const char16_t* topic);
void CloseHtmlHelp();
