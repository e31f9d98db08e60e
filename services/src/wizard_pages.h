// The entry procedures of the maintenance wizards' pages: each finds the
// page's object by the page window and forwards to the object's slot.
#pragma once
#include "win32/windows.h"

namespace services {

extern const DLGPROC AlignPageDlgProc;
extern const DLGPROC AlignPatternDlgProc;
extern const DLGPROC AlignConfirmDlgProc;
extern const DLGPROC MaintenanceDlgProc;
extern const DLGPROC CleanDlgProc;

// A wizard answer that ends a flow: cancelled (2) or failed (106).
inline bool Ends(int answer) { return answer == 2 || answer == 106; }

}  // namespace services
