// What the parts of the headless desktop (queue, timers, properties, hooks,
// menus, the scripted user) share inside the USER layer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui.h"
#include "win32/user.h"

namespace platform::user {

// Drops what belongs to a window that is being destroyed: its queued
// messages, its timers, its properties.
void ForgetWindow(HWND hwnd, DWORD thread);
void ForgetProps(HWND hwnd);

// Waits until the calling thread's queue has input (a posted or sent
// message, a due timer, a quit) or ms pass on the platform clock; true when
// input came. In virtual time a pending timer moves the clock to its due time.
bool WaitForQueueInput(DWORD ms);
// Milliseconds until the calling thread's next timer is due (0 when one is
// due now), or -1 without timers.
int64_t NextTimerDelay();
// Runs the messages other threads have sent to the calling thread.
void RunIncomingSends();

}  // namespace platform::user

namespace platform::user {
// As WaitForQueueInput, but in real milliseconds whatever the clock: the
// scripted user waiting for another thread's work.
bool WaitForQueueInputReal(DWORD ms);
}  // namespace platform::user

namespace platform::user {
// The keyboard as the messages taken from the queue leave it.
void NoteKeyMessage(UINT msg, WPARAM vk);
void SetKeyDown(int vk, bool down);
// The scripted pointer moved onto a window (for TrackMouseEvent).
void PointerMovedTo(HWND hwnd);
// The clipboard's text, for an edit's paste (empty when there is none).
std::u16string ClipboardText();
}  // namespace platform::user

namespace platform::user {
// The modal loop of dialogs, message boxes and the pickers that are dialogs.
// firstIdle runs when the loop is first idle; true when it acted for the
// person.
using FirstIdleFn = std::function<bool(HWND, platform::ui::ModalSession&)>;
INT_PTR RunModal(HWND dlg, platform::ui::Kind kind, platform::ui::JournalEntry entry, const FirstIdleFn& firstIdle);

// The scripted user's "file" action in a picker that is a window (the
// folder browser, the item dialog): sent to that window with the path
// (LPCWSTR) as lParam; the window picks the item and presses OK as the
// person would.
constexpr UINT kScriptedFileMessage = WM_USER + 0x7E01;

// The shell's Network folder: its parsing name and the name it shows.
inline constexpr const char16_t* kNetworkFolderParsingName = u"::{F02C1A0D-BE21-4350-88B0-7367FC96EF3C}";
inline constexpr const char16_t* kNetworkFolderName = u"Network";
}  // namespace platform::user
