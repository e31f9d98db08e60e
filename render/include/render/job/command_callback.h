// The render plug-in's answer to the command callbacks that the description
// file names: each callback id leads to the writer of its job command.
#pragma once

#include <string>

#include "win32/unidrv.h"

// Writes the command of `callbackId` into the job's spool stream; always 0.
// A missing PDEV or public DEVMODE sets ERROR_INVALID_DATA and writes nothing.
INT RenderCommandCallback(PDEVOBJ pdevobj, DWORD callbackId, DWORD paramCount, PDWORD params);

// Whether the job prints edge to edge: the device keeps the print contract
// and its description's edge-to-edge option is on where the device supports
// it. The job's PJL says so, and the page then reaches the sheet's edges.
bool EdgeToEdgeChosen(PDEVOBJ pdevobj);

// The job-opening text: the language exit and the PJL prefix line.
inline constexpr char kJobOpening[] = "\x1b%-12345X@PJL \n";

// The line of an ink setting (ids 62 dry time, 63 saturation, 64 black-ink
// spread): the neutral value without the render common object, else the option's line, or a lone line feed
// for an option that names no value.
std::string InkSettingLine(DWORD callbackId, bool haveCommon, PDEVOBJ pdevobj);
