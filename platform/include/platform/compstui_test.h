// The person's side of the common property-sheet library's tree-view page:
// its controls, and the choices a person makes there. Each choice goes
// through the page's own controls with the notifications a click sends.
#pragma once

#include <string>
#include <vector>

#include "win32/base.h"
#include "win32/compstui.h"

namespace platform {

// Controls of the tree-view page.
constexpr int kTreePageTree = 1500;     // the items
constexpr int kTreePageName = 1501;     // the selected item's name
constexpr int kTreePageList = 1502;     // list and combo options
constexpr int kTreePageUndo = 1503;     // reverts every item to how the page found it
constexpr int kTreePageDefault = 1504;  // reserved for the caller's own use
constexpr int kTreePageExtPush = 1505;  // the item's extended push button
constexpr int kTreePageExtCheck = 1506; // the item's extended check box
constexpr int kTreePageEdit = 1507;     // edit and up-down options
constexpr int kTreePageTrack = 1508;    // trackbar and scroll-bar options
constexpr int kTreePageCheck = 1509;    // check-box options
constexpr int kTreePagePush = 1511;     // push-button options
constexpr int kTreePageListBox = 1510;  // list-box options
constexpr int kTreePageRadio = 1520;    // the first of the state buttons

// The OPTITEM a tree item of the page stands for, or null.
PLATFORM_API POPTITEM TreePageItem(HWND page, const std::u16string& name);
// Every OPTITEM the page shows, in the sheet's order (the caller's records,
// valid while the page lives); empty for a window that is no tree page.
PLATFORM_API std::vector<POPTITEM> TreePageItems(HWND page);
// Selects the item by its name, then chooses option `sel` in the option
// control its type shows: a list entry (its index among the item's
// OPTPARAMs), a state button, a check, a trackbar position or a number.
PLATFORM_API bool UserChooseTreeOption(HWND page, const std::u16string& name, LONG sel);
// Clicks the selected item's extended push button or check box.
PLATFORM_API bool UserPressTreeExtended(HWND page, const std::u16string& name);

}  // namespace platform
