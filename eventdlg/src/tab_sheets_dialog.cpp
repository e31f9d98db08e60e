#include "eventdlg/tab_sheets_dialog.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "eventdlg/page_exceptions_dialog.h"
#include "eventdlg/tab_text_fitting.h"
#include "foundation/core_ui_helper.h"
#include "foundation/html_help.h"
#include "platform/handles.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "win32/commctrl.h"
#include "win32/modules.h"
#include "win32/spooler.h"
#include "win32/system.h"
#include "win32/unidrv_ui.h"
#include "dialog_bytes.h"

using std::u16string;

namespace {

using eventdlg::detail::TextAt;
using eventdlg::detail::U32;
using eventdlg::detail::WindowText;

u16string Decimal(int v) {
  const std::string s = std::to_string(v);
  return u16string(s.begin(), s.end());
}

u16string Format(const u16string& pattern, const u16string& value) {
  // The texts carry "%s" or "%ls" where the tab count goes.
  u16string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == u'%' && pattern.compare(i, 3, u"%ls") == 0) {
      out += value;
      i += 2;
    } else if (pattern[i] == u'%' && pattern.compare(i, 2, u"%s") == 0) {
      out += value;
      i += 1;
    } else {
      out.push_back(pattern[i]);
    }
  }
  return out;
}

const HelpTopicRow kHelpRows[] = {{1042, 15840}, {1054, 15840}, {1051, 15840}, {1058, 15844}, {1059, 15844},
                                  {1053, 15841}, {1052, 15841}, {1045, 15842}, {1046, 15842}, {1047, 15843},
                                  {1048, 15843}, {1049, 15845}, {1050, 15846}, {1062, 15847}, {1044, 15850},
                                  {1055, 15848}, {1056, 15849}};
constexpr int kHelpLast = int(sizeof kHelpRows / sizeof kHelpRows[0]) - 1;

}  // namespace

TabSheetsRequest DecodeTabSheetsRequest(const BYTE* b) {
  TabSheetsRequest r;
  if (!b) return r;
  r.coreHelper = U32(b, 4);
  r.parentWindow = U32(b, 8);
  r.helpFile = TextAt(b, 12, 260);
  r.stringModule = TextAt(b, 532, 260);
  r.port = TextAt(b, 1052, 260);
  r.section = U32(b, 1576);
  return r;
}

int ShowTabSheetsDialog(const BYTE* record) {
  if (!record) return 0;
  const TabSheetsRequest request = DecodeTabSheetsRequest(record);
  auto* given = static_cast<IJXCoreUIHelper*>(platform::PointerFromId(request.coreHelper));
  auto* sheetHelper = dynamic_cast<JXOemCUICoreHelper*>(given);
  if (!sheetHelper || !sheetHelper->GetPropertySheetParam()) return 0;
  auto* section = static_cast<BYTE*>(platform::PointerFromId(request.section));
  if (!section) return 0;
  JXOemCUICoreHelper copy(sheetHelper->GetPropertySheetParam(), nullptr);
  const bool rtl = IsRightToLeftLanguage(GetUserDefaultUILanguage());
  CTabSheetsDlg dialog(rtl, &request, &copy, section);
  const INT_PTR ended = DialogBoxParamW(PageDialogsModule(), MAKEINTRESOURCEW(rtl ? 1066 : 1042),
                                        reinterpret_cast<HWND>(uintptr_t(request.parentWindow)),
                                        &CTabSheetsDlg::DialogProc, reinterpret_cast<LPARAM>(&dialog));
  // The caller re-reads the block exactly when its bytes changed.
  return ended == IDOK && dialog.bytesChanged() ? 1 : 0;
}

CTabSheetsDlg::CTabSheetsDlg(bool rightToLeft, const TabSheetsRequest* request, JXOemCUICoreHelper* core,
                             BYTE* section)
    : rightToLeft_(rightToLeft), request_(request), core_(core), section_(section) {}

CTabSheetsDlg::~CTabSheetsDlg() {
  SetResourceModule(nullptr);
  if (strings_) FreeLibrary(strings_);
}

const CTabSheetsDlg::DispatchRow* CTabSheetsDlg::GetMessageMap() const {
  static const DispatchRow rows[] = {
      {WM_COMMAND, CBN_SELCHANGE, 1051, &CTabSheetsDlg::OnDividerSetChanged},
      {WM_COMMAND, CBN_SELCHANGE, 1059, &CTabSheetsDlg::OnTextDirectionChanged},
      {WM_COMMAND, BN_CLICKED, 1049, &CTabSheetsDlg::OnAdd},
      {WM_COMMAND, BN_CLICKED, 1050, &CTabSheetsDlg::OnUpdate},
      {WM_COMMAND, BN_CLICKED, 1055, &CTabSheetsDlg::OnDelete},
      {WM_COMMAND, BN_CLICKED, 1056, &CTabSheetsDlg::OnDeleteAll},
      {WM_CONTEXTMENU, -1, -1, &CTabSheetsDlg::OnContextMenu},
      {WM_COMMAND, EN_CHANGE, 1048, &CTabSheetsDlg::OnTabTextChanged},
      {WM_HELP, -1, -1, &CTabSheetsDlg::OnHelp},
      {WM_DESTROY, -1, -1, &CTabSheetsDlg::OnDestroy},
      {WM_COMMAND, BN_CLICKED, IDCANCEL, &CTabSheetsDlg::OnCancel},
      {WM_CLOSE, -1, -1, &CTabSheetsDlg::OnCancel},
      {WM_COMMAND, BN_CLICKED, IDOK, &CTabSheetsDlg::OnOk},
      {WM_NOTIFY, int(LVN_ITEMCHANGED), 1044, &CTabSheetsDlg::OnEntrySelectionChanged},
      {WM_NOTIFY, int(NM_CLICK), 1044, &CTabSheetsDlg::OnEntryClicked},
      {WM_COMMAND, EN_KILLFOCUS, 1048, &CTabSheetsDlg::OnEditKillFocus},
      {WM_COMMAND, EN_KILLFOCUS, 1046, &CTabSheetsDlg::OnEditKillFocus},
      {0, 0, 0, nullptr},
  };
  return rows;
}

INT_PTR CALLBACK CTabSheetsDlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<CTabSheetsDlg*>(lParam);
    if (!self) {
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
    self->dialog_ = window;
    SubclassTabSheetEdit(self->Item(1046), &InsertPageEditProc);
    SubclassTabSheetEdit(self->Item(1048), &TabTextEditProc);
    self->rows_.Attach(self->Item(1044), nullptr);
    if (!self->strings_ && !self->request_->stringModule.empty()) {
      self->strings_ = LoadLibraryExW(self->request_->stringModule.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
      self->SetResourceModule(self->strings_);
    }
    self->FillDividerSets();
    SendMessageW(self->Item(1059), CB_RESETCONTENT, 0, 0);
    for (const auto& [id, fallback] : {std::pair{7746, u"Rotate by 90 degrees"}, std::pair{7747, u"Rotate by 270 degrees"}}) {
      const u16string text = self->Text(id, fallback);
      SendMessageW(self->Item(1059), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    SendMessageW(self->Item(1059), CB_SETCURSEL, 0, 0);
    const BOOL focus = self->OnInitDialog();
    if (LOBYTE(LOWORD(GetVersion())) < 6)
      SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
    return focus;
  }
  auto* self = reinterpret_cast<CTabSheetsDlg*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return FALSE;
  if (message == WM_SETCURSOR) {
    POINT at{};
    GetCursorPos(&at);
    RECT preview{};
    GetWindowRect(self->Item(1062), &preview);
    SetCursor(LoadCursorW(nullptr, PtInRect(&preview, at) ? IDC_HAND : IDC_ARROW));
    SetWindowLongPtrW(window, DWLP_MSGRESULT, TRUE);
    return TRUE;
  }
  if (message == WM_DRAWITEM && wParam == 1062) {
    const auto* record = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (record && record->itemAction == ODA_DRAWENTIRE)
      DrawTabSheetPreview(record->hDC, record->rcItem, CurrentTabCount(), WindowText(self->Item(1048)),
                          SendMessageW(self->Item(1059), CB_GETCURSEL, 0, 0) == 0, self->rightToLeft_);
    return TRUE;
  }
  int code = -1, control = -1;
  if (message == WM_COMMAND) {
    code = HIWORD(wParam);
    control = LOWORD(wParam);
    if (code != 0 && code != 1 && code != EN_KILLFOCUS && code != EN_CHANGE) return FALSE;
  } else if (message == WM_NOTIFY && lParam) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    code = int(header->code);
    control = int(header->idFrom);
  }
  for (const DispatchRow* row = self->GetMessageMap(); row->message; ++row) {
    if (row->message != message) continue;
    if (row->code != -1 && row->code != code) continue;
    if (row->control != -1 && row->control != control) continue;
    return (self->*row->handler)(wParam, lParam);
  }
  return FALSE;
}

u16string CTabSheetsDlg::Text(int id, const char16_t* fallback) {
  char16_t text[kResourceStringChars] = {};
  if (LoadResourceString(uint32_t(id), text)) return text;
  return fallback;
}

void CTabSheetsDlg::FillDividerSets() {
  const HWND sets = Item(1051);
  SendMessageW(sets, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < kDividerSetCount; ++i) {
    const u16string text = Text(kDividerSets[i].textId, kDividerSets[i].fallback);
    const LRESULT at = SendMessageW(sets, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageW(sets, CB_SETITEMDATA, WPARAM(at), LPARAM(i));
  }
  SendMessageW(sets, CB_SETCURSEL, 0, 0);
  const u16string none = Text(3160, u"None");
  SendMessageW(Item(1052), CB_RESETCONTENT, 0, 0);
  SendMessageW(Item(1052), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(none.c_str()));
  SendMessageW(Item(1052), CB_SETCURSEL, 0, 0);
  for (int id : {1050, 1049, 1055, 1056, 1052, 1048, 1046, 1059}) EnableWindow(Item(id), FALSE);
  SetCurrentTabCount(0);
  if (!mediaRead_) {
    mediaRead_ = true;
    DWORD count = 0;
    DWORD* ids = nullptr;
    if (BGetMediaTypeIndices(core_->GetPrinterName(), request_->port.c_str(), core_->GetDevMode(), &count, &ids) &&
        ids)
      mediaIds_.assign(ids, ids + count);
    delete[] reinterpret_cast<BYTE*>(ids);
  }
}

void CTabSheetsDlg::LocalizeControls() {
  rows_.SetExtendedStyle(rows_.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  SetWindowLongPtrW(Item(1044), GWL_STYLE, GetWindowLongPtrW(Item(1044), GWL_STYLE) | LVS_SHOWSELALWAYS);
  RECT client{};
  rows_.GetClientRect(&client);
  const int third = int(client.right - client.left) / 3;
  const std::pair<int, const char16_t*> columns[] = {
      {7749, u"Tab position"}, {7750, u"Insert tab media before page"}, {500, u"Text"}};
  for (int i = 0; i < 3; ++i) {
    const u16string title = Text(columns[i].first, columns[i].second);
    rows_.InsertColumn(i, title.c_str(), LVCFMT_LEFT, third, i);
  }
  SendMessageW(Item(1048), EM_LIMITTEXT, 64, 0);
  SendMessageW(Item(1046), EM_LIMITTEXT, 4, 0);
  EnableRowButtons(false);
  struct Row {
    int control, id;
    const char16_t* fallback;
  };
  static const Row rows[] = {
      {1057, 7748, u"Divider page"},
      {1054, 7732, u"Divider set"},
      {1058, 7745, u"Tab direction*"},
      {1061, 7764, u"*applies to all tabs"},
      {1053, 7749, u"Tab position"},
      {1045, 7750, u"Insert tab media before page"},
      {1047, 500, u"Text"},
      {1049, 5559, u"&Add"},
      {1050, 5560, u"Up&date"},
      {1065, 7751, u"Tab sheets defined for this print job:"},
      {1055, 854, u"De&lete"},
      {1056, 5562, u"D&elete all"},
      {IDOK, 849, u"&OK"},
      {IDCANCEL, 850, u"&Cancel"},
  };
  SetResourceText(7731, dialog_, u"Tab Printing");
  for (const Row& row : rows) SetResourceText(row.id, Item(row.control), row.fallback);
}

BOOL CTabSheetsDlg::OnInitDialog() {
  LocalizeControls();
  LoadEntries();
  return TRUE;
}

int CTabSheetsDlg::SelectedSet() const {
  const LRESULT at = SendMessageW(Item(1051), CB_GETCURSEL, 0, 0);
  if (at == CB_ERR) return 0;
  const LRESULT data = SendMessageW(Item(1051), CB_GETITEMDATA, WPARAM(at), 0);
  return data >= 0 && data < kDividerSetCount ? int(data) : 0;
}

int CTabSheetsDlg::SelectedRow() { return rows_.GetNextItem(-1, LVNI_SELECTED); }

void CTabSheetsDlg::EnableRowButtons(bool on) {
  for (int id : {1050, 1055, 1056}) EnableWindow(Item(id), on ? TRUE : FALSE);
}

void CTabSheetsDlg::EnableEditor(bool on) {
  for (int id : {1049, 1052, 1048, 1046, 1059}) EnableWindow(Item(id), on ? TRUE : FALSE);
}

void CTabSheetsDlg::LoadEntries() {
  const TabSheetsContents contents = LoadTabSheetsSection(section_);
  if (contents.entries.empty() && U32(section_, 8) < 1) return;
  SendMessageW(Item(1051), CB_SETCURSEL, WPARAM(contents.dividerSet), 0);
  previousSet_ = contents.dividerSet;
  if (contents.dividerSet > 0) SetCurrentTabCount(kDividerSets[contents.dividerSet].tabs);
  entries_ = contents.entries;
  SendMessageW(Item(1059), CB_SETCURSEL, contents.rotate90 ? 0 : 1, 0);
  FillRows(entries_.empty() ? -1 : 0);
  if (!entries_.empty()) {
    FillTabPositions();
    rows_.SetFocus();
    rows_.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EnableEditor(true);
    EnableRowButtons(true);
  }
}

void CTabSheetsDlg::FillRows(int select) {
  rows_.DeleteAllItems();
  const u16string autoText = Text(4911, u"Auto");
  for (size_t i = 0; i < entries_.size(); ++i) {
    const TabSheetsOption& e = entries_[i];
    rows_.InsertItem(int(i), u"");
    const u16string position = FormatTabPosition(e.position, CurrentTabCount(), e.automatic != 0, autoText.c_str());
    rows_.SetItemText(int(i), 0, position.c_str());
    rows_.SetItemText(int(i), 1, Decimal(e.page).c_str());
    rows_.SetItemText(int(i), 2, e.text.c_str());
  }
  if (select >= 0 && size_t(select) < entries_.size())
    rows_.SetItemState(select, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CTabSheetsDlg::FillTabPositions() {
  const HWND positions = Item(1052);
  SendMessageW(positions, CB_RESETCONTENT, 0, 0);
  const int set = SelectedSet();
  const bool some = !entries_.empty();
  if (set == 0) {
    EnableEditor(false);
    EnableWindow(Item(1050), FALSE);
    const u16string none = Text(3160, u"None");
    SendMessageW(positions, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(none.c_str()));
    EnableWindow(Item(1055), some);
    EnableWindow(Item(1056), some);
    ClearEditor();
  } else {
    EnableRowButtons(some);
    EnableEditor(true);
    const u16string autoText = Text(4911, u"Auto");
    SendMessageW(positions, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(autoText.c_str()));
    const int n = kDividerSets[set].tabs;
    for (int i = 1; i <= n; ++i) {
      const u16string text = FormatTabPosition(i, n, false);
      SendMessageW(positions, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
  }
  SendMessageW(positions, CB_SETCURSEL, 0, 0);
  InvalidateRect(dialog_, nullptr, TRUE);
}

void CTabSheetsDlg::ClearEditor() {
  SendMessageW(Item(1052), CB_SETCURSEL, 0, 0);
  SetWindowTextW(Item(1048), u"");
  SetWindowTextW(Item(1046), u"");
}

bool CTabSheetsDlg::ReadEditor(TabSheetsOption* e, u16string* pageText) {
  const HWND positions = Item(1052);
  const LRESULT index = SendMessageW(positions, CB_GETCURSEL, 0, 0);
  u16string positionText;
  if (index != CB_ERR) {
    const LRESULT length = SendMessageW(positions, CB_GETLBTEXTLEN, WPARAM(index), 0);
    if (length > 0) {
      positionText.assign(size_t(length) + 1, u'\0');
      SendMessageW(positions, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(positionText.data()));
      positionText.resize(size_t(length));
    }
  }
  u16string page = WindowText(Item(1046));
  page = page.substr(0, page.find(u' '));
  *pageText = page;
  int number = 0;
  for (char16_t c : page) {
    if (c < u'0' || c > u'9') break;
    number = number * 10 + (c - u'0');
  }
  e->page = number;
  u16string text = WindowText(Item(1048));
  if (text.size() > 63) text.resize(63);
  e->text = text;
  e->automatic = index == 0 ? 1 : 0;
  int position = 0;
  for (char16_t c : positionText.substr(0, positionText.find(u'/'))) {
    if (c < u'0' || c > u'9') {
      position = 0;
      break;
    }
    position = position * 10 + (c - u'0');
  }
  e->position = index == 0 ? 0 : position;
  return !page.empty();
}

INT_PTR CTabSheetsDlg::OnAdd(WPARAM, LPARAM) {
  if (entries_.size() >= kTabSheetsMaxEntries) {
    const u16string text = Text(
        5563, u"The maximum number of entries has been reached. You must delete some before more can be added.");
    ShowMessage(dialog_, text.c_str(), nullptr, MB_ICONERROR);
    return TRUE;
  }
  TabSheetsOption e;
  u16string pageText;
  const bool typed = ReadEditor(&e, &pageText);
  const bool added = typed && e.page != 0 && !IsTabPageUsed(entries_, e.page);
  if (added) {
    if (e.text.size() > size_t(kTabTextStoredChars)) e.text.resize(size_t(kTabTextStoredChars));
    entries_.push_back(e);
  } else {
    const u16string text = Text(
        7756, u"You have entered conflicting 'Insert\u00A0before page'. This entry already exists or\u00A0is empty.");
    const u16string caption = Text(876, u"Warning");
    ShowMessage(dialog_, text.c_str(), caption.c_str(), MB_ICONWARNING);
  }
  const int selected = SelectedRow();
  RenumberAutoPositions(entries_, CurrentTabCount(), false);
  // The new row is selected; a refused entry leaves the selection as it was.
  FillRows(added ? int(entries_.size()) - 1 : selected);
  ClearEditor();
  EnableRowButtons(!entries_.empty());
  modified_ = 1;
  return TRUE;
}

INT_PTR CTabSheetsDlg::OnUpdate(WPARAM, LPARAM) {
  const int row = SelectedRow();
  if (row < 0 || size_t(row) >= entries_.size()) {
    RenumberAutoPositions(entries_, CurrentTabCount(), false);
    FillRows(-1);
    ClearEditor();
    modified_ = 1;
    return TRUE;
  }
  TabSheetsOption e;
  u16string pageText;
  if (!ReadEditor(&e, &pageText)) {
    const u16string text = Text(5566,
                                u"You have not specified any page number before which Tab Media needs to be "
                                u"inserted. This selection cannot be added.");
    const u16string caption = Text(876, u"Warning");
    ShowMessage(dialog_, text.c_str(), caption.c_str(), MB_ICONWARNING);
    return TRUE;
  }
  if (e.page == 0 || IsTabPageUsed(entries_, e.page, row)) {
    const u16string text = Text(
        7756, u"You have entered conflicting 'Insert\u00A0before page'. This entry already exists or\u00A0is empty.");
    const u16string caption = Text(876, u"Warning");
    ShowMessage(dialog_, text.c_str(), caption.c_str(), MB_ICONWARNING);
    ClearEditor();
    return TRUE;
  }
  if (e.text.size() > size_t(kTabTextStoredChars)) e.text.resize(size_t(kTabTextStoredChars));
  entries_[size_t(row)] = e;
  RenumberAutoPositions(entries_, CurrentTabCount(), false);
  FillRows(row);
  ClearEditor();
  modified_ = 1;
  return TRUE;
}

INT_PTR CTabSheetsDlg::OnDelete(WPARAM, LPARAM) {
  const int row = SelectedRow();
  if (row >= 0 && size_t(row) < entries_.size()) {
    entries_.erase(entries_.begin() + row);
    if (entries_.empty()) EnableRowButtons(false);
  }
  RenumberAutoPositions(entries_, CurrentTabCount(), false);
  const int left = int(entries_.size());
  FillRows(row < 0 ? -1 : left ? std::min(row, left - 1) : -1);
  modified_ = 1;
  ClearEditor();
  return TRUE;
}

INT_PTR CTabSheetsDlg::OnDeleteAll(WPARAM, LPARAM) {
  entries_.clear();
  FillRows(-1);
  EnableRowButtons(false);
  modified_ = 1;
  ClearEditor();
  return TRUE;
}

INT_PTR CTabSheetsDlg::OnDividerSetChanged(WPARAM, LPARAM) {
  const int s = SelectedSet();
  const int p = previousSet_;
  const int ts = kDividerSets[s].tabs;
  const int tp = p >= 0 && p < kDividerSetCount ? kDividerSets[p].tabs : 0;
  UINT rtl = rightToLeft_ ? kRightToLeftMessageFlags : 0;
  if (s == 0 && !entries_.empty()) {
    const u16string text = Text(7752,
                                u"You have selected 'None' in 'Divider set', if you click Yes all tab sheets defined "
                                u"for this print job will be deleted. Do you want to continue?");
    const u16string caption = Text(7732, u"Divider set") + u", " + Text(3160, u"None");
    if (MessageBoxW(dialog_, text.c_str(), caption.c_str(), MB_ICONQUESTION | MB_YESNO | rtl) != IDYES) {
      SendMessageW(Item(1051), CB_SETCURSEL, WPARAM(std::max(p, 0)), 0);
      ClearEditor();
      return TRUE;
    }
    OnDeleteAll(0, 0);
  } else if (ts > tp && !entries_.empty()) {
    const u16string caption = Format(Text(7765, u"Divider Set, %ls-Tab selected"), Decimal(ts));
    const u16string text =
        Format(Text(7753,
                    u"You have selected a smaller 'Divider set, %s-Tab', If you continue, all the tab text, defined "
                    u"for this print job will be be truncated according to the 'Divider set, %s Tab' selected. Do "
                    u"you want to continue?"),
               Decimal(ts));
    if (ShowMessage(dialog_, text.c_str(), caption.c_str(), MB_ICONQUESTION | MB_YESNO) != IDYES) {
      SendMessageW(Item(1051), CB_SETCURSEL, WPARAM(std::max(p, 0)), 0);
      SetCurrentTabCount(tp);
      ClearEditor();
      return TRUE;
    }
    for (TabSheetsOption& e : entries_) {
      u16string text = e.text.substr(0, size_t(kTabTextStoredChars));
      e.text = FitTabText(text, ts);
    }
    ClearEditor();
  }
  SetCurrentTabCount(ts);
  FillTabPositions();
  modified_ = 1;
  if (s != 0) RenumberAutoPositions(entries_, ts, true);
  FillRows(SelectedRow());
  previousSet_ = s;
  ClearEditor();
  return TRUE;
}

INT_PTR CTabSheetsDlg::OnTextDirectionChanged(WPARAM, LPARAM) {
  modified_ = 1;
  InvalidateRect(dialog_, nullptr, TRUE);
  return TRUE;
}

INT_PTR CTabSheetsDlg::OnTabTextChanged(WPARAM, LPARAM) {
  InvalidateRect(Item(1062), nullptr, TRUE);
  return TRUE;
}

void CTabSheetsDlg::FillEditorFromRow() {
  const int row = SelectedRow();
  if (row < 0 || size_t(row) >= entries_.size()) {
    ClearEditor();
    return;
  }
  const TabSheetsOption& e = entries_[size_t(row)];
  SetWindowTextW(Item(1046), Decimal(e.page).c_str());
  SetWindowTextW(Item(1048), e.text.c_str());
  SendMessageW(Item(1052), CB_SETCURSEL, e.automatic ? 0 : WPARAM(e.position), 0);
}

INT_PTR CTabSheetsDlg::OnEntrySelectionChanged(WPARAM, LPARAM) {
  const int row = SelectedRow();
  if (row < 0) {
    EnableWindow(Item(1050), FALSE);
    EnableWindow(Item(1055), FALSE);
    ClearEditor();
  } else if (SelectedSet() != 0) {
    EnableWindow(Item(1050), TRUE);
    EnableWindow(Item(1055), TRUE);
    FillEditorFromRow();
  } else {
    EnableWindow(Item(1050), FALSE);
    EnableWindow(Item(1055), TRUE);
  }
  SetWindowLongPtrW(dialog_, DWLP_MSGRESULT, 0);
  return TRUE;
}

INT_PTR CTabSheetsDlg::OnEntryClicked(WPARAM, LPARAM) {
  FillEditorFromRow();
  return TRUE;
}

INT_PTR CTabSheetsDlg::OnEditKillFocus(WPARAM wParam, LPARAM) {
  HWND edit = Item(LOWORD(wParam));
  u16string text = WindowText(edit);
  if (!text.empty() && (text.back() == u',' || text.back() == u'-')) {
    text.pop_back();
    SetWindowTextW(edit, text.c_str());
  }
  return TRUE;
}

void CTabSheetsDlg::SaveEntries() {
  TabSheetsContents contents;
  contents.dividerSet = SelectedSet();
  contents.rotate90 = SendMessageW(Item(1059), CB_GETCURSEL, 0, 0) == 0;
  contents.entries = entries_;
  uint32_t media = kTabMediaTypeDefault;
  OPTITEM* item = nullptr;
  if (core_->HasFeature(u"MediaType", -1, 0) && core_->GetFeatureItem(u"MediaType", &item, -1, 0) == kCoreOk && item &&
      item->pOptType)
    for (int i = 0; i < int(item->pOptType->Count); ++i) {
      const char16_t* name = item->pOptType->pOptParam[i].pData;
      if (reinterpret_cast<uintptr_t>(name) < 0x10000 || u16string(name) != u"Tab") continue;
      if (size_t(i) < mediaIds_.size()) media = mediaIds_[size_t(i)];
      break;
    }
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  const bool haveFace = SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0) != 0;
  bytesChanged_ = SaveTabSheetsSection(contents, media, haveFace ? metrics.lfMenuFont.lfFaceName : nullptr, section_);
}

INT_PTR CTabSheetsDlg::OnOk(WPARAM, LPARAM) {
  SaveEntries();
  EndDialog(dialog_, IDOK);
  return TRUE;
}

INT_PTR CTabSheetsDlg::OnCancel(WPARAM, LPARAM) {
  EndDialog(dialog_, IDCANCEL);
  return TRUE;
}

INT_PTR CTabSheetsDlg::OnDestroy(WPARAM, LPARAM) {
  rows_.Detach();
  return FALSE;
}

void CTabSheetsDlg::ShowHelpFor(HWND control) {
  if (!control || !IsWindowVisible(control)) return;
  char16_t topic[64] = {};
  if (!GetControlHelpTopic(control, kHelpRows, kHelpLast, topic, 64)) return;
  char16_t file[128] = {};
  CopyHelpFilePath(file, request_->helpFile.c_str());
  ShowHtmlHelpTopic(file, dialog_, topic);
}

INT_PTR CTabSheetsDlg::OnHelp(WPARAM, LPARAM lParam) {
  const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
  if (info) ShowHelpFor(reinterpret_cast<HWND>(info->hItemHandle));
  return TRUE;
}

INT_PTR CTabSheetsDlg::OnContextMenu(WPARAM wParam, LPARAM lParam) {
  HWND control = reinterpret_cast<HWND>(wParam);
  if (control == dialog_) {
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    POINT client = at;
    ScreenToClient(dialog_, &client);
    control = ChildWindowFromPoint(dialog_, client);
    if (control && control == Item(1043)) {
      DisabledChildSearch search{nullptr, control, at};
      EnumChildWindows(dialog_, &FindDisabledChildProc, reinterpret_cast<LPARAM>(&search));
      if (search.found) control = search.found;
    }
  }
  ShowHelpFor(control);
  return TRUE;
}
