#include "ui/jobstorage/popups.h"

#include <cstring>

#include "ui/core/base/jx_utility.h"
#include "ui/core/jx_print_ui.h"
#include "win32/gdi.h"
#include "win32/memory.h"
#include "win32/modules.h"
#include "win32/resources.h"
#include "win32/system.h"

namespace {

using namespace PopupIds;

std::u16string ItemText(HWND window, int id, int limit = 256) {
  std::u16string text(size_t(limit) + 1, u'\0');
  const UINT n = GetDlgItemTextW(window, id, text.data(), limit + 1);
  text.resize(n);
  return text;
}

void Enable(HWND window, int id, bool on) { EnableWindow(GetDlgItem(window, id), on ? TRUE : FALSE); }
void ShowItem(HWND window, int id, bool on) { ShowWindow(GetDlgItem(window, id), on ? SW_SHOW : SW_HIDE); }

// Each "%d" of a resource text takes the next number; "%s" the next text.
std::u16string Fill(const std::u16string& format, std::initializer_list<std::u16string> values) {
  std::u16string out;
  auto next = values.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == u'%' && i + 1 < format.size() && (format[i + 1] == u'd' || format[i + 1] == u's') &&
        next != values.end()) {
      out += *next++;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out.substr(0, 256);
}

std::u16string Number(DWORD value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

void MakeDigitsOnly(HWND window, int id) {
  HWND edit = GetDlgItem(window, id);
  SetWindowLongW(edit, GWL_STYLE, GetWindowLongW(edit, GWL_STYLE) | ES_NUMBER);
}

// The module's logo bitmap, its white left transparent, at the top-left
// corner of the logo holder.
constexpr int kLogoBitmap = 2015;
INT_PTR PaintLogo(HWND window, HMODULE module) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  if (!dc) return FALSE;
  HWND holder = GetDlgItem(window, PopupIds::kLogo);
  HBITMAP logo = holder ? LoadBitmapW(module, MAKEINTRESOURCEW(kLogoBitmap)) : nullptr;
  if (logo) {
    RECT place{};
    GetWindowRect(holder, &place);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
    CJXUtility::DrawTransparentBitmap(dc, logo, place.left, place.top);
    DeleteObject(logo);
  }
  EndPaint(window, &paint);
  return TRUE;
}

}  // namespace

// ---- DialogBase ----

DialogBase::DialogBase()
    : owner_(GetActiveWindow()),
      module_(GetModuleHandleW(nullptr)),
      rightToLeft_(IsRightToLeftLanguage(GetUserDefaultUILanguage()) ? 1 : 0) {}

INT_PTR CALLBACK DialogBase::StaticDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<DialogBase*>(lParam);
    if (!self) return TRUE;
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    if (self->centre_) self->CenterOnOwner();
    self->DialogProc(message, wParam, lParam);
    return TRUE;
  }
  auto* self = reinterpret_cast<DialogBase*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return FALSE;
  return self->DialogProc(message, wParam, lParam);
}

void DialogBase::CenterOnOwner() {
  HWND reference = owner_ ? owner_ : GetDesktopWindow();
  if (!reference || !window_) return;
  RECT client{}, own{};
  if (!GetClientRect(reference, &client) || !GetWindowRect(window_, &own)) return;
  POINT centre{(client.right - client.left) / 2, (client.bottom - client.top) / 2};
  ClientToScreen(reference, &centre);
  const int width = own.right - own.left, height = own.bottom - own.top;
  SetWindowPos(window_, HWND_TOP, centre.x - width / 2, centre.y - height / 2, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
}

// ---- DialogModal ----

HGLOBAL DialogModal::LoadMirroredTemplate(HMODULE module, int templateId) {
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(templateId), RT_DIALOG);
  if (!found) return nullptr;
  HGLOBAL loaded = LoadResource(module, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  const DWORD size = SizeofResource(module, found);
  if (!data || size < 18) return nullptr;
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  BYTE* bytes = copy ? static_cast<BYTE*>(GlobalLock(copy)) : nullptr;
  if (!bytes) {
    if (copy) GlobalFree(copy);
    return nullptr;
  }
  std::memcpy(bytes, data, size);
  WORD signature = 0;
  std::memcpy(&signature, bytes + 2, sizeof signature);
  // DLGTEMPLATEEX: version, 0xFFFF, help id, extended style; DLGTEMPLATE:
  // style, extended style.
  const size_t at = signature == 0xFFFF ? 8 : 4;
  DWORD exStyle = 0;
  std::memcpy(&exStyle, bytes + at, sizeof exStyle);
  exStyle |= WS_EX_LAYOUTRTL;
  std::memcpy(bytes + at, &exStyle, sizeof exStyle);
  GlobalUnlock(copy);
  return copy;
}

INT_PTR DialogModal::DoModal(int templateId) {
  if (!rightToLeft_)
    return DialogBoxParamW(module_, MAKEINTRESOURCEW(templateId), owner_, StaticDialogProc,
                           reinterpret_cast<LPARAM>(this));
  HGLOBAL mirrored = LoadMirroredTemplate(module_, templateId);
  if (!mirrored) return -1;
  const auto* dialog = static_cast<LPCDLGTEMPLATEW>(GlobalLock(mirrored));
  const INT_PTR result =
      DialogBoxIndirectParamW(module_, dialog, owner_, StaticDialogProc, reinterpret_cast<LPARAM>(this));
  GlobalUnlock(mirrored);
  GlobalFree(mirrored);
  return result;
}

// ---- PrinterPopup ----

PrinterPopup::PrinterPopup(HANDLE printer) : printer_(printer) {
  module_ = UIModuleHandle();
  if (printer_) strings_.LoadResourceModule(printer_);
}

std::u16string PrinterPopup::Text(UINT id, const char16_t* fallback) {
  char16_t buffer[kResourceStringChars] = {};
  if (printer_ && strings_.LoadResourceString(id, buffer)) return buffer;
  return fallback ? fallback : u"";
}

// ---- CPinPrintPopup ----

CPinPrintPopup::CPinPrintPopup(HANDLE printer, std::u16string kind) : PrinterPopup(printer), kind_(std::move(kind)) {}

CPinPrintPopup::~CPinPrintPopup() {
  // The PIN is a secret: its copy does not outlive the prompt.
  std::fill(pin_.begin(), pin_.end(), u'\0');
}

INT_PTR CPinPrintPopup::DialogProc(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_PAINT:
      return PaintLogo(window_, module_);
    case WM_INITDIALOG: {
      if (printer_) {
        SetWindowTextW(window_, Text(3059, u"PIN to print").c_str());
        SetDlgItemTextW(window_, kStaticText, Text(846, u"PIN:").c_str());
        SetDlgItemTextW(window_, IDOK, Text(849, u"OK").c_str());
        SetDlgItemTextW(window_, IDCANCEL, Text(850, u"Cancel").c_str());
        SetDlgItemTextW(window_, kPinHint, Text(848, u"(0000-9999)").c_str());
        std::u16string kind;
        if (kind_ == u"Personal") kind = Text(839, u"Private Job");
        if (kind_ == u"Stored") kind = Text(841, u"Stored Job");
        SetDlgItemTextW(window_, kPinModeLine, Fill(u"%s: %s", {Text(836, u"Job Storage Mode"), kind}).c_str());
      }
      SendDlgItemMessageW(window_, kPinEdit, EM_LIMITTEXT, 4, 0);
      Enable(window_, IDOK, false);
      CJXUtility::CenterOnForegroundWindow(window_, true);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == kPinEdit && HIWORD(wParam) == EN_CHANGE) {
        const std::u16string text = ItemText(window_, kPinEdit, 4);
        const bool complete = text.size() == 4 && CJXUtility::IsAllDigits(text);
        Enable(window_, IDOK, complete);
        if (complete) SetFocus(GetDlgItem(window_, IDOK));
        return TRUE;
      }
      if (id == IDOK) {
        pin_ = ItemText(window_, kPinEdit, 4);
        EndDialog(window_, 1);
        return TRUE;
      }
      if (id == IDCANCEL || id == 16) {
        EndDialog(window_, 2);
        return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

// ---- CSecurePrintPopup ----

CSecurePrintPopup::CSecurePrintPopup(HANDLE printer, ISecureKeyProvider* provider)
    : PrinterPopup(printer), provider_(provider) {}

CSecurePrintPopup::~CSecurePrintPopup() { std::fill(password_.begin(), password_.end(), u'\0'); }

void CSecurePrintPopup::MatchTest() {
  const bool match = provider_->KeyMatches(ItemText(window_, kPassword), ItemText(window_, kConfirmation));
  ShowItem(window_, kGreenIcon, match);
  ShowItem(window_, kRedIcon, !match);
  Enable(window_, kStorePassword, match);
  Enable(window_, IDOK, match);
}

INT_PTR CSecurePrintPopup::DialogProc(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_PAINT:
      return PaintLogo(window_, module_);
    case WM_INITDIALOG: {
      if (printer_ && provider_) {
        std::u16string classText;
        const UINT classId = provider_->GetCharacterClassName(classText);
        if (classId == 7209) {
          MakeDigitsOnly(window_, kPassword);
          MakeDigitsOnly(window_, kConfirmation);
        }
        std::u16string name;
        const UINT nameId = provider_->GetDisplayName(name);
        SetWindowTextW(window_, Text(nameId, name.c_str()).c_str());
        const std::u16string classShown = Text(classId, classText.c_str());
        const DWORD minimum = provider_->GetMinLength(), maximum = provider_->GetMaxLength();
        const std::u16string hint = minimum == maximum
                                        ? Fill(u"%d %s", {Number(maximum), classShown})
                                        : Fill(u"(%d - %d) %s", {Number(minimum), Number(maximum), classShown});
        SetDlgItemTextW(window_, kPasswordHint, hint.c_str());
        SetDlgItemTextW(window_, kJobLine, Fill(u"%s: %s", {Text(173, u"Job Storage"), Text(839, u"Private Job")}).c_str());
        SetDlgItemTextW(window_, kPasswordLabel, Text(7197, u"Password").c_str());
        SetDlgItemTextW(window_, kConfirmationLabel, Text(7193, u"Confirm").c_str());
        SetDlgItemTextW(window_, kStorePassword, Text(7210, u"Save as Default Password").c_str());
        SetDlgItemTextW(window_, IDOK, Text(849, u"OK").c_str());
        SetDlgItemTextW(window_, IDCANCEL, Text(850, u"Cancel").c_str());
      }
      ShowItem(window_, kGreenIcon, false);
      ShowItem(window_, kRedIcon, true);
      for (int id : {kConfirmation, kConfirmationLabel, kStorePassword, static_cast<int>(IDOK)}) Enable(window_, id, false);
      CJXUtility::CenterOnForegroundWindow(window_, false);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == kPassword && HIWORD(wParam) == EN_CHANGE) {
        if (!provider_) return TRUE;
        const bool valid = provider_->IsValidKey(ItemText(window_, kPassword));
        Enable(window_, kConfirmation, valid);
        Enable(window_, kConfirmationLabel, valid);
        if (!ItemText(window_, kConfirmation).empty()) {
          MatchTest();
        } else {
          ShowItem(window_, kRedIcon, true);
          ShowItem(window_, kGreenIcon, false);
        }
        return TRUE;
      }
      if (id == kConfirmation && HIWORD(wParam) == EN_CHANGE) {
        if (provider_ && !ItemText(window_, kConfirmation).empty()) MatchTest();
        return TRUE;
      }
      if (id == IDOK) {
        if (!provider_) return TRUE;
        password_ = ItemText(window_, kPassword);
        save_ = 0;
        if (IsDlgButtonChecked(window_, kStorePassword) == BST_CHECKED) {
          save_ = 1;
          provider_->StoreKey(password_);
        }
        EndDialog(window_, 1);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(window_, 2);
        return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

// ---- CDeviceKeyWarningPopup ----

CDeviceKeyWarningPopup::CDeviceKeyWarningPopup(HANDLE printer, bool useDefaultText)
    : PrinterPopup(printer), useDefaultText_(useDefaultText ? 1 : 0) {}

INT_PTR CDeviceKeyWarningPopup::DialogProc(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_PAINT:
      return PaintLogo(window_, module_);
    case WM_INITDIALOG: {
      if (printer_) {
        const UINT id = useDefaultText_ ? 7862 : textId_;
        char16_t text[kResourceStringChars] = {};
        if (id && strings_.LoadResourceString(id, text)) SetDlgItemTextW(window_, kStaticText, text);
      }
      CJXUtility::CenterOnForegroundWindow(window_, false);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) {
        continue_ = 0;
        EndDialog(window_, IDCANCEL);
        return TRUE;
      }
      if (LOWORD(wParam) == IDIGNORE) {
        continue_ = 1;
        EndDialog(window_, IDIGNORE);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

// ---- CJobAbortPopup ----

CJobAbortPopup::CJobAbortPopup(HANDLE printer) : PrinterPopup(printer) {}
CJobAbortPopup::~CJobAbortPopup() = default;

INT_PTR CJobAbortPopup::DialogProc(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      if (printer_)
        SetDlgItemTextW(window_, kStaticText, reason_.empty() ? u"Your print job has been Aborted." : reason_.c_str());
      CJXUtility::CenterOnForegroundWindow(window_, false);
      return TRUE;
    case WM_COMMAND:
      // The notice only informs: closing it is its OK.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(window_, IDOK);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

// ---- CEJAPopup ----

CEJAPopup::CEJAPopup(HANDLE printer, std::u16string accessCode) : CSecurePrintPopup(printer, nullptr) {
  password_ = std::move(accessCode);
}

void CEJAPopup::UpdateOk() {
  // A code is 4 to 8 digits; a stored code outside that range must be
  // corrected before the job goes.
  const std::u16string code = ItemText(window_, kAccessCodeEdit, 8);
  Enable(window_, IDOK, code.size() >= 4 && code.size() <= 8 && CJXUtility::IsAllDigits(code));
}

INT_PTR CEJAPopup::DialogProc(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      if (printer_) {
        SetWindowTextW(window_, Text(7714, u"Confirm Job Accounting").c_str());
        SetDlgItemTextW(window_, kAccessCodeLabel, Text(7711, u"User Access Code").c_str());
        SetDlgItemTextW(window_, IDOK, Text(849, u"OK").c_str());
        SetDlgItemTextW(window_, IDCANCEL, Text(850, u"Cancel").c_str());
        SetDlgItemTextW(window_, kAccessCodeHint,
                        Fill(Text(7712, u"(%d - %d) numbers"), {Number(4), Number(8)}).c_str());
      }
      SendDlgItemMessageW(window_, kAccessCodeEdit, EM_LIMITTEXT, 8, 0);
      SetDlgItemTextW(window_, kAccessCodeEdit, password_.substr(0, 8).c_str());
      UpdateOk();
      CJXUtility::CenterOnForegroundWindow(window_, true);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == kAccessCodeEdit && HIWORD(wParam) == EN_CHANGE) {
        UpdateOk();
        return TRUE;
      }
      if (id == IDOK) {
        password_ = ItemText(window_, kAccessCodeEdit);
        EndDialog(window_, 1);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(window_, 2);
        return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}
