// The warning of the helper XML's pop-ups: a message, up to three buttons
// and a check box, shown in the caller's process or, from version 6 on,
// through the user's session by the JobUI entry point.
#include <cstring>
#include <memory>

#include "bidi/async_ui_request.h"
#include "dialog_bytes.h"
#include "eventdlg/event_dialogs.h"
#include "foundation/jx_dialog_utility.h"
#include "win32/windows.h"

namespace eventdlg {

using detail::TextAt;
using detail::U32;
namespace W = Warning;

namespace {

constexpr char16_t kJobUiRequest[] =
    u"<?xml version=\"1.0\" ?>\n"
    u"<asyncPrintUIRequest xmlns=\"http://schemas.microsoft.com/windows/2005/03/printing/asyncui\">\n"
    u"<v1>\n<requestOpen>\n"
    u"<customData dll=\"tovsib20.dll\" entrypoint=\"EvtDlgAsyncUIEntryPointJobUI\" bidi=\"true\" />\n"
    u"</requestOpen>\n</v1>\n</asyncPrintUIRequest>\n";
static_assert(sizeof(kJobUiRequest) / sizeof(char16_t) - 1 == W::kRequestChars);
static_assert(2 * (W::kRequestChars + 1) + W::kSize + 20 == W::kRequestSize);

class CJXWarningDlg : public CJXDialogUtility {
 public:
  CJXWarningDlg(BYTE* record, bool rightToLeft) : record_(record), rightToLeft_(rightToLeft) {}
  ~CJXWarningDlg() override {
    SetResourceModule(nullptr);
    if (strings_) FreeLibrary(strings_);
  }
  bool rightToLeft() const { return rightToLeft_; }
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  struct Placed {
    HWND window = nullptr;
    RECT rect{};  // in the dialog's client coordinates
  };
  void AttachControls(HWND dialog);
  void LocalizeControls();
  void ShowButtons();
  void MeasureControls();
  void GrowForLongMessage();
  std::u16string Text(uint32_t id);

  BYTE* record_;
  bool rightToLeft_;
  HMODULE strings_ = nullptr;
  HWND dialog_ = nullptr;
  Placed message_, ok_, cancel_, third_, check_, self_;
};

std::u16string CJXWarningDlg::Text(uint32_t id) {
  char16_t text[256] = {};
  if (strings_ && LoadStringForUILanguage(strings_, id, text, 256) > 0) return text;
  return {};
}

void CJXWarningDlg::AttachControls(HWND dialog) {
  dialog_ = dialog;
  self_.window = dialog;
  message_.window = GetDlgItem(dialog, 1033);
  ok_.window = GetDlgItem(dialog, IDOK);
  cancel_.window = GetDlgItem(dialog, IDCANCEL);
  third_.window = GetDlgItem(dialog, W::kThirdButton);
  check_.window = GetDlgItem(dialog, 475);
}

void CJXWarningDlg::LocalizeControls() {
  SetWindowTextW(dialog_, Text(U32(record_, W::TitleId)).c_str());
  SetWindowTextW(message_.window, TextAt(record_, W::Message, 1024).c_str());
  SetWindowTextW(ok_.window, Text(U32(record_, W::OkId)).c_str());
  SetWindowTextW(cancel_.window, Text(U32(record_, W::CancelId)).c_str());
  SetWindowTextW(third_.window, Text(U32(record_, W::ThirdButtonId)).c_str());
  SetResourceText(3063, check_.window, u"In the future, do not show this information.");
}

void CJXWarningDlg::ShowButtons() {
  const struct {
    HWND window;
    bool shown;
  } rows[] = {{ok_.window, U32(record_, W::OkId) != 0},
              {cancel_.window, U32(record_, W::CancelId) != 0},
              {third_.window, U32(record_, W::ThirdButtonId) != 0},
              {check_.window, U32(record_, W::CheckBox) != 0}};
  for (const auto& row : rows) {
    ShowWindow(row.window, row.shown ? SW_SHOW : SW_HIDE);
    EnableWindow(row.window, row.shown);
  }
}

void CJXWarningDlg::MeasureControls() {
  for (Placed* p : {&message_, &ok_, &cancel_, &third_, &check_}) {
    GetWindowRect(p->window, &p->rect);
    MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&p->rect), 2);
  }
  GetWindowRect(dialog_, &self_.rect);
}

void CJXWarningDlg::GrowForLongMessage() {
  constexpr LONG kMore = 100;
  constexpr UINT kFlags = SWP_NOZORDER | SWP_NOCOPYBITS;
  auto width = [](const RECT& r) { return r.right - r.left; };
  auto height = [](const RECT& r) { return r.bottom - r.top; };
  SetWindowPos(message_.window, nullptr, message_.rect.left, message_.rect.top, width(message_.rect),
               height(message_.rect) + kMore, kFlags);
  SetWindowPos(dialog_, nullptr, self_.rect.left, self_.rect.top, width(self_.rect), height(self_.rect) + kMore,
               kFlags | SWP_NOMOVE);
  const LONG checkTop = message_.rect.bottom + kMore;
  SetWindowPos(check_.window, nullptr, check_.rect.left, checkTop, width(check_.rect), height(check_.rect), kFlags);
  const LONG buttonsTop = checkTop + height(check_.rect);
  for (Placed* p : {&ok_, &cancel_, &third_})
    SetWindowPos(p->window, nullptr, p->rect.left, buttonsTop, width(p->rect), height(p->rect), kFlags);
}

INT_PTR CALLBACK CJXWarningDlg::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* self = reinterpret_cast<CJXWarningDlg*>(lParam);
      if (!self || !self->record_) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
      }
      const std::u16string strings = TextAt(self->record_, W::StringModule, 256);
      if (!self->strings_ && !strings.empty())
        self->strings_ = LoadLibraryExW(strings.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
      self->SetResourceModule(self->strings_);
      self->AttachControls(dialog);
      self->LocalizeControls();
      self->ShowButtons();
      self->MeasureControls();
      if (TextAt(self->record_, W::Message, 1024).size() > 150) self->GrowForLongMessage();
      SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
      return FALSE;
    }
    case WM_COMMAND:
      if (HIWORD(wParam) != 0) return FALSE;
      switch (LOWORD(wParam)) {
        case IDOK:
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        case W::kThirdButton:
          EndDialog(dialog, W::kThirdButton);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_CLOSE:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

INT_PTR ShowWarningDialogInProcess(BYTE* record) {
  CJXWarningDlg dialog(record, IsRightToLeftLanguage(GetUserDefaultUILanguage()));
  HWND owner = U32(record, W::Show) == 1 ? GetForegroundWindow() : nullptr;
  return DialogBoxParamW(EventModule(), MAKEINTRESOURCEW(dialog.rightToLeft() ? 263 : 261), owner,
                         &CJXWarningDlg::DialogProc, reinterpret_cast<LPARAM>(&dialog));
}

std::vector<BYTE> BuildWarningRequest(const BYTE* record) {
  std::vector<BYTE> out(W::kRequestSize, 0);
  for (size_t i = 0; i < W::kRequestChars; ++i) {
    out[2 * i] = BYTE(kJobUiRequest[i] & 0xFF);
    out[2 * i + 1] = BYTE(kJobUiRequest[i] >> 8);
  }
  std::memcpy(out.data() + 2 * (W::kRequestChars + 1), record, W::kSize);
  return out;
}

int ShowWarningDialog(HANDLE printer, const BYTE* record) {
  std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[W::kSize]);
  if (!block) return 0;
  std::memcpy(block.get(), record, W::kSize);
  if (U32(block.get(), W::Show) != 1) return 0;
  if (SystemMajorVersion() < 6) {
    const INT_PTR ended = ShowWarningDialogInProcess(block.get());
    return ended < 0 ? 0 : int(ended);
  }
  DWORD needed = 0;
  GetPrinterW(printer, 4, nullptr, 0, &needed);
  if (!printer || needed == 0) return 0;
  std::vector<BYTE> info(needed);
  if (!GetPrinterW(printer, 4, info.data(), needed, &needed)) return 0;
  const auto* level4 = reinterpret_cast<const PRINTER_INFO_4W*>(info.data());
  if (!level4->pPrinterName) return 0;
  const std::vector<BYTE> request = BuildWarningRequest(block.get());
  std::u16string reply;
  SendAsyncPrintUIRequest(level4->pPrinterName, request.data(), DWORD(request.size()), kAsyncUIReplyTimeoutMs,
                          nullptr, &reply);
  return WarningAnswerOfReply(reply);
}

int WarningAnswerOfReply(const std::u16string& reply) {
  // The session's entry point names the button that ended the dialog.
  const size_t open = reply.find(u"<CustomData>");
  if (open == std::u16string::npos) return 0;
  const size_t start = open + 12, end = reply.find(u"</CustomData>", start);
  const std::u16string button = reply.substr(start, end == std::u16string::npos ? end : end - start);
  if (button == u"OK") return IDOK;
  if (button == u"Cancel") return IDCANCEL;
  if (button == u"285") return W::kThirdButton;
  return 0;
}

}  // namespace eventdlg
