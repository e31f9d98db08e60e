// A module whose dialog templates (the .rc script beside this file) the
// USER layer's tests open: a dialog with buttons, a list of choices, a check
// box, an edit field and a slider, and a classic template.
#include "win32/base.h"

extern "C" __attribute__((visibility("default"))) int RestestUserVersion() { return 1; }
