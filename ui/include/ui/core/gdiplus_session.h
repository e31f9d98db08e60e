// How a UI object starts and stops GDI+ for the pictures of its pages. The
// start-up status is not acted on: a failed start leaves the token 0 and the
// pictures are simply not drawn.
#pragma once
#include "win32/base.h"

namespace tovui {

// The start-up input: version 1, no debug callback, background thread and
// external codecs not suppressed.
struct GdiplusStartupRecord {
  UINT32 GdiplusVersion = 1;
  void* DebugEventCallback = nullptr;
  BOOL SuppressBackgroundThread = FALSE;
  BOOL SuppressExternalCodecs = FALSE;
};

// A status of 0 is success.
using GdiplusStartupFn = int (*)(ULONG_PTR* token, const GdiplusStartupRecord* input, void* output);
using GdiplusShutdownFn = void (*)(ULONG_PTR token);

struct GdiplusEntryPoints {
  GdiplusStartupFn startup = nullptr;
  GdiplusShutdownFn shutdown = nullptr;
};

// The platform's GDI+ library: the entry points in use until replaced.
GdiplusEntryPoints PlatformGdiplusEntryPoints();
// The entry points in use; without any, start-up fails and the token stays 0.
GdiplusEntryPoints CurrentGdiplusEntryPoints();
// Replaces them for the process (null members: no GDI+).
void SetGdiplusEntryPoints(const GdiplusEntryPoints& entries);

}  // namespace tovui
