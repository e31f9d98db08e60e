// The dialog tests read what a person sees through the platform's window-tree
// dump: one control's line, without its styles and rectangle, so that a test
// pins texts, visibility, enabled state, checks and list contents and not the
// template's layout.
#pragma once
#include <sstream>
#include <string>

#include "platform/ui.h"
#include "win32/user.h"

namespace tovuitest {

// `Class id=N "text" visible|hidden [disabled] [contents]`, or "" when the
// dialog has no such control.
inline std::string DumpedControl(HWND dialog, int id) {
  std::istringstream lines(platform::ui::DumpWindowTree(dialog));
  const std::string key = " id=" + std::to_string(id) + " ";
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find(key);
    if (at == std::string::npos || line.find(" style=") < at) continue;
    line.erase(0, line.find_first_not_of(' '));
    const size_t style = line.find(" style=");
    const size_t rect = line.find(") ", line.find(")-(", style));
    if (style != std::string::npos && rect != std::string::npos) line.erase(style, rect + 1 - style);
    return line;
  }
  return {};
}

}  // namespace tovuitest
