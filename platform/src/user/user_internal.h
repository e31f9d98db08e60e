// The window objects behind HWNDs, shared by the window manager, the dialog
// manager and the standard controls of the headless USER layer.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "win32/user.h"
#include "desktop_internal.h"

namespace platform::user {

// State a control class keeps beside its window (items, checks, range...).
struct ControlState {
  virtual ~ControlState() = default;
};

struct WindowClass {
  std::u16string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0;
  int wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  bool system = false;
};

struct Window {
  HWND hwnd = nullptr;
  std::shared_ptr<WindowClass> cls;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;  // the parent of a child, the desktop for a top-level window
  HWND owner = nullptr;   // the owner of a top-level window
  std::vector<HWND> children;  // z-order, topmost first
  std::u16string text;
  RECT rect{};  // in the parent's client coordinates (the screen's for top-level windows)
  WNDPROC proc = nullptr;
  LONG_PTR userData = 0;
  LONG_PTR id = 0;
  HINSTANCE instance = nullptr;
  std::vector<uint8_t> extra;
  std::unique_ptr<ControlState> control;
  HFONT font = nullptr;
  HFONT ownedFont = nullptr;  // made for a dialog from its template; deleted with it
  DWORD thread = 0;
  bool destroying = false;
  // Dialogs.
  bool isDialog = false;
  bool dialogEnded = false;
  INT_PTR dialogResult = 0;
  int defaultId = 0;
  UINT mbType = 0;  // a message box's MB_ type
};

// The table lock: guards the table and the relations between windows. It is
// never held while a window procedure runs.
std::recursive_mutex& TableMutex();
std::shared_ptr<Window> Find(HWND hwnd);
// Find, or ERROR_INVALID_WINDOW_HANDLE.
std::shared_ptr<Window> FindOrFail(HWND hwnd);
HWND DesktopHandle();
// Whether the windows are pictured for a person: pictures of modal dialogs
// are asked for, or the standard controls draw themselves.
bool Pictured();

// The control's state of the given kind, or null (wrong class or destroyed).
template <class T>
T* StateOf(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return nullptr;
  return dynamic_cast<T*>(w->control.get());
}
// Attaches state to a window (during its WM_NCCREATE/WM_CREATE).
void AttachState(HWND hwnd, std::unique_ptr<ControlState> state);

// Sends WM_COMMAND (id, code) from a control to its parent.
void NotifyParentCommand(HWND control, WORD code);
// The control's id and parent; 0 / null for a top-level window.
int ControlId(HWND control);
HWND ParentOf(HWND control);

// Copies text into a caller's buffer of cch units (cut, terminated);
// returns the units copied.
int CopyOut(const std::u16string& text, LPWSTR buffer, int cch);
std::u16string FromPtr(LPCWSTR text);

// Registers the standard control classes (called once, before any look-up).
void RegisterStandardControls();
void RegisterSystemClass(const char16_t* name, WNDPROC proc, int wndExtra, UINT style, ATOM atom = 0);
// Registers the dialog class (called by RegisterStandardControls).
void RegisterDialogClass();
// Registers the common controls beyond the standard ones (tab control...),
// called by RegisterStandardControls.
void RegisterCommonControls();
void RegisterTabControl();
void RegisterTooltips();
void RegisterUpDownAndProgress();
void WrapTreeView();
void RegisterListView();
void RegisterComboBoxEx();
// Gives a registered system class a new procedure (for windows made from
// now on) and returns the one it had, for the new one to call.
WNDPROC ReplaceSystemClassProc(const char16_t* name, WNDPROC proc);

// Runs the modal loop of a dialog window made by the caller (the modal hook,
// the unscripted close, WM_QUIT), then destroys it; the EndDialog result.
INT_PTR RunModalDialog(HWND dlg);

// What a dialog template says of the dialog as a whole (sizes in pixels).
struct TemplateHeader {
  DWORD style = 0;
  std::u16string caption;
  int cx = 0;
  int cy = 0;
};
// From the RT_DIALOG resource `name` of the module, or from the template in
// memory when `indirect` is given.
bool ReadTemplateHeader(HINSTANCE instance, LPCWSTR name, const void* indirect, TemplateHeader* out);

// Dialog units -> pixels (fixed base units).
inline int DluToPixelX(int x) { return x * 2; }
inline int DluToPixelY(int y) { return y * 2; }

}  // namespace platform::user
