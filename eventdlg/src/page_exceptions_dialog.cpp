/*
 * Runs the modal dialog in which page exceptions are added, changed and deleted. The entry
 * function decodes a packed request, opens the dialog on a core helper of its own and passes on
 * the dialog's result when it ends with OK. Opening reads the queue's paper names and the option
 * names before the editors and rows that look them up, and saves the inserter features before an
 * edit can change them. Edits go to the in-memory list and the rows are rebuilt from it; the
 * caller's table is written on OK, while another ending puts the inserter features back.
 */
#include "eventdlg/page_exceptions_dialog.h"

#include <algorithm>
#include <cstring>
#include <cwctype>

#include "eventdlg/page_numbers.h"
#include "foundation/byte_codec.h"
#include "foundation/core_ui_helper.h"
#include "foundation/html_help.h"
#include "platform/handles.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "win32/commctrl.h"
#include "win32/compstui.h"
#include "win32/modules.h"
#include "win32/spooler.h"
#include "win32/system.h"
#include "win32/unidrv_ui.h"
#include "dialog_bytes.h"

using std::u16string;

namespace {

// Dialog templates and bitmaps are loaded from this module, so it has to be set before a dialog is
// opened.
HMODULE g_module = nullptr;

using eventdlg::detail::TextAt;
using eventdlg::detail::U32;
using eventdlg::detail::WindowText;

bool EqualNoCase(const u16string& a, const u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (towupper(wint_t(a[i])) != towupper(wint_t(b[i]))) return false;
  return true;
}

// The buffer has one character more than the length because CB_GETLBTEXT also writes the NUL; the
// resize then cuts it off, so that comparisons with other strings work. A bad index gives an empty
// text.
u16string ComboText(HWND combo, int index) {
  const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(index), 0);
  if (length == CB_ERR || length < 0) return {};
  u16string text(size_t(length) + 1, u'\0');
  SendMessageW(combo, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(size_t(length));
  return text;
}

u16string ComboSelection(HWND combo) {
  const LRESULT index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  return index == CB_ERR ? u16string() : ComboText(combo, int(index));
}

// Compares the whole text with case, unlike CB_FINDSTRINGEXACT, which ignores case. Returns -1
// when the text is not listed, and the callers then choose the first item.
int ComboFind(HWND combo, const u16string& text) {
  const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (int i = 0; i < int(count); ++i)
    if (ComboText(combo, i) == text) return i;
  return -1;
}

bool Checked(HWND button) { return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }
void Check(HWND button, bool on) { SendMessageW(button, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }

// Hiding alone is not enough: the mnemonic of a hidden but enabled control can still be reached
// from the keyboard, so both states change together.
void ShowEnable(HWND control, bool on) {
  ShowWindow(control, on ? SW_SHOW : SW_HIDE);
  EnableWindow(control, on ? TRUE : FALSE);
}

// The copied lists of the core helper, freed in one place.
std::vector<u16string> TakeList(char16_t** list, int32_t count) {
  // Takes over the list: it must not be used after the call. A null entry becomes an empty text
  // instead of being left out, so that index i still belongs to option i, which
  // ShowInserterSources and FillTypeList count on.
  std::vector<u16string> out;
  for (int32_t i = 0; list && i < count; ++i) out.emplace_back(list[i] ? list[i] : u"");
  if (list) FreePointerArray(reinterpret_cast<void**>(list), count);
  return out;
}

// An option text that is a resource id rather than a text.
bool IsResourceId(const char16_t* text) { return reinterpret_cast<uintptr_t>(text) < 0x10000; }

// The help ids of the controls, in the order of the help table; the paper
// type's row is filled from the driver's media-type item.
constexpr int kPaperTypeHelpRow = 15;
const HelpTopicRow kHelpRows[] = {
    {-1, -1},     {1004, -1},   {1005, 15666}, {1007, -1},   {1008, -1},   {1009, -1},   {1010, -1},
    {1011, -1},   {1012, -1},   {1013, -1},    {1014, -1},   {1015, 15668}, {1016, 15669}, {1017, 15670},
    {432, -1},    {433, 14025}, {434, -1},     {435, -1},    {491, 15677}, {492, 15678}, {493, 15679},
    {494, 15680}, {1018, -1},   {1019, 15671}, {1020, 15672}, {1021, 15681}, {1022, -1},  {1023, -1},
    {1024, 15673}, {1025, -1},  {1026, 15674}, {1027, -1},   {1028, -1},   {1029, 15675}, {1030, 15676},
    {1006, 15666}, {475, -1},   {0, 0}};
// ShowHelpFor copies the rows into a local array of 38, so a row added here needs that array to
// grow too.
static_assert(sizeof kHelpRows / sizeof kHelpRows[0] == 38);

// The controls of each editor.
const int kAllEditorControls[] = {1014, 1015, 1016, 1017, 1018, 1019, 1020, 1021, 1022, 1023, 1024, 1025,
                                  1026, 1027, 1028, 1029, 1030, 432,  433,  434,  435,  1040};

// The option with this display name is left out of the type list in FillTypeList.
constexpr int kTabPrintingString = 7731;

}  // namespace

// ---- the record ----

PageExceptionsRequest DecodePageExceptionsRequest(const BYTE* b) {
  // The record has fixed offsets. Each text field holds 260 characters of two bytes, thus 520
  // bytes: 40 + 520 = 560, 560 + 520 = 1080 and 1080 + 520 = 1600, where the table id follows. A
  // null record gives the request's defaults.
  PageExceptionsRequest r;
  if (!b) return r;
  r.caller = U32(b, 0);
  r.coreHelper = U32(b, 4);
  r.preselectedType = U32(b, 8);
  r.parentWindow = U32(b, 12);
  r.jobPaperType = U32(b, 16);
  r.jobPaperSource = U32(b, 20);
  r.twoSided = U32(b, 24);
  r.restriction1 = U32(b, 28);
  r.severalPagesPerSheet = U32(b, 32);
  r.restriction2 = U32(b, 36);
  r.helpFile = TextAt(b, 40, 260);
  r.stringModule = TextAt(b, 560, 260);
  r.port = TextAt(b, 1080, 260);
  r.table = U32(b, 1600);
  r.tableCapacity = U32(b, 1604);
  r.hidePageList = U32(b, 1608);
  r.inserterKind = U32(b, 1612);
  r.productClass = U32(b, 1616);
  return r;
}

void SetPageDialogsModule(HMODULE module) { g_module = module; }
HMODULE PageDialogsModule() { return g_module; }

// Returns 0 for a request it cannot use and for a dialog not ended with OK, so the caller cannot
// tell these apart from an OK without a result. The request, the helper copy and the dialog object
// live on this stack frame; the pointers between them hold because DialogBoxParamW does not return
// before the dialog has ended.
int ShowPageExceptionsDialog(const BYTE* record) {
  if (!record) return 0;
  const PageExceptionsRequest request = DecodePageExceptionsRequest(record);
  auto* given = static_cast<IJXCoreUIHelper*>(platform::PointerFromId(request.coreHelper));
  // A null helper gives a null cast result, so one test covers a missing helper and one of another
  // class.
  auto* sheetHelper = dynamic_cast<JXOemCUICoreHelper*>(given);
  if (!sheetHelper || !sheetHelper->GetPropertySheetParam()) return 0;
  // The table is read and written as 30 records; a smaller one would be
  // read past its end.
  auto* table = static_cast<BYTE*>(platform::PointerFromId(request.table));
  if (!table || request.tableCapacity < kPageExceptionSlots) return 0;

  JXOemCUICoreHelper copy(sheetHelper->GetPropertySheetParam(), nullptr);
  const bool rtl = IsRightToLeftLanguage(GetUserDefaultUILanguage());
  CPageExceptionsDlg dialog(rtl, &request, &copy, table);
  // The copy learns no language of its own: the sheet's helper knows it.
  dialog.SetPdlType(sheetHelper->GetPDLType());
  const INT_PTR ended = DialogBoxParamW(PageDialogsModule(), MAKEINTRESOURCEW(rtl ? 119 : 118),
                                        reinterpret_cast<HWND>(uintptr_t(request.parentWindow)),
                                        &CPageExceptionsDlg::DialogProc, reinterpret_cast<LPARAM>(&dialog));
  // Also reached when the dialog could not be created, which returns -1; the restore then finds
  // nothing saved and does nothing.
  if (ended != IDOK) dialog.RestoreInserterFeatures();
  return ended == IDOK ? dialog.result() : 0;
}

// ---- the dialog object ----

CPageExceptionsDlg::CPageExceptionsDlg(bool rightToLeft, const PageExceptionsRequest* request,
                                       JXOemCUICoreHelper* core, BYTE* table)
    : rightToLeft_(rightToLeft), request_(request), core_(core), table_(table) {}

// The module is taken out of use before it is freed, so no text can be looked up in an unloaded
// library.
CPageExceptionsDlg::~CPageExceptionsDlg() {
  SetResourceModule(nullptr);
  if (strings_) FreeLibrary(strings_);
}

// DialogProc takes the first row that fits. A -1 for code or control fits anything, and the row
// with message 0 ends the walk, so it must stay last. A new WM_COMMAND code also needs a place in
// the filter of DialogProc, or its row is never reached.
const CPageExceptionsDlg::DispatchRow* CPageExceptionsDlg::GetMessageMap() const {
  static const DispatchRow rows[] = {
      {WM_DRAWITEM, -1, 1003, &CPageExceptionsDlg::OnDrawItem},
      {WM_DRAWITEM, -1, 1006, &CPageExceptionsDlg::OnDrawItem},
      {WM_DRAWITEM, -1, 1029, &CPageExceptionsDlg::OnDrawItem},
      {WM_DRAWITEM, -1, 1030, &CPageExceptionsDlg::OnDrawItem},
      {WM_COMMAND, LBN_SELCHANGE, 1006, &CPageExceptionsDlg::OnTypeChanged},
      {WM_COMMAND, BN_CLICKED, 491, &CPageExceptionsDlg::OnAdd},
      {WM_COMMAND, BN_CLICKED, 492, &CPageExceptionsDlg::OnUpdate},
      {WM_COMMAND, BN_CLICKED, 493, &CPageExceptionsDlg::OnDelete},
      {WM_COMMAND, BN_CLICKED, 494, &CPageExceptionsDlg::OnDeleteAll},
      {WM_COMMAND, BN_CLICKED, 1003, &CPageExceptionsDlg::OnConstraint},
      {WM_COMMAND, BN_CLICKED, 1019, &CPageExceptionsDlg::OnFirstOrLast},
      {WM_COMMAND, BN_CLICKED, 1020, &CPageExceptionsDlg::OnFirstOrLast},
      {WM_COMMAND, BN_CLICKED, 1021, &CPageExceptionsDlg::OnPageList},
      {WM_CONTEXTMENU, -1, -1, &CPageExceptionsDlg::OnContextMenu},
      {WM_HELP, -1, -1, &CPageExceptionsDlg::OnHelp},
      {WM_CLOSE, -1, -1, &CPageExceptionsDlg::OnClose},
      {WM_DESTROY, -1, -1, &CPageExceptionsDlg::OnDestroy},
      {WM_COMMAND, BN_CLICKED, IDOK, &CPageExceptionsDlg::OnOk},
      {WM_COMMAND, BN_CLICKED, IDCANCEL, &CPageExceptionsDlg::OnClose},
      {WM_COMMAND, EN_KILLFOCUS, 1022, &CPageExceptionsDlg::OnKillFocus},
      {WM_COMMAND, EN_KILLFOCUS, 1025, &CPageExceptionsDlg::OnKillFocus},
      {WM_COMMAND, EN_KILLFOCUS, 1027, &CPageExceptionsDlg::OnKillFocus},
      {WM_COMMAND, EN_KILLFOCUS, 1040, &CPageExceptionsDlg::OnKillFocus},
      {WM_NOTIFY, int(LVN_ITEMCHANGED), 1005, &CPageExceptionsDlg::OnRowChanged},
      {WM_COMMAND, CBN_SELENDOK, 433, &CPageExceptionsDlg::OnSourceChosen},
      {WM_COMMAND, CBN_SELENDOK, 435, &CPageExceptionsDlg::OnPaperTypeChosen},
      {0, 0, 0, nullptr},
  };
  return rows;
}

// Static entry point that finds its object through GWLP_USERDATA. Windows sends some messages,
// such as WM_SETFONT, before WM_INITDIALOG; no object is stored then, and they get FALSE.
INT_PTR CALLBACK CPageExceptionsDlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<CPageExceptionsDlg*>(lParam);
    if (!self) {
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    // Stored before the controls are attached and filled, because that work sends messages back to
    // this procedure, which needs the object to draw items and to answer notifications.
    SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
    self->dialog_ = window;
    self->AttachControls(window);
    if (!self->strings_ && !self->request_->stringModule.empty()) {
      // The library is wanted for its strings alone; with this flag it is mapped without its
      // DllMain being run or its imports being loaded.
      self->strings_ = LoadLibraryExW(self->request_->stringModule.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
      self->SetResourceModule(self->strings_);
    }
    const BOOL focus = self->OnInitDialog();
    // The low byte of GetVersion is the major version, so the question mark button in the caption
    // is added on Windows versions before 6, such as 5.1.
    if (LOBYTE(LOWORD(GetVersion())) < 6)
      SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
    return focus;
  }
  auto* self = reinterpret_cast<CPageExceptionsDlg*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return FALSE;
  // Messages that carry neither code nor control keep -1 here; their rows hold -1 in both columns
  // and so still fit.
  int code = -1, control = -1;
  if (message == WM_COMMAND) {
    code = HIWORD(wParam);
    control = LOWORD(wParam);
    // Lets through clicks (0), list selections (1), final combo choices, lost focus and edit
    // changes. A code that passes but has no row still ends in FALSE below.
    if (code != 0 && code != 1 && code != CBN_SELENDOK && code != EN_KILLFOCUS && code != EN_CHANGE) return FALSE;
  } else if (message == WM_NOTIFY && lParam) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    code = int(header->code);
    control = int(header->idFrom);
  } else if (message == WM_DRAWITEM) {
    // For WM_DRAWITEM the control id is the whole wParam; there is no notification code in it.
    control = int(wParam);
  }
  for (const DispatchRow* row = self->GetMessageMap(); row->message; ++row) {
    if (row->message != message) continue;
    if (row->code != -1 && row->code != code) continue;
    if (row->control != -1 && row->control != control) continue;
    return (self->*row->handler)(wParam, lParam);
  }
  return FALSE;
}

// Gives the controls their own window procedures and pictures. It must run before SetTexts, which
// uses the list and the bitmap buttons, and is undone by DetachControls when the window is
// destroyed.
void CPageExceptionsDlg::AttachControls(HWND dialog) {
  dialog_ = dialog;
  HMODULE module = PageDialogsModule();
  types_.Attach(Item(1006), &CPageExceptionsListBox::WindowProc);
  types_.SetConstraintIcon(LoadIconW(nullptr, IDI_WARNING));
  constraint_.Attach(Item(1003), &CVorlaConstraintButton::WindowProc);
  constraint_.LoadBitmaps(module, rightToLeft_ ? 173 : 171, rightToLeft_ ? 170 : 172);
  rows_.Attach(Item(1005), nullptr);
  facingPrevious_.Attach(Item(1029), &BitmapRadioButtonProc);
  facingPrevious_.TakeBitmap(LoadBitmapW(module, MAKEINTRESOURCEW(165)));
  facingNext_.Attach(Item(1030), &BitmapRadioButtonProc);
  facingNext_.TakeBitmap(LoadBitmapW(module, MAKEINTRESOURCEW(166)));
  // The same four edits have EN_KILLFOCUS rows in the message map; a further page-number edit
  // needs both.
  for (int id : {1022, 1025, 1027, 1040}) SubclassPageNumberEdit(Item(id));
}

void CPageExceptionsDlg::DetachControls() {
  types_.Detach();
  constraint_.Detach();
  rows_.Detach();
  facingPrevious_.Detach();
  facingNext_.Detach();
}

// Reads from the string module and falls back to the English text given by the caller, so the
// dialog stays readable without a string library or with a string missing from it.
std::u16string CPageExceptionsDlg::Text(int id, const char16_t* fallback) {
  char16_t text[kResourceStringChars] = {};
  if (LoadResourceString(uint32_t(id), text)) return text;
  return fallback;
}

// A negative captionId means no caption of its own: ShowMessage then gets a null title and the
// caption argument is not looked at.
int CPageExceptionsDlg::Message(int textId, const char16_t* text, int captionId, const char16_t* caption, UINT type) {
  const u16string body = Text(textId, text);
  const u16string title = captionId >= 0 ? Text(captionId, caption) : u16string();
  return ShowMessage(dialog_, body.c_str(), captionId >= 0 ? title.c_str() : nullptr, type);
}

// Puts the translated texts on the controls and then builds the columns of the entry list. It runs
// once, at the start of OnInitDialog, since a second run would insert the five columns again.
void CPageExceptionsDlg::SetTexts() {
  struct Row {
    int control, id;
    const char16_t* fallback;
  };
  static const Row rows[] = {
      {1004, 6405, u"Special Pages"},
      {1038, 6406, u"NOTE:"},
      {1007, 5553, u"All pages not listed in this table are set to:"},
      {1008, 5554, u"Paper source:"},
      {1010, 5555, u"Paper type:"},
      {1012, 5987, u"Print on both sides:"},
      {1037, 6407, u"Special pages defined for this print job:"},
      {1014, 5537, u"Add a blank or preprinted cover:"},
      {1015, 5538, u"&Front"},
      {1016, 5539, u"&Back"},
      {1017, 5540, u"B&oth"},
      {1018, 5542, u"Pages in document:"},
      {1019, 5543, u"F&irst"},
      {1020, 5544, u"&Last"},
      {1021, 5545, u"&Pages:"},
      {1023, 5558, u"(Eg. 1, 3, 5-12)"},
      {1024, 6181, u"Blan&k or preprinted sheet after page(s):"},
      {1026, 5549, u"C&hapters begin on pages:"},
      {1028, 5550, u"Start each chapter:"},
      {1029, 5551, u"Facing previous page"},
      {1030, 5552, u"Facing next page"},
      {432, 6192, u"Paper so&urce:"},
      {434, 6191, u"Paper &type:"},
      {491, 5559, u"&Add"},
      {492, 5560, u"Up&date"},
      {493, 854, u"De&lete"},
      {494, 5562, u"D&elete all"},
      {IDOK, 849, u"&OK"},
      {IDCANCEL, 850, u"&Cancel"},
  };
  SetResourceText(6405, dialog_, u"Special Pages");
  // This has to come before the captions of 1029 and 1030 are read back below, or the bitmap
  // buttons would go on drawing the text of the template.
  for (const Row& row : rows) SetResourceText(row.id, Item(row.control), row.fallback);
  if (request_->twoSided)
    SetResourceText(5557, Item(1013), u"On");
  else
    SetResourceText(5556, Item(1013), u"Off");
  // The bitmap buttons draw their caption themselves: the whole text.
  const u16string previous = WindowText(Item(1029)), next = WindowText(Item(1030));
  facingPrevious_.SetCaption(previous.c_str(), int(previous.size()));
  facingNext_.SetCaption(next.c_str(), int(next.size()));

  rows_.SetExtendedStyle(rows_.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  // Update and Delete act on the selected row while the focus is in the editor, so the selection
  // has to stay visible without the focus.
  SetWindowLongPtrW(Item(1005), GWL_STYLE, GetWindowLongPtrW(Item(1005), GWL_STYLE) | LVS_SHOWSELALWAYS);
  RECT client{};
  rows_.GetClientRect(&client);
  const int w = int(client.right - client.left);
  struct Column {
    int id;
    const char16_t* fallback;
    int divisor;
  };
  static const Column columns[] = {{6408, u"Page Type", 4},
                                   {5989, u"Pages", 7},
                                   {3023, u"Paper Source", 6},
                                   {3154, u"Paper Type", 7},
                                   {5991, u"Additional attributes", 4}};
  // The widths are fractions of the client width with the remainder cut off: at 480 pixels they
  // are 120, 68, 80, 68 and 120, together 456, which leaves 24 pixels free. The column order is
  // the one SetRow writes in.
  for (int i = 0; i < 5; ++i) {
    const u16string title = Text(columns[i].id, columns[i].fallback);
    rows_.InsertColumn(i, title.c_str(), LVCFMT_LEFT, w / columns[i].divisor, i);
  }
}

// The order matters. SetTexts creates the columns that LoadEntries fills, ReadQueueLists supplies
// the names used here and in the rows, SaveInserterFeatures comes before an edit can alter the
// features, and FillTypeList sets the type whose editor is then shown.
BOOL CPageExceptionsDlg::OnInitDialog() {
  SetTexts();
  ReadQueueLists();

  // The job's paper type: the driver's selected media type when it has one
  // beyond the first, else the queue's name of the record's id.
  u16string jobType;
  OPTITEM* media = nullptr;
  int32_t selected = -1, count = 0;
  // The selection is checked against both the helper's count and the item's own count before it is
  // used as an index, and an option text that is a resource id is refused because it cannot be
  // read as a string.
  if (core_->GetOptionIndex(u"MediaType", &selected, -1, 0) == kCoreOk &&
      core_->GetOptionCount(u"MediaType", &count, -1, 0) == kCoreOk && selected > 0 && selected < count &&
      core_->GetFeatureItem(u"MediaType", &media, -1, 0) == kCoreOk && media && media->pOptType &&
      selected < int32_t(media->pOptType->Count) &&
      !IsResourceId(media->pOptType->pOptParam[selected].pData)) {
    jobType = media->pOptType->pOptParam[selected].pData;
  } else if (request_->jobPaperType == 0) {
    // An id of 0 in the record stands for the first name of the queue, here and for the paper
    // source below.
    if (!mediaNames_.empty()) jobType = mediaNames_[0];
  } else {
    for (size_t i = 0; i < mediaIds_.size() && i < mediaNames_.size(); ++i)
      if (mediaIds_[i] == request_->jobPaperType) jobType = mediaNames_[i];
  }
  SetWindowTextW(Item(1011), jobType.c_str());
  u16string jobSource;
  if (request_->jobPaperSource == 0) {
    if (!binNames_.empty()) jobSource = binNames_[0];
  } else {
    for (size_t i = 0; i < binIds_.size() && i < binNames_.size(); ++i)
      if (binIds_[i] == request_->jobPaperSource) jobSource = binNames_[i];
  }
  SetWindowTextW(Item(1009), jobSource.c_str());

  SaveInserterFeatures();
  FillTypeList();
  ShowEditor(currentType_);
  LoadEntries();
  return TRUE;
}

// Fills two pairs of lists, ids and names, which belong together by index. Either list of a pair
// can stay empty when its call fails, which is why the lookups test the length of both. The arrays
// handed out by the calls are owned here and freed after copying.
void CPageExceptionsDlg::ReadQueueLists() {
  const char16_t* printer = core_->GetPrinterName();
  const DEVMODEW* devmode = core_->GetDevMode();
  const char16_t* port = request_->port.c_str();
  DWORD count = 0;
  WORD* bins = nullptr;
  if (BGetPaperSourceIndices(printer, port, devmode, &count, &bins) && bins) binIds_.assign(bins, bins + count);
  delete[] reinterpret_cast<BYTE*>(bins);
  char16_t* names = nullptr;
  if (BGetPaperSourceNames(printer, port, devmode, &count, &names) && names)
    for (DWORD i = 0; i < count; ++i) {
      // The names lie in fields of 24 characters, so the third begins at character 48. A name that
      // fills its field has no NUL, and the search for one must therefore stop at the field's end.
      const char16_t* name = names + 24 * i;
      binNames_.emplace_back(name, std::find(name, name + 24, u'\0'));
    }
  delete[] reinterpret_cast<BYTE*>(names);
  DWORD* types = nullptr;
  if (BGetMediaTypeIndices(printer, port, devmode, &count, &types) && types) mediaIds_.assign(types, types + count);
  delete[] reinterpret_cast<BYTE*>(types);
  // The bin names have just been freed; without this reset a failing call would leave the old
  // pointer to be freed a second time.
  names = nullptr;
  if (BGetMediaTypeNames(printer, port, devmode, &count, &names, DC_MEDIATYPENAMES) && names)
    for (DWORD i = 0; i < count; ++i) {
      const char16_t* name = names + 64 * i;
      mediaNames_.emplace_back(name, std::find(name, name + 64, u'\0'));
    }
  delete[] reinterpret_cast<BYTE*>(names);
}

// ---- types ----

uint32_t CPageExceptionsDlg::TypeOfKeyword(const u16string& keyword) const {
  // Keywords do not change with the language, so types are recognised by them and not by the shown
  // name. An unknown keyword gives 0, which the callers take as no type.
  if (EqualNoCase(keyword, u"CoverInsertion")) return kPageTypeCover;
  if (EqualNoCase(keyword, u"PrintedInsertion")) return kPageTypePrinted;
  if (EqualNoCase(keyword, u"BlankInsertion")) return kPageTypeBlank;
  if (EqualNoCase(keyword, u"ChapterPages")) return kPageTypeChapter;
  return 0;
}

// Goes from the item's text to its keyword and from there to the type. The item index cannot be
// used on typeNames_, since FillTypeList leaves one name out: the items behind it stand one place
// earlier than their names. No selection (-1) gives 0.
uint32_t CPageExceptionsDlg::TypeOfItem(int index) const {
  if (index < 0) return 0;
  const HWND list = Item(1006);
  const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, WPARAM(index), 0);
  if (length == LB_ERR || length < 0) return 0;
  u16string text(size_t(length) + 1, u'\0');
  SendMessageW(list, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(size_t(length));
  for (size_t i = 0; i < typeNames_.size() && i < typeKeywords_.size(); ++i)
    if (typeNames_[i] == text) return TypeOfKeyword(typeKeywords_[i]);
  return 0;
}

// Type 0 is refused here because unknown keywords also map to 0, and the first of those would
// otherwise be taken for a match.
u16string CPageExceptionsDlg::OptionName(uint32_t type) const {
  for (size_t i = 0; i < typeNames_.size() && i < typeKeywords_.size(); ++i)
    if (type && TypeOfKeyword(typeKeywords_[i]) == type) return typeNames_[i];
  return {};
}

// Accepts an item whose text begins with the option name. Returns -1 when there is none, which
// LB_SETCURSEL takes as a request to clear the selection.
int CPageExceptionsDlg::ItemOfType(uint32_t type) const {
  const u16string name = OptionName(type);
  if (name.empty()) return -1;
  const HWND list = Item(1006);
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (int i = 0; i < int(count); ++i) {
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, WPARAM(i), 0);
    if (length < LRESULT(name.size())) continue;
    u16string text(size_t(length) + 1, u'\0');
    SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text.data()));
    if (text.compare(0, name.size(), name) == 0) return i;
  }
  return -1;
}

// Rebuilds the list of types along with each item's enabled state, mark and preselection. Keywords
// and names are parallel lists; if either cannot be read, the list stays empty and no type is
// current.
void CPageExceptionsDlg::FillTypeList() {
  typeKeywords_.clear();
  typeNames_.clear();
  char16_t** keywords = nullptr;
  char16_t** names = nullptr;
  int32_t keywordCount = 0, nameCount = 0;
  const bool gotKeywords =
      featureList().GetOptionKeywords(core_, this, u"JXPageExceptions", &keywords, &keywordCount, 0) == kCoreOk;
  // Taken over before the results are tested, so a list is freed even if the other call fails.
  std::vector<u16string> k = TakeList(keywords, keywordCount);
  const bool gotNames =
      featureList().GetOptionDisplayNames(core_, this, u"JXPageExceptions", &names, &nameCount) == kCoreOk;
  std::vector<u16string> n = TakeList(names, nameCount);
  const HWND list = Item(1006);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  ShowEnable(Item(1003), false);
  ShowEnable(list, true);
  currentType_ = 0;
  if (!gotKeywords || !gotNames) return;
  typeKeywords_ = k;
  typeNames_ = n;
  const u16string tabPrinting = Text(kTabPrintingString, u"Tab Printing");
  // Read straight from the table, because entries_ is filled later, by LoadEntries. After that,
  // RefreshMarks keeps the marks in step with the edits.
  const PageExceptionList stored(LoadPageExceptionTable(table_));
  bool anyUnavailable = false;
  for (size_t i = 0; i < typeNames_.size() && i < typeKeywords_.size(); ++i) {
    if (typeNames_[i] == tabPrinting) continue;
    const LRESULT index = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(typeNames_[i].c_str()));
    if (index == LB_ERR) continue;
    const uint32_t type = TypeOfKeyword(typeKeywords_[i]);
    // Blank sheets need all three request fields to be 0. Chapters need restriction1 to be 0, and
    // with several pages per sheet they also need restriction2 to be set. With the values 0, 1, 1
    // for restriction1, severalPagesPerSheet and restriction2, blank sheets are unavailable and
    // chapters can be chosen.
    bool selectable = true;
    if (type == kPageTypeBlank)
      selectable = !request_->restriction1 && !request_->severalPagesPerSheet && !request_->restriction2;
    else if (type == kPageTypeChapter)
      selectable = !request_->restriction1 && (!request_->severalPagesPerSheet || request_->restriction2);
    // Uses the index returned by the list box and not i, which runs ahead once a name has been
    // skipped.
    types_.SetItemEnabled(int(index), selectable);
    if (!selectable) anyUnavailable = true;
    if (type && stored.HasType(type)) types_.MarkItem(int(index));
    if (type && type == request_->preselectedType) {
      SendMessageW(list, LB_SETCURSEL, WPARAM(index), 0);
      currentType_ = type;
    }
  }
  // The constraint button appears when at least one type is unavailable; a click on it explains
  // why.
  if (anyUnavailable) ShowEnable(Item(1003), true);
}

// Changes the mark bit alone and writes the other bits of the item data back as they were. A
// failed read returns -1, which has every bit set, so it is replaced by 0 first.
void CPageExceptionsDlg::RefreshMarks() {
  const HWND list = Item(1006);
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (int i = 0; i < int(count); ++i) {
    LRESULT data = SendMessageW(list, LB_GETITEMDATA, WPARAM(i), 0);
    if (data == LB_ERR) data = 0;
    const uint32_t type = TypeOfItem(i);
    if (type && entries_.HasType(type))
      data |= kItemMarked;
    else
      data &= ~kItemMarked;
    SendMessageW(list, LB_SETITEMDATA, WPARAM(i), data);
  }
  InvalidateRect(list, nullptr, TRUE);
}

// ---- editors ----

void CPageExceptionsDlg::ShowEditor(uint32_t type) {
  // Everything is hidden first and then the controls of one type are shown, so nothing of the
  // former editor remains. Type 0 leaves the area empty. The values set below are the ones
  // HasInputNotAdded takes as untouched; a default changed here must be changed there as well.
  for (int id : kAllEditorControls) ShowEnable(Item(id), false);
  SetWindowTextW(Item(1040), u"");
  auto show = [&](std::initializer_list<int> ids) {
    for (int id : ids) ShowEnable(Item(id), true);
  };
  switch (type) {
    case kPageTypeCover:
      show({1014, 1015, 1016, 1017, 432, 433, 434, 435});
      Check(Item(1015), true);
      Check(Item(1016), false);
      Check(Item(1017), false);
      break;
    case kPageTypePrinted: {
      show({432, 433, 434, 435, 1018, 1040});
      Check(Item(1019), false);
      Check(Item(1020), false);
      Check(Item(1021), false);
      SetWindowTextW(Item(1022), u"");
      if (!request_->hidePageList) {
        const bool open = !request_->restriction1 && !request_->severalPagesPerSheet && !request_->restriction2;
        for (int id : {1021, 1022, 1023}) ShowWindow(Item(id), SW_SHOW);
        EnableWindow(Item(1021), open);
        EnableWindow(Item(1023), open);
        // The page edit stays disabled until button 1021 is clicked, which OnPageList handles.
        EnableWindow(Item(1022), FALSE);
      }
      break;
    }
    case kPageTypeBlank:
      show({432, 433, 434, 435, 1024, 1025, 1023});
      SetWindowTextW(Item(1025), u"");
      break;
    case kPageTypeChapter:
      show({1026, 1027, 1028, 1029, 1030, 1023});
      SetWindowTextW(Item(1027), u"");
      Check(Item(1029), true);
      Check(Item(1030), false);
      break;
    default:
      return;
  }
  // Chapter entries carry no paper. For the others both combos are emptied first, because
  // FillPaperList leaves the source combo as it is when the driver has no such item, and old
  // choices would remain.
  if (type == kPageTypeCover || type == kPageTypePrinted || type == kPageTypeBlank) {
    SendMessageW(Item(433), CB_RESETCONTENT, 0, 0);
    SendMessageW(Item(435), CB_RESETCONTENT, 0, 0);
    FillSourceList(true);
    FillTypeListOfPaper(true);
  }
}

// Sets or clears the hide flag on the inserter options of the driver's source item, so that they
// are offered for covers and for no other type. It has to run before FillPaperList, which skips
// hidden options. An inserterKind other than 1 or 2 changes no flag.
void CPageExceptionsDlg::ShowInserterSources(bool cover) {
  if (request_->productClass != 1 && request_->productClass != 3) return;
  const u16string feature = [&] {
    return core_->HasFeature(u"InputSlot", -1, 0) ? u16string(u"InputSlot") : u16string(u"InputBin");
  }();
  OPTITEM* item = nullptr;
  if (core_->GetFeatureItem(feature.c_str(), &item, -1, 0) != kCoreOk || !item || !item->pOptType) return;
  char16_t** keywords = nullptr;
  int32_t count = 0;
  if (core_->EnumOptions(feature.c_str(), &keywords, &count, -1, 0) != kCoreOk) return;
  const std::vector<u16string> k = TakeList(keywords, count);
  // Keywords and options are matched by index, so with different counts nothing is changed rather
  // than flags being set on the wrong option.
  if (size_t(item->pOptType->Count) != k.size()) return;
  for (size_t i = 0; i < k.size(); ++i) {
    const bool inserter = request_->inserterKind == 1   ? k[i] == u"InsUnit"
                          : request_->inserterKind == 2 ? (k[i] == u"InsUpH1" || k[i] == u"InsLwH1")
                                                        : false;
    if (!inserter) continue;
    OPTPARAM& option = item->pOptType->pOptParam[i];
    if (cover)
      option.Flags &= BYTE(~OPTPF_HIDE);
    else
      option.Flags |= OPTPF_HIDE;
  }
}

// Fills one combo from the driver's options. With moveOther the opposite item is moved for the
// time of the listing; without it the selection made by the caller counts. The steps at the end
// undo the move and must be reached, so there is no early return in between.
void CPageExceptionsDlg::FillPaperList(int pubId, HWND combo, bool moveOther) {
  // The other list's item goes to its first option while this one is
  // listed, so that only what the driver allows without it is offered.
  const int otherId = pubId == kFeatureIdDefaultSource ? kFeatureIdMediaType : kFeatureIdDefaultSource;
  OPTITEM* other = nullptr;
  LONG otherSelection = -1;
  if (moveOther && GetCoreItemByDMPubID(core_, uint32_t(otherId), -1, &other) == kCoreOk && other &&
      other->Sel != -1) {
    otherSelection = other->Sel;
    other->Sel = 0;
    other->Flags |= OPTIF_CHANGED;
    core_->ApplyOptItemSelection(other, otherSelection, 0);
  }
  OPTITEM* item = nullptr;
  if (GetCoreItemByDMPubID(core_, uint32_t(pubId), -1, &item) == kCoreOk && item && item->pOptType) {
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    // The queue's first bin name goes in front of the driver's sources. The first driver source is
    // then item 1, which is why 1 is selected at the end and counts as the default in
    // HasInputNotAdded; the paper type has no such extra item and starts at 0.
    if (pubId == kFeatureIdDefaultSource && !binNames_.empty())
      SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(binNames_[0].c_str()));
    // A trailing help option is not a choice.
    bool lastIsHelp = false;
    if (auto* data = reinterpret_cast<const USERDATA*>(item->UserData); data && data->pKeyWordName) {
      char16_t** keywords = nullptr;
      int32_t count = 0;
      // The keyword in the driver's data is a narrow string and is widened character by character,
      // which is right for plain ASCII names.
      const u16string feature(data->pKeyWordName, data->pKeyWordName + std::strlen(data->pKeyWordName));
      if (core_->EnumOptions(feature.c_str(), &keywords, &count, -1, 0) == kCoreOk) {
        const std::vector<u16string> k = TakeList(keywords, count);
        lastIsHelp = !k.empty() && k.back() == u"HelpIndex";
      }
    }
    const int count = int(item->pOptType->Count);
    for (int i = 0; i < count; ++i) {
      const OPTPARAM& option = item->pOptType->pOptParam[i];
      // With the other item in place, options the driver has marked with a warning are the ones
      // that do not go with it; they are left out just like hidden ones.
      if (option.Flags & (OPTPF_HIDE | OPTPF_OVERLAY_WARNING_ICON)) continue;
      // Must come before the comparison below, which builds a string from pData and would read
      // from a small number as if it were an address.
      if (IsResourceId(option.pData)) continue;
      if (EqualNoCase(option.pData, u" ")) continue;
      if (lastIsHelp && i == count - 1) continue;
      SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(option.pData));
    }
    SendMessageW(combo, CB_SETCURSEL, pubId == kFeatureIdDefaultSource ? 1 : 0, 0);
  }
  // Puts the other item back and reports the moved position as its former selection. The value -1
  // means that it was never moved.
  if (other && otherSelection != -1) {
    const LONG moved = other->Sel;
    other->Sel = otherSelection;
    other->Flags |= OPTIF_CHANGED;
    core_->ApplyOptItemSelection(other, moved, 0);
  }
}

// The type is read from the list box and decides whether inserter sources are offered. The flags
// have to be right before the list is filled.
void CPageExceptionsDlg::FillSourceList(bool moveOther) {
  ShowInserterSources(TypeOfItem(int(SendMessageW(Item(1006), LB_GETCURSEL, 0, 0))) == kPageTypeCover);
  FillPaperList(kFeatureIdDefaultSource, Item(433), moveOther);
}

// Emptied here as well, since FillPaperList clears the combo only once it has found the driver's
// item.
void CPageExceptionsDlg::FillTypeListOfPaper(bool moveOther) {
  SendMessageW(Item(435), CB_RESETCONTENT, 0, 0);
  FillPaperList(kFeatureIdMediaType, Item(435), moveOther);
}

// Compares the editor with the state ShowEditor leaves behind: source item 1, paper type item 0,
// empty page texts and the first choice of the cover and chapter buttons. A source at item 2, for
// example, counts as input not yet added.
bool CPageExceptionsDlg::HasInputNotAdded() {
  const auto paperMoved = [&] {
    return SendMessageW(Item(433), CB_GETCURSEL, 0, 0) != 1 || SendMessageW(Item(435), CB_GETCURSEL, 0, 0) != 0;
  };
  switch (currentType_) {
    case kPageTypeCover: return !Checked(Item(1015)) || paperMoved();
    case kPageTypePrinted: return paperMoved() || !WindowText(Item(1040)).empty();
    case kPageTypeBlank: return !WindowText(Item(1025)).empty() || paperMoved();
    case kPageTypeChapter: return !WindowText(Item(1027)).empty() || !Checked(Item(1029));
    default: return false;
  }
}

// True means go on. The warning box can clear warn_ through the pointer, after which this dialog
// goes on without asking. Cancelling or closing the box gives false, and the caller must then
// leave everything as it was.
bool CPageExceptionsDlg::ConfirmInputNotAdded() {
  if (!warn_ || !HasInputNotAdded()) return true;
  CJXPageExceptionWarningDlg warning;
  return warning.Show(dialog_, rightToLeft_, request_->stringModule.c_str(), &warn_) == IDOK;
}

// ---- paper names ----

bool CPageExceptionsDlg::PostScriptStandard() const {
  return pdl_ == kPdlPostScript && request_->productClass == 0;
}

// For the standard class under PostScript, strings 3972 and 3613 name the same bin. The lookup
// folds both into 3613, while BinNameOfId answers with 3972 for either, so a shown name leads to
// an id and back to the same name. An empty string 3613 turns the folding off. An unknown name
// gives 0.
uint32_t CPageExceptionsDlg::BinIdOfName(const u16string& name) {
  u16string wanted = name;
  if (PostScriptStandard()) {
    const u16string s3972 = Text(3972, u""), s3613 = Text(3613, u"");
    if (!s3613.empty() && (name == s3613 || (!s3972.empty() && name == s3972))) wanted = s3613;
  }
  for (size_t i = 0; i < binNames_.size() && i < binIds_.size(); ++i)
    if (binNames_[i] == wanted) return binIds_[i];
  return 0;
}

u16string CPageExceptionsDlg::BinNameOfId(uint32_t id) {
  for (size_t i = 0; i < binNames_.size() && i < binIds_.size(); ++i)
    if (binIds_[i] == id) {
      if (PostScriptStandard()) {
        const u16string s3972 = Text(3972, u""), s3613 = Text(3613, u"");
        if (!s3972.empty() && (binNames_[i] == s3972 || (!s3613.empty() && binNames_[i] == s3613))) return s3972;
      }
      return binNames_[i];
    }
  return {};
}

// Option i of the driver is paired with id i of the queue, and the driver's text is tried first
// because the combo is filled from it. The queue's own names serve as the second choice; a name
// found in neither gives 0.
uint32_t CPageExceptionsDlg::MediaIdOfName(const u16string& name) {
  OPTITEM* item = nullptr;
  if (core_->GetFeatureItem(u"MediaType", &item, -1, 0) == kCoreOk && item && item->pOptType)
    for (int i = 0; i < int(item->pOptType->Count) && size_t(i) < mediaIds_.size(); ++i) {
      const char16_t* text = item->pOptType->pOptParam[i].pData;
      if (!IsResourceId(text) && name == text) return mediaIds_[size_t(i)];
    }
  for (size_t i = 0; i < mediaNames_.size() && i < mediaIds_.size(); ++i)
    if (mediaNames_[i] == name) return mediaIds_[i];
  return 0;
}

// The reverse of MediaIdOfName: the driver's text at the id's index is preferred, then the queue's
// name. An unknown id gives an empty text, and the cell in the row stays blank.
u16string CPageExceptionsDlg::MediaNameOfId(uint32_t id) {
  for (size_t i = 0; i < mediaIds_.size(); ++i) {
    if (mediaIds_[i] != id) continue;
    OPTITEM* item = nullptr;
    if (core_->GetFeatureItem(u"MediaType", &item, -1, 0) == kCoreOk && item && item->pOptType &&
        i < item->pOptType->Count && !IsResourceId(item->pOptType->pOptParam[i].pData))
      return item->pOptType->pOptParam[i].pData;
    return i < mediaNames_.size() ? mediaNames_[i] : u16string();
  }
  return {};
}

// Printer languages other than these two give an empty name; KeywordOfSourceName then returns an
// empty keyword, and BuildRecord sets no inserter flags.
u16string CPageExceptionsDlg::SourceFeature() const {
  const int pdl = pdl_;
  if (pdl == kPdlPostScript) return u"InputSlot";
  if (pdl == kPdlPcl6) return u"InputBin";
  return {};
}

u16string CPageExceptionsDlg::KeywordOfSourceName(const u16string& name) {
  const u16string feature = SourceFeature();
  if (feature.empty() || name.empty()) return {};
  char16_t* keyword = nullptr;
  u16string out;
  if (SelectCoreOptionByName(core_, feature.c_str(), name.c_str(), &keyword) == kCoreOk && keyword) out = keyword;
  // The keyword text belongs to this method after the call; deleting null is allowed, so the
  // failing case needs no test.
  delete[] keyword;
  return out;
}

// ---- entries ----

void CPageExceptionsDlg::LoadEntries() {
  // Starts from the table's stored entries and selects the first one. Without entries no row is
  // selected and the three buttons that act on rows are disabled.
  entries_ = PageExceptionList(LoadPageExceptionTable(table_));
  if (!entries_.entries().empty()) {
    FillRows(0);
    rows_.SetFocus();
    EnableRowButtons(true);
  } else {
    FillRows(-1);
    EnableRowButtons(false);
  }
}

// Includes 494, which depends on the list not being empty; OnRowChanged switches the other two by
// the selection.
void CPageExceptionsDlg::EnableRowButtons(bool on) {
  for (int id : {492, 493, 494}) EnableWindow(Item(id), on ? TRUE : FALSE);
}

// Writes the five cells in the column order of SetTexts. The pages cell holds a word for covers
// and for first or last page, otherwise the page text. Chapters have no paper, so their source and
// paper cells are empty.
void CPageExceptionsDlg::SetRow(int row, const PageExceptionOption& e) {
  u16string pages, source, paper, extra;
  switch (e.type) {
    case kPageTypeCover:
      pages = e.placement == kCoverFront  ? Text(5431, u"Front")
              : e.placement == kCoverBack ? Text(5432, u"Back")
              : e.placement == kCoverBoth ? Text(5993, u"Both")
                                          : u16string();
      extra = Text(4052, u"Blank or Preprinted");
      break;
    case kPageTypePrinted:
      pages = e.placement == kPrintedFirst   ? Text(5994, u"First")
              : e.placement == kPrintedLast  ? Text(5995, u"Last")
              : e.placement == kPrintedPages ? e.pages
                                             : u16string();
      break;
    case kPageTypeBlank: pages = e.pages; break;
    case kPageTypeChapter:
      pages = e.pages;
      extra = e.placement == kChapterFacingPrevious ? Text(6057, u"Facing previous page")
              : e.placement == kChapterFacingNext   ? Text(6058, u"Facing next page")
                                                    : u16string();
      break;
    default: break;
  }
  if (e.type != kPageTypeChapter) {
    source = BinNameOfId(e.paperSource);
    paper = MediaNameOfId(e.paperType);
  }
  const u16string name = OptionName(e.type);
  rows_.SetItemText(row, 0, name.c_str());
  rows_.SetItemText(row, 1, pages.c_str());
  rows_.SetItemText(row, 2, source.c_str());
  rows_.SetItemText(row, 3, paper.c_str());
  rows_.SetItemText(row, 4, extra.c_str());
}

// Row numbers are also indexes into entries_, and OnUpdate and OnDelete pass the selected row on
// as such. The rows must therefore be rebuilt after a change to the list. A select outside the
// list, such as -1, selects nothing.
void CPageExceptionsDlg::FillRows(int select) {
  // The rows follow the list: one row an entry, in list order.
  rows_.DeleteAllItems();
  const auto& list = entries_.entries();
  for (size_t i = 0; i < list.size(); ++i) {
    rows_.InsertItem(int(i), u"");
    SetRow(int(i), list[i]);
  }
  if (select >= 0 && size_t(select) < list.size()) {
    rows_.SetItemState(select, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    rows_.EnsureVisible(select, FALSE);
  }
}

// Turns the editor into an entry and hands back the source keyword, from which the caller decides
// about the inserter features. False means that nothing may be added: the type is unknown, or the
// page text is missing and the user has been told. For products of class 1 it also sets the
// driver's inserter features.
bool CPageExceptionsDlg::BuildRecord(uint32_t type, PageExceptionOption* e, u16string* keyword) {
  *e = PageExceptionOption{};
  e->type = type;
  u16string columnOne;
  switch (type) {
    case kPageTypeChapter:
      e->pages = WindowText(Item(1027));
      columnOne = e->pages;
      e->placement = Checked(Item(1029))   ? kChapterFacingPrevious
                     : Checked(Item(1030)) ? kChapterFacingNext
                                           : 0;
      break;
    case kPageTypeBlank:
      e->pages = WindowText(Item(1025));
      columnOne = e->pages;
      break;
    case kPageTypePrinted:
      // The buttons are asked first and the separate edit 1040 last, so its text counts when none
      // of the three buttons is checked. Without any of these columnOne stays empty and the entry
      // is refused below.
      if (Checked(Item(1019))) {
        e->placement = kPrintedFirst;
        columnOne = Text(5994, u"First");
      } else if (Checked(Item(1020))) {
        e->placement = kPrintedLast;
        columnOne = Text(5995, u"Last");
      } else if (Checked(Item(1021))) {
        e->placement = kPrintedPages;
        e->pages = WindowText(Item(1022));
        columnOne = e->pages;
      } else if (!WindowText(Item(1040)).empty()) {
        e->placement = kPrintedPages;
        e->pages = WindowText(Item(1040));
        columnOne = e->pages;
      }
      break;
    case kPageTypeCover:
      e->placement = Checked(Item(1015))   ? kCoverFront
                     : Checked(Item(1016)) ? kCoverBack
                     : Checked(Item(1017)) ? kCoverBoth
                                           : 0;
      break;
    default: return false;
  }
  // Cut before the entry is compared with others, so that the comparison sees no more than the
  // page field's limit.
  if (e->pages.size() > size_t(kPageNumberTextChars)) e->pages.resize(size_t(kPageNumberTextChars));
  // Covers are exempt because their placement stands in for the pages. First and Last put their
  // word into columnOne and so pass without a page text.
  if (type != kPageTypeCover && columnOne.empty()) {
    Message(5566, u"You have not specified any page numbers. This selection cannot be added.", 876, u"Warning",
            MB_ICONEXCLAMATION);
    return false;
  }
  if (type != kPageTypeChapter) {
    const u16string sourceName = ComboSelection(Item(433));
    if (!sourceName.empty()) e->paperSource = BinIdOfName(sourceName);
    *keyword = KeywordOfSourceName(sourceName);
    // Bits 1 and 2 stand for front and back, and 3 for both. For class 1, bit 4 adds InsUpH1 and
    // bit 8 InsLwH1. A cover on both sides from InsUpH1 thus gives 3 + 4 = 7.
    if (*keyword == u"InsUnit" || *keyword == u"InsUpH1" || *keyword == u"InsLwH1") {
      if (e->placement == kCoverFront) e->inserterFlags |= 1;
      if (e->placement == kCoverBack) e->inserterFlags |= 2;
      if (e->placement == kCoverBoth) e->inserterFlags |= 3;
      if (request_->productClass == 1 && *keyword == u"InsUpH1") e->inserterFlags |= 4;
      if (request_->productClass == 1 && *keyword == u"InsLwH1") e->inserterFlags |= 8;
    }
    if (request_->productClass == 1 && e->inserterFlags) SetInserterFeatures(*e);
    const u16string typeName = ComboSelection(Item(435));
    if (!typeName.empty()) e->paperType = MediaIdOfName(typeName);
  }
  return true;
}

// A feature is set when a side bit and a source bit come together. Flags 7 set FrontCoverIns1 and
// BackCoverIns1; flags 9 set FrontCoverIns2 alone. Without a private devmode nothing is done.
// PostScript uses the feature names that begin with JCL.
void CPageExceptionsDlg::SetInserterFeatures(const PageExceptionOption& e) {
  if (!core_->GetPrivateDevMode()) return;
  const bool ps = pdl_ == kPdlPostScript;
  const char16_t* front = ps ? u"JCLSHFrontCoverInsertion" : u"SHFrontCoverInsertion";
  const char16_t* back = ps ? u"JCLSHBackCoverInsertion" : u"SHBackCoverInsertion";
  const uint32_t f = e.inserterFlags;
  if ((f & 1) && (f & 4)) core_->SetOption(front, u"FrontCoverIns1", 1);
  if ((f & 1) && (f & 8)) core_->SetOption(front, u"FrontCoverIns2", 1);
  if ((f & 2) && (f & 4)) core_->SetOption(back, u"BackCoverIns1", 1);
  if ((f & 2) && (f & 8)) core_->SetOption(back, u"BackCoverIns2", 1);
}

// Sets the driver's cover features to None as the entry's flags and placement call for, then
// removes bits 4 and 8 from the entry and keeps the side bits. Flags 7 reset both features and
// become 3. The entry is changed in place, so OnAdd and OnUpdate call this before they store it.
void CPageExceptionsDlg::ClearInserterFeatures(PageExceptionOption& e) {
  if (request_->productClass != 1 || !core_->GetPrivateDevMode()) return;
  const bool ps = pdl_ == kPdlPostScript;
  const char16_t* front = ps ? u"JCLSHFrontCoverInsertion" : u"SHFrontCoverInsertion";
  const char16_t* back = ps ? u"JCLSHBackCoverInsertion" : u"SHBackCoverInsertion";
  const uint32_t f = e.inserterFlags;
  if (((f & 1) && (f & 4)) || (f & 8) || e.placement == kCoverFront || e.placement == kCoverBoth)
    core_->SetOption(front, u"None", 1);
  if (((f & 2) && (f & 12)) || ((f & 2) && (e.placement == kCoverBack || e.placement == kCoverBoth)))
    core_->SetOption(back, u"None", 1);
  if (f & 3) e.inserterFlags &= ~uint32_t(12);
}

// Notes the two cover features as they are when the dialog opens, for RestoreInserterFeatures. A
// feature that cannot be read leaves its text empty and is later left alone. The texts handed out
// are owned here and freed.
void CPageExceptionsDlg::SaveInserterFeatures() {
  if (request_->productClass != 1 || !core_->GetPrivateDevMode()) return;
  const bool ps = pdl_ == kPdlPostScript;
  char16_t* front = nullptr;
  char16_t* back = nullptr;
  if (GetCoreFeatureOption(core_, ps ? u"JCLSHFrontCoverInsertion" : u"SHFrontCoverInsertion", &front) == kCoreOk &&
      front)
    savedFront_ = front;
  if (GetCoreFeatureOption(core_, ps ? u"JCLSHBackCoverInsertion" : u"SHBackCoverInsertion", &back) == kCoreOk && back)
    savedBack_ = back;
  delete[] front;
  delete[] back;
  inserterSaved_ = true;
}

void CPageExceptionsDlg::RestoreInserterFeatures() {
  if (!inserterSaved_) return;
  const bool ps = pdl_ == kPdlPostScript;
  const char16_t* front = ps ? u"JCLSHFrontCoverInsertion" : u"SHFrontCoverInsertion";
  const char16_t* back = ps ? u"JCLSHBackCoverInsertion" : u"SHBackCoverInsertion";
  auto putBack = [&](const char16_t* feature, const std::u16string& saved) {
    if (saved.empty()) return;
    char16_t* now = nullptr;
    // The option is written only if it differs from the saved one, so a dialog cancelled without
    // changes leaves the driver's options untouched.
    const bool same = GetCoreFeatureOption(core_, feature, &now) == kCoreOk && now && saved == now;
    delete[] now;
    if (!same) core_->SetOption(feature, saved.c_str(), 1);
  };
  putBack(front, savedFront_);
  putBack(back, savedBack_);
}

INT_PTR CPageExceptionsDlg::OnAdd(WPARAM, LPARAM) {
  const uint32_t type = TypeOfItem(int(SendMessageW(Item(1006), LB_GETCURSEL, 0, 0)));
  if (!type) return TRUE;
  // Tested before BuildRecord, which may show a message of its own and set driver features;
  // neither should happen for an entry that cannot be stored.
  if (entries_.entries().size() >= kPageExceptionSlots) {
    Message(5563, u"The maximum number of entries has been reached. You must delete some before more can be added.",
            -1, nullptr, MB_ICONERROR);
    return TRUE;
  }
  PageExceptionOption entry;
  u16string keyword;
  if (!BuildRecord(type, &entry, &keyword)) return TRUE;
  // A source other than these two needs no inserter, so the cover features matching this entry are
  // reset before it is stored.
  if (request_->productClass == 1 && keyword != u"InsUpH1" && keyword != u"InsLwH1") ClearInserterFeatures(entry);
  const PageExceptionList::Result r = entries_.Add(entry);
  if (r.outcome == PageExceptionList::Outcome::Duplicate) {
    // The list already holds this entry. Its row is selected and the editor keeps its input, as
    // nothing was added.
    rows_.SetItemState(r.index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    return TRUE;
  }
  // This only informs: the list has already taken the entry, and there is no choice to go back.
  if (r.conflict)
    Message(5567,
            u"You have entered conflicting media types and/or sources for certain pages. The most recently specified "
            u"media types and/or sources will be applied.",
            876, u"Warning", MB_ICONEXCLAMATION);
  FillRows(r.index);
  EnableRowButtons(true);
  // Sets the editor back to its defaults, so the input just added does not count as input not
  // added when the type changes or OK is clicked.
  ShowEditor(type);
  RefreshMarks();
  result_ = 1;
  return TRUE;
}

INT_PTR CPageExceptionsDlg::OnUpdate(WPARAM, LPARAM) {
  const int selected = rows_.GetNextItem(-1, LVNI_SELECTED);
  // The type comes from the type list and not from the selected row, so an update can turn an
  // entry into one of another type.
  const uint32_t type = TypeOfItem(int(SendMessageW(Item(1006), LB_GETCURSEL, 0, 0)));
  if (selected < 0 || !type) return TRUE;
  PageExceptionOption entry;
  u16string keyword;
  if (!BuildRecord(type, &entry, &keyword)) return TRUE;
  if (request_->productClass == 1 && keyword != u"InsUpH1" && keyword != u"InsLwH1") ClearInserterFeatures(entry);
  const PageExceptionList::Result r = entries_.Update(selected, entry);
  if (r.outcome == PageExceptionList::Outcome::Duplicate) {
    rows_.SetItemState(r.index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    return TRUE;
  }
  // An index that Update refuses changes nothing, so the rows and the result stay as they are.
  if (r.outcome != PageExceptionList::Outcome::Updated) return TRUE;
  if (r.conflict)
    Message(5567,
            u"You have entered conflicting media types and/or sources for certain pages. The most recently specified "
            u"media types and/or sources will be applied.",
            876, u"Warning", MB_ICONEXCLAMATION);
  FillRows(r.index);
  EnableRowButtons(true);
  ShowEditor(type);
  RefreshMarks();
  result_ = 1;
  return TRUE;
}

INT_PTR CPageExceptionsDlg::OnDelete(WPARAM, LPARAM) {
  const int selected = rows_.GetNextItem(-1, LVNI_SELECTED);
  if (selected < 0) return TRUE;
  PageExceptionOption removed = entries_.Delete(selected);
  // Works on the removed copy: the purpose is to reset the driver's features, and the changed
  // flags are thrown away with it.
  ClearInserterFeatures(removed);
  result_ = 1;
  const int left = int(entries_.entries().size());
  // The selection stays at the same place or moves to the new last row: after row 2 of three is
  // deleted, two are left and min(2, 1) selects row 1.
  FillRows(left ? std::min(selected, left - 1) : -1);
  if (!left) EnableRowButtons(false);
  RefreshMarks();
  return TRUE;
}

INT_PTR CPageExceptionsDlg::OnDeleteAll(WPARAM, LPARAM) {
  if (entries_.entries().empty()) return TRUE;
  // The loop variable is a copy, because ClearInserterFeatures changes the entry it gets. It must
  // run before the list is emptied.
  for (PageExceptionOption e : entries_.entries()) ClearInserterFeatures(e);
  entries_.DeleteAll();
  result_ = 1;
  FillRows(-1);
  EnableRowButtons(false);
  RefreshMarks();
  return TRUE;
}

// ---- the other commands ----

INT_PTR CPageExceptionsDlg::OnDrawItem(WPARAM wParam, LPARAM lParam) {
  // The item structure carries the drawing context and state; each owner-drawn control has its own
  // object to paint it, chosen by control id. FALSE is returned for others.
  const auto* record = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  if (!record) return FALSE;
  switch (int(wParam)) {
    case 1003: constraint_.DrawItem(record); break;
    case 1006: types_.DrawItem(record); break;
    case 1029: facingPrevious_.DrawItem(record); break;
    case 1030: facingNext_.DrawItem(record); break;
    default: return FALSE;
  }
  return TRUE;
}

INT_PTR CPageExceptionsDlg::OnTypeChanged(WPARAM, LPARAM) {
  const HWND list = Item(1006);
  const uint32_t type = TypeOfItem(int(SendMessageW(list, LB_GETCURSEL, 0, 0)));
  // A click on the type already shown must not reset the editor, or the user's input would be
  // lost.
  if (type == currentType_) return TRUE;
  if (!ConfirmInputNotAdded()) {
    // The list box has already moved when this notification arrives, so a refusal has to move it
    // back. LB_SETCURSEL sends no LBN_SELCHANGE, so this does not lead back here.
    SendMessageW(list, LB_SETCURSEL, WPARAM(ItemOfType(currentType_)), 0);
    return TRUE;
  }
  currentType_ = type;
  ShowEditor(type);
  return TRUE;
}

INT_PTR CPageExceptionsDlg::OnConstraint(WPARAM, LPARAM) {
  Message(6038,
          u"Some options cannot be selected because incompatible finishing options have been chosen. Go to the "
          u"\"Finishing\" tab if you want to change those options.",
          6037, u"Options cannot be combined", MB_ICONINFORMATION);
  return TRUE;
}

INT_PTR CPageExceptionsDlg::OnFirstOrLast(WPARAM, LPARAM) {
  EnableWindow(Item(1022), FALSE);
  return TRUE;
}

INT_PTR CPageExceptionsDlg::OnPageList(WPARAM, LPARAM) {
  // Enabled first, since a disabled window cannot take the focus.
  EnableWindow(Item(1022), TRUE);
  SetFocus(Item(1022));
  return TRUE;
}

// Looks up the control's row in the help table and opens its topic. A topic of -1 means no help,
// and the row 0, 0 ends the table. Hidden controls and the dialog itself are passed over.
void CPageExceptionsDlg::ShowHelpFor(HWND control) {
  if (!control || control == dialog_ || !IsWindowVisible(control)) return;
  // A local copy, because one row receives its topic from the driver's media-type item and the
  // table itself is constant.
  HelpTopicRow table[38];
  std::copy(std::begin(kHelpRows), std::end(kHelpRows), table);
  OPTITEM* media = nullptr;
  if (GetCoreItemByDMPubID(core_, kFeatureIdMediaType, -1, &media) == kCoreOk && media)
    table[kPaperTypeHelpRow].topic = int32_t(media->HelpIndex);
  const int id = GetDlgCtrlID(control);
  for (const HelpTopicRow& row : table) {
    if (row.controlId == 0 && row.topic == 0) break;
    if (row.controlId != id) continue;
    if (row.topic == -1) return;
    char16_t topic[64] = {};
    if (!GetControlHelpTopic(control, table, 36, topic, 64)) return;
    char16_t file[128] = {};
    CopyHelpFilePath(file, request_->helpFile.c_str());
    ShowHtmlHelpTopic(file, dialog_, topic);
    return;
  }
}

INT_PTR CPageExceptionsDlg::OnHelp(WPARAM, LPARAM lParam) {
  const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
  if (info) ShowHelpFor(reinterpret_cast<HWND>(info->hItemHandle));
  return TRUE;
}

INT_PTR CPageExceptionsDlg::OnContextMenu(WPARAM wParam, LPARAM lParam) {
  HWND control = reinterpret_cast<HWND>(wParam);
  // A disabled control gets no mouse input, so a right click on it arrives for another window. For
  // these two controls the children of the dialog are searched at the clicked point, and a hit
  // there takes over as the one to explain.
  if (control == Item(1004) || control == Item(1038)) {
    DisabledChildSearch search{nullptr, control, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}};
    EnumChildWindows(dialog_, &FindDisabledChildProc, reinterpret_cast<LPARAM>(&search));
    if (search.found) control = search.found;
  }
  ShowHelpFor(control);
  return TRUE;
}

INT_PTR CPageExceptionsDlg::OnClose(WPARAM, LPARAM) {
  // Serves both the Cancel button and WM_CLOSE. The table has not been written yet, so ending here
  // drops the edits, and ShowPageExceptionsDialog puts the inserter features back.
  EndDialog(dialog_, IDCANCEL);
  return TRUE;
}

INT_PTR CPageExceptionsDlg::OnDestroy(WPARAM, LPARAM) {
  // The parent gets WM_DESTROY while its child windows still exist, so the controls can still be
  // given up here. FALSE leaves the message to the default handling.
  DetachControls();
  return FALSE;
}

INT_PTR CPageExceptionsDlg::OnOk(WPARAM, LPARAM) {
  if (!ConfirmInputNotAdded()) return TRUE;
  // The save must stand on the left: with the operands exchanged, a list with entries would skip
  // it and the table would stay unwritten. The result is 1 for a changed table and also for an
  // unchanged one that holds entries.
  if (SavePageExceptionTable(entries_.entries(), table_) || !entries_.entries().empty()) result_ = 1;
  EndDialog(dialog_, IDOK);
  return TRUE;
}

INT_PTR CPageExceptionsDlg::OnKillFocus(WPARAM wParam, LPARAM) {
  // The low word of wParam is the id of the edit that lost the focus, so one handler serves the
  // four edits in the message map.
  OnPageNumberEditKillFocus(Item(LOWORD(wParam)));
  return TRUE;
}

INT_PTR CPageExceptionsDlg::OnRowChanged(WPARAM, LPARAM) {
  // Asks for the selection as it is now instead of reading the notification, which arrives for
  // other item changes too. Delete all is left alone, as it does not depend on a selection.
  const bool selected = rows_.GetNextItem(-1, LVNI_SELECTED) >= 0;
  EnableWindow(Item(492), selected);
  EnableWindow(Item(493), selected);
  return TRUE;
}

// Offers the paper types that go with the chosen source. The source is selected in the driver for
// the time of the listing, the type combo is refilled, and the former selection is put back, so
// choosing in the combo leaves the driver's selected source as it was.
INT_PTR CPageExceptionsDlg::OnSourceChosen(WPARAM, LPARAM) {
  const u16string chosen = ComboSelection(Item(433));
  const u16string shownType = ComboSelection(Item(435));
  OPTITEM* item = nullptr;
  if (GetCoreItemByDMPubID(core_, kFeatureIdDefaultSource, -1, &item) != kCoreOk || !item || !item->pOptType)
    return TRUE;
  // Going through the id gives the name this dialog shows for the bin, also where two names stand
  // for one. A name without an id falls back to the chosen text; if no option fits, index 0 is
  // used.
  const u16string name = BinNameOfId(BinIdOfName(chosen));
  LONG index = 0;
  for (int i = 0; i < int(item->pOptType->Count); ++i) {
    const char16_t* text = item->pOptType->pOptParam[i].pData;
    if (!IsResourceId(text) && EqualNoCase(name.empty() ? chosen : name, text)) {
      index = i;
      break;
    }
  }
  const LONG former = item->Sel;
  SelectItemOption(core_, item, index);
  // False is needed here: with true, FillPaperList would move the source to its first option and
  // the choice just made would not count.
  FillTypeListOfPaper(false);
  // The type shown before is kept if it is still offered; otherwise the first one is selected.
  const int again = ComboFind(Item(435), shownType);
  SendMessageW(Item(435), CB_SETCURSEL, WPARAM(again >= 0 ? again : 0), 0);
  SelectItemOption(core_, item, former);
  return TRUE;
}

// The counterpart of OnSourceChosen: the chosen type is selected for a moment while the sources
// are listed. Unlike there, a type that the driver does not list ends the handler, and the source
// combo stays as it is.
INT_PTR CPageExceptionsDlg::OnPaperTypeChosen(WPARAM, LPARAM) {
  const u16string chosen = ComboSelection(Item(435));
  const u16string shownSource = ComboSelection(Item(433));
  OPTITEM* item = nullptr;
  if (GetCoreItemByDMPubID(core_, kFeatureIdMediaType, -1, &item) != kCoreOk || !item || !item->pOptType)
    return TRUE;
  const u16string name = MediaNameOfId(MediaIdOfName(chosen));
  LONG index = -1;
  for (int i = 0; i < int(item->pOptType->Count); ++i) {
    const char16_t* text = item->pOptType->pOptParam[i].pData;
    if (!IsResourceId(text) && EqualNoCase(name, text)) {
      index = i;
      break;
    }
  }
  if (index < 0) return TRUE;
  const LONG former = item->Sel;
  SelectItemOption(core_, item, index);
  FillSourceList(false);
  const int again = ComboFind(Item(433), shownSource);
  SendMessageW(Item(433), CB_SETCURSEL, WPARAM(again >= 0 ? again : 0), 0);
  SelectItemOption(core_, item, former);
  return TRUE;
}

// ---- the warning ----

CJXPageExceptionWarningDlg::~CJXPageExceptionWarningDlg() {
  // Runs after the modal box has ended, so neither the strings nor the picture is still in use by
  // the window.
  SetResourceModule(nullptr);
  if (strings_) FreeLibrary(strings_);
  if (picture_) DeleteObject(picture_);
}

INT_PTR CJXPageExceptionWarningDlg::Show(HWND owner, bool rightToLeft, const char16_t* stringModule, int* warnFlag) {
  // Lives on this stack frame, and the window keeps its address. That holds because the call below
  // returns only after the box has closed.
  Parameters parameters{this, stringModule, warnFlag};
  return DialogBoxParamW(PageDialogsModule(), MAKEINTRESOURCEW(rightToLeft ? 168 : 167), owner, &DialogProc,
                         reinterpret_cast<LPARAM>(&parameters));
}

INT_PTR CALLBACK CJXPageExceptionWarningDlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* p = reinterpret_cast<Parameters*>(lParam);
    if (!p || !p->dialog) {
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
    CJXPageExceptionWarningDlg* self = p->dialog;
    if (!self->strings_ && p->stringModule && p->stringModule[0]) {
      self->strings_ = LoadLibraryExW(p->stringModule, nullptr, DONT_RESOLVE_DLL_REFERENCES);
      self->SetResourceModule(self->strings_);
    }
    self->SetResourceText(876, window, u"Warning");
    self->SetResourceText(5564, GetDlgItem(window, 1034), u"These settings will not take effect unless you click Add.");
    self->SetResourceText(5565, GetDlgItem(window, 1035),
                          u"Some settings have not been added to the list. Click Cancel to return to the settings. To "
                          u"continue without adding them, click OK.");
    self->SetResourceText(5992, GetDlgItem(window, 475), u"Don't show this again.");
    self->SetResourceText(6044, GetDlgItem(window, IDCANCEL), u"Cancel");
    // Loaded once and kept for the repeated paint messages; the destructor deletes it.
    if (!self->picture_) self->picture_ = LoadBitmapW(PageDialogsModule(), MAKEINTRESOURCEW(169));
    return TRUE;
  }
  auto* p = reinterpret_cast<Parameters*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!p) return FALSE;
  switch (message) {
    case WM_PAINT: {
      // Paints onto the child control 1036 and not onto the dialog. FALSE is returned at the end
      // so that the default handling still validates the dialog's own area; without that, WM_PAINT
      // would keep coming.
      HWND area = GetDlgItem(window, 1036);
      HDC dc = area ? GetDC(area) : nullptr;
      if (dc) {
        RECT client{};
        GetClientRect(area, &client);
        FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
        BITMAP info{};
        if (p->dialog->picture_ && GetObjectW(p->dialog->picture_, sizeof info, &info)) {
          HDC memory = CreateCompatibleDC(dc);
          HGDIOBJ old = memory ? SelectObject(memory, p->dialog->picture_) : nullptr;
          // Stretches the picture to the size of the control and leaves out pixels of the
          // button-face colour, so the filled background shows through.
          if (memory)
            TransparentBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, info.bmWidth, info.bmHeight,
                           GetSysColor(COLOR_BTNFACE));
          if (memory) {
            // The old bitmap goes back in before the context is deleted, because a bitmap still
            // selected into a context cannot be deleted by the destructor.
            SelectObject(memory, old);
            DeleteDC(memory);
          }
        }
        ReleaseDC(area, dc);
      }
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        // The check box counts only together with OK. Cancelling with the box checked leaves the
        // flag as it was, and the warning appears again.
        if (SendMessageW(GetDlgItem(window, 475), BM_GETCHECK, 0, 0) == BST_CHECKED && p->warnFlag) *p->warnFlag = 0;
        EndDialog(window, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(window, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    // Closing the box counts as Cancel, so the user returns to the settings and the input is kept.
    case WM_CLOSE: EndDialog(window, IDCANCEL); return TRUE;
    default: return FALSE;
  }
}
