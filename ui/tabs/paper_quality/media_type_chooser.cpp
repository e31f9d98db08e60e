// The popup form of the paper-type combo: the document's media type, the
// three media types chosen last (kept with the document's settings) and
// "More...", which opens a chooser over every media type of the model.
#include <string>
#include <vector>

#include "foundation/core_ui_helper.h"
#include "foundation/html_help.h"
#include "ui/core/jx_print_ui.h"
#include "ui/tabs/paper_media_tab.h"
#include "win32/compstui.h"
#include "win32/unidrv_ui.h"
#include "win32/user.h"

using std::u16string;

namespace {

constexpr size_t kRecentChars = 64;

bool IsText(const char16_t* text) { return reinterpret_cast<uintptr_t>(text) >= 0x10000; }

OPTITEM* MediaItem(PageContext* context) {
  IJXCoreUIHelper* core = context && context->treeView ? context->treeView->coreHelper() : nullptr;
  OPTITEM* item = nullptr;
  if (!core || GetCoreItemByDMPubID(core, 12, -1, &item) != kCoreOk || !item || !item->pOptType) return nullptr;
  return item;
}

u16string EntryText(HWND combo, int i) {
  const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(i), 0);
  if (length == CB_ERR) return u16string();
  u16string text(size_t(length) + 1, u'\0');
  SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text.data()));
  text.resize(size_t(length));
  return text;
}

void SelectExact(HWND combo, const char16_t* text) {
  const LRESULT at = text ? SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text))
                          : CB_ERR;
  SendMessageW(combo, CB_SETCURSEL, at == CB_ERR ? 0 : WPARAM(at), 0);
}

// The selected option's name, or null when it has none or is hidden.
const char16_t* SelectedName(const OPTITEM* item) {
  if (!item || item->Sel < 0 || item->Sel >= item->pOptType->Count) return nullptr;
  const OPTPARAM& p = item->pOptType->pOptParam[item->Sel];
  return IsText(p.pData) && !(p.Flags & OPTPF_HIDE) ? p.pData : nullptr;
}

}  // namespace

void CJXPaperMediaTab::FillPopupTypeList(HWND combo, PageContext* context) {
  if (!popupTypeListMode_ || !context || !context->treeView) return;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  OPTITEM* item = MediaItem(context);
  const PrinterQueueInfo* queue = context->queueInfo;
  if (!item || !queue || !queue->mediaTypeNumbers || !queue->mediaTypeNames) return;
  IJXCoreUIHelper* core = context->treeView->coreHelper();
  JXBlock working = context->treeView->workingSettings().View();
  const DWORD document = working.U32(4204);
  const int count = item->pOptType->Count;
  const char16_t* current = nullptr;
  for (int i = 0; i < count && DWORD(i) < queue->mediaTypeCount && !current; ++i) {
    const OPTPARAM& p = item->pOptType->pOptParam[i];
    if (queue->mediaTypeNumbers[i] == document && !(p.Flags & OPTPF_HIDE) && IsText(p.pData)) current = p.pData;
  }
  auto add = [&](const char16_t* text) {
    // A name is listed once, whether it is the current or a recent type.
    if (SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text)) == CB_ERR)
      SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  };
  if (!core->HasFeature(u"JXZQDMediaTypeTreeviewCount", -1, 0)) {
    if (current) add(current);
    else if (count > 0 && IsText(item->pOptType->pOptParam[0].pData)) add(item->pOptType->pOptParam[0].pData);
  }
  u16string recent[3];
  for (int k = 0; k < 3; ++k) recent[k] = working.Text(JXOffset::PaperTexts + size_t(k) * kRecentChars * 2, kRecentChars);
  for (int i = 0; i < count; ++i) {
    const OPTPARAM& p = item->pOptType->pOptParam[i];
    if (!IsText(p.pData) || (p.Flags & OPTPF_HIDE)) continue;
    for (const u16string& r : recent)
      if (!r.empty() && r == p.pData) {
        add(p.pData);
        break;
      }
  }
  char16_t more[256] = {};
  if (LoadStringForUILanguage(resourceModule(), 3119, more, 256) <= 0) std::char_traits<char16_t>::copy(more, u"More...", 8);
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(more));
  SelectExact(combo, SelectedName(item));
}

void CJXPaperMediaTab::RestorePopupTypeSelection(HWND combo, PageContext* context) {
  if (!popupTypeListMode_) return;
  SelectExact(combo, SelectedName(MediaItem(context)));
}

void CJXPaperMediaTab::AddChosenMediaType(PageContext* context, const char16_t* name) {
  HWND combo = control(paper_ids::kTypeCombo);
  if (name && popupTypeListMode_ && u16string(name) != u" " && context && context->treeView) {
    const u16string chosen = u16string(name).substr(0, kRecentChars - 1);
    const int count = int(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    bool listed = false;
    for (int i = 0; i + 1 < count && !listed; ++i) listed = EntryText(combo, i) == name;
    JXBlock working = context->treeView->workingSettings().View();
    auto slot = [&](int k) { return JXOffset::PaperTexts + size_t(k) * kRecentChars * 2; };
    u16string recent[3];
    for (int k = 0; k < 3; ++k) recent[k] = working.Text(slot(k), kRecentChars);
    bool stored = listed;
    for (int k = 0; k < 3 && !stored; ++k) stored = !recent[k].empty() && recent[k] == chosen;
    for (int k = 0; k < 3 && !stored; ++k)
      if (recent[k].empty()) {
        working.SetText(slot(k), kRecentChars, chosen);
        stored = true;
      }
    if (!stored) {
      // All three are full: the oldest drops out.
      working.SetText(slot(0), kRecentChars, recent[1]);
      working.SetText(slot(1), kRecentChars, recent[2]);
      working.SetText(slot(2), kRecentChars, chosen);
    }
  }
  FillPopupTypeList(combo, context);
  SelectExact(combo, name);
}

void CJXPaperMediaTab::SetChooserTexts(HWND chooser) {
  SetResourceText(849, GetDlgItem(chooser, IDOK), u"OK");
  SetResourceText(850, GetDlgItem(chooser, IDCANCEL), u"Cancel");
  SetResourceText(3152, chooser, u"Type is:");
}

void CJXPaperMediaTab::ShowChooser(HWND page, PageContext* context) {
  OPTITEM* item = MediaItem(context);
  chooserOpenedWith = item ? item->Sel : -1;
  chooserValid_ = 0;
  chooserText_[0] = 0;
  const int id = context->treeView->rightToLeft() ? IDD_DLG_MEDIATYPE_TREEVIEW_POPUP_RTL
                                                  : IDD_DLG_MEDIATYPE_TREEVIEW_POPUP;
  const INT_PTR result = DialogBoxParamW(uiModule_, MAKEINTRESOURCEW(id), page, MediaTypeChooserProc,
                                         reinterpret_cast<LPARAM>(context));
  HWND combo = control(paper_ids::kTypeCombo);
  if (result == 1) {
    FillPopupTypeList(combo, context);
    SelectExact(combo, SelectedName(MediaItem(context)));
    return;
  }
  // Cancel keeps the media type the chooser opened with, not the one browsed last.
  if (chooserOpenedWith >= 0) SelectCoreItemByDMPubID(context->treeView->coreHelper(), 12, -1, chooserOpenedWith);
  RestorePopupTypeSelection(combo, context);
}

namespace {

// The chooser's one control with a topic is the media-type tree, which
// shows the topic of the media-type item.
void ShowChooserHelp(PageContext* context, HWND window) {
  int32_t help = -1;
  context->treeView->SyncControlWithFeature(12, nullptr, nullptr, nullptr, nullptr, 6, 0, 0, &help);
  const HelpTopicRow rows[] = {{paper_ids::kMediaTree, help}};
  char16_t topic[32] = {};
  if (!CJXUtility::GetControlHelpTopic(window, rows, 0, topic, 32)) return;
  char16_t path[128] = {};
  const u16string file = context->treeView->workingSettings().View().Text(10336, 256);
  CopyHelpFilePath(path, file.c_str());
  ShowHtmlHelpTopic(path, window, topic);
}

}  // namespace

INT_PTR CALLBACK MediaTypeChooserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    if (message == WM_INITDIALOG) {
      auto* context = reinterpret_cast<PageContext*>(lParam);
      auto* tab = context ? static_cast<CJXPaperMediaTab*>(context->tab) : nullptr;
      if (!tab) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
      }
      tab->SetChooserTexts(dialog);
      EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
      HWND tree = GetDlgItem(dialog, paper_ids::kMediaTree);
      CJXUtility::ResetTreeInsertion();
      if (context->xmlParser) context->xmlParser->FillMediaTypeTree(tree, context->treeView->coreHelper(), tab->resourceModule(), nullptr);
      std::vector<u16string> user;
      IJXCoreUIHelper* core = context->treeView->coreHelper();
      if (core && GetUserDefinedMediaNames(core->GetPrinterHandle(), &user) && !user.empty()) {
        char16_t custom[260] = {};
        if (LoadStringForUILanguage(tab->resourceModule(), 1018, custom, 260) <= 0)
          std::char_traits<char16_t>::copy(custom, u"Custom", 7);
        HTREEITEM group = CJXUtility::InsertTreeItem(tree, custom, 2);
        for (const u16string& name : user) CJXUtility::InsertTreeItem(tree, name.c_str(), 3);
        if (group) SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(group));
      }
      SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
      return FALSE;
    }
    auto* context = reinterpret_cast<PageContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
    auto* tab = context ? static_cast<CJXPaperMediaTab*>(context->tab) : nullptr;
    switch (message) {
      case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (!header || int(header->code) != int(TVN_SELCHANGEDW)) return FALSE;
        if (!tab) {
          SetLastError(ERROR_INVALID_DATA);
          return FALSE;
        }
        const auto* change = reinterpret_cast<const NMTREEVIEWW*>(lParam);
        char16_t text[64] = {};
        TVITEMW item{};
        item.mask = TVIF_TEXT;
        item.hItem = change->itemNew.hItem;
        item.pszText = text;
        item.cchTextMax = 64;
        SendMessageW(header->hwndFrom, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        const int found = SelectMediaTypeByName(context, text);
        std::char_traits<char16_t>::copy(tab->chooserText_, text, std::char_traits<char16_t>::length(text) + 1);
        tab->chooserValid_ = found ? 1 : 0;
        EnableWindow(GetDlgItem(dialog, IDOK), found ? TRUE : FALSE);
        return FALSE;
      }
      case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
          if (tab && tab->chooserValid_) tab->AddChosenMediaType(context, tab->chooserText_);
          EndDialog(dialog, 1);
          return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
          EndDialog(dialog, 2);
          return TRUE;
        }
        return FALSE;
      case WM_HELP: {
        if (!tab || !context->treeView) {
          SetLastError(ERROR_INVALID_DATA);
          return FALSE;
        }
        const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
        ShowChooserHelp(context, info ? static_cast<HWND>(info->hItemHandle) : nullptr);
        return FALSE;
      }
      case WM_CONTEXTMENU: {
        if (!tab || !context->treeView) {
          SetLastError(ERROR_INVALID_DATA);
          return FALSE;
        }
        // A click on the dialog itself names the control under the point.
        HWND window = reinterpret_cast<HWND>(wParam);
        if (window == dialog) {
          POINT at{short(LOWORD(lParam)), short(HIWORD(lParam))};
          ScreenToClient(dialog, &at);
          window = ChildWindowFromPoint(dialog, at);
          if (window == dialog) window = nullptr;
        }
        if (window && IsWindowVisible(window)) ShowChooserHelp(context, window);
        return FALSE;
      }
      default:
        return FALSE;
    }
  } catch (...) {
    return FALSE;
  }
}
