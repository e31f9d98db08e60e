// Finding tree items by their text, for the person's side of the tests and
// the scripted user: the walk goes through the tree's own messages.
#include "platform/sheet_test.h"
#include "platform/text.h"
#include "platform/user_test.h"
#include "user_internal.h"

namespace platform {
namespace {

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

HTREEITEM FindBelow(HWND tree, HTREEITEM parent, const std::u16string& name) {
  HTREEITEM c = (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)parent);
  for (; c; c = (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)c)) {
    if (EqualsNoCase(ItemText(tree, c), name)) return c;
    if (HTREEITEM deeper = FindBelow(tree, c, name)) return deeper;
  }
  return nullptr;
}

HTREEITEM FindChild(HWND tree, HTREEITEM parent, const std::u16string& name) {
  HTREEITEM c = (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)parent);
  for (; c; c = (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)c))
    if (EqualsNoCase(ItemText(tree, c), name)) return c;
  return nullptr;
}

}  // namespace

HTREEITEM FindTreeItemByName(HWND tree, const std::u16string& name) {
  if (!platform::user::Find(tree)) return nullptr;
  size_t slash = name.find(u'/');
  if (slash == std::u16string::npos) return FindBelow(tree, nullptr, name);
  // "Parent/Child": each step one level down.
  HTREEITEM at = nullptr;
  size_t from = 0;
  while (true) {
    size_t to = name.find(u'/', from);
    std::u16string part = name.substr(from, to == std::u16string::npos ? std::u16string::npos : to - from);
    at = FindChild(tree, at, part);
    if (!at || to == std::u16string::npos) return at;
    from = to + 1;
  }
}

bool UserPickTreeItemByName(HWND tree, const std::u16string& name) {
  HTREEITEM item = FindTreeItemByName(tree, name);
  return item && UserPickTreeItem(tree, item);
}

}  // namespace platform
