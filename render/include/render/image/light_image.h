// Darkening of very light images: when the administrator enables it, an
// image made only of light pixels is pulled down to a fixed darkness before
// it goes to the device, so that faint scans and pale pictures stay visible
// on paper. An image with any darker pixel is left exactly as it is.
#pragma once

#include "win32/base.h"
#include "win32/unidrv.h"

struct RenderPDEV;

// Reads the administrator items of the queue: true when
// "ImageEnhancementForLightImages" is "Enabled" (any case) and
// "SetDarknessLevel" can be read; `level` then receives its decimal value
// truncated to 8 bits. `level` may be null.
bool ReadLightImageSettings(HANDLE printer, BYTE* level);

// A 24-bit surface (BMF_24BPP) whose every pixel has its smallest byte at or
// above 250 - level (modulo 256), or is white, gets those smallest bytes set
// to that threshold; white stays white. True when the image was changed;
// false (image untouched) for any other surface or any darker pixel.
bool DarkenLightImage24(SURFOBJ* surface, BYTE level);

// An 8-bit surface whose every pixel is white or lighter than 255 - level
// gets those pixels set to 255 - level. True when the image was changed;
// false (image untouched) when any pixel is at or below the threshold.
bool DarkenLightImage8(SURFOBJ* surface, BYTE level);

// The document start's reading of the settings into the render PDEV: the
// enhance flag and the darkness level (0 and 0 when off or unreadable).
void ReadLightImageSettingsIntoPdev(HANDLE printer, RenderPDEV* pdev);
