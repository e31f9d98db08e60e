// What every document page (Color, Effects, Finishing) does the same way,
// checked on each through the printing preferences of a test queue: the
// caption's help button on systems before version 6, and context help:
// nothing for the page itself or its bare background, a control's topic
// from the help file the sheet's settings name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc_page_fixture.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace {

constexpr int kHelpButton = 409;  // the same id and topic on every page
constexpr const char16_t* kHelpButtonTopic = u".CHM::/15054.html";

struct PageCase {
  const char* name;
  const char16_t* title;
  const char* gpd;
  const char* ini;
  const char16_t* port;
};

// A colour queue on a file port shows the Color page; the Effects and
// Finishing pages want a queue that spools through the print processor.
const PageCase kPages[] = {
    {"Color", u"Color", "color_tab.gpd", "color_tab.ini", u"FILE:"},
    {"Effects", u"Effects", "effects_tab.gpd", "effects_tab.ini", u"LPT1:"},
    {"Finishing", u"Finishing", "effects_tab.gpd", "effects_tab.ini", u"LPT1:"},
};

class DocumentPage : public tovtest::DocPageQueueTest, public ::testing::WithParamInterface<PageCase> {
 protected:
  tovtest::QueueSetup Setup() const override {
    // The help file comes from the package's help component.
    return tovtest::QueueSetup()
        .User(tovtest::kAdminUser)
        .Port(GetParam().port)
        .Package(tovtest::UiCorePackage(u"Tessly Page Tester", GetParam().gpd, GetParam().ini,
                                        {u"tovui.dll", u"tovuires.dll", u"tovsib01.dll"}));
  }
  void TearDown() override {
    platform::SetWindowsVersion(10, 0, 19045);
    tovtest::DocPageQueueTest::TearDown();
  }
  LONG Open(const std::function<void(HWND)>& look) { return OpenPreferencesOn(GetParam().title, look, false); }
  // The topics the page asked the platform's help viewer to show.
  static std::vector<std::u16string> TopicsShown() {
    std::vector<std::u16string> shown;
    for (const platform::ui::JournalEntry& e : platform::ui::Journal())
      if (e.kind == platform::ui::Kind::Help && e.flags == HH_DISPLAY_TOPIC) shown.push_back(e.text);
    return shown;
  }
};

TEST_P(DocumentPage, OnlySystemsBeforeVersionSixGetTheCaptionsHelpButton) {
  struct Case {
    DWORD major, minor;
    bool contextHelp;
  } cases[] = {{5, 1, true}, {6, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
    platform::SetWindowsVersion(c.major, c.minor, 2600);
    LONG_PTR style = -1;
    Open([&](HWND page) { style = GetWindowLongPtrW(page, GWL_EXSTYLE); });
    ASSERT_NE(style, -1);
    EXPECT_EQ((style & WS_EX_CONTEXTHELP) != 0, c.contextHelp);
  }
}

TEST_P(DocumentPage, ThePageItselfHasNoHelpAndAControlShowsItsTopicInTheSettingsHelpFile) {
  std::u16string helpFile;
  Open([&](HWND page) {
    helpFile = Working(page).Text(10336, 256);
    // F1 with the page itself as the item, and a right click on its bare
    // background (the top left corner holds no control).
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    info.hItemHandle = page;
    SendMessageW(page, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    POINT corner{1, 1};
    ClientToScreen(page, &corner);
    SendMessageW(page, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(page), MAKELPARAM(corner.x, corner.y));
    EXPECT_TRUE(TopicsShown().empty());
    // F1 on the Help button, then a right click on it.
    HWND button = GetDlgItem(page, kHelpButton);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(IsWindowVisible(button));
    info.hItemHandle = button;
    info.iCtrlId = kHelpButton;
    SendMessageW(page, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    SendMessageW(page, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(button), MAKELPARAM(0, 0));
  });
  ASSERT_FALSE(helpFile.empty()) << "the page builder names the help file";
  const std::vector<std::u16string> shown = TopicsShown();
  ASSERT_EQ(shown.size(), 2u);
  for (const std::u16string& asked : shown) {
    // The file the settings name, cut at its "::", with the button's topic.
    const std::u16string file = helpFile.substr(0, helpFile.rfind(u"::"));
    EXPECT_EQ(asked.substr(0, file.size()), file) << platform::ToUtf8(asked);
    EXPECT_EQ(asked.substr(asked.size() - std::char_traits<char16_t>::length(kHelpButtonTopic)), kHelpButtonTopic)
        << platform::ToUtf8(asked);
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, DocumentPage, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

}  // namespace
