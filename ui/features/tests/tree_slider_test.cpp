// The Advanced tree's slider dialog over a sheet of rules.gpd (JXDryTime:
// Short, Medium, Long): its range, start and labels, what OK and Cancel
// leave in the tree and the tree view's index, and what the page hears.
#include <gtest/gtest.h>

#include <string>

#include "foundation/html_help.h"
#include "platform/user_test.h"
#include "rules_fixture.h"
#include "ui/features/settings_fields.h"
#include "ui/jobstorage/tree_slider_dialog.h"
#include "win32/modules.h"
#include "win32/prsht.h"

namespace rulestest {
namespace {

// What the sheet's frame heard from the page.
UINT g_lastSheetMessage = 0;

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == PSM_CHANGED || message == PSM_UNCHANGED) g_lastSheetMessage = message;
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND FindTrackbar(HWND dialog) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char16_t name[64] = {};
    GetClassNameW(child, name, 64);
    if (std::u16string(name) == u"msctls_trackbar32") return child;
  }
  return nullptr;
}

std::u16string TextOf(HWND dialog, int id) {
  char16_t text[128] = {};
  GetDlgItemTextW(dialog, id, text, 128);
  return text;
}

struct Seen {
  LRESULT minimum = -1, maximum = -1, position = -1;
  std::u16string less, more;
};

class SliderDialog {
 public:
  explicit SliderDialog(CJXTreeView* engine) : engine_(engine) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = u"TovSliderTestFrame";
    RegisterClassExW(&wc);
    frame_ = CreateWindowExW(0, u"TovSliderTestFrame", u"Sheet", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                             nullptr);
    page_ = CreateWindowExW(0, u"Static", u"Advanced", WS_CHILD, 0, 0, 300, 200, frame_, nullptr, nullptr, nullptr);
    module_ = LoadLibraryW(u"tovui.dll");
  }
  ~SliderDialog() {
    platform::SetModalDialogHook({});
    DestroyWindow(page_);
    DestroyWindow(frame_);
    if (module_) FreeLibrary(module_);
  }
  // Opens the dialog for the feature, drags to `moveTo` (0: leaves it) and
  // presses the button; the dialog's result.
  INT_PTR Run(const char16_t* feature, int moveTo, int button, Seen* seen) {
    platform::SetModalDialogHook([&](HWND dialog) {
      HWND trackbar = FindTrackbar(dialog);
      if (trackbar) {
        seen->minimum = SendMessageW(trackbar, TBM_GETRANGEMIN, 0, 0);
        seen->maximum = SendMessageW(trackbar, TBM_GETRANGEMAX, 0, 0);
        seen->position = SendMessageW(trackbar, TBM_GETPOS, 0, 0);
        if (moveTo) platform::UserDragTrackbar(trackbar, moveTo);
      }
      seen->less = TextOf(dialog, CTreeviewSliderDlg::kLessLabel);
      seen->more = TextOf(dialog, CTreeviewSliderDlg::kMoreLabel);
      SendMessageW(dialog, WM_COMMAND, WPARAM(button), 0);
    });
    CPSUICBPARAM cb{};
    cb.cbSize = sizeof cb;
    cb.Reason = CPSUICB_REASON_EXTPUSH;
    cb.hDlg = page_;
    g_lastSheetMessage = 0;
    return CJXTreeView::RunSliderDialog(engine_, &cb, nullptr, feature, module_);
  }
  // Opens the dialog under the hook the test installed.
  INT_PTR RunWithHook(const char16_t* feature) {
    CPSUICBPARAM cb{};
    cb.cbSize = sizeof cb;
    cb.Reason = CPSUICB_REASON_EXTPUSH;
    cb.hDlg = page_;
    return CJXTreeView::RunSliderDialog(engine_, &cb, nullptr, feature, module_);
  }
  bool hasModule() const { return module_ != nullptr; }

 private:
  CJXTreeView* engine_;
  HWND frame_ = nullptr;
  HWND page_ = nullptr;
  HMODULE module_ = nullptr;
};

TEST_F(RulesTest, TheSliderRunsOverTheFeaturesOptions) {
  SliderDialog dialog(engine_.get());
  ASSERT_TRUE(dialog.hasModule());
  engine_->SliderIndex(0) = 1;
  const struct {
    const char* what;
    int moveTo;
    int button;
    INT_PTR result;
    const char16_t* option;
    int32_t index;
    UINT heard;
  } kCases[] = {{"OK where it stands", 0, IDOK, 1, u"Medium", 1, PSM_UNCHANGED},
                {"moved to the last option", 3, IDOK, 1, u"Long", 2, PSM_CHANGED},
                {"moved, then cancelled", 1, IDCANCEL, 2, u"Long", 2, 0}};
  LRESULT start = 2;
  for (const auto& c : kCases) {
    Seen seen;
    EXPECT_EQ(dialog.Run(u"JXDryTime", c.moveTo, c.button, &seen), c.result) << c.what;
    EXPECT_EQ(seen.minimum, 1) << c.what;
    EXPECT_EQ(seen.maximum, 3) << c.what;
    EXPECT_EQ(seen.position, start) << c.what << ": the selected option";
    EXPECT_EQ(seen.less, u"Short") << c.what;
    EXPECT_EQ(seen.more, u"Long") << c.what;
    EXPECT_EQ(Current("JXDryTime"), c.option) << c.what;
    EXPECT_EQ(engine_->SliderIndex(0), c.index) << c.what;
    EXPECT_EQ(g_lastSheetMessage, c.heard) << c.what;
    start = Item("JXDryTime")->Sel + 1;
  }
}

// On PostScript the last option is never offered.
TEST_F(PostScriptRulesTest, TheSliderLeavesOutTheLastOptionOnPostScript) {
  engine_->workingSettings().View().SetU32(treefield::kPdlType, 3);
  SliderDialog dialog(engine_.get());
  ASSERT_TRUE(dialog.hasModule());
  Seen seen;
  EXPECT_EQ(dialog.Run(u"JXDryTime", 2, IDOK, &seen), 1);
  EXPECT_EQ(seen.maximum, 2);
  EXPECT_EQ(seen.more, u"Medium");
  EXPECT_EQ(Current("JXDryTime"), u"Medium");
}

// A feature the queue does not have: no slider, and OK stores nothing.
TEST_F(RulesTest, ASliderWithoutOptionsStoresNothing) {
  SliderDialog dialog(engine_.get());
  ASSERT_TRUE(dialog.hasModule());
  Seen seen;
  EXPECT_EQ(dialog.Run(u"JXNoSuchFeature", 0, IDOK, &seen), 1);
  EXPECT_EQ(seen.maximum, -1) << "no slider was made";
  EXPECT_EQ(seen.less, u"");
  EXPECT_EQ(Current("JXDryTime"), u"Medium");
}

// F1 on the group box and the context menu on the slider: pop-up help from
// the settings' help file with the feature's help index for every control.
class RecordingViewer : public HtmlHelpViewer {
 public:
  HWND HtmlHelp(HWND caller, const char16_t* file, UINT command, DWORD_PTR data) override {
    callers.push_back(GetDlgCtrlID(caller));
    files.push_back(file ? file : u"");
    commands.push_back(command);
    const auto* table = reinterpret_cast<const HelpTopicRow*>(data);
    for (; table && table->controlId; ++table) topics.push_back({table->controlId, table->topic});
    return nullptr;
  }
  void AddExtendedStyle(HWND, DWORD) override {}
  std::vector<int> callers;
  std::vector<std::u16string> files;
  std::vector<UINT> commands;
  std::vector<std::pair<int32_t, int32_t>> topics;
};

TEST_F(RulesTest, TheSlidersHelpIsTheFeaturesHelpIndex) {
  RecordingViewer viewer;
  SetHtmlHelpViewer(&viewer);
  Item("JXDryTime")->HelpIndex = 4711;
  engine_->workingSettings().View().SetText(10336, 256, u"C:\\help\\driver.chm");
  SliderDialog dialog(engine_.get());
  ASSERT_TRUE(dialog.hasModule());
  platform::SetModalDialogHook([&](HWND window) {
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.hItemHandle = GetDlgItem(window, CTreeviewSliderDlg::kGroupBox);
    SendMessageW(window, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    SendMessageW(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(FindTrackbar(window)), 0);
    SendMessageW(window, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(dialog.RunWithHook(u"JXDryTime"), 2);
  SetHtmlHelpViewer(nullptr);
  EXPECT_EQ(viewer.callers, (std::vector<int>{CTreeviewSliderDlg::kGroupBox, CTreeviewSliderDlg::kSlider}));
  EXPECT_EQ(viewer.commands, (std::vector<UINT>{HH_TP_HELP_WM_HELP, HH_TP_HELP_CONTEXTMENU}));
  EXPECT_EQ(viewer.files, (std::vector<std::u16string>{u"C:\\help\\driver.chm", u"C:\\help\\driver.chm"}));
  const std::vector<std::pair<int32_t, int32_t>> table = {{734, 4711}, {732, 4711}, {733, 4711}, {731, 4711}};
  std::vector<std::pair<int32_t, int32_t>> twice = table;
  twice.insert(twice.end(), table.begin(), table.end());
  EXPECT_EQ(viewer.topics, twice);
}

}  // namespace
}  // namespace rulestest
