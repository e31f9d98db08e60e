// Menus from MENU and MENUEX resources, their item calls, pop-up menus the
// scripted user chooses from, and a template's right-to-left twin.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../testmodules/restestuser/restestuser_ids.h"
#include "platform/ui.h"
#include "test_root.h"
#include "ui_test.h"
#include "win32/windows.h"

namespace user_menu_test {

namespace {

// Addresses the item by position, so separators count too. The zeroed buffer makes a failed call
// come back as an empty string, and a text longer than 63 characters is cut. An ampersand stays in
// the result.
std::u16string ItemText(HMENU m, UINT pos) {
  char16_t buf[64] = {};
  GetMenuStringW(m, pos, buf, 64, MF_BYPOSITION);
  return buf;
}

class UserMenu : public tovtest::UiTest {
 protected:
  void SetUp() override {
    module_ = LoadLibraryW(u"restestuser.dll");
    ASSERT_NE(module_, nullptr);
    owner_ = CreateWindowExW(0, u"#32770", u"Owner", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  }
  // Runs even when an assertion in SetUp failed, so module_ may still be null here. The window
  // goes before the module, and the base class is torn down last.
  void TearDown() override {
    DestroyWindow(owner_);
    if (module_) FreeLibrary(module_);
    tovtest::UiTest::TearDown();
  }
  tovtest::TempRoot root_;
  HMODULE module_ = nullptr;
  HWND owner_ = nullptr;
};

// The resource bytes, worked out from the menu template formats.
struct Bytes {
  std::vector<uint8_t> b;
  // Low byte first, as resources are stored: W(0x0090) appends 90 00. Returning the object lets a
  // whole item be written as one chain.
  Bytes& W(uint16_t v) {
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
    return *this;
  }
  Bytes& D(uint32_t v) { return W((uint16_t)v).W((uint16_t)(v >> 16)); }
  // Widens each character to one 16-bit unit and ends with a zero unit, so T("") is two zero
  // bytes. Meant for ASCII text.
  Bytes& T(const char* s) {
    while (*s) W((uint16_t)*s++);
    return W(0);
  }
  // Pads relative to the start of b, so b has to hold the resource from its very first byte.
  Bytes& Align() {
    while (b.size() % 4) b.push_back(0);
    return *this;
  }
};

// A missing resource gives an empty vector, which then fails the comparison. The length comes from
// SizeofResource, so stray padding at the end would show up as a difference too.
std::vector<uint8_t> MenuResource(HMODULE module, int id) {
  HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(id), RT_MENU);
  if (!res) return {};
  auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(module, res)));
  return std::vector<uint8_t>(p, p + SizeofResource(module, res));
}

TEST_F(UserMenu, TheResourceCompilerWritesBothMenuTemplateFormats) {
  Bytes classic;
  classic.W(0).W(0);                                       // version 0, no extra header
  // A pop-up has no id word: its text follows the flags directly, and then its children. Each
  // MF_END closes the level its item is on, so "&Move to" ends the "Context" list and "Profile A"
  // ends the inner one.
  classic.W(0x0090).T("Context");                          // MF_POPUP | MF_END
  classic.W(0x0000).W(IDM_OPEN).T("&Open");
  classic.W(0x0001).W(IDM_RENAME).T("RCLID_12");           // MF_GRAYED
  classic.W(0x0000).W(0).T("");                            // separator
  classic.W(0x0090).T("&Move to");                         // last pop-up
  classic.W(0x0080).W(IDM_MOVE_A).T("Profile A");          // MF_END
  EXPECT_EQ(MenuResource(module_, IDM_CONTEXT), classic.b);

  Bytes ex;
  ex.W(1).W(4).D(0);                                       // version 1, offset 4, help id
  // The item starts at byte 8 and its text ends at 38, so two bytes of padding put the help id at
  // 40 and the first child at 44. Plain items carry no help id.
  ex.D(0).D(0).D(0).W(0x81).T("Context").Align().D(77);    // last | pop-up, then its help id
  ex.Align().D(0).D(0).D(IDM_OPEN).W(0).T("&Open");
  ex.Align().D(MFT_SEPARATOR).D(0).D(0).W(0).T("");
  // No padding follows the last item: it starts at byte 88 and the resource ends at 118, which is
  // not a multiple of four.
  ex.Align().D(0).D(MFS_GRAYED).D(IDM_RENAME).W(0x80).T("&Rename");
  EXPECT_EQ(MenuResource(module_, IDM_CONTEXT_EX), ex.b);
}

TEST_F(UserMenu, ClassicAndExtendedTemplatesLoadWithTheirItemsAndStates) {
  HMENU menu = LoadMenuW(module_, MAKEINTRESOURCEW(IDM_CONTEXT));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 1);
  HMENU popup = GetSubMenu(menu, 0);
  ASSERT_NE(popup, nullptr);
  ASSERT_EQ(GetMenuItemCount(popup), 4);
  EXPECT_EQ(ItemText(popup, 0), u"&Open");
  EXPECT_EQ(GetMenuItemID(popup, 0), (UINT)IDM_OPEN);
  EXPECT_EQ(ItemText(popup, 1), u"RCLID_12");
  EXPECT_EQ(GetMenuState(popup, IDM_RENAME, MF_BYCOMMAND) & MF_GRAYED, (UINT)MF_GRAYED);
  EXPECT_EQ(GetMenuState(popup, 2, MF_BYPOSITION) & MF_SEPARATOR, (UINT)MF_SEPARATOR);
  HMENU move = GetSubMenu(popup, 3);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(GetMenuItemID(move, 0), (UINT)IDM_MOVE_A);
  // The text replacement a caller does by position.
  MENUITEMINFOW mii{};
  mii.cbSize = sizeof mii;
  mii.fMask = MIIM_STRING;
  mii.dwTypeData = const_cast<LPWSTR>(u"Rename");
  // TRUE makes the 1 a position instead of a command id. With MIIM_STRING alone in the mask, the
  // item's id and grayed state are left as they were.
  EXPECT_TRUE(SetMenuItemInfoW(popup, 1, TRUE, &mii));
  EXPECT_EQ(ItemText(popup, 1), u"Rename");
  EXPECT_TRUE(DestroyMenu(menu));
  // DestroyMenu takes the sub-menus with it, so popup and move are stale handles from here on.
  EXPECT_FALSE(IsMenu(popup));

  HMENU ex = LoadMenuW(module_, MAKEINTRESOURCEW(IDM_CONTEXT_EX));
  ASSERT_NE(ex, nullptr);
  HMENU exPopup = GetSubMenu(ex, 0);
  ASSERT_EQ(GetMenuItemCount(exPopup), 3);
  // Clears the text pointer and mask left from the rename before the struct is used for reading;
  // cbSize must then be set again.
  mii = MENUITEMINFOW{};
  mii.cbSize = sizeof mii;
  mii.fMask = MIIM_STATE | MIIM_ID | MIIM_FTYPE;
  ASSERT_TRUE(GetMenuItemInfoW(exPopup, 2, TRUE, &mii));
  EXPECT_EQ(mii.wID, (UINT)IDM_RENAME);
  EXPECT_EQ(mii.fState, (UINT)MFS_GRAYED);
  ASSERT_TRUE(GetMenuItemInfoW(exPopup, 1, TRUE, &mii));
  EXPECT_EQ(mii.fType, (UINT)MFT_SEPARATOR);
  DestroyMenu(ex);
}

TEST_F(UserMenu, TheScriptChoosesAnItemAndADisabledOneCannotBeChosen) {
  HMENU menu = LoadMenuW(module_, MAKEINTRESOURCEW(IDM_CONTEXT));
  HMENU popup = GetSubMenu(menu, 0);
  // A command added at run time into the sub-menu.
  ASSERT_TRUE(InsertMenuW(GetSubMenu(popup, 3), 1, MF_BYPOSITION | MF_STRING, 40010, u"Profile B"));
  // An answer of 0 covers a refused choice as well as a cancelled menu; the note tells them apart.
  struct Case {
    const char* script;
    UINT flags;
    BOOL answer;
    const char* note;
  } cases[] = {
      {"menu module=restestuser id=300 : choose 40001", TPM_RETURNCMD, IDM_OPEN, nullptr},
      {"menu id=300 : choose 40010", TPM_RETURNCMD | TPM_LEFTBUTTON, 40010, nullptr},
      {"menu id=300 : choose 40002", TPM_RETURNCMD, 0, "refused choose 40002: the item is disabled"},
      {"menu : choose 123", TPM_RETURNCMD, 0, "refused choose 123: the menu has no such item"},
      {"menu : cancel", TPM_RETURNCMD, 0, nullptr},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.script);
    Script(c.script);
    EXPECT_EQ(TrackPopupMenuEx(popup, c.flags, 10, 10, owner_, nullptr), c.answer);
    auto journal = platform::ui::Journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].kind, platform::ui::Kind::Menu);
    EXPECT_EQ(journal[0].by, "script");
    // In the journal's text "|" parts items, "-" is a separator, and ">" and "<" enclose a
    // sub-menu's items. Profile B, added at run time, is listed as well.
    EXPECT_EQ(journal[0].text, u"&Open|RCLID_12(disabled)|-|&Move to>Profile A|Profile B<");
    if (c.note) {
      ASSERT_EQ(journal[0].notes.size(), 1u);
      EXPECT_EQ(journal[0].notes[0], c.note);
    }
    // Keeps the count of one entry true for the next case.
    platform::ui::ClearJournal();
  }
  // Without TPM_RETURNCMD the choice reaches the window as WM_COMMAND.
  Script("menu id=300 : choose 40003");
  // The result now reports success, not the chosen id, so the id has to be fetched from the
  // message queue.
  EXPECT_TRUE(TrackPopupMenu(popup, TPM_LEFTBUTTON, 0, 0, 0, owner_, nullptr));
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, owner_, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(LOWORD(m.wParam), IDM_MOVE_A);
  // Unscripted, the menu is cancelled and journaled as such.
  Script("allow unscripted");
  EXPECT_EQ(TrackPopupMenuEx(popup, TPM_RETURNCMD, 0, 0, owner_, nullptr), 0);
  EXPECT_EQ(platform::ui::Journal().back().by, "policy");
  DestroyMenu(menu);
}

TEST_F(UserMenu, TheRightToLeftTwinIsTheTemplateMirrored) {
  std::string dump;
  Script("dialog id=203 : dump; end 5");
  HWND seen = nullptr;
  DWORD exStyle = 0, childEx = 0;
  // A lambda converts to a dialog procedure only without captures, so it reaches the test's locals
  // through static pointers. They are valid because the modal call returns before those locals go.
  static HWND* s_seen;
  static DWORD *s_ex, *s_child;
  s_seen = &seen;
  s_ex = &exStyle;
  s_child = &childEx;
  auto proc = [](HWND dlg, UINT m, WPARAM, LPARAM) -> INT_PTR {
    if (m == WM_INITDIALOG) {
      *s_seen = dlg;
      *s_ex = (DWORD)GetWindowLongW(dlg, GWL_EXSTYLE);
      *s_child = (DWORD)GetWindowLongW(GetDlgItem(dlg, IDC_NOTE), GWL_EXSTYLE);
    }
    return FALSE;
  };
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_CHOOSER_RTL), nullptr, proc, 0), 5);
  EXPECT_NE(seen, nullptr);
  EXPECT_TRUE(exStyle & WS_EX_LAYOUTRTL);
  // The templates differ in the dialog's own style alone, as the comparison below shows, so the
  // control must have inherited this bit from its parent.
  EXPECT_TRUE(childEx & WS_EX_LAYOUTRTL);
  EXPECT_EQ(platform::ui::Journal().at(0).caption, u"Choose");

  // Byte for byte the source template but for WS_EX_LAYOUTRTL in the
  // extended template's extended style (the dword at offset 8).
  auto bytes = [&](int id) {
    HRSRC res = FindResourceW(module_, MAKEINTRESOURCEW(id), RT_DIALOG);
    auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(module_, res)));
    return std::vector<uint8_t>(p, p + SizeofResource(module_, res));
  };
  auto source = bytes(IDD_CHOOSER), twin = bytes(IDD_CHOOSER_RTL);
  ASSERT_EQ(source.size(), twin.size());
  // WS_EX_LAYOUTRTL is 0x00400000; stored low byte first from offset 8 it is 00 00 40 00, which
  // puts the set bit in byte 10.
  source[10] |= 0x40;
  EXPECT_EQ(source, twin);
}

}  // namespace

}  // namespace user_menu_test
