// The page dialogs' controls: the bitmap radio button's caption and picture,
// and the list-view wrapper on a real list view and without one.
#include <gtest/gtest.h>

#include <string>

#include "eventdlg/page_dialog_controls.h"
#include "win32/gdi.h"
#include "win32/user.h"
#include "win32/user_desktop.h"

namespace page_dialog_controls_test {

// Checks the radio button and list-view wrappers against real windows, reading results back
// through window properties, messages and pixels rather than trusting return values alone. The
// button tests share this helper, which makes an unowned, visible 120 x 24 popup whose button
// style can be chosen. The painting fixture adds a red picture to such a window, and its tests
// call the paint routine directly before sampling the surface. In each test that attaches a
// wrapper, the wrapper is detached before its window is destroyed.
HWND MakeButton(DWORD kind = BS_RADIOBUTTON) {
  return CreateWindowExW(0, u"Button", u"", WS_POPUP | WS_VISIBLE | kind, 0, 0, 120, 24, nullptr, nullptr,
                         nullptr, nullptr);
}

TEST(BitmapRadioButton, CaptionsAreCopiedCutAndReplaced) {
  HWND window = MakeButton();
  ASSERT_NE(window, nullptr);
  {
    CVorlaBitmapRadioButton button;
    button.Attach(window, BitmapRadioButtonProc);
    // A null text or a zero count is refused with 0, and the refusal must leave no caption
    // property on the window. Removing a caption that was never set also returns 0.
    EXPECT_EQ(button.SetCaption(nullptr, 4), 0);
    EXPECT_EQ(button.SetCaption(u"Front", 0), 0);
    EXPECT_EQ(GetPropW(window, kCaptionProperty), nullptr);
    EXPECT_EQ(button.RemoveCaption(), 0);

    // The count cuts the text: 5 characters of "Front cover" give "Front", and the stored copy
    // must be terminated there for the string comparison to work. A count beyond the end, such as
    // 10 for "Back", stops at the terminator.
    ASSERT_EQ(button.SetCaption(u"Front cover", 5), 1);
    const auto* first = static_cast<const char16_t*>(GetPropW(window, kCaptionProperty));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::u16string(first), u"Front");
    // A second caption replaces the first, which is freed.
    ASSERT_EQ(button.SetCaption(u"Back", 10), 1);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GetPropW(window, kCaptionProperty))), u"Back");
    EXPECT_EQ(button.RemoveCaption(), 1);
    EXPECT_EQ(GetPropW(window, kCaptionProperty), nullptr);
    EXPECT_EQ(button.caption(), nullptr);
    // Detaching happens here with a caption still set, unlike the earlier steps, which removed it
    // first.
    button.SetCaption(u"Kept", 4);
    button.Detach();
  }
  DestroyWindow(window);
}

// Paints the button into its window's surface and reads pixels back.
struct Painted : ::testing::Test {
  void SetUp() override {
    window = MakeButton();
    ASSERT_NE(window, nullptr);
    button.Attach(window, BitmapRadioButtonProc);
    HDC screen = GetDC(nullptr);
    // Made compatible with the screen DC, because a new memory DC holds a monochrome bitmap and
    // would yield a picture without colour.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 10, 10);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    RECT all{0, 0, 10, 10};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(memory, &all, red);
    DeleteObject(red);
    // The bitmap has to leave the memory DC before it is handed over, since a bitmap can be
    // selected into only one DC at a time.
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    button.TakeBitmap(bitmap);
  }
  void TearDown() override {
    button.Detach();
    DestroyWindow(window);
  }
  COLORREF Pixel(int x, int y) {
    HDC dc = GetDC(window);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return c;
  }
  HWND window = nullptr;
  CVorlaBitmapRadioButton button;
};

TEST_F(Painted, PictureKeepsItsAspectAndSitsAfterTheGlyphSpace) {
  PaintBitmapRadioButton(window);
  // The picture starts two average dialog character widths in. With a base width of 8 that is x =
  // 16, so the 24 columns run from 16 to 39; left + 23 is the last one and left + 25 is already
  // background.
  const int left = 2 * LOWORD(GetDialogBaseUnits());
  // 10 x 10 stretched to the client height of 24: 24 wide.
  EXPECT_EQ(Pixel(left + 1, 12), RGB(255, 0, 0));
  EXPECT_EQ(Pixel(left + 23, 12), RGB(255, 0, 0));
  EXPECT_EQ(Pixel(left + 25, 12), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(Pixel(left - 2, 12) == RGB(255, 0, 0), false);
}

TEST_F(Painted, CaptionColourFollowsTheButtonState) {
  button.SetCaption(u"WWWW", 4);
  // Repaints on each call so that the current state shows, then counts exact colour matches. The
  // scan starts 28 columns past the glyph space, 4 beyond the 24-wide picture, so only the caption
  // area is counted.
  auto darkPixels = [&](COLORREF colour) {
    PaintBitmapRadioButton(window);
    int n = 0;
    for (int x = 2 * LOWORD(GetDialogBaseUnits()) + 28; x < 120; ++x)
      for (int y = 0; y < 24; ++y) n += Pixel(x, y) == colour;
    return n;
  };
  // If both system colours were equal, the positive and zero counts below would contradict each
  // other.
  ASSERT_NE(GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_GRAYTEXT));
  EXPECT_GT(darkPixels(GetSysColor(COLOR_WINDOWTEXT)), 0);
  EXPECT_EQ(darkPixels(GetSysColor(COLOR_GRAYTEXT)), 0);
  // State bit 0x2 (the third check state of a three-state button) greys
  // the caption.
  button.Detach();
  DestroyWindow(window);
  // Stored in the fixture's member so that TearDown destroys this window instead of the old one.
  window = MakeButton(BS_3STATE);
  button.Attach(window, BitmapRadioButtonProc);
  // Properties belong to a single window, so the caption and picture still held by the button are
  // put on the new one by hand.
  SetPropW(window, kCaptionProperty, reinterpret_cast<HANDLE>(const_cast<char16_t*>(button.caption())));
  SetPropW(window, kBitmapProperty, reinterpret_cast<HANDLE>(button.ownedBitmap()));
  SendMessageW(window, BM_SETCHECK, BST_INDETERMINATE, 0);
  // Confirms that the control really reports the bit, so a failing colour count points to the
  // painting and not to the setup.
  ASSERT_NE(SendMessageW(window, BM_GETSTATE, 0, 0) & 0x2, 0);
  EXPECT_GT(darkPixels(GetSysColor(COLOR_GRAYTEXT)), 0);
  EXPECT_EQ(darkPixels(GetSysColor(COLOR_WINDOWTEXT)), 0);
}

// Without a window, counts and success flags come back as 0, while calls that return an index give
// -1, because 0 would be a valid row or column.
TEST(ListViewWrapper, UnattachedSendsNothing) {
  CVorlaListViewCtrl view;
  RECT rect{};
  LVHITTESTINFO hit{};
  LVCOLUMNW column{};
  LVITEMW item{};
  EXPECT_EQ(view.GetItemCount(), 0);
  EXPECT_EQ(view.GetCheck(0), 0);
  EXPECT_EQ(view.GetItemRect(0, &rect, LVIR_BOUNDS), 0);
  EXPECT_EQ(view.GetItemText(0, 0, nullptr, 0), 0);
  EXPECT_EQ(view.GetNumberOfWorkAreas(), 0u);
  EXPECT_EQ(view.SetItemText(0, 0, u"x"), 0);
  EXPECT_EQ(view.FindItem(-1, nullptr), -1);
  EXPECT_EQ(view.HitTest(&hit), -1);
  EXPECT_EQ(view.InsertColumn(0, u"a", LVCFMT_LEFT, 50, 0), -1);
  EXPECT_EQ(view.InsertColumn(0, &column), -1);
  EXPECT_EQ(view.InsertItem(0, u"a"), -1);
  EXPECT_EQ(view.InsertItem(0, u"a", 1), -1);
  EXPECT_EQ(view.InsertItem(&item), -1);
  EXPECT_EQ(view.SetSelectionMark(0), -1);
  EXPECT_EQ(view.SubItemHitTest(&hit), -1);
  view.Detach();
}

TEST(ListViewWrapper, ReportViewRowsAndCells) {
  HWND window = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_POPUP | WS_VISIBLE | LVS_REPORT, 0, 0, 300, 200, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  CVorlaListViewCtrl view;
  view.Attach(window, nullptr);
  EXPECT_EQ(view.InsertColumn(0, u"Pages", LVCFMT_LEFT, 80, 0), 0);
  EXPECT_EQ(view.InsertColumn(1, u"Type", LVCFMT_LEFT, 120, 1), 1);
  EXPECT_EQ(view.InsertItem(0, u"1-3"), 0);
  EXPECT_EQ(view.InsertItem(1, u"7"), 1);
  EXPECT_TRUE(view.SetItemText(1, 1, u"Blank page"));
  char16_t text[32] = {};
  // The returned length excludes the terminator: "Blank page" gives 10 and "1-3" gives 3.
  EXPECT_EQ(view.GetItemText(1, 1, text, 32), 10);
  EXPECT_EQ(std::u16string(text), u"Blank page");
  EXPECT_EQ(view.GetItemText(0, 0, text, 32), 3);
  EXPECT_EQ(std::u16string(text), u"1-3");
  EXPECT_EQ(view.GetItemCount(), 2);
  EXPECT_TRUE(view.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED));
  // The search begins after the given index, so -1 includes row 0.
  EXPECT_EQ(view.GetNextItem(-1, LVNI_SELECTED), 1);
  EXPECT_EQ(view.GetSelectedCount(), 1u);
  RECT row0{}, row1{};
  ASSERT_TRUE(view.GetItemRect(0, &row0, LVIR_BOUNDS));
  ASSERT_TRUE(view.GetItemRect(1, &row1, LVIR_BOUNDS));
  // Only the order of the rows is compared, as their height depends on the font.
  EXPECT_GT(row1.top, row0.top);
  EXPECT_TRUE(view.DeleteItem(0));
  EXPECT_EQ(view.GetItemCount(), 1);
  EXPECT_TRUE(view.DeleteAllItems());
  EXPECT_EQ(view.GetItemCount(), 0);
  view.Detach();
  DestroyWindow(window);
}

}  // namespace page_dialog_controls_test
