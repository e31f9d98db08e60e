// A look at a printer DC's pages and text as they pass the GDI's dispatch
// point, for tests of code that lays text out on a printer (a print
// processor on a despool thread, for one): where each text landed, in the
// DC's logical units, and where its pages began and ended.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "win32/base.h"

namespace platform {

struct GdiTraceEntry {
  enum Kind { StartPage, EndPage, Text, Escape } kind = Text;
  HDC dc = nullptr;
  LONG x = 0, y = 0;  // Text: the reference point as the caller gave it
  std::u16string text;
  // Escape (ExtEscape on a printer DC, as the device answered it): the code,
  // the caller's input, the output as the device left it, and the result.
  int escape = 0;
  std::vector<BYTE> input, output;
  int result = 0;
};

// Every printer DC of the process reports to `trace` from the thread that
// draws, until it is replaced; an empty function ends the tracing.
PLATFORM_API void SetGdiTrace(std::function<void(const GdiTraceEntry&)> trace);

}  // namespace platform
