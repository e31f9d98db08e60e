// The "Special Pages" dialog: the page exceptions of one job (covers,
// printed insertions, blank or preprinted sheets, chapter starts), edited
// as a list of at most 30 entries and written into the caller's table on
// OK; and the small warning about input that was not added.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "eventdlg/page_dialog_controls.h"
#include "eventdlg/page_exception_entries.h"
#include "foundation/jx_dialog_utility.h"
#include "foundation/vorla_controls.h"
#include "win32/base.h"
#include "win32/user.h"

class JXOemCUICoreHelper;

inline constexpr size_t kPageExceptionsRequestSize = 1620;

// The argument record as the caller builds it: 32-bit fields, addresses
// and windows as 32-bit ids, texts of 260 UTF-16 characters.
struct PageExceptionsRequest {
  uint32_t caller = 0;
  uint32_t coreHelper = 0;       // id of the sheet's core UI helper
  uint32_t preselectedType = 0;  // 1, 2, 4 or 8; else none
  uint32_t parentWindow = 0;
  uint32_t jobPaperType = 0;     // DC_MEDIATYPES id
  uint32_t jobPaperSource = 0;   // DC_BINS id
  uint32_t twoSided = 0;
  uint32_t restriction1 = 0;     // no blank insertions, no chapters
  uint32_t severalPagesPerSheet = 0;
  uint32_t restriction2 = 0;     // no blank insertions
  std::u16string helpFile;
  std::u16string stringModule;
  std::u16string port;
  uint32_t table = 0;            // id of the 3,600-byte table
  uint32_t tableCapacity = 0;
  uint32_t hidePageList = 0;
  uint32_t inserterKind = 0;     // 1 one insertion unit, 2 two inserter trays
  uint32_t productClass = 0;
};
// The fields of a 1,620-byte record; texts stop at their NUL or after 260
// characters.
PageExceptionsRequest DecodePageExceptionsRequest(const BYTE* record);

// The module whose templates and pictures the page dialogs load (the
// dialog module keeps its handle when it is loaded).
void SetPageDialogsModule(HMODULE module);
HMODULE PageDialogsModule();

// What the module's export does with a record: 1 when OK wrote the table
// with a change, else 0. A null record, a helper of another kind, a null
// table or one of fewer than 30 records gives 0 without a window.
int ShowPageExceptionsDialog(const BYTE* record);

class CPageExceptionsDlg : public CJXDialogUtility {
 public:
  struct DispatchRow;
  using Handler = INT_PTR (CPageExceptionsDlg::*)(WPARAM, LPARAM);

  CPageExceptionsDlg(bool rightToLeft, const PageExceptionsRequest* request, JXOemCUICoreHelper* core, BYTE* table);
  ~CPageExceptionsDlg() override;

  virtual BOOL OnInitDialog();
  virtual const DispatchRow* GetMessageMap() const;

  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  int result() const { return result_; }
  void SetPdlType(int pdl) { pdl_ = pdl; }
  bool rightToLeft() const { return rightToLeft_; }
  // The test of the warning: the current editor differs from its start.
  bool HasInputNotAdded();
  // The inserter cover features change at once while the user adds or
  // deletes entries; a dialog that is not confirmed puts them back.
  void RestoreInserterFeatures();

 private:
  friend class CJXPageExceptionWarningDlg;
  HWND Item(int id) const { return GetDlgItem(dialog_, id); }
  void AttachControls(HWND dialog);
  void DetachControls();
  void SetTexts();
  void ReadQueueLists();
  void FillTypeList();
  void ShowEditor(uint32_t type);
  void LoadEntries();
  void FillRows(int select);
  void SetRow(int row, const PageExceptionOption& entry);
  bool BuildRecord(uint32_t type, PageExceptionOption* entry, std::u16string* keyword);
  void FillSourceList(bool moveOther);
  void FillTypeListOfPaper(bool moveOther);
  void FillPaperList(int pubId, HWND combo, bool moveOther);
  void ShowInserterSources(bool cover);
  bool ConfirmInputNotAdded();
  void RefreshMarks();
  void EnableRowButtons(bool on);
  void SetInserterFeatures(const PageExceptionOption& entry);
  void ClearInserterFeatures(PageExceptionOption& entry);
  void SaveInserterFeatures();

  // Type and item look-ups.
  uint32_t TypeOfKeyword(const std::u16string& keyword) const;
  uint32_t TypeOfItem(int index) const;
  int ItemOfType(uint32_t type) const;
  std::u16string OptionName(uint32_t type) const;
  std::u16string Text(int id, const char16_t* fallback);
  int Message(int textId, const char16_t* text, int captionId, const char16_t* caption, UINT type);

  // Paper names and ids.
  uint32_t BinIdOfName(const std::u16string& name);
  std::u16string BinNameOfId(uint32_t id);
  uint32_t MediaIdOfName(const std::u16string& name);
  std::u16string MediaNameOfId(uint32_t id);
  std::u16string SourceFeature() const;
  std::u16string KeywordOfSourceName(const std::u16string& name);
  bool PostScriptStandard() const;

  // Handlers of the dispatch table.
  INT_PTR OnDrawItem(WPARAM, LPARAM);
  INT_PTR OnTypeChanged(WPARAM, LPARAM);
  INT_PTR OnAdd(WPARAM, LPARAM);
  INT_PTR OnUpdate(WPARAM, LPARAM);
  INT_PTR OnDelete(WPARAM, LPARAM);
  INT_PTR OnDeleteAll(WPARAM, LPARAM);
  INT_PTR OnConstraint(WPARAM, LPARAM);
  INT_PTR OnFirstOrLast(WPARAM, LPARAM);
  INT_PTR OnPageList(WPARAM, LPARAM);
  INT_PTR OnContextMenu(WPARAM, LPARAM);
  INT_PTR OnHelp(WPARAM, LPARAM);
  INT_PTR OnClose(WPARAM, LPARAM);
  INT_PTR OnDestroy(WPARAM, LPARAM);
  INT_PTR OnOk(WPARAM, LPARAM);
  INT_PTR OnKillFocus(WPARAM, LPARAM);
  INT_PTR OnRowChanged(WPARAM, LPARAM);
  INT_PTR OnSourceChosen(WPARAM, LPARAM);
  INT_PTR OnPaperTypeChosen(WPARAM, LPARAM);
  void ShowHelpFor(HWND control);

  bool rightToLeft_;
  const PageExceptionsRequest* request_;
  JXOemCUICoreHelper* core_;
  BYTE* table_;
  HMODULE strings_ = nullptr;  // owned
  HWND dialog_ = nullptr;

  CVorlaConstraintButton constraint_;
  CVorlaListViewCtrl rows_;
  CPageExceptionsListBox types_;
  CVorlaBitmapRadioButton facingPrevious_;
  CVorlaBitmapRadioButton facingNext_;

  std::vector<WORD> binIds_;
  std::vector<std::u16string> binNames_;
  std::vector<DWORD> mediaIds_;
  std::vector<std::u16string> mediaNames_;
  std::vector<std::u16string> typeKeywords_;  // options of JXPageExceptions
  std::vector<std::u16string> typeNames_;

  PageExceptionList entries_;
  uint32_t currentType_ = 0;
  int result_ = 0;
  int warn_ = 1;
  int pdl_ = 0;
  bool inserterSaved_ = false;
  std::u16string savedFront_, savedBack_;
};

struct CPageExceptionsDlg::DispatchRow {
  UINT message;   // 0 ends the table
  int code;       // notification code; -1 any
  int control;    // -1 any
  Handler handler;
};

// The warning shown when the editor holds input that was not added.
class CJXPageExceptionWarningDlg : public CJXDialogUtility {
 public:
  struct Parameters {
    CJXPageExceptionWarningDlg* dialog;
    const char16_t* stringModule;
    int* warnFlag;
  };
  CJXPageExceptionWarningDlg() = default;
  ~CJXPageExceptionWarningDlg() override;
  // IDOK or IDCANCEL; template 168 when right to left.
  INT_PTR Show(HWND owner, bool rightToLeft, const char16_t* stringModule, int* warnFlag);
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  HMODULE strings_ = nullptr;  // owned
  HBITMAP picture_ = nullptr;  // owned
};
