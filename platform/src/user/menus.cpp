// Menus: MENU and MENUEX resources, the item calls, and pop-up menus that
// the scripted user chooses from.
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/ui.h"
#include "ui_internal.h"
#include "user_internal.h"
#include "win32/modules.h"

namespace platform::user {
namespace {

// One entry of a menu. A non-null sub makes it a pop-up: searches by command then look inside sub
// and never match the entry's own id.
struct MenuItem {
  std::u16string text;
  UINT id = 0;
  UINT type = 0;   // MFT_
  UINT state = 0;  // MFS_
  HMENU sub = nullptr;
  ULONG_PTR data = 0;
};

struct Menu {
  // An item's position is its index here, so inserting or erasing shifts the positions after it
  // and invalidates MenuItem pointers from Locate.
  std::vector<MenuItem> items;
  std::u16string module;  // where it was loaded from, for the journal and the script
  // Stays -1 for menus made in code, for templates loaded from memory and for resources named by a
  // string.
  long long resourceId = -1;
};

// The handle table shared by the whole process. An HMENU is just a key into byHandle, and mu
// guards the map and the counter.
struct Menus {
  std::recursive_mutex mu;
  std::map<HMENU, std::shared_ptr<Menu>> byHandle;
  uintptr_t next = 0x20010;
};

// Allocated once and never freed, so menu calls made while static objects are being destroyed
// still find the table.
Menus& M() {
  static auto* m = new Menus;
  return *m;
}

// Registers an empty menu and returns its handle. Readers also use it for each sub-menu, passing
// on the parent's module and id so that a nested pop-up tracked on its own still names its source.
HMENU NewMenu(std::u16string module = {}, long long id = -1) {
  auto& m = M();
  std::lock_guard<std::recursive_mutex> lock(m.mu);
  // The counter grows before use and never goes back: the first handle is 0x20014, the next
  // 0x20018, and a destroyed handle is not handed out again.
  HMENU h = (HMENU)(m.next += 4);
  auto menu = std::make_shared<Menu>();
  menu->module = std::move(module);
  menu->resourceId = id;
  m.byHandle[h] = menu;
  return h;
}

// Turns a handle into its menu, or sets the last error and returns null. The shared pointer keeps
// the Menu alive for the caller after the lock is released, even if the handle is destroyed
// meanwhile.
std::shared_ptr<Menu> Get(HMENU h) {
  auto& m = M();
  std::lock_guard<std::recursive_mutex> lock(m.mu);
  auto it = m.byHandle.find(h);
  if (it == m.byHandle.end()) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return nullptr;
  }
  return it->second;
}

// Finds an item by position or by command (searching sub-menus too, as the
// desktop does); the menu that holds it comes back in owner.
MenuItem* Locate(HMENU h, UINT which, bool byPosition, std::shared_ptr<Menu>* owner = nullptr, size_t* at = nullptr) {
  auto menu = Get(h);
  if (!menu) return nullptr;
  // A position counts in the given menu alone; the search below, by command, is the one that
  // descends.
  if (byPosition) {
    if (which >= menu->items.size()) return nullptr;
    if (owner) *owner = menu;
    if (at) *at = which;
    // The pointer leads into the items vector, so use it before anything is inserted into or
    // erased from that menu.
    return &menu->items[which];
  }
  for (size_t i = 0; i < menu->items.size(); ++i) {
    auto& it = menu->items[i];
    // Pop-ups and separators are passed over, so a separator with id 0 cannot answer a search for
    // command 0.
    if (!it.sub && it.id == which && !(it.type & MFT_SEPARATOR)) {
      if (owner) *owner = menu;
      if (at) *at = i;
      return &it;
    }
    // Depth first: with the same id in a sub-menu at position 0 and in a plain item at position 1,
    // the one in the sub-menu is found.
    if (it.sub)
      if (MenuItem* found = Locate(it.sub, which, false, owner, at)) return found;
  }
  return nullptr;
}

// A bounds-checked cursor over little-endian template data. A read past the end clears ok_ for
// good and yields 0, so callers can read several fields and check ok() once.
class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  bool ok() const { return ok_; }
  bool done() const { return pos_ >= n_; }
  WORD U16() {
    // Fails without moving when fewer than two bytes remain: with 5 bytes and pos_ at 4, 6 > 5
    // ends the reading.
    if (pos_ + 2 > n_) return ok_ = false, 0;
    WORD v = (WORD)(p_[pos_] | (p_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  // Low word first: the bytes 78 56 34 12 give 0x12345678.
  DWORD U32() {
    DWORD lo = U16();
    return lo | ((DWORD)U16() << 16);
  }
  // Reads up to and including the zero terminator. A failed read also ends the loop, so
  // unterminated text stops at the end of the data.
  std::u16string Text() {
    std::u16string s;
    for (;;) {
      WORD c = U16();
      if (!ok_ || c == 0) return s;
      s.push_back((char16_t)c);
    }
  }
  // Rounds up to a multiple of four counted from the template's start: 5 becomes 8, and 8 stays.
  // It may pass the end, in which case the next read fails.
  void Align4() { pos_ = (pos_ + 3) & ~(size_t)3; }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// One level of a classic template: items up to the one flagged MF_END.
bool ReadClassic(Reader& r, HMENU into, int depth) {
  // Each nested pop-up is one call deeper; the cap keeps a malformed template from exhausting the
  // stack.
  if (depth > 16) return false;
  auto menu = Get(into);
  for (;;) {
    WORD flags = r.U16();
    MenuItem it;
    // A pop-up entry has no id word: its text follows the flags directly, and its own items follow
    // the text.
    if (flags & MF_POPUP) {
      it.text = r.Text();
      it.sub = NewMenu(menu->module, menu->resourceId);
      if (!ReadClassic(r, it.sub, depth + 1)) return false;
    } else {
      it.id = r.U16();
      it.text = r.Text();
      if (it.id == 0 && it.text.empty()) it.type = MFT_SEPARATOR;
    }
    // Must come before the loop repeats: after a failed read the flags are 0, MF_END would never
    // show up and the loop would not end.
    if (!r.ok()) return false;
    it.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    // Or-ed in, so that the separator type set above survives.
    it.type |= flags & (MF_MENUBARBREAK | MF_MENUBREAK | MF_HELP);
    menu->items.push_back(std::move(it));
    // Tested after the push, because the flagged item is itself the last one of its level.
    if (flags & MF_END) return true;
  }
}

// One level of an extended template. In res, bit 0x01 announces a sub-menu and bit 0x80 the last
// item; 0x81 reads the sub-menu, stores the item and then ends the level.
bool ReadExtended(Reader& r, HMENU into, int depth) {
  if (depth > 16) return false;
  auto menu = Get(into);
  for (;;) {
    // Item headers start on four-byte boundaries. From an aligned start, 14 header bytes and the
    // text "A" with its terminator end at 18, so the next item is read from 20.
    r.Align4();
    MenuItem it;
    it.type = r.U32();
    it.state = r.U32();
    it.id = r.U32();
    WORD res = r.U16();
    it.text = r.Text();
    if (!r.ok()) return false;
    if (res & 0x01) {
      r.Align4();
      r.U32();  // the pop-up's help id
      it.sub = NewMenu(menu->module, menu->resourceId);
      if (!ReadExtended(r, it.sub, depth + 1)) return false;
    }
    menu->items.push_back(std::move(it));
    if (res & 0x80) return true;
  }
}

// Builds a menu from a template whose first two words are a version and an offset to the items.
// Version 1 is read as extended, other versions as classic.
HMENU FromTemplate(const uint8_t* data, size_t size, std::u16string module, long long id) {
  Reader r(data, size);
  WORD version = r.U16();
  WORD offset = r.U16();
  HMENU h = NewMenu(std::move(module), id);
  bool ok;
  if (version == 1) {
    r.U32();  // help id
    // The count starts at 4 because the help id just read lies within the offset: 4 skips nothing
    // more, 8 skips two words.
    for (size_t skip = 4; skip < offset; skip += 2) r.U16();
    ok = ReadExtended(r, h, 0);
  } else {
    for (size_t skip = 0; skip < offset; skip += 2) r.U16();
    ok = ReadClassic(r, h, 0);
  }
  // The half-built menu is dropped first and the error set afterwards, so handle lookups during
  // the destruction cannot replace ERROR_INVALID_DATA.
  if (!ok) {
    DestroyMenu(h);
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return h;
}

bool Disabled(const MenuItem& it) { return (it.state & (MF_GRAYED | MF_DISABLED)) != 0; }

// The items as the journal shows them: texts joined by '|', a sub-menu's
// items between '>' and '<', "-" for a separator.
std::u16string Describe(HMENU h) {
  auto menu = Get(h);
  // Open, a separator and a pop-up Recent holding A and a greyed B come out as
  // Open|-|Recent>A|B(disabled)<.
  std::u16string out;
  if (!menu) return out;
  for (size_t i = 0; i < menu->items.size(); ++i) {
    auto& it = menu->items[i];
    if (i) out += u"|";
    if (it.type & MFT_SEPARATOR) {
      out += u"-";
      continue;
    }
    out += it.text;
    if (Disabled(it)) out += u"(disabled)";
    if (it.sub) out += u">" + Describe(it.sub) + u"<";
  }
  return out;
}

// Unregisters the handle before going into the sub-menus, so a menu that contains itself ends the
// recursion at the failed Get. The local shared pointer keeps the items readable meanwhile.
void DestroyTree(HMENU h) {
  auto menu = Get(h);
  if (!menu) return;
  {
    std::lock_guard<std::recursive_mutex> lock(M().mu);
    M().byHandle.erase(h);
  }
  for (auto& it : menu->items)
    if (it.sub) DestroyTree(it.sub);
}

// Puts the item in front of the one named by where. By command that may be inside a sub-menu; a
// command that isn't found falls through to appending to h itself.
bool InsertAt(HMENU h, UINT where, bool byPosition, MenuItem item) {
  auto menu = Get(h);
  if (!menu) return false;
  size_t at = menu->items.size();
  if (byPosition) {
    // Among three items, 1 inserts before the second, while 3, 9 or (UINT)-1 append.
    if (where != (UINT)-1 && where < at) at = where;
  } else {
    std::shared_ptr<Menu> owner;
    size_t found;
    if (Locate(h, where, false, &owner, &found)) {
      owner->items.insert(owner->items.begin() + (long)found, std::move(item));
      return true;
    }
  }
  menu->items.insert(menu->items.begin() + (long)at, std::move(item));
  return true;
}

// Two arguments change meaning with the flags: id is the sub-menu's handle under MF_POPUP, and
// text is the program's own value under MF_OWNERDRAW.
MenuItem FromFlags(UINT flags, UINT_PTR id, LPCWSTR text) {
  MenuItem it;
  it.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT);
  it.type = flags & (MF_SEPARATOR | MF_MENUBARBREAK | MF_MENUBREAK | MF_HELP | MF_OWNERDRAW | MF_BITMAP);
  if (flags & MF_POPUP)
    it.sub = (HMENU)id;
  else
    it.id = (UINT)id;
  // For these types text need not point to a string, so it must not be read as one.
  if (!(flags & (MF_SEPARATOR | MF_OWNERDRAW | MF_BITMAP))) it.text = FromPtr(text);
  if (flags & MF_OWNERDRAW) it.data = (ULONG_PTR)text;
  return it;
}

}  // namespace
}  // namespace platform::user

using namespace platform::user;

WINBASEAPI HMENU WINAPI LoadMenuW(HINSTANCE instance, LPCWSTR name) {
  try {
    HRSRC res = FindResourceW(instance, name, RT_MENU);
    if (!res) return nullptr;
    HGLOBAL loaded = LoadResource(instance, res);
    const auto* data = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
    if (!data) return nullptr;
    std::u16string module = instance ? platform::ModuleWindowsPath(instance) : std::u16string();
    // Keeps the file name alone: C:\Apps\tool.exe becomes tool.exe.
    size_t slash = module.find_last_of(u"\\/");
    if (slash != std::u16string::npos) module = module.substr(slash + 1);
    // A numeric resource keeps its number, so 101 is recorded as 101; one found by string name
    // gets -1.
    long long id = IS_INTRESOURCE(name) ? (long long)(uintptr_t)name : -1;
    return FromTemplate(data, SizeofResource(instance, res), module, id);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

WINBASEAPI HMENU WINAPI LoadMenuIndirectW(const void* tmpl) {
  if (!tmpl) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A template in memory carries no size: read as far as it goes.
  return FromTemplate(static_cast<const uint8_t*>(tmpl), 1u << 16, {}, -1);
}

WINBASEAPI HMENU WINAPI CreateMenu(void) { return NewMenu(); }
WINBASEAPI HMENU WINAPI CreatePopupMenu(void) { return NewMenu(); }

WINBASEAPI BOOL WINAPI DestroyMenu(HMENU h) {
  if (!Get(h)) return FALSE;
  DestroyTree(h);
  return TRUE;
}

// Looks in the table directly instead of through Get, so asking about a dead handle leaves the
// last error alone.
WINBASEAPI BOOL WINAPI IsMenu(HMENU h) {
  std::lock_guard<std::recursive_mutex> lock(M().mu);
  return M().byHandle.count(h) ? TRUE : FALSE;
}

WINBASEAPI HMENU WINAPI GetSubMenu(HMENU h, int pos) {
  auto menu = Get(h);
  if (!menu || pos < 0 || (size_t)pos >= menu->items.size()) return nullptr;
  return menu->items[(size_t)pos].sub;
}

WINBASEAPI int WINAPI GetMenuItemCount(HMENU h) {
  auto menu = Get(h);
  return menu ? (int)menu->items.size() : -1;
}

// A pop-up answers -1, the same as a bad handle or position.
WINBASEAPI UINT WINAPI GetMenuItemID(HMENU h, int pos) {
  auto menu = Get(h);
  if (!menu || pos < 0 || (size_t)pos >= menu->items.size()) return (UINT)-1;
  auto& it = menu->items[(size_t)pos];
  return it.sub ? (UINT)-1 : it.id;
}

WINBASEAPI UINT WINAPI GetMenuState(HMENU h, UINT id, UINT flags) {
  MenuItem* it = Locate(h, id, (flags & MF_BYPOSITION) != 0);
  if (!it) return (UINT)-1;
  UINT state = it->state | it->type;
  // The sub-menu's item count goes above the low byte: three items give 0x300, and with MF_POPUP
  // 0x310.
  if (it->sub) state |= (UINT)GetMenuItemCount(it->sub) << 8 | MF_POPUP;
  return state;
}

WINBASEAPI int WINAPI GetMenuStringW(HMENU h, UINT id, LPWSTR buffer, int cch, UINT flags) {
  MenuItem* it = Locate(h, id, (flags & MF_BYPOSITION) != 0);
  if (!it) return 0;
  // Without a buffer the call is a length query, and the terminator isn't counted.
  if (!buffer || cch <= 0) return (int)it->text.size();
  return CopyOut(it->text, buffer, cch);
}

WINBASEAPI BOOL WINAPI GetMenuItemInfoW(HMENU h, UINT item, BOOL byPosition, LPMENUITEMINFOW mii) {
  if (!mii || mii->cbSize != sizeof(MENUITEMINFOW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  MenuItem* it = Locate(h, item, byPosition != FALSE);
  if (!it) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  if (mii->fMask & (MIIM_FTYPE | MIIM_TYPE)) mii->fType = it->type;
  if (mii->fMask & MIIM_STATE) mii->fState = it->state;
  if (mii->fMask & MIIM_ID) mii->wID = it->id;
  if (mii->fMask & MIIM_SUBMENU) mii->hSubMenu = it->sub;
  if (mii->fMask & MIIM_DATA) mii->dwItemData = it->data;
  // With a buffer cch becomes what CopyOut reports; without one it becomes the full length, so a
  // caller can ask first, allocate and ask again.
  if (mii->fMask & (MIIM_STRING | MIIM_TYPE)) {
    if (mii->dwTypeData && mii->cch > 0)
      mii->cch = (UINT)CopyOut(it->text, mii->dwTypeData, (int)mii->cch);
    else
      mii->cch = (UINT)it->text.size();
  }
  return TRUE;
}

// Changes the fields named in fMask and leaves the rest of the item as it was.
WINBASEAPI BOOL WINAPI SetMenuItemInfoW(HMENU h, UINT item, BOOL byPosition, LPCMENUITEMINFOW mii) {
  if (!mii || mii->cbSize != sizeof(MENUITEMINFOW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  MenuItem* it = Locate(h, item, byPosition != FALSE);
  if (!it) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  if (mii->fMask & (MIIM_FTYPE | MIIM_TYPE)) it->type = mii->fType;
  if (mii->fMask & MIIM_STATE) it->state = mii->fState;
  if (mii->fMask & MIIM_ID) it->id = mii->wID;
  if (mii->fMask & MIIM_SUBMENU) it->sub = mii->hSubMenu;
  if (mii->fMask & MIIM_DATA) it->data = mii->dwItemData;
  if (mii->fMask & (MIIM_STRING | MIIM_TYPE)) it->text = FromPtr(mii->dwTypeData);
  return TRUE;
}

WINBASEAPI BOOL WINAPI InsertMenuItemW(HMENU h, UINT item, BOOL byPosition, LPCMENUITEMINFOW mii) {
  if (!mii || mii->cbSize != sizeof(MENUITEMINFOW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Fields the mask leaves out keep their defaults: an enabled text item with id 0 and no
  // sub-menu.
  MenuItem it;
  if (mii->fMask & (MIIM_FTYPE | MIIM_TYPE)) it.type = mii->fType;
  if (mii->fMask & MIIM_STATE) it.state = mii->fState;
  if (mii->fMask & MIIM_ID) it.id = mii->wID;
  if (mii->fMask & MIIM_SUBMENU) it.sub = mii->hSubMenu;
  if (mii->fMask & MIIM_DATA) it.data = mii->dwItemData;
  if (mii->fMask & (MIIM_STRING | MIIM_TYPE)) it.text = FromPtr(mii->dwTypeData);
  return InsertAt(h, item, byPosition != FALSE, std::move(it)) ? TRUE : FALSE;
}

WINBASEAPI BOOL WINAPI InsertMenuW(HMENU h, UINT pos, UINT flags, UINT_PTR id, LPCWSTR text) {
  return InsertAt(h, pos, (flags & MF_BYPOSITION) != 0, FromFlags(flags, id, text)) ? TRUE : FALSE;
}

WINBASEAPI BOOL WINAPI AppendMenuW(HMENU h, UINT flags, UINT_PTR id, LPCWSTR text) {
  // (UINT)-1 by position is InsertAt's mark for the end of the menu.
  return InsertAt(h, (UINT)-1, true, FromFlags(flags, id, text)) ? TRUE : FALSE;
}

// Replaces the item as a whole, so a state or item data that the new flags don't carry is reset.
WINBASEAPI BOOL WINAPI ModifyMenuW(HMENU h, UINT pos, UINT flags, UINT_PTR id, LPCWSTR text) {
  MenuItem* it = Locate(h, pos, (flags & MF_BYPOSITION) != 0);
  if (!it) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  *it = FromFlags(flags, id, text);
  return TRUE;
}

namespace {
// Shared by RemoveMenu, which leaves the detached sub-menu's handle valid for reuse, and
// DeleteMenu, which destroys it as well.
BOOL Remove(HMENU h, UINT pos, UINT flags, bool destroy) {
  std::shared_ptr<Menu> owner;
  size_t at = 0;
  MenuItem* it = Locate(h, pos, (flags & MF_BYPOSITION) != 0, &owner, &at);
  if (!it) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  // Read before the erase, which invalidates the pointer it comes from.
  HMENU sub = it->sub;
  owner->items.erase(owner->items.begin() + (long)at);
  if (destroy && sub) DestroyTree(sub);
  return TRUE;
}
}  // namespace

WINBASEAPI BOOL WINAPI RemoveMenu(HMENU h, UINT pos, UINT flags) { return Remove(h, pos, flags, false); }
WINBASEAPI BOOL WINAPI DeleteMenu(HMENU h, UINT pos, UINT flags) { return Remove(h, pos, flags, true); }

WINBASEAPI BOOL WINAPI EnableMenuItem(HMENU h, UINT id, UINT enable) {
  MenuItem* it = Locate(h, id, (enable & MF_BYPOSITION) != 0);
  if (!it) return -1;
  UINT old = it->state & (MF_GRAYED | MF_DISABLED);
  // Both bits are replaced together, so passing neither enables the item whichever of them was
  // set.
  it->state = (it->state & ~(UINT)(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return (BOOL)old;
}

WINBASEAPI DWORD WINAPI CheckMenuItem(HMENU h, UINT id, UINT check) {
  MenuItem* it = Locate(h, id, (check & MF_BYPOSITION) != 0);
  if (!it) return (DWORD)-1;
  DWORD old = it->state & MF_CHECKED;
  it->state = (it->state & ~(UINT)MF_CHECKED) | (check & MF_CHECKED);
  return old;
}

// Shows nothing on screen: it notifies the window, takes the choice from the modal session, checks
// it against the menu, and returns or posts the command.
WINBASEAPI BOOL WINAPI TrackPopupMenuEx(HMENU h, UINT flags, int x, int y, HWND hwnd, LPTPMPARAMS) {
  namespace ui = platform::ui;
  auto menu = Get(h);
  if (!menu) return FALSE;
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  try {
    ui::JournalEntry entry;
    entry.module = menu->module;
    entry.id = menu->resourceId;
    entry.flags = flags;
    entry.text = Describe(h);
    // A spooler host gets no pop-up; the attempt is still recorded with the menu's text, and the
    // call fails before any message reaches the window.
    if (ui::IsSpoolerHost()) {
      entry.kind = ui::Kind::Menu;
      entry.by = "refused";
      ui::Record(entry);
      SetLastError(ERROR_NOT_SUPPORTED);
      return FALSE;
    }
    // Sent before the answer is taken, because the window may fill in, enable or disable items in
    // response.
    if (!(flags & TPM_NONOTIFY)) {
      SendMessageW(hwnd, WM_ENTERMENULOOP, TRUE, 0);
      SendMessageW(hwnd, WM_INITMENUPOPUP, (WPARAM)h, MAKELPARAM(0, FALSE));
    }
    ui::ModalSession session(ui::Kind::Menu, hwnd, entry);
    session.entry().text = Describe(h);  // as WM_INITMENUPOPUP left it
    long long command = 0;
    std::u16string unused;
    std::string by = "policy";
    if (session.TakeAnswer(&command, &unused)) {
      by = "script";
      // Command 0 means that nothing was chosen, so it isn't looked up. A refused choice is turned
      // into 0 below and then handled as a dismissed menu.
      MenuItem* it = command ? Locate(h, (UINT)command, false) : nullptr;
      if (command && !it) {
        session.Refuse("refused choose " + std::to_string(command) + ": the menu has no such item");
        command = 0;
      } else if (it && Disabled(*it)) {
        session.Refuse("refused choose " + std::to_string(command) + ": the item is disabled");
        command = 0;
      }
    }
    (void)x;
    (void)y;
    session.Finish(command, by);
    if (!(flags & TPM_NONOTIFY)) SendMessageW(hwnd, WM_EXITMENULOOP, TRUE, 0);
    // The caller that asks for the command gets it as the result and no WM_COMMAND; otherwise it
    // is posted and handled after this call returns.
    if (flags & TPM_RETURNCMD) return (BOOL)command;
    if (command) PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

WINBASEAPI BOOL WINAPI TrackPopupMenu(HMENU h, UINT flags, int x, int y, int, HWND hwnd, const RECT*) {
  return TrackPopupMenuEx(h, flags, x, y, hwnd, nullptr);
}
