// Dialogs of the headless USER layer: templates compiled into a module and
// built by hand, the dialog procedure's messages, the modal loop with its
// hook, and what happens when nobody answers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../testmodules/restestuser/restestuser_ids.h"
#include "platform/user_test.h"
#include "test_root.h"
#include "user_test_parent.h"
#include "win32/windows.h"

namespace {

struct ChooserRecord {
  bool initialised = false;
  LPARAM initParam = 0;
  int initFocusId = 0;
  HFONT font = nullptr;
  std::vector<int> selChanges;  // the choice's selection at each CBN_SELCHANGE
  int okClicks = 0;
  bool handleCancel = true;
  std::u16string noteAtOk;
  UINT keepAtOk = 0;
};

ChooserRecord* g_rec = nullptr;

INT_PTR CALLBACK ChooserProc(HWND dlg, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_INITDIALOG: {
      g_rec = reinterpret_cast<ChooserRecord*>(lp);
      g_rec->initialised = true;
      g_rec->initParam = lp;
      g_rec->initFocusId = GetDlgCtrlID((HWND)wp);
      g_rec->font = (HFONT)SendMessageW(dlg, WM_GETFONT, 0, 0);
      SetWindowLongPtrW(dlg, DWLP_USER, lp);
      HWND choice = GetDlgItem(dlg, IDC_CHOICE);
      for (const char16_t* s : {u"Letter", u"A4", u"Legal"}) SendMessageW(choice, CB_ADDSTRING, 0, (LPARAM)s);
      SendMessageW(choice, CB_SETCURSEL, 0, 0);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == IDC_CHOICE && HIWORD(wp) == CBN_SELCHANGE) {
        g_rec->selChanges.push_back((int)SendMessageW((HWND)lp, CB_GETCURSEL, 0, 0));
        return TRUE;
      }
      if (LOWORD(wp) == IDOK) {
        ++g_rec->okClicks;
        char16_t note[64];
        GetDlgItemTextW(dlg, IDC_NOTE, note, 64);
        g_rec->noteAtOk = note;
        g_rec->keepAtOk = IsDlgButtonChecked(dlg, IDC_KEEP);
        EndDialog(dlg, 100 + SendDlgItemMessageW(dlg, IDC_CHOICE, CB_GETCURSEL, 0, 0));
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL && g_rec->handleCancel) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    case WM_NOTIFY:
      // The answer of a notification goes through DWLP_MSGRESULT.
      SetWindowLongPtrW(dlg, DWLP_MSGRESULT, 1234);
      return TRUE;
    default: return FALSE;
  }
}

class UserDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryW(u"restestuser.dll");
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    platform::SetModalDialogHook(nullptr);
    if (module_) FreeLibrary(module_);
  }
  tovtest::TempRoot root_;
  HMODULE module_ = nullptr;
};

TEST_F(UserDialog, TheTemplateBuildsTheDialogAndAHookClicksThroughIt) {
  ChooserRecord rec;
  usertest::RecorderWindow owner;
  static HWND s_dialog;
  static std::vector<std::u16string> s_entries;
  static RECT s_okRect, s_dialogRect;
  static BOOL s_ownerEnabled;
  s_entries.clear();
  platform::SetModalDialogHook([owner = owner.hwnd()](HWND dlg) {
    s_dialog = dlg;
    s_ownerEnabled = IsWindowEnabled(owner);
    GetWindowRect(dlg, &s_dialogRect);
    GetWindowRect(GetDlgItem(dlg, IDOK), &s_okRect);
    HWND choice = GetDlgItem(dlg, IDC_CHOICE);
    for (int i = 0; i < (int)SendMessageW(choice, CB_GETCOUNT, 0, 0); ++i) {
      char16_t text[32];
      SendMessageW(choice, CB_GETLBTEXT, i, (LPARAM)text);
      s_entries.push_back(text);
    }
    // The person picks "Legal", ticks Keep, types a note and clicks OK.
    EXPECT_TRUE(platform::UserPickComboItem(choice, 2));
    SendMessageW(GetDlgItem(dlg, IDC_KEEP), BM_CLICK, 0, 0);
    EXPECT_TRUE(platform::UserTypeText(GetDlgItem(dlg, IDC_NOTE), u"rush"));
    SendMessageW(GetDlgItem(dlg, IDOK), BM_CLICK, 0, 0);
  });
  INT_PTR result = DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_CHOOSER), owner.hwnd(), ChooserProc, (LPARAM)&rec);
  EXPECT_EQ(result, 102);
  EXPECT_TRUE(rec.initialised);
  EXPECT_EQ(rec.initParam, (LPARAM)&rec);
  EXPECT_NE(rec.font, nullptr);
  // The first control with a tab stop is the combo box.
  EXPECT_EQ(rec.initFocusId, IDC_CHOICE);
  // The list is sorted; the pick's notification came with the new selection.
  EXPECT_EQ(s_entries, (std::vector<std::u16string>{u"A4", u"Legal", u"Letter"}));
  EXPECT_EQ(rec.selChanges, (std::vector<int>{2}));
  EXPECT_EQ(rec.okClicks, 1);
  EXPECT_EQ(rec.noteAtOk, u"rush");
  EXPECT_EQ(rec.keepAtOk, (UINT)BST_CHECKED);
  // Owner disabled while the dialog runs, enabled again after.
  EXPECT_FALSE(s_ownerEnabled);
  EXPECT_TRUE(IsWindowEnabled(owner.hwnd()));
  // Dialog units are two pixels each; a popup's origin is its owner's client origin (100, 50).
  EXPECT_EQ(s_dialogRect.left, 100 + 20);
  EXPECT_EQ(s_dialogRect.top, 50 + 40);
  EXPECT_EQ(s_dialogRect.right - s_dialogRect.left, 320);
  EXPECT_EQ(s_okRect.left - s_dialogRect.left, 100);
  EXPECT_EQ(s_okRect.top - s_dialogRect.top, 144);
  EXPECT_EQ(s_okRect.bottom - s_okRect.top, 28);
  // The dialog is gone once the loop returns.
  EXPECT_FALSE(IsWindow(s_dialog));
}

TEST_F(UserDialog, EndDialogFromTheHookEndsTheLoopWithItsResult) {
  ChooserRecord rec;
  platform::SetModalDialogHook([](HWND dlg) {
    EXPECT_EQ(usertest::WindowText(dlg), u"Choose");
    EXPECT_TRUE(IsWindowVisible(dlg));
    EXPECT_TRUE(EndDialog(dlg, 7));
  });
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_CHOOSER), nullptr, ChooserProc, (LPARAM)&rec), 7);
  EXPECT_EQ(rec.okClicks, 0);
}

TEST_F(UserDialog, AKeyPostedToTheDialogGoesThroughItsLoop) {
  ChooserRecord rec;
  platform::SetModalDialogHook([](HWND dlg) {
    PostMessageW(GetDlgItem(dlg, IDC_NOTE), WM_KEYDOWN, VK_RETURN, 0);
  });
  // Return presses the default button (OK): the selection was entry 0.
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_CHOOSER), nullptr, ChooserProc, (LPARAM)&rec), 100);
  EXPECT_EQ(rec.okClicks, 1);
}

TEST_F(UserDialog, ADialogNobodyAnswersIsClosedAsTheCloseBoxWould) {
  struct Case {
    bool handleCancel;
    INT_PTR expected;
  };
  // With a Cancel handler, the dialog's own answer; without one, IDCANCEL all the same.
  for (const Case& c : {Case{true, IDCANCEL}, Case{false, IDCANCEL}}) {
    ChooserRecord rec;
    rec.handleCancel = c.handleCancel;
    EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_CHOOSER), nullptr, ChooserProc, (LPARAM)&rec), c.expected);
    EXPECT_EQ(rec.okClicks, 0);
  }
}

TEST_F(UserDialog, AMissingTemplateFailsWithMinusOne) {
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(999), nullptr, ChooserProc, 0), -1);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(CreateDialogParamW(module_, MAKEINTRESOURCEW(999), nullptr, ChooserProc, 0), nullptr);
}

TEST_F(UserDialog, AModelessDialogAnswersThroughDwlpMsgResultAndStaysUntilDestroyed) {
  ChooserRecord rec;
  HWND dlg = CreateDialogParamW(module_, MAKEINTRESOURCEW(IDD_CHOOSER), nullptr, ChooserProc, (LPARAM)&rec);
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(rec.initialised);
  EXPECT_EQ(GetWindowLongPtrW(dlg, DWLP_USER), (LONG_PTR)&rec);
  NMHDR hdr{GetDlgItem(dlg, IDC_LEVEL), IDC_LEVEL, (UINT)NM_CLICK};
  EXPECT_EQ(SendMessageW(dlg, WM_NOTIFY, IDC_LEVEL, (LPARAM)&hdr), 1234);
  // The classic "Plain" dialog has no procedure of its own worth noting; the
  // modeless one keeps running after EndDialog until it is destroyed.
  EXPECT_TRUE(EndDialog(dlg, 5));
  EXPECT_TRUE(IsWindow(dlg));
  EXPECT_FALSE(IsWindowVisible(dlg));
  RECT r{0, 0, 4, 8};
  ASSERT_TRUE(MapDialogRect(dlg, &r));
  EXPECT_EQ(r.right, 8);
  EXPECT_EQ(r.bottom, 16);
  EXPECT_TRUE(DestroyWindow(dlg));
  EXPECT_FALSE(EndDialog(dlg, 5));
  // EndDialog is only for dialogs.
  usertest::RecorderWindow plain;
  EXPECT_FALSE(EndDialog(plain.hwnd(), 1));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_WINDOW_NOT_DIALOG);
}

TEST_F(UserDialog, TheClassicTemplateOfTheModuleIsReadToo) {
  HWND dlg = CreateDialogParamW(module_, MAKEINTRESOURCEW(IDD_PLAIN), nullptr, nullptr, 0);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(usertest::WindowText(dlg), u"Plain");
  HWND go = GetDlgItem(dlg, 7);
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(usertest::WindowText(go), u"Go");
  char16_t cls[16];
  GetClassNameW(go, cls, 16);
  EXPECT_EQ(std::u16string(cls), u"Button");
  DestroyWindow(dlg);
}

// A classic template built by hand, byte by byte: the style, the item
// records on DWORD boundaries, class atoms and names, creation data.
std::vector<uint8_t> HandTemplate(const char16_t* secondClass) {
  std::vector<uint8_t> b;
  auto u16 = [&](uint16_t v) {
    b.push_back(v & 0xFF);
    b.push_back(v >> 8);
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  auto text = [&](const char16_t* s) {
    for (; *s; ++s) u16(*s);
    u16(0);
  };
  auto align = [&] {
    while (b.size() % 4) b.push_back(0);
  };
  u32(WS_POPUP | WS_CAPTION | DS_SETFONT);  // style
  u32(0);                                    // extended style
  u16(2);                                    // two items
  u16(3), u16(4), u16(50), u16(30);          // x, y, cx, cy
  u16(0);                                    // no menu
  u16(0);                                    // the dialog class
  text(u"Hand");                             // caption
  u16(9);                                    // point size
  text(u"Face");                             // typeface
  align();
  u32(WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX);
  u32(0);
  u16(1), u16(2), u16(40), u16(10);
  u16(501);
  u16(0xFFFF), u16(0x0080);  // Button by atom
  text(u"Tick");
  u16(4), u16(0xABCD);  // creation data: its size word and one word
  align();
  u32(WS_CHILD | WS_VISIBLE);
  u32(WS_EX_CLIENTEDGE);
  u16(1), u16(14), u16(40), u16(10);
  u16(502);
  text(secondClass);
  u16(0xFFFF), u16(33);  // an ordinal title (a resource id)
  u16(0);
  return b;
}

TEST_F(UserDialog, AHandBuiltClassicTemplateIsReadAtItsOffsets) {
  auto bytes = HandTemplate(u"msctls_trackbar32");
  HWND dlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr, nullptr, 0);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(usertest::WindowText(dlg), u"Hand");
  HWND tick = GetDlgItem(dlg, 501);
  HWND slider = GetDlgItem(dlg, 502);
  ASSERT_TRUE(tick && slider);
  EXPECT_EQ(usertest::WindowText(tick), u"Tick");
  EXPECT_EQ(usertest::WindowText(slider), u"");
  EXPECT_EQ(GetWindowLongW(slider, GWL_EXSTYLE), WS_EX_CLIENTEDGE);
  EXPECT_EQ(GetWindowLongW(tick, GWL_STYLE) & BS_TYPEMASK, BS_AUTOCHECKBOX);
  RECT r;
  GetWindowRect(slider, &r);
  EXPECT_EQ(r.left, 2 * 3 + 2 * 1);
  EXPECT_EQ(r.top, 2 * 4 + 2 * 14);
  EXPECT_EQ(SendMessageW(slider, TBM_GETRANGEMAX, 0, 0), 100);
  // Tab order is template order.
  EXPECT_EQ(GetWindow(tick, GW_HWNDNEXT), slider);
  DestroyWindow(dlg);

  // A control of a class nobody registered fails the whole dialog.
  auto unknown = HandTemplate(u"NoSuchControl");
  EXPECT_EQ(CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(unknown.data()), nullptr, nullptr, 0),
            nullptr);
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(unknown.data()), nullptr, nullptr, 0),
            -1);
}

}  // namespace
