// Tab texts kept short enough for the tab of the selected divider set, the
// rules of the dialog's page and text fields, and the tab-sheet preview.
#pragma once
#include <string>

#include "win32/base.h"
#include "win32/gdi.h"
#include "win32/user.h"

// k of the width limit k x width("W") + 1 for a set of `tabs` tabs; 0 when
// the count is not one of 3, 4, 5, 6, 8, 10.
int TabTextLimitFactor(int tabs);
// The tab-text font: the menu font's face (`fallback` when it does not fit
// 32 characters), 15 pixels high for 3 tabs and 20 otherwise.
HFONT CreateTabTextFont(int tabs, const char16_t* fallback, int escapement = 0);
// The text kept whole when narrower than the limit; else the first i - 1
// characters at the first prefix i (up to `count`) reaching it. Returns the
// characters written to `out` (count + 1 characters of room).
int CutTextToWidth(const char16_t* text, char16_t* out, int count, int limit, int textWidth, HDC dc);
// What of the text fits a tab of `tabs`; 0 when no screen device context
// could be had (out then empty).
int FitTabText(const char16_t* text, int count, char16_t* out, int tabs);
std::u16string FitTabText(const std::u16string& text, int tabs);

// The page field: digits while the text holds at most 48 characters, and
// backspace and Ctrl+V.
bool IsInsertPageCharAllowed(const std::u16string& text, char16_t character);
// Cut to 49 characters and at the first character that is not a digit.
std::u16string SanitizeInsertPageText(const std::u16string& text);
// The text field: a character passes when the text with it still fits whole.
bool IsTabTextCharAllowed(const std::u16string& text, char16_t character, int tabs);

// The tab-sheet preview into `area` of the device context.
void DrawTabSheetPreview(HDC dc, const RECT& area, int tabs, const std::u16string& text, bool rotate90,
                         bool rightToLeft);

// The tab count the text field measures against: the tabs of the divider
// set the open tab sheets dialog shows (one dialog at a time).
void SetCurrentTabCount(int tabs);
int CurrentTabCount();
// The width of `text` fitted into the window's own text (at most 259
// characters read).
void FitWindowText(HWND window);
// Subclass procedures of the page field and the text field, and their
// installation; the fields' own procedures are kept with the windows.
LRESULT CALLBACK InsertPageEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TabTextEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void SubclassTabSheetEdit(HWND edit, WNDPROC procedure);
