// The Advanced tree's slider dialog over a sheet of rules.gpd (JXDryTime:
// Short, Medium, Long): its range, start and labels, what OK and Cancel
// leave in the tree and the tree view's index, and what the page hears.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace rulestest
