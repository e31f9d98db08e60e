// The list view in report view as the package's dialogs use it: columns
// and sub-items, the notifications of a click (the old selection goes
// first), check boxes read as state images, column clicks through the
// header, hit tests, sorting with a callback; and ComboBoxEx.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/user_test.h"
#include "user_test_parent.h"
#include "win32/commctrl.h"
#include "win32/windows.h"

namespace {

struct Change {
  UINT code;
  int item;
  UINT oldState;
  UINT newState;
  bool operator==(const Change&) const = default;
};
std::vector<Change>* g_changes = nullptr;
LRESULT g_refuse = 0;  // answer to LVN_ITEMCHANGING

LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_NOTIFY && g_changes) {
    auto* hdr = reinterpret_cast<NMHDR*>(lp);
    if (hdr->code == LVN_ITEMCHANGING || hdr->code == LVN_ITEMCHANGED) {
      auto* n = reinterpret_cast<NMLISTVIEW*>(lp);
      g_changes->push_back({hdr->code, n->iItem, n->uOldState, n->uNewState});
      return hdr->code == LVN_ITEMCHANGING ? g_refuse : 0;
    }
    if (hdr->code == LVN_COLUMNCLICK) g_changes->push_back({hdr->code, reinterpret_cast<NMLISTVIEW*>(lp)->iSubItem, 0, 0});
    if (hdr->code == NM_CLICK) g_changes->push_back({hdr->code, reinterpret_cast<NMITEMACTIVATE*>(lp)->iItem, 0, 0});
    if (hdr->code == LVN_INSERTITEM || hdr->code == LVN_DELETEITEM)
      g_changes->push_back({hdr->code, reinterpret_cast<NMLISTVIEW*>(lp)->iItem, 0, 0});
    return 0;
  }
  return DefWindowProcW(h, m, wp, lp);
}

class ListView : public ::testing::Test {
 protected:
  void SetUp() override {
    static ATOM atom = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = ParentProc;
      wc.lpszClassName = u"TovTestListParent";
      return RegisterClassExW(&wc);
    }();
    ASSERT_NE(atom, 0);
    parent_ = CreateWindowExW(0, u"TovTestListParent", u"", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 500, 300, nullptr,
                              nullptr, nullptr, nullptr);
    list_ = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 0, 400,
                            200, parent_, (HMENU)50, nullptr, nullptr);
    ASSERT_NE(list_, nullptr);
    SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT,
                 LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    const char16_t* headings[2] = {u"Page", u"Paper"};
    for (int c = 0; c < 2; ++c) {
      LVCOLUMNW col{};
      col.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
      col.cx = 120;
      col.pszText = const_cast<LPWSTR>(headings[c]);
      col.iSubItem = c;
      EXPECT_EQ(SendMessageW(list_, LVM_INSERTCOLUMNW, c, (LPARAM)&col), c);
    }
    const char16_t* pages[3] = {u"3", u"1", u"2"};
    const char16_t* papers[3] = {u"A4", u"Letter", u"Legal"};
    for (int i = 0; i < 3; ++i) {
      LVITEMW it{};
      it.mask = LVIF_TEXT | LVIF_PARAM;
      it.iItem = i;
      it.pszText = const_cast<LPWSTR>(pages[i]);
      it.lParam = 3 - i;  // sorts the other way round
      EXPECT_EQ(SendMessageW(list_, LVM_INSERTITEMW, 0, (LPARAM)&it), i);
      LVITEMW sub{};
      sub.iSubItem = 1;
      sub.pszText = const_cast<LPWSTR>(papers[i]);
      EXPECT_TRUE(SendMessageW(list_, LVM_SETITEMTEXTW, i, (LPARAM)&sub));
    }
    g_changes = &changes_;
    g_refuse = 0;
  }
  void TearDown() override {
    g_changes = nullptr;
    DestroyWindow(parent_);
  }
  std::u16string Cell(int item, int sub) {
    char16_t buf[32] = {};
    LVITEMW it{};
    it.iSubItem = sub;
    it.pszText = buf;
    it.cchTextMax = 32;
    SendMessageW(list_, LVM_GETITEMTEXTW, item, (LPARAM)&it);
    return buf;
  }
  LPARAM RowPoint(int item, int x) {
    RECT r{LVIR_BOUNDS, 0, 0, 0};
    SendMessageW(list_, LVM_GETITEMRECT, item, (LPARAM)&r);
    return MAKELPARAM(x, (r.top + r.bottom) / 2);
  }
  // The check as the page dialogs read it.
  int Check(int item) { return (int)(SendMessageW(list_, LVM_GETITEMSTATE, item, LVIS_STATEIMAGEMASK) >> 12) - 1; }
  HWND parent_ = nullptr, list_ = nullptr;
  std::vector<Change> changes_;
};

constexpr UINT kSel = LVIS_SELECTED | LVIS_FOCUSED;
constexpr UINT kOff = INDEXTOSTATEIMAGEMASK(1), kOn = INDEXTOSTATEIMAGEMASK(2);

TEST_F(ListView, ItemsColumnsAndAClickThatMovesTheSelection) {
  EXPECT_EQ(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(Cell(1, 0), u"1");
  EXPECT_EQ(Cell(2, 1), u"Legal");
  HWND header = (HWND)SendMessageW(list_, LVM_GETHEADER, 0, 0);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 2);
  // Click on row 0, then on row 2: the old item gives up the selection first.
  SendMessageW(list_, WM_LBUTTONDOWN, MK_LBUTTON, RowPoint(0, 60));
  SendMessageW(list_, WM_LBUTTONUP, 0, RowPoint(0, 60));
  SendMessageW(list_, WM_LBUTTONDOWN, MK_LBUTTON, RowPoint(2, 200));
  SendMessageW(list_, WM_LBUTTONUP, 0, RowPoint(2, 200));
  EXPECT_EQ(changes_, (std::vector<Change>{{LVN_ITEMCHANGING, 0, kOff, kOff | kSel},
                                           {LVN_ITEMCHANGED, 0, kOff, kOff | kSel},
                                           {NM_CLICK, 0, 0, 0},
                                           {LVN_ITEMCHANGING, 0, kOff | kSel, kOff},
                                           {LVN_ITEMCHANGED, 0, kOff | kSel, kOff},
                                           {LVN_ITEMCHANGING, 2, kOff, kOff | kSel},
                                           {LVN_ITEMCHANGED, 2, kOff, kOff | kSel},
                                           {NM_CLICK, 2, 0, 0}}));
  EXPECT_EQ(SendMessageW(list_, LVM_GETNEXTITEM, -1, LVNI_SELECTED), 2);
  EXPECT_EQ(SendMessageW(list_, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  // A refused change keeps the selection where it was.
  changes_.clear();
  g_refuse = TRUE;
  SendMessageW(list_, WM_LBUTTONDOWN, MK_LBUTTON, RowPoint(1, 60));
  EXPECT_EQ(SendMessageW(list_, LVM_GETNEXTITEM, -1, LVNI_SELECTED), 2);
  EXPECT_EQ(SendMessageW(list_, LVM_GETITEMSTATE, 1, LVIS_SELECTED), 0);
}

TEST_F(ListView, CheckBoxesTurnOnAClickAndReadAsStateImages) {
  EXPECT_EQ(Check(1), 0);
  SendMessageW(list_, WM_LBUTTONDOWN, MK_LBUTTON, RowPoint(1, 5));
  SendMessageW(list_, WM_LBUTTONUP, 0, RowPoint(1, 5));
  EXPECT_EQ(Check(1), 1);
  EXPECT_EQ(ListView_GetCheckState(list_, 1), 1u);
  EXPECT_EQ(changes_, (std::vector<Change>{{LVN_ITEMCHANGING, 1, kOff, kOn},
                                           {LVN_ITEMCHANGED, 1, kOff, kOn},
                                           {NM_CLICK, 1, 0, 0}}));
  ListView_SetCheckState(list_, 1, FALSE);
  EXPECT_EQ(Check(1), 0);
  // A hit test names the check box, the label and the sub-item.
  LVHITTESTINFO hit{};
  hit.pt = POINT{5, GET_Y_LPARAM(RowPoint(2, 5))};
  EXPECT_EQ(SendMessageW(list_, LVM_HITTEST, 0, (LPARAM)&hit), 2);
  EXPECT_EQ(hit.flags, (UINT)LVHT_ONITEMSTATEICON);
  hit.pt.x = 150;
  EXPECT_EQ(SendMessageW(list_, LVM_SUBITEMHITTEST, 0, (LPARAM)&hit), 2);
  EXPECT_EQ(hit.iSubItem, 1);
  hit.pt.y = 190;
  EXPECT_EQ(SendMessageW(list_, LVM_HITTEST, 0, (LPARAM)&hit), -1);
  EXPECT_EQ(hit.flags, (UINT)LVHT_NOWHERE);
}

int CALLBACK ByParam(LPARAM a, LPARAM b, LPARAM descending) {
  int c = (int)(a - b);
  return descending ? -c : c;
}

TEST_F(ListView, AColumnClickComesThroughTheHeaderAndTheCallbackSorts) {
  HWND header = (HWND)SendMessageW(list_, LVM_GETHEADER, 0, 0);
  SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(130, 10));
  SendMessageW(header, WM_LBUTTONUP, 0, MAKELPARAM(130, 10));
  EXPECT_EQ(changes_, (std::vector<Change>{{LVN_COLUMNCLICK, 1, 0, 0}}));
  EXPECT_TRUE(SendMessageW(list_, LVM_SORTITEMS, 0, (LPARAM)ByParam));
  EXPECT_EQ((std::vector<std::u16string>{Cell(0, 0), Cell(1, 0), Cell(2, 0)}),
            (std::vector<std::u16string>{u"2", u"1", u"3"}));
  EXPECT_EQ(Cell(0, 1), u"Legal");
  EXPECT_TRUE(SendMessageW(list_, LVM_SORTITEMS, 1, (LPARAM)ByParam));
  EXPECT_EQ(Cell(0, 0), u"3");
  LVFINDINFOW find{};
  find.flags = LVFI_STRING;
  find.psz = u"letter";
  EXPECT_EQ(SendMessageW(list_, LVM_FINDITEMW, -1, (LPARAM)&find), -1);  // sub-items are not searched
  find.psz = u"1";
  EXPECT_EQ(SendMessageW(list_, LVM_FINDITEMW, -1, (LPARAM)&find), 1);
  find.flags = LVFI_PARAM;
  find.lParam = 1;
  EXPECT_EQ(SendMessageW(list_, LVM_FINDITEMW, -1, (LPARAM)&find), 2);
  // A message of the family that nothing here needs answers 0.
  EXPECT_EQ(SendMessageW(list_, LVM_FIRST + 145, 1, 1), 0);
  changes_.clear();
  EXPECT_TRUE(SendMessageW(list_, LVM_DELETEITEM, 0, 0));
  EXPECT_EQ(changes_, (std::vector<Change>{{LVN_DELETEITEM, 0, 0, 0}}));
  EXPECT_EQ(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0), 2);
}

TEST(ComboBoxEx, EntriesKeepTheirDataAndThePickSpeaksForTheFrame) {
  usertest::RecorderWindow parent;
  HWND ex = parent.Child(WC_COMBOBOXEXW, CBS_DROPDOWNLIST, 60, 0, 0, 200, 120);
  ASSERT_NE(ex, nullptr);
  HWND combo = (HWND)SendMessageW(ex, CBEM_GETCOMBOCONTROL, 0, 0);
  ASSERT_NE(combo, nullptr);
  const char16_t* names[2] = {u"Tray 1", u"Tray 2"};
  for (int i = 0; i < 2; ++i) {
    COMBOBOXEXITEMW it{};
    it.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_LPARAM;
    it.iItem = -1;
    it.pszText = const_cast<LPWSTR>(names[i]);
    it.iImage = i + 4;
    it.lParam = 100 + i;
    EXPECT_EQ(SendMessageW(ex, CBEM_INSERTITEMW, 0, (LPARAM)&it), i);
  }
  EXPECT_EQ(SendMessageW(ex, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageW(ex, CB_GETITEMDATA, 1, 0), 101);
  parent.notes.clear();
  EXPECT_TRUE(platform::UserPickComboItem(combo, 1));
  ASSERT_FALSE(parent.notes.empty());
  EXPECT_EQ(parent.notes[0].message, (UINT)WM_COMMAND);
  EXPECT_EQ(parent.notes[0].id, 60);
  EXPECT_EQ(parent.notes[0].code, (UINT)CBN_SELCHANGE);
  EXPECT_EQ(parent.notes[0].from, ex);
  char16_t text[16] = {};
  COMBOBOXEXITEMW got{};
  got.mask = CBEIF_TEXT | CBEIF_IMAGE;
  got.iItem = -1;  // the selected entry
  got.pszText = text;
  got.cchTextMax = 16;
  ASSERT_TRUE(SendMessageW(ex, CBEM_GETITEMW, 0, (LPARAM)&got));
  EXPECT_EQ(std::u16string(text), u"Tray 2");
  EXPECT_EQ(got.iImage, 5);
  EXPECT_EQ(SendMessageW(ex, CBEM_DELETEITEM, 0, 0), 1);
  EXPECT_EQ(SendMessageW(ex, CB_GETITEMDATA, 0, 0), 101);
}

}  // namespace
