// The hub's windows: ProsumerWindow (painted background, owner-drawn
// controls, bold push buttons, the stretch area) and QuessaDialog (a modal
// dialog of the resource module bound to a printing extension), the dialog
// and box runners and the dialog procedure every template is given.
#include "hub/quessa_dialog.h"

#include <algorithm>

#include "hub/destination_verify.h"
#include "hub/hub_constants.h"
#include "hub/printing_extension.h"
#include "hub/resource_loader.h"
#include "platform/paths.h"
#include "win32/files.h"
#include "win32/modules.h"
#include "win32/resources.h"
#include "win32/shell.h"
#include "win32/system.h"
#include "win32/threads.h"

namespace {

// The dialog waiting for its first message. One slot a thread: a dialog
// shown on one thread is never bound to a window another thread created.
thread_local QuessaDialog* tPendingDialog = nullptr;

constexpr int kRefreshedControls[] = {1034, 1035, 1033, 1060, 1061, 1062};

constexpr const char16_t* kResourceModuleName = u"TOVHUBRES.DLL";
constexpr const char16_t* kMarker = u"RCLID_";
// STG_E_INSUFFICIENTMEMORY: the text of the box shown without a dialog.
constexpr DWORD kInsufficientMemoryStatus = 0x80030008u;

HMODULE LoadedResourceModule() { return GetModuleHandleW(kResourceModuleName); }

std::u16string WindowText(HWND hwnd, int limit) {
  std::u16string text(static_cast<size_t>(limit) + 1, u'\0');
  int n = GetWindowTextW(hwnd, text.data(), limit + 1);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

// The HTML help entry point, looked for once.
using HtmlHelpProc = HWND(WINAPI*)(HWND, LPCWSTR, UINT, DWORD_PTR);
HtmlHelpProc HtmlHelpEntry() {
  static HtmlHelpProc entry = [] {
    HMODULE control = LoadLibraryW(u"hhctrl.ocx");
    return control ? reinterpret_cast<HtmlHelpProc>(GetProcAddress(control, "HtmlHelpW")) : nullptr;
  }();
  return entry;
}

}  // namespace

namespace hub {

const QPrint::ResourceLoader* DialogResourceLoader(QuessaPrintingExtension* current, QuessaPrintingExtension* own,
                                                   QPrint::ResourceLoader* fallback) {
  // The current extension (the prompting one of this thread, else the
  // default one, which holds no module); then the dialog's own extension;
  // then the loader of the last extension made.
  if (current && current->resourceLoader() && current->resourceLoader()->module()) return current->resourceLoader();
  if (own && own->resourceLoader() && own->resourceLoader()->module()) return own->resourceLoader();
  *fallback = CurrentResourceLoader();
  return fallback->module() ? fallback : nullptr;
}

std::u16string LocalizedText(const std::u16string& text, const QPrint::ResourceLoader* loader, bool* found,
                             bool keepWhenMissing) {
  const size_t at = text.find(kMarker);
  if (found) *found = at != std::u16string::npos;
  if (at == std::u16string::npos) return text;
  // The number is read from the seventh character on: the marker starts it.
  UINT id = 0;
  for (size_t i = 6; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) id = id * 10 + (text[i] - u'0');
  std::u16string s;
  if (loader) s = loader->LoadString(id);
  if (s.empty() && keepWhenMissing) return text;
  return s;
}

UINT DialogTemplateFor(UINT templateId, const QPrint::ResourceLoader* loader) {
  if (loader && loader->IsRightToLeft() && templateId < kRightToLeftTemplateOffset)
    return templateId + kRightToLeftTemplateOffset;
  return templateId;
}

std::u16string HelpViewerCommandLine(const std::u16string& helpFile, std::u16string* application) {
  // The viewer of the Windows folder by its full path, the file as one
  // argument: a name from the settings never becomes a program or options.
  std::u16string viewer = platform::WindowsDir() + u"\\HH.EXE";
  if (application) *application = viewer;
  return platform::BuildCommandLine({viewer, helpFile});
}

}  // namespace hub

// ---- ProsumerWindow ----

ProsumerWindow::~ProsumerWindow() {
  if (m_boldFont) DeleteObject(m_boldFont);
  for (OwnerDrawControl* c : m_controls) {
    if (c->window() && GetPropW(c->window(), kQuesOwnerDrawProperty) == c)
      RemovePropW(c->window(), kQuesOwnerDrawProperty);
    delete c;
  }
}

void ProsumerWindow::InitButtons() {
  UpdateLayout();
  struct Button {
    int id;
    int scheme;
  };
  const Button buttons[] = {{IDOK, 2}, {IDCANCEL, 1}, {IDHELP, 1}};
  HWND first = nullptr;
  for (const Button& b : buttons) {
    HWND control = GetDlgItem(m_hwnd, b.id);
    if (!control) continue;
    auto* button = new ProsumerButton(control, b.id);
    button->SetColorScheme(b.scheme);
    if (!AttachOwnerDrawControl(control, button)) {
      delete button;
      continue;
    }
    if (!first) {
      first = control;
      button->SetDefault(true);
    }
  }
  if (!first) return;
  HFONT current = reinterpret_cast<HFONT>(SendMessageW(first, WM_GETFONT, 0, 0));
  LOGFONTW font{};
  if (!current || !GetObjectW(current, sizeof font, &font)) GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
  font.lfWeight = FW_BOLD;
  if (m_boldFont) DeleteObject(m_boldFont);
  m_boldFont = CreateFontIndirectW(&font);
  for (OwnerDrawControl* c : m_controls) c->SetFont(m_boldFont);
}

BOOL ProsumerWindow::PaintBackground(HDC hdc) {
  if (!hdc || !m_customBackground) return 0;
  PaintDialogGradient(hdc, m_background);
  return 1;
}

HBRUSH ProsumerWindow::OnCtlColor(UINT message, HDC hdc, HWND control) {
  const bool transparent =
      message == WM_CTLCOLORSTATIC ||
      (message == WM_CTLCOLORBTN && control && GetPropW(control, kQuesOwnerDrawProperty) != nullptr);
  if (!transparent) return nullptr;
  SetBkMode(hdc, TRANSPARENT);
  return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

void ProsumerWindow::RefreshOwnerDrawControls(HWND hwnd) {
  for (int id : kRefreshedControls) {
    HWND control = GetDlgItem(hwnd, id);
    if (!control) continue;
    if (auto* c = static_cast<OwnerDrawControl*>(GetPropW(control, kQuesOwnerDrawProperty))) c->Reset();
  }
}

BOOL ProsumerWindow::DrawOwnerDrawItem(UINT id, const DRAWITEMSTRUCT* item) {
  if (!item || !item->hwndItem) return 0;
  auto* c = static_cast<OwnerDrawControl*>(GetPropW(item->hwndItem, kQuesOwnerDrawProperty));
  return c ? c->Draw(id, item) : 0;
}

bool ProsumerWindow::AttachOwnerDrawControl(HWND hwnd, OwnerDrawControl* control) {
  if (!hwnd || !control) return false;
  if (!SetPropW(hwnd, kQuesOwnerDrawProperty, control)) return false;
  if (GetPropW(hwnd, kQuesOwnerDrawProperty) != control) return false;
  m_controls.push_back(control);
  return true;
}

OwnerDrawControl* ProsumerWindow::FindOwnerDrawControl(int id) {
  for (OwnerDrawControl* c : m_controls)
    if (c->id() == id) return c;
  return nullptr;
}

void ProsumerWindow::UpdateLayout() {
  if (!m_hwnd) return;
  GetClientRect(m_hwnd, &m_background);
  if (!m_customBackground || !m_stretch) return;
  RECT r{};
  GetWindowRect(m_stretch, &r);
  POINT top{r.left, r.top};
  ScreenToClient(m_hwnd, &top);
  const int height = std::max<LONG>(0, m_background.bottom - top.y);
  SetWindowPos(m_stretch, nullptr, 0, 0, m_background.right - m_background.left, height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  m_background.bottom = top.y;
}

// ---- QuessaDialog ----

QuessaDialog::QuessaDialog(QuessaPrintingExtension* extension, const char16_t* printerName)
    : m_extension(extension), m_printerName(printerName ? printerName : u"") {}

QuessaDialog::~QuessaDialog() {
  if (tPendingDialog == this) tPendingDialog = nullptr;
  if (m_hwnd && GetPropW(m_hwnd, kQuesDialogProperty) == this) RemovePropW(m_hwnd, kQuesDialogProperty);
}

BOOL QuessaDialog::OnInitDialog(WPARAM, LPARAM) {
  LocalizeControls();
  SetStretchWindow(GetDlgItem(m_hwnd, kDialogStretchControl));
  ProsumerWindow::InitButtons();
  return 1;
}

BOOL QuessaDialog::PaintBackground(HDC hdc) {
  BOOL painted = ProsumerWindow::PaintBackground(hdc);
  if (hdc && LoadedResourceModule()) DrawDialogLogo(m_hwnd, hdc, LoadedResourceModule());
  return painted;
}

HBRUSH QuessaDialog::OnCtlColor(UINT message, HDC hdc, HWND control) {
  if (message == WM_CTLCOLORBTN && control && GetDlgCtrlID(control) == 1076) {
    SetBkMode(hdc, TRANSPARENT);
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  }
  return ProsumerWindow::OnCtlColor(message, hdc, control);
}

INT_PTR QuessaDialog::OnCommand(WPARAM wParam, LPARAM) {
  const int id = LOWORD(wParam);
  if (id == IDOK || id == IDCANCEL || id == 4) {
    EndDialog(id);
    return 1;
  }
  if (id == IDHELP) {
    hub::SelectionSettings* settings = m_extension ? m_extension->selectionSettings() : nullptr;
    if (!settings || settings->htmlHelpFile.empty()) return 1;
    std::u16string application;
    std::u16string line = hub::HelpViewerCommandLine(settings->htmlHelpFile, &application);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &info)) {
      CloseHandle(info.hThread);
      CloseHandle(info.hProcess);
    }
    return 1;
  }
  return 0;
}

INT_PTR QuessaDialog::OnNotify(WPARAM, NMHDR*, LRESULT*) { return 0; }
INT_PTR QuessaDialog::OnTimer(UINT_PTR, LPARAM) { return 0; }
INT_PTR QuessaDialog::OnMouseMessage(UINT, WPARAM, LPARAM) { return 0; }

BOOL QuessaDialog::OnContextHelp(WPARAM, HELPINFO* info) {
  if (!info) return 1;
  const hub::HelpTopic* topic = hub::FindHelpTopic(static_cast<DWORD>(info->iCtrlId));
  hub::SelectionSettings* settings = m_extension ? m_extension->selectionSettings() : nullptr;
  if (topic && settings) WinHelpW(m_hwnd, settings->winHelpFile.c_str(), HELP_CONTEXTPOPUP, topic->topicId);
  return 1;
}

BOOL QuessaDialog::OnHelp(WPARAM, HELPINFO* info) {
  if (!info) return 1;
  const hub::HelpTopic* topic = hub::FindHelpTopic(static_cast<DWORD>(info->iCtrlId));
  hub::SelectionSettings* settings = m_extension ? m_extension->selectionSettings() : nullptr;
  if (!topic || !settings) return 1;
  if (HtmlHelpProc entry = HtmlHelpEntry()) {
    std::u16string target = settings->winHelpFile + hub::kCompiledHelpTopicSeparator + topic->page;
    entry(m_hwnd, target.c_str(), HH_DISPLAY_TOPIC, 0);
  }
  return 1;
}

void QuessaDialog::EndDialog(INT_PTR result) { ::EndDialog(m_hwnd, result); }

void QuessaDialog::OnDestroy() {
  if (!m_hwnd) return;
  SetPropW(m_hwnd, kQuesDialogProperty, nullptr);
  RemovePropW(m_hwnd, kQuesDialogProperty);
}

void QuessaDialog::AppendDestinationToTitle() {
  hub::DestinationContext* context = m_extension ? m_extension->destinationContext() : nullptr;
  if (!context || context->printerName.empty() || !m_hwnd) return;
  const std::u16string title = WindowText(m_hwnd, 383);
  if (title.empty()) return;
  const std::u16string& name = context->printerName;
  std::u16string text = name.find(title) == std::u16string::npos ? name + u" - " + title : name;
  SetWindowTextW(m_hwnd, text.c_str());
}

INT_PTR QuessaDialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      hub::DestinationContext* context = m_extension ? m_extension->destinationContext() : nullptr;
      hub::SelectionSettings* settings = m_extension ? m_extension->selectionSettings() : nullptr;
      if (context && settings && !context->printerName.empty()) {
        std::u16string help;
        if (QPrint::DestinationContext(context->printerName).GetHelpFile(help) && !help.empty())
          settings->winHelpFile = help;
      }
      return OnInitDialog(wParam, lParam);
    }
    case WM_DESTROY:
      OnDestroy();
      return 0;
    case WM_SIZE:
      UpdateLayout();
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      HDC hdc = BeginPaint(hwnd, &ps);
      INT_PTR result = PaintBackground(hdc);
      RefreshOwnerDrawControls(hwnd);
      EndPaint(hwnd, &ps);
      return result;
    }
    case WM_ACTIVATEAPP:
      if (wParam == 1) SetActiveWindow(hwnd);
      return 0;
    case WM_MOUSEACTIVATE:
    case WM_MOUSEHOVER:
    case WM_MOUSELEAVE:
      return OnMouseMessage(message, wParam, lParam);
    case WM_DRAWITEM:
      return DrawOwnerDrawItem(static_cast<UINT>(wParam), reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_NOTIFY: {
      LRESULT value = 0;
      INT_PTR result = OnNotify(wParam, reinterpret_cast<NMHDR*>(lParam), &value);
      if (result) SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, value);
      return result;
    }
    case WM_HELP:
      OnHelp(wParam, reinterpret_cast<HELPINFO*>(lParam));
      return 0;
    case WM_COMMAND:
      return OnCommand(wParam, lParam);
    case WM_TIMER:
      return OnTimer(static_cast<UINT_PTR>(wParam), lParam);
    default:
      break;
  }
  if (message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK) return OnMouseMessage(message, wParam, lParam);
  if (message >= WM_CTLCOLOREDIT && message <= WM_CTLCOLORSTATIC) {
    HWND control = reinterpret_cast<HWND>(lParam);
    if (control && GetDlgCtrlID(control) == 1102) return 0;
    return reinterpret_cast<INT_PTR>(OnCtlColor(message, reinterpret_cast<HDC>(wParam), control));
  }
  return 0;
}

void QuessaDialog::LocalizeControls() {
  if (!m_hwnd) return;
  LocalizeWindowText(m_hwnd, reinterpret_cast<LPARAM>(m_extension));
  EnumChildWindows(m_hwnd, LocalizeWindowText, reinterpret_cast<LPARAM>(m_extension));
}

void QuessaDialog::InvalidateControl(int id) {
  HWND control = GetDlgItem(m_hwnd, id);
  if (!control) return;
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, m_hwnd, reinterpret_cast<POINT*>(&r), 2);
  InvalidateRect(m_hwnd, &r, FALSE);
}

// ---- The runners ----

BOOL CALLBACK LocalizeWindowText(HWND window, LPARAM extension) {
  const std::u16string text = WindowText(window, 384);
  if (text.find(kMarker) == std::u16string::npos) return TRUE;
  auto* ext = reinterpret_cast<QuessaPrintingExtension*>(extension);
  QPrint::ResourceLoader fallback;
  const std::u16string s = hub::LocalizedText(text, hub::DialogResourceLoader(nullptr, ext, &fallback));
  SetWindowTextW(window, s.c_str());
  return TRUE;
}

int ShowQuessaMessageBox(HWND owner, const char16_t* text, const char16_t* caption, UINT type) {
  hub::ExtensionRef ext(nullptr);
  QPrint::ResourceLoader fallback;
  const QPrint::ResourceLoader* loader = hub::DialogResourceLoader(ext.get(), nullptr, &fallback);
  if (loader && loader->IsRightToLeft()) type |= MB_RTLREADING | MB_RIGHT;
  return MessageBoxW(owner, text, caption, type);
}

INT_PTR ShowQuessaDialog(QuessaDialog* dialog, HWND parent, UINT templateId, LPARAM initParam) {
  hub::ExtensionRef ext(nullptr);
  QPrint::ResourceLoader fallback;
  const QPrint::ResourceLoader* loader =
      hub::DialogResourceLoader(ext.get(), dialog ? dialog->extension() : nullptr, &fallback);
  if (!dialog) {
    const LANGID language = loader ? loader->language() : 0;
    char16_t text[1024] = u"Internal Error";
    if (!FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                        kInsufficientMemoryStatus, language, text, 1024, nullptr))
      std::char_traits<char16_t>::copy(text, u"Internal Error", 15);
    const std::u16string caption = loader ? loader->LoadString(kInternalErrorCaptionString) : std::u16string();
    ShowQuessaMessageBox(nullptr, text, caption.c_str(), MB_SETFOREGROUND | MB_ICONERROR);
    return IDCANCEL;
  }
  const UINT id = hub::DialogTemplateFor(templateId, loader);
  HMODULE module = loader ? loader->module() : nullptr;
  QuessaDialog* previous = tPendingDialog;
  tPendingDialog = dialog;
  INT_PTR result = DialogBoxParamW(module, MAKEINTRESOURCEW(id), parent, QuessaDialogProc, initParam);
  if (tPendingDialog == dialog) tPendingDialog = previous;
  return result;
}

INT_PTR CALLBACK QuessaDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* dialog = static_cast<QuessaDialog*>(GetPropW(hwnd, kQuesDialogProperty));
  if (!dialog) {
    dialog = tPendingDialog;
    if (!dialog) {
      if (message == WM_CLOSE || (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL)) ::EndDialog(hwnd, IDCANCEL);
      return 0;
    }
    tPendingDialog = nullptr;
    dialog->SetWindowHandle(hwnd);
    SetPropW(hwnd, kQuesDialogProperty, dialog);
  }
  return dialog->DialogProc(hwnd, message, wParam, lParam);
}
