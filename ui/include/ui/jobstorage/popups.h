// The print-time popups of the UI plug-in: a small modal-dialog base that
// picks the active window as owner, centres on it and mirrors its template
// for right-to-left user interfaces, and the PIN prompt, the secure-print
// password prompt, the device-key warning, the job-abort notice and the
// access-code prompt built on it. Each popup object runs one dialog.
#pragma once
#include <string>

#include "foundation/jx_common.h"
#include "settings/secrets/secure_print_keys.h"
#include "win32/base.h"
#include "win32/user.h"

class DialogBase {
 public:
  DialogBase();
  virtual ~DialogBase() = default;
  DialogBase(const DialogBase&) = delete;
  DialogBase& operator=(const DialogBase&) = delete;

  bool HasWindow() const { return window_ != nullptr; }
  // The value given to EndDialog, or -1 when the dialog cannot be created.
  virtual INT_PTR DoModal(int templateId) = 0;
  virtual INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) = 0;

  static INT_PTR CALLBACK StaticDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void CenterOnOwner();

  HWND window() const { return window_; }
  HWND owner() const { return owner_; }
  HMODULE module() const { return module_; }
  bool rightToLeft() const { return rightToLeft_ != 0; }
  void SetModule(HMODULE module) { module_ = module; }
  void SetCentre(bool centre) { centre_ = centre ? 1 : 0; }

 protected:
  HWND window_ = nullptr;
  HWND owner_ = nullptr;
  HMODULE module_ = nullptr;
  BYTE rightToLeft_ = 0;
  BYTE centre_ = 1;
};

class DialogModal : public DialogBase {
 public:
  INT_PTR DoModal(int templateId) override;
  // The template copied into global memory with WS_EX_LAYOUTRTL added to its
  // extended style (offset 8 of a DLGTEMPLATEEX, else 4); null when the
  // module has no such template. The caller frees it with GlobalFree.
  static HGLOBAL LoadMirroredTemplate(HMODULE module, int templateId);
  // The show pattern: -1 when the object already ran a dialog.
  INT_PTR Show(int templateId) { return HasWindow() ? -1 : DoModal(templateId); }
};

// Templates and controls of the popups.
namespace PopupIds {
inline constexpr int kPinTemplate = 1073;
inline constexpr int kSecurePrintTemplate = 2014;
inline constexpr int kAccessCodeTemplate = 1076;
inline constexpr int kDeviceKeyTemplate = 1086;
inline constexpr int kJobAbortTemplate = 1089;
inline constexpr int kLogo = 111;
inline constexpr int kPinEdit = 1049;
inline constexpr int kPinHint = 1051;
inline constexpr int kPinModeLine = 1052;
inline constexpr int kPassword = 2000;
inline constexpr int kConfirmation = 2001;
inline constexpr int kPasswordLabel = 2002;
inline constexpr int kConfirmationLabel = 2003;
inline constexpr int kPasswordHint = 2005;
inline constexpr int kStorePassword = 2007;
inline constexpr int kRedIcon = 2010;
inline constexpr int kGreenIcon = 2011;
inline constexpr int kJobLine = 2020;
inline constexpr int kAccessCodeEdit = 2052;
inline constexpr int kAccessCodeHint = 2054;
inline constexpr int kAccessCodeLabel = 2056;
inline constexpr int kStaticText = 0xFFFF;  // the label of the PIN prompt, the texts of the notices
}  // namespace PopupIds

// A popup that takes its texts from the queue's string module.
class PrinterPopup : public DialogModal {
 public:
  explicit PrinterPopup(HANDLE printer);
  // String `id`, else the built-in text.
  std::u16string Text(UINT id, const char16_t* fallback);

 protected:
  HANDLE printer_ = nullptr;
  CJXCommon strings_;
};

class CPinPrintPopup : public PrinterPopup {
 public:
  // `kind` is "Personal" or "Stored".
  CPinPrintPopup(HANDLE printer, std::u16string kind);
  ~CPinPrintPopup() override;
  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  const std::u16string& pin() const { return pin_; }

 private:
  std::u16string pin_;
  std::u16string kind_;
};

class CSecurePrintPopup : public PrinterPopup {
 public:
  CSecurePrintPopup(HANDLE printer, ISecureKeyProvider* provider);
  ~CSecurePrintPopup() override;
  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // A copy of the entered text.
  std::u16string GetPassword() const { return password_; }
  bool saveAsDefault() const { return save_ != 0; }

 protected:
  std::u16string password_;

 private:
  void MatchTest();
  ISecureKeyProvider* provider_ = nullptr;
  BYTE save_ = 0;
};

class CDeviceKeyWarningPopup : public PrinterPopup {
 public:
  CDeviceKeyWarningPopup(HANDLE printer, bool useDefaultText);
  void SetTextId(UINT id) { textId_ = id; }
  INT_PTR Show() { return DialogModal::Show(PopupIds::kDeviceKeyTemplate); }
  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  bool continued() const { return continue_ != 0; }

 private:
  BYTE useDefaultText_ = 0;
  BYTE continue_ = 0;
  UINT textId_ = 0;
};

class CJobAbortPopup : public PrinterPopup {
 public:
  explicit CJobAbortPopup(HANDLE printer);
  ~CJobAbortPopup() override;
  void SetReason(std::u16string reason) { reason_ = std::move(reason); }
  INT_PTR Show() { return DialogModal::Show(PopupIds::kJobAbortTemplate); }
  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  std::u16string reason_;
};

// The access-code prompt of job accounting. Its code is read like the
// secure-print popup's password.
class CEJAPopup : public CSecurePrintPopup {
 public:
  CEJAPopup(HANDLE printer, std::u16string accessCode);
  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void UpdateOk();
};
