// The resolution dialog: rows filled from the string ids the print-quality
// rules left with the helper-XML reader, in order; Escape does not close it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/user_test.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/jx_xml_parser.h"
#include "ui/tabs/paper_media_tab.h"
#include "win32/modules.h"
#include "win32/user.h"

namespace resolution_dialog_test {

namespace {

std::u16string Text(HWND window) {
  char16_t text[260] = {};
  if (window) GetWindowTextW(window, text, 260);
  return text;
}

HWND Note(HWND dialog) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (GetDlgCtrlID(child) == -1 || GetDlgCtrlID(child) == 0xFFFF) return child;
  return nullptr;
}

class ResolutionDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    plugin_ = LoadLibraryW(u"tovui.dll");
    resources_ = LoadLibraryW(u"tovuires.dll");
    ASSERT_NE(plugin_, nullptr);
    ASSERT_NE(resources_, nullptr);
    tree_.SetResourceModule(resources_);
    context_.tab = &tab_;
    context_.treeView = &tree_;
    context_.xmlParser = &parser_;
  }
  void TearDown() override {
    platform::SetModalDialogHook(nullptr);
    FreeLibrary(plugin_);
    FreeLibrary(resources_);
  }
  struct Seen {
    std::vector<std::u16string> labels, values;
    std::u16string note, caption;
    bool openAfterEscape = false;
  };
  Seen Run(const std::vector<int32_t>& ids) {
    parser_.resourceIdCount = int32_t(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) parser_.resourceIds[i] = ids[i];
    Seen seen;
    platform::SetModalDialogHook([&](HWND dialog) {
      platform::SetModalDialogHook(nullptr);
      for (int id : {1209, 1210, 1212, 1211}) seen.labels.push_back(Text(GetDlgItem(dialog, id)));
      for (int id : {1048, 1047, 1214, 1215}) seen.values.push_back(Text(GetDlgItem(dialog, id)));
      seen.note = Text(Note(dialog));
      seen.caption = Text(dialog);
      SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      seen.openAfterEscape = IsWindowVisible(dialog) != FALSE;
      SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(dialog_.Run(plugin_, IDD_DLG_RESOLUTION, nullptr, &context_), 1);
    return seen;
  }

  HMODULE plugin_ = nullptr, resources_ = nullptr;
  int tab_ = 0;
  CJXTreeView tree_;
  CJXXmlParser parser_;
  PageContext context_;
  CJXResolutionDlg dialog_;
};

TEST_F(ResolutionDialog, RowsFollowTheRulesStringIds) {
  const struct {
    const char* what;
    std::vector<int32_t> ids;
    std::vector<std::u16string> values;
    std::u16string note;
  } kCases[] = {
      {"two ids", {3334, 3333}, {u"mm", u"inches", u"", u""}, u""},
      {"five ids", {3334, 3333, 240, 849, 3024}, {u"mm", u"inches", u"Edge To Edge", u"OK"}, u"Resolution"},
      {"an id that does not load", {3334, 1}, {u"mm", u"", u"", u""}, u""},
  };
  for (const auto& c : kCases) {
    const Seen seen = Run(c.ids);
    EXPECT_EQ(seen.caption, u"Resolution") << c.what;
    EXPECT_EQ(seen.labels, (std::vector<std::u16string>{u"Black Render DPI", u"Color Input DPI", u"Output (Black)",
                                                         u"Output (Color)"}))
        << c.what;
    EXPECT_EQ(seen.values, c.values) << c.what;
    EXPECT_EQ(seen.note, c.note) << c.what;
    EXPECT_TRUE(seen.openAfterEscape) << c.what << ": Escape does not close it";
  }
}

// A label whose string is missing becomes empty.
TEST_F(ResolutionDialog, ALabelWithoutItsStringIsEmpty) {
  tree_.SetResourceModule(plugin_);  // no label strings here
  const Seen seen = Run({3334});
  EXPECT_EQ(seen.labels[0], u"");
  EXPECT_EQ(seen.labels[1], u"Color Input DPI") << "rows beyond the ids keep the template";
}

}  // namespace

}  // namespace resolution_dialog_test
