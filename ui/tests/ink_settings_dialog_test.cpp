// The ink settings dialog over a queue with dry time and black ink spread
// but no saturation: ranges and positions from the features, option labels
// under the stops, Reset, the changed flag (only present features count),
// OK writing and Cancel not, the JCL features on PostScript.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../features/tests/engine_fixture.h"
#include "platform/user_test.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "ui/jobstorage/ink_settings_dialog.h"
#include "win32/user.h"

namespace ink_settings_dialog_test {

namespace {

INT_PTR CALLBACK Quiet(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

class InkSettings : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup().Package(tovtest::DataPackage(u"TOV Ink Driver", "ink_settings.gpd")).Queue(u"Inks");
  }
  void SetUp() override {
    tovtest::QueueTest::SetUp();
    sheet_ = std::make_unique<enginetest::GpdSheet>(tovtest::DataFile("ink_settings.gpd"));
    sheet_->param.hPrinter = printer_;
    sheet_->param.pPrinterName = const_cast<LPWSTR>(u"Inks");
    helper_ = std::make_unique<JXOemCUICoreHelper>(&sheet_->param, nullptr);
    helper_->SetPDLType(2);
    engine_ = std::make_unique<CJXTreeView>();
    engine_->SetCoreHelper(helper_.get());
    engine_->SetCommonUIParam(&sheet_->param);
    context_.treeView = engine_.get();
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
    return RunInkSettingsDialog(dialog_, plugin_, nullptr, &context_, CJXInkSettingsDlg::kTemplate);
  }
  static LRESULT Pos(HWND dialog, int id) { return SendMessageW(GetDlgItem(dialog, id), TBM_GETPOS, 0, 0); }
  static LRESULT Max(HWND dialog, int id) { return SendMessageW(GetDlgItem(dialog, id), TBM_GETRANGEMAX, 0, 0); }
  LONG Sel(const char* feature) { return sheet_->Item(feature)->Sel; }

  std::unique_ptr<enginetest::GpdSheet> sheet_;
  std::unique_ptr<JXOemCUICoreHelper> helper_;
  std::unique_ptr<CJXTreeView> engine_;
  PageContext context_;
  CJXInkSettingsDlg dialog_;
  HMODULE plugin_ = nullptr;
};

// Five options on a slider 200 pixels wide: labels 45 pixels apart, the
// first 5 right of its left edge, 35 below its top.
TEST_F(InkSettings, OptionLabelsSitUnderTheStops) {
  HWND dialog = CreateDialogParamW(plugin_, MAKEINTRESOURCEW(CJXInkSettingsDlg::kTemplate), nullptr, Quiet, 0);
  ASSERT_NE(dialog, nullptr);
  HWND slider = GetDlgItem(dialog, CJXInkSettingsDlg::kInkSpread);
  MoveWindow(slider, 10, 20, 200, 18, FALSE);
  CJXInkSettingsDlg object;
  object.InitFromFeatures(dialog, &context_);
  std::vector<std::pair<std::u16string, POINT>> labels;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char16_t cls[32] = {}, text[32] = {};
    GetClassNameW(child, cls, 32);
    if (std::u16string(cls) != u"Static" && std::u16string(cls) != u"STATIC") continue;
    GetWindowTextW(child, text, 32);
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    labels.push_back({text, POINT{r.left, r.top}});
  }
  const std::vector<std::u16string> names = {u"None", u"Short", u"Long", u"Less", u"Some", u"Normal", u"More", u"Most"};
  ASSERT_EQ(labels.size(), names.size());
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(labels[size_t(3 + i)].first, names[size_t(3 + i)]);
    EXPECT_EQ(labels[size_t(3 + i)].second.x, 10 + 5 + 45 * i) << i;
    EXPECT_EQ(labels[size_t(3 + i)].second.y, 20 + 35) << i;
  }
  EXPECT_EQ(object.presentFeatures, 2);
  EXPECT_EQ(object.inkSpreadMax, 4);
  EXPECT_EQ(object.inkSpread, 2);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, CJXInkSettingsDlg::kSaturation)));
  DestroyWindow(dialog);
}

// Saturation is missing: its hidden slider reads 0 but does not count.
TEST_F(InkSettings, TheChangedFlagCountsOnlyPresentFeatures) {
  EXPECT_EQ(Run([&](HWND dialog) {
              EXPECT_EQ(Max(dialog, CJXInkSettingsDlg::kDryTime), 2);
              EXPECT_EQ(Pos(dialog, CJXInkSettingsDlg::kInkSpread), 2);
              SendMessageW(dialog, WM_COMMAND, IDOK, 0);
            }),
            1);
  EXPECT_EQ(dialog_.changed, 0);

  EXPECT_EQ(Run([&](HWND dialog) {
              ASSERT_TRUE(platform::UserDragTrackbar(GetDlgItem(dialog, CJXInkSettingsDlg::kDryTime), 1));
              SendMessageW(dialog, WM_COMMAND, IDOK, 0);
            }),
            1);
  EXPECT_EQ(dialog_.changed, 1);
  EXPECT_EQ(Sel("DryTime"), 1);
  EXPECT_EQ(Sel("BlackInkSpread"), 2);
}

TEST_F(InkSettings, ResetThenCancelChangesNothing) {
  sheet_->Select("BlackInkSpread", "Most");
  sheet_->Select("DryTime", "Long");
  EXPECT_EQ(Run([&](HWND dialog) {
              SendMessageW(dialog, WM_COMMAND, CJXInkSettingsDlg::kReset, 0);
              EXPECT_EQ(Pos(dialog, CJXInkSettingsDlg::kDryTime), 0);
              EXPECT_EQ(Pos(dialog, CJXInkSettingsDlg::kInkSpread), 2);
              SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            }),
            2);
  EXPECT_EQ(Sel("BlackInkSpread"), 4);
  EXPECT_EQ(Sel("DryTime"), 2);
}

// On PostScript the JCL features: a one-option saturation, no dry time.
TEST_F(InkSettings, PostScriptReadsTheJclFeatures) {
  helper_->SetPDLType(3);
  Run([&](HWND dialog) {
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, CJXInkSettingsDlg::kSaturation)));
    EXPECT_EQ(Max(dialog, CJXInkSettingsDlg::kSaturation), 0);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, CJXInkSettingsDlg::kDryTime)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, CJXInkSettingsDlg::kInkSpread)));
    EXPECT_EQ(dialog_.presentFeatures, 1);
  });
  // A queue with none of the three opens nothing.
  sheet_->Remove("JCLSaturation");
  bool opened = false;
  platform::SetModalDialogHook([&](HWND) { opened = true; });
  EXPECT_EQ(RunInkSettingsDialog(dialog_, plugin_, nullptr, &context_, CJXInkSettingsDlg::kTemplate), 2);
  EXPECT_FALSE(opened);
}

}  // namespace

}  // namespace ink_settings_dialog_test
