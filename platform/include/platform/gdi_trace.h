// A look at a printer DC's pages and text as they pass the GDI's dispatch
// point, for tests of code that lays text out on a printer (a print
// processor on a despool thread, for one): where each text landed, in the
// DC's logical units, and where its pages began and ended.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "win32/base.h"
#include "win32/gdi.h"

namespace platform {

struct GdiTraceEntry {
  enum Kind { StartPage, EndPage, Text, Escape, PlayPage, ResetDc, Image } kind = Text;
  HDC dc = nullptr;
  LONG x = 0, y = 0;  // Text: the reference point as the caller gave it
  std::u16string text;
  // Text: the selected font's face, height and escapement.
  std::u16string face;
  LONG fontHeight = 0, escapement = 0;
  // Escape (ExtEscape on a printer DC, as the device answered it): the code,
  // the caller's input, the output as the device left it, and the result.
  int escape = 0;
  std::vector<BYTE> input, output;
  int result = 0;
  // PlayPage (GdiPlayPageEMF as the print processor asked it): the 1-based
  // spooled page, its document rectangle, its border and clip ((-1, -1, -1,
  // -1) when none was given) and the DC's world transform at the call.
  DWORD page = 0;
  RECT document{}, border{-1, -1, -1, -1}, clip{-1, -1, -1, -1};
  XFORM world{1, 0, 0, 1, 0, 0};
  // Image (StretchDIBits): the destination rectangle in logical units is
  // `document`.
  // ResetDc (GdiResetDCEMF): the devmode the DC was reset to, public part
  // and private area.
  std::vector<BYTE> devmode;
};

// Every printer DC of the process reports to `trace` from the thread that
// draws, until it is replaced; an empty function ends the tracing.
PLATFORM_API void SetGdiTrace(std::function<void(const GdiTraceEntry&)> trace);
// Hands an entry to the current trace (the spool-file API's calls).
PLATFORM_API void EmitGdiTrace(const GdiTraceEntry& entry);

}  // namespace platform
