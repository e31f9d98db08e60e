// A module whose page templates the property-sheet tests open.
#include "win32/base.h"

extern "C" __attribute__((visibility("default"))) int RestestSheetVersion() { return 1; }
