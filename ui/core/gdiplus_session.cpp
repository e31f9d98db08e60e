#include "ui/core/gdiplus_session.h"

#include <atomic>

namespace tovui {
namespace {
std::atomic<GdiplusStartupFn> g_startup{nullptr};
std::atomic<GdiplusShutdownFn> g_shutdown{nullptr};
}  // namespace

GdiplusEntryPoints CurrentGdiplusEntryPoints() { return {g_startup.load(), g_shutdown.load()}; }

void SetGdiplusEntryPoints(const GdiplusEntryPoints& entries) {
  g_startup.store(entries.startup);
  g_shutdown.store(entries.shutdown);
}

}  // namespace tovui
