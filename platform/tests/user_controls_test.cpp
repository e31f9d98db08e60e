// The standard controls of the headless USER layer: the messages of buttons,
// edits, combo and list boxes, trackbars and tree views, their error answers
// and the notifications their parents hear.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/user_test.h"
#include "user_test_parent.h"
#include "win32/windows.h"

namespace user_controls_test {

namespace {

using usertest::Note;
using usertest::RecorderWindow;

// Puts the text in lParam and leaves wParam 0, which suits the add messages of both combo and list
// boxes. The result is the new entry's index, so a caller can check where a sorted box placed it.
LRESULT Add(HWND h, UINT msg, const char16_t* text) { return SendMessageW(h, msg, 0, (LPARAM)text); }

// Asks the control for the length first and then has it copy the text, so lenMsg and textMsg must
// belong to the same kind of control. A negative length, the answer to a bad index, becomes the
// marker "<err>" and shows up in a failed comparison instead of being used as a buffer size.
std::u16string ItemText(HWND h, UINT lenMsg, UINT textMsg, int i) {
  LRESULT n = SendMessageW(h, lenMsg, i, 0);
  if (n < 0) return u"<err>";
  // The extra character takes the terminating null that the control writes: "A4" has length 2,
  // gets a buffer of 3 and is cut back to 2 below.
  std::u16string s((size_t)n + 1, u'\0');
  SendMessageW(h, textMsg, i, (LPARAM)s.data());
  s.resize((size_t)n);
  return s;
}

// Both message and code must match because codes are reused between messages: 1 is LBN_SELCHANGE
// and CBN_SELCHANGE in a WM_COMMAND, but TB_LINEDOWN in a scroll message.
size_t Count(const std::vector<Note>& notes, UINT message, UINT code) {
  size_t n = 0;
  for (const auto& note : notes)
    if (note.message == message && note.code == code) ++n;
  return n;
}

// Drives four button styles through the same three clicks, then the state messages one by one.
// Later checks build on the state left by earlier ones, so the order of the blocks matters.
TEST(UserButton, ClicksCheckAndNotifyAsTheStyleSays) {
  RecorderWindow parent;
  HWND push = parent.Child(u"Button", BS_PUSHBUTTON, 10);
  HWND box = parent.Child(u"button", BS_AUTOCHECKBOX, 11);
  HWND three = parent.Child(u"BUTTON", BS_AUTO3STATE, 12);
  HWND manual = parent.Child(u"Button", BS_CHECKBOX, 13);
  struct Case {
    HWND button;
    // The state carries over from click to click: the two-state box goes 1, 0, 1 and the
    // three-state box 1, 2, 0. The manual check box reports its clicks but stays at 0, because
    // changing the mark is left to the program.
    std::vector<UINT> checks;  // BM_GETCHECK after each of three clicks
  };
  for (const Case& c : {Case{push, {0, 0, 0}}, Case{box, {1, 0, 1}}, Case{three, {1, 2, 0}}, Case{manual, {0, 0, 0}}}) {
    // The four buttons share one parent, so the notes are emptied to make the count of three below
    // belong to this button alone.
    parent.notes.clear();
    std::vector<UINT> checks;
    for (int i = 0; i < 3; ++i) {
      SendMessageW(c.button, BM_CLICK, 0, 0);
      checks.push_back((UINT)SendMessageW(c.button, BM_GETCHECK, 0, 0));
    }
    EXPECT_EQ(checks, c.checks) << GetDlgCtrlID(c.button);
    // Exactly one note is expected for a click, whatever the style. This is an ASSERT because the
    // lines below index into the vector.
    ASSERT_EQ(parent.notes.size(), 3u);
    EXPECT_EQ(parent.notes[0].message, (UINT)WM_COMMAND);
    EXPECT_EQ(parent.notes[0].id, GetDlgCtrlID(c.button));
    EXPECT_EQ(parent.notes[0].code, (UINT)BN_CLICKED);
    EXPECT_EQ(parent.notes[0].from, c.button);
  }
  // A program may set a check box's state; a push button has none.
  SendMessageW(manual, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(SendMessageW(manual, BM_GETCHECK, 0, 0), BST_CHECKED);
  SendMessageW(push, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(SendMessageW(push, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // A two-state box takes "indeterminate" as checked.
  SendMessageW(box, BM_SETCHECK, BST_INDETERMINATE, 0);
  EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);

  // A disabled button ignores the click.
  parent.notes.clear();
  // The box is checked at this point, so a click that slipped through would turn it to unchecked
  // and add a note; both are tested.
  EnableWindow(box, FALSE);
  SendMessageW(box, BM_CLICK, 0, 0);
  EXPECT_TRUE(parent.notes.empty());
  EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);

  SendMessageW(push, BM_SETSTATE, TRUE, 0);
  EXPECT_EQ(SendMessageW(push, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
  SendMessageW(push, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  // The mask keeps the type bits and WS_CHILD, which shows that BM_SETSTYLE swaps the button type
  // without wiping the window style held in the upper half of the same value.
  EXPECT_EQ(GetWindowLongW(push, GWL_STYLE) & (BS_TYPEMASK | WS_CHILD), BS_DEFPUSHBUTTON | WS_CHILD);
  // The handles are arbitrary distinct numbers that the test merely compares. Bitmap and icon have
  // separate slots: setting the icon returns 0 although a bitmap is already there, and clearing
  // the bitmap returns its old handle while the icon stays.
  HANDLE bmp = reinterpret_cast<HANDLE>(0x4444), icon = reinterpret_cast<HANDLE>(0x5555);
  EXPECT_EQ(SendMessageW(push, BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)bmp), 0);
  EXPECT_EQ(SendMessageW(push, BM_SETIMAGE, IMAGE_ICON, (LPARAM)icon), 0);
  EXPECT_EQ(SendMessageW(push, BM_SETIMAGE, IMAGE_BITMAP, 0), (LRESULT)bmp);
  EXPECT_EQ(SendMessageW(push, BM_GETIMAGE, IMAGE_ICON, 0), (LRESULT)icon);
}

// WS_GROUP marks where a group starts, and the group runs on through the siblings created after
// it. Buttons a, b and c therefore form one group and d begins the next, so the creation order is
// part of the test.
TEST(UserButton, AnAutomaticRadioButtonUnchecksTheOthersOfItsGroupOnly) {
  RecorderWindow parent;
  HWND a = parent.Child(u"Button", BS_AUTORADIOBUTTON | WS_GROUP, 1);
  HWND b = parent.Child(u"Button", BS_AUTORADIOBUTTON, 2);
  HWND c = parent.Child(u"Button", BS_AUTORADIOBUTTON, 3);
  HWND d = parent.Child(u"Button", BS_AUTORADIOBUTTON | WS_GROUP, 4);  // the next group
  // The click on c comes last on purpose: it has to clear a, which is in its group, and leave d
  // checked, which is not.
  SendMessageW(a, BM_CLICK, 0, 0);
  SendMessageW(d, BM_CLICK, 0, 0);
  SendMessageW(c, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageW(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageW(c, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(d, BM_GETCHECK, 0, 0), BST_CHECKED);
  // This call goes by the id range 1 to 3 and not by WS_GROUP. It checks id 2 and clears the rest
  // of the range, so c, checked until now, ends up unchecked.
  CheckRadioButton(parent.hwnd(), 1, 3, 2);
  EXPECT_EQ(IsDlgButtonChecked(parent.hwnd(), 2), (UINT)BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(parent.hwnd(), 3), (UINT)BST_UNCHECKED);
}

// Contrasts the two ways text gets into an edit: typed characters obey the limit, the number style
// and the read-only flag, while text set by the program bypasses them.
TEST(UserEdit, TypingKeepsToTheLimitAndTheStyleAndEachChangeIsNotified) {
  RecorderWindow parent;
  HWND edit = parent.Child(u"Edit", ES_AUTOHSCROLL, 20);
  HWND digits = parent.Child(u"Edit", ES_NUMBER, 21);
  SendMessageW(edit, EM_LIMITTEXT, 5, 0);
  EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 5);
  // Seven characters are typed against a limit of five: "abcde" gets in with one EN_CHANGE for
  // each character, and the refused "f" and "g" give at least one EN_MAXTEXT. The exact number of
  // those is left open.
  ASSERT_TRUE(platform::UserTypeText(edit, u"abcdefg"));
  EXPECT_EQ(usertest::WindowText(edit), u"abcde");
  EXPECT_EQ(Count(parent.notes, WM_COMMAND, EN_CHANGE), 5u);
  EXPECT_GE(Count(parent.notes, WM_COMMAND, EN_MAXTEXT), 1u);
  EXPECT_TRUE(SendMessageW(edit, EM_GETMODIFY, 0, 0));
  platform::UserTypeText(edit, u"\b");
  EXPECT_EQ(usertest::WindowText(edit), u"abcd");
  // Text the program sets is not held to the limit, and is notified once.
  parent.notes.clear();
  SetWindowTextW(edit, u"much longer");
  EXPECT_EQ(usertest::WindowText(edit), u"much longer");
  EXPECT_EQ(Count(parent.notes, WM_COMMAND, EN_CHANGE), 1u);
  // Setting the text from the program also resets the modify flag that the typing above had turned
  // on.
  EXPECT_FALSE(SendMessageW(edit, EM_GETMODIFY, 0, 0));
  // A replaced selection is held to the limit; without one it is replaced whole.
  SendMessageW(edit, EM_SETSEL, 0, 4);
  // The limit is still 5. Taking "much" out of the 11 characters leaves " longer", which is 7 and
  // already over the limit, so there is no room and nothing of "less" goes in.
  SendMessageW(edit, EM_REPLACESEL, FALSE, (LPARAM)u"less");
  EXPECT_EQ(usertest::WindowText(edit), u" longer");
  // A limit of 0 means the largest the control allows, not an empty field, so the same replacement
  // now succeeds in full.
  SendMessageW(edit, EM_LIMITTEXT, 0, 0);
  SetWindowTextW(edit, u"much longer");
  SendMessageW(edit, EM_SETSEL, 0, 4);
  SendMessageW(edit, EM_REPLACESEL, FALSE, (LPARAM)u"less");
  EXPECT_EQ(usertest::WindowText(edit), u"less longer");
  // After a replacement the selection is empty and sits behind the inserted text: four characters
  // put in at 0 give 4 for both ends.
  DWORD start = 0, end = 0;
  SendMessageW(edit, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
  EXPECT_EQ(start, 4u);
  EXPECT_EQ(end, 4u);

  platform::UserTypeText(digits, u"1a2-3");
  EXPECT_EQ(usertest::WindowText(digits), u"123");
  BOOL ok = FALSE;
  EXPECT_EQ(GetDlgItemInt(parent.hwnd(), 21, &ok, FALSE), 123u);
  EXPECT_TRUE(ok);
  SendMessageW(digits, EM_SETREADONLY, TRUE, 0);
  platform::UserTypeText(digits, u"4");
  EXPECT_EQ(usertest::WindowText(digits), u"123");
  // The control is read-only and takes digits only, yet the program can still set "12x". This
  // gives the number parser below a text it must reject.
  SetDlgItemTextW(parent.hwnd(), 21, u"12x");
  // A trailing letter spoils the whole number, so the answer is 0 and not 12. Since ok was TRUE
  // from the earlier call, reading FALSE also proves that the failure writes it.
  EXPECT_EQ(GetDlgItemInt(parent.hwnd(), 21, &ok, FALSE), 0u);
  EXPECT_FALSE(ok);
}

// Runs one box through filling, searching, selecting and deleting. The expected indexes depend on
// the entries and the selection left by the steps before, so an added or moved step changes the
// numbers further down.
TEST(UserComboBox, EntriesAnswerTheirIndexesAndErrors) {
  RecorderWindow parent;
  HWND combo = parent.Child(u"ComboBox", CBS_DROPDOWNLIST, 30);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(Add(combo, CB_ADDSTRING, u"Letter"), 0);
  EXPECT_EQ(Add(combo, CB_ADDSTRING, u"A4"), 1);
  // Inserting at 0 pushes the others down, index -1 appends at 3, and index 9 lies past the four
  // entries and is refused without adding anything.
  EXPECT_EQ(SendMessageW(combo, CB_INSERTSTRING, 0, (LPARAM)u"Legal"), 0);
  EXPECT_EQ(SendMessageW(combo, CB_INSERTSTRING, (WPARAM)-1, (LPARAM)u"A3"), 3);
  EXPECT_EQ(SendMessageW(combo, CB_INSERTSTRING, 9, (LPARAM)u"B5"), CB_ERR);
  // Legal, Letter, A4, A3
  struct Case {
    UINT msg;
    WPARAM wp;
    const char16_t* text;
    LRESULT expected;
  };
  // For the searches wParam is the entry before the first one examined, with -1 meaning from the
  // top, and the search wraps until it is back at that entry. Looking for "leg" after entry 1
  // examines 2, 3 and then 0, where it finds "Legal". For the other messages -1 is just a bad
  // index. No row adds or removes entries.
  const Case cases[] = {
      {CB_GETCOUNT, 0, nullptr, 4},
      {CB_GETLBTEXTLEN, 1, nullptr, 6},
      {CB_GETLBTEXTLEN, 4, nullptr, CB_ERR},
      {CB_GETLBTEXTLEN, (WPARAM)-1, nullptr, CB_ERR},
      {CB_FINDSTRING, (WPARAM)-1, u"le", 0},        // prefix, letter case ignored
      {CB_FINDSTRING, 0, u"LE", 1},                 // starts after entry 0
      {CB_FINDSTRING, 1, u"leg", 0},                // wraps round
      {CB_FINDSTRING, (WPARAM)-1, u"a", 2},
      {CB_FINDSTRING, (WPARAM)-1, u"Tabloid", CB_ERR},
      {CB_FINDSTRINGEXACT, (WPARAM)-1, u"a4", 2},
      {CB_FINDSTRINGEXACT, (WPARAM)-1, u"Leg", CB_ERR},
      {CB_FINDSTRINGEXACT, 2, u"A4", 2},            // only itself is left: found at the end of the round
      {CB_GETITEMDATA, 7, nullptr, CB_ERR},
      {CB_SETITEMDATA, 7, nullptr, CB_ERR},
      {CB_DELETESTRING, 4, nullptr, CB_ERR},
      {CB_SETDROPPEDWIDTH, 300, nullptr, 300},
      {CB_SETDROPPEDWIDTH, 10, nullptr, 120},  // never narrower than the box
  };
  for (const auto& c : cases)
    EXPECT_EQ(SendMessageW(combo, c.msg, c.wp, (LPARAM)c.text), c.expected) << std::hex << c.msg << " " << c.wp;

  EXPECT_EQ(ItemText(combo, CB_GETLBTEXTLEN, CB_GETLBTEXT, 2), u"A4");
  // The buffer is null here, so the index has to be refused before any text is copied.
  EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXT, 9, 0), CB_ERR);
  EXPECT_TRUE(SendMessageW(combo, CB_SETITEMDATA, 2, 0x77));
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 2, 0), 0x77);
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 1, 0), 0);

  // Selection: in range it is taken and shown as the box's text; out of range it is cleared.
  EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 2, 0), 2);
  EXPECT_EQ(usertest::WindowText(combo), u"A4");
  // With four entries the last index is 3, so 4 is out of range. The call reports an error and
  // also drops the selection of entry 2, unlike a failed CB_SELECTSTRING, which leaves the
  // selection alone.
  EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 4, 0), CB_ERR);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(SendMessageW(combo, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)u"let"), 1);
  EXPECT_EQ(SendMessageW(combo, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)u"zzz"), CB_ERR);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);  // unchanged by the miss
  // The program's selection sends no notification; the person's does.
  EXPECT_EQ(Count(parent.notes, WM_COMMAND, CBN_SELCHANGE), 0u);
  // Leaves entry 3 selected, which the deletions below start from.
  EXPECT_TRUE(platform::UserPickComboItem(combo, 3));
  EXPECT_EQ(Count(parent.notes, WM_COMMAND, CBN_SELCHANGE), 1u);
  EXPECT_FALSE(platform::UserPickComboItem(combo, 4));

  // Deleting before the selection moves it; deleting it clears it.
  EXPECT_EQ(SendMessageW(combo, CB_DELETESTRING, 0, 0), 3);
  // The return of a deletion is the number of entries left, 3 here. The selection still means the
  // same entry, which has moved from index 3 to 2.
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessageW(combo, CB_DELETESTRING, 2, 0), 2);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(SendMessageW(combo, CB_RESETCONTENT, 0, 0), CB_OKAY);
  EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 0);
  // A search in an emptied box must end with an error even though there is no entry to wrap round
  // to.
  EXPECT_EQ(SendMessageW(combo, CB_FINDSTRING, (WPARAM)-1, (LPARAM)u"A"), CB_ERR);
}

TEST(UserComboBox, ASortedBoxPlacesEntriesWithoutRegardToCase) {
  RecorderWindow parent;
  HWND combo = parent.Child(u"ComboBox", CBS_DROPDOWNLIST | CBS_SORT, 31);
  // "Alpha" and "ALPHA" compare as equal, and the expected list shows that an equal entry goes
  // behind the one already there, so the order of adding decides between them.
  for (const char16_t* s : {u"beta", u"Alpha", u"gamma", u"ALPHA", u"Delta"}) Add(combo, CB_ADDSTRING, s);
  std::vector<std::u16string> got;
  for (int i = 0; i < 5; ++i) got.push_back(ItemText(combo, CB_GETLBTEXTLEN, CB_GETLBTEXT, i));
  EXPECT_EQ(got, (std::vector<std::u16string>{u"Alpha", u"ALPHA", u"beta", u"Delta", u"gamma"}));
  // An insertion keeps its place even in a sorted box.
  EXPECT_EQ(SendMessageW(combo, CB_INSERTSTRING, 0, (LPARAM)u"zulu"), 0);
}

// One list is taken through a table of messages, then through geometry and a person's pick. The
// item height, the deletion and the selection made in the table are relied on afterwards.
TEST(UserListBox, SingleSelectionAnswersAsTheListDoes) {
  RecorderWindow parent;
  HWND list = parent.Child(u"ListBox", LBS_NOTIFY | LBS_SORT, 40, 0, 0, 120, 64);
  for (const char16_t* s : {u"Courier", u"arial", u"Times"}) Add(list, LB_ADDSTRING, s);
  // arial, Courier, Times
  struct Case {
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    LRESULT expected;
  };
  // The rows form a sequence, not independent cases. LB_SELECTSTRING selects "Times" at 2, for
  // instance, and deleting entry 0 near the end returns the 2 entries left and moves that
  // selection to 1. Insert a row only with an eye to those after it.
  const Case cases[] = {
      {LB_GETCOUNT, 0, 0, 3},
      {LB_GETCURSEL, 0, 0, LB_ERR},
      {LB_FINDSTRING, (WPARAM)-1, (LPARAM)u"COU", 1},
      {LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)u"times", 2},
      {LB_GETTEXTLEN, 3, 0, LB_ERR},
      {LB_SETCURSEL, 5, 0, LB_ERR},
      {LB_SETCURSEL, 1, 0, 1},
      {LB_GETSEL, 1, 0, 1},
      {LB_GETSEL, 0, 0, 0},
      {LB_GETSEL, 9, 0, LB_ERR},
      {LB_SETSEL, TRUE, 0, LB_ERR},   // only for lists of several choices
      {LB_GETSELCOUNT, 0, 0, LB_ERR},
      {LB_SETCURSEL, (WPARAM)-1, 0, LB_ERR},  // clears, and says LB_ERR all the same
      {LB_GETCURSEL, 0, 0, LB_ERR},
      {LB_SELECTSTRING, (WPARAM)-1, (LPARAM)u"t", 2},
      {LB_GETCURSEL, 0, 0, 2},
      {LB_SETITEMDATA, 2, 99, TRUE},
      {LB_GETITEMDATA, 2, 0, 99},
      {LB_GETITEMDATA, 3, 0, LB_ERR},
      {LB_SETTOPINDEX, 1, 0, 0},
      {LB_GETTOPINDEX, 0, 0, 1},
      {LB_SETTOPINDEX, 3, 0, LB_ERR},
      {LB_SETITEMHEIGHT, 0, 300, LB_ERR},
      {LB_SETITEMHEIGHT, 0, 20, 0},
      {LB_GETITEMHEIGHT, 0, 0, 20},
      {LB_SETHORIZONTALEXTENT, 500, 0, 0},
      {LB_GETHORIZONTALEXTENT, 0, 0, 500},
      {LB_SETLOCALE, 0x407, 0, 0x409},
      {LB_GETLOCALE, 0, 0, 0x407},
      {LB_DELETESTRING, 0, 0, 2},
      {LB_GETCURSEL, 0, 0, 1},  // the selection moved with its entry
  };
  // A failed row does not stop the loop, so one wrong answer can bring down later rows too; the
  // first failure reported is the one to look at.
  for (const auto& c : cases)
    EXPECT_EQ(SendMessageW(list, c.msg, c.wp, c.lp), c.expected) << std::hex << c.msg << " " << c.wp;
  EXPECT_EQ(ItemText(list, LB_GETTEXTLEN, LB_GETTEXT, 0), u"Courier");

  // Entry rectangles and hit tests count from the top entry (1: "Times", 20 pixels high).
  SendMessageW(list, LB_SETTOPINDEX, 0, 0);
  RECT r;
  // The table set the item height to 20, so entry 1 spans 20 to 40 from the top of the list. Two
  // entries remain after the deletion, which makes index 2 an error.
  ASSERT_EQ(SendMessageW(list, LB_GETITEMRECT, 1, (LPARAM)&r), 1);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.bottom, 40);
  EXPECT_EQ(r.right, 120);
  EXPECT_EQ(SendMessageW(list, LB_GETITEMRECT, 2, (LPARAM)&r), LB_ERR);
  // The low word is the entry and the high word tells whether the point missed it. Height 25 falls
  // in entry 1; height 50 is past the end of the entries at 40, so the nearest one, 1, comes back
  // with the flag set.
  EXPECT_EQ(SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 25)), MAKELRESULT(1, 0));
  EXPECT_EQ(SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 50)), MAKELRESULT(1, 1));  // below the last

  parent.notes.clear();
  // The selection stands at 1, so picking 0 is a real change. LBS_NOTIFY in the style is what lets
  // the parent hear of it.
  EXPECT_TRUE(platform::UserPickListItem(list, 0));
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(Count(parent.notes, WM_COMMAND, LBN_SELCHANGE), 1u);
}

// Covers a list with LBS_EXTENDEDSEL, where the single-selection calls LB_SETCURSEL and
// LB_SELECTSTRING are refused and every selection change goes through the messages for several
// choices.
TEST(UserListBox, SeveralChoicesAreSelectedAndCountedTogether) {
  RecorderWindow parent;
  HWND list = parent.Child(u"ListBox", LBS_EXTENDEDSEL, 41);
  for (const char16_t* s : {u"a", u"b", u"c", u"d", u"e"}) Add(list, LB_ADDSTRING, s);
  EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 1, 0), LB_ERR);
  EXPECT_EQ(SendMessageW(list, LB_SETSEL, TRUE, 1), 0);
  // The range is packed as first and last in lParam and includes both ends, so entries 3 and 4
  // join entry 1 and the count is 3. The failed LB_SETSEL on 7 adds nothing.
  EXPECT_EQ(SendMessageW(list, LB_SELITEMRANGE, TRUE, MAKELPARAM(3, 4)), 0);
  EXPECT_EQ(SendMessageW(list, LB_SETSEL, TRUE, 7), LB_ERR);
  EXPECT_EQ(SendMessageW(list, LB_GETSELCOUNT, 0, 0), 3);
  int sel[8] = {};
  // The wParam is the room in the array. Three entries are selected but only two fit, so the two
  // lowest indexes are copied and 2 is returned.
  EXPECT_EQ(SendMessageW(list, LB_GETSELITEMS, 2, (LPARAM)sel), 2);
  EXPECT_EQ(sel[0], 1);
  EXPECT_EQ(sel[1], 3);
  // Here first and last come in wParam and lParam instead. Running from 4 down to 3 removes both
  // from the selection, leaving entry 1.
  EXPECT_EQ(SendMessageW(list, LB_SELITEMRANGEEX, 4, 3), 0);  // backwards: deselects
  EXPECT_EQ(SendMessageW(list, LB_GETSELCOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessageW(list, LB_SETCARETINDEX, 2, 0), 0);
  EXPECT_EQ(SendMessageW(list, LB_GETCARETINDEX, 0, 0), 2);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);  // the caret, in a list of several choices
  EXPECT_EQ(SendMessageW(list, LB_SETANCHORINDEX, 4, 0), 0);
  EXPECT_EQ(SendMessageW(list, LB_GETANCHORINDEX, 0, 0), 4);
  EXPECT_EQ(SendMessageW(list, LB_SELECTSTRING, (WPARAM)-1, (LPARAM)u"a"), LB_ERR);
  // An index of -1 addresses all entries at once, giving the picks below an empty selection to
  // start from.
  EXPECT_EQ(SendMessageW(list, LB_SETSEL, FALSE, -1), 0);
  EXPECT_EQ(SendMessageW(list, LB_GETSELCOUNT, 0, 0), 0);
  // The person's pick toggles; without LBS_NOTIFY nobody hears of it.
  platform::UserPickListItem(list, 2);
  platform::UserPickListItem(list, 2);
  platform::UserPickListItem(list, 0);
  EXPECT_EQ(SendMessageW(list, LB_GETSEL, 0, 0), 1);
  EXPECT_EQ(SendMessageW(list, LB_GETSEL, 2, 0), 0);
  EXPECT_EQ(Count(parent.notes, WM_COMMAND, LBN_SELCHANGE), 0u);
}

// Checks that the position stays inside the range whoever moves it, and that the parent hears of
// keys and drags but not of the program's own messages.
TEST(UserTrackbar, RangePositionAndTicksAndTheScrollsItSends) {
  RecorderWindow parent;
  HWND bar = parent.Child(TRACKBAR_CLASSW, TBS_AUTOTICKS | WS_TABSTOP, 50);
  EXPECT_EQ(SendMessageW(bar, TBM_GETRANGEMIN, 0, 0), 0);
  EXPECT_EQ(SendMessageW(bar, TBM_GETRANGEMAX, 0, 0), 100);
  SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(1, 9));
  struct Case {
    // Position asked for; expected is the one read back after it has been pulled into the range 1
    // to 9.
    LPARAM set;
    LRESULT expected;
  };
  for (const Case& c : {Case{5, 5}, Case{0, 1}, Case{12, 9}, Case{-3, 1}}) {
    SendMessageW(bar, TBM_SETPOS, TRUE, c.set);
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), c.expected) << c.set;
  }
  // Ticks: both ends and every frequency step between them.
  struct Tics {
    int freq;
    LRESULT count;
  };
  // The count is the two ends plus the steps strictly between them. With frequency 3 these are 4
  // and 7, giving 4 ticks; with 8 the first step lands on the end 9 and is not counted twice; with
  // 20 just the ends remain.
  for (const Tics& t : {Tics{1, 9}, Tics{2, 5}, Tics{3, 4}, Tics{8, 2}, Tics{20, 2}}) {
    SendMessageW(bar, TBM_SETTICFREQ, t.freq, 0);
    EXPECT_EQ(SendMessageW(bar, TBM_GETNUMTICS, 0, 0), t.count) << t.freq;
  }
  // Narrowing the range pulls the position in.
  SendMessageW(bar, TBM_SETPOS, TRUE, 9);
  SendMessageW(bar, TBM_SETRANGEMAX, TRUE, 4);
  EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 4);
  EXPECT_TRUE(parent.notes.empty());  // the program's changes send nothing

  // Keys move by the line and page sizes and tell the parent.
  SendMessageW(bar, TBM_SETRANGEMAX, TRUE, 50);
  SendMessageW(bar, TBM_SETPOS, TRUE, 10);
  // From 10 a line step of 1 gives 11, a page step of 20 gives 31, and Home goes to the low end of
  // the range, which is 1 and not 0.
  SendMessageW(bar, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 11);
  SendMessageW(bar, WM_KEYDOWN, VK_NEXT, 0);
  EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 31);
  SendMessageW(bar, WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 1);
  // Three keys send two notes apiece, the move and then TB_ENDTRACK, so the moves are at the even
  // places 0, 2 and 4.
  ASSERT_EQ(parent.notes.size(), 6u);
  EXPECT_EQ(parent.notes[0].message, (UINT)WM_HSCROLL);
  EXPECT_EQ(parent.notes[0].code, (UINT)TB_LINEDOWN);
  EXPECT_EQ(parent.notes[0].from, bar);
  EXPECT_EQ(parent.notes[1].code, (UINT)TB_ENDTRACK);
  EXPECT_EQ(parent.notes[2].code, (UINT)TB_PAGEDOWN);
  EXPECT_EQ(parent.notes[4].code, (UINT)TB_TOP);

  parent.notes.clear();
  // The drag aims at 70, past the end of the range, and both the control and the note carry the
  // clamped 50. A drag reports tracking, then the final position, then the end of tracking.
  ASSERT_TRUE(platform::UserDragTrackbar(bar, 70));
  EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 50);
  ASSERT_EQ(parent.notes.size(), 3u);
  EXPECT_EQ(parent.notes[0].code, (UINT)TB_THUMBTRACK);
  EXPECT_EQ(parent.notes[0].pos, 50);
  EXPECT_EQ(parent.notes[1].code, (UINT)TB_THUMBPOSITION);
  EXPECT_EQ(parent.notes[2].code, (UINT)TB_ENDTRACK);

  HWND vertical = parent.Child(TRACKBAR_CLASSW, TBS_VERT, 51);
  parent.notes.clear();
  platform::UserDragTrackbar(vertical, 3);
  // The orientation style decides the message: TBS_VERT sends WM_VSCROLL where the bar above sent
  // WM_HSCROLL. Using at() makes an empty vector throw instead of being read past its end.
  EXPECT_EQ(parent.notes.at(0).message, (UINT)WM_VSCROLL);
  EXPECT_FALSE(platform::UserDragTrackbar(parent.hwnd(), 3));
}

// Derives both image numbers from param, so one value identifies all the data of an item: param 1
// gives image 1 and selected image 2. A refused insertion returns null.
HTREEITEM Insert(HWND tree, HTREEITEM parent, HTREEITEM after, const char16_t* text, LPARAM param) {
  TVINSERTSTRUCTW ins{};
  ins.hParent = parent;
  ins.hInsertAfter = after;
  ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  ins.item.pszText = const_cast<LPWSTR>(text);
  ins.item.lParam = param;
  ins.item.iImage = (int)param;
  ins.item.iSelectedImage = (int)param + 1;
  return (HTREEITEM)SendMessageW(tree, TVM_INSERTITEMW, 0, (LPARAM)&ins);
}

// Walks one level of siblings in display order without going down into their children. A null
// parent means the top level, which has to be asked for with TVGN_ROOT instead of TVGN_CHILD.
// Texts over 31 characters would come back cut by the buffer.
std::vector<std::u16string> Children(HWND tree, HTREEITEM parent) {
  std::vector<std::u16string> out;
  HTREEITEM i = (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, parent ? TVGN_CHILD : TVGN_ROOT, (LPARAM)parent);
  for (; i; i = (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)i)) {
    char16_t buf[32];
    TVITEMW item{};
    item.mask = TVIF_TEXT;
    item.hItem = i;
    item.pszText = buf;
    item.cchTextMax = 32;
    SendMessageW(tree, TVM_GETITEMW, 0, (LPARAM)&item);
    out.push_back(buf);
  }
  return out;
}

TEST(UserTreeView, ItemsGoWhereTheInsertionSaysAndKeepTheirData) {
  RecorderWindow parent;
  HWND tree = parent.Child(WC_TREEVIEWW, TVS_HASLINES, 60);
  // TVI_ROOT given as the item to insert after appends, so "Search" lands behind "History". The
  // third call shows that a null parent stands for the root as well.
  HTREEITEM history = Insert(tree, TVI_ROOT, TVI_ROOT, u"History", 1);
  HTREEITEM search = Insert(tree, TVI_ROOT, TVI_ROOT, u"Search", 2);
  HTREEITEM first = Insert(tree, nullptr, TVI_FIRST, u"First", 3);
  ASSERT_TRUE(history && search && first);
  EXPECT_EQ(Children(tree, nullptr), (std::vector<std::u16string>{u"First", u"History", u"Search"}));
  HTREEITEM c = Insert(tree, history, TVI_LAST, u"c", 10);
  HTREEITEM a = Insert(tree, history, TVI_FIRST, u"a", 11);
  Insert(tree, history, a, u"b", 12);
  // The sorted place disregards letter case: "B2" goes between "b" and "c", where a comparison by
  // character code would have put it ahead of "a".
  Insert(tree, history, TVI_SORT, u"B2", 13);
  EXPECT_EQ(Children(tree, history), (std::vector<std::u16string>{u"a", u"b", u"B2", u"c"}));
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 7);
  EXPECT_EQ((HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_PARENT, (LPARAM)c), history);
  EXPECT_EQ((HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_PARENT, (LPARAM)history), nullptr);
  EXPECT_EQ((HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_PREVIOUS, (LPARAM)history), first);
  // A parent that is no item of the tree makes nothing.
  EXPECT_EQ(Insert(tree, (HTREEITEM)(uintptr_t)0x7777, TVI_LAST, u"x", 0), nullptr);

  TVITEMW item{};
  item.mask = TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
  item.hItem = history;
  ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMW, 0, (LPARAM)&item));
  EXPECT_EQ(item.lParam, 1);
  EXPECT_EQ(item.iImage, 1);
  EXPECT_EQ(item.iSelectedImage, 2);
  // This is a flag for having children, not their number; "History" has four.
  EXPECT_EQ(item.cChildren, 1);
  // The struct is reused with hItem still set to "History". The stateMask names the state bits to
  // change, here just the bold one.
  item.mask = TVIF_TEXT | TVIF_STATE;
  item.pszText = const_cast<LPWSTR>(u"Past jobs");
  item.state = TVIS_BOLD;
  item.stateMask = TVIS_BOLD;
  ASSERT_TRUE(SendMessageW(tree, TVM_SETITEMW, 0, (LPARAM)&item));
  EXPECT_EQ(Children(tree, nullptr)[1], u"Past jobs");
  EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, (WPARAM)history, TVIS_BOLD), TVIS_BOLD);
  // Text is cut to the caller's buffer.
  char16_t small[4];
  item.mask = TVIF_TEXT;
  item.pszText = small;
  item.cchTextMax = 4;
  SendMessageW(tree, TVM_GETITEMW, 0, (LPARAM)&item);
  // The buffer size includes the terminating null, so 4 leaves room for three characters.
  EXPECT_EQ(std::u16string(small), u"Pas");

  // Visible order follows expansion.
  EXPECT_EQ((HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, (LPARAM)history), search);
  // While "History" is collapsed its children are skipped and the next visible item is its sibling
  // "Search"; once expanded, its first child comes next.
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)history);
  EXPECT_EQ((HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, (LPARAM)history), a);
}

// Follows the notes a tree sends through selecting, refusing, deleting and destroying. The params
// 1 to 4 serve as names for the items, as the recorder's pos shows an item's param.
TEST(UserTreeView, SelectionAndDeletionAreNotifiedWithTheItemsData) {
  RecorderWindow parent;
  HWND tree = parent.Child(WC_TREEVIEWW, 0, 61);
  HTREEITEM top = Insert(tree, TVI_ROOT, TVI_LAST, u"Top", 1);
  HTREEITEM kid = Insert(tree, top, TVI_LAST, u"Kid", 2);
  Insert(tree, kid, TVI_LAST, u"Grandkid", 3);
  HTREEITEM other = Insert(tree, TVI_ROOT, TVI_LAST, u"Other", 4);

  // Unlike the combo box, a tree notifies its parent of a selection made by the program too, first
  // before the change and then after it.
  ASSERT_TRUE(SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)kid));
  EXPECT_EQ((HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0), kid);
  EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, (WPARAM)kid, TVIS_SELECTED), TVIS_SELECTED);
  ASSERT_EQ(parent.notes.size(), 2u);
  EXPECT_EQ(parent.notes[0].code, (UINT)TVN_SELCHANGINGW);
  EXPECT_EQ(parent.notes[1].code, (UINT)TVN_SELCHANGEDW);
  EXPECT_EQ(parent.notes[1].pos, 2);
  EXPECT_EQ(parent.notes[1].id, 61);

  // The parent may refuse a change of selection.
  parent.notes.clear();
  usertest::g_notifyAnswer = TRUE;
  EXPECT_FALSE(platform::UserPickTreeItem(tree, other));
  EXPECT_EQ((HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0), kid);
  // The answer is a global shared with the recorder window, so it must go back to 0; otherwise the
  // next pick, and trees in later tests, would have their selection refused as well.
  usertest::g_notifyAnswer = 0;
  EXPECT_TRUE(platform::UserPickTreeItem(tree, other));
  EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, (WPARAM)kid, TVIS_SELECTED), 0);

  // Deleting an item deletes its children first, each one notified with its data.
  parent.notes.clear();
  ASSERT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, (LPARAM)top));
  std::vector<int> deleted;
  // Filters by code because the deletion may bring other notes as well. The order 3, 2, 1 is
  // grandchild, child, then the item itself, so a parent can still rely on an item while its
  // children are being released.
  for (const auto& n : parent.notes)
    if (n.code == TVN_DELETEITEMW) deleted.push_back(n.pos);
  EXPECT_EQ(deleted, (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 1);
  // The handle of "Kid" became stale when its parent was deleted. The tree has to recognise that
  // and answer FALSE to both deleting and reading it.
  EXPECT_FALSE(SendMessageW(tree, TVM_DELETEITEM, 0, (LPARAM)kid));
  TVITEMW stale{};
  stale.mask = TVIF_PARAM;
  stale.hItem = kid;
  EXPECT_FALSE(SendMessageW(tree, TVM_GETITEMW, 0, (LPARAM)&stale));

  // Destroying the tree deletes what is left, notified too.
  parent.notes.clear();
  DestroyWindow(tree);
  // One note in total: "Other" is the selected item, yet destroying the tree reports its deletion
  // and no change of selection.
  ASSERT_EQ(parent.notes.size(), 1u);
  EXPECT_EQ(parent.notes[0].code, (UINT)TVN_DELETEITEMW);
  EXPECT_EQ(parent.notes[0].pos, 4);
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 0);
}

// Setting an image hands back the previous handle, so the caller can release it; the first call
// returns 0 because there was none. SS_NOTIFY is what makes the mouse release reach the parent as
// STN_CLICKED.
TEST(UserStatic, ImagesAndIconsAreKeptAndTheOldOnesReturned) {
  RecorderWindow parent;
  HWND st = parent.Child(u"Static", SS_BITMAP | SS_NOTIFY, 70);
  HANDLE b1 = reinterpret_cast<HANDLE>(0x100), b2 = reinterpret_cast<HANDLE>(0x200);
  EXPECT_EQ(SendMessageW(st, STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)b1), 0);
  EXPECT_EQ(SendMessageW(st, STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)b2), (LRESULT)b1);
  EXPECT_EQ(SendMessageW(st, STM_GETIMAGE, IMAGE_BITMAP, 0), (LRESULT)b2);
  SendMessageW(st, WM_LBUTTONUP, 0, 0);
  EXPECT_EQ(Count(parent.notes, WM_COMMAND, STN_CLICKED), 1u);
}

}  // namespace

namespace {
// Holds the compared fields by value, because the DRAWITEMSTRUCT behind lParam belongs to the
// sender and is valid only while the message is handled.
struct DrawNote {
  UINT id, type, action, state;
  HWND item;
};
// A window procedure gets no test object, so it records through these two pointers. Null means not
// recording, and the procedure checks for that.
std::vector<DrawNote>* g_draws = nullptr;
std::vector<UINT>* g_clicks = nullptr;
// Answers TRUE to WM_DRAWITEM to say the drawing is handled, without drawing anything. Clicks are
// noted by control id and still passed on to the default procedure.
LRESULT CALLBACK DrawRecorderProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_DRAWITEM && g_draws) {
    const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
    g_draws->push_back({d->CtlID, d->CtlType, d->itemAction, d->itemState, d->hwndItem});
    return TRUE;
  }
  if (m == WM_COMMAND && HIWORD(wp) == BN_CLICKED && g_clicks) g_clicks->push_back(LOWORD(wp));
  return DefWindowProcW(h, m, wp, lp);
}
}  // namespace

TEST(UserButton, AnOwnerDrawnButtonIsDrawnByItsParentAndClicksLikeAPushButton) {
  std::vector<DrawNote> draws;
  std::vector<UINT> clicks;
  g_draws = &draws;
  g_clicks = &clicks;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DrawRecorderProc;
  wc.lpszClassName = u"TovTestDrawRecorder";
  RegisterClassExW(&wc);
  HWND parent = CreateWindowExW(0, u"TovTestDrawRecorder", u"", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(parent, nullptr);
  // For a child window the menu argument carries the control id, 442, which is the number expected
  // in both the draw and the click records.
  HWND picture = CreateWindowExW(0, u"Button", u"Portrait", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 10, 10, 80, 80,
                                 parent, reinterpret_cast<HMENU>(442), nullptr, nullptr);
  ASSERT_NE(picture, nullptr);
  // The visible button may already have been drawn on creation, so earlier records are dropped.
  // Invalidating and then updating forces the paint at once, without a message loop.
  draws.clear();
  InvalidateRect(picture, nullptr, TRUE);
  UpdateWindow(picture);
  ASSERT_FALSE(draws.empty()) << "painting asks the parent to draw";
  EXPECT_EQ(draws.back().id, 442u);
  EXPECT_EQ(draws.back().type, UINT(ODT_BUTTON));
  EXPECT_EQ(draws.back().action, UINT(ODA_DRAWENTIRE));
  EXPECT_EQ(draws.back().item, picture);
  SendMessageW(picture, BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, (std::vector<UINT>{442}));
  EXPECT_EQ(SendMessageW(picture, BM_GETCHECK, 0, 0), BST_UNCHECKED) << "no check state of its own";
  EnableWindow(picture, FALSE);
  SendMessageW(picture, BM_CLICK, 0, 0);
  EXPECT_EQ(clicks.size(), 1u) << "a disabled picture takes no click";
  DestroyWindow(parent);
  // The vectors are locals of this test, so the pointers are cleared before they go out of scope
  // and later windows of this class record nothing.
  g_draws = nullptr;
  g_clicks = nullptr;
}

}  // namespace user_controls_test
