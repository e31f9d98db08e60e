// The settings-information page of a print-proof queue made from the UI
// module's template: its texts, the page block that lives with the page, the
// link's cursor, underline and colours (purple once visited, also on a page
// opened later), the address it opens from the queue's setting (web pages
// only), and the page left as its template without a UI object.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/ui.h"
#include "test_queue.h"
#include "ui/core/jx_print_ui.h"
#include "ui/jobstorage/pirra_tab.h"
#include "win32/gdi.h"
#include "win32/memory.h"
#include "win32/prsht.h"
#include "win32/spooler.h"
#include "win32/windows.h"
#include "window_dump.h"

namespace {

using P = CJXPirraTab;
using tovuitest::DumpedControl;

class PirraPage : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Queue(u"Proofs");
  }
  void SetUp() override {
    tovtest::QueueTest::SetUp();
    module_ = LoadLibraryExW(u"tovui.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(module_, nullptr);
    heap_ = HeapCreate(0, 0, 0);
    param_.cbSize = sizeof param_;
    param_.hPrinter = printer_;
    param_.hModule = module_;
    param_.hOEMHeap = heap_;
    // The sheet's frame the pages sit in.
    parent_ = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 800, 700, nullptr, nullptr, nullptr,
                              nullptr);
    ASSERT_NE(parent_, nullptr);
    platform::ui::ClearJournal();
  }
  void TearDown() override {
    for (HWND page : pages_)
      if (IsWindow(page)) DestroyWindow(page);
    if (parent_) DestroyWindow(parent_);
    tabs_.clear();
    if (heap_) HeapDestroy(heap_);
    if (module_) FreeLibrary(module_);
  }
  // A page over its own tab object; `ui` false: a context without the UI
  // object.
  HWND Open(bool ui = true) {
    tabs_.push_back(std::make_unique<P>());
    contexts_.push_back(std::make_unique<PageContext>());
    P* tab = tabs_.back().get();
    tab->SetPageParam(&param_);
    PageContext* context = contexts_.back().get();
    context->tab = tab;
    context->ui = ui ? &ui_ : nullptr;
    PROPSHEETPAGEW psp{};
    psp.dwSize = sizeof psp;
    psp.lParam = reinterpret_cast<LPARAM>(context);
    HWND page = CreateDialogParamW(module_, MAKEINTRESOURCEW(P::kTemplate), parent_, P::DialogProc,
                                   reinterpret_cast<LPARAM>(&psp));
    EXPECT_NE(page, nullptr);
    pages_.push_back(page);
    return page;
  }
  // The link's text colour as the page answers WM_CTLCOLORSTATIC.
  static COLORREF LinkColour(HWND page) {
    HDC dc = GetDC(page);
    SetTextColor(dc, RGB(1, 2, 3));
    SendMessageW(page, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, P::kLink)));
    const COLORREF colour = GetTextColor(dc);
    ReleaseDC(page, dc);
    return colour;
  }
  static bool Underlined(HWND link) {
    LOGFONTW font{};
    auto* handle = reinterpret_cast<HFONT>(SendMessageW(link, WM_GETFONT, 0, 0));
    return handle && GetObjectW(handle, sizeof font, &font) == int(sizeof font) && font.lfUnderline;
  }
  static void ClickLink(HWND page) {
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(P::kLink, STN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, P::kLink)));
  }
  std::vector<std::u16string> Opened() {
    std::vector<std::u16string> out;
    for (const auto& e : platform::ui::Journal())
      if (e.kind == platform::ui::Kind::Shell) out.push_back(e.text);
    return out;
  }
  void SetLink(std::u16string address) {
    ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData", P::kLinkValue, REG_SZ,
                                reinterpret_cast<BYTE*>(address.data()),
                                DWORD((address.size() + 1) * sizeof(char16_t))),
              DWORD(ERROR_SUCCESS));
  }

  HMODULE module_ = nullptr;
  HANDLE heap_ = nullptr;
  OEMUIPSPARAM param_{};
  HWND parent_ = nullptr;
  CJXPrintUI ui_;
  std::vector<std::unique_ptr<P>> tabs_;
  std::vector<std::unique_ptr<PageContext>> contexts_;
  std::vector<HWND> pages_;
};

TEST_F(PirraPage, ShowsItsTextsAndKeepsItsBlockWhileOpen) {
  HWND page = Open();
  EXPECT_EQ(DumpedControl(page, P::kPrinterName), "Static id=1022 \"JX Print Preview\" visible");
  EXPECT_EQ(DumpedControl(page, P::kIntro),
            "Static id=986 \"There are no user-changeable settings available here.\" visible");
  EXPECT_EQ(DumpedControl(page, P::kGuide),
            "Static id=987 \"To change settings, return to the Print dialog and click 'OK' or 'Print' to send your "
            "print job to JX Folvent Studio. JX Folvent Studio will then allow you to modify printer settings and "
            "immediately view how they will affect your print job; all before actually sending your job to the "
            "printer.\" visible");
  EXPECT_EQ(DumpedControl(page, P::kLink), "Static id=988 \"More about print proofs on the web\" visible focus");
  EXPECT_NE(GetWindowLongW(GetDlgItem(page, P::kLink), GWL_STYLE) & SS_NOTIFY, 0);
  P* tab = tabs_.back().get();
  ASSERT_NE(tab->pageBlock(), nullptr);
  EXPECT_EQ(HeapSize(heap_, 0, tab->pageBlock()), SIZE_T(4));
  EXPECT_EQ(*static_cast<const uint32_t*>(tab->pageBlock()), 0u);
  DestroyWindow(page);
  EXPECT_EQ(tab->pageBlock(), nullptr) << "the block goes with the page";
}

// Without the UI object the page is its template: no texts, no link.
TEST_F(PirraPage, WithoutTheUiObjectThePageStaysAsItsTemplate) {
  HWND page = Open(false);
  EXPECT_EQ(DumpedControl(page, P::kPrinterName), "Static id=1022 \"\" visible");
  EXPECT_EQ(DumpedControl(page, P::kIntro), "Static id=986 \"\" visible");
  EXPECT_EQ(tabs_.back()->pageBlock(), nullptr);
  EXPECT_EQ(LinkColour(page), RGB(1, 2, 3));
  ClickLink(page);
  EXPECT_TRUE(Opened().empty());
  EXPECT_FALSE(P::LinkVisited());
}

// Hand cursor, underline while the mouse is over the link and its capture
// held, normal again once it leaves.
TEST_F(PirraPage, TheLinkFollowsTheMouse) {
  HWND page = Open();
  HWND link = GetDlgItem(page, P::kLink);
  EXPECT_EQ(SendMessageW(link, WM_SETCURSOR, reinterpret_cast<WPARAM>(link), 0), TRUE);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
  EXPECT_FALSE(Underlined(link));
  SendMessageW(link, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
  EXPECT_TRUE(Underlined(link));
  EXPECT_EQ(GetCapture(), link);
  SendMessageW(link, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
  EXPECT_TRUE(Underlined(link)) << "still over the link";
  SendMessageW(link, WM_MOUSEMOVE, 0, MAKELPARAM(-40, -40));
  EXPECT_FALSE(Underlined(link));
  EXPECT_NE(GetCapture(), link);
}

// Blue until clicked, then purple, also on a page opened afterwards; the
// click opens the default address.
TEST_F(PirraPage, AClickOpensTheAddressAndTurnsTheLinkPurple) {
  HWND page = Open();
  ASSERT_FALSE(P::LinkVisited()) << "each test runs in a process of its own";
  EXPECT_EQ(LinkColour(page), P::kLinkColour);
  EXPECT_EQ(LinkColour(page), RGB(0, 0, 192));
  ClickLink(page);
  EXPECT_EQ(Opened(), (std::vector<std::u16string>{u"open https://www.morvane-tessaly.example/print-proof"}));
  EXPECT_EQ(LinkColour(page), RGB(128, 0, 128));
  DestroyWindow(page);
  HWND later = Open();
  EXPECT_EQ(LinkColour(later), RGB(128, 0, 128));
  SendMessageW(later, WM_COMMAND, MAKEWPARAM(P::kIntro, STN_CLICKED), 0);
  EXPECT_EQ(Opened().size(), 1u) << "other commands open nothing";
}

// The queue's setting names the address; only web pages are opened.
TEST_F(PirraPage, TheAddressComesFromTheQueueAndMustBeAWebPage) {
  struct Case {
    const char16_t* setting;
    const char16_t* opened;  // null: nothing
  } cases[] = {{u"http://proof.example/help", u"open http://proof.example/help"},
               {u"HTTPS://proof.example/a?b=c", u"open HTTPS://proof.example/a?b=c"},
               {u"file:///C:/Windows/notepad.exe", nullptr},
               {u"C:\\Windows\\System32\\cmd.exe", nullptr},
               {u"https://proof.example/a b", nullptr},
               {u"https://", nullptr}};
  for (const Case& c : cases) {
    SetLink(c.setting);
    platform::ui::ClearJournal();
    HWND page = Open();
    ClickLink(page);
    if (c.opened) EXPECT_EQ(Opened(), (std::vector<std::u16string>{c.opened}));
    else EXPECT_TRUE(Opened().empty()) << platform::ToUtf8(c.setting);
    EXPECT_EQ(P::LinkAddress(printer_).empty(), c.opened == nullptr);
    DestroyWindow(page);
  }
}

}  // namespace
