// The Color page's dialogs, headless over a queue whose GPD gives the
// advanced colour rows and the four ink features: the Advanced Color
// Settings dialog (rows, ranges, number boxes and sliders, OK, Cancel and the
// title bar, the compact ink-only layout, the After picture, right-to-left
// swatches, a saved picture checked by pngcheck) and the Tintora options
// sheet (choices under the right category, Apply and Cancel, one working
// copy per sheet).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "../features/tests/engine_fixture.h"
#include "foundation/core_ui_helper.h"
#include "foundation/html_help.h"
#include "platform/compstui_test.h"
#include "platform/sheet_test.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/ui_render.h"
#include "platform/user_test.h"
#include "sheet_recorders.h"
#include "ui/tabs/color_dialogs.h"
#include "win32/commctrl.h"
#include "win32/gdi_raster.h"

namespace color_dialogs_test {

namespace {

using namespace advcolor;

// The buffer holds 127 characters and the terminator; a longer window text would be cut.
std::u16string Text(HWND window) {
  char16_t text[128] = {};
  GetWindowTextW(window, text, 128);
  return text;
}

// The resource module's text, or the fallback the dialog shows without it.
std::u16string StringOr(HMODULE module, UINT id, const char16_t* fallback) {
  char16_t text[128] = {};
  return LoadStringW(module, id, text, 128) > 0 ? std::u16string(text) : std::u16string(fallback);
}

// Gives the sheet's items their public ids. PageOrder is set to 17, the spooler interface's id for
// page order, and the other keywords go through the engine fixture's own mapping.
inline BYTE Ids(const std::string& keyword) { return keyword == "PageOrder" ? 17 : enginetest::StandardId(keyword); }

// Builds the chain the dialogs need: the sheet's parameter block, a core helper on top of it and
// an engine that is given both. Tests put values into the engine's working settings, open a dialog
// through Run and then look at the settings and at the core options again.
class ColorDialogs : public tovtest::QueueTest {
 protected:
  // Both the installed driver package and the sheet are made from this name, so a derived fixture
  // changes the two together by overriding this one function.
  virtual const char* Gpd() const { return "color_dialogs.gpd"; }
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup().Package(tovtest::DataPackage(u"TOV Color Driver", Gpd())).Queue(u"Colors");
  }
  // The base class comes first because it opens the queue that printer_ refers to. Sheet, helper
  // and engine follow in this order, since each one is handed a pointer into the one before.
  void SetUp() override {
    tovtest::QueueTest::SetUp();
    sheet_ = std::make_unique<enginetest::GpdSheet>(tovtest::DataFile(Gpd()), Ids);
    sheet_->param.hPrinter = printer_;
    sheet_->param.pPrinterName = const_cast<LPWSTR>(u"Colors");
    helper_ = std::make_unique<JXOemCUICoreHelper>(&sheet_->param, nullptr);
    engine_ = std::make_unique<CJXTreeView>();
    engine_->SetCoreHelper(helper_.get());
    engine_->SetCommonUIParam(&sheet_->param);
    engine_->workingSettings().View().SetI16(50, 1);  // one-sided: the page order stays
    // The dialog template and the icon come from the first module and the texts from the second.
    // Both are loaded by name and must stay loaded while a dialog is up.
    plugin_ = LoadLibraryW(u"tovui.dll");
    resources_ = LoadLibraryW(u"tovuires.dll");
    ASSERT_NE(plugin_, nullptr);
    ASSERT_NE(resources_, nullptr);
  }
  // The hook goes first, so that one left behind by a test that ended early cannot run with
  // references to locals that are gone. The objects are then released in the reverse order of
  // SetUp. The modules are checked because SetUp may have stopped before both were loaded.
  void TearDown() override {
    platform::SetModalDialogHook(nullptr);
    if (plugin_) FreeLibrary(plugin_);
    if (resources_) FreeLibrary(resources_);
    engine_.reset();
    helper_.reset();
    sheet_.reset();
    tovtest::QueueTest::TearDown();
  }

  // The adjustments are consecutive 32-bit values, one for each row, so row 3 lies 12 bytes after
  // the start.
  int32_t Value(int row) { return engine_->workingSettings().View().I32(JXOffset::ColorAdjustments + 4 * size_t(row)); }
  void SetValue(int row, int32_t v) { engine_->workingSettings().View().SetI32(JXOffset::ColorAdjustments + 4 * size_t(row), v); }
  // The text is allocated by the core as a byte array, which is why it is freed through BYTE*. A
  // failed call gives an empty string, and deleting the null pointer does nothing.
  std::u16string Option(const char16_t* feature) {
    char16_t* text = nullptr;
    std::u16string out;
    if (GetCoreFeatureOption(helper_.get(), feature, &text) == kCoreOk && text) out = text;
    delete[] reinterpret_cast<BYTE*>(text);
    return out;
  }
  // Runs the dialog; `act` sees it once it is up and ends it.
  INT_PTR Run(const std::function<void(HWND)>& act) {
    // The hook takes itself off before act runs, so a dialog opened from inside act would not run
    // it again. The call below is modal, so act has to end the dialog, by EndDialog or by a
    // message, for Run to return.
    platform::SetModalDialogHook([&](HWND dialog) {
      platform::SetModalDialogHook(nullptr);
      act(dialog);
    });
    return ShowAdvancedColorSettings(nullptr, plugin_, resources_, engine_.get(), &dialog_);
  }
  HWND Edit(HWND dialog, int row) { return GetDlgItem(dialog, kRowIds[row].edit); }
  // The trackbars are made by the dialog and not by the template, so they are reached through its
  // slider records. For a row that the ink-only layout hides, this is null.
  HWND Trackbar(int row) { return dialog_.slider(row).trackbar; }
  // Types into a number box from empty, as a person would.
  void Type(HWND dialog, int row, const std::u16string& text) {
    // The box gets the focus before it is cleared, and the text then arrives as typed characters,
    // so the dialog's own handling of edits and of leaving the box takes part.
    HWND edit = Edit(dialog, row);
    SetFocus(edit);
    SetWindowTextW(edit, u"");
    ASSERT_TRUE(platform::UserTypeText(edit, text));
  }
  // The pixel of the After picture at (x, y) of the picture, as painted.
  COLORREF AfterPixel(HWND dialog, int x, int y) {
    // Any pending repaint is carried out first; otherwise the pixel could still show the picture
    // from before the last slider move.
    UpdateWindow(dialog);
    RECT r{};
    HWND place = GetDlgItem(dialog, kAfterPicture);
    GetClientRect(place, &r);
    MapWindowPoints(place, dialog, reinterpret_cast<POINT*>(&r), 2);
    HDC dc = GetDC(dialog);
    // The picture is 48 x 32 and stands in the middle of its frame, so its corner is the frame's
    // centre minus 24 and minus 16.
    const COLORREF c = GetPixel(dc, (r.left + r.right) / 2 - 24 + x, (r.top + r.bottom) / 2 - 16 + y);
    ReleaseDC(dialog, dc);
    return c;
  }

  std::unique_ptr<enginetest::GpdSheet> sheet_;
  std::unique_ptr<JXOemCUICoreHelper> helper_;
  std::unique_ptr<CJXTreeView> engine_;
  HMODULE plugin_ = nullptr;
  HMODULE resources_ = nullptr;
  // Kept as a member rather than created in Run, so the tests can inspect sliders, layout and
  // transform while the dialog is up.
  CAdvColorSettingDlg dialog_;
};

// The limits come from the GPD and the positions from the working settings. A negative value, -7
// for cyan, shows that text box and slider both keep the sign.
TEST_F(ColorDialogs, RowsRangesAndValuesComeFromTheGpdAndTheSettings) {
  SetValue(kBrightness, 10);
  SetValue(kCyan, -7);
  Run([&](HWND dialog) {
    EXPECT_EQ(Text(dialog), u"More Color Options");
    for (int row = 0; row < kRows; ++row) {
      ASSERT_NE(Trackbar(row), nullptr) << row;
      EXPECT_TRUE(IsWindowVisible(Edit(dialog, row))) << row;
      EXPECT_EQ(Text(GetDlgItem(dialog, kRowIds[row].zero)), u"0") << row;
      EXPECT_EQ(GetDlgCtrlID(Trackbar(row)), kRowIds[row].slider) << row;
    }
    EXPECT_EQ(dialog_.inkOnlyLayout, 0);
    // The tick counts include both ends. -50..50 is 100 wide and ticked every 10, giving 11;
    // -25..25 has a tick at every step, giving 51. Magenta and yellow both come to 21, one from 20
    // single steps and the other from 200 in tens.
    const struct {
      int row, minimum, maximum, tics;
    } ranges[] = {{kBrightness, -50, 50, 11}, {kCyan, -25, 25, 51}, {kMagenta, -10, 10, 21},
                  {kYellow, -100, 100, 21},    {kBlack, -50, 50, 11}};
    for (const auto& r : ranges) {
      EXPECT_EQ(SendMessageW(Trackbar(r.row), TBM_GETRANGEMIN, 0, 0), r.minimum) << r.row;
      EXPECT_EQ(SendMessageW(Trackbar(r.row), TBM_GETRANGEMAX, 0, 0), r.maximum) << r.row;
      // Ticks every 10 only for a range wider than 99.
      EXPECT_EQ(SendMessageW(Trackbar(r.row), TBM_GETNUMTICS, 0, 0), r.tics) << r.row;
    }
    EXPECT_EQ(Text(GetDlgItem(dialog, kRowIds[kCyan].low)), u"-25");
    EXPECT_EQ(Text(GetDlgItem(dialog, kRowIds[kYellow].high)), u"100");
    EXPECT_EQ(SendMessageW(Trackbar(kBrightness), TBM_GETPOS, 0, 0), 10);
    EXPECT_EQ(Text(Edit(dialog, kCyan)), u"-7");
    EXPECT_EQ(SendMessageW(Trackbar(kCyan), TBM_GETPOS, 0, 0), -7);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kCyanSwatch)));  // painted instead
    EndDialog(dialog, 2);
  });
}

// Covers both directions and the two moments at which a box is corrected: a stray character goes
// while typing, but an incomplete or excessive number stays in the box until the focus leaves it.
TEST_F(ColorDialogs, NumberBoxesAndSlidersFollowEachOther) {
  Run([&](HWND dialog) {
    Type(dialog, kSaturation, u"7x");
    EXPECT_EQ(Text(Edit(dialog, kSaturation)), u"7");
    DWORD start = 0, end = 0;
    SendMessageW(Edit(dialog, kSaturation), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 1u);  // asked for 3, the caret stops at the end of "7"
    EXPECT_EQ(end, 1u);
    EXPECT_EQ(SendMessageW(Trackbar(kSaturation), TBM_GETPOS, 0, 0), 7);
    EXPECT_EQ(dialog_.slider(kSaturation).value, 7);

    // A lone minus sign is the start of a valid entry, so it is tolerated while typing and becomes
    // 0 only on leaving the box.
    Type(dialog, kTone, u"-");
    SetFocus(Edit(dialog, kBrightness));  // leaving the box
    EXPECT_EQ(Text(Edit(dialog, kTone)), u"0");

    // The slider stops at its maximum of 50 at once, while the box shows what was typed until the
    // focus moves on and the text is brought into line.
    Type(dialog, kBrightness, u"99");
    EXPECT_EQ(SendMessageW(Trackbar(kBrightness), TBM_GETPOS, 0, 0), 50);
    SetFocus(Edit(dialog, kTone));
    EXPECT_EQ(Text(Edit(dialog, kBrightness)), u"50");

    ASSERT_TRUE(platform::UserDragTrackbar(Trackbar(kMagenta), -8));
    EXPECT_EQ(Text(Edit(dialog, kMagenta)), u"-8");
    EXPECT_EQ(dialog_.slider(kMagenta).value, -8);
    EndDialog(dialog, 2);
  });
}

// The values go to two places: the numbers into the working settings and, for the inks, the
// matching option of the GPD feature, which is named by the number as text.
TEST_F(ColorDialogs, OkStoresTheValuesAndTheInkOptions) {
  const INT_PTR r = Run([&](HWND dialog) {
    ASSERT_TRUE(platform::UserDragTrackbar(Trackbar(kCyan), -12));
    ASSERT_TRUE(platform::UserDragTrackbar(Trackbar(kYellow), 100));
    ASSERT_TRUE(platform::UserDragTrackbar(Trackbar(kTone), 5));
    // Sends what a click on the button sends, so the dialog ends through its own OK handling and
    // not through EndDialog called by the test.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(Value(kCyan), -12);
  EXPECT_EQ(Value(kYellow), 100);  // the GPD's own range, not the preview's
  EXPECT_EQ(Value(kTone), 5);
  EXPECT_EQ(Value(kBrightness), 0);
  EXPECT_EQ(Option(u"JXCyanBrightness"), u"-12");
  EXPECT_EQ(Option(u"JXYellowBrightness"), u"100");
  EXPECT_EQ(Option(u"JXMagentaBrightness"), u"0");
}

// No hook is set here; the script finds the dialog by its template id and moves the sliders by
// control id, 745 for brightness and 789 for black.
TEST_F(ColorDialogs, AScriptedPersonDragsASliderByItsId) {
  std::string error;
  auto script = platform::ui::UserScript::Parse("dialog id=120 : scroll 745 -50; scroll 789 20; click IDOK\n", &error);
  ASSERT_TRUE(script) << error;
  platform::ui::SetScript(*script);
  EXPECT_EQ(ShowAdvancedColorSettings(nullptr, plugin_, resources_, engine_.get(), &dialog_), 1);
  // The script is global, so it has to be cleared or it would also act on dialogs opened later.
  platform::ui::ClearScript();
  EXPECT_EQ(Value(kBrightness), -50);
  EXPECT_EQ(Value(kBlack), 20);
  EXPECT_EQ(Option(u"JXBlackBrightness"), u"0");  // no option "20" in the GPD: the selection stays
}

// Closing by the title bar returns 1, the same as OK, although nothing is stored. A caller
// therefore cannot conclude from a result of 1 that the settings have changed.
TEST_F(ColorDialogs, CancelAndTheTitleBarStoreNothing) {
  SetValue(kCyan, 3);
  for (UINT how : {UINT(IDCANCEL), UINT(WM_CLOSE)}) {
    const INT_PTR r = Run([&](HWND dialog) {
      ASSERT_TRUE(platform::UserDragTrackbar(Trackbar(kCyan), -12));
      if (how == IDCANCEL)
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      else
        SendMessageW(dialog, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(r, how == IDCANCEL ? 2 : 1);
    EXPECT_EQ(Value(kCyan), 3);
    EXPECT_EQ(Option(u"JXCyanBrightness"), u"0");
  }
}

// The expected colours come from a separate transform given the same settings, so the test
// compares what is painted with what the transform computes, without fixing the numbers here.
TEST_F(ColorDialogs, TheAfterPictureFollowsTheSliders) {
  Run([&](HWND dialog) {
    // Bar 0 of the picture is (200, 40, 40), bar 2 (50, 80, 210).
    EXPECT_EQ(AfterPixel(dialog, 2, 2), RGB(200, 40, 40));
    ASSERT_TRUE(platform::UserDragTrackbar(Trackbar(kBrightness), -50));
    ColorAdjustTransform expected;
    ASSERT_TRUE(expected.SetParameters(0, -50, 0, 0, 0, 0, 0));
    uint8_t r = 200, g = 40, b = 40;
    expected.Apply(r, g, b);
    EXPECT_EQ(AfterPixel(dialog, 2, 2), RGB(r, g, b));
    // Guards the comparison above: if the transform left this colour alone, an After picture that
    // was never redrawn would pass as well.
    EXPECT_NE(RGB(r, g, b), RGB(200, 40, 40));

    // The yellow range is -100..100: at 100 the preview still works, with
    // the value taken onto the transform's range.
    ASSERT_TRUE(platform::UserDragTrackbar(Trackbar(kBrightness), 0));
    ASSERT_TRUE(platform::UserDragTrackbar(Trackbar(kYellow), 100));
    EXPECT_TRUE(dialog_.transform().enabled());
    ASSERT_TRUE(expected.SetParameters(0, 0, 0, 0, 0, 0, 50));
    r = 50, g = 80, b = 210;
    expected.Apply(r, g, b);
    // x = 14 falls into bar 2, whose colour was put into r, g and b before the transform. The
    // slider stands at 100, but the expected transform was given 50.
    EXPECT_EQ(AfterPixel(dialog, 14, 2), RGB(r, g, b));
    EndDialog(dialog, 2);
  });
}

// A range within 50 is passed on unscaled, so 25 of -25..25 stays 25. A wider side is scaled by
// its own limit: 33 of 100 is 16.5 and truncates to 16, and -40 of -80 is -25. A value outside its
// range is brought to the limit first, so 60 of -50..50 gives 50.
TEST_F(ColorDialogs, WideInkRangesAreScaledOntoThePreviewsRange) {
  const struct {
    int value, minimum, maximum, mapped;
  } cases[] = {{25, -25, 25, 25},   {-50, -50, 50, -50}, {100, -100, 100, 50}, {-100, -100, 100, -50},
               {33, -100, 100, 16}, {0, -100, 100, 0},  {-40, -80, 20, -25},  {60, -50, 50, 50}};
  for (const auto& c : cases)
    EXPECT_EQ(CAdvColorSettingDlg::ToTransformRange(c.value, c.minimum, c.maximum), c.mapped)
        << c.value << " of " << c.minimum << ".." << c.maximum;
}

TEST_F(ColorDialogs, ThePictureWithItsColourTableOrItsPixelsRunsThroughTheTransform) {
  ColorAdjustTransform t;
  ASSERT_TRUE(t.SetParameters(0, -50, 0, 0, 0, 0, 0));
  // 24 bits: 1 x 2 pixels, rows padded to 4 bytes.
  std::vector<BYTE> rgb(sizeof(BITMAPINFOHEADER) + 8);
  // Three bytes for one pixel are padded to four, so two rows take the 8 bytes added to the
  // header.
  BITMAPINFOHEADER h{sizeof h, 1, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  std::memcpy(rgb.data(), &h, sizeof h);
  // The grey pixel must go to 64 at brightness -50, while the green one keeps its 255 and its
  // zeros, as the curve's ends are fixed.
  const BYTE pixels[8] = {128, 128, 128, 0, 255, 0, 0, 0};
  std::memcpy(rgb.data() + sizeof h, pixels, 8);
  ASSERT_TRUE(CAdvColorSettingDlg::TransformPackedDib(t, rgb));
  EXPECT_EQ(rgb[sizeof h], 64);
  EXPECT_EQ(rgb[sizeof h + 3], 0);  // padding untouched
  EXPECT_EQ(rgb[sizeof h + 4], 255);
  // 8 bits: the two colour-table entries change, the indexes do not.
  std::vector<BYTE> indexed(sizeof(BITMAPINFOHEADER) + 8 + 4);
  // biClrUsed is 2, so the colour table is 8 bytes long and the single padded row of indexes
  // begins right after it.
  BITMAPINFOHEADER p{sizeof p, 1, 1, 1, 8, BI_RGB, 0, 0, 0, 2, 0};
  std::memcpy(indexed.data(), &p, sizeof p);
  const BYTE table[8] = {128, 128, 128, 0, 0, 0, 0, 0};
  std::memcpy(indexed.data() + sizeof p, table, 8);
  indexed[sizeof p + 8] = 1;
  ASSERT_TRUE(CAdvColorSettingDlg::TransformPackedDib(t, indexed));
  EXPECT_EQ(indexed[sizeof p], 64);
  EXPECT_EQ(indexed[sizeof p + 8], 1);
  // A picture whose parts do not fit is left alone.
  indexed.resize(sizeof p + 4);
  // The header still announces two colour-table entries, but only 4 bytes follow it, so the
  // function has to compare the size before it touches the table.
  EXPECT_FALSE(CAdvColorSettingDlg::TransformPackedDib(t, indexed));
}

// The dialog procedure can receive messages before its object is attached to the window, or on a
// window that never had one. It must then report the message as not handled instead of using a
// missing object.
TEST_F(ColorDialogs, MessagesWithoutTheContextAreIgnored) {
  HWND plain = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // Cleared first, so that the error code read afterwards can only have been set by the call.
  SetLastError(0);
  EXPECT_EQ(CAdvColorSettingDlg::DialogProc(plain, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
  DestroyWindow(plain);
  // Without an engine there is nothing to read the rows from, and the result is -1 without a
  // dialog, distinct from the 1 and 2 of a dialog that has ended.
  EXPECT_EQ(ShowAdvancedColorSettings(nullptr, plugin_, resources_, nullptr, &dialog_), -1);
}

// The same swatch is read twice: from its left edge in a left-to-right dialog and from its right
// edge in a right-to-left one. The picture is not symmetrical, so equal readings mean that it was
// really mirrored.
TEST_F(ColorDialogs, RightToLeftTemplateMirrorsTheSwatches) {
  // The swatch bitmap is 16 pixels wide: cyan with a white edge of 4 on its right.
  std::vector<COLORREF> drawn[2];
  for (int rtl : {0, 1}) {
    // Set before the dialog is opened, because the layout is a style of the window that the dialog
    // is created with.
    engine_->SetRightToLeft(rtl);
    Run([&](HWND dialog) {
      EXPECT_EQ((GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0, rtl != 0);
      UpdateWindow(dialog);
      RECT r{};
      HWND swatch = GetDlgItem(dialog, kCyanSwatch);
      GetClientRect(swatch, &r);
      MapWindowPoints(swatch, dialog, reinterpret_cast<POINT*>(&r), 2);
      HDC dc = GetDC(dialog);
      // Left to right from the swatch's start, or right to left from its end.
      for (int i = 0; i < 16; ++i) drawn[rtl].push_back(GetPixel(dc, rtl ? r.right - 1 - i : r.left + i, r.top + 1));
      ReleaseDC(dialog, dc);
      EndDialog(dialog, 2);
    });
  }
  // Checked with ASSERT because the next lines index into the vector.
  ASSERT_EQ(drawn[0].size(), 16u);
  EXPECT_EQ(drawn[0][0], RGB(0, 255, 255));
  EXPECT_EQ(drawn[0][15], RGB(255, 255, 255));
  EXPECT_EQ(drawn[1], drawn[0]);  // read from the other side, the same picture: mirrored
}

// The slider is moved first so that the After picture in the saved image is one that has been
// through the transform.
TEST_F(ColorDialogs, TheSavedPicturePassesPngcheck) {
  const std::filesystem::path file = std::filesystem::path(root_.path()) / "advanced-color.png";
  Run([&](HWND dialog) {
    ASSERT_TRUE(platform::UserDragTrackbar(Trackbar(kSaturation), 40));
    ASSERT_TRUE(platform::ui::RenderToPng(dialog, file));
    EndDialog(dialog, 2);
  });
  ASSERT_TRUE(std::filesystem::exists(file));
  // The path is put in quotes for the shell, and both output streams are dropped; only the exit
  // status counts. If pngcheck is not installed the status is not 0 either, and the test fails.
  const std::string command = "pngcheck -q '" + file.string() + "' > /dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << "pngcheck refused " << file;
}

// The recorder takes the place of the help viewer and keeps each topic asked for, made up of the
// help file from the settings and the control's id.
TEST_F(ColorDialogs, HelpShowsEachRowsTopicAndNothingForThePictureFrames) {
  tovuitest::HelpRecorder help;
  SetHtmlHelpViewer(&help);
  engine_->workingSettings().View().SetText(10336, 256, u"C:\\Help\\colors.chm");
  // Holds the running total after each request, so a request that shows nothing appears as a
  // repeated number: in 1, 2, 3, 3, 4, 4, 5, 5 the fourth, the sixth and the last had no topic.
  std::vector<size_t> askedAfter;
  Run([&](HWND dialog) {
    auto f1 = [&](HWND control) {
      HELPINFO info{};
      info.cbSize = sizeof info;
      info.iContextType = HELPINFO_WINDOW;
      info.iCtrlId = GetDlgCtrlID(control);
      info.hItemHandle = control;
      SendMessageW(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
      askedAfter.push_back(help.asked.size());
    };
    f1(Edit(dialog, kCyan));                              // 15447
    f1(Trackbar(kBlack));                                 // 15446: the trackbar carries its row's id
    f1(GetDlgItem(dialog, kRowIds[kBrightness].label));   // 15272
    f1(GetDlgItem(dialog, kPreviewGroup));                // -1: nothing
    f1(GetDlgItem(dialog, kAfterLabel));                  // 15450
    f1(GetDlgItem(dialog, kCyanSwatch));                  // hidden once painted into: nothing
    // A right click on a control names it; on the dialog away from every child, nothing.
    SendMessageW(dialog, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Edit(dialog, kTone)), 0);
    askedAfter.push_back(help.asked.size());
    // The message carries screen coordinates, so the point just inside the dialog's corner has to
    // be converted first.
    POINT corner{1, 1};
    ClientToScreen(dialog, &corner);
    SendMessageW(dialog, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(dialog), MAKELPARAM(corner.x, corner.y));
    askedAfter.push_back(help.asked.size());
    EndDialog(dialog, 2);
  });
  // The viewer is a local of this test, so the global pointer to it must be taken back before the
  // test ends.
  SetHtmlHelpViewer(nullptr);
  EXPECT_EQ(askedAfter, (std::vector<size_t>{1, 2, 3, 3, 4, 4, 5, 5}));
  EXPECT_EQ(help.asked, (std::vector<std::u16string>{
                            u"C:\\Help\\colors.chm::/15447.html", u"C:\\Help\\colors.chm::/15446.html",
                            u"C:\\Help\\colors.chm::/15272.html", u"C:\\Help\\colors.chm::/15450.html",
                            u"C:\\Help\\colors.chm::/15273.html"}));
}

// The page order is changed although the dialog is ended with the result of Cancel, so the reset
// does not depend on OK.
TEST_F(ColorDialogs, TwoSidedJobsResetThePageOrderOneSidedKeepIt) {
  OPTITEM* order = sheet_->Item("PageOrder");
  ASSERT_NE(order, nullptr);
  for (SHORT duplex : {1, 2, 3}) {
    // Set again in each round, because the round before may have reset it to 0.
    order->Sel = 1;  // back to front
    engine_->workingSettings().View().SetI16(50, duplex);
    Run([&](HWND dialog) { EndDialog(dialog, 2); });
    EXPECT_EQ(order->Sel, duplex == 1 ? 1 : 0) << "duplex " << duplex;
  }
}

TEST_F(ColorDialogs, OtherQueuesKeepTheFullTitle) {
  // The expected texts are looked up by the same ids with the same fallback, so the test holds
  // whether or not the resource module has them.
  Run([&](HWND dialog) {
    EXPECT_EQ(Text(dialog), StringOr(resources_, 6542, u"More Color Options"));
    EXPECT_EQ(Text(GetDlgItem(dialog, kAdvancedGroup)), StringOr(resources_, 4303, u"Advanced Color Settings"));
    EndDialog(dialog, 2);
  });
}

// An inkjet (PCL 3) queue of the simplified interface.
class SimplifiedInkjetColorDialog : public ColorDialogs {
 protected:
  // Only the GPD differs; everything set up by the base fixture is built from this file instead.
  const char* Gpd() const override { return "color_dialogs_pcl3.gpd"; }
};

TEST_F(SimplifiedInkjetColorDialog, TitleAndGroupTakeTheShortText) {
  const std::u16string shortText = StringOr(resources_, 5332, u"More color options");
  // The same queue is opened with both languages, so the language is the only difference between
  // the short text and the full one. Comparing the match with pdl == 4 checks that the short text
  // appears for 4 and also that it does not for 2.
  for (int pdl : {4, 2}) {
    helper_->SetPDLType(pdl);
    Run([&](HWND dialog) {
      // Only the inkjet language gives the short text; the simplified
      // feature alone does not.
      EXPECT_EQ(Text(dialog) == shortText, pdl == 4) << "PDL " << pdl;
      EXPECT_EQ(Text(GetDlgItem(dialog, kAdvancedGroup)) == shortText, pdl == 4) << "PDL " << pdl;
      EndDialog(dialog, 2);
    });
  }
}

class InkOnlyColorDialog : public ColorDialogs {
 protected:
  // This GPD leads to the compact layout, in which brightness, saturation and tone have no
  // sliders.
  const char* Gpd() const override { return "color_dialogs_inks.gpd"; }
};

TEST_F(InkOnlyColorDialog, HidesTheOtherRowsAndMovesTheInkRowsUp) {
  // The template's places, from a dialog whose layout is not compacted.
  RECT saturation{}, ok{}, cyanPlace{};
  {
    // Created from the template without a dialog procedure, so none of the dialog's own layout
    // code runs and the controls stand where the template puts them.
    HWND probe = CreateDialogParamW(plugin_, MAKEINTRESOURCEW(kTemplate), nullptr, nullptr, 0);
    ASSERT_NE(probe, nullptr);
    auto at = [&](int id) {
      RECT r{};
      GetWindowRect(GetDlgItem(probe, id), &r);
      MapWindowPoints(nullptr, probe, reinterpret_cast<POINT*>(&r), 2);
      return r;
    };
    saturation = at(kRowIds[kSaturation].slider);
    ok = at(IDOK);
    cyanPlace = at(kRowIds[kCyan].slider);
    DestroyWindow(probe);
  }
  Run([&](HWND dialog) {
    EXPECT_EQ(dialog_.inkOnlyLayout, 1);
    for (int row : {kBrightness, kSaturation, kTone}) {
      // No trackbar is created for a hidden row, so code that goes over the rows has to expect a
      // null one.
      EXPECT_EQ(Trackbar(row), nullptr) << row;
      EXPECT_FALSE(IsWindowVisible(Edit(dialog, row))) << row;
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kRowIds[row].label))) << row;
    }
    auto at = [&](HWND w) {
      RECT r{};
      GetWindowRect(w, &r);
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
      return r;
    };
    const RECT cyan = at(Trackbar(kCyan));
    EXPECT_EQ(cyan.left, saturation.left);
    // The ink rows take over places further up in the template, each shifted up by another 20
    // pixels: cyan goes to the saturation row's place and yellow to the one cyan had.
    EXPECT_EQ(cyan.top, saturation.top - 20);
    const RECT yellow = at(Trackbar(kYellow));
    EXPECT_EQ(yellow.top, cyanPlace.top - 20);
    const RECT okNow = at(GetDlgItem(dialog, IDOK));
    EXPECT_EQ(okNow.left, ok.left - 50);
    EndDialog(dialog, 2);
  });
}

// ---- the Tintora options sheet ----

class TintoraSheet : public ColorDialogs {
 protected:
  void SetUp() override {
    // The engine has to exist before the first Add. The list is flat: level 1 is a category, level
    // 2 an option and level 3 one of its values, and a node belongs to the nearest lower level
    // before it.
    ColorDialogs::SetUp();
    // Two categories with an option of the same name, a second option, values.
    Add(1, u"Text", 0);
    Add(2, u"Gamma", 0, u"Low");
    Add(3, u"Low");
    Add(3, u"High");
    Add(2, u"Detail", 1, u"Fine");
    Add(3, u"Coarse");
    Add(3, u"Fine");
    Add(1, u"Photo", 0);
    Add(2, u"Gamma", 1, u"High");
    Add(3, u"Low");
    Add(3, u"High");
  }
  // Names longer than the given counts are cut. copy() writes no terminator, so the texts depend
  // on the node starting out zeroed. The node is handed to the engine's list and not freed here.
  void Add(int level, const std::u16string& name, int chosen = 0, const std::u16string& automatic = u"") {
    auto* n = new TintoraOptionNode();
    n->level = level;
    n->chosenIndex = chosen;
    name.copy(n->displayName, 254);
    name.copy(n->keywordName, 79);
    automatic.copy(n->automaticChoice, 79);
    engine_->AppendTintoraOptionNode(n);
  }
  // Gives the choices of the options alone, in list order: Text/Gamma, Text/Detail, Photo/Gamma.
  // As set up, this is {0, 1, 1}.
  std::vector<int> Chosen() {
    std::vector<int> out;
    for (const TintoraOptionNode* n = engine_->tintoraHead(); n; n = n->next)
      if (n->level == 2) out.push_back(n->chosenIndex);
    return out;
  }
  // Runs the sheet; `act` gets the tree page, then the sheet ends with `button`.
  LONG Sheet(const std::function<void(HWND page)>& act, int button) {
    // The hook is removed before act runs, which leaves act free to set one of its own for a sheet
    // that it opens from inside this one. The button is pressed only after act has finished with
    // the page.
    platform::SetModalDialogHook([&, button](HWND sheet) {
      platform::SetModalDialogHook(nullptr);
      HWND page = PropSheet_GetCurrentPageHwnd(sheet);
      act(page);
      platform::UserPressSheetButton(sheet, button);
    });
    return ShowTintoraOptionsSheet(nullptr, plugin_, resources_, engine_.get(), nullptr);
  }
};

// The eleven nodes become five items, two categories and three options; the six values appear only
// as the parameters of their option's type.
TEST_F(TintoraSheet, ItemsStandForCategoriesAndOptions) {
  struct Seen {
    std::u16string name;
    int level, pubId, sel, type = -1, count = 0;
    std::u16string firstValue;
  };
  // The names are copied into strings of the test, because the items belong to the sheet and are
  // examined here after it has closed.
  std::vector<Seen> items;
  Sheet(
      [&](HWND page) {
        for (POPTITEM it : platform::TreePageItems(page)) {
          Seen s{it->pName ? it->pName : u"", it->Level, it->DMPubID, int(it->Sel), -1, 0, u""};
          // A category has no option type, so its record keeps the type -1 and the count 0.
          if (it->pOptType) {
            s.type = it->pOptType->Type;
            s.count = it->pOptType->Count;
            if (it->pOptType->pOptParam) s.firstValue = it->pOptType->pOptParam[0].pData;
          }
          items.push_back(s);
        }
      },
      IDCANCEL);
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].name, u"Text");
  EXPECT_EQ(items[0].level, 1);
  EXPECT_EQ(items[0].pubId, CTintorOptDlg::kCategoryPubId);
  EXPECT_EQ(items[0].type, -1);
  EXPECT_EQ(items[2].name, u"Detail");
  EXPECT_EQ(items[2].level, 2);
  EXPECT_EQ(items[2].pubId, CTintorOptDlg::kOptionPubId);
  EXPECT_EQ(items[2].sel, 1);
  EXPECT_EQ(items[2].type, TVOT_COMBOBOX);
  EXPECT_EQ(items[2].count, 2);
  EXPECT_EQ(items[2].firstValue, u"Coarse");
  EXPECT_EQ(items[4].name, u"Gamma");
  EXPECT_EQ(items[4].sel, 1);
}

// Both categories have an option called Gamma, so the path with the category has to pick the right
// one, and only the last entry of the list may change.
TEST_F(TintoraSheet, ApplyStoresTheChoiceUnderItsOwnCategory) {
  const LONG r = Sheet([&](HWND page) { EXPECT_TRUE(platform::UserChooseTreeOption(page, u"Photo/Gamma", 0)); }, IDOK);
  EXPECT_EQ(r, CPSUI_OK);
  EXPECT_EQ(Chosen(), (std::vector<int>{0, 1, 0}));  // Text/Gamma stays 0, Photo/Gamma becomes 0
}

// One choice is changed in each direction, 0 to 1 and 1 to 0, so a change that reached the
// engine's list in either place would show.
TEST_F(TintoraSheet, CancelLeavesTheEngineListAsItWas) {
  const LONG r = Sheet(
      [&](HWND page) {
        EXPECT_TRUE(platform::UserChooseTreeOption(page, u"Text/Gamma", 1));
        EXPECT_TRUE(platform::UserChooseTreeOption(page, u"Detail", 0));
      },
      IDCANCEL);
  EXPECT_EQ(r, CPSUI_CANCEL);
  EXPECT_EQ(Chosen(), (std::vector<int>{0, 1, 1}));
}

TEST_F(TintoraSheet, AnEmptyListGivesASheetWithoutItems) {
  // Replaces the engine that SetUp filled with one that has no option nodes.
  engine_ = std::make_unique<CJXTreeView>();
  engine_->SetCoreHelper(helper_.get());
  // Starts at 99 so that the 0 expected below can only come from the page having been counted.
  size_t items = 99;
  const LONG r = Sheet([&](HWND page) { items = platform::TreePageItems(page).size(); }, IDOK);
  EXPECT_EQ(r, CPSUI_OK);
  EXPECT_EQ(items, 0u);
  EXPECT_EQ(engine_->tintoraHead(), nullptr);
}

// A failed start leaves UserData at 0, and the same call can be repeated with the same result. A
// reason that the callback does not know gives -1 too.
TEST_F(TintoraSheet, InitWithoutContextFailsWithInvalidData) {
  PROPSHEETUI_INFO info{};
  info.cbSize = sizeof info;
  info.Reason = PROPSHEETUI_REASON_INIT;
  SetLastError(0);
  EXPECT_EQ(CTintorOptDlg::PageCallback(&info, 0), -1);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
  EXPECT_EQ(info.UserData, 0u);
  EXPECT_EQ(CTintorOptDlg::PageCallback(&info, 0), -1);
  info.Reason = 9;
  EXPECT_EQ(CTintorOptDlg::PageCallback(&info, 0), -1);
}

// The library's side of the page callback: the inserted page and its record.
struct InsertSeen {
  UINT function = 0;
  DWORD mode = 0;
  ULONG_PTR iconId = 0;
  DWORD flags = 0;
};
// The sheet library's function is a plain function pointer with no room for the test's own data,
// so the record is global and the test clears it before use.
InsertSeen g_insert;
// Stands in for the sheet library. Functions other than the page insertion get 0. The wanted
// fields are copied at once, since the structures belong to the caller, and the nonzero return
// value serves as the handle of the inserted page.
LONG_PTR CALLBACK RecordInsert(HANDLE, UINT function, LPARAM, LPARAM lParam2) {
  const auto* insert = reinterpret_cast<const INSERTPSUIPAGE_INFO*>(lParam2);
  if (function != CPSFUNC_INSERT_PSUIPAGEW || !insert) return 0;
  g_insert.function = function;
  g_insert.mode = insert->Mode;
  const auto* cps = reinterpret_cast<const COMPROPSHEETUI*>(insert->dwData1);
  g_insert.iconId = cps->IconID;
  g_insert.flags = cps->Flags;
  return 0x5A;  // the page handle
}

TEST_F(TintoraSheet, HeaderCarriesThePluginsIconAndTheSheetFlags) {
  g_insert = {};
  // The context is passed in with the start message and lives on the stack here, so it outlasts
  // every call of the callback in this test, up to the final destroy message.
  TintoraSheetContext context{nullptr, plugin_, resources_, engine_.get(), nullptr};
  PROPSHEETUI_INFO info{};
  info.cbSize = sizeof info;
  info.pfnComPropSheet = RecordInsert;
  info.Reason = PROPSHEETUI_REASON_INIT;
  ASSERT_EQ(CTintorOptDlg::PageCallback(&info, reinterpret_cast<LPARAM>(&context)), 1);
  EXPECT_EQ(g_insert.function, UINT(CPSFUNC_INSERT_PSUIPAGEW));
  EXPECT_EQ(g_insert.mode, 4u);
  PROPSHEETUI_INFO_HEADER header{};
  header.cbSize = sizeof header;
  info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
  EXPECT_EQ(CTintorOptDlg::PageCallback(&info, reinterpret_cast<LPARAM>(&header)), 1);
  EXPECT_EQ(header.Flags, 0x2A);
  EXPECT_EQ(header.hInst, static_cast<HINSTANCE>(plugin_));
  ASSERT_NE(header.hIcon, nullptr);  // icon 224 of the plug-in module
  // Header and page must show the same icon handle, so the icon is loaded once and shared between
  // them.
  EXPECT_EQ(g_insert.iconId, reinterpret_cast<ULONG_PTR>(header.hIcon));
  EXPECT_EQ(g_insert.flags, 3u);
  ICONINFO icon{};
  ASSERT_TRUE(GetIconInfo(header.hIcon, &icon));
  BITMAP picture{};
  ASSERT_TRUE(GetObjectW(icon.hbmColor, sizeof picture, &picture));
  EXPECT_EQ(picture.bmWidth, 32);
  // GetIconInfo creates new bitmaps for the caller, which have to be deleted here; the icon itself
  // is left to the callback.
  DeleteObject(icon.hbmColor);
  DeleteObject(icon.hbmMask);
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  // The destroy message ends the sheet's state: UserData goes back to 0, so nothing can be reached
  // through the record afterwards.
  EXPECT_EQ(CTintorOptDlg::PageCallback(&info, 0), 1);
  EXPECT_EQ(info.UserData, 0u);
}

TEST_F(TintoraSheet, TwoSheetsKeepTheirOwnWorkingCopies) {
  // A sheet opened from inside another (two preferences at once) has its own
  // copy: applying the inner one does not hand the outer one's choices over.
  const LONG outer = Sheet(
      [&](HWND page) {
        EXPECT_TRUE(platform::UserChooseTreeOption(page, u"Detail", 0));
        // Set from inside the outer sheet's act, after the outer hook has removed itself, so this
        // one catches the inner sheet.
        platform::SetModalDialogHook([&](HWND sheet) {
          platform::SetModalDialogHook(nullptr);
          EXPECT_TRUE(platform::UserChooseTreeOption(PropSheet_GetCurrentPageHwnd(sheet), u"Photo/Gamma", 0));
          platform::UserPressSheetButton(sheet, IDOK);
        });
        EXPECT_EQ(ShowTintoraOptionsSheet(nullptr, plugin_, resources_, engine_.get(), nullptr), CPSUI_OK);
        // Checked while the outer sheet is still open: the inner sheet's choice is stored, and
        // Detail is still 1 although the outer page already shows 0.
        EXPECT_EQ(Chosen(), (std::vector<int>{0, 1, 0}));
      },
      IDCANCEL);
  EXPECT_EQ(outer, CPSUI_CANCEL);
  // Cancelling the outer sheet neither brings its own choice in nor takes back what the inner one
  // applied.
  EXPECT_EQ(Chosen(), (std::vector<int>{0, 1, 0}));
}

}  // namespace

}  // namespace color_dialogs_test
