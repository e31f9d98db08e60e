// ComboBoxEx: a combo box inside a frame that keeps each entry's images,
// indent and data; the combo box's notifications reach the frame's parent
// under the frame's own id.
#include <algorithm>
#include <vector>

#include "user_internal.h"
#include "win32/commctrl.h"

namespace platform::user {
namespace {

// Wraps an ordinary combo box in a frame window that keeps a parallel list of per-entry images,
// indent and caller data, while the inner combo box holds the strings and the selection. The
// frame's window procedure answers the extended messages from that list, and insertion and
// deletion change the combo box first, then the list at the same index, then notify the parent.
// Other combo box messages are largely handed to the inner control, and its WM_COMMAND
// notifications are passed up as if the frame had sent them.
struct ExEntry {
  int image = -1;
  int selectedImage = -1;
  int overlay = -1;
  int indent = 0;
  LPARAM param = 0;
  bool textCallback = false;
};

struct ComboExState : ControlState {
  HWND combo = nullptr;
  std::vector<ExEntry> entries;
  HIMAGELIST images = nullptr;
  DWORD exStyle = 0;
};

// Sent synchronously, so the structure can live on this stack frame. The mask leaves text out, so
// a parent has to ask for the string separately. Gives 0 when the frame has no parent.
LRESULT NotifyEx(HWND h, UINT code, int index, const ExEntry& e) {
  HWND parent = ParentOf(h);
  if (!parent) return 0;
  NMCOMBOBOXEXW n{};
  n.hdr.hwndFrom = h;
  n.hdr.idFrom = (UINT_PTR)ControlId(h);
  n.hdr.code = code;
  n.ceItem.mask = CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_OVERLAY | CBEIF_INDENT | CBEIF_LPARAM;
  n.ceItem.iItem = index;
  n.ceItem.iImage = e.image;
  n.ceItem.iSelectedImage = e.selectedImage;
  n.ceItem.iOverlay = e.overlay;
  n.ceItem.iIndent = e.indent;
  n.ceItem.lParam = e.param;
  return SendMessageW(parent, WM_NOTIFY, n.hdr.idFrom, (LPARAM)&n);
}

// Fields whose mask bit is clear keep their old value, which lets one routine serve both a fresh
// entry and a partial update. Text is left to the callers because the inner combo box stores it.
void Apply(ExEntry& e, const COMBOBOXEXITEMW& it) {
  if (it.mask & CBEIF_IMAGE) e.image = it.iImage;
  if (it.mask & CBEIF_SELECTEDIMAGE) e.selectedImage = it.iSelectedImage;
  if (it.mask & CBEIF_OVERLAY) e.overlay = it.iOverlay;
  if (it.mask & CBEIF_INDENT) e.indent = it.iIndent;
  if (it.mask & CBEIF_LPARAM) e.param = it.lParam;
}

LRESULT CALLBACK ComboExProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_NCCREATE) {
    AttachState(h, std::make_unique<ComboExState>());
    return DefWindowProcW(h, m, wp, lp);
  }
  // Messages can arrive before WM_NCCREATE has attached the state; those get default handling.
  auto* s = StateOf<ComboExState>(h);
  if (!s) return DefWindowProcW(h, m, wp, lp);
  int count = (int)s->entries.size();
  switch (m) {
    case WM_CREATE: {
      RECT r;
      GetClientRect(h, &r);
      DWORD style = (DWORD)GetWindowLongW(h, GWL_STYLE);
      // The low two style bits select the combo box kind; a frame created with neither gets a
      // drop-down list.
      DWORD kind = (style & 3) ? (style & 3) : CBS_DROPDOWNLIST;
      s->combo = CreateWindowExW(0, WC_COMBOBOXW, u"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | kind, 0, 0, r.right,
                                 r.bottom, h, (HMENU)(uintptr_t)ControlId(h), nullptr, nullptr);
      // Answering -1 makes creation of the frame itself fail, so no frame is left without its
      // combo box.
      return s->combo ? 0 : -1;
    }
    case CBEM_GETCOMBOCONTROL: return (LRESULT)s->combo;
    case CBEM_GETEDITCONTROL: return 0;
    case CBEM_SETIMAGELIST: {
      HIMAGELIST old = s->images;
      s->images = (HIMAGELIST)lp;
      return (LRESULT)old;
    }
    case CBEM_GETIMAGELIST: return (LRESULT)s->images;
    case CBEM_SETEXSTYLE:
    case CBEM_SETEXTENDEDSTYLE: {
      DWORD old = s->exStyle;
      // A zero wParam means every bit is replaced. Otherwise only masked bits change: old 5, mask
      // 1, value 2 gives (5 & ~1) | (2 & 1) = 4.
      DWORD mask = (m == CBEM_SETEXTENDEDSTYLE && wp) ? (DWORD)wp : 0xFFFFFFFFu;
      s->exStyle = (old & ~mask) | ((DWORD)lp & mask);
      return old;
    }
    case CBEM_GETEXSTYLE: return s->exStyle;
    case CBEM_HASEDITCHANGED: return FALSE;
    case CBEM_INSERTITEMW: {
      auto* it = reinterpret_cast<const COMBOBOXEXITEMW*>(lp);
      if (!it) return -1;
      // A negative or too large position appends: with 3 entries, both -1 and 7 become 3.
      int at = it->iItem < 0 || it->iItem > count ? count : (int)it->iItem;
      ExEntry e;
      Apply(e, *it);
      e.textCallback = (it->mask & CBEIF_TEXT) && it->pszText == LPSTR_TEXTCALLBACKW;
      std::u16string text = (it->mask & CBEIF_TEXT) && !e.textCallback ? FromPtr(it->pszText) : std::u16string();
      int index = (int)SendMessageW(s->combo, CB_INSERTSTRING, (WPARAM)at, (LPARAM)text.c_str());
      if (index < 0) return -1;
      // The state is looked up again after the send, since the frame may have lost it meanwhile.
      // The entry goes in at the index the combo box reported, keeping both lists aligned.
      s = StateOf<ComboExState>(h);
      if (!s) return -1;
      s->entries.insert(s->entries.begin() + index, e);
      NotifyEx(h, CBEN_INSERTITEM, index, e);
      return index;
    }
    case CBEM_SETITEMW:
    case CBEM_GETITEMW: {
      auto* it = reinterpret_cast<COMBOBOXEXITEMW*>(lp);
      if (!it) return FALSE;
      // Item -1 stands for the current selection; with nothing selected the index stays negative
      // and the call fails below.
      int index = it->iItem == -1 ? (int)SendMessageW(s->combo, CB_GETCURSEL, 0, 0) : (int)it->iItem;
      if (index < 0 || index >= count) return FALSE;
      ExEntry& e = s->entries[(size_t)index];
      if (m == CBEM_SETITEMW) {
        Apply(e, *it);
        if (it->mask & CBEIF_TEXT) {
          // The string is replaced by deleting and reinserting it at the same index. Deleting the
          // selected string drops the selection, so it is read beforehand and set again
          // afterwards. These sends go straight to the inner control, so the entry list is
          // untouched.
          int sel = (int)SendMessageW(s->combo, CB_GETCURSEL, 0, 0);
          std::u16string text = FromPtr(it->pszText);
          SendMessageW(s->combo, CB_DELETESTRING, (WPARAM)index, 0);
          SendMessageW(s->combo, CB_INSERTSTRING, (WPARAM)index, (LPARAM)text.c_str());
          if (sel == index) SendMessageW(s->combo, CB_SETCURSEL, (WPARAM)index, 0);
        }
        return TRUE;
      }
      if (it->mask & CBEIF_TEXT) {
        int n = (int)SendMessageW(s->combo, CB_GETLBTEXTLEN, (WPARAM)index, 0);
        // One extra character leaves room for the terminator, trimmed off again below: length 5
        // gives a buffer of 6, then a string of 5. An error length is treated as empty.
        std::u16string text((size_t)std::max(n, 0) + 1, u'\0');
        SendMessageW(s->combo, CB_GETLBTEXT, (WPARAM)index, (LPARAM)text.data());
        text.resize((size_t)std::max(n, 0));
        CopyOut(text, it->pszText, it->cchTextMax);
      }
      if (it->mask & CBEIF_IMAGE) it->iImage = e.image;
      if (it->mask & CBEIF_SELECTEDIMAGE) it->iSelectedImage = e.selectedImage;
      if (it->mask & CBEIF_OVERLAY) it->iOverlay = e.overlay;
      if (it->mask & CBEIF_INDENT) it->iIndent = e.indent;
      if (it->mask & CBEIF_LPARAM) it->lParam = e.param;
      return TRUE;
    }
    case CB_DELETESTRING: {
      if ((int)wp < 0 || (int)wp >= count) return CB_ERR;
      // Copied before the erase so that the parent can still be told what the removed entry held.
      ExEntry e = s->entries[wp];
      LRESULT left = SendMessageW(s->combo, CB_DELETESTRING, wp, 0);
      s = StateOf<ComboExState>(h);
      if (!s) return CB_ERR;
      s->entries.erase(s->entries.begin() + (int)wp);
      NotifyEx(h, CBEN_DELETEITEM, (int)wp, e);
      return left;
    }
    case CB_RESETCONTENT:
      s->entries.clear();
      return SendMessageW(s->combo, CB_RESETCONTENT, 0, 0);
    // Item data is the entry's own param, the same value CBEIF_LPARAM reads and writes, not the
    // inner combo box's item data.
    case CB_GETITEMDATA: return (int)wp >= 0 && (int)wp < count ? s->entries[wp].param : CB_ERR;
    case CB_SETITEMDATA:
      if ((int)wp < 0 || (int)wp >= count) return CB_ERR;
      s->entries[wp].param = lp;
      return CB_OKAY;
    case CB_ADDSTRING:
    case CB_INSERTSTRING: return CB_ERR;  // entries come through CBEM_INSERTITEMW
    case WM_COMMAND:
      // The inner combo box speaks for the frame.
      if ((HWND)lp == s->combo) {
        HWND parent = ParentOf(h);
        // The notification code in the high word is kept, while the id and window handle become
        // the frame's.
        if (parent) SendMessageW(parent, WM_COMMAND, MAKEWPARAM(ControlId(h), HIWORD(wp)), (LPARAM)h);
        return 0;
      }
      return DefWindowProcW(h, m, wp, lp);
    case WM_ENABLE:
      if (s->combo) EnableWindow(s->combo, wp ? TRUE : FALSE);
      return 0;
    case WM_SETFONT:
      if (s->combo) SendMessageW(s->combo, WM_SETFONT, wp, lp);
      return DefWindowProcW(h, m, wp, lp);
    default:
      // Reached only by combo box messages without a case above, so those that touch the entry
      // list are not forwarded blindly.
      if (m >= CB_GETEDITSEL && m <= CB_INITSTORAGE && s->combo) return SendMessageW(s->combo, m, wp, lp);
      return DefWindowProcW(h, m, wp, lp);
  }
}

}  // namespace

void RegisterComboBoxEx() { RegisterSystemClass(WC_COMBOBOXEXW, ComboExProc, 0, CS_DBLCLKS); }

}  // namespace platform::user
