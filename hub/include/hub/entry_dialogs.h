// The small dialogs in which the user types for the hub: a one-line text
// prompt, the manual entry of a printer address (resolved, identified and
// checked before it becomes the destination), and the account for a
// printer share.
#pragma once
#include <memory>
#include <string>

#include "hub/print_path.h"
#include "hub/quessa_dialog.h"

inline constexpr UINT kTextPromptTemplate = 110;
inline constexpr UINT kShareConnectionTemplate = 106;
inline constexpr int kTextPromptEdit = 1048;
inline constexpr int kTextPromptLabel1 = 1046;
inline constexpr int kTextPromptLabel2 = 1047;
inline constexpr int kShareUserEdit = 1026;
inline constexpr int kSharePasswordEdit = 1027;
inline constexpr int kShareNameControl = 1028;
inline constexpr int kShareHeadingControl = 1029;
inline constexpr int kShareGroupBox = 1076;
// Strings of the manual entry.
inline constexpr UINT kManualEntryTitleString = 16;
// The new profile's name: the title and the two labels (1046, 1047).
inline constexpr UINT kNewProfileTitleString = 94;
inline constexpr UINT kNewProfileLabelString = 95;
inline constexpr UINT kNewProfileNoteString = 99;
inline constexpr UINT kManualEntryLabelString = 147;
inline constexpr UINT kManualEntryAddressString = 58;
inline constexpr UINT kManualEntryExampleString = 12;
inline constexpr UINT kNoPrinterFoundString = 158;
inline constexpr UINT kNotThisDriversDeviceString = 115;
inline constexpr UINT kConnectionFailedString = 60;

class EnterTextDialog : public QuessaDialog {
 public:
  // The creation parameter of ShowQuessaDialog carries the strings of the
  // two labels: high word 1046, low word 1047 (0 keeps the template's).
  EnterTextDialog(QuessaPrintingExtension* extension, UINT titleId, const char16_t* initialText);
  ~EnterTextDialog() override;
  BOOL OnInitDialog(WPARAM wParam, LPARAM lParam) override;
  // On IDOK the typed text (at most 255 characters) is kept.
  void EndDialog(INT_PTR result) override;
  virtual std::u16string GetText() const { return m_text; }

 protected:
  std::u16string m_text;
  UINT m_titleId;
};

namespace QPrint {

class ManualPrinterEntryDialog : public EnterTextDialog {
 public:
  using EnterTextDialog::EnterTextDialog;
  ~ManualPrinterEntryDialog() override;
  BOOL OnInitDialog(WPARAM wParam, LPARAM lParam) override;
  // OK resolves, validates, identifies and checks the typed address; the
  // dialog ends only with a destination.
  INT_PTR OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The destination after OK (ownership passes); null when none.
  virtual PrintPath* TakePrintPath() { return m_path.release(); }

 private:
  // The destination for the queue, or the id of the message to show.
  std::unique_ptr<PrintPath> Check(const std::u16string& address, UINT* message);
  std::unique_ptr<PrintPath> m_path;
};

}  // namespace QPrint

class ConnectUNCDialog : public QuessaDialog {
 public:
  explicit ConnectUNCDialog(QuessaPrintingExtension* extension) : QuessaDialog(extension) {}
  ~ConnectUNCDialog() override;
  BOOL OnInitDialog(WPARAM wParam, LPARAM lParam) override;
  // OK connects with the typed account; the password goes only to the
  // connection and is wiped from the dialog's buffer.
  INT_PTR OnCommand(WPARAM wParam, LPARAM lParam) override;
  void EndDialog(INT_PTR result) override;

  void SetShareName(const std::u16string& share) { m_share = share; }
  const std::u16string& shareName() const { return m_share; }

 protected:
  std::u16string m_share;
  HFONT m_heading = nullptr;
};

// The manual entry as the chooser runs it (title 16, labels 147 and 58, the
// example address 12 to start with): the destination, or null.
QPrint::PrintPath* RunManualPrinterEntry(HWND owner, QuessaPrintingExtension* extension);
// The share logon the validation asks for: IDOK when connected.
INT_PTR RunShareLogon(HWND owner, const std::u16string& share, QuessaPrintingExtension* extension);
