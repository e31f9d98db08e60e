#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/driver_files.h"
#include "foundation/html_help.h"
#include "foundation/jx_common.h"
#include "win32/modules.h"
#include "test_root.h"
#include "win32/files.h"
#include "win32/system.h"
#include "win32/user.h"
#include "platform/ui.h"

namespace {

// Records what the help functions ask of the viewer.
class RecordingViewer : public HtmlHelpViewer {
 public:
  struct Call {
    UINT command;
    std::u16string file;
    DWORD_PTR data;
  };
  std::vector<Call> calls;
  std::vector<DWORD> styles;
  HWND HtmlHelp(HWND, const char16_t* file, UINT command, DWORD_PTR data) override {
    calls.push_back({command, file ? file : u"", data});
    if (command == HH_INITIALIZE) *reinterpret_cast<DWORD_PTR*>(data) = 77;
    return command == HH_DISPLAY_TOPIC ? reinterpret_cast<HWND>(0x1234) : nullptr;
  }
  void AddExtendedStyle(HWND, DWORD style) override { styles.push_back(style); }
};

const HWND kWindow = reinterpret_cast<HWND>(0x42);

// The user's UI language as the module reads it afresh.
void UseLanguage(LANGID language) {
  platform::SetUILanguage(language);
  ResetStringUILanguage();
}

}  // namespace

TEST(HtmlHelp, TopicsInitialiseOnceMirrorForRightToLeftAndClose) {
  RecordingViewer viewer;
  SetHtmlHelpViewer(&viewer);
  CloseHtmlHelp();  // nothing shown yet: nothing to close
  EXPECT_TRUE(viewer.calls.empty());

  UseLanguage(1033);
  EXPECT_EQ(ShowHtmlHelpTopic(u"C:\\Temp\\help.chm", kWindow, u"-1.html"), 0);
  EXPECT_EQ(ShowHtmlHelpTopic(u"C:\\Temp\\help.chm", kWindow, nullptr), 0);
  EXPECT_EQ(ShowHtmlHelpTopic(u"C:\\Temp\\help.chm", nullptr, u"a.html"), 0);
  EXPECT_TRUE(viewer.calls.empty());
  EXPECT_EQ(ShowHtmlHelpTopic(u"C:\\Temp\\help.chm", kWindow, u"-1.HTML"), 1);
  ASSERT_EQ(viewer.calls.size(), 2u);
  EXPECT_EQ(viewer.calls[0].command, HH_INITIALIZE);
  EXPECT_EQ(viewer.calls[1].command, HH_DISPLAY_TOPIC);
  EXPECT_EQ(viewer.calls[1].file, u"C:\\Temp\\help.chm::/-1.HTML");
  EXPECT_TRUE(viewer.styles.empty());

  UseLanguage(1025);
  EXPECT_EQ(ShowHtmlHelpTopic(u"C:\\Temp\\help.chm", kWindow, u"paper.html"), 1);
  ASSERT_EQ(viewer.calls.size(), 3u);  // initialised once
  ASSERT_EQ(viewer.styles.size(), 1u);
  EXPECT_EQ(viewer.styles[0], 0x00402000u);
  UseLanguage(1033);

  CloseHtmlHelp();
  ASSERT_EQ(viewer.calls.size(), 5u);
  EXPECT_EQ(viewer.calls[3].command, HH_CLOSE_ALL);
  EXPECT_EQ(viewer.calls[4].command, HH_UNINITIALIZE);
  EXPECT_EQ(viewer.calls[4].data, 77u);
  CloseHtmlHelp();
  EXPECT_EQ(viewer.calls.size(), 5u);
  SetHtmlHelpViewer(nullptr);
}

// Help is mirrored for the language the strings are shown in: a Hebrew user
// whose resource module has German strings only sees German, left to right.
TEST(HtmlHelp, MirroringFollowsTheStringsFallbackLanguage) {
  RecordingViewer viewer;
  SetHtmlHelpViewer(&viewer);
  UseLanguage(1037);
  HMODULE module = LoadLibraryExW(u"restestde.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(module, nullptr);
  char16_t buffer[kResourceStringChars] = {};
  ASSERT_GT(LoadStringForUILanguage(module, 1, buffer, kResourceStringChars), 0);
  EXPECT_EQ(std::u16string(buffer), u"Eins");
  EXPECT_EQ(ShowHtmlHelpTopic(u"C:\\Temp\\help.chm", kWindow, u"paper.html"), 1);
  EXPECT_TRUE(viewer.styles.empty());
  FreeLibrary(module);
  CloseHtmlHelp();
  SetHtmlHelpViewer(nullptr);
  UseLanguage(1033);
}

TEST(HtmlHelp, HelpFilePathsAndTempPaths) {
  char16_t out[128];
  struct Case {
    std::u16string path;
    std::u16string expected;
  } cases[] = {
      {u"C:\\Help\\driver.chm::/topics/paper.html", u"C:\\Help\\driver.chm"},
      {u"C:\\Help\\driver.chm", u"C:\\Help\\driver.chm"},
      {u"C:\\Help\\a:b.chm", u"C:\\Help\\a:b.chm"},
  };
  for (const Case& c : cases) EXPECT_EQ(std::u16string(CopyHelpFilePath(out, c.path.c_str())), c.expected);
  // Cut to 127 characters before the "::" is looked for.
  std::u16string longPath = u"C:\\" + std::u16string(130, u'x') + u".chm::/t.html";
  EXPECT_EQ(std::u16string(CopyHelpFilePath(out, longPath.c_str())), longPath.substr(0, 127));
  EXPECT_EQ(std::u16string(CopyHelpFilePath(out, nullptr)), u"");

  tovtest::TempRoot root;
  char16_t temp[MAX_PATH] = {};
  DWORD n = GetTempPathW(MAX_PATH, temp);
  ASSERT_GT(n, 0u);
  char16_t* path = nullptr;
  ASSERT_EQ(BuildTempFilePath(&path, u"help.chm"), 1);
  EXPECT_EQ(std::u16string(path), std::u16string(temp) + u"help.chm");
  delete[] path;
  EXPECT_EQ(BuildTempFilePath(&path, nullptr), 0);
  ASSERT_NE(path, nullptr);
  delete[] path;
  std::u16string tooLong(300, u'n');
  EXPECT_EQ(BuildTempFilePath(&path, tooLong.c_str()), 0);
  delete[] path;
}

TEST(HtmlHelp, ContextHelpShowsTheNumberedTopicOfTheHelpFile) {
  RecordingViewer viewer;
  SetHtmlHelpViewer(&viewer);
  EXPECT_EQ(ShowContextHelp(kWindow, 15147, u"C:\\Temp\\TOVENB01.CHM::/tovsib40.txt"), 1);
  ASSERT_FALSE(viewer.calls.empty());
  EXPECT_EQ(viewer.calls.back().file, u"C:\\Temp\\TOVENB01.CHM::/15147.html");
  EXPECT_EQ(ShowContextHelp(kWindow, -1, u"C:\\Temp\\TOVENB01.CHM"), 0);  // help id -1 has no page
  CloseHtmlHelp();
  SetHtmlHelpViewer(nullptr);
}

TEST(HtmlHelp, WithoutAViewerOfItsOwnTheTopicGoesToThePlatformsHelpWindow) {
  tovtest::TempRoot root;
  SetHtmlHelpViewer(nullptr);
  platform::ui::ClearJournal();
  HWND window = CreateWindowExW(0, u"#32770", u"Page", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  platform::SetUILanguage(1037);  // Hebrew: the help window is mirrored
  EXPECT_EQ(ShowHtmlHelpTopic(u"C:\\Temp\\help.chm", window, u"paper.html"), 1);
  platform::SetUILanguage(1033);
  HWND help = HtmlHelpW(nullptr, u"C:\\Temp\\help.chm", HH_DISPLAY_TOPIC, 0);
  ASSERT_NE(help, nullptr);
  EXPECT_EQ((DWORD)GetWindowLongW(help, GWL_EXSTYLE) & 0x00402000u, 0x00402000u);
  CloseHtmlHelp();
  EXPECT_FALSE(IsWindow(help));
  std::string journal = platform::ui::JournalText();
  EXPECT_NE(journal.find("help caption=\"HtmlHelp\" text=\"C:\\\\Temp\\\\help.chm::/paper.html\" answer=1"),
            std::string::npos)
      << journal;
  EXPECT_NE(journal.find("flags=0x0000001D"), std::string::npos);  // uninitialised at the end
  DestroyWindow(window);
  platform::ui::ClearJournal();
}
