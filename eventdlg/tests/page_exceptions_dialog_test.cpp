// The special-pages dialog on a real sheet: the generic driver's UI module
// opens the printing preferences of a queue, and while the sheet is up the
// dialog module's export is called with the sheet's core UI helper, as the
// Paper/Quality page calls it. The table it writes is compared with records
// worked out from the layout of a page-exception entry.
#include "pages_sheet_fixture.h"

namespace page_exceptions_dialog_test {

using namespace pagestest;
using PageExceptionsDialogTest = PagesSheetTest;

// The list box entries of the types, in order.
constexpr int kCovers = 0, kPrinted = 1, kBlank = 2, kChapters = 3;

TEST_F(PageExceptionsDialogTest, ScriptedSessionWritesThePackedTable) {
  // Blank sheets after page 3, then after "1,3,5-12" (pages overlap: the
  // warning, both stay), then after page 3 on other paper: it replaces the
  // first and goes to the end. The same cover twice adds nothing.
  Script(
      "dialog id=118 : click 491; select 1006 \"Insert blank or preprinted sheets\"; type 1025 \"3\"; click 491; "
      "type 1025 \"1,3,5-12\"; click 491; type 1025 \"3\"; select 435 \"Transparency\"; click 491; "
      "select 1006 \"Covers\"; click 491; click IDOK\n"
      "msgbox text~\"conflicting\" times=* : answer IDOK\n");
  Session s;
  s.inDialog = [&](HWND d) {
    EXPECT_EQ(Text(d), u"Special Pages");
    EXPECT_EQ(Text(GetDlgItem(d, 1009)), u"Automatically Select") << "the job's bin 7";
    EXPECT_EQ(Text(GetDlgItem(d, 1011)), u"Plain") << "media type 0: the first name";
    EXPECT_EQ(Text(GetDlgItem(d, 1013)), u"Off");
    // The count matches the four positions kCovers to kChapters, which the tests use as list
    // indexes.
    EXPECT_EQ(SendMessageW(GetDlgItem(d, 1006), LB_GETCOUNT, 0, 0), 4) << "tab printing is not listed";
  };
  OnSheet({&s});
  // The export returns 1 when OK changed the table. Cancel, and OK without a change, return 0, as
  // the tests below show.
  EXPECT_EQ(s.result, 1) << platform::ui::JournalText();
  // The rows grow as cover, "3" on plain paper, "1,3,5-12". Adding "3" on transparency then
  // removes the second row and appends the new one, which leaves this order. The last click on 491
  // repeats the cover and adds no record.
  EXPECT_EQ(table_, Table({Record(u"", kPlain, kAuto, 8, 1, 0), Record(u"1,3,5-12", kPlain, kAuto, 2, 0, 0),
                           Record(u"3", kTransparency, kAuto, 2, 0, 0)}))
      << Describe(table_);
  // One box comes from adding "1,3,5-12" beside "3", the other from adding "3" on transparency.
  EXPECT_EQ(CountBoxes(u"conflicting"), 2);
}

TEST_F(PageExceptionsDialogTest, RowsDuplicatesAndTheFullList) {
  // 29 stored chapters and one cover: the list is full.
  std::vector<std::vector<BYTE>> stored;
  // The texts must all differ or they would not be 29 separate chapters: i = 0 gives "100", i = 9
  // gives "101" and i = 28 gives "203", because the pair of i % 9 and i / 9 never repeats.
  for (int i = 0; i < 29; ++i) stored.push_back(Record(std::u16string(u"") + char16_t(u'1' + i % 9) + u"0" + char16_t(u'0' + i / 9), 0, 0, 1, 64, 0));
  stored.push_back(Record(u"", kPlain, kAuto, 8, 4, 0));
  table_ = Table(stored);
  Script("msgbox text~\"maximum number\" : answer IDOK\n");
  Session s;
  std::vector<std::u16string> chapterRow, coverRow;
  int rows = 0, selectedAfterDuplicate = -1;
  s.inDialog = [&](HWND d) {
    HWND list = GetDlgItem(d, 1005);
    rows = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    auto row = [&](int r) {
      std::vector<std::u16string> texts;
      // The columns are type, pages or cover placement, paper source, paper type, and a last one
      // that holds the facing of a chapter or the inserter setting of a cover.
      for (int c = 0; c < 5; ++c) {
        // Cleared for each column, so a cell without text gives an empty string and not the text
        // of the column before.
        char16_t text[128] = {};
        LVITEMW item{};
        item.iSubItem = c;
        item.pszText = text;
        item.cchTextMax = 128;
        SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(r), reinterpret_cast<LPARAM>(&item));
        texts.emplace_back(text);
      }
      return texts;
    };
    // Both rows are read before the first click, because the delete further down shifts the rows.
    chapterRow = row(0);
    coverRow = row(29);
    // The 31st entry is refused.
    Click(d, 491);
    // Delete a chapter, then the same cover again: a duplicate selects its row.
    LVITEMW state{};
    // The mask names the bits that the message may change, so without it the selection would not
    // be set. The message goes to row 0, a chapter.
    state.stateMask = LVIS_SELECTED;
    state.state = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
    Click(d, 493);
    // Choose "Both" in place of the front cover. BM_SETCHECK changes only the button it is sent
    // to, so 1015 has to be cleared separately.
    SendMessageW(GetDlgItem(d, 1017), BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(GetDlgItem(d, 1015), BM_SETCHECK, BST_UNCHECKED, 0);
    // With 29 rows left there is room again, so this click reaches the duplicate rule and not the
    // limit.
    Click(d, 491);
    // Starting at -1 makes the search include row 0.
    selectedAfterDuplicate = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
    Click(d, IDCANCEL);
  };
  OnSheet({&s});
  EXPECT_EQ(rows, 30);
  EXPECT_EQ(chapterRow, (std::vector<std::u16string>{u"Chapters", u"100", u"", u"", u"Facing previous page"}));
  EXPECT_EQ(coverRow,
            (std::vector<std::u16string>{u"Covers", u"Both", u"Automatically Select", u"Plain", u"Blank or Preprinted"}));
  // A second box would mean that the duplicate was also treated as one entry too many.
  EXPECT_EQ(CountBoxes(u"maximum number of entries"), 1);
  EXPECT_EQ(selectedAfterDuplicate, 28) << "the cover, one row up after the delete";
  EXPECT_EQ(s.result, 0) << "cancelled";
  // The chapter was deleted only in the dialog's own list, which is written to the table on OK.
  EXPECT_EQ(table_, Table(stored)) << "Cancel leaves the table as it was";
}

TEST_F(PageExceptionsDialogTest, StoredEntriesLoadWithoutGapsAndSavePacked) {
  table_ = Table({Record(u"2", 0, 0, 1, 128, 0)});
  // Slot 7 starts at byte 840. Slots 1 to 6 stay zero, which reads as unused because their type is
  // 0.
  std::memcpy(table_.data() + 120 * 7, Record(u"", kPlain, kAuto, 8, 2, 0).data(), 120);
  Session withEntries, empty;
  withEntries.inDialog = [](HWND d) { Click(d, IDOK); };
  OnSheet({&withEntries});
  // Nothing was edited, yet OK reports a change: packing moves the cover from slot 7 to slot 1, so
  // the table's bytes differ.
  EXPECT_EQ(withEntries.result, 1);
  EXPECT_EQ(table_, Table({Record(u"2", 0, 0, 1, 128, 0), Record(u"", kPlain, kAuto, 8, 2, 0)}));

  // Thirty unused slots, so that the second session starts from an empty list.
  table_.assign(3600, 0);
  empty.inDialog = [](HWND d) { Click(d, IDOK); };
  OnSheet({&empty});
  EXPECT_EQ(empty.result, 0) << "OK on an empty, unchanged list";
  EXPECT_EQ(table_, std::vector<BYTE>(3600, 0));
}

// The first three values go into the request fields of the same names. The last two say whether
// blank sheets and chapters should be selectable as a result.
struct RestrictionCase {
  uint32_t r1, several, r2;
  bool blank, chapters;
};

class RestrictionsTest : public PageExceptionsDialogTest {
 protected:
  // One sheet, one dialog a case: which types are selectable, and the
  // constraint button shown (and explaining itself) exactly when one is not.
  void Check(const std::vector<RestrictionCase>& cases) {
    struct Seen {
      bool blank = false, chapters = false, covers = false, button = false;
    };
    // Sized once and never grown afterwards, because pointers to the elements are handed to
    // OnSheet.
    std::vector<Session> sessions(cases.size());
    std::vector<Seen> seen(cases.size());
    int explained = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
      sessions[i].fields.r1 = cases[i].r1;
      sessions[i].fields.several = cases[i].several;
      sessions[i].fields.r2 = cases[i].r2;
      // The index is captured by value, since the callback runs only after this loop has ended.
      // The references stay valid because OnSheet returns before Check does.
      sessions[i].inDialog = [&, i](HWND d) {
        HWND list = GetDlgItem(d, 1006);
        // Bit 0 of an entry's item data marks it as selectable.
        auto selectable = [&](int index) { return (SendMessageW(list, LB_GETITEMDATA, WPARAM(index), 0) & 1) != 0; };
        seen[i] = {selectable(kBlank), selectable(kChapters), selectable(kCovers),
                   IsWindowVisible(GetDlgItem(d, 1003)) && IsWindowEnabled(GetDlgItem(d, 1003))};
        // Clicked only when it can be used, and counted, so that the number of boxes can be
        // compared with the number of clicks at the end.
        if (seen[i].button) {
          Click(d, 1003);
          ++explained;
        }
        Click(d, IDCANCEL);
      };
    }
    Script("msgbox caption=\"Options cannot be combined\" times=* : answer IDOK\n");
    std::vector<Session*> all;
    for (Session& s : sessions) all.push_back(&s);
    OnSheet(all);
    for (size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(seen[i].blank, cases[i].blank);
      EXPECT_EQ(seen[i].chapters, cases[i].chapters);
      // None of the restrictions tried here affects covers.
      EXPECT_TRUE(seen[i].covers);
      // One blocked type is enough: with {0, 1, 1} chapters stay selectable, but blank sheets do
      // not, so the button must show.
      EXPECT_EQ(seen[i].button, !(cases[i].blank && cases[i].chapters));
    }
    EXPECT_EQ(CountBoxes(u"incompatible finishing options"), explained);
  }
};

TEST_F(RestrictionsTest, FirstRestrictionTakesBlankSheetsAndChapters) {
  // The second and third rows differ in the other two fields and still give the same result, so r1
  // alone decides.
  Check({{0, 0, 0, true, true}, {1, 0, 0, false, false}, {1, 1, 1, false, false}});
}

TEST_F(RestrictionsTest, SeveralPagesASheetKeepChaptersOnlyWithTheSecondRestriction) {
  // With several set and r2 clear both types are lost. Setting r2 brings chapters back but not
  // blank sheets, and clearing several then makes no difference.
  Check({{0, 1, 0, false, false}, {0, 1, 1, false, true}, {0, 0, 1, false, true}});
}

TEST_F(PageExceptionsDialogTest, PaperTypesFollowTheChosenSource) {
  Session s;
  std::vector<std::u16string> sourcesAtStart, typesAtStart, typesOnLower, sourcesOnGlossy;
  std::u16string shownOnLower, shownSourceOnGlossy;
  LONG sourceSelectionAfter = -1;
  s.inDialog = [&](HWND d) {
    HWND sources = GetDlgItem(d, 433), types = GetDlgItem(d, 435);
    sourcesAtStart = ComboEntries(sources);
    typesAtStart = ComboEntries(types);
    // The value is read from the sheet's own item, which can be found only while the sessions run.
    // -2 stands for an item that is not there.
    const LONG before = SheetItem("InputBin") ? SheetItem("InputBin")->Sel : -2;
    // Picked by position, because entries 0 and 1 have the same text.
    platform::UserPickComboItem(sources, 3);  // "Tray 2"
    typesOnLower = ComboEntries(types);
    // The selected index is looked up in entries read after the pick, since the list has been
    // rebuilt and its positions have moved.
    shownOnLower = ComboEntries(types)[size_t(SendMessageW(types, CB_GETCURSEL, 0, 0))];
    sourceSelectionAfter = SheetItem("InputBin") ? SheetItem("InputBin")->Sel : -2;
    EXPECT_EQ(sourceSelectionAfter, before) << "the item's choice is put back";
    // The other way round: Glossy takes the tray that cannot feed it off
    // the source list, and the source shown stays.
    platform::UserPickComboItem(sources, 2);  // "Tray 1"
    // Glossy is at position 1 only because Tray 1 was chosen first. On Tray 2 the list lacks it,
    // and position 1 would be "Transparency".
    platform::UserPickComboItem(types, 1);    // "Glossy"
    sourcesOnGlossy = ComboEntries(sources);
    shownSourceOnGlossy = sourcesOnGlossy[size_t(SendMessageW(sources, CB_GETCURSEL, 0, 0))];
    Click(d, IDCANCEL);
  };
  OnSheet({&s});
  EXPECT_EQ(sourcesAtStart, (std::vector<std::u16string>{u"Automatically Select", u"Automatically Select", u"Tray 1",
                                                         u"Tray 2", u"Upper Inserter", u"Lower Inserter"}));
  EXPECT_EQ(typesAtStart, (std::vector<std::u16string>{u"Plain", u"Glossy", u"Transparency", u"Tab"}));
  // Tray 2 takes "Glossy" away, and the type that was showing stays selected.
  EXPECT_EQ(typesOnLower, (std::vector<std::u16string>{u"Plain", u"Transparency", u"Tab"}));
  EXPECT_EQ(shownOnLower, u"Plain");
  EXPECT_EQ(sourcesOnGlossy, (std::vector<std::u16string>{u"Automatically Select", u"Automatically Select", u"Tray 1",
                                                          u"Upper Inserter", u"Lower Inserter"}));
  EXPECT_EQ(shownSourceOnGlossy, u"Tray 1");
}

TEST_F(PageExceptionsDialogTest, InserterTraysAreOfferedForCoversOnly) {
  Session s;
  // These two values travel in the last two numbers of the request, at bytes 1616 and 1612.
  s.fields.productClass = 1;
  s.fields.inserterKind = 2;
  std::vector<std::u16string> onCover, onBlank;
  s.inDialog = [&](HWND d) {
    // The same combo box serves both types and is refilled on the change, so its entries are
    // copied before the pick.
    onCover = ComboEntries(GetDlgItem(d, 433));
    // The cover editor has not been touched, so this change of type brings up no warning.
    platform::UserPickListItem(GetDlgItem(d, 1006), kBlank);
    onBlank = ComboEntries(GetDlgItem(d, 433));
    Click(d, IDCANCEL);
  };
  OnSheet({&s});
  EXPECT_EQ(onCover, (std::vector<std::u16string>{u"Automatically Select", u"Automatically Select", u"Tray 1",
                                                  u"Tray 2", u"Upper Inserter", u"Lower Inserter"}));
  EXPECT_EQ(onBlank,
            (std::vector<std::u16string>{u"Automatically Select", u"Automatically Select", u"Tray 1", u"Tray 2"}));
}

TEST_F(PageExceptionsDialogTest, InputNotAddedWarnsUntilSwitchedOff) {
  Session s;
  int step = 0;
  int selectionAfterCancel = -1;
  bool bothKept = false;
  std::u16string blankEditorLabel;
  s.inWarning = [&](HWND w) {
    ++step;
    // Cancel on the first warning must leave the dialog on the old type, with its input intact.
    if (step == 1) {
      Click(w, IDCANCEL);
    } else {
      // Control 475 is the box that switches the warning off. It is also how the fixture's hook
      // tells a warning from a dialog.
      SendMessageW(GetDlgItem(w, 475), BM_SETCHECK, BST_CHECKED, 0);
      Click(w, IDOK);
    }
  };
  s.inDialog = [&](HWND d) {
    HWND list = GetDlgItem(d, 1006);
    platform::UserPickListItem(list, kChapters);  // untouched cover editor: no warning
    EXPECT_EQ(warnings_, 0);
    platform::UserPickListItem(list, kCovers);
    // Moving the choice from the front cover to "Both" without clicking 491 is input that has not
    // been added.
    SendMessageW(GetDlgItem(d, 1015), BM_SETCHECK, BST_UNCHECKED, 0);
    SendMessageW(GetDlgItem(d, 1017), BM_SETCHECK, BST_CHECKED, 0);
    platform::UserPickListItem(list, kBlank);  // warning 1: Cancel
    // The warning has been answered by the time the pick returns, so this is the selection after
    // Cancel.
    selectionAfterCancel = int(SendMessageW(list, LB_GETCURSEL, 0, 0));
    bothKept = SendMessageW(GetDlgItem(d, 1017), BM_GETCHECK, 0, 0) == BST_CHECKED;
    platform::UserPickListItem(list, kBlank);  // warning 2: switched off, OK
    // The label counts only when it is visible, which shows that the blank-sheet editor has
    // replaced the cover editor.
    blankEditorLabel = IsWindowVisible(GetDlgItem(d, 1024)) ? Text(GetDlgItem(d, 1024)) : u"";
    // More input that is not added, so the next pick would warn if the switch had not been
    // remembered.
    SetWindowTextW(GetDlgItem(d, 1025), u"4");
    platform::UserPickListItem(list, kChapters);  // no more warnings
    SetWindowTextW(GetDlgItem(d, 1027), u"9");
    Click(d, IDOK);  // nor here
  };
  OnSheet({&s});
  // One for the Cancel and one for the OK. The later change of type and the final OK add none.
  EXPECT_EQ(warnings_, 2);
  EXPECT_EQ(selectionAfterCancel, kCovers);
  EXPECT_TRUE(bothKept);
  EXPECT_EQ(blankEditorLabel, u"Blan&k or preprinted sheet after page(s):");
  // OK saves only the rows of the list. Text left in an editor is dropped, and the unchanged list
  // gives 0.
  EXPECT_EQ(s.result, 0) << "nothing was added";
}

TEST_F(PageExceptionsDialogTest, BadRequestsOpenNothing) {
  EXPECT_EQ(show_(nullptr), 0);
  // A request of full length in which every field is zero, including the helper's id at byte 4.
  std::vector<BYTE> noHelper(1620, 0);
  EXPECT_EQ(show_(noHelper.data()), 0);
  Session noTable, shortTable, unknownType;
  noTable.fields.noTable = true;
  // One less than the 30 slots of the table.
  shortTable.fields.capacity = 29;
  // 3 is none of the types 1, 2, 4 and 8. Unlike the other two requests this one does open the
  // dialog, but with nothing selected.
  unknownType.fields.preselected = 3;
  bool opened = false;
  noTable.inDialog = shortTable.inDialog = [&](HWND d) {
    opened = true;
    Click(d, IDCANCEL);
  };
  // Start values that cannot pass for the expected results: 0 editors, and LB_ERR, which is -1.
  int visibleEditors = -1, selected = -2;
  unknownType.inDialog = [&](HWND d) {
    visibleEditors = 0;
    // The four editors and the source and type lists should all be hidden while no type is
    // selected.
    for (int id : {1014, 1018, 1024, 1026, 433, 435}) visibleEditors += IsWindowVisible(GetDlgItem(d, id)) ? 1 : 0;
    selected = int(SendMessageW(GetDlgItem(d, 1006), LB_GETCURSEL, 0, 0));
    Click(d, 491);  // no type: nothing
    Click(d, IDOK);
  };
  OnSheet({&noTable, &shortTable, &unknownType});
  EXPECT_FALSE(opened);
  // A session's result starts at -1, so 0 shows that the export was called and refused the
  // request.
  EXPECT_EQ(noTable.result, 0);
  EXPECT_EQ(shortTable.result, 0);
  EXPECT_EQ(visibleEditors, 0);
  EXPECT_EQ(selected, LB_ERR);
  EXPECT_EQ(unknownType.result, 0);
}

TEST_F(PageExceptionsDialogTest, ArabicUsesTheRightToLeftTemplate) {
  // Set before the sheet opens, so that the language is in force when the dialog is created.
  // TearDown puts 1033 back.
  platform::SetUILanguage(0x0401);
  Script("msgbox caption=\"Options cannot be combined\" : answer IDOK\n");
  Session s;
  // Makes the constraint button available, because the click on 1003 needs it to bring up a
  // message box.
  s.fields.r1 = 1;
  LONG_PTR exStyle = 0;
  s.inDialog = [&](HWND d) {
    exStyle = GetWindowLongPtrW(d, GWL_EXSTYLE);
    Click(d, 1003);
    Click(d, IDCANCEL);
  };
  OnSheet({&s});
  EXPECT_NE(exStyle & WS_EX_LAYOUTRTL, 0);
  // Fatal, because back() on an empty list would be undefined.
  ASSERT_FALSE(platform::MessageBoxes().empty());
  // Compared with the whole mask, so that every one of its bits must be set and not just one.
  EXPECT_EQ(platform::MessageBoxes().back().type & kRightToLeftMessageFlags, kRightToLeftMessageFlags);
}

}  // namespace page_exceptions_dialog_test
