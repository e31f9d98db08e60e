// The render plug-in's answers to the render core that do not depend on a
// job: which optional methods it implements, the DDI functions it hooks, the
// font-selection command with a computed height, the edge-to-edge margins and
// whether a job's bytes go to the spooler or only to the capture file.
#pragma once

#include <cstdint>
#include <string>

#include "win32/base.h"

// Version of the plug-in interface the render core must ask for.
inline constexpr DWORD kRenderDriverVersion = 0x10000;
inline constexpr int kRenderHookCount = 23;

// DDI function indexes of the hooked functions, in the order of the hook
// table (the PDEV keeps the core's own entries in the same order).
inline constexpr ULONG kRenderHookIndex[kRenderHookCount] = {
    19,  // DrvCopyBits
    18,  // DrvBitBlt
    20,  // DrvStretchBlt
    69,  // DrvStretchBltROP
    74,  // DrvTransparentBlt
    71,  // DrvAlphaBlend
    68,  // DrvGradientFill
    23,  // DrvTextOut
    33,  // DrvStartPage
    32,  // DrvSendPage
    24,  // DrvEscape
    35,  // DrvStartDoc
    34,  // DrvEndDoc
    58,  // DrvNextBand
    57,  // DrvStartBanding
    70,  // DrvPlgBlt
    31,  // DrvLineTo
    14,  // DrvStrokePath
    15,  // DrvFillPath
    16,  // DrvStrokeAndFillPath
    76,  // DrvQueryDeviceSupport
    17,  // DrvPaint
    12,  // DrvRealizeBrush
};

// Positions of the hooks in the table.
enum RenderHook : int {
  kHookCopyBits = 0,
  kHookBitBlt,
  kHookStretchBlt,
  kHookStretchBltROP,
  kHookTransparentBlt,
  kHookAlphaBlend,
  kHookGradientFill,
  kHookTextOut,
  kHookStartPage,
  kHookSendPage,
  kHookEscape,
  kHookStartDoc,
  kHookEndDoc,
  kHookNextBand,
  kHookStartBanding,
  kHookPlgBlt,
  kHookLineTo,
  kHookStrokePath,
  kHookFillPath,
  kHookStrokeAndFillPath,
  kHookQueryDeviceSupport,
  kHookPaint,
  kHookRealizeBrush,
};

// S_OK for the optional methods the plug-in implements, S_FALSE for every
// other name (compared case-sensitively) and for a null name.
HRESULT RenderGetImplementedMethod(const char* name);

// The font-selection command of a font invocation: the command bytes up to
// the first zero (at most 99). When they contain "#HEIGHT", that marker is
// replaced by the font height in points ("%.2f", from the height in 1/1200
// inch that `heightUnits` gives; 999.75 at 1000 points or more).
// `readHeight` is asked only when the marker is present; when it fails the
// height counts 0.
template <typename ReadHeight>
std::string BuildFontCommand(const BYTE* command, DWORD count, ReadHeight readHeight);

std::string FormatFontHeightCommand(const std::string& command, LONG heightUnits);

// Edge-to-edge margins in device pixels at `printQuality` dpi for a paper of
// `width` x `length` tenths of a millimetre: left, top, right, bottom.
// Landscape (orientation 2) swaps width and length.
void ComputeEdgeToEdgeAdjustment(SHORT printQuality, LONG width, LONG length, SHORT orientation, LONG out[4]);

// True when the job's bytes must not reach the spooler directly and are only
// captured: a PIN-kind secure print with encryption on, processor-side copies
// or replay (+5848 bit 0x20), or encrypt-and-print (+4188).
bool RenderOutputIsCaptureOnly(int keyProviderKind, const BYTE* settings);

// ---- implementation of the template ----
template <typename ReadHeight>
std::string BuildFontCommand(const BYTE* command, DWORD count, ReadHeight readHeight) {
  if (!command || count == 0) return {};
  std::string text;
  for (DWORD i = 0; i < count && i < 99 && command[i] != 0; ++i) text.push_back(static_cast<char>(command[i]));
  if (text.find("#HEIGHT") == std::string::npos) return text;
  LONG units = 0;
  if (!readHeight(&units)) units = 0;
  return FormatFontHeightCommand(text, units);
}
