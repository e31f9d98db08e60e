// The group watermark dialog: the editor's selected entry gets a name, a
// format of plain text and bracketed macros, date and time formats and one
// of nine places; a fresh or re-placed entry takes the place's font size,
// angle and style.
#include <iterator>
#include <string>
#include <vector>

#include "foundation/watermark_tokens.h"
#include "platform/text.h"
#include "ui/preview/watermark_dlg.h"
#include "win32/user.h"

using std::u16string;
using namespace wm_ids;

namespace {

struct Macro {
  int id;
  const char16_t* name;
};
constexpr Macro kMacros[] = {{7060, u" [Username]"},
                             {7528, u"Date and Time"},
                             {5475, u"Document Name"},
                             {7545, u"Page Number"},
                             {7871, u"Computer Name"}};

struct Place {
  int id;
  const char16_t* name;
};
constexpr Place kPlaces[] = {{7780, u"Top Left"},    {7781, u"Top Middle"},   {7121, u"Top Right"},
                             {7783, u"Center Left"}, {7645, u"Center"},       {7785, u"Center Right"},
                             {7786, u"Bottom Left"}, {7787, u"Bottom Middle"}, {7788, u"Bottom Right"}};

// The help topics of the dialog's controls.
constexpr HelpTopicRow kGroupHelpMap[] = {
    {kGroupNameFrame, 15832}, {kGroupMacros, 15836}, {kGroupAdd, 15836}, {kGroupFormatFrame, 15835},
    {kGroupPosition, 15834},  {kGroupDf1, 15825},    {kGroupDf2, 15826}, {kGroupDf3, 15827},
    {kGroup12h, 15828},       {kGroup24h, 15829},    {0, 0}};

u16string TrimLeft(const u16string& text) {
  size_t at = 0;
  while (at < text.size() && text[at] == u' ') ++at;
  return text.substr(at);
}

}  // namespace

u16string CDynamicWMDlg::Read(int id) const {
  char16_t text[256] = {};
  GetWindowTextW(GetDlgItem(dialog_, id), text, 256);
  return text;
}

u16string CDynamicWMDlg::Selected() const {
  HWND list = GetDlgItem(dialog_, kGroupMacros);
  const LRESULT at = SendMessageW(list, LB_GETCURSEL, 0, 0);
  if (at == LB_ERR) return {};
  char16_t text[256] = {};
  SendMessageW(list, LB_GETTEXT, WPARAM(at), reinterpret_cast<LPARAM>(text));
  return text;
}

void CDynamicWMDlg::Init(HWND dialog, CWaterMarkDlg* editor) {
  dialog_ = dialog;
  editor_ = editor;
  SetResourceText(7651, dialog, u"Group Dynamic Watermarks");
  struct Row {
    int control, string;
    const char16_t* text;
  };
  static const Row kTexts[] = {{kGroupNameFrame, 7646, u"Watermark Name"},  {kGroupMacrosFrame, 852, u"Current Watermarks"},
                               {kGroupFormatFrame, 7647, u"Watermark Format"}, {kGroupDateFrame, 7521, u"Date Format"},
                               {kGroupDf1, 7522, u"MM/DD/YYYY"},           {kGroupDf2, 7523, u"DD/MM/YYYY"},
                               {kGroupDf3, 7524, u"YYYY/MM/DD"},           {kGroupTimeFrame, 7525, u"Time Format"},
                               {kGroup12h, 7526, u"12 hours (AM/PM)"},     {kGroup24h, 7527, u"24 hours"},
                               {kGroupPositionFrame, 7648, u"Position"},   {IDCANCEL, 850, u"Cancel"},
                               {IDOK, 849, u"OK"}};
  for (const Row& row : kTexts)
    if (HWND window = GetDlgItem(dialog, row.control)) {
      EnableWindow(window, TRUE);
      SetResourceText(row.string, window, row.text);
    }
  HWND list = GetDlgItem(dialog, kGroupMacros);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (const Macro& m : kMacros) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Text(m.id, m.name).c_str()));
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  HWND places = GetDlgItem(dialog, kGroupPosition);
  SendMessageW(places, CB_RESETCONTENT, 0, 0);
  for (const Place& p : kPlaces) SendMessageW(places, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Text(p.id, p.name).c_str()));
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(editor));
  SendMessageW(GetDlgItem(dialog, kGroupFormat), EM_LIMITTEXT, 255, 0);
  SendMessageW(GetDlgItem(dialog, kGroupName), EM_LIMITTEXT, 255, 0);
  // The entry's values.
  const WatermarkListEntry* e = editor->selectedEntry();
  if (!e) return;
  SetWindowTextW(GetDlgItem(dialog, kGroupName), e->name.c_str());
  SetWindowTextW(GetDlgItem(dialog, kGroupFormat), e->formatText.c_str());
  if (e->dateFormat >= 0 && e->dateFormat <= 2) CheckRadioButton(dialog, kGroupDf1, kGroupDf3, kGroupDf1 + e->dateFormat);
  if (e->timeFormat >= 0 && e->timeFormat <= 1) CheckRadioButton(dialog, kGroup12h, kGroup24h, kGroup12h + e->timeFormat);
  SendMessageW(places, CB_SETCURSEL, WPARAM(e->position >= 1 && e->position <= 9 ? e->position - 1 : -1), 0);
  UpdateAddButton();
  // On opening the radios follow the entry's name, not the first macro.
  ShowDateTimeControls(Tokens().IsDateTimeToken(e->name.c_str()));
}

void CDynamicWMDlg::ShowDateTimeControls(bool show) {
  for (int id : {kGroupDateFrame, kGroupDf1, kGroupDf2, kGroupDf3, kGroupTimeFrame, kGroup12h, kGroup24h})
    ShowWindow(GetDlgItem(dialog_, id), show ? SW_SHOW : SW_HIDE);
  const uint8_t locks = editor_ ? editor_->groupLocks : 0;
  for (int id : {kGroupDf1, kGroupDf2, kGroupDf3}) EnableWindow(GetDlgItem(dialog_, id), !(locks & 0x01));
  for (int id : {kGroup12h, kGroup24h}) EnableWindow(GetDlgItem(dialog_, id), !(locks & 0x10));
}

void CDynamicWMDlg::ShowHelp(HWND control) {
  ShowWatermarkHelp(control, kGroupHelpMap, int(std::size(kGroupHelpMap)) - 1, editor_ ? editor_->context : nullptr);
}

void CDynamicWMDlg::UpdateAddButton() {
  const u16string macro = Selected();
  ShowDateTimeControls(Tokens().IsDateTimeToken(macro.c_str()));
  const u16string format = Read(kGroupFormat);
  bool add = true;
  if (!format.empty()) {
    std::vector<u16string> tokens;
    SplitTextTokens(tokens, format);
    const u16string wanted =
        IsUserNameWatermark(macro.c_str()) ? u" " + TrimLeft(macro) : u16string(macro);
    for (const u16string& token : tokens) {
      if (token.empty() || token[0] != u'[' || (token.size() > 1 && token[1] == u'[')) continue;
      u16string inner = token;
      if (!IsUserNameWatermark(macro.c_str())) {
        inner = token.substr(1);
        if (!inner.empty() && inner.back() == u']') inner.pop_back();
      } else {
        inner = u" " + token;
      }
      if (inner == wanted) add = false;
    }
    if (format.size() > 254) add = false;
  }
  EnableWindow(GetDlgItem(dialog_, kGroupAdd), add);
  UpdateOkButton();
}

void CDynamicWMDlg::AddSelectedToken() {
  const u16string macro = Selected();
  if (macro.empty()) return;
  HWND edit = GetDlgItem(dialog_, kGroupFormat);
  u16string format = Read(kGroupFormat);
  format += IsUserNameWatermark(macro.c_str()) ? macro : u" [" + macro + u"]";
  if (format.size() > 255) format.resize(255);
  SetWindowTextW(edit, format.c_str());
  SendMessageW(edit, EM_SETSEL, WPARAM(format.size()), LPARAM(format.size()));
  UpdateAddButton();
}

void CDynamicWMDlg::OnNameChanged() {
  const u16string name = Read(kGroupName);
  if (Tokens().IsUserNameToken(TrimLeft(name).c_str()) && !name.empty() && name[0] != u' ') {
    // The user-name macro as a name keeps its leading blank; the new text
    // comes back as a change of its own.
    SetWindowTextW(GetDlgItem(dialog_, kGroupName), (u" " + name).c_str());
    return;
  }
  if (!name.empty() && editor_) {
    const WatermarkListEntry* e = editor_->selectedEntry();
    HWND list = editor_->item(kNames);
    const int n = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
    const int sel = int(SendMessageW(list, LB_GETCURSEL, 0, 0));
    for (int i = 0; i < n; ++i) {
      if (i == sel) continue;
      if (editor_->ListText(i) != name) continue;
      u16string unique = name;
      for (int k = 2; k <= 30; ++k) {
        const u16string candidate = name + u" #" + platform::FromUtf8(std::to_string(k));
        if (editor_->IndexOf(candidate) < 0) {
          unique = candidate;
          break;
        }
      }
      (void)e;
      if (unique != name) SetWindowTextW(GetDlgItem(dialog_, kGroupName), unique.c_str());
      break;
    }
  }
  UpdateOkButton();
}

void CDynamicWMDlg::UpdateOkButton() {
  EnableWindow(GetDlgItem(dialog_, IDOK), !Read(kGroupFormat).empty() && !Read(kGroupName).empty());
}

void CDynamicWMDlg::StoreToWatermark() {
  const u16string format = Read(kGroupFormat), name = Read(kGroupName);
  WatermarkListEntry* e = editor_ ? editor_->selectedEntry() : nullptr;
  if (!e) return;
  const bool fresh = e->added && !e->backedUp;
  editor_->BackupCurrentWatermark();
  e->timeFormat = IsDlgButtonChecked(dialog_, kGroup12h) == BST_CHECKED ? 0 : 1;
  e->dateFormat = IsDlgButtonChecked(dialog_, kGroupDf1) == BST_CHECKED   ? 0
                  : IsDlgButtonChecked(dialog_, kGroupDf2) == BST_CHECKED ? 1
                                                                          : 2;
  char16_t expanded[256] = {};
  editor_->ExpandWatermarkText(expanded, format.c_str(), nullptr, e->dateFormat, e->timeFormat);
  e->formatText = format;
  e->text = expanded;
  e->name = name;
  const LRESULT at = SendMessageW(GetDlgItem(dialog_, kGroupPosition), CB_GETCURSEL, 0, 0);
  if (at >= 0 && at <= 8 && at != 4) {
    if (fresh || e->position == 5) {
      e->shadeLevel = 1;
      e->fontStyle = 0;
      e->fontSize = 12;
      e->angleMode = 1;
      e->angle = 0;
    }
    e->position = int32_t(at) + 1;
  } else if (at == 4) {
    // The centre's defaults, except for an entry that stood at the top left.
    if (fresh || e->position != 1) {
      e->shadeLevel = 1;
      e->fontStyle = 1;
      e->fontSize = 30;
      e->angleMode = 0;
      e->angle = 45;
    }
    e->position = 5;
  }
  editor_->groupLocks = 0;
}

INT_PTR CALLBACK CDynamicWMDlg::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    if (message == WM_INITDIALOG) {
      auto* editor = reinterpret_cast<CWaterMarkDlg*>(lParam);
      if (!editor) return FALSE;
      if (!editor->groupDialog_) editor->groupDialog_ = std::make_unique<CDynamicWMDlg>();
      editor->groupDialog_->Init(dialog, editor);
      return TRUE;
    }
    auto* editor = reinterpret_cast<CWaterMarkDlg*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (!editor || !editor->groupDialog_) return FALSE;
    CDynamicWMDlg& self = *editor->groupDialog_;
    switch (message) {
      case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (id == kGroupMacros && code == LBN_SELCHANGE) self.UpdateAddButton();
        else if (id == kGroupFormat && code == EN_CHANGE) self.UpdateAddButton();
        else if (id == kGroupName && code == EN_CHANGE) self.OnNameChanged();
        else if (id == kGroupAdd && code == BN_CLICKED) self.AddSelectedToken();
        else if (id >= kGroupDf1 && id <= kGroupDf3 && code == BN_CLICKED) CheckRadioButton(dialog, kGroupDf1, kGroupDf3, id);
        else if ((id == kGroup12h || id == kGroup24h) && code == BN_CLICKED) CheckRadioButton(dialog, kGroup12h, kGroup24h, id);
        else if (id == IDOK) {
          self.StoreToWatermark();
          EndDialog(dialog, 1);
        } else if (id == IDCANCEL) {
          EndDialog(dialog, 2);
        }
        return TRUE;
      }
      case WM_CLOSE:
        EndDialog(dialog, 2);
        return TRUE;
      case WM_CONTEXTMENU:
        self.ShowHelp(WatermarkHelpControl(dialog, reinterpret_cast<HWND>(wParam), lParam));
        return TRUE;
      default:
        return FALSE;
    }
  } catch (...) {
  }
  return FALSE;
}
