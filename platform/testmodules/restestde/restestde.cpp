// A string-resource module whose strings exist in German only.
#include "win32/base.h"

extern "C" __attribute__((visibility("default"))) int JxStrDeVersion() { return 1; }
