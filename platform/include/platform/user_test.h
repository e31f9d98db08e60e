// The seams of the headless USER layer through which a test (or the host's
// session agent) plays the person at the screen: it answers message boxes,
// acts in modal dialogs once they are up, and makes the choices in controls
// that only a person makes (picking a list entry, dragging a slider), with
// the notifications those choices send.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "win32/base.h"
#include "win32/user.h"

namespace platform {

// One message box as it was asked.
struct MessageBoxRecord {
  HWND owner = nullptr;
  std::u16string text;
  std::u16string caption;
  UINT type = 0;
};

// Answers a message box. Without a responder, the box answers its default
// button (MB_DEFBUTTONn of its buttons): IDOK for an MB_OK box.
using MessageBoxResponder = std::function<int(const MessageBoxRecord&)>;
// Process-wide; an empty function restores the default answer.
PLATFORM_API void SetMessageBoxResponder(MessageBoxResponder responder);
// Every box asked since the last ClearMessageBoxes, oldest first.
PLATFORM_API std::vector<MessageBoxRecord> MessageBoxes();
PLATFORM_API void ClearMessageBoxes();
// The answer a box of this type gives when nobody changes its default.
PLATFORM_API int DefaultMessageBoxAnswer(UINT type);

// Called once a modal dialog is up (after WM_INITDIALOG, before its loop
// runs), on the dialog's thread, with the dialog window. The hook may send
// clicks, post messages or call EndDialog. Process-wide; an empty function
// removes it. Nested dialogs call it too.
using ModalDialogHook = std::function<void(HWND dialog)>;
PLATFORM_API void SetModalDialogHook(ModalDialogHook hook);

// A person's choices, with the notifications they send to the control's
// parent (WM_COMMAND / WM_NOTIFY / WM_HSCROLL). Each answers false when the
// window is not a control of that kind, is disabled, or the index is out of
// range.
// Combo box: selects the entry and sends CBN_SELCHANGE (then CBN_SELENDOK).
PLATFORM_API bool UserPickComboItem(HWND combo, int index);
// List box: selects the entry (single selection) or toggles it (multiple
// selection) and sends LBN_SELCHANGE when the list has LBS_NOTIFY.
PLATFORM_API bool UserPickListItem(HWND list, int index);
// Trackbar: drags the thumb to the position (clamped to the range), sending
// TB_THUMBTRACK, TB_THUMBPOSITION and TB_ENDTRACK as WM_HSCROLL (WM_VSCROLL
// for TBS_VERT).
PLATFORM_API bool UserDragTrackbar(HWND trackbar, int position);
// Tree view: selects the item by mouse (TVN_SELCHANGINGW, which may refuse,
// then TVN_SELCHANGEDW with TVC_BYMOUSE).
PLATFORM_API bool UserPickTreeItem(HWND tree, HTREEITEM item);
// Edit: types the text at the caret one character at a time, as WM_CHAR
// does (within the limit, digits only for ES_NUMBER), each change sending
// EN_CHANGE.
PLATFORM_API bool UserTypeText(HWND edit, const std::u16string& text);

}  // namespace platform
