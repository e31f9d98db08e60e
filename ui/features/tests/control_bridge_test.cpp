// The bridge between a tab control and a tree item: every action on headless
// combo boxes and check boxes, with the statuses the tabs rely on.
#include <gtest/gtest.h>

#include <optional>

#include "core_sheet_fixture.h"

namespace {

using enginetest::CoreSheetTest;
using enginetest::Page;
using Entries = std::vector<std::u16string>;

// Checks SyncControlWithFeature, which passes a choice between a Win32 control and a tree item
// according to an action number. Action 0 hides the item, 1 fills a list, 2 shows the item's
// selection, 3 writes the control's choice back, 4 compares, 5 fills with selectable options and 6
// fetches the help index. The result is a status: 0 for done, others such as 2 for an unknown
// feature or 3 for no usable control or choice. Test bodies run inside OnSheet, because sheet_ and
// engine_ exist only while the preferences sheet is up.
class BridgeTest : public CoreSheetTest {
 protected:
  void SetUp() override {
    CoreSheetTest::SetUp();
    // The page is built here and not as a plain member, so its windows are created after the base
    // SetUp has reset the platform's user interface state.
    page_.emplace();
  }
  void TearDown() override {
    // The controls go before the base class takes down the queue and the sheet hook.
    page_.reset();
    CoreSheetTest::TearDown();
  }
  // A feature is named either by keyword with id 0, or by id with a null keyword: id 9 reaches
  // PaperSize and id 4 the paper source.
  int Sync(BYTE id, const char16_t* keyword, HWND control, int action, int checkBox = 0, int32_t compare = 0,
           int32_t* changed = nullptr, int32_t* help = nullptr) {
    return engine_->SyncControlWithFeature(id, keyword, control, changed, nullptr, action, checkBox, compare, help);
  }
  void MakeQuessa() { SetData(u"PrinterDriverData", u"QuessaPrinter", 1); }
  std::optional<Page> page_;
};

TEST_F(BridgeTest, HideAnswersAlreadyHiddenTheSecondTime) {
  OnSheet([&] {
    EXPECT_EQ(Sync(0, u"RGBColor", nullptr, 0), 0);
    EXPECT_TRUE(Hidden("RGBColor"));
    // Status 7 lets a caller tell an item it has just hidden from one that was hidden before.
    EXPECT_EQ(Sync(0, u"RGBColor", nullptr, 0), 7);
    EXPECT_EQ(Sync(9, nullptr, nullptr, 0), 0);
    EXPECT_TRUE(Hidden("PaperSize"));
    EXPECT_EQ(Sync(0, u"NoSuchFeature", nullptr, 0), 2);
  });
}

TEST_F(BridgeTest, FillShowsVisibleOptionsSkippingBlanksAndTheHelpPseudoOption) {
  OnSheet([&] {
    HWND combo = page_->Combo({u"stale"});
    // Of the three colour options, the hidden "Vivid" drops out while the constrained "Photo"
    // stays. The "stale" entry goes too, since this fill empties the list first.
    sheet_->Option("RGBColor", 1).Flags |= OPTPF_HIDE;
    sheet_->Option("RGBColor", 2).Flags |= OPTPF_OVERLAY_WARNING_ICON;  // constrained options are listed
    EXPECT_EQ(Sync(0, u"RGBColor", combo, 1), 0);
    EXPECT_EQ(Page::Entries(combo), (Entries{u"Default (sRGB)", u"Photo"}));

    HWND blanks = page_->Combo();
    EXPECT_EQ(Sync(0, u"JXBlankish", blanks, 1), 0);
    EXPECT_EQ(Page::Entries(blanks), (Entries{u"Alpha", u"Beta"}));

    HWND helped = page_->Combo();
    EXPECT_EQ(Sync(0, u"JXHelped", helped, 1), 0);
    EXPECT_EQ(Page::Entries(helped), (Entries{u"Low", u"High"}));

    // One real option and the pseudo option: nothing to choose.
    HWND single = page_->Combo();
    // Status 10 comes with a side effect: the combo is both disabled and hidden, so the caller
    // need not do it.
    EXPECT_EQ(Sync(0, u"JXSingleChoice", single, 1), 10);
    EXPECT_FALSE(IsWindowEnabled(single));
    EXPECT_FALSE(IsWindowVisible(single));

    // A check box has no list to fill, so the same action simply answers 0.
    HWND check = page_->Check();
    EXPECT_EQ(Sync(0, u"RGBColor", check, 1, 1), 0);
  });
}

TEST_F(BridgeTest, ThePaperSourceKeepsTheTabsOwnEntries) {
  OnSheet([&] {
    // Unlike the colour list, this combo is not emptied: its one entry stays in front and the
    // three options follow, making four.
    HWND source = page_->Combo({u"Printer auto select"});
    EXPECT_EQ(Sync(4, nullptr, source, 1), 0);
    EXPECT_EQ(Page::Entries(source), (Entries{u"Printer auto select", u"Automatic", u"Tray 1", u"Tray 2"}));
  });
}

TEST_F(BridgeTest, AColourThemeListThatStaysEmptyHidesNothingButAnswersTen) {
  OnSheet([&] {
    for (int i = 0; i < 3; ++i) sheet_->Option("RGBColor", i).Flags |= OPTPF_HIDE;
    HWND combo = page_->Combo();
    EXPECT_EQ(Sync(0, u"RGBColor", combo, 1), 10);
  });
}

TEST_F(BridgeTest, QuessaQueuesFillInkListsFromTheModelSetting) {
  OnSheet([&] {
    MakeQuessa();
    // SetModel also clears the engine's remembered model name; without that the second model below
    // would still be answered from the first.
    SetModel(u"TOV Luma 300");
    HWND inks = page_->Combo();
    EXPECT_EQ(Sync(0, u"CMYKInks", inks, 1), 0);
    EXPECT_EQ(Page::Entries(inks), (Entries{u"Rich Inks", u"Pale Inks"}));
    // A model whose setting has no entry for the feature.
    SetModel(u"TOV Keyed 9");
    HWND none = page_->Combo();
    EXPECT_EQ(Sync(0, u"CMYKInks", none, 1), 2);
  });
}

TEST_F(BridgeTest, QuessaPaperListsShowTheUsersOwnForms) {
  OnSheet([&] {
    MakeQuessa();
    FORM_INFO_1W form{};
    form.Flags = FORM_USER;
    form.pName = const_cast<LPWSTR>(u"Own Form");
    // Form sizes are in thousandths of a millimetre, so this is 100 by 150 mm.
    form.Size = {100000, 150000};
    form.ImageableArea = {0, 0, 100000, 150000};
    ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&form)));
    // Both options start hidden. Option 2 is shown again because its name matches a user form on
    // the server, and the fill clears the hide flag in the tree itself; option 1 has no such form
    // and stays hidden.
    sheet_->Option("PaperSize", 2).Flags |= OPTPF_HIDE;
    sheet_->Option("PaperSize", 1).Flags |= OPTPF_HIDE;  // A4: not the user's
    HWND paper = page_->Combo();
    EXPECT_EQ(Sync(9, nullptr, paper, 1), 0);
    EXPECT_EQ(Page::Entries(paper), (Entries{u"Letter", u"Own Form"}));
    EXPECT_EQ(sheet_->Option("PaperSize", 2).Flags & OPTPF_HIDE, 0);
  });
}

TEST_F(BridgeTest, ShowSelectionFindsTheOptionTextOrSubstitutes) {
  OnSheet([&] {
    HWND check = page_->Check();
    sheet_->Select("JXPrintInGrayScale", "TRUE");
    EXPECT_EQ(Sync(0, u"JXPrintInGrayScale", check, 2, 1), 0);
    EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_CHECKED);

    sheet_->Select("RGBColor", "Photo");
    // The lower-case "photo" still matches the option "Photo", so the search ignores case.
    HWND found = page_->Combo({u"Vivid", u"photo"});
    EXPECT_EQ(Sync(0, u"RGBColor", found, 2), 0);
    EXPECT_EQ(Page::Selected(found), 1);

    // The theme combo lacks the current option: the first enabled option it lists.
    sheet_->Select("RGBColor", "Default");
    sheet_->Option("RGBColor", 0).Flags |= OPTPF_OVERLAY_WARNING_ICON;
    HWND themes = page_->Combo({u"Other", u"Vivid"});
    // Option 0 is constrained, so "Vivid" is the first enabled one. It is looked up by text and
    // found at position 1; status 6 reports the substitution.
    EXPECT_EQ(Sync(0, u"RGBColor", themes, 2), 6);
    EXPECT_EQ(Page::Selected(themes), 1);

    // Any other combo: the first enabled option's position.
    sheet_->Select("CMYKInks", "Pale");
    sheet_->Option("CMYKInks", 0).Flags |= OPTPF_HIDE;
    sheet_->Option("CMYKInks", 2).Flags |= OPTPF_HIDE;
    // These texts match no option, so the option's number is used as the position: options 0 and 2
    // are hidden, which leaves 1.
    HWND inks = page_->Combo({u"a", u"b", u"c"});
    EXPECT_EQ(Sync(0, u"CMYKInks", inks, 2), 6);
    EXPECT_EQ(Page::Selected(inks), 1);

    // Nothing enabled: no selection.
    sheet_->Option("CMYKInks", 1).Flags |= OPTPF_HIDE;
    EXPECT_EQ(Sync(0, u"CMYKInks", inks, 2), 6);
    EXPECT_EQ(Page::Selected(inks), -1);
  });
}

TEST_F(BridgeTest, ApplyWritesTheControlsChoiceIntoTheItem) {
  OnSheet([&] {
    HWND themes = page_->Combo({u"Default (sRGB)", u"Photo"});
    SendMessageW(themes, CB_SETCURSEL, 1, 0);
    EXPECT_EQ(Sync(0, u"RGBColor", themes, 3), 0);
    // The list holds two entries, so "Photo" is at position 1 there but is option 2 of the item.
    // The choice is carried over by text, not by position.
    EXPECT_EQ(sheet_->Item("RGBColor")->Sel, 2);

    HWND check = page_->Check();
    SendMessageW(check, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(Sync(0, u"JXPrintInGrayScale", check, 3, 1), 0);
    EXPECT_EQ(sheet_->Item("JXPrintInGrayScale")->Sel, 1);

    HWND unknown = page_->Combo({u"Not an option"});
    SendMessageW(unknown, CB_SETCURSEL, 0, 0);
    EXPECT_EQ(Sync(0, u"RGBColor", unknown, 3), 3);
    EXPECT_EQ(Sync(0, u"RGBColor", nullptr, 3), 3);
  });
}

// The sheet's helper, except that the core refuses every selection by index.
class RefusingHelper : public JXOemCUICoreHelper {
 public:
  using JXOemCUICoreHelper::JXOemCUICoreHelper;
  int SetOptionByIndex(JXFeatureArg, int32_t, int32_t, uint32_t) override { return kCoreFailed; }
};

TEST_F(BridgeTest, ARefusedSelectionStillAnswersDone) {
  OnSheet([&] {
    RefusingHelper refusing(&sheet_->param, nullptr);
    // The engine must be given the refusing helper before Sync is called, as every selection by
    // index then fails.
    engine_->SetCoreHelper(&refusing);
    HWND themes = page_->Combo({u"Vivid"});
    SendMessageW(themes, CB_SETCURSEL, 0, 0);
    // Status 0 alone does not prove that the item changed; a caller who needs to know must look at
    // its selection.
    EXPECT_EQ(Sync(0, u"RGBColor", themes, 3), 0);
    EXPECT_EQ(sheet_->Item("RGBColor")->Sel, 0) << "the item kept its option";
  });
}

TEST_F(BridgeTest, CompareTellsWhetherTheControlDiffers) {
  OnSheet([&] {
    HWND themes = page_->Combo({u"Default (sRGB)", u"Vivid", u"Photo"});
    SendMessageW(themes, CB_SETCURSEL, 2, 0);
    int32_t changed = -1;
    // The control shows option 2. Compared with 2 the answer is 0 for equal, compared with 0 it is
    // 1 for different.
    EXPECT_EQ(Sync(0, u"RGBColor", themes, 4, 0, 2, &changed), 0);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(Sync(0, u"RGBColor", themes, 4, 0, 0, &changed), 0);
    EXPECT_EQ(changed, 1);
    HWND check = page_->Check();
    EXPECT_EQ(Sync(0, u"JXPrintInGrayScale", check, 4, 1, 1, &changed), 0);
    EXPECT_EQ(changed, 1);
    changed = -1;
    EXPECT_EQ(Sync(0, u"RGBColor", nullptr, 4, 0, 0, &changed), 3);
    // Without a control the output is still written, as 0, so the caller never reads its old -1.
    EXPECT_EQ(changed, 0);
  });
}

TEST_F(BridgeTest, SelectableFillLeavesOutHiddenAndConstrainedOptions) {
  OnSheet([&] {
    // Action 1 would list this constrained option; action 5 leaves it out. The help pseudo-option
    // is skipped by both.
    sheet_->Option("RGBColor", 0).Flags |= OPTPF_OVERLAY_WARNING_ICON;
    HWND themes = page_->Combo({u"stale"});
    EXPECT_EQ(Sync(0, u"RGBColor", themes, 5), 0);
    EXPECT_EQ(Page::Entries(themes), (Entries{u"Vivid", u"Photo"}));
    HWND helped = page_->Combo();
    EXPECT_EQ(Sync(0, u"JXHelped", helped, 5), 0);
    EXPECT_EQ(Page::Entries(helped), (Entries{u"Low", u"High"}));
  });
}

TEST_F(BridgeTest, QuessaPrintQualityGroupsFollowTheDeviceWithItsCustomNames) {
  OnSheet([&] {
    MakeQuessa();
    SetBidi(u"PRINT_CONTRACT_VERSION_MAJOR", 2);
    SetBidi(u"PRINT_CONTRACT_VERSION_MINOR", 1);
    SetBidi(u"PQ_NORMAL_RESOLUTION", 3);
    SetBidi(u"PQ_NORMAL_DISPLAY_TAG", 1000);
    SetBidi(u"PQ_MAX_RESOLUTION", 4);  // a group the GPD does not offer
    SetBidi(u"PQ_MAX_DISPLAY_TAG", 1002);
    SetBidi(u"PQ_CUSTOM1_RESOLUTION", 3);
    SetBidi(u"PQ_CUSTOM1_DISPLAY_TAG", 21);
    SetBidi(u"PQ_CUSTOM1_PQMODE", 6);
    // The custom group is listed under this text from the device. The Max group is reported as
    // well but dropped, so two entries remain.
    SetBidiText(u"PQ_CUSTOM1_DISPLAY_TAG_STR", u"Rapid");
    HWND groups = page_->Combo();
    EXPECT_EQ(Sync(0, u"PrintQualityGroup", groups, 5), 0);
    EXPECT_EQ(Page::Entries(groups), (Entries{u"Normal", u"Rapid"}));
  });
}

TEST_F(BridgeTest, HelpIndexIsTheItemsOwn) {
  OnSheet([&] {
    int32_t help = 0;
    EXPECT_EQ(Sync(0, u"RGBColor", nullptr, 6, 0, 0, nullptr, &help), 0);
    EXPECT_EQ(help, static_cast<int32_t>(sheet_->Item("RGBColor")->HelpIndex));
    help = 0;
    EXPECT_EQ(Sync(0, u"NoSuchFeature", nullptr, 6, 0, 0, nullptr, &help), 2);
    // An unknown feature writes -1 as help index, which cannot be confused with the 0 set
    // beforehand.
    EXPECT_EQ(help, -1);
  });
}

}  // namespace
