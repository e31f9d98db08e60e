// The shared fixture of tests that bring up UI: the test gives the scripted
// user its script; at the end, UI that nobody scripted (and the test did not
// allow), windows left open and modal loops still running fail the test.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui.h"
#include "win32/system.h"
#include "win32/user.h"

namespace tovtest {

// The journal's dialogs of template `id`, once at least `atLeast` of them
// have ended: a dialog a module shows on a thread of its own may end after
// the call that asked for it returned. The wait is a bound for a hang.
inline std::vector<platform::ui::JournalEntry> EndedDialogs(long long id, size_t atLeast) {
  std::vector<platform::ui::JournalEntry> found;
  for (int i = 0; i < 6000; ++i) {
    found.clear();
    for (const auto& e : platform::ui::Journal())
      if (e.kind == platform::ui::Kind::Dialog && e.id == id) found.push_back(e);
    if (found.size() >= atLeast) break;
    Sleep(10);
  }
  return found;
}

// Waits (a bound for a hang) until no top-level window is left: a dialog
// thread of a module closes its window after its loop has ended.
inline void WaitForNoWindows() {
  for (int i = 0; i < 6000 && GetWindow(GetDesktopWindow(), GW_CHILD); ++i) Sleep(10);
}

class UiTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (auto& problem : platform::ui::ResetForTest()) ADD_FAILURE() << problem;
  }
  // Sets the script from its text form; a script that does not parse fails the test.
  void Script(const std::string& text) {
    std::string error;
    auto script = platform::ui::UserScript::Parse(text, &error);
    ASSERT_TRUE(script.has_value()) << error;
    platform::ui::SetScript(std::move(*script));
  }
};

}  // namespace tovtest
