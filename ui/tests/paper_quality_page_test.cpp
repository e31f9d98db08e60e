// The Paper/Quality page in the printing preferences of a test queue: the
// lists it shows from the queue, a paper-size change read back through the
// core UI helper and the DEVMODE, the page-exceptions module's dialog on the
// page's table, and the right-to-left page of an Arabic UI.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/core_ui_helper.h"
#include "platform/sheet_test.h"
#include "platform/ui.h"
#include "platform/user_test.h"
#include "ui/core/jx_print_ui.h"
#include "ui/shortcuts/shortcut_model.h"
#include "ui/tabs/paper_media_tab.h"
#include "ui_queue.h"
#include "win32/windows.h"

namespace paper_quality_page_test {

namespace {

using namespace paper_ids;

// Reads the strings in list order, one message pair per item. Each string is sized to the length
// without its terminator, and CB_GETLBTEXT then writes the terminator onto the null that
// std::u16string keeps after its last character, so no extra room is reserved. An empty list gives
// an empty vector.
std::vector<std::u16string> Entries(HWND combo) {
  std::vector<std::u16string> out;
  const int n = int(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    std::u16string t(size_t(SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(i), 0)), u'\0');
    SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(t.data()));
    out.push_back(t);
  }
  return out;
}

// The buffer holds 255 characters and the terminator, and a longer text comes back cut. A combo
// box can be passed too, which is how the size list's chosen entry is read.
std::u16string WindowText(HWND window) {
  char16_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return text;
}

// The helper hands back an array that this function has to release with delete[]; a pointer still
// null is fine there. A failed call and an option that is not set both give an empty string, so a
// comparison with u"" cannot tell the two apart.
std::u16string Option(PageContext* context, const char16_t* feature) {
  char16_t* text = nullptr;
  std::u16string out;
  if (GetCoreFeatureOption(context->treeView->coreHelper(), feature, &text) == kCoreOk && text) out = text;
  delete[] text;
  return out;
}

// Gives the tests below one way in: Preferences() opens the real property sheet on the base
// class's printer_, hands the page window to the test's lambda and then closes the sheet. Dialogs
// that the page itself opens go to inner_ instead. Derived fixtures replace only Setup(), to run
// the same steps on another driver package.
class PaperQualityQueue : public tovtest::UiQueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup()
        .User(tovtest::kAdminUser)
        .Port(u"FILE:")
        .Package(tovtest::UiCorePackage(u"Tessly Paper Tester", "paper_quality.gpd", "paper_quality.ini",
                                        {u"tovui.dll", u"tovuires.dll", u"tovpages.dll"}));
  }
  void SetUp() override {
    // The UI state is reset before the base class sets up the queue, so nothing left by an earlier
    // test is there when the queue comes up.
    platform::ui::ResetForTest();
    tovtest::UiQueueTest::SetUp();
  }
  void TearDown() override {
    // The hook installed by Preferences() refers to that call's locals, and the language is
    // process-wide, changed by the Arabic test. Both have to be put back here, or the next test
    // would inherit them.
    platform::SetModalDialogHook(nullptr);
    platform::SetUILanguage(1033);
    tovtest::UiQueueTest::TearDown();
  }
  // Returns a zeroed buffer rather than a number: its size is the public DEVMODE plus the driver's
  // private bytes, as the queue's own default DEVMODE states them. A queue without a DEVMODE gives
  // an empty buffer.
  std::vector<BYTE> QueueDevmodeSize() {
    DWORD need = 0;
    // The first call passes no buffer and serves only to learn the size; its failure is expected
    // and not checked.
    GetPrinterW(printer_, 2, nullptr, 0, &need);
    std::vector<BYTE> buf(need);
    EXPECT_TRUE(GetPrinterW(printer_, 2, buf.data(), need, &need));
    // pDevMode points into buf, so both sizes are read while buf is still alive.
    auto* dm = reinterpret_cast<PRINTER_INFO_2W*>(buf.data())->pDevMode;
    return std::vector<BYTE>(dm ? dm->dmSize + dm->dmDriverExtra : 0);
  }
  // Opens the printing preferences on the Paper/Quality page; `look` sees
  // the page, then OK or Cancel.
  LONG Preferences(const std::function<void(HWND)>& look, bool ok, std::vector<BYTE>* out = nullptr) {
    // The sheet's page is found by this caption, in the Arabic UI too, so the caption has to match
    // the page's title exactly.
    const std::u16string title = u"Paper/Quality";
    // The lambda captures this call's locals by reference, so it is valid only until
    // DocumentPropertiesW returns. The next call replaces it and TearDown removes it.
    platform::SetModalDialogHook([&](HWND sheet) {
      // The same hook sees the property sheet and the dialogs opened from it. Only a property
      // sheet has a tab control, so a null answer means an inner dialog, which must not be given
      // the sheet's OK or Cancel.
      if (!PropSheet_GetTabControl(sheet)) {
        // A dialog the page opened.
        if (inner_) inner_(sheet);
        return;
      }
      // A fatal assertion inside `look` returns from that lambda only. The button below is still
      // pressed, so a failing check cannot leave the sheet open.
      if (platform::UserChooseSheetPage(sheet, title)) look(platform::SheetPageByTitle(sheet, title));
      else ADD_FAILURE() << "no Paper/Quality page";
      platform::UserPressSheetButton(sheet, ok ? IDOK : IDCANCEL);
    });
    // The output buffer must exist at its full size before the sheet opens, because
    // DocumentPropertiesW writes the public and the private part into it without being told its
    // length.
    std::vector<BYTE> buffer = QueueDevmodeSize();
    // No input DEVMODE is passed and DM_IN_BUFFER is not set, so the sheet starts from the
    // printer's defaults. The result is IDOK or IDCANCEL according to the button pressed, or
    // negative on an error.
    LONG r = DocumentPropertiesW(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(buffer.data()), nullptr,
                                 DM_OUT_BUFFER | DM_IN_PROMPT);
    if (out) *out = buffer;
    return r;
  }
  // The page keeps its context in DWLP_USER. The cast is unchecked, so pass only a window that
  // Preferences() handed to `look`.
  static PageContext* ContextOf(HWND page) {
    return reinterpret_cast<PageContext*>(GetWindowLongPtrW(page, DWLP_USER));
  }

  // Acts in the dialogs the page opens (they stay up without it).
  std::function<void(HWND)> inner_;
};

// Selects Letter as a person would and follows that choice to four places: the core helper's
// option, the entry kept for the printing shortcuts, the sheet's Apply button and the DEVMODE
// returned by OK. What the page shows is collected while the sheet is up and compared after it has
// closed.
TEST_F(PaperQualityQueue, PageShowsTheQueueListsAndAppliesAPaperSize) {
  std::vector<std::u16string> sizes, sources, types;
  std::u16string dimensions, chosen, persistedSize;
  std::vector<BYTE> devmode;
  // Both start at the opposite of the expected value, so the checks below fail if the lambda ends
  // early.
  bool applyBefore = true, applyAfter = false;
  ASSERT_EQ(Preferences(
                [&](HWND page) {
                  ASSERT_NE(page, nullptr);
                  ASSERT_NE(ContextOf(page), nullptr);
                  sizes = Entries(GetDlgItem(page, kSizeCombo));
                  sources = Entries(GetDlgItem(page, kSourceCombo));
                  types = Entries(GetDlgItem(page, kTypeCombo));
                  // Read before the size changes, so this is the text of the paper the page opened
                  // with.
                  dimensions = WindowText(GetDlgItem(page, kSizeDimensions));
                  HWND size = GetDlgItem(page, kSizeCombo);
                  applyBefore = IsWindowEnabled(GetDlgItem(GetParent(page), ID_APPLY_NOW));
                  // Starting at -1 searches the whole list from its first entry, and the match
                  // must be the complete text.
                  const LRESULT letter =
                      SendMessageW(size, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(u"Letter"));
                  ASSERT_NE(letter, CB_ERR);
                  // CB_SETCURSEL moves the selection without notifying the parent. The page learns
                  // of it only through the CBN_SELCHANGE sent below, so both messages are needed,
                  // in this order.
                  SendMessageW(size, CB_SETCURSEL, WPARAM(letter), 0);
                  ASSERT_NE(ContextOf(page)->ui, nullptr);
                  // The entry must be in the list before the change is announced, because its
                  // option is what the check reads afterwards. The list receives the raw pointer
                  // and the test does not delete it.
                  auto* persisted = new CJXFeatureSS(u"PaperSize");
                  ContextOf(page)->ui->preSets().persistence.featureValues.push_back(persisted);
                  SendMessageW(page, WM_COMMAND, MAKEWPARAM(kSizeCombo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(size));
                  chosen = Option(ContextOf(page), u"PaperSize");
                  // The option is a pointer that can still be null when the page has not filled it
                  // in, so it is tested before the copy.
                  if (persisted->option) persistedSize = persisted->option;
                  // Apply is read here, while the sheet still exists; OK closes it as soon as this
                  // lambda returns.
                  applyAfter = IsWindowEnabled(GetDlgItem(GetParent(page), ID_APPLY_NOW));
                },
                true, &devmode),
            IDOK);
  EXPECT_EQ(sizes, (std::vector<std::u16string>{u"A4", u"Letter"}));
  ASSERT_FALSE(sources.empty());
  EXPECT_EQ(sources[0], u"Automatically Select") << "the first DC_BINNAMES name";
  // Compares each pair once: with three sources the pairs are 0-1, 0-2 and 1-2.
  for (size_t i = 0; i < sources.size(); ++i)
    for (size_t k = i + 1; k < sources.size(); ++k)
      EXPECT_NE(sources[i], sources[k]) << "a source listed twice at " << i << " and " << k;
  // The popup form: the document's media type and "More...".
  EXPECT_EQ(types, (std::vector<std::u16string>{u"Plain", u"More..."}));
  // The dimensions differ with the paper and its units, so only the multiplication sign between
  // width and height is looked for.
  EXPECT_NE(dimensions.find(u"\u00D7"), std::u16string::npos) << std::string(dimensions.begin(), dimensions.end());
  EXPECT_EQ(chosen, u"LETTER");
  EXPECT_EQ(persistedSize, u"LETTER") << "the printing shortcuts learn the new paper size";
  EXPECT_FALSE(applyBefore) << "nothing changed yet";
  EXPECT_TRUE(applyAfter) << "the page told the sheet it changed";
  ASSERT_GE(devmode.size(), sizeof(DEVMODEW));
  EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(devmode.data())->dmPaperSize, DMPAPER_LETTER);
}

// A queue whose driver has its string module, which carries the pictures
// of the constraint buttons.
class PaperQualityStringsQueue : public PaperQualityQueue {
 protected:
  // Adds tovsib01.dll to the modules of the base fixture and names an .ini file of its own. The
  // model name differs as well, so the two drivers stay apart.
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup()
        .User(tovtest::kAdminUser)
        .Port(u"FILE:")
        .Package(tovtest::UiCorePackage(u"Tessly Paper Strings Tester", "paper_quality.gpd", "paper_quality_strings.ini",
                                        {u"tovui.dll", u"tovuires.dll", u"tovpages.dll", u"tovsib01.dll"}));
  }
};

// The constraint button of the special pages shows its pictures.
TEST_F(PaperQualityStringsQueue, TheConstraintButtonHasItsPictures) {
  HBITMAP normal = nullptr, pressed = nullptr;
  Preferences(
      [&](HWND page) {
        // The context holds the tab by a more general type. The cast is right only because
        // Preferences() opened the Paper/Quality page.
        auto* tab = static_cast<CJXPaperMediaTab*>(ContextOf(page)->tab);
        normal = tab->constraintButton().normalBitmap();
        pressed = tab->constraintButton().pressedBitmap();
        // Ties the button object to the page's real control; without this the pictures could
        // belong to a button that is not the one on the page.
        EXPECT_EQ(tab->constraintButton().GetHwnd(), GetDlgItem(page, kConstraint));
      },
      false);
  // The sheet is gone by now, so the handles are only compared with null and not used.
  EXPECT_NE(normal, nullptr);
  EXPECT_NE(pressed, nullptr);
}

TEST_F(PaperQualityQueue, PageExceptionsDialogShowsTheRequestAndWritesTheTable) {
  // A chapter entry ("2", facing the next page) in the fourth slot of the
  // working table: the dialog loads it, and OK writes it back packed.
  constexpr size_t kTable = 10964, kFourthSlot = kTable + 3 * 120;
  std::u16string source, twoSided;
  int rows = -1;
  // Control 1005 is the list whose rows are counted below, and it identifies the page-exceptions
  // dialog. A dialog without it is left alone. The lambda writes to this test's locals, so it may
  // run only while the test does.
  inner_ = [&](HWND dialog) {
    if (!GetDlgItem(dialog, 1005)) return;
    auto text = [&](int id) {
      char16_t buffer[64] = {};
      GetWindowTextW(GetDlgItem(dialog, id), buffer, 64);
      return std::u16string(buffer);
    };
    // The texts and the row count are taken before OK is sent, since OK ends the dialog.
    source = text(1009);
    twoSided = text(1013);
    rows = int(SendMessageW(GetDlgItem(dialog, 1005), LVM_GETITEMCOUNT, 0, 0));
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  };
  // The fourth slot's type starts at 1 and is expected to end at 0, so the check cannot pass on a
  // value that was not read.
  DWORD firstSlot = 0, fourthSlotType = 1;
  int32_t changed = 0;
  ASSERT_EQ(Preferences(
                [&](HWND page) {
                  PageContext* context = ContextOf(page);
                  // The view works on the live settings and not on a copy. What is written here is
                  // what the dialog loads, and what the dialog writes is visible through the same
                  // view afterwards.
                  JXBlock working = context->treeView->workingSettings().View();
                  // Writing the character as a 32-bit value stores '2' followed by a zero
                  // character, which is the complete UTF-16 string "2" on a little-endian machine.
                  working.SetU32(kFourthSlot, u'2');
                  working.SetU32(kFourthSlot + 108, 1);
                  working.SetU32(kFourthSlot + 112, 128);
                  // SendMessageW returns only after the page has handled the click, which includes
                  // the whole modal dialog. The reads below therefore see the table as the
                  // dialog's OK left it.
                  SendMessageW(page, WM_COMMAND, MAKEWPARAM(kExceptionsSettings, BN_CLICKED),
                               reinterpret_cast<LPARAM>(GetDlgItem(page, kExceptionsSettings)));
                  firstSlot = working.U32(kTable);
                  fourthSlotType = working.U32(kFourthSlot + 108);
                  changed = static_cast<CJXPaperMediaTab*>(context->tab)->pageExceptionsChanged;
                },
                false),
            IDCANCEL);
  EXPECT_EQ(source, u"Automatically Select") << "the automatic source's DC_BINS id";
  EXPECT_EQ(twoSided, u"Off") << "a queue without two-sided printing";
  EXPECT_EQ(rows, 1);
  // The entry was placed at 10964 + 3 * 120 = 11324 and comes back at 10964, with the type of its
  // old slot cleared. The sheet itself is cancelled, so these values come from the working table
  // and not from a committed DEVMODE.
  EXPECT_EQ(firstSlot, DWORD(u'2')) << "the entry, packed into the first slot";
  EXPECT_EQ(fourthSlotType, 0u);
  EXPECT_EQ(changed, 1);
}

// The dialog may change the table before the person cancels it: the list is
// built again from the table either way (a row the table does not give is
// gone), but only a changed answer marks the page changed.
TEST_F(PaperQualityQueue, PageExceptionsListIsBuiltAgainAfterACancelledDialog) {
  bool dialogShown = false;
  inner_ = [&](HWND dialog) {
    if (!GetDlgItem(dialog, 1005)) return;
    dialogShown = true;
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
  };
  // Starts at 0, which would be a valid row, so the check for LB_ERR passes only if the search
  // really ran.
  LRESULT staleRow = 0;
  int32_t changed = -1;
  ASSERT_EQ(Preferences(
                [&](HWND page) {
                  HWND list = GetDlgItem(page, kExceptionsList);
                  // The row goes straight into the list box and has no entry in the table, so it
                  // can disappear only if the page rebuilds the list.
                  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Stale row"));
                  SendMessageW(page, WM_COMMAND, MAKEWPARAM(kExceptionsSettings, BN_CLICKED),
                               reinterpret_cast<LPARAM>(GetDlgItem(page, kExceptionsSettings)));
                  staleRow = SendMessageW(list, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(u"Stale row"));
                  changed = static_cast<CJXPaperMediaTab*>(ContextOf(page)->tab)->pageExceptionsChanged;
                },
                false),
            IDCANCEL);
  EXPECT_TRUE(dialogShown);
  EXPECT_EQ(staleRow, LB_ERR);
  EXPECT_EQ(changed, 0);
}

// A two-sided choice on Finishing that rules out the tray has the
// Paper/Quality page fill its source list again, the current source
// selected; a page-exception refresh on a queue without page exceptions
// builds the covers again and leaves the list alone.
TEST_F(PaperQualityQueue, AFinishingChangeFillsTheSourceListAgain) {
  std::vector<std::u16string> before, afterRefill, afterRefresh;
  // The two start values differ from each other, so comparing them fails if the lambda did not get
  // as far as reading both.
  LRESULT selectedBefore = -2, selectedAfter = -3;
  ASSERT_EQ(Preferences(
                [&](HWND page) {
                  PageContext* context = ContextOf(page);
                  auto* tab = static_cast<CJXPaperMediaTab*>(context->tab);
                  HWND combo = GetDlgItem(page, kSourceCombo);
                  before = Entries(combo);
                  selectedBefore = SendMessageW(combo, CB_GETCURSEL, 0, 0);
                  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Stale tray"));
                  // The added row is the last one, so its index is the old count: with three
                  // sources before, it is row 3. Selecting it makes sure the refill has to move
                  // the selection back by itself.
                  SendMessageW(combo, CB_SETCURSEL, WPARAM(before.size()), 0);
                  tab->RefillSourceList(context->queueInfo);
                  afterRefill = Entries(combo);
                  selectedAfter = SendMessageW(combo, CB_GETCURSEL, 0, 0);
                  // The row is added a second time because the refill removed the first one. If it
                  // survives the refresh, the list was not touched, which gives the size of before
                  // plus one.
                  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Stale tray"));
                  tab->RefreshPageExceptions(context->treeView, 1);
                  afterRefresh = Entries(combo);
                },
                false),
            IDCANCEL);
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(afterRefill, before) << "the list was filled again";
  EXPECT_EQ(selectedAfter, selectedBefore) << "the current source is selected again";
  EXPECT_EQ(afterRefresh.size(), before.size() + 1);
}

TEST_F(PaperQualityQueue, ArabicUiShowsTheRightToLeftPage) {
  // The language must be set before the sheet opens, since the page window is created with its
  // layout at that point. TearDown sets it back.
  platform::SetUILanguage(0x0401);
  LONG_PTR exStyle = 0;
  std::vector<std::u16string> sizes;
  Preferences(
      [&](HWND page) {
        exStyle = GetWindowLongPtrW(page, GWL_EXSTYLE);
        sizes = Entries(GetDlgItem(page, kSizeCombo));
      },
      false);
  EXPECT_NE(exStyle & WS_EX_LAYOUTRTL, 0);
  // The paper names are the same as in the English UI: the language changes the layout here, not
  // the names that come from the queue.
  EXPECT_EQ(sizes, (std::vector<std::u16string>{u"A4", u"Letter"}));
}

// Writes only the InputBin lock, without the DMCExist value that the administrator test needs
// before sourceLocked is set. The help topic of a locked source therefore follows the stored lock
// alone.
TEST_F(PaperQualityQueue, HelpTableShowsTheLockTopicForALockedSource) {
  const std::u16string lock = u"Lock";
  // The size is in bytes and includes the terminator: "Lock" gives (4 + 1) * 2 = 10.
  ASSERT_EQ(SetPrinterDataExW(printer_, u"DMCLockData\\Printing", u"InputBin", REG_SZ,
                              reinterpret_cast<BYTE*>(const_cast<char16_t*>(lock.c_str())),
                              DWORD((lock.size() + 1) * 2)),
            DWORD(ERROR_SUCCESS));
  std::vector<HelpTopicRow> rows;
  int filled = 0;
  Preferences(
      [&](HWND page) {
        PageContext* context = ContextOf(page);
        // The array starts zeroed, so a row that BuildHelpIdTable does not fill keeps control id
        // 0.
        HelpTopicRow table[CJXPaperMediaTab::kHelpRows] = {};
        filled = static_cast<CJXPaperMediaTab*>(context->tab)->BuildHelpIdTable(table, context);
        // The table lives on the lambda's stack and is copied out for the checks that follow the
        // sheet's closing.
        rows.assign(table, table + CJXPaperMediaTab::kHelpRows);
      },
      false);
  // Returns -2 when no row names the control. It cannot be -1, because that is a value a row may
  // carry, as the size label's does. The landscape picture's -2 below thus means that it has no
  // row at all.
  auto topic = [&](int id) {
    for (const HelpTopicRow& r : rows)
      if (r.controlId == id) return r.topic;
    return -2;
  };
  EXPECT_EQ(filled, 57);
  EXPECT_EQ(topic(kSourceCombo), 15147) << "locked by the administrator";
  EXPECT_EQ(topic(kDifferentPaper), 15314) << "not locked";
  EXPECT_EQ(topic(kHelp), 15054);
  EXPECT_EQ(topic(kPreviewPortrait), 14060) << "a portrait page with one page per sheet";
  EXPECT_EQ(topic(kPreviewLandscape), -2);
  EXPECT_EQ(topic(kPrintQuality), 15131) << "no print-quality item";
  EXPECT_EQ(topic(kSizeLabel), -1);
  EXPECT_EQ(rows.back().controlId, 0) << "unused rows are empty";
}

TEST_F(PaperQualityQueue, LandscapePictureTurnsThePageAndFocusFollowsTheSheet) {
  WORD orientation = 0;
  bool focusOnPortrait = false;
  std::u16string option;
  std::vector<BYTE> devmode;
  Preferences(
      [&](HWND page) {
        PageContext* context = ContextOf(page);
        JXBlock working = context->treeView->workingSettings().View();
        // Must be set before the click: the expected focus on the portrait picture depends on two
        // pages sharing a sheet.
        working.SetU32(2980, 2);  // two pages per sheet
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(kPreviewLandscape, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, kPreviewLandscape)));
        // Taken from the live settings right after the click, before OK, so the change is seen in
        // the working copy as well as in the returned DEVMODE.
        orientation = working.U16(48);
        focusOnPortrait = GetFocus() == GetDlgItem(page, kPreviewPortrait);
        option = Option(context, u"Orientation");
        // Goes back to one page per sheet before OK, so the returned DEVMODE differs by the
        // orientation and does not carry the value the test forced in.
        working.SetU32(2980, 1);
      },
      true, &devmode);
  EXPECT_EQ(orientation, 2);
  EXPECT_TRUE(focusOnPortrait) << "two landscape pages per sheet print on an upright sheet";
  EXPECT_EQ(option, u"LANDSCAPE_CC90");
  ASSERT_GE(devmode.size(), sizeof(DEVMODEW));
  EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(devmode.data())->dmOrientation, DMORIENT_LANDSCAPE);
}

}  // namespace

namespace {

// The expanded private area of a DEVMODE image, inflated by Python's zlib
// from the stored stream; `offsets` are read from it as 32-bit values.
std::vector<long> ReadPrivateFields(const std::string& dir, const std::vector<BYTE>& devmode,
                                    const std::vector<size_t>& offsets) {
  // Works through files and a child process: writes the DEVMODE and a small script into `dir`,
  // runs python3 on them and reads the numbers it prints, in the order of `offsets`. An empty or
  // short result means that a step failed.
  const std::string file = dir + "/devmode.bin";
  {
    // The inner block closes the stream and so flushes the file before python3 opens it. The
    // script file below is written the same way.
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(devmode.data()), std::streamsize(devmode.size()));
  }
  std::string list;
  // Builds the inside of a Python list: {4244, 4212} becomes "4244,4212", with no comma before the
  // first number.
  for (size_t o : offsets) list += (list.empty() ? "" : ",") + std::to_string(o);
  // In a DEVMODEW, dmSize and dmDriverExtra are the two 16-bit values at byte 68. Their sum is the
  // end of the image, and the private area is its last 5096 bytes. That area begins with its own
  // size and a mark, which the script asserts, and the zlib stream starts 12 bytes in.
  const std::string script =
      "import struct,sys,zlib\n"
      "d=open(sys.argv[1],'rb').read()\n"
      "size,extra=struct.unpack_from('<HH',d,68)\n"
      "area=d[size+extra-5096:size+extra]\n"
      "assert struct.unpack_from('<II',area,0)==(5096,0x4A585549)\n"
      "b=zlib.decompress(area[12:])\n"
      "print(' '.join(str(struct.unpack_from('<i',b,o)[0]) for o in [" + list + "]))\n";
  const std::string scriptFile = dir + "/read.py";
  {
    std::ofstream out(scriptFile);
    out << script;
  }
  std::vector<long> values;
  // The paths stand in single quotes for the shell, so `dir` must not contain one itself.
  FILE* pipe = popen(("python3 '" + scriptFile + "' '" + file + "'").c_str(), "r");
  if (!pipe) return values;
  long v = 0;
  while (fscanf(pipe, "%ld", &v) == 1) values.push_back(v);
  // The exit status is not looked at. A script that stops on an assertion or an unpacking error
  // prints no numbers, and the caller notices by the count of values.
  pclose(pipe);
  return values;
}

}  // namespace

// Chooses Tray 2 and presses OK, which makes the page write its fields, then reads them back from
// the compressed private area of the returned DEVMODE and not from the working settings.
TEST_F(PaperQualityQueue, LeavingThePageCommitsItsFieldsIntoTheDevmode) {
  std::vector<BYTE> devmode;
  long trayId = -1, mediaId = -1;
  ASSERT_EQ(Preferences(
                [&](HWND page) {
                  PageContext* context = ContextOf(page);
                  ASSERT_NE(context->queueInfo, nullptr);
                  ASSERT_GE(context->queueInfo->binCount, 3u);
                  // The expected media type is the first one the queue reports, or 0 for a queue
                  // that reports none.
                  mediaId = context->queueInfo->mediaTypeCount ? long(context->queueInfo->mediaTypeNumbers[0]) : 0;
                  HWND source = GetDlgItem(page, kSourceCombo);
                  const LRESULT tray =
                      SendMessageW(source, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(u"Tray 2"));
                  ASSERT_NE(tray, CB_ERR);
                  SendMessageW(source, CB_SETCURSEL, WPARAM(tray), 0);
                  SendMessageW(page, WM_COMMAND, MAKEWPARAM(kSourceCombo, CBN_SELCHANGE),
                               reinterpret_cast<LPARAM>(source));
                  // The DC_BINS id the queue gives tray 2.
                  const PrinterQueueInfo* queue = context->queueInfo;
                  // The names lie one after another in fields of 24 characters, so entry 2 begins
                  // at character 48. The number at the same index is the id that belongs to the
                  // name.
                  for (DWORD i = 0; i < queue->binCount; ++i)
                    if (std::u16string(queue->binNames + size_t(i) * 24) == u"Tray 2") trayId = queue->binNumbers[i];
                  ASSERT_NE(trayId, -1);
                  // If both sources had the same id, the field checks below would pass even though
                  // the choice had not been written.
                  ASSERT_NE(trayId, long(queue->binNumbers[0])) << "tray 2 is not the automatic source";
                },
                true, &devmode),
            IDOK);
  // The values come back in the order of these offsets, so the list and the indexes used below
  // must be changed together.
  const std::vector<long> fields = ReadPrivateFields(root_.path(), devmode, {4244, 4212, 8700, 4208, 8580, 4248});
  ASSERT_EQ(fields.size(), 6u) << "python3 could not read the DEVMODE";
  EXPECT_EQ(fields[0], trayId) << "the other pages print from tray 2";
  EXPECT_EQ(fields[1], trayId) << "without covers the first page follows";
  EXPECT_EQ(fields[2], trayId) << "and so does the last page";
  EXPECT_EQ(fields[3], 0) << "no cover list on this queue";
  EXPECT_EQ(fields[4], 832);
  EXPECT_EQ(fields[5], mediaId);
}

TEST_F(PaperQualityQueue, AdministratorLocksAreReadWhileAConfigurationExists) {
  // With a key the value goes below that key; with a null key it goes to the printer's own data.
  // Strings are stored with their terminator, and the cast is there because the calls take a
  // pointer to non-const bytes.
  auto put = [&](const char16_t* key, const char16_t* name, const std::u16string& value) {
    auto* data = reinterpret_cast<BYTE*>(const_cast<char16_t*>(value.c_str()));
    const DWORD size = DWORD((value.size() + 1) * 2);
    ASSERT_EQ(key ? SetPrinterDataExW(printer_, key, name, REG_SZ, data, size)
                  : SetPrinterDataW(printer_, name, REG_SZ, data, size),
              DWORD(ERROR_SUCCESS));
  };
  put(u"DMCLockData\\Printing", u"InputBin", u"Lock");
  put(u"DMCLockData\\Printing", u"MediaType", u"Lock");
  // Written in capitals on purpose, unlike the two above, to cover the comparison without regard
  // to case.
  put(u"DMCLockData\\Printing", u"EconoMode", u"LOCK");
  struct Seen {
    // The locks start at -1, a value that is neither expected result, so a page that did not open
    // is not taken for an unlocked one.
    int32_t source = -1, media = -1, econo = -1;
    bool sourceEnabled = true;
    int typeTopic = 0;
  };
  auto look = [&](Seen* seen) {
    // The returned lambda outlives this call, so it keeps the pointer by value. The Seen object
    // must stay alive until Preferences() returns.
    return [seen](HWND page) {
      PageContext* context = ContextOf(page);
      auto* tab = static_cast<CJXPaperMediaTab*>(context->tab);
      seen->source = tab->sourceLocked;
      seen->media = tab->mediaTypeLocked;
      seen->econo = tab->econoModeLocked;
      seen->sourceEnabled = IsWindowEnabled(GetDlgItem(page, kSourceCombo)) != 0;
      HelpTopicRow rows[CJXPaperMediaTab::kHelpRows] = {};
      tab->BuildHelpIdTable(rows, context);
      for (const HelpTopicRow& r : rows)
        if (r.controlId == kTypeCombo) seen->typeTopic = r.topic;
    };
  };
  // The locks are already stored for this first visit; only the configuration value is missing.
  Seen without;
  Preferences(look(&without), false);
  EXPECT_EQ(without.source, 0) << "no administrator configuration: the locks are not read";
  EXPECT_EQ(without.econo, 0);
  // Only this value is added between the two visits, so the different results come from it alone.
  // The second sheet is a new one and reads the locks afresh.
  put(nullptr, u"DMCExist", u"1");
  Seen with;
  Preferences(look(&with), false);
  EXPECT_EQ(with.source, 1);
  EXPECT_EQ(with.media, 1);
  EXPECT_EQ(with.econo, 1) << "the EconoMode lock is read in any letter case";
  EXPECT_FALSE(with.sourceEnabled);
  EXPECT_EQ(with.typeTopic, 15147) << "the help of a locked type list";
}

TEST_F(PaperQualityQueue, ImagingTechnologyTextsComeFromTheDeviceAndFitTheBuffer) {
  const char16_t* cache = u"PrinterDriverData\\BidiCache";
  // The size of 4 and the address both belong to the by-value parameter, which lives until the
  // call is over.
  auto dword = [&](const char16_t* name, DWORD value) {
    ASSERT_EQ(SetPrinterDataExW(printer_, cache, name, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4),
              DWORD(ERROR_SUCCESS));
  };
  dword(u"PQ_BEST_IMAGING_TECH", 4005);
  dword(u"PQ_MAX_IMAGING_TECH", 4010);
  dword(u"PQ_DRAFT_IMAGING_TECH", 0);
  dword(u"PQ_CUSTOM2_PQMODE", 7);
  // The longest text the device may store: 259 characters and the end.
  std::u16string longText(259, u'x');
  // Stores (259 + 1) * 2 = 520 bytes, more than the 256 characters offered to the reading call
  // below, so the text has to be cut.
  ASSERT_EQ(SetPrinterDataExW(printer_, cache, u"PQ_CUSTOM2_IMAGING_TECH_STR", REG_SZ,
                              reinterpret_cast<BYTE*>(longText.data()), DWORD((longText.size() + 1) * 2)),
            DWORD(ERROR_SUCCESS));
  std::u16string best, max, draft;
  int draftFound = -1, custom = 0;
  // Four elements larger than the size passed to the call. The surplus shows whether something was
  // written beyond index 255.
  char16_t guarded[260] = {};
  Preferences(
      [&](HWND page) {
        auto* tab = static_cast<CJXPaperMediaTab*>(ContextOf(page)->tab);
        char16_t text[256] = {};
        // The same buffer serves both calls, so it is copied only when the call reports a text;
        // otherwise an earlier text could be taken for this one.
        if (tab->GetImagingTechText(u"PQGroup_BEST_PC", text, 256, printer_)) best = text;
        if (tab->GetImagingTechText(u"PQGroup_MAX_PC", text, 256, printer_)) max = text;
        draftFound = tab->GetImagingTechText(u"PQGroup_DRAFT_PC", text, 256, printer_);
        // The whole array is filled with a visible mark first. Zeros would not do, since an extra
        // terminator written past the end could not be seen among them.
        for (char16_t& c : guarded) c = u'#';
        custom = CJXPaperMediaTab::GetCustomImagingTechText(printer_, u"PQGroup_JXTONERSAVE_PC", guarded, 256);
      },
      false);
  EXPECT_EQ(best, u"Layered imaging") << "code 4005 shows string 7664";
  EXPECT_EQ(max, u"Fine line imaging") << "code 4010 shows string 7663";
  EXPECT_EQ(draftFound, 0) << "a code of 0 shows nothing";
  EXPECT_EQ(custom, 1);
  // Of the 256 elements, 255 hold text and index 255 holds the terminator. Index 256 is the first
  // one the call must leave alone.
  EXPECT_EQ(std::u16string(guarded), std::u16string(255, u'x'));
  EXPECT_EQ(guarded[256], u'#') << "nothing written past the buffer";
}

namespace {

// The page's image-enhancement and resolution dialogs, one step after the
// other on one page: OK in the first marks the page changed once (its mark
// is then cleared), Cancel does not; the resolution dialog only informs, and
// its own mark counts while it is set.
TEST_F(PaperQualityQueue, MemberDialogsMarkThePageChangedByTheirFlags) {
  struct Step {
    const char* name;
    int button;          // 0: only the changed mark again
    int answer;          // the dialog's button
    int resolutionMark;  // the resolution dialog's mark before the step
    bool applyAfter;
  } steps[] = {
      {"image enhancement, Cancel", kImageEnhancement, IDCANCEL, 0, false},
      {"image enhancement, OK", kImageEnhancement, IDOK, 0, true},
      {"the mark counted once", 0, 0, 0, false},
      {"resolution shown", kResolution, IDOK, 0, false},
      {"resolution mark set", 0, 0, 1, true},
  };
  std::vector<std::u16string> captions;
  // Shared by reference with inner_ and set anew in each step before the click, so the dialog that
  // opens then is closed with that step's button.
  int answer = IDOK;
  inner_ = [&](HWND dialog) {
    captions.push_back(WindowText(dialog));
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, answer)));
  };
  Preferences(
      [&](HWND page) {
        PageContext* context = ContextOf(page);
        auto* tab = static_cast<CJXPaperMediaTab*>(context->tab);
        HWND apply = GetDlgItem(GetParent(page), ID_APPLY_NOW);
        // The opened settings as the page shows them: the test queue's
        // settings leave the first page's media type unset.
        auto* committed = static_cast<JXPrivateDevMode*>(tab->pageParam()->pOEMDM);
        // Sets each group's committed media type to the one the tab holds, so that no difference
        // there can mark the page changed. What remains are the dialogs' own marks.
        for (int g = 0; g < CJXPaperMediaTab::kGroups; ++g)
          committed->View().SetI32(CJXPaperMediaTab::FieldsOf(g).media, tab->groupMediaTypeId[g]);
        for (const Step& s : steps) {
          // Set in each step, also to 0, so that a mark from an earlier step does not decide a
          // later one.
          tab->resolutionDlg.changed = s.resolutionMark;
          answer = s.answer;
          if (s.button)
            SendMessageW(page, WM_COMMAND, MAKEWPARAM(s.button, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(page, s.button)));
          // For the image-enhancement steps the click alone must bring Apply up to date. The steps
          // without a click, and the resolution dialog, have the state worked out here.
          if (!s.button || s.button == kResolution) tab->UpdateChangedState(page, context);
          // Apply can also go back: it is enabled after the OK in step two and disabled again in
          // step three, because the mark was taken once and nothing else differs.
          EXPECT_EQ(IsWindowEnabled(apply) != 0, s.applyAfter) << s.name;
          EXPECT_EQ(tab->imageEnhancementDlg.changed, 0) << s.name << ": the page took the dialog's mark";
        }
        tab->resolutionDlg.changed = 0;
      },
      false);
  // inner_ is a member and refers to the locals `captions` and `answer`, so it is emptied before
  // they end. Three steps open a dialog, hence three captions.
  inner_ = nullptr;
  // The queue does not choose business printing: the photo wording.
  EXPECT_EQ(captions, (std::vector<std::u16string>{u"JX Digital Photography Vis Trel technologies",
                                                    u"JX Digital Photography Vis Trel technologies", u"Resolution"}));
}

}  // namespace

namespace {

// Leaving the page with a media type that is a medium the user named on the
// device keeps that name in the settings, the sheet's and the engine's; any
// other media type, or a name that differs in case, leaves the text alone.
TEST_F(PaperQualityQueue, LeavingThePageKeepsTheNameOfTheUsersMedium) {
  // The user lists are built with an explicit length because they contain null characters; a
  // constructor without it would stop after the first name. The second case differs from the first
  // only in the media type and the third in the case of the stored name, so each rules out one
  // reason for a match.
  struct Case {
    const char* name;
    std::u16string users;  // the device's user media, as a multi-string
    const char16_t* media;
    std::u16string expected;
  } cases[] = {
      {"the user's medium", std::u16string(u"Heavy Card\0Letterhead\0\0", 24), u"USERDEFINEDMEDIA1", u"Letterhead"},
      {"another media type", std::u16string(u"Heavy Card\0Letterhead\0\0", 24), u"PLAIN", u""},
      {"the name in other letters", std::u16string(u"letterhead\0\0", 12), u"USERDEFINEDMEDIA1", u""},
  };
  std::vector<std::u16string> sheetTexts, engineTexts;
  Preferences(
      [&](HWND page) {
        PageContext* context = ContextOf(page);
        auto* tab = static_cast<CJXPaperMediaTab*>(context->tab);
        JXBlock sheet = static_cast<JXPrivateDevMode*>(tab->pageParam()->pOEMDM)->View();
        JXBlock engine = context->treeView->workingSettings().View();
        for (const Case& c : cases) {
          // Replaced in each case while the page is open, so the page must look at the stored list
          // when it is left and not keep one from its opening.
          ASSERT_EQ(SetPrinterDataW(printer_, u"UserDefinedMedia", REG_MULTI_SZ,
                                    reinterpret_cast<BYTE*>(const_cast<char16_t*>(c.users.data())),
                                    DWORD(c.users.size() * 2)),
                    DWORD(ERROR_SUCCESS));
          // Only the sheet's copy is emptied. The engine's copy still holds "Letterhead" after the
          // first case, yet the second expects it to be empty too, so both copies have to be
          // brought into line.
          sheet.SetText(paper_fields::kUserMediaText, 256, u"");
          ASSERT_EQ(context->treeView->coreHelper()->SetOption(u"MediaType", c.media, 1), kCoreOk) << c.name;
          // Sends the page the notice a property sheet gives before leaving it. The page's commit
          // runs without a real page change, and can therefore be repeated for each case.
          NMHDR leave{GetParent(page), 0, UINT(PSN_KILLACTIVE)};
          SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&leave));
          sheetTexts.push_back(sheet.Text(paper_fields::kUserMediaText, 256));
          engineTexts.push_back(engine.Text(paper_fields::kUserMediaText, 256));
        }
      },
      false);
  // An assertion in the lambda ends the loop early, so the count is checked before the results are
  // read by index.
  ASSERT_EQ(sheetTexts.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(sheetTexts[i], cases[i].expected) << cases[i].name;
    EXPECT_EQ(engineTexts[i], cases[i].expected) << cases[i].name << ": the engine's copy";
  }
}

}  // namespace

namespace {

// The tester with its helper XML and a stapler.
class PaperRulesQueue : public PaperQualityQueue {
 protected:
  tovtest::QueueSetup Setup() const override {
    // The two extra files are named twice, for the package helper and as dependent files of the
    // driver. Keep both lists the same when a file is added.
    platform::DriverPackage package =
        tovtest::UiCorePackage(u"Tessly Paper Tester", "paper_quality_rules.gpd", "paper_quality.ini",
                               {u"tovui.dll", u"tovuires.dll", u"tovpages.dll"},
                               {"paper_quality.gpd", "paper_quality.xml"});
    package.dependentFiles.push_back(u"paper_quality.gpd");
    package.dependentFiles.push_back(u"paper_quality.xml");
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Port(u"FILE:").Package(package);
  }
};

// A new paper size runs the paper-size rules and, with a stapler, the
// stapling rules on the live settings; turning the sheet runs the stapling
// rules again (and not the paper-size rules) and records the orientation
// for the printing shortcuts.
TEST_F(PaperRulesQueue, SizeAndOrientationRunTheirRulesOnTheLiveSettings) {
  struct Step {
    const char* name;
    int control;
    const char16_t* paperRule;
    const char16_t* stapleRule;
    const char16_t* persisted;  // the shortcuts' orientation afterwards
  } steps[] = {
      {"paper size", kSizeCombo, u"Yes", u"Yes", u""},
      {"orientation", kPreviewLandscape, u"No", u"Yes", u"LANDSCAPE_CC90"},
  };
  std::vector<std::u16string> paperRule, stapleRule, persisted;
  Preferences(
      [&](HWND page) {
        PageContext* context = ContextOf(page);
        // Without a loaded helper XML there are no rules to run, and the markers below would stay
        // at "No" for a reason that has nothing to do with the page.
        ASSERT_NE(context->xmlParser, nullptr);
        ASSERT_TRUE(context->xmlParser->loaded) << "the helper XML";
        IJXCoreUIHelper* core = context->treeView->coreHelper();
        // One entry serves both steps. It is expected to stay empty after the paper size and to
        // hold the new orientation after the turn.
        auto* orientation = new CJXFeatureSS(u"Orientation");
        context->ui->preSets().persistence.featureValues.push_back(orientation);
        for (const Step& s : steps) {
          // Both markers go back to "No" before each step, so a "Yes" read afterwards was set by
          // this step's rules. This is what shows that turning the sheet leaves the paper-size
          // rules out.
          core->SetOption(u"JXPaperRuleRan", u"No", 1);
          core->SetOption(u"JXStapleRuleRan", u"No", 1);
          HWND window = GetDlgItem(page, s.control);
          // A combo box reports a new choice with CBN_SELCHANGE after its selection was moved, a
          // picture with BN_CLICKED alone.
          if (s.control == kSizeCombo) {
            const LRESULT letter =
                SendMessageW(window, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(u"Letter"));
            ASSERT_NE(letter, CB_ERR);
            SendMessageW(window, CB_SETCURSEL, WPARAM(letter), 0);
            SendMessageW(page, WM_COMMAND, MAKEWPARAM(s.control, CBN_SELCHANGE), reinterpret_cast<LPARAM>(window));
          } else {
            SendMessageW(page, WM_COMMAND, MAKEWPARAM(s.control, BN_CLICKED), reinterpret_cast<LPARAM>(window));
          }
          paperRule.push_back(Option(context, u"JXPaperRuleRan"));
          stapleRule.push_back(Option(context, u"JXStapleRuleRan"));
          persisted.push_back(orientation->option ? std::u16string(orientation->option) : std::u16string());
        }
      },
      false);
  ASSERT_EQ(paperRule.size(), std::size(steps));
  for (size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(paperRule[i], steps[i].paperRule) << steps[i].name;
    EXPECT_EQ(stapleRule[i], steps[i].stapleRule) << steps[i].name;
    EXPECT_EQ(persisted[i], steps[i].persisted) << steps[i].name;
  }
}


// The tester whose paper-size rule turns contrast off.
class PaperImagingQueue : public PaperQualityQueue {
 protected:
  tovtest::QueueSetup Setup() const override {
    // Differs from the rules fixture in the main .gpd and in the XML; the .ini file and the model
    // name are shared.
    platform::DriverPackage package =
        tovtest::UiCorePackage(u"Tessly Paper Tester", "paper_quality_imaging.gpd", "paper_quality.ini",
                               {u"tovui.dll", u"tovuires.dll", u"tovpages.dll"},
                               {"paper_quality.gpd", "paper_quality_imaging.xml"});
    package.dependentFiles.push_back(u"paper_quality.gpd");
    package.dependentFiles.push_back(u"paper_quality_imaging.xml");
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Port(u"FILE:").Package(package);
  }
};

// Opening the page runs the paper's rules on the settings; the imaging
// choices the user had come back afterwards.
TEST_F(PaperImagingQueue, OpeningThePageKeepsTheUsersImagingChoices) {
  std::u16string contrast;
  // The page is opened and cancelled without touching a control, so a lost contrast could come
  // only from the rules run at opening.
  Preferences([&](HWND page) { contrast = Option(ContextOf(page), u"JXContrast"); }, false);
  EXPECT_EQ(contrast, u"On");
}

// A queue whose new media types answer to the print quality and the
// colour space.
class PaperMediaRulesQueue : public PaperQualityQueue {
 protected:
  tovtest::QueueSetup Setup() const override {
    platform::DriverPackage package =
        tovtest::UiCorePackage(u"Tessly Paper Media Tester", "paper_quality_media.gpd", "paper_quality.ini",
                               {u"tovui.dll", u"tovuires.dll", u"tovpages.dll"},
                               {"paper_quality.gpd", "paper_quality_media.xml"});
    package.dependentFiles.push_back(u"paper_quality.gpd");
    package.dependentFiles.push_back(u"paper_quality_media.xml");
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Port(u"FILE:").Package(package);
  }
};

// The rules the page runs for the document's medium when it opens leave
// the user's imaging choices as they were.
TEST_F(PaperMediaRulesQueue, OpeningThePageKeepsTheImagingChoices) {
  std::u16string ruleRan, contrast;
  Preferences(
      [&](HWND page) {
        // Read along with the contrast, since an unchanged contrast means something only if the
        // rules did run.
        ruleRan = Option(ContextOf(page), u"JXMediaRuleRan");
        contrast = Option(ContextOf(page), u"JXContrast");
      },
      false);
  EXPECT_EQ(ruleRan, u"Yes") << "the media rule ran";
  EXPECT_EQ(contrast, u"Normal");
}

// The size list shows the papers in the helper XML's order, at the start
// and whenever the list is refilled, with the document's paper chosen.
TEST_F(PaperMediaRulesQueue, TheSizeListFollowsTheHelperXmlsOrder) {
  std::vector<std::u16string> atStart, afterType;
  std::u16string chosen;
  Preferences(
      [&](HWND page) {
        // The other fixture's list shows A4 before Letter for the same papers; here the order is
        // reversed, which is what tells the XML's order from the queue's.
        HWND size = GetDlgItem(page, kSizeCombo);
        atStart = Entries(size);
        HWND type = GetDlgItem(page, kTypeCombo);
        // The popup list holds only the document's type and "More...", so Glossy is put between
        // them at index 1, as a recently chosen type would be. Selecting it and sending
        // CBN_SELCHANGE then has the size list filled again.
        SendMessageW(type, CB_INSERTSTRING, 1, reinterpret_cast<LPARAM>(u"Glossy"));
        SendMessageW(type, CB_SETCURSEL, 1, 0);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(kTypeCombo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(type));
        afterType = Entries(size);
        // A4 is expected although it stands second in the list, so the refill must select the
        // document's paper and not simply the first row.
        chosen = WindowText(size);
      },
      false);
  EXPECT_EQ(atStart, (std::vector<std::u16string>{u"Letter", u"A4"}));
  EXPECT_EQ(afterType, (std::vector<std::u16string>{u"Letter", u"A4"}));
  EXPECT_EQ(chosen, u"A4");
}

// A new media type runs the media rules, warns about the slow 4800 x 1200
// quality, and leaves a colour management the quality cannot carry.
TEST_F(PaperMediaRulesQueue, ANewMediaTypeRunsItsRulesAndChecksTheColourSpace) {
  struct Case {
    const char* what;
    const char16_t* quality;
    const char16_t* space;
    const char16_t* warned;
    const char16_t* spaceAfter;
  } cases[] = {
      {"600 dpi, the system's colour management", u"600dpi", u"ICM", u"No", u"SRGB"},
      {"600 dpi, the application's colour management", u"600dpi", u"MANAGEDBYAPPLN", u"No", u"SRGB"},
      {"4800 x 1200 keeps it and warns", u"4800x1200", u"ICM", u"Yes", u"ICM"},
      {"Best keeps it", u"Best", u"MANAGEDBYAPPLN", u"No", u"MANAGEDBYAPPLN"},
  };
  // Each case opens and cancels its own sheet, so no choice made in one case reaches the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::u16string ran, warned, space;
    Preferences(
        [&](HWND page) {
          PageContext* context = ContextOf(page);
          ASSERT_TRUE(context->xmlParser && context->xmlParser->loaded) << "the helper XML";
          IJXCoreUIHelper* core = context->treeView->coreHelper();
          // Quality and colour space must be in place before the media type is chosen, because the
          // rules and the colour check run inside the CBN_SELCHANGE sent below. The two markers
          // are reset here for the same reason.
          core->SetOption(u"PrintQuality", c.quality, 1);
          core->SetOption(u"JXInputColorSpace", c.space, 1);
          core->SetOption(u"JXMediaRuleRan", u"No", 1);
          core->SetOption(u"JXWarningRuleRan", u"No", 1);
          // The popup list shows Glossy as a recently chosen type, above "More...".
          HWND type = GetDlgItem(page, kTypeCombo);
          const LRESULT glossy = SendMessageW(type, CB_INSERTSTRING, 1, reinterpret_cast<LPARAM>(u"Glossy"));
          // Index 1 is the place above "More...". A different index would mean that the list is
          // not the two-line popup form the test relies on.
          ASSERT_EQ(glossy, 1);
          SendMessageW(type, CB_SETCURSEL, WPARAM(glossy), 0);
          SendMessageW(page, WM_COMMAND, MAKEWPARAM(kTypeCombo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(type));
          ran = Option(context, u"JXMediaRuleRan");
          warned = Option(context, u"JXWarningRuleRan");
          space = Option(context, u"JXInputColorSpace");
          // Confirms that the display name Glossy was turned into the option GLOSSY; otherwise the
          // results would belong to a type that was not applied.
          EXPECT_EQ(Option(context, u"MediaType"), u"GLOSSY");
        },
        false);
    EXPECT_EQ(ran, u"Yes");
    // The cases separate two effects: at 600dpi both ICM and MANAGEDBYAPPLN end as SRGB with no
    // warning, at 4800x1200 ICM stays and the warning appears, and Best keeps MANAGEDBYAPPLN
    // without one.
    EXPECT_EQ(warned, c.warned);
    EXPECT_EQ(space, c.spaceAfter);
  }
}
}  // namespace

}  // namespace paper_quality_page_test
