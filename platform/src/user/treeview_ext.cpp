// Finding tree items by their text, for the person's side of the tests and
// the scripted user: the walk goes through the tree's own messages.
#include "platform/sheet_test.h"
#include "platform/text.h"
#include "platform/user_test.h"
#include "paint_internal.h"
#include "user_internal.h"

namespace platform {
namespace {

// Gives at most 259 characters, and empty text when the tree does not know the item.
std::u16string ItemText(HWND tree, HTREEITEM item) {
  char16_t buf[260] = {};
  TVITEMW tv{};
  tv.mask = TVIF_TEXT | TVIF_HANDLE;
  tv.hItem = item;
  tv.pszText = buf;
  tv.cchTextMax = 260;
  if (!SendMessageW(tree, TVM_GETITEMW, 0, (LPARAM)&tv)) return {};
  return buf;
}

// An item is named by its text, or by the part before ": " of an item that
// shows its value after its name.
bool Named(const std::u16string& text, const std::u16string& name) {
  if (EqualsNoCase(text, name)) return true;
  // For the name "width", "Width: 20" matches: ": " stands at 5 and the part before it is equal
  // but for case. "Width:" does not, as the separator needs both characters.
  return text.size() > name.size() + 1 && text.compare(name.size(), 2, u": ") == 0 &&
         EqualsNoCase(text.substr(0, name.size()), name);
}

// Depth first: an item is tested before its children, and these before its next sibling, so the
// topmost match in tree order wins. A null parent stands for the top level.
HTREEITEM FindBelow(HWND tree, HTREEITEM parent, const std::u16string& name) {
  HTREEITEM c = (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)parent);
  for (; c; c = (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)c)) {
    if (Named(ItemText(tree, c), name)) return c;
    if (HTREEITEM deeper = FindBelow(tree, c, name)) return deeper;
  }
  return nullptr;
}

// Looks through one level only, unlike FindBelow, so that a path matches step by step.
HTREEITEM FindChild(HWND tree, HTREEITEM parent, const std::u16string& name) {
  HTREEITEM c = (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)parent);
  for (; c; c = (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)c))
    if (Named(ItemText(tree, c), name)) return c;
  return nullptr;
}

}  // namespace

HTREEITEM FindTreeItemByName(HWND tree, const std::u16string& name) {
  if (!platform::user::Find(tree)) return nullptr;
  size_t slash = name.find(u'/');
  // A plain name is sought at every depth, while a path must begin at the top level.
  if (slash == std::u16string::npos) return FindBelow(tree, nullptr, name);
  // "Parent/Child": each step one level down.
  HTREEITEM at = nullptr;
  size_t from = 0;
  while (true) {
    size_t to = name.find(u'/', from);
    // For "A/B" the first round takes "A" (from 0, to 1), the second "B" (from 2 to the end).
    std::u16string part = name.substr(from, to == std::u16string::npos ? std::u16string::npos : to - from);
    at = FindChild(tree, at, part);
    // A failed step has to stop here: a null parent would make the next search start at the top
    // level again.
    if (!at || to == std::u16string::npos) return at;
    from = to + 1;
  }
}

bool UserPickTreeItemByName(HWND tree, const std::u16string& name) {
  HTREEITEM item = FindTreeItemByName(tree, name);
  return item && UserPickTreeItem(tree, item);
}

}  // namespace platform

// ---- What the tree view does beyond its items: hit tests, label editing,
// drags begun by the mouse, clicks, keys, expansion notices, custom draw at
// paint, drag images and info tips. It wraps the tree's own procedure and
// reads the items through the tree's messages.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/commctl_test.h"
#include "win32/commctrl.h"

#ifndef WM_RBUTTONDBLCLK
#define WM_RBUTTONDBLCLK 0x0206
#endif
#ifndef DLGC_WANTALLKEYS
#define DLGC_WANTALLKEYS 0x0004
#endif

namespace platform::user {
namespace {

WNDPROC g_treeBase = nullptr;

// What the wrapper remembers for one tree, next to the state of the tree's own procedure. Ext
// creates it on first use and WM_NCDESTROY erases it.
struct TreeExt {
  HWND edit = nullptr;
  HTREEITEM editing = nullptr;
  // Set while EndEdit runs, so that a focus loss caused by the parent's handling of the notice
  // does not end the same edit twice.
  bool ending = false;
  HTREEITEM pressed = nullptr;  // left button down on this item
  UINT pressedFlags = 0;
  // Client coordinates of the press; the drag distance is measured from here.
  POINT pressedAt{};
  bool dragging = false;
  HWND tooltips = nullptr;
  HTREEITEM dropTarget = nullptr;
  // The item last asked for as the first visible one. It is only remembered, and TVM_GETNEXTITEM
  // answers with it while it is still shown.
  HTREEITEM firstVisible = nullptr;
};

std::mutex g_extMutex;
std::map<HWND, TreeExt> g_ext;

// Looking up a window without an entry creates one. Map references survive other insertions, so
// the result may be used after the lock is gone, but not once this tree's WM_NCDESTROY has erased
// it. The lock guards the map, not the fields.
TreeExt& Ext(HWND h) {
  std::lock_guard<std::mutex> lock(g_extMutex);
  return g_ext[h];
}

// Calls the wrapped procedure directly, so a message sent this way is not first handled by
// TreeExtProc.
LRESULT Base(HWND h, UINT m, WPARAM wp, LPARAM lp) { return CallWindowProcW(g_treeBase, h, m, wp, lp); }

DWORD TreeStyle(HWND h) { return (DWORD)GetWindowLongW(h, GWL_STYLE); }

// Reads the state, the parameter and the child count, and the text only when a buffer is given.
// The buffer stays the caller's.
TVITEMW ItemOf(HWND h, HTREEITEM item, char16_t* text = nullptr, int cch = 0) {
  TVITEMW tv{};
  tv.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_CHILDREN | (text ? TVIF_TEXT : 0);
  tv.hItem = item;
  tv.stateMask = 0xFFFF;
  tv.pszText = text;
  tv.cchTextMax = cch;
  Base(h, TVM_GETITEMW, 0, (LPARAM)&tv);
  return tv;
}

// The header must be the first member of the structure sent, since the parent casts the pointer
// back to the whole. The call is synchronous and the parent may even destroy the tree in it, so
// callers that go on check IsWindow or look up Ext again. Without a parent the answer is 0, which
// reads as no objection.
LRESULT Notify(HWND tree, NMHDR* hdr, UINT code) {
  HWND parent = ParentOf(tree);
  if (!parent) return 0;
  hdr->hwndFrom = tree;
  hdr->idFrom = (UINT_PTR)ControlId(tree);
  hdr->code = code;
  return SendMessageW(parent, WM_NOTIFY, hdr->idFrom, (LPARAM)hdr);
}

// Fills itemNew only; itemOld stays zero.
LRESULT NotifyItem(HWND tree, UINT code, UINT action, HTREEITEM item, POINT pt = {}) {
  NMTREEVIEWW nm{};
  nm.action = action;
  nm.itemNew = ItemOf(tree, item);
  nm.ptDrag = pt;
  return Notify(tree, &nm.hdr, code);
}

// Counts the ancestors: 0 for a top-level item, 1 for its child.
int Depth(HWND h, HTREEITEM item) {
  int d = 0;
  for (HTREEITEM p = (HTREEITEM)Base(h, TVM_GETNEXTITEM, TVGN_PARENT, (LPARAM)item); p;
       p = (HTREEITEM)Base(h, TVM_GETNEXTITEM, TVGN_PARENT, (LPARAM)p))
    ++d;
  return d;
}

bool TextRect(HWND h, HTREEITEM item, RECT* r) {
  // TVM_GETITEMRECT expects the item's handle in the first bytes of the rectangle that it then
  // overwrites. TRUE asks for the label alone, not the whole row.
  std::memcpy(r, &item, sizeof item);
  return Base(h, TVM_GETITEMRECT, TRUE, (LPARAM)r) != 0;
}

HTREEITEM HitTest(HWND h, POINT pt, UINT* flags) {
  RECT client;
  GetClientRect(h, &client);
  *flags = 0;
  // Outside the client area the flags can combine, such as above and to the left, and no item is
  // returned.
  if (pt.y < 0) *flags |= TVHT_ABOVE;
  if (pt.y >= client.bottom) *flags |= TVHT_BELOW;
  if (pt.x < 0) *flags |= TVHT_TOLEFT;
  if (pt.x >= client.right) *flags |= TVHT_TORIGHT;
  if (*flags) return nullptr;
  for (HTREEITEM it = (HTREEITEM)Base(h, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0); it;
       it = (HTREEITEM)Base(h, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, (LPARAM)it)) {
    RECT text;
    // The row is chosen by height alone; the tests below then tell which part of it was hit.
    if (!TextRect(h, it, &text) || pt.y < text.top || pt.y >= text.bottom) continue;
    int indent = (int)Base(h, TVM_GETINDENT, 0, 0);
    // The parts are tested from right to left, so each test may assume that the point lies left of
    // those before. With check boxes and a label starting at 40, x from 24 to 39 is the state
    // icon.
    if (pt.x >= text.right) {
      *flags = TVHT_ONITEMRIGHT;
    } else if (pt.x >= text.left) {
      *flags = TVHT_ONITEMLABEL;
    } else if ((TreeStyle(h) & TVS_CHECKBOXES) && pt.x >= text.left - 16) {
      *flags = TVHT_ONITEMSTATEICON;
    } else {
      TVITEMW tv = ItemOf(h, it);
      // The parent can announce children that it has not inserted yet, so either the count or a
      // real child will do.
      bool hasChildren = tv.cChildren != 0 || Base(h, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)it);
      // The button fills the indent column of the item's own level: at depth 2 with an indent of
      // 19 it covers x from 38 to 56.
      int buttonLeft = Depth(h, it) * indent;
      *flags = hasChildren && (TreeStyle(h) & TVS_HASBUTTONS) && pt.x >= buttonLeft && pt.x < buttonLeft + indent
                   ? TVHT_ONITEMBUTTON
                   : TVHT_ONITEMINDENT;
    }
    return it;
  }
  *flags = TVHT_NOWHERE;
  return nullptr;
}

// Expands or collapses as a person does (the parent hears of it each time),
// or as TVM_EXPAND does (only the first expansion is told).
bool Expand(HWND h, HTREEITEM item, UINT action, bool byPerson) {
  TVITEMW tv = ItemOf(h, item);
  if (!tv.hItem) return false;
  bool expanded = (tv.state & TVIS_EXPANDED) != 0;
  // The low two bits hold the verb: 1 collapses, 2 expands, 3 toggles. A toggle is resolved next,
  // so the parent is told the real direction.
  UINT what = action & 3;
  if (what == TVE_TOGGLE) what = expanded ? TVE_COLLAPSE : TVE_EXPAND;
  // The item is already as asked, so no notice is sent.
  if ((what == TVE_EXPAND) == expanded) return byPerson ? true : Base(h, TVM_EXPAND, action, (LPARAM)item) != 0;
  // TVIS_EXPANDEDONCE was read before the change, so it is still clear at the first expansion.
  bool tell = byPerson || (what == TVE_EXPAND && !(tv.state & TVIS_EXPANDEDONCE));
  // A nonzero answer refuses the change. The notice comes before Base acts so that the parent can
  // still insert the children to be shown.
  if (tell && NotifyItem(h, TVN_ITEMEXPANDINGW, what, item)) return false;
  LRESULT r = Base(h, TVM_EXPAND, what, (LPARAM)item);
  if (tell) NotifyItem(h, TVN_ITEMEXPANDEDW, what, item);
  return r != 0;
}

void EndEdit(HWND h, bool cancel);

LRESULT CALLBACK EditKeys(HWND e, UINT m, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
  // Return accepts and Escape cancels. The key goes no further, as EndEdit has destroyed the field
  // by then.
  if (m == WM_KEYDOWN && (wp == VK_RETURN || wp == VK_ESCAPE)) {
    EndEdit((HWND)ref, wp == VK_ESCAPE);
    return 0;
  }
  // Keeps a dialog's message loop from taking Return and Escape for its own buttons.
  if (m == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
  if (m == WM_KILLFOCUS) {
    // Leaving the field keeps what was typed.
    LRESULT r = DefSubclassProc(e, m, wp, lp);
    // Comes after the default handling because it destroys the field. When EndEdit's own
    // DestroyWindow causes the focus loss, the edit is already cleared and this call does nothing.
    EndEdit((HWND)ref, false);
    return r;
  }
  return DefSubclassProc(e, m, wp, lp);
}

HWND BeginEdit(HWND h, HTREEITEM item) {
  TreeExt& x = Ext(h);
  // Starting another edit discards the open one, whereas a mouse press in the tree accepts it.
  if (x.edit) EndEdit(h, true);
  char16_t text[512] = {};
  TVITEMW tv = ItemOf(h, item, text, 512);
  if (!tv.hItem) return nullptr;
  NMTVDISPINFOW n{};
  n.item = tv;
  // A nonzero answer refuses the edit.
  if (Notify(h, &n.hdr, TVN_BEGINLABELEDITW)) return nullptr;
  RECT r;
  if (!TextRect(h, item, &r)) return nullptr;
  // The field lies over the label and is at least 80 wide: a label of 30 gets 80, one of 120 keeps
  // 120.
  HWND e = CreateWindowExW(0, WC_EDITW, text, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r.left, r.top,
                           std::max<LONG>(r.right - r.left, 80), r.bottom - r.top, h, (HMENU)1, nullptr, nullptr);
  if (!e) return nullptr;
  SetWindowSubclass(e, EditKeys, 1, (DWORD_PTR)h);
  SendMessageW(e, EM_SETSEL, 0, -1);
  // Looked up again, since the parent ran code during the notice and x may refer to an erased
  // entry.
  TreeExt& y = Ext(h);
  y.edit = e;
  y.editing = item;
  y.ending = false;
  return e;
}

void EndEdit(HWND h, bool cancel) {
  TreeExt& x = Ext(h);
  if (!x.edit || x.ending) return;
  x.ending = true;
  HWND e = x.edit;
  HTREEITEM item = x.editing;
  char16_t text[512] = {};
  // Read while the field still exists and before the parent is told, as the notice carries this
  // text.
  GetWindowTextW(e, text, 512);
  NMTVDISPINFOW n{};
  n.item = ItemOf(h, item);
  // ItemOf was given no buffer and so left the text out of the mask.
  n.item.mask |= TVIF_TEXT;
  // A cancelled edit brings no text; an accepted one is kept only when the parent says so.
  n.item.pszText = cancel ? nullptr : text;
  n.item.cchTextMax = 512;
  LRESULT keep = Notify(h, &n.hdr, TVN_ENDLABELEDITW);
  if (!cancel && keep && IsWindow(h)) {
    TVITEMW set{};
    set.mask = TVIF_HANDLE | TVIF_TEXT;
    set.hItem = item;
    set.pszText = text;
    Base(h, TVM_SETITEMW, 0, (LPARAM)&set);
  }
  TreeExt& y = Ext(h);
  // Cleared before DestroyWindow, whose focus loss leads back into EndEdit through EditKeys.
  y.edit = nullptr;
  y.editing = nullptr;
  y.ending = false;
  if (IsWindow(e)) DestroyWindow(e);
}

void ToggleCheck(HWND h, HTREEITEM item) {
  TVITEMW tv = ItemOf(h, item);
  // The state image number sits in bits 12 to 15: 0x2000 gives 2, the checked box.
  UINT image = (tv.state & TVIS_STATEIMAGEMASK) >> 12;
  TVITEMW set{};
  set.mask = TVIF_HANDLE | TVIF_STATE;
  set.hItem = item;
  set.stateMask = TVIS_STATEIMAGEMASK;
  // 2 becomes 1; any other number, 0 included, becomes 2.
  set.state = INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2);
  Base(h, TVM_SETITEMW, 0, (LPARAM)&set);
}

// Tells the parent first, then draws, then sends the item notices and last the closing one. What
// the parent answers to the first notice decides which of the later steps happen.
void Paint(HWND h) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(h, &ps);
  NMTVCUSTOMDRAW cd{};
  cd.nmcd.dwDrawStage = CDDS_PREPAINT;
  cd.nmcd.hdc = dc;
  GetClientRect(h, &cd.nmcd.rc);
  LRESULT pre = Notify(h, &cd.nmcd.hdr, NM_CUSTOMDRAW);
  // The control's own drawing (a wireframe when windows are rendered for a
  // person) unless the parent draws everything itself.
  if (!(pre & CDRF_SKIPDEFAULT)) platform::user::PaintStandardControl(h, dc);
  if (!(pre & CDRF_SKIPDEFAULT) && (pre & CDRF_NOTIFYITEMDRAW)) {
    HTREEITEM focus = (HTREEITEM)Base(h, TVM_GETNEXTITEM, TVGN_CARET, 0);
    // Every notice runs the parent's code, so the window is checked again before each item.
    for (HTREEITEM it = (HTREEITEM)Base(h, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0); it && IsWindow(h);
         it = (HTREEITEM)Base(h, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, (LPARAM)it)) {
      TVITEMW tv = ItemOf(h, it);
      NMTVCUSTOMDRAW item{};
      item.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
      item.nmcd.hdc = dc;
      // The handle goes in through the rectangle, as in TextRect, but FALSE asks for the whole
      // row.
      std::memcpy(&item.nmcd.rc, &it, sizeof it);
      Base(h, TVM_GETITEMRECT, FALSE, (LPARAM)&item.nmcd.rc);
      item.nmcd.dwItemSpec = (DWORD_PTR)it;
      item.nmcd.uItemState = ((tv.state & TVIS_SELECTED) ? CDIS_SELECTED : 0) | (it == focus ? CDIS_FOCUS : 0);
      item.nmcd.lItemlParam = tv.lParam;
      item.clrText = GetSysColor(COLOR_WINDOWTEXT);
      item.clrTextBk = GetSysColor(COLOR_WINDOW);
      item.iLevel = Depth(h, it);
      LRESULT r = Notify(h, &item.nmcd.hdr, NM_CUSTOMDRAW);
      if (r & CDRF_NOTIFYPOSTPAINT) {
        // The same structure is sent again, so the parent finds its own changes to it.
        item.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
        Notify(h, &item.nmcd.hdr, NM_CUSTOMDRAW);
      }
    }
  }
  if (IsWindow(h) && (pre & CDRF_NOTIFYPOSTPAINT)) {
    cd.nmcd.dwDrawStage = CDDS_POSTPAINT;
    Notify(h, &cd.nmcd.hdr, NM_CUSTOMDRAW);
  }
  EndPaint(h, &ps);
}

// Pixels along either axis: a press at (10,10) moved to (13,13) is still a click, moved to (14,10)
// it is a drag.
constexpr int kDragDistance = 4;

LRESULT CALLBACK TreeExtProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case TVM_HITTEST: {
      auto* info = reinterpret_cast<TVHITTESTINFO*>(lp);
      if (!info) return 0;
      info->hItem = HitTest(h, info->pt, &info->flags);
      return (LRESULT)info->hItem;
    }
    case TVM_EDITLABELW: return (LRESULT)BeginEdit(h, (HTREEITEM)lp);
    case TVM_GETEDITCONTROL: return (LRESULT)Ext(h).edit;
    case TVM_ENDEDITLABELNOW: {
      // Read before EndEdit clears it, as the answer tells whether an edit was open.
      bool was = Ext(h).edit != nullptr;
      EndEdit(h, wp != 0);
      return was;
    }
    case TVM_EXPAND: return Expand(h, (HTREEITEM)lp, (UINT)wp, false);
    case TVM_INSERTITEMW: {
      // Items of a tree with check boxes start unchecked (state image 1).
      auto* ins = reinterpret_cast<const TVINSERTSTRUCTW*>(lp);
      if (ins && (TreeStyle(h) & TVS_CHECKBOXES) &&
          !((ins->item.mask & TVIF_STATE) && (ins->item.stateMask & TVIS_STATEIMAGEMASK))) {
        // The caller's structure is const, so the state is added to a copy. An insertion that
        // names its own state image goes through unchanged.
        TVINSERTSTRUCTW copy = *ins;
        copy.item.mask |= TVIF_STATE;
        copy.item.stateMask |= TVIS_STATEIMAGEMASK;
        // Replaces only the state image bits and keeps the others, such as bold or expanded.
        copy.item.state = (copy.item.state & ~(UINT)TVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(1);
        return Base(h, m, wp, (LPARAM)&copy);
      }
      return Base(h, m, wp, lp);
    }
    case TVM_SELECTITEM:
      if (wp == TVGN_DROPHILITE) {
        // One drop target at a time, marked TVIS_DROPHILITED.
        TreeExt& x = Ext(h);
        // The old target is cleared before the new one is marked. If both are the same item it is
        // marked in both rounds and stays so; a null lp just clears the old one.
        for (HTREEITEM it : {x.dropTarget, (HTREEITEM)lp}) {
          if (!it) continue;
          TVITEMW set{};
          set.mask = TVIF_HANDLE | TVIF_STATE;
          set.hItem = it;
          set.stateMask = TVIS_DROPHILITED;
          set.state = it == (HTREEITEM)lp ? TVIS_DROPHILITED : 0;
          Base(h, TVM_SETITEMW, 0, (LPARAM)&set);
        }
        Ext(h).dropTarget = (HTREEITEM)lp;
        return TRUE;
      }
      if (wp == TVGN_FIRSTVISIBLE) {
        // Null is accepted and returns the tree to its usual first item.
        if (lp && !ItemOf(h, (HTREEITEM)lp).hItem) return FALSE;
        Ext(h).firstVisible = (HTREEITEM)lp;
        return TRUE;
      }
      return Base(h, m, wp, lp);
    case TVM_GETNEXTITEM:
      if (wp == TVGN_DROPHILITE) {
        HTREEITEM t = Ext(h).dropTarget;
        return (LRESULT)(t && ItemOf(h, t).hItem ? t : nullptr);
      }
      if (wp == TVGN_FIRSTVISIBLE) {
        HTREEITEM t = Ext(h).firstVisible;
        // The scrolled-to item while it is still shown, else the first item.
        if (t) {
          // The stored handle is only compared with those of shown items, so one that has been
          // deleted or hidden is simply not found.
          for (HTREEITEM it = (HTREEITEM)Base(h, m, TVGN_FIRSTVISIBLE, 0); it;
               it = (HTREEITEM)Base(h, m, TVGN_NEXTVISIBLE, (LPARAM)it))
            if (it == t) return (LRESULT)t;
        }
      }
      return Base(h, m, wp, lp);
    case TVM_CREATEDRAGIMAGE: {
      RECT r;
      if (!lp || !TextRect(h, (HTREEITEM)lp, &r)) return 0;
      // One image of the label's size, at least 1 by 1, with nothing drawn into it. The caller
      // owns the list.
      HIMAGELIST list = ImageList_Create(std::max<LONG>(r.right - r.left, 1), std::max<LONG>(r.bottom - r.top, 1),
                                         ILC_COLOR32 | ILC_MASK, 1, 0);
      if (list) ImageList_SetImageCount(list, 1);
      return (LRESULT)list;
    }
    case TVM_SETTOOLTIPS: {
      HWND old = Ext(h).tooltips;
      Ext(h).tooltips = (HWND)wp;
      return (LRESULT)old;
    }
    case TVM_GETTOOLTIPS: return (LRESULT)Ext(h).tooltips;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      // Ended before the hit test, because the parent may change the tree when it hears of the new
      // label.
      if (Ext(h).edit) EndEdit(h, false);
      POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      UINT flags;
      HTREEITEM item = HitTest(h, pt, &flags);
      TreeExt& x = Ext(h);
      x.pressed = item;
      x.pressedFlags = flags;
      x.pressedAt = pt;
      x.dragging = false;
      if (m == WM_LBUTTONDOWN && item && (flags & TVHT_ONITEMBUTTON)) {
        // Forgotten before expanding, so the release neither selects the item nor starts a drag.
        // Expand notifies the parent, and x is not used after it.
        x.pressed = nullptr;
        Expand(h, item, TVE_TOGGLE, true);
      }
      SetFocus(h);
      return 0;
    }
    case WM_MOUSEMOVE: {
      TreeExt& x = Ext(h);
      if (x.pressed && !x.dragging && (wp & (MK_LBUTTON | MK_RBUTTON))) {
        POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        if (std::abs(pt.x - x.pressedAt.x) >= kDragDistance || std::abs(pt.y - x.pressedAt.y) >= kDragDistance) {
          // Set even when no drag notice follows, so the notice is tried once per press and the
          // release no longer counts as a click.
          x.dragging = true;
          HTREEITEM item = x.pressed;
          // The parent is given the point of the press, not the present one.
          POINT at = x.pressedAt;
          if (!(TreeStyle(h) & TVS_DISABLEDRAGDROP) && (x.pressedFlags & TVHT_ONITEM))
            NotifyItem(h, (wp & MK_LBUTTON) ? TVN_BEGINDRAGW : TVN_BEGINRDRAGW, 0, item, at);
        }
      }
      return Base(h, m, wp, lp);
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      TreeExt& x = Ext(h);
      // Copied and reset before any notice, since the parent may destroy the tree or run a loop of
      // its own while handling one.
      HTREEITEM item = x.pressed;
      UINT flags = x.pressedFlags;
      bool dragged = x.dragging;
      x.pressed = nullptr;
      x.dragging = false;
      if (dragged) return 0;
      NMHDR hdr{};
      if (m == WM_RBUTTONUP) {
        Notify(h, &hdr, NM_RCLICK);
        return 0;
      }
      // The selection changes before NM_CLICK is sent. A press on the check box, the button or the
      // indent does not select.
      if (item && (flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON | TVHT_ONITEMRIGHT))) platform::UserPickTreeItem(h, item);
      if (!IsWindow(h)) return 0;
      Notify(h, &hdr, NM_CLICK);
      // The check box changes after the click was told, as on the desktop.
      if (item && (flags & TVHT_ONITEMSTATEICON) && IsWindow(h)) ToggleCheck(h, item);
      return 0;
    }
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: {
      NMHDR hdr{};
      Notify(h, &hdr, m == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_RDBLCLK);
      return 0;
    }
    case WM_KEYDOWN: {
      NMTVKEYDOWN k{};
      k.wVKey = (WORD)wp;
      k.flags = (UINT)lp;
      if (Notify(h, &k.hdr, TVN_KEYDOWN) && !IsWindow(h)) return 0;
      // The tree may have been destroyed during the notice, and everything below uses it again.
      if (!IsWindow(h)) return 0;
      if (wp == VK_SPACE && (TreeStyle(h) & TVS_CHECKBOXES)) {
        if (HTREEITEM sel = (HTREEITEM)Base(h, TVM_GETNEXTITEM, TVGN_CARET, 0)) ToggleCheck(h, sel);
        return 0;
      }
      if (wp == VK_RETURN) {
        NMHDR hdr{};
        Notify(h, &hdr, NM_RETURN);
        return 0;
      }
      return Base(h, m, wp, lp);
    }
    case WM_PAINT: Paint(h); return 0;
    case WM_NCDESTROY: {
      // Runs before the lock is taken: a message that comes back to TreeExtProc from here may call
      // Ext, which needs the same mutex.
      LRESULT r = Base(h, m, wp, lp);
      std::lock_guard<std::mutex> lock(g_extMutex);
      g_ext.erase(h);
      return r;
    }
    default: return Base(h, m, wp, lp);
  }
}

}  // namespace

// Keeps the former procedure, which Base needs for the first message that reaches TreeExtProc.
void WrapTreeView() { g_treeBase = ReplaceSystemClassProc(WC_TREEVIEWW, TreeExtProc); }

// A tree view's info tip for the item at the point; empty without one.
std::u16string TreeInfoTipAt(HWND tree, POINT pt) {
  // Only a window whose class runs TreeExtProc is a tree here. HitTest hands its messages straight
  // to the tree's procedure, which must not get another kind of window.
  if (!g_treeBase || (WNDPROC)GetClassLongPtrW(tree, GCLP_WNDPROC) != &TreeExtProc) return {};
  if (!(TreeStyle(tree) & TVS_INFOTIP)) return {};
  UINT flags;
  HTREEITEM item = HitTest(tree, pt, &flags);
  // TVHT_ONITEM covers the icon, the label and the state icon; the button, the indent and the
  // space to the right give no tip.
  if (!item || !(flags & TVHT_ONITEM)) return {};
  // Zeroed, so a parent that does not answer leaves an empty tip.
  std::vector<char16_t> buf(INFOTIPSIZE, 0);
  NMTVGETINFOTIPW n{};
  n.pszText = buf.data();
  n.cchTextMax = INFOTIPSIZE;
  n.hItem = item;
  n.lParam = ItemOf(tree, item).lParam;
  Notify(tree, &n.hdr, TVN_GETINFOTIPW);
  // Ends the text even when the parent filled the whole buffer.
  buf[INFOTIPSIZE - 1] = 0;
  return std::u16string(buf.data());
}

std::u16string TooltipTextAt(HWND window, POINT pt);

}  // namespace platform::user

namespace platform {
std::u16string UserHover(HWND window, POINT pt) {
  if (!IsWindow(window)) return {};
  // Empty for a window that is not a tree, so the tooltip controls are asked next. A tree's own
  // tip goes before theirs.
  std::u16string tip = platform::user::TreeInfoTipAt(window, pt);
  if (!tip.empty()) return tip;
  return platform::user::TooltipTextAt(window, pt);
}
}  // namespace platform
