// The Paper/Quality page's conversions between combo entries, option indexes
// and DeviceCapabilities ids, the dimensions text, the popup list of recent
// media types and the request records of the page-exceptions module, on the
// page made from the UI module's template with a scripted core helper.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "paper_page_fixture.h"
#include "sheet_recorders.h"
#include "platform/user_test.h"
#include "ui/core/jx_print_ui.h"
#include "ui/tabs/paper_media_tab.h"
#include "win32/modules.h"
#include "win32/resources.h"
#include "win32/user.h"

namespace paper_media_tab_test {

using namespace paperpagetest;

namespace {

using namespace paper_ids;

TEST_F(PaperPage, TemplatesHoldEveryControlOfThePage) {
  // The templates are opened with Quiet, which answers FALSE to each message, so what is counted
  // is what the template itself creates, without any set-up by the page class.
  int found = 0;
  // The id -1 is the one static texts share, so GetDlgItem could not tell such controls apart;
  // those entries are left out of the count.
  for (int id : kPaperMediaControlIds)
    if (id != -1 && GetDlgItem(page_, id)) ++found;
  EXPECT_EQ(found, 64) << "64 controls with ids and the logo text";
  // The chooser: the tree and its two buttons.
  HWND chooser = CreateDialogParamW(module_, MAKEINTRESOURCEW(IDD_DLG_MEDIATYPE_TREEVIEW_POPUP), nullptr, Quiet, 0);
  ASSERT_NE(chooser, nullptr);
  for (int id : {kMediaTree, IDOK, IDCANCEL}) EXPECT_NE(GetDlgItem(chooser, id), nullptr) << id;
  DestroyWindow(chooser);
  HWND rtl = CreateDialogParamW(module_, MAKEINTRESOURCEW(IDD_DLG_PAPER_MEDIA_RTL), sheet_, Quiet, 0);
  ASSERT_NE(rtl, nullptr);
  // Mirroring is read from the window's extended style: WS_EX_LAYOUTRTL must come from the
  // template, since nothing in the test sets it afterwards.
  EXPECT_NE(GetWindowLongPtrW(rtl, GWL_EXSTYLE) & WS_EX_LAYOUTRTL, 0);
  EXPECT_NE(GetDlgItem(rtl, kEdgeToEdge), nullptr);
  DestroyWindow(rtl);
}

// An id the queue lists gives its first entry, so 258 gives option 2 and not 4. An unlisted id
// above 258 goes to the last manual feed (300 gives 4), and an unlisted lower one falls back to
// the automatic source (200 gives 0).
TEST_F(PaperPage, SourceIndexesForBinIds) {
  // The automatic source, a tray whose id stands for 269, two manual feeds
  // (258) and a tray 5.
  Bins({7, 1256, 258, 5, 258}, {u"Automatic", u"Tray 1", u"Manual A", u"Tray 2", u"Manual B"});
  struct Case {
    int32_t id;
    int32_t option;
  } cases[] = {{7, 0}, {1256, 1}, {269, 1}, {5, 3}, {300, 4}, {258, 2}, {200, 0}};
  for (const Case& c : cases) EXPECT_EQ(GetSourceIndexForBinId(c.id, &context_), c.option) << c.id;
  struct Back {
    int32_t option;
    int32_t id;
  } back[] = {{0, 7}, {-1, 7}, {1, 1256}, {3, 5}, {4, 258}, {5, 7}};
  // The way back tolerates any option number: with five trays, both -1 and 5 lie outside 0 to 4
  // and give the id of the first entry, 7, while 4 gives the second manual feed's 258.
  for (const Back& b : back) EXPECT_EQ(GetBinIdAtSourceOption(b.option, &context_), b.id) << b.option;
}

// Compare 300 with the test before this one: there a 258 entry catches it, here no entry has that
// id, so the lookup ends at option 0.
TEST_F(PaperPage, BinIdAboveManualFeedWithoutOneGivesTheFirstEntry) {
  Bins({7, 1, 2}, {u"Automatic", u"Tray 1", u"Tray 2"});
  EXPECT_EQ(GetSourceIndexForBinId(300, &context_), 0);
  // Without the lists nothing is converted.
  queue_.FreeLists();
  EXPECT_EQ(GetSourceIndexForBinId(1, &context_), 0);
  // The 0 here is an id and not an index. It is what the conversion gives when there are no lists,
  // unlike the first entry's id it gives for an option out of range.
  EXPECT_EQ(GetBinIdAtSourceOption(1, &context_), 0);
}

TEST_F(PaperPage, InputSourceListEndsWithTheEnvelopeFeederEvenWhenHidden) {
  Bins({7, 1, 2, 3}, {u"Automatic", u"Tray 1", u"Tray 2", u"Envelope Feeder"});
  // The feeder's option is hidden in the source item and the device reports the feeder as
  // installed. The expected list still holds it, under its own option index 3.
  source_->params[3].Flags |= OPTPF_HIDE;
  helper_.options[u"EnvFeeder"] = u"installed";
  tab_.sources().Build(&context_);
  std::vector<std::pair<int32_t, std::u16string>> list;
  // The entries are a chain linked by next. Copying index and name into pairs lets one comparison
  // check the order, the indexes and the absence of further entries.
  for (const SourceEntry* e = tab_.sources().first(); e; e = e->next) list.emplace_back(e->index, e->name);
  const std::vector<std::pair<int32_t, std::u16string>> expected = {
      {0, u"Automatic"}, {1, u"Tray 1"}, {2, u"Tray 2"}, {3, u"Envelope Feeder"}};
  EXPECT_EQ(list, expected);
}

// With three media types, the positions -1 and 3 are both out of range and give the first id, 1.
// In the other direction an id the queue does not list, 999, gives index 0.
TEST_F(PaperPage, MediaTypeIdsAndIndexes) {
  MediaTypes({1, 258, 259}, {u"Plain", u"Glossy", u"Bond"});
  EXPECT_EQ(GetMediaTypeIdAt(-1, &context_), 1);
  EXPECT_EQ(GetMediaTypeIdAt(2, &context_), 259);
  EXPECT_EQ(GetMediaTypeIdAt(3, &context_), 1);
  EXPECT_EQ(GetMediaTypeIndexForId(259, &context_), 2);
  EXPECT_EQ(GetMediaTypeIndexForId(999, &context_), 0);
  // The ids and their count stay in place and just the names go. Both conversions then give 0,
  // even for the listed id 259, so they need the two lists together.
  delete[] queue_.mediaTypeNames;
  // The pointer is cleared because TearDown calls FreeLists on the same queue, which must not meet
  // an array that is already deleted.
  queue_.mediaTypeNames = nullptr;
  EXPECT_EQ(GetMediaTypeIdAt(-1, &context_), 0);
  EXPECT_EQ(GetMediaTypeIndexForId(259, &context_), 0);
}

// The fixture names option 0 "Automatically Select" while the combo shows "Automatic", so entry 0
// cannot be matched by comparing the two texts. The result 0 has to come from the automatic
// source's name in the queue's lists.
TEST_F(PaperPage, OptionIndexFromComboTextUsesTheAutomaticSourceName) {
  Bins({7, 1, 2}, {u"Automatic", u"Tray 1", u"Tray 2"});
  HWND combo = tab_.control(kSourceCombo);
  // The 4 is the standard id under which the fixture serves the source item, and the last argument
  // is the combo entry whose text is looked up.
  EXPECT_EQ(OptionIndexFromComboText(&context_, nullptr, 4, combo, 0), 0);
  EXPECT_EQ(OptionIndexFromComboText(&context_, nullptr, 4, combo, 2), 2);
  // A text no option has: the first usable option; a missing entry: -1.
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Nowhere"));
  // Option 0 is disabled so that the fallback can be told from a plain zero: the unknown text at
  // entry 3 must now give option 1, the first one that can be used.
  source_->params[0].Flags |= OPTPF_DISABLED;
  EXPECT_EQ(OptionIndexFromComboText(&context_, nullptr, 4, combo, 3), 1);
  EXPECT_EQ(OptionIndexFromComboText(&context_, nullptr, 4, combo, 9), -1);
  // The id 0 has no item in the helper, and without an item the answer is -1 even though combo
  // entry 0 exists.
  EXPECT_EQ(OptionIndexFromComboText(&context_, nullptr, 0, combo, 0), -1);
}

// Sizes are in tenths of a millimetre. 2159 is 215.9 mm and becomes 216, while 2105 is exactly
// 210.5 and becomes 210. In inches the divisor is 254: 2100 gives 8.2677, shown as 8.27, and 2159
// gives 8.5 without a trailing zero. A false portrait flag swaps the two numbers.
TEST(PaperDimensions, MillimetresRoundHalfDownAndInchesKeepTwoDecimals) {
  struct Case {
    int32_t width, height;
    bool mm, portrait;
    const char16_t* text;
  } cases[] = {
      {2159, 2794, true, true, u"216 \u00D7 279"},
      {2159, 2794, true, false, u"279 \u00D7 216"},
      {2105, 2970, true, true, u"210 \u00D7 297"},
      {2159, 2794, false, true, u"8.5 \u00D7 11"},
      {2100, 2970, false, true, u"8.27 \u00D7 11.69"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatPaperDimensions(c.width, c.height, c.mm, c.portrait), c.text) << c.width << " " << c.mm;
}

TEST_F(PaperPage, RecentMediaTypesKeepTheLastThreeChosen) {
  MediaTypes({1, 2, 3, 4, 5}, {u"Plain", u"Alpha", u"Beta", u"Gamma", u"Delta"});
  tab_.SetPopupTypeListMode(1);
  tree_.workingSettings().View().SetU32(4204, 1);  // the document prints on plain paper
  // Three names fill the three slots in the order they were chosen, so slot 0 holds the oldest and
  // slot 2 the newest.
  for (const char16_t* name : {u"Alpha", u"Beta", u"Gamma"}) tab_.AddChosenMediaType(&context_, name);
  EXPECT_EQ(Recent(0), u"Alpha");
  EXPECT_EQ(Recent(2), u"Gamma");
  // With the slots full, the oldest name, Alpha, drops out, the other two move down one slot and
  // Delta takes slot 2.
  tab_.AddChosenMediaType(&context_, u"Delta");
  EXPECT_EQ((std::vector<std::u16string>{Recent(0), Recent(1), Recent(2)}),
            (std::vector<std::u16string>{u"Beta", u"Gamma", u"Delta"}));
  // The list shows the current type, the recent ones in option order, "More...".
  EXPECT_EQ(TypeEntries(), (std::vector<std::u16string>{u"Plain", u"Beta", u"Gamma", u"Delta", u"More..."}));
  // A name the list already shows is not stored again.
  tab_.AddChosenMediaType(&context_, u"Beta");
  // Beta is still in slot 0: choosing a recent name again does not move it to the newest place
  // either.
  EXPECT_EQ(Recent(0), u"Beta");
  EXPECT_EQ(Recent(2), u"Delta");
  // A blank name is never stored.
  tab_.AddChosenMediaType(&context_, u" ");
  EXPECT_EQ(Recent(2), u"Delta");
}

TEST_F(PaperPage, PopupListWithoutCurrentTypeOrWithItHidden) {
  // The last argument hides option 1, Alpha, whose id is 2. The document is then set to that id,
  // so its current type is one the list may not show.
  MediaTypes({1, 2, 3}, {u"Plain", u"Alpha", u"Beta"}, {1});
  tab_.SetPopupTypeListMode(1);
  tree_.workingSettings().View().SetU32(4204, 2);  // a hidden media type
  // The name is written straight into the first recent slot, so the test does not depend on
  // AddChosenMediaType.
  tree_.workingSettings().View().SetText(4808, 64, u"Beta");
  tab_.FillPopupTypeList(tab_.control(kTypeCombo), &context_);
  // Plain, the first option, stands in for the hidden current type; Beta comes from the recent
  // slot, and the entry that opens the chooser closes the list.
  EXPECT_EQ(TypeEntries(), (std::vector<std::u16string>{u"Plain", u"Beta", u"More..."}));
  // With this feature nothing stands in for the hidden type, so Plain goes. The result has two
  // entries and not five, which also shows that each fill empties the combo first.
  helper_.features[u"JXZQDMediaTypeTreeviewCount"] = 1;
  tab_.FillPopupTypeList(tab_.control(kTypeCombo), &context_);
  EXPECT_EQ(TypeEntries(), (std::vector<std::u16string>{u"Beta", u"More..."}));
  // Without the media-type item the list stays empty.
  helper_.byId.erase(12);
  // The id 12 is the one the fixture serves the media-type item under. The combo had entries
  // before this call, so an empty result means it is cleared even when there is nothing to fill it
  // with.
  tab_.FillPopupTypeList(tab_.control(kTypeCombo), &context_);
  EXPECT_TRUE(TypeEntries().empty());
}

TEST_F(PaperPage, MediaTypeByNameSelectsEvenADisabledOption) {
  MediaTypes({1, 2}, {u"Plain", u"Glossy"});
  // The flag must not stop the selection: the call has to select option 1 and leave the flag set
  // as it found it.
  media_->params[1].Flags |= OPTPF_DISABLED;
  EXPECT_EQ(SelectMediaTypeByName(&context_, u"Glossy"), 1);
  EXPECT_EQ(media_->item.Sel, 1);
  EXPECT_NE(media_->params[1].Flags & OPTPF_DISABLED, 0) << "disabled again afterwards";
  // Names are compared with their letter case, so "glossy" matches no option and the answer is 0,
  // the first one.
  EXPECT_EQ(SelectMediaTypeByName(&context_, u"glossy"), 0);
}

// The request records, field by field at the offsets the page-exceptions
// module reads.
void Put32(std::vector<BYTE>& b, size_t at, uint32_t v) {
  // The low byte goes first: 0x104 is written as 04 01 00 00. The vector's index is not checked,
  // so four bytes must remain from the given offset.
  for (int k = 0; k < 4; ++k) b[at + size_t(k)] = BYTE(v >> (8 * k));
}
// Each character takes two bytes and just the low one is written, so this serves ASCII text. The
// high bytes and the terminator are the zeros the vector was filled with.
void PutText(std::vector<BYTE>& b, size_t at, const char* text) {
  for (size_t i = 0; text[i]; ++i) b[at + 2 * i] = BYTE(text[i]);
}

TEST(PageExceptionsRecords, BothLayoutsMatchTheirFixtures) {
  PageExceptionsRequestFields f;
  f.settingsContext = 0x104;
  f.coreHelper = 0x108;
  f.kind = 8;
  f.window = 0x2A;
  f.otherPagesMediaType = 259;
  f.otherPagesSource = 15;
  f.twoSided = 1;
  f.manualDuplex = 0;
  f.pagesPerSheet = 1;
  f.booklet = 1;
  f.helpPath = u"C:\\help.chm";
  f.siblingPath = u"TOVSIB01.DLL";
  f.portName = u"FILE:";
  f.table = 0x10C;
  f.lowEnd = 1;
  f.insertionUnit = 2;
  f.productClass = 3;
  // The size is the sum of the parts: 10 head values of 4 bytes, 3 texts of 260 two-byte
  // characters, and 5 tail values, so 40 + 1560 + 20 = 1620. The texts therefore start at 40, 560
  // and 1080 and the tail at 1600.
  std::vector<BYTE> expected(1620, 0);
  const uint32_t head[] = {0x104, 0x108, 8, 0x2A, 259, 15, 1, 0, 1, 1};
  for (size_t i = 0; i < 10; ++i) Put32(expected, 4 * i, head[i]);
  PutText(expected, 40, "C:\\help.chm");
  PutText(expected, 560, "TOVSIB01.DLL");
  PutText(expected, 1080, "FILE:");
  // No field set above holds the 30, so the encoder has to put it between the table and the last
  // three values. The 50 at the end of the tab-sheets record is of the same kind.
  const uint32_t tail[] = {0x10C, 30, 1, 2, 3};
  for (size_t i = 0; i < 5; ++i) Put32(expected, 1600 + 4 * i, tail[i]);
  const auto bytes = EncodePageExceptionsRequest(f);
  EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.end()), expected);

  TabSheetsRequestFields t;
  t.settingsContext = 0x104;
  t.coreHelper = 0x108;
  t.window = 0x2A;
  t.helpPath = u"C:\\help.chm";
  t.siblingPath = u"TOVSIB01.DLL";
  t.kind = 16;
  t.table = 0x110;
  // Here the head is 3 values, so the texts start at 12 and 532. The second ends at 1052, and the
  // 520 bytes from there to the tail at 1572 are expected to stay zero.
  std::vector<BYTE> sheets(1584, 0);
  Put32(sheets, 0, 0x104);
  Put32(sheets, 4, 0x108);
  Put32(sheets, 8, 0x2A);
  PutText(sheets, 12, "C:\\help.chm");
  PutText(sheets, 532, "TOVSIB01.DLL");
  Put32(sheets, 1572, 16);
  Put32(sheets, 1576, 0x110);
  Put32(sheets, 1580, 50);
  const auto tabBytes = EncodeTabSheetsRequest(t);
  EXPECT_EQ(std::vector<BYTE>(tabBytes.begin(), tabBytes.end()), sheets);
  // A path of more than 259 characters is cut and stays terminated.
  f.helpPath = std::u16string(400, u'x');
  const auto cut = EncodePageExceptionsRequest(f);
  // The text starts at byte 40 and has room for 260 characters. Index 258 is the last one kept and
  // index 259 must be the terminator, so 141 of the 400 characters are lost.
  EXPECT_EQ(cut[40 + 2 * 258], BYTE('x'));
  EXPECT_EQ(cut[40 + 2 * 259], 0);
}

}  // namespace

namespace {

TEST_F(PaperPage, PageWithoutTheHelperXmlReaderRefusesToStart) {
  OEMUIPSPARAM param{};
  param.cbSize = sizeof param;
  tab_.SetPageParam(&param);
  PROPSHEETPAGEW sheetPage{};
  sheetPage.dwSize = sizeof sheetPage;
  // The start message carries the sheet's page record, and the context travels in that record's
  // lParam.
  sheetPage.lParam = reinterpret_cast<LPARAM>(&context_);
  // The start value is neither TRUE nor FALSE, so the check below sees an answer the procedure
  // gave.
  INT_PTR answer = -1;
  platform::SetModalDialogHook(nullptr);
  // The last error is cleared first, as a value left by an earlier call could pass for the
  // refusal's own.
  SetLastError(0);
  answer = CJXPaperMediaTab::DialogProc(page_, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&sheetPage));
  EXPECT_EQ(answer, FALSE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
  // Any later message without a context on the page is refused the same way.
  SetLastError(0);
  EXPECT_EQ(CJXPaperMediaTab::DialogProc(page_, WM_COMMAND, MAKEWPARAM(kHelp, BN_CLICKED), 0), FALSE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
}

}  // namespace

namespace {

// F1 and a right click on the media-type tree show the media type's topic;
// a right click away from every control shows nothing.
TEST_F(PaperPage, ChooserHelpByKeyAndByRightClick) {
  MediaTypes({1, 3}, {u"Plain", u"Glossy"});
  // The help index names the topic and the stored path names the help file, so the expected
  // address is the path, "::/", 15230 and ".html".
  media_->item.HelpIndex = 15230;
  tab_.SetPopupTypeListMode(1);
  tab_.SetUIModule(module_);
  tree_.workingSettings().View().SetText(10336, 256, u"C:\\Help\\paper.chm");
  tovuitest::HelpRecorder help;
  SetHtmlHelpViewer(&help);
  std::vector<size_t> askedAfter;
  // The chooser is modal, so ShowChooser does not return while it is open. The hook does the
  // user's part inside it and ends with Cancel, which lets the test go on.
  platform::SetModalDialogHook([&](HWND dialog) {
    HWND tree = GetDlgItem(dialog, kMediaTree);
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    info.iCtrlId = kMediaTree;
    info.hItemHandle = tree;
    SendMessageW(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    askedAfter.push_back(help.asked.size());
    // The position 0, 0 is not over the tree, but the message names the tree's window, and that is
    // enough for the topic to be shown.
    SendMessageW(dialog, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(tree), MAKELPARAM(0, 0));
    askedAfter.push_back(help.asked.size());
    RECT r{};
    GetWindowRect(tree, &r);
    // Now the message names the dialog itself, so the control has to be found from the screen
    // position, two pixels inside the tree.
    SendMessageW(dialog, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(dialog), MAKELPARAM(r.left + 2, r.top + 2));
    askedAfter.push_back(help.asked.size());
    POINT corner{1, 1};
    ClientToScreen(dialog, &corner);
    // One pixel inside the dialog's corner there is no control, so the count of topics must stay
    // at 3.
    SendMessageW(dialog, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(dialog), MAKELPARAM(corner.x, corner.y));
    askedAfter.push_back(help.asked.size());
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  tab_.ShowChooser(page_, &context_);
  platform::SetModalDialogHook(nullptr);
  // The recorder is a local of this test, so the viewer is reset before it goes out of scope.
  SetHtmlHelpViewer(nullptr);
  EXPECT_EQ(askedAfter, (std::vector<size_t>{1, 2, 3, 3}));
  for (const std::u16string& topic : help.asked) EXPECT_EQ(topic, u"C:\\Help\\paper.chm::/15230.html");
}

TEST_F(PaperPage, ChooserCancelKeepsTheMediaTypeItOpenedWith) {
  MediaTypes({1, 3, 259}, {u"Plain", u"Glossy", u"Bond"});
  tab_.SetPopupTypeListMode(1);
  tab_.SetUIModule(module_);
  tree_.workingSettings().View().SetU32(4204, 1);
  // Cancel runs first because it must leave selection and recent names untouched, which gives the
  // OK pass the same start.
  for (int press : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(press);
    // Each flag starts at the opposite of what is expected, so the test cannot pass if the hook
    // does not run.
    bool okOnGroup = true, okOnType = false;
    LONG browsed = -1;
    platform::SetModalDialogHook([&](HWND dialog) {
      HWND tree = GetDlgItem(dialog, kMediaTree);
      HTREEITEM group = CJXUtility::InsertTreeItem(tree, u"Photo papers", 1);
      HTREEITEM glossy = CJXUtility::InsertTreeItem(tree, u"Glossy", 2);
      SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(group));
      okOnGroup = IsWindowEnabled(GetDlgItem(dialog, IDOK));
      SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(glossy));
      okOnType = IsWindowEnabled(GetDlgItem(dialog, IDOK));
      // The selection is read before any button is pressed, to show that moving through the tree
      // changes the item right away and that Cancel really has something to undo.
      browsed = media_->item.Sel;
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(press, BN_CLICKED), 0);
    });
    tab_.ShowChooser(page_, &context_);
    platform::SetModalDialogHook(nullptr);
    EXPECT_FALSE(okOnGroup) << "a group is no media type";
    EXPECT_TRUE(okOnType);
    EXPECT_EQ(browsed, 1) << "browsing selects at once";
    if (press == IDCANCEL) {
      EXPECT_EQ(media_->item.Sel, 0) << "Cancel keeps the type the chooser opened with";
      EXPECT_EQ(Recent(0), u"");
    } else {
      EXPECT_EQ(media_->item.Sel, 1);
      EXPECT_EQ(Recent(0), u"Glossy");
    }
  }
}

}  // namespace

namespace {

TEST_F(PaperPage, DimensionTextShowsTheHandAndTakesItsFocusFrameAway) {
  HWND dimension = tab_.control(kSizeDimensions);
  ASSERT_NE(dimension, nullptr);
  CJXPaperMediaTab::SubclassDimensionText(dimension);
  CJXPaperMediaTab::SubclassDimensionText(dimension);  // a second start must not chain the procedure to itself
  // Messages go on to the control's own procedure.
  SetWindowTextW(dimension, u"216 x 279 mm");
  char16_t text[32] = {};
  GetWindowTextW(dimension, text, 32);
  EXPECT_EQ(std::u16string(text), u"216 x 279 mm");
  // The cursor is cleared first, so a hand found afterwards was set by the mouse message.
  SetCursor(nullptr);
  SendMessageW(dimension, WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));

  // The frame lies one pixel outside the control, on the page.
  RECT frame{};
  GetClientRect(dimension, &frame);
  // The control's rectangle is moved to page coordinates before it grows by a pixel, because the
  // frame is drawn on the page and its pixels are read from the page.
  MapWindowPoints(dimension, page_, reinterpret_cast<POINT*>(&frame), 2);
  InflateRect(&frame, 1, 1);
  // The top row of the frame is enough to tell whether it is drawn. Comparing it with the row read
  // before drawing avoids any assumption about the frame's colours.
  auto edge = [&] {
    std::vector<COLORREF> row;
    HDC dc = GetDC(page_);
    for (int x = frame.left; x < frame.right; ++x) row.push_back(GetPixel(dc, x, frame.top));
    ReleaseDC(page_, dc);
    return row;
  };
  const std::vector<COLORREF> before = edge();
  CJXPaperMediaTab::DrawDimensionFocus(dimension);
  EXPECT_NE(edge(), before) << "the focus frame is drawn";
  SendMessageW(dimension, WM_KILLFOCUS, 0, 0);
  EXPECT_EQ(edge(), before) << "losing the focus takes the frame away";
}

// The preview and the gloss choice follow the document's colour choice
// (16-bit at 60) on a colour queue, never the queue's capability at 16; the
// preview's record is refilled whole, so a change of the layout shows.
TEST_F(PaperPage, ThePreviewAndTheGlossFollowTheDocumentsColour) {
  tab_.SetTreeView(&tree_);
  helper_.features[u"JXBestGloss"] = 1;
  helper_.options[u"JXBestGloss"] = u"On";
  JXBlock w = tree_.workingSettings().View();
  const bool visible[] = {true, false};
  const WORD choices[] = {DMCOLOR_COLOR, DMCOLOR_MONOCHROME};
  for (int i = 0; i < 2; ++i) {
    w.SetU16(JXOffset::ColorMode, choices[i]);
    // The capability is set against the choice in both passes, 0 with colour and 2 with
    // monochrome, so code that read it instead of the choice would fail twice.
    w.SetU32(JXOffset::ColorCapability, choices[i] == DMCOLOR_COLOR ? 0 : 2);
    // The second pass gives each layout field another value than the first. As the same record is
    // used again, a field that was not refilled would still show the first pass's number.
    w.SetU32(JXOffset::NUpChoice, i == 0 ? 3 : 1);
    w.SetU32(JXOffset::NUpBorders, i == 0 ? 1 : 0);
    w.SetU32(JXOffset::NUpPageOrder, i == 0 ? 3 : 0);
    tab_.UpdatePreviewParameters(&context_);
    EXPECT_EQ(tab_.previewRecord.colorDevice, visible[i] ? 1 : 0) << i;
    EXPECT_EQ(tab_.previewRecord.pagesPerSheetCode, i == 0 ? 3 : 1) << i;
    EXPECT_EQ(tab_.previewRecord.pageBorders, i == 0 ? 1 : 0) << i;
    EXPECT_EQ(tab_.previewRecord.pageOrder, i == 0 ? 3 : 0) << i;
    tab_.LayoutPaperOptionsGroup(&context_);
    // The control's own style bit is read because the sheet window is not shown, and
    // IsWindowVisible would answer FALSE for any control on it.
    EXPECT_EQ((GetWindowLongW(tab_.control(kGloss), GWL_STYLE) & WS_VISIBLE) != 0, visible[i]) << i;
  }
}

}  // namespace

}  // namespace paper_media_tab_test
