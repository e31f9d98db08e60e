// The shared fixture of tests that bring up UI: the test gives the scripted
// user its script; at the end, UI that nobody scripted (and the test did not
// allow), windows left open and modal loops still running fail the test.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/ui.h"

namespace tovtest {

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
