// The window and control framework of every dialog the hub shows: a window
// with a painted background, owner-drawn controls kept by window property
// and bold push buttons (ProsumerWindow); a modal dialog whose template,
// strings and bitmaps come from the hub's resource module, bound to one
// printing extension, with help and text localisation (QuessaDialog); the
// owner-drawn controls; the pop-up menus; and the process's suppressor of
// the next standard dialog.
#pragma once
#include <string>
#include <vector>

#include "win32/base.h"
#include "win32/gdi.h"
#include "win32/user.h"

class QuessaPrintingExtension;

namespace QPrint {
class ResourceLoader;
}

inline constexpr const char16_t* kQuesDialogProperty = u"PtrQuesDlg";
inline constexpr const char16_t* kQuesOwnerDrawProperty = u"PtrQuesOwnerDrawControl";
inline constexpr int kDialogStretchControl = 121;
inline constexpr int kDialogLogoAnchorControl = 4015;
inline constexpr UINT kDialogLogoBitmap = 0x44E;
inline constexpr COLORREF kDialogLogoKeyColour = 0xBE4701;
inline constexpr UINT kAnimationFirstFrame = 210;
inline constexpr UINT kAnimationFrameCount = 55;
inline constexpr UINT kInternalErrorCaptionString = 27;
// Templates of right-to-left languages are the id plus this.
inline constexpr UINT kRightToLeftTemplateOffset = 500;

// ---- Owner-drawn controls ----
class OwnerDrawControl {
 public:
  OwnerDrawControl(HWND control, int id) : m_hwnd(control), m_id(id) {}
  virtual ~OwnerDrawControl() = default;
  virtual BOOL Draw(UINT id, const DRAWITEMSTRUCT* item) = 0;
  // WM_SETFONT without redraw.
  virtual void SetFont(HFONT font);
  virtual void Reset() {}

  HWND window() const { return m_hwnd; }
  int id() const { return m_id; }

 protected:
  HWND m_hwnd;
  int m_id;
};

class OwnerDrawBitmap : public OwnerDrawControl {
 public:
  using OwnerDrawControl::OwnerDrawControl;
  ~OwnerDrawBitmap() override;
  BOOL Draw(UINT id, const DRAWITEMSTRUCT* item) override;
  // LoadImageW of the bitmap (default colours); owned when it loads.
  virtual bool LoadBitmap(UINT id, HMODULE module);
  // Deletes the previous bitmap when it was owned; redraws at once (the
  // parent's area under the control when transparent).
  virtual void SetBitmap(HBITMAP bitmap, bool owned);
  virtual void SetTransparent(bool on, COLORREF key = 0xFFFFFF);

  HBITMAP bitmap() const { return m_bitmap; }
  bool transparent() const { return m_transparent; }
  COLORREF keyColour() const { return m_key; }

 protected:
  HBITMAP m_bitmap = nullptr;
  bool m_transparent = false;
  COLORREF m_key = 0xFFFFFF;
  bool m_owned = false;
};

class AnimatingOwnerDrawBitmap : public OwnerDrawBitmap {
 public:
  using OwnerDrawBitmap::OwnerDrawBitmap;
  ~AnimatingOwnerDrawBitmap() override;
  // Deletes earlier frames, loads bitmaps 210..264 of the module (shared
  // images), sizes the control to the first frame without moving it and
  // shows it. The number of frames loaded.
  int LoadFrames(HMODULE module);
  // Shows the frame at the next index and advances it (0 after the last).
  void NextFrame();
  size_t frameCount() const { return m_frames.size(); }
  size_t nextIndex() const { return m_next; }

 private:
  void FreeFrames();
  std::vector<HBITMAP> m_frames;
  size_t m_next = 0;
};

class OwnerDrawAutoButton : public OwnerDrawControl {
 public:
  // kind 0 check box, 1 radio button.
  OwnerDrawAutoButton(HWND control, int id, int kind);
  BOOL Draw(UINT id, const DRAWITEMSTRUCT* item) override;
  void SetFont(HFONT) override {}
  void Reset() override { ResetTextDrawn(); }
  virtual bool IsChecked() const { return m_checked; }
  // Stores a changed flag and redraws the control at once.
  virtual void SetChecked(bool checked);
  virtual void DrawCheckFrame(const DRAWITEMSTRUCT* item, RECT box, bool checked);

  void ResetTextDrawn() { m_textDrawn = false; }
  int kind() const { return m_kind; }

 private:
  int m_kind;
  COLORREF m_text = 0;
  COLORREF m_disabledText;
  bool m_checked = false;
  bool m_focusDrawn = false;
  bool m_textDrawn = false;
};

class OwnerDrawGroupBox : public OwnerDrawControl {
 public:
  OwnerDrawGroupBox(HWND control, int id, COLORREF pen, COLORREF text);
  ~OwnerDrawGroupBox() override;
  BOOL Draw(UINT id, const DRAWITEMSTRUCT* item) override;

 private:
  HPEN m_pen;
  COLORREF m_text;
};

// One of the three colour schemes of the framework's push buttons.
struct ButtonScheme {
  COLORREF colours[8];  // as red, green, blue bytes
};
// 0 grey, 1 blue, 2 green.
const ButtonScheme& ProsumerButtonScheme(int index);

class ProsumerButton : public OwnerDrawControl {
 public:
  ProsumerButton(HWND control, int id);
  BOOL Draw(UINT id, const DRAWITEMSTRUCT* item) override;
  // Only when the scheme is not the grey one.
  void SetFont(HFONT font) override;
  virtual void SetDefault(bool on) { m_default = on; }
  virtual void SetColorScheme(int index);
  virtual void ResetColors();

  bool isDefault() const { return m_default; }
  int scheme() const { return m_scheme; }
  COLORREF textColour() const { return m_text; }

 private:
  int m_scheme = 0;
  bool m_default = false;
  COLORREF m_text = 0;
  COLORREF m_disabledText = 0xB1B1B1;
};

// ---- The windows ----
class ProsumerWindow {
 public:
  ProsumerWindow() = default;
  ProsumerWindow(const ProsumerWindow&) = delete;
  ProsumerWindow& operator=(const ProsumerWindow&) = delete;
  // Deletes the bold font and every attached control.
  virtual ~ProsumerWindow();
  virtual void InitButtons();
  virtual BOOL PaintBackground(HDC hdc);
  virtual HBRUSH OnCtlColor(UINT message, HDC hdc, HWND control);
  virtual void DisableCustomBackground() { m_customBackground = false; }
  virtual void SetStretchWindow(HWND hwnd) { m_stretch = hwnd; }
  virtual void SetWindowHandle(HWND hwnd) { m_hwnd = hwnd; }
  virtual void RefreshOwnerDrawControls(HWND hwnd);
  virtual BOOL DrawOwnerDrawItem(UINT id, const DRAWITEMSTRUCT* item);
  // Stores the control as the window's property, and only when it reads
  // back equal keeps it (the window then owns it). The caller deletes a
  // control that could not be attached.
  virtual bool AttachOwnerDrawControl(HWND hwnd, OwnerDrawControl* control);
  virtual OwnerDrawControl* FindOwnerDrawControl(int id);
  virtual void UpdateLayout();

  HWND windowHandle() const { return m_hwnd; }
  const RECT& backgroundRect() const { return m_background; }
  bool customBackground() const { return m_customBackground; }
  HFONT boldFont() const { return m_boldFont; }
  size_t attachedCount() const { return m_controls.size(); }

 protected:
  HWND m_hwnd = nullptr;
  HWND m_stretch = nullptr;
  RECT m_background{};
  bool m_customBackground = true;
  HFONT m_boldFont = nullptr;
  std::vector<OwnerDrawControl*> m_controls;
};

class QuessaDialog : public ProsumerWindow {
 public:
  explicit QuessaDialog(QuessaPrintingExtension* extension, const char16_t* printerName = nullptr);
  ~QuessaDialog() override;
  virtual BOOL OnInitDialog(WPARAM wParam, LPARAM lParam);
  BOOL PaintBackground(HDC hdc) override;
  HBRUSH OnCtlColor(UINT message, HDC hdc, HWND control) override;
  virtual HWND GetWindowHandle() const { return m_hwnd; }
  virtual HWND GetControl(int id) const { return GetDlgItem(m_hwnd, id); }
  virtual INT_PTR OnCommand(WPARAM wParam, LPARAM lParam);
  virtual INT_PTR OnNotify(WPARAM wParam, NMHDR* header, LRESULT* result);
  virtual INT_PTR OnTimer(UINT_PTR id, LPARAM lParam);
  virtual INT_PTR OnMouseMessage(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnContextHelp(WPARAM wParam, HELPINFO* info);
  virtual BOOL OnHelp(WPARAM wParam, HELPINFO* info);
  virtual void EndDialog(INT_PTR result);
  virtual void OnDestroy();
  virtual void AppendDestinationToTitle();
  virtual INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  virtual void LocalizeControls();
  virtual void InvalidateControl(int id);

  QuessaPrintingExtension* extension() const { return m_extension; }
  const std::u16string& printerName() const { return m_printerName; }

 protected:
  QuessaPrintingExtension* m_extension;
  std::u16string m_printerName;
};

// Runs the dialog modally from the template of the hub's resource module
// (id + 500 for a right-to-left user interface); the dialog's result, -1
// when the box cannot be made, 2 (after an internal-error box) without a
// dialog object.
INT_PTR ShowQuessaDialog(QuessaDialog* dialog, HWND parent, UINT templateId, LPARAM initParam);
// MessageBoxW, read right to left and right-aligned for an Arabic or Hebrew
// user interface.
int ShowQuessaMessageBox(HWND owner, const char16_t* text, const char16_t* caption, UINT type);
INT_PTR CALLBACK QuessaDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// EnumChildWindows callback (lParam: the extension); always TRUE.
BOOL CALLBACK LocalizeWindowText(HWND window, LPARAM extension);
// The wait cursor for the length of a step the person waits on; the cursor
// before it comes back at the end of the scope.
class WaitCursor {
 public:
  WaitCursor() : previous_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { SetCursor(previous_); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  HCURSOR previous_;
};
// Installs the process's suppressor of the next standard dialog; whether it
// is installed.
bool SuppressNextStandardDialog();

namespace hub {
// The text of a localised window or menu item: the text again when it
// holds no "RCLID_" marker, else the string whose number follows it.
// `found` tells whether the marker was there.
std::u16string LocalizedText(const std::u16string& text, const QPrint::ResourceLoader* loader, bool* found = nullptr,
                             bool keepWhenMissing = false);
// The loader whose module holds the dialogs and strings: the current
// extension's, else the dialog's own extension's, else (copied into
// `fallback`) the last extension's. Null without a module.
const QPrint::ResourceLoader* DialogResourceLoader(QuessaPrintingExtension* current, QuessaPrintingExtension* own,
                                                   QPrint::ResourceLoader* fallback);
// The template a dialog of this id opens for the loader's language.
UINT DialogTemplateFor(UINT templateId, const QPrint::ResourceLoader* loader);
// Whether the suppressor's hook is installed (tests).
bool StandardDialogSuppressorInstalled();
// The command line that opens a compiled help file in the help viewer of the
// Windows folder; the viewer's path in `application`.
std::u16string HelpViewerCommandLine(const std::u16string& helpFile, std::u16string* application);
}  // namespace hub

// ---- Drawing helpers ----
// One gradient rectangle; mode 1 vertical.
void FillGradientRect(HDC hdc, const RECT& rect, COLORREF top, COLORREF bottom, ULONG mode);
// White at three corners, grey 0xBABABA at the bottom right.
void PaintDialogGradient(HDC hdc, const RECT& rect);
void BlitBitmap(HDC hdc, HBITMAP bitmap, POINT at);
void BlitBitmapTransparent(HDC hdc, HBITMAP bitmap, POINT at, COLORREF key);
// Bitmap 0x44E of the module at the top-left of control 4015, key colour
// 0xBE4701 transparent.
void DrawDialogLogo(HWND window, HDC hdc, HMODULE module);

namespace QPrint {
class PopupMenu {
 public:
  explicit PopupMenu(WORD menuId) : m_id(menuId) {}
  PopupMenu(const PopupMenu&) = delete;
  PopupMenu& operator=(const PopupMenu&) = delete;
  virtual ~PopupMenu();
  virtual bool EnableItem(UINT command, bool enable);
  virtual bool InsertSubmenuItem(UINT position, const char16_t* text, UINT command);
  virtual void Unload();
  virtual bool Load();

  HMENU menu() const { return m_menu; }
  // The first sub-menu (what TrackPopupMenu shows), loaded on demand.
  HMENU Popup();

 private:
  WORD m_id;
  HMENU m_menu = nullptr;
};
}  // namespace QPrint
