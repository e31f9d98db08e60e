// The Effects page: the rules that stand on their own (spin steps, typed
// distances, the diagonal angle, the scale-to-fit ratio, the date and time
// texts, accelerator marks), then the page in the printing preferences of a
// test queue, driven as a user drives it.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "foundation/core_ui_helper.h"
#include "platform/commctl_test.h"
#include "platform/session_agent.h"
#include "platform/sheet_test.h"
#include "platform/ui.h"
#include "settings/devmode/devmode_zlib.h"
#include "settings/devmode/private_devmode.h"
#include "platform/user_test.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "ui/tabs/effects_tab.h"
#include "doc_page_fixture.h"
#include "win32/commctrl.h"
#include "win32/windows.h"

namespace effects_tab_test {

namespace {

using namespace effects_ids;
namespace F = effects_fields;

// Keeps the low byte of each UTF-16 unit, which is right for the ASCII texts used here and lets a
// failed comparison print readable strings.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

TEST(EffectsRules, SpinStepsHoldTheirRanges) {
  // Kind 1 is a distance, kind 0 a percentage. Inches step by 0.04 up to 3.35 (1.00 becomes 1.04,
  // 3.33 would be 3.37 and is held), millimetres by 1 up to 85, and a distance stops at 0 going
  // down. Percentages stay within 25 to 400: 26 - 5 = 21 is raised to 25. An empty text, or a
  // delta of 0 on a percentage, gives an empty text.
  struct Case {
    const char16_t* text;
    int kind;
    bool metric;
    int delta;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"3.33", 1, false, 1, u"3.35"},  // 3.37 is above the maximum
      {u"0.02", 1, false, -1, u"0"},     {u"1.00", 1, false, 1, u"1.04"}, {u"", 1, false, 1, u""},
      {u"84", 1, true, 1, u"85.00"},     {u"85", 1, true, 1, u"85"},      {u"0.5", 1, true, -1, u"0"},
      {u"399", 0, false, 1, u"400"},     {u"400", 0, false, 5, u"400"},   {u"26", 0, false, -5, u"25"},
      {u"100", 0, false, 0, u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Narrow(SpinStepText(c.text, c.kind, c.metric, c.delta)), Narrow(c.expected))
        << Narrow(c.text) << " kind " << c.kind << " delta " << c.delta;
}

TEST(EffectsRules, TypedDistancesAreHeldToTheUnit) {
  struct Case {
    const char16_t* text;
    bool metric;
    const char16_t* expected;
  };
  // Too large a distance is cut to the unit's maximum, one in range comes back as typed, and a
  // text that is no number (a letter, a second point) gives an empty text.
  const Case cases[] = {{u"100", true, u"85"}, {u"3.40", false, u"3.35"}, {u"1a", false, u""},
                        {u"1.2.3", false, u""}, {u"1.5", false, u"1.5"},   {u"", true, u""}};
  for (const Case& c : cases) EXPECT_EQ(Narrow(ClampImageShiftText(c.text, c.metric)), Narrow(c.expected)) << Narrow(c.text);
  // Empty counts as decimal, so an edit can be cleared while typing. A minus does not: the sign of
  // a shift comes from the direction boxes.
  EXPECT_TRUE(IsDecimalText(u""));
  EXPECT_FALSE(IsDecimalText(u"-1"));
}

TEST(EffectsRules, DiagonalAngleAndScaleToFit) {
  // The angle is the arctangent of height over width with the fraction dropped: 2794 / 2159 gives
  // 52.3, so 52, and A4's 54.7 becomes 54, not 55. Landscape swaps the two sides, and 37.7 becomes
  // 37.
  EXPECT_EQ(DiagonalAngle(2159, 2794, true), 52);   // Letter portrait
  EXPECT_EQ(DiagonalAngle(2100, 2970, true), 54);   // A4 portrait
  EXPECT_EQ(DiagonalAngle(2159, 2794, false), 37);  // Letter landscape
  float ratio = 0;
  // The smaller of the two side ratios decides, so the page fits both ways: 11 / 8.5 = 1.294 and
  // 17 / 11 = 1.545 give 129. The unrounded ratio comes back through the optional pointer.
  EXPECT_EQ(ScaleToFitPercent(8.5, 11, 11, 17, &ratio), 129);
  EXPECT_NEAR(ratio, 1.294f, 0.001f);
  // 8.5 / 11 = 0.773 but 11 / 17 = 0.647, and the percentage is cut to 64 rather than rounded to
  // 65.
  EXPECT_EQ(ScaleToFitPercent(11, 17, 8.5, 11), 64);  // the height decides
  // 8 is still a valid index and is kept; 9 lies beyond the list and falls back to 1.
  EXPECT_EQ(AlignmentComboIndex(8), 8);
  EXPECT_EQ(AlignmentComboIndex(9), 1);
}

TEST(EffectsRules, WatermarkDateAndTimeTexts) {
  struct Case {
    WORD hour, minute, second;
    int dateFormat, timeFormat;
    const char* expected;
  };
  // Time format 0 is the 12-hour clock, where hour 0 reads 12 AM and hour 12 reads 12 PM; format 1
  // has 24 hours and no mark. Date formats 2, 7 and 1 put the year, the month and the day first.
  // In the last row the time format yields no time, yet the space after the date stays.
  const Case cases[] = {{13, 5, 9, 2, 0, "2024/04/03 01:05:09 PM"}, {0, 30, 0, 2, 0, "2024/04/03 12:30:00 AM"},
                        {12, 0, 0, 2, 0, "2024/04/03 12:00:00 PM"}, {13, 5, 9, 7, 1, "04/03/2024 13:05:09"},
                        {13, 5, 9, 1, 5, "03/04/2024 "}};
  for (const Case& c : cases) {
    SYSTEMTIME now{};
    now.wYear = 2024;
    now.wMonth = 4;
    now.wDay = 3;
    now.wHour = c.hour;
    now.wMinute = c.minute;
    now.wSecond = c.second;
    EXPECT_EQ(Narrow(WatermarkDateTimeText(now, c.dateFormat, c.timeFormat, u"AM", u"PM")), c.expected);
  }
}

TEST(EffectsRules, AcceleratorMarksAreStripped) {
  // Three cases: a mark inside a word loses just the ampersand, a mark in brackets goes together
  // with its brackets but leaves the space before them, and an ampersand followed by a space is
  // ordinary text and stays.
  EXPECT_EQ(Narrow(StripMnemonic(u"S&caling")), "Scaling");
  EXPECT_EQ(Narrow(StripMnemonic(u"Scale (&S)")), "Scale ");
  EXPECT_EQ(Narrow(StripMnemonic(u"A & B")), "A & B");
  EXPECT_EQ(Narrow(StripMnemonic(u"")), "");
}

// Each test passes a callback that runs while the preferences sheet is open and drives the page by
// window messages. The controls exist only during that callback, so tests copy what they need into
// locals and judge it after the sheet has closed.
class EffectsPageQueue : public tovtest::DocPageQueueTest {
 public:
  // Public and static so that the table of "Print on" cases can hold its address next to that of
  // the helper XML queue.
  static tovtest::QueueSetup PlainQueue() {
    return tovtest::QueueSetup()
        .User(tovtest::kAdminUser)
        .Port(u"LPT1:")  // a file port spools RAW, where the page is not offered
        .Package(tovtest::UiCorePackage(u"Tessly Effects Tester", "effects_tab.gpd", "effects_tab.ini",
                                        {u"tovui.dll", u"tovuires.dll"}));
  }

 protected:
  tovtest::QueueSetup Setup() const override { return PlainQueue(); }
  // Opens the printing preferences on the Effects page; `look` sees the
  // page, then OK or Cancel.
  LONG Preferences(const std::function<void(HWND)>& look, bool ok) { return OpenPreferencesOn(u"Effects", look, ok); }
  // The cast is unchecked: it holds only for a window that is the Effects page.
  static CJXEffectsTab* Tab(HWND page) { return static_cast<CJXEffectsTab*>(ContextOf(page)->tab); }
  // Reads at most 63 characters; a longer text would be cut.
  static std::u16string Text(HWND page, int id) {
    char16_t text[64] = {};
    GetWindowTextW(GetDlgItem(page, id), text, 64);
    return text;
  }
  static void SetText(HWND page, int id, const char16_t* text) { SetWindowTextW(GetDlgItem(page, id), text); }
  // Setting a check box or a list selection by message does not notify the parent window, so the
  // helpers below send the notification that a user's action would have caused.
  static void Command(HWND page, int id, WORD code) {
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
  }
  // The state is set before the notification, because a handler that reads the box must find the
  // new state.
  static void Click(HWND page, int id, bool checked) {
    SendMessageW(GetDlgItem(page, id), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    Command(page, id, BN_CLICKED);
  }
  static bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
  static void Choose(HWND page, int id, const std::u16string& text) {
    HWND combo = GetDlgItem(page, id);
    // A start of -1 searches the whole list, for the full text without regard to case. If the
    // entry is missing, the ASSERT leaves this helper before any selection is made, and the
    // callback carries on.
    const LRESULT at = SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text.c_str()));
    ASSERT_NE(at, CB_ERR) << Narrow(text);
    SendMessageW(combo, CB_SETCURSEL, WPARAM(at), 0);
    Command(page, id, CBN_SELCHANGE);
  }
  static std::vector<std::u16string> Items(HWND page, int id) {
    HWND combo = GetDlgItem(page, id);
    std::vector<std::u16string> items;
    const int n = int(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char16_t t[64] = {};
      SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(t));
      items.push_back(t);
    }
    return items;
  }
  static std::string Joined(const std::vector<std::u16string>& items) {
    std::string out;
    for (const auto& i : items) out += (out.empty() ? "" : ", ") + Narrow(i);
    return out;
  }
  // An empty text means that nothing is selected: CB_GETCURSEL then returns a negative value and
  // no entry is read.
  static std::u16string Selected(HWND page, int id) {
    HWND combo = GetDlgItem(page, id);
    const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    char16_t t[64] = {};
    if (at >= 0) SendMessageW(combo, CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(t));
    return t;
  }
  // The document's paper becomes the borderless A4 and the page reads the
  // settings again, as when it becomes active.
  static void BorderlessDocumentPaper(HWND page) {
    IJXCoreUIHelper* core = ContextOf(page)->treeView->coreHelper();
    ASSERT_EQ(SelectCoreItemByDMPubID(core, 9, -1, 3), kCoreOk);
    // Changing the paper in the core does not touch the page's controls; they follow when the page
    // is refreshed.
    Tab(page)->RefreshControls(ContextOf(page));
  }
  // The page leaves (another page is chosen): it stores its controls.
  static void Leave(HWND page) {
    // The same notification that a property sheet sends when its page loses the focus to another.
    // Tests that read stored values changed through edits send it first, since those controls are
    // stored on leaving.
    NMHDR header{page, 0, UINT(PSN_KILLACTIVE)};
    SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
  }
};

TEST_F(EffectsPageQueue, SpinsStepTheDistancesAndThePercentageOnThePage) {
  std::u16string up, down, empty, percent, typedLow;
  ASSERT_EQ(Preferences(
                [&](HWND page) {
                  ASSERT_NE(ContextOf(page), nullptr);
                  // The default unit is inches, so one step up from 3.33 would be 3.37 and is held
                  // at 3.35.
                  SetText(page, kHorizontal, u"3.33");
                  platform::UserClickUpDown(GetDlgItem(page, kHorizontalSpin), true);
                  up = Text(page, kHorizontal);
                  SetText(page, kVertical, u"0.02");
                  platform::UserClickUpDown(GetDlgItem(page, kVerticalSpin), false);
                  down = Text(page, kVertical);
                  SetText(page, kVertical, u"");
                  platform::UserClickUpDown(GetDlgItem(page, kVerticalSpin), true);
                  empty = Text(page, kVertical);
                  // The scaling options are switched on and a custom scale chosen before the
                  // percentage is used, as a user would have to do.
                  Click(page, kScalingOptions, true);
                  Choose(page, kScalingType, u"Custom Scale");
                  SetText(page, kPercent, u"398");
                  platform::UserClickUpDown(GetDlgItem(page, kPercentSpin), true);
                  platform::UserClickUpDown(GetDlgItem(page, kPercentSpin), true);
                  // From 398 the three clicks go to 399, to 400, and then no further.
                  platform::UserClickUpDown(GetDlgItem(page, kPercentSpin), true);
                  percent = Text(page, kPercent);
                  SetText(page, kPercent, u"7");
                  // A typed percentage is corrected when the edit loses the focus, not on each
                  // key: 7 is below the range and becomes 25.
                  Command(page, kPercent, EN_KILLFOCUS);
                  typedLow = Text(page, kPercent);
                },
                false),
            IDCANCEL);
  EXPECT_EQ(Narrow(up), "3.35");
  EXPECT_EQ(Narrow(down), "0");
  EXPECT_EQ(Narrow(empty), "") << "a step on an empty edit does nothing";
  EXPECT_EQ(Narrow(percent), "400");
  EXPECT_EQ(Narrow(typedLow), "25");
}

TEST_F(EffectsPageQueue, ScaleToFitLetterOntoTabloidShows129AndStoresTheTarget) {
  std::u16string percent;
  uint32_t fit = 0, toFit = 0, stored = 0;
  int32_t target = 0;
  // These start at the opposite of what is expected, so a callback that never ran cannot pass for
  // a correct page.
  bool alignmentEnabled = true, percentEnabled = true;
  ASSERT_EQ(Preferences(
                [&](HWND page) {
                  Click(page, kScalingOptions, true);
                  Choose(page, kPrintOn, u"Tabloid");
                  Choose(page, kScalingType, u"Scale to fit");
                  // Letter onto Tabloid is 8.5 x 11 onto 11 x 17, the same case as in the rule
                  // test above: the width allows less enlargement and decides.
                  percent = Text(page, kPercent);
                  alignmentEnabled = IsWindowEnabled(GetDlgItem(page, kAlignment));
                  percentEnabled = IsWindowEnabled(GetDlgItem(page, kPercent));
                  // Has to come before the settings block is read, as leaving the page is what
                  // stores the controls.
                  Leave(page);
                  JXBlock w = Working(page);
                  fit = w.U32(F::kFit);
                  toFit = w.U32(F::kScaleToFit);
                  stored = w.U32(F::kPercentage);
                  target = w.I32(F::kTargetPaper);
                },
                true),
            IDOK);
  EXPECT_EQ(Narrow(percent), "129");
  EXPECT_FALSE(alignmentEnabled);
  EXPECT_FALSE(percentEnabled);
  EXPECT_EQ(fit, 1u);
  EXPECT_EQ(toFit, 1u);
  EXPECT_EQ(stored, 100u) << "scale to fit keeps 100 %";
  EXPECT_EQ(target, DMPAPER_TABLOID);
}

TEST_F(EffectsPageQueue, ActualSizeKeepsScaleToFitAndDisablesTheScalingControls) {
  uint32_t fit = 1, toFit = 0, percentage = 0;
  LRESULT type = -1;
  bool typeEnabled = true;
  ASSERT_EQ(Preferences(
                [&](HWND page) {
                  Click(page, kScalingOptions, true);
                  Choose(page, kScalingType, u"Custom Scale");
                  // Leaves a custom scale of 150 behind, so that the 100 found at the end shows
                  // that actual size put it back.
                  SetText(page, kPercent, u"150");
                  // The helper sets one button at a time; the old choice is cleared by hand, as a
                  // group of radio buttons would do for a user.
                  Click(page, kScalingOptions, false);
                  Click(page, kActualSize, true);
                  JXBlock w = Working(page);
                  fit = w.U32(F::kFit);
                  toFit = w.U32(F::kScaleToFit);
                  percentage = w.U32(F::kPercentage);
                  type = SendMessageW(GetDlgItem(page, kScalingType), CB_GETCURSEL, 0, 0);
                  typeEnabled = IsWindowEnabled(GetDlgItem(page, kScalingType));
                },
                false),
            IDCANCEL);
  EXPECT_EQ(fit, 0u);
  EXPECT_EQ(toFit, 1u);
  EXPECT_EQ(percentage, 100u);
  // Entry 1 of the type list goes with kScaleToFit being 1. The choice stays visible in the
  // control although the control is disabled.
  EXPECT_EQ(type, 1);
  EXPECT_FALSE(typeEnabled);
}

TEST_F(EffectsPageQueue, AChosenWatermarkIsCopiedIntoTheSettingsAndNoneTurnsItOff) {
  std::u16string name, text;
  uint32_t on = 0, offAgain = 1;
  int32_t angle = 0;
  bool firstPageEnabled = false, firstPageAfterNone = true;
  std::vector<std::u16string> offered;
  ASSERT_EQ(Preferences(
                [&](HWND page) {
                  HWND combo = GetDlgItem(page, kWatermarks);
                  const int n = int(SendMessageW(combo, CB_GETCOUNT, 0, 0));
                  // The entries are read before a choice is made, so the list is the one that the
                  // page was opened with.
                  for (int i = 0; i < n; ++i) {
                    char16_t t[64] = {};
                    SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(t));
                    offered.push_back(t);
                  }
                  Choose(page, kWatermarks, u"Draft");
                  JXBlock w = Working(page);
                  name = w.Text(F::kWatermarkName, 256);
                  text = w.Text(F::kWatermarkText, 256);
                  on = w.U32(F::kWatermarkOn);
                  angle = w.I32(F::kAngle);
                  firstPageEnabled = IsWindowEnabled(GetDlgItem(page, kFirstPageOnly));
                  // The leading space belongs to the entry's text and must be given, as the entry
                  // is looked up by its full text.
                  Choose(page, kWatermarks, u" [none]");
                  // Fetches the settings block anew after the second choice, to see the switch go
                  // back to 0 while the first-page box is disabled again.
                  offAgain = Working(page).U32(F::kWatermarkOn);
                  firstPageAfterNone = IsWindowEnabled(GetDlgItem(page, kFirstPageOnly));
                },
                false),
            IDCANCEL);
  ASSERT_FALSE(offered.empty());
  EXPECT_EQ(Narrow(offered.front()), " [none]") << "the none entry sorts first";
  EXPECT_EQ(Narrow(name), "Draft");
  EXPECT_EQ(Narrow(text), "Draft");
  EXPECT_EQ(on, 1u);
  EXPECT_EQ(angle, 52) << "a diagonal watermark on Letter portrait";
  EXPECT_TRUE(firstPageEnabled);
  EXPECT_EQ(offAgain, 0u);
  EXPECT_FALSE(firstPageAfterNone);
}

// A device with a duplex unit that turns custom sizes only up to 8.5 x 11
// inches, and manual two-sided printing.
class EffectsDuplexQueue : public EffectsPageQueue {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup()
        .User(tovtest::kAdminUser)
        .Port(u"LPT1:")
        .Package(tovtest::UiCorePackage(u"Tessly Effects Tester", "effects_duplex.gpd", "effects_tab.ini",
                                        {u"tovui.dll", u"tovuires.dll"}));
  }
};

// Leaving the page with a two-sided job on a custom size the unit cannot
// turn moves the job to manual two-sided printing; a size it turns stays on
// the unit.
TEST_F(EffectsDuplexQueue, LeavingWithACustomSizeTheUnitCannotTurnPrintsBothSidesByHand) {
  // 3556 tenths of a millimetre are 14 inches, longer than the 11 the unit can turn, so the job
  // must move to manual; 2794 are exactly 11 inches, and the limit itself still belongs to the
  // unit.
  struct Case {
    const char* what;
    short length;  // tenths of a millimetre; the width is 8.5 inches
    uint32_t manual;
    std::u16string byHand;
  } cases[] = {{"8.5 x 14", 3556, 1, u"TRUE"}, {"8.5 x 11", 2794, 0, u"FALSE"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 7 is neither of the expected values, so a callback that stopped early shows up as a failure
    // in both cases.
    uint32_t manual = 7;
    std::u16string byHand;
    Preferences(
        [&](HWND page) {
          CJXTreeView* tree = ContextOf(page)->treeView;
          IJXCoreUIHelper* core = tree->coreHelper();
          ASSERT_EQ(core->SetOption(u"PaperSize", u"CUSTOMSIZE", 1), kCoreOk);
          ASSERT_EQ(core->SetOption(u"JXPrintOnBothSidesManually", u"FALSE", 1), kCoreOk);
          // The core hands out its public DEVMODE as const. The cast lets the test write the
          // custom size into the very structure that the page will read.
          DEVMODEW* pub = const_cast<DEVMODEW*>(core->GetDevMode());
          ASSERT_NE(pub, nullptr);
          pub->dmPaperSize = DMPAPER_USER;
          pub->dmPaperWidth = 2159;
          pub->dmPaperLength = c.length;
          JXBlock w = Working(page);
          // A two-sided job that is still on the unit: Duplex is set and the manual flag is 0,
          // matching the FALSE option set above, so a change to manual can only come from leaving
          // the page.
          w.SetU16(JXOffset::Duplex, 2);
          w.SetU32(JXOffset::ManualDuplex, 0);
          Leave(page);
          manual = Working(page).U32(JXOffset::ManualDuplex);
          char16_t* text = nullptr;
          // The option's text is allocated for the caller, who has to free it. The pointer starts
          // as null, so the delete is harmless when the call yields nothing.
          if (GetCoreFeatureOption(core, u"JXPrintOnBothSidesManually", &text) == kCoreOk && text) byHand = text;
          delete[] reinterpret_cast<BYTE*>(text);
        },
        false);
    EXPECT_EQ(manual, c.manual);
    EXPECT_EQ(byHand, c.byHand);
  }
}

// A stored date-and-time watermark shows the moment the sheet opens, not
// the one it was chosen at.
TEST_F(EffectsPageQueue, AStoredDateAndTimeWatermarkShowsTheMomentTheSheetOpens) {
  std::vector<BYTE> devmode;
  // The first opening ends with OK so that the chosen watermark lands in the DEVMODE handed back,
  // which the test then alters and opens again.
  ASSERT_EQ(OpenPreferencesOn(
                u"Effects", [&](HWND page) { Choose(page, kWatermarks, u"Date and Time"); }, true, &devmode),
            IDOK);
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  // Makes sure the subtraction below stays inside the buffer.
  ASSERT_GT(size_t(dm->dmSize) + dm->dmDriverExtra, kJXStoredSize);
  // The packed private settings are the last kJXStoredSize bytes of the driver's extra data, so
  // they are found by counting back from the end of the whole structure.
  BYTE* area = devmode.data() + dm->dmSize + dm->dmDriverExtra - kJXStoredSize;
  {
    DevModeZLIB zlib;
    int ok = 0;
    DWORD size = 0;
    BYTE* block = zlib.UnpackPrivateDevMode(area, &ok, &size);
    ASSERT_TRUE(ok && block);
    JXBlock b(block, kJXExpandedSize);
    // The string id marks the stored watermark as the date-and-time one, whatever its text says;
    // without it the rest of the test would prove nothing.
    ASSERT_EQ(b.I32(F::kStringId), 7528);
    // Plants a moment long past. If the sheet showed the stored text as it is, the year 2000 would
    // come back.
    b.SetText(F::kWatermarkText, 256, u"01/01/2000 09:00:00 AM");
    // The altered block is packed into the place it came from, so the buffer is a complete DEVMODE
    // again when the sheet opens with it.
    ASSERT_EQ(zlib.PackTo(area, block), 1);
  }
  std::u16string name, text;
  OpenPreferencesOn(
      u"Effects",
      [&](HWND page) {
        name = Working(page).Text(F::kWatermarkName, 256);
        text = Working(page).Text(F::kWatermarkText, 256);
      },
      false, nullptr, &devmode);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char date[32] = {};  // room for any WORD the clock may hold
  // The expected beginning is month, day and year with leading zeros and a space, for example
  // "04/03/2024 ".
  std::snprintf(date, sizeof date, "%02d/%02d/%04d ", now.wMonth, now.wDay, now.wYear);
  EXPECT_EQ(Narrow(name), "Date and Time");
  // Searching backwards from position 0 succeeds only at the start of the text, so this is a
  // prefix test. The time after the date is left out, as it has moved on since the sheet opened.
  EXPECT_EQ(Narrow(text).rfind(date, 0), 0u) << Narrow(text);
}

// The page-number and document-name watermarks carry the placeholders the
// print path fills in, each its own (the UI module holds both strings).
TEST_F(EffectsPageQueue, ThePageNumberAndDocumentNameWatermarksCarryTheirOwnPlaceholders) {
  struct Case {
    const char16_t* watermark;
    const char* text;
  };
  const Case cases[] = {{u"Page Number", "#PageNumber"}, {u"Document Name", "%DocumentName"}};
  std::vector<std::u16string> texts;
  std::string offered;
  ASSERT_EQ(Preferences(
                [&](HWND page) {
                  // The two watermarks as a queue's pool holds them.
                  for (const Case& c : cases) {
                    WatermarkListEntry e;
                    // The text starts out equal to the name, not as the placeholder. What is read
                    // back after the choice has therefore been put there by choosing the entry.
                    e.name = e.text = c.watermark;
                    e.flags = WM_ENTRY_STORED;
                    e.angleMode = 1;
                    Tab(page)->watermarkEditor().list().push_back(e);
                  }
                  // The combo box holds a copy of the names; entries added to the list do not show
                  // until it is filled again.
                  Tab(page)->RefillWatermarkCombo(ContextOf(page));
                  offered = Joined(Items(page, kWatermarks));
                  for (const Case& c : cases) {
                    Choose(page, kWatermarks, c.watermark);
                    texts.push_back(Working(page).Text(F::kWatermarkText, 256));
                  }
                },
                false),
            IDCANCEL);
  // Protects the loop below, which indexes both arrays by the same number, from a callback that
  // did not run to its end.
  ASSERT_EQ(texts.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(Narrow(texts[i]), cases[i].text) << Narrow(cases[i].watermark) << " among " << offered;
}

TEST_F(EffectsPageQueue, ImageShiftIsSignedByDirectionAndConvertedFromMillimetres) {
  float x = 0, y = 0;
  std::u16string typed;
  ASSERT_EQ(Preferences(
                [&](HWND page) {
                  // Switches the page to millimetres before any distance is entered, since both
                  // the limit on the typed text and the conversion on leaving depend on the unit.
                  Working(page).SetU32(F::kMetricUnits, 1);
                  SetText(page, kHorizontal, u"100");
                  // The limit is applied as the text changes: 100 is more than the 85 mm allowed
                  // and is replaced at once.
                  Command(page, kHorizontal, EN_CHANGE);
                  typed = Text(page, kHorizontal);
                  Click(page, kShiftLeft, true);
                  Click(page, kShiftRight, false);
                  SetText(page, kVertical, u"12.7");
                  Click(page, kShiftTop, false);
                  Click(page, kShiftBottom, true);
                  Leave(page);
                  // Stored in inches, with left as negative and bottom as positive: 85 * 0.0393701
                  // = 3.3464585 becomes -3.3464585, and 12.7 mm becomes about 0.5.
                  x = Working(page).F32(F::kShiftX);
                  y = Working(page).F32(F::kShiftY);
                },
                false),
            IDCANCEL);
  EXPECT_EQ(Narrow(typed), "85");
  EXPECT_FLOAT_EQ(x, -3.3464585f);
  EXPECT_FLOAT_EQ(y, 12.7f * 0.0393701f);
}

TEST_F(EffectsPageQueue, MarginBoxesExcludeEachOther) {
  struct Case {
    int clicked;
    int others[2];
  };
  const Case cases[] = {{kEmulateMargins, {kSymmetricMargins, kMinimizeMargins}},
                        {kSymmetricMargins, {kEmulateMargins, kMinimizeMargins}},
                        {kMinimizeMargins, {kEmulateMargins, kSymmetricMargins}}};
  std::vector<std::string> faults;
  ASSERT_EQ(Preferences(
                [&](HWND page) {
                  for (const Case& c : cases) {
                    // Frees and clears all three boxes, because the case before has left two of
                    // them disabled.
                    for (int id : {kEmulateMargins, kSymmetricMargins, kMinimizeMargins}) {
                      EnableWindow(GetDlgItem(page, id), TRUE);
                      CheckDlgButton(page, id, BST_UNCHECKED);
                    }
                    // The other two are checked without a notification, so the page does not react
                    // yet; it is the click below that has to clear and disable them.
                    for (int other : c.others) CheckDlgButton(page, other, BST_CHECKED);
                    Click(page, c.clicked, true);
                    for (int other : c.others)
                      if (Checked(page, other) || IsWindowEnabled(GetDlgItem(page, other)))
                        faults.push_back(std::to_string(c.clicked) + " leaves " + std::to_string(other));
                  }
                },
                false),
            IDCANCEL);
  // The message is built only when the expectation fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(faults.empty()) << faults.front();
}

TEST_F(EffectsPageQueue, TheChangeTestFollowsTheOpeningSettings) {
  bool before = true, after = false, back = true;
  ASSERT_EQ(Preferences(
                [&](HWND page) {
                  // The Apply button belongs to the sheet, which is the page's parent, and tells
                  // whether the sheet takes the settings as changed.
                  HWND apply = GetDlgItem(GetParent(page), ID_APPLY_NOW);
                  before = IsWindowEnabled(apply);
                  Choose(page, kWatermarks, u"Draft");
                  after = IsWindowEnabled(apply);
                  // Going back to the opening choice disables Apply again: the settings are
                  // compared with those at opening, and a mere touch does not count as a change.
                  Choose(page, kWatermarks, u" [none]");
                  back = IsWindowEnabled(apply);
                },
                false),
            IDCANCEL);
  EXPECT_FALSE(before);
  EXPECT_TRUE(after);
  EXPECT_FALSE(back);
}

// User forms around the custom-size limits of the test rules (3 x 5 in up
// to 8.5 x 14 in): two within, both ends included, three beyond.
void AddUserForms(HANDLE printer) {
  struct Form {
    const char16_t* name;
    LONG width, height;
  };
  // Sizes are in thousandths of a millimetre: 215900 x 355600 is exactly 8.5 x 14 inches and lies
  // on the limit. "Too Wide" is one unit over the width, "Too Short" one unit under the 127000 of
  // 5 inches, and "Poster" is too large both ways.
  const Form forms[] = {{u"Card 4x6", 101600, 152400},  {u"Legal Edge", 215900, 355600},
                        {u"Too Wide", 215901, 200000},  {u"Too Short", 100000, 126999},
                        {u"Poster", 300000, 400000}};
  for (const Form& f : forms) {
    FORM_INFO_1W info{};
    info.Flags = FORM_USER;
    info.pName = const_cast<LPWSTR>(f.name);
    info.Size = {f.width, f.height};
    info.ImageableArea = {0, 0, f.width, f.height};
    ASSERT_TRUE(AddFormW(printer, 1, reinterpret_cast<LPBYTE>(&info))) << Narrow(f.name);
  }
}

// The same device with its helper XML.
class EffectsHelperXmlQueue : public EffectsPageQueue {
 public:
  // The helper XML and the description file it comes with are named twice, to UiCorePackage and as
  // dependent files of the driver. Static for the same reason as PlainQueue.
  static tovtest::QueueSetup HelperXmlQueue() {
    platform::DriverPackage package =
        tovtest::UiCorePackage(u"Tessly Effects Tester", "effects_tab_xml.gpd", "effects_tab.ini",
                               {u"tovui.dll", u"tovuires.dll"}, {"effects_tab.gpd", "effects_tab.xml"});
    package.dependentFiles.push_back(u"effects_tab.gpd");
    package.dependentFiles.push_back(u"effects_tab.xml");
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Port(u"LPT1:").Package(package);
  }

 protected:
  tovtest::QueueSetup Setup() const override { return HelperXmlQueue(); }
  void TearDown() override {
    // A responder set by a test captures that test's locals by reference, so it is taken away
    // before the fixture goes on to close down.
    platform::SetMessageBoxResponder(nullptr);
    EffectsPageQueue::TearDown();
  }
};

// "Print document on" over a queue without and with a helper XML: the papers
// offered, and the target the borderless A4 as document paper gets.
struct PrintOnCase {
  // Becomes part of the test's name, so it may hold letters and digits but no spaces.
  const char* name;
  // A function rather than a finished setup: it is called when the test sets up its queue, not
  // while the table is being initialised.
  tovtest::QueueSetup (*queue)();
  const char* offered;
  const char* borderlessTarget;
  const char* why;
};
// In the second row A4 is the last entry offered, so finding it selected shows a real pairing. In
// the first, Letter is simply the first entry of the list, with no pair to choose.
const PrintOnCase kPrintOnCases[] = {
    {"QueuePapersButNoBorderlessOne", EffectsPageQueue::PlainQueue, "Letter, A4, Tabloid", "Letter",
     "no helper XML pairs the borderless paper"},
    {"HelperXmlListAndItsBorderlessPair", EffectsHelperXmlQueue::HelperXmlQueue, "Tabloid, Letter, A4", "A4",
     "the list's order; a listed paper the device lacks is left out"},
};

class EffectsPrintOn : public EffectsPageQueue, public ::testing::WithParamInterface<PrintOnCase> {
 protected:
  tovtest::QueueSetup Setup() const override { return GetParam().queue(); }
};

TEST_P(EffectsPrintOn, OffersThePapersAndPairsTheBorderlessOne) {
  std::vector<std::u16string> offered;
  std::u16string borderlessTarget;
  ASSERT_EQ(Preferences(
                [&](HWND page) {
                  // Read before the document's paper changes, so the list belongs to the paper the
                  // queue starts with.
                  offered = Items(page, kPrintOn);
                  BorderlessDocumentPaper(page);
                  borderlessTarget = Selected(page, kPrintOn);
                },
                false),
            IDCANCEL);
  EXPECT_EQ(Joined(offered), GetParam().offered) << GetParam().why;
  EXPECT_EQ(Narrow(borderlessTarget), GetParam().borderlessTarget) << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(Queues, EffectsPrintOn, ::testing::ValuesIn(kPrintOnCases),
                         [](const ::testing::TestParamInfo<PrintOnCase>& info) { return std::string(info.param.name); });

TEST_F(EffectsHelperXmlQueue, CustomFormsInRangeAreTheUsersFormsWithinTheRulesLimits) {
  // The forms are added to the queue before the sheet opens, so the page finds them there when it
  // is asked.
  AddUserForms(printer_);
  std::vector<std::u16string> names;
  BOOL listed = FALSE;
  ASSERT_EQ(Preferences([&](HWND page) { listed = Tab(page)->GetCustomFormsInRange(ContextOf(page), &names); },
                        false),
            IDCANCEL);
  EXPECT_TRUE(listed);
  // Of the five forms added, three break a limit. "Legal Edge", which sits on both maximum values,
  // is kept.
  EXPECT_EQ(Joined(names), "Card 4x6, Legal Edge") << "the limits hold both ends; built-in forms never count";
}

TEST_F(EffectsHelperXmlQueue, MinimizeMarginsAsksFirstAndARefusalOffersTheOtherBoxesAgain) {
  platform::SessionAgent session;
  ASSERT_TRUE(session.listening());
  struct Case {
    int answer;
    bool minimize, othersEnabled;
    const char* option;
  };
  // Agreeing keeps the box checked, disables the other two and sets the option to TRUE. Refusing
  // undoes the click entirely: box clear, the others available, option FALSE.
  const Case cases[] = {{IDOK, true, false, "TRUE"}, {IDCANCEL, false, true, "FALSE"}};
  for (const Case& c : cases) {
    // Drops the boxes recorded for the case before, so the count of one below belongs to this
    // click alone.
    platform::ClearMessageBoxes();
    platform::SetMessageBoxResponder([&](const platform::MessageBoxRecord&) { return c.answer; });
    bool minimize = !c.minimize, emulate = c.othersEnabled, symmetric = c.othersEnabled;
    std::u16string option;
    ASSERT_EQ(Preferences(
                  [&](HWND page) {
                    Click(page, kMinimizeMargins, true);
                    minimize = Checked(page, kMinimizeMargins);
                    emulate = IsWindowEnabled(GetDlgItem(page, kEmulateMargins));
                    symmetric = IsWindowEnabled(GetDlgItem(page, kSymmetricMargins));
                    char16_t* current = nullptr;
                    GetCoreFeatureOption(ContextOf(page)->treeView->coreHelper(), u"JXMinimizeMargins", &current);
                    // A null pointer must not be turned into a string; an option that could not be
                    // read becomes an empty text and fails the comparison below.
                    option = current ? current : u"";
                    delete[] current;
                  },
                  false),
              IDCANCEL);
    EXPECT_EQ(platform::MessageBoxes().size(), 1u) << c.answer;
    EXPECT_EQ(minimize, c.minimize) << c.answer;
    EXPECT_EQ(emulate, c.othersEnabled) << c.answer;
    EXPECT_EQ(symmetric, c.othersEnabled) << c.answer;
    EXPECT_EQ(Narrow(option), c.option) << c.answer;
  }
}

class EffectsLargePaperQueue : public EffectsHelperXmlQueue {
 protected:
  // Adds a description file on top of the helper XML queue's files, which have to be installed
  // along with it and are therefore listed as dependent files too.
  tovtest::QueueSetup Setup() const override {
    platform::DriverPackage package = tovtest::UiCorePackage(
        u"Tessly Effects Tester", "effects_tab_large.gpd", "effects_tab.ini", {u"tovui.dll", u"tovuires.dll"},
        {"effects_tab_xml.gpd", "effects_tab.gpd", "effects_tab.xml"});
    for (const char16_t* f : {u"effects_tab_xml.gpd", u"effects_tab.gpd", u"effects_tab.xml"})
      package.dependentFiles.push_back(f);
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Port(u"LPT1:").Package(package);
  }
};

TEST_F(EffectsLargePaperQueue, ALargeDocumentPaperKeepsItsTargetAndActualSizeFallsBackToLetter) {
  std::vector<std::u16string> offered;
  std::u16string target, paperAfterActualSize;
  ASSERT_EQ(Preferences(
                [&](HWND page) {
                  offered = Items(page, kPrintOn);
                  IJXCoreUIHelper* core = ContextOf(page)->treeView->coreHelper();
                  ASSERT_EQ(SelectCoreItemByDMPubID(core, 9, -1, 2), kCoreOk);  // Tabloid
                  // A4 is the second entry offered, so that a page which ignored the stored target
                  // and took the first would be noticed.
                  Working(page).SetI32(F::kTargetPaper, DMPAPER_A4);
                  Tab(page)->RefreshControls(ContextOf(page));
                  target = Selected(page, kPrintOn);
                  // Actual size prints on the document's own paper. With Tabloid as that paper,
                  // the page moves the document to Letter.
                  Click(page, kActualSize, true);
                  char16_t* paper = nullptr;
                  GetCoreFeatureOption(core, u"PaperSize", &paper);
                  paperAfterActualSize = paper ? paper : u"";
                  delete[] paper;
                },
                false),
            IDCANCEL);
  EXPECT_EQ(Joined(offered), "Letter, A4") << "Tabloid lies beyond the custom range";
  EXPECT_EQ(Narrow(target), "A4") << "the stored target, not the first entry";
  EXPECT_EQ(Narrow(paperAfterActualSize), "LETTER");
}

class EffectsAutoScalingQueue : public EffectsPageQueue {
 protected:
  // Pairs its description file with a rules XML in place of the helper XML, so the list of papers
  // is drawn up differently from the queues above.
  tovtest::QueueSetup Setup() const override {
    platform::DriverPackage package =
        tovtest::UiCorePackage(u"Tessly Effects Tester", "effects_tab_ps.gpd", "effects_tab.ini",
                               {u"tovui.dll", u"tovuires.dll"}, {"effects_tab.gpd", "effects_tab_rules.xml"});
    package.dependentFiles.push_back(u"effects_tab.gpd");
    package.dependentFiles.push_back(u"effects_tab_rules.xml");
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Port(u"LPT1:").Package(package);
  }
};

TEST_F(EffectsAutoScalingQueue, PrintDocumentOnOffersTheAutoScalingPapersAndTheUserFormsThatFit) {
  AddUserForms(printer_);
  std::vector<std::u16string> offered;
  ASSERT_EQ(Preferences([&](HWND page) { offered = Items(page, kPrintOn); }, false), IDCANCEL);
  // The papers come first and the user forms after them. The same two forms pass as in the range
  // test, and the three beyond the limits are missing.
  EXPECT_EQ(Joined(offered), "Letter, Tabloid, Card 4x6, Legal Edge");
}

}  // namespace

}  // namespace effects_tab_test
