// The person's side of property sheets and of the common controls that have
// no choice of their own in platform/user_test.h: picking a tab, a sheet's
// page by its title, pressing the sheet's buttons, a tree item by its text.
// Each sends what the click sends and answers false when the window is not
// of that kind, the target is disabled or hidden, or nothing has that name.
#pragma once

#include <string>
#include <vector>

#include "win32/base.h"
#include "win32/user.h"

namespace platform {

// Tab control: TCN_SELCHANGING to the parent (which may refuse), then the
// tab becomes current and TCN_SELCHANGE follows.
PLATFORM_API bool UserPickTab(HWND tab, int index);
// Property sheet: the page whose tab reads `title` (case-insensitive).
PLATFORM_API bool UserChooseSheetPage(HWND sheet, const std::u16string& title);
// Property sheet: clicks IDOK, IDCANCEL, ID_APPLY_NOW or IDHELP.
PLATFORM_API bool UserPressSheetButton(HWND sheet, int id);
// The page window of the sheet whose tab reads `title`, once it was made.
PLATFORM_API HWND SheetPageByTitle(HWND sheet, const std::u16string& title);
// The titles of the sheet's tabs, in order.
PLATFORM_API std::vector<std::u16string> SheetPageTitles(HWND sheet);
// Tree view: selects, by mouse, the first item (depth first) whose text
// reads `name`; a path "Parent/Child" narrows the walk level by level.
PLATFORM_API bool UserPickTreeItemByName(HWND tree, const std::u16string& name);
// Tree view: the item as above, or null.
PLATFORM_API HTREEITEM FindTreeItemByName(HWND tree, const std::u16string& name);

}  // namespace platform
