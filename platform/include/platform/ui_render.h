// Painting the headless windows, and rendering them for a person.
#pragma once

#include <filesystem>
#include <string>

#include "win32/user.h"

namespace platform::ui {

// The idle hook of message loops: sends WM_PAINT to every visible window of
// the calling thread that waits for it (after its first showing or an
// invalidation). True when anything was painted, so a loop looks at its
// queue again before it decides it is idle.
PLATFORM_API bool PaintWhenIdle();

// Whether the standard controls draw themselves. Off by default (ordinary
// tests then paint only the package's own drawing and owner-drawn items);
// on while RenderToPng renders, or when the setting TOV_UI_RENDER is
// "wireframe".
PLATFORM_API void SetControlRendering(bool on);
PLATFORM_API bool ControlRendering();

// Paints the window and its children and writes the picture as a PNG file:
// the package's drawing as it is, and each standard control as a wireframe
// (its rectangle, text, check state, rows and slider position). False when
// the window or the file cannot be had.
PLATFORM_API bool RenderToPng(HWND hwnd, const std::filesystem::path& file);

// Where modal dialogs are written as PNG files, when they first become idle
// and when they end (empty: nowhere). Names are "<nn>-<title>-idle.png" and
// "<nn>-<title>-end.png", nn counting the dialogs of the process.
PLATFORM_API void SetModalSnapshotDirectory(const std::filesystem::path& dir);
// Called by the modal loop: "idle" the first time it is idle, "end" as the
// dialog ends.
PLATFORM_API void ModalSnapshot(HWND dialog, const char* moment);

}  // namespace platform::ui
