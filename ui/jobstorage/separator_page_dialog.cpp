// The separator page dialog: the choice between no separator page, the
// driver's one and the device's alternate one, the source and media type of
// the driver's sheet, and the job details it shows.
#include "ui/jobstorage/separator_page_dialog.h"

#include <string>

#include "foundation/core_ui_helper.h"
#include "foundation/html_help.h"
#include "platform/text.h"
#include "settings/devmode/private_devmode.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "ui/jobstorage/job_storage_rules.h"
#include "ui/tabs/finishing_tab.h"
#include "win32/compstui.h"
#include "win32/system.h"
#include "win32/unidrv_ui.h"
#include "win32/user.h"

using std::u16string;

namespace {

constexpr BYTE kSourceItem = 4, kMediaTypeItem = 12, kPageOrderItem = 17;

const struct {
  int id;
  uint32_t bit;
} kDetailBoxes[] = {{CSeparatorPage::kUserName, CSeparatorPage::kUserNameBit},
                    {CSeparatorPage::kFileName, CSeparatorPage::kFileNameBit},
                    {CSeparatorPage::kApplicationName, CSeparatorPage::kApplicationBit},
                    {CSeparatorPage::kDateTime, CSeparatorPage::kDateTimeBit}};

const struct {
  int id;
  const char16_t* page;
  DWORD context;
} kHelp[] = {{CSeparatorPage::kSelection, u"1_1_2_1_349.html", 15823},
             {CSeparatorPage::kUserName, u"1_1_2_1_353.html", 15823},
             {CSeparatorPage::kFileName, u"1_1_2_1_350.html", 15823},
             {CSeparatorPage::kApplicationName, u"1_1_2_1_351.html", 15823},
             {CSeparatorPage::kDateTime, u"1_1_2_1_352.html", 15823},
             {CSeparatorPage::kSource, u"1_1_2_1_372.html", 14025},
             {CSeparatorPage::kMediaType, u"1_1_2_1_373.html", 14100}};

bool IsText(const char16_t* text) { return reinterpret_cast<uintptr_t>(text) >= 0x10000; }

IJXCoreUIHelper* Core(PageContext* context) {
  return context && context->treeView ? context->treeView->coreHelper() : nullptr;
}
JXBlock Working(PageContext* context) { return context->treeView->workingSettings().View(); }

OPTITEM* ItemById(IJXCoreUIHelper* core, BYTE id) {
  OPTITEM* item = nullptr;
  if (!core || GetCoreItemByDMPubID(core, id, -1, &item) != kCoreOk || !item || !item->pOptType) return nullptr;
  return item;
}

u16string Option(IJXCoreUIHelper* core, const char16_t* feature) {
  char16_t* text = nullptr;
  u16string out;
  if (core && GetCoreFeatureOption(core, feature, &text) == kCoreOk && text) out = text;
  delete[] text;
  return out;
}

u16string ComboText(HWND combo, int entry) {
  const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(entry), 0);
  if (length == CB_ERR || length < 0) return u16string();
  u16string text(size_t(length) + 1, u'\0');
  SendMessageW(combo, CB_GETLBTEXT, WPARAM(entry), reinterpret_cast<LPARAM>(text.data()));
  text.resize(size_t(length));
  return text;
}

int FindEntry(HWND combo, const u16string& text) {
  const int count = int(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i)
    if (ComboText(combo, i) == text) return i;
  return -1;
}

int Selected(HWND combo) { return int(SendMessageW(combo, CB_GETCURSEL, 0, 0)); }
void Select(HWND combo, int entry) { SendMessageW(combo, CB_SETCURSEL, WPARAM(entry), 0); }
void Enable(HWND control, bool on) { EnableWindow(control, on ? TRUE : FALSE); }
void Show(HWND control, bool on) { ShowWindow(control, on ? SW_SHOW : SW_HIDE); }

// Windows 7 and later offer the device's alternate separator page.
bool AlternateOffered() {
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionExW(&version)) return false;
  return !(version.dwMajorVersion == 5 || (version.dwMajorVersion == 6 && version.dwMinorVersion == 0));
}

bool ProductClassOne(PageContext* context) { return context->treeView->GetProductClass() == 1; }

}  // namespace

// ---- CJXSourceDevmodeSep ----

int CJXSourceDevmodeSep::PositionOf(const u16string& name) const {
  int position = 0;
  for (const SourceEntry* e = first(); e; e = e->next, ++position)
    if (name == e->name) return position;
  return -1;
}

u16string CJXSourceDevmodeSep::NameAt(int position) const {
  const SourceEntry* e = first();
  for (int k = 0; e && k < position; ++k) e = e->next;
  return e && position >= 0 ? u16string(e->name) : u16string();
}

// ---- opening ----

int CSeparatorPage::EntryOf(Choice choice) const {
  HWND list = GetDlgItem(window_, kSelection);
  const int count = int(SendMessageW(list, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i)
    if (SendMessageW(list, CB_GETITEMDATA, WPARAM(i), 0) == choice) return i;
  return -1;
}

void CSeparatorPage::FillSelection(PageContext* context) {
  HWND list = GetDlgItem(window_, kSelection);
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  auto add = [&](int id, const char16_t* fallback, Choice choice) {
    char16_t text[kResourceStringChars] = {};
    const u16string shown = LoadResourceString(uint32_t(id), text) ? u16string(text) : u16string(fallback);
    const LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
    if (at >= 0) SendMessageW(list, CB_SETITEMDATA, WPARAM(at), LPARAM(choice));
  };
  add(1117, u"Off", kOff);
  if (!ProductClassOne(context)) add(6304, u"Separator Page", kSeparatorPage);
  if (AlternateOffered()) add(7466, u"Separator page (Alternate)", kAlternate);
}

// The Paper/Quality page's source list: the queue's automatic source, then
// the source item's other options the engine does not constrain.
void CSeparatorPage::FillSourceList(PageContext* context) {
  CJXPaperMediaTab::FillSourceCombo(GetDlgItem(window_, kSource), context);
}

void CSeparatorPage::FillMediaTypeList(PageContext* context) {
  HWND list = GetDlgItem(window_, kMediaType);
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  OPTITEM* item = ItemById(Core(context), kMediaTypeItem);
  for (int i = 0; item && i < item->pOptType->Count; ++i) {
    const OPTPARAM& p = item->pOptType->pOptParam[i];
    if (!IsText(p.pData) || (p.Flags & (OPTPF_HIDE | OPTPF_DISABLED)) || u16string(p.pData) == u" ") continue;
    const LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.pData));
    if (at >= 0) SendMessageW(list, CB_SETITEMDATA, WPARAM(at), LPARAM(i));
  }
}

void CSeparatorPage::SelectStoredSource(PageContext* context, uint32_t sourceId) {
  HWND list = GetDlgItem(window_, kSource);
  const PrinterQueueInfo* queue = context->queueInfo;
  int entry = 0;
  if (queue && queue->binNumbers && queue->binCount && sourceId != queue->binNumbers[0]) {
    for (DWORD k = 1; k < queue->binCount; ++k) {
      if (queue->binNumbers[k] != sourceId) continue;
      const int found = FindEntry(list, sources_.NameAt(int(k)));
      if (found >= 0) entry = found;
      break;
    }
  }
  Select(list, entry);
}

void CSeparatorPage::SelectStoredMediaType(PageContext* context, uint32_t mediaId) {
  HWND list = GetDlgItem(window_, kMediaType);
  const int option = GetMediaTypeIndexForId(int32_t(mediaId), context);
  const int count = int(SendMessageW(list, CB_GETCOUNT, 0, 0));
  int entry = 0;
  for (int i = 0; i < count; ++i)
    if (SendMessageW(list, CB_GETITEMDATA, WPARAM(i), 0) == option) {
      entry = i;
      break;
    }
  Select(list, entry);
}

void CSeparatorPage::ShowSourceAndType(bool shown) {
  for (int id : {kSource, kMediaType, kSourceLabel, kTypeLabel}) Show(GetDlgItem(window_, id), shown);
}

void CSeparatorPage::EnableDetails(bool on) {
  for (const auto& box : kDetailBoxes) Enable(GetDlgItem(window_, box.id), on);
}

void CSeparatorPage::Open(HWND window, PageContext* context) {
  window_ = window;
  separatorOn_ = alternate_ = 0;
  detailBits_ = 0;
  FillSelection(context);
  for (const auto& box : kDetailBoxes) CheckDlgButton(window_, box.id, BST_CHECKED);
  SetResourceText(6300, GetDlgItem(window_, kUserName), u"User name");
  SetResourceText(6301, GetDlgItem(window_, kFileName), u"File name");
  SetResourceText(6302, GetDlgItem(window_, kApplicationName), u"Application name");
  SetResourceText(6303, GetDlgItem(window_, kDateTime), u"Date and time");
  SetResourceText(849, GetDlgItem(window_, IDOK), u"OK");
  SetResourceText(850, GetDlgItem(window_, IDCANCEL), u"Cancel");
  SetResourceText(5117, window_, u"Separator Page Details");
  SetResourceText(5117, GetDlgItem(window_, kDetailsGroup), u"Separator Page Details");
  for (HWND child = GetWindow(window_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (GetDlgCtrlID(child) == -1 || GetDlgCtrlID(child) == 0xFFFF) SetWindowTextW(child, u"Separator Page Options");
  SetResourceText(830, GetDlgItem(window_, kSourceLabel), u"Source is:");
  SetResourceText(831, GetDlgItem(window_, kTypeLabel), u"Type is:");

  sources_.Build(context);
  FillSourceList(context);
  FillMediaTypeList(context);

  JXBlock working = Working(context);
  const uint32_t flags = working.U32(JXOffset::SeparatorPageFlags);
  HWND selection = GetDlgItem(window_, kSelection);
  const bool classOne = ProductClassOne(context);
  if (working.U32(JXOffset::SeparatorPageKind) != 0 && EntryOf(kSeparatorPage) >= 0) {
    Select(selection, EntryOf(kSeparatorPage));
    EnableDetails(true);
    separatorOn_ = 1;
  } else if ((flags & kAlternateBit) && EntryOf(kAlternate) >= 0) {
    alternate_ = 1;
    working.SetU32(JXOffset::SeparatorPageKind, 0);
    Select(selection, EntryOf(kAlternate));
    EnableDetails(true);
  } else {
    Select(selection, EntryOf(kOff));
    EnableDetails(false);
  }
  if (classOne) ShowSourceAndType(false);

  SelectStoredSource(context, working.U32(JXOffset::SeparatorPaperSource));
  SelectStoredMediaType(context, working.U32(JXOffset::SeparatorMediaType));
  Enable(GetDlgItem(window_, kSource), separatorOn_ != 0);
  Enable(GetDlgItem(window_, kMediaType), separatorOn_ != 0);
  detailBits_ = flags & (kUserNameBit | kFileNameBit | kApplicationBit | kDateTimeBit);
  for (const auto& box : kDetailBoxes)
    CheckDlgButton(window_, box.id, (detailBits_ & box.bit) ? BST_CHECKED : BST_UNCHECKED);
}

// ---- changes ----

void CSeparatorPage::ChooseOff(PageContext* context) {
  Select(GetDlgItem(window_, kSelection), EntryOf(kOff));
  separatorOn_ = alternate_ = 0;
  EnableDetails(false);
  Enable(GetDlgItem(window_, kSource), false);
  Enable(GetDlgItem(window_, kMediaType), false);
  ShowSourceAndType(!ProductClassOne(context));
}

void CSeparatorPage::Refuse(int textId, const char16_t* text) {
  char16_t message[kResourceStringChars] = {}, caption[kResourceStringChars] = {};
  const u16string shownText = LoadResourceString(uint32_t(textId), message) ? u16string(message) : u16string(text);
  const u16string shownCaption = LoadResourceString(6297, caption) ? u16string(caption) : u"Separator Selection";
  ShowMessage(window_, shownText.c_str(), shownCaption.c_str(), MB_OK);
}

void CSeparatorPage::OnSelectionChanged(PageContext* context) {
  HWND selection = GetDlgItem(window_, kSelection);
  const auto choice = Choice(SendMessageW(selection, CB_GETITEMDATA, WPARAM(Selected(selection)), 0));
  if (choice == kOff) {
    ChooseOff(context);
    return;
  }
  // A refused choice goes back to "Off" with all that "Off" means, so the
  // dialog never stores a kind the list does not show.
  IJXCoreUIHelper* core = Core(context);
  OPTITEM* order = ItemById(core, kPageOrderItem);
  if (order && order->Sel == 1) {
    Refuse(6293, u"Separator Page is constrained with page order Back to Front");
    ChooseOff(context);
    return;
  }
  if (Working(context).U32(JXOffset::ManualDuplex) != 0) {
    Refuse(6294, u"Separator Page is constrained with Manual Duplex");
    ChooseOff(context);
    return;
  }
  if (platform::EqualsNoCase(Option(core, u"FaceControl"), u"FaceUp")) {
    Refuse(6295, u"Separator Page is constrained with Face Up");
    ChooseOff(context);
    return;
  }
  if (choice == kAlternate) {
    if (Working(context).U32(JXOffset::JobRetentionMode) != JobStorageRules::kModeOff) {
      Refuse(7488, u"Separator Page (Alternate) is constrained with Job Storage");
      if (separatorOn_) Select(selection, EntryOf(kSeparatorPage));
      else ChooseOff(context);
      return;
    }
    alternate_ = 1;
    separatorOn_ = 0;
    EnableDetails(true);
    Enable(GetDlgItem(window_, kSource), false);
    Enable(GetDlgItem(window_, kMediaType), false);
    ShowSourceAndType(false);
    return;
  }
  separatorOn_ = 1;
  alternate_ = 0;
  EnableDetails(true);
  Enable(GetDlgItem(window_, kSource), true);
  Enable(GetDlgItem(window_, kMediaType), true);
  ShowSourceAndType(true);
}

void CSeparatorPage::OnMediaTypeChanged(PageContext* context) {
  HWND source = GetDlgItem(window_, kSource), media = GetDlgItem(window_, kMediaType);
  const int entry = Selected(media);
  if (entry < 0) return;
  const int option = int(SendMessageW(media, CB_GETITEMDATA, WPARAM(entry), 0));
  const u16string previous = Selected(source) >= 0 ? ComboText(source, Selected(source)) : u16string();
  // The sources the new media type allows: the engine marks the others
  // while the separator's type is set. The type is the separator sheet's
  // only; the document keeps its own.
  IJXCoreUIHelper* core = Core(context);
  const OPTITEM* documentType = ItemById(core, kMediaTypeItem);
  const LONG kept = documentType ? documentType->Sel : -1;
  SelectCoreFeatureOptionIndex(core, u"MediaType", option, 1);
  FillSourceList(context);
  if (kept >= 0 && kept != option) SelectCoreFeatureOptionIndex(core, u"MediaType", int(kept), 1);
  const int again = previous.empty() ? -1 : FindEntry(source, previous);
  Select(source, again >= 0 ? again : 0);
}

// ---- OK ----

void CSeparatorPage::SaveControls(PageContext* context) {
  JXBlock working = Working(context);
  const uint32_t details = kUserNameBit | kFileNameBit | kApplicationBit | kDateTimeBit;
  uint32_t flags = working.U32(JXOffset::SeparatorPageFlags);
  if (separatorOn_) {
    working.SetU32(JXOffset::SeparatorPageKind, 1);
    flags = (flags & ~(details | kAlternateBit)) | detailBits_;
    const PrinterQueueInfo* queue = context->queueInfo;
    const bool bins = queue && queue->binNumbers && queue->binCount;
    HWND source = GetDlgItem(window_, kSource), media = GetDlgItem(window_, kMediaType);
    uint32_t sourceId = bins ? queue->binNumbers[0] : 0;
    if (bins && Selected(source) >= 0) {
      const int position = sources_.PositionOf(ComboText(source, Selected(source)));
      if (position >= 0 && DWORD(position) < queue->binCount) sourceId = queue->binNumbers[position];
    }
    working.SetU32(JXOffset::SeparatorPaperSource, sourceId);
    const int entry = Selected(media);
    const int option = entry >= 0 ? int(SendMessageW(media, CB_GETITEMDATA, WPARAM(entry), 0)) : -1;
    working.SetU32(JXOffset::SeparatorMediaType, uint32_t(GetMediaTypeIdAt(option, context)));
  } else if (alternate_) {
    working.SetU32(JXOffset::SeparatorPageKind, 0);
    flags = (flags & ~details) | detailBits_ | kAlternateBit;
  } else {
    working.SetU32(JXOffset::SeparatorPageKind, 0);
    flags &= ~kAlternateBit;
  }
  working.SetU32(JXOffset::SeparatorPageFlags, flags);
}

bool CSeparatorPage::ShowHelp(const HELPINFO* info, PageContext* context) {
  if (!info) return false;
  for (const auto& h : kHelp) {
    if (h.id != info->iCtrlId) continue;
    const u16string path = Working(context).Text(finishing_fields::kHelpPath, 256);
    char16_t file[128] = {};
    CopyHelpFilePath(file, path.c_str());
    return ShowHtmlHelpTopic(file, window_, h.page) == 1;
  }
  return false;
}

INT_PTR CALLBACK CSeparatorPage::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    auto* request = reinterpret_cast<SeparatorPageRequest*>(message == WM_INITDIALOG
                                                                 ? lParam
                                                                 : GetWindowLongPtrW(window, DWLP_USER));
    if (!request || !request->dialog || !request->context || !request->context->treeView) {
      if (message == WM_INITDIALOG) SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    CSeparatorPage* self = request->dialog;
    PageContext* context = request->context;
    switch (message) {
      case WM_INITDIALOG:
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        self->Open(window, context);
        return TRUE;
      case WM_DRAWITEM: {
        const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!draw) return FALSE;
        const BYTE item = draw->CtlID == UINT(kSource) ? kSourceItem
                          : draw->CtlID == UINT(kMediaType) ? kMediaTypeItem
                                                            : 0;
        if (!item) return FALSE;
        context->treeView->DrawFeatureComboItem(nullptr, item, draw, draw->hwndItem);
        return TRUE;
      }
      case WM_HELP:
        self->ShowHelp(reinterpret_cast<const HELPINFO*>(lParam), context);
        return TRUE;
      case WM_CLOSE:
        EndDialog(window, 2);
        return TRUE;
      case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (id == kSelection && code == CBN_SELCHANGE) self->OnSelectionChanged(context);
        else if (id == kMediaType && code == CBN_SELCHANGE) self->OnMediaTypeChanged(context);
        else if (id == IDOK) {
          self->SaveControls(context);
          EndDialog(window, 1);
        } else if (id == IDCANCEL) {
          EndDialog(window, 2);
        } else {
          for (const auto& box : kDetailBoxes) {
            if (id != box.id) continue;
            if (IsDlgButtonChecked(window, id) == BST_CHECKED) self->detailBits_ |= box.bit;
            else self->detailBits_ &= ~box.bit;
          }
        }
        return TRUE;
      }
      default:
        return FALSE;
    }
  } catch (...) {
    return FALSE;
  }
}

INT_PTR RunSeparatorPageDialog(HMODULE templates, HMODULE strings, HWND owner, PageContext* context, int templateId) {
  if (!templates || !context || !context->treeView) return 0;
  CSeparatorPage dialog;
  dialog.SetResourceModule(strings);
  SeparatorPageRequest request{&dialog, context};
  return DialogBoxParamW(templates, MAKEINTRESOURCEW(templateId), owner, CSeparatorPage::DialogProc,
                         reinterpret_cast<LPARAM>(&request));
}
