// The share service's browse: the item dialog in the Network with the
// handler that takes only printer shares (version 6.0 on), the folder
// browser for printers on older systems (its callback, its box), and both
// routes through `tovhost hub discover share` with their pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hub/dialog_event_handler.h"
#include "hub/unc_path_discovery.h"
#include "platform/ui.h"
#include "platform/user_test.h"
#include "test_root.h"
#include "ui_test.h"
#include "win32/windows.h"

namespace share_discovery_test {

using QPrint::UNCPathDiscovery;

std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::u16string HubText(UINT id) {
  HMODULE module = LoadLibraryExW(u"tovhubres.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  char16_t text[512] = {};
  if (module) LoadStringW(module, id, text, 512);
  if (module) FreeLibrary(module);
  return text;
}

class ShareDiscovery : public tovtest::UiTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Pics", nullptr));
    HANDLE f = CreateFileW(u"C:\\Pics\\logo.jpg", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    CloseHandle(f);
  }
  void TearDown() override {
    if (idle_) platform::ui::RemoveIdleStep(idle_);
    platform::ClearMessageBoxes();
    platform::SetWindowsVersion(10, 0, 19045);
    UiTest::TearDown();
  }
  // Runs the browse; the share path chosen, empty when none.
  std::u16string Browse(DWORD* result = nullptr) {
    UNCPathDiscovery service;
    QPrint::PrintPathList results;
    const DWORD rc = service.Discover(nullptr, nullptr, results, 0x8);
    if (result) *result = rc;
    if (results.empty()) return {};
    QPrint::PrintPath& path = *results.front();
    EXPECT_EQ(path.GetStringAttribute(u"DisplayString"), path.GetStringAttribute(u"UNCPath"));
    EXPECT_EQ(path.GetNumericAttribute(u"ManuallyEntered"), 0u);
    return path.GetStringAttribute(u"UNCPath");
  }
  // What each idle turn of a modal loop shows of the browser's controls.
  void WatchControls() {
    idle_ = platform::ui::AddIdleStep([this](HWND modal) {
      // The browser and the item dialog, not the boxes over them.
      if (!GetDlgItem(modal, 14150) && !GetDlgItem(modal, 1148)) return;
      auto visible = [&](int id) { return GetDlgItem(modal, id) && IsWindowVisible(GetDlgItem(modal, id)); };
      auto left = [&](int id) {
        RECT r{};
        GetWindowRect(GetDlgItem(modal, id), &r);
        MapWindowPoints(nullptr, modal, reinterpret_cast<POINT*>(&r), 2);
        return r.left;
      };
      std::string seen = std::string("ok ") + (visible(IDOK) ? "shown" : "hidden");
      if (GetDlgItem(modal, 14150)) {
        seen += std::string(", 14150 ") + (visible(14150) ? "shown" : "hidden") + ", ok at " + std::to_string(left(IDOK)) +
                ", cancel at " + std::to_string(left(IDCANCEL)) + (GetPropW(modal, u"Hidden") ? ", marked" : "");
        tree_ = platform::ui::DumpWindowTree(modal);
      }
      if (seen_.empty() || seen_.back() != seen) seen_.push_back(seen);
    });
  }
  tovtest::TempRoot root_;
  int idle_ = 0;
  std::vector<std::string> seen_;
  std::string tree_;
};

TEST(DialogEventHandler, TakesOnlyPrinterSharesAndDeletesItselfWithItsLastReference) {
  struct Case {
    SFGAOF attributes;
    const char16_t* name;
    bool share;
  } cases[] = {{0, u"Office (\\\\srv)", true},
               {SFGAO_FILESYSTEM, u"Office (\\\\srv)", false},
               {0, u"srv", false},
               {SFGAO_FILESYSTEM, u"logo.jpg", false},
               {0, nullptr, false}};
  for (const Case& c : cases) EXPECT_EQ(CDialogEventHandler::IsPrinterShare(c.attributes, c.name), c.share);

  auto* handler = new CDialogEventHandler;
  IFileDialogControlEvents* controls = nullptr;
  ASSERT_EQ(handler->QueryInterface(IID_IFileDialogControlEvents, reinterpret_cast<void**>(&controls)), S_OK);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(handler->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(static_cast<void*>(unknown), static_cast<void*>(static_cast<IFileDialogEvents*>(handler)));
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(handler->QueryInterface(IID_IFileDialog, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(controls->OnButtonClicked(nullptr, 7), S_OK) << "control events change nothing";
  EXPECT_EQ(handler->OnFileOk(nullptr), S_OK);
  EXPECT_EQ(controls->Release(), 2u);
  EXPECT_EQ(unknown->Release(), 1u);
  EXPECT_EQ(handler->Release(), 0u);  // deleted now
}

TEST_F(ShareDiscovery, TheItemDialogOpensInTheNetworkAndShowsItsOkButtonOnlyForAPrinterShare) {
  WatchControls();
  // A file, then a server (no printer), then the printer share.
  Script("picker class=\"IFileOpenDialog\" : file \"C:\\\\Pics\\\\logo.jpg\"; file \"\\\\\\\\srv\"; "
         "file \"\\\\\\\\srv\\\\Office\"");
  EXPECT_EQ(Browse(), u"\\\\srv\\Office");
  auto journal = platform::ui::Journal();
  ASSERT_EQ(journal.size(), 1u) << platform::ui::JournalText();
  EXPECT_EQ(journal[0].flags & 0x888u, 0x888u);
  EXPECT_EQ(journal[0].notes, (std::vector<std::string>{"kept open: the events refused C:\\Pics\\logo.jpg",
                                                        "kept open: the events refused \\\\srv"}));
  EXPECT_EQ(seen_, (std::vector<std::string>{"ok shown", "ok hidden"}));
  // COM is left as it was found.
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  CoUninitialize();

  platform::ui::ClearJournal();
  Script("picker : cancel");
  DWORD rc = 0;
  EXPECT_EQ(Browse(&rc), u"");
  EXPECT_EQ(rc, 5u);
}

TEST_F(ShareDiscovery, TheFolderBrowserOfOlderSystemsBrowsesForPrintersFromTheNetwork) {
  // On 5.1 the new style's buttons stay where they are; on 5.0 (the old
  // style, the spare control at the right) they move up into its place.
  struct Case {
    DWORD major, minor;
    DWORD flags;
  } cases[] = {{5, 1, BIF_BROWSEFORPRINTER | BIF_VALIDATE | BIF_NONEWFOLDERBUTTON | BIF_NEWDIALOGSTYLE},
               {5, 0, BIF_BROWSEFORPRINTER | BIF_VALIDATE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
    platform::SetWindowsVersion(c.major, c.minor, 0);
    seen_.clear();
    WatchControls();
    // A folder fails the printer browse's validation: the box, and the
    // browser stays for the printer.
    Script("folder : file \"C:\\\\Pics\"; file \"\\\\\\\\srv\\\\Office\"\nmsgbox : answer IDOK\n");
    EXPECT_EQ(Browse(), u"\\\\srv\\Office");
    platform::ui::RemoveIdleStep(idle_);
    idle_ = 0;
    auto journal = platform::ui::Journal();
    ASSERT_EQ(journal.size(), 2u) << platform::ui::JournalText();
    EXPECT_EQ(journal[0].kind, platform::ui::Kind::MessageBox);
    EXPECT_EQ(journal[1].kind, platform::ui::Kind::Folder);
    EXPECT_EQ(journal[1].flags, c.flags);
    EXPECT_EQ(journal[1].text, HubText(36));
    EXPECT_FALSE(journal[1].text.empty());
    auto boxes = platform::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, HubText(158));
    EXPECT_EQ(boxes[0].caption, HubText(27));
    EXPECT_TRUE(boxes[0].type & MB_ICONERROR);
    EXPECT_EQ(seen_, (std::vector<std::string>{"ok shown, 14150 hidden, ok at 130, cancel at 225, marked"}));
    EXPECT_NE(tree_.find("Network"), std::string::npos) << "the tree starts at the Network\n" << tree_;
    // OLE is left as it was found.
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
    platform::ui::ClearJournal();
    platform::ClearMessageBoxes();
  }
}

TEST(ShareDiscoveryHost, TovhostBrowsesBothWaysAndPicturesTheDialog) {
  tovtest::TempRoot root;
  const std::string dir = root.path();
  const std::string host = "ASAN_OPTIONS=detect_leaks=0 '" + std::string(TOV_OUTPUT_DIR) + "/tovhost' --root '" + dir + "' ";
  const std::string out = dir + "/out.txt";
  EXPECT_EQ(tovtest::RunShell(host + "hub discover share --help >'" + out + "' 2>&1"), 0);
  EXPECT_NE(Read(out).find("usage: tovhost hub discover share"), std::string::npos) << Read(out);
  EXPECT_EQ(tovtest::RunShell(host + "hub discover share --colour >/dev/null 2>&1"), 2);

  struct Route {
    const char* name;
    const char* environment;
    const char* script;
    const char* picture;  // a part of the picture files' names
  } routes[] = {
      {"item dialog", "",
       "picker class=\"IFileOpenDialog\" : file \"C:\\\\Windows\"; dump; file \"\\\\\\\\srv\\\\Office\"\n", "Open"},
      {"folder browser", "TOV_WINVER=5.1 ",
       "folder : file \"C:\\\\Windows\"; dump; file \"\\\\\\\\srv\\\\Office\"\nmsgbox : answer IDOK\n",
       "Browse_for_Printer"},
  };
  for (const Route& r : routes) {
    SCOPED_TRACE(r.name);
    const std::string script = dir + "/person.txt", pictures = dir + "/pictures-" + r.picture;
    {
      std::ofstream f(script);
      f << r.script;
    }
    ASSERT_EQ(tovtest::RunShell(std::string(r.environment) + host + "hub discover share --ui-script '" + script +
                                "' --ui-png '" + pictures + "' >'" + out + "' 2>&1"),
              0)
        << Read(out);
    EXPECT_EQ(Read(out), "\\\\srv\\Office\t\\\\srv\\Office\n");
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(pictures))
      if (entry.path().filename().string().find(r.picture) != std::string::npos) files.push_back(entry.path());
    ASSERT_FALSE(files.empty()) << "a picture of the dialog";
    for (const auto& file : files)
      EXPECT_EQ(std::system(("pngcheck -q '" + file.string() + "' > /dev/null 2>&1").c_str()), 0) << file;
  }
  EXPECT_EQ(tovtest::RunShell(host + "hub discover share --ui-policy cancel >'" + out + "' 2>&1"), 1);
  EXPECT_NE(Read(out).find("no shared printer was chosen"), std::string::npos) << Read(out);
}

}  // namespace share_discovery_test
