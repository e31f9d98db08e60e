// The custom paper size dialog of the Paper/Quality page: a form name, a
// width and a length in inches or millimetres, a borderless mark, and whether
// the form is a spooler form or a local custom form of the driver. It checks
// the entries against the device's sheet-size limits, saves, replaces and
// deletes forms, and leaves the chosen name and size for the page.
#pragma once
#include <cstdint>
#include <string>

#include "foundation/paper_utility.h"
#include "ui/core/base/jx_utility.h"

struct PageContext;

namespace custom_paper {
constexpr int kTemplate = 288, kTemplateRtl = 291;
constexpr int kName = 646, kWidth = 648, kLength = 650;
constexpr int kNameGroup = 639, kSizeGroup = 635, kUnitGroup = 637;
constexpr int kBorderless = 642, kInches = 670, kMillimetres = 671;
constexpr int kWidthLabel = 652, kLengthLabel = 654, kWidthHint = 656, kLengthHint = 658;
constexpr int kSaveDelete = 644, kExplanation = 715, kLocalForm = 904;
// The local forms' table is full.
constexpr int kTableFullString = 7803;
inline constexpr const char16_t* kTableFullText =
    u"A max of 60 custom local forms can be created at a time, please delete any of the previously created form "
    u"to create a new one.";
inline constexpr const char16_t* kAdminText = u"This action requires administrative privileges";
// The HKLM key of the borderless marks.
inline constexpr const char16_t* kBorderlessKey = u"Software\\Morvane-Tessaly\\JX Unidrv\\Borderless Forms";
}  // namespace custom_paper

class CCustomPaperDlg : public CJXUtility {
 public:
  CCustomPaperDlg() = default;

  // Runs the dialog modally over the page with the page's context; 1 after
  // OK, 2 after Cancel or closing.
  INT_PTR Run(HMODULE templates, int templateId, HWND owner, PageContext* context);
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // Non-zero when the form was stored.
  int SaveForm(PageContext* context);
  // Non-zero when a spooler form or a local custom form was deleted.
  int DeleteForm(HANDLE printer, const char16_t* name, PageContext* context, bool adminMessage);
  // 1 when a form of that name exists: kind 1 a spooler user form, 2 a local
  // custom form, 0 a built-in or printer form.
  int FindForm(PageContext* context, const char16_t* name, int* kind);

  // What OK leaves for the page.
  const std::u16string& formName() const { return formName_; }
  double width() const { return width_; }
  double length() const { return length_; }
  int unit() const { return unit_; }  // 0 inches, 1 millimetres
  // The device's limits in micrometres (0 when it gives none).
  int32_t minWidth() const { return minWidth_; }
  int32_t maxWidth() const { return maxWidth_; }
  int32_t minLength() const { return minLength_; }
  int32_t maxLength() const { return maxLength_; }
  int adjusted() const { return adjusted_; }

 private:
  void Open(HWND window, PageContext* context);
  void LoadRanges(HANDLE printer);
  void ShowHints();
  void CheckEntry(int editId, PageContext* context);
  void ChangeUnit(int newUnit, PageContext* context);
  void UpdateButtons(PageContext* context);
  void RefreshLocalFormBox(PageContext* context);
  void OnSaveDelete(PageContext* context);
  void OnOk(PageContext* context);
  bool ShowHelp(const HELPINFO* info, PageContext* context);
  std::u16string NameText() const;
  std::u16string UsableName() const;
  double EntryValue(int editId) const;
  void SetEntry(int editId, double value);
  std::u16string ButtonText(int id, const char16_t* builtIn);
  bool ButtonReads(int id, const char16_t* builtIn);
  bool CanChangePrinter(HANDLE printer);
  void ShowAdminMessage();
  // Why a save failed, unless the user was already told.
  void ShowSaveFailure(DWORD error);

  HWND window_ = nullptr;
  int unit_ = 0;
  int32_t minWidth_ = 0, maxWidth_ = 0, minLength_ = 0, maxLength_ = 0;
  std::u16string formName_;
  double width_ = 0, length_ = 0;
  int adjusted_ = 0;
  int borderless_ = 0;
  CPaperUtility paper_;
};
