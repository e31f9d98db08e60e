// The font installer: the life of a listed font, and a scripted run of the
// dialog that browses to a folder, adds and removes fonts and rewrites the
// queue's font file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_core_helper.h"
#include "platform/spooler_admin.h"
#include "platform/ui.h"
#include "platform/user_test.h"
#include "test_root.h"
#include "ui/core/fonts/font_installer.h"
#include "ui/core/fonts/soft_font_file.h"
#include "ui/core/jx_print_ui.h"
#include "win32/files.h"
#include "win32/modules.h"
#include "win32/spooler.h"

namespace font_installer_test {

namespace {

FontEntry* Find(FontInstallerContext& c, const std::u16string& name) {
  for (FontEntry* e = c.entries; e; e = e->next)
    if (name == e->displayName) return e;
  return nullptr;
}

TEST(FontEntries, EachFontMovesBetweenTheListsAsTheStateTableSays) {
  FontInstallerContext c;
  ASSERT_NE(AddFontEntry(&c, nullptr, nullptr, u"Installed", nullptr), nullptr);
  EXPECT_EQ(AddFontEntry(&c, u"C:\\a", u"x.pfm", u"INSTALLED", nullptr), nullptr) << "names are unique in any case";
  SetFontFolder(&c, u"C:\\a");
  ASSERT_NE(AddFontEntry(&c, u"C:\\a", u"a.pfm", u"Alpha", nullptr), nullptr);
  ASSERT_NE(AddFontEntry(&c, u"C:\\a", u"b.pfm", u"Beta", nullptr), nullptr);
  EXPECT_EQ(Find(c, u"Installed")->flags, 0x02080000u);
  EXPECT_EQ(Find(c, u"Alpha")->flags, 0x01040000u);

  // Removing an installed font offers it again; adding it back restores it.
  EXPECT_TRUE(MarkFontForRemoval(&c, u"Installed"));
  EXPECT_EQ(Find(c, u"Installed")->flags, 0x01020000u | 0x00080000u);
  EXPECT_TRUE(MarkFontForAdding(&c, u"Installed"));
  EXPECT_EQ(Find(c, u"Installed")->flags, 0x02080000u);

  // A folder font to be added, then offered again.
  EXPECT_TRUE(MarkFontForAdding(&c, u"Alpha"));
  EXPECT_EQ(Find(c, u"Alpha")->flags, 0x02050000u);
  EXPECT_TRUE(MarkFontForRemoval(&c, u"Alpha"));
  EXPECT_EQ(Find(c, u"Alpha")->flags, 0x01040000u);
  EXPECT_TRUE(MarkFontForAdding(&c, u"Alpha"));

  // Another folder: A's offered fonts go, its font to be added stays in the
  // right list, and removing it then deletes it.
  EXPECT_TRUE(SetFontFolder(&c, u"C:\\b"));
  EXPECT_EQ(Find(c, u"Beta"), nullptr);
  ASSERT_NE(Find(c, u"Alpha"), nullptr);
  EXPECT_EQ(Find(c, u"Alpha")->flags & (kFontShownInstalled | kFontToAdd), kFontShownInstalled | kFontToAdd);
  EXPECT_TRUE(MarkFontForRemoval(&c, u"Alpha"));
  EXPECT_EQ(Find(c, u"Alpha"), nullptr);
  EXPECT_NE(Find(c, u"Installed"), nullptr) << "font-file entries stay";
  EXPECT_FALSE(MarkFontForAdding(&c, u"Nobody"));
  FreeFontInstallerContext(&c);
  EXPECT_EQ(c.entries, nullptr);
}

// A PFM whose selection command serves both PDLs.
std::vector<BYTE> Pfm(const std::string& face) {
  const std::string selection = "\x1B(s12v0B~XL~!0!" + face + "12!x";
  std::vector<BYTE> b(117 + 30, 0);
  auto put32 = [&](size_t at, DWORD v) {
    for (int i = 0; i < 4; ++i) b[at + i] = BYTE(v >> (8 * i));
  };
  b[90] = 0x30;
  b[95] = 32;
  b[96] = 126;
  b[86] = 10;
  const size_t faceAt = b.size();
  b.insert(b.end(), face.begin(), face.end());
  b.push_back(0);
  put32(105, DWORD(faceAt));
  const size_t info = b.size();
  b.resize(info + 16, 0);
  put32(117 + 22, DWORD(info));
  const size_t sel = b.size();
  b.insert(b.end(), selection.begin(), selection.end());
  b.push_back(0);
  put32(info + 8, DWORD(sel));
  put32(2, DWORD(b.size()));
  return b;
}

void WriteFile(const std::u16string& path, const std::vector<BYTE>& bytes) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ::WriteFile(f, bytes.data(), DWORD(bytes.size()), &written, nullptr);
  CloseHandle(f);
}

std::vector<BYTE> ReadFile(const std::u16string& path) {
  std::vector<BYTE> out;
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return out;
  out.resize(GetFileSize(f, nullptr));
  DWORD got = 0;
  ::ReadFile(f, out.data(), DWORD(out.size()), &got, nullptr);
  CloseHandle(f);
  return out;
}

std::vector<std::u16string> Items(HWND list) {
  std::vector<std::u16string> out;
  const int n = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    std::u16string t(size_t(SendMessageW(list, LB_GETTEXTLEN, WPARAM(i), 0)), u'\0');
    SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(t.data()));
    out.push_back(t);
  }
  return out;
}

void Click(HWND dialog, int id) {
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void SelectByText(HWND list, const std::u16string& text) {
  SendMessageW(list, LB_SETSEL, FALSE, -1);
  const LRESULT at = SendMessageW(list, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text.c_str()));
  ASSERT_GE(at, 0);
  SendMessageW(list, LB_SETSEL, TRUE, at);
}

struct Installer : ::testing::Test {
  void SetUp() override {
    platform::DriverPackage package;
    ASSERT_EQ(platform::InstallDriverPackage(package), DWORD(ERROR_SUCCESS));
    ASSERT_EQ(platform::AddQueue(u"Fonts", package.name, u"USB001"), DWORD(ERROR_SUCCESS));
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(u"Fonts", &printer, &defaults));
    module = LoadLibraryExW(u"tovui.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    strings = LoadLibraryExW(u"tovsib01.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(module, nullptr);
    ASSERT_NE(strings, nullptr);
    previousModule = UIModuleHandle();
    SetUIModuleHandle(module);
    helper.printer = printer;
    helper.options[u"JXFontInstaller"] = u"TRUE";
    ui.treeView().SetCoreHelper(&helper);
    ui.treeView().SetResourceModule(strings);
    // The PDL type the device sheet has cached in the tree view.
    ui.treeView().SetKnownPdlType(2);
    params.cbSize = sizeof params;
    params.hPrinter = printer;
    params.dwFlags = FG_CANCHANGE;
    ASSERT_TRUE(CreateDirectoryW(u"C:\\fontsrc", nullptr));
    WriteFile(u"C:\\fontsrc\\alpha.pfm", Pfm("Alpha"));
    WriteFile(u"C:\\fontsrc\\beta.PFM", Pfm("Beta"));
    WriteFile(u"C:\\fontsrc\\broken.pfm", std::vector<BYTE>(40, 7));
    std::string error;
    auto script = platform::ui::UserScript::Parse("folder : file \"C:\\\\fontsrc\"\n", &error);
    ASSERT_TRUE(script) << error;
    platform::ui::SetScript(*script);
    platform::ClearMessageBoxes();
    owner = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    platform::SetModalDialogHook({});
    platform::ui::ClearScript();
    // The message boxes these tests expect are read from the platform's
    // record; the next test starts without them.
    platform::ui::ResetForTest();
    DestroyWindow(owner);
    SetUIModuleHandle(previousModule);
    FreeLibrary(strings);
    FreeLibrary(module);
    ClosePrinter(printer);
  }
  // Runs the dialog with `person` acting in it once it is up.
  void Run(std::function<void(HWND)> person) {
    platform::SetModalDialogHook([&](HWND dialog) {
      if (!GetDlgItem(dialog, IDC_FONTS_OFFERED)) return;  // the folder browser
      person(dialog);
    });
    EXPECT_EQ(ui.FontInstallerDlgProc(owner, 0, 0, reinterpret_cast<LPARAM>(&params)), S_OK);
    platform::SetModalDialogHook({});
  }
  std::u16string FontFilePath() {
    char16_t value[300] = {};
    DWORD type = 0, needed = 0;
    if (GetPrinterDataW(printer, u"ExternalFontFile", &type, reinterpret_cast<LPBYTE>(value), sizeof value - 2,
                        &needed) != ERROR_SUCCESS)
      return {};
    return value;
  }
  std::vector<std::u16string> InstalledNames(const std::u16string& path) {
    const std::vector<BYTE> bytes = ReadFile(path);
    std::vector<tovfonts::InstalledFont> fonts;
    tovfonts::ReadFontFile(bytes.data(), bytes.size(), &fonts);
    std::vector<std::u16string> names;
    for (const auto& f : fonts) names.push_back(f.name);
    return names;
  }

  tovtest::TempRoot root;
  HANDLE printer = nullptr;
  HMODULE module = nullptr, strings = nullptr;
  HINSTANCE previousModule = nullptr;
  HWND owner = nullptr;
  tovuitest::Options helper;  // a PCL 6 queue
  CJXPrintUI ui;
  OEMFONTINSTPARAM params{};
};

TEST_F(Installer, BrowseAddRemoveAndOkRewriteTheFontFile) {
  // Nothing marked: OK writes nothing.
  Run([](HWND dialog) {
    SetFocus(GetDlgItem(dialog, IDOK));
    Click(dialog, IDOK);
  });
  EXPECT_EQ(FontFilePath(), u"");

  std::vector<std::u16string> offered, installed;
  Run([&](HWND dialog) {
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_FONT_ADD)));
    Click(dialog, IDC_FONT_BROWSE);
    char16_t folder[300] = {};
    GetDlgItemTextW(dialog, IDC_FONT_FOLDER, folder, 300);
    EXPECT_EQ(std::u16string(folder), u"C:\\fontsrc");
    offered = Items(GetDlgItem(dialog, IDC_FONTS_OFFERED));
    HWND left = GetDlgItem(dialog, IDC_FONTS_OFFERED), right = GetDlgItem(dialog, IDC_FONTS_INSTALLED);
    SendMessageW(left, LB_SETSEL, TRUE, -1);
    Click(dialog, IDC_FONT_ADD);
    SelectByText(right, u"Beta");
    Click(dialog, IDC_FONT_REMOVE);
    installed = Items(right);
    SetFocus(GetDlgItem(dialog, IDOK));
    Click(dialog, IDOK);
  });
  EXPECT_EQ(offered, (std::vector<std::u16string>{u"Alpha", u"Beta"})) << "the broken file lists nothing";
  EXPECT_EQ(installed, std::vector<std::u16string>{u"Alpha"});
  const std::u16string path = FontFilePath();
  ASSERT_NE(path.find(u"\\unifont\\"), std::u16string::npos) << std::string(path.begin(), path.end());
  EXPECT_EQ(path.substr(path.size() - 4), u".UFF");
  EXPECT_EQ(InstalledNames(path), std::vector<std::u16string>{u"Alpha"});

  // The next run lists the installed font; removing it leaves the bare header.
  std::vector<std::u16string> listed;
  Run([&](HWND dialog) {
    HWND right = GetDlgItem(dialog, IDC_FONTS_INSTALLED);
    listed = Items(right);
    SelectByText(right, u"Alpha");
    Click(dialog, IDC_FONT_REMOVE);
    SetFocus(GetDlgItem(dialog, IDOK));
    Click(dialog, IDOK);
  });
  EXPECT_EQ(listed, std::vector<std::u16string>{u"Alpha"});
  EXPECT_EQ(ReadFile(path).size(), 48u);
  for (const auto& b : platform::MessageBoxes()) ADD_FAILURE() << std::string(b.text.begin(), b.text.end());
}

TEST_F(Installer, EnterInTheFolderBoxAndAFailedRewrite) {
  Run([&](HWND dialog) {
    HWND edit = GetDlgItem(dialog, IDC_FONT_FOLDER);
    SetWindowTextW(edit, u"C:\\nowhere");
    SetFocus(edit);
    Click(dialog, IDOK);  // Enter in the box: a message, the dialog stays
    EXPECT_TRUE(IsWindow(dialog));
    SetWindowTextW(edit, u"C:\\fontsrc");
    SetFocus(edit);
    Click(dialog, IDOK);
    EXPECT_EQ(Items(GetDlgItem(dialog, IDC_FONTS_OFFERED)).size(), 2u);
    SendMessageW(GetDlgItem(dialog, IDC_FONTS_OFFERED), LB_SETSEL, TRUE, -1);
    Click(dialog, IDC_FONT_ADD);
    SetFocus(GetDlgItem(dialog, IDOK));
    Click(dialog, IDOK);
  });
  const std::vector<platform::MessageBoxRecord> boxes = platform::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"The folder C:\\nowhere does not exist.");
  EXPECT_EQ(boxes[0].caption, u"DIMM Font Installer");
  const std::u16string path = FontFilePath();
  EXPECT_NE(path, u"");
  const std::vector<BYTE> before = ReadFile(path);
  ASSERT_EQ(InstalledNames(path), (std::vector<std::u16string>{u"Alpha", u"Beta"}));

  // The new file cannot be made beside the old one: the old one stays, and
  // the person is told.
  ASSERT_TRUE(CreateDirectoryW((path + u".new").c_str(), nullptr));
  platform::ClearMessageBoxes();
  Run([&](HWND dialog) {
    SelectByText(GetDlgItem(dialog, IDC_FONTS_INSTALLED), u"Alpha");
    Click(dialog, IDC_FONT_REMOVE);
    SetFocus(GetDlgItem(dialog, IDOK));
    Click(dialog, IDOK);
  });
  ASSERT_EQ(platform::MessageBoxes().size(), 1u);
  EXPECT_EQ(platform::MessageBoxes()[0].text,
            u"The printer font file could not be written. The installed fonts are unchanged.");
  EXPECT_EQ(ReadFile(path), before);
}

// A font whose file went away between listing and OK: the person is told,
// and the font file keeps the fonts it had.
TEST_F(Installer, AFontWhoseFileVanishedIsNotDroppedInSilence) {
  Run([&](HWND dialog) {
    Click(dialog, IDC_FONT_BROWSE);
    SendMessageW(GetDlgItem(dialog, IDC_FONTS_OFFERED), LB_SETSEL, TRUE, -1);
    Click(dialog, IDC_FONT_ADD);
    SetFocus(GetDlgItem(dialog, IDOK));
    Click(dialog, IDOK);
  });
  const std::u16string path = FontFilePath();
  ASSERT_EQ(InstalledNames(path), (std::vector<std::u16string>{u"Alpha", u"Beta"}));
  const std::vector<BYTE> before = ReadFile(path);
  WriteFile(u"C:\\fontsrc\\gamma.pfm", Pfm("Gamma"));
  platform::ClearMessageBoxes();
  Run([&](HWND dialog) {
    // The folder typed in its box and Enter: the fonts of the folder listed.
    HWND edit = GetDlgItem(dialog, IDC_FONT_FOLDER);
    SetWindowTextW(edit, u"C:\\fontsrc");
    SetFocus(edit);
    Click(dialog, IDOK);
    HWND left = GetDlgItem(dialog, IDC_FONTS_OFFERED);
    SelectByText(left, u"Gamma");
    Click(dialog, IDC_FONT_ADD);
    ASSERT_TRUE(DeleteFileW(u"C:\\fontsrc\\gamma.pfm"));
    SetFocus(GetDlgItem(dialog, IDOK));
    Click(dialog, IDOK);
  });
  ASSERT_EQ(platform::MessageBoxes().size(), 1u);
  EXPECT_EQ(platform::MessageBoxes()[0].text,
            u"The printer font file could not be written. The installed fonts are unchanged.");
  EXPECT_EQ(ReadFile(path), before);
}

}  // namespace

namespace {

TEST_F(Installer, ABareStoredFileNameBecomesTheFullPath) {
  const std::u16string bare = u"kept.UFF";
  ASSERT_EQ(SetPrinterDataW(printer, u"ExternalFontFile", REG_SZ,
                            reinterpret_cast<LPBYTE>(const_cast<char16_t*>(bare.c_str())),
                            DWORD((bare.size() + 1) * 2)),
            DWORD(ERROR_SUCCESS));
  Run([](HWND dialog) { Click(dialog, IDCANCEL); });
  const std::u16string path = FontFilePath();
  EXPECT_EQ(path.substr(path.size() - 17), u"\\unifont\\kept.UFF");
  EXPECT_NE(path.find(u"drivers\\unifont"), std::u16string::npos);
  EXPECT_EQ(path, [&] {
    std::u16string lower;
    for (char16_t c : path) lower += char16_t(towlower(c));
    return lower.substr(0, lower.size() - 8) + u"kept.UFF";
  }()) << "the folder part in lower case";
}

}  // namespace

namespace {

TEST(FontFileServer, TheDriverShareRootOfAServer) {
  tovtest::TempRoot root;
  char16_t* share = nullptr;
  ASSERT_TRUE(GetServerDriverRoot(u"\\\\PRINTSRV", &share));
  EXPECT_EQ(std::u16string(share), u"\\\\printsrv\\print$\\");
  delete[] share;
  share = nullptr;
  ASSERT_TRUE(GetServerDriverRoot(nullptr, &share));
  const std::u16string local(share);
  delete[] share;
  EXPECT_EQ(local.substr(local.size() - 8), u"drivers\\");
}

// A queue of another server: the font file is still written here, and the
// copies to and from the server, which cannot be reached, stop nothing.
TEST_F(Installer, AQueueOfAnotherServerStillGetsItsFontFile) {
  ASSERT_EQ(platform::AddConnection(u"\\\\PRINTSRV", u"Remote", platform::kDefaultDriverName, u"FILE:"),
            DWORD(ERROR_SUCCESS));
  HANDLE remote = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(u"\\\\PRINTSRV\\Remote", &remote, &all));
  params.hPrinter = remote;
  helper.printer = remote;
  Run([](HWND dialog) {
    Click(dialog, IDC_FONT_BROWSE);
    SendMessageW(GetDlgItem(dialog, IDC_FONTS_OFFERED), LB_SETSEL, TRUE, -1);
    Click(dialog, IDC_FONT_ADD);
    SetFocus(GetDlgItem(dialog, IDOK));
    Click(dialog, IDOK);
  });
  char16_t value[300] = {};
  DWORD type = 0, needed = 0;
  ASSERT_EQ(GetPrinterDataW(remote, u"ExternalFontFile", &type, reinterpret_cast<LPBYTE>(value), sizeof value - 2,
                            &needed),
            DWORD(ERROR_SUCCESS));
  EXPECT_EQ(InstalledNames(value), (std::vector<std::u16string>{u"Alpha", u"Beta"}));
  EXPECT_TRUE(platform::MessageBoxes().empty());
  ClosePrinter(remote);
}

}  // namespace

}  // namespace font_installer_test
