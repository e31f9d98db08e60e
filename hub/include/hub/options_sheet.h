// The chooser's options: a two-page sheet with when the chooser is shown
// ("PromptMethod") and how strictly a chosen device is checked
// ("DeviceVerifyLevel"), each picked with three radio buttons and stored
// when the sheet is applied.
#pragma once
#include <string>

#include "hub/quessa_dialog.h"

namespace QPrint {

inline constexpr UINT kGeneralPageTemplate = 115;
inline constexpr UINT kDeviceVerifyPageTemplate = 116;
inline constexpr UINT kGeneralPageTitle = 68;
inline constexpr UINT kDeviceVerifyPageTitle = 120;
inline constexpr UINT kOptionsSheetCaption = 24;
inline constexpr int kPageBitmapControl = 1101;
inline constexpr int kPageCaptionControl = 1041;
inline constexpr UINT kPageBitmap = 0x44D;

// What both pages share: the picture, the bold caption, three radio buttons
// for the values 0, 1 and 2 of one selection setting.
class SelectionOptionPage : public QuessaDialog {
 public:
  // `firstControl` is the button of value 0, the next two those of 1 and 2.
  SelectionOptionPage(QuessaPrintingExtension* extension, int firstControl, const char16_t* valueName);
  ~SelectionOptionPage() override;
  BOOL OnInitDialog(WPARAM wParam, LPARAM lParam) override;
  HBRUSH OnCtlColor(UINT message, HDC hdc, HWND control) override;
  INT_PTR OnCommand(WPARAM wParam, LPARAM lParam) override;
  INT_PTR OnNotify(WPARAM wParam, NMHDR* header, LRESULT* result) override;
  // A page ends with its sheet: only the caption's font goes.
  void EndDialog(INT_PTR result) override;
  void OnDestroy() override;
  virtual BOOL Apply(LRESULT* result);
  virtual BOOL QueryCancel(LRESULT* result);

  // The value the page shows now (the stored one until a button is picked).
  DWORD SelectedValue() const;
  int firstControl() const { return m_first; }

 protected:
  // The setting as the selection settings hold it.
  virtual DWORD StoredValue() const = 0;
  virtual void Forget() = 0;

  int m_first;
  std::u16string m_valueName;
  OwnerDrawAutoButton* m_selected = nullptr;
  HFONT m_captionFont = nullptr;
};

class GeneralPropertySheet : public SelectionOptionPage {
 public:
  explicit GeneralPropertySheet(QuessaPrintingExtension* extension);
  ~GeneralPropertySheet() override;

 protected:
  DWORD StoredValue() const override;
  void Forget() override;
};

class DeviceVerifyPropertySheet : public SelectionOptionPage {
 public:
  explicit DeviceVerifyPropertySheet(QuessaPrintingExtension* extension);
  ~DeviceVerifyPropertySheet() override;

 protected:
  DWORD StoredValue() const override;
  void Forget() override;
};

INT_PTR CALLBACK GeneralPageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DeviceVerifyPageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The modal sheet over `parent`; PropertySheetW's result.
INT_PTR ShowOptionsPropertySheet(HWND parent, QuessaPrintingExtension* extension);

}  // namespace QPrint
