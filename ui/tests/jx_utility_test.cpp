// The UI base class: strings of the string module in every UI language,
// right-to-left message boxes, help topics, number texts and tree insertion.
#include <gtest/gtest.h>

#include <string>

#include "platform/spooler_admin.h"
#include "platform/user_test.h"
#include "test_root.h"
#include "ui/core/base/jx_utility.h"
#include "ui/core/ui_constants.h"
#include "win32/files.h"
#include "win32/gdi.h"
#include "win32/modules.h"
#include "win32/system.h"
#include "win32/user.h"

namespace jx_utility_test {

namespace {

// The UI language of the platform and the cached one of the string loader.
void UseLanguage(LANGID language) {
  platform::SetUILanguage(language);
  ResetStringUILanguage();
}

struct StringModule : ::testing::Test {
  void SetUp() override {
    module = LoadLibraryExW(u"tovsib01.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(module, nullptr);
  }
  void TearDown() override {
    FreeLibrary(module);
    UseLanguage(1033);
  }
  HMODULE module = nullptr;
};

TEST(UILanguages, TableOrderIdsAndReadingDirection) {
  const LANGID expected[kUILanguageCount] = {0x0409, 0x0401, 0x0405, 0x0804, 0x0404, 0x0406, 0x0407, 0x0C0A, 0x040C,
                                             0x040D, 0x0410, 0x0411, 0x0412, 0x040E, 0x0413, 0x0414, 0x0415, 0x0416,
                                             0x0419, 0x040B, 0x041D, 0x041E, 0x041F, 0x0408, 0x041B, 0x042D};
  for (int i = 0; i < kUILanguageCount; ++i) {
    EXPECT_EQ(UILanguageId(kUILanguages[i]), expected[i]) << i;
    EXPECT_EQ(IsRightToLeftLanguage(expected[i]), i == 1 || i == 9) << i;
  }
  EXPECT_TRUE(IsRightToLeftLanguage(0x0C01));  // any Arabic region
}

TEST_F(StringModule, EveryLanguageFallsBackWhereTheModuleHasNoBlock) {
  // The module has English, German and Arabic; with a German UI the
  // languages it lacks fall back to German, the cached language is restored.
  for (LANGID ui : {LANGID(0x0409), LANGID(0x0407)}) {
    SCOPED_TRACE(ui);
    UseLanguage(ui);
    char16_t** strings = nullptr;
    EXPECT_TRUE(CJXUtility::LoadStringAllLanguages(module, 874, &strings));
    ASSERT_NE(strings, nullptr);
    for (int i = 0; i < kUILanguageCount; ++i) {
      std::u16string want = ui == 0x0407 ? u" [kein]" : u" [none]";
      if (i == 0) want = u" [none]";
      if (i == 6) want = u" [kein]";
      if (i == 1) want = u" [\u0644\u0627 \u0634\u064a\u0621]";
      EXPECT_EQ(std::u16string(strings[i]), want) << i;
    }
    CJXUtility::FreeStringAllLanguages(strings);
    EXPECT_EQ(StringUILanguage(), ui);
  }
  // A string the German block lacks stays empty there, without failing.
  UseLanguage(0x0409);
  char16_t** strings = nullptr;
  EXPECT_TRUE(CJXUtility::LoadStringAllLanguages(module, 7546, &strings));
  EXPECT_EQ(std::u16string(strings[0]), u"%DocumentName");
  EXPECT_EQ(std::u16string(strings[6]), u"");
  EXPECT_EQ(std::u16string(strings[11]), u"%DocumentName");  // Japanese: English
  CJXUtility::FreeStringAllLanguages(strings);
  // A module without strings has no block in any language.
  HMODULE empty = LoadLibraryW(u"tovui.dll");
  ASSERT_NE(empty, nullptr);
  EXPECT_FALSE(CJXUtility::LoadStringAllLanguages(empty, 874, &strings));
  ASSERT_NE(strings, nullptr);
  EXPECT_EQ(strings[0][0], 0);
  CJXUtility::FreeStringAllLanguages(strings);
  FreeLibrary(empty);
}

TEST_F(StringModule, ResourceTextsAndTheirFallbacks) {
  UseLanguage(0x0407);
  CJXUtility page;
  page.SetResourceModule(module);
  HWND window = CreateWindowExW(0, u"Static", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  char16_t text[400] = {};
  page.SetResourceText(4977, window, u"unused");
  GetWindowTextW(window, text, 400);
  EXPECT_EQ(std::u16string(text), u"Gedruckt auf:");
  const std::u16string longFallback(300, u'x');
  for (int id : {-1, 9999}) {
    page.SetResourceText(id, window, longFallback.c_str());
    EXPECT_EQ(GetWindowTextW(window, text, 400), 254) << id;
  }
  page.SetResourceText(-5, window, nullptr);
  EXPECT_EQ(GetWindowTextW(window, text, 400), 0);
  EXPECT_TRUE(page.IsResourceString(u" [kein]", 874, module));
  EXPECT_FALSE(page.IsResourceString(u" [KEIN]", 874, module));
  EXPECT_FALSE(page.IsResourceString(u"", 9999, module));
  DestroyWindow(window);
}

TEST(ShowMessage, RightToLeftLanguagesGetTheReadingFlags) {
  struct Case {
    LANGID ui;
    bool rtl;
  };
  for (Case c : {Case{0x0409, false}, Case{0x0401, true}, Case{0x040D, true}, Case{0x0407, false}}) {
    platform::SetUILanguage(c.ui);
    platform::ClearMessageBoxes();
    EXPECT_EQ(CJXUtility::ShowMessage(nullptr, u"Text", u"Caption", MB_OKCANCEL | MB_ICONERROR), IDOK);
    const auto boxes = platform::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].type, UINT(MB_OKCANCEL | MB_ICONERROR) | (c.rtl ? 0x00180000u : 0u)) << c.ui;
    EXPECT_EQ(boxes[0].text, u"Text");
  }
  platform::SetUILanguage(1033);
}

TEST(HelpTopics, FirstMatchingRowWithinTheLastIndex) {
  HWND parent = CreateWindowExW(0, u"Static", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  auto child = [&](int id) {
    return CreateWindowExW(0, u"Button", u"", WS_CHILD, 0, 0, 5, 5, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  };
  const HelpTopicRow table[] = {{1001, 15212}, {1002, -1}, {1001, 7}, {1003, 42}};
  char16_t out[32] = {u'z'};
  struct Case {
    int id;
    int last;
    bool found;
    const char16_t* topic;
  };
  const Case cases[] = {{1001, 3, true, u"15212.html"}, {1002, 3, true, u"-1.html"},
                        {1003, 2, false, u""},          {1003, 3, true, u"42.html"},
                        {1999, 3, false, u""}};
  for (const Case& c : cases) {
    HWND control = child(c.id);
    EXPECT_EQ(CJXUtility::GetControlHelpTopic(control, table, c.last, out, 32), c.found) << c.id;
    EXPECT_EQ(std::u16string(out), c.topic) << c.id;
    DestroyWindow(control);
  }
  DestroyWindow(parent);
}

TEST(FormatLocaleDecimal, TwoDecimalsWithoutTrailingZeros) {
  struct Case {
    LANGID ui;
    float value;
    const char16_t* text;
  };
  const Case cases[] = {{0x0409, 12.5f, u"12.5"}, {0x0409, 10.0f, u"10"},     {0x0409, 8.27f, u"8.27"},
                        {0x0407, 12.5f, u"12,5"}, {0x0407, 0.0f, u"0"},       {0x0409, 1234.5f, u"1,234.5"},
                        {0x040C, 11.69f, u"11,69"}, {0x0409, 0.004f, u"0"}};
  for (const Case& c : cases) {
    platform::SetUILanguage(c.ui);
    char16_t* text = nullptr;
    ASSERT_TRUE(CJXUtility::FormatLocaleDecimal(c.value, &text));
    EXPECT_EQ(std::u16string(text), c.text) << c.ui << " " << c.value;
    delete[] text;
  }
  platform::SetUILanguage(1033);
}

TEST(TextTests, DigitsAndDottedNumbers) {
  struct Case {
    const char16_t* text;
    bool digits, dotted;
  };
  const Case cases[] = {{u"", true, true},         {u"0123", true, true}, {u"1.5", false, true},
                        {u"1.2.3", false, false},  {u"12a", false, false}, {u".", false, true},
                        {u"\u0661", false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(CJXUtility::IsAllDigits(c.text), c.digits);
    EXPECT_EQ(CJXUtility::IsDottedNumber(c.text), c.dotted);
  }
  // The text's own length counts, not its first NUL.
  EXPECT_TRUE(CJXUtility::IsAllDigits(std::u16string(u"0123")));
  EXPECT_TRUE(CJXUtility::IsAllDigits(std::u16string()));
  EXPECT_FALSE(CJXUtility::IsAllDigits(std::u16string(u"\0" u"12", 3)));
  EXPECT_FALSE(CJXUtility::IsAllDigits(std::u16string(u"12\0", 3)));
}

TEST(DirectoryExists, AsksWithoutChangingTheCurrentDirectory) {
  tovtest::TempRoot root;
  char16_t before[260] = {};
  GetCurrentDirectoryW(260, before);
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Probe", nullptr));
  EXPECT_TRUE(CJXUtility::DirectoryExists(u"C:\\Probe"));
  EXPECT_FALSE(CJXUtility::DirectoryExists(u"C:\\Missing"));
  EXPECT_FALSE(CJXUtility::DirectoryExists(u""));
  char16_t after[260] = {};
  GetCurrentDirectoryW(260, after);
  EXPECT_EQ(std::u16string(before), std::u16string(after));
}

// The tree's items as "text/level" lines, depth first.
void Walk(HWND tree, HTREEITEM item, int depth, std::u16string& out) {
  for (; item; item = reinterpret_cast<HTREEITEM>(
                   SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
    char16_t text[64] = {};
    TVITEMW info{};
    info.mask = TVIF_TEXT | TVIF_PARAM;
    info.hItem = item;
    info.pszText = text;
    info.cchTextMax = 64;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info));
    out += std::u16string(size_t(depth), u' ') + text + u"\n";
    Walk(tree, reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD,
                                                        reinterpret_cast<LPARAM>(item))),
         depth + 1, out);
  }
}

TEST(InsertTreeItem, LevelsHangBelowTheLastItemOfTheLevelAbove) {
  HWND tree = CreateWindowExW(0, WC_TREEVIEWW, u"", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(tree, nullptr);
  CJXUtility::ResetTreeInsertion();
  // A level-3 item before any level-2 item has no parent: it is a root.
  EXPECT_NE(CJXUtility::InsertTreeItem(tree, u"Orphan", 3), nullptr);
  CJXUtility::InsertTreeItem(tree, u"Paper", 1);
  CJXUtility::InsertTreeItem(tree, u"Size", 2);
  CJXUtility::InsertTreeItem(tree, u"Letter", 3);
  CJXUtility::InsertTreeItem(tree, u"A4", 3);
  CJXUtility::InsertTreeItem(tree, u"Source", 2);
  CJXUtility::InsertTreeItem(tree, u"Output", 1);
  std::u16string shape;
  Walk(tree, reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)), 0, shape);
  EXPECT_EQ(shape, u"Orphan\nPaper\n Size\n  Letter\n  A4\n Source\nOutput\n");
  DestroyWindow(tree);
  CJXUtility::ResetTreeInsertion();
}

TEST(UIConstants, ExactSpellingsAndTheirComparisons) {
  EXPECT_TRUE(tovui::IsFaceUpOutputBin(u"StackerFaceUp"));
  EXPECT_FALSE(tovui::IsFaceUpOutputBin(u"stackerfaceup"));
  EXPECT_TRUE(tovui::IsFaceUpOutputBin(u"MFPUpperLeftBinStraight"));
  EXPECT_TRUE(tovui::IsUserDefaultsHost("EXPLORER.EXE"));
  EXPECT_TRUE(tovui::IsUserDefaultsHost("rundll32.exe"));
  EXPECT_FALSE(tovui::IsUserDefaultsHost("winword.exe"));
  EXPECT_EQ(tovui::kUserDefaultsHosts.size(), 3u);
  EXPECT_EQ(tovui::kColorThemesFeature, u"Color Themes");
  EXPECT_EQ(tovui::kFaceUpOutputBins[0], u"RearBin");
  EXPECT_EQ(tovui::kFaceUpOutputBins[11], u"StackerFaceUp");
}

}  // namespace

namespace {

TEST(BannerBitmap, ImageWhereTheMaskIsBlackPageElsewhere) {
  HMODULE resources = LoadLibraryExW(u"tovuires.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(resources, nullptr);
  HWND dialog = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 120, 40, nullptr, nullptr, nullptr, nullptr);
  HWND control = CreateWindowExW(0, u"Static", u"", WS_CHILD, 10, 5, 64, 16, dialog,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(300)), nullptr, nullptr);
  ASSERT_NE(control, nullptr);
  HDC screen = CreateCompatibleDC(nullptr);
  HBITMAP page = CreateCompatibleBitmap(screen, 120, 40);
  ASSERT_NE(page, nullptr);
  HGDIOBJ old = SelectObject(screen, page);
  const RECT all{0, 0, 120, 40};
  HBRUSH gray = CreateSolidBrush(RGB(0x40, 0x40, 0x40));
  FillRect(screen, &all, gray);
  DeleteObject(gray);
  CJXUtility::DrawBannerBitmap(dialog, screen, 300, resources);
  EXPECT_EQ(GetPixel(screen, 10, 5), RGB(0xF0, 0x80, 0x20)) << "banner";
  EXPECT_EQ(GetPixel(screen, 41, 20), RGB(0xF0, 0x80, 0x20));
  EXPECT_EQ(GetPixel(screen, 42, 5), RGB(0x40, 0x40, 0x40)) << "masked out";
  EXPECT_EQ(GetPixel(screen, 9, 5), RGB(0x40, 0x40, 0x40)) << "outside the control";
  EXPECT_EQ(GetPixel(screen, 20, 21), RGB(0x40, 0x40, 0x40));
  SelectObject(screen, old);
  DeleteObject(page);
  DeleteDC(screen);
  DestroyWindow(dialog);
  FreeLibrary(resources);
}

}  // namespace

namespace {

TEST(CenterOnForegroundWindow, CentredAndKeptOnTheDesktop) {
  RECT desk{};
  ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &desk));
  HWND front = CreateWindowExW(0, u"Static", u"", WS_POPUP, 100, 100, 400, 300, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(SetForegroundWindow(front));
  HWND popup = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  CJXUtility::CenterOnForegroundWindow(popup, true);
  RECT r{};
  GetWindowRect(popup, &r);
  EXPECT_EQ(r.left, 100 + 200 - 100);
  EXPECT_EQ(r.top, 100 + 150 - 50);
  EXPECT_TRUE(IsWindowVisible(popup));
  // A popup wider than the room right of the foreground window's centre
  // stops at the desktop's right edge.
  SetWindowPos(front, nullptr, desk.right - 100, 50, 100, 100, SWP_NOZORDER);
  CJXUtility::CenterOnForegroundWindow(popup, true);
  GetWindowRect(popup, &r);
  EXPECT_EQ(r.right, desk.right);
  EXPECT_EQ(r.left, desk.right - 200);
  // Without centring the position stays.
  CJXUtility::CenterOnForegroundWindow(popup, false);
  RECT same{};
  GetWindowRect(popup, &same);
  EXPECT_EQ(same.left, r.left);
  DestroyWindow(popup);
  DestroyWindow(front);
}

TEST(ResourceModule, TheDriversStringModuleFromItsDirectory) {
  tovtest::TempRoot root;
  platform::DriverPackage package;
  package.dependentFiles = {u"tovsib01.dll"};
  ASSERT_EQ(platform::InstallDriverPackage(package), DWORD(ERROR_SUCCESS));
  ASSERT_EQ(platform::AddQueue(u"Strings", package.name, u"FILE:"), DWORD(ERROR_SUCCESS));
  platform::SetUILanguage(0x0407);
  ResetStringUILanguage();
  CJXUtility page;
  EXPECT_TRUE(page.LoadResourceModule(u"Strings"));
  ASSERT_NE(page.resourceModule(), nullptr);
  EXPECT_TRUE(page.ownsResourceModule());
  char16_t text[255] = {};
  EXPECT_TRUE(page.LoadResourceString(7528, text));
  EXPECT_EQ(std::u16string(text), u"Datum und Uhrzeit");
  EXPECT_FALSE(page.LoadResourceModule(u"No such queue"));
  platform::SetUILanguage(1033);
  ResetStringUILanguage();
}

}  // namespace

namespace {

// A 4 x 2 bitmap whose top-left colour (magenta) is the transparent one.
HBITMAP KeyedBitmap(HDC dc) {
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 2);
  HDC paint = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(paint, bitmap);
  const COLORREF magenta = RGB(255, 0, 255), blue = RGB(0, 0, 200);
  const COLORREF pixels[2][4] = {{magenta, blue, magenta, blue}, {blue, blue, magenta, magenta}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      const RECT dot{x, y, x + 1, y + 1};
      HBRUSH brush = CreateSolidBrush(pixels[y][x]);
      FillRect(paint, &dot, brush);
      DeleteObject(brush);
    }
  SelectObject(paint, old);
  DeleteDC(paint);
  return bitmap;
}

TEST(TransparentBitmap, TheTopLeftColourLeavesTheBackgroundVisible) {
  HDC screen = CreateCompatibleDC(nullptr);
  HBITMAP page = CreateCompatibleBitmap(screen, 12, 8);
  HGDIOBJ oldPage = SelectObject(screen, page);
  const RECT all{0, 0, 12, 8};
  HBRUSH gray = CreateSolidBrush(RGB(0x40, 0x40, 0x40));
  FillRect(screen, &all, gray);
  DeleteObject(gray);
  HBITMAP bitmap = KeyedBitmap(screen);

  HBITMAP mask = CJXUtility::CreateMaskBitmap(screen, bitmap);
  ASSERT_NE(mask, nullptr);
  BITMAP info{};
  ASSERT_TRUE(GetObjectW(mask, sizeof info, &info));
  EXPECT_EQ(info.bmBitsPixel, 1);
  EXPECT_EQ(info.bmWidth, 4);
  EXPECT_EQ(info.bmHeight, 2);
  HDC maskDc = CreateCompatibleDC(screen);
  HGDIOBJ oldMask = SelectObject(maskDc, mask);
  const bool transparent[2][4] = {{true, false, true, false}, {false, false, true, true}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(GetPixel(maskDc, x, y), transparent[y][x] ? RGB(255, 255, 255) : RGB(0, 0, 0)) << x << "," << y;
  SelectObject(maskDc, oldMask);
  DeleteDC(maskDc);
  DeleteObject(mask);

  CJXUtility::DrawTransparentBitmap(screen, bitmap, 5, 3);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(GetPixel(screen, 5 + x, 3 + y), transparent[y][x] ? RGB(0x40, 0x40, 0x40) : RGB(0, 0, 200))
          << x << "," << y;
  EXPECT_EQ(GetPixel(screen, 4, 3), RGB(0x40, 0x40, 0x40)) << "outside the bitmap";
  EXPECT_EQ(GetPixel(screen, 9, 4), RGB(0x40, 0x40, 0x40));

  EXPECT_EQ(CJXUtility::CreateMaskBitmap(screen, nullptr), nullptr);
  CJXUtility::DrawTransparentBitmap(screen, nullptr, 0, 0);  // draws nothing
  EXPECT_EQ(GetPixel(screen, 0, 0), RGB(0x40, 0x40, 0x40));

  DeleteObject(bitmap);
  SelectObject(screen, oldPage);
  DeleteObject(page);
  DeleteDC(screen);
}

TEST(FitComboDropWidth, WidestItemWithinTheMeasuringBuffer) {
  // No width of its own, so the dropped width read back is the one set.
  HWND combo = CreateWindowExW(0, WC_COMBOBOXW, u"", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 0, 200, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(combo, nullptr);
  HDC dc = GetDC(combo);
  ASSERT_NE(dc, nullptr);
  auto width = [&](const std::u16string& text) {
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &extent);
    return LRESULT(extent.cx);
  };
  SendMessageW(combo, CB_SETDROPPEDWIDTH, 99, 0);
  CJXUtility::FitComboDropWidth(combo);
  EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDWIDTH, 0, 0), 0) << "an empty combo box";

  const std::u16string shortItem = u"A4", longItem = u"Letter (8.5 x 11 in)";
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shortItem.c_str()));
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(longItem.c_str()));
  CJXUtility::FitComboDropWidth(combo);
  EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDWIDTH, 0, 0), width(longItem));

  // An item beyond the buffer's 257 characters counts only as far as those.
  const std::u16string huge(400, u'W');
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(huge.c_str()));
  CJXUtility::FitComboDropWidth(combo);
  EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDWIDTH, 0, 0), width(huge.substr(0, 257)));
  EXPECT_LT(width(huge.substr(0, 257)), width(huge));
  ReleaseDC(combo, dc);
  DestroyWindow(combo);
}

}  // namespace

}  // namespace jx_utility_test
