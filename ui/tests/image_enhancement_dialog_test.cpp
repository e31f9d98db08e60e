// The image enhancement dialog over a queue with five of its six features:
// options read into radio buttons, Automatic boxes and sliders, the pictures
// named by the item texts, the slider's steps, OK writing option indexes,
// Cancel nothing, and the business or photo wording.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../features/tests/engine_fixture.h"
#include "foundation/core_ui_helper.h"
#include "foundation/html_help.h"
#include "platform/user_test.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "ui/tabs/paper_media_tab.h"
#include "win32/user.h"

namespace image_enhancement_dialog_test {

namespace {

std::u16string Text(HWND window) {
  char16_t text[260] = {};
  if (window) GetWindowTextW(window, text, 260);
  return text;
}

class ImageEnhancement : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup()
        .Package(tovtest::DataPackage(u"TOV Image Driver", "image_enhancement.gpd"))
        .Queue(u"Photos");
  }
  void SetUp() override {
    tovtest::QueueTest::SetUp();
    sheet_ = std::make_unique<enginetest::GpdSheet>(tovtest::DataFile("image_enhancement.gpd"));
    sheet_->param.hPrinter = printer_;
    sheet_->param.pPrinterName = const_cast<LPWSTR>(u"Photos");
    helper_ = std::make_unique<JXOemCUICoreHelper>(&sheet_->param, nullptr);
    engine_ = std::make_unique<CJXTreeView>();
    engine_->SetCoreHelper(helper_.get());
    engine_->SetCommonUIParam(&sheet_->param);
    context_.treeView = engine_.get();
    sheet_->Item("JXRedEyeReduction")->pName = const_cast<LPWSTR>(u"201_202");
    sheet_->Item("JXContrast")->pName = const_cast<LPWSTR>(u"301_302_303_304");
    sheet_->Item("JXDigitalFlash")->pName = const_cast<LPWSTR>(u"401_402_403_404");
    plugin_ = LoadLibraryW(u"tovui.dll");
    ASSERT_NE(plugin_, nullptr);
  }
  void TearDown() override {
    platform::SetModalDialogHook(nullptr);
    if (plugin_) FreeLibrary(plugin_);
    engine_.reset();
    helper_.reset();
    sheet_.reset();
  }
  INT_PTR Run(const std::function<void(HWND)>& act) {
    platform::SetModalDialogHook([&](HWND dialog) {
      platform::SetModalDialogHook(nullptr);
      act(dialog);
      // A dialog the act left open closes once the act is done.
      PostMessageW(dialog, WM_CLOSE, 0, 0);
    });
    return dialog_.Run(plugin_, IDD_DLG_IMAGE_ENHANCEMENT, nullptr, &context_);
  }
  LONG Sel(const char* feature) { return sheet_->Item(feature)->Sel; }
  static LRESULT Position(HWND dialog, int slider) {
    return SendMessageW(GetDlgItem(dialog, slider), TBM_GETPOS, 0, 0);
  }
  static void Scroll(HWND dialog, int slider, int code, int thumb = 0) {
    SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(code, thumb), LPARAM(GetDlgItem(dialog, slider)));
  }

  std::unique_ptr<enginetest::GpdSheet> sheet_;
  std::unique_ptr<JXOemCUICoreHelper> helper_;
  std::unique_ptr<CJXTreeView> engine_;
  PageContext context_;
  HMODULE plugin_ = nullptr;
  CImageEnhacementDlg dialog_;
};

TEST_F(ImageEnhancement, OptionsOpenIntoTheirControlsAndOkWritesThemBack) {
  EXPECT_EQ(Run([&](HWND dialog) {
              // Contrast "Medium": Automatic clear, the slider at 3 with the third picture.
              EXPECT_EQ(IsDlgButtonChecked(dialog, 609), UINT(BST_UNCHECKED));
              EXPECT_EQ(Position(dialog, 617), 3);
              EXPECT_EQ(dialog_.sliderPosition(0), 3);
              EXPECT_EQ(dialog_.picture(2), 303);
              // Digital flash "Off": Automatic, the slider and its labels disabled.
              EXPECT_EQ(IsDlgButtonChecked(dialog, 612), UINT(BST_CHECKED));
              EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 618)));
              EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 624)));
              EXPECT_EQ(dialog_.sliderPosition(1), 0);
              EXPECT_EQ(dialog_.picture(3), 403);
              // Red-eye "On" with its On picture.
              EXPECT_EQ(IsDlgButtonChecked(dialog, 605), UINT(BST_CHECKED));
              EXPECT_EQ(dialog_.picture(0), 202);
              EXPECT_EQ(Position(dialog, 619), 2) << "sharpness Low";
              EXPECT_EQ(Position(dialog, 620), 1) << "smoothing On";
              SendMessageW(dialog, WM_COMMAND, IDOK, 0);
            }),
            1);
  EXPECT_EQ(Sel("JXContrast"), 3);
  EXPECT_EQ(Sel("JXDigitalFlash"), 0);
  EXPECT_EQ(Sel("JXRedEyeReduction"), 1);
  EXPECT_EQ(Sel("JXSharpness"), 2);
  EXPECT_EQ(Sel("JXSmoothing"), 1);
  EXPECT_EQ(dialog_.changed, 1);
  // The engine keeps red-eye removal on; smart focus, which the GPD lacks,
  // stays off.
  EXPECT_EQ(engine_->redEyeOn, 1);
  EXPECT_EQ(engine_->smartFocusOn, 0);
}

TEST_F(ImageEnhancement, AutomaticRadioAndCancel) {
  Run([&](HWND dialog) {
    SendMessageW(GetDlgItem(dialog, 613), BM_CLICK, 0, 0);  // sharpness Automatic
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 619)));
    SendMessageW(GetDlgItem(dialog, 612), BM_CLICK, 0, 0);  // digital flash back to the slider
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 618)));
    EXPECT_EQ(dialog_.picture(3), 401) << "the picture of the slider's position";
    SendMessageW(GetDlgItem(dialog, 607), BM_CLICK, 0, 0);  // red-eye Off
    EXPECT_EQ(dialog_.picture(0), 201);
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(Sel("JXSharpness"), 0);
  EXPECT_EQ(Sel("JXDigitalFlash"), 1);
  EXPECT_EQ(Sel("JXRedEyeReduction"), 0);

  sheet_->Select("JXContrast", "Low");
  EXPECT_EQ(Run([&](HWND dialog) {
              Scroll(dialog, 617, TB_LINEDOWN);
              SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            }),
            2);
  EXPECT_EQ(Sel("JXContrast"), 2) << "Cancel writes nothing";
}

// The slider's steps from its recorded position, within 1 to 4.
TEST_F(ImageEnhancement, SliderStepsStayWithinTheRange) {
  const struct {
    const char* start;
    int code, thumb, pageSize;
    int end;
  } kCases[] = {{"Medium", TB_PAGEDOWN, 0, 2, 4}, {"On", TB_LINEUP, 0, 1, 1},   {"On", TB_LINEDOWN, 0, 1, 2},
                {"High", TB_LINEDOWN, 0, 1, 4},   {"High", TB_PAGEUP, 0, 5, 1}, {"Low", TB_THUMBTRACK, 4, 1, 4},
                {"Medium", TB_TOP, 0, 1, 1},      {"On", TB_BOTTOM, 0, 1, 4},   {"Low", TB_ENDTRACK, 0, 1, 2}};
  for (const auto& c : kCases) {
    sheet_->Select("JXContrast", c.start);
    Run([&](HWND dialog) {
      SendMessageW(GetDlgItem(dialog, 617), TBM_SETPAGESIZE, 0, c.pageSize);
      Scroll(dialog, 617, c.code, c.thumb);
      EXPECT_EQ(dialog_.sliderPosition(0), c.end) << c.start << " " << c.code;
      EXPECT_EQ(Position(dialog, 617), c.end) << c.start << " " << c.code;
      EXPECT_EQ(dialog_.picture(2), 300 + c.end);
      SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(Sel("JXContrast"), c.end) << c.start << " " << c.code;
  }
}

TEST_F(ImageEnhancement, BusinessOrPhotoWordingAndAMissingFeature) {
  for (const char* imaging : {"JXBusinessPrinting", "JXPhotoPrinting"}) {
    sheet_->Select("JXDigitalImaging", imaging);
    const bool business = std::string(imaging) == "JXBusinessPrinting";
    Run([&](HWND dialog) {
      EXPECT_EQ(dialog_.business(), business);
      EXPECT_EQ(Text(GetDlgItem(dialog, 631)), business ? u"&Digital Flash" : u"A&daptive lighting");
      EXPECT_EQ(Text(dialog), business ? u"JX Digital Imaging Options"
                                       : u"JX Digital Photography Vis Trel technologies");
      // Smart focus is missing: its controls stay as the template has them.
      EXPECT_EQ(IsDlgButtonChecked(dialog, 615), UINT(BST_UNCHECKED));
      EXPECT_EQ(IsDlgButtonChecked(dialog, 616), UINT(BST_UNCHECKED));
      SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
  }
  sheet_->Remove("JXRedEyeReduction");
  Run([&](HWND dialog) {
    EXPECT_EQ(dialog_.picture(0), 194);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, 579)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, 605)));
  });
}

// What the help viewer is asked to show.
class TopicViewer : public HtmlHelpViewer {
 public:
  HWND HtmlHelp(HWND, const char16_t* file, UINT command, DWORD_PTR) override {
    if (command == HH_DISPLAY_TOPIC) shown.push_back(file ? file : u"");
    return nullptr;
  }
  void AddExtendedStyle(HWND, DWORD) override {}
  std::vector<std::u16string> shown;
};

// Help on a feature's group box, picture and slider is the help id the GPD
// gives that feature; a feature without one falls back to the dialog's own
// topic; the switches have fixed topics and the end labels none.
TEST_F(ImageEnhancement, HelpTakesTheFeaturesOwnHelpIdBeforeTheDialogsTopic) {
  sheet_->Item("JXContrast")->HelpIndex = 4711;
  sheet_->Item("JXRedEyeReduction")->HelpIndex = 4712;
  sheet_->Item("JXDigitalFlash")->HelpIndex = 0;
  engine_->workingSettings().View().SetText(10336, 256, u"C:\\help\\driver.chm");
  struct Case {
    int control;
    const char16_t* shown;  // nullptr: no topic
  };
  const Case cases[] = {
      {583, u"C:\\help\\driver.chm::/4711.html"},   // contrast group
      {576, u"C:\\help\\driver.chm::/4711.html"},   // contrast picture
      {617, u"C:\\help\\driver.chm::/4711.html"},   // contrast slider
      {579, u"C:\\help\\driver.chm::/4712.html"},   // red-eye group
      {571, u"C:\\help\\driver.chm::/4712.html"},   // red-eye picture
      {631, u"C:\\help\\driver.chm::/15439.html"},  // digital flash: no id of its own
      {618, u"C:\\help\\driver.chm::/15439.html"},
      {605, u"C:\\help\\driver.chm::/15434.html"},  // On
      {607, u"C:\\help\\driver.chm::/15435.html"},  // Off
      {609, u"C:\\help\\driver.chm::/15436.html"},  // Automatic
      {622, nullptr},                                 // end label
  };
  for (const Case& c : cases) {
    TopicViewer viewer;
    SetHtmlHelpViewer(&viewer);
    Run([&](HWND dialog) {
      HELPINFO info{};
      info.cbSize = sizeof info;
      info.iCtrlId = c.control;
      info.hItemHandle = GetDlgItem(dialog, c.control);
      SendMessageW(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
      SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    SetHtmlHelpViewer(nullptr);
    if (c.shown)
      EXPECT_EQ(viewer.shown, std::vector<std::u16string>{c.shown}) << c.control;
    else
      EXPECT_TRUE(viewer.shown.empty()) << c.control;
  }
}

}  // namespace

}  // namespace image_enhancement_dialog_test
