// What the scripted user, the journal and the modal loops share inside the
// USER layer.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui.h"

namespace platform::ui {

// A modal loop starts / ends on the calling thread; BeginLoop answers the
// loop's serial number (for the dump files).
int BeginLoop(HWND window);
void EndLoop(int serial);
// Writes the window's tree to the dump directory, when one is set.
void DumpModal(HWND window, int serial, Kind kind, long long id, const char* when);
// The watchdog's limits: messages dispatched by one modal loop and clock
// milliseconds it runs (TOV_UI_WATCHDOG_MESSAGES, TOV_UI_WATCHDOG_MS).
long WatchdogMessages();
uint64_t WatchdogMs();
bool UnscriptedAllowed();
// What a common control (tree and list views, tabs, up-down, progress,
// ComboBoxEx, tooltips) adds to its line of the window-tree dump.
std::string CommonControlContents(HWND h, const std::u16string& cls);
void ResetScriptForTest();

}  // namespace platform::ui
