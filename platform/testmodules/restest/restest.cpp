// A module whose resources (the .rc scripts beside this file) the resource
// tests read: strings in three languages, a bitmap, dialog templates and raw
// data of a numeric and of a named type.
#include "win32/base.h"

extern "C" __attribute__((visibility("default"))) int RestestVersion() { return 1; }
