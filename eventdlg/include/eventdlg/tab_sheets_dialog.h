// The "Tab Printing" dialog: the divider set, the tab sheets inserted
// before given pages with their tab positions and texts, and the text
// direction, written into the caller's tab-sheets block on OK.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "eventdlg/page_dialog_controls.h"
#include "eventdlg/tab_sheets_section.h"
#include "foundation/jx_dialog_utility.h"
#include "win32/base.h"
#include "win32/user.h"

class JXOemCUICoreHelper;

inline constexpr size_t kTabSheetsRequestSize = 1584;

// The argument record: 32-bit fields, addresses and windows as 32-bit ids,
// texts of 260 UTF-16 characters.
struct TabSheetsRequest {
  uint32_t coreHelper = 0;
  uint32_t parentWindow = 0;
  std::u16string helpFile;
  std::u16string stringModule;
  std::u16string port;
  uint32_t section = 0;  // id of the 7,564-byte block
};
TabSheetsRequest DecodeTabSheetsRequest(const BYTE* record);

// What the module's export does: 1 when OK changed the block's bytes, else
// 0 (also for a null record, a helper of another kind or a null block).
int ShowTabSheetsDialog(const BYTE* record);

class CTabSheetsDlg : public CJXDialogUtility {
 public:
  struct DispatchRow;
  using Handler = INT_PTR (CTabSheetsDlg::*)(WPARAM, LPARAM);

  CTabSheetsDlg(bool rightToLeft, const TabSheetsRequest* request, JXOemCUICoreHelper* core, BYTE* section);
  ~CTabSheetsDlg() override;

  virtual BOOL OnInitDialog();
  virtual const DispatchRow* GetMessageMap() const;
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  int modified() const { return modified_; }
  bool bytesChanged() const { return bytesChanged_; }

 private:
  HWND Item(int id) const { return GetDlgItem(dialog_, id); }
  std::u16string Text(int id, const char16_t* fallback);
  void LocalizeControls();
  void FillDividerSets();
  void LoadEntries();
  void FillTabPositions();
  void FillRows(int select);
  void ClearEditor();
  void EnableEditor(bool on);
  void EnableRowButtons(bool on);
  int SelectedSet() const;
  int SelectedRow();
  bool ReadEditor(TabSheetsOption* entry, std::u16string* pageText);
  void FillEditorFromRow();
  void SaveEntries();
  void ShowHelpFor(HWND control);

  INT_PTR OnDividerSetChanged(WPARAM, LPARAM);
  INT_PTR OnTextDirectionChanged(WPARAM, LPARAM);
  INT_PTR OnAdd(WPARAM, LPARAM);
  INT_PTR OnUpdate(WPARAM, LPARAM);
  INT_PTR OnDelete(WPARAM, LPARAM);
  INT_PTR OnDeleteAll(WPARAM, LPARAM);
  INT_PTR OnContextMenu(WPARAM, LPARAM);
  INT_PTR OnTabTextChanged(WPARAM, LPARAM);
  INT_PTR OnHelp(WPARAM, LPARAM);
  INT_PTR OnDestroy(WPARAM, LPARAM);
  INT_PTR OnCancel(WPARAM, LPARAM);
  INT_PTR OnOk(WPARAM, LPARAM);
  INT_PTR OnEntrySelectionChanged(WPARAM, LPARAM);
  INT_PTR OnEntryClicked(WPARAM, LPARAM);
  INT_PTR OnEditKillFocus(WPARAM, LPARAM);

  bool rightToLeft_;
  const TabSheetsRequest* request_;
  JXOemCUICoreHelper* core_;
  BYTE* section_;
  HMODULE strings_ = nullptr;  // owned
  HWND dialog_ = nullptr;
  CVorlaListViewCtrl rows_;
  std::vector<TabSheetsOption> entries_;
  std::vector<DWORD> mediaIds_;
  bool mediaRead_ = false;
  int modified_ = 0;
  bool bytesChanged_ = false;
  int previousSet_ = -1;
};

struct CTabSheetsDlg::DispatchRow {
  UINT message;  // 0 ends the table
  int code;      // -1 any
  int control;   // -1 any
  Handler handler;
};
