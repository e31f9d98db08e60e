// A string-resource module with English and Arabic strings, a gap in a
// string block and one string longer than a dialog's buffer.
#include "win32/base.h"

extern "C" __attribute__((visibility("default"))) int JxStrMixVersion() { return 1; }
