// What the common controls add to the window-tree dump: their items and
// state as a person would read them off the screen, asked through the
// controls' own messages (so the dump shows what the package would see).
#include <algorithm>
#include <string>

#include "platform/text.h"
#include "ui_internal.h"
#include "win32/commctrl.h"
#include "win32/user.h"

namespace platform::ui {

namespace {

// Lists longer than this are cut, with the count kept.
constexpr int kMaxEntries = 200;

// The text is escaped byte by byte after conversion to UTF-8, which works because the bytes of a
// quote, a backslash or a newline do not occur inside a multi-byte sequence. A text a"b comes out
// as "a\"b", and a line break becomes the two characters \n, so an entry stays on one line of the
// dump.
std::string Quoted(const std::u16string& s) {
  std::string out = "\"";
  for (char c : platform::ToUtf8(s)) {
    if (c == '"' || c == '\\') out.push_back('\\');
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out.push_back(c);
  }
  return out + "\"";
}

std::string Num(long long v) { return std::to_string(v); }

// The code is one of the TVGN_ values. Queries that concern the tree as a whole, the first root
// item and the selection, pass a null item.
HTREEITEM TreeNext(HWND h, UINT code, HTREEITEM from) {
  return reinterpret_cast<HTREEITEM>(SendMessageW(h, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(from)));
}

// Items depth first; "+" marks an expanded item with children, "*" the
// selection, "[x]"/"[ ]" the check box where the tree has them.
void TreeItems(HWND h, HTREEITEM item, int depth, bool checks, HTREEITEM selected, int* shown, std::string* out) {
  // The counter is shared by the whole recursion, so the limit of 200 applies to the tree and not
  // to each level. The depth limit bounds the recursion: items nested 32 levels down are left out.
  for (; item && *shown < kMaxEntries && depth < 32; item = TreeNext(h, TVGN_NEXT, item)) {
    char16_t text[260] = {};
    TVITEMW tv{};
    tv.mask = TVIF_TEXT | TVIF_HANDLE | TVIF_STATE | TVIF_CHILDREN;
    tv.hItem = item;
    tv.stateMask = 0xFFFF;
    tv.pszText = text;
    tv.cchTextMax = 260;
    SendMessageW(h, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
    // Since the counter runs across all levels, the comma is right for a first child too: only the
    // very first item of the dump goes without one.
    if ((*shown)++) *out += ",";
    *out += std::string(static_cast<size_t>(depth), '>');
    // The state image index sits in bits 12 to 15; for check boxes 1 is clear and 2 is ticked. A
    // state of 0x2000 shifted by 12 gives 2 and prints "[x]".
    if (checks) *out += ((tv.state & TVIS_STATEIMAGEMASK) >> 12) == 2 ? "[x]" : "[ ]";
    *out += Quoted(text);
    // The child is asked for directly instead of relying on the item's children flag, which an
    // owner may set by hand. Children are listed under a collapsed parent as well; the missing "+"
    // tells that they are hidden. An expanded A with a selected child B reads "A"+,>"B"*.
    const HTREEITEM child = TreeNext(h, TVGN_CHILD, item);
    if (child && (tv.state & TVIS_EXPANDED)) *out += "+";
    if (item == selected) *out += "*";
    if (child) TreeItems(h, child, depth + 1, checks, selected, shown, out);
  }
}

std::string Tree(HWND h) {
  std::string out = " items=[";
  int shown = 0;
  const bool checks = (GetWindowLongW(h, GWL_STYLE) & TVS_CHECKBOXES) != 0;
  TreeItems(h, TreeNext(h, TVGN_ROOT, nullptr), 0, checks, TreeNext(h, TVGN_CARET, nullptr), &shown, &out);
  out += "]";
  // The control's own count is printed beside the list, so a reader can tell when the list was
  // cut.
  out += " count=" + Num(static_cast<long long>(SendMessageW(h, TVM_GETCOUNT, 0, 0)));
  return out;
}

std::u16string ListText(HWND h, int item, int sub) {
  char16_t text[260] = {};
  LVITEMW it{};
  it.iSubItem = sub;
  it.pszText = text;
  it.cchTextMax = 260;
  SendMessageW(h, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
  return text;
}

// Columns, then each row with its sub-items; "*" marks a selected row,
// "[x]"/"[ ]" its check box.
std::string ListView(HWND h) {
  // The number of columns comes from the header control. Without a header it is 0 and the column
  // list stays empty.
  HWND header = reinterpret_cast<HWND>(SendMessageW(h, LVM_GETHEADER, 0, 0));
  const int columns = header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
  std::string out = " columns=[";
  for (int c = 0; c < columns; ++c) {
    char16_t text[260] = {};
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.pszText = text;
    col.cchTextMax = 260;
    SendMessageW(h, LVM_GETCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col));
    if (c) out += ",";
    // Each column reads as its title and its width in pixels, such as "Name":120.
    out += Quoted(text) + ":" + Num(col.cx);
  }
  out += "] rows=[";
  const int count = static_cast<int>(SendMessageW(h, LVM_GETITEMCOUNT, 0, 0));
  const bool checks = (SendMessageW(h, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_CHECKBOXES) != 0;
  for (int i = 0; i < count && i < kMaxEntries; ++i) {
    if (i) out += ",";
    const UINT state = static_cast<UINT>(SendMessageW(h, LVM_GETITEMSTATE, static_cast<WPARAM>(i),
                                                      LVIS_SELECTED | LVIS_STATEIMAGEMASK));
    if (checks) out += ((state & LVIS_STATEIMAGEMASK) >> 12) == 2 ? "[x]" : "[ ]";
    out += "(";
    // At least one cell is read, so a list without columns still shows the text of its items. With
    // two columns a row reads ("a"|"b").
    for (int c = 0; c < std::max(columns, 1); ++c) out += (c ? "|" : "") + Quoted(ListText(h, i, c));
    out += ")";
    if (state & LVIS_SELECTED) out += "*";
  }
  out += "] count=" + Num(count);
  return out;
}

std::string Tabs(HWND h) {
  const int count = static_cast<int>(SendMessageW(h, TCM_GETITEMCOUNT, 0, 0));
  const int current = static_cast<int>(SendMessageW(h, TCM_GETCURSEL, 0, 0));
  std::string out = " tabs=[";
  for (int i = 0; i < count && i < kMaxEntries; ++i) {
    char16_t text[260] = {};
    TCITEMW it{};
    it.mask = TCIF_TEXT;
    it.pszText = text;
    it.cchTextMax = 260;
    SendMessageW(h, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
    if (i) out += ",";
    out += Quoted(text);
    if (i == current) out += "*";
  }
  out += "] sel=" + Num(current);
  // A row that scrolls names the tabs in view beside its arrows.
  HWND arrows = GetDlgItem(h, 1);
  if (!arrows || !IsWindowVisible(arrows)) return out;
  RECT a{};
  GetWindowRect(arrows, &a);
  POINT at{a.left, a.top};
  // The arrows' rectangle is in screen coordinates while the tab rectangles are in the client's,
  // so the corner is converted before the two are compared.
  ScreenToClient(h, &at);
  int first = -1, last = -1;
  for (int i = 0; i < count; ++i) {
    RECT r{};
    if (!SendMessageW(h, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r))) continue;
    // A tab counts as shown only when it lies wholly between the left edge and the arrows. When
    // none does, both ends stay -1 and the dump reads shown=-1..-1.
    if (r.left < 0 || r.right > at.x) continue;
    if (first < 0) first = i;
    last = i;
  }
  return out + " shown=" + Num(first) + ".." + Num(last) + " arrows";
}

std::string UpDown(HWND h) {
  int lo = 0, hi = 0;
  // Both limits come back through the two pointers; the message's result is not used.
  SendMessageW(h, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
  BOOL failed = FALSE;
  // Narrowing to int first keeps the sign of a negative 32-bit position when it is widened again.
  const long long pos = static_cast<int>(SendMessageW(h, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed)));
  std::string out = " pos=" + Num(pos) + " range=" + Num(lo) + ".." + Num(hi);
  if (HWND buddy = reinterpret_cast<HWND>(SendMessageW(h, UDM_GETBUDDY, 0, 0)))
    out += " buddy=" + Num(GetDlgCtrlID(buddy));
  return out;
}

std::string Progress(HWND h) {
  PBRANGE range{};
  // The message returns just one limit, chosen by its second argument; the structure receives
  // both.
  SendMessageW(h, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
  return " pos=" + Num(static_cast<long long>(SendMessageW(h, PBM_GETPOS, 0, 0))) + " range=" + Num(range.iLow) +
         ".." + Num(range.iHigh);
}

std::string ComboEx(HWND h) {
  // The entries are counted in the inner combo box, but their images are known to the outer
  // control, so the two windows are asked in turn.
  HWND combo = reinterpret_cast<HWND>(SendMessageW(h, CBEM_GETCOMBOCONTROL, 0, 0));
  std::string out = " images=[";
  const int count = combo ? static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0)) : 0;
  for (int i = 0; i < count && i < kMaxEntries; ++i) {
    COMBOBOXEXITEMW it{};
    it.mask = CBEIF_IMAGE;
    it.iItem = i;
    SendMessageW(h, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
    out += (i ? "," : "") + Num(it.iImage);
  }
  return out + "]";
}

// A tooltip's tools: the window (or its control id) each belongs to and the
// text it shows; a text the owner gives on request reads "(callback)".
std::string Tooltip(HWND h) {
  std::string out = " tools=[";
  const int count = static_cast<int>(SendMessageW(h, TTM_GETTOOLCOUNT, 0, 0));
  for (int i = 0; i < count && i < kMaxEntries; ++i) {
    TTTOOLINFOW info{};
    info.cbSize = sizeof info;
    if (!SendMessageW(h, TTM_ENUMTOOLSW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&info))) break;
    if (i) out += ",";
    // With TTF_IDISHWND the tool's id is itself a window handle; otherwise the tool is an area of
    // the window in hwnd.
    HWND tool = (info.uFlags & TTF_IDISHWND) ? reinterpret_cast<HWND>(info.uId) : info.hwnd;
    // A control id belongs to child windows; for other windows the same slot holds a menu, so they
    // are printed as 0.
    out += Num(tool && (GetWindowLongW(tool, GWL_STYLE) & WS_CHILD) ? GetDlgCtrlID(tool) : 0) + ":";
    // This test has to come before lpszText is pointed at the local buffer, which would overwrite
    // the marker.
    if (info.lpszText == LPSTR_TEXTCALLBACKW) {
      out += "(callback)";
      continue;
    }
    char16_t text[512] = {};
    info.lpszText = text;
    SendMessageW(h, TTM_GETTEXTW, 512, reinterpret_cast<LPARAM>(&info));
    out += Quoted(text);
  }
  return out + "]";
}

}  // namespace

// Class names are compared without regard to case, as the window system itself does. A class that
// is not listed gives an empty string, so the caller can append the result for any window.
std::string CommonControlContents(HWND h, const std::u16string& cls) {
  if (platform::EqualsNoCase(cls, WC_TREEVIEWW)) return Tree(h);
  if (platform::EqualsNoCase(cls, WC_LISTVIEWW)) return ListView(h);
  if (platform::EqualsNoCase(cls, WC_TABCONTROLW)) return Tabs(h);
  if (platform::EqualsNoCase(cls, UPDOWN_CLASSW)) return UpDown(h);
  if (platform::EqualsNoCase(cls, PROGRESS_CLASSW)) return Progress(h);
  if (platform::EqualsNoCase(cls, WC_COMBOBOXEXW)) return ComboEx(h);
  if (platform::EqualsNoCase(cls, TOOLTIPS_CLASSW)) return Tooltip(h);
  return {};
}

}  // namespace platform::ui
