// The image shift dialog: distances in millimetres or inches, their limits
// and rounding, the back side mirroring the front in both orientations, OK
// storing whole millimetres and Cancel nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/user_test.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "ui/tabs/finishing_tab.h"
#include "ui/tabs/output_tab.h"
#include "win32/modules.h"
#include "win32/user.h"

namespace image_shift_dialog_test {

namespace {

constexpr int kFront = 985, kBack = 986, kMirror = 907, kInches = 908, kReduce = 906;
constexpr int kFH = 975, kFV = 976, kBH = 977, kBV = 978;

std::u16string Text(HWND dialog, int id) {
  char16_t text[64] = {};
  GetWindowTextW(GetDlgItem(dialog, id), text, 64);
  return text;
}

class ImageShift : public ::testing::Test {
 protected:
  void SetUp() override {
    plugin_ = LoadLibraryW(u"tovui.dll");
    ASSERT_NE(plugin_, nullptr);
    context_.treeView = &tree_;
    Settings().SetU16(finishing_fields::kDuplex, 2);
    Settings().SetI16(finishing_fields::kOrientation, 1);
  }
  void TearDown() override {
    platform::SetModalDialogHook(nullptr);
    FreeLibrary(plugin_);
  }
  JXBlock Settings() { return tree_.workingSettings().View(); }
  int32_t Field(int i) { return Settings().I32(JXOffset::ImageShiftValues + 4 * size_t(i)); }
  void SetField(int i, int32_t v) { Settings().SetI32(JXOffset::ImageShiftValues + 4 * size_t(i), v); }
  INT_PTR Run(const std::function<void(HWND)>& act) {
    platform::SetModalDialogHook([&](HWND dialog) {
      platform::SetModalDialogHook(nullptr);
      act(dialog);
      // A dialog the act left open closes once the act is done.
      PostMessageW(dialog, WM_CLOSE, 0, 0);
    });
    return dialog_.Run(plugin_, IDD_DLG_IMAGE_SHIFT, nullptr, &context_);
  }
  static void Type(HWND dialog, int id, const std::u16string& text) {
    HWND edit = GetDlgItem(dialog, id);
    SetFocus(edit);
    SetWindowTextW(edit, u"");
    ASSERT_TRUE(platform::UserTypeText(edit, text));
    SetFocus(GetDlgItem(dialog, IDCANCEL));
  }
  static void Click(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

  HMODULE plugin_ = nullptr;
  CJXTreeView tree_;
  PageContext context_;
  CImageShiftDlg dialog_;
};

TEST_F(ImageShift, OpensFromTheSettings) {
  SetField(0, 1);
  SetField(5, 64);
  SetField(6, -10);
  SetField(7, 99);  // the back side is off: shown as "00"
  Run([&](HWND dialog) {
    EXPECT_EQ(IsDlgButtonChecked(dialog, kFront), UINT(BST_CHECKED));
    EXPECT_EQ(Text(dialog, kFH), u"64.00");
    EXPECT_EQ(Text(dialog, kFV), u"-10.00");
    EXPECT_EQ(Text(dialog, kBH), u"00");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kBH)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kMirror)));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, 996))) << "millimetre labels";
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, 994)));
  });
}

// Limits when a box is left, and the unit's conversions.
TEST_F(ImageShift, LimitsAndUnitChanges) {
  SetField(0, 1);
  Run([&](HWND dialog) {
    Type(dialog, kFH, u"300");
    EXPECT_EQ(Text(dialog, kFH), u"250.00");
    Type(dialog, kFV, u"1x");
    EXPECT_EQ(Text(dialog, kFV), u"") << "bad characters empty the box";
    Click(dialog, kInches);
    EXPECT_EQ(Text(dialog, kFH), u"9.84");
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, 994))) << "inch labels";
    Type(dialog, kFV, u"-10");
    EXPECT_EQ(Text(dialog, kFV), u"-9.84");
    Type(dialog, kFH, u"2.5");
    Click(dialog, kInches);
    EXPECT_EQ(Text(dialog, kFH), u"64") << "63.5 mm rounds half up";
    EXPECT_EQ(Text(dialog, kFV), u"-250");
  });
}

TEST_F(ImageShift, OkStoresWholeMillimetresAndCancelNothing) {
  SetField(0, 1);
  SetField(1, 0);
  SetField(7, 7);
  SetField(8, 8);
  EXPECT_EQ(Run([&](HWND dialog) {
              Click(dialog, kInches);
              Type(dialog, kFH, u"1.26");
              Type(dialog, kFV, u"-0.5");
              Click(dialog, kReduce);
              SendMessageW(dialog, WM_COMMAND, IDOK, 0);
            }),
            1);
  EXPECT_EQ(Field(5), 32);
  EXPECT_EQ(Field(6), -13);
  EXPECT_EQ(Field(4), 1) << "inches";
  EXPECT_EQ(Field(2), 1) << "reduce to fit";
  EXPECT_EQ(Field(7), 7) << "the back side is off: its distances stay";
  EXPECT_EQ(Field(8), 8);

  EXPECT_EQ(Run([&](HWND dialog) {
              Type(dialog, kFH, u"3");
              Click(dialog, kInches);
              SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            }),
            2);
  EXPECT_EQ(Field(5), 32);
  EXPECT_EQ(Field(4), 1);
}

TEST_F(ImageShift, TheBackSideMirrorsTheFront) {
  const struct {
    int16_t orientation;
    const char16_t* horizontal;
    const char16_t* vertical;
  } kCases[] = {{1, u"-5.00", u"3.00"}, {2, u"5.00", u"-3.00"}};
  for (const auto& c : kCases) {
    Settings().SetI16(finishing_fields::kOrientation, c.orientation);
    SetField(0, 1);
    SetField(1, 1);
    SetField(3, 0);
    Run([&](HWND dialog) {
      Type(dialog, kFH, u"5");
      Type(dialog, kFV, u"3");
      Click(dialog, kMirror);
      EXPECT_EQ(Text(dialog, kBH), c.horizontal) << c.orientation;
      EXPECT_EQ(Text(dialog, kBV), c.vertical) << c.orientation;
      Type(dialog, kFH, u"7");
      EXPECT_EQ(Text(dialog, kBH), c.orientation == 1 ? u"-7.00" : u"7.00") << "follows on leaving the box";
      Click(dialog, kFront);  // front off: mirroring ends
      EXPECT_EQ(IsDlgButtonChecked(dialog, kMirror), UINT(BST_UNCHECKED));
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kMirror)));
      SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(Field(7), c.orientation == 1 ? -7 : 7);
    EXPECT_EQ(Field(8), c.orientation == 1 ? 3 : -3);
  }
}

}  // namespace

}  // namespace image_shift_dialog_test
