// The list view in report view with its header: columns, items and their
// sub-item texts, states (selection, focus, the check box as state image),
// the notifications that go with every change of an item (LVN_ITEMCHANGING
// may refuse), clicks on items, check boxes and column headers, hit tests,
// finding and sorting. The family's messages that nothing here needs answer
// 0 and are noted once in the debug output.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/text.h"
#include "paint_internal.h"
#include "user_internal.h"
#include "win32/commctrl.h"
#include "win32/system.h"

namespace platform::user {
namespace {

constexpr int kHeaderHeight = 24;
constexpr int kRowHeight = 17;
constexpr int kCheckWidth = 16;

DWORD StyleOf(HWND h) { return (DWORD)GetWindowLongW(h, GWL_STYLE); }

// A static set keyed by family and message number remembers what was already reported, so a
// message polled in a loop gives one line of debug output and then stays silent for the life of
// the process.
void NoteUnhandled(const char* family, UINT m) {
  static std::mutex mu;
  static std::set<std::pair<std::string, UINT>> seen;
  {
    // The lock covers only the set. It is released before the line is built and sent to the debug
    // output, so a slow listener there does not hold up other threads.
    std::lock_guard<std::mutex> lock(mu);
    if (!seen.insert({family, m}).second) return;
  }
  std::string line = std::string(family) + ": message " + std::to_string(m) + " is answered 0\n";
  OutputDebugStringW(FromUtf8(line).c_str());
}

// ---- Header ----
struct HeaderItem {
  std::u16string text;
  int width = 0;
  int fmt = 0;
  LPARAM param = 0;
  int image = -1;
};

struct HeaderState : ControlState {
  std::vector<HeaderItem> items;
  int pressed = -1;
};

// Sends a header event to the parent as WM_NOTIFY and returns the parent's answer. The record
// lives on this stack frame, which suffices because SendMessageW returns only after the parent has
// handled it. A header without a parent answers 0.
LRESULT HeaderNotify(HWND h, UINT code, int item, int button = 0) {
  HWND parent = ParentOf(h);
  if (!parent) return 0;
  NMHEADERW n{};
  n.hdr.hwndFrom = h;
  n.hdr.idFrom = (UINT_PTR)ControlId(h);
  n.hdr.code = code;
  n.iItem = item;
  n.iButton = button;
  return SendMessageW(parent, WM_NOTIFY, n.hdr.idFrom, (LPARAM)&n);
}

// Walks the widths from the left with half-open ranges, so neighbouring items never share a pixel.
// With widths 50 and 70, x 49 gives item 0, x 50 gives item 1 and x 120 gives -1. An item of width
// 0 cannot be hit.
int HeaderHit(HeaderState& s, int x) {
  int left = 0;
  for (size_t i = 0; i < s.items.size(); ++i) {
    if (x >= left && x < left + s.items[i].width) return (int)i;
    left += s.items[i].width;
  }
  return -1;
}

LRESULT CALLBACK HeaderProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_NCCREATE) {
    // The state is attached at the first message that needs it. Messages that find no state fall
    // through to the default handling below.
    AttachState(h, std::make_unique<HeaderState>());
    return DefWindowProcW(h, m, wp, lp);
  }
  auto* s = StateOf<HeaderState>(h);
  if (!s) return DefWindowProcW(h, m, wp, lp);
  int count = (int)s->items.size();
  switch (m) {
    case HDM_GETITEMCOUNT: return count;
    case HDM_INSERTITEMW: {
      auto* it = reinterpret_cast<const HDITEMW*>(lp);
      if (!it) return -1;
      // Fields whose mask bit is not set keep the defaults of HeaderItem, so an insert without
      // HDI_WIDTH gives an item of width 0.
      HeaderItem item;
      if (it->mask & HDI_TEXT) item.text = FromPtr(it->pszText);
      if (it->mask & HDI_WIDTH) item.width = it->cxy;
      if (it->mask & HDI_FORMAT) item.fmt = it->fmt;
      if (it->mask & HDI_LPARAM) item.param = it->lParam;
      if (it->mask & HDI_IMAGE) item.image = it->iImage;
      // A position past the end appends: 9 in a header of three items becomes 3. The position
      // really used is the return value.
      int at = std::clamp((int)wp, 0, count);
      s->items.insert(s->items.begin() + at, item);
      return at;
    }
    case HDM_DELETEITEM:
      // The cast to int turns a wp of -1 into a negative number, so one range check rejects both
      // ends.
      if ((int)wp < 0 || (int)wp >= count) return FALSE;
      s->items.erase(s->items.begin() + (int)wp);
      return TRUE;
    case HDM_GETITEMW:
    case HDM_SETITEMW: {
      auto* it = reinterpret_cast<HDITEMW*>(lp);
      if (!it || (int)wp < 0 || (int)wp >= count) return FALSE;
      HeaderItem& item = s->items[(size_t)wp];
      if (m == HDM_SETITEMW) {
        if (it->mask & HDI_TEXT) item.text = FromPtr(it->pszText);
        if (it->mask & HDI_WIDTH) item.width = it->cxy;
        if (it->mask & HDI_FORMAT) item.fmt = it->fmt;
        if (it->mask & HDI_LPARAM) item.param = it->lParam;
        if (it->mask & HDI_IMAGE) item.image = it->iImage;
        return TRUE;
      }
      // Reading fills just the fields named in the mask; the caller's other fields stay as they
      // were.
      if (it->mask & HDI_TEXT) CopyOut(item.text, it->pszText, it->cchTextMax);
      if (it->mask & HDI_WIDTH) it->cxy = item.width;
      if (it->mask & HDI_FORMAT) it->fmt = item.fmt;
      if (it->mask & HDI_LPARAM) it->lParam = item.param;
      if (it->mask & HDI_IMAGE) it->iImage = item.image;
      return TRUE;
    }
    case HDM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r || (int)wp < 0 || (int)wp >= count) return FALSE;
      // The left edge is the sum of the widths before the item. With widths 50, 70 and 30, item 1
      // spans 50 to 120.
      int left = 0;
      for (int i = 0; i < (int)wp; ++i) left += s->items[(size_t)i].width;
      *r = RECT{left, 0, left + s->items[wp].width, kHeaderHeight};
      return TRUE;
    }
    case HDM_HITTEST: {
      auto* info = reinterpret_cast<HDHITTESTINFO*>(lp);
      if (!info) return -1;
      // HeaderHit looks at x alone, so the height is checked afterwards, and a point above or
      // below the strip takes the item back to -1.
      info->iItem = HeaderHit(*s, info->pt.x);
      info->flags = info->iItem >= 0 && info->pt.y >= 0 && info->pt.y < kHeaderHeight ? HHT_ONHEADER : HHT_NOWHERE;
      if (info->flags == HHT_NOWHERE) info->iItem = -1;
      return info->iItem;
    }
    case WM_LBUTTONDOWN: s->pressed = HeaderHit(*s, GET_X_LPARAM(lp)); return 0;
    case WM_LBUTTONUP: {
      int hit = HeaderHit(*s, GET_X_LPARAM(lp));
      int pressed = s->pressed;
      // The press is forgotten before the parent is told, so a handler that sends more mouse
      // messages starts from a clean state.
      s->pressed = -1;
      // A click needs press and release on the same item; dragging off to another one cancels it.
      // Without HDS_BUTTONS the header stays silent, which is how SyncHeader switches off sorting
      // by header.
      if (hit >= 0 && hit == pressed && (StyleOf(h) & HDS_BUTTONS)) HeaderNotify(h, HDN_ITEMCLICKW, hit);
      return 0;
    }
    default:
      if (m >= HDM_FIRST && m < HDM_FIRST + 0x100) {
        NoteUnhandled("header", m);
        return 0;
      }
      return DefWindowProcW(h, m, wp, lp);
  }
}

// ---- List view ----
struct ListColumn {
  int fmt = LVCFMT_LEFT;
  int width = 60;
  int subItem = 0;
  int image = -1;
  int order = 0;
};

struct ListItem {
  // Slot 0 is the item's own text and exists from insertion on, which LVM_SETITEMW relies on when
  // it writes texts[0]. Slots for sub-items are added when a text is first set, so the vector may
  // be shorter than the number of columns.
  std::vector<std::u16string> texts;  // by sub-item
  // When set, texts[0] is empty and ItemText asks the parent for the text each time it is needed.
  bool textCallback = false;
  int image = 0;
  LPARAM param = 0;
  // Holds the LVIS_ flags together with the state image index in bits 12 to 15. For check boxes
  // index 1 is unchecked and 2 is checked, so a checked and selected item has 0x2002.
  UINT state = 0;
  int indent = 0;
};

// A notification lets the parent call back into the control or even destroy it. A pointer to this
// state, or a reference to an item in it, is therefore not to be relied on after one; fetch it
// again with StateOf and check the index anew.
struct ListViewState : ControlState {
  std::vector<ListColumn> columns;
  std::vector<ListItem> items;
  DWORD exStyle = 0;
  // Child window made by SyncHeader; null as long as the list has no header.
  HWND header = nullptr;
  HIMAGELIST lists[3] = {};
  COLORREF bk = CLR_DEFAULT, text = CLR_DEFAULT, textBk = CLR_DEFAULT;
  UINT callbackMask = 0;
  // Index of the item that last became selected, or -1. Inserting and deleting items shift it so
  // that it stays with the same item.
  int selectionMark = -1;
  // Index of the first row shown. LVM_ENSUREVISIBLE moves it and emptying the list sets it back to
  // 0; ItemRect and HitTest both count rows from it.
  int top = 0;
  DWORD view = LVS_REPORT;
  // The item under the last button press, kept until the button is released; -1 when the press hit
  // no item.
  int pressed = -1;
  UINT pressedFlags = 0;
};

// The parent casts lParam back to the full structure, so hdr must be the first member of the
// record the caller built. The three header fields are rewritten at each call, which lets Paint
// send one record for several stages. Without a parent the answer is 0, which for LVN_ITEMCHANGING
// means no objection.
LRESULT Notify(HWND h, NMHDR* hdr, UINT code) {
  HWND parent = ParentOf(h);
  if (!parent) return 0;
  hdr->hwndFrom = h;
  hdr->idFrom = (UINT_PTR)ControlId(h);
  hdr->code = code;
  return SendMessageW(parent, WM_NOTIFY, hdr->idFrom, (LPARAM)hdr);
}

LRESULT NotifyItem(HWND h, UINT code, int item, int subItem, UINT newState, UINT oldState, UINT changed,
                   LPARAM param, POINT at = {}) {
  NMLISTVIEW n{};
  n.iItem = item;
  n.iSubItem = subItem;
  n.uNewState = newState;
  n.uOldState = oldState;
  n.uChanged = changed;
  n.lParam = param;
  n.ptAction = at;
  return Notify(h, &n.hdr, code);
}

// Changes an item's state bits, telling the parent first (it may refuse) and
// after. True when the state is as asked.
bool SetState(HWND h, int index, UINT state, UINT mask) {
  auto* s = StateOf<ListViewState>(h);
  if (!s || index < 0 || index >= (int)s->items.size()) return false;
  UINT old = s->items[(size_t)index].state;
  // Bits outside the mask survive. With old 0x2002, state 0 and mask LVIS_SELECTED (2), the result
  // is 0x2000: the selection goes and the check mark stays.
  UINT now = (old & ~mask) | (state & mask);
  // No change means no notification, so repeating a request does not make the parent hear of it
  // twice.
  if (now == old) return true;
  // Taken by value now, because the item may have moved or gone by the time the second
  // notification is sent.
  LPARAM param = s->items[(size_t)index].param;
  if (NotifyItem(h, LVN_ITEMCHANGING, index, 0, now, old, LVIF_STATE, param)) return false;
  // The parent has just run code of its own: the window may be destroyed or the list shorter than
  // before.
  s = StateOf<ListViewState>(h);
  if (!s || index >= (int)s->items.size()) return false;
  // Single selection: the item that had it gives it up first.
  if ((now & LVIS_SELECTED) && !(old & LVIS_SELECTED) && (StyleOf(h) & LVS_SINGLESEL)) {
    // The nested call clears a bit and sets none, so it cannot come back into this branch and the
    // recursion ends one level down. The parent gets the full pair of notifications for each item
    // that loses its selection.
    for (int i = 0; i < (int)s->items.size(); ++i)
      if (i != index && (s->items[(size_t)i].state & LVIS_SELECTED)) SetState(h, i, 0, LVIS_SELECTED);
    s = StateOf<ListViewState>(h);
    if (!s || index >= (int)s->items.size()) return false;
  }
  // One item has the focus.
  if ((now & LVIS_FOCUSED) && !(old & LVIS_FOCUSED)) {
    // This holds in lists with multiple selection too: many items may be selected, but the focus
    // moves from one to the next.
    for (int i = 0; i < (int)s->items.size(); ++i)
      if (i != index && (s->items[(size_t)i].state & LVIS_FOCUSED)) SetState(h, i, 0, LVIS_FOCUSED);
    s = StateOf<ListViewState>(h);
    if (!s || index >= (int)s->items.size()) return false;
  }
  // Written after the other items have given up their bits, so the parent's handler for
  // LVN_ITEMCHANGED finds the new selection complete when it asks the list.
  s->items[(size_t)index].state = now;
  if ((now & LVIS_SELECTED) && !(old & LVIS_SELECTED)) s->selectionMark = index;
  NotifyItem(h, LVN_ITEMCHANGED, index, 0, now, old, LVIF_STATE, param);
  return true;
}

// Gives the text by value, either the stored one or, for a callback item, the parent's answer.
// Since that answer comes through a notification, callers have to treat this as a call that can
// change the list. A sub-item with no stored text gives an empty string, and so does a negative
// one, which becomes a huge index in the cast.
std::u16string ItemText(HWND h, ListViewState& s, int index, int sub) {
  ListItem& it = s.items[(size_t)index];
  if (sub == 0 && it.textCallback) {
    char16_t buf[260] = {};
    NMLVDISPINFOW d{};
    d.item.mask = LVIF_TEXT;
    d.item.iItem = index;
    d.item.pszText = buf;
    d.item.cchTextMax = 260;
    d.item.lParam = it.param;
    Notify(h, &d.hdr, LVN_GETDISPINFOW);
    // The parent may write into buf or point pszText at a string of its own; both work because the
    // text is copied on return. Null or the callback marker handed back counts as no text.
    if (d.item.pszText && d.item.pszText != LPSTR_TEXTCALLBACKW) return d.item.pszText;
    return {};
  }
  return (size_t)sub < it.texts.size() ? it.texts[(size_t)sub] : std::u16string();
}

// The y at which the first row starts; the geometry below begins from it, so rows move up by 24
// pixels in a list without header.
int HeaderBottom(HWND h) { return (StyleOf(h) & LVS_NOCOLUMNHEADER) ? 0 : kHeaderHeight; }

// A column index at or past the count gives the total width of all columns.
int ColumnLeft(ListViewState& s, int col) {
  int left = 0;
  for (int i = 0; i < col && i < (int)s.columns.size(); ++i) left += s.columns[(size_t)i].width;
  return left;
}

// Computes a row's rectangle in client coordinates without asking whether it is in view, so rows
// above the top one get a smaller or negative y. With a header and top 0, row 3 runs from 24 + 3 *
// 17 = 75 to 92.
RECT ItemRect(HWND h, ListViewState& s, int index, int code, int sub = 0) {
  int top = HeaderBottom(h) + (index - s.top) * kRowHeight;
  int width = 0;
  for (auto& c : s.columns) width += c.width;
  RECT r{0, top, std::max(width, 60), top + kRowHeight};
  int check = (s.exStyle & LVS_EX_CHECKBOXES) ? kCheckWidth : 0;
  // For a sub-item the whole cell is the answer, whatever code was asked for.
  if (sub > 0 && sub < (int)s.columns.size()) {
    r.left = ColumnLeft(s, sub);
    r.right = r.left + s.columns[(size_t)sub].width;
    return r;
  }
  int first = s.columns.empty() ? r.right : s.columns[0].width;
  switch (code) {
    // No room is set aside for an icon: its rectangle is empty and sits where the label starts,
    // after the check box if there is one.
    case LVIR_ICON: r.left = check; r.right = check; break;
    case LVIR_LABEL: r.left = check; r.right = first; break;
    case LVIR_SELECTBOUNDS: r.right = (s.exStyle & LVS_EX_FULLROWSELECT) ? r.right : first; break;
    default: break;
  }
  return r;
}

// Gives the row under a point or -1, with the reason in flags. A point outside the row area
// returns early with its direction flags, which may combine, for example above and to the left.
int HitTest(HWND h, ListViewState& s, POINT pt, UINT* flags, int* sub) {
  RECT client;
  GetClientRect(h, &client);
  *flags = 0;
  if (sub) *sub = 0;
  if (pt.y < HeaderBottom(h)) *flags |= LVHT_ABOVE;
  if (pt.y >= client.bottom) *flags |= LVHT_BELOW;
  if (pt.x < 0) *flags |= LVHT_TOLEFT;
  if (pt.x >= client.right) *flags |= LVHT_TORIGHT;
  if (*flags) return -1;
  // The inverse of ItemRect: y 75 under a header gives (75 - 24) / 17 = 3, plus the rows scrolled
  // away.
  int row = (pt.y - HeaderBottom(h)) / kRowHeight + s.top;
  if (row < 0 || row >= (int)s.items.size()) {
    *flags = LVHT_NOWHERE;
    return -1;
  }
  int first = s.columns.empty() ? 0 : s.columns[0].width;
  int check = (s.exStyle & LVS_EX_CHECKBOXES) ? kCheckWidth : 0;
  // The check box takes the first 16 pixels of the row. It is tested first, since those pixels
  // also lie within the first column.
  if (pt.x < check) *flags = LVHT_ONITEMSTATEICON;
  else if (pt.x < first || (s.exStyle & LVS_EX_FULLROWSELECT)) *flags = LVHT_ONITEMLABEL;
  else *flags = LVHT_NOWHERE;
  // The column is filled in even when the answer will be -1, because LVM_SUBITEMHITTEST uses it to
  // accept points right of the first column.
  if (sub) {
    for (int c = 0; c < (int)s.columns.size(); ++c)
      if (pt.x >= ColumnLeft(s, c) && pt.x < ColumnLeft(s, c) + s.columns[(size_t)c].width) *sub = c;
  }
  return *flags == LVHT_NOWHERE ? -1 : row;
}

// Finds the first item that the new text must precede. The strict comparison puts equal texts
// after those already there: "b" added to a, b, c ascending gets position 2. This presumes the
// list is already in order, since the search stops at the first match.
int SortedPosition(ListViewState& s, const std::u16string& text, bool descending) {
  for (size_t i = 0; i < s.items.size(); ++i) {
    int c = CompareNoCase(text, s.items[i].texts.empty() ? u"" : s.items[i].texts[0]);
    if (descending ? c > 0 : c < 0) return (int)i;
  }
  return (int)s.items.size();
}

void SyncHeader(HWND h, ListViewState& s) {
  // Makes the header at most once, so it can be called for each inserted column.
  if (s.header || (StyleOf(h) & LVS_NOCOLUMNHEADER)) return;
  RECT client;
  GetClientRect(h, &client);
  s.header = CreateWindowExW(0, WC_HEADERW, u"", WS_CHILD | WS_VISIBLE | HDS_BUTTONS, 0, 0, client.right, kHeaderHeight,
                             h, (HMENU)0, nullptr, nullptr);
  // Without HDS_BUTTONS HeaderProc sends no HDN_ITEMCLICKW, and so the list sends no
  // LVN_COLUMNCLICK.
  if (StyleOf(h) & LVS_NOSORTHEADER) SetWindowLongW(s.header, GWL_STYLE, GetWindowLongW(s.header, GWL_STYLE) & ~HDS_BUTTONS);
}

// Runs the custom draw protocol around the control's own drawing. The parent's answer to each
// stage decides which later stages it hears of: per item, per sub-item and after painting.
void Paint(HWND h) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(h, &ps);
  NMLVCUSTOMDRAW cd{};
  cd.nmcd.dwDrawStage = CDDS_PREPAINT;
  cd.nmcd.hdc = dc;
  GetClientRect(h, &cd.nmcd.rc);
  LRESULT pre = Notify(h, &cd.nmcd.hdr, NM_CUSTOMDRAW);
  // The control's own drawing (a wireframe when windows are rendered for a
  // person), then what the parent asked to draw over it.
  if (!(pre & CDRF_SKIPDEFAULT) && IsWindow(h)) platform::user::PaintStandardControl(h, dc);
  if (!(pre & CDRF_SKIPDEFAULT) && (pre & CDRF_NOTIFYITEMDRAW)) {
    for (int i = 0;; ++i) {
      // Fetched anew for each row, as the parent's drawing code may delete items or the whole
      // window between two rows.
      auto* s = StateOf<ListViewState>(h);
      if (!s || i >= (int)s->items.size()) break;
      NMLVCUSTOMDRAW item{};
      item.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
      item.nmcd.hdc = dc;
      item.nmcd.rc = ItemRect(h, *s, i, LVIR_BOUNDS);
      item.nmcd.dwItemSpec = (DWORD_PTR)i;
      UINT st = s->items[(size_t)i].state;
      item.nmcd.uItemState = ((st & LVIS_SELECTED) ? CDIS_SELECTED : 0) | ((st & LVIS_FOCUSED) ? CDIS_FOCUS : 0);
      item.nmcd.lItemlParam = s->items[(size_t)i].param;
      item.clrText = GetSysColor(COLOR_WINDOWTEXT);
      item.clrTextBk = GetSysColor(COLOR_WINDOW);
      // Copied before the notification, so the loop over sub-items does not touch the state after
      // the parent has run.
      size_t columns = s->columns.size();
      LRESULT r = Notify(h, &item.nmcd.hdr, NM_CUSTOMDRAW);
      if (r & CDRF_NOTIFYSUBITEMDRAW) {
        for (size_t c = 0; c < columns; ++c) {
          // Each cell starts from the row's record as the parent left it, so colours set at the
          // item stage carry over, while changes for one cell do not reach the next.
          NMLVCUSTOMDRAW sub = item;
          sub.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
          sub.iSubItem = (int)c;
          Notify(h, &sub.nmcd.hdr, NM_CUSTOMDRAW);
        }
      }
      if (r & CDRF_NOTIFYPOSTPAINT) {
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

LRESULT CALLBACK ListViewProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_NCCREATE) {
    AttachState(h, std::make_unique<ListViewState>());
    return DefWindowProcW(h, m, wp, lp);
  }
  auto* s = StateOf<ListViewState>(h);
  if (!s) return DefWindowProcW(h, m, wp, lp);
  // The count on arrival of the message. Code that runs on after a notification has to compare
  // with items.size() again, and the handlers for deleting and changing items do so.
  const int count = (int)s->items.size();
  auto valid = [&](int i) { return i >= 0 && i < count; };
  switch (m) {
    case WM_CREATE:
      s->view = StyleOf(h) & LVS_TYPEMASK;
      // In the other views no header is made here; it comes with the first column, if the style
      // allows one.
      if (s->view == LVS_REPORT) SyncHeader(h, *s);
      return 0;
    case LVM_GETITEMCOUNT: return count;
    // Only reserves memory as a hint; the number of items stays the same.
    case LVM_SETITEMCOUNT: s->items.reserve((size_t)wp); return TRUE;
    case LVM_INSERTCOLUMNW: {
      auto* c = reinterpret_cast<const LVCOLUMNW*>(lp);
      if (!c) return -1;
      ListColumn col;
      if (c->mask & LVCF_FMT) col.fmt = c->fmt;
      if (c->mask & LVCF_WIDTH) col.width = c->cx;
      // Without an explicit number the column gets the count before insertion, so the first column
      // gets 0 and the second 1.
      col.subItem = (c->mask & LVCF_SUBITEM) ? c->iSubItem : (int)s->columns.size();
      if (c->mask & LVCF_IMAGE) col.image = c->iImage;
      int at = std::clamp((int)wp, 0, (int)s->columns.size());
      s->columns.insert(s->columns.begin() + at, col);
      SyncHeader(h, *s);
      if (s->header) {
        HDITEMW hd{};
        // The title is passed on and kept by the header alone; ListColumn has no text. Using the
        // same position in both keeps the two lists in step.
        hd.mask = HDI_WIDTH | HDI_FORMAT | ((c->mask & LVCF_TEXT) ? HDI_TEXT : 0);
        hd.cxy = col.width;
        hd.fmt = col.fmt;
        hd.pszText = c->pszText;
        SendMessageW(s->header, HDM_INSERTITEMW, (WPARAM)at, (LPARAM)&hd);
      }
      return at;
    }
    case LVM_DELETECOLUMN:
      if ((int)wp < 0 || (int)wp >= (int)s->columns.size()) return FALSE;
      s->columns.erase(s->columns.begin() + (int)wp);
      if (s->header) SendMessageW(s->header, HDM_DELETEITEM, wp, 0);
      return TRUE;
    case LVM_GETCOLUMNW:
    case LVM_SETCOLUMNW: {
      auto* c = reinterpret_cast<LVCOLUMNW*>(lp);
      if (!c || (int)wp < 0 || (int)wp >= (int)s->columns.size()) return FALSE;
      ListColumn& col = s->columns[(size_t)wp];
      HDITEMW hd{};
      if (m == LVM_SETCOLUMNW) {
        if (c->mask & LVCF_FMT) col.fmt = c->fmt;
        if (c->mask & LVCF_WIDTH) col.width = c->cx;
        if (c->mask & LVCF_SUBITEM) col.subItem = c->iSubItem;
        // Width and format go along each time. They come from the merged column, so a call that
        // sets only the title sends the header its present values again.
        hd.mask = HDI_WIDTH | HDI_FORMAT | ((c->mask & LVCF_TEXT) ? HDI_TEXT : 0);
        hd.cxy = col.width;
        hd.fmt = col.fmt;
        hd.pszText = c->pszText;
        if (s->header) SendMessageW(s->header, HDM_SETITEMW, wp, (LPARAM)&hd);
        return TRUE;
      }
      if (c->mask & LVCF_FMT) c->fmt = col.fmt;
      if (c->mask & LVCF_WIDTH) c->cx = col.width;
      if (c->mask & LVCF_SUBITEM) c->iSubItem = col.subItem;
      if (c->mask & LVCF_ORDER) c->iOrder = (int)wp;
      // The header writes straight into the caller's buffer. In a list without header there is no
      // title to give and the buffer is left alone.
      if ((c->mask & LVCF_TEXT) && s->header) {
        hd.mask = HDI_TEXT;
        hd.pszText = c->pszText;
        hd.cchTextMax = c->cchTextMax;
        SendMessageW(s->header, HDM_GETITEMW, wp, (LPARAM)&hd);
      }
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH:
      return (int)wp >= 0 && (int)wp < (int)s->columns.size() ? s->columns[(size_t)wp].width : 0;
    case LVM_SETCOLUMNWIDTH: {
      if ((int)wp < 0 || (int)wp >= (int)s->columns.size()) return FALSE;
      // The width is in the low 16 bits and signed: 0xFFFF must become -1 to be recognised as
      // LVSCW_AUTOSIZE.
      int width = (short)LOWORD(lp);
      if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
        // Wide enough for the longest text of the column, at the test font's 8 pixels a character.
        size_t longest = 0;
        for (int i = 0; i < count; ++i) longest = std::max(longest, ItemText(h, *s, i, (int)wp).size());
        // A longest text of 10 characters gives 92 pixels; a column without any text gives 12.
        width = (int)longest * 8 + 12;
      }
      s->columns[(size_t)wp].width = width;
      if (s->header) {
        HDITEMW hd{};
        hd.mask = HDI_WIDTH;
        hd.cxy = width;
        SendMessageW(s->header, HDM_SETITEMW, wp, (LPARAM)&hd);
      }
      return TRUE;
    }
    case LVM_GETHEADER: return (LRESULT)s->header;
    case LVM_INSERTITEMW: {
      auto* it = reinterpret_cast<const LVITEMW*>(lp);
      if (!it || it->iSubItem != 0) return -1;
      ListItem item;
      item.texts.resize(1);
      if (it->mask & LVIF_TEXT) {
        // The marker is a special pointer value and not a string, so it has to be compared before
        // anything reads through it.
        if (it->pszText == LPSTR_TEXTCALLBACKW) item.textCallback = true;
        else item.texts[0] = FromPtr(it->pszText);
      }
      if (it->mask & LVIF_IMAGE) item.image = it->iImage;
      if (it->mask & LVIF_PARAM) item.param = it->lParam;
      if (it->mask & LVIF_STATE) item.state = it->state & it->stateMask;
      if (it->mask & LVIF_INDENT) item.indent = it->iIndent;
      // A list with check boxes starts its items unchecked.
      if ((s->exStyle & LVS_EX_CHECKBOXES) && !(item.state & LVIS_STATEIMAGEMASK))
        item.state |= INDEXTOSTATEIMAGEMASK(1);
      DWORD style = StyleOf(h);
      // An index past the end appends, so callers may pass a large number to add at the end. A
      // sorting style overrides the wish and picks the place by text.
      int at = std::clamp(it->iItem, 0, count);
      if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING))
        at = SortedPosition(*s, item.texts[0], (style & LVS_SORTDESCENDING) != 0);
      s->items.insert(s->items.begin() + at, item);
      // An item put in at or before the mark pushes the marked item down by one: with the mark at
      // 2, inserting at 2 makes it 3.
      if (s->selectionMark >= at) ++s->selectionMark;
      NotifyItem(h, LVN_INSERTITEM, at, 0, 0, 0, 0, item.param);
      return at;
    }
    case LVM_DELETEITEM: {
      if (!valid((int)wp)) return FALSE;
      // Sent while the item is still in the list, so the parent can read it and release what its
      // param refers to.
      NotifyItem(h, LVN_DELETEITEM, (int)wp, 0, 0, 0, 0, s->items[wp].param);
      s = StateOf<ListViewState>(h);
      if (!s || (int)wp >= (int)s->items.size()) return FALSE;
      s->items.erase(s->items.begin() + (int)wp);
      if (s->selectionMark == (int)wp) s->selectionMark = -1;
      else if (s->selectionMark > (int)wp) --s->selectionMark;
      return TRUE;
    }
    case LVM_DELETEALLITEMS: {
      // A parent that answers LVN_DELETEALLITEMS with TRUE hears of no single item.
      bool quiet = NotifyItem(h, LVN_DELETEALLITEMS, -1, 0, 0, 0, 0, 0) != 0;
      s = StateOf<ListViewState>(h);
      if (!s) return FALSE;
      if (!quiet) {
        // The items stay in place during this loop and are cleared together afterwards, so each
        // index the parent hears still names its item.
        for (int i = (int)s->items.size() - 1; i >= 0; --i) {
          NotifyItem(h, LVN_DELETEITEM, i, 0, 0, 0, 0, s->items[(size_t)i].param);
          s = StateOf<ListViewState>(h);
          if (!s) return FALSE;
        }
      }
      s->items.clear();
      s->selectionMark = -1;
      s->top = 0;
      return TRUE;
    }
    case LVM_SETITEMW:
    case LVM_SETITEMTEXTW: {
      auto* it = reinterpret_cast<const LVITEMW*>(lp);
      // LVM_SETITEMW carries the index in the structure, LVM_SETITEMTEXTW in wp. A null structure
      // gives -1 and is refused below.
      int index = m == LVM_SETITEMW ? (it ? it->iItem : -1) : (int)wp;
      if (!it || !valid(index) || it->iSubItem < 0) return FALSE;
      UINT mask = m == LVM_SETITEMTEXTW ? LVIF_TEXT : it->mask;
      ListItem& item = s->items[(size_t)index];
      // Sub-items have a text and nothing else here; setting it sends no notification, and the
      // parent cannot refuse it.
      if (it->iSubItem > 0) {
        if (mask & LVIF_TEXT) {
          // Setting sub-item 3 on an item with one text grows the vector to 4 and leaves 1 and 2
          // empty.
          if (item.texts.size() <= (size_t)it->iSubItem) item.texts.resize((size_t)it->iSubItem + 1);
          item.texts[(size_t)it->iSubItem] = FromPtr(it->pszText);
        }
        return TRUE;
      }
      UINT changed = mask & (LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM);
      if (changed) {
        // Old and new state are the same because the change lies elsewhere; uChanged tells the
        // parent what it is. A refusal also drops a state change asked for in the same call.
        if (NotifyItem(h, LVN_ITEMCHANGING, index, 0, item.state, item.state, changed, item.param)) return FALSE;
        s = StateOf<ListViewState>(h);
        if (!s || index >= (int)s->items.size()) return FALSE;
        ListItem& again = s->items[(size_t)index];
        if (mask & LVIF_TEXT) {
          again.textCallback = it->pszText == LPSTR_TEXTCALLBACKW;
          again.texts[0] = again.textCallback ? u"" : FromPtr(it->pszText);
        }
        if (mask & LVIF_IMAGE) again.image = it->iImage;
        if (mask & LVIF_PARAM) again.param = it->lParam;
        NotifyItem(h, LVN_ITEMCHANGED, index, 0, again.state, again.state, changed, again.param);
      }
      // State goes through SetState as a change of its own, so setting text and state together
      // gives the parent two pairs of notifications. The result is FALSE if it refuses the second.
      if (mask & LVIF_STATE) return SetState(h, index, it->state, it->stateMask);
      return TRUE;
    }
    case LVM_GETITEMW: {
      auto* it = reinterpret_cast<LVITEMW*>(lp);
      if (!it || !valid(it->iItem)) return FALSE;
      // For a callback item this asks the parent, which is why the state is fetched and the index
      // checked again before the other fields are read.
      if (it->mask & LVIF_TEXT) CopyOut(ItemText(h, *s, it->iItem, it->iSubItem), it->pszText, it->cchTextMax);
      s = StateOf<ListViewState>(h);
      if (!s || it->iItem >= (int)s->items.size()) return FALSE;
      ListItem& item = s->items[(size_t)it->iItem];
      if (it->mask & LVIF_IMAGE) it->iImage = item.image;
      if (it->mask & LVIF_PARAM) it->lParam = item.param;
      if (it->mask & LVIF_STATE) it->state = item.state & it->stateMask;
      if (it->mask & LVIF_INDENT) it->iIndent = item.indent;
      return TRUE;
    }
    case LVM_GETITEMTEXTW: {
      auto* it = reinterpret_cast<LVITEMW*>(lp);
      if (!it || !valid((int)wp)) return 0;
      return CopyOut(ItemText(h, *s, (int)wp, it->iSubItem), it->pszText, it->cchTextMax);
    }
    case LVM_SETITEMSTATE: {
      auto* it = reinterpret_cast<const LVITEMW*>(lp);
      if (!it) return FALSE;
      if ((int)wp == -1) {
        bool all = true;
        // SetState stands to the left of && so that it runs for each item; the other way round,
        // the first refusal would leave the rest unchanged.
        for (int i = 0; i < count; ++i) all = SetState(h, i, it->state, it->stateMask) && all;
        return all;
      }
      return SetState(h, (int)wp, it->state, it->stateMask);
    }
    case LVM_GETITEMSTATE: return valid((int)wp) ? (LRESULT)(s->items[wp].state & (UINT)lp) : 0;
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(s->items.begin(), s->items.end(), [](const ListItem& i) { return (i.state & LVIS_SELECTED) != 0; });
    case LVM_GETNEXTITEM: {
      UINT flags = LOWORD(lp);
      UINT want = flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
      int start = (int)wp;
      int stepDir = (flags & LVNI_ABOVE) ? -1 : 1;
      // The start item itself is not looked at, so -1 begins at the first row and passing the last
      // result finds the next. All the wanted flags must be present; with none wanted, the
      // neighbour matches.
      for (int i = start + stepDir; i >= 0 && i < count; i += stepDir) {
        UINT st = s->items[(size_t)i].state;
        bool match = true;
        if ((want & LVNI_FOCUSED) && !(st & LVIS_FOCUSED)) match = false;
        if ((want & LVNI_SELECTED) && !(st & LVIS_SELECTED)) match = false;
        if ((want & LVNI_CUT) && !(st & LVIS_CUT)) match = false;
        if ((want & LVNI_DROPHILITED) && !(st & LVIS_DROPHILITED)) match = false;
        if (match) return i;
      }
      return -1;
    }
    case LVM_FINDITEMW: {
      auto* f = reinterpret_cast<const LVFINDINFOW*>(lp);
      if (!f) return -1;
      // The search begins after wp, so -1 covers the whole list. With LVFI_WRAP, five items and wp
      // 3 the order is 4, 0, 1, 2, 3: the start item comes last.
      int start = (int)wp + 1;
      for (int n = 0; n < count; ++n) {
        int i = start + n;
        if (i >= count) {
          if (!(f->flags & LVFI_WRAP)) break;
          i -= count;
        }
        if ((f->flags & LVFI_PARAM) && s->items[(size_t)i].param == f->lParam) return i;
        if ((f->flags & (LVFI_STRING | LVFI_PARTIAL | LVFI_SUBSTRING)) && f->psz) {
          std::u16string text = ItemText(h, *s, i, 0), want = f->psz;
          bool prefix = (f->flags & (LVFI_PARTIAL | LVFI_SUBSTRING)) != 0;
          // A prefix search needs a text at least as long as the wanted one; otherwise the whole
          // text must match. Neither looks at upper or lower case.
          if (prefix ? text.size() >= want.size() && EqualsNoCase(text.substr(0, want.size()), want)
                     : EqualsNoCase(text, want))
            return i;
        }
      }
      return -1;
    }
    case LVM_SORTITEMS:
    case LVM_SORTITEMSEX: {
      auto compare = reinterpret_cast<PFNLVCOMPARE>(lp);
      if (!compare) return FALSE;
      // Indices for SORTITEMSEX are the positions before the sort.
      std::vector<std::pair<int, ListItem>> order;
      // The sort works on copies and leaves the list untouched until it is done. A comparison
      // function for LVM_SORTITEMSEX can thus read items by the indices it is given.
      for (int i = 0; i < count; ++i) order.push_back({i, s->items[(size_t)i]});
      // Items that compare equal keep their order, so sorting by one column and then another
      // leaves the first order within equal groups.
      std::stable_sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
        return m == LVM_SORTITEMS ? compare(a.second.param, b.second.param, (LPARAM)wp) < 0
                                  : compare((LPARAM)a.first, (LPARAM)b.first, (LPARAM)wp) < 0;
      });
      s = StateOf<ListViewState>(h);
      // If the comparison function added or removed items, the sorted copies no longer fit and are
      // dropped.
      if (!s || (int)s->items.size() != count) return FALSE;
      for (int i = 0; i < count; ++i) s->items[(size_t)i] = order[(size_t)i].second;
      return TRUE;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
      auto* info = reinterpret_cast<LVHITTESTINFO*>(lp);
      if (!info) return -1;
      int sub = 0;
      info->iItem = HitTest(h, *s, info->pt, &info->flags, m == LVM_SUBITEMHITTEST ? &sub : nullptr);
      if (m == LVM_SUBITEMHITTEST) {
        info->iSubItem = sub;
        // On a sub-item's cell the row counts, wherever the first column ends.
        if (info->iItem < 0 && info->flags == LVHT_NOWHERE && sub > 0) {
          // The same row arithmetic as in HitTest, needed again because that answered -1 for a
          // point right of the first column without full row selection.
          int row = (info->pt.y - HeaderBottom(h)) / kRowHeight + s->top;
          if (row >= 0 && row < count) {
            info->iItem = row;
            info->flags = LVHT_ONITEMLABEL;
          }
        }
      }
      return info->iItem;
    }
    case LVM_GETITEMRECT: {
      // The rectangle is both input and output: left holds the LVIR_ code on entry and is
      // overwritten with the result.
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r || !valid((int)wp)) return FALSE;
      *r = ItemRect(h, *s, (int)wp, r->left);
      return TRUE;
    }
    case LVM_GETSUBITEMRECT: {
      // On entry left holds the LVIR_ code and top the sub-item index.
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r || !valid((int)wp)) return FALSE;
      *r = ItemRect(h, *s, (int)wp, r->left, r->top);
      return TRUE;
    }
    case LVM_ENSUREVISIBLE: {
      if (!valid((int)wp)) return FALSE;
      RECT client;
      GetClientRect(h, &client);
      // Whole rows only, and at least one: a client height of 200 under a header gives 176 / 17 =
      // 10.
      int perPage = std::max(1, (int)(client.bottom - HeaderBottom(h)) / kRowHeight);
      if ((int)wp < s->top) s->top = (int)wp;
      // Scrolls just far enough to make the item the last full row. With 10 rows a page and top 0,
      // item 15 gives top 6, which shows 6 to 15.
      if ((int)wp >= s->top + perPage) s->top = (int)wp - perPage + 1;
      return TRUE;
    }
    case LVM_GETTOPINDEX: return s->top;
    case LVM_GETCOUNTPERPAGE: {
      RECT client;
      GetClientRect(h, &client);
      return std::max(1, (int)(client.bottom - HeaderBottom(h)) / kRowHeight);
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD old = s->exStyle;
      // A mask of 0 means that all the styles are replaced; otherwise bits outside the mask keep
      // their value.
      DWORD mask = wp ? (DWORD)wp : 0xFFFFFFFFu;
      s->exStyle = (old & ~mask) | ((DWORD)lp & mask);
      // When check boxes are switched on, items without a state image become unchecked, as at
      // insertion. This is written directly, so the parent gets no change notifications for it.
      if ((s->exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
        for (auto& i : s->items)
          if (!(i.state & LVIS_STATEIMAGEMASK)) i.state |= INDEXTOSTATEIMAGEMASK(1);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return s->exStyle;
    case LVM_SETIMAGELIST: {
      if (wp > 2) return 0;
      HIMAGELIST old = s->lists[wp];
      s->lists[wp] = (HIMAGELIST)lp;
      return (LRESULT)old;
    }
    case LVM_GETIMAGELIST: return wp <= 2 ? (LRESULT)s->lists[wp] : 0;
    case LVM_SETBKCOLOR: s->bk = (COLORREF)lp; return TRUE;
    case LVM_GETBKCOLOR: return s->bk;
    case LVM_SETTEXTCOLOR: s->text = (COLORREF)lp; return TRUE;
    case LVM_GETTEXTCOLOR: return s->text;
    case LVM_SETTEXTBKCOLOR: s->textBk = (COLORREF)lp; return TRUE;
    case LVM_GETTEXTBKCOLOR: return s->textBk;
    case LVM_SETCALLBACKMASK: s->callbackMask = (UINT)wp; return TRUE;
    case LVM_GETCALLBACKMASK: return s->callbackMask;
    case LVM_GETSELECTIONMARK: return s->selectionMark;
    case LVM_SETSELECTIONMARK: {
      int old = s->selectionMark;
      s->selectionMark = (int)lp;
      return old;
    }
    case LVM_GETSTRINGWIDTHW: return lp ? (LRESULT)FromPtr((LPCWSTR)lp).size() * 8 : 0;
    case LVM_SETVIEW: s->view = (DWORD)wp; return 1;
    case LVM_GETVIEW: return s->view;
    case LVM_REDRAWITEMS:
    case LVM_UPDATE: return TRUE;
    // The header is a child of the list, so its clicks arrive here. The list's parent gets them as
    // LVN_COLUMNCLICK with item -1 and the column in iSubItem.
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lp);
      if (hdr && hdr->hwndFrom == s->header && hdr->code == HDN_ITEMCLICKW) {
        int column = reinterpret_cast<NMHEADERW*>(lp)->iItem;
        NotifyItem(h, LVN_COLUMNCLICK, -1, column, 0, 0, 0, 0);
        return 0;
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      SetFocus(h);
      POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      UINT flags;
      int hit = HitTest(h, *s, pt, &flags, nullptr);
      // Kept for the button release, which reports the item where the press took place.
      s->pressed = hit;
      s->pressedFlags = flags;
      if (hit >= 0 && (flags & LVHT_ONITEMSTATEICON) && m == WM_LBUTTONDOWN) {
        // The check box turns; the selection stays.
        UINT image = (s->items[(size_t)hit].state & LVIS_STATEIMAGEMASK) >> 12;
        SetState(h, hit, INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
        return 0;
      }
      // Ctrl has no effect with single selection; such a click is then treated as a plain one.
      bool control = (wp & MK_CONTROL) && !(StyleOf(h) & LVS_SINGLESEL);
      if (!control) {
        // The others give up the selection first, then the item takes it and the focus.
        for (int i = 0; i < count; ++i) {
          s = StateOf<ListViewState>(h);
          if (!s || i >= (int)s->items.size()) return 0;
          // Selection and focus leave an item in one change.
          UINT drop = s->items[(size_t)i].state & (hit >= 0 ? (LVIS_SELECTED | LVIS_FOCUSED) : LVIS_SELECTED);
          if (i != hit && drop) SetState(h, i, 0, drop);
        }
        if (hit >= 0) SetState(h, hit, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      } else if (hit >= 0) {
        bool selected = (s->items[(size_t)hit].state & LVIS_SELECTED) != 0;
        // With Ctrl the item's selection toggles and the others keep theirs. The focus comes to
        // this item in either case, and SetState takes it from the one that had it.
        SetState(h, hit, (selected ? 0 : LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      }
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      NMITEMACTIVATE n{};
      // The item is that of the press, while ptAction is the point of the release. A release
      // without a press before it reports -1.
      n.iItem = s->pressed;
      n.ptAction = pt;
      n.uKeyFlags = 0;
      s->pressed = -1;
      Notify(h, &n.hdr, m == WM_LBUTTONUP ? NM_CLICK : NM_RCLICK);
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      UINT flags;
      NMITEMACTIVATE n{};
      n.iItem = HitTest(h, *s, pt, &flags, nullptr);
      n.ptAction = pt;
      Notify(h, &n.hdr, NM_DBLCLK);
      if (n.iItem >= 0 && IsWindow(h)) {
        NMITEMACTIVATE a = n;
        Notify(h, &a.hdr, LVN_ITEMACTIVATE);
      }
      return 0;
    }
    case WM_KEYDOWN: {
      NMLVKEYDOWN k{};
      k.wVKey = (WORD)wp;
      k.flags = (UINT)lp;
      // The parent hears of the key before the list acts on it, so the focus and the number of
      // items are read only afterwards.
      Notify(h, &k.hdr, LVN_KEYDOWN);
      s = StateOf<ListViewState>(h);
      if (!s) return 0;
      int focus = -1;
      for (int i = 0; i < (int)s->items.size(); ++i)
        if (s->items[(size_t)i].state & LVIS_FOCUSED) focus = i;
      if (wp == VK_SPACE && (s->exStyle & LVS_EX_CHECKBOXES) && focus >= 0) {
        UINT image = (s->items[(size_t)focus].state & LVIS_STATEIMAGEMASK) >> 12;
        SetState(h, focus, INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
      } else if ((wp == VK_DOWN || wp == VK_UP) && !s->items.empty()) {
        // The arrows stop at the ends: on the last of five rows, down gives 5 and is held at 4.
        // With no focus yet, either arrow goes to row 0.
        int next = std::clamp(focus + (wp == VK_DOWN ? 1 : -1), 0, (int)s->items.size() - 1);
        if (focus < 0) next = 0;
        for (int i = 0; i < (int)s->items.size(); ++i)
          if (i != next && (s->items[(size_t)i].state & LVIS_SELECTED)) SetState(h, i, 0, LVIS_SELECTED);
        SetState(h, next, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      } else if (wp == VK_RETURN && focus >= 0) {
        NMITEMACTIVATE a{};
        a.iItem = focus;
        Notify(h, &a.hdr, LVN_ITEMACTIVATE);
      }
      return 0;
    }
    case WM_PAINT: Paint(h); return 0;
    case WM_GETDLGCODE: return 0x0001 | 0x0004;  // the arrow keys and every key come here
    case WM_DESTROY:
      // Emptying the list here gives the parent its delete notifications while the window still
      // exists, so it can release the data behind each param.
      SendMessageW(h, LVM_DELETEALLITEMS, 0, 0);
      return 0;
    default:
      if ((m >= LVM_FIRST && m < LVM_FIRST + 0x100) || m == 0x2005 || m == 0x2006) {
        NoteUnhandled("list view", m);
        return 0;
      }
      return DefWindowProcW(h, m, wp, lp);
  }
}

}  // namespace

// Must run before a list view is created. CS_DBLCLKS is what makes Windows deliver
// WM_LBUTTONDBLCLK, on which the list's NM_DBLCLK and activation by mouse depend.
void RegisterListView() {
  RegisterSystemClass(WC_HEADERW, HeaderProc, 0, CS_DBLCLKS);
  RegisterSystemClass(WC_LISTVIEWW, ListViewProc, 0, CS_DBLCLKS);
}

}  // namespace platform::user
