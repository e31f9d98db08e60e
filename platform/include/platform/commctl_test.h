// The person's side of the common controls whose choices take time or a
// pointer that rests: hovering (the tooltip text a person would read) and
// the up-down arrows. Clicks, keys and drags go through the messages they
// send, as with the standard controls.
#pragma once

#include <string>

#include "win32/base.h"
#include "win32/user.h"

namespace platform {

// The tip a person reads when the pointer rests at `pt` (client coordinates
// of `window`): a tree view's info tip (TVN_GETINFOTIPW) for its item
// there, else the text of the first active tooltip control with a tool for
// that window and point (asked with TTN_GETDISPINFOW when the tool's text is
// a callback). Empty when nothing would show.
PLATFORM_API std::u16string UserHover(HWND window, POINT pt);
// Up-down: a click on the upper (up = true) or lower arrow.
PLATFORM_API bool UserClickUpDown(HWND updown, bool up);

}  // namespace platform
