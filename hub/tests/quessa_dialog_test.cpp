// The hub's dialog framework against its own resource module: templates of
// right-to-left languages, "RCLID_" texts, the gradient push buttons as
// pictures, help, the internal-error box, the title and the suppressor of
// the next standard dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "png_reader.h"
#include "hub/printing_extension.h"
#include "hub/quessa_dialog.h"
#include "hub/resource_loader.h"
#include "hub/volatile_store.h"
#include "hub_fakes.h"
#include "platform/ui.h"
#include "platform/ui_render.h"
#include "platform/user_test.h"
#include "test_queue.h"
#include "win32/registry.h"
#include "win32/shell.h"
#include "win32/threads.h"

// The pictures draw text, and fontconfig keeps its configuration cache for
// the life of the process: not a leak of the package's code.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace quessa_dialog_test {

// SetLanguage writes LangId below this key, and the Arabic test expects an extension created
// afterwards to report that language. The text has to stay the key the hub reads, or the language
// cases would run with the default language.
constexpr const char16_t* kSettingsKey = u"Software\\Morvane-Tessaly\\JX Print Settings";

// Widens the 16-bit LANGID to a DWORD first, because the value is stored as REG_DWORD and needs
// four bytes. Call it before the ExtensionRef that should see the language. A failing ASSERT_EQ
// leaves just this helper, and the calling test goes on.
void SetLanguage(LANGID language) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  DWORD value = language;
  RegSetValueExW(key, u"LangId", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

// Returns the window's text, or an empty string when GetWindowTextW gives nothing. The buffer
// holds 400 units with the terminator, so a text longer than 399 comes back cut.
std::u16string Text(HWND hwnd) {
  char16_t buffer[400] = {};
  int n = GetWindowTextW(hwnd, buffer, 400);
  return std::u16string(buffer, n > 0 ? n : 0);
}

// A dialog whose behaviour at the moment it is up the test gives.
struct ProbeDialog : QuessaDialog {
  using QuessaDialog::QuessaDialog;
  std::function<void(ProbeDialog&)> onInit;
  bool ended = false;
  // Notes that the dialog has its result before passing the call on. Show reads the flag after the
  // test's callback and then leaves the dialog alone, so a result such as IDOK is not followed by
  // an IDCANCEL.
  void EndDialog(INT_PTR result) override {
    ended = true;
    QuessaDialog::EndDialog(result);
  }
  // The base class sets the dialog up first, so the callback finds its controls and buttons in
  // place. An unset callback has to be skipped, since calling an empty std::function throws.
  BOOL OnInitDialog(WPARAM w, LPARAM l) override {
    BOOL r = QuessaDialog::OnInitDialog(w, l);
    if (onInit) onInit(*this);
    return r;
  }
};

// Fixture for the tests that need a queue's extension or a window. Script prepares the answers of
// the simulated person, Show runs one modal dialog around a callback, and TearDown removes the
// hooks and turns leftover user-interface problems into failures.
class DialogFramework : public tovtest::QueueTest {
 protected:
  // A script that does not parse fails with the parser's own message and leaves the earlier script
  // in place. The ASSERT returns from this helper alone, so the test body continues after it.
  void Script(const std::string& text) {
    std::string error;
    auto script = platform::ui::UserScript::Parse(text, &error);
    ASSERT_TRUE(script.has_value()) << error;
    platform::ui::SetScript(std::move(*script));
  }
  // The hook goes first because the lambdas given to it refer to locals of a finished test. A test
  // whose own expectations held can still fail here, as each problem the reset reports becomes a
  // failure.
  void TearDown() override {
    platform::SetModalDialogHook({});
    platform::SetMessageBoxResponder({});
    for (auto& problem : platform::ui::ResetForTest()) ADD_FAILURE() << problem;
  }
  // Shows the template with a dialog of the queue's extension; `up` runs
  // once the dialog is up, then the dialog ends with IDCANCEL unless `up`
  // ended it.
  INT_PTR Show(UINT templateId, const std::function<void(HWND, ProbeDialog&)>& up, LPARAM init = 0) {
    // Declared before the dialog so that it is destroyed after it: the dialog works with the
    // pointer taken from this reference.
    hub::ExtensionRef ext(u"Office");
    ProbeDialog dialog(ext.get());
    // The hook captures `up` and `dialog` by reference, which is why it is replaced by an empty
    // one before Show returns. An ASSERT that fails inside `up` leaves just the callback; control
    // comes back here and the dialog is still ended.
    platform::SetModalDialogHook([&](HWND hwnd) {
      up(hwnd, dialog);
      // This is the system's function and not the override, so `ended` stays false and Show
      // returns IDCANCEL.
      if (!dialog.ended) ::EndDialog(hwnd, IDCANCEL);
    });
    INT_PTR r = ShowQuessaDialog(&dialog, nullptr, templateId, init);
    platform::SetModalDialogHook({});
    return r;
  }
  hubtest::RecordingServices services_;
};

// A template id below 500 moves up by 500 when the language is written from right to left: Arabic
// turns 102 into 602 and 499 into 999. Ids from 500 on stay, so 600 does not become 1100. English
// and German keep the id asked for, and a null loader counts as such a language too.
TEST(DialogTemplates, RightToLeftLanguagesOpenTheTwinBelow500) {
  struct Case {
    LANGID language;
    UINT asked, opened;
  } cases[] = {
      {0x0409, 102, 102}, {0x0401, 102, 602}, {0x0401, 600, 600}, {0x0C01, 105, 605},
      {0x040D, 110, 610}, {0x0407, 106, 106}, {0x0401, 499, 999}, {0x0401, 500, 500},
  };
  for (const Case& c : cases) {
    QPrint::ResourceLoader loader;
    loader.setLanguage(c.language);
    EXPECT_EQ(hub::DialogTemplateFor(c.asked, &loader), c.opened) << std::hex << c.language << " " << std::dec << c.asked;
  }
  EXPECT_EQ(hub::DialogTemplateFor(105, nullptr), 105u);
}

// The digits after the mark are read up to the first other character, so "RCLID_27x" gives string
// 27. `found` tells whether the text carried the mark, not whether the string exists: 9999 yields
// an empty text with `found` true, while "Status:" comes back unchanged with false.
TEST_F(DialogFramework, MarkedTextsBecomeTheirStrings) {
  hub::ExtensionRef ext(u"Office");
  const QPrint::ResourceLoader* loader = ext->resourceLoader();
  struct Case {
    std::u16string text, expected;
    bool found;
  } cases[] = {
      {u"RCLID_68", u"Destination:", true},
      {u"RCLID_", u"", true},           // string 0: none
      {u"RCLID_9999", u"", true},       // a missing string: empty
      {u"RCLID_27x", u"Printer Selection", true},
      {u"Status:", u"Status:", false},
      {u"", u"", false},
  };
  for (const Case& c : cases) {
    bool found = false;
    EXPECT_EQ(hub::LocalizedText(c.text, loader, &found), c.expected) << std::string(c.text.begin(), c.text.end());
    EXPECT_EQ(found, c.found);
  }
  // In a template: control 1021 of the status dialog says "RCLID_68".
  std::u16string label, status;
  Show(105, [&](HWND dialog, ProbeDialog&) {
    label = Text(GetDlgItem(dialog, 1021));
    status = Text(GetDlgItem(dialog, 1022));
  });
  EXPECT_EQ(label, u"Destination:");
  EXPECT_EQ(status, u"Status:");
}

TEST_F(DialogFramework, AnArabicInterfaceOpensTheMirroredTwin) {
  // Has to come before the extension is created. The ASSERT on the loader's language stops the
  // test early if the setting was not taken over, since the expectations below would then fail for
  // an unrelated reason.
  SetLanguage(0x0401);
  hub::ExtensionRef ext(u"Office");
  ASSERT_EQ(ext->resourceLoader()->language(), 0x0401);
  LONG_PTR exStyle = 0;
  std::u16string label;
  Show(105, [&](HWND dialog, ProbeDialog&) {
    exStyle = GetWindowLongPtrW(dialog, GWL_EXSTYLE);
    label = Text(GetDlgItem(dialog, 1021));
  });
  EXPECT_TRUE(exStyle & WS_EX_LAYOUTRTL) << "template 605, the twin";
  EXPECT_EQ(label, u"Destination:") << "English strings where Arabic has none";
  bool found = false;
  // The mirrored style alone does not prove which template was used, so the journal is searched
  // for a dialog with id 605, which is 105 plus 500.
  for (auto& e : platform::ui::Journal()) found = found || (e.kind == platform::ui::Kind::Dialog && e.id == 605);
  EXPECT_TRUE(found) << platform::ui::JournalText();
}

// IDOK gets scheme 2 and the other buttons scheme 1. The default flag goes to the first button in
// the list, so in template 105, which has no OK, Cancel is the default although its scheme is
// still 1.
TEST_F(DialogFramework, PushButtonsGetTheirSchemesAndTheFirstIsDefault) {
  struct Expect {
    int id, scheme;
    bool isDefault;
  };
  struct Case {
    UINT templateId;
    std::vector<Expect> buttons;
  } cases[] = {
      {106, {{IDOK, 2, true}, {IDCANCEL, 1, false}, {IDHELP, 1, false}}},
      {110, {{IDOK, 2, true}, {IDCANCEL, 1, false}}},
      {105, {{IDCANCEL, 1, true}}},  // no OK: Cancel carries the default flag
  };
  for (const Case& c : cases) {
    Show(c.templateId, [&](HWND dialog, ProbeDialog& d) {
      // The count must match exactly, so an additional control attached as owner-drawn would fail
      // here even though the listed buttons are right.
      EXPECT_EQ(d.attachedCount(), c.buttons.size()) << c.templateId;
      for (const Expect& e : c.buttons) {
        // The cast gives null both when nothing is attached for the id and when the attached
        // object is of another type. The window property checked below must hold this same object.
        auto* b = dynamic_cast<ProsumerButton*>(d.FindOwnerDrawControl(e.id));
        ASSERT_NE(b, nullptr) << c.templateId << " " << e.id;
        EXPECT_EQ(b->scheme(), e.scheme);
        EXPECT_EQ(b->isDefault(), e.isDefault) << c.templateId << " " << e.id;
        EXPECT_EQ(b->textColour(), RGB(255, 255, 255));
        EXPECT_EQ(GetPropW(GetDlgItem(dialog, e.id), kQuesOwnerDrawProperty), b);
      }
      LOGFONTW font{};
      ASSERT_NE(d.boldFont(), nullptr);
      ASSERT_TRUE(GetObjectW(d.boldFont(), sizeof font, &font));
      EXPECT_EQ(font.lfWeight, 700);
      EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(dialog, c.buttons[0].id), WM_GETFONT, 0, 0)),
                d.boldFont());
      // The stretch area reaches the client's bottom; the background ends at its top.
      RECT client{}, stretch{};
      // GetWindowRect answers in screen coordinates and GetClientRect in client ones, so both
      // corners of the stretch control are converted before they are compared.
      GetClientRect(dialog, &client);
      GetWindowRect(GetDlgItem(dialog, kDialogStretchControl), &stretch);
      POINT top{stretch.left, stretch.top}, bottom{stretch.right, stretch.bottom};
      ScreenToClient(dialog, &top);
      ScreenToClient(dialog, &bottom);
      EXPECT_EQ(bottom.y, client.bottom);
      EXPECT_EQ(bottom.x - top.x, client.right - client.left);
      EXPECT_EQ(d.backgroundRect().bottom, top.y);
    });
  }
}

// The colour of a scheme at a pixel of a PNG, with a step of the gradient's rounding.
bool Near(COLORREF a, COLORREF b, int tolerance) {
  // Compares channel by channel, with the tolerance included: at 3, a red of 252 still passes for
  // 255 and 251 does not. One channel too far off is enough to fail.
  return std::abs(int(GetRValue(a)) - int(GetRValue(b))) <= tolerance &&
         std::abs(int(GetGValue(a)) - int(GetGValue(b))) <= tolerance &&
         std::abs(int(GetBValue(a)) - int(GetBValue(b))) <= tolerance;
}

// The rectangles and the picture are taken while the dialog is up, because the windows are gone
// once Show returns. The pixels are then checked against the scheme tables, so a change of a
// scheme's colours needs no change here.
TEST_F(DialogFramework, TheButtonsAsAPictureShowTheirSchemeColours) {
  const std::filesystem::path file = std::filesystem::path(root_.path()) / "share-connection.png";
  RECT ok{}, cancel{}, help{};
  // Maps from screen to client coordinates; the null window stands for the screen, and the 2 makes
  // the call convert the rectangle as two points.
  auto clientRect = [](HWND dialog, int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  Show(106, [&](HWND dialog, ProbeDialog&) {
    ok = clientRect(dialog, IDOK);
    cancel = clientRect(dialog, IDCANCEL);
    help = clientRect(dialog, IDHELP);
    ASSERT_TRUE(platform::ui::RenderToPng(dialog, file));
  });
  ASSERT_EQ(std::system(("pngcheck -q '" + file.string() + "' > /dev/null 2>&1").c_str()), 0);
  tovtest::Png png;
  ASSERT_TRUE(tovtest::ReadPng(file.string(), &png));
  // The picture holds the client area (a frame may surround it): find the
  // offset from the outline's top row.
  const ButtonScheme& green = ProsumerButtonScheme(2);
  const ButtonScheme& blue = ProsumerButtonScheme(1);
  int dx = -1, dy = -1;
  // Tries shifts row by row and stops at the first that fits, as both loops also test `dx`. A fit
  // needs two pixels of the OK button in its middle column: the outline colour in the top row and
  // the plain lower colour three rows above the bottom.
  for (int oy = 0; oy <= 40 && dx < 0; ++oy)
    for (int ox = 0; ox <= 20 && dx < 0; ++ox) {
      const int cx = (ok.left + ok.right) / 2 + ox;
      if (cx < png.width && ok.top + oy < png.height && png.At(cx, ok.bottom - 3 + oy) == green.colours[2] &&
          png.At(cx, ok.top + oy) == green.colours[3])
        dx = ox, dy = oy;
    }
  ASSERT_GE(dx, 0) << "no green button found";
  struct Case {
    RECT rect;
    const ButtonScheme* scheme;
    const char* name;
  } cases[] = {{ok, &green, "OK"}, {cancel, &blue, "Cancel"}, {help, &blue, "Help"}};
  for (const Case& c : cases) {
    const int cx = (c.rect.left + c.rect.right) / 2 + dx;
    const int top = c.rect.top + dy, bottom = c.rect.bottom + dy;
    EXPECT_EQ(png.At(cx, top), c.scheme->colours[3]) << c.name << ": the outline";
    EXPECT_EQ(png.At(cx, bottom - 3), c.scheme->colours[2]) << c.name << ": the plain lower half";
    EXPECT_TRUE(Near(png.At(cx, top + 1), c.scheme->colours[0], 3)) << c.name << ": the upper half starts at c0";
    // The face's left column below the upper half: c4 to c5 from top to bottom.
    EXPECT_TRUE(Near(png.At(c.rect.left + 1 + dx, bottom - 4), c.scheme->colours[5], 3)) << c.name;
    // The label is white somewhere on its middle row.
    bool white = false;
    // The whole middle row is scanned because the position of the letters depends on the font in
    // use; one pure white pixel is enough.
    for (int x = c.rect.left + dx; x < c.rect.right + dx; ++x)
      white = white || png.At(x, (top + bottom) / 2) == RGB(255, 255, 255);
    EXPECT_TRUE(white) << c.name << ": the label";
  }
  // The background: white at the top right corner of the client area.
  EXPECT_TRUE(Near(png.At(ok.right + dx + 2, dy + 1), RGB(255, 255, 255), 4));
}

TEST_F(DialogFramework, TheAnimationCyclesItsFiftyFiveFramesAndIsPictured) {
  const std::filesystem::path file = std::filesystem::path(root_.path()) / "status.png";
  RECT place{};
  // The start value 99 makes sure that the 0 expected below was really read from the animation.
  size_t frames = 0, afterAll = 99;
  Show(105, [&](HWND dialog, ProbeDialog& d) {
    HWND control = GetDlgItem(dialog, 290);
    auto* anim = new AnimatingOwnerDrawBitmap(control, 290);
    ASSERT_TRUE(d.AttachOwnerDrawControl(control, anim));
    frames = anim->LoadFrames(d.extension()->resourceLoader()->module());
    // As many steps as there are frames: the index runs from 0 through 54 and wraps to 0, while
    // the picture on the screen is still that of frame 54. The control's rectangle is read after
    // the frames are loaded because loading gives it its size.
    for (size_t i = 0; i < kAnimationFrameCount; ++i) anim->NextFrame();
    afterAll = anim->nextIndex();
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
    ASSERT_TRUE(platform::ui::RenderToPng(dialog, file));
  });
  EXPECT_EQ(frames, 55u);
  EXPECT_EQ(afterAll, 0u) << "back to the first frame after the last";
  EXPECT_EQ(place.right - place.left, 32) << "the control takes the frame's size";
  tovtest::Png png;
  ASSERT_TRUE(tovtest::ReadPng(file.string(), &png));
  // The last frame shown is 54: its dot sits just above the ring's right end.
  // Frame 0's dot is at (26, 15) of the picture; look for frame 54's dot
  // colour near there and the ring's colour on its left.
  const COLORREF dot = RGB(0x37, 0x79, 0x2A), ring = RGB(0x3B, 0x9B, 0xD0);
  // Looks for exact colours anywhere in the picture, so the test does not depend on where a frame
  // around the client area puts the control.
  bool sawDot = false, sawRing = false;
  for (int y = 0; y < png.height; ++y)
    for (int x = 0; x < png.width; ++x) {
      sawDot = sawDot || png.At(x, y) == dot;
      sawRing = sawRing || png.At(x, y) == ring;
    }
  EXPECT_TRUE(sawDot);
  EXPECT_TRUE(sawRing);
}

// The help is asked for twice per case, once by WM_HELP and once by calling OnHelp, so a control
// with a page must leave two Help entries in the journal and control 4242 none. OnHelp answers 1
// for both.
TEST_F(DialogFramework, HelpOpensTheRowsPageAndNothingForOtherControls) {
  hub::ExtensionRef ext(u"Office");
  // Set on the test's own reference, which stays alive during Show. The dialog's reference to
  // "Office" reaches the same settings, and so finds this help file.
  ext->selectionSettings()->winHelpFile = u"C:\\Help\\TOVSIB42EN.CHM";
  struct Case {
    int control;
    const char16_t* page;  // null: nothing opened
  } cases[] = {{1061, u"C:\\Help\\TOVSIB42EN.CHM::/210.html"}, {4242, nullptr}};
  for (const Case& c : cases) {
    platform::ui::ClearJournal();
    LRESULT answer = -1;
    BOOL direct = 0;
    Show(110, [&](HWND dialog, ProbeDialog& d) {
      HELPINFO info{};
      info.cbSize = sizeof info;
      info.iContextType = HELPINFO_WINDOW;
      info.iCtrlId = c.control;
      answer = SendMessageW(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
      direct = d.OnHelp(0, &info);
    });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(direct, 1) << "handled either way";
    int opened = 0;
    for (auto& e : platform::ui::Journal()) {
      if (e.kind != platform::ui::Kind::Help) continue;
      ++opened;
      if (c.page) {
        EXPECT_NE(e.text.find(c.page), std::u16string::npos) << platform::ui::JournalLine(e);
      }
    }
    EXPECT_EQ(opened, c.page ? 2 : 0) << platform::ui::JournalText();
  }
  // Closes the help windows the loop opened, so that none is left when the fixture resets the user
  // interface.
  HtmlHelpW(nullptr, nullptr, HH_CLOSE_ALL, 0);
}

// A path with blanks, and one with a quote followed by a switch, must come out of the command line
// as one argument, equal to the path that went in. The viewer's own path is the first argument.
TEST(HelpViewer, TheViewerOfTheWindowsFolderGetsTheFileAsOneArgument) {
  for (const std::u16string file : {u"C:\\Help\\TOVSIB42EN.CHM", u"C:\\Program Files\\Help\\a b.chm",
                                    u"C:\\x\\odd\" /switch.chm"}) {
    std::u16string application;
    const std::u16string line = hub::HelpViewerCommandLine(file, &application);
    EXPECT_EQ(application.substr(application.size() - 7), u"\\HH.EXE");
    auto args = platform::SplitCommandLine(line);
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0], application);
    EXPECT_EQ(args[1], file);
  }
}

// The script answers the box with 1, yet the call returns IDCANCEL: the result does not depend on
// the person's answer. Arabic adds the two right-to-left flags to the box type.
TEST_F(DialogFramework, WithoutADialogTheInternalErrorBoxAnswersCancel) {
  Script("msgbox times=* : answer 1\n");
  struct Case {
    LANGID language;
    UINT extraType;
    const char16_t* text;  // the system has no Arabic texts: the fallback
  } cases[] = {{0x0409, 0, u"There is insufficient memory available to complete operation.\r\n"},
               {0x0401, MB_RTLREADING | MB_RIGHT, u"Internal Error"}};
  for (const Case& c : cases) {
    // Drops the extension of the previous pass, so that the next reference is made afresh and
    // takes up the language written after this call.
    hub::ShutdownPrintingExtensions();
    SetLanguage(c.language);
    hub::ExtensionRef ext(u"Office");
    platform::ClearMessageBoxes();
    EXPECT_EQ(ShowQuessaDialog(nullptr, nullptr, 105, 0), IDCANCEL);
    auto boxes = platform::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"Printer Selection");
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].type, UINT(MB_SETFOREGROUND | MB_ICONERROR | c.extraType));
  }
}

// The destination goes in front as "Office - Printer Selection". A name that already contains the
// title replaces it instead of repeating it, and an empty name leaves the title as it was.
TEST_F(DialogFramework, TheTitleNamesTheDestination) {
  struct Case {
    const char16_t* name;
    const char16_t* expected;
  } cases[] = {
      {u"Office", u"Office - Printer Selection"},
      {u"Office Printer Selection 2", u"Office Printer Selection 2"},  // the title is in the name
      {u"", u"Printer Selection"},
  };
  for (const Case& c : cases) {
    hub::ExtensionRef ext(u"Office");
    ASSERT_TRUE(ext->EnsureDestinationContext(u"Office", u"Report"));
    ext->destinationContext()->printerName = c.name;
    std::u16string title;
    Show(110, [&](HWND dialog, ProbeDialog& d) {
      d.AppendDestinationToTitle();
      title = Text(dialog);
    });
    EXPECT_EQ(title, c.expected);
  }
}

// A NULL_BRUSH as the answer means that the control's background is not painted and the dialog's
// picture shows through. The edit field must get another brush.
TEST_F(DialogFramework, ControlColoursAreTransparentWhereTheBackgroundShows) {
  Show(106, [&](HWND dialog, ProbeDialog&) {
    HDC dc = GetDC(dialog);
    struct Case {
      UINT message;
      int control;
      bool transparent;
    } cases[] = {
        {WM_CTLCOLORSTATIC, 1029, true}, {WM_CTLCOLORBTN, IDOK, true},   // owner-drawn button
        {WM_CTLCOLORBTN, 1076, true},                                    // the group box always
        {WM_CTLCOLOREDIT, 1026, false},
    };
    for (const Case& c : cases) {
      LRESULT brush = SendMessageW(dialog, c.message, reinterpret_cast<WPARAM>(dc),
                                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, c.control)));
      EXPECT_EQ(brush == reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH)), c.transparent) << c.control;
    }
    ReleaseDC(dialog, dc);
  });
}

// A standard dialog of this thread, to be suppressed.
INT_PTR CALLBACK PlainProc(HWND hwnd, UINT message, WPARAM, LPARAM) {
  // Returning TRUE marks the close as handled, so the dialog manager does not cancel the dialog
  // and the window remains for the checks. The property records that a WM_CLOSE came.
  if (message == WM_CLOSE) {
    SetPropW(hwnd, u"GotClose", reinterpret_cast<HANDLE>(1));
    return TRUE;  // stays, so the test sees it hidden
  }
  return message == WM_INITDIALOG;
}

TEST_F(DialogFramework, TheNextStandardDialogOfThisThreadIsHiddenAndClosed) {
  hub::ExtensionRef ext(u"Office");
  HMODULE module = ext->resourceLoader()->module();
  ASSERT_TRUE(SuppressNextStandardDialog());
  EXPECT_TRUE(hub::StandardDialogSuppressorInstalled());
  // Another thread's dialog is not this thread's sheet: left alone.
  bool otherVisible = false, otherClosed = true;
  // The flags start with the values that would fail, so a thread that did not get as far as
  // setting them is noticed. They are read after the join, when the thread can no longer write
  // them.
  std::thread other([&] {
    HWND d = CreateDialogParamW(module, MAKEINTRESOURCEW(110), nullptr, PlainProc, 0);
    ShowWindow(d, SW_SHOW);
    otherVisible = IsWindowVisible(d);
    otherClosed = GetPropW(d, u"GotClose") != nullptr;
    DestroyWindow(d);
  });
  other.join();
  EXPECT_TRUE(otherVisible);
  EXPECT_FALSE(otherClosed);
  ASSERT_TRUE(hub::StandardDialogSuppressorInstalled());

  HWND mine = CreateDialogParamW(module, MAKEINTRESOURCEW(110), nullptr, PlainProc, 0);
  ASSERT_NE(mine, nullptr);
  ShowWindow(mine, SW_SHOW);
  EXPECT_FALSE(IsWindowVisible(mine)) << "hidden again when shown";
  RECT r{};
  GetWindowRect(mine, &r);
  EXPECT_EQ(r.right - r.left, 0);
  // The suppressor stays installed while its captured dialog exists and goes when that dialog is
  // destroyed, after which it can be installed for another one.
  EXPECT_TRUE(hub::StandardDialogSuppressorInstalled());
  DestroyWindow(mine);
  EXPECT_FALSE(hub::StandardDialogSuppressorInstalled()) << "removed with the captured dialog";
  EXPECT_TRUE(SuppressNextStandardDialog()) << "installable again";
  HWND next = CreateDialogParamW(module, MAKEINTRESOURCEW(110), nullptr, PlainProc, 0);
  ShowWindow(next, SW_SHOW);
  EXPECT_FALSE(IsWindowVisible(next));
  DestroyWindow(next);
  EXPECT_FALSE(hub::StandardDialogSuppressorInstalled());
}

// Command 4 is neither OK nor Cancel and still ends the dialog with its own id. The results also
// show that the command went through the dialog's own EndDialog, since Show would otherwise have
// ended the dialog with IDCANCEL.
TEST_F(DialogFramework, TheDialogIsUnboundWhenDestroyedAndEndsWithTheCommandsId) {
  struct Case {
    int command;
    INT_PTR result;
  } cases[] = {{IDOK, IDOK}, {IDCANCEL, IDCANCEL}, {4, 4}};
  for (const Case& c : cases) {
    HWND seen = nullptr;
    QuessaDialog* bound = nullptr;
    INT_PTR r = Show(106, [&](HWND dialog, ProbeDialog& d) {
      seen = dialog;
      bound = static_cast<QuessaDialog*>(GetPropW(dialog, kQuesDialogProperty));
      EXPECT_EQ(bound, &d);
      EXPECT_EQ(d.GetWindowHandle(), dialog);
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(c.command, BN_CLICKED), 0);
    });
    EXPECT_EQ(r, c.result);
    EXPECT_NE(bound, nullptr);
    EXPECT_FALSE(IsWindow(seen));
  }
}

}  // namespace quessa_dialog_test

namespace quessa_dialog_test {

// A dialog that could not be made leaves nothing pending, and a dialog
// waiting on one thread is never bound to a window of another.
TEST_F(DialogFramework, NoDialogObjectIsLeftPendingForAnotherWindow) {
  hub::ExtensionRef ext(u"Office");
  HMODULE module = ext->resourceLoader()->module();
  ProbeDialog missing(ext.get());
  EXPECT_EQ(ShowQuessaDialog(&missing, nullptr, 9999, 0), -1) << "no such template";
  // Opens a window with the hub's dialog procedure but without a dialog object. `bound` starts as
  // a non-null value, so the null expected at the end must come from the window's property.
  // WM_CLOSE then has to end the window as cancelled.
  auto bare = [&](const char* where) {
    void* bound = reinterpret_cast<void*>(1);
    platform::SetModalDialogHook([&](HWND dialog) {
      bound = GetPropW(dialog, kQuesDialogProperty);
      SendMessageW(dialog, WM_CLOSE, 0, 0);
    });
    INT_PTR r = DialogBoxParamW(module, MAKEINTRESOURCEW(110), nullptr, QuessaDialogProc, 0);
    platform::SetModalDialogHook({});
    EXPECT_EQ(bound, nullptr) << where;
    EXPECT_EQ(r, IDCANCEL) << where << ": a window without its object closes as cancelled";
  };
  // Runs right after the dialog that could not be made: an object still waiting from that attempt
  // would be bound to this window.
  bare("same thread");
  // Another thread's bare window stays unbound while this thread shows
  // its dialog.
  std::thread other;
  // The thread is started and joined inside the callback, so its bare window lives entirely while
  // this thread's dialog is up.
  Show(110, [&](HWND, ProbeDialog&) {
    other = std::thread([&] { bare("other thread"); });
    other.join();
  });
}

}  // namespace quessa_dialog_test
