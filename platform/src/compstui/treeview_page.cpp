// The tree-view page of an item-tree group: the OPTITEMs as a tree (by
// Level; hidden items and what lies below them are left out), and for the
// selected item the option control its OPTTYPE asks for. A change made in
// that control sets the item's Sel and OPTIF_CHANGED, and an item marked
// OPTIF_CALLBACK is then reported to the group's callback with the old
// selection; when the callback answers that items changed, the page reads
// every item's flags again. The page's own moments (items created, page
// active, page left, apply, undo) reach the callback too.
#include <algorithm>
#include <cstring>
#include <map>

#include "compstui_internal.h"
#include "platform/compstui_test.h"
#include "platform/sheet_test.h"
#include "platform/text.h"
#include "platform/user_test.h"
#include "win32/commctrl.h"

namespace platform::compstui {

// Edits the caller's OPTITEMs in place through one tree and one option control at a time.
// TreePageProc turns messages into Choose, Undo or a callback; Answered rebuilds everything when
// the callback reports changed items. BuildTree fills the tree and ends in ShowOption, which fills
// the control for the current item. They share a TreePage, stored in the window at WM_INITDIALOG;
// while its refreshing flag is set, notices caused by the page's own filling are ignored. The
// functions at the end find that state from the window and work the real controls as a person
// would.
struct TreePage {
  Node* node = nullptr;   // the page's node
  Node* group = nullptr;  // the item-tree group
  COMPROPSHEETUI* cps = nullptr;
  HWND page = nullptr;
  HWND tree = nullptr;
  // Minus one when nothing is selected; Item turns that into null.
  int current = -1;  // index of the selected OPTITEM
  // Filled anew by each BuildTree, since deleting the tree's items makes the old handles
  // worthless.
  std::map<HTREEITEM, int> items;
  std::vector<LONG> savedSel;     // as the page found them, for Undo
  std::vector<DWORD> savedChecks; // the extended check boxes' OPTIF_ECB_CHECKED
  // Needed because hidden options get no entry: with options 0, 1 (hidden) and 2 it holds {0, 2},
  // so entry 1 stands for option 2.
  std::vector<int> listParams;    // the option control's entries -> OPTPARAM index
  std::u16string title;
  bool refreshing = false;
};

namespace {

// The page's template: an empty child dialog; the controls come at WM_INITDIALOG.
struct alignas(4) PageTemplate {
  // A dialog template in memory must be aligned to four bytes and have these three words right
  // behind the header. Zeros mean no menu, the default dialog class and no title.
  DLGTEMPLATE header;
  WORD menu, cls, title;
};
const PageTemplate kTemplate = {{WS_CHILD | DS_CONTROL, 0, 0, 0, 0, 250, 200}, 0, 0, 0};

// Checks the range, so callers can pass current as it is and test for null.
OPTITEM* Item(TreePage& t, int i) {
  if (!t.cps || i < 0 || i >= t.cps->cOptItem) return nullptr;
  return &t.cps->pOptItem[i];
}

std::u16string Text(TreePage& t, LPCWSTR s) { return TextOrResource(t.cps->hInstCaller, s); }

HWND Control(TreePage& t, int id) { return GetDlgItem(t.page, id); }

// Asks the group's callback and returns its action. A missing callback or an exception counts as
// no action, so callers need no special case.
LONG Callback(TreePage& t, WORD reason, OPTITEM* cur, LONG oldSel) {
  if (!t.cps->pfnCallBack) return CPSUICB_ACTION_NONE;
  CPSUICBPARAM p{};
  p.cbSize = sizeof p;
  p.Reason = reason;
  p.hDlg = t.page;
  p.pOptItem = t.cps->pOptItem;
  p.cOptItem = t.cps->cOptItem;
  // Without a current item the first one stands in; the check-box flag below is read from
  // whichever was picked.
  p.pCurItem = cur ? cur : t.cps->pOptItem;
  p.Flags = p.pCurItem && (p.pCurItem->Flags & OPTIF_ECB_CHECKED) ? CPSUICBF_ECB_CHECKED : 0;
  p.OldSel = oldSel;
  p.UserData = t.cps->UserData;
  try {
    return t.cps->pfnCallBack(&p);
  } catch (...) {
    return CPSUICB_ACTION_NONE;
  }
}

// A control that is hidden is also disabled, whatever the caller passes for enable.
void Show(TreePage& t, int id, bool show, bool enable = true) {
  if (HWND c = Control(t, id)) {
    ShowWindow(c, show ? SW_SHOW : SW_HIDE);
    EnableWindow(c, show && enable ? TRUE : FALSE);
  }
}

// Range of a number-like option: OPTPARAM 1 holds the low end in IconID and
// the high end in lParam.
void Range(OPTITEM& it, LONG* lo, LONG* hi) {
  *lo = 0;
  *hi = 100;
  // Both ends come from the second OPTPARAM, so at least two must exist; otherwise the range stays
  // 0 to 100.
  if (it.pOptType && it.pOptType->Count >= 2 && it.pOptType->pOptParam) {
    *lo = (LONG)it.pOptType->pOptParam[1].IconID;
    *hi = (LONG)it.pOptType->pOptParam[1].lParam;
  }
}

// Shows the option control of the selected item, filled from its OPTTYPE.
void ShowOption(TreePage& t) {
  // The option controls lie on top of each other, so all are hidden before the one that fits is
  // shown.
  for (int id : {kTreePageList, kTreePageListBox, kTreePageEdit, kTreePageTrack, kTreePageCheck, kTreePagePush,
                 kTreePageExtPush, kTreePageExtCheck, kTreePageRadio, kTreePageRadio + 1, kTreePageRadio + 2})
    Show(t, id, false);
  t.listParams.clear();
  OPTITEM* it = Item(t, t.current);
  // Done before the null check so that the name is cleared when nothing is selected.
  SetWindowTextW(Control(t, kTreePageName), it ? Text(t, it->pName).c_str() : u"");
  if (!it) return;
  // Setting text in the edit control sends EN_CHANGE; without the flag it would come back as a
  // person's input.
  t.refreshing = true;
  bool enabled = !(it->Flags & OPTIF_DISABLED);
  OPTTYPE* ot = it->pOptType;
  // A disabled type shows no option control, but the extended button or check box further down may
  // still appear.
  if (ot && ot->pOptParam && !(ot->Flags & OPTTF_TYPE_DISABLED)) {
    switch (ot->Type) {
      case TVOT_2STATES:
      case TVOT_3STATES:
        // Bounded by Count as well, so a three-state type with two options fills two buttons and
        // the third stays hidden.
        for (int i = 0; i < (ot->Type == TVOT_2STATES ? 2 : 3) && i < ot->Count; ++i) {
          HWND r = Control(t, kTreePageRadio + i);
          SetWindowTextW(r, Text(t, ot->pOptParam[i].pData).c_str());
          SendMessageW(r, BM_SETCHECK, it->Sel == i ? BST_CHECKED : BST_UNCHECKED, 0);
          Show(t, kTreePageRadio + i, !(ot->pOptParam[i].Flags & OPTPF_HIDE),
               enabled && !(ot->pOptParam[i].Flags & OPTPF_DISABLED));
        }
        break;
      case TVOT_COMBOBOX:
      case TVOT_LISTBOX:
      case TVOT_NSTATES_EX: {
        bool list = ot->Type == TVOT_LISTBOX;
        HWND c = Control(t, list ? kTreePageListBox : kTreePageList);
        SendMessageW(c, list ? LB_RESETCONTENT : CB_RESETCONTENT, 0, 0);
        int selected = -1;
        for (int i = 0; i < ot->Count; ++i) {
          if (ot->pOptParam[i].Flags & OPTPF_HIDE) continue;
          std::u16string text = Text(t, ot->pOptParam[i].pData);
          SendMessageW(c, list ? LB_ADDSTRING : CB_ADDSTRING, 0, (LPARAM)text.c_str());
          // The position is the number of entries added so far, not i, as hidden options were
          // skipped.
          if (i == it->Sel) selected = (int)t.listParams.size();
          t.listParams.push_back(i);
        }
        // Stays -1 when Sel names a hidden or missing option, which clears the selection in the
        // control.
        SendMessageW(c, list ? LB_SETCURSEL : CB_SETCURSEL, (WPARAM)selected, 0);
        Show(t, list ? kTreePageListBox : kTreePageList, true, enabled);
        break;
      }
      case TVOT_UDARROW:
      case TVOT_EDITBOX: {
        HWND e = Control(t, kTreePageEdit);
        if (ot->Type == TVOT_EDITBOX)
          SetWindowTextW(e, it->pSel ? it->pSel : u"");
        else
          SetWindowTextW(e, platform::FromUtf8(std::to_string(it->Sel)).c_str());
        Show(t, kTreePageEdit, true, enabled);
        break;
      }
      case TVOT_TRACKBAR:
      case TVOT_SCROLLBAR: {
        LONG lo, hi;
        Range(*it, &lo, &hi);
        HWND tb = Control(t, kTreePageTrack);
        // The range goes in before the position, because a trackbar limits the position to its
        // current range.
        SendMessageW(tb, TBM_SETRANGEMIN, FALSE, lo);
        SendMessageW(tb, TBM_SETRANGEMAX, FALSE, hi);
        SendMessageW(tb, TBM_SETPOS, TRUE, it->Sel);
        Show(t, kTreePageTrack, true, enabled);
        break;
      }
      case TVOT_CHKBOX: {
        HWND c = Control(t, kTreePageCheck);
        SetWindowTextW(c, Text(t, ot->pOptParam[0].pData).c_str());
        SendMessageW(c, BM_SETCHECK, it->Sel ? BST_CHECKED : BST_UNCHECKED, 0);
        Show(t, kTreePageCheck, true, enabled);
        break;
      }
      case TVOT_PUSHBUTTON:
        SetWindowTextW(Control(t, kTreePagePush), Text(t, ot->pOptParam[0].pData).c_str());
        Show(t, kTreePagePush, true, enabled);
        break;
      default: NoteUnsupported(u"option type", ot->Type); break;
    }
  }
  // The extended push button or check box beside the option.
  if (it->pExtPush && !(it->Flags & OPTIF_EXT_HIDE)) {
    // A disabled item also disables its extended control, even if OPTIF_EXT_DISABLED is not set.
    bool extEnabled = enabled && !(it->Flags & OPTIF_EXT_DISABLED);
    // This flag decides whether pExtPush or pExtChkBox is read for the title.
    if (it->Flags & OPTIF_EXT_IS_EXTPUSH) {
      SetWindowTextW(Control(t, kTreePageExtPush), Text(t, it->pExtPush->pTitle).c_str());
      Show(t, kTreePageExtPush, true, extEnabled);
    } else {
      HWND c = Control(t, kTreePageExtCheck);
      SetWindowTextW(c, Text(t, it->pExtChkBox->pTitle).c_str());
      SendMessageW(c, BM_SETCHECK, (it->Flags & OPTIF_ECB_CHECKED) ? BST_CHECKED : BST_UNCHECKED, 0);
      Show(t, kTreePageExtCheck, true, extEnabled);
    }
  }
  t.refreshing = false;
}

// The tests run in order of rank, so an item flagged with both stop and warning shows stop. Zero
// means no overlay. Sel is used as an index for the constrained check only after a range test, and
// not for an edit box, whose value is text.
UINT Overlay(const OPTITEM& it) {
  if (it.Flags & OPTIF_OVERLAY_STOP_ICON) return INDEXTOOVERLAYMASK(2);
  if (it.Flags & OPTIF_OVERLAY_NO_ICON) return INDEXTOOVERLAYMASK(3);
  if (it.Flags & OPTIF_OVERLAY_WARNING_ICON) return INDEXTOOVERLAYMASK(1);
  // An item whose chosen option is marked constrained carries the warning too.
  if (it.pOptType && it.pOptType->pOptParam && it.Sel >= 0 && it.Sel < it.pOptType->Count &&
      it.pOptType->Type != TVOT_EDITBOX &&
      (it.pOptType->pOptParam[it.Sel].Flags & OPTPF_OVERLAY_WARNING_ICON))
    return INDEXTOOVERLAYMASK(1);
  return 0;
}

// What the tree shows for an item: its name, and after a colon the value it
// holds, so a person reads every setting without picking it.
std::u16string Label(TreePage& t, const OPTITEM& it) {
  // Builds "name: value". An item named Copies with Sel 3 and the unit "sheets" reads "Copies: 3
  // sheets"; with no value to show, the name stands alone without a colon.
  std::u16string name = Text(t, it.pName);
  const OPTTYPE* ot = it.pOptType;
  if (!ot || !ot->pOptParam || ot->Count <= 0) return name;
  std::u16string value;
  switch (ot->Type) {
    case TVOT_2STATES:
    case TVOT_3STATES:
    case TVOT_COMBOBOX:
    case TVOT_LISTBOX:
    case TVOT_NSTATES_EX:
      // A Sel outside the options leaves the value empty.
      if (it.Sel >= 0 && it.Sel < ot->Count) value = Text(t, ot->pOptParam[it.Sel].pData);
      break;
    case TVOT_CHKBOX: value = it.Sel ? u"On" : u"Off"; break;
    case TVOT_EDITBOX: value = it.pSel ? it.pSel : u""; break;
    case TVOT_UDARROW:
    case TVOT_TRACKBAR:
    case TVOT_SCROLLBAR: {
      // OPTPARAM 0 holds the unit the number is counted in.
      value = platform::FromUtf8(std::to_string(it.Sel));
      std::u16string unit = Text(t, ot->pOptParam[0].pData);
      if (!unit.empty()) value += u" " + unit;
      break;
    }
    default: break;
  }
  return value.empty() ? name : name + u": " + value;
}

// (Re)builds the tree from the items' levels and flags; the selection stays
// on its item while that is still shown.
void BuildTree(TreePage& t) {
  // Deleting and selecting tree items sends selection notices, which would otherwise overwrite
  // current in the middle of the rebuild.
  t.refreshing = true;
  SendMessageW(t.tree, TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT);
  t.items.clear();
  std::vector<std::pair<int, HTREEITEM>> parents;  // (level, item)
  // Which items show: not hidden themselves nor below a hidden item, named,
  // and, for a heading without options of its own, with something shown
  // below it.
  const int count = t.cps->cOptItem;
  std::vector<bool> shown((size_t)std::max(0, count), false);
  // hiddenBelow is the level of the hidden item being skipped under, or -1. With levels 0, 1
  // (hidden), 2, 1, the third item is dropped and the fourth, back at level 1, is judged on its
  // own flags.
  for (int i = 0, hiddenBelow = -1; i < count; ++i) {
    const OPTITEM& it = t.cps->pOptItem[i];
    if (hiddenBelow >= 0 && it.Level > hiddenBelow) continue;
    hiddenBelow = -1;
    if ((it.Flags & OPTIF_HIDE) || Text(t, it.pName).empty()) {
      hiddenBelow = it.Level;
      continue;
    }
    shown[(size_t)i] = true;
  }
  // Runs backwards so that inner headings are settled before the outer ones that depend on them. A
  // heading at level 0 holding just an empty heading at level 1 disappears along with it.
  for (int i = count - 1; i >= 0; --i) {
    const OPTITEM& it = t.cps->pOptItem[i];
    if (!shown[(size_t)i] || it.pOptType) continue;
    bool below = false;
    // The items below a heading are those that follow it with a higher level; the first one at its
    // own level or less ends the search.
    for (int k = i + 1; k < count && t.cps->pOptItem[k].Level > it.Level && !below; ++k) below = shown[(size_t)k];
    shown[(size_t)i] = below;
  }
  HTREEITEM keep = nullptr, initial = nullptr, first = nullptr;
  for (int i = 0; i < count; ++i) {
    OPTITEM& it = t.cps->pOptItem[i];
    int level = it.Level;
    if (!shown[(size_t)i]) continue;
    while (!parents.empty() && parents.back().first >= level) parents.pop_back();
    std::u16string name = Label(t, it);
    TVINSERTSTRUCTW ins{};
    // The stack holds the chain of shown ancestors, and entries at this level or deeper have been
    // popped. Levels 0, 1, 1 put both later items under the first; a jump from 0 to 2 still makes
    // a direct child.
    ins.hParent = parents.empty() ? TVI_ROOT : parents.back().second;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE;
    ins.item.pszText = name.data();
    // The tree item carries its index in the OPTITEM array.
    ins.item.lParam = i;
    ins.item.stateMask = TVIS_OVERLAYMASK | TVIS_EXPANDED;
    ins.item.state = Overlay(it) | ((it.Flags & OPTIF_COLLAPSE) ? 0 : TVIS_EXPANDED);
    HTREEITEM h = (HTREEITEM)SendMessageW(t.tree, TVM_INSERTITEMW, 0, (LPARAM)&ins);
    // A failed insertion is skipped, and what lies below it then hangs under the nearest ancestor
    // that was inserted.
    if (!h) continue;
    t.items[h] = i;
    parents.push_back({level, h});
    if (!first) first = h;
    if (i == t.current) keep = h;
    if (!initial && (it.Flags & OPTIF_INITIAL_TVITEM)) initial = h;
  }
  // The item selected before the rebuild comes first, then the one marked OPTIF_INITIAL_TVITEM,
  // then the topmost. All are null for an empty tree, and current becomes -1.
  HTREEITEM select = keep ? keep : initial ? initial : first;
  t.current = select ? t.items[select] : -1;
  if (select) SendMessageW(t.tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)select);
  t.refreshing = false;
  // Called directly, because the notice from selecting the item was ignored while refreshing was
  // set.
  ShowOption(t);
}

void Answered(TreePage& t, LONG action) {
  // Other answers change nothing on the page and leave the OPTIF_CHANGED marks standing.
  if (action != CPSUICB_ACTION_OPTIF_CHANGED && action != CPSUICB_ACTION_REINIT_ITEMS) return;
  // Every item's flags are read again; what was marked changed is redrawn.
  BuildTree(t);
  // The marks are cleared on all items, including the one whose change led to the callback.
  for (int i = 0; i < t.cps->cOptItem; ++i) t.cps->pOptItem[i].Flags &= ~(DWORD)OPTIF_CHANGED;
}

// Redraws one item after its own change (its value changed, its warning
// may come or go).
void Redraw(TreePage& t, int index) {
  // The map is keyed by handle, so the index is searched for. An item that is not shown has no
  // entry and nothing is sent.
  for (auto& [h, i] : t.items) {
    if (i != index) continue;
    std::u16string label = Label(t, t.cps->pOptItem[index]);
    TVITEMW tv{};
    tv.mask = TVIF_STATE | TVIF_HANDLE | TVIF_TEXT;
    tv.pszText = label.data();
    tv.hItem = h;
    // Limits the update to the overlay, so the item keeps its expanded or collapsed state.
    tv.stateMask = TVIS_OVERLAYMASK;
    tv.state = Overlay(t.cps->pOptItem[index]);
    SendMessageW(t.tree, TVM_SETITEMW, 0, (LPARAM)&tv);
  }
}

// Tells the sheet that the page has unsaved changes, which enables its Apply button.
void Changed(TreePage& t) { SendMessageW(GetParent(t.page), PSM_CHANGED, (WPARAM)t.page, 0); }

// A person's choice of option `sel` for the selected item.
void Choose(TreePage& t, LONG sel) {
  OPTITEM* it = Item(t, t.current);
  if (!it || (it->Flags & OPTIF_DISABLED)) return;
  // The disabled test uses sel as an option index. The three numeric types are left out because
  // their sel is a quantity: 2 there means the number two, not option 2.
  if (it->pOptType && it->pOptType->pOptParam && sel >= 0 && sel < it->pOptType->Count &&
      it->pOptType->Type != TVOT_UDARROW && it->pOptType->Type != TVOT_TRACKBAR &&
      it->pOptType->Type != TVOT_SCROLLBAR && (it->pOptType->pOptParam[sel].Flags & OPTPF_DISABLED)) {
    // A disabled option cannot be chosen: the control goes back.
    ShowOption(t);
    return;
  }
  // Choosing the present value again does nothing, so repeated notices for one change cause one
  // callback.
  if (it->Sel == sel) return;
  // Kept before the write, as the callback is told the old selection while the item already holds
  // the new one.
  LONG old = it->Sel;
  it->Sel = sel;
  it->Flags |= OPTIF_CHANGED;
  Redraw(t, t.current);
  Changed(t);
  // Comes last because Answered may rebuild the tree and the option control.
  if (it->Flags & OPTIF_CALLBACK) Answered(t, Callback(t, CPSUICB_REASON_SEL_CHANGED, it, old));
}

// Takes the state Undo goes back to: once when the page is created and again after each accepted
// apply. Both lists run parallel to the item array.
void Save(TreePage& t) {
  t.savedSel.clear();
  t.savedChecks.clear();
  for (int i = 0; i < t.cps->cOptItem; ++i) {
    t.savedSel.push_back(t.cps->pOptItem[i].Sel);
    t.savedChecks.push_back(t.cps->pOptItem[i].Flags & OPTIF_ECB_CHECKED);
  }
}

void Undo(TreePage& t) {
  for (int i = 0; i < t.cps->cOptItem && i < (int)t.savedSel.size(); ++i) {
    OPTITEM& it = t.cps->pOptItem[i];
    bool editText = it.pOptType && it.pOptType->Type == TVOT_EDITBOX;
    // An edit box keeps its text in the caller's buffer, which Save does not copy, so its value is
    // left alone.
    if (!editText) it.Sel = t.savedSel[(size_t)i];
    // Puts back the check-box bit alone; the item's other flags keep their present state.
    it.Flags = (it.Flags & ~(DWORD)OPTIF_ECB_CHECKED) | t.savedChecks[(size_t)i];
  }
  BuildTree(t);
  // The callback hears of it after the items are restored and redrawn; its answer may cause a
  // second rebuild.
  Answered(t, Callback(t, CPSUICB_REASON_ITEMS_REVERTED, t.cps->pOptItem, 0));
}

void CreateControls(TreePage& t) {
  HWND p = t.page;
  // Controls made without WS_VISIBLE stay out of sight until ShowOption picks one.
  auto make = [&](const char16_t* cls, const char16_t* text, DWORD style, int id, int x, int y, int w, int h) {
    return CreateWindowExW(0, cls, text, WS_CHILD | style, x, y, w, h, p, (HMENU)(uintptr_t)id, nullptr, nullptr);
  };
  // TVS_SHOWSELALWAYS keeps the selected item marked when the focus moves to the option control.
  t.tree = make(WC_TREEVIEWW, u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES |
                                       TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                kTreePageTree, 10, 10, 480, 250);
  make(WC_STATICW, u"", WS_VISIBLE, kTreePageName, 10, 270, 200, 20);
  // For a drop-down list the height of 200 includes the opened list, not just the closed box.
  make(WC_COMBOBOXW, u"", CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL, kTreePageList, 220, 268, 200, 200);
  make(WC_LISTBOXW, u"", LBS_NOTIFY | WS_TABSTOP | WS_VSCROLL | WS_BORDER, kTreePageListBox, 220, 268, 200, 80);
  make(WC_EDITW, u"", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, kTreePageEdit, 220, 268, 120, 24);
  make(TRACKBAR_CLASSW, u"", WS_TABSTOP, kTreePageTrack, 220, 268, 200, 30);
  make(WC_BUTTONW, u"", BS_AUTOCHECKBOX | WS_TABSTOP, kTreePageCheck, 220, 268, 200, 20);
  make(WC_BUTTONW, u"", BS_PUSHBUTTON | WS_TABSTOP, kTreePagePush, 220, 268, 160, 28);
  // The first button opens a group, so that checking one clears the others. They stand at 268, 290
  // and 312.
  for (int i = 0; i < 3; ++i)
    make(WC_BUTTONW, u"", BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0), kTreePageRadio + i, 220, 268 + 22 * i, 200,
         20);
  make(WC_BUTTONW, u"", BS_PUSHBUTTON | WS_TABSTOP, kTreePageExtPush, 220, 340, 160, 28);
  make(WC_BUTTONW, u"", BS_AUTOCHECKBOX | WS_TABSTOP, kTreePageExtCheck, 220, 340, 200, 20);
  make(WC_BUTTONW, u"&Undo", BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, kTreePageUndo, 280, 370, 100, 28);
  make(WC_BUTTONW, u"&Defaults", BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, kTreePageDefault, 390, 370, 100, 28);
  // No OK or Cancel of its own: the page only ever shows inside a sheet,
  // whose buttons end it (and take Return and Escape).
}

INT_PTR CALLBACK TreePageProc(HWND page, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_INITDIALOG) {
    // A page's WM_INITDIALOG carries its PROPSHEETPAGE record, whose lParam CreateTreePage set to
    // the TreePage.
    auto* t = reinterpret_cast<TreePage*>(reinterpret_cast<PROPSHEETPAGEW*>(lp)->lParam);
    SetWindowLongPtrW(page, DWLP_USER, (LONG_PTR)t);
    t->page = page;
    CreateControls(*t);
    // Saved before the callback runs, so Undo also takes back selections and check marks the
    // callback changes at creation.
    Save(*t);
    BuildTree(*t);
    Answered(*t, Callback(*t, CPSUICB_REASON_OPTITEMS_CREATED, t->cps->pOptItem, 0));
    return FALSE;
  }
  auto* t = reinterpret_cast<TreePage*>(GetWindowLongPtrW(page, DWLP_USER));
  // Messages that arrive before WM_INITDIALOG find no state yet.
  if (!t || !t->cps) return FALSE;
  switch (m) {
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lp);
      if (hdr->hwndFrom == t->tree) {
        // Notices from BuildTree's own deleting and selecting are dropped here.
        if (hdr->code == TVN_SELCHANGEDW && !t->refreshing) {
          auto* nm = reinterpret_cast<NMTREEVIEWW*>(lp);
          auto it = t->items.find(nm->itemNew.hItem);
          t->current = it == t->items.end() ? -1 : it->second;
          ShowOption(*t);
        }
        return FALSE;
      }
      // Zero accepts the notification. The sheet reads the answer from DWLP_MSGRESULT, and only if
      // the procedure returns TRUE.
      LRESULT answer = 0;
      switch (hdr->code) {
        case PSN_SETACTIVE: Answered(*t, Callback(*t, CPSUICB_REASON_SETACTIVE, t->cps->pOptItem, 0)); break;
        case PSN_KILLACTIVE: Answered(*t, Callback(*t, CPSUICB_REASON_KILLACTIVE, t->cps->pOptItem, 0)); break;
        case PSN_APPLY: {
          LONG action = Callback(*t, CPSUICB_REASON_APPLYNOW, t->cps->pOptItem, -1);
          // A refusal keeps the sheet open on this page; the marks, the saved state and the
          // group's owner are all left untouched.
          if (action == CPSUICB_ACTION_NO_APPLY_EXIT) {
            answer = PSNRET_INVALID_NOCHANGEPAGE;
            break;
          }
          Answered(*t, action);
          // Needed besides Answered, which clears the marks only for the two actions that report
          // changed items.
          for (int i = 0; i < t->cps->cOptItem; ++i) t->cps->pOptItem[i].Flags &= ~(DWORD)OPTIF_CHANGED;
          // From here on Undo returns to the applied values.
          Save(*t);
          // The group's owner learns that its items were applied.
          DeliverResult(t->group, CPSUI_OK);
          break;
        }
        default: return FALSE;
      }
      SetWindowLongPtrW(page, DWLP_MSGRESULT, answer);
      return TRUE;
    }
    case WM_COMMAND: {
      if (t->refreshing) return FALSE;
      int id = LOWORD(wp), code = HIWORD(wp);
      OPTITEM* it = Item(*t, t->current);
      if (id == kTreePageList && code == CBN_SELCHANGE) {
        int i = (int)SendMessageW((HWND)lp, CB_GETCURSEL, 0, 0);
        // Translates the list position into the option index, which differs once an option is
        // hidden.
        if (i >= 0 && i < (int)t->listParams.size()) Choose(*t, t->listParams[(size_t)i]);
      } else if (id == kTreePageListBox && code == LBN_SELCHANGE) {
        int i = (int)SendMessageW((HWND)lp, LB_GETCURSEL, 0, 0);
        if (i >= 0 && i < (int)t->listParams.size()) Choose(*t, t->listParams[(size_t)i]);
      } else if (id >= kTreePageRadio && id < kTreePageRadio + 3 && code == BN_CLICKED) {
        // The radio ids are consecutive, so the offset from the first is the option: the third
        // button chooses 2.
        Choose(*t, id - kTreePageRadio);
      } else if (id == kTreePageCheck && code == BN_CLICKED) {
        Choose(*t, SendMessageW((HWND)lp, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
      } else if (id == kTreePageEdit && code == EN_CHANGE && it && it->pOptType) {
        char16_t buf[260] = {};
        GetWindowTextW((HWND)lp, buf, 260);
        if (it->pOptType->Type == TVOT_EDITBOX) {
          // The caller's buffer: its size in characters rides in OPTPARAM 1's IconID.
          size_t cap = it->pOptType->Count >= 2 ? (size_t)it->pOptType->pOptParam[1].IconID : 0;
          // Without a buffer or a stated size nothing is written, and no change is reported.
          if (it->pSel && cap) {
            std::u16string text(buf);
            // One place is kept for the terminator: a size of 8 cuts "Landscape" to "Landsca", and
            // the copy below moves eight characters including the zero.
            text.resize(std::min(text.size(), cap - 1));
            std::memcpy(it->pSel, text.c_str(), (text.size() + 1) * sizeof(char16_t));
            it->Flags |= OPTIF_CHANGED;
            Changed(*t);
            if (it->Flags & OPTIF_CALLBACK) Answered(*t, Callback(*t, CPSUICB_REASON_SEL_CHANGED, it, 0));
          }
        } else {
          LONG lo, hi;
          Range(*it, &lo, &hi);
          std::string digits = platform::ToUtf8(buf);
          // Empty text or any other character leaves the old value, so clearing the field while
          // typing changes nothing. A number is brought into range: 250 with limits 1 and 99 is
          // stored as 99.
          if (!digits.empty() && digits.find_first_not_of("-0123456789") == std::string::npos)
            Choose(*t, std::clamp<LONG>((LONG)std::strtol(digits.c_str(), nullptr, 10), lo, hi));
        }
      } else if (id == kTreePagePush && code == BN_CLICKED && it) {
        // A press changes no selection, so the callback is asked whether or not OPTIF_CALLBACK is
        // set.
        Answered(*t, Callback(*t, CPSUICB_REASON_PUSHBUTTON, it, it->Sel));
      } else if (id == kTreePageExtPush && code == BN_CLICKED && it && it->pExtPush) {
        EXTPUSH* ep = it->pExtPush;
        // With a dialog procedure of its own the button runs that dialog modally over the page,
        // and the group's callback is not called.
        if ((ep->Flags & EPF_PUSH_TYPE_DLGPROC) && ep->DlgProc) {
          if (ep->Flags & EPF_USE_HDLGTEMPLATE)
            DialogBoxIndirectParamW(t->cps->hInstCaller, (LPCDLGTEMPLATEW)ep->hDlgTemplate, page, ep->DlgProc,
                                    (LPARAM)t->cps->UserData);
          else
            DialogBoxParamW(t->cps->hInstCaller, MAKEINTRESOURCEW(ep->DlgTemplateID), page, ep->DlgProc,
                            (LPARAM)t->cps->UserData);
        } else {
          Answered(*t, Callback(*t, CPSUICB_REASON_EXTPUSH, it, it->Sel));
        }
      } else if (id == kTreePageExtCheck && code == BN_CLICKED && it) {
        // The check box has already flipped itself on the click. ShowOption set it from this bit,
        // so flipping the bit keeps the two equal.
        it->Flags ^= OPTIF_ECB_CHECKED;
        it->Flags |= OPTIF_CHANGED;
        Changed(*t);
        Answered(*t, Callback(*t, CPSUICB_REASON_ECB_CHANGED, it, it->Sel));
      } else if (id == kTreePageUndo && code == BN_CLICKED) {
        Undo(*t);
      } else {
        return FALSE;
      }
      return TRUE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      // Positions passed during a drag are ignored, so the callback is not flooded. If both of
      // these codes arrive for one move, the second finds Sel unchanged in Choose.
      if ((HWND)lp == Control(*t, kTreePageTrack) && !t->refreshing &&
          (LOWORD(wp) == TB_THUMBPOSITION || LOWORD(wp) == TB_ENDTRACK)) {
        Choose(*t, (LONG)SendMessageW((HWND)lp, TBM_GETPOS, 0, 0));
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

}  // namespace

// Expects an item-tree group whose cps is already set, and a node that will outlive the page, as
// the page keeps a bare pointer to the state.
HPROPSHEETPAGE CreateTreePage(Node* pageNode, Node* group, const std::u16string& title) {
  auto t = std::make_unique<TreePage>();
  t->node = pageNode;
  t->group = group;
  t->cps = group->cps;
  t->title = title;
  PROPSHEETPAGEW psp{};
  psp.dwSize = sizeof psp;
  psp.dwFlags = PSP_DLGINDIRECT | PSP_USETITLE;
  psp.pResource = &kTemplate.header;
  psp.pszTitle = t->title.c_str();
  psp.pfnDlgProc = TreePageProc;
  psp.lParam = (LPARAM)t.get();
  HPROPSHEETPAGE h = CreatePropertySheetPageW(&psp);
  // On failure the local owner still holds the state and frees it.
  if (!h) return nullptr;
  // Ownership moves to the node, so the state lasts until the tree of groups is freed after the
  // sheet has ended.
  pageNode->tree.reset(t.release());
  return h;
}

// Defined here because TreePage is complete only in this file, while nodes are destroyed
// elsewhere.
void TreePageDeleter::operator()(TreePage* page) const { delete page; }

}  // namespace platform::compstui

namespace platform {

using namespace platform::compstui;

namespace {
TreePage* PageState(HWND page) {
  // Comparing the dialog procedure makes sure that DWLP_USER holds a TreePage before it is cast;
  // any other window gives null.
  if (!IsWindow(page) || GetWindowLongPtrW(page, DWLP_DLGPROC) != (LONG_PTR)&TreePageProc) return nullptr;
  return reinterpret_cast<TreePage*>(GetWindowLongPtrW(page, DWLP_USER));
}

// Gives -1 when the name is not in the tree, which Item then turns into null.
int IndexByName(TreePage& t, const std::u16string& name) {
  HTREEITEM h = FindTreeItemByName(t.tree, name);
  auto it = h ? t.items.find(h) : t.items.end();
  return it == t.items.end() ? -1 : it->second;
}
}  // namespace

// The result points into the caller's own array, so changes made through it are real.
POPTITEM TreePageItem(HWND page, const std::u16string& name) {
  TreePage* t = PageState(page);
  if (!t) return nullptr;
  return Item(*t, IndexByName(*t, name));
}

// Lists the whole array, including items the tree does not show; for a window that is not a tree
// page the list is empty.
std::vector<POPTITEM> TreePageItems(HWND page) {
  std::vector<POPTITEM> out;
  TreePage* t = PageState(page);
  for (int i = 0; t && t->cps && i < t->cps->cOptItem; ++i) out.push_back(Item(*t, i));
  return out;
}

bool UserChooseTreeOption(HWND page, const std::u16string& name, LONG sel) {
  TreePage* t = PageState(page);
  // Picking the item comes first, since the page's selection handling sets current and shows the
  // control used below.
  if (!t || !UserPickTreeItemByName(t->tree, name)) return false;
  OPTITEM* it = Item(*t, t->current);
  if (!it || !it->pOptType || (it->Flags & OPTIF_DISABLED)) return false;
  switch (it->pOptType->Type) {
    case TVOT_2STATES:
    case TVOT_3STATES: {
      HWND r = GetDlgItem(page, kTreePageRadio + sel);
      // A hidden or disabled button cannot be clicked by a person, so the choice fails here too.
      if (!r || !IsWindowVisible(r) || !IsWindowEnabled(r)) return false;
      SendMessageW(r, BM_CLICK, 0, 0);
      return true;
    }
    case TVOT_COMBOBOX:
    case TVOT_NSTATES_EX:
    case TVOT_LISTBOX: {
      // The reverse of the page's own lookup: with {0, 2}, option 2 is found at position 1, and
      // hidden option 1 is not found and gives false.
      auto at = std::find(t->listParams.begin(), t->listParams.end(), (int)sel);
      if (at == t->listParams.end()) return false;
      int index = (int)(at - t->listParams.begin());
      if (it->pOptType->Type == TVOT_LISTBOX) return UserPickListItem(GetDlgItem(page, kTreePageListBox), index);
      return UserPickComboItem(GetDlgItem(page, kTreePageList), index);
    }
    case TVOT_CHKBOX: {
      HWND c = GetDlgItem(page, kTreePageCheck);
      // A click toggles, so it is sent only when the state differs. A box already in the wanted
      // state succeeds as long as it is enabled.
      if ((SendMessageW(c, BM_GETCHECK, 0, 0) == BST_CHECKED) != (sel != 0)) SendMessageW(c, BM_CLICK, 0, 0);
      return IsWindowEnabled(c) != FALSE;
    }
    case TVOT_TRACKBAR:
    case TVOT_SCROLLBAR: return UserDragTrackbar(GetDlgItem(page, kTreePageTrack), (int)sel);
    case TVOT_UDARROW: {
      HWND e = GetDlgItem(page, kTreePageEdit);
      if (!IsWindowEnabled(e)) return false;
      // As typing the number over the old one: the edit tells the page once it changed.
      SetWindowTextW(e, platform::FromUtf8(std::to_string(sel)).c_str());
      // If the edit has reported the change itself, this second notice finds Sel equal in Choose
      // and ends there.
      SendMessageW(page, WM_COMMAND, MAKEWPARAM(kTreePageEdit, EN_CHANGE), (LPARAM)e);
      return true;
    }
    default: return false;
  }
}

bool UserPressTreeExtended(HWND page, const std::u16string& name) {
  TreePage* t = PageState(page);
  if (!t || !UserPickTreeItemByName(t->tree, name)) return false;
  // ShowOption shows at most one of the two, so the first that is visible and enabled belongs to
  // the item.
  for (int id : {kTreePageExtPush, kTreePageExtCheck}) {
    HWND b = GetDlgItem(page, id);
    if (b && IsWindowVisible(b) && IsWindowEnabled(b)) {
      SendMessageW(b, BM_CLICK, 0, 0);
      return true;
    }
  }
  return false;
}

}  // namespace platform
