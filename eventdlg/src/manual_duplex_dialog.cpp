// The instructions of hand-made two-sided printing: an introduction and
// three numbered steps with their pictures. The render and UI plug-ins ask
// for it with the 1580-byte request; it runs in the caller's thread, on a
// thread of its own, or in the user's session when the caller is the
// spooler.
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "bidi/async_ui_request.h"
#include "bidi/printer_handle_utils.h"
#include "dialog_bytes.h"
#include "eventdlg/event_dialogs.h"
#include "foundation/jx_dialog_utility.h"
#include "foundation/vorla_ini_helper.h"
#include "platform/handles.h"
#include "win32/windows.h"

namespace eventdlg {

using detail::TextAt;
using detail::U32;
namespace M = ManualDuplex;

namespace {

HMODULE g_module = nullptr;
// The own-thread dialogs' threads, closed once they end. Each request has
// its own event and start block, so requests at once do not take each
// other's.
std::mutex g_duplexThreadsMutex;
std::vector<HANDLE> g_duplexThreads;

constexpr const char16_t* kStep1 =
    u"Without changing the orientation, remove the  paper stack from the Output Bin.  Do not discard blank sheets.";
constexpr const char16_t* kStep2 = u"Maintaining the same orientation, insert the paper stack into Tray 1";
constexpr const char16_t* kStep3 = u"If printing does not automatically continue, press the Go or Check button.";
constexpr const char16_t* kCombined =
    u"Insert the stack into the IN tray with the top of the pages toward the device, as shown.";
constexpr const char16_t* kPressGo = u"Press the Go or Select button to continue printing.";

class CJXManualDuplexDialog : public CJXDialogUtility {
 public:
  CJXManualDuplexDialog(BYTE* record, bool rightToLeft) : record_(record), rightToLeft_(rightToLeft) {}
  ~CJXManualDuplexDialog() override {
    SetResourceModule(nullptr);
    if (strings_) FreeLibrary(strings_);
    if (pictures_) FreeLibrary(pictures_);
  }
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  bool rightToLeft() const { return rightToLeft_; }

 private:
  void LoadModules();
  void LocalizeControls(HWND dialog);
  std::u16string Text(uint32_t id, const char16_t* fallback);
  void PaintStepBitmap(HWND dialog, int control, uint32_t bitmap);

  BYTE* record_;
  bool rightToLeft_;
  HMODULE strings_ = nullptr;
  HMODULE pictures_ = nullptr;
  bool loaded_ = false;
};

void CJXManualDuplexDialog::LoadModules() {
  if (loaded_) return;
  loaded_ = true;
  const std::u16string strings = TextAt(record_, M::StringModule, 512);
  const std::u16string pictures = TextAt(record_, M::PictureModule, 256);
  if (!strings.empty()) strings_ = LoadLibraryExW(strings.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  if (!pictures.empty()) pictures_ = LoadLibraryExW(pictures.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  SetResourceModule(strings_);
}

std::u16string CJXManualDuplexDialog::Text(uint32_t id, const char16_t* fallback) {
  char16_t text[256] = {};
  if (strings_ && LoadStringForUILanguage(strings_, id, text, 256) > 0) return text;
  return fallback;
}

void CJXManualDuplexDialog::LocalizeControls(HWND dialog) {
  const bool inCaller = U32(record_, M::InCaller) != 0;
  SetResourceText(3144, dialog, u"Print on Both Sides Instructions");
  if (U32(record_, M::PrinterPrompt))
    SetResourceText(5022, GetDlgItem(dialog, 1001),
                    u"After the even-numbered pages have printed, a message will appear on the printer's display "
                    u"instructing you where to load the paper.  Follow the instructions below to print the "
                    u"odd-numbered pages (second sides).");
  else
    SetResourceText(3314, GetDlgItem(dialog, 1001),
                    u"The odd-numbered pages of your document are printing.  Remove the printed pages from the OUT "
                    u"tray when printing is complete.  Follow the instructions below to print the second side of "
                    u"your pages.");
  SetResourceText(3084, GetDlgItem(dialog, 1021), u"1.");
  SetResourceText(3085, GetDlgItem(dialog, 1022), u"2.");
  SetResourceText(3086, GetDlgItem(dialog, 1023), u"3.");
  SetResourceText(int(U32(record_, M::Step1Text)), GetDlgItem(dialog, 1002), kStep1);
  SetResourceText(int(U32(record_, M::Step2Text)), GetDlgItem(dialog, 1003), kStep2);
  const std::u16string step3 = ManualDuplexStep3Text(record_, Text(U32(record_, M::Step3Text), kStep3),
                                                     Text(M::kCombinedStep3, kCombined), Text(3066, kPressGo));
  SetWindowTextW(GetDlgItem(dialog, 1004), step3.c_str());
  if (inCaller)
    SetResourceText(3142, GetDlgItem(dialog, IDOK), u"C&ontinue");
  else
    SetResourceText(849, GetDlgItem(dialog, IDOK), u"&OK");
}

void CJXManualDuplexDialog::PaintStepBitmap(HWND dialog, int control, uint32_t bitmap) {
  HWND item = GetDlgItem(dialog, control);
  if (!item || !pictures_ || !bitmap) return;
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(item, &ps);
  if (!dc) return;
  RECT r{};
  GetClientRect(item, &r);
  if (GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) std::swap(r.left, r.right);
  if (HBITMAP picture = LoadBitmapW(pictures_, MAKEINTRESOURCEW(bitmap))) {
    if (HDC memory = CreateCompatibleDC(dc)) {
      HGDIOBJ old = SelectObject(memory, picture);
      BitBlt(dc, r.left < r.right ? r.left : r.right, r.top, r.right > r.left ? r.right - r.left : r.left - r.right,
             r.bottom - r.top, memory, 0, 0, SRCCOPY);
      SelectObject(memory, old);
      DeleteDC(memory);
    }
    DeleteObject(picture);
  }
  EndPaint(item, &ps);
}

// Across the foreground window; below version 6 also down it, inside the
// desktop, topmost.
void PlaceOverForeground(HWND dialog) {
  RECT own{}, front{}, desk{};
  GetWindowRect(dialog, &own);
  HWND foreground = GetForegroundWindow();
  if (!foreground || !GetWindowRect(foreground, &front)) return;
  const LONG width = own.right - own.left, height = own.bottom - own.top;
  LONG x = front.left + ((front.right - front.left) - width) / 2;
  if (x < 0) x = 0;
  if (SystemMajorVersion() >= 6) {
    SetWindowPos(dialog, nullptr, x, own.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  LONG y = front.top + (front.bottom - front.top) / 2 - height / 2;
  if (y < 0) y = 0;
  GetWindowRect(GetDesktopWindow(), &desk);
  if (x > desk.right - width) x = desk.right - width;
  if (y > desk.bottom - height) y = desk.bottom - height;
  SetWindowPos(dialog, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER);
}

INT_PTR CALLBACK CJXManualDuplexDialog::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<CJXManualDuplexDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      self = reinterpret_cast<CJXManualDuplexDialog*>(lParam);
      if (!self) return FALSE;
      self->LoadModules();
      self->LocalizeControls(dialog);
      PlaceOverForeground(dialog);
      SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
      if (SystemMajorVersion() < 6)
        SetWindowLongW(dialog, GWL_EXSTYLE, GetWindowLongW(dialog, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
      return FALSE;
    }
    case WM_PAINT:
      if (self) {
        self->PaintStepBitmap(dialog, 1005, U32(self->record_, M::Step1Bitmap));
        self->PaintStepBitmap(dialog, 1006, U32(self->record_, M::Step2Bitmap));
        self->PaintStepBitmap(dialog, 1008, U32(self->record_, M::Step3Bitmap));
      }
      return FALSE;
    case WM_COMMAND:
      // Only the button ends it: Esc and the close box do nothing.
      if (HIWORD(wParam) == 0 && LOWORD(wParam) == IDOK) EndDialog(dialog, IDOK);
      return TRUE;
    default:
      return FALSE;
  }
}

std::u16string ModuleNameOfPrinter(HANDLE printer) {
  CVorlaIniHelper ini;
  char16_t name[CVorlaIniHelper::kMinOutput + 1] = {};
  if (printer && ini.Open(printer) && ini.GetComponentFileName(name, u"TOVEVENT.DLL", u"Component_F_E") && name[0]) {
    std::u16string text(name);
    if (text.size() > 30) text.resize(30);
    return text;
  }
  return u"TOVEVENT.DLL";
}

// What one own-thread request hands its thread: the caller's block, the
// event that releases the caller, and the module reference taken for the
// thread.
struct DuplexStart {
  BYTE* block;
  HANDLE released;
  HMODULE module;
};

// Ends by giving back the module reference its starter took for it.
DWORD WINAPI ManualDuplexThread(LPVOID parameter) {
  std::unique_ptr<DuplexStart> start(static_cast<DuplexStart*>(parameter));
  const HMODULE module = start->module;
  RunManualDuplexDialog(start->block, start->released);
  start.reset();
  if (module) FreeLibraryAndExitThread(module, 0);
  return 0;
}

// Sends the request to the user's session: the modal form waits for the
// reply (1 when one came that is not OK), the modeless one does not (1 when
// it was sent).
int SendToSession(const BYTE* record, bool modal) {
  HANDLE printer = platform::HandleFromId(U32(record, M::Printer));
  char16_t* name = printer ? GetPrinterNameFromHandle(printer) : nullptr;
  if (!name) return 0;
  const std::vector<BYTE> request = BuildManualDuplexRequest(record, modal);
  AsyncUIOutcome outcome = AsyncUIOutcome::NotSent;
  if (modal)
    SendAsyncPrintUIRequest(name, request.data(), DWORD(request.size()), kAsyncUIReplyTimeoutMs, &outcome);
  else
    SendAsyncPrintUiRequest(name, request.data(), DWORD(request.size()), nullptr, 0, &outcome);
  delete[] name;
  // A request that reached nobody is no answer of the user.
  if (modal) return outcome == AsyncUIOutcome::Refused ? 1 : 0;
  return outcome == AsyncUIOutcome::NotSent ? 0 : 1;
}

}  // namespace

void SetEventModule(HMODULE module) { g_module = module; }
HMODULE EventModule() { return g_module; }

DWORD SystemMajorVersion() {
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  return GetVersionExW(&version) ? version.dwMajorVersion : 0;
}

std::u16string ManualDuplexStep3Text(const BYTE* record, const std::u16string& byId, const std::u16string& combined,
                                     const std::u16string& pressGo) {
  if (U32(record, M::InCaller) != 0 || U32(record, M::Step3Text) != M::kCombinedStep3) return byId;
  std::u16string text = combined + u"\n" + pressGo;
  if (text.size() > 511) text.resize(511);
  return text;
}

void RunManualDuplexDialog(BYTE* record, HANDLE released) {
  const bool inCaller = U32(record, M::InCaller) != 0;
  std::unique_ptr<BYTE[]> own;
  BYTE* shown = record;
  HWND owner = nullptr;
  bool callerReleased = inCaller || !released;
  if (!inCaller) {
    own.reset(new (std::nothrow) BYTE[M::kSize]);
    if (own) std::memcpy(own.get(), record, M::kSize);
    shown = own ? own.get() : record;
    if (U32(shown, M::Wait)) {
      owner = GetForegroundWindow();
    } else if (released) {
      // The caller frees its block once released; the dialog reads its copy.
      SetEvent(released);
      callerReleased = true;
    }
  } else {
    owner = GetForegroundWindow();
  }
  {
    CJXManualDuplexDialog dialog(shown, IsRightToLeftLanguage(GetUserDefaultUILanguage()));
    DialogBoxParamW(EventModule(), MAKEINTRESOURCEW(dialog.rightToLeft() ? 104 : 101), owner,
                    &CJXManualDuplexDialog::DialogProc, reinterpret_cast<LPARAM>(&dialog));
  }
  own.reset();
  if (!callerReleased) SetEvent(released);
}

std::vector<BYTE> BuildManualDuplexRequest(const BYTE* record, bool modal) {
  const std::u16string dll = ModuleNameOfPrinter(platform::HandleFromId(U32(record, M::Printer)));
  std::u16string text =
      u"<?xml version=\"1.0\" ?>\n"
      u"<asyncPrintUIRequest xmlns=\"http://schemas.microsoft.com/windows/2005/03/printing/asyncui\">\n"
      u"<v1>\n<requestOpen>\n<customData dll=\"";
  text += dll;
  text += modal ? u"\" entrypoint=\"EvtDlgAsyncUIEntryPointManualDuplexModal\""
                : u"\" entrypoint=\"EvtDlgAsyncUIEntryPointManualDuplexModeless\"";
  text += u" bidi=\"true\" />\n</requestOpen>\n</v1>\n</asyncPrintUIRequest>\n";
  std::vector<BYTE> out(2 * (text.size() + 1) + M::kSize + 20, 0);
  for (size_t i = 0; i < text.size(); ++i) {
    out[2 * i] = BYTE(text[i] & 0xFF);
    out[2 * i + 1] = BYTE(text[i] >> 8);
  }
  std::memcpy(out.data() + 2 * (text.size() + 1), record, M::kSize);
  return out;
}

int DisplayManualDuplexDialog(const BYTE* request, int channel) {
  std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[M::kSize]);
  if (!block) return 0;
  std::memcpy(block.get(), request, M::kSize);
  const bool session = channel != 0 && SystemMajorVersion() >= 6;
  if (U32(block.get(), M::InCaller)) {
    if (session) return SendToSession(block.get(), true);
    RunManualDuplexDialog(block.get(), nullptr);
    return 0;
  }
  if (session) return SendToSession(block.get(), false);
  return RunManualDuplexOnOwnThread(block.get());
}

int RunManualDuplexOnOwnThread(BYTE* block) {
  // An event of this request alone, and unnamed: no one else can release
  // the caller before the dialog thread has its copy.
  HANDLE released = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!released) return 0;
  // The dialog thread keeps the module loaded until it ends.
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&ManualDuplexThread), &self);
  auto* start = new (std::nothrow) DuplexStart{block, released, self};
  HANDLE thread = start ? CreateThread(nullptr, 0, &ManualDuplexThread, start, 0, nullptr) : nullptr;
  int result = 0;
  if (thread) {
    {
      std::lock_guard<std::mutex> lock(g_duplexThreadsMutex);
      g_duplexThreads.push_back(thread);
    }
    WaitForSingleObject(released, INFINITE);
    result = 1;
  } else {
    delete start;
    if (self) FreeLibrary(self);
  }
  CloseHandle(released);
  return result;
}

void CloseManualDuplexThread() {
  std::lock_guard<std::mutex> lock(g_duplexThreadsMutex);
  for (auto it = g_duplexThreads.begin(); it != g_duplexThreads.end();) {
    if (WaitForSingleObject(*it, 0) == WAIT_OBJECT_0) {
      CloseHandle(*it);
      it = g_duplexThreads.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace eventdlg
