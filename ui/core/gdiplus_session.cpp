#include "ui/core/gdiplus_session.h"

#include <atomic>

#include "win32/gdiplus.h"

namespace tovui {
namespace {

// The UI's start-up record has the library's own layout; it is handed over
// field by field so neither side depends on the other's type.
int PlatformStartup(ULONG_PTR* token, const GdiplusStartupRecord* input, void* output) {
  if (!input) return Gdiplus::InvalidParameter;
  Gdiplus::GdiplusStartupInput library;
  library.GdiplusVersion = input->GdiplusVersion;
  library.DebugEventCallback = reinterpret_cast<Gdiplus::DebugEventProc>(input->DebugEventCallback);
  library.SuppressBackgroundThread = input->SuppressBackgroundThread;
  library.SuppressExternalCodecs = input->SuppressExternalCodecs;
  return Gdiplus::GdiplusStartup(token, &library, static_cast<Gdiplus::GdiplusStartupOutput*>(output));
}

void PlatformShutdown(ULONG_PTR token) { Gdiplus::GdiplusShutdown(token); }

std::atomic<GdiplusStartupFn> g_startup{PlatformStartup};
std::atomic<GdiplusShutdownFn> g_shutdown{PlatformShutdown};

}  // namespace

GdiplusEntryPoints PlatformGdiplusEntryPoints() { return {PlatformStartup, PlatformShutdown}; }

GdiplusEntryPoints CurrentGdiplusEntryPoints() { return {g_startup.load(), g_shutdown.load()}; }

void SetGdiplusEntryPoints(const GdiplusEntryPoints& entries) {
  g_startup.store(entries.startup);
  g_shutdown.store(entries.shutdown);
}

}  // namespace tovui
