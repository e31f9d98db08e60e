// The folding adjustments dialog over a queue with a folding unit: the
// switches from their features, spin steps within the limits, positions
// checked when a box is left, the unit's conversions, OK storing and Cancel
// leaving everything (the unit too) as it was, the controls each fold kind
// disables.
#include <gtest/gtest.h>

#include <set>

#include <functional>
#include <memory>
#include <string>

#include "../features/tests/engine_fixture.h"
#include "platform/text.h"
#include "platform/user_test.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "settings/devmode/private_devmode.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "ui/tabs/output_tab.h"
#include "win32/commctrl.h"
#include "win32/user.h"

namespace fold_adjust_dialog_test {

namespace {

constexpr int kInward = 1028, kReverseOpening = 1030, kReverseStack = 1031, kCrease = 1032;
constexpr int kEdit1 = 1033, kSpin1 = 1042, kEdit2 = 1040, kSpin2 = 1043, kInches = 908;

std::u16string Text(HWND dialog, int id) {
  char16_t text[64] = {};
  GetWindowTextW(GetDlgItem(dialog, id), text, 64);
  return text;
}

class FoldAdjust : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup().Package(tovtest::DataPackage(u"TOV Fold Driver", "fold_adjust.gpd")).Queue(u"Folds");
  }
  void SetUp() override {
    tovtest::QueueTest::SetUp();
    sheet_ = std::make_unique<enginetest::GpdSheet>(tovtest::DataFile("fold_adjust.gpd"));
    sheet_->param.hPrinter = printer_;
    sheet_->param.pPrinterName = const_cast<LPWSTR>(u"Folds");
    helper_ = std::make_unique<JXOemCUICoreHelper>(&sheet_->param, nullptr);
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
  JXBlock Working() { return engine_->workingSettings().View(); }
  void Store(uint32_t unit, float first, float second) {
    Working().SetU32(JXOffset::FoldUnit, unit);
    Working().SetF32(JXOffset::FoldAdjustments, first);
    Working().SetF32(JXOffset::FoldAdjustments + 4, second);
  }
  INT_PTR Run(const std::function<void(HWND)>& act) {
    platform::SetModalDialogHook([&](HWND dialog) {
      platform::SetModalDialogHook(nullptr);
      act(dialog);
      // A dialog the act left open closes once the act is done.
      PostMessageW(dialog, WM_CLOSE, 0, 0);
    });
    return dialog_.Run(plugin_, IDD_DLG_FOLDING_ADJUSTMENTS, nullptr, &context_);
  }
  static void SpinBy(HWND dialog, int spin, int delta) {
    NMUPDOWN n{};
    n.hdr.hwndFrom = GetDlgItem(dialog, spin);
    n.hdr.idFrom = UINT_PTR(spin);
    n.hdr.code = UDN_DELTAPOS;
    n.iDelta = delta;
    SendMessageW(dialog, WM_NOTIFY, WPARAM(spin), LPARAM(&n));
  }
  static void Type(HWND dialog, int id, const std::u16string& text) {
    HWND edit = GetDlgItem(dialog, id);
    SetFocus(edit);
    SetWindowTextW(edit, u"");
    ASSERT_TRUE(platform::UserTypeText(edit, text));
    SetFocus(GetDlgItem(dialog, IDCANCEL));
  }
  static void Click(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
  LONG Sel(const char* feature) { return sheet_->Item(feature)->Sel; }

  std::unique_ptr<enginetest::GpdSheet> sheet_;
  std::unique_ptr<JXOemCUICoreHelper> helper_;
  std::unique_ptr<CJXTreeView> engine_;
  PageContext context_;
  HMODULE plugin_ = nullptr;
  CFoldAdjustDlg dialog_;
};

TEST_F(FoldAdjust, SpinsStopAtTheLimits) {
  const struct {
    uint32_t unit;
    float start;
    int delta;
    const char16_t* once;
    const char16_t* twice;
  } kCases[] = {{0, 2.8f, 1, u"3.00", u"3.00"}, {1, -0.1f, -1, u"-0.12", u"-0.12"}, {0, 0, -1, u"-0.50", u"-1.00"},
                {1, 0.1f, 1, u"0.12", u"0.12"}};
  for (const auto& c : kCases) {
    Store(c.unit, c.start, 0);
    Run([&](HWND dialog) {
      SpinBy(dialog, kSpin1, c.delta);
      EXPECT_EQ(Text(dialog, kEdit1), c.once) << c.start;
      SpinBy(dialog, kSpin1, c.delta);
      EXPECT_EQ(Text(dialog, kEdit1), c.twice) << c.start;
    });
  }
}

// A text that fails the check brings the remembered number back.
TEST_F(FoldAdjust, BadPositionsAreRefused) {
  const struct {
    const char16_t* typed;
    const char16_t* shown;
  } kCases[] = {{u"1.2.3", u"1.50"}, {u"--1", u"1.50"}, {u"4", u"1.50"}, {u"-2.5", u"-2.5"}, {u"3", u"3"}};
  for (const auto& c : kCases) {
    Store(0, 1.5f, 0);
    Run([&](HWND dialog) {
      Type(dialog, kEdit1, c.typed);
      EXPECT_EQ(Text(dialog, kEdit1), c.shown) << platform::ToUtf8(c.typed);
    });
  }
}

// Two decimals at each change of unit; Cancel stores nothing, the unit
// included, and OK stores all.
TEST_F(FoldAdjust, UnitChangesAndWhatOkStores) {
  Store(0, 3.0f, -1.0f);
  EXPECT_EQ(Run([&](HWND dialog) {
              Click(dialog, kInches);
              EXPECT_EQ(Text(dialog, kEdit1), u"0.12");
              EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, 1046)));
              EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, 1048)));
              Click(dialog, kInches);
              EXPECT_EQ(Text(dialog, kEdit1), u"3.05");
              Click(dialog, kInches);
              SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            }),
            2);
  EXPECT_EQ(Working().U32(JXOffset::FoldUnit), 0u) << "Cancel leaves the unit";
  EXPECT_FLOAT_EQ(Working().F32(JXOffset::FoldAdjustments), 3.0f);

  EXPECT_EQ(Run([&](HWND dialog) {
              EXPECT_EQ(IsDlgButtonChecked(dialog, kInward), UINT(BST_CHECKED)) << "FoldInward TRUE";
              Click(dialog, kInward);
              Click(dialog, kReverseStack);
              Click(dialog, kInches);
              SpinBy(dialog, kSpin2, 1);
              SendMessageW(dialog, WM_COMMAND, IDOK, 0);
            }),
            1);
  EXPECT_EQ(Working().U32(JXOffset::FoldUnit), 1u);
  EXPECT_FLOAT_EQ(Working().F32(JXOffset::FoldAdjustments), 0.12f);
  EXPECT_FLOAT_EQ(Working().F32(JXOffset::FoldAdjustments + 4), -0.02f);
  EXPECT_EQ(Sel("FoldInward"), 0);
  EXPECT_EQ(Sel("FoldReverseStackOrder"), 1);
  EXPECT_EQ(dialog_.changesPending, 1);
}

TEST_F(FoldAdjust, EachFoldDisablesWhatDoesNotApply) {
  const struct {
    const char* fold;
    int kind;
    bool reverseOpening, reverseStack, secondFold;
  } kCases[] = {{"LetterFold", 3, true, false, true},
                {"HalfFold", 1, false, true, false},
                {"Z_Fold", 4, false, true, true},
                {"None", 0, false, true, true}};
  for (const auto& c : kCases) {
    sheet_->Select("Folding", c.fold);
    Run([&](HWND dialog) {
      EXPECT_EQ(dialog_.foldKind(), c.kind) << c.fold;
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, kReverseOpening)) != FALSE, c.reverseOpening) << c.fold;
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, kReverseStack)) != FALSE, c.reverseStack) << c.fold;
      for (int id : {1039, kEdit2, kSpin2, 1045})
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE, c.secondFold) << c.fold << " " << id;
      EXPECT_EQ(IsDlgButtonChecked(dialog, kCrease), UINT(BST_UNCHECKED)) << "the queue has no crease-only switch";
    });
  }
}

}  // namespace

}  // namespace fold_adjust_dialog_test

// The pictures of the dialog: for a half fold in portrait the pair follows
// the switches and the fold being tuned; a fold the kind lacks, and no fold
// kind at all, show the flat sheet and its stack; every pair of every kind
// lies in the kind's own range.
TEST(FoldPictures, EachStateHasItsPairInItsKindsRange) {
  struct Case {
    int tuned;
    bool inward, reverse;
    int sheet, stack;
  } halfFoldPortrait[] = {
      {0, false, false, 439, 435}, {0, false, true, 439, 437}, {0, true, false, 438, 434}, {0, true, true, 438, 436},
      {1, false, false, 433, 435}, {1, false, true, 433, 437}, {1, true, false, 433, 434}, {1, true, true, 433, 436},
      {2, false, false, 411, 406}, {2, true, true, 411, 406},
  };
  for (const Case& c : halfFoldPortrait) {
    const FoldPictures ids = FoldPictureIds(1, false, c.tuned, c.inward, c.reverse);
    EXPECT_EQ(ids.sheet, c.sheet) << c.tuned << c.inward << c.reverse;
    EXPECT_EQ(ids.stack, c.stack) << c.tuned << c.inward << c.reverse;
  }
  EXPECT_EQ(FoldPictureIds(0, true, 1, true, true).sheet, 411);
  EXPECT_EQ(FoldPictureIds(0, true, 1, true, true).stack, 406);
  const struct {
    int kind, low, high;
  } ranges[] = {{1, 426, 439}, {2, 412, 425}, {3, 396, 410}, {4, 440, 455}};
  std::set<int> all;
  for (const auto& r : ranges)
    for (bool landscape : {false, true})
      for (int tuned : {0, 1, 2})
        for (bool inward : {false, true})
          for (bool reverse : {false, true}) {
            const FoldPictures ids = FoldPictureIds(r.kind, landscape, tuned, inward, reverse);
            for (int id : {ids.sheet, ids.stack}) {
              all.insert(id);
              if (id == 411 || id == 406) continue;
              EXPECT_GE(id, r.low) << r.kind;
              EXPECT_LE(id, r.high) << r.kind;
            }
          }
  // The 60 pictures 396 to 455 are all in use.
  EXPECT_EQ(all.size(), 60u);
  EXPECT_EQ(*all.begin(), 396);
  EXPECT_EQ(*all.rbegin(), 455);
}
