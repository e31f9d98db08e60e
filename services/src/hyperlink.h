// The page's clickable statics: the management program's links (hand
// cursor, underlined while the pointer is over them), their pictures (hand
// cursor) and the row buttons (hand cursor). Each keeps the procedure it
// replaced in a window property and puts it back when it is destroyed.
#pragma once
#include "win32/windows.h"

namespace services {

inline constexpr const char16_t* kOriginalProc = u"_Hyperlink_Original_Proc_";
inline constexpr const char16_t* kOriginalFont = u"_Hyperlink_Original_Font_";
inline constexpr const char16_t* kUnderlineFont = u"_Hyperlink_Underline_Font_";
inline constexpr const char16_t* kFromStatic = u"_Hyperlink_From_Static_";

// A static that reports its clicks (SS_NOTIFY) and behaves as a link.
void MakeHyperlink(HWND staticControl);
// A picture that reports its clicks and shows the hand cursor.
void MakeHandPicture(HWND picture);
// A button that shows the hand cursor when the pointer moves over it or
// presses it.
void GiveHandCursor(HWND button);
// Puts back a window procedure a window keeps under kOriginalProc (the
// page's own at WM_DESTROY); nothing when it keeps none.
void RestoreOriginalProc(HWND window);

}  // namespace services
